// The traffic monitor's cost per shown line with 1,000 and with 100,000 lines already in
// its Raw view: the real window, shown on the offscreen platform, each 80-character line
// added and flushed on its own (the dearest case: one append per line), the view at the
// bottom following. Prints the median microseconds per line. Then the longest turn of the
// program's thread while lines pass the view's bound and its oldest lines are cut. Not a test: run bin/monitor_bench in a release build
// (QT_QPA_PLATFORM=offscreen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "hwzel/Ushowbuffer.h"
#include "platform/ui/Application.h"

namespace {

std::string Line(int Index)
{
    std::string text = "sent: @83 03 00 " + std::to_string(Index) + " ";
    text.resize(80, 'x');
    return text;
}

void Fill(TFShowBuffer* Window, int Lines)
{
    Window->Memo->Clear();
    std::vector<std::string> batch;
    for (int i = 0; i < Lines; ++i) {
        batch.push_back(Line(i));
        if (batch.size() == 1000 || i + 1 == Lines) {
            Window->Memo->AppendLines(batch);
            batch.clear();
        }
    }
    Application->ProcessMessages();
}

double MedianMicroseconds(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

double PerLineAppend(TFShowBuffer* Window, int Filled, int Samples)
{
    Fill(Window, Filled);
    std::vector<double> times;
    for (int i = 0; i < Samples; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Window->AddLine("sent: ", Line(Filled + i).substr(6));
        Window->FlushToMemo();
        Application->ProcessMessages();  // the repaint the operator sees
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return MedianMicroseconds(times);
}

// The longest event-loop turn while lines pass the bound and the oldest lines are cut: the
// view filled to its bound, then lines added one flush at a time until a cut has happened
// Cuts times, the view at the bottom or scrolled up to the middle.
double LongestTurnThroughCuts(TFShowBuffer* Window, bool ScrolledUp, int Cuts)
{
    Fill(Window, TFShowBuffer::MonitorMaxLines);
    if (ScrolledUp) Window->Memo->ScrollTo(Window->Memo->LineCount() / 2, 0);
    Application->ProcessMessages();
    double longest = 0;
    int next = TFShowBuffer::MonitorMaxLines;
    for (int cuts = 0; cuts < Cuts;) {
        const int before = Window->Memo->LineCount();
        const auto start = std::chrono::steady_clock::now();
        Window->AddLine("sent: ", Line(next++).substr(6));
        Window->FlushToMemo();
        Application->ProcessMessages();
        longest = std::max(longest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (Window->Memo->LineCount() < before) ++cuts;
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    auto* window = new TFShowBuffer(nullptr);
    window->EndLoading();
    window->DoCreate();
    window->Show();
    Application->ProcessMessages();
    for (const int filled : {1000, 100000})
        std::printf("append, one line per flush, %6d lines in the view: %8.1f us per line\n", filled,
                    PerLineAppend(window, filled, 400));
    // Past the bound: the view stays at its bound and a line costs what it did.
    std::printf("append at the bound (%d lines):                 %8.1f us per line\n", TFShowBuffer::MonitorMaxLines,
                PerLineAppend(window, TFShowBuffer::MonitorMaxLines, 2000));
    std::printf("lines kept after the bound was passed: %d\n", window->Memo->LineCount());
    // The cut of the oldest lines, as the operator feels it: the longest turn of the
    // program's thread while lines pass the bound (the aim: no turn over 50 ms).
    std::printf("longest turn through 20 cuts, view at the bottom:   %8.1f ms\n",
                LongestTurnThroughCuts(window, false, 20));
    std::printf("longest turn through 20 cuts, view scrolled up:    %8.1f ms\n",
                LongestTurnThroughCuts(window, true, 20));
    FreeForm(window);
    return 0;
}

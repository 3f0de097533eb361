// The memo's appends as a long-running monitor uses them: lines go in at the end without
// the text being read or rewritten, the view stays where the operator left it and at the
// bottom follows the newest line, and a bound keeps the newest lines.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/StdCtrls.h"

namespace {

struct MemoAppend : TFormFixture {
    void SetUp() override
    {
        TFormFixture::SetUp();
        Memo = new TMemo(Form);
        Memo->SetParent(Form);
        Memo->SetReadOnly(true);
        Memo->SetBounds(0, 0, 300, 200);
        Form->Show();
        Application->ProcessMessages();
    }
    QPlainTextEdit* Editor() const { return static_cast<QPlainTextEdit*>(Memo->Widget()); }
    QScrollBar* Bar() const { return Editor()->verticalScrollBar(); }
    // The line at the top of the view, as the operator reads it.
    std::string TopLine() const { return Editor()->cursorForPosition(QPoint(2, 2)).block().text().toStdString(); }
    bool LastLineInView() const
    {
        const QTextBlock last = Editor()->document()->lastBlock();
        const QPoint corner(2, Editor()->viewport()->height() - 2);
        return Editor()->cursorForPosition(corner).block().blockNumber() >= last.blockNumber();
    }
    static std::vector<std::string> Numbered(int From, int Count)
    {
        std::vector<std::string> lines;
        for (int i = From; i < From + Count; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }
    void ExpectLines(int From, int To) const
    {
        const std::vector<std::string> lines = Memo->GetLines().Lines();
        ASSERT_EQ(static_cast<int>(lines.size()), To - From);
        EXPECT_EQ(lines.front(), "line " + std::to_string(From));
        EXPECT_EQ(lines.back(), "line " + std::to_string(To - 1));
        EXPECT_EQ(Memo->LineCount(), To - From);
        // The memo's own record of its text is the text shown.
        EXPECT_EQ(Memo->GetCaption(), Editor()->toPlainText().toStdString());
    }
    TMemo* Memo = nullptr;
};

TEST_F(MemoAppend, TheViewStaysWhereTheOperatorLeftItAndFollowsAtTheBottom)
{
    int changes = 0;
    Memo->OnChange = [&](TObject*) { ++changes; };
    for (const std::string& line : Numbered(0, 100)) Memo->Append(line);
    Application->ProcessMessages();
    ASSERT_GT(Bar()->maximum(), 0);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_TRUE(LastLineInView());

    // Scrolled up: new lines, one at a time or a batch, leave the view alone.
    Bar()->setValue(10);
    const std::string top = TopLine();
    ASSERT_EQ(top, "line 10");
    for (const std::string& line : Numbered(100, 20)) Memo->Append(line);
    Memo->AppendLines(Numbered(120, 30));
    Application->ProcessMessages();
    EXPECT_EQ(TopLine(), top);
    EXPECT_FALSE(LastLineInView());

    // Back at the bottom: the view follows every new line.
    Bar()->setValue(Bar()->maximum());
    for (const std::vector<std::string>& batch : {Numbered(150, 1), Numbered(151, 40), Numbered(191, 9)}) {
        Memo->AppendLines(batch);
        Application->ProcessMessages();
        EXPECT_EQ(Bar()->value(), Bar()->maximum());
        EXPECT_TRUE(LastLineInView()) << batch.back();
    }
    // One change per call, and no append read the text it grew.
    EXPECT_EQ(changes, 100 + 20 + 1 + 3);
    EXPECT_EQ(Memo->CharactersRead(), 0u);
    ExpectLines(0, 200);
}

TEST_F(MemoAppend, TheBoundKeepsTheNewestLines)
{
    Memo->SetMaxLines(1000);
    EXPECT_EQ(Memo->GetMaxLines(), 1000);
    int next = 0;
    // Batches of 7 lines up to well past the bound: never more than the bound, and the
    // lines kept are the newest ones, in order.
    while (next < 3500) {
        Memo->AppendLines(Numbered(next, 7));
        next += 7;
        ASSERT_LE(Memo->LineCount(), 1000) << next;
    }
    const std::vector<std::string> lines = Memo->GetLines().Lines();
    ASSERT_GE(lines.size(), 900u);
    ExpectLines(next - static_cast<int>(lines.size()), next);

    // Scrolled into the middle: the oldest lines going does not move the lines in view.
    Application->ProcessMessages();
    Bar()->setValue(Bar()->maximum() / 2);
    const std::string top = TopLine();
    while (Memo->LineCount() + 7 <= 1000) {
        Memo->AppendLines(Numbered(next, 7));
        next += 7;
    }
    Memo->AppendLines(Numbered(next, 7));  // past the bound: the oldest tenth goes
    next += 7;
    Application->ProcessMessages();
    ASSERT_LE(Memo->LineCount(), 1000);
    EXPECT_EQ(TopLine(), top);

    // Clear empties it, and appending starts again from nothing.
    Memo->Clear();
    EXPECT_EQ(Memo->LineCount(), 0);
    Memo->Append("first");
    EXPECT_EQ(Memo->GetLines().Lines(), std::vector<std::string>{"first"});
    EXPECT_EQ(Memo->GetCaption(), "first");
}

// Lines of the traffic monitor's width: wider than the view, each takes several screen
// lines, and the scroll bar counts screen lines.
std::vector<std::string> Wrapped(int From, int Count)
{
    std::vector<std::string> lines;
    for (int i = From; i < From + Count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        while (line.size() < 80) line += "sent: @83 03 00 ";
        lines.push_back(line.substr(0, 80));
    }
    return lines;
}

TEST_F(MemoAppend, AViewScrolledUpKeepsItsTopLineThroughTheCutOfWrappedLines)
{
    Memo->SetMaxLines(1000);
    int next = 0;
    while (next < 990) {
        Memo->AppendLines(Wrapped(next, 10));
        next += 10;
    }
    Application->ProcessMessages();
    // The operator reads the oldest lines first: the view lays them out, wrapped, and the
    // scroll bar counts their screen lines from then on.
    for (int place = 0; Editor()->document()->findBlockByLineNumber(place).blockNumber() < 300;
         place += Bar()->pageStep()) {
        Bar()->setValue(place);
        Application->ProcessMessages();
    }
    ASSERT_GT(Editor()->document()->findBlockByNumber(10).lineCount(), 1) << "the lines do not wrap in the view";
    // Scrolled up to a place in the middle, and to the second screen line of a line.
    for (const int place : {Bar()->maximum() / 2, Bar()->maximum() / 2 + 1, Bar()->maximum() / 4}) {
        Bar()->setValue(place);
        Application->ProcessMessages();
        const std::string top = TopLine();
        const int shown = Bar()->value();
        const QTextBlock block = Editor()->document()->findBlockByLineNumber(shown);
        const int row = shown - block.firstLineNumber();
        // Past the bound: the oldest lines go in one cut.
        while (Memo->LineCount() + 10 <= 1000) {
            Memo->AppendLines(Wrapped(next, 10));
            next += 10;
        }
        const std::string oldest = Editor()->document()->firstBlock().text().toStdString();
        Memo->AppendLines(Wrapped(next, 10));
        next += 10;
        Application->ProcessMessages();
        ASSERT_NE(Editor()->document()->firstBlock().text().toStdString(), oldest) << "no cut";
        ASSERT_LE(Memo->LineCount(), 1000);
        EXPECT_EQ(TopLine(), top) << place;
        const QTextBlock after = Editor()->document()->findBlockByLineNumber(Bar()->value());
        EXPECT_EQ(Bar()->value() - after.firstLineNumber(), row) << place;
    }
}

}  // namespace

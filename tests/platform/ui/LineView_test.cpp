// The bounded line view as a long-running monitor uses it: lines go in at the end, the view
// stays where the operator left it and at the bottom follows the newest line, a bound keeps
// the newest lines, and a view scrolled up stays on its line, and on the screen line within
// it, while the oldest lines are cut.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "platform/ui/Application.h"
#include "platform/ui/LineView.h"

namespace {

struct LineView : TFormFixture {
    void SetUp() override
    {
        TFormFixture::SetUp();
        View = new TLineView(Form);
        View->SetParent(Form);
        View->Font()->SetName("Courier New");
        View->SetBounds(0, 0, 300, 200);
        Form->Show();
        Application->ProcessMessages();
    }
    QAbstractScrollArea* Area() const { return static_cast<QAbstractScrollArea*>(View->Widget()); }
    QScrollBar* Bar() const { return Area()->verticalScrollBar(); }
    std::string Line(int Index) const { return View->GetLines()[Index]; }
    std::string TopLine() const { return Line(View->TopLine()); }
    static std::vector<std::string> Numbered(int From, int Count)
    {
        std::vector<std::string> lines;
        for (int i = From; i < From + Count; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }
    // Lines of the traffic monitor's width: wider than the view, each takes several
    // screen lines.
    static std::vector<std::string> Wrapped(int From, int Count)
    {
        std::vector<std::string> lines;
        for (int i = From; i < From + Count; ++i) {
            std::string line = "line " + std::to_string(i) + " ";
            while (line.size() < 80) line += "sent: @83 03 00 ";
            lines.push_back(line.substr(0, 80));
        }
        return lines;
    }
    void ExpectLines(int From, int To) const
    {
        const std::vector<std::string> lines = View->GetLines().Lines();
        ASSERT_EQ(static_cast<int>(lines.size()), To - From);
        EXPECT_EQ(View->LineCount(), To - From);
        for (int i = From; i < To; ++i)
            ASSERT_EQ(lines[i - From].substr(0, 5 + std::to_string(i).size()), "line " + std::to_string(i));
    }
    TLineView* View = nullptr;
};

TEST_F(LineView, TheViewStaysWhereTheOperatorLeftItAndFollowsAtTheBottom)
{
    int changes = 0;
    View->OnChange = [&](TObject*) { ++changes; };
    for (const std::string& line : Numbered(0, 100)) View->Append(line);
    Application->ProcessMessages();
    ASSERT_GT(Bar()->maximum(), 0);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_TRUE(View->Following());
    EXPECT_GT(View->TopLine(), 80);

    // Scrolled up by the bar: new lines, one at a time or a batch, leave the view alone.
    Bar()->setValue(10);
    EXPECT_EQ(TopLine(), "line 10");
    EXPECT_FALSE(View->Following());
    for (const std::string& line : Numbered(100, 20)) View->Append(line);
    View->AppendLines(Numbered(120, 30));
    Application->ProcessMessages();
    EXPECT_EQ(TopLine(), "line 10");
    EXPECT_EQ(Bar()->value(), 10);

    // Back at the bottom: the view follows every new line.
    Bar()->setValue(Bar()->maximum());
    for (const std::vector<std::string>& batch : {Numbered(150, 1), Numbered(151, 40), Numbered(191, 9)}) {
        View->AppendLines(batch);
        Application->ProcessMessages();
        EXPECT_TRUE(View->Following());
        EXPECT_EQ(Bar()->value(), Bar()->maximum());
        // The newest line is the last one in view: the lines below the top fill the view.
        int rows = 0;
        for (int i = View->TopLine(); i < View->LineCount(); ++i) rows += View->RowsOf(i);
        EXPECT_EQ(rows - View->TopRow(), Area()->viewport()->height() / QFontMetrics(Area()->font()).lineSpacing())
            << batch.back();
    }
    EXPECT_EQ(changes, 100 + 20 + 1 + 3);
    ExpectLines(0, 200);

    // A text with line ends is a line for each.
    View->Append("a\nb");
    EXPECT_EQ(View->LineCount(), 202);
    EXPECT_EQ(Line(201), "b");
}

TEST_F(LineView, TheBoundKeepsTheNewestLines)
{
    View->SetMaxLines(1000);
    EXPECT_EQ(View->GetMaxLines(), 1000);
    int next = 0;
    while (next < 3500) {
        View->AppendLines(Numbered(next, 7));
        next += 7;
        ASSERT_LE(View->LineCount(), 1000) << next;
    }
    ASSERT_GE(View->LineCount(), 990);
    ExpectLines(next - View->LineCount(), next);

    // Clear empties it, and appending starts again from nothing.
    View->Clear();
    EXPECT_EQ(View->LineCount(), 0);
    EXPECT_TRUE(View->GetLines().Lines().empty());
    View->Append("first");
    EXPECT_EQ(View->GetLines().Lines(), std::vector<std::string>{"first"});
    EXPECT_TRUE(View->Following());
}

TEST_F(LineView, AViewScrolledUpKeepsItsLineAndScreenLineThroughTheCutOfWrappedLines)
{
    View->SetMaxLines(1000);
    int next = 0;
    while (next < 990) {
        View->AppendLines(Wrapped(next, 10));
        next += 10;
    }
    Application->ProcessMessages();
    const QFontMetrics metrics(Area()->font());
    ASSERT_GT(metrics.horizontalAdvance(QString::fromStdString(Wrapped(0, 1)[0])), Area()->viewport()->width())
        << "the lines do not wrap in the view";
    ASSERT_GT(View->RowsOf(10), 1);

    // Scrolled up to the start of a line, to its second screen line, by the wheel and keys'
    // row steps, and to a place near the oldest lines.
    struct Place {
        int Line, Row;
    };
    for (const Place place : {Place{500, 0}, Place{500, 1}, Place{250, 1}, Place{3, 1}}) {
        View->ScrollTo(place.Line, 0);
        View->ScrollRows(place.Row);
        Application->ProcessMessages();
        ASSERT_FALSE(View->Following());
        ASSERT_EQ(View->TopRow(), place.Row);
        const std::string top = TopLine();
        const int bar = Bar()->value();
        // Past the bound: the oldest lines go in one cut.
        while (View->LineCount() + 10 <= 1000) {
            View->AppendLines(Wrapped(next, 10));
            next += 10;
        }
        const int before = View->LineCount();
        View->AppendLines(Wrapped(next, 10));
        next += 10;
        Application->ProcessMessages();
        const int cut = before + 10 - View->LineCount();
        ASSERT_GT(cut, 0) << "no cut";
        if (place.Line >= cut) {
            EXPECT_EQ(TopLine(), top) << place.Line;
            EXPECT_EQ(View->TopRow(), place.Row) << place.Line;
            EXPECT_EQ(Bar()->value(), bar - cut) << "the bar stands at the same line";
        } else {
            // The line in view went: the view shows the oldest line kept.
            EXPECT_EQ(View->TopLine(), 0);
            EXPECT_EQ(View->TopRow(), 0);
        }
        EXPECT_FALSE(View->Following());
    }
    ExpectLines(next - View->LineCount(), next);
}

TEST_F(LineView, RowStepsWalkTheScreenLinesOfWrappedLines)
{
    View->AppendLines(Wrapped(0, 100));
    View->ScrollTo(10, 0);
    const int rows = View->RowsOf(10);
    ASSERT_GT(rows, 1);
    for (int row = 1; row < rows; ++row) {
        View->ScrollRows(1);
        EXPECT_EQ(View->TopLine(), 10);
        EXPECT_EQ(View->TopRow(), row);
    }
    View->ScrollRows(1);
    EXPECT_EQ(View->TopLine(), 11);
    EXPECT_EQ(View->TopRow(), 0);
    View->ScrollRows(-1);
    EXPECT_EQ(View->TopLine(), 10);
    EXPECT_EQ(View->TopRow(), rows - 1);
    // Past the end the view stops at the bottom and follows again; before the start, at
    // the first line.
    View->ScrollRows(100000);
    EXPECT_TRUE(View->Following());
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    View->ScrollRows(-100000);
    EXPECT_EQ(View->TopLine(), 0);
    EXPECT_EQ(View->TopRow(), 0);
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(LineView, TheSelectedLinesAreCopiedAndStayOnTheirLinesThroughTheCut)
{
    View->SetMaxLines(1000);
    View->AppendLines(Numbered(0, 1000));
    View->SelectLines(500, 3);
    EXPECT_EQ(View->SelectedText(), "line 500\nline 501\nline 502\n");
    View->AppendLines(Numbered(1000, 5));  // past the bound: the oldest lines go
    ASSERT_LT(View->LineCount(), 1000);
    EXPECT_EQ(View->SelectedText(), "line 500\nline 501\nline 502\n");
    View->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "line 500\nline 501\nline 502\n");

    // As the operator does it: a press on a line, a drag to the line below, Ctrl+C.
    View->ScrollTo(10, 0);
    const int row = QFontMetrics(Area()->font()).lineSpacing();
    const auto mouse = [&](QEvent::Type Type, int Y, Qt::MouseButtons Buttons) {
        QMouseEvent event(Type, QPointF(20, Y), Area()->viewport()->mapToGlobal(QPointF(20, Y)), Qt::LeftButton,
                          Buttons, Qt::NoModifier);
        QApplication::sendEvent(Area()->viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, row / 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, row + row / 2, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, row + row / 2, Qt::NoButton);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(Area(), &copy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Line(10) + "\n" + Line(11) + "\n");

    View->SelectAll();
    const std::string all = View->SelectedText();
    const std::string first = "line " + std::to_string(1005 - View->LineCount()) + "\n";
    EXPECT_EQ(all.substr(0, first.size()), first);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), View->LineCount());
    // A selection whose lines all went is gone.
    View->SelectLines(0, 2);
    View->AppendLines(Numbered(1005, 1000));
    EXPECT_EQ(View->SelectedText(), "");
    View->Clear();
    EXPECT_EQ(View->SelectedText(), "");
    // A press on an empty view selects nothing.
    mouse(QEvent::MouseButtonPress, row / 2, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, row / 2, Qt::NoButton);
    EXPECT_EQ(View->SelectedText(), "");
}

}  // namespace

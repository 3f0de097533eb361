// The memo's appends as a long-running monitor uses them: lines go in at the end without
// the text being read or rewritten, the view stays where the operator left it and at the
// bottom follows the newest line. A log with a bound is the line view's.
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

TEST_F(MemoAppend, ClearEmptiesItAndAppendingStartsAgain)
{
    Memo->AppendLines(Numbered(0, 50));
    Memo->Clear();
    EXPECT_EQ(Memo->LineCount(), 0);
    Memo->Append("first");
    EXPECT_EQ(Memo->GetLines().Lines(), std::vector<std::string>{"first"});
    EXPECT_EQ(Memo->GetCaption(), "first");
}

}  // namespace

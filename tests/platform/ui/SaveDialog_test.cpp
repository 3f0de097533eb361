// The save dialog component: the type written is the type the operator chose, by the
// filter he left chosen or by an offered type's extension he typed; the name then ends in
// that type's extension; the type-change event.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/ui/SaveDialog.h"

namespace {

TEST(SaveDialog, TheChosenTypeIsWrittenAndNamed)
{
    TTempDir dir;
    TSaveDialog dialog;
    dialog.Filter = "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp";
    dialog.DefaultExt = "mps";
    dialog.FileName = "last";
    int changes = 0;
    dialog.OnTypeChange = [&](TObject*) { ++changes; };

    TDialogRecorder recorder;
    const std::string d = dir.Path();
    const struct {
        std::string chosen;
        int picked;  // the filter left chosen in the dialog; 0: the dialog did not say
        std::string name;
        int filter;
        int changes;
    } cases[] = {
        // A name without an extension takes the picked type's extension.
        {d + "rep1", 2, d + "rep1.txt", 2, 1},
        {d + "pic", 3, d + "pic.bmp", 3, 2},
        {d + "set", 1, d + "set.mps", 1, 3},
        // A typed extension of an offered type is the choice, whatever was picked.
        {d + "a.TXT", 1, d + "a.TXT", 2, 4},
        {d + "b.bmp", 2, d + "b.bmp", 3, 5},
        // Any other ending is part of the name: the picked type's extension follows it.
        {d + "run 20.5C", 2, d + "run 20.5C.txt", 2, 6},
        {d + "e.f/g", 1, d + "e.f/g.mps", 1, 7},
        // A dialog that does not say keeps the type proposed.
        {d + "h", 0, d + "h.mps", 1, 7},
    };
    for (const auto& c : cases) {
        TDialogAnswer answer{mrOk, c.chosen, 0};
        answer.FilterIndex = c.picked;
        recorder.Answers.push_back(answer);
        const int proposed = dialog.FilterIndex;
        ASSERT_TRUE(dialog.Execute()) << c.chosen;
        EXPECT_EQ(recorder.Requests.back().FilterIndex, proposed) << c.chosen;
        EXPECT_EQ(dialog.FileName, c.name);
        EXPECT_EQ(dialog.FilterIndex, c.filter) << c.chosen;
        EXPECT_EQ(dialog.DefaultExt, dialog.ExtensionOfFilter(c.filter)) << c.chosen;
        EXPECT_EQ(changes, c.changes) << c.chosen;
    }
    EXPECT_EQ(recorder.Requests[0].Kind, TDialogKind::SaveFile);
    EXPECT_EQ(recorder.Requests[0].Filter, dialog.Filter);
    EXPECT_EQ(recorder.Requests[0].FileName, "last");
    // The dialog proposes the last name.
    EXPECT_EQ(recorder.Requests[1].FileName, d + "rep1.txt");

    recorder.Answers.push_back({mrCancel, {}, 0});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, d + "h.mps");

    // A completed name that is taken is asked about; No saves nothing, Yes replaces.
    WriteFileText(d + "taken.txt", "kept");
    TDialogAnswer taken{mrOk, d + "taken", 0};
    taken.FilterIndex = 2;
    recorder.Answers.push_back(taken);
    recorder.Answers.push_back({mrNo, {}, 0});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(recorder.Requests.back().Kind, TDialogKind::MessageDlg);
    EXPECT_NE(recorder.Requests.back().Text.find(d + "taken.txt"), std::string::npos);
    EXPECT_EQ(dialog.FileName, d + "h.mps");
    recorder.Answers.push_back(taken);
    recorder.Answers.push_back({mrYes, {}, 0});
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, d + "taken.txt");
}

TEST(SaveDialog, AnyFileKeepsTheNameAndNoFiltersUseTheDefaultExtension)
{
    TDialogRecorder recorder;
    TSaveDialog script;
    script.Filter = "ZEL Device Script (*.zds)|*.zds|Any file (*.*)|*.*";
    script.DefaultExt = "zds";
    const struct {
        std::string chosen;
        int picked;
        std::string name;
        int filter;
    } cases[] = {
        {"/tmp/run", 1, "/tmp/run.zds", 1},
        {"/tmp/run", 2, "/tmp/run", 2},
        {"/tmp/notes.txt", 2, "/tmp/notes.txt", 2},
        {"/tmp/x.zds", 2, "/tmp/x.zds", 1},
    };
    for (const auto& c : cases) {
        TDialogAnswer answer{mrOk, c.chosen, 0};
        answer.FilterIndex = c.picked;
        recorder.Answers.push_back(answer);
        ASSERT_TRUE(script.Execute());
        EXPECT_EQ(script.FileName, c.name) << c.chosen << " " << c.picked;
        EXPECT_EQ(script.FilterIndex, c.filter) << c.chosen << " " << c.picked;
    }
    TSaveDialog bare;
    bare.DefaultExt = "log";
    recorder.Answers.push_back({mrOk, "/tmp/day", 0});
    ASSERT_TRUE(bare.Execute());
    EXPECT_EQ(bare.FileName, "/tmp/day.log");
}

}  // namespace

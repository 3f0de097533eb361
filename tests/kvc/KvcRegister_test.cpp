// The library's palette page: every class in its place, each factory making a live
// component of its class, the property grid left off, and the shell controls working on
// a real folder.
#include "kvc/KvcRegister.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "kvc/KvAxisImage.h"
#include "kvc/KvBufferedImage.h"
#include "kvc/KvChart.h"
#include "kvc/KvColorButton.h"
#include "kvc/KvEdit.h"
#include "kvc/KvGaugeBar.h"
#include "kvc/KvGroupBox.h"
#include "kvc/KvImage.h"
#include "kvc/KvLineSelector.h"
#include "kvc/KvLinkLabel.h"
#include "kvc/KvMatrixImage.h"
#include "kvc/KvMultiLang.h"
#include "kvc/KvMultiSlider.h"
#include "kvc/KvOpenGL.h"
#include "kvc/KvPaletteBar.h"
#include "kvc/KvPointSelector.h"
#include "kvc/KvRectSelector.h"
#include "kvc/KvRotateLabel.h"
#include "kvc/KvSlider.h"
#include "kvc/KvTable.h"
#include "kvc/KvTrackBar.h"
#include "kvc/KvWinControlCapture.h"
#include "kvc/OpenGLPanel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Palette.h"
#include "platform/ui/ShellCtrls.h"
#include "platform/ui/Timers.h"

namespace KvcTest {
using namespace KVC;

namespace {

// Is<T> holds when the component's dynamic type is T or derives from T, so a null pointer or any
// other class gives false; as a plain function it fits the case table's function pointer.
template <class T>
bool Is(TComponent* Component)
{
    return dynamic_cast<T*>(Component) != nullptr;
}

// Pumps the loop until the condition holds; the limit only keeps a broken build from
// hanging the run.
bool PumpUntil(const std::function<bool()>& Done)
{
    // Each pass handles what is queued and then sleeps 5 ms, so 2000 passes wait about ten seconds
    // plus the time spent on messages before giving up.
    for (int i = 0; i < 2000 && !Done(); ++i) {
        Application->ProcessMessages();
        Sleep(5);
    }
    // Asked once more after the loop, so a condition met during the last pass still counts as
    // success.
    return Done();
}

TEST(KvcPalette, ListsTheClassesInOrderAndEachFactoryMakesItsClass)
{
    // Each case pairs the class name the palette must show at that place with a check of the type
    // its factory must return.
    struct Case {
        const char* Name;
        bool (*IsClass)(TComponent*);
    };
    // The order of this table is the order the palette must have, since entry i is compared with
    // case i.
    const Case cases[] = {
        {"TKvEdit", Is<TKvEdit>},
        {"TKvRotateLabel", Is<TKvRotateLabel>},
        {"TKvImage", Is<TKvImage>},
        {"TKvBufferedImage", Is<TKvBufferedImage>},
        {"TKvAxisImage", Is<TKvAxisImage>},
        {"TKvMatrixImage", Is<TKvMatrixImage>},
        {"TKvChart", Is<TKvChart>},
        {"TKvWinControlCapture", Is<TKvWinControlCapture>},
        {"TKvPaletteBar", Is<TKvPaletteBar>},
        {"TKvColorButton", Is<TKvColorButton>},
        {"TShellTreeView", Is<TShellTreeView>},
        {"TShellComboBox", Is<TShellComboBox>},
        {"TShellListView", Is<TShellListView>},
        {"TShellChangeNotifier", Is<TShellChangeNotifier>},
        {"TOpenGLPanel", Is<TOpenGLPanel>},
        {"TKvOpenGL", Is<TKvOpenGL>},
        {"TKvTrackBar", Is<TKvTrackBar>},
        {"TKvSlider", Is<TKvSlider>},
        {"TKvMultiLang", Is<TKvMultiLang>},
        {"TKvGroupBox", Is<TKvGroupBox>},
        {"TKvFlatEdit", Is<TKvFlatEdit>},
        {"TKvLinkLabel", Is<TKvLinkLabel>},
        {"TKvGaugeBar", Is<TKvGaugeBar>},
        {"TKvRectSelector", Is<TKvRectSelector>},
        {"TKvLineSelector", Is<TKvLineSelector>},
        {"TKvPointSelector", Is<TKvPointSelector>},
        {"TKvTable", Is<TKvTable>},
        {"TKvMultiSlider", Is<TKvMultiSlider>},
    };
    Kvc::Register();
    Kvc::Register();  // a second registration replaces, it does not add
    const std::vector<TPaletteEntry>& palette = PaletteEntries();
    // ASSERT ends the test on a wrong count, because the loop below indexes this table by the
    // palette's index and would run past its end.
    ASSERT_EQ(palette.size(), std::size(cases));
    TForm form(nullptr);
    for (size_t i = 0; i < palette.size(); ++i) {
        // Any failure in this pass is labelled with the expected class name, so the report names
        // the wrong entry.
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(palette[i].Page, "KVC");
        EXPECT_EQ(palette[i].Class.Name, cases[i].Name);
        TComponent* made = palette[i].Class.Create(&form);
        ASSERT_NE(made, nullptr);
        // A factory that makes a component of another class fails here even when the listed name
        // is right.
        EXPECT_TRUE(cases[i].IsClass(made));
        EXPECT_EQ(made->GetOwner(), &form);
        // The library's own look-alike classes must not stand in for each other.
        if (palette[i].Class.Name == "TKvFlatEdit") {
            EXPECT_FALSE(Is<TKvEdit>(made));
        }
    }
    // The property editor must be absent at every place, not only at the places the table covers.
    for (const TPaletteEntry& entry : palette) EXPECT_NE(entry.Class.Name, "TKvPropEditor");
}

TEST(ShellControls, ShowAndWatchARealFolder)
{
    TTempDir dir;
    std::filesystem::create_directory(dir.File("alpha"));
    std::filesystem::create_directory(dir.File("beta"));
    WriteFileText(dir.File("data.mps"), "x");
    // Path() ends with a separator, so dropping its last character gives the bare folder name;
    // GetPath is expected to report this form.
    const std::string root = dir.Path().substr(0, dir.Path().size() - 1);

    TForm form(nullptr);
    auto* combo = new TShellComboBox(&form);
    // Setting the root also moves the path to it, as the next check shows.
    combo->SetRoot(root);
    EXPECT_EQ(combo->GetPath(), root);
    combo->SetPath(root + "/beta");
    EXPECT_EQ(combo->GetPath(), root + "/beta");

    auto* list = new TShellListView(&form);
    list->SetRoot(root);
    // The count is awaited while messages are handled; the two folders and the one file make 3.
    ASSERT_TRUE(PumpUntil([&] { return list->Count() == 3; })) << list->Count();
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->ItemName(i));
    // Sorted because only the set of names is checked, not the order the list shows them in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "data.mps"}));

    auto* notifier = new TShellChangeNotifier(&form);
    int changes = 0;
    // Every call must come from this notifier, and each one is counted.
    notifier->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, notifier);
        ++changes;
    };
    notifier->SetRoot(root);
    // A file made inside a subfolder must raise OnChange at least once within the pump's limit.
    WriteFileText(dir.File("alpha/new.mps"), "y");
    EXPECT_TRUE(PumpUntil([&] { return changes > 0; }));
    // Without the subtree the root itself stays watched.
    notifier->SetWatchSubTree(false);
    // Messages already queued are handled before the count is reset, so changes from the earlier
    // write are not counted below.
    Application->ProcessMessages();
    changes = 0;
    WriteFileText(dir.File("alpha/other.mps"), "z");
    // The file at the top level is the change a root-only watch must report; the one inside alpha
    // may or may not be reported.
    WriteFileText(dir.File("top.mps"), "z");
    EXPECT_TRUE(PumpUntil([&] { return changes > 0; }));
}

}  // namespace

}  // namespace KvcTest

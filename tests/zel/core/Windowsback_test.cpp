// Every window back and usable on a small screen: each window kind, minimised, comes back
// in its normal state through each way the program offers (its View entry, its tool
// button, the list of child windows), and a minimised child window lies where no window
// of its own covers it; each process window's START and Stop stay in sight docked,
// floating and in a window far shorter than its controls; Experimental Setup gives its
// grids the room it gets when maximised and takes it back after; the status bar shows
// every reading whole during a run at 1024 pixels.
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <cctype>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Startup.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Umain.h"
#include "zel/core/Windowroles.h"
#include "zel/experiment/Uexpsetup.h"

namespace {

std::string BackRectText(const QRect& R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
           std::to_string(R.height());
}

// The frame the operator sees: the window's own, or its child frame in the main window.
QWidget* BackOuterFrame(TForm* Form)
{
    QWidget* frame = Form->Widget();
    while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
        frame = frame->parentWidget();
    return frame;
}

std::string KindName(const TWindowPattern& Pattern)
{
    std::string name;
    for (const char* part : {Pattern.ViewAction, Pattern.PlacementSection, Pattern.SettingsSection})
        if (*part) {
            name = part;
            break;
        }
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The ways back to a window: the visible View entry and tool button of its view action,
// and its entry in the Window menu's list of windows.
TMenuItem* ViewEntry(TToolWindowKind Kind)
{
    TAction* action = FMain->ViewAction(Kind);
    if (!action || !action->GetVisible() || !action->GetEnabled()) return nullptr;
    for (int m = 0; m < FMain->MainMenu->Items()->Count(); ++m) {
        TMenuItem* menu = FMain->MainMenu->Items()->Items(m);
        for (int i = 0; i < menu->Count(); ++i)
            if (menu->Items(i)->GetAction() == action && menu->Items(i)->GetVisible()) return menu->Items(i);
    }
    return nullptr;
}

TToolButton* ToolButton(TToolWindowKind Kind)
{
    TAction* action = FMain->ViewAction(Kind);
    if (!action) return nullptr;
    for (int i = 0; i < FMain->ToolBar->ButtonCount(); ++i) {
        TToolButton* button = FMain->ToolBar->Buttons(i);
        if (button->GetAction() == action && button->GetVisible() && button->GetEnabled()) return button;
    }
    return nullptr;
}

// The window's entry in the list of windows, as the Window menu offers it when it opens.
QAction* WindowListEntry(TForm* Form)
{
    TMenuItem* menu = FMain->miWindow;
    if (menu->BeforePopup) menu->BeforePopup();
    for (QAction* action : menu->PlatformMenu()->actions())
        if (action->property("zelWindowList").toBool() &&
            action->text().endsWith(" " + QString::fromStdString(Form->GetCaption())))
            return action;
    return nullptr;
}

void StartCombined(const TTempDir& Dir)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\nHLFileName=" + RecordingLinkFolder() +
                                           RecordingLinkFileName + "\nFilerDllFileName=" + RecordingLinkFolder() +
                                           "zelfiler.so\n[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
}

void MainAt1024x768()
{
    FMain->SetWindowState(wsNormal);
    FMain->SetBounds(0, 0, 1024, 768);
    Application->ProcessMessages();
}

class TEveryWayBack : public TMainWindowFixture, public ::testing::WithParamInterface<size_t> {};

TEST_P(TEveryWayBack, AMinimisedWindowComesBackNormalByEachWayAndLiesUncovered)
{
    StartCombined(Dir);
    const TWindowPattern& pattern = WindowPatterns()[GetParam()];
    std::vector<std::string> faults;
    int ways = 0;
    LookOnceStarted([&] {
        MainAt1024x768();
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        ASSERT_NE(window, nullptr);
        if (!window->Floating()) {
            window->DragUndock(300, 200);
            Application->ProcessMessages();
        }
        window->Show();
        Application->ProcessMessages();
        const bool child = !BackOuterFrame(window)->isWindow();
        struct TWay {
            const char* Name;
            std::function<bool()> Take;  // false: the window has no such way
        };
        const TWay wayList[] = {
            {"its View entry",
             [&] {
                 TMenuItem* entry = ViewEntry(pattern.Kind);
                 if (entry) entry->Click();
                 return entry != nullptr;
             }},
            {"its tool button",
             [&] {
                 TToolButton* button = ToolButton(pattern.Kind);
                 if (button) button->Click();
                 return button != nullptr;
             }},
            {"the Window menu",
             [&] {
                 QAction* entry = WindowListEntry(window);
                 if (entry) entry->trigger();
                 return entry != nullptr;
             }},
        };
        for (const TWay& way : wayList) {
            window->SetWindowState(wsMinimized);
            Application->ProcessMessages();
            if (window->GetWindowState() != wsMinimized) {
                faults.push_back(std::string("does not minimise before ") + way.Name);
                continue;
            }
            if (child) {
                // Its minimised title lies clear of every window of its own and of the
                // status window kept in the area's corner, which the operator may have in
                // front.
                QWidget* frame = BackOuterFrame(window);
                const QRect at(frame->mapToGlobal(QPoint(0, 0)), frame->size());
                for (int i = 0; i < Screen->FormCount(); ++i) {
                    TForm* other = Screen->Forms(i);
                    QWidget* otherFrame = BackOuterFrame(other);
                    if (other == FMain || other == window || !other->GetVisible() || !other->Floating() ||
                        (!otherFrame->isWindow() && other->Position != poCorner))
                        continue;
                    const QRect otherAt(otherFrame->mapToGlobal(QPoint(0, 0)), otherFrame->size());
                    const QRect covering = otherFrame->isWindow() ? otherFrame->frameGeometry() : otherAt;
                    if (covering.intersects(at))
                        faults.push_back("minimised at " + BackRectText(at) + " lies under " + other->GetCaption() +
                                         " at " + BackRectText(covering));
                }
            }
            if (!way.Take()) continue;
            ++ways;
            Application->ProcessMessages();
            if (!window->GetVisible() || window->GetWindowState() == wsMinimized)
                faults.push_back(std::string("stays minimised after ") + way.Name);
        }
    });
    RunProgram();
    Application->CancelShutdown();
    // Every window has a way back: at least its entry in the Window menu's list.
    EXPECT_GT(ways, 0) << KindName(pattern);
    for (const std::string& fault : faults) ADD_FAILURE() << KindName(pattern) << ": " << fault;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TEveryWayBack, ::testing::Range<size_t>(0, WindowPatterns().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             return std::to_string(Info.param) + "_" + KindName(WindowPatterns()[Info.param]);
                         });

// Where a control is cut off from the operator's sight: the part of it that no container
// around it, up to its window, shows. Empty when the whole control is in sight.
std::string CutOff(TControl* Control, TForm* Form)
{
    QWidget* widget = Control->Widget();
    if (!widget->isVisibleTo(Form->Widget())) return Control->Name + " is not shown";
    QRect seen(QPoint(0, 0), widget->size());
    for (QWidget* level = widget; level && level != Form->Widget(); level = level->parentWidget()) {
        seen.translate(level->pos());
        if (QWidget* parent = level->parentWidget()) seen &= parent->rect();
    }
    if (seen.size() != widget->size())
        return Control->Name + " shows " + BackRectText(seen) + " of " +
               BackRectText(QRect(QPoint(0, 0), widget->size()));
    // The window itself in sight: on its page, or inside the child area or the screen.
    QWidget* frame = BackOuterFrame(Form);
    const QRect at(widget->mapTo(frame, QPoint(0, 0)), widget->size());
    if (!QRect(QPoint(0, 0), frame->size()).contains(at)) return Control->Name + " lies past its window's frame";
    if (!Form->Floating()) {
        QWidget* page = Form->Widget()->parentWidget();
        const QRect onPage(widget->mapTo(page, QPoint(0, 0)), widget->size());
        if (!page->rect().contains(onPage)) return Control->Name + " lies past its dock page " + BackRectText(onPage);
    }
    return "";
}

// START and, at its place, Stop.
std::vector<TControl*> StartAndStop(TToolWindow* Window)
{
    std::vector<TControl*> buttons;
    auto* process = dynamic_cast<IProcessWindow*>(Window);
    if (!process || !process->StartButton()) return buttons;
    buttons.push_back(process->StartButton());
    for (const char* name : {"BBStop", "btnStop"})
        if (auto* stop = dynamic_cast<TControl*>(Window->FindComponent(name))) buttons.push_back(stop);
    return buttons;
}

class TEveryProcessWindow : public TMainWindowFixture, public ::testing::WithParamInterface<size_t> {};

TEST_P(TEveryProcessWindow, StartAndStopStayInSightDockedFloatingAndInAShortWindowAt1024x768)
{
    StartCombined(Dir);
    const TWindowPattern& pattern = WindowPatterns()[GetParam()];
    std::vector<std::string> faults;
    bool looked = false;
    LookOnceStarted([&] {
        MainAt1024x768();
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        ASSERT_NE(window, nullptr);
        const std::vector<TControl*> buttons = StartAndStop(window);
        if (buttons.empty()) return;  // no process window
        looked = true;
        if (buttons.size() < 2) faults.push_back("no Stop at START's place");
        const auto look = [&](const std::string& When) {
            Application->ProcessMessages();
            for (TControl* button : buttons)
                if (const std::string cut = CutOff(button, window); !cut.empty()) faults.push_back(When + cut);
        };
        if (!window->Floating()) {
            FMain->ActivateDockPage(window->GetCaption());
            look("docked: ");
            window->DragUndock(300, 200);
        }
        window->Show();
        look("floating: ");
        // Far shorter than its controls: the rest scrolls, the row of START stays.
        window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth(), 160);
        look("floating 160 high: ");
        if (!window->KeptRowInStrip()) faults.push_back("160 high, START's row is not kept in sight");
        // Given its height back, START goes back to its place among the other controls.
        window->SetBounds(window->GetLeft(), window->GetTop(), window->GetWidth(), 700);
        look("floating 700 high: ");
        // Docked again on a page lower than the window.
        if (pattern.Dockable && window->ManualDock(MainDockArea(), pattern.FillPage)) {
            FMain->SetBounds(0, 0, 1024, 400);
            FMain->ActivateDockPage(window->GetCaption());
            look("docked in a main window 400 high: ");
        }
    });
    RunProgram();
    Application->CancelShutdown();
    if (!looked) GTEST_SKIP() << KindName(pattern) << " has no START";
    for (const std::string& fault : faults) ADD_FAILURE() << KindName(pattern) << " " << fault;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TEveryProcessWindow, ::testing::Range<size_t>(0, WindowPatterns().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             return std::to_string(Info.param) + "_" + KindName(WindowPatterns()[Info.param]);
                         });

using TSmallScreen = TMainWindowFixture;

// Maximised in the main window at 1024 x 768, Experimental Setup gives both grids of its
// Data Sheets page and the composition grid more rows, and shows Operations and Create
// graph without sideways scrolling; back in its normal state, every grid has its laid-out
// size again.
TEST_F(TSmallScreen, ExperimentalSetupGrowsItsGridsWithTheWindowAndGivesTheRoomBack)
{
    StartCombined(Dir);
    LookOnceStarted([&] {
        MainAt1024x768();
        auto* setup = dynamic_cast<TFExpSetup*>(TToolWindow::Find(TToolWindowKind::ExpSetup));
        ASSERT_NE(setup, nullptr);
        setup->BringBack();
        setup->PageControl->SetActivePage(setup->tsDataSheets);
        Application->ProcessMessages();
        const auto heights = [&] {
            return std::vector<int>{setup->DBGrid->GetHeight(), setup->SGExperimentData->GetHeight(),
                                    setup->SGNodes->GetHeight()};
        };
        const std::vector<int> normal = heights();
        setup->SetWindowState(wsMaximized);
        Application->ProcessMessages();
        ASSERT_EQ(setup->GetWindowState(), wsMaximized);
        const std::vector<int> maximised = heights();
        for (size_t i = 0; i < normal.size(); ++i) EXPECT_GT(maximised[i], normal[i] + 40) << "grid " << i;
        // Nothing to scroll sideways, and Operations and Create graph lie inside the view.
        auto* scroller = qobject_cast<QScrollArea*>(setup->ClientWidget()->parentWidget()->parentWidget());
        ASSERT_NE(scroller, nullptr);
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);
        const QRect view = scroller->viewport()->rect();
        for (TControl* group :
             {static_cast<TControl*>(setup->gbOperations), static_cast<TControl*>(setup->gbCreateGraph)}) {
            const QRect at(group->Widget()->mapTo(scroller->viewport(), QPoint(0, 0)), group->Widget()->size());
            EXPECT_TRUE(view.contains(at)) << BackRectText(at) << " outside " << BackRectText(view);
        }
        setup->SetWindowState(wsNormal);
        Application->ProcessMessages();
        EXPECT_EQ(heights(), normal);
    });
    RunProgram();
    Application->CancelShutdown();
}

// During a run, at 1024 pixels, with the widest readings and the process's lines: every
// panel's text is whole inside the status bar, and the status bar inside the main window.
TEST_F(TSmallScreen, StatusBarShowsEveryReadingWholeDuringARun)
{
    StartCombined(Dir);
    LookOnceStarted([&] {
        MainAt1024x768();
        TStatusBar* bar = FMain->StatusBar;
        ASSERT_EQ(bar->PanelCount(), 9);
        const char* const readings[] = {"SP: -12.345 mN/m", "BPos: 123.4 mm",  "Square: 240.0 cm2",
                                        "DPos: 50.0 mm",    "DRot: 180.0 deg", "Rev: 12.5",
                                        "Cell: 8"};
        const int panels[] = {1, 2, 3, 4, 6, 7, 8};
        TStringList lines;
        lines.Add("Isotherm");
        lines.Add("Cycle: 12");
        lines.Add("Time: 01:23:45");
        FMain->SetProcessList(&lines);
        FMain->UpdateProcessTimerTimer(nullptr);
        for (int i = 0; i < 7; ++i) bar->Panels(panels[i])->SetText(readings[i]);
        bar->Panels(0)->SetText("Connected");
        Application->ProcessMessages();
        EXPECT_NE(bar->Panels(5)->GetText().find("Time: 01:23:45"), std::string::npos) << bar->Panels(5)->GetText();
        QWidget* strip = bar->Widget();
        const QRect main(QPoint(0, 0), FMain->Widget()->size());
        const QRect barAt(strip->mapTo(FMain->Widget(), QPoint(0, 0)), strip->size());
        EXPECT_TRUE(main.contains(barAt)) << BackRectText(barAt);
        for (int i = 0; i < bar->PanelCount(); ++i) {
            const std::string text = bar->Panels(i)->GetText();
            QLabel* shown = nullptr;
            for (QLabel* label : strip->findChildren<QLabel*>())
                if (label->text().trimmed() == QString::fromStdString(text).trimmed()) shown = label;
            ASSERT_NE(shown, nullptr) << text;
            EXPECT_TRUE(strip->rect().contains(shown->geometry())) << text << " at " << BackRectText(shown->geometry());
            EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width()) << text;
        }
    });
    RunProgram();
    Application->CancelShutdown();
}

}  // namespace

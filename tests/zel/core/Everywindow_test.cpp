// Every window of the program as the operator meets it, table-driven over the declared
// window kinds: docked at the dock area's width in a main window of 1280 x 800 and floating
// at its own size, no control is out of reach; at 1024 x 768 with a set of each kind opened,
// the same, and maximise fills the area; and every window the
// operator can close comes back without a restart, and at its normal place after one;
// the dock pages follow a language switch.
#include <QAbstractScrollArea>
#include <cctype>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "SetFiles.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Menus.h"
#include "zel/core/Umain.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Startup.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"
#include "zel/accessories/Uaccessorywindow.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Common.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Uisothermcontrol.h"

namespace {

using TEveryWindow = TMainWindowFixture;

// The frame the window manager draws around a floating window: the window itself, or its
// child frame in the main window's area.
QWidget* WindowManagerFrame(TForm* Form)
{
    QWidget* frame = Form->Widget();
    while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
        frame = frame->parentWidget();
    return frame;
}

std::string RectText(const QRect& R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
           std::to_string(R.height());
}

// Every shown control of the window that the operator cannot reach: one that runs past the
// container around it, or past the window's content where the window does not scroll to
// it; and the window itself where it lies past what shows it: its dock page, the main
// window's child area (so under the dock area or past an edge), or the screen.
std::vector<std::string> OutOfReach(TForm* Form)
{
    std::vector<std::string> faults;
    const std::string name = Form->GetCaption() + ": ";
    QWidget* content = Form->ClientWidget();
    QWidget* viewport = content->parentWidget();
    auto* scroller = viewport ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    if (!scroller) {
        faults.push_back(name + "its content lies in no scroller");
        return faults;
    }
    // The scroller reaches the whole content, and its bars lie inside the window.
    const QSize hidden = content->size() - viewport->size();
    if (scroller->horizontalScrollBar()->maximum() < hidden.width() ||
        scroller->verticalScrollBar()->maximum() < hidden.height())
        faults.push_back(name + "content " + RectText(content->rect()) + " scrolls short in a view of " +
                         RectText(viewport->rect()));
    if (!QRect(QPoint(0, 0), Form->Widget()->size()).contains(scroller->geometry()))
        faults.push_back(name + "its view " + RectText(scroller->geometry()) + " runs past the window");
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        const TControl* control = TControl::FromWidget(widget);
        if (!control || !widget->isVisibleTo(content) || widget->isWindow()) continue;
        QRect rect(QPoint(0, 0), widget->size());
        for (QWidget* level = widget; level && level != content; level = level->parentWidget()) {
            QWidget* parent = level->parentWidget();
            rect.translate(level->pos());
            if (!parent || parent->rect().contains(rect)) continue;
            const TControl* container = TControl::FromWidget(parent);
            faults.push_back(name + control->Name + " at " + RectText(rect) + " runs past " +
                             (container ? container->Name : std::string("the window's content")) + " " +
                             RectText(parent->rect()));
            break;
        }
    }
    QWidget* frame = WindowManagerFrame(Form);
    if (!Form->Floating()) {
        // On its dock page.
        QWidget* page = Form->Widget()->parentWidget();
        if (page && !page->rect().contains(Form->Widget()->geometry()))
            faults.push_back(name + "docked at " + RectText(Form->Widget()->geometry()) + " runs past its page " +
                             RectText(page->rect()));
    } else if (!frame->isWindow()) {
        // The child area lies beside the dock area: inside it, the window is off the dock.
        if (!frame->parentWidget()->rect().contains(frame->geometry()))
            faults.push_back(name + "at " + RectText(frame->geometry()) + " runs past the child area " +
                             RectText(frame->parentWidget()->rect()));
    } else if (!frame->screen()->availableGeometry().contains(frame->frameGeometry())) {
        faults.push_back(name + "at " + RectText(frame->frameGeometry()) + " runs past the screen " +
                         RectText(frame->screen()->availableGeometry()));
    }
    return faults;
}

// The View menu's visible entry that runs the kind's view action, if any.
TMenuItem* VisibleViewEntry(TToolWindowKind Kind)
{
    TAction* action = FMain->ViewAction(Kind);
    if (!action || !action->GetVisible() || !action->GetEnabled()) return nullptr;
    for (int m = 0; m < FMain->MainMenu->Items()->Count(); ++m) {
        TMenuItem* menu = FMain->MainMenu->Items()->Items(m);
        if (!menu->GetVisible()) continue;
        for (int i = 0; i < menu->Count(); ++i)
            if (menu->Items(i)->GetAction() == action && menu->Items(i)->GetVisible()) return menu->Items(i);
    }
    return nullptr;
}

void ShowOnItsPage(TToolWindow* Window)
{
    FMain->ActivateDockPage(Window->GetCaption());
    Application->ProcessMessages();
}

// The window kinds, one test each: every window is looked at in a program of its own.
class TEveryWindowKind : public TMainWindowFixture, public ::testing::WithParamInterface<size_t> {};

std::string KindTestName(const ::testing::TestParamInfo<size_t>& Info)
{
    const TWindowPattern& pattern = WindowPatterns()[Info.param];
    std::string name = std::to_string(Info.param) + "_";
    for (const char* part : {pattern.ViewAction, pattern.PlacementSection, pattern.SettingsSection})
        if (*part) {
            name += part;
            break;
        }
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST_P(TEveryWindowKind, NoControlIsOutOfReachDockedOrFloatingAndTheClosedWindowComesBack)
{
    // Every window the device serves; the watchdog stays out of reach however long the
    // start takes.
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    const TWindowPattern& pattern = WindowPatterns()[GetParam()];
    const std::string name = pattern.PlacementSection;
    std::vector<std::string> faults;
    LookOnceStarted([&] {
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(0, 0, 1280, 800);
        Application->ProcessMessages();
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        if (!window) {
            faults.push_back("no window of " + name);
            return;
        }
        // Docked at the dock area's width.
        if (pattern.Dockable) {
            if (window->Floating()) faults.push_back(name + " does not dock at start");
            ShowOnItsPage(window);
            for (const std::string& fault : OutOfReach(window)) faults.push_back("docked " + fault);
            // Undocked as the operator drags it out, at its own size.
            window->DragUndock(300, 200);
            Application->ProcessMessages();
            if (!window->Floating()) faults.push_back(name + " does not float");
        }
        window->Show();
        Application->ProcessMessages();
        for (const std::string& fault : OutOfReach(window)) faults.push_back("floating " + fault);

        // Closed by the operator, and brought back.
        window->Close();
        Application->ProcessMessages();
        if (pattern.Dockable) {
            // It goes back to its dock page.
            if (window->Floating() || !window->GetVisible())
                faults.push_back(name + " closed is not back on its dock page");
            return;
        }
        if (window->GetVisible() && window->GetWindowState() != wsMinimized) return;  // it cannot be closed
        if (pattern.ShownAtStartOf) {
            // It comes back with the next run of the window it accompanies.
            auto* process = FindRole<IProcessWindow>(*pattern.ShownAtStartOf);
            // A run needs two different dipper levels.
            if (auto* levels = FindRole<IDipperLimitsWindow>(*pattern.ShownAtStartOf)) {
                levels->SetDipperUpLimit(2);
                levels->SetDipperDownLimit(8);
            }
            if (process && process->StartButton()) process->StartButton()->Click();
            Application->ProcessMessages();
        } else if (TMenuItem* entry = VisibleViewEntry(pattern.Kind)) {
            entry->Click();
            Application->ProcessMessages();
        }
        if (!window->GetVisible() || window->GetWindowState() == wsMinimized)
            faults.push_back(name + " closed does not come back");
    });
    RunProgram();
    Application->CancelShutdown();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TEveryWindowKind, ::testing::Range<size_t>(0, WindowPatterns().size()),
                         KindTestName);

// Every window that shows the instrument's readings, in a program whose instrument has sent
// none yet: no reading control shows a value (a design "0" or "0.0" would pass for a
// reading of a balance or a drive that was never read).
TEST_F(TEveryWindow, NoWindowShowsAReadingBeforeTheInstrumentsFirstReport)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    std::vector<std::string> faults;
    int windows = 0;
    LookOnceStarted([&] {
        for (const TWindowPattern& kind : WindowPatterns()) {
            auto* readings = dynamic_cast<IReadingsWindow*>(TToolWindow::Find(kind.Kind));
            if (!readings) continue;
            ++windows;
            for (TControl* control : readings->ReadingControls())
                if (!control->GetText().empty())
                    faults.push_back(std::string(kind.PlacementSection) + "." + control->Name + " shows \"" +
                                     control->GetText() + "\"");
        }
    });
    RunProgram();
    Application->CancelShutdown();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    // The manual, accessory manual, pump, calibration, layer-by-layer, status and
    // accessory process windows.
    EXPECT_GE(windows, 8);
}

// Every window that keeps settings, while another program on the same folder stores its
// own: a key this program did not change keeps the other program's value after this
// program ends, and a key the file lost is written back as this program holds it.
TEST_F(TEveryWindow, WhatAnotherProgramStoredMeanwhileSurvivesThisProgramsEnd)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    struct TExpected {
        std::string Section, Ident, Value;
    };
    std::vector<TExpected> expected;
    int looked = 0;
    LookOnceStarted([&] {
        TIniFile other(Dir.File("zel.ini"));
        for (const TWindowPattern& pattern : WindowPatterns()) {
            if (*pattern.SettingsSection == 0) continue;
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            if (!window) {
                ADD_FAILURE() << "no window of " << pattern.SettingsSection;
                continue;
            }
            std::vector<TIniWrite> own;
            for (const TIniWrite& write : window->SettingsAsWritten())
                if (write.Section == pattern.SettingsSection) own.push_back(write);
            if (own.size() < 2) {
                ADD_FAILURE() << pattern.SettingsSection << " stores fewer than two keys";
                continue;
            }
            ++looked;
            // The first key: the other program stores a value of its own.
            const std::string theirs = "stored by another program";
            other.WriteString(own.front().Section, own.front().Ident, theirs);
            expected.push_back({own.front().Section, own.front().Ident, theirs});
            // The last key: gone from the file, so this program's value belongs there.
            other.DeleteKey(own.back().Section, own.back().Ident);
            expected.push_back({own.back().Section, own.back().Ident, own.back().Value});
        }
    });
    RunProgram();
    Application->CancelShutdown();
    int sections = 0;
    for (const TWindowPattern& pattern : WindowPatterns()) sections += *pattern.SettingsSection != 0;
    EXPECT_EQ(looked, sections);
    TIniFile ini(Dir.File("zel.ini"));
    for (const TExpected& key : expected)
        EXPECT_EQ(ini.ReadString(key.Section, key.Ident, "(missing)"), key.Value) << key.Section << "." << key.Ident;
}

// A rectangle as the placement stores it: left, top, right, bottom.
std::string PlaceText(const TRect& R)
{
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
           std::to_string(R.Bottom);
}

// The main window in its normal state at Width x Height from the screen's corner.
void MainWindowAt(int Width, int Height)
{
    FMain->SetWindowState(wsNormal);
    FMain->SetBounds(0, 0, Width, Height);
    Application->ProcessMessages();
}

// The windows whose place the settings keep, one per placement section (three windows
// share one).
std::vector<const TWindowPattern*> PlacedWindowPatterns()
{
    std::vector<const TWindowPattern*> placed;
    std::set<std::string> sections;
    for (const TWindowPattern& pattern : WindowPatterns())
        if ((pattern.PlacementOptions & fpPosition) && sections.insert(pattern.PlacementSection).second)
            placed.push_back(&pattern);
    return placed;
}

// Every window whose place the settings keep (one per placement section: three windows
// share one), put at a place of its own, then left minimised, maximised or docked and, but
// for the docked ones, closed with its frame's close button (a dockable window closed goes
// to its dock page); the program ends and starts again. Each window's stored normal place
// is the one it was left with; a dockable window comes back docked, every other one at
// that place and size, and not minimised.
TEST_F(TEveryWindow, EveryWindowComesBackAtItsNormalPlaceHoweverItWasLeft)
{
    const std::string ini =
        "[Common]\nDeviceType=Combined\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n";
    WriteFileText(Dir.File("zel.ini"), ini);
    Application->SetExeName(Dir.File("zel"));
    enum TLeft { Minimised, Maximised, Docked };
    const char* const leftNames[] = {"minimised", "maximised", "docked"};
    struct TLeftWindow {
        TToolWindowKind Kind;
        std::string Name;
        TLeft Left;
        TRect Normal;
    };
    std::vector<TLeftWindow> left;
    LookOnceStarted([&] {
        MainWindowAt(1280, 800);
        for (const TWindowPattern* placed : PlacedWindowPatterns()) {
            const TWindowPattern& pattern = *placed;
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            if (!window) {
                ADD_FAILURE() << "no window of " << pattern.PlacementSection;
                continue;
            }
            if (!window->Floating()) window->DragUndock(300, 200);
            window->Show();
            Application->ProcessMessages();
            const int offset = 10 * static_cast<int>(left.size());
            const int grow = window->Sizeable() ? 10 : 0;
            window->SetBounds(20 + offset, 20 + offset, window->GetWidth() + grow, window->GetHeight() + grow);
            Application->ProcessMessages();
            // The ways the operator can leave it: a window of fixed size has no maximise
            // button, and only the dockable ones dock.
            std::vector<TLeft> ways{Minimised};
            if (window->Sizeable()) ways.push_back(Maximised);
            if (pattern.Dockable) ways.push_back(Docked);
            const TLeft how = ways[left.size() % ways.size()];
            left.push_back({pattern.Kind, pattern.PlacementSection, how, window->BoundsRect()});
            // Dragged into the dock area where it takes the window; closed otherwise (a
            // dockable window closed goes back to its dock page).
            if (how == Docked && window->DragDock(MainDockArea(), 10, 10)) {
                Application->ProcessMessages();
                continue;
            }
            if (how != Docked) window->SetWindowState(how == Minimised ? wsMinimized : wsMaximized);
            Application->ProcessMessages();
            WindowManagerFrame(window)->close();
            Application->ProcessMessages();
        }
    });
    RunProgram();
    Application->CancelShutdown();
    ASSERT_GE(left.size(), 10u);

    // What the settings keep.
    TIniFile stored(Dir.File("zel.ini"));
    for (const TLeftWindow& w : left) {
        SCOPED_TRACE(w.Name + ", " + leftNames[w.Left]);
        EXPECT_EQ(stored.ReadString(w.Name, "NormPos", ""), PlaceText(w.Normal));
    }

    // The next start, in a main window of the same size.
    LookOnceStarted([&] {
        MainWindowAt(1280, 800);
        for (const TLeftWindow& w : left) {
            SCOPED_TRACE(w.Name + ", " + leftNames[w.Left]);
            TToolWindow* window = TToolWindow::Find(w.Kind);
            ASSERT_NE(window, nullptr);
            if (window->Pattern().Dockable) {
                // Docked it stays, shown on its page, until dragged out.
                EXPECT_FALSE(window->Floating());
                EXPECT_TRUE(window->GetVisible());
                continue;
            }
            window->Show();
            Application->ProcessMessages();
            EXPECT_TRUE(window->GetVisible());
            EXPECT_NE(window->GetWindowState(), wsMinimized);
            // At its place, and whole: a window may grow at its first show until its
            // controls fit, never shrink.
            const TRect normal = window->NormalBounds();
            EXPECT_EQ(normal.Left, w.Normal.Left);
            EXPECT_EQ(normal.Top, w.Normal.Top);
            EXPECT_GE(normal.Width(), w.Normal.Width()) << PlaceText(normal) << " left " << PlaceText(w.Normal);
            EXPECT_GE(normal.Height(), w.Normal.Height()) << PlaceText(normal) << " left " << PlaceText(w.Normal);
            if (window->GetWindowState() == wsNormal) {
                EXPECT_EQ(PlaceText(window->BoundsRect()), PlaceText(normal));
            }
        }
    });
    RunProgram();
    Application->CancelShutdown();
}

// Every window whose place the settings keep and that the operator can maximise (a child
// window, windows of their own), put at a normal place, maximised, and left maximised while
// the main window's child area and the dock area beside it change size, as they do at 1024
// x 768 and again at the program's end. The settings keep its normal place, and that it was
// maximised where its state is kept. The next start shows it through its view as the
// operator does: maximised where its state is kept, and un-maximised at its normal place.
TEST_F(TEveryWindow, AWindowLeftMaximisedKeepsItsNormalPlaceThroughARestart)
{
    const std::string ini =
        "[Common]\nDeviceType=Combined\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n";
    WriteFileText(Dir.File("zel.ini"), ini);
    Application->SetExeName(Dir.File("zel"));
    struct TLeftWindow {
        TToolWindowKind Kind;
        std::string Name;
        bool KeepsState;
        TRect Normal;
    };
    std::vector<TLeftWindow> left;
    const auto view = [](TToolWindowKind Kind) {
        if (TMenuItem* entry = VisibleViewEntry(Kind))
            entry->Click();
        else if (TToolWindow* window = TToolWindow::Find(Kind))
            window->Show();
        Application->ProcessMessages();
    };
    LookOnceStarted([&] {
        MainWindowAt(1024, 768);
        for (const TWindowPattern* placed : PlacedWindowPatterns()) {
            const TWindowPattern& pattern = *placed;
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            if (!window || !window->Sizeable()) continue;
            if (!window->Floating()) window->DragUndock(300, 200);
            view(pattern.Kind);
            const int offset = 10 * static_cast<int>(left.size());
            // Below the main window's bars, which a window of its own never covers.
            window->SetBounds(34 + offset, 60 + offset, window->GetWidth() + 10, window->GetHeight() + 10);
            Application->ProcessMessages();
            left.push_back({pattern.Kind, pattern.PlacementSection, (pattern.PlacementOptions & fpState) != 0,
                            window->BoundsRect()});
            window->SetWindowState(wsMaximized);
            Application->ProcessMessages();
        }
        // The area the maximised windows fill narrows and widens again.
        FMain->pnlDock->SetWidth(FMain->pnlDock->GetWidth() + 120);
        Application->ProcessMessages();
        FMain->SetBounds(0, 0, 900, 700);
        Application->ProcessMessages();
        FMain->SetBounds(0, 0, 1024, 768);
        Application->ProcessMessages();
        for (const TLeftWindow& w : left) EXPECT_EQ(TToolWindow::Find(w.Kind)->GetWindowState(), wsMaximized) << w.Name;
    });
    RunProgram();
    Application->CancelShutdown();
    // Experimental Setup in the child area, the script window of its own.
    ASSERT_GE(left.size(), 2u);

    TIniFile stored(Dir.File("zel.ini"));
    for (const TLeftWindow& w : left) {
        SCOPED_TRACE(w.Name);
        EXPECT_EQ(stored.ReadString(w.Name, "NormPos", ""), PlaceText(w.Normal));
        if (w.KeepsState) {
            EXPECT_EQ(stored.ReadString(w.Name, "ShowCmd", ""), "3");
        }
    }

    LookOnceStarted([&] {
        MainWindowAt(1024, 768);
        for (const TLeftWindow& w : left) {
            SCOPED_TRACE(w.Name);
            TToolWindow* window = TToolWindow::Find(w.Kind);
            ASSERT_NE(window, nullptr);
            if (!window->Floating()) window->DragUndock(300, 200);
            view(w.Kind);
            if (w.KeepsState) {
                EXPECT_EQ(window->GetWindowState(), wsMaximized);
            } else {
                window->SetWindowState(wsMaximized);
                Application->ProcessMessages();
            }
            window->SetWindowState(wsNormal);
            Application->ProcessMessages();
            EXPECT_EQ(window->GetWindowState(), wsNormal);
            EXPECT_EQ(PlaceText(window->BoundsRect()), PlaceText(w.Normal));
        }
    });
    RunProgram();
    Application->CancelShutdown();
    TIniFile restored(Dir.File("zel.ini"));
    for (const TLeftWindow& w : left) {
        EXPECT_EQ(restored.ReadString(w.Name, "NormPos", ""), PlaceText(w.Normal)) << w.Name;
        if (w.KeepsState) {
            EXPECT_EQ(restored.ReadString(w.Name, "ShowCmd", ""), "1") << w.Name;
        }
    }
}

// Where the operator reaches a window's title bar, with its buttons: on the screen for a
// window of its own (the window manager's title bar goes where the window is put), inside
// the main window's child area for a child window. Empty when it lies there.
std::string TitleBarOutOfReach(TForm* Form)
{
    QWidget* frame = WindowManagerFrame(Form);
    const int titleBar = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect outer = frame->isWindow() ? frame->frameGeometry() : frame->geometry();
    const QRect bar(outer.topLeft(), QSize(outer.width(), titleBar));
    const QRect area = frame->isWindow() ? frame->screen()->availableGeometry() : frame->parentWidget()->rect();
    // A title bar longer than the area is wide is in reach with its right end, where its
    // buttons are, and as much of it as the area holds.
    const QRect inside = area & bar;
    if (inside.height() == bar.height() && inside.right() == bar.right() &&
        inside.width() == std::min(bar.width(), area.width()))
        return "";
    const auto text = [](const QRect& R) {
        return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
               std::to_string(R.height());
    };
    return "title bar at " + text(bar) + " outside " + (frame->isWindow() ? "the screen " : "the child area ") +
           text(area);
}

// Every window whose place the settings keep, stored where no title bar can be reached (far
// beyond the screen, as a larger screen leaves it, or at negative places), shown normal or
// maximised as stored and then restored, or docked and dragged out far off: each comes
// back with its title bar on the screen, or in the child area for a child window. One
// test per stored place, each in a program of its own.
struct TStoredPlace {
    const char* Name;
    int Left, Top;
    bool Maximised, Docked;
};

const TStoredPlace StoredPlaces[] = {
    {"FarOff", 3039, 2070, false, false},
    {"FarOffAndMaximised", 3039, 2070, true, false},
    {"AtANegativePlace", -900, -700, false, false},
    {"AtANegativePlaceAndMaximised", -900, -700, true, false},
    {"DockedAndDraggedOutFarOff", 3039, 2070, false, true},
};

class TEveryWindowStoredOutOfReach : public TMainWindowFixture, public ::testing::WithParamInterface<TStoredPlace> {};

TEST_P(TEveryWindowStoredOutOfReach, EveryWindowComesBackWithinReachHoweverItIsRestored)
{
    const TStoredPlace& c = GetParam();
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    {
        TIniFile ini(Dir.File("zel.ini"));
        for (const TWindowPattern& pattern : WindowPatterns()) {
            if (pattern.PlacementOptions & fpPosition) {
                ini.WriteString(pattern.PlacementSection, "NormPos",
                                PlaceText(Rect(c.Left, c.Top, c.Left + 300, c.Top + 200)));
                ini.WriteInteger(pattern.PlacementSection, "ShowCmd", c.Maximised ? 3 : 1);
            }
            if (pattern.Dockable) ini.WriteBool(pattern.SettingsSection, "Docked", c.Docked);
        }
    }
    Application->SetExeName(Dir.File("zel"));
    std::vector<std::string> faults;
    int looked = 0;
    LookOnceStarted([&] {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(screen.x(), screen.y(), screen.width(), screen.height());
        Application->ProcessMessages();
        for (const TWindowPattern& pattern : WindowPatterns()) {
            if (!(pattern.PlacementOptions & fpPosition) || (c.Docked && !pattern.Dockable)) continue;
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            const std::string name = pattern.PlacementSection;
            if (!window) {
                faults.push_back("no window of " + name);
                continue;
            }
            ++looked;
            if (c.Docked) {
                if (window->Floating()) faults.push_back(name + " does not dock at start");
                window->DragUndock(c.Left, c.Top);
            } else if (!window->Floating()) {
                faults.push_back(name + " does not float at start");
            }
            window->Show();
            Application->ProcessMessages();
            if (c.Maximised && window->Sizeable()) {
                // Left maximised as stored, or maximised by the operator here.
                if ((pattern.PlacementOptions & fpState) && window->GetWindowState() != wsMaximized)
                    faults.push_back(name + " does not come up maximised");
                window->SetWindowState(wsMaximized);
                Application->ProcessMessages();
                window->SetWindowState(wsNormal);
                Application->ProcessMessages();
            }
            if (window->GetWindowState() != wsNormal) faults.push_back(name + " is not in its normal state");
            if (const std::string out = TitleBarOutOfReach(window); !out.empty()) faults.push_back(name + ": " + out);
        }
    });
    RunProgram();
    Application->CancelShutdown();
    EXPECT_GE(looked, c.Docked ? 10 : 15);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(StoredPlace, TEveryWindowStoredOutOfReach, ::testing::ValuesIn(StoredPlaces),
                         [](const ::testing::TestParamInfo<TStoredPlace>& Info) {
                             return std::string(Info.param.Name);
                         });

// A copy of the English language file in the program's Language folder whose menu items,
// and every window's own caption, read differently: " (other)" at their end.
std::string OtherLanguage(const std::string& Folder)
{
    const std::string english = ProgramDir() + "Language/english.lng";
    ForceDirectories(Folder + "Language");
    WriteFileText(Folder + "Language/english.lng", ReadFileText(english));
    const std::string other = Folder + "Language/other.lng";
    WriteFileText(other, ReadFileText(english));
    TIniFile copy(other);
    for (const std::string& key : copy.ReadSection("Menu")) {
        const std::string caption = copy.ReadString("Menu", key, "");
        if (caption != "-") copy.WriteString("Menu", key, caption + " (other)");
    }
    for (const TWindowPattern& pattern : WindowPatterns())
        if (*pattern.LanguageSection)
            copy.WriteString(pattern.LanguageSection, "0",
                             copy.ReadString(pattern.LanguageSection, "0", "") + " (other)");
    return other;
}

bool ReadsOther(const std::string& Caption) { return Caption.find(" (other)") != std::string::npos; }

// Every button of the tool bar reads as its action, as every menu item of that action, and
// in the language in use.
std::vector<std::string> ToolBarFaults(bool Other)
{
    std::vector<std::string> faults;
    const std::string language = Other ? "other" : "English";
    int buttons = 0;
    for (int b = 0; b < FMain->ToolBar->ButtonCount(); ++b) {
        TToolButton* button = FMain->ToolBar->Buttons(b);
        TAction* action = button->GetAction();
        if (button->IsSeparator() || !action) continue;
        ++buttons;
        const std::string caption = button->GetCaption();
        if (caption != action->GetCaption())
            faults.push_back(language + ": the button of " + action->Name + " reads " + caption + ", its action " +
                             action->GetCaption());
        if (ReadsOther(caption) != Other)
            faults.push_back(language + ": the button of " + action->Name + " reads " + caption);
        int items = 0;
        for (int m = 0; m < FMain->MainMenu->Items()->Count(); ++m) {
            TMenuItem* menu = FMain->MainMenu->Items()->Items(m);
            for (int i = 0; i < menu->Count(); ++i) {
                if (menu->Items(i)->GetAction() != action) continue;
                ++items;
                if (menu->Items(i)->GetCaption() != caption)
                    faults.push_back(language + ": " + menu->Items(i)->Name + " reads " + menu->Items(i)->GetCaption() +
                                     ", its tool button " + caption);
            }
        }
        if (items == 0) faults.push_back(action->Name + " has a tool button but no menu item");
    }
    if (buttons < 10) faults.push_back("only " + std::to_string(buttons) + " tool buttons");
    return faults;
}

// The child windows shown in their normal state, each put against the right edge of the
// main window's child area, where a dock area that widens would cover its title bar's
// buttons.
void PutChildWindowsAtTheRightEdge()
{
    for (const TWindowPattern& pattern : WindowPatterns()) {
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        if (!window || !window->Floating() || !window->GetVisible()) continue;
        QWidget* frame = WindowManagerFrame(window);
        if (frame->isWindow()) continue;
        window->SetWindowState(wsNormal);
        Application->ProcessMessages();
        frame->move(std::max(0, frame->parentWidget()->width() - frame->width()), frame->y());
    }
    Application->ProcessMessages();
}

// Every child window shown in its normal state whose title bar is out of reach.
std::vector<std::string> ChildWindowsOutOfReach()
{
    std::vector<std::string> faults;
    for (const TWindowPattern& pattern : WindowPatterns()) {
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        if (!window || !window->Floating() || !window->GetVisible() || window->GetWindowState() != wsNormal ||
            WindowManagerFrame(window)->isWindow())
            continue;
        if (const std::string out = TitleBarOutOfReach(window); !out.empty())
            faults.push_back(std::string(pattern.PlacementSection) + ": " + out);
    }
    return faults;
}

// Every window with a view action, closed where it is (on its dock page, or floating) and
// brought back by its action as the operator runs it (its View entry, or the action itself
// where the entry is hidden): it shows, not minimised, and a docked one on its page in
// front of the dock area; floating, its title bar within reach.
std::vector<std::string> ViewActionFaults()
{
    std::vector<std::string> faults;
    const auto view = [](TToolWindowKind Kind) {
        if (TMenuItem* entry = VisibleViewEntry(Kind))
            entry->Click();
        else if (TAction* action = FMain->ViewAction(Kind))
            action->Execute();
        Application->ProcessMessages();
    };
    const auto check = [&](TToolWindow* Window, const std::string& How) {
        const std::string name = std::string(Window->Pattern().PlacementSection) + "/" + Window->Pattern().ViewAction +
                                 ", closed " + How + ": ";
        if (!Window->GetVisible() || !Window->Widget()->isVisible()) {
            faults.push_back(name + "not shown by its view action");
            return;
        }
        if (Window->GetWindowState() == wsMinimized) faults.push_back(name + "left minimised");
        if (Window->Floating()) {
            if (const std::string out = TitleBarOutOfReach(Window); !out.empty()) faults.push_back(name + out);
            return;
        }
        TTabSheet* front = FMain->pgcDock->GetActivePage();
        if (!FMain->pnlDock->GetVisible() || !front || front->DockedForm() != Window)
            faults.push_back(name + "its page is not in front of the dock area");
        // The dock area takes the width of the page in front: no child window's title bar
        // lies under it.
        for (const std::string& fault : ChildWindowsOutOfReach())
            faults.push_back(name + "its page in front, " + fault);
    };
    int viewed = 0;
    for (const TWindowPattern& pattern : WindowPatterns()) {
        TToolWindow* window = TToolWindow::Find(pattern.Kind);
        TAction* action = FMain->ViewAction(pattern.Kind);
        if (!window || !action || !action->GetEnabled()) continue;
        ++viewed;
        if (!window->Floating()) {
            // Closed on its page.
            window->Close();
            Application->ProcessMessages();
            view(pattern.Kind);
            check(window, "on its dock page");
            window->DragUndock(300, 200);
            window->Show();
            Application->ProcessMessages();
        }
        window->Show();
        Application->ProcessMessages();
        WindowManagerFrame(window)->close();
        Application->ProcessMessages();
        view(pattern.Kind);
        check(window, "floating");
    }
    if (viewed < 15) faults.push_back("only " + std::to_string(viewed) + " windows with a view action");
    return faults;
}

// After a language switch, every tool button reads as its menu item, in the language
// switched to, and every window's view action brings it back wherever it was closed; after
// a restart in that language the same; then back to English, the tool bar with it.
TEST_F(TEveryWindow, EveryViewActionAndToolButtonFollowALanguageSwitchACloseAndARestart)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    const std::string other = OtherLanguage(Dir.Path());
    std::vector<std::string> faults;
    const auto add = [&faults](const std::string& When, const std::vector<std::string>& Found) {
        for (const std::string& fault : Found) faults.push_back(When + ": " + fault);
    };
    LookOnceStarted([&] {
        add("English at start", ToolBarFaults(false));
        FMain->ChangeLanguage(other);
        add("switched", ToolBarFaults(true));
        PutChildWindowsAtTheRightEdge();
        add("switched", ViewActionFaults());
    });
    RunProgram();
    Application->CancelShutdown();
    LookOnceStarted([&] {
        add("restarted", ToolBarFaults(true));
        PutChildWindowsAtTheRightEdge();
        add("restarted", ViewActionFaults());
        FMain->ChangeLanguage(Dir.File("Language/english.lng"));
        add("switched back", ToolBarFaults(false));
    });
    RunProgram();
    Application->CancelShutdown();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Every docked window's page is titled with the window's caption at once after a language
// switch, both ways: to a copy of the English file whose window captions differ, and back.
// The strip above the pages names the window of the page in front.
TEST_F(TEveryWindow, EveryDockPageFollowsALanguageSwitchBothWays)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    const std::string english = ProgramDir() + "Language/english.lng";
    const std::string other = Dir.File("other.lng");
    WriteFileText(other, ReadFileText(english));
    {
        TIniFile copy(other);
        for (const TWindowPattern& pattern : WindowPatterns())
            if (pattern.Dockable && *pattern.LanguageSection)
                copy.WriteString(pattern.LanguageSection, "0",
                                 copy.ReadString(pattern.LanguageSection, "0", "") + " (other)");
    }
    std::vector<std::string> faults;
    int docked = 0;
    LookOnceStarted([&] {
        TPageControl* pages = FMain->pgcDock;
        const auto look = [&](const std::string& Language, bool Other) {
            FMain->ChangeLanguage(Language);
            for (int i = 0; i < pages->PageCount(); ++i) {
                TTabSheet* page = pages->Pages(i);
                auto* window = dynamic_cast<TToolWindow*>(page->DockedForm());
                if (!window) continue;
                const std::string caption = window->GetCaption();
                if (page->GetCaption() != caption)
                    faults.push_back(Language + ": the page of " + caption + " reads " + page->GetCaption());
                if ((caption.find(" (other)") != std::string::npos) != Other)
                    faults.push_back(Language + ": " + caption + " is not the file's caption");
            }
            TTabSheet* front = pages->GetActivePage();
            if (front && front->DockedForm() && FMain->pnlTabCaption->GetCaption() != front->DockedForm()->GetCaption())
                faults.push_back(Language + ": the strip reads " + FMain->pnlTabCaption->GetCaption());
        };
        docked = pages->PageCount();
        look(other, true);
        look(english, false);
    });
    RunProgram();
    Application->CancelShutdown();
    EXPECT_GE(docked, 5);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// ---------------------------------------------------------------------------------------
// At 1024 x 768, with a set of each kind opened through File > Open.

// Every page of every page control in the window brought to the front in turn, the faults
// of each added.
void LookAtEveryPage(TForm* Form, std::vector<std::string>& Faults)
{
    std::vector<TPageControl*> pageControls;
    for (QWidget* widget : Form->ClientWidget()->findChildren<QWidget*>())
        if (auto* pages = dynamic_cast<TPageControl*>(TControl::FromWidget(widget))) pageControls.push_back(pages);
    for (const std::string& fault : OutOfReach(Form)) Faults.push_back(fault);
    for (TPageControl* pages : pageControls) {
        TTabSheet* front = pages->GetActivePage();
        for (int i = 0; i < pages->PageCount(); ++i) {
            if (pages->Pages(i) == front || pages->Pages(i)->DockedForm()) continue;
            pages->SetActivePage(pages->Pages(i));
            Application->ProcessMessages();
            for (const std::string& fault : OutOfReach(Form))
                Faults.push_back("page " + pages->Pages(i)->GetCaption() + ", " + fault);
        }
        if (front) pages->SetActivePage(front);
        Application->ProcessMessages();
    }
}

// A window that offers maximise fills its area maximised, never smaller than it was, and
// comes back to its size after.
void LookAtMaximise(TForm* Form, std::vector<std::string>& Faults)
{
    QWidget* frame = WindowManagerFrame(Form);
    if (!Form->Floating() || !(frame->windowFlags() & Qt::WindowMaximizeButtonHint) || !Form->Sizeable()) return;
    const QRect normal = frame->geometry();
    Form->SetWindowState(wsMaximized);
    Application->ProcessMessages();
    const QRect maximised = frame->geometry();
    const QRect area =
        frame->isWindow() ? frame->screen()->availableGeometry() : QRect(QPoint(0, 0), frame->parentWidget()->size());
    if (maximised.width() < normal.width() || maximised.height() < normal.height() ||
        (!frame->isWindow() && maximised != area))
        Faults.push_back(Form->GetCaption() + ": maximised to " + RectText(maximised) + " from " + RectText(normal) +
                         " in " + RectText(area));
    for (const std::string& fault : OutOfReach(Form)) Faults.push_back("maximised, " + fault);
    Form->SetWindowState(wsNormal);
    Application->ProcessMessages();
}

class TEveryWindowWithASet : public TMainWindowFixture, public ::testing::WithParamInterface<TSetKind> {};

// The main window at 1024 x 768; an isotherm and then a set of the kind opened with File >
// Open, Experimental Setup showing its Data Sheets page, and a graph of it made there. Then every window, as
// it starts (docked or floating) and floating at its own size, and the graph: each control
// within reach, the window inside what shows it; maximised, it fills its area.
TEST_P(TEveryWindowWithASet, EveryControlIsWithinReachAt1024x768)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    const std::string file = Dir.File(std::string(GetParam().Name) + ".mps");
    std::vector<std::string> faults;
    const auto add = [&faults](const std::string& When, const std::vector<std::string>& Found) {
        for (const std::string& fault : Found) faults.push_back(When + fault);
    };
    LookOnceStarted([&] {
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(0, 0, 1024, 768);
        Application->ProcessMessages();
        // An isotherm first, whose long column names widen the axis lists, then the set.
        const std::string isotherm = Dir.File("isotherm first.mps");
        ASSERT_TRUE(WriteSetFile(SetKinds[0], isotherm));
        ASSERT_TRUE(WriteSetFile(GetParam(), file));
        auto* setup = dynamic_cast<TFExpSetup*>(TToolWindow::Find(TToolWindowKind::ExpSetup));
        ASSERT_NE(setup, nullptr);
        setup->Show();
        setup->PageControl->SetActivePage(setup->tsDataSheets);
        Application->ProcessMessages();
        for (const std::string& opened : {isotherm, file}) {
            Dialogs.Answers.push_back(TDialogAnswer{mrOk, opened, 0});
            FMain->AFileOpen->Execute();
            Application->ProcessMessages();
            ASSERT_NE(setup->CurrentDataSet(), nullptr) << "File > Open did not open " << opened;
            add("Data Sheets with " + opened + ", ", OutOfReach(setup));
        }
        setup->SBCreateGraph->Click();
        Application->ProcessMessages();
        std::vector<TForm*> graphs;
        for (int i = 0; i < FMain->MDIChildCount(); ++i)
            if (auto* graph = dynamic_cast<TFGraph*>(FMain->MDIChildren(i))) graphs.push_back(graph);
        if (graphs.empty()) faults.push_back("Create Graph made no graph");

        for (const TWindowPattern& pattern : WindowPatterns()) {
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            if (!window) {
                faults.push_back(std::string("no window of ") + pattern.PlacementSection);
                continue;
            }
            if (!window->Floating()) {
                ShowOnItsPage(window);
                LookAtEveryPage(window, faults);
                window->DragUndock(300, 200);
                Application->ProcessMessages();
            }
            window->Show();
            Application->ProcessMessages();
            std::vector<std::string> found;
            LookAtEveryPage(window, found);
            LookAtMaximise(window, found);
            add("floating ", found);
        }
        for (TForm* graph : graphs) {
            std::vector<std::string> found;
            LookAtEveryPage(graph, found);
            LookAtMaximise(graph, found);
            add("graph ", found);
        }
        // Experimental Setup last, in front with its Data Sheets page, after every window
        // opened and floated.
        setup->Show();
        setup->PageControl->SetActivePage(setup->tsDataSheets);
        Application->ProcessMessages();
        add("Data Sheets at the end, ", OutOfReach(setup));
    });
    RunProgram();
    Application->CancelShutdown();
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(EverySetKind, TEveryWindowWithASet, ::testing::ValuesIn(SetKinds),
                         [](const ::testing::TestParamInfo<TSetKind>& Info) { return std::string(Info.param.Name); });

}  // namespace

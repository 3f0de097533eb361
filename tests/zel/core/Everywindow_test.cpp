// Every window of the program as the operator meets it, table-driven over the declared
// window kinds: docked at the dock area's width in a main window of 1280 x 800 and floating
// at its own size, no control is cut by the edge of what shows it; and every window the
// operator can close comes back without a restart, and at its normal place after one;
// the dock pages follow a language switch.
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Menus.h"
#include "zel/core/Umain.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Startup.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"

namespace {

using TEveryWindow = TMainWindowFixture;

// Every shown control of the window that runs past the edge of a container around it, up
// to what shows the window: its own frame when it floats, its dock page when docked.
std::vector<std::string> CutControls(TForm* Form)
{
    std::vector<std::string> faults;
    QWidget* top = Form->Floating() ? Form->Widget() : Form->Widget()->parentWidget();
    for (QWidget* widget : Form->Widget()->findChildren<QWidget*>()) {
        const TControl* control = TControl::FromWidget(widget);
        if (!control || !widget->isVisibleTo(Form->Widget()) || widget->isWindow()) continue;
        QRect rect(QPoint(0, 0), widget->size());
        for (QWidget* level = widget; level && level != top && !level->isWindow(); level = level->parentWidget()) {
            QWidget* parent = level->parentWidget();
            rect.translate(level->pos());
            if (!parent || parent->rect().contains(rect)) continue;
            const TControl* container = TControl::FromWidget(parent);
            faults.push_back(
                Form->GetCaption() + ": " + control->Name + " runs past the edge of " +
                (container ? container->Name : std::string("its container")) + " by " +
                std::to_string(std::max(rect.right() - parent->width() + 1, rect.bottom() - parent->height() + 1)));
            break;
        }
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

TEST_F(TEveryWindow, NoControlIsCutDockedOrFloatingAndEveryClosedWindowComesBack)
{
    // Every window the device serves; the watchdog stays out of reach however long the
    // start takes.
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n");
    Application->SetExeName(Dir.File("zel"));
    std::vector<std::string> faults;
    int looked = 0;
    LookOnceStarted([&] {
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(0, 0, 1280, 800);
        Application->ProcessMessages();
        for (const TWindowPattern& pattern : WindowPatterns()) {
            TToolWindow* window = TToolWindow::Find(pattern.Kind);
            if (!window) {
                faults.push_back(std::string("no window of ") + pattern.PlacementSection);
                continue;
            }
            const std::string name = pattern.PlacementSection;
            ++looked;
            // Docked at the dock area's width.
            if (pattern.Dockable) {
                if (window->Floating()) faults.push_back(name + " does not dock at start");
                ShowOnItsPage(window);
                for (const std::string& fault : CutControls(window)) faults.push_back("docked " + fault);
                // Undocked as the operator drags it out, at its own size.
                window->DragUndock(300, 200);
                Application->ProcessMessages();
                if (!window->Floating()) faults.push_back(name + " does not float");
            }
            window->Show();
            Application->ProcessMessages();
            for (const std::string& fault : CutControls(window)) faults.push_back("floating " + fault);

            // Closed by the operator, and brought back.
            window->Close();
            Application->ProcessMessages();
            if (pattern.Dockable) {
                // It goes back to its dock page.
                if (window->Floating() || !window->GetVisible())
                    faults.push_back(name + " closed is not back on its dock page");
                continue;
            }
            if (window->GetVisible() && window->GetWindowState() != wsMinimized) continue;  // it cannot be closed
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
        }
    });
    RunProgram();
    Application->CancelShutdown();
    EXPECT_EQ(looked, static_cast<int>(WindowPatterns().size()));
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Every window that keeps settings, while another program on the same folder stores its
// own: a key this program did not change keeps the other program's value after this
// program ends, and a key the file lost is written back as this program holds it.
TEST_F(TEveryWindow, WhatAnotherProgramStoredMeanwhileSurvivesThisProgramsEnd)
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n");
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

// The frame the window manager draws around a floating window: the window itself, or its
// child frame in the main window's area.
QWidget* WindowManagerFrame(TForm* Form)
{
    QWidget* frame = Form->Widget();
    while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
        frame = frame->parentWidget();
    return frame;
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
        "[Common]\nDeviceType=Combined\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n";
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
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(0, 0, 1280, 800);
        Application->ProcessMessages();
        std::set<std::string> sections;
        for (const TWindowPattern& pattern : WindowPatterns()) {
            if (!(pattern.PlacementOptions & fpPosition) || !sections.insert(pattern.PlacementSection).second) continue;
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
        FMain->SetWindowState(wsNormal);
        FMain->SetBounds(0, 0, 1280, 800);
        Application->ProcessMessages();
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
// back with its title bar on the screen, or in the child area for a child window.
TEST_F(TEveryWindow, EveryWindowStoredOutOfReachComesBackWithinReachHoweverItIsRestored)
{
    struct TStored {
        const char* Name;
        int Left, Top;
        bool Maximised, Docked;
    };
    const TStored cases[] = {
        {"far off", 3039, 2070, false, false},
        {"far off and maximised", 3039, 2070, true, false},
        {"at a negative place", -900, -700, false, false},
        {"at a negative place and maximised", -900, -700, true, false},
        {"docked and dragged out far off", 3039, 2070, false, true},
    };
    for (const TStored& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                               "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n");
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
                if (const std::string out = TitleBarOutOfReach(window); !out.empty())
                    faults.push_back(name + ": " + out);
            }
        });
        RunProgram();
        Application->CancelShutdown();
        EXPECT_GE(looked, c.Docked ? 10 : 15);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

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
                                           "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n");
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
                                           "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n");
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

}  // namespace

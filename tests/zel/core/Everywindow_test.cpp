// Every window of the program as the operator meets it, table-driven over the declared
// window kinds: docked at the dock area's width in a main window of 1280 x 800 and floating
// at its own size, no control is cut by the edge of what shows it; and every window the
// operator can close comes back without a restart.
#include <QWidget>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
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

}  // namespace

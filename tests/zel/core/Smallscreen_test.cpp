// The program on a screen of 1024 x 768, every window at its default place, as an operator
// meets it: every dock tab reads its whole caption and no two alike with every window
// docked; the status window covers no control of any window, at its default place and
// at a place stored before; Experimental Setup shows Create graph and Operations without
// sideways scrolling with a set of any kind loaded, at its normal size and maximised; and
// a window that was not shown in a run keeps the place stored before it.
#include "Screen1024x768.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "SetFiles.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Startup.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Umain.h"
#include "zel/core/Ustatus.h"
#include "zel/experiment/Uexpsetup.h"

namespace {

using TSmallScreen = TMainWindowFixture;

std::string ScreenRectText(const QRect& R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
           std::to_string(R.height());
}

// The frame the operator sees: the window's own, its child frame in the main window, or,
// docked, the main window.
QWidget* OuterFrame(TForm* Form)
{
    QWidget* frame = Form->Widget();
    while (!frame->isWindow() && !qobject_cast<QMdiSubWindow*>(frame) && frame->parentWidget())
        frame = frame->parentWidget();
    return frame;
}

// The program's settings of a combined instrument, with Extra appended.
void WriteSettings(const TTempDir& Dir, const std::string& Libraries, const std::string& Extra = "")
{
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + Extra);
    Application->SetExeName(Dir.File("zel"));
}

TEST_F(TSmallScreen, TheScreenIs1024x768)
{
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
}

// The tabs of a bar that show cut: a tab that runs past an edge of the bar where no scroll
// button covers that edge, while some of it shows. A tab wholly in the bar, or running out
// of it under a scroll button, is whole in view or behind the button.
std::vector<std::string> CutTabs(QTabBar* Bar)
{
    std::vector<QRect> buttons;
    for (QToolButton* scroll : Bar->findChildren<QToolButton*>())
        if (scroll->isVisible()) buttons.push_back(scroll->geometry());
    const QRect bar = Bar->rect();
    const auto covered = [&](const QPoint& Edge) {
        return std::any_of(buttons.begin(), buttons.end(), [&](const QRect& B) { return B.contains(Edge); });
    };
    std::vector<std::string> cut;
    for (int i = 0; i < Bar->count(); ++i) {
        const QRect tab = Bar->tabRect(i);
        QRegion seen = QRegion(tab & bar);
        for (const QRect& button : buttons) seen -= button;
        if (seen.isEmpty() || bar.contains(tab)) continue;
        // The bar's edge the tab runs past, where it crosses the tab's middle.
        const QPoint middle = tab.center();
        const bool pastStart = tab.top() < bar.top() || tab.left() < bar.left();
        const bool pastEnd = tab.bottom() > bar.bottom() || tab.right() > bar.right();
        const bool across = tab.height() > tab.width();  // the tab runs down the bar
        const QPoint start = across ? QPoint(middle.x(), bar.top()) : QPoint(bar.left(), middle.y());
        const QPoint end = across ? QPoint(middle.x(), bar.bottom()) : QPoint(bar.right(), middle.y());
        if ((pastStart && !covered(start)) || (pastEnd && !covered(end)))
            cut.push_back(Bar->tabText(i).toStdString() + " at " + ScreenRectText(tab) + " in a bar of " +
                          ScreenRectText(bar));
    }
    return cut;
}

// Every window docked as it docks at start: each tab shows its whole caption, brought to
// the front it lies whole in the bar's view (clear of the bar's scroll buttons), no two
// tabs read the same, and no tab shows cut by the bar's edge, at start nor with any page
// in front: each is whole in view or behind a scroll button.
TEST_F(TSmallScreen, EveryDockTabReadsItsWholeCaptionAndNoTwoAlike)
{
    WriteSettings(Dir, Libraries());
    std::vector<std::string> faults;
    int docked = 0;
    LookOnceStarted([&] {
        TPageControl* pages = FMain->pgcDock;
        QTabBar* bar = static_cast<QTabWidget*>(pages->Widget())->tabBar();
        docked = pages->PageCount();
        for (const std::string& cut : CutTabs(bar)) faults.push_back("at start, cut: " + cut);
        std::set<QString> shown;
        for (int i = 0; i < pages->PageCount(); ++i) {
            pages->SetActivePageIndex(i);
            Application->ProcessMessages();
            const QString caption = QString::fromStdString(pages->Pages(i)->GetCaption());
            const QString text = bar->tabText(i);
            const std::string name = caption.toStdString() + ": ";
            if (text != caption) faults.push_back(name + "the tab reads " + text.toStdString());
            if (!shown.insert(text).second) faults.push_back(name + "a second tab reads the same");
            // Across a tab on the right side the text runs from top to bottom.
            const QRect tab = bar->tabRect(i);
            const int room = tab.height();
            const int needs = bar->fontMetrics().horizontalAdvance(text);
            if (room < needs)
                faults.push_back(name + "the tab has " + std::to_string(room) + " px for a caption of " +
                                 std::to_string(needs));
            if (!bar->rect().contains(tab)) faults.push_back(name + "in front, its tab lies past the bar");
            for (QToolButton* scroll : bar->findChildren<QToolButton*>())
                if (scroll->isVisible() && scroll->geometry().intersects(tab))
                    faults.push_back(name + "in front, its tab lies under a scroll button");
            for (const std::string& cut : CutTabs(bar)) faults.push_back(name + "in front, cut: " + cut);
        }
    });
    RunProgram();
    Application->CancelShutdown();
    int dockable = 0;
    for (const TWindowPattern& pattern : WindowPatterns())
        if (pattern.Dockable && pattern.DocksAtStart && pattern.DocksAtStart(dtCombined)) ++dockable;
    EXPECT_EQ(docked, dockable);
    EXPECT_GE(docked, 13);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Every shown control of another window that the status window lies over. A window of its
// own that stays on top lies over everything of the main window and its child windows; a
// child window of the main window's area lies over the child windows below it there and
// shows only inside the area.
std::vector<std::string> ControlsUnderTheStatusWindow()
{
    std::vector<std::string> faults;
    QWidget* status = OuterFrame(FStatus);
    QRect statusAt(status->mapToGlobal(QPoint(0, 0)), status->size());
    std::vector<QMdiSubWindow*> stacking;
    if (auto* child = qobject_cast<QMdiSubWindow*>(status)) {
        QMdiArea* area = child->mdiArea();
        statusAt &= QRect(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        for (QMdiSubWindow* frame : area->subWindowList(QMdiArea::StackingOrder)) stacking.push_back(frame);
    }
    const bool onTop = status->isWindow() && (status->windowFlags() & Qt::WindowStaysOnTopHint);
    const auto level = [&](QWidget* Frame) {
        auto it = std::find(stacking.begin(), stacking.end(), Frame);
        return it == stacking.end() ? -1 : static_cast<int>(it - stacking.begin());
    };
    for (int f = 0; f < Screen->FormCount(); ++f) {
        TForm* form = Screen->Forms(f);
        if (form == FStatus || !form->Widget()->isVisible()) continue;
        QWidget* frame = OuterFrame(form);
        const bool under = status->isWindow() ? onTop || !frame->isWindow()
                                              : !frame->isWindow() && level(frame) >= 0 && level(frame) < level(status);
        if (!under) continue;
        for (QWidget* widget : form->Widget()->findChildren<QWidget*>()) {
            const TControl* control = TControl::FromWidget(widget);
            if (!control || control == form || !widget->isVisible() || widget->isWindow()) continue;
            const QRect seen = widget->visibleRegion().boundingRect();
            if (seen.isEmpty()) continue;
            const QRect at(widget->mapToGlobal(seen.topLeft()), seen.size());
            if (at.intersects(statusAt))
                faults.push_back(form->GetCaption() + "'s " + (control->Name.empty() ? "control" : control->Name) +
                                 " at " + ScreenRectText(at) + " under the status window at " +
                                 ScreenRectText(statusAt));
        }
    }
    return faults;
}

// The status window at its default place and at places stored before (one over the dock
// area and the status bar, as a window of its own once stored it): every window the
// operator opens from the View menu at its default place, the status bar wrapping with a
// run's lines; no control of any of them lies under the status window.
TEST_F(TSmallScreen, TheStatusWindowCoversNoControlAtItsDefaultPlaceNorWhereItWasStored)
{
    struct Case {
        const char* Place;
        const char* Stored;  // the StatusWindow section; empty: none stored
    };
    const Case cases[] = {
        {"its default place", ""},
        {"over the dock area and the status bar", "[StatusWindow]\nNormPos=820,520,996,784\n"},
        {"in the bottom left corner", "[StatusWindow]\nNormPos=0,470,176,734\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Place);
        WriteSettings(Dir, Libraries(), c.Stored);
        std::vector<std::string> faults;
        bool inArea = false;
        LookOnceStarted([&] {
            ASSERT_NE(FStatus, nullptr);
            for (const TWindowPattern& pattern : WindowPatterns()) {
                TToolWindow* window = TToolWindow::Find(pattern.Kind);
                TAction* view = FMain->ViewAction(pattern.Kind);
                if (window && window->Floating() && !window->GetVisible() && view && view->GetVisible() &&
                    view->GetEnabled())
                    view->Execute();
            }
            Application->ProcessMessages();
            for (const std::string& fault : ControlsUnderTheStatusWindow()) faults.push_back("opened: " + fault);
            // A run's lines make the status bar wrap.
            TStringList lines;
            for (const char* line : {"Deposition", "Stroke: 12 of 40", "Time: 01:23:45", "Pressure control"})
                lines.Add(line);
            FMain->SetProcessList(&lines);
            FMain->UpdateProcessTimerTimer(nullptr);
            Application->ProcessMessages();
            for (const std::string& fault : ControlsUnderTheStatusWindow()) faults.push_back("wrapped: " + fault);
            QWidget* frame = OuterFrame(FStatus);
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            inArea = screen.contains(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()));
        });
        RunProgram();
        Application->CancelShutdown();
        EXPECT_TRUE(inArea);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

// Experimental Setup in front with its Data Sheets page, a set of each kind opened with
// File > Open after an isotherm (whose long column names fill the axis lists): nothing to
// scroll sideways, and Operations and Create graph whole in the view, at its normal size and
// maximised; the lists show each whole name in their tips.
TEST_F(TSmallScreen, ExperimentalSetupShowsCreateGraphWholeWithASetLoadedNormalAndMaximised)
{
    WriteSettings(Dir, Libraries());
    std::vector<std::string> faults;
    int looked = 0;
    LookOnceStarted([&] {
        auto* setup = dynamic_cast<TFExpSetup*>(TToolWindow::Find(TToolWindowKind::ExpSetup));
        ASSERT_NE(setup, nullptr);
        setup->BringBack();
        setup->PageControl->SetActivePage(setup->tsDataSheets);
        Application->ProcessMessages();
        auto* scroller = qobject_cast<QScrollArea*>(setup->ClientWidget()->parentWidget()->parentWidget());
        ASSERT_NE(scroller, nullptr);
        const auto look = [&](const std::string& When) {
            ++looked;
            if (scroller->horizontalScrollBar()->maximum() > 0)
                faults.push_back(When + ": scrolls " + std::to_string(scroller->horizontalScrollBar()->maximum()) +
                                 " px sideways");
            const QRect view = scroller->viewport()->rect();
            for (TControl* group :
                 {static_cast<TControl*>(setup->gbOperations), static_cast<TControl*>(setup->gbCreateGraph),
                  static_cast<TControl*>(setup->SBCreateGraph)}) {
                const QRect at(group->Widget()->mapTo(scroller->viewport(), QPoint(0, 0)), group->Widget()->size());
                if (!view.contains(at))
                    faults.push_back(When + ": " + group->GetCaption() + " at " + ScreenRectText(at) + " outside " +
                                     ScreenRectText(view));
            }
            for (TComboBox* list : {setup->CBGraphBottomAxis, setup->CBGraphLeftAxis, setup->CBGraphRightAxis})
                if (list->GetItemIndex() >= 0 && list->Widget()->toolTip().toStdString() != list->GetText())
                    faults.push_back(When + ": a list's tip reads " + list->Widget()->toolTip().toStdString() +
                                     " for " + list->GetText());
        };
        const std::string isotherm = Dir.File("isotherm first.mps");
        ASSERT_TRUE(WriteSetFile(SetKinds[0], isotherm));
        for (const TSetKind& kind : SetKinds) {
            const std::string file = Dir.File(std::string(kind.Name) + ".mps");
            ASSERT_TRUE(WriteSetFile(kind, file));
            for (const std::string& opened : {isotherm, file}) {
                Dialogs.Answers.push_back(TDialogAnswer{mrOk, opened, 0});
                FMain->AFileOpen->Execute();
                Application->ProcessMessages();
                ASSERT_NE(setup->CurrentDataSet(), nullptr) << "File > Open did not open " << opened;
            }
            look(std::string(kind.Name) + ", normal");
            setup->SetWindowState(wsMaximized);
            Application->ProcessMessages();
            look(std::string(kind.Name) + ", maximised");
            setup->SetWindowState(wsNormal);
            Application->ProcessMessages();
        }
    });
    RunProgram();
    Application->CancelShutdown();
    EXPECT_EQ(looked, 2 * static_cast<int>(std::size(SetKinds)));
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Every window with a placement section floating, its place stored: a run in which it is
// not shown leaves the stored place as it was, for the next run to open it there.
TEST_F(TSmallScreen, AWindowNotShownInARunKeepsThePlaceStoredBeforeIt)
{
    const std::string stored = "300,200,760,620";
    WriteSettings(Dir, Libraries());
    std::set<std::string> sections;
    {
        TIniFile ini(Dir.File("zel.ini"));
        for (const TWindowPattern& pattern : WindowPatterns()) {
            if (*pattern.SettingsSection && pattern.Dockable) ini.WriteBool(pattern.SettingsSection, "Docked", false);
            if (*pattern.PlacementSection && sections.insert(pattern.PlacementSection).second)
                ini.WriteString(pattern.PlacementSection, "NormPos", stored);
        }
    }
    std::set<std::string> shown;
    LookOnceStarted([&] {
        for (const TWindowPattern& pattern : WindowPatterns())
            if (TToolWindow* window = TToolWindow::Find(pattern.Kind))
                if (window->Widget()->isVisible() && *pattern.PlacementSection) shown.insert(pattern.PlacementSection);
    });
    RunProgram();
    Application->CancelShutdown();
    // The windows shown at start store where they were; the rest keep their places.
    EXPECT_LT(shown.size(), sections.size() - 10);
    TIniFile ini(Dir.File("zel.ini"));
    for (const std::string& section : sections)
        if (!shown.count(section)) {
            EXPECT_EQ(ini.ReadString(section, "NormPos", ""), stored) << section;
        }
}

}  // namespace

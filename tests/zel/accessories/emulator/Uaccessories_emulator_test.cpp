// End to end: START in the roll, disk and tape-and-rinse windows goes through the real
// link module to the instrument emulator, which runs the process on the demonstration
// trough in model time and reports its start, points and end; each run ends with a saved
// set, a graph and "Process completed!". A roll run whose barrier cannot reach its
// pressure ends at the limit switch, told once; a disk or cylinder run whose barrier cannot
// reach its pressure ends as a target not reached. A Stop in any window ends the running
// process once; film preparation ends on the instrument's report.
#include "platform/ui/EntryMark.h"
#include "zel/core/EmulatorProgramFixture.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "DemoSettings.h"
#include "zel/core/EmulatorReports.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Notices.h"
#include "zel/core/Sentvalues.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

class TLinkedAccessories : public TEmulatorProgramFixture {
protected:
    void Connect(std::vector<std::string> Options)
    {
        // Device states every 200 ms keep the device heard on a busy machine.
        if (std::find(Options.begin(), Options.end(), "--info-ms") == Options.end())
            Options.insert(Options.end(), {"--info-ms", "200"});
        ASSERT_NO_FATAL_FAILURE(StartLinked(Options, "", DemoTroughSettings()));
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
    }
    // A closed trough whose film the pump drew off, and the film preparation window on its
    // doser, to fill 196 cm² and open at the barriers' top speed.
    TFFilmPreparation* FilmPreparationOnACleanedSurface()
    {
        auto* manual = CreateForm<TFManualCtrl>(nullptr);
        manual->SetBarrier1Speed(800);
        manual->SetBarrier2Speed(800);
        manual->btnCloseBarriers->Click();
        if (!Application->ProcessMessagesUntil(
                [] { return DeviceState.barrier1Pos == 58000 && DeviceState.barrier2Pos == 58000; }, ConditionWaitMs)) {
            ADD_FAILURE() << "the barriers did not close";
            return nullptr;
        }
        HlProvider.SetPeristalticPumpSpeed(3200);
        HlProvider.PeristalticPumpMoveCW(6 * 3200);
        if (!Application->ProcessMessagesUntil(
                [] { return DeviceState.pumpPos == -6 * 3200 && DeviceState.balance == 11296; }, ConditionWaitMs)) {
            ADD_FAILURE() << "the pump did not draw the film off";
            return nullptr;
        }
        auto* film = CreateForm<TFFilmPreparation>(nullptr);
        film->cbbPumpType->SetItemIndex(0);
        film->cbbPumpTypeChange(film->cbbPumpType);
        film->edSquare->SetValue(196);
        film->edOpenningBarrierSpeed->SetValue(film->edOpenningBarrierSpeed->GetMaxValue());
        return film;
    }
    // Runs the window's START and waits for the run's end; returns the saved set.
    ISXDataSet* Run(TAccessoryWindow* Window, TProcessKind Kind)
    {
        Window->btnGo->Click();
        EXPECT_EQ(Main->ProcessKind, Kind);
        if (!Window->DataSet) return nullptr;
        const std::string fileName = Window->DataSet->GetFileName();
        Graph = Window->Graph;
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs);
        Application->ProcessMessages();
        EXPECT_EQ(Window->DataSet, nullptr);
        return LoadDataSet(fileName);
    }
    // Both balances weigh the demonstration film, in its gas phase: about 0 mN/m, and never
    // outside what the calibration shows; the time runs on.
    static void ExpectReadings(TPTableData& Table)
    {
        ASSERT_GT(Table.GetNumRows(), 5);
        EXPECT_EQ(Table.GetData(0, 0), 0);
        for (int r = 0; r < Table.GetNumRows(); ++r) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(Table.GetData(1, r), 0, 0.05);
            EXPECT_NEAR(Table.GetData(2, r), 0, 0.05);
            if (r > 0) {
                EXPECT_GE(Table.GetData(0, r), Table.GetData(0, r - 1));
            }
        }
    }
    // Waits until the instrument has read the frame of a payload ("06 0B").
    bool Received(const std::string& Payload) const
    {
        return Emulator->WaitFor(
            [&](const std::vector<std::string>& Lines) {
                for (const std::string& line : Lines)
                    if (line.rfind("frame ", 0) == 0 && line.find(" " + Payload + "$") != std::string::npos)
                        return true;
                return false;
            },
            ConditionWaitMs);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : Dialogs.Requests) texts.push_back(r.Text);
        return texts;
    }
    // The speed a drive ran at over the reports logged since the line First, in its unit
    // per minute; SpeedUp is the emulator's.
    double SpeedSince(std::size_t First, TStateField Field, ICalibrateUnit& Unit,
                      double SpeedUp = std::atof(TEmulatorProcess::SpeedUp)) const
    {
        const std::vector<std::string> lines = Emulator->Lines();
        const TDriveRun run = MeasuredRun(
            {lines.begin() + static_cast<std::ptrdiff_t>(std::min(First, lines.size())), lines.end()}, Field, SpeedUp);
        EXPECT_GE(run.Reports, 5);
        return std::fabs(Unit.HwToShDelta(run.StepsPerSecond * 60));
    }
    // Waits until the drive has run over at least Reports reports since the line First.
    bool RunsOver(std::size_t First, TStateField Field, int Reports) const
    {
        return Application->ProcessMessagesUntil(
            [&] {
                const std::vector<std::string> lines = Emulator->Lines();
                if (lines.size() <= First) return false;
                return MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(First), lines.end()}, Field).Reports >=
                       Reports;
            },
            ConditionWaitMs);
    }
    // The process panel of the status bar as the main window shows it now.
    std::string Panel()
    {
        Main->UpdateResponseTick();
        Main->UpdateProcessTimerTimer(nullptr);
        return Main->StatusBar->Panels(5)->GetText();
    }
    // Every window that runs a process, with its START and the Stop under it.
    struct TProcessButtons {
        const char* Name;
        TControl* Start;
        TControl* Stop;
    };
    std::vector<TProcessButtons> OpenEveryProcessWindow()
    {
        auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
        auto* deposition = CreateForm<TFDepositionCtrl>(nullptr);
        auto* script = CreateForm<TFScriptCtrl>(nullptr);
        auto* dipping = CreateForm<TFDippingCtrl>(nullptr);
        std::vector<TProcessButtons> windows = {
            {"isotherm", isotherm->BBGo, isotherm->BBStop},
            {"deposition", deposition->BBGo, deposition->BBStop},
            {"script", script->BBGo, script->BBStop},
            {"dipping", dipping->BBGo, dipping->BBStop},
        };
        const auto accessory = [&](const char* Name, TAccessoryWindow* Window) {
            windows.push_back({Name, Window->btnGo, Window->btnStop});
        };
        accessory("roll", CreateForm<TFRollDepositionCtrl>(nullptr));
        accessory("tape", CreateForm<TFTapeDepositionCtrl>(nullptr));
        accessory("disk", CreateForm<TFDiskDepositionCtrl>(nullptr));
        accessory("cylinder", CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr));
        accessory("tdar", CreateForm<TFTDARCtrl>(nullptr));
        auto* film = CreateForm<TFFilmPreparation>(nullptr);
        auto* eud = CreateForm<TFEudCtrl>(nullptr);
        windows.push_back({"film", film->btnGo, film->btnStop});
        windows.push_back({"EUD", eud->btnGo, eud->btnStop});
        return windows;
    }
    // The window's range takes in the film as it stands on a fresh trough (about 0 mN/m
    // against its 0.1), so its substrate moves at once: a run that holds a pressure first
    // brings the film within its range.
    static void FilmInRange(TFeedbackDepositionWindow* Window)
    {
        Window->edRangePressure->SetValue(Window->edPressure->GetValue());
    }
    TFGraph* Graph = nullptr;
};

// How far apart a drive's neighbouring speeds are near a speed: the drive runs a typed
// speed to within one speed code.
double OneCode(TMotor& Unit, double Speed)
{
    const double code = std::trunc(Unit.SpeedToCode(Speed));
    return std::fabs(Unit.CodeToSpeed(code + 1) - Unit.CodeToSpeed(code));
}

// Typed in their captions' units, tape deposition and rinse runs each drive at that speed,
// as the instrument's own reports show: the rotating barrier at 10 rpm, the tape at
// 300 mm/min, doser 1 (active) at 2 ml/min and barrier 1's step at 60 mm/min.
TEST_F(TLinkedAccessories, TapeAndRinseRunsEachDriveAtItsTypedSpeed)
{
    // The run lasts as long as barrier 1's step: 15 s of model time. Sped up only five
    // times, it spans enough state reports to measure each drive even while a busy machine
    // holds the emulator back.
    constexpr double SpeedUp = 5;
    Connect({"--info-ms", "20", "--log-reports", "--speed-up", "5"});
    TCalibrateParam& c = CalibrateParam;
    auto* window = CreateForm<TFTDARCtrl>(nullptr);
    window->edRotbarSpeed->SetValue(10);
    window->edTapeSpeed->SetValue(300);
    window->edDoserSpeed->SetValue(2);
    window->chkDoserActive->SetChecked(true);
    window->chkHBActive->SetChecked(true);
    window->edBarrierSpeed->SetValue(60);
    window->edBarrierStep->SetValue(15);
    const std::size_t first = Emulator->Lines().size();
    window->btnGo->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    EXPECT_NEAR(SpeedSince(first, TStateField::RotatingBarrier, c.rotatingBarrier, SpeedUp), 10,
                OneCode(c.rotatingBarrier, 10));
    EXPECT_NEAR(SpeedSince(first, TStateField::Tape, c.tape, SpeedUp), 300, OneCode(c.tape, 300));
    EXPECT_NEAR(SpeedSince(first, TStateField::Doser, c.doser, SpeedUp), 2, OneCode(c.doser, 2));
    EXPECT_NEAR(SpeedSince(first, TStateField::Barrier1, c.barrier1, SpeedUp), 60, OneCode(c.barrier1, 60));
}

// One drive, one speed: a speed typed and left in any window that sets a drive's speed
// stays as typed (on its drive's code) and the drive runs what the entry shows, as the
// instrument's reports show: the tape at 20 mm/min in the tape window and in tape deposition and rinse,
// the rotating barrier at 0.3 rpm in the roll, tape and tape-and-rinse windows.
TEST_F(TLinkedAccessories, OneDriveRunsATypedSpeedAlikeInEveryWindow)
{
    Connect({"--info-ms", "20", "--log-reports"});
    TCalibrateParam& c = CalibrateParam;
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    FilmInRange(roll);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    // Tape deposition and rinse carries its substrate on the tape.
    tdar->edTapeSpeed->SetValue(300);
    struct Case {
        const char* Name;
        TAccessoryWindow* Window;
        TRxSpinEdit* Entry;
        double Typed;
        TStateField Field;
        TMotor& Drive;
        TProcessKind Kind;
    };
    const Case cases[] = {
        {"tape window's tape", tape, tape->edTapeSpeed, 20, TStateField::Tape, c.tape, pkTapeDeposition},
        {"tape-and-rinse tape", tdar, tdar->edTapeSpeed, 20, TStateField::Tape, c.tape, pkTDAR},
        {"roll's rotating barrier", roll, roll->edSpeed, 0.3, TStateField::RotatingBarrier, c.rotatingBarrier,
         pkRollDeposition},
        {"tape window's rotating barrier", tape, tape->edRotbarSpeed, 0.3, TStateField::RotatingBarrier,
         c.rotatingBarrier, pkTapeDeposition},
        {"tape-and-rinse rotating barrier", tdar, tdar->edRotbarSpeed, 0.3, TStateField::RotatingBarrier,
         c.rotatingBarrier, pkTDAR},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // A START of the same window before has told the speeds it brought to their codes.
        ClearChangedEntry(k.Entry);
        k.Entry->SetText(k.Entry->ValueText(k.Typed));
        k.Entry->Perform(WM_KILLFOCUS);
        // The entry shows the speed of the code the drive will run, within a code of it.
        const double shown = k.Entry->GetValue();
        EXPECT_NEAR(shown, k.Typed, OneCode(k.Drive, k.Typed));
        // A typed speed the code moves is told with the drive's speeds; one it keeps is not.
        EXPECT_EQ(EntryMarkText(k.Entry).empty(), shown == k.Typed) << EntryMarkText(k.Entry);
        const std::size_t first = Emulator->Lines().size();
        k.Window->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, k.Kind);
        ASSERT_TRUE(RunsOver(first, k.Field, 10));
        EXPECT_NEAR(SpeedSince(first, k.Field, k.Drive), shown, OneCode(k.Drive, k.Typed) / 4);
        k.Window->btnStop->Click();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Received("06 00"));
    }
}

// The roll window's feedback and approach speeds are barrier 1's, in mm/min: short of its
// pressure barrier 1 closes at the approach speed; on a film above it, it opens at the
// feedback speed.
TEST_F(TLinkedAccessories, RollDepositionMovesBarrierOneAtTheTypedApproachAndFeedbackSpeeds)
{
    // Five times faster than real time, so that a busy machine cannot hold the emulator
    // back across the few reports a speed is measured over.
    constexpr double SpeedUp = 5;
    Connect({"--info-ms", "20", "--log-reports", "--speed-up", "5"});
    TMotor& barrier = CalibrateParam.barrier1;
    auto* window = CreateForm<TFRollDepositionCtrl>(nullptr);
    window->edPressure->SetValue(1);
    window->edSpeedApproach->SetValue(30);
    window->edSpeedFeedback->SetValue(12);
    std::size_t first = Emulator->Lines().size();
    window->btnGo->Click();
    ASSERT_TRUE(RunsOver(first, TStateField::Barrier1, 10));
    window->btnStop->Click();
    EXPECT_NEAR(SpeedSince(first, TStateField::Barrier1, barrier, SpeedUp), 30, OneCode(barrier, 30));

    // Both barriers compress the film to about 8 mN/m, well above the window's 1 mN/m.
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    manual->SetBarrier1Speed(800);
    manual->SetBarrier2Speed(800);
    manual->btnCloseBarriers->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([] { return DeviceState.balance < 11296 - 800; }, ConditionWaitMs));
    manual->btnStopBarriers->Click();
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return !manual->btnBarrier1MoveLeft->GetDown(); }, ConditionWaitMs));
    // Out of its range from above, barrier 1 opens at the approach speed too, and the
    // rotating barrier stands until the film is brought to the pressure.
    const std::int32_t rollAt = DeviceState.rotBarrierPos;
    first = Emulator->Lines().size();
    window->btnGo->Click();
    ASSERT_TRUE(RunsOver(first, TStateField::Barrier1, 10));
    EXPECT_EQ(DeviceState.rotBarrierPos, rollAt);
    window->btnStop->Click();
    EXPECT_NEAR(SpeedSince(first, TStateField::Barrier1, barrier, SpeedUp), 30, OneCode(barrier, 30));
    // The instrument has taken the stop before the next run's reports are counted.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    ASSERT_TRUE(Received("06 00"));
    // Within its range from the start (a little over half the film's pressure, within that
    // much, so that a reading a report old still lies inside), barrier 1 follows the
    // pressure at the feedback speed.
    const double reading = CalibrateParam.ballance.HwToSP(DeviceState.balance, false);
    ASSERT_GT(reading, 2);
    const double held = std::ceil(reading * 5.5) / 10;
    window->edPressure->SetValue(held);
    window->edPressureExit(window->edPressure);
    window->edRangePressure->SetValue(held);
    window->btnGo->Click();
    // Measured once the run is under way: its first reports may still hold the stop of the
    // run before.
    ASSERT_TRUE(RunsOver(Emulator->Lines().size(), TStateField::Barrier1, 3));
    first = Emulator->Lines().size();
    ASSERT_TRUE(RunsOver(first, TStateField::Barrier1, 10));
    window->btnStop->Click();
    EXPECT_NEAR(SpeedSince(first, TStateField::Barrier1, barrier, SpeedUp), 12, OneCode(barrier, 12));
}

// The runs that hold a pressure bring the film to it before the substrate moves, as a
// real instrument does: on a film compressed to about 30 mN/m, a run at 25 mN/m within
// 0.5 opens barrier 1 at the approach speed while its substrate drive stands, and turns
// once the film is within its range. The points of the run, read in their order, show
// it; the run then completes.
TEST_F(TLinkedAccessories, AHoldingRunBringsTheFilmToItsPressureBeforeItTurns)
{
    Connect({"--info-ms", "50"});
    struct TWindow {
        const char* Name;
        TFeedbackDepositionWindow* Window;
        TProcessKind Kind;
        THlNotifyCode Point;
    };
    const TWindow windows[] = {
        {"roll", CreateForm<TFRollDepositionCtrl>(nullptr), pkRollDeposition, hlnRollPoint},
        {"disk", CreateForm<TFDiskDepositionCtrl>(nullptr), pkDiskDeposition, hlnDiskPoint},
        {"cylinder", CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr), pkCylinderMembraneDeposition, hlnCylPoint},
    };
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    manual->SetBarrier1Speed(800);
    manual->SetBarrier2Speed(800);
    TClbBallance& balance = CalibrateParam.ballance;
    for (const TWindow& w : windows) {
        SCOPED_TRACE(w.Name);
        Dialogs.Requests.clear();
        manual->btnCloseBarriers->Click();
        // A reading of the film, not the state before the first report.
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [] { return DeviceState.balance > 0 && DeviceState.balance < 11296 - 3000; }, ConditionWaitMs));
        manual->btnStopBarriers->Click();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !manual->btnBarrier1MoveLeft->GetDown(); },
                                                      ConditionWaitMs));
        w.Window->edPressure->SetValue(25);
        w.Window->edPressureExit(w.Window->edPressure);
        w.Window->edRangePressure->SetValue(0.5);
        w.Window->edSpeedApproach->SetValue(30);
        w.Window->edSpeedFeedback->SetValue(30);
        // Every point in its order: the substrate's position and the pressure.
        std::vector<std::pair<std::uint32_t, double>> points;
        const THookId hook =
            Main->AttachHook({nullptr, [&](TMessage& M) {
                                  if (M.Msg != WM_LINKNOTIFY || M.WParam != static_cast<WPARAM>(w.Point)) return;
                                  if (w.Point == hlnRollPoint) {
                                      if (const auto* p = NoticeRecord<TRollPoint>(M.LParam))
                                          points.emplace_back(p->rotBarrierPos, balance.HwToSP(p->balance, false));
                                  } else if (w.Point == hlnDiskPoint) {
                                      if (const auto* p = NoticeRecord<TDiskPoint>(M.LParam))
                                          points.emplace_back(p->value0, balance.HwToSP(p->balance, false));
                                  } else if (const auto* p = NoticeRecord<TCylPoint>(M.LParam)) {
                                      points.emplace_back(p->value0, balance.HwToSP(p->balance, false));
                                  }
                              }});
        ISXDataSet* loaded = Run(w.Window, w.Kind);
        Main->DetachHook(hook);
        ASSERT_NE(loaded, nullptr);
        UseDataSetManager.Release(loaded);
        EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
        ASSERT_GT(points.size(), 3u);
        // It started above the pressure's range, and the substrate stood until the film
        // came within it.
        std::string course;
        for (const auto& [at, pressure] : points) course += std::to_string(at) + ":" + std::to_string(pressure) + " ";
        SCOPED_TRACE(course);
        EXPECT_GT(points.front().second, 27);
        std::size_t turned = 0;
        while (turned < points.size() && points[turned].first == points.front().first) ++turned;
        ASSERT_LT(turned, points.size()) << "the substrate never moved";
        ASSERT_GT(turned, 1u) << "the substrate moved at once";
        // Out of range above it while the substrate stood (the last standing point may be
        // the moment the film came within it), within it once the substrate moved.
        for (std::size_t i = 0; i + 1 < turned; ++i) EXPECT_GT(points[i].second, 25.5) << i;
        EXPECT_NEAR(points[turned].second, 25, 0.5 + 0.1);
    }
}

// Film preparation spreads as an operator does, as its points show in their order: from a
// trough closed on a cleaned surface the barriers open to the area while nothing is
// injected, and only then the doser injects, in its steps with the pause between.
TEST_F(TLinkedAccessories, FilmPreparationOpensToItsAreaFirstThenInjectsInSteps)
{
    Connect({"--info-ms", "50"});
    // A closed trough, its film drawn off by the pump.
    TFFilmPreparation* film = FilmPreparationOnACleanedSurface();
    ASSERT_NE(film, nullptr);
    film->edInjectorVolume->SetValue(0.04);
    film->edInjectorStep->SetValue(0.01);
    // Each step takes 5 s and each pause 5 s of model time, several points each.
    film->edPause->SetValue(5);
    film->edRate->SetValue(0.12);
    // The points in their order: barrier 1, the pressure and whether the doser works.
    struct TPoint {
        std::uint32_t Barrier1;
        double Pressure;
        bool Doser;
    };
    std::vector<TPoint> points;
    TClbBallance& balance = CalibrateParam.ballance;
    const THookId hook =
        Main->AttachHook({nullptr, [&](TMessage& M) {
                              if (M.Msg != WM_LINKNOTIFY || M.WParam != static_cast<WPARAM>(hlnFilmPrepPoint)) return;
                              const auto* p = NoticeRecord<TFilmPrepPoint>(M.LParam);
                              if (!p) return;
                              points.push_back({p->value0, balance.HwToSP(p->value2, false), (p->value6 & 1) != 0});
                          }});
    film->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    Main->DetachHook(hook);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    ASSERT_FALSE(points.empty());
    // Where the barriers went: the area asked for.
    const std::uint32_t area = points.back().Barrier1;
    EXPECT_NEAR(CalibrateParam.surface.PositionToArea(DeviceState.barrier1Pos, DeviceState.barrier2Pos), 196, 0.5);
    // No injection before the barriers stood at the area, and the film stayed clean.
    std::size_t opened = 0;
    while (opened < points.size() && points[opened].Barrier1 != area) {
        EXPECT_FALSE(points[opened].Doser) << opened;
        EXPECT_NEAR(points[opened].Pressure, 0, 0.05) << opened;
        ++opened;
    }
    ASSERT_GT(opened, 0u) << "the trough was not closed at the start";
    ASSERT_LT(opened, points.size()) << "the barriers never reached the area";
    // Then the doser works in four steps, standing between them.
    int steps = 0;
    bool working = false;
    for (std::size_t i = opened; i < points.size(); ++i) {
        EXPECT_EQ(points[i].Barrier1, area) << i;
        if (points[i].Doser && !working) ++steps;
        working = points[i].Doser;
    }
    EXPECT_EQ(steps, 4);
    // 40 µL on 196 cm²: about 5 mN/m at the end.
    EXPECT_NEAR(balance.HwToSP(DeviceState.balance, false), 5, 1);
}

TEST_F(TLinkedAccessories, ARollRunEndsWithASavedSetAGraphAndProcessCompleted)
{
    Connect({});
    auto* window = CreateForm<TFRollDepositionCtrl>(nullptr);
    FilmInRange(window);
    ISXDataSet* loaded = Run(window, pkRollDeposition);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    ASSERT_TRUE(GraphManager.IsAlive(Graph));
    TPTableData table(loaded->FindField(ZelTableCategory, "RollDeposition"));
    ASSERT_TRUE(table.Valid);
    ExpectReadings(table);
    // The rotating barrier carries the substrate on.
    for (int r = 1; r < table.GetNumRows(); ++r) EXPECT_GE(table.GetData(3, r), table.GetData(3, r - 1)) << r;
    EXPECT_GT(table.GetData(3, table.GetNumRows() - 1), table.GetData(3, 0));
    EXPECT_EQ(table.GetData(0, 0), 0);
    EXPECT_NE(Graph->Table, nullptr);
    UseDataSetManager.Release(loaded);
}

TEST_F(TLinkedAccessories, ARollRunEndedByTheLimitSwitchIsSavedAndReported)
{
    Connect({});
    auto* window = CreateForm<TFRollDepositionCtrl>(nullptr);
    // The film collapses near 55 mN/m, so barrier 1 never brings it to 60 mN/m: it runs to
    // the end of its travel.
    window->edPressure->SetValue(60);
    window->edSpeedApproach->SetValue(window->edSpeedApproach->GetMaxValue());
    ISXDataSet* loaded = Run(window, pkRollDeposition);
    ASSERT_NE(loaded, nullptr);
    // The limit switch's notice is the run's one box.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Limit switch activated. Process Roll Deposition was stoped"});
    EXPECT_EQ((*window->StatusLines)[1], "Limit switch!");
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Limit switch");
    EXPECT_TRUE(window->btnGo->GetVisible());
    UseDataSetManager.Release(loaded);
}

// A pressure barrier 1 cannot reach at an end of its travel ends every run that holds one
// there, each with its word and never "Process completed!": the roll at its limit switch,
// the disk and the cylinder membrane as a target not reached. First 60 mN/m, beyond the
// collapse, with barrier 1 closed; then 0.1 mN/m on a film spread far too densely (80 µL
// more by film preparation), which stands above the collapse with the trough open. The
// state reports show barrier 1 at that end and the pressure on the far side of the one
// asked for; the saved set keeps the word.
TEST_F(TLinkedAccessories, APressureOutOfReachEndsEveryHoldingRunWithItsWord)
{
    Connect({});
    const char* notReached = "Process ended: the barriers reached the end of their travel before the target.";
    struct TWindow {
        const char* Name;
        TFeedbackDepositionWindow* Window;
        TProcessKind Kind;
        const char* Box;
        const char* Status;
        const char* Kept;
    };
    const TWindow windows[] = {
        {"roll", CreateForm<TFRollDepositionCtrl>(nullptr), pkRollDeposition,
         "Limit switch activated. Process Roll Deposition was stoped", "Limit switch!", "Limit switch"},
        {"disk", CreateForm<TFDiskDepositionCtrl>(nullptr), pkDiskDeposition, notReached, "Target not reached!",
         "Target not reached"},
        {"cylinder", CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr), pkCylinderMembraneDeposition, notReached,
         "Target not reached!", "Target not reached"},
    };
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    TClbBallance& balance = CalibrateParam.ballance;
    const auto runEach = [&](double Pressure, std::int32_t Barrier1At) {
        for (const TWindow& w : windows) {
            SCOPED_TRACE(w.Name);
            SCOPED_TRACE(Pressure);
            Dialogs.Requests.clear();
            w.Window->edPressure->SetValue(Pressure);
            w.Window->edPressureExit(w.Window->edPressure);
            w.Window->edSpeedApproach->SetValue(w.Window->edSpeedApproach->GetMaxValue());
            w.Window->edSpeedFeedback->SetValue(w.Window->edSpeedFeedback->GetMaxValue());
            // The substrate is carried slowly, so the hold meets the end of the travel first.
            w.Window->edSpeed->SetValue(0.2);
            ISXDataSet* loaded = Run(w.Window, w.Kind);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(Texts(), std::vector<std::string>{w.Box});
            EXPECT_EQ((*w.Window->StatusLines)[1], w.Status);
            EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), w.Kept);
            EXPECT_TRUE(w.Window->btnGo->GetVisible());
            UseDataSetManager.Release(loaded);
            ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return DeviceState.barrier1Pos == Barrier1At; },
                                                          ConditionWaitMs));
            const double reading = balance.HwToSP(DeviceState.balance, false);
            EXPECT_GT(std::fabs(reading - Pressure), 1) << reading;
            EXPECT_EQ(reading > Pressure, Barrier1At == 0) << reading;
        }
    };
    runEach(60, 58000);

    Dialogs.Requests.clear();
    film->cbbPumpType->SetItemIndex(0);
    film->cbbPumpTypeChange(film->cbbPumpType);
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    film->edOpenningBarrierSpeed->SetValue(film->edOpenningBarrierSpeed->GetMaxValue());
    film->edInjectorVolume->SetValue(0.08);
    film->edRate->SetValue(1);
    film->btnGo->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    // Its end is told before the next run starts.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
    runEach(0.1, 0);
}

// The instrument's word that the pressure its process holds is out of reach (the drives'
// stop report with the field 2) ends the run of every window whose process holds a
// pressure with the barriers, whichever it is: the words of a target not reached in its
// box and status line and in its saved set, START offered again, no process named. The
// emulator runs in real time, so each run is still under way when the word comes; the
// word is sent as the instrument would send it.
TEST_F(TLinkedAccessories, ThePressureOutOfReachWordEndsTheRunOfEveryWindowThatHoldsOne)
{
    Connect({"--speed-up", "1"});
    OpenEveryProcessWindow();
    struct TCase {
        const char* Name;
        TProcessWindow* Window;
        TControl* Start;
        TProcessKind Kind;
    };
    const auto accessory = [](const char* Name, TToolWindowKind Kind, TProcessKind Process) {
        auto* window = FindRole<TAccessoryWindow>(Kind);
        return TCase{Name, window, window ? window->btnGo : nullptr, Process};
    };
    auto* deposition = FindRole<TFDepositionCtrl>(TToolWindowKind::Deposition);
    auto* film = FindRole<TFFilmPreparation>(TToolWindowKind::FilmPreparation);
    auto* rinse = FindRole<TFTDARCtrl>(TToolWindowKind::TDAR);
    ASSERT_NE(deposition, nullptr);
    ASSERT_NE(film, nullptr);
    ASSERT_NE(rinse, nullptr);
    // Without the start script's rates the tape of tape deposition and rinse stands.
    rinse->edTapeSpeed->SetValue(10);
    const TCase cases[] = {
        {"deposition", deposition, deposition->BBGo, pkDeposition},
        accessory("roll", TToolWindowKind::Roll, pkRollDeposition),
        accessory("tape", TToolWindowKind::Tape, pkTapeDeposition),
        accessory("disk", TToolWindowKind::Disk, pkDiskDeposition),
        accessory("cylinder", TToolWindowKind::CylinderMembrane, pkCylinderMembraneDeposition),
        accessory("tape and rinse", TToolWindowKind::TDAR, pkTDAR),
        {"film", film, film->btnGo, pkFilmPreparation},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Window, nullptr);
        Dialogs.Requests.clear();
        if (auto* button = dynamic_cast<TButton*>(c.Start)) button->Click();
        ASSERT_EQ(Main->ProcessKind, c.Kind);
        const std::string fileName = c.Window->DataSet ? c.Window->DataSet->GetFileName() : "";
        ASSERT_TRUE(Emulator->Control("send M04 02"));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
        Application->ProcessMessages();
        EXPECT_EQ(Texts(), std::vector<std::string>{
                               "Process ended: the barriers reached the end of their travel before the target."});
        EXPECT_EQ((*c.Window->StatusLines)[1], "Target not reached!");
        EXPECT_TRUE(c.Start->GetVisible());
        EXPECT_EQ(Panel(), "Process: None");
        if (!fileName.empty()) {
            ISXDataSet* loaded = LoadDataSet(fileName);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Target not reached");
            UseDataSetManager.Release(loaded);
        }
        // The instrument's own process, which the word sent here did not end, stops before
        // the next window starts.
        HlProvider.ProcessStop();
    }
}

TEST_F(TLinkedAccessories, ADiskRunEndsWithASavedSetAGraphAndProcessCompleted)
{
    Connect({});
    auto* window = CreateForm<TFDiskDepositionCtrl>(nullptr);
    FilmInRange(window);
    ISXDataSet* loaded = Run(window, pkDiskDeposition);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    ASSERT_TRUE(GraphManager.IsAlive(Graph));
    EXPECT_EQ(Graph->GraphProp.TitleText, "Disk deposition of Stearic acid");
    TPTableData table(loaded->FindField(ZelTableCategory, "DiskDeposition"));
    ASSERT_TRUE(table.Valid);
    ASSERT_EQ(table.GetNumColumns(), 3);
    ExpectReadings(table);
    // The window is idle again.
    EXPECT_FALSE(window->shpRotbarIndicator->GetVisible());
    EXPECT_TRUE(window->btnGo->GetVisible());
    EXPECT_TRUE(window->edSpeed->GetEnabled());
    UseDataSetManager.Release(loaded);
}

TEST_F(TLinkedAccessories, ATapeAndRinseRunEndsWithASavedSetOfFiveColumns)
{
    Connect({});
    auto* window = CreateForm<TFTDARCtrl>(nullptr);
    // The tape carries the substrate at 300 mm/min; the rotating barrier's rate stays at 0,
    // so it does not turn.
    window->edTapeSpeed->SetValue(300);
    window->edRotbarSpeed->SetValue(0);
    ISXDataSet* loaded = Run(window, pkTDAR);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    ASSERT_TRUE(GraphManager.IsAlive(Graph));
    EXPECT_EQ(Graph->GraphProp.TitleText, "Tape deposition and rinse of Stearic acid");
    TPTableData table(loaded->FindField(ZelTableCategory, "TapeDepositionAndRinse"));
    ASSERT_TRUE(table.Valid);
    ASSERT_EQ(table.GetNumColumns(), 5);
    ExpectReadings(table);
    // The tape carries the substrate on; the rotating barrier stands.
    for (int r = 1; r < table.GetNumRows(); ++r) EXPECT_GE(table.GetData(4, r), table.GetData(4, r - 1)) << r;
    EXPECT_GT(table.GetData(4, table.GetNumRows() - 1), table.GetData(4, 0));
    for (int r = 0; r < table.GetNumRows(); ++r) EXPECT_EQ(table.GetData(3, r), 0) << r;
    // So say the instrument's state reports: the tape moved its length, the barrier not.
    EXPECT_TRUE(Application->ProcessMessagesUntil([] { return DeviceState.tapePos == 4000; }, ConditionWaitMs));
    EXPECT_EQ(DeviceState.rotBarrierPos, 0);
    EXPECT_TRUE(window->btnGo->GetVisible());
    EXPECT_EQ((*window->StatusLines)[1], "Completed!");
    UseDataSetManager.Release(loaded);
}

// From a fresh start, tape deposition and rinse has the rates the start script gives: its
// START carries the substrate on the tape, records rows and completes. A window whose tape
// stands refuses START with the reason and nothing reaches the instrument.
TEST_F(TLinkedAccessories, TapeAndRinseFromAFreshStartCarriesAndAStandingTapeIsRefused)
{
    std::string section = "[TDARCtrl]\n";
    const TIniSections demo = DemoSettings();
    ASSERT_EQ(demo.count("TDARCtrl"), 1u);
    for (const auto& [key, value] : demo.at("TDARCtrl")) section += key + "=" + value + "\n";
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "200"}, "", DemoTroughSettings() + section));
    FExpSetup = CreateForm<TFExpSetup>(nullptr);
    auto* window = CreateForm<TFTDARCtrl>(nullptr);
    ASSERT_GT(window->edTapeSpeed->GetValue(), 0);
    const double carrying = window->edTapeSpeed->GetValue();

    // A standing tape: refused before anything is sent.
    window->edTapeSpeed->SetValue(0);
    const std::size_t before = Emulator->Lines().size();
    window->btnGo->Click();
    Application->ProcessMessages();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Nothing to carry: Tape.Rate (mm/min) is 0: the run would carry "
                                                "nothing. Set the speed of the drive that carries the substrate."});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(window->btnGo->GetVisible());
    Dialogs.Requests.clear();

    // The start script's rates: the run carries, records and completes.
    window->edTapeSpeed->SetValue(carrying);
    ISXDataSet* loaded = Run(window, pkTDAR);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    EXPECT_EQ((*window->StatusLines)[1], "Completed!");
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed");
    TPTableData table(loaded->FindField(ZelTableCategory, "TapeDepositionAndRinse"));
    ASSERT_TRUE(table.Valid);
    ASSERT_GT(table.GetNumRows(), 5);
    EXPECT_GT(table.GetData(4, table.GetNumRows() - 1), table.GetData(4, 0));
    EXPECT_GT(table.GetData(3, table.GetNumRows() - 1), table.GetData(3, 0));
    // The instrument's own reports: the tape carried its length, the rotating barrier turned.
    EXPECT_TRUE(Application->ProcessMessagesUntil([] { return DeviceState.tapePos == 4000; }, ConditionWaitMs));
    EXPECT_GT(DeviceState.rotBarrierPos, 0);
    // One START reached the instrument: the refused one sent nothing.
    int starts = 0;
    const std::vector<std::string> lines = Emulator->Lines();
    for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].rfind("frame ", 0) == 0 && lines[i].find(" 06 0A$") != std::string::npos) ++starts;
    EXPECT_EQ(starts, 1);
    UseDataSetManager.Release(loaded);
}

// The disk run stopped from the deposition window, which ran nothing: the stop word goes
// out, the disk run ends as stopped with its rows saved, and the instrument's finished
// report that follows opens no second box.
TEST_F(TLinkedAccessories, ADiskRunStoppedFromTheDepositionWindowEndsOnceAsStopped)
{
    Connect({});
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    auto* deposition = CreateForm<TFDepositionCtrl>(nullptr);
    TNoticeCount finished(Main, hlnDiskFinished);
    // Held at the run's third point, the disk turns on whatever pace the program keeps.
    ASSERT_TRUE(Emulator->Control("hold-after IDDP 3"));
    disk->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDiskDeposition);
    const std::string fileName = disk->DataSet->GetFileName();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return disk->Table && disk->Table->GetNumRows() >= 3; },
                                                  ConditionWaitMs));
    ASSERT_TRUE(Emulator->WaitHeld());
    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_FALSE(deposition->BBGo->GetVisible());
    deposition->BBStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Received("06 00"));
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return finished.Count > 0; }, ConditionWaitMs));
    Application->ProcessMessages();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process stopped before its end."});
    EXPECT_EQ((*disk->StatusLines)[1], "Stopped!");
    EXPECT_TRUE(disk->btnGo->GetVisible());
    EXPECT_TRUE(deposition->BBGo->GetVisible());
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Stopped");
    TPTableData table(loaded->FindField(ZelTableCategory, "DiskDeposition"));
    ASSERT_TRUE(table.Valid);
    EXPECT_GE(table.GetNumRows(), 3);
    UseDataSetManager.Release(loaded);
}

// The windows that show Stop during a run, by family: each family is walked in its own case.
struct TWindowFamily {
    const char* Name;
    std::vector<std::string> Windows;
};

std::vector<TWindowFamily> WindowFamilies()
{
    return {{"ProcessWindows", {"isotherm", "deposition", "script", "dipping", "film", "EUD"}},
            {"Accessories", {"roll", "tape", "disk", "cylinder", "tdar"}}};
}

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TWindowFamily& Case, std::ostream* Out) { *Out << Case.Name; }

class TLinkedAccessoriesFamily : public TLinkedAccessories, public ::testing::WithParamInterface<TWindowFamily> {};

// During EUD every window shows Stop where START was, and each Stop ends the run on the
// instrument: the stop word reaches it, the EUD run ends with one box, the process panel
// names no process and every window offers START again.
TEST_P(TLinkedAccessoriesFamily, DuringEudTheStopOfEveryWindowEndsTheRun)
{
    Connect({});
    const std::vector<TProcessButtons> windows = OpenEveryProcessWindow();
    // Every window's Stop is walked in one family's case.
    for (const TProcessButtons& window : windows) {
        int families = 0;
        for (const TWindowFamily& family : WindowFamilies())
            families += static_cast<int>(std::count(family.Windows.begin(), family.Windows.end(), window.Name));
        EXPECT_EQ(families, 1) << window.Name;
    }
    auto* eud = FindRole<TFEudCtrl>(TToolWindowKind::Eud);
    ASSERT_NE(eud, nullptr);
    for (const std::string& name : GetParam().Windows) {
        SCOPED_TRACE(name);
        const auto found = std::find_if(windows.begin(), windows.end(),
                                        [&](const TProcessButtons& Window) { return name == Window.Name; });
        ASSERT_NE(found, windows.end());
        const TProcessButtons& window = *found;
        Dialogs.Requests.clear();
        const std::size_t linesBefore = Emulator->Lines().size();
        eud->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkEUD);
        EXPECT_EQ(Panel(), "Process: EUD; ");
        for (const TProcessButtons& w : windows) EXPECT_FALSE(w.Start->GetVisible()) << w.Name;
        window.Stop->Click();
        EXPECT_EQ(Main->ProcessKind, pkNone);
        // The stop word reaches the instrument after this run's start word.
        EXPECT_TRUE(Emulator->WaitFor(
            [&](const std::vector<std::string>& Lines) {
                bool started = false;
                for (std::size_t i = linesBefore; i < Lines.size(); ++i) {
                    if (Lines[i].rfind("frame ", 0) != 0) continue;
                    if (Lines[i].find(" 06 0B$") != std::string::npos) started = true;
                    if (started && Lines[i].find(" 06 00$") != std::string::npos) return true;
                }
                return false;
            },
            ConditionWaitMs));
        for (const TProcessButtons& w : windows) EXPECT_TRUE(w.Start->GetVisible()) << w.Name;
        EXPECT_EQ(Panel(), "Process: None");
        Application->ProcessMessages();
        EXPECT_EQ(Texts(), std::vector<std::string>{"Process stopped before its end."});
        EXPECT_EQ((*eud->StatusLines)[1], "Stopped!");
        EXPECT_TRUE(HlProvider.Link->IsConnected());
    }
}

INSTANTIATE_TEST_SUITE_P(Family, TLinkedAccessoriesFamily, ::testing::ValuesIn(WindowFamilies()),
                         [](const ::testing::TestParamInfo<TWindowFamily>& Info) {
                             return std::string(Info.param.Name);
                         });

// The EUD window's number of cycles reaches the instrument with its own word (12 0C), the
// number shown, among the run's other words before the start word; the instrument takes
// it and the run starts.
TEST_F(TLinkedAccessories, TheEudsNumberOfCyclesReachesTheInstrument)
{
    Connect({});
    auto* eud = CreateForm<TFEudCtrl>(nullptr);
    const std::size_t linesBefore = Emulator->Lines().size();
    eud->edNumCycles->SetValue(250);
    eud->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkEUD);
    ASSERT_TRUE(Received("06 0B"));
    const std::vector<std::string> lines = Emulator->Lines();
    std::vector<std::string> payloads;
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        if (lines[i].rfind("bad ", 0) == 0) ADD_FAILURE() << lines[i];
        if (lines[i].rfind("frame ", 0) != 0) continue;
        // "frame <time> @<checksum> <payload>$<00>"
        const std::string payload = lines[i].substr(lines[i].find(' ', lines[i].find('@')) + 1);
        if (payload.rfind("12 ", 0) == 0 || payload == "06 0B$<00>") payloads.push_back(payload);
    }
    // Every EUD word once, the cycles last before the start word: 250 is FA.
    ASSERT_EQ(payloads.size(), 13u) << testing::PrintToString(payloads);
    EXPECT_EQ(payloads[11], "12 0C 000000FA$<00>");
    EXPECT_EQ(payloads[12], "06 0B$<00>");
    eud->btnStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
}

// Film preparation ends on the instrument's report: the run is named while it lasts, one
// "Process completed!", and every window shows START again.
TEST_F(TLinkedAccessories, AFilmPreparationEndsOnTheInstrumentsReportAndEveryWindowShowsStart)
{
    Connect({});
    const std::vector<TProcessButtons> windows = OpenEveryProcessWindow();
    auto* film = FindRole<TFFilmPreparation>(TToolWindowKind::FilmPreparation);
    ASSERT_NE(film, nullptr);
    // The barriers close to the largest area the window allows, at full speed.
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    film->edClosingBarrierSpeed->SetValue(film->edClosingBarrierSpeed->GetMaxValue());
    film->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    EXPECT_EQ(Panel(), "Process: Film preparation; ");
    for (const TProcessButtons& w : windows) EXPECT_FALSE(w.Start->GetVisible()) << w.Name;
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
    Application->ProcessMessages();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Process completed!"});
    EXPECT_EQ(Panel(), "Process: None");
    for (const TProcessButtons& w : windows) {
        EXPECT_TRUE(w.Start->GetVisible()) << w.Name;
        EXPECT_TRUE(w.Start->GetEnabled()) << w.Name;
    }
}

// Film preparation that asks for a pressure ends completed only when the film reached it:
// on the cleaned demonstration trough 20 µL leave the film far below 20 mN/m, and the run
// ends "Target not reached" in its status line and its one box; without a pressure the
// whole volume is the target and the run is completed; a pressure the volume reaches ends
// the injection there, completed.
TEST_F(TLinkedAccessories, AFilmPreparationShortOfItsPressureEndsTargetNotReached)
{
    Connect({"--info-ms", "50"});
    // The surface cleaned: the trough closed, its film drawn off by the pump.
    TFFilmPreparation* film = FilmPreparationOnACleanedSurface();
    ASSERT_NE(film, nullptr);
    film->edClosingBarrierSpeed->SetValue(film->edClosingBarrierSpeed->GetMaxValue());
    film->edRate->SetValue(0.12);
    TClbBallance& balance = CalibrateParam.ballance;
    const auto pressure = [&balance] { return balance.HwToSP(DeviceState.balance, false); };
    const char* const shortfall = "Process ended: the whole volume was injected before the film reached its pressure.";
    struct TCase {
        double Pressure, Volume, Step;
        const char* Box;
        const char* Status;
    } cases[] = {
        {20, 0.02, 0.02, shortfall, "Target not reached!"},
        {0, 0.01, 0.01, "Process completed!", "Completed!"},
        {8, 0.1, 0.005, "Process completed!", "Completed!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Pressure);
        Dialogs.Requests.clear();
        film->edPressure->SetValue(c.Pressure);
        film->edInjectorVolume->SetValue(c.Volume);
        film->edInjectorStep->SetValue(c.Step);
        film->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
        Application->ProcessMessages();
        EXPECT_EQ(Texts(), std::vector<std::string>{c.Box});
        EXPECT_EQ((*film->StatusLines)[1], c.Status);
        EXPECT_TRUE(film->btnGo->GetVisible());
        // The film as the balance reads it now: far short of the pressure.
        if (c.Box == shortfall) {
            EXPECT_LT(pressure(), c.Pressure - 1);
        }
    }
}

// Film preparation's peristaltic pump injects its volume at the rate typed in ml/min.
TEST_F(TLinkedAccessories, FilmPreparationInjectsAtTheTypedRate)
{
    Connect({"--info-ms", "20", "--log-reports"});
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    auto* window = CreateForm<TFFilmPreparation>(nullptr);
    window->cbbPumpType->SetItemIndex(1);
    window->cbbPumpTypeChange(window->cbbPumpType);
    window->edSquare->SetValue(230);
    // The barriers go to the area first, then the volume goes in as one step.
    window->edClosingBarrierSpeed->SetValue(window->edClosingBarrierSpeed->GetMaxValue());
    window->edInjectorVolume->SetValue(5);
    window->edInjectorStep->SetValue(5);
    window->edRate->SetValue(10);
    const std::size_t first = Emulator->Lines().size();
    window->btnGo->Click();
    ASSERT_TRUE(RunsOver(first, TStateField::Pump, 10));
    window->btnStop->Click();
    EXPECT_NEAR(SpeedSince(first, TStateField::Pump, pump), 10, OneCode(pump, 10));
}

// Film preparation's doser injects the typed volume from where it stands, at the typed
// rate: each run's travel is its volume, also when an earlier run left the doser elsewhere
// than its zero (a volume taken as a place to go to would draw solution back). The rate is
// measured on the doser's own reported positions, in model time.
TEST_F(TLinkedAccessories, FilmPreparationsDoserTravelsTheInjectedVolumeFromWhereItStands)
{
    Connect({"--info-ms", "10", "--log-reports"});
    TDoser& doser = CalibrateParam.doser;
    auto* window = CreateForm<TFFilmPreparation>(nullptr);
    window->cbbPumpType->SetItemIndex(0);
    window->cbbPumpTypeChange(window->cbbPumpType);
    window->edSquare->SetValue(window->edSquare->GetMaxValue());
    window->edClosingBarrierSpeed->SetValue(window->edClosingBarrierSpeed->GetMaxValue());
    const double rate = 0.12;  // ml/min: 20 µL take 10 s
    window->edRate->SetValue(rate);
    // Each volume runs long enough to be seen over several state reports on a busy machine.
    for (double volume : {0.04, 0.02}) {
        SCOPED_TRACE(volume);
        const auto before = static_cast<std::int32_t>(DeviceState.doserPos);
        const double travel = doser.ShToHwDelta(volume);
        window->edInjectorVolume->SetValue(volume);
        const std::size_t first = Emulator->Lines().size();
        window->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return std::fabs(static_cast<std::int32_t>(DeviceState.doserPos) - before - travel) <= 1; },
            ConditionWaitMs))
            << "from " << before << " to " << static_cast<std::int32_t>(DeviceState.doserPos) << ", " << travel
            << " steps injected";
        EXPECT_NEAR(SpeedSince(first, TStateField::Doser, doser), rate, OneCode(doser, rate));
    }
}

// A speed typed between two codes and left shows the speed of its nearest code, and
// leaving it again moves nothing: the roll's 2.5 rpm shows 2.49375 (code 133, which the
// instrument runs), the tape window's rotating barrier's 100 rpm shows 99.99375. The drive
// runs what the field shows.
TEST_F(TLinkedAccessories, ASpeedLeftShowsItsCodesSpeedStaysWhenLeftAgainAndIsWhatTheDriveRuns)
{
    Connect({"--info-ms", "20", "--log-reports"});
    TCalibrateParam& c = CalibrateParam;
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    FilmInRange(roll);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    struct Case {
        const char* Name;
        TAccessoryWindow* Window;
        TRxSpinEdit* Entry;
        const char* Typed;
        double Shown;
        TStateField Field;
        TMotor& Drive;
    };
    const Case cases[] = {
        {"roll", roll, roll->edSpeed, "2.5", 2.49375, TStateField::RotatingBarrier, c.rotatingBarrier},
        {"tape window", tape, tape->edRotbarSpeed, "100", 99.99375, TStateField::RotatingBarrier, c.rotatingBarrier},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        k.Entry->SetText(k.Typed);
        k.Entry->Perform(WM_KILLFOCUS);
        EXPECT_EQ(k.Entry->GetText(), k.Entry->ValueText(k.Shown));
        for (int again = 0; again < 3; ++again) {
            k.Entry->Perform(WM_KILLFOCUS);
            EXPECT_EQ(k.Entry->GetText(), k.Entry->ValueText(k.Shown));
        }
        const std::size_t first = Emulator->Lines().size();
        k.Window->btnGo->Click();
        ASSERT_TRUE(Dialogs.Requests.empty());
        ASSERT_TRUE(RunsOver(first, k.Field, 10));
        EXPECT_NEAR(SpeedSince(first, k.Field, k.Drive), k.Shown, OneCode(k.Drive, k.Shown) / 4);
        k.Window->btnStop->Click();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        Dialogs.Requests.clear();
    }
}

// A doser rate the syringe's range no longer holds is refused at START, and the doser
// stands: 100 ml/min typed with the 15.4 mm syringe, then the manual window's injector of
// 4.6 mm (whose fastest rate is about 20.4 ml/min).
TEST_F(TLinkedAccessories, ADoserRateANarrowerSyringeLeavesOutsideIsRefusedAndTheDoserStands)
{
    Connect({"--info-ms", "20", "--log-reports"});
    TCalibrateParam& c = CalibrateParam;
    const double diameter = c.doser.GetSyringeDiameter();
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* manual = CreateForm<TFManualCtrl2>(nullptr);
    tape->edDoserSpeed->SetText("100");
    tape->edDoserSpeed->Perform(WM_KILLFOCUS);
    c.doser.SetSyringeDiameter(4.6);
    manual->UpdateDoserLimits();
    EXPECT_LT(tape->edDoserSpeed->GetMaxValue(), 21);
    const std::size_t first = Emulator->Lines().size();
    tape->btnGo->Click();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_NE(
        Dialogs.Requests[0].Text.find("Doser.Speed (ml/min) must be within " +
                                      tape->edDoserSpeed->BoundsText(c.doser.GetMinSpeed(), c.doser.GetMaxSpeed()) +
                                      ": " + tape->edDoserSpeed->GetText()),
        std::string::npos)
        << Dialogs.Requests[0].Text;
    EXPECT_EQ(Main->ProcessKind, pkNone);
    // Over the next reports the doser has not moved.
    ASSERT_TRUE(
        Application->ProcessMessagesUntil([&] { return Emulator->Lines().size() > first + 40; }, ConditionWaitMs));
    const std::vector<std::string> lines = Emulator->Lines();
    EXPECT_EQ(
        MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()}, TStateField::Doser).Reports, 0);
    c.doser.SetSyringeDiameter(diameter);
}

}  // namespace

namespace {

// The lines of a run's saved description that tell a change made during the run.
std::vector<std::string> ChangeLines(ISXDataSet* Set)
{
    std::vector<std::string> lines;
    const std::string text = TSXPropertyStr(Set, PropExperimentInfoStr).AsString();
    std::size_t at = 0;
    while ((at = text.find("Changed during the run at ", at)) != std::string::npos) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The roll turns while the operator types a new feedback speed and leaves the field: the
// speed goes to the running process and the run's saved set tells it, with the time into
// the run, beside the speed it started with. Leaving the field unchanged changes nothing
// and records nothing.
TEST_F(TLinkedAccessories, AFeedbackSpeedChangedDuringARollIsReadBackFromItsSavedSet)
{
    Connect({});
    auto* window = CreateForm<TFRollDepositionCtrl>(nullptr);
    FilmInRange(window);
    const std::string started = window->lblSpeedFeedback->GetCaption() + ": " + window->edSpeedFeedback->GetText();
    // Held at the run's second point, the roll is still turning whatever pace the program keeps.
    ASSERT_TRUE(Emulator->Control("hold-after IRDP 2"));
    window->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkRollDeposition);
    const std::string fileName = window->DataSet->GetFileName();
    ASSERT_TRUE(Emulator->WaitHeld());
    window->edSpeedExit(window->edSpeedFeedback);
    window->edSpeedFeedback->SetValue(2 * window->edSpeedFeedback->GetValue());
    window->edSpeedExit(window->edSpeedFeedback);
    const std::string changed = window->lblSpeedFeedback->GetCaption() + ": " + window->edSpeedFeedback->GetText();
    ASSERT_NE(changed, started);
    ASSERT_TRUE(Emulator->Control("go"));
    // The instrument runs the new speed: its word reached it during the run.
    const std::string code = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%08X",
                      static_cast<unsigned>(FieldSpeedCode(window->edSpeedFeedback, CalibrateParam.barrier1)));
        return std::string(text);
    }();
    EXPECT_TRUE(Received("0E 07 " + code));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs);

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
    EXPECT_NE(description.find(started + "\r\n"), std::string::npos) << description;
    const std::vector<std::string> lines = ChangeLines(loaded);
    ASSERT_EQ(lines.size(), 1u) << description;
    // "Changed during the run at <seconds> s: <caption>: <value>"
    EXPECT_EQ(lines[0].substr(lines[0].size() - changed.size()), changed);
    const double seconds = std::atof(lines[0].substr(std::string("Changed during the run at ").size()).c_str());
    EXPECT_GE(seconds, 0);
    EXPECT_NE(lines[0].find(" s: "), std::string::npos);
    UseDataSetManager.Release(loaded);
}

}  // namespace

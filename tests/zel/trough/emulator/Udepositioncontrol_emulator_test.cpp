// End to end: START in the deposition window goes through the real link module to the
// instrument emulator (the demonstration trough, sped up), which compresses the film to
// the set pressure, runs the strokes and reports their points; the window fills the
// deposition and pressure-control tables, enters the run in the register, drives both
// graphs and writes the data set to its file. A second run lets the compound run out
// against the maximum barrier step and goes on after the operator's two answers. On the
// start script's settings a fresh start carries three cycles, and a consumed film is
// renewed by film preparation, after which a deposition runs again. A film spread past its
// collapse cannot be brought down to the pressure: the deposition says so, and once the
// surface is aspirated and spread again a deposition runs to its end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DemoSettings.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/GatedFiler.h"
#include "kvc/KvChart.h"
#include "kvc/KvChartLineSeries.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorReports.h"
#include "zel/core/Notices.h"
#include "zel/core/Umsg.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Uisothermcontrol.h"

namespace {

class TLinkedDeposition : public TEmulatorProgramFixture {
protected:
    void TearDown() override
    {
        TEmulatorProgramFixture::TearDown();
        FDepFB = nullptr;
        FDepPosInfo = nullptr;
    }
    // The program against the emulator, with the deposition window set as an operator sets
    // it: one cycle of Y deposition at 35 mN/m between 50 and 20 mm, dipper and barriers
    // at full speed, with the isotherm plot, recorded in the register. The reserve of area
    // the barriers keep decides where the compound runs out.
    void Open(int WarningDeltaSquare = 15)
    {
        ASSERT_NO_FATAL_FAILURE(OpenFresh(WarningDeltaSquare));
        Window->cbbDepositionType->SetItemIndex(1);
        Window->cbbDepositionTypeClick(nullptr);
        Window->SENumCycles->SetValue(1);
        Window->SEPressure->SetValue(35);
        Window->SEBarrierSpeed->SetValue(Window->SEBarrierSpeed->GetMaxValue());
        Window->SEUpperLimit->SetValue(50);
        Window->SELowerLimit->SetValue(20);
        Window->SESpeedUp->SetValue(Window->SESpeedUp->GetMaxValue());
        Window->SESpeedDown->SetValue(Window->SESpeedDown->GetMaxValue());
        Window->SEWaitWhenUp->SetValue(2);
        Window->SEWaitWhenDown->SetValue(2);
        Window->CBIsotermControl->SetChecked(true);
        Window->chkRec->SetChecked(true);
    }
    // The program on the settings the start script writes into a fresh zel.ini.
    void OpenFresh(int WarningDeltaSquare = 15, const std::vector<std::string>& EmulatorOptions = {})
    {
        std::string settings = DemoTroughSettings();
        const std::string section = "[DepositionControl]\n";
        const std::size_t at = settings.find(section);
        ASSERT_NE(at, std::string::npos);
        settings.insert(at + section.size(), "WarningDeltaSquare=" + std::to_string(WarningDeltaSquare) + "\n");
        ASSERT_NO_FATAL_FAILURE(StartWith(settings, EmulatorOptions));
    }
    // The program on exactly the settings the start script writes, as the README starts it.
    void OpenDemo() { ASSERT_NO_FATAL_FAILURE(StartWith(DemoSettingsText(), {})); }
    void StartWith(const std::string& Settings, const std::vector<std::string>& EmulatorOptions)
    {
        // A run that waits for the operator is no silent device: the watchdog stays out.
        ASSERT_NO_FATAL_FAILURE(StartLinked(EmulatorOptions, "DeviceType=ZEL\n",
                                            "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + Settings));
        ExpSetup = CreateForm<TFExpSetup>(nullptr);
        FExpSetup = ExpSetup;
        FDepFB = CreateForm<TFDepFB>(nullptr);
        CreateForm<TFMsg>(nullptr);
        Window = CreateForm<TFDepositionCtrl>(nullptr);
        FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    }
    // A run of one type at one pressure as an operator types it on the start script's
    // stroke and plate, with the quickest speeds and a second's wait at either level.
    void SetQuickRun(int Type, double Pressure = 30)
    {
        Window->cbbDepositionType->SetItemIndex(Type);
        Window->cbbDepositionTypeClick(nullptr);
        Window->SEPressure->SetValue(Pressure);
        Window->SEBarrierSpeed->SetValue(Window->SEBarrierSpeed->GetMaxValue());
        Window->SESpeedUp->SetValue(Window->SESpeedUp->GetMaxValue());
        Window->SESpeedDown->SetValue(Window->SESpeedDown->GetMaxValue());
        Window->SEWaitWhenUp->SetValue(1);
        Window->SEWaitWhenDown->SetValue(1);
    }
    // One recorded cycle of Y at 30 mN/m over a 10 mm stroke with the dipper at 10 mm/min
    // and no waits, the barriers at BarrierSpeed.
    void SetSlowStrokeRun(double BarrierSpeed)
    {
        SetQuickRun(1, 30);
        Window->SEBarrierSpeed->SetValue(BarrierSpeed);
        Window->SENumCycles->SetValue(1);
        Window->SEUpperLimit->SetValue(50);
        Window->SELowerLimit->SetValue(40);
        Window->SESpeedUp->SetValue(10);
        Window->SESpeedDown->SetValue(10);
        Window->SEWaitWhenUp->SetValue(0);
        Window->SEWaitWhenDown->SetValue(0);
        Window->chkRec->SetChecked(true);
    }
    void SetYRun(int Cycles)
    {
        SetQuickRun(1);
        Window->SENumCycles->SetValue(Cycles);
    }
    bool Shows(const std::string& Text)
    {
        return Application->ProcessMessagesUntil([&] { return Count(Text) > 0; }, ConditionWaitMs);
    }
    bool WaitIdle()
    {
        return Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs);
    }
    // The barrier position the window allows: the calibrated least area and the reserve.
    static double MaxBarrierStep(int WarningDeltaSquare)
    {
        TCalibrateParam& c = CalibrateParam;
        return c.surface.AreaToPosition(c.surface.GetSquareMin() + WarningDeltaSquare);
    }
    // The saved set of a three-cycle Y run at 30 mN/m that ran to its end: six layers of
    // 15 cm² each, taken at the held pressure.
    static void ExpectSixLayersAt30(const std::string& FileName)
    {
        ISXDataSet* loaded = LoadDataSet(FileName);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed");
        TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
        EXPECT_TRUE(deposition.Valid);
        const int rows = deposition.Valid ? deposition.GetNumRows() : 0;
        EXPECT_GT(rows, 30);
        if (rows > 30) {
            EXPECT_NEAR(deposition.GetData(8, rows - 1), 6, 0.02);
            EXPECT_NEAR(deposition.GetData(2, rows - 1), 90, 9);
            EXPECT_NEAR(deposition.GetData(4, rows - 1), 30, 0.5);
        }
        UseDataSetManager.Release(loaded);
    }
    TFExpSetup* ExpSetup = nullptr;
    TFDepositionCtrl* Window = nullptr;
};

TEST_F(TLinkedDeposition, OneCycleOfYDepositionEndsByItselfWithEveryRowSaved)
{
    Open();
    // The graph hears of rows less often than they come.
    AppSettings.UpdateReceivedDataInterval = 1000;
    // What the status line says as each stroke begins, taken as the window handles the
    // stroke notice: on a busy machine the run may end before the test looks again.
    auto announced = std::make_shared<std::vector<std::string>>();
    NoticeDispatcher().Register(Window, hlnDepositionStroke, [window = Window, announced](LPARAM Payload) {
        window->ProcessStarted(NoticeNumber(Payload));
        announced->push_back((*window->StatusLines)[1]);
    });
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    ASSERT_NE(Window->DataSet, nullptr);
    const std::string fileName = Window->DataSet->GetFileName();
    TFGraph* depositionGraph = Window->DepGraph;
    TFGraph* isothermGraph = Window->IsoGraph;
    ASSERT_NE(depositionGraph, nullptr);
    ASSERT_NE(isothermGraph, nullptr);

    // Both strokes announced from 0; the run ends by itself after the second one's end.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(*announced, (std::vector<std::string>{"Stroke: 1", "Stroke: 2"}));
    EXPECT_EQ(Window->StrokeIndex, 1);
    Application->ProcessMessages();
    ASSERT_FALSE(Dialogs.Requests.empty());
    EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_EQ((*Window->StatusLines)[1], "Completed!");
    // The register lists the run.
    EXPECT_EQ(ExpSetup->ExpTable.Count(), 1);

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
    TPTableData control(loaded->FindField(ZelTableCategory, "Pressure control"));
    ASSERT_TRUE(deposition.Valid);
    ASSERT_TRUE(control.Valid);
    const int rows = deposition.GetNumRows();
    // Two strokes of 30 mm at 120 mm/min and two pauses of 2 s: 34 s with a point a second.
    ASSERT_GE(rows, 30);
    EXPECT_GE(control.GetNumRows(), rows);
    const double maxArea = CalibrateParam.surface.PositionToArea(MaxBarrierStep(15), MaxBarrierStep(15));
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        // The barriers held the pressure and kept within their allowed step.
        EXPECT_NEAR(deposition.GetData(4, r), 35, 0.5);
        EXPECT_GT(deposition.GetData(1, r), maxArea - 0.01);
        if (r > 0) {
            EXPECT_GT(deposition.GetData(5, r), deposition.GetData(5, r - 1));
        }
    }
    // The substrate took film: the trough area fell and the transfer grew.
    EXPECT_LT(deposition.GetData(1, rows - 1), deposition.GetData(1, 0) - 10);
    EXPECT_GT(deposition.GetData(7, rows - 1), deposition.GetData(7, 2));
    // The layer coordinate runs from the first stroke's start through both strokes: it
    // never falls, and rows inside a stroke lie between its whole numbers.
    EXPECT_NEAR(deposition.GetData(8, 0), 0, 0.1);
    EXPECT_GE(deposition.GetData(8, rows - 1), 1);
    int inside = 0;
    for (int r = 1; r < rows; ++r) {
        EXPECT_GE(deposition.GetData(8, r), deposition.GetData(8, r - 1) - 1e-6) << r;
        const double z = deposition.GetData(8, r);
        if (z - std::floor(z) > 0.1 && z - std::floor(z) < 0.9) ++inside;
    }
    EXPECT_GE(inside, rows / 4);
    // The graph shows every row of the table it was bound to.
    ASSERT_TRUE(GraphManager.IsAlive(depositionGraph));
    ASSERT_TRUE(GraphManager.IsAlive(isothermGraph));
    ASSERT_NE(depositionGraph->Table, nullptr);
    ASSERT_FALSE(depositionGraph->AxisLeft.Lines.empty());
    KVC::TKvLineSeries* series =
        depositionGraph->Chart->LineSeries()->GetItem(depositionGraph->AxisLeft.Lines[0].SeriesIndex);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetCount(), rows);
    UseDataSetManager.Release(loaded);
}

// The substrate area and the stroke are the start script's; the operator picks the type and
// types the pressure, the speeds and the waits. A perfect transfer covers the emulator's
// plate once per layer: R/Z reads 1 whether every stroke lays a layer (Y) or every other one
// (X going down, Z going up). An emulator with a plate of another width takes that width
// times the stroke as its area.
struct TTransferCase {
    const char* Name;
    int Type;
    double Layers;        // after one cycle
    const char* WidthMm;  // the emulator's option, or none
    double PlateArea;     // typed over the start script's, or 0
};

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TTransferCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TLinkedDepositionType : public TLinkedDeposition, public ::testing::WithParamInterface<TTransferCase> {};

TEST_P(TLinkedDepositionType, AFreshStartReadsATransferRatioNearOneForEveryType)
{
    const TTransferCase& c = GetParam();
    std::vector<std::string> options;
    if (c.WidthMm) options = {"--substrate-width", c.WidthMm};
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, options));
    EXPECT_EQ(Window->SEPlateArea->GetValue(), 750);
    EXPECT_EQ(Window->SEUpperLimit->GetValue(), 50);
    EXPECT_EQ(Window->SELowerLimit->GetValue(), 20);
    if (c.PlateArea > 0) Window->SEPlateArea->SetValue(c.PlateArea);
    const double takenPerLayer = 2 * Window->SEPlateArea->GetValue() / 100;  // cm²
    SetQuickRun(c.Type);
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Window->DataSet->GetFileName();
    ASSERT_TRUE(WaitIdle());
    Application->ProcessMessages();

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(deposition.Valid);
    const int rows = deposition.GetNumRows();
    ASSERT_GT(rows, 20);
    // The film the plate took is the trough area given up at the held pressure.
    EXPECT_NEAR(deposition.GetData(2, rows - 1), takenPerLayer * c.Layers, 0.1 * takenPerLayer * c.Layers);
    EXPECT_NEAR(deposition.GetData(8, rows - 1), c.Layers, 0.02);
    EXPECT_NEAR(deposition.GetData(7, rows - 1), c.Layers, 0.2 * c.Layers);
    EXPECT_GE(deposition.GetData(9, rows - 1), 0.8);
    EXPECT_LE(deposition.GetData(9, rows - 1), 1.2);
    // The transfer counts from the first stroke's start: once the substrate is under way,
    // every row reads 1 within what the barriers' chase of the pressure leaves.
    EXPECT_EQ(deposition.GetData(8, 0), 0);
    for (int r = 0; r < rows; ++r)
        if (deposition.GetData(8, r) > 0.1) {
            EXPECT_NEAR(deposition.GetData(9, r), 1, 0.05) << r;
        }
    UseDataSetManager.Release(loaded);
}

INSTANTIATE_TEST_SUITE_P(Type, TLinkedDepositionType,
                         ::testing::Values(TTransferCase{"Y", 1, 2, nullptr, 0}, TTransferCase{"X", 0, 1, nullptr, 0},
                                           TTransferCase{"Z", 2, 1, nullptr, 0},
                                           TTransferCase{"YOnAPlate10mmWide", 1, 2, "10", 300}),
                         [](const ::testing::TestParamInfo<TTransferCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST_F(TLinkedDeposition, ConsumedCompoundReturnsTheBarriersAndTheRunGoesOn)
{
    // At 35 mN/m the film covers 163 cm² and each stroke takes 15 cm² of it. 117 cm² of
    // reserve above the least area of 22.5 cm²: the first stroke's film is there, the
    // second runs out of it.
    Open(117);
    Dialogs.Answer(mrYes);
    Window->BBGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    // The box waits for the instrument's word that the barriers are back.
    ASSERT_TRUE(Application->ProcessMessagesUntil([] { return FMsg->btnOk->GetEnabled() && FMsg->GetVisible(); },
                                                  ConditionWaitMs));
    EXPECT_EQ(Dialogs.Requests.at(0).Text, "Compound is consumed.\nReturn barrier to start position?");
    EXPECT_TRUE(Window->Continuing);
    EXPECT_EQ(Window->StrokeIndex, 1);
    const int kept = Window->DepTable->GetNumRows();
    ASSERT_GT(kept, 0);
    EXPECT_EQ(Window->TransferBefore, Window->DepTable->GetData(7, kept - 1));
    // The operator has spread compound again: the interrupted stroke runs to the end.
    FMsg->btnOk->Click();
    ASSERT_TRUE(WaitIdle());
    Application->ProcessMessages();
    EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(deposition.Valid);
    const int rows = deposition.GetNumRows();
    ASSERT_GT(rows, kept + 10);
    // The barriers never closed beyond the step the reserve allows.
    const double leastArea = CalibrateParam.surface.PositionToArea(MaxBarrierStep(117), MaxBarrierStep(117));
    for (int r = 0; r < rows; ++r) EXPECT_GT(deposition.GetData(1, r), leastArea - 0.01) << r;
    // The transfer goes on from where it stood.
    EXPECT_NEAR(deposition.GetData(7, kept), deposition.GetData(7, kept - 1), 0.05);
    EXPECT_GT(deposition.GetData(7, rows - 1), deposition.GetData(7, kept - 1));
    UseDataSetManager.Release(loaded);
}

// The rows a run should save, from the emulator's own reports: the time (s) of every point
// from the first stroke's announcement on, less the points of a stroke the compound ran
// out in and of the wait that followed, up to the announcement of that stroke's new run.
// Stroke gives the stroke the compound ran out in, or -1.
std::vector<double> PointTimesToKeep(const std::vector<std::string>& Lines, int& Stroke)
{
    std::vector<double> times;
    std::vector<std::size_t> strokeStarts;
    bool recording = false;
    int running = -1;
    Stroke = -1;
    for (const std::string& line : Lines) {
        std::istringstream in(line);
        std::string report, word, value;
        double us = 0;
        if (!(in >> report >> us >> word) || report != "report") continue;
        if (word == "M05" && (in >> value)) {
            running = static_cast<int>(std::strtoul(value.c_str(), nullptr, 16));
            if (static_cast<std::size_t>(running) >= strokeStarts.size()) strokeStarts.resize(running + 1);
            strokeStarts[static_cast<std::size_t>(running)] = times.size();
            recording = true;
        } else if (word == "M08" && recording && running >= 0) {
            Stroke = running;
            times.resize(strokeStarts[static_cast<std::size_t>(running)]);
            recording = false;
        } else if (word == "IDEP" && recording) {
            std::string b1, dipper, balance, tenths;
            if (in >> b1 >> dipper >> balance >> tenths)
                times.push_back(std::strtoul(tenths.c_str(), nullptr, 16) * 0.1);
        }
    }
    return times;
}

// The compound runs out in a stroke of an X, Y or Z run, the operator goes on, and the run
// completes. The saved deposition table holds exactly the points the emulator reported for
// the strokes it completed and for the stroke's new run: none of the interrupted stroke's,
// the points at its turn included. The transfer goes on from the last row of the last
// completed stroke. One test per run type and reserve.
//
// At 35 mN/m the film covers 162.6 cm², each stroke that lays a layer takes 15 cm², and
// the barriers keep 22.5 cm² and the reserve: X and Z lay their layers on strokes 0
// and 2, Y on every stroke. Going on, the film is spread again to what lifts off on the
// open trough, 184.3 cm² at 35 mN/m, which carries the strokes left.
struct TInterruptedRun {
    int Type;
    int Reserve;  // cm²
    int Stroke;   // the compound runs out in it
};

const TInterruptedRun InterruptedRuns[] = {{1, 113, 1}, {1, 101, 2}, {0, 117, 2}, {2, 117, 2}, {0, 128, 0}};

class TLinkedDepositionContinued : public TLinkedDeposition, public ::testing::WithParamInterface<TInterruptedRun> {};

TEST_P(TLinkedDepositionContinued, AContinuedRunSavesTheCompletedStrokesAndTheNewRunOfTheInterruptedOne)
{
    const TInterruptedRun& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenFresh(c.Reserve, {"--log-reports"}));
    SetQuickRun(c.Type, 35);
    Window->SENumCycles->SetValue(2);
    Dialogs.Answer(mrYes);
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Window->DataSet->GetFileName();
    ASSERT_TRUE(Application->ProcessMessagesUntil([] { return FMsg->btnOk->GetEnabled() && FMsg->GetVisible(); },
                                                  ConditionWaitMs));
    EXPECT_EQ(Window->StrokeIndex, c.Stroke);
    const int kept = Window->DepTable->GetNumRows();
    const double transferBefore = Window->TransferBefore;
    FMsg->btnOk->Click();
    ASSERT_TRUE(WaitIdle());
    Application->ProcessMessages();
    EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
    ASSERT_TRUE(Emulator->WaitFor(
        [](const std::vector<std::string>& Lines) {
            return std::any_of(Lines.begin(), Lines.end(),
                               [](const std::string& L) { return L.find(" M06 0003") != std::string::npos; });
        },
        ConditionWaitMs));

    int consumedIn = -1;
    const std::vector<double> times = PointTimesToKeep(Emulator->Lines(), consumedIn);
    EXPECT_EQ(consumedIn, c.Stroke);
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(deposition.Valid);
    ASSERT_EQ(deposition.GetNumRows(), static_cast<int>(times.size()));
    for (int r = 0; r < deposition.GetNumRows(); ++r)
        EXPECT_NEAR(deposition.GetData(5, r), times[static_cast<std::size_t>(r)], 1e-3) << r;
    // The rows kept at the continuation are those of the strokes before the interrupted one.
    std::vector<std::string> untilConsumed;
    for (const std::string& line : Emulator->Lines()) {
        untilConsumed.push_back(line);
        if (line.find(" M08 0000") != std::string::npos) break;
    }
    int stroke = -1;
    EXPECT_EQ(kept, static_cast<int>(PointTimesToKeep(untilConsumed, stroke).size()));
    EXPECT_EQ(kept == 0, c.Stroke == 0);
    // The transfer reached by the last completed stroke, and the new run goes on from it.
    ASSERT_LT(kept, deposition.GetNumRows());
    EXPECT_FLOAT_EQ(static_cast<float>(transferBefore), kept > 0 ? deposition.GetData(7, kept - 1) : 0.0F);
    EXPECT_FLOAT_EQ(deposition.GetData(7, kept), static_cast<float>(transferBefore));
    EXPECT_GT(deposition.GetData(7, deposition.GetNumRows() - 1), deposition.GetData(7, kept) + 0.5);
    UseDataSetManager.Release(loaded);
}

INSTANTIATE_TEST_SUITE_P(Run, TLinkedDepositionContinued, ::testing::ValuesIn(InterruptedRuns),
                         [](const ::testing::TestParamInfo<TInterruptedRun>& Info) {
                             return "Type" + std::to_string(Info.param.Type) + "Reserve" +
                                    std::to_string(Info.param.Reserve);
                         });

// The compound runs out and the operator does not go on: the run ends as consumed, in one
// box after the question and never as completed, and its rows reload from the register.
TEST_F(TLinkedDeposition, ConsumedCompoundNotContinuedEndsTheRunWithItsOwnWords)
{
    // 128 cm² of reserve leaves less film than the first stroke takes.
    Open(128);
    Dialogs.Answer(mrNo);
    Window->BBGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    TFGraph* depositionGraph = Window->DepGraph;
    ASSERT_TRUE(WaitIdle());
    const char* consumed = "Process ended: the compound is consumed and the run was not continued.";
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count(consumed) == 1; }, ConditionWaitMs));
    Application->ProcessMessages();
    std::vector<std::string> texts;
    for (const TDialogRequest& r : Dialogs.Requests) texts.push_back(r.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Compound is consumed.\nReturn barrier to start position?", consumed}));
    EXPECT_EQ((*Window->StatusLines)[1], "Compound consumed!");
    EXPECT_TRUE(Window->BBGo->GetVisible());

    // The register lists the run.
    ASSERT_EQ(ExpSetup->ExpTable.Count(), 1);
    EXPECT_EQ(ExpSetup->ExpTable.Record(0).FileName, fileName);
    ISXDataSet* loaded = LoadDataSet(ExpSetup->ExpTable.Record(0).FileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Compound consumed");
    TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(deposition.Valid);
    EXPECT_GT(deposition.GetNumRows(), 0);
    ASSERT_TRUE(GraphManager.IsAlive(depositionGraph));
    ASSERT_NE(depositionGraph->Table, nullptr);
    EXPECT_EQ(deposition.GetNumRows(), TPTableData(depositionGraph->Table).GetNumRows());
    UseDataSetManager.Release(loaded);
}

// What the instrument reported of a run's held pressure: each point it sent from a stroke's
// announcement on while the substrate took film (phases 1 to 4), as the balance reads it,
// against 30 mN/m within 1 mN/m: the stroke the film first left the band in, and the
// lowest reading with the stroke it came in (strokes counted from 1; 0 when none). Points
// gives how many points from the first announcement on the run took (-1: every one).
struct TReportedLapse {
    int FirstLeft = 0;
    int LowestIn = 0;
    double Lowest = 0;
    int Judged = 0;  // points judged
};

TReportedLapse ReportedLapse(const std::vector<std::string>& Lines, int Points = -1)
{
    TReportedLapse lapse;
    int stroke = -1;
    for (const std::string& line : Lines) {
        std::istringstream in(line);
        std::string report, word;
        double us = 0;
        if (!(in >> report >> us >> word) || report != "report") continue;
        std::string value;
        if (word == "M05" && (in >> value)) stroke = static_cast<int>(std::strtoul(value.c_str(), nullptr, 16));
        std::string b1, dipper, balance, tenths, pause, phase;
        if (word != "IDEP" || stroke < 0 || !(in >> b1 >> dipper >> balance >> tenths >> pause >> phase)) continue;
        if (Points >= 0 && Points-- == 0) break;
        const unsigned long p = std::strtoul(phase.c_str(), nullptr, 16);
        if (p < 1 || p > 4) continue;
        ++lapse.Judged;
        // The demonstration balance: 11296 counts on clean water, 100 fewer per mN/m.
        const double pressure = (11296.0 - static_cast<double>(std::strtoul(balance.c_str(), nullptr, 16))) / 100;
        if (pressure >= 29 - 0.0005) continue;
        if (lapse.FirstLeft == 0) lapse.FirstLeft = stroke + 1;
        if (lapse.LowestIn == 0 || pressure < lapse.Lowest) {
            lapse.Lowest = pressure;
            lapse.LowestIn = stroke + 1;
        }
    }
    return lapse;
}

// The held pressure's account as the run tells it, from what the instrument reported.
std::string LapseDetail(const TReportedLapse& Lapse)
{
    char lowest[32];
    std::snprintf(lowest, sizeof lowest, "%.3f", Lapse.Lowest);
    const std::string first = "stroke " + std::to_string(Lapse.FirstLeft);
    const std::string in = "stroke " + std::to_string(Lapse.LowestIn);
    if (Lapse.FirstLeft == Lapse.LowestIn) return "in " + first + ", lowest " + lowest + " mN/m";
    return "left in " + first + ", lowest " + lowest + " mN/m in " + in;
}

std::string LapseAccount(const TReportedLapse& Lapse)
{
    char lowest[32];
    std::snprintf(lowest, sizeof lowest, "%.3f", Lapse.Lowest);
    const std::string first = "stroke " + std::to_string(Lapse.FirstLeft);
    const std::string in = "stroke " + std::to_string(Lapse.LowestIn);
    const std::string went = Lapse.FirstLeft == Lapse.LowestIn
                                 ? "in " + first + " it fell to " + lowest + " mN/m"
                                 : "it left the band in " + first + " and fell to " + lowest + " mN/m in " + in;
    return "he film pressure was not held within 30.000 ± 1.000 mN/m: " + went +
           ". The film was not deposited at the pressure asked.";
}

// The barriers hold the film at the pressure sent only as fast as they close. One cycle
// of Y at 30 mN/m over a 10 mm stroke with the dipper at 10 mm/min, twice on one film:
// with the barriers at their top speed the pressure holds and the run completes; at the
// window's own barrier speed the substrate takes film faster than the barriers give it
// back, the pressure falls in the first stroke, and the run ends as "Pressure not held"
// with the stroke it first fell in and the lowest pressure with its stroke, as the
// instrument reported them, in its status line, its one box and its saved set's end. The
// first run leaves the film at the pressure, so the second one starts its strokes at once.
TEST_F(TLinkedDeposition, ABarrierSpeedThatCannotHoldThePressureEndsThePressureNotHeld)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, {"--log-reports"}));
    const double windowSpeed = Window->SEBarrierSpeed->GetValue();
    for (const bool topSpeed : {true, false}) {
        SCOPED_TRACE(topSpeed ? "the barriers' top speed" : "the window's barrier speed");
        Dialogs.Requests.clear();
        SetSlowStrokeRun(topSpeed ? Window->SEBarrierSpeed->GetMaxValue() : windowSpeed);
        const std::size_t first = Emulator->Lines().size();
        Window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkDeposition);
        const std::string fileName = Window->DataSet->GetFileName();
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
        Application->ProcessMessages();
        EXPECT_EQ(Window->StrokeIndex, 1);

        // The saved set, read back from the disk, and the lowest pressure its rows show.
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
        ASSERT_TRUE(deposition.Valid);
        ASSERT_GT(deposition.GetNumRows(), 10);
        float lowest = deposition.GetData(4, 0);
        for (int r = 0; r < deposition.GetNumRows(); ++r) lowest = std::min(lowest, deposition.GetData(4, r));
        const std::string kept = TSXPropertyStr(loaded, PropRunEnd).AsString();
        const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
        UseDataSetManager.Release(loaded);
        if (topSpeed) {
            EXPECT_GT(lowest, 29);
            EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
            EXPECT_EQ((*Window->StatusLines)[1], "Completed!");
            EXPECT_EQ(kept, "Completed");
            EXPECT_NE(description.find("Run end: Completed\r\n"), std::string::npos) << description;
        } else {
            EXPECT_LT(lowest, 25);
            // The instrument's finished report of the last stroke came after every point.
            ASSERT_TRUE(Emulator->WaitFor(
                [first](const std::vector<std::string>& Lines) {
                    return std::any_of(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, Lines.size())),
                                       Lines.end(),
                                       [](const std::string& L) { return L.find(" M06 0001") != std::string::npos; });
                },
                ConditionWaitMs));
            const std::vector<std::string> lines = Emulator->Lines();
            const TReportedLapse lapse =
                ReportedLapse({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()});
            // The film fell in the first stroke, to the lowest pressure the saved rows show;
            // whichever stroke that came in is named.
            EXPECT_EQ(lapse.FirstLeft, 1);
            EXPECT_NEAR(lapse.Lowest, lowest, 1e-3);
            const std::string detail = LapseDetail(lapse);
            EXPECT_EQ(Count("Process completed!"), 0);
            EXPECT_EQ(Dialogs.Requests.back().Text, "Process ended: t" + LapseAccount(lapse));
            EXPECT_EQ((*Window->StatusLines)[1], "Pressure not held! (" + detail + ")");
            EXPECT_EQ(kept, "Pressure not held");
            EXPECT_NE(description.find("Run end: Pressure not held (" + detail + ")\r\n"), std::string::npos)
                << description;
        }
        // Either way the run is in the register.
        int listed = 0;
        for (int r = 0; r < ExpSetup->ExpTable.Count(); ++r)
            listed += ExpSetup->ExpTable.Record(r).FileName == fileName;
        EXPECT_EQ(listed, 1);
    }
}

// A deposition stopped after its film left the pressure keeps that lapse beside "Stopped":
// in its status line, its one box, its saved end and its description, read back from the
// disk, naming the stroke and the lowest pressure the instrument reported. One cycle of Y
// at 30 mN/m over a 10 mm stroke at 10 mm/min: at the window's own barrier speed the film
// falls in the first stroke; at the barriers' top speed it holds and the stop is only a
// stop. The instrument freezes at the 40th (41st) point of the first stroke and the program
// takes every point up to there before Stop: the run is judged on exactly those.
TEST_F(TLinkedDeposition, AStoppedDepositionWhoseFilmLeftItsPressureKeepsTheLapseBesideStopped)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, {"--log-reports"}));
    const double windowSpeed = Window->SEBarrierSpeed->GetValue();
    for (const bool topSpeed : {true, false}) {
        SCOPED_TRACE(topSpeed ? "the barriers' top speed" : "the window's barrier speed");
        Dialogs.Requests.clear();
        SetSlowStrokeRun(topSpeed ? Window->SEBarrierSpeed->GetMaxValue() : windowSpeed);
        const std::size_t first = Emulator->Lines().size();
        // Each run's own hold (a control line is done once its own echo shows).
        const int points = topSpeed ? 40 : 41;
        ASSERT_TRUE(Emulator->Control("hold-after M05 1 IDEP " + std::to_string(points)));
        Window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkDeposition);
        const std::string fileName = Window->DataSet->GetFileName();
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return Window->DepTable && Window->DepTable->GetNumRows() >= points; }, ConditionWaitMs));
        ASSERT_EQ(Window->StrokeIndex, 0);
        Window->BBStop->Click();
        // Every report up to the hold is in the emulator's log once it says it held.
        ASSERT_TRUE(Emulator->WaitFor(
            [first](const std::vector<std::string>& Lines) {
                return std::find(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, Lines.size())),
                                 Lines.end(), "held") != Lines.end();
            },
            ConditionWaitMs));
        const std::vector<std::string> lines = Emulator->Lines();
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(WaitIdle());
        Application->ProcessMessages();

        const TReportedLapse lapse =
            ReportedLapse({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()}, points);
        ASSERT_GE(lapse.Judged, 30);
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        TPTableData deposition(loaded->FindField(ZelTableCategory, "Deposition"));
        EXPECT_TRUE(deposition.Valid);
        EXPECT_EQ(deposition.Valid ? deposition.GetNumRows() : 0, points);
        const std::string kept = TSXPropertyStr(loaded, PropRunEnd).AsString();
        const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
        UseDataSetManager.Release(loaded);
        EXPECT_EQ(Count("Process completed!"), 0);
        if (topSpeed) {
            EXPECT_EQ(lapse.FirstLeft, 0);
            EXPECT_EQ(Dialogs.Requests.back().Text, "Process stopped before its end.");
            EXPECT_EQ((*Window->StatusLines)[1], "Stopped!");
            EXPECT_EQ(kept, "Stopped");
            EXPECT_NE(description.find("Run end: Stopped\r\n"), std::string::npos) << description;
        } else {
            ASSERT_EQ(lapse.FirstLeft, 1);
            EXPECT_LT(lapse.Lowest, 28);
            const std::string detail = LapseDetail(lapse);
            EXPECT_EQ(Dialogs.Requests.back().Text, "Process stopped before its end.\nT" + LapseAccount(lapse));
            EXPECT_EQ((*Window->StatusLines)[1], "Stopped! Pressure not held! (" + detail + ")");
            EXPECT_EQ(kept, "Stopped, pressure not held");
            EXPECT_NE(description.find("Run end: Stopped, pressure not held (" + detail + ")\r\n"), std::string::npos)
                << description;
        }
    }
}

// Three cycles of Y at 30 mN/m at the window's own barrier speed: the film leaves the band
// in one stroke and falls lowest in a later one. The run's end names both strokes and the
// lowest pressure where the instrument reported them, in its box, status line, saved end
// and description read back from the disk. At the barriers' top speed the same run holds
// its pressure and completes.
TEST_F(TLinkedDeposition, AThreeCycleRunWhoseFilmLeftItsPressureNamesTheStrokesWhereItHappened)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, {"--log-reports"}));
    const double windowSpeed = Window->SEBarrierSpeed->GetValue();
    for (const bool topSpeed : {true, false}) {
        SCOPED_TRACE(topSpeed ? "the barriers' top speed" : "the window's barrier speed");
        Dialogs.Requests.clear();
        SetYRun(3);
        Window->SEBarrierSpeed->SetValue(topSpeed ? Window->SEBarrierSpeed->GetMaxValue() : windowSpeed);
        Window->chkRec->SetChecked(true);
        const std::size_t first = Emulator->Lines().size();
        Window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkDeposition);
        const std::string fileName = Window->DataSet->GetFileName();
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
        Application->ProcessMessages();
        // The instrument's finished report of the last stroke came after every point.
        ASSERT_TRUE(Emulator->WaitFor(
            [first](const std::vector<std::string>& Lines) {
                return std::any_of(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, Lines.size())),
                                   Lines.end(),
                                   [](const std::string& L) { return L.find(" M06 0005") != std::string::npos; });
            },
            ConditionWaitMs));
        EXPECT_EQ(Window->StrokeIndex, 5);

        const std::vector<std::string> lines = Emulator->Lines();
        const TReportedLapse lapse = ReportedLapse({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()});
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        const std::string kept = TSXPropertyStr(loaded, PropRunEnd).AsString();
        const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
        UseDataSetManager.Release(loaded);
        if (topSpeed) {
            EXPECT_EQ(lapse.FirstLeft, 0);
            EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
            EXPECT_EQ(kept, "Completed");
            continue;
        }
        // The film first left the band in one stroke and read lowest in another.
        ASSERT_GT(lapse.FirstLeft, 0);
        EXPECT_GT(lapse.LowestIn, lapse.FirstLeft);
        const std::string detail = LapseDetail(lapse);
        EXPECT_EQ(Count("Process completed!"), 0);
        EXPECT_EQ(Dialogs.Requests.back().Text, "Process ended: t" + LapseAccount(lapse));
        EXPECT_EQ((*Window->StatusLines)[1], "Pressure not held! (" + detail + ")");
        EXPECT_EQ(kept, "Pressure not held");
        EXPECT_NE(description.find("Run end: Pressure not held (" + detail + ")\r\n"), std::string::npos)
            << description;
    }
}

// The dipper position window names no depth and no area it has not been given: from START
// until the run's first point the dipper and area bars show a dash in grey (neither the
// last run's position nor the depth of a position of 0 between levels at 50 and 20 mm,
// "Dip: 166.7%"), and from the first point on they show the reported position. A START asks
// the instrument's date last of its queries, then sends its values and its start word: a
// first run shows how many; the instrument freezes right after it took the second run's
// start word, before its first point.
TEST_F(TLinkedDeposition, TheDipperPositionWindowShowsADashUntilTheFirstPoint)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, {"--log-reports"}));
    SetYRun(1);
    // The frames after the date query up to the start word.
    const auto framesOfAStart = [&](std::size_t First) {
        const std::vector<std::string> lines = Emulator->Lines();
        int frames = -1;
        for (std::size_t i = First; i < lines.size(); ++i) {
            if (lines[i].rfind("frame ", 0) != 0) continue;
            if (lines[i].find(" 02 FC$") != std::string::npos) {
                frames = 0;
                continue;
            }
            if (frames >= 0) ++frames;
            if (frames >= 0 && lines[i].find(" 06 02$") != std::string::npos) return frames;
        }
        return 0;
    };
    const std::size_t first = Emulator->Lines().size();
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    ASSERT_TRUE(WaitIdle());
    const int frames = framesOfAStart(first);
    ASSERT_GT(frames, 10);
    EXPECT_TRUE(FDepPosInfo->DipPosRead);

    const std::size_t second = Emulator->Lines().size();
    ASSERT_TRUE(Emulator->Control("hold-after KOK!2024-03-01 1 KOK! " + std::to_string(frames)));
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    ASSERT_TRUE(Emulator->WaitFor(
        [second](const std::vector<std::string>& Lines) {
            return std::find(Lines.begin() + static_cast<std::ptrdiff_t>(std::min(second, Lines.size())), Lines.end(),
                             "held") != Lines.end();
        },
        ConditionWaitMs));
    Application->ProcessMessages();
    ASSERT_EQ(framesOfAStart(second), frames);
    ASSERT_TRUE(FDepPosInfo->GetVisible());
    EXPECT_EQ(FDepPosInfo->DipBar().Caption, "Dip: -");
    EXPECT_EQ(FDepPosInfo->WorkAreaBar().Caption, "Work area: -");
    EXPECT_EQ(FDepPosInfo->StepBar().Caption, "Layer: 0% (1 of 2)");
    for (KVC::TKvBufferedImage* view : {FDepPosInfo->imgDipPos, FDepPosInfo->imgWorkArea}) {
        const TCanvas* canvas = view->Buffer().Canvas();
        EXPECT_EQ(canvas->GetPixel(2, 3), clGray);
        EXPECT_EQ(canvas->GetPixel(2, view->Buffer().GetHeight() - 4), clGray);
    }

    // The control: the instrument speaks, and the first point's position shows.
    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_TRUE(Application->ProcessMessagesUntil([] { return FDepPosInfo->DipPosRead; }, ConditionWaitMs));
    std::vector<int> reported;
    const std::vector<std::string> lines = Emulator->Lines();
    for (std::size_t i = second; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string report, word, b1, dipper;
        double us = 0;
        if ((in >> report >> us >> word >> b1 >> dipper) && report == "report" && word == "IDEP")
            reported.push_back(static_cast<int>(std::strtoul(dipper.c_str(), nullptr, 16)));
    }
    EXPECT_NE(std::find(reported.begin(), reported.end(), FDepPosInfo->DipPos), reported.end());
    EXPECT_NE(FDepPosInfo->DipBar().Caption, "Dip: -");
    EXPECT_NE(FDepPosInfo->WorkAreaBar().Caption, "Work area: -");
    Window->BBStop->Click();
    ASSERT_TRUE(WaitIdle());
}

// A fresh start on the start script's settings: the film spread and the plate carry a
// three-cycle Y deposition at 30 mN/m to its end within the barriers' default reserve.
TEST_F(TLinkedDeposition, AFreshDemonstrationTroughCarriesThreeCyclesOfYAt30)
{
    ASSERT_NO_FATAL_FAILURE(OpenDemo());
    EXPECT_EQ(Window->SEPlateArea->GetValue(), 750);
    SetYRun(3);
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Window->DataSet->GetFileName();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Shows("Process completed!"));
    EXPECT_EQ(Count("Compound is consumed.\nReturn barrier to start position?"), 0);
    EXPECT_EQ(Window->StrokeIndex, 5);

    ExpectSixLayersAt30(fileName);
}

// A barrier speed typed in the isotherm or the deposition window and left shows the speed of
// the code the barriers then run, they run it as the instrument's own reports show, and the
// run's saved set records it: on the demonstration trough 10.0 mm/min closing goes out as
// code 33 per barrier, 9.9 mm/min; 1.3 as code 4, 1.2 mm/min.
TEST_F(TLinkedDeposition, ATypedBarrierSpeedShowsRunsAndIsSavedAsTheSpeedOfItsCode)
{
    ASSERT_NO_FATAL_FAILURE(OpenFresh(15, {"--info-ms", "20", "--log-reports"}));
    SetYRun(1);
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    isotherm->cbbRecOptions->SetItemIndex(1);  // from start to stop
    isotherm->IsothermParamChanged(nullptr);
    isotherm->chkRec->SetChecked(true);
    TLinearMotion& barrier = CalibrateParam.barrier1;
    struct Case {
        const char* Name;
        TProcessWindow* Window;
        TRxSpinEdit* Edit;
        TButton *Go, *Stop;
        const char* Typed;
        const char* Shown;
        std::int64_t Code;  // one barrier's
        const char* Saved;
    };
    const Case cases[] = {
        {"isotherm", isotherm, isotherm->SERate, isotherm->BBGo, isotherm->BBStop, "10.0", "9.9", 33, "Speed, mm/min"},
        {"isotherm, slow", isotherm, isotherm->SERate, isotherm->BBGo, isotherm->BBStop, "1.3", "1.2", 4,
         "Speed, mm/min"},
        {"deposition", Window, Window->SEBarrierSpeed, Window->BBGo, Window->BBStop, "10.0", "9.9", 33,
         "Barrier Speed, mm/min"},
        {"deposition, slow", Window, Window->SEBarrierSpeed, Window->BBGo, Window->BBStop, "1.3", "1.2", 4,
         "Barrier Speed, mm/min"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        k.Edit->SetText(k.Typed);
        k.Edit->Perform(WM_KILLFOCUS);
        EXPECT_EQ(k.Edit->GetText(), k.Shown);
        const std::size_t first = Emulator->Lines().size();
        k.Go->Click();
        ASSERT_NE(Main->ProcessKind, pkNone);
        ASSERT_NE(k.Window->DataSet, nullptr);
        const std::string fileName = k.Window->DataSet->GetFileName();
        TDriveRun run;
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] {
                const std::vector<std::string> lines = Emulator->Lines();
                run = MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()},
                                  TStateField::Barrier1);
                return run.Reports >= 25;
            },
            ConditionWaitMs));
        k.Stop->Click();
        ASSERT_TRUE(WaitIdle());
        // The barrier ran its code, in steps per second, and the pair closes at what the field
        // shows, each to within a quarter of one code: the typed speed lies a third of a code
        // or more away.
        const double code = static_cast<double>(k.Code);
        const double oneCode = 2 * std::fabs(barrier.CodeToSpeed(code + 1) - barrier.CodeToSpeed(code));
        EXPECT_NEAR(std::fabs(run.StepsPerSecond), code, 0.25);
        EXPECT_NEAR(2 * std::fabs(barrier.HwToShDelta(run.StepsPerSecond * 60)), std::atof(k.Shown), oneCode / 4);
        EXPECT_EQ(k.Edit->GetText(), k.Shown);
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        const std::string saved = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
        EXPECT_NE(saved.find(std::string(k.Saved) + ": " + k.Shown + "\r\n"), std::string::npos) << saved;
        UseDataSetManager.Release(loaded);
        Dialogs.Requests.clear();
    }
}

// A run that ends while its first table is being entered in the register (its set's first
// file written aside) still shows every row in its graphs, saves every row, and is listed
// once: the graph takes the table before the register does, and the run's own save at its
// end lands after the entry's.
TEST_F(TLinkedDeposition, ARunEndingWhileItsTableEntersTheRegisterShowsAndSavesEveryRow)
{
    Open();
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    isotherm->cbbRecOptions->SetItemIndex(1);  // from start to stop: one stroke
    isotherm->IsothermParamChanged(nullptr);
    isotherm->chkRec->SetChecked(true);
    isotherm->SERate->SetValue(100);
    isotherm->SEProcBarrierStep->SetValue(2);
    struct Graphed {
        TFGraph* Graph;
        const char* Table;
    };
    struct Case {
        const char* Name;
        TProcessWindow* Window;
        TButton* Go;
        THlNotifyCode Completed;
        std::function<void(LPARAM)> Finish;
        std::function<std::vector<Graphed>()> Graphs;  // taken once the run started
    };
    const Case cases[] = {
        {"isotherm", isotherm, isotherm->BBGo, hlnIsothermCompleted,
         [isotherm](LPARAM P) { isotherm->ProcessFinished(NoticeWord(P)); },
         [isotherm] {
             return std::vector<Graphed>{{isotherm->Graph, "Isotherm"}};
         }},
        {"deposition", Window, Window->BBGo, hlnDepositionCompleted,
         [window = Window](LPARAM P) { window->ProcessFinished(NoticeNumber(P)); },
         [window = Window] {
             return std::vector<Graphed>{{window->DepGraph, "Deposition"}, {window->IsoGraph, "Pressure control"}};
         }},
    };
    ISXFiler* real = Filer;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // The register's entry of the run's first table is held until the run's end.
        TGatedFiler filer(real);
        Filer = &filer;
        NoticeDispatcher().Register(k.Window, k.Completed, [&filer, finish = k.Finish](LPARAM P) {
            filer.Open();
            finish(P);
        });
        k.Go->Click();
        ASSERT_NE(Main->ProcessKind, pkNone) << (Dialogs.Requests.empty() ? "" : Dialogs.Requests.back().Text);
        ASSERT_NE(k.Window->DataSet, nullptr);
        const std::string fileName = k.Window->DataSet->GetFileName();
        const std::vector<Graphed> graphs = k.Graphs();
        const bool idle = WaitIdle();
        Filer = real;
        ASSERT_TRUE(idle);
        // The end's box was posted at the end: it is shown once the program gets to it.
        Application->ProcessMessages();
        ASSERT_FALSE(Dialogs.Requests.empty());
        // The entry was held, the run's end let it go, and no two writes of the set overlapped.
        EXPECT_TRUE(filer.HeldOne);
        EXPECT_TRUE(filer.Opened);
        EXPECT_EQ(filer.MostAtOnce.load(), 1);
        EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
        int listed = 0;
        for (int r = 0; r < ExpSetup->ExpTable.Count(); ++r)
            listed += ExpSetup->ExpTable.Record(r).FileName == fileName;
        EXPECT_EQ(listed, 1);
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed");
        for (const Graphed& g : graphs) {
            SCOPED_TRACE(g.Table);
            TPTableData saved(loaded->FindField(ZelTableCategory, g.Table));
            ASSERT_TRUE(saved.Valid);
            EXPECT_GT(saved.GetNumRows(), 5);
            ASSERT_TRUE(GraphManager.IsAlive(g.Graph));
            ASSERT_NE(g.Graph->Table, nullptr);
            ASSERT_FALSE(g.Graph->AxisLeft.Lines.empty());
            KVC::TKvLineSeries* series = g.Graph->Chart->LineSeries()->GetItem(g.Graph->AxisLeft.Lines[0].SeriesIndex);
            ASSERT_NE(series, nullptr);
            EXPECT_EQ(series->GetCount(), saved.GetNumRows());
        }
        UseDataSetManager.Release(loaded);
    }
}

// A run that uses the film up and is not continued leaves no compound for the next
// deposition; film preparation spreads the injected solution on the surface, and the
// next deposition runs to its end, with the emulator running on all along.
TEST_F(TLinkedDeposition, AConsumedFilmIsRenewedByFilmPreparation)
{
    ASSERT_NO_FATAL_FAILURE(OpenDemo());
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    SetYRun(10);
    Dialogs.Answer(mrNo);
    Window->BBGo->Click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Shows("Process ended: the compound is consumed and the run was not continued."));

    const char* noSubstance = "No substance. Please, add the substance\nand start process again.";
    SetYRun(1);
    Window->BBGo->Click();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Shows(noSubstance));

    // 40 µL of the solution from the doser, onto the open trough.
    Dialogs.Requests.clear();
    film->cbbPumpType->SetItemIndex(0);
    film->cbbPumpTypeChange(film->cbbPumpType);
    film->edSquare->SetValue(240);
    film->edOpenningBarrierSpeed->SetValue(film->edOpenningBarrierSpeed->GetMaxValue());
    film->edInjectorVolume->SetValue(0.04);
    film->edRate->SetValue(1);
    film->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    ASSERT_TRUE(WaitIdle());

    Dialogs.Requests.clear();
    SetYRun(1);
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Shows("Process completed!"));
    EXPECT_EQ(Count(noSubstance), 0);
    EXPECT_EQ(Window->StrokeIndex, 1);
}

// A day on the demonstration trough as a new user spends it: a fresh film compressed past
// its collapse, more solution spread on it, a deposition at 30 mN/m, the surface cleaned by
// aspirating it with the pump, the solution spread again and the deposition again. The
// overspread film loses pressure as the barriers open but stays above 30 mN/m even with
// the trough open: the deposition ends at once with the words of a target out of reach,
// never waiting on in "Positioning", and its set is saved with that word. After the
// surface is cleaned the film is a fresh one and three cycles of Y run to their end.
TEST_F(TLinkedDeposition, ADayThatSpreadsPastTheCollapseCleansTheSurfaceAndDepositsAgain)
{
    // The start script's settings, with the device's state reported every 100 ms.
    ASSERT_NO_FATAL_FAILURE(StartWith(DemoSettingsText(), {"--info-ms", "100"}));
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    auto* pump = CreateForm<TFPumpCtrl>(nullptr);
    TClbBallance& balance = CalibrateParam.ballance;
    const auto pressure = [&balance] { return balance.HwToSP(DeviceState.balance, false); };
    const auto spread = [&](double Millilitres) {
        Dialogs.Requests.clear();
        film->cbbPumpType->SetItemIndex(0);
        film->cbbPumpTypeChange(film->cbbPumpType);
        film->edSquare->SetValue(film->edSquare->GetMaxValue());
        film->edOpenningBarrierSpeed->SetValue(film->edOpenningBarrierSpeed->GetMaxValue());
        film->edClosingBarrierSpeed->SetValue(film->edClosingBarrierSpeed->GetMaxValue());
        film->edInjectorVolume->SetValue(Millilitres);
        film->edRate->SetValue(1);
        film->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Shows("Process completed!"));
        // The run ends as its last drop spreads: the state the device reported last may
        // show the film before it. Its reports after the end show the film as it is.
        TNoticeCount states(Main, hlnDeviceState);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return states.Count >= 2; }, ConditionWaitMs));
    };

    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    manual->SetBarrier1Speed(800);
    manual->SetBarrier2Speed(800);
    const auto barriersAt = [](std::int32_t Position) {
        return Application->ProcessMessagesUntil(
            [Position] { return DeviceState.barrier1Pos == Position && DeviceState.barrier2Pos == Position; },
            ConditionWaitMs);
    };
    // Three cycles of Y at 30 mN/m until the run's end and its box; the run's file.
    const auto depositY = [&](const char* Box) {
        Dialogs.Requests.clear();
        SetYRun(3);
        Window->BBGo->Click();
        EXPECT_EQ(Main->ProcessKind, pkDeposition);
        const std::string fileName = Window->DataSet ? Window->DataSet->GetFileName() : "";
        EXPECT_TRUE(WaitIdle());
        EXPECT_TRUE(Shows(Box));
        Application->ProcessMessages();
        return fileName;
    };

    // Both barriers close to their end: the film collapses near 55 mN/m and stays there.
    manual->btnCloseBarriers->Click();
    ASSERT_TRUE(barriersAt(58000));
    EXPECT_GT(pressure(), 55);
    EXPECT_LT(pressure(), 56.5);

    // 80 µL more on the collapsed film while the barriers open to the window's largest
    // area: the pressure falls as the trough opens, never rises, and stays above 55.
    const double closed = pressure();
    spread(0.08);
    EXPECT_LT(pressure(), closed);
    EXPECT_GT(pressure(), 55);

    // Three cycles of Y at 30 mN/m: the barriers open to their end and the film stays
    // above 55 mN/m. The run ends with its words and no stroke.
    const char* outOfReach = "Process ended: the barriers reached the end of their travel before the target.";
    const std::string fileName = depositY(outOfReach);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Count(outOfReach), 1);
    EXPECT_EQ(Count("Process completed!"), 0);
    EXPECT_EQ((*Window->StatusLines)[1], "Target not reached!");
    EXPECT_TRUE(Window->BBGo->GetVisible());
    ASSERT_TRUE(barriersAt(0));
    EXPECT_GT(pressure(), 55);
    ISXDataSet* unreached = LoadDataSet(fileName);
    ASSERT_NE(unreached, nullptr);
    EXPECT_EQ(TSXPropertyStr(unreached, PropRunEnd).AsString(), "Target not reached");
    UseDataSetManager.Release(unreached);

    // The surface is aspirated as a real one is: barriers closed, so that what film is
    // left shows on the balance, the pump window draws 15 ml back through its nozzle. A
    // film thin enough to read 0 mN/m on the open trough is no clean surface; closed to
    // 22.5 cm², the balance reads a clean surface only once the film is gone.
    manual->btnCloseBarriers->Click();
    ASSERT_TRUE(barriersAt(58000));
    EXPECT_GT(pressure(), 55);
    TPeristalticPump& pumpUnit = CalibrateParam.perilstaticPump;
    const auto pumpBefore = static_cast<std::int32_t>(DeviceState.pumpPos);
    const auto drawn = [&] {
        return pumpUnit.HwToShDelta(pumpBefore - static_cast<std::int32_t>(DeviceState.pumpPos));
    };
    pump->edPumpSpeed->SetValueFloat(10);
    pump->edTargetPumpVolume->SetValueFloat(15);
    pump->btnPumpStart->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return drawn() > 14.99; }, ConditionWaitMs)) << drawn();
    pump->btnPumpStop->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([] { return DeviceState.balance == 11296; }, ConditionWaitMs))
        << pressure();

    // 40 µL spread again; the fresh film carries three cycles of Y at 30 mN/m to their end.
    spread(0.04);
    const std::string again = depositY("Process completed!");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Count(outOfReach), 0);
    EXPECT_EQ(Window->StrokeIndex, 5);
    ExpectSixLayersAt30(again);
}

}  // namespace

namespace {

// The feedback window's sensitivity is a setting the deposition takes while it runs:
// moved and released in the first stroke, it goes to the instrument and the run's saved
// set tells it once, with the time into the run; the run completes its two layers.
TEST_F(TLinkedDeposition, ASensitivityChangedDuringADepositionIsReadBackFromItsSavedSet)
{
    Open();
    const std::string caption = FDepFB->RLSensetivity->GetCaption();
    ASSERT_TRUE(Emulator->Control("hold-after M05 1 IDEP 2"));
    Window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Window->DataSet->GetFileName();
    ASSERT_TRUE(Emulator->WaitHeld());
    KVC::TKvTrackBar* bar = FDepFB->TBSensetivityFB;
    bar->SetPosition(bar->GetPosition() - 7);
    FDepFB->TBSensetivityFBChanged(bar);
    const std::string changed = caption + ": " + FDepFB->STSens->GetCaption();
    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_TRUE(WaitIdle());
    Application->ProcessMessagesUntil([&] { return Count("Process completed!") > 0; }, ConditionWaitMs);
    EXPECT_EQ(Count("Process completed!"), 1);

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
    const std::size_t at = description.find("Changed during the run at ");
    ASSERT_NE(at, std::string::npos) << description;
    const std::string line = description.substr(at, description.find("\r\n", at) - at);
    EXPECT_EQ(line.substr(line.size() - changed.size()), changed) << line;
    EXPECT_EQ(description.find("Changed during the run at ", at + 1), std::string::npos) << description;
    TPTableData rows(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(rows.Valid);
    ASSERT_GT(rows.GetNumRows(), 10);
    EXPECT_NEAR(rows.GetData(8, rows.GetNumRows() - 1), 2, 0.02);
    UseDataSetManager.Release(loaded);
}

}  // namespace

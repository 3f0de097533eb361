// End to end: a cell move goes from the program's conversion through the real link module
// to the instrument emulator's revolver, and what the revolver then reports is read back
// as the same cell by the status bar, the status window and the layer-by-layer window; a
// layer-by-layer run's dry run foretells the real run's time, cell moves included; the
// demonstration settings park the substrate at the dipper's top and describe the
// emulator's rings, so every road a cell move takes ends over the cell; without rings
// every road says why nothing turns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "DemoSettings.h"
#include "platform/ui/EntryMark.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/EmulatorReports.h"
#include "tools/trough-emulator/TroughModel.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/trough/Ulbl.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

// Lines added at the top of a section of a settings text (the section is added when it
// is not there).
std::string WithKeys(std::string Ini, const std::string& Section, const std::string& Lines)
{
    const std::string header = "[" + Section + "]\n";
    const std::size_t at = Ini.find(header);
    if (at == std::string::npos) return Ini + header + Lines;
    return Ini.insert(at + header.size(), Lines);
}

// The demonstration settings describe the emulator's rings: one of 8 cells (1 to 8) and one
// of 12 (9 to 20), the dipper rotator over the trough at 0, over ring 1 at 100 steps and over
// ring 2 at 300.

// Settings that describe no ring: the ring layout and the ring positions go, and both
// counts say none (the calibration keeps a value its file lacks, so an earlier test's rings
// would stay).
std::string WithoutRings(const std::string& Ini)
{
    std::string kept, line;
    std::istringstream in(Ini);
    while (std::getline(in, line))
        if (line.find("countRings") == std::string::npos && line.find(".ring") == std::string::npos)
            kept += line + "\n";
    return WithKeys(kept, "CalibrateParam", "revolver.countRings=0\ndipperRotator.countRings=0\n");
}

// Where a cell stands by the emulator's own description of its revolver: the dipper
// rotator's position over the cell's ring and the revolver's steps of the cell's place.
struct TCellPlace {
    std::int32_t Rotator;
    std::int32_t Revolver;
};
TCellPlace EmulatorCellPlace(int Cell)
{
    int before = 0;
    for (int ring = 1; ring <= TTroughModel::RingCount; ++ring) {
        const int cells = TTroughModel::RingCells[ring - 1];
        if (Cell <= before + cells)
            return {TTroughModel::RingRotatorSteps[ring],
                    static_cast<std::int32_t>(
                        std::lround((Cell - before - 1) * TTroughModel::TurnStepsPerRevolution / cells))};
        before += cells;
    }
    return {-1, -1};
}

// Degrees within one turn of a revolver count as the emulator's revolver turns it.
double EmulatorRevolverDegrees(std::uint32_t Count)
{
    const double degrees =
        std::fmod(static_cast<std::int32_t>(Count) * 360.0 / TTroughModel::TurnStepsPerRevolution, 360.0);
    return degrees < 0 ? degrees + 360 : degrees;
}

class TLinkedCells : public TEmulatorProgramFixture {
protected:
    void StartLinked(const std::string& Ini, const std::vector<std::string>& Options = {"--info-ms", "50"})
    {
        ASSERT_NO_FATAL_FAILURE(TEmulatorProgramFixture::StartLinked(Options, "DeviceType=LBL\n", Ini));
        ASSERT_NE(HlProvider.Link, nullptr);
        AppSettings.UpdateStatusInterval = 0;
    }
    std::string Panel(int Index) const { return Main->StatusBar->Panels(Index)->GetText(); }
    // Waits until both turning drives report the positions wanted (the instrument tells
    // where both stand when a turn ends).
    bool TurnedTo(std::int32_t Rotator, std::int32_t Revolver)
    {
        return Application->ProcessMessagesUntil(
            [&] {
                return static_cast<std::int32_t>(DeviceState.dipperRotatorPos) == Rotator &&
                       static_cast<std::int32_t>(DeviceState.revolverPos) == Revolver;
            },
            ConditionWaitMs);
    }
    // The payloads the emulator received, with the microseconds it received them at.
    std::vector<std::pair<std::int64_t, std::string>> Payloads() const
    {
        std::vector<std::pair<std::int64_t, std::string>> payloads;
        for (const auto& frame : Emulator->Frames()) {
            const std::size_t end = frame.Bytes.find('$');
            if (frame.Bytes.size() > 4 && end != std::string::npos)
                payloads.emplace_back(frame.Us, frame.Bytes.substr(4, end - 4));
        }
        return payloads;
    }
    static void FillAction(TStringGrid* Grid, int Row, const std::vector<std::string>& Cells)
    {
        if (Grid->GetRowCount() <= Row) Grid->SetRowCount(Row + 1);
        for (std::size_t c = 0; c < Cells.size(); ++c) Grid->SetCells(static_cast<int>(c) + 1, Row, Cells[c]);
    }
    static void FillProcess(TStringGrid* Grid, const std::vector<std::string>& References)
    {
        Grid->SetRowCount(static_cast<int>(References.size()) + 1);
        for (std::size_t r = 0; r < References.size(); ++r) Grid->SetCells(1, static_cast<int>(r) + 1, References[r]);
    }
    // A cell typed into a window's cell field as the operator does: typed, the field left,
    // then Go. What the field shows after leaving it is what was typed, and its mark says
    // why the cell cannot be reached (the text the script road gives).
    static void TypeAndGo(TCellEdit* Field, TButton* Go, const std::string& Typed)
    {
        Field->SetText(Typed);
        Field->Perform(WM_KILLFOCUS);
        EXPECT_EQ(Field->GetText(), Typed) << "leaving the field changed the typed cell";
        const std::string why =
            CellMoveProblem(CalibrateParam.revolver, CalibrateParam.dipperRotator, std::strtod(Typed.c_str(), nullptr));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(EntryMarkText(Field), why);
        Go->Click();
    }
    // Whether a box whose text holds Why has been shown.
    bool Told(const std::string& Why)
    {
        return Application->ProcessMessagesUntil(
            [&] {
                for (const TDialogRequest& request : Dialogs.Requests)
                    if (request.Text.find(Why) != std::string::npos) return true;
                return false;
            },
            ConditionWaitMs);
    }
    // Whether a turn of either platform reached the instrument since payload Since.
    bool TurnSentSince(std::size_t Since) const
    {
        const auto payloads = Payloads();
        for (std::size_t i = Since; i < payloads.size(); ++i) {
            const std::string& p = payloads[i].second;
            if (p.rfind("0A 0", 0) == 0 || p.rfind("0B 0", 0) == 0) return true;
        }
        return false;
    }
};

TEST_F(TLinkedCells, EachCellEndsUnderTheDipperAtItsAngleAndIsReadBackAsItself)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked(DemoTroughSettings()));
    auto* status = CreateForm<TFStatus>(nullptr);
    struct Case {
        std::int32_t before;  // steps the revolver turns first (clockwise up), or 0
        int cell;
        std::int32_t rotator;  // steps
        double degrees;        // where the cell stands on its ring
    };
    const Case cases[] = {
        {0, 7, 100, 270},  // cell 7 of 8
        {0, 3, 100, 90},
        {0, 8, 100, 315},
        {0, 14, 300, 150},  // the sixth of 12 on ring 2
        {0, 9, 300, 0},     // the first of ring 2 stands at the revolver's zero
        // From two turns on, and from behind the zero: the turn starts where the revolver
        // stands and still ends at the cell.
        {800, 20, 300, 330},
        {-1000, 2, 100, 45},
        {-200, 1, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.cell));
        if (c.before != 0) {
            const auto rotator = static_cast<std::int32_t>(DeviceState.dipperRotatorPos);
            const auto revolver = static_cast<std::int32_t>(DeviceState.revolverPos);
            char line[64];
            std::snprintf(line, sizeof line, "%s %08X", c.before > 0 ? "RotateRevolverCW" : "RotateRevolverCCW",
                          static_cast<unsigned>(std::abs(c.before)));
            HlProvider.Link->SendCommand(line, nullptr, 0);
            ASSERT_TRUE(TurnedTo(rotator, revolver + c.before));
        }
        const auto steps = static_cast<std::int32_t>(CalibrateParam.revolver.CellPosition(c.cell));
        HlProvider.MoveDipperToCell(c.cell);
        ASSERT_TRUE(TurnedTo(c.rotator, steps)) << "rotator " << static_cast<std::int32_t>(DeviceState.dipperRotatorPos)
                                                << ", revolver " << static_cast<std::int32_t>(DeviceState.revolverPos);
        // What the emulator's revolver did: the cell's angle, to the step.
        EXPECT_NEAR(EmulatorRevolverDegrees(DeviceState.revolverPos), c.degrees,
                    360.0 / TTroughModel::TurnStepsPerRevolution);
        Main->UpdateStatus();
        EXPECT_EQ(Panel(3), "Rev: " + std::to_string(static_cast<int>(std::lround(c.degrees))));
        EXPECT_EQ(Panel(4), "Cell: " + std::to_string(c.cell));
        status->RefreshIndicators();
        const auto lines = status->mmoStatus->GetLines();
        ASSERT_GE(lines.Count(), 4);
        EXPECT_EQ(lines[3], "Cell: " + std::to_string(c.cell));
    }
}

// A layer-by-layer program of two elementary actions, one in each of the cells given.
class TLinkedLbl : public TLinkedCells {
protected:
    void MakeWindows()
    {
        // Where the emulator's dipper starts, 50 mm, is known before a run starts from it.
        ASSERT_TRUE(Application->ProcessMessagesUntil([] { return DeviceState.dipperPos == 20000; }, ConditionWaitMs));
        CreateForm<TFManualCtrl>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
        Lbl = CreateForm<TFLbl>(nullptr);
    }
    // Each action dips from Upper to Lower mm and back at 60 mm/min, without pauses.
    void TwoActions(int FirstCell, int SecondCell, const char* Upper, const char* Lower)
    {
        for (int row : {1, 2})
            FillAction(
                Lbl->sgrLbl, row,
                {"dip", std::to_string(row == 1 ? FirstCell : SecondCell), "60", Lower, "0", "60", Upper, "0", "0"});
    }
    std::vector<std::string> CellMoves() const
    {
        std::vector<std::string> moves;
        const TStringList lines = Script->Memo->GetLines();
        for (const std::string& line : lines.Lines())
            if (line.rfind("MoveDipperToCell", 0) == 0) moves.push_back(line);
        return moves;
    }
    bool RunEnded()
    {
        return Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 120000);
    }

    TFScriptCtrl* Script = nullptr;
    TFLbl* Lbl = nullptr;
};

// Cell 14 is the sixth of its ring: a reading that took the place in the ring, or the
// revolver's steps for degrees, would start the run from another cell.
TEST_F(TLinkedLbl, RunStartsFromTheCellTheStatusBarShows)
{
    ASSERT_NO_FATAL_FAILURE(
        StartLinked(WithKeys(DemoTroughSettings(), "ManualControl", "LblDipperUpLimit=20000\nDipperSpeed=1000\n"),
                    {"--info-ms", "50", "--speed-up", "20"}));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    HlProvider.MoveDipperToCell(14);
    ASSERT_TRUE(TurnedTo(300, 167));
    Main->UpdateStatus();
    ASSERT_EQ(Panel(4), "Cell: 14");

    TwoActions(6, 14, "49.5", "49");
    FillProcess(Lbl->sgrProc, {"LBL-2", "LBL-1"});
    Lbl->btnRun->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    // Already over cell 14: the only turn is the one to cell 6.
    EXPECT_EQ(CellMoves(), std::vector<std::string>{"MoveDipperToCell 6"});
    ASSERT_TRUE(RunEnded());
    // The run ended over cell 6, at 225 degrees on ring 1, and reads so.
    ASSERT_TRUE(TurnedTo(100, 250));
    EXPECT_NEAR(EmulatorRevolverDegrees(DeviceState.revolverPos), 225, 1e-9);
    Main->UpdateStatus();
    EXPECT_EQ(Panel(4), "Cell: 6");
}

// The dry run of a run that swings the dipper between a cell of each ring against the run
// itself, in the emulator's model time: a move of the dipper or a turn lasts from the packet
// that starts it to the next packet, which the link sends only once the instrument reported
// its end. The emulator times each motion in its model's seconds, exactly, whatever its
// speed-up, so the run may go faster than real time. The dipper parks at the actions' upper
// level, so the turns are a good part of the run.
TEST_F(TLinkedLbl, DryRunOfCellMovesForetellsTheRealRun)
{
    ASSERT_NO_FATAL_FAILURE(
        StartLinked(WithKeys(DemoTroughSettings(), "ManualControl", "LblDipperUpLimit=20000\nDipperSpeed=1000\n"),
                    {"--info-ms", "50", "--speed-up", "20"}));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    // Cell 2 at 45 degrees on ring 1, cell 15 at 180 on ring 2; 2 mm strokes from 50 mm.
    TwoActions(2, 15, "50", "48");
    FillProcess(Lbl->sgrProc, {"LBL-1", "LBL-2", "LBL-1", "LBL-2"});
    const std::size_t before = Emulator->Lines().size();
    const std::size_t sent = Payloads().size();
    Lbl->btnRun->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    ASSERT_EQ(CellMoves().size(), 4u);
    ASSERT_FALSE(Script->PrognosisPoints.empty());
    const double predicted = Script->PrognosisPoints.back().time;
    ASSERT_TRUE(RunEnded());
    ASSERT_TRUE(TurnedTo(300, 200));
    // The keyboard's release follows the run's last move.
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            const auto payloads = Payloads();
            return std::any_of(payloads.begin() + static_cast<std::ptrdiff_t>(std::min(sent, payloads.size())),
                               payloads.end(), [](const auto& p) { return p.second == "01 0A 00000000"; });
        },
        ConditionWaitMs));

    // The dipper's moves and both turns, one after another, in the model's own time: how
    // long the program took to send the next line is no part of the run's physics.
    int motions = 0, turns = 0;
    const double seconds =
        MotionSeconds(Emulator->Lines(), before,
                      {TTroughModel::Dipper, TTroughModel::DipperRotator, TTroughModel::Revolver}, motions);
    MotionSeconds(Emulator->Lines(), before, {TTroughModel::DipperRotator, TTroughModel::Revolver}, turns);
    // Four cell moves, each turning both drives.
    EXPECT_EQ(turns, 8);
    EXPECT_GT(motions, turns);
    EXPECT_NEAR(predicted, seconds, 0.1 * seconds) << motions << " motions";
    std::printf("predicted %.3f s, measured %.3f s\n", predicted, seconds);
}

// A layer-by-layer run on the settings the start script writes, as an operator sets one up
// on a fresh start: an action at cell 2 (30 mm/min down and up, from 50 mm to 30 mm,
// pauses 10 s and 2 s), a rinse at cell 14 the same, three layers. The moves that have no
// speed of their own (to the park level at the dipper's top, 100 mm, and back down to an
// action's upper level) take the manual window's dipper speed, 60 mm/min, and the window
// says so; the dry run predicts every move at its speed, and the run's first move, up to
// the park level, lasts what the dry run foretold.
TEST_F(TLinkedLbl, FreshDemonstrationSettingsRunTheLayersAtAWorkingSpeed)
{
    const int SpeedUp = 20;
    ASSERT_NO_FATAL_FAILURE(
        StartLinked(DemoSettingsText(), {"--info-ms", "50", "--speed-up", std::to_string(SpeedUp)}));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    EXPECT_EQ(FManualCtrl->STSpeed->GetCaption(), "60.0");
    // Close and Open in the manual window move the barriers at a working speed too.
    for (TLabel* barrierSpeed : {FManualCtrl->txtTrBar1Spd, FManualCtrl->txtTrBar2Spd})
        EXPECT_NEAR(std::atof(barrierSpeed->GetCaption().c_str()), 30, 0.1) << barrierSpeed->GetCaption();
    EXPECT_NE(Lbl->lblManualSpeed->GetCaption().find(": 60.00 mm/min"), std::string::npos)
        << Lbl->lblManualSpeed->GetCaption();

    for (int row : {1, 2})
        FillAction(Lbl->sgrLbl, row,
                   {row == 1 ? "dip" : "rinse", row == 1 ? "2" : "14", "30", "30", "10", "30", "50", "2", "0"});
    FillProcess(Lbl->sgrProc, {"LBL-1", "LBL-2", "LBL-1", "LBL-2", "LBL-1", "LBL-2"});
    const std::size_t before = Payloads().size();
    Lbl->btnRun->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);

    // Every speed the script gives the dipper is the actions' own or the manual window's.
    const TStringList lines = Script->Memo->GetLines();
    int manualSpeeds = 0;
    for (const std::string& line : lines.Lines()) {
        if (line.rfind("DipperSpeed=", 0) != 0) continue;
        const double speed = std::atof(line.c_str() + std::string("DipperSpeed=").size());
        EXPECT_TRUE(speed == 30 || speed == 60) << line;
        manualSpeeds += speed == 60;
    }
    EXPECT_GT(manualSpeeds, 0);

    // The dry run: from 50 mm up to the park level at 100 mm and, for each of the six
    // actions, down to 50 mm and later back up to the park level at 60 mm/min; 20 mm down
    // and up at 30 mm/min with 12 s of pauses. The turns lie between, dipper standing.
    const TScriptPrognosis& points = Script->PrognosisPoints;
    ASSERT_GT(points.size(), 2u);
    double atManualSpeed = 0, atOwnSpeed = 0, standing = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double travel = std::fabs(points[i].dipperPos - points[i - 1].dipperPos);
        const double seconds = points[i].time - points[i - 1].time;
        if (travel == 0) {
            if (points[i].dipperRotatorAngle == points[i - 1].dipperRotatorAngle &&
                points[i].revolverAngle == points[i - 1].revolverAngle)
                standing += seconds;
            continue;
        }
        const double speed = 60 * travel / seconds;
        if (std::fabs(speed - 60) < 1e-6)
            atManualSpeed += seconds;
        else if (std::fabs(speed - 30) < 1e-6)
            atOwnSpeed += seconds;
        else
            ADD_FAILURE() << travel << " mm in " << seconds << " s";
    }
    EXPECT_NEAR(atManualSpeed, 60 * (50 + 6 * 100) / 60.0, 1e-6);
    EXPECT_NEAR(atOwnSpeed, 60 * (6 * 40) / 30.0, 1e-6);
    EXPECT_NEAR(standing, 6 * 12, 1e-6);

    // The run leaves "Prepare to start": the dipper reaches the park level.
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [] { return DeviceState.dipperPos == static_cast<std::int32_t>(TTroughModel::DipperTravelSteps); },
        ConditionWaitMs))
        << DeviceState.dipperPos;
    // The move up lasts from its packet to the next one, sent once the move ended.
    std::vector<std::pair<std::int64_t, std::string>> payloads;
    std::size_t first = before;
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            payloads = Payloads();
            for (first = before; first < payloads.size(); ++first)
                if (payloads[first].second.rfind("03 07", 0) == 0) break;
            return first + 1 < payloads.size();
        },
        ConditionWaitMs));
    // The frames' times are the emulator's clock, which the model runs SpeedUp times as
    // fast. The link's own delay before the next packet only adds: the 50 s foretold at
    // 60 mm/min, where 0.6 mm/min would take 5000 s.
    const double seconds = static_cast<double>(payloads[first + 1].first - payloads[first].first) * 1e-6 * SpeedUp;
    EXPECT_GE(seconds, 50 * 0.95);
    EXPECT_LT(seconds, 2 * 50);
    Lbl->btnStop->Click();
    ASSERT_TRUE(RunEnded());
}

// The start script's settings park the substrate at the top of the dipper's travel: the
// run goes up there before it turns and ends there.
TEST_F(TLinkedLbl, DemonstrationSettingsParkAtTheDippersTop)
{
    const std::string parkLevel = DemoSettings()["ManualControl"]["LblDipperUpLimit"];
    ASSERT_FALSE(parkLevel.empty());
    ASSERT_NO_FATAL_FAILURE(StartLinked(
        WithKeys(DemoTroughSettings(), "ManualControl", "LblDipperUpLimit=" + parkLevel + "\nDipperSpeed=1000\n")));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    TLinearMotion& dipper = CalibrateParam.dipper;
    const double top = TTroughModel::DipperTravelSteps / TTroughModel::StepsPerMm;
    EXPECT_DOUBLE_EQ(dipper.HwToSh(FManualCtrl->LblDipperUpLimit), top);
    EXPECT_DOUBLE_EQ(dipper.HwToSh(dipper.GetHwMax()), top);

    FillAction(Lbl->sgrLbl, 1, {"dip", "3", "60", "40", "0", "60", "60", "0", "0"});
    FillProcess(Lbl->sgrProc, {"LBL-1"});
    Lbl->btnRun->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    const std::vector<std::string> lines = Script->Memo->GetLines().Lines();
    // From the 50 mm the emulator's dipper starts at, up to the top before the turn.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "DipperMoveUp 50.00");
    EXPECT_EQ(lines[4], "MoveDipperToCell 3");
    ASSERT_TRUE(RunEnded());
    ASSERT_TRUE(TurnedTo(100, 100));
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [] { return DeviceState.dipperPos == static_cast<std::int32_t>(TTroughModel::DipperTravelSteps); },
        ConditionWaitMs))
        << DeviceState.dipperPos;
}

// Every road a cell move takes, on the settings the start script writes: the calibration
// window's and the layer-by-layer manual window's Go, a layer-by-layer run and a typed
// script. The dipper ends over the cell, as the emulator's own revolver reports it, at
// the cell's angle on its ring, for a cell of each ring, and the status bar names it.
TEST_F(TLinkedLbl, EveryRoadOfACellMoveEndsOverTheCellOnTheDemonstrationTrough)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked(WithKeys(DemoSettingsText(), "ManualControl", "DipperSpeed=1000\n")));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    auto* manual2 = CreateForm<TFManualCtrl2>(nullptr);
    struct TRoad {
        const char* Name;
        std::function<void(int Cell)> Move;
    };
    const TRoad roads[] = {
        {"calibration window",
         [&](int Cell) {
             calibration->edCell->SetValue(Cell);
             calibration->btnCellGo->Click();
         }},
        {"layer-by-layer manual window",
         [&](int Cell) {
             manual2->edtCell->SetValue(Cell);
             manual2->btnCellGo->Click();
         }},
        {"layer-by-layer run",
         [&](int Cell) {
             FillAction(Lbl->sgrLbl, 1, {"dip", std::to_string(Cell), "60", "98", "0", "60", "100", "0", "0"});
             FillProcess(Lbl->sgrProc, {"LBL-1"});
             Lbl->btnRun->Click();
         }},
        {"script",
         [&](int Cell) {
             TStringList lines;
             lines.Add("MoveDipperToCell " + std::to_string(Cell));
             Script->SetScript(&lines);
             Script->BBGo->Click();
         }},
    };
    for (const TRoad& road : roads)
        for (int cell : {3, 15}) {  // 90 degrees on ring 1; 180 degrees on ring 2
            SCOPED_TRACE(std::string(road.Name) + ", cell " + std::to_string(cell));
            // From the trough, so that both platforms turn.
            HlProvider.MoveDipperToCell(0);
            ASSERT_TRUE(TurnedTo(0, 0));
            const std::string over = "over cell " + std::to_string(cell);
            const std::size_t notes = Emulator->CountLines(over);
            Dialogs.Requests.clear();
            road.Move(cell);
            ASSERT_TRUE(RunEnded());
            const TCellPlace place = EmulatorCellPlace(cell);
            ASSERT_TRUE(TurnedTo(place.Rotator, place.Revolver))
                << "rotator " << static_cast<std::int32_t>(DeviceState.dipperRotatorPos) << ", revolver "
                << static_cast<std::int32_t>(DeviceState.revolverPos);
            // The emulator's own word: the dipper stands over that cell.
            EXPECT_TRUE(Emulator->WaitFor(
                [&](const std::vector<std::string>& Lines) {
                    return static_cast<std::size_t>(std::count(Lines.begin(), Lines.end(), over)) > notes;
                },
                ConditionWaitMs));
            Main->UpdateStatus();
            EXPECT_EQ(Panel(4), "Cell: " + std::to_string(cell));
            for (const TDialogRequest& request : Dialogs.Requests) EXPECT_EQ(request.Text, "Process completed!");
        }
}

// Without rings described, every road of a cell move tells the operator why nothing turns,
// "Check data integrity" flags the action's cell, and no turn reaches the instrument. The
// cell fields' range is 0 to 0, but a cell typed there and left stays as typed (it is not
// made the trough) and the field says why it cannot be reached, as the script road does.
TEST_F(TLinkedLbl, WithoutRingsEveryRoadOfACellMoveSaysWhyAndNothingTurns)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked(WithoutRings(DemoSettingsText())));
    ASSERT_EQ(CalibrateParam.revolver.GetTotalCells(), 0);
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    auto* manual2 = CreateForm<TFManualCtrl2>(nullptr);
    manual2->edtCell->SetValue(4);
    EXPECT_EQ(manual2->edtCell->GetValue(), 0);
    struct TRoad {
        const char* Name;
        std::function<void()> Move;
    };
    const TRoad roads[] = {
        {"calibration window", [&] { TypeAndGo(calibration->edCell, calibration->btnCellGo, "2"); }},
        {"layer-by-layer manual window", [&] { TypeAndGo(manual2->edtCell, manual2->btnCellGo, "4"); }},
        {"Check data integrity",
         [&] {
             FillAction(Lbl->sgrLbl, 1, {"dip", "1", "60", "98", "0", "60", "100", "0", "0"});
             FillProcess(Lbl->sgrProc, {"LBL-1"});
             Lbl->btnCheckDataIntegrity->Click();
         }},
        {"layer-by-layer run", [&] { Lbl->btnRun->Click(); }},
        {"script",
         [&] {
             TStringList lines;
             lines.Add("MoveDipperToCell 2");
             Script->SetScript(&lines);
             Script->BBGo->Click();
         }},
    };
    const std::string why = "the revolver has no rings described";
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        Dialogs.Requests.clear();
        const std::size_t sent = Payloads().size();
        road.Move();
        ASSERT_TRUE(RunEnded());
        ASSERT_TRUE(Told(why));
        for (const TDialogRequest& request : Dialogs.Requests) EXPECT_NE(request.Text, "All right");
        EXPECT_FALSE(TurnSentSince(sent));
    }
    EXPECT_EQ(DeviceState.dipperRotatorPos, 0);
    EXPECT_EQ(DeviceState.revolverPos, 0);
}

// A number that is no cell turns nothing on any road: a fraction is not cut to a cell
// (2.5 is not cell 2, -0.5 not the trough, 20.9 not cell 20), and a whole number below 0
// or beyond the rings is no cell either. From cell 5, each road says why, no turn reaches
// the instrument, and the instrument still reports both platforms over cell 5. The
// layer-by-layer tables take whole numbers only, so there a fraction is refused as the
// table's wrong data; a whole number off the rings is refused with the cell's reason.
TEST_F(TLinkedLbl, ANumberThatIsNoCellIsRefusedOnEveryRoadAndNothingTurns)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked(WithKeys(DemoSettingsText(), "ManualControl", "DipperSpeed=1000\n")));
    ASSERT_NO_FATAL_FAILURE(MakeWindows());
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    auto* manual2 = CreateForm<TFManualCtrl2>(nullptr);
    const TCellPlace five = EmulatorCellPlace(5);
    HlProvider.MoveDipperToCell(5);
    ASSERT_TRUE(TurnedTo(five.Rotator, five.Revolver));

    struct TRoad {
        const char* Name;
        std::function<void(const std::string& Cell)> Move;
        bool WholeOnly;  // the road takes whole numbers only and says so of a fraction
    };
    const TRoad roads[] = {
        {"calibration window",
         [&](const std::string& Cell) { TypeAndGo(calibration->edCell, calibration->btnCellGo, Cell); }, false},
        {"layer-by-layer manual window",
         [&](const std::string& Cell) { TypeAndGo(manual2->edtCell, manual2->btnCellGo, Cell); }, false},
        {"script",
         [&](const std::string& Cell) {
             TStringList lines;
             lines.Add("MoveDipperToCell " + Cell);
             Script->SetScript(&lines);
             Script->BBGo->Click();
         },
         false},
        {"direct line",
         [&](const std::string& Cell) { HlProvider.Link->SendCommand("MoveDipperToCell " + Cell, nullptr, 0); }, false},
        {"layer-by-layer run",
         [&](const std::string& Cell) {
             FillAction(Lbl->sgrLbl, 1, {"dip", Cell, "60", "98", "0", "60", "100", "0", "0"});
             FillProcess(Lbl->sgrProc, {"LBL-1"});
             Lbl->btnRun->Click();
         },
         true},
    };
    const struct {
        const char* Cell;
        const char* Why;
    } cases[] = {
        {"2.5", "Cell 2.5 is not a cell: cells are whole numbers"},
        {"-0.5", "Cell -0.5 is not a cell: cells are whole numbers"},
        {"20.9", "Cell 20.9 is not a cell: cells are whole numbers"},
        {"-1", "Cell -1 is not on the revolver: its rings hold cells 1 to 20"},
        {"21", "Cell 21 is not on the revolver: its rings hold cells 1 to 20"},
    };
    for (const TRoad& road : roads)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(road.Name) + ", " + c.Cell);
            Dialogs.Requests.clear();
            const std::size_t sent = Payloads().size();
            const bool fraction = std::string(c.Cell).find('.') != std::string::npos;
            road.Move(c.Cell);
            ASSERT_TRUE(RunEnded());
            EXPECT_TRUE(Told(road.WholeOnly && fraction ? "Incorrect data at" : c.Why));
            for (const TDialogRequest& request : Dialogs.Requests) EXPECT_NE(request.Text, "Process completed!");
            EXPECT_FALSE(TurnSentSince(sent));
            // The instrument's own reports since: both platforms stand where cell 5 put them.
            TNoticeCount reports(Main, hlnDeviceState);
            ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return reports.Count >= 2; }, ConditionWaitMs));
            EXPECT_EQ(static_cast<std::int32_t>(DeviceState.dipperRotatorPos), five.Rotator);
            EXPECT_EQ(static_cast<std::int32_t>(DeviceState.revolverPos), five.Revolver);
            Main->UpdateStatus();
            EXPECT_EQ(Panel(4), "Cell: 5");
        }
}

}  // namespace

// End to end: a running process owns what it reads its points through and is stopped only
// by a stop that means it. A deposition and an isotherm, each held by the emulator while
// their film is under pressure: every road into a balance's or the trough area's
// calibration (the manual windows' Zero buttons, the calibration window's Air, Liquid,
// typed values and "Get calibrate from device") is pressed. Those of a calibration the run
// reads through are refused with a box that names the run: the instrument receives
// nothing of them (its own log of frames), the program keeps nothing (zel.ini read back),
// and the run ends as it would untouched, its saved pressures those of the instrument's
// counts; only the line the run reads through may go out again, as the set-up after a
// silence sends it. The same presses after the run calibrate. The pump calibration's Stop during
// either run stops the pump alone: the dipper still reaches its lower level, the barriers
// their target, and the run completes; a stop of every drive is the run's Stop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hwzel/ZelCommandTable.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/trough/emulator/TroughWindowsFixture.h"

namespace {

// The packet a command word becomes: its group and item ("03 15").
std::string PacketOf(const char* Word)
{
    const TZelWord* word = FindZelWord(Word);
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", word ? word->Group : 0xFF, word ? word->Item : 0xFF);
    return text;
}

// The instrument's packets of the balance's record: sent, and asked for.
std::string SetBalancePacket() { return PacketOf("CLBCoeff="); }
std::string AskBalancePacket() { return PacketOf("=CLBCoeff"); }

// The demonstration balance: 11296 counts on clean water, 100 counts fewer per mN/m.
double DemoPressure(std::uint32_t Counts) { return (11296.0 - Counts) / 100; }

// A point report of the emulator's log ("report <us> IDEP <b1> <dipper> <balance> <tenths>
// ..."): its fields after the word.
bool PointFields(const std::string& Line, const std::string& Word, std::vector<std::uint32_t>& Fields)
{
    std::istringstream in(Line);
    std::string report, word, value;
    double us = 0;
    if (!(in >> report >> us >> word) || report != "report" || word != Word) return false;
    Fields.clear();
    while (in >> value) Fields.push_back(static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16)));
    return Fields.size() >= 4;
}

class TRunReadingsTest : public TTroughWindowsFixture {
protected:
    void Open()
    {
        // Held, the instrument stays silent: the watchdog stays out.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "50", "--log-reports"}, "DeviceType=ZEL\n",
                                            "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
                                                DemoTroughSettings() +
                                                "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\n"
                                                "Rate=200\nProcBarrierStep=2\n"));
        CreateTroughWindows();
        Manual = CreateForm<TFManualCtrl>(nullptr);
        Manual2 = CreateForm<TFManualCtrl2>(nullptr);
        Calibration = CreateForm<TFCalibrateDevice>(nullptr);
        ASSERT_TRUE(Application->ProcessMessagesUntil([this] { return Main->ReadingsLive(); }, ConditionWaitMs));
        Balance = CalibrateParam.ballance.GetDeviceRecord();
        DoserBalance = CalibrateParam.doserBallance.GetDeviceRecord();
        SquareMax = CalibrateParam.surface.GetSquareMax();
        SquareMin = CalibrateParam.surface.GetSquareMin();
    }

    // A run as the operator sets it, and the report the emulator holds it after, with the
    // film under pressure.
    struct TRun {
        const char* Name;
        TProcessKind Kind;
        const char* Hold;
        const char* PointWord;  // the run's point reports
        const char* Table;      // the saved table of its points
    };
    static std::vector<TRun> Runs()
    {
        // The isotherm compresses the fresh film of the open trough, held past its lift-off;
        // the deposition brings the film to its pressure and is held in its first stroke.
        return {
            {"isotherm", pkIsotherm, "hold-after IIZT 44", "IIZT", "Isotherm"},
            {"deposition", pkDeposition, "hold-after M05 1 IDEP 2", "IDEP", "Deposition"},
        };
    }
    TProcessWindow* WindowOf(const TRun& Run) const
    {
        return Run.Kind == pkDeposition ? static_cast<TProcessWindow*>(Deposition) : Isotherm;
    }
    // One cycle of Y at 30 mN/m from 50 down to 20 mm with the dipper at 10 mm/min and the
    // barriers at the speed that holds the film; the isotherm as the settings give it.
    void SetUpRun(const TRun& Run)
    {
        if (Run.Kind == pkDeposition) {
            Deposition->cbbDepositionType->SetItemIndex(1);
            Deposition->cbbDepositionTypeClick(nullptr);
            Deposition->SENumCycles->SetValue(1);
            Deposition->SEPressure->SetValue(30);
            Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
            Deposition->SEUpperLimit->SetValue(50);
            Deposition->SELowerLimit->SetValue(20);
            Deposition->SESpeedUp->SetValue(10);
            Deposition->SESpeedDown->SetValue(10);
            Deposition->SEWaitWhenUp->SetValue(0);
            Deposition->SEWaitWhenDown->SetValue(0);
            Deposition->chkRec->SetChecked(true);
        } else {
            Isotherm->SEPressure->SetValue(40);
            Isotherm->chkRec->SetChecked(true);
        }
    }
    // Starts the run and waits until the instrument holds it; gives its set's file name and
    // the index of the emulator's first report line of the run.
    void StartHeld(const TRun& Run, std::string& FileName, std::size_t& FirstLine)
    {
        SetUpRun(Run);
        FirstLine = Emulator->Lines().size();
        ASSERT_TRUE(Emulator->Control(Run.Hold));
        TProcessWindow* window = WindowOf(Run);
        (Run.Kind == pkDeposition ? Deposition->BBGo : Isotherm->BBGo)->Click();
        ASSERT_EQ(Main->ProcessKind, Run.Kind);
        ASSERT_NE(window->DataSet, nullptr);
        FileName = window->DataSet->GetFileName();
        ASSERT_TRUE(Emulator->WaitHeld(HeldCount + 1));
        ++HeldCount;
        // The program has taken the instrument's last state report before the hold: the
        // balance reading a Zero would take.
        std::vector<std::uint32_t> fields;
        std::uint32_t balance = 0;
        for (const std::string& line : Emulator->Lines())
            if (PointFields(line, "IINF", fields)) balance = fields[2];
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return DeviceState.balance == balance; }, ConditionWaitMs));
    }
    // Lets the held run go on and waits for its end and its box.
    void RunToItsEnd()
    {
        const std::size_t boxes = Dialogs.Requests.size();
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(
            Application->ProcessMessagesUntil([&] { return Dialogs.Requests.size() > boxes; }, ConditionWaitMs));
        Application->ProcessMessages();
    }
    // The saved set read back from the disk: its end word, and every row's surface pressure
    // against the one the instrument's counts of that point give on the demonstration line.
    void ExpectSavedAsMeasured(const TRun& Run, const std::string& FileName, std::size_t FirstLine,
                               const std::string& EndWord)
    {
        std::multimap<std::uint32_t, double> reported;  // tenths of a second -> pressure
        std::vector<std::uint32_t> fields;
        const std::vector<std::string> lines = Emulator->Lines();
        for (std::size_t i = FirstLine; i < lines.size(); ++i)
            if (PointFields(lines[i], Run.PointWord, fields)) reported.emplace(fields[3], DemoPressure(fields[2]));
        ISXDataSet* loaded = LoadDataSet(FileName);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), EndWord);
        TPTableData table(loaded->FindField(ZelTableCategory, Run.Table));
        ASSERT_TRUE(table.Valid);
        const int rows = table.GetNumRows();
        EXPECT_GT(rows, 10);
        for (int r = 0; r < rows; ++r) {
            const auto tenths = static_cast<std::uint32_t>(std::lround(table.GetData(5, r) * 10));
            const auto [first, last] = reported.equal_range(tenths);
            ASSERT_NE(first, last) << "row " << r << " at " << tenths << " tenths has no report";
            bool agrees = false;
            for (auto it = first; it != last; ++it)
                agrees = agrees || std::fabs(it->second - table.GetData(4, r)) < 1e-3;
            EXPECT_TRUE(agrees) << "row " << r << ": " << table.GetData(4, r) << " mN/m, the instrument's "
                                << first->second;
        }
        UseDataSetManager.Release(loaded);
    }
    // What the instrument received from frame From on, up to a mark sent now: the link
    // sends in order, so every frame sent before the mark is among them.
    std::vector<std::string> ReceivedThroughMark(std::size_t From)
    {
        const std::string markPacket = PacketOf("InputFlowInterval=");
        HlProvider.SetInputFlowInterval(CalibrateParam.InputFlowInterval);
        std::vector<std::string> payloads;
        EXPECT_TRUE(Application->ProcessMessagesUntil(
            [&] {
                payloads = Emulator->Payloads(From);
                return std::any_of(payloads.begin(), payloads.end(),
                                   [&](const std::string& P) { return P.rfind(markPacket, 0) == 0; });
            },
            ConditionWaitMs));
        return payloads;
    }
    static bool Carries(const std::vector<std::string>& Payloads, const std::string& Packet)
    {
        return std::any_of(Payloads.begin(), Payloads.end(),
                           [&](const std::string& P) { return P.rfind(Packet, 0) == 0; });
    }
    int Boxes(const std::string& Part) const
    {
        return static_cast<int>(
            std::count_if(Dialogs.Requests.begin(), Dialogs.Requests.end(),
                          [&](const TDialogRequest& r) { return r.Text.find(Part) != std::string::npos; }));
    }

    // A road into a calibration: the window and its control, what it does, the calibration
    // it changes and the packet it sends the instrument (none for one the program keeps).
    struct TRoad {
        const char* Name;
        std::function<void()> Press;
        unsigned Reading;
        std::string Packet;  // empty: none
    };
    std::vector<TRoad> Roads()
    {
        TFCalibrateDevice* c = Calibration;
        return {
            {"manual window: surface pressure Zero", [this] { Manual->btnBBalZero->Click(); }, rrBalance,
             SetBalancePacket()},
            {"manual window: doser Zero", [this] { Manual->btnDoserZero->Click(); }, rrDoserBalance, {}},
            {"layer-by-layer manual window: doser balance Zero",
             [this] { Manual2->btnBBalZero->Click(); },
             rrDoserBalance,
             {}},
            {"calibration window: Air", [c] { c->BBBalanceTopLevel->Click(); }, rrBalance, SetBalancePacket()},
            {"calibration window: Liquid", [c] { c->BBBalanceBottomLevel->Click(); }, rrBalance, SetBalancePacket()},
            {"calibration window: typed mN/m at Air", [c] { c->EDBalanceTopLevel->SetValueFloat(5); }, rrBalance,
             SetBalancePacket()},
            {"calibration window: typed mN/m at Liquid", [c] { c->EDBalanceBottomLevel->SetValueFloat(60); }, rrBalance,
             SetBalancePacket()},
            {"calibration window: Get calibrate from device", [c] { c->SBGetCalibrate->Click(); }, rrBalance,
             AskBalancePacket()},
            {"calibration window: doser Air", [c] { c->btnDoserBallanceTop->Click(); }, rrDoserBalance, {}},
            {"calibration window: doser Liquid", [c] { c->btnDoserBallanceBottom->Click(); }, rrDoserBalance, {}},
            {"calibration window: typed doser mN/m at Air",
             [c] { c->edDoserBallanceTop->SetValueFloat(5); },
             rrDoserBalance,
             {}},
            {"calibration window: typed doser mN/m at Liquid",
             [c] { c->edDoserBallanceBottom->SetValueFloat(60); },
             rrDoserBalance,
             {}},
            {"calibration window: typed largest trough area",
             [c] { c->EDSquareMax->SetValueFloat(200); },
             rrTroughArea,
             {}},
            {"calibration window: typed smallest trough area",
             [c] { c->EDSquareMin->SetValueFloat(30); },
             rrTroughArea,
             {}},
        };
    }
    // The calibrations of Readings as the run started with them, again; nothing goes to the
    // instrument.
    void Restore(unsigned Readings = rrBalance | rrDoserBalance | rrTroughArea)
    {
        if (Readings & rrBalance) {
            EXPECT_EQ(CalibrateParam.ballance.TakePoints(TClbBallance::PointsOfDeviceRecord(Balance)), "");
        }
        if (Readings & rrDoserBalance) {
            EXPECT_EQ(CalibrateParam.doserBallance.TakePoints(TClbBallance::PointsOfDeviceRecord(DoserBalance)), "");
        }
        if (Readings & rrTroughArea) {
            CalibrateParam.surface.SetSquareMax(SquareMax);
            CalibrateParam.surface.SetSquareMin(SquareMin);
        }
        Calibration->ShowCalibration();
    }
    // Whether the calibration of Reading is still the one the run started with.
    bool Unchanged(unsigned Reading)
    {
        const auto same = [](const TClbCoeff& A, const TClbCoeff& B) {
            return A.hwMin == B.hwMin && A.shMin == B.shMin && A.hwMax == B.hwMax && A.shMax == B.shMax;
        };
        switch (Reading) {
        case rrBalance:
            return same(CalibrateParam.ballance.GetDeviceRecord(), Balance);
        case rrDoserBalance:
            return same(CalibrateParam.doserBallance.GetDeviceRecord(), DoserBalance);
        default:
            return CalibrateParam.surface.GetSquareMax() == SquareMax &&
                   CalibrateParam.surface.GetSquareMin() == SquareMin;
        }
    }
    // The settings file's lines of the calibrations a run of Kind reads through.
    std::string StoredCalibration(TProcessKind Kind) const
    {
        const std::pair<unsigned, const char*> keys[] = {
            {rrBalance, "ballance."}, {rrDoserBalance, "doserBallance."}, {rrTroughArea, "surface."}};
        std::istringstream in(ReadFileText(Dir.File("zel.ini")));
        std::string line, kept;
        while (std::getline(in, line))
            for (const auto& [reading, prefix] : keys)
                if ((ReadingsOfRun(Kind) & reading) && line.rfind(prefix, 0) == 0) kept += line + "\n";
        return kept;
    }

    TFManualCtrl* Manual = nullptr;
    TFManualCtrl2* Manual2 = nullptr;
    TFCalibrateDevice* Calibration = nullptr;
    std::size_t HeldCount = 0;
    TClbCoeff Balance{}, DoserBalance{};
    double SquareMax = 0, SquareMin = 0;
};

TEST_F(TRunReadingsTest, EveryCalibrationARunReadsThroughIsRefusedWhileItRunsAndCalibratesAfterIt)
{
    Open();
    for (const TRun& run : Runs()) {
        SCOPED_TRACE(run.Name);
        // What File > Exit writes, as it stands before the run.
        CalibrateParam.SaveAtExit();
        const std::string stored = StoredCalibration(run.Kind);
        ASSERT_FALSE(stored.empty());
        std::string fileName;
        std::size_t firstLine = 0;
        ASSERT_NO_FATAL_FAILURE(StartHeld(run, fileName, firstLine));
        // The film is under pressure: a new zero would move every reading.
        ASSERT_GT(DemoPressure(DeviceState.balance), 3);
        const std::size_t heldAt = Emulator->Frames().size();
        const std::string name = run.Kind == pkDeposition ? "Deposition" : "Isotherm";
        const std::string told = name + " is running and reads its points through";
        for (const TRoad& road : Roads()) {
            SCOPED_TRACE(road.Name);
            const bool owned = (ReadingsOfRun(run.Kind) & road.Reading) != 0;
            const int before = Boxes(told);
            // What the run reads through is left as the presses leave it.
            Restore(~ReadingsOfRun(run.Kind));
            road.Press();
            Application->ProcessMessages();
            EXPECT_EQ(Boxes(told), before + (owned ? 1 : 0));
            // A calibration the run does not read through stays the operator's.
            EXPECT_EQ(Unchanged(road.Reading), owned);
            EXPECT_EQ(Main->ProcessKind, run.Kind);
        }
        Restore(~ReadingsOfRun(run.Kind));
        // The line the run reads through may go out again, as the set-up after a silence
        // sends it; any other line is refused on its way out.
        const TClbCoeff held = CalibrateParam.ballance.GetDeviceRecord();
        HlProvider.SetCLBCoeff(held);
        const int beforeOther = Boxes(told);
        HlProvider.SetCLBCoeff(TClbCoeff{held.hwMin, held.shMin, held.hwMax - 3000, held.shMax});
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes(told) == beforeOther + 1; }, ConditionWaitMs));
        // Nothing of it is kept for the next start either.
        CalibrateParam.SaveAtExit();
        EXPECT_EQ(StoredCalibration(run.Kind), stored);

        ASSERT_NO_FATAL_FAILURE(RunToItsEnd());
        EXPECT_EQ(Count("Process completed!"), 1);
        const std::vector<std::string> duringRun = ReceivedThroughMark(heldAt);
        char heldLine[64];
        std::snprintf(heldLine, sizeof heldLine, "%s %08X %08X %08X %08X", SetBalancePacket().c_str(), held.hwMin,
                      held.shMin, held.hwMax, held.shMax);
        EXPECT_EQ(std::count_if(duringRun.begin(), duringRun.end(),
                                [](const std::string& P) { return P.rfind(SetBalancePacket(), 0) == 0; }),
                  1);
        EXPECT_TRUE(Carries(duringRun, heldLine));
        EXPECT_FALSE(Carries(duringRun, AskBalancePacket()));
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAsMeasured(run, fileName, firstLine, "Completed"));

        // After the run the same presses calibrate, and the balance's line reaches the
        // instrument.
        const int refusals = Boxes("is running and reads");
        for (const TRoad& road : Roads()) {
            SCOPED_TRACE(std::string(road.Name) + " after the run");
            Restore();
            const std::size_t from = Emulator->Frames().size();
            road.Press();
            if (road.Packet != AskBalancePacket()) {
                EXPECT_FALSE(Unchanged(road.Reading));
            }
            if (!road.Packet.empty()) {
                EXPECT_TRUE(Carries(ReceivedThroughMark(from), road.Packet));
            }
        }
        EXPECT_EQ(Boxes("is running and reads"), refusals);
        Restore();
        HlProvider.SetCLBCoeff(Balance);
        Dialogs.Requests.clear();
    }
}

// The pump calibration's Stop during a run stops the pump it started and nothing else: the
// deposition's dipper still goes down to its lower level, the isotherm's barriers on to
// its target, and each run completes. A stop of every drive is the run's Stop: the run
// ends as stopped, never as completed on drives it did not bring to their end.
TEST_F(TRunReadingsTest, ThePumpCalibrationsStopStopsThePumpAloneAndAStopOfEveryDriveStopsTheRun)
{
    Open();
    // Forward, into the measuring vessel: drawn back, the pump's nozzle would aspirate the
    // film the runs hold.
    Calibration->cbbPerilstaticPumpDirection->SetItemIndex(1);
    Calibration->cbbPerilstaticPumpCalibrationType->SetItemIndex(1);  // by duration
    Calibration->cbbPerilstaticPumpCalibrationTypeChange(nullptr);
    Calibration->edPerilstaticPumpDuration->SetValue(600);
    Calibration->edPerilstaticPumpSpeed->SetValue(Calibration->edPerilstaticPumpSpeed->GetMaxValue());
    for (const TRun& run : Runs()) {
        SCOPED_TRACE(run.Name);
        std::string fileName;
        std::size_t firstLine = 0;
        ASSERT_NO_FATAL_FAILURE(StartHeld(run, fileName, firstLine));
        const std::size_t heldAt = Emulator->Frames().size();
        Calibration->btnPerilstaticPumpStartStop->Click();
        ASSERT_TRUE(Calibration->PumpCalRunning);
        Calibration->btnPerilstaticPumpStartStop->Click();
        EXPECT_FALSE(Calibration->PumpCalRunning);
        EXPECT_EQ(Main->ProcessKind, run.Kind);
        ASSERT_NO_FATAL_FAILURE(RunToItsEnd());
        EXPECT_EQ(Count("Process completed!"), 1);
        const std::vector<std::string> received = ReceivedThroughMark(heldAt);
        EXPECT_TRUE(Carries(received, PacketOf("PeristalticPumpStop")));
        EXPECT_FALSE(Carries(received, PacketOf("DriveAllStop")));
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAsMeasured(run, fileName, firstLine, "Completed"));
        // What the drives did, from the instrument's own point reports.
        std::vector<std::uint32_t> fields;
        double lowestDipper = 1e9, lastPressure = 0;
        for (const std::string& line : Emulator->Lines())
            if (PointFields(line, run.PointWord, fields)) {
                lowestDipper = std::min(lowestDipper, static_cast<std::int32_t>(fields[1]) / 400.0);
                lastPressure = DemoPressure(fields[2]);
            }
        if (run.Kind == pkDeposition) {
            EXPECT_LT(lowestDipper, 21) << "mm";
        } else {
            EXPECT_GT(lastPressure, 39.9);
        }
        Dialogs.Requests.clear();
    }

    // A stop of every drive during the deposition: the process stops first, then the drives,
    // and the run says it was stopped.
    const TRun deposition = Runs().back();
    ASSERT_EQ(deposition.Kind, pkDeposition);
    std::string fileName;
    std::size_t firstLine = 0;
    ASSERT_NO_FATAL_FAILURE(StartHeld(deposition, fileName, firstLine));
    const std::size_t heldAt = Emulator->Frames().size();
    HlProvider.DriveAllStop();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd());
    EXPECT_EQ(Count("Process completed!"), 0);
    EXPECT_EQ(Count("Process stopped before its end."), 1);
    const std::vector<std::string> received = ReceivedThroughMark(heldAt);
    const auto processStop = std::find_if(received.begin(), received.end(), [](const std::string& P) {
        return P.rfind(PacketOf("ProcessStop"), 0) == 0;
    });
    const auto allStop = std::find_if(received.begin(), received.end(),
                                      [](const std::string& P) { return P.rfind(PacketOf("DriveAllStop"), 0) == 0; });
    ASSERT_NE(processStop, received.end());
    ASSERT_NE(allStop, received.end());
    EXPECT_LT(processStop, allStop);
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Stopped");
    UseDataSetManager.Release(loaded);
}

}  // namespace

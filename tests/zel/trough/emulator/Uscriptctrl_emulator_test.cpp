// End to end: scripts in the script window, predicted by a dry run of the real link module
// and run on the instrument emulator. A script that repeats without end, or nearly so, is
// predicted only as far as the bound and then runs, with Stop shown, until Stop ends it; a
// long script's running line is shown at the same cost wherever it stands; and the turns
// of the dipper rotator and the revolver are predicted as long as the emulator's drives
// take for them. A script's own faults are found by the dry run at every START, told with
// the line, its number and why, and nothing moves; a line that fails during a run ends it
// there; neither touches the link.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/EmulatorReports.h"
#include "platform/ui/TabVisibility.h"
#include "zel/core/Common.h"
#include "zel/core/Uprogress.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/core/Hlprovider.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

class TLinkedScript : public TEmulatorProgramFixture {
protected:
    // The demonstration trough with its turning drives: 400 steps a turn, speed codes in
    // steps per second, as the emulator turns them.
    void StartLinked(const std::vector<std::string>& Options = {"--info-ms", "50"})
    {
        std::string ini = DemoTroughSettings();
        std::string turning;
        for (const char* drive : {"revolver", "dipperRotator"})
            for (const char* pair : {"Fclk=1", "FclkDivide=1", "uSteps=1", "numStepsPerOborot=400", "gear=1", "old=0"})
                turning += std::string(drive) + "." + pair + "\n";
        const std::string section = "[CalibrateParam]\n";
        ini.insert(ini.find(section) + section.size(), turning);
        ASSERT_NO_FATAL_FAILURE(TEmulatorProgramFixture::StartLinked(Options, "DeviceType=ZEL\n", ini));
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
        CreateForm<TFProgress>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
    }
    void SetText(const std::vector<std::string>& Lines)
    {
        TStringList list;
        for (const std::string& line : Lines) list.Add(line);
        Script->SetScript(&list);
    }
    // START, and the wait until the run has ended by itself.
    void RunToEnd()
    {
        Script->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkScript);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Script->Busy(); }, ConditionWaitMs));
    }
    // Runs the script to its end: the dry run's seconds, and the seconds and the count of
    // the motions of Drives that the emulator reports for the run.
    void RunMeasured(const std::vector<std::string>& Text, const std::vector<int>& Drives, double& Predicted,
                     double& Real, int& Motions)
    {
        SetText(Text);
        const std::size_t first = Emulator->Lines().size();
        ASSERT_NO_FATAL_FAILURE(RunToEnd());
        ASSERT_FALSE(Script->PrognosisPoints.empty());
        Predicted = Script->PrognosisPoints.back().time;
        // The script ends on the report of the last drive's stop; the emulator's log of that
        // motion is whole once it has reported again, however slowly this program read it.
        ASSERT_NO_FATAL_FAILURE(SettleReports());
        Real = MotionSeconds(Emulator->Lines(), first, Drives, Motions);
    }
    bool StopShown() const { return Script->BBStop->GetVisible() && !Script->BBGo->GetVisible(); }
    // Whether a frame since From carried a move or a turn of a drive (the stops and the
    // process stop of an abort move nothing).
    bool DriveCommandSince(std::size_t From) const
    {
        const auto frames = Emulator->Frames();
        for (std::size_t i = From; i < frames.size(); ++i) {
            const std::string& bytes = frames[i].Bytes;
            const std::size_t end = bytes.find('$');
            if (bytes.size() <= 4 || end == std::string::npos) continue;
            const std::string payload = bytes.substr(4, end - 4);
            for (const char* move : {"03 01", "03 02", "03 04", "03 05", "03 07", "03 08", "03 0A", "03 0B", "03 0D",
                                     "03 0E", "03 10", "03 11", "03 13", "03 14", "0A 01", "0A 02", "0B 01", "0B 02"})
                if (payload.rfind(move, 0) == 0) return true;
        }
        return false;
    }
    // The text of the last box shown that holds Text; empty when none does.
    std::string Box(const std::string& Text) const
    {
        for (auto r = Dialogs.Requests.rbegin(); r != Dialogs.Requests.rend(); ++r)
            if (r->Text.find(Text) != std::string::npos) return r->Text;
        return {};
    }
    // Waits until the instrument has sent two more state reports: what it reports then
    // is where its drives stand after anything sent before.
    void SettleReports()
    {
        TNoticeCount reports(Main, hlnDeviceState);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return reports.Count >= 2; }, ConditionWaitMs));
    }
    // A START that the dry run refused: no run, no set, START back, the link connected,
    // the box that says Told, and no move or turn reached the instrument.
    void ExpectRefusedStart(const std::string& Told, std::size_t FramesBefore)
    {
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_EQ(Script->DataSet, nullptr);
        EXPECT_FALSE(Script->Busy());
        EXPECT_TRUE(Script->BBGo->GetVisible());
        EXPECT_EQ((*Script->StatusLines)[0], "Stopped!");
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Box(Told).empty(); }, ConditionWaitMs)) << Told;
        ASSERT_NO_FATAL_FAILURE(SettleReports());
        EXPECT_FALSE(DriveCommandSince(FramesBefore));
        EXPECT_TRUE(HlProvider.Link->IsConnected());
        for (const TDialogRequest& r : Dialogs.Requests) {
            EXPECT_EQ(r.Text.find("Process completed!"), std::string::npos);
            EXPECT_EQ(r.Text.find("connection to the device was lost"), std::string::npos);
            EXPECT_NE(r.Text, "Command error!");
        }
    }

    TFScriptCtrl* Script = nullptr;
};

// A cycle whose prediction the bound cuts, each in its own case.
struct TEndlessCase {
    const char* Name;
    std::vector<std::string> Script;
};

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TEndlessCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TLinkedScriptEndless : public TLinkedScript, public ::testing::WithParamInterface<TEndlessCase> {};

TEST_P(TLinkedScriptEndless, EndlessAndVeryLongCyclesArePredictedToTheBoundThenRunUntilStop)
{
    StartLinked();
    const std::size_t Bound = TFScriptCtrl::PrognosisStepLimit;
    SetText(GetParam().Script);
    Script->BBGo->Click();
    // START came back from the dry run and the script runs.
    ASSERT_EQ(Main->ProcessKind, pkScript);
    EXPECT_TRUE(Script->PrognosisCut);
    EXPECT_LE(Script->PrognosisPoints.size(), Bound + 1);
    const std::size_t predicted = Script->PrognosisPoints.size();
    EXPECT_TRUE(StopShown());
    EXPECT_NE((*Script->StatusLines)[0].find("Prognosis cut at " + std::to_string(Bound) + " steps"), std::string::npos)
        << (*Script->StatusLines)[0];
    // The real run goes through its lines: the running line is shown.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Script->Memo->GetSelLength() > 0; }, ConditionWaitMs));
    EXPECT_TRUE(StopShown());
    // No end was predicted, so no progress is made up.
    EXPECT_EQ(Script->Progress, 0);
    Script->BBStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_FALSE(Script->Busy());
    EXPECT_TRUE(Script->BBGo->GetVisible());
    EXPECT_EQ(Script->PrognosisPoints.size(), predicted);
    // Stop ended the link's runner as well: the next script runs at once and completes.
    SetText({"Info done"});
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_FALSE(Script->PrognosisCut);
    EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, TLinkedScriptEndless,
    ::testing::Values(
        // A pause per pass: one predicted point and one cycle question each.
        TEndlessCase{"PausePerPass", {"REPEAT", "Pause 1", "ENDREPEAT"}},
        // A count far beyond any run, with dipper moves that go out on the real run.
        TEndlessCase{"DipperMovesCountedFarBeyondAnyRun",
                     {"REPEAT 100000000", "DipperSpeed= 60", "DipperMoveUp 0.5", "DipperMoveDown 0.5", "ENDREPEAT"}},
        // Nested endless cycles that predict nothing at all: only their passes count.
        TEndlessCase{"NestedPredictingNothing", {"REPEAT", "REPEAT", "TITLE spin", "ENDREPEAT", "ENDREPEAT"}}),
    [](const ::testing::TestParamInfo<TEndlessCase>& Info) { return std::string(Info.param.Name); });

TEST_F(TLinkedScript, StopIsShownWhileTheTimeGraphPagePredicts)
{
    StartLinked();
    SetText({"REPEAT", "Pause 1", "ENDREPEAT"});
    Script->PC->SetActivePage(Script->TSTimeGraph);
    ASSERT_TRUE(Script->PrognosisRunning);
    EXPECT_TRUE(StopShown());
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Script->PrognosisRunning; }, ConditionWaitMs));
    EXPECT_TRUE(Script->PrognosisCut);
    EXPECT_LE(Script->PrognosisPoints.size(), static_cast<std::size_t>(TFScriptCtrl::PrognosisStepLimit) + 1);
    EXPECT_TRUE(Script->BBGo->GetVisible());
    EXPECT_EQ(Main->ProcessKind, pkNone);

    // Stop during such a dry run ends it, and START comes back.
    SetText({"REPEAT", "Pause 1", "ENDREPEAT", "Info changed"});
    Script->PC->SetActivePage(Script->TSScript);
    Script->PC->SetActivePage(Script->TSTimeGraph);
    ASSERT_TRUE(Script->PrognosisRunning);
    Script->BBStop->Click();
    EXPECT_FALSE(Script->PrognosisRunning);
    EXPECT_TRUE(Script->BBGo->GetVisible());
}

TEST_F(TLinkedScript, ALongScriptShowsEachRunningLineWithoutReadingTheTextAgain)
{
    StartLinked();
    std::vector<std::string> lines;
    std::size_t characters = 0;
    for (int i = 1; i <= 8000; ++i) {
        lines.push_back("TITLE step " + std::to_string(i));
        characters += lines.back().size() + 1;
    }
    SetText(lines);
    const std::uint64_t before = Script->Memo->CharactersRead();
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
    // START takes the text for the dry run and for the run, and the end clears the
    // selection: a few readings of the whole text, not one per line shown.
    EXPECT_LE(Script->Memo->CharactersRead() - before, 4 * characters);
}

// How long START takes, through the window, the real link and the emulator, for a script
// of 10,000 lines and for one without end; printed, not bounded (speed is the benches'
// business), while the counts say the work done.
TEST_F(TLinkedScript, StartOfALongAndOfAnEndlessScriptBenchmark)
{
    StartLinked();
    std::vector<std::string> lines = {"DipperSpeed= 60", "Barrier1Speed= 60"};
    const char* cycle[] = {"DipperMoveDown 1", "DipperMoveUp 1", "Pause 1", "Barrier1MoveLeft 0.5"};
    for (std::size_t i = 0; lines.size() < 10000; ++i) lines.push_back(cycle[i % 4]);
    struct Case {
        const char* Name;
        std::vector<std::string> Script;
        std::size_t Points;
    };
    const Case cases[] = {
        {"10,000 lines", lines, 9998 + 1},
        {"without end", {"REPEAT", "Pause 1", "ENDREPEAT"}, TFScriptCtrl::PrognosisStepLimit / 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetText(c.Script);
        const auto begin = std::chrono::steady_clock::now();
        Script->BBGo->Click();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        std::printf("START of a script %s: %.0f ms, %zu predicted points\n", c.Name, ms,
                    Script->PrognosisPoints.size());
        std::fflush(stdout);
        ASSERT_EQ(Main->ProcessKind, pkScript);
        EXPECT_EQ(Script->PrognosisPoints.size(), c.Points);
        Script->BBStop->Click();
        EXPECT_EQ(Main->ProcessKind, pkNone);
    }
}

// The turning drives: the dipper rotator (7) and the revolver (8).
const std::vector<int> TurningDrives = {7, 8};

TEST_F(TLinkedScript, DryRunOfTurnsAgreesWithTheTurnsTheEmulatorMakes)
{
    StartLinked();
    struct Case {
        std::vector<std::string> Script;
        double PauseSeconds;
        int Turns;
        int RevolverSteps;  // where the revolver stands after the run, from the start
    };
    // In this order: the first runs at the speed the turning drives start at, before any
    // script sets one; the second sets 2160 degrees per minute (40 steps a second).
    const Case cases[] = {
        {{"RotateRevolverCW 90", "RotateDipperCW 90", "Pause 1"}, 1, 2, 100},
        {{"RotationSpeed= 2160", "RotateRevolverCW 90", "RotateDipperCCW 45", "RotateRevolverCCW 27", "Pause 1"},
         1,
         3,
         100 + 100 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script[0]);
        double predicted = 0, turning = 0;
        int motions = 0;
        ASSERT_NO_FATAL_FAILURE(RunMeasured(c.Script, TurningDrives, predicted, turning, motions));
        const double real = turning + c.PauseSeconds;
        EXPECT_EQ(motions, c.Turns);
        EXPECT_NEAR(predicted, real, 0.1 * real) << "predicted " << predicted << " s, the emulator took " << real;
        // The turns were made as commanded: the device's own report of the revolver.
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return static_cast<std::int32_t>(DeviceState.revolverPos) == c.RevolverSteps; }, ConditionWaitMs))
            << static_cast<std::int32_t>(DeviceState.revolverPos);
    }
}

// A speed's code is a whole number of steps a second, the nearest, so the drive runs at
// the speed of the code, not at the one typed: 360 degrees a minute (6.67 steps a second of
// 400 a turn) turns at 378 (7 steps a second), 1 mm/min of the dipper moves at 1.05 (7
// steps a second of 400 a mm). The dry
// run counts with the speed the drive gets, so its seconds are those the emulator's drives
// take; and the completed script's lines say so, with no progress left over.
TEST_F(TLinkedScript, DryRunCountsWithTheSpeedTheDrivesGetAndTheEndShowsNoProgress)
{
    StartLinked();
    struct Case {
        std::vector<std::string> Script;
        std::vector<int> Drives;
        int Motions;
        double PauseSeconds;
        double Seconds;  // what the drives take at the speeds of the codes, by hand
    };
    const Case cases[] = {
        {{"RotationSpeed= 360", "RotateDipperCW 90", "Pause 1"}, {7, 8}, 1, 1, 100.0 / 7},
        // 500 degrees a minute is 9.26 steps a second: code 9, 486 degrees a minute.
        {{"RotationSpeed= 500", "RotateRevolverCW 90", "RotateDipperCCW 45", "Pause 1"}, {7, 8}, 2, 1, 150.0 / 9},
        {{"DipperSpeed= 1", "DipperMoveUp 0.5", "DipperMoveDown 0.5"}, {2}, 2, 0, 400.0 / 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script[0]);
        double predicted = 0, real = 0;
        int motions = 0;
        ASSERT_NO_FATAL_FAILURE(RunMeasured(c.Script, c.Drives, predicted, real, motions));
        EXPECT_EQ(motions, c.Motions);
        EXPECT_NEAR(real, c.Seconds, 0.02 * c.Seconds);
        EXPECT_NEAR(predicted, real + c.PauseSeconds, 0.02 * (real + c.PauseSeconds))
            << "predicted " << predicted << " s, the emulator took " << real << " s and the pauses";

        // The end stays the end: once more reports have come, the window's lines and the
        // panel say the script completed, and no progress is drawn.
        TNoticeCount reports(Main, hlnDeviceState);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return reports.Count >= 3; }, ConditionWaitMs));
        Main->UpdateProcessTimerTimer(nullptr);
        EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
        EXPECT_EQ(Script->Progress, 0);
        EXPECT_EQ(Main->StatusBar->Panels(5)->GetText(), "Process: None");
    }
}

// A script exists to run its lines: the same script from the same start ends with the
// same word whether or not a state report came while it ran. Its rows come from the
// instrument's state reports, its end from the link's runner; here the instrument sends
// no state report at all (so no row can be recorded) or one every 20 ms. A one-line cell
// move with recording on ends "Process completed!" either way, keeps "Completed" in its
// saved set, and the instrument reports the dipper over the cell.
class TLinkedScriptEnd : public TLinkedScript, public ::testing::WithParamInterface<const char*> {};

TEST_P(TLinkedScriptEnd, OneCellMoveIsCompletedWhetherOrNotARowCame)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", GetParam()}));
    SetText({"MoveDipperToCell 3"});
    Script->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    ASSERT_TRUE(Script->RecordingOn);
    ASSERT_NE(Script->DataSet, nullptr);
    const std::string fileName = Script->DataSet->GetFileName();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    Application->ProcessMessages();
    EXPECT_EQ(Count("Process completed!"), 1);
    EXPECT_EQ(Count("Process ended: the device finished before a single point was recorded."), 0);
    EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
    // The turn was made: cell 3 stands at 90 degrees on ring 1, 100 of 400 steps, with
    // the dipper platform over ring 1.
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [] {
            return static_cast<std::int32_t>(DeviceState.dipperRotatorPos) == 100 &&
                   static_cast<std::int32_t>(DeviceState.revolverPos) == 100;
        },
        ConditionWaitMs))
        << DeviceState.dipperRotatorPos << " " << DeviceState.revolverPos;

    ISXDataSet* saved = LoadDataSet(fileName);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Completed");
    TPTableData table(saved->FindField(ZelTableCategory, "Dipping"));
    ASSERT_TRUE(table.Valid);
    // Without state reports no row can have come: the case that used to end otherwise.
    if (std::string(GetParam()) == "0") {
        EXPECT_EQ(table.GetNumRows(), 0);
    }
    UseDataSetManager.Release(saved);
}

INSTANTIATE_TEST_SUITE_P(StateReports, TLinkedScriptEnd, ::testing::Values("0", "20"));

// A script the dry run refused stays refused: START twice with the same text, and START
// after the time graph page's own dry run, turn nothing. The instrument still reports the
// dipper over cell 4, no set is made, and the box names the line and why each time.
TEST_F(TLinkedScript, ARefusedScriptNeverRunsAtAnyStart)
{
    StartLinked();
    SetText({"MoveDipperToCell 4"});
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    const std::int32_t rotator = static_cast<std::int32_t>(DeviceState.dipperRotatorPos);
    const std::int32_t revolver = static_cast<std::int32_t>(DeviceState.revolverPos);
    ASSERT_EQ(rotator, 100);
    ASSERT_EQ(revolver, 150);

    const std::string told = "Value out of range, the script stops: MoveDipperToCell 2.5 (line 3)";
    const std::string why = "Cell 2.5 is not a cell: cells are whole numbers";
    const std::vector<std::string> text = {"TITLE t", "MoveDipperToCell 3", "MoveDipperToCell 2.5"};
    SetText(text);
    const struct {
        const char* Name;
        bool TimeGraphFirst;
    } starts[] = {{"first START", false}, {"second START, text unchanged", false}, {"after the time graph", true}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.Name);
        Dialogs.Requests.clear();
        const std::size_t frames = Emulator->Frames().size();
        if (start.TimeGraphFirst) {
            // The same lines put in anew: the page predicts them and refuses them.
            SetText(text);
            Script->PC->SetActivePage(Script->TSTimeGraph);
            ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Script->Busy(); }, ConditionWaitMs));
            EXPECT_FALSE(Script->DryRunVerdict().Passed);
            ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Box(told).empty(); }, ConditionWaitMs));
            Script->PC->SetActivePage(Script->TSScript);
            Dialogs.Requests.clear();
        }
        Script->BBGo->Click();
        ASSERT_NO_FATAL_FAILURE(ExpectRefusedStart(told, frames));
        EXPECT_NE(Box(told).find(why), std::string::npos) << Box(told);
        EXPECT_EQ(Script->DryRunVerdict().Lines, text);
        EXPECT_FALSE(Script->DryRunVerdict().Passed);
        EXPECT_EQ(static_cast<std::int32_t>(DeviceState.dipperRotatorPos), rotator);
        EXPECT_EQ(static_cast<std::int32_t>(DeviceState.revolverPos), revolver);
    }
}

// A script's own faults, each found by the dry run at START before anything moves: the box
// names the line as written, its number and what is wrong with it (the range, where a value
// lies outside it); nothing reaches the instrument's drives, no set is made, and the link
// stays connected. Afterwards a sound script runs on the same link and completes.
TEST_F(TLinkedScript, EachFaultOfAScriptIsToldWithItsLineAndNothingMoves)
{
    StartLinked();
    std::vector<std::string> nine(9, "REPEAT 2");
    nine.push_back("DipperMoveUp 0.5");
    nine.insert(nine.end(), 9, "ENDREPEAT");
    const struct {
        const char* Name;
        std::vector<std::string> Text;
        std::vector<std::string> Told;
    } cases[] = {
        {"no script word",
         {"TITLE t", "MoveDiperToCell 3"},
         {"No script word, the script stops: MoveDiperToCell 3 (line 2)", "must begin with a script word"}},
        {"value missing", {"BarrierMoveLeft"}, {"Value missing, the script stops: BarrierMoveLeft (line 1)"}},
        {"value extra", {"DipperMoveUp 1 2"}, {"Extra value, the script stops: DipperMoveUp 1 2 (line 1)"}},
        {"value unreadable",
         {"DipperMoveUp fast"},
         {"Value not readable, the script stops: DipperMoveUp fast (line 1)"}},
        {"count no number",
         {"REPEAT abc", "DipperMoveUp 0.5", "ENDREPEAT"},
         {"Count is no number, the script stops: REPEAT abc (line 1)"}},
        {"nine nested cycles", nine, {"Cycles nested too deep, the script stops: REPEAT 2 (line 9)", "8 deep"}},
        {"position out of range",
         {"BarrierMoveLeft 500"},
         {"Value out of range, the script stops: BarrierMoveLeft 500 (line 1)",
          "The barrier position takes 0 to 145."}},
        {"speed out of range",
         {"DipperSpeed= 100000"},
         {"Value out of range, the script stops: DipperSpeed= 100000 (line 1)", "The dipper speed takes 0 to "}},
        {"no cell", {"MoveDipperToCell 2.5"}, {"MoveDipperToCell 2.5 (line 1)", "Cell 2.5 is not a cell"}},
        {"a fault after moves",
         {"DipperSpeed= 2", "DipperMoveUp 0.5", "DipperMoveDown 0.5", "DipperMoveUp x"},
         {"Value not readable, the script stops: DipperMoveUp x (line 4)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Requests.clear();
        const std::size_t frames = Emulator->Frames().size();
        SetText(c.Text);
        Script->BBGo->Click();
        ASSERT_NO_FATAL_FAILURE(ExpectRefusedStart(c.Told[0], frames));
        for (const std::string& part : c.Told) EXPECT_NE(Box(c.Told[0]).find(part), std::string::npos) << part;
    }
    SetText({"DipperSpeed= 2", "DipperMoveUp 0.5"});
    Dialogs.Requests.clear();
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
    EXPECT_TRUE(HlProvider.Link->IsConnected());
}

// A fault behind a cycle far longer than the prediction's bound: every line is judged
// before START sends anything, so the script is refused at START, told with its line, and
// the dipper stays over the cell it stood over; a sound script of the same length runs
// with its prediction cut and says so.
TEST_F(TLinkedScript, AFaultBehindACycleLongerThanThePredictionIsRefusedBeforeAnythingMoves)
{
    StartLinked();
    SetText({"MoveDipperToCell 4"});
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    const std::int32_t rotator = static_cast<std::int32_t>(DeviceState.dipperRotatorPos);
    const std::int32_t revolver = static_cast<std::int32_t>(DeviceState.revolverPos);
    const struct {
        const char* Name;
        std::vector<std::string> Text;
        std::string Told;
    } cases[] = {
        {"a cell that is no cell",
         {"MoveDipperToCell 3", "REPEAT 12000", "DipperMoveUp 0.1", "DipperMoveDown 0.1", "ENDREPEAT",
          "MoveDipperToCell 5", "MoveDipperToCell 2.5"},
         "Value out of range, the script stops: MoveDipperToCell 2.5 (line 7)"},
        {"no script word",
         {"MoveDipperToCell 3", "REPEAT 20000", "TITLE pass", "ENDREPEAT", "MoveDiperToCell 3"},
         "No script word, the script stops: MoveDiperToCell 3 (line 5)"},
        {"a blank after a sound count, then a fault",
         {"REPEAT 12000 ", "TITLE pass", "ENDREPEAT", "Pause x"},
         "Value not readable, the script stops: Pause x (line 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Requests.clear();
        const std::size_t frames = Emulator->Frames().size();
        SetText(c.Text);
        Script->BBGo->Click();
        ASSERT_NO_FATAL_FAILURE(ExpectRefusedStart(c.Told, frames));
        EXPECT_FALSE(Script->DryRunVerdict().Passed);
        EXPECT_FALSE(Script->PrognosisCut) << "judged before any prediction";
        EXPECT_EQ(static_cast<std::int32_t>(DeviceState.dipperRotatorPos), rotator);
        EXPECT_EQ(static_cast<std::int32_t>(DeviceState.revolverPos), revolver);
    }
    // Without its fault the long script passes: its prediction stops at the bound and
    // says so, and the run turns the dipper.
    SetText({"MoveDipperToCell 3", "REPEAT 12000", "DipperMoveUp 0.1", "DipperMoveDown 0.1", "ENDREPEAT"});
    Script->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    EXPECT_TRUE(Script->DryRunVerdict().Passed);
    EXPECT_TRUE(Script->PrognosisCut);
    EXPECT_NE((*Script->StatusLines)[0].find("Prognosis cut at"), std::string::npos);
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [] { return static_cast<std::int32_t>(DeviceState.dipperRotatorPos) == 100; }, ConditionWaitMs));
    Script->BBStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
}

// A line refused while the run goes on (here the dipper's calibration was narrowed while
// the script paused, so its move no longer fits the travel) ends the run as Stop ends it:
// the isotherm an earlier line started without a wait is stopped, the instrument's state
// reports show the barriers standing, the box names the line and says the instrument was
// stopped, and the run is saved as stopped, never as completed.
TEST_F(TLinkedScript, ALineRefusedDuringTheRunStopsTheInstrumentAsStopDoes)
{
    StartLinked();
    SetText({"IstBarrierSpeed= 10", "StartIsotherm", "Pause 3", "DipperMoveUp 1"});
    Script->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    const std::string fileName = Script->DataSet->GetFileName();
    // The pause has begun: the isotherm's barriers are closing.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return (*Script->StatusLines)[3].rfind("Pause", 0) == 0; },
                                                  ConditionWaitMs));
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    const std::uint32_t closing = DeviceState.barrier1Pos;
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    ASSERT_NE(DeviceState.barrier1Pos, closing) << "the barriers move while the script pauses";
    TLinearMotion& dipper = CalibrateParam.dipper;
    const double hwMax = dipper.GetHwMax();
    dipper.SetHwMax(dipper.GetHwMin());
    const std::string told = "Value out of range, the script stops: DipperMoveUp 1 (line 4)";
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Box(told).empty(); }, ConditionWaitMs));
    dipper.SetHwMax(hwMax);
    EXPECT_NE(Box(told).find("The instrument was stopped."), std::string::npos) << Box(told);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ((*Script->StatusLines)[0], "Stopped!");
    // The barriers stand: two state reports, then two more, give one position.
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    const std::uint32_t stood = DeviceState.barrier1Pos;
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    ASSERT_NO_FATAL_FAILURE(SettleReports());
    EXPECT_EQ(DeviceState.barrier1Pos, stood);
    Application->ProcessMessages();
    EXPECT_EQ(Count("Process completed!"), 0);
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    ISXDataSet* saved = LoadDataSet(fileName);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Stopped");
    UseDataSetManager.Release(saved);
}

// Blanks around values change nothing, in the window as on the link: the script with
// blanks after and around its values completes and sends the very payloads of the same
// script written without them.
TEST_F(TLinkedScript, BlanksAroundValuesRunAsTheValuesAlone)
{
    StartLinked();
    const std::vector<std::string> plain = {"REPEAT 2",         "DipperSpeed= 5",  "Pause 0",           "ENDREPEAT",
                                            "Delay 1",          "PlateArea= 12.5", "MechActivaton 100", "Pause 0",
                                            "DipperMoveUp 0.2", "NewLayer"};
    const std::vector<std::string> blanks = {
        "REPEAT 2 ",          "DipperSpeed= 5 ",    "Pause 0 ",   "ENDREPEAT ",         "Delay 1 ",
        "PlateArea=\t12.5\t", "MechActivaton 100 ", "Pause  0\t", "DipperMoveUp  0.2 ", "NewLayer "};
    std::vector<std::vector<std::string>> sent;
    for (const auto* text : {&plain, &blanks}) {
        Dialogs.Requests.clear();
        ASSERT_TRUE(Emulator->Control("sync"));
        const std::size_t first = Emulator->Frames().size();
        SetText(*text);
        ASSERT_NO_FATAL_FAILURE(RunToEnd());
        EXPECT_EQ((*Script->StatusLines)[0], "Completed!");
        EXPECT_DOUBLE_EQ(Script->PlateArea, 12.5);
        ASSERT_TRUE(Emulator->Control("sync"));
        std::vector<std::string> payloads;
        const auto frames = Emulator->Frames();
        for (std::size_t i = first; i < frames.size(); ++i) {
            const std::string& bytes = frames[i].Bytes;
            const std::size_t end = bytes.find('$');
            // The keyboard block and its release frame every run alike.
            if (bytes.size() > 4 && end != std::string::npos) payloads.push_back(bytes.substr(4, end - 4));
        }
        sent.push_back(payloads);
        for (const TDialogRequest& r : Dialogs.Requests) EXPECT_EQ(r.Text.find("the script stops"), std::string::npos);
    }
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_FALSE(sent[0].empty());
}

}  // namespace

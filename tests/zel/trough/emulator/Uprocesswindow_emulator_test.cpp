// End to end, every process window and every end its run can have, against the instrument
// emulator as the operator starts it: completed, stopped from its own window and from
// another window, the target the travel cannot reach, compound consumed and not
// continued, no substance, the limit switch, a value the script may not send, a lost line
// and data that could not be saved. However the run ends, the process panel (the status
// bar and the status window) then names no running process, the window's own lines name
// no running phase, and they stay so while the instrument goes on reporting; a run saved
// with "Save data" is in the register on the disk, whatever its end.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TroughWindowsFixture.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Ustatus.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Sxproperty.h"
#include "platform/regtable/RegTable.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

enum class TEnd {
    Completed,
    StoppedHere,
    StoppedElsewhere,
    TargetNotReached,
    CompoundConsumed,
    NoSubstance,
    LimitSwitch,
    ValueRefused,
    LineLost,
    DataNotSaved,
    // The program fell so far behind that the link dropped points of the run: a run that
    // would have completed says so instead.
    PointsLost,
};

// What the operator is told of an end: the window's status word, the box and the word
// kept in the saved set (null: no set to look at).
struct TEndWords {
    TEnd End;
    const char* Name;
    const char* Status;
    const char* Box;
    const char* Kept;
};

const TEndWords EndWords[] = {
    {TEnd::Completed, "completed", "Completed!", "Process completed!", "Completed"},
    {TEnd::StoppedHere, "stopped in its window", "Stopped!", "Process stopped before its end.", "Stopped"},
    {TEnd::StoppedElsewhere, "stopped in another window", "Stopped!", "Process stopped before its end.", "Stopped"},
    {TEnd::TargetNotReached, "target not reached", "Target not reached!",
     "Process ended: the barriers reached the end of their travel before the target.", "Target not reached"},
    {TEnd::CompoundConsumed, "compound consumed", "Compound consumed!",
     "Process ended: the compound is consumed and the run was not continued.", "Compound consumed"},
    {TEnd::NoSubstance, "no substance", "Not continued!",
     "No substance. Please, add the substance\nand start process again.", "Not continued"},
    {TEnd::LimitSwitch, "limit switch", "Limit switch!", "Limit switch activated. Process Roll Deposition was stoped",
     "Limit switch"},
    // The dry run at START refuses the value: no run begins, no set is left, and the
    // window says the script stopped.
    {TEnd::ValueRefused, "value refused", "Stopped!",
     "Value out of range, the script stops: DipperMoveDown 1e30 (line 2)\nThe dipper travel takes 0 to 100.", nullptr},
    {TEnd::LineLost, "line lost", "Failed!", "Process failed: the connection to the device was lost.", "Failed"},
    {TEnd::DataNotSaved, "data not saved", "Data not saved!", nullptr, nullptr},
    {TEnd::PointsLost, "points lost", "Points lost!",
     "Process ended with points lost: the program fell too far behind the device to keep them all. The saved rows "
     "are true but lack those points.",
     "Points lost"},
};

const TEndWords& WordsOf(TEnd End)
{
    for (const TEndWords& words : EndWords)
        if (words.End == End) return words;
    return EndWords[0];
}

// Ends that cut a run short: the run must be under way, with rows, before they come.
bool Interrupts(TEnd End)
{
    return End == TEnd::StoppedHere || End == TEnd::StoppedElsewhere || End == TEnd::LineLost ||
           End == TEnd::DataNotSaved;
}

class TRunEnds;
struct TWindowCase;

// One end of one window's run: one test each, so the runner spreads them.
struct TRunEndCase {
    const TWindowCase* Window;
    TEnd End;
};

// One process window: how its run is set up for an end, started and stopped, which
// window holds the run (the script window for dipping), the line its end word stands in,
// and the ends its run can have.
struct TWindowCase {
    const char* Name;
    TProcessKind Process;
    int StatusLine;
    std::vector<TEnd> Ends;
    std::function<void(TRunEnds&, TEnd)> Prepare;
    std::function<void(TRunEnds&)> Start;
    std::function<void(TRunEnds&)> Stop;
    std::function<TProcessWindow*(TRunEnds&)> Holder;
    // Whether the run records rows as it goes (EUD and film preparation record none).
    bool Records = true;
    // Whether its set is entered in the register: the window's "Save data" is ticked.
    bool Registered = false;
};

// The program on the demonstration trough with every process window, and what it tells.
class TTroughRuns : public TTroughWindowsFixture {
public:
    using TTroughWindowsFixture::Deposition;
    using TTroughWindowsFixture::Dialogs;
    using TTroughWindowsFixture::Dipping;
    using TTroughWindowsFixture::Isotherm;
    using TTroughWindowsFixture::Script;
    using TTroughWindowsFixture::SetShortDippingRun;
    // The program on the demonstration trough and every process window. A run that is to
    // be cut short runs slowly enough to be under way when the end comes; the compound's
    // reserve decides whether a deposition runs out, and when.
    void Open(TEnd End)
    {
        // At 35 mN/m the film leaves 140 cm² above the barriers' stop, each stroke takes 15.
        const int reserve = End == TEnd::CompoundConsumed ? 118 : End == TEnd::NoSubstance ? 150 : 15;
        std::string settings = DemoTroughSettings();
        const std::string section = "[DepositionControl]\n";
        settings.insert(settings.find(section) + section.size(),
                        "WarningDeltaSquare=" + std::to_string(reserve) + "\n");
        settings += "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\nRate=200\nProcBarrierStep=2\n";
        std::vector<std::string> options = {"--info-ms", "100"};
        if (Interrupts(End)) options.insert(options.end(), {"--speed-up", "2"});
        // A run that waits for the operator is no silent device: the watchdog stays out.
        ASSERT_NO_FATAL_FAILURE(
            StartLinked(options, "DeviceType=ZEL\n", "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + settings));
        CreateTroughWindows();
        Status = CreateForm<TFStatus>(nullptr);
        Roll = CreateForm<TFRollDepositionCtrl>(nullptr);
        Tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
        Disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
        Cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
        Tdar = CreateForm<TFTDARCtrl>(nullptr);
        Film = CreateForm<TFFilmPreparation>(nullptr);
        Eud = CreateForm<TFEudCtrl>(nullptr);
    }
    void Close()
    {
        TTroughWindowsFixture::TearDown();
        Dialogs.Requests.clear();
    }
    void SetScript(std::initializer_list<const char*> Lines)
    {
        TStringList list;
        for (const char* line : Lines) list.Add(line);
        Script->SetScript(&list);
    }
    // The process panel of the status bar as the main window shows it after its tick.
    std::string Panel()
    {
        Main->UpdateResponseTick();
        Main->UpdateProcessTimerTimer(nullptr);
        return Main->StatusBar->Panels(5)->GetText();
    }
    static int Rows(ISXDataSet* Set)
    {
        int rows = 0;
        for (int i = 0; Set && i < Set->GetFieldCount(ZelTableCategory); ++i) {
            TPTableData table(Set->GetField(ZelTableCategory, i));
            if (table.Valid) rows += table.GetNumRows();
        }
        return rows;
    }
    int Shown(const char* Text) const { return Text ? Count(Text) : 0; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& request : Dialogs.Requests) texts.push_back(request.Text);
        return texts;
    }
    // Nothing of the run is named any more: the status bar, the status window, the
    // window's lines after its end word, its phase.
    void ExpectNothingRunning(TProcessWindow* Holder, int StatusLine, const std::string& EndWord)
    {
        EXPECT_EQ(Panel(), "Process: None");
        EXPECT_TRUE(Main->ProcessNames->Lines().empty()) << testing::PrintToString(Main->ProcessNames->Lines());
        ASSERT_GT(Holder->StatusLines->Count(), StatusLine);
        EXPECT_EQ((*Holder->StatusLines)[StatusLine], EndWord);
        for (int line = StatusLine + 1; line < Holder->StatusLines->Count(); ++line)
            EXPECT_EQ((*Holder->StatusLines)[line], "") << "line " << line;
        EXPECT_EQ(Holder->StatusText, "");
        std::vector<std::string> statusWindow;
        const TStringList shown = Status->Memo->GetLines();
        for (const std::string& line : shown.Lines())
            if (!line.empty()) statusWindow.push_back(line);
        EXPECT_TRUE(statusWindow.empty()) << testing::PrintToString(statusWindow);
    }

    TFStatus* Status = nullptr;
    TFRollDepositionCtrl* Roll = nullptr;
    TFTapeDepositionCtrl* Tape = nullptr;
    TFDiskDepositionCtrl* Disk = nullptr;
    TFCylinderMembraneDepositionCtrl* Cylinder = nullptr;
    TFTDARCtrl* Tdar = nullptr;
    TFFilmPreparation* Film = nullptr;
    TFEudCtrl* Eud = nullptr;

protected:
    void TearDown() override { Close(); }
};

class TRunEnds : public TTroughRuns, public ::testing::WithParamInterface<TRunEndCase> {};

// The case as the runner names it in its log.
void PrintTo(const TRunEndCase& Case, std::ostream* Out);

// The accessory windows share their set-up: a run to be cut short carries its substrate
// at the slowest speed the window allows.
template <class TWindow, TWindow* TTroughRuns::*Window>
TWindowCase AccessoryCase(const char* Name, TProcessKind Process, std::vector<TEnd> Ends,
                          std::function<void(TWindow*, TEnd)> Prepare)
{
    return {Name,
            Process,
            1,
            std::move(Ends),
            [Prepare](TRunEnds& T, TEnd End) { Prepare(T.*Window, End); },
            [](TRunEnds& T) { (T.*Window)->btnGo->Click(); },
            [](TRunEnds& T) { (T.*Window)->btnStop->Click(); },
            [](TRunEnds& T) -> TProcessWindow* { return T.*Window; }};
}

const std::vector<TEnd> AccessoryEnds = {TEnd::Completed, TEnd::StoppedHere,  TEnd::StoppedElsewhere,
                                         TEnd::LineLost,  TEnd::DataNotSaved, TEnd::PointsLost};

void SlowFeedbackRun(TFeedbackDepositionWindow* W, TEnd End)
{
    // The fresh film (about 0 mN/m) within the range of the window's 0.1: the substrate
    // moves at once, with no approach first.
    W->edRangePressure->SetValue(W->edPressure->GetValue());
    if (Interrupts(End)) W->edSpeed->SetValue(W->edSpeed->GetMinValue());
}

const TWindowCase WindowCases[] = {
    {"isotherm",
     pkIsotherm,
     1,
     {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::TargetNotReached, TEnd::LineLost,
      TEnd::DataNotSaved, TEnd::PointsLost},
     [](TRunEnds& T, TEnd End) {
         T.Isotherm->chkRec->SetChecked(true);
         T.Isotherm->SEPressure->SetValue(End == TEnd::TargetNotReached ? 65 : 40);
         if (Interrupts(End)) T.Isotherm->SERate->SetValue(20);
     },
     [](TRunEnds& T) { T.Isotherm->BBGo->Click(); },
     [](TRunEnds& T) { T.Isotherm->BBStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Isotherm; },
     true,
     true},
    {"deposition",
     pkDeposition,
     1,
     {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::TargetNotReached, TEnd::CompoundConsumed,
      TEnd::NoSubstance, TEnd::LineLost, TEnd::DataNotSaved, TEnd::PointsLost},
     [](TRunEnds& T, TEnd End) {
         TFDepositionCtrl* W = T.Deposition;
         W->cbbDepositionType->SetItemIndex(1);
         W->cbbDepositionTypeClick(nullptr);
         W->SENumCycles->SetValue(1);
         // The demonstration film collapses near 55 mN/m: 58 is never reached, and the run
         // ends before its first stroke.
         W->SEPressure->SetValue(End == TEnd::TargetNotReached ? 58 : 35);
         W->SEBarrierSpeed->SetValue(W->SEBarrierSpeed->GetMaxValue());
         W->SESpeedUp->SetValue(W->SESpeedUp->GetMaxValue());
         W->SESpeedDown->SetValue(W->SESpeedDown->GetMaxValue());
         W->SEWaitWhenUp->SetValue(2);
         // A run to be cut short waits at the lower level, its phase counting down.
         W->SEWaitWhenDown->SetValue(Interrupts(End) ? 600 : 2);
         W->CBIsotermControl->SetChecked(true);
         W->chkRec->SetChecked(true);
         // The compound runs out and the operator does not go on.
         if (End == TEnd::CompoundConsumed) T.Dialogs.Answer(mrNo);
     },
     [](TRunEnds& T) { T.Deposition->BBGo->Click(); },
     [](TRunEnds& T) { T.Deposition->BBStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Deposition; },
     true,
     true},
    {"script",
     pkScript,
     0,
     {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::ValueRefused, TEnd::LineLost,
      TEnd::DataNotSaved, TEnd::PointsLost},
     [](TRunEnds& T, TEnd End) {
         // The link counts a pause down in seconds of its own clock.
         if (End == TEnd::ValueRefused)
             T.SetScript({"Pause 2", "DipperMoveDown 1e30", "Pause 2"});
         else
             T.SetScript({Interrupts(End) ? "Pause 600" : "Pause 2"});
     },
     [](TRunEnds& T) { T.Script->BBGo->Click(); },
     [](TRunEnds& T) { T.Script->BBStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Script; }},
    {"dipping",
     pkScript,
     0,
     {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::LineLost, TEnd::PointsLost},
     [](TRunEnds& T, TEnd End) { T.SetShortDippingRun(Interrupts(End) ? 600 : 2); },
     [](TRunEnds& T) { T.Dipping->BBGo->Click(); },
     [](TRunEnds& T) { T.Dipping->BBStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Script; }},
    AccessoryCase<TFRollDepositionCtrl, &TTroughRuns::Roll>(
        "roll", pkRollDeposition,
        {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::LimitSwitch, TEnd::LineLost,
         TEnd::DataNotSaved, TEnd::PointsLost},
        [](TFRollDepositionCtrl* W, TEnd End) {
            SlowFeedbackRun(W, End);
            // The film collapses near 55 mN/m, so barrier 1 never
            // brings it to 60 mN/m: it runs to its end.
            if (End == TEnd::LimitSwitch) {
                W->edPressure->SetValue(60);
                W->edSpeedApproach->SetValue(W->edSpeedApproach->GetMaxValue());
            }
        }),
    AccessoryCase<TFTapeDepositionCtrl, &TTroughRuns::Tape>("tape", pkTapeDeposition, AccessoryEnds,
                                                            [](TFTapeDepositionCtrl* W, TEnd End) {
                                                                if (Interrupts(End))
                                                                    W->edTapeSpeed->SetValue(
                                                                        W->edTapeSpeed->GetMinValue());
                                                            }),
    AccessoryCase<TFDiskDepositionCtrl, &TTroughRuns::Disk>(
        "disk", pkDiskDeposition, AccessoryEnds, [](TFDiskDepositionCtrl* W, TEnd End) { SlowFeedbackRun(W, End); }),
    AccessoryCase<TFCylinderMembraneDepositionCtrl, &TTroughRuns::Cylinder>(
        "cylinder membrane", pkCylinderMembraneDeposition, AccessoryEnds,
        [](TFCylinderMembraneDepositionCtrl* W, TEnd End) { SlowFeedbackRun(W, End); }),
    AccessoryCase<TFTDARCtrl, &TTroughRuns::Tdar>(
        "tape and rinse", pkTDAR, AccessoryEnds,
        [](TFTDARCtrl* W, TEnd End) { W->edTapeSpeed->SetValue(Interrupts(End) ? 20 : 300); }),
    {"film preparation",
     pkFilmPreparation,
     1,
     {TEnd::Completed, TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::LineLost, TEnd::PointsLost},
     [](TRunEnds& T, TEnd End) {
         TFFilmPreparation* W = T.Film;
         W->edSquare->SetValue(W->edSquare->GetMaxValue());
         W->edClosingBarrierSpeed->SetValue(Interrupts(End) ? W->edClosingBarrierSpeed->GetMinValue()
                                                            : W->edClosingBarrierSpeed->GetMaxValue());
     },
     [](TRunEnds& T) { T.Film->btnGo->Click(); },
     [](TRunEnds& T) { T.Film->btnStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Film; },
     false},
    {"EUD",
     pkEUD,
     1,
     {TEnd::StoppedHere, TEnd::StoppedElsewhere, TEnd::LineLost},
     [](TRunEnds&, TEnd) {},
     [](TRunEnds& T) { T.Eud->btnGo->Click(); },
     [](TRunEnds& T) { T.Eud->btnStop->Click(); },
     [](TRunEnds& T) -> TProcessWindow* { return T.Eud; },
     false},
};

TEST_P(TRunEnds, EveryEndLeavesThePanelAndTheWindowsLinesNamingNothingRunning)
{
    const TWindowCase& w = *GetParam().Window;
    const TEnd end = GetParam().End;
    const TEndWords& words = WordsOf(end);
    SCOPED_TRACE(std::string(w.Name) + ", " + words.Name);
    ASSERT_NO_FATAL_FAILURE(Open(end));
    w.Prepare(*this, end);
    TProcessWindow* holder = w.Holder(*this);
    w.Start(*this);
    ASSERT_EQ(Main->ProcessKind, end == TEnd::ValueRefused ? pkNone : w.Process);
    ASSERT_TRUE(holder->DataSet || !w.Records || end == TEnd::ValueRefused);
    const std::string fileName = holder->DataSet ? holder->DataSet->GetFileName() : std::string();
    // The link tells the loss as the run goes on.
    if (end == TEnd::PointsLost) SendMessage(Main->Handle(), WM_LINKNOTIFY, hlnRecordsLost, 3);

    if (Interrupts(end)) {
        // Under way: the panel names the run, and rows come in.
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] {
                const bool rows =
                    !w.Records || Rows(holder->DataSet) >= 2 || (holder->Table && holder->Table->GetNumRows() >= 2);
                return rows && Panel() != "Process: None";
            },
            ConditionWaitMs))
            << Panel();
        ASSERT_EQ(Main->ProcessKind, w.Process);
        if (end == TEnd::StoppedHere) w.Stop(*this);
        if (end == TEnd::StoppedElsewhere) {
            if (w.Process == pkEUD)
                Isotherm->BBStop->Click();
            else
                Eud->btnStop->Click();
        }
        if (end == TEnd::DataNotSaved) {
            TFileSizeLimit fullDisk(256);
            w.Stop(*this);
        }
        if (end == TEnd::LineLost) {
            ASSERT_TRUE(Emulator->Signal(SIGKILL));
        }
    }
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    if (words.Box) {
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Shown(words.Box) >= 1; }, ConditionWaitMs))
            << testing::PrintToString(Dialogs.Requests.size());
    }
    Application->ProcessMessages();
    if (words.Box) {
        EXPECT_EQ(Shown(words.Box), 1);
    } else {
        // The save's own box, with the file, is the run's box.
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_NE(Dialogs.Requests[0].Text.find(fileName), std::string::npos) << Dialogs.Requests[0].Text;
    }
    if (end != TEnd::Completed) {
        EXPECT_EQ(Count("Process completed!"), 0);
    }
    ExpectNothingRunning(holder, w.StatusLine, words.Status);

    // The instrument goes on reporting its state (and, after a Stop, what its stopped
    // process still sends): nothing of it names the run again.
    if (end != TEnd::LineLost) {
        TNoticeCount states(Main, hlnDeviceState);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return states.Count >= 5; }, ConditionWaitMs));
        ExpectNothingRunning(holder, w.StatusLine, words.Status);
        if (words.Box) {
            EXPECT_EQ(Shown(words.Box), 1);
        }
    }
    EXPECT_TRUE(holder->StartButton()->GetVisible());

    // The set on disk keeps the word of the end and the rows the run had.
    if (words.Kept && !fileName.empty()) {
        ISXDataSet* saved = LoadDataSet(fileName);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), words.Kept);
        // A script's rows come from the instrument's state reports and its end from the
        // link's runner: whether a row came before a script ended by itself is a race,
        // and its end word does not hang on it. Its rows are looked at in the ends
        // that cut it short, which wait for them.
        // A deposition whose pressure the film cannot reach ends while the barriers still
        // compress it, before its first stroke: it has no row to keep.
        const bool rowsPromised = !(w.Process == pkScript && (end == TEnd::Completed || end == TEnd::PointsLost)) &&
                                  !(w.Process == pkDeposition && end == TEnd::TargetNotReached);
        if (w.Records && end != TEnd::NoSubstance && rowsPromised) {
            EXPECT_GT(Rows(saved), 0);
        }
        UseDataSetManager.Release(saved);
    }

    // The register on the disk lists every run saved with "Save data", whatever its end,
    // and no run of a window that does not enter its sets.
    if (words.Kept && !fileName.empty()) {
        const std::string registerFile = AppPath + "exp.d";
        std::vector<TRegRecord> records;
        std::string error;
        if (FileExists(registerFile)) {
            ASSERT_TRUE(TRegTable::Decode(ReadFileText(registerFile), records, error)) << error;
        }
        int listed = 0;
        for (const TRegRecord& record : records) listed += record.FileName == fileName ? 1 : 0;
        EXPECT_EQ(listed, w.Registered ? 1 : 0) << fileName;
    }
}

// Runs that fall short of what they asked for, or never run, on the demonstration trough
// as the operator meets it.
class TShortRuns : public TTroughRuns {
public:
    void Open() { TTroughRuns::Open(TEnd::Completed); }
    // START of the script window with Lines; returns once the run (or the refused START)
    // has ended and its box came.
    void RunScript(std::initializer_list<const char*> Lines)
    {
        SetScript(Lines);
        Script->BBGo->Click();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Script->Busy(); }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
        Application->ProcessMessages();
    }
    // Two state reports after now: the instrument's drives as they stand.
    void FreshState()
    {
        TNoticeCount states(Main, hlnDeviceState);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return states.Count >= 2; }, ConditionWaitMs));
    }
    static double Pressure() { return CalibrateParam.ballance.HwToSP(DeviceState.balance, false); }
    // The set files of the working folder.
    static std::vector<std::string> SetFiles(const std::filesystem::path& Folder)
    {
        std::vector<std::string> files;
        const std::filesystem::path& folder = Folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".mps") files.push_back(entry.path().filename().string());
        return files;
    }
};

// A move to a pressure the barriers cannot reach before the end of their travel ends with
// the instrument's not-reached report on every road, and is told and saved so; nothing of
// a script after such a line goes out. On the demonstration film the plateau tops near
// 56 mN/m, so 60 is out of reach and 20 is not; on a surface the pump has cleaned no
// compression lifts the pressure from 0.
struct TPressureRoad {
    const char* Name;
    bool Clean;     // the pump draws the film off first
    bool Script;    // else a line typed for the instrument (the traffic monitor's road)
    double Target;  // mN/m
    bool Reached;
};

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TPressureRoad& Case, std::ostream* Out) { *Out << Case.Name; }

class TShortRunRoads : public TShortRuns, public ::testing::WithParamInterface<TPressureRoad> {};

TEST_P(TShortRunRoads, AMoveToAPressureOutOfReachIsToldAndSavedAsNotReachedOnEveryRoad)
{
    const char* notReached = "Process ended: the barriers reached the end of their travel before the target.";
    const char* typedNotReached =
        "Target not reached: the barriers reached the end of their travel before the pressure.";
    const TPressureRoad& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open());
    if (c.Clean) {
        // 6 ml drawn back at 1 ml/s take the 40 µL of the fresh film.
        HlProvider.SetPeristalticPumpSpeed(3200);
        HlProvider.PeristalticPumpMoveCW(6 * 3200);
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [] { return static_cast<std::int32_t>(DeviceState.pumpPos) == -6 * 3200; }, ConditionWaitMs));
    }
    const std::string line = "BarrierMoveToPressure " + std::to_string(static_cast<int>(c.Target));
    std::string fileName;
    if (c.Script) {
        TStringList text;
        // The line after the move marks whether the script went on.
        for (const std::string& l : {line, std::string("KeyboardBlock= 00000007")}) text.Add(l);
        Script->SetScript(&text);
        Script->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkScript);
        ASSERT_NE(Script->DataSet, nullptr);
        fileName = Script->DataSet->GetFileName();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    } else {
        HlProvider.Link->SendCommand(line, nullptr, 0);
    }
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
    ASSERT_NO_FATAL_FAILURE(FreshState());
    Application->ProcessMessages();
    const char* box = c.Reached ? "Process completed!" : c.Script ? notReached : typedNotReached;
    EXPECT_EQ(Texts(), std::vector<std::string>{box});
    // What the drives did: to the end of their travel short of the pressure, or to it.
    if (c.Reached) {
        EXPECT_NEAR(TShortRuns::Pressure(), c.Target, 0.3);
        EXPECT_LT(DeviceState.barrier1Pos, 58000);
    } else {
        EXPECT_EQ(DeviceState.barrier1Pos, 58000);
        EXPECT_EQ(DeviceState.barrier2Pos, 58000);
        EXPECT_LT(TShortRuns::Pressure(), c.Target - 1);
    }
    if (c.Script) {
        EXPECT_EQ((*Script->StatusLines)[0], c.Reached ? "Completed!" : "Target not reached!");
        EXPECT_EQ(Panel(), "Process: None");
        // The line after the move went out only when the pressure was met.
        bool marked = false;
        for (const auto& frame : Emulator->Frames())
            marked = marked || frame.Bytes.find("01 0A 00000007") != std::string::npos;
        EXPECT_EQ(marked, c.Reached);
        ISXDataSet* saved = LoadDataSet(fileName);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), c.Reached ? "Completed" : "Target not reached");
        UseDataSetManager.Release(saved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Road, TShortRunRoads,
    ::testing::Values(TPressureRoad{"script, within the film's reach", false, true, 20, true},
                      TPressureRoad{"script, above the collapsed plateau", false, true, 60, false},
                      TPressureRoad{"script, on a cleaned surface", true, true, 10, false},
                      TPressureRoad{"typed line, above the collapsed plateau", false, false, 60, false}),
    [](const ::testing::TestParamInfo<TPressureRoad>& Info) { return TestNameOf(Info.param.Name); });

// A script whose first line the program refuses never runs: one box says which line and
// why, the window says the script stopped, nothing names a run (not even the previous
// run's "Completed!"), and no set or graph is left behind.
TEST_F(TShortRuns, AScriptRefusedAtItsFirstLineEndsStoppedWithOneBoxAndNoSet)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(RunScript({"Pause 1"}));
    ASSERT_EQ(Count("Process completed!"), 1);
    ASSERT_EQ((*Script->StatusLines)[0], "Completed!");
    Dialogs.Requests.clear();
    // Asking for a new name takes it: the folder is found before the files are listed.
    const std::filesystem::path folder = std::filesystem::path(FExpSetup->NewDataFileName()).parent_path();
    const std::vector<std::string> filesBefore = TShortRuns::SetFiles(folder);
    const std::size_t graphsBefore = GraphManager.Graphs().size();
    ASSERT_NO_FATAL_FAILURE(RunScript({"TITLE fractional cell", "MoveDipperToCell 2.5"}));
    ASSERT_EQ(Dialogs.Requests.size(), 1u) << testing::PrintToString(Texts());
    const std::string& box = Dialogs.Requests[0].Text;
    EXPECT_NE(box.find("Value out of range, the script stops: MoveDipperToCell 2.5"), std::string::npos) << box;
    EXPECT_NE(box.find("Cell 2.5 is not a cell"), std::string::npos) << box;
    EXPECT_EQ(Count("Process completed!"), 0);
    ExpectNothingRunning(Script, 0, "Stopped!");
    EXPECT_EQ(Script->DataSet, nullptr);
    EXPECT_EQ(TShortRuns::SetFiles(folder), filesBefore);
    EXPECT_EQ(GraphManager.Graphs().size(), graphsBefore);
    EXPECT_TRUE(Script->BBGo->GetVisible());
}

// A deposition whose pressure lies above what the film reaches (58 mN/m on the
// demonstration film, which collapses near 55) is told that the target was not reached,
// not that substance is missing: the film is there, collapsed under the closed barriers.
TEST_F(TShortRuns, ADepositionAboveTheFilmsReachIsToldNotReachedNotNoSubstance)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFDepositionCtrl* W = Deposition;
    W->cbbDepositionType->SetItemIndex(1);
    W->cbbDepositionTypeClick(nullptr);
    W->SENumCycles->SetValue(1);
    W->SEPressure->SetValue(58);
    W->SEBarrierSpeed->SetValue(W->SEBarrierSpeed->GetMaxValue());
    W->CBIsotermControl->SetChecked(true);
    W->chkRec->SetChecked(true);
    W->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    ASSERT_NE(W->DataSet, nullptr);
    const std::string fileName = W->DataSet->GetFileName();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
    ASSERT_NO_FATAL_FAILURE(FreshState());
    EXPECT_EQ(Texts(), std::vector<std::string>{WordsOf(TEnd::TargetNotReached).Box});
    ExpectNothingRunning(W, 1, "Target not reached!");
    // The barriers closed as far as the run lets them (its reserve of area keeps them
    // short of the travel's end); the collapsed film stands below 58.
    EXPECT_GT(DeviceState.barrier1Pos, 50000);
    EXPECT_EQ(DeviceState.barrier1Pos, DeviceState.barrier2Pos);
    EXPECT_GT(TShortRuns::Pressure(), 54);
    EXPECT_LT(TShortRuns::Pressure(), 57);
    ISXDataSet* saved = LoadDataSet(fileName);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Target not reached");
    UseDataSetManager.Release(saved);
}

void PrintTo(const TRunEndCase& Case, std::ostream* Out)
{
    *Out << Case.Window->Name << ", " << WordsOf(Case.End).Name;
}

std::vector<TRunEndCase> EveryRunEnd()
{
    std::vector<TRunEndCase> cases;
    for (const TWindowCase& window : WindowCases)
        for (const TEnd end : window.Ends) cases.push_back({&window, end});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WindowAndEnd, TRunEnds, ::testing::ValuesIn(EveryRunEnd()),
                         [](const ::testing::TestParamInfo<TRunEndCase>& Info) {
                             return TestNameOf(Info.param.Window->Name) + "_" +
                                    TestNameOf(WordsOf(Info.param.End).Name);
                         });

}  // namespace

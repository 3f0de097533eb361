// End to end: the instrument falls silent in the middle of a run (frozen where it stands, its
// port still open, or waiting until it is written to) and speaks again. The emulator is held at a point of the run, whatever
// pace the program keeps, and let go when the test says. The watchdog asks whether to
// reconnect, one question at a time; whatever the answer, the run and the link stay as they
// were, the run records the reports that come after, and it completes with every point the
// emulator sent. Answered Yes while the instrument is still frozen, the port is opened again
// and its set-up lines wait until the instrument speaks, however long it stays frozen. A
// second silence is asked about again. The question never holds the process panel. An
// instrument that stays silent until it is written to gets its set-up lines after a Yes or a
// Connect within the watchdog's bound, and the question is not asked again meanwhile. A Yes
// that comes after the reports returned leaves the port alone, and no point is lost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TroughWindowsFixture.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

const char Question[] = "Device not responding! Do you want to reconnect?";
// The status panel of the running process.
constexpr int ProcessPanel = 5;

enum class TRun { Isotherm, Deposition };

struct TCase {
    TRun Run;
    int Answer;    // to the first silence's question
    int FrozenMs;  // how long the instrument stays frozen, from the moment it froze
};

class TSilenceFixture : public TTroughWindowsFixture {
protected:
    void StartProgram(TRun Run)
    {
        FRun = Run;
        ASSERT_NO_FATAL_FAILURE(StartWithSteadyIsotherm());
        FPoints = std::make_unique<TNoticeCount>(Main, Run == TRun::Isotherm ? hlnIsothermPoint : hlnDepositionPoint);
    }
    void TearDown() override
    {
        FPoints.reset();
        TTroughWindowsFixture::TearDown();
    }
    TProcessWindow* Window() const
    {
        return FRun == TRun::Isotherm ? static_cast<TProcessWindow*>(Isotherm) : Deposition;
    }
    TProcessKind Kind() const { return FRun == TRun::Isotherm ? pkIsotherm : pkDeposition; }
    // The rows of the run's table so far.
    int Rows() const
    {
        if (FRun == TRun::Isotherm) return Isotherm->Table ? Isotherm->Table->GetNumRows() : 0;
        return Deposition->DepTable ? Deposition->DepTable->GetNumRows() : 0;
    }
    // The emulator will freeze mid-run: an isotherm at its fifth point, a deposition at the
    // third point of its first stroke.
    void HoldMidRun()
    {
        ASSERT_TRUE(Emulator->Control(FRun == TRun::Isotherm ? "hold-after IIZT 5" : "hold-after M05 1 IDEP 3"));
    }
    void StartRun()
    {
        if (FRun == TRun::Isotherm) {
            Isotherm->BBGo->Click();
        } else {
            Deposition->cbbDepositionType->SetItemIndex(1);
            Deposition->cbbDepositionTypeClick(nullptr);
            Deposition->SENumCycles->SetValue(1);
            Deposition->SEPressure->SetValue(30);
            Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
            Deposition->SESpeedDown->SetValue(Deposition->SESpeedDown->GetMaxValue());
            Deposition->SESpeedUp->SetValue(Deposition->SESpeedUp->GetMaxValue());
            Deposition->SEWaitWhenUp->SetValue(1);
            Deposition->SEWaitWhenDown->SetValue(30);
            Deposition->CBIsotermControl->SetChecked(true);
            Deposition->BBGo->Click();
        }
        ASSERT_EQ(Main->ProcessKind, Kind());
        ASSERT_NE(Window()->DataSet, nullptr);
        FileName = Window()->DataSet->GetFileName();
    }
    // Waits until the emulator has frozen (its Count-th hold), the program has handled every
    // point it sent before, and has found it silent; the run goes on meanwhile.
    void WaitFrozen(std::size_t Count)
    {
        ASSERT_TRUE(Emulator->WaitHeld(Count));
        FrozenAt = std::chrono::steady_clock::now();
        // A point still on its way would end the silence the question is asked about.
        const std::size_t sent = SentTimes(FRun == TRun::Isotherm ? "IIZT" : "IDEP", "").size();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return static_cast<std::size_t>(FPoints->Count) >= sent; },
                                                      ConditionWaitMs))
            << FPoints->Count << " of " << sent;
        ASSERT_TRUE(WaitUntilSilent());
        ASSERT_EQ(Main->ProcessKind, Kind());
    }
    // One tick of the watchdog; a question it raises is asked from the message queue.
    void Tick()
    {
        Main->UpdateProcessTimerTimer(nullptr);
        Application->ProcessMessages();
    }
    std::string ShownTexts() const
    {
        std::string texts;
        for (const TDialogRequest& request : Dialogs.Requests) texts += "\n\"" + request.Text + "\"";
        return texts;
    }
    // Panel 0 says "Reconnecting" while a reconnect waits for the instrument, "Not
    // responding" while a silence answered No lasts.
    void ExpectRunAndLinkAsTheyWere(const char* Panel = "Connected")
    {
        EXPECT_EQ(Main->ProcessKind, Kind());
        EXPECT_TRUE(HlProvider.Link->IsConnected());
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), Panel);
        EXPECT_EQ(Count(LostLineFailureText), 0);
        EXPECT_EQ(Count("Device not responding"), 0);
    }
    // The frozen instrument is asked about, once however many ticks come while the box is
    // open, and the question is answered with Answer. Neither answer ends the run or the link.
    void AskAndAnswer(int Answer)
    {
        const int asked = Count(Question);
        bool shown = false;
        Dialogs.OnShow = [&](const TDialogRequest& Request) {
            if (Request.Text != Question || shown) return;
            shown = true;
            Tick();
            Tick();
            EXPECT_EQ(Count(Question), asked + 1);
            EXPECT_EQ(Main->ProcessKind, Kind());
            EXPECT_TRUE(HlProvider.Link->IsConnected());
        };
        Dialogs.Answer(Answer);
        Tick();
        Dialogs.OnShow = nullptr;
        EXPECT_TRUE(shown) << ShownTexts();
        EXPECT_EQ(Count(Question), asked + 1);
        ExpectRunAndLinkAsTheyWere(Answer == IDYES ? "Reconnecting" : "Not responding");
    }
    // The instrument stays frozen until FrozenMs after it froze, while the watchdog ticks on
    // and the reconnect's set-up lines go out to it; no question comes while the reconnect
    // is under way (one would be answered Yes).
    void StayFrozenAnsweringYes(int FrozenMs)
    {
        const int asked = Count(Question);
        const auto until = FrozenAt + std::chrono::milliseconds(FrozenMs);
        Dialogs.Default = TDialogAnswer{IDYES, {}, 0};
        Application->ProcessMessagesUntil(
            [&] {
                Tick();
                return std::chrono::steady_clock::now() >= until;
            },
            static_cast<unsigned>(FrozenMs) + ConditionWaitMs);
        Dialogs.Default = TDialogAnswer{IDOK, {}, 0};
        EXPECT_GE(std::chrono::steady_clock::now(), until);
        EXPECT_EQ(Count(Question), asked);
        ExpectRunAndLinkAsTheyWere("Reconnecting");
    }
    // The emulator speaks again, and the run records what it sends.
    void LetGo(const std::string& NextHold = "")
    {
        if (!NextHold.empty()) {
            ASSERT_TRUE(Emulator->Control(NextHold));
        }
        const int rows = Rows();
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Rows() > rows || Main->ProcessKind == pkNone; },
                                                      ConditionWaitMs));
        EXPECT_GT(Rows(), rows);
    }
    void ExpectCompletedWithEveryPoint()
    {
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 120000));
        ASSERT_TRUE(
            Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
        EXPECT_EQ(Count(LostLineFailureText), 0);
        EXPECT_EQ(Count("Device not responding"), 0);
        EXPECT_EQ(Count(DrivesStoppedAtConnectText), 0);
        EXPECT_EQ(Window()->DataSet, nullptr);
        // Every point the emulator sent is a row, in its order, up to the run's last.
        const std::vector<double> sent = FRun == TRun::Isotherm ? SentTimes("IIZT", "") : SentTimes("IDEP", "M05");
        const std::vector<double> saved = SavedTimes();
        ASSERT_FALSE(saved.empty());
        ASSERT_EQ(saved.size(), sent.size());
        for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_NEAR(saved[i], sent[i], 1e-3) << i;
    }
    // The times of the points of one report word the emulator sent, from the first report
    // of the word From on (every one when From is empty).
    std::vector<double> SentTimes(const std::string& Word, const std::string& From) const
    {
        std::vector<double> times;
        bool on = From.empty();
        for (const std::string& line : Emulator->Lines()) {
            std::istringstream in(line);
            std::string report, word, b1, dipper, balance, tenths;
            double us = 0;
            if (!(in >> report >> us >> word) || report != "report") continue;
            if (word == From) on = true;
            if (on && word == Word && (in >> b1 >> dipper >> balance >> tenths))
                times.push_back(static_cast<double>(std::strtoul(tenths.c_str(), nullptr, 16)) * 0.1);
        }
        return times;
    }
    // The time column of the saved set's tables of the run, in order.
    std::vector<double> SavedTimes() const
    {
        std::vector<double> times;
        ISXDataSet* saved = LoadDataSet(FileName);
        EXPECT_NE(saved, nullptr);
        if (!saved) return times;
        for (int i = 0; i < saved->GetFieldCount(ZelTableCategory); ++i) {
            TPTableData table(saved->GetField(ZelTableCategory, i));
            const char* tableName = table.Valid ? table.GetTableName() : nullptr;
            const std::string name = tableName ? tableName : "";
            const bool ours = FRun == TRun::Isotherm ? name.rfind("Isotherm", 0) == 0 : name == "Deposition";
            if (!ours) continue;
            for (int r = 0; r < table.GetNumRows(); ++r) times.push_back(table.GetData(5, r));
        }
        UseDataSetManager.Release(saved);
        return times;
    }

    // How many frames of the input flow interval, the first set-up line, reached the emulator.
    std::size_t SetUpFrames() const
    {
        const std::vector<std::string> lines = Emulator->Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& Line) {
            return Line.rfind("frame ", 0) == 0 && Line.find(" 01 09 ") != std::string::npos;
        }));
    }
    // How many frames reached the emulator so far.
    std::size_t Frames() const
    {
        const std::vector<std::string> lines = Emulator->Lines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& Line) { return Line.rfind("frame ", 0) == 0; }));
    }

    TRun FRun = TRun::Isotherm;
    // The run's points that reached the main window.
    std::unique_ptr<TNoticeCount> FPoints;
    std::string FileName;
    std::chrono::steady_clock::time_point FrozenAt;
};

class TSilence : public TSilenceFixture, public ::testing::WithParamInterface<TCase> {};

TEST_P(TSilence, IsAskedAboutAndTheRunGoesOnToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(GetParam().Run));
    ASSERT_NO_FATAL_FAILURE(HoldMidRun());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(WaitFrozen(1));
    ASSERT_NO_FATAL_FAILURE(AskAndAnswer(GetParam().Answer));
    if (GetParam().Answer == IDYES) {
        ASSERT_NO_FATAL_FAILURE(StayFrozenAnsweringYes(GetParam().FrozenMs));
    }
    // Three points after speaking again, the instrument freezes once more: a second silence
    // is asked about again.
    ASSERT_NO_FATAL_FAILURE(LetGo(FRun == TRun::Isotherm ? "hold-after IIZT 3" : "hold-after IDEP 3"));
    ASSERT_NO_FATAL_FAILURE(WaitFrozen(2));
    ASSERT_NO_FATAL_FAILURE(AskAndAnswer(IDNO));
    ASSERT_NO_FATAL_FAILURE(LetGo());
    ExpectCompletedWithEveryPoint();
}

INSTANTIATE_TEST_SUITE_P(Run, TSilence,
                         ::testing::Values(TCase{TRun::Isotherm, IDNO, 0}, TCase{TRun::Isotherm, IDYES, 3000},
                                           TCase{TRun::Isotherm, IDYES, 10000}, TCase{TRun::Isotherm, IDYES, 15000},
                                           TCase{TRun::Deposition, IDNO, 0}, TCase{TRun::Deposition, IDYES, 3000},
                                           TCase{TRun::Deposition, IDYES, 10000},
                                           TCase{TRun::Deposition, IDYES, 15000}),
                         [](const ::testing::TestParamInfo<TCase>& Info) {
                             return std::string(Info.param.Run == TRun::Isotherm ? "Isotherm" : "Deposition") +
                                    (Info.param.Answer == IDYES
                                         ? "AnsweredYesFrozen" + std::to_string(Info.param.FrozenMs / 1000) + "s"
                                         : "AnsweredNo");
                         });

// The set-up lines of a reconnect reach an instrument that stays silent until it is written
// to: frozen mid-run, it wakes at the first frame it gets. Asked about once, answered Yes,
// or No and then Device > Connect: the program waits the watchdog's bound for a report,
// saying "Reconnecting", asks nothing more, then sends the set-up lines, and the run goes
// on to its end with every point the emulator sent.
class TReconnect : public TSilenceFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(TReconnect, AnInstrumentSilentUntilWrittenGetsItsSetUpLinesAndTheRunGoesOn)
{
    const bool yes = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartProgram(TRun::Isotherm));
    ASSERT_NO_FATAL_FAILURE(HoldMidRun());
    ASSERT_TRUE(Emulator->Control("go-when-written"));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(WaitFrozen(1));
    const std::size_t setUpFrames = SetUpFrames();
    Dialogs.Answer(yes ? IDYES : IDNO);
    Tick();
    ASSERT_EQ(Count(Question), 1) << ShownTexts();
    if (!yes) {
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Not responding");
        Main->AConnect->Execute();
    }
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Reconnecting");
    EXPECT_TRUE(HlProvider.Link->IsConnected());

    // The watchdog ticks on while the instrument stays silent: no second question, and the
    // set-up lines go out once the bound has passed.
    Dialogs.Default = TDialogAnswer{IDYES, {}, 0};
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            Tick();
            return SetUpFrames() > setUpFrames;
        },
        ConditionWaitMs))
        << ShownTexts();
    Dialogs.Default = TDialogAnswer{IDOK, {}, 0};
    EXPECT_EQ(Count(Question), 1);
    const std::vector<std::string> lines = Emulator->Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "written"), lines.end());

    // It speaks again: the reconnect is done, and the run records what it sends.
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            Tick();
            return Main->StatusBar->Panels(0)->GetText() == "Connected";
        },
        ConditionWaitMs))
        << Main->StatusBar->Panels(0)->GetText();
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
    ExpectCompletedWithEveryPoint();
    EXPECT_EQ(Count(Question), 1);
}

INSTANTIATE_TEST_SUITE_P(Run, TReconnect, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& Info) {
    return Info.param ? std::string("AnsweredYes") : std::string("DeviceConnect");
});

// Twenty silences, each answered Yes only after the instrument spoke again: the port the
// instrument talks on is left alone (no set-up line reaches it, as a port opened again
// would send), the run goes on, and every point the emulator sent is a saved row.
TEST_F(TSilenceFixture, AYesAfterTheReportsReturnedLeavesThePortAloneAndLosesNoPoint)
{
    constexpr int Rounds = 20;
    ASSERT_NO_FATAL_FAILURE(StartProgram(TRun::Isotherm));
    Main->ResponseTimeout = 200;
    ASSERT_TRUE(Emulator->Control("hold-after IIZT 2"));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    std::size_t framesAtStart = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(WaitFrozen(static_cast<std::size_t>(round) + 1));
        // Frozen at its first point, the run's start words have all arrived.
        if (round == 0) framesAtStart = Frames();
        bool shown = false;
        Dialogs.OnShow = [&](const TDialogRequest& Request) {
            if (Request.Text != Question || shown) return;
            shown = true;
            // The instrument speaks again, and its next report is handled, before the answer.
            if (round + 1 < Rounds) {
                ASSERT_TRUE(Emulator->Control("hold-after IIZT 2"));
            }
            const int rows = Rows();
            ASSERT_TRUE(Emulator->Control("go"));
            ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Rows() > rows; }, ConditionWaitMs));
        };
        Dialogs.Answer(IDYES);
        Tick();
        Dialogs.OnShow = nullptr;
        ASSERT_TRUE(shown) << ShownTexts();
        EXPECT_EQ(Count(Question), round + 1);
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Connected");
        ExpectRunAndLinkAsTheyWere();
    }
    // The run's own words went out at its start; nothing since.
    EXPECT_EQ(Frames(), framesAtStart);
    ExpectCompletedWithEveryPoint();
}

// A dipping run whose instrument freezes right after it acknowledged the stroke's speed,
// so that the stroke's move goes out into the silence, or right after it acknowledged the
// move itself. The question is asked once; whatever the answer, the run and the link stay,
// however long past the link's attempts the silence lasts; when the instrument speaks
// again it carries the move out once, and the run completes.
struct TDippingCase {
    const char* Name;
    bool AfterMove;  // frozen after the move's acknowledgement, else after the speed's
    int Answer;
};

// A case prints as its name.
void PrintTo(const TDippingCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TDippingSilence : public TSilenceFixture, public ::testing::WithParamInterface<TDippingCase> {
protected:
    void StartDipping()
    {
        // Two attempts of 300 ms per packet: a silence lasts far longer than they take.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "100", "--speed-up", "20"}, "DeviceType=ZEL\n",
                                            "NumRepeatCommand=2\nComfirmationCmdTimeout=300\n" + DemoTroughSettings()));
        CreateTroughWindows();
        Main->ResponseTimeout = 500;
        SetShortDippingRun();
    }
    // START, and the wait for the run's own end.
    void RunToCompletion(int Completed)
    {
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 120000));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count("Process completed!") == Completed; },
                                                      ConditionWaitMs))
            << ShownTexts();
        // The next START moves the dipper from where the program last heard it stood: two
        // reports after the end, however slowly this program took the run's last ones, say
        // where the run left it, so every START after a run sends the same frames.
        for (int report = 0; report < 2; ++report) {
            const DWORD heard = Main->LastResponseTick;
            ASSERT_TRUE(
                Application->ProcessMessagesUntil([&] { return Main->LastResponseTick != heard; }, ConditionWaitMs));
        }
    }
    static long Moves(const std::vector<std::string>& Payloads)
    {
        return std::count_if(Payloads.begin(), Payloads.end(),
                             [](const std::string& P) { return P.rfind("03 08 ", 0) == 0; });
    }
};

TEST_P(TDippingSilence, KeepsTheRunAndTheLinkAndTheMoveIsCarriedOutOnce)
{
    const TDippingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDipping());
    // Two runs, not frozen: the first brings the dipper from where the program found it
    // to where every run ends; the second shows where the stroke's speed and move stand
    // among the frames a START then sends. The instrument acknowledges each frame once.
    std::vector<std::string> control;
    for (int run = 1; run <= 2; ++run) {
        const std::size_t from = Frames();
        Dipping->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkScript);
        ASSERT_NO_FATAL_FAILURE(RunToCompletion(run));
        control = Emulator->Payloads(from);
    }
    // The stroke's move down is the run's last; its speed goes just before it.
    std::size_t moveAt = control.size();
    for (std::size_t i = 0; i < control.size(); ++i)
        if (control[i].rfind("03 08 ", 0) == 0) moveAt = i;
    ASSERT_LT(moveAt, control.size());
    ASSERT_GT(moveAt, 0u);
    const std::size_t speedAt = moveAt - 1;
    ASSERT_EQ(control[speedAt].rfind("01 02 ", 0), 0u) << control[speedAt];
    const long controlMoves = Moves(control);

    const std::size_t holdAt = (c.AfterMove ? moveAt : speedAt) + 1;
    ASSERT_TRUE(Emulator->Control("hold-after KOK! " + std::to_string(holdAt)));
    const std::size_t frozenFrom = Frames();
    Dipping->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    // The script's values are converted by the program meanwhile.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Emulator->WaitHeld(1, 0); }, ConditionWaitMs));
    ASSERT_TRUE(WaitUntilSilent());
    Dialogs.Answer(c.Answer);
    Tick();
    ASSERT_EQ(Count(Question), 1) << ShownTexts();
    // Frozen for far longer than the move's two attempts take, the watchdog ticking on
    // (a Yes reconnects, and the reconnect's set-up lines wait behind the move).
    Dialogs.Default = TDialogAnswer{IDYES, {}, 0};
    Application->ProcessMessagesUntil(
        [&] {
            Tick();
            return false;
        },
        3000);
    Dialogs.Default = TDialogAnswer{IDOK, {}, 0};
    EXPECT_EQ(Count(Question), 1);
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), c.Answer == IDYES ? "Reconnecting" : "Not responding");
    EXPECT_EQ(Main->ProcessKind, pkScript);
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Count(LostLineFailureText), 0);
    EXPECT_EQ(Count("Device not responding"), 0);
    // What reached the instrument so far is the first run's beginning, its move once.
    // A move sent into the silence waits unread until the instrument speaks again.
    const std::vector<std::string> frozen = Emulator->Payloads(frozenFrom);
    ASSERT_EQ(frozen.size(), c.AfterMove ? moveAt + 1 : moveAt) << "every frame before the move, each once";
    // The same words as the run before (the first move's length is where the dipper stood).
    EXPECT_TRUE(
        std::equal(frozen.begin(), frozen.end(), control.begin(),
                   [](const std::string& A, const std::string& B) { return A.substr(0, 5) == B.substr(0, 5); }));

    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_NO_FATAL_FAILURE(RunToCompletion(3));
    EXPECT_EQ(Count(LostLineFailureText), 0);
    EXPECT_EQ(Count("Device not responding"), 0);
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    const std::vector<std::string> frozenRun = Emulator->Payloads(frozenFrom);
    // Every move down once, as in the run before: the stroke's was read once.
    EXPECT_EQ(Moves(frozenRun), controlMoves) << "the instrument carried the stroke's move out once";
}

INSTANTIATE_TEST_SUITE_P(Stroke, TDippingSilence,
                         ::testing::Values(TDippingCase{"MoveInFlightAnsweredNo", false, IDNO},
                                           TDippingCase{"MoveInFlightAnsweredYes", false, IDYES},
                                           TDippingCase{"MoveAcknowledgedAnsweredNo", true, IDNO}),
                         [](const ::testing::TestParamInfo<TDippingCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// The elapsed time of a run in the process panel.
std::string ElapsedTime(const std::string& Panel)
{
    const std::size_t at = Panel.find("Time: ");
    return at == std::string::npos ? std::string() : Panel.substr(at + 6, 8);
}

// With the process timer running as in the program: while the question stays open, the
// instrument speaks again and the process panel moves on with the run's elapsed time.
TEST_F(TSilenceFixture, TheProcessPanelMovesOnWhileTheQuestionIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(TRun::Isotherm));
    ASSERT_NO_FATAL_FAILURE(HoldMidRun());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(WaitFrozen(1));
    Main->UpdateProcessTimer->SetInterval(100);
    Main->UpdateProcessTimer->SetEnabled(true);
    auto panel = [&] { return Main->StatusBar->Panels(ProcessPanel)->GetText(); };
    bool shown = false, answered = false;
    std::string frozen, moved;
    Dialogs.OnShow = [&](const TDialogRequest& Request) {
        if (Request.Text != Question || shown) return;
        shown = true;
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !ElapsedTime(panel()).empty(); }, ConditionWaitMs))
            << panel();
        frozen = ElapsedTime(panel());
        ASSERT_TRUE(Emulator->Control("go"));
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return ElapsedTime(panel()) > frozen; }, ConditionWaitMs))
            << panel();
        moved = ElapsedTime(panel());
        answered = true;
    };
    Dialogs.Answer(IDNO);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return answered; }, ConditionWaitMs));
    Dialogs.OnShow = nullptr;
    EXPECT_EQ(Count(Question), 1);
    EXPECT_GT(moved, frozen);
    ExpectCompletedWithEveryPoint();
}

}  // namespace

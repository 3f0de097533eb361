// A run's start succeeds whole or fails whole, end to end: the program with the real link
// module on the instrument emulator (the demonstration trough), read from the emulator's
// frame log. Each window that starts a run is started once as typed, which names every
// value it sends before its start word; then the provider refuses each of those values in
// turn, and each time nothing at all reaches the instrument, the operator is told in one
// box and the window stays idle. The manual windows' moves alike. Film preparation's doser
// rate is judged by the doser's speeds and runs as shown. After the operator's Disconnect
// no start of any window sends, makes or starts anything, and says how to connect; a start
// whose line goes while its run is being prepared sends nothing and ends at once.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "DemoSettings.h"
#include "hwzel/ZelCommandTable.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/EmulatorReports.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Umsg.h"
#include "zel/core/Uprogress.h"
#include "zel/core/Uwait.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Ulbl.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

const char* const NothingStarted = "Nothing was sent and nothing started.";

// A frame's payload as the instrument read it ("03 08 000007D0", "06 0A").
struct TPayload {
    std::string Text;
    std::uint8_t Group = 0, Item = 0;
    bool HasValue = false;
    std::uint32_t Value = 0;
};

class TStartPath : public TEmulatorProgramFixture {
protected:
    void Connect(const std::string& Settings, const char* InfoMs = "200")
    {
        // Device states every 200 ms keep the device heard on a busy machine; a run that
        // waits for the operator is no silent device.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", InfoMs, "--log-reports"}, "DeviceType=ZEL\n",
                                            "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + Settings));
        ASSERT_NE(HlProvider.Link, nullptr);
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
    }
    void TearDown() override
    {
        HlProvider.RefusedWordForCheck.clear();
        TEmulatorProgramFixture::TearDown();
    }
    // The payloads the instrument read, from the frame with the index From on.
    std::vector<TPayload> Payloads(std::size_t From) const
    {
        std::vector<TPayload> payloads;
        for (const std::string& text : Emulator->Payloads(From)) {
            TPayload p;
            p.Text = text;
            unsigned group = 0, item = 0, value = 0;
            const int read = std::sscanf(p.Text.c_str(), "%2x %2x %8x", &group, &item, &value);
            p.Group = static_cast<std::uint8_t>(group);
            p.Item = static_cast<std::uint8_t>(item);
            p.HasValue = read == 3;
            p.Value = value;
            payloads.push_back(p);
        }
        return payloads;
    }
    // The payloads from the frame From on, up to a marker sent now: once the marker
    // arrived, everything sent before it has arrived too.
    std::vector<TPayload> SentUntilMarker(std::size_t From)
    {
        HlProvider.SetKeyboardBlock(0xABCD);
        const std::string marker = "01 0A 0000ABCD";
        std::vector<TPayload> sent;
        const bool arrived = Application->ProcessMessagesUntil(
            [&] {
                const std::vector<TPayload> all = Payloads(From);
                const auto at =
                    std::find_if(all.begin(), all.end(), [&](const TPayload& p) { return p.Text == marker; });
                if (at == all.end()) return false;
                sent.assign(all.begin(), at);
                return true;
            },
            ConditionWaitMs);
        EXPECT_TRUE(arrived) << "the marker never reached the instrument";
        return sent;
    }
    static std::string PayloadOf(const char* StartWord)
    {
        const TZelWord* word = FindZelWord(StartWord);
        if (!word) return {};
        char text[8];
        std::snprintf(text, sizeof text, "%02X %02X", word->Group, word->Item);
        return text;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : Dialogs.Requests) texts.push_back(r.Text);
        return texts;
    }
};

// One window that starts a run: its START, its Stop, its start word, and the run it holds.
struct TStartCase {
    const char* Name;
    TControl* Start;
    TControl* Stop;
    const char* StartWord;
    TProcessWindow* Window;
};

// One window per test, on one start of the program: the runner spreads the windows.
class TEveryStartPath : public TStartPath, public ::testing::WithParamInterface<std::string> {};

TEST_P(TEveryStartPath, EveryStartMeetingARefusalOfAnyOfItsValuesSendsNothingTellsOnceAndStaysIdle)
{
    ASSERT_NO_FATAL_FAILURE(Connect(DemoTroughSettings()));
    FDepFB = CreateForm<TFDepFB>(nullptr);
    CreateForm<TFMsg>(nullptr);
    auto* deposition = CreateForm<TFDepositionCtrl>(nullptr);
    FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    auto* cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    auto* eud = CreateForm<TFEudCtrl>(nullptr);
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    // A deposition between the plate's levels, and a film preparation that opens the trough:
    // each run can start as typed.
    deposition->SEUpperLimit->SetValue(50);
    deposition->SELowerLimit->SetValue(20);
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    tdar->edTapeSpeed->SetValue(100);
    const TStartCase cases[] = {
        {"isotherm", isotherm->BBGo, isotherm->BBStop, "StartIsotherm", isotherm},
        {"deposition", deposition->BBGo, deposition->BBStop, "StartDeposition", deposition},
        {"roll", roll->btnGo, roll->btnStop, "StartRollDeposition", roll},
        {"tape", tape->btnGo, tape->btnStop, "StartTapeDeposition", tape},
        {"disk", disk->btnGo, disk->btnStop, "StartDiskDeposition", disk},
        {"cylinder membrane", cylinder->btnGo, cylinder->btnStop, "StartCylDeposition", cylinder},
        {"tape and rinse", tdar->btnGo, tdar->btnStop, "StartTDAR", tdar},
        {"EUD", eud->btnGo, eud->btnStop, "StartEUD", eud},
        {"film preparation", film->btnGo, film->btnStop, "StartFilmPreparation", film},
    };
    // What the windows sent as they opened (their stored limits) is behind us: on a busy
    // machine it could still be on its way when the first START is pressed, and would be
    // taken for that start's values.
    Application->ProcessMessages();
    SentUntilMarker(Emulator->Frames().size());
    const auto named =
        std::find_if(std::begin(cases), std::end(cases), [](const TStartCase& k) { return k.Name == GetParam(); });
    ASSERT_NE(named, std::end(cases)) << GetParam();
    const TStartCase& k = *named;
    SCOPED_TRACE(k.Name);
    const std::string startPayload = PayloadOf(k.StartWord);
    ASSERT_FALSE(startPayload.empty());

    // As typed: the run starts, and what went out before its start word are its values.
    std::size_t before = Emulator->Frames().size();
    k.Start->Click();
    ASSERT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
    std::vector<TPayload> values;
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            const std::vector<TPayload> all = Payloads(before);
            const auto at =
                std::find_if(all.begin(), all.end(), [&](const TPayload& p) { return p.Text == startPayload; });
            if (at == all.end()) return false;
            values.assign(all.begin(), at);
            return true;
        },
        ConditionWaitMs))
        << "the start word never arrived";
    k.Stop->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    // The stopped run's one box, and the stop's frames, are behind us.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));
    SentUntilMarker(Emulator->Frames().size());
    Dialogs.Requests.clear();

    std::set<std::string> words;
    for (const TPayload& p : values) {
        const TZelWord* word = FindZelWordByPacket(p.Group, p.Item, p.HasValue, p.Value);
        ASSERT_NE(word, nullptr) << p.Text;
        if (p.HasValue) words.insert(word->Word);
    }
    EXPECT_GE(words.size(), 4u);

    // Each value refused in turn: nothing of the start reaches the instrument, one box
    // names the value, and the window is as it was before START.
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        HlProvider.RefusedWordForCheck = word;
        before = Emulator->Frames().size();
        TFGraph* const graph = k.Window->Graph;
        k.Start->Click();
        Application->ProcessMessages();
        HlProvider.RefusedWordForCheck.clear();
        const std::vector<TPayload> sent = SentUntilMarker(before);
        EXPECT_TRUE(sent.empty()) << sent.size() << " frames went out, the first " << sent.front().Text;
        ASSERT_EQ(Texts().size(), 1u) << ::testing::PrintToString(Texts());
        const std::string& told = Dialogs.Requests[0].Text;
        EXPECT_NE(told.find("not sent: " + word + " "), std::string::npos) << told;
        EXPECT_NE(told.find(NothingStarted), std::string::npos) << told;
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(k.Start->GetVisible());
        EXPECT_TRUE(k.Start->GetEnabled());
        EXPECT_EQ(k.Window->DataSet, nullptr);
        // No graph opened for a run that never started.
        EXPECT_EQ(k.Window->Graph, graph);
        Dialogs.Requests.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Window, TEveryStartPath,
                         ::testing::Values("isotherm", "deposition", "roll", "tape", "disk", "cylinder membrane",
                                           "tape and rinse", "EUD", "film preparation"),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                             std::string name;
                             for (const char c : Info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// The manual windows' moves and the pump's calibration run: a move whose value the provider
// refuses moves nothing, is told once, and leaves its buttons as they were before it.
TEST_F(TStartPath, AManualMoveMeetingARefusalMovesNothingTellsOnceAndLeavesItsButtonUp)
{
    ASSERT_NO_FATAL_FAILURE(Connect(DemoTroughSettings()));
    auto* manual = CreateForm<TFManualCtrl2>(nullptr);
    auto* pump = CreateForm<TFPumpCtrl>(nullptr);
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    manual->edDoserMoveLen->SetValueFloat(0.01);
    pump->edTargetPumpVolume->SetValueFloat(0.05);
    // The operator's press: a latching button goes down, then runs its handler.
    const auto press = [](TSpeedButton* Button) {
        return [Button] {
            Button->SetDown(true);
            Button->Click();
        };
    };
    struct TMove {
        const char* Word;
        std::function<void()> Press;
        std::function<bool()> Idle;
    };
    const TMove moves[] = {
        {"DoserMoveUp", press(manual->btnDoserUp), [&] { return !manual->btnDoserUp->GetDown(); }},
        {"RotateRevolverCW", press(manual->btnRotateRevolverClockwise),
         [&] { return !manual->btnRotateRevolverClockwise->GetDown(); }},
        {"PeristalticPumpMoveCW", [&] { pump->btnPumpStart->Click(); },
         [&] { return pump->btnPumpStart->GetVisible() && !pump->btnPumpStop->GetVisible(); }},
        // The pump's calibration run: its speed, then its move.
        {"PeristalticPumpSpeed=", [&] { calibration->btnPerilstaticPumpStartStop->Click(); },
         [&] { return !calibration->PumpCalRunning; }},
    };
    // What the windows send as they open has gone out before the first move.
    Application->ProcessMessages();
    SentUntilMarker(Emulator->Frames().size());
    for (const TMove& move : moves) {
        SCOPED_TRACE(move.Word);
        HlProvider.RefusedWordForCheck = move.Word;
        const std::size_t before = Emulator->Frames().size();
        move.Press();
        Application->ProcessMessages();
        HlProvider.RefusedWordForCheck.clear();
        const std::vector<TPayload> sent = SentUntilMarker(before);
        EXPECT_TRUE(sent.empty()) << sent.front().Text;
        EXPECT_EQ(Dialogs.Requests.size(), 1u);
        if (!Dialogs.Requests.empty()) {
            EXPECT_NE(Dialogs.Requests[0].Text.find(std::string("not sent: ") + move.Word + " "), std::string::npos)
                << Dialogs.Requests[0].Text;
        }
        EXPECT_TRUE(move.Idle());
        Dialogs.Requests.clear();
    }
}

// Film preparation with the doser, on the settings the start script writes: 25.844 ml/min,
// the doser's code 7400 and beyond every speed of the peristaltic pump, is sent and run:
// the doser's own reported steps a second are the rate shown.
TEST_F(TStartPath, FilmPreparationsDoserRateIsJudgedByTheDoserAndRunsAsShown)
{
    ASSERT_NO_FATAL_FAILURE(Connect(DemoSettingsText(), "20"));
    TDoser& doser = CalibrateParam.doser;
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    film->cbbPumpType->SetItemIndex(0);
    film->cbbPumpTypeChange(film->cbbPumpType);
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    // The whole syringe in one step: the doser runs long enough to be measured.
    film->edInjectorVolume->SetValue(film->edInjectorVolume->GetMaxValue());
    film->edInjectorStep->SetValue(film->edInjectorStep->GetMaxValue());
    // The barriers open to the area at their quickest before the doser runs.
    film->edOpenningBarrierSpeed->SetValue(film->edOpenningBarrierSpeed->GetMaxValue());
    film->edClosingBarrierSpeed->SetValue(film->edClosingBarrierSpeed->GetMaxValue());
    film->edRate->SetText("25.844");
    film->edRate->Perform(WM_KILLFOCUS);
    const std::int32_t code = DoubleToInt32(doser.SpeedToCode(film->edRate->GetValue()));
    EXPECT_EQ(code, 7400) << "the start script's syringe runs 25.844 ml/min at code 7400";
    // The pump could not run it: a doser rate judged by the pump would be refused.
    EXPECT_FALSE(THlProvider::Takes("FpPumpSpeed=", code, THlProvider::fpPeristalticPump));

    const std::size_t firstFrame = Emulator->Frames().size();
    const std::size_t firstLine = Emulator->Lines().size();
    film->btnGo->Click();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    const std::string rate = "13 0B " + [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", static_cast<std::uint32_t>(code));
        return std::string(text);
    }();
    bool rateSent = false;
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            const std::vector<std::string> lines = Emulator->Lines();
            if (lines.size() <= firstLine) return false;
            return MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(firstLine), lines.end()},
                               TStateField::Doser)
                       .Reports >= 5;
        },
        ConditionWaitMs))
        << "the doser never ran";
    for (const TPayload& p : Payloads(firstFrame)) rateSent = rateSent || p.Text == rate;
    EXPECT_TRUE(rateSent);
    const std::vector<std::string> lines = Emulator->Lines();
    const TDriveRun run =
        MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(firstLine), lines.end()}, TStateField::Doser);
    EXPECT_NEAR(std::fabs(doser.HwToShDelta(run.StepsPerSecond * 60)), 25.844, 0.01);
    film->btnStop->Click();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
}

// A script's film preparation rate is converted in the unit of the dispenser its
// FpPumpType= named, as a window's is judged: 25.844 ml/min is the doser's code 7400 after
// "FpPumpType= 0", and 1 ml/min the pump's own code after "FpPumpType= 1".
TEST_F(TStartPath, AScriptsFilmPreparationRateIsConvertedInTheUnitOfTheDispenserItNamed)
{
    ASSERT_NO_FATAL_FAILURE(Connect(DemoSettingsText()));
    TCalibrateParam& c = CalibrateParam;
    const auto payload = [](std::int32_t Code) {
        char text[32];
        std::snprintf(text, sizeof text, "13 0B %08X", static_cast<std::uint32_t>(Code));
        return std::string(text);
    };
    const std::string doser = payload(DoubleToInt32(c.doser.SpeedToCode(25.844)));
    const std::string pump = payload(DoubleToInt32(c.perilstaticPump.SpeedToCode(1)));
    const std::size_t before = Emulator->Frames().size();
    const TScriptStrings script{"FpPumpType= 0", "FpPumpSpeed= 25.844", "FpPumpType= 1", "FpPumpSpeed= 1"};
    ASSERT_TRUE(HlProvider.Link->RunScript(&script));
    std::vector<std::string> rates;
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            rates.clear();
            for (const TPayload& p : Payloads(before))
                if (p.Text.rfind("13 0B ", 0) == 0) rates.push_back(p.Text);
            return rates.size() >= 2;
        },
        ConditionWaitMs))
        << "the script's rates never reached the instrument";
    EXPECT_EQ(rates, (std::vector<std::string>{doser, pump}));
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

// The run sets in the program folder: a start that never was leaves none behind.
int SetFiles()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AppPath)) count += entry.path().extension() == ".mps";
    return count;
}

// One start of the program: how the operator presses it, whether its window is idle with
// nothing under way (START offered, buttons up), the word whose frame shows that it really
// went (none: it runs a script, which the process kind shows; empty: any frame, as the
// link makes a cell's turns), and how it is stopped.
struct TAnyStart {
    const char* Name;
    std::function<void()> Press;
    std::function<bool()> Idle;
    const char* Word;
    std::function<void()> Stop;
    TProcessWindow* Window = nullptr;
};

// The starts of one family of windows, by name: each family is walked in its own case.
struct TStartFamily {
    const char* Name;
    std::vector<std::string> Starts;
};

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TStartFamily& Case, std::ostream* Out) { *Out << Case.Name; }

class TStartPathFamily : public TStartPath, public ::testing::WithParamInterface<TStartFamily> {};

std::vector<TStartFamily> StartFamilies()
{
    return {{"TroughWindows", {"isotherm", "deposition", "roll", "tape", "disk"}},
            {"AccessoryWindows", {"cylinder membrane", "tape and rinse", "EUD", "film preparation"}},
            {"Scripts", {"script", "dipping", "layer-by-layer"}},
            {"ManualDrives",
             {"manual barriers", "manual dipper", "doser", "revolver", "rotating barrier", "tape drive",
              "doser keeping its pressure", "cell"}},
            {"PumpAndCalibration", {"pump", "pump calibration", "revolver initialisation", "barrier calibration"}}};
}

// Every start, after the operator's Disconnect: nothing reaches the instrument, one box says
// the instrument is not connected and how to connect it in the menu's words, no set and no
// graph is made, and the window is idle with START offered. Connected again, each of them
// really starts: its word reaches the instrument (a script runs), and its Stop ends it.
TEST_P(TStartPathFamily, EveryStartAfterTheOperatorsDisconnectSendsNothingMakesNothingAndSaysHowToConnect)
{
    ASSERT_NO_FATAL_FAILURE(Connect(DemoTroughSettings(), "50"));
    FDepFB = CreateForm<TFDepFB>(nullptr);
    CreateForm<TFMsg>(nullptr);
    CreateForm<TFProgress>(nullptr);
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    auto* manual2 = CreateForm<TFManualCtrl2>(nullptr);
    auto* pump = CreateForm<TFPumpCtrl>(nullptr);
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    auto* deposition = CreateForm<TFDepositionCtrl>(nullptr);
    FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    auto* cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    auto* eud = CreateForm<TFEudCtrl>(nullptr);
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    auto* script = CreateForm<TFScriptCtrl>(nullptr);
    auto* dipping = CreateForm<TFDippingCtrl>(nullptr);
    auto* lbl = CreateForm<TFLbl>(nullptr);
    // Each start can go as typed: a deposition between the plate's levels, a film
    // preparation that opens the trough, a tape that carries, a dipping stroke, a
    // layer-by-layer program of one dip in cell 2, moves of a little.
    deposition->SEUpperLimit->SetValue(50);
    deposition->SELowerLimit->SetValue(20);
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    tdar->edTapeSpeed->SetValue(100);
    dipping->SEUpperLimit->SetValue(0);
    dipping->SELowerLimit->SetValue(-2);
    const std::vector<std::string> dip = {"dip", "2", "30", "30", "0", "30", "50", "0", "0"};
    if (lbl->sgrLbl->GetRowCount() < 2) lbl->sgrLbl->SetRowCount(2);
    for (std::size_t column = 0; column < dip.size(); ++column)
        lbl->sgrLbl->SetCells(static_cast<int>(column) + 1, 1, dip[column]);
    lbl->sgrProc->SetRowCount(2);
    lbl->sgrProc->SetCells(1, 1, "LBL-1");
    manual2->edDoserMoveLen->SetValueFloat(0.01);
    manual2->edtCell->SetText("3");
    pump->edTargetPumpVolume->SetValueFloat(0.05);
    TStringList scriptLines;
    scriptLines.Add("DipperMoveUp 5");

    const auto press = [](TSpeedButton* Button) {
        return [Button] {
            Button->SetDown(true);
            Button->Click();
        };
    };
    const auto up = [](TSpeedButton* Button) { return [Button] { return !Button->GetDown(); }; };
    const auto click = [](TControl* Control) { return [Control] { Control->Click(); }; };
    const auto offered = [](TControl* Start) { return [Start] { return Start->GetVisible() && Start->GetEnabled(); }; };
    const auto window = [&](const char* Name, TControl* Start, TControl* Stop, const char* Word, TProcessWindow* W) {
        return TAnyStart{Name, click(Start), offered(Start), Word, click(Stop), W};
    };
    const auto scriptIdle = [script, offered](TControl* Start) {
        return [script, Start, offered] { return offered(Start)() && offered(script->BBGo)(); };
    };
    const std::vector<TAnyStart> everyStart = {
        window("isotherm", isotherm->BBGo, isotherm->BBStop, "StartIsotherm", isotherm),
        window("deposition", deposition->BBGo, deposition->BBStop, "StartDeposition", deposition),
        window("roll", roll->btnGo, roll->btnStop, "StartRollDeposition", roll),
        window("tape", tape->btnGo, tape->btnStop, "StartTapeDeposition", tape),
        window("disk", disk->btnGo, disk->btnStop, "StartDiskDeposition", disk),
        window("cylinder membrane", cylinder->btnGo, cylinder->btnStop, "StartCylDeposition", cylinder),
        window("tape and rinse", tdar->btnGo, tdar->btnStop, "StartTDAR", tdar),
        window("EUD", eud->btnGo, eud->btnStop, "StartEUD", eud),
        window("film preparation", film->btnGo, film->btnStop, "StartFilmPreparation", film),
        {"script",
         [&] {
             script->SetScript(&scriptLines);
             script->BBGo->Click();
         },
         scriptIdle(script->BBGo), nullptr, click(script->BBStop), script},
        {"dipping", click(dipping->BBGo), scriptIdle(dipping->BBGo), nullptr, click(dipping->BBStop), script},
        {"layer-by-layer", click(lbl->btnRun), scriptIdle(lbl->btnRun), nullptr, click(lbl->btnStop), script},
        {"manual barriers", click(manual->btnCloseBarriers),
         [&] { return up(manual->btnBarrier1MoveLeft)() && up(manual->btnBarrier2MoveRight)(); }, "Barrier1MoveLeft",
         click(manual->btnStopBarriers)},
        {"manual dipper", click(manual->SBDipperMoveUp), up(manual->SBDipperMoveUp), "DipperMoveUp",
         click(manual->btnDipperStop)},
        {"doser", press(manual2->btnDoserUp), up(manual2->btnDoserUp), "DoserMoveUp", click(manual2->btnDoserStop)},
        {"revolver", press(manual2->btnRotateRevolverClockwise), up(manual2->btnRotateRevolverClockwise),
         "RotateRevolverCW",
         [&] {
             manual2->btnRotateRevolverClockwise->SetDown(false);
             manual2->btnRotateRevolverClockwise->Click();
         }},
        {"rotating barrier", click(manual2->btnRotBarrierLeft), up(manual2->btnRotBarrierLeft), "RotBarrierMoveLeft",
         click(manual2->btnRotBarrierStop)},
        {"tape drive", click(manual2->btnTapeLeft), up(manual2->btnTapeLeft), "TapeMoveLeft",
         click(manual2->btnTapeStop)},
        {"doser keeping its pressure", press(manual2->btnDoserKeepST), up(manual2->btnDoserKeepST),
         "DoserKeepPressure=",
         [&] {
             manual2->btnDoserKeepST->SetDown(false);
             manual2->btnDoserKeepST->Click();
         }},
        {"cell", click(manual2->btnCellGo), [] { return true; }, "", [] {}},
        {"pump", click(pump->btnPumpStart), offered(pump->btnPumpStart), "PeristalticPumpMoveCW",
         click(pump->btnPumpStop)},
        {"pump calibration", click(calibration->btnPerilstaticPumpStartStop),
         [&] { return !calibration->PumpCalRunning; }, "PeristalticPumpMoveCW",
         click(calibration->btnPerilstaticPumpStartStop)},
        {"revolver initialisation", click(calibration->btnInitRevolver), [] { return true; }, "InitRevolver", [] {}},
        {"barrier calibration", click(calibration->btnBarAutoCalibrate),
         [&] { return calibration->WaitBox == nullptr; }, "Barrier1MoveRight",
         [&] { calibration->WaitBox->btnCancel->Click(); }},
    };
    // Every start of the program is walked in one family's case.
    for (const TAnyStart& start : everyStart) {
        int families = 0;
        for (const TStartFamily& family : StartFamilies())
            families += static_cast<int>(std::count(family.Starts.begin(), family.Starts.end(), start.Name));
        EXPECT_EQ(families, 1) << start.Name;
    }
    // The family's starts, each of them one of the program's.
    std::vector<TAnyStart> starts;
    for (const std::string& name : GetParam().Starts) {
        const auto found = std::find_if(everyStart.begin(), everyStart.end(),
                                        [&](const TAnyStart& Start) { return name == Start.Name; });
        ASSERT_NE(found, everyStart.end()) << name;
        starts.push_back(*found);
    }
    // What the windows sent as they opened has arrived.
    Application->ProcessMessages();
    SentUntilMarker(Emulator->Frames().size());
    const std::size_t beforeDisconnect = Emulator->Frames().size();

    Main->ADisconnect->Execute();
    ASSERT_FALSE(HlProvider.Link->IsConnected());
    const std::size_t graphs = GraphManager.Graphs().size();
    const int files = SetFiles();
    for (const TAnyStart& start : starts) {
        SCOPED_TRACE(start.Name);
        Dialogs.Requests.clear();
        const std::vector<std::string> scriptText = script->Memo->GetLines().Lines();
        start.Press();
        Application->ProcessMessages();
        EXPECT_EQ(Texts(), std::vector<std::string>{NotConnectedText()});
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(start.Idle());
        if (start.Window) {
            EXPECT_EQ(start.Window->DataSet, nullptr);
        }
        EXPECT_EQ(GraphManager.Graphs().size(), graphs);
        EXPECT_EQ(SetFiles(), files);
        // The dipping and layer-by-layer windows leave the script window's text alone.
        if (std::string(start.Name) != "script") {
            EXPECT_EQ(script->Memo->GetLines().Lines(), scriptText);
        }
    }
    // The box names the menu's command as the menu reads.
    EXPECT_NE(NotConnectedText().find("Device > Connect"), std::string::npos) << NotConnectedText();

    // Connected again: nothing of the refused starts went out, then or now; the connection
    // sends only the instrument's set-up.
    Dialogs.Requests.clear();
    Main->AConnect->Execute();
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    for (const TPayload& p : SentUntilMarker(beforeDisconnect)) {
        const TZelWord* word = FindZelWordByPacket(p.Group, p.Item, p.HasValue, p.Value);
        ASSERT_NE(word, nullptr) << p.Text;
        EXPECT_TRUE(std::string(word->Word) == "InputFlowInterval=" || std::string(word->Word) == "CLBCoeff=" ||
                    p.Text == "01 0A 0000ABCD")
            << p.Text;
    }

    for (const TAnyStart& start : starts) {
        SCOPED_TRACE(start.Name);
        Dialogs.Requests.clear();
        const std::size_t before = Emulator->Frames().size();
        start.Press();
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        if (start.Word) {
            const std::string payload = *start.Word ? PayloadOf(start.Word) : std::string();
            ASSERT_TRUE(payload.size() || !*start.Word);
            EXPECT_TRUE(Application->ProcessMessagesUntil(
                [&] {
                    for (const TPayload& p : Payloads(before))
                        if (p.Text.rfind(payload, 0) == 0) return true;
                    return false;
                },
                ConditionWaitMs))
                << "its word never reached the instrument";
        } else {
            EXPECT_EQ(Main->ProcessKind, pkScript);
        }
        start.Stop();
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone && start.Idle(); },
                                                      ConditionWaitMs));
        SentUntilMarker(Emulator->Frames().size());
        Application->ProcessMessages();
    }
}

INSTANTIATE_TEST_SUITE_P(Family, TStartPathFamily, ::testing::ValuesIn(StartFamilies()),
                         [](const ::testing::TestParamInfo<TStartFamily>& Info) {
                             return std::string(Info.param.Name);
                         });

// The instrument goes silent while an isotherm's run is being prepared (the run's set asks
// the instrument for its name): the link gives up on it and disconnects, and the start,
// accepted a moment before, sends nothing. It ends at once: no run, no set, no graph, the
// operator told that the instrument is not connected, START offered; the instrument never
// hears of the run.
TEST_F(TStartPath, AStartWhoseLineGoesWhileItIsPreparedSendsNothingAndEndsAtOnce)
{
    // One attempt of 300 ms per packet: the silence is found quickly.
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "200"}, "DeviceType=ZEL\n",
                                        "NumRepeatCommand=1\nComfirmationCmdTimeout=300\n"
                                        "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
                                            DemoTroughSettings()));
    FExpSetup = CreateForm<TFExpSetup>(nullptr);
    CreateForm<TFMsg>(nullptr);
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    Application->ProcessMessages();
    const std::size_t before = Emulator->Frames().size();
    SentUntilMarker(before);
    // Every line before has its answer (a query waits for its own, and the instrument
    // answers in order): the line in flight at the freeze is the start's own question.
    std::string name;
    HlProvider.GetDeviceName(name);
    ASSERT_FALSE(name.empty());
    const std::size_t graphs = GraphManager.Graphs().size();
    const int files = SetFiles();

    ASSERT_TRUE(Emulator->Signal(SIGSTOP));
    isotherm->BBGo->Click();
    EXPECT_FALSE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(isotherm->DataSet, nullptr);
    EXPECT_TRUE(isotherm->BBGo->GetVisible());
    EXPECT_EQ(SetFiles(), files);
    ASSERT_FALSE(Dialogs.Requests.empty());
    EXPECT_EQ(Dialogs.Requests[0].Text, NotConnectedText());
    // The link's own word of the silence follows; no run is told as completed or failed.
    Application->ProcessMessagesUntil([&] { return Dialogs.Requests.size() >= 2; }, ConditionWaitMs);
    Application->ProcessMessages();
    EXPECT_EQ(Count(NotConnectedText()), 1);
    EXPECT_EQ(Count("Process completed!"), 0);
    EXPECT_EQ(Count(LostLineFailureText), 0);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    // The run's graph, made as the run was prepared, has gone with it.
    EXPECT_EQ(GraphManager.Graphs().size(), graphs);

    // Awake and connected again, the instrument has heard nothing of the isotherm.
    ASSERT_TRUE(Emulator->Signal(SIGCONT));
    Main->AConnect->Execute();
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    for (const TPayload& p : SentUntilMarker(before)) {
        const TZelWord* word = FindZelWordByPacket(p.Group, p.Item, p.HasValue, p.Value);
        const std::string name = word ? word->Word : p.Text;
        EXPECT_TRUE(name.rfind("Ist", 0) != 0 && name != "StartIsotherm") << name;
    }
}

}  // namespace

// A run's start succeeds whole or fails whole, end to end: the program with the real link
// module on the instrument emulator (the demonstration trough), read from the emulator's
// frame log. Each window that starts a run is started once as typed, which names every
// value it sends before its start word; then the provider refuses each of those values in
// turn, and each time nothing at all reaches the instrument, the operator is told in one
// box and the window stays idle. The manual windows' moves alike. Film preparation's doser
// rate is judged by the doser's speeds and runs as shown.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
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
#include "zel/core/Umsg.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Uisothermcontrol.h"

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
                                            "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n" + Settings));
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
        const std::vector<TEmulatorProcess::TFrame> frames = Emulator->Frames();
        for (std::size_t i = From; i < frames.size(); ++i) {
            const std::string& bytes = frames[i].Bytes;
            const std::size_t end = bytes.find('$');
            if (bytes.size() <= 4 || end == std::string::npos) continue;
            TPayload p;
            p.Text = bytes.substr(4, end - 4);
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

}  // namespace

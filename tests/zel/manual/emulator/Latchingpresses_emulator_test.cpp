// Every latching button of the manual, layer-by-layer, pump, calibration and tape-rinse
// windows, pressed as the operator presses it, against the instrument emulator in each state
// of the link. Under Simulate (the instrument connected all the same), while the instrument
// is silent and while a reconnect waits for it, a press is refused with one box that says
// why, its button comes back up, and the instrument never hears it, not even once it
// answers again. Connected, the same press goes out and its button stays down: the control.
#include <QAbstractButton>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hwzel/ZelCommandTable.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Sentvalues.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

const char Question[] = "Device not responding! Do you want to reconnect?";

struct TLatchingWindows {
    TFManualCtrl* Manual = nullptr;
    TFManualCtrl2* Manual2 = nullptr;
    TFPumpCtrl* Pump = nullptr;
    TFCalibrateDevice* Calibration = nullptr;
    TFTDARCtrl* Tdar = nullptr;
};

// One latching button and the word its press sends the instrument.
struct TLatchingPress {
    const char* Name;
    const char* Word;
    std::function<TSpeedButton*(const TLatchingWindows&)> Button;
};

const std::vector<TLatchingPress>& LatchingPresses()
{
    using W = const TLatchingWindows&;
    static const std::vector<TLatchingPress> presses = {
        {"manual barrier 1 <<", "Barrier1MoveLeft", [](W w) { return w.Manual->btnBarrier1MoveLeft; }},
        {"manual barrier 1 >>", "Barrier1MoveRight", [](W w) { return w.Manual->btnBarrier1MoveRight; }},
        {"manual barrier 2 <<", "Barrier2MoveLeft", [](W w) { return w.Manual->btnBarrier2MoveLeft; }},
        {"manual barrier 2 >>", "Barrier2MoveRight", [](W w) { return w.Manual->btnBarrier2MoveRight; }},
        {"manual dipper up", "DipperMoveUp", [](W w) { return w.Manual->SBDipperMoveUp; }},
        {"manual dipper down", "DipperMoveDown", [](W w) { return w.Manual->SBDipperMoveDown; }},
        {"layer-by-layer dipper CW", "RotateDipperCW", [](W w) { return w.Manual2->btnRotateDipperClockwise; }},
        {"layer-by-layer dipper CCW", "RotateDipperCCW", [](W w) { return w.Manual2->btnRotateDipperAntiClockwise; }},
        {"layer-by-layer revolver CW", "RotateRevolverCW", [](W w) { return w.Manual2->btnRotateRevolverClockwise; }},
        {"layer-by-layer revolver CCW", "RotateRevolverCCW",
         [](W w) { return w.Manual2->btnRotateRevolverAntiClockwise; }},
        {"layer-by-layer doser up", "DoserMoveUp", [](W w) { return w.Manual2->btnDoserUp; }},
        {"layer-by-layer doser down", "DoserMoveDown", [](W w) { return w.Manual2->btnDoserDown; }},
        {"layer-by-layer keep ST", "DoserKeepPressure=", [](W w) { return w.Manual2->btnDoserKeepST; }},
        {"layer-by-layer rotating barrier <<", "RotBarrierMoveLeft", [](W w) { return w.Manual2->btnRotBarrierLeft; }},
        {"layer-by-layer rotating barrier >>", "RotBarrierMoveRight",
         [](W w) { return w.Manual2->btnRotBarrierRight; }},
        {"layer-by-layer tape <<", "TapeMoveLeft", [](W w) { return w.Manual2->btnTapeLeft; }},
        {"layer-by-layer tape >>", "TapeMoveRight", [](W w) { return w.Manual2->btnTapeRight; }},
        {"pump doser up", "DoserMoveUp", [](W w) { return w.Pump->btnDoserUp; }},
        {"pump doser down", "DoserMoveDown", [](W w) { return w.Pump->btnDoserDown; }},
        {"calibration dipper up", "DipperMoveUp", [](W w) { return w.Calibration->btnDipperMoveUp; }},
        {"calibration dipper down", "DipperMoveDown", [](W w) { return w.Calibration->btnDipperMoveDown; }},
        {"calibration vessel CW", "RotateRevolverCW", [](W w) { return w.Calibration->btnVesselCW; }},
        {"calibration vessel CCW", "RotateRevolverCCW", [](W w) { return w.Calibration->btnVesselCCW; }},
        {"calibration dipper CW", "RotateDipperCW", [](W w) { return w.Calibration->btnDipperCW; }},
        {"calibration dipper CCW", "RotateDipperCCW", [](W w) { return w.Calibration->btnDipperCCW; }},
        {"tape-rinse barrier <<", "Barrier1MoveLeft", [](W w) { return w.Tdar->btnBarrierMoveLeft; }},
        {"tape-rinse barrier >>", "Barrier1MoveRight", [](W w) { return w.Tdar->btnBarrierMoveRight; }},
    };
    return presses;
}

// The start of a frame's payload that carries Word: its group and item.
std::string PayloadOf(const char* Word)
{
    const TZelWord* entry = FindZelWord(Word);
    if (!entry) return "no such word";
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", entry->Group, entry->Item);
    return text;
}

class TLatchingPresses : public TEmulatorProgramFixture {
protected:
    void Open(const std::string& Common)
    {
        // The watchdog runs only when the test calls it.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "50"}, "DeviceType=ZEL\n" + Common,
                                            DemoTroughSettings() + "[Settings]\nDeviceResponseMaxTimeInterval=2000\n"));
        Main->UpdateProcessTimer->SetEnabled(false);
        Windows.Manual = CreateForm<TFManualCtrl>(nullptr);
        Windows.Manual2 = CreateForm<TFManualCtrl2>(nullptr);
        Windows.Pump = CreateForm<TFPumpCtrl>(nullptr);
        Windows.Calibration = CreateForm<TFCalibrateDevice>(nullptr);
        Windows.Tdar = CreateForm<TFTDARCtrl>(nullptr);
        // A doser move of a whole millilitre, in either window.
        Windows.Manual2->edDoserMoveLen->InitFloat(1);
        Windows.Pump->edDoserMoveLen->InitFloat(1);
        // The instrument's reports are handled: the watchdog finds no silence.
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ReadingsLive(); }, ConditionWaitMs));
        Application->ProcessMessages();
    }
    static void OperatorClick(TSpeedButton* Button) { static_cast<QAbstractButton*>(Button->Widget())->click(); }
    // Sends a marker straight through the link (the program's own roads may hold lines back)
    // and waits until it arrived: every frame sent before it has arrived too. The payloads
    // from the frame with the index From on, up to the marker.
    std::vector<std::string> HeardSince(std::size_t From)
    {
        static unsigned Value = 0xABC0;
        char line[32], marker[32];
        ++Value;
        std::snprintf(line, sizeof line, "KeyboardBlock= %08X", Value);
        std::snprintf(marker, sizeof marker, "01 0A %08X", Value);
        HlProvider.Link->SendCommand(line, nullptr, 0);
        std::vector<std::string> heard;
        const bool arrived = Application->ProcessMessagesUntil(
            [&] {
                heard = Emulator->Payloads(From);
                for (std::size_t i = 0; i < heard.size(); ++i)
                    if (heard[i] == marker) {
                        heard.resize(i);
                        return true;
                    }
                return false;
            },
            ConditionWaitMs);
        EXPECT_TRUE(arrived) << "the marker never reached the instrument";
        return heard;
    }
    std::size_t FrameCount() const { return Emulator->Frames().size(); }
    // Every latching button of the table pressed once: each refused with the one box Text,
    // each button up again.
    void ExpectEveryPressRefused(const std::string& Text)
    {
        for (const TLatchingPress& press : LatchingPresses()) {
            SCOPED_TRACE(press.Name);
            Dialogs.Requests.clear();
            TSpeedButton* button = press.Button(Windows);
            OperatorClick(button);
            EXPECT_FALSE(button->GetDown());
            ASSERT_EQ(Dialogs.Requests.size(), 1u);
            EXPECT_EQ(Dialogs.Requests[0].Text, Text);
        }
    }
    // The instrument heard none of the table's words from the frame From on.
    void ExpectNoneHeardSince(std::size_t From)
    {
        const std::vector<std::string> heard = HeardSince(From);
        for (const TLatchingPress& press : LatchingPresses())
            for (const std::string& payload : heard)
                EXPECT_NE(payload.rfind(PayloadOf(press.Word), 0), 0u) << press.Name << " reached it: " << payload;
    }
    // One tick of the watchdog; its question is asked from the message queue.
    void Tick()
    {
        Main->UpdateProcessTimerTimer(nullptr);
        Application->ProcessMessages();
    }
    std::string Panel() const { return Main->StatusBar->Panels(0)->GetText(); }

    TLatchingWindows Windows;
};

TEST_F(TLatchingPresses, UnderSimulateNoPressReachesTheInstrumentAndNoButtonStaysDown)
{
    ASSERT_NO_FATAL_FAILURE(Open("Simulate=1\n"));
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Panel(), "Simulated");
    const std::size_t first = FrameCount();
    const std::string simulating = LinkRefusal(TStartRoad::Command);
    EXPECT_NE(simulating.find("The program is simulating the instrument"), std::string::npos) << simulating;
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPressRefused(simulating));
    // Nor the commands pressed without a latching button: both barriers, a stop, a speed.
    Dialogs.Requests.clear();
    Windows.Manual->btnCloseBarriers->Click();
    EXPECT_EQ(Dialogs.Requests.size(), 1u);
    Windows.Manual->btnStopBarriers->Click();
    Windows.Manual->SetDipperSpeed(100);
    for (const std::string& payload : HeardSince(first)) ADD_FAILURE() << "the instrument heard: " << payload;
}

// The control: connected, every press goes out and its button stays down.
TEST_F(TLatchingPresses, ConnectedEveryPressGoesOutAndItsButtonStaysDown)
{
    ASSERT_NO_FATAL_FAILURE(Open(""));
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Panel(), "Connected");
    for (const TLatchingPress& press : LatchingPresses()) {
        SCOPED_TRACE(press.Name);
        Dialogs.Requests.clear();
        const std::size_t first = FrameCount();
        TSpeedButton* button = press.Button(Windows);
        OperatorClick(button);
        EXPECT_TRUE(button->GetDown());
        EXPECT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
        bool heard = false;
        for (const std::string& payload : HeardSince(first))
            heard = heard || payload.rfind(PayloadOf(press.Word), 0) == 0;
        EXPECT_TRUE(heard) << press.Word;
        // Everything stands again, every button up, for the next press.
        HlProvider.SetDoserKeepPressure(0);
        HlProvider.DriveAllStop();
        HlProvider.StopRevolver();
        HlProvider.StopDipperRotator();
        for (const TLatchingPress& other : LatchingPresses()) other.Button(Windows)->SetDown(false);
    }
}

// The instrument freezes with its port open. Answered No, the silence lasts: a press is
// refused as the instrument is not answering. Then Device > Connect: the panel reads
// "Reconnecting" and a press is refused as such. Once the instrument speaks again and the
// panel reads "Connected", the instrument has heard none of those presses; a press now goes
// out.
TEST_F(TLatchingPresses, WhileSilentOrReconnectingAPressNeverReachesTheInstrumentOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Open(""));
    const std::size_t first = FrameCount();
    ASSERT_TRUE(Emulator->Control("hold"));
    ASSERT_TRUE(Emulator->WaitHeld(1));
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            Application->ProcessMessages();
            return static_cast<DWORD>(GetTickCount() - Main->LastResponseTick) >
                   static_cast<DWORD>(Main->ResponseTimeout);
        },
        ConditionWaitMs));
    Dialogs.Answer(IDNO);
    Tick();
    ASSERT_EQ(Count(Question), 1);
    EXPECT_EQ(Panel(), "Not responding");
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPressRefused(LinkRefusal(TStartRoad::Command)));
    EXPECT_NE(LinkRefusal(TStartRoad::Command).find("The instrument is not answering"), std::string::npos);

    Main->AConnect->Execute();
    EXPECT_EQ(Panel(), "Reconnecting");
    ASSERT_NO_FATAL_FAILURE(ExpectEveryPressRefused(LinkRefusal(TStartRoad::Command)));
    EXPECT_NE(LinkRefusal(TStartRoad::Command).find("has not answered yet"), std::string::npos);

    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] {
            Tick();
            return Panel() == "Connected";
        },
        ConditionWaitMs))
        << Panel();
    ExpectNoneHeardSince(first);

    // The control: the instrument answers, and the same press goes out.
    const std::size_t back = FrameCount();
    Dialogs.Requests.clear();
    OperatorClick(Windows.Manual->SBDipperMoveDown);
    EXPECT_TRUE(Windows.Manual->SBDipperMoveDown->GetDown());
    EXPECT_TRUE(Dialogs.Requests.empty());
    bool heard = false;
    for (const std::string& payload : HeardSince(back))
        heard = heard || payload.rfind(PayloadOf("DipperMoveDown"), 0) == 0;
    EXPECT_TRUE(heard);
    HlProvider.DriveAllStop();
}

}  // namespace

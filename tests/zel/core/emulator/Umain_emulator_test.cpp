// End to end: the main window loads hwzel.so as its link, connects to the instrument
// emulator over a pseudo-terminal, and the emulator's reports reach the status bar and
// the status window; the device information window shows what the instrument answers; a
// silent instrument raises the reconnect question.
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Udeviceinfo.h"
#include "zel/core/Ustatus.h"
#include "platform/base/IniFiles.h"
#include "platform/serial/SetupDialog.h"

namespace {

class TLinkedProgram : public TEmulatorProgramFixture {
protected:
    void StartLinked(const std::vector<std::string>& Options)
    {
        ASSERT_NO_FATAL_FAILURE(
            TEmulatorProgramFixture::StartLinked(Options, "DeviceType=ZEL\n", DemoTroughSettings()));
        ASSERT_NE(HlProvider.Link, nullptr);
        Status = CreateForm<TFStatus>(nullptr);
    }
    std::string Panel(int Index) const { return Main->StatusBar->Panels(Index)->GetText(); }

    TFStatus* Status = nullptr;
};

TEST_F(TLinkedProgram, DeviceStateReportsReachTheStatusBarAndTheStatusWindow)
{
    StartLinked({"--info-ms", "50"});
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    AppSettings.UpdateStatusInterval = 100;
    // The film of the demonstration trough is in its gas phase: a clean surface's reading.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Panel(1) == "SP: 0.000 mN/m"; }, ConditionWaitMs))
        << Panel(1);
    EXPECT_EQ(DeviceState.balance, 11296u);
    EXPECT_EQ(Panel(4), "DPos: 50.0 mm");
    EXPECT_EQ(Status->mmoStatus->GetLines()[0], "SP: 0.000");
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Panel(0), "Connected");
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(0, 0, 128));
    EXPECT_TRUE(Dialogs.Requests.empty());
}

TEST_F(TLinkedProgram, DeviceInformationShowsTheInstrumentsTexts)
{
    StartLinked({"--name", "Film Trough E2E"});
    auto* info = CreateForm<TFDeviceInfo>(nullptr);
    EXPECT_EQ(info->STName->GetCaption(), "Film Trough E2E");
    EXPECT_EQ(info->STVersion->GetCaption(), "1.0");
    EXPECT_EQ(info->STManufacturer->GetCaption(), "Trough Emulator Works");
    EXPECT_EQ(info->STDate->GetCaption(), "2024-03-01");
}

TEST_F(TLinkedProgram, SilentInstrumentRaisesTheReconnectQuestionOnce)
{
    StartLinked({});  // no reports unless asked
    Main->ResponseTimeout = 200;
    Main->UpdateResponseTick();
    Application->ProcessMessagesUntil([] { return false; }, 300);
    Dialogs.Answer(IDNO);
    // Each tick's question comes from the message queue.
    Main->UpdateProcessTimerTimer(nullptr);
    Application->ProcessMessages();
    Main->UpdateProcessTimerTimer(nullptr);
    Application->ProcessMessages();
    int questions = 0;
    for (const TDialogRequest& request : Dialogs.Requests)
        if (request.Text == "Device not responding! Do you want to reconnect?") ++questions;
    EXPECT_EQ(questions, 1);

    // A report from the instrument ends the silence.
    ASSERT_TRUE(Emulator->Control("send IINF 00000001 00000002 00000003 00000004 00000005"));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return DeviceState.balance == 3; }, ConditionWaitMs));
    EXPECT_GT(Main->LastResponseTick, 0u);
}

// Device settings changed while connected take effect at once, and the settings file, the
// status and the line the link uses agree after every answer: a port that cannot open is
// told and leaves the link disconnected; another instrument's port carries the link's
// questions and answers from then on.
TEST_F(TLinkedProgram, PortSettingsChangedWhileConnectedTakeEffectAtOnce)
{
    StartLinked({"--name", "First Trough"});
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    TEmulatorProcess second({"--name", "Second Trough"});
    ASSERT_FALSE(second.Device().empty());
    std::string chosen;
    const TComSetupInterceptor previous = SetComSetupInterceptor([&](TComSetupChoice& Choice) {
        Choice.Port = chosen;
        return true;
    });
    auto settingsPort = [&] { return TIniFile(Dir.File("zel.ini")).ReadString("PortSettings", "Port", ""); };
    auto deviceName = [&] {
        auto* info = CreateForm<TFDeviceInfo>(nullptr);
        const std::string name = info->STName->GetCaption();
        FreeForm(info);
        return name;
    };
    EXPECT_EQ(deviceName(), "First Trough");

    // A port that does not exist: told with its reason, disconnected at once.
    chosen = "/dev/ttyNOPE9";
    Main->AHrdwSetup->Execute();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Type, mtError);
    EXPECT_NE(Dialogs.Requests[0].Text.find("Cannot open port /dev/ttyNOPE9: No such file or directory"),
              std::string::npos)
        << Dialogs.Requests[0].Text;
    EXPECT_FALSE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Panel(0), "Disconnected");
    EXPECT_EQ(settingsPort(), "/dev/ttyNOPE9");
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Panel(0), "Disconnected");

    // Set while disconnected: written at once, opened at the next Connect.
    chosen = Emulator->Device();
    Main->AHrdwSetup->Execute();
    EXPECT_FALSE(HlProvider.Link->IsConnected());
    EXPECT_EQ(settingsPort(), Emulator->Device());
    Main->AConnect->Execute();
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Panel(0), "Connected");
    EXPECT_EQ(deviceName(), "First Trough");

    // The second instrument's port while connected: the link talks to it from now on,
    // and its reports are the readings.
    chosen = second.Device();
    Main->AHrdwSetup->Execute();
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Panel(0), "Connected");
    EXPECT_EQ(settingsPort(), second.Device());
    EXPECT_EQ(deviceName(), "Second Trough");
    ASSERT_TRUE(second.Control("send IINF 00000001 00000002 00000007 00000004 00000005"));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return DeviceState.balance == 7; }, ConditionWaitMs));
    // The second instrument heard the link's questions (its log trails the answers).
    EXPECT_FALSE(second.FrameTexts(1).empty());

    // Confirmed unchanged: the line stays as it is and nothing is asked.
    const std::size_t asked = Dialogs.Requests.size();
    Main->AHrdwSetup->Execute();
    EXPECT_TRUE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Dialogs.Requests.size(), asked);
    SetComSetupInterceptor(previous);
    // The link ends before the second instrument does.
    Main->ADisconnect->Execute();
}

}  // namespace

// The traffic monitor: a real link on the emulator's pseudo-terminal, the window's real
// controls on the offscreen platform.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "../EmulatorProcess.h"
#include "TestSupport.h"
#include "hwzel/Ushowbuffer.h"
#include "hwzel/ZelComLink.h"
#include "platform/kvcls/kvcls.h"
#include "platform/ui/Application.h"
#include "platform/base/IniFiles.h"

namespace {

std::vector<std::string> MemoLines()
{
    std::vector<std::string> R;
    const TStringList Lines = FShowBuffer->Memo->GetLines();
    for (int i = 0; i < Lines.Count(); ++i) R.push_back(Lines[i]);
    return R;
}

bool MemoHas(const std::string& Line)
{
    for (const std::string& L : MemoLines())
        if (L == Line) return true;
    return false;
}

// The packet text as the receive side hands it over: checksum digits and body.
std::string Received(const std::string& Body) { return SumDigits(Body) + Body; }

// Fixture that connects a real link to the emulator's pseudo-terminal and opens the monitor
// window. Each test starts with a fresh settings directory, emulator and link.
class Monitor : public ::testing::Test {
protected:
    // The steps run in order: write the settings file, point the link at it, load it, connect,
    // then open the window. LoadSettings reads the file named by SetSettingsFile, and Connect
    // opens the port that was loaded.
    void SetUp() override
    {
        // Without a device name the settings file would name no port, so nothing after this could
        // connect.
        ASSERT_FALSE(Emulator.Device().empty());
        const std::string File = Dir.File("zel.ini");
        TIniFile Ini(File);
        Ini.WriteString("PortSettings", "Port", Emulator.Device());
        Ini.WriteInteger("PortSettings", "BaudRate", 13);
        Link = std::make_unique<TZelComLink>();
        Link->SetSettingsFile(0, File.c_str());
        Link->LoadSettings();
        ASSERT_TRUE(Link->Connect());
        // The ShowBuffer command sets the global FShowBuffer that every helper here dereferences.
        // The assert below stops the test before a null window is used.
        Link->SendCommand("ShowBuffer", nullptr, 0);
        ASSERT_NE(FShowBuffer, nullptr);
    }
    // Destroying the link also clears FShowBuffer (see GoesWithItsLink), so no window outlives a
    // test.
    void TearDown() override { Link.reset(); }

    bool WaitMemo(const std::string& Line, unsigned TimeoutMs = ConditionWaitMs)
    {
        // Messages are pumped while waiting, so that lines the window has queued get flushed into
        // the memo. Returns false if the line has not appeared by the timeout.
        return Application->ProcessMessagesUntil([&] { return MemoHas(Line); }, TimeoutMs);
    }
    // Has the emulator send the packet, then a marker packet that always reaches the
    // memo, and waits for the marker: the packet before it has been shown by then.
    void Report(const std::string& Body)
    {
        // The first call formats "M09 0001" (eight characters plus the terminator). Sixteen bytes
        // still hold the text if the counter ever needs more than four hex digits.
        char Marker[16];
        // Each marker is unique, so a marker already left in the memo by an earlier Report cannot
        // satisfy this wait.
        std::snprintf(Marker, sizeof Marker, "M09 %04X", ++FMarkers);
        ASSERT_TRUE(Emulator.Control("send " + Body));
        ASSERT_TRUE(Emulator.Control(std::string("send ") + Marker));
        ASSERT_TRUE(WaitMemo("received: " + Received(Marker)));
    }
    // The memo without the marker lines.
    static std::vector<std::string> Shown()
    {
        std::vector<std::string> R;
        for (const std::string& L : MemoLines())
            if (L.find("M09 ") == std::string::npos) R.push_back(L);
        return R;
    }

    int FMarkers = 0;
    // Members are destroyed in reverse order, so Link (already reset in TearDown) goes before the
    // emulator and the directory it uses.
    TTempDir Dir;
    TEmulatorProcess Emulator;
    std::unique_ptr<TZelComLink> Link;
};

}  // namespace

TEST_F(Monitor, ShowsSentAndReceivedLines)
{
    EXPECT_TRUE(FShowBuffer->GetVisible());
    EXPECT_EQ(FShowBuffer->GetCaption(), "Buffer");
    EXPECT_EQ(WindowFrame(FShowBuffer), "tool, titled, on top");
    EXPECT_EQ(FShowBuffer->tsRawBuffer->GetCaption(), "Raw");
    EXPECT_EQ(FShowBuffer->tsDecodedI->GetCaption(), "Decoded");
    EXPECT_TRUE(FShowBuffer->CBShowRecive->GetChecked());
    EXPECT_TRUE(FShowBuffer->chkRemoveInfoFromRawData->GetChecked());
    Link->SendCommand("DriveAllStop", nullptr, 0);
    ASSERT_TRUE(WaitMemo("received: " + Received("KOK!")));
    // The frame sent for DriveAllStop is logged before its reply, so it is the memo's first line.
    EXPECT_EQ(MemoLines().front(), "sent: @83 03 00 00000000$");
}

TEST_F(Monitor, InfoPacketsGoToTheDecodedPage)
{
    const std::string Inf = "IINF 000003E8 00001388 00000200 00000150 00000160";
    Report(Inf);
    EXPECT_EQ(FShowBuffer->txtInf->GetCaption(), Received(Inf));
    // Shown() strips the marker lines, so an empty result means the IINF line never reached the
    // memo.
    EXPECT_TRUE(Shown().empty()) << "the info line stays out of the raw view";
    // Kinds without a decoded line always go to the raw view.
    Report("IDDP 1 2 3 4");
    EXPECT_TRUE(MemoHas("received: " + Received("IDDP 1 2 3 4")));

    FShowBuffer->chkRemoveInfoFromRawData->SetChecked(false);
    Report("IIZT 1 2 3 4");
    EXPECT_EQ(FShowBuffer->txtIzt->GetCaption(), Received("IIZT 1 2 3 4"));
    EXPECT_TRUE(MemoHas("received: " + Received("IIZT 1 2 3 4")));
    // Unticking the box leaves earlier decoded captions as they were. A kind that never arrived
    // keeps an empty caption.
    EXPECT_EQ(FShowBuffer->txtInf->GetCaption(), Received(Inf));
    EXPECT_EQ(FShowBuffer->txtDep->GetCaption(), "");
}

TEST_F(Monitor, UntickedReceiveDropsReceivedLinesOnly)
{
    FShowBuffer->CBShowRecive->SetChecked(false);
    ASSERT_TRUE(Emulator.Control("send IINF 1 2 3 4 5"));
    ASSERT_TRUE(Emulator.Control("send IDDP 1 2 3 4"));
    Link->SendCommand("DriveAllStop", nullptr, 0);
    ASSERT_TRUE(WaitMemo("sent: @83 03 00 00000000$"));
    // No marker can be waited for, because received lines are dropped. A fixed 300 ms pump (the
    // predicate is always false) gives any stray line time to show up before the memo is compared.
    Application->ProcessMessagesUntil([] { return false; }, 300);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"sent: @83 03 00 00000000$"});
    EXPECT_EQ(FShowBuffer->txtInf->GetCaption(), "");
    // A spoiled packet is still shown.
    Link->PacketReceived(nullptr, "06KOk!");
    ASSERT_TRUE(WaitMemo("Err CheckSum: 06KOk!"));
}

TEST_F(Monitor, SendWritesTheTypedLineAsItIs)
{
    FShowBuffer->EDSend->SetText("hi$");
    FShowBuffer->BBSend->Click();
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"Send:hi$"});
    // Not a frame: the instrument sees the three bytes alone, with no zero byte after them.
    ASSERT_TRUE(Emulator.WaitFor(
        [](const std::vector<std::string>& Lines) {
            // The emulator logs one such line per stray byte. The three bytes of "hi$" give at
            // least three lines.
            std::size_t Bad = 0;
            for (const std::string& L : Lines) Bad += L.find("byte outside a frame") != std::string::npos;
            return Bad >= 3;
        },
        ConditionWaitMs));
    EXPECT_TRUE(Emulator.Frames().empty());

    Link->Disconnect();
    FShowBuffer->EDSend->SetText("again");
    FShowBuffer->BBSend->Click();
    // The memo is unchanged because nothing is written to a disconnected port.
    EXPECT_EQ(MemoLines(), std::vector<std::string>{"Send:hi$"}) << "a closed port sends and shows nothing";

    FShowBuffer->BBClear->Click();
    EXPECT_TRUE(MemoLines().empty());
}

TEST_F(Monitor, ClosingHidesAndShowingAgainKeepsTheLines)
{
    Link->SendCommand("DriveAllStop", nullptr, 0);
    ASSERT_TRUE(WaitMemo("received: " + Received("M04 00")));
    // An extra 100 ms lets any lines that follow the reply arrive before the snapshot, so the
    // comparison below is not upset by them.
    Application->ProcessMessagesUntil([] { return false; }, 100);
    std::vector<std::string> Before = MemoLines();
    TFShowBuffer* Window = FShowBuffer;
    Window->Close();
    EXPECT_FALSE(Window->GetVisible());
    // Hidden, it keeps collecting.
    Report("IDDP 1 2 3 4");
    Link->SendCommand("ShowBuffer", nullptr, 0);
    // Closing only hides the window: showing it again returns the same object with its lines.
    EXPECT_EQ(FShowBuffer, Window);
    EXPECT_TRUE(Window->GetVisible());
    Before.push_back("received: " + Received("IDDP 1 2 3 4"));
    EXPECT_EQ(Shown(), Before);
}

// A burst of lines between two flushes reaches the memo in one append, in order; the memo
// keeps at least a day of a run's traffic at two lines a second.
TEST_F(Monitor, ABurstIsShownInOneAppendAndTheMemoKeepsADay)
{
    // At two lines a second, one day is 2 × 86400 = 172800 lines.
    EXPECT_GE(FShowBuffer->Memo->GetMaxLines(), 2 * 24 * 3600);
    EXPECT_EQ(FShowBuffer->Memo->GetMaxLines(), TFShowBuffer::MonitorMaxLines);
    // Anything already pending is flushed before OnChange is hooked, so that Changes counts only
    // the burst's flush.
    Application->ProcessMessages();
    int Changes = 0;
    FShowBuffer->Memo->OnChange = [&](TObject*) { ++Changes; };
    const std::size_t Before = MemoLines().size();
    // AddLine only buffers the lines. FlushToMemo then appends all 500 in a single change.
    for (int i = 0; i < 500; ++i) FShowBuffer->AddLine("sent: ", "burst " + std::to_string(i));
    FShowBuffer->FlushToMemo();
    EXPECT_EQ(Changes, 1);
    const std::vector<std::string> Lines = MemoLines();
    ASSERT_GE(Lines.size(), Before + 500);
    // The link's own lines may come between the test's, never inside their order.
    int Next = 0;
    // Next advances only on the exact next test line. The count reaches 500 only if all the test's
    // lines are present in order, whatever link lines lie between them.
    for (const std::string& L : Lines)
        if (L == "sent: burst " + std::to_string(Next)) ++Next;
    EXPECT_EQ(Next, 500);
    // The handler captures the local Changes by reference, so it is unhooked before that variable
    // goes out of scope.
    FShowBuffer->Memo->OnChange = nullptr;
}

TEST_F(Monitor, GoesWithItsLink)
{
    Link.reset();
    EXPECT_EQ(FShowBuffer, nullptr);
}

TEST(MonitorPlacement, FirstShowCentresOnTheMainForm)
{
    auto* Main = new TForm(nullptr);
    Main->EndLoading();
    Main->SetBounds(100, 80, 800, 600);
    SetMainForm(Main);
    Main->Show();
    {
        // A link with no settings file still opens the window; no port is needed for this.
        TZelComLink Link;
        Link.SendCommand("ShowBuffer", nullptr, 0);
        ASSERT_NE(FShowBuffer, nullptr);
        const int W = FShowBuffer->GetWidth(), H = FShowBuffer->GetHeight();
        // The window is centred by integer division. For a width of 400, the left edge is 100 +
        // (800 − 400) / 2 = 300.
        EXPECT_EQ(FShowBuffer->GetLeft(), 100 + (800 - W) / 2);
        EXPECT_EQ(FShowBuffer->GetTop(), 80 + (600 - H) / 2);
        // Moved by the operator, it stays where it was put when shown again.
        FShowBuffer->SetBounds(10, 20, W, H);
        FShowBuffer->Close();
        Link.SendCommand("ShowBuffer", nullptr, 0);
        EXPECT_EQ(FShowBuffer->GetLeft(), 10);
        EXPECT_EQ(FShowBuffer->GetTop(), 20);
    }
    SetMainForm(nullptr);
    FreeForm(Main);
}

TEST(MonitorModule, ExportsTheWindowPointer)
{
    TCustomDLL Module;
    Module.SetFileName(ProgramDir() + "/hwzel.so");
    ASSERT_TRUE(Module.GetLoaded()) << Module.LoadError();
    // The exported symbol is the address of the module's own window pointer, so it is read through
    // a void** rather than called.
    auto** Window = reinterpret_cast<void**>(GetProcAddress(Module.Handle, ShowBufferName));
    ASSERT_NE(Window, nullptr);
    auto Create = reinterpret_cast<TCreateHardwareLinkFunc>(GetProcAddress(Module.Handle, CreateHardwareLinkName));
    auto Destroy = reinterpret_cast<TDestroyHardwareLinkFunc>(GetProcAddress(Module.Handle, DestroyHardwareLinkName));
    ASSERT_TRUE(Create && Destroy);
    IHardwareLink* ModuleLink = Create();
    EXPECT_EQ(*Window, nullptr);
    ModuleLink->SendCommand("ShowBuffer", nullptr, 0);
    EXPECT_NE(*Window, nullptr);
    Destroy(ModuleLink);
    // Destroying the module's link clears the module's pointer, just as resetting Link clears
    // FShowBuffer.
    EXPECT_EQ(*Window, nullptr);
}

// The serial layer: the packet splitter on byte streams, port names, and a real port on
// the emulator's pseudo-terminal.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>
#include <mutex>
#include <thread>
#include "TestSupport.h"
#include "hwzel/EmulatorProcess.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/SetupDialog.h"

namespace {

// One table row: a name that labels failures, the reads handed to the splitter in order, and the
// packets expected from them in order.
struct TSplitCase {
    const char* Name;
    std::vector<std::string> Chunks;
    std::vector<std::string> Packets;
};

// Builds a fresh splitter per call that frames on "@" and "$", ignores case and stops at Limit
// buffered bytes. It feeds each chunk as its own HandleData call and returns the texts OnPacket
// received, in arrival order. Because the splitter is local, no partial packet carries over
// between calls.
std::vector<std::string> Split(const std::vector<std::string>& Chunks, std::size_t Limit = 20480)
{
    TComDataPacket Packet;
    Packet.StartString = "@";
    Packet.StopString = "$";
    Packet.CaseInsensitive = true;
    Packet.MaxBufferSize = Limit;
    std::vector<std::string> Got;
    // Capturing Got by reference is fine here because Packet is destroyed before Got is returned.
    Packet.OnPacket = [&](TObject*, const std::string& Text) { Got.push_back(Text); };
    for (const std::string& C : Chunks) Packet.HandleData(C.data(), C.size());
    return Got;
}

}  // namespace

TEST(ComDataPacket, CutsStreamsIntoPackets)
{
    // Each chunk becomes a std::string from a const char*, so the chunk in "bytes outside packets"
    // ends at the embedded \0 and "garbage" is never fed. A second "@" discards the open packet. A
    // "$" with no open packet is ignored, and a packet with no stop is never delivered.
    const std::vector<TSplitCase> Cases = {
        {"one packet", {"@06KOK!$"}, {"06KOK!"}},
        {"several in one read", {"@06KOK!$@B4M07$@B6M09$"}, {"06KOK!", "B4M07", "B6M09"}},
        {"split over many reads", {"@", "0", "6K", "OK", "!", "$"}, {"06KOK!"}},
        {"stop in the next read", {"@06KOK!", "$@B4", "M07$"}, {"06KOK!", "B4M07"}},
        {"bytes outside packets", {"junk\r\n@06KOK!$\0garbage", "more@B4M07$tail"}, {"06KOK!", "B4M07"}},
        {"a new start restarts the packet", {"@x@y@06KOK!$"}, {"06KOK!"}},
        {"empty packet", {"@$"}, {""}},
        {"stop without start", {"$$06KOK!$"}, {}},
        {"unfinished packet", {"@06KOK!"}, {}},
    };
    for (const TSplitCase& C : Cases) EXPECT_EQ(Split(C.Chunks), C.Packets) << C.Name;
}

TEST(ComDataPacket, DropsAPacketThatOutgrowsTheBufferAndRecovers)
{
    // Long is 41 bytes against a 32-byte limit. The open packet outgrows the buffer, "BBBB$" ends
    // it with nothing delivered, and the following "@06KOK!$" still comes through.
    const std::string Long = "@" + std::string(40, 'A');
    EXPECT_EQ(Split({Long, "BBBB$@06KOK!$"}, 32), std::vector<std::string>{"06KOK!"});
}

TEST(ComDataPacket, MatchesStartAndStopStringsWithoutRegardToCase)
{
    TComDataPacket Packet;
    Packet.StartString = "<a";
    Packet.StopString = "z>";
    Packet.CaseInsensitive = true;
    std::vector<std::string> Got;
    Packet.OnPacket = [&](TObject*, const std::string& Text) { Got.push_back(Text); };
    // "<A12Z>" matches despite the case. The second packet's start, text and stop are then spread
    // over three reads, and the stop "z>" is split between two of them.
    const std::string Data = "..<A12Z>..<a3";
    Packet.HandleData(Data.data(), Data.size());
    Packet.HandleData("4z", 2);
    Packet.HandleData(">", 1);
    EXPECT_EQ(Got, (std::vector<std::string>{"12", "34"}));
}

TEST(ComDataPacket, PacketsDoNotDependOnHowTheStreamIsSliced)
{
    // Stop strings inside start strings, and start strings that share their first bytes
    // with packet text: every way of cutting the stream into reads gives the same packets.
    struct TCase {
        const char* Start;
        const char* Stop;
        std::string Stream;
    };
    // Each case combines a start, a stop and a stream whose packets are known from one whole read.
    const TCase Cases[] = {
        {"a$b", "$", "a$bxa$b12$"},
        {"a$b", "$", "a$bone$a$b"},
        {"<$>", "$", "<$>12<$4$junk<$>5$"},
        {"@@", "@", "@@x@@@y@"},
        {"@", "$", "@06KOK!$@B4M07$"},
        // A stop string that ends in the first bytes of the start string: those bytes
        // belong to the stop and begin no packet, however the stream is cut.
        {"ab", "ba", "abbabba"},
        {"abc", "bca", "abcbcabcabca"},
    };
    for (const TCase& C : Cases) {
        // Cuts holds ascending offsets inside the stream. Each read runs from the previous cut to
        // the next, and the tail after the last cut is fed at the end.
        auto Run = [&](const std::vector<std::size_t>& Cuts) {
            TComDataPacket Packet;
            Packet.StartString = C.Start;
            Packet.StopString = C.Stop;
            std::vector<std::string> Got;
            Packet.OnPacket = [&](TObject*, const std::string& Text) { Got.push_back(Text); };
            std::size_t From = 0;
            for (std::size_t Cut : Cuts) {
                Packet.HandleData(C.Stream.data() + From, Cut - From);
                From = Cut;
            }
            Packet.HandleData(C.Stream.data() + From, C.Stream.size() - From);
            return Got;
        };
        // The single whole read is the reference that every sliced run must match exactly.
        const std::vector<std::string> Whole = Run({});
        for (std::size_t Cut = 1; Cut < C.Stream.size(); ++Cut)
            EXPECT_EQ(Run({Cut}), Whole) << C.Start << " " << C.Stream << " cut at " << Cut;
        std::vector<std::size_t> EveryByte;
        for (std::size_t Cut = 1; Cut < C.Stream.size(); ++Cut) EveryByte.push_back(Cut);
        EXPECT_EQ(Run(EveryByte), Whole) << C.Start << " " << C.Stream << " byte by byte";
    }
}

TEST(ComPort, MapsComNamesToSerialDevices)
{
    // A "COM" name followed by a number n maps to /dev/ttyS(n-1), so COM12 maps to ttyS11. Any
    // other name, including bare "COM", passes through unchanged.
    EXPECT_EQ(ComPortDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevicePath("COM12"), "/dev/ttyS11");
    EXPECT_EQ(ComPortDevicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(ComPortDevicePath("COM"), "COM");
    EXPECT_EQ(ComPortDevicePath("COMX"), "COMX");
    // BaudRateValue turns a rate index into bits per second, and an index it does not know gives
    // 0.
    EXPECT_EQ(BaudRateValue(7), 9600);
    EXPECT_EQ(BaudRateValue(13), 115200);
    EXPECT_EQ(BaudRateValue(99), 0);
}

TEST(ComPort, OpeningAMissingDeviceRaisesAClearError)
{
    TComPort Port;
    Port.SetPort("/nonexistent/tty");
    try {
        // Open must throw EComPort, and the error text must name the path that failed.
        Port.Open();
        FAIL() << "opened a missing device";
    } catch (const EComPort& E) {
        EXPECT_NE(std::string(E.what()).find("/nonexistent/tty"), std::string::npos);
    }
    EXPECT_FALSE(Port.Connected());
    // After a failed open the port reads as closed, and Write returns -1 instead of throwing.
    EXPECT_EQ(Port.Write("x", 1), -1);
}

TEST(ComPort, SendsAndReceivesOverThePseudoTerminal)
{
    TEmulatorProcess Emulator;
    ASSERT_FALSE(Emulator.Device().empty());
    TComPort Port;
    TComDataPacket Packet;
    Packet.StartString = "@";
    Packet.StopString = "$";
    std::mutex Lock;
    std::vector<std::string> Got;
    // OnPacket runs on the port's receive side while the test thread polls Got, so both sides take
    // Lock.
    Packet.OnPacket = [&](TObject*, const std::string& Text) {
        std::lock_guard<std::mutex> Guard(Lock);
        Got.push_back(Text);
    };
    // The splitter is attached before Open so it sees every byte the port receives.
    Packet.SetComPort(&Port);
    Port.SetPort(Emulator.Device());
    Port.BaudRate = br115200;
    Port.Open();
    ASSERT_TRUE(Port.Connected());
    // sizeof Frame counts the terminating null. Eleven bytes are sent, and the emulator records
    // that null as "<00>" at the end of the frame.
    const char Frame[] = "@E6 06 00$";
    ASSERT_EQ(Port.Write(Frame, sizeof Frame), static_cast<int>(sizeof Frame));
    ASSERT_TRUE(Emulator.WaitForFrames(1, ConditionWaitMs));
    EXPECT_EQ(Emulator.Frames()[0].Bytes, "@E6 06 00$<00>");
    // The acknowledgement and the drive report come back as packets.
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard<std::mutex> Guard(Lock);
            if (Got.size() >= 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard<std::mutex> Guard(Lock);
        ASSERT_GE(Got.size(), 1u);
        EXPECT_EQ(Got[0], "06KOK!");
    }
    Port.Close();
    EXPECT_FALSE(Port.Connected());
    // A closed port refuses writes with -1.
    EXPECT_EQ(Port.Write(Frame, 1), -1);
}

TEST(ComPort, NoticesWhenThePeerCutsTheLine)
{
    TEmulatorProcess Emulator;
    TComPort Port;
    Port.SetPort(Emulator.Device());
    Port.Open();
    // "cut" asks the emulator to drop its side of the pseudo-terminal. The port is then polled for
    // up to 3 s until it reports the line lost.
    ASSERT_TRUE(Emulator.Control("cut"));
    for (int i = 0; i < 300 && !Port.LineLost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Port.LineLost());
    EXPECT_EQ(Port.Write("@", 1), -1);
    Port.Close();
}

namespace {

// Waits, off the receive thread, until Done holds; false when it never does.
bool WaitUntil(const std::function<bool()>& Done)
{
    // The wait is bounded by ConditionWaitMs and checks Done every 5 ms. Done is checked once more
    // after the deadline only if the sleep overran it.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConditionWaitMs);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TEST(ComPort, TellsOfALineLostWhileNothingIsSentOnceAndBeforeItCloses)
{
    TEmulatorProcess Emulator;
    TComPort Port;
    std::atomic<int> Told{0};
    std::atomic<bool> OpenWhenTold{false};
    // The handler may run on another thread, so Told and OpenWhenTold are atomics.
    Port.OnLineLost = [&] {
        OpenWhenTold = Port.Connected();
        ++Told;
    };
    Port.SetPort(Emulator.Device());
    // Closing is no loss.
    Port.Open();
    // A deliberate Close must not raise OnLineLost.
    Port.Close();
    EXPECT_EQ(Told.load(), 0);

    Port.Open();
    ASSERT_TRUE(Emulator.Control("cut"));
    ASSERT_TRUE(WaitUntil([&] { return Told.load() > 0; })) << "a line lost while idle went untold";
    // Told while the port still read as open: whoever hears of it first finds it lost,
    // never merely closed.
    EXPECT_TRUE(OpenWhenTold.load());
    ASSERT_TRUE(WaitUntil([&] { return !Port.Connected(); }));
    EXPECT_TRUE(Port.LineLost());
    // The same loss is not told again by a write that fails on it.
    EXPECT_EQ(Port.Write("@", 1), -1);
    Port.Close();
    // The failed write and the final Close add no second notice, so the handler ran exactly once.
    EXPECT_EQ(Told.load(), 1);
}

TEST(ComPort, ClosesWhenTheDeviceGoesAndReopensAtOnceWhenItComesBack)
{
    // The port names a fixed path; behind it the instrument goes away and comes back on
    // a new terminal, as a serial adapter does when it is unplugged and plugged again.
    const std::string Path = ::testing::TempDir() + "zel_port_" + std::to_string(::getpid());
    // This removes any link left by an earlier run, because symlink fails if the path already
    // exists.
    std::remove(Path.c_str());
    auto First = std::make_unique<TEmulatorProcess>();
    ASSERT_EQ(::symlink(First->Device().c_str(), Path.c_str()), 0);
    TComPort Port;
    Port.SetPort(Path);
    Port.Open();
    ASSERT_TRUE(Port.Connected());
    ASSERT_TRUE(First->Control("cut"));
    // The test waits up to 3 s for the port to close itself once the first terminal goes away.
    for (int i = 0; i < 300 && Port.Connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Port.Connected()) << "a port whose device has gone still reads as connected";
    // The first emulator is stopped before the link is pointed at the second.
    First.reset();

    TEmulatorProcess Second;
    std::remove(Path.c_str());
    ASSERT_EQ(::symlink(Second.Device().c_str(), Path.c_str()), 0);
    // Reopening on the same path must clear LineLost and reach the new terminal.
    Port.Open();
    ASSERT_TRUE(Port.Connected());
    EXPECT_FALSE(Port.LineLost());
    const char Frame[] = "@E6 06 00$";
    EXPECT_EQ(Port.Write(Frame, sizeof Frame), static_cast<int>(sizeof Frame));
    EXPECT_TRUE(Second.WaitForFrames(1, 3000));
    Port.Close();
    std::remove(Path.c_str());
}

TEST(ComPort, SetupDialogAppliesTheConfirmedChoiceOnly)
{
    TComPort Port;
    Port.SetPort("COM2");
    auto Previous = SetComSetupInterceptor([](TComSetupChoice& C) {
        EXPECT_EQ(C.Port, "COM2");
        EXPECT_EQ(C.BaudRate, br9600);
        C.Port = "COM4";
        C.BaudRate = br57600;
        C.StopBits = sbTwoStopBits;
        return true;
    });
    EXPECT_TRUE(Port.ShowSetupDialog());
    EXPECT_EQ(Port.GetPort(), "COM4");
    EXPECT_EQ(Port.BaudRate, br57600);
    EXPECT_EQ(Port.StopBits, sbTwoStopBits);
    SetComSetupInterceptor([](TComSetupChoice& C) {
        C.Port = "COM9";
        return false;
    });
    // A cancelled dialog applies nothing, even though the choice was edited.
    EXPECT_FALSE(Port.ShowSetupDialog());
    EXPECT_EQ(Port.GetPort(), "COM4");
    // Confirmed as it was: nothing changed, nothing to apply.
    SetComSetupInterceptor([](TComSetupChoice&) { return true; });
    // ShowSetupDialog returns true only for a confirmed choice that differs from the current
    // settings.
    EXPECT_FALSE(Port.ShowSetupDialog());
    SetComSetupInterceptor(Previous);
}

TEST(PortSetup, OffersTheMachinesSerialDevicesInNameOrder)
{
    TTempDir Dir;
    for (const char* Name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty5", "ttyS", "console", "ttyUSBx"})
        WriteFileText(Dir.File(Name), "");
    // The result keeps ttyACM, ttyS and ttyUSB names and drops "tty5", bare "ttyS" and "console".
    // ttyS2 comes before ttyS10, so numbers are ordered by value.
    const std::vector<std::string> Expected = {Dir.File("ttyACM1"), Dir.File("ttyS2"), Dir.File("ttyS10"),
                                               Dir.File("ttyUSB0"), Dir.File("ttyUSBx")};
    EXPECT_EQ(SerialDevices(Dir.Path()), Expected);
    // A directory that does not exist yields an empty list.
    EXPECT_TRUE(SerialDevices(Dir.File("missing")).empty());
}

// What the link hands the program is each notice's own copy: however long the program's
// thread is held, every record, value and text it reads is the one the instrument (or
// the script) gave for that notice, in order. The copies waiting are bounded, and a loss
// is told where it happened, before the notices after it.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NotifyRecorder.h"
#include "ReceivePath.h"
#include "scripts/ScriptFixture.h"

namespace {

// More than the link ever held back before the program read them.
constexpr int HeldRecords = 5000;

std::string Hex8(std::uint32_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "%08X", Value);
    return Text;
}

// The value a packet carries in Field for its point Index: unique to both.
std::uint32_t FieldValue(int Index, int Field) { return static_cast<std::uint32_t>(Index * 32 + Field); }

// One kind of info packet: its word, its number of fields, the notice it becomes, and the
// fields of that notice's record, read back in the order of the packet fields they hold
// (Fields names those packet fields).
struct TRecordCase {
    const char* Kind;
    int Count;
    THlNotifyCode Code;
    std::vector<int> Fields;
    std::function<std::vector<std::uint32_t>(const TNote&)> Read;
};

// Positions are signed counts; the packet carries their two's complement.
std::uint32_t Bits(std::int32_t Count) { return static_cast<std::uint32_t>(Count); }

template <typename T>
T Record(const TNote& N)
{
    return TNotifyRecorder::As<T>(N);
}

std::vector<std::uint32_t> ReadAccessory(const TNote& N)
{
    const auto P = Record<TTapePoint>(N);
    return {Bits(P.rotBarrierPos), P.value1, P.value2, P.balance, P.doserBalance, P.status};
}

std::vector<std::uint32_t> ReadDip(const TNote& N)
{
    const auto P = Record<TDiskPoint>(N);
    return {P.value0, P.balance, P.doserBalance, P.status};
}

const TRecordCase RecordCases[] = {
    {"IZT",
     5,
     hlnIsothermPoint,
     {0, 1, 2, 3, 4},
     [](const TNote& N) -> std::vector<std::uint32_t> {
         const auto P = Record<TIsothermPoint>(N);
         return {P.barrier1Pos, P.dipperPos, P.balance, P.time, P.barrier2Pos};
     }},
    {"DEP",
     7,
     hlnDepositionPoint,
     {0, 1, 2, 3, 4, 5, 6},
     [](const TNote& N) -> std::vector<std::uint32_t> {
         const auto P = Record<TDepositionPoint>(N);
         return {P.barrier1Pos, P.dipperPos, P.balance, P.time, P.pauseLeft, P.phase, P.barrier2Pos};
     }},
    {"TDP", 6, hlnTapePoint, {0, 1, 2, 3, 4, 5}, ReadAccessory},
    {"RDP", 6, hlnRollPoint, {0, 1, 2, 3, 4, 5}, ReadAccessory},
    {"DDP", 4, hlnDiskPoint, {0, 1, 2, 3}, ReadDip},
    {"CDP", 4, hlnCylPoint, {0, 1, 2, 3}, ReadDip},
    {"TDR",
     8,
     hlnTdarPoint,
     {0, 2, 3, 4, 5, 6, 7},
     [](const TNote& N) -> std::vector<std::uint32_t> {
         const auto P = Record<TTdarPoint>(N);
         return {P.value0, P.value2, Bits(P.rotBarrierPos), Bits(P.tapePos), P.balance, P.doserBalance, P.status};
     }},
    {"IFP",
     7,
     hlnFilmPrepPoint,
     {0, 1, 2, 3, 4, 5, 6},
     [](const TNote& N) -> std::vector<std::uint32_t> {
         const auto P = Record<TFilmPrepPoint>(N);
         return {P.value0, P.value1, P.value2, P.value3, P.value4, P.value5, P.value6};
     }},
    // The state report, whole; its two plate readings share one field.
    {"INF",
     15,
     hlnDeviceState,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
     [](const TNote& N) -> std::vector<std::uint32_t> {
         const auto S = Record<TDeviceState>(N);
         return {Bits(S.barrier1Pos),
                 Bits(S.dipperPos),
                 S.balance,
                 S.airTemp,
                 S.troughTemp,
                 Bits(S.barrier2Pos),
                 static_cast<std::uint32_t>(S.plateA << 8 | S.plateB),
                 S.doserBalance,
                 static_cast<std::uint32_t>(S.doserPlateA << 8 | S.doserPlateB),
                 Bits(S.doserPos),
                 Bits(S.rotBarrierPos),
                 Bits(S.tapePos),
                 Bits(S.revolverPos),
                 Bits(S.dipperRotatorPos),
                 Bits(S.pumpPos)};
     }},
};

std::string InfoPacket(const char* Kind, int Count, int Index)
{
    std::string Body = std::string("I") + Kind;
    for (int Field = 0; Field < Count; ++Field) Body += " " + Hex8(FieldValue(Index, Field));
    return InstrumentPacket(Body);
}

// What the point Index of the case must read: the packet's values, the plate fields as
// the two bytes they are split into.
std::vector<std::uint32_t> Expected(const TRecordCase& C, int Index)
{
    std::vector<std::uint32_t> Values;
    for (const int Field : C.Fields) {
        const bool Plates = std::string(C.Kind) == "INF" && (Field == 6 || Field == 8);
        Values.push_back(Plates ? FieldValue(Index, Field) & 0xFFFF : FieldValue(Index, Field));
    }
    return Values;
}

// The receive path with its notices going to a recording window.
struct TRecordedPath {
    TRecordedPath() { Path.Link.SetNotifyTarget(Notes.Handle(), WM_LINKNOTIFY); }
    TNotifyRecorder Notes;
    TReceivePath Path;
};

}  // namespace

TEST(LinkNotifier, EveryRecordKindReachesTheProgramWithItsOwnValuesHoweverLongItWaited)
{
    for (const TRecordCase& C : RecordCases) {
        SCOPED_TRACE(C.Kind);
        TRecordedPath R;
        // The program reads nothing while the instrument reports: this thread is its
        // thread, and it handles no message until every packet went through the link.
        for (int Index = 0; Index < HeldRecords; ++Index) R.Path.Feed(InfoPacket(C.Kind, C.Count, Index));
        EXPECT_EQ(R.Path.Link.Notifier().RecordBacklog(),
                  static_cast<std::size_t>(HeldRecords) * (C.Code == hlnDeviceState ? 2 : 1));
        Application->ProcessMessages();
        const auto Points = R.Notes.WithCode(C.Code);
        ASSERT_EQ(Points.size(), static_cast<std::size_t>(HeldRecords));
        int Wrong = 0;
        for (int Index = 0; Index < HeldRecords; ++Index)
            if (C.Read(Points[static_cast<std::size_t>(Index)]) != Expected(C, Index) && Wrong++ < 3)
                ADD_FAILURE() << "point " << Index << " reads another point's values";
        EXPECT_EQ(Wrong, 0);
        EXPECT_TRUE(R.Notes.WithCode(hlnRecordsLost).empty());
        // Each handled message gave its copy back.
        EXPECT_EQ(R.Path.Link.Notifier().RecordBacklog(), 0u);
    }
}

TEST(LinkNotifier, APointLeavingOutTheSecondBarrierKeepsItsLastPositionAndAStateReportItsOtherFields)
{
    TRecordedPath R;
    R.Path.Feed(InstrumentPacket("IIZT 00000001 00000002 00000003 00000004 00000005"));
    R.Path.Feed(InstrumentPacket("IIZT 00000011 00000012 00000013 00000014"));
    R.Path.Feed(InstrumentPacket("IDEP 00000001 00000002 00000003 00000004 00000005 00000006 00000007"));
    R.Path.Feed(InstrumentPacket("IDEP 00000011 00000012 00000013 00000014 00000015 00000016"));
    R.Path.Feed(InfoPacket("INF", 15, 1));
    // The rotator's report renews its own fields only; the state keeps the others.
    R.Path.Feed(InstrumentPacket("IINR 0000AAAA 0000BBBB 0000CCCC 0000DDDD 00001234"));
    Application->ProcessMessages();
    const auto Isotherm = R.Notes.WithCode(hlnIsothermPoint);
    ASSERT_EQ(Isotherm.size(), 2u);
    EXPECT_EQ(Record<TIsothermPoint>(Isotherm[0]).barrier2Pos, 5u);
    EXPECT_EQ(Record<TIsothermPoint>(Isotherm[1]).barrier2Pos, 5u);
    EXPECT_EQ(Record<TIsothermPoint>(Isotherm[1]).barrier1Pos, 0x11u);
    const auto Deposition = R.Notes.WithCode(hlnDepositionPoint);
    ASSERT_EQ(Deposition.size(), 2u);
    EXPECT_EQ(Record<TDepositionPoint>(Deposition[1]).barrier2Pos, 7u);
    EXPECT_EQ(Record<TDepositionPoint>(Deposition[1]).phase, 0x16u);
    const auto Changed = R.Notes.WithCode(hlnDeviceStateChanged);
    ASSERT_EQ(Changed.size(), 2u);
    const auto Rotator = Record<TDeviceState>(Changed[1]);
    EXPECT_EQ(Rotator.dipperRotatorPos, 0xAAAAu);
    EXPECT_EQ(Rotator.doserPlateA, 0x12u);
    EXPECT_EQ(Rotator.barrier1Pos, FieldValue(1, 0));
    EXPECT_EQ(Rotator.tapePos, FieldValue(1, 11));
    // The link's own state for its cell moves is the last one.
    EXPECT_EQ(R.Path.Link.DeviceState().revolverPos, 0xBBBBu);
    EXPECT_EQ(R.Path.Link.DeviceState().pumpPos, static_cast<std::int32_t>(FieldValue(1, 14)));
}

// A program held past the bound loses records, and hears how many, where they were lost:
// after the records before, before the stroke's end and the records after.
TEST(LinkNotifier, PastTheBoundRecordsAreDroppedAndTheLossIsToldBeforeTheNextNotice)
{
    struct TCase {
        const char* Name;
        const char* After;  // the packet after the loss
        THlNotifyCode Next;
    };
    const TCase Cases[] = {
        {"a point", "IIZT 0000FFFF 00000000 00000000 00000000 00000000", hlnIsothermPoint},
        {"the stroke's end", "M02 0001", hlnIsothermCompleted},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRecordedPath R;
        R.Path.Link.Notifier().SetRecordBacklogLimit(100);
        for (int Index = 0; Index < 150; ++Index) R.Path.Feed(InfoPacket("IZT", 5, Index));
        EXPECT_EQ(R.Path.Link.Notifier().RecordBacklog(), 100u);
        Application->ProcessMessages();
        R.Path.Feed(InstrumentPacket(C.After));
        Application->ProcessMessages();
        const std::vector<TNote>& Notes = R.Notes.Notes;
        ASSERT_EQ(Notes.size(), 102u);
        for (int Index = 0; Index < 100; ++Index) {
            ASSERT_EQ(Notes[static_cast<std::size_t>(Index)].Code, hlnIsothermPoint);
            EXPECT_EQ(Record<TIsothermPoint>(Notes[static_cast<std::size_t>(Index)]).time, FieldValue(Index, 3));
        }
        EXPECT_EQ(Notes[100].Code, hlnRecordsLost);
        EXPECT_EQ(Notes[100].Payload, 50);
        EXPECT_EQ(Notes[101].Code, C.Next);
        // Told once: the next notice comes alone.
        R.Path.Feed(InfoPacket("IZT", 5, 7));
        Application->ProcessMessages();
        ASSERT_EQ(R.Notes.Notes.size(), 103u);
        EXPECT_EQ(R.Notes.Notes.back().Code, hlnIsothermPoint);
    }
}

// A script's values and texts go with their notices too: the window reads each line's
// own, whatever the script sent after it while the window's thread was held.
TEST_F(ScriptFixture, EveryScriptValueAndTextReachesTheWindowAsItsLineGaveIt)
{
    Start();
    constexpr int Lines = 600;
    TScriptStrings Script;
    std::vector<std::string> Expected;
    for (int Index = 0; Index < Lines; ++Index) {
        Script.push_back("Info note " + std::to_string(Index));
        Script.push_back("PlateArea= " + std::to_string(Index));
        Expected.push_back("192 note " + std::to_string(Index));
        Expected.push_back("197 " + std::to_string(Index));
    }
    // A line the instrument receives, asking the program nothing: it marks the end.
    Script.push_back("KeyboardBlock= 0");
    const std::size_t Before = Emulator->Frames().size();
    RunScript(Script);
    // The window's thread is held, handling nothing, until the script's last line
    // reached the instrument.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConditionWaitMs);
    while (Emulator->Frames().size() == Before && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(Emulator->Frames().size(), Before);
    ASSERT_TRUE(WaitFinished());
    std::vector<std::string> Told;
    for (const std::string& Entry : Trace)
        if (Entry.rfind("192 ", 0) == 0 || Entry.rfind("197 ", 0) == 0) Told.push_back(Entry);
    EXPECT_EQ(Told, Expected);
}

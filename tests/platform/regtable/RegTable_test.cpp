#include "platform/regtable/RegTable.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <dirent.h>
#include <algorithm>
#include <memory>
#include <set>

#include <sys/sysmacros.h>
#include <sys/time.h>
#include <ctime>
#include <sstream>

#include "support/SecondProgram.h"
#include "support/TestSupport.h"

namespace {

TRegRecord MakeRecord(const std::string& Name, int Day, const std::string& User)
{
    TRegRecord R;
    R.FileName = "/data/" + Name;
    R.Date = TRegDate{2006, 12, Day, 12, 30, 15, 231};
    R.User = User;
    R.Compound = "Stearic acid";
    R.Substance = "Glass";
    R.Subphase = "Water";
    R.Temperature = "21";
    R.SXDataSet = 7;
    R.StrTables = "zel1.Isotherm,\"zel1.Table 2\"";
    return R;
}

std::vector<std::string> Users(const TRegTable& Table)
{
    std::vector<std::string> Out;
    for (int i = 0; i < Table.Count(); ++i) Out.push_back(Table.Record(i).User);
    return Out;
}

TEST(RegTable, RoundTripKeepsEveryFieldAndTheDateOrder)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    {
        TRegTable Table;
        ASSERT_TRUE(Table.Open(File));
        EXPECT_EQ(Table.Count(), 0);
        Table.Append(MakeRecord("b.mps", 3, "bob"));
        Table.Append(MakeRecord("a.mps", 1, "amy"));
        Table.Append(MakeRecord("c.mps", 2, "cid"));
        EXPECT_FALSE(Table.WriteFailed());
    }
    TRegTable Again;
    ASSERT_TRUE(Again.Open(File)) << Again.Error();
    ASSERT_EQ(Again.Count(), 3);
    EXPECT_EQ(Users(Again), (std::vector<std::string>{"amy", "cid", "bob"}));
    EXPECT_EQ(Again.Record(0), MakeRecord("a.mps", 1, "amy"));
    EXPECT_EQ(Again.Record(0).DataName(), "a.mps");
    EXPECT_TRUE(Again.Record(0).Loaded());
}

TEST(RegTable, DescriptionTextsAreCutToTheirFieldsButPathsStayWhole)
{
    TRegRecord R = MakeRecord(std::string(300, 'p') + ".mps", 1, std::string(60, 'u'));
    R.Temperature = std::string(30, '9');
    std::vector<TRegRecord> Back;
    std::string Error;
    ASSERT_TRUE(TRegTable::Decode(TRegTable::Encode({R}), Back, Error)) << Error;
    EXPECT_EQ(Back[0].User, std::string(50, 'u'));
    EXPECT_EQ(Back[0].Temperature, std::string(20, '9'));
    EXPECT_EQ(Back[0].FileName, R.FileName);
}

TEST(RegTable, SortsTextsWithoutRegardToCaseAndPlacesChangedRecords)
{
    TTempDir Dir;
    TRegTable Table;
    ASSERT_TRUE(Table.Open(Dir.File("exp.d")));
    Table.Append(MakeRecord("1.mps", 1, "bob"));
    Table.Append(MakeRecord("2.mps", 2, "Amy"));
    Table.Append(MakeRecord("3.mps", 3, "carl"));
    Table.Append(MakeRecord("4.mps", 4, "alan"));
    Table.SortBy(TRegField::User);
    EXPECT_EQ(Users(Table), (std::vector<std::string>{"alan", "Amy", "bob", "carl"}));
    // A changed record moves to its place under the order in force.
    TRegRecord Changed = Table.Record(0);
    Changed.User = "Zed";
    EXPECT_EQ(Table.Update(0, Changed), 3);
    EXPECT_EQ(Users(Table), (std::vector<std::string>{"Amy", "bob", "carl", "Zed"}));
    // Back on the date index, an appended record with an early date goes first.
    Table.SortBy(TRegField::Date);
    EXPECT_EQ(Users(Table), (std::vector<std::string>{"bob", "Amy", "carl", "Zed"}));
    TRegRecord Early = MakeRecord("0.mps", 1, "early");
    Early.Date.Hour = 1;
    EXPECT_EQ(Table.Append(Early), 0);
    // Equal dates keep the order they came in.
    EXPECT_EQ(Table.Append(MakeRecord("5.mps", 1, "same")), 2);
    // A changed record whose key equals its neighbours' stays where it is, so a walk that
    // posts each record in turn meets every record once.
    EXPECT_EQ(Users(Table), (std::vector<std::string>{"early", "bob", "same", "Amy", "carl", "Zed"}));
    for (int i = 0; i < 3; ++i) {
        TRegRecord Same = Table.Record(i);
        Same.Compound = "posted";
        EXPECT_EQ(Table.Update(i, Same), i);
    }
    EXPECT_EQ(Users(Table), (std::vector<std::string>{"early", "bob", "same", "Amy", "carl", "Zed"}));
}

TEST(RegTable, EveryCutPointOfAFileGivesAClearError)
{
    const std::string Bytes = TRegTable::Encode({MakeRecord("a.mps", 1, "amy"), MakeRecord("b.mps", 2, "bob")});
    for (std::size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        std::vector<TRegRecord> Records;
        std::string Error;
        EXPECT_FALSE(TRegTable::Decode(Bytes.substr(0, Cut), Records, Error)) << "cut at " << Cut;
        EXPECT_FALSE(Error.empty()) << "cut at " << Cut;
        EXPECT_TRUE(Records.empty());
    }
}

TEST(RegTable, DamagedFieldsAreRefused)
{
    const std::string Good = TRegTable::Encode({MakeRecord("a.mps", 1, "amy")});
    struct Case {
        const char* What;
        std::size_t Offset;
        std::string Bytes;
        const char* Expected;
    };
    // Offsets: header 14 bytes, record length at 14, file name length at 18.
    const Case Cases[] = {
        {"magic", 0, "X", "not a register file"},
        {"version", 8, std::string("\x02\x00", 2), "version 2"},
        {"huge count", 10, std::string("\xff\xff\xff\x7f", 4), "does not fit"},
        {"record length too long", 14, std::string("\xff\xff\x00\x00", 4), "does not fit"},
        {"file name longer than the record", 18, std::string("\xff\x00", 2), "cut off"},
        {"user longer than its field", 18 + 2 + 12, std::string("\x33\x00", 2), "longer than its field"},
    };
    for (const Case& C : Cases) {
        std::string Bytes = Good;
        Bytes.replace(C.Offset, C.Bytes.size(), C.Bytes);
        std::vector<TRegRecord> Records;
        std::string Error;
        EXPECT_FALSE(TRegTable::Decode(Bytes, Records, Error)) << C.What;
        EXPECT_NE(Error.find(C.Expected), std::string::npos) << C.What << ": " << Error;
    }
    std::vector<TRegRecord> Records;
    std::string Error;
    EXPECT_FALSE(TRegTable::Decode(Good + "x", Records, Error));
    EXPECT_NE(Error.find("follow the last record"), std::string::npos) << Error;
}

TEST(RegTable, ADamagedFileIsKeptAsideAndTheRegisterStartsEmpty)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    const std::string Bytes = TRegTable::Encode({MakeRecord("a.mps", 1, "amy")});
    WriteFileText(File, Bytes.substr(0, Bytes.size() - 3));
    TRegTable Table;
    EXPECT_FALSE(Table.Open(File));
    EXPECT_NE(Table.Error().find("is damaged"), std::string::npos) << Table.Error();
    EXPECT_NE(Table.Error().find("exp.d.damaged"), std::string::npos) << Table.Error();
    EXPECT_TRUE(Table.Active());
    EXPECT_EQ(Table.Count(), 0);
    EXPECT_EQ(ReadFileText(File + ".damaged"), Bytes.substr(0, Bytes.size() - 3));
    Table.Append(MakeRecord("b.mps", 2, "bob"));
    EXPECT_EQ(ReadFileText(File + ".damaged"), Bytes.substr(0, Bytes.size() - 3));
    TRegTable Again;
    ASSERT_TRUE(Again.Open(File));
    EXPECT_EQ(Users(Again), std::vector<std::string>{"bob"});
}

TEST(RegTable, AFailedWriteLeavesThePreviousFile)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    TRegTable Table;
    ASSERT_TRUE(Table.Open(File));
    Table.Append(MakeRecord("a.mps", 1, "amy"));
    const std::string Before = ReadFileText(File);
    // A file-size limit below the new image makes the write fail as a full disk would.
    rlimit Old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    Small.rlim_cur = Before.size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Table.Append(MakeRecord("b.mps", 2, "bob"));
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldSignal);
    EXPECT_TRUE(Table.WriteFailed());
    EXPECT_NE(Table.Error().find("cannot be written"), std::string::npos) << Table.Error();
    EXPECT_EQ(ReadFileText(File), Before);
    EXPECT_EQ(Table.Count(), 2);
    // The next change that can be written brings the file up to date.
    Table.Delete(0);
    EXPECT_FALSE(Table.WriteFailed());
    TRegTable Again;
    ASSERT_TRUE(Again.Open(File));
    EXPECT_EQ(Users(Again), std::vector<std::string>{"bob"});
}

TEST(RegTable, ARewriteKeepsTheModeOfTheFileItReplaces)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    TRegTable Table;
    ASSERT_TRUE(Table.Open(File));
    Table.Append(MakeRecord("a.mps", 1, "amy"));
    for (mode_t Mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        ASSERT_EQ(chmod(File.c_str(), Mode), 0);
        Table.Append(MakeRecord("b.mps", 2, "bob"));
        ASSERT_FALSE(Table.WriteFailed()) << Table.Error();
        struct stat Info {};
        ASSERT_EQ(stat(File.c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, Mode);
    }
}

TEST(RegTable, AFailedWriteIsToldOnceUntilAWriteWorksAgain)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    TRegTable Table;
    ASSERT_TRUE(Table.Open(File));
    std::vector<std::string> Told;
    Table.OnWriteFailed = [&](const std::string& Error) { Told.push_back(Error); };
    Table.Append(MakeRecord("a.mps", 1, "amy"));
    rlimit Old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    Small.rlim_cur = ReadFileText(File).size() + 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    Table.Append(MakeRecord("b.mps", 2, "bob"));
    Table.Append(MakeRecord("c.mps", 3, "cid"));
    setrlimit(RLIMIT_FSIZE, &Old);
    signal(SIGXFSZ, OldSignal);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_NE(Told[0].find(File), std::string::npos) << Told[0];
    EXPECT_NE(Told[0].find("File too large"), std::string::npos) << Told[0];
    Table.Delete(0);
    EXPECT_FALSE(Table.WriteFailed());
    EXPECT_EQ(Told.size(), 1u);
}

std::vector<std::string> UsersInFile(const std::string& File)
{
    TRegTable Reader;
    EXPECT_TRUE(Reader.Open(File)) << Reader.Error();
    return Users(Reader);
}

// Two programs on one folder, each with the register open.
class TRegTwoPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(First.Open(File));
        ASSERT_TRUE(Second.Open(File));
    }
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    TRegTable First, Second;
};

// Two programs on one folder keep one register: each change takes in first what the
// other wrote since, so neither writes over a record, an edit or a deletion of the other.
TEST_F(TRegTwoPrograms, KeepEachOthersChanges)
{
    // a.mps is a set on the disk (an edit can bring its record back, below).
    TRegRecord A = MakeRecord("a.mps", 1, "amy");
    A.FileName = Dir.File("a.mps");
    WriteFileText(A.FileName, "set");
    First.Append(A);
    // The second opened the register before a.mps was entered.
    Second.Append(MakeRecord("b.mps", 2, "bob"));
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"amy", "bob"}));
    EXPECT_EQ(Users(Second), (std::vector<std::string>{"amy", "bob"}));
    // A set is loaded in the program that holds it: the record the other entered is not
    // loaded here, the program's own record keeps its id.
    EXPECT_EQ(Second.Record(0).SXDataSet, 0);
    EXPECT_EQ(Second.Record(1).SXDataSet, 7);

    // Both edit b.mps, each another field: both edits stay. The first learns of b.mps only
    // with its next change, as a program does.
    First.Append(MakeRecord("c.mps", 3, "cid"));
    ASSERT_EQ(Users(First), (std::vector<std::string>{"amy", "bob", "cid"}));
    TRegRecord Edit = First.Record(1);
    Edit.Compound = "Behenic acid";
    EXPECT_EQ(First.Update(1, Edit), 1);
    Edit = Second.Record(1);
    Edit.User = "bert";
    EXPECT_EQ(Second.Update(1, Edit), 1);
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"amy", "bert", "cid"}));
    TRegTable Reader;
    ASSERT_TRUE(Reader.Open(File));
    EXPECT_EQ(Reader.Record(1).Compound, "Behenic acid");

    // The second deletes c.mps. The first, which still shows it, only unloads it: it stays
    // deleted. The first deletes a.mps while the second writes a user into it: the record
    // comes back with what the second wrote, its set file being still on the disk.
    ASSERT_EQ(Users(Second), (std::vector<std::string>{"amy", "bert", "cid"}));
    Second.Delete(2);
    TRegRecord Unloaded = First.Record(2);
    Unloaded.SXDataSet = 0;
    EXPECT_EQ(First.Update(2, Unloaded), -1);
    EXPECT_EQ(Users(First), (std::vector<std::string>{"amy", "bert"}));
    First.Delete(0);
    Edit = Second.Record(0);
    Edit.User = "ann";
    Second.Update(0, Edit);
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"ann", "bert"}));

    // Clearing the table deletes what the program showed, not what the other entered since.
    First.Append(MakeRecord("d.mps", 4, "dan"));
    Second.Clear();
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"dan"}));
    EXPECT_EQ(Users(Second), (std::vector<std::string>{"dan"}));
}

// A set file the other program renamed is the same entry: its record takes the new name
// and stays loaded here.
TEST_F(TRegTwoPrograms, ARecordTheOtherRenamedStaysLoadedHere)
{
    First.Append(MakeRecord("a.mps", 1, "amy"));
    Second.Append(MakeRecord("b.mps", 2, "bob"));
    TRegRecord Renamed = Second.Record(0);
    Renamed.FileName = "/data/moved.mps";
    Second.Update(0, Renamed);
    First.Append(MakeRecord("c.mps", 3, "cid"));
    ASSERT_EQ(First.Count(), 3);
    EXPECT_EQ(First.Record(0).FileName, "/data/moved.mps");
    EXPECT_EQ(First.Record(0).SXDataSet, 7);
    EXPECT_EQ(First.Record(1).SXDataSet, 0);
}

// A register written before sets were told apart by their file may list one set twice:
// both records stay, each takes the edit made to it, and a deletion takes only its own.
TEST_F(TRegTwoPrograms, ASetListedTwiceByAnOlderRegisterKeepsBothRecords)
{
    TRegRecord One = MakeRecord("a.mps", 1, "amy");
    TRegRecord Two = One;
    Two.Compound = "Behenic acid";
    One.SXDataSet = Two.SXDataSet = 0;
    WriteFileText(File, TRegTable::Encode({One, Two, MakeRecord("b.mps", 2, "bob")}));
    ASSERT_TRUE(First.Open(File));
    ASSERT_TRUE(Second.Open(File));
    const auto Edit = [](TRegTable& Table, const std::string& Compound, const std::string& User) {
        for (int i = 0; i < Table.Count(); ++i)
            if (Table.Record(i).Compound == Compound) {
                TRegRecord R = Table.Record(i);
                R.User = User;
                Table.Update(i, R);
                return;
            }
        ADD_FAILURE() << "no record of " << Compound;
    };
    Edit(First, "Stearic acid", "ann");
    Edit(Second, "Behenic acid", "bert");
    std::vector<std::string> Users = UsersInFile(File);
    std::sort(Users.begin(), Users.end());
    EXPECT_EQ(Users, (std::vector<std::string>{"ann", "bert", "bob"}));
    Second.Delete(0);  // one of the two, whichever the order put first
    Users = UsersInFile(File);
    EXPECT_EQ(Users.size(), 2u);
    EXPECT_EQ(std::count(Users.begin(), Users.end(), "bob"), 1);
}

// A change that could not be written stays this program's to write, also when the other
// program writes meanwhile.
TEST_F(TRegTwoPrograms, AChangeNotYetWrittenSurvivesTheOthersWrite)
{
    TRegTable& Table = First;
    TRegTable& Other = Second;
    Table.WriteFile = [](const std::string&, const std::string&, std::string& Why) {
        Why = "disk full";
        return false;
    };
    Table.Append(MakeRecord("a.mps", 1, "amy"));
    ASSERT_TRUE(Table.WriteFailed());
    Other.Append(MakeRecord("b.mps", 2, "bob"));
    Table.WriteFile = nullptr;
    Table.Append(MakeRecord("c.mps", 3, "cid"));
    EXPECT_FALSE(Table.WriteFailed()) << Table.Error();
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"amy", "bob", "cid"}));
}

// What keeps the register's lock from this program: another program holding it, or a
// lock file that cannot be opened (a folder or a named pipe in its place, or a file this
// user may not write). Gone with Free().
enum class TInTheWay { Held, Folder, Pipe, ReadOnly };

class TLockInTheWay {
public:
    TLockInTheWay(const std::string& Register, TInTheWay Kind) : FName(Register + ".lock"), FKind(Kind)
    {
        switch (Kind) {
        case TInTheWay::Folder:
            FReady = ::mkdir(FName.c_str(), 0777) == 0;
            break;
        case TInTheWay::Pipe:
            FReady = ::mkfifo(FName.c_str(), 0666) == 0;
            break;
        case TInTheWay::ReadOnly:
            FReady = ::close(::open(FName.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444)) == 0;
            break;
        case TInTheWay::Held:
            FHolder = ::open(FName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            FReady = FHolder >= 0 && ::flock(FHolder, LOCK_EX | LOCK_NB) == 0;
            break;
        }
    }
    ~TLockInTheWay() { Free(); }
    bool Ready() const { return FReady; }
    void Free()
    {
        if (FReady && FKind == TInTheWay::Folder) ::rmdir(FName.c_str());
        if (FReady && FKind == TInTheWay::Pipe) ::unlink(FName.c_str());
        if (FReady && FKind == TInTheWay::ReadOnly) ::chmod(FName.c_str(), 0666);
        if (FHolder >= 0) ::close(FHolder);
        FHolder = -1;
        FReady = false;
    }

private:
    std::string FName;
    TInTheWay FKind;
    bool FReady = false;
    int FHolder = -1;
};

// Every path that takes the lock, met with a lock held elsewhere and with one that cannot
// be opened: it goes on without waiting for the lock, tells why, writes nothing without
// the lock, and keeps its change until Flush takes the lock again.
TEST(RegTable, EveryChangeGoesOnWithoutTheLockTellsAndKeepsItsChange)
{
    struct Case {
        const char* Path;
        std::function<void(TRegTable&)> Change;
        std::vector<std::string> Landed;
    };
    const Case Cases[] = {
        {"opening", [](TRegTable&) {}, {"amy", "bob"}},
        {"adding", [](TRegTable& T) { T.Append(MakeRecord("c.mps", 3, "cid")); }, {"amy", "bob", "cid"}},
        {"editing",
         [](TRegTable& T) {
             TRegRecord R = T.Record(1);
             R.User = "bert";
             T.Update(1, R);
         },
         {"amy", "bert"}},
        {"deleting", [](TRegTable& T) { T.Delete(0); }, {"bob"}},
        {"clearing", [](TRegTable& T) { T.Clear(); }, {}},
    };
    struct Way {
        TInTheWay Kind;
        const char* Name;
        std::string Told;  // after the register's path
    };
    std::vector<Way> Ways = {{TInTheWay::Held, "lock held", " is in use by another program."},
                             {TInTheWay::Folder, "lock file a folder", ".lock cannot be opened: Is a directory."},
                             {TInTheWay::Pipe, "lock file a pipe", ".lock cannot be opened: it is a named pipe."}};
    // Permissions keep no file from the superuser.
    if (::geteuid() != 0)
        Ways.push_back({TInTheWay::ReadOnly, "lock file read-only", ".lock cannot be opened: Permission denied."});
    for (const Way& W : Ways)
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Path) + ", " + W.Name);
            TTempDir Dir;
            const std::string File = Dir.File("exp.d");
            {
                TRegTable Writer;
                ASSERT_TRUE(Writer.Open(File));
                Writer.Append(MakeRecord("a.mps", 1, "amy"));
                Writer.Append(MakeRecord("b.mps", 2, "bob"));
            }
            ::unlink((File + ".lock").c_str());
            const std::string Before = ReadFileText(File);
            TLockInTheWay InTheWay(File, W.Kind);
            ASSERT_TRUE(InTheWay.Ready());

            TRegTable Table;
            std::vector<std::string> Told;
            Table.OnLockMissed = [&](const std::string& Why) { Told.push_back(Why); };
            Table.LockWaitMs = 50;
            // The register is read all the same.
            ASSERT_TRUE(Table.Open(File)) << Table.Error();
            EXPECT_EQ(Users(Table), (std::vector<std::string>{"amy", "bob"}));
            C.Change(Table);
            ASSERT_FALSE(Told.empty());
            for (const std::string& Why : Told) EXPECT_NE(Why.find(File + W.Told), std::string::npos) << Why;
            // Made here, kept, and not written without the lock.
            EXPECT_EQ(Users(Table), C.Landed);
            EXPECT_EQ(Table.Unwritten(), std::string(C.Path) != "opening");
            EXPECT_FALSE(Table.Flush());
            EXPECT_EQ(ReadFileText(File), Before);

            InTheWay.Free();
            EXPECT_TRUE(Table.Flush()) << Table.Error();
            EXPECT_FALSE(Table.Unwritten());
            EXPECT_EQ(UsersInFile(File), C.Landed);
        }
}

// A change made without the lock is told as waiting only while the file of kept changes
// holds it on the disk. Beside a register whose name leaves no room for the kept file's
// name (the folder refuses it, also to the superuser) the change is told as not kept, with
// what the disk holds of the record instead, and no kept file is there; the next start
// shows the register as its file holds it. With room, the change waits in its file and the
// next start enters it.
TEST(RegTable, AChangeIsToldAsWaitingOnlyWhileItsKeptFileIsOnTheDisk)
{
    struct Case {
        const char* Path;
        std::function<void(TRegTable&)> Change;
        TUnkeptRecord::TKind Kind;
        const char* Name;
        std::vector<std::string> Kept, NotKept;  // the users after the next start
    };
    const Case Cases[] = {
        {"adding",
         [](TRegTable& T) { T.Append(MakeRecord("c.mps", 3, "cid")); },
         TUnkeptRecord::Lost,
         "c.mps",
         {"amy", "bob", "cid"},
         {"amy", "bob"}},
        {"editing",
         [](TRegTable& T) {
             TRegRecord R = T.Record(1);
             R.User = "bert";
             T.Update(1, R);
         },
         TUnkeptRecord::Older,
         "b.mps",
         {"amy", "bert"},
         {"amy", "bob"}},
        {"deleting", [](TRegTable& T) { T.Delete(0); }, TUnkeptRecord::Deletion, "a.mps", {"bob"}, {"amy", "bob"}},
    };
    for (const bool Room : {true, false})
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Path) + (Room ? ", kept file made" : ", no room for the kept file's name"));
            TTempDir Dir;
            // The longest name whose temporary file still fits the folder's 255 bytes.
            const std::string Name = Room ? "exp.d" : std::string(241, 'r');
            const std::string File = Dir.File(Name);
            {
                TRegTable Writer;
                ASSERT_TRUE(Writer.Open(File));
                Writer.Append(MakeRecord("a.mps", 1, "amy"));
                Writer.Append(MakeRecord("b.mps", 2, "bob"));
                ASSERT_FALSE(Writer.Unwritten()) << Writer.Error();
            }
            ::unlink((File + ".lock").c_str());
            ASSERT_EQ(::mkdir((File + ".lock").c_str(), 0777), 0);
            const auto KeptBeside = [&] {
                std::vector<std::string> Out;
                if (DIR* D = ::opendir(Dir.Path().c_str())) {
                    while (const dirent* E = ::readdir(D))
                        if (std::string(E->d_name).rfind(Name + ".kept.", 0) == 0) Out.push_back(E->d_name);
                    ::closedir(D);
                }
                return Out;
            };
            {
                TRegTable Table;
                Table.LockWaitMs = 50;
                ASSERT_TRUE(Table.Open(File)) << Table.Error();
                C.Change(Table);
                ASSERT_TRUE(Table.Unwritten());
                if (Room) {
                    EXPECT_EQ(Table.KeptNames(), std::vector<std::string>{C.Name});
                    EXPECT_TRUE(Table.UnkeptRecords().empty());
                    EXPECT_EQ(KeptBeside().size(), 2u);  // the changes and their owner
                } else {
                    EXPECT_TRUE(Table.KeptNames().empty());
                    const std::vector<TUnkeptRecord> Unkept = Table.UnkeptRecords();
                    ASSERT_EQ(Unkept.size(), 1u);
                    EXPECT_EQ(Unkept[0].Kind, C.Kind);
                    EXPECT_EQ(Unkept[0].DataName, C.Name);
                    EXPECT_EQ(Unkept[0].FileName, "/data/" + std::string(C.Name));
                    EXPECT_NE(Table.Error().find(" The changes made here could not be kept in " + File + ".kept."),
                              std::string::npos)
                        << Table.Error();
                    EXPECT_NE(Table.Error().find(
                                  "(its owner file cannot be locked: " + std::string(std::strerror(ENAMETOOLONG)) +
                                  "): they are lost if the program ends before it writes them."),
                              std::string::npos)
                        << Table.Error();
                    EXPECT_TRUE(KeptBeside().empty());
                }
            }
            ASSERT_EQ(::rmdir((File + ".lock").c_str()), 0);
            EXPECT_EQ(UsersInFile(File), Room ? C.Kept : C.NotKept);
            EXPECT_TRUE(KeptBeside().empty());
        }
}

// A change kept without the lock meets what the other program wrote meanwhile: both stay.
TEST_F(TRegTwoPrograms, AChangeKeptWithoutTheLockTakesInTheOthersLaterWrite)
{
    First.LockWaitMs = 20;
    std::vector<std::string> Told;
    First.OnLockMissed = [&](const std::string& Why) { Told.push_back(Why); };
    {
        TLockInTheWay Held(File, TInTheWay::Held);
        ASSERT_TRUE(Held.Ready());
        First.Append(MakeRecord("a.mps", 1, "amy"));
        // Once missed, later changes do not wait again, but each is told.
        First.Append(MakeRecord("c.mps", 3, "cid"));
    }
    EXPECT_EQ(Told.size(), 2u);
    EXPECT_FALSE(FileExists(File));
    Second.Append(MakeRecord("b.mps", 2, "bob"));
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"bob"}));
    // The next change takes the lock again and writes what was kept with it.
    First.Append(MakeRecord("d.mps", 4, "dan"));
    EXPECT_FALSE(First.Unwritten()) << First.Error();
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"amy", "bob", "cid", "dan"}));
}

// The files of kept changes beside the register of Dir (their owner files aside).
std::vector<std::string> KeptFiles(const TTempDir& Dir)
{
    std::vector<std::string> Out;
    if (DIR* D = ::opendir(Dir.Path().c_str())) {
        while (const dirent* E = ::readdir(D)) {
            const std::string Name = E->d_name;
            if (Name.rfind("exp.d.kept.", 0) == 0) Out.push_back(Name);
        }
        ::closedir(D);
    }
    std::sort(Out.begin(), Out.end());
    return Out;
}

std::vector<TRegRecord> RecordsInFile(const std::string& File)
{
    TRegTable Reader;
    EXPECT_TRUE(Reader.Open(File)) << Reader.Error();
    std::vector<TRegRecord> Out;
    for (int i = 0; i < Reader.Count(); ++i) Out.push_back(Reader.Record(i));
    return Out;
}

int IndexOfFile(const TRegTable& Table, const std::string& FileName)
{
    for (int i = 0; i < Table.Count(); ++i)
        if (Table.Record(i).FileName == FileName) return i;
    return -1;
}

// How the two programs' changes meet; each way is its own case.
enum class TMeet { Stale, KeptAndFlushed, KeptAndEnded };

class RegTablePairs : public ::testing::TestWithParam<std::pair<TMeet, const char*>> {};

// Two programs change the record of one set of a register of thousands, each change
// reaching the register in its turn: by a program that read the register before the
// other's change, by a change kept without the lock while the other writes (and written
// by the next Flush), and by a change kept by a program that ends before it writes it
// (entered by the next program that opens the register). Every set stays listed once,
// the later change wins where both wrote one field, and the other records stay as they
// were.
TEST_P(RegTablePairs, EveryPairOfChangesOfOneRecordByTwoProgramsLeavesOneRecordPerSet)
{
    using TChange = std::function<void(TRegTable&, const TTempDir&, const std::string& Who)>;
    const auto Edit = [](TRegField Field) {
        return TChange([Field](TRegTable& T, const TTempDir& Dir, const std::string& Who) {
            const int i = IndexOfFile(T, Dir.File("target.mps"));
            ASSERT_GE(i, 0);
            TRegRecord R = T.Record(i);
            R.Text(Field) = Who;
            T.Update(i, R);
        });
    };
    const TChange Add = [](TRegTable& T, const TTempDir& Dir, const std::string& Who) {
        TRegRecord R = MakeRecord("new.mps", 28, Who);
        R.FileName = Dir.File("new.mps");
        T.Append(R);
    };
    const TChange Delete = [](TRegTable& T, const TTempDir& Dir, const std::string&) {
        const int i = IndexOfFile(T, Dir.File("target.mps"));
        ASSERT_GE(i, 0);
        T.Delete(i);
    };
    const TChange DeleteWithFile = [&](TRegTable& T, const TTempDir& Dir, const std::string& Who) {
        ASSERT_EQ(::unlink(Dir.File("target.mps").c_str()), 0);
        Delete(T, Dir, Who);
    };
    const TChange Rename = [](TRegTable& T, const TTempDir& Dir, const std::string&) {
        const int i = IndexOfFile(T, Dir.File("target.mps"));
        ASSERT_GE(i, 0);
        ASSERT_EQ(std::rename(Dir.File("target.mps").c_str(), Dir.File("moved.mps").c_str()), 0);
        TRegRecord R = T.Record(i);
        R.FileName = Dir.File("moved.mps");
        T.Update(i, R);
    };
    struct Pair {
        const char* Name;
        TChange Earlier, Later;         // by the programs "early" and "late"
        std::vector<std::string> Left;  // data name:user:compound of the records in play
    };
    const Pair Pairs[] = {
        {"add/add", Add, Add, {"new.mps:late:Stearic acid", "target.mps:amy:Stearic acid"}},
        {"edit/edit one field", Edit(TRegField::Compound), Edit(TRegField::Compound), {"target.mps:amy:late"}},
        {"edit/edit two fields", Edit(TRegField::Compound), Edit(TRegField::User), {"target.mps:late:early"}},
        {"edit/delete", Edit(TRegField::Compound), Delete, {}},
        {"delete/edit", Delete, Edit(TRegField::Compound), {"target.mps:amy:late"}},
        {"delete with its file/edit", DeleteWithFile, Edit(TRegField::Compound), {}},
        {"delete/delete", Delete, Delete, {}},
        {"rename/edit", Rename, Edit(TRegField::Compound), {"moved.mps:amy:late"}},
        {"edit/rename", Edit(TRegField::Compound), Rename, {"moved.mps:amy:early"}},
    };
    constexpr int Others = 2000;
    std::vector<TRegRecord> Originals;
    for (int i = 0; i < Others; ++i) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "set%04d.mps", i);
        TRegRecord R = MakeRecord(Name, 1 + i % 27, "u" + std::to_string(i));
        R.Date.Hour = i / 60 % 24;
        R.Date.Minute = i % 60;
        R.SXDataSet = 0;
        Originals.push_back(R);
    }
    const auto [Meet, MeetName] = GetParam();
    for (const Pair& P : Pairs) {
        SCOPED_TRACE(std::string(P.Name) + ", " + MeetName);
        TTempDir Dir;
        const std::string File = Dir.File("exp.d");
        WriteFileText(Dir.File("target.mps"), "set");
        WriteFileText(Dir.File("new.mps"), "set");
        {
            TRegTable Writer;
            ASSERT_TRUE(Writer.Open(File));
            std::vector<TRegRecord> All = Originals;
            TRegRecord Target = MakeRecord("target.mps", 29, "amy");
            Target.FileName = Dir.File("target.mps");
            Target.SXDataSet = 0;
            All.push_back(Target);
            WriteFileText(File, TRegTable::Encode(All));
        }
        TRegTable Early;
        auto Late = std::make_unique<TRegTable>();
        Late->LockWaitMs = 20;
        ASSERT_TRUE(Early.Open(File));
        ASSERT_TRUE(Late->Open(File));
        if (Meet == TMeet::Stale) {
            P.Earlier(Early, Dir, "early");
            P.Later(*Late, Dir, "late");
            EXPECT_FALSE(Late->Unwritten()) << Late->Error();
        } else {
            {
                TLockInTheWay Held(File, TInTheWay::Held);
                ASSERT_TRUE(Held.Ready());
                P.Later(*Late, Dir, "late");
            }
            ASSERT_TRUE(Late->Unwritten());
            ASSERT_EQ(KeptFiles(Dir).size(), 2u);  // the changes and their owner
            P.Earlier(Early, Dir, "early");
            EXPECT_FALSE(Early.Unwritten()) << Early.Error();
            if (Meet == TMeet::KeptAndFlushed) {
                EXPECT_TRUE(Late->Flush()) << Late->Error();
            } else {
                Late.reset();
                std::vector<std::string> Told;
                TRegTable Next;
                Next.OnKeptEntered = [&](const std::vector<std::string>& Names) { Told = Names; };
                ASSERT_TRUE(Next.Open(File)) << Next.Error();
                EXPECT_FALSE(Told.empty());
            }
        }
        EXPECT_EQ(KeptFiles(Dir), std::vector<std::string>{});
        std::vector<std::string> Left;
        std::vector<TRegRecord> Rest;
        std::set<std::string> Files;
        for (const TRegRecord& R : RecordsInFile(File)) {
            EXPECT_TRUE(Files.insert(R.FileName).second) << R.FileName << " is listed twice";
            if (R.FileName.rfind(Dir.Path(), 0) == 0)
                Left.push_back(R.DataName() + ":" + R.User + ":" + R.Compound);
            else
                Rest.push_back(R);
        }
        std::sort(Left.begin(), Left.end());
        EXPECT_EQ(Left, P.Left);
        // The originals are in the order of their names.
        std::sort(Rest.begin(), Rest.end(),
                  [](const TRegRecord& A, const TRegRecord& B) { return A.FileName < B.FileName; });
        EXPECT_TRUE(Rest == Originals);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meeting, RegTablePairs,
    ::testing::Values(std::make_pair(TMeet::Stale, "the later program read the register before the earlier change"),
                      std::make_pair(TMeet::KeptAndFlushed, "the later change kept without the lock, then flushed"),
                      std::make_pair(TMeet::KeptAndEnded, "the later change kept without the lock, its program ended")),
    [](const ::testing::TestParamInfo<std::pair<TMeet, const char*>>& Info) {
        return std::string(Info.param.first == TMeet::Stale            ? "Stale"
                           : Info.param.first == TMeet::KeptAndFlushed ? "KeptAndFlushed"
                                                                       : "KeptAndEnded");
    });

// A file of kept changes as a program that ended leaves it: the register's name, ".kept.",
// the host, the process id and the start of its keeping.
std::string EndedKeptName(const std::string& Register, const std::string& Host, int Pid)
{
    return Register + ".kept." + Host + "." + std::to_string(Pid) + ".1765000000000000000";
}

// A kept file cut at every point: it is moved aside, its record is not entered, and the
// owner is told the file, the program its name carries, when it was written and every set
// file the changes name as far as the cut leaves them readable (a name the cut goes through
// by the part before the cut). The set files stay; a good kept file beside it is entered.
TEST(RegTable, EveryCutOfAKeptFileIsMovedAsideAndToldWithTheSetsItStillNames)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    const std::string First = Dir.File("kk-1.mps"), Second = Dir.File("kk-2.mps");
    WriteFileText(First, "set one");
    WriteFileText(Second, "set two");
    std::vector<TRegChange> Changes(2);
    Changes[0].Kind = TRegChange::Add;
    Changes[0].After = MakeRecord("kk-1.mps", 1, "amy");
    Changes[0].After.FileName = First;
    Changes[1].Kind = TRegChange::Edit;
    Changes[1].Before = MakeRecord("kk-2.mps", 2, "bob");
    Changes[1].Before.FileName = Second;
    Changes[1].After = Changes[1].Before;
    Changes[1].After.User = "bert";
    const std::string Bytes = TRegTable::EncodeKept(Changes);
    // Where each file name lies in the bytes, in the order of the changes.
    struct Named {
        std::string Name;
        std::size_t At;
    };
    const std::size_t FirstAt = Bytes.find(First), SecondAt = Bytes.find(Second);
    const std::vector<Named> Names = {{First, FirstAt}, {Second, SecondAt}, {Second, Bytes.find(Second, SecondAt + 1)}};
    ASSERT_NE(Names[2].At, std::string::npos);
    {
        TRegTable Writer;
        ASSERT_TRUE(Writer.Open(File));
        Writer.Append(MakeRecord("old.mps", 3, "old"));
    }
    const std::string Kept = EndedKeptName(File, "lab.example", 4242);
    // Written at 5:06:07 on 4 March 2026, local time.
    std::tm Local{};
    Local.tm_year = 126;
    Local.tm_mon = 2;
    Local.tm_mday = 4;
    Local.tm_hour = 5;
    Local.tm_min = 6;
    Local.tm_sec = 7;
    Local.tm_isdst = -1;
    const std::time_t Written = std::mktime(&Local);
    const std::string Good = EndedKeptName(File, "lab", 7);
    std::vector<TRegChange> GoodChange(1);
    GoodChange[0].After = MakeRecord("good.mps", 4, "gil");

    for (std::size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        SCOPED_TRACE("cut at " + std::to_string(Cut) + " of " + std::to_string(Bytes.size()));
        WriteFileText(Kept, Bytes.substr(0, Cut));
        WriteFileText(Kept + ".owner", "");
        const timeval Times[2] = {{Written, 0}, {Written, 0}};
        ASSERT_EQ(::utimes(Kept.c_str(), Times), 0);
        if (Cut == 0) WriteFileText(Good, TRegTable::EncodeKept(GoodChange));
        std::vector<std::string> Expected;
        std::string ExpectedCut;
        for (const Named& N : Names) {
            if (Cut >= N.At + N.Name.size()) {
                if (std::find(Expected.begin(), Expected.end(), N.Name) == Expected.end()) Expected.push_back(N.Name);
            } else if (Cut > N.At) {
                ExpectedCut = N.Name.substr(0, Cut - N.At);
            }
        }

        TRegTable Table;
        std::vector<TKeptRefusal> Told;
        std::vector<std::string> Entered;
        Table.OnKeptRefused = [&](const std::vector<TKeptRefusal>& R) { Told.insert(Told.end(), R.begin(), R.end()); };
        Table.OnKeptEntered = [&](const std::vector<std::string>& N) { Entered = N; };
        ASSERT_TRUE(Table.Open(File)) << Table.Error();
        ASSERT_EQ(Told.size(), 1u);
        const TKeptRefusal& R = Told[0];
        EXPECT_EQ(R.Kind, TKeptRefusal::Damaged);
        EXPECT_EQ(R.File, Kept);
        EXPECT_FALSE(R.Why.empty());
        EXPECT_EQ(R.MovedTo, Kept + ".damaged");
        EXPECT_EQ(R.Host, "lab.example");
        EXPECT_EQ(R.Pid, 4242);
        ASSERT_TRUE(R.Dated);
        EXPECT_TRUE((R.Written == TRegDate{2026, 3, 4, 5, 6, 7, 0}));
        EXPECT_EQ(R.Sets, Expected);
        EXPECT_EQ(R.CutSet, ExpectedCut);
        // Moved aside whole, its owner file gone; not entered; the sets as they were.
        EXPECT_FALSE(FileExists(Kept));
        EXPECT_FALSE(FileExists(Kept + ".owner"));
        EXPECT_EQ(ReadFileText(Kept + ".damaged"), Bytes.substr(0, Cut));
        for (int i = 0; i < Table.Count(); ++i) {
            EXPECT_NE(Table.Record(i).FileName, First);
            EXPECT_NE(Table.Record(i).User, "bert");
        }
        EXPECT_EQ(ReadFileText(First), "set one");
        EXPECT_EQ(ReadFileText(Second), "set two");
        if (Cut == 0) {
            EXPECT_EQ(Entered, std::vector<std::string>{"good.mps"});
            EXPECT_FALSE(FileExists(Good));
        }
        EXPECT_EQ(Users(Table), (std::vector<std::string>{"old", "gil"}));
        // Met once: the next change tells nothing more (tried at the cut the lab saw).
        if (Cut == Bytes.size() * 6 / 10) {
            Table.Append(MakeRecord("new.mps", 5, "neu"));
            EXPECT_EQ(Told.size(), 1u);
            Table.Delete(Table.Count() - 1);
        }
        ASSERT_EQ(::unlink((Kept + ".damaged").c_str()), 0);
    }
}

// Names under the kept files' that are no regular file: a named pipe in the folder, a link
// to a pipe outside it, a device, a folder, a kept file whose owner file is a pipe, and a
// file this user may not read. Another program starts on the folder with them there: its
// start finishes, the lock is free for this program meanwhile, each name is told once per
// program and left as it is, and a link to a good kept file outside the folder is entered
// with nothing outside the folder touched.
TEST(RegTable, NamesThatAreNoFileAreLeftAloneToldOnceAndHoldNoStart)
{
    TTempDir Dir, Outside;
    const std::string File = Dir.File("exp.d");
    struct Name {
        std::string File;
        TKeptRefusal::TKind Kind;
        std::string Told;  // in the reason
    };
    std::vector<Name> Odd;
    const auto Kept = [&](const std::string& Host) { return EndedKeptName(File, Host, 1); };
    ASSERT_EQ(::mkfifo(Kept("pipe").c_str(), 0666), 0);
    Odd.push_back({Kept("pipe"), TKeptRefusal::NotAFile, "a named pipe"});
    ASSERT_EQ(::mkfifo(Outside.File("pipe").c_str(), 0666), 0);
    ASSERT_EQ(::symlink(Outside.File("pipe").c_str(), Kept("linkedpipe").c_str()), 0);
    Odd.push_back({Kept("linkedpipe"), TKeptRefusal::NotAFile, "a symbolic link to a named pipe"});
    // A device node where the system lets one be made; a link to one always.
    if (::mknod(Kept("device").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        Odd.push_back({Kept("device"), TKeptRefusal::NotAFile, "a character device"});
    ASSERT_EQ(::symlink("/dev/zero", Kept("linkeddevice").c_str()), 0);
    Odd.push_back({Kept("linkeddevice"), TKeptRefusal::NotAFile, "a symbolic link to a character device"});
    ASSERT_EQ(::mkdir(Kept("folder").c_str(), 0777), 0);
    Odd.push_back({Kept("folder"), TKeptRefusal::NotAFile, "a folder"});
    std::vector<TRegChange> Change(1);
    Change[0].After = MakeRecord("owned.mps", 1, "own");
    WriteFileText(Kept("ownerpipe"), TRegTable::EncodeKept(Change));
    ASSERT_EQ(::mkfifo((Kept("ownerpipe") + ".owner").c_str(), 0666), 0);
    Odd.push_back(
        {Kept("ownerpipe"), TKeptRefusal::NotAFile, "its owner file " + Kept("ownerpipe") + ".owner is a named pipe"});
    // Permissions keep no file from the superuser.
    if (::geteuid() != 0) {
        WriteFileText(Kept("locked"), TRegTable::EncodeKept(Change));
        ASSERT_EQ(::chmod(Kept("locked").c_str(), 0), 0);
        Odd.push_back({Kept("locked"), TKeptRefusal::Unreadable, "Permission denied"});
    }
    Change[0].After = MakeRecord("linked.mps", 2, "lin");
    const std::string Target = Outside.File("kept");
    const std::string TargetBytes = TRegTable::EncodeKept(Change);
    WriteFileText(Target, TargetBytes);
    ASSERT_EQ(::symlink(Target.c_str(), Kept("linkedfile").c_str()), 0);

    TSecondProgram Other("RegTableProgram.DISABLED_OnTheFolder", {{"ZEL_PROGRAM_FOLDER", Dir.Path()}});
    ASSERT_TRUE(Other.Started());
    std::string Answer;
    // Its start: every odd name told, the linked kept file entered.
    ASSERT_TRUE(Other.Run("list", &Answer));
    std::string Expected = "entered linked.mps; told";
    std::vector<std::string> Files;
    for (const Name& N : Odd) Files.push_back(N.File);
    std::sort(Files.begin(), Files.end());
    for (const std::string& F : Files) Expected += " " + F;
    EXPECT_EQ(Answer, Expected + "; lin");
    // The lock is free while that program goes on.
    {
        const int Lock = ::open((File + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(Lock, 0);
        EXPECT_EQ(::flock(Lock, LOCK_EX | LOCK_NB), 0);
        ::close(Lock);
    }
    // This program meets them too, once, with the reason.
    TRegTable Table;
    std::vector<TKeptRefusal> Told;
    Table.OnKeptRefused = [&](const std::vector<TKeptRefusal>& R) { Told.insert(Told.end(), R.begin(), R.end()); };
    ASSERT_TRUE(Table.Open(File)) << Table.Error();
    Table.Append(MakeRecord("here.mps", 3, "her"));
    Table.Append(MakeRecord("more.mps", 4, "mor"));
    ASSERT_EQ(Told.size(), Odd.size());
    for (const Name& N : Odd) {
        SCOPED_TRACE(N.File);
        const auto It = std::find_if(Told.begin(), Told.end(), [&](const TKeptRefusal& R) { return R.File == N.File; });
        ASSERT_NE(It, Told.end());
        EXPECT_EQ(It->Kind, N.Kind);
        EXPECT_NE(It->Why.find(N.Told), std::string::npos) << It->Why;
        EXPECT_TRUE(It->MovedTo.empty());
        EXPECT_EQ(It->Host, N.File.substr(File.size() + 6, N.File.size() - File.size() - 6 - 22));
        EXPECT_EQ(It->Pid, 1);
    }
    // The other program's later changes tell nothing again, and both programs' records land.
    ASSERT_TRUE(Other.Run("add other.mps", &Answer));
    EXPECT_EQ(Answer, "lin her mor oth");
    EXPECT_EQ(Other.End(), 0);
    EXPECT_EQ(UsersInFile(File), (std::vector<std::string>{"lin", "her", "mor", "oth"}));
    // Every odd name as it was; only the link to the kept file is gone, not its target.
    struct stat Info {};
    for (const char* Host : {"pipe"}) EXPECT_TRUE(::lstat(Kept(Host).c_str(), &Info) == 0 && S_ISFIFO(Info.st_mode));
    EXPECT_TRUE(::stat(Outside.File("pipe").c_str(), &Info) == 0 && S_ISFIFO(Info.st_mode));
    for (const char* Host : {"linkedpipe", "linkeddevice"})
        EXPECT_TRUE(::lstat(Kept(Host).c_str(), &Info) == 0 && S_ISLNK(Info.st_mode)) << Host;
    EXPECT_TRUE(::lstat(Kept("folder").c_str(), &Info) == 0 && S_ISDIR(Info.st_mode));
    EXPECT_TRUE(FileExists(Kept("ownerpipe")));
    EXPECT_FALSE(FileExists(Kept("ownerpipe") + ".damaged"));
    EXPECT_FALSE(::lstat(Kept("linkedfile").c_str(), &Info) == 0);
    EXPECT_EQ(ReadFileText(Target), TargetBytes);
}

// The program of the test above, on the folder named by ZEL_PROGRAM_FOLDER: "add NAME"
// enters a set; every answer gives what the command entered of kept changes, the kept
// files it was told of (by name), and the users of the register.
TEST(RegTableProgram, DISABLED_OnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the tests of two programs only";
    TRegTable Table;
    std::string Entered, Told;
    Table.OnKeptEntered = [&](const std::vector<std::string>& Names) {
        for (const std::string& N : Names) Entered += (Entered.empty() ? "" : " ") + N;
    };
    std::vector<std::string> Refused;
    Table.OnKeptRefused = [&](const std::vector<TKeptRefusal>& R) {
        for (const TKeptRefusal& K : R) Refused.push_back(K.File);
    };
    ASSERT_TRUE(Table.Open(std::string(Folder) + "exp.d")) << Table.Error();
    std::string Line;
    while (NextCommand(Line)) {
        if (Line.rfind("add ", 0) == 0) {
            TRegRecord R = MakeRecord(Line.substr(4), 5, "oth");
            Table.Append(R);
        }
        std::string Answer;
        if (!Entered.empty()) Answer += "entered " + Entered + "; ";
        if (!Refused.empty()) {
            std::sort(Refused.begin(), Refused.end());
            Answer += "told";
            for (const std::string& F : Refused) Answer += " " + F;
            Answer += "; ";
        }
        Entered.clear();
        Refused.clear();
        for (int i = 0; i < Table.Count(); ++i) Answer += (i == 0 ? "" : " ") + Table.Record(i).User;
        AnswerCommand(Answer);
    }
}

// A file of kept changes reads back as written, and every cut point of it is refused
// with a reason rather than entered in part.
TEST(RegTable, KeptChangesReadBackWholeOrNotAtAll)
{
    std::vector<TRegChange> Changes(3);
    Changes[0].Kind = TRegChange::Add;
    Changes[0].After = MakeRecord("a.mps", 1, "amy");
    Changes[0].Twins = 1;
    Changes[1].Kind = TRegChange::Edit;
    Changes[1].Before = MakeRecord("b.mps", 2, "bob");
    Changes[1].After = MakeRecord("b.mps", 2, "bert");
    Changes[2].Kind = TRegChange::Remove;
    Changes[2].Before = MakeRecord("c.mps", 3, "cid");
    const std::string Bytes = TRegTable::EncodeKept(Changes);
    std::vector<TRegChange> Read;
    std::string Error;
    ASSERT_TRUE(TRegTable::DecodeKept(Bytes, Read, Error)) << Error;
    ASSERT_EQ(Read.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Read[i].Kind, Changes[i].Kind);
        EXPECT_EQ(Read[i].Twins, Changes[i].Twins);
        EXPECT_EQ(Read[i].Before, Changes[i].Before);
        EXPECT_EQ(Read[i].After, Changes[i].After);
    }
    for (std::size_t Cut = 0; Cut < Bytes.size(); ++Cut) {
        Error.clear();
        EXPECT_FALSE(TRegTable::DecodeKept(Bytes.substr(0, Cut), Read, Error)) << Cut;
        EXPECT_FALSE(Error.empty()) << Cut;
        EXPECT_TRUE(Read.empty()) << Cut;
    }
    std::string Unknown = Bytes;
    Unknown[8 + 2 + 4] = 9;
    EXPECT_FALSE(TRegTable::DecodeKept(Unknown, Read, Error));
    EXPECT_NE(Error.find("unknown kind 9"), std::string::npos) << Error;
}

}  // namespace

#include "platform/regtable/RegTable.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <dirent.h>
#include <algorithm>
#include <memory>
#include <set>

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
// lock file that cannot be opened (a folder in its place, or a file this user may not
// write). Gone with Free().
enum class TInTheWay { Held, Folder, ReadOnly };

class TLockInTheWay {
public:
    TLockInTheWay(const std::string& Register, TInTheWay Kind) : FName(Register + ".lock"), FKind(Kind)
    {
        switch (Kind) {
        case TInTheWay::Folder:
            FReady = ::mkdir(FName.c_str(), 0777) == 0;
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
                             {TInTheWay::Folder, "lock file a folder", ".lock cannot be opened: Is a directory."}};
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

// Two programs change the record of one set of a register of thousands, each change
// reaching the register in its turn: by a program that read the register before the
// other's change, by a change kept without the lock while the other writes (and written
// by the next Flush), and by a change kept by a program that ends before it writes it
// (entered by the next program that opens the register). Every set stays listed once,
// the later change wins where both wrote one field, and the other records stay as they
// were.
TEST(RegTable, EveryPairOfChangesOfOneRecordByTwoProgramsLeavesOneRecordPerSet)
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
    enum class TMeet { Stale, KeptAndFlushed, KeptAndEnded };
    const std::pair<TMeet, const char*> Meetings[] = {
        {TMeet::Stale, "the later program read the register before the earlier change"},
        {TMeet::KeptAndFlushed, "the later change kept without the lock, then flushed"},
        {TMeet::KeptAndEnded, "the later change kept without the lock, its program ended"},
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
    for (const auto& [Meet, MeetName] : Meetings)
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

// The register's model without its window: the texts of its grid, the table lists it
// keeps and reads back, the run-local ids of loaded sets, and the description a record
// shares with its set.
#include "zel/experiment/Expregister.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/tabrix/SXDataSet.h"
#include "platform/base/Strings.h"
#include "SecondProgram.h"
#include "TestSupport.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Timers.h"
#include "zel/experiment/Sxproperty.h"

namespace {

TRegRecord SampleRecord()
{
    TRegRecord R;
    R.FileName = "/data/runs/zel0612011230.mps";
    R.Date = TRegDate{2006, 12, 1, 9, 5, 7, 0};
    R.User = "Ann";
    R.Compound = "Stearic acid";
    R.Substance = "Mica";
    R.Subphase = "Water";
    R.Temperature = "21.5";
    return R;
}

TEST(ExpRegister, GridTextsFollowTheColumns)
{
    TRegRecord R = SampleRecord();
    const char* Expected[] = {
        "zel0612011230.mps",           "01/12/2006 9:05", "Ann", "Stearic acid", "Mica", "Water", "21.5", "No",
        "/data/runs/zel0612011230.mps"};
    ASSERT_EQ(std::size(Expected), static_cast<std::size_t>(RegColumnCount));
    for (int c = 0; c < RegColumnCount; ++c) EXPECT_EQ(TExpRegister::CellText(R, c), Expected[c]) << c;
    R.SXDataSet = 3;
    EXPECT_EQ(TExpRegister::CellText(R, 7), "Yes");
    EXPECT_EQ(TExpRegister::CellText(R, RegColumnCount), "");
}

TEST(ExpRegister, TableListsAreCommaTextThatListTablesReadsBack)
{
    TSXDataSet Set;
    for (const char* Name : {"Isotherm", "Pressure area", "Say \"hi\""})
        ASSERT_NE(TPTableData::CreateSXTableData(&Set, ZelTableCategory, Name, 2, 100), nullptr);
    TExpRegister Register;
    TRegRecord R = SampleRecord();
    R.StrTables = TExpRegister::TableList(R, &Set);
    EXPECT_EQ(R.StrTables, "zel0612011230.Isotherm,\"zel0612011230.Pressure area\",\"zel0612011230.Say \"\"hi\"\"\"");
    EXPECT_EQ(TExpRegister::TableList(R, nullptr), "");
    Register.Append(R);
    TRegRecord Other = SampleRecord();
    Other.FileName = "other.mps";
    Other.StrTables = "other.Isotherm";
    Register.Append(Other);

    TStringList Items;
    EXPECT_EQ(Register.ListTables(&Items), 4);
    EXPECT_EQ(Items.Lines(), (std::vector<std::string>{"zel0612011230.Isotherm", "zel0612011230.Pressure area",
                                                       "zel0612011230.Say \"hi\"", "other.Isotherm"}));
    EXPECT_EQ(Register.FindByDataName("other.mps"), Register.Record(0).FileName == "other.mps" ? 0 : 1);
    EXPECT_EQ(Register.FindByDataName("Other.mps"), -1);
}

TEST(ExpRegister, RecordsNameOnlySetsOfThisRun)
{
    TSXDataSet First, Second;
    TExpRegister Register;
    TRegRecord R = SampleRecord();
    // An id left in the file from an earlier run names no set.
    R.SXDataSet = 7;
    EXPECT_EQ(Register.RecordSet(R), nullptr);
    Register.SetRecordSet(R, &First);
    const std::int64_t FirstId = R.SXDataSet;
    EXPECT_NE(FirstId, 0);
    EXPECT_EQ(Register.RecordSet(R), &First);
    // The same set keeps its id; another set gets a new one and the old id is dropped.
    Register.SetRecordSet(R, &First);
    EXPECT_EQ(R.SXDataSet, FirstId);
    TRegRecord Old = R;
    Register.SetRecordSet(R, &Second);
    EXPECT_NE(R.SXDataSet, FirstId);
    EXPECT_EQ(Register.RecordSet(Old), nullptr);
    Register.Append(R);
    EXPECT_EQ(Register.FindBySet(&Second), 0);
    EXPECT_EQ(Register.FindBySet(&First), -1);
    EXPECT_EQ(Register.FindBySet(nullptr), -1);
    Register.SetRecordSet(R, nullptr);
    EXPECT_EQ(R.SXDataSet, 0);
    EXPECT_EQ(Register.RecordSet(Register.Record(0)), nullptr);
}

TEST(ExpRegister, OnlyChangedDescriptionTextsGoIntoTheSet)
{
    TSXDataSet Set;
    {
        TSXPropertyRef<TZelExperimentInfo> Info(&Set, PropExperimentInfo, true);
        WriteFixedText(Info.Get()->UserName, "Set user");
        WriteFixedText(Info.Get()->CompoundName, "Set compound");
        TSXPropertyRef<TSXDateTime> Date(&Set, PropDateTime, true);
        *Date.Get() = TSXDateTime{2006, 12, 1, 12, 30, 5, 231};
    }
    TRegRecord Read;
    TExpRegister::FillFromSet(Read, &Set);
    EXPECT_EQ(Read.User, "Set user");
    EXPECT_EQ(Read.Compound, "Set compound");
    EXPECT_EQ(Read.Temperature, "");
    EXPECT_EQ((Read.Date == TRegDate{2006, 12, 1, 12, 30, 5, 231}), true);

    const TRegRecord Before = SampleRecord();
    // A new table list or file name is no change of the description.
    TRegRecord After = Before;
    After.StrTables = "x.Isotherm";
    After.FileName = "moved.mps";
    EXPECT_FALSE(TExpRegister::DescriptionDiffers(Before, After));
    EXPECT_FALSE(TExpRegister::WriteDescription(&Set, Before, After));

    After.Compound = std::string(60, 'c');
    After.Temperature = "22";
    EXPECT_TRUE(TExpRegister::DescriptionDiffers(Before, After));
    EXPECT_TRUE(TExpRegister::WriteDescription(&Set, Before, After));
    TSXPropertyRef<TZelExperimentInfo> Info(&Set, PropExperimentInfo, false);
    ASSERT_NE(Info.Get(), nullptr);
    // The set's user stays its own: the record's user did not change.
    EXPECT_EQ(ReadFixedText(Info.Get()->UserName), "Set user");
    EXPECT_EQ(ReadFixedText(Info.Get()->CompoundName), std::string(50, 'c'));
    EXPECT_EQ(ReadFixedText(Info.Get()->Temperature), "22");
    EXPECT_EQ(ReadFixedText(Info.Get()->Substrate), "");

    // A set without a description gets one.
    TSXDataSet Bare;
    EXPECT_TRUE(TExpRegister::WriteDescription(&Bare, Before, After));
    EXPECT_TRUE(Bare.HasProperty(PropExperimentInfo));
}

TEST(ExpRegister, TheRegisterFileIsWrittenAsideAndEndsAsTheNewestChangeLeftIt)
{
    TTempDir Dir;
    const std::string File = Dir.File("exp.d");
    TExpRegister Register;
    ASSERT_TRUE(Register.Open(File));
    // The first write waits until a handler on the window thread opens the gate: that
    // handler can run only while the write is under way.
    std::mutex Lock;
    std::condition_variable Changed;
    bool Started = false, Open = false, Waited = false, OnWindowThread = true, Gate = true;
    Register.WriteFile = [&](const std::string& Name, const std::string& Image, std::string& Error) {
        std::unique_lock<std::mutex> Hold(Lock);
        if (Gate) {
            Gate = false;
            Started = true;
            Changed.notify_all();
            Waited = Changed.wait_for(Hold, std::chrono::milliseconds(ConditionWaitMs), [&] { return Open; });
            OnWindowThread = IsGuiThread();
        }
        return WriteFileAtomically(Name, Image, &Error);
    };
    TRegRecord Newer = SampleRecord();
    Newer.FileName = "/data/runs/newer.mps";
    TTimer Handler;
    Handler.SetInterval(1);
    Handler.OnTimer = [&](TObject*) {
        Handler.SetEnabled(false);
        {
            // The first write is under way before the newer change comes.
            std::unique_lock<std::mutex> Hold(Lock);
            Changed.wait_for(Hold, std::chrono::milliseconds(ConditionWaitMs), [&] { return Started; });
            Open = true;
        }
        Changed.notify_all();
        // A change handled meanwhile writes its newer image.
        Register.Append(Newer);
    };
    Handler.SetEnabled(true);
    Register.Append(SampleRecord());
    EXPECT_TRUE(Waited);
    EXPECT_FALSE(OnWindowThread);
    EXPECT_FALSE(Register.WriteFailed()) << Register.Error();
    TRegTable Written;
    ASSERT_TRUE(Written.Open(File));
    ASSERT_EQ(Written.Count(), 2);
    EXPECT_EQ(Written.Record(0).DataName(), "zel0612011230.mps");
    EXPECT_EQ(Written.Record(1).DataName(), "newer.mps");

    // A failure comes back with its reason, the file kept.
    const std::string Before = ReadFileText(File);
    Register.WriteFile = [](const std::string&, const std::string&, std::string& Why) {
        Why = "disk full";
        return false;
    };
    std::vector<std::string> Told;
    Register.OnWriteFailed = [&](const std::string& Error) { Told.push_back(Error); };
    Register.Delete(0);
    EXPECT_TRUE(Register.WriteFailed());
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_NE(Told[0].find("disk full"), std::string::npos) << Told[0];
    EXPECT_EQ(ReadFileText(File), Before);
}

// The register of a program on the folder named by ZEL_PROGRAM_FOLDER, as the test of two
// programs starts it: "enter NAME DAY" enters a set, "user NAME TEXT" and "compound NAME
// TEXT" edit its record, "delete NAME" deletes it, "flush" writes what is kept; each answer
// lists the register as this program shows it, or, while a change is not in the file,
// "kept: " and why.
TEST(ExpRegisterProgram, DISABLED_OnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the test of two programs only";
    TExpRegister Register;
    ASSERT_TRUE(Register.Open(std::string(Folder) + "exp.d")) << Register.Error();
    std::string Line;
    while (NextCommand(Line)) {
        std::istringstream In(Line);
        std::string Word, Name, Text;
        In >> Word >> Name;
        std::getline(In >> std::ws, Text);
        const int Index = Register.FindByDataName(Name);
        if (Word == "enter") {
            TRegRecord R = SampleRecord();
            R.FileName = Folder + Name;
            R.Date.Day = std::stoi(Text);
            Register.Append(R);
        } else if (Index >= 0 && (Word == "user" || Word == "compound")) {
            TRegRecord R = Register.Record(Index);
            (Word == "user" ? R.User : R.Compound) = Text;
            Register.Update(Index, R);
        } else if (Index >= 0 && Word == "delete") {
            Register.Delete(Index);
        } else if (Word == "flush") {
            Register.Flush();
        }
        std::string Shown;
        for (int i = 0; i < Register.Count(); ++i)
            Shown += Register.Record(i).DataName() + ":" + Register.Record(i).User + " ";
        AnswerCommand(Register.Unwritten() ? "kept: " + Register.Error() : Shown);
    }
}

// The lab starts the program twice on one program folder: each enters its runs and edits
// records, and the register file ends with everything both wrote.
TEST(ExpRegister, TwoProgramsOnOneFolderLoseNoRecord)
{
    TTempDir Dir;
    const std::vector<std::pair<std::string, std::string>> Folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram First("ExpRegisterProgram.DISABLED_OnTheFolder", Folder);
    TSecondProgram Second("ExpRegisterProgram.DISABLED_OnTheFolder", Folder);
    ASSERT_TRUE(First.Started());
    ASSERT_TRUE(Second.Started());
    std::string Shown;
    // Both run before either enters a set.
    ASSERT_TRUE(First.Run("list", &Shown));
    EXPECT_EQ(Shown, "");
    ASSERT_TRUE(Second.Run("list", &Shown));
    EXPECT_EQ(Shown, "");
    ASSERT_TRUE(First.Run("enter run1.mps 1", &Shown));
    EXPECT_EQ(Shown, "run1.mps:Ann ");
    ASSERT_TRUE(Second.Run("enter run2.mps 2", &Shown));
    EXPECT_EQ(Shown, "run1.mps:Ann run2.mps:Ann ");
    // Each edits the other's record.
    ASSERT_TRUE(First.Run("enter run3.mps 3", &Shown));
    EXPECT_EQ(Shown, "run1.mps:Ann run2.mps:Ann run3.mps:Ann ");
    ASSERT_TRUE(First.Run("compound run2.mps Behenic acid", &Shown));
    ASSERT_TRUE(Second.Run("user run2.mps Bob", &Shown));
    EXPECT_EQ(Shown, "run1.mps:Ann run2.mps:Bob run3.mps:Ann ");
    ASSERT_TRUE(Second.Run("delete run1.mps", &Shown));
    EXPECT_EQ(Shown, "run2.mps:Bob run3.mps:Ann ");
    EXPECT_EQ(First.End(), 0);
    EXPECT_EQ(Second.End(), 0);

    TRegTable Register;
    ASSERT_TRUE(Register.Open(Dir.File("exp.d"))) << Register.Error();
    ASSERT_EQ(Register.Count(), 2);
    EXPECT_EQ(Register.Record(0).DataName(), "run2.mps");
    EXPECT_EQ(Register.Record(0).User, "Bob");
    EXPECT_EQ(Register.Record(0).Compound, "Behenic acid");
    EXPECT_EQ(Register.Record(1).DataName(), "run3.mps");
}

// A folder stands where the register's lock file belongs while two programs each enter 25
// sets: every change is told and kept, none is written without the lock, and once the
// folder is gone both programs' sets are in the register.
TEST(ExpRegister, TwoProgramsWithALockThatCannotBeOpenedAreToldAndLoseNoSet)
{
    TTempDir Dir;
    const std::string LockFolder = Dir.File("exp.d.lock");
    ASSERT_EQ(::mkdir(LockFolder.c_str(), 0777), 0);
    const std::vector<std::pair<std::string, std::string>> Folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram First("ExpRegisterProgram.DISABLED_OnTheFolder", Folder);
    TSecondProgram Second("ExpRegisterProgram.DISABLED_OnTheFolder", Folder);
    ASSERT_TRUE(First.Started());
    ASSERT_TRUE(Second.Started());
    constexpr int Sets = 25;
    for (int i = 0; i < Sets; ++i)
        for (auto [Program, Stem] : {std::pair{&First, "a"}, std::pair{&Second, "b"}}) {
            std::string Shown;
            ASSERT_TRUE(Program->Run(
                "enter " + std::string(Stem) + std::to_string(i) + ".mps " + std::to_string(i % 28 + 1), &Shown));
            EXPECT_EQ(Shown.rfind("kept: ", 0), 0u) << Shown;
            EXPECT_NE(Shown.find("lock file " + LockFolder + " cannot be opened: Is a directory"), std::string::npos)
                << Shown;
        }
    EXPECT_FALSE(FileExists(Dir.File("exp.d")));

    ASSERT_EQ(::rmdir(LockFolder.c_str()), 0);
    std::string Shown;
    ASSERT_TRUE(First.Run("flush", &Shown));
    EXPECT_EQ(Shown.rfind("kept: ", 0), std::string::npos) << Shown;
    ASSERT_TRUE(Second.Run("flush", &Shown));
    EXPECT_EQ(Shown.rfind("kept: ", 0), std::string::npos) << Shown;
    EXPECT_EQ(First.End(), 0);
    EXPECT_EQ(Second.End(), 0);

    TRegTable Register;
    ASSERT_TRUE(Register.Open(Dir.File("exp.d"))) << Register.Error();
    std::set<std::string> Names;
    for (int i = 0; i < Register.Count(); ++i) Names.insert(Register.Record(i).DataName());
    EXPECT_EQ(Register.Count(), 2 * Sets);
    for (int i = 0; i < Sets; ++i)
        for (const char* Stem : {"a", "b"}) EXPECT_EQ(Names.count(Stem + std::to_string(i) + ".mps"), 1u) << Stem << i;
}

}  // namespace

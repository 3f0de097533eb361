#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SecondProgram.h"
#include "TestSupport.h"
#include "platform/base/IniFiles.h"

TEST(IniFile, TwoObjectsOnOneFileSeeEachOthersWritesAtOnce)
{
    TTempDir dir;
    TIniFile program(dir.File("zel.ini"));
    TIniFile link(dir.File("zel.ini"));
    program.WriteString("PortSettings", "Port", "/dev/pts/7");
    EXPECT_EQ(link.ReadString("PortSettings", "Port", "COM1"), "/dev/pts/7");
    link.WriteInteger("PortSettings", "NumRepeatCommand", 6);
    EXPECT_EQ(program.ReadInteger("PortSettings", "NumRepeatCommand", 4), 6);
    // The file on disk already holds both, before either object goes.
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[PortSettings]\nPort=/dev/pts/7\nNumRepeatCommand=6\n");
}

TEST(IniFile, SectionAndKeyNamesAreCaseInsensitive)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Common]\r\nDeviceType=LBL\r\n[settings]\r\nUpdateStatusInterval=250\r\n");
    TIniFile ini(dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadString("COMMON", "devicetype", ""), "LBL");
    EXPECT_EQ(ini.ReadInteger("Settings", "UPDATESTATUSINTERVAL", 500), 250);
    ini.WriteString("common", "DEVICETYPE", "ZEL");
    // The existing key is replaced in place, keeping its spelling and the file's CR LF.
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")),
              "[Common]\r\nDeviceType=ZEL\r\n[settings]\r\nUpdateStatusInterval=250\r\n");
}

TEST(IniFile, NewKeysAreAppendedToTheirSectionInWriteOrder)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[A]\nx=1\n\n[B]\ny=2\n");
    TIniFile ini(dir.File("zel.ini"));
    ini.WriteString("A", "z", "3");
    ini.WriteString("A", "w", "4");
    ini.WriteString("C", "v", "5");
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[A]\nx=1\nz=3\nw=4\n\n[B]\ny=2\n[C]\nv=5\n");
    EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"x", "z", "w"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(IniFile, ValuesComeBackExactlyAsStored)
{
    TTempDir dir;
    TIniFile ini(dir.File("zel.ini"));
    ini.WriteString("S", "Quoted", "\"a; b\"");
    ini.WriteString("S", "Equals", "x=y");
    EXPECT_EQ(ini.ReadString("S", "Quoted", ""), "\"a; b\"");
    EXPECT_EQ(ini.ReadString("S", "Equals", ""), "x=y");
    EXPECT_EQ(ini.ReadString("S", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "Missing", "dflt"), "dflt");
}

TEST(IniFile, FloatsReadWithEitherSeparatorAndWriteWithAPoint)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[F]\ncomma=12,5\npoint=12.5\nneg=-0,25\n");
    TIniFile ini(dir.File("zel.ini"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "comma", 0), 12.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "point", 0), 12.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "neg", 0), -0.25);
    const struct {
        double value;
        const char* text;
    } cases[] = {{2147483647.0, "2147483647"}, {0.1, "0.1"}, {-1.5e-7, "-1.5e-07"}, {1.0 / 3.0, "0.333333333333333"}};
    for (const auto& c : cases) {
        ini.WriteFloat("F", "v", c.value);
        EXPECT_EQ(ini.ReadString("F", "v", ""), c.text);
    }
    ini.WriteFloat("F", "max", 2147483647.0);
    EXPECT_EQ(ini.ReadFloat("F", "max", 0), 2147483647.0);
}

TEST(IniFile, AValueThatDoesNotParseIsAMissingKeyForThatKeyAlone)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Cal]\na=1.5\nb=abc\nc=2.5\nd=12x\ne=$1F\nf=99999999999\ng=1\nh=nan\n");
    TIniFile ini(dir.File("zel.ini"));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Cal", "a", -1), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Cal", "b", -1), -1);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Cal", "c", -1), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Cal", "h", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Cal", "d", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Cal", "e", 7), 31);
    EXPECT_EQ(ini.ReadInteger("Cal", "f", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Cal", "g", false));
    EXPECT_TRUE(ini.ReadBool("Cal", "b", true));
    EXPECT_FALSE(ini.ReadBool("Cal", "b", false));
}

TEST(IniFile, EraseSectionAndDeleteKeyLeaveTheRestAlone)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[A]\nx=1\ny=2\n[B]\nz=3\n[C]\nw=4\n");
    TIniFile ini(dir.File("zel.ini"));
    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[A]\ny=2\n[C]\nw=4\n");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.ValueExists("c", "W"));
    EXPECT_EQ(ini.ReadSectionValues("A"), std::vector<std::string>{"y=2"});
}

TEST(IniFile, AMissingFileGivesDefaultsAndTheFirstWriteCreatesIt)
{
    TTempDir dir;
    TIniFile ini(dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadInteger("Settings", "ADCDataAccuracy", 3), 3);
    EXPECT_FALSE(FileExists(dir.File("zel.ini")));
    ini.WriteBool("Common", "Simulate", true);
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[Common]\nSimulate=1\n");
}

TEST(IniFile, IntegerTextsWithTwoSignsOrOutsideTheRangeAreMissing)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"--9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"-$-5", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"$100000000", std::nullopt},
        {"-$10", -16},
        {"+7", 7},
        {"18446744073709551616", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.text;
}

TEST(IniFile, NumbersOutsideTheirRangeReadAsTheDefault)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Settings]\nlow=-1\nhigh=9\nedge=3\nbad=x\n");
    TIniFile ini(dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadIntegerInRange("Settings", "low", 3, 0, 3), 3);
    EXPECT_EQ(ini.ReadIntegerInRange("Settings", "high", 3, 0, 3), 3);
    EXPECT_EQ(ini.ReadIntegerInRange("Settings", "edge", 1, 0, 3), 3);
    EXPECT_EQ(ini.ReadIntegerInRange("Settings", "bad", 2, 0, 3), 2);
    EXPECT_EQ(ini.ReadIntegerInRange("Settings", "missing", 2, 0, 3), 2);
}

TEST(IniFile, AFileThatCannotBeReadIsNeverWrittenOverAndToldOnce)
{
    // A folder in the file's place, and (where permissions hold) a file nobody may read.
    TTempDir dir;
    std::vector<std::string> files;
    ASSERT_EQ(mkdir(dir.File("folder.ini").c_str(), 0755), 0);
    files.push_back(dir.File("folder.ini"));
    if (geteuid() != 0) {
        WriteFileText(dir.File("locked.ini"), "[Common]\nDeviceType=LBL\nOther=keep\n");
        ASSERT_EQ(chmod(dir.File("locked.ini").c_str(), 0200), 0);
        files.push_back(dir.File("locked.ini"));
    }
    for (const std::string& file : files) {
        TDialogRecorder boxes;
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("Common", "DeviceType", "ZEL"), "ZEL") << file;
        ini.WriteString("Common", "DeviceType", "COMBINED");
        ini.WriteInteger("Settings", "ADCDataAccuracy", 2);
        // The program goes on with what it wrote, in memory.
        EXPECT_EQ(ini.ReadString("Common", "DeviceType", ""), "COMBINED") << file;
        EXPECT_EQ(TIniFile(file).ReadInteger("Settings", "ADCDataAccuracy", 3), 2) << file;
        ASSERT_EQ(boxes.Requests.size(), 1u) << file;
        EXPECT_EQ(boxes.Requests[0].Text.rfind("Unable to read " + file, 0), 0u) << boxes.Requests[0].Text;
    }
    struct stat info {};
    ASSERT_EQ(stat(dir.File("folder.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    if (geteuid() != 0) {
        chmod(dir.File("locked.ini").c_str(), 0600);
        EXPECT_EQ(ReadFileText(dir.File("locked.ini")), "[Common]\nDeviceType=LBL\nOther=keep\n");
    }
}

namespace {
void SetModified(const std::string& FileName, time_t Seconds)
{
    const timespec times[2] = {{Seconds, 0}, {Seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, FileName.c_str(), times, 0), 0);
}
}  // namespace

// Reads are served from the file as last parsed; every way another program changes the
// file must still be seen by the next read, also when the size stays the same.
TEST(IniFile, ReadsSeeEveryChangeMadeToTheFileByAnotherProgram)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[PortSettings]\nPort=/dev/pts/1\n");
    SetModified(file, 1'000'000'000);  // old enough that its parse is kept
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), "/dev/pts/1");
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), "/dev/pts/1");

    // Rewritten in place with the same size: a new time.
    WriteFileText(file, "[PortSettings]\nPort=/dev/pts/2\n");
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), "/dev/pts/2");

    // Replaced by another file of the same size, with the old time set on it.
    SetModified(file, 1'000'000'000);
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), "/dev/pts/2");
    const std::string other = dir.File("other.ini");
    WriteFileText(other, "[PortSettings]\nPort=/dev/pts/3\n");
    SetModified(other, 1'000'000'000);
    ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), "/dev/pts/3");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"PortSettings"});

    // Removed: defaults again; written by this program: its own text back.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", "COM1"), "COM1");
    ini.WriteString("PortSettings", "Port", "/dev/pts/4");
    EXPECT_EQ(TIniFile(file).ReadString("PortSettings", "Port", ""), "/dev/pts/4");
    EXPECT_EQ(ReadFileText(file), "[PortSettings]\nPort=/dev/pts/4\n");
}

// What a routine would store is learnt without a byte reaching the file.
TEST(IniFile, CollectedWritesStayOutOfTheFile)
{
    TTempDir dir;
    WriteFileText(dir.File("zel.ini"), "[Isotherm]\nPressure=30\n");
    TIniFile ini(dir.File("zel.ini"));
    const std::vector<TIniWrite> writes = ini.CollectWrites([&] {
        ini.WriteFloat("Isotherm", "Pressure", 41);
        ini.WriteBool("Isotherm", "Backward", true);
    });
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].Section, "Isotherm");
    EXPECT_EQ(writes[0].Ident, "Pressure");
    EXPECT_EQ(writes[0].Value, "41");
    EXPECT_EQ(writes[1].Value, "1");
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[Isotherm]\nPressure=30\n");
    // Outside the routine the object writes again.
    ini.WriteFloat("Isotherm", "Pressure", 35);
    EXPECT_EQ(ReadFileText(dir.File("zel.ini")), "[Isotherm]\nPressure=35\n");
}

// One program's keys against another's on the same file: a key this program did not
// change keeps what the other stored meanwhile, also at later saves, until this program
// changes it; a key changed here, missing from the file or still as this program found it
// (a text it could not read included) is written as this program has it.
TEST(StoredKeys, AValueAnotherProgramStoredStaysUntilThisProgramChangesItsOwn)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Isotherm]\nPressure=30\nTime=10\nStep=0.5\nDelay=2\nRate=fast\n");
    TIniFile ini(file);
    double pressure = ini.ReadFloat("Isotherm", "Pressure", 0);
    int time = ini.ReadInteger("Isotherm", "Time", 0);
    const double step = ini.ReadFloat("Isotherm", "Step", 0);
    const int delay = ini.ReadInteger("Isotherm", "Delay", 0);
    const double rate = ini.ReadFloat("Isotherm", "Rate", 5);
    const auto write = [&] {
        ini.WriteFloat("Isotherm", "Pressure", pressure);
        ini.WriteInteger("Isotherm", "Time", time);
        ini.WriteFloat("Isotherm", "Step", step);
        ini.WriteInteger("Isotherm", "Delay", delay);
        ini.WriteFloat("Isotherm", "Rate", rate);
    };
    TStoredKeys stored;
    stored.Take(ini, write);
    EXPECT_TRUE(stored.Taken());

    // Another program stores its target, and someone removes the delay.
    TIniFile other(file);
    other.WriteString("Isotherm", "Pressure", "41");
    other.DeleteKey("Isotherm", "Delay");
    // This program changes the time only.
    time = 25;
    stored.WriteChanged(ini, write);
    EXPECT_EQ(ReadFileText(file), "[Isotherm]\nPressure=41\nTime=25\nStep=0.5\nRate=5\nDelay=2\n");

    // The other program stores the time later and keeps it; the target it stored before
    // stays at every later save, until this program changes its own.
    other.WriteString("Isotherm", "Time", "99");
    stored.WriteChanged(ini, write);
    stored.WriteChanged(ini, write);
    EXPECT_EQ(ini.ReadString("Isotherm", "Time", ""), "99");
    EXPECT_EQ(ini.ReadString("Isotherm", "Pressure", ""), "41");
    pressure = 33;
    stored.WriteChanged(ini, write);
    EXPECT_EQ(ini.ReadString("Isotherm", "Pressure", ""), "33");
    EXPECT_EQ(ini.ReadString("Isotherm", "Time", ""), "99");
}

// Keys never taken count as changed: a routine run without a read first writes them all,
// as a fresh settings file needs.
TEST(StoredKeys, WithoutATakeEveryKeyIsWritten)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Isotherm]\nPressure=41\n");
    TIniFile ini(file);
    TStoredKeys stored;
    stored.WriteChanged(ini, [&] { ini.WriteFloat("Isotherm", "Pressure", 30); });
    EXPECT_EQ(ini.ReadString("Isotherm", "Pressure", ""), "30");
}

// The settings of the isotherm window as a program keeps them: the target pressure and
// the speed, their defaults when the file lacks them, written back by WriteChanged.
struct TIsothermKeys {
    explicit TIsothermKeys(const std::string& File) : Ini(File)
    {
        Pressure = Ini.ReadString("IsothermControl", "Pressure", "0");
        Rate = Ini.ReadString("IsothermControl", "Rate", "1.2");
        Stored.Take(Ini, [this] { Write(); });
    }
    void Write()
    {
        Ini.WriteString("IsothermControl", "Pressure", Pressure);
        Ini.WriteString("IsothermControl", "Rate", Rate);
    }
    // The program's end: its windows close (each writes what it changed) and only then
    // does the one write of the settings file reach the disk.
    bool End(const std::function<void()>& WhileClosing)
    {
        return Ini.WriteInOneGo([&] {
            Stored.WriteChanged(Ini, [this] { Write(); });
            WhileClosing();
        });
    }
    TIniFile Ini;
    TStoredKeys Stored;
    std::string Pressure, Rate;
};

// Whether a key was changed here is judged against the file as it is when the write
// reaches it, under its lock: another program that stores its value while this program's
// windows are still closing keeps it, on fresh settings (this program's value is the
// default it loaded for a key the file lacked) as on settings present.
TEST(StoredKeys, AKeyNotChangedHereIsJudgedAgainstTheFileWhenTheWriteReachesIt)
{
    struct Case {
        const char* Name;
        const char* Start;
    };
    const Case Cases[] = {
        {"fresh", "[Common]\nDeviceType=ZEL\n"},
        {"present", "[Common]\nDeviceType=ZEL\n[IsothermControl]\nPressure=30\nRate=5\n"},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string file = dir.File("zel.ini");
        WriteFileText(file, c.Start);
        TIsothermKeys program(file);
        program.Pressure = "41";
        EXPECT_TRUE(program.End([&] {
            // Another program ends meanwhile with the speed it changed.
            TIniFile other(file);
            const std::string pressure = other.ReadString("IsothermControl", "Pressure", "");
            WriteFileText(file, std::string("[Common]\nDeviceType=ZEL\n[IsothermControl]\n") +
                                    (pressure.empty() ? "" : "Pressure=" + pressure + "\n") + "Rate=60\n");
        }));
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("IsothermControl", "Pressure", ""), "41");
        EXPECT_EQ(ini.ReadString("IsothermControl", "Rate", ""), "60");
        // At the next write the speed stays the other program's until this one changes it.
        EXPECT_TRUE(program.End([] {}));
        EXPECT_EQ(ini.ReadString("IsothermControl", "Rate", ""), "60");
        program.Rate = "7";
        EXPECT_TRUE(program.End([] {}));
        EXPECT_EQ(ini.ReadString("IsothermControl", "Rate", ""), "7");
        EXPECT_EQ(ini.ReadString("IsothermControl", "Pressure", ""), "41");
    }
}

// A key of a write that could not reach the file stays changed: the next write writes it,
// whatever the file then holds.
TEST(StoredKeys, AChangeNotWrittenIsWrittenNextTime)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[IsothermControl]\nPressure=30\nRate=5\n");
    TDialogRecorder boxes;
    TIsothermKeys program(file);
    program.Pressure = "41";
    const int held = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(program.End([] {}));
    ::close(held);
    EXPECT_EQ(boxes.Requests.size(), 1u);
    WriteFileText(file, "[IsothermControl]\nPressure=35\nRate=5\n");
    EXPECT_TRUE(program.End([] {}));
    EXPECT_EQ(ReadFileText(file), "[IsothermControl]\nPressure=41\nRate=5\n");
}

// Writes in one go are held while their routine runs (reads see them at once), then
// applied to the file as it stands at the end: what another program wrote meanwhile stays,
// and the file is written once.
TEST(IniFile, WritesInOneGoReachTheFileAtTheEndOverWhatItThenHolds)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Isotherm]\nPressure=30\nTime=10\nOld=1\n");
    TIniFile ini(file);
    TIniFile link(file);
    const bool written = ini.WriteInOneGo([&] {
        ini.WriteString("Isotherm", "Pressure", "41");
        ini.DeleteKey("Isotherm", "Old");
        // Another object of the program joins the same write.
        link.WriteInOneGo([&] { link.WriteInteger("PortSettings", "NumRepeatCommand", 6); });
        EXPECT_EQ(ini.ReadString("Isotherm", "Pressure", ""), "41");
        EXPECT_FALSE(link.ValueExists("Isotherm", "Old"));
        EXPECT_EQ(link.ReadInteger("PortSettings", "NumRepeatCommand", 4), 6);
        // Nothing has reached the file yet; another program stores the time meanwhile.
        EXPECT_EQ(ReadFileText(file), "[Isotherm]\nPressure=30\nTime=10\nOld=1\n");
        WriteFileText(file, "[Isotherm]\nPressure=30\nTime=777\nOld=1\n");
    });
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadFileText(file), "[Isotherm]\nPressure=41\nTime=777\n[PortSettings]\nNumRepeatCommand=6\n");
}

// A write that cannot take the settings file's lock within its bound (another program
// stopped while it held it) is not made, and the operator is told which file and why; the
// file stays as it was. Once the lock is free the next write goes through.
TEST(IniFile, AWriteThatCannotTakeTheLockIsToldAndLeavesTheFile)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Isotherm]\nPressure=30\n");
    const int held = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    TDialogRecorder boxes;
    TIniFile ini(file);
    EXPECT_FALSE(ini.WriteInOneGo([&] {
        ini.WriteString("Isotherm", "Pressure", "41");
        ini.WriteString("Isotherm", "Time", "777");
    }));
    EXPECT_EQ(ReadFileText(file), "[Isotherm]\nPressure=30\n");
    ASSERT_EQ(boxes.Requests.size(), 1u);
    EXPECT_EQ(boxes.Requests[0].Text.rfind(
                  "Unable to write to " + file + " (another program has held its lock file " + file + ".lock for ", 0),
              0u)
        << boxes.Requests[0].Text;
    EXPECT_NE(boxes.Requests[0].Text.find("2 settings were not saved."), std::string::npos) << boxes.Requests[0].Text;
    ::close(held);
    ini.WriteString("Isotherm", "Time", "777");
    EXPECT_EQ(ReadFileText(file), "[Isotherm]\nPressure=30\nTime=777\n");
    EXPECT_EQ(boxes.Requests.size(), 1u);
}

// A program on the folder named by ZEL_SETTINGS_FOLDER, as the test of two programs starts
// it: "write NAME ROUND" writes forty keys of section NAME in one go, then one more key on
// its own, all with the round's number.
TEST(IniFileProgram, DISABLED_WriterOnTheFolder)
{
    const char* folder = std::getenv("ZEL_SETTINGS_FOLDER");
    if (!folder) GTEST_SKIP() << "started by the test of two programs only";
    TIniFile ini(std::string(folder) + "zel.ini");
    std::string line;
    while (NextCommand(line)) {
        std::istringstream in(line);
        std::string word, name, round;
        in >> word >> name >> round;
        const bool written = ini.WriteInOneGo([&] {
            for (int key = 0; key < 40; ++key) ini.WriteString(name, "Key" + std::to_string(key), round);
        });
        ini.WriteString(name, "Single", round);
        AnswerCommand(written ? "written" : "not written");
    }
}

// Two programs on one folder write their own keys of one settings file at the same moment,
// round after round: each write takes the folder's lock for its whole read, change and
// rename, so every key of both is in the file after every round.
TEST(IniFile, TwoProgramsWritingAtTheSameMomentKeepEachOthersKeys)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[Common]\nDeviceType=ZEL\n");
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_SETTINGS_FOLDER", dir.Path()}};
    TSecondProgram first("IniFileProgram.DISABLED_WriterOnTheFolder", folder);
    TSecondProgram second("IniFileProgram.DISABLED_WriterOnTheFolder", folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    for (int round = 1; round <= 40; ++round) {
        SCOPED_TRACE(round);
        const std::string number = std::to_string(round);
        ASSERT_TRUE(first.Send("write First " + number));
        ASSERT_TRUE(second.Send("write Second " + number));
        std::string firstSaid, secondSaid;
        ASSERT_TRUE(first.Answered(&firstSaid));
        ASSERT_TRUE(second.Answered(&secondSaid));
        EXPECT_EQ(firstSaid, "written");
        EXPECT_EQ(secondSaid, "written");
        TIniFile ini(file);
        for (const char* section : {"First", "Second"}) {
            EXPECT_EQ(ini.ReadString(section, "Single", ""), number) << section;
            for (int key = 0; key < 40; ++key)
                ASSERT_EQ(ini.ReadString(section, "Key" + std::to_string(key), ""), number) << section << " " << key;
        }
        ASSERT_EQ(ini.ReadString("Common", "DeviceType", ""), "ZEL");
    }
    EXPECT_EQ(first.End(), 0);
    EXPECT_EQ(second.End(), 0);
}

// A program on the folder named by ZEL_SETTINGS_FOLDER that keeps the isotherm's settings,
// as the test of two programs ending starts it: "start" reads them as a program starts,
// "pressure TEXT" and "rate TEXT" change one, "end" writes them as the program ends (its
// windows take a moment to close meanwhile). Each answer gives both values.
TEST(IniFileProgram, DISABLED_IsothermSettingsOnTheFolder)
{
    const char* folder = std::getenv("ZEL_SETTINGS_FOLDER");
    if (!folder) GTEST_SKIP() << "started by the test of two programs only";
    const std::string file = std::string(folder) + "zel.ini";
    std::optional<TIsothermKeys> program;
    std::string line;
    while (NextCommand(line)) {
        std::istringstream in(line);
        std::string word, value;
        in >> word >> value;
        if (word == "start") program.emplace(file);
        if (!program) continue;
        if (word == "pressure") program->Pressure = value;
        if (word == "rate") program->Rate = value;
        if (word == "end" && !program->End([] { ::usleep(20000); })) value = "not written";
        AnswerCommand(word == "end" ? (value.empty() ? "ended" : value) : program->Pressure + " " + program->Rate);
    }
}

// Two programs on one folder, one changing the isotherm's target and the other its speed,
// end at the same moment, round after round, on fresh settings (neither key in the file
// yet) and on settings present: both values are in the file after every round.
TEST(IniFile, TwoProgramsEndingAtOnceKeepTheSettingEachChanged)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_SETTINGS_FOLDER", dir.Path()}};
    TSecondProgram first("IniFileProgram.DISABLED_IsothermSettingsOnTheFolder", folder);
    TSecondProgram second("IniFileProgram.DISABLED_IsothermSettingsOnTheFolder", folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    for (int round = 1; round <= 40; ++round) {
        for (const bool fresh : {true, false}) {
            SCOPED_TRACE(std::to_string(round) + (fresh ? " fresh" : " present"));
            WriteFileText(file, fresh ? "[Common]\nDeviceType=ZEL\n"
                                      : "[Common]\nDeviceType=ZEL\n[IsothermControl]\nPressure=30\nRate=5\n");
            std::string shown;
            ASSERT_TRUE(first.Run("start", &shown));
            EXPECT_EQ(shown, fresh ? "0 1.2" : "30 5");
            ASSERT_TRUE(second.Run("start"));
            ASSERT_TRUE(first.Run("pressure 41"));
            ASSERT_TRUE(second.Run("rate 60"));
            ASSERT_TRUE(first.Send("end"));
            ASSERT_TRUE(second.Send("end"));
            std::string firstSaid, secondSaid;
            ASSERT_TRUE(first.Answered(&firstSaid));
            ASSERT_TRUE(second.Answered(&secondSaid));
            EXPECT_EQ(firstSaid, "ended");
            EXPECT_EQ(secondSaid, "ended");
            TIniFile ini(file);
            ASSERT_EQ(ini.ReadString("IsothermControl", "Pressure", ""), "41");
            ASSERT_EQ(ini.ReadString("IsothermControl", "Rate", ""), "60");
            ASSERT_EQ(ini.ReadString("Common", "DeviceType", ""), "ZEL");
        }
    }
    EXPECT_EQ(first.End(), 0);
    EXPECT_EQ(second.End(), 0);
}

// The instrument's calibration set: its twenty units, and section "CalibrateParam" of a
// settings file on disk through a load, a store and the save at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include "SecondProgram.h"
#include "TestSupport.h"
#include "platform/ui/Application.h"
#include "zel/core/Calibrateparam.h"

namespace {

// A death test's child runs the test again from the start: the folder they share is named
// by the test, under the working folder, and starts empty in the parent.
std::string DeathTestFolder()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = std::string(test->test_suite_name()) + "." + test->name();
    if (!::testing::internal::InDeathTestChild()) std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Every key a fresh section holds after a run, in order, with its text.
const char* const FreshSection =
    "[CalibrateParam]\n"
    "ballance.shMin=0\nballance.shMax=65535\nballance.hwMin=0\nballance.hwMax=65535\n"
    "barrier1.vintStep=1\nbarrier1.gear=1\nbarrier1.hwMin=0\nbarrier1.hwMax=2147483647\nbarrier1.zeroHw=0\n"
    "barrier2.vintStep=1\nbarrier2.gear=1\nbarrier2.hwMin=0\nbarrier2.hwMax=2147483647\nbarrier2.zeroHw=0\n"
    "dipper.vintStep=1\ndipper.gear=1\ndipper.hwMin=0\ndipper.hwMax=2147483647\ndipper.zeroHw=0\n"
    "tempAir.shMin=0\ntempAir.shMax=65535\ntempAir.hwMin=0\ntempAir.hwMax=65535\n"
    "tempWater.shMin=0\ntempWater.shMax=65535\ntempWater.hwMin=0\ntempWater.hwMax=65535\n"
    "dipperRotator.ring0.ringPos=0\n"
    "dipperRotator.gear=1\ndipperRotator.hwMin=0\ndipperRotator.hwMax=2147483647\ndipperRotator.zeroHw=0\n"
    "rotationSpeed.shMin=0\nrotationSpeed.shMax=65535\nrotationSpeed.hwMin=0\nrotationSpeed.hwMax=65535\n"
    "doser.syringeDiameter=15.4\ndoser.vintStep=1\ndoser.gear=1\ndoser.hwMin=0\ndoser.hwMax=2147483647\n"
    "doser.zeroHw=0\n"
    "doser2.syringeDiameter=15.4\ndoser2.vintStep=1\ndoser2.gear=1\ndoser2.hwMin=0\ndoser2.hwMax=2147483647\n"
    "doser2.zeroHw=0\n"
    "doserBallance.shMin=0\ndoserBallance.shMax=65535\ndoserBallance.hwMin=0\ndoserBallance.hwMax=65535\n"
    "tape.spindleDiameter=25\ntape.gear=1\ntape.hwMin=0\ntape.hwMax=2147483647\ntape.zeroHw=0\n"
    "rotatingBarrier.gear=1\nrotatingBarrier.hwMin=0\nrotatingBarrier.hwMax=2147483647\nrotatingBarrier.zeroHw=0\n"
    "ADCPlate.k=1\n"
    "doserADCPlate.k=1\n"
    "surface.length=1\nsurface.squareMin=0\nsurface.squareMax=100\n"
    "diskDipper.gear=1\ndiskDipper.hwMin=0\ndiskDipper.hwMax=2147483647\ndiskDipper.zeroHw=0\n"
    "cylDipper.gear=1\ncylDipper.hwMin=0\ncylDipper.hwMax=2147483647\ncylDipper.zeroHw=0\n"
    "perilstaticPump.flowCoeff=1\nperilstaticPump.gear=1\nperilstaticPump.hwMin=0\n"
    "perilstaticPump.hwMax=2147483647\nperilstaticPump.zeroHw=0\n";

// A calibration set bound to a settings file, as the main window sets it up.
std::unique_ptr<TCalibrateParam> LoadedFrom(const std::string& File)
{
    auto param = std::make_unique<TCalibrateParam>();
    param->fileName = File;
    param->LoadFromFile();
    return param;
}

}  // namespace

TEST(CalibrateParam, HoldsTheTwentyUnitsInOrder)
{
    TCalibrateParam param;
    EXPECT_EQ(param.Section(), "CalibrateParam");
    std::vector<std::string> names;
    for (ICalibrateUnit* unit : param.Units()) names.push_back(unit->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"ballance",      "barrier1",        "barrier2",  "dipper",
                                               "tempAir",       "tempWater",       "revolver",  "dipperRotator",
                                               "rotationSpeed", "doser",           "doser2",    "doserBallance",
                                               "tape",          "rotatingBarrier", "ADCPlate",  "doserADCPlate",
                                               "surface",       "diskDipper",      "cylDipper", "perilstaticPump"}));
    EXPECT_EQ(param.Units()[0], &param.ballance);
    EXPECT_EQ(param.Units()[16], &param.surface);
    // the surface works through the set's own barriers
    param.barrier1.SetZeroHw(123);
    EXPECT_EQ(param.surface.AreaToPosition(param.surface.GetSquareMax()), 123);
}

TEST(CalibrateParam, FreshFileHoldsExactlyTheWrittenKeysAfterExit)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    {
        auto param = LoadedFrom(file);
        EXPECT_EQ(param->InputFlowMinInterval, 100);
        EXPECT_EQ(param->InputFlowInterval, 300);
        EXPECT_EQ(param->FBSensetivityK, 1);
        EXPECT_TRUE(param->BadKeys().empty());
        EXPECT_FALSE(FileExists(file));  // loading writes nothing
    }
    EXPECT_EQ(ReadFileText(file), FreshSection);
}

TEST(CalibrateParam, StoreWritesAtOnceAndExitSavesOnlyOnce)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    auto param = LoadedFrom(file);
    param->ballance.SetShMax(72.8);
    param->SaveToFile();
    EXPECT_EQ(TIniFile(file).ReadString("CalibrateParam", "ballance.shMax", ""), "72.8");
    param->dipperRotator.SetRingPos(0, 4321);
    param->SaveAtExit();
    EXPECT_EQ(TIniFile(file).ReadString("CalibrateParam", "dipperRotator.ring0.ringPos", ""), "4321");
    // once saved at exit, the destructor leaves the file to whoever comes next
    TIniFile(file).WriteString("CalibrateParam", "dipperRotator.ring0.ringPos", "1");
    param.reset();
    EXPECT_EQ(TIniFile(file).ReadString("CalibrateParam", "dipperRotator.ring0.ringPos", ""), "1");
}

TEST(CalibrateParam, NeverLoadedWritesNothingAtExit)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[CalibrateParam]\nballance.shMax=72.8\n");
    {
        TCalibrateParam param;
        param.fileName = file;  // set up, but the run ended before the calibration was read
    }
    EXPECT_EQ(ReadFileText(file), "[CalibrateParam]\nballance.shMax=72.8\n");
}

TEST(CalibrateParam, ReadsStoredValuesWithPointOrCommaAndTheExtraKeys)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file,
                  "[Common]\r\nDeviceType=ZEL\r\n"
                  "[CalibrateParam]\r\n"
                  "ballance.shMin=12,5\r\nballance.shMax=72.8\r\nballance.hwMin=100\r\nballance.hwMax=3000\r\n"
                  "barrier1.zeroHw=1000\r\nbarrier1.vintStep=2\r\n"
                  "revolver.countRings=2\r\nrevolver.ring1.countCells=12\r\nrevolver.ring2.countCells=8\r\n"
                  "dipperRotator.countRings=1\r\ndipperRotator.ring1.ringPos=5000\r\n"
                  "surface.squareMax=600\r\nsurface.length=10\r\n"
                  "InputFlowMinInterval=50\r\nInputFlowInterval=250\r\nFBSensetivityK=2,5\r\n");
    auto param = LoadedFrom(file);
    EXPECT_DOUBLE_EQ(param->ballance.GetShMin(), 12.5);
    EXPECT_DOUBLE_EQ(param->ballance.GetK(), (72.8 - 12.5) / 2900);
    EXPECT_EQ(param->barrier1.ShToHw(1), 1200);
    EXPECT_EQ(param->revolver.GetTotalCells(), 20);
    EXPECT_EQ(param->dipperRotator.GetRingPos(1), 5000);
    EXPECT_EQ(param->surface.AreaToPosition(500), 1000 + 50 * 200);
    EXPECT_EQ(param->InputFlowMinInterval, 50);
    EXPECT_EQ(param->InputFlowInterval, 250);
    EXPECT_EQ(param->FBSensetivityK, 2.5);
    EXPECT_TRUE(param->BadKeys().empty());
    param.reset();
    // the three extra keys are read only; the stored texts of the units come back the same
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("CalibrateParam", "FBSensetivityK", ""), "2,5");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.shMin", ""), "12.5");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.hwMax", ""), "3000");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "revolver.countRings", ""), "2");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "dipperRotator.ring1.ringPos", ""), "5000");
    EXPECT_EQ(ini.ReadString("Common", "DeviceType", ""), "ZEL");
}

TEST(CalibrateParam, OneBadKeyKeepsEveryOtherUnitThroughLoadAndExitSave)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file,
                  "[CalibrateParam]\n"
                  "ballance.shMax=72.8\nballance.hwMin=100\nballance.hwMax=3000\n"
                  "barrier1.hwMax=88000\nbarrier1.zeroHw=1500\n"
                  "barrier2.vintStep=1..5\n"  // the bad key
                  "barrier2.hwMax=87000\nbarrier2.zeroHw=1400\n"
                  "dipper.zeroHw=-20\n"
                  "doser.syringeDiameter=11.2\n"
                  "ADCPlate.k=0.004\n"
                  "surface.squareMax=600\n"
                  "perilstaticPump.flowCoeff=0.35\n"
                  "InputFlowInterval=x\n");
    {
        auto param = LoadedFrom(file);
        EXPECT_EQ(param->BadKeys(),
                  (std::vector<std::string>{"CalibrateParam/barrier2.vintStep", "CalibrateParam/InputFlowInterval"}));
        EXPECT_EQ(param->barrier2.GetVintStep(), 1);
        EXPECT_EQ(param->barrier2.GetHwMax(), 87000);
        EXPECT_EQ(param->barrier2.GetZeroHw(), 1400);
        EXPECT_EQ(param->dipper.GetZeroHw(), -20);
        EXPECT_EQ(param->doser.GetSyringeDiameter(), 11.2);
        EXPECT_EQ(param->ADCPlate.GetK(), 0.004);
        EXPECT_EQ(param->surface.GetSquareMax(), 600);
        EXPECT_EQ(param->perilstaticPump.GetFlowCoeff(), 0.35);
        EXPECT_EQ(param->InputFlowInterval, 300);
    }
    TIniFile ini(file);
    const struct {
        const char* key;
        const char* text;
    } kept[] = {
        {"ballance.shMax", "72.8"},  {"ballance.hwMin", "100"},    {"ballance.hwMax", "3000"},
        {"barrier1.hwMax", "88000"}, {"barrier1.zeroHw", "1500"},  {"barrier2.hwMax", "87000"},
        {"barrier2.zeroHw", "1400"}, {"dipper.zeroHw", "-20"},     {"doser.syringeDiameter", "11.2"},
        {"ADCPlate.k", "0.004"},     {"surface.squareMax", "600"}, {"perilstaticPump.flowCoeff", "0.35"},
        {"InputFlowInterval", "x"},
    };
    for (const auto& k : kept) EXPECT_EQ(ini.ReadString("CalibrateParam", k.key, ""), k.text) << k.key;
    EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier2.vintStep", ""), "1");
}

// Every unit whose calibration is a line through two stored points: a stored line whose two
// readings or two values coincide is not used. The unit keeps the default line (a reading
// converts as it would uncalibrated, never by a slope left from elsewhere), the others load
// as stored, the unit is named once, and the file keeps what it holds.
TEST(CalibrateParam, AStoredLineOfTwoEqualPointsIsNotUsedAndIsNamedOnce)
{
    struct Case {
        const char* Unit;
        double Points[4];  // shMin, shMax, hwMin, hwMax
        const char* Reason;
    };
    const Case cases[] = {
        {"ballance", {0, 72.8, 8790, 8790}, "readings"},      {"ballance", {72.8, 72.8, 4016, 11296}, "values"},
        {"doserBallance", {0, 72.8, 8790, 8790}, "readings"}, {"tempAir", {0, 1000, 500, 500}, "readings"},
        {"tempWater", {250, 250, 0, 1000}, "values"},         {"rotationSpeed", {0, 10, 7, 7}, "readings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Unit) + " " + c.Reason);
        TTempDir dir;
        const std::string file = dir.File("zel.ini");
        const double* points = c.Points;
        const char* keys[] = {"shMin", "shMax", "hwMin", "hwMax"};
        std::string text = "[CalibrateParam]\n";
        for (int i = 0; i < 4; ++i) {
            char value[40];
            std::snprintf(value, sizeof value, "%.15g", points[i]);
            text += std::string(c.Unit) + "." + keys[i] + "=" + value + "\n";
        }
        // A sound neighbour on the same line's class loads as stored.
        const std::string neighbour = std::string(c.Unit) == "doserBallance" ? "ballance" : "doserBallance";
        text += neighbour + ".shMin=0\n" + neighbour + ".shMax=72.8\n" + neighbour + ".hwMin=4016\n" + neighbour +
                ".hwMax=11296\n";
        WriteFileText(file, text);
        {
            auto param = LoadedFrom(file);
            TClbLineUnit* unit = nullptr;
            for (ICalibrateUnit* each : param->Units())
                if (each->GetName() == c.Unit) unit = dynamic_cast<TClbLineUnit*>(each);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->GetShMin(), 0);
            EXPECT_EQ(unit->GetShMax(), 65535);
            EXPECT_EQ(unit->GetHwMin(), 0);
            EXPECT_EQ(unit->GetHwMax(), 65535);
            EXPECT_EQ(unit->GetK(), 1);
            EXPECT_NE(unit->LoadFault().find(c.Reason), std::string::npos) << unit->LoadFault();
            TClbBallance& sound = neighbour == "ballance" ? param->ballance : param->doserBallance;
            EXPECT_EQ(sound.GetHwMax(), 11296);
            EXPECT_TRUE(sound.LoadFault().empty());
            const std::vector<std::string> unsound = param->TakeUnsoundUnits();
            ASSERT_EQ(unsound.size(), 1u);
            EXPECT_EQ(unsound[0].rfind("\"" + std::string(c.Unit) + "\": ", 0), 0u) << unsound[0];
            EXPECT_TRUE(param->TakeUnsoundUnits().empty());
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(TIniFile(file).ReadFloat("CalibrateParam", std::string(c.Unit) + "." + keys[i], -1), points[i]);
    }
}

TEST(CalibrateParam, SavesBesideTheProgramsOwnSettingsObject)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    TIniFile program(file);  // held open for the whole run, as the program's IniFile is
    program.WriteString("Common", "DeviceType", "LBL");
    auto param = LoadedFrom(file);
    program.WriteInteger("FMain", "Left", 10);
    param->tape.SetZeroHw(5);
    param->SaveToFile();
    program.WriteInteger("FMain", "Top", 20);
    param.reset();
    EXPECT_EQ(program.ReadString("Common", "DeviceType", ""), "LBL");
    EXPECT_EQ(program.ReadInteger("FMain", "Left", 0), 10);
    EXPECT_EQ(program.ReadInteger("FMain", "Top", 0), 20);
    EXPECT_EQ(program.ReadString("CalibrateParam", "tape.zeroHw", ""), "5");
    EXPECT_EQ(program.ReadSections(), (std::vector<std::string>{"Common", "FMain", "CalibrateParam"}));
}

// The global set is destroyed with the program's statics, after the platform; it must
// not write from there. (Its save runs while the application object goes.)
TEST(CalibrateParamDeathTest, GlobalWritesNothingAtStaticDestruction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start, so the file is one both see: in a
    // folder of the test's own name under the working folder, not in a fresh temporary
    // folder; the folder goes with all the writer left beside the file (its lock).
    const std::string file = DeathTestFolder() + "/Calibrateparam_exit_test.ini";
    EXPECT_EXIT(
        {
            CalibrateParam.fileName = file;
            CalibrateParam.LoadFromFile();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(FileExists(file));
    std::filesystem::remove_all(DeathTestFolder());
}

TEST(CalibrateParamDeathTest, GlobalSavesWhileTheApplicationObjectGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = DeathTestFolder() + "/Calibrateparam_shutdown_test.ini";
    EXPECT_EXIT(
        {
            CalibrateParam.fileName = file;
            CalibrateParam.LoadFromFile();
            CalibrateParam.barrier1.SetZeroHw(77);
            // The program's end: the application object goes (the child never returns to
            // the test main, which would destroy it again), then the statics.
            Application->~TApplication();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(TIniFile(file).ReadString("CalibrateParam", "barrier1.zeroHw", ""), "77");
    EXPECT_EQ(TIniFile(file).ReadSection("CalibrateParam").size(), 79u);
    std::filesystem::remove_all(DeathTestFolder());
}

// The program on the folder named by ZEL_PROGRAM_FOLDER, as the test of two programs
// starts it: its calibration is read at start as the main window reads it; "balance
// VALUE" sets the main balance's upper tension, "zero STEPS" barrier 1's zero, "store"
// is "Store calibrate". Its end is the program's end, with the save at exit.
TEST(CalibrateParamProgram, DISABLED_OnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the test of two programs only";
    CalibrateParam.fileName = std::string(Folder) + "zel.ini";
    CalibrateParam.LoadFromFile();
    std::string Line;
    while (NextCommand(Line)) {
        std::istringstream In(Line);
        std::string Word;
        double Value = 0;
        In >> Word >> Value;
        if (Word == "balance") CalibrateParam.ballance.SetShMax(Value);
        if (Word == "zero") CalibrateParam.barrier1.SetZeroHw(Value);
        if (Word == "store") CalibrateParam.SaveToFile();
        AnswerCommand(std::to_string(CalibrateParam.ballance.GetShMax()));
    }
}

// The lab runs the program twice on one program folder. What one stores is not written
// over by the other, which only writes what it changed itself, also at its end.
TEST(CalibrateParam, TwoProgramsOnOneFolderKeepEachOthersCalibration)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file, "[CalibrateParam]\nballance.shMax=72\nbarrier1.zeroHw=100\ntape.zeroHw=7\n");
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_PROGRAM_FOLDER", dir.Path()}};
    TSecondProgram first("CalibrateParamProgram.DISABLED_OnTheFolder", folder);
    TSecondProgram second("CalibrateParamProgram.DISABLED_OnTheFolder", folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    std::string shown;
    // Both have read the calibration before either changes it.
    ASSERT_TRUE(first.Run("read", &shown));
    EXPECT_EQ(std::stod(shown), 72);
    ASSERT_TRUE(second.Run("read", &shown));
    EXPECT_EQ(std::stod(shown), 72);
    // The first stores a balance calibration and ends.
    ASSERT_TRUE(first.Run("balance 80"));
    ASSERT_TRUE(first.Run("store"));
    EXPECT_EQ(TIniFile(file).ReadString("CalibrateParam", "ballance.shMax", ""), "80");
    EXPECT_EQ(first.End(), 0);
    // The second, running since before, changes only barrier 1's zero and ends later.
    ASSERT_TRUE(second.Run("zero 250"));
    EXPECT_EQ(second.End(), 0);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.shMax", ""), "80");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier1.zeroHw", ""), "250");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "tape.zeroHw", ""), "7");
    // What neither program had in the file is there after the first run, as always.
    EXPECT_EQ(ini.ReadSection("CalibrateParam").size(), 79u);
}

// A run that changed nothing writes nothing over what the file holds; a key it cannot read
// is written as the run has it.
TEST(CalibrateParam, ExitSaveWritesWhatChangedAndWhatTheFileLacks)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    auto param = LoadedFrom(file);
    param->SaveToFile();
    // Another program stores its calibration meanwhile, and a key is damaged by hand.
    TIniFile other(file);
    other.WriteString("CalibrateParam", "ballance.shMax", "80");
    other.WriteString("CalibrateParam", "dipper.zeroHw", "x");
    param->barrier2.SetZeroHw(33);
    param.reset();
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.shMax", ""), "80");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier2.zeroHw", ""), "33");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "dipper.zeroHw", ""), "0");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier2.hwMin", ""), "0");
}

// The program's end holds every write of the settings file until its windows are closed,
// then writes once under the file's lock. Whether a key was changed here is judged then,
// against the file as it is: another program's calibration stored meanwhile stays, on a
// fresh file (this program's value is the default it loaded) as on one that held the key.
TEST(CalibrateParam, AKeyNotChangedHereIsJudgedWhenTheEndsWriteReachesTheFile)
{
    for (const char* start : {"", "[CalibrateParam]\nballance.shMax=72\n"}) {
        SCOPED_TRACE(*start ? "present" : "fresh");
        TTempDir dir;
        const std::string file = dir.File("zel.ini");
        WriteFileText(file, start);
        auto param = LoadedFrom(file);
        param->barrier2.SetZeroHw(33);
        EXPECT_TRUE(TIniFile(file).WriteInOneGo([&] {
            param->SaveAtExit();
            // Another program ends meanwhile with the balance calibration it changed.
            WriteFileText(file, "[CalibrateParam]\nballance.shMax=80\n");
        }));
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.shMax", ""), "80");
        EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier2.zeroHw", ""), "33");
        EXPECT_EQ(ini.ReadSection("CalibrateParam").size(), 79u);
    }
}

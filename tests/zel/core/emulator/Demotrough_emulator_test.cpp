// The demonstration trough the end-to-end tests describe to the program is the one the
// start script describes to the operator's: the same calibration, key for key; and its
// doser and pump dose as the emulator's do.
#include <cstdlib>

#include "DemoSettings.h"
#include "tools/trough-emulator/TroughModel.h"
#include "zel/core/ClbTestSupport.h"
#include "zel/core/EmulatorProgramFixture.h"

namespace {

TEST(DemonstrationTrough, TheTestsCalibrationIsTheStartScripts)
{
    const auto script = DemoSettings()["CalibrateParam"];
    const auto tests = ReadIniSections(TEmulatorProgramFixture::DemoTroughSettings())["CalibrateParam"];
    ASSERT_FALSE(script.empty());
    for (const auto& [key, value] : script) {
        const auto found = tests.find(key);
        ASSERT_NE(found, tests.end()) << key << " is not in the tests' calibration";
        EXPECT_DOUBLE_EQ(std::atof(found->second.c_str()), std::atof(value.c_str())) << key;
    }
    for (const auto& [key, value] : tests) EXPECT_TRUE(script.count(key)) << key << " is not in the start script's";
}

// The millilitres film preparation injects are the emulator's: the start script's doser
// and pump take as many steps for one millilitre as the emulator's inject it with.
TEST(DemonstrationTrough, TheDoserAndThePumpDoseAsTheEmulatorsDo)
{
    const TIniSections script = DemoSettings();
    ASSERT_TRUE(script.count("CalibrateParam"));
    std::string keys;
    for (const auto& [key, value] : script.at("CalibrateParam")) keys += key + "=" + value + "\n";
    TDoser doser;
    LoadUnit(doser, "doser", keys);
    TPeristalticPump pump;
    LoadUnit(pump, "perilstaticPump", keys);
    EXPECT_NEAR(doser.ShToHwDelta(1), TTroughModel::DoserStepsPerMl, 1e-6);
    EXPECT_NEAR(pump.ShToHwDelta(1), TTroughModel::PumpStepsPerMl, 1e-6);
}

}  // namespace

// The demonstration trough the end-to-end tests describe to the program is the one the
// start script describes to the operator's: the same calibration, key for key.
#include <cstdlib>

#include "DemoSettings.h"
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

}  // namespace

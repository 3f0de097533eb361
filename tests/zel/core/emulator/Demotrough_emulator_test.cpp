// The demonstration trough the end-to-end tests describe to the program is the one the
// start script describes to the operator's: the same calibration, key for key.
#include <cstdlib>
#include <map>
#include <sstream>

#include "zel/core/EmulatorProgramFixture.h"

namespace {

using TSections = std::map<std::string, std::map<std::string, std::string>>;

TSections ReadSections(const std::string& Text)
{
    TSections sections;
    std::istringstream in(Text);
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[')
            current = line.substr(1, line.find(']') - 1);
        else if (line.find('=') != std::string::npos)
            sections[current][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return sections;
}

TEST(DemonstrationTrough, TheTestsCalibrationIsTheStartScripts)
{
    TTempDir dir;
    const std::string ini = dir.File("zel.ini");
    const std::string command =
        "bash -c 'source \"" + SourceDir() + "tools/demo-settings.sh\" && zel_demo_settings \"" + ini + "\" /dev/null'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto script = ReadSections(ReadFileText(ini))["CalibrateParam"];
    const auto tests = ReadSections(TEmulatorProgramFixture::DemoTroughSettings())["CalibrateParam"];
    ASSERT_FALSE(script.empty());
    for (const auto& [key, value] : script) {
        const auto found = tests.find(key);
        ASSERT_NE(found, tests.end()) << key << " is not in the tests' calibration";
        EXPECT_DOUBLE_EQ(std::atof(found->second.c_str()), std::atof(value.c_str())) << key;
    }
    for (const auto& [key, value] : tests) EXPECT_TRUE(script.count(key)) << key << " is not in the start script's";
}

}  // namespace

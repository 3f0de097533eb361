// The start script's settings of a fresh program folder describe the trough the emulator
// models: every drive the emulator moves takes its speed codes in steps per second, both
// balance lines read clean water's 72.8 mN/m at the emulator's clean-surface counts with
// its counts per mN/m, and the calibration the emulator keeps for "Get calibrate from
// device" is that same line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "DemoSettings.h"
#include "Emulator.h"
#include "HexText.h"
#include "TroughModel.h"
#include "TestSupport.h"

namespace {

// The keys of one section of the start script's settings (the script runs once).
std::map<std::string, std::string> DemoSection(const std::string& Section)
{
    static const TIniSections sections = DemoSettings();
    const auto found = sections.find(Section);
    return found == sections.end() ? std::map<std::string, std::string>{} : found->second;
}

TEST(DemonstrationSettings, EveryDriveTakesStepsPerSecond)
{
    std::map<std::string, std::string> keys = DemoSection("CalibrateParam");
    for (const char* drive : {"barrier1", "barrier2", "dipper", "doser", "doser2", "perilstaticPump", "rotatingBarrier",
                              "tape", "diskDipper", "cylDipper", "revolver", "dipperRotator"}) {
        SCOPED_TRACE(drive);
        const std::string name = drive;
        // code = uSteps · FclkDivide · steps per second / Fclk, without the timer's form.
        EXPECT_EQ(keys[name + ".Fclk"], "1");
        EXPECT_EQ(keys[name + ".FclkDivide"], "1");
        EXPECT_EQ(keys[name + ".uSteps"], "1");
        EXPECT_EQ(keys[name + ".old"], "0");
    }
    EXPECT_EQ(DemoSection("ManualControl2")["old"], "0");
}

TEST(DemonstrationSettings, BothBalancesReadCleanWaterAndTheEmulatorKeepsThatLine)
{
    std::map<std::string, std::string> keys = DemoSection("CalibrateParam");
    TTroughEmulator emulator{TEmulatorOptions{}};
    std::string out;
    emulator.Write = [&out](const std::string& Bytes) { out += Bytes; };
    emulator.Log = [](const std::string&) {};
    const std::string query = "02 08";
    const std::string frame = "@" + SumDigits(query) + " " + query + "$" + std::string(1, '\0');
    emulator.Received(frame.data(), frame.size(), 1000000);
    for (const char* balance : {"ballance", "doserBallance"}) {
        SCOPED_TRACE(balance);
        const std::string name = balance;
        const double shMin = std::atof(keys[name + ".shMin"].c_str()), shMax = std::atof(keys[name + ".shMax"].c_str());
        const double hwMin = std::atof(keys[name + ".hwMin"].c_str()), hwMax = std::atof(keys[name + ".hwMax"].c_str());
        // Clean water at 20 °C: 72.8 mN/m at the counts of a clean surface, and the line's
        // slope is the balance's counts per mN/m.
        EXPECT_DOUBLE_EQ(hwMax, TTroughModel::CleanSurfaceCounts);
        EXPECT_DOUBLE_EQ(shMax, 72.8);
        EXPECT_DOUBLE_EQ((hwMax - hwMin) / (shMax - shMin), TTroughModel::CountsPerMilliNewton);
        // The stored record: counts and tenths of mN/m at both ends.
        const std::string record =
            Hex8(static_cast<std::uint32_t>(hwMin)) + " " + Hex8(static_cast<std::uint32_t>(shMin * 10 + 0.5)) + " " +
            Hex8(static_cast<std::uint32_t>(hwMax)) + " " + Hex8(static_cast<std::uint32_t>(shMax * 10 + 0.5));
        EXPECT_NE(out.find("KOK!" + record + "$"), std::string::npos) << out;
    }
}

// The doser, the rotating barrier and the tape are described with every speed the
// emulator's drives run: the calibration's slowest speed is one step a second and its
// fastest the widest code, and the model runs a drive at exactly those.
TEST(DemonstrationSettings, TheAccessoryDrivesRunEverySpeedTheEmulatorsDrivesRun)
{
    std::map<std::string, std::string> keys = DemoSection("CalibrateParam");
    for (const char* drive : {"doser", "rotatingBarrier", "tape"}) {
        SCOPED_TRACE(drive);
        const std::string name = drive;
        // Motor revolutions a second of steps per second: steps per revolution x microsteps.
        const double steps = std::atof(keys[name + ".numStepsPerOborot"].c_str());
        ASSERT_GT(steps, 0);
        EXPECT_NEAR(std::atof(keys[name + ".minSpeed"].c_str()) * steps, TTroughModel::SlowestStepsPerSecond, 1e-9);
        EXPECT_NEAR(std::atof(keys[name + ".maxSpeed"].c_str()) * steps, TTroughModel::FastestStepsPerSecond, 1e-6);
    }
    // The tape's speed word (01 0C) at the slowest and the fastest: the tape runs its steps
    // per second for ten seconds of model time.
    for (const auto& [code, expected] : {std::pair<std::uint32_t, double>{1, 1}, {65535, 65535}}) {
        SCOPED_TRACE(code);
        TTroughModelOptions options;
        std::int64_t now = 1000000;
        TTroughModel model(options, now);
        model.Send = [](const std::string&) {};
        model.SetParameter(0x01, 0x0C, code);
        model.Move(TTroughModel::Tape, true, 0, now);
        const double start = model.Position(TTroughModel::Tape);
        now += 10000000;
        model.Advance(now);
        EXPECT_NEAR(model.Position(TTroughModel::Tape) - start, 10 * expected, 1e-6 * expected);
    }
}

// A fresh tape deposition and rinse window carries: its tape runs and its rotating barrier
// turns, so a START records rather than ending at once with nothing carried.
TEST(DemonstrationSettings, TapeAndRinseRatesCarry)
{
    std::map<std::string, std::string> keys = DemoSection("TDARCtrl");
    EXPECT_GT(std::atof(keys["tape.speed"].c_str()), 0) << keys["tape.speed"];
    EXPECT_GT(std::atof(keys["rotbar.speed"].c_str()), 0) << keys["rotbar.speed"];
}

// The rings the start script describes are the emulator's: the cells of each ring and the
// dipper rotator's position over the trough and over each ring; the solution spread is
// the emulator's.
TEST(DemonstrationSettings, DescribeTheEmulatorsRevolverAndSpreadFilm)
{
    std::map<std::string, std::string> keys = DemoSection("CalibrateParam");
    EXPECT_EQ(keys["revolver.countRings"], std::to_string(TTroughModel::RingCount));
    EXPECT_EQ(keys["dipperRotator.countRings"], std::to_string(TTroughModel::RingCount));
    for (int ring = 0; ring <= TTroughModel::RingCount; ++ring) {
        SCOPED_TRACE(ring);
        const std::string name = ".ring" + std::to_string(ring) + ".";
        EXPECT_EQ(keys["dipperRotator" + name + "ringPos"], std::to_string(TTroughModel::RingRotatorSteps[ring]));
        if (ring > 0) {
            EXPECT_EQ(keys["revolver" + name + "countCells"], std::to_string(TTroughModel::RingCells[ring - 1]));
        }
    }
    std::map<std::string, std::string> solution = DemoSection("ExpSetupForm");
    const TTroughModelOptions emulator;
    EXPECT_DOUBLE_EQ(std::atof(solution["Aliquot"].c_str()) * 1000, emulator.SpreadMicrolitres);
    EXPECT_DOUBLE_EQ(std::atof(solution["M_ind0"].c_str()), emulator.MolarMassGPerMol);
}

}  // namespace

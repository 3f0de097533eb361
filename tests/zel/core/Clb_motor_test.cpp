// The motor family: positions, speeds and speed codes of every stage, with factors other
// than 1 so that a factor applied twice or skipped shows, and the keys of each class.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include "TestSupport.h"
#include "zel/core/ClbTestSupport.h"
#include "zel/core/Clb_motor.h"
#include "zel/core/Clbmath.h"

namespace {

// Quiet NaN and infinity stand in the case tables for readings that no window should produce; each
// conversion below must still give a defined code or speed for them.
constexpr double MotorNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double MotorInf = std::numeric_limits<double>::infinity();

// Speed code of a motor speed in motor revolutions per minute (default motor).
double MotorCode(double MotorRevPerMin)
{
    // A fresh motor, loaded from no file, so the code is that of the class defaults: the timer
    // reload form at 400 steps a revolution.
    TMotor motor;
    return motor.SpeedToCode(MotorRevPerMin);
}

}  // namespace

TEST(Motor, DefaultSpeedCodes)
{
    TMotor motor;
    // 60 rpm is 1 revolution or 400 steps a second, which takes 115200 / 400 = 288 ticks, sent as
    // 65536 - 288 = 65248.
    EXPECT_EQ(motor.SpeedToCode(60), 65248);
    EXPECT_EQ(motor.CodeToSpeed(65248), 60);
    // The default range 0.6 to 120 rpm is 4 to 800 steps a second: 28800 ticks gives 65536 - 28800
    // = 36736 and 144 ticks gives 65392.
    EXPECT_EQ(motor.GetMinSpeedCode(), 36736);
    EXPECT_EQ(motor.GetMaxSpeedCode(), 65392);
    EXPECT_EQ(motor.GetMinSpeed(), 0.6);
    EXPECT_EQ(motor.GetMaxSpeed(), 120);
    EXPECT_EQ(motor.RevPerSecToCode(1), 65248);
    EXPECT_EQ(motor.CodeToRevPerSec(65248), 1);
    EXPECT_EQ(motor.MotorRevPerMinToCode(60), 65248);
    EXPECT_EQ(motor.CodeToMotorRevPerMin(65248), 60);
    EXPECT_EQ(motor.MotorRevPerSecToCode(2), 65392);
    EXPECT_EQ(motor.CodeToMotorRevPerSec(65392), 2);
}

TEST(Motor, TimerReloadCodesAtTheEndsAndAcrossThe16BitWrap)
{
    // 115200 / steps-per-second timer ticks per microstep with the default clock
    TMotor motor;
    // A step rate and the timer reload code it must give.
    struct Case {
        double stepsPerSec;
        double code;
    };
    const Case cases[] = {
        {0, 0},     // standing still
        {-400, 0},  // no such speed
        {MotorNaN, 0},
        {400, 65248},     // 288 ticks
        {115200, 65535},  // 1 tick: the fastest code
        {230400, 65535},  // half a tick: held at the fastest, not 0
        {1e300, 65535},
        {MotorInf, 0},          // no finite tick count
        {115200.0 / 65535, 1},  // 65535 ticks: the slowest code
        {115200.0 / 65536, 1},  // 65536 ticks would wrap to 0: held at the slowest
        {115200.0 / 65537, 1},  // would wrap to 65535, the fastest: held at the slowest
        {1e-300, 1},
    };
    // The stepsPerSec value is streamed after a failed check so that a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(motor.StepsPerSecToCode(c.stepsPerSec), c.code) << c.stepsPerSec;

    struct Back {
        double code;
        double stepsPerSec;
    };
    // Going back, code 0 and any code outside 1..65535 (65536, NaN) give 0 steps a second; code 1
    // is 65535 ticks, the slowest rate.
    const Back back[] = {{0, 0}, {65248, 400}, {65535, 115200}, {1, 115200.0 / 65535}, {MotorNaN, 0}, {65536, 0}};
    for (const Back& b : back) EXPECT_DOUBLE_EQ(motor.CodeToStepsPerSec(b.code), b.stepsPerSec) << b.code;
}

TEST(Motor, DirectCodesWithoutTheOldForm)
{
    TMotor motor;
    // With old=0 the code is the step rate in units of 115200 steps a second, rounded to the
    // nearest whole code and held at 65535.
    LoadUnit(motor, "m", "m.old=0\n");
    struct Case {
        double stepsPerSec;
        double code;
    };
    const Case cases[] = {
        {0, 0},
        {-5, 0},
        {MotorNaN, 0},
        {400, 0},
        {57599, 0},  // nearer code 0 than code 1
        {57600, 1},  // half a code rounds up
        {115199, 1},
        {115200, 1},
        {230400 + 1, 2},
        {115200.0 * 65535, 65535},
        {115200.0 * 65536, 65535},
        {1e300, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(motor.StepsPerSecToCode(c.stepsPerSec), c.code) << c.stepsPerSec;
    EXPECT_EQ(motor.CodeToStepsPerSec(0), 0);
    // 3 codes are 3 * 115200 = 345600 steps a second, with no wrap or reload arithmetic.
    EXPECT_EQ(motor.CodeToStepsPerSec(3), 345600);
    EXPECT_EQ(motor.CodeToStepsPerSec(MotorNaN), 0);
}

TEST(Motor, ZeroClockFactorsGiveCodeZeroBothWays)
{
    // Each of the three clock factors is zeroed alone, in both code forms, so a zero in any one of
    // them shows.
    for (const char* keys : {"m.Fclk=0\n", "m.FclkDivide=0\n", "m.uSteps=0\n", "m.Fclk=0\nm.old=0\n",
                             "m.FclkDivide=0\nm.old=0\n", "m.uSteps=0\nm.old=0\n"}) {
        TMotor motor;
        LoadUnit(motor, "m", keys);
        // A zero factor gives code 0 (standing) rather than a division by zero, and the way back
        // gives speed 0.
        EXPECT_EQ(motor.StepsPerSecToCode(400), 0) << keys;
        EXPECT_EQ(motor.SpeedToCode(60), 0) << keys;
        EXPECT_EQ(motor.CodeToSpeed(65248), 0) << keys;
        EXPECT_EQ(motor.CodeToSpeed(3), 0) << keys;
    }
}

TEST(Motor, ZeroStepsPerRevolutionStandsForTheDefault)
{
    TMotor motor;
    LoadUnit(motor, "m", "m.numStepsPerOborot=0\n");
    // The stored 0 is replaced by 400, so 800 steps are 2 revolutions and no conversion divides by
    // zero.
    EXPECT_EQ(motor.GetNumStepsPerOborot(), 400);
    EXPECT_EQ(motor.HwToSh(800), 2);
}

TEST(Motor, NormalizeSpeedBringsTheSpeedOntoARunnableCode)
{
    TMotor motor;
    struct Case {
        double speed;
        double normal;
        bool changed;
    };
    // Each case is an input speed, the speed it becomes and whether NormalizeSpeed reports a
    // change: below the range goes to 0.6, above it or NaN to 120.
    const Case cases[] = {{150, 120, true},      {120, 120, false}, {0, 0.6, true},    {-7, 0.6, true},
                          {MotorNaN, 120, true}, {60, 60, false},   {1e300, 120, true}};
    for (const Case& c : cases) {
        double speed = c.speed;
        EXPECT_EQ(motor.NormalizeSpeed(&speed), c.changed) << c.speed;
        EXPECT_DOUBLE_EQ(speed, c.normal) << c.speed;
    }
    // a speed between two codes moves to the code's speed
    double speed = 61;
    EXPECT_TRUE(motor.NormalizeSpeed(&speed));
    // The expected speed is the one of the rounded code, so a change shows even when the value
    // already lies inside the range.
    EXPECT_DOUBLE_EQ(speed, motor.CodeToSpeed(std::floor(motor.SpeedToCode(61) + 0.5)));
    EXPECT_NE(speed, 61);
    // A null pointer is refused with false and is never written through.
    EXPECT_FALSE(motor.NormalizeSpeed(nullptr));
}

TEST(Motor, ZeroOffsetMovesPositionsButNotDeltasOrLimits)
{
    TMotor motor;
    motor.SetZeroHw(1000);
    EXPECT_EQ(motor.GetZeroHw(), 1000);
    // zeroHw shifts absolute positions only: 1 revolution is 400 steps, plus the offset of 1000.
    EXPECT_EQ(motor.ShToHw(1), 1400);
    EXPECT_EQ(motor.HwToSh(1400), 1);
    EXPECT_EQ(motor.ShToHwDelta(1), 400);
    EXPECT_EQ(motor.HwToShDelta(400), 1);
    motor.SetHwMin(400);
    motor.SetHwMax(4000);
    // The limits convert without the zero offset: 400 / 400 = 1 and 4000 / 400 = 10, not (400 -
    // 1000) / 400.
    EXPECT_EQ(motor.GetShMin(), 1);
    EXPECT_EQ(motor.GetShMax(), 10);
    EXPECT_EQ(motor.GetShRange(), 9);
    EXPECT_EQ(motor.GetHwRange(), 3600);
    // A motor has no line slope, so its K reads 0.
    EXPECT_EQ(motor.GetK(), 0);
    motor.SetShMax(5);
    EXPECT_EQ(motor.GetHwMax(), 2000);
}

TEST(Motor, GearMultipliesRevolutionsOnce)
{
    TGear gear;
    // gear=2 gives two output revolutions per motor revolution: 200 steps an output revolution and
    // twice the motor's speeds.
    LoadUnit(gear, "g", "g.gear=2\n");
    EXPECT_EQ(gear.GetGear(), 2);
    EXPECT_EQ(gear.GetMaxSpeed(), 240);
    EXPECT_EQ(gear.GetMinSpeed(), 1.2);
    EXPECT_EQ(gear.SpeedToCode(240), MotorCode(120));
    EXPECT_EQ(gear.CodeToSpeed(MotorCode(60)), 120);
    // A shown position is in output revolutions, 400 / 2 = 200 steps each, applied once.
    EXPECT_EQ(gear.ShToHw(1), 200);
    EXPECT_EQ(gear.HwToSh(200), 1);
    // the revolution level is in output revolutions too, and scaled once
    EXPECT_EQ(gear.RevToSteps(1), 200);
    EXPECT_EQ(gear.StepsToRev(200), 1);
    EXPECT_EQ(gear.RevToHw(1), 200);
    EXPECT_EQ(gear.HwToRev(200), 1);
    EXPECT_EQ(gear.GetMaxRevPerMin(), 240);
    EXPECT_EQ(gear.GetMaxRevPerSec(), 4);
    // 2 output revolutions a second is 1 motor revolution a second, the same code 65248 as the
    // plain motor's 60 rpm.
    EXPECT_EQ(gear.RevPerSecToCode(2), 65248);
    EXPECT_EQ(gear.CodeToRevPerSec(65248), 2);
    EXPECT_EQ(gear.RevPerMinToCode(120), 65248);
    EXPECT_EQ(gear.CodeToRevPerMin(65248), 120);
    // the motor-level operations stay at the motor
    EXPECT_EQ(gear.MotorRevPerMinToCode(60), 65248);
    EXPECT_EQ(gear.CodeToMotorRevPerMin(65248), 60);
    EXPECT_EQ(gear.GetMaxSpeedCode(), 65392);
    double speed = 300;
    EXPECT_TRUE(gear.NormalizeSpeed(&speed));
    EXPECT_DOUBLE_EQ(speed, 240);
}

TEST(Motor, LinearMotionExamples)
{
    TLinearMotion motion;
    LoadUnit(motion, "barrier1", "barrier1.zeroHw=1000\n");
    EXPECT_EQ(motion.ShToHw(1), 1400);
    EXPECT_EQ(motion.HwToSh(1400), 1);
    EXPECT_EQ(motion.ShToHwDelta(1), 400);
    EXPECT_EQ(motion.HwToShDelta(400), 1);

    TLinearMotion screw;
    LoadUnit(screw, "dipper", "dipper.vintStep=2\n");
    const double hwMin = screw.GetHwMin();
    screw.SetShMax(100);
    // vintStep=2 is 2 mm a revolution, so 100 mm is 50 revolutions, 20000 steps; setting the upper
    // limit leaves the lower one alone.
    EXPECT_EQ(screw.GetHwMax(), 20000);
    EXPECT_EQ(screw.GetHwMin(), hwMin);
    EXPECT_EQ(screw.GetShMax(), 100);
}

// Each stage with gear 2 and its own factor F: one physical unit is N / (2 F) steps and a
// speed v is the motor speed v / (2 F). Called through the base pointer, as every window
// does.
TEST(Motor, EveryStageAppliesEachFactorExactlyOnce)
{
    struct Case {
        const char* name;
        // The factory returns the stage behind a TMotor pointer, so every call below goes through
        // the base class.
        std::function<std::unique_ptr<TMotor>()> make;
        std::string keys;
        double factor;  // physical units per output revolution
    };
    const double pi = std::numbers::pi;
    // The doser's factor is ml an output revolution: a 3 mm screw pitch times the syringe area pi
    // * 10 * 10 / 4 = 78.54 mm², divided by 1000, about 0.2356.
    const Case cases[] = {
        {"gear", [] { return std::make_unique<TGear>(); }, "", 1},
        {"screw", [] { return std::make_unique<TLinearMotion>(); }, "u.vintStep=3\n", 3},
        {"doser", [] { return std::make_unique<TDoser>(); }, "u.vintStep=3\nu.syringeDiameter=10\n",
         3 * (10 * pi * 10 * 0.25) / 1000},
        {"tape", [] { return std::make_unique<TTape>(); }, "u.spindleDiameter=20\n", 20 * pi},
        {"pump", [] { return std::make_unique<TPeristalticPump>(); }, "u.flowCoeff=0.5\n", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TMotor> unit = c.make();
        // The same gear, zero offset and limits for every stage, so only the stage's own factor
        // differs between cases.
        LoadUnit(*unit, "u", "u.gear=2\nu.zeroHw=-50\nu.hwMin=40\nu.hwMax=8000\n" + c.keys);
        // For example, for the pump with F = 0.5 this is 400 / (2 * 0.5) = 400 steps per physical
        // unit.
        const double perUnit = 400 / (2 * c.factor);  // steps per physical unit
        EXPECT_NEAR(unit->ShToHw(1.5), 1.5 * perUnit - 50, 1e-9);
        EXPECT_NEAR(unit->HwToSh(1.5 * perUnit - 50), 1.5, 1e-12);
        EXPECT_NEAR(unit->ShToHwDelta(1.5), 1.5 * perUnit, 1e-9);
        EXPECT_NEAR(unit->HwToShDelta(perUnit), 1, 1e-12);
        EXPECT_NEAR(unit->GetShMin(), 40 / perUnit, 1e-12);
        EXPECT_NEAR(unit->GetShMax(), 8000 / perUnit, 1e-9);
        EXPECT_NEAR(unit->GetShRange(), 7960 / perUnit, 1e-9);
        // The speed range scales up by gear and factor together: the motor's 0.6 to 120 rpm times
        // 2F.
        EXPECT_NEAR(unit->GetMaxSpeed(), 120 * 2 * c.factor, 1e-9);
        EXPECT_NEAR(unit->GetMinSpeed(), 0.6 * 2 * c.factor, 1e-12);
        // one motor revolution per second in the stage's units per minute
        const double oneMotorRevPerSec = 60 * 2 * c.factor;
        // The stage speed that is one motor revolution a second must give the same code as the
        // plain motor, 65248.
        EXPECT_EQ(unit->SpeedToCode(oneMotorRevPerSec), 65248);
        EXPECT_NEAR(unit->CodeToSpeed(65248), oneMotorRevPerSec, 1e-9);
        EXPECT_EQ(unit->SpeedToCode(0), 0);
        double speed = 1e9;
        EXPECT_TRUE(unit->NormalizeSpeed(&speed));
        EXPECT_NEAR(speed, 120 * 2 * c.factor, 1e-9);
        unit->SetShMax(1);
        EXPECT_NEAR(unit->GetHwMax(), perUnit, 1e-9);
        unit->SetShMin(0.5);
        EXPECT_NEAR(unit->GetHwMin(), perUnit / 2, 1e-9);
        // The range follows from the two limits, 1 - 0.5 = 0.5, so a set range of 99 leaves it
        // unchanged.
        unit->SetShRange(99);  // fixed by the limits: nothing changes
        EXPECT_NEAR(unit->GetShRange(), 0.5, 1e-12);
    }
}

TEST(Motor, DoserSyringeArea)
{
    TDoser doser;
    // The default 15.4 mm diameter gives pi * 15.4² / 4 = 186.27 mm².
    EXPECT_NEAR(doser.GetSyringeArea(), 186.27, 0.005);
    EXPECT_NEAR(doser.ShToHwDelta(1) / 400, 5.37, 0.005);  // mm of plunger per ml
    doser.SetSyringeDiameter(0);
    // A zero diameter is not taken: the 15.4 before it stays, and a zero flow coefficient likewise
    // keeps 1.
    EXPECT_EQ(doser.GetSyringeDiameter(), 15.4);
    doser.SetSyringeDiameter(10);
    EXPECT_EQ(doser.GetSyringeDiameter(), 10);
    TPeristalticPump pump;
    pump.SetFlowCoeff(0);
    EXPECT_EQ(pump.GetFlowCoeff(), 1);
    pump.SetFlowCoeff(0.25);
    // 1 unit at 0.25 units a revolution is 4 revolutions, 1600 steps.
    EXPECT_EQ(pump.ShToHwDelta(1), 1600);
    TTape tape;
    EXPECT_DOUBLE_EQ(tape.GetSpindleCircumference(), 25 * std::numbers::pi);
}

TEST(Motor, ZeroFactorsInTheFileStandForTheClassDefaults)
{
    TDoser doser;
    // A zero in the file stands for the class default, never a factor of zero that would make the
    // unit's conversions divide by zero.
    LoadUnit(doser, "d", "d.gear=0\nd.vintStep=0\nd.syringeDiameter=0\n");
    EXPECT_EQ(doser.GetGear(), 1);
    EXPECT_EQ(doser.GetVintStep(), 1);
    EXPECT_EQ(doser.GetSyringeDiameter(), 15.4);
    TTape tape;
    LoadUnit(tape, "t", "t.spindleDiameter=0\n");
    EXPECT_EQ(tape.GetSpindleDiameter(), 25);
    TPeristalticPump pump;
    LoadUnit(pump, "p", "p.flowCoeff=0\n");
    EXPECT_EQ(pump.GetFlowCoeff(), 1);
}

TEST(Motor, LoadReadsHardwareKeysAndKeepsClassDefaultsForMissingOnes)
{
    TDoser doser;
    // A line unit's defaults passed to Load; a motor keeps its own class defaults for missing
    // keys, as the hwMin of 0 shows.
    TClbLineUnit moduleDefault(0, 65535, 0, 65535);
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file,
                  "[CalibrateParam]\n"
                  "d.Fclk=11059200\nd.FclkDivide=6\nd.numStepsPerOborot=200\nd.uSteps=8\n"
                  "d.minSpeed=0,02\nd.maxSpeed=junk\nd.hwMax=5000\n");
    TIniFile ini(file);
    doser.SetName("d");
    // The clock keys change the timer arithmetic: 11059200 / (8 * 200 * 6) ticks for one
    // revolution a second.
    doser.Load(&ini, "CalibrateParam", &moduleDefault);  // the line default does not apply
    EXPECT_EQ(doser.GetNumStepsPerOborot(), 200);
    EXPECT_EQ(doser.GetUSteps(), 8);
    EXPECT_EQ(doser.GetHwMin(), 0);
    EXPECT_EQ(doser.GetHwMax(), 5000);
    // 11059200 / (8 * 200 * 6) = 1152 ticks for one revolution per second
    EXPECT_EQ(doser.MotorRevPerSecToCode(1), 65536 - 1152);
    // minSpeed is read with a decimal comma as 0.02 revolutions a second: 1152 / 0.02 = 57600
    // ticks.
    EXPECT_EQ(doser.GetMinSpeedCode(), 65536 - 57600);
    // 1152 / 2 = 576 ticks.
    EXPECT_EQ(doser.GetMaxSpeedCode(), 65536 - 576);  // bad maxSpeed kept its 2
}

TEST(Motor, BadKeysAreNotedAndKeepTheirValues)
{
    std::vector<std::string> bad;
    // The scope collects the "section/key" of every unreadable key, in file order, while it lives.
    TClbBadKeyScope scope(bad);
    TGear gear;
    LoadUnit(gear, "g", "g.old=yes\ng.gear=2x\ng.zeroHw=5\n");
    EXPECT_EQ(bad, (std::vector<std::string>{"CalibrateParam/g.old", "CalibrateParam/g.gear"}));
    // The unreadable old key leaves the timer reload form in place, and the unreadable gear keeps
    // 1; the sound zeroHw still loads.
    EXPECT_EQ(gear.SpeedToCode(60), 65248);  // still the timer reload form
    EXPECT_EQ(gear.GetGear(), 1);
    EXPECT_EQ(gear.GetZeroHw(), 5);
}

TEST(Motor, SaveWritesOnlyTheChangeableKeysInClassOrder)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    TIniFile ini(file);
    TDoser doser;
    doser.SetName("doser");
    doser.Save(&ini, "CalibrateParam");
    // Only the calibration keys a user can change are written: the stage's own factor first, then
    // vintStep, gear, limits and zero; clock and speed keys are not.
    EXPECT_EQ(ReadFileText(file),
              "[CalibrateParam]\n"
              "doser.syringeDiameter=15.4\n"
              "doser.vintStep=1\n"
              "doser.gear=1\n"
              "doser.hwMin=0\n"
              "doser.hwMax=2147483647\n"
              "doser.zeroHw=0\n");

    TTempDir other;
    TIniFile second(other.File("zel.ini"));
    TTape tape;
    tape.SetName("tape");
    tape.SetZeroHw(-12);
    tape.Save(&second, "S");
    TPeristalticPump pump;
    pump.SetName("pump");
    pump.SetFlowCoeff(0.75);
    pump.Save(&second, "S");
    TMotor motor;
    motor.SetName("motor");
    motor.Save(&second, "S");
    // Keys of several units in one section stay in write order, and a plain motor writes only its
    // limits and zero.
    EXPECT_EQ(second.ReadSection("S"),
              (std::vector<std::string>{"tape.spindleDiameter", "tape.gear", "tape.hwMin", "tape.hwMax", "tape.zeroHw",
                                        "pump.flowCoeff", "pump.gear", "pump.hwMin", "pump.hwMax", "pump.zeroHw",
                                        "motor.hwMin", "motor.hwMax", "motor.zeroHw"}));
    EXPECT_EQ(second.ReadString("S", "tape.zeroHw", ""), "-12");
    EXPECT_EQ(second.ReadString("S", "pump.flowCoeff", ""), "0.75");
}

TEST(Motor, EveryOperationStaysDefinedForZeroNegativeHugeAndNaNInputs)
{
    std::vector<std::unique_ptr<TMotor>> units;
    units.push_back(std::make_unique<TMotor>());
    units.push_back(std::make_unique<TGear>());
    units.push_back(std::make_unique<TLinearMotion>());
    units.push_back(std::make_unique<TDoser>());
    units.push_back(std::make_unique<TTape>());
    units.push_back(std::make_unique<TPeristalticPump>());
    for (auto& unit : units) {
        // Zero, negatives, values near the largest double, infinities, NaN and values at and past
        // the 16-bit code boundary.
        for (double v : {0.0, -1.0, 1e308, -1e308, MotorInf, -MotorInf, MotorNaN, 65535.0, 65536.0, -65536.0}) {
            const double code = unit->SpeedToCode(v);
            // Every speed gives a whole code within 0..65535, whatever the input.
            EXPECT_TRUE(code >= 0 && code <= 65535 && code == std::floor(code)) << v;
            EXPECT_TRUE(std::isfinite(unit->CodeToSpeed(v)) || std::isnan(v) || std::isinf(v)) << v;
            // Each position result is passed on to the 32-bit conversion, as a window would pass
            // it to the device.
            DoubleToInt32(unit->ShToHw(v));
            DoubleToInt32(unit->HwToSh(v));
            DoubleToInt32(unit->ShToHwDelta(v));
            DoubleToInt32(unit->HwToShDelta(v));
            double speed = v;
            unit->NormalizeSpeed(&speed);
            // NormalizeSpeed brings even NaN and infinite inputs into the stage's speed range,
            // within a small tolerance for rounding.
            EXPECT_TRUE(speed >= unit->GetMinSpeed() - 1e-9 && speed <= unit->GetMaxSpeed() + 1e-9) << v;
            unit->SetZeroHw(DoubleToInt32(v));
        }
    }
}

// The single-line calibration units and the calibration module, against settings files
// written to disk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "TestSupport.h"
#include "zel/core/Clb_unit.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Common.h"

namespace {

// Non-finite inputs shared by the cut, division and conversion cases below.
constexpr double UnitNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double UnitInf = std::numeric_limits<double>::infinity();

// A module whose units the test registers itself.
class TTestModule : public TClbModule {
public:
    // Fixes the section the module reads and writes. Loading matches it without regard to case,
    // since "[calibrate]" is read for "Calibrate", and bad keys are reported as "Calibrate/<key>".
    explicit TTestModule(const std::string& Section) { section = Section; }
};

// Restores the shown pressure accuracy after a test changed it.
class TAccuracyGuard {
public:
    // Keeps the global accuracy in FSaved before overwriting it, and the destructor puts it back
    // when the scope ends. Guards in one test unwind in reverse order: at 572 the inner guard
    // restores 3, then the outer one restores the value from before the test.
    explicit TAccuracyGuard(std::uint8_t Decimals) : FSaved(AppSettings.ADCDataAccuracy)
    {
        AppSettings.ADCDataAccuracy = Decimals;
    }
    ~TAccuracyGuard() { AppSettings.ADCDataAccuracy = FSaved; }

private:
    std::uint8_t FSaved;
};

}  // namespace

// The cut drops the fraction toward zero (1.9 to 1, -1.9 to -1). Values past either 32-bit bound,
// infinities included, stick at that bound, and NaN gives 0. The minimum is spelled -2147483647 -
// 1 so that it stays an int expression.
TEST(ClbMath, DoubleToInt32SaturatesAndCutsTowardZero)
{
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483646.7, 2147483646},
        {2147483647.0, 2147483647},
        {3e9, 2147483647},
        {-3e9, -2147483647 - 1},
        {UnitInf, 2147483647},
        {-UnitInf, -2147483647 - 1},
        {UnitNaN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DoubleToInt32(c.value), c.expected) << c.value;
}

// The fallback comes back for a zero divisor and for any quotient that is not finite. 1e308 /
// 1e-308 overflows to infinity, and a NaN numerator gives NaN.
TEST(ClbMath, DivideOrGivesFallbackForZeroDivisorAndNonFiniteQuotient)
{
    EXPECT_EQ(DivideOr(6, 3, -1), 2);
    EXPECT_EQ(DivideOr(6, 0, -1), -1);
    EXPECT_EQ(DivideOr(0, 0, -1), -1);
    EXPECT_EQ(DivideOr(1e308, 1e-308, -1), -1);
    EXPECT_EQ(DivideOr(UnitNaN, 2, -1), -1);
}

// Each case is the line through (shMin, hwMin) and (shMax, hwMax). In the second case the slope is
// 20/400 = 0.05, so sh 20 maps to 100 + (20 - 10) / 0.05 = 300, and a delta of 1 maps to 20
// counts. In the third the slope is -0.1, so 25 maps to (25 - 100) / -0.1 = 750. The round trip of
// -3.25 lies outside the points and shows that the line also extends past them.
TEST(ClbLineUnit, ConvertsThroughBothCalibrationPoints)
{
    struct Case {
        double shMin, shMax, hwMin, hwMax, sh, hw, delta, hwDelta;
    };
    const Case cases[] = {
        // the constructor's 0..100 line is the identity
        {0, 100, 0, 100, 42, 42, 5, 5},
        // 20 units over 400 counts: slope 0.05
        {10, 30, 100, 500, 20, 300, 1, 20},
        // a falling line (negative slope)
        {100, 0, 0, 1000, 25, 750, 10, -100},
    };
    for (const Case& c : cases) {
        TClbLineUnit unit(c.shMin, c.shMax, c.hwMin, c.hwMax);
        EXPECT_DOUBLE_EQ(unit.ShToHw(c.sh), c.hw);
        EXPECT_DOUBLE_EQ(unit.HwToSh(c.hw), c.sh);
        EXPECT_DOUBLE_EQ(unit.ShToHwDelta(c.delta), c.hwDelta);
        EXPECT_DOUBLE_EQ(unit.HwToShDelta(c.hwDelta), c.delta);
        EXPECT_DOUBLE_EQ(unit.HwToSh(unit.ShToHw(-3.25)), -3.25);
        EXPECT_DOUBLE_EQ(unit.GetShRange(), c.shMax - c.shMin);
        EXPECT_DOUBLE_EQ(unit.GetHwRange(), c.hwMax - c.hwMin);
    }
}

// GetK is the physical range over the device range, here 10/100. When hwMax drops to 0 the slope
// stays 0.1, so a delta of 1 is still 10 counts. When shMin equals shMax, k is 1 rather than 0,
// and conversions stay finite.
TEST(ClbLineUnit, RecalcKeepsSlopeForZeroDeviceRangeAndFallsBackToOneForZeroPhysicalRange)
{
    TClbLineUnit unit(0, 10, 0, 100);
    EXPECT_DOUBLE_EQ(unit.GetK(), 0.1);
    unit.SetHwMax(0);  // device range 0: the slope stays
    EXPECT_DOUBLE_EQ(unit.GetK(), 0.1);
    EXPECT_EQ(unit.ShToHwDelta(1), 10);

    TClbLineUnit flat(5, 5, 0, 100);  // physical range 0
    EXPECT_EQ(flat.GetK(), 1);

    TClbLineUnit fresh(0, 10, 7, 7);  // a fresh unit keeps its initial slope 1
    EXPECT_EQ(fresh.GetK(), 1);
    EXPECT_TRUE(std::isfinite(fresh.ShToHw(3)));
}

// SetShMax(50) gives k = 50/100 = 0.5. SetShRange(200) moves shMax to shMin + 200, so k is 200/100
// = 2. With auto recalc off, SetHwRange(400) moves hwMax but leaves k at 2 until Recalc gives
// 200/400.
TEST(ClbLineUnit, SettersRecalcOnlyWithAutoRecalc)
{
    TClbLineUnit unit(0, 100, 0, 100);
    unit.SetShMax(50);
    EXPECT_DOUBLE_EQ(unit.GetK(), 0.5);
    unit.SetShRange(200);
    EXPECT_DOUBLE_EQ(unit.GetShMax(), 200);
    EXPECT_DOUBLE_EQ(unit.GetK(), 2);
    unit.SetAutoRecalc(false);
    unit.SetHwRange(400);
    EXPECT_DOUBLE_EQ(unit.GetHwMax(), 400);
    EXPECT_DOUBLE_EQ(unit.GetK(), 2);
    unit.Recalc();
    EXPECT_DOUBLE_EQ(unit.GetK(), 0.5);
}

// Assign copies the four points and the slope from any TClbLineUnit, including a TClbBallance: (3
// - 1) / (30 - 10) = 0.1. The target keeps its own name. A simple unit or null leaves the target
// as it was.
TEST(ClbLineUnit, AssignCopiesOnlyFromLineUnitsAndKeepsTheName)
{
    TClbLineUnit target(0, 1, 0, 1);
    target.SetName("target");
    TClbBallance source(1, 3, 10, 30);  // a derived class counts as a line unit
    source.SetName("source");
    target.Assign(&source);
    EXPECT_EQ(target.GetName(), "target");
    EXPECT_DOUBLE_EQ(target.GetShMin(), 1);
    EXPECT_DOUBLE_EQ(target.GetHwMax(), 30);
    EXPECT_DOUBLE_EQ(target.GetK(), 0.1);

    TClbSimpleLineUnit simple;
    simple.SetK(7);
    target.Assign(&simple);
    target.Assign(nullptr);
    EXPECT_DOUBLE_EQ(target.GetK(), 0.1);
    EXPECT_DOUBLE_EQ(target.GetShMax(), 3);
}

// ShToHw divides by the factor, 5 / 0.25 = 20, and HwToSh multiplies back. A factor of 0 gives 0
// instead of dividing by zero. Assign only takes the factor from another simple unit, and the name
// stays.
TEST(ClbSimpleLineUnit, DividesByItsFactorAndGivesZeroForFactorZero)
{
    TClbSimpleLineUnit unit;
    EXPECT_EQ(unit.ShToHw(5), 5);
    unit.SetK(0.25);
    EXPECT_EQ(unit.ShToHw(5), 20);
    EXPECT_EQ(unit.ShToHwDelta(5), 20);
    EXPECT_EQ(unit.HwToSh(20), 5);
    EXPECT_EQ(unit.HwToShDelta(20), 5);
    unit.SetK(0);
    EXPECT_EQ(unit.GetK(), 0);
    EXPECT_EQ(unit.ShToHw(5), 0);
    EXPECT_EQ(unit.ShToHwDelta(5), 0);

    TClbLineUnit line(0, 10, 0, 100);
    unit.Assign(&line);  // a line unit never changes a simple one
    EXPECT_EQ(unit.GetK(), 0);
    TClbSimpleLineUnit other;
    other.SetK(3);
    unit.SetName("mine");
    unit.Assign(&other);
    EXPECT_EQ(unit.GetK(), 3);
    EXPECT_EQ(unit.GetName(), "mine");
}

// The line runs in tenths of a degree: 250 counts are 250 tenths, or 25.0 degrees. In the offset
// case the slope is 500/1000 = 0.5 tenths per count. 20 degrees is 200 tenths, which maps to 1000
// + (200 - 100) / 0.5 = 1200 counts, and a 1-degree delta is 10 tenths, or 20 counts.
TEST(ClbTemperature, ConvertsDegreesOverALineInTenths)
{
    TClbTemperature unit(0, 1000, 0, 1000);
    EXPECT_DOUBLE_EQ(unit.HwToSh(250), 25.0);
    EXPECT_DOUBLE_EQ(unit.ShToHw(25), 250);
    EXPECT_DOUBLE_EQ(unit.ShToHwDelta(2), 20);
    EXPECT_DOUBLE_EQ(unit.HwToShDelta(20), 2);

    // 0.5 tenths per count from 100 tenths at 1000 counts
    TClbTemperature offset(100, 600, 1000, 2000);
    EXPECT_DOUBLE_EQ(offset.ShToHw(20), 1200);
    EXPECT_DOUBLE_EQ(offset.HwToSh(1200), 20);
    EXPECT_DOUBLE_EQ(offset.ShToHwDelta(1), 20);
    EXPECT_DOUBLE_EQ(offset.HwToShDelta(20), 1);
}

// The record gives shMax in tenths: 728 becomes 72.8, and k = 72.8 / (3000 - 100). HwToSP returns
// shMax minus the line value. A reading of 3000 lies at shMax and gives 0; a reading of 100 lies
// at shMin and gives 72.8.
TEST(ClbBallance, PressureIsTopTensionMinusLineValue)
{
    TClbBallance balance;
    balance.SetFromDeviceRecord(100, 0, 3000, 728);
    EXPECT_EQ(balance.GetHwMin(), 100);
    EXPECT_EQ(balance.GetShMin(), 0);
    EXPECT_EQ(balance.GetHwMax(), 3000);
    EXPECT_DOUBLE_EQ(balance.GetShMax(), 72.8);
    EXPECT_DOUBLE_EQ(balance.GetK(), 728 * 0.1 / 2900);
    // a reading at hwMax is pressure 0, one at hwMin the full span
    EXPECT_NEAR(balance.HwToSP(3000, false), 0, 1e-12);
    EXPECT_NEAR(balance.HwToSP(100, false), 72.8, 1e-12);
    EXPECT_NEAR(balance.SPToHw(0), 3000, 1e-9);
    EXPECT_NEAR(balance.SPToHw(72.8), 100, 1e-9);
    EXPECT_NEAR(balance.HwToSP(balance.SPToHw(30), false), 30, 1e-9);
}

// With rounding on, the pressure is scaled by 10^decimals, half a step is added and the result is
// cut toward zero. So 72.1236 becomes 72124.1, then 72.124. Negatives move up: -1234.4 + 0.5 =
// -1233.9, which cuts to -1.233. With rounding off the raw difference comes back.
TEST(ClbBallance, HwToSPRoundsToTheShownDecimals)
{
    TAccuracyGuard accuracy(3);
    // identity line: the pressure is shMax - reading
    TClbBallance balance(0, 100, 0, 100);
    struct Case {
        double pressure, shown;
    };
    const Case cases[] = {{72.1234, 72.123}, {72.1236, 72.124}, {-1.2344, -1.233}, {-1.2346, -1.234}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(balance.HwToSP(100 - c.pressure, true), c.shown) << c.pressure;
        EXPECT_DOUBLE_EQ(balance.HwToSP(100 - c.pressure, false), 100 - (100 - c.pressure)) << c.pressure;
    }
    // Zero decimals: 12.6 + 0.5 = 13.1 cuts to 13.
    TAccuracyGuard none(0);
    EXPECT_DOUBLE_EQ(balance.HwToSP(100 - 12.6, true), 13);
}

// At 255 decimals every scaled value is far past 32 bits, yet the result stays finite. At 3
// decimals, a reading of -1e12 saturates to 2147483647, giving 2147483.647. NaN cuts to 0, and an
// infinite reading gives a pressure of minus infinity, which saturates to -2147483.648.
TEST(ClbBallance, HwToSPStaysDefinedForHugeAndNaNReadings)
{
    TAccuracyGuard accuracy(255);  // 10^255: every product overflows the 32-bit cut
    TClbBallance balance(0, 100, 0, 100);
    EXPECT_TRUE(std::isfinite(balance.HwToSP(50, true)));
    TAccuracyGuard three(3);
    EXPECT_DOUBLE_EQ(balance.HwToSP(-1e12, true), 2147483.647);
    EXPECT_DOUBLE_EQ(balance.HwToSP(UnitNaN, true), 0);
    EXPECT_DOUBLE_EQ(balance.HwToSP(UnitInf, true), -2147483.648);
}

// Tenths are taken to the nearest: 72.86 is 728.6 tenths, stored as 729, and 0.04 becomes 0.
// Counts are cut: 3100.9 becomes 3100. NaN becomes 0, and 1e300 and 3e9 saturate. -5 is kept as
// its unsigned 32-bit pattern.
TEST(ClbBallance, DeviceRecordHoldsCountsAndTenths)
{
    TClbBallance balance(0.04, 72.86, 120, 3100.9);
    const TClbCoeff record = balance.GetDeviceRecord();
    EXPECT_EQ(record.hwMin, 120u);
    EXPECT_EQ(record.shMin, 0u);
    EXPECT_EQ(record.hwMax, 3100u);
    EXPECT_EQ(record.shMax, 729u);

    TClbBallance wild(UnitNaN, 1e300, -5, 3e9);
    const TClbCoeff saturated = wild.GetDeviceRecord();
    EXPECT_EQ(saturated.shMin, 0u);
    EXPECT_EQ(saturated.shMax, 2147483647u);
    EXPECT_EQ(saturated.hwMin, static_cast<std::uint32_t>(-5));
    EXPECT_EQ(saturated.hwMax, 2147483647u);
}

// Registration appends in order, skips null and allows duplicates. Unregistering removes only the
// first match and ignores null and unknown units.
TEST(ClbModule, RegistersInOrderAndUnregistersTheFirstMatch)
{
    TTestModule module("Calibrate");
    TClbLineUnit a, b;
    module.RegisterUnit(&a);
    module.RegisterUnit(nullptr);
    module.RegisterUnit(&b);
    module.RegisterUnit(&a);
    // The later checks compare against this list, so the test stops if it is wrong.
    ASSERT_EQ(module.Units(), (TClbUnits{&a, &b, &a}));
    TClbLineUnit stranger;
    module.UnregisterUnit(&stranger);
    module.UnregisterUnit(nullptr);
    EXPECT_EQ(module.Units(), (TClbUnits{&a, &b, &a}));
    module.UnregisterUnit(&a);
    EXPECT_EQ(module.Units(), (TClbUnits{&b, &a}));
}

TEST(ClbModule, MissingKeysTakeTheModuleDefaultLine)
{
    TTempDir dir;
    TTestModule module("Calibrate");
    TClbLineUnit line;  // the constructor's 0..100
    line.SetName("line");
    TClbSimpleLineUnit simple;
    simple.SetName("simple");
    module.RegisterUnit(&line);
    module.RegisterUnit(&simple);
    // With no file, every key is absent; absent keys are not bad.
    module.Load(dir.File("absent.ini"));  // no file: every key is missing
    // Line units fall back to 0..65535 on both sides, so k is 1 and ShToHw is the identity.
    EXPECT_EQ(line.GetShMax(), 65535);
    EXPECT_EQ(line.GetHwMax(), 65535);
    EXPECT_EQ(line.GetK(), 1);
    EXPECT_EQ(line.ShToHw(123), 123);
    EXPECT_EQ(simple.GetK(), 1);  // a simple unit keeps its own factor
    EXPECT_TRUE(module.BadKeys().empty());
}

TEST(ClbModule, LoadReadsPointAndCommaAndTreatsABadKeyAsMissingForThatKeyAlone)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    WriteFileText(file,
                  "[Other]\r\n"
                  "first.shMin=999\r\n"
                  "[calibrate]\r\n"
                  "FIRST.shMin=12.5\r\n"
                  "first.shMax=112,5\r\n"
                  "first.hwMin=\r\n"
                  "first.hwMax=not a number\r\n"
                  "second.shMin=-3\r\n"
                  "second.shMax=7\r\n"
                  "second.hwMin=0,5\r\n"
                  "second.hwMax=1e3\r\n"
                  "plate.k=0.004\r\n");
    TTestModule module("Calibrate");
    TClbLineUnit first, second;
    TClbSimpleLineUnit plate;
    first.SetName("first");
    second.SetName("second");
    plate.SetName("plate");
    module.RegisterUnit(&first);
    module.RegisterUnit(&second);
    module.RegisterUnit(&plate);
    module.Load(file);

    EXPECT_DOUBLE_EQ(first.GetShMin(), 12.5);
    EXPECT_DOUBLE_EQ(first.GetShMax(), 112.5);
    EXPECT_DOUBLE_EQ(first.GetHwMin(), 0);      // empty: the default
    EXPECT_DOUBLE_EQ(first.GetHwMax(), 65535);  // bad: the default, for this key alone
    // The bad hwMax falls back to 65535 while its neighbours load, so k = (112.5 - 12.5) / 65535.
    EXPECT_DOUBLE_EQ(first.GetK(), 100.0 / 65535);
    // the units after the bad key still load
    EXPECT_DOUBLE_EQ(second.GetShMin(), -3);
    EXPECT_DOUBLE_EQ(second.GetShMax(), 7);
    EXPECT_DOUBLE_EQ(second.GetHwMin(), 0.5);
    EXPECT_DOUBLE_EQ(second.GetHwMax(), 1000);
    EXPECT_DOUBLE_EQ(plate.GetK(), 0.004);
    // Only the unparsable key is listed: the empty hwMin took the default without a report. Keys
    // in [Other] are never read, and CRLF line ends, decimal commas and exponents all parse.
    EXPECT_EQ(module.BadKeys(), std::vector<std::string>{"Calibrate/first.hwMax"});

    // a later clean load forgets the bad key
    WriteFileText(file, "[Calibrate]\nfirst.hwMax=10\n");
    // Each load rebuilds the list of bad keys, so a file without faults leaves it empty.
    module.Load(file);
    EXPECT_TRUE(module.BadKeys().empty());
    EXPECT_DOUBLE_EQ(first.GetHwMax(), 10);
}

TEST(ClbModule, SaveWritesEachUnitsKeysInRegistrationOrder)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    TTestModule module("Calibrate");
    TClbBallance balance(0.5, 72.8, 120, 3000);
    balance.SetName("ballance");
    TClbSimpleLineUnit plate;
    plate.SetName("ADCPlate");
    plate.SetK(0.0125);
    TClbTemperature temperature(0, 1000, 0, 2147483647);
    temperature.SetName("tempAir");
    module.RegisterUnit(&balance);
    module.RegisterUnit(&plate);
    module.RegisterUnit(&temperature);
    // Line units write shMin, shMax, hwMin and hwMax, and simple units write k alone. Units are
    // written in registration order, in shortest form with a point as the decimal separator.
    module.Save(file);
    EXPECT_EQ(ReadFileText(file),
              "[Calibrate]\n"
              "ballance.shMin=0.5\n"
              "ballance.shMax=72.8\n"
              "ballance.hwMin=120\n"
              "ballance.hwMax=3000\n"
              "ADCPlate.k=0.0125\n"
              "tempAir.shMin=0\n"
              "tempAir.shMax=1000\n"
              "tempAir.hwMin=0\n"
              "tempAir.hwMax=2147483647\n");

    // and the values come back
    TClbBallance copy;
    copy.SetName("ballance");
    TTestModule reader("Calibrate");
    reader.RegisterUnit(&copy);
    reader.Load(file);
    EXPECT_DOUBLE_EQ(copy.GetShMax(), 72.8);
    EXPECT_DOUBLE_EQ(copy.GetK(), balance.GetK());
}

TEST(ClbModule, SavesBesideAnotherObjectHoldingTheSameFile)
{
    TTempDir dir;
    const std::string file = dir.File("zel.ini");
    TIniFile program(file);  // the program's own settings object, open all the time
    program.WriteString("Common", "DeviceType", "ZEL");
    TTestModule module("Calibrate");
    TClbLineUnit line(1, 2, 3, 4);
    line.SetName("line");
    module.RegisterUnit(&line);
    // Another TIniFile stays open on the same path. After Save it still reads both its own key and
    // the new one, and its later write survives in a fresh read.
    module.Save(file);
    program.WriteInteger("Common", "Later", 5);
    EXPECT_EQ(program.ReadString("Calibrate", "line.hwMax", ""), "4");
    EXPECT_EQ(program.ReadString("Common", "DeviceType", ""), "ZEL");
    TClbLineUnit reread;
    reread.SetName("line");
    TTestModule reader("Calibrate");
    reader.RegisterUnit(&reread);
    reader.Load(file);
    EXPECT_DOUBLE_EQ(reread.GetHwMin(), 3);
    EXPECT_EQ(TIniFile(file).ReadInteger("Common", "Later", 0), 5);
}

// With a null settings object, Load and Save return with the unit unchanged.
TEST(ClbUnits, LoadAndSaveWithoutSettingsObjectDoNothing)
{
    TClbLineUnit line(1, 2, 3, 4);
    TClbLineUnit defaults(0, 65535, 0, 65535);
    line.Load(nullptr, "Calibrate", &defaults);
    line.Save(nullptr, "Calibrate");
    EXPECT_EQ(line.GetShMin(), 1);
    TClbSimpleLineUnit simple;
    simple.SetK(2);
    simple.Load(nullptr, "Calibrate", nullptr);
    simple.Save(nullptr, "Calibrate");
    EXPECT_EQ(simple.GetK(), 2);
}

TEST(ClbUnits, ConversionsStayDefinedForZeroNegativeHugeAndNaNInputs)
{
    TClbLineUnit line(0, 10, 0, 100);
    TClbTemperature temperature(0, 1000, 0, 1000);
    TClbSimpleLineUnit simple;
    simple.SetK(0);
    TClbBallance balance(0, 72, 0, 3000);
    std::vector<ICalibrateUnit*> units{&line, &temperature, &simple, &balance};
    for (ICalibrateUnit* unit : units) {
        // Each conversion meets zero, negative, huge and non-finite inputs and passes through the
        // saturating cut. No value is checked in this loop; the cases that follow pin three of
        // them.
        for (double value : {0.0, -1.0, 1e308, -1e308, UnitInf, UnitNaN}) {
            // each result reaches the device only through the saturating cut
            DoubleToInt32(unit->ShToHw(value));
            DoubleToInt32(unit->HwToSh(value));
            DoubleToInt32(unit->ShToHwDelta(value));
            DoubleToInt32(unit->HwToShDelta(value));
        }
    }
    // With factor 0 the simple unit gives 0 even for 1e308. A NaN or infinite delta through a line
    // gives 0.
    EXPECT_EQ(simple.ShToHw(1e308), 0);
    EXPECT_EQ(line.ShToHwDelta(UnitNaN), 0);
    EXPECT_EQ(temperature.ShToHwDelta(UnitInf), 0);
}

// The one conversion of a speed a window shows into the code it sends, on drives of both
// code forms: the nearest code of a value its field and its drive hold; 0 only where the
// field offers a standing drive; a value outside, a rate that would stand the drive and a
// value the 16-bit code range would hold at its end are refused with the speeds the field
// can send.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "TestSupport.h"
#include "zel/core/ClbTestSupport.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clb_motor.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(ClbSpeedToCode, SendsTheNearestCodeOfAShownValueOrRefusesWithTheFieldsSpeeds)
{
    // Steps per second as codes: 400 steps a revolution, so one code is 0.15 rpm; the
    // drive runs 0.6 to 120 rpm (codes 4 to 800).
    TMotor direct;
    LoadStepsPerSecondDrive(direct, "m", 0.01, 2);
    // The default timer reload form: 0.6 rpm is code 36736, 120 rpm code 65392.
    TMotor timer;
    // A drive whose top speed lies beyond the 16-bit codes: 65535 steps a second is code
    // 65535, and its top speed of 200 revolutions a second (80000 steps) has no code.
    TMotor beyond;
    LoadStepsPerSecondDrive(beyond, "b", 0.01, 200);
    struct Case {
        const char* Name;
        TMotor& Drive;
        double Value;
        TClbSpan Field;
        bool Sent;
        double Code;  // when sent
        TClbSpan Allowed;
    };
    const Case cases[] = {
        {"between two codes: the nearer", direct, 2.49, {0.6, 120}, true, 17, {0.6, 120, false}},
        {"a code's own speed", direct, 2.55, {0.6, 120}, true, 17, {0.6, 120, false}},
        {"the slowest speed", direct, 0.6, {0.6, 120}, true, 4, {0.6, 120, false}},
        {"the fastest speed", direct, 120, {0.6, 120}, true, 800, {0.6, 120, false}},
        {"0 where the field offers a standing drive", direct, 0, {0, 120}, true, 0, {0.6, 120, true}},
        {"0 where it does not", direct, 0, {0.6, 120}, false, 0, {0.6, 120, false}},
        {"below the slowest in a field from 0: code 0", direct, 0.05, {0, 120}, false, 0, {0.6, 120, true}},
        {"below the slowest but near code 1", direct, 0.3, {0, 120}, false, 0, {0.6, 120, true}},
        {"above a narrowed field", direct, 100, {0.6, 20.4}, false, 0, {0.6, 20.4, false}},
        {"below a narrowed field", direct, 1, {1.5, 120}, false, 0, {1.5, 120, false}},
        {"a field wider than the drive", direct, 130, {0, 1000}, false, 0, {0.6, 120, true}},
        {"negative", direct, -1, {0, 120}, false, 0, {0.6, 120, true}},
        {"not a number", direct, NaN, {0, 120}, false, 0, {0.6, 120, true}},
        {"timer form: a code's speed", timer, 60, {0.6, 120}, true, 65248, {0.6, 120, false}},
        {"timer form: the slowest", timer, 0.6, {0.6, 120}, true, 36736, {0.6, 120, false}},
        {"the last code", beyond, 65535 * 60.0 / 400, {0, 12000}, true, 65535, {0.6, 12000, true}},
        {"beyond the last code", beyond, 11000, {0, 12000}, false, 0, {0.6, 12000, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::int32_t code = -1;
        TClbSpan allowed;
        EXPECT_EQ(ClbSpeedToCode(c.Drive, c.Value, c.Field, code, &allowed), c.Sent);
        if (c.Sent) {
            EXPECT_EQ(code, c.Code);
        }
        EXPECT_NEAR(allowed.Low, c.Allowed.Low, 1e-9);
        EXPECT_NEAR(allowed.High, c.Allowed.High, 1e-9);
        EXPECT_EQ(allowed.Standing, c.Allowed.Standing);
    }
}

TEST(ClbValueToCount, SendsTheNearestWholeCountOfAValueItsFieldHolds)
{
    struct Case {
        double Value;
        TClbSpan Field;
        double Count;
        bool Sent;
        std::int32_t Device;
    };
    const Case cases[] = {
        {30, {0, 72.8}, 8295.999999999, true, 8296},  // a hair below a whole count
        {30, {0, 72.8}, 8296.5, true, 8297},
        {-2.5, {-5, 5}, -1000.4, true, -1000},
        {80, {0, 72.8}, 3296, false, 0},  // outside the field
        {30, {0, 72.8}, 3e9, false, 0},   // beyond a 32-bit count
        {30, {0, 72.8}, NaN, false, 0},
        {NaN, {0, 72.8}, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        std::int32_t device = 0;
        EXPECT_EQ(ClbValueToCount(c.Value, c.Field, c.Count, device), c.Sent);
        if (c.Sent) {
            EXPECT_EQ(device, c.Device);
        }
    }
}

}  // namespace

// End to end: the manual window's Close and Open and the calibration window's "Get
// calibrate from device" go through the real link module to the instrument emulator (the
// demonstration trough, sped up); the barriers move the way the buttons say, the area in
// the status bar follows them, the device's stored calibration changes no reading, and
// clean water reads its tension, and the pump runs the millilitres a minute typed.
#include "zel/core/EmulatorProgramFixture.h"
#include <cmath>
#include <cstdlib>
#include <functional>
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorReports.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

class TLinkedManual : public TEmulatorProgramFixture {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "50"}, "DeviceType=ZEL\n", DemoTroughSettings()));
        AppSettings.UpdateStatusInterval = 50;
    }
    // The manual window with both barriers at full speed (2 mm/s).
    TFManualCtrl* Manual()
    {
        auto* window = CreateForm<TFManualCtrl>(nullptr);
        window->SetBarrier1Speed(800);
        window->SetBarrier2Speed(800);
        return window;
    }
    // The status bar's area panel ("Square: 240.0 cm2"), as a number.
    double ShownArea() const
    {
        const std::string text = Main->StatusBar->Panels(3)->GetText();
        return text.rfind("Square: ", 0) == 0 ? std::atof(text.c_str() + 8) : -1;
    }
    bool WaitFor(const std::function<bool()>& Done) { return Application->ProcessMessagesUntil(Done, ConditionWaitMs); }
};

TEST_F(TLinkedManual, CloseAndOpenMoveBothBarriersAndTheAreaFollows)
{
    Open();
    TFManualCtrl* window = Manual();
    ASSERT_TRUE(WaitFor([&] { return ShownArea() == 240; })) << Main->StatusBar->Panels(3)->GetText();
    // Close: both barriers move in, the area shrinks. Each barrier's 8000 steps take 15 cm2
    // off the open 240, so past 12000 each the area is under 200 whatever the Stop's overrun.
    window->btnCloseBarriers->Click();
    ASSERT_TRUE(WaitFor([] { return DeviceState.barrier1Pos > 12000 && DeviceState.barrier2Pos > 12000; }));
    window->btnStopBarriers->Click();
    ASSERT_TRUE(WaitFor([&] { return ShownArea() < 200 && ShownArea() > 0; })) << Main->StatusBar->Panels(3)->GetText();
    const std::uint32_t closed1 = DeviceState.barrier1Pos, closed2 = DeviceState.barrier2Pos;
    // Open: both barriers move out again, back to the open trough.
    window->btnOpenBarriers->Click();
    ASSERT_TRUE(WaitFor([] { return DeviceState.barrier1Pos == 0 && DeviceState.barrier2Pos == 0; }))
        << DeviceState.barrier1Pos << " " << DeviceState.barrier2Pos << " from " << closed1 << " " << closed2;
    EXPECT_TRUE(WaitFor([&] { return ShownArea() == 240; })) << Main->StatusBar->Panels(3)->GetText();
}

TEST_F(TLinkedManual, GetCalibrateFromDeviceLeavesThePressureUnchanged)
{
    Open();
    TFManualCtrl* window = Manual();
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    // Compressed into the liquid phase, so the pressure is well above 0.
    window->btnCloseBarriers->Click();
    ASSERT_TRUE(WaitFor([] { return DeviceState.balance < 11296 - 300; }));
    window->btnStopBarriers->Click();
    ASSERT_TRUE(WaitFor([&] { return !window->btnBarrier1MoveLeft->GetDown(); }));
    const std::uint32_t reading = DeviceState.balance;
    const double before = CalibrateParam.ballance.HwToSP(reading, true);
    calibration->SBGetCalibrate->Click();
    EXPECT_DOUBLE_EQ(CalibrateParam.ballance.HwToSP(reading, true), before);
    EXPECT_EQ(CalibrateParam.ballance.GetHwMin(), 4016);
    EXPECT_EQ(CalibrateParam.ballance.GetHwMax(), 11296);
    EXPECT_DOUBLE_EQ(CalibrateParam.ballance.GetShMax(), 72.8);
}

// Clean water at 20 °C pulls 72.8 mN/m on the plate: the manual window reads that tension
// and the subphase's temperature, and a surface pressure of 0.
TEST_F(TLinkedManual, CleanWaterReadsItsTensionAtTwentyDegrees)
{
    Open();
    TFManualCtrl* window = Manual();
    ASSERT_TRUE(WaitFor([&] {
        window->RefreshIndicators();
        return window->STTemTrough->GetCaption() == "20.0";
    })) << window->STTemTrough->GetCaption();
    EXPECT_EQ(window->txtST->GetCaption(), "72.800");
    EXPECT_DOUBLE_EQ(CalibrateParam.ballance.HwToSP(DeviceState.balance, true), 0);
}

// Typed 10 ml/min, the pump moves 10 ml a model minute, as the instrument's own reports of
// its position show (to within the pump's neighbouring speed code, 0.02 ml/min here).
TEST_F(TLinkedManual, ThePumpRunsAtTheTypedMillilitresPerMinute)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "20", "--log-reports"}, "", DemoTroughSettings()));
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    auto* window = CreateForm<TFPumpCtrl>(nullptr);
    window->edPumpSpeed->SetValueFloat(10);
    window->btnPumpStart->Click();
    TDriveRun run;
    ASSERT_TRUE(WaitFor([&] {
        run = MeasuredRun(Emulator->Lines(), TStateField::Pump);
        return run.Reports >= 10;
    }));
    window->btnPumpStop->Click();
    EXPECT_NEAR(std::fabs(pump.HwToShDelta(run.StepsPerSecond * 60)), 10, 0.02);
}

}  // namespace

// End to end: the manual window's Close and Open and the calibration window's "Get
// calibrate from device" go through the real link module to the instrument emulator (the
// demonstration trough, sped up); the barriers move the way the buttons say, the area in
// the status bar follows them, the device's stored calibration changes no reading, and
// clean water reads its tension, and the pump runs the millilitres a minute typed.
#include "zel/core/EmulatorProgramFixture.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorReports.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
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
    const std::int32_t closed1 = DeviceState.barrier1Pos, closed2 = DeviceState.barrier2Pos;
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
    // The field shows the speed of the code sent, at its decimals.
    const double shown = window->edPumpSpeed->GetValueFloat();
    EXPECT_NEAR(shown, pump.CodeToSpeed(pump.SpeedToCode(10)),
                0.5 * std::pow(10.0, -window->edPumpSpeed->FloatDigits) * (1 + 1e-9));
    window->btnPumpStart->Click();
    TDriveRun run;
    ASSERT_TRUE(WaitFor([&] {
        run = MeasuredRun(Emulator->Lines(), TStateField::Pump);
        return run.Reports >= 10;
    }));
    window->btnPumpStop->Click();
    EXPECT_NEAR(std::fabs(pump.HwToShDelta(run.StepsPerSecond * 60)), 10, 0.02);
    EXPECT_NEAR(std::fabs(pump.HwToShDelta(run.StepsPerSecond * 60)), shown, 0.02);
}

// A speed typed in the manual window shows the speed of the code sent, and the drive runs that
// code, as the instrument's own reports show: barrier 1 typed 7 mm/min, the dipper typed 10
// mm/min, which no dipper code runs exactly here.
TEST_F(TLinkedManual, ATypedManualSpeedShowsTheSpeedOfTheCodeTheDriveRuns)
{
    ASSERT_NO_FATAL_FAILURE(
        StartLinked({"--info-ms", "20", "--log-reports"}, "DeviceType=ZEL\n", DemoTroughSettings()));
    auto* window = CreateForm<TFManualCtrl>(nullptr);
    TCalibrateParam& c = CalibrateParam;
    struct Case {
        const char* Name;
        KVC::TKvEdit* Edit;
        double Typed;
        TMotor& Drive;
        TStateField Field;
        TControl* Move;
        TControl* Stop;
    };
    const Case cases[] = {
        {"barrier 1", window->edTrBar1Speed, 7, c.barrier1, TStateField::Barrier1, window->btnBarrier1MoveLeft,
         window->btnBarrier1Stop},
        {"dipper", window->edDipSpeed, 10, c.dipper, TStateField::Dipper, window->SBDipperMoveDown,
         window->btnDipperStop},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        k.Edit->SetValueFloat(k.Typed);
        const double shown = k.Edit->GetValueFloat();
        const double code = k.Drive.SpeedToCode(shown);
        // The field shows its code's speed at its decimals, within a code of the typed one.
        EXPECT_NEAR(shown, k.Drive.CodeToSpeed(code), 0.5 * std::pow(10.0, -k.Edit->FloatDigits) * (1 + 1e-9));
        EXPECT_NEAR(shown, k.Typed, std::fabs(k.Drive.CodeToSpeed(code + 1) - k.Drive.CodeToSpeed(code)));
        const std::size_t first = Emulator->Lines().size();
        k.Move->Click();
        TDriveRun run;
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::string> lines = Emulator->Lines();
            run = MeasuredRun({lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()},
                              k.Field);
            return run.Reports >= 10;
        }));
        k.Stop->Click();
        EXPECT_NEAR(std::fabs(run.StepsPerSecond), code, 0.01 * code);
        EXPECT_NEAR(std::fabs(k.Drive.HwToShDelta(run.StepsPerSecond * 60)), k.Drive.CodeToSpeed(code),
                    0.01 * k.Drive.CodeToSpeed(code));
    }
}

// Film preparation moves the barriers at its own speed, a third of the manual window's;
// once it has ended, the manual window's Open moves barrier 1 at the speed the window
// shows. The speed is measured in the instrument's model time: the travel between the
// move and the stop, over the time between the two commands as the instrument received
// them.
TEST_F(TLinkedManual, AfterAProcessAManualMoveRunsAtTheShownSpeed)
{
    constexpr double SpeedUp = 5;
    ASSERT_NO_FATAL_FAILURE(
        StartLinked({"--info-ms", "50", "--speed-up", "5"}, "DeviceType=ZEL\n", DemoTroughSettings()));
    AppSettings.UpdateStatusInterval = 50;
    TNoticeCount reports(Main, hlnDeviceState);
    // Waits for fresh state reports, so that DeviceState shows drives that have stopped.
    const auto settle = [&] {
        const int from = reports.Count;
        return WaitFor([&] { return reports.Count >= from + 3; });
    };
    // Film preparation is to open both barriers to an area a little above where they
    // stand, at a third of the manual window's speed.
    auto* film = CreateForm<TFFilmPreparation>(nullptr);
    film->edSquare->SetValue(film->edSquare->GetMaxValue());
    const double target = CalibrateParam.surface.AreaToPosition(film->edSquare->AsInteger());
    TFManualCtrl* window = Manual();
    window->btnCloseBarriers->Click();
    ASSERT_TRUE(
        WaitFor([&] { return DeviceState.barrier1Pos > target + 1000 && DeviceState.barrier2Pos > target + 1000; }));
    window->btnStopBarriers->Click();
    // The operator's speed for the next moves: 200 steps per second.
    window->SetBarrier1Speed(200);
    window->SetBarrier2Speed(200);
    const double shown = window->edTrBar1Speed->GetValueFloat();
    film->edOpenningBarrierSpeed->SetValue(shown / 3);
    film->edClosingBarrierSpeed->SetValue(shown / 3);
    film->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    ASSERT_TRUE(WaitFor([&] { return Main->ProcessKind == pkNone; }))
        << DeviceState.barrier1Pos << " " << DeviceState.barrier2Pos << " to " << target;
    ASSERT_TRUE(settle());
    EXPECT_EQ(window->edTrBar1Speed->GetValueFloat(), shown);
    const std::int32_t from = DeviceState.barrier1Pos;
    ASSERT_NEAR(from, target, 2);

    const std::size_t linesBefore = Emulator->Lines().size();
    window->btnOpenBarriers->Click();
    ASSERT_TRUE(WaitFor([&] { return DeviceState.barrier1Pos + 1500 < from; }));
    window->btnStopBarriers->Click();
    ASSERT_TRUE(settle());
    const std::int32_t to = DeviceState.barrier1Pos;
    ASSERT_GT(to, 0u) << "barrier 1 reached the end of its travel before the stop";

    // When the instrument received Barrier1MoveRight and Barrier1Stop.
    std::int64_t moveUs = -1, stopUs = -1;
    const std::vector<std::string> lines = Emulator->Lines();
    for (std::size_t i = linesBefore; i < lines.size(); ++i) {
        if (lines[i].rfind("frame ", 0) != 0) continue;
        const std::int64_t us = std::stoll(lines[i].substr(6));
        if (moveUs < 0 && lines[i].find(" 03 02 ") != std::string::npos) moveUs = us;
        if (moveUs >= 0 && stopUs < 0 && lines[i].find(" 03 03 ") != std::string::npos) stopUs = us;
    }
    ASSERT_GE(moveUs, 0);
    ASSERT_GT(stopUs, moveUs) << [&] {
        std::string all;
        for (std::size_t i = linesBefore; i < lines.size(); ++i) all += lines[i] + "\n";
        return all;
    }();
    const double modelSeconds = (stopUs - moveUs) * 1e-6 * SpeedUp;
    const double stepsPerSecond = (static_cast<double>(from) - to) / modelSeconds;
    const double shownStepsPerSecond = CalibrateParam.barrier1.SpeedToCode(shown);
    EXPECT_NEAR(stepsPerSecond, shownStepsPerSecond, shownStepsPerSecond * 0.03)
        << "shown " << shown << ", film preparation's " << shown / 3;
}

}  // namespace

namespace {

// The rotating barrier and the tape run back past their zero in the layer-by-layer window:
// the instrument reports the counts below 0, and the window shows them as the negative
// revolutions and millimetres they are.
TEST_F(TLinkedManual, TheRotatingBarrierAndTheTapeBelowTheirZeroReadNegative)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "20"}, "", DemoTroughSettings()));
    auto* window = CreateForm<TFManualCtrl2>(nullptr);
    // Both at 3200 steps a second: a revolution of each a model second.
    window->SetRotBarrierSpeed(3200);
    window->SetTapeSpeed(3200);
    struct TDrive {
        const char* Name;
        TSpeedButton* Back;
        TButton* Stop;
        TLabel* Shown;
        std::int32_t TDeviceState::*Field;
        TMotor& Unit;
    };
    const TDrive drives[] = {
        {"rotating barrier", window->btnRotBarrierRight, window->btnRotBarrierStop, window->txtRotbarPos,
         &TDeviceState::rotBarrierPos, CalibrateParam.rotatingBarrier},
        {"tape", window->btnTapeRight, window->btnTapeStop, window->txtTapePos, &TDeviceState::tapePos,
         CalibrateParam.tape},
    };
    for (const TDrive& drive : drives) {
        SCOPED_TRACE(drive.Name);
        // Back past the zero by more than a revolution of its 3200 steps, then stopped.
        drive.Back->Click();
        ASSERT_TRUE(WaitFor([&] { return DeviceState.*drive.Field < -3200; })) << DeviceState.*drive.Field;
        drive.Stop->Click();
        // The reading and the window's text from the same report.
        window->RefreshIndicators();
        const double value = drive.Unit.HwToSh(DeviceState.*drive.Field);
        EXPECT_LT(value, drive.Unit.HwToSh(0));
        EXPECT_EQ(drive.Shown->GetCaption(), FixedText(value, 1));
        EXPECT_EQ(drive.Shown->GetCaption().rfind('-', 0), 0u) << drive.Shown->GetCaption();
    }
}

}  // namespace

// The pump's volume through the pump window on the instrument emulator: a target goes to
// the pump position it names, counted from the pump's reset the way the direction of the
// calibration window's pump page turns it (forward up, back down), "> 0 <" counts from 0
// again, and a pump drawn back reads the volume it drew below 0, in the pump window and on
// the calibration window's pump page. Positions are read from the instrument's own state
// reports.
#include <cmath>
#include <string>

#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorReports.h"
#include "zel/core/Ustatus.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

class TLinkedPump : public TEmulatorProgramFixture {
protected:
    // The demonstration trough; Gear is the pump's gear as zel.ini describes it.
    void Open(int Gear = 1)
    {
        std::string settings = DemoTroughSettings();
        const std::string section = "[CalibrateParam]\n";
        ASSERT_EQ(settings.rfind(section, 0), 0u);
        settings.insert(section.size(), "perilstaticPump.gear=" + std::to_string(Gear) + "\n");
        ASSERT_NO_FATAL_FAILURE(
            StartLinked({"--info-ms", "20", "--speed-up", "10", "--log-reports"}, "DeviceType=ZEL\n", settings));
        Calibration = CreateForm<TFCalibrateDevice>(nullptr);
        Window = CreateForm<TFPumpCtrl>(nullptr);
        // The pump's fastest speed, so that each move takes a moment.
        Window->sldrPumpSpeed->SetPos(Window->sldrPumpSpeed->GetMax());
    }
    // The pump's position as the instrument reported it, in steps of the demonstration
    // pump (3200 a millilitre).
    bool ReportedAt(double Ml)
    {
        const auto steps = static_cast<std::int32_t>(Ml * 3200);
        return Application->ProcessMessagesUntil([&] { return DeviceState.pumpPos == steps; }, ConditionWaitMs);
    }
    // The target typed, Start pressed, and Stop once the pump stands at Expected.
    bool RunTo(double Target, double Expected)
    {
        Window->edTargetPumpVolume->SetValueFloat(Target);
        Window->btnPumpStart->Click();
        const bool there = ReportedAt(Expected);
        Window->btnPumpStop->Click();
        return there;
    }
    std::string ShownVolume()
    {
        Window->RefreshIndicators();
        return Window->edCurrentPumpVolume->GetText();
    }
    std::string ShownRevs()
    {
        Calibration->RefreshIndicators();
        return Calibration->txtPumpCurrentRevs->GetCaption();
    }
    TFCalibrateDevice* Calibration = nullptr;
    TFPumpCtrl* Window = nullptr;
};

TEST_F(TLinkedPump, EachTargetEndsAtItsVolumeInEitherDirectionAndTheResetReadsZero)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_DOUBLE_EQ(CalibrateParam.perilstaticPump.ShToHw(1), 3200);
    struct TDirection {
        const char* Name;
        int Index;    // on the calibration window's pump page
        double Sign;  // forward counts up from the reset, back down
    };
    for (const TDirection& d : {TDirection{"CCW (forward)", 1, 1}, TDirection{"CW (back)", 0, -1}}) {
        SCOPED_TRACE(d.Name);
        Calibration->cbbPerilstaticPumpDirection->SetItemIndex(d.Index);
        Window->btnPumpVolumeReset->Click();
        ASSERT_TRUE(ReportedAt(0)) << DeviceState.pumpPos;
        EXPECT_EQ(ShownVolume(), "0.000");
        // 2, then 3 (further on), then 1 (back again): each ends at its own volume, not
        // at the sum of the moves.
        for (const double target : {2.0, 3.0, 1.0}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(RunTo(target, d.Sign * target)) << DeviceState.pumpPos;
            EXPECT_EQ(ShownVolume(), FixedText(d.Sign * target, 3));
        }
    }
    Window->btnPumpVolumeReset->Click();
    ASSERT_TRUE(ReportedAt(0)) << DeviceState.pumpPos;
    EXPECT_EQ(ShownVolume(), "0.000");
    EXPECT_EQ(ShownRevs(), "0.0");
}

// The README's cleaning: 15 ml drawn back ("CW") from the reset.
TEST_F(TLinkedPump, FifteenMillilitresDrawnBackReadMinusFifteen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Calibration->cbbPerilstaticPumpDirection->SetItemIndex(0);
    Window->btnPumpVolumeReset->Click();
    ASSERT_TRUE(ReportedAt(0)) << DeviceState.pumpPos;
    ASSERT_TRUE(RunTo(15, -15)) << DeviceState.pumpPos;
    EXPECT_EQ(ShownVolume(), "-15.000");
    // The demonstration pump moves 1 ml a revolution.
    EXPECT_EQ(ShownRevs(), "-15.0");
}

// Start comes back by itself when the pump stands at its target: the README's 15 ml drawn
// back, and no Stop pressed.
TEST_F(TLinkedPump, StartComesBackWhenThePumpStandsAtItsTarget)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Calibration->cbbPerilstaticPumpDirection->SetItemIndex(0);
    Window->btnPumpVolumeReset->Click();
    ASSERT_TRUE(ReportedAt(0)) << DeviceState.pumpPos;
    Window->edTargetPumpVolume->SetValueFloat(15);
    Window->btnPumpStart->Click();
    EXPECT_TRUE(Window->btnPumpStop->GetVisible());
    ASSERT_TRUE(ReportedAt(-15)) << DeviceState.pumpPos;
    EXPECT_TRUE(Application->ProcessMessagesUntil(
        [&] { return Window->btnPumpStart->GetVisible() && !Window->btnPumpStop->GetVisible(); }, ConditionWaitMs));
    EXPECT_EQ(ShownVolume(), "-15.000");
}

// With a pump gear of 2, the calibration page's speed is the pump head's: typed 60 rpm,
// the motor turns 30 rpm (1600 of its 3200 steps a second) as the instrument's own
// reports show, and 4 head revolutions end 6400 steps on.
TEST_F(TLinkedPump, TheCalibrationRunTurnsThePumpHeadAtTheTypedSpeedThroughItsGear)
{
    ASSERT_NO_FATAL_FAILURE(Open(2));
    ASSERT_EQ(CalibrateParam.perilstaticPump.GetGear(), 2);
    Window->btnPumpVolumeReset->Click();
    ASSERT_TRUE(ReportedAt(0)) << DeviceState.pumpPos;
    Calibration->cbbPerilstaticPumpDirection->SetItemIndex(1);
    Calibration->cbbPerilstaticPumpCalibrationType->SetItemIndex(0);
    Calibration->edPerilstaticPumpRevs->SetValue(4);
    Calibration->edPerilstaticPumpSpeed->SetValue(60);
    Calibration->edPerilstaticPumpSpeed->Perform(WM_KILLFOCUS);
    EXPECT_EQ(Calibration->edPerilstaticPumpSpeed->GetValue(), 60);
    Calibration->btnPerilstaticPumpStartStop->Click();
    ASSERT_TRUE(Calibration->PumpCalRunning);
    ASSERT_TRUE(ReportedAt(2)) << DeviceState.pumpPos;
    // The pump's own stop report ends the run.
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return !Calibration->PumpCalRunning; }, ConditionWaitMs));
    const TDriveRun run = MeasuredRun(Emulator->Lines(), TStateField::Pump, 10);
    ASSERT_GE(run.Reports, 5);
    EXPECT_NEAR(run.StepsPerSecond, 1600, 16);
    EXPECT_NEAR(CalibrateParam.perilstaticPump.StepsToRev(run.StepsPerSecond * 60), 60, 0.6);
}

}  // namespace

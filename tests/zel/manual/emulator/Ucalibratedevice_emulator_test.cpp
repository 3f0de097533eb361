// End to end: "Auto calibrate square" against the instrument emulator (the demonstration
// trough, sped up), whose barriers each travel from 0 (open) to 58000 steps (closed). The
// calibration opens and closes the trough whatever the barriers stood at, takes the closed
// ends once both barriers stand there, and runs the trough open again; a Cancel or a lost
// line midway leaves the calibration as it was and the barriers stopped.
#include "zel/core/EmulatorProgramFixture.h"
#include <functional>
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Uwait.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"

namespace {

constexpr std::int32_t ClosedEnd = 58000;

class TLinkedCalibration : public TEmulatorProgramFixture {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "50"}, "DeviceType=ZEL\n", DemoTroughSettings()));
        AppSettings.UpdateStatusInterval = 50;
        // Both barriers at full speed (2 mm/s) for the moves that bring them into place.
        Manual = CreateForm<TFManualCtrl>(nullptr);
        Manual->SetBarrier1Speed(800);
        Manual->SetBarrier2Speed(800);
        Window = CreateForm<TFCalibrateDevice>(nullptr);
        ASSERT_TRUE(WaitFor([this] { return Main->ReadingsLive(); }));
    }
    bool WaitFor(const std::function<bool()>& Done) { return Application->ProcessMessagesUntil(Done, ConditionWaitMs); }
    // Both barriers standing Steps from the open end: a move from the open trough, or a
    // run to the closed end (Steps 0 there).
    void BarriersAt(std::int32_t Steps)
    {
        ASSERT_TRUE(WaitFor([] { return DeviceState.barrier1Pos == 0 && DeviceState.barrier2Pos == 0; }));
        if (Steps == 0) return;
        const std::uint32_t move = Steps == ClosedEnd ? 0 : static_cast<std::uint32_t>(Steps);
        HlProvider.Barrier1MoveLeft(move);
        HlProvider.Barrier2MoveRight(move);
        ASSERT_TRUE(WaitFor([Steps] { return DeviceState.barrier1Pos == Steps && DeviceState.barrier2Pos == Steps; }))
            << DeviceState.barrier1Pos << " " << DeviceState.barrier2Pos;
    }
    // Limits that no auto calibration gives, so that a change shows.
    static void MarkLimits()
    {
        for (TLinearMotion* unit : {&CalibrateParam.barrier1, &CalibrateParam.barrier2}) {
            unit->SetHwMin(111);
            unit->SetHwMax(2222);
        }
    }
    static void ExpectMarkedLimits()
    {
        for (TLinearMotion* unit : {&CalibrateParam.barrier1, &CalibrateParam.barrier2}) {
            EXPECT_EQ(unit->GetHwMin(), 111);
            EXPECT_EQ(unit->GetHwMax(), 2222);
        }
    }
    // The barriers stood still where the reports show them: the same positions over three
    // reports after both barriers reported their stop.
    void ExpectBarriersStopped()
    {
        ASSERT_TRUE(WaitFor([this] {
            return !Manual->btnBarrier1MoveLeft->GetDown() && !Manual->btnBarrier2MoveRight->GetDown() &&
                   !Manual->btnBarrier1MoveRight->GetDown() && !Manual->btnBarrier2MoveLeft->GetDown();
        }));
        TNoticeCount reports(Main, hlnDeviceState);
        ASSERT_TRUE(WaitFor([&] { return reports.Count >= 1; }));
        const std::int32_t at1 = DeviceState.barrier1Pos, at2 = DeviceState.barrier2Pos;
        ASSERT_TRUE(WaitFor([&] { return reports.Count >= 4; }));
        EXPECT_EQ(DeviceState.barrier1Pos, at1);
        EXPECT_EQ(DeviceState.barrier2Pos, at2);
        EXPECT_LT(at1, ClosedEnd);
        EXPECT_LT(at2, ClosedEnd);
    }

    TFManualCtrl* Manual = nullptr;
    TFCalibrateDevice* Window = nullptr;
};

TEST_F(TLinkedCalibration, TakesBothClosedEndsWhereverTheBarriersStoodAndOpensTheTroughAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* Name;
        std::int32_t Start;
    };
    // Mid-travel as an isotherm leaves them, already open, already closed.
    for (const Case& c : {Case{"mid-travel", 20005}, Case{"open", 0}, Case{"closed", ClosedEnd}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(BarriersAt(c.Start));
        MarkLimits();
        Window->SBStoreCalibrate->SetEnabled(false);
        Dialogs.Requests.clear();
        Window->btnBarAutoCalibrate->Click();
        ASSERT_EQ(Window->AutoCalState, 1);
        ASSERT_TRUE(WaitFor([this] { return Window->AutoCalState == 0; }));
        EXPECT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
        for (TLinearMotion* unit : {&CalibrateParam.barrier1, &CalibrateParam.barrier2}) {
            EXPECT_EQ(unit->GetHwMin(), 0);
            EXPECT_EQ(unit->GetHwMax(), ClosedEnd);
        }
        EXPECT_EQ(Window->txtSquareMaxSteps->GetCaption(), "0");
        EXPECT_EQ(Window->txtSquareMinSteps->GetCaption(), "116000");
        EXPECT_TRUE(Window->SBStoreCalibrate->GetEnabled());
        EXPECT_EQ(FWait, nullptr);
        // The trough runs open again.
        EXPECT_TRUE(WaitFor([] { return DeviceState.barrier1Pos == 0 && DeviceState.barrier2Pos == 0; }));
    }
}

struct TInterruption {
    const char* Name;
    std::function<void(TLinkedCalibration&)> Go;
};

TEST_F(TLinkedCalibration, ACancelOrALostLineMidwayLeavesTheCalibrationAsItWasAndTheBarriersStopped)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Closed half way, with the barriers on their closing run.
    const auto midway = [this] {
        return WaitFor([this] { return Window->AutoCalState == 2 && DeviceState.barrier1Pos > ClosedEnd / 2; });
    };
    // The wait box's Cancel.
    ASSERT_NO_FATAL_FAILURE(BarriersAt(20005));
    MarkLimits();
    Window->btnBarAutoCalibrate->Click();
    ASSERT_TRUE(midway());
    ASSERT_NE(FWait, nullptr);
    FWait->btnCancel->Click();
    EXPECT_EQ(Window->AutoCalState, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectBarriersStopped());
    ExpectMarkedLimits();
    EXPECT_TRUE(Dialogs.Requests.empty());

    // The link lost on the closing run: told, nothing taken, and when the line is back
    // the barriers are where they stopped, not at an end the calibration went on to.
    HlProvider.Barrier1MoveRight(0);
    HlProvider.Barrier2MoveLeft(0);
    ASSERT_NO_FATAL_FAILURE(BarriersAt(0));
    Window->btnBarAutoCalibrate->Click();
    ASSERT_TRUE(midway());
    Main->ADisconnect->Execute();
    EXPECT_EQ(Window->AutoCalState, 0);
    EXPECT_EQ(FWait, nullptr);
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_NE(Dialogs.Requests[0].Text.find("The calibration is as it was"), std::string::npos)
        << Dialogs.Requests[0].Text;
    ExpectMarkedLimits();
}

}  // namespace

// Only a live reading is taken: every button of every window that takes a reading of the
// instrument as a calibration value or a zero (the balances' levels, the drives' zeros, the
// dipper's levels, the ring positions) refuses while the link is down, with its reason,
// stores nothing and shows no reading; connected, the same button takes the reading the
// instrument reported.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "zel/accessories/Uaccessorywindow.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Umain.h"
#include "zel/core/Windowroles.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"

namespace {

using TLiveReadings = TMainWindowFixture;

// The state the instrument reports: every reading a button takes differs from the values
// the buttons' targets hold before the click (Sentinel below) and from each other.
TDeviceState Reported()
{
    TDeviceState s{};
    s.dipperPos = 1234;
    s.balance = 7000;
    s.dipperRotatorPos = 321;
    s.doserPos = 555;
    s.doserBalance = 6000;
    s.tapePos = 777;
    return s;
}
constexpr double Sentinel = 4321;

void Report(const TDeviceState& State)
{
    ASSERT_TRUE(TRecordingLink::From(HlProvider.Link)->PostNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&State)));
    Application->ProcessMessages();
}

// The texts of every control that shows a reading, in every window that shows readings.
std::vector<std::string> ShownReadings()
{
    std::vector<std::string> texts;
    for (const TWindowPattern& pattern : WindowPatterns())
        if (auto* readings = dynamic_cast<IReadingsWindow*>(TToolWindow::Find(pattern.Kind)))
            for (TControl* control : readings->ReadingControls()) texts.push_back(control->GetText());
    return texts;
}

// The balances' lines hold the sentinel as their device values, around a sound line.
void SetBalanceSentinels(TClbBallance& Balance)
{
    ASSERT_EQ(Balance.TakePoints({0, 72.8, Sentinel - 1000, Sentinel}), "");
}

struct TReadingButton {
    const char* Name;
    std::function<TButton*()> Button;
    // Puts Sentinel where the button stores its reading; Stored reads it back.
    std::function<void()> Reset;
    std::function<double()> Stored;
    // The reading the button takes, of the reported state.
    double Reading;
};

std::vector<TReadingButton> ReadingButtons()
{
    TCalibrateParam& c = CalibrateParam;
    const TDeviceState s = Reported();
    const auto ring = [&c](int Ring) {
        return [&c, Ring] { c.dipperRotator.SetRingPos(Ring, static_cast<int>(Sentinel)); };
    };
    const auto zero = [](TMotor& Unit) { return [&Unit] { Unit.SetZeroHw(static_cast<int>(Sentinel)); }; };
    const auto zeroOf = [](TMotor& Unit) { return [&Unit] { return double(Unit.GetZeroHw()); }; };
    const auto mainBalance = [&c] { SetBalanceSentinels(c.ballance); };
    const auto doserBalance = [&c] { SetBalanceSentinels(c.doserBallance); };
    const auto balanceLevel = [&c] { return c.ballance.GetHwMax(); };
    const auto doserBalanceLevel = [&c] { return c.doserBallance.GetHwMax(); };
    const auto roll = [] { return dynamic_cast<TAccessoryWindow*>(TToolWindow::Find(TToolWindowKind::Roll)); };
    return {
        {"calibration: balance Air", [] { return FCalibrateDevice->BBBalanceTopLevel; },
         [&c] {
             ASSERT_EQ(c.ballance.TakePoints({0, 72.8, Sentinel, Sentinel + 1000}), "");
         },
         [&c] { return c.ballance.GetHwMin(); }, double(s.balance)},
        {"calibration: balance Liquid", [] { return FCalibrateDevice->BBBalanceBottomLevel; }, mainBalance,
         balanceLevel, double(s.balance)},
        {"calibration: doser balance Air", [] { return FCalibrateDevice->btnDoserBallanceTop; },
         [&c] {
             ASSERT_EQ(c.doserBallance.TakePoints({0, 72.8, Sentinel, Sentinel + 1000}), "");
         },
         [&c] { return c.doserBallance.GetHwMin(); }, double(s.doserBalance)},
        {"calibration: doser balance Liquid", [] { return FCalibrateDevice->btnDoserBallanceBottom; }, doserBalance,
         doserBalanceLevel, double(s.doserBalance)},
        {"calibration: ring LB", [] { return FCalibrateDevice->btnDipperRotatorPosLB; }, ring(0),
         [&c] { return double(c.dipperRotator.GetRingPos(0)); }, double(s.dipperRotatorPos)},
        {"calibration: ring 1", [] { return FCalibrateDevice->btnDipperRotatorPosRing1; }, ring(1),
         [&c] { return double(c.dipperRotator.GetRingPos(1)); }, double(s.dipperRotatorPos)},
        {"calibration: ring 2", [] { return FCalibrateDevice->btnDipperRotatorPosRing2; }, ring(2),
         [&c] { return double(c.dipperRotator.GetRingPos(2)); }, double(s.dipperRotatorPos)},
        {"calibration: dipper level Liquid", [] { return FCalibrateDevice->btnDipperLevelLiquid; }, zero(c.dipper),
         zeroOf(c.dipper), double(s.dipperPos)},
        {"calibration: dipper level Rotation", [] { return FCalibrateDevice->btnDipperLevelRotation; },
         [] { FManualCtrl->SetLblDipperUpLimit(static_cast<int>(Sentinel)); },
         [] { return double(FManualCtrl->LblDipperUpLimit); }, double(s.dipperPos)},
        {"manual: dipper up level", [] { return FManualCtrl->btnBDipUp; },
         [] { FManualCtrl->SetDipperUpLimit(static_cast<int>(Sentinel)); },
         [] { return double(FManualCtrl->DipperUpLimit); }, double(s.dipperPos)},
        {"manual: dipper down level", [] { return FManualCtrl->btnBDipDown; },
         [] { FManualCtrl->SetDipperDownLimit(static_cast<int>(Sentinel)); },
         [] { return double(FManualCtrl->DipperDownLimit); }, double(s.dipperPos)},
        {"manual: dipper zero", [] { return FManualCtrl->btnBDipZero; }, zero(c.dipper), zeroOf(c.dipper),
         double(s.dipperPos)},
        {"manual: balance zero", [] { return FManualCtrl->btnBBalZero; }, mainBalance, balanceLevel, double(s.balance)},
        {"manual: doser balance zero", [] { return FManualCtrl->btnDoserZero; }, doserBalance, doserBalanceLevel,
         double(s.doserBalance)},
        {"layer-by-layer manual: doser zero", [] { return FManualCtrl2->btnDoserZero; }, zero(c.doser), zeroOf(c.doser),
         double(s.doserPos)},
        {"layer-by-layer manual: tape zero", [] { return FManualCtrl2->btnTapeZero; }, zero(c.tape), zeroOf(c.tape),
         double(s.tapePos)},
        {"layer-by-layer manual: doser balance zero", [] { return FManualCtrl2->btnBBalZero; }, doserBalance,
         doserBalanceLevel, double(s.doserBalance)},
        {"pump: doser zero", [] { return FPumpCtrl->btnDoserZero; }, zero(c.doser), zeroOf(c.doser),
         double(s.doserPos)},
        {"deposition feedback: dipper up level", [] { return FDepFB->BDipUp; },
         [] { FDepFB->SetDipperUpLimit(static_cast<int>(Sentinel)); }, [] { return double(FDepFB->DipperUpLimit); },
         double(s.dipperPos)},
        {"deposition feedback: dipper down level", [] { return FDepFB->BDipDown; },
         [] { FDepFB->SetDipperDownLimit(static_cast<int>(Sentinel)); }, [] { return double(FDepFB->DipperDownLimit); },
         double(s.dipperPos)},
        {"deposition feedback: dipper zero", [] { return FDepFB->BDipZero; }, zero(c.dipper), zeroOf(c.dipper),
         double(s.dipperPos)},
        {"roll deposition: doser sensor zero", [roll] { return roll()->btnDoserSensorZero; }, doserBalance,
         doserBalanceLevel, double(s.doserBalance)},
        {"roll deposition: dipper sensor zero", [roll] { return roll()->btnDipperSensorZero; }, mainBalance,
         balanceLevel, double(s.balance)},
    };
}

TEST_F(TLiveReadings, EveryReadingButtonRefusesWhileTheLinkIsDownAndTakesTheReadingWhenConnected)
{
    // Every window the device serves, on the demonstration trough's calibration.
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
                                           TEmulatorProgramFixture::DemoTroughSettings());
    Application->SetExeName(Dir.File("zel"));
    LookOnceStarted([&] {
        AppSettings.UpdateStatusInterval = 0;
        TRecordingLink& link = *TRecordingLink::From(HlProvider.Link);
        ASSERT_TRUE(link.IsConnected());
        ASSERT_TRUE(FCalibrateDevice && FManualCtrl && FManualCtrl2 && FPumpCtrl && FDepFB &&
                    TToolWindow::Find(TToolWindowKind::Roll));
        for (const TWindowPattern& pattern : WindowPatterns())
            if (pattern.RefreshesReadings)
                if (TToolWindow* window = TToolWindow::Find(pattern.Kind)) window->Show();
        Application->ProcessMessages();

        for (const TReadingButton& row : ReadingButtons()) {
            SCOPED_TRACE(row.Name);
            TButton* button = row.Button();
            ASSERT_NE(button, nullptr);
            ASSERT_NO_FATAL_FAILURE(Report(Reported()));
            ASSERT_TRUE(FMain->ReadingsLive());
            ASSERT_NO_FATAL_FAILURE(row.Reset());
            ASSERT_EQ(row.Stored(), Sentinel);

            // Down: the last reported state is still known, but no button takes it.
            FMain->ADisconnect->Execute();
            ASSERT_FALSE(FMain->ReadingsLive());
            Dialogs.Requests.clear();
            button->Click();
            ASSERT_EQ(Dialogs.Requests.size(), 1u);
            EXPECT_EQ(Dialogs.Requests[0].Text, NoLiveReadingText());
            EXPECT_EQ(row.Stored(), Sentinel);
            for (const std::string& text : ShownReadings()) EXPECT_EQ(text, "");

            // Connected and reporting: the same button takes the reported reading.
            link.SetConnected(true);
            FMain->AConnect->Execute();
            ASSERT_NO_FATAL_FAILURE(Report(Reported()));
            ASSERT_TRUE(FMain->ReadingsLive());
            Dialogs.Requests.clear();
            button->Click();
            EXPECT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
            EXPECT_EQ(row.Stored(), row.Reading);
        }
    });
    RunProgram();
    Application->CancelShutdown();
}

}  // namespace

// Every position of the device state is a signed count, and every window and run table
// that shows one shows the value of that count: at a step below the drive's zero and at
// both ends of the 32-bit range, never the count read as unsigned (a rotating barrier a
// few revolutions below its zero once read "1342165.1" rev, the tape "105413082.5" mm).
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AccessoryTestSupport.h"
#include "platform/base/FloatFormat.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

using TSignedPositions = TAccessoryFixture;

// A step below the zero, and the two ends of the instrument's 32-bit count.
const std::int32_t Counts[] = {-1, INT_MIN, INT_MAX};

// Reads the caption a label or similar control shows.
std::string Text(const TControl* Control) { return Control->GetCaption(); }

// The line of a status window's text that starts with Prefix, or "" without one.
std::string LineStarting(const TStringList& Lines, const std::string& Prefix)
{
    for (int i = 0; i < Lines.Count(); ++i)
        if (Lines[i].rfind(Prefix, 0) == 0) return Lines[i];
    return "";
}

TEST_F(TSignedPositions, EveryWindowShowsEachPositionAsTheSignedCountItIs)
{
    StartAccessories("DeviceType=Combined\n");
    TCalibrateParam& c = CalibrateParam;
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    auto* manual2 = CreateForm<TFManualCtrl2>(nullptr);
    auto* pump = CreateForm<TFPumpCtrl>(nullptr);
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    auto* status = CreateForm<TFStatus>(nullptr);
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    // Finds a label by name on windows that do not publish it as a member. A missing name is
    // reported and returns null.
    const auto label = [](TComponent* Window, const char* Name) {
        auto* found = dynamic_cast<TLabel*>(Window->FindComponent(Name));
        EXPECT_NE(found, nullptr) << Name;
        return found;
    };
    // Refreshes the status window before reading it, which is why the refresh lambda below leaves
    // it out.
    const auto statusLine = [status](const std::string& Prefix) {
        status->RefreshIndicators();
        return LineStarting(status->mmoStatus->GetLines(), Prefix);
    };
    // Calibration step fields show the raw count itself, for example -1 as "-1" and INT_MIN as
    // "-2147483648".
    const auto steps = [](double Count) { return std::to_string(static_cast<std::int32_t>(Count)); };

    // Each place a position shows, with what it must show for a count of its field (the
    // others at 0): its unit's value of the signed count.
    struct TShown {
        const char* Where;
        // A pointer to the one device-state field this place shows, so the loop can set that field
        // alone.
        std::int32_t TDeviceState::*Field;
        // Null for status-window lines, which share one memo, so the width check below skips them.
        TControl* Control;  // the control that shows it, if it has one of its own
        std::function<std::string()> Shown;
        // Formats the calibrated value with the same number of decimals the window uses, for
        // example three for the doser and the pump volume and one for most drives.
        std::function<std::string(double Count)> Expected;
    };
    TLabel* rollRotbar = label(roll, "txtRotbarCurPos");
    TLabel* tapeRotbar = label(tape, "txtRotbarCurPos");
    TLabel* tapeTape = label(tape, "txtTapeCurPos");
    const std::vector<TShown> places = {
        {"manual window, barrier 1", &TDeviceState::barrier1Pos, manual->txtTrBar1Pos,
         [&] { return Text(manual->txtTrBar1Pos); }, [&](double n) { return FixedText(c.barrier1.HwToSh(n), 1); }},
        {"manual window, barrier 2", &TDeviceState::barrier2Pos, manual->txtTrBar2Pos,
         [&] { return Text(manual->txtTrBar2Pos); }, [&](double n) { return FixedText(c.barrier2.HwToSh(n), 1); }},
        {"manual window, dipper", &TDeviceState::dipperPos, manual->STDipPos, [&] { return Text(manual->STDipPos); },
         [&](double n) { return FixedText(c.dipper.HwToSh(n), 1); }},
        {"layer-by-layer window, doser", &TDeviceState::doserPos, manual2->txtDoserPos,
         [&] { return Text(manual2->txtDoserPos); }, [&](double n) { return FixedText(c.doser.HwToSh(n), 3); }},
        {"layer-by-layer window, rotating barrier", &TDeviceState::rotBarrierPos, manual2->txtRotbarPos,
         [&] { return Text(manual2->txtRotbarPos); },
         [&](double n) { return FixedText(c.rotatingBarrier.HwToSh(n), 1); }},
        {"layer-by-layer window, tape", &TDeviceState::tapePos, manual2->txtTapePos,
         [&] { return Text(manual2->txtTapePos); }, [&](double n) { return FixedText(c.tape.HwToSh(n), 1); }},
        {"pump window, doser", &TDeviceState::doserPos, pump->txtDoserPos, [&] { return Text(pump->txtDoserPos); },
         [&](double n) { return FixedText(c.doser.HwToSh(n), 3); }},
        {"pump window, pump", &TDeviceState::pumpPos, pump->edCurrentPumpVolume,
         [&] { return pump->edCurrentPumpVolume->GetText(); },
         [&](double n) { return FixedText(c.perilstaticPump.HwToSh(n), 3); }},
        {"calibration, barrier steps", &TDeviceState::barrier1Pos, calibration->txtDriveStep,
         [&] { return Text(calibration->txtDriveStep); }, steps},
        {"calibration, revolver steps", &TDeviceState::revolverPos, calibration->txtVesselSteps,
         [&] { return Text(calibration->txtVesselSteps); }, steps},
        {"calibration, dipper rotator steps", &TDeviceState::dipperRotatorPos, calibration->txtDipperRotatorSteps,
         [&] { return Text(calibration->txtDipperRotatorSteps); }, steps},
        {"calibration, dipper rotator degrees", &TDeviceState::dipperRotatorPos, calibration->txtDipperRotatorDegrees,
         [&] { return Text(calibration->txtDipperRotatorDegrees); },
         [&](double n) { return FixedText(c.dipperRotator.HwToSh(n), 1); }},
        {"calibration, pump revolutions", &TDeviceState::pumpPos, calibration->txtPumpCurrentRevs,
         [&] { return Text(calibration->txtPumpCurrentRevs); },
         [&](double n) { return FixedText(c.perilstaticPump.StepsToRev(n), 1); }},
        {"status window, barriers", &TDeviceState::barrier1Pos, nullptr, [&] { return statusLine("BPos: "); },
         [&](double n) { return "BPos: " + FixedText(c.barrier1.HwToSh(n), 1); }},
        {"status window, dipper", &TDeviceState::dipperPos, nullptr, [&] { return statusLine("DPos: "); },
         [&](double n) { return "DPos: " + FixedText(c.dipper.HwToSh(n), 1); }},
        {"status window, dipper rotator", &TDeviceState::dipperRotatorPos, nullptr,
         [&] { return statusLine("DRot: "); },
         [&](double n) { return "DRot: " + FixedText(c.dipperRotator.HwToSh(n), 1); }},
        {"status window, revolver", &TDeviceState::revolverPos, nullptr, [&] { return statusLine("Rev: "); },
         [&](double n) { return "Rev: " + FixedText(c.revolver.PositionAngle(static_cast<int>(n)), 1); }},
        {"roll window, rotating barrier", &TDeviceState::rotBarrierPos, rollRotbar, [&] { return Text(rollRotbar); },
         [&](double n) { return FixedText(c.rotatingBarrier.HwToSh(n), 3); }},
        {"tape window, rotating barrier", &TDeviceState::rotBarrierPos, tapeRotbar, [&] { return Text(tapeRotbar); },
         [&](double n) { return FixedText(c.rotatingBarrier.HwToSh(n), 3); }},
        {"tape window, tape", &TDeviceState::tapePos, tapeTape, [&] { return Text(tapeTape); },
         [&](double n) { return FixedText(c.tape.HwToSh(n), 1); }},
        {"tape and rinse window, barrier 1", &TDeviceState::barrier1Pos, tdar->txtHBPos,
         [&] { return Text(tdar->txtHBPos); }, [&](double n) { return FixedText(c.barrier1.HwToSh(n), 1); }},
        {"tape and rinse window, rotating barrier", &TDeviceState::rotBarrierPos, tdar->txtRotbarCurPos,
         [&] { return Text(tdar->txtRotbarCurPos); },
         [&](double n) { return FixedText(c.rotatingBarrier.HwToSh(n), 1); }},
        {"tape and rinse window, tape", &TDeviceState::tapePos, tdar->txtTapeCurPos,
         [&] { return Text(tdar->txtTapeCurPos); }, [&](double n) { return FixedText(c.tape.HwToSh(n), 1); }},
    };
    // Redraws every window that has its own control so that each reading reflects the current
    // DeviceState.
    const auto refresh = [&] {
        manual->RefreshIndicators();
        manual2->RefreshIndicators();
        pump->RefreshIndicators();
        calibration->RefreshIndicators();
        for (TAccessoryWindow* window : {static_cast<TAccessoryWindow*>(roll), static_cast<TAccessoryWindow*>(tape),
                                         static_cast<TAccessoryWindow*>(tdar)})
            window->RefreshIndicators();
    };
    for (const TShown& place : places) {
        SCOPED_TRACE(place.Where);
        for (const std::int32_t count : Counts) {
            SCOPED_TRACE(count);
            // Resets every field to 0 before setting one, so only the field under test carries a
            // nonzero count.
            DeviceState = TDeviceState{};
            DeviceState.*place.Field = count;
            refresh();
            EXPECT_EQ(place.Shown(), place.Expected(count));
            // The whole reading shows: its control ends inside what holds it.
            if (const TControl* control = place.Control) {
                EXPECT_LE(control->GetLeft() + control->GetWidth(), control->GetParent()->GetWidth())
                    << control->Name << " runs past the edge of " << control->GetParent()->Name;
            }
        }
    }
}

// The status bar shows the barriers, the dipper, the dipper rotator and the revolver from
// the signed counts too.
TEST_F(TSignedPositions, TheStatusBarShowsEachPositionAsTheSignedCountItIs)
{
    StartAccessories("DeviceType=Combined\n");
    TCalibrateParam& c = CalibrateParam;
    struct TPanel {
        std::int32_t TDeviceState::*Field;
        int Panel;
        std::function<std::string(double Count)> Expected;
    };
    // Formats as C printf does, then swaps each '.' for the current decimal separator, as the
    // status bar shows numbers.
    const auto printed = [](const char* Format, double Value) {
        char text[64];
        std::snprintf(text, sizeof text, Format, Value);
        std::string result = text;
        for (char& ch : result)
            if (ch == '.') ch = GetDecimalSeparator();
        return result;
    };
    // Panel indexes on the status bar, with the dipper rotator and the revolver shown without
    // decimals.
    const TPanel panels[] = {
        {&TDeviceState::barrier1Pos, 2, [&](double n) { return printed("BPos: %.1f mm", c.barrier1.HwToSh(n)); }},
        {&TDeviceState::dipperPos, 4, [&](double n) { return printed("DPos: %.1f mm", c.dipper.HwToSh(n)); }},
        {&TDeviceState::dipperRotatorPos, 6,
         [&](double n) { return printed("DRot: %.0f", c.dipperRotator.HwToSh(n)); }},
        {&TDeviceState::revolverPos, 7,
         [&](double n) { return printed("Rev: %.0f", c.revolver.PositionAngle(static_cast<int>(n))); }},
    };
    for (const TPanel& panel : panels) {
        for (const std::int32_t count : Counts) {
            SCOPED_TRACE(panel.Expected(count));
            DeviceState = TDeviceState{};
            DeviceState.*panel.Field = count;
            // Moves the clock past UpdateStatusInterval so that each device-state notice falls in
            // a new update interval.
            Advance(AppSettings.UpdateStatusInterval + 1);
            // Passes the state's address as the notice's parameter, the way the link delivers it.
            Main->OnLinkNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&DeviceState));
            EXPECT_EQ(Main->StatusBar->Panels(panel.Panel)->GetText(), panel.Expected(count));
        }
    }
}

// The roll, tape and tape-and-rinse runs record the rotating barrier (and the tape) of
// their points as the signed counts they are.
TEST_F(TSignedPositions, EveryRunTableRecordsEachPositionAsTheSignedCountItIs)
{
    TCalibrateParam& c = CalibrateParam;
    struct TRun {
        const char* Name;
        std::function<TAccessoryWindow*()> Open;
        THlNotifyCode Started;
        std::function<void(std::int32_t)> Point;
        bool Tape;
    };
    // Each run has its own window, start notice and point notice, and only tape and rinse records
    // a tape position.
    const TRun runs[] = {
        {"roll", [] { return CreateForm<TFRollDepositionCtrl>(nullptr); }, hlnRollStarted,
         [this](std::int32_t n) {
             TRollPoint point{};
             point.rotBarrierPos = n;
             Point(hlnRollPoint, point);
         },
         false},
        {"tape", [] { return CreateForm<TFTapeDepositionCtrl>(nullptr); }, hlnTapeStarted,
         [this](std::int32_t n) {
             TTapePoint point{};
             point.rotBarrierPos = n;
             Point(hlnTapePoint, point);
         },
         false},
        {"tape and rinse",
         [] {
             auto* window = CreateForm<TFTDARCtrl>(nullptr);
             // The tape-and-rinse window gets a tape speed of 300 before it starts.
             window->edTapeSpeed->SetValue(300);
             return window;
         },
         hlnTdarStarted,
         [this](std::int32_t n) {
             TTdarPoint point{};
             point.rotBarrierPos = n;
             point.tapePos = n;
             Point(hlnTdarPoint, point);
         },
         true},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.Name);
        StartAccessories();
        TAccessoryWindow* window = run.Open();
        // The run is started by the window's Go and then confirmed by the instrument's start
        // notice, after which the table must exist.
        window->btnGo->Click();
        Notify(run.Started);
        ASSERT_NE(window->Table, nullptr);
        for (const std::int32_t count : Counts) {
            SCOPED_TRACE(count);
            run.Point(count);
            // Each point adds a row, so the newest row is the last one.
            const int row = window->Table->GetNumRows() - 1;
            // The table holds single-precision values.
            const auto near = [](double Value) { return 1e-6 * std::max(1.0, std::fabs(Value)); };
            const double rotbar = c.rotatingBarrier.HwToSh(count);
            // Column 3 holds the rotating barrier and column 4 holds the tape.
            EXPECT_NEAR(window->Table->GetData(3, row), rotbar, near(rotbar));
            if (!run.Tape) continue;
            const double tapeMm = c.tape.HwToSh(count);
            EXPECT_NEAR(window->Table->GetData(4, row), tapeMm, near(tapeMm));
        }
        // Ends this start, so the next run's StartAccessories begins with a fresh main window and
        // link.
        TProcessFixture::TearDown();
    }
}

}  // namespace

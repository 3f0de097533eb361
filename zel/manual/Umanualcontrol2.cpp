/*
 * Runs the manual control window for the layer-by-layer accessories: dipper rotator and revolver,
 * doser with its injector presets, doser tension, rotating barrier and tape. The constructor
 * builds each group box in turn and then wires every handler, so all controls exist before any
 * lambda refers to them. Speed track bars hold positions that PositionToSpeedCode turns into drive
 * speed codes (reversed under the old scale); LoadValues reads the scale flag, bar positions and
 * presets, and LoadSettings then sends the three speeds and sets the calibration-dependent ranges.
 * Latching move buttons follow the instrument through notices and the MotionRules table, and their
 * state is mirrored into the calibration and pump windows when those are open.
 */
#include "zel/manual/Umanualcontrol2.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/base/FloatFormat.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Notices.h"
#include "zel/core/Syringe.h"
#include "zel/core/Ustatus.h"
#include "zel/core/Windowroles.h"

using KVC::TKvEdit;
using KVC::TKvTrackBar;

// Set by the constructor and cleared by the destructor, but only while it still points at that
// instance.
TFManualCtrl2* FManualCtrl2 = nullptr;

namespace {

// Ini section holding the stored bar positions, the injector presets and the chosen preset index.
constexpr const char* Section = "ManualControl2";
// Preset keys are this prefix plus 1, 2, 3 and so on; LoadValues stops at the first empty key.
constexpr const char* PresetKeyPrefix = "InjectorPresets.";
constexpr const char* PresetSelectedKey = "InjectorPresets.Selected";
// The decimals of the presets' volume and diameter editors, more where a preset's
// diameter was given with more.
constexpr int PresetDecimals = 3;

// Each drive's latching buttons form one group; all of a group may be up.
enum TButtonGroup { grDipper = 1, grRevolver, grDoser, grRotBarrier, grTape, grKeepST };

// Builds a fixed-format float editor, 22 pixels high, with the given decimals, starting at 0.
TKvEdit* FloatEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Decimals, int Left, int Top, int Width)
{
    auto* edit = MakeControl<TKvEdit>(Owner, Parent, Name, "", Left, Top, Width, 22);
    edit->SetTypeValue(KVC::tvFloat);
    edit->FloatFormat = ffFixed;
    edit->FloatDigits = Decimals;
    edit->InitFloat(0);
    return edit;
}

// Bars start with a range of 1 to Max; under the new scale ApplySpeedScale later replaces it with
// the unit's code range.
TKvTrackBar* SpeedTrackBar(TComponent* Owner, TWinControl* Parent, const char* Name, int Max, int Top)
{
    auto* bar = MakeControl<TKvTrackBar>(Owner, Parent, Name, "", 4, Top, 120, 26);
    bar->SetMin(1);
    bar->SetMax(Max);
    return bar;
}

// Sets the two bounds in an order that keeps Min at or below Max after each call. Example: a bar
// at 1..255 moving to 300..1000 gets Max 1000 first and then Min 300; moving from 1..1000 to
// 1..255 sets Min first and then Max.
void SetTrackBarRange(TTrackBar* Bar, int Min, int Max)
{
    if (Min > Bar->GetMax()) {
        Bar->SetMax(Max);
        Bar->SetMin(Min);
    } else {
        Bar->SetMin(Min);
        Bar->SetMax(Max);
    }
}

// The neighbouring windows this one mirrors its moves in; null when closed.
IRotationMirror* CalibrationWindow() { return FindRole<IRotationMirror>(TToolWindowKind::Calibration); }

// The pump window reached through its doser-mirror role; null when that window is not open.
IDoserMirror* PumpWindow() { return FindRole<IDoserMirror>(TToolWindowKind::Pump); }

// Null when no window of that kind exists or it is not a doser-limits follower.
TDoserLimitsFollower* Follower(TToolWindowKind Kind)
{
    return dynamic_cast<TDoserLimitsFollower*>(TToolWindow::Find(Kind));
}

// Releases both buttons of a drive, whichever of them was down.
void ReleasePair(TSpeedButton* First, TSpeedButton* Second)
{
    First->SetDown(false);
    Second->SetDown(false);
}

// A motion code presses one move button (when it is up) or releases a drive's pair.
struct TMotionRule {
    // The motion code reported by the instrument that this rule answers.
    int Code;
    TSpeedButton* TFManualCtrl2::*First;
    TSpeedButton* TFManualCtrl2::*Second;  // null: press First only
};

// Code 0 matches three rules, so "stopped" releases the doser, rotating-barrier and tape pairs
// together. Example: code 14 presses btnRotBarrierRight if it is up, and code 15 releases the
// rotating barrier's pair. The rotation buttons are not listed here; their own stop notices
// release them.
const TMotionRule MotionRules[] = {
    {0, &TFManualCtrl2::btnDoserUp, &TFManualCtrl2::btnDoserDown},
    {0, &TFManualCtrl2::btnRotBarrierLeft, &TFManualCtrl2::btnRotBarrierRight},
    {0, &TFManualCtrl2::btnTapeLeft, &TFManualCtrl2::btnTapeRight},
    {10, &TFManualCtrl2::btnDoserUp, nullptr},
    {11, &TFManualCtrl2::btnDoserDown, nullptr},
    {12, &TFManualCtrl2::btnDoserUp, &TFManualCtrl2::btnDoserDown},
    {13, &TFManualCtrl2::btnRotBarrierLeft, nullptr},
    {14, &TFManualCtrl2::btnRotBarrierRight, nullptr},
    {15, &TFManualCtrl2::btnRotBarrierLeft, &TFManualCtrl2::btnRotBarrierRight},
    {16, &TFManualCtrl2::btnTapeLeft, nullptr},
    {17, &TFManualCtrl2::btnTapeRight, nullptr},
    {18, &TFManualCtrl2::btnTapeLeft, &TFManualCtrl2::btnTapeRight},
};

// Windows whose doser speed entries follow this window's doser limits, in the order they
// are told.
const TToolWindowKind DoserLimitFollowers[] = {TToolWindowKind::Pump, TToolWindowKind::Tape,
                                               TToolWindowKind::Disk, TToolWindowKind::CylinderMembrane,
                                               TToolWindowKind::TDAR, TToolWindowKind::Eud};

// Converts a speed in shown units to a drive code through HeldSpeedCode, narrowed to unsigned.
std::uint32_t SpeedCodeOf(TMotor& Unit, double Speed) { return static_cast<std::uint32_t>(HeldSpeedCode(Unit, Speed)); }

// A code the drive cannot run (a stored position of the other scale, a bar wider than the
// drive's codes) goes out as the nearest code it can.
std::uint32_t WithinSpeedCodes(TMotor& Unit, std::uint32_t Code)
{
    // The unit's lowest and highest codes may come in either order, so the clamp takes their min
    // and max. Example: a=255, b=1 turns code 300 into 255 and code 0 into 1.
    const double a = Unit.GetMinSpeedCode(), b = Unit.GetMaxSpeedCode();
    return static_cast<std::uint32_t>(
        DoubleToInt32(std::clamp(static_cast<double>(Code), std::min(a, b), std::max(a, b))));
}

// Width of every group box; the window is this plus 8 pixels wide.
constexpr int GroupWidth = 224;

}  // namespace

// Notice handlers are registered first, then the groups are built in a fixed order:
// BuildInjectorPresets needs grpDoser to exist already, and WireHandlers needs every control. The
// global pointer is set last, once the window is complete.
TFManualCtrl2::TFManualCtrl2(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Manual2)
{
    Name = "FManualCtrl2";
    HandleNotice(hlnMotionState, [this](LPARAM P) { ShowMotionState(NoticeNumber(P)); });
    HandleNotice(hlnDrivesStopped, [this](LPARAM) { ShowMotionState(0); });
    HandleNotice(hlnDipperRotatorStopped, [this](LPARAM) { OnDipperRotatorStopped(); });
    HandleNotice(hlnRevolverStopped, [this](LPARAM) { OnRevolverStopped(); });
    SetCaption("LbL Ctrl");
    SetBorderStyle(bsToolWindow);
    SetFormStyle(fsStayOnTop);
    SetHint("LbL Manual Control");
    BuildRotationGroup();
    BuildDoserGroup();
    BuildInjectorPresets();
    BuildDoserTensionGroup();
    BuildRotBarrierGroup();
    BuildTapeGroup();
    // 640 pixels high, so the tape group ending at 616 is fully shown.
    SetBounds(0, 0, GroupWidth + 8, 640);
    // A trough without accessories has no rotator or revolver.
    if (DeviceType == dtTrough) GBDrives->Hide();
    WireHandlers();
    FManualCtrl2 = this;
}

TFManualCtrl2::~TFManualCtrl2()
{
    // Only clears the global when it still names this window, so another instance that took over
    // is left alone.
    if (FManualCtrl2 == this) FManualCtrl2 = nullptr;
}

void TFManualCtrl2::BuildRotationGroup()
{
    // Clockwise buttons carry Tag 1 and counter-clockwise buttons Tag -1; RotateClick treats any
    // Tag of 1 or more as clockwise. The dipper and revolver buttons form separate groups.
    GBDrives = MakeControl<TGroupBox>(this, this, "GBDrives", "Rotation control", 4, 4, GroupWidth, 132);
    lblDipperRotator = MakeControl<TLabel>(this, GBDrives, "lblDipperRotator", "Dipper rotator", 8, 20, 80, 16);
    btnRotateDipperClockwise =
        MakeLatchingButton(this, GBDrives, "btnRotateDipperClockwise", "CW", 1, grDipper, 92, 16, 40, 24);
    btnRotateDipperAntiClockwise =
        MakeLatchingButton(this, GBDrives, "btnRotateDipperAntiClockwise", "CCW", -1, grDipper, 134, 16, 40, 24);
    lblRevolver = MakeControl<TLabel>(this, GBDrives, "lblRevolver", "Revolver", 8, 48, 80, 16);
    btnRotateRevolverClockwise =
        MakeLatchingButton(this, GBDrives, "btnRotateRevolverClockwise", "CW", 1, grRevolver, 92, 44, 40, 24);
    btnRotateRevolverAntiClockwise =
        MakeLatchingButton(this, GBDrives, "btnRotateRevolverAntiClockwise", "CCW", -1, grRevolver, 134, 44, 40, 24);
    chkRotateManual = MakeControl<TCheckBox>(this, GBDrives, "chkRotateManual", "Manual", 8, 74, 70, 20);
    // Builds both angle editors in one loop: 0 to 360 degrees, one decimal, 45 by default, and
    // disabled until Manual is checked. The dipper editor sits at left 80 and the revolver editor
    // at 150.
    for (TRxSpinEdit** edit : {&edtRotateDipper, &edtRotateRevolver}) {
        const bool dipper = edit == &edtRotateDipper;
        *edit = MakeControl<TRxSpinEdit>(this, GBDrives, dipper ? "edtRotateDipper" : "edtRotateRevolver", "",
                                         dipper ? 80 : 150, 72, 64, 22);
        (*edit)->SetValueType(vtFloat);
        (*edit)->SetDecimal(1);
        (*edit)->SetMinValue(0);
        (*edit)->SetMaxValue(360);
        (*edit)->SetValue(45);
        (*edit)->SetEnabled(false);
    }
    lblRotateToCell = MakeControl<TLabel>(this, GBDrives, "lblRotateToCell", "Rotate to cell", 8, 104, 80, 16);
    edtCell = MakeControl<TCellEdit>(this, GBDrives, "edtCell", "", 92, 100, 60, 22);
    btnCellGo = MakeControl<TButton>(this, GBDrives, "btnCellGo", "Go", 158, 100, 50, 24);
}

void TFManualCtrl2::BuildDoserGroup()
{
    // Up carries Tag 1 and Down Tag 2, which btnDoserUpClick uses to pick the move. Keep ST
    // carries Tag 0 in a group of its own, so it latches independently of the move buttons.
    grpDoser = MakeControl<TGroupBox>(this, this, "grpDoser", "Doser", 4, 140, GroupWidth, 196);
    lblDoserPos = MakeControl<TLabel>(this, grpDoser, "lblDoserPos", "Volume, ml", 8, 20, 70, 16);
    txtDoserPos = MakeControl<TLabel>(this, grpDoser, "txtDoserPos", "0.000", 80, 20, 70, 16);
    btnDoserZero = MakeControl<TButton>(this, grpDoser, "btnDoserZero", "> 0 <", 160, 16, 50, 24);
    btnDoserUp = MakeLatchingButton(this, grpDoser, "btnDoserUp", "Up", 1, grDoser, 8, 44, 40, 24);
    btnDoserStop = MakeControl<TButton>(this, grpDoser, "btnDoserStop", "Stop", 52, 44, 44, 24);
    btnDoserDown = MakeLatchingButton(this, grpDoser, "btnDoserDown", "Down", 2, grDoser, 100, 44, 40, 24);
    lblDoserMoveLen = MakeControl<TLabel>(this, grpDoser, "lblDoserMoveLen", "Move, ml", 8, 76, 70, 16);
    edDoserMoveLen = FloatEdit(this, grpDoser, "edDoserMoveLen", 3, 80, 72, 70);
    edDoserKeepST = FloatEdit(this, grpDoser, "edDoserKeepST", 3, 8, 102, 70);
    btnDoserKeepST =
        MakeLatchingButton(this, grpDoser, "btnDoserKeepST", "Keep ST (test)", 0, grKeepST, 84, 100, 40, 24);
    btnDoserKeepST->SetWidth(110);
    // The doser bar reaches 1000 while the rotating-barrier and tape bars stop at 255; 128 is only
    // the position shown until the stored one is loaded.
    trbDoserSpeed = SpeedTrackBar(this, grpDoser, "trbDoserSpeed", 1000, 130);
    trbDoserSpeed->SetPosition(128);
    edDoserSpeed = FloatEdit(this, grpDoser, "edDoserSpeed", 3, 128, 132, 60);
    lblDoserSpeedUnits = MakeControl<TLabel>(this, grpDoser, "lblDoserSpeedUnits", "ml/min", 190, 136, 32, 16);
    btnDoserInjectorPresets = MakeControl<TButton>(this, grpDoser, "btnDoserInjectorPresets", "Sel", 8, 162, 50, 24);
}

void TFManualCtrl2::BuildInjectorPresets()
{
    // A child of grpDoser placed from top 40, so it covers the move, speed and Keep ST controls
    // while it is shown; it stays hidden until Sel is pressed.
    grpInjectorPresets =
        MakeControl<TGroupBox>(this, grpDoser, "grpInjectorPresets", "Injector Presets", 4, 40, GroupWidth - 8, 150);
    // A panel of its own over the doser's controls: they must not show through it.
    grpInjectorPresets->SetColor(clBtnFace);
    cbbInjectorPresets = MakeControl<TComboBox>(this, grpInjectorPresets, "cbbInjectorPresets", "", 8, 20, 196, 22);
    cbbInjectorPresets->SetStyle(csDropDownList);
    edtInjectorVolume = FloatEdit(this, grpInjectorPresets, "edtInjectorVolume", 3, 8, 50, 70);
    edtInjectorVolume->SetHint("Volume");
    cbbInjectorUnits = MakeControl<TComboBox>(this, grpInjectorPresets, "cbbInjectorUnits", "", 82, 50, 50, 22);
    cbbInjectorUnits->SetStyle(csDropDownList);
    TStringList units;
    // ParseInjectorPreset must match a preset's unit text exactly to one of these three items;
    // "ml" is selected at the start.
    for (const char* unit : {"L", "ml", "ul"}) units.Add(unit);
    cbbInjectorUnits->SetItems(units);
    cbbInjectorUnits->SetItemIndex(1);
    edtInjectorDiameter = FloatEdit(this, grpInjectorPresets, "edtInjectorDiameter", PresetDecimals, 136, 50, 70);
    edtInjectorDiameter->SetHint("Diameter");
    btnInjectorPresetsCancel =
        MakeControl<TButton>(this, grpInjectorPresets, "btnInjectorPresetsCancel", "Cancel", 8, 84, 80, 24);
    btnInjectorPresetsApply =
        MakeControl<TButton>(this, grpInjectorPresets, "btnInjectorPresetsApply", "Apply", 96, 84, 80, 24);
    grpInjectorPresets->Hide();
}

void TFManualCtrl2::BuildDoserTensionGroup()
{
    grpDoserST = MakeControl<TGroupBox>(this, this, "grpDoserST", "Doser tension", 4, 340, GroupWidth, 48);
    txtDoserST = MakeControl<TLabel>(this, grpDoserST, "txtDoserST", "0.0", 8, 22, 80, 16);
    btnBBalZero = MakeControl<TButton>(this, grpDoserST, "btnBBalZero", "Zero", 150, 16, 60, 24);
}

void TFManualCtrl2::BuildRotBarrierGroup()
{
    // Left carries Tag 1 and Right Tag 2, matching the checks in its click handler.
    grpRotBarrierinder =
        MakeControl<TGroupBox>(this, this, "grpRotBarrierinder", "Rotating Barrier", 4, 392, GroupWidth, 110);
    txtRotbarPos = MakeControl<TLabel>(this, grpRotBarrierinder, "txtRotbarPos", "0.0", 8, 20, 80, 16);
    btnRotBarrierLeft =
        MakeLatchingButton(this, grpRotBarrierinder, "btnRotBarrierLeft", "<<", 1, grRotBarrier, 8, 42, 40, 24);
    btnRotBarrierStop = MakeControl<TButton>(this, grpRotBarrierinder, "btnRotBarrierStop", "Stop", 52, 42, 44, 24);
    btnRotBarrierRight =
        MakeLatchingButton(this, grpRotBarrierinder, "btnRotBarrierRight", ">>", 2, grRotBarrier, 100, 42, 40, 24);
    trbRotBarrierSpeed = SpeedTrackBar(this, grpRotBarrierinder, "trbRotBarrierSpeed", 255, 72);
    edRotBarrierSpeed = FloatEdit(this, grpRotBarrierinder, "edRotBarrierSpeed", 1, 128, 74, 60);
    lblRotBarrierSpeedUnits =
        MakeControl<TLabel>(this, grpRotBarrierinder, "lblRotBarrierSpeedUnits", "rpm", 190, 78, 32, 16);
}

void TFManualCtrl2::BuildTapeGroup()
{
    grpTape = MakeControl<TGroupBox>(this, this, "grpTape", "Tape control", 4, 506, GroupWidth, 110);
    txtTapePos = MakeControl<TLabel>(this, grpTape, "txtTapePos", "0.0", 8, 20, 80, 16);
    btnTapeLeft = MakeLatchingButton(this, grpTape, "btnTapeLeft", "<<", 1, grTape, 8, 42, 40, 24);
    btnTapeStop = MakeControl<TButton>(this, grpTape, "btnTapeStop", "Stop", 52, 42, 44, 24);
    btnTapeRight = MakeLatchingButton(this, grpTape, "btnTapeRight", ">>", 2, grTape, 100, 42, 40, 24);
    btnTapeZero = MakeControl<TButton>(this, grpTape, "btnTapeZero", ">0<", 150, 42, 50, 24);
    // Hidden from the start, although its click handler is still wired below.
    btnTapeZero->Hide();
    trbTapeSpeed = SpeedTrackBar(this, grpTape, "trbTapeSpeed", 255, 72);
    edTapeSpeed = FloatEdit(this, grpTape, "edTapeSpeed", 1, 128, 74, 60);
    lblTapeSpeedUnits = MakeControl<TLabel>(this, grpTape, "lblTapeSpeedUnits", "mm/min", 190, 78, 32, 16);
}

// Only assigns event handlers; each handler sends its command when the operator acts, not here.
void TFManualCtrl2::WireHandlers()
{
    // Both dipper buttons share one handler; RotateClick reads the direction from the button's
    // Tag.
    for (TSpeedButton* button : {btnRotateDipperClockwise, btnRotateDipperAntiClockwise})
        button->OnClick = [this](TObject* Sender) { RotateClick(Sender, false); };
    for (TSpeedButton* button : {btnRotateRevolverClockwise, btnRotateRevolverAntiClockwise})
        button->OnClick = [this](TObject* Sender) { RotateClick(Sender, true); };
    chkRotateManual->OnClick = [this](TObject*) {
        edtRotateDipper->SetEnabled(chkRotateManual->GetChecked());
        edtRotateRevolver->SetEnabled(chkRotateManual->GetChecked());
    };
    btnCellGo->OnClick = [this](TObject* Sender) { btnCellGoClick(Sender); };

    // Up and Down share one handler, which tells them apart by Tag.
    btnDoserUp->OnClick = btnDoserDown->OnClick = [this](TObject* Sender) { btnDoserUpClick(Sender); };
    btnDoserStop->OnClick = [this](TObject* Sender) { btnDoserStopClick(Sender); };
    btnDoserZero->OnClick = [this](TObject* Sender) { btnDoserZeroClick(Sender); };
    btnTapeZero->OnClick = [this](TObject* Sender) { btnTapeZeroClick(Sender); };
    btnBBalZero->OnClick = [this](TObject* Sender) { btnBBalZeroClick(Sender); };
    btnDoserKeepST->OnClick = [this](TObject* Sender) { btnDoserKeepSTClick(Sender); };

    // A move the instrument cannot take leaves its button up; the start told why.
    btnRotBarrierLeft->OnClick = btnRotBarrierRight->OnClick = [](TObject* Sender) {
        // A sender that is not a speed button is ignored.
        auto* button = dynamic_cast<TSpeedButton*>(Sender);
        if (!button) return;
        // Copies the tag so the start lambda holds only a number, not the button.
        const auto tag = button->Tag;
        // The button stays down only when SendAsStart reports the start as taken.
        button->SetDown(SendAsStart([tag] {
            if (tag == 1) HlProvider.RotBarrierMoveLeft();
            if (tag == 2) HlProvider.RotBarrierMoveRight();
        }));
    };
    // Releases both buttons before the stop is sent.
    btnRotBarrierStop->OnClick = [this](TObject*) {
        ReleasePair(btnRotBarrierLeft, btnRotBarrierRight);
        HlProvider.RotBarrierStop();
    };
    btnTapeLeft->OnClick = btnTapeRight->OnClick = [](TObject* Sender) {
        auto* button = dynamic_cast<TSpeedButton*>(Sender);
        if (!button) return;
        const auto tag = button->Tag;
        button->SetDown(SendAsStart([tag] {
            if (tag == 1) HlProvider.TapeMoveLeft();
            if (tag == 2) HlProvider.TapeMoveRight();
        }));
    };
    btnTapeStop->OnClick = [this](TObject*) {
        ReleasePair(btnTapeLeft, btnTapeRight);
        HlProvider.TapeStop();
    };

    // A moving track bar only shows the speed; its release sends it.
    trbDoserSpeed->OnChange = [this](TObject*) {
        // Shows the speed for the bar's current code without sending anything.
        edDoserSpeed->InitFloat(CalibrateParam.doser.CodeToSpeed(TrackBarToSpeedCode(trbDoserSpeed)));
    };
    trbRotBarrierSpeed->OnChange = [this](TObject*) {
        edRotBarrierSpeed->InitFloat(
            CalibrateParam.rotatingBarrier.CodeToSpeed(TrackBarToSpeedCode(trbRotBarrierSpeed)));
    };
    trbTapeSpeed->OnChange = [this](TObject*) {
        edTapeSpeed->InitFloat(CalibrateParam.tape.CodeToSpeed(TrackBarToSpeedCode(trbTapeSpeed)));
    };
    // OnChanged fires when the bar is released; only then does the code go to the instrument.
    trbDoserSpeed->OnChanged = [this](TObject*) { SetDoserSpeed(TrackBarToSpeedCode(trbDoserSpeed)); };
    trbRotBarrierSpeed->OnChanged = [this](TObject*) { SetRotBarrierSpeed(TrackBarToSpeedCode(trbRotBarrierSpeed)); };
    trbTapeSpeed->OnChanged = [this](TObject*) { SetTapeSpeed(TrackBarToSpeedCode(trbTapeSpeed)); };
    // A typed speed puts the bar at the code nearest it: the settings keep the bar, so the
    // bar's code is the one sent and kept.
    // A typed speed the drive does not run is told beside its field.
    edDoserSpeed->OnEnterValue = [this](TObject*) {
        // The typed text is captured first because SetDoserSpeed rewrites the editor with the
        // speed of the code actually sent.
        const std::string typed = edDoserSpeed->GetText();
        SetDoserSpeed(PlaceAtTypedSpeed(trbDoserSpeed, edDoserSpeed, CalibrateParam.doser));
        TellRunSpeed(edDoserSpeed, typed, CalibrateParam.doser);
    };
    edRotBarrierSpeed->OnEnterValue = [this](TObject*) {
        const std::string typed = edRotBarrierSpeed->GetText();
        SetRotBarrierSpeed(PlaceAtTypedSpeed(trbRotBarrierSpeed, edRotBarrierSpeed, CalibrateParam.rotatingBarrier));
        TellRunSpeed(edRotBarrierSpeed, typed, CalibrateParam.rotatingBarrier);
    };
    edTapeSpeed->OnEnterValue = [this](TObject*) {
        const std::string typed = edTapeSpeed->GetText();
        SetTapeSpeed(PlaceAtTypedSpeed(trbTapeSpeed, edTapeSpeed, CalibrateParam.tape));
        TellRunSpeed(edTapeSpeed, typed, CalibrateParam.tape);
    };

    // Sel opens the presets panel; Apply and Cancel both close it, and only Apply changes the
    // syringe.
    btnDoserInjectorPresets->OnClick = [this](TObject* Sender) { btnDoserInjectorPresetsClick(Sender); };
    btnInjectorPresetsApply->OnClick = [this](TObject*) { CloseInjectorPresets(true); };
    btnInjectorPresetsCancel->OnClick = [this](TObject*) { CloseInjectorPresets(false); };
    cbbInjectorPresets->OnChange = [this](TObject* Sender) { cbbInjectorPresetsChange(Sender); };
}

// ---- Rotation control ----

void TFManualCtrl2::RotateClick(TObject* Sender, bool Revolver)
{
    // A button that is up after the click, or a sender that is not a speed button, means the
    // second click, which stops that drive.
    auto* button = dynamic_cast<TSpeedButton*>(Sender);
    if (!button || !button->GetDown()) {
        // The second click on a turning drive's button stops it.
        if (Revolver)
            HlProvider.StopRevolver();
        else
            HlProvider.StopDipperRotator();
        return;
    }
    TRxSpinEdit* angleEdit = Revolver ? edtRotateRevolver : edtRotateDipper;
    // Manual mode turns by the editor's angle, otherwise a full 360 degrees; the angle is
    // truncated to whole degrees (45.7 becomes 45) before the unit converts it to steps.
    const double angle = std::trunc(chkRotateManual->GetChecked() ? angleEdit->GetValue() : 360.0);
    ICalibrateUnit& unit = Revolver ? static_cast<ICalibrateUnit&>(CalibrateParam.revolver)
                                    : static_cast<ICalibrateUnit&>(CalibrateParam.dipperRotator);
    const int steps = DoubleToInt32(unit.ShToHwDelta(angle));
    // Tag 1 means clockwise and -1 counter-clockwise.
    const bool clockwise = button->Tag >= 1;
    // The rotate command is issued between building move and calling Send(); a false result from
    // Send() means the turn was refused.
    TRunStart move;
    if (Revolver) {
        clockwise ? HlProvider.RotateRevolverCW(steps) : HlProvider.RotateRevolverCCW(steps);
    } else {
        clockwise ? HlProvider.RotateDipperCW(steps) : HlProvider.RotateDipperCCW(steps);
    }
    // A refused turn leaves the drive standing and its button up.
    if (!move.Send()) {
        button->SetDown(false);
        return;
    }
    // The calibration window mirrors the turn only after the instrument has taken it.
    if (auto* calibration = CalibrationWindow()) calibration->ShowRotation(Revolver, clockwise);
}

// Leaves it to the cell editor to move the dipper to the cell it holds.
void TFManualCtrl2::btnCellGoClick(TObject*) { edtCell->MoveDipper(); }

void TFManualCtrl2::OnDipperRotatorStopped()
{
    // Releases this window's pair and then the calibration window's pair; false names the dipper
    // rotator, true the revolver.
    ReleasePair(btnRotateDipperClockwise, btnRotateDipperAntiClockwise);
    if (auto* calibration = CalibrationWindow()) calibration->ReleaseRotationButtons(false);
}

void TFManualCtrl2::OnRevolverStopped()
{
    ReleasePair(btnRotateRevolverClockwise, btnRotateRevolverAntiClockwise);
    if (auto* calibration = CalibrationWindow()) calibration->ReleaseRotationButtons(true);
}

// ---- Doser ----

void TFManualCtrl2::btnDoserUpClick(TObject* Sender)
{
    // The sender must be a component so that its Tag can be read.
    auto* component = dynamic_cast<TComponent*>(Sender);
    if (!component) return;
    const double volume = edDoserMoveLen->GetValueFloat();
    // The instrument treats a move of 0 as "until stopped".
    const int steps = volume > 0 ? MoveCount(CalibrateParam.doser.ShToHwDelta(volume)) : 0;
    const int tag = static_cast<int>(component->Tag);
    TRunStart move;
    // Tags other than 1 and 2 issue no move.
    if (tag == 1) HlProvider.DoserMoveUp(steps);
    if (tag == 2) HlProvider.DoserMoveDown(steps);
    // A refused move leaves the doser standing and its buttons up.
    if (!move.Send()) {
        ReleaseDoserMoveButtons();
        return;
    }
    // Presses only the button whose Tag matches and mirrors that in the pump window.
    SetDoserMoveButtonsDown(tag);
}

void TFManualCtrl2::SetDoserMoveButtonsDown(int Tag)
{
    // Only the button with the matching Tag is pressed; the other keeps its state.
    for (TSpeedButton* button : {btnDoserUp, btnDoserDown})
        if (button->Tag == Tag) button->SetDown(true);
    if (auto* pump = PumpWindow()) pump->ShowDoserMove(Tag);
}

void TFManualCtrl2::ReleaseDoserMoveButtons()
{
    // Releases the pair here first and then in the pump window, if it is open.
    ReleasePair(btnDoserUp, btnDoserDown);
    if (auto* pump = PumpWindow()) pump->ReleaseDoserMoveButtons();
}

void TFManualCtrl2::btnDoserStopClick(TObject*)
{
    // The buttons are released before the stop goes out, both here and in the pump window.
    ReleaseDoserMoveButtons();
    HlProvider.DoserStop();
}

void TFManualCtrl2::btnDoserZeroClick(TObject*)
{
    // Zeroing needs a live reading; the current hardware position becomes the doser's zero, and
    // the readings are redrawn at once so the volume shows 0.
    if (!CheckLiveReading()) return;
    CalibrateParam.doser.SetZeroHw(DeviceState.doserPos);
    RefreshLiveReadings(*this);
}

void TFManualCtrl2::btnTapeZeroClick(TObject*)
{
    // Unlike the doser zero, this does not redraw the readings; the next refresh shows the new
    // zero.
    if (CheckLiveReading()) CalibrateParam.tape.SetZeroHw(DeviceState.tapePos);
}

void TFManualCtrl2::btnBBalZeroClick(TObject*)
{
    // Does nothing while the calibration window is closed.
    if (auto* calibration = CalibrationWindow()) calibration->TakeDoserBalanceBottomLevel();
}

void TFManualCtrl2::btnDoserKeepSTClick(TObject*)
{
    // Starts from the button's state after the click: down asks to keep the pressure, up asks to
    // stop keeping it.
    bool keep = btnDoserKeepST->GetDown();
    // Keeping the pressure works the doser: it starts as a move does, or not at all.
    if (keep)
        keep = SendAsStart([this] {
            // The target tension is converted to hardware units and set before keeping is switched
            // on.
            HlProvider.SetDoserAutoPressure(
                DoubleToInt32(CalibrateParam.doserBallance.SPToHw(edDoserKeepST->GetValueFloat())));
            HlProvider.SetDoserKeepPressure(1);
        });
    else
        HlProvider.SetDoserKeepPressure(0);
    // The button shows whether keeping actually started, and the move length is locked while it
    // runs.
    btnDoserKeepST->SetDown(keep);
    edDoserMoveLen->SetEnabled(!keep);
}

// ---- Speeds ----

int TFManualCtrl2::TrackBarToSpeedCode(const TTrackBar* TrackBar) const
{
    // A null bar gives code 0.
    if (!TrackBar) return 0;
    return PositionToSpeedCode(TrackBar, TrackBar->GetPosition());
}

int TFManualCtrl2::PositionToSpeedCode(const TTrackBar* TrackBar, int Position) const
{
    // Under the old scale the code runs opposite to the bar: code = Max + Min - Position. Example:
    // bar 1..255, position 1 gives 255 and position 255 gives 1. The mapping is its own inverse,
    // so it also turns codes back into positions.
    return OldSpeedScale ? TrackBar->GetMax() + TrackBar->GetMin() - Position : Position;
}

std::uint32_t TFManualCtrl2::PlaceAtTypedSpeed(TKvTrackBar* TrackBar, const KVC::TKvEdit* Edit, TMotor& Unit)
{
    // The typed speed becomes a code, and the bar moves to the position whose code, clamped to the
    // drive's range, lies nearest that code.
    const std::uint32_t typedCode = SpeedCodeOf(Unit, Edit->GetValueFloat());
    TrackBar->SetPosition(TrackBar->NearestPosition(static_cast<double>(typedCode), [&](int Position) {
        const auto code = static_cast<std::uint32_t>(PositionToSpeedCode(TrackBar, Position));
        return static_cast<double>(WithinSpeedCodes(Unit, code));
    }));
    // A bar of the old scale does not reach every code the drive runs: a speed beyond its
    // codes goes out as typed, the bar standing at its nearest end.
    const int a = PositionToSpeedCode(TrackBar, TrackBar->GetMin());
    const int b = PositionToSpeedCode(TrackBar, TrackBar->GetMax());
    if (static_cast<double>(typedCode) < std::min(a, b) || static_cast<double>(typedCode) > std::max(a, b))
        return typedCode;
    return static_cast<std::uint32_t>(TrackBarToSpeedCode(TrackBar));
}

void TFManualCtrl2::SetDoserSpeed(std::uint32_t Code)
{
    // The code is clamped, stored for SendShownSpeeds, shown as a speed, passed on to the pump
    // window and only then sent to the instrument.
    Code = WithinSpeedCodes(CalibrateParam.doser, Code);
    DoserSpeedCode = Code;
    edDoserSpeed->InitFloat(CalibrateParam.doser.CodeToSpeed(Code));
    if (TDoserLimitsFollower* pump = Follower(TToolWindowKind::Pump)) pump->SyncDoserSpeed();
    HlProvider.SetDoserSpeed(static_cast<int>(Code));
}

void TFManualCtrl2::SetRotBarrierSpeed(std::uint32_t Code)
{
    // Same order as the doser: clamp, store, show, send; no other window follows this speed.
    Code = WithinSpeedCodes(CalibrateParam.rotatingBarrier, Code);
    RotBarrierSpeedCode = Code;
    edRotBarrierSpeed->InitFloat(CalibrateParam.rotatingBarrier.CodeToSpeed(Code));
    HlProvider.SetRotBarrierSpeed(static_cast<int>(Code));
}

void TFManualCtrl2::SetTapeSpeed(std::uint32_t Code)
{
    Code = WithinSpeedCodes(CalibrateParam.tape, Code);
    // Same as the rotating barrier, for the tape drive and its stored code.
    TapeSpeedCode = Code;
    edTapeSpeed->InitFloat(CalibrateParam.tape.CodeToSpeed(Code));
    HlProvider.SetTapeSpeed(static_cast<int>(Code));
}

// Line step 1 % and page step 10 % of the unit's span, in track-bar positions. A step
// that comes out below one position (the new scale, or a unit whose limits are equal)
// becomes one position, so the keys always move the bar.
void TFManualCtrl2::SetTrackBarSteps(TKvTrackBar* TrackBar, double Low, double High)
{
    // The bounds come in the units that suit the scale: speeds under the old scale, codes under
    // the new one.
    TrackBar->SetValueSteps(Low, High, 0.01, 0.1);
}

void TFManualCtrl2::ApplySpeedScale(TKvTrackBar* TrackBar, TMotor& Unit)
{
    // The old scale keeps the bar's range from construction (1..1000 or 1..255). The new scale
    // takes the unit's code range, with a tick every 1/32 of the span. Example: 1..1000 gives a
    // tick every 31 positions.
    if (OldSpeedScale) return;
    SetTrackBarRange(TrackBar, DoubleToInt32(Unit.GetMinSpeedCode()), DoubleToInt32(Unit.GetMaxSpeedCode()));
    TrackBar->SetFrequency((TrackBar->GetMax() - TrackBar->GetMin()) / 32);
}

void TFManualCtrl2::ShowDoserLimits()
{
    // The speed editor's bounds come from the doser's speed range and the move editor's bounds
    // from its shown volume range; the speed shown is recomputed from the bar, with nothing sent.
    TDoser& doser = CalibrateParam.doser;
    const TSpeedRange speeds = SpeedRangeOf(doser);
    edDoserSpeed->Min = speeds.Min;
    edDoserSpeed->Max = speeds.Max;
    edDoserSpeed->InitFloat(doser.CodeToSpeed(TrackBarToSpeedCode(trbDoserSpeed)));
    edDoserMoveLen->Min = doser.GetShMin();
    edDoserMoveLen->Max = doser.GetShMax();
}

void TFManualCtrl2::UpdateDoserLimits()
{
    ShowDoserLimits();
    // Followers are told in the listed order, and windows that are not open are skipped.
    for (TToolWindowKind kind : DoserLimitFollowers)
        if (TDoserLimitsFollower* follower = Follower(kind)) follower->UpdateDoserLimits();
}

// The other windows with the role follow the same change on their own.
void TFManualCtrl2::SyringeChanged() { ShowDoserLimits(); }

// ---- Injector presets ----

void TFManualCtrl2::btnDoserInjectorPresetsClick(TObject* Sender)
{
    // Up and Down stay disabled until Apply or Cancel closes the panel; the selected preset is
    // loaded into the fields at once.
    grpInjectorPresets->Show();
    grpInjectorPresets->BringToFront();
    btnDoserUp->SetEnabled(false);
    btnDoserDown->SetEnabled(false);
    cbbInjectorPresetsChange(Sender);
}

void TFManualCtrl2::CloseInjectorPresets(bool Apply)
{
    // Both ways re-enable the move buttons; only Apply hands the typed syringe on.
    grpInjectorPresets->Hide();
    btnDoserUp->SetEnabled(true);
    btnDoserDown->SetEnabled(true);
    if (Apply) SetInjector(edDoserMoveLen, cbbInjectorUnits, edtInjectorVolume, edtInjectorDiameter);
}

void TFManualCtrl2::cbbInjectorPresetsChange(TObject*)
{
    // The pump window is told the same index, so its preset choice follows this one.
    ShowInjectorPreset(cbbInjectorPresets, cbbInjectorUnits, edtInjectorVolume, edtInjectorDiameter);
    if (auto* pump = PumpWindow()) pump->SelectInjectorPreset(cbbInjectorPresets->GetItemIndex());
}

void TFManualCtrl2::ShowInjectorPreset(const TComboBox* Presets, TComboBox* Units, TKvEdit* Volume, TKvEdit* Diameter)
{
    // An index of -1, or one beyond the list, shows a message instead; which message depends on
    // whether any presets are stored at all.
    const int index = Presets->GetItemIndex();
    const TStringList& presets = Presets->Items();
    if (index < 0 || index >= presets.Count())
        TellNoInjectorPreset(presets.Count() == 0);
    else
        ParseInjectorPreset(presets[index], Units, Volume, Diameter);
}

void TFManualCtrl2::TellNoInjectorPreset(bool NoneStored)
{
    static const char* const NoPresets =
        "No injector presets are stored. Type the syringe's volume and diameter (mm) here and press Apply, or store "
        "presets in zel.ini, section [ManualControl2], one a key from InjectorPresets.1 on, each as "
        "volume;unit;diameter (for example InjectorPresets.1=0.5;ml;3.26), and start the program again.";
    static const char* const NoneChosen =
        "No injector preset is chosen. Choose one in the list, or type the syringe's volume and diameter (mm) "
        "here, and press Apply.";
    // Chooses the longer hint when the list is empty, since it explains how to store presets.
    const char* text = NoneStored ? NoPresets : NoneChosen;
    Application->MessageBox(GetResString(text, text), GetResString("Injector Presets", "Injector Presets"),
                            MB_OK | MB_ICONINFORMATION);
}

// Text is taken by value, so the separator swap below changes only this copy.
void TFManualCtrl2::ParseInjectorPreset(std::string Text, TComboBox* Units, TKvEdit* Volume, TKvEdit* Diameter)
{
    // Presets are written with "."; the operator's numbers use the process separator.
    const char separator = GetDecimalSeparator();
    // Example: with ',' as separator, "0.5;ml;3.26" becomes "0,5;ml;3,26" before it is parsed.
    if (separator != '.')
        for (char& c : Text)
            if (c == '.') c = separator;

    // Shows the offending text, after the separator swap; the fields keep whatever they held
    // before.
    const auto fail = [&] {
        Application->MessageBox(Text, GetResString("Incorrect Injector preset", "Incorrect Injector preset"),
                                MB_OK | MB_ICONERROR);
    };
    // Expects volume;unit;diameter. A missing ';', a volume or diameter that is unreadable or not
    // above 0 (StrToFloatDef gives 0, and NaN fails the test too), or an unknown unit all end in
    // fail.
    const size_t first = Text.find(';');
    if (first == std::string::npos) return fail();
    const double volume = StrToFloatDef(Text.substr(0, first), 0);
    if (!(volume > 0)) return fail();
    const std::string rest = Text.substr(first + 1);
    const size_t second = rest.find(';');
    if (second == std::string::npos) return fail();
    const std::string unit = rest.substr(0, second);
    const double diameter = StrToFloatDef(rest.substr(second + 1), 0);
    if (!(diameter > 0)) return fail();
    const TStringList& items = Units->Items();
    // The unit must equal an item exactly; for example "mL" matches none and fails. Nothing is
    // written to the fields until the unit is found.
    for (int i = 0; i < items.Count(); ++i) {
        if (items[i] != unit) continue;
        Units->SetItemIndex(i);
        Volume->SetValueFloat(volume);
        // The diameter at the decimals it was given, never rounded to fewer.
        Diameter->FloatDigits = std::max(PresetDecimals, DiameterDecimals(diameter));
        Diameter->SetValueFloat(diameter);
        return;
    }
    fail();
}

// Only the volume and diameter values are used; the move editor and unit box are not read.
void TFManualCtrl2::SetInjector(TKvEdit*, TComboBox*, TKvEdit* Volume, TKvEdit* Diameter)
{
    // Every window that shows the syringe or a doser rate follows at once.
    ChangeSyringe(Diameter->GetValueFloat(), Volume->GetValueFloat());
}

// ---- Device reports ----

void TFManualCtrl2::ShowMotionState(int MotionCode)
{
    // Every rule is checked rather than stopping at the first match, so code 0 releases all three
    // pairs. A button is pressed only when it is up.
    for (const TMotionRule& rule : MotionRules) {
        if (rule.Code != MotionCode) continue;
        if (rule.Second)
            ReleasePair(this->*rule.First, this->*rule.Second);
        else if (!(this->*rule.First)->GetDown())
            (this->*rule.First)->SetDown(true);
    }
}

void TFManualCtrl2::RefreshIndicators()
{
    // Each hardware reading is converted to shown units: tension and positions with one decimal,
    // doser volume with three.
    const TDeviceState& state = DeviceState;
    txtDoserST->SetCaption(FixedText(CalibrateParam.doserBallance.HwToSh(state.doserBalance), 1));
    txtDoserPos->SetCaption(FixedText(CalibrateParam.doser.HwToSh(state.doserPos), 3));
    txtRotbarPos->SetCaption(FixedText(CalibrateParam.rotatingBarrier.HwToSh(state.rotBarrierPos), 1));
    txtTapePos->SetCaption(FixedText(CalibrateParam.tape.HwToSh(state.tapePos), 1));
}

// ---- Window pattern ----

std::vector<TCaptionTarget> TFManualCtrl2::CaptionTargets()
{
    // Lists the captions, hints and unit items the base window treats as this window's texts; the
    // three unit entries are given by index 0 to 2.
    return {CaptionOf(this),
            CaptionOf(GBDrives),
            CaptionOf(lblDipperRotator),
            CaptionOf(lblRevolver),
            CaptionOf(chkRotateManual),
            CaptionOf(lblRotateToCell),
            CaptionOf(btnCellGo),
            CaptionOf(grpDoser),
            CaptionOf(lblDoserPos),
            CaptionOf(lblDoserMoveLen),
            CaptionOf(btnDoserKeepST),
            HintOf(this),
            CaptionOf(grpInjectorPresets),
            CaptionOf(btnInjectorPresetsCancel),
            CaptionOf(btnInjectorPresetsApply),
            HintOf(edtInjectorVolume),
            HintOf(edtInjectorDiameter),
            ItemText(cbbInjectorUnits, 0),
            ItemText(cbbInjectorUnits, 1),
            ItemText(cbbInjectorUnits, 2),
            CaptionOf(lblRotBarrierSpeedUnits),
            CaptionOf(lblTapeSpeedUnits),
            CaptionOf(lblDoserSpeedUnits)};
}

void TFManualCtrl2::LoadValues()
{
    // The scale flag defaults to the old scale and must be read before ApplySpeedScale, which
    // checks it.
    OldSpeedScale = IniFile->ReadBool(Section, "old", true);
    ApplySpeedScale(trbDoserSpeed, CalibrateParam.doser);
    ApplySpeedScale(trbRotBarrierSpeed, CalibrateParam.rotatingBarrier);
    ApplySpeedScale(trbTapeSpeed, CalibrateParam.tape);
    // Key steps for the doser and rotating-barrier bars come from speed limits under the old scale
    // and from code limits under the new one; the tape bar's steps are set in LoadSettings.
    for (auto [bar, unit] : {std::pair<TKvTrackBar*, TMotor*>{trbDoserSpeed, &CalibrateParam.doser},
                             std::pair<TKvTrackBar*, TMotor*>{trbRotBarrierSpeed, &CalibrateParam.rotatingBarrier}}) {
        if (OldSpeedScale)
            SetTrackBarSteps(bar, unit->GetMinSpeed(), unit->GetMaxSpeed());
        else
            SetTrackBarSteps(bar, unit->GetMinSpeedCode(), unit->GetMaxSpeedCode());
    }
    // Positions are restored after the ranges are set, so they fall within the final range; what
    // is stored is a position, not a code.
    trbDoserSpeed->SetPosition(IniFile->ReadInteger(Section, "DoserSpeed", 0));
    trbRotBarrierSpeed->SetPosition(IniFile->ReadInteger(Section, "RotBarrierinderSpeed", 0));
    trbTapeSpeed->SetPosition(IniFile->ReadInteger(Section, "TapeSpeed", 0));
    // Reads InjectorPresets.1, .2 and so on; the first missing or empty key ends the list, so
    // nothing after a gap is loaded.
    for (int i = 1;; ++i) {
        const std::string preset = IniFile->ReadString(Section, PresetKeyPrefix + std::to_string(i), "");
        if (preset.empty()) break;
        cbbInjectorPresets->AddItem(preset);
    }
    // The stored index is applied after the list is filled; an index beyond the list leaves no
    // usable selection, which ShowInjectorPreset reports.
    cbbInjectorPresets->SetItemIndex(IniFile->ReadInteger(Section, PresetSelectedKey, 0));
}

void TFManualCtrl2::SaveValues()
{
    // Bar positions are written rather than codes; under the old scale they differ, and read back
    // under the other scale they give other codes, which WithinSpeedCodes brings back into range.
    IniFile->WriteInteger(Section, "DoserSpeed", trbDoserSpeed->GetPosition());
    IniFile->WriteInteger(Section, "RotBarrierinderSpeed", trbRotBarrierSpeed->GetPosition());
    IniFile->WriteInteger(Section, "TapeSpeed", trbTapeSpeed->GetPosition());
    IniFile->WriteInteger(Section, PresetSelectedKey, cbbInjectorPresets->GetItemIndex());
}

// The values read, the window sends the three speeds and sets the ranges that depend on
// the calibration; created at start-up, this runs once, before the later windows exist.
void TFManualCtrl2::LoadSettings()
{
    // The base settings load first, then each bar's code is sent, which also rewrites the speed
    // editors.
    TToolWindow::LoadSettings();
    SetDoserSpeed(TrackBarToSpeedCode(trbDoserSpeed));
    SetRotBarrierSpeed(TrackBarToSpeedCode(trbRotBarrierSpeed));
    SetTapeSpeed(TrackBarToSpeedCode(trbTapeSpeed));
    // The tape's key steps always use its speed limits, whichever scale is set.
    SetTrackBarSteps(trbTapeSpeed, CalibrateParam.tape.GetMinSpeed(), CalibrateParam.tape.GetMaxSpeed());
    edtCell->ShowRings();
    // Also tells the follower windows that are already open.
    UpdateDoserLimits();
    for (const auto& [edit, drive] :
         {std::pair<KVC::TKvEdit*, TMotor*>{edRotBarrierSpeed, &CalibrateParam.rotatingBarrier},
          {edTapeSpeed, &CalibrateParam.tape}}) {
        // The doser's editor bounds come from UpdateDoserLimits; these two take theirs from their
        // drives' speed ranges.
        const TSpeedRange speeds = SpeedRangeOf(*drive);
        edit->Min = speeds.Min;
        edit->Max = speeds.Max;
    }
}

void TFManualCtrl2::SendShownSpeeds()
{
    // Resends the last stored codes, each clamped again to its drive's range, and rewrites the
    // speed editors to match.
    SetDoserSpeed(DoserSpeedCode);
    SetRotBarrierSpeed(RotBarrierSpeedCode);
    SetTapeSpeed(TapeSpeedCode);
}

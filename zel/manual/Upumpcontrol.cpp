/*
 * Controls a peristaltic pump and mirrors the doser controls of the layer-by-layer manual window
 * (FManualCtrl2). Pump commands go straight to HlProvider, while every doser handler passes the
 * action to FManualCtrl2 and does nothing when that window does not exist. The constructor builds
 * the pump group first, then the doser group beneath it, then the presets panel inside the doser
 * group. PrepareWindow copies the doser bar's range, the doser limits and the preset list from
 * FManualCtrl2, and sets the pump slider's range from the pump's speed codes. Motion notices keep
 * the Up/Down and Start/Stop buttons matched to what the drives are doing. Only one pump window is
 * tracked at a time, through the global FPumpCtrl.
 */
#include "zel/manual/Upumpcontrol.h"
#include "platform/ui/ControlBuilder.h"

#include <algorithm>

#include "platform/kvcls/kvcls.h"
#include "platform/ui/EntryMark.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Notices.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/DriveMotion.h"
#include "zel/manual/Ucalibratedevice.h"

// Set by the constructor. The destructor clears it only while it still points at that window, so a
// newer window's registration stays in place.
TFPumpCtrl* FPumpCtrl = nullptr;

namespace {

// Every group is GroupWidth wide, so the window is GroupWidth + 2 * Margin = 264 pixels wide.
constexpr int Margin = 4, GroupWidth = 256;
// The pump's volume fields hold any position of the pump's 32-bit count at three decimals,
// a pump drawn back below its reset included ("-671088.640" with 3200 steps of 1 ml a
// revolution).
constexpr int VolumeLeft = 120, VolumeWidth = 90;
// Tags of the doser move buttons: the layer-by-layer window's move handler reads them.
enum TDoserTag { tagDoserUp = 1, tagDoserDown = 2 };

// Creates a float entry 21 pixels high that shows three decimals. The window's volume, speed and
// movement fields are all built with it.
KVC::TKvEdit* FloatEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width)
{
    auto* edit = MakeControl<KVC::TKvEdit>(Owner, Parent, Name, "", Left, Top, Width, 21);
    edit->SetTypeValue(KVC::tvFloat);
    edit->FloatDigits = 3;
    return edit;
}

// The stored target volume: written with ".", read with "." or ","; a text that is no
// number reads as no target.
double ReadVolume(const char* Section, const char* Key)
{
    try {
        // A missing key reads as "0", which TargetSteps treats as no target.
        return ConvertString2Float(IniFile->ReadString(Section, Key, "0"));
    } catch (const EConvertError&) {
        // A stored text that is not a number gives 0, so the pump runs with no target rather than
        // the load failing.
        return 0;
    }
}

}  // namespace

TFPumpCtrl::TFPumpCtrl(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Pump)
{
    Name = "FPumpCtrl";
    // A drives-stopped notice goes through the same path as motion code 0.
    HandleNotice(hlnMotionState, [this](LPARAM P) { ShowMotionState(NoticeNumber(P)); });
    HandleNotice(hlnDrivesStopped, [this](LPARAM) { ShowMotionState(0); });
    SetCaption("Pump Ctrl");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsToolWindow);
    BuildPumpGroup();
    BuildDoserGroup();
    BuildInjectorPresets();
    // The height reaches the doser group's bottom plus a margin, so the doser group must already
    // exist and sit below the pump group.
    SetBounds(0, 0, GroupWidth + 2 * Margin, grpDoser->GetTop() + grpDoser->GetHeight() + Margin);
    // The doser's speed follows the layer-by-layer window once the stored values are in.
    TNotifyEvent patternCreate = OnCreate;
    // The handler that was already set runs first and then the doser speed sync, so the sync sees
    // the values that handler loaded.
    OnCreate = [this, patternCreate](TObject* Sender) {
        patternCreate(Sender);
        SyncDoserSpeed();
    };
    // Becomes the window that FPumpCtrl points at, replacing any earlier one.
    FPumpCtrl = this;
}

TFPumpCtrl::~TFPumpCtrl()
{
    if (FPumpCtrl == this) FPumpCtrl = nullptr;
}

void TFPumpCtrl::BuildPumpGroup()
{
    grpPump = MakeControl<TGroupBox>(this, this, "grpPump", "Pump", Margin, Margin, GroupWidth, 150);
    lblCurrentPumpVolume =
        MakeControl<TLabel>(this, grpPump, "lblCurrentPumpVolume", "Current Volume, ml", 8, 18, 110, 16);
    edCurrentPumpVolume = FloatEdit(this, grpPump, "edCurrentPumpVolume", VolumeLeft, 16, VolumeWidth);
    // This field is a reading only; RefreshIndicators writes it from the pump's position.
    edCurrentPumpVolume->SetEnabled(false);
    btnPumpVolumeReset =
        MakeControl<TButton>(this, grpPump, "btnPumpVolumeReset", "> 0 <", VolumeLeft + VolumeWidth + 2, 15, 40, 23);
    lblTargetPumpVolume =
        MakeControl<TLabel>(this, grpPump, "lblTargetPumpVolume", "Target Volume, ml", 8, 44, 110, 16);
    edTargetPumpVolume = FloatEdit(this, grpPump, "edTargetPumpVolume", VolumeLeft, 42, VolumeWidth);
    lblPumpSpeed = MakeControl<TLabel>(this, grpPump, "lblPumpSpeed", "Speed, ml/min", 8, 70, 110, 16);
    edPumpSpeed = FloatEdit(this, grpPump, "edPumpSpeed", VolumeLeft, 68, VolumeWidth);
    sldrPumpSpeed = MakeControl<KVC::TKvSlider>(this, grpPump, "sldrPumpSpeed", "", 8, 94, GroupWidth - 16, 24);
    // Start and Stop sit in the same place, and ShowPumpRunning shows exactly one of them. Stop
    // stays hidden until the pump runs.
    btnPumpStart = MakeControl<TButton>(this, grpPump, "btnPumpStart", "Start", 8, 122, 80, 23);
    btnPumpStop = MakeControl<TButton>(this, grpPump, "btnPumpStop", "Stop", 8, 122, 80, 23);
    btnPumpStop->Hide();

    btnPumpStart->OnClick = [this](TObject* Sender) { btnPumpStartClick(Sender); };
    btnPumpStop->OnClick = [this](TObject* Sender) { btnPumpStopClick(Sender); };
    btnPumpVolumeReset->OnClick = [this](TObject* Sender) { btnPumpVolumeResetClick(Sender); };
    sldrPumpSpeed->OnChanging = [this](TObject* Sender) { sldrPumpSpeedChanging(Sender); };
    sldrPumpSpeed->OnChanged = [this](TObject* Sender) { sldrPumpSpeedChanged(Sender); };
    edPumpSpeed->OnEnterValue = [this](TObject* Sender) { edPumpSpeedEnterValue(Sender); };
}

void TFPumpCtrl::BuildDoserGroup()
{
    // The doser group is placed below the pump group, so BuildPumpGroup must run before it.
    grpDoser = MakeControl<TGroupBox>(this, this, "grpDoser", "Doser", Margin,
                                      grpPump->GetTop() + grpPump->GetHeight() + Margin, GroupWidth, 160);
    lblDoserPos = MakeControl<TLabel>(this, grpDoser, "lblDoserPos", "Volume, ml", 8, 18, 80, 16);
    txtDoserPos = MakeControl<TLabel>(this, grpDoser, "txtDoserPos", "0.000", 90, 18, 70, 16);
    btnDoserZero = MakeControl<TButton>(this, grpDoser, "btnDoserZero", "> 0 <", 168, 15, 40, 23);
    // The tags tell the two latching buttons apart. Both click handlers go to btnDoserUpClick,
    // which picks the direction by the sender.
    btnDoserUp = MakeLatchingButton(this, grpDoser, "btnDoserUp", "Up", tagDoserUp, 1, 8, 42, 40, 22);
    btnDoserStop = MakeControl<TButton>(this, grpDoser, "btnDoserStop", "Stop", 50, 42, 50, 22);
    btnDoserDown = MakeLatchingButton(this, grpDoser, "btnDoserDown", "Down", tagDoserDown, 1, 102, 42, 40, 22);
    for (TSpeedButton* button : {btnDoserUp, btnDoserDown})
        button->OnClick = [this](TObject* Sender) { btnDoserUpClick(Sender); };
    lblDoserMoveLen = MakeControl<TLabel>(this, grpDoser, "lblDoserMoveLen", "Movement, ml", 8, 70, 80, 16);
    edDoserMoveLen = FloatEdit(this, grpDoser, "edDoserMoveLen", 90, 68, 60);
    // The set point of the surface-tension keeping test has no use here.
    edDoserKeepST = FloatEdit(this, grpDoser, "edDoserKeepST", 152, 68, 56);
    trbDoserSpeed = MakeControl<KVC::TKvTrackBar>(this, grpDoser, "trbDoserSpeed", "", 6, 94, GroupWidth - 12, 24);
    edDoserSpeed = FloatEdit(this, grpDoser, "edDoserSpeed", 8, 124, 60);
    lblDoserSpeedUnits = MakeControl<TLabel>(this, grpDoser, "lblDoserSpeedUnits", "ml/min", 72, 127, 50, 16);
    // Opens the injector presets panel on top of the doser controls.
    btnDoserInjectorPresets = MakeControl<TButton>(this, grpDoser, "btnDoserInjectorPresets", "Sel", 168, 122, 40, 23);

    btnDoserStop->OnClick = [this](TObject* Sender) { btnDoserStopClick(Sender); };
    btnDoserZero->OnClick = [this](TObject* Sender) { btnDoserZeroClick(Sender); };
    // OnChange only updates the speed field while the bar is dragged. OnChanged passes the new
    // position to the manual window.
    trbDoserSpeed->OnChange = [this](TObject* Sender) { trbDoserSpeedChange(Sender); };
    trbDoserSpeed->OnChanged = [this](TObject* Sender) { trbDoserSpeedChanged(Sender); };
    edDoserSpeed->OnEnterValue = [this](TObject* Sender) { edDoserSpeedEnterValue(Sender); };
    btnDoserInjectorPresets->OnClick = [this](TObject* Sender) { btnDoserInjectorPresetsClick(Sender); };
}

void TFPumpCtrl::BuildInjectorPresets()
{
    // The panel is a child of the doser group and covers most of it from 4,14. It stays hidden
    // until "Sel" is pressed.
    grpInjectorPresets =
        MakeControl<TGroupBox>(this, grpDoser, "grpInjectorPresets", "Injector Presets", 4, 14, GroupWidth - 8, 110);
    // A panel of its own over the doser's controls: they must not show through it.
    grpInjectorPresets->SetColor(clBtnFace);
    cbbInjectorPresets =
        MakeControl<TComboBox>(this, grpInjectorPresets, "cbbInjectorPresets", "", 6, 18, GroupWidth - 20, 21);
    cbbInjectorPresets->SetStyle(csDropDownList);
    edtInjectorVolume = FloatEdit(this, grpInjectorPresets, "edtInjectorVolume", 6, 46, 60);
    edtInjectorVolume->SetHint("Volume");
    cbbInjectorUnits = MakeControl<TComboBox>(this, grpInjectorPresets, "cbbInjectorUnits", "", 70, 46, 50, 21);
    cbbInjectorUnits->SetStyle(csDropDownList);
    for (const char* unit : {"L", "ml", "ul"}) cbbInjectorUnits->AddItem(unit);
    // Starts on "ml", the second unit.
    cbbInjectorUnits->SetItemIndex(1);
    edtInjectorDiameter = FloatEdit(this, grpInjectorPresets, "edtInjectorDiameter", 124, 46, 60);
    edtInjectorDiameter->SetHint("Diameter");
    btnInjectorPresetsCancel =
        MakeControl<TButton>(this, grpInjectorPresets, "btnInjectorPresetsCancel", "Cancel", 6, 76, 70, 23);
    btnInjectorPresetsApply =
        MakeControl<TButton>(this, grpInjectorPresets, "btnInjectorPresetsApply", "Apply", 124, 76, 70, 23);
    grpInjectorPresets->Hide();

    cbbInjectorPresets->OnChange = [this](TObject* Sender) { cbbInjectorPresetsChange(Sender); };
    btnInjectorPresetsCancel->OnClick = [this](TObject* Sender) { btnInjectorPresetsCancelClick(Sender); };
    btnInjectorPresetsApply->OnClick = [this](TObject* Sender) { btnInjectorPresetsApplyClick(Sender); };
}

// ---- Creation ---------------------------------------------------------------------------

void TFPumpCtrl::PrepareWindow()
{
    // Ranges and limits come from FManualCtrl2's controls and from the pump's calibration. They
    // must be in place before any position or value is set within them.
    CopyDoserTrackBar();
    SetUpPumpSlider();
    SetPumpRanges();
    UpdateDoserLimits();
    CopyPresets();
}

void TFPumpCtrl::CopyDoserTrackBar()
{
    // Without the manual window, the bar keeps the range it was created with.
    if (!FManualCtrl2) return;
    const KVC::TKvTrackBar* source = FManualCtrl2->trbDoserSpeed;
    trbDoserSpeed->SetMax(source->GetMax());
    trbDoserSpeed->SetMin(source->GetMin());
    trbDoserSpeed->SetFrequency(source->GetFrequency());
    trbDoserSpeed->SetLineSize(source->GetLineSize());
    trbDoserSpeed->SetPageSize(source->GetPageSize());
}

void TFPumpCtrl::SetUpPumpSlider()
{
    // The slider's position is the pump's speed code itself.
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    sldrPumpSpeed->SetMax(DoubleToInt32(pump.GetMaxSpeedCode()));
    sldrPumpSpeed->SetMin(DoubleToInt32(pump.GetMinSpeedCode()));
    const int range = sldrPumpSpeed->GetMax() - sldrPumpSpeed->GetMin();
    // Example: codes 0 to 3200 give a tick every 100 codes, a line step of 32 and a page step of
    // 320.
    sldrPumpSpeed->SetFrequency(range / 32);
    sldrPumpSpeed->LineSize = DoubleToInt32(range * 0.01);
    sldrPumpSpeed->PageSize = DoubleToInt32(range * 0.1);
}

void TFPumpCtrl::CopyPresets()
{
    if (!FManualCtrl2) return;
    const TComboBox* source = FManualCtrl2->cbbInjectorPresets;
    for (int i = 0; i < source->Items().Count(); ++i) cbbInjectorPresets->AddItem(source->Items()[i]);
    // Selects the same preset as the manual window.
    cbbInjectorPresets->SetItemIndex(source->GetItemIndex());
}

void TFPumpCtrl::LoadValues()
{
    const char* section = Pattern().SettingsSection;
    // Clamped here, since the slider leaves a position below its range where it is when
    // asked for that same position, and the pump would then be sent a speed code it
    // cannot run.
    const int stored = IniFile->ReadInteger(section, "PumpSpeed", 0);
    // The clamp relies on the range set by SetUpPumpSlider. std::max keeps the upper bound at or
    // above the lower one, as std::clamp requires. Example: stored 0 with codes 50 to 4000 gives
    // 50.
    sldrPumpSpeed->SetPos(
        std::clamp(stored, sldrPumpSpeed->GetMin(), std::max(sldrPumpSpeed->GetMin(), sldrPumpSpeed->GetMax())));
    edTargetPumpVolume->SetValueFloat(ReadVolume(section, "PumpVolume"));
}

void TFPumpCtrl::SaveValues()
{
    const char* section = Pattern().SettingsSection;
    // The slider position is the pump speed code, so the code itself is what gets stored.
    IniFile->WriteInteger(section, "PumpSpeed", sldrPumpSpeed->GetPos());
    IniFile->WriteFloat(section, "PumpVolume", edTargetPumpVolume->GetValueFloat());
}

// ---- Operations -------------------------------------------------------------------------

void TFPumpCtrl::SyncDoserSpeed()
{
    if (!FManualCtrl2) return;
    // While Syncing is set, the bar and field handlers return early, so this echo is not sent back
    // to the manual window as a new speed.
    Syncing = true;
    const std::uint32_t code = FManualCtrl2->DoserSpeedCode;
    const int position = static_cast<int>(code);
    // On the old scale the bar runs in reverse. Example: Min 10, Max 1000, code 100 gives position
    // 910; on the new scale the position is 100.
    trbDoserSpeed->SetPosition(
        FManualCtrl2->OldSpeedScale ? trbDoserSpeed->GetMax() + trbDoserSpeed->GetMin() - position : position);
    // The field shows the doser speed that belongs to the code, not the text typed in the manual
    // window.
    edDoserSpeed->InitFloat(CalibrateParam.doser.CodeToSpeed(static_cast<double>(code)));
    Syncing = false;
}

void TFPumpCtrl::UpdateDoserLimits()
{
    if (!FManualCtrl2) return;
    const KVC::TKvEdit* speed = FManualCtrl2->edDoserSpeed;
    // Copies the manual window's speed range and current speed, then its movement range.
    edDoserSpeed->Min = speed->Min;
    edDoserSpeed->Max = speed->Max;
    edDoserSpeed->InitFloat(speed->GetValueFloat());
    edDoserMoveLen->Min = FManualCtrl2->edDoserMoveLen->Min;
    edDoserMoveLen->Max = FManualCtrl2->edDoserMoveLen->Max;
}

void TFPumpCtrl::SetPumpRanges()
{
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    // The speed field takes the pump's speed range, and both volume fields take the pump's volume
    // range.
    const TSpeedRange speeds = SpeedRangeOf(pump);
    edPumpSpeed->Min = speeds.Min;
    edPumpSpeed->Max = speeds.Max;
    for (KVC::TKvEdit* volume : {edTargetPumpVolume, edCurrentPumpVolume}) {
        volume->Min = pump.GetShMin();
        volume->Max = pump.GetShMax();
    }
}

void TFPumpCtrl::ShowMotionState(int MotionCode)
{
    // Doser: standing releases both buttons, the first direction presses Up and the second presses
    // Down. Unrelated codes leave the buttons as they are.
    switch (MotionOf(TMotionDrive::Doser, MotionCode)) {
    case TDriveMotion::Stands:
        ReleaseDoserMoveButtons();
        break;
    case TDriveMotion::FirstWay:
        if (!btnDoserUp->GetDown()) btnDoserUp->SetDown(true);
        break;
    case TDriveMotion::SecondWay:
        if (!btnDoserDown->GetDown()) btnDoserDown->SetDown(true);
        break;
    case TDriveMotion::Unrelated:
        break;
    }
    // Start offered while the pump stands, Stop while it runs, whoever moved it.
    switch (MotionOf(TMotionDrive::Pump, MotionCode)) {
    case TDriveMotion::Stands:
        ShowPumpRunning(false);
        break;
    case TDriveMotion::FirstWay:
    case TDriveMotion::SecondWay:
        ShowPumpRunning(true);
        break;
    case TDriveMotion::Unrelated:
        break;
    }
}

void TFPumpCtrl::ShowPumpRunning(bool Running)
{
    // Swaps which of the two overlapping buttons is shown.
    btnPumpStart->SetVisible(!Running);
    btnPumpStop->SetVisible(Running);
}

void TFPumpCtrl::RefreshIndicators()
{
    // Raw hardware positions are turned into volumes by each drive's own unit and shown with three
    // decimals.
    txtDoserPos->SetCaption(FixedText(CalibrateParam.doser.HwToSh(DeviceState.doserPos), 3));
    // Signed: a pump drawn back shows the volume it drew below 0.
    edCurrentPumpVolume->SetText(FixedText(CalibrateParam.perilstaticPump.HwToSh(DeviceState.pumpPos), 3));
}

void TFPumpCtrl::ApplyLanguage()
{
    // Copies the doser texts from the manual window first. The base class then translates only the
    // targets in CaptionTargets.
    CopyTextsOfDoserWindow();
    TToolWindow::ApplyLanguage();
}

void TFPumpCtrl::CopyTextsOfDoserWindow()
{
    const TFManualCtrl2* source = FManualCtrl2;
    if (!source) return;
    // Each pair takes the caption of the matching control in the manual window.
    for (auto [own, theirs] : {std::pair<TControl*, const TControl*>{grpDoser, source->grpDoser},
                               {lblDoserPos, source->lblDoserPos},
                               {lblDoserMoveLen, source->lblDoserMoveLen},
                               {grpInjectorPresets, source->grpInjectorPresets},
                               {btnInjectorPresetsCancel, source->btnInjectorPresetsCancel},
                               {btnInjectorPresetsApply, source->btnInjectorPresetsApply}})
        own->SetCaption(theirs->GetCaption());
    SetHint(source->GetHint());
    edtInjectorVolume->SetHint(source->edtInjectorVolume->GetHint());
    edtInjectorDiameter->SetHint(source->edtInjectorDiameter->GetHint());
    const TStringList& units = source->cbbInjectorUnits->Items();
    TStringList items = cbbInjectorUnits->Items();
    // At most the three unit names are replaced, and never beyond either list's length.
    for (int i = 0; i < 3 && i < units.Count() && i < items.Count(); ++i) items[i] = units[i];
    // Keeps the chosen unit across the list replacement.
    const int selected = cbbInjectorUnits->GetItemIndex();
    cbbInjectorUnits->SetItems(items);
    cbbInjectorUnits->SetItemIndex(selected);
}

std::vector<TCaptionTarget> TFPumpCtrl::CaptionTargets()
{
    // Only the pump texts and the doser speed units are translated here. The other doser texts
    // come from CopyTextsOfDoserWindow.
    return {
        CaptionOf(this),
        CaptionOf(grpPump),
        CaptionOf(lblCurrentPumpVolume),
        CaptionOf(lblTargetPumpVolume),
        CaptionOf(lblPumpSpeed),
        CaptionOf(btnPumpStart),
        CaptionOf(btnPumpStop),
        CaptionOf(lblDoserSpeedUnits),
    };
}

// ---- Pump handlers ----------------------------------------------------------------------

void TFPumpCtrl::btnPumpStartClick(TObject*)
{
    // Direction 0 runs clockwise and any other value runs counter-clockwise. Without the
    // calibration window the direction is 0.
    const int direction = FCalibrateDevice ? FCalibrateDevice->GetPumpDirection() : 0;
    // The run-start object is created before the move command, and its Send decides whether the
    // window shows the pump as running.
    TRunStart move;
    const std::int32_t steps = TargetSteps();
    if (direction == 0)
        HlProvider.PeristalticPumpMoveCW(steps);
    else
        HlProvider.PeristalticPumpMoveCCW(steps);
    // A refused move leaves the pump standing and START offered.
    if (!move.Send()) return;
    // The pump runs with the values as the fields show them: their marks are past.
    ClearChangedEntries(this);
    ShowPumpRunning(true);
}

std::int32_t TFPumpCtrl::TargetSteps()
{
    // The target is an absolute pump position, converted by the pump's unit (its gear and
    // flow) as every value sent is; no target runs the pump until stopped.
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    const double volume = edTargetPumpVolume->GetValueFloat();
    std::int32_t steps = 0;
    // A target of 0 means no target, so 0 steps are sent.
    if (volume == 0) return 0;
    const TClbSpan field{edTargetPumpVolume->Min, edTargetPumpVolume->Max, false};
    // Converts the volume to an absolute step count within the field's bounds. On success it
    // returns the count.
    if (ClbValueToCount(volume, field, pump.ShToHw(volume), steps)) return steps;
    // Never a position held at the pump's end: the move it belongs to sends nothing.
    static const char* const Must = "must be within";
    static const char* const Correct = "cannot be sent as shown. Please, correct the value and try again.";
    // Builds a message such as "Pump.Target Volume, ml must be within …: <typed text> cannot be
    // sent as shown…" from the live captions. Then 0 steps are returned.
    HlProvider.Refuse(Trim(grpPump->GetCaption()) + "." + lblTargetPumpVolume->GetCaption() + " " +
                      GetResString(Must, Must) + " " + BoundsAtDecimals(field.Low, field.High, 3) + ": " +
                      edTargetPumpVolume->GetText() + " " + GetResString(Correct, Correct));
    return 0;
}

void TFPumpCtrl::btnPumpStopClick(TObject*)
{
    // The buttons switch back to Start before the stop command is sent.
    ShowPumpRunning(false);
    HlProvider.PeristalticPumpStop();
}

// Resets the pump's count. The current volume field shows the new count when RefreshIndicators
// next runs.
void TFPumpCtrl::btnPumpVolumeResetClick(TObject*) { HlProvider.PeristalticPumpReset(); }

void TFPumpCtrl::sldrPumpSpeedChanging(TObject*)
{
    // While the slider moves, only the field follows it. The code is sent once, in
    // sldrPumpSpeedChanged.
    edPumpSpeed->InitFloat(CalibrateParam.perilstaticPump.CodeToSpeed(sldrPumpSpeed->GetPos()));
}

void TFPumpCtrl::sldrPumpSpeedChanged(TObject*) { HlProvider.SetPeristalticPumpSpeed(sldrPumpSpeed->GetPos()); }

void TFPumpCtrl::edPumpSpeedEnterValue(TObject*)
{
    // The field shows the speed of the code sent, as the slider does, and tells a typed
    // speed the pump does not run.
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    // The typed text is saved before InitFloat overwrites the field, so TellRunSpeed can compare
    // it with the speed that will actually run.
    const std::string typed = edPumpSpeed->GetText();
    // The typed speed becomes the code the pump holds. That code is sent and moves the slider, and
    // the field then shows the code's speed.
    const std::int32_t code = HeldSpeedCode(pump, edPumpSpeed->GetValueFloat());
    HlProvider.SetPeristalticPumpSpeed(code);
    sldrPumpSpeed->SetPos(code);
    edPumpSpeed->InitFloat(pump.CodeToSpeed(code));
    TellRunSpeed(edPumpSpeed, typed, pump);
}

// ---- Doser handlers: the layer-by-layer window carries them out -------------------------

void TFPumpCtrl::btnDoserUpClick(TObject* Sender)
{
    auto* button = dynamic_cast<TSpeedButton*>(Sender);
    TSpeedButton* theirs = nullptr;
    if (FManualCtrl2) {
        // The manual window's movement field takes this window's movement, so the move it starts
        // uses that length.
        FManualCtrl2->edDoserMoveLen->InitFloat(edDoserMoveLen->GetValueFloat());
        // Matches this window's Up or Down with the same button in the manual window. Without that
        // window, theirs stays null.
        theirs = button == btnDoserUp ? FManualCtrl2->btnDoserUp : FManualCtrl2->btnDoserDown;
    }
    PressLatchingButtonOf(button, theirs);
}

void TFPumpCtrl::btnDoserStopClick(TObject*)
{
    // Clicking the manual window's Stop runs that window's own stop handler.
    if (FManualCtrl2) FManualCtrl2->btnDoserStop->Click();
}

void TFPumpCtrl::btnDoserZeroClick(TObject* Sender)
{
    if (!FManualCtrl2) return;
    FManualCtrl2->btnDoserZeroClick(Sender);
    // Refreshes this window's readings so the zeroed position shows at once.
    RefreshLiveReadings(*this);
}

void TFPumpCtrl::trbDoserSpeedChange(TObject*)
{
    if (Syncing || !FManualCtrl2) return;
    // The conversion belongs to the manual window, so both the old and the new bar scale give the
    // code it would send. The two bars share one range through CopyDoserTrackBar.
    edDoserSpeed->InitFloat(CalibrateParam.doser.CodeToSpeed(FManualCtrl2->TrackBarToSpeedCode(trbDoserSpeed)));
}

void TFPumpCtrl::trbDoserSpeedChanged(TObject*)
{
    if (Syncing || !FManualCtrl2) return;
    KVC::TKvTrackBar* theirs = FManualCtrl2->trbDoserSpeed;
    // Moves the manual window's bar to the same position, which stands for the same code. That
    // window then sets the doser speed.
    theirs->SetPosition(trbDoserSpeed->GetPosition());
    FManualCtrl2->SetDoserSpeed(static_cast<std::uint32_t>(FManualCtrl2->TrackBarToSpeedCode(theirs)));
}

void TFPumpCtrl::edDoserSpeedEnterValue(TObject*)
{
    if (Syncing || !FManualCtrl2) return;
    // The layer-by-layer window sends the speed; this field then shows the doser's speed
    // as that window does, and tells a typed speed the doser does not run.
    const std::string typed = edDoserSpeed->GetText();
    // The manual window's field takes the typed speed. TellRunSpeed then compares the saved text
    // with what the field now shows.
    FManualCtrl2->edDoserSpeed->SetValueFloat(edDoserSpeed->GetValueFloat());
    TellRunSpeed(edDoserSpeed, typed, CalibrateParam.doser);
}

void TFPumpCtrl::SetDoserMoveButtonsEnabled(bool Enabled)
{
    btnDoserUp->SetEnabled(Enabled);
    btnDoserDown->SetEnabled(Enabled);
}

void TFPumpCtrl::btnDoserInjectorPresetsClick(TObject* Sender)
{
    grpInjectorPresets->Show();
    grpInjectorPresets->BringToFront();
    // Up and Down stay disabled while the panel is open, so no move can start under it.
    SetDoserMoveButtonsEnabled(false);
    // Fills the editors from the preset that is chosen when the panel opens.
    cbbInjectorPresetsChange(Sender);
}

void TFPumpCtrl::CloseInjectorPresets(bool Apply)
{
    grpInjectorPresets->Hide();
    SetDoserMoveButtonsEnabled(true);
    // Apply passes this window's movement and syringe editors to the manual window, which sets the
    // syringe for every window.
    if (Apply && FManualCtrl2)
        FManualCtrl2->SetInjector(edDoserMoveLen, cbbInjectorUnits, edtInjectorVolume, edtInjectorDiameter);
}

void TFPumpCtrl::btnInjectorPresetsApplyClick(TObject*) { CloseInjectorPresets(true); }

void TFPumpCtrl::btnInjectorPresetsCancelClick(TObject*) { CloseInjectorPresets(false); }

void TFPumpCtrl::cbbInjectorPresetsChange(TObject*)
{
    if (!FManualCtrl2) return;
    // The manual window fills this window's editors. Its own list then takes the same selection,
    // so the two lists stay in step.
    FManualCtrl2->ShowInjectorPreset(cbbInjectorPresets, cbbInjectorUnits, edtInjectorVolume, edtInjectorDiameter);
    FManualCtrl2->cbbInjectorPresets->SetItemIndex(cbbInjectorPresets->GetItemIndex());
}

void TFPumpCtrl::ShowDoserMove(int Tag)
{
    // Presses the button whose tag matches. Any other tag presses neither button.
    for (TSpeedButton* button : {btnDoserUp, btnDoserDown})
        if (button->Tag == Tag) button->SetDown(true);
}

void TFPumpCtrl::ReleaseDoserMoveButtons()
{
    btnDoserUp->SetDown(false);
    btnDoserDown->SetDown(false);
}

// Resends the slider's position, which is the pump speed code.
void TFPumpCtrl::SendShownSpeeds() { HlProvider.SetPeristalticPumpSpeed(sldrPumpSpeed->GetPos()); }

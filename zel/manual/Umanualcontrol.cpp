/*
 * Builds and runs a stay-on-top manual control window for the instrument's two barriers and its
 * dipper. Each group of labels, latching move buttons, stop buttons, speed edits and track bars is
 * created in code and then rearranged for the layer-by-layer device type. Each drive's controls
 * are bundled into a TSpeedDrive (calibration unit, track bar, edit, speed caption, setter), so
 * one set of speed handlers serves all three drives. A released track bar or a typed speed becomes
 * a speed code that is stored, shown and sent through HlProvider, while motion notices from the
 * device press or release the move buttons. Dipper limits are taken from the live dipper position,
 * kept in steps, shown in millimetres and passed to the dipping window; the limits and track-bar
 * positions are read from and written to the settings file.
 */
#include "zel/manual/Umanualcontrol.h"
#include "platform/ui/ControlBuilder.h"

#include "platform/ui/RxSpin.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Notices.h"
#include "zel/core/Ustatus.h"
#include "zel/core/Windowroles.h"
#include "zel/manual/Ucalibratedevice.h"

// Points to the live window. The constructor sets it as its last step, and the destructor clears
// it only if it still points to that instance.
TFManualCtrl* FManualCtrl = nullptr;

namespace {

// Pixel layout constants that stack the groups vertically; for example, the second barrier group's
// top is 4 + 1 * (112 + 4) = 120.
constexpr int Margin = 4, GroupWidth = 216, BarrierGroupHeight = 112, DipperGroupHeight = 140;
// Track bars run from 0 to this value, and PositionSpeed spreads these positions linearly over the
// drive's speed range.
constexpr int TrackBarPositions = 1000;
// Motion codes of the instrument's drives.
enum TMotionCode {
    // Also shown when the drives-stopped notice arrives, which the constructor maps to code 0.
    mcAllStopped = 0,
    mcBarrier1Left = 1,
    mcBarrier1Right = 2,
    mcBarrier1Stopped = 3,
    mcBarrier2Left = 4,
    mcBarrier2Right = 5,
    mcBarrier2Stopped = 6,
    mcDipperUp = 7,
    mcDipperDown = 8,
    mcDipperStopped = 9,
};
// Tags of the move buttons: they choose the command in the one move handler.
enum TMoveTag {
    // Each barrier's right tag is its left tag plus one, because BuildBarrierGroup derives the
    // right button's tag as left + 1.
    tagBarrier1Left = 1,
    tagBarrier1Right = 2,
    tagDipperUp = 3,
    tagDipperDown = 4,
    tagBarrier2Left = 5,
    tagBarrier2Right = 6
};

// Decimals as the field shows its drive's speeds: a speed typed again as shown stays.
KVC::TKvEdit* SpeedEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Decimals)
{
    // A 64 x 21 float field whose digit count is set per drive: 3 for the barriers and 1 for the
    // dipper.
    auto* edit = MakeControl<KVC::TKvEdit>(Owner, Parent, Name, "", Left, Top, 64, 21);
    edit->SetTypeValue(KVC::tvFloat);
    edit->FloatDigits = Decimals;
    return edit;
}

KVC::TKvTrackBar* SpeedTrackBar(TComponent* Owner, TWinControl* Parent, const char* Name, int Top)
{
    // Spans the group width less 6 pixels on each side, with positions from 0 to
    // TrackBarPositions.
    auto* bar = MakeControl<KVC::TKvTrackBar>(Owner, Parent, Name, "", 6, Top, GroupWidth - 12, 24);
    bar->SetMin(0);
    bar->SetMax(TrackBarPositions);
    return bar;
}

// The calibration window, which mirrors this one's dipper moves; null when closed.
TFCalibrateDevice* CalibrationWindow()
{
    // The dynamic_cast also yields null if the window found is not a TFCalibrateDevice, so every
    // caller checks for null before using it.
    return dynamic_cast<TFCalibrateDevice*>(TToolWindow::Find(TToolWindowKind::Calibration));
}

// Found by role, and may be null; every caller in this file tests it before use.
IDipperLimitsWindow* DippingWindow() { return FindRole<IDipperLimitsWindow>(TToolWindowKind::Dipping); }

// A move button the device reports as moving goes down; one already down stays as it is.
void Press(TSpeedButton* Button)
{
    if (!Button->GetDown()) Button->SetDown(true);
}

// Sets both buttons up unconditionally. It is used by the stop buttons and by the "stopped" motion
// codes.
void ReleaseBoth(TSpeedButton* A, TSpeedButton* B)
{
    A->SetDown(false);
    B->SetDown(false);
}

// Every speed sent or compared passes through here, so EditEnterValue compares the same codes that
// the setters send.
std::uint32_t CodeOfSpeed(TMotor* Unit, double Speed)
{
    return static_cast<std::uint32_t>(HeldSpeedCode(*Unit, Speed));
}

}  // namespace

TFManualCtrl::TFManualCtrl(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Manual)
{
    Name = "FManualCtrl";
    // A motion notice carries its code in the parameter, and the drives-stopped notice is treated
    // as code 0, which releases every move button.
    HandleNotice(hlnMotionState, [this](LPARAM P) { ShowMotionState(NoticeNumber(P)); });
    HandleNotice(hlnDrivesStopped, [this](LPARAM) { ShowMotionState(0); });
    SetCaption("LB Ctrl");
    SetHint("LB Manual Control");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsToolWindow);
    // The groups must exist before the layout lines below read their tops and heights, and before
    // BindSpeedControls reads their controls.
    BuildBarrierGroup(1);
    BuildBarrierGroup(2);
    BuildOtherGroups();
    BuildDipperGroup();
    // BuildOtherGroups left grpST at top 0. It goes 30 pixels below the dipper group, leaving room
    // for the 24-pixel home button plus margins (top + 140 + 4 + 24 = +168, so grpST starts at
    // +170).
    grpST->SetTop(grpDipper->GetTop() + DipperGroupHeight + 30);
    grpTemperature->SetTop(grpST->GetTop() + grpST->GetHeight() + Margin);
    // The width is the group width plus a margin on each side (216 + 8 = 224). The height reaches
    // below the temperature group even though that group is hidden.
    SetBounds(0, 0, GroupWidth + 2 * Margin, grpTemperature->GetTop() + grpTemperature->GetHeight() + Margin);
    // Runs after the layout because it moves the dipper group, the barriers group and the home
    // button over the positions set above.
    HideForDeviceType();

    // Each handler keeps the member-function pointer rather than a bundle, so every event rebuilds
    // the drive from the current fields.
    BindSpeedControls(&TFManualCtrl::Barrier1Drive);
    BindSpeedControls(&TFManualCtrl::Barrier2Drive);
    BindSpeedControls(&TFManualCtrl::DipperDrive);
    // The speed commit and the track-bar steps follow the pattern's creation (ranges,
    // captions, settings).
    TNotifyEvent patternCreate = OnCreate;
    OnCreate = [this, patternCreate](TObject* Sender) {
        patternCreate(Sender);
        FinishCreate();
    };
    // Published only once construction has finished.
    FManualCtrl = this;
}

TFManualCtrl::~TFManualCtrl()
{
    if (FManualCtrl == this) FManualCtrl = nullptr;
}

void TFManualCtrl::BuildBarrierGroup(int Index)
{
    const bool first = Index == 1;
    auto* group = MakeControl<TGroupBox>(
        this, this, first ? "grpBarrier1" : "grpBarrier2", first ? "Barrier Right" : "Barrier Left", Margin,
        Margin + (Index - 1) * (BarrierGroupHeight + Margin), GroupWidth, BarrierGroupHeight);
    const std::string n = std::to_string(Index);
    // Builds control names from the index; for example, name("lblTrBar", "Pos") with Index 2 gives
    // "lblTrBar2Pos".
    auto name = [&n](const char* Prefix, const char* Suffix) { return std::string(Prefix) + n + Suffix; };
    auto* lblPos = MakeControl<TLabel>(this, group, name("lblTrBar", "Pos").c_str(), "Position, mm", 8, 18, 90, 16);
    auto* txtPos = MakeControl<TLabel>(this, group, name("txtTrBar", "Pos").c_str(), "0.0", 100, 18, 60, 16);
    auto* lblSpd = MakeControl<TLabel>(this, group, name("lblTrBar", "Spd").c_str(), "Speed, mm/min", 8, 36, 90, 16);
    auto* txtSpd = MakeControl<TLabel>(this, group, name("txtTrBar", "Spd").c_str(), "0.000", 100, 36, 60, 16);
    const int left = first ? tagBarrier1Left : tagBarrier2Left;
    auto* moveLeft =
        MakeLatchingButton(this, group, name("btnBarrier", "MoveLeft").c_str(), "<<", left, 10 + Index, 8, 58, 40, 22);
    auto* stop = MakeControl<TButton>(this, group, name("btnBarrier", "Stop").c_str(), "Stop", 50, 58, 50, 22);
    auto* moveRight = MakeLatchingButton(this, group, name("btnBarrier", "MoveRight").c_str(), ">>", left + 1,
                                         10 + Index, 102, 58, 40, 22);
    auto* lblSpeed = MakeControl<TLabel>(this, group, name("lblTrBar", "Speed").c_str(), "mm/min", 146, 44, 60, 14);
    auto* edit = SpeedEdit(this, group, name("edTrBar", "Speed").c_str(), 146, 58, 3);
    auto* bar = SpeedTrackBar(this, group, name("trbTrBar", "Speed").c_str(), 84);
    moveLeft->OnClick = [this](TObject* Sender) { MoveButtonClick(Sender); };
    moveRight->OnClick = [this](TObject* Sender) { MoveButtonClick(Sender); };
    // Only the Stop handler differs per barrier; the move buttons share MoveButtonClick, which
    // tells them apart by tag.
    if (first) {
        grpBarrier1 = group;
        lblTrBar1Pos = lblPos, txtTrBar1Pos = txtPos, lblTrBar1Spd = lblSpd, txtTrBar1Spd = txtSpd,
        lblTrBar1Speed = lblSpeed;
        btnBarrier1MoveLeft = moveLeft, btnBarrier1MoveRight = moveRight, btnBarrier1Stop = stop;
        trbTrBar1Speed = bar, edTrBar1Speed = edit;
        stop->OnClick = [this](TObject* Sender) { btnBarrier1StopClick(Sender); };
    } else {
        grpBarrier2 = group;
        lblTrBar2Pos = lblPos, txtTrBar2Pos = txtPos, lblTrBar2Spd = lblSpd, txtTrBar2Spd = txtSpd,
        lblTrBar2Speed = lblSpeed;
        btnBarrier2MoveLeft = moveLeft, btnBarrier2MoveRight = moveRight, btnBarrier2Stop = stop;
        trbTrBar2Speed = bar, edTrBar2Speed = edit;
        stop->OnClick = [this](TObject* Sender) { btnBarrier2StopClick(Sender); };
    }
}

void TFManualCtrl::BuildOtherGroups()
{
    // Sits below both barrier groups: 4 + 2 * (112 + 4) = 236.
    const int top = Margin + 2 * (BarrierGroupHeight + Margin);
    grpBarriers = MakeControl<TGroupBox>(this, this, "grpBarriers", "Barriers", Margin, top, GroupWidth, 48);
    btnCloseBarriers = MakeControl<TButton>(this, grpBarriers, "btnCloseBarriers", "Close", 8, 18, 62, 22);
    btnStopBarriers = MakeControl<TButton>(this, grpBarriers, "btnStopBarriers", "Stop", 77, 18, 62, 22);
    btnOpenBarriers = MakeControl<TButton>(this, grpBarriers, "btnOpenBarriers", "Open", 146, 18, 62, 22);
    btnCloseBarriers->OnClick = [this](TObject* Sender) { btnCloseBarriersClick(Sender); };
    btnStopBarriers->OnClick = [this](TObject* Sender) { btnStopBarriersClick(Sender); };
    btnOpenBarriers->OnClick = [this](TObject* Sender) { btnOpenBarriersClick(Sender); };

    grpST = MakeControl<TGroupBox>(this, this, "grpST", "Surface tension", Margin, 0, GroupWidth, 48);
    lblST = MakeControl<TLabel>(this, grpST, "lblST", "mN/m", 8, 20, 40, 16);
    txtST = MakeControl<TLabel>(this, grpST, "txtST", "0", 50, 20, 70, 16);
    // The doser reading and its Zero button occupy the same spots as the balance reading and its
    // Zero button, and start hidden.
    txtDoserADC = MakeControl<TLabel>(this, grpST, "txtDoserADC", "0", 50, 20, 70, 16);
    btnBBalZero = MakeControl<TButton>(this, grpST, "btnBBalZero", "Zero", 146, 18, 62, 22);
    btnDoserZero = MakeControl<TButton>(this, grpST, "btnDoserZero", "Zero", 146, 18, 62, 22);
    txtDoserADC->Hide();
    btnDoserZero->Hide();
    btnBBalZero->OnClick = [this](TObject* Sender) { btnBBalZeroClick(Sender); };
    btnDoserZero->OnClick = [this](TObject* Sender) { btnDoserZeroClick(Sender); };

    grpTemperature = MakeControl<TGroupBox>(this, this, "grpTemperature", "Temperature", Margin, 0, GroupWidth, 48);
    LBTemCarrier = MakeControl<TLabel>(this, grpTemperature, "LBTemCarrier", "Air", 8, 20, 40, 16);
    STTemAir = MakeControl<TLabel>(this, grpTemperature, "STTemAir", "0.0", 50, 20, 50, 16);
    LBTemTrough = MakeControl<TLabel>(this, grpTemperature, "LBTemTrough", "Trough", 108, 20, 46, 16);
    STTemTrough = MakeControl<TLabel>(this, grpTemperature, "STTemTrough", "0.0", 156, 20, 50, 16);
    STTemTrough->Hide();
    // The temperature group is both hidden and disabled when built.
    grpTemperature->Hide();
    grpTemperature->SetEnabled(false);
}

void TFManualCtrl::BuildDipperGroup()
{
    // Placed below the barriers group: 236 + 48 + 4 = 288.
    const int top = grpBarriers->GetTop() + grpBarriers->GetHeight() + Margin;
    grpDipper = MakeControl<TGroupBox>(this, this, "grpDipper", "Dipper", Margin, top, GroupWidth, DipperGroupHeight);
    LBDipPos = MakeControl<TLabel>(this, grpDipper, "LBDipPos", "Position, mm", 8, 18, 90, 16);
    STDipPos = MakeControl<TLabel>(this, grpDipper, "STDipPos", "0.0", 100, 18, 60, 16);
    LBSpeed = MakeControl<TLabel>(this, grpDipper, "LBSpeed", "Speed, mm/min", 8, 36, 90, 16);
    STSpeed = MakeControl<TLabel>(this, grpDipper, "STSpeed", "0.0", 100, 36, 60, 16);
    SBDipperMoveUp = MakeLatchingButton(this, grpDipper, "SBDipperMoveUp", "Up", tagDipperUp, 10, 8, 58, 40, 22);
    btnDipperStop = MakeControl<TButton>(this, grpDipper, "btnDipperStop", "Stop", 50, 58, 50, 22);
    SBDipperMoveDown =
        MakeLatchingButton(this, grpDipper, "SBDipperMoveDown", "Down", tagDipperDown, 10, 102, 58, 40, 22);
    lblDipSpeed = MakeControl<TLabel>(this, grpDipper, "lblDipSpeed", "mm/min", 146, 44, 60, 14);
    edDipSpeed = SpeedEdit(this, grpDipper, "edDipSpeed", 146, 58, 1);
    TBDipSpeed = SpeedTrackBar(this, grpDipper, "TBDipSpeed", 84);
    // These three buttons do not move the dipper: they set its zero or record its current position
    // as a limit.
    btnBDipZero = MakeControl<TButton>(this, grpDipper, "btnBDipZero", "Zero", 8, 112, 50, 22);
    btnBDipUp = MakeControl<TButton>(this, grpDipper, "btnBDipUp", "Up", 62, 112, 72, 22);
    btnBDipDown = MakeControl<TButton>(this, grpDipper, "btnBDipDown", "Down", 138, 112, 72, 22);
    SBDipperMoveUp->OnClick = [this](TObject* Sender) { MoveButtonClick(Sender); };
    SBDipperMoveDown->OnClick = [this](TObject* Sender) { MoveButtonClick(Sender); };
    btnDipperStop->OnClick = [this](TObject* Sender) { btnDipperStopClick(Sender); };
    btnBDipZero->OnClick = [this](TObject* Sender) { btnBDipZeroClick(Sender); };
    btnBDipUp->OnClick = [this](TObject* Sender) { btnBDipUpClick(Sender); };
    btnBDipDown->OnClick = [this](TObject* Sender) { btnBDipDownClick(Sender); };

    // Sits outside every group, just under the dipper group.
    btnHomePosition = MakeControl<TButton>(this, this, "btnHomePosition", "Return to home position", Margin,
                                           top + DipperGroupHeight + Margin, GroupWidth, 24);
    btnHomePosition->OnClick = [this](TObject* Sender) { btnHomePositionClick(Sender); };
}

void TFManualCtrl::HideForDeviceType()
{
    if (DeviceType != dtLbl) return;
    // The layer-by-layer instrument has neither barriers nor balance: the dipper goes to
    // the top, and its dipping limits belong to the layer-by-layer programs.
    for (TGroupBox* group : {grpST, grpBarrier1, grpBarrier2, grpTemperature}) group->Hide();
    // Restacks the visible parts: the dipper at 4, the barriers at 4 + 140 + 4 = 148, and the home
    // button at 148 + 48 + 4 = 200.
    grpDipper->SetTop(Margin);
    grpBarriers->SetTop(grpDipper->GetTop() + DipperGroupHeight + Margin);
    btnHomePosition->SetTop(grpBarriers->GetTop() + grpBarriers->GetHeight() + Margin);
    // The limit buttons are disabled, so this window cannot set the dipper limits for this device
    // type.
    btnBDipUp->SetEnabled(false);
    btnBDipDown->SetEnabled(false);
}

TFManualCtrl::TSpeedDrive TFManualCtrl::Barrier1Drive() const
{
    // Brace order follows TSpeedDrive: calibration unit, track bar, edit, speed caption, and the
    // setter that stores, shows and sends a code.
    return {&CalibrateParam.barrier1, trbTrBar1Speed, edTrBar1Speed, txtTrBar1Spd, &TFManualCtrl::SetBarrier1Speed};
}

TFManualCtrl::TSpeedDrive TFManualCtrl::Barrier2Drive() const
{
    return {&CalibrateParam.barrier2, trbTrBar2Speed, edTrBar2Speed, txtTrBar2Spd, &TFManualCtrl::SetBarrier2Speed};
}

TFManualCtrl::TSpeedDrive TFManualCtrl::DipperDrive() const
{
    return {&CalibrateParam.dipper, TBDipSpeed, edDipSpeed, STSpeed, &TFManualCtrl::SetDipperSpeed};
}

void TFManualCtrl::BindSpeedControls(TSpeedDrive (TFManualCtrl::*Drive)() const)
{
    // This copy is used only to reach the controls for wiring; the handlers rebuild the bundle
    // when they fire.
    const TSpeedDrive drive = (this->*Drive)();
    drive.TrackBar->OnChange = [this, Drive](TObject*) { TrackBarChange((this->*Drive)()); };
    drive.TrackBar->OnChanged = [this, Drive](TObject*) { TrackBarChanged((this->*Drive)()); };
    drive.Edit->OnEnterValue = [this, Drive](TObject*) { EditEnterValue((this->*Drive)()); };
}

namespace {

// The speed a track-bar position stands for, spread evenly over the drive's speed range.
double PositionSpeed(const KVC::TKvTrackBar* Bar, TMotor* Unit, int Position)
{
    // The fraction of the bar's range that the position covers, with 0 as DivideOr's fallback. For
    // example, position 250 of 0..1000 on a drive running 1..101 gives 1 + 100 * 0.25 = 26.
    const double fraction = DivideOr(Position - Bar->GetMin(), Bar->GetMax() - Bar->GetMin(), 0);
    return Unit->GetMinSpeed() + (Unit->GetMaxSpeed() - Unit->GetMinSpeed()) * fraction;
}

double TrackBarSpeed(const KVC::TKvTrackBar* Bar, TMotor* Unit) { return PositionSpeed(Bar, Unit, Bar->GetPosition()); }

}  // namespace

// Fires while the bar moves and only updates the display, always with one decimal; nothing is sent
// until TrackBarChanged.
void TFManualCtrl::TrackBarChange(const TSpeedDrive& Drive)
{
    const double speed = TrackBarSpeed(Drive.TrackBar, Drive.Unit);
    const std::string text = FixedText(speed, 1);
    Drive.Text->SetCaption(text);
    // The dipper's edit takes the value through InitFloat, while the barrier edits take the
    // formatted text.
    if (Drive.TrackBar == TBDipSpeed)
        Drive.Edit->InitFloat(speed);
    else
        Drive.Edit->SetText(text);
}

// Turns the bar's speed into a code and hands it to the drive's setter, which stores it,
// redisplays the speed the code stands for, and sends it.
void TFManualCtrl::TrackBarChanged(const TSpeedDrive& Drive)
{
    (this->*Drive.Setter)(CodeOfSpeed(Drive.Unit, TrackBarSpeed(Drive.TrackBar, Drive.Unit)));
}

void TFManualCtrl::EditEnterValue(const TSpeedDrive& Drive)
{
    // The settings keep the bar's position: a typed speed puts the bar where it stands for
    // the typed speed's code (or the code nearest it), and the bar's code is the one sent,
    // shown and kept for the next start.
    TMotor* unit = Drive.Unit;
    KVC::TKvTrackBar* bar = Drive.TrackBar;
    // Captured before the setter runs, because ShowSpeedCode overwrites the edit with the bar's
    // speed; TellRunSpeed still needs what was typed.
    const std::string typed = Drive.Edit->GetText();
    const double typedCode = CodeOfSpeed(unit, Drive.Edit->GetValueFloat());
    // Searches the bar's positions for the one whose code lies nearest the typed code, with each
    // position mapped to its speed and then to its code.
    bar->SetPosition(bar->NearestPosition(typedCode, [bar, unit](int Position) {
        return static_cast<double>(CodeOfSpeed(unit, PositionSpeed(bar, unit, Position)));
    }));
    TrackBarChanged(Drive);
    // A typed speed the drive does not run is told beside its field.
    TellRunSpeed(Drive.Edit, typed, *unit);
}

void TFManualCtrl::SetTrackBarSteps(const TSpeedDrive& Drive)
{
    // Ties the bar's value steps to the drive's speed range. FinishCreate calls it only after the
    // pattern's creation has run.
    Drive.TrackBar->SetValueSteps(Drive.Unit->GetMinSpeed(), Drive.Unit->GetMaxSpeed(), 0.01, 0.1);
}

void TFManualCtrl::ShowSpeedCode(const TSpeedDrive& Drive, std::uint32_t Code, int Decimals)
{
    // Shows the speed the code stands for, not the bar's raw speed, so the caption and the edit
    // match what the drive is sent.
    const std::string text = FixedText(Drive.Unit->CodeToSpeed(static_cast<double>(Code)), Decimals);
    Drive.Text->SetCaption(text);
    Drive.Edit->SetText(text);
}

void TFManualCtrl::SetDipperSpeed(std::uint32_t Code)
{
    // Every speed setter follows the same order: store the code for SendShownSpeeds, update the
    // display, then send to the instrument.
    DipperSpeedCode = Code;
    ShowSpeedCode(DipperDrive(), Code, 1);
    HlProvider.SetDipperSpeed(static_cast<int>(Code));
}

void TFManualCtrl::SetBarrier1Speed(std::uint32_t Code)
{
    Barrier1SpeedCode = Code;
    ShowSpeedCode(Barrier1Drive(), Code, 3);
    HlProvider.SetBarrier1Speed(static_cast<int>(Code));
}

void TFManualCtrl::SetBarrier2Speed(std::uint32_t Code)
{
    Barrier2SpeedCode = Code;
    ShowSpeedCode(Barrier2Drive(), Code, 3);
    HlProvider.SetBarrier2Speed(static_cast<int>(Code));
}

std::string TFManualCtrl::FormatLimitCaption(const std::string& Base, int Steps)
{
    // Appends the limit in millimetres through the dipper calibration; a base of "Up" and a limit
    // reading 12.5 mm gives "Up[12.5]".
    return Base + "[" + FixedText(CalibrateParam.dipper.HwToSh(Steps), 1) + "]";
}

void TFManualCtrl::SetDipperUpLimit(int Steps)
{
    // The limit is kept and sent in steps; only the caption is converted to millimetres.
    DipperUpLimit = Steps;
    HlProvider.SetDipTopLevel(Steps);
    btnBDipUp->SetCaption(FormatLimitCaption(UpCaption, Steps));
}

void TFManualCtrl::SetDipperDownLimit(int Steps)
{
    DipperDownLimit = Steps;
    HlProvider.SetDipBottomLevel(Steps);
    btnBDipDown->SetCaption(FormatLimitCaption(DownCaption, Steps));
}

void TFManualCtrl::SetLblDipperUpLimit(int Steps)
{
    // The layer-by-layer limits are stored and sent but have no caption on this window.
    LblDipperUpLimit = Steps;
    HlProvider.SetLblDipTopLevel(Steps);
}

void TFManualCtrl::SetLblDipperDownLimit(int Steps)
{
    LblDipperDownLimit = Steps;
    HlProvider.SetLblDipBottomLevel(Steps);
}

void TFManualCtrl::MoveButtonClick(TObject* Sender)
{
    auto* button = dynamic_cast<TSpeedButton*>(Sender);
    // Any sender that is not a speed button is ignored.
    if (!button) return;
    const int tag = static_cast<int>(button->Tag);
    // A move the instrument cannot take leaves its button up; the start told why.
    const bool moved = SendAsStart([tag] {
        switch (tag) {
        case tagBarrier1Left:
            HlProvider.Barrier1MoveLeft(0);
            break;
        case tagBarrier1Right:
            HlProvider.Barrier1MoveRight(0);
            break;
        case tagDipperUp:
            HlProvider.DipperMoveUp(0);
            break;
        case tagDipperDown:
            HlProvider.DipperMoveDown(0);
            break;
        case tagBarrier2Left:
            HlProvider.Barrier2MoveLeft(0);
            break;
        case tagBarrier2Right:
            HlProvider.Barrier2MoveRight(0);
            break;
        default:
            break;
        }
    });
    // The button's down state follows the outcome, so a refused move leaves the button up even
    // though it was clicked.
    button->SetDown(moved);
    if (!moved) return;
    // Only a dipper move that was actually sent is mirrored in the calibration window, and only if
    // that window is open.
    if (tag == tagDipperUp || tag == tagDipperDown)
        if (auto* calibration = CalibrationWindow()) calibration->ShowDipperMove(tag == tagDipperUp);
}

void TFManualCtrl::btnBarrier1StopClick(TObject*)
{
    // The buttons are released before the stop is sent, without waiting for the device's stopped
    // notice.
    ReleaseBoth(btnBarrier1MoveLeft, btnBarrier1MoveRight);
    HlProvider.Barrier1Stop();
}

void TFManualCtrl::btnBarrier2StopClick(TObject*)
{
    ReleaseBoth(btnBarrier2MoveLeft, btnBarrier2MoveRight);
    HlProvider.Barrier2Stop();
}

void TFManualCtrl::btnDipperStopClick(TObject*)
{
    ReleaseBoth(SBDipperMoveUp, SBDipperMoveDown);
    // The calibration window mirrors dipper moves, so its move buttons are released as well.
    if (auto* calibration = CalibrationWindow()) calibration->ReleaseDipperMoveButtons();
    HlProvider.DipperStop();
}

// The moves of several drives are asked once: an instrument that is not there is told in
// one box, not in one per drive.
void TFManualCtrl::btnCloseBarriersClick(TObject*)
{
    if (!CheckInstrumentConnected()) return;
    // Clicking a latching button runs MoveButtonClick for it. Closing moves barrier 1 left and
    // barrier 2 right, and opening moves them the other way.
    btnBarrier1MoveLeft->Click();
    btnBarrier2MoveRight->Click();
}

void TFManualCtrl::btnOpenBarriersClick(TObject*)
{
    if (!CheckInstrumentConnected()) return;
    btnBarrier1MoveRight->Click();
    btnBarrier2MoveLeft->Click();
}

void TFManualCtrl::btnStopBarriersClick(TObject*)
{
    // Stopping does not check the connection; each stop handler releases its buttons and sends its
    // stop.
    btnBarrier1Stop->Click();
    btnBarrier2Stop->Click();
}

void TFManualCtrl::btnHomePositionClick(TObject*)
{
    if (!CheckInstrumentConnected()) return;
    // The home position opens both barriers and sends the dipper up.
    btnBarrier1MoveRight->Click();
    btnBarrier2MoveLeft->Click();
    SBDipperMoveUp->Click();
}

void TFManualCtrl::btnBDipUpClick(TObject*)
{
    // A level a run does not take is neither shown nor handed to the dipping window.
    if (!CheckLiveReading() || !CheckDrivesFree({"DipTopLevel="})) return;
    // The limit is the dipper's live position in steps. The dipping window receives it in
    // millimetres, while this window keeps it in steps.
    const int position = DeviceState.dipperPos;
    if (auto* dipping = DippingWindow()) dipping->SetDipperUpLimit(CalibrateParam.dipper.HwToSh(position));
    SetDipperUpLimit(position);
}

void TFManualCtrl::btnBDipDownClick(TObject*)
{
    if (!CheckLiveReading() || !CheckDrivesFree({"DipBottomLevel="})) return;
    const int position = DeviceState.dipperPos;
    if (auto* dipping = DippingWindow()) dipping->SetDipperDownLimit(CalibrateParam.dipper.HwToSh(position));
    SetDipperDownLimit(position);
}

void TFManualCtrl::SetDippingLimits()
{
    // Sends both stored limits, converted to millimetres, to the dipping window if it is open;
    // nothing happens otherwise.
    if (auto* dipping = DippingWindow()) {
        dipping->SetDipperUpLimit(CalibrateParam.dipper.HwToSh(DipperUpLimit));
        dipping->SetDipperDownLimit(CalibrateParam.dipper.HwToSh(DipperDownLimit));
    }
}

void TFManualCtrl::btnBDipZeroClick(TObject*)
{
    if (!CheckLiveReading()) return;
    // The limits stay in steps: only their millimetre readings move with the new zero.
    CalibrateParam.dipper.SetZeroHw(DeviceState.dipperPos);
    btnBDipUp->SetCaption(FormatLimitCaption(UpCaption, DipperUpLimit));
    btnBDipDown->SetCaption(FormatLimitCaption(DownCaption, DipperDownLimit));
    SetDippingLimits();
}

void TFManualCtrl::btnBBalZeroClick(TObject*)
{
    // Taking the balance zero is left to the calibration window, so the click does nothing while
    // that window is closed.
    if (auto* calibration = CalibrationWindow()) calibration->TakeBalanceBottomLevel();
}

void TFManualCtrl::btnDoserZeroClick(TObject*)
{
    if (auto* calibration = CalibrationWindow()) calibration->TakeDoserBalanceBottomLevel();
}

void TFManualCtrl::ShowMotionState(int MotionCode)
{
    // Moving codes press one button and stopped codes release a drive's pair; for example, code 5
    // presses btnBarrier2MoveRight. Unknown codes change nothing.
    switch (MotionCode) {
    case mcAllStopped:
        ReleaseBoth(btnBarrier1MoveLeft, btnBarrier1MoveRight);
        ReleaseBoth(btnBarrier2MoveLeft, btnBarrier2MoveRight);
        ReleaseBoth(SBDipperMoveUp, SBDipperMoveDown);
        break;
    case mcBarrier1Left:
        Press(btnBarrier1MoveLeft);
        break;
    case mcBarrier1Right:
        Press(btnBarrier1MoveRight);
        break;
    case mcBarrier1Stopped:
        ReleaseBoth(btnBarrier1MoveLeft, btnBarrier1MoveRight);
        break;
    case mcBarrier2Left:
        Press(btnBarrier2MoveLeft);
        break;
    case mcBarrier2Right:
        Press(btnBarrier2MoveRight);
        break;
    case mcBarrier2Stopped:
        ReleaseBoth(btnBarrier2MoveLeft, btnBarrier2MoveRight);
        break;
    case mcDipperUp:
        Press(SBDipperMoveUp);
        break;
    case mcDipperDown:
        Press(SBDipperMoveDown);
        break;
    case mcDipperStopped:
        ReleaseBoth(SBDipperMoveUp, SBDipperMoveDown);
        break;
    default:
        break;
    }
}

void TFManualCtrl::RefreshIndicators()
{
    TCalibrateParam& clb = CalibrateParam;
    const TDeviceState& state = DeviceState;
    const int accuracy = AppSettings.ADCDataAccuracy;
    // Each raw device reading passes through its own calibration. Balance readings use the
    // configured ADC accuracy, while positions and temperatures use one decimal. Hidden labels are
    // updated too.
    txtST->SetCaption(FixedText(clb.ballance.HwToSh(state.balance), accuracy));
    txtDoserADC->SetCaption(FixedText(clb.doserBallance.HwToSh(state.doserBalance), accuracy));
    txtTrBar1Pos->SetCaption(FixedText(clb.barrier1.HwToSh(state.barrier1Pos), 1));
    txtTrBar2Pos->SetCaption(FixedText(clb.barrier2.HwToSh(state.barrier2Pos), 1));
    STDipPos->SetCaption(FixedText(clb.dipper.HwToSh(state.dipperPos), 1));
    STTemTrough->SetCaption(FixedText(clb.tempWater.HwToSh(state.troughTemp), 1));
    STTemAir->SetCaption(FixedText(clb.tempAir.HwToSh(state.airTemp), 1));
}

void TFManualCtrl::PrepareWindow()
{
    // The operator's hand control is there from the start, docked or floating.
    SetVisible(true);
    // Each drive's speed edit is bounded by the speed range of its calibration unit.
    for (const TSpeedDrive& drive : {Barrier1Drive(), Barrier2Drive(), DipperDrive()}) {
        const TSpeedRange speeds = SpeedRangeOf(*drive.Unit);
        drive.Edit->Min = speeds.Min;
        drive.Edit->Max = speeds.Max;
    }
}

std::vector<TCaptionTarget> TFManualCtrl::CaptionTargets()
{
    // The second barrier's labels carry the texts; the first barrier's (and the dipper's
    // speed unit) show the same.
    return {
        CaptionOf(this),
        CaptionOf(grpBarrier1),
        CaptionOf(grpBarrier2),
        CaptionOf({lblTrBar2Pos, lblTrBar1Pos}),
        CaptionOf({lblTrBar2Spd, lblTrBar1Spd}),
        CaptionOf(grpDipper),
        CaptionOf(LBDipPos),
        CaptionOf(LBSpeed),
        CaptionOf(btnBDipZero),
        [this](const std::string& Text) { UpCaption = Text; },
        [this](const std::string& Text) { DownCaption = Text; },
        CaptionOf(grpTemperature),
        CaptionOf(LBTemTrough),
        CaptionOf(LBTemCarrier),
        CaptionOf(grpST),
        CaptionOf(lblST),
        CaptionOf({btnBBalZero, btnDoserZero}),
        CaptionOf({lblTrBar2Speed, lblTrBar1Speed, lblDipSpeed}),
        HintOf(this),
        CaptionOf(btnHomePosition),
    };
}

void TFManualCtrl::LoadValues()
{
    // Values are read from and written to the section named by the window's pattern.
    const char* section = Pattern().SettingsSection;
    // The limits go to the instrument at once: a stored limit beyond the dipper's travel
    // reads as the default.
    const auto limit = [section](const char* Key, const char* Word) {
        return THlProvider::StoredValue(Word, IniFile->ReadInteger(section, Key, 0), 0);
    };
    // Each setter sends its limit to the instrument as soon as it is loaded.
    SetDipperUpLimit(limit("DipperUpLimit", "DipTopLevel="));
    SetDipperDownLimit(limit("DipperDownLimit", "DipBottomLevel="));
    SetLblDipperUpLimit(limit("LblDipperUpLimit", "LblDipTopLevel="));
    SetLblDipperDownLimit(limit("LblDipperDownLimit", "LblDipBottomLevel="));
    // Only bar positions are stored, not speeds or codes, so a changed speed range maps a stored
    // position to a different speed.
    TBDipSpeed->SetPosition(IniFile->ReadInteger(section, "DipperSpeed", 0));
    trbTrBar1Speed->SetPosition(IniFile->ReadInteger(section, "Barrier1Speed", 0));
    trbTrBar2Speed->SetPosition(IniFile->ReadInteger(section, "Barrier2Speed", 0));
}

void TFManualCtrl::SaveValues()
{
    const char* section = Pattern().SettingsSection;
    // Uses the same keys that LoadValues reads. The speeds are saved as bar positions, not as the
    // codes last sent.
    IniFile->WriteInteger(section, "DipperUpLimit", DipperUpLimit);
    IniFile->WriteInteger(section, "DipperDownLimit", DipperDownLimit);
    IniFile->WriteInteger(section, "LblDipperUpLimit", LblDipperUpLimit);
    IniFile->WriteInteger(section, "LblDipperDownLimit", LblDipperDownLimit);
    IniFile->WriteInteger(section, "DipperSpeed", TBDipSpeed->GetPosition());
    IniFile->WriteInteger(section, "Barrier1Speed", trbTrBar1Speed->GetPosition());
    IniFile->WriteInteger(section, "Barrier2Speed", trbTrBar2Speed->GetPosition());
}

void TFManualCtrl::FinishCreate()
{
    // Every start tells the instrument the speeds the track bars stand at.
    for (const TSpeedDrive& drive : {Barrier1Drive(), Barrier2Drive(), DipperDrive()}) TrackBarChanged(drive);
    // Runs after the speeds have been sent, once the drives' ranges are in place.
    for (const TSpeedDrive& drive : {Barrier1Drive(), Barrier2Drive(), DipperDrive()}) SetTrackBarSteps(drive);
}

void TFManualCtrl::SendShownSpeeds()
{
    // Resends the codes last stored by the setters and refreshes their displays; it does not
    // recompute them from the bars.
    SetBarrier1Speed(Barrier1SpeedCode);
    SetBarrier2Speed(Barrier2SpeedCode);
    SetDipperSpeed(DipperSpeedCode);
}

/*
 * A calibration tool window for the instrument. It covers the main and doser balances, the trough
 * area taken from the barriers' end positions, the layer-by-layer platforms' ring positions and
 * dipper levels, and the peristaltic pump's flow. It builds its controls in code on four tab pages
 * and hides the pages the device type has no use for. Each accepted step is written into the
 * global CalibrateParam and enables Store, which saves the file. Motion-state, device-state and
 * drives-stopped notices drive the button states, the auto calibration's two phases (AutoCalState
 * 1 opening, 2 closing, 0 idle) and the end of a pump run. Drives are worked through the manual
 * windows, which are looked up by kind and may be absent.
 */
#include "zel/manual/Ucalibratedevice.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <string>

#include "platform/base/FloatFormat.h"
#include "platform/ui/TabVisibility.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Instrument.h"
#include "zel/core/Livereading.h"
#include "zel/core/Notices.h"
#include "zel/core/Ustatus.h"
#include "zel/core/Uwait.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/manual/DriveMotion.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"

// Set as the constructor's last step and cleared by the destructor, but only while it still names
// the window being destroyed.
TFCalibrateDevice* FCalibrateDevice = nullptr;

// ---------------------------------------------------------------------------------------
// Log of ring positions

LogFileCtrl::LogFileCtrl() : FFile(std::fopen((AppPath + "log.txt").c_str(), "w")) {}

// Closes the log only when the open in the constructor succeeded.
LogFileCtrl::~LogFileCtrl()
{
    if (FFile) std::fclose(FFile);
}

// The position is passed as unsigned for %X, so a negative count prints as its two's-complement
// hex (-1 as FFFFFFFF). The flush puts each line on disk at once. Resetting FLogged makes the next
// RingPositions call write all three rings again, so a "set" line is always followed by fresh
// "get" lines.
void LogFileCtrl::RingLine(const char* Format, int Ring, int Position)
{
    if (!FFile) return;
    std::fprintf(FFile, Format, Ring, static_cast<unsigned>(Position));
    std::fflush(FFile);
    FLogged.reset();
}

// Called on every indicator refresh, but it writes only when the triple differs from the last one
// written, so an idle window does not fill the log.
void LogFileCtrl::RingPositions(const std::array<int, 3>& Positions)
{
    if (FLogged == Positions) return;
    // One "get" line for each of rings 0, 1 and 2, where ring 0 is the LB position.
    for (int ring = 0; ring < 3; ++ring) RingLine("\nget ring %d pos: %X", ring, Positions[static_cast<size_t>(ring)]);
    FLogged = Positions;
}

// ---------------------------------------------------------------------------------------
// Building the window

namespace {

// Balance readings are shown relative to the middle of the ADC's range.
constexpr double AdcMiddle = 4095;

// Every such edit is 70x21 and signed. A negative Decimals selects general format with 15
// significant digits (the balance levels use this); otherwise fixed format with that many digits
// (the square fields use 3).
KVC::TKvEdit* MakeFloatEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Decimals)
{
    auto* edit = MakeControl<KVC::TKvEdit>(Owner, Parent, Name, "", Left, Top, 70, 21);
    edit->SetTypeValue(KVC::tvFloat);
    edit->SetSigned(true);
    if (Decimals < 0) {
        // The platform's plain float text.
        edit->FloatFormat = ffGeneral;
        edit->FloatPrecision = 15;
        edit->FloatDigits = 0;
    } else {
        edit->FloatFormat = ffFixed;
        edit->FloatPrecision = 10;
        edit->FloatDigits = Decimals;
    }
    return edit;
}

// The value goes through DoubleToInt32 before it becomes decimal text, so fractions never show in
// the step and ADC readouts.
std::string IntText(double Value) { return std::to_string(DoubleToInt32(Value)); }

// Where a calibration step that was refused says why, beside the step.
TLabel* MakeRefusalLabel(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                         int Height)
{
    // AutoSize is turned off and the bounds are set again, so the label keeps the box it was given
    // and a long reason wraps inside it.
    auto* label = MakeControl<TLabel>(Owner, Parent, Name, "", Left, Top, Width, Height);
    label->AutoSize = false;
    label->SetWordWrap(true);
    label->SetBounds(Left, Top, Width, Height);
    return label;
}

std::string ShownText(const std::string& Text) { return GetResString(Text, Text); }

// Why a calibration step was refused, beside it; cleared by a step that was taken.
void ShowRefusal(TLabel* Reason, const std::string& Fault)
{
    // An empty fault clears the label, so an accepted step removes the reason left by an earlier
    // refused one. Otherwise the fault and the Kept sentence both pass through ShownText.
    static const char* const Kept = "The calibration is as it was.";
    Reason->SetCaption(Fault.empty() ? "" : ShownText(Fault) + " " + ShownText(Kept));
}

}  // namespace

// The notice handlers are registered before any control exists. A motion state updates the auto
// calibration's barrier tracking first and the buttons second. A device state may finish a phase
// of the auto calibration.
TFCalibrateDevice::TFCalibrateDevice(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Calibration)
{
    Name = "FCalibrateDevice";
    HandleNotice(hlnMotionState, [this](LPARAM P) {
        FollowBarriers(NoticeNumber(P));
        ShowMotionState(NoticeNumber(P));
    });
    HandleNotice(hlnDeviceState, [this](LPARAM) { TakeBarrierEnds(); });
    // The drives-stopped report is shown as motion code 0, which MotionOf reads as every drive
    // standing: the dipper buttons come up and a running pump calibration ends.
    HandleNotice(hlnDrivesStopped, [this](LPARAM) {
        OnDrivesStopped();
        ShowMotionState(0);
    });
    SetCaption("Calibrate Device");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsToolWindow);
    SetBounds(0, 0, 470, 420);
    PageControl = MakeControl<TPageControl>(this, this, "PageControl", "", 4, 4, 460, 340);
    PageControl->DockSite = false;
    // All four tab sheets exist before the Build* calls, since each builder puts its controls on
    // one of them.
    tsLB = new TTabSheet(this, PageControl);
    tsLB->Name = "tsLB";
    tsLB->SetCaption("LB");
    tsLBL = new TTabSheet(this, PageControl);
    tsLBL->Name = "tsLBL";
    tsLBL->SetCaption("LBL");
    tsDoser = new TTabSheet(this, PageControl);
    tsDoser->Name = "tsDoser";
    tsDoser->SetCaption("Doser");
    tsPump = new TTabSheet(this, PageControl);
    tsPump->Name = "tsPump";
    tsPump->SetCaption("Peristaltic Pump");
    BuildPageLB();
    BuildPageLBL();
    BuildPageDoser();
    BuildPagePump();
    // Store stays disabled until a step changes the calibration or a pump measurement gives a
    // volume per revolution.
    SBStoreCalibrate = MakeControl<TButton>(this, this, "SBStoreCalibrate", "Store calibrate", 330, 352, 130, 25);
    SBStoreCalibrate->OnClick = [this](TObject* S) { SBStoreCalibrateClick(S); };
    SBStoreCalibrate->SetEnabled(false);
    // Created without an owner and deleted in the destructor. Only a pump calibration by time
    // enables it.
    tmrPeristalticPump = new TTimer();
    tmrPeristalticPump->SetEnabled(false);
    tmrPeristalticPump->OnTimer = [this](TObject* S) { tmrPeristalticPumpTimer(S); };
    // Runs after every page is built, because it disables btnDipperRotatorPosLB.
    HideForDeviceType();
    // Registered only once the window is fully built.
    FCalibrateDevice = this;
}

TFCalibrateDevice::~TFCalibrateDevice()
{
    // An open wait box must not call back into a window that is gone.
    CloseWaitBox();
    delete tmrPeristalticPump;
    // A newer window that has already registered itself keeps its registration.
    if (FCalibrateDevice == this) FCalibrateDevice = nullptr;
}

void TFCalibrateDevice::BuildPageLB()
{
    GBSquare = MakeControl<TGroupBox>(this, tsLB, "GBSquare", "Square", 8, 8, 250, 120);
    BBSquareMax = MakeControl<TButton>(this, GBSquare, "BBSquareMax", "Barrier: Smax", 8, 20, 90, 23);
    BBSquareMin = MakeControl<TButton>(this, GBSquare, "BBSquareMin", "Barrier: Smin", 8, 68, 90, 23);
    // The two barrier buttons are kept for their captions only.
    for (TButton* button : {BBSquareMax, BBSquareMin}) {
        button->SetVisible(false);
        button->SetEnabled(false);
    }
    BBSquareMin->OnClick = [this](TObject* S) { BBSquareMinClick(S); };
    // The area fields show three decimals. Their typed values go straight to the surface
    // calibration through the EnterValue handlers.
    EDSquareMax = MakeFloatEdit(this, GBSquare, "EDSquareMax", 104, 20, 3);
    EDSquareMax->OnEnterValue = [this](TObject* S) { EDSquareMaxEnterValue(S); };
    EDSquareMin = MakeFloatEdit(this, GBSquare, "EDSquareMin", 104, 68, 3);
    EDSquareMin->OnEnterValue = [this](TObject* S) { EDSquareMinEnterValue(S); };
    lblSquareMaxUnit = MakeControl<TLabel>(this, GBSquare, "lblSquareMaxUnit", "sm^2", 180, 24, 40, 16);
    lblSquareMinUnit = MakeControl<TLabel>(this, GBSquare, "lblSquareMinUnit", "sm^2", 180, 72, 40, 16);
    lblSquareMaxSteps = MakeControl<TLabel>(this, GBSquare, "lblSquareMaxSteps", "Drive step", 104, 44, 60, 16);
    txtSquareMaxSteps = MakeControl<TLabel>(this, GBSquare, "txtSquareMaxSteps", "0", 170, 44, 70, 16);
    lblSquareMinSteps = MakeControl<TLabel>(this, GBSquare, "lblSquareMinSteps", "Drive step", 104, 92, 60, 16);
    txtSquareMinSteps = MakeControl<TLabel>(this, GBSquare, "txtSquareMinSteps", "0", 170, 92, 70, 16);

    btnBarAutoCalibrate =
        MakeControl<TButton>(this, tsLB, "btnBarAutoCalibrate", "Auto calibrate square", 8, 134, 150, 25);
    btnBarAutoCalibrate->OnClick = [this](TObject* S) { btnBarAutoCalibrateClick(S); };

    GBCurrentStatus = MakeControl<TGroupBox>(this, tsLB, "GBCurrentStatus", "Current status", 266, 8, 180, 120);
    // The readings' column leaves room for a whole 32-bit count ("-2147483648").
    lblSensorADC = MakeControl<TLabel>(this, GBCurrentStatus, "lblSensorADC", "Sensor ADC", 8, 20, 80, 16);
    txtSensorADC = MakeControl<TLabel>(this, GBCurrentStatus, "txtSensorADC", "0", 92, 20, 70, 16);
    lblDriveStep = MakeControl<TLabel>(this, GBCurrentStatus, "lblDriveStep", "Drive step", 8, 40, 80, 16);
    txtDriveStep = MakeControl<TLabel>(this, GBCurrentStatus, "txtDriveStep", "0", 92, 40, 70, 16);
    lblPlateA = MakeControl<TLabel>(this, GBCurrentStatus, "lblPlateA", "PD (A), V", 8, 60, 80, 16);
    txtPlateA = MakeControl<TLabel>(this, GBCurrentStatus, "txtPlateA", "0", 92, 60, 70, 16);
    lblPlateB = MakeControl<TLabel>(this, GBCurrentStatus, "lblPlateB", "PD (B), V", 8, 80, 80, 16);
    txtPlateB = MakeControl<TLabel>(this, GBCurrentStatus, "txtPlateB", "0", 92, 80, 70, 16);

    GBBallance = MakeControl<TGroupBox>(this, tsLB, "GBBallance", "Ballance", 8, 166, 440, 110);
    BBBalanceTopLevel = MakeControl<TButton>(this, GBBallance, "BBBalanceTopLevel", "Air", 8, 20, 60, 23);
    BBBalanceTopLevel->OnClick = [this](TObject* S) { BBBalanceTopLevelClick(S); };
    BBBalanceBottomLevel = MakeControl<TButton>(this, GBBallance, "BBBalanceBottomLevel", "Liquid", 8, 64, 60, 23);
    BBBalanceBottomLevel->OnClick = [this](TObject* S) { BBBalanceBottomLevelClick(S); };
    // Decimals -1 gives the balance levels the general float format rather than a fixed number of
    // digits.
    EDBalanceTopLevel = MakeFloatEdit(this, GBBallance, "EDBalanceTopLevel", 76, 20, -1);
    EDBalanceTopLevel->OnEnterValue = [this](TObject* S) { EDBalanceTopLevelEnterValue(S); };
    EDBalanceBottomLevel = MakeFloatEdit(this, GBBallance, "EDBalanceBottomLevel", 76, 64, -1);
    EDBalanceBottomLevel->OnEnterValue = [this](TObject* S) { EDBalanceBottomLevelEnterValue(S); };
    lblBalanceTopUnit = MakeControl<TLabel>(this, GBBallance, "lblBalanceTopUnit", "mN/m", 150, 24, 40, 16);
    lblBalanceBottomUnit = MakeControl<TLabel>(this, GBBallance, "lblBalanceBottomUnit", "mN/m", 150, 68, 40, 16);
    lblBalanceTopADC = MakeControl<TLabel>(this, GBBallance, "lblBalanceTopADC", "Sensor ADC", 76, 44, 70, 16);
    txtBalanceTopADC = MakeControl<TLabel>(this, GBBallance, "txtBalanceTopADC", "0", 150, 44, 70, 16);
    lblBalanceBottomADC = MakeControl<TLabel>(this, GBBallance, "lblBalanceBottomADC", "Sensor ADC", 76, 88, 70, 16);
    txtBalanceBottomADC = MakeControl<TLabel>(this, GBBallance, "txtBalanceBottomADC", "0", 150, 88, 70, 16);
    // The main balance's refusals sit to the right of its buttons, inside the balance group.
    txtBalanceRefusal = MakeRefusalLabel(this, GBBallance, "txtBalanceRefusal", 226, 20, 206, 80);

    SBGetCalibrate = MakeControl<TButton>(this, tsLB, "SBGetCalibrate", "Get calibrate from device", 8, 284, 170, 25);
    SBGetCalibrate->OnClick = [this](TObject* S) { SBGetCalibrateClick(S); };
}

void TFCalibrateDevice::BuildPageLBL()
{
    GBVesselPlatform = MakeControl<TGroupBox>(this, tsLBL, "GBVesselPlatform", "Vessel platform", 8, 8, 210, 80);
    lblVesselSteps = MakeControl<TLabel>(this, GBVesselPlatform, "lblVesselSteps", "Drive step", 8, 20, 70, 16);
    txtVesselSteps = MakeControl<TLabel>(this, GBVesselPlatform, "txtVesselSteps", "0", 80, 20, 60, 16);
    lblVesselDegrees = MakeControl<TLabel>(this, GBVesselPlatform, "lblVesselDegrees", "Degrees", 8, 40, 70, 16);
    txtVesselDegrees = MakeControl<TLabel>(this, GBVesselPlatform, "txtVesselDegrees", "0", 80, 40, 60, 16);
    btnInitRevolver = MakeControl<TButton>(this, GBVesselPlatform, "btnInitRevolver", "Init", 145, 20, 55, 23);
    btnInitRevolver->OnClick = [this](TObject* S) { btnInitRevolverClick(S); };

    GBDipperPlatform = MakeControl<TGroupBox>(this, tsLBL, "GBDipperPlatform", "Dipper platform", 8, 94, 210, 150);
    lblDipperRotatorSteps =
        MakeControl<TLabel>(this, GBDipperPlatform, "lblDipperRotatorSteps", "Drive step", 8, 20, 70, 16);
    txtDipperRotatorSteps = MakeControl<TLabel>(this, GBDipperPlatform, "txtDipperRotatorSteps", "0", 80, 20, 60, 16);
    lblDipperRotatorDegrees =
        MakeControl<TLabel>(this, GBDipperPlatform, "lblDipperRotatorDegrees", "Degrees", 8, 40, 70, 16);
    txtDipperRotatorDegrees =
        MakeControl<TLabel>(this, GBDipperPlatform, "txtDipperRotatorDegrees", "0", 80, 40, 60, 16);
    btnInitDipperRotator =
        MakeControl<TButton>(this, GBDipperPlatform, "btnInitDipperRotator", "Init", 145, 20, 55, 23);
    btnInitDipperRotator->OnClick = [this](TObject* S) { btnInitDipperRotatorClick(S); };
    btnDipperRotatorPosLB = MakeControl<TButton>(this, GBDipperPlatform, "btnDipperRotatorPosLB", "LB", 8, 64, 60, 23);
    btnDipperRotatorPosRing1 =
        MakeControl<TButton>(this, GBDipperPlatform, "btnDipperRotatorPosRing1", "Ring 1", 8, 90, 60, 23);
    btnDipperRotatorPosRing2 =
        MakeControl<TButton>(this, GBDipperPlatform, "btnDipperRotatorPosRing2", "Ring 2", 8, 116, 60, 23);
    txtRingPosLB = MakeControl<TLabel>(this, GBDipperPlatform, "txtRingPosLB", "0", 80, 68, 80, 16);
    txtRingPos1 = MakeControl<TLabel>(this, GBDipperPlatform, "txtRingPos1", "0", 80, 94, 80, 16);
    txtRingPos2 = MakeControl<TLabel>(this, GBDipperPlatform, "txtRingPos2", "0", 80, 120, 80, 16);
    // Tags 0, 1 and 2 are the ring index that btnDipperRotatorPosLBClick reads from its sender, so
    // all three buttons share one handler. Tag 0 is the LB position, which HideForDeviceType
    // disables for dtLbl.
    int tag = 0;
    for (TButton* button : {btnDipperRotatorPosLB, btnDipperRotatorPosRing1, btnDipperRotatorPosRing2}) {
        button->Tag = tag++;
        button->OnClick = [this](TObject* S) { btnDipperRotatorPosLBClick(S); };
    }

    GBDipperLevels = MakeControl<TGroupBox>(this, tsLBL, "GBDipperLevels", "Dipper levels", 226, 8, 220, 110);
    btnDipperLevelLiquid = MakeControl<TButton>(this, GBDipperLevels, "btnDipperLevelLiquid", "Liquid", 8, 20, 70, 23);
    btnDipperLevelLiquid->OnClick = [this](TObject* S) { btnDipperLevelLiquidClick(S); };
    txtDipperLevelLiquid = MakeControl<TLabel>(this, GBDipperLevels, "txtDipperLevelLiquid", "0", 84, 24, 70, 16);
    btnDipperLevelRotation =
        MakeControl<TButton>(this, GBDipperLevels, "btnDipperLevelRotation", "Rotation", 8, 48, 70, 23);
    btnDipperLevelRotation->OnClick = [this](TObject* S) { btnDipperLevelRotationClick(S); };
    txtDipperLevelRotation = MakeControl<TLabel>(this, GBDipperLevels, "txtDipperLevelRotation", "0", 84, 52, 70, 16);
    btnDipperMoveUp = MakeControl<TSpeedButton>(this, GBDipperLevels, "btnDipperMoveUp", "Up", 8, 78, 50, 23);
    btnDipperMoveDown = MakeControl<TSpeedButton>(this, GBDipperLevels, "btnDipperMoveDown", "Down", 62, 78, 50, 23);
    // Up and Down share group index 1, so at most one of them shows pressed while the dipper
    // moves.
    for (TSpeedButton* button : {btnDipperMoveUp, btnDipperMoveDown}) button->SetGroupIndex(1);
    btnDipperMoveUp->OnClick = [this](TObject* S) { btnDipperMoveUpClick(S); };
    btnDipperMoveDown->OnClick = [this](TObject* S) { btnDipperMoveDownClick(S); };
    btnStop2 = MakeControl<TButton>(this, GBDipperLevels, "btnStop2", "Stop", 116, 78, 50, 23);
    btnStop2->OnClick = [this](TObject* S) { btnStop2Click(S); };

    GBDrivesControl = MakeControl<TGroupBox>(this, tsLBL, "GBDrivesControl", "Drives Control", 226, 124, 220, 120);
    lblRotateToCell = MakeControl<TLabel>(this, GBDrivesControl, "lblRotateToCell", "Rotate to cell", 8, 22, 80, 16);
    // Cell 0 is the trough; the others are the cells of the described rings, none without rings.
    edCell = MakeControl<TCellEdit>(this, GBDrivesControl, "edCell", "", 92, 20, 50, EntryHeight);
    btnCellGo = MakeControl<TButton>(this, GBDrivesControl, "btnCellGo", "Go", 150, 20, 50, 23);
    btnCellGo->OnClick = [this](TObject* S) { btnCellGoClick(S); };
    lblVessels = MakeControl<TLabel>(this, GBDrivesControl, "lblVessels", "Vessels", 8, 54, 60, 16);
    btnVesselCW = MakeControl<TSpeedButton>(this, GBDrivesControl, "btnVesselCW", "CW", 76, 50, 50, 23);
    btnVesselCCW = MakeControl<TSpeedButton>(this, GBDrivesControl, "btnVesselCCW", "CCW", 130, 50, 50, 23);
    lblDipper = MakeControl<TLabel>(this, GBDrivesControl, "lblDipper", "Dipper", 8, 84, 60, 16);
    btnDipperCW = MakeControl<TSpeedButton>(this, GBDrivesControl, "btnDipperCW", "CW", 76, 80, 50, 23);
    btnDipperCCW = MakeControl<TSpeedButton>(this, GBDrivesControl, "btnDipperCCW", "CCW", 130, 80, 50, 23);
    // The vessel pair and the dipper pair use separate groups (2 and 3), so a revolver rotation
    // and a dipper-platform rotation can both show pressed at once.
    for (TSpeedButton* button : {btnVesselCW, btnVesselCCW}) button->SetGroupIndex(2);
    for (TSpeedButton* button : {btnDipperCW, btnDipperCCW}) button->SetGroupIndex(3);
    btnVesselCW->OnClick = [this](TObject* S) { btnVesselCWClick(S); };
    btnVesselCCW->OnClick = [this](TObject* S) { btnVesselCCWClick(S); };
    btnDipperCW->OnClick = [this](TObject* S) { btnDipperCWClick(S); };
    btnDipperCCW->OnClick = [this](TObject* S) { btnDipperCCWClick(S); };
}

void TFCalibrateDevice::BuildPageDoser()
{
    GBDoserBallance = MakeControl<TGroupBox>(this, tsDoser, "GBDoserBallance", "Doser ballance", 8, 8, 250, 110);
    btnDoserBallanceTop = MakeControl<TButton>(this, GBDoserBallance, "btnDoserBallanceTop", "Air", 8, 20, 60, 23);
    btnDoserBallanceTop->OnClick = [this](TObject* S) { btnDoserBallanceTopClick(S); };
    btnDoserBallanceBottom =
        MakeControl<TButton>(this, GBDoserBallance, "btnDoserBallanceBottom", "Liquid", 8, 64, 60, 23);
    btnDoserBallanceBottom->OnClick = [this](TObject* S) { btnDoserBallanceBottomClick(S); };
    edDoserBallanceTop = MakeFloatEdit(this, GBDoserBallance, "edDoserBallanceTop", 76, 20, -1);
    edDoserBallanceTop->OnEnterValue = [this](TObject* S) { edDoserBallanceTopEnterValue(S); };
    edDoserBallanceBottom = MakeFloatEdit(this, GBDoserBallance, "edDoserBallanceBottom", 76, 64, -1);
    edDoserBallanceBottom->OnEnterValue = [this](TObject* S) { edDoserBallanceBottomEnterValue(S); };
    lblDoserBallanceTopUnit =
        MakeControl<TLabel>(this, GBDoserBallance, "lblDoserBallanceTopUnit", "mN/m", 150, 24, 40, 16);
    lblDoserBallanceBottomUnit =
        MakeControl<TLabel>(this, GBDoserBallance, "lblDoserBallanceBottomUnit", "mN/m", 150, 68, 40, 16);
    lblDoserBallanceTopADC =
        MakeControl<TLabel>(this, GBDoserBallance, "lblDoserBallanceTopADC", "Sensor ADC", 76, 44, 70, 16);
    txtDoserBallanceTopADC = MakeControl<TLabel>(this, GBDoserBallance, "txtDoserBallanceTopADC", "0", 150, 44, 70, 16);
    lblDoserBallanceBottomADC =
        MakeControl<TLabel>(this, GBDoserBallance, "lblDoserBallanceBottomADC", "Sensor ADC", 76, 88, 70, 16);
    txtDoserBallanceBottomADC =
        MakeControl<TLabel>(this, GBDoserBallance, "txtDoserBallanceBottomADC", "0", 150, 88, 70, 16);
    // The doser's refusal label spans the page below its group rather than sitting inside it.
    txtDoserBallanceRefusal = MakeRefusalLabel(this, tsDoser, "txtDoserBallanceRefusal", 8, 124, 440, 48);

    GBDoserCurrentStatus =
        MakeControl<TGroupBox>(this, tsDoser, "GBDoserCurrentStatus", "Current status", 266, 8, 180, 100);
    lblDoserSensorADC =
        MakeControl<TLabel>(this, GBDoserCurrentStatus, "lblDoserSensorADC", "Sensor ADC", 8, 20, 80, 16);
    txtDoserSensorADC = MakeControl<TLabel>(this, GBDoserCurrentStatus, "txtDoserSensorADC", "0", 100, 20, 70, 16);
    lblDoserPlateA = MakeControl<TLabel>(this, GBDoserCurrentStatus, "lblDoserPlateA", "PD (A), V", 8, 40, 80, 16);
    txtDoserPlateA = MakeControl<TLabel>(this, GBDoserCurrentStatus, "txtDoserPlateA", "0", 100, 40, 70, 16);
    lblDoserPlateB = MakeControl<TLabel>(this, GBDoserCurrentStatus, "lblDoserPlateB", "PD (B), V", 8, 60, 80, 16);
    txtDoserPlateB = MakeControl<TLabel>(this, GBDoserCurrentStatus, "txtDoserPlateB", "0", 100, 60, 70, 16);
}

void TFCalibrateDevice::BuildPagePump()
{
    lblPumpSpeed = MakeControl<TLabel>(this, tsPump, "lblPumpSpeed", "Speed, rpm", 8, 12, 90, 16);
    edPerilstaticPumpSpeed = MakeSpinEdit(this, tsPump, "edPerilstaticPumpSpeed", 110, 10, 80, 1);
    // This range is only a placeholder; PrepareWindow sets the real bounds from the pump's
    // calibration.
    SetSpinRange(edPerilstaticPumpSpeed, 0, 0, 0);
    lblPumpDirection = MakeControl<TLabel>(this, tsPump, "lblPumpDirection", "Direction", 8, 40, 90, 16);
    cbbPerilstaticPumpDirection =
        MakeDropDownList(this, tsPump, "cbbPerilstaticPumpDirection", 110, 38, 100, {"CW", "CCW"}, 0);
    cbbPerilstaticPumpDirection->OnChange = [this](TObject* S) { cbbPerilstaticPumpCalibrationTypeChange(S); };
    lblPumpType = MakeControl<TLabel>(this, tsPump, "lblPumpType", "Type", 8, 68, 90, 16);
    cbbPerilstaticPumpCalibrationType = MakeDropDownList(this, tsPump, "cbbPerilstaticPumpCalibrationType", 110, 66,
                                                         100, {"Revolutions", "Time", "Manual"}, 0);
    cbbPerilstaticPumpCalibrationType->OnChange = [this](TObject* S) { cbbPerilstaticPumpCalibrationTypeChange(S); };
    lblPumpRevs = MakeControl<TLabel>(this, tsPump, "lblPumpRevs", "Revs", 8, 96, 90, 16);
    edPerilstaticPumpRevs = MakeSpinEdit(this, tsPump, "edPerilstaticPumpRevs", 110, 94, 80, 1);
    SetSpinRange(edPerilstaticPumpRevs, 0, 100000, 0);
    // The defaults are 10 revolutions for a run by revolutions and 60 seconds for a run by time.
    edPerilstaticPumpRevs->SetValue(10);
    lblPumpDuration = MakeControl<TLabel>(this, tsPump, "lblPumpDuration", "Duration, sec", 8, 124, 90, 16);
    edPerilstaticPumpDuration = MakeSpinEdit(this, tsPump, "edPerilstaticPumpDuration", 110, 122, 80, 1);
    SetSpinRange(edPerilstaticPumpDuration, 0, 100000, 0);
    edPerilstaticPumpDuration->SetValue(60);
    btnPerilstaticPumpStartStop =
        MakeControl<TButton>(this, tsPump, "btnPerilstaticPumpStartStop", "Start/Stop", 220, 10, 90, 25);
    btnPerilstaticPumpStartStop->OnClick = [this](TObject* S) { btnPerilstaticPumpStartStopClick(S); };
    lblPumpCurrentRevs = MakeControl<TLabel>(this, tsPump, "lblPumpCurrentRevs", "Revs", 220, 44, 50, 16);
    txtPumpCurrentRevs = MakeControl<TLabel>(this, tsPump, "txtPumpCurrentRevs", "0", 280, 44, 80, 16);
    lblPumpVolume = MakeControl<TLabel>(this, tsPump, "lblPumpVolume", "Volume", 8, 160, 90, 16);
    // The measured volume is typed with three decimals; each change recomputes the volume per
    // revolution.
    edPerilstaticPumpVolume = MakeSpinEdit(this, tsPump, "edPerilstaticPumpVolume", 110, 158, 80, 3);
    SetSpinRange(edPerilstaticPumpVolume, 0, 100000, 0);
    edPerilstaticPumpVolume->OnChange = [this](TObject* S) { edPerilstaticPumpVolumeChange(S); };
    // The volume is always taken in ml, so the unit selector stays out of sight.
    cbbPerilstaticPumpVolumeUnit =
        MakeDropDownList(this, tsPump, "cbbPerilstaticPumpVolumeUnit", 200, 158, 100, {"uL", "mL", "L"}, 1);
    cbbPerilstaticPumpVolumeUnit->SetVisible(false);
    cbbPerilstaticPumpVolumeUnit->OnChange = [this](TObject* S) { edPerilstaticPumpVolumeChange(S); };
    txtPumpVolumePerRev = MakeControl<TLabel>(this, tsPump, "txtPumpVolumePerRev", "", 8, 192, 300, 16);
    txtPumpMinSpeed = MakeControl<TLabel>(this, tsPump, "txtPumpMinSpeed", "", 8, 212, 300, 16);
    txtPumpMaxSpeed = MakeControl<TLabel>(this, tsPump, "txtPumpMaxSpeed", "", 8, 232, 300, 16);
}

// dtLbl hides the LB page and disables the LB ring button. dtTrough hides the layer-by-layer,
// doser and pump pages. Any other type shows all four pages.
void TFCalibrateDevice::HideForDeviceType()
{
    if (DeviceType == dtLbl) {
        SetTabVisible(tsLB, false);
        btnDipperRotatorPosLB->SetEnabled(false);
    } else if (DeviceType == dtTrough) {
        for (TTabSheet* page : {tsLBL, tsDoser, tsPump}) SetTabVisible(page, false);
    }
}

// The pump speed's bounds come from the pump's calibrated revolutions per minute. The value is set
// again after the bounds change, so it is taken against the new bounds.
void TFCalibrateDevice::PrepareWindow()
{
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    edPerilstaticPumpSpeed->SetMinValue(pump.GetMinRevPerMin());
    edPerilstaticPumpSpeed->SetMaxValue(pump.GetMaxRevPerMin());
    edPerilstaticPumpSpeed->SetValue(edPerilstaticPumpSpeed->GetValue());
    // The speed shows what its code runs, and keeps on the pump's speeds when left.
    ShowSpeedsOfCodes(PumpCalibrationValues());
    // Replaces any handler set by an earlier call. The speed is the first of
    // PumpCalibrationValues, the same entry StartPumpCalibration sends as device(0).
    edPerilstaticPumpSpeed->OnExit = [this](TObject*) {
        const TSentValue speed = PumpCalibrationValues().front();
        KeepOnDeviceSpeed(speed.Edit, *speed.Speed, speed.Share);
    };
    // The stored calibration is shown before any unsound unit is reported in its box.
    ShowCalibration();
    TellUnsoundCalibrations();
    // The captions that follow set the type selector to its first entry, whose entries
    // this already shows.
    cbbPerilstaticPumpCalibrationTypeChange(cbbPerilstaticPumpCalibrationType);
    // Recomputes the volume per revolution from the current pump count and volume field, which
    // also sets whether Store is enabled.
    UpdatePumpCalibration();
}

std::vector<TCaptionTarget> TFCalibrateDevice::CaptionTargets()
{
    // The controls whose captions the language is applied to. An entry with a brace list gives one
    // text to every control in it, so paired labels always read the same.
    return {
        CaptionOf(this),
        CaptionOf(GBCurrentStatus),
        CaptionOf(lblSensorADC),
        CaptionOf(lblDriveStep),
        CaptionOf(GBBallance),
        CaptionOf(BBBalanceTopLevel),
        CaptionOf(BBBalanceBottomLevel),
        CaptionOf({lblBalanceTopUnit, lblBalanceBottomUnit}),
        CaptionOf({lblBalanceTopADC, lblBalanceBottomADC}),
        CaptionOf(GBSquare),
        CaptionOf(BBSquareMax),
        CaptionOf(BBSquareMin),
        CaptionOf({lblSquareMaxUnit, lblSquareMinUnit}),
        CaptionOf({lblSquareMaxSteps, lblSquareMinSteps}),
        CaptionOf(SBGetCalibrate),
        CaptionOf(SBStoreCalibrate),
        CaptionOf(btnBarAutoCalibrate),
        CaptionOf(GBDipperLevels),
        CaptionOf(btnDipperLevelLiquid),
        CaptionOf(btnDipperLevelRotation),
        CaptionOf(GBVesselPlatform),
        CaptionOf(lblVesselSteps),
        CaptionOf(lblVesselDegrees),
        CaptionOf(btnInitRevolver),
        CaptionOf(GBDipperPlatform),
        CaptionOf(lblDipperRotatorSteps),
        CaptionOf(lblDipperRotatorDegrees),
        CaptionOf(btnInitDipperRotator),
        CaptionOf(btnDipperRotatorPosLB),
        CaptionOf(btnDipperRotatorPosRing1),
        CaptionOf(btnDipperRotatorPosRing2),
        CaptionOf(tsLB),
        CaptionOf(tsLBL),
        CaptionOf(GBDrivesControl),
        CaptionOf(lblRotateToCell),
        CaptionOf(btnCellGo),
        CaptionOf(lblVessels),
        CaptionOf(lblDipper),
        CaptionOf({btnVesselCW, btnDipperCW}),
        CaptionOf({btnVesselCCW, btnDipperCCW}),
        CaptionOf(lblPlateA),
        CaptionOf(lblPlateB),
        CaptionOf(lblDoserPlateA),
        CaptionOf(lblDoserPlateB),
        CaptionOf(lblPumpSpeed),
        CaptionOf(lblPumpDirection),
        CaptionOf(lblPumpType),
        ItemText(cbbPerilstaticPumpCalibrationType, 0),
        ItemText(cbbPerilstaticPumpCalibrationType, 1),
        ItemText(cbbPerilstaticPumpCalibrationType, 2),
        CaptionOf(lblPumpRevs),
        CaptionOf(lblPumpDuration),
        CaptionOf(btnPerilstaticPumpStartStop),
        CaptionOf(lblPumpVolume),
        ItemText(cbbPerilstaticPumpVolumeUnit, 0),
        ItemText(cbbPerilstaticPumpVolumeUnit, 1),
        ItemText(cbbPerilstaticPumpVolumeUnit, 2),
        CaptionOf(lblPumpCurrentRevs),
    };
}

// After the base class has applied the language, the type selector is reset to its first entry
// (Revolutions) and the hidden unit selector to mL, the unit the volume is always taken in.
void TFCalibrateDevice::ApplyLanguage()
{
    TToolWindow::ApplyLanguage();
    cbbPerilstaticPumpCalibrationType->SetItemIndex(0);
    cbbPerilstaticPumpVolumeUnit->SetItemIndex(1);
}

// ---------------------------------------------------------------------------------------
// Showing

void TFCalibrateDevice::ShowCalibration()
{
    // The level fields show the physical ends (ShMin for Air, ShMax for Liquid). The ADC labels
    // show raw ends less AdcMiddle, so a raw 4195 shows as "100".
    TCalibrateParam& c = CalibrateParam;
    EDBalanceTopLevel->InitFloat(c.ballance.GetShMin());
    EDBalanceBottomLevel->InitFloat(c.ballance.GetShMax());
    edDoserBallanceTop->InitFloat(c.doserBallance.GetShMin());
    edDoserBallanceBottom->InitFloat(c.doserBallance.GetShMax());
    EDSquareMax->InitFloat(c.surface.GetSquareMax());
    EDSquareMin->InitFloat(c.surface.GetSquareMin());
    txtBalanceTopADC->SetCaption(IntText(c.ballance.GetHwMin() - AdcMiddle));
    txtBalanceBottomADC->SetCaption(IntText(c.ballance.GetHwMax() - AdcMiddle));
    txtDoserBallanceTopADC->SetCaption(IntText(c.doserBallance.GetHwMin() - AdcMiddle));
    txtDoserBallanceBottomADC->SetCaption(IntText(c.doserBallance.GetHwMax() - AdcMiddle));
    txtSquareMaxSteps->SetCaption(IntText(c.surface.GetHwMinSum()));
    txtSquareMinSteps->SetCaption(IntText(c.surface.GetHwMaxSum()));
}

// Everything here comes from the latest DeviceState and CalibrateParam, so each refresh shows the
// live counts beside the calibration they are converted with.
void TFCalibrateDevice::RefreshIndicators()
{
    TCalibrateParam& c = CalibrateParam;
    const TDeviceState& s = DeviceState;
    TDipperRotator& rotator = c.dipperRotator;
    txtSensorADC->SetCaption(IntText(double(s.balance) - AdcMiddle));
    txtDriveStep->SetCaption(IntText(s.barrier1Pos));
    // The revolver's count is signed (a turn back past its zero goes below 0), and its
    // angle is the one the status bar and the cell readings use.
    txtVesselSteps->SetCaption(IntText(s.revolverPos));
    txtVesselDegrees->SetCaption(FixedText(RevolverAngleOfState(s), 1));
    txtDipperRotatorSteps->SetCaption(IntText(s.dipperRotatorPos));
    // The dipper rotator's angle is its raw count converted by its own calibration, shown to one
    // decimal.
    txtDipperRotatorDegrees->SetCaption(FixedText(rotator.HwToSh(s.dipperRotatorPos), 1));
    txtRingPosLB->SetCaption(std::to_string(rotator.GetRingPos(0)));
    txtRingPos1->SetCaption(std::to_string(rotator.GetRingPos(1)));
    txtRingPos2->SetCaption(std::to_string(rotator.GetRingPos(2)));
    txtDipperLevelLiquid->SetCaption(std::to_string(c.dipper.GetZeroHw()));
    // Shows 0 when the manual window is not open, because the rotation level lives in that window.
    txtDipperLevelRotation->SetCaption(std::to_string(ManualRotationLevel()));
    txtDoserSensorADC->SetCaption(IntText(double(s.doserBalance) - AdcMiddle));
    txtPlateA->SetCaption(FixedText(c.ADCPlate.HwToSh(s.plateA), 2));
    txtPlateB->SetCaption(FixedText(c.ADCPlate.HwToSh(s.plateB), 2));
    txtDoserPlateA->SetCaption(FixedText(c.doserADCPlate.HwToSh(s.doserPlateA), 2));
    txtDoserPlateB->SetCaption(FixedText(c.doserADCPlate.HwToSh(s.doserPlateB), 2));
    txtPumpCurrentRevs->SetCaption(FixedText(c.perilstaticPump.StepsToRev(s.pumpPos), 1));
    // Logged only when the ring positions changed since the last line written.
    LogFile.RingPositions({rotator.GetRingPos(0), rotator.GetRingPos(1), rotator.GetRingPos(2)});
}

// Only enables Store. Nothing is saved until Store is clicked.
void TFCalibrateDevice::CalibrationChanged() { SBStoreCalibrate->SetEnabled(true); }

// Readings names the readings the step depends on; CheckReadingsFree decides. A refusal puts every
// field back to the stored calibration and returns false.
bool TFCalibrateDevice::CheckCalibrationFree(unsigned Readings)
{
    if (CheckReadingsFree(Readings)) return true;
    // A typed value gives way to the calibration that holds.
    ShowCalibration();
    return false;
}

// ---------------------------------------------------------------------------------------
// Balances

void TFCalibrateDevice::SendBalanceCalibration() { HlProvider.SetCLBCoeff(CalibrateParam.ballance.GetDeviceRecord()); }

// The doser balance is recognised by identity, not by value, to choose its readings flag.
// TakePoint returns an empty string when it accepts the point. The refusal label and the fields
// are updated either way, and only an accepted point enables Store.
bool TFCalibrateDevice::TakeBalancePoint(TClbBallance& Balance, TClbPoint Point, double Value, TLabel* Reason)
{
    if (!CheckCalibrationFree(&Balance == &CalibrateParam.doserBallance ? rrDoserBalance : rrBalance)) return false;
    const std::string fault = Balance.TakePoint(Point, Value);
    ShowRefusal(Reason, fault);
    // A refused value leaves its field showing the calibration that still holds.
    ShowCalibration();
    if (!fault.empty()) return false;
    CalibrationChanged();
    return true;
}

void TFCalibrateDevice::TakeMainBalancePoint(TClbPoint Point, double Value)
{
    // Only the main balance sends its coefficients, and only after its point was accepted. Doser
    // points stay in CalibrateParam.
    if (TakeBalancePoint(CalibrateParam.ballance, Point, Value, txtBalanceRefusal)) SendBalanceCalibration();
}

void TFCalibrateDevice::BBBalanceTopLevelClick(TObject*)
{
    if (!CheckLiveReading()) return;
    // The live raw balance becomes the Air (HwMin) end. CheckLiveReading comes first, so a reading
    // that has stopped updating is never taken.
    TakeMainBalancePoint(TClbPoint::HwMin, DeviceState.balance);
}

void TFCalibrateDevice::BBBalanceBottomLevelClick(TObject*)
{
    if (!CheckLiveReading()) return;
    // Same as Air, but the live reading becomes the Liquid (HwMax) end.
    TakeMainBalancePoint(TClbPoint::HwMax, DeviceState.balance);
}

void TFCalibrateDevice::EDBalanceTopLevelEnterValue(TObject*)
{
    // The typed physical value becomes the Air end (ShMin), paired with the raw end taken by the
    // Air button.
    TakeMainBalancePoint(TClbPoint::ShMin, EDBalanceTopLevel->GetValueFloat());
}

void TFCalibrateDevice::EDBalanceBottomLevelEnterValue(TObject*)
{
    TakeMainBalancePoint(TClbPoint::ShMax, EDBalanceBottomLevel->GetValueFloat());
}

void TFCalibrateDevice::SBGetCalibrateClick(TObject*)
{
    if (!CheckCalibrationFree(rrBalance)) return;
    const TClbCoeff coeff = HlProvider.GetCLBCoeff();
    // The query leaves the record all zero when no reply came (or no link is bound): the
    // balance keeps its calibration. A record that makes no line is refused as a step is.
    if (coeff.hwMin == 0 && coeff.shMin == 0 && coeff.hwMax == 0 && coeff.shMax == 0) return;
    // All four points of the record are taken at once through TakePoints. Nothing is sent back,
    // because the points were read from the device.
    const std::string fault = CalibrateParam.ballance.TakePoints(TClbBallance::PointsOfDeviceRecord(coeff));
    ShowRefusal(txtBalanceRefusal, fault);
    ShowCalibration();
    if (fault.empty()) CalibrationChanged();
}

void TFCalibrateDevice::btnDoserBallanceTopClick(TObject*)
{
    if (!CheckLiveReading()) return;
    // The doser's steps use the doser reading, the doser's refusal label and its readings flag,
    // chosen inside TakeBalancePoint. Nothing is sent to the instrument.
    TakeBalancePoint(CalibrateParam.doserBallance, TClbPoint::HwMin, DeviceState.doserBalance, txtDoserBallanceRefusal);
}

void TFCalibrateDevice::btnDoserBallanceBottomClick(TObject*)
{
    if (!CheckLiveReading()) return;
    TakeBalancePoint(CalibrateParam.doserBallance, TClbPoint::HwMax, DeviceState.doserBalance, txtDoserBallanceRefusal);
}

void TFCalibrateDevice::edDoserBallanceTopEnterValue(TObject*)
{
    TakeBalancePoint(CalibrateParam.doserBallance, TClbPoint::ShMin, edDoserBallanceTop->GetValueFloat(),
                     txtDoserBallanceRefusal);
}

void TFCalibrateDevice::edDoserBallanceBottomEnterValue(TObject*)
{
    TakeBalancePoint(CalibrateParam.doserBallance, TClbPoint::ShMax, edDoserBallanceBottom->GetValueFloat(),
                     txtDoserBallanceRefusal);
}

void TFCalibrateDevice::TellUnsoundCalibrations()
{
    // Each unsound unit's name goes on a line of its own between the intro and the default
    // sentence, all in one warning box.
    const std::vector<std::string> unsound = CalibrateParam.TakeUnsoundUnits();
    if (unsound.empty()) return;
    static const char* const Intro = "A stored calibration cannot be used:";
    static const char* const Default =
        "The default calibration is used in its place until it is calibrated again in the Calibrate Device window.";
    std::string text = ShownText(Intro);
    for (const std::string& unit : unsound) text += "\n" + unit;
    Application->MessageBox(text + "\n" + ShownText(Default), Application->Title, MB_OK | MB_ICONWARNING);
}

// ---------------------------------------------------------------------------------------
// Square

void TFCalibrateDevice::EDSquareMaxEnterValue(TObject*)
{
    if (!CheckCalibrationFree(rrTroughArea)) return;
    // The typed area goes into the surface calibration as it is, and Store is enabled.
    CalibrateParam.surface.SetSquareMax(EDSquareMax->GetValueFloat());
    CalibrationChanged();
}

void TFCalibrateDevice::EDSquareMinEnterValue(TObject*)
{
    if (!CheckCalibrationFree(rrTroughArea)) return;
    CalibrateParam.surface.SetSquareMin(EDSquareMin->GetValueFloat());
    CalibrationChanged();
}

void TFCalibrateDevice::BBSquareMinClick(TObject*) {}

// The button only starts the run; each later phase is driven by notices (FollowBarriers,
// TakeBarrierEnds).
void TFCalibrateDevice::btnBarAutoCalibrateClick(TObject*) { StartAutoCalibration(); }

void TFCalibrateDevice::ShowWaitBox()
{
    // Only one wait box exists at a time. It is created without an owner, so CloseWaitBox or the
    // box itself frees it.
    if (WaitBox) return;
    WaitBox = CreateForm<TFWait>(nullptr);
    WaitBox->Show();
}

void TFCalibrateDevice::CloseWaitBox()
{
    // The member is cleared before the box is freed, so the window never keeps a pointer to a
    // freed box.
    TFWait* box = WaitBox;
    WaitBox = nullptr;
    // Destroyed without closing, so that it does not report a cancel; a box that is
    // already gone (FWait no longer names it) is left alone.
    if (box && box == FWait) FreeForm(box);
}

void TFCalibrateDevice::StartAutoCalibration()
{
    // Without the instrument the barriers would never report their ends, and without its
    // readings no end could be read: no wait begins.
    // Nor while a run drives the barriers: the wait would follow moves never sent.
    if (WaitBox || !CheckInstrumentConnected() || !CheckLiveReading() ||
        !CheckDrivesFree({"Barrier1MoveRight", "Barrier2MoveLeft"}))
        return;
    // The existing WaitBox check above also refuses a start while a pump calibration shows its
    // box.
    ShowWaitBox();
    // Phase 1 waits for both barriers to stand at their open ends. BarrierRuns is cleared so that
    // stops reported earlier do not count.
    AutoCalState = 1;
    BarrierRuns = {};
    // The manual window's speed codes are saved here and put back by RestoreBarrierSpeeds on
    // success, failure or cancel. Without that window, 0 is saved and nothing is set.
    SavedBarrier1SpeedCode = ManualBarrierSpeedCode(1);
    SavedBarrier2SpeedCode = ManualBarrierSpeedCode(2);
    TLinearMotion& barrier1 = CalibrateParam.barrier1;
    TLinearMotion& barrier2 = CalibrateParam.barrier2;
    SetManualBarrierSpeed(1, static_cast<std::uint32_t>(HeldSpeedCode(barrier1, barrier1.GetMaxSpeed())));
    SetManualBarrierSpeed(2, static_cast<std::uint32_t>(HeldSpeedCode(barrier2, barrier2.GetMaxSpeed())));
    // Opening the trough: each barrier runs until it stops at its end.
    HlProvider.Barrier1MoveRight(0);
    HlProvider.Barrier2MoveLeft(0);
}

void TFCalibrateDevice::RestoreBarrierSpeeds()
{
    SetManualBarrierSpeed(1, SavedBarrier1SpeedCode);
    SetManualBarrierSpeed(2, SavedBarrier2SpeedCode);
}

// The dipper's move buttons and the pump calibration follow their drives, however a move
// ended.
void TFCalibrateDevice::ShowMotionState(int MotionCode)
{
    // For the dipper (drive index 2), code 7 presses Up, 8 presses Down, and 9 or 0 releases both.
    // Any other code leaves the buttons as they are.
    switch (MotionOf(TMotionDrive::Dipper, MotionCode)) {
    case TDriveMotion::Stands:
        ReleaseDipperMoveButtons();
        break;
    case TDriveMotion::FirstWay:
        ShowDipperMove(true);
        break;
    case TDriveMotion::SecondWay:
        ShowDipperMove(false);
        break;
    case TDriveMotion::Unrelated:
        break;
    }
    // The pump is drive index 6, so code 21 or 0 ends a running pump calibration.
    // StopPumpCalibration does nothing when no run is going.
    if (MotionOf(TMotionDrive::Pump, MotionCode) == TDriveMotion::Stands) StopPumpCalibration();
}

void TFCalibrateDevice::OnDrivesStopped()
{
    // The instrument reports the stop of each drive on its own, so a drives-stopped report
    // says nothing of the other barrier: the auto calibration follows the barriers' own
    // motion reports (FollowBarriers).
    if (PumpCalRunning) StopPumpCalibration();
}

// Barrier 1 reads codes 1 and 2 as moving and 3 as standing; barrier 2 reads 4, 5 and 6 the same
// way. A moving code marks that barrier's run as moved and not yet standing. A code of 0 marks
// each barrier as standing only if it has moved.
void TFCalibrateDevice::FollowBarriers(int MotionCode)
{
    if (AutoCalState == 0) return;
    const TMotionDrive drives[2] = {TMotionDrive::Barrier1, TMotionDrive::Barrier2};
    for (std::size_t i = 0; i < 2; ++i) {
        TBarrierRun& run = BarrierRuns[i];
        switch (MotionOf(drives[i], MotionCode)) {
        case TDriveMotion::FirstWay:
        case TDriveMotion::SecondWay:
            run = {true, false};
            break;
        case TDriveMotion::Stands:
            // A stop reported before this run's start is an earlier move's.
            run.Stands = run.Moved;
            break;
        case TDriveMotion::Unrelated:
            break;
        }
    }
}

// True only once both barriers have moved and then reported standing since the runs were last
// cleared.
bool TFCalibrateDevice::BarriersStand() const { return BarrierRuns[0].Stands && BarrierRuns[1].Stands; }

void TFCalibrateDevice::TakeBarrierEnds()
{
    // The positions are read from the first live report after both barriers stood, so
    // that they are where the barriers stopped, not where a report caught them running.
    if (AutoCalState == 0 || !BarriersStand() || !ReadingsLive()) return;
    // Cleared before the next phase, so the stops just counted are not taken as the ends of the
    // closing moves.
    BarrierRuns = {};
    if (AutoCalState == 1) {
        // The open-end positions are kept only for BarrierEndsFault's check. The stored
        // calibration takes 0 as its minimum.
        Barrier1MinPos = DeviceState.barrier1Pos;
        Barrier2MinPos = DeviceState.barrier2Pos;
        AutoCalState = 2;
        // Closing the trough: each barrier runs until it stops at its end.
        HlProvider.Barrier1MoveLeft(0);
        // AutoCalState 2 now waits for both barriers to stand at their closed ends.
        HlProvider.Barrier2MoveRight(0);
        return;
    }
    Barrier1MaxPos = DeviceState.barrier1Pos;
    Barrier2MaxPos = DeviceState.barrier2Pos;
    // A fault ends the run before anything is written, so a failed run changes no calibration.
    const std::string fault = BarrierEndsFault();
    if (!fault.empty()) {
        EndAutoCalibration(fault);
        return;
    }
    // Speeds are restored and the box closed before the new ends are written.
    RestoreBarrierSpeeds();
    AutoCalState = 0;
    CloseWaitBox();
    for (auto [unit, max] :
         {std::pair{&CalibrateParam.barrier1, Barrier1MaxPos}, std::pair{&CalibrateParam.barrier2, Barrier2MaxPos}}) {
        unit->SetHwMax(max);
        unit->SetHwMin(0);
        unit->Recalc();
    }
    ShowCalibration();
    CalibrationChanged();
    // The trough is opened again. With AutoCalState at 0, these moves' reports are not followed.
    HlProvider.Barrier1MoveRight(0);
    HlProvider.Barrier2MoveLeft(0);
}

// Only the first barrier that fails is reported. For example, closed 0 fails, and so does closed
// 500 with open 500, while closed 12000 with open 40 passes. The format goes through ShownText, so
// a translation must keep its three %d in the same order.
std::string TFCalibrateDevice::BarrierEndsFault() const
{
    const std::int32_t open[2] = {Barrier1MinPos, Barrier2MinPos};
    const std::int32_t closed[2] = {Barrier1MaxPos, Barrier2MaxPos};
    for (int i = 0; i < 2; ++i) {
        // A closed end at 0, or not beyond the open end, is no travel of a trough.
        if (closed[i] > 0 && closed[i] > open[i]) continue;
        char text[200];
        static const char* const NoTravel =
            "Barrier %d stopped closed at %d steps, not beyond its open end at %d steps.";
        std::snprintf(text, sizeof text, ShownText(NoTravel).c_str(), i + 1, static_cast<int>(closed[i]),
                      static_cast<int>(open[i]));
        return text;
    }
    return "";
}

// Reason is shown as given, so callers pass text already translated. The barriers are stopped
// here, unlike at a successful end.
void TFCalibrateDevice::EndAutoCalibration(const std::string& Reason)
{
    AutoCalState = 0;
    BarrierRuns = {};
    CloseWaitBox();
    RestoreBarrierSpeeds();
    HlProvider.Barrier1Stop();
    HlProvider.Barrier2Stop();
    static const char* const Title = "Auto calibrate square";
    static const char* const Kept = "The calibration is as it was and the barriers were stopped.";
    Application->MessageBox(ShownText(Title) + ": " + Reason + "\n" + ShownText(Kept), Application->Title,
                            MB_OK | MB_ICONERROR);
}

void TFCalibrateDevice::ReadingsStopped()
{
    static const char* const Lost = "the device's readings stopped (the connection was lost or it does not respond).";
    // Only a running auto calibration is ended. A pump calibration keeps its wait box.
    if (AutoCalState != 0) EndAutoCalibration(ShownText(Lost));
}

// Called when the wait box closes during a run. WaitBox is dropped without being freed.
void TFCalibrateDevice::CancelAutoCalibration()
{
    // The box is closing and frees itself.
    WaitBox = nullptr;
    if (PumpCalRunning) {
        // Closing the box during a pump run ends that run; the barriers were not moving.
        StopPumpCalibration();
        return;
    }
    // Reached only for an auto calibration: the speeds come back, both barriers stop, and the
    // phase tracking is cleared.
    RestoreBarrierSpeeds();
    HlProvider.Barrier1Stop();
    HlProvider.Barrier2Stop();
    AutoCalState = 0;
    BarrierRuns = {};
}

// ---------------------------------------------------------------------------------------
// The manual windows this one works through (each may not exist)

namespace {

// Null when no manual window is open or the window found is of another type; every caller checks
// for this.
TFManualCtrl* ManualWindow() { return dynamic_cast<TFManualCtrl*>(TToolWindow::Find(TToolWindowKind::Manual)); }

// Shows a rotation in the layer-by-layer manual window when it exists.
// The layer-by-layer window's rotation button that turns the revolver or the dipper's
// platform one way; null without that window.
TSpeedButton* Manual2RotationButton(bool Revolver, bool Clockwise)
{
    auto* manual2 = dynamic_cast<TFManualCtrl2*>(TToolWindow::Find(TToolWindowKind::Manual2));
    if (!manual2) return nullptr;
    if (Revolver) return Clockwise ? manual2->btnRotateRevolverClockwise : manual2->btnRotateRevolverAntiClockwise;
    return Clockwise ? manual2->btnRotateDipperClockwise : manual2->btnRotateDipperAntiClockwise;
}

void PressManual2Rotation(TSpeedButton* Button, bool Revolver, bool Clockwise)
{
    // This window's button is the one shown; the layer-by-layer window's button is the one that
    // moves the drive.
    PressLatchingButtonOf(Button, Manual2RotationButton(Revolver, Clockwise));
}

}  // namespace

std::uint32_t TFCalibrateDevice::ManualBarrierSpeedCode(int Barrier) const
{
    // Any Barrier other than 1 reads barrier 2's code. Without the manual window the code is 0.
    TFManualCtrl* manual = ManualWindow();
    if (!manual) return 0;
    return Barrier == 1 ? manual->Barrier1SpeedCode : manual->Barrier2SpeedCode;
}

void TFCalibrateDevice::SetManualBarrierSpeed(int Barrier, std::uint32_t Code)
{
    // Without the manual window nothing is set, so the speeds saved as 0 are never applied.
    TFManualCtrl* manual = ManualWindow();
    if (!manual) return;
    if (Barrier == 1)
        manual->SetBarrier1Speed(Code);
    else
        manual->SetBarrier2Speed(Code);
}

int TFCalibrateDevice::ManualRotationLevel() const
{
    TFManualCtrl* manual = ManualWindow();
    // 0 without the manual window, which is also what the rotation-level label shows then.
    return manual ? manual->LblDipperUpLimit : 0;
}

// ---------------------------------------------------------------------------------------
// Layer-by-layer platforms and dipper levels

void TFCalibrateDevice::btnInitRevolverClick(TObject*)
{
    SendAsStart([] { HlProvider.InitRevolver(); });
}

void TFCalibrateDevice::btnInitDipperRotatorClick(TObject*)
{
    SendAsStart([] { HlProvider.InitDipperRotator(); });
}

void TFCalibrateDevice::btnDipperRotatorPosLBClick(TObject* Sender)
{
    // Shared by the three ring buttons, so a sender that is not a control is ignored.
    auto* button = dynamic_cast<TControl*>(Sender);
    if (!button) return;
    if (!CheckLiveReading()) return;
    const int ring = static_cast<int>(button->Tag);
    // The live dipper-rotator count becomes the ring's position. The "set" line in the log also
    // makes the next refresh log all three rings, and the refresh shows the new position at once.
    const int position = DeviceState.dipperRotatorPos;
    CalibrateParam.dipperRotator.SetRingPos(ring, position);
    LogFile.RingLine("\n\nset ring %d pos: %X", ring, position);
    RefreshLiveReadings(*this);
}

void TFCalibrateDevice::btnDipperLevelLiquidClick(TObject*)
{
    // Presses the manual window's own zero button. Without that window nothing happens.
    if (TFManualCtrl* manual = ManualWindow()) manual->btnBDipZero->Click();
}

void TFCalibrateDevice::btnDipperLevelRotationClick(TObject*)
{
    TFManualCtrl* manual = ManualWindow();
    // Requires the manual window, a live reading, and the drives named by "LblDipTopLevel=" being
    // free; the live dipper count then becomes the rotation level.
    if (manual && CheckLiveReading() && CheckDrivesFree({"LblDipTopLevel="}))
        manual->SetLblDipperUpLimit(DeviceState.dipperPos);
}

// The dipper's and the rotations' buttons press the manual windows' own: they move the
// drive, or stay up when nothing went out.
void TFCalibrateDevice::btnDipperMoveUpClick(TObject*)
{
    TFManualCtrl* manual = ManualWindow();
    PressLatchingButtonOf(btnDipperMoveUp, manual ? manual->SBDipperMoveUp : nullptr);
}

void TFCalibrateDevice::btnDipperMoveDownClick(TObject*)
{
    TFManualCtrl* manual = ManualWindow();
    PressLatchingButtonOf(btnDipperMoveDown, manual ? manual->SBDipperMoveDown : nullptr);
}

void TFCalibrateDevice::btnStop2Click(TObject*)
{
    if (TFManualCtrl* manual = ManualWindow()) manual->btnDipperStop->Click();
}

// All checking of the typed cell happens in the cell edit.
void TFCalibrateDevice::btnCellGoClick(TObject*) { edCell->MoveDipper(); }

void TFCalibrateDevice::btnVesselCWClick(TObject*) { PressManual2Rotation(btnVesselCW, true, true); }

void TFCalibrateDevice::btnVesselCCWClick(TObject*) { PressManual2Rotation(btnVesselCCW, true, false); }

void TFCalibrateDevice::btnDipperCWClick(TObject*) { PressManual2Rotation(btnDipperCW, false, true); }

void TFCalibrateDevice::btnDipperCCWClick(TObject*) { PressManual2Rotation(btnDipperCCW, false, false); }

// ---------------------------------------------------------------------------------------
// Peristaltic pump

int TFCalibrateDevice::GetPumpDirection() const { return cbbPerilstaticPumpDirection->GetItemIndex(); }

void TFCalibrateDevice::cbbPerilstaticPumpCalibrationTypeChange(TObject*)
{
    // Revolutions (0) enables only the revolutions field, Time (1) only the duration field, and
    // Manual (2) neither.
    const int type = cbbPerilstaticPumpCalibrationType->GetItemIndex();
    edPerilstaticPumpRevs->SetEnabled(type == 0);
    edPerilstaticPumpDuration->SetEnabled(type == 1);
}

void TFCalibrateDevice::btnPerilstaticPumpStartStopClick(TObject*)
{
    if (PumpCalRunning) {
        // Only the pump this calibration set going stops: a run may drive the others.
        StopPumpCalibration();
    } else {
        StartPumpCalibration();
    }
}

void TFCalibrateDevice::StartPumpCalibration()
{
    const int type = cbbPerilstaticPumpCalibrationType->GetItemIndex();
    // Only a calibration by revolutions sends its revolutions; the others run until stopped.
    std::vector<TSentValue> values = PumpCalibrationValues();
    if (type != 0) values.pop_back();
    if (!CheckSentValues(values)) return;
    // device(i) turns field i into the integer the instrument takes, through SentDeviceValue.
    const auto device = [&values](std::size_t Index) {
        std::int32_t value = 0;
        SentDeviceValue(values[Index], value);
        return value;
    };
    // The speed and the move go out together, once both were accepted; a refusal is told
    // and leaves the calibration as it was.
    TRunStart start;
    HlProvider.PeristalticPumpReset();
    HlProvider.SetPeristalticPumpSpeed(device(0));
    // The instrument runs a move of 0 until it is stopped: a calibration by revolutions
    // turns at least a step.
    const int steps = type == 0 ? MoveCount(device(1)) : 0;
    HlProvider.PeristalticPumpReset();
    // A move by 0 runs until stopped.
    if (GetPumpDirection() == 1)
        HlProvider.PeristalticPumpMoveCCW(steps);
    else
        HlProvider.PeristalticPumpMoveCW(steps);
    // Nothing below runs unless the instrument accepted the start, so a refused start leaves no
    // wait box, timer or running flag.
    if (!start.Send()) return;
    PumpCalibrationType = type;
    ShowWaitBox();
    SBStoreCalibrate->SetEnabled(false);
    // The volume is cleared so an earlier measurement is not divided by the new run's revolutions.
    // This also disables Store until a volume is typed.
    edPerilstaticPumpVolume->SetValue(0);
    UpdatePumpCalibration();
    if (PumpCalibrationType == 1) {
        // Seconds become milliseconds: 60 s gives 60000. A duration that gives 0 or less is raised
        // to 1 ms.
        const std::int32_t interval = DoubleToInt32(edPerilstaticPumpDuration->GetValue() * 1000);
        tmrPeristalticPump->SetInterval(static_cast<unsigned>(interval > 0 ? interval : 1));
        tmrPeristalticPump->SetEnabled(true);
    }
    // Set last, so the stop paths act only on a run that was actually started.
    PumpCalRunning = true;
}

std::vector<TSentValue> TFCalibrateDevice::PumpCalibrationValues()
{
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    // The page caption and the field's label name each value; for example, "Peristaltic Pump." +
    // "Speed, rpm" gives "Peristaltic Pump.Speed, rpm". The order matters: callers use front() for
    // the speed and pop_back() to drop the revolutions.
    const std::string page = Trim(tsPump->GetCaption()) + ".";
    // The pump's unit runs millilitres a minute; the field shows the revolutions of the
    // pump head, each the millilitres of the pump's flow, so the gear applies once, in the
    // unit's own conversion.
    return {
        {edPerilstaticPumpSpeed, page + lblPumpSpeed->GetCaption(), &pump, nullptr, pump.GetFlowCoeff()},
        {edPerilstaticPumpRevs, page + lblPumpRevs->GetCaption(), nullptr,
         [](double Revolutions) { return CalibrateParam.perilstaticPump.RevToSteps(Revolutions); }},
    };
}

void TFCalibrateDevice::StopPumpCalibration()
{
    // The motion report, the drives-stopped report, the timer and the button can all arrive for
    // one run; after the first, the rest do nothing.
    if (!PumpCalRunning) return;
    PumpCalRunning = false;
    CloseWaitBox();
    HlProvider.PeristalticPumpStop();
    tmrPeristalticPump->SetEnabled(false);
}

// Fires once the duration of a run by time has passed; StopPumpCalibration also disables the
// timer.
void TFCalibrateDevice::tmrPeristalticPumpTimer(TObject*) { StopPumpCalibration(); }

void TFCalibrateDevice::edPerilstaticPumpVolumeChange(TObject*) { UpdatePumpCalibration(); }

void TFCalibrateDevice::UpdatePumpCalibration()
{
    TPeristalticPump& pump = CalibrateParam.perilstaticPump;
    // The revolutions turned since the reset, whichever way: a run back (drawing) counts
    // below 0, and the volume it moved is no less.
    const double revs = std::fabs(pump.StepsToRev(DeviceState.pumpPos));
    // With 0 revolutions the result is 0 rather than a division. For example, 5 ml over 10
    // revolutions gives 0.5 ml/rev, and with a minimum of 2 rpm the minimum speed shows 1.000
    // ml/min.
    PumpVolumePerRev = DivideOr(edPerilstaticPumpVolume->GetValue(), revs, 0);
    for (TLabel* line : {txtPumpVolumePerRev, txtPumpMinSpeed, txtPumpMaxSpeed}) line->SetCaption("");
    if (PumpVolumePerRev != 0) {
        char text[80];
        std::snprintf(text, sizeof text, "Volume per rev: %.3f ml/rev", PumpVolumePerRev);
        txtPumpVolumePerRev->SetCaption(text);
        std::snprintf(text, sizeof text, "Min speed: %.3f ml/min", PumpVolumePerRev * pump.GetMinRevPerMin());
        txtPumpMinSpeed->SetCaption(text);
        std::snprintf(text, sizeof text, "Max speed: %.3f ml/min", PumpVolumePerRev * pump.GetMaxRevPerMin());
        txtPumpMaxSpeed->SetCaption(text);
        SBStoreCalibrate->SetEnabled(true);
    } else {
        SBStoreCalibrate->SetEnabled(false);
    }
}

void TFCalibrateDevice::StorePumpCalibration()
{
    // Without a measurement the pump keeps the flow it has, so that storing the other
    // calibrations never throws away a stored pump calibration.
    if (PumpMeasured()) CalibrateParam.perilstaticPump.SetFlowCoeff(PumpVolumePerRev);
}

void TFCalibrateDevice::UpdateNeighbourPumpRanges()
{
    // Each window is told only if it is open, so it takes the flow just stored.
    if (auto* pump = dynamic_cast<TFPumpCtrl*>(TToolWindow::Find(TToolWindowKind::Pump))) pump->SetPumpRanges();
    if (auto* film = dynamic_cast<TFFilmPreparation*>(TToolWindow::Find(TToolWindowKind::FilmPreparation)))
        film->UpdatePumpRanges();
}

// ---------------------------------------------------------------------------------------
// Storing

void TFCalibrateDevice::SBStoreCalibrateClick(TObject*)
{
    // The pump flow is set first, the neighbouring windows read it next, and the file is saved
    // last with every calibration in it.
    StorePumpCalibration();
    UpdateNeighbourPumpRanges();
    CalibrateParam.SaveToFile();
    SBStoreCalibrate->SetEnabled(false);
}

// Up presses the Up button and any other value presses Down; with group index 1, the other button
// comes up.
void TFCalibrateDevice::ShowDipperMove(bool Up) { (Up ? btnDipperMoveUp : btnDipperMoveDown)->SetDown(true); }

void TFCalibrateDevice::ReleaseDipperMoveButtons()
{
    btnDipperMoveUp->SetDown(false);
    btnDipperMoveDown->SetDown(false);
}

// Presses one button of the revolver pair or the dipper-platform pair; their separate groups keep
// the other pair untouched.
void TFCalibrateDevice::ShowRotation(bool Revolver, bool Clockwise)
{
    if (Revolver)
        (Clockwise ? btnVesselCW : btnVesselCCW)->SetDown(true);
    else
        (Clockwise ? btnDipperCW : btnDipperCCW)->SetDown(true);
}

// Releases both directions of one pair only, leaving the other drive's rotation buttons as they
// are.
void TFCalibrateDevice::ReleaseRotationButtons(bool Revolver)
{
    (Revolver ? btnVesselCW : btnDipperCW)->SetDown(false);
    (Revolver ? btnVesselCCW : btnDipperCCW)->SetDown(false);
}

/*
 * Builds and runs the tape deposition and rinse window in two columns, widening the window to fit
 * them. The horizontal barrier and both dosers go down the left; the rotating barrier and tape
 * drives go down the right. Bold reading labels are registered with the base by the reading each
 * shows, and rates are kept on their drive's speeds, with 0 offered as standstill. START sends
 * every group's words, active or not, then the start word. The barrier's move buttons relay to the
 * manual control window and mirror its buttons, refreshed again on each motion-state notice.
 */
#include "zel/accessories/Utdarctrl.h"

#include <cmath>

#include "hwzel/hwzel.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Graphics.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Notices.h"
#include "zel/manual/Umanualcontrol.h"

TFTDARCtrl* FTDARCtrl = nullptr;

namespace {

const TAccessoryProcess TdarProcess = {
    TToolWindowKind::TDAR,
    pkTDAR,
    "FTDARCtrl",
    "TD&R",
    "Tape Deposition and Rinse",
    "TDAR",
    "Tape deposition and rinse",
    "Tape deposition and rinse parameters",
    "TapeDepositionAndRinse",
    CreateTDARTable,
    true,
    hlnTdarStarted,
    hlnTdarFinished,
};

// Rows are 25 pixels apart and the first row sits 18 below a group's top.
constexpr int Row = 25, FirstRow = 18, GroupWidth = 260, ColumnGap = 4;
constexpr int ReadingLeft = 150, ReadingWidth = 70, ZeroLeft = 222;

// Example: the barrier's 9 rows give 18 + 225 + 6 = 249 pixels, and a drive group's 6 rows give
// 174.
int GroupHeight(int Rows) { return FirstRow + Rows * Row + 6; }

TGroupBox* Group(TComponent* Owner, const char* Name, const char* Caption, TColor Colour, int Left, int Top, int Rows)
{
    // Owner also serves as the parent, so it must be a window control; every call here passes the
    // window itself.
    auto* group = MakeControl<TGroupBox>(Owner, static_cast<TWinControl*>(Owner), Name, Caption, Left, Top, GroupWidth,
                                         GroupHeight(Rows));
    group->Font()->SetColor(Colour);
    return group;
}

TLabel* Reading(TComponent* Owner, TWinControl* Parent, const char* Name, int Top)
{
    // Starts as "0.0", 3 pixels lower than the row to line up with its label's text.
    auto* reading = MakeControl<TLabel>(Owner, Parent, Name, "0.0", ReadingLeft, Top + 3, ReadingWidth, 16);
    reading->Font()->SetStyle(TFontStyles() << fsBold);
    return reading;
}

}  // namespace

std::unique_ptr<TPTableData> CreateTDARTable(ISXDataSet* DataSet, const std::string& Name)
{
    return CreateAccessoryTable(DataSet, Name, true, true);
}

TFTDARCtrl::TFTDARCtrl(TComponent* Owner) : TAccessoryWindow(Owner, TdarProcess)
{
    HandleNotice(hlnTdarPoint, [this](LPARAM P) { AddDataRow(NoticeRecord<TTdarPoint>(P)); });
    // A motion-state notice refreshes the barrier's move buttons from the manual window; its
    // number is not used.
    HandleNotice(hlnMotionState, [this](LPARAM P) { ShowMotionState(NoticeNumber(P)); });

    // Left column traced: barrier at 4 (249 high), doser 1 at 257 (124 high), doser 2 at 385 (224
    // high), so the buttons go at 613.
    int left = 4, top = 4;
    top += BuildHorizontalBarrier(left, top)->GetHeight() + 4;
    top += BuildDoser1(left, top)->GetHeight() + 4;
    top += BuildDoser2(left, top)->GetHeight() + 4;
    // 4 + 260 + 4 = 268, the right column's left edge.
    const int right = left + GroupWidth + ColumnGap;
    const TDriveGroup rotbar = BuildDrive("Rotbar", " Rotating barrier ", "rev.", "Rate (rpm)", right, 4);
    // Comma expressions copy the built drive's controls into the window's members.
    grpRotbar = rotbar.Group, txtRotbarCurPos = rotbar.Position, cbbRotbarMode = rotbar.Mode,
    cbbRotbarDir = rotbar.Direction, edRotbarSpeed = rotbar.Rate, edRotbarPressureStart = rotbar.PressureStart,
    edRotbarPressureStop = rotbar.PressureStop;
    const TDriveGroup tape =
        BuildDrive("Tape", " Tape ", "mm", "Rate (mm/min)", right, 4 + grpRotbar->GetHeight() + ColumnGap);
    grpTape = tape.Group, txtTapeCurPos = tape.Position, cbbTapeMode = tape.Mode, cbbTapeDir = tape.Direction,
    edTapeSpeed = tape.Rate, edTapePressureStart = tape.PressureStart, edTapePressureStop = tape.PressureStop;
    edTapeSpeed->SetDecimal(TapeSpeedDecimals);
    // One click changes the last shown decimal.
    edTapeSpeed->Increment = LastDecimalStep(TapeSpeedDecimals);
    BuildStartStop(top);
    // Width is 268 + 260 + 8 = 536 pixels, both columns plus a margin; the height stays.
    SetBounds(GetLeft(), GetTop(), right + GroupWidth + 8, GetHeight());

    // Each reading label with the reading the base writes into it.
    FReadings = {{txtHBPos, TReading::Barrier1, 1},
                 {txtDoserSensor, TReading::DoserPressure, 0},
                 {txtDipperSensor, TReading::DipperPressure, 0},
                 {txtRotbarCurPos, TReading::RotatingBarrier, 1},
                 {txtTapeCurPos, TReading::Tape, 1}};
    // A rate of 0 leaves its drive standing; any other rate is one its drive runs.
    FDoserStandstill = TStandstill::Offered;
    TCalibrateParam& c = CalibrateParam;
    // Each rate entry is kept on a speed its paired drive runs; the barrier's speed is kept the
    // same way.
    KeepSpeedsOnDevice({{edDoserSpeed, &c.doser},
                        {edDoser2Speed, &c.doser2},
                        {edRotbarSpeed, &c.rotatingBarrier},
                        {edTapeSpeed, &c.tape},
                        {edBarrierSpeed, &c.barrier1}});
    FTDARCtrl = this;
}

TFTDARCtrl::~TFTDARCtrl()
{
    if (FTDARCtrl == this) FTDARCtrl = nullptr;
}

// ---- Building ----

TCheckBox* TFTDARCtrl::ActiveBox(TWinControl* Parent, const char* Name, int Top)
{
    // Every group's "Active" box sits on the group's first row.
    return MakeControl<TCheckBox>(this, Parent, Name, "Active", 8, Top, 120, 20);
}

// Takes two rows: "start" on the first, "stop" on the next, both under one "Pressure (mN/m)"
// caption. Both entries are set to 0 to 100 with value 0.
void TFTDARCtrl::PressurePair(TWinControl* Parent, const char* Prefix, int Top, TRxSpinEdit*& Start, TRxSpinEdit*& Stop)
{
    const std::string prefix = Prefix;
    MakeControl<TLabel>(this, Parent, ("lbl" + prefix + "Pressure").c_str(), "Pressure (mN/m)", 8, Top + 3, 100, 16);
    MakeControl<TLabel>(this, Parent, ("lbl" + prefix + "PressureStart").c_str(), "start", 110, Top + 3, 36, 16);
    MakeControl<TLabel>(this, Parent, ("lbl" + prefix + "PressureStop").c_str(), "stop", 110, Top + Row + 3, 36, 16);
    Start = AccessoryRows.Entry(this, Parent, ("ed" + prefix + "PressureStart").c_str(), Top, 1, 0.1);
    Stop = AccessoryRows.Entry(this, Parent, ("ed" + prefix + "PressureStop").c_str(), Top + Row, 1, 0.1);
    SetSpinRange(Start, 0, 100, 0);
    SetSpinRange(Stop, 0, 100, 0);
}

TGroupBox* TFTDARCtrl::BuildHorizontalBarrier(int Left, int Top)
{
    // Nine rows: Active, position, five entries, current pressure, move buttons.
    grpHorizBarrier = Group(this, "grpHorizBarrier", " Horizontal barrier ", clRed, Left, Top, 9);
    grpHorizBarrier->Font()->SetStyle(TFontStyles() << fsBold);
    TGroupBox* g = grpHorizBarrier;
    int y = FirstRow;
    chkHBActive = ActiveBox(g, "chkHBActive", y);
    y += Row;
    lblHBPos = AccessoryRows.Label(this, g, "lblHBPos", "position (mm)", y);
    txtHBPos = Reading(this, g, "txtHBPos", y);
    y += Row;
    // Each row's caption, decimals, step, range and starting value. PrepareWindow later sets the
    // barrier speed's range and the step's maximum from calibration.
    const struct {
        TLabel** Label;
        TRxSpinEdit** Edit;
        const char *LabelName, *EditName, *Text;
        int Decimals;
        double Increment, Min, Max, Value;
    } rows[] = {
        {&lblBarrierSpeed, &edBarrierSpeed, "lblBarrierSpeed", "edBarrierSpeed", "Speed (mm/min)", 3, 0.001, 0, 100000,
         0},
        {&lblBarrierStep, &edBarrierStep, "lblBarrierStep", "edBarrierStep", "Step (mm)", 1, 0.1, 0, 100000, 0},
        {&lblBarrierPressure, &edBarrierPressure, "lblBarrierPressure", "edBarrierPressure", "Pressure (mN/m)", 1, 0.1,
         0.1, 100, 0.1},
        {&lblBarrierDelay, &edBarrierDelay, "lblBarrierDelay", "edBarrierDelay", "Del. (s)", 1, 0.1, 0.1, 100, 0.1},
        {&lblWP, &edWP, "lblWP", "edWP", "W/P mm2", 1, 0.1, 0.1, 1000, 0.1},
    };
    for (const auto& r : rows) {
        *r.Label = AccessoryRows.Label(this, g, r.LabelName, r.Text, y);
        *r.Edit = AccessoryRows.Entry(this, g, r.EditName, y, r.Decimals, r.Increment);
        SetSpinRange(*r.Edit, r.Min, r.Max, r.Value);
        y += Row;
    }
    lblDoserSensor = AccessoryRows.Label(this, g, "lblDoserSensor", "current pressure", y);
    txtDoserSensor = Reading(this, g, "txtDoserSensor", y);
    // The zero button is placed on the current-pressure row, right of the reading.
    SpeedButton1 = MakeControl<TSpeedButton>(this, g, "SpeedButton1", ">0<", ZeroLeft, y, 32, 21);
    y += Row;
    btnBarrierMoveLeft = MakeControl<TSpeedButton>(this, g, "btnBarrierMoveLeft", "<<<<", 8, y, 70, 22);
    FlatButton2 = MakeControl<TButton>(this, g, "FlatButton2", "II", 94, y, 70, 22);
    btnBarrierMoveRight = MakeControl<TSpeedButton>(this, g, "btnBarrierMoveRight", ">>>>", 180, y, 70, 22);
    // The two move buttons latch as one group that may have none down.
    for (TSpeedButton* move : {btnBarrierMoveLeft, btnBarrierMoveRight}) {
        // Group index 1 makes the two buttons latch as one group, with one down at a time.
        move->SetGroupIndex(1);
        move->AllowAllUp = true;
    }
    // Each click relays to the manual control window and then mirrors its buttons.
    btnBarrierMoveLeft->OnClick = [this](TObject* Sender) { btnBarrierMoveLeftClick(Sender); };
    FlatButton2->OnClick = [this](TObject* Sender) { FlatButton2Click(Sender); };
    btnBarrierMoveRight->OnClick = [this](TObject* Sender) { btnBarrierMoveRightClick(Sender); };
    return g;
}

TGroupBox* TFTDARCtrl::BuildDoser1(int Left, int Top)
{
    // Four rows: Active, mode, rate, syringe diameter.
    grpDoser = Group(this, "grpDoser", " Doser / Rinse 1 ", clBlue, Left, Top, 4);
    int y = FirstRow;
    chkDoserActive = ActiveBox(grpDoser, "chkDoserActive", y);
    y += Row;
    lblDoserMode = AccessoryRows.Label(this, grpDoser, "lblDoserMode", "Mode", y);
    cbbDoserMode = AccessoryRows.List(this, grpDoser, "cbbDoserMode", y, {"Continuous", "Automatic"});
    // Mode starts as "Automatic", index 1.
    cbbDoserMode->SetItemIndex(1);
    y += Row;
    lblDoserSpeed = AccessoryRows.Label(this, grpDoser, "lblDoserSpeed", "Rate (ml/min)", y);
    edDoserSpeed = AccessoryRows.Entry(this, grpDoser, "edDoserSpeed", y, 5, 0.00001);
    // 0 to 255 until PrepareWindow sets the doser's speed range with 0 offered.
    SetSpinRange(edDoserSpeed, 0, 255, 0);
    y += Row;
    lblSyringeDiameter = AccessoryRows.Label(this, grpDoser, "lblDoserSrngDiam", "Srng diam", y);
    edDoserSrngDiam = AccessoryRows.Entry(this, grpDoser, "edDoserSrngDiam", y, 1, 0.1);
    SetSpinRange(edDoserSrngDiam, 0, 100000, 0);
    return grpDoser;
}

TGroupBox* TFTDARCtrl::BuildDoser2(int Left, int Top)
{
    // Eight rows: Active, mode, rate, syringe diameter, the two-row pressure pair, W/P, current
    // pressure.
    grpDoser2 = Group(this, "grpDoser2", " Doser / Dep. 2 ", clGreen, Left, Top, 8);
    TGroupBox* g = grpDoser2;
    int y = FirstRow;
    chkDoser2Active = ActiveBox(g, "chkDoser2Active", y);
    y += Row;
    AccessoryRows.Label(this, g, "lblDoser2Mode", "Mode", y);
    cbbDoser2Mode = AccessoryRows.List(this, g, "cbbDoser2Mode", y, {"Continuous", "Automatic"});
    cbbDoser2Mode->SetItemIndex(1);
    y += Row;
    AccessoryRows.Label(this, g, "lblDoser2Speed", "Rate (ml/min)", y);
    edDoser2Speed = AccessoryRows.Entry(this, g, "edDoser2Speed", y, 5, 0.00001);
    SetSpinRange(edDoser2Speed, 0, 255, 0);
    y += Row;
    AccessoryRows.Label(this, g, "lblDoser2SrngDiam", "Srng diam", y);
    edDoser2SrngDiam = AccessoryRows.Entry(this, g, "edDoser2SrngDiam", y, 1, 0.1);
    SetSpinRange(edDoser2SrngDiam, 0, 100000, 0);
    y += Row;
    PressurePair(g, "Doser2", y, edDoser2PressureStart, edDoser2PressureStop);
    // The pressure pair took two rows.
    y += 2 * Row;
    AccessoryRows.Label(this, g, "lblDoser2WP", "W/P mm2", y);
    edDoser2WP = AccessoryRows.Entry(this, g, "edDoser2WP", y, 1, 0.1);
    SetSpinRange(edDoser2WP, 0.1, 1000, 0.1);
    y += Row;
    lblDipperSensor = AccessoryRows.Label(this, g, "lblDipperSensor", "current pressure", y);
    txtDipperSensor = Reading(this, g, "txtDipperSensor", y);
    SpeedButton2 = MakeControl<TSpeedButton>(this, g, "SpeedButton2", ">0<", ZeroLeft, y, 32, 21);
    return g;
}

// Six rows: position, mode, direction, rate and the two-row pressure pair. The controls are
// returned in the struct for the constructor to store.
TFTDARCtrl::TDriveGroup TFTDARCtrl::BuildDrive(const char* Prefix, const char* GroupCaption,
                                               const char* PositionCaption, const char* RateCaption, int Left, int Top)
{
    const std::string p = Prefix;
    TDriveGroup d{};
    // Controls are named prefix + part, e.g. "ed" + "Tape" + "Speed" gives edTapeSpeed.
    d.Group = Group(this, ("grp" + p).c_str(), GroupCaption, clGreen, Left, Top, 6);
    int y = FirstRow;
    AccessoryRows.Label(this, d.Group, ("lbl" + p + "CurPos").c_str(), PositionCaption, y);
    d.Position = Reading(this, d.Group, ("txt" + p + "CurPos").c_str(), y);
    y += Row;
    AccessoryRows.Label(this, d.Group, ("lbl" + p + "Mode").c_str(), "Mode", y);
    d.Mode = AccessoryRows.List(this, d.Group, ("cbb" + p + "Mode").c_str(), y, {"Continuous", "Automatic"});
    y += Row;
    AccessoryRows.Label(this, d.Group, ("lbl" + p + "Dir").c_str(), "Dir.", y);
    d.Direction = AccessoryRows.List(this, d.Group, ("cbb" + p + "Dir").c_str(), y, {"CW", "CCW"});
    y += Row;
    AccessoryRows.Label(this, d.Group, ("lbl" + p + "Speed").c_str(), RateCaption, y);
    d.Rate = AccessoryRows.Entry(this, d.Group, ("ed" + p + "Speed").c_str(), y, 5, 0.00001);
    SetSpinRange(d.Rate, 0, 255, 0);
    y += Row;
    PressurePair(d.Group, Prefix, y, d.PressureStart, d.PressureStop);
    return d;
}

// ---- Settings and START ----

std::vector<TAccessoryWindow::TStoredValue> TFTDARCtrl::StoredValues()
{
    // Check boxes go in the fourth slot, with nullptr for entry and list.
    return {
        {"horizbarrier.active", nullptr, nullptr, chkHBActive},
        {"horizbarrier.speed", edBarrierSpeed, nullptr},
        {"horizbarrier.step", edBarrierStep, nullptr},
        {"horizbarrier.pressure", edBarrierPressure, nullptr},
        {"horizbarrier.delay", edBarrierDelay, nullptr},
        {"horizbarrier.wp", edWP, nullptr},
        {"doser1.active", nullptr, nullptr, chkDoserActive},
        {"doser1.mode", nullptr, cbbDoserMode},
        {"doser1.speed", edDoserSpeed, nullptr},
        {"doser1.srngdiam", edDoserSrngDiam, nullptr},
        {"doser2.active", nullptr, nullptr, chkDoser2Active},
        {"doser2.mode", nullptr, cbbDoser2Mode},
        {"doser2.speed", edDoser2Speed, nullptr},
        {"doser2.srngdiam", edDoser2SrngDiam, nullptr},
        {"doser2.pressure.start", edDoser2PressureStart, nullptr},
        {"doser2.pressure.stop", edDoser2PressureStop, nullptr},
        {"doser2.wp", edDoser2WP, nullptr},
        {"rotbar.mode", nullptr, cbbRotbarMode},
        {"rotbar.direction", nullptr, cbbRotbarDir},
        {"rotbar.speed", edRotbarSpeed, nullptr},
        {"rotbar.pressure.start", edRotbarPressureStart, nullptr},
        {"rotbar.pressure.stop", edRotbarPressureStop, nullptr},
        {"tape.mode", nullptr, cbbTapeMode},
        {"tape.direction", nullptr, cbbTapeDir},
        {"tape.speed", edTapeSpeed, nullptr},
        {"tape.pressure.start", edTapePressureStart, nullptr},
        {"tape.pressure.stop", edTapePressureStop, nullptr},
    };
}

// The barrier's speed spans its drive's speeds and its step the barrier's travel. A rate of
// 0 leaves its drive still, so the rates offer 0 below their drive's speeds.
void TFTDARCtrl::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    SetSpeedRange(edBarrierSpeed, c.barrier1);
    // The step may span the barrier's whole travel: with GetShMin 0 and GetShMax 150 it may be up
    // to 150.
    edBarrierStep->SetMaxValue(c.barrier1.GetShMax() - c.barrier1.GetShMin());
    for (const auto& [edit, unit] : {std::pair<TRxSpinEdit*, TMotor*>{edDoserSpeed, &c.doser},
                                     {edDoser2Speed, &c.doser2},
                                     {edRotbarSpeed, &c.rotatingBarrier},
                                     {edTapeSpeed, &c.tape}})
        SetSpeedRange(edit, *unit, TStandstill::Offered);
}

namespace {
// Turns a step length into the barrier's hardware delta through barrier 1's calibration.
double BarrierStepCount(double Step) { return CalibrateParam.barrier1.ShToHwDelta(Step); }
}  // namespace

std::vector<TSentValue> TFTDARCtrl::SentValues()
{
    TCalibrateParam& c = CalibrateParam;
    // Groups whose labels have no member give their captions as text equal to the labels' own. The
    // pressure captions join the "Pressure (mN/m)" label with its "start" or "stop" label.
    return {
        SentSpeed(grpHorizBarrier, lblBarrierSpeed->GetCaption(), edBarrierSpeed, c.barrier1),
        SentCount(grpHorizBarrier, lblBarrierStep->GetCaption(), edBarrierStep, BarrierStepCount),
        SentCount(grpHorizBarrier, lblBarrierPressure->GetCaption(), edBarrierPressure, PressureCount),
        SentSpeed(grpDoser, lblDoserSpeed->GetCaption(), edDoserSpeed, c.doser),
        SentSpeed(grpDoser2, "Rate (ml/min)", edDoser2Speed, c.doser2),
        SentCount(grpDoser2, "Pressure (mN/m) start", edDoser2PressureStart, DoserPressureCount),
        SentCount(grpDoser2, "Pressure (mN/m) stop", edDoser2PressureStop, DoserPressureCount),
        SentSpeed(grpRotbar, "Rate (rpm)", edRotbarSpeed, c.rotatingBarrier),
        SentCount(grpRotbar, "Pressure (mN/m) start", edRotbarPressureStart, PressureCount),
        SentCount(grpRotbar, "Pressure (mN/m) stop", edRotbarPressureStop, PressureCount),
        SentSpeed(grpTape, "Rate (mm/min)", edTapeSpeed, c.tape),
        SentCount(grpTape, "Pressure (mN/m) start", edTapePressureStart, DoserPressureCount),
        SentCount(grpTape, "Pressure (mN/m) stop", edTapePressureStop, DoserPressureCount),
    };
}

// Every group goes out whether it is active or not; "Active" and the lists only say what
// the instrument does with it. Each rate goes through its own drive's unit, the one the
// link converts the same word with in a script; the tape's pressures are the doser
// balance's, the rotating barrier's the main balance's.
void TFTDARCtrl::SendParameters()
{
    TCalibrateParam& c = CalibrateParam;
    THlProvider& p = HlProvider;
    // A checked box sends 1 and an unchecked one 0.
    const auto flag = [](const TCheckBox* Box) { return Box->GetChecked() ? 1 : 0; };

    p.SetTdarBarrierActive(flag(chkHBActive));
    p.SetTdarBarrierSpeed(FieldSpeedCode(edBarrierSpeed, c.barrier1));
    p.SetTdarBarrierStep(FieldCount(edBarrierStep, BarrierStepCount));
    p.SetTdarBarrierPressure(FieldCount(edBarrierPressure, PressureCount));
    // Whole milliseconds of a delay shown with one decimal: 32.3 s is 32300 ms, never the
    // 32299 that a product just below it would truncate to.
    p.SetTdarBarrierDelay(NearestInt32(edBarrierDelay->GetValue() * 1000));
    p.SetTdarDoser1Active(flag(chkDoserActive));
    // Mode and direction go as list indexes: 0 Continuous, 1 Automatic; 0 CW, 1 CCW.
    p.SetTdarDoser1Mode(cbbDoserMode->GetItemIndex());
    p.SetTdarDoser1Speed(FieldSpeedCode(edDoserSpeed, c.doser));
    p.SetTdarDoser2Active(flag(chkDoser2Active));
    p.SetTdarDoser2Mode(cbbDoser2Mode->GetItemIndex());
    p.SetTdarDoser2Speed(FieldSpeedCode(edDoser2Speed, c.doser2));
    p.SetTdarDoser2PresStart(FieldCount(edDoser2PressureStart, DoserPressureCount));
    p.SetTdarDoser2PresStop(FieldCount(edDoser2PressureStop, DoserPressureCount));
    p.SetTdarRotbarMode(cbbRotbarMode->GetItemIndex());
    p.SetTdarRotbarDir(cbbRotbarDir->GetItemIndex());
    p.SetTdarRotbarSpeed(FieldSpeedCode(edRotbarSpeed, c.rotatingBarrier));
    p.SetTdarRotbarPresStart(FieldCount(edRotbarPressureStart, PressureCount));
    p.SetTdarRotbarPresStop(FieldCount(edRotbarPressureStop, PressureCount));
    p.SetTdarTapeMode(cbbTapeMode->GetItemIndex());
    p.SetTdarTapeDir(cbbTapeDir->GetItemIndex());
    p.SetTdarTapeSpeed(FieldSpeedCode(edTapeSpeed, c.tape));
    p.SetTdarTapePresStart(FieldCount(edTapePressureStart, DoserPressureCount));
    p.SetTdarTapePresStop(FieldCount(edTapePressureStop, DoserPressureCount));
    // The start word goes after every parameter word.
    p.StartTDAR();
}

// ---- Barrier 1 by hand ----

void TFTDARCtrl::btnBarrierMoveLeftClick(TObject*)
{
    // The move goes out through the manual window's own button; without that window nothing is
    // sent.
    if (FManualCtrl) FManualCtrl->btnBarrier1MoveLeft->Click();
    // Mirrors the manual window's buttons right away, before any motion-state notice arrives.
    ShowMotionState(0);
}

void TFTDARCtrl::FlatButton2Click(TObject*)
{
    if (FManualCtrl) FManualCtrl->btnBarrier1Stop->Click();
    ShowMotionState(0);
}

void TFTDARCtrl::btnBarrierMoveRightClick(TObject*)
{
    if (FManualCtrl) FManualCtrl->btnBarrier1MoveRight->Click();
    ShowMotionState(0);
}

// The number is ignored: the state is read from the manual window's move buttons.
void TFTDARCtrl::ShowMotionState(int)
{
    // Without the manual window no move went out: both buttons are up.
    btnBarrierMoveLeft->SetDown(FManualCtrl && FManualCtrl->btnBarrier1MoveLeft->GetDown());
    btnBarrierMoveRight->SetDown(FManualCtrl && FManualCtrl->btnBarrier1MoveRight->GetDown());
}

void TFTDARCtrl::AddDataRow(const TTdarPoint* Point)
{
    // A null point adds no row; each row here also carries the tape's position.
    if (Point) RecordPoint(Point->balance, Point->doserBalance, Point->rotBarrierPos, Point->status, Point->tapePos);
}

/*
 * Builds and runs the tape deposition window. The constructor stacks the doser group, the rotating
 * barrier and tape drive groups, the sensor and position groups and the start/stop buttons from
 * the top. It then tags each group's controls 0, 1 or 2 and wires them to shared handlers that
 * pick the drive by that tag. PrepareWindow takes ranges from calibration, and ApplyRules replays
 * every pressure tie and mode rule. CheckParameters refuses START on a misordered pressure pair.
 * SendParameters sends the doser's words, then the drives' words, then the start word.
 */
#include "zel/accessories/Utapedepositionctrl.h"

#include <algorithm>

#include "hwzel/hwzel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControlBuilder.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Notices.h"

TFTapeDepositionCtrl* FTapeDepositionCtrl = nullptr;

namespace {

const TAccessoryProcess TapeProcess = {
    TToolWindowKind::Tape,
    pkTapeDeposition,
    "FTapeDepositionCtrl",
    "Tape",
    "Tape Deposition",
    "Tape deposition",
    "Tape deposition",
    "Tape deposition parameters",
    "TapeDeposition",
    CreateTapeDepositionTable,
    false,
    hlnTapeStarted,
    hlnTapeFinished,
};

const TDoserWords TapeDoserWords = {&THlProvider::SetTdDoserMode, &THlProvider::SetTdDoserSpeed,
                                    &THlProvider::SetTdDoserPresStart, &THlProvider::SetTdDoserPresStop};

// Five rows 26 pixels apart plus one more row: 156 pixels, the height of each drive group and the
// step the constructor takes after the doser group.
constexpr int GroupHeight = 5 * 26 + 26;

}  // namespace

std::unique_ptr<TPTableData> CreateTapeDepositionTable(ISXDataSet* DataSet, const std::string& Name)
{
    return CreateAccessoryTable(DataSet, Name, true);
}

TFTapeDepositionCtrl::TFTapeDepositionCtrl(TComponent* Owner) : TAccessoryWindow(Owner, TapeProcess)
{
    HandleNotice(hlnTapePoint, [this](LPARAM P) { AddDataRow(NoticeRecord<TTapePoint>(P)); });
    // Traced: doser group at 4, rotating barrier at 164 (4 + 156 + 4), tape at 324, sensor group
    // at 484, position group at 568, buttons 8 below the position group.
    int top = 4;
    BuildDoserGroup(top);
    top += GroupHeight + 4;

    BuildDriveGroup({"Rotbar", " Rotating barrier", "Speed (rpm)", grpRotbar, lblRotbarMode, lblRotbarDirection,
                     lblRotbarSpeed, lblRotbarPressureStart, lblRotbarPressureStop, cbbRotbarMode, cbbRotbarDirection,
                     edRotbarSpeed, edRotbarPressureStart, edRotbarPressureStop, shpRotbarIndicator},
                    top);
    top += GroupHeight + 4;
    BuildDriveGroup({"Tape", " Tape ", "Speed (mm/min)", grpTape, lblTapeMode, lblTapeDirection, lblTapeSpeed,
                     lblTapePressureStart, lblTapePressureStop, cbbTapeMode, cbbTapeDirection, edTapeSpeed,
                     edTapePressureStart, edTapePressureStop, shpTapeIndicator},
                    top);
    // Overrides the 5 decimals BuildDriveGroup gives every speed entry.
    edTapeSpeed->SetDecimal(TapeSpeedDecimals);
    top += GroupHeight + 4;

    BuildSensorGroup(top);
    // The sensor group takes 84 pixels of the column.
    top += 84;
    top += BuildPositionGroup(top, true)->GetHeight() + 8;
    BuildStartStop(top);

    // Pairs each indicator with 0, 1 or 2, the same doser, rotating barrier, tape order as the
    // tags.
    FLamps = {{shpDoserIndicator, 0}, {shpRotbarIndicator, 1}, {shpTapeIndicator, 2}};
    // The tag of a group's lists and entries names the group in the shared handlers.
    const std::pair<int, std::vector<TControl*>> tagged[] = {
        {tagDoser, {cbbDoserMode, edDoserSpeed, edDoserPressureStart, edDoserPressureStop}},
        {tagRotbar, {cbbRotbarMode, cbbRotbarDirection, edRotbarSpeed, edRotbarPressureStart, edRotbarPressureStop}},
        {tagTape, {cbbTapeMode, cbbTapeDirection, edTapeSpeed, edTapePressureStart, edTapePressureStop}},
    };
    // Every list and entry of a group gets that group's tag. SpeedUnit and ModeChange read it back
    // to know which drive a shared handler was called for.
    for (const auto& [tag, controls] : tagged)
        for (TControl* control : controls) control->Tag = tag;

    // Leaving a speed field keeps its value on a speed its drive runs.
    edTapeSpeed->OnExit = [this](TObject* Sender) { edTapeSpeedExit(Sender); };
    edRotbarSpeed->OnExit = [this](TObject* Sender) { edRotbarSpeedExit(Sender); };
    const std::pair<TRxSpinEdit*, void (TFTapeDepositionCtrl::*)(TObject*)> pressures[] = {
        {edDoserPressureStart, &TFTapeDepositionCtrl::edDoserPressureStartExit},
        {edDoserPressureStop, &TFTapeDepositionCtrl::edDoserPressureStopExit},
        {edRotbarPressureStart, &TFTapeDepositionCtrl::edRotbarPressureStartExit},
        {edRotbarPressureStop, &TFTapeDepositionCtrl::edRotbarPressureStopExit},
        {edTapePressureStart, &TFTapeDepositionCtrl::edTapePressureStartExit},
        {edTapePressureStop, &TFTapeDepositionCtrl::edTapePressureStopExit},
    };
    for (const auto& [edit, handler] : pressures) {
        // The member pointer is captured by value, so each of the six pressure fields runs its own
        // tie when left.
        edit->OnExit = [this, handler = handler](TObject* Sender) { (this->*handler)(Sender); };
        // All six pressure fields share this key handler. On Enter it runs the field's own OnExit,
        // so Enter applies the same tie as leaving the field.
        edit->OnKeyUp = [this](TObject* Sender, WORD& Key, TShiftState Shift) {
            edRotbarPressureStartKeyUp(Sender, Key, Shift);
        };
    }
    // The three speed fields share the spin handlers; the tag on the field picks which drive's
    // speeds it steps through.
    for (TRxSpinEdit* edit : {edDoserSpeed, edRotbarSpeed, edTapeSpeed}) {
        edit->OnTopClick = [this](TObject* Sender) { edDoserSpeedTopClick(Sender); };
        edit->OnBottomClick = [this](TObject* Sender) { edDoserSpeedBottomClick(Sender); };
    }
    // The three mode lists share ModeChange, which dispatches on the list's tag.
    for (TComboBox* mode : {cbbDoserMode, cbbRotbarMode, cbbTapeMode})
        mode->OnChange = [this](TObject* Sender) { ModeChange(Sender); };
    FTapeDepositionCtrl = this;
}

// Creates one drive group and writes each new control through the references in Drive into the
// window's members. Names are kind + drive + part, e.g. "cbb" + "Tape" + "Mode" gives cbbTapeMode.
void TFTapeDepositionCtrl::BuildDriveGroup(const TDriveGroup& Drive, int Top)
{
    // Copied to a std::string so that a const char* kind plus drive yields a std::string.
    const std::string drive = Drive.Drive;
    const auto name = [&drive](const char* Kind, const char* Part) { return Kind + drive + Part; };
    TGroupBox* g = Drive.Group =
        MakeControl<TGroupBox>(this, this, name("grp", "").c_str(), Drive.Caption, 4, Top, 260, GroupHeight);
    // Rows sit at 18, 44, 70, 96 and 122, 26 apart, which is what GroupHeight allows for.
    Drive.ModeLabel = AccessoryRows.Label(this, g, name("lbl", "Mode").c_str(), "Mode", 18);
    Drive.Mode = AccessoryRows.List(this, g, name("cbb", "Mode").c_str(), 18, {"Continuous", "Automatic"});
    Drive.DirectionLabel = AccessoryRows.Label(this, g, name("lbl", "Direction").c_str(), "Direction", 44);
    Drive.Direction = AccessoryRows.List(this, g, name("cbb", "Direction").c_str(), 44, {"CW", "CCW"});
    Drive.SpeedLabel = AccessoryRows.Label(this, g, name("lbl", "Speed").c_str(), Drive.SpeedCaption, 70);
    // Speed shows 5 decimals with step 1; each pressure entry shows 1 decimal with step 0.1.
    Drive.Speed = AccessoryRows.Entry(this, g, name("ed", "Speed").c_str(), 70, 5, 1);
    Drive.StartLabel = AccessoryRows.Label(this, g, name("lbl", "PressureStart").c_str(), "Pressure start (mN/m)", 96);
    Drive.Start = AccessoryRows.Entry(this, g, name("ed", "PressureStart").c_str(), 96, 1, 0.1);
    Drive.StopLabel = AccessoryRows.Label(this, g, name("lbl", "PressureStop").c_str(), "Pressure stop (mN/m)", 122);
    Drive.Stop = AccessoryRows.Entry(this, g, name("ed", "PressureStop").c_str(), 122, 1, 0.1);
    // The lamp sits at the group's right edge, level with the first row.
    Drive.Lamp = Lamp(g, name("shp", "Indicator").c_str(), 244, 21);
}

TFTapeDepositionCtrl::~TFTapeDepositionCtrl()
{
    // Clears the global only while it still points at this window.
    if (FTapeDepositionCtrl == this) FTapeDepositionCtrl = nullptr;
}

void TFTapeDepositionCtrl::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    PrepareDoserGroup();
    // One thousandth of the doser's speed span per click: a span of 0 to 10 gives a step of 0.01.
    edDoserSpeed->Increment = (c.doser.GetMaxSpeed() - c.doser.GetMinSpeed()) * 0.001;
    SetSpeedRange(edRotbarSpeed, c.rotatingBarrier);
    // One click moves the rotating barrier by the speed of its lowest speed code.
    edRotbarSpeed->Increment = c.rotatingBarrier.CodeToSpeed(c.rotatingBarrier.GetMinSpeedCode());
    SetSpeedRange(edTapeSpeed, c.tape);
    edTapeSpeed->Increment = (c.tape.GetMaxSpeed() - c.tape.GetMinSpeed()) * 0.001;
    // The four drive pressure fields take the main balance's range; the doser's pressure ties use
    // the doser balance's range instead.
    for (TRxSpinEdit* edit : {edRotbarPressureStart, edRotbarPressureStop, edTapePressureStart, edTapePressureStop}) {
        edit->SetMinValue(c.ballance.GetShMin());
        edit->SetMaxValue(c.ballance.GetShMax());
    }
}

// Runs every tie and mode rule as if each field had just been left, so loaded values get
// consistent bounds. edTapePressureStopExit keeps tape start's maximum, so the cap that
// edRotbarPressureStopExit wrote earlier survives.
void TFTapeDepositionCtrl::ApplyRules()
{
    edDoserPressureStartExit(edDoserPressureStart);
    edDoserPressureStopExit(edDoserPressureStop);
    edRotbarPressureStartExit(edRotbarPressureStart);
    edRotbarPressureStopExit(edRotbarPressureStop);
    edTapePressureStartExit(edTapePressureStart);
    edTapePressureStopExit(edTapePressureStop);
    for (TComboBox* mode : {cbbDoserMode, cbbRotbarMode, cbbTapeMode}) ModeChange(mode);
}

// The doser's settings come first, then the drives'. Each entry names either an entry or a list,
// with nullptr in the other slot.
std::vector<TAccessoryWindow::TStoredValue> TFTapeDepositionCtrl::StoredValues()
{
    std::vector<TStoredValue> values = DoserStoredValues();
    const TStoredValue more[] = {
        {"Rotbar.Mode", nullptr, cbbRotbarMode},
        {"Rotbar.Direction", nullptr, cbbRotbarDirection},
        {"Rotbar.Speed", edRotbarSpeed, nullptr},
        {"Rotbar.PressureStart", edRotbarPressureStart, nullptr},
        {"Rotbar.PressureStop", edRotbarPressureStop, nullptr},
        {"Tape.Mode", nullptr, cbbTapeMode},
        {"Tape.Direction", nullptr, cbbTapeDirection},
        {"Tape.Speed", edTapeSpeed, nullptr},
        {"Tape.PressureStart", edTapePressureStart, nullptr},
        {"Tape.PressureStop", edTapePressureStop, nullptr},
    };
    // Appended after the doser's settings, so the doser's keys keep their place in the list.
    values.insert(values.end(), std::begin(more), std::end(more));
    return values;
}

// Writes the doser's lines, then five lines for each drive group: mode and direction as the lists
// show them, speed and pressures as the entries' text.
void TFTapeDepositionCtrl::ParameterLines(std::string& Text)
{
    DoserLines(Text);
    struct TGroupLines {
        TGroupBox* Group;
        TLabel *Mode, *Direction, *Speed, *Start, *Stop;
        TComboBox *ModeList, *DirectionList;
        TRxSpinEdit *SpeedEdit, *StartEdit, *StopEdit;
    };
    const TGroupLines groups[] = {
        {grpRotbar, lblRotbarMode, lblRotbarDirection, lblRotbarSpeed, lblRotbarPressureStart, lblRotbarPressureStop,
         cbbRotbarMode, cbbRotbarDirection, edRotbarSpeed, edRotbarPressureStart, edRotbarPressureStop},
        {grpTape, lblTapeMode, lblTapeDirection, lblTapeSpeed, lblTapePressureStart, lblTapePressureStop, cbbTapeMode,
         cbbTapeDirection, edTapeSpeed, edTapePressureStart, edTapePressureStop},
    };
    for (const TGroupLines& g : groups) {
        Text += GroupedLine(g.Group, g.Mode, Shown(g.ModeList));
        Text += GroupedLine(g.Group, g.Direction, Shown(g.DirectionList));
        Text += GroupedLine(g.Group, g.Speed, g.SpeedEdit->GetText());
        Text += GroupedLine(g.Group, g.Start, g.StartEdit->GetText());
        Text += GroupedLine(g.Group, g.Stop, g.StopEdit->GetText());
    }
}

bool TFTapeDepositionCtrl::CheckParameters()
{
    // The values are read as the fields hold them, which the ties may not have reordered.
    const double doserStart = edDoserPressureStart->GetValue(), doserStop = edDoserPressureStop->GetValue();
    const double rotbarStart = edRotbarPressureStart->GetValue(), rotbarStop = edRotbarPressureStop->GetValue();
    const double tapeStart = edTapePressureStart->GetValue(), tapeStop = edTapePressureStop->GetValue();
    const struct {
        bool Fails;
        const char* Text;
    } checks[] = {
        {doserStart > doserStop,
         "Doser start pressure must be less than stop pressure. Please, correct values and try again."},
        {rotbarStart > rotbarStop,
         "Rotation barrier start pressure must be less than stop pressure. Please, correct values and try again."},
        {tapeStart < tapeStop,
         "Tape start pressure must be greater than stop pressure. Please, correct values and try again."},
        {tapeStart > rotbarStop,
         "Tape start pressure must be less than rotating barrier stop pressure. Please, correct values and try "
         "again."},
    };
    // Checks run in order, and only the first failing one is reported before START is refused.
    // Equal start and stop pressures pass every check. Example: tape start 20 with rotating
    // barrier stop 15 passes the first three checks and fails the fourth.
    for (const auto& check : checks) {
        if (!check.Fails) continue;
        Application->MessageBox(check.Text, Application->Title, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

std::vector<TSentValue> TFTapeDepositionCtrl::SentValues()
{
    TCalibrateParam& c = CalibrateParam;
    // The doser's values first, then the drives' in the same order SendParameters sends them.
    // Speeds go through their drive's calibration and pressures through PressureCount.
    std::vector<TSentValue> values = DoserSentValues();
    const TSentValue more[] = {
        SentSpeed(grpRotbar, lblRotbarSpeed->GetCaption(), edRotbarSpeed, c.rotatingBarrier),
        SentCount(grpRotbar, lblRotbarPressureStart->GetCaption(), edRotbarPressureStart, PressureCount),
        SentCount(grpRotbar, lblRotbarPressureStop->GetCaption(), edRotbarPressureStop, PressureCount),
        SentSpeed(grpTape, lblTapeSpeed->GetCaption(), edTapeSpeed, c.tape),
        SentCount(grpTape, lblTapePressureStart->GetCaption(), edTapePressureStart, PressureCount),
        SentCount(grpTape, lblTapePressureStop->GetCaption(), edTapePressureStop, PressureCount),
    };
    values.insert(values.end(), std::begin(more), std::end(more));
    return values;
}

// Mode and direction go as list indexes: 0 Continuous, 1 Automatic; 0 CW, 1 CCW.
void TFTapeDepositionCtrl::SendParameters()
{
    TCalibrateParam& c = CalibrateParam;
    THlProvider& p = HlProvider;
    SendDoser(TapeDoserWords);
    p.SetTdRotbarMode(cbbRotbarMode->GetItemIndex());
    p.SetTdRotbarDir(cbbRotbarDirection->GetItemIndex());
    p.SetTdRotbarSpeed(FieldSpeedCode(edRotbarSpeed, c.rotatingBarrier));
    p.SetTdRotbarPresStart(FieldCount(edRotbarPressureStart, PressureCount));
    p.SetTdRotbarPresStop(FieldCount(edRotbarPressureStop, PressureCount));
    p.SetTdTapeMode(cbbTapeMode->GetItemIndex());
    p.SetTdTapeDir(cbbTapeDirection->GetItemIndex());
    p.SetTdTapeSpeed(FieldSpeedCode(edTapeSpeed, c.tape));
    p.SetTdTapePresStart(FieldCount(edTapePressureStart, PressureCount));
    p.SetTdTapePresStop(FieldCount(edTapePressureStop, PressureCount));
    // The start word goes after every parameter word.
    p.StartTapeDeposition();
}

// ---- Entries ----

TMotor& TFTapeDepositionCtrl::SpeedUnit(const TObject* Sender) const
{
    TCalibrateParam& c = CalibrateParam;
    const auto* control = dynamic_cast<const TControl*>(Sender);
    // A sender that is null or not a control counts as the doser, and so does any tag other than
    // the rotating barrier's or the tape's.
    switch (control ? control->Tag : static_cast<std::intptr_t>(tagDoser)) {
    case tagRotbar:
        return c.rotatingBarrier;
    case tagTape:
        return c.tape;
    default:
        return c.doser;
    }
}

void TFTapeDepositionCtrl::edDoserSpeedTopClick(TObject* Sender)
{
    // Top click passes true and bottom click false, against the drive the field's tag picks; a
    // sender that is not a spin edit does nothing.
    if (auto* edit = dynamic_cast<TRxSpinEdit*>(Sender)) StepPastDeviceSpeed(edit, SpeedUnit(Sender), true);
}

void TFTapeDepositionCtrl::edDoserSpeedBottomClick(TObject* Sender)
{
    if (auto* edit = dynamic_cast<TRxSpinEdit*>(Sender)) StepPastDeviceSpeed(edit, SpeedUnit(Sender), false);
}

// Leaving the tape speed keeps its value on a speed the tape drive runs.
void TFTapeDepositionCtrl::edTapeSpeedExit(TObject*) { KeepOnDeviceSpeed(edTapeSpeed, CalibrateParam.tape); }

void TFTapeDepositionCtrl::edRotbarSpeedExit(TObject*)
{
    KeepOnDeviceSpeed(edRotbarSpeed, CalibrateParam.rotatingBarrier);
}

// The rotating barrier and tape lists each apply their mode to their own pressure pair. The doser
// list, and any sender the tags don't name, goes to the doser's own mode handler.
void TFTapeDepositionCtrl::ModeChange(TObject* Sender)
{
    const auto* control = dynamic_cast<const TControl*>(Sender);
    switch (control ? control->Tag : static_cast<std::intptr_t>(tagDoser)) {
    case tagRotbar:
        FollowMode(cbbRotbarMode, edRotbarPressureStart, edRotbarPressureStop);
        break;
    case tagTape:
        FollowMode(cbbTapeMode, edTapePressureStart, edTapePressureStop);
        break;
    default:
        cbbDoserModeChange(Sender);
        break;
    }
}

// The pressure ties: the doser and the rotating barrier start at or below their stop
// pressure, the tape at or above its stop pressure and not above the rotating barrier's
// stop pressure. A tie writes the other field's bounds and leaves its value: a pair in the
// wrong order stays as the operator sees it until START names it. A tie that closes a
// field's range to one value holds that value when the field is stepped or left.
void TFTapeDepositionCtrl::edDoserPressureStartExit(TObject*)
{
    // Stop's lower bound is start's value, raised to the doser balance's minimum when below it.
    // Example: start 5 with minimum 0 gives stop the range 5 to its old maximum.
    edDoserPressureStop->SetRange(std::max(edDoserPressureStart->GetValue(), CalibrateParam.doserBallance.GetShMin()),
                                  edDoserPressureStop->GetMaxValue());
}

void TFTapeDepositionCtrl::edDoserPressureStopExit(TObject*)
{
    // Start's upper bound is stop's value, lowered to the doser balance's maximum when above it;
    // start's minimum stays.
    edDoserPressureStart->SetRange(edDoserPressureStart->GetMinValue(),
                                   std::min(edDoserPressureStop->GetValue(), CalibrateParam.doserBallance.GetShMax()));
}

void TFTapeDepositionCtrl::edRotbarPressureStartExit(TObject*)
{
    edRotbarPressureStop->SetRange(std::max(edRotbarPressureStart->GetValue(), CalibrateParam.ballance.GetShMin()),
                                   edRotbarPressureStop->GetMaxValue());
}

void TFTapeDepositionCtrl::edRotbarPressureStopExit(TObject*)
{
    // One bound caps both the rotating barrier's start and the tape's start. Example: stop 30 with
    // a balance maximum of 70 caps both start fields at 30.
    const double bound = std::min(edRotbarPressureStop->GetValue(), CalibrateParam.ballance.GetShMax());
    edRotbarPressureStart->SetRange(edRotbarPressureStart->GetMinValue(), bound);
    edTapePressureStart->SetRange(edTapePressureStart->GetMinValue(), bound);
}

void TFTapeDepositionCtrl::edTapePressureStartExit(TObject*)
{
    // Tape stop may not exceed tape start, so the tape's pair runs from a higher start down to a
    // lower stop.
    edTapePressureStop->SetRange(edTapePressureStop->GetMinValue(),
                                 std::min(edTapePressureStart->GetValue(), CalibrateParam.ballance.GetShMax()));
}

void TFTapeDepositionCtrl::edTapePressureStopExit(TObject*)
{
    // Tape start's minimum follows stop and its maximum stays, which keeps any cap from the
    // rotating barrier's stop.
    edTapePressureStart->SetRange(std::max(edTapePressureStop->GetValue(), CalibrateParam.ballance.GetShMin()),
                                  edTapePressureStart->GetMaxValue());
}

void TFTapeDepositionCtrl::edRotbarPressureStartKeyUp(TObject* Sender, WORD& Key, TShiftState)
{
    // Only Enter applies the tie; other keys leave the bounds as they are.
    if (Key != VK_RETURN) return;
    if (auto* edit = dynamic_cast<TRxSpinEdit*>(Sender); edit && edit->OnExit) edit->OnExit(Sender);
}

void TFTapeDepositionCtrl::AddDataRow(const TTapePoint* Point)
{
    // A null point adds no row.
    if (Point) RecordPoint(Point->balance, Point->doserBalance, Point->rotBarrierPos, Point->status);
}

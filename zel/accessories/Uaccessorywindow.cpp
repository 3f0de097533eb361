/*
 * Provides what the accessory recording windows share, plus free helpers for settings tables,
 * stacked row layouts and speed entries that must land on device speed codes. The Build methods
 * place the controls and register each live reading in FReadings, and RefreshIndicators later
 * converts the device state for each one. LoadValues reads the stored settings, runs the window's
 * rules and then snaps speeds to their codes; SaveValues writes the same keys back. btnGoClick
 * checks the carrying speed, the window's own rules and every sent value before it sends
 * parameters, prepares the run and sends the start word. RecordPoint fills the table during the
 * run, and CloseRun restores the window.
 */
#include "zel/accessories/Uaccessorywindow.h"

#include <cmath>
#include <cstdio>

#include "platform/base/FloatFormat.h"
#include "platform/kvcls/kvcls.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Timers.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Notices.h"
#include "zel/core/Syringe.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/Ucalibratedevice.h"

namespace {

// The three columns every accessory table starts with. The optional columns are appended after
// them, rotbar before tape, and RecordPoint fills a row by the table's column count in that same
// order.
const std::vector<TRunColumn> PressureColumns = {
    {"Time (t)", "t", "s"},
    {"Dipper pressure (Dip-P)", "Dip-P", "mN/m"},
    {"Doser pressure (Dos-P)", "Dos-P", "mN/m"},
};
const TRunColumn RotbarColumn = {"Rotbar position (Rotbar-P)", "Rotbar-P", "rev"};
const TRunColumn TapeColumn = {"Tape position (Tape-P)", "Tape-P", "mm"};

// Every group is GroupWidth wide at left 4, and the window is WindowWidth, leaving 8 pixels to
// spare.
constexpr int RowHeight = 26;
constexpr int WindowWidth = 272, GroupWidth = 260;

}  // namespace

std::unique_ptr<TPTableData> CreateAccessoryTable(ISXDataSet* DataSet, const std::string& Name, bool WithRotbar,
                                                  bool WithTape)
{
    // A copy, so the shared column list stays the same for the next table.
    std::vector<TRunColumn> columns = PressureColumns;
    if (WithRotbar) columns.push_back(RotbarColumn);
    if (WithTape) columns.push_back(TapeColumn);
    return CreateRunTable(DataSet, Name, columns, 0, 1);
}

// The kind of each setting is chosen in this order: Check if set, else List, else Whole, else a
// float entry. The control's present value is the default, so a missing key leaves it unchanged.
void LoadStoredSettings(const std::string& Section, const std::vector<TStoredSetting>& Values)
{
    for (const TStoredSetting& value : Values) {
        if (value.Check) {
            value.Check->SetChecked(IniFile->ReadBool(Section, value.Key, value.Check->GetChecked()));
        } else if (value.List) {
            const int index = IniFile->ReadInteger(Section, value.Key, value.List->GetItemIndex());
            // A stored index the list lacks, such as 5 for a two-item list, or -1, is ignored.
            if (index >= 0 && index < value.List->Items().Count()) value.List->SetItemIndex(index);
        } else if (value.Whole) {
            value.Edit->SetValue(IniFile->ReadInteger(Section, value.Key, value.Edit->AsInteger()));
        } else {
            // Read as a string rather than a float, so that an empty text (a missing key) or one
            // that fails to convert keeps the entry's present value.
            double number = value.Edit->GetValue();
            const std::string text = IniFile->ReadString(Section, value.Key, "");
            if (!text.empty()) try {
                    number = ConvertString2Float(text);
                } catch (const EConvertError&) {
                }
            // SetValue runs for a kept value as well, so the entry's own value passes through it
            // again.
            value.Edit->SetValue(number);
        }
    }
}

// Uses the same order of kinds as LoadStoredSettings, so each key is read back by the branch that
// wrote it. A float written by WriteFloat comes back through the string path there.
void SaveStoredSettings(const std::string& Section, const std::vector<TStoredSetting>& Values)
{
    for (const TStoredSetting& value : Values) {
        if (value.Check)
            IniFile->WriteBool(Section, value.Key, value.Check->GetChecked());
        else if (value.List)
            IniFile->WriteInteger(Section, value.Key, value.List->GetItemIndex());
        else if (value.Whole)
            IniFile->WriteInteger(Section, value.Key, value.Edit->AsInteger());
        else
            IniFile->WriteFloat(Section, value.Key, value.Edit->GetValue());
    }
}

// Placed at the running FTop, which then moves past the group plus a 4-pixel gap. The height fits
// Rows rows: for 3 rows it is RowTop(3) + 6 = 93 + 6 = 99.
TGroupBox* TRowForm::Group(const char* Name, const char* Caption, int Rows)
{
    auto* group = MakeControl<TGroupBox>(FOwner, FParent, Name, Caption, 4, FTop, GroupWidth, RowTop(Rows) + 6);
    FTop += group->GetHeight() + 4;
    return group;
}

// Rows are 25 pixels apart, starting 18 below the group's top: row 0 at 18, row 2 at 68.
int TRowForm::RowTop(int Row) { return 18 + Row * 25; }

TRxSpinEdit* TRowForm::Entry(TGroupBox* Group, TLabel*& Label, const char* LabelName, const char* Text,
                             const char* EditName, int Row, int Decimals, double Value)
{
    // Label is an out parameter, so the caller keeps it for its parameter lines; the caption and
    // the entry share the row's top.
    Label = AccessoryRows.Label(FOwner, Group, LabelName, Text, RowTop(Row));
    auto* edit = AccessoryRows.Entry(FOwner, Group, EditName, RowTop(Row), Decimals, LastDecimalStep(Decimals));
    edit->SetValue(Value);
    return edit;
}

// Call after the last Group: START sits 4 below FTop, and the window becomes FTop + 40 tall, so
// FTop 250 gives a 290-pixel window.
TButton* TRowForm::StartButton(TForm* Window)
{
    auto* start = MakeControl<TButton>(FOwner, FParent, "btnGo", "START", 8, FTop + 4, 100, 25);
    Window->SetBounds(Window->GetLeft(), Window->GetTop(), WindowWidth, FTop + 40);
    return start;
}

void SetSpeedRange(TRxSpinEdit* Edit, TMotor& Drive, TStandstill Standstill)
{
    // Only the bounds are set here; the field's value is not touched.
    const TSpeedRange range = SpeedRangeOf(Drive, Standstill);
    Edit->SetMinValue(range.Min);
    Edit->SetMaxValue(range.Max);
}

// The manual window keeps its doser entry on the doser unit's speeds, the range every
// doser speed entry takes.
void CopyDoserLimits(TRxSpinEdit* DoserSpeed, TStandstill Standstill)
{
    // Does nothing when the field is null or FManualCtrl2 is not set.
    if (!DoserSpeed || !FManualCtrl2) return;
    SetSpeedRange(DoserSpeed, CalibrateParam.doser, Standstill);
}

void BringIntoRange(TRxSpinEdit* Edit) { Edit->ShowValue(Edit->GetValue()); }

void StepToNearestDeviceSpeed(TRxSpinEdit* Edit, TMotor& Unit, bool Up)
{
    // Undoes the entry's own step to recover the value from before it. With Increment 0.1, a field
    // stepped up from 5.0 to 5.1 converts 5.0.
    const double before = Up ? Edit->GetValue() - Edit->Increment : Edit->GetValue() + Edit->Increment;
    double code = Unit.SpeedToCode(before);
    // One code back rather than a clamp to the bound.
    if (Up && code > Unit.GetMaxSpeedCode()) code -= 1;
    if (!Up && code < Unit.GetMinSpeedCode()) code += 1;
    Edit->SetValue(ShownSpeedOfCode(Edit, Unit, code));
}

void StepPastDeviceSpeed(TRxSpinEdit* Edit, TMotor& Unit, bool Up)
{
    // One more increment beyond the entry's own step, so the step does not fall back onto the same
    // code: from 5.0 stepped up to 5.1, the value 5.2 is converted.
    const double value = Up ? Edit->GetValue() + Edit->Increment : Edit->GetValue() - Edit->Increment;
    double code = Unit.SpeedToCode(value);
    // Clamped to the unit's code bounds, unlike StepToNearestDeviceSpeed, which moves one code
    // back.
    if (Up && code > Unit.GetMaxSpeedCode()) code = Unit.GetMaxSpeedCode();
    if (!Up && code < Unit.GetMinSpeedCode()) code = Unit.GetMinSpeedCode();
    Edit->SetValue(ShownSpeedOfCode(Edit, Unit, code));
}

TAccessoryWindow::TAccessoryWindow(TComponent* Owner, const TAccessoryProcess& Process)
    : TProcessWindow(Owner, Process.Kind, Process.Process, Process.StatusName, 4), FProcessInfo(Process)
{
    // FProcessInfo keeps a reference to Process, so that record must outlive the window.
    Name = Process.FormName;
    SetCaption(Process.Caption);
    SetHint(Process.Hint);
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsToolWindow);
    // Each notice carries its number in the LPARAM, and it is passed on to the matching handler.
    HandleNotice(Process.Started, [this](LPARAM P) { ProcessStarted(NoticeNumber(P)); });
    HandleNotice(Process.Finished, [this](LPARAM P) { ProcessFinished(NoticeNumber(P)); });
}

// ---- Building ----

TShape* TAccessoryWindow::Lamp(TWinControl* Parent, const char* Name, int Left, int Top)
{
    // Lamps start hidden. RecordPoint shows or hides each by its status bit, and HideLamps turns
    // them all off.
    auto* lamp = MakeControl<TShape>(this, Parent, Name, "", Left, Top, 12, 12);
    lamp->SetBrushColor(clRed);
    lamp->SetPenColor(clYellow);
    lamp->Hide();
    return lamp;
}

TGroupBox* TAccessoryWindow::BuildSensorGroup(int Top)
{
    // The height of 76 fits two rows, at 18 and 46. The readings register with 0 decimals because
    // RefreshIndicators shows pressures at the ADC accuracy setting instead.
    grpSensors = MakeControl<TGroupBox>(this, this, "grpSensors", " Current pressure, mN/m ", 4, Top, GroupWidth, 76);
    lblDoserSensor = AccessoryRows.Label(this, grpSensors, "lblDoserSensor", "Doser sensor", 18);
    lblDipperSensor = AccessoryRows.Label(this, grpSensors, "lblDipperSensor", "Dipper sensor", 46);
    txtDoserSensor = MakeControl<TLabel>(this, grpSensors, "txtDoserSensor", "0.0", 110, 21, 80, 16);
    txtDipperSensor = MakeControl<TLabel>(this, grpSensors, "txtDipperSensor", "0.0", 110, 49, 80, 16);
    for (TLabel* reading : {txtDoserSensor, txtDipperSensor}) {
        reading->SetAlignment(taCenter);
        reading->Font()->SetStyle(TFontStyles() << fsBold);
    }
    btnDoserSensorZero = MakeControl<TButton>(this, grpSensors, "btnDoserSensorZero", ">0<", 200, 18, 50, 22);
    btnDipperSensorZero = MakeControl<TButton>(this, grpSensors, "btnDipperSensorZero", ">0<", 200, 46, 50, 22);
    btnDoserSensorZero->OnClick = [this](TObject* Sender) { btnDoserSensorZeroClick(Sender); };
    btnDipperSensorZero->OnClick = [this](TObject* Sender) { btnDipperSensorZeroClick(Sender); };
    FReadings.push_back({txtDoserSensor, TReading::DoserPressure, 0});
    FReadings.push_back({txtDipperSensor, TReading::DipperPressure, 0});
    return grpSensors;
}

TGroupBox* TAccessoryWindow::BuildPositionGroup(int Top, bool WithTape)
{
    // 76 pixels high with the tape row and 48 without. The rotbar position shows 3 decimals and
    // the tape 1.
    auto* group =
        MakeControl<TGroupBox>(this, this, "grpRotbar", " Current position ", 4, Top, GroupWidth, WithTape ? 76 : 48);
    AccessoryRows.Label(this, group, "lblRotbarCurPos", "Rotating barrier, rev", 18);
    auto* rotbar = MakeControl<TLabel>(this, group, "txtRotbarCurPos", "0.0", 150, 21, 80, 16);
    FReadings.push_back({rotbar, TReading::RotatingBarrier, 3});
    if (WithTape) {
        AccessoryRows.Label(this, group, "lblTapeCurPos", "Tape, mm", 46);
        auto* tape = MakeControl<TLabel>(this, group, "txtTapeCurPos", "0.0", 150, 49, 80, 16);
        FReadings.push_back({tape, TReading::Tape, 1});
    }
    return group;
}

void TAccessoryWindow::BuildStartStop(int Top)
{
    // START and Stop share one place, with START in front. EnableRun(false) hides START and
    // uncovers Stop.
    btnGo = MakeControl<TButton>(this, this, "btnGo", "START", 8, Top, 100, 25);
    btnStop = MakeControl<TButton>(this, this, "btnStop", "Stop", 8, Top, 100, 25);
    btnGo->BringToFront();
    btnGo->OnClick = [this](TObject* Sender) { btnGoClick(Sender); };
    btnStop->OnClick = [this](TObject* Sender) { btnStopClick(Sender); };
    // The window ends 64 pixels below the buttons' top.
    SetBounds(GetLeft(), GetTop(), WindowWidth, Top + 64);
}

TGroupBox* TAccessoryWindow::BuildDoserGroup(int Top)
{
    // Five rows 26 apart plus 26 pixels: 5 * 26 + 26 = 156.
    grpDoser = MakeControl<TGroupBox>(this, this, "grpDoser", " Doser ", 4, Top, GroupWidth, 5 * RowHeight + 26);
    lblDoserMode = AccessoryRows.Label(this, grpDoser, "lblDoserMode", "Mode", 18);
    cbbDoserMode = AccessoryRows.List(this, grpDoser, "cbbDoserMode", 18, {"Continuous", "Automatic"});
    lblDoserSpeed = AccessoryRows.Label(this, grpDoser, "lblDoserSpeed", "Speed (ml/min)", 18 + RowHeight);
    // Five decimals, stepped by one in the last decimal.
    edDoserSpeed = AccessoryRows.Entry(this, grpDoser, "edDoserSpeed", 18 + RowHeight, 5, 0.00001);
    lblDoserPressureStart =
        AccessoryRows.Label(this, grpDoser, "lblDoserPressureStart", "Pressure start (mN/m)", 18 + 2 * RowHeight);
    edDoserPressureStart = AccessoryRows.Entry(this, grpDoser, "edDoserPressureStart", 18 + 2 * RowHeight, 1, 0.1);
    lblDoserPressureStop =
        AccessoryRows.Label(this, grpDoser, "lblDoserPressureStop", "Pressure stop (mN/m)", 18 + 3 * RowHeight);
    edDoserPressureStop = AccessoryRows.Entry(this, grpDoser, "edDoserPressureStop", 18 + 3 * RowHeight, 1, 0.1);
    lblSyringeDiameter =
        AccessoryRows.Label(this, grpDoser, "lblSyringeDiameter", "Syringe diameter (mm)", 18 + 4 * RowHeight);
    edSyringeDiameter = MakeControl<TSyringeEdit>(this, grpDoser, "edSyringeDiameter", "", AccessoryRows.EntryLeft,
                                                  18 + 4 * RowHeight, AccessoryRows.EntryWidth, EntryHeight);
    edSyringeDiameter->SetMinValue(0.1);
    edSyringeDiameter->SetMaxValue(100);
    // Starts at the range's floor until PrepareDoserGroup shows the calibration's syringe.
    edSyringeDiameter->SetValue(0.1);
    shpDoserIndicator = Lamp(grpDoser, "shpDoserIndicator", 244, 21);
    cbbDoserMode->OnChange = [this](TObject* Sender) { cbbDoserModeChange(Sender); };
    edSyringeDiameter->OnExit = [this](TObject* Sender) { edSyringeDiameterExit(Sender); };
    // Leaving the speed puts it back on a speed the doser drive can run.
    edDoserSpeed->OnExit = [this](TObject*) { KeepOnDeviceSpeed(edDoserSpeed, CalibrateParam.doser); };
    return grpDoser;
}

void TAccessoryWindow::PrepareDoserGroup()
{
    TCalibrateParam& c = CalibrateParam;
    // The speed range comes from the doser drive and the pressure ranges from the doser balance's
    // limits, so stored values are read against the calibration's present bounds.
    SetSpeedRange(edDoserSpeed, c.doser, FDoserStandstill);
    for (TRxSpinEdit* edit : {edDoserPressureStart, edDoserPressureStop}) {
        edit->SetMinValue(c.doserBallance.GetShMin());
        edit->SetMaxValue(c.doserBallance.GetShMax());
    }
    edSyringeDiameter->ShowDiameter(c.doser.GetSyringeDiameter());
}

std::vector<TAccessoryWindow::TStoredValue> TAccessoryWindow::DoserStoredValues()
{
    // The syringe diameter is not stored here: it is read from the calibration and changed there.
    return {{"Doser.Mode", nullptr, cbbDoserMode},
            {"Doser.Speed", edDoserSpeed, nullptr},
            {"Doser.PressureStart", edDoserPressureStart, nullptr},
            {"Doser.PressureStop", edDoserPressureStop, nullptr}};
}

void TAccessoryWindow::DoserLines(std::string& Text)
{
    // Each line reads as the trimmed group caption, a dot, the label and the text shown, e.g.
    // "Doser.Mode: Automatic".
    Text += GroupedLine(grpDoser, lblDoserMode, Shown(cbbDoserMode));
    Text += GroupedLine(grpDoser, lblDoserSpeed, edDoserSpeed->GetText());
    Text += GroupedLine(grpDoser, lblDoserPressureStart, edDoserPressureStart->GetText());
    Text += GroupedLine(grpDoser, lblDoserPressureStop, edDoserPressureStop->GetText());
}

std::vector<TSentValue> TAccessoryWindow::DoserSentValues()
{
    // The same three numeric values SendDoser sends, converted the same way. The mode is a list
    // index and is not checked.
    return {SentSpeed(grpDoser, lblDoserSpeed->GetCaption(), edDoserSpeed, CalibrateParam.doser),
            SentCount(grpDoser, lblDoserPressureStart->GetCaption(), edDoserPressureStart, DoserPressureCount),
            SentCount(grpDoser, lblDoserPressureStop->GetCaption(), edDoserPressureStop, DoserPressureCount)};
}

void TAccessoryWindow::SendDoser(const TDoserWords& Words)
{
    // Words holds member pointers to THlProvider setters, so each window sends its doser through
    // its own commands in one fixed order. The speed goes as a speed code and the pressures as
    // doser-balance counts.
    TCalibrateParam& c = CalibrateParam;
    THlProvider& p = HlProvider;
    // Both pressures go out in either mode.
    (p.*Words.Mode)(cbbDoserMode->GetItemIndex());
    (p.*Words.Speed)(FieldSpeedCode(edDoserSpeed, c.doser));
    (p.*Words.PressureStart)(FieldCount(edDoserPressureStart, DoserPressureCount));
    (p.*Words.PressureStop)(FieldCount(edDoserPressureStop, DoserPressureCount));
}

void TAccessoryWindow::FollowMode(const TComboBox* Mode, TRxSpinEdit* Start, TRxSpinEdit* Stop)
{
    // Index 1 is "Automatic" in the list BuildDoserGroup makes.
    const bool automatic = Mode->GetItemIndex() == 1;
    Start->SetEnabled(automatic);
    Stop->SetEnabled(automatic);
}

void TAccessoryWindow::cbbDoserModeChange(TObject*)
{
    // Null in windows built without a doser group.
    if (cbbDoserMode) FollowMode(cbbDoserMode, edDoserPressureStart, edDoserPressureStop);
}

// The diameter belongs to the shared calibration: a new one reaches every window that
// shows the syringe or a doser rate; left as it shows the syringe, nothing changes.
void TAccessoryWindow::edSyringeDiameterExit(TObject*)
{
    // Compared as text, so a field left as the calibration's diameter shows it does not call
    // ChangeSyringe.
    if (!edSyringeDiameter || edSyringeDiameter->Shows(CalibrateParam.doser.GetSyringeDiameter())) return;
    ChangeSyringe(edSyringeDiameter->GetValue());
}

void TAccessoryWindow::SyringeChanged()
{
    if (edSyringeDiameter) edSyringeDiameter->ShowDiameter(CalibrateParam.doser.GetSyringeDiameter());
    // The doser unit's range itself: the syringe is the unit's, whatever other window exists.
    if (edDoserSpeed) SetSpeedRange(edDoserSpeed, CalibrateParam.doser, FDoserStandstill);
    // The rate stays as shown; one the new syringe cannot run is told with its range now
    // and refused at START.
    if (edDoserSpeed && (edDoserSpeed->GetValue() < edDoserSpeed->GetMinValue() ||
                         edDoserSpeed->GetValue() > edDoserSpeed->GetMaxValue()))
        edDoserSpeed->TellChanged();
}

// ---- Texts ----

std::string TAccessoryWindow::ParameterLine(const TLabel* Label, const std::string& Value)
{
    // E.g. "Speed (ml/min): 1.5" followed by CR LF.
    return Label->GetCaption() + ": " + Value + "\r\n";
}

std::string TAccessoryWindow::GroupedLine(const TGroupBox* Group, const TLabel* Label, const std::string& Value)
{
    return Trim(Group->GetCaption()) + "." + Label->GetCaption() + ": " + Value + "\r\n";
}

double TAccessoryWindow::PressureCount(double Pressure) { return CalibrateParam.ballance.SPToHw(Pressure); }

double TAccessoryWindow::DoserPressureCount(double Pressure) { return CalibrateParam.doserBallance.SPToHw(Pressure); }

std::string TAccessoryWindow::Shown(const TComboBox* List)
{
    const int index = List->GetItemIndex();
    // Empty when nothing is chosen (index -1) or the index is past the list.
    return index >= 0 && index < List->Items().Count() ? List->Items()[index] : std::string();
}

void TAccessoryWindow::GetParametersText(std::string& Text)
{
    // Replaces Text rather than appending: the heading, the window's own lines, then a blank line.
    Text = std::string(FProcessInfo.ParametersHeading) + "\r\n";
    ParameterLines(Text);
    Text += "\r\n";
}

// ---- Settings ----

void TAccessoryWindow::LoadValues()
{
    // The rules run after every value is loaded, so they see the stored values. Speeds are snapped
    // last, so a value a rule set also shows its code's speed.
    LoadStoredSettings(Pattern().SettingsSection, StoredValues());
    ApplyRules();
    // A stored speed, or the window's own default, shows the speed its code runs.
    ShowSpeedsOfCodes(SentValues());
}

void TAccessoryWindow::SaveValues() { SaveStoredSettings(Pattern().SettingsSection, StoredValues()); }

// ---- Readings and the balances' zero ----

void TAccessoryWindow::RefreshIndicators()
{
    TCalibrateParam& c = CalibrateParam;
    // Pressures show at the ADC accuracy setting; positions show at each reading's own Decimals.
    const int accuracy = AppSettings.ADCDataAccuracy;
    for (const TReadingLabel& reading : FReadings) {
        switch (reading.Reading) {
        case TReading::DipperPressure:
            reading.Label->SetCaption(FixedText(c.ballance.HwToSP(DeviceState.balance, true), accuracy));
            break;
        case TReading::DoserPressure:
            reading.Label->SetCaption(FixedText(c.doserBallance.HwToSP(DeviceState.doserBalance, true), accuracy));
            break;
        case TReading::RotatingBarrier:
            reading.Label->SetCaption(FixedText(c.rotatingBarrier.HwToSh(DeviceState.rotBarrierPos), reading.Decimals));
            break;
        case TReading::Tape:
            reading.Label->SetCaption(FixedText(c.tape.HwToSh(DeviceState.tapePos), reading.Decimals));
            break;
        case TReading::Barrier1:
            reading.Label->SetCaption(FixedText(c.barrier1.HwToSh(DeviceState.barrier1Pos), reading.Decimals));
            break;
        }
    }
}

std::vector<TControl*> TAccessoryWindow::ReadingControls() const
{
    std::vector<TControl*> controls;
    // The labels in registration order, for whoever refreshes or lays out the readings.
    for (const TReadingLabel& reading : FReadings) controls.push_back(reading.Label);
    return controls;
}

// The calibration window's "Liquid" button of a balance takes the present reading as the
// balance's zero tension; it belongs to that window, which may not exist.
void TAccessoryWindow::btnDoserSensorZeroClick(TObject*)
{
    // FCalibrateDevice is null when the calibration window is not open, and then the click does
    // nothing.
    if (FCalibrateDevice) FCalibrateDevice->btnDoserBallanceBottom->Click();
}

void TAccessoryWindow::btnDipperSensorZeroClick(TObject*)
{
    if (FCalibrateDevice) FCalibrateDevice->BBBalanceBottomLevel->Click();
}

// Keeps this window's doser entry on the same range as the manual window's.
void TAccessoryWindow::UpdateDoserLimits() { CopyDoserLimits(edDoserSpeed, FDoserStandstill); }

// ---- The run ----

void TAccessoryWindow::EnableRun(bool Enable)
{
    btnGo->SetEnabled(Enable);
    // Hiding START uncovers Stop behind it. FLocked holds the controls the window freezes along
    // with START.
    btnGo->SetVisible(Enable);
    for (TControl* control : FLocked) control->SetEnabled(Enable);
}

bool TAccessoryWindow::CheckCarryingSpeed()
{
    const TCarryingSpeed carrying = CarryingSpeed();
    // Passes when there is no carrying entry or its speed is above 0.
    if (!carrying.Edit || carrying.Edit->GetValue() > 0) return true;
    const std::string name =
        (carrying.Group ? Trim(carrying.Group->GetCaption()) + "." : std::string()) + carrying.Caption;
    // The English text serves both as the resource key and as its default.
    static const char* const Reason =
        "is 0: the run would carry nothing. Set the speed of the drive that carries "
        "the substrate.";
    MessageDlg(GetResString("Nothing to carry", "Nothing to carry") + ": " + name + " " + GetResString(Reason, Reason),
               mtError, mbOK);
    return false;
}

void TAccessoryWindow::btnGoClick(TObject*)
{
    // The window's own rules name a pair in the wrong order first; then every value that
    // would not go out as the window shows it.
    if (!CheckCarryingSpeed() || !CheckParameters() || !CheckSentValues(SentValues())) return;
    // The parameters and the start word go out together, once every value was accepted.
    TRunStart start(TStartRoad::Run);
    SendParameters();
    // A start that is not accepted returns before the window is locked, leaving it usable.
    if (!start.Accepted()) return;
    if (FProcessInfo.LocksOnStart) EnableRun(false);
    // A run that cannot start leaves the window as it found it, START offered again.
    if (!PrepareRun(GetResString(FProcessInfo.GraphTitle, FProcessInfo.GraphTitle))) {
        EnableRun(true);
        return;
    }
    // A window that holds a pressure arms FHeld with its target and range. Otherwise FHeld is
    // cleared, so an earlier run's target does not judge this one.
    if (double pressure = 0, range = 0; HeldPressure(pressure, range))
        FHeld.Begin(pressure, range, THeldPressure::TFrom::FirstHeld);
    else
        FHeld.Clear();
    // When the start cannot be sent, SetProcess is skipped and the process kind stays as it was.
    if (!SendStart(start)) return;
    // The kind is set once every command is on its way.
    SetProcess(FProcessInfo.Process);
}

// Whichever window started the process, the pattern's Stop ends it; the run's end is told
// in its box and status lines, and the process panel names no process after it.
void TAccessoryWindow::btnStopClick(TObject*) { StopRun(); }

void TAccessoryWindow::ProcessStarted(int)
{
    // Only a notice for this window's own run opens the table. The column names passed are the
    // base columns of CreateAccessoryTable.
    if (!NoticeIsOurs(false)) return;
    PublishStatusLines();
    OpenTable(FProcessInfo.TableName, "Time (t)", "Dipper pressure (Dip-P)", "Doser pressure (Dos-P)");
}

void TAccessoryWindow::RecordPoint(std::uint32_t Balance, std::uint32_t DoserBalance, std::int32_t RotbarPos,
                                   std::uint32_t Status, std::int32_t TapePos)
{
    // The tick is taken as the point arrives. Unsigned subtraction below keeps elapsed right
    // across a wrap of the 32-bit tick.
    const std::uint32_t now = GetTickCount();
    if (!Table) return;
    TCalibrateParam& c = CalibrateParam;
    std::uint32_t elapsed = 0;
    // The first row sets FirstRowTick, so time starts at 0 s; a point 2500 ms later records 2.5 s.
    if (Table->GetNumRows() > 0)
        elapsed = now - FirstRowTick;
    else
        FirstRowTick = now;
    const double seconds = elapsed * 0.001;
    const double dipperPressure = c.ballance.HwToSP(Balance, true);
    std::vector<float> row = {static_cast<float>(seconds), static_cast<float>(dipperPressure),
                              static_cast<float>(c.doserBallance.HwToSP(DoserBalance, true))};
    // The extra columns are filled by how many the table has: a fourth column gets the rotbar
    // position, a fifth the tape position.
    if (Table->GetNumColumns() > static_cast<int>(row.size()))
        row.push_back(static_cast<float>(c.rotatingBarrier.HwToSh(RotbarPos)));
    if (Table->GetNumColumns() > static_cast<int>(row.size()))
        row.push_back(static_cast<float>(c.tape.HwToSh(TapePos)));
    AppendRow(row, seconds);
    // The held pressure is judged only while the run is under way, with the time as its note, e.g.
    // "at 12.3 s".
    if (RunUnderWay()) FHeld.Reading(dipperPressure, "at " + FloatToStrF(seconds, ffFixed, 15, 1) + " s");

    char text[160];
    // snprintf cuts the text to fit the 160-byte buffer.
    std::snprintf(text, sizeof text, "%s: %d", GetResString("Status", "Status").c_str(),
                  static_cast<std::int32_t>(Status));
    SetStatusLine(3, text);
    // Each lamp follows its own bit of Status: Status 5 lights the lamps on bits 0 and 2.
    for (const TStatusLamp& lamp : FLamps) lamp.Lamp->SetVisible((Status >> lamp.Bit) & 1);
}

void TAccessoryWindow::HideLamps()
{
    for (const TStatusLamp& lamp : FLamps) lamp.Lamp->Hide();
}

void TAccessoryWindow::ProcessFinished(int) { FinishRun(); }

void TAccessoryWindow::CloseRun()
{
    // The table is closed before START is offered again.
    CloseTable();
    EnableRun(true);
    HideLamps();
}

std::unique_ptr<TPTableData> TAccessoryWindow::CreateTable(const std::string& Name)
{
    // The table's columns come from the process record's factory, for example one built on
    // CreateAccessoryTable.
    return FProcessInfo.CreateTable(DataSet, Name);
}

/*
 * Runs a Langmuir-style isotherm from its tool window: the operator picks a record option, a
 * target and a compression mode, and START checks the values, sends them to the instrument through
 * HlProvider and starts the run. Instrument notices then drive the run: a cycle notice opens a
 * table for the stroke, point notices append rows, and a completed notice closes the table and
 * decides whether the run ends. BBGoClick sets StrokeCount, Backward and RecOption, and the notice
 * handlers read them. IsothermParamChanged must run before START, because the enabled state it
 * sets on SEProcBarrierStep decides how points are sampled and what is sent.
 */
#include "zel/trough/Uisothermcontrol.h"
#include "platform/ui/ControlBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "hwzel/hwzel.h"
#include "platform/kvcls/kvcls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Notices.h"
#include "zel/experiment/Uexpsetup.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TFIsothermCtrl* FIsothermCtrl = nullptr;

namespace {

// The ini section that LoadValues, SaveValues and ReadFloatText read and write.
constexpr const char* Section = "IsothermControl";
// The longest pause of a compression step.
constexpr int MaxDelay = 100000;

// The item order must match TRecOption, because a combo's item index is used directly as the enum
// value.
const char* const RecOptionItems[] = {"From Start to Target", "From Start to Stop", "From Target to Stop",
                                      "From Target to Time", "Manual"};
const char* const TargetItems[] = {"Surface Pressure", "Trough Area", "Barrier Position"};
const char* const ModeItems[] = {"Constant compression", "Stepwise compression"};

// The record options and targets by their index in the lists.
enum TRecOption { recStartToTarget, recStartToStop, recTargetToStop, recTargetToTime, recManual };
// Target order matches TargetItems and the columns of IstTypeTable.
enum TTarget { targetPressure, targetArea, targetPosition };
// The counts come from the last enumerators: RecOptionCount is 5 and TargetCount is 3. They size
// the item lists, IstTypeTable's rows and the ValidIndex bounds.
constexpr int RecOptionCount = recManual + 1, TargetCount = targetPosition + 1;
// These match the order of ModeItems, which has two entries, the count CaptionTargets and
// LoadValues use.
enum { modeConstant = 0, modeStepwise = 1 };

// The isotherm types the instrument knows ("IstType="): a manual run; a run between two
// barrier positions; a run from the start up to a pressure; a hold at a position for a
// time; a run from a pressure to the stop; a hold at a pressure for a time.
enum TIstType : std::uint8_t {
    // These numbers go to the instrument as they stand through SetIstType. IsothermParamChanged
    // samples types 2, 3 and 5 by barrier travel and the others by time.
    istManual = 1,
    istPositions = 2,
    istToPressure = 3,
    istPositionForTime = 4,
    istPressureToStop = 5,
    istPressureForTime = 6,
};

// The type by record option (rows) and target (columns).
const TIstType IstTypeTable[RecOptionCount * TargetCount] = {
    istToPressure,      istPositions,       istPositions,        // From Start to Target
    istPositions,       istPositions,       istPositions,        // From Start to Stop
    istPressureToStop,  istPositions,       istPositions,        // From Target to Stop
    istPressureForTime, istPositionForTime, istPositionForTime,  // From Target to Time
    istManual,          istManual,          istManual,           // Manual
};

// The columns of the isotherm's table; the bullet of the last is UTF-8, like every text.
const std::vector<TRunColumn> IsothermColumns = {
    {"Barrier Position (BPos)", "BPos", "mm"},
    {"Trough Area (TA)", "TA", "cm2"},
    {"Trough Area Increment (dTA)", "dTA", "cm2"},
    {"Area Per Molecule (MA)", "MA", "nm2"},
    {"Surface pressure (SP)", "SP", "mN/m"},
    {"Time (t)", "t", "s"},
    {"Pressure\xE2\x80\xA2"
     "Area Per Molecule (PS)",
     "PS",
     "mN/m\xE2\x80\xA2"
     "nm2"},
};
// Indices into IsothermColumns in its order. colMA and colSP go to CreateRunTable, and AddDataRow
// reads colTA back to work out dTA.
enum { colBPos, colTA, colDTA, colMA, colSP, colTime, colPS };

// A stored float: "." or "," as separator; a text that is no number reads as 0.
double ReadFloatText(const char* Key)
{
    try {
        // A missing key yields the default text "0".
        return ConvertString2Float(IniFile->ReadString(Section, Key, "0"));
    } catch (const EConvertError&) {
        return 0;
    }
}

}  // namespace

// A free function, so a table of this layout can be made without the window; CreateTable passes
// its DataSet through here.
std::unique_ptr<TPTableData> CreateIsothermTable(ISXDataSet* DataSet, const std::string& Name)
{
    return CreateRunTable(DataSet, Name, IsothermColumns, colMA, colSP);
}

TFIsothermCtrl::TFIsothermCtrl(TComponent* Owner)
    : TProcessWindow(Owner, TToolWindowKind::Isotherm, pkIsotherm, "Isotherm", 3)
{
    Name = "FIsothermCtrl";
    // Point notices feed AddDataRow, cycle notices start a stroke's table, and completed notices
    // end a stroke; the word each carries is the stroke index.
    HandleNotice(hlnIsothermPoint, [this](LPARAM P) { AddDataRow(NoticeRecord<TIsothermPoint>(P)); });
    HandleNotice(hlnIsothermCycle, [this](LPARAM P) { ProcessStarted(NoticeWord(P)); });
    HandleNotice(hlnIsothermCompleted, [this](LPARAM P) { ProcessFinished(NoticeWord(P)); });
    SetCaption("Isotherm");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsToolWindow);
    BuildGeneral();
    BuildCompression();
    BuildCollect();
    BBGo = MakeControl<TButton>(this, this, "BBGo", "START", 8, 470, 100, 25);
    BBStop = MakeControl<TButton>(this, this, "BBStop", "Stop", 8, 470, 100, 25);
    // START lies in front of Stop: hiding START uncovers Stop.
    BBGo->BringToFront();
    BBGo->OnClick = [this](TObject* Sender) { BBGoClick(Sender); };
    BBStop->OnClick = [this](TObject* Sender) { BBStopClick(Sender); };
    SetBounds(0, 0, 288, 505);
    // The enablement rules follow once the stored values are in.
    TNotifyEvent patternCreate = OnCreate;
    OnCreate = [this, patternCreate](TObject* Sender) {
        // The handler that was set before runs first, so the stored values are in place before the
        // enablement rules read them.
        patternCreate(Sender);
        IsothermParamChanged(Sender);
    };
    // Registered last, once every control exists.
    FIsothermCtrl = this;
}

TFIsothermCtrl::~TFIsothermCtrl()
{
    if (FIsothermCtrl == this) FIsothermCtrl = nullptr;
}

void TFIsothermCtrl::BuildGeneral()
{
    GBGeneral = MakeControl<TGroupBox>(this, this, "GBGeneral", "General", 4, 4, 272, 130);
    lblNumCycles = MakeControl<TLabel>(this, GBGeneral, "lblNumCycles", "Number of cycles", 8, 20, 140, 16);
    SENumCycles = MakeSpinEdit(this, GBGeneral, "SENumCycles", 150, 18, 80, 0);
    SetSpinRange(SENumCycles, 1, 1000, 1);
    lblMeasure = MakeControl<TLabel>(this, GBGeneral, "lblMeasure", "Measure", 8, 46, 100, 16);
    cbbRecOptions = MakeDropDownList(this, GBGeneral, "cbbRecOptions", 110, 44, 150,
                                     {RecOptionItems, RecOptionItems + RecOptionCount}, 0);
    chkRec = MakeControl<TCheckBox>(this, GBGeneral, "chkRec", "Save Data", 8, 72, 120, 17);
    lblTarget = MakeControl<TLabel>(this, GBGeneral, "lblTarget", "Target", 8, 100, 100, 16);
    cbbTargetOptions = MakeDropDownList(this, GBGeneral, "cbbTargetOptions", 110, 98, 150,
                                        {TargetItems, TargetItems + TargetCount}, 0);
    // Both combos recompute enablement on change, because the target fields, the sampling field
    // and the cycle count all depend on them.
    for (TComboBox* combo : {cbbRecOptions, cbbTargetOptions})
        combo->OnChange = [this](TObject* Sender) { IsothermParamChanged(Sender); };
}

void TFIsothermCtrl::BuildCompression()
{
    GBCompressionParam =
        MakeControl<TGroupBox>(this, this, "GBCompressionParam", "Compression Settings", 4, 138, 272, 220);
    TWinControl* g = GBCompressionParam;
    lblRate = MakeControl<TLabel>(this, g, "lblRate", "Speed, mm/min", 8, 20, 140, 16);
    SERate = MakeSpinEdit(this, g, "SERate", 150, 18, 80, 1, 0.1);
    lblPressure = MakeControl<TLabel>(this, g, "lblPressure", "Pressure, mN/m", 8, 46, 140, 16);
    SEPressure = MakeSpinEdit(this, g, "SEPressure", 150, 44, 80, 1, 0.1);
    lblTroughArea = MakeControl<TLabel>(this, g, "lblTroughArea", "Trough Area, sq.cm", 8, 72, 140, 16);
    SETroughArea = MakeSpinEdit(this, g, "SETroughArea", 150, 70, 80, 1, 0.1);
    lblBarrierPosition = MakeControl<TLabel>(this, g, "lblBarrierPosition", "Abs barrier pos,sum, mm", 8, 98, 140, 16);
    SEBarrierPosition = MakeSpinEdit(this, g, "SEBarrierPosition", 150, 96, 80, 1, 0.1);
    lblTime = MakeControl<TLabel>(this, g, "lblTime", "Process time, s", 8, 124, 140, 16);
    SETime = MakeSpinEdit(this, g, "SETime", 150, 122, 80, 0);
    SetSpinRange(SETime, 1, 1000000, 1);
    lblCompressionMethod = MakeControl<TLabel>(this, g, "lblCompressionMethod", "Mode", 8, 150, 100, 16);
    CBCompressionMethod = MakeDropDownList(this, g, "CBCompressionMethod", 110, 148, 150,
                                           {std::begin(ModeItems), std::end(ModeItems)}, 0);
    CBCompressionMethod->OnChange = [this](TObject* Sender) { IsothermParamChanged(Sender); };
    lblDelay = MakeControl<TLabel>(this, g, "lblDelay", "Delay, s", 8, 176, 140, 16);
    // A step's pause: a negative one has no meaning.
    SEDelay = MakeSpinEdit(this, g, "SEDelay", 150, 174, 80, 0);
    SetSpinRange(SEDelay, 0, MaxDelay, 0);
    lblStep = MakeControl<TLabel>(this, g, "lblStep", "Step, mm", 8, 200, 140, 16);
    SEStep = MakeSpinEdit(this, g, "SEStep", 150, 198, 80, 1, 0.1);
    // The maximum stays 0.1 until PrepareWindow sets it from the barrier travel, so before then
    // the step cannot leave 0.1.
    SEStep->SetMinValue(0.1);
    SEStep->SetMaxValue(0.1);
    SEStep->SetValue(0.1);
    GBCompressionParam->SetHeight(226);
}

void TFIsothermCtrl::BuildCollect()
{
    GBCollect = MakeControl<TGroupBox>(this, this, "GBCollect", "Collect Data", 4, 368, 272, 96);
    lblProcBarrierStep = MakeControl<TLabel>(this, GBCollect, "lblProcBarrierStep", "Barrier Step, mm", 8, 20, 140, 16);
    SEProcBarrierStep = MakeSpinEdit(this, GBCollect, "SEProcBarrierStep", 150, 18, 80, 1, 0.1);
    SEProcBarrierStep->SetMinValue(0.1);
    SEProcBarrierStep->SetMaxValue(100000);
    SEProcBarrierStep->SetValue(0.1);
    lblProcTimeInterval =
        MakeControl<TLabel>(this, GBCollect, "lblProcTimeInterval", "Time Interval, ms", 8, 46, 140, 16);
    SEProcTimeInterval = MakeSpinEdit(this, GBCollect, "SEProcTimeInterval", 150, 44, 80, 0);
    // The lower bound of 100 ms is replaced by the calibration's InputFlowMinInterval in
    // PrepareWindow.
    SetSpinRange(SEProcTimeInterval, 100, 1000000, 100);
    CBBackward = MakeControl<TCheckBox>(this, GBCollect, "CBBackward", "Collect data on way back", 8, 72, 200, 17);
    // Clicking the group also recomputes enablement.
    GBCollect->OnClick = [this](TObject* Sender) { IsothermParamChanged(Sender); };
}

void TFIsothermCtrl::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    // The rate is the closing speed of both barriers, each of which runs half of it. The range is
    // therefore twice the speeds both barriers can reach. For example, minimum speeds of 0.5 and
    // 0.7 give 1.4, and maximum speeds of 100 and 90 give 180.
    SERate->SetMinValue(2 * std::max(c.barrier1.GetMinSpeed(), c.barrier2.GetMinSpeed()));
    SERate->SetMaxValue(2 * std::min(c.barrier1.GetMaxSpeed(), c.barrier2.GetMaxSpeed()));
    SEPressure->SetMinValue(c.ballance.GetShMin());
    SEPressure->SetMaxValue(c.ballance.GetShMax());
    SETroughArea->SetMinValue(c.surface.GetSquareMin());
    SETroughArea->SetMaxValue(c.surface.GetSquareMax());
    // The field holds the sum of both barriers' positions, so it ranges over twice the positions
    // both can reach.
    SEBarrierPosition->SetMinValue(2 * std::max(c.barrier1.GetShMin(), c.barrier2.GetShMin()));
    SEBarrierPosition->SetMaxValue(2 * std::min(c.barrier1.GetShMax(), c.barrier2.GetShMax()));
    // The step may be at most 40% of twice barrier 1's travel: a travel of 0 to 100 mm gives 40
    // mm.
    SEStep->SetMaxValue((c.barrier1.GetShMax() - c.barrier1.GetShMin()) * 2 * 0.2);
    SEProcTimeInterval->SetMinValue(c.InputFlowMinInterval);
    KeepSentSpeedsOnDevice(SentValues());
}

// One entry only: GetParametersText takes element 0 as the rate.
std::vector<TSentValue> TFIsothermCtrl::SentValues() const
{
    // Each barrier runs half the closing speed of the pair.
    return {SentSpeed(GBCompressionParam, lblRate->GetCaption(), SERate, CalibrateParam.barrier1, 0.5)};
}

std::vector<TCaptionTarget> TFIsothermCtrl::CaptionTargets()
{
    // Each text the window shows must be listed here, the combo items included, or it keeps its
    // built-in wording.
    std::vector<TCaptionTarget> targets = TProcessWindow::CaptionTargets();
    for (TControl* c : std::initializer_list<TControl*>{GBGeneral, lblNumCycles, CBBackward, lblMeasure})
        targets.push_back(CaptionOf(c));
    for (int i = 0; i < RecOptionCount; ++i) targets.push_back(ItemText(cbbRecOptions, i));
    targets.push_back(CaptionOf(chkRec));
    targets.push_back(CaptionOf(lblTarget));
    for (int i = 0; i < TargetCount; ++i) targets.push_back(ItemText(cbbTargetOptions, i));
    for (TControl* c :
         std::initializer_list<TControl*>{GBCollect, lblProcBarrierStep, lblProcTimeInterval, lblCompressionMethod})
        targets.push_back(CaptionOf(c));
    // 2 is the number of ModeItems.
    for (int i = 0; i < 2; ++i) targets.push_back(ItemText(CBCompressionMethod, i));
    for (TControl* c : std::initializer_list<TControl*>{GBCompressionParam, lblRate, lblPressure, lblTroughArea,
                                                        lblBarrierPosition, lblTime, lblStep, lblDelay, BBGo, BBStop})
        targets.push_back(CaptionOf(c));
    return targets;
}

void TFIsothermCtrl::LoadValues()
{
    SENumCycles->SetValue(IniFile->ReadInteger(Section, "NumCycles", 1));
    CBBackward->SetChecked(IniFile->ReadBool(Section, "Backward", false));
    // Stored indices pass through ValidIndex with the length of their list before they select an
    // item.
    cbbRecOptions->SetItemIndex(ValidIndex(IniFile->ReadInteger(Section, "RecOptions", 0), RecOptionCount));
    cbbTargetOptions->SetItemIndex(ValidIndex(IniFile->ReadInteger(Section, "TargetOptions", 0), TargetCount));
    // Floats are read through ReadFloatText, so a stored "." or "," both load, and an unreadable
    // value loads as 0.
    SEProcBarrierStep->SetValue(ReadFloatText("ProcBarrierStep"));
    SEProcTimeInterval->SetValue(IniFile->ReadInteger(Section, "ProcTimeInterval", 0));
    CBCompressionMethod->SetItemIndex(ValidIndex(IniFile->ReadInteger(Section, "CompressionMethod", 0), 2));
    SERate->SetValue(ReadFloatText("Rate"));
    SEPressure->SetValue(ReadFloatText("Pressure"));
    SETroughArea->SetValue(ReadFloatText("TroughArea"));
    SEBarrierPosition->SetValue(ReadFloatText("BarrierPosition"));
    SETime->SetValue(IniFile->ReadInteger(Section, "Time", 0));
    SEStep->SetValue(ReadFloatText("Step"));
    // The delay is read within 0 to MaxDelay, the same range as its spin edit.
    SEDelay->SetValue(IniFile->ReadIntegerInRange(Section, "Delay", 0, 0, MaxDelay));
    // A stored speed shows the speed its code runs.
    ShowSpeedsOfCodes(SentValues());
}

void TFIsothermCtrl::SaveValues()
{
    IniFile->WriteInteger(Section, "NumCycles", SENumCycles->AsInteger());
    IniFile->WriteBool(Section, "Backward", CBBackward->GetChecked());
    // Indices are written as they stand, and LoadValues bounds them again.
    IniFile->WriteInteger(Section, "RecOptions", cbbRecOptions->GetItemIndex());
    IniFile->WriteInteger(Section, "TargetOptions", cbbTargetOptions->GetItemIndex());
    IniFile->WriteFloat(Section, "ProcBarrierStep", SEProcBarrierStep->GetValue());
    IniFile->WriteInteger(Section, "ProcTimeInterval", SEProcTimeInterval->AsInteger());
    IniFile->WriteInteger(Section, "CompressionMethod", CBCompressionMethod->GetItemIndex());
    // The shown speed converts to the code the barriers run; a stored speed left as it
    // was stays as it was stored.
    IniFile->WriteFloat(Section, "Rate", SERate->GetValue());
    IniFile->WriteFloat(Section, "Pressure", SEPressure->GetValue());
    IniFile->WriteFloat(Section, "TroughArea", SETroughArea->GetValue());
    IniFile->WriteFloat(Section, "BarrierPosition", SEBarrierPosition->GetValue());
    IniFile->WriteInteger(Section, "Time", SETime->AsInteger());
    IniFile->WriteFloat(Section, "Step", SEStep->GetValue());
    IniFile->WriteInteger(Section, "Delay", SEDelay->AsInteger());
}

int TFIsothermCtrl::GetRecOption() const { return ValidIndex(cbbRecOptions->GetItemIndex(), RecOptionCount); }
int TFIsothermCtrl::GetTargetOption() const { return ValidIndex(cbbTargetOptions->GetItemIndex(), TargetCount); }
// The row is the record option and the column is the target. For example, "From Target to Time"
// (3) with "Trough Area" (1) gives entry 3*3+1 = 10, istPositionForTime.
int TFIsothermCtrl::GetIstType() const { return IstTypeTable[GetRecOption() * TargetCount + GetTargetOption()]; }

void TFIsothermCtrl::IsothermParamChanged(TObject*)
{
    const int rec = GetRecOption(), target = GetTargetOption();
    // Only these options begin or end at a target; the others use the dipper-free limits of the
    // barriers' travel or run manually.
    const bool targeted = rec == recStartToTarget || rec == recTargetToStop || rec == recTargetToTime;
    const bool stepwise = CBCompressionMethod->GetItemIndex() == modeStepwise;
    const int type = GetIstType();
    // Run types that move between positions are sampled every barrier step; the others are sampled
    // every time interval. For example, Manual maps to istManual and uses the interval, while
    // "From Start to Stop" maps to istPositions and uses the step.
    const bool byTravel = type == istPositions || type == istToPressure || type == istPressureToStop;
    SetEnabledWithColour(cbbTargetOptions, targeted);
    SetEnabledWithColour(SEPressure, targeted && target == targetPressure);
    SetEnabledWithColour(SETroughArea, targeted && target == targetArea);
    SetEnabledWithColour(SEBarrierPosition, targeted && target == targetPosition);
    SetEnabledWithColour(SETime, rec == recTargetToTime);
    SetEnabledWithColour(SEStep, stepwise);
    SetEnabledWithColour(SEDelay, stepwise);
    SetEnabledWithColour(SERate, true);
    // Plain SetEnabled here: CheckDataInterval, SendParameters and GetParametersText read this
    // enabled state to choose between step and interval, so it is state and not only looks.
    SEProcBarrierStep->SetEnabled(byTravel);
    SEProcTimeInterval->SetEnabled(!byTravel);
    // Only "From Start to Target" runs more than one stroke.
    SetEnabledWithColour(SENumCycles, rec == recStartToTarget);
    SetEnabledWithColour(CBBackward, rec == recStartToTarget);
    // 0 is recStartToTarget. Any other option is reset to one cycle without a back stroke, so
    // BBGoClick works out StrokeCount = 2*1-1 = 1.
    if (rec != 0) {
        SENumCycles->SetValue(1);
        CBBackward->SetChecked(false);
    }
}

bool TFIsothermCtrl::CheckDataInterval()
{
    // With time sampling, the barrier step plays no part.
    if (!SEProcBarrierStep->GetEnabled()) return true;
    const double h = SEProcBarrierStep->GetValue() / 2;  // mm per barrier
    const double v = SERate->GetValue() / 2 / 60000;     // mm per ms per barrier
    // At no speed points never come too fast.
    double n = std::trunc(DivideOr(h, v, SEProcTimeInterval->GetMinValue()));
    const double minimum = SEProcTimeInterval->GetMinValue();
    if (minimum <= n) return true;
    n = std::trunc(minimum);
    // The step is raised so that points come at the minimum interval. With a minimum of 100 ms at
    // 600 mm/min, v is 0.005 and the step becomes 100*0.005*2 = 1 mm; the operator may then
    // decline the run.
    SEProcBarrierStep->SetValue(n * v * 2);
    const char* question = "The step is changed, because speed of a stream of given very big. Continue?";
    return MessageDlg(GetResString(question, question), mtWarning, mbYes | mbNo) == mrYes;
}

void TFIsothermCtrl::BBGoClick(TObject*)
{
    const bool stepwise = CBCompressionMethod->GetItemIndex() == modeStepwise;
    // A stepwise compression step smaller than the data step is refused; equal steps pass.
    if (stepwise && SEStep->GetValue() / 2 < SEProcBarrierStep->GetValue() / 2) {
        MessageDlg("Compression step should be bigger than barrier step", mtError, mbOK);
        return;
    }
    Backward = CBBackward->GetChecked();
    // Each cycle has a forward and a back stroke, and without back data the final back stroke is
    // dropped. For example, 3 cycles give 6 strokes with back data and 5 without.
    StrokeCount = static_cast<std::uint16_t>(2 * SENumCycles->AsInteger() - (Backward ? 0 : 1));
    // These three are set before the checks, and ProcessStarted and ProcessFinished read them for
    // the rest of the run.
    RecOption = GetRecOption();
    if (!CheckDataInterval()) return;
    if (!CheckSentValues(SentValues())) return;
    // The parameters and the start word go out together, once every value was accepted.
    TRunStart start(TStartRoad::Run);
    SendParameters();
    if (!start.Accepted()) return;
    if (!PrepareRun(GetResString("Isotherm", "Isotherm"))) return;
    // The target tracking is reset for the run; StrokeMetTarget compares the last reading with
    // FTargetValue.
    FPointSeen = false;
    FTargetMissed = false;
    FTarget = GetTargetOption();
    // The value is in the chosen field's own units: mN/m, cm2, or mm as the sum of both barriers,
    // which matches what AddDataRow stores.
    FTargetValue = (FTarget == targetPressure ? SEPressure
                    : FTarget == targetArea   ? SETroughArea
                                              : SEBarrierPosition)
                       ->GetValue();
    SetProcess(pkIsotherm);
    SendStart(start);
}

void TFIsothermCtrl::SendParameters()
{
    TCalibrateParam& c = CalibrateParam;
    const int rec = GetRecOption(), target = GetTargetOption();
    const bool stepwise = CBCompressionMethod->GetItemIndex() == modeStepwise;
    // The pressure is converted to raw balance units once, and is sent only when the target is
    // pressure.
    const double pressure = c.ballance.SPToHw(SEPressure->GetValue());

    // Begin and end positions (raw barrier 1) by record option and target.
    const double current = DeviceState.barrier1Pos;
    const double top = c.barrier1.GetHwMax();
    // A pressure target has no position, so its entry is 0 and the pressure is sent instead. The
    // position field is a sum, so it is halved to give barrier 1's own position.
    const double targets[TargetCount] = {0, c.surface.AreaToPosition(SETroughArea->GetValue()),
                                         c.barrier1.ShToHw(SEBarrierPosition->GetValue() / 2)};
    double begin = 0, end = 0;
    switch (rec) {
    case recStartToTarget:
        begin = current;
        end = targets[target];
        break;
    case recStartToStop:
        begin = current;
        end = top;
        break;
    case recTargetToStop:
        begin = targets[target];
        end = top;
        break;
    case recTargetToTime:
        begin = targets[target];
        // A hold for a time has no end position; Manual, the default case, sends 0 for both.
        end = 0;
        break;
    default:
        break;
    }

    HlProvider.SetIstType(GetIstType());
    HlProvider.SetIstNumCycles(StrokeCount);
    HlProvider.SetIstBackwardData(Backward ? 1 : 0);
    // The same enabled state that CheckDataInterval used decides the value. It is either barrier
    // 1's raw share of the data step or the interval in ms.
    HlProvider.SetIstDataStep(SEProcBarrierStep->GetEnabled()
                                  ? DoubleToInt32(c.barrier1.ShToHwDelta(SEProcBarrierStep->GetValue() / 2))
                                  : SEProcTimeInterval->AsInteger());
    // The factor of 0.5 matches SentValues, so the code sent is the one that was checked.
    HlProvider.SetIstBarrierSpeed(FieldSpeedCode(SERate, c.barrier1, 0.5));
    HlProvider.SetIstProcessTime(SETime->AsInteger());
    HlProvider.SetIstBeginPos(DoubleToInt32(begin));
    HlProvider.SetIstEndPos(DoubleToInt32(end));
    const bool toPressure = target == targetPressure;
    // A begin pressure goes only with options that start at the target; an end pressure goes only
    // with "From Start to Target".
    HlProvider.SetIstBeginPressure(
        toPressure && (rec == recTargetToStop || rec == recTargetToTime) ? DoubleToInt32(pressure) : 0);
    HlProvider.SetIstEndPressure(toPressure && rec == recStartToTarget ? DoubleToInt32(pressure) : 0);
    HlProvider.SetIstStpCompPause(stepwise ? SEDelay->AsInteger() : 0);
    HlProvider.SetIstStpCompStep(stepwise ? DoubleToInt32(c.barrier1.ShToHwDelta(SEStep->GetValue() / 2)) : 0);
    // StartIsotherm comes after every setter, so the instrument starts with a complete parameter
    // set.
    HlProvider.StartIsotherm();
}

void TFIsothermCtrl::BBStopClick(TObject*) { StopRun(); }

void TFIsothermCtrl::ProcessStarted(int Index)
{
    if (!NoticeIsOurs(false)) return;
    const auto stroke = static_cast<std::uint16_t>(Index);
    // Strokes count from 0, so even strokes go forward and odd strokes go back. For example,
    // stroke 3 is the back stroke of cycle 2.
    const bool wayBack = stroke % 2 == 1;
    // Reset for each stroke, so StrokeMetTarget judges only this stroke's points.
    FPointSeen = false;
    const int cycle = stroke / 2 + 1;
    char text[200];
    std::snprintf(text, sizeof text, "%s: %d", GetResString("Cycle", "Cycle").c_str(), cycle);
    SetStatusLine(1, std::string(text) + (wayBack ? "(bw)" : ""));
    // The status line always changes, but a back stroke gets a table only when back data was asked
    // for.
    if (wayBack && !Backward) return;

    const char* suffix = wayBack ? " (bw)" : "";
    // One cycle (two strokes at most) needs no cycle number in the table name. Otherwise a name
    // reads like "Isotherm 2 (bw)".
    if (StrokeCount <= 2)
        std::snprintf(text, sizeof text, "Isotherm%s", suffix);
    else
        std::snprintf(text, sizeof text, "Isotherm %d%s", cycle, suffix);
    OpenTable(text, "Area Per Molecule (MA)", "Surface pressure (SP)", nullptr);
}

void TFIsothermCtrl::AddDataRow(const TIsothermPoint* Point)
{
    if (!Point) return;
    TCalibrateParam& c = CalibrateParam;
    const std::uint32_t sum = Point->barrier1Pos + Point->barrier2Pos;
    const double area = c.surface.PositionToArea(Point->barrier1Pos, Point->barrier2Pos);
    // The last readings are kept before the table check, so that a stroke without a table can
    // still be judged against the target.
    FPointSeen = true;
    FLastPressure = c.ballance.HwToSP(Point->balance, true);
    FLastArea = area;
    FLastPosition = c.barrier1.HwToSh(sum);
    if (!Table) return;
    const int rows = Table->GetNumRows();
    // This is the previous row's area minus this one, so it is positive while compressing; the
    // first row gets 0.
    const double change = rows > 0 ? Table->GetData(colTA, rows - 1) - area : 0;
    const double perMolecule = RowAreaPerMolecule(area);
    const double pressure = c.ballance.HwToSP(Point->balance, true);
    // The instrument counts time in tenths of a second: 153 gives 15.3 s.
    const double seconds = Point->time * 0.1;
    AppendRow({static_cast<float>(c.barrier1.HwToSh(sum)), static_cast<float>(area), static_cast<float>(change),
               static_cast<float>(perMolecule), static_cast<float>(pressure), static_cast<float>(seconds),
               static_cast<float>(pressure * perMolecule)},
              seconds);
}

void TFIsothermCtrl::ProcessFinished(int Index)
{
    if (!NoticeIsOurs(false)) return;
    // Each stroke has its own table, closed at the stroke's end.
    CloseTable();
    // A forward stroke to a target ends where the barriers stopped: at the target, or at
    // the end of their travel when the film could not give it.
    const bool forward = static_cast<std::uint16_t>(Index) % 2 == 0;
    // Only forward strokes of "From Start to Target" head for the target. One miss marks the whole
    // run, since FTargetMissed is never cleared until the next START.
    if (RecOption == recStartToTarget && forward && !StrokeMetTarget()) FTargetMissed = true;
    // "From Start to Target" runs every stroke; the other options end at the first end.
    if (Index < static_cast<int>(StrokeCount) - 1 && RecOption == recStartToTarget) return;
    EndOwnRun(FTargetMissed ? TRunEnd::TargetNotReached : TRunEnd::Completed);
}

bool TFIsothermCtrl::StrokeMetTarget() const
{
    // A stroke with no points gives nothing to judge, so it counts as met.
    if (!FPointSeen) return true;
    // A reading within a tenth of the target's unit counts as the target.
    constexpr double Tolerance = 0.1;
    switch (FTarget) {
    case targetPressure:
        // Compression raises the pressure: a film that collapsed below it never met it.
        return FLastPressure >= FTargetValue - Tolerance;
    case targetArea:
        // Area and position must land within the tolerance on either side.
        return std::fabs(FLastArea - FTargetValue) <= Tolerance;
    case targetPosition:
        return std::fabs(FLastPosition - FTargetValue) <= Tolerance;
    default:
        return true;
    }
}

void TFIsothermCtrl::GetParametersText(std::string& Text)
{
    auto pair = [](const std::string& Caption, const std::string& Value) { return Caption + ": " + Value + "\r\n"; };
    // Text is replaced, not appended to. Each line ends with CR LF, and a blank line closes the
    // block.
    Text = "Isotherm parameters\r\n";
    Text += pair(lblNumCycles->GetCaption(), SENumCycles->GetText());
    Text += pair(CBBackward->GetCaption(), CBBackward->GetChecked() ? "yes" : "no");
    Text += pair(lblMeasure->GetCaption(), SelectedText(cbbRecOptions));
    Text += pair(lblTarget->GetCaption(), SelectedText(cbbTargetOptions));
    Text += pair(lblCompressionMethod->GetCaption(), SelectedText(CBCompressionMethod));
    const std::pair<TLabel*, TRxSpinEdit*> fields[] = {
        {lblStep, SEStep},
        {lblDelay, SEDelay},
        {lblRate, SERate},
        {lblPressure, SEPressure},
        {lblTroughArea, SETroughArea},
        {lblBarrierPosition, SEBarrierPosition},
        {lblTime, SETime},
        {lblProcBarrierStep, SEProcBarrierStep},
        {lblProcTimeInterval, SEProcTimeInterval},
    };
    // A speed is saved as the speed its code runs, which the field's one decimal may show
    // only rounded.
    const TSentValue rate = SentValues()[0];
    // Only enabled fields are listed, so the text shows the values that the run's type actually
    // used.
    for (const auto& [label, field] : fields)
        if (field->GetEnabled())
            Text += pair(label->GetCaption(), field == rate.Edit ? SentValueText(rate) : field->GetText());
    Text += "\r\n";
}

std::unique_ptr<TPTableData> TFIsothermCtrl::CreateTable(const std::string& Name)
{
    // The table gets the window's DataSet and the isotherm columns.
    return CreateIsothermTable(DataSet, Name);
}

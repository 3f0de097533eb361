/*
 * Builds and runs the parameter group shared by the feedback deposition windows. It has six rows:
 * direction, spindle speed, pressure, range pressure, and barrier 1's feedback and approach
 * speeds; a sensor group and a position group sit below them. Each process differs only through
 * FWords, whose member pointers pick the THlProvider setter to call and the calibration unit that
 * converts the spindle speed. SendParameters sends the words in a fixed order and remembers the
 * two barrier speeds as shown. While this window's process runs, those two fields stay unlocked,
 * and UpdateRunningSpeed sends each change at once and records it as a change of the run.
 */
#include "zel/accessories/Ufeedbackdeposition.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/ControlBuilder.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Instrument.h"

namespace {
// Six rows of 26 pixels plus 28 make the group 184 high. BelowParameters adds the gaps and the
// sensor group to this: 4 + 184 + 4 + 80 + 4 = 276.
constexpr int ParamsTop = 4, ParamsHeight = 6 * 26 + 28, SensorsHeight = 80;
}

TFeedbackDepositionWindow::TFeedbackDepositionWindow(TComponent* Owner, const TAccessoryProcess& Process,
                                                     const TFeedbackWords& Words, const char* GroupName)
    : TAccessoryWindow(Owner, Process), FWords(Words)
{
    grpParams = MakeControl<TGroupBox>(this, this, GroupName, " Parameters ", 4, ParamsTop, 260, ParamsHeight);
    lblDirection = AccessoryRows.Label(this, grpParams, "lblDirection", "Direction", 18);
    cbbDirection = AccessoryRows.List(this, grpParams, "cbbDirection", 18, {"CW", "CCW"});
    lblSpeed = AccessoryRows.Label(this, grpParams, "lblSpeed", "Speed (rpm)", 44);
    edSpeed = AccessoryRows.Entry(this, grpParams, "edSpeed", 44, 5, 0.00001);
    lblPressure = AccessoryRows.Label(this, grpParams, "lblPressure", "Pressure (mN/m)", 70);
    edPressure = AccessoryRows.Entry(this, grpParams, "edPressure", 70, 1, 0.1);
    edPressure->SetValue(0.1);
    lblRangePressure = AccessoryRows.Label(this, grpParams, "lblRangePressure", "Range pressure(mN/m)", 96);
    edRangePressure = AccessoryRows.Entry(this, grpParams, "edRangePressure", 96, 1, 0.1);
    lblSpeedFeedback = AccessoryRows.Label(this, grpParams, "lblSpeedFeedback", "Speed feedback(mm/min)", 122);
    edSpeedFeedback = AccessoryRows.Entry(this, grpParams, "edSpeedFeedback", 122, 3, 0.001);
    lblSpeedApproach = AccessoryRows.Label(this, grpParams, "lblSpeedApproach", "Speed approach(mm/min)", 148);
    edSpeedApproach = AccessoryRows.Entry(this, grpParams, "edSpeedApproach", 148, 3, 0.01);

    // Leaving any speed field snaps it to a speed its drive can run; the two barrier fields also
    // resend while running.
    for (TRxSpinEdit* edit : {edSpeed, edSpeedFeedback, edSpeedApproach})
        edit->OnExit = [this](TObject* Sender) { edSpeedExit(Sender); };
    edSpeed->OnTopClick = [this](TObject* Sender) { edSpeedTopClick(Sender); };
    edSpeed->OnBottomClick = [this](TObject* Sender) { edSpeedBottomClick(Sender); };
    // Unlike the spindle speed, the arrows of these fields do not step to device speeds; they only
    // resend the value while the process runs.
    for (TRxSpinEdit* edit : {edSpeedFeedback, edSpeedApproach}) {
        edit->OnTopClick = [this](TObject* Sender) { edSpeedFeedbackTopClick(Sender); };
        edit->OnBottomClick = [this](TObject* Sender) { edSpeedFeedbackBottomClick(Sender); };
    }
    edPressure->OnExit = [this](TObject* Sender) { edPressureExit(Sender); };
    // Enter in these three fields acts as leaving them; edSpeed is not among them.
    for (TRxSpinEdit* edit : {edPressure, edSpeedFeedback, edSpeedApproach})
        edit->OnKeyUp = [this](TObject* Sender, WORD& Key, TShiftState Shift) { edPressureKeyUp(Sender, Key, Shift); };

    BuildSensorGroup(ParamsTop + ParamsHeight + 4);
    // The position group takes the room below the sensors, where a design that hides it can place
    // its own group.
    grpRotbar = BuildPositionGroup(BelowParameters(), false);
    shpRotbarIndicator = Lamp(grpRotbar, "shpRotbarIndicator", 236, 21);
    FLamps.push_back({shpRotbarIndicator, 1});
    // The feedback and approach speeds stay free during a run.
    FLocked = {cbbDirection, edSpeed, edPressure, edRangePressure, btnDoserSensorZero, btnDipperSensorZero};
}

// Follows the member pointer into the shared calibration at call time, so each process reads its
// own drive's current unit.
TGear& TFeedbackDepositionWindow::Spindle() const { return CalibrateParam.*FWords.Spindle; }

int TFeedbackDepositionWindow::BelowParameters() const { return ParamsTop + ParamsHeight + 4 + SensorsHeight + 4; }

void TFeedbackDepositionWindow::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    SetSpeedRange(edSpeed, Spindle());
    // Pressure and range share the balance's bounds, while feedback and approach take barrier 1's
    // speed range.
    for (TRxSpinEdit* edit : {edPressure, edRangePressure}) {
        edit->SetMinValue(c.ballance.GetShMin());
        edit->SetMaxValue(c.ballance.GetShMax());
    }
    for (TRxSpinEdit* edit : {edSpeedFeedback, edSpeedApproach}) SetSpeedRange(edit, c.barrier1);
}

// The only rule applied is the range ceiling that follows the pressure.
void TFeedbackDepositionWindow::ApplyRules() { edPressureExit(edPressure); }

std::vector<TAccessoryWindow::TStoredValue> TFeedbackDepositionWindow::StoredValues()
{
    // Each entry pairs a stored key with either a spin edit or the direction combo box, never
    // both.
    return {
        {"Direction", nullptr, cbbDirection},        {"Speed", edSpeed, nullptr},
        {"Pressure", edPressure, nullptr},           {"RangePressure", edRangePressure, nullptr},
        {"SpeedFeedback", edSpeedFeedback, nullptr}, {"SpeedApproach", edSpeedApproach, nullptr},
    };
}

void TFeedbackDepositionWindow::ParameterLines(std::string& Text)
{
    // Direction is written as the combo shows it; the other fields are written as their text, in
    // the group's order.
    Text += ParameterLine(lblDirection, Shown(cbbDirection));
    const std::pair<TLabel*, TRxSpinEdit*> fields[] = {{lblSpeed, edSpeed},
                                                       {lblPressure, edPressure},
                                                       {lblRangePressure, edRangePressure},
                                                       {lblSpeedFeedback, edSpeedFeedback},
                                                       {lblSpeedApproach, edSpeedApproach}};
    for (const auto& [label, edit] : fields) Text += ParameterLine(label, edit->GetText());
}

namespace {
// The range is converted as a width in balance counts, through ShToHwDelta, rather than through
// PressureCount like the pressure itself.
double PressureRangeCount(double Range) { return CalibrateParam.ballance.ShToHwDelta(Range); }
}  // namespace

std::vector<TSentValue> TFeedbackDepositionWindow::SentValues()
{
    TCalibrateParam& c = CalibrateParam;
    // Uses the same fields and conversions as SendParameters; direction is a plain index and has
    // no entry.
    return {SentSpeed(grpParams, lblSpeed->GetCaption(), edSpeed, Spindle()),
            SentCount(grpParams, lblPressure->GetCaption(), edPressure, PressureCount),
            SentCount(grpParams, lblRangePressure->GetCaption(), edRangePressure, PressureRangeCount),
            SentSpeed(grpParams, lblSpeedFeedback->GetCaption(), edSpeedFeedback, c.barrier1),
            SentSpeed(grpParams, lblSpeedApproach->GetCaption(), edSpeedApproach, c.barrier1)};
}

void TFeedbackDepositionWindow::SendParameters()
{
    TCalibrateParam& c = CalibrateParam;
    THlProvider& p = HlProvider;
    (p.*FWords.Direction)(cbbDirection->GetItemIndex());
    (p.*FWords.Speed)(FieldSpeedCode(edSpeed, Spindle()));
    (p.*FWords.Pressure)(FieldCount(edPressure, PressureCount));
    (p.*FWords.RangePressure)(FieldCount(edRangePressure, PressureRangeCount));
    (p.*FWords.FeedbackSpeed)(FieldSpeedCode(edSpeedFeedback, c.barrier1));
    (p.*FWords.ApproachSpeed)(FieldSpeedCode(edSpeedApproach, c.barrier1));
    // The texts sent become the running baseline, against which UpdateRunningSpeed compares later
    // changes.
    FRunningFeedback = edSpeedFeedback->GetText();
    FRunningApproach = edSpeedApproach->GetText();
}

// Subclasses call this after their own words, so that the start word goes out last.
void TFeedbackDepositionWindow::SendStart() { (HlProvider.*FWords.Start)(); }

bool TFeedbackDepositionWindow::HeldPressure(double& Pressure, double& Range) const
{
    // Reads the fields as shown, not as converted; the result is true in every case.
    Pressure = edPressure->GetValue();
    Range = edRangePressure->GetValue();
    return true;
}

void TFeedbackDepositionWindow::edSpeedExit(TObject* Sender)
{
    // The spindle speed is not a running speed, so it returns before any resend.
    if (Sender == edSpeed) {
        KeepOnDeviceSpeed(edSpeed, Spindle());
        return;
    }
    // Any other sender must be one of barrier 1's two fields; anything else is ignored.
    auto* edit = dynamic_cast<TRxSpinEdit*>(Sender);
    if (edit != edSpeedFeedback && edit != edSpeedApproach) return;
    KeepOnDeviceSpeed(edit, CalibrateParam.barrier1);
    UpdateRunningSpeed(edit);
}

void TFeedbackDepositionWindow::edSpeedTopClick(TObject*) { StepToNearestDeviceSpeed(edSpeed, Spindle(), true); }

void TFeedbackDepositionWindow::edSpeedBottomClick(TObject*) { StepToNearestDeviceSpeed(edSpeed, Spindle(), false); }

void TFeedbackDepositionWindow::edSpeedFeedbackTopClick(TObject* Sender)
{
    UpdateRunningSpeed(dynamic_cast<TRxSpinEdit*>(Sender));
}

void TFeedbackDepositionWindow::edSpeedFeedbackBottomClick(TObject* Sender)
{
    UpdateRunningSpeed(dynamic_cast<TRxSpinEdit*>(Sender));
}

void TFeedbackDepositionWindow::UpdateRunningSpeed(TRxSpinEdit* Edit)
{
    // A null edit, including a failed cast from a sender that is not a spin edit, stops here, as
    // does a running process that belongs to another window.
    if (!Edit || RunningProcess() != ProcessKind()) return;
    // A speed that cannot go out as shown is told and leaves the running speed as it is.
    TRunStart change(TStartRoad::Run);
    // Only the field that changed is sent; the other field keeps its last sent value.
    const int code = FieldSpeedCode(Edit, CalibrateParam.barrier1);
    if (Edit == edSpeedFeedback) (HlProvider.*FWords.FeedbackSpeed)(code);
    if (Edit == edSpeedApproach) (HlProvider.*FWords.ApproachSpeed)(code);
    // If the change is not sent, the baseline stays as it was, so a later send of the same text
    // still counts as a change.
    if (!change.Send()) return;
    // The run's saved set tells the speed it ran from now on.
    std::string& running = Edit == edSpeedFeedback ? FRunningFeedback : FRunningApproach;
    // Leaving a field without editing it resends the same text, which matches the baseline and
    // records nothing.
    if (Edit->GetText() == running) return;
    running = Edit->GetText();
    // The change is recorded under the caption of the field's label.
    RecordRunChange((Edit == edSpeedFeedback ? lblSpeedFeedback : lblSpeedApproach)->GetCaption(), running);
}

void TFeedbackDepositionWindow::edPressureExit(TObject*)
{
    // The range lies within the pressure; a pressure at the bottom leaves it that one
    // value. The range keeps what it holds: one wider than the pressure is START's to
    // refuse, not the tie's to cut.
    const double floor = edRangePressure->GetMinValue();
    // Example: with a floor of 0.1 and a pressure of 25, the range is bounded to 0.1–25. A
    // pressure of 0 pins the range at 0.1–0.1.
    edRangePressure->SetRange(floor, std::max(edPressure->GetValue(), floor));
}

bool TFeedbackDepositionWindow::CheckParameters()
{
    // Uses the same ceiling as edPressureExit and allows equality: with a pressure of 20, a range
    // of 20 passes and 21 fails.
    if (edRangePressure->GetValue() <= std::max(edPressure->GetValue(), edRangePressure->GetMinValue())) return true;
    Application->MessageBox("Range pressure must not be greater than pressure. Please, correct values and try again.",
                            Application->Title, MB_OK | MB_ICONERROR);
    return false;
}

void TFeedbackDepositionWindow::edPressureKeyUp(TObject* Sender, WORD& Key, TShiftState)
{
    // Other keys are ignored; Enter routes the pressure field to its range rule and the speed
    // fields to edSpeedExit.
    if (Key != VK_RETURN) return;
    if (Sender == edPressure)
        edPressureExit(Sender);
    else
        edSpeedExit(Sender);
}

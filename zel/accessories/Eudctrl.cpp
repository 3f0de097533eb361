/*
 * Builds the EUD window's form and turns its fields into the instrument's EUD parameters. Each
 * value is a field converted to a hardware count, or to a speed code, through the drives'
 * calibration. PrepareWindow clamps most fields to the calibration's bounds, and StoredValues
 * names the same fields for loading and saving. START checks every SentValues entry, sends all the
 * parameters, starts EUD, and only then prepares the run and marks the process. START and Stop
 * share one rectangle, so hiding START reveals Stop.
 */
#include "zel/accessories/Eudctrl.h"

#include "platform/ui/ControlBuilder.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"

// Set at the end of the constructor. It is cleared only by the destructor of the window it still
// points to, so destroying an older window leaves a newer one registered.
TFEudCtrl* FEudCtrl = nullptr;

TFEudCtrl::TFEudCtrl(TComponent* Owner) : TProcessWindow(Owner, TToolWindowKind::Eud, pkEUD, "EUD", 4)
{
    Name = "FEudCtrl";
    SetCaption("EUD");
    // Lays out this window's groups and rows. Each Entry call returns the edit and fills in the
    // label passed before the names.
    TRowForm form(this, this);
    grpGeneral = form.Group("grpGeneral", "General", 1);
    edNumCycles = form.Entry(grpGeneral, lblNumCycles, "lblNumCycles", "Number of cycles", "edNumCycles", 0, 0, 1);
    // edNumCycles is not in PrepareWindow's bounds table, so the range set here is the one it
    // keeps.
    SetSpinRange(edNumCycles, 1, 1000, 1);

    grpPressure = form.Group("grpPressure", "Pressure (mN/m)", 2);
    edPrePressure = form.Entry(grpPressure, lblPrePressure, "lblPrePressure", "Pre-pressure", "edPrePressure", 0, 2, 0);
    edOperatingPressure = form.Entry(grpPressure, lblOperatingPressure, "lblOperatingPressure", "Operating Pressure",
                                     "edOperatingPressure", 1, 2, 0);

    grpDoser = form.Group("grpDoser", "Doser", 3);
    // The checkbox sits at row 0 of the doser group, which is why the doser speed and limit
    // entries are placed at rows 1 and 2.
    chkUsingDoser =
        MakeControl<TCheckBox>(this, grpDoser, "chkUsingDoser", "Using Doser", 8, TRowForm::RowTop(0), 150, 20);
    // A default only; LoadValues later overwrites it with the stored "UsingDoser" value.
    chkUsingDoser->SetChecked(true);
    edDoserSpeed =
        form.Entry(grpDoser, lblDoserSpeed, "lblDoserSpeed", "Doser Speed (ml/min)", "edDoserSpeed", 1, 4, 0);
    edDoserLimit = form.Entry(grpDoser, lblDoserLimit, "lblDoserLimit", "Doser Limit (ml)", "edDoserLimit", 2, 2, 0);
    // Like edTapeLimit below, this field is missing from PrepareWindow's table, so these
    // constructor ranges stay in force.
    SetSpinRange(edDoserLimit, 0, 100, 0);

    grpBarrier = form.Group("grpBarrier", "Barrier", 3);
    edBarrierStartPos = form.Entry(grpBarrier, lblBarrierStartPos, "lblBarrierStartPos", "Start Position, mm",
                                   "edBarrierStartPos", 0, 2, 0);
    edBarrierSpeed =
        form.Entry(grpBarrier, lblBarrierSpeed, "lblBarrierSpeed", "Barrier Speed (mm/min)", "edBarrierSpeed", 1, 3, 0);
    edBarrierLimit =
        form.Entry(grpBarrier, lblBarrierLimit, "lblBarrierLimit", "Barrier Limit (mm)", "edBarrierLimit", 2, 2, 0);

    grpTape = form.Group("grpTape", " Tape ", 3);
    lblTapeDirection = AccessoryRows.Label(this, grpTape, "lblTapeDirection", "Direction", TRowForm::RowTop(0));
    // The order of items here gives the index sent as the tape direction: CW is item 0, CCW item
    // 1.
    cbbTapeDirection = AccessoryRows.List(this, grpTape, "cbbTapeDirection", TRowForm::RowTop(0), {"CW", "CCW"});
    edTapeSpeed =
        form.Entry(grpTape, lblTapeSpeed, "lblTapeSpeed", "Speed (mm/min)", "edTapeSpeed", 1, TapeSpeedDecimals, 0);
    edTapeLimit = form.Entry(grpTape, lblTapeLimit, "lblTapeLimit", "Tape Limit (mm)", "edTapeLimit", 2, 2, 0);
    SetSpinRange(edTapeLimit, 0, 100, 0);

    // A speed left shows the speed its drive runs.
    KeepSpeedsOnDevice({{edDoserSpeed, &CalibrateParam.doser},
                        {edBarrierSpeed, &CalibrateParam.barrier1},
                        {edTapeSpeed, &CalibrateParam.tape}});

    btnGo = form.StartButton(this);
    // Stop takes START's exact position and size so that the two buttons overlap completely.
    btnStop = MakeControl<TButton>(this, this, "btnStop", "Stop", btnGo->GetLeft(), btnGo->GetTop(), btnGo->GetWidth(),
                                   btnGo->GetHeight());
    // Puts START in front, so only START shows until EnableRun(false) hides it.
    btnGo->BringToFront();
    btnGo->OnClick = [this](TObject* Sender) { btnGoClick(Sender); };
    btnStop->OnClick = [this](TObject* Sender) { btnStopClick(Sender); };
    FEudCtrl = this;
}

TFEudCtrl::~TFEudCtrl()
{
    if (FEudCtrl == this) FEudCtrl = nullptr;
}

// The bounds the calibration gives; the values are brought into them when the settings
// are read.
void TFEudCtrl::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    // Each row pairs an edit with its calibrated minimum and maximum. Speeds take their drive's
    // speed range; positions and pressures take the drive's or balance's Sh bounds.
    const struct {
        TRxSpinEdit* Edit;
        double Min, Max;
    } bounds[] = {
        {edPrePressure, c.ballance.GetShMin(), c.ballance.GetShMax()},
        {edOperatingPressure, c.ballance.GetShMin(), c.ballance.GetShMax()},
        {edDoserSpeed, SpeedRangeOf(c.doser).Min, SpeedRangeOf(c.doser).Max},
        {edBarrierStartPos, c.barrier1.GetShMin(), c.barrier1.GetShMax()},
        {edBarrierSpeed, SpeedRangeOf(c.barrier1).Min, SpeedRangeOf(c.barrier1).Max},
        {edBarrierLimit, c.barrier1.GetShMin(), c.barrier1.GetShMax()},
        {edTapeSpeed, SpeedRangeOf(c.tape).Min, SpeedRangeOf(c.tape).Max},
    };
    for (const auto& b : bounds) {
        b.Edit->SetMinValue(b.Min);
        b.Edit->SetMaxValue(b.Max);
    }
}

std::vector<TCaptionTarget> TFEudCtrl::CaptionTargets()
{
    std::vector<TCaptionTarget> targets = TProcessWindow::CaptionTargets();
    // Only group boxes, labels, the checkbox and the buttons carry captions; the edits and the
    // combo box have none.
    for (TControl* control : std::initializer_list<TControl*>{
             grpGeneral, lblNumCycles, grpPressure, lblPrePressure, lblOperatingPressure, grpDoser, chkUsingDoser,
             lblDoserSpeed, lblDoserLimit, grpBarrier, lblBarrierStartPos, lblBarrierSpeed, lblBarrierLimit, grpTape,
             lblTapeDirection, lblTapeSpeed, lblTapeLimit, btnGo, btnStop})
        targets.push_back(CaptionOf(control));
    return targets;
}

std::vector<TStoredSetting> TFEudCtrl::StoredValues()
{
    // The keys are shared by loading and saving. Renaming one means the value stored under the old
    // key is no longer found.
    return {
        {"NumCycles", edNumCycles, nullptr, nullptr, true},
        {"PrePressure", edPrePressure, nullptr},
        {"OperatingPressure", edOperatingPressure, nullptr},
        {"UsingDoser", nullptr, nullptr, chkUsingDoser},
        {"DoserSpeed", edDoserSpeed, nullptr},
        {"DoserLimit", edDoserLimit, nullptr},
        {"BarrierStartPos", edBarrierStartPos, nullptr},
        {"BarrierSpeed", edBarrierSpeed, nullptr},
        {"BarrierLimit", edBarrierLimit, nullptr},
        {"TapeDirection", nullptr, cbbTapeDirection},
        {"TapeSpeed", edTapeSpeed, nullptr},
        {"TapeLimit", edTapeLimit, nullptr},
    };
}

void TFEudCtrl::LoadValues()
{
    LoadStoredSettings(Pattern().SettingsSection, StoredValues());
    // Runs after the stored settings are loaded, so it works on the loaded field values rather
    // than the defaults.
    ShowSpeedsOfCodes(SentValues());
}

void TFEudCtrl::SaveValues() { SaveStoredSettings(Pattern().SettingsSection, StoredValues()); }

void TFEudCtrl::EnableRun(bool Enable)
{
    // Enabled and visible change together. Hiding START uncovers Stop, which lies at the same
    // place.
    btnGo->SetEnabled(Enable);
    btnGo->SetVisible(Enable);
}

void TFEudCtrl::UpdateDoserLimits() { CopyDoserLimits(edDoserSpeed); }

// The doser speed field takes the range of the current syringe calibration.
void TFEudCtrl::SyringeChanged() { SetSpeedRange(edDoserSpeed, CalibrateParam.doser); }

namespace {
// The number of cycles goes out as the whole number the field shows.
double CycleCount(double Cycles) { return Cycles; }
// Pressures convert through the balance's SPToHw, while doser, barrier and tape values convert
// from positions through ShToHw.
double PressureCount(double Pressure) { return CalibrateParam.ballance.SPToHw(Pressure); }
double DoserPosition(double Volume) { return CalibrateParam.doser.ShToHw(Volume); }
double BarrierPosition(double Position) { return CalibrateParam.barrier1.ShToHw(Position); }
double TapePosition(double Position) { return CalibrateParam.tape.ShToHw(Position); }
}  // namespace

// The doser checkbox and tape direction are not listed here, so CheckSentValues never rejects
// them.
std::vector<TSentValue> TFEudCtrl::SentValues()
{
    TCalibrateParam& c = CalibrateParam;
    return {
        SentCount(grpGeneral, lblNumCycles->GetCaption(), edNumCycles, CycleCount),
        SentCount(grpPressure, lblPrePressure->GetCaption(), edPrePressure, PressureCount),
        SentCount(grpPressure, lblOperatingPressure->GetCaption(), edOperatingPressure, PressureCount),
        SentSpeed(grpDoser, lblDoserSpeed->GetCaption(), edDoserSpeed, c.doser),
        SentCount(grpDoser, lblDoserLimit->GetCaption(), edDoserLimit, DoserPosition),
        SentCount(grpBarrier, lblBarrierStartPos->GetCaption(), edBarrierStartPos, BarrierPosition),
        SentSpeed(grpBarrier, lblBarrierSpeed->GetCaption(), edBarrierSpeed, c.barrier1),
        SentCount(grpBarrier, lblBarrierLimit->GetCaption(), edBarrierLimit, BarrierPosition),
        SentSpeed(grpTape, lblTapeSpeed->GetCaption(), edTapeSpeed, c.tape),
        SentCount(grpTape, lblTapeLimit->GetCaption(), edTapeLimit, TapePosition),
    };
}

// The doser's speed and limit go out whether or not the doser is used; the limits are
// absolute positions of their drives.
void TFEudCtrl::btnGoClick(TObject*)
{
    // Nothing reaches the instrument if the simulation refuses EUD or any field is rejected.
    if (SimulationRefuses(pkEUD) || !CheckSentValues(SentValues())) return;
    // The parameters and the start word go out together, once every value was accepted.
    TRunStart start(TStartRoad::Run);
    TCalibrateParam& c = CalibrateParam;
    THlProvider& p = HlProvider;
    p.SetEudPrePressure(FieldCount(edPrePressure, PressureCount));
    p.SetEudOperatingPressure(FieldCount(edOperatingPressure, PressureCount));
    // The checkbox goes out as 1 when checked and 0 when not.
    p.SetEudUseDoser(chkUsingDoser->GetChecked() ? 1 : 0);
    p.SetEudDoserSpeed(FieldSpeedCode(edDoserSpeed, c.doser));
    p.SetEudDoserLimit(FieldCount(edDoserLimit, DoserPosition));
    p.SetEudBarrierStartPosition(FieldCount(edBarrierStartPos, BarrierPosition));
    p.SetEudBarrierSpeed(FieldSpeedCode(edBarrierSpeed, c.barrier1));
    p.SetEudBarrierLimit(FieldCount(edBarrierLimit, BarrierPosition));
    p.SetEudTapeDir(cbbTapeDirection->GetItemIndex());
    p.SetEudTapeSpeed(FieldSpeedCode(edTapeSpeed, c.tape));
    p.SetEudTapeLimit(FieldCount(edTapeLimit, TapePosition));
    // The cycle count is the last parameter set, after all the others and before StartEUD.
    p.SetEudCycles(FieldCount(edNumCycles, CycleCount));
    // Sent only after every parameter above has been set.
    p.StartEUD();
    // If the start is not accepted, START stays shown and enabled.
    if (!start.Accepted()) return;
    // START is hidden before the run is prepared and is shown again only if preparation fails.
    EnableRun(false);
    // A run that cannot start leaves START offered again.
    if (!PrepareRun(GetResString("EUD", "EUD"))) {
        EnableRun(true);
        return;
    }
    // The window is marked as running pkEUD only once the start word has gone out.
    if (!SendStart(start)) return;
    SetProcess(pkEUD);
}

// The same StopRun that ends the run from another window.
void TFEudCtrl::btnStopClick(TObject*) { StopRun(); }

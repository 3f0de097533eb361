/*
 * Builds the dipping window and turns its entries into a script for the script window, which runs
 * it. The entries are cycles, plate area, the two dipper limits with their speeds and waits, the
 * method, and the step and delay. LoadValues and SaveValues keep the entries in the ini file's
 * "DippingControl" section. PrepareWindow fits the limits, the speed ranges and the step's maximum
 * to the instrument. START checks the limits and the script window, then gathers the entries into
 * a TDippingProgram through Program. It writes them out with MakeDippingScript, loads the result
 * into the script window and clicks that window's START. Stop clicks the script window's Stop.
 */
#include "zel/trough/Udippingcontrol.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/kvcls/kvcls.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/base/Strings.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Common.h"
#include "zel/core/Instrument.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/trough/Scripttext.h"
#include "zel/trough/Uscriptctrl.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TFDippingCtrl* FDippingCtrl = nullptr;

namespace {

constexpr const char* Section = "DippingControl";
// The order of these items matches the enum below, and that index is what SaveValues stores as
// "DippingMethod".
const char* const MethodItems[] = {"Constant dipping", "Dipping with delay"};
enum { methodConstant = 0, methodWithDelay = 1 };

// ---------------------------------------------------------------------------------------
// The script

using TLines = std::vector<std::string>;

// The double overload passes its value through Hundredths before writing it; the int overload
// writes the value as a count.
std::string Line(const char* Word, double Value) { return ScriptLine(Word, Hundredths(Value)); }
std::string Line(const char* Word, int Value) { return ScriptCountLine(Word, Value); }

// A move over Distance hundredths: in one line, or stepwise with the remainder first and
// then one delayed step per full step.
void WriteMove(TLines& Lines, const char* Word, std::int64_t Distance, const TDippingProgram& P)
{
    if (!P.Stepwise) {
        // With no step, a zero or negative distance writes no line at all.
        if (Distance > 0) Lines.push_back(ScriptLine(Word, Distance));
        return;
    }
    // At least one hundredth, so the division below never divides by zero, even with a step of 0.
    // Example: Distance 1250 with step 300 gives count 4 and remainder 50. That writes one move of
    // 50, then a repeat of 4, each a delay followed by a move of 300.
    const std::int64_t step = std::max<std::int64_t>(1, Hundredths(P.Step));
    const std::int64_t count = Distance / step;
    const std::int64_t remainder = Distance % step;
    if (remainder > 0) Lines.push_back(ScriptLine(Word, remainder));
    if (count > 0) {
        Lines.push_back(ScriptCountLine("repeat", count));
        Lines.push_back(Line("Delay", P.Delay));
        Lines.push_back(ScriptLine(Word, step));
        Lines.push_back("endrepeat");
    }
}

}  // namespace

std::vector<std::string> MakeDippingScript(const TDippingProgram& P)
{
    TLines lines;
    lines.push_back(Line("PlateArea=", P.PlateArea));
    // Both positions are compared in hundredths, so the positioning lines are left out when they
    // round to the same value.
    const std::int64_t upper = Hundredths(P.UpperLimit);
    const std::int64_t present = Hundredths(P.DipperPosition);
    if (upper != present) {
        // The dipper goes to the upper limit before recording starts.
        const bool down = upper < present;
        lines.push_back("info Positioning...");
        lines.push_back("RecordOff");
        lines.push_back(Line("DipperSpeed=", down ? P.SpeedDown : P.SpeedUp));
        WriteMove(lines, down ? "DipperMoveDown" : "DipperMoveUp", std::llabs(present - upper), P);
        lines.push_back(Line("Pause", down ? P.WaitWhenDown : P.WaitWhenUp));
    }
    // The travel between the limits, whichever of them is larger. Example: upper 10.0 and lower
    // -25.5 give 1000 and -2550, so the height is 3550.
    const std::int64_t height = std::llabs(Hundredths(P.LowerLimit) - upper);
    lines.push_back("RecordOn");
    // The position reached here, the upper limit, becomes the run's zero, and every cycle travels
    // the height from it.
    lines.push_back("DipperZero");
    lines.push_back(ScriptLine("DipperHeight=", height));
    // One cycle is written without a repeat. Each cycle goes down, pauses, starts a new layer,
    // goes up, pauses and starts another, which makes two layers per cycle.
    if (P.NumCycles > 1) lines.push_back(Line("repeat", P.NumCycles));
    lines.push_back("info Move down");
    lines.push_back(Line("DipperSpeed=", P.SpeedDown));
    WriteMove(lines, "DipperMoveDown", height, P);
    lines.push_back(Line("Pause", P.WaitWhenDown));
    lines.push_back("NewLayer");
    lines.push_back("info Move up");
    lines.push_back(Line("DipperSpeed=", P.SpeedUp));
    WriteMove(lines, "DipperMoveUp", height, P);
    lines.push_back(Line("Pause", P.WaitWhenUp));
    lines.push_back("NewLayer");
    if (P.NumCycles > 1) lines.push_back("endrepeat");
    return lines;
}

// ---------------------------------------------------------------------------------------
// The window

namespace {

// The shared column layout for each row: caption at 8 and 120 wide, entry at 130 and 80 wide,
// caption dropped 2.
constexpr TEntryColumns DippingRows{
    .LabelLeft = 8, .LabelWidth = 120, .EntryLeft = 130, .EntryWidth = 80, .LabelDrop = 2};
constexpr int RowHeight = 26, GroupWidth = 232;

// The bounds and first value of an entry.
struct TEntryRange {
    double Min, Max, Value;
};

// One row of a group: a caption and its entry, which steps by its last decimal. An entry
// without a range takes any value.
struct TDippingRow {
    // These are references to the window's own member pointers, so the group builder assigns the
    // label and entry it makes straight into those members.
    TLabel*& Label;
    const char* LabelName;
    const char* Text;
    TRxSpinEdit*& Edit;
    const char* EditName;
    int Decimals;
    std::optional<TEntryRange> Range;
};

// A stored value; a missing key, a text that is no number or a number outside the
// field's bounds leaves the field as it is: what the file holds reaches a script only
// when the field itself could hold it.
bool WithinBounds(const TRxSpinEdit* Edit, double Value)
{
    return Value >= Edit->GetMinValue() && Value <= Edit->GetMaxValue();
}

// The read field must be non-empty, and ConvertString2Float must succeed and give a value inside
// the field's bounds. EConvertError is caught and dropped, so a bad value in the file never stops
// loading.
void ReadFloatInto(TRxSpinEdit* Edit, const char* Key)
{
    const std::string text = IniFile->ReadString(Section, Key, "");
    if (text.empty()) return;
    try {
        const double value = ConvertString2Float(text);
        if (WithinBounds(Edit, value)) Edit->SetValue(value);
    } catch (const EConvertError&) {
    }
}

// The field's present value is the default, and its bounds are the allowed range, so a missing or
// out-of-range key leaves it as it is.
void ReadIntegerInto(TRxSpinEdit* Edit, const char* Key)
{
    // Every whole-number field's bounds lie within an int's.
    Edit->SetValue(IniFile->ReadIntegerInRange(Section, Key, Edit->AsInteger(), static_cast<int>(Edit->GetMinValue()),
                                               static_cast<int>(Edit->GetMaxValue())));
}

}  // namespace

TFDippingCtrl::TFDippingCtrl(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Dipping)
{
    SetUpForm(this, "FDippingCtrl", "Dipping", fsStayOnTop, bsToolWindow);

    // Each group is 20 high plus 26 per row. Its rows start 18 down inside the group, so the
    // group's Top values below leave room for the rows above.
    const auto group = [this](TGroupBox*& Group, const char* Name, const char* Caption, int Top,
                              std::initializer_list<TDippingRow> Rows) {
        Group = MakeControl<TGroupBox>(this, this, Name, Caption, 4, Top, GroupWidth,
                                       20 + RowHeight * static_cast<int>(Rows.size()));
        int top = 18;
        for (const TDippingRow& row : Rows) {
            row.Label = DippingRows.Label(this, Group, row.LabelName, row.Text, top);
            row.Edit = DippingRows.Entry(this, Group, row.EditName, top, row.Decimals, LastDecimalStep(row.Decimals));
            if (row.Range) SetSpinRange(row.Edit, row.Range->Min, row.Range->Max, row.Range->Value);
            top += RowHeight;
        }
    };
    // Rows built with std::nullopt, the two speeds, get no range here; PrepareWindow gives them
    // the dipper's speed range.
    constexpr TEntryRange limitRange{-100000, 100000, 0}, waitRange{0, 100000, 0};
    group(GBGeneral, "GBGeneral", "General", 4,
          {{lblNumCycles, "lblNumCycles", "Number of cycles", SENumCycles, "SENumCycles", 0, TEntryRange{1, 1000, 1}},
           {lblPlateArea, "lblPlateArea", "Plate Area (mm^2)", SEPlateArea, "SEPlateArea", 0,
            TEntryRange{1, 1000000, 1}}});
    group(GBUpperLimit, "GBUpperLimit", "Upper Limit", 80,
          {{lblUpperLimit, "lblUpperLimit", "Upper Limit (mm)", SEUpperLimit, "SEUpperLimit", 1, limitRange},
           {lblSpeedUp, "lblSpeedUp", "Speed Up (mm/min)", SESpeedUp, "SESpeedUp", 2, std::nullopt},
           {lblWaitWhenUp, "lblWaitWhenUp", "Wait When Up (s)", SEWaitWhenUp, "SEWaitWhenUp", 0, waitRange}});
    group(GBLowerLimit, "GBLowerLimit", "Lower Limit", 182,
          {{lblLowerLimit, "lblLowerLimit", "Lower Limit (mm)", SELowerLimit, "SELowerLimit", 1, limitRange},
           {lblSpeedDown, "lblSpeedDown", "Speed Down (mm/min)", SESpeedDown, "SESpeedDown", 2, std::nullopt},
           {lblWaitWhenDown, "lblWaitWhenDown", "Wait When Down (s)", SEWaitWhenDown, "SEWaitWhenDown", 0, waitRange}});

    GBDippingMethod = MakeControl<TGroupBox>(this, this, "GBDippingMethod", "Dipping Method", 4, 284, GroupWidth, 48);
    CBDippingMethod = MakeDropDownList(this, GBDippingMethod, "CBDippingMethod", 8, 18, 200,
                                       {std::begin(MethodItems), std::end(MethodItems)}, methodConstant);
    CBDippingMethod->OnChange = [this](TObject* Sender) { CBDippingMethodClick(Sender); };

    // A delay holds the dipper as long as a wait may: a negative one has no meaning.
    group(GBParam, "GBParam", "Dipping Parameters", 336,
          {{lblStep, "lblStep", "Step (mm)", SEStep, "SEStep", 1, TEntryRange{0.1, 0.1, 0.1}},
           {lblDelay, "lblDelay", "Delay (s)", SEDelay, "SEDelay", 0, waitRange}});

    // START and Stop share the same bounds and sit on top of each other.
    BBGo = MakeControl<TButton>(this, this, "BBGo", "START", 8, 416, 100, 25);
    BBStop = MakeControl<TButton>(this, this, "BBStop", "Stop", 8, 416, 100, 25);
    // START lies in front of Stop: hiding START uncovers Stop.
    BBGo->BringToFront();
    BBGo->OnClick = [this](TObject* Sender) { BBGoClick(Sender); };
    BBStop->OnClick = [this](TObject* Sender) { BBStopClick(Sender); };
    SetBounds(0, 0, 248, 452);

    // The method rule follows once the stored values are in.
    TNotifyEvent patternCreate = OnCreate;
    OnCreate = [this, patternCreate](TObject* Sender) {
        patternCreate(Sender);
        CBDippingMethodClick(Sender);
    };
    FDippingCtrl = this;
}

TFDippingCtrl::~TFDippingCtrl()
{
    if (FDippingCtrl == this) FDippingCtrl = nullptr;
}

// Brings the limits from the manual control window when it exists, converted from hardware steps
// to the units shown. The step entry is created with its minimum and maximum both 0.1. Here its
// maximum is raised to a fifth of the first barrier's travel.
void TFDippingCtrl::PrepareWindow()
{
    TCalibrateParam& c = CalibrateParam;
    if (FManualCtrl) {
        SEUpperLimit->SetValue(c.dipper.HwToSh(FManualCtrl->DipperUpLimit));
        SELowerLimit->SetValue(c.dipper.HwToSh(FManualCtrl->DipperDownLimit));
    }
    // A speed starts inside the dipper's speeds: a fresh field's 0 would stand the dipper.
    for (TRxSpinEdit* speed : {SESpeedUp, SESpeedDown})
        SetSpinRange(speed, c.dipper.GetMinSpeed(), c.dipper.GetMaxSpeed(), speed->GetValue());
    // The speeds are handed over only after their ranges are set, so they carry their adjusted
    // values.
    KeepSentSpeedsOnDevice(SentValues());
    // A fifth of the barrier's travel.
    SEStep->SetMaxValue(0.2 * (c.barrier1.GetShMax() - c.barrier1.GetShMin()));
}

std::vector<TCaptionTarget> TFDippingCtrl::CaptionTargets()
{
    std::vector<TCaptionTarget> targets = TToolWindow::CaptionTargets();
    for (TControl* c : std::initializer_list<TControl*>{GBGeneral, lblNumCycles, lblPlateArea, GBUpperLimit,
                                                        lblUpperLimit, lblSpeedUp, lblWaitWhenUp, GBLowerLimit,
                                                        lblLowerLimit, lblSpeedDown, lblWaitWhenDown, GBDippingMethod})
        targets.push_back(CaptionOf(c));
    targets.push_back(ItemText(CBDippingMethod, 0));
    targets.push_back(ItemText(CBDippingMethod, 1));
    for (TControl* c : std::initializer_list<TControl*>{GBParam, lblStep, lblDelay, BBGo, BBStop})
        targets.push_back(CaptionOf(c));
    return targets;
}

void TFDippingCtrl::LoadValues()
{
    ReadIntegerInto(SENumCycles, "NumCycles");
    ReadIntegerInto(SEPlateArea, "PlateArea");
    ReadFloatInto(SEUpperLimit, "UpperLimit");
    ReadFloatInto(SESpeedUp, "SpeedUp");
    ReadIntegerInto(SEWaitWhenUp, "WaitWhenUp");
    ReadFloatInto(SELowerLimit, "LowerLimit");
    ReadFloatInto(SESpeedDown, "SpeedDown");
    ReadIntegerInto(SEWaitWhenDown, "WaitWhenDown");
    // Only the two known method indices are taken; any other stored number leaves the present
    // choice.
    const int method = IniFile->ReadInteger(Section, "DippingMethod", CBDippingMethod->GetItemIndex());
    if (method == methodConstant || method == methodWithDelay) CBDippingMethod->SetItemIndex(method);
    ReadFloatInto(SEStep, "Step");
    ReadIntegerInto(SEDelay, "Delay");
    // A stored speed shows the speed its code runs.
    ShowSpeedsOfCodes(SentValues());
}

std::vector<TSentValue> TFDippingCtrl::SentValues() const
{
    // The order is fixed: up speed first, then down, each with its group, its caption and the
    // dipper's calibration.
    return {SentSpeed(GBUpperLimit, lblSpeedUp->GetCaption(), SESpeedUp, CalibrateParam.dipper),
            SentSpeed(GBLowerLimit, lblSpeedDown->GetCaption(), SESpeedDown, CalibrateParam.dipper)};
}

void TFDippingCtrl::SaveValues()
{
    IniFile->WriteInteger(Section, "NumCycles", SENumCycles->AsInteger());
    IniFile->WriteInteger(Section, "PlateArea", SEPlateArea->AsInteger());
    IniFile->WriteFloat(Section, "UpperLimit", SEUpperLimit->GetValue());
    // A speed is kept as shown: it converts to the code its drive runs, and one left as it
    // was stays as it was stored.
    IniFile->WriteFloat(Section, "SpeedUp", SESpeedUp->GetValue());
    IniFile->WriteInteger(Section, "WaitWhenUp", SEWaitWhenUp->AsInteger());
    IniFile->WriteFloat(Section, "LowerLimit", SELowerLimit->GetValue());
    IniFile->WriteFloat(Section, "SpeedDown", SESpeedDown->GetValue());
    IniFile->WriteInteger(Section, "WaitWhenDown", SEWaitWhenDown->AsInteger());
    IniFile->WriteInteger(Section, "DippingMethod", CBDippingMethod->GetItemIndex());
    IniFile->WriteFloat(Section, "Step", SEStep->GetValue());
    IniFile->WriteInteger(Section, "Delay", SEDelay->AsInteger());
}

void TFDippingCtrl::CBDippingMethodClick(TObject*)
{
    // Step and delay only take part in a "Dipping with delay" run, so they are greyed otherwise.
    const bool withDelay = CBDippingMethod->GetItemIndex() == methodWithDelay;
    SetEnabledWithColour(SEStep, withDelay);
    SetEnabledWithColour(SEDelay, withDelay);
}

TDippingProgram TFDippingCtrl::Program() const
{
    TDippingProgram p;
    p.NumCycles = SENumCycles->AsInteger();
    p.PlateArea = SEPlateArea->GetValue();
    p.UpperLimit = SEUpperLimit->GetValue();
    p.LowerLimit = SELowerLimit->GetValue();
    p.SpeedUp = SESpeedUp->GetValue();
    p.SpeedDown = SESpeedDown->GetValue();
    p.WaitWhenUp = SEWaitWhenUp->AsInteger();
    p.WaitWhenDown = SEWaitWhenDown->AsInteger();
    p.Stepwise = CBDippingMethod->GetItemIndex() == methodWithDelay;
    p.Step = SEStep->GetValue();
    p.Delay = SEDelay->AsInteger();
    // The dipper's position is read from the device state at the moment Program runs. That lets
    // the script's positioning start from where the dipper actually stands.
    p.DipperPosition = CalibrateParam.dipper.HwToSh(static_cast<int>(DeviceState.dipperPos));
    return p;
}

void TFDippingCtrl::BBGoClick(TObject*)
{
    // The limits are compared by their shown text. Equal limits would give a zero height, so every
    // move would be dropped.
    if (SEUpperLimit->GetText() == SELowerLimit->GetText()) {
        const char* text = "Error: Lower limit equal Upper limit!";
        MessageDlg(GetResString(text, text), mtError, mbOK);
        return;
    }
    // The script window's text is left as it is for a run that cannot start.
    if (!FScriptCtrl || !CheckScriptStart() || !CheckDipperOverTrough()) return;
    TStringList lines;
    for (const std::string& line : MakeDippingScript(Program())) lines.Add(line);
    // The script is loaded first and the script window's own START is then clicked, so the run
    // takes that window's start path and records there.
    FScriptCtrl->SetScript(&lines);
    FScriptCtrl->BBGo->Click();
}

void TFDippingCtrl::BBStopClick(TObject*)
{
    // Without a script window this does nothing.
    if (FScriptCtrl) FScriptCtrl->BBStop->Click();
}

/*
 * Turns the values shown in spin fields into the codes the instrument is sent, and guards a run's
 * start. A TSentValue ties a field to either a drive unit (a speed, scaled by Share) or a count
 * function. SentDeviceValue converts one, and the checks, the shown speeds and the sent texts all
 * build on it. TRunStart brackets a start between HlProvider.BeginStart and EndStart. Accepted
 * weighs the gathered refusals and the link's state, Send ends the start as sent, and the
 * destructor ends any start still open as unsent. The remaining helpers snap a typed speed to one
 * the drive runs and say why it differs.
 */
#include "zel/core/Sentvalues.h"

#include <algorithm>
#include <cmath>

#include "kvc/KvEdit.h"
#include "platform/base/FloatFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpin.h"
#include "platform/ui/StdCtrls.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clb_motor.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Mainservices.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Simulation.h"

namespace {

// A field's own bounds, never with the standing 0 that AllowedText would offer beside them.
TClbSpan FieldSpan(const TRxSpinEdit* Edit) { return {Edit->GetMinValue(), Edit->GetMaxValue(), false}; }

std::string AllowedText(const TRxSpinEdit* Edit, const TClbSpan& Allowed)
{
    const std::string span = Edit->BoundsText(Allowed.Low, Allowed.High);
    // A span that admits a standing drive reads as "0 (standing), or" followed by the field's
    // bounds.
    return Allowed.Standing ? "0 (standing), or " + span : span;
}

}  // namespace

// The caption names the field in refusals as group and label, e.g. a group "Barrier 1" with label
// "Speed" gives "Barrier 1.Speed"; no count function is set.
TSentValue SentSpeed(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    return {Edit, Trim(Group->GetCaption()) + "." + Label, &Unit, nullptr, Share};
}

// A counted value carries no drive unit, so SentDeviceValue takes its count path.
TSentValue SentCount(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit,
                     std::function<double(double)> Count)
{
    return {Edit, Trim(Group->GetCaption()) + "." + Label, nullptr, std::move(Count)};
}

// True with Device set when the shown value converts. A field with neither a unit nor a count
// function, or no field at all, is false. Refusal is written only when given and only on failure.
bool SentDeviceValue(const TSentValue& Value, std::int32_t& Device, std::string* Refusal)
{
    if (!Value.Edit) return false;
    const double shown = Value.Edit->GetValue();
    TClbSpan allowed;
    bool sent = false;
    // A speed is converted as the drive sees it: the shown value and the field's bounds are
    // multiplied by Share. With Share 2, a shown 5 in a field of 1..10 is checked as 10 within
    // 2..20.
    if (Value.Speed) {
        const TClbSpan field = FieldSpan(Value.Edit);
        sent = ClbSpeedToCode(*Value.Speed, shown * Value.Share,
                              {field.Low * Value.Share, field.High * Value.Share, false}, Device, &allowed);
        // The allowed span comes back in the drive's units and is divided by Share to read in the
        // field's units again.
        allowed.Low /= Value.Share;
        allowed.High /= Value.Share;
    } else if (Value.Count)
        sent = ClbValueToCount(shown, FieldSpan(Value.Edit), Value.Count(shown), Device, &allowed);
    if (!sent && Refusal) {
        static const char* const Must = "must be within";
        static const char* const Correct = "cannot be sent as shown. Please, correct the value and try again.";
        *Refusal = Value.Caption + " " + GetResString(Must, Must) + " " + AllowedText(Value.Edit, allowed) + ": " +
                   Value.Edit->GetText() + " " + GetResString(Correct, Correct);
    }
    return sent;
}

// Stops at the first value that cannot be sent, with one box for it; an empty list passes.
bool CheckSentValues(const std::vector<TSentValue>& Values)
{
    for (const TSentValue& value : Values) {
        std::int32_t device = 0;
        std::string refusal;
        if (SentDeviceValue(value, device, &refusal)) continue;
        Application->MessageBox(refusal, Application->Title, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// The field's Name stands for its caption here. A speed that cannot be sent goes to the provider
// as a refusal, and the code returned is 0.
std::int32_t FieldSpeedCode(TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    std::int32_t code = 0;
    std::string refusal;
    if (SentDeviceValue({Edit, Edit->Name, &Unit, nullptr, Share}, code, &refusal)) return code;
    // Never a speed held at the drive's end: the start it belongs to sends nothing.
    HlProvider.Refuse(refusal);
    return 0;
}

// Rounds the count of the field's value to the nearest code without any range check.
std::int32_t FieldCount(const TRxSpinEdit* Edit, const std::function<double(double)>& Count)
{
    return NearestInt32(Count(Edit->GetValue()));
}

// ---- A run's start ----

TRunStart::TRunStart(TStartRoad Road) : FRoad(Road) { HlProvider.BeginStart(); }

// A start left without Send or a refusal is ended unsent, so nothing gathered in it goes out.
TRunStart::~TRunStart()
{
    if (!FEnded) HlProvider.EndStart(false);
}

// Each refusal is put on its own line, and the closing sentence comes once, below them all.
std::string RefusedStartText(const std::vector<std::string>& Refusals)
{
    static const char* const NothingStarted = "Nothing was sent and nothing started.";
    std::string text;
    for (const std::string& refusal : Refusals) text += refusal + "\n";
    return text + GetResString(NothingStarted, NothingStarted);
}

std::string NotConnectedText()
{
    static const char* const NotConnected = "The instrument is not connected: nothing was sent and nothing started.";
    static const char* const Connect = "Connect it with";
    static const char* const Again = "then try again.";
    return GetResString(NotConnected, NotConnected) + "\n" + GetResString(Connect, Connect) + " " +
           ConnectCommandPath() + ", " + GetResString(Again, Again);
}

// Empty when the link can take the start. A simulated instrument plays a run's start but refuses a
// direct command. Disconnected, and any state not listed, falls through to the not-connected box.
std::string LinkRefusal(TStartRoad Road)
{
    static const char* const NotAnswering = "The instrument is not answering: nothing was sent and nothing started.";
    static const char* const Reconnecting =
        "The connection to the instrument is being made again and the instrument has not answered yet: nothing was "
        "sent and nothing started.";
    static const char* const Again = "Try again once the status bar reads Connected.";
    static const char* const Simulating =
        "The program is simulating the instrument: nothing was sent to the instrument and nothing moved.";
    static const char* const SwitchOff = "To command the instrument, switch Simulate off and connect it.";
    // The link's state is asked now, not a flag kept from its last report: a line the
    // operator or the port took down a moment ago reads as down.
    switch (LinkStatus.State()) {
    case TLinkState::Connected:
        return {};
    case TLinkState::Simulated:
        if (Road == TStartRoad::Run) return {};
        return GetResString(Simulating, Simulating) + "\n" + GetResString(SwitchOff, SwitchOff);
    case TLinkState::Silent:
        return GetResString(NotAnswering, NotAnswering) + "\n" + GetResString(Again, Again);
    case TLinkState::Reconnecting:
        return GetResString(Reconnecting, Reconnecting) + "\n" + GetResString(Again, Again);
    case TLinkState::Disconnected:
        break;
    }
    return NotConnectedText();
}

namespace {

void TellRefusal(const std::string& Text) { Application->MessageBox(Text, Application->Title, MB_OK | MB_ICONERROR); }

}  // namespace

// Asks on the command road, so a simulated instrument refuses here too.
bool CheckInstrumentConnected()
{
    const std::string refusal = LinkRefusal(TStartRoad::Command);
    if (refusal.empty()) return true;
    TellRefusal(refusal);
    return false;
}

std::string DipperAwayText(const std::string& Away)
{
    static const char* const NotOver = "not over the trough: the substrate would not pass through the film.";
    static const char* const NothingStarted = "Nothing was sent and nothing started.";
    static const char* const BringBack =
        "Turn it back over the trough with Calibrate Device > LBL > Rotate to cell 0 > Go, then press START again.";
    return GetResString("The dipper stands", "The dipper stands") + " " + Away + ", " + GetResString(NotOver, NotOver) +
           " " + GetResString(NothingStarted, NothingStarted) + "\n" + GetResString(BringBack, BringBack);
}

// A plain trough has no dipper platform to check. Otherwise the calibration and the reported
// positions decide, and a non-empty text says where the dipper stands.
bool CheckDipperOverTrough()
{
    if (DeviceType == dtTrough) return true;
    TCalibrateParam& clb = CalibrateParam;
    const std::string away =
        DipperAwayFromTrough(clb.revolver, clb.dipperRotator, static_cast<std::int32_t>(DeviceState.dipperRotatorPos),
                             static_cast<std::int32_t>(DeviceState.revolverPos));
    if (away.empty()) return true;
    Application->MessageBox(DipperAwayText(away), Application->Title, MB_OK | MB_ICONERROR);
    return false;
}

// Without a reason from the simulation, the box starts at "Nothing was sent".
std::string NotSimulatedText(TProcessKind Process)
{
    static const char* const NothingStarted = "Nothing was sent and nothing started.";
    static const char* const SwitchOff = "To run it, switch Simulate off and connect the instrument.";
    const char* reason = TSimulation::NotPlayedReason(Process);
    const std::string why = reason ? GetResString(reason, reason) + " " : std::string();
    return why + GetResString(NothingStarted, NothingStarted) + "\n" + GetResString(SwitchOff, SwitchOff);
}

std::string ScriptNotSimulatedText() { return NotSimulatedText(pkScript); }

// Refuses only when the instrument is simulated and the simulation gives a reason not to play
// Process; the box is shown here.
bool SimulationRefuses(TProcessKind Process)
{
    if (!SimulatesInstrument() || !TSimulation::NotPlayedReason(Process)) return false;
    Application->MessageBox(NotSimulatedText(Process), Application->Title, MB_OK | MB_ICONERROR);
    return true;
}

// The simulation's refusal comes first, with its own box, before the connection is asked.
bool CheckScriptStart()
{
    if (SimulationRefuses(pkScript)) return false;
    return CheckInstrumentConnected();
}

// After a box, Accepted stays false, so repeated calls never show it twice. After a successful
// Send it stays true. Drive refusals are weighed before the other refusals, and those before the
// link.
bool TRunStart::Accepted()
{
    if (FTold) return false;
    if (FEnded) return true;
    if (const unsigned drives = HlProvider.StartRefusedDrives()) {
        // Drives a run owns: told with the rest of the press, once it is over, in one box
        // that already says nothing was sent.
        TellRefusedDrives(RunningProcess(), drives, HlProvider.StartRefusals());
        FTold = true;
        FEnded = true;
        HlProvider.EndStart(false);
        return false;
    }
    std::string text;
    if (!HlProvider.StartRefusals().empty())
        text = RefusedStartText(HlProvider.StartRefusals());
    else
        text = LinkRefusal(FRoad);
    if (text.empty()) return true;
    FTold = true;
    // The start is over before the box: what other windows send while it is open goes out
    // as they send it, and nothing of this start does.
    FEnded = true;
    HlProvider.EndStart(false);
    Application->MessageBox(text, Application->Title, MB_OK | MB_ICONERROR);
    return false;
}

// Already ended, or refused, sends nothing. EndStart(true) failing means the link lost the start
// after it was accepted.
bool TRunStart::Send()
{
    if (!Accepted() || FEnded) return false;
    FEnded = true;
    if (HlProvider.EndStart(true)) return true;
    // Accepted a moment ago, the link cannot take it now (the port failed, the instrument
    // went silent while the run was being prepared): nothing of the start went out.
    FTold = true;
    const std::string refusal = LinkRefusal(FRoad);
    // A link that still reads connected although EndStart failed is told as not connected.
    TellRefusal(refusal.empty() ? NotConnectedText() : refusal);
    return false;
}

// The commands are gathered inside the start and go out together only if Send succeeds. An
// exception from Commands leaves the destructor to end the start unsent.
bool SendAsStart(const std::function<void()>& Commands)
{
    TRunStart start;
    Commands();
    return start.Send();
}

// The drive's whole speed range is the allowed span, and no refusal text is made.
bool DriveSpeedCode(TMotor& Unit, double Speed, std::int32_t& Code, double Share)
{
    return ClbSpeedToCode(Unit, Speed * Share, {Unit.GetMinSpeed(), Unit.GetMaxSpeed(), false}, Code);
}

// Zero, negative or NaN speeds give 0. Other speeds are clamped into the drive's range first, and
// a failed conversion still leaves 0.
std::int32_t HeldSpeedCode(TMotor& Unit, double Speed)
{
    std::int32_t code = 0;
    if (!(Speed > 0)) return 0;
    DriveSpeedCode(Unit, std::clamp(Speed, Unit.GetMinSpeed(), Unit.GetMaxSpeed()), code);
    return code;
}

// Code and CodeSpeed are written only when both directions convert, CodeSpeed holding the value
// the code runs at.
bool ConversionSpeedCode(std::uint32_t Conversion, double Speed, std::int32_t& Code, double& CodeSpeed)
{
    std::int32_t code = 0;
    if (!ClbToDevice(Conversion, Speed, code) || !ClbValueOfDevice(Conversion, code, CodeSpeed)) return false;
    Code = code;
    return true;
}

// Divides by Share so the drive's speed reads in the field's units.
double CodeSpeed(TMotor& Unit, double Code, double Share) { return Unit.CodeToSpeed(Code) / Share; }

double ShownSpeedOfCode(const TRxSpinEdit* Edit, TMotor& Unit, double Code, double Share)
{
    // The field reads its value back from its text, at its decimals; the shown value is the
    // one of those that converts back to Code. The shown value also stays within the
    // drive's speeds: the slowest speed shown a hair below itself would read as a rate the
    // drive does not run.
    const double step = std::pow(10.0, -Edit->GetDecimal());
    // With one decimal, step is 0.1, and a code running at 2.46 shows as 2.5; then 2.5, 2.6 and
    // 2.4 are tried in that order.
    const double shown = std::round(CodeSpeed(Unit, Code, Share) / step) * step;
    // The slack allows for rounding in the min and max comparisons, scaled to the drive's top
    // speed.
    const double slack = 1e-9 * Unit.GetMaxSpeed();
    for (const double candidate : {shown, shown + step, shown - step}) {
        const double speed = candidate * Share;
        if (Unit.SpeedToCode(speed) == Code && speed >= Unit.GetMinSpeed() - slack &&
            speed <= Unit.GetMaxSpeed() + slack)
            return candidate;
    }
    // When no candidate converts back to Code within the range, the rounded speed is shown anyway.
    return shown;
}

std::string DriveInSteps(const TMotor& Unit, double Share)
{
    // The drive as the operator knows it, and how it runs.
    static const std::pair<const char*, const char*> Drives[] = {
        {"barrier1", "barrier 1 runs"},
        {"barrier2", "barrier 2 runs"},
        {"dipper", "the dipper runs"},
        {"doser", "the doser runs"},
        {"doser2", "doser 2 runs"},
        {"tape", "the tape runs"},
        {"rotatingBarrier", "the rotating barrier runs"},
        {"diskDipper", "the disk runs"},
        {"cylDipper", "the cylinder runs"},
        {"perilstaticPump", "the pump runs"},
    };
    // A drive name not in the table keeps this generic text.
    std::string drive = "the drive runs";
    // A pair of barriers closing together.
    if (Share != 1 && (Unit.GetName() == "barrier1" || Unit.GetName() == "barrier2"))
        drive = "the barriers run";
    else
        for (const auto& [name, text] : Drives)
            if (Unit.GetName() == name) drive = text;
    // The whole sentence is looked up as one resource string.
    const std::string text = drive + " in steps here";
    return GetResString(text.c_str(), text.c_str());
}

void KeepOnDeviceSpeed(TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    const double typed = Edit->GetValue();
    // A typed 0 stands when the field's minimum is 0, and it is left untouched.
    if (typed == 0 && Edit->GetMinValue() == 0) return;
    // The speeds the field takes and its drive runs.
    const double low = std::max(Unit.GetMinSpeed() / Share, Edit->GetMinValue() > 0 ? Edit->GetMinValue() : 0.0);
    // The field's maximum bounds the speed only when the field has a real range; a field whose
    // minimum is not below its maximum yields to the drive's top speed.
    const double high = Edit->GetMinValue() < Edit->GetMaxValue()
                            ? std::min(Unit.GetMaxSpeed() / Share, Edit->GetMaxValue())
                            : Unit.GetMaxSpeed() / Share;
    // Clamping before normalizing keeps the drive from being asked a speed outside low..high.
    double speed = std::clamp(typed, low, high) * Share;
    Unit.NormalizeSpeed(&speed);
    const double shown = ShownSpeedOfCode(Edit, Unit, Unit.SpeedToCode(speed), Share);
    const std::string speeds = Edit->BoundsText(low, high);
    const std::string range = Edit->GetMinValue() == 0 ? "Range: 0 (standing), or " + speeds : "Range: " + speeds;
    // Out of range, the field shows the speed it runs at with the range. In range but between two
    // runnable speeds, it shows the typed and running values together.
    if (typed < low || typed > high)
        Edit->ShowValue(shown, range);
    else if (shown != typed)
        // Within its range, on a speed between two the drive runs: what was typed and
        // what runs, and why.
        Edit->ShowValue(
            shown, Trim(Edit->GetText()) + " runs as " + Edit->ValueText(shown) + ": " + DriveInSteps(Unit, Share));
}

void TellRunSpeed(KVC::TKvEdit* Edit, const std::string& Typed, const TMotor& Unit)
{
    // Only a confirmed entry whose typed text parses and differs from the value kept gets a note.
    if (!Edit || !Edit->Confirming()) return;
    double typed = 0;
    if (!TryStrToFloat(Trim(Typed), typed) || Edit->GetValueFloat() == typed) return;
    Edit->TellChanged(Trim(Typed) + " runs as " + Trim(Edit->GetText()) + ": " + DriveInSteps(Unit));
}

// Replaces each field's OnExit with KeepOnDeviceSpeed at the default share.
void KeepSpeedsOnDevice(std::initializer_list<std::pair<TRxSpinEdit*, TMotor*>> Speeds)
{
    for (const auto& [edit, unit] : Speeds)
        edit->OnExit = [edit = edit, unit = unit](TObject*) { KeepOnDeviceSpeed(edit, *unit); };
}

// Only speed entries are hooked, each with its own share; counted fields keep their OnExit.
void KeepSentSpeedsOnDevice(const std::vector<TSentValue>& Values)
{
    for (const TSentValue& value : Values)
        if (value.Speed)
            value.Edit->OnExit = [edit = value.Edit, unit = value.Speed, share = value.Share](TObject*) {
                KeepOnDeviceSpeed(edit, *unit, share);
            };
}

void ShowSpeedsOfCodes(const std::vector<TSentValue>& Values)
{
    for (const TSentValue& value : Values) {
        std::int32_t code = 0;
        // Stored values, not the operator's entries: shown as they run, without a mark.
        if (value.Speed && SentDeviceValue(value, code) && code != 0)
            value.Edit->SetValue(ShownSpeedOfCode(value.Edit, *value.Speed, code, value.Share));
    }
}

double SentValueOf(const TSentValue& Value)
{
    std::int32_t code = 0;
    // A speed that converts to a non-zero code is read back as the speed the code runs at;
    // anything else is the field's value.
    if (Value.Speed && SentDeviceValue(Value, code) && code != 0) return CodeSpeed(*Value.Speed, code, Value.Share);
    return Value.Edit->GetValue();
}

std::string SentValueText(const TSentValue& Value)
{
    const double sent = SentValueOf(Value);
    // Six decimals more tell apart any two codes a field of a whole unit's range holds.
    constexpr int MoreDecimals = 6;
    const int decimals = Value.Edit->GetValueType() == vtInteger ? 0 : Value.Edit->GetDecimal();
    // The fewest decimals that hold the sent value are used. With 2 decimals and a sent 1.2345, 2
    // and 3 fall short and 4 prints "1.2345".
    for (int d = decimals; d < decimals + MoreDecimals; ++d) {
        const double step = std::pow(10.0, -d);
        if (std::fabs(std::round(sent / step) * step - sent) <= 1e-9 * std::max(1.0, std::fabs(sent)))
            return d == decimals ? Value.Edit->ValueText(sent) : FloatToStrF(sent, ffFixed, 18, d);
    }
    return FloatToStrF(sent, ffFixed, 18, decimals + MoreDecimals);
}

std::int32_t MoveCount(double Count)
{
    // The size of the count, rounded, and at least 1: a count of -0.3 rounds to 0 and becomes 1.
    const std::int32_t count = NearestInt32(std::fabs(Count));
    return std::max<std::int32_t>(count, 1);
}

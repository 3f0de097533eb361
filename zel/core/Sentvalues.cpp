#include "zel/core/Sentvalues.h"

#include <algorithm>
#include <cmath>

#include "platform/base/FloatFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpin.h"
#include "platform/ui/StdCtrls.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clb_motor.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Common.h"

namespace {

TClbSpan FieldSpan(const TRxSpinEdit* Edit) { return {Edit->GetMinValue(), Edit->GetMaxValue(), false}; }

std::string AllowedText(const TRxSpinEdit* Edit, const TClbSpan& Allowed)
{
    const std::string span = Edit->BoundsText(Allowed.Low, Allowed.High);
    return Allowed.Standing ? "0 (standing), or " + span : span;
}

}  // namespace

TSentValue SentSpeed(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    return {Edit, Trim(Group->GetCaption()) + "." + Label, &Unit, nullptr, Share};
}

TSentValue SentCount(const TGroupBox* Group, const std::string& Label, TRxSpinEdit* Edit,
                     std::function<double(double)> Count)
{
    return {Edit, Trim(Group->GetCaption()) + "." + Label, nullptr, std::move(Count)};
}

bool SentDeviceValue(const TSentValue& Value, std::int32_t& Device, std::string* Refusal)
{
    if (!Value.Edit) return false;
    const double shown = Value.Edit->GetValue();
    TClbSpan allowed;
    bool sent = false;
    if (Value.Speed) {
        const TClbSpan field = FieldSpan(Value.Edit);
        sent = ClbSpeedToCode(*Value.Speed, shown * Value.Share,
                              {field.Low * Value.Share, field.High * Value.Share, false}, Device, &allowed);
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

std::int32_t FieldSpeedCode(TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    std::int32_t code = 0;
    if (SentDeviceValue({Edit, {}, &Unit, nullptr, Share}, code)) return code;
    const double shown = Edit->GetValue() * Share;
    if (!(shown > 0)) return 0;
    return DoubleToInt32(Unit.SpeedToCode(std::clamp(shown, Unit.GetMinSpeed(), Unit.GetMaxSpeed())));
}

std::int32_t FieldCount(const TRxSpinEdit* Edit, const std::function<double(double)>& Count)
{
    return NearestInt32(Count(Edit->GetValue()));
}

bool DriveSpeedCode(TMotor& Unit, double Speed, std::int32_t& Code, double Share)
{
    return ClbSpeedToCode(Unit, Speed * Share, {Unit.GetMinSpeed(), Unit.GetMaxSpeed(), false}, Code);
}

std::int32_t HeldSpeedCode(TMotor& Unit, double Speed)
{
    std::int32_t code = 0;
    if (!(Speed > 0)) return 0;
    DriveSpeedCode(Unit, std::clamp(Speed, Unit.GetMinSpeed(), Unit.GetMaxSpeed()), code);
    return code;
}

bool ConversionSpeedCode(std::uint32_t Conversion, double Speed, std::int32_t& Code, double& CodeSpeed)
{
    std::int32_t code = 0;
    if (!ClbToDevice(Conversion, Speed, code) || !ClbValueOfDevice(Conversion, code, CodeSpeed)) return false;
    Code = code;
    return true;
}

double CodeSpeed(TMotor& Unit, double Code, double Share) { return Unit.CodeToSpeed(Code) / Share; }

double ShownSpeedOfCode(const TRxSpinEdit* Edit, TMotor& Unit, double Code, double Share)
{
    // The field reads its value back from its text, at its decimals; the shown value is the
    // one of those that converts back to Code. The shown value also stays within the
    // drive's speeds: the slowest speed shown a hair below itself would read as a rate the
    // drive does not run.
    const double step = std::pow(10.0, -Edit->GetDecimal());
    const double shown = std::round(CodeSpeed(Unit, Code, Share) / step) * step;
    const double slack = 1e-9 * Unit.GetMaxSpeed();
    for (const double candidate : {shown, shown + step, shown - step}) {
        const double speed = candidate * Share;
        if (Unit.SpeedToCode(speed) == Code && speed >= Unit.GetMinSpeed() - slack &&
            speed <= Unit.GetMaxSpeed() + slack)
            return candidate;
    }
    return shown;
}

void KeepOnDeviceSpeed(TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    const double typed = Edit->GetValue();
    if (typed == 0 && Edit->GetMinValue() == 0) return;
    double speed = typed * Share;
    Unit.NormalizeSpeed(&speed);
    const double shown = ShownSpeedOfCode(Edit, Unit, Unit.SpeedToCode(speed), Share);
    if (shown != typed) Edit->SetValue(shown);
    const double low = Unit.GetMinSpeed() / Share, high = Unit.GetMaxSpeed() / Share;
    if (typed >= low && typed <= high) return;
    const std::string speeds = Edit->BoundsText(low, high);
    Edit->ShowRange(Edit->GetMinValue() == 0 ? "Range: 0 (standing), or " + speeds : "Range: " + speeds);
}

void KeepSpeedsOnDevice(std::initializer_list<std::pair<TRxSpinEdit*, TMotor*>> Speeds)
{
    for (const auto& [edit, unit] : Speeds)
        edit->OnExit = [edit = edit, unit = unit](TObject*) { KeepOnDeviceSpeed(edit, *unit); };
}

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
        if (value.Speed && SentDeviceValue(value, code) && code != 0)
            value.Edit->SetValue(ShownSpeedOfCode(value.Edit, *value.Speed, code, value.Share));
    }
}

double SentValueOf(const TSentValue& Value)
{
    std::int32_t code = 0;
    if (Value.Speed && SentDeviceValue(Value, code) && code != 0) return CodeSpeed(*Value.Speed, code, Value.Share);
    return Value.Edit->GetValue();
}

std::string SentValueText(const TSentValue& Value)
{
    const double sent = SentValueOf(Value);
    // Six decimals more tell apart any two codes a field of a whole unit's range holds.
    constexpr int MoreDecimals = 6;
    const int decimals = Value.Edit->GetValueType() == vtInteger ? 0 : Value.Edit->GetDecimal();
    for (int d = decimals; d < decimals + MoreDecimals; ++d) {
        const double step = std::pow(10.0, -d);
        if (std::fabs(std::round(sent / step) * step - sent) <= 1e-9 * std::max(1.0, std::fabs(sent)))
            return d == decimals ? Value.Edit->ValueText(sent) : FloatToStrF(sent, ffFixed, 18, d);
    }
    return FloatToStrF(sent, ffFixed, 18, decimals + MoreDecimals);
}

std::int32_t MoveCount(double Count)
{
    const std::int32_t count = NearestInt32(std::fabs(Count));
    return std::max<std::int32_t>(count, 1);
}

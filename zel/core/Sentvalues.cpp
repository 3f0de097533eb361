#include "zel/core/Sentvalues.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpin.h"
#include "platform/ui/StdCtrls.h"
#include "zel/core/Clb_bound.h"
#include "zel/core/Clb_motor.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"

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

void ShowSnappedValue(const TSentValue& Value, double Shown)
{
    if (!Value.Edit) return;
    TRxSpinEdit* edit = Value.Edit;
    TClbSpan range = FieldSpan(edit);
    if (Value.Speed && range.Low == 0) range = {Value.Speed->GetMinSpeed() / Value.Share, range.High, true};
    edit->ShowValue(Shown, "Range: " + AllowedText(edit, range));
}

std::int32_t FieldSpeedCode(TRxSpinEdit* Edit, TMotor& Unit, double Share)
{
    std::int32_t code = 0;
    std::string refusal;
    if (SentDeviceValue({Edit, Edit->Name, &Unit, nullptr, Share}, code, &refusal)) return code;
    // Never a speed held at the drive's end: the start it belongs to sends nothing.
    HlProvider.Refuse(refusal);
    return 0;
}

std::int32_t FieldCount(const TRxSpinEdit* Edit, const std::function<double(double)>& Count)
{
    return NearestInt32(Count(Edit->GetValue()));
}

// ---- A run's start ----

TRunStart::TRunStart() { HlProvider.BeginStart(); }

TRunStart::~TRunStart()
{
    if (!FEnded) HlProvider.EndStart(false);
}

std::string RefusedStartText(const std::vector<std::string>& Refusals)
{
    static const char* const NothingStarted = "Nothing was sent and nothing started.";
    std::string text;
    for (const std::string& refusal : Refusals) text += refusal + "\n";
    return text + GetResString(NothingStarted, NothingStarted);
}

bool TRunStart::Accepted()
{
    if (FTold) return false;
    if (FEnded || HlProvider.StartRefusals().empty()) return true;
    FTold = true;
    const std::string text = RefusedStartText(HlProvider.StartRefusals());
    // The start is over before the box: what other windows send while it is open goes out
    // as they send it, and nothing of this start does.
    FEnded = true;
    HlProvider.EndStart(false);
    Application->MessageBox(text, Application->Title, MB_OK | MB_ICONERROR);
    return false;
}

bool TRunStart::Send()
{
    if (!Accepted() || FEnded) return false;
    FEnded = true;
    return HlProvider.EndStart(true);
}

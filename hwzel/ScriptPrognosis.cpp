#include "hwzel/ScriptPrognosis.h"

#include <cmath>

#include "hwzel/ZelComPacketSenderThread.h"
#include "hwzel/ZelCommandSet.h"

namespace {

// Which field a word moves, in which sense, and which prognosis speed its time uses.
enum class TField { None, Barrier1, Barrier2, Dipper, Doser, Rotator, Revolver };

struct TMoveRule {
    TPrognosisEffect Effect;
    TField Field;
    int Sense;
    double TZelCommandSet::*Speed;
};

// Every speed is per minute, as the program's calibration converts it: a move of the
// barriers, the dipper or the doser in mm (ml) per minute, a turn in degrees per minute.
constexpr double SecondsPerMinute = 60;

const TMoveRule MoveRules[] = {
    {TPrognosisEffect::Barrier1Plus, TField::Barrier1, 1, &TZelCommandSet::PrognosisBarrier1Speed},
    {TPrognosisEffect::Barrier1Minus, TField::Barrier1, -1, &TZelCommandSet::PrognosisBarrier1Speed},
    {TPrognosisEffect::Barrier2Plus, TField::Barrier2, 1, &TZelCommandSet::PrognosisBarrier2Speed},
    {TPrognosisEffect::Barrier2Minus, TField::Barrier2, -1, &TZelCommandSet::PrognosisBarrier2Speed},
    {TPrognosisEffect::DipperPlus, TField::Dipper, 1, &TZelCommandSet::PrognosisDipperSpeed},
    {TPrognosisEffect::DipperMinus, TField::Dipper, -1, &TZelCommandSet::PrognosisDipperSpeed},
    {TPrognosisEffect::DoserPlus, TField::Doser, 1, &TZelCommandSet::PrognosisDoserSpeed},
    {TPrognosisEffect::DoserMinus, TField::Doser, -1, &TZelCommandSet::PrognosisDoserSpeed},
    {TPrognosisEffect::RotatorPlus, TField::Rotator, 1, &TZelCommandSet::PrognosisRotationSpeed},
    {TPrognosisEffect::RotatorMinus, TField::Rotator, -1, &TZelCommandSet::PrognosisRotationSpeed},
    {TPrognosisEffect::RevolverPlus, TField::Revolver, 1, &TZelCommandSet::PrognosisRotationSpeed},
    {TPrognosisEffect::RevolverMinus, TField::Revolver, -1, &TZelCommandSet::PrognosisRotationSpeed},
};

// Seconds of a travel at a per-minute speed; time passes whichever way a drive goes.
double TravelSeconds(double Travel, double Speed) { return SecondsPerMinute * std::fabs(Travel / Speed); }

double& FieldOf(TScriptPrognosisStatus& Record, TField Field)
{
    switch (Field) {
    case TField::Barrier1:
        return Record.barrier1Pos;
    case TField::Barrier2:
        return Record.barrier2Pos;
    case TField::Dipper:
        return Record.dipperPos;
    case TField::Doser:
        return Record.doserPos;
    case TField::Rotator:
        return Record.dipperRotatorAngle;
    case TField::Revolver:
        return Record.revolverAngle;
    case TField::None:
        break;
    }
    return Record.time;
}

}  // namespace

TScriptPrognosis::TScriptPrognosis(TZelComPacketSenderThread& Thread, TZelCommandSet& Set) : FThread(Thread), FSet(Set)
{
}

double TScriptPrognosis::TurnSeconds(double Degrees) const
{
    const double Speed = FSet.PrognosisRotationSpeed;
    return Speed == 0 ? 0 : TravelSeconds(Degrees, Speed);
}

void TScriptPrognosis::Step(TPrognosisEffect Effect, double First, double Second)
{
    TCustomComPacketSenderThread& Base = FThread;
    if (!Base.ScriptMode() || !FSet.PrognosisOn || !FSet.Prognosis) return;
    TScriptPrognosisStatus& Record = *FSet.Prognosis;
    switch (Effect) {
    case TPrognosisEffect::Pause:
    case TPrognosisEffect::Delay:
        Record.time += First;
        break;
    case TPrognosisEffect::Cell: {
        if (FSet.PrognosisRotationSpeed == 0) return;
        // First and Second are the angles of the two targets the program answered (the
        // cell contract, hwzel.h): each platform turns from its predicted angle to its
        // target, one after the other, at the rotation speed.
        const double Degrees = std::fabs(First - Record.dipperRotatorAngle) + std::fabs(Second - Record.revolverAngle);
        Record.dipperRotatorAngle = First;
        Record.revolverAngle = Second;
        Record.time += TurnSeconds(Degrees);
        break;
    }
    case TPrognosisEffect::None:
        return;
    default: {
        const TMoveRule* Rule = nullptr;
        for (const TMoveRule& R : MoveRules)
            if (R.Effect == Effect) Rule = &R;
        if (!Rule) return;
        const double Speed = FSet.*(Rule->Speed);
        // A speed of 0 (not set, or set by a direct line) leaves the move unpredicted.
        if (Speed == 0) return;
        FieldOf(Record, Rule->Field) += Rule->Sense * First;
        Record.time += TravelSeconds(First, Speed);
        break;
    }
    }
    // A step of a script stopped meanwhile belongs to no run: the window may already be
    // predicting the next script.
    if (Base.Aborted()) return;
    // A dry run races through its lines: each step waits until the window has copied
    // the record, so no step is lost or read half-written. A real run moves at the
    // drives' pace and only tells.
    if (FSet.ExecuteCommands)
        Base.PostNotify(hlnScriptPrognosis, 0);
    else
        Base.SendNotify(hlnScriptPrognosis, 0);
}

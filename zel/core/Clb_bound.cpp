#include "Clb_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Calibrateparam.h"
#include "Clbmath.h"
#include "hwzel/hwzel.h"

namespace {

// How a code's value meets its unit.
enum class TKind : std::uint8_t {
    Position,       // an absolute drive position: inside the drive's travel
    Travel,         // a move or a level from the drive's zero: 0 up to the travel's length
    Speed,          // 0 up to the drive's top speed
    Pressure,       // a surface pressure the balance can read
    PressureRange,  // a width of pressure: 0 up to the balance's span
    Turn,           // a turn of a platform by 0 to 360 degrees
    Area,           // a film area the barriers can make
};

TCalibrateParam& Clb() { return CalibrateParam; }

struct TEntry {
    std::uint32_t Code;
    TKind Kind;
    const char* Quantity;
    TMotor* (*Motor)();
    TClbBallance* (*Balance)();
};

TMotor* Barrier1() { return &Clb().barrier1; }
TMotor* Dipper() { return &Clb().dipper; }
TMotor* Doser() { return &Clb().doser; }
TMotor* Doser2() { return &Clb().doser2; }
TMotor* Tape() { return &Clb().tape; }
TMotor* RotatingBarrier() { return &Clb().rotatingBarrier; }
TMotor* DiskDipper() { return &Clb().diskDipper; }
TMotor* CylDipper() { return &Clb().cylDipper; }
TMotor* Pump() { return &Clb().perilstaticPump; }
TMotor* DipperRotator() { return &Clb().dipperRotator; }
TMotor* Revolver() { return &Clb().revolver; }
TClbBallance* Balance() { return &Clb().ballance; }
TClbBallance* DoserBalance() { return &Clb().doserBallance; }

// Every code the program converts through a calibration unit, with the unit the windows
// use for the same words, so that a value means the same in a window and in a script.
const TEntry Entries[] = {
    {hlnConvFBSensetivity, TKind::Pressure, "feedback sensitivity", nullptr, Balance},
    {hlnConvFBLimitUp, TKind::Speed, "barrier speed", Barrier1, nullptr},
    {hlnConvFBLimitDown, TKind::Speed, "barrier speed", Barrier1, nullptr},
    {hlnConvBarrierSpeed, TKind::Speed, "barrier speed", Barrier1, nullptr},
    {hlnConvDipperSpeed, TKind::Speed, "dipper speed", Dipper, nullptr},
    {hlnConvDipperDistance, TKind::Travel, "dipper travel", Dipper, nullptr},
    {hlnConvBarrierPosition, TKind::Position, "barrier position", Barrier1, nullptr},
    {hlnConvTroughArea, TKind::Area, "trough area", Barrier1, nullptr},
    {hlnConvPressure, TKind::Pressure, "surface pressure", nullptr, Balance},
    {hlnConvDipperRotatorAngle, TKind::Turn, "dipper rotator angle", DipperRotator, nullptr},
    {hlnConvRevolverAngle, TKind::Turn, "revolver angle", Revolver, nullptr},
    // Both turning drives take the one rotation speed, in the revolver's unit.
    {hlnConvRotationSpeed, TKind::Speed, "rotation speed", Revolver, nullptr},
    {hlnConvClosingBarrierSpeed, TKind::Speed, "barrier speed", Barrier1, nullptr},
    {hlnConvDoserDistance, TKind::Travel, "doser travel", Doser, nullptr},
    {hlnConvTapeSpeed, TKind::Speed, "tape speed", Tape, nullptr},
    {hlnConvDoserSpeed, TKind::Speed, "doser speed", Doser, nullptr},
    {hlnConvDoserPressure, TKind::Pressure, "doser-side surface pressure", nullptr, DoserBalance},
    {hlnConvRotBarrierSpeed, TKind::Speed, "rotating barrier speed", RotatingBarrier, nullptr},
    {hlnConvDipPressure, TKind::Pressure, "dipping pressure", nullptr, Balance},
    {hlnConvDipPressureRange, TKind::PressureRange, "dipping pressure range", nullptr, Balance},
    {hlnConvDosPressure, TKind::Pressure, "doser pressure", nullptr, DoserBalance},
    {hlnConvDosPressureRange, TKind::PressureRange, "doser pressure range", nullptr, DoserBalance},
    {hlnConvDiskSpeed, TKind::Speed, "disk speed", DiskDipper, nullptr},
    {hlnConvCylinderSpeed, TKind::Speed, "cylinder speed", CylDipper, nullptr},
    {hlnConvDoser2Distance, TKind::Travel, "second doser travel", Doser2, nullptr},
    {hlnConvDoser2Speed, TKind::Speed, "second doser speed", Doser2, nullptr},
    {hlnConvDoser2Pressure, TKind::Pressure, "doser-side surface pressure", nullptr, DoserBalance},
    // The feedback's coefficient is a barrier speed code in the deposition feedback window.
    {hlnConvFBPCoeff, TKind::Speed, "feedback coefficient", Barrier1, nullptr},
    {hlnConvPumpVolume, TKind::Position, "pump volume", Pump, nullptr},
    {hlnConvPumpSpeed, TKind::Speed, "pump speed", Pump, nullptr},
};

const TEntry* Find(std::uint32_t Code)
{
    for (const TEntry& entry : Entries)
        if (entry.Code == Code) return &entry;
    return nullptr;
}

constexpr double FullTurn = 360;

// A range of physical values; device ranges are rounded inwards to whole counts.
struct TSpan {
    double Low, High;
};

TSpan Sorted(double A, double B) { return {std::min(A, B), std::max(A, B)}; }

TClbRange Counts(TSpan Span)
{
    // Whole counts inside the span; a span that rounds to nothing holds nothing.
    constexpr double Int32Low = -2147483648.0, Int32High = 2147483647.0;
    const double low = std::clamp(std::ceil(Span.Low), Int32Low, Int32High);
    const double high = std::clamp(std::floor(Span.High), Int32Low, Int32High);
    return {static_cast<std::int64_t>(low), static_cast<std::int64_t>(high)};
}

// A speed code: slower speeds give smaller codes in both of the motor's code forms, so
// the codes run from a standing drive's 0 to the code of the top speed. The windows show
// and read speeds to a thousandth, so the top speed as a window holds it may lie half a
// thousandth above the drive's own, and its code is rounded to the nearest.
TClbRange SpeedCodes(TMotor& Motor)
{
    constexpr double ShownHalfStep = 0.0005;
    const double top = Motor.SpeedToCode(Motor.GetMaxSpeed() + ShownHalfStep);
    return {0, static_cast<std::int64_t>(std::clamp(std::floor(top + 0.5), 0.0, 65535.0))};
}

TSpan TravelLength(TMotor& Motor) { return {0, std::fabs(Motor.GetHwMax() - Motor.GetHwMin())}; }

TSpan BalanceCounts(TClbBallance& Balance) { return Sorted(Balance.GetHwMin(), Balance.GetHwMax()); }

TClbRange DeviceRangeOf(const TEntry& Entry)
{
    switch (Entry.Kind) {
    case TKind::Position:
    case TKind::Area:
        return Counts(Sorted(Entry.Motor()->GetHwMin(), Entry.Motor()->GetHwMax()));
    case TKind::Travel:
        return Counts(TravelLength(*Entry.Motor()));
    case TKind::Speed:
        return SpeedCodes(*Entry.Motor());
    case TKind::Pressure:
        return Counts(BalanceCounts(*Entry.Balance()));
    case TKind::PressureRange: {
        TClbBallance& balance = *Entry.Balance();
        const double span = balance.ShToHwDelta(std::fabs(balance.GetShRange()));
        return Counts(Sorted(0, std::isfinite(span) ? span : 0));
    }
    case TKind::Turn: {
        const double turn = std::fabs(Entry.Motor()->ShToHwDelta(FullTurn));
        return Counts({0, std::isfinite(turn) ? turn : 0});
    }
    }
    return {};
}

// The physical values a kind takes beyond what its device range says: a speed and a
// turn are bounded in their own units (the code saturates), a range cannot be negative.
bool ValueInKind(const TEntry& Entry, double Value)
{
    constexpr double Slack = 1e-9;
    switch (Entry.Kind) {
    case TKind::Speed:
        return Value >= 0 && Value <= Entry.Motor()->GetMaxSpeed() * (1 + Slack) + Slack;
    case TKind::Turn:
        return Value >= 0 && Value <= FullTurn;
    case TKind::PressureRange:
        return Value >= 0 && Value <= std::fabs(Entry.Balance()->GetShRange()) * (1 + Slack) + Slack;
    case TKind::Travel:
        return Value >= 0;
    default:
        return true;
    }
}

double Convert(const TEntry& Entry, double Value)
{
    switch (Entry.Kind) {
    case TKind::Position:
        return Entry.Motor()->ShToHw(Value);
    case TKind::Area:
        return Clb().surface.AreaToPosition(Value);
    case TKind::Travel:
    case TKind::Turn:
        return Entry.Motor()->ShToHwDelta(Value);
    case TKind::Speed:
        return Entry.Motor()->SpeedToCode(Value);
    case TKind::Pressure:
        return Entry.Balance()->SPToHw(Value);
    case TKind::PressureRange:
        return Entry.Balance()->ShToHwDelta(Value);
    }
    return 0;
}

std::string Number(double Value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", Value);
    return text;
}

// The values the operator may give, in the unit's own terms.
std::string AllowedValues(const TEntry& Entry)
{
    TSpan span{0, 0};
    switch (Entry.Kind) {
    case TKind::Position:
        span =
            Sorted(Entry.Motor()->HwToSh(Entry.Motor()->GetHwMin()), Entry.Motor()->HwToSh(Entry.Motor()->GetHwMax()));
        break;
    case TKind::Area:
        span = Sorted(Clb().surface.GetSquareMin(), Clb().surface.GetSquareMax());
        break;
    case TKind::Travel:
        span = {0, std::fabs(Entry.Motor()->HwToShDelta(TravelLength(*Entry.Motor()).High))};
        break;
    case TKind::Speed:
        span = {0, Entry.Motor()->GetMaxSpeed()};
        break;
    case TKind::Pressure:
        span = Sorted(Entry.Balance()->HwToSP(Entry.Balance()->GetHwMin(), false),
                      Entry.Balance()->HwToSP(Entry.Balance()->GetHwMax(), false));
        break;
    case TKind::PressureRange:
        span = {0, std::fabs(Entry.Balance()->GetShRange())};
        break;
    case TKind::Turn:
        span = {0, FullTurn};
        break;
    }
    return Number(span.Low) + " to " + Number(span.High);
}

void Tell(TClbRefusal* Refusal, const TEntry& Entry, std::string Allowed)
{
    if (!Refusal) return;
    Refusal->Quantity = Entry.Quantity;
    Refusal->Allowed = std::move(Allowed);
}

}  // namespace

bool ClbHasConversion(std::uint32_t Code) { return Find(Code) != nullptr; }

bool ClbToDevice(std::uint32_t Code, double Value, std::int32_t& Device, TClbRefusal* Refusal)
{
    const TEntry* entry = Find(Code);
    if (!entry) {
        if (Refusal) *Refusal = {"value", "none: nothing converts it"};
        return false;
    }
    const double converted = std::isfinite(Value) && ValueInKind(*entry, Value) ? Convert(*entry, Value) : NAN;
    // Counts are cut toward zero, as every conversion into counts does; the range is then
    // checked on the count that would go out.
    const double count = std::trunc(converted);
    if (!std::isfinite(count) || !DeviceRangeOf(*entry).Holds(static_cast<std::int64_t>(
                                     std::clamp(count, -9007199254740992.0, 9007199254740992.0)))) {
        Tell(Refusal, *entry, AllowedValues(*entry));
        return false;
    }
    Device = static_cast<std::int32_t>(count);
    return true;
}

bool ClbValueOfDevice(std::uint32_t Code, std::int32_t Device, double& Value)
{
    const TEntry* entry = Find(Code);
    if (!entry || entry->Kind != TKind::Speed) return false;
    // Code 0 stands the drive still in both code forms.
    Value = Device == 0 ? 0 : entry->Motor()->CodeToSpeed(Device);
    return true;
}

bool ClbDeviceRange(std::uint32_t Code, TClbRange& Range)
{
    const TEntry* entry = Find(Code);
    if (!entry) return false;
    Range = DeviceRangeOf(*entry);
    return true;
}

bool ClbDeviceValueAllowed(std::uint32_t Code, std::int64_t Device, TClbRefusal* Refusal)
{
    const TEntry* entry = Find(Code);
    if (!entry) return true;
    const TClbRange range = DeviceRangeOf(*entry);
    if (range.Holds(Device)) return true;
    Tell(Refusal, *entry, std::to_string(range.Low) + " to " + std::to_string(range.High) + " counts");
    return false;
}

namespace {

// Field bounds are compared with a relative hair of slack: a bound computed from the
// calibration and the same bound read back from the field's text may differ in the last bit.
bool Within(double Value, double Low, double High)
{
    const double slack = 1e-9 * std::max({1.0, std::fabs(Low), std::fabs(High)});
    return Value >= Low - slack && Value <= High + slack;
}

// The code runs Value when Value lies within one code's step of the code's speed: a value
// far beyond an end of the 16-bit range, held there by the motor, does not. Faster speeds
// have larger codes in both code forms.
bool CodeRuns(TMotor& Unit, double Value, double Code)
{
    const double speed = Unit.CodeToSpeed(Code);
    double neighbour = Value > speed ? Code + 1 : Code - 1;
    if (neighbour < 1 || neighbour > 65535) neighbour = 2 * Code - neighbour;
    if (neighbour < 1 || neighbour > 65535) return Value == speed;
    return std::fabs(Value - speed) <= std::fabs(Unit.CodeToSpeed(neighbour) - speed);
}

}  // namespace

bool ClbSpeedToCode(TMotor& Unit, double Value, TClbSpan Field, std::int32_t& Code, TClbSpan* Allowed)
{
    const TClbSpan span{std::max(Field.Low, Unit.GetMinSpeed()), std::min(Field.High, Unit.GetMaxSpeed()),
                        Field.Low <= 0 && Field.High >= 0};
    if (Allowed) *Allowed = span;
    if (Value == 0 && span.Standing) {
        Code = 0;
        return true;
    }
    if (!std::isfinite(Value) || !(Value > 0) || !Within(Value, span.Low, span.High)) return false;
    const double code = Unit.SpeedToCode(Value);
    if (!(code >= 1 && code <= 65535) || !CodeRuns(Unit, Value, code)) return false;
    Code = static_cast<std::int32_t>(code);
    return true;
}

bool ClbValueToCount(double Value, TClbSpan Field, double Count, std::int32_t& Device, TClbSpan* Allowed)
{
    if (Allowed) *Allowed = {Field.Low, Field.High, false};
    const double count = std::floor(Count + 0.5);  // as NearestInt32 sends it
    if (!std::isfinite(Value) || !Within(Value, Field.Low, Field.High) || !std::isfinite(count) ||
        count < -2147483648.0 || count > 2147483647.0)
        return false;
    Device = static_cast<std::int32_t>(count);
    return true;
}

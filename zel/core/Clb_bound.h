// The one boundary between the operator's values and the instrument: for every
// conversion code of the link, the calibration unit that converts it and the device
// values that unit and its drive take. A script's value, a window's value handed to the
// provider and a stored setting all meet the same range here, so a value outside the
// unit's range or the drive's travel is refused instead of being cut into a count the
// instrument would run to.
#pragma once
#include <cstdint>
#include <string>

class TMotor;

// Device values an inclusive range of whole counts holds.
struct TClbRange {
    std::int64_t Low = 0;
    std::int64_t High = 0;
    bool Holds(std::int64_t Value) const { return Value >= Low && Value <= High; }
};

// What a refused value is told: the code's quantity and the values it takes.
struct TClbRefusal {
    std::string Quantity;
    std::string Allowed;
};

// True when the code has a calibration unit of its own here (the codes the program
// answers some other way, like the cell numbers, have none).
bool ClbHasConversion(std::uint32_t Code);

// The bounded conversion of a user value under the code: true with the device value
// when the value converts inside the unit's range and the drive's travel; false for
// anything else (not a number, beyond the range, negative where the unit has no
// negative side, a code without a unit), with the reason in Refusal when given.
bool ClbToDevice(std::uint32_t Code, double Value, std::int32_t& Device, TClbRefusal* Refusal = nullptr);

// What a device value of the code gives the instrument, in the user's unit, for the codes
// whose device value is coarser than the value typed: a speed's code runs the drive at
// the speed Value gets. False, with Value untouched, for every other code.
bool ClbValueOfDevice(std::uint32_t Code, std::int32_t Device, double& Value);

// The device values the code's unit takes; false for a code without a unit.
bool ClbDeviceRange(std::uint32_t Code, TClbRange& Range);

// A device value that arrives already converted (a window's value, a stored count):
// true when the code's unit takes it, or when the code has no unit to judge it by.
bool ClbDeviceValueAllowed(std::uint32_t Code, std::int64_t Device, TClbRefusal* Refusal = nullptr);

// The values a window's field lets the operator give: its bounds as the field holds them.
// Standing is set where 0 lies below the drive's slowest speed in the field and leaves the
// drive standing.
struct TClbSpan {
    double Low = 0;
    double High = 0;
    bool Standing = false;
};

// A speed a window shows in a field, on its way to the instrument: the one conversion of a
// shown speed into the code sent. True with the nearest code when the value lies within
// the field's bounds and the drive's speeds (or is 0 where the field starts at 0: the drive
// stands) and that code runs the value. False for anything else (a value a narrowed range
// left outside, a rate below the slowest speed that would stand the drive, a code the
// 16-bit range would hold at its end), with Allowed set to the speeds the field can send.
// Nothing is clamped or cut into another code.
bool ClbSpeedToCode(TMotor& Unit, double Value, TClbSpan Field, std::int32_t& Code, TClbSpan* Allowed = nullptr);
// The same for a value whose device count the caller's unit gives (a position, a volume,
// a pressure): true with the nearest whole count when Value lies within the field's bounds
// and Count is a finite 32-bit count.
bool ClbValueToCount(double Value, TClbSpan Field, double Count, std::int32_t& Device, TClbSpan* Allowed = nullptr);

// The syringe on the doser: one for the whole program, kept by the calibration's doser
// unit. Whichever window changes it (the layer-by-layer manual window's injector presets,
// an accessory window's syringe field), every window that shows the syringe or a doser
// volume or rate follows at once through its ISyringeWindow role.
#pragma once
#include <string>

// The doser's syringe diameter in mm (0: the unit's default) and, when Volume is above 0,
// its largest volume in ml; then every window with the role is told.
void ChangeSyringe(double Diameter, double Volume = 0);

// The decimals a diameter shows with: as many as it was given with (3.26 two, 15.4 one),
// at least one and at most MaxDiameterDecimals, so that a diameter is shown as it is and
// read back unchanged.
constexpr int MaxDiameterDecimals = 6;
int DiameterDecimals(double Diameter);
// The decimals of a number as typed ("3.26" two, "3,260" three, "7" none).
int TypedDecimals(const std::string& Text);

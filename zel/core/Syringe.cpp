#include "zel/core/Syringe.h"

#include <algorithm>
#include <cmath>

#include "zel/core/Calibrateparam.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"

void ChangeSyringe(double Diameter, double Volume)
{
    TDoser& doser = CalibrateParam.doser;
    // The diameter decides how a volume becomes drive steps, so it is set before the
    // volume: the largest volume then reads back as given.
    doser.SetSyringeDiameter(Diameter);
    // A largest volume of nothing would leave the doser without a range to move in.
    if (Volume > 0) doser.SetShMax(Volume);
    ForEachRole<ISyringeWindow>([](ISyringeWindow& Window) { Window.SyringeChanged(); });
}

int DiameterDecimals(double Diameter)
{
    for (int decimals = 1; decimals < MaxDiameterDecimals; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::fabs(std::round(Diameter * scale) / scale - Diameter) <= 1e-9 * std::max(1.0, std::fabs(Diameter)))
            return decimals;
    }
    return MaxDiameterDecimals;
}

int TypedDecimals(const std::string& Text)
{
    const std::string::size_type separator = Text.find_first_of(".,");
    if (separator == std::string::npos) return 0;
    int digits = 0;
    for (std::string::size_type i = separator + 1; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i) ++digits;
    return digits;
}

#include "zel/trough/Heldpressure.h"

#include <algorithm>
#include <cmath>

#include "platform/base/FloatFormat.h"
#include "zel/core/Common.h"

namespace {

// A pressure as the balance's readings show it.
std::string PressureText(double Value)
{
    return FloatToStrF(Value, ffFixed, 15, AppSettings.ADCDataAccuracy) + " mN/m";
}

}  // namespace

void THeldPressure::Begin(double Pressure, double Band, TFrom From)
{
    *this = THeldPressure();
    FActive = std::isfinite(Pressure);
    FPressure = Pressure;
    FBand = std::isfinite(Band) ? std::max(std::fabs(Band), MinimumBand) : MinimumBand;
    FFrom = From;
    FHeldOnce = From == TFrom::Start;
}

void THeldPressure::Clear() { *this = THeldPressure(); }

void THeldPressure::Reading(double Pressure, const std::string& Where)
{
    if (!FActive || !std::isfinite(Pressure)) return;
    // Within the band, both edges in, as far as the shown decimals tell.
    const double slack = 0.5 * std::pow(10.0, -AppSettings.ADCDataAccuracy);
    const bool below = Pressure < FPressure - FBand - slack;
    const bool above = Pressure > FPressure + FBand + slack;
    if (!FHeldOnce) {
        // The run is still bringing the film to its pressure: the instrument carries no
        // substrate until the film stands there.
        FHeldOnce = !below && !above;
        return;
    }
    if (!below && !above) return;
    if (!FLapsed) FWhere = Where;
    FLapsed = true;
    // Each furthest reading keeps the moment it was read: the first of equal ones.
    if (below && (!FBelow || Pressure < FLowest)) {
        FLowest = Pressure;
        FLowestWhere = Where;
    }
    if (above && (!FAbove || Pressure > FHighest)) {
        FHighest = Pressure;
        FHighestWhere = Where;
    }
    FBelow = FBelow || below;
    FAbove = FAbove || above;
}

bool THeldPressure::Lapsed() const { return FActive && FLapsed; }

// A film that fell is told by its lowest reading: that is the layer laid on too little.
// One moment is named once when the film left the band and read furthest from it there.

std::string THeldPressure::Detail() const
{
    if (!Lapsed()) return {};
    const std::string& furthestWhere = FBelow ? FLowestWhere : FHighestWhere;
    const std::string furthest = FBelow ? "lowest " + PressureText(FLowest) : "highest " + PressureText(FHighest);
    if (furthestWhere == FWhere) return FWhere + ", " + furthest;
    return "left " + FWhere + ", " + furthest + " " + furthestWhere;
}

std::string THeldPressure::Went() const
{
    const std::string& furthestWhere = FBelow ? FLowestWhere : FHighestWhere;
    const std::string went = FBelow ? "fell to " + PressureText(FLowest) : "rose to " + PressureText(FHighest);
    if (furthestWhere == FWhere) return FWhere + " it " + went;
    return "it left the band " + FWhere + " and " + went + " " + furthestWhere;
}

std::string THeldPressure::Account() const
{
    if (!Lapsed()) return {};
    const std::string asked =
        FloatToStrF(FPressure, ffFixed, 15, AppSettings.ADCDataAccuracy) + " ± " + PressureText(FBand);
    return "The film pressure was not held within " + asked + ": " + Went() +
           ". The film was not deposited at the pressure asked.";
}

std::string THeldPressure::Sentence() const
{
    if (!Lapsed()) return {};
    std::string account = Account();
    account[0] = 't';
    return "Process ended: " + account;
}

/*
 * Holds one axis's range and look, and works out the range it is drawn with. DrawnRangeOf orders
 * the two ends, rejects non-finite ones and widens a span too narrow for the labels to tell apart.
 * The title, ticks, labels and both pens report their edits through Changed, which passes them on
 * to OnChange. Setters report only a real change, and Assign copies the state and then reports
 * once.
 */
#include "kvc/KvChartAxis.h"
#include "kvc/KvStore.h"

#include <algorithm>
#include <cmath>

namespace KVC {

namespace {
// Labels are written with ten significant digits at most and step down to 1e-18: a span
// below these (relative to the values, and absolute) would give labels that repeat or
// none at all, while the data were still spread over the whole axis.
constexpr double MinRelativeSpan = 1e-8;
// Together with MinRelativeSpan, this sets the narrowest span DrawnRangeOf keeps unchanged.
constexpr double MinSpan = 1e-15;
}  // namespace

TKvAxisRange TKvChartAxis::DrawnRangeOf(double Min, double Max)
{
    const double low = std::min(Min, Max), high = std::max(Min, Max);
    auto drawable = [](double Low, double High) {
        // Two finite ends can still have an infinite span, as with -1e308 and 1e308, which would
        // give a scale of zero.
        return std::isfinite(Low) && std::isfinite(High) && std::isfinite(High - Low);
    };
    // A NaN end is no end: min and max above would keep the other one.
    if (std::isnan(Min) || std::isnan(Max) || !drawable(low, high)) return TKvAxisRange{};
    const double magnitude = std::max(std::fabs(low), std::fabs(high));
    // For ends 100 and 100 the threshold is max(1e-15, 100 * 1e-8) = 1e-6, so the span 0 is
    // widened. For ends 0 and 1e-20 the threshold is 1e-15, so they are widened too.
    if (high - low >= std::max(MinSpan, magnitude * MinRelativeSpan)) return TKvAxisRange{low, high, true};
    const double middle = low + (high - low) / 2;
    // For 100 the half-width is max(1, 0.1) = 1, giving 99 to 101. For 1e6 it is 1000, giving
    // 999000 to 1001000.
    const double half = std::max(1.0, std::fabs(middle) * 1e-3);
    const TKvAxisRange widened{middle - half, middle + half, true};
    // Ends near the largest double can overflow when widened by a thousandth; such a range is not
    // drawable.
    return drawable(widened.Min, widened.Max) ? widened : TKvAxisRange{};
}

TKvChartAxis::TKvChartAxis()
    : FTitle(std::make_unique<TKvChartTitle>()),
      FTicks(std::make_unique<TKvChartTicks>()),
      FLabels(std::make_unique<TKvChartLabels>()),
      FGridPen(std::make_unique<TPen>()),
      FAxisPen(std::make_unique<TPen>())
{
    // Edits to any part reach the chart through the axis's own OnChange, with the axis as sender.
    FTitle->OnChange = [this](TObject*) { Changed(); };
    FTicks->OnChange = [this](TObject*) { Changed(); };
    FLabels->OnChange = [this](TObject*) { Changed(); };
    FGridPen->OnChange = [this](TObject*) { Changed(); };
    FAxisPen->OnChange = [this](TObject*) { Changed(); };
}

void TKvChartAxis::Changed()
{
    if (OnChange) OnChange(this);
}

void TKvChartAxis::Assign(const TPersistent* Source)
{
    if (Source == this) return;
    const auto* axis = dynamic_cast<const TKvChartAxis*>(Source);
    if (!axis) AssignError("TKvChartAxis");
    FMin = axis->FMin;
    FMax = axis->FMax;
    FUserMin = axis->FUserMin;
    FUserMax = axis->FUserMax;
    FFrequency = axis->FFrequency;
    FCountLabels = axis->FCountLabels;
    FVisible = axis->FVisible;
    FGridVisible = axis->FGridVisible;
    FAxisVisible = axis->FAxisVisible;
    FAutoScale = axis->FAutoScale;
    FTicks->Assign(axis->FTicks.get());
    FLabels->Assign(axis->FLabels.get());
    FGridPen->Assign(*axis->FGridPen);
    FAxisPen->Assign(*axis->FAxisPen);
    FTitle->Assign(axis->FTitle.get());
    Changed();
}

void TKvChartAxis::SetVisible(bool Value)
{
    if (Store(FVisible, Value)) Changed();
}

void TKvChartAxis::SetMin(double Value)
{
    if (Value == FMin) return;
    // Both values are set, so a zoom reset through RestoreUserRange returns to this value.
    FMin = FUserMin = Value;
    Changed();
}

void TKvChartAxis::SetMax(double Value)
{
    if (Value == FMax) return;
    FMax = FUserMax = Value;
    Changed();
}

void TKvChartAxis::SetFrequency(double Value)
{
    if (Store(FFrequency, Value)) Changed();
}

void TKvChartAxis::SetTitle(const TKvChartTitle& Value) { FTitle->Assign(&Value); }
void TKvChartAxis::SetTicks(const TKvChartTicks& Value) { FTicks->Assign(&Value); }
void TKvChartAxis::SetLabels(const TKvChartLabels& Value) { FLabels->Assign(&Value); }

void TKvChartAxis::SetGridVisible(bool Value)
{
    if (Store(FGridVisible, Value)) Changed();
}

void TKvChartAxis::SetAxisVisible(bool Value)
{
    if (Store(FAxisVisible, Value)) Changed();
}

void TKvChartAxis::SetAutoScale(bool Value)
{
    // Switching autoscale off reports nothing; the range stays as it was last scaled.
    if (Store(FAutoScale, Value) && Value) Changed();
}

void TKvChartAxis::SetCountLabels(int Value)
{
    if (Store(FCountLabels, Value)) Changed();
}

void TKvChartAxis::SetCountPixelsBetweenLabels(int Value)
{
    if (Store(FCountPixelsBetweenLabels, Value)) Changed();
}

void TKvChartAxis::SetCountPixelsCanBeMore(bool Value)
{
    if (Store(FCountPixelsCanBeMore, Value)) Changed();
}

}  // namespace KVC

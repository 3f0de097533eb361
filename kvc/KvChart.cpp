#include "kvc/KvChart.h"

#include <algorithm>

namespace KVC {

namespace {
constexpr double NoExtent = 1.7e308;

struct TExtent {
    double Min = NoExtent;
    double Max = -NoExtent;
    void Widen(double Low, double High)
    {
        Min = std::min(Min, Low);
        Max = std::max(Max, High);
    }
    bool Found() const { return Max > -NoExtent && Min < NoExtent; }
};
}  // namespace

TKvChart::TKvChart(TComponent* Owner)
    : TKvAxisImage(Owner),
      FLineSeries(std::make_unique<TKvChartLineSeries>(this)),
      FLegend(std::make_unique<TKvChartLegend>(this)),
      FSeriesBitmap(std::make_unique<TBitmap>())
{
    SetBounds(GetLeft(), GetTop(), 400, 250);
    FSeriesBitmap->SetPixelFormat(pf24bit);
    FLineSeries->OnChange = [this](TObject* Sender) { Change(Sender); };
    FLegend->OnChange = [this](TObject* Sender) { Change(Sender); };
    SetDefaultAutoRefresh(true);
}

TKvChart::~TKvChart()
{
    FLineSeries->OnChange = nullptr;
    FLegend->OnChange = nullptr;
}

void TKvChart::DoAutoScale()
{
    TKvChartAxis* left = LeftAxis();
    TKvChartAxis* right = RightAxis();
    TKvChartAxis* bottom = BottomAxis();
    if (!left->GetAutoScale() && !right->GetAutoScale() && !bottom->GetAutoScale()) return;
    if (FLineSeries->Count() == 0) return;
    TExtent x, yLeft, yRight;
    for (int i = 0; i < FLineSeries->Count(); ++i) {
        TKvLineSeries& series = *FLineSeries->GetItem(i);
        TDPoint min, max;
        if (!series.SearchMinMax(min, max)) continue;
        x.Widen(min.x, max.x);
        (series.UseRightAxis ? yRight : yLeft).Widen(min.y, max.y);
    }
    for (TExtent* y : {&yLeft, &yRight})
        if (y->Found() && y->Min == y->Max) y->Widen(y->Min - 1, y->Max + 1);
    const std::pair<TKvChartAxis*, TExtent*> axes[] = {{left, &yLeft}, {right, &yRight}, {bottom, &x}};
    for (const auto& [axis, extent] : axes) {
        if (!axis->GetAutoScale() || !extent->Found()) continue;
        double min = extent->Min, max = extent->Max;
        if (OnCorrectAxisRange) OnCorrectAxisRange(axis, min, max);
        axis->SetScaledRange(min, max);
    }
}

namespace {
// A series that draws nothing but one-pixel lines in copy mode: its pixels are written
// into the rows one by one, each kept to the clip rectangle, so drawing it in place with
// the graph area as the clip gives the picture of drawing it on a copy of that area.
bool DrawsPlainLines(const TKvLineSeries& Series)
{
    const TPen& pen = *Series.Pen();
    return (Series.GetTypePoints() == tpNone || Series.GetShapeSize() <= 0) && !Series.OnDrawPoint &&
           pen.GetWidth() <= 1 && pen.GetMode() == pmCopy;
}

// Keeps a canvas's pen and clip over drawing that changes them.
class TPenAndClipSaver {
public:
    explicit TPenAndClipSaver(TCanvas* Canvas)
        : FCanvas(Canvas), FHadClip(Canvas->HasClipRect()), FClip(Canvas->GetClipRect())
    {
        FPen.Assign(*Canvas->Pen());
    }
    ~TPenAndClipSaver()
    {
        FCanvas->Pen()->Assign(FPen);
        if (FHadClip)
            FCanvas->SetClipRect(FClip);
        else
            FCanvas->ResetClip();
    }
    TPenAndClipSaver(const TPenAndClipSaver&) = delete;
    TPenAndClipSaver& operator=(const TPenAndClipSaver&) = delete;

private:
    TCanvas* FCanvas;
    bool FHadClip;
    TRect FClip;
    TPen FPen;
};
}  // namespace

void TKvChart::DrawGraphic(TBitmap* Bitmap)
{
    const TRect g = GraphRect();
    const TKvAxisRange range = BottomAxis()->DrawnRange();
    FLastScaleX = range.Drawable ? g.Width() / range.Span() : 1;
    if (FLineSeries->Count() == 0 || g.Width() <= 0 || g.Height() <= 0) return;
    bool plain = true;
    for (int i = 0; i < FLineSeries->Count() && plain; ++i) plain = DrawsPlainLines(*FLineSeries->GetItem(i));
    if (plain) {
        // No line crosses the axes: the graph area is the clip.
        TCanvas* canvas = Bitmap->Canvas();
        TPenAndClipSaver saver(canvas);
        canvas->IntersectClipRect(g);
        FLineSeries->DoPaint(canvas, g);
        return;
    }
    // Point shapes, the point event and wide pens see the series drawn on a copy of the
    // graph area, in its own pixels, so no line crosses the axes.
    FSeriesBitmap->SetSize(g.Width(), g.Height());
    TCanvas* canvas = FSeriesBitmap->Canvas();
    TDrawingPass pass(canvas);
    BitBlt(canvas, 0, 0, g.Width(), g.Height(), Bitmap->Canvas(), g.Left, g.Top, SRCCOPY);
    FLineSeries->DoPaint(canvas, Rect(0, 0, g.Width(), g.Height()));
    BitBlt(Bitmap->Canvas(), g.Left, g.Top, g.Width(), g.Height(), canvas, 0, 0, SRCCOPY);
}

void TKvChart::AfterPrepareDisplayedBitmap(TBitmap* Bitmap) { FLegend->Draw(Bitmap->Canvas()); }

}  // namespace KVC

/*
 * Plots columns of data tables against a shared X column on a left and a right axis. The
 * constructor builds the chart, the popup menu, the save dialog and a 200 ms timer, and copies the
 * default axis and graph properties. SetData takes a table and adds one line per axis. AddLine
 * gives each line a series, which LoadSeries and FillSeries fill, with optional point limiting,
 * first difference and Gaussian smoothing. WM_ROWSADDED rebuilds only the affected tail of each
 * series and sets Dirty, which the timer turns into one repaint. SetData and AddLine take
 * references from UseDataSetManager; RemoveLine and FormDestroy release them.
 */
#include "zel/experiment/Ugraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include "platform/base/Strings.h"
#include "platform/tabrix/SXDataSet.h"
#include "zel/core/Common.h"
#include "zel/core/Instrument.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Usedatasetmanager.h"

using namespace KVC;

namespace {

// Prefix of a line's Source: SetData appends "." and the table's name to it.
constexpr const char* CurrentSource = "<<Current>>";
// The row of 80 asterisks that separates the blocks of the text export.
const std::string Rule(80, '*');

// Standard deviations of the smoothing by its half-width 1..10.
constexpr double FilterSigma[10] = {0.28, 0.57, 0.86, 1.14, 1.43, 1.72, 2.01, 2.29, 2.58, 2.87};

void SetFont(TFont* Font, const char* Name, int Height, TColor Color)
{
    Font->SetName(Name);
    Font->SetHeight(Height);
    Font->SetColor(Color);
}

// Keeps the part after the last forward or back slash, e.g. "D:\exp\a.mps" gives "a.mps"; a path
// without a slash comes back whole.
std::string FileNameWithoutFolder(const std::string& Path)
{
    const size_t slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// "Name, Unit" of a column; the name alone, with an empty unit, when the table lacks it.
std::string ColumnHeading(TPTableData& Data, int Column, const std::string& Name)
{
    // A negative column, as FindColumn gives for a missing name, or a column without info falls
    // back to "Name, ".
    const TSXColumnInfo* info = Column >= 0 ? Data.GetColumnInfo(Column) : nullptr;
    if (!info) return Name + ", ";
    return ReadFixedText(info->Name) + ", " + ReadFixedText(info->Unit);
}

}  // namespace

// Applied to all four chart axes in the constructor: autoscaling, a 2-pixel axis pen, a grey
// dotted grid, Tahoma label and title fonts, and MaxPrecision 5.
void SetUpChartAxis(TKvChartAxis* Axis)
{
    Axis->SetAutoScale(true);
    Axis->AxisPen()->SetWidth(2);
    Axis->Ticks()->Pen()->SetColor(clGray);
    Axis->GridPen()->SetColor(clGray);
    Axis->GridPen()->SetStyle(psDot);
    SetFont(Axis->Labels()->Font(), "Tahoma", -9, clBlack);
    Axis->Labels()->SetRoundFirstLabel(true);
    SetFont(Axis->Title()->Font(), "Tahoma", -11, clBlack);
    Axis->Title()->SetAlignment(taCenter);
    Axis->SetCountPixelsBetweenLabels(30);
    Axis->MaxPrecision = 5;
}

// Order matters: the controls exist first, defaults are then loaded and copied into the three axes
// and the graph properties, applied, and only then is the form made an MDI child and shown.
TFGraph::TFGraph(TComponent* Owner) : TForm(Owner)
{
    Name = "FGraph";
    SetCaption("Graph");
    Position = poDefault;
    SetBounds(0, 0, 436, 326);

    Chart = new TKvChart(this);
    Chart->Name = "Chart";
    Chart->SetParent(this);
    Chart->SetAlign(alClient);
    Chart->SetColor(clWhite);
    Chart->SetBackgroundColor(clWhite);
    Chart->SetBackDrawMode(bdmTiled);
    Chart->SetBevelOuter(KVC::bvNone);
    Chart->SetBevelInner(KVC::bvNone);
    // All four axes get the same set-up, but the top one stays hidden.
    for (TKvChartAxis* axis : {Chart->BottomAxis(), Chart->LeftAxis(), Chart->RightAxis(), Chart->TopAxis()}) {
        axis->SetVisible(axis != Chart->TopAxis());
        SetUpChartAxis(axis);
    }
    Chart->LeftAxis()->Title()->SetAngle(90);
    Chart->RightAxis()->Title()->SetAngle(270);
    Chart->BottomAxis()->SetCountLabels(10);
    SetFont(Chart->Title()->Font(), "Tahoma", -11, clBlue);
    SetFont(Chart->Legend()->Font(), "MS Sans Serif", -11, clBlack);
    Chart->Legend()->SetLineBoxWidth(1, 10);
    Chart->OnDblClick = [this](TObject* Sender) { MIPropertiesClick(Sender); };
    // An axis that scales itself takes its range as the chart is drawn: the property
    // dialog shows that range.
    Chart->OnPaint = [this](TObject*) {
        if (PropDialog) PropDialog->ShowDrawnRange();
    };

    PopupMenu = new TPopupMenu(this);
    PopupMenu->Name = "PopupMenu";
    MIProperties = NewMenuItem(this, PopupMenu->Items(), "MIProperties", "Properties");
    MIProperties->OnClick = [this](TObject* Sender) { MIPropertiesClick(Sender); };
    PopupMenu->AttachTo(Chart);

    // The filter order is relied on: FilterIndex 1, 2 and 3 mean mps, txt and bmp in
    // SaveDialogTypeChange and in WMSave.
    SaveDialog.DefaultExt = "mps";
    SaveDialog.Filter = "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp";
    SaveDialog.OnTypeChange = [this](TObject* Sender) { SaveDialogTypeChange(Sender); };

    // The timer only polls Dirty, so changes within 200 ms share one redraw.
    Timer = std::make_unique<TTimer>();
    Timer->SetInterval(200);
    Timer->OnTimer = [this](TObject* Sender) { TimerTimer(Sender); };
    Timer->SetEnabled(true);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

    // GraphDefaultsLoaded is shared by all graph windows: the defaults are read once, at the first
    // creation with IniFile present, and later windows copy what is in memory.
    if (!GraphDefaultsLoaded && IniFile) {
        LoadDefaultGraphProp();
        LoadDefaultLineProp();
        GraphDefaultsLoaded = true;
    }
    AxisX = DefaultAxisProp;
    AxisLeft = DefaultAxisProp;
    AxisRight = DefaultAxisProp;
    GraphProp = DefaultGraphProp;
    // Sets each axis's scaling without redrawing; ApplyGraphProp then displays the chart once.
    for (int axis = 0; axis < 3; ++axis) ApplyAxisScale(axis, false);
    ApplyGraphProp();

    SetFormStyle(fsMDIChild);
    SetVisible(true);
}

TFGraph::~TFGraph() = default;

void TFGraph::LoadDefaultGraphProp() { ReadDefaultGraphProp(); }

void TFGraph::LoadDefaultLineProp() { ReadDefaultLineProp(); }

void TFGraph::FormCreate(TObject*)
{
    // Registration with GraphManager here is undone in FormDestroy.
    SetCaption(GetResString("Graph", "Graph"));
    GraphManager.Add(this);
}

// caFree frees the form on close, which runs FormDestroy.
void TFGraph::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TFGraph::FormDestroy(TObject*)
{
    // PropDialog and the dialog's Graph are both cleared before freeing, so neither side reaches
    // the other while it is torn down.
    if (PropDialog) {
        TFGraphProp* dialog = PropDialog;
        PropDialog = nullptr;
        dialog->Graph = nullptr;
        FreeForm(dialog);
    }
    // Releases the reference AddLine took for each left and right line; the X line took none of
    // its own.
    for (TZelGraphAxisProp* axis : {&AxisLeft, &AxisRight})
        for (TZelGraphLineProp& line : axis->Lines)
            if (line.Table) UseDataSetManager.Release(line.Table);
    // Releases the reference SetData took for Table.
    if (Table) UseDataSetManager.Release(Table);
    Table = nullptr;
    GraphManager.Remove(this);
}

void TFGraph::MIPropertiesClick(TObject*)
{
    // One property dialog at a time, and only once the graph has a table.
    if (PropDialog || !Table) return;
    PropDialog = CreateForm<TFGraphProp>(nullptr, this);
}

void TFGraph::SaveDialogTypeChange(TObject*)
{
    // FilterIndex is 1-based; any other value leaves DefaultExt as it was.
    static const char* const extensions[] = {"mps", "txt", "bmp"};
    if (SaveDialog.FilterIndex >= 1 && SaveDialog.FilterIndex <= 3)
        SaveDialog.DefaultExt = extensions[SaveDialog.FilterIndex - 1];
}

void TFGraph::TimerTimer(TObject*)
{
    if (!Dirty) return;
    Dirty = false;
    Chart->Display();
}

void TFGraph::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ROWSADDED:
        WMRowsAdded(Message);
        break;
    case WM_SAVE:
        WMSave(Message);
        break;
    default:
        TForm::WndProc(Message);
        break;
    }
}

// Releases the previous table and holds the new one. A null table leaves the graph with no table;
// a null X keeps the reference but adds no lines. Each call with X appends a left and/or right
// line to those already present.
void TFGraph::SetData(ISXDataField* NewTable, const char* X, const char* Left, const char* Right)
{
    if (Table) UseDataSetManager.Release(Table);
    Table = NewTable;
    if (!NewTable) return;
    UseDataSetManager.AddRef(NewTable);
    if (!X) return;
    const std::string source = std::string(CurrentSource) + "." + NewTable->GetName();
    if (AxisX.Lines.empty()) AxisX.Lines.push_back(DefaultLineProp);
    TZelGraphLineProp& xLine = AxisX.Lines[0];
    xLine.Table = NewTable;
    xLine.Column = X;
    xLine.Source = source;
    xLine.Axis = 0;
    // AddLine is called on the element stored in the vector, not on the local copy, so SeriesIndex
    // is recorded in the line the graph keeps.
    const auto addLine = [&](TZelGraphAxisProp& Axis, const char* Column, int AxisIndex) {
        TZelGraphLineProp line = DefaultLineProp;
        line.Table = NewTable;
        line.Column = Column;
        line.Source = source;
        line.Axis = AxisIndex;
        Axis.Lines.push_back(line);
        AddLine(Axis.Lines.back());
    };
    if (Left) addLine(AxisLeft, Left, 1);
    if (Right) addLine(AxisRight, Right, 2);
    ApplyGraphProp();
    UpdateAxisTitles();
}

// Out-of-range indices are clamped: below 0 gives the X axis, above 2 the right one.
TZelGraphAxisProp* TFGraph::GetAxisProp(int Index)
{
    switch (std::clamp(Index, 0, 2)) {
    case 0:
        return &AxisX;
    case 1:
        return &AxisLeft;
    default:
        return &AxisRight;
    }
}

KVC::TKvLineSeries* TFGraph::SeriesOf(const TZelGraphLineProp& Line) const
{
    // X lines (Axis 0) never own a series; an index outside the series list also gives null.
    if (Line.Axis == 0 || Line.SeriesIndex < 0 || Line.SeriesIndex >= Chart->LineSeries()->Count()) return nullptr;
    return Chart->LineSeries()->GetItem(Line.SeriesIndex);
}

// The new series is appended, so its index is the series count before the add. Colours cycle
// through SeriesPalette by index: with N colours, index N takes the first again. A line without a
// table gets no series and takes no reference.
int TFGraph::AddLine(TZelGraphLineProp& Line)
{
    if (!Line.Table) {
        // Without a series of its own the line must never reach another line's series.
        Line.SeriesIndex = -1;
        return -1;
    }
    UseDataSetManager.AddRef(Line.Table);
    Line.SeriesIndex = Chart->LineSeries()->Count();
    Line.LineColor = Line.MarkerBorderColor =
        SeriesPalette[static_cast<size_t>(Line.SeriesIndex) % SeriesPalette.size()];
    TKvLineSeries* series = Chart->LineSeries()->Add();
    // With auto-update off the series is redrawn only by explicit Chart->Display calls.
    series->SetAutoUpdate(false);
    series->UseRightAxis = Line.Axis == 2;
    series->SetTypeDependence(tdPoints);
    // FSeriesRows keeps one entry per series; the new entry starts at 0 until LoadSeries sets it.
    FSeriesRows.resize(static_cast<size_t>(Chart->LineSeries()->Count()), 0);
    LoadSeries(Line, true);
    return Line.SeriesIndex;
}

// Deleting a series shifts the later ones down, so every left and right line above the removed
// index is decremented and FSeriesRows loses the same entry, keeping SeriesIndex and FSeriesRows
// aligned with the chart.
void TFGraph::RemoveLine(TZelGraphLineProp& Line, bool Redraw)
{
    const int index = Line.SeriesIndex;
    if (index >= 0 && index < Chart->LineSeries()->Count()) {
        Chart->LineSeries()->Delete(index);
        FSeriesRows.erase(FSeriesRows.begin() + index);
        for (TZelGraphAxisProp* axis : {&AxisLeft, &AxisRight})
            for (TZelGraphLineProp& other : axis->Lines)
                if (other.SeriesIndex > index) --other.SeriesIndex;
    }
    if (Line.Table) UseDataSetManager.Release(Line.Table);
    if (Redraw) Chart->Display();
}

void TFGraph::ApplyLineStyle(TZelGraphLineProp& Line, bool Redraw)
{
    TKvLineSeries* series = SeriesOf(Line);
    if (!series) return;
    series->Pen()->SetColor(Line.LineColor);
    series->ShapeBrush()->SetColor(Line.LineColor);
    series->ShapePen()->SetColor(Line.MarkerBorderColor);
    series->SetShapeSize(Line.MarkerSize);
    series->SetSplineOrder(Line.LineSplineOrder);
    series->SetUseSplines(Line.LineSplineOrder != 0);
    series->SetTypePoints(static_cast<TKvTypePoints>(Line.LineTypePoints));
    series->Pen()->SetWidth(Line.LineThikness);
    series->SetJoinPoints(Line.LineJoinPoints);
    // The legend name is the column's ShortName, "-" and the set's file name, e.g. "P-a.mps"; a
    // missing column leaves the previous name.
    if (Line.Table) {
        TPTableData data(Line.Table);
        const int column = data.Valid ? FindColumn(data, Line.Column) : -1;
        if (column >= 0) {
            ISXDataSet* set = Line.Table->GetDataSet();
            const std::string file = set ? FileNameWithoutFolder(set->GetFileName()) : std::string();
            series->SetName(ReadFixedText(data.GetColumnInfo(column)->ShortName) + "-" + file);
        }
    }
    // Colours an axis line only while it is shown, which ApplyGraphProp decides.
    if (Line.Axis == 1 && Chart->LeftAxis()->GetAxisVisible()) Chart->LeftAxis()->AxisPen()->SetColor(Line.LineColor);
    if (Line.Axis == 2 && Chart->RightAxis()->GetAxisVisible()) Chart->RightAxis()->AxisPen()->SetColor(Line.LineColor);
    if (Redraw) Chart->Display();
}

// Appends output points from FirstPoint to the end of the series. False when there is no series,
// the table is invalid, the X or Y column is missing, or too few points remain after smoothing.
bool TFGraph::FillSeries(TZelGraphLineProp& Line, int FirstPoint)
{
    TKvLineSeries* series = SeriesOf(Line);
    if (!series || !Line.Table) return false;
    TPTableData data(Line.Table);
    if (!data.Valid) return false;
    const int n = Line.LineFilter;
    const int xi = GetXColumn(data);
    const int yi = FindColumn(data, Line.Column);
    const int rows = data.GetNumRows();
    // A limit applies only when the maximum is below the row count. Type 0 spreads the points
    // evenly: 1000 rows, maximum 100 gives step 10 and rows 0, 10, ..., 990; any other type takes
    // the last rows, 900..999.
    const bool limited = Line.LineNumPointsLimitation && Line.LineNumPointsMax < rows;
    const int count = limited ? Line.LineNumPointsMax : rows;
    // Smoothing of half-width n uses n points at each end, so there are count - 2n outputs; at
    // least 2 are required, e.g. count 5 with n 2 gives 1 and fails.
    if (count - 2 * n < 2 || xi < 0 || yi < 0) return false;
    // Records how many rows were loaded; -1 under a limit makes ReloadFrom reload the whole
    // series.
    FSeriesRows[static_cast<size_t>(Line.SeriesIndex)] = limited ? -1 : rows;

    const double step = static_cast<double>(rows) / count;
    const auto rowOf = [&](int j) {
        if (!limited) return j;
        if (Line.LineNumPointsLimitationType == 0) return static_cast<int>(j * step);
        return j + rows - count;
    };
    // One selected point before the first output is needed for its difference.
    const int from = std::max(0, FirstPoint - 1);
    // x and y hold the selected points from 'from' to count - 1; point j is at index j - from.
    std::vector<float> x(static_cast<size_t>(count - from)), y(x.size());
    // Evenly spread points are not contiguous rows, so that case reads one value at a time.
    if (!limited || Line.LineNumPointsLimitationType != 0) {
        // The rows shown follow one another: copied a stretch at a time.
        data.CopyColumn(xi, rowOf(from), count - from, x.data());
        data.CopyColumn(yi, rowOf(from), count - from, y.data());
    } else {
        for (int j = from; j < count; ++j) {
            const int r = rowOf(j);
            x[static_cast<size_t>(j - from)] = data.GetData(xi, r);
            y[static_cast<size_t>(j - from)] = data.GetData(yi, r);
        }
    }
    // Differences are taken from the last point backward, so each y[i - 1] is still raw when used.
    // At the series start y[0] becomes 0; otherwise it stays raw, serves only as the base of the
    // next point and is never output.
    if (Line.LineDeriv1stOrder) {
        for (size_t i = y.size() - 1; i > 0; --i) y[i] = y[i] - y[i - 1];
        if (from == 0) y[0] = 0;
    }
    std::vector<double> weights;
    if (n > 0) {
        // Half-widths above 10 use the sigma for 10 but still span 2n + 1 points. The weights are
        // not renormalised; e.g. n 1, sigma 0.57 gives about 0.15, 0.70, 0.15.
        const double sigma = FilterSigma[std::min(n, 10) - 1];
        const double norm = 1.0 / (sigma * std::sqrt(2 * std::numbers::pi));
        for (int k = -n; k <= n; ++k) weights.push_back(std::exp(-(k * k) / (2 * sigma * sigma)) * norm);
    }
    // Output p is drawn at the x of selected point p + n, the centre of its window, with the
    // weighted sum of points p..p + 2n.
    for (int p = FirstPoint; p < count - 2 * n; ++p) {
        const size_t l = static_cast<size_t>(p + n - from);
        if (n == 0) {
            series->AddXY(x[l], y[l]);
            continue;
        }
        double sum = 0;
        for (size_t k = 0; k < weights.size(); ++k)
            sum += static_cast<double>(y[l - static_cast<size_t>(n) + k]) * weights[k];
        series->AddXY(x[l], sum);
    }
    return true;
}

void TFGraph::LoadSeries(TZelGraphLineProp& Line, bool Redraw)
{
    TKvLineSeries* series = SeriesOf(Line);
    if (!series) return;
    series->Clear();
    // Set to -1 before filling, so a failed fill forces a full reload next time.
    FSeriesRows[static_cast<size_t>(Line.SeriesIndex)] = -1;
    ApplyLineStyle(Line, false);
    if (Line.Table) {
        // On a failed fill the series stays empty and no redraw happens, even when Redraw is set.
        if (!FillSeries(Line, 0)) return;
        UpdateAxisTitles();
    }
    if (Redraw) Chart->Display();
}

// Rebuilds only the tail of a series that rows have changed. It falls back to a full reload when
// the loaded count is unknown, the table is invalid, a limit applies or the table now has fewer
// rows than were loaded.
void TFGraph::ReloadFrom(TZelGraphLineProp& Line, std::uint32_t FirstRow)
{
    TKvLineSeries* series = SeriesOf(Line);
    if (!series) return;
    const int loaded = FSeriesRows[static_cast<size_t>(Line.SeriesIndex)];
    TPTableData data(Line.Table);
    const int rows = data.Valid ? data.GetNumRows() : 0;
    const bool limited = Line.LineNumPointsLimitation && Line.LineNumPointsMax < rows;
    if (loaded < 0 || !data.Valid || limited || rows < loaded) {
        LoadSeries(Line, false);
        return;
    }
    // A changed row reaches the outputs of the 2N rows before it through the smoothing.
    const int start = static_cast<int>(std::min<std::uint64_t>(FirstRow, static_cast<std::uint64_t>(loaded)));
    // Example: 100 rows loaded with n 2 gave 96 outputs; FirstRow 100 gives keep 96, so nothing is
    // deleted and FillSeries appends from output 96, reading point 95 as the base of the
    // difference.
    const int keep = std::clamp(start - 2 * Line.LineFilter, 0, series->GetCount());
    series->Delete(keep, series->GetCount() - keep);
    ApplyLineStyle(Line, false);
    // A failed refill empties the series rather than leave a partial tail.
    if (!FillSeries(Line, keep)) {
        series->Clear();
        return;
    }
    UpdateAxisTitles();
}

void TFGraph::WMRowsAdded(TMessage& Message)
{
    // WParam carries the table; LParam is decoded by RowsAddedFirst into the first row added. Only
    // lines drawn from that table are rebuilt.
    auto* table = reinterpret_cast<ISXDataField*>(Message.WParam);
    if (!table) return;
    // The lines are redrawn by the timer, once for however many lines and messages
    // came since its last tick, so a long table costs one paint per tick at most.
    const std::uint32_t first = RowsAddedFirst(Message.LParam);
    for (TZelGraphAxisProp* axis : {&AxisLeft, &AxisRight})
        for (TZelGraphLineProp& line : axis->Lines)
            if (line.Table == table) ReloadFrom(line, first);
    Dirty = true;
}

TKvChartAxis* TFGraph::ChartAxis(int AxisIndex) const
{
    // 0 is the bottom axis, 1 the left, any other value the right.
    return AxisIndex == 0 ? Chart->BottomAxis() : AxisIndex == 1 ? Chart->LeftAxis() : Chart->RightAxis();
}

void TFGraph::ApplyAxisScale(int AxisIndex, bool Redraw)
{
    TKvChartAxis* axis = ChartAxis(AxisIndex);
    const TZelGraphAxisProp* prop = GetAxisProp(AxisIndex);
    axis->SetAutoScale(prop->AutoScale);
    // Min and Max apply only to an axis that does not scale itself.
    if (!prop->AutoScale) {
        axis->SetMin(prop->Min);
        axis->SetMax(prop->Max);
    }
    if (Redraw) Chart->Display();
}

void TFGraph::UpdateAxisTitles()
{
    // A title is "Column, Unit"; the unit is empty when the table is missing or invalid or lacks
    // the column, e.g. "Time, ".
    const auto titleOf = [this](const TZelGraphLineProp& Line, bool XColumn) {
        std::string unit;
        if (Line.Table) {
            TPTableData data(Line.Table);
            const int column = !data.Valid ? -1 : XColumn ? GetXColumn(data) : FindColumn(data, Line.Column);
            if (column >= 0) unit = ReadFixedText(data.GetColumnInfo(column)->Unit);
        }
        return Line.Column + ", " + unit;
    };
    if (!AxisX.Lines.empty()) Chart->BottomAxis()->Title()->SetText(titleOf(AxisX.Lines[0], true));
    const std::pair<TZelGraphAxisProp*, TKvChartAxis*> sides[] = {{&AxisLeft, Chart->LeftAxis()},
                                                                  {&AxisRight, Chart->RightAxis()}};
    for (const auto& [prop, axis] : sides) {
        // Each side takes its title from its first line and is hidden while it has no lines.
        axis->SetVisible(!prop->Lines.empty());
        if (!prop->Lines.empty()) axis->Title()->SetText(titleOf(prop->Lines[0], false));
    }
}

void TFGraph::ApplyGraphProp()
{
    const TZelGraphProp& p = GraphProp;
    Chart->Title()->SetText(p.TitleText);
    Chart->Title()->SetFont(*p.TitleFont);
    Chart->SetColor(p.ColorBackground);
    Chart->Brush()->SetColor(Chart->GetColor());
    Chart->BorderPen()->SetColor(p.ColorAxis);
    for (TKvChartAxis* axis : {Chart->LeftAxis(), Chart->RightAxis(), Chart->BottomAxis()}) {
        axis->Labels()->Font()->SetColor(p.ColorAxis);
        axis->Title()->Font()->SetColor(p.ColorAxis);
        axis->Ticks()->Pen()->SetColor(p.ColorAxis);
    }
    // The grid is drawn from the left and bottom axes only.
    for (TKvChartAxis* axis : {Chart->LeftAxis(), Chart->BottomAxis()}) {
        axis->SetGridVisible(p.GridVisible);
        axis->GridPen()->SetColor(p.GridColor);
    }
    Chart->Legend()->SetVisible(p.LegendVisible);
    Chart->Legend()->SetFont(*p.LegendFont);
    const std::pair<TZelGraphAxisProp*, TKvChartAxis*> sides[] = {{&AxisLeft, Chart->LeftAxis()},
                                                                  {&AxisRight, Chart->RightAxis()}};
    for (const auto& [prop, axis] : sides) {
        // With highlighting off both axis lines are hidden; with it on, a side with lines shows
        // its axis line in its first line's colour, and a side without lines is left as it was.
        if (!p.HighlightAxisByLineColor) {
            axis->SetAxisVisible(false);
        } else if (!prop->Lines.empty()) {
            axis->SetAxisVisible(true);
            axis->AxisPen()->SetColor(prop->Lines[0].LineColor);
        }
    }
    Chart->Display();
}

// Linear search by column Name; the first match wins. The const_cast is needed because the table
// accessors are non-const.
int TFGraph::FindColumn(const TPTableData& Data, const std::string& Name) const
{
    if (!Data.Valid) return -1;
    auto& data = const_cast<TPTableData&>(Data);
    for (int c = 0; c < data.GetNumColumns(); ++c)
        if (ReadFixedText(data.GetColumnInfo(c)->Name) == Name) return c;
    return -1;
}

// Each table's X column is found by the name of the first X line, so all lines share the X column
// by name.
int TFGraph::GetXColumn(const TPTableData& Data) const
{
    if (AxisX.Lines.empty()) return -1;
    return FindColumn(Data, AxisX.Lines[0].Column);
}

ISXDataSet* TFGraph::GetDataSet() const
{
    // The first side that has lines decides, even when that line has no table.
    for (const TZelGraphAxisProp* axis : {&AxisLeft, &AxisRight})
        if (!axis->Lines.empty()) return axis->Lines[0].Table ? axis->Lines[0].Table->GetDataSet() : nullptr;
    return nullptr;
}

// Truncates the file and writes one block per left and right line whose table is valid: a heading
// row, then x and y for every row to three decimals. The result is the stream's state after the
// flush.
bool TFGraph::ExportText(const std::string& FileName) const
{
    std::ofstream out(FileName, std::ios::out | std::ios::trunc);
    if (!out) return false;
    char buffer[128];
    out << "\n" << Rule;
    for (const TZelGraphAxisProp* axis : {&AxisLeft, &AxisRight}) {
        for (const TZelGraphLineProp& line : axis->Lines) {
            if (!line.Table) continue;
            TPTableData data(line.Table);
            if (!data.Valid) continue;
            const int xi = GetXColumn(data);
            const int yi = FindColumn(data, line.Column);
            const std::string xName = AxisX.Lines.empty() ? std::string() : AxisX.Lines[0].Column;
            // Headings are padded by characters and kept whole; a longer first heading
            // widens its column, so the values stay under their headings.
            const std::string xHeading = ColumnHeading(data, xi, xName);
            // The X column is at least 15 characters wide, e.g. a 17-character heading widens it
            // to 17.
            const int xWidth = std::max(15, Utf8Length(xHeading));
            out << "\n  " << Utf8PadRight(xHeading, xWidth) << "  "
                << Utf8PadRight(ColumnHeading(data, yi, line.Column), 15) << "\n"
                << Rule;
            // A line whose table lacks one of its columns has a heading and no values.
            if (xi >= 0 && yi >= 0) {
                for (int r = 0; r < data.GetNumRows(); ++r) {
                    // %-15.3f left-aligns to 15 characters, and Utf8PadRight then pads to xWidth.
                    std::snprintf(buffer, sizeof buffer, "%-15.3f", static_cast<double>(data.GetData(xi, r)));
                    out << "\n  " << Utf8PadRight(buffer, xWidth);
                    std::snprintf(buffer, sizeof buffer, "  %-15.3f", static_cast<double>(data.GetData(yi, r)));
                    out << buffer;
                }
            }
            out << "\n" << Rule;
        }
    }
    out.flush();
    return static_cast<bool>(out);
}

void TFGraph::WMSave(TMessage&)
{
    // Nothing happens without a table or when the dialog is cancelled.
    if (!Table) return;
    if (!SaveDialog.Execute()) return;
    const std::string& name = SaveDialog.FileName;
    switch (SaveDialog.FilterIndex) {
    case 1:
        if (ISXDataSet* set = GetDataSet()) {
            std::string error;
            // The error text, when given, is shown in place of the file name; a graph without a
            // data set saves nothing.
            if (!SaveDataSet(name, set, &error))
                MessageDlg(
                    GetResString("Cannot write file", "Cannot write file") + " " + (error.empty() ? name : error),
                    mtError, mbOK);
        }
        break;
    case 2:
        if (!ExportText(name))
            MessageDlg(GetResString("Cannot write file", "Cannot write file") + " " + name, mtError, mbOK);
        break;
    case 3:
        // The picture reflects rows added since the last timer redraw.
        Chart->Display();
        Chart->SaveToBitmapFile(name);
        break;
    default:
        break;
    }
}

/*
 * Keeps the program-wide defaults of graphs, axes and lines, reading them from the settings file's
 * graph section and writing them back through per-group key records, and implements the Graph
 * Properties dialog that edits one TFGraph. Most controls feed one of four shared handlers: data
 * changes reload a line's series, look changes restyle it, scale changes set the current axis's
 * range, and graph-tab changes reapply the whole TZelGraphProp. While the dialog fills its
 * controls from the graph it sets Updating, which the handlers check so that filling writes
 * nothing back. The selected line is a pointer into an axis's line vector, checked by ValidSelLine
 * before use, since adding or removing lines can leave it pointing at no line.
 */
#include "zel/experiment/Ugraphprop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include "kvc/KvChartLineSeries.h"
#include "kvc/KvColorButton.h"
#include "platform/kvcls/kvcls.h"
#include "platform/tabrix/SXDataSet.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EntryMark.h"
#include "platform/ui/TextFit.h"
#include "platform/base/FloatFormat.h"
#include "zel/core/Common.h"
#include "zel/core/Toolwindow.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Tablegridsource.h"
#include "zel/experiment/Tablesource.h"
#include "zel/experiment/Usedatasetmanager.h"

// Program-wide defaults, filled by ReadDefaultGraphProp and ReadDefaultLineProp and replaced by
// the dialog's Set as default buttons; DefaultLineProp is also what Add line copies when no line
// is selected.
TZelGraphLineProp DefaultLineProp;
TZelGraphAxisProp DefaultAxisProp;
TZelGraphProp DefaultGraphProp;
bool GraphDefaultsLoaded = false;

const std::array<TColor, 10> SeriesPalette = {clRed,  clBlue, clGreen, clOlive,   clPurple,
                                              clNavy, clTeal, clLime,  clFuchsia, clMaroon};

namespace {

// The fonts a graph prop starts with before any settings are read: Tahoma 8 with no style, blue
// for the title and black for the legend.
std::unique_ptr<TFont> MakeFont(TColor Color)
{
    auto font = std::make_unique<TFont>();
    font->SetName("Tahoma");
    font->SetSize(8);
    font->SetColor(Color);
    font->SetStyle(TFontStyles());
    return font;
}

// Settings keys of one font: name, size, colour, bold, italic.
struct TFontKeys {
    const char* Name;
    const char* Size;
    const char* Color;
    const char* Bold;
    const char* Italic;
};
// ReadFont and WriteFont take the same key set, so a font is read back from exactly the keys it
// was written under.
constexpr TFontKeys TitleFontKeys{"TitleFontName", "TitleFontSize", "TitleFontColor", "TitleFontBold",
                                  "TitleFontItalic"};
constexpr TFontKeys LegendFontKeys{"LegendFontName", "LegendFontSize", "LegendFontColor", "LegendFontBold",
                                   "LegendFontItalic"};

// Name, size and colour fall back to the font's present value, so a missing key leaves that part
// as it is. When bold or italic is set, the style is replaced by those two alone, dropping any
// underline or strike-out the font had.
void ReadFont(TFont& Font, const TFontKeys& Keys)
{
    Font.SetName(IniFile->ReadString(GraphPropSection, Keys.Name, Font.GetName()));
    Font.SetSize(IniFile->ReadInteger(GraphPropSection, Keys.Size, Font.GetSize()));
    Font.SetColor(IniFile->ReadInteger(GraphPropSection, Keys.Color, Font.GetColor()));
    const bool bold = IniFile->ReadBool(GraphPropSection, Keys.Bold, false);
    const bool italic = IniFile->ReadBool(GraphPropSection, Keys.Italic, false);
    TFontStyles style;
    if (bold) style << fsBold;
    if (italic) style << fsItalic;
    // With neither key set the font keeps the style it has.
    if (bold || italic) Font.SetStyle(style);
}

// Only bold and italic of the style are stored, matching what ReadFont reads back; underline and
// strike-out are not written.
void WriteFont(const TFont& Font, const TFontKeys& Keys)
{
    IniFile->WriteString(GraphPropSection, Keys.Name, Font.GetName());
    IniFile->WriteInteger(GraphPropSection, Keys.Size, Font.GetSize());
    IniFile->WriteInteger(GraphPropSection, Keys.Color, Font.GetColor());
    IniFile->WriteBool(GraphPropSection, Keys.Bold, Font.GetStyle().Contains(fsBold));
    IniFile->WriteBool(GraphPropSection, Keys.Italic, Font.GetStyle().Contains(fsItalic));
}

// An 8-bit field keeps the low 8 bits of what the settings file holds.
std::uint8_t ReadByte(const char* Key, std::uint8_t Current)
{
    // Example: a stored 300 (0x12C) comes back as 44 (0x2C), and -1 comes back as 255.
    return static_cast<std::uint8_t>(IniFile->ReadInteger(GraphPropSection, Key, Current));
}

// A text that is no number keeps the value in memory.
double ReadFloatText(const char* Key, float Current)
{
    // The value is returned as a double, not narrowed, so ReadDefaultLineProp can reject a number
    // no float holds before it is stored in a float field.
    const std::string text = IniFile->ReadString(GraphPropSection, Key, FloatToStr(Current));
    double value = Current;
    return TryStrToFloat(text, value, dsPointOrComma) ? value : Current;
}

// The largest value an axis record's float holds; its negative is the smallest.
constexpr double AxisLimit = std::numeric_limits<float>::max();

// The decimals an axis's quantity needs: enough to tell a thousandth of the span it is
// drawn over (an area per molecule over 0.1 nm² takes four, a transfer ratio over 1 three,
// a pressure over 50 mN/m two).
int AxisDecimals(double Span)
{
    // Zero, negative, infinite and NaN spans (NaN fails Span > 0) get one decimal. Otherwise 3
    // minus the span's decade: 50 has decade 1 and gets 2, 0.1 has decade -1 and gets 4, 1e6 would
    // get -3 and is clamped to 0, 1e-8 would get 11 and is clamped to 9.
    if (!(Span > 0) || !std::isfinite(Span)) return 1;
    return std::clamp(3 - static_cast<int>(std::floor(std::log10(Span))), 0, 9);
}

// An end of a drawn range as the axis record's float holds it, taken outwards where the
// float is not the end itself: the data are floats, so their ends are held exactly.
double HeldEnd(double End, bool Upper)
{
    // Clamping first keeps the cast within a float's range; an end beyond it becomes plus or minus
    // the largest float.
    const double end = std::clamp(End, -AxisLimit, AxisLimit);
    const auto held = static_cast<float>(end);
    // The cast rounds either way, so the float is kept only if it lies on the outer side of the
    // end. Example: a lower end of 0.1 rounds to the float 0.100000001…, above 0.1, so the next
    // float down, about 0.0999999940, is taken; as an upper end the same 0.100000001… is kept.
    if (Upper ? held >= end : held <= end) return held;
    return std::nextafter(held,
                          Upper ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
}

}  // namespace

// Both ends must be finite and within a float's range, and they are compared after narrowing, as
// the axis record will hold them: 1.0 and 1.00000001 both become 1.0f and make no range.
bool IsAxisRange(double Min, double Max)
{
    auto held = [](double Value) { return std::isfinite(Value) && std::fabs(Value) <= AxisLimit; };
    return held(Min) && held(Max) && static_cast<float>(Min) < static_cast<float>(Max);
}

// Each prop owns its two fonts, created here; the copy constructor creates them first and then
// copies through operator=, which copies the fonts' settings with Assign instead of sharing the
// font objects.
TZelGraphProp::TZelGraphProp() : TitleFont(MakeFont(clBlue)), LegendFont(MakeFont(clBlack)) {}

TZelGraphProp::TZelGraphProp(const TZelGraphProp& Other) : TZelGraphProp() { *this = Other; }

TZelGraphProp& TZelGraphProp::operator=(const TZelGraphProp& Other)
{
    // Self-assignment returns at once, before any font is assigned onto itself.
    if (this == &Other) return *this;
    TitleText = Other.TitleText;
    TitleFont->Assign(*Other.TitleFont);
    ColorBackground = Other.ColorBackground;
    ColorAxis = Other.ColorAxis;
    GridColor = Other.GridColor;
    LegendFont->Assign(*Other.LegendFont);
    GridVisible = Other.GridVisible;
    LegendVisible = Other.LegendVisible;
    HighlightAxisByLineColor = Other.HighlightAxisByLineColor;
    return *this;
}

TZelGraphProp::~TZelGraphProp() = default;

namespace {

// The keys of each group of defaults as this program last read or wrote them: a default
// another program on the folder set meanwhile stays unless this one set another.
TStoredKeys& GraphDefaultKeys()
{
    // One record per group, created on first use; the graph group and the line group, which also
    // carries the axis defaults, are kept apart so that each save is given only its own group's
    // writer.
    static TStoredKeys keys;
    return keys;
}

TStoredKeys& LineDefaultKeys()
{
    static TStoredKeys keys;
    return keys;
}

void WriteGraphDefaults()
{
    // Handed to Take and WriteChanged as the writer of the graph group; its keys are the same ones
    // ReadDefaultGraphProp reads.
    const TZelGraphProp& p = DefaultGraphProp;
    IniFile->WriteString(GraphPropSection, "TitleText", p.TitleText);
    WriteFont(*p.TitleFont, TitleFontKeys);
    IniFile->WriteInteger(GraphPropSection, "ColorBackground", p.ColorBackground);
    IniFile->WriteInteger(GraphPropSection, "ColorAxis", p.ColorAxis);
    IniFile->WriteBool(GraphPropSection, "GridVisible", p.GridVisible);
    IniFile->WriteInteger(GraphPropSection, "GridColor", p.GridColor);
    IniFile->WriteBool(GraphPropSection, "LegendVisible", p.LegendVisible);
    WriteFont(*p.LegendFont, LegendFontKeys);
    IniFile->WriteBool(GraphPropSection, "HighlightAxisByLineColor", p.HighlightAxisByLineColor);
}

void WriteLineDefaults()
{
    // The line group also holds the axis defaults AutoScale, Min and Max, so saving line defaults
    // writes the axis scale with them.
    const TZelGraphAxisProp& a = DefaultAxisProp;
    IniFile->WriteBool(GraphPropSection, "AxisAutoScale", a.AutoScale);
    IniFile->WriteFloat(GraphPropSection, "AxisMin", a.Min);
    IniFile->WriteFloat(GraphPropSection, "AxisMax", a.Max);
    const TZelGraphLineProp& l = DefaultLineProp;
    IniFile->WriteInteger(GraphPropSection, "LineColor", l.LineColor);
    IniFile->WriteInteger(GraphPropSection, "MarkerBorderColor", l.MarkerBorderColor);
    IniFile->WriteInteger(GraphPropSection, "MarkerSize", l.MarkerSize);
    IniFile->WriteInteger(GraphPropSection, "LineSplineOrder", l.LineSplineOrder);
    IniFile->WriteInteger(GraphPropSection, "LineTypePoints", l.LineTypePoints);
    IniFile->WriteInteger(GraphPropSection, "LineThikness", l.LineThikness);
    IniFile->WriteInteger(GraphPropSection, "LineFilter", l.LineFilter);
    IniFile->WriteBool(GraphPropSection, "LineJoinPoints", l.LineJoinPoints);
    IniFile->WriteBool(GraphPropSection, "LineDeriv1stOrder", l.LineDeriv1stOrder);
    IniFile->WriteBool(GraphPropSection, "LineNumPointsLimitation", l.LineNumPointsLimitation);
    IniFile->WriteInteger(GraphPropSection, "LineNumPointsLimitationType", l.LineNumPointsLimitationType);
    IniFile->WriteInteger(GraphPropSection, "LineNumPointsMax", l.LineNumPointsMax);
}

}  // namespace

void ReadDefaultGraphProp()
{
    TZelGraphProp& p = DefaultGraphProp;
    // Each read falls back to the value in memory, so a key absent from the file leaves the
    // built-in default, or the value of an earlier read, in place.
    p.TitleText = IniFile->ReadString(GraphPropSection, "TitleText", p.TitleText);
    ReadFont(*p.TitleFont, TitleFontKeys);
    p.ColorBackground = IniFile->ReadInteger(GraphPropSection, "ColorBackground", p.ColorBackground);
    p.ColorAxis = IniFile->ReadInteger(GraphPropSection, "ColorAxis", p.ColorAxis);
    p.GridVisible = IniFile->ReadBool(GraphPropSection, "GridVisible", p.GridVisible);
    p.GridColor = IniFile->ReadInteger(GraphPropSection, "GridColor", p.GridColor);
    p.LegendVisible = IniFile->ReadBool(GraphPropSection, "LegendVisible", p.LegendVisible);
    ReadFont(*p.LegendFont, LegendFontKeys);
    p.HighlightAxisByLineColor =
        IniFile->ReadBool(GraphPropSection, "HighlightAxisByLineColor", p.HighlightAxisByLineColor);
    GraphDefaultKeys().Take(*IniFile, WriteGraphDefaults);
}

void ReadDefaultLineProp()
{
    TZelGraphAxisProp& a = DefaultAxisProp;
    a.AutoScale = IniFile->ReadBool(GraphPropSection, "AxisAutoScale", a.AutoScale);
    // A pair that is no range (Min not below Max, or a value no float holds) is the pair
    // in memory.
    const double min = ReadFloatText("AxisMin", a.Min), max = ReadFloatText("AxisMax", a.Max);
    // Both ends are taken together or not at all. Example: AxisMin 5 with AxisMax 5, or an AxisMax
    // of 1e39, leaves both ends as they were.
    if (IsAxisRange(min, max)) {
        a.Min = static_cast<float>(min);
        a.Max = static_cast<float>(max);
    }
    TZelGraphLineProp& l = DefaultLineProp;
    l.LineColor = IniFile->ReadInteger(GraphPropSection, "LineColor", l.LineColor);
    l.MarkerBorderColor = IniFile->ReadInteger(GraphPropSection, "MarkerBorderColor", l.MarkerBorderColor);
    l.MarkerSize = ReadByte("MarkerSize", l.MarkerSize);
    l.LineSplineOrder = ReadByte("LineSplineOrder", l.LineSplineOrder);
    l.LineTypePoints = ReadByte("LineTypePoints", l.LineTypePoints);
    l.LineThikness = ReadByte("LineThikness", l.LineThikness);
    l.LineFilter = ReadByte("LineFilter", l.LineFilter);
    l.LineJoinPoints = IniFile->ReadBool(GraphPropSection, "LineJoinPoints", l.LineJoinPoints);
    l.LineDeriv1stOrder = IniFile->ReadBool(GraphPropSection, "LineDeriv1stOrder", l.LineDeriv1stOrder);
    l.LineNumPointsLimitation =
        IniFile->ReadBool(GraphPropSection, "LineNumPointsLimitation", l.LineNumPointsLimitation);
    l.LineNumPointsLimitationType = ReadByte("LineNumPointsLimitationType", l.LineNumPointsLimitationType);
    l.LineNumPointsMax = IniFile->ReadInteger(GraphPropSection, "LineNumPointsMax", l.LineNumPointsMax);
    LineDefaultKeys().Take(*IniFile, WriteLineDefaults);
}

void SaveDefaultGraphProp()
{
    // Nothing is written while IniFile is null.
    if (IniFile) GraphDefaultKeys().WriteChanged(*IniFile, WriteGraphDefaults);
}

void SaveDefaultLineProp()
{
    if (IniFile) LineDefaultKeys().WriteChanged(*IniFile, WriteLineDefaults);
}

// ---------------------------------------------------------------------------------------
// The property dialog.

namespace {

// Entries of the graph's own data set are listed as this prefix, a dot and the table name;
// ResolveSource splits at the first dot to tell them from the names the table source offers.
constexpr const char* CurrentSourcePrefix = "<<Current>>";

KVC::TKvColorButton* MakeColor(TFGraphProp* Form, TWinControl* Parent, const char* Name, int Left, int Top)
{
    // Colour buttons are 40 pixels wide and an entry field high, with ShowColorDialog set.
    auto* button = MakeControl<KVC::TKvColorButton>(Form, Parent, Name, "", Left, Top, 40, EntryHeight);
    button->ShowColorDialog = true;
    return button;
}

// Source and column names compare with case.
int ExactIndex(const TStringList& Items, const std::string& Text)
{
    // Gives -1 when no item matches; when names repeat, the first match wins.
    const auto& lines = Items.Lines();
    const auto found = std::find(lines.begin(), lines.end(), Text);
    return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
}

std::string SelectedText(const TComboBox* Combo)
{
    // Empty when nothing is selected (index -1) or the index lies past the items, so a stale index
    // cannot read past the list.
    const int index = Combo->GetItemIndex();
    return index >= 0 && index < Combo->Items().Count() ? Combo->Items()[index] : std::string();
}

}  // namespace

TFGraphProp::TFGraphProp(TComponent* Owner, TFGraph* Graph) : TForm(Owner), Graph(Graph)
{
    // The controls are built before events are wired, since WireEvents assigns handlers on them;
    // the start values set inside BuildControls therefore fire no handler.
    SetUpForm(this, "FGraphProp", "Graph Properties", fsStayOnTop, bsToolWindow);
    SetBounds(0, 0, 250, 552);
    BuildControls();
    WireEvents();
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    if (Graph) {
        // Beside the graph's right edge while that stays on the screen.
        const TPoint origin = Graph->ClientToScreen(TPoint{0, 0});
        SetTop(origin.y);
        // Example: graph client origin at x 900, graph width 400, screen 1280: 900 + 400 + 20 =
        // 1320 is not below 1280, so the dialog keeps its left of 0 and only its top follows the
        // graph.
        if (origin.x + Graph->GetWidth() + 20 < Screen->Width()) SetLeft(origin.x + Graph->GetWidth());
    }
    SetVisible(true);
}

TFGraphProp::~TFGraphProp() = default;

void TFGraphProp::BuildControls()
{
    // The page control fills the form; the axis page holds a tab control whose tabs Bottom, Left
    // and Right are the axis indices 0, 1 and 2 used throughout the dialog.
    PageControl = MakeControl<TPageControl>(this, this, "PageControl", "", 0, 0, 250, 552);
    PageControl->SetAlign(alClient);
    PageControl->DockSite = false;
    TSAxis = new TTabSheet(this, PageControl);
    TSAxis->Name = "TSAxis";
    TSAxis->SetCaption("Axis");
    TSGraph = new TTabSheet(this, PageControl);
    TSGraph->Name = "TSGraph";
    TSGraph->SetCaption("Graph");

    TCAxis = MakeControl<TTabControl>(this, TSAxis, "TCAxis", "", 0, 0, 242, 524);
    TCAxis->SetAlign(alClient);
    TCAxis->SetTabs({"Bottom", "Left", "Right"});
    TCAxis->SetTabPosition(tpRight);

    GBAxis = MakeControl<TGroupBox>(this, TCAxis, "GBAxis", "Axis", 4, 4, 200, 70);
    CBAutoscale = MakeControl<TCheckBox>(this, GBAxis, "CBAutoscale", "Autoscale", 8, 16, 120, 17);
    LAxisMin = MakeControl<TLabel>(this, GBAxis, "LAxisMin", "Min", 8, 42, 30, 13);
    SEAxisMin = MakeSpinEdit(this, GBAxis, "SEAxisMin", 32, 38, 80, 1);
    SEAxisMin->SetWidth(60);
    LAxisMax = MakeControl<TLabel>(this, GBAxis, "LAxisMax", "Max", 100, 42, 30, 13);
    SEAxisMax = MakeSpinEdit(this, GBAxis, "SEAxisMax", 128, 38, 80, 1);
    SEAxisMax->SetWidth(60);
    // An axis holds the ends the operator types, to every digit its float keeps.
    for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) limit->SetKeepsFloatDigits(true);

    GBLines = MakeControl<TGroupBox>(this, TCAxis, "GBLines", "Lines", 4, 76, 200, 74);
    LBLines = MakeControl<TListBox>(this, GBLines, "LBLines", "", 8, 16, 150, 52);
    SBAddLine = MakeControl<TSpeedButton>(this, GBLines, "SBAddLine", "+", 164, 16, 25, 25);
    SBDelLine = MakeControl<TSpeedButton>(this, GBLines, "SBDelLine", "-", 164, 43, 25, 25);

    GBSource = MakeControl<TGroupBox>(this, TCAxis, "GBSource", "Source", 4, 152, 200, 96);
    LExperiment = MakeControl<TLabel>(this, GBSource, "LExperiment", "Experiment", 8, 16, 100, 13);
    CBExperiment = MakeDropDownList(this, GBSource, "CBExperiment", 8, 30, 184, {}, -1);
    LData = MakeControl<TLabel>(this, GBSource, "LData", "Data", 8, 54, 100, 13);
    CBData = MakeDropDownList(this, GBSource, "CBData", 8, 68, 184, {}, -1);

    GBLineProp = MakeControl<TGroupBox>(this, TCAxis, "GBLineProp", "Line Properties", 4, 250, 200, 300);
    LColor = MakeControl<TLabel>(this, GBLineProp, "LColor", "Color", 8, 20, 100, 13);
    CBColor = MakeColor(this, GBLineProp, "CBColor", 140, 16);
    LMarkerBorderColor =
        MakeControl<TLabel>(this, GBLineProp, "LMarkerBorderColor", "Color of marker border", 8, 44, 130, 13);
    CBMarkerBorderColor = MakeColor(this, GBLineProp, "CBMarkerBorderColor", 140, 40);
    LMarkerSize = MakeControl<TLabel>(this, GBLineProp, "LMarkerSize", "Marker size", 8, 68, 100, 13);
    SEMarkerSize = MakeSpinEdit(this, GBLineProp, "SEMarkerSize", 112, 64, 80, 0);
    // The spin ranges bound what the operator can type: marker 5 to 30, thickness 1 to 4, filter 0
    // to 10, point limit 10 to 10000.
    SetSpinRange(SEMarkerSize, 5, 30);
    LThikness = MakeControl<TLabel>(this, GBLineProp, "LThikness", "Thikness", 8, 92, 100, 13);
    SEThikness = MakeSpinEdit(this, GBLineProp, "SEThikness", 112, 88, 80, 0);
    SetSpinRange(SEThikness, 1, 4);
    LFilter = MakeControl<TLabel>(this, GBLineProp, "LFilter", "Filter", 8, 116, 100, 13);
    SEFilter = MakeSpinEdit(this, GBLineProp, "SEFilter", 112, 112, 80, 0);
    SetSpinRange(SEFilter, 0, 10);
    LSpline = MakeControl<TLabel>(this, GBLineProp, "LSpline", "Spline", 8, 140, 100, 13);
    // Item 0 is no spline and items 1 to 3 stand for orders 3 to 5; ShowLine and CBColorChange
    // convert between them by taking or adding 2.
    CBSpline = MakeDropDownList(this, GBLineProp, "CBSpline", 112, 136, 80,
                                {"None", "3d order", "4th order", "5th order"}, -1);
    LLinePoints = MakeControl<TLabel>(this, GBLineProp, "LLinePoints", "Line points", 8, 164, 100, 13);
    // The items follow the point shapes from tpNone on: ShowLinePointPictures gives item k the
    // picture of shape k, and the item index is what LineTypePoints stores.
    CBLinePoints = MakeDropDownList(
        this, GBLineProp, "CBLinePoints", 112, 160, 80,
        {"None", "Square", "Circle", "Triangle", "Triangle down", "Cross", "Diagonal cross", "Star", "Diamond"}, -1);
    ShowLinePointPictures();
    CBJoinPoints = MakeControl<TCheckBox>(this, GBLineProp, "CBJoinPoints", "Join points", 8, 184, 180, 17);
    CBDeriv1stOrder =
        MakeControl<TCheckBox>(this, GBLineProp, "CBDeriv1stOrder", "1st order derivative", 8, 202, 180, 17);
    chkNumPointsLimitation =
        MakeControl<TCheckBox>(this, GBLineProp, "chkNumPointsLimitation", "Num points limitation", 8, 220, 180, 17);
    LNumPointsMax = MakeControl<TLabel>(this, GBLineProp, "LNumPointsMax", "Max number of points", 8, 242, 110, 13);
    edNumPointsMax = MakeSpinEdit(this, GBLineProp, "edNumPointsMax", 120, 238, 80, 0);
    SetSpinRange(edNumPointsMax, 10, 10000);
    LNumPointsLimitationType =
        MakeControl<TLabel>(this, GBLineProp, "LNumPointsLimitationType", "Limitation Type", 8, 264, 100, 13);
    cbbNumPointsLimitationType =
        MakeDropDownList(this, GBLineProp, "cbbNumPointsLimitationType", 112, 260, 80, {"Decimation", "Past data"}, -1);
    BBSetAsDefault = MakeControl<TBitBtn>(this, TCAxis, "BBSetAsDefault", "Set as default", 4, 552, 120, 25);
    // Set before WireEvents runs, so this start state triggers no handler; ShowLine replaces it
    // with the selected line's values.
    chkNumPointsLimitation->SetChecked(true);
    edNumPointsMax->SetValue(1000);

    GBTitle = MakeControl<TGroupBox>(this, TSGraph, "GBTitle", "Title", 4, 4, 234, 70);
    LTitleText = MakeControl<TLabel>(this, GBTitle, "LTitleText", "Text", 8, 20, 40, 13);
    EDTitleText = MakeControl<TEdit>(this, GBTitle, "EDTitleText", "", 48, 16, 178, 21);
    LTitleFont = MakeControl<TLabel>(this, GBTitle, "LTitleFont", "Change title font", 8, 46, 120, 13);
    BBTitleFont = MakeControl<TBitBtn>(this, GBTitle, "BBTitleFont", "F", 200, 42, 25, 25);
    GBColors = MakeControl<TGroupBox>(this, TSGraph, "GBColors", "Color", 4, 78, 234, 90);
    LBackground = MakeControl<TLabel>(this, GBColors, "LBackground", "Background", 8, 20, 100, 13);
    CBBackground = MakeColor(this, GBColors, "CBBackground", 180, 16);
    LAxis = MakeControl<TLabel>(this, GBColors, "LAxis", "Axis", 8, 44, 100, 13);
    CBAxis = MakeColor(this, GBColors, "CBAxis", 180, 40);
    chkHighlightAxisByLineColor = MakeControl<TCheckBox>(this, GBColors, "chkHighlightAxisByLineColor",
                                                         "Highlight axis by line color", 8, 66, 200, 17);
    GBGrid = MakeControl<TGroupBox>(this, TSGraph, "GBGrid", "Grid", 4, 172, 234, 66);
    CBGridVisible = MakeControl<TCheckBox>(this, GBGrid, "CBGridVisible", "Visible", 8, 18, 100, 17);
    LGridColor = MakeControl<TLabel>(this, GBGrid, "LGridColor", "Color", 8, 42, 100, 13);
    CBGridColor = MakeColor(this, GBGrid, "CBGridColor", 180, 38);
    GBLegend = MakeControl<TGroupBox>(this, TSGraph, "GBLegend", "Legend", 4, 242, 234, 66);
    CBLegendVisible = MakeControl<TCheckBox>(this, GBLegend, "CBLegendVisible", "Visible", 8, 18, 100, 17);
    LLegendFont = MakeControl<TLabel>(this, GBLegend, "LLegendFont", "Change font", 8, 42, 100, 13);
    BBLegendFont = MakeControl<TBitBtn>(this, GBLegend, "BBLegendFont", "F", 200, 38, 25, 25);
    BBSetAsDefault2 = MakeControl<TBitBtn>(this, TSGraph, "BBSetAsDefault2", "Set as default", 4, 314, 120, 25);
}

void TFGraphProp::ShowLinePointPictures()
{
    constexpr int PictureSize = 16, ShapeSize = 9;
    // The loop value is both the shape and the item index, so each item's picture shows the shape
    // it selects: a fresh 16-pixel white square with the shape drawn at size 9 in black around its
    // centre (8, 8).
    for (int shape = KVC::tpNone; shape <= KVC::tpDiamond; ++shape) {
        TBitmap picture;
        picture.SetSize(PictureSize, PictureSize);
        TCanvas* canvas = picture.Canvas();
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(TRect{0, 0, PictureSize, PictureSize});
        canvas->Pen()->SetColor(clBlack);
        KVC::DrawPointShape(canvas, static_cast<KVC::TKvTypePoints>(shape), ShapeSize, PictureSize / 2,
                            PictureSize / 2);
        CBLinePoints->SetItemPicture(shape, picture);
    }
    CBLinePoints->SetDropDownCount(8);
}

void TFGraphProp::WireEvents()
{
    OnDeactivate = [this](TObject* S) { FormDeactivate(S); };
    BBTitleFont->OnClick = [this](TObject* S) { BBTitleFontClick(S); };
    BBLegendFont->OnClick = [this](TObject* S) { BBLegendFontClick(S); };
    TCAxis->OnChange = [this](TObject* S) { TCAxisChange(S); };
    LBLines->OnClick = [this](TObject* S) { LBLinesClick(S); };
    SBAddLine->OnClick = [this](TObject* S) { SBAddLineClick(S); };
    SBDelLine->OnClick = [this](TObject* S) { SBDelLineClick(S); };
    CBExperiment->OnChange = [this](TObject* S) { CBExperimentClick(S); };
    // Controls that change which points a line has share CBDataClick, which reloads the series;
    // those below that change only its look share CBColorChange, which restyles without reloading.
    const TNotifyEvent data = [this](TObject* S) { CBDataClick(S); };
    CBData->OnChange = data;
    SEFilter->OnChange = data;
    edNumPointsMax->OnChange = data;
    CBDeriv1stOrder->OnClick = data;
    chkNumPointsLimitation->OnClick = data;
    cbbNumPointsLimitationType->OnChange = data;
    const TNotifyEvent look = [this](TObject* S) { CBColorChange(S); };
    CBColor->OnChange = look;
    CBMarkerBorderColor->OnChange = look;
    SEMarkerSize->OnChange = look;
    SEThikness->OnChange = look;
    CBSpline->OnChange = look;
    CBLinePoints->OnChange = look;
    CBJoinPoints->OnClick = look;
    // Autoscale and both limits share CBAutoscaleClick, which checks Min and Max as a pair; the
    // autoscale box passes itself as Sender, so it raises no field's refusal.
    const TNotifyEvent scale = [this](TObject* S) { CBAutoscaleClick(S); };
    CBAutoscale->OnClick = scale;
    SEAxisMin->OnChange = scale;
    SEAxisMax->OnChange = scale;
    // Records the axis's ends when a limit field gains focus, so AxisLimitExit can go back to them
    // if the field is left holding no range.
    const TNotifyEvent limitEntered = [this](TObject*) {
        if (!Graph) return;
        FMinAtEntry = CurrentAxis().Min;
        FMaxAtEntry = CurrentAxis().Max;
    };
    SEAxisMin->OnEnter = limitEntered;
    SEAxisMax->OnEnter = limitEntered;
    SEAxisMin->OnExit = [this](TObject*) { AxisLimitExit(SEAxisMin); };
    SEAxisMax->OnExit = [this](TObject*) { AxisLimitExit(SEAxisMax); };
    // Every graph-tab control calls EDTitleTextChange, which reads the whole tab, so any one
    // change writes all graph-wide fields at once.
    const TNotifyEvent graph = [this](TObject* S) { EDTitleTextChange(S); };
    EDTitleText->OnChange = graph;
    for (TControl* control : std::initializer_list<TControl*>{CBBackground, CBAxis, CBGridColor, CBGridVisible,
                                                              CBLegendVisible, chkHighlightAxisByLineColor})
        control->OnClick = graph;
    BBSetAsDefault->OnClick = [this](TObject* S) { BBSetAsDefaultClick(S); };
    BBSetAsDefault2->OnClick = [this](TObject* S) { BBSetAsDefault2Click(S); };
}

void TFGraphProp::FormCreate(TObject*)
{
    // Captions and source lists come first; the graph tab is then filled under Updating, so any
    // handler these setters fire returns without writing the values back.
    ApplyLanguage();
    FillDataSources();
    if (!Graph) return;
    const TZelGraphProp& p = Graph->GraphProp;
    Updating = true;
    EDTitleText->SetText(p.TitleText);
    CBBackground->SetColor(p.ColorBackground);
    CBAxis->SetColor(p.ColorAxis);
    CBGridVisible->SetChecked(p.GridVisible);
    CBGridColor->SetColor(p.GridColor);
    CBLegendVisible->SetChecked(p.LegendVisible);
    chkHighlightAxisByLineColor->SetChecked(p.HighlightAxisByLineColor);
    Updating = false;
}

// caFree makes closing destroy the dialog; FormDestroy then clears the graph's PropDialog so the
// graph holds no pointer to the freed form.
void TFGraphProp::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TFGraphProp::FormDeactivate(TObject*)
{
    // The colour and font dialogs and the error boxes this dialog raises take the
    // activation while they are open; losing it to them is not leaving the dialog.
    if (DialogRunning()) return;
    // Any other loss of activation closes the dialog, and with caFree that destroys it.
    Close();
}

void TFGraphProp::FormDestroy(TObject*)
{
    if (Graph) Graph->PropDialog = nullptr;
}

// An index outside 0 to 2, such as -1 with no tab chosen, is clamped, so -1 counts as the bottom
// axis.
int TFGraphProp::AxisIndex() const { return std::clamp(TCAxis->GetTabIndex(), 0, 2); }

// Dereferences Graph, so callers check Graph first.
TZelGraphAxisProp& TFGraphProp::CurrentAxis() const { return *Graph->GetAxisProp(AxisIndex()); }

TZelGraphLineProp* TFGraphProp::ValidSelLine()
{
    // SelLine points into one axis's line vector, which adding or erasing lines can change; it is
    // used only while its address is still one of the three axes' lines, and is cleared otherwise
    // so that later calls return null as well.
    if (!SelLine || !Graph) return SelLine = nullptr;
    for (int axis = 0; axis < 3; ++axis)
        for (TZelGraphLineProp& line : Graph->GetAxisProp(axis)->Lines)
            if (&line == SelLine) return SelLine;
    return SelLine = nullptr;
}

// May be null, and each caller checks for that before listing or resolving tables.
ITableSource* TFGraphProp::TableSource() { return FindRole<ITableSource>(TToolWindowKind::ExpSetup); }

void TFGraphProp::FillDataSources()
{
    if (!Graph) return;
    // The graph's own tables come first, each under the prefix, followed by the names the table
    // source offers as they are; the graph's own table is then selected by its full prefixed name.
    CBExperiment->ClearItems();
    std::string own;
    if (Graph->Table) {
        own = std::string(CurrentSourcePrefix) + "." + Graph->Table->GetName();
        if (ISXDataSet* set = Graph->Table->GetDataSet()) {
            TStringList names;
            set->GetFieldNames(ZelTableCategory, &names);
            for (const std::string& name : names.Lines())
                CBExperiment->AddItem(std::string(CurrentSourcePrefix) + "." + name);
        }
    }
    if (ITableSource* source = TableSource()) {
        TStringList offered;
        source->ListTables(&offered);
        for (const std::string& name : offered.Lines()) CBExperiment->AddItem(name);
    }
    // With no match ExactIndex gives -1, which leaves no source selected.
    CBExperiment->SetItemIndex(ExactIndex(CBExperiment->Items(), own));
    // Refreshing the axis tab selects the first line and its source, which needs the list just
    // built.
    TCAxisChange(nullptr);
}

ISXDataField* TFGraphProp::ResolveSource(const std::string& Source)
{
    // Example: "<<Current>>.T.1" splits at the first dot into the prefix and "T.1", which is
    // looked up in the graph's own data set; any text whose part before the first dot is not the
    // prefix goes whole to the table source.
    const size_t dot = Source.find('.');
    const std::string experiment = Source.substr(0, dot);
    if (experiment == CurrentSourcePrefix) {
        // The bare prefix with no dot, or a graph without a table to take the data set from,
        // resolves to nothing.
        if (!Graph || !Graph->Table || dot == std::string::npos) return nullptr;
        ISXDataSet* set = Graph->Table->GetDataSet();
        return set ? set->FindField(ZelTableCategory, Source.substr(dot + 1).c_str()) : nullptr;
    }
    ITableSource* source = TableSource();
    return source ? source->GetTableByName(Source) : nullptr;
}

void TFGraphProp::TCAxisChange(TObject*)
{
    if (!Graph) return;
    const int t = AxisIndex();
    // The bottom axis has one X line whose table is fixed: its line list and line properties are
    // hidden and only its column can be changed.
    GBLines->SetVisible(t != 0);
    GBLineProp->SetVisible(t != 0);
    CBExperiment->SetEnabled(t != 0);
    TZelGraphAxisProp& axis = CurrentAxis();
    TStringList items;
    for (size_t i = 0; i < axis.Lines.size(); ++i)
        items.Add(GetResString("Line", "Line") + " " + std::to_string(i + 1));
    LBLines->SetItems(items);
    const bool hasLines = !axis.Lines.empty();
    GBAxis->SetEnabled(hasLines);
    GBSource->SetEnabled(hasLines);
    GBLineProp->SetEnabled(hasLines);
    BBSetAsDefault->SetEnabled(hasLines && t != 0);
    // With no lines nothing can be selected; otherwise the first line is selected before ShowAxis,
    // which needs a valid SelLine.
    if (!hasLines) return;
    LBLines->SetItemIndex(0);
    LBLinesClick(nullptr);
    ShowAxis();
}

void TFGraphProp::LBLinesClick(TObject*)
{
    const int index = LBLines->GetItemIndex();
    if (!Graph || index < 0) return;
    TZelGraphAxisProp& axis = CurrentAxis();
    if (index >= static_cast<int>(axis.Lines.size())) return;
    SelLine = &axis.Lines[static_cast<size_t>(index)];
    const int source = ExactIndex(CBExperiment->Items(), SelLine->Source);
    // A line whose source is not among the listed ones stays selected but is not shown, and the
    // source and data combos keep what they held.
    if (source < 0) return;
    ShowLine();
    // The source index is set in code, so CBExperimentClick is called directly to fill the column
    // list and select the line's column.
    CBExperiment->SetItemIndex(source);
    CBExperimentClick(nullptr);
}

void TFGraphProp::ShowLine()
{
    const TZelGraphLineProp* line = ValidSelLine();
    if (!line) return;
    // Filled under Updating so the look and data handlers, if these setters fire them, neither
    // write back nor reload the series.
    Updating = true;
    CBColor->SetColor(line->LineColor);
    CBMarkerBorderColor->SetColor(line->MarkerBorderColor);
    SEMarkerSize->SetValue(line->MarkerSize);
    SEThikness->SetValue(line->LineThikness);
    SEFilter->SetValue(line->LineFilter);
    // Orders 3 to 5 map to items 1 to 3 and orders 0 to 2 all show as None; an order of 4 selects
    // item 2, "4th order".
    CBSpline->SetItemIndex(line->LineSplineOrder > 2 ? line->LineSplineOrder - 2 : 0);
    CBLinePoints->SetItemIndex(line->LineTypePoints);
    CBJoinPoints->SetChecked(line->LineJoinPoints);
    CBDeriv1stOrder->SetChecked(line->LineDeriv1stOrder);
    chkNumPointsLimitation->SetChecked(line->LineNumPointsLimitation);
    edNumPointsMax->SetValue(line->LineNumPointsMax);
    cbbNumPointsLimitationType->SetItemIndex(line->LineNumPointsLimitationType);
    Updating = false;
}

void TFGraphProp::ShowAxis()
{
    if (!ValidSelLine() || !Graph) return;
    const TZelGraphAxisProp& axis = CurrentAxis();
    Updating = true;
    CBAutoscale->SetChecked(axis.AutoScale);
    // The span is taken in double: with Min at minus and Max at plus the largest float, a float
    // subtraction overflows to infinity, while the double gives about 6.8e38, for which
    // AxisDecimals gives 0.
    ShowLimits(static_cast<double>(axis.Max) - axis.Min, axis.Min, axis.Max);
    // The shown ends become the values AxisLimitExit falls back to.
    FMinAtEntry = axis.Min;
    FMaxAtEntry = axis.Max;
    for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) limit->SetEnabled(!axis.AutoScale);
    Updating = false;
    // An autoscaled axis then shows the range the chart last drew instead of the stored one.
    if (axis.AutoScale) ShowDrawnLimits();
}

void TFGraphProp::ShowDrawnRange()
{
    // Does nothing while the dialog fills its controls, with no valid line, or when the current
    // axis has a fixed range.
    if (Updating || !ValidSelLine() || !Graph || !CurrentAxis().AutoScale) return;
    ShowDrawnLimits();
}

void TFGraphProp::ShowDrawnLimits()
{
    // Requires Graph, which callers check; an axis the chart could not draw leaves the fields as
    // they are.
    const KVC::TKvAxisRange drawn = Graph->ChartAxis(AxisIndex())->DrawnRange();
    if (!drawn.Drawable) return;
    // Both ends are widened outward to floats, so a pair stored from these fields still covers the
    // drawn range; the decimals follow the drawn span, not the widened one.
    const double min = HeldEnd(drawn.Min, false), max = HeldEnd(drawn.Max, true);
    if (!IsAxisRange(min, max)) return;
    Updating = true;
    ShowLimits(drawn.Span(), min, max);
    Updating = false;
}

void TFGraphProp::ShowLimits(double Span, double Min, double Max)
{
    // Decimals are set before the values so each value shows at the new precision. Example: span
    // 50 gives 2 decimals and an increment of 0.1; span 0.1 gives 4 decimals and 0.001.
    const int decimals = AxisDecimals(Span);
    for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) {
        limit->SetDecimal(decimals);
        // The arrows step by a hundredth of the span's decade.
        limit->Increment = std::pow(10.0, 1 - decimals);
    }
    SEAxisMin->SetValue(Min);
    SEAxisMax->SetValue(Max);
    // Every digit shown is read: a field too narrow for them grows.
    for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) MakeRoomForText(limit);
}

void TFGraphProp::CBExperimentClick(TObject*)
{
    TZelGraphLineProp* line = ValidSelLine();
    if (!line) return;
    // The source is stored before it is resolved, so a name that fails to resolve still replaces
    // the line's source while its table stays as it was.
    line->Source = SelectedText(CBExperiment);
    ISXDataField* table = ResolveSource(line->Source);
    if (!table) {
        MessageDlg(GetResString("Error!", "Error!"), mtError, mbOK);
        return;
    }
    // Uses move only when the table changes, so choosing the same source again neither adds nor
    // releases one; the old table is released before the new one is taken.
    if (table != line->Table) {
        // The X line holds no use of its own.
        if (line->Axis != 0 && line->Table) UseDataSetManager.Release(line->Table);
        line->Table = table;
        if (line->Axis != 0) UseDataSetManager.AddRef(table);
        // A table from an older file may hold cells without a finite value: the line is
        // drawn without them, and that is told once, as the line takes the table.
        const std::string notice = NonFiniteCellsNotice(table);
        if (!notice.empty()) MessageDlg(notice, mtWarning, mbOK);
    }
    CBData->ClearItems();
    TPTableData data(table);
    // An invalid table yields an empty column list.
    for (int c = 0; data.Valid && c < data.GetNumColumns(); ++c)
        CBData->AddItem(ReadFixedText(data.GetColumnInfo(c)->Name));
    // The line's column is selected again only if the new table has a column of that exact name;
    // otherwise the list stays unselected and the series is not reloaded here.
    const int column = ExactIndex(CBData->Items(), line->Column);
    if (column >= 0) {
        CBData->SetItemIndex(column);
        CBDataClick(nullptr);
    }
}

void TFGraphProp::CBDataClick(TObject* Sender)
{
    // Returns while the dialog fills its controls, so showing a line does not reload it.
    if (!Graph || Updating) return;
    if (AxisIndex() == 0) {
        const std::string column = SelectedText(CBData);
        // On the bottom axis the combo chooses the X column; no selection, no X line, or the
        // column already in use does nothing, so showing the X line again reloads nothing.
        if (column.empty() || Graph->AxisX.Lines.empty() || column == Graph->AxisX.Lines[0].Column) return;
        Graph->AxisX.Lines[0].Column = column;
        for (TZelGraphAxisProp* axis : {&Graph->AxisLeft, &Graph->AxisRight}) {
            // A line whose table lacks the new X column is removed and i stays put, since the next
            // line has moved into slot i; the others are reloaded without redraw. Example: two
            // left lines where only the first lacks it: the first is erased, and the second, now
            // at index 0, is reloaded.
            for (size_t i = 0; i < axis->Lines.size();) {
                TZelGraphLineProp& line = axis->Lines[i];
                TPTableData data(line.Table);
                if (Graph->FindColumn(data, column) < 0) {
                    // RemoveLine is passed a reference into the vector, so it runs before erase
                    // invalidates that element.
                    Graph->RemoveLine(line, false);
                    axis->Lines.erase(axis->Lines.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    Graph->LoadSeries(line, false);
                    ++i;
                }
            }
        }
        // Titles are updated and the chart displayed once, after all lines, instead of once per
        // line.
        Graph->UpdateAxisTitles();
        Graph->Chart->Display();
        // Lines may have been erased, so the list and selection are rebuilt; ValidSelLine clears a
        // SelLine that pointed at one of them.
        TCAxisChange(nullptr);
        return;
    }
    TZelGraphLineProp* line = ValidSelLine();
    if (!line) return;
    // Every data setting of the line is taken from the controls, whichever of them changed.
    line->Column = SelectedText(CBData);
    line->LineFilter = static_cast<std::uint8_t>(SEFilter->AsInteger());
    line->LineDeriv1stOrder = CBDeriv1stOrder->GetChecked();
    line->LineNumPointsLimitation = chkNumPointsLimitation->GetChecked();
    // No selection (-1) is stored as 0, the first limitation type.
    line->LineNumPointsLimitationType =
        static_cast<std::uint8_t>(std::max(0, cbbNumPointsLimitationType->GetItemIndex()));
    line->LineNumPointsMax = static_cast<std::int32_t>(edNumPointsMax->GetValue());
    // The limitation fields follow the checkbox only on a direct call (Sender null, as from
    // CBExperimentClick) or on a click of the checkbox itself.
    if (!Sender || Sender == chkNumPointsLimitation) {
        cbbNumPointsLimitationType->SetEnabled(chkNumPointsLimitation->GetChecked());
        edNumPointsMax->SetEnabled(chkNumPointsLimitation->GetChecked());
    }
    // Reloaded with redraw, since these settings change which points the line has.
    Graph->LoadSeries(*line, true);
}

void TFGraphProp::CBColorChange(TObject*)
{
    TZelGraphLineProp* line = ValidSelLine();
    if (!line || Updating || !Graph) return;
    // Also copies the selected column name into the line, without reloading its points.
    line->Column = SelectedText(CBData);
    line->LineColor = CBColor->GetColor();
    line->MarkerBorderColor = CBMarkerBorderColor->GetColor();
    line->MarkerSize = static_cast<std::uint8_t>(SEMarkerSize->AsInteger());
    line->LineThikness = static_cast<std::uint8_t>(SEThikness->AsInteger());
    const int spline = CBSpline->GetItemIndex();
    // None (0) or no selection (-1) gives order 0; items 1 to 3 give orders 3 to 5, so "5th order"
    // at index 3 gives 5.
    line->LineSplineOrder = static_cast<std::uint8_t>(spline <= 0 ? 0 : spline + 2);
    line->LineTypePoints = static_cast<std::uint8_t>(std::max(0, CBLinePoints->GetItemIndex()));
    line->LineJoinPoints = CBJoinPoints->GetChecked();
    // Only the style is applied again; the series keeps its points.
    Graph->ApplyLineStyle(*line, true);
}

std::string TFGraphProp::AxisRangeRefusal(const TRxSpinEdit* Field) const
{
    // Empty text means Min and Max form a range an axis can hold; otherwise the text concerns the
    // edited field, and any Field other than SEAxisMax, null included, counts as Min.
    const double min = SEAxisMin->GetValue(), max = SEAxisMax->GetValue();
    if (IsAxisRange(min, max)) return {};
    const bool maxEdited = Field == SEAxisMax;
    const double value = maxEdited ? max : min;
    // The negated test also catches NaN, whose comparisons are all false.
    if (!(std::fabs(value) <= AxisLimit)) {
        // The bound is written in exponent form with 7 digits.
        const std::string limit = FloatToStrF(AxisLimit, ffExponent, 7, 0);
        std::string text = GetResString("%1 must lie between -%2 and %2", "%1 must lie between -%2 and %2");
        text = ReplaceFirst(text, "%1", maxEdited ? "Max" : "Min");
        // ReplaceFirst replaces one occurrence and the text holds %2 twice, so it is applied
        // twice.
        text = ReplaceFirst(text, "%2", limit);
        return ReplaceFirst(text, "%2", limit);
    }
    // Within bounds but out of order: the message quotes the other end as that end's field formats
    // it, so Min 10 with Max typed as 3 reads "Max must be above Min (10)", at Min's decimals.
    if (maxEdited)
        return ReplaceFirst(GetResString("Max must be above Min (%1)", "Max must be above Min (%1)"), "%1",
                            SEAxisMin->ValueText(min));
    return ReplaceFirst(GetResString("Min must be below Max (%1)", "Min must be below Max (%1)"), "%1",
                        SEAxisMax->ValueText(max));
}

void TFGraphProp::CBAutoscaleClick(TObject* Sender)
{
    if (!ValidSelLine() || Updating || !Graph) return;
    TZelGraphAxisProp& axis = CurrentAxis();
    // Unticked, the axis keeps the range it was drawn with, which Min and Max show.
    if (axis.AutoScale) ShowDrawnLimits();
    axis.AutoScale = CBAutoscale->GetChecked();
    for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) limit->SetEnabled(!axis.AutoScale);
    // Min and Max go to the axis only as a range; otherwise the axis keeps the range it
    // has, and the field being edited says why at once (it shows the kept value again
    // when it is left).
    auto* field = Sender == SEAxisMax ? SEAxisMax : SEAxisMin;
    const std::string refusal = AxisRangeRefusal(field);
    if (refusal.empty()) {
        // AxisRangeRefusal has already checked that the narrowed pair is still a range, so these
        // casts keep Min below Max.
        axis.Min = static_cast<float>(SEAxisMin->GetValue());
        axis.Max = static_cast<float>(SEAxisMax->GetValue());
        for (TRxSpinEdit* limit : {SEAxisMin, SEAxisMax}) ClearChangedEntry(limit);
    } else if (Sender == SEAxisMin || Sender == SEAxisMax) {
        field->TellChanged(refusal);
    }
    // The axis is rescaled whether the pair was taken or not, so a change of the autoscale box
    // alone takes effect.
    Graph->ApplyAxisScale(AxisIndex(), true);
}

void TFGraphProp::AxisLimitExit(TRxSpinEdit* Field)
{
    if (!ValidSelLine() || Updating || !Graph) return;
    // Min and Max that make a range went to the axis as they were typed.
    const std::string refusal = AxisRangeRefusal(Field);
    // A valid pair was already stored while typing, so leaving the field changes nothing.
    if (refusal.empty()) return;
    // Values typed on the way there (the 3 of 30) are no more the operator's than the 30.
    TZelGraphAxisProp& axis = CurrentAxis();
    const bool max = Field == SEAxisMax;
    const float entered = max ? FMaxAtEntry : FMinAtEntry;
    // The end recorded on entry is restored only if it still forms a range with the other stored
    // end. Example: Min 10, Max 50 on entry, 40 typed and stored, then 3 typed and refused: on
    // leaving, 10 to 50 is a range, so Max becomes 50 again.
    if (max ? IsAxisRange(axis.Min, entered) : IsAxisRange(entered, axis.Max)) (max ? axis.Max : axis.Min) = entered;
    Updating = true;
    // Set under Updating so CBAutoscaleClick does not take the restored value as a new edit.
    Field->SetValue(max ? axis.Max : axis.Min);
    Updating = false;
    // The refusal is told after the field shows the kept value.
    Field->TellChanged(refusal);
    Graph->ApplyAxisScale(AxisIndex(), true);
}

void TFGraphProp::SBAddLineClick(TObject*)
{
    // The X axis keeps its one line.
    if (!Graph || AxisIndex() == 0) return;
    const TZelGraphLineProp* selected = ValidSelLine();
    // The new line copies every field of the selected line, source, table and column included, or
    // DefaultLineProp when none is selected; only its axis is set anew.
    TZelGraphLineProp line = selected ? *selected : DefaultLineProp;
    line.Axis = AxisIndex();
    TZelGraphAxisProp& axis = CurrentAxis();
    // push_back may move the axis's lines, which is why SelLine is checked by ValidSelLine before
    // use; the series is added for the line at its final place.
    axis.Lines.push_back(line);
    Graph->AddLine(axis.Lines.back());
    // TCAxisChange selects the first line; the new, last line is then selected and shown.
    TCAxisChange(nullptr);
    LBLines->SetItemIndex(LBLines->Count() - 1);
    LBLinesClick(nullptr);
}

void TFGraphProp::SBDelLineClick(TObject*)
{
    const int index = LBLines->GetItemIndex();
    if (!Graph || index < 0 || AxisIndex() == 0) return;
    TZelGraphAxisProp& axis = CurrentAxis();
    if (index >= static_cast<int>(axis.Lines.size())) return;
    // RemoveLine gets the line while it is still in the vector; erase follows.
    Graph->RemoveLine(axis.Lines[static_cast<size_t>(index)], true);
    axis.Lines.erase(axis.Lines.begin() + index);
    // Titles are refreshed only when the first line is removed.
    if (index == 0) Graph->UpdateAxisTitles();
    // SelLine may have pointed at the erased line or at one the erase moved.
    SelLine = nullptr;
    TCAxisChange(nullptr);
}

void TFGraphProp::EDTitleTextChange(TObject*)
{
    // Reads every graph-tab control, not only the one that changed, and returns while FormCreate
    // fills them.
    if (Updating || !Graph) return;
    TZelGraphProp& p = Graph->GraphProp;
    p.TitleText = EDTitleText->GetText();
    p.ColorBackground = CBBackground->GetColor();
    p.ColorAxis = CBAxis->GetColor();
    p.GridVisible = CBGridVisible->GetChecked();
    p.GridColor = CBGridColor->GetColor();
    p.LegendVisible = CBLegendVisible->GetChecked();
    p.HighlightAxisByLineColor = chkHighlightAxisByLineColor->GetChecked();
    Graph->ApplyGraphProp();
}

namespace {

TFontDescription Describe(const TFont& Font)
{
    // All four style flags are carried, so the font dialog opens with underline and strike-out as
    // the font has them.
    const TFontStyles style = Font.GetStyle();
    return {Font.GetName(),
            Font.GetSize(),
            static_cast<std::uint32_t>(Font.GetColor()),
            style.Contains(fsBold),
            style.Contains(fsItalic),
            style.Contains(fsUnderline),
            style.Contains(fsStrikeOut)};
}

void TakeFont(TFont& Font, const TFontDescription& Chosen)
{
    Font.SetName(Chosen.Name);
    Font.SetSize(Chosen.Size);
    Font.SetColor(static_cast<TColor>(Chosen.Color));
    TFontStyles style;
    if (Chosen.Bold) style << fsBold;
    if (Chosen.Italic) style << fsItalic;
    if (Chosen.Underline) style << fsUnderline;
    if (Chosen.StrikeOut) style << fsStrikeOut;
    // The chosen style replaces the old one whole.
    Font.SetStyle(style);
}

}  // namespace

void TFGraphProp::ChangeFont(TFont& Font)
{
    if (Updating || !Graph) return;
    // Returns while the dialog fills its controls; an empty result leaves the font as it is.
    const std::optional<TFontDescription> chosen = PromptForFont(Describe(Font));
    // The graph may have gone while the dialog was open.
    if (!chosen || !Graph) return;
    // The choice goes into the graph's own prop font, and the whole graph look is then applied
    // again.
    TakeFont(Font, *chosen);
    Graph->ApplyGraphProp();
}

void TFGraphProp::BBTitleFontClick(TObject*)
{
    if (Graph) ChangeFont(*Graph->GraphProp.TitleFont);
}

void TFGraphProp::BBLegendFontClick(TObject*)
{
    if (Graph) ChangeFont(*Graph->GraphProp.LegendFont);
}

void TFGraphProp::BBSetAsDefaultClick(TObject*)
{
    if (!Graph) return;
    // Only the scale fields of the axis are copied; its lines stay with the graph.
    const TZelGraphAxisProp& axis = CurrentAxis();
    DefaultAxisProp.AutoScale = axis.AutoScale;
    DefaultAxisProp.Min = axis.Min;
    DefaultAxisProp.Max = axis.Max;
    if (const TZelGraphLineProp* line = ValidSelLine()) {
        DefaultLineProp = *line;
        // The default is a look for lines of any graph; this graph's table is released
        // with the graph, and a later "Add line" elsewhere must not reach it.
        DefaultLineProp.Table = nullptr;
    }
    // Saves axis and line defaults together, since WriteLineDefaults writes both; with no valid
    // line selected DefaultLineProp stays as it was and only the axis scale is new.
    SaveDefaultLineProp();
}

void TFGraphProp::BBSetAsDefault2Click(TObject*)
{
    if (!Graph) return;
    // Copies through TZelGraphProp's operator=, so the defaults keep their own font objects and
    // take the graph's font settings.
    DefaultGraphProp = Graph->GraphProp;
    SaveDefaultGraphProp();
}

void TFGraphProp::ApplyLanguage()
{
    // Items 2 to 4 name the axis tabs.
    auto axisTab = [this](int Tab) {
        // A tab has no control whose caption CaptionOf could set, so each tab gets a setter that
        // writes its caption by tab index.
        return [this, Tab](const std::string& Text) { TCAxis->SetTabCaption(Tab, Text); };
    };
    // Texts are matched to captions by position in this list, so an entry inserted in the middle
    // would shift every text after it.
    ApplyNumberedCaptions(GraphPropSection, {CaptionOf(this),
                                             CaptionOf(TSAxis),
                                             axisTab(0),
                                             axisTab(1),
                                             axisTab(2),
                                             CaptionOf(GBAxis),
                                             CaptionOf(CBAutoscale),
                                             CaptionOf(LAxisMin),
                                             CaptionOf(LAxisMax),
                                             CaptionOf(GBLines),
                                             CaptionOf(GBSource),
                                             CaptionOf(LExperiment),
                                             CaptionOf(LData),
                                             CaptionOf(GBLineProp),
                                             CaptionOf(LColor),
                                             CaptionOf(LMarkerBorderColor),
                                             CaptionOf(LMarkerSize),
                                             CaptionOf(LThikness),
                                             CaptionOf(LFilter),
                                             CaptionOf(LSpline),
                                             CaptionOf(LLinePoints),
                                             CaptionOf(CBJoinPoints),
                                             CaptionOf(CBDeriv1stOrder),
                                             CaptionOf(BBSetAsDefault),
                                             CaptionOf(TSGraph),
                                             CaptionOf(GBTitle),
                                             CaptionOf(LTitleText),
                                             CaptionOf(LTitleFont),
                                             CaptionOf(GBColors),
                                             CaptionOf(LBackground),
                                             CaptionOf(LAxis),
                                             CaptionOf(GBGrid),
                                             CaptionOf(CBGridVisible),
                                             CaptionOf(LGridColor),
                                             CaptionOf(GBLegend),
                                             CaptionOf(CBLegendVisible),
                                             CaptionOf(LLegendFont),
                                             CaptionOf(BBSetAsDefault2),
                                             CaptionOf(chkNumPointsLimitation),
                                             CaptionOf(LNumPointsMax),
                                             CaptionOf(LNumPointsLimitationType)});
}

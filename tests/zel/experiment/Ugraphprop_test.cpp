// The graph defaults of section GraphProp: exact keys and values written, read back,
// and the reading rules for fonts, floats with either separator and 8-bit fields.
#include "GraphTestSupport.h"
#include "platform/base/IniFiles.h"

#include <map>

namespace {

using TGraphPropSection = TGraphSettingsFixture;

// The look of a line that the section keeps, field by field.
std::map<std::string, long long> LineLook(const TZelGraphLineProp& L)
{
    return {{"LineColor", L.LineColor},
            {"MarkerBorderColor", L.MarkerBorderColor},
            {"MarkerSize", L.MarkerSize},
            {"LineSplineOrder", L.LineSplineOrder},
            {"LineTypePoints", L.LineTypePoints},
            {"LineThikness", L.LineThikness},
            {"LineFilter", L.LineFilter},
            {"LineJoinPoints", L.LineJoinPoints},
            {"LineDeriv1stOrder", L.LineDeriv1stOrder},
            {"LineNumPointsLimitation", L.LineNumPointsLimitation},
            {"LineNumPointsLimitationType", L.LineNumPointsLimitationType},
            {"LineNumPointsMax", L.LineNumPointsMax}};
}

TEST_F(TGraphPropSection, BuiltInDefaults)
{
    StartWith("");
    const TZelGraphLineProp line;
    EXPECT_EQ(LineLook(line), (std::map<std::string, long long>{{"LineColor", 0x0000FF},
                                                                {"MarkerBorderColor", 0x0000FF},
                                                                {"MarkerSize", 7},
                                                                {"LineSplineOrder", 0},
                                                                {"LineTypePoints", 0},
                                                                {"LineThikness", 1},
                                                                {"LineFilter", 0},
                                                                {"LineJoinPoints", 1},
                                                                {"LineDeriv1stOrder", 0},
                                                                {"LineNumPointsLimitation", 1},
                                                                {"LineNumPointsLimitationType", 0},
                                                                {"LineNumPointsMax", 1000}}));
    EXPECT_EQ(line.Table, nullptr);
    const TZelGraphProp graph;
    EXPECT_EQ(graph.TitleFont->GetName(), "Tahoma");
    EXPECT_EQ(graph.TitleFont->GetSize(), 8);
    EXPECT_EQ(graph.TitleFont->GetColor(), 0xFF0000);
    EXPECT_EQ(graph.LegendFont->GetColor(), 0);
    EXPECT_EQ(graph.ColorBackground, 0xFFFFFF);
    EXPECT_EQ(graph.GridColor, 0x808080);
    EXPECT_TRUE(graph.GridVisible);
    EXPECT_FALSE(graph.LegendVisible);
    EXPECT_TRUE(graph.HighlightAxisByLineColor);
    EXPECT_EQ(SeriesPalette, (std::array<TColor, 10>{0x0000FF, 0xFF0000, 0x008000, 0x008080, 0x800080, 0x800000,
                                                     0x808000, 0x00FF00, 0xFF00FF, 0x000080}));
}

TEST_F(TGraphPropSection, CopiesKeepTheirOwnFonts)
{
    StartWith("");
    TZelGraphProp a;
    a.TitleFont->SetName("Courier");
    a.TitleFont->SetStyle(TFontStyles() << fsBold);
    TZelGraphProp b(a);
    EXPECT_NE(b.TitleFont.get(), a.TitleFont.get());
    EXPECT_EQ(b.TitleFont->GetName(), "Courier");
    EXPECT_TRUE(b.TitleFont->GetStyle().Contains(fsBold));
    a.TitleFont->SetName("Arial");
    EXPECT_EQ(b.TitleFont->GetName(), "Courier");
}

TEST_F(TGraphPropSection, WritesEveryKeyInOrderAndReadsThemBack)
{
    StartWith("");
    TZelGraphProp& g = DefaultGraphProp;
    g.TitleText = "Isotherm of stearic acid";
    g.TitleFont->SetName("Arial");
    g.TitleFont->SetSize(12);
    g.TitleFont->SetColor(0x123456);
    g.TitleFont->SetStyle(TFontStyles() << fsBold);
    g.ColorBackground = 0xF0F0F0;
    g.ColorAxis = 0x000080;
    g.GridVisible = false;
    g.GridColor = 0x404040;
    g.LegendVisible = true;
    g.LegendFont->SetStyle(TFontStyles() << fsItalic);
    g.HighlightAxisByLineColor = false;
    SaveDefaultGraphProp();

    DefaultAxisProp.AutoScale = false;
    DefaultAxisProp.Min = 2.5f;
    DefaultAxisProp.Max = 75;
    TZelGraphLineProp& l = DefaultLineProp;
    l.LineColor = 0x00FF00;
    l.MarkerBorderColor = 0x0000FF;
    l.MarkerSize = 9;
    l.LineSplineOrder = 4;
    l.LineTypePoints = 2;
    l.LineThikness = 3;
    l.LineFilter = 5;
    l.LineJoinPoints = false;
    l.LineDeriv1stOrder = true;
    l.LineNumPointsLimitation = false;
    l.LineNumPointsLimitationType = 1;
    l.LineNumPointsMax = 500;
    l.Column = "Surface pressure (SP)";  // kept in memory only
    const std::map<std::string, long long> written = LineLook(l);
    SaveDefaultLineProp();

    TIniFile ini(Dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadSectionValues("GraphProp"), (std::vector<std::string>{"TitleText=Isotherm of stearic acid",
                                                                            "TitleFontName=Arial",
                                                                            "TitleFontSize=12",
                                                                            "TitleFontColor=1193046",
                                                                            "TitleFontBold=1",
                                                                            "TitleFontItalic=0",
                                                                            "ColorBackground=15790320",
                                                                            "ColorAxis=128",
                                                                            "GridVisible=0",
                                                                            "GridColor=4210752",
                                                                            "LegendVisible=1",
                                                                            "LegendFontName=Tahoma",
                                                                            "LegendFontSize=8",
                                                                            "LegendFontColor=0",
                                                                            "LegendFontBold=0",
                                                                            "LegendFontItalic=1",
                                                                            "HighlightAxisByLineColor=0",
                                                                            "AxisAutoScale=0",
                                                                            "AxisMin=2.5",
                                                                            "AxisMax=75",
                                                                            "LineColor=65280",
                                                                            "MarkerBorderColor=255",
                                                                            "MarkerSize=9",
                                                                            "LineSplineOrder=4",
                                                                            "LineTypePoints=2",
                                                                            "LineThikness=3",
                                                                            "LineFilter=5",
                                                                            "LineJoinPoints=0",
                                                                            "LineDeriv1stOrder=1",
                                                                            "LineNumPointsLimitation=0",
                                                                            "LineNumPointsLimitationType=1",
                                                                            "LineNumPointsMax=500"}));

    // A fresh run reads the same values.
    DefaultLineProp = TZelGraphLineProp();
    DefaultAxisProp = TZelGraphAxisProp();
    DefaultGraphProp = TZelGraphProp();
    ReadDefaultGraphProp();
    ReadDefaultLineProp();
    EXPECT_EQ(g.TitleText, "Isotherm of stearic acid");
    EXPECT_EQ(g.TitleFont->GetName(), "Arial");
    EXPECT_EQ(g.TitleFont->GetSize(), 12);
    EXPECT_EQ(g.TitleFont->GetColor(), 0x123456);
    EXPECT_EQ(g.TitleFont->GetStyle(), TFontStyles() << fsBold);
    EXPECT_EQ(g.LegendFont->GetStyle(), TFontStyles() << fsItalic);
    EXPECT_EQ(g.ColorBackground, 0xF0F0F0);
    EXPECT_EQ(g.ColorAxis, 0x000080);
    EXPECT_FALSE(g.GridVisible);
    EXPECT_EQ(g.GridColor, 0x404040);
    EXPECT_TRUE(g.LegendVisible);
    EXPECT_FALSE(g.HighlightAxisByLineColor);
    EXPECT_FALSE(DefaultAxisProp.AutoScale);
    EXPECT_EQ(DefaultAxisProp.Min, 2.5f);
    EXPECT_EQ(DefaultAxisProp.Max, 75.0f);
    EXPECT_EQ(LineLook(l), written);
    EXPECT_EQ(l.Column, "");
}

TEST_F(TGraphPropSection, ReadingRules)
{
    StartWith(
        "[GraphProp]\nTitleFontBold=1\nTitleFontItalic=1\nLegendFontBold=0\nLegendFontItalic=0\n"
        "AxisMin=2,5\nAxisMax=7.25\nLineSplineOrder=259\nMarkerSize=abc\nLineColor=\n");
    DefaultGraphProp.LegendFont->SetStyle(TFontStyles() << fsBold);
    ReadDefaultGraphProp();
    ReadDefaultLineProp();
    EXPECT_EQ(DefaultGraphProp.TitleFont->GetStyle(), TFontStyles() << fsBold << fsItalic);
    // Neither style key set: the font keeps the style it had.
    EXPECT_EQ(DefaultGraphProp.LegendFont->GetStyle(), TFontStyles() << fsBold);
    EXPECT_EQ(DefaultAxisProp.Min, 2.5f);
    EXPECT_EQ(DefaultAxisProp.Max, 7.25f);
    EXPECT_EQ(DefaultLineProp.LineSplineOrder, 3);
    // Unreadable or empty integers keep the value in memory.
    EXPECT_EQ(DefaultLineProp.MarkerSize, 7);
    EXPECT_EQ(DefaultLineProp.LineColor, 0x0000FF);
    EXPECT_TRUE(DefaultAxisProp.AutoScale);
    EXPECT_EQ(DefaultGraphProp.TitleFont->GetName(), "Tahoma");

    WriteFileText(Dir.File("zel.ini"), "[GraphProp]\nAxisMin=2.5\n");
    DefaultAxisProp.Min = 0;
    ReadDefaultLineProp();
    EXPECT_EQ(DefaultAxisProp.Min, 2.5f);
}

// An axis range read from the settings is a range; a pair that is none (Min not below
// Max once narrowed to floats, a value no float holds) is the pair in memory, and a text
// that is no number is that key's value in memory.
TEST_F(TGraphPropSection, AxisRangeFromTheSettingsIsARange)
{
    StartWith("");
    struct Case {
        const char* Keys;
        float Min, Max;
    } cases[] = {
        {"AxisMin=5\nAxisMax=20\n", 5, 20},
        {"AxisMin=-2,5\nAxisMax=1e38\n", -2.5f, 1e38f},
        {"AxisMin=20\nAxisMax=5\n", 0, 100},
        {"AxisMin=10\nAxisMax=10\n", 0, 100},
        {"AxisMin=16777216\nAxisMax=16777217\n", 0, 100},  // one float
        {"AxisMin=1e39\nAxisMax=1e40\n", 0, 100},
        {"AxisMin=-1e39\n", 0, 100},
        {"AxisMax=-1\n", 0, 100},
        {"AxisMin=-5\nAxisMax=abc\n", -5, 100},
        {"AxisMin=inf\nAxisMax=50\n", 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        WriteFileText(Dir.File("zel.ini"), std::string("[GraphProp]\n") + c.Keys);
        DefaultAxisProp = TZelGraphAxisProp();
        ReadDefaultLineProp();
        EXPECT_EQ(DefaultAxisProp.Min, c.Min);
        EXPECT_EQ(DefaultAxisProp.Max, c.Max);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The property dialog on a real graph window.

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QLabel>
#include <QToolTip>

#include "kvc/KvChart.h"
#include "kvc/WidgetInput.h"
#include "platform/base/FloatFormat.h"
#include "platform/ui/EntryMark.h"
#include "platform/ui/Dialogs.h"
#include "kvc/KvColorButton.h"
#include "kvc/KvMultiLang.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Ugraph.h"

namespace {

const std::vector<TTestColumn> Columns = {
    {"Time", "T", "s"}, {"Area (A)", "A", "cm2"}, {"Surface pressure (SP)", "SP", "mN/m"}};
const std::vector<TTestColumn> DippingColumns = {{"Time", "T", "s"}, {"Position", "P", "mm"}};

class TGraphDialog : public TGraphSettingsFixture {
protected:
    void SetUp() override
    {
        StartWith("");
        MainArea();
        Set = UseDataSetManager.Create();
        Iso = MakeTable(Set, "Isotherm", Columns);
        Dip = MakeTable(Set, "Dipping", DippingColumns);
        for (int r = 0; r < 1500; ++r) AddRows(Iso, {{float(r), float(100 - r), float(r % 50)}});
        for (int r = 0; r < 10; ++r) AddRows(Dip, {{float(r), float(2 * r)}});
        Graph = NewGraph();
    }
    void TearDown() override
    {
        for (TFGraph* graph : std::vector<TFGraph*>(GraphManager.Graphs())) FreeForm(graph);
        TGraphSettingsFixture::TearDown();
    }
    TFGraphProp* Open()
    {
        Graph->MIProperties->Click();
        return Graph->PropDialog;
    }
    static void Pick(TComboBox* Combo, const std::string& Item)
    {
        Combo->SetItemIndex(Combo->Items().IndexOf(Item));
        ASSERT_GE(Combo->GetItemIndex(), 0) << Item;
        Combo->OnChange(Combo);
    }
    static std::vector<std::string> ItemsOf(const TComboBox* Combo) { return Combo->Items().Lines(); }
    // Types Text key by key over what Field holds, "." as the process's separator, and
    // leaves it for a control no case types into.
    static void TypeInto(TFGraphProp* Dialog, TRxSpinEdit* Field, const std::string& Text)
    {
        QApplication::setActiveWindow(Dialog->Widget()->window());
        Field->SetFocus();
        Application->ProcessMessages();
        ASSERT_TRUE(Field->Focused());
        WidgetInput::PressKey(Field, Qt::Key_End);
        for (size_t i = Field->GetText().size(); i > 0; --i) WidgetInput::Type(Field, '\b');
        for (char c : Text) WidgetInput::Type(Field, c == '.' ? GetDecimalSeparator() : c);
        Dialog->CBAutoscale->SetFocus();
        Application->ProcessMessages();
        ASSERT_FALSE(Field->Focused());
    }
    ISXDataSet* Set = nullptr;
    ISXDataField* Iso = nullptr;
    ISXDataField* Dip = nullptr;
    TFGraph* Graph = nullptr;
};

TEST_F(TGraphDialog, OpensOnlyWithATableAndOnlyOnce)
{
    EXPECT_EQ(Open(), nullptr);
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetCaption(), "Graph Properties");
    EXPECT_TRUE(dialog->GetVisible());
    EXPECT_EQ(WindowFrame(dialog), "tool, titled, on top, fixed");
    Graph->Chart->OnDblClick(Graph->Chart);
    EXPECT_EQ(Graph->PropDialog, dialog);
    int dialogs = 0;
    for (int i = 0; i < Screen->FormCount(); ++i) dialogs += dynamic_cast<TFGraphProp*>(Screen->Forms(i)) != nullptr;
    EXPECT_EQ(dialogs, 1);

    // Closing the dialog frees it and clears the graph's pointer.
    dialog->Close();
    Application->ProcessMessages();
    EXPECT_EQ(Graph->PropDialog, nullptr);
    // Closing the graph while its dialog is open closes the dialog too.
    ASSERT_NE(Open(), nullptr);
    Graph->Close();
    Application->ProcessMessages();
    EXPECT_FALSE(GraphManager.IsAlive(Graph));
    for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_EQ(dynamic_cast<TFGraphProp*>(Screen->Forms(i)), nullptr);
}

TEST_F(TGraphDialog, StartsOnTheBottomTabWithTheXColumn)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    EXPECT_EQ(dialog->TCAxis->GetTabIndex(), 0);
    EXPECT_FALSE(dialog->GBLines->GetVisible());
    EXPECT_FALSE(dialog->GBLineProp->GetVisible());
    EXPECT_TRUE(dialog->GBSource->GetEnabled());
    EXPECT_FALSE(dialog->CBExperiment->GetEnabled());
    EXPECT_EQ(ItemsOf(dialog->CBExperiment), (std::vector<std::string>{"<<Current>>.Isotherm", "<<Current>>.Dipping"}));
    EXPECT_EQ(dialog->CBExperiment->GetItemIndex(), 0);
    EXPECT_EQ(ItemsOf(dialog->CBData), (std::vector<std::string>{"Time", "Area (A)", "Surface pressure (SP)"}));
    EXPECT_EQ(dialog->CBData->GetItemIndex(), 0);
    EXPECT_EQ(dialog->SelLine, &Graph->AxisX.Lines[0]);

    // Left: the line's page; Right without lines: disabled groups.
    dialog->TCAxis->ChooseTab(1);
    EXPECT_TRUE(dialog->GBLines->GetVisible());
    EXPECT_EQ(dialog->LBLines->Items().Lines(), (std::vector<std::string>{"Line 1"}));
    EXPECT_EQ(dialog->SelLine, &Graph->AxisLeft.Lines[0]);
    EXPECT_EQ(dialog->CBData->GetItemIndex(), 2);
    EXPECT_TRUE(dialog->CBAutoscale->GetChecked());
    dialog->TCAxis->ChooseTab(2);
    EXPECT_FALSE(dialog->GBAxis->GetEnabled());
    EXPECT_FALSE(dialog->GBSource->GetEnabled());
    EXPECT_FALSE(dialog->GBLineProp->GetEnabled());
    // Showing other lines never changes the X column.
    dialog->TCAxis->ChooseTab(0);
    dialog->TCAxis->ChooseTab(1);
    EXPECT_EQ(Graph->AxisX.Lines[0].Column, "Time");
    EXPECT_EQ(Graph->AxisLeft.Lines[0].Column, "Surface pressure (SP)");
}

TEST_F(TGraphDialog, ChangingXRemovesTheLinesOfTablesWithoutThatColumn)
{
    Graph->SetData(Dip, "Time", "Position", nullptr);
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", "Area (A)");
    // The creator's use, the window's table and three lines.
    EXPECT_EQ(Uses(Set), 5);
    TFGraphProp* dialog = Open();
    Pick(dialog->CBData, "Area (A)");
    EXPECT_EQ(Graph->AxisX.Lines[0].Column, "Area (A)");
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 1u);
    EXPECT_EQ(Graph->AxisLeft.Lines[0].Table, Iso);
    EXPECT_EQ(Graph->AxisLeft.Lines[0].SeriesIndex, 0);
    EXPECT_EQ(Graph->AxisRight.Lines[0].SeriesIndex, 1);
    EXPECT_EQ(Graph->Chart->LineSeries()->Count(), 2);
    EXPECT_EQ(Uses(Set), 4);
    // X of the plotted points is now the area.
    EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(0)->Points()[0].x, 100);
    EXPECT_EQ(Graph->Chart->BottomAxis()->Title()->GetText(), "Area (A), cm2");
    // The same column again changes nothing.
    Pick(dialog->CBData, "Area (A)");
    EXPECT_EQ(Graph->AxisLeft.Lines.size(), 1u);
}

TEST_F(TGraphDialog, LineEditsChangeTheGraphAtOnce)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    dialog->TCAxis->ChooseTab(1);
    TZelGraphLineProp& line = Graph->AxisLeft.Lines[0];
    KVC::TKvLineSeries* series = Graph->Chart->LineSeries()->GetItem(0);

    Pick(dialog->CBSpline, "4th order");
    EXPECT_EQ(line.LineSplineOrder, 4);
    EXPECT_TRUE(series->GetUseSplines());
    EXPECT_EQ(series->GetSplineOrder(), 4);
    Pick(dialog->CBSpline, "None");
    EXPECT_EQ(line.LineSplineOrder, 0);
    EXPECT_FALSE(series->GetUseSplines());
    Pick(dialog->CBLinePoints, "Diamond");
    EXPECT_EQ(series->GetTypePoints(), KVC::tpDiamond);

    // The colour dialog's choice.
    TDialogRecorder dialogs;
    dialogs.Answers.push_back({mrOk, {}, 0x00FF00});
    dialog->CBColor->Click();
    EXPECT_EQ(line.LineColor, 0x00FF00);
    EXPECT_EQ(series->Pen()->GetColor(), 0x00FF00);

    // 1500 rows: 1000 by the limit; without it every row, and the limit fields disabled.
    EXPECT_EQ(series->GetCount(), 1000);
    dialog->chkNumPointsLimitation->SetChecked(false);
    EXPECT_FALSE(line.LineNumPointsLimitation);
    EXPECT_FALSE(dialog->edNumPointsMax->GetEnabled());
    EXPECT_FALSE(dialog->cbbNumPointsLimitationType->GetEnabled());
    EXPECT_EQ(series->GetCount(), 1500);

    dialog->CBDeriv1stOrder->SetChecked(true);
    EXPECT_TRUE(line.LineDeriv1stOrder);
    EXPECT_EQ(series->Points()[0].y, 0);
    EXPECT_EQ(series->Points()[1].y, 1);

    // Scale of the axis: Min and Max are typed once Autoscale is off.
    dialog->CBAutoscale->SetChecked(false);
    dialog->SEAxisMin->SetValue(-5);
    dialog->SEAxisMax->SetValue(55);
    EXPECT_FALSE(Graph->AxisLeft.AutoScale);
    EXPECT_EQ(Graph->AxisLeft.Min, -5.0f);
    EXPECT_EQ(Graph->AxisLeft.Max, 55.0f);
    EXPECT_FALSE(Graph->Chart->LeftAxis()->GetAutoScale());
    EXPECT_EQ(Graph->Chart->LeftAxis()->GetMin(), -5);
    EXPECT_EQ(Graph->Chart->LeftAxis()->GetMax(), 55);
    EXPECT_TRUE(dialogs.Requests.size() == 1u);
}

// The axis tab a case types into: the bottom, left and right axes, each in its own case.
class TGraphDialogAxis : public TGraphDialog, public ::testing::WithParamInterface<int> {};

// Min and Max of each axis go to the graph only as a range. The operator types them key by
// key: a pair in the wrong order, one value twice or a value no float holds leaves the axis
// as it was when the field was entered (values typed on the way included), and the field,
// once left, shows that value again with the reason beside it; the chart's axis keeps the
// range its labels and lines are drawn by.
TEST_P(TGraphDialogAxis, EveryAxisTakesMinAndMaxOnlyAsARange)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", "Area (A)");
    TFGraphProp* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The keys need the dialog active. A window shown before it (the graph) may take the
    // activation late on a busy machine: here that only moves the keys back, as closing on
    // deactivation is a test of its own.
    dialog->OnDeactivate = nullptr;
    auto typeInto = [&](TRxSpinEdit* Field, const std::string& Text) { TypeInto(dialog, Field, Text); };
    const std::string huge = "1" + std::string(39, '0');
    struct Case {
        bool Max;  // typed into Max, else into Min
        std::string Typed;
        float HeldMin, HeldMax;
        const char* Told;    // the field's mark, empty when the pair was taken
        bool NamesTheOther;  // the mark ends with the other end, as its field shows it
    } cases[] = {
        {true, "20", 0, 20, "", false},  // sound values
        {false, "5", 5, 20, "", false},
        {false, "30", 5, 20, "Min must be below Max", true},
        {true, "5", 5, 20, "Max must be above Min", true},
        {false, "20", 5, 20, "Min must be below Max", true},
        {true, "4.5", 5, 20, "Max must be above Min", true},
        {true, huge, 5, 20, "Max must lie between -3.402823E+38 and 3.402823E+38", false},
        {false, "-" + huge, 5, 20, "Min must lie between -3.402823E+38 and 3.402823E+38", false},
        {false, "-2.5", -2.5f, 20, "", false},
        {true, "7.5", -2.5f, 7.5f, "", false},
        // More decimals than the fields show are kept as typed.
        {false, "-2.125", -2.125f, 7.5f, "", false},
        {true, "7.0625", -2.125f, 7.0625f, "", false},
    };
    KVC::TKvChartAxis* chartAxes[] = {Graph->Chart->BottomAxis(), Graph->Chart->LeftAxis(), Graph->Chart->RightAxis()};
    const int tab = GetParam();
    dialog->TCAxis->ChooseTab(tab);
    dialog->CBAutoscale->SetChecked(false);
    const TZelGraphAxisProp& axis = *Graph->GetAxisProp(tab);
    ASSERT_FALSE(axis.AutoScale);
    // From 0 to 100, Max first: every axis's drawn range holds 0.
    typeInto(dialog->SEAxisMax, "100");
    typeInto(dialog->SEAxisMin, "0");
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(tab) + (c.Max ? ", Max " : ", Min ") + c.Typed);
        TRxSpinEdit* field = c.Max ? dialog->SEAxisMax : dialog->SEAxisMin;
        typeInto(field, c.Typed);
        EXPECT_EQ(axis.Min, c.HeldMin);
        EXPECT_EQ(axis.Max, c.HeldMax);
        EXPECT_EQ(chartAxes[tab]->GetMin(), c.HeldMin);
        EXPECT_EQ(chartAxes[tab]->GetMax(), c.HeldMax);
        EXPECT_EQ(field->GetValue(), c.Max ? c.HeldMax : c.HeldMin);
        const TRxSpinEdit* other = c.Max ? dialog->SEAxisMin : dialog->SEAxisMax;
        const std::string told =
            c.Told + (c.NamesTheOther ? " (" + other->ValueText(c.Max ? c.HeldMin : c.HeldMax) + ")" : "");
        EXPECT_EQ(ShownEntryMark(field), told);
        // The reason is drawn on the window, not told in a tool tip alone.
        if (!told.empty()) {
            QWidget* drawn = EntryMarkWidget(field);
            ASSERT_NE(drawn, nullptr) << "the reason is only in a tool tip";
            EXPECT_TRUE(drawn->isVisible());
            EXPECT_NE(static_cast<QLabel*>(drawn)->text().toStdString().find(told), std::string::npos);
        }
        EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    }
    // Back to 0 and 100, Max first: a sound pair is taken again after the refusals.
    typeInto(dialog->SEAxisMax, "100");
    typeInto(dialog->SEAxisMin, "0");
    EXPECT_EQ(axis.Min, 0);
    EXPECT_EQ(axis.Max, 100);
    EXPECT_EQ(chartAxes[tab]->GetMin(), 0);
    EXPECT_EQ(chartAxes[tab]->GetMax(), 100);
    EXPECT_EQ(Graph->PropDialog, dialog);
}

INSTANTIATE_TEST_SUITE_P(Tab, TGraphDialogAxis, ::testing::Range(0, 3), [](const ::testing::TestParamInfo<int>& Info) {
    return std::string(Info.param == 0 ? "Bottom" : Info.param == 1 ? "Left" : "Right");
});

// The ends an operator types are the ends the axis is drawn with, to every digit typed: an
// area per molecule whose whole span is a tenth of a nm², a pressure over tens of mN/m and a
// transfer ratio about 1, each typed key by key with Autoscale off. Nothing is rounded and
// nothing is told; only digits past what the axis's float keeps are, in the field's mark.
TEST_F(TGraphDialog, AnAxisIsDrawnOverTheRangeTypedToEveryDigit)
{
    const std::vector<TTestColumn> columns = {
        {"Area Per Molecule (MA)", "MA", "nm2"}, {"Surface pressure (SP)", "SP", "mN/m"}, {"Transfer (R)", "R", ""}};
    ISXDataField* run = MakeTable(Set, "Deposition", columns);
    // The condensed branch from 0.2835 down to 0.1819 nm², the pressure up to 45 mN/m.
    for (int r = 0; r <= 20; ++r)
        AddRows(run, {{0.2835f - 0.00508f * float(r), 2.25f * float(r), 0.92f + 0.008f * float(r)}});
    Graph->SetData(run, "Area Per Molecule (MA)", "Surface pressure (SP)", "Transfer (R)");
    TFGraphProp* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->OnDeactivate = nullptr;
    struct Case {
        int Tab;
        const char* Min;  // typed first
        const char* Max;
        double HeldMin, HeldMax;  // what the axis holds, as its floats widen
        const char* Told;         // the mark Min shows as it is left, empty for none
        const char* MaxShown;     // Max as its field shows it once left, at the axis's decimals
    } cases[] = {
        // Four decimals for a span of 0.1 nm², two for 45 mN/m, four for a ratio over 0.16.
        {0, "0.18", "0.26", 0.18f, 0.26f, "", "0.2600"},
        {1, "5", "40", 5, 40, "", "40.00"},
        {2, "0.95", "1.025", 0.95f, 1.025f, "", "1.0250"},
        // The area per molecule shown again over the 0.08 nm² typed: five decimals.
        {0, "0.18255", "0.2", 0.18255f, 0.2f, "", "0.20000"},
        {0, "0.123456789", "0.2", 0.123456789f, 0.2f, "Kept to the 7 significant digits a float holds", "0.20000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Min) + " to " + c.Max + " on tab " + std::to_string(c.Tab));
        dialog->TCAxis->ChooseTab(c.Tab);
        dialog->CBAutoscale->SetChecked(false);
        TypeInto(dialog, dialog->SEAxisMin, c.Min);
        EXPECT_EQ(ShownEntryMark(dialog->SEAxisMin), c.Told);
        TypeInto(dialog, dialog->SEAxisMax, c.Max);
        std::string maxShown = c.MaxShown;
        std::replace(maxShown.begin(), maxShown.end(), '.', GetDecimalSeparator());
        EXPECT_EQ(dialog->SEAxisMax->GetText(), maxShown);
        const TZelGraphAxisProp& axis = *Graph->GetAxisProp(c.Tab);
        EXPECT_EQ(axis.Min, c.HeldMin);
        EXPECT_EQ(axis.Max, c.HeldMax);
        const KVC::TKvAxisRange drawn = Graph->ChartAxis(c.Tab)->DrawnRange();
        EXPECT_EQ(drawn.Min, c.HeldMin);
        EXPECT_EQ(drawn.Max, c.HeldMax);
        // The fields show what was typed (to the axis's decimals at least) and read it back.
        double typed = 0;
        ASSERT_TRUE(TryStrToFloat(c.Max, typed, dsPointOrComma));
        EXPECT_EQ(dialog->SEAxisMax->GetValue(), typed);
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMin->GetValue()), axis.Min);
        EXPECT_EQ(ShownEntryMark(dialog->SEAxisMax), "");
        if (!*c.Told) {
            ASSERT_TRUE(TryStrToFloat(c.Min, typed, dsPointOrComma));
            EXPECT_EQ(dialog->SEAxisMin->GetValue(), typed);
        }
    }
}

// A limit that makes no range is told on the window as it is typed, in the field's mark,
// and no tool tip pops over the fields beside it.
TEST_F(TGraphDialog, ARefusedLimitIsToldOnTheWindowAsItIsTypedWithoutATip)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->OnDeactivate = nullptr;
    dialog->TCAxis->ChooseTab(1);
    dialog->CBAutoscale->SetChecked(false);
    dialog->SEAxisMin->SetValue(0);
    dialog->SEAxisMax->SetValue(49);
    ASSERT_EQ(Graph->AxisLeft.Max, 49.0f);
    QApplication::setActiveWindow(dialog->Widget()->window());
    dialog->SEAxisMin->SetFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(dialog->SEAxisMin->Focused());
    WidgetInput::PressKey(dialog->SEAxisMin, Qt::Key_End);
    for (size_t i = dialog->SEAxisMin->GetText().size(); i > 0; --i) WidgetInput::Type(dialog->SEAxisMin, '\b');
    // Sound: 9 makes a range, and nothing is told.
    WidgetInput::Type(dialog->SEAxisMin, '9');
    Application->ProcessMessages();
    EXPECT_EQ(Graph->AxisLeft.Min, 9.0f);
    EXPECT_EQ(EntryMarkWidget(dialog->SEAxisMin), nullptr);
    // 99 makes none: the axis keeps 9, and the reason stands on the window.
    WidgetInput::Type(dialog->SEAxisMin, '9');
    Application->ProcessMessages();
    EXPECT_EQ(Graph->AxisLeft.Min, 9.0f);
    QWidget* drawn = EntryMarkWidget(dialog->SEAxisMin);
    ASSERT_NE(drawn, nullptr) << "the reason is only in a tool tip";
    EXPECT_TRUE(drawn->isVisible());
    EXPECT_NE(static_cast<QLabel*>(drawn)->text().toStdString().find("Min must be below Max (" +
                                                                     dialog->SEAxisMax->ValueText(49) + ")"),
              std::string::npos);
    EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    EXPECT_EQ(dialog->SEAxisMin->GetHint(), "");
}

// While an axis scales itself, Min and Max show the range the graph draws it with, to every
// digit the axis's floats hold, and follow it as rows arrive; they take no typing then.
// Unticking Autoscale keeps that very range: the graph draws the same span after the untick
// as before it, also while rows go on arriving. Every axis of three graph windows, one of
// them over an area per molecule whose whole span is a tenth of a nm².
TEST_F(TGraphDialog, AutoscaledAxisShowsTheDrawnRangeAndKeepsItExactlyWhenUnticked)
{
    // Tables short enough that every row is drawn.
    ISXDataField* short1 = MakeTable(Set, "Short isotherm", Columns);
    for (int r = 0; r < 20; ++r) AddRows(short1, {{float(r), float(100 - 10 * r), float(r % 7)}});
    Graph->SetData(short1, "Time", "Surface pressure (SP)", "Area (A)");
    TFGraph* second = NewGraph();
    second->SetData(Dip, "Time", "Position", nullptr);
    const std::vector<TTestColumn> perMolecule = {{"Area Per Molecule (MA)", "MA", "nm2"},
                                                  {"Surface pressure (SP)", "SP", "mN/m"}};
    ISXDataField* condensed = MakeTable(Set, "Condensed", perMolecule);
    for (int r = 0; r < 20; ++r) AddRows(condensed, {{0.2835f - 0.005f * float(r), 0.5f + 2.5f * float(r)}});
    TFGraph* third = NewGraph();
    third->SetData(condensed, "Area Per Molecule (MA)", "Surface pressure (SP)", nullptr);
    // A value as the fields write it, with the process's separator.
    const auto shown = [](std::string Text) {
        std::replace(Text.begin(), Text.end(), '.', GetDecimalSeparator());
        return Text;
    };
    struct Case {
        TFGraph* Window;
        const char* Name;
        int Tab;
        ISXDataField* Table;            // rows added to it during the case
        std::vector<float> Row, After;  // a row beyond the range while it scales, one after the untick
        float Min, Max;                 // the range drawn before the row, worked out from the tables
        const char* MinText;            // Min as the field shows it after the row
        const char* MaxText;
    } cases[] = {
        // The rows after an untick lie beyond the unticked axis and inside the later ones.
        {Graph, "isotherm's pressure", 1, short1, {20, -100, 80.25f}, {5, 50, 95}, 0, 6, "0.00", "80.25"},
        {Graph, "isotherm's area", 2, short1, {21, -101, 3}, {6, -140, 3}, -100, 100, "-101.0", "100.0"},
        {Graph, "isotherm's time", 0, short1, {22.5f, -102, 3}, {30, 0, 3}, 0, 21, "0.00", "22.50"},
        {second, "dipper's position", 1, Dip, {10, 20.05f}, {5, 30}, 0, 18, "0.00", "20.05"},
        {second, "dipper's time", 0, Dip, {11.5f, 3}, {14, 3}, 0, 10, "0.00", "11.50"},
        {third,
         "area per molecule",
         0,
         condensed,
         {0.1819f, 48},
         {0.15f, 60},
         0.2835f - 0.005f * 19,
         0.2835f,
         "0.1819",
         "0.2835"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Graph = c.Window;
        TFGraphProp* dialog = Graph->PropDialog ? Graph->PropDialog : Open();
        ASSERT_NE(dialog, nullptr);
        dialog->TCAxis->ChooseTab(c.Tab);
        KVC::TKvChartAxis* chartAxis = Graph->ChartAxis(c.Tab);
        ASSERT_TRUE(dialog->CBAutoscale->GetChecked());
        EXPECT_FALSE(dialog->SEAxisMin->GetEnabled());
        EXPECT_FALSE(dialog->SEAxisMax->GetEnabled());
        // The range drawn, not the 0 to 100 the axis keeps for when it is unticked.
        const KVC::TKvAxisRange before = chartAxis->DrawnRange();
        EXPECT_EQ(before.Min, c.Min);
        EXPECT_EQ(before.Max, c.Max);
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMin->GetValue()), c.Min);
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMax->GetValue()), c.Max);

        const auto addRow = [&](const std::vector<float>& Row) {
            AddRows(c.Table, {Row});
            const auto last = static_cast<std::uint32_t>(TPTableData(c.Table).GetNumRows() - 1);
            Graph->Perform(WM_ROWSADDED, reinterpret_cast<WPARAM>(c.Table), MakeRowsAddedRange(last, last));
        };
        const auto drawnOtherThan = [&](const KVC::TKvAxisRange& Range) {
            return Application->ProcessMessagesUntil(
                [&] {
                    const KVC::TKvAxisRange now = chartAxis->DrawnRange();
                    return now.Min != Range.Min || now.Max != Range.Max;
                },
                ConditionWaitMs);
        };
        // A row beyond the range: the graph draws it at its next tick, and the fields follow.
        addRow(c.Row);
        ASSERT_TRUE(drawnOtherThan(before)) << "the graph did not draw the row";
        const KVC::TKvAxisRange drawn = chartAxis->DrawnRange();
        EXPECT_EQ(dialog->SEAxisMin->GetText(), shown(c.MinText));
        EXPECT_EQ(dialog->SEAxisMax->GetText(), shown(c.MaxText));
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMin->GetValue()), drawn.Min);
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMax->GetValue()), drawn.Max);
        // Each field is wide enough for every digit it shows.
        for (const TRxSpinEdit* limit : {dialog->SEAxisMin, dialog->SEAxisMax})
            EXPECT_GE(limit->GetWidth(), limit->TextNeed().Width) << limit->GetText();

        // Unticked: the graph draws the very range it drew, and the fields take typing.
        dialog->CBAutoscale->SetChecked(false);
        const TZelGraphAxisProp& axis = *Graph->GetAxisProp(c.Tab);
        EXPECT_FALSE(axis.AutoScale);
        EXPECT_EQ(axis.Min, drawn.Min);
        EXPECT_EQ(axis.Max, drawn.Max);
        EXPECT_FALSE(chartAxis->GetAutoScale());
        EXPECT_EQ(chartAxis->DrawnRange().Min, drawn.Min);
        EXPECT_EQ(chartAxis->DrawnRange().Max, drawn.Max);
        EXPECT_EQ(dialog->SEAxisMin->GetText(), shown(c.MinText));
        EXPECT_EQ(dialog->SEAxisMax->GetText(), shown(c.MaxText));
        EXPECT_TRUE(dialog->SEAxisMin->GetEnabled());
        EXPECT_TRUE(dialog->SEAxisMax->GetEnabled());
        // Rows go on arriving beyond it: the graph draws them (the notice reloads and draws
        // at once) and the range stays as the operator left it.
        const int points = Graph->Chart->LineSeries()->GetItem(0)->GetCount();
        addRow(c.After);
        Application->ProcessMessages();
        EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(0)->GetCount(), points + 1);
        EXPECT_EQ(chartAxis->DrawnRange().Min, drawn.Min);
        EXPECT_EQ(chartAxis->DrawnRange().Max, drawn.Max);
        EXPECT_EQ(dialog->SEAxisMin->GetText(), shown(c.MinText));
        // Ticked again, the fields show the drawn range once more, the later row in it.
        dialog->CBAutoscale->SetChecked(true);
        ASSERT_TRUE(drawnOtherThan(drawn)) << "the graph did not scale to the later row";
        EXPECT_FALSE(dialog->SEAxisMin->GetEnabled());
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMin->GetValue()), chartAxis->DrawnRange().Min);
        EXPECT_EQ(static_cast<float>(dialog->SEAxisMax->GetValue()), chartAxis->DrawnRange().Max);
    }
}

TEST_F(TGraphDialog, AddAndDeleteLinesAndTheirSources)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    dialog->TCAxis->ChooseTab(1);
    dialog->SBAddLine->Click();
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 2u);
    EXPECT_EQ(dialog->LBLines->GetItemIndex(), 1);
    EXPECT_EQ(dialog->SelLine, &Graph->AxisLeft.Lines[1]);
    EXPECT_EQ(Graph->AxisLeft.Lines[1].LineColor, clBlue);
    EXPECT_EQ(Uses(Set), 4);

    // The new line reads the dipping table.
    Pick(dialog->CBExperiment, "<<Current>>.Dipping");
    EXPECT_EQ(Graph->AxisLeft.Lines[1].Table, Dip);
    EXPECT_EQ(ItemsOf(dialog->CBData), (std::vector<std::string>{"Time", "Position"}));
    Pick(dialog->CBData, "Position");
    EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(1)->GetCount(), 10);
    EXPECT_EQ(Graph->Chart->LineSeries()->GetItem(1)->Points()[3].y, 6);

    // A source that does not resolve: the error box, the line keeps its table.
    TDialogRecorder dialogs;
    dialog->CBExperiment->AddItem("<<Current>>.Gone");
    Pick(dialog->CBExperiment, "<<Current>>.Gone");
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Text, "Error!");
    EXPECT_EQ(dialogs.Requests[0].Type, mtError);
    EXPECT_EQ(Graph->AxisLeft.Lines[1].Table, Dip);

    // Deleting the first line moves the second to series 0.
    dialog->LBLines->SetItemIndex(0);
    dialog->SBDelLine->Click();
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 1u);
    EXPECT_EQ(Graph->AxisLeft.Lines[0].SeriesIndex, 0);
    EXPECT_EQ(Graph->Chart->LineSeries()->Count(), 1);
    EXPECT_EQ(Graph->Chart->LeftAxis()->Title()->GetText(), "Position, mm");
    EXPECT_EQ(Uses(Set), 3);
    dialog->SBDelLine->Click();
    EXPECT_TRUE(Graph->AxisLeft.Lines.empty());
    EXPECT_EQ(dialog->SelLine, nullptr);
    EXPECT_FALSE(dialog->GBLineProp->GetEnabled());
    // With no line selected a new line copies the default line.
    dialog->SBAddLine->Click();
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 1u);
    EXPECT_EQ(Graph->AxisLeft.Lines[0].Table, nullptr);
    EXPECT_EQ(Graph->AxisLeft.Lines[0].SeriesIndex, -1);
}

// A line given a table that holds cells without a finite value (written by an older
// program) tells it once, as it takes the table, and draws the other rows; choosing the
// line again, or a sound table, tells nothing.
TEST_F(TGraphDialog, ALineTakingATableWithoutFiniteValuesTellsItOnce)
{
    TPTableData dip(Dip);
    dip.SetData(1, 4, std::numeric_limits<float>::infinity());
    dip.SetData(1, 7, std::nanf(""));
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    dialog->TCAxis->ChooseTab(1);
    TDialogRecorder dialogs;
    dialog->SBAddLine->Click();
    EXPECT_TRUE(dialogs.Requests.empty());  // a sound table
    Pick(dialog->CBExperiment, "<<Current>>.Dipping");
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Text,
              "The table Dipping holds 2 values that are no finite numbers (the first: P, row 5). Graphs draw the "
              "table without them.");
    EXPECT_EQ(dialogs.Requests[0].Type, mtWarning);
    Pick(dialog->CBData, "Position");
    dialog->LBLines->SetItemIndex(0);
    dialog->LBLines->OnClick(dialog->LBLines);
    dialog->LBLines->SetItemIndex(1);
    dialog->LBLines->OnClick(dialog->LBLines);
    EXPECT_EQ(dialogs.Requests.size(), 1u);
    // The left axis is scaled by the finite rows of both lines: 0 to 49 and 0 to 18.
    Graph->Chart->Display();
    EXPECT_EQ(Graph->Chart->LeftAxis()->GetMin(), 0);
    EXPECT_EQ(Graph->Chart->LeftAxis()->GetMax(), 49);
}

// The whole road: the default taken from a line of a graph whose set is gone by the time
// another graph adds a line from it.
TEST_F(TGraphDialog, DefaultLineNeverHoldsATable)
{
    ISXDataSet* gone = UseDataSetManager.Create();
    ISXDataField* table = MakeTable(gone, "Isotherm", Columns);
    AddRows(table, {{1.f, 2.f, 3.f}});
    TFGraph* first = NewGraph();
    first->SetData(table, "Time", "Area (A)", nullptr);
    first->MIProperties->Click();
    TFGraphProp* dialog = first->PropDialog;
    ASSERT_NE(dialog, nullptr);
    dialog->TCAxis->ChooseTab(1);
    dialog->LBLines->SetItemIndex(0);
    dialog->LBLines->OnClick(dialog->LBLines);
    ASSERT_EQ(dialog->SelLine, &first->AxisLeft.Lines[0]);
    dialog->BBSetAsDefault->Click();
    EXPECT_EQ(DefaultLineProp.Table, nullptr);

    FreeForm(first);
    UseDataSetManager.Release(gone);
    UseDataSetManager.Collect();
    ASSERT_FALSE(UseDataSetManager.IsKnown(gone));

    Graph->SetData(Iso, "Time", nullptr, nullptr);
    TFGraphProp* other = Open();
    ASSERT_NE(other, nullptr);
    other->TCAxis->ChooseTab(1);
    other->SBAddLine->Click();
    ASSERT_EQ(Graph->AxisLeft.Lines.size(), 1u);
    // The new line finds its table by its source's name among this graph's tables, or
    // has none; it never reaches the table that is gone.
    const TZelGraphLineProp& added = Graph->AxisLeft.Lines[0];
    EXPECT_NE(added.Table, table);
    if (added.Table)
        EXPECT_EQ(added.Table, Iso);
    else
        EXPECT_EQ(added.SeriesIndex, -1);
}

TEST_F(TGraphDialog, SetAsDefaultWritesTheAxisAndLineKeys)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    Graph->SetData(Iso, "Time", "Area (A)", nullptr);
    Graph->AxisLeft.Lines[1].LineFilter = 3;
    Graph->AxisLeft.AutoScale = false;
    Graph->AxisLeft.Max = 42;
    TFGraphProp* dialog = Open();
    dialog->TCAxis->ChooseTab(1);
    dialog->LBLines->SetItemIndex(1);
    dialog->LBLines->OnClick(dialog->LBLines);
    dialog->BBSetAsDefault->Click();
    EXPECT_EQ(DefaultLineProp.LineFilter, 3);
    EXPECT_EQ(DefaultLineProp.Column, "Area (A)");
    EXPECT_EQ(DefaultLineProp.LineColor, clBlue);
    TIniFile ini(Dir.File("zel.ini"));
    const std::vector<std::string> keys = ini.ReadSection("GraphProp");
    EXPECT_EQ(keys,
              (std::vector<std::string>{"AxisAutoScale", "AxisMin", "AxisMax", "LineColor", "MarkerBorderColor",
                                        "MarkerSize", "LineSplineOrder", "LineTypePoints", "LineThikness", "LineFilter",
                                        "LineJoinPoints", "LineDeriv1stOrder", "LineNumPointsLimitation",
                                        "LineNumPointsLimitationType", "LineNumPointsMax"}));
    EXPECT_EQ(ini.ReadString("GraphProp", "AxisMax", ""), "42");
    EXPECT_EQ(ini.ReadString("GraphProp", "LineColor", ""), "16711680");

    // The graph page: title and colours change the window; its default button writes them.
    dialog->EDTitleText->SetText("Isotherm of behenic acid");
    EXPECT_EQ(Graph->GraphProp.TitleText, "Isotherm of behenic acid");
    EXPECT_EQ(Graph->Chart->Title()->GetText(), "Isotherm of behenic acid");
    dialog->CBLegendVisible->SetChecked(true);
    EXPECT_TRUE(Graph->Chart->Legend()->GetVisible());
    dialog->BBSetAsDefault2->Click();
    EXPECT_EQ(DefaultGraphProp.TitleText, "Isotherm of behenic acid");
    EXPECT_EQ(ini.ReadString("GraphProp", "TitleText", ""), "Isotherm of behenic acid");
    EXPECT_EQ(ini.ReadString("GraphProp", "LegendVisible", ""), "1");
    // Other windows keep their look.
    TFGraph* other = NewGraph();
    EXPECT_EQ(other->GraphProp.TitleText, "Isotherm of behenic acid");
    EXPECT_NE(Graph->GraphProp.TitleFont.get(), DefaultGraphProp.TitleFont.get());
}

TEST_F(TGraphDialog, ClosesWhenAnotherWindowIsActivatedButNeverUnderItsOwnBoxes)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    int activations = 0, deactivations = 0;
    dialog->OnActivate = [&](TObject*) { ++activations; };
    const TNotifyEvent closeOnDeactivate = dialog->OnDeactivate;
    dialog->OnDeactivate = [&, closeOnDeactivate](TObject* Sender) {
        ++deactivations;
        closeOnDeactivate(Sender);
    };
    auto activateDialog = [&] {
        const int before = activations;
        dialog->BringToFront();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return activations > before; }, 10000));
    };
    activateDialog();

    // Each box takes the activation as a real one would, while it is open.
    TForm boxWindow(nullptr);
    boxWindow.SetBounds(300, 300, 120, 80);
    TDialogRecorder dialogs;
    dialogs.OnShow = [&](const TDialogRequest&) {
        const int before = deactivations;
        boxWindow.Show();
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return deactivations > before; }, 10000));
    };
    dialogs.Answer(mrCancel);
    dialog->CBColor->Click();
    activateDialog();
    dialogs.Answer(mrCancel);
    dialog->BBTitleFont->Click();
    activateDialog();
    ShowMessage("Unknown bottom axis data!");
    Application->ProcessMessages();
    ASSERT_EQ(dialogs.Requests.size(), 3u);
    EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::Color);
    EXPECT_EQ(dialogs.Requests[1].Kind, TDialogKind::Font);
    EXPECT_EQ(dialogs.Requests[2].Kind, TDialogKind::ShowMessage);
    EXPECT_EQ(Graph->PropDialog, dialog) << "closed under its own box";

    // Another window taking the activation closes and frees the dialog.
    activateDialog();
    boxWindow.Hide();
    TForm other(nullptr);
    other.SetBounds(500, 100, 120, 80);
    other.Show();
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Graph->PropDialog == nullptr; }, 10000));
}

TEST_F(TGraphDialog, FontButtonsCopyEveryAttributeOfTheChosenFont)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    TDialogRecorder dialogs;
    const TFontDescription chosen{"DejaVu Serif", 14, 0x00FF00, true, false, true, true};
    dialogs.Answers.push_back(TDialogAnswer{mrOk, {}, 0, chosen});
    dialog->BBTitleFont->Click();
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    // The dialog starts from the title font as it is.
    EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::Font);
    EXPECT_EQ(dialogs.Requests[0].Font, (TFontDescription{"Tahoma", 8, 0xFF0000, false, false, false, false}));
    const TFont& title = *Graph->GraphProp.TitleFont;
    EXPECT_EQ(title.GetName(), "DejaVu Serif");
    EXPECT_EQ(title.GetSize(), 14);
    EXPECT_EQ(title.GetColor(), 0x00FF00);
    EXPECT_EQ(title.GetStyle(), TFontStyles() << fsBold << fsUnderline << fsStrikeOut);
    // The chart shows it at once.
    EXPECT_EQ(Graph->Chart->Title()->Font()->GetName(), "DejaVu Serif");
    EXPECT_EQ(Graph->Chart->Title()->Font()->GetSize(), 14);

    // A cancelled font dialog changes nothing; the legend button serves the legend font.
    dialogs.Answer(mrCancel);
    dialog->BBLegendFont->Click();
    EXPECT_EQ(Graph->GraphProp.LegendFont->GetName(), "Tahoma");
    dialogs.Answers.push_back(TDialogAnswer{mrOk, {}, 0, chosen});
    dialog->BBLegendFont->Click();
    EXPECT_EQ(Graph->GraphProp.LegendFont->GetName(), "DejaVu Serif");
    EXPECT_TRUE(Graph->GraphProp.LegendFont->GetStyle().Contains(fsStrikeOut));
    EXPECT_EQ(Graph->GraphProp.TitleFont->GetSize(), 14);
}

TEST_F(TGraphDialog, LinePointsListShowsAPictureOfEachShape)
{
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    std::vector<std::vector<TColor>> pictures;
    for (int item = 0; item < 9; ++item) {
        TBitmap picture;
        ASSERT_TRUE(dialog->CBLinePoints->GetItemPicture(item, picture)) << item;
        std::vector<TColor> pixels;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) pixels.push_back(picture.Canvas()->GetPixel(x, y));
        const bool drawn = std::any_of(pixels.begin(), pixels.end(), [](TColor c) { return c == clBlack; });
        // "None" shows an empty picture, every shape something of its own.
        EXPECT_EQ(drawn, item != 0) << item;
        for (const std::vector<TColor>& earlier : pictures) EXPECT_NE(earlier, pixels) << item;
        pictures.push_back(pixels);
    }
}

TEST_F(TGraphDialog, CaptionsFromTheLanguageSection)
{
    WriteFileText(Dir.File("german.lng"),
                  "[GraphProp]\n0=Grafik-Eigenschaften\n1=Achse\n2=Unten\n3=\n4=Rechts\n"
                  "5=Achse\n6=Automatisch\n13=Linie\n38=Punktbegrenzung\n"
                  "40=Begrenzungsart\n");
    KVC::TKvMultiLang language(nullptr);
    language.LangFileName = Dir.File("german.lng");
    KVC::TKvMultiLang* previous = MultiLang;
    MultiLang = &language;
    Graph->SetData(Iso, "Time", "Surface pressure (SP)", nullptr);
    TFGraphProp* dialog = Open();
    MultiLang = previous;
    EXPECT_EQ(dialog->GetCaption(), "Grafik-Eigenschaften");
    EXPECT_EQ(dialog->TSAxis->GetCaption(), "Achse");
    EXPECT_EQ(dialog->TCAxis->TabCaption(0), "Unten");
    EXPECT_EQ(dialog->TCAxis->TabCaption(1), "Left");  // empty item: the design text stays
    EXPECT_EQ(dialog->TCAxis->TabCaption(2), "Rechts");
    EXPECT_EQ(dialog->CBAutoscale->GetCaption(), "Automatisch");
    // Item 7 is missing: the reading stops there, so items 13, 38 and 40 are not taken.
    EXPECT_EQ(dialog->LAxisMin->GetCaption(), "Min");
    EXPECT_EQ(dialog->GBLineProp->GetCaption(), "Line Properties");
    EXPECT_EQ(dialog->chkNumPointsLimitation->GetCaption(), "Num points limitation");
    EXPECT_EQ(dialog->LNumPointsLimitationType->GetCaption(), "Limitation Type");

    // Every item present: each names its own control.
    std::string all = "[GraphProp]\n";
    for (int i = 0; i <= 40; ++i) all += std::to_string(i) + "=T" + std::to_string(i) + "\n";
    WriteFileText(Dir.File("german.lng"), all);
    FreeForm(dialog);
    MultiLang = &language;
    dialog = Open();
    MultiLang = previous;
    const std::pair<TControl*, const char*> expected[] = {
        {dialog->GBSource, "T10"},        {dialog->LData, "T12"},
        {dialog->LFilter, "T18"},         {dialog->CBJoinPoints, "T21"},
        {dialog->BBSetAsDefault, "T23"},  {dialog->TSGraph, "T24"},
        {dialog->LTitleText, "T26"},      {dialog->LBackground, "T29"},
        {dialog->CBGridVisible, "T32"},   {dialog->LLegendFont, "T36"},
        {dialog->BBSetAsDefault2, "T37"}, {dialog->chkNumPointsLimitation, "T38"},
        {dialog->LNumPointsMax, "T39"},   {dialog->LNumPointsLimitationType, "T40"}};
    for (const auto& [control, text] : expected) EXPECT_EQ(control->GetCaption(), text) << control->Name;
    EXPECT_EQ(dialog->TCAxis->TabCaption(1), "T3");
    // Item lists and the highlight caption stay in English.
    EXPECT_EQ(dialog->CBSpline->Items()[1], "3d order");
    EXPECT_EQ(dialog->chkHighlightAxisByLineColor->GetCaption(), "Highlight axis by line color");
}

}  // namespace

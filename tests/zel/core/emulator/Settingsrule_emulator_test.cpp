// Two programs on one program folder, each with its real link module: every writer of the
// settings file writes only what its program changed, judged under the file's lock against
// the file as it then stands. A port chosen in Device settings, a graph default, a line
// default, the calibration and a window's place chosen in one program survive another
// program that changed none of them and ends later; what that other program changed is
// written.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SecondProgram.h"
#include "platform/base/IniFiles.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/SetupDialog.h"
#include "platform/ui/Placement.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/MainWindowFixture.h"
#include "zel/experiment/GraphTestSupport.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Ugraphprop.h"

namespace {

class TSettingsProgram : public TMainWindowFixture {
protected:
    // zel.ini naming the real link module and the filer, the port the first settings hold.
    std::string LinkedIni(const std::string& More = "") const
    {
        return "[Common]\nHLFileName=" + RecordingLinkFolder() + "hwzel.so\nFilerDllFileName=" + RecordingLinkFolder() +
               "zelfiler.so\n[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
               "[PortSettings]\nPort=" + Dir.File("ttyFirst") + "\nBaudRate=7\nDataBits=3\nStopBits=0\n" + More;
    }
};

// The Device settings dialog answered with Change, through the main window's action.
void ChoosePort(TFMain* Main, const std::function<void(TComSetupChoice&)>& Change)
{
    TComSetupInterceptor previous = SetComSetupInterceptor([&](TComSetupChoice& Choice) {
        Change(Choice);
        return true;
    });
    Main->AHrdwSetup->Execute();
    SetComSetupInterceptor(previous);
}

// The first program's look of a graph, every key of the graph defaults but the title
// changed, and of a line, every key of the line defaults but the filter changed.
void FirstGraphLook(TZelGraphProp& G)
{
    G.TitleFont->SetName("Courier");
    G.TitleFont->SetSize(14);
    G.TitleFont->SetColor(0x0000FF);
    G.TitleFont->SetStyle(TFontStyles() << fsBold << fsItalic);
    G.ColorBackground = 0xF0F0F0;
    G.ColorAxis = 0x000080;
    G.GridVisible = false;
    G.GridColor = 0x404040;
    G.LegendVisible = true;
    G.LegendFont->SetName("Courier");
    G.LegendFont->SetSize(10);
    G.LegendFont->SetColor(0x008000);
    G.LegendFont->SetStyle(TFontStyles() << fsBold << fsItalic);
    G.HighlightAxisByLineColor = false;
}

void FirstLineLook(TZelGraphAxisProp& Axis, TZelGraphLineProp& L)
{
    Axis.AutoScale = false;
    Axis.Min = -5;
    Axis.Max = 55;
    L.LineColor = 0x00FF00;
    L.MarkerBorderColor = 0xFF0000;
    L.MarkerSize = 9;
    L.LineSplineOrder = 2;
    L.LineTypePoints = 2;
    L.LineThikness = 3;
    L.LineJoinPoints = false;
    L.LineDeriv1stOrder = true;
    L.LineNumPointsLimitation = false;
    L.LineNumPointsLimitationType = 1;
    L.LineNumPointsMax = 500;
}

// The keys FirstGraphLook and FirstLineLook give, as the file holds them.
const std::vector<std::pair<std::string, std::string>> FirstLookKeys = {
    {"TitleFontName", "Courier"},
    {"TitleFontSize", "14"},
    {"TitleFontColor", "255"},
    {"TitleFontBold", "1"},
    {"TitleFontItalic", "1"},
    {"ColorBackground", "15790320"},
    {"ColorAxis", "128"},
    {"GridVisible", "0"},
    {"GridColor", "4210752"},
    {"LegendVisible", "1"},
    {"LegendFontName", "Courier"},
    {"LegendFontSize", "10"},
    {"LegendFontColor", "32768"},
    {"LegendFontBold", "1"},
    {"LegendFontItalic", "1"},
    {"HighlightAxisByLineColor", "0"},
    {"AxisAutoScale", "0"},
    {"AxisMin", "-5"},
    {"AxisMax", "55"},
    {"LineColor", "65280"},
    {"MarkerBorderColor", "16711680"},
    {"MarkerSize", "9"},
    {"LineSplineOrder", "2"},
    {"LineTypePoints", "2"},
    {"LineThikness", "3"},
    {"LineJoinPoints", "0"},
    {"LineDeriv1stOrder", "1"},
    {"LineNumPointsLimitation", "0"},
    {"LineNumPointsLimitationType", "1"},
    {"LineNumPointsMax", "500"},
};

// The program on the folder named by ZEL_PROGRAM_FOLDER, as the test of two programs starts
// it: its main window with the link module the settings name, and a graph window of a
// table with its property dialog. Commands: "port PATH", "baud N", "databits N" and
// "stopbits N" choose in Device settings; "look" sets the first program's graph and line
// look and both as default by the dialog's buttons; "title TEXT" and "filter N" set the
// graph's title or its line's filter as default. Closing its input ends the program the
// way the program ends.
TEST_F(TSettingsProgram, DISABLED_ProgramOnTheFolder)
{
    const char* folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!folder) GTEST_SKIP() << "started by the test of two programs only";
    Application->SetExeName(std::string(folder) + "zel");
    InitCommon();
    Main = CreateForm<TFMain>(nullptr);
    Main->UpdateProcessTimer->SetEnabled(false);
    ISXDataSet* set = UseDataSetManager.Create();
    ISXDataField* table = MakeTable(set, "Isotherm", {{"Time", "T", "s"}, {"Surface pressure (SP)", "SP", "mN/m"}});
    AddRows(table, {{0.f, 0.f}, {1.f, 5.f}, {2.f, 10.f}});
    TFGraph* graph = NewGraph();
    graph->SetData(table, "Time", "Surface pressure (SP)", nullptr);
    const auto dialog = [graph] {
        graph->MIProperties->Click();
        TFGraphProp* shown = graph->PropDialog;
        shown->TCAxis->ChooseTab(1);
        shown->LBLines->SetItemIndex(0);
        shown->LBLines->OnClick(shown->LBLines);
        return shown;
    };
    std::string line;
    while (NextCommand(line)) {
        std::istringstream in(line);
        std::string word, value;
        in >> word;
        std::getline(in >> std::ws, value);
        if (word == "port") ChoosePort(Main, [&](TComSetupChoice& c) { c.Port = value; });
        if (word == "baud") ChoosePort(Main, [&](TComSetupChoice& c) { c.BaudRate = std::stoi(value); });
        if (word == "databits") ChoosePort(Main, [&](TComSetupChoice& c) { c.DataBits = std::stoi(value); });
        if (word == "stopbits") ChoosePort(Main, [&](TComSetupChoice& c) { c.StopBits = std::stoi(value); });
        if (word == "look") {
            FirstGraphLook(graph->GraphProp);
            FirstLineLook(graph->AxisLeft, graph->AxisLeft.Lines[0]);
            TFGraphProp* shown = dialog();
            shown->BBSetAsDefault2->Click();
            shown->BBSetAsDefault->Click();
        }
        if (word == "title") {
            graph->GraphProp.TitleText = value;
            dialog()->BBSetAsDefault2->Click();
        }
        if (word == "filter") {
            graph->AxisLeft.Lines[0].LineFilter = static_cast<std::uint8_t>(std::stoi(value));
            dialog()->BBSetAsDefault->Click();
        }
        AnswerCommand("done");
    }
    SaveSettingsAtExit([&] {
        FreeForm(graph);
        FreeForm(Main);
        Main = nullptr;
    });
}

// One program chooses another port, baud rate and stop bits in Device settings and a graph
// and a line look as defaults; the other, started on the same settings, chooses only the
// data bits, a title and a line filter, and ends later. Each key holds what the program
// that changed it chose: the later end undoes nothing of the first program's.
TEST_F(TSettingsProgram, AProgramEndingLaterKeepsWhatTheOtherChose)
{
    WriteFileText(Dir.File("zel.ini"), LinkedIni());
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram first("TSettingsProgram.DISABLED_ProgramOnTheFolder", folder);
    TSecondProgram second("TSettingsProgram.DISABLED_ProgramOnTheFolder", folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    // Both have read the settings before either changes them.
    ASSERT_TRUE(first.Run("read"));
    ASSERT_TRUE(second.Run("read"));
    const std::string chosen = Dir.File("ttyChosen");
    ASSERT_TRUE(first.Run("port " + chosen));
    // Written at once, as Device settings writes.
    EXPECT_EQ(TIniFile(Dir.File("zel.ini")).ReadString("PortSettings", "Port", ""), chosen);
    ASSERT_TRUE(first.Run("baud 13"));
    ASSERT_TRUE(first.Run("stopbits 2"));
    ASSERT_TRUE(first.Run("look"));
    ASSERT_TRUE(second.Run("databits 2"));
    ASSERT_TRUE(second.Run("title Isotherm of the second program"));
    ASSERT_TRUE(second.Run("filter 4"));
    EXPECT_EQ(first.End(), 0);
    EXPECT_EQ(second.End(), 0);

    TIniFile ini(Dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadString("PortSettings", "Port", ""), chosen);
    EXPECT_EQ(ini.ReadString("PortSettings", "BaudRate", ""), "13");
    EXPECT_EQ(ini.ReadString("PortSettings", "StopBits", ""), "2");
    EXPECT_EQ(ini.ReadString("PortSettings", "DataBits", ""), "2");
    for (const auto& [key, text] : FirstLookKeys) EXPECT_EQ(ini.ReadString("GraphProp", key, ""), text) << key;
    EXPECT_EQ(ini.ReadString("GraphProp", "TitleText", ""), "Isotherm of the second program");
    EXPECT_EQ(ini.ReadString("GraphProp", "LineFilter", ""), "4");
}

// Every writer this rule was brought to, in one program: another program stores its own
// values of all the writer's keys after this program read them; this program's write
// without a change leaves every one of them, and its write after a change writes exactly
// what it changed.
struct TWriterCase {
    const char* Writer;
    const char* Section;
    // Each key with the other program's text.
    std::vector<std::pair<std::string, std::string>> Theirs;
    // The program's write, after changing its keys when Change is set.
    std::function<void(bool Change)> Write;
    // The keys the change gives, with their texts.
    std::vector<std::pair<std::string, std::string>> Ours;
};

TEST_F(TSettingsProgram, EveryWriterWritesOnlyWhatThisProgramChanged)
{
    const std::vector<TWriterCase> cases = {
        {"link: Device settings, then its write at the end",
         "PortSettings",
         {{"Port", "/dev/ttyTheirs"}, {"BaudRate", "12"}, {"DataBits", "2"}, {"StopBits", "1"}},
         [this](bool Change) {
             if (Change) ChoosePort(Main, [](TComSetupChoice& c) { c.BaudRate = br256000; });
             HlProvider.Link->SaveSettings();
         },
         {{"BaudRate", "15"}}},
        {"graph defaults",
         "GraphProp",
         {{"TitleText", "Theirs"}, {"ColorAxis", "255"}, {"GridVisible", "0"}, {"TitleFontName", "Arial"}},
         [](bool Change) {
             if (Change) DefaultGraphProp.TitleText = "Ours";
             SaveDefaultGraphProp();
         },
         {{"TitleText", "Ours"}}},
        {"line defaults",
         "GraphProp",
         {{"AxisMax", "75"}, {"LineColor", "65280"}, {"MarkerSize", "3"}, {"LineFilter", "5"}},
         [](bool Change) {
             if (Change) DefaultLineProp.MarkerSize = 11;
             SaveDefaultLineProp();
         },
         {{"MarkerSize", "11"}}},
        {"calibration",
         "CalibrateParam",
         {{"ballance.shMax", "70"}, {"barrier1.zeroHw", "120"}, {"dipper.hwMax", "30000"}},
         [](bool Change) {
             if (Change) CalibrateParam.barrier1.SetZeroHw(250);
             CalibrateParam.SaveToFile();
         },
         {{"barrier1.zeroHw", "250"}}},
        // A window the operator never opened in this program keeps the place stored.
        {"window placement",
         "ProbeWindow",
         {{"NormPos", "1,2,201,152"}, {"Flags", "0"}, {"ShowCmd", "1"}, {"Visible", "1"}},
         [](bool Change) {
             auto* form = new TForm(nullptr);
             form->Name = "Probe";
             auto* keeper = new TFormPlacement(form);
             keeper->IniFileName = SettingsFileName;
             keeper->IniSection = "ProbeWindow";
             form->SetBounds(10, 10, 200, 150);
             form->EndLoading();
             if (Change) {
                 // Shown, it takes the stored place; then the operator moves it.
                 form->Show();
                 form->SetBounds(300, 200, 200, 150);
             }
             FreeForm(form);
         },
         {{"NormPos", "300,200,500,350"}}},
    };
    for (const TWriterCase& c : cases) {
        SCOPED_TRACE(c.Writer);
        Start(LinkedIni("[CalibrateParam]\nballance.shMax=72.8\nbarrier1.zeroHw=100\ndipper.hwMax=40000\n"));
        ASSERT_NE(HlProvider.Link, nullptr);
        // The graph defaults as a graph window reads them first.
        DefaultGraphProp = TZelGraphProp();
        DefaultLineProp = TZelGraphLineProp();
        DefaultAxisProp = TZelGraphAxisProp();
        ReadDefaultGraphProp();
        ReadDefaultLineProp();
        // The other program stores its values once this one has read the file.
        for (const auto& [key, text] : c.Theirs) TIniFile(Dir.File("zel.ini")).WriteString(c.Section, key, text);

        c.Write(false);
        TIniFile ini(Dir.File("zel.ini"));
        for (const auto& [key, text] : c.Theirs) EXPECT_EQ(ini.ReadString(c.Section, key, ""), text) << key;

        c.Write(true);
        for (const auto& [key, text] : c.Theirs) {
            std::string expected = text;
            for (const auto& [changed, ours] : c.Ours)
                if (changed == key) expected = ours;
            EXPECT_EQ(ini.ReadString(c.Section, key, ""), expected) << key;
        }
        EndCommon();
        Main = nullptr;
        HlProvider.Link = nullptr;
    }
}

}  // namespace

// Every save dialog of the program, answered as an operator answers it: a name typed
// without an extension and a type picked in the filter list (and, for the register and
// the graph, a name that ends in another offered type's extension). What is on disk is
// read back and must be the picked type: a set file by its signature, the register's and
// the graph's text reports by their first lines, a bitmap by its header and size, a
// script by its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "ProcessTestSupport.h"
#include "kvc/KvChart.h"
#include "platform/filer/FilerTestSets.h"
#include "zel/core/Uprogress.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

enum class TKind { Set, RegisterReport, GraphReport, Bitmap, Script };

const char* KindName(TKind Kind)
{
    switch (Kind) {
    case TKind::Set:
        return "set";
    case TKind::RegisterReport:
        return "register report";
    case TKind::GraphReport:
        return "graph report";
    case TKind::Bitmap:
        return "bitmap";
    case TKind::Script:
        return "script";
    }
    return "";
}

std::uint32_t Le32(const std::string& Bytes, size_t At)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(Bytes.at(At + static_cast<size_t>(i)));
    return value;
}

class SaveTypes : public TProcessFixture {
protected:
    void SetUp() override
    {
        StartProgram("DeviceType=ZEL\n");
        ASSERT_FALSE(HasFatalFailure());
        // The register holds a run with its table shown, and a graph of it.
        EnterRun({{"Area", "A", "cm2"}, {"Surface pressure", "SP", "mN/m"}}, "run.mps");
        Graph = GraphOfShownRun();
        ASSERT_NE(Graph, nullptr);
        Progress = CreateForm<TFProgress>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
        TStringList lines;
        lines.Add("DipperMoveDown 2");
        lines.Add("Pause 1");
        Script->SetScript(&lines);
    }
    struct TColumn {
        std::string Name, ShortName, Unit;
    };
    // A run of 20 rows with these columns, entered in the register as File and shown.
    ISXDataField* EnterRun(const std::vector<TColumn>& Columns, const std::string& File,
                           const std::function<void(ISXDataSet*)>& More = {})
    {
        ISXDataSet* set = UseDataSetManager.Create();
        const int count = static_cast<int>(Columns.size());
        ISXDataField* field = TPTableData::CreateSXTableData(set, ZelTableCategory, "Isotherm", count, 100);
        TPTableData data(field);
        data.SetTableName("Isotherm");
        for (int c = 0; c < count; ++c) {
            const TColumn& column = Columns[static_cast<size_t>(c)];
            FillColumn(data.GetColumnInfo(c), column.Name, column.ShortName, column.Unit);
        }
        for (int r = 0; r < 20; ++r) {
            data.AddRows(1);
            for (int c = 0; c < count; ++c) data.SetData(c, r, 100.f - static_cast<float>(r) * (0.5f + c));
        }
        if (More) More(set);
        set->SetFileName(Dir.File(File).c_str());
        ExpSetup->AddDataSet(field);
        EXPECT_TRUE(ExpSetup->LocateDataSet(field));
        EXPECT_EQ(ExpSetup->CurrentTable(), field);
        return field;
    }
    // A graph of the shown run's first two columns, made as the operator makes it.
    TFGraph* GraphOfShownRun()
    {
        ExpSetup->CBGraphBottomAxis->SetItemIndex(0);
        ExpSetup->CBGraphLeftAxis->SetItemIndex(1);
        ExpSetup->SBCreateGraph->Click();
        TFGraph* graph = LastGraph();
        if (graph) graph->SetBounds(0, 0, 436, 328);
        return graph;
    }
    // Saves through the window's save dialog as Name with the filter Picked.
    void SaveAs(TForm* Window, const std::string& Name, int Picked)
    {
        TDialogAnswer answer{mrOk, Dir.File(Name), 0};
        answer.FilterIndex = Picked;
        Dialogs.Answers.push_back(answer);
        Window->Perform(WM_SAVE, 0, 0);
    }
    void TearDown() override
    {
        if (Script) FreeForm(Script);
        if (Progress) FreeForm(Progress);
        TProcessFixture::TearDown();
    }
    // What the file holds, in the words of the table.
    std::string KindOnDisk(const std::string& File)
    {
        if (!FileExists(File)) return "nothing";
        const std::string bytes = ReadFileText(File);
        if (bytes.rfind(std::string("ZELMPS\x1A\0", 8), 0) == 0) return KindName(TKind::Set);
        if (bytes.rfind("Zelmora experiment\r\n", 0) == 0) return KindName(TKind::RegisterReport);
        if (bytes.rfind("\n" + std::string(80, '*') + "\n  ", 0) == 0) return KindName(TKind::GraphReport);
        if (bytes.size() > 54 && bytes.rfind("BM", 0) == 0) {
            // The picture is the graph's, whole.
            const TBitmap& shown = Graph->Chart->Buffer();
            EXPECT_EQ(Le32(bytes, 2), bytes.size()) << File;
            EXPECT_EQ(static_cast<int>(Le32(bytes, 18)), shown.GetWidth()) << File;
            EXPECT_EQ(static_cast<int>(Le32(bytes, 22)), shown.GetHeight()) << File;
            return KindName(TKind::Bitmap);
        }
        if (bytes == "DipperMoveDown 2\r\nPause 1\r\n") return KindName(TKind::Script);
        return "unknown";
    }

    TFGraph* Graph = nullptr;
    TFProgress* Progress = nullptr;
    TFScriptCtrl* Script = nullptr;
};

TEST_F(SaveTypes, EverySaveDialogWritesTheTypeTheOperatorPicked)
{
    const std::function<void()> saveRegister = [this] { ExpSetup->Perform(WM_SAVE, 0, 0); };
    const std::function<void()> saveGraph = [this] { Graph->Perform(WM_SAVE, 0, 0); };
    const std::function<void()> saveScript = [this] { Script->BBSave->Click(); };
    const struct {
        const char* window;
        const std::function<void()>* save;
        std::string filter;   // what the dialog offers
        const char* typed;    // the name as typed
        int picked;           // the filter the operator picks
        const char* written;  // the file that must appear
        TKind kind;
    } cases[] = {
        {"register", &saveRegister, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt", "rep1", 2, "rep1.txt",
         TKind::RegisterReport},
        {"register", &saveRegister, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt", "copy", 1, "copy.mps",
         TKind::Set},
        {"register", &saveRegister, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt", "typed.txt", 1,
         "typed.txt", TKind::RegisterReport},
        {"register", &saveRegister, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt", "run 20.5C", 2,
         "run 20.5C.txt", TKind::RegisterReport},
        {"graph", &saveGraph, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp",
         "pic", 3, "pic.bmp", TKind::Bitmap},
        {"graph", &saveGraph, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp",
         "lines", 2, "lines.txt", TKind::GraphReport},
        {"graph", &saveGraph, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp",
         "graphset", 1, "graphset.mps", TKind::Set},
        {"graph", &saveGraph, "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt|Bitmap file (*.bmp)|*.bmp",
         "typed.bmp", 2, "typed.bmp", TKind::Bitmap},
        {"script", &saveScript, "ZEL Device Script (*.zds)|*.zds|Any file (*.*)|*.*", "dip", 1, "dip.zds",
         TKind::Script},
        {"script", &saveScript, "ZEL Device Script (*.zds)|*.zds|Any file (*.*)|*.*", "dip-any", 2, "dip-any",
         TKind::Script},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + ": " + c.typed + " as filter " + std::to_string(c.picked));
        const size_t asked = Dialogs.Requests.size();
        TDialogAnswer answer{mrOk, Dir.File(c.typed), 0};
        answer.FilterIndex = c.picked;
        Dialogs.Answers.push_back(answer);
        (*c.save)();
        ASSERT_GT(Dialogs.Requests.size(), asked);
        EXPECT_EQ(Dialogs.Requests[asked].Kind, TDialogKind::SaveFile);
        EXPECT_EQ(Dialogs.Requests[asked].Filter, c.filter);
        // Nothing else was asked or told.
        EXPECT_EQ(Dialogs.Requests.size(), asked + 1);
        EXPECT_EQ(KindOnDisk(Dir.File(c.written)), KindName(c.kind));
        if (std::string(c.written) != c.typed) {
            EXPECT_FALSE(FileExists(Dir.File(c.typed)));
        }
    }
    // The saved set is the run: its table is read back whole.
    EXPECT_EQ(RowsIn(Dir.File("copy.mps"), "Isotherm"), 20);
    EXPECT_EQ(RowsIn(Dir.File("graphset.mps"), "Isotherm"), 20);
    // Each dialog proposes the type it wrote last.
    EXPECT_EQ(ExpSetup->SaveDialog.FilterIndex, 2);
    EXPECT_EQ(Graph->SaveDialog.FilterIndex, 3);
    EXPECT_EQ(Script->SaveDialog.FilterIndex, 2);
}

// The lines of a text file, split at LF with a CR before it dropped, as code points.
std::vector<std::u32string> CharacterLines(const std::string& Bytes)
{
    std::vector<std::u32string> lines;
    for (const QString& line : QString::fromUtf8(Bytes).split('\n')) {
        QString text = line;
        if (text.endsWith('\r')) text.chop(1);
        lines.push_back(text.toStdU32String());
    }
    return lines;
}

// Whole UTF-8: decoding and encoding again gives the same bytes (a cut character or a
// stray byte does not survive the round).
bool IsWholeUtf8(const std::string& Bytes) { return QString::fromUtf8(Bytes).toUtf8().toStdString() == Bytes; }

std::u32string Chars(const char* Utf8) { return QString::fromUtf8(Utf8).toStdU32String(); }

TEST_F(SaveTypes, TextReportsPadAndCutByCharacters)
{
    // Multi-byte text in every column's name, short name and unit, and in the run's
    // description fields; one user name longer than its 50-byte field, cut mid-character
    // if cut by bytes.
    const std::string longUser = "A" + [] {
        std::string text;
        for (int i = 0; i < 30; ++i) text += "ж";
        return text;
    }();
    ISXDataField* table = EnterRun({{"Давление поверхности", "PS", "mN/m•nm2"},
                                    {"Площадь", "Площ", "см²"},
                                    {"Температура", "T", "°C"},
                                    {"Åre", "Å", "µm"}},
                                   "unicode.mps", [&](ISXDataSet* Set) {
                                       TSXPropertyRef<TZelExperimentInfo> info(Set, PropExperimentInfo, true);
                                       WriteFixedText(info.Get()->UserName, longUser);
                                       WriteFixedText(info.Get()->CompoundName, "Stearinsäure•α");
                                       WriteFixedText(info.Get()->Substrate, "Кремний");
                                       WriteFixedText(info.Get()->Subphase, "H₂O");
                                       WriteFixedText(info.Get()->Temperature, "20 °C");
                                   });
    ASSERT_NE(table, nullptr);
    TFGraph* graph = GraphOfShownRun();
    ASSERT_NE(graph, nullptr);

    SaveAs(ExpSetup, "unicode-register", 2);
    SaveAs(graph, "unicode-graph", 2);
    const std::string registerReport = ReadFileText(Dir.File("unicode-register.txt"));
    const std::string graphReport = ReadFileText(Dir.File("unicode-graph.txt"));
    ASSERT_FALSE(registerReport.empty());
    ASSERT_FALSE(graphReport.empty());
    EXPECT_TRUE(IsWholeUtf8(registerReport));
    EXPECT_TRUE(IsWholeUtf8(graphReport));

    // The description fields: whole characters, the long one cut at its last whole one.
    const std::vector<std::u32string> lines = CharacterLines(registerReport);
    auto has = [&](const std::u32string& Line) { return std::find(lines.begin(), lines.end(), Line) != lines.end(); };
    std::u32string cutUser = Chars("User: A");
    cutUser += std::u32string(24, U'ж');
    EXPECT_TRUE(has(cutUser));
    EXPECT_TRUE(has(Chars("CompoundName: Stearinsäure•α")));
    EXPECT_TRUE(has(Chars("Substrate: Кремний")));
    EXPECT_TRUE(has(Chars("Subphase: H₂O")));
    EXPECT_TRUE(has(Chars("Temperature: 20 °C")));

    // Every heading ends, counted in characters, where its column's values end, and every
    // data line is as long as the heading line.
    const auto heading =
        std::find_if(lines.begin(), lines.end(), [](const std::u32string& L) { return L.starts_with(U"  No"); });
    ASSERT_NE(heading, lines.end());
    const std::vector<std::u32string> headings = {Chars("PS,mN/m•nm2"), Chars("Площ,см²"), Chars("T,°C"),
                                                  Chars("Å,µm")};
    std::vector<size_t> ends;
    for (const std::u32string& h : headings) {
        const size_t at = heading->find(h);
        ASSERT_NE(at, std::u32string::npos) << QString::fromStdU32String(h).toStdString();
        ends.push_back(at + h.size());
    }
    EXPECT_EQ(ends.back(), heading->size());
    int rows = 0;
    for (auto line = heading + 2; line != lines.end() && !line->starts_with(U"---"); ++line, ++rows) {
        EXPECT_EQ(line->size(), heading->size()) << rows;
        for (size_t c = 0; c < ends.size(); ++c) {
            EXPECT_TRUE(std::isdigit(static_cast<int>((*line)[ends[c] - 1]))) << "row " << rows << " column " << c;
            EXPECT_TRUE(ends[c] == line->size() || (*line)[ends[c]] == U' ') << "row " << rows << " column " << c;
        }
    }
    EXPECT_EQ(rows, 20);

    // The graph's report: the second column starts, in characters, where its heading does.
    const std::vector<std::u32string> graphLines = CharacterLines(graphReport);
    ASSERT_GT(graphLines.size(), 5u);
    const std::u32string& graphHeading = graphLines[2];
    const size_t second = graphHeading.find(Chars("Площадь, см²"));
    ASSERT_NE(second, std::u32string::npos);
    EXPECT_TRUE(graphHeading.starts_with(Chars("  Давление поверхности, mN/m•nm2  ")));
    for (size_t l = 4; l < 24; ++l) {
        ASSERT_LT(second, graphLines[l].size());
        EXPECT_EQ(graphLines[l][second - 1], U' ') << l;
        EXPECT_NE(graphLines[l][second], U' ') << l;
    }
}

}  // namespace

#include "zel/trough/Uprocesswindow.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/base/FloatFormat.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EntryMark.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Timers.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/Notices.h"
#include "zel/core/Sentvalues.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Ugraphprop.h"
#include "zel/experiment/Usedatasetmanager.h"

std::string SelectedText(const TComboBox* Combo)
{
    const int index = Combo->GetItemIndex();
    return index >= 0 && index < Combo->Items().Count() ? Combo->Items()[index] : std::string();
}

double RowAreaPerMolecule(double Area)
{
    const double perMolecule = FExpSetup ? FExpSetup->AreaPerMolecule(Area) : 0;
    return std::isfinite(perMolecule) && perMolecule > 0 ? perMolecule : 0;
}

void TProcessWindow::ShowError(const char* Text) { MessageDlg(GetResString(Text, Text), mtError, mbOK); }

// Each part is shown as a 16-bit number.
std::string TProcessWindow::ElapsedTimeText(double Seconds)
{
    const double hours = std::trunc(Seconds / 3600);
    const double minutes = std::trunc((Seconds - 3600 * hours) / 60);
    const double seconds = std::trunc(Seconds - 3600 * hours - 60 * minutes);
    auto word = [](double Value) {
        return static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int64_t>(Value)));
    };
    char text[160];
    std::snprintf(text, sizeof text, "%s: %02u:%02u:%02u", GetResString("Time", "Time").c_str(), word(hours),
                  word(minutes), word(seconds));
    return text;
}

std::unique_ptr<TPTableData> CreateRunTable(ISXDataSet* DataSet, const std::string& Name,
                                            const std::vector<TRunColumn>& Columns, int DefaultX, int DefaultY,
                                            int DefaultRight)
{
    if (!DataSet) return nullptr;
    ISXDataField* field =
        TPTableData::CreateSXTableData(DataSet, ZelTableCategory, Name.c_str(), static_cast<int>(Columns.size()), 100);
    if (!field) return nullptr;
    auto table = std::make_unique<TPTableData>(field);
    if (!table->Valid) return nullptr;
    table->SetTableName(Name.c_str());
    table->SetDefAxisIdx(0, DefaultX);
    table->SetDefAxisIdx(1, DefaultY);
    if (DefaultRight >= 0) table->SetDefAxisIdx(2, DefaultRight);
    for (size_t i = 0; i < Columns.size(); ++i) {
        TSXColumnInfo* info = table->GetColumnInfo(static_cast<int>(i));
        if (!info) return nullptr;
        info->Flags = 0;
        WriteFixedText(info->Name, Columns[i].Name);
        WriteFixedText(info->ShortName, Columns[i].ShortName);
        WriteFixedText(info->Unit, Columns[i].Unit);
    }
    return table;
}

TProcessWindow::TProcessWindow(TComponent* Owner, TToolWindowKind Kind, TProcessKind Process, const char* ProcessName,
                               int StatusLineCount)
    : TToolWindow(Owner, Kind),
      StatusLines(std::make_unique<TStringList>()),
      FProcess(Process),
      FProcessName(GetResString(ProcessName, ProcessName))
{
    StatusLines->Add(FProcessName);
    for (int i = 1; i < StatusLineCount; ++i) StatusLines->Add("");
    // The instrument ended the process short of the pressure it held: the barriers stand
    // at an end of their travel. The windows whose process holds a pressure hear of it.
    HandleNotice(hlnDrivesStopped, [this](LPARAM P) {
        if (NoticeNumber(P) == DrivesStoppedShortOfPressure && NoticeIsOurs(false)) EndShortOfTarget();
    });
}

TProcessWindow::~TProcessWindow()
{
    CloseTable();
    // The use goes back to the keeper, which saves a changed set before it deletes it.
    ReleaseDataSet();
}

void TProcessWindow::RecordChange(TProcessKind Running, const std::string& Setting, const std::string& Value)
{
    if (!FRunUnderWay || Running != FProcess || !DataSet || !WritesDescription()) return;
    TSXPropertyStr description(DataSet, PropExperimentInfoStr);
    if (!description.GetData()) return;
    const double seconds = static_cast<std::uint32_t>(GetTickCount() - FRunStartTick) * 0.001;
    description.SetText(description.AsString() + "Changed during the run at " + FloatToStrF(seconds, ffFixed, 15, 1) +
                        " s: " + Setting + ": " + Value + "\r\n");
}

void TProcessWindow::ReleaseDataSet()
{
    if (DataSet) {
        // Whatever the set holds unsaved is written by the keeper once it can be.
        UseDataSetManager.RunEnded(DataSet);
        UseDataSetManager.Release(DataSet);
    }
    DataSet = nullptr;
}

namespace {

// What a simulated run says of itself wherever its data go: the data were never measured.
constexpr const char* SimulatedWord = "Simulated";
constexpr const char* SimulatedRunText = "Simulated run: no instrument took part, every value of it is invented.";

std::string SimulatedMark() { return " (" + GetResString(SimulatedWord, SimulatedWord) + ")"; }

}  // namespace

void TProcessWindow::BeginRun()
{
    FRunUnderWay = true;
    FRecordsLost = 0;
    // A run is judged by its own readings only: a window whose run holds a pressure
    // begins it after this.
    FHeld.Clear();
    FRunStartTick = GetTickCount();
    FSimulatedRun = SimulatesInstrument();
    // The process panel names a simulated run as one (a window whose first line is its
    // status says so at the run's end).
    if (FSimulatedRun && (*StatusLines)[0] == FProcessName) (*StatusLines)[0] += SimulatedMark();
}

bool TProcessWindow::CreateData()
{
    // A run stopped without its finished notice still holds its table and set: the table
    // is closed and the set saved before it is let go.
    CloseTable();
    SaveAndReleaseDataSet();
    DataSet = UseDataSetManager.Create();
    if (!DataSet) return false;
    if (FExpSetup) DataSet->SetFileName(FExpSetup->NewDataFileName().c_str());

    bool described = true;
    if (WritesDescription()) {
        std::string parameters;
        GetParametersText(parameters);
        std::string description = FExpSetup ? FExpSetup->GetDescriptionText() : std::string();
        std::string deviceInfo = FExpSetup ? FExpSetup->GetDeviceInfoText() : std::string();
        // A set of invented data says so before anything else it holds.
        const std::string simulated = SimulatesInstrument() ? std::string(SimulatedRunText) + "\r\n" : "";
        TSXPropertyStr infoText(DataSet, PropExperimentInfoStr);
        infoText.SetText(simulated + description + parameters + deviceInfo);
        described = infoText.GetData() != nullptr;
    }
    TSXPropertyRef<TZelExperimentInfo> info(DataSet, PropExperimentInfo, true);
    TSXPropertyRef<TSXDateTime> date(DataSet, PropDateTime, true);
    if (!described || !info.Get() || !date.Get()) {
        ReleaseDataSet();
        return false;
    }
    if (FExpSetup) {
        WriteFixedText(info.Get()->UserName, FExpSetup->GetUserName());
        // The operator's texts go as typed, whole as far as their fields hold them: that a
        // run was simulated is its description's first line, which no text of the
        // operator's shares its room with.
        WriteFixedText(info.Get()->CompoundName, FExpSetup->GetCompoundName());
        WriteFixedText(info.Get()->Substrate, FExpSetup->GetSubstrate());
        WriteFixedText(info.Get()->Subphase, FExpSetup->GetSubphase());
        WriteFixedText(info.Get()->Temperature, FExpSetup->GetTemperature());
    }
    GetNowRecord(*date.Get());
    return true;
}

bool TProcessWindow::PrepareRun(const std::string& ProcessTitle, const std::string& GraphCaption)
{
    if (!CreateData()) {
        ShowError("Create data error");
        return false;
    }
    Graph = NewTitledGraph(ProcessTitle);
    if (!Graph) {
        CloseTable();
        ReleaseDataSet();
        ShowError("Create graph error");
        return false;
    }
    if (!GraphCaption.empty()) {
        Graph->SetCaption(GraphCaption);
    }
    BeginRun();
    SetStatusLine(1, "");
    SetStatusLine(2, "");
    return true;
}

TFGraph* TProcessWindow::NewTitledGraph(const std::string& ProcessTitle)
{
    TFGraph* graph = NewGraph();
    if (!graph) return nullptr;
    const std::string title = ProcessTitle + " of " + (FExpSetup ? FExpSetup->GetCompoundName() : std::string());
    graph->GraphProp.TitleText = title;
    graph->SetCaption(title);
    graph->ApplyGraphProp();
    return graph;
}

void TProcessWindow::SetStatusLine(int Index, const std::string& Text)
{
    if (!FRunUnderWay) return;
    if (Index < StatusLines->Count()) (*StatusLines)[Index] = Text;
    PublishStatusLines();
}

void TProcessWindow::PublishStatusLines()
{
    const TProcessKind running = RunningProcess();
    // Between START and the kind being set no process runs yet; the run is named already.
    if (FRunUnderWay && (running == FProcess || running == pkNone)) SetProcessList(StatusLines.get());
}

int TProcessWindow::RecordedRows() const
{
    if (!DataSet) return 0;
    int rows = 0;
    for (int i = 0; i < DataSet->GetFieldCount(ZelTableCategory); ++i) {
        TPTableData table(DataSet->GetField(ZelTableCategory, i));
        if (table.Valid) rows += table.GetNumRows();
    }
    return rows;
}

bool TProcessWindow::NoticeIsOurs(bool AllowIdle) const
{
    const TProcessKind running = RunningProcess();
    return running == FProcess || (AllowIdle && running == pkNone);
}

void TProcessWindow::CloseTable()
{
    if (!Table) return;
    AnnouncePendingRows(true);
    Table->Pack();
    Table.reset();
}

bool TProcessWindow::CheckGraph()
{
    if (Graph && !GraphManager.IsAlive(Graph)) Graph = nullptr;
    return Graph != nullptr;
}

bool TProcessWindow::OpenTable(const std::string& Name, const char* X, const char* Left, const char* Right)
{
    CloseTable();
    Table = CreateTable(Name);
    if (!Table) {
        ShowError("Cannot create the data table!");
        // The box kept messages flowing: a finished notice may have ended the run
        // meanwhile, so only what is still held is let go.
        ReleaseDataSet();
        return false;
    }
    ShowAndEnter(*Table, CheckGraph() ? Graph : nullptr, X, Left, Right);
    return true;
}

void TProcessWindow::ShowAndEnter(TPTableData& Data, TFGraph* ToGraph, const char* X, const char* Left,
                                  const char* Right)
{
    if (ToGraph) ShowTableInGraph(ToGraph, Data, X, Left, Right);
    ISXDataField* field = Data.Field;
    if (EntersRegister() && FExpSetup) FExpSetup->AddDataSet(field);
}

void TProcessWindow::ShowTableInGraph(TFGraph* ToGraph, TPTableData& Data, const char* X, const char* Left,
                                      const char* Right)
{
    ToGraph->SetData(Data.Field, X, Left, Right);
    ToGraph->Show();
    if (ToGraph->PropDialog) ToGraph->PropDialog->FillDataSources();
}

void TProcessWindow::AppendRow(const std::vector<float>& Values, double TimeSeconds)
{
    if (!Table) return;
    AddRow(Values);
    SetStatusLine(2, ElapsedTimeText(TimeSeconds));
}

void TProcessWindow::AddRow(const std::vector<float>& Values)
{
    if (!Table) return;
    const std::uint32_t row = AddRow(*Table, Values);
    if (FirstUnannouncedRow < 0) FirstUnannouncedRow = static_cast<int>(row);
    if (RowsAddedDue()) AnnouncePendingRows(false);
}

std::uint32_t TProcessWindow::AddRow(TPTableData& Data, const std::vector<float>& Values)
{
    const int row = Data.GetNumRows();
    Data.AddRows(1);
    for (size_t column = 0; column < Values.size(); ++column)
        Data.SetData(static_cast<int>(column), row, Values[column]);
    return static_cast<std::uint32_t>(row);
}

bool TProcessWindow::RowsAddedDue()
{
    const std::uint32_t now = GetTickCount();
    if (static_cast<std::uint32_t>(now - LastRowsAddedTick) < AppSettings.UpdateReceivedDataInterval) return false;
    LastRowsAddedTick = now;
    return true;
}

void TProcessWindow::AnnounceRows(const TPTableData& Data, TFGraph* ToGraph, std::uint32_t First, std::uint32_t Last,
                                  bool Immediately)
{
    const WPARAM field = reinterpret_cast<WPARAM>(Data.Field);
    const LPARAM range = MakeRowsAddedRange(First, Last);
    const auto tell = [&](HWND Window) {
        if (Immediately)
            SendMessage(Window, WM_ROWSADDED, field, range);
        else
            PostMessage(Window, WM_ROWSADDED, field, range);
    };
    if (AnnouncesToRegister() && FExpSetup) tell(FExpSetup->Handle());
    if (ToGraph) tell(ToGraph->Handle());
}

void TProcessWindow::AnnouncePendingRows(bool Immediately)
{
    const int rows = Table ? Table->GetNumRows() : 0;
    if (FirstUnannouncedRow < 0 || FirstUnannouncedRow >= rows) {
        FirstUnannouncedRow = -1;
        return;
    }
    const auto first = static_cast<std::uint32_t>(FirstUnannouncedRow);
    FirstUnannouncedRow = -1;
    AnnounceRows(*Table, CheckGraph() ? Graph : nullptr, first, static_cast<std::uint32_t>(rows - 1), Immediately);
}

const TProcessWindow::TRunEndWords& TProcessWindow::RunEndWords(TRunEnd End)
{
    static const struct {
        TRunEnd End;
        TRunEndWords Words;
    } Ends[] = {
        {TRunEnd::Completed, {"Completed!", "Process completed!", mtInformation, "Completed"}},
        {TRunEnd::Stopped, {"Stopped!", "Process stopped before its end.", mtInformation, "Stopped"}},
        {TRunEnd::TargetNotReached,
         {"Target not reached!", "Process ended: the barriers reached the end of their travel before the target.",
          mtWarning, "Target not reached"}},
        {TRunEnd::CompoundConsumed,
         {"Compound consumed!", "Process ended: the compound is consumed and the run was not continued.", mtWarning,
          "Compound consumed"}},
        // The instrument had no substance to go on with after the compound ran out.
        {TRunEnd::ContinuationFailed,
         {"Not continued!", "No substance. Please, add the substance\nand start process again.", mtWarning,
          "Not continued"}},
        // The main window's notice of the limit switch is the run's box.
        {TRunEnd::LimitSwitch, {"Limit switch!", nullptr, mtWarning, "Limit switch"}},
        // The refusal's own box, which names the line and why, is the run's box: the run
        // stopped there.
        {TRunEnd::LineRefused, {"Stopped!", nullptr, mtError, "Stopped"}},
        {TRunEnd::LinkLost, {"Failed!", LostLineFailureText, mtError, "Failed"}},
        {TRunEnd::Disconnected, {"Disconnected!", DisconnectedRunText, mtWarning, "Disconnected"}},
        {TRunEnd::NothingRecorded,
         {"Nothing recorded!", "Process ended: the device finished before a single point was recorded.", mtWarning,
          "Nothing recorded"}},
        {TRunEnd::RecordsLost,
         {"Points lost!",
          "Process ended with points lost: the program fell too far behind the device to keep them all. The saved "
          "rows are true but lack those points.",
          mtWarning, "Points lost"}},
        {TRunEnd::PressureNotHeld,
         {"Pressure not held!", "Process ended: the film pressure was not held while the substrate took film.",
          mtWarning, "Pressure not held"}},
    };
    for (const auto& end : Ends)
        if (end.End == End) return end.Words;
    return Ends[0].Words;
}

void TProcessWindow::LinkLost()
{
    // A run whose set is already gone (its table could not be made) still ends.
    EndOwnRun(TRunEnd::LinkLost);
}

void TProcessWindow::LinkDisconnected() { EndOwnRun(TRunEnd::Disconnected); }

void TProcessWindow::RecordsLost(int Count)
{
    if (FRunUnderWay && Count > 0) FRecordsLost += Count;
}

void TProcessWindow::EndOwnRun(TRunEnd End)
{
    if (!FRunUnderWay) return;
    // From here on the run is over: whatever the window's own part writes into its lines
    // reaches no panel, which names no process once the kind is none.
    FRunUnderWay = false;
    CloseRun();
    EndRun(End);
}

void TProcessWindow::AbandonRun()
{
    FRunUnderWay = false;
    if (RunningProcess() == pkNone) SetProcess(pkNone);
}

bool TProcessWindow::SendStart(TRunStart& Start)
{
    if (Start.Send()) {
        // The run took the values as the fields show them: what their marks told is past.
        ClearChangedEntries(this);
        return true;
    }
    CloseTable();
    // Nothing was recorded and nothing of the run is kept: the set's reserved file goes
    // with it, and the keeper has no file to write it to.
    if (DataSet) {
        DropReservedDataFile(DataSet->GetFileName());
        DataSet->SetFileName("");
        UseDataSetManager.Release(DataSet);
        DataSet = nullptr;
    }
    CloseRunGraphs();
    FRunUnderWay = false;
    // The kind this window set for the run goes, and START shows again in every window.
    const TProcessKind running = RunningProcess();
    if (running == FProcess || running == pkNone) SetProcess(pkNone);
    return false;
}

void TProcessWindow::CloseRunGraphs()
{
    if (CheckGraph()) Graph->Close();
    Graph = nullptr;
}

bool TProcessWindow::StopRun()
{
    const bool anyProcess = RunningProcess() != pkNone;
    if (!anyProcess && !FRunUnderWay) return false;
    HlProvider.ProcessStop();
    // The window whose process it was hears of the end through ProcessEnded, this one too.
    if (anyProcess) SetProcess(pkNone);
    EndOwnRun(TRunEnd::Stopped);
    return true;
}

void TProcessWindow::ProcessEnded(TProcessKind Kind)
{
    if (Kind == FProcess) EndOwnRun(TRunEnd::Stopped);
}

void TProcessWindow::EndRun(TRunEnd End, int StatusLine, bool OwnsProcess)
{
    FRunUnderWay = false;
    AnnouncePendingRows(true);
    // Without all its points a run's end judged from them (completed, target missed,
    // nothing recorded) is not known: the run says what is.
    const bool judgedFromPoints =
        End == TRunEnd::Completed || End == TRunEnd::TargetNotReached || End == TRunEnd::NothingRecorded;
    if (FRecordsLost > 0 && judgedFromPoints) End = TRunEnd::RecordsLost;
    // A target judged from invented readings was neither met nor missed: a simulated run
    // that ran its programme is completed.
    if (FSimulatedRun && End == TRunEnd::TargetNotReached) End = TRunEnd::Completed;
    if (End == TRunEnd::Completed && DataSet && ExpectsRows() && RecordedRows() == 0) End = TRunEnd::NothingRecorded;
    // A finished run that fell short of what it was asked says so, in its own words;
    // invented readings are judged by nothing.
    TRunShortfall shortfall = End == TRunEnd::Completed && !FSimulatedRun ? Shortfall() : TRunShortfall{};
    // A film that left the pressure the run held is a fact of the run however it ended: a
    // run that reached its end ends on it; one stopped, cut short or failed keeps its own
    // end and tells the lapse beside it.
    const bool lapsed = !FSimulatedRun && FHeld.Lapsed();
    if (lapsed && End == TRunEnd::Completed) shortfall = {TRunEnd::PressureNotHeld, FHeld.Sentence(), FHeld.Detail()};
    if (shortfall.End != TRunEnd::Completed) End = shortfall.End;
    const bool lapseBeside = lapsed && End != TRunEnd::PressureNotHeld;
    const TRunEndWords& words = RunEndWords(End);
    const TRunEndWords& lapseWords = RunEndWords(TRunEnd::PressureNotHeld);
    const std::string detailText = lapseBeside ? FHeld.Detail() : shortfall.Detail;
    const std::string detail = detailText.empty() ? std::string() : " (" + detailText + ")";
    // The end's own words as the main window shows them, unless the run has its own, is
    // simulated or tells a lapse beside them.
    std::string box = words.Box ? words.Box : "";
    if (words.Box && (!shortfall.Box.empty() || FSimulatedRun || lapseBeside)) {
        box = shortfall.Box.empty() ? GetResString(words.Box, words.Box) : shortfall.Box;
        if (FSimulatedRun) box += "\n" + GetResString(SimulatedRunText, SimulatedRunText);
    }
    // An end another notice tells (a limit switch, a refused line) still has the lapse
    // told in a box of its own.
    if (lapseBeside) box += (box.empty() ? "" : "\n") + FHeld.Account();
    // "Stopped, pressure not held": the end first, the lapse after it.
    std::string keptWord = words.Kept;
    if (lapseBeside) {
        std::string lapse = lapseWords.Kept;
        lapse[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lapse[0])));
        keptWord += ", " + lapse;
    }
    if (DataSet) {
        const std::string simulated = FSimulatedRun ? SimulatedMark() : std::string();
        TSXPropertyStr kept(DataSet, PropRunEnd);
        kept.SetText(keptWord + simulated);
        // The register shows the run's description: it says how the run ended too.
        TSXPropertyStr description(DataSet, PropExperimentInfoStr);
        std::string ending = "Run end: " + keptWord + detail + "\r\n";
        if (FSimulatedRun) ending += std::string(SimulatedRunText) + "\r\n";
        if (FRecordsLost > 0) ending += "Points lost: " + std::to_string(FRecordsLost) + "\r\n";
        if (description.GetData()) description.SetText(description.AsString() + ending);
        // A run saved with "Save data" is in the register however it ended, also one that
        // ended before the instrument announced its first table.
        if (EntersRegister() && FExpSetup) FExpSetup->EnterDataSet(DataSet);
    }
    FRecordsLost = 0;
    const bool saved = SaveAndReleaseDataSet();
    if (OwnsProcess && RunningProcess() == FProcess) SetProcess(pkNone);
    // Only a run whose data reached the disk is reported as completed.
    const char* status = End == TRunEnd::LinkLost ? words.Status : !saved ? "Data not saved!" : words.Status;
    // The window keeps how its run ended; the process panel, which names running
    // processes only, is not told.
    const std::string lapseStatus =
        lapseBeside ? " " + GetResString(lapseWords.Status, lapseWords.Status) : std::string();
    (*StatusLines)[StatusLine] =
        GetResString(status, status) + lapseStatus + detail + (FSimulatedRun ? SimulatedMark() : std::string());
    // The lines after the status (the elapsed time, the phase, the instrument's status)
    // name a running run: once it is over they say nothing.
    for (int line = StatusLine + 1; line < StatusLines->Count(); ++line) (*StatusLines)[line].clear();
    StatusText.clear();
    if (!OwnsProcess || box.empty()) return;
    // A set that could not be saved has had its box; a lost line is told all the same.
    if (saved || End == TRunEnd::LinkLost)
        PostShowMessage(box, words.Box || !lapseBeside ? words.BoxType : lapseWords.BoxType);
}

bool TProcessWindow::SaveAndReleaseDataSet()
{
    if (!DataSet) return true;
    std::string error;
    const std::string fileName = DataSet->GetFileName();
    const bool saved = fileName.empty() || SaveDataSetAside(fileName, DataSet, &error);
    ReleaseDataSet();
    if (!saved)
        MessageDlg("The data of the run could not be saved (" + (error.empty() ? fileName : error) +
                       "). They are kept in memory and saved as soon as the file can be written; they are lost if the "
                       "program ends before.",
                   mtError, mbOK);
    return saved;
}

// The process window pattern: what every window that runs a process of the instrument
// and records it shares. START makes the run's data set and graph; each started notice
// of the device opens a table in the set and binds it to the graph; each data point
// appends a row and, at most once per interval, tells the graph and the register of every
// row since it last told them; closing the table and the end of the run tell them the
// rest, so the graph always ends with the last point; the finished notice saves and lets
// go of the set; a lost link ends the run the same way, as failed. A set that cannot be
// saved is shown with the file and the reason and left to the keeper, and its run is
// not reported as completed. The window holds exactly one use of its data set from START
// until it lets go, and forgets the pointer with that use.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/tabrix/SXDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RxSpin.h"
#include "platform/ui/StdCtrls.h"
#include "platform/base/Strings.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Windowroles.h"
#include "zel/trough/Heldpressure.h"

class TFGraph;
class TRunStart;

// Property of a run's data set: the word of how the run ended ("Completed", "Stopped",
// ...). Sets written before it existed have none and load as before.
inline constexpr const char* PropRunEnd = "ZelRunEnd";

// Why the instrument's drives stopped, as its stop report says (the notice of the drives
// stopping carries it): 1 the dipper out of range, 2 the barriers at an end of their
// travel short of the pressure the running process holds, which ends the process.
inline constexpr int DrivesStoppedShortOfPressure = static_cast<int>(DrivesStoppedOutOfReach);

// The text of a list's chosen item; empty when none is chosen.
std::string SelectedText(const TComboBox* Combo);
// A selection in [0, Count), else the first item.
inline int ValidIndex(int Index, int Count) { return Index >= 0 && Index < Count ? Index : 0; }
// The area per molecule (nm²) of a trough area (cm²) for a row: 0 when the experiment
// gives no molecule count, so that a row is kept with a plain 0 rather than a sentinel.
double RowAreaPerMolecule(double Area);

// What a table factory writes into one column record.
struct TRunColumn {
    const char* Name;
    const char* ShortName;
    const char* Unit;
};

// A run table of the data set: category "ZelTable", 100 reserved rows, the default X and
// Y columns and every column record filled. Null when the table cannot be made.
std::unique_ptr<TPTableData> CreateRunTable(ISXDataSet* DataSet, const std::string& Name,
                                            const std::vector<TRunColumn>& Columns, int DefaultX, int DefaultY,
                                            int DefaultRight = -1);

class TProcessWindow : public TToolWindow, public IProcessWindow {
public:
    TProcessWindow(TComponent* Owner, TToolWindowKind Kind, TProcessKind Process, const char* ProcessName,
                   int StatusLineCount);
    ~TProcessWindow() override;

    // Lines for the main window's process panel: the process name, the progress, the
    // elapsed time (and a status for some windows).
    std::unique_ptr<TStringList> StatusLines;
    ISXDataSet* DataSet = nullptr;
    std::unique_ptr<TPTableData> Table;
    TFGraph* Graph = nullptr;  // not owned; the operator may close it at any time
    std::string StatusText;
    // When this window last told the graph and the register of new rows (ms ticks).
    std::uint32_t LastRowsAddedTick = 0;
    // The first row of the open table not yet announced; -1 when all are.
    int FirstUnannouncedRow = -1;

    TProcessKind ProcessKind() const { return FProcess; }

    // A new data set with one use for this window, its file name and its experiment
    // properties; false (and nothing held) when that fails. A table still open is closed
    // and a set still held is saved (when it has a name) and let go first.
    bool CreateData();
    virtual void GetParametersText(std::string& Text) = 0;
    // Announces the rest of the open table (at once), then packs and closes it.
    void CloseTable();
    // Forgets the graph when the operator closed it; true while it lives.
    bool CheckGraph();
    // Lets go of the window's use of the data set and forgets it.
    void ReleaseDataSet();
    // Saves the set under its name and lets go of it. A save that fails is shown with the
    // file and the reason and leaves the set to the keeper, which saves it once it can;
    // false then.
    bool SaveAndReleaseDataSet();
    // The link went down: a run of this window ends as failed, its data saved.
    void LinkLost() override;
    // The operator disconnected the device: a run of this window ends as disconnected,
    // its data saved.
    void LinkDisconnected() override;
    // A run under way keeps the count; its end then says the points were lost.
    void RecordsLost(int Count) override;
    // The run under way, when Running is its kind, keeps the change in its saved set: a
    // line of its description with the time into the run, the setting and its new value.
    void RecordChange(TProcessKind Running, const std::string& Setting, const std::string& Value) override;

protected:
    static void ShowError(const char* Text);
    // A new graph titled "<ProcessTitle> of <compound>", or null.
    static TFGraph* NewTitledGraph(const std::string& ProcessTitle);
    // START steps shared by every window after its own checks: data set, graph with
    // the title "<ProcessTitle> of <compound>" (and that caption, unless one is given),
    // empty progress lines. False, after its error box, when the run cannot start; then
    // nothing is held.
    bool PrepareRun(const std::string& ProcessTitle, const std::string& GraphCaption = {});
    // Opens a new table through the window's factory, shows it in the run's graph (null
    // names leave that axis out) and enters the set in the register when the window says
    // so. False, after the error box, when no table could be made.
    bool OpenTable(const std::string& Name, const char* X, const char* Left, const char* Right);
    static void ShowTableInGraph(TFGraph* Graph, TPTableData& Data, const char* X, const char* Left, const char* Right);
    // A new table of the run: shown in ToGraph (when there is one), then its set entered in
    // the register when the window says so. Entering writes the set's first file while
    // events go on, and a short run may end meanwhile and close the table: the graph has
    // it by then. Data is not used after the entry.
    void ShowAndEnter(TPTableData& Data, TFGraph* ToGraph, const char* X, const char* Left, const char* Right);
    // One row with these cell values, the throttled announcement, and the elapsed time
    // line from TimeSeconds.
    void AppendRow(const std::vector<float>& Values, double TimeSeconds);
    // The parts of AppendRow for windows with more than one table: a row appended (its
    // index returned), whether the announcement interval has passed (then the clock
    // restarts), and the announcement of rows First..Last to the register and the graph:
    // posted while the run goes on, handled at once (Immediately) when a table closes.
    static std::uint32_t AddRow(TPTableData& Data, const std::vector<float>& Values);
    bool RowsAddedDue();
    void AnnounceRows(const TPTableData& Data, TFGraph* ToGraph, std::uint32_t First, std::uint32_t Last,
                      bool Immediately = false);
    // One row with these cell values and the throttled announcement, no status line.
    void AddRow(const std::vector<float>& Values);
    // "Time: hh:mm:ss" of elapsed seconds.
    static std::string ElapsedTimeText(double Seconds);
    // Tells the graph and (when the window says so) the register of the open table's rows
    // not yet announced.
    void AnnouncePendingRows(bool Immediately);
    // How a run ended. Only a run that reached the end of its programme is completed; each
    // other end has its own words, so a run cut short is never reported as a success.
    enum class TRunEnd {
        Completed,
        Stopped,             // the operator's Stop, in whichever window
        TargetNotReached,    // the barriers' travel ended before the target (or the held pressure)
        CompoundConsumed,    // the compound ran out and the run was not continued
        ContinuationFailed,  // the instrument could not go on after the compound ran out
        LimitSwitch,         // the instrument's limit switch, which the main window reports
        LineRefused,         // a script line the program refused stopped the script; its box says which
        LinkLost,
        Disconnected,     // the operator disconnected the device while the run was under way
        NothingRecorded,  // the instrument finished before the run recorded a single row
        RecordsLost,      // the program fell so far behind that the link dropped points of the run
        PressureNotHeld,  // the film left the pressure the run was to hold while it deposited
    };
    // What a run the instrument reports finished fell short of: the end it makes of the
    // run (Completed: nothing), the box's text (empty: the end's own words) and a short
    // account that follows the status word and is kept with the end in the saved set.
    struct TRunShortfall {
        TRunEnd End = TRunEnd::Completed;
        std::string Box;
        std::string Detail;
    };
    // The words of an end: the status line, the box (null when another notice already
    // says it) and the word kept in the data set.
    struct TRunEndWords {
        const char* Status;
        const char* Box;
        TMsgDlgType BoxType;
        const char* Kept;
    };
    static const TRunEndWords& RunEndWords(TRunEnd End);
    // The run of this window begins: from now until its end the window answers for it.
    // A run under Simulate is told as simulated: its process line, its end and its set.
    void BeginRun();
    // A START that never reached the instrument: the window holds no run, no end is told,
    // and the process panel, which named the run from START on, names none.
    void AbandonRun();
    // The last step of a START whose set and graph are made: what the window sent goes
    // out (true). When the link cannot take it (the line went while the run was being
    // prepared; the start has told the operator) the run never was: its set goes without a
    // file, its graphs close, and the window is idle with START offered (false).
    bool SendStart(TRunStart& Start);
    // The graphs a START made for its run close; the pattern's one graph unless the window
    // makes others.
    virtual void CloseRunGraphs();
    // Whether a run of this window is under way (from START until its one end).
    bool RunUnderWay() const { return FRunUnderWay; }
    // Whether the run under way (or the last one) was simulated: its data are invented.
    bool RunSimulated() const { return FSimulatedRun; }
    // The end of this window's run, once: the window's own part (CloseRun), then EndRun.
    // Nothing happens when no run of the window is under way, so a late finished notice
    // or a second Stop never reports a second end.
    void EndOwnRun(TRunEnd End);
    // The instrument ended the window's run short of its target: the barriers stand at an
    // end of their travel short of the pressure the run asked for. A window whose run
    // goes on in the link as well (a script) ends that part too.
    virtual void EndShortOfTarget() { EndOwnRun(TRunEnd::TargetNotReached); }
    // The end of the run: the set saved and let go, idle again, "Process completed!".
    void FinishRun() { EndOwnRun(TRunEnd::Completed); }
    // Stop, the one rule of every process window's Stop: while any process runs, whichever
    // window started it, the instrument's process is stopped and the kind goes back to
    // none; the window whose run it was ends it as stopped (ProcessEnded), with its one box.
    // False when no process ran and the window had no run: then nothing was done.
    bool StopRun();
    // The kind went back to none: a run of this window that held the kind ends as stopped.
    void ProcessEnded(TProcessKind Kind) override;
    // The end of a run shared by every process window: the set saved under its name, with
    // the word of how the run ended, and let go, the window's process idle again, the
    // status line StatusLine set and the operator told how it ended, in one box. A save
    // that fails is shown with the file and the reason (that is the run's box then) and
    // the keeper saves the set once it can; only a completed run whose data reached the
    // disk is reported as "Process completed!".
    // A run the instrument reports finished before it recorded a single row carried
    // nothing: it ends as "Nothing recorded", never as completed.
    // A run whose set the window enters in the register ("Save data") is entered by its
    // end whatever the end, also when no table was opened.
    // The process goes idle and the run's message is shown only when the run held it
    // (OwnsProcess).
    void EndRun(TRunEnd End, int StatusLine = 1, bool OwnsProcess = true);
    // The window's own part of a run's end before its data are saved: its tables closed
    // (the open table unless the window has more) and whatever waits on the run put away.
    virtual void CloseRun() { CloseTable(); }
    // Whether a notice belongs to this window's run: the window's process runs, or
    // (AllowIdle) no process runs. A notice during another window's process is not ours.
    bool NoticeIsOurs(bool AllowIdle) const;
    // A line of the run's progress, shown in the process panel at once. Once the run has
    // ended its lines say how it ended: a notice handled later changes nothing, neither
    // here nor in the panel.
    void SetStatusLine(int Index, const std::string& Text);
    // The window's lines into the process panel, while its run is under way and no other
    // window's process runs; after the end the panel keeps naming no process.
    void PublishStatusLines();
    // Whether a run that recorded no row has nothing to show for itself: a run whose job
    // is recording what the instrument reports of it. A window whose runs exist to move
    // (and may rightly record nothing) says no.
    virtual bool ExpectsRows() const { return true; }
    // What a run the instrument reports finished still fell short of (a film preparation
    // whose whole volume did not bring the film to its pressure): the end's word, never
    // "completed", and its words. A run met what it was asked, or asked nothing, when the
    // end is Completed. The one place that decides a finished run's end (EndRun) asks it;
    // a simulated run's invented readings are judged by nothing.
    virtual TRunShortfall Shortfall() const { return {}; }
    // The pressure the run holds with its barriers while the substrate takes film, judged
    // reading by reading; a window whose run holds one begins it at START (and clears it
    // for a run that holds none). A film that left it is told by EndRun however the run
    // ended: as the end of a run that reached its end ("Pressure not held"), beside the
    // end of one stopped, cut short or failed, in its status, box, kept end and description.
    THeldPressure FHeld;

    // The window's table factory.
    virtual std::unique_ptr<TPTableData> CreateTable(const std::string& Name) = 0;
    // Whether the data set is entered in the experiment register ("Save Data").
    virtual bool EntersRegister() const { return false; }
    // Whether the set carries the description of the experiment and the parameters.
    virtual bool WritesDescription() const { return true; }
    // Whether new rows are also announced to the register window.
    virtual bool AnnouncesToRegister() const { return true; }

private:
    // The rows every table of the held set has.
    int RecordedRows() const;

    TProcessKind FProcess;
    std::string FProcessName;  // line 0 of the status lines, translated
    bool FRunUnderWay = false;
    bool FSimulatedRun = false;
    // Points of the run the link dropped.
    long long FRecordsLost = 0;
    // When the run under way began (ms ticks), for the time of a change made during it.
    std::uint32_t FRunStartTick = 0;
};

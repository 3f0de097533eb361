/*
 * A tool window for setting up an experiment. Its description page holds the operator's
 * description texts, the working folder, and a solution composition grid from which the area per
 * molecule is computed. Its data sheets page shows the experiment register (ExpTable in DBGrid,
 * one grid row per record under a title row), the tables of the current record's set and one
 * table's values, and creates graphs. FRecNo is the current record's index (-1 for none) and
 * FCurrentDataSet is the set that record holds; Scroll sets both from an index and refreshes the
 * grid, table list and Load button. PrepareWindow hooks the register's callbacks and opens its
 * file, then LoadValues restores the settings and clears set ids left from earlier runs.
 */
#include "zel/experiment/Uexpsetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/kvcls/kvcls.h"
#include "platform/tabrix/SXDataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Cursors.h"
#include "platform/base/FileDates.h"
#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/experiment/Graphmanager.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Ugraph.h"
#include "zel/experiment/Ushowexperimentinfo.h"
#include "zel/experiment/Usedatasetmanager.h"

// The destructor clears this only while it still names that window.
TFExpSetup* FExpSetup = nullptr;

namespace {

// The settings section read by LoadValues and written by SaveValues.
constexpr const char* Section = "ExpSetupForm";
constexpr double Avogadro = 6.02e23;
// 1 cm is 1e7 nm, so one square centimetre is 1e14 square nanometres.
constexpr double SquareNanometresPerSquareCentimetre = 1e14;
// Bounds the composition count edit, and clamps a count read from the settings.
constexpr int MaxComponents = 20;
// Settings key stems for the five composition columns (grid columns 1 to 5). Each is followed by
// the row's index from 0, so "SolName0" holds the name in grid row 1.
constexpr const char* NodeKeys[] = {"SolName", "M_ind", "m_par", "V_ind", "v_par"};
constexpr const char* SetFilter = "Multi-purpose set (*.mps)|*.mps";
// Posted to the window itself: the register's lock was missed, ask the operator.
constexpr UINT WM_REGISTERLOCK = WM_USER + 2010;
// Posted to the window itself: changes kept by a program that ended were entered.
constexpr UINT WM_REGISTERENTERED = WM_USER + 2011;

// "a.mps", "a.mps and b.mps", "a.mps, b.mps and c.mps".
std::string NameList(const std::vector<std::string>& Names)
{
    std::string Text;
    for (std::size_t i = 0; i < Names.size(); ++i)
        Text += (i == 0 ? "" : i + 1 == Names.size() ? " and " : ", ") + Names[i];
    return Text;
}

// The file-name part of a set file's path.
std::string DataNameOf(const std::string& Path)
{
    // Both separators are searched, so "C:\data/run.mps" and "C:\data\run.mps" both give
    // "run.mps". A path without either gives itself.
    const std::size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// What one record this program could not keep on the disk comes to, and what the operator
// can do about it.
std::string UnkeptRecordText(const TUnkeptRecord& R)
{
    // Lost has no text of its own: it breaks out to the text after the switch.
    switch (R.Kind) {
    case TUnkeptRecord::Deletion:
        return "The deletion of the record of " + R.DataName +
               " could not be kept: the register file still lists it, so it is listed again at the next start "
               "unless the register can be written before this program ends.";
    case TUnkeptRecord::Older:
        return "The latest change of the record of " + R.DataName +
               " could not be kept: unless the register can be written before this program ends, the next start "
               "shows the record as it was before that change.";
    case TUnkeptRecord::Lost:
        break;
    }
    // Whether the set file exists is checked when the text is made, so the advice matches the disk
    // at the moment it is told.
    return "The record of " + R.DataName +
           " could not be kept: neither the register file nor a file of kept changes holds it, so it is lost "
           "when this program ends before the register can be written. " +
           (IsExistingFile(R.FileName)
                ? "Its set file is " + R.FileName + ": open it with File > Open to enter it by hand."
                : "Its set file " + R.FileName + " is not on the disk either.");
}

// Which records this program keeps without the lock, where, and when they go in, and which
// it could not keep; empty when it keeps none (a set loaded or unloaded only is no record
// kept). A record is told as waiting only while its changes are in the kept file on the disk.
std::string KeptRegisterText(const TRegTable& Table)
{
    std::string Text;
    const std::vector<std::string> Names = Table.KeptNames();
    // One name reads "waits" and more read "wait". These are the records held in this program's
    // kept file, told before those it could not keep at all.
    if (!Names.empty())
        Text = std::string(Names.size() == 1 ? "The record of " : "The records of ") + NameList(Names) +
               (Names.size() == 1 ? " waits" : " wait") + " in " + Table.KeptFile() +
               " and will be entered in the register with its next change that gets the lock, made here or by "
               "another program on this folder, or at the next start of the program. Nothing needs to be inserted "
               "again.";
    // Each unkept record gets its own paragraph, separated from the text before it by a blank
    // line.
    for (const TUnkeptRecord& R : Table.UnkeptRecords()) Text += (Text.empty() ? "" : "\n\n") + UnkeptRecordText(R);
    return Text;
}

// The program a kept file's name tells.
std::string KeptByText(const TKeptFile& Kept)
{
    // KeptByText treats a pid of zero or less as a name that tells no program.
    if (Kept.Pid <= 0) return "by a program its name does not tell";
    return "by the program with process id " + std::to_string(Kept.Pid) + " on " + Kept.Host;
}

// The records other programs on the folder keep beside the register, told as theirs;
// empty when there are none.
std::string OthersKeptText(const TRegTable& Table)
{
    std::string Text;
    for (const TKeptFile& Kept : Table.OthersKept()) {
        std::vector<std::string> Names;
        // Kept sets are full paths; only their file names are told.
        for (const std::string& Set : Kept.Sets) Names.push_back(DataNameOf(Set));
        Text += std::string(Text.empty() ? "" : "\n\n") + (Names.size() == 1 ? "The record of " : "The records of ") +
                NameList(Names) + ", kept " + KeptByText(Kept) + ", " + (Names.size() == 1 ? "waits" : "wait") +
                " in " + Kept.File +
                " and will be entered in the register once that program, or after its end any program on this "
                "folder, gets the lock. It is that program's change, not one made here.";
    }
    return Text;
}

// "04/03/2026 5:06:07".
std::string WrittenText(const TRegDate& D)
{
    char Text[64];
    // Day, month and year come first and the hour is not padded, as in the example above.
    std::snprintf(Text, sizeof Text, "%02d/%02d/%04d %d:%02d:%02d", D.Day, D.Month, D.Year, D.Hour, D.Minute, D.Second);
    return Text;
}

// What the operator learns of a file of kept changes that was not entered.
std::string KeptRefusalText(const TKeptRefusal& R)
{
    // The date is told only when the file carries one.
    const std::string Whose = (R.Dated ? "written on " + WrittenText(R.Written) + " " : std::string()) + KeptByText(R);
    switch (R.Kind) {
    case TKeptRefusal::NotAFile:
        // A name that is no file is told with its owner only, without a date, since it was never
        // read.
        return R.File + ", beside the register under the name of a file of kept changes (" + KeptByText(R) +
               "), was not read and is left as it is: " + R.Why + ".";
    case TKeptRefusal::Unreadable:
        return "The file of kept register changes " + R.File + ", " + Whose + ", cannot be read: " + R.Why +
               ". Its changes were not entered in the register; it is left as it is and entered once it can be read.";
    case TKeptRefusal::Damaged:
        break;
    }
    // A damaged file is named with its reason, and with MovedTo when it was moved aside.
    std::string Text = "The file of kept register changes " + R.File + ", " + Whose + ", cannot be read whole (" +
                       R.Why + "). Its changes were not entered in the register. " +
                       (R.MovedTo.empty() ? "It is left as it is." : "It was kept as " + R.MovedTo + ".");
    std::vector<std::string> Sets;
    // Whole names and a name cut short (CutSet) are listed together. With neither, the operator is
    // told that no set file can be read.
    if (!R.Sets.empty()) Sets.push_back((R.Sets.size() == 1 ? "the set file " : "the set files ") + NameList(R.Sets));
    if (!R.CutSet.empty()) Sets.push_back("a set file whose name begins " + R.CutSet);
    if (Sets.empty()) return Text + " No set file can be read from it.";
    return Text + " As far as it can be read, it names " + NameList(Sets) +
           ". The set files stay where they are: open them in the register to enter them again.";
}

// A number typed by the operator or stored in the settings: "." or ",".
bool ReadNumber(const std::string& Text, double& Value)
{
    try {
        // ConvertString2Float signals text that is no number by throwing EConvertError. Value then
        // keeps what it held before.
        Value = ConvertString2Float(Text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::string Format(const char* Pattern, auto... Values)
{
    // The first call only measures: it gives the length without the terminator, or a negative
    // number on error, which yields an empty string.
    const int Size = std::snprintf(nullptr, 0, Pattern, Values...);
    // One extra byte holds the terminator that snprintf writes; the resize drops it. Example:
    // "%02d" with 7 gives Size 2, a buffer of 3, and the result "07".
    std::string Out(static_cast<std::size_t>(std::max(Size, 0)) + 1, '\0');
    std::snprintf(Out.data(), Out.size(), Pattern, Values...);
    Out.resize(static_cast<std::size_t>(std::max(Size, 0)));
    return Out;
}

}  // namespace

// A grid without the handler accepts every cell; with a handler, the handler decides.
bool TNodesGrid::SelectCell(int Col, int Row) { return !OnSelectCellQuery || OnSelectCellQuery(Col, Row); }

TFExpSetup::TFExpSetup(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::ExpSetup)
{
    Name = "FExpSetup";
    SetCaption("Experimental Setup");
    SetBounds(0, 0, 650, 520);
    PageControl = MakeControl<TPageControl>(this, this, "", "", 0, 0, 650, 520);
    PageControl->DockSite = false;
    PageControl->SetAlign(alClient);
    tsDescription = new TTabSheet(this, PageControl);
    tsDescription->SetCaption("Description");
    tsDataSheets = new TTabSheet(this, PageControl);
    tsDataSheets->SetCaption("Data Sheets");

    gbDataList = MakeControl<TGroupBox>(this, tsDescription, "", "Data List", 4, 4, 330, 180);
    // The five labels and combos are made in one loop and stored through the member pointers, one
    // row every 30 pixels. Leaving a combo adds its text to its list (ComboExit).
    TLabel** Labels[] = {&LUserName, &LCompoundName, &LSubstrate, &LSubphase, &LTemperature};
    TComboBox** Combos[] = {&CBUserName, &CBCompoundName, &CBSubstrate, &CBSubphase, &CBTemperature};
    const char* LabelTexts[] = {"User name", "Compound name", "Substrate", "Subphase", "Temperature"};
    for (int i = 0; i < 5; ++i) {
        *Labels[i] = MakeControl<TLabel>(this, gbDataList, "", LabelTexts[i], 8, 22 + 30 * i, 110, 20);
        TComboBox* Combo = MakeControl<TComboBox>(this, gbDataList, "", "", 120, 20 + 30 * i, 200, 24);
        Combo->OnExit = [this, Combo](TObject*) { ComboExit(Combo); };
        *Combos[i] = Combo;
    }
    gbWorkingDir = MakeControl<TGroupBox>(this, tsDescription, "", "Working Directory", 4, 190, 330, 56);
    DEWorkingDir = MakeControl<TDirectoryEdit>(this, gbWorkingDir, "", "", 8, 22, 312, 24);

    gbSolution = MakeControl<TGroupBox>(this, tsDescription, "", "Solution Composition", 340, 4, 300, 420);
    LCompositionCount = MakeControl<TLabel>(this, gbSolution, "", "Composition count", 8, 22, 120, 20);
    // The composition count takes whole numbers from 1 to MaxComponents. Entering a value resizes
    // the composition grid.
    EDCompositionCount = MakeControl<KVC::TKvEdit>(this, gbSolution, "", "", 130, 20, 50, 24);
    EDCompositionCount->SetTypeValue(KVC::tvDecimal);
    EDCompositionCount->Min = 1;
    EDCompositionCount->Max = MaxComponents;
    EDCompositionCount->DefaultValue = "1";
    EDCompositionCount->Increment = 1;
    EDCompositionCount->InitInt(1);
    EDCompositionCount->OnEnterValue = [this](TObject* Sender) { EDCompositionCountEnterValue(Sender); };
    btnCompCountDown = MakeControl<TButton>(this, gbSolution, "", "<", 182, 20, 22, 24);
    btnCompCountUp = MakeControl<TButton>(this, gbSolution, "", ">", 204, 20, 22, 24);
    // The arrow buttons step the count by the edit's Increment through SetValueInt.
    btnCompCountDown->OnClick = [this](TObject*) {
        EDCompositionCount->SetValueInt(EDCompositionCount->GetValueInt() -
                                        static_cast<int>(EDCompositionCount->Increment));
    };
    btnCompCountUp->OnClick = [this](TObject*) {
        EDCompositionCount->SetValueInt(EDCompositionCount->GetValueInt() +
                                        static_cast<int>(EDCompositionCount->Increment));
    };
    LVolumeOfSolvent = MakeControl<TLabel>(this, gbSolution, "", "Volume of Solvent, ml", 8, 52, 150, 20);
    EDVolumeOfSolvent = MakeControl<KVC::TKvEdit>(this, gbSolution, "", "", 160, 50, 80, 24);
    LAliquot = MakeControl<TLabel>(this, gbSolution, "", "Aliquot, ml", 8, 82, 150, 20);
    EDAliquot = MakeControl<KVC::TKvEdit>(this, gbSolution, "", "", 160, 80, 80, 24);
    // Solvent volume and aliquot are floats with three digits, both starting at 1.
    for (KVC::TKvEdit* Edit : {EDVolumeOfSolvent, EDAliquot}) {
        Edit->SetTypeValue(KVC::tvFloat);
        Edit->FloatDigits = 3;
        Edit->DefaultValue = "1";
        Edit->SetText("1");
    }
    // Only the aliquot is hooked here. CompositionCountChanged hooks or unhooks the solvent volume
    // as the count requires.
    EDAliquot->OnEnterValue = [this](TObject* Sender) { EDAliquotEnterValue(Sender); };
    LSurfaceArea = MakeControl<TLabel>(this, gbSolution, "", "Surface Area, nm^2", 8, 112, 150, 20);
    STSurfaceArea = MakeControl<TLabel>(this, gbSolution, "", "", 160, 112, 150, 20);
    STSurfaceArea->Font()->SetStyle(TFontStyles() << fsBold);
    // The grid starts with four columns (row number, name, molar mass, mass) and one component
    // row. CompositionCountChanged adds the two volume columns for a mixture.
    SGNodes = MakeControl<TNodesGrid>(this, gbSolution, "", "", 8, 140, 284, 270);
    SGNodes->SetOptions(goEditing | goTabs);
    SGNodes->SetColCount(4);
    SGNodes->SetRowCount(2);
    SGNodes->SetColWidths(0, 20);
    // The cell being left is checked, not the one chosen. Only when it passes does the chosen cell
    // become the tracked one, and its text becomes the saved text that ValidateNodeCell compares
    // with and restores.
    SGNodes->OnSelectCellQuery = [this](int Col, int Row) {
        const bool Accept = ValidateNodeCell(FNodeCol, FNodeRow);
        if (Accept) {
            FNodeCol = Col;
            FNodeRow = Row;
            FSavedNodeText = SGNodes->GetCells(Col, Row);
        }
        return Accept;
    };
    SGNodes->OnKeyPress = [this](TObject*, char& Key) { SGNodesKeyPress(Key); };
    // Leaving the grid checks the last tracked cell too, so a typed value takes effect without
    // moving to another cell.
    SGNodes->OnExit = [this](TObject*) { ValidateNodeCell(FNodeCol, FNodeRow); };

    gbExperiments = MakeControl<TGroupBox>(this, tsDataSheets, "", "Experiments", 4, 4, 520, 200);
    auto* Register = MakeControl<TNodesGrid>(this, gbExperiments, "", "", 8, 20, 504, 172);
    // The operator's choice of a row makes its record the current one (Load and Unload act on it).
    Register->OnSelectCellQuery = [this](int, int Row) {
        // Grid row 1 is record 0. Choosing the current row, or the blank row of an empty register
        // (Row 1 with Count 0), changes nothing.
        if (Row - 1 != FRecNo && Row - 1 < ExpTable.Count()) Scroll(Row - 1);
        return true;
    };
    DBGrid = Register;
    // Column 0 is the indicator column; register column c is grid column c + 1 throughout this
    // window.
    DBGrid->SetColCount(RegColumnCount + 1);
    DBGrid->SetRowCount(2);
    for (int c = 0; c < RegColumnCount; ++c) DBGrid->SetCells(c + 1, 0, RegColumns[c].Title);
    gbOperations = MakeControl<TGroupBox>(this, tsDataSheets, "", "Operations", 530, 4, 100, 200);
    SBLoadUnload = MakeControl<TButton>(this, gbOperations, "", "Load", 8, 20, 84, 25);
    SBLoadUnload->OnClick = [this](TObject* Sender) { SBLoadUnloadClick(Sender); };
    // Called after SBLoadUnload and gbOperations exist: it places the navigator in gbOperations
    // and copies the button's caption into the menu.
    BuildRegisterControls();
    gbExperimentTables = MakeControl<TGroupBox>(this, tsDataSheets, "", "Experiment Tables", 4, 210, 220, 56);
    CBExperimentTables = MakeControl<TComboBox>(this, gbExperimentTables, "", "", 8, 22, 204, 24);
    CBExperimentTables->SetStyle(csDropDownList);
    // A long table name shows its beginning: the list keeps Create graph beside it.
    CBExperimentTables->SetKeepsWidth(true);
    CBExperimentTables->OnChange = [this](TObject* Sender) { CBExperimentTablesClick(Sender); };
    gbExperimentData = MakeControl<TGroupBox>(this, tsDataSheets, "", "Experiment Data", 4, 270, 626, 220);
    SGExperimentData = MakeControl<TStringGrid>(this, gbExperimentData, "", "", 8, 20, 610, 190);
    SGExperimentData->SetOptions(goEditing);
    // Built before the pages are first fitted, since the fit moves gbCreateGraph.
    BuildCreateGraphControls();
    SGExperimentData->OnKeyPress = [this](TObject*, char& Key) { SGExperimentDataKeyPress(Key); };

    // A child of the main window's area, except for the layer-by-layer device, where it
    // is a window of its own.
    if (DeviceType != dtLbl) SetFormStyle(fsMDIChild);
    // The pages follow the window's size a moment after it changes: the window's size
    // tells the room, the pages what of it their frame takes.
    OnResize = [this](TObject*) { FitPagesToRoom(); };
    for (TTabSheet* Page : {tsDataSheets, tsDescription})
        Page->OnResize = [this, Page](TObject*) {
            // A page that has just taken its size tells what the page control's tabs and
            // frame take of it.
            FPageFrame =
                TSize{PageControl->GetWidth() - Page->ClientWidth(), PageControl->GetHeight() - Page->ClientHeight()};
            FitPagesToRoom();
        };
}

void TFExpSetup::FitPagesToRoom()
{
    // Nothing is fitted while the window loads, or before a page has reported its frame through
    // its OnResize.
    if (Loading() || FPageFrame.cx <= 0 || FPageFrame.cy <= 0) return;
    // A size the window takes while the pages are being fitted is fitted right after.
    if (FFittingPages) {
        FFitAgain = true;
        return;
    }
    FFittingPages = true;
    // At most four rounds run. A round that made the window take another size is followed by one
    // more, so sizes that keep answering each other still come to an end.
    for (int Round = 0; Round < 4; ++Round) {
        FFitAgain = false;
        FitPagesOnce();
        if (!FFitAgain) break;
    }
    FFittingPages = false;
}

void TFExpSetup::FitPagesOnce()
{
    // What each page gets beyond the room its controls were laid out for: the grids take
    // it, and what stands right of or below them moves with their edges. The room is the
    // window's inside less the page control's tabs and frame; what the controls need is
    // their far edges less what they were given before, so a smaller window takes the
    // room back, down to the laid-out size, below which the window scrolls.
    constexpr int Margin = 4;
    const int frameW = FPageFrame.cx, frameH = FPageFrame.cy;
    const TSize Room = RoomSize();
    // Which part of the extra height a control moves or grows by: none, the upper half, the
    // lower half or all of it; of the extra width, none or all.
    enum { None = 0, Upper = 1, Lower = 2, All = 3 };
    const auto PartOf = [](int Extra, int Part) {
        return Part == Upper ? Extra / 2 : Part == Lower ? Extra - Extra / 2 : Part == All ? Extra : 0;
    };
    struct TGrowth {
        TControl* Control;
        int MoveX, GrowW;  // 0 or 1
        int MoveY, GrowH;
    };
    auto Fit = [&](TTabSheet* Page, TSize& Given, const std::vector<TGrowth>& Growths) {
        // These are the far right and bottom edges of the page's visible, unaligned controls;
        // aligned controls follow their parent and are left out.
        int right = 0, bottom = 0;
        for (int i = 0; i < Page->ControlCount(); ++i) {
            const TControl* c = Page->Controls(i);
            if (!c->GetVisible() || c->GetAlign() != alNone) continue;
            right = std::max(right, c->GetLeft() + c->GetWidth());
            bottom = std::max(bottom, c->GetTop() + c->GetHeight());
        }
        // Example: the room less frame and margin is 700 wide, the controls reach 630 and Given is
        // 0, so extra is 70. The grids widen by 70 and what moves shifts right 70. At the next
        // call the edge is 700 and Given is 70, so extra stays 70. At a room of 650, extra becomes
        // 20 and the width change is -50. Below the laid-out size, extra stays 0.
        const TSize extra{std::max(0, Room.cx - frameW - Margin - (right - Given.cx)),
                          std::max(0, Room.cy - frameH - Margin - (bottom - Given.cy))};
        // An unchanged extra returns before any SetBounds. The window then takes no new size,
        // which ends FitPagesToRoom's rounds.
        if (extra.cx == Given.cx && extra.cy == Given.cy) return;
        for (const TGrowth& g : Growths) {
            const int dx = g.MoveX * (extra.cx - Given.cx), dw = g.GrowW * (extra.cx - Given.cx);
            // Each move and growth is the part of the new extra less the part of the old one, so
            // repeated fits never add up. Example: an extra height of 31 splits into 15 for the
            // upper half and 16 for the lower; gbExperimentData moves down 15 and grows by 16.
            const int dy = PartOf(extra.cy, g.MoveY) - PartOf(Given.cy, g.MoveY);
            const int dh = PartOf(extra.cy, g.GrowH) - PartOf(Given.cy, g.GrowH);
            g.Control->SetBounds(g.Control->GetLeft() + dx, g.Control->GetTop() + dy, g.Control->GetWidth() + dw,
                                 g.Control->GetHeight() + dh);
        }
        // Kept per page (FDataSheetsGiven, FDescriptionGiven), so the next fit knows what its
        // controls were already given.
        Given = extra;
    };
    // The register takes the upper half of the extra height, the table's data the lower.
    Fit(tsDataSheets, FDataSheetsGiven,
        {{gbExperiments, 0, 1, None, Upper},
         {DBGrid, 0, 1, None, Upper},
         {gbOperations, 1, 0, None, None},
         {gbExperimentTables, 0, 1, Upper, None},
         {CBExperimentTables, 0, 1, None, None},
         {gbCreateGraph, 1, 0, Upper, None},
         {gbExperimentData, 0, 1, Upper, Lower},
         {SGExperimentData, 0, 1, None, Lower}});
    // The composition grid takes the whole of it.
    Fit(tsDescription, FDescriptionGiven, {{gbSolution, 0, 1, None, All}, {SGNodes, 0, 1, None, All}});
    AlignControls();
}

TFExpSetup::~TFExpSetup()
{
    // This runs first, since it may ask the operator to retry while the window still exists.
    WriteKeptRegisterChanges();
    // These callbacks capture this window. Clearing them keeps a later register event from calling
    // into it.
    ExpTable.OnLockMissed = nullptr;
    ExpTable.OnKeptEntered = nullptr;
    ExpTable.OnKeptRefused = nullptr;
    if (FExpSetup == this) FExpSetup = nullptr;
}

void TFExpSetup::PrepareWindow()
{
    const char* Titles[] = {"Name", "M, g", "m, g", "V, ml", "v, ml"};
    // Headings for the five composition columns, grid columns 1 to 5.
    for (int c = 0; c < 5; ++c) SGNodes->SetCells(c + 1, 0, Titles[c]);
    SGNodes->SetCells(0, 1, "1");
    // The write-failed handler captures nothing of the window, so its box shows at once. The other
    // three go through this window, which posts its questions and news.
    ExpTable.OnWriteFailed = [](const std::string& Error) {
        Application->MessageBox(Error, "Experimental Setup", MB_OK | MB_ICONERROR);
    };
    ExpTable.OnLockMissed = [this](const std::string&) { RegisterLockMissed(); };
    ExpTable.OnKeptEntered = [this](const std::vector<std::string>& Names) { KeptRegisterChangesEntered(Names); };
    ExpTable.OnKeptRefused = [this](const std::vector<TKeptRefusal>& Refused) { KeptRegisterChangesRefused(Refused); };
    // The callbacks are hooked before Open, so any of them raised while the file opens already
    // reaches this window. A failed Open shows the register's own reason.
    if (!ExpTable.Open(AppPath + "exp.d"))
        Application->MessageBox(ExpTable.Error(), "Experimental Setup", MB_OK | MB_ICONERROR);
}

std::vector<TCaptionTarget> TFExpSetup::CaptionTargets()
{
    // The targets stand by position; the two null entries hold two places that no control takes.
    std::vector<TCaptionTarget> Targets = {CaptionOf(this),
                                           CaptionOf(tsDescription),
                                           CaptionOf(gbDataList),
                                           CaptionOf(LUserName),
                                           CaptionOf(LCompoundName),
                                           CaptionOf(LSubstrate),
                                           CaptionOf(LSubphase),
                                           CaptionOf(LTemperature),
                                           CaptionOf(gbSolution),
                                           nullptr,
                                           nullptr,
                                           CaptionOf(LVolumeOfSolvent),
                                           CaptionOf(LAliquot),
                                           CaptionOf(LSurfaceArea),
                                           CaptionOf(gbWorkingDir),
                                           CaptionOf(tsDataSheets),
                                           CaptionOf(gbExperimentTables),
                                           CaptionOf(gbOperations),
                                           CaptionOf(gbExperimentData),
                                           CaptionOf(gbCreateGraph),
                                           CaptionOf(LGraphBottomAxis),
                                           CaptionOf(LGraphLeftAxis),
                                           CaptionOf(LGraphRightAxis),
                                           CaptionOf(SBCreateGraph),
                                           CaptionOf(gbExperiments)};
    // The register's column titles follow, each written into grid row 0 at column c + 1, and the
    // composition count's label comes last.
    for (int c = 0; c < RegColumnCount; ++c)
        Targets.push_back([this, c](const std::string& Text) { DBGrid->SetCells(c + 1, 0, Text); });
    Targets.push_back(CaptionOf(LCompositionCount));
    return Targets;
}

// ---------------------------------------------------------------------------------------
// Description and settings

std::vector<std::pair<TComboBox*, const char*>> TFExpSetup::StoredLists() const
{
    // Each combo's key stem: its items are stored under the stem plus an index from 0, and its
    // text under the stem alone.
    return {{CBUserName, "UserName"},
            {CBCompoundName, "CompoundName"},
            {CBSubstrate, "Substrate"},
            {CBSubphase, "Subphase"},
            {CBTemperature, "Temperature"}};
}

void TFExpSetup::LoadValues()
{
    for (const auto& [Combo, Key] : StoredLists()) {
        Combo->ClearItems();
        // Items are read until the first empty or absent one, so a list stops at an empty item.
        for (int i = 0;; ++i) {
            const std::string Item = IniFile->ReadString(Section, Key + std::to_string(i), "");
            if (Item.empty()) break;
            Combo->AddItem(Item);
        }
        // When the key is absent, the stored text defaults to the combo's current text.
        Combo->SetText(IniFile->ReadString(Section, Key, Combo->GetText()));
    }
    double Number = 0;
    // The stored aliquot is taken only when it reads as a number with either separator, and it is
    // rewritten by FloatToStr. Otherwise the edit keeps its text.
    if (ReadNumber(IniFile->ReadString(Section, "Aliquot", EDAliquot->GetText()), Number))
        EDAliquot->SetText(FloatToStr(Number));
    const int Count = IniFile->ReadInteger(Section, "CompositionCount", EDCompositionCount->GetValueInt());
    // A stored count outside 1 to MaxComponents is clamped, and the grid is sized for it before
    // its cells are filled.
    EDCompositionCount->InitInt(std::clamp(Count, 1, MaxComponents));
    CompositionCountChanged();
    for (int i = 0; i < EDCompositionCount->GetValueInt(); ++i) {
        SGNodes->SetCells(1, i + 1, IniFile->ReadString(Section, NodeKeys[0] + std::to_string(i), ""));
        for (int c = 1; c < 5; ++c) {
            const std::string Text = IniFile->ReadString(Section, NodeKeys[c] + std::to_string(i), "1");
            // Each numeric cell defaults to "1", and stored text that is no number also becomes
            // "1".
            SGNodes->SetCells(c + 1, i + 1, ReadNumber(Text, Number) ? FloatToStr(Number) : std::string("1"));
        }
    }
    DEWorkingDir->SetText(IniFile->ReadString(Section, "WorkDir", DEWorkingDir->GetText()));
    // An empty working folder means the program folder.
    if (DEWorkingDir->GetText().empty()) DEWorkingDir->SetText(AppPath);
    // Set files are written here; what a crash left half written goes first.
    RemoveStaleTemporaryFiles(GetWorkDir());
    // The surface area label is recomputed from the restored values.
    EDAliquotEnterValue(this);

    // Sets loaded in an earlier run are gone: no record starts loaded.
    for (int i = 0; i < ExpTable.Count(); ++i)
        if (ExpTable.Record(i).SXDataSet != 0) {
            TRegRecord Record = ExpTable.Record(i);
            Record.SXDataSet = 0;
            ExpTable.Update(i, Record);
        }
    // The first record becomes current, or none when the register is empty.
    Scroll(ExpTable.Count() > 0 ? 0 : -1);
}

void TFExpSetup::SaveValues()
{
    for (const auto& [Combo, Key] : StoredLists()) {
        // Items are written under the stem plus an index from 0, matching what LoadValues reads.
        for (int i = 0; i < Combo->Items().Count(); ++i)
            IniFile->WriteString(Section, Key + std::to_string(i), Combo->Items()[i]);
        IniFile->WriteString(Section, Key, Combo->GetText());
    }
    IniFile->WriteString(Section, "Aliquot", EDAliquot->GetText());
    IniFile->WriteInteger(Section, "CompositionCount", EDCompositionCount->GetValueInt());
    // Only rows up to the composition count are stored, all five columns of each.
    for (int i = 0; i < EDCompositionCount->GetValueInt(); ++i)
        for (int c = 0; c < 5; ++c)
            IniFile->WriteString(Section, NodeKeys[c] + std::to_string(i), SGNodes->GetCells(c + 1, i + 1));
    IniFile->WriteString(Section, "WorkDir", DEWorkingDir->GetText());
}

void TFExpSetup::ComboExit(TComboBox* Combo)
{
    const std::string Text = Combo->GetText();
    // Empty text and text already in the list are not added, so the list holds no duplicates.
    if (Text.empty()) return;
    for (const std::string& Item : Combo->Items().Lines())
        if (Item == Text) return;
    Combo->AddItem(Text);
}

std::string TFExpSetup::GetWorkDir() const
{
    std::string Folder = DEWorkingDir->GetText();
    // An empty folder stays empty; any other text ends with '/', so "C:/runs" becomes "C:/runs/".
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

void TFExpSetup::EDCompositionCountEnterValue(TObject*) { CompositionCountChanged(); }

void TFExpSetup::CompositionCountChanged()
{
    const int Count = std::clamp(EDCompositionCount->GetValueInt(), 1, MaxComponents);
    SGNodes->SetRowCount(Count + 1);
    // Column 0 shows row numbers counting from 1.
    for (int r = 1; r <= Count; ++r) SGNodes->SetCells(0, r, std::to_string(r));
    // With one component, the solvent volume is the operator's and recomputes the area when
    // entered. With more, CalcMoleculeCount fills it with the sum of the aliquots, so it is
    // read-only.
    if (Count == 1) {
        EDVolumeOfSolvent->SetReadOnly(false);
        EDVolumeOfSolvent->OnEnterValue = [this](TObject* Sender) { EDAliquotEnterValue(Sender); };
        SGNodes->SetColCount(4);
    } else if (SGNodes->GetColCount() == 4) {
        SGNodes->SetColCount(6);
        SGNodes->SetCells(4, 0, "V, ml");
        SGNodes->SetCells(5, 0, "v, ml");
        EDVolumeOfSolvent->SetReadOnly(true);
        EDVolumeOfSolvent->OnEnterValue = nullptr;
    }
}

void TFExpSetup::SGNodesKeyPress(char& Key)
{
    // The name column accepts any key.
    if (SGNodes->GetCol() == 1) return;
    if (Key == '.' || Key == ',') {
        // Either separator is entered as the locale's decimal separator.
        Key = GetDecimalSeparator();
        return;
    }
    // Digits, Tab, Enter, Escape (27) and Backspace pass. Any other key is dropped by setting Key
    // to 0, so a minus sign or a letter never enters a numeric cell.
    const bool Taken = (Key >= '0' && Key <= '9') || Key == '\t' || Key == '\r' || Key == 27 || Key == '\b';
    if (!Taken) Key = 0;
    // Enter checks the current cell at once, without leaving it.
    if (Key == '\r') ValidateNodeCell(SGNodes->GetCol(), SGNodes->GetRow());
}

bool TFExpSetup::ValidateNodeCell(int Col, int Row)
{
    // Names are free text and never checked.
    if (Col == 1) return true;
    const std::string Text = SGNodes->GetCells(Col, Row);
    // Text equal to the saved text passes. That is either no change, or the second attempt to
    // leave after a change was accepted.
    if (Text == FSavedNodeText) return true;
    double Value = 0;
    // A readable number becomes the saved text and recomputes the area. Empty or unreadable text
    // is replaced by the saved text.
    if (!Text.empty() && ReadNumber(Text, Value)) {
        FSavedNodeText = Text;
        EDAliquotEnterValue(this);
    } else {
        SGNodes->SetCells(Col, Row, FSavedNodeText);
    }
    // The first attempt to leave a changed cell stays on it, so the operator sees the
    // result; the next attempt succeeds.
    return false;
}

// Gives the number of molecules in the aliquot, or -1 when a value it needs is missing or no
// number, or a value it checks is zero.
double TFExpSetup::CalcMoleculeCount()
{
    const int Count = EDCompositionCount->GetValueInt();
    double Aliquot = 0;
    if (!ReadNumber(EDAliquot->GetText(), Aliquot)) return -1;
    // A cell counts only when it is non-empty and reads as a number.
    auto Cell = [this](int Col, int Row, double& Value) {
        const std::string Text = SGNodes->GetCells(Col, Row);
        return !Text.empty() && ReadNumber(Text, Value);
    };
    if (Count <= 1) {
        double MolarMass = 0, Mass = 0, Volume = 0;
        if (!Cell(2, 1, MolarMass) || !Cell(3, 1, Mass)) return -1;
        if (!ReadNumber(EDVolumeOfSolvent->GetText(), Volume)) return -1;
        if (Aliquot == 0 || Volume == 0) return -1;
        // One component: moles m/M, times the aliquot's share Aliquot/V, times Avogadro. Example:
        // M 500, m 0.001, V 10, aliquot 0.1 give 2e-6 × 0.01 × 6.02e23 = 1.204e16. A molar mass of
        // 0 is not refused here; the division gives a count that is not finite, which
        // AreaPerMolecule turns into -1.
        return (Mass / MolarMass) * (Aliquot / Volume) * Avogadro;
    }
    if (Aliquot == 0) return -1;
    double Sum = 0, Taken = 0;
    for (int r = 1; r <= Count; ++r) {
        double MolarMass = 0, Mass = 0, Volume = 0, Part = 0;
        if (!Cell(2, r, MolarMass) || !Cell(3, r, Mass) || !Cell(4, r, Volume) || !Cell(5, r, Part)) return -1;
        if (MolarMass == 0 || Mass == 0 || Volume == 0 || Part == 0) return -1;
        // Each component adds its moles per millilitre taken, m·v/(M·V), and Taken sums the
        // aliquots v.
        Sum += Mass * Part / (MolarMass * Volume);
        Taken += Part;
    }
    // The mixture's volume is the sum of the aliquots, shown in the read-only solvent volume edit.
    EDVolumeOfSolvent->SetValueFloat(Taken);
    // Example: two components, each M 500, m 0.001, V 10, v 0.5. Each term is 1e-7, so Sum is 2e-7
    // and Taken is 1. An aliquot of 0.1 gives 0.1 × 2e-7 × 6.02e23 = 1.204e16.
    return Aliquot / Taken * Sum * Avogadro;
}

double TFExpSetup::AreaPerMolecule(double Area)
{
    const double Count = CalcMoleculeCount();
    // No molecules, or a count that is not finite, has no area per molecule.
    if (!(Count > 0) || !std::isfinite(Count)) return -1;
    // Multiplying by nm² per cm² turns an area in square centimetres into nm² per molecule.
    // Example: 100 with 1.204e16 molecules gives about 0.83.
    return Area * SquareNanometresPerSquareCentimetre / Count;
}

void TFExpSetup::EDAliquotEnterValue(TObject*)
{
    // The area comes from the calibration's maximal surface (GetSquareMax).
    const double Area = AreaPerMolecule(CalibrateParam.surface.GetSquareMax());
    // A -1 from the calculation shows as an error text instead of a number.
    if (Area < 0 || !std::isfinite(Area))
        STSurfaceArea->SetCaption(GetResString("Calculation error!", "Calculation error!"));
    else
        STSurfaceArea->SetCaption(FloatToStrF(Area, ffFixed, 15, 3));
}

std::string TFExpSetup::GetDescriptionText() const
{
    // Each description line pairs a label's caption with its combo's text, so changed captions
    // show in the description.
    std::string Text =
        Format("%s: %s;\r\n%s: %s;\r\n%s: %s;\r\n%s: %s;\r\n%s: %s;\r\n", LUserName->GetCaption().c_str(),
               CBUserName->GetText().c_str(), LCompoundName->GetCaption().c_str(), CBCompoundName->GetText().c_str(),
               LSubstrate->GetCaption().c_str(), CBSubstrate->GetText().c_str(), LSubphase->GetCaption().c_str(),
               CBSubphase->GetText().c_str(), LTemperature->GetCaption().c_str(), CBTemperature->GetText().c_str());
    const int Count = EDCompositionCount->GetValueInt();
    Text += Format("\r\n%s\r\n%s: %d\r\n", gbSolution->GetCaption().c_str(), LCompositionCount->GetCaption().c_str(),
                   Count);
    auto Cell = [this](int Col, int Row) { return SGNodes->GetCells(Col, Row); };
    // A single component is written without its volumes. A mixture lists every row with all five
    // cells, numbered from 0.
    if (Count <= 1) {
        Text += Format("%s M=%sg m=%sg\r\n", Cell(1, 1).c_str(), Cell(2, 1).c_str(), Cell(3, 1).c_str());
    } else {
        for (int i = 0; i < Count; ++i)
            Text += Format("%d. %s M=%sg m=%sg V=%sml v=%sml\r\n", i, Cell(1, i + 1).c_str(), Cell(2, i + 1).c_str(),
                           Cell(3, i + 1).c_str(), Cell(4, i + 1).c_str(), Cell(5, i + 1).c_str());
    }
    Text += Format("%s=%s %s=%s\r\n", LVolumeOfSolvent->GetCaption().c_str(), EDVolumeOfSolvent->GetText().c_str(),
                   LAliquot->GetCaption().c_str(), EDAliquot->GetText().c_str());
    return Text;
}

std::string TFExpSetup::GetDeviceInfoText() const
{
    std::string Name, Version, Maker, Date;
    // Each query may wait its full bound for a silent instrument: the operator sees the
    // wait, and a query left unanswered spares the others, which would only wait again.
    TWaitCursor Wait;
    using TQuery = void (THlProvider::*)(std::string&);
    const std::pair<TQuery, std::string*> Queries[] = {{&THlProvider::GetDeviceName, &Name},
                                                       {&THlProvider::GetDeviceVersion, &Version},
                                                       {&THlProvider::GetManufacturer, &Maker},
                                                       {&THlProvider::GetDeviceDate, &Date}};
    // The first empty answer ends the queries, and the remaining texts stay empty in the result.
    for (const auto& [Query, Text] : Queries) {
        (HlProvider.*Query)(*Text);
        if (Text->empty()) break;
    }
    return Format("Device informationDevice Name: %s\r\nVersion: %s\r\nManufacturer: %s\r\nDate: %s\r\n\r\n",
                  Name.c_str(), Version.c_str(), Maker.c_str(), Date.c_str());
}

// ---------------------------------------------------------------------------------------
// New file names

std::string TFExpSetup::MakeDataFileName(const TLocalDateTime& Now)
{
    // Year minus 2000 gives two digits, followed by month, day, hour and minute, two digits each,
    // so runs started in the same minute get the same name.
    return Format("zel%02d%02d%02d%02d%02d.mps", Now.Year - 2000, Now.Month, Now.Day, Now.Hour, Now.Minute);
}

std::string TFExpSetup::NewDataFileName() const { return NewDataFileName(LocalNow()); }

std::string TFExpSetup::NewDataFileName(const TLocalDateTime& Now) const
{
    const std::string Folder = GetWorkDir().empty() ? AppPath : GetWorkDir();
    const std::string Name = MakeDataFileName(Now);
    // The stem drops ".mps" (four characters) so a taken name can be numbered: "stem.mps" taken
    // gives "stem_1.mps", then "stem_2.mps".
    const std::string Stem = Name.substr(0, Name.size() - 4);
    // The folder is created when absent, so CreateNewFile can make the file in it.
    if (!IsExistingFolder(Folder)) ForceDirectories(Folder);
    // Two runs in one minute would share a name: a taken name gets a number. The name is
    // taken by creating the file, since the set is first written only once its run has
    // begun, and another program on the folder may ask for a name in between.
    for (int i = 0;; ++i) {
        const std::string Path = i == 0 ? Folder + Name : Folder + Stem + "_" + std::to_string(i) + ".mps";
        switch (CreateNewFile(Path)) {
        case TNewFile::Created:
            NoteReservedDataFile(Path);
            return Path;
        case TNewFile::Taken:
            continue;
        case TNewFile::Failed:
            // The folder cannot take a file: the run's save says so, with the reason, and
            // keeps the set.
            return Path;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The register

void TFExpSetup::RegisterLockMissed()
{
    // Asked once the handler at work has ended: its record indexes stay as it left them,
    // and a start-up goes on to show its windows first.
    if (FAskingAboutLock || FLockQuestionPosted) return;
    // The flag remembers a posted question, so a burst of missed locks posts only one. It stays
    // false when posting fails, so a later miss tries again.
    FLockQuestionPosted = PostMessage(Handle(), WM_REGISTERLOCK, 0, 0);
}

void TFExpSetup::AskAboutRegisterLock()
{
    // Cleared first. While the dialog runs, FAskingAboutLock keeps further misses from posting,
    // and this loop answers them.
    FLockQuestionPosted = false;
    if (FAskingAboutLock) return;
    FAskingAboutLock = true;
    for (;;) {
        // Only the records this program keeps are told as kept here; another program's
        // kept records are told as that program's.
        std::string Kept = KeptRegisterText(ExpTable);
        if (Kept.empty())
            Kept =
                "The register was read as it is on the disk. A change made here waits beside it until the "
                "register can be written; a change that cannot be kept there is told.";
        const std::string Others = OthersKeptText(ExpTable);
        if (!Others.empty()) Kept += "\n\n" + Others;
        // The register's error comes first, then what is kept here, then what other programs keep.
        const std::string Text = ExpTable.Error() + "\n\n" + Kept + "\n\nRetry to try again now, Cancel to go on.";
        if (Application->MessageBox(Text, "Experimental Setup", MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) break;
        // A write that fails on the disk has told its own reason.
        if (FlushRegister() || ExpTable.WriteFailed()) break;
    }
    FAskingAboutLock = false;
}

void TFExpSetup::KeptRegisterChangesEntered(const std::vector<std::string>& Names)
{
    // A record entered more than once is told only once.
    for (const std::string& Name : Names)
        if (std::find(FEnteredRecords.begin(), FEnteredRecords.end(), Name) == FEnteredRecords.end())
            FEnteredRecords.push_back(Name);
    PostKeptRegisterNews();
}

void TFExpSetup::KeptRegisterChangesRefused(const std::vector<TKeptRefusal>& Refused)
{
    // Refusals are collected until the posted message tells them all together.
    FRefusedKept.insert(FRefusedKept.end(), Refused.begin(), Refused.end());
    PostKeptRegisterNews();
}

void TFExpSetup::PostKeptRegisterNews()
{
    // Told once the handler at work has ended, as the lock's question is.
    if (!FKeptNewsPosted) FKeptNewsPosted = PostMessage(Handle(), WM_REGISTERENTERED, 0, 0);
}

void TFExpSetup::TellKeptRegisterChangesEntered()
{
    FKeptNewsPosted = false;
    // Both lists are moved out and cleared before any box shows. News arriving while the boxes are
    // open gathers in the empty lists and is told by a new posted message, since FKeptNewsPosted
    // is already false.
    const std::vector<std::string> Names = std::move(FEnteredRecords);
    FEnteredRecords.clear();
    const std::vector<TKeptRefusal> Refused = std::move(FRefusedKept);
    FRefusedKept.clear();
    if (!Names.empty())
        Application->MessageBox(
            "Changes of the register that a program on this folder kept and could not write before "
            "it ended were entered now: " +
                std::string(Names.size() == 1 ? "the record of " : "the records of ") + NameList(Names) + ".",
            "Experimental Setup", MB_OK | MB_ICONINFORMATION);
    if (Refused.empty()) return;
    std::string Text;
    for (const TKeptRefusal& R : Refused) Text += (Text.empty() ? "" : "\n\n") + KeptRefusalText(R);
    Application->MessageBox(Text, "Experimental Setup", MB_OK | MB_ICONWARNING);
}

void TFExpSetup::WriteKeptRegisterChanges()
{
    // A question still posted is answered by this one.
    FAskingAboutLock = true;
    // The loop runs only while the register holds unwritten changes and a flush fails.
    while (ExpTable.Unwritten() && !FlushRegister()) {
        // Sets loaded or unloaded only end with the program: nothing of the operator's waits.
        const std::string Kept = KeptRegisterText(ExpTable);
        // No kept text means nothing of the operator's is waiting, so the loop ends without
        // asking.
        if (Kept.empty()) break;
        // The closing sentence depends on whether some record could not be kept at all, which
        // Cancel then loses.
        const std::string Text = ExpTable.Error() + "\n\nChanges of the register made here are not written yet. " +
                                 Kept +
                                 (ExpTable.UnkeptRecords().empty()
                                      ? "\n\nRetry to try again now, Cancel to end and leave them kept."
                                      : "\n\nRetry to try again now, Cancel to end: what could not be kept is lost.");
        if (Application->MessageBox(Text, "Experimental Setup", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) break;
    }
}

bool TFExpSetup::FlushRegister()
{
    // The current record is remembered by value, because the flush may bring in other programs'
    // changes that shift indexes.
    const TRegRecord Current = FRecNo >= 0 ? ExpTable.Record(FRecNo) : TRegRecord{};
    const bool Written = ExpTable.Flush();
    // What the other program changed came in with the lock: the current record may have moved.
    if (FRecNo >= 0) {
        // Clamping comes first so that a shrunken register still yields a valid index (or -1 when
        // emptied); an equal record, if found, then wins. Example: current index 3, with record 1
        // deleted by another program, is found at 2.
        FRecNo = std::min(FRecNo, ExpTable.Count() - 1);
        for (int i = 0; i < ExpTable.Count(); ++i)
            if (ExpTable.Record(i) == Current) FRecNo = i;
    }
    RefreshRegisterGrid();
    return Written;
}

void TFExpSetup::PostRecord(const TRegRecord& Record)
{
    if (FRecNo < 0) return;
    // Update returns the record's index after the change, which may move it.
    FRecNo = ExpTable.Update(FRecNo, Record);
    RefreshRegisterGrid();
}

void TFExpSetup::ShowLoadState()
{
    SBLoadUnload->SetCaption(FCurrentDataSet ? GetResString("Unload", "Unload") : GetResString("Load", "Load"));
    UpdateRegisterMenu();
}

void TFExpSetup::RefreshRegisterGrid()
{
    // There is always at least one body row, so an empty register shows one blank row, cleared
    // just below.
    DBGrid->SetRowCount(std::max(ExpTable.Count(), 1) + 1);
    if (ExpTable.Count() == 0)
        for (int c = 1; c < DBGrid->GetColCount(); ++c) DBGrid->SetCells(c, 1, "");
    for (int i = 0; i < ExpTable.Count(); ++i) {
        const TRegRecord& R = ExpTable.Record(i);
        for (int c = 0; c < RegColumnCount; ++c) DBGrid->SetCells(c + 1, i + 1, TExpRegister::CellText(R, c));
        // Runs differ at the end of their names: the column shows them whole.
        DBGrid->SetColWidths(1, std::max(DBGrid->GetColWidths(1), DBGrid->Canvas()->TextWidth(R.DataName()) + 12));
    }
    // The grid's selection follows the current record.
    if (FRecNo >= 0) DBGrid->SetRow(FRecNo + 1);
}

void TFExpSetup::Scroll(int Index)
{
    // Any index out of range, -1 included, selects the last record; only an empty register gives
    // -1. Example: Scroll(5) with three records selects record 2.
    FRecNo = (Index >= 0 && Index < ExpTable.Count()) ? Index : (ExpTable.Count() > 0 ? ExpTable.Count() - 1 : -1);
    FCurrentDataSet = nullptr;
    if (FRecNo >= 0) {
        TRegRecord Record = ExpTable.Record(FRecNo);
        FCurrentDataSet = ExpTable.RecordSet(Record);
        // A record whose id names a set the data set manager no longer knows is cleared of it and
        // posted, so its button offers Load.
        if (Record.SXDataSet != 0 && !UseDataSetManager.IsKnown(FCurrentDataSet)) {
            FCurrentDataSet = nullptr;
            ExpTable.SetRecordSet(Record, nullptr);
            PostRecord(Record);
        }
    }
    RefreshRegisterGrid();
    FillTableList();
    ShowLoadState();
}

// A damaged file is named with its reason; its record stays as it is.
ISXDataSet* TFExpSetup::ReadDataSet(const std::string& FileName)
{
    std::string error;
    ISXDataSet* DataSet = LoadDataSet(FileName, &error);
    // The error is shown whenever LoadDataSet reports one; the caller gets whatever set it
    // returned.
    if (!error.empty()) MessageDlg("The data set could not be read (" + error + ").", mtError, mbOK);
    return DataSet;
}

void TFExpSetup::SBLoadUnloadClick(TObject*)
{
    if (FRecNo < 0) return;
    TRegRecord Record = ExpTable.Record(FRecNo);
    if (FCurrentDataSet) {
        // Unloading releases the manager's reference; the record's id is cleared by the
        // SetRecordSet below.
        UseDataSetManager.Release(FCurrentDataSet);
        FCurrentDataSet = nullptr;
    } else if (IsExistingFile(Record.FileName)) {
        FCurrentDataSet = ReadDataSet(Record.FileName);
        ExpTable.SetRecordSet(Record, FCurrentDataSet);
        // The id is posted before UpdateTableNames, which finds the set through the record's id.
        PostRecord(Record);
        UpdateTableNames();
        // UpdateTableNames posts again and may move the record, so the record is read anew at its
        // current index.
        if (FRecNo < 0) return;
        Record = ExpTable.Record(FRecNo);
    }
    FillTableList();
    // Posted in both cases: after an unload, the null set gives id 0.
    ExpTable.SetRecordSet(Record, FCurrentDataSet);
    PostRecord(Record);
    ShowLoadState();
}

void TFExpSetup::UnloadAll()
{
    // The former index is put back directly, without Scroll. With FCurrentDataSet cleared, the
    // table list shows none.
    const int Remembered = FRecNo;
    for (int i = 0; i < ExpTable.Count(); ++i) {
        // Scroll makes each record current in turn, which also clears the ids of sets the manager
        // no longer knows.
        Scroll(i);
        if (!FCurrentDataSet) continue;
        UseDataSetManager.Release(FCurrentDataSet);
        TRegRecord Record = ExpTable.Record(FRecNo);
        ExpTable.SetRecordSet(Record, nullptr);
        PostRecord(Record);
    }
    FRecNo = Remembered;
    FCurrentDataSet = nullptr;
    FillTableList();
    ShowLoadState();
}

void TFExpSetup::RemoveEmptyFileRecords()
{
    // The index advances only past an existing file; after a deletion, the next record takes the
    // same index.
    for (int i = 0; i < ExpTable.Count();) {
        if (IsExistingFile(ExpTable.Record(i).FileName)) {
            ++i;
            continue;
        }
        Scroll(i);
        // The set is released and its id forgotten before the record goes, because afterwards the
        // id names nothing.
        if (FCurrentDataSet) UseDataSetManager.Release(FCurrentDataSet);
        ExpTable.ForgetSet(ExpTable.Record(i));
        ExpTable.Delete(i);
    }
    // With no records left, Scroll(0) gives -1.
    Scroll(0);
}

void TFExpSetup::ClearTable()
{
    // Sets are released before the records go, and all ids are forgotten after.
    UnloadAll();
    ExpTable.Clear();
    ExpTable.ForgetSets();
    // On the now empty register, Scroll(-1) leaves no current record.
    Scroll(-1);
}

void TFExpSetup::RunRegisterInsert()
{
    const auto Chosen = PromptForOpenFile("", SetFilter, GetWorkDir());
    // Cancelled, or no set could be read: the empty record is dropped.
    if (!Chosen || !IsExistingFile(*Chosen)) return;
    ISXDataSet* DataSet = ReadDataSet(*Chosen);
    // A file that yields no set adds no record.
    if (!DataSet) return;
    TRegRecord Record;
    Record.FileName = *Chosen;
    TExpRegister::FillFromSet(Record, DataSet);
    // The record holds the set just read, so it starts loaded with its tables listed.
    ExpTable.SetRecordSet(Record, DataSet);
    FRecNo = ExpTable.Append(Record);
    FCurrentDataSet = DataSet;
    RefreshRegisterGrid();
    ShowLoadState();
    FillTableList();
    // This posts the new set's table list into its record.
    UpdateTableNames();
}

void TFExpSetup::DeleteRecord()
{
    if (FRecNo < 0) return;
    const TRegRecord Record = ExpTable.Record(FRecNo);
    const int Answer =
        MessageDlg(GetResString("Do you want delete file from hard disk?", "Do you want delete file from hard disk?"),
                   mtConfirmation, mbYesNoCancel);
    if (Answer == mrCancel) return;
    // The file's removal result is not checked, so the record goes either way.
    if (Answer == mrYes) std::remove(Record.FileName.c_str());
    // The held set is looked up before ForgetSet, after which the id names nothing, and is
    // released once the record is gone.
    ISXDataSet* Held = ExpTable.RecordSet(Record);
    ExpTable.ForgetSet(Record);
    ExpTable.Delete(FRecNo);
    if (Held) UseDataSetManager.Release(Held);
    // The record that moved into the deleted place becomes current, or the last record when the
    // deleted one was last.
    Scroll(FRecNo);
}

bool TFExpSetup::PostWithRules(const TRegRecord& Before, const TRegRecord& After)
{
    // Every post needs the set file on the disk.
    if (!IsExistingFile(After.FileName)) {
        Application->MessageBox(
            GetResString("File", "File") + " " + After.FileName + " " + GetResString("not found", "not found") + "!",
            "", MB_OK | MB_ICONERROR);
        return false;
    }
    // Only description texts that changed go into the set. A post that changes none of
    // them (a new table list, a rename) has nothing to write: an unloaded record's set file
    // is not read for it, and for a changed text only its description is rewritten, its
    // tables left as they are on the disk.
    const bool Describes = TExpRegister::DescriptionDiffers(Before, After);
    std::string Why;
    // Three cases. A loaded set always takes the post and gets its changed texts just below. An
    // unloaded record with changed texts writes them into the file's properties. With no changed
    // text, the post goes on only when a filer exists.
    const bool Written = FCurrentDataSet ? true
                         : Describes ? TExpRegister::WriteDescriptionToFile(Filer, After.FileName, Before, After, Why)
                                     : Filer != nullptr;
    if (!Written) {
        Application->MessageBox(GetResString("Save data error!", "Save data error!"), "", MB_OK | MB_ICONERROR);
        return false;
    }
    // The set is saved only when a text was written into it.
    if (FCurrentDataSet && TExpRegister::WriteDescription(FCurrentDataSet, Before, After))
        SaveDataSetAside(After.FileName, FCurrentDataSet);
    // The record changes only after its set has taken the change.
    PostRecord(After);
    return true;
}

bool TFExpSetup::EditField(TRegField Field, const std::string& Text)
{
    // Dates come from the set and are never edited.
    if (FRecNo < 0 || Field == TRegField::Date) return false;
    const TRegRecord Before = ExpTable.Record(FRecNo);
    TRegRecord After = Before;
    if (Field == TRegField::FileName) {
        // An unchanged name, or a record whose file is gone, is refused.
        if (Text == Before.FileName || !IsExistingFile(Before.FileName)) return false;
        // A bare name goes into the working folder: "run2.mps" becomes GetWorkDir() + "run2.mps".
        const std::string NewName = ExtractFilePath(Text).empty() ? GetWorkDir() + Text : Text;
        // The loaded set is renamed only when the file was. When the rename fails and no file has
        // the new name, PostWithRules refuses the post, and the record keeps its name.
        if (std::rename(Before.FileName.c_str(), NewName.c_str()) == 0 && FCurrentDataSet)
            FCurrentDataSet->SetFileName(NewName.c_str());
        After.FileName = NewName;
    } else {
        // Every other editable field is one of the record's texts.
        After.Text(Field) = Text;
    }
    return PostWithRules(Before, After);
}

void TFExpSetup::SortByColumn(int GridColumn)
{
    // Column 0 and columns past the register do not sort.
    if (GridColumn < 1 || GridColumn > RegColumnCount) return;
    const TRegColumn& Column = RegColumns[GridColumn - 1];
    if (!Column.Sorts) return;
    // The current record is found again by value once the sort has reordered the register.
    const TRegRecord Current = FRecNo >= 0 ? ExpTable.Record(FRecNo) : TRegRecord{};
    ExpTable.SortBy(Column.Field);
    for (int i = 0; i < ExpTable.Count(); ++i)
        if (ExpTable.Record(i) == Current) FRecNo = i;
    RefreshRegisterGrid();
}

void TFExpSetup::BuildRegisterControls()
{
    // Whether a cell may be edited is decided by RegisterCellEditable.
    DBGrid->SetOptions(goEditing | goTabs);
    DBGrid->OnCanEdit = [this](int Col, int Row) { return RegisterCellEditable(Col, Row); };
    DBGrid->OnSetEditText = [this](int Col, int Row, const std::string& Text) { RegisterCellEdited(Col, Row, Text); };
    DBGrid->OnTitleClick = [this](int Col) { SortByColumn(Col); };
    // Releasing Delete over the grid (not over its editor) is the navigator's delete.
    DBGrid->OnKeyUp = [this](TObject*, WORD& Key, TShiftState) {
        if (Key == VK_DELETE && !DBGrid->GetEditorMode()) NavigatorClick(nbDelete);
    };

    DBNavigator = MakeControl<TPanel>(this, gbOperations, "", "", 8, 52, 84, 44);
    DBNavigator->SetBevelOuter(bvNone);
    const char* Glyphs[] = {"|<", "<", ">", ">|", "+", "-"};
    // Six buttons, nbFirst to nbDelete, sit in two rows of three, each 28 by 22, with the glyph at
    // the same index.
    for (int b = nbFirst; b <= nbDelete; ++b) {
        TSpeedButton* Button =
            MakeControl<TSpeedButton>(this, DBNavigator, "", Glyphs[b], (b % 3) * 28, (b / 3) * 22, 28, 22);
        Button->Flat = true;
        Button->OnClick = [this, b](TObject*) { NavigatorClick(static_cast<TNavigateBtn>(b)); };
        NavigatorButtons[b] = Button;
    }

    PopupMenu = new TPopupMenu(this);
    PopupMenu->Name = "PopupMenu";
    TMenuItem* Root = PopupMenu->Items();
    MILoadUnload = NewMenuItem(this, Root, "MILoadUnload", "Load");
    // The menu clicks the button, so both go through SBLoadUnloadClick.
    MILoadUnload->OnClick = [this](TObject*) { SBLoadUnload->Click(); };
    MIUnloadAll = NewMenuItem(this, Root, "MIUnloadAll", "Unload All");
    MIUnloadAll->OnClick = [this](TObject*) { UnloadAll(); };
    MIRemoveEmpty = NewMenuItem(this, Root, "MIRemoveEmpty", "Remove empty file records");
    MIRemoveEmpty->OnClick = [this](TObject*) { RemoveEmptyFileRecords(); };
    MIClearTable = NewMenuItem(this, Root, "MIClearTable", "Clear table");
    MIClearTable->OnClick = [this](TObject*) { ClearTable(); };
    NewMenuItem(this, Root, "N1", "-");
    miShowInfo = NewMenuItem(this, Root, "miShowInfo", "Show experiment info");
    miShowInfo->OnClick = [this](TObject*) { ShowExperimentInfo(); };
    MIExport = NewMenuItem(this, Root, "MIExport", "Export ...");
    MIExport->SetVisible(false);
    PopupMenu->AttachTo(DBGrid);
    UpdateRegisterMenu();
}

void TFExpSetup::UpdateRegisterMenu()
{
    // The menu item mirrors the button's caption; the info item needs a loaded set.
    MILoadUnload->SetCaption(SBLoadUnload->GetCaption());
    miShowInfo->SetEnabled(FCurrentDataSet != nullptr);
}

void TFExpSetup::NavigatorClick(TNavigateBtn Button)
{
    switch (Button) {
    case nbFirst:
        Scroll(0);
        break;
    case nbPrior:
        // Prior stays on record 0.
        Scroll(std::max(FRecNo - 1, 0));
        break;
    case nbNext:
        // Next stays on the last record.
        Scroll(FRecNo + 1 < ExpTable.Count() ? FRecNo + 1 : FRecNo);
        break;
    case nbLast:
        // On an empty register, Scroll(-1) gives no current record.
        Scroll(ExpTable.Count() - 1);
        break;
    case nbInsert:
        RunRegisterInsert();
        break;
    case nbDelete:
        DeleteRecord();
        break;
    }
}

bool TFExpSetup::RegisterCellEditable(int Col, int Row) const
{
    // Only rows that hold a record and columns marked Editable qualify; Name, Date and Loaded
    // never do.
    return Row >= 1 && Row <= ExpTable.Count() && Col >= 1 && Col <= RegColumnCount && RegColumns[Col - 1].Editable;
}

void TFExpSetup::RegisterCellEdited(int Col, int Row, const std::string& Text)
{
    if (!RegisterCellEditable(Col, Row)) return;
    // EditField works on FRecNo, so the edited row becomes current first.
    if (FRecNo != Row - 1) Scroll(Row - 1);
    EditField(RegColumns[Col - 1].Field, Text);
    // A refused edit shows the record's value again.
    RefreshRegisterGrid();
}

void TFExpSetup::UpdateTableNames()
{
    if (FRecNo < 0) return;
    const TRegRecord Before = ExpTable.Record(FRecNo);
    TRegRecord After = Before;
    // The table list is built from the record's set and is empty when the set is not loaded. Since
    // no description text differs, PostWithRules reads no file for it.
    After.StrTables = TExpRegister::TableList(Before, ExpTable.RecordSet(Before));
    PostWithRules(Before, After);
}

ISXDataField* TFExpSetup::GetTableByName(const std::string& Name)
{
    // "run.Isotherm" gives the record with data name "run.mps" and the table "Isotherm". The first
    // point divides the two, so a table name may contain points; a name without a point finds
    // nothing.
    const std::size_t Point = Name.find('.');
    if (Point == std::string::npos) return nullptr;
    const int Index = FindByDataName(Name.substr(0, Point) + ".mps");
    if (Index < 0) return nullptr;
    const int Remembered = FRecNo;
    Scroll(Index);
    // An unloaded record is loaded here and stays loaded.
    if (!FCurrentDataSet) SBLoadUnloadClick(this);
    ISXDataField* Table =
        FCurrentDataSet ? FCurrentDataSet->FindField(ZelTableCategory, Name.substr(Point + 1).c_str()) : nullptr;
    // The former selection comes back.
    Scroll(Remembered);
    return Table;
}

bool TFExpSetup::LocateDataSet(ISXDataField* Table)
{
    // A table without a set, or a set that no record holds, gives false.
    const int Index = ExpTable.FindBySet(Table ? Table->GetDataSet() : nullptr);
    if (Index < 0) return false;
    Scroll(Index);
    return true;
}

void TFExpSetup::AddDataSet(ISXDataField* Table) { EnterDataSet(Table ? Table->GetDataSet() : nullptr); }

void TFExpSetup::EnterDataSet(ISXDataSet* DataSet)
{
    // A table of a set being entered, met while its first file is written: the entry
    // lists every table once it is done.
    if (!DataSet || DataSet == FEnteringSet) return;
    // A set the register already holds only selects its record.
    if (const int Index = ExpTable.FindBySet(DataSet); Index >= 0) {
        Scroll(Index);
    } else {
        std::string FileName = DataSet->GetFileName();
        // An unnamed set gets a newly created file in the working folder.
        if (FileName.empty()) {
            FileName = NewDataFileName();
            DataSet->SetFileName(FileName.c_str());
        }
        TRegRecord Record;
        Record.FileName = FileName;
        ExpTable.SetRecordSet(Record, DataSet);
        // The register takes its own reference on the set, which Unload, UnloadAll or DeleteRecord
        // release.
        UseDataSetManager.AddRef(DataSet);
        TExpRegister::FillFromSet(Record, DataSet);
        // The file exists before its record does; the window goes on meanwhile.
        FEnteringSet = DataSet;
        // FEnteringSet is set only for the duration of the save, during which a table of this set
        // that arrives returns at once.
        SaveDataSetAside(FileName, DataSet);
        FEnteringSet = nullptr;
        // The record is appended only after its file is written.
        FRecNo = ExpTable.Append(Record);
        // The new record holds the set: its button unloads it and its tables are listed.
        FCurrentDataSet = DataSet;
        RefreshRegisterGrid();
        ShowLoadState();
        FillTableList();
    }
    // A record that already held the set was selected by the search, which showed its
    // tables: showing them again would only repeat that.
    UpdateTableNames();
}

void TFExpSetup::ShowExperimentInfo()
{
    if (!FCurrentDataSet) return;
    // A set without the info property gets a notice instead of the viewer.
    if (!FCurrentDataSet->HasProperty(PropExperimentInfoStr)) {
        Application->MessageBox(GetResString("No information", "No information"), "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    TSXPropertyStr Text(FCurrentDataSet, PropExperimentInfoStr);
    auto* Viewer = CreateForm<TFShowExperimentInfo>(nullptr);
    Viewer->SetInfoText(Text.AsString());
    Viewer->ShowModal();
    // The viewer is freed only after its modal run ends.
    FreeForm(Viewer);
}

void TFExpSetup::WMSave()
{
    // Saving needs a loaded set.
    if (!FCurrentDataSet) return;
    SaveDialog.Filter = "Multi-purpose set (*.mps)|*.mps|Text file (*.txt)|*.txt";
    // The working folder is used only before the first save; after that, the dialog starts from
    // its last name.
    if (SaveDialog.FileName.empty()) SaveDialog.InitialDir = GetWorkDir();
    if (!SaveDialog.Execute()) return;
    const std::string& Chosen = SaveDialog.FileName;
    // The type the operator chose in the dialog decides what is written.
    std::string Error;
    if (SaveDialog.FilterIndex == 2) {
        // The text export writes the current table only.
        if (!ExportText(Chosen, FCurrentTable)) Error = Chosen;
    } else {
        const std::string Kept = FCurrentDataSet->GetFileName();
        // A failed save without a reason reports the chosen file's name.
        if (!SaveDataSet(Chosen, FCurrentDataSet, &Error) && Error.empty()) Error = Chosen;
        // The set's own file name is put back, so its record keeps naming the file it was read
        // from.
        FCurrentDataSet->SetFileName(Kept.c_str());
    }
    if (!Error.empty()) MessageDlg(GetResString("Cannot write file", "Cannot write file") + " " + Error, mtError, mbOK);
}

void TFExpSetup::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ROWSADDED: {
        // LParam carries the first row in its high 32 bits and the last in its low 32 bits.
        const auto Rows = static_cast<std::uint64_t>(Message.LParam);
        WMRowsAdded(reinterpret_cast<ISXDataField*>(Message.WParam), static_cast<int>(Rows >> 32),
                    static_cast<int>(Rows & 0xFFFFFFFFu));
        return;
    }
    case WM_SAVE:
        WMSave();
        return;
    case WM_REGISTERLOCK:
        AskAboutRegisterLock();
        return;
    case WM_REGISTERENTERED:
        TellKeptRegisterChangesEntered();
        return;
    default:
        TToolWindow::WndProc(Message);
    }
}

// ---------------------------------------------------------------------------------------
// Table view and text export

void TFExpSetup::FillTableList()
{
    // The current table is cleared first; only the first table, selected below, sets it again.
    FCurrentTable = nullptr;
    CBExperimentTables->ClearItems();
    TStringList Names;
    // Without a set there are no names, and the grid shows "None".
    if (FCurrentDataSet) FCurrentDataSet->GetFieldNames(ZelTableCategory, &Names);
    for (const std::string& Name : Names.Lines()) CBExperimentTables->AddItem(Name);
    const bool Any = Names.Count() > 0;
    SGExperimentData->SetEnabled(Any);
    EnableCreateGraph(Any);
    if (Any) {
        CBExperimentTables->SetItemIndex(0);
        CBExperimentTablesClick(this);
        return;
    }
    // The grid is detached from the source before the source drops its table. It then shows a
    // two-by-two grid reading "None".
    SGExperimentData->SetSource(nullptr);
    FTableSource.SetTable(nullptr);
    SGExperimentData->SetColCount(2);
    SGExperimentData->SetRowCount(2);
    SGExperimentData->SetCells(1, 0, "");
    SGExperimentData->SetCells(0, 1, "");
    SGExperimentData->SetCells(1, 1, GetResString("None", "None"));
}

void TFExpSetup::CBExperimentTablesClick(TObject*)
{
    if (!FCurrentDataSet) return;
    FCurrentTable = FCurrentDataSet->FindField(ZelTableCategory, CBExperimentTables->GetText().c_str());
    if (!FCurrentTable) return;
    TPTableData Data(FCurrentTable);
    // An invalid table leaves the grid and axis lists as they were.
    if (!Data.Valid) return;
    FillAxisLists();
    // The grid reads its cells from the table as it draws them: a table of any length is
    // shown at the same cost.
    FTableSource.SetTable(FCurrentTable);
    SGExperimentData->SetSource(&FTableSource);
    // A table without rows shows its titles and one blank row, with the grid disabled.
    SGExperimentData->SetEnabled(Data.GetNumRows() > 0);
}

void TFExpSetup::WMRowsAdded(ISXDataField* Table, int First, int Last)
{
    // Only news about the table being shown counts.
    if (!Table || Table != FCurrentTable || FTableSource.Table() != Table) return;
    // Every row is read from the table when it is drawn, so the whole announced range
    // shows at once: only the grid's row count has to follow the table.
    if (First <= Last && FTableSource.TableRows() > 0) SGExperimentData->SourceChanged();
}

void TFExpSetup::SGExperimentDataKeyPress(char& Key)
{
    if (Key != '\r' || !FCurrentTable) return;
    TPTableData Data(FCurrentTable);
    // Grid indexes less one give the table's cell.
    const int Col = SGExperimentData->GetCol() - 1, Row = SGExperimentData->GetRow() - 1;
    if (!Data.Valid || Col < 0 || Col >= Data.GetNumColumns() || Row < 0 || Row >= Data.GetNumRows()) return;
    TInplaceEdit* Editor = SGExperimentData->InplaceEditor();
    const std::string Text =
        SGExperimentData->GetEditorMode() && Editor ? Editor->GetText() : SGExperimentData->GetCells(Col + 1, Row + 1);
    // A text the cell cannot hold (no number, or none a float holds) leaves the table
    // alone and is told with the values a cell takes; the cell shows the table's value,
    // as does a cell left without Enter.
    const std::optional<float> Value = TableCellValue(Text);
    if (!Value) {
        MessageDlg(
            ReplaceFirst(GetResString("Wrong value. This value must be '%1'", "Wrong value. This value must be '%1'"),
                         "%1", TableCellRange()),
            mtWarning, mbOK);
        return;
    }
    // The table takes the value, and the grid reads it when next drawn.
    Data.SetData(Col, Row, *Value);
    const auto Changed = static_cast<std::uint32_t>(Row);
    // Each graph is told that the one changed row, as a range from Row to Row, has new data.
    GraphManager.PostToAll(WM_ROWSADDED, reinterpret_cast<WPARAM>(FCurrentTable), MakeRowsAddedRange(Changed, Changed));
}

void TFExpSetup::BuildCreateGraphControls()
{
    gbCreateGraph = MakeControl<TGroupBox>(this, tsDataSheets, "", "Create graph", 230, 210, 400, 56);
    const char* Titles[] = {"Bottom Axis", "Left Axis", "Right Axis"};
    TLabel** Labels[] = {&LGraphBottomAxis, &LGraphLeftAxis, &LGraphRightAxis};
    TComboBox** Lists[] = {&CBGraphBottomAxis, &CBGraphLeftAxis, &CBGraphRightAxis};
    for (int i = 0; i < 3; ++i) {
        *Labels[i] = MakeControl<TLabel>(this, gbCreateGraph, "", Titles[i], 8 + 98 * i, 14, 94, 14);
        *Lists[i] = MakeControl<TComboBox>(this, gbCreateGraph, "", "", 8 + 98 * i, 28, 94, 22);
        (*Lists[i])->SetStyle(csDropDownList);
        // Column names run long (the isotherm's area per molecule): the lists keep their
        // width, so that Create Graph stays in the window beside them.
        (*Lists[i])->SetKeepsWidth(true);
    }
    SBCreateGraph = MakeControl<TButton>(this, gbCreateGraph, "", "Create Graph", 302, 26, 92, 24);
    SBCreateGraph->OnClick = [this](TObject* Sender) { SBCreateGraphClick(Sender); };
    // Graph creation stays disabled until a table is shown.
    EnableCreateGraph(false);
}

void TFExpSetup::EnableCreateGraph(bool Enabled)
{
    gbCreateGraph->SetEnabled(Enabled);
    SBCreateGraph->SetEnabled(Enabled);
}

void TFExpSetup::FillAxisLists()
{
    for (TComboBox* List : {CBGraphBottomAxis, CBGraphLeftAxis, CBGraphRightAxis}) List->ClearItems();
    TPTableData Data(FCurrentTable);
    if (!Data.Valid) return;
    TStringList Names;
    for (int c = 0; c < Data.GetNumColumns(); ++c)
        if (const TSXColumnInfo* Info = Data.GetColumnInfo(c)) Names.Add(ReadFixedText(Info->Name));
    TStringList Right;
    // The right axis list starts with None, so each column's index there is its own plus one.
    Right.Add(GetResString("None", "None"));
    for (const std::string& Name : Names.Lines()) Right.Add(Name);
    CBGraphBottomAxis->SetItems(Names);
    CBGraphLeftAxis->SetItems(Names);
    CBGraphRightAxis->SetItems(Right);
    // An unset default leaves its list without a choice.
    const int Bottom = Data.GetDefAxisIdx(0), Left = Data.GetDefAxisIdx(1), RightIdx = Data.GetDefAxisIdx(2);
    // An axis whose default index is -1 leaves its list without a choice.
    if (Bottom != -1) CBGraphBottomAxis->SetItemIndex(Bottom);
    if (Left != -1) CBGraphLeftAxis->SetItemIndex(Left);
    // Plus one skips the None entry.
    if (RightIdx != -1) CBGraphRightAxis->SetItemIndex(RightIdx + 1);
}

void TFExpSetup::SBCreateGraphClick(TObject*)
{
    if (!FCurrentTable) return;
    // A bottom axis is required; the left and right axes are optional.
    if (CBGraphBottomAxis->GetItemIndex() < 0) {
        Application->MessageBox(GetResString("Unknown bottom axis data!", "Unknown bottom axis data!"), "",
                                MB_OK | MB_ICONERROR);
        return;
    }
    const std::string X = CBGraphBottomAxis->GetText();
    const std::string Left = CBGraphLeftAxis->GetItemIndex() >= 0 ? CBGraphLeftAxis->GetText() : std::string();
    // Index 0 of the right list is None and gives no right axis.
    const std::string Right = CBGraphRightAxis->GetItemIndex() > 0 ? CBGraphRightAxis->GetText() : std::string();
    TPTableData Data(FCurrentTable);
    TFGraph* Graph = NewGraph();
    // Without a valid table or a new graph, nothing is drawn.
    if (!Data.Valid || !Graph) return;
    Graph->SetData(FCurrentTable, X.c_str(), Left.empty() ? nullptr : Left.c_str(),
                   Right.empty() ? nullptr : Right.c_str());
    const char* Name = Data.GetTableName();
    const std::string TableName = Name ? Name : "";
    const std::string Compound = FRecNo >= 0 ? ExpTable.Record(FRecNo).Compound : std::string();
    // The title is the table's name, looked up as a resource string, followed by " of " and the
    // current record's compound.
    const std::string Title = GetResString(TableName, TableName) + " of " + Compound;
    Graph->GraphProp.TitleText = Title;
    Graph->SetCaption(Title);
    Graph->ApplyGraphProp();
    Graph->Show();
    // A set from an older file may hold cells without a finite value: drawn without them,
    // and told once.
    const std::string Notice = NonFiniteCellsNotice(FCurrentTable);
    if (!Notice.empty()) MessageDlg(Notice, mtWarning, mbOK);
}

bool TFExpSetup::ExportText(const std::string& FileName, ISXDataField* Table)
{
    ISXDataSet* DataSet = Table ? Table->GetDataSet() : nullptr;
    // A table without a set exports nothing and gives false.
    if (!DataSet) return false;
    std::string Out = "Zelmora experiment\r\n";
    Out += std::string("Original file name: ") + DataSet->GetFileName() + "\r\n";
    {
        TSXPropertyRef<TSXDateTime> Date(DataSet, PropDateTime, false);
        if (const TSXDateTime* D = Date.Get()) Out += "Date: " + DateTimeText(*D) + "\r\n";
        TSXPropertyRef<TZelExperimentInfo> Info(DataSet, PropExperimentInfo, false);
        if (const TZelExperimentInfo* I = Info.Get()) {
            Out += "User: " + ReadFixedText(I->UserName) + "\r\n";
            Out += "CompoundName: " + ReadFixedText(I->CompoundName) + "\r\n";
            Out += "Substrate: " + ReadFixedText(I->Substrate) + "\r\n";
            Out += "Subphase: " + ReadFixedText(I->Subphase) + "\r\n";
            Out += "Temperature: " + ReadFixedText(I->Temperature) + "\r\n";
        }
    }
    TPTableData Data(Table);
    if (Data.Valid) {
        // A rule of 83 dashes frames the headings and the data. The "No" heading sits over the
        // four-wide row numbers.
        const std::string Rule = std::string(83, '-') + "\r\n";
        Out += "\r\nData\r\n" + Rule + "  No";
        // Columns are ten characters wide, or as wide as a longer heading, counted in
        // characters: a heading such as "PS,mN/m•nm2" stays over its own values.
        std::vector<int> Widths;
        for (int c = 0; c < Data.GetNumColumns(); ++c) {
            const TSXColumnInfo* Info = Data.GetColumnInfo(c);
            const std::string Heading = Info ? TableColumnHeading(*Info, ",") : std::string();
            Widths.push_back(std::max(10, Utf8Length(Heading)));
            Out += " " + Utf8PadLeft(Heading, Widths.back());
        }
        Out += "\r\n" + Rule;
        for (int r = 0; r < Data.GetNumRows(); ++r) {
            // Rows are numbered from 1, four characters wide.
            Out += Format("%4d", r + 1);
            for (int c = 0; c < Data.GetNumColumns(); ++c)
                Out += " " + Utf8PadLeft(Format("%10.3g", static_cast<double>(Data.GetData(c, r))),
                                         Widths[static_cast<size_t>(c)]);
            Out += "\r\n";
        }
        Out += Rule;
    }
    // The whole text is built in memory first, then written in one call through
    // WriteFileAtomically.
    return WriteFileAtomically(FileName, Out);
}

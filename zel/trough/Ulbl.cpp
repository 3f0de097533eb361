/*
 * Builds and runs the layer-by-layer window. Three editable grids hold the data: elementary
 * actions (a cell, down and up speeds and levels, pauses and an activation count), action sets
 * (action references filed under a set number), and processes (actions or sets to run, each with a
 * count). CheckCell checks each cell as its editor closes. ParseTables reads every non-empty row
 * into ElementaryActions, ActionSets and Processes, and a reporting CheckDataIntegrity adds
 * reachability and reference checks. START passes those collections, with the dipper's present
 * level and cell, to TLblScriptWriter and hands the script to the script window, whose own Go and
 * Stop buttons run and halt it. The grids are stored row by row in the settings file, and the
 * actions grid is also written as a semicolon-separated file.
 */
#include "zel/trough/Ulbl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include "platform/ui/Application.h"
#include "platform/ui/ControlBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Common.h"
#include "zel/core/Instrument.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Ustatus.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/trough/Scripttext.h"
#include "zel/trough/Uscriptctrl.h"

// The window in use. The constructor sets it, and the destructor clears it only while it still
// points at that window, so other code can reach the window or see that there is none.
TFLbl* FLbl = nullptr;

// ---------------------------------------------------------------------------------------
// The script

namespace {

// Writes the script for one run while tracking where the dipper will stand. FLevel is the level
// the last written move ends at and FCell the cell last turned to, so each move is written as a
// difference from that state and a turn only when the cell changes.
class TLblScriptWriter {
public:
    // Levels and speeds are held as whole Hundredths values, so the level comparisons and move
    // distances below are exact integers.
    TLblScriptWriter(const std::vector<TLblProcess>& Actions, const TActionSets& Sets, const TLblScriptStart& Start)
        : FActions(Actions),
          FSets(Sets),
          FLevel(Hundredths(Start.DipperLevel)),
          FPark(Hundredths(Start.ParkLevel)),
          FManualSpeed(Hundredths(Start.ManualSpeed)),
          FCell(Start.Cell)
    {
    }
    // The script being built, one command per entry, in the order the dipper carries them out.
    std::vector<std::string> Lines;

    // Moves to the park level at speed 0, which MoveDipper turns into the manual speed.
    void Park() { MoveDipperToLevel(FPark, 0); }

    // An elementary action gets a label with its number before its commands, and an action set
    // labels each of its entries itself. Rows of other kinds, such as LB references, write
    // nothing.
    void Process(const TProcess& Row)
    {
        if (Row.kind == prElementaryAction) {
            const TLblProcess* action = Action(Row.index);
            if (!action) return;
            Lines.push_back("label LBL-" + std::to_string(Row.index));
            AddElementaryAction(*action, Row.count);
        } else if (Row.kind == prActionSet) {
            AddActionSet(Row.index, Row.count);
        }
    }

private:
    // A reference kept past the integrity question may point nowhere: it writes nothing.
    const TLblProcess* Action(std::int32_t Number) const
    {
        // References are 1-based: number 1 is FActions[0]. Zero, negatives and numbers past the
        // last action give null.
        return Number >= 1 && Number <= static_cast<std::int32_t>(FActions.size())
                   ? &FActions[static_cast<size_t>(Number - 1)]
                   : nullptr;
    }

    // Writes a move down when the dipper stands above Level and a move up when below. FLevel
    // becomes Level in every case, so the next move is measured from here.
    void MoveDipperToLevel(std::int64_t Level, std::int64_t Speed)
    {
        if (FLevel > Level)
            MoveDipper("DipperMoveDown", FLevel - Level, Speed);
        else if (FLevel < Level)
            MoveDipper("DipperMoveUp", Level - FLevel, Speed);
        FLevel = Level;
    }

    // A distance of zero or less writes no lines. Otherwise a speed line precedes each move line,
    // and a Speed of 0 or less falls back to the manual speed.
    void MoveDipper(const char* Word, std::int64_t Distance, std::int64_t Speed)
    {
        if (Distance <= 0) return;
        Lines.push_back(ScriptLine("DipperSpeed=", Speed > 0 ? Speed : FManualSpeed));
        Lines.push_back(ScriptLine(Word, Distance));
    }

    // Turns to the action's cell if needed and rises or falls at manual speed to its upper level.
    // Then, Count times: down to the lower level at its down speed, activations, bottom pause, up
    // at its up speed, top pause.
    void AddElementaryAction(const TLblProcess& A, std::int32_t Count)
    {
        // A count of 0 or less runs the action once, as 1 does.
        Count = std::max(Count, 1);
        // The dipper parks before the cell turns, so it stands at the park level while the cell
        // changes.
        if (FCell != A.cell) {
            Park();
            Lines.push_back(ScriptCountLine("MoveDipperToCell", A.cell));
            FCell = A.cell;
        }
        const std::int64_t upper = Hundredths(A.upLevel);
        MoveDipperToLevel(upper, 0);
        // The repeat opens after the approach to the upper level, so the approach runs once. The
        // body ends at the upper level it began at, so one written body serves every pass.
        // Example: Count 3 writes 'repeat 3', the down-pause-up-pause block once, then
        // 'endrepeat'.
        if (Count > 1) Lines.push_back(ScriptCountLine("repeat", Count));
        MoveDipperToLevel(Hundredths(A.downLevel), Hundredths(A.downSpeed));
        // The activation line appears only for a positive count, while both pauses are written
        // even when zero.
        if (A.mechActivations > 0) Lines.push_back(ScriptCountLine("MechActivaton", A.mechActivations));
        Lines.push_back(ScriptCountLine("Pause", A.bottomPause));
        MoveDipperToLevel(upper, Hundredths(A.upSpeed));
        Lines.push_back(ScriptCountLine("Pause", A.topPause));
        if (Count > 1) Lines.push_back("endrepeat");
    }

    // An unknown set number writes nothing. Each entry gets a label naming the set and the action,
    // and the dipper parks after each entry, so every entry after the first starts from the park
    // level.
    void AddActionSet(std::int32_t Set, std::int32_t Count)
    {
        const auto found = FSets.find(Set);
        if (found == FSets.end()) return;
        const std::vector<TLblSetProcess>& entries = found->second;
        if (Count > 1) {
            // Parking before the repeat makes the first pass start at the park level. The body
            // ends with a park, so every later pass starts there too.
            Park();
            Lines.push_back(ScriptCountLine("repeat", Count));
            // The body is written once: when its entries use more than one cell, a later
            // pass starts in the last entry's cell, so no pass may count on the cell the
            // first one started in.
            std::set<std::int32_t> cells;
            for (const TLblSetProcess& entry : entries)
                if (const TLblProcess* action = Action(entry.lbl)) cells.insert(action->cell);
            // With FCell at -1, the first entry writes a turn to its cell unless that cell is -1
            // itself, so each pass turns explicitly to where it begins.
            if (cells.size() > 1) FCell = -1;
        }
        for (const TLblSetProcess& entry : entries) {
            const TLblProcess* action = Action(entry.lbl);
            // An entry naming no action is skipped whole, its label and park included.
            if (!action) continue;
            Lines.push_back("label LS-" + std::to_string(Set) + ":LBL-" + std::to_string(entry.lbl));
            AddElementaryAction(*action, entry.count);
            Park();
        }
        if (Count > 1) Lines.push_back("endrepeat");
    }

    const std::vector<TLblProcess>& FActions;
    const TActionSets& FSets;
    // FPark is the park level. FManualSpeed is the speed used when a row's own speed is 0 or less.
    // FCell is -1 after a multi-cell repeat.
    std::int64_t FLevel, FPark, FManualSpeed;
    std::int32_t FCell;
};

}  // namespace

// Starts with an info line and a park, writes each process row in order, and parks again, so the
// run begins and ends at the park level. An action in Start's cell writes no turn.
std::vector<std::string> MakeLblScript(const std::vector<TLblProcess>& ElementaryActions, const TActionSets& ActionSets,
                                       const std::vector<TProcess>& Processes, const TLblScriptStart& Start)
{
    TLblScriptWriter writer(ElementaryActions, ActionSets, Start);
    writer.Lines.reserve(30);
    writer.Lines.push_back("info Prepare to start");
    writer.Park();
    for (const TProcess& row : Processes) writer.Process(row);
    writer.Park();
    return std::move(writer.Lines);
}

// ---------------------------------------------------------------------------------------
// Rows as text

std::string DelimitedRow(const std::vector<std::string>& Cells)
{
    // Joins cells with commas. A cell holding a space, comma, double quote or control character is
    // quoted, with each quote doubled, so SplitDelimitedRow (which also splits at spaces) gets it
    // back whole. Example: LBL-1, a b and x"y become LBL-1,"a b","x""y".
    std::string text;
    for (size_t i = 0; i < Cells.size(); ++i) {
        if (i) text += ',';
        const std::string& cell = Cells[i];
        const bool quoted = std::any_of(cell.begin(), cell.end(), [](char c) {
            return c == ' ' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20;
        });
        if (!quoted) {
            text += cell;
            continue;
        }
        text += '"';
        for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

// Reverses DelimitedRow. An unquoted cell ends at a comma or a space, and a quoted one at a lone
// quote, with a doubled quote read as one. Text after a closing quote, up to the next separator,
// joins the same cell. Each separator starts a new cell, so "a," gives a and an empty cell.
// Example: 1,"a b",x gives 1, a b and x.
std::vector<std::string> SplitDelimitedRow(const std::string& Text)
{
    std::vector<std::string> cells;
    size_t i = 0;
    const size_t n = Text.size();
    // Empty text gives no cells at all, not one empty cell.
    if (n == 0) return cells;
    for (;;) {
        std::string cell;
        if (i < n && Text[i] == '"') {
            ++i;
            while (i < n) {
                if (Text[i] == '"') {
                    if (i + 1 < n && Text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += Text[i++];
            }
        }
        while (i < n && Text[i] != ',' && Text[i] != ' ') cell += Text[i++];
        cells.push_back(cell);
        if (i >= n) break;
        ++i;  // the separator
    }
    return cells;
}

// ---------------------------------------------------------------------------------------
// Grid operations

bool InsertGridRows(TStringGrid* Grid, int Position, int Count, const std::string& Text)
{
    // Rows may go from the first row below the fixed ones up to just past the last row, which
    // appends. A missing grid, a count of 0 or less, or any other position inserts nothing and
    // returns false.
    if (!Grid || Count <= 0 || Position < Grid->GetFixedRows() || Position > Grid->GetRowCount()) return false;
    // Editing is ended before rows move under the in-place editor.
    Grid->SetEditorMode(false);
    Grid->InsertRows(Position, Count);
    for (int row = Position; row < Position + Count; ++row)
        for (int col = Grid->GetFixedCols(); col < Grid->GetColCount(); ++col) Grid->SetCells(col, row, Text);
    return true;
}

bool DeleteGridRows(TStringGrid* Grid, int Position, int Count)
{
    // Returns what RemoveRows reports for the given range.
    if (!Grid) return false;
    Grid->SetEditorMode(false);
    return Grid->RemoveRows(Position, Count);
}

void SwapGridRows(TStringGrid* Grid, int A, int B)
{
    const int first = Grid->GetFixedRows(), last = Grid->GetRowCount() - 1;
    // Equal rows, fixed rows and rows past the end are ignored, so callers may pass a neighbour
    // that does not exist.
    if (A == B || A < first || B < first || A > last || B > last) return;
    Grid->SwapRows(A, B);
}

// ---------------------------------------------------------------------------------------
// The window

namespace {

// The settings-file section that holds all three tables.
constexpr const char* Section = "LBL";
// Stored row counts beyond this are a damaged file, not a program.
constexpr int MaxStoredRows = 10000;
// Indexes TableKeys and tells CellWants and the column tests which grid a cell belongs to.
enum TTableIndex { tiActions, tiSets, tiProcesses };
// Key prefixes in TTableIndex order. Each table stores prefix.NumRows and one prefix.RowN entry
// per data row.
const char* const TableKeys[] = {"LblTable", "LblSetTable", "ProcessTable"};

std::string Res(const char* Text) { return GetResString(Text, Text); }

// Trims spaces only, not tabs; all-space text gives an empty string.
std::string Trimmed(const std::string& Text)
{
    const size_t first = Text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
}

// Accepts, after trimming spaces, an optional sign and digits only, within the int32 range.
// Example: " 12 " gives 12, while "", "+", "1.5" and "3000000000" fail and leave Value unchanged.
bool ToInteger(const std::string& Text, std::int32_t& Value)
{
    const std::string text = Trimmed(Text);
    if (text.empty()) return false;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return false;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // errno catches text too long even for long long, and the range test keeps out values that fit
    // long long but not int32.
    if (errno || value < INT32_MIN || value > INT32_MAX) return false;
    Value = static_cast<std::int32_t>(value);
    return true;
}

// A speed or level: "." or "," as the separator, and no larger than a float holds (the
// tables keep floats, and a larger value has no float to become).
bool ToDecimal(const std::string& Text, float& Value)
{
    double value = 0;
    if (!TryStrToFloat(Text, value, dsPointOrComma) || std::fabs(value) > std::numeric_limits<float>::max())
        return false;
    Value = static_cast<float>(value);
    return true;
}

// Only non-fixed columns count, so a numbered row with nothing typed is empty. The sets grid has
// no fixed column, so its set number counts too.
bool RowIsEmpty(const TStringGrid* Grid, int Row)
{
    for (int col = Grid->GetFixedCols(); col < Grid->GetColCount(); ++col)
        if (!Trimmed(Grid->GetCells(col, Row)).empty()) return false;
    return true;
}

// The number after the first "-", or of the whole text without one.
bool ReferenceNumber(const std::string& Text, std::int32_t& Value)
{
    // The part before the dash is not checked: LBL-3, LS-3 and plain 3 all give 3.
    const size_t dash = Text.find('-');
    return ToInteger(dash == std::string::npos ? Text : Text.substr(dash + 1), Value);
}

int Box(const std::string& Text, const std::string& Caption, unsigned Flags)
{
    return Application->MessageBox(Text, Caption, Flags);
}

// Columns of each table that hold whole numbers and decimals.
bool IsIntegerColumn(TTableIndex Table, int Col)
{
    // Actions: cell (2), bottom and top pauses (5, 8) and activation count (9). Sets: set number
    // (0) and count (2). Processes: count (2).
    switch (Table) {
    case tiActions:
        return Col == 2 || Col == 5 || Col == 8 || Col == 9;
    case tiSets:
        return Col == 0 || Col == 2;
    case tiProcesses:
        return Col == 2;
    }
    return false;
}

bool IsDecimalColumn(TTableIndex Table, int Col)
{
    // Only the actions table has decimal columns: down speed, down level, up speed and up level.
    return Table == tiActions && (Col == 3 || Col == 4 || Col == 6 || Col == 7);
}

// The elementary actions' cell, speeds, levels and pauses by column.
enum {
    // Column numbers of the actions grid as ParseTables reads them. Column 1 is read by none of
    // them, and column 9 holds the activation count.
    colCell = 2,
    colDownSpeed = 3,
    colDownLevel = 4,
    colBottomPause = 5,
    colUpSpeed = 6,
    colUpLevel = 7,
    colTopPause = 8
};

// Formats a bound through Hundredths and HundredthsText, the way the script counts levels, for the
// refusal texts.
std::string Mm(double Value) { return HundredthsText(Hundredths(Value)); }

// A bound as the table's floats compare with it (a bound beyond every float holds them all).
float AsFloat(double Value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // Clamping first keeps an out-of-range double from being converted to float, which C++ leaves
    // undefined; such a bound becomes float's largest value instead.
    return static_cast<float>(std::clamp(Value, -largest, largest));
}

// What a cell of a table must hold, or empty when its text is such a value. A level lies
// within the dipper's travel and a speed is no faster than the dipper runs (0 or less
// means the manual window's speed), so that no cell, typed or read from the settings
// file, becomes a move or speed the dipper cannot make; a pause is not negative.
std::string CellWants(TTableIndex Table, int Col, const std::string& Text)
{
    // Both start at 0. Any column that reaches the switch has already parsed: the level and speed
    // columns are decimal columns and the pause columns integer columns.
    std::int32_t integer = 0;
    float decimal = 0;
    if (IsIntegerColumn(Table, Col) && !ToInteger(Text, integer)) return "integer";
    if (IsDecimalColumn(Table, Col) && !ToDecimal(Text, decimal)) return "float";
    // Sets and processes need only the type test; the range tests apply to actions.
    if (Table != tiActions) return {};
    TLinearMotion& dipper = CalibrateParam.dipper;
    switch (Col) {
    case colDownLevel:
    case colUpLevel: {
        // Compared as the table keeps them, as floats: an end of the travel itself fits.
        const double a = dipper.HwToSh(dipper.GetHwMin()), b = dipper.HwToSh(dipper.GetHwMax());
        // HwToSh may map the hardware ends in either order, so the smaller and the larger are
        // taken.
        const double lowest = std::min(a, b), highest = std::max(a, b);
        // Written as a negated range so a value failing either comparison, NaN included, is
        // refused. Example: with a travel of 0 to 50, 50 passes and 50.01 is refused.
        if (!(decimal >= AsFloat(lowest) && decimal <= AsFloat(highest)))
            return "float from " + Mm(lowest) + " to " + Mm(highest);
        break;
    }
    case colDownSpeed:
    case colUpSpeed:
        // Only an upper limit applies: a speed of 0 or less passes and means the manual speed.
        if (!(decimal <= AsFloat(dipper.GetMaxSpeed()))) return "float up to " + Mm(dipper.GetMaxSpeed());
        break;
    case colBottomPause:
    case colTopPause:
        // Pauses must not be negative. Activation counts have no lower bound here, and a count of
        // 0 or less writes no activation line.
        if (integer < 0) return "integer from 0";
        break;
    }
    return {};
}

// What the operator is told of a cell that does not hold what its column wants: a number
// in the cell column that is no whole number is no cell, said as every cell move says it
// (2.5 is not cell 2 or 25); any other cell is told what its column must hold.
std::string CellRefusal(TTableIndex Table, int Col, const std::string& Text)
{
    // A non-integer number in the cell column is refused with CellMoveProblem's text instead of
    // the plain integer demand. Text that is no number at all falls through to CellWants.
    if (Table == tiActions && Col == colCell) {
        std::int32_t whole = 0;
        double number = 0;
        if (!ToInteger(Text, whole) && TryStrToFloat(Text, number, dsPointOrComma))
            return CellMoveProblem(CalibrateParam.revolver, CalibrateParam.dipperRotator, number);
    }
    const std::string wanted = CellWants(Table, Col, Text);
    if (wanted.empty()) return {};
    // The wanted text, such as integer or a float range, fills the resource's %1.
    return ReplaceFirst(Res("Wrong value. This value must be '%1'"), "%1", wanted);
}

// A column as the operator finds it: its header, or its place from the left when the
// header is empty.
std::string ColumnName(const TStringGrid* Grid, int Col)
{
    // Example: the third column with an empty header is named 3.
    const std::string header = Trimmed(Grid->GetCells(Col, 0));
    return header.empty() ? std::to_string(Col + 1) : header;
}

}  // namespace

TFLbl::TFLbl(TComponent* Owner) : TToolWindow(Owner, TToolWindowKind::Lbl)
{
    Name = "FLbl";
    SetCaption("Layer-by-layer");
    BuildControls();
    SetBounds(0, 0, 760, 560);
    // The numbering and a silent check follow once the stored tables are in.
    TNotifyEvent patternCreate = OnCreate;
    // The handler already set is kept and run first; numbering, the speed label and the silent
    // parse follow it.
    OnCreate = [this, patternCreate](TObject* Sender) {
        patternCreate(Sender);
        Renumber();
        RefreshIndicators();
        // Without reporting, the check only parses, filling ElementaryActions, ActionSets and
        // Processes without showing any box.
        CheckDataIntegrity(false);
        // The window shows itself, maximized, only when the device is a layer-by-layer one.
        if (DeviceType == dtLbl) {
            Show();
            SetWindowState(wsMaximized);
        }
    };
    FLbl = this;
}

TFLbl::~TFLbl()
{
    // Another window may have taken FLbl since; only this window's own entry is cleared.
    if (FLbl == this) FLbl = nullptr;
}

TStringGrid* TFLbl::MakeGrid(const char* Name, int Left, int Top, int Width, int Height, int Columns, int FixedColumns)
{
    // Each grid starts with a header row and one empty data row and can be edited. Closing a
    // cell's editor checks that cell, and Shift or Ctrl with Enter, Backspace or Delete edits
    // rows.
    auto* grid = MakeControl<TStringGrid>(this, this, Name, "", Left, Top, Width, Height);
    grid->SetColCount(Columns);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(FixedColumns);
    grid->SetDefaultRowHeight(20);
    grid->SetOptions(goEditing);
    grid->OnEditorExit = [this, grid](TObject*) { CheckCell(grid); };
    grid->OnKeyUp = [this, grid](TObject*, WORD& Key, TShiftState Shift) { GridKeyUp(grid, Key, Shift); };
    return grid;
}

void TFLbl::BuildControls()
{
    auto bold = [](TLabel* Label) { Label->Font()->SetStyle(TFontStyles() << fsBold); };
    auto button = [this](const char* Name, int Left, int Top, const char* Caption) {
        return MakeControl<TButton>(this, this, Name, Caption, Left, Top, 60, 22);
    };
    lblLblProcParam = MakeControl<TLabel>(this, this, "lblLblProcParam", "Elementary actions", 8, 4, 300, 16);
    // Ten columns, the first of them fixed for the LBL numbers.
    sgrLbl = MakeGrid("sgrLbl", 8, 22, 660, 220, 10, 1);
    sgrLbl->SetColWidths(0, 40);
    sgrLbl->SetRowHeights(0, 40);
    sgrLbl->OnDrawCell = [this](TCanvas* Canvas, int Col, int Row, const TRect& Rect, TGridDrawState) {
        const std::string text = sgrLbl->GetCells(Col, Row);
        TRect area = Rect;
        // The header's texts are long: wrapped and centred.
        if (Row == 0)
            Canvas->DrawText(text, area, DT_CENTER | DT_WORDBREAK);
        else
            Canvas->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, text);
    };
    // Add, delete, delete-all, up and down buttons, stacked to the right of the grid.
    std::tie(sbtLblAdd, sbtLblDel, sbtLblDelAll, sbtLblUp, sbtLblDown) =
        BuildEditingButtons(sgrLbl, 676, 22, "sbtLbl", "Up", "Down");
    sbtLblRowCopy = button("sbtLblRowCopy", 676, 152, "Copy");

    lblLblSetParam = MakeControl<TLabel>(this, this, "lblLblSetParam", "Action set", 8, 250, 300, 16);
    // No fixed column: the first column holds the set number the operator types.
    sgrLblSet = MakeGrid("sgrLblSet", 8, 268, 280, 200, 3, 0);
    sgrLblSet->SetRowHeights(0, 30);
    std::tie(sbtLblSetAdd, sbtLblSetDel, sbtLblSetDelAll, sbtLblSetMoveUp, sbtLblSetMoveDown) =
        BuildEditingButtons(sgrLblSet, 296, 268, "sbtLblSet", "MoveUp", "MoveDown");
    sbtLblSetSort = button("sbtLblSetSort", 296, 398, "Sort");

    lblProcessParam = MakeControl<TLabel>(this, this, "lblProcessParam", "Processes", 380, 250, 300, 16);
    // One fixed column for the row numbers Renumber writes.
    sgrProc = MakeGrid("sgrProc", 380, 268, 230, 200, 3, 1);
    sgrProc->SetColWidths(0, 30);
    sgrProc->SetRowHeights(0, 30);
    std::tie(sbtProcAdd, sbtProcDel, sbtProcDelAll, sbtProcUp, sbtProcDown) =
        BuildEditingButtons(sgrProc, 620, 268, "sbtProc", "Up", "Down");
    sbtProcAdd->SetHint("Add");
    for (TLabel* label : {lblLblProcParam, lblLblSetParam, lblProcessParam}) bold(label);
    for (int col = 0; col < 3; ++col) sgrLblSet->SetColWidths(col, 80);
    for (int col = 1; col < 3; ++col) sgrProc->SetColWidths(col, 80);

    btnRun = MakeControl<TButton>(this, this, "btnRun", "START", 8, 480, 100, 25);
    lblManualSpeed = MakeControl<TLabel>(this, this, "lblManualSpeed", "", 8, 512, 740, 16);
    btnStop = MakeControl<TButton>(this, this, "btnStop", "Stop", 8, 480, 100, 25);
    // START lies in front of Stop: hiding START uncovers Stop.
    btnRun->BringToFront();
    btnCheckDataIntegrity =
        MakeControl<TButton>(this, this, "btnCheckDataIntegrity", "Check data integrity", 120, 480, 160, 25);
    btnRun->OnClick = [this](TObject* Sender) { btnRunClick(Sender); };
    btnStop->OnClick = [this](TObject* Sender) { btnStopClick(Sender); };
    btnCheckDataIntegrity->OnClick = [this](TObject*) {
        // The confirmation box appears only after a check that passed every step, the operator's
        // answers included.
        if (CheckDataIntegrity(true)) Box(Res("All right"), Application->Title, MB_OK | MB_ICONINFORMATION);
    };

    sbtLblRowCopy->OnClick = [this](TObject*) { CopyRow(); };
    sbtLblSetSort->OnClick = [this](TObject*) { SortActionSets(); };
    // Column 1 of sets and processes holds references, edited through a pick list.
    for (TStringGrid* grid : {sgrLblSet, sgrProc}) {
        grid->OnGetEditStyle = [](int Col, int) { return Col == 1 ? esPickList : esSimple; };
        grid->OnGetPickList = [this, grid](int, int, TStringList& Items) { FillPickList(grid, Items); };
    }
}

TFLbl::TEditingButtons TFLbl::BuildEditingButtons(TStringGrid* Grid, int Left, int Top, const std::string& Prefix,
                                                  const char* Up, const char* Down)
{
    // Button names are the prefix plus Add, Del, DelAll and the given up and down words. The five
    // buttons stand 26 pixels apart, and up and down move the selected row by one.
    const std::pair<const char*, const char*> kinds[] = {
        {"Add", "+"}, {"Del", "-"}, {"DelAll", "x"}, {Up, "^"}, {Down, "v"}};
    TButton* made[5];
    for (int i = 0; i < 5; ++i)
        made[i] = MakeControl<TButton>(this, this, (Prefix + kinds[i].first).c_str(), kinds[i].second, Left,
                                       Top + 26 * i, 60, 22);
    made[0]->OnClick = [this, Grid](TObject*) { AddRow(Grid); };
    made[1]->OnClick = [this, Grid](TObject*) { DeleteRow(Grid); };
    made[2]->OnClick = [this, Grid](TObject*) { DeleteAllRows(Grid); };
    made[3]->OnClick = [this, Grid](TObject*) { MoveRow(Grid, -1); };
    made[4]->OnClick = [this, Grid](TObject*) { MoveRow(Grid, +1); };
    return {made[0], made[1], made[2], made[3], made[4]};
}

std::vector<TCaptionTarget> TFLbl::CaptionTargets()
{
    std::vector<TCaptionTarget> targets = TToolWindow::CaptionTargets();
    for (TControl* c : std::initializer_list<TControl*>{lblLblProcParam, lblLblSetParam, lblProcessParam})
        targets.push_back(CaptionOf(c));
    // A header item missing or empty repeats the one before it.
    TStringGrid* grids[] = {sgrLbl, sgrLblSet, sgrProc};
    for (int i = 0; i < 3; ++i) {
        // Setting grid i's header also copies it to every later grid, so a later grid whose own
        // text never arrives keeps the header before it; a later text that does arrive replaces
        // the copy. Columns past the split list get an empty header. The grids array is captured
        // by copy, so the lambda keeps it after this function returns.
        targets.push_back([this, i, grids](const std::string& Text) {
            FHeaders[i] = SplitDelimitedRow(Text);
            for (int j = i + 1; j < 3; ++j) FHeaders[j] = FHeaders[i];
            for (int j = i; j < 3; ++j)
                for (int col = 0; col < grids[j]->GetColCount(); ++col)
                    grids[j]->SetCells(col, 0, col < static_cast<int>(FHeaders[j].size()) ? FHeaders[j][col] : "");
        });
    }
    targets.push_back(HintOf({sbtLblAdd, sbtLblSetAdd, sbtProcAdd}));
    targets.push_back(HintOf({sbtLblDel, sbtLblSetDel, sbtProcDel}));
    targets.push_back(HintOf({sbtLblDelAll, sbtLblSetDelAll, sbtProcDelAll}));
    targets.push_back(HintOf({sbtLblUp, sbtLblSetMoveUp, sbtProcUp}));
    targets.push_back(HintOf({sbtLblDown, sbtLblSetMoveDown, sbtProcDown}));
    targets.push_back(HintOf({sbtLblSetSort}));
    targets.push_back(CaptionOf(btnRun));
    targets.push_back(CaptionOf(btnStop));
    targets.push_back(CaptionOf(btnCheckDataIntegrity));
    targets.push_back(HintOf({sbtLblRowCopy}));
    return targets;
}

// ---------------------------------------------------------------------------------------
// Editing

void TFLbl::NumberRows(TStringGrid* Grid, const char* Prefix)
{
    // Row r is labelled Prefix plus r, so the first data row of the actions grid is LBL-1, and the
    // processes grid gets bare numbers.
    for (int row = Grid->GetFixedRows(); row < Grid->GetRowCount(); ++row)
        Grid->SetCells(0, row, Prefix + std::to_string(row));
}

// The sets grid is not renumbered, because its first column is data.
void TFLbl::Renumber()
{
    NumberRows(sgrLbl, "LBL-");
    NumberRows(sgrProc, "");
}

void TFLbl::AddRow(TStringGrid* Grid)
{
    // Inserts after the selected row and selects the new one; with the header row selected, the
    // new row comes first.
    const int at = Grid->GetRow() + 1;
    if (InsertGridRows(Grid, at, 1, "")) Grid->SetRow(at);
    Renumber();
}

void TFLbl::DeleteRow(TStringGrid* Grid)
{
    // Deletes the selected row; the rows are renumbered whether or not the removal succeeds.
    DeleteGridRows(Grid, Grid->GetRow(), 1);
    Renumber();
}

void TFLbl::DeleteAllRows(TStringGrid* Grid)
{
    // Removes every data row and keeps the header; with no data rows the count passed is 0.
    DeleteGridRows(Grid, Grid->GetFixedRows(), Grid->GetRowCount() - Grid->GetFixedRows());
    Renumber();
}

void TFLbl::MoveRow(TStringGrid* Grid, int Step)
{
    // Step is -1 or +1. A move past either end of the data rows does nothing, and the selection
    // follows the moved row.
    const int row = Grid->GetRow(), other = row + Step;
    if (other < Grid->GetFixedRows() || other >= Grid->GetRowCount()) return;
    SwapGridRows(Grid, row, other);
    Grid->SetRow(other);
    Renumber();
}

void TFLbl::CopyRow()
{
    const int selected = sgrLbl->GetRow();
    // Row 0 is the header, so only a data row can be copied.
    if (selected <= 0) {
        Box("Please, select a row firstly.", Application->Title, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Selecting the last row makes AddRow append. The copy then takes every column except the
    // number, which Renumber has already written.
    sgrLbl->SetRow(sgrLbl->GetRowCount() - 1);
    AddRow(sgrLbl);
    const int copy = sgrLbl->GetRowCount() - 1;
    for (int col = 1; col < sgrLbl->GetColCount(); ++col) sgrLbl->SetCells(col, copy, sgrLbl->GetCells(col, selected));
}

void TFLbl::SortActionSets()
{
    // An exchange sort by set number: each row is compared with every later row and swapped when
    // the later number is smaller, giving ascending order. A set number that is not an integer, an
    // empty row's included, stops the sort with an error and leaves the swaps made so far in
    // place.
    sgrLblSet->SetEditorMode(false);
    const int last = sgrLblSet->GetRowCount() - 1;
    for (int i = sgrLblSet->GetFixedRows(); i < last; ++i) {
        for (int j = i + 1; j <= last; ++j) {
            std::int32_t a = 0, b = 0;
            if (!ToInteger(sgrLblSet->GetCells(0, i), a) || !ToInteger(sgrLblSet->GetCells(0, j), b)) {
                Box(Res("Sort error was occurred"), Res("Sort"), MB_OK | MB_ICONERROR);
                return;
            }
            if (b < a) SwapGridRows(sgrLblSet, i, j);
        }
    }
}

void TFLbl::GridKeyUp(TStringGrid* Grid, WORD& Key, TShiftState Shift)
{
    // Shift or Ctrl must be held; other keys return before renumbering.
    if (!(Shift & (ssShift | ssCtrl))) return;
    if (Key == VK_RETURN)
        InsertGridRows(Grid, Grid->GetRow() + 1, 1, "");
    else if (Key == VK_BACK || Key == VK_DELETE)
        DeleteGridRows(Grid, Grid->GetRow(), 1);
    else
        return;
    Renumber();
}

void TFLbl::FillPickList(TStringGrid* Grid, TStringList& Items)
{
    // The processes grid offers set numbers first, each once and in ascending order as LS-n,
    // leaving out non-integer ones. Then come the action labels; the sets grid offers only the
    // action labels.
    Items.Clear();
    if (Grid == sgrProc) {
        std::set<std::int32_t> sets;
        for (int row = 1; row < sgrLblSet->GetRowCount(); ++row) {
            std::int32_t set = 0;
            if (ToInteger(sgrLblSet->GetCells(0, row), set)) sets.insert(set);
        }
        for (std::int32_t set : sets) Items.Add("LS-" + std::to_string(set));
    }
    // Labels are taken from column 0 as Renumber wrote them, empty rows included.
    for (int row = 1; row < sgrLbl->GetRowCount(); ++row) Items.Add(sgrLbl->GetCells(0, row));
}

bool TFLbl::CheckCell(TStringGrid* Grid)
{
    // Any grid other than the actions and sets grids is treated as the processes grid.
    const TTableIndex table = Grid == sgrLbl ? tiActions : Grid == sgrLblSet ? tiSets : tiProcesses;
    const int col = Grid->GetCol(), row = Grid->GetRow();
    // While the editor is open its text is the newest, and the cell may still hold the old value.
    const std::string text =
        Grid->InplaceEditor() && Grid->GetEditorMode() ? Grid->InplaceEditor()->GetText() : Grid->GetCells(col, row);
    const std::string refusal = CellRefusal(table, col, text);
    if (refusal.empty()) return true;
    Box(refusal, Application->Title, MB_OK | MB_ICONWARNING);
    // On refusal the cell is focused and its editor reopened with the refused text, so the
    // operator can correct it rather than retype it.
    Grid->FocusCell(col, row);
    Grid->SetEditorMode(true);
    if (Grid->InplaceEditor()) {
        Grid->InplaceEditor()->SetText(text);
        Grid->InplaceEditor()->SetFocus();
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Parsing and the check

bool TFLbl::ParseTables() { return ParseTables(true); }
bool TFLbl::CheckDataIntegrity() { return CheckDataIntegrity(true); }

// Rebuilds the three collections from the grids, skipping empty rows, and returns false at the
// first cell that cannot be read. With Report, the box names the table's label, the grid row (the
// first data row is row 1) and the column.
bool TFLbl::ParseTables(bool Report)
{
    // The table, row and column of the first cell that cannot be read, and why when its
    // column says what it must hold.
    auto fail = [&](TLabel* Label, TStringGrid* Grid, TTableIndex Table, int Row, int Col) {
        if (Report) {
            std::string text =
                ReplaceFirst(Res("Incorrect data at '%1' table at row %2, column '%3'"), "%1", Label->GetCaption());
            text = ReplaceFirst(text, "%2", std::to_string(Row));
            text = ReplaceFirst(text, "%3", ColumnName(Grid, Col));
            const std::string why = CellRefusal(Table, Col, Grid->GetCells(Col, Row));
            if (!why.empty()) text += "\n" + why;
            Box(text, Res("Lbl Process"), MB_OK | MB_ICONERROR);
        }
        return false;
    };
    // Editing is ended in each grid before its cells are read.
    for (TStringGrid* grid : {sgrLbl, sgrLblSet, sgrProc}) grid->SetEditorMode(false);

    ElementaryActions.clear();
    for (int row = 1; row < sgrLbl->GetRowCount(); ++row) {
        if (RowIsEmpty(sgrLbl, row)) continue;
        TLblProcess a;
        auto cell = [&](int Col) { return sgrLbl->GetCells(Col, row); };
        // Columns 2 to 9 are all checked before any is converted, so a row is taken whole or not
        // at all.
        for (int col = 2; col <= 9; ++col)
            if (!CellWants(tiActions, col, cell(col)).empty())
                return fail(lblLblProcParam, sgrLbl, tiActions, row, col);
        // Each column holds what it wants, so each converts.
        ToInteger(cell(2), a.cell);
        ToDecimal(cell(3), a.downSpeed);
        ToDecimal(cell(4), a.downLevel);
        ToInteger(cell(5), a.bottomPause);
        ToDecimal(cell(6), a.upSpeed);
        ToDecimal(cell(7), a.upLevel);
        ToInteger(cell(8), a.topPause);
        ToInteger(cell(9), a.mechActivations);
        ElementaryActions.push_back(a);
    }
    ActionSets.clear();
    for (int row = 1; row < sgrLblSet->GetRowCount(); ++row) {
        if (RowIsEmpty(sgrLblSet, row)) continue;
        std::int32_t set = 0;
        TLblSetProcess entry;
        if (!ToInteger(sgrLblSet->GetCells(0, row), set)) return fail(lblLblSetParam, sgrLblSet, tiSets, row, 0);
        if (!ReferenceNumber(sgrLblSet->GetCells(1, row), entry.lbl))
            return fail(lblLblSetParam, sgrLblSet, tiSets, row, 1);
        // A count that is not an integer, empty included, becomes 1 rather than an error; process
        // counts are treated the same way.
        if (!ToInteger(sgrLblSet->GetCells(2, row), entry.count)) entry.count = 1;
        // Rows with the same set number join one set in row order, wherever they stand in the
        // grid.
        ActionSets[set].push_back(entry);
    }
    Processes.clear();
    for (int row = 1; row < sgrProc->GetRowCount(); ++row) {
        if (RowIsEmpty(sgrProc, row)) continue;
        const std::string reference = Trimmed(sgrProc->GetCells(1, row));
        TProcess p;
        const size_t dash = reference.find('-');
        bool valid = true;
        // A reference without a dash is a bare number and keeps the kind TProcess starts with.
        if (dash == std::string::npos) {
            valid = ToInteger(reference, p.index);
        } else {
            const std::string prefix = reference.substr(0, dash);
            // Prefixes must match exactly, case included; LB references parse but write no script
            // lines.
            if (prefix == "LBL")
                p.kind = prElementaryAction;
            else if (prefix == "LB")
                p.kind = prLb;
            else if (prefix == "LS")
                p.kind = prActionSet;
            else
                valid = false;
            // An unknown prefix fails without reading the number; a known one still needs a valid
            // integer after the dash.
            valid = valid && ToInteger(reference.substr(dash + 1), p.index);
        }
        if (!valid) return fail(lblProcessParam, sgrProc, tiProcesses, row, 1);
        if (!ToInteger(sgrProc->GetCells(2, row), p.count)) p.count = 1;
        Processes.push_back(p);
    }
    return true;
}

bool TFLbl::CheckDataIntegrity(bool Report)
{
    // A table that cannot be read was told with its table, row and column: that box is
    // the fault's one box.
    if (!ParseTables(Report)) return false;
    // Without Report only the parse runs, because the checks below can ask the operator questions.
    if (!Report) return true;
    // A cell the described rings cannot bring under the dipper would turn nothing and the
    // action would dip where the dipper stands.
    for (size_t i = 0; i < ElementaryActions.size(); ++i) {
        // The first action whose cell cannot be reached stops the check; its LBL number is its
        // place in ElementaryActions, counted from 1.
        const std::string problem =
            CellMoveProblem(CalibrateParam.revolver, CalibrateParam.dipperRotator, ElementaryActions[i].cell);
        if (problem.empty()) continue;
        Box("LBL-" + std::to_string(i + 1) + ": " + problem, Res("Lbl Process"), MB_OK | MB_ICONERROR);
        return false;
    }
    // Builds the warning for a reference to nothing and returns true when the operator chooses to
    // go on.
    auto ask = [&](const char* Kind, std::int32_t Number, TLabel* Table, int Row) {
        std::string text = Res("Data corruption! Corresponding value %1-%2 not responding at '%3' table at row %4.");
        text = ReplaceFirst(text, "%1", Kind);
        text = ReplaceFirst(text, "%2", std::to_string(Number));
        text = ReplaceFirst(text, "%3", Table->GetCaption());
        text = ReplaceFirst(text, "%4", std::to_string(Row));
        text += "\n" + Res("Do you want continue data integrity analysing?");
        return Box(text, Application->Title, MB_YESNO | MB_ICONWARNING) == IDYES;
    };
    const auto actions = static_cast<std::int32_t>(ElementaryActions.size());
    for (size_t i = 0; i < Processes.size(); ++i) {
        const TProcess& p = Processes[i];
        // Only LBL and LS references can be valid here. LB references and bare numbers count as
        // broken and are reported as LBL references.
        const bool valid = p.kind == prElementaryAction ? p.index >= 1 && p.index <= actions
                           : p.kind == prActionSet      ? ActionSets.count(p.index) > 0
                                                        : false;
        if (!valid && !ask(p.kind == prActionSet ? "LS" : "LBL", p.index, lblProcessParam, static_cast<int>(i) + 1))
            return false;
    }
    // Set entries whose action number lies outside 1 to the action count are asked about too; the
    // number shown as the row is the set number.
    for (const auto& [set, entries] : ActionSets)
        for (const TLblSetProcess& entry : entries)
            if ((entry.lbl < 1 || entry.lbl > actions) && !ask("LBL", entry.lbl, lblLblSetParam, set)) return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// START and Stop

void TFLbl::btnRunClick(TObject*)
{
    // The script window's text is left as it is for a run that cannot start.
    if (!CheckDataIntegrity(true) || !FScriptCtrl || !CheckScriptStart()) return;
    TCalibrateParam& c = CalibrateParam;
    TLblScriptStart start;
    // The dipper's present hardware position, converted as the level bounds are, so the first move
    // is measured from where the dipper stands.
    start.DipperLevel = c.dipper.HwToSh(static_cast<int>(DeviceState.dipperPos));
    // Without the manual window, the park level stays as TLblScriptStart starts it.
    if (FManualCtrl) start.ParkLevel = c.dipper.HwToSh(FManualCtrl->LblDipperUpLimit);
    start.ManualSpeed = ManualDipperSpeed();
    // Refreshes the label to the manual speed this run uses for park and approach moves.
    RefreshIndicators();
    // The cell the status bar shows, so a run starting there writes no needless turn.
    start.Cell = CellOfState(DeviceState);
    // The script goes to the script window as a string list and starts there through a click on
    // its Go button.
    TStringList lines;
    for (const std::string& line : MakeLblScript(ElementaryActions, ActionSets, Processes, start)) lines.Add(line);
    FScriptCtrl->SetScript(&lines);
    FScriptCtrl->BBGo->Click();
}

double TFLbl::ManualDipperSpeed()
{
    // Returns 0 when the manual window is absent.
    return FManualCtrl ? CalibrateParam.dipper.CodeToSpeed(FManualCtrl->DipperSpeedCode) : 0;
}

void TFLbl::RefreshIndicators()
{
    std::string text = Res("Moves to the park level and to an action's upper level: %1 mm/min (LB Ctrl dipper speed)");
    // Shows the speed with two decimal places.
    lblManualSpeed->SetCaption(ReplaceFirst(text, "%1", FixedText(ManualDipperSpeed(), 2)));
}

void TFLbl::btnStopClick(TObject*)
{
    // Stop is forwarded to the script window, which runs the script.
    if (FScriptCtrl) FScriptCtrl->BBStop->Click();
}

void TFLbl::EnableRun(bool Enable)
{
    btnRun->SetEnabled(Enable);
    // START is hidden as well as disabled, so the Stop button beneath it shows.
    btnRun->SetVisible(Enable);
}

// ---------------------------------------------------------------------------------------
// Storage

void TFLbl::LoadValues()
{
    TStringGrid* grids[] = {sgrLbl, sgrLblSet, sgrProc};
    for (int t = 0; t < 3; ++t) {
        TStringGrid* grid = grids[t];
        const std::string key = TableKeys[t];
        // The stored count includes the header row, and the grid's present count is the default.
        // The clamp keeps at least one data row and refuses a damaged count above MaxStoredRows.
        int rows = IniFile->ReadInteger(Section, (key + ".NumRows").c_str(), grid->GetRowCount());
        rows = std::clamp(rows, 2, MaxStoredRows);
        grid->SetRowCount(rows);
        for (int row = 1; row < rows; ++row) {
            const std::vector<std::string> cells =
                SplitDelimitedRow(IniFile->ReadString(Section, (key + ".Row" + std::to_string(row)).c_str(), ""));
            // Columns missing from a stored row are emptied and extra stored cells dropped; column
            // 0 is loaded too.
            for (int col = 0; col < grid->GetColCount(); ++col)
                grid->SetCells(col, row, col < static_cast<int>(cells.size()) ? cells[col] : "");
        }
    }
}

void TFLbl::SaveValues()
{
    TStringGrid* grids[] = {sgrLbl, sgrLblSet, sgrProc};
    for (int t = 0; t < 3; ++t) {
        TStringGrid* grid = grids[t];
        // Editing is ended first, so the cell being edited is stored.
        grid->SetEditorMode(false);
        const std::string key = TableKeys[t];
        IniFile->WriteInteger(Section, (key + ".NumRows").c_str(), grid->GetRowCount());
        // Row 0, the header, is not stored; it is set from the captions.
        for (int row = 1; row < grid->GetRowCount(); ++row) {
            std::vector<std::string> cells;
            for (int col = 0; col < grid->GetColCount(); ++col) cells.push_back(grid->GetCells(col, row));
            // DelimitedRow quotes whatever SplitDelimitedRow would split, so each cell reads back
            // as written.
            IniFile->WriteString(Section, (key + ".Row" + std::to_string(row)).c_str(), DelimitedRow(cells));
        }
    }
}

void TFLbl::SaveSettings()
{
    // The semicolon file is written after the base settings.
    TToolWindow::SaveSettings();
    WriteCsv();
}

void TFLbl::WriteCsv() const
{
    // Writes the whole actions grid, header and number column included, one CR LF line per row
    // with cells separated by semicolons. Only a cell containing a semicolon is quoted, with its
    // quotes doubled.
    std::string text;
    for (int row = 0; row < sgrLbl->GetRowCount(); ++row) {
        for (int col = 0; col < sgrLbl->GetColCount(); ++col) {
            if (col) text += ';';
            const std::string cell = sgrLbl->GetCells(col, row);
            if (cell.find(';') == std::string::npos) {
                text += cell;
                continue;
            }
            text += '"';
            for (char ch : cell) text += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            text += '"';
        }
        text += "\r\n";
    }
    const std::string fileName = AppPath + "lbl.cvs";
    // A failed write shows an error naming the file and is not returned to the caller.
    if (!WriteFileAtomically(fileName, text)) MessageDlg(Res("Cannot write the file") + " " + fileName, mtError, mbOK);
}

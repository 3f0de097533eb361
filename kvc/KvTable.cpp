/*
 * Binds grid cells to variables that an owner handler describes for each cell, asking it once per
 * cell and caching the answer by a key built from column and row. Cells in the typed mode filter
 * keys, step with plain Up and Down, and clamp into their range. A confirmed entry is stored into
 * a variable of one of the listed types, and a number the range moved gets a mark beside its cell.
 * An entry is confirmed by Enter, by selecting another cell or by leaving the grid; each
 * confirmation fires OnCellValueChanged. RefreshTable copies the bound variables back into the
 * shown text.
 */
#include "kvc/KvTable.h"

#include <cmath>
#include <limits>

#include "platform/ui/EntryMark.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Timers.h"

namespace KVC {

namespace {

// The text is read first and the default second, so an unreadable entry takes the default's value;
// only when both fail is a debug message written and 0 returned.
double ConvertToDouble(const std::string& Text, const std::string& Default)
{
    double value = 0;
    if (TryStrToFloat(Text, value) || TryStrToFloat(Default, value)) return value;
    OutputDebugString("convertToDouble: невозможно конвертировать значение по умолчанию " + Default);
    return 0;
}

// The integer a text stands for in a cell of the given kind (string and float kinds: 0).
int IntegerOfText(const std::string& Text, const TKvTableCellEditInfo& Info)
{
    // A decimal text that does not parse falls back to DefaultValue, then to 0: with a default of
    // "5", "12a" gives 5. A hexadecimal text never fails, because TypedHexValue reads whatever
    // prefix it can.
    int value = 0;
    switch (Info.Kind) {
    case tvDecimal:
        if (TypedParseInt(Text, value)) return value;
        return TypedParseInt(Info.DefaultValue, value) ? value : 0;
    case tvHexadecimal:
        return TypedHexValue(Text);
    default:
        return 0;
    }
}

// Integers truncate toward zero, so 3.9 gives "3" and -3.9 gives "-3"; 255.0 in a hexadecimal cell
// gives "FF". A string cell gets its DefaultValue back.
std::string NumberText(double Value, const TKvTableCellEditInfo& Info)
{
    switch (Info.Kind) {
    case tvDecimal:
        return std::to_string(TypedTruncToInt(Value));
    case tvHexadecimal:
        return TypedHexText(TypedTruncToInt(Value));
    case tvFloat:
        return FloatToStrF(Value, Info.FloatFormat, Info.FloatPrecision, Info.FloatDigits);
    default:
        return Info.DefaultValue;
    }
}

// Min is applied last, so it wins if Min exceeds Max. With Min 0 and Max 10, 12 gives 10 and -3
// gives 0.
double Clamp(double Value, const TKvTableCellEditInfo& Info) { return std::max(std::min(Value, Info.Max), Info.Min); }

// With a range, even an in-range number is rewritten in the cell's format: " 7" becomes "7", and
// "1.5" in ffFixed with 2 digits becomes "1.50". Without a range, an unsigned cell turns a
// negative entry into "0" and keeps any other text as typed.
std::string CheckRange(const std::string& Text, const TKvTableCellEditInfo& Info)
{
    if (Info.Kind == tvString) return Text;
    double value = Info.Kind == tvFloat ? ConvertToDouble(Text, Info.DefaultValue) : IntegerOfText(Text, Info);
    if (Info.Min != Info.Max) return NumberText(Clamp(value, Info), Info);
    if (Info.Signed || value >= 0) return Text;
    return NumberText(0, Info);
}

// "Range: <Min> to <Max>" of a cell whose range moved a typed number, empty when the range
// kept it (or the cell has none).
std::string RangeThatMoved(const std::string& Text, const TKvTableCellEditInfo& Info)
{
    // The value is converted as CheckRange converts it, so the mark appears exactly when the clamp
    // changed the number. Integer cells show their bounds with no decimals; ffFixed and ffNumber
    // floats show them at FloatDigits.
    if (Info.Kind == tvString || Info.Min == Info.Max) return {};
    const double value = Info.Kind == tvFloat ? ConvertToDouble(Text, Info.DefaultValue) : IntegerOfText(Text, Info);
    if (value >= Info.Min && value <= Info.Max) return {};
    if (Info.Kind != tvFloat) return "Range: " + BoundsAtDecimals(Info.Min, Info.Max, 0);
    if (Info.FloatFormat == ffFixed || Info.FloatFormat == ffNumber)
        return "Range: " + BoundsAtDecimals(Info.Min, Info.Max, Info.FloatDigits);
    return "Range: " + NumberText(Info.Min, Info) + " to " + NumberText(Info.Max, Info);
}

// Integer cells add the increment to the parsed integer and truncate: an increment of 1.5 takes 3
// up to 4 (4.5) and down to 1 (1.5). An unreadable text steps from its fallback value, and the
// stepped result is clamped like a typed entry.
std::string Step(const std::string& Text, const TKvTableCellEditInfo& Info, bool Up)
{
    const double increment = Up ? Info.Increment : -Info.Increment;
    switch (Info.Kind) {
    case tvFloat:
        return CheckRange(NumberText(ConvertToDouble(Text, Info.DefaultValue) + increment, Info), Info);
    case tvDecimal:
    case tvHexadecimal:
        return CheckRange(NumberText(std::trunc(IntegerOfText(Text, Info) + increment), Info), Info);
    default:
        return Text;
    }
}

// The whole number a text gives an integer variable. A float cell bound to an integer
// variable stores its value truncated rather than nothing at all.
double StoredInteger(const std::string& Text, const TKvTableCellEditInfo& Info)
{
    // For a float cell, "-2.7" stores -2. A hexadecimal cell is read as hexadecimal.
    if (Info.Kind == tvFloat) return std::trunc(ConvertToDouble(Text, Info.DefaultValue));
    if (Info.Kind == tvString) {
        TKvTableCellEditInfo decimal = Info;
        decimal.Kind = tvDecimal;
        return IntegerOfText(Text, decimal);
    }
    return IntegerOfText(Text, Info);
}

// A value too large for its variable is stored as the nearest value it can hold, never
// wrapped round.
template <class T>
void StoreInteger(void* Variable, double Value)
{
    // The clamp is done in double before the cast: 300 stored into a uint8_t gives 255, and -5
    // gives 0.
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    const double high = static_cast<double>(std::numeric_limits<T>::max());
    *static_cast<T*>(Variable) = static_cast<T>(std::max(low, std::min(high, Value)));
}

}  // namespace

// The separator fixed here is the one that KeyPress hands to the typed-key filter for float cells.
TKvTable::TKvTable(TComponent* Owner) : TStringGrid(Owner), FDecimalSeparator(SystemDecimalSeparator())
{
    SetDecimalSeparator(FDecimalSeparator);
}

// The column goes into the high 16 bits and the row is added to it: column 2, row 5 gives 2 ×
// 65536 + 5 = 131077.
unsigned TKvTable::codeColRow(int Col, int Row)
{
    return (static_cast<unsigned>(Col) & 0xFFFFu) * 65536u + static_cast<unsigned>(Row);
}

// The map's operator[] creates an empty record the first time a cell is looked up. Without a
// handler that record is returned uninitialised, so the cell is asked about again once a handler
// exists.
TKvTableCellInfo* TKvTable::getCellInfo(int Col, int Row)
{
    TKvTableCellInfo& record = FCellInfo[codeColRow(Col, Row)];
    if (record.Initialized || !OnGetCellInfo) return &record;
    TKvTableCellInfo fresh;
    OnGetCellInfo(Col, Row, fresh);
    // Marking the record stops the handler from being asked again, even when it left the record
    // empty.
    fresh.Initialized = 1;
    // The owner's handler may have asked about other cells; the record is looked up again.
    TKvTableCellInfo& stored = FCellInfo[codeColRow(Col, Row)];
    stored = std::move(fresh);
    return &stored;
}

// 1-based: '.' in "a.b" gives 2.
int TKvTable::IsPresentChar(const std::string& Text, char C)
{
    const size_t at = Text.find(C);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// ---------------------------------------------------------------------------------------
// Variables

bool TKvTable::StoreText(const TKvTableCellInfo& Info, const std::string& Text)
{
    // The result is false only for a VarType not listed. A char variable takes the first
    // character, or '\0' for an empty text.
    void* variable = Info.Value;
    const TKvTableCellEditInfo& edit = Info.EditInfo;
    switch (Info.VarType) {
    case kvvtString:
        *static_cast<std::string*>(variable) = Text;
        return true;
    case kvvtChar:
        *static_cast<char*>(variable) = Text.empty() ? '\0' : Text[0];
        return true;
    case kvvtUInt8:
        StoreInteger<std::uint8_t>(variable, StoredInteger(Text, edit));
        return true;
    case kvvtInt16:
        StoreInteger<std::int16_t>(variable, StoredInteger(Text, edit));
        return true;
    case kvvtUInt16:
        StoreInteger<std::uint16_t>(variable, StoredInteger(Text, edit));
        return true;
    case kvvtInt32:
        StoreInteger<std::int32_t>(variable, StoredInteger(Text, edit));
        return true;
    case kvvtUInt32:
        StoreInteger<std::uint32_t>(variable, StoredInteger(Text, edit));
        return true;
    case kvvtSingle:
        *static_cast<float*>(variable) = static_cast<float>(ConvertToDouble(Text, edit.DefaultValue));
        return true;
    case kvvtDouble:
        *static_cast<double*>(variable) = ConvertToDouble(Text, edit.DefaultValue);
        return true;
    default:
        return false;
    }
}

void TKvTable::StoreCellValue(int Col, int Row, const std::string& Text)
{
    const TKvTableCellInfo& info = *getCellInfo(Col, Row);
    // A cell without a variable keeps its text in the grid only.
    if (!info.Value) return;
    if (StoreText(info, Text)) return;
    OutputDebugString("StoreCellValue: Используется значение по умолчанию");
    if (!StoreText(info, info.EditInfo.DefaultValue)) OutputDebugString("StoreCellValue: Ошибка при сохранении типа");
}

// The inverse of StoreText: a '\0' char reads back as an empty text, so the pair round-trips.
std::string TKvTable::LoadCellValue(int Col, int Row)
{
    const TKvTableCellInfo& info = *getCellInfo(Col, Row);
    const TKvTableCellEditInfo& edit = info.EditInfo;
    const void* variable = info.Value;
    if (!variable) return edit.DefaultValue;
    switch (info.VarType) {
    case kvvtString:
        return *static_cast<const std::string*>(variable);
    case kvvtChar: {
        const char c = *static_cast<const char*>(variable);
        return c == '\0' ? std::string() : std::string(1, c);
    }
    case kvvtUInt8:
        return std::to_string(*static_cast<const std::uint8_t*>(variable));
    case kvvtInt16:
        return std::to_string(*static_cast<const std::int16_t*>(variable));
    case kvvtUInt16:
        return std::to_string(*static_cast<const std::uint16_t*>(variable));
    case kvvtInt32:
        return std::to_string(*static_cast<const std::int32_t*>(variable));
    case kvvtUInt32:
        return std::to_string(*static_cast<const std::uint32_t*>(variable));
    case kvvtSingle:
        return FloatToStrF(*static_cast<const float*>(variable), edit.FloatFormat, edit.FloatPrecision,
                           edit.FloatDigits);
    case kvvtDouble:
        return FloatToStrF(*static_cast<const double*>(variable), edit.FloatFormat, edit.FloatPrecision,
                           edit.FloatDigits);
    default:
        return edit.DefaultValue;
    }
}

void TKvTable::RefreshTable()
{
    // Every cell's info is fetched here, so the first refresh asks the owner's handler about the
    // whole grid.
    for (int col = 0; col < GetColCount(); ++col)
        for (int row = 0; row < GetRowCount(); ++row)
            if (getCellInfo(col, row)->Bound) SetCells(col, row, LoadCellValue(col, row));
}

int TKvTable::getCellValueAsInt(int Col, int Row)
{
    // These read the shown text, not the bound variable.
    return IntegerOfText(GetCells(Col, Row), getCellInfo(Col, Row)->EditInfo);
}

double TKvTable::getCellValueAsDouble(int Col, int Row)
{
    return ConvertToDouble(GetCells(Col, Row), getCellInfo(Col, Row)->EditInfo.DefaultValue);
}

// ---------------------------------------------------------------------------------------
// Entry

void TKvTable::DoEnterValue()
{
    TInplaceEdit* editor = InplaceEditor();
    // Only an entry the operator changed is confirmed: moving over a cell must not round
    // its variable to the shown digits.
    if (!GetEditorMode() || !editor || !editor->GetModified()) return;
    const int col = GetCol(), row = GetRow();
    const TKvTableCellInfo& info = *getCellInfo(col, row);
    std::string text = editor->GetText();
    std::string moved;
    // Typed entries and picked values go into the variable; free text stays in the cell.
    if (info.EditMode == kvemTyped) {
        // An empty entry takes DefaultValue, or "0" when that is empty too.
        if (text.empty()) text = info.EditInfo.DefaultValue.empty() ? "0" : info.EditInfo.DefaultValue;
        // Taken from the text before clamping, because after CheckRange nothing would show that
        // the range moved it.
        moved = RangeThatMoved(text, info.EditInfo);
        text = CheckRange(text, info.EditInfo);
        StoreCellValue(col, row, text);
    } else if (info.EditMode == kvemPickList) {
        StoreCellValue(col, row, text);
    }
    editor->SetText(text);
    // Clearing the modified flag makes a second call, such as DoExit after SelectCell, return at
    // once.
    editor->SetModified(false);
    SetCells(col, row, text);
    // The cell keeps the range that moved its number beside it until it is entered again.
    if (!moved.empty()) {
        MarkChangedEntry(this, moved, CellRect(col, row));
        // Remembers the marked cell so that SelectCell removes the mark when the operator enters
        // that cell again.
        FMarkedCell = codeColRow(col, row);
    }
    if (OnCellValueChanged) OnCellValueChanged(col, row);
}

void TKvTable::KeyPress(char& Key)
{
    TInplaceEdit* editor = InplaceEditor();
    if (!GetEditorMode() || !editor || getCurrentCellInfo()->EditMode != kvemTyped) return;
    const TKvTableCellInfo& info = *getCurrentCellInfo();
    // The filter may replace Key with 0 or the separator; the row keys below are tested on what
    // was actually typed.
    const char typed = Key;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (!control) {
        if (info.EditInfo.Kind != tvString)
            Key = FilterTypedKey(Key, editor->GetText(), editor->GetSelStart(),
                                 static_cast<TTypeValue>(info.EditInfo.Kind), info.EditInfo.Signed, FDecimalSeparator);
        // Enter confirms here when it comes out of the filter unchanged.
        if (Key == '\r') DoEnterValue();
    }
    // Row keys act only while a typed cell's editor is open, since every other case returned
    // above. Enter inserts a row below the current one, and Backspace or '.' deletes the current
    // row; Key 0 keeps the grid from also acting on it.
    if (CanAddRemoveRows && (control || GetKeyState(VK_SHIFT) < 0)) {
        if (typed == '\r' || typed == '\n') {
            insertRow(GetRow() + 1);
            Key = 0;
        } else if (typed == '\b' || typed == '.') {
            deleteRow(GetRow());
            Key = 0;
        }
    }
    TStringGrid::KeyPress(Key);
}

void TKvTable::KeyDown(WORD& Key, TShiftState Shift)
{
    TInplaceEdit* editor = InplaceEditor();
    // Only Up or Down with no modifier steps; other keys and other cells move the selection as
    // usual.
    const bool step = (Key == VK_UP || Key == VK_DOWN) && (Shift & (ssShift | ssCtrl | ssAlt)) == 0;
    if (step && GetEditorMode() && editor) {
        const TKvTableCellInfo& info = *getCurrentCellInfo();
        if (info.Bound && info.EditMode == kvemTyped) {
            const std::string text = Step(editor->GetText(), info.EditInfo, Key == VK_UP);
            editor->SetText(text);
            // Marked modified so the stepped value is stored when the entry is confirmed; no step
            // is stored by itself.
            editor->SetModified(true);
            editor->SetSelStart(static_cast<int>(text.size()));
            Key = 0;
            return;
        }
    }
    TStringGrid::KeyDown(Key, Shift);
}

bool TKvTable::SelectCell(int Col, int Row)
{
    // The entry in the cell being left is confirmed before the selection moves.
    DoEnterValue();
    if (FMarkedCell == codeColRow(Col, Row)) {
        ClearChangedEntry(this);
        FMarkedCell = NoCell;
    }
    return TStringGrid::SelectCell(Col, Row);
}

void TKvTable::DoExit()
{
    DoEnterValue();
    TStringGrid::DoExit();
}

// ---------------------------------------------------------------------------------------
// Rows

void TKvTable::insertRow(int Row)
{
    // Row may equal the row count, which appends. Cells are copied bottom-up so none is
    // overwritten before it moves: with 5 rows and Row 2, rows 4..2 go to 5..3 and row 2 is
    // cleared. Fixed columns stay where they are.
    if (Row < GetFixedRows() || Row > GetRowCount()) return;
    const int oldLast = GetRowCount() - 1;
    SetRowCount(GetRowCount() + 1);
    for (int col = GetFixedCols(); col < GetColCount(); ++col) {
        for (int row = oldLast; row >= Row; --row) SetCells(col, row + 1, GetCells(col, row));
        SetCells(col, Row, "");
    }
    if (OnInsertRow) OnInsertRow(Row);
}

void TKvTable::deleteRow(int Row)
{
    // The handler runs only when rows were actually removed.
    if (RemoveRows(Row, 1) && OnDeleteRow) OnDeleteRow(Row);
}

// ---------------------------------------------------------------------------------------
// Editors and drawing

TEditStyle TKvTable::GetEditStyle(int Col, int Row)
{
    const TKvTableCellInfo& info = *getCellInfo(Col, Row);
    // A pick-list editor is given only to a bound cell that the handler set up as a pick list.
    if (info.Initialized && info.Bound && info.EditMode == kvemPickList) return esPickList;
    return TStringGrid::GetEditStyle(Col, Row);
}

TInplaceEdit* TKvTable::CreateEditor()
{
    if (GetEditStyle(GetCol(), GetRow()) != esPickList) return TStringGrid::CreateEditor();
    auto* list = new TInplaceEditList(this);
    list->DropDownRows = 8;
    // The list serves every pick-list cell: it asks the cell it is open on.
    list->OnGetPickListItems = [this](TInplaceEditList*, TStringList& Items) {
        const TKvTableCellInfo& info = *getCurrentCellInfo();
        if (info.OnGetPickList) info.OnGetPickList(GetCol(), GetRow(), Items);
    };
    return list;
}

void TKvTable::DrawCell(int Col, int Row, const TRect& Rect, TGridDrawState State)
{
    if (!(State & gdFixed)) {
        TStringGrid::DrawCell(Col, Row, Rect, State);
        return;
    }
    TRect area = Rect;
    // The clear brush keeps the fixed cell's background behind the wrapped, centred caption; the
    // solid brush is restored so that later cells fill theirs.
    CellCanvas()->Brush()->SetStyle(bsClear);
    CellCanvas()->DrawText(GetCells(Col, Row), area, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    CellCanvas()->Brush()->SetStyle(bsSolid);
}

}  // namespace KVC

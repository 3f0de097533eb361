/*
 * A text grid control with fixed title rows and columns, one current cell, a vertical scroll bar
 * over its rows and an in-place editor (a plain edit or one with a drop-down pick list) opened on
 * the current cell. Texts live in the grid's own row-by-column storage, or, when a source is set,
 * are read from the source and never stored. Every change of counts, sizes or source ends in
 * ResizeCells, which reshapes the storage and pulls the current cell and top row back into range.
 * Row heights are kept sparsely against a default, and RowsExtent turns rows into pixels for
 * scrolling, hit tests and painting. The editor forwards navigation keys and characters to the
 * grid, and the grid writes the editor's text back into the cell on Enter, on exit and whenever
 * the editor closes.
 */
#include "platform/ui/Grids.h"

#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "platform/ui/ListBox.h"

namespace {
// The gap in pixels after each column and each row; RowsExtent adds it to every row and CellRect
// to every column width, and Paint shows it as the grid lines.
constexpr int GridLineWidth = 1;
// Rows one notch of the mouse wheel scrolls.
constexpr int WheelRows = 3;
// The wheel delta of one notch: a delta of 120 scrolls WheelRows (3) rows up, a delta of -240
// scrolls 6 rows down.
constexpr int WheelNotch = 120;
}  // namespace

// ---------------------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TStringGrid* Grid) : TCustomEdit(Grid), FGrid(Grid) {}

// Navigation keys the edit cannot use go to the grid's KeyDown instead, which may move the current
// cell and close this editor.
void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    const int caret = GetSelStart();
    const int length = static_cast<int>(GetText().size());
    bool toGrid = false;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        toGrid = true;
        break;
    case VK_TAB:
        toGrid = FGrid->TabsBetweenCells();
        break;
    // At the ends of the text the caret cannot go further: the arrow moves to the next cell.
    case VK_LEFT:
        toGrid = caret == 0 && GetSelLength() == 0;
        break;
    case VK_RIGHT:
        // With the text "abc" and the caret at 3, Right goes to the grid and the next cell; with
        // any selection it stays in the edit.
        toGrid = caret >= length && GetSelLength() == 0;
        break;
    default:
        break;
    }
    if (toGrid) {
        FGrid->KeyDown(Key, Shift);
        return;
    }
    TCustomEdit::KeyDown(Key, Shift);
}

// The grid sees each character first; there Enter commits the text and may close the editor.
void TInplaceEdit::KeyPress(char& Key)
{
    FGrid->KeyPress(Key);
    // Enter belongs to the grid; a one-line edit has nothing to do with it.
    if (Key == '\r') Key = 0;
    // Without goEditing a shown editor takes no typed characters.
    if (Key != 0 && (FGrid->GetOptions() & goEditing) == 0) Key = 0;
    TCustomEdit::KeyPress(Key);
}

void TInplaceEdit::DoExit()
{
    // The grid's exit handlers run only when the focus leaves both the editor and the grid; the
    // grid's DoExit commits the editor's text.
    TCustomEdit::DoExit();
    // Focus that goes back to the grid has not left the grid.
    if (FGrid->Focused()) return;
    if (FGrid->OnEditorExit) FGrid->OnEditorExit(FGrid);
    FGrid->DoExit();
}

// ---------------------------------------------------------------------------------------
// TInplaceEditList

void TInplaceEditList::DropDown()
{
    // The pick list is filled only while it is empty; ShowEditor clears it for each cell, so each
    // cell asks its handler once. The list box is made once and parented to the grid, so it can
    // hang below the cell outside the edit.
    if (PickList.Count() == 0 && OnGetPickListItems) OnGetPickListItems(this, PickList);
    if (!FList) {
        FList = new TListBox(this);
        FList->SetParent(Grid());
        FList->EndLoading();
        FList->OnClick = [this](TObject*) {
            SelectItem(FList->GetItemIndex());
            CloseUp();
        };
    }
    FList->SetItems(PickList);
    FList->SetItemIndex(ItemIndex());
    // Ten items with DropDownRows 8 give 8 rows, that is 8 * ListRowHeight + 2 pixels; an empty
    // list still gets one row.
    const int rows = std::max(1, std::min(PickList.Count(), DropDownRows));
    FList->SetBounds(GetLeft(), GetTop() + GetHeight(), GetWidth(), rows * ListRowHeight + 2);
    FList->Show();
    FList->BringToFront();
    FDroppedDown = true;
}

void TInplaceEditList::CloseUp()
{
    // The list box is kept hidden for the next drop-down.
    if (FList) FList->Hide();
    FDroppedDown = false;
}

void TInplaceEditList::SelectItem(int Index)
{
    // An index outside the pick list, such as one from a list box with no selection, changes
    // nothing.
    if (Index < 0 || Index >= PickList.Count()) return;
    SetText(PickList[Index]);
    SetModified(true);
    SetSelStart(static_cast<int>(GetText().size()));
    if (FList) FList->SetItemIndex(Index);
}

void TInplaceEditList::KeyDown(WORD& Key, TShiftState Shift)
{
    // Alt+Down opens a closed list; Alt+Up, or Alt+Down on an open list, closes it. Either way the
    // key is used up.
    if ((Key == VK_DOWN || Key == VK_UP) && (Shift & ssAlt)) {
        if (Key == VK_DOWN && !FDroppedDown)
            DropDown();
        else
            CloseUp();
        Key = 0;
        return;
    }
    if (FDroppedDown) {
        switch (Key) {
        case VK_UP:
        case VK_DOWN: {
            const int index = ItemIndex();
            // The step stays inside the list; with an empty pick list Down gives -1, which
            // SelectItem ignores.
            SelectItem(Key == VK_UP ? std::max(0, index - 1) : std::min(PickList.Count() - 1, index + 1));
            Key = 0;
            return;
        }
        case VK_RETURN:
        case VK_ESCAPE:
            // While the list is open, Enter and Escape only close it and do not reach the grid, so
            // Escape does not restore the cell's text then.
            CloseUp();
            Key = 0;
            return;
        default:
            break;
        }
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(TComponent* Owner) : TCustomControl(Owner)
{
    SetColor(clWindow);
    // Sizes the storage to the starting counts before the first bounds are set.
    ResizeCells();
    SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::ResizeCells()
{
    // Shrinking drops the widths of removed columns; new columns take the default width. Own cells
    // keep their texts where the row and column survive, and are dropped entirely over a source.
    FColWidths.resize(static_cast<size_t>(FColCount), FDefaultColWidth);
    FRowHeights.erase(FRowHeights.lower_bound(FRowCount), FRowHeights.end());
    if (FSource) {
        FCells.clear();
    } else {
        FCells.resize(static_cast<size_t>(FRowCount));
        for (auto& row : FCells) row.resize(static_cast<size_t>(FColCount));
    }
    // The current cell stays inside the grid and off the fixed cells where it can.
    FCol = std::clamp(FCol, std::min(FFixedCols, FColCount - 1), std::max(0, FColCount - 1));
    FRow = std::clamp(FRow, std::min(FFixedRows, FRowCount - 1), std::max(0, FRowCount - 1));
    // MaxTopRow is never below FFixedRows, so this range is never empty.
    FTopRow = std::clamp(FTopRow, FFixedRows, MaxTopRow());
    UpdateScrollBar();
    if (FEditorShowing) PlaceEditor();
    Invalidate();
}

void TStringGrid::SetColCount(int Value)
{
    // Over a source its counts rule and this is ignored. The fixed columns stay below the count: 3
    // fixed columns and a count set to 2 leave 1 fixed column.
    if (FSource) return;
    FColCount = std::max(1, Value);
    FFixedCols = std::min(FFixedCols, FColCount - 1);
    ResizeCells();
}

void TStringGrid::SetRowCount(int Value)
{
    if (FSource) return;
    FRowCount = std::max(1, Value);
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    ResizeCells();
}

void TStringGrid::SetFixedCols(int Value)
{
    // At least one column always stays non-fixed.
    FFixedCols = std::clamp(Value, 0, FColCount - 1);
    ResizeCells();
}

void TStringGrid::SetFixedRows(int Value)
{
    FFixedRows = std::clamp(Value, 0, FRowCount - 1);
    ResizeCells();
}

void TStringGrid::SetDefaultColWidth(int Value)
{
    FDefaultColWidth = std::max(0, Value);
    // Every column, including ones given a width of their own, takes the new default.
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    ResizeCells();
}

void TStringGrid::SetDefaultRowHeight(int Value)
{
    FDefaultRowHeight = std::max(0, Value);
    // Clearing the map gives every row the new default height.
    FRowHeights.clear();
    ResizeCells();
}

int TStringGrid::GetColWidths(int Col) const
{
    // A column outside the grid has width 0.
    return Col >= 0 && Col < FColCount ? FColWidths[static_cast<size_t>(Col)] : 0;
}

void TStringGrid::SetColWidths(int Col, int Value)
{
    if (Col < 0 || Col >= FColCount) return;
    FColWidths[static_cast<size_t>(Col)] = std::max(0, Value);
    ResizeCells();
}

int TStringGrid::GetRowHeights(int Row) const
{
    if (Row < 0 || Row >= FRowCount) return 0;
    const auto found = FRowHeights.find(Row);
    return found == FRowHeights.end() ? FDefaultRowHeight : found->second;
}

void TStringGrid::SetRowHeights(int Row, int Value)
{
    if (Row < 0 || Row >= FRowCount) return;
    const int height = std::max(0, Value);
    // Only heights that differ from the default are stored, so RowsExtent visits just the
    // exceptions; setting a row back to the default removes its entry.
    if (height == FDefaultRowHeight)
        FRowHeights.erase(Row);
    else
        FRowHeights[Row] = height;
    ResizeCells();
}

void TStringGrid::SetOptions(TGridOptions Value)
{
    FOptions = Value;
    // Turning editing off closes the editor and commits its text; goAlwaysShowEditor opens it on
    // the current cell at once.
    if (!(FOptions & goEditing))
        HideEditor();
    else if (FOptions & goAlwaysShowEditor)
        ShowEditor();
    Invalidate();
}

std::string TStringGrid::GetCells(int Col, int Row) const
{
    if (Col < 0 || Col >= FColCount || Row < 0 || Row >= FRowCount) return {};
    // Out-of-range cells read as empty; over a source each read asks the source.
    if (FSource) return FSource->CellText(Col, Row);
    return FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

void TStringGrid::SetCells(int Col, int Row, const std::string& Text)
{
    // Writes are ignored over a source and outside the grid.
    if (FSource || Col < 0 || Col >= FColCount || Row < 0 || Row >= FRowCount) return;
    FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Text;
    // The open editor of that cell shows the new text.
    if (FEditorShowing && Col == FCol && Row == FRow && FEditor->GetText() != Text) FEditor->SetText(Text);
    Invalidate();
}

void TStringGrid::SetSource(const TGridSource* Source)
{
    // The editor closes first, committing into own cells only while no source was set.
    HideEditor();
    // Cells of its own after a source: one empty row under the fixed ones, not a copy of
    // the source's length.
    if (FSource && !Source) FRowCount = std::min(FRowCount, FFixedRows + 1);
    FSource = Source;
    FCells.clear();
    // The view starts again at the first scrolled row.
    FTopRow = FFixedRows;
    if (FSource) {
        FColCount = std::max(1, FSource->ColCount());
        FRowCount = std::max(1, FSource->RowCount());
        FFixedCols = std::min(FFixedCols, FColCount - 1);
        FFixedRows = std::min(FFixedRows, FRowCount - 1);
    }
    ResizeCells();
}

void TStringGrid::SourceChanged()
{
    // Re-reads the source's counts after they change; unlike SetSource it keeps the top row
    // (clamped) and leaves the editor open.
    if (!FSource) return;
    FColCount = std::max(1, FSource->ColCount());
    FRowCount = std::max(1, FSource->RowCount());
    FFixedCols = std::min(FFixedCols, FColCount - 1);
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    ResizeCells();
}

std::size_t TStringGrid::KeptCellCount() const
{
    // Strings held in own storage; zero over a source, whose cells ResizeCells clears.
    std::size_t count = 0;
    for (const auto& row : FCells) count += row.size();
    return count;
}

// The pixel height of rows From up to (not including) To, each with its line: count times (default
// + line), corrected for rows with heights of their own. Default 24, rows 0 to 10, row 3 at 40: 10
// * 25 + 16 = 266. The sum is long long, as a source's row count times row heights can pass int.
long long TStringGrid::RowsExtent(int From, int To) const
{
    if (To <= From) return 0;
    long long extent = static_cast<long long>(To - From) * (FDefaultRowHeight + GridLineWidth);
    for (auto it = FRowHeights.lower_bound(From); it != FRowHeights.end() && it->first < To; ++it)
        extent += it->second - FDefaultRowHeight;
    return extent;
}

// The smallest top row that still shows Row wholly at the bottom: from Row it adds the rows above
// while they fit in the room under the fixed rows. Client height 100, one fixed row, rows of 25
// pixels: the room is 75, so Row 10 gives top row 8. A row taller than the room is its own top
// row.
int TStringGrid::TopRowShowing(int Row) const
{
    const long long room = ClientHeight() - RowsExtent(0, FFixedRows);
    int top = Row;
    long long used = RowsExtent(Row, Row + 1);
    while (top > FFixedRows && used + RowsExtent(top - 1, top) <= room) {
        used += RowsExtent(top - 1, top);
        --top;
    }
    return std::max(top, FFixedRows);
}

// The top row that puts the last row at the bottom; scrolling further would only leave empty
// space. Without scrolled rows it is FFixedRows.
int TStringGrid::MaxTopRow() const { return FRowCount > FFixedRows ? TopRowShowing(FRowCount - 1) : FFixedRows; }

// Counts only the rows from the top row that fit wholly, so a partly shown bottom row is left out;
// a first row taller than the room gives 0, which callers raise to 1.
int TStringGrid::VisibleRowCount() const
{
    const long long room = ClientHeight() - RowsExtent(0, FFixedRows);
    int count = 0;
    long long used = 0;
    for (int row = FTopRow; row < FRowCount; ++row) {
        used += RowsExtent(row, row + 1);
        if (used > room) break;
        ++count;
    }
    return count;
}

void TStringGrid::SetTopRow(int Value)
{
    // The scroll bar's value change comes back here; the equal-value return ends that round trip.
    const int top = std::clamp(Value, FFixedRows, std::max(FFixedRows, MaxTopRow()));
    if (top == FTopRow) return;
    FTopRow = top;
    UpdateScrollBar();
    if (FEditorShowing) PlaceEditor();
    Invalidate();
}

// The bar counts only while shown.
int TStringGrid::ScrollBarWidth() const { return FScrollBar && !FScrollBar->isHidden() ? FScrollBar->width() : 0; }

int TStringGrid::CellsWidth() const { return std::max(0, ClientWidth() - ScrollBarWidth()); }

// The bar is made only once rows overflow and the control has a widget. Its range and value are
// row numbers, not pixels, and its page step is the rows that fit. It lies over the right edge of
// the client area; CellsWidth leaves that strip out.
void TStringGrid::UpdateScrollBar()
{
    QWidget* widget = Widget();
    if (!widget) return;
    const int last = MaxTopRow();
    if (!FScrollBar) {
        if (last <= FFixedRows) return;
        FScrollBar = new QScrollBar(Qt::Vertical, widget);
        QObject::connect(FScrollBar, &QScrollBar::valueChanged, FScrollBar, [this](int Value) { SetTopRow(Value); });
    }
    FScrollBar->setRange(FFixedRows, std::max(FFixedRows, last));
    FScrollBar->setPageStep(std::max(1, VisibleRowCount()));
    FScrollBar->setValue(FTopRow);
    const int width = FScrollBar->sizeHint().width();
    FScrollBar->setGeometry(ClientWidth() - width, 0, width, ClientHeight());
    FScrollBar->setVisible(last > FFixedRows);
}

// Cells outside the grid and scrolled rows above the top row get an empty rectangle. Fixed rows
// count from the top edge; scrolled rows follow the fixed rows starting from the top row. Rows
// below the view still get a rectangle, beyond the client height.
TRect TStringGrid::CellRect(int Col, int Row) const
{
    if (Col < 0 || Col >= FColCount || Row < 0 || Row >= FRowCount) return {};
    if (Row >= FFixedRows && Row < FTopRow) return {};
    int left = 0;
    for (int c = 0; c < Col; ++c) left += FColWidths[static_cast<size_t>(c)] + GridLineWidth;
    const long long top = Row < FFixedRows ? RowsExtent(0, Row) : RowsExtent(0, FFixedRows) + RowsExtent(FTopRow, Row);
    // Rows far below the view lie beyond what a coordinate can hold: they end at its edge.
    const int clippedTop = static_cast<int>(std::min<long long>(top, INT_MAX / 2));
    return Rect(left, clippedTop, left + FColWidths[static_cast<size_t>(Col)], clippedTop + GetRowHeights(Row));
}

bool TStringGrid::MouseToCell(int X, int Y, int& Col, int& Row) const
{
    // Gaps between cells lie in no cell rectangle, so a click on a grid line finds no cell.
    const auto inRow = [&](int row) {
        for (int c = 0; c < FColCount; ++c)
            if (PtInRect(CellRect(c, row), Point(X, Y))) {
                Col = c;
                Row = row;
                return true;
            }
        return false;
    };
    for (int r = 0; r < FFixedRows; ++r)
        if (inRow(r)) return true;
    // The scan stops at the first row that starts below the point.
    for (int r = FTopRow; r < FRowCount && CellRect(0, r).Top <= Y; ++r)
        if (inRow(r)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Current cell and editor

bool TStringGrid::SelectCell(int /*Col*/, int /*Row*/) { return true; }

void TStringGrid::MoveCurrent(int Col, int Row)
{
    // The target is clamped as in ResizeCells, off the fixed cells where a non-fixed one exists.
    Col = std::clamp(Col, std::min(FFixedCols, FColCount - 1), FColCount - 1);
    Row = std::clamp(Row, std::min(FFixedRows, FRowCount - 1), FRowCount - 1);
    if (Col == FCol && Row == FRow) return;
    if (!SelectCell(Col, Row)) return;
    // The editor closes before the cell changes, so its text goes to the cell it was opened on.
    HideEditor();
    FCol = Col;
    FRow = Row;
    // The current row comes into view.
    if (FRow >= FFixedRows && FRow < FTopRow)
        SetTopRow(FRow);
    else if (FRow >= FFixedRows && FRow >= FTopRow + std::max(1, VisibleRowCount()))
        SetTopRow(TopRowShowing(FRow));
    Invalidate();
    // With goAlwaysShowEditor the editor follows the current cell.
    if ((FOptions & goEditing) && (FOptions & goAlwaysShowEditor)) ShowEditor();
}

bool TStringGrid::GetEditorMode() const { return FEditorShowing; }

void TStringGrid::SetEditorMode(bool Value)
{
    // ShowEditor applies its own checks, so true may leave the editor closed.
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

TInplaceEdit* TStringGrid::CreateEditor()
{
    // The current cell's edit style decides between a plain edit and a pick-list edit.
    if (GetEditStyle(FCol, FRow) != esPickList) return new TInplaceEdit(this);
    auto* list = new TInplaceEditList(this);
    // The one list editor serves every pick-list cell: it asks for the cell it is open on.
    list->OnGetPickListItems = [this](TInplaceEditList*, TStringList& Items) {
        if (OnGetPickList) OnGetPickList(FCol, FRow, Items);
    };
    return list;
}

// Without a handler every cell is a plain edit.
TEditStyle TStringGrid::GetEditStyle(int Col, int Row) { return OnGetEditStyle ? OnGetEditStyle(Col, Row) : esSimple; }

void TStringGrid::InsertRows(int Position, int Count)
{
    // Position may equal the row count, which appends. Ignored over a source.
    if (FSource || Position < 0 || Position > FRowCount || Count <= 0) return;
    HideEditor();
    FCells.insert(FCells.begin() + Position, static_cast<size_t>(Count),
                  std::vector<std::string>(static_cast<size_t>(FColCount)));
    std::map<int, int> heights;
    // Heights at or after Position move down: with Position 2 and Count 3, row 4's height goes to
    // row 7.
    for (const auto& [row, height] : FRowHeights) heights[row >= Position ? row + Count : row] = height;
    FRowHeights.swap(heights);
    FRowCount += Count;
    ResizeCells();
}

void TStringGrid::DeleteRows(int Position, int Count)
{
    // At least one row always remains: deleting as many rows as the grid has is refused.
    if (FSource || Position < 0 || Count <= 0 || Position + Count > FRowCount || Count >= FRowCount) return;
    HideEditor();
    FCells.erase(FCells.begin() + Position, FCells.begin() + Position + Count);
    std::map<int, int> heights;
    for (const auto& [row, height] : FRowHeights)
        if (row < Position || row >= Position + Count) heights[row >= Position ? row - Count : row] = height;
    FRowHeights.swap(heights);
    FRowCount -= Count;
    FFixedRows = std::min(FFixedRows, FRowCount - 1);
    ResizeCells();
}

bool TStringGrid::RemoveRows(int Position, int Count)
{
    // Unlike DeleteRows, texts move up only in the non-fixed columns, so row titles stay in place,
    // and row heights stay with their positions. With 1 fixed row and 4 rows, removing row 1 moves
    // rows 2 and 3 up, clears row 3 and leaves 3 rows. Fixed rows and ranges past the end return
    // false.
    if (FSource || Count <= 0 || Position < FFixedRows || Position + Count > FRowCount) return false;
    for (int col = FFixedCols; col < FColCount; ++col)
        for (int row = Position; row < FRowCount; ++row)
            SetCells(col, row, row + Count < FRowCount ? GetCells(col, row + Count) : std::string());
    // At least one row stays below the fixed ones.
    SetRowCount(std::max(FRowCount - Count, FFixedRows + 1));
    return true;
}

// Either goTabs or goEditing makes Tab move between cells.
bool TStringGrid::TabsBetweenCells() const { return (FOptions & (goTabs | goEditing)) != 0; }

void TStringGrid::SwapRows(int A, int B)
{
    if (FSource || A < 0 || B < 0 || A >= FRowCount || B >= FRowCount || A == B) return;
    HideEditor();
    // Only the texts swap; row heights stay with their positions.
    std::swap(FCells[static_cast<size_t>(A)], FCells[static_cast<size_t>(B)]);
    Invalidate();
}

void TStringGrid::ShowEditor()
{
    // Opens only with editing on, on a non-fixed cell, and when OnCanEdit allows it.
    if (!(FOptions & goEditing) || FCol < FFixedCols || FRow < FFixedRows) return;
    if (OnCanEdit && !OnCanEdit(FCol, FRow)) return;
    const TEditStyle style = GetEditStyle(FCol, FRow);
    if (!FEditor || style != FEditorStyle) {
        // Editors of the other styles stay hidden for later cells: an editor may be in the
        // middle of its own key handling when the current cell moves.
        TInplaceEdit* found = nullptr;
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* editor = dynamic_cast<TInplaceEdit*>(Components(i));
            const bool isList = dynamic_cast<TInplaceEditList*>(editor) != nullptr;
            // Of the matching editors owned by this grid, the last one found is taken.
            if (editor && editor->Grid() == this && isList == (style == esPickList)) found = editor;
        }
        // The previous editor is hidden, not destroyed.
        if (FEditor && FEditor != found) FEditor->Hide();
        if (!found) {
            found = CreateEditor();
            found->SetParent(this);
            found->EndLoading();
        }
        FEditor = found;
        FEditorStyle = style;
    }
    if (auto* list = dynamic_cast<TInplaceEditList*>(FEditor)) {
        // Each cell fills the list with its own values.
        list->CloseUp();
        list->PickList.Clear();
    }
    const bool hadFocus = FocusWithin();
    // The starting text serves Escape and the changed-text test in HideEditor.
    FEditStartText = GetCells(FCol, FRow);
    FEditor->SetText(FEditStartText);
    FEditor->SetModified(false);
    PlaceEditor();
    FEditor->Show();
    FEditor->SelectAll();
    FEditorShowing = true;
    // Focus goes to the editor only when the grid had it, so opening the editor from code does not
    // take the focus.
    if (hadFocus) FEditor->SetFocus();
}

void TStringGrid::UpdateText()
{
    // Over a source the editor's text is the owner's to take (OnSetEditText, keys).
    if (FEditorShowing && FEditor && !FSource)
        FCells[static_cast<size_t>(FRow)][static_cast<size_t>(FCol)] = FEditor->GetText();
}

// The edited cell is still FCol and FRow here, since MoveCurrent closes the editor before it
// moves.
void TStringGrid::HideEditor()
{
    if (!FEditorShowing) return;
    if (auto* list = dynamic_cast<TInplaceEditList*>(FEditor)) list->CloseUp();
    UpdateText();
    const std::string text = FEditor->GetText();
    // Read before hiding: an editor that had the focus hands it back to the grid, so the keys stay
    // with the grid.
    const bool hadFocus = FEditor->Focused();
    FEditorShowing = false;
    FEditor->Hide();
    if (hadFocus) SetFocus();
    Invalidate();
    // Fires only when the text differs from the starting text; over a source this is how the owner
    // gets the new text.
    if (OnSetEditText && text != FEditStartText) OnSetEditText(FCol, FRow, text);
}

void TStringGrid::PlaceEditor()
{
    if (!FEditor) return;
    const TRect cell = CellRect(FCol, FRow);
    // A current row scrolled above the top row gives an empty rectangle.
    FEditor->SetBounds(cell.Left, cell.Top, cell.Width(), cell.Height());
}

bool TStringGrid::FocusWithin() const { return Focused() || (FEditor && FEditor->Focused()); }

// ---------------------------------------------------------------------------------------
// Mouse, keys, focus

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // Only the left button selects; the base handler still sees every button.
    if (Button != mbLeft) return;
    SetFocus();
    int col = 0, row = 0;
    if (!MouseToCell(X, Y, col, row)) return;
    // A click on the top fixed row above a non-fixed column is a title click and does not move the
    // current cell.
    if (row == 0 && col >= FFixedCols && FFixedRows > 0 && OnTitleClick) {
        OnTitleClick(col);
        return;
    }
    // Other fixed cells ignore the click.
    if (col < FFixedCols || row < FFixedRows) return;
    // A click on the current cell opens its editor; elsewhere it moves there.
    if (col == FCol && row == FRow)
        ShowEditor();
    else
        MoveCurrent(col, row);
}

void TStringGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    // PgUp on row 3 with 10 rows in sight asks for row -7, which MoveCurrent raises to the first
    // non-fixed row.
    const int pageRows = std::max(1, VisibleRowCount());
    switch (Key) {
    case VK_UP:
        MoveCurrent(FCol, FRow - 1);
        break;
    case VK_DOWN:
        MoveCurrent(FCol, FRow + 1);
        break;
    case VK_LEFT:
        MoveCurrent(FCol - 1, FRow);
        break;
    case VK_RIGHT:
        MoveCurrent(FCol + 1, FRow);
        break;
    case VK_PRIOR:
        MoveCurrent(FCol, FRow - pageRows);
        break;
    case VK_NEXT:
        MoveCurrent(FCol, FRow + pageRows);
        break;
    case VK_HOME:
        if (Shift & ssCtrl)
            MoveCurrent(FCol, FFixedRows);
        else
            MoveCurrent(FFixedCols, FRow);
        break;
    case VK_END:
        if (Shift & ssCtrl)
            MoveCurrent(FCol, FRowCount - 1);
        else
            MoveCurrent(FColCount - 1, FRow);
        break;
    case VK_TAB: {
        if (!TabsBetweenCells()) return;
        // Row by row, as the operator fills a table; past its last cell (or before its first
        // going back) Tab leaves it for the next control.
        const int first = std::min(FFixedCols, FColCount - 1), step = (Shift & ssShift) ? -1 : 1;
        int col = FCol + step, row = FRow;
        if (col >= FColCount) {
            col = first;
            ++row;
        } else if (col < first) {
            col = FColCount - 1;
            --row;
        }
        // The key is left unused here, so it reaches the focus change.
        if (row < FFixedRows || row >= FRowCount) return;
        MoveCurrent(col, row);
        break;
    }
    case VK_F1 + 1:  // F2
        ShowEditor();
        break;
    case VK_ESCAPE:
        if (!FEditorShowing) return;
        // The starting text comes back; as it equals the start, HideEditor commits it unchanged
        // and OnSetEditText does not fire.
        FEditor->SetText(FEditStartText);
        FEditor->SetModified(false);
        if (!(FOptions & goAlwaysShowEditor))
            HideEditor();
        else
            FEditor->SelectAll();
        break;
    default:
        // Keys not handled keep their value for other handling; handled ones are used up below.
        return;
    }
    Key = 0;
}

void TStringGrid::KeyPress(char& Key)
{
    // Enter commits the editor's text: whoever checks the cell on Enter checks that text.
    if (Key == '\r') UpdateText();
    TCustomControl::KeyPress(Key);
    // A key the base handler used up, or any key without goEditing, ends here.
    if (Key == 0 || !(FOptions & goEditing)) return;
    if (Key == '\r') {
        // Enter toggles the editor unless it is always shown; it is used up either way.
        if (!(FOptions & goAlwaysShowEditor)) {
            if (FEditorShowing)
                HideEditor();
            else
                ShowEditor();
        }
        Key = 0;
        return;
    }
    // Typing on the grid opens the editor with the typed character as its text.
    if (!FEditorShowing && static_cast<unsigned char>(Key) >= 0x20 && Key != 0x7F) {
        ShowEditor();
        // ShowEditor may refuse, for a fixed cell or by OnCanEdit.
        if (!FEditorShowing) return;
        FEditor->SetText(std::string(1, Key));
        FEditor->SetSelStart(1);
        FEditor->SetModified(true);
        Key = 0;
    }
}

void TStringGrid::DoExit()
{
    // Commits the editor's text without closing it.
    UpdateText();
    TCustomControl::DoExit();
}

void TStringGrid::WndProc(TMessage& Message)
{
    // The focus passing to the grid's own editor has not left the grid.
    if (Message.Msg == WM_KILLFOCUS && FEditor && FEditor->Focused()) {
        DefaultNativeHandling();
        return;
    }
    TCustomControl::WndProc(Message);
}

bool TStringGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y)
{
    // The base handler gets the wheel first; the grid then takes every wheel move, scrolled or
    // not.
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, X, Y)) return true;
    SetTopRow(FTopRow - WheelDelta * WheelRows / WheelNotch);
    return true;
}

void TStringGrid::Resize()
{
    TCustomControl::Resize();
    // A new height changes MaxTopRow, so the top row is pulled back into range before the scroll
    // bar is rebuilt.
    FTopRow = std::clamp(FTopRow, FFixedRows, std::max(FFixedRows, MaxTopRow()));
    UpdateScrollBar();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Paint

void TStringGrid::DrawCell(int Col, int Row, const TRect& Rect, TGridDrawState State)
{
    // OnDrawCell takes over the drawing entirely; without it the text is drawn 2 pixels in from
    // the cell's corner, clipped to the cell.
    if (OnDrawCell)
        OnDrawCell(CellCanvas(), Col, Row, Rect, State);
    else
        CellCanvas()->TextRect(Rect, Rect.Left + 2, Rect.Top + 2, GetCells(Col, Row));
}

void TStringGrid::Paint()
{
    const int width = ClientWidth(), height = ClientHeight();
    // Everything is drawn into a buffer the size of the client area and copied in one step.
    if (FBuffer.GetWidth() != width || FBuffer.GetHeight() != height) FBuffer.SetSize(width, height);
    TCanvas* canvas = FBuffer.Canvas();
    canvas->Font()->Assign(*Font());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(GetColor());
    canvas->FillRect(Rect(0, 0, width, height));
    const int cellsWidth = CellsWidth();
    // Only the fixed rows and the rows from the top row down to the bottom are drawn.
    std::vector<int> rows;
    for (int row = 0; row < FFixedRows; ++row) rows.push_back(row);
    for (int row = FTopRow; row < FRowCount && CellRect(0, row).Top < height; ++row) rows.push_back(row);
    // Nothing but the background: no fixed rows and no scrolled rows in sight.
    if (rows.empty()) {
        Canvas()->Draw(0, 0, FBuffer);
        return;
    }
    // Grid lines: the gaps between the cells.
    canvas->Brush()->SetColor(clSilver);
    // The silver block spans the drawn cells, ending at the last column of the last drawn row, and
    // stops short of the scroll bar; the cells drawn over it leave the one-pixel gaps as lines.
    const TRect last = CellRect(FColCount - 1, rows.back());
    canvas->FillRect(
        Rect(0, 0, std::min(cellsWidth, last.Right + GridLineWidth), std::min(height, last.Bottom + GridLineWidth)));
    for (int row : rows) {
        for (int col = 0; col < FColCount; ++col) {
            const TRect cell = CellRect(col, row);
            // Columns that start past the visible width end the row.
            if (cell.Left >= cellsWidth) break;
            TGridDrawState state = 0;
            const bool fixed = col < FFixedCols || row < FFixedRows;
            if (fixed) state |= gdFixed;
            if (col == FCol && row == FRow) state |= gdSelected | (FocusWithin() ? gdFocused : 0);
            // The current cell is highlighted only while its editor is closed; an open editor
            // covers it.
            const bool highlighted = (state & gdSelected) && !FEditorShowing;
            canvas->Brush()->SetStyle(bsSolid);
            canvas->Brush()->SetColor(fixed ? clBtnFace : highlighted ? clHighlight : GetColor());
            canvas->Font()->SetColor(highlighted ? clHighlightText : Font()->GetColor());
            canvas->FillRect(cell);
            DrawCell(col, row, cell, state);
        }
    }
    Canvas()->Draw(0, 0, FBuffer);
}

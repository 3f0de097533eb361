/*
 * A scrolling, read-only view of text lines that wrap at the view's width, with an optional bound
 * on how many lines are kept, whole-line selection and copying to the clipboard. Lines carry
 * absolute numbers counted from FFirst, so dropping old lines at the front moves neither the top
 * of the view nor the selection. The top is a place (line, screen row within it), and SetTop
 * clamps every move between the first line and Bottom(), setting FFollowing there so appended
 * lines keep the newest one in view. Screen-line counts are measured on demand into FRows (0
 * meaning unmeasured) and forgotten when the width or font changes. The scroll bar counts lines,
 * and UpdateBar sets it under FUpdatingBar so its own change handler does not call SetTop back.
 */
#include "platform/ui/LineView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/ui/ControlsInternal.h"

namespace {
// Pixels left of the text; the wrap width loses it on both sides.
constexpr int Margin = 4;
}  // namespace

// The screen side of the view: it lays out and paints the lines in view, and hands the
// operator's scrolling and selecting to the view.
class TLineViewArea : public QAbstractScrollArea {
public:
    explicit TLineViewArea(TLineView* View) : FView(View)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(1);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int Value) {
            // UpdateBar is setting the range and value itself; without this guard each of its
            // changes would come back here as a scroll.
            if (FView->FUpdatingBar) return;
            // The bar counts lines: its end is the bottom of the text, any other place the
            // first screen line of a line.
            if (Value >= verticalScrollBar()->maximum())
                FView->SetTop(TLineView::End());
            else
                FView->SetTop({FView->FFirst + Value, 0});
        });
    }

    // The wrapped screen lines of one line at the view's width.
    void Layout(QTextLayout& Layout, const std::string& Text) const
    {
        Layout.setText(ToQ(Text));
        Layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Layout.setTextOption(option);
        // At least one pixel, so a viewport narrower than both margins still lays out (6 px wide
        // gives max(1, -2) = 1).
        const qreal width = std::max(1, viewport()->width() - 2 * Margin);
        const int spacing = RowHeight();
        Layout.beginLayout();
        // Screen lines are created until the text runs out, each placed at row * spacing, so a
        // line is always lineCount * RowHeight() high.
        for (int row = 0;; ++row) {
            QTextLine line = Layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            line.setPosition(QPointF(0, row * spacing));
        }
        Layout.endLayout();
    }
    int RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }
    // Only whole rows count and never fewer than one: 30 px at 14 px spacing gives 2.
    int RowsInView() const { return std::max(1, viewport()->height() / RowHeight()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        const int spacing = RowHeight();
        const std::int64_t selFirst = std::min(FView->FSelAnchor, FView->FSelEnd);
        const std::int64_t selLast = std::max(FView->FSelAnchor, FView->FSelEnd);
        // Starting above the viewport hides the top line's earlier screen rows: FTopRow 2 at 16 px
        // starts at y = -32.
        int y = -FView->FTopRow * spacing;
        std::int64_t line = FView->FTopLine;
        for (; line <= FView->LastLine() && y < viewport()->height(); ++line) {
            // A missing entry is created empty here and laid out once, then reused by later paints
            // while the line stays in view.
            std::unique_ptr<QTextLayout>& kept = FLayouts[line];
            if (!kept) {
                kept = std::make_unique<QTextLayout>();
                Layout(*kept, FView->FLines[static_cast<std::size_t>(line - FView->FFirst)]);
            }
            QTextLayout& layout = *kept;
            const int height = layout.lineCount() * spacing;
            // Selection is by whole lines; an anchor below zero means nothing is selected.
            const bool selected = FView->FSelAnchor >= 0 && line >= selFirst && line <= selLast;
            if (selected) {
                painter.fillRect(QRect(0, y, viewport()->width(), height), palette().highlight());
                painter.setPen(palette().color(QPalette::HighlightedText));
            } else {
                painter.setPen(palette().color(QPalette::Text));
            }
            layout.draw(&painter, QPointF(Margin, y));
            y += height;
        }
        // The lines in view stay laid out for the next paint; the others are let go.
        std::erase_if(FLayouts, [&](const auto& Kept) { return Kept.first < FView->FTopLine || Kept.first >= line; });
    }
    // A new width changes the wrapping, so the row counts are measured again; a new height only
    // moves Bottom(), which SetTop reapplies.
    void resizeEvent(QResizeEvent* Event) override
    {
        QAbstractScrollArea::resizeEvent(Event);
        if (Event->size().width() != Event->oldSize().width()) FView->ForgetRows();
        FView->SetTop(FView->FFollowing ? TLineView::End() : TLineView::TPlace{FView->FTopLine, FView->FTopRow});
    }
    void changeEvent(QEvent* Event) override
    {
        QAbstractScrollArea::changeEvent(Event);
        if (Event->type() != QEvent::FontChange) return;
        FView->ForgetRows();
        // The top line keeps its place but restarts at its first screen line, since its old row
        // may no longer exist in the new font.
        FView->SetTop(FView->FFollowing ? TLineView::End() : TLineView::TPlace{FView->FTopLine, 0});
    }
    void wheelEvent(QWheelEvent* Event) override
    {
        // Deltas add up until a whole notch of 120, so fine-grained wheels still scroll; two
        // events of 60 make one notch, three rows up.
        FWheel += Event->angleDelta().y();
        const int steps = FWheel / 120;
        FWheel -= steps * 120;
        FView->ScrollRows(-3 * steps);
        Event->accept();
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->matches(QKeySequence::Copy)) {
            FView->CopySelection();
        } else if (Event->matches(QKeySequence::SelectAll)) {
            FView->SelectAll();
        } else if (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down) {
            FView->ScrollRows(Event->key() == Qt::Key_Up ? -1 : 1);
        } else if (Event->key() == Qt::Key_PageUp || Event->key() == Qt::Key_PageDown) {
            // One row less than the view, so a row stays in sight across the page; never zero.
            const int page = std::max(1, RowsInView() - 1);
            FView->ScrollRows(Event->key() == Qt::Key_PageUp ? -page : page);
        } else if (Event->key() == Qt::Key_Home && (Event->modifiers() & Qt::ControlModifier)) {
            FView->ScrollTo(0, 0);
        } else if (Event->key() == Qt::Key_End && (Event->modifiers() & Qt::ControlModifier)) {
            FView->SetTop(TLineView::End());
        } else {
            QAbstractScrollArea::keyPressEvent(Event);
            return;
        }
        Event->accept();
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(Event);
        const std::int64_t line = FView->LineAt(Event->position().toPoint().y());
        if (line < 0) return;
        // Shift extends from the existing anchor; without Shift, or with no selection yet, the
        // pressed line starts a new one.
        if (!(Event->modifiers() & Qt::ShiftModifier) || FView->FSelAnchor < 0) FView->FSelAnchor = line;
        FView->FSelEnd = line;
        viewport()->update();
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        if (!(Event->buttons() & Qt::LeftButton) || FView->FSelAnchor < 0) return;
        const std::int64_t line = FView->LineAt(Event->position().toPoint().y());
        // Dragging within the same line repaints nothing.
        if (line < 0 || line == FView->FSelEnd) return;
        FView->FSelEnd = line;
        viewport()->update();
    }
    void contextMenuEvent(QContextMenuEvent* Event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(tr("&Copy"), [this] { FView->CopySelection(); });
        copy->setEnabled(FView->FSelAnchor >= 0);
        menu.addAction(tr("Select All"), [this] { FView->SelectAll(); });
        menu.exec(Event->globalPos());
    }

private:
    friend class TLineView;
    TLineView* FView;
    // The wheel delta left over below one notch.
    int FWheel = 0;
    // The lines in view as last painted, by their number.
    std::unordered_map<std::int64_t, std::unique_ptr<QTextLayout>> FLayouts;
};

TLineView::TLineView(TComponent* Owner) : TWinControl(Owner)
{
    auto* area = new TLineViewArea(this);
    area->resize(185, 89);
    SetWidget(area);
    // With no lines Bottom() is {FFirst, 0}, so the bar starts with an empty range.
    UpdateBar(Bottom());
}

TLineViewArea* TLineView::Area() const { return static_cast<TLineViewArea*>(Widget()); }

void TLineView::Append(const std::string& Line) { AppendLines({Line}); }

// Each string is split at '\n': "a\nb" adds two lines and "a\n" adds "a" and an empty line; each
// new row count starts unmeasured.
void TLineView::AppendLines(const std::vector<std::string>& Lines)
{
    if (Lines.empty()) return;
    for (const std::string& text : Lines) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('\n', start);
            FLines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            FRows.push_back(0);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (FMaxLines > 0 && static_cast<int>(FLines.size()) > FMaxLines) {
        // A little below the bound, so the cut comes once per many lines; each line that
        // goes is freed on its own, so no cut touches the lines that stay.
        const std::size_t keep = static_cast<std::size_t>(FMaxLines - FMaxLines / 1000);
        const std::size_t removed = FLines.size() - std::min(keep, FLines.size());
        FLines.erase(FLines.begin(), FLines.begin() + static_cast<std::ptrdiff_t>(removed));
        FRows.erase(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(removed));
        // Raising FFirst by the lines removed keeps every remaining line's absolute number.
        FFirst += static_cast<std::int64_t>(removed);
        // A selection wholly among the removed lines is dropped; one that reaches the kept lines
        // is clipped to the first of them.
        if (FSelAnchor >= 0 && std::max(FSelAnchor, FSelEnd) < FFirst)
            FSelAnchor = FSelEnd = -1;
        else if (FSelAnchor >= 0) {
            FSelAnchor = std::max(FSelAnchor, FFirst);
            FSelEnd = std::max(FSelEnd, FFirst);
        }
    }
    // The top is kept as a line, not as a count of screen lines above it: the cut leaves
    // it where it was unless the line itself went.
    SetTop(FFollowing ? End() : TPlace{FTopLine, FTopRow});
    Changed();
}

// Negative values become 0, which leaves the lines unbounded.
void TLineView::SetMaxLines(int Value) { FMaxLines = std::max(Value, 0); }

TStringList TLineView::GetLines() const
{
    TStringList lines;
    for (const std::string& line : FLines) lines.Add(line);
    return lines;
}

void TLineView::Clear()
{
    // Numbering goes on after the cleared lines, and the view follows the end again.
    FFirst += static_cast<std::int64_t>(FLines.size());
    FLines.clear();
    FRows.clear();
    FSelAnchor = FSelEnd = -1;
    FFollowing = true;
    SetTop(End());
    Changed();
}

int TLineView::TopLine() const { return static_cast<int>(FTopLine - FFirst); }

// Negative arguments become 0; SetTop clamps places past the end.
void TLineView::ScrollTo(int Line, int Row) { SetTop({FFirst + std::max(Line, 0), std::max(Row, 0)}); }

// Walks one screen row at a time, measuring only the lines it passes: forward it stops at
// Bottom(), backward at the first line's first row.
void TLineView::ScrollRows(int Rows)
{
    TPlace place{FTopLine, FTopRow};
    if (FLines.empty()) return;
    const TPlace bottom = Bottom();
    for (; Rows > 0; --Rows) {
        if (place.Line > bottom.Line || (place.Line == bottom.Line && place.Row >= bottom.Row)) break;
        if (place.Row + 1 < RowsOfLine(place.Line))
            ++place.Row;
        else
            place = {place.Line + 1, 0};
    }
    for (; Rows < 0; ++Rows) {
        if (place.Row > 0)
            --place.Row;
        else if (place.Line > FFirst)
            place = {place.Line - 1, RowsOfLine(place.Line - 1) - 1};
        else
            break;
    }
    SetTop(place);
}

int TLineView::RowsOf(int Index) const
{
    // Index counts from the first kept line; out of range gives 0.
    if (Index < 0 || Index >= LineCount()) return 0;
    return RowsOfLine(FFirst + Index);
}

// Line must be a kept absolute line number, from FFirst to LastLine(); the result is at least 1,
// even for an empty line.
int TLineView::RowsOfLine(std::int64_t Line) const
{
    // Measured once for the present width and font: a line is laid out again only to be
    // painted.
    int& rows = FRows[static_cast<std::size_t>(Line - FFirst)];
    if (rows == 0) {
        QTextLayout layout;
        Area()->Layout(layout, FLines[static_cast<std::size_t>(Line - FFirst)]);
        rows = std::max(1, layout.lineCount());
    }
    return rows;
}

void TLineView::ForgetRows()
{
    std::fill(FRows.begin(), FRows.end(), 0);
    Area()->FLayouts.clear();
}

// The top of the view when the newest line's last screen line is at its bottom: only the
// lines that fit in the view are laid out.
TLineView::TPlace TLineView::Bottom() const
{
    // Walks back from the newest line: with 5 rows in view, a last line of 3 rows and one of 4
    // before it, the top is that earlier line at row 2.
    int need = Area()->RowsInView();
    for (std::int64_t line = LastLine(); line >= FFirst; --line) {
        const int rows = RowsOfLine(line);
        if (rows >= need) return {line, rows - need};
        need -= rows;
    }
    return {FFirst, 0};
}

void TLineView::SetTop(TPlace Place)
{
    // Any place at or past Bottom() becomes Bottom() and turns following on; other places keep
    // their line and are held to its last row.
    if (Place.Line < FFirst) Place = {FFirst, 0};
    const TPlace bottom = Bottom();
    if (Place.Line > bottom.Line || (Place.Line == bottom.Line && Place.Row >= bottom.Row)) {
        Place = bottom;
        FFollowing = true;
    } else {
        Place.Row = std::min(Place.Row, RowsOfLine(Place.Line) - 1);
        FFollowing = false;
    }
    FTopLine = Place.Line;
    FTopRow = Place.Row;
    UpdateBar(bottom);
    Area()->viewport()->update();
}

void TLineView::UpdateBar(TPlace Bottom)
{
    QScrollBar* bar = Area()->verticalScrollBar();
    FUpdatingBar = true;
    const TPlace bottom = Bottom;
    // At the bottom the bar is at its end even when the top line shows from a later screen
    // line; elsewhere it stands at the top line.
    const int maximum = static_cast<int>(bottom.Line - FFirst) + (bottom.Row > 0 ? 1 : 0);
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, Area()->RowsInView()));
    bar->setValue(FFollowing ? maximum : static_cast<int>(FTopLine - FFirst));
    FUpdatingBar = false;
}

void TLineView::Changed()
{
    if (OnChange) OnChange(this);
}

// Y is in viewport pixels; a point above the view gives the top line and one below the text gives
// the last line, -1 only when there are no lines.
std::int64_t TLineView::LineAt(int Y) const
{
    if (FLines.empty()) return -1;
    const int spacing = Area()->RowHeight();
    int y = -FTopRow * spacing;
    for (std::int64_t line = FTopLine; line <= LastLine(); ++line) {
        y += RowsOfLine(line) * spacing;
        if (Y < y) return line;
    }
    return LastLine();
}

void TLineView::SelectLines(int First, int Count)
{
    if (Count <= 0 || First < 0 || First >= LineCount()) {
        FSelAnchor = FSelEnd = -1;
    } else {
        FSelAnchor = FFirst + First;
        FSelEnd = FFirst + std::min(First + Count, LineCount()) - 1;
    }
    Area()->viewport()->update();
}

void TLineView::SelectAll() { SelectLines(0, LineCount()); }

std::string TLineView::SelectedText() const
{
    if (FSelAnchor < 0) return {};
    // Every selected line, the last included, ends with a newline.
    std::string text;
    for (std::int64_t line = std::min(FSelAnchor, FSelEnd); line <= std::max(FSelAnchor, FSelEnd); ++line)
        text += FLines[static_cast<std::size_t>(line - FFirst)] + "\n";
    return text;
}

void TLineView::CopySelection() const
{
    // With no selection the clipboard keeps its contents.
    if (FSelAnchor < 0) return;
    QApplication::clipboard()->setText(ToQ(SelectedText()));
}

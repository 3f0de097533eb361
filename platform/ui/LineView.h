// TLineView: a read-only view of a long, growing log of lines with a bound, such as a
// link's traffic. The lines are kept apart from the screen; only the lines in view are laid
// out and painted, wrapped at the view's width, so adding lines and cutting the oldest cost
// the same however many lines it holds. The place in view is a line and the screen line
// within it, so it stays on its text when older lines go.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "platform/base/Strings.h"
#include "platform/ui/Controls.h"

class TLineViewArea;

class TLineView : public TWinControl {
public:
    explicit TLineView(TComponent* Owner);

    // Adds lines at the end (a text with line ends adds one line for each). Scrolled up,
    // the view stays on its lines; at the bottom it follows the newest line.
    void Append(const std::string& Line);
    void AppendLines(const std::vector<std::string>& Lines);
    // The most lines kept (0: no bound); beyond it the oldest go, a thousandth of the bound
    // at a time.
    void SetMaxLines(int Value);
    int GetMaxLines() const { return FMaxLines; }
    int LineCount() const { return static_cast<int>(FLines.size()); }
    TStringList GetLines() const;
    void Clear();

    // The place in view: the index of the line at the top and the screen line of it that
    // shows first.
    int TopLine() const;
    int TopRow() const { return FTopRow; }
    // Scrolls so that screen line Row of line Line is at the top, as far as the lines go.
    void ScrollTo(int Line, int Row);
    // Scrolls by screen lines, down for a positive count.
    void ScrollRows(int Rows);
    // True while the newest line is in view and the view follows new lines.
    bool Following() const { return FFollowing; }
    // The screen lines line Index takes at the view's present width.
    int RowsOf(int Index) const;

    // The operator selects whole lines (press, drag, shift-press, select all) and copies
    // them; the selection stays on its lines while older lines go.
    void SelectLines(int First, int Count);
    void SelectAll();
    std::string SelectedText() const;
    void CopySelection() const;

    TNotifyEvent OnChange;

private:
    friend class TLineViewArea;
    struct TPlace {
        std::int64_t Line = 0;  // counted from the first line ever added
        int Row = 0;
    };
    TLineViewArea* Area() const;
    // A place past every line: the view's bottom.
    static TPlace End() { return {INT64_MAX, 0}; }
    void ForgetRows();
    std::int64_t LastLine() const { return FFirst + static_cast<std::int64_t>(FLines.size()) - 1; }
    int RowsOfLine(std::int64_t Line) const;
    TPlace Bottom() const;
    void SetTop(TPlace Place);
    void Changed();
    void UpdateBar(TPlace Bottom);
    std::int64_t LineAt(int Y) const;

    std::deque<std::string> FLines;
    // The screen lines of each line at the present width, 0 until measured.
    mutable std::deque<int> FRows;
    std::int64_t FFirst = 0;
    int FMaxLines = 0;
    std::int64_t FTopLine = 0;
    int FTopRow = 0;
    bool FFollowing = true;
    std::int64_t FSelAnchor = -1, FSelEnd = -1;
    bool FUpdatingBar = false;
};

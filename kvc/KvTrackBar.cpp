#include "kvc/KvTrackBar.h"

#include <cmath>
#include <limits>

namespace KVC {

namespace {

int PositionsFor(double Positions, double Span, double Value)
{
    if (!(Span > 0)) return 1;
    const double steps = std::trunc(Positions * Value / Span);
    if (!(steps >= 1)) return 1;
    return steps >= Positions ? static_cast<int>(Positions) : static_cast<int>(steps);
}

}  // namespace

void TKvTrackBar::SetValueSteps(double Low, double High, double LineValue, double PageValue)
{
    const double positions = static_cast<double>(GetMax()) - GetMin();
    SetLineSize(PositionsFor(positions, High - Low, LineValue));
    SetPageSize(PositionsFor(positions, High - Low, PageValue));
}

int TKvTrackBar::NearestPosition(double Value, const std::function<double(int Position)>& ValueAt) const
{
    int best = GetMin();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int position = GetMin(); position <= GetMax(); ++position) {
        const double distance = std::fabs(ValueAt(position) - Value);
        if (distance < bestDistance) {
            best = position;
            bestDistance = distance;
        }
    }
    return best;
}

void TKvTrackBar::WndProc(TMessage& Message)
{
    // The bar itself moves on the press (a click on the bar, an arrow key), so the
    // position is taken before the press reaches it; else the release would find no move.
    TMouseButtonMessage mouse{};
    if ((DecodeMouseButtonMessage(Message.Msg, mouse) && mouse.Down) || Message.Msg == WM_KEYDOWN)
        FOldPosition = GetPosition();
    TTrackBar::WndProc(Message);
}

void TKvTrackBar::ReleasedAfterMove()
{
    if (GetPosition() == FOldPosition) return;
    // One report per move, also when a key and a button come up after it.
    FOldPosition = GetPosition();
    if (OnChanged) OnChanged(this);
}

void TKvTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TTrackBar::MouseUp(Button, Shift, X, Y);
    ReleasedAfterMove();
}

void TKvTrackBar::KeyUp(WORD& Key, TShiftState Shift)
{
    TTrackBar::KeyUp(Key, Shift);
    ReleasedAfterMove();
}

}  // namespace KVC

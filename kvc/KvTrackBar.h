// The track bar with one event more: OnChanged once the operator lets go of the mouse
// button or key that moved it, for commands that should go out once per move.
#pragma once
#include <functional>
#include "platform/ui/TrackBar.h"

namespace KVC {

class TKvTrackBar : public TTrackBar {
public:
    using TTrackBar::TTrackBar;
    TNotifyEvent OnChanged;

    // Key steps of a bar whose positions stand for values from Low to High: the arrow keys
    // step LineValue and the page keys PageValue, in positions. A step that comes to less
    // than one position (a wide range on few positions, or Low equal to High) is one
    // position, so the keys always move the bar.
    void SetValueSteps(double Low, double High, double LineValue, double PageValue);
    // The position whose value (ValueAt) lies nearest Value; the lower one of two equally
    // near. A value typed beside the bar puts the bar there.
    int NearestPosition(double Value, const std::function<double(int Position)>& ValueAt) const;

protected:
    void WndProc(TMessage& Message) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;

private:
    void ReleasedAfterMove();
    int FOldPosition = 0;
};

}  // namespace KVC

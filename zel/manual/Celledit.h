// TCellEdit: the cell entry beside "Go" in the windows that turn the dipper to a revolver
// cell (the device calibration window and the layer-by-layer manual control window).
#pragma once
#include <string>
#include "platform/ui/RxSpin.h"

// Whole numbers, 0 for the Langmuir-Blodgett trough and 1 to the last cell of the
// described rings; the arrows keep to that range. What the operator typed stays as typed,
// a decimal point included: a text that is no cell (empty, no number, a fraction, below 0,
// beyond the rings, or any cell while no rings are described) is told with its reason, in
// the field's mark as the field is left and in a box at Go, and nothing turns. It is never
// cut, rounded, held to the range or read as the trough, since any of these would turn the
// dipper to a cell nobody asked for.
class TCellEdit : public TRxSpinEdit {
public:
    explicit TCellEdit(TComponent* Owner);
    // The range of the described rings, 0 to their last cell, read anew from the
    // calibration.
    void ShowRings();
    // Go: the dipper to the typed cell, or the refusal in a box.
    void MoveDipper();
    // Why the typed text names no cell the dipper can be brought over; empty when it does.
    std::string TypedCellProblem() const;

protected:
    void DoExit() override;
    void KeyPress(char& Key) override;
};

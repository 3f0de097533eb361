// TSyringeEdit: the syringe diameter field of the accessory windows.
#pragma once
#include "platform/ui/RxSpin.h"

// Shows the doser's syringe diameter at the decimals it was given (3.26 as "3.26", never
// "3.3"), and a diameter typed with more decimals keeps them when the field is left: a
// diameter rounded to the field's decimals would change every volume the doser runs.
class TSyringeEdit : public TRxSpinEdit {
public:
    explicit TSyringeEdit(TComponent* Owner);
    // The diameter, shown at its own decimals.
    void ShowDiameter(double Diameter);
    // Whether the field shows Diameter, as it would show it.
    bool Shows(double Diameter) const;

protected:
    void DoExit() override;
};

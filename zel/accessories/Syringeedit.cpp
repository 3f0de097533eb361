/*
 * Keeps a float spin field's decimals matched to the diameter it shows. ShowDiameter takes them
 * from the value. Leaving the field widens them to the decimals typed, up to MaxDiameterDecimals.
 */
#include "zel/accessories/Syringeedit.h"

#include <algorithm>

#include "platform/base/Strings.h"
#include "zel/core/Syringe.h"

TSyringeEdit::TSyringeEdit(TComponent* Owner) : TRxSpinEdit(Owner)
{
    SetValueType(vtFloat);
    SetDecimal(1);
    Increment = 0.1;
}

void TSyringeEdit::ShowDiameter(double Diameter)
{
    SetDecimal(DiameterDecimals(Diameter));
    SetValue(Diameter);
}

bool TSyringeEdit::Shows(double Diameter) const { return Trim(GetCaption()) == ValueText(Diameter); }

void TSyringeEdit::DoExit()
{
    // The decimals typed, so that leaving the field reads it back as typed.
    const int typed = TypedDecimals(Trim(GetCaption()));
    // Only widens: a value typed with fewer decimals keeps the field's present ones.
    if (typed > GetDecimal()) SetDecimal(std::min(typed, MaxDiameterDecimals));
    TRxSpinEdit::DoExit();
}

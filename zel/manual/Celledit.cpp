#include "zel/manual/Celledit.h"

#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"

TCellEdit::TCellEdit(TComponent* Owner) : TRxSpinEdit(Owner)
{
    SetValueType(vtInteger);
    SetDecimal(0);
    ShowRings();
}

void TCellEdit::ShowRings() { SetRange(0, CalibrateParam.revolver.GetTotalCells()); }

std::string TCellEdit::TypedCellProblem() const
{
    double typed = 0;
    if (!TryStrToFloat(Trim(GetCaption()), typed)) return {};
    return CellMoveProblem(CalibrateParam.revolver, CalibrateParam.dipperRotator, typed);
}

void TCellEdit::MoveDipper() { HlProvider.MoveDipperToCell(GetValue()); }

void TCellEdit::DoExit()
{
    const std::string problem = TypedCellProblem();
    if (problem.empty()) {
        // A cell on the rings is shown as the field writes it ("+3" as "3"); a text that
        // is no number reads as the trough, as every entry reads its default. A reason
        // told for an earlier cell no longer holds.
        if (FTellsProblem) SetHint("");
        FTellsProblem = false;
        TRxSpinEdit::DoExit();
        return;
    }
    FTellsProblem = true;
    ShowRange(problem);
    TWinControl::DoExit();
}

#include "zel/manual/Celledit.h"

#include "platform/base/FloatFormat.h"
#include "platform/base/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EntryMark.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Sentvalues.h"

TCellEdit::TCellEdit(TComponent* Owner) : TRxSpinEdit(Owner)
{
    SetValueType(vtInteger);
    SetDecimal(0);
    ShowRings();
}

void TCellEdit::ShowRings() { SetRange(0, CalibrateParam.revolver.GetTotalCells()); }

std::string TCellEdit::TypedCellProblem() const
{
    return CellTextProblem(CalibrateParam.revolver, CalibrateParam.dipperRotator, GetCaption());
}

void TCellEdit::MoveDipper()
{
    const std::string problem = TypedCellProblem();
    double cell = 0;
    // A number goes the way every cell move goes, which refuses it with the same reason;
    // a text that is no number never reaches the link.
    if (!TryStrToFloat(GetCaption(), cell, dsPointOrComma))
        MessageDlg(problem, mtError, mbOK);
    else if (CheckInstrumentConnected())
        HlProvider.MoveDipperToCell(cell);
}

// A point or comma is kept as typed: dropped, "2.5" would read as cell 25.
void TCellEdit::KeyPress(char& Key)
{
    if (Key == '.' || Key == ',') return;
    TRxSpinEdit::KeyPress(Key);
}

void TCellEdit::DoExit()
{
    const std::string problem = TypedCellProblem();
    if (problem.empty()) {
        // A cell on the rings is shown as the field writes it ("+3" as "3"). A reason told
        // for an earlier cell no longer holds.
        ClearChangedEntry(this);
        TRxSpinEdit::DoExit();
        return;
    }
    TellChanged(problem);
    TWinControl::DoExit();
}

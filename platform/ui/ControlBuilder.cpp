/*
 * Creates the controls of settings windows and message boxes in one call each, all through
 * MakeControl, so owner, name, caption, bounds and parent are set the same way every time. Number
 * entries and drop-down lists take the shared EntryHeight. TEntryColumns puts a caption and its
 * entry on one row at fixed columns, with the caption moved down by LabelDrop. The latching-button
 * helpers let one window's button follow a button in another window, and the form helpers set a
 * window's frame in one call.
 */
#include "platform/ui/ControlBuilder.h"

#include <cmath>

#include "platform/ui/Dialogs.h"

TRxSpinEdit* MakeSpinEdit(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                          int Decimals, double Increment)
{
    auto* edit = MakeControl<TRxSpinEdit>(Owner, Parent, Name, "", Left, Top, Width, EntryHeight);
    // Any Decimals of 0 or less gives whole numbers. Only a positive count switches the entry to
    // decimal values.
    edit->SetValueType(Decimals > 0 ? vtFloat : vtInteger);
    edit->SetDecimal(Decimals);
    edit->Increment = Increment;
    return edit;
}

void SetSpinRange(TRxSpinEdit* Edit, double Min, double Max)
{
    Edit->SetMinValue(Min);
    Edit->SetMaxValue(Max);
}

void SetSpinRange(TRxSpinEdit* Edit, double Min, double Max, double Value)
{
    // The bounds are set before the value, so the value is brought into the new range and not the
    // old one.
    SetSpinRange(Edit, Min, Max);
    Edit->SetValue(Value);
}

// Example: Decimals 2 gives 10^-2 = 0.01, and Decimals 0 gives 1.
double LastDecimalStep(int Decimals) { return std::pow(10.0, -Decimals); }

TComboBox* MakeDropDownList(TComponent* Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                            const std::vector<std::string>& Items, int Index)
{
    auto* list = MakeControl<TComboBox>(Owner, Parent, Name, "", Left, Top, Width, EntryHeight);
    list->SetStyle(csDropDownList);
    for (const std::string& item : Items) list->AddItem(item);
    // A negative Index leaves no item chosen. Any other Index is passed to the list as given.
    if (Index >= 0) list->SetItemIndex(Index);
    return list;
}

TLabel* TEntryColumns::Label(TComponent* Owner, TWinControl* Parent, const char* Name, const std::string& Text,
                             int Top) const
{
    // The label is 16 pixels high and sits LabelDrop below the row's Top. For example, Top 40 with
    // LabelDrop 3 places it at 43.
    return MakeControl<TLabel>(Owner, Parent, Name, Text, LabelLeft, Top + LabelDrop, LabelWidth, 16);
}

TRxSpinEdit* TEntryColumns::Entry(TComponent* Owner, TWinControl* Parent, const char* Name, int Top, int Decimals,
                                  double Increment) const
{
    return MakeSpinEdit(Owner, Parent, Name, EntryLeft, Top, EntryWidth, Decimals, Increment);
}

TComboBox* TEntryColumns::List(TComponent* Owner, TWinControl* Parent, const char* Name, int Top,
                               const std::vector<std::string>& Items, int Index) const
{
    return MakeDropDownList(Owner, Parent, Name, EntryLeft, Top, EntryWidth, Items, Index);
}

TSpeedButton* MakeLatchingButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption, int Tag,
                                 int Group, int Left, int Top, int Width, int Height)
{
    auto* button = MakeControl<TSpeedButton>(Owner, Parent, Name, Caption, Left, Top, Width, Height);
    button->Tag = Tag;
    button->SetGroupIndex(Group);
    // AllowAllUp lets every button of the group be up at once, so a pressed button can be raised
    // again.
    button->AllowAllUp = true;
    return button;
}

void PressLatchingButtonOf(TSpeedButton* Mine, TSpeedButton* Theirs)
{
    // Without a button of its own there is nothing to mirror, so Theirs is not pressed either.
    if (!Mine) return;
    if (Theirs) {
        // The operator's press leaves the button as this one is now, then runs its handler.
        Theirs->SetDown(Mine->GetDown());
        Theirs->Click();
    }
    // This is read after Theirs->Click(), so Mine shows what the handler left behind, not what the
    // press set. With no Theirs, Mine goes up.
    Mine->SetDown(Theirs && Theirs->GetDown());
}

TPanel* MakeOkPanel(TForm* Box, int Left, int Top)
{
    auto* ok = MakeControl<TPanel>(Box, Box, "pnlOk", "OK", Left, Top, 80, 25);
    // The panel is both the default and the cancel control, so Enter and Escape have the same
    // effect.
    Box->DefaultControl = ok;
    Box->CancelControl = ok;
    // The handler captures Box by pointer. The panel is owned by Box and goes when the box goes,
    // so the pointer lives as long as the handler.
    ok->OnClick = [Box](TObject*) {
        if (Box->Modal())
            Box->ModalResult = mrOk;
        else
            Box->Close();
    };
    return ok;
}

void SetUpForm(TForm* Form, const char* Name, const std::string& Caption, TFormStyle Style, TFormBorderStyle Border)
{
    Form->Name = Name;
    Form->SetCaption(Caption);
    Form->SetFormStyle(Style);
    Form->SetBorderStyle(Border);
}

void SetUpInfoBox(TForm* Box, const char* Name, const std::string& Caption, int Width, int Height)
{
    Box->Name = Name;
    Box->SetCaption(Caption);
    Box->SetBorderStyle(bsNone);
    Box->Position = poScreenCenter;
    // The left and top given here are zero; poScreenCenter decides where the box appears.
    Box->SetBounds(0, 0, Width, Height);
}

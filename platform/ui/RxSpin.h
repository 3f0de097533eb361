// Entry fields: the numeric spin edit over a line edit, and the folder edit.
#pragma once
#include <string>
#include "platform/ui/StdCtrls.h"

enum TValueType { vtInteger, vtFloat };

// Numeric entry. Writing Value clamps it into [MinValue, MaxValue] unless the two are
// equal and shows it with Decimal decimals; writing the bounds does not touch the value.
// A range given with SetRange holds even when its ends meet: the field then takes that
// one value, as a window's tie between two fields may ask. Leaving the field brings its
// value into the bounds; when that moves what the operator typed, the field keeps a mark
// with its range until it is next entered.
// Value is read back from the shown text (so rounded to Decimal); text that does not
// parse reads as MinValue. AsInteger is Value truncated. A typed character that cannot
// belong to a number of the field's type is refused as it is typed. Leaving the field
// shows what was typed at the field's decimals; when that is another value than the one
// typed, the mark tells how the field rounds, so no typed value changes unseen.
class TRxSpinEdit : public TWinControl {
public:
    explicit TRxSpinEdit(TComponent* Owner);

    TValueType GetValueType() const { return FValueType; }
    void SetValueType(TValueType Value);
    int GetDecimal() const { return FDecimal; }
    void SetDecimal(int Value);
    // A field whose value is kept as a 32-bit float (an end of a graph's axis): it shows a
    // value with at least Decimal decimals and as many more as that float needs to read
    // back as itself, so a value typed with more decimals stays as it was typed.
    bool GetKeepsFloatDigits() const { return FKeepsFloatDigits; }
    void SetKeepsFloatDigits(bool Value);
    double GetMinValue() const { return FMinValue; }
    void SetMinValue(double Value) { FMinValue = Value; }
    double GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value) { FMaxValue = Value; }
    // Writes both bounds and keeps them from now on even when they are equal (a range of
    // one value). Like the single bounds it leaves the value as it is: a tie between two
    // fields must not move the other field's value behind the operator's back.
    void SetRange(double Min, double Max);
    // Tells the operator, in the field's mark (beside it, or in its window's line where
    // there is no room beside it), the values the field takes: its bounds, or Text where a
    // window's rule says more (a value the program changed, a refusal). The mark stays
    // until the operator next enters the field; the field's tool tip stays its own.
    void TellChanged(const std::string& Text = "");
    // Shows Value (held to the bounds); when that is not the value the field held, as a
    // snap to a value the instrument runs may make it, the change is told as TellChanged
    // tells it.
    void ShowValue(double Value, const std::string& Text = "");
    std::string RangeText() const;
    // "<Min> to <Max>" as the field can show them: rounded inwards at its decimals, so that
    // each end shown is a value the field takes (22.5 to 196.5 at no decimals reads
    // "23 to 196", never "23 to 197").
    std::string BoundsText(double Min, double Max) const;
    // A value as the field writes it.
    std::string ValueText(double Value) const { return Format(Value); }
    // How the field rounds what is typed into it, as its mark tells it.
    std::string RoundingText() const;
    double Increment = 1.0;

    double GetValue() const;
    void SetValue(double Value);
    int AsInteger() const;
    void SetAsInteger(int Value) { SetValue(Value); }

    // One step up or down.
    void StepUp() { SetValue(GetValue() + Increment); }
    void StepDown() { SetValue(GetValue() - Increment); }
    // The up and down arrow buttons (and keys) as the operator presses them: one step,
    // then OnTopClick or OnBottomClick, which may move the value on.
    void UpClick();
    void DownClick();

    TNotifyEvent OnChange;
    TNotifyEvent OnTopClick;
    TNotifyEvent OnBottomClick;

    // Room for the value it holds beside its arrows: a field whose window first shows
    // with "999" cut to "99" shows the operator another number.
    TTextNeed TextNeed() const override;

protected:
    void ApplyCaption() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void DoExit() override;
    void Resize() override;

private:
    void MakeShownParts();
    void ShowCaption();
    void PlaceArrows();
    double Clamp(double Value) const;
    int Decimals() const;
    std::string Format(double Value) const;
    std::string Shown(double Value) const;
    // Value as the field shows it, moved inwards by its last decimal where that shown value
    // would lie outside [Min, Max].
    double Inward(double Value, double Min, double Max) const;
    TValueType FValueType = vtInteger;
    int FDecimal = 2;
    bool FKeepsFloatDigits = false;
    double FMinValue = 0, FMaxValue = 0;
    bool FRangeHolds = false;
    bool FUpdating = false;
    bool FShownPartsPending = true;
};

// A folder name with a button that lets the operator pick the folder.
class TDirectoryEdit : public TEdit {
public:
    explicit TDirectoryEdit(TComponent* Owner);
    std::string InitialDir;
    std::string DialogTitle = "Select directory";
    // Runs the folder choice as the button does; true when a folder was chosen.
    bool DoClick();
};

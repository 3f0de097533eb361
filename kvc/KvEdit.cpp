/*
 * A flat edit that paints its own border rings in the non-client area, and a typed edit built on
 * it that takes decimal, hexadecimal, float or free text. The flat edit's focus, hover and enabled
 * state decide which colours DrawBorder uses, and the result is copied to the window on
 * WM_NCPAINT. In the typed edit, each keystroke passes through FilterTypedKey; Enter or leaving
 * the edit calls DoEnterValue. DoEnterValue reads the text (falling back to DefaultValue), clamps
 * it to Min..Max, writes it back through SetValueInt or SetValueFloat, which fire OnEnterValue,
 * and reports a moved value beside the edit. The up and down arrows step the value by Increment.
 */
#include "kvc/KvEdit.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/ui/EntryMark.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"
#include "platform/base/Strings.h"

namespace KVC {

namespace {

// Border width in pixels: one outer ring in the border colour and two inner rings in the fill.
// WM_NCCALCSIZE takes it off each side of the client area, and NewAdjustHeight adds it twice.
constexpr int BorderRings = 3;

// Extra characters each numeric type takes besides the digits and the editing keys.
struct TTypeKeys {
    TTypeValue Type;
    const char* Letters;
    bool Separator;
};

// InTypeSet searches this table by type; a type with no row gets only the keys InTypeSet allows
// for every type.
const TTypeKeys TypeKeys[] = {
    {tvDecimal, "", false},
    {tvHexadecimal, "abcdefABCDEF", false},
    {tvFloat, "eE", true},
};

bool IsExponent(char C) { return C == 'e' || C == 'E'; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Typed-entry helpers

int TypedTruncToInt(double Value)
{
    // NaN gives 0 and values beyond int saturate, so a cast of an out-of-range double never
    // happens; e.g. 3e10 gives INT_MAX and -2.7 gives -2.
    if (std::isnan(Value)) return 0;
    if (Value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (Value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(Value));
}

// Shows the 32-bit pattern, so -1 gives "FFFFFFFF" and 255 gives "FF"; the do-while yields "0" for
// zero.
std::string TypedHexText(int Value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::uint32_t v = static_cast<std::uint32_t>(Value);
    std::string text;
    do {
        text.insert(text.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return text;
}

// strtoull skips spaces, takes a sign and an optional 0x, and stops at the first non-hex
// character, so text with no hex digits gives 0. A '-' inside the part it read means it negated
// modulo 2^64, and the low 32 bits keep the pattern ("-1" gives -1). Positive values cap at
// 0xFFFFFFFF, which reads as -1.
int TypedHexValue(const std::string& Text)
{
    const char* start = Text.c_str();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 16);
    const bool negative = Text.find('-') != std::string::npos && Text.find('-') < static_cast<size_t>(end - start);
    if (negative) return static_cast<int>(static_cast<std::uint32_t>(value));
    return static_cast<int>(static_cast<std::uint32_t>(std::min<unsigned long long>(value, 0xFFFFFFFFull)));
}

// from_chars takes '-' but not '+', so one leading '+' is skipped here and "+-5" is refused.
// Empty, partly numeric or out-of-range text returns false and leaves Value untouched.
bool TypedParseInt(const std::string& Text, int& Value)
{
    const std::string text = Trim(Text);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return false;
    Value = value;
    return true;
}

// ---------------------------------------------------------------------------------------
// TKvCustomFlatEdit

TKvCustomFlatEdit::TKvCustomFlatEdit(TComponent* Owner) : TCustomEdit(Owner)
{
    SetBounds(0, 0, 121, 19);
    // Applies the border inset to the client area from the start.
    RecalcNonClient();
}

// Index 0 is the focused colour, 1 the border, anything else the flat colour; SetColors ignores
// indexes outside 0..2.
TColor TKvCustomFlatEdit::GetColors(int Index) const
{
    switch (Index) {
    case 0:
        return FColorFocused;
    case 1:
        return FColorBorder;
    default:
        return FColorFlat;
    }
}

void TKvCustomFlatEdit::SetColors(int Index, TColor Value)
{
    switch (Index) {
    case 0:
        FColorFocused = Value;
        break;
    case 1:
        FColorBorder = Value;
        break;
    case 2:
        FColorFlat = Value;
        // An explicit flat colour stops CM_PARENTCOLORCHANGED from replacing it with the parent's.
        ParentColor = false;
        break;
    default:
        return;
    }
    RedrawBorder();
}

void TKvCustomFlatEdit::Loaded()
{
    TCustomEdit::Loaded();
    NewAdjustHeight();
}

void TKvCustomFlatEdit::NewAdjustHeight()
{
    // The 1x1 bitmap only lends a canvas to measure the font; e.g. a text height of 13 gives 13 +
    // 6 = 19, the default height.
    TBitmap screen;
    screen.SetSize(1, 1);
    screen.Canvas()->Font()->Assign(*Font());
    SetHeight(screen.Canvas()->TextHeight("0") + 2 * BorderRings);
}

void TKvCustomFlatEdit::DrawBorder()
{
    // Focus or hover picks the focused colour. The fill also becomes the control's background, so
    // the client area matches the inner rings.
    const bool highlighted = FFocused || FMouseInControl;
    const TColor fill = highlighted ? FColorFocused : FColorFlat;
    // A disabled edit keeps the colour it was given when it was disabled.
    if (GetEnabled() && GetColor() != fill) SetColor(fill);
    const TRect window = WindowRect();
    // Drawn offscreen at window size; WM_NCPAINT copies the buffer out, and RedrawBorder asks for
    // a non-client repaint.
    TCanvas* canvas = FBorder.Begin(window.Width(), window.Height());
    TRect ring = window;
    canvas->Brush()->SetColor(FColorBorder);
    canvas->FrameRect(ring);
    canvas->Brush()->SetColor(fill);
    // FrameRect paints with the brush: the outer ring in the border colour, then each inner ring
    // one pixel further in with the fill.
    for (int i = 1; i < BorderRings; ++i) {
        InflateRect(ring, -1, -1);
        canvas->FrameRect(ring);
    }
}

void TKvCustomFlatEdit::RedrawBorder()
{
    DrawBorder();
    RedrawNonClient();
}

void TKvCustomFlatEdit::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        // LParam points at the proposed client rectangle; returning here skips the default
        // calculation.
        auto* client = reinterpret_cast<TRect*>(Message.LParam);
        InflateRect(*client, -BorderRings, -BorderRings);
        return;
    }
    case WM_NCPAINT:
        DrawBorder();
        FBorder.CopyTo(NonClientCanvas());
        return;
    case CM_PARENTCOLORCHANGED:
        if (ParentColor && GetParent()) FColorFlat = GetParent()->GetColor();
        RedrawBorder();
        return;
    default:
        break;
    }
    // Focus, enabling, font and mouse messages are handled after the default handler has updated
    // the control.
    TCustomEdit::WndProc(Message);
    switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FFocused = Message.Msg == WM_SETFOCUS;
        RedrawBorder();
        break;
    case CM_ENABLEDCHANGED:
        if (GetEnabled()) {
            SetColor(FSavedColor);
        } else {
            FSavedColor = GetColor();
            SetColor(clBtnFace);
        }
        break;
    case CM_FONTCHANGED:
        // Only font changes that arrive while loading refit the height; later ones leave it as it
        // is.
        if (Loading()) NewAdjustHeight();
        break;
    case CM_MOUSEENTER:
        // The mouse passing over a window in the background lights nothing up.
        if (Screen && Screen->ActiveForm()) {
            FMouseInControl = true;
            RedrawBorder();
        }
        break;
    case CM_MOUSELEAVE:
        FMouseInControl = false;
        RedrawBorder();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------
// TKvEdit

TKvEdit::TKvEdit(TComponent* Owner) : TKvFlatEdit(Owner), FDecimalSeparator(SystemDecimalSeparator())
{
    SetDecimalSeparator(FDecimalSeparator);
}

void TKvEdit::SetTypeValue(TTypeValue Value)
{
    // Changing the type or the sign rule clears the text, except while loading, when the streamed
    // text must survive.
    if (Value == FTypeValue) return;
    FTypeValue = Value;
    if (!Loading()) SetText("");
}

void TKvEdit::SetSigned(bool Value)
{
    if (Value == FSigned) return;
    FSigned = Value;
    if (!Loading()) SetText("");
}

// A text that does not convert reads as DefaultValue (0 when that does not convert either),
// so a stray entry never stops the program.
int TKvEdit::DefaultInt() const
{
    int value = 0;
    // TypedHexValue never fails, so non-hex DefaultValue text gives 0 that way.
    if (FTypeValue == tvHexadecimal) return TypedHexValue(DefaultValue);
    return TypedParseInt(DefaultValue, value) ? value : 0;
}

double TKvEdit::DefaultFloat() const
{
    double value = 0;
    return TryStrToFloat(DefaultValue, value) ? value : 0;
}

int TKvEdit::GetValueInt() const
{
    switch (FTypeValue) {
    case tvDecimal: {
        int value = 0;
        // Unreadable or out-of-range decimal text falls back to DefaultInt; hexadecimal text never
        // falls back.
        return TypedParseInt(GetText(), value) ? value : DefaultInt();
    }
    case tvHexadecimal:
        return TypedHexValue(GetText());
    case tvFloat:
        return TypedTruncToInt(GetValueFloat());
    default:
        return 0;
    }
}

double TKvEdit::GetValueFloat() const
{
    switch (FTypeValue) {
    case tvFloat: {
        double value = 0;
        return TryStrToFloat(GetText(), value) ? value : DefaultFloat();
    }
    case tvDecimal:
    case tvHexadecimal:
        // Each branch switches on the type, so the float and int getters never call each other in
        // a loop.
        return GetValueInt();
    default:
        return 0;
    }
}

bool TKvEdit::CheckValueRange(int& Value) const
{
    // Equal bounds mean no range; the value stays as it is. Bounds are doubles, truncated toward
    // zero when they clamp an int.
    if (Min == Max) return false;
    if (Value < Min) {
        Value = TypedTruncToInt(Min);
        return true;
    }
    if (Value > Max) {
        Value = TypedTruncToInt(Max);
        return true;
    }
    return false;
}

bool TKvEdit::CheckValueRange(double& Value) const
{
    if (Min == Max) return false;
    if (Value < Min) {
        Value = Min;
        return true;
    }
    if (Value > Max) {
        Value = Max;
        return true;
    }
    return false;
}

void TKvEdit::InitInt(int Value)
{
    // Initialising clamps and shows the value without OnEnterValue or a range notice.
    CheckValueRange(Value);
    SetText(FTypeValue == tvHexadecimal ? TypedHexText(Value) : std::to_string(Value));
}

void TKvEdit::SetValueInt(int Value)
{
    InitInt(Value);
    if (OnEnterValue) OnEnterValue(this);
}

void TKvEdit::InitFloat(double Value)
{
    // A bound that lies between two shown values is shown rounded inwards, so the value
    // read back from the text stays within the range the edit holds.
    CheckValueRange(Value);
    if (Min != Max && (FloatFormat == ffFixed || FloatFormat == ffNumber))
        Value = InwardAtDecimals(Value, Min, Max, FloatDigits);
    // A hexadecimal edit given a double shows its truncated int pattern.
    if (FTypeValue == tvHexadecimal)
        SetText(TypedHexText(TypedTruncToInt(Value)));
    else
        SetText(FloatToStrF(Value, FloatFormat, FloatPrecision, FloatDigits));
}

void TKvEdit::SetValueFloat(double Value)
{
    InitFloat(Value);
    if (OnEnterValue) OnEnterValue(this);
}

int TKvEdit::IsPresentChar(char C) const
{
    // 1-based position of the first match, 0 when absent; e.g. '.' in "1.5" gives 2.
    const size_t at = GetText().find(C);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

void TKvEdit::DoEnterValue()
{
    // Only edited text is confirmed; clearing Modified at the end stops Enter followed by leaving
    // from confirming twice.
    if (!GetModified()) return;
    if (FTypeValue != tvString) {
        if (GetText().empty()) SetText(DefaultValue.empty() ? "0" : DefaultValue);
        // The range that moves a typed value is told beside the edit until it is next
        // entered: the operator sees another value than the one typed, and why.
        bool moved = false;
        // True throughout the write-back, including while OnEnterValue runs for a confirmed entry.
        FConfirming = true;
        if (FTypeValue == tvFloat) {
            double value = GetValueFloat();
            moved = CheckValueRange(value);
            SetValueFloat(value);
        } else {
            int value = GetValueInt();
            moved = CheckValueRange(value);
            SetValueInt(value);
        }
        FConfirming = false;
        // With no text given, TellChanged shows RangeText.
        if (moved) TellChanged();
    }
    SetModified(false);
}

void TKvEdit::TellChanged(const std::string& Text) { MarkChangedEntry(this, Text.empty() ? RangeText() : Text); }

std::string TKvEdit::RangeText() const
{
    // Integer types show the bounds with no decimals, fixed and number formats with FloatDigits,
    // and other formats as two bounds joined by " to ".
    if (FTypeValue != tvFloat) return "Range: " + BoundsAtDecimals(Min, Max, 0);
    if (FloatFormat == ffFixed || FloatFormat == ffNumber) return "Range: " + BoundsAtDecimals(Min, Max, FloatDigits);
    return "Range: " + FloatToStrF(Min, FloatFormat, FloatPrecision, FloatDigits) + " to " +
           FloatToStrF(Max, FloatFormat, FloatPrecision, FloatDigits);
}

void TKvEdit::DoExit()
{
    TKvFlatEdit::DoExit();
    DoEnterValue();
}

namespace {
bool InTypeSet(char Key, TTypeValue Type, bool Signed, char DecimalSeparator)
{
    // Digits, backspace, tab, Enter and Escape pass for every type, and '-' for signed edits; then
    // come the type's letters, and the separator for floats.
    if (Key >= '0' && Key <= '9') return true;
    if (Key == '\b' || Key == '\t' || Key == '\r' || Key == '\x1B') return true;
    if (Key == '-' && Signed) return true;
    for (const TTypeKeys& keys : TypeKeys) {
        if (keys.Type != Type) continue;
        if (Key != 0 && std::string(keys.Letters).find(Key) != std::string::npos) return true;
        if (keys.Separator && Key == DecimalSeparator) return true;
    }
    return false;
}
}  // namespace

// Returns the character to insert, possibly replaced, or 0 to drop the key; Caret is the selection
// start.
char FilterTypedKey(char Key, const std::string& Text, int Caret, TTypeValue Type, bool Signed, char DecimalSeparator)
{
    const bool isFloat = Type == tvFloat;
    // Either '.' or ',' becomes the edit's separator; e.g. ',' typed into "12" of a float edit
    // with '.' inserts '.'. It is refused after the exponent.
    if (Key == '.' || Key == ',') {
        // Integers have no fraction: a separator would only make the text unreadable.
        if (!isFloat || Text.find(DecimalSeparator) != std::string::npos) return 0;
        const size_t exponent = Text.find_first_of("eE");
        if (exponent != std::string::npos && Caret > static_cast<int>(exponent)) return 0;
        return DecimalSeparator;
    }
    // In a hexadecimal edit "e" is a digit, so only the float takes exponent and sign rules.
    if (isFloat && IsExponent(Key) && (Text.find_first_of("eE") != std::string::npos || Caret == 0)) return 0;
    // Past the first position, a sign goes in only right after a float exponent and not before the
    // same sign; e.g. '-' typed between "1e" and "5" gives "1e-5". At position 0, InTypeSet takes
    // '-' only for signed edits and never '+'.
    if ((Key == '-' || Key == '+') && Caret != 0) {
        if (!isFloat) return 0;
        const size_t at = static_cast<size_t>(Caret);
        const bool afterExponent = at <= Text.size() && IsExponent(Text[at - 1]);
        const bool repeated = at < Text.size() && Text[at] == Key;
        return afterExponent && !repeated ? Key : 0;
    }
    return InTypeSet(Key, Type, Signed, DecimalSeparator) ? Key : 0;
}

void TKvEdit::KeyPress(char& Key)
{
    // Ctrl combinations are editing commands (copy, paste, ...), never entries.
    if (GetKeyState(VK_CONTROL) < 0) {
        TKvFlatEdit::KeyPress(Key);
        return;
    }
    // Free-text edits pass every key unfiltered.
    if (FTypeValue != tvString)
        Key = FilterTypedKey(Key, GetText(), GetSelStart(), FTypeValue, FSigned, FDecimalSeparator);
    // Enter confirms, selects the text, and still goes on to the base handler.
    if (Key == '\r') {
        DoEnterValue();
        SelectAll();
    }
    TKvFlatEdit::KeyPress(Key);
}

void TKvEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key != VK_UP && Key != VK_DOWN) {
        TKvFlatEdit::KeyDown(Key, Shift);
        return;
    }
    // Integer types truncate the sum with saturation; e.g. Increment 1 on hexadecimal "FF" gives
    // 256, shown as "100".
    const double step = Key == VK_UP ? Increment : -Increment;
    // The edit's own handling of the arrow would move the caret again.
    Key = 0;
    // A zero Increment swallows the arrow without changing the value.
    if (step == 0) return;
    if (FTypeValue == tvDecimal || FTypeValue == tvHexadecimal)
        SetValueInt(TypedTruncToInt(GetValueInt() + step));
    else if (FTypeValue == tvFloat)
        SetValueFloat(GetValueFloat() + step);
    // Stepping fires OnEnterValue through the setters but shows no range notice.
    SetSelStart(0);
}

}  // namespace KVC

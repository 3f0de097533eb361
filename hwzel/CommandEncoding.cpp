/*
 * Turns the text after a command word into device values and packet payloads. GetValueText cuts a
 * line's value text, and TrimmedValueText with the Read*Value readers turns it into numbers;
 * converted values pass through the caller's TConversionRequest. EncodeWordLine picks, by the
 * word's action, which reader runs and formats up to two payloads into a TWordEncoding. For script
 * lines, IsWholeValue, ValueTextFault and ScriptLineShapeFault judge a value's shape, and
 * ScriptFaultText turns the fault found into the message shown when the script stops.
 */
#include "hwzel/CommandEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include "hwzel/Values.h"
#include "hwzel/hwzel.h"
#include "platform/kvcls/kvcls.h"

std::string GetValueText(const std::string& Line, int Position, const std::string& Word)
{
    std::size_t WordLength = Word.size();
    // Only the "=" is dropped from the length. For "SPEED=12" at position 1, At is 1 + 5 = 6,
    // which lands on "1"; for "MOVE 12" at position 1, At is 5, which also lands on "1".
    if (WordLength > 0 && Word.back() == '=') --WordLength;
    // The 1-based position p + n + 1 is the 0-based index p + n.
    const std::size_t At = static_cast<std::size_t>(Position > 0 ? Position : 1) + WordLength;
    // A position at or past the line's end gives empty text, which the readers treat as a missing
    // value.
    std::string Text = At < Line.size() ? Line.substr(At) : std::string();
    if (!Text.empty() && Text.back() == '\r') Text.pop_back();
    return Text;
}

std::string TrimmedValueText(const std::string& Text)
{
    static constexpr const char* Blanks = " \t\r\n";
    const std::size_t Begin = Text.find_first_not_of(Blanks);
    // Text of blanks alone trims to empty.
    if (Begin == std::string::npos) return {};
    return Text.substr(Begin, Text.find_last_not_of(Blanks) + 1 - Begin);
}

bool ReadHexValue(const std::string& Text, std::uint32_t& Value)
{
    // Emptiness is the only check here; whatever HexToUInt32 makes of the text is taken as it
    // stands.
    if (Text.empty()) return false;
    Value = HexToUInt32(Text);
    return true;
}

bool ReadIntegerValue(const std::string& Text, std::int32_t& Value)
{
    try {
        // StrToInt signals bad text with EIntegerError, which becomes false; Value is then left as
        // it was.
        Value = StrToInt(TrimmedValueText(Text));
        return true;
    } catch (const EIntegerError&) {
        return false;
    }
}

bool ReadNumberValue(const std::string& Text, double& Value)
{
    const std::string Number = TrimmedValueText(Text);
    // Empty text is refused here, so it never reaches ConvertString2Float.
    if (Number.empty()) return false;
    try {
        Value = ConvertString2Float(Number);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

TValueRead ReadConvertedValue(const std::string& Text, std::uint32_t Code, double& Value, std::int32_t& DeviceValue,
                              const TConversionRequest& Request, double* Answered)
{
    // Code 0 is the hexadecimal path: Value is not touched and no request is made.
    if (Code == 0) {
        std::uint32_t Hex = 0;
        if (!ReadHexValue(Text, Hex)) return TValueRead::DecodeError;
        DeviceValue = static_cast<std::int32_t>(Hex);
        return TValueRead::Read;
    }
    if (!ReadNumberValue(Text, Value)) return TValueRead::DecodeError;
    // The request gets its own copy: the answer belongs to the number as it was read.
    double Asked = Value;
    // Without a Request the answer is 0, and the refusal test still decides on it.
    const std::int64_t Answer = Request ? Request(Code, &Asked) : 0;
    if (IsConversionRefused(static_cast<LRESULT>(Answer))) return TValueRead::Refused;
    // The refusal test comes first, so only an accepted answer is narrowed to 32 bits.
    DeviceValue = static_cast<std::int32_t>(Answer);
    // Asked may have been changed by the Request, so Answered can differ from Value.
    if (Answered) *Answered = Asked;
    return TValueRead::Read;
}

bool ConvertValue(const std::string& Text, std::uint32_t Code, double& Value, std::int32_t& DeviceValue,
                  const TConversionRequest& Request)
{
    // DecodeError and Refused both come out as false.
    return ReadConvertedValue(Text, Code, Value, DeviceValue, Request) == TValueRead::Read;
}

namespace {

bool IsHexText(const std::string& Text)
{
    // One leading "-" is allowed, but "-" alone is not a value; "-1F" passes and "1 F" fails.
    std::size_t i = !Text.empty() && Text[0] == '-' ? 1 : 0;
    if (i >= Text.size()) return false;
    for (; i < Text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(Text[i]))) return false;
    return true;
}

}  // namespace

bool IsWholeValue(const std::string& Text, TValueForm Form)
{
    const std::string Value = TrimmedValueText(Text);
    // A blank value counts as whole only for words that take nothing or take free text.
    if (Value.empty()) return Form == TValueForm::None || Form == TValueForm::Text;
    switch (Form) {
    case TValueForm::None:
        return false;
    case TValueForm::Hex:
        return IsHexText(Value);
    case TValueForm::Integer: {
        std::int32_t Integer = 0;
        return ReadIntegerValue(Value, Integer);
    }
    // A converted value is checked as a plain number only; no conversion request is made here.
    case TValueForm::Converted:
    case TValueForm::Number: {
        double Number = 0;
        return ReadNumberValue(Value, Number);
    }
    case TValueForm::Text:
        return true;
    }
    return false;
}

bool IsWholeWordAt(const std::string& Upper, std::size_t At, const std::string& Word)
{
    // A graphic character is printable ASCII other than the space.
    const auto Graphic = [](char C) {
        const unsigned char U = static_cast<unsigned char>(C);
        return U >= 33 && U <= 126;
    };
    if (Word.empty() || Upper.compare(At, Word.size(), Word) != 0) return false;
    const std::size_t End = At + Word.size();
    const bool StartsWord = At == 0 || !Graphic(Upper[At - 1]);
    // A word ending in "=" needs no boundary after it, so "SPEED=5" matches. "MOVEX" does not
    // match "MOVE", because "X" is graphic.
    const bool EndsWord = End == Upper.size() || Word.back() == '=' || !Graphic(Upper[End]);
    return StartsWord && EndsWord;
}

bool ReadRepeatCount(const std::string& Line, int Position, std::int32_t& Count)
{
    // The 1-based position minus one is the word's index, and 7 skips "REPEAT" and one separator:
    // "REPEAT 5" at position 1 reads from index 7, which is "5".
    const std::size_t CountAt = static_cast<std::size_t>(Position > 0 ? Position - 1 : 0) + 7;
    const std::string CountText = CountAt < Line.size() ? Line.substr(CountAt) : std::string();
    // Blanks or nothing after REPEAT is taken as an endless cycle, not as a fault.
    if (TrimmedValueText(CountText).empty()) {
        Count = EndlessRepeatCount;
        return true;
    }
    return ReadIntegerValue(CountText, Count);
}

TScriptFault ScriptLineShapeFault(const TZelWord& Word, const std::string& Value)
{
    // Whether the word is allowed in scripts is checked before its value.
    if (!ScriptTakesWord(Word)) return TScriptFault::NotForScripts;
    // A word without a value takes nothing after it; a hexadecimal value is its digits
    // alone (a direct line reads what it can, a script line is read whole).
    if (Word.Form == TValueForm::None || (Word.Form == TValueForm::Hex && Word.Action != TWordAction::ClbCoeff)) {
        if (IsWholeValue(Value, Word.Form)) return TScriptFault::None;
        // A word without a value fails only by having text after it; a hexadecimal value is sorted
        // into missing, extra or unreadable.
        return Word.Form == TValueForm::None ? TScriptFault::ValueExtra : ValueTextFault(Value, Word.Form);
    }
    return TScriptFault::None;
}

TScriptFault ValueTextFault(const std::string& Text, TValueForm Form)
{
    const std::string Value = TrimmedValueText(Text);
    if (Value.empty()) return TScriptFault::ValueMissing;
    // The part before the first inner blank decides: for Integer, "12 34" gives ValueExtra and "zz
    // 1" gives ValueUnreadable.
    const std::size_t Gap = Value.find_first_of(" \t");
    if (Gap != std::string::npos && IsWholeValue(Value.substr(0, Gap), Form)) return TScriptFault::ValueExtra;
    return TScriptFault::ValueUnreadable;
}

std::string ScriptFaultText(TScriptFault Fault, int LineIndex, const std::string& Line, bool Connected)
{
    struct TWords {
        TScriptFault Fault;
        const char* What;
        const char* More;
    };
    static const TWords Words[] = {
        {TScriptFault::UnknownWord, "No script word", "The line must begin with a script word."},
        {TScriptFault::ValueMissing, "Value missing", "The word needs a value."},
        {TScriptFault::ValueExtra, "Extra value", "The word takes one value, or none."},
        {TScriptFault::ValueUnreadable, "Value not readable", "The value is not a number the word takes."},
        {TScriptFault::CountNotNumber, "Count is no number",
         "REPEAT takes a whole number, or nothing to repeat without end."},
        {TScriptFault::CyclesTooDeep, "Cycles nested too deep", "Cycles nest at most 8 deep."},
        {TScriptFault::NoCycleOpen, "ENDREPEAT without REPEAT", "No cycle is open here."},
        {TScriptFault::NotForScripts, "Not a script word", "The program alone uses this word."},
        {TScriptFault::ValueRefused, "Value out of range", nullptr},
        {TScriptFault::CommandError, "Command error", nullptr},
        {TScriptFault::NotCarriedOut, "Line not carried out", nullptr},
    };
    std::string Shown = Line;
    while (!Shown.empty() && (Shown.back() == '\r' || Shown.back() == '\n')) Shown.pop_back();
    // A fault with no entry, such as None, falls back to the first entry's texts.
    const TWords* Found = &Words[0];
    for (const TWords& W : Words)
        if (W.Fault == Fault) Found = &W;
    std::string Text =
        std::string(Found->What) + ", the script stops: " + Shown + " (line " + std::to_string(LineIndex + 1) + ")";
    if (Found->More) Text += std::string("\n") + Found->More;
    // Only NotCarriedOut adds a line that depends on whether the device is connected.
    if (Fault == TScriptFault::NotCarriedOut)
        Text += Connected ? "\nThe device did not confirm the line." : "\nThe device is not connected.";
    return Text;
}

bool ReadClbCoeffValues(const std::string& Line, int Position, const std::string& Word, std::uint32_t Values[4])
{
    constexpr std::size_t PieceLength = 8;
    // The first value starts after the word and its separator; blanks before it do not
    // shift the places of the four.
    std::size_t At = static_cast<std::size_t>(Position > 0 ? Position - 1 : 0) + Word.size();
    // If only blanks follow, npos is clamped to the line's size, every piece comes out empty and
    // the read fails.
    At = std::min(Line.find_first_not_of(" \t", At), Line.size());
    // The pieces are eight characters apart plus one separator: a first value at index 10 puts the
    // others at 19, 28 and 37.
    for (int i = 0; i < 4; ++i, At += PieceLength + 1) {
        std::string Piece = At < Line.size() ? Line.substr(At, PieceLength) : std::string();
        if (!Piece.empty() && Piece.back() == '\r') Piece.pop_back();
        if (!ReadHexValue(Piece, Values[i])) return false;
    }
    return true;
}

bool ReadRecordAddress(const std::string& Text, std::uintptr_t& Address)
{
    constexpr std::size_t LeastLength = 8;
    // The length is checked on the raw text, before leading blanks are skipped.
    if (Text.size() < LeastLength) return false;
    std::size_t i = 0;
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    std::uint64_t Value = 0;
    int Significant = 0;
    for (; i < Text.size() && std::isxdigit(static_cast<unsigned char>(Text[i])); ++i) {
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        const unsigned Digit = std::isdigit(C) ? C - '0' : static_cast<unsigned>(std::toupper(C) - 'A' + 10);
        // Leading zeros are not counted, so only digits from the first non-zero one on count
        // toward the limit of twice the pointer size.
        if (Value != 0 || Digit != 0) ++Significant;
        // An address that does not fit is no address: better no prognosis than a write
        // to a place the program never offered.
        if (Significant > static_cast<int>(sizeof(std::uintptr_t) * 2)) return false;
        // Reading stops at the first non-hex character, so text after the digits is ignored.
        Value = Value * 16 + Digit;
    }
    Address = static_cast<std::uintptr_t>(Value);
    return true;
}

namespace {

void AddValuePayload(TWordEncoding& Result, std::uint8_t Group, std::uint8_t Item, std::uint32_t Value)
{
    // Count is raised after use; EncodeWordLine adds at most two payloads, which matches the two
    // slots.
    const int i = Result.Count++;
    Result.Lengths[i] = FormatValuePayload(Result.Payloads[i], sizeof Result.Payloads[i], Group, Item, Value);
}

void AddBarePayload(TWordEncoding& Result, std::uint8_t Group, std::uint8_t Item)
{
    const int i = Result.Count++;
    Result.Lengths[i] = FormatBarePayload(Result.Payloads[i], sizeof Result.Payloads[i], Group, Item);
}

// Reads the value of a word in its form into a device value.
TValueRead ReadWordValue(const TZelWord& Word, const std::string& Line, int Position, bool Script,
                         const TConversionRequest& Request, double& Value, double& Answered, std::uint32_t& DeviceValue)
{
    const std::string Text = GetValueText(Line, Position, Word.Word);
    switch (Word.Form) {
    case TValueForm::Hex:
        return ReadHexValue(Text, DeviceValue) ? TValueRead::Read : TValueRead::DecodeError;
    case TValueForm::Integer: {
        std::int32_t Integer = 0;
        if (!ReadIntegerValue(Text, Integer)) return TValueRead::DecodeError;
        DeviceValue = static_cast<std::uint32_t>(Integer);
        return TValueRead::Read;
    }
    case TValueForm::Converted: {
        std::int32_t Device = 0;
        // A direct line passes code 0, so its converted value is read as hexadecimal with no
        // request.
        const TValueRead Read = ReadConvertedValue(Text, Script ? Word.Code : 0, Value, Device, Request, &Answered);
        if (Read == TValueRead::Read) DeviceValue = static_cast<std::uint32_t>(Device);
        return Read;
    }
    default:
        // Words whose form is None, Number or Text send 0 and always count as read.
        DeviceValue = 0;
        return TValueRead::Read;
    }
}

}  // namespace

void FollowDispenser(const TZelWord& Word, const TWordEncoding& Encoded, bool& Doser)
{
    // The last eight characters of the first payload are read as hexadecimal, and Doser becomes
    // whether they are zero.
    if (Encoded.Read && NamesDispenser(Word) && Encoded.Count > 0 && Encoded.Lengths[0] >= 8)
        Doser = std::strtoul(Encoded.Payloads[0] + Encoded.Lengths[0] - 8, nullptr, 16) == 0;
}

TWordEncoding EncodeWordLine(const TZelWord& Word, const std::string& Line, int Position, bool Script,
                             const TConversionRequest& Request)
{
    TWordEncoding Result;
    std::uint32_t DeviceValue = 0;
    switch (Word.Action) {
    case TWordAction::Setter:
    case TWordAction::Move:
    case TWordAction::Bare:
    case TWordAction::LevelOnly:
    case TWordAction::MoveToPressure: {
        const TValueRead Read =
            ReadWordValue(Word, Line, Position, Script, Request, Result.Value, Result.Answered, DeviceValue);
        // Exactly one of the three flags is set.
        Result.Read = Read == TValueRead::Read;
        Result.DecodeError = Read == TValueRead::DecodeError;
        Result.Refused = Read == TValueRead::Refused;
        if (!Result.Read) return Result;
        // LevelOnly reads and checks its value but builds no payload.
        if (Word.Action == TWordAction::LevelOnly) return Result;
        AddValuePayload(Result, Word.Group, Word.Item, DeviceValue);
        // MoveToPressure sends its value first, then a bare process packet.
        if (Word.Action == TWordAction::MoveToPressure)
            AddBarePayload(Result, ZelPacket::GroupProcess, ZelPacket::ItemMoveToPressure);
        return Result;
    }
    case TWordAction::ValueQuery:
    case TWordAction::FourQuery:
    case TWordAction::TextQuery:
    case TWordAction::Process:
        // Words without a value are always read and send one bare payload.
        Result.Read = true;
        AddBarePayload(Result, Word.Group, Word.Item);
        return Result;
    case TWordAction::ClbCoeff: {
        std::uint32_t Values[4] = {};
        Result.Read = ReadClbCoeffValues(Line, Position, Word.Word, Values);
        // A failed coefficient read sets both DecodeError and TypeMismatch.
        Result.DecodeError = Result.TypeMismatch = !Result.Read;
        if (!Result.Read) return Result;
        const int i = Result.Count++;
        Result.Lengths[i] =
            FormatFourPayload(Result.Payloads[i], sizeof Result.Payloads[i], Word.Group, Word.Item, Values);
        return Result;
    }
    // Other actions come back unread, with no payloads.
    default:
        return Result;
    }
}

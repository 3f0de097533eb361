#include "hwzel/ScriptCheck.h"

#include <cstring>
#include "hwzel/ZelCommandTable.h"

namespace {

std::string UpperCased(const std::string& Text)
{
    std::string Result = Text;
    for (char& C : Result)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return Result;
}

// The words upper-cased, in match order (the order the sender thread registers them).
const std::vector<std::string>& UpperWords()
{
    static const std::vector<std::string> Words = [] {
        std::vector<std::string> Result;
        for (const TZelWord& Word : ZelWords) Result.push_back(UpperCased(Word.Word));
        return Result;
    }();
    return Words;
}

// The word a script line begins with, as the runner finds it: the first of the table
// that stands as a whole word at the line's first non-blank character.
const TZelWord* ScriptLineWord(const std::string& Upper, std::size_t Begin)
{
    const std::vector<std::string>& Words = UpperWords();
    for (std::size_t i = 0; i < Words.size(); ++i)
        if (IsWholeWordAt(Upper, Begin, Words[i])) return &ZelWords[i];
    return nullptr;
}

bool Named(const TZelWord& Word, const char* Name) { return std::strcmp(Word.Word, Name) == 0; }

}  // namespace

TScriptCheck::TScriptCheck(TConversionRequest Request, bool Doser) : FRequest(std::move(Request)), FDoser(Doser)
{
    FCachedRequest = [this](std::uint32_t Code, double* Value) { return Ask(Code, Value); };
}

std::int64_t TScriptCheck::Ask(std::uint32_t Code, double* Value)
{
    if (!Value) return FRequest ? FRequest(Code, Value) : 0;
    const auto Key = std::make_pair(Code, *Value);
    if (const auto Known = FAnswers.find(Key); Known != FAnswers.end()) {
        *Value = Known->second.second;
        return Known->second.first;
    }
    const std::int64_t Answer = FRequest ? FRequest(Code, Value) : 0;
    FAnswers.emplace(Key, std::make_pair(Answer, *Value));
    return Answer;
}

TScriptVerdict TScriptCheck::Judge(const TScriptStrings& Lines, const std::function<bool()>& MayGoOn)
{
    TScriptVerdict Verdict;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        if (MayGoOn && !MayGoOn()) {
            Verdict.Whole = false;
            Verdict.Line = i;
            return Verdict;
        }
        const TScriptFault Fault = JudgeLine(Lines[i]);
        if (Fault != TScriptFault::None) {
            Verdict.Fault = Fault;
            Verdict.Line = i;
            return Verdict;
        }
    }
    return Verdict;
}

TScriptFault TScriptCheck::JudgeLine(const std::string& Line)
{
    const std::string Upper = UpperCased(Line);
    const std::size_t Begin = Upper.find_first_not_of(" \t\r\n");
    // A blank line does nothing.
    if (Begin == std::string::npos) return TScriptFault::None;
    const TZelWord* Word = ScriptLineWord(Upper, Begin);
    if (!Word) return TScriptFault::UnknownWord;
    const int Position = static_cast<int>(Begin) + 1;
    if (Word->Action == TWordAction::Cycle) return JudgeCycle(*Word, Line, Position);
    const std::string Value = GetValueText(Line, Position, Word->Word);
    if (const TScriptFault Shape = ScriptLineShapeFault(*Word, Value); Shape != TScriptFault::None) return Shape;
    switch (Word->Action) {
    case TWordAction::Setter:
    case TWordAction::Bare:
    case TWordAction::Process:
    case TWordAction::Move:
    case TWordAction::LevelOnly:
    case TWordAction::MoveToPressure:
    case TWordAction::ClbCoeff: {
        TZelWord Dispensed = *Word;
        Dispensed.Code = DispenserCode(*Word, FDoser);
        const TWordEncoding Encoded = EncodeWordLine(Dispensed, Line, Position, true, FCachedRequest);
        if (Encoded.DecodeError) return ValueTextFault(Value, Word->Form);
        if (Encoded.Refused) return TScriptFault::ValueRefused;
        FollowDispenser(*Word, Encoded, FDoser);
        return TScriptFault::None;
    }
    case TWordAction::MoveToCell: {
        // Both conversions, as the line makes them when it runs.
        double Cell = 0;
        std::int32_t Target = 0;
        TValueRead Read = ReadConvertedValue(Value, hlnConvCellToRotator, Cell, Target, FCachedRequest);
        if (Read == TValueRead::Read)
            Read = ReadConvertedValue(Value, hlnConvCellToRevolver, Cell, Target, FCachedRequest);
        if (Read == TValueRead::Refused) return TScriptFault::ValueRefused;
        if (Read == TValueRead::DecodeError) return ValueTextFault(Value, Word->Form);
        return TScriptFault::None;
    }
    case TWordAction::Statement:
        return JudgeStatement(*Word, Value);
    default:
        // Queries and the program's switches are no script words (ScriptLineShapeFault).
        return TScriptFault::NotForScripts;
    }
}

TScriptFault TScriptCheck::JudgeStatement(const TZelWord& Word, const std::string& Value)
{
    switch (Word.Form) {
    case TValueForm::Integer: {
        std::int32_t Whole = 0;
        if (ReadIntegerValue(Value, Whole)) return TScriptFault::None;
        const TScriptFault Fault = ValueTextFault(Value, Word.Form);
        // The rocking's amplitude may be left out: the configured one is armed then.
        if (Fault == TScriptFault::ValueMissing && Named(Word, "MechActivaton")) return TScriptFault::None;
        return Fault;
    }
    case TValueForm::Number: {
        double Number = 0;
        return ReadNumberValue(Value, Number) ? TScriptFault::None : ValueTextFault(Value, Word.Form);
    }
    default:
        // Texts are taken as written; words without a value were judged by their shape.
        return TScriptFault::None;
    }
}

TScriptFault TScriptCheck::JudgeCycle(const TZelWord& Word, const std::string& Line, int Position)
{
    if (Named(Word, "REPEAT")) {
        std::int32_t Count = 0;
        if (!ReadRepeatCount(Line, Position, Count)) return TScriptFault::CountNotNumber;
        // As the runner does: an open cycle is saved unless its count is 0, which counts
        // as not open; a ninth cycle inside eight does not open.
        if (FCount != 0) {
            if (FSaved.size() >= MaxSavedCycles) return TScriptFault::CyclesTooDeep;
            FSaved.push_back(FCount);
        }
        FCount = Count;
        FOpened = true;
        return TScriptFault::None;
    }
    if (Named(Word, "ENDREPEAT")) {
        if (!IsWholeValue(GetValueText(Line, Position, Word.Word), TValueForm::None)) return TScriptFault::ValueExtra;
        if (!FOpened) return TScriptFault::NoCycleOpen;
        // However often it runs, the cycle ends here and the one it was inside goes on.
        if (FSaved.empty()) {
            FCount = 0;
            FOpened = false;
        } else {
            FCount = FSaved.back();
            FSaved.pop_back();
        }
        return TScriptFault::None;
    }
    // TITLE: the rest of the line is a title.
    return TScriptFault::None;
}

// From a command line to payloads: the readers of the value that follows a word, and
// the encoding of one line of a word into the payloads it sends. Nothing here touches
// the port or the program: conversion requests go through the function the caller
// gives, so the same code serves the sender thread and anyone who needs the bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "hwzel/ZelCommandTable.h"

// Asks the program for the device value of a user value (conversion code, address of
// the double holding the user value). An answer inside the 32-bit range is the device
// value; any other answer is the program's refusal of the value (IsConversionRefused).
using TConversionRequest = std::function<std::int64_t(std::uint32_t Code, double* Value)>;

// The value text of a line: for a setter right after its "=", for any other word after
// the word and one separator. Case is kept; a trailing "\r" of a script file is dropped.
std::string GetValueText(const std::string& Line, int Position, const std::string& Word);

// The value text without the blanks (blank, tab, line end) around it: blanks around a
// value never change what it reads as.
std::string TrimmedValueText(const std::string& Text);

// Hexadecimal device value (capped at FFFFFFFF, "-" negates modulo 2^32, reading stops at
// the first non-hex character). Only an empty text fails.
bool ReadHexValue(const std::string& Text, std::uint32_t& Value);
// The one reader of whole numbers every word uses: a decimal 32-bit integer, blanks
// around it aside; fails on anything else.
bool ReadIntegerValue(const std::string& Text, std::int32_t& Value);
// The one reader of real numbers every word uses: a decimal number ("." or ","), blanks
// around it aside; fails on empty text and on anything that is not a number.
bool ReadNumberValue(const std::string& Text, double& Value);

// How a value text fared.
enum class TValueRead : std::uint8_t {
    Read,         // the device value is set
    DecodeError,  // the text is no value of the form
    Refused,      // the program refused the number: outside its unit's range or travel
};

// Code 0: hexadecimal into the device value, the double untouched. Other codes: the
// double becomes the number of the text and the device value the program's answer to
// the conversion request; Answered, when given, gets what the program left in the double
// it was asked with (for a speed, the speed its answer runs the drive at, hwzel.h).
TValueRead ReadConvertedValue(const std::string& Text, std::uint32_t Code, double& Value, std::int32_t& DeviceValue,
                              const TConversionRequest& Request, double* Answered = nullptr);
// The same, true only when the value was read and not refused.
bool ConvertValue(const std::string& Text, std::uint32_t Code, double& Value, std::int32_t& DeviceValue,
                  const TConversionRequest& Request);

// The four values of "CLBCoeff=": eight characters each at fixed places, the first after
// the word and one separator, each next one nine further on. False when one is missing.
bool ReadClbCoeffValues(const std::string& Line, int Position, const std::string& Word, std::uint32_t Values[4]);

// The prognosis record's address: at least 8 characters of text, read in hexadecimal
// (up to 16 digits, a full address). False when the text is too short or the number
// does not fit an address.
bool ReadRecordAddress(const std::string& Text, std::uintptr_t& Address);

// What is wrong with a script line that failed.
enum class TScriptFault : std::uint8_t {
    None,
    UnknownWord,      // the line does not begin with a script word
    ValueMissing,     // the word's value is not there
    ValueExtra,       // more follows the word or its value
    ValueUnreadable,  // the value is no value of the word's form
    CountNotNumber,   // REPEAT's count is no whole number
    CyclesTooDeep,    // a REPEAT inside eight open cycles
    NoCycleOpen,      // ENDREPEAT without its REPEAT
    NotForScripts,    // a word the program alone uses (queries, the dry-run switches)
    ValueRefused,     // the program refused the value: outside its range (the program says why)
    CommandError,     // the word's handler failed
    NotCarriedOut,    // the instrument did not take the line (a run only)
};

// The whole-word rule of the command table: the word (upper-cased, as is Upper) stands at
// the 0-based index At of the upper-cased line, with no graphic character right before it
// and, unless it ends in "=", none right after it.
bool IsWholeWordAt(const std::string& Upper, std::size_t At, const std::string& Word);

// Cycles nest eight deep: the open one and seven saved ones.
constexpr std::size_t MaxSavedCycles = 7;
// REPEAT without a count runs for as long as anyone will care.
constexpr std::int32_t EndlessRepeatCount = 0x1FFFFFFF;
// REPEAT's count: the text from seven characters after the word's 1-based position (one
// separator after "REPEAT"); no count (blanks only) is EndlessRepeatCount. False when the
// count is there and is no whole number.
bool ReadRepeatCount(const std::string& Line, int Position, std::int32_t& Count);

// How a value text that did not read fails: missing (blank), extra (a value of the form
// followed by more) or unreadable.
TScriptFault ValueTextFault(const std::string& Text, TValueForm Form);
// Whether Text, blanks aside, is one value of the form; hexadecimal in script text is
// digits only, so "5 6" or "zz" is no value.
bool IsWholeValue(const std::string& Text, TValueForm Form);
// What a script line of the word holds beyond its value's own reading: a word the script
// may use at all (NotForScripts), nothing after a word without a value (ValueExtra), and a
// hexadecimal value as digits alone. Value is the line's value text.
TScriptFault ScriptLineShapeFault(const TZelWord& Word, const std::string& Value);

// A script judged before its first line: the first line with a fault of the script's own
// and what it is; Whole is false when the judging was cut short (the script was aborted).
struct TScriptVerdict {
    TScriptFault Fault = TScriptFault::None;
    std::size_t Line = 0;
    bool Whole = true;
};

// The text that tells a script's failed line: what is wrong, that the script stops, the
// line as written and its number (1-based), and for some faults a second line that says
// more.
std::string ScriptFaultText(TScriptFault Fault, int LineIndex, const std::string& Line, bool Connected = true);

// What one line of a word sends. Payloads are built whether or not the line will be
// carried out; the sender decides what goes out.
struct TWordEncoding {
    bool Read = false;          // the value read (always true for words without a value)
    bool DecodeError = false;   // the value did not read: the decode notice is due
    bool Refused = false;       // the program refused the value: the line sends nothing
    bool TypeMismatch = false;  // "CLBCoeff=" lacked a value: the type-mismatch notice is due too
    double Value = 0;           // the number of a script value (0 for hex and for failures)
    double Answered = 0;        // the program's word on that number: for a speed, the speed sent
    int Count = 0;              // payloads built
    char Payloads[2][48] = {};
    int Lengths[2] = {};
};

// Film preparation's dispenser after a line of the word that read as Encoded: Doser is
// set when the line named the dispenser (FpPumpType=), else left as it was.
void FollowDispenser(const TZelWord& Word, const TWordEncoding& Encoded, bool& Doser);

// Reads the line's value in the word's form (script values through Request) and builds
// its payloads. Words whose packets depend on more than the line (MoveDipperToCell) and
// statements build none.
TWordEncoding EncodeWordLine(const TZelWord& Word, const std::string& Line, int Position, bool Script,
                             const TConversionRequest& Request);

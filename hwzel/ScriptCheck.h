// A script judged whole before it moves: every line, however long the script and however
// often its cycles would run, is checked once for the script's own faults (no script word,
// a value missing, extra, unreadable or outside its range, a count that is no number,
// cycles nested too deep or closed without being opened) before the runner carries out
// its first line. Each value is read exactly as the line's word reads it when it runs,
// and each converted value is put to the program as the run puts it; the check sends
// nothing to the instrument and tells the program nothing else.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "hwzel/CommandEncoding.h"
#include "hwzel/hwzel.h"

class TScriptCheck {
public:
    // Request asks the program for a converted value; Doser tells whose units film
    // preparation's rate and volumes are in when the script starts.
    TScriptCheck(TConversionRequest Request, bool Doser);

    // The first line with a fault, or none. MayGoOn, when given, is asked before each
    // line; once it says no the verdict is not whole.
    TScriptVerdict Judge(const TScriptStrings& Lines, const std::function<bool()>& MayGoOn = {});

    // One line, in its place: cycles opened and closed and the dispenser named by the
    // lines judged before it count.
    TScriptFault JudgeLine(const std::string& Line);

private:
    TScriptFault JudgeCycle(const TZelWord& Word, const std::string& Line, int Position);
    TScriptFault JudgeStatement(const TZelWord& Word, const std::string& Value);
    // The program is asked once per code and number: a long script of a few values
    // repeated is judged with a few questions.
    std::int64_t Ask(std::uint32_t Code, double* Value);

    TConversionRequest FRequest;
    TConversionRequest FCachedRequest;
    bool FDoser;
    // The cycles as the runner keeps them: the count of the open one (0: none counts as
    // open for saving), whether one is open, and the counts of the saved ones.
    std::int32_t FCount = 0;
    bool FOpened = false;
    std::vector<std::int32_t> FSaved;
    std::map<std::pair<std::uint32_t, double>, std::pair<std::int64_t, double>> FAnswers;
};

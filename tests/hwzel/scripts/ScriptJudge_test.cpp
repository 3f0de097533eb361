// Scripts judged whole before they move, and values read the same with blanks around
// them, on the real link against the emulator: a fault anywhere in a script, however far
// behind a long cycle, stops it before its first line sends anything; and every word that
// takes a value reads it alike whatever blanks stand around it.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "../commandset/WordCases.h"
#include "ScriptFixture.h"
#include "TestSupport.h"
#include "hwzel/ScriptCheck.h"

namespace {

// A line of a word with its value written again with blanks around it: the value is what
// follows the word (for a setter its "="), less the blanks around it.
struct TBlanks {
    const char* Name;
    const char* Before;
    const char* After;
};
const TBlanks BlankVariants[] = {
    {"as written", "", ""},          {"leading blank", " ", ""}, {"trailing blank", "", " "},
    {"blanks both sides", " ", " "}, {"tabs", "\t", "\t"},
};

const TZelWord& WordOf(const std::string& Line)
{
    for (const TZelWord& Word : ZelWords) {
        const std::string W = Word.Word;
        if (Line.compare(0, W.size(), W) == 0 && (Line.size() == W.size() || W.back() == '=' || Line[W.size()] == ' '))
            return Word;
    }
    ADD_FAILURE() << "no word: " << Line;
    return ZelWords[0];
}

std::string WithBlanks(const std::string& Line, const TBlanks& Blanks)
{
    // A setter's conventional blank after its "=" and a verb's separator stay as written.
    const std::size_t ValueStart = Line.find_first_not_of(' ', std::string(WordOf(Line).Word).size());
    if (ValueStart == std::string::npos) return Line;
    return Line.substr(0, ValueStart) + Blanks.Before + Line.substr(ValueStart) + Blanks.After;
}

// Every word a script may use that takes a value other than a text, with a value it
// takes: those read in hexadecimal or as whole numbers for a run, where the payload shows
// the number read; the converted ones and the moves for a dry run, where the question to
// the window and the prediction show it. The cell, the pauses, the rocking and a cycle
// with values of their own.
std::vector<std::string> ValueLines(bool DryRun)
{
    std::vector<std::string> Lines;
    for (const TWordCase& Case : WordCases) {
        const TZelWord& Word = WordOf(Case.Line);
        if (!ScriptTakesWord(Word) || Word.Form == TValueForm::None || Word.Form == TValueForm::Text) continue;
        if (!Case.Script) continue;  // statements: below
        const bool Converted = Word.Form == TValueForm::Converted || Word.Form == TValueForm::Number;
        if (Converted == DryRun) Lines.push_back(Case.Line);
    }
    // The speeds first: each script then predicts its moves at the speeds it set itself.
    std::stable_partition(Lines.begin(), Lines.end(),
                          [](const std::string& Line) { return WordOf(Line).Action == TWordAction::Setter; });
    if (DryRun) {
        for (const char* Line : {"MoveDipperToCell 2", "Pause 30", "Delay 2", "PlateArea= 12.5", "DipperHeight= 3"})
            Lines.push_back(Line);
    } else {
        for (const char* Line : {"REPEAT 2", "MechActivaton 10", "Pause 0", "Delay 0", "ENDREPEAT"})
            Lines.push_back(Line);
    }
    return Lines;
}

}  // namespace

using ScriptJudge = ScriptFixture;

// The run of the whole and hexadecimal values, and the dry run of the converted ones (true),
// each in its own case.
class ScriptJudgeRuns : public ScriptFixture, public ::testing::WithParamInterface<bool> {};

// The table: every word that takes a value, with and without blanks around it, in a run
// (the payloads on the wire) and in a dry run (the questions to the window and the
// prediction). Each variant
// of the blanks gives the same notices, questions, payloads and prediction as the lines
// as written, and no line is refused.
TEST_P(ScriptJudgeRuns, EveryValueWordReadsItsValueAlikeWithBlanksAroundIt)
{
    Start();
    TScriptPrognosisStatus Status{};
    Record = &Status;
    struct TResult {
        std::vector<std::string> Trace, Questions, Payloads;
        std::vector<TScriptPrognosisStatus> Steps;
    };
    const bool DryRun = GetParam();
    SCOPED_TRACE(DryRun ? "dry run of the converted values" : "run of the whole and hexadecimal values");
    const std::vector<std::string> Lines = ValueLines(DryRun);
    ASSERT_GT(Lines.size(), 40u);
    if (DryRun) {
        Link->SendCommand("ExecuteCommand= 0", nullptr, 0);
        Link->SendCommand(("CalcScriptPrognosis= " + AddressText(&Status)).c_str(), nullptr, 0);
    }
    std::vector<TResult> Results;
    for (const TBlanks& Blanks : BlankVariants) {
        SCOPED_TRACE(Blanks.Name);
        TScriptStrings Script;
        for (const std::string& Line : Lines) Script.push_back(WithBlanks(Line, Blanks));
        Trace.clear();
        Questions.clear();
        Steps.clear();
        Status = TScriptPrognosisStatus{};
        RepeatAnswers = {1};
        ASSERT_TRUE(Emulator->Control("sync"));
        const std::size_t Sent = Payloads().size();
        const std::size_t Before = Finished;
        RunScript(Script);
        ASSERT_TRUE(WaitFinished(ConditionWaitMs, Before + 1));
        Results.push_back({Trace, Questions, PayloadsSentSince(Sent), Steps});
        for (const std::string& Entry : Trace) {
            EXPECT_EQ(Entry.rfind("108 ", 0), std::string::npos) << Entry;
            EXPECT_EQ(Entry.rfind("109 ", 0), std::string::npos) << Entry;
            EXPECT_NE(Entry, "103 Error of decode value!");
        }
    }
    if (DryRun) {
        Link->SendCommand("CalcScriptPrognosis= 0000000000000000", nullptr, 0);
        Link->SendCommand("ExecuteCommand= 1", nullptr, 0);
    }
    EXPECT_FALSE(DryRun ? Results.front().Questions.empty() : Results.front().Payloads.empty());
    EXPECT_EQ(Results.front().Steps.empty(), !DryRun);
    for (std::size_t i = 1; i < Results.size(); ++i) {
        SCOPED_TRACE(BlankVariants[i].Name);
        EXPECT_EQ(Results[i].Trace, Results[0].Trace);
        EXPECT_EQ(Results[i].Questions, Results[0].Questions);
        EXPECT_EQ(Results[i].Payloads, Results[0].Payloads);
        ASSERT_EQ(Results[i].Steps.size(), Results[0].Steps.size());
        for (std::size_t s = 0; s < Results[i].Steps.size(); ++s) {
            EXPECT_DOUBLE_EQ(Results[i].Steps[s].time, Results[0].Steps[s].time) << s;
            EXPECT_DOUBLE_EQ(Results[i].Steps[s].dipperPos, Results[0].Steps[s].dipperPos) << s;
            EXPECT_DOUBLE_EQ(Results[i].Steps[s].barrier1Pos, Results[0].Steps[s].barrier1Pos) << s;
            EXPECT_DOUBLE_EQ(Results[i].Steps[s].revolverAngle, Results[0].Steps[s].revolverAngle) << s;
        }
    }
    Record = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Values, ScriptJudgeRuns, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& Info) {
    return std::string(Info.param ? "DryRun" : "Run");
});

// A fault behind a long cycle: the script is judged whole before its first line, so
// nothing goes out, no cycle question is asked, and the fault is told with its line. The
// window refuses a cell that is no whole number, as the program does.
TEST_F(ScriptJudge, AFaultBehindALongCycleStopsTheScriptBeforeItsFirstLine)
{
    const struct {
        const char* Name;
        std::vector<std::string> Tail;  // after the long cycle
        std::string Told;
    } Cases[] = {
        {"a cell out of range",
         {"MoveDipperToCell 5", "MoveDipperToCell 2.5"},
         "Value out of range, the script stops: MoveDipperToCell 2.5 (line 6)"},
        {"no script word", {"MoveDiperToCell 3"}, "No script word, the script stops: MoveDiperToCell 3 (line 5)"},
        {"a value not readable", {"Pause 2 s"}, "Extra value, the script stops: Pause 2 s (line 5)"},
        {"a count that is no number",
         {"REPEAT x", "ENDREPEAT"},
         "Count is no number, the script stops: REPEAT x (line 5)"},
        {"a cycle closed twice", {"ENDREPEAT"}, "ENDREPEAT without REPEAT, the script stops: ENDREPEAT (line 5)"},
        // A cycle of count 0 counts as not open: the cycle inside it takes its place, and
        // the second ENDREPEAT finds none open.
        {"a cycle inside a cycle of count 0",
         {"REPEAT 0", "REPEAT 2", "ENDREPEAT", "ENDREPEAT"},
         "ENDREPEAT without REPEAT, the script stops: ENDREPEAT (line 8)"},
    };
    Start();
    Refuses = [](std::uint32_t Code, double Value) {
        return (Code == hlnConvCellToRotator || Code == hlnConvCellToRevolver) && Value != static_cast<int>(Value);
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Trace.clear();
        Questions.clear();
        TScriptStrings Lines = {"MoveDipperToCell 3", "REPEAT 12000", "DipperMoveUp 0.5", "ENDREPEAT"};
        Lines.insert(Lines.end(), C.Tail.begin(), C.Tail.end());
        const std::size_t Before = Finished;
        RunScript(Lines);
        ASSERT_TRUE(WaitFinished(ConditionWaitMs, Before + 1));
        const std::size_t Line = std::stoul(C.Told.substr(C.Told.rfind("(line ") + 6)) - 1;
        ASSERT_EQ(Trace.size(), 7u);
        EXPECT_EQ(Trace[2], "102 " + std::to_string(Line));
        EXPECT_EQ(Trace[3], "108 " + std::to_string(Line));
        EXPECT_EQ(Trace[4].substr(0, Trace[4].find('\n')), "109 " + C.Told);
        for (const std::string& Q : Questions) EXPECT_NE(Q.rfind("104 ", 0), 0u) << "no cycle ran";
    }
    EXPECT_TRUE(Judged.empty());
    EXPECT_TRUE(PayloadsSentSince(0).empty()) << "nothing reached the instrument";

    // The same script without its fault runs: judged whole, then its lines.
    Trace.clear();
    RepeatAnswers = {1, 1};
    const std::size_t Before = Finished;
    const std::size_t Sent = Payloads().size();
    RunScript({"REPEAT 3", "TITLE pass", "ENDREPEAT", "MoveDipperToCell 2"});
    ASSERT_TRUE(WaitFinished(ConditionWaitMs, Before + 1));
    EXPECT_EQ(Judged, std::vector<std::size_t>{4});
    EXPECT_EQ(PayloadsSentSince(Sent), (std::vector<std::string>{"0A 01 00000014", "0B 01 00000014"}));
}

// A cycle that the window ended early leaves no cycle open behind it: eight cycles can
// still nest after it, as the judging of the script allowed.
TEST_F(ScriptJudge, ACycleEndedEarlyLeavesEightCyclesToNest)
{
    Start();
    TScriptStrings Lines = {"REPEAT 3", "TITLE once", "ENDREPEAT"};
    Lines.insert(Lines.end(), 8, "REPEAT 1");
    Lines.push_back("Info core");
    Lines.insert(Lines.end(), 8, "ENDREPEAT");
    RepeatAnswers = {0};
    RunScript(Lines);
    ASSERT_TRUE(WaitFinished());
    for (const std::string& Entry : Trace) EXPECT_EQ(Entry.rfind("109 ", 0), std::string::npos) << Entry;
    EXPECT_TRUE(WaitTrace("192 core", 0));
    EXPECT_EQ(Judged, std::vector<std::size_t>{Lines.size()});
}

// The judging on its own: each line in its place, the first fault and its line.
TEST(ScriptCheck, FindsTheFirstFaultOfTheScriptWithItsLine)
{
    const TConversionRequest Request = [](std::uint32_t, double* Value) {
        return static_cast<std::int64_t>(*Value > 1000 ? HlConversionRefused : static_cast<LRESULT>(*Value * 10));
    };
    std::vector<std::string> Nine(9, "REPEAT 2");
    Nine.insert(Nine.end(), 9, "ENDREPEAT");
    std::vector<std::string> Eight(8, "REPEAT");
    Eight.insert(Eight.end(), 8, "ENDREPEAT");
    const struct {
        std::vector<std::string> Lines;
        TScriptFault Fault;
        std::size_t Line;
    } Cases[] = {
        {{"", "  ", "TITLE anything at all", "Info x y", "  DipperMoveUp 2  "}, TScriptFault::None, 0},
        {Eight, TScriptFault::None, 0},
        {Nine, TScriptFault::CyclesTooDeep, 8},
        {{"REPEAT 2", "ENDREPEAT", "ENDREPEAT"}, TScriptFault::NoCycleOpen, 2},
        {{"REPEAT 2", "ENDREPEAT 1"}, TScriptFault::ValueExtra, 1},
        {{"REPEAT 2.5"}, TScriptFault::CountNotNumber, 0},
        {{"REPEAT \t7\t", "ENDREPEAT"}, TScriptFault::None, 0},
        {{"DipperMoveUp 2000"}, TScriptFault::ValueRefused, 0},
        {{"MoveDipperToCell 2000"}, TScriptFault::ValueRefused, 0},
        {{"DipperMoveUp"}, TScriptFault::ValueMissing, 0},
        {{"Pause 1.5"}, TScriptFault::ValueUnreadable, 0},
        {{"MechActivaton", "MechActivaton 5 "}, TScriptFault::None, 0},
        {{"MechActivaton x"}, TScriptFault::ValueUnreadable, 0},
        {{"IstNumCycles= 1G"}, TScriptFault::ValueUnreadable, 0},
        {{"DipperStop now"}, TScriptFault::ValueExtra, 0},
        {{"=DeviceName"}, TScriptFault::NotForScripts, 0},
        {{"ExecuteCommand= 1"}, TScriptFault::NotForScripts, 0},
        {{"CLBCoeff= 00000001 0000000A 0000000B 0000000C"}, TScriptFault::None, 0},
        {{"PlateArea= big"}, TScriptFault::ValueUnreadable, 0},
        {{"Info", "x DipperMoveUp 1"}, TScriptFault::UnknownWord, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Lines.front());
        TScriptCheck Check(Request, false);
        const TScriptVerdict Verdict = Check.Judge(C.Lines);
        EXPECT_TRUE(Verdict.Whole);
        EXPECT_EQ(Verdict.Fault, C.Fault);
        if (C.Fault != TScriptFault::None) {
            EXPECT_EQ(Verdict.Line, C.Line);
        }
    }
    // Told to stop, the judging ends unjudged.
    TScriptCheck Check(Request, false);
    int Looks = 0;
    const TScriptVerdict Cut = Check.Judge({"TITLE a", "TITLE b", "DipperMoveUp x"}, [&] { return ++Looks < 2; });
    EXPECT_FALSE(Cut.Whole);
    EXPECT_EQ(Cut.Fault, TScriptFault::None);
}

// Film preparation's volumes are judged in the units of the dispenser the lines before
// named, as they run.
TEST(ScriptCheck, JudgesFilmPreparationVolumesInTheDispenserNamedBefore)
{
    std::vector<std::uint32_t> Codes;
    const TConversionRequest Request = [&](std::uint32_t Code, double* Value) {
        Codes.push_back(Code);
        return static_cast<std::int64_t>(*Value);
    };
    TScriptCheck Check(Request, false);
    EXPECT_EQ(Check.Judge({"FpInjectionVolume= 2", "FpPumpType= 0", "FpInjectionVolume= 3"}).Fault, TScriptFault::None);
    EXPECT_EQ(Codes, (std::vector<std::uint32_t>{hlnConvPumpVolume, hlnConvDoserDistance}));
}

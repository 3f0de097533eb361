// The dipping window: its script as a table of programs and their exact lines, worked by
// hand in hundredths of a millimetre; the limits check; the method rule; the settings
// round trip; and the hand-over to the script window.
#include "zel/trough/Udippingcontrol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ProcessTestSupport.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

using TLines = std::vector<std::string>;

// Builds a one-cycle constant program with fixed speeds (5 up, 2.5 down), pauses (7 up, 3 down)
// and area 100, so only the limits and start position vary between cases; with limits 10 and 30
// the stroke is 20, which shows as "DipperHeight= 20.00".
TDippingProgram Program(double Upper, double Lower, double Position)
{
    TDippingProgram p;
    p.NumCycles = 1;
    p.PlateArea = 100;
    p.UpperLimit = Upper;
    p.LowerLimit = Lower;
    p.SpeedUp = 5;
    p.SpeedDown = 2.5;
    p.WaitWhenUp = 7;
    p.WaitWhenDown = 3;
    p.DipperPosition = Position;
    return p;
}

// The body of one cycle over a constant stroke of Height.
TLines Cycle(const char* Height)
{
    // Height is passed already formatted because every move line prints two decimals; the down
    // half always uses speed 2.50 and Pause 3, and the up half uses 5.00 and Pause 7, matching the
    // values set by Program.
    return {"info Move down", "DipperSpeed= 2.50", std::string("DipperMoveDown ") + Height, "Pause 3", "NewLayer",
            "info Move up",   "DipperSpeed= 5.00", std::string("DipperMoveUp ") + Height,   "Pause 7", "NewLayer"};
}

// Concatenates the parts in the order given, so the expected script is assembled as head, optional
// positioning, zero lines, then the cycle body.
TLines Join(std::initializer_list<TLines> Parts)
{
    TLines all;
    for (const TLines& part : Parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(DippingScript, ProgramsBecomeTheirLines)
{
    // Every script opens with the plate area, and the zero lines turn recording on, zero the
    // dipper and give the stroke between the two limits.
    const TLines head = {"PlateArea= 100.00"};
    const TLines zero = {"RecordOn", "DipperZero", "DipperHeight= 20.00"};
    struct Case {
        const char* Name;
        TDippingProgram Program;
        TLines Lines;
    };
    // With three cycles only the cycle body sits between "repeat 3" and "endrepeat"; the head and
    // zero lines stay outside and run once.
    TDippingProgram threeCycles = Program(10, 30, 10);
    threeCycles.NumCycles = 3;
    // Stepwise with Step 3 and Delay 5 splits the 20 mm stroke as 2.00 + 6 × 3.00: the remainder
    // moves first with no delay, then six delayed 3 mm steps follow.
    TDippingProgram stepwise = Program(10, 30, 10);
    stepwise.Stepwise = true;
    stepwise.Step = 3;
    stepwise.Delay = 5;
    // Step 4 divides 20 exactly (5 × 4), so no remainder move line appears before "repeat 5".
    TDippingProgram evenSteps = stepwise;
    evenSteps.Step = 4;
    // A step of 25 is longer than the 20 mm stroke, so the script falls back to one plain move of
    // 20.00 with no repeat block.
    TDippingProgram longStep = stepwise;
    longStep.Step = 25;
    // Starting at 14.5 with the upper limit at 10 gives a 4.5 mm positioning move, split stepwise
    // as 1.50 + 1 × 3.00.
    TDippingProgram stepwiseDown = stepwise;
    stepwiseDown.DipperPosition = 14.5;
    // Positioning traces: from 12.25 the dipper moves down 2.25 (12.25 − 10) at the down speed
    // with the down pause, and from 4 it moves up 6.00 at the up speed with Pause 7, each after
    // RecordOff; at 9.999 the gap rounds to 0.00, so no positioning is written, and swapped limits
    // (30, 10) still give a 20.00 stroke.
    const Case cases[] = {
        {"in place, one cycle", Program(10, 30, 10), Join({head, zero, Cycle("20.00")})},
        {"three cycles", threeCycles, Join({head, zero, {"repeat 3"}, Cycle("20.00"), {"endrepeat"}})},
        {"positioning down first", Program(10, 30, 12.25),
         Join({head,
               {"info Positioning...", "RecordOff", "DipperSpeed= 2.50", "DipperMoveDown 2.25", "Pause 3"},
               zero,
               Cycle("20.00")})},
        {"positioning up first", Program(10, 30, 4),
         Join({head,
               {"info Positioning...", "RecordOff", "DipperSpeed= 5.00", "DipperMoveUp 6.00", "Pause 7"},
               zero,
               Cycle("20.00")})},
        // Below a hundredth the dipper already stands at the limit: no move of 0.00.
        {"a thousandth off", Program(10, 30, 9.999), Join({head, zero, Cycle("20.00")})},
        {"lower limit above the upper", Program(30, 10, 30), Join({head, zero, Cycle("20.00")})},
        {"stepwise with remainder", stepwise,
         Join({head,
               zero,
               {"info Move down", "DipperSpeed= 2.50", "DipperMoveDown 2.00", "repeat 6", "Delay 5",
                "DipperMoveDown 3.00", "endrepeat", "Pause 3", "NewLayer", "info Move up", "DipperSpeed= 5.00",
                "DipperMoveUp 2.00", "repeat 6", "Delay 5", "DipperMoveUp 3.00", "endrepeat", "Pause 7", "NewLayer"}})},
        {"stepwise without remainder", evenSteps,
         Join({head,
               zero,
               {"info Move down", "DipperSpeed= 2.50", "repeat 5", "Delay 5", "DipperMoveDown 4.00", "endrepeat",
                "Pause 3", "NewLayer", "info Move up", "DipperSpeed= 5.00", "repeat 5", "Delay 5", "DipperMoveUp 4.00",
                "endrepeat", "Pause 7", "NewLayer"}})},
        {"step longer than the stroke", longStep,
         Join({head,
               zero,
               {"info Move down", "DipperSpeed= 2.50", "DipperMoveDown 20.00", "Pause 3", "NewLayer", "info Move up",
                "DipperSpeed= 5.00", "DipperMoveUp 20.00", "Pause 7", "NewLayer"}})},
        {"stepwise positioning", stepwiseDown,
         Join({head,
               {"info Positioning...", "RecordOff", "DipperSpeed= 2.50", "DipperMoveDown 1.50", "repeat 1", "Delay 5",
                "DipperMoveDown 3.00", "endrepeat", "Pause 3"},
               zero,
               {"info Move down", "DipperSpeed= 2.50", "DipperMoveDown 2.00", "repeat 6", "Delay 5",
                "DipperMoveDown 3.00", "endrepeat", "Pause 3", "NewLayer", "info Move up", "DipperSpeed= 5.00",
                "DipperMoveUp 2.00", "repeat 6", "Delay 5", "DipperMoveUp 3.00", "endrepeat", "Pause 7", "NewLayer"}})},
    };
    // SCOPED_TRACE names the failing case, and the whole vectors are compared, so a missing, extra
    // or reordered line fails the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(MakeDippingScript(c.Program), c.Lines);
    }
}

class DippingWindow : public TProcessFixture {
protected:
    // Each test starts the program configured as a ZEL device before any window is created.
    void SetUp() override { StartProgram("DeviceType=ZEL\n"); }
};

TEST_F(DippingWindow, EqualLimitsAreRefusedAndAStartHandsTheScriptOver)
{
    // The script window is created before the dipping window because START puts its lines in this
    // window's memo, which the test then reads.
    auto* script = CreateForm<TFScriptCtrl>(nullptr);
    auto* window = CreateForm<TFDippingCtrl>(nullptr);
    // Equal limits give a stroke of zero, so START must refuse with exactly this message and leave
    // the script memo empty.
    window->SEUpperLimit->SetValue(10);
    window->SELowerLimit->SetValue(10);
    window->BBGo->Click();
    ASSERT_EQ(Shown(), std::vector<std::string>{"Error: Lower limit equal Upper limit!"});
    EXPECT_EQ(script->Memo->GetLines().Count(), 0);

    // A lower limit of 30 against the upper 10 gives a valid 20 mm stroke, so the next START goes
    // through.
    window->SELowerLimit->SetValue(30);
    // The script engine starts and ends every script at once.
    Link()->OnRunScript = [this](const TScriptStrings& Script) {
        Link()->PostNotify(hlnScriptStarted, 0);
        // As the link does, every line is judged before the first runs.
        Link()->PostNotify(hlnScriptJudged, static_cast<LPARAM>(Script.size()));
        Link()->PostNotify(hlnScriptFinished, 0);
    };
    // Calls are cleared so the checks below see only what this START sends.
    Link()->ClearCalls();
    window->BBGo->Click();
    // The memo holds exactly the script built from the window's current fields, so the window
    // hands over MakeDippingScript's output unchanged.
    EXPECT_EQ(script->Memo->GetLines().Lines(), MakeDippingScript(window->Program()));
    // The script window's START ran: once the link said it is connected, it predicted the
    // changed text.
    std::vector<TLinkCall> calls = Link()->Calls();
    // Connection queries are dropped so that the first remaining call can be checked as the abort
    // issued before the new script.
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                               [](const TLinkCall& c) { return c.Operation == TLinkOperation::IsConnected; }),
                calls.end());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().Operation, TLinkOperation::AbortScript);
    // The second line sent through the link must be "ExecuteCommand= 0"; at() throws if fewer than
    // two lines went out, which fails the test.
    EXPECT_EQ(Link()->Lines().at(1), "ExecuteCommand= 0");
    // While the handed-over script runs, the process kind is the script kind and Go is hidden.
    EXPECT_EQ(Main->ProcessKind, pkScript);
    EXPECT_FALSE(window->BBGo->GetVisible());
    // Messages are pumped until the posted notices bring the kind back to none (10000 is the limit
    // passed to ProcessMessagesUntil), after which Go shows again.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 10000));
    EXPECT_TRUE(window->BBGo->GetVisible());
}

TEST_F(DippingWindow, MethodRuleAndSettingsRoundTrip)
{
    auto* window = CreateForm<TFDippingCtrl>(nullptr);
    // With the default method (index 0) the step and delay fields are disabled.
    EXPECT_FALSE(window->SEStep->GetEnabled());
    EXPECT_FALSE(window->SEDelay->GetEnabled());
    // The click handler is called by hand after the index is set, so the rule is tested through
    // the handler itself.
    window->CBDippingMethod->SetItemIndex(1);
    window->CBDippingMethodClick(nullptr);
    EXPECT_TRUE(window->SEStep->GetEnabled());
    EXPECT_TRUE(window->SEDelay->GetEnabled());
    window->SENumCycles->SetValue(4);
    window->SEPlateArea->SetValue(250);
    window->SEUpperLimit->SetValue(12.5);
    window->SELowerLimit->SetValue(-3.5);
    window->SEWaitWhenDown->SetValue(9);
    window->SEDelay->SetValue(6);
    // Freeing the form writes its fields to the DippingControl section: the method as its index
    // text and the limit with a dot, as in "12.5".
    FreeForm(window);
    EXPECT_EQ(IniFile->ReadString("DippingControl", "DippingMethod", ""), "1");
    EXPECT_EQ(IniFile->ReadString("DippingControl", "UpperLimit", ""), "12.5");

    // A stored text with a comma reads as well.
    IniFile->WriteString("DippingControl", "LowerLimit", "-4,5");
    // The reopened window restores every field, and with method 1 stored the step field is enabled
    // on creation without any click.
    auto* again = CreateForm<TFDippingCtrl>(nullptr);
    EXPECT_EQ(again->SENumCycles->AsInteger(), 4);
    EXPECT_EQ(again->SEPlateArea->AsInteger(), 250);
    EXPECT_DOUBLE_EQ(again->SEUpperLimit->GetValue(), 12.5);
    EXPECT_DOUBLE_EQ(again->SELowerLimit->GetValue(), -4.5);
    EXPECT_EQ(again->SEWaitWhenDown->AsInteger(), 9);
    EXPECT_EQ(again->SEDelay->AsInteger(), 6);
    EXPECT_EQ(again->CBDippingMethod->GetItemIndex(), 1);
    EXPECT_TRUE(again->SEStep->GetEnabled());
}

// A stored value outside its field reads as the field's default, and whatever the file
// holds, START writes only pauses, delays, cycles and speeds its fields allow.
TEST_F(DippingWindow, StoredValuesOutsideTheirFieldsNeverReachTheScript)
{
    auto* script = CreateForm<TFScriptCtrl>(nullptr);
    Link()->OnRunScript = [this](const TScriptStrings& Script) {
        Link()->PostNotify(hlnScriptStarted, 0);
        // As the link does, every line is judged before the first runs.
        Link()->PostNotify(hlnScriptJudged, static_cast<LPARAM>(Script.size()));
        Link()->PostNotify(hlnScriptFinished, 0);
    };
    // The dipper calibration supplies the speed bounds that out-of-range speeds fall back to and
    // that every DipperSpeed line is checked against.
    TLinearMotion& dipper = CalibrateParam.dipper;
    // Each case stores one key, states the value the field must then show, and names the field
    // through a member pointer.
    struct Case {
        const char* Key;
        const char* Stored;
        double Value;  // what the field then holds
        TRxSpinEdit* TFDippingCtrl::*Field;
    };
    // Out-of-range texts fall back to the field default (Delay −5, 100001 or 2147483647 → 0;
    // NumCycles 0 or 1001 → 1; bad speeds → the minimum speed; Step −3 → 0.1; UpperLimit −1e17 →
    // 0), while 100000 is still accepted and "0,9" reads as 0.9.
    const Case cases[] = {
        {"Delay", "7", 7, &TFDippingCtrl::SEDelay},
        {"Delay", "-5", 0, &TFDippingCtrl::SEDelay},
        {"Delay", "2147483647", 0, &TFDippingCtrl::SEDelay},
        {"Delay", "100001", 0, &TFDippingCtrl::SEDelay},
        {"NumCycles", "0", 1, &TFDippingCtrl::SENumCycles},
        {"NumCycles", "1001", 1, &TFDippingCtrl::SENumCycles},
        {"WaitWhenDown", "-1", 0, &TFDippingCtrl::SEWaitWhenDown},
        {"WaitWhenUp", "100000", 100000, &TFDippingCtrl::SEWaitWhenUp},
        {"SpeedDown", "1e300", dipper.GetMinSpeed(), &TFDippingCtrl::SESpeedDown},
        {"SpeedUp", "-2", dipper.GetMinSpeed(), &TFDippingCtrl::SESpeedUp},
        {"SpeedUp", "0,9", 0.9, &TFDippingCtrl::SESpeedUp},
        {"Step", "-3", 0.1, &TFDippingCtrl::SEStep},
        {"UpperLimit", "-1e17", 0, &TFDippingCtrl::SEUpperLimit},
    };
    // Parses the number after the first space, so "DipperSpeed= 2.50" gives 2.50 and "repeat 6"
    // gives 6.
    const auto number = [](const std::string& Line) { return std::strtod(Line.c_str() + Line.find(' '), nullptr); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
        // Each case starts from an empty section with the stepwise method and lower limit 3, so
        // the script contains delays and repeats and its stroke lies between 0 and 3 mm.
        IniFile->EraseSection("DippingControl");
        IniFile->WriteString("DippingControl", "DippingMethod", "1");
        IniFile->WriteString("DippingControl", "LowerLimit", "3");
        IniFile->WriteString("DippingControl", c.Key, c.Stored);
        auto* window = CreateForm<TFDippingCtrl>(nullptr);
        // The member pointer picks the field named in the case, so one check covers every key.
        EXPECT_DOUBLE_EQ((window->*c.Field)->GetValue(), c.Value);
        window->BBGo->Click();
        const std::vector<std::string> lines = script->Memo->GetLines().Lines();
        ASSERT_FALSE(lines.empty());
        // Each line is judged by its first word, and every number written must lie within what its
        // field allows, whatever the stored text was.
        for (const std::string& line : lines) {
            const std::string word = line.substr(0, line.find(' '));
            if (word == "Delay" || word == "Pause") {
                EXPECT_GE(number(line), 0) << line;
                EXPECT_LE(number(line), 100000) << line;
            } else if (word == "repeat") {
                EXPECT_GE(number(line), 1) << line;
            } else if (word == "DipperSpeed=") {
                // Bounds are rounded to hundredths because the script prints speeds with two
                // decimals; a minimum of 0.123 would be compared as 0.12.
                EXPECT_GE(number(line), std::round(dipper.GetMinSpeed() * 100) / 100) << line;
                EXPECT_LE(number(line), std::round(dipper.GetMaxSpeed() * 100) / 100) << line;
            } else if (word == "DipperMoveDown" || word == "DipperMoveUp") {
                // A move must be positive and no longer than the 3 mm stroke, so stepwise
                // splitting never emits a zero or an overlong step.
                EXPECT_GT(number(line), 0) << line;
                EXPECT_LE(number(line), 3) << line;  // the stroke between 0 and 3 mm
            }
        }
        // The run must finish before the window is freed, so the next case starts with the process
        // kind at none.
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 10000));
        FreeForm(window);
    }
}

TEST_F(DippingWindow, SpeedsAreLabelledPerMinute)
{
    auto* window = CreateForm<TFDippingCtrl>(nullptr);
    // Both speed labels must name millimetres per minute.
    EXPECT_EQ(window->lblSpeedUp->GetCaption(), "Speed Up (mm/min)");
    EXPECT_EQ(window->lblSpeedDown->GetCaption(), "Speed Down (mm/min)");
}

}  // namespace

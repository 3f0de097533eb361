// The one boundary to the instrument, end to end: the program with the real link module on
// the instrument emulator (the demonstration trough), read from the emulator's frame log.
// Every converted setter and move of the command table, fed absurd values and values
// just past its drive's travel, sends nothing and stops its script; a value inside sends
// the count the calibration gives. Stored limits sent at start read as their defaults,
// and a field whose tie leaves it one value sends that value.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zel/core/EmulatorProgramFixture.h"
#include "hwzel/ZelCommandTable.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Uprogress.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

std::string Hex8(std::uint32_t Value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", Value);
    return text;
}

std::string Number(double Value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", Value);
    return text;
}

// The payload a word sends with a device value ("03 08 000007D0").
std::string Payload(const TZelWord& Word, std::uint32_t Value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %08X", Word.Group, Word.Item, Value);
    return text;
}

std::string PacketOf(const TZelWord& Word)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", Word.Group, Word.Item);
    return text;
}

const TZelWord& Word(const char* Name)
{
    const TZelWord* word = FindZelWord(Name);
    if (!word) throw std::runtime_error(std::string("no word ") + Name);
    return *word;
}

class TBoundary : public TEmulatorProgramFixture {
protected:
    void Connect(const std::string& MoreIni = "")
    {
        // Device states every 200 ms keep the device heard on a busy machine.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "200"}, "DeviceType=ZEL\n", DemoTroughSettings() + MoreIni));
        ASSERT_NE(HlProvider.Link, nullptr);
    }
    // The payloads the emulator received, in order ("03 08 000007D0"), from the frame
    // with the index From on.
    std::vector<std::string> Payloads(std::size_t From = 0) const
    {
        std::vector<std::string> payloads;
        const std::vector<TEmulatorProcess::TFrame> frames = Emulator->Frames();
        for (std::size_t i = From; i < frames.size(); ++i) {
            const auto& frame = frames[i];
            const std::size_t end = frame.Bytes.find('$');
            if (frame.Bytes.size() > 4 && end != std::string::npos) payloads.push_back(frame.Bytes.substr(4, end - 4));
        }
        return payloads;
    }
    // Runs each list of lines as a script through the link, then a script of one marker
    // line; the payloads that reached the instrument in between. Scripts run one after the
    // other, so once the marker arrived the lines have done all they will.
    std::vector<std::string> RunScripts(const std::vector<std::vector<std::string>>& Scripts)
    {
        const std::size_t before = Emulator->Frames().size();
        for (const std::vector<std::string>& lines : Scripts) {
            const TScriptStrings script(lines.begin(), lines.end());
            EXPECT_TRUE(HlProvider.Link->RunScript(&script));
        }
        const std::string marker = "01 0A 0000ABCD";
        const TScriptStrings end{"KeyboardBlock= 0000ABCD"};
        EXPECT_TRUE(HlProvider.Link->RunScript(&end));
        std::vector<std::string> sent;
        const bool ended = Application->ProcessMessagesUntil(
            [&] {
                const std::vector<std::string> all = Payloads(before);
                const auto at = std::find(all.begin(), all.end(), marker);
                if (at == all.end()) return false;
                sent.assign(all.begin(), at);
                return true;
            },
            30000);
        EXPECT_TRUE(ended) << "the marker script never ran after " << Scripts.front().front();
        return sent;
    }
    std::vector<std::string> RunScript(const std::vector<std::string>& Lines) { return RunScripts({Lines}); }
    static bool Contains(const std::vector<std::string>& Payloads, const std::string& Prefix)
    {
        return std::any_of(Payloads.begin(), Payloads.end(),
                           [&](const std::string& p) { return p.compare(0, Prefix.size(), Prefix) == 0; });
    }
};

// For each conversion code the command table uses: a value inside with the device value
// the demonstration trough gives it, and a value just past the unit's range or its
// drive's travel. The dipper (400 steps per mm over 40000 steps), the barriers (58000
// steps), their speeds (800 steps per second at 120 mm/min) and the balances (11296
// counts on a clean surface, 100 counts per mN/m down to 4016) are the trough's own
// figures; the other units keep their factory calibration and are worked from it.
struct TCodeCase {
    std::uint32_t Code;
    double Inside;
    std::int64_t Device;  // what Inside becomes
    double PastTheEnd;    // one step past the range: refused
};

std::vector<TCodeCase> CodeCases()
{
    TCalibrateParam& c = CalibrateParam;
    const auto speed = [](std::uint32_t Code, TMotor& Unit) {
        // Written to a thousandth, as a script would give it.
        const double half = std::round(Unit.GetMaxSpeed() / 2 * 1000) / 1000;
        return TCodeCase{Code, half, DoubleToInt32(Unit.SpeedToCode(half)), Unit.GetMaxSpeed() * 1.01};
    };
    const TCodeCase pressure = {0, 10, 10296, -0.01};  // 72.81 mN/m of tension: 11297 counts
    const auto withCode = [](TCodeCase Case, std::uint32_t Code) {
        Case.Code = Code;
        return Case;
    };
    return {
        withCode(pressure, hlnConvFBSensetivity),
        {hlnConvFBLimitUp, 60, 400, 120.5},
        {hlnConvFBLimitDown, 60, 400, 120.5},
        {hlnConvBarrierSpeed, 60, 400, 120.5},
        {hlnConvDipperSpeed, 60, 400, 120.5},
        {hlnConvDipperDistance, 5, 2000, 100.00251},   // 40001 steps
        {hlnConvBarrierPosition, 5, 2000, 145.00251},  // 58001 steps
        {hlnConvTroughArea, 100, 37333, 22.49},        // 58002 steps: closer than the barriers go
        withCode(pressure, hlnConvPressure),
        {hlnConvDipperRotatorAngle, 90, 100, 360.5},  // 400 steps a turn
        {hlnConvRevolverAngle, 90, 100, 360.5},
        {hlnConvClosingBarrierSpeed, 60, 400, 120.5},
        {hlnConvDoserDistance, 0.01, DoubleToInt32(c.doser.ShToHwDelta(0.01)),
         c.doser.HwToShDelta(c.doser.GetHwMax() - c.doser.GetHwMin() + 1)},
        speed(hlnConvTapeSpeed, c.tape),
        speed(hlnConvDoserSpeed, c.doser),
        withCode(pressure, hlnConvDoserPressure),
        speed(hlnConvRotBarrierSpeed, c.rotatingBarrier),
        withCode(pressure, hlnConvDipPressure),
        {hlnConvDipPressureRange, 1, 100, 72.81},
        withCode(pressure, hlnConvDosPressure),
        {hlnConvDosPressureRange, 1, 100, 72.81},
        speed(hlnConvDiskSpeed, c.diskDipper),
        speed(hlnConvCylinderSpeed, c.cylDipper),
        speed(hlnConvDoser2Speed, c.doser2),
        withCode(pressure, hlnConvDoser2Pressure),
        {hlnConvFBPCoeff, 60, 400, 120.5},
        {hlnConvPumpVolume, 0.05, DoubleToInt32(c.perilstaticPump.ShToHw(0.05)),
         c.perilstaticPump.HwToSh(c.perilstaticPump.GetHwMax() + 1)},
        speed(hlnConvPumpSpeed, c.perilstaticPump),
        speed(hlnConvRotationSpeed, c.revolver),
    };
}

// The command table's words by their packet's group, in contiguous ranges that together
// hold every group: each range is walked in its own case.
struct TGroupRange {
    const char* Name;
    unsigned First;
    unsigned Last;
};

// A case prints as its name, so that its test's full name stays the same from build to build.
void PrintTo(const TGroupRange& Case, std::ostream* Out) { *Out << Case.Name; }

class TBoundaryGroups : public TBoundary, public ::testing::WithParamInterface<TGroupRange> {
protected:
    static bool Valued(const TZelWord& Word)
    {
        const bool valued = Word.Action == TWordAction::Setter || Word.Action == TWordAction::Move ||
                            Word.Action == TWordAction::LevelOnly || Word.Action == TWordAction::MoveToPressure;
        return valued && Word.Form == TValueForm::Converted;
    }
};

TEST_P(TBoundaryGroups, EveryConvertedSetterAndMoveOfTheCommandTableIsBoundedOnItsWayToTheInstrument)
{
    // The table's converted setters and moves, all of them.
    EXPECT_GT(std::count_if(std::begin(ZelWords), std::end(ZelWords), Valued), 100);
    Connect();
    const std::vector<TCodeCase> cases = CodeCases();
    int words = 0;
    for (const TZelWord& word : ZelWords) {
        if (!Valued(word) || word.Group < GetParam().First || word.Group > GetParam().Last) continue;
        ++words;
        SCOPED_TRACE(word.Word);
        const std::string start = std::string(word.Word) + " ";
        const bool sends = word.Action != TWordAction::LevelOnly;
        const auto found =
            std::find_if(cases.begin(), cases.end(), [&](const TCodeCase& c) { return c.Code == word.Code; });
        ASSERT_NE(found, cases.end()) << "no case for code " << word.Code;

        // One script per value, each with a line after the value's line that marks how far
        // it ran; the scripts run one after the other, and the last one's end is waited for.
        // A refused value sends nothing of the word and stops its script at its line, and
        // so does a value that is no number; a value inside sends its count.
        const std::vector<std::string> values = {
            "1e30", "-1e30", "-1", Number(found->PastTheEnd), "nan", Number(found->Inside)};
        std::vector<std::vector<std::string>> scripts;
        for (std::size_t i = 0; i < values.size(); ++i)
            scripts.push_back({start + values[i], "KeyboardBlock= " + Hex8(static_cast<std::uint32_t>(i + 1))});
        // Barriers moved to a pressure wait for the film: their target's encoding is shown
        // by the setters of the same code.
        const bool inside = word.Action != TWordAction::MoveToPressure;
        if (!inside) scripts.pop_back();
        std::vector<std::string> expected;
        if (inside && sends) expected.push_back(Payload(word, static_cast<std::uint32_t>(found->Device)));
        if (inside) expected.push_back("01 0A 00000006");
        EXPECT_EQ(RunScripts(scripts), expected) << "inside: " << values.back();
    }
    EXPECT_GT(words, 0);
    EXPECT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, TBoundaryGroups,
    ::testing::Values(TGroupRange{"Groups00To05", 0x00, 0x05}, TGroupRange{"Groups06To0C", 0x06, 0x0C},
                      TGroupRange{"Groups0DTo10", 0x0D, 0x10}, TGroupRange{"Groups11ToFF", 0x11, 0xFF}),
    [](const ::testing::TestParamInfo<TGroupRange>& Info) { return std::string(Info.param.Name); });

class TBoundaryScript : public TBoundary {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
        CreateForm<TFProgress>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
    }
    // START in the script window with the lines; returns once the run ended.
    void Start(const std::vector<std::string>& Lines)
    {
        TStringList text;
        for (const std::string& line : Lines) text.Add(line);
        Script->SetScript(&text);
        Script->BBGo->Click();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 30000));
        Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, 2000);
        Application->ProcessMessages();
    }
    TFScriptCtrl* Script = nullptr;
};

TEST_F(TBoundaryScript, AMoveBeyondTheTravelStopsTheScriptWithItsLineAndNeverCompletes)
{
    Open();
    for (const char* line : {"DipperMoveDown 1e30", "DipperMoveUp -1e12", "BarrierMoveLeft 1e30"}) {
        SCOPED_TRACE(line);
        Dialogs.Requests.clear();
        const std::size_t before = Payloads().size();
        Start({"DipperSpeed= 60", line, "DipperMoveDown 5"});
        EXPECT_EQ(Count("Process completed!"), 0);
        // One box names the line, its number and the range its value missed.
        const std::string told = std::string("Value out of range, the script stops: ") + line + " (line 2)\nThe ";
        EXPECT_EQ(std::count_if(Dialogs.Requests.begin(), Dialogs.Requests.end(),
                                [&](const TDialogRequest& r) {
                                    return r.Text.rfind(told, 0) == 0 &&
                                           r.Text.find(" takes 0 to ") != std::string::npos;
                                }),
                  1);
        // Not one drive moved: no move of any drive left the program.
        const std::vector<std::string> after = Payloads();
        for (std::size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i].substr(0, 3), "03 ") << after[i];
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_EQ(Script->DataSet, nullptr);
    }
    // Five millimetres at 60 mm/min: 2000 steps at 400 steps per second, and the run ends.
    Dialogs.Requests.clear();
    const std::size_t before = Payloads().size();
    Start({"DipperSpeed= 60", "DipperMoveDown 5"});
    const std::vector<std::string> after = Payloads();
    const std::vector<std::string> sent(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
    EXPECT_TRUE(Contains(sent, "01 02 00000190"));
    EXPECT_TRUE(Contains(sent, "03 08 000007D0"));
    EXPECT_EQ(Count("Process completed!"), 1);
}

class TBoundaryStored : public TBoundary {
protected:
    // Opens the manual window on the stored limits; what it sent as it opened (the limits
    // go to the instrument at once, the speeds after them).
    std::vector<std::string> OpenManual(const std::string& Limits)
    {
        Connect("[ManualControl]\n" + Limits);
        const std::size_t before = Payloads().size();
        Manual = CreateForm<TFManualCtrl>(nullptr);
        EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Contains(Payloads(), "01 07 "); }, ConditionWaitMs));
        const std::vector<std::string> all = Payloads();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    std::vector<std::int32_t> Limits() const
    {
        return {Manual->DipperUpLimit, Manual->DipperDownLimit, Manual->LblDipperUpLimit, Manual->LblDipperDownLimit};
    }
    TFManualCtrl* Manual = nullptr;
};

TEST_F(TBoundaryStored, DipperLimitsBeyondTheTravelReadAsTheirDefaultsAtStart)
{
    // Each limit the manual window keeps, stored beyond the dipper's 40000 steps.
    const std::vector<std::string> sent = OpenManual(
        "DipperUpLimit=2147483647\nDipperDownLimit=-2147483648\nLblDipperUpLimit=99999999\nLblDipperDownLimit=-5\n");
    EXPECT_EQ(Limits(), (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(Contains(sent, "01 06 00000000"));
    EXPECT_TRUE(Contains(sent, "01 07 00000000"));
    for (const std::string& payload : sent) EXPECT_EQ(payload.find("7FFFFFFF"), std::string::npos) << payload;
    for (const std::string& payload : sent) EXPECT_EQ(payload.find("80000000"), std::string::npos) << payload;
    EXPECT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
}

TEST_F(TBoundaryStored, DipperLimitsInsideTheTravelAreSentAsStored)
{
    // Both ends of the travel are inside; one step past it is not.
    const std::vector<std::string> sent =
        OpenManual("DipperUpLimit=4000\nDipperDownLimit=40000\nLblDipperUpLimit=40001\nLblDipperDownLimit=0\n");
    EXPECT_EQ(Limits(), (std::vector<std::int32_t>{4000, 40000, 0, 0}));
    EXPECT_TRUE(Contains(sent, "01 06 00000FA0"));
    EXPECT_TRUE(Contains(sent, "01 07 00009C40"));
}

class TBoundaryTies : public TBoundary {
protected:
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(Connect());
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
    }
    // The value the word carried when the window's START sent its parameters.
    std::string SentValue(const char* Name, std::size_t Before)
    {
        const std::string packet = PacketOf(Word(Name));
        std::string value;
        Application->ProcessMessagesUntil(
            [&] {
                const std::vector<std::string> all = Payloads();
                for (std::size_t i = Before; i < all.size(); ++i)
                    if (all[i].compare(0, packet.size(), packet) == 0) value = all[i].substr(6);
                return !value.empty();
            },
            ConditionWaitMs);
        return value;
    }
};

TEST_F(TBoundaryTies, ARollRangeTiedToAPressureOfZeroSendsZero)
{
    Open();
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    roll->edPressure->SetValue(0);
    roll->edPressureExit(roll->edPressure);
    for (int i = 0; i < 30; ++i) roll->edRangePressure->DownClick();
    EXPECT_EQ(roll->edRangePressure->GetValue(), 0);
    const std::size_t before = Payloads().size();
    roll->btnGo->Click();
    // A range of 0 mN/m is 0 counts.
    EXPECT_EQ(SentValue("RdRangePressureDip=", before), "00000000");
    roll->btnStop->Click();
}

TEST_F(TBoundaryTies, ATapeStopTiedToAStartOfZeroSendsTheCleanSurface)
{
    Open();
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    tape->cbbTapeMode->SetItemIndex(1);
    tape->cbbTapeMode->OnChange(tape->cbbTapeMode);
    tape->edTapePressureStop->SetValue(0);
    tape->edTapePressureStopExit(tape->edTapePressureStop);
    tape->edTapePressureStart->SetValue(0);
    tape->edTapePressureStartExit(tape->edTapePressureStart);
    for (int i = 0; i < 30; ++i) tape->edTapePressureStop->DownClick();
    EXPECT_EQ(tape->edTapePressureStop->GetValue(), 0);
    const std::size_t before = Payloads().size();
    tape->btnGo->Click();
    // 0 mN/m is the clean surface's reading, 11296 counts, inside the balance's 4016..11296.
    EXPECT_EQ(SentValue("TdTapePresStop=", before), "00002C20");
    tape->btnStop->Click();
}

}  // namespace

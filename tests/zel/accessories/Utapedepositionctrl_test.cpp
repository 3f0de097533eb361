// The tape deposition window on real widgets: the fifteen START lines, the pressure checks
// with their texts and order, the pressure ties, the modes, the three lamps, the unguarded
// Stop, the second form of the spin buttons, the settings and the device types it serves.
#include "zel/accessories/Utapedepositionctrl.h"

#include <cmath>

#include "AccessoryTestSupport.h"
#include "zel/accessories/Urolldepositionctrl.h"

namespace {

// Drives the tape deposition window through its real widgets and checks what reaches the device
// link, the message dialogs, the main window and the settings file. Each test calls Open, which
// starts the accessory environment with optional extra ini text, writes the window's settings
// section, creates the window and clears the link's recorded calls. Pressures widens each pressure
// field to 0..80 before setting its value, so the fields' ties to one another cannot clamp the
// values a test asks for. Tests that loop over cases call TProcessFixture::TearDown between passes
// and then Open again, so each pass starts from a fresh window.
class Tape : public TAccessoryFixture {
protected:
    // Section lines are written into "TapeDepositionCtrl" before the form exists, so the window
    // can read them while it is created. MoreIni goes to StartAccessories, which the device-type
    // test uses to pass a DeviceType line.
    void Open(const std::vector<std::string>& Section = {}, const std::string& MoreIni = "")
    {
        StartAccessories(MoreIni);
        WriteSection("TapeDepositionCtrl", Section);
        Window = CreateForm<TFTapeDepositionCtrl>(nullptr);
        // Clearing the link here means the recorded lines hold only what the test's own clicks
        // send.
        Link()->ClearCalls();
    }
    // Sets the six pressures, widening every bound first.
    void Pressures(double DoserStart, double DoserStop, double RotbarStart, double RotbarStop, double TapeStart,
                   double TapeStop)
    {
        const std::pair<TRxSpinEdit*, double> values[] = {
            {Window->edDoserPressureStart, DoserStart},   {Window->edDoserPressureStop, DoserStop},
            {Window->edRotbarPressureStart, RotbarStart}, {Window->edRotbarPressureStop, RotbarStop},
            {Window->edTapePressureStart, TapeStart},     {Window->edTapePressureStop, TapeStop},
        };
        for (const auto& [edit, value] : values) {
            // The bounds are set before the value, so a value outside the field's earlier range is
            // not held to that range. The range 0..80 covers every pressure these tests use.
            edit->SetMinValue(0);
            edit->SetMaxValue(80);
            edit->SetValue(value);
        }
    }
    TFTapeDepositionCtrl* Window = nullptr;
};

TEST_F(Tape, StartSendsTheFifteenLinesAndLocksNothing)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // Index 1 on the doser and tape modes and on the rotating barrier's direction moves each of
    // them off its design value 0. The expected lines therefore show that each list reaches its
    // own word.
    Window->cbbDoserMode->SetItemIndex(1);
    Window->cbbRotbarDirection->SetItemIndex(1);
    Window->cbbTapeMode->SetItemIndex(1);
    // Four times the slowest tape speed is still a speed the field accepts, and it gives a code
    // that differs from the one the design speed gives.
    Window->edTapeSpeed->SetValue(c.tape.GetMinSpeed() * 4);
    Pressures(10, 20, 30, 40, 35, 25);
    Window->btnGo->Click();
    // Doser balance: 40 mN/m less 0.01 per count; balance: 80 less 0.01 per count.
    const std::vector<std::string> expected = {
        "TdDoserMode= 00000001",
        "TdDoserSpeed= " + Hex8(DoubleToInt32(c.doser.SpeedToCode(Window->edDoserSpeed->GetValue()))),
        "TdDoserPresStart= 00000BB8",
        "TdDoserPresStop= 000007D0",
        "TdRotbarMode= 00000000",
        "TdRotbarDir= 00000001",
        "TdRotbarSpeed= " + Hex8(DoubleToInt32(c.rotatingBarrier.SpeedToCode(Window->edRotbarSpeed->GetValue()))),
        "TdRotbarPresStart= 00001388",
        "TdRotbarPresStop= 00000FA0",
        "TdTapeMode= 00000001",
        "TdTapeDir= 00000000",
        "TdTapeSpeed= " + Hex8(DoubleToInt32(c.tape.SpeedToCode(Window->edTapeSpeed->GetValue()))),
        "TdTapePresStart= 00001194",
        "TdTapePresStop= 0000157C",
        "StartTapeDeposition",
    };
    // Worked numbers: doser start 10 is (40 − 10) / 0.01 = 3000, which is 0BB8. Rotating barrier
    // start 30 is (80 − 30) / 0.01 = 5000, which is 1388. Tape start 35 is (80 − 35) / 0.01 =
    // 4500, which is 1194, so the tape's pressures use the 80 scale. Each speed is the unit's
    // SpeedToCode of the value the field holds, turned into a 32-bit integer.
    EXPECT_EQ(StartLines("TdDoserMode="), expected);
    EXPECT_EQ(Main->ProcessKind, pkTapeDeposition);
    // Go is hidden once the run starts but stays enabled. The speed and direction fields stay
    // enabled too, so START locks none of them.
    EXPECT_FALSE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Window->btnGo->GetEnabled());
    EXPECT_TRUE(Window->edDoserSpeed->GetEnabled());
    EXPECT_TRUE(Window->cbbRotbarDirection->GetEnabled());
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "Tape deposition of DPPC");
}

TEST_F(Tape, ChecksReportOnlyTheFirstFailingPressureOrderAndEqualValuesPass)
{
    // Values holds the six pressures in the order Pressures takes them: doser start and stop,
    // rotating barrier start and stop, tape start and stop.
    struct Case {
        double Values[6];
        const char* Message;  // null: START goes on
    };
    // The first case passes with every pair equal and with the tape start equal to the rotating
    // barrier stop of 10. The second fails the doser because 5.1 > 5. The third fails the rotating
    // barrier because 20 > 10; its tape pair, 5 < 10, would also fail, but only the first failing
    // check is named. The fourth fails the tape because 5 < 10. The fifth passes every pair, but
    // its tape start of 20 lies above the rotating barrier stop of 15.
    const Case cases[] = {
        {{5, 5, 10, 10, 10, 10}, nullptr},
        {{5.1, 5, 20, 10, 5, 10},
         "Doser start pressure must be less than stop pressure. Please, correct values and try again."},
        {{5, 6, 20, 10, 5, 10},
         "Rotation barrier start pressure must be less than stop pressure. Please, correct values and try again."},
        {{5, 6, 10, 20, 5, 10},
         "Tape start pressure must be greater than stop pressure. Please, correct values and try again."},
        {{5, 6, 10, 15, 20, 10},
         "Tape start pressure must be less than rotating barrier stop pressure. Please, correct values and try "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message ? c.Message : "passes");
        Open();
        Pressures(c.Values[0], c.Values[1], c.Values[2], c.Values[3], c.Values[4], c.Values[5]);
        Window->btnGo->Click();
        if (c.Message) {
            // A failed check shows one error box titled with the application title. It returns
            // before anything is sent, so there is no data set, no link line and no process.
            ASSERT_EQ(Dialogs.Requests.size(), 1u);
            EXPECT_EQ(Dialogs.Requests[0].Text, c.Message);
            EXPECT_EQ(Dialogs.Requests[0].Flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
            EXPECT_EQ(Dialogs.Requests[0].Caption, Application->Title);
            EXPECT_EQ(Window->DataSet, nullptr);
            EXPECT_TRUE(Link()->Lines().empty());
            EXPECT_EQ(Main->ProcessKind, pkNone);
        } else {
            EXPECT_EQ(Main->ProcessKind, pkTapeDeposition);
        }
        // The window and environment of this pass are torn down so the next Open starts afresh.
        // The dialog record is cleared by hand because the next pass expects exactly one request.
        TProcessFixture::TearDown();
        Dialogs.Requests.clear();
    }
}

TEST_F(Tape, PressureTiesKeepTheOrderAndModesFreeThePressuresOfAutomaticOnly)
{
    Open();
    // The tape start of 20 lies above its stop of 10, and both lie inside the rotating barrier's
    // 5..30, so the ties begin from a consistent order.
    Pressures(5, 30, 5, 30, 20, 10);
    // The rotating barrier's stop at 15 lowers the tape start's maximum to 15 and leaves
    // its 20 as the operator sees it, for START to name.
    Window->edRotbarPressureStop->SetValue(15);
    // Calling the exit handler applies the tie. It caps both the tape start and the rotating
    // barrier start at the new stop of 15.
    Window->edRotbarPressureStopExit(Window->edRotbarPressureStop);
    EXPECT_DOUBLE_EQ(Window->edTapePressureStart->GetValue(), 20);
    EXPECT_DOUBLE_EQ(Window->edTapePressureStart->GetMaxValue(), 15);
    EXPECT_DOUBLE_EQ(Window->edRotbarPressureStart->GetMaxValue(), 15);
    struct Tie {
        TRxSpinEdit* Left;
        TRxSpinEdit* Bound;
        bool Minimum;
        double Expected;
    };
    // Each row names the field whose exit is fired, the field it bounds, whether that field's
    // minimum or maximum moves, and the value, which is the fired field's own value. Doser start 5
    // becomes the doser stop's minimum and doser stop 30 becomes the start's maximum. Tape start
    // 20 becomes the tape stop's maximum and tape stop 10 becomes the tape start's minimum.
    const Tie ties[] = {
        {Window->edDoserPressureStart, Window->edDoserPressureStop, true, 5},
        {Window->edDoserPressureStop, Window->edDoserPressureStart, false, 30},
        {Window->edRotbarPressureStart, Window->edRotbarPressureStop, true, 5},
        {Window->edTapePressureStart, Window->edTapePressureStop, false, 20},
        {Window->edTapePressureStop, Window->edTapePressureStart, true, 10},
    };
    for (const Tie& t : ties) {
        SCOPED_TRACE(t.Left->Name);
        // The handler is fired through the OnExit property, as the form wires it, rather than by
        // its method name.
        t.Left->OnExit(t.Left);
        EXPECT_DOUBLE_EQ(t.Minimum ? t.Bound->GetMinValue() : t.Bound->GetMaxValue(), t.Expected);
    }

    struct ModeCase {
        TComboBox* Mode;
        TRxSpinEdit *Start, *Stop;
    };
    const ModeCase modes[] = {
        {Window->cbbDoserMode, Window->edDoserPressureStart, Window->edDoserPressureStop},
        {Window->cbbRotbarMode, Window->edRotbarPressureStart, Window->edRotbarPressureStop},
        {Window->cbbTapeMode, Window->edTapePressureStart, Window->edTapePressureStop},
    };
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.Mode->Name);
        EXPECT_FALSE(m.Start->GetEnabled());  // "Continuous" at creation
        // Index 1 enables both pressure fields and index 0 disables them again, so only the
        // non-continuous choice lets the pressures be set.
        m.Mode->SetItemIndex(1);
        m.Mode->OnChange(m.Mode);
        EXPECT_TRUE(m.Start->GetEnabled());
        EXPECT_TRUE(m.Stop->GetEnabled());
        m.Mode->SetItemIndex(0);
        m.Mode->OnChange(m.Mode);
        EXPECT_FALSE(m.Stop->GetEnabled());
    }
}

TEST_F(Tape, LampsFollowTheStatusBitsAndAnUnguardedStopEndsAnyRun)
{
    Open();
    // START followed by the started notice creates the run's table, which has four columns.
    Window->btnGo->Click();
    Notify(hlnTapeStarted);
    ASSERT_NE(Window->Table, nullptr);
    EXPECT_EQ(Window->Table->GetNumColumns(), 4);
    struct Case {
        std::uint32_t Status;
        bool Doser, Rotbar, Tape;
    };
    // Status bit 0 lights the doser lamp, bit 1 the rotating barrier's and bit 2 the tape's. So 2
    // lights only the barrier lamp, 5 the doser and tape lamps, 7 all three and 0 none.
    const Case cases[] = {
        {2, false, true, false}, {7, true, true, true}, {5, true, false, true}, {0, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        TTapePoint point{};
        point.status = c.Status;
        Point(hlnTapePoint, point);
        EXPECT_EQ(Window->shpDoserIndicator->GetVisible(), c.Doser);
        EXPECT_EQ(Window->shpRotbarIndicator->GetVisible(), c.Rotbar);
        EXPECT_EQ(Window->shpTapeIndicator->GetVisible(), c.Tape);
    }
    // All three lamps are lit before Stop, so the check that follows shows that Stop puts the tape
    // lamp out.
    TTapePoint all{};
    all.status = 7;
    Point(hlnTapePoint, all);
    Link()->ClearCalls();
    // Stop has no run guard: it sends ProcessStop on its own, shows Go again and empties the main
    // window's list of process names.
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_FALSE(Window->shpTapeIndicator->GetVisible());
    EXPECT_TRUE(Window->btnGo->GetVisible());
    // The process panel names no process after a Stop.
    EXPECT_TRUE(Main->ProcessNames->Lines().empty());

    // Stop while the roll window's process runs stops that process too.
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    // While the roll window's process runs, this window's Go is hidden. This window's Stop then
    // ends that process and re-enables the roll window's speed field.
    roll->btnGo->Click();
    EXPECT_FALSE(Window->btnGo->GetVisible());
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(roll->edSpeed->GetEnabled());
}

TEST_F(Tape, SpinButtonsMoveOnPastTheStepWithTheUnitOfTheirGroup)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // Each speed field is paired with the motor whose calibration defines its codes.
    const std::pair<TRxSpinEdit*, TMotor*> entries[] = {
        {Window->edDoserSpeed, &c.doser}, {Window->edRotbarSpeed, &c.rotatingBarrier}, {Window->edTapeSpeed, &c.tape}};
    for (const auto& [edit, unit] : entries) {
        SCOPED_TRACE(edit->Name);
        EXPECT_GT(edit->Increment, 0);
        // Starting fifty increments above the slowest speed keeps both the start and the step up
        // inside the field's range.
        const double start = unit->GetMinSpeed() + 50 * edit->Increment;
        edit->SetValue(start);
        edit->UpClick();
        // Two increments on, then a speed of a code of this unit.
        EXPECT_GT(edit->GetValue(), start + edit->Increment);
        // The codes on either side of the rounded one are also tried, to allow for rounding in
        // either direction.
        const double code = std::round(unit->SpeedToCode(edit->GetValue()));
        double nearest = 1e9;
        for (double k : {code - 1, code, code + 1})
            nearest = std::min(nearest, std::fabs(unit->CodeToSpeed(k) - edit->GetValue()));
        // As the field's decimals show it.
        EXPECT_LE(nearest, 0.5 * std::pow(10.0, -edit->GetDecimal()) + 1e-9);
    }
}

TEST_F(Tape, MissingSettingsGiveTheDesignValuesAndOnlyTheCombinedDeviceShowsTheWindow)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // With no settings, every list starts at index 0 and both speed fields start at their unit's
    // slowest speed.
    for (TComboBox* list : {Window->cbbDoserMode, Window->cbbRotbarMode, Window->cbbRotbarDirection,
                            Window->cbbTapeMode, Window->cbbTapeDirection})
        EXPECT_EQ(list->GetItemIndex(), 0) << list->Name;
    EXPECT_NEAR(Window->edDoserSpeed->GetValue(), c.doser.GetMinSpeed(), 1e-5);
    EXPECT_NEAR(Window->edRotbarSpeed->GetValue(), c.rotatingBarrier.GetMinSpeed(), 1e-5);
    // The tape's speed shows two decimals, its slowest speed rounded inwards.
    EXPECT_GE(Window->edTapeSpeed->GetValue(), c.tape.GetMinSpeed());
    EXPECT_NEAR(Window->edTapeSpeed->GetValue(), c.tape.GetMinSpeed(), 0.01 + 1e-9);
    EXPECT_DOUBLE_EQ(Window->edRotbarPressureStart->GetValue(), 0);
    // The tape direction is moved off its design value 0, so a stored 1 shows that the field was
    // written.
    Window->cbbTapeDirection->SetItemIndex(1);
    // The tape's stop lies at or below its start, and the start at or below the rotating
    // barrier's stop: those first.
    Window->edRotbarPressureStop->SetValue(20);
    Window->edRotbarPressureStopExit(Window->edRotbarPressureStop);
    Window->edTapePressureStart->SetValue(10);
    Window->edTapePressureStartExit(Window->edTapePressureStart);
    Window->edTapePressureStop->SetValue(7.5);
    // Freeing the form writes its section. The tape stop is stored as "7.5", with a dot.
    FreeForm(Window);
    EXPECT_EQ(IniFile->ReadInteger("TapeDepositionCtrl", "Tape.Direction", -1), 1);
    EXPECT_EQ(IniFile->ReadString("TapeDepositionCtrl", "Tape.PressureStop", ""), "7.5");
    TProcessFixture::TearDown();

    // ZEL and LBL each hide the window, leave it floating and hide the main window's view action.
    for (const char* type : {"ZEL", "LBL"}) {
        SCOPED_TRACE(type);
        Open({}, std::string("DeviceType=") + type + "\n");
        EXPECT_FALSE(Window->GetVisible());
        EXPECT_TRUE(Window->Floating());
        EXPECT_FALSE(Main->actViewTapeDepositionCtrl->GetVisible());
        TProcessFixture::TearDown();
    }
}

TEST_F(Tape, ParametersTextNamesEachGroupAndLabel)
{
    Open();
    std::string text;
    // The text is built from CRLF lines: a heading, then "group.label (unit): value" lines that
    // use the text each field shows, and it ends with a blank line.
    Window->GetParametersText(text);
    const std::string start = "Tape deposition parameters\r\nDoser.Mode: Continuous\r\nDoser.Speed (ml/min): " +
                              Window->edDoserSpeed->GetText() + "\r\n";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_NE(text.find("\r\nRotating barrier.Direction: CW\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nTape.Pressure stop (mN/m): " + Window->edTapePressureStop->GetText() + "\r\n\r\n"),
              std::string::npos);
    // The text carries no syringe entry.
    EXPECT_EQ(text.find("Syringe"), std::string::npos);
}

}  // namespace

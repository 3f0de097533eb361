// The manual control window with the recording link: the exact lines of every move, stop,
// speed and limit, the latching buttons following the device's motion codes, the
// track-bar positions kept in zel.ini across a restart, the readings and the device-type
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoSettings.h"
#include "TestSupport.h"
#include "kvc/KvMultiLang.h"
#include "kvc/WidgetInput.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/base/IniFiles.h"
#include "platform/ui/RxSpin.h"
#include "support_link/RecordingLink.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Clbmath.h"
#include "zel/core/Common.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Instrument.h"
#include "zel/core/ProgramFixture.h"
#include "zel/core/MainWindowFixture.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/core/Sentvalues.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/trough/Udippingcontrol.h"

namespace {

using Lines = std::vector<std::string>;

// Converts a speed into the drive's speed code and rounds it with DoubleToInt32. The result is
// held as unsigned, the type of the window's speed-code fields, so expectations compare like with
// like.
std::uint32_t CodeOf(TMotor& Unit, double Speed)
{
    return static_cast<std::uint32_t>(DoubleToInt32(Unit.SpeedToCode(Speed)));
}

// The speed a bar of 0 to 1000 positions stands for.
double SpeedAt(TMotor& Unit, int Position)
{
    // The bar's 1000 positions divide the drive's speed range linearly. For a drive running 0.6 to
    // 120 mm/min, position 500 gives 0.6 + 119.4 * 500 / 1000 = 60.3. Dividing by 1000.0 keeps the
    // fraction.
    return Unit.GetMinSpeed() + (Unit.GetMaxSpeed() - Unit.GetMinSpeed()) * Position / 1000.0;
}

// Captions are compared as whole strings, so the decimals here must match the window's own. Three
// is for a barrier speed taken from a code; one is for bar speeds, the dipper speed and positions.
std::string Fixed(double Value, int Decimals) { return FloatToStrF(Value, ffFixed, 10, Decimals); }

// A stand-in for the dipping window: only the two limit fields the manual window writes.
class TManualCtrlTest : public TToolWindowFixture<TFManualCtrl> {
protected:
    // CalibrateParam is global and outlives each test. The dipper's hardware zero, which the
    // zeroing test moves through btnBDipZero, is kept here and put back after the window is torn
    // down.
    void SetUp() override
    {
        TToolWindowFixture::SetUp();
        SavedZero = CalibrateParam.dipper.GetZeroHw();
    }
    void TearDown() override
    {
        TToolWindowFixture::TearDown();
        // Restored after the base teardown. This TearDown also runs inside the layer-by-layer test
        // before its second Start, so it can run twice in one test.
        CalibrateParam.dipper.SetZeroHw(SavedZero);
    }

    int SavedZero = 0;
};

TEST_F(TManualCtrlTest, StartSendsStoredLimitsThenTheSpeedsOfTheTrackBars)
{
    // The text is the stored [ManualControl] state. DipperSpeed 1500 lies above the bar's top of
    // 1000, and Barrier2Speed -7 lies below its bottom of 0.
    Start(
        "[ManualControl]\nDipperUpLimit=100\nDipperDownLimit=-200\nLblDipperUpLimit=300\nLblDipperDownLimit=400\n"
        "DipperSpeed=1500\nBarrier1Speed=500\nBarrier2Speed=-7\n");
    TCalibrateParam& clb = CalibrateParam;
    // Stored positions outside the bar's range are clamped before a speed is derived.
    EXPECT_EQ(Window->TBDipSpeed->GetPosition(), 1000);
    // -7 becomes 0, so barrier 2 runs at its minimum speed, and 1500 on the dipper's bar becomes
    // 1000, its maximum.
    EXPECT_EQ(Window->trbTrBar2Speed->GetPosition(), 0);
    EXPECT_EQ(Window->trbTrBar1Speed->GetPosition(), 500);
    // Barrier 1 stays at 500, the middle of the bar. Its code is that of the speed halfway between
    // the drive's limits.
    const std::uint32_t barrier1 = CodeOf(clb.barrier1, SpeedAt(clb.barrier1, 500));
    const std::uint32_t barrier2 = CodeOf(clb.barrier2, clb.barrier2.GetMinSpeed());
    const std::uint32_t dipper = CodeOf(clb.dipper, clb.dipper.GetMaxSpeed());
    // A limit outside the dipper's travel reads as the default.
    EXPECT_EQ(Sent(), (Lines{"DipTopLevel= 00000064", "DipBottomLevel= 00000000", "LblDipTopLevel= 0000012C",
                             "LblDipBottomLevel= 00000190", Valued("Barrier1Speed=", barrier1),
                             Valued("Barrier2Speed=", barrier2), Valued("DipperSpeed=", dipper)}));
    // The barriers stand at positions 500 and 0. Distinct codes show that each line carries its
    // own drive's speed.
    EXPECT_NE(barrier1, barrier2);
    EXPECT_EQ(Window->Barrier1SpeedCode, barrier1);
    EXPECT_EQ(Window->DipperSpeedCode, dipper);
    // The limits are sent as eight hex digits: 100 is 00000064, 300 is 0000012C and 400 is
    // 00000190. The down limit -200 is replaced by 0.
    EXPECT_EQ(Window->DipperUpLimit, 100);
    EXPECT_EQ(Window->LblDipperDownLimit, 400);
    // The setters show the speed the code really stands for.
    EXPECT_EQ(Window->txtTrBar1Spd->GetCaption(), Fixed(clb.barrier1.CodeToSpeed(barrier1), 3));
    // The edit mirrors the three-decimal speed text.
    EXPECT_EQ(Window->edTrBar1Speed->GetText(), Window->txtTrBar1Spd->GetCaption());
    // Unlike the barriers, the dipper's speed text shows one decimal.
    EXPECT_EQ(Window->STSpeed->GetCaption(), Fixed(clb.dipper.CodeToSpeed(dipper), 1));
    // Without language items the limit buttons read only the bracketed position.
    EXPECT_EQ(Window->btnBDipUp->GetCaption(), "[" + Fixed(clb.dipper.HwToSh(100), 1) + "]");
    // The down button shows the millimetres of step 0, the default that replaced -200, not of the
    // stored value.
    EXPECT_EQ(Window->btnBDipDown->GetCaption(), "[" + Fixed(clb.dipper.HwToSh(0), 1) + "]");
    // The edits take their ranges from the drives' speed ranges.
    EXPECT_EQ(Window->edTrBar2Speed->Min, clb.barrier2.GetMinSpeed());
    // Each edit's Min and Max are the drive's speed limits, so a typed speed outside them cannot
    // reach a bar.
    EXPECT_EQ(Window->edDipSpeed->Max, clb.dipper.GetMaxSpeed());
}

// Without a link no move starts: the operator is told once, for both barriers, that the
// instrument is not connected, and the buttons stay up. The window's own values follow
// the operator all the same.
TEST_F(TManualCtrlTest, WithoutLinkNoMoveStartsTheOperatorIsToldOnceAndTheWindowFollowsTheOperator)
{
    // An empty text means no stored state: every limit is 0 and every bar takes its default.
    Start("");
    // The start's lines were already recorded before the link is dropped.
    HlProvider.Link = nullptr;
    Window->btnCloseBarriers->Click();
    EXPECT_FALSE(Window->btnBarrier1MoveLeft->GetDown());
    EXPECT_FALSE(Window->btnBarrier2MoveRight->GetDown());
    // Closing moves two barriers, yet only one not-connected dialog appears.
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text, NotConnectedText());
    // The setter keeps the new limit even though nothing can be sent.
    Window->SetDipperUpLimit(50);
    EXPECT_EQ(Window->DipperUpLimit, 50);
    HlProvider.Link = Library.Link;
    // Only the seven start lines are recorded: the limit of 50 set while unlinked never reached
    // the link, and the start sent the default 0.
    EXPECT_EQ(Sent(), (Lines{"DipTopLevel= 00000000", "DipBottomLevel= 00000000", "LblDipTopLevel= 00000000",
                             "LblDipBottomLevel= 00000000", Valued("Barrier1Speed=", Window->Barrier1SpeedCode),
                             Valued("Barrier2Speed=", Window->Barrier2SpeedCode),
                             Valued("DipperSpeed=", Window->DipperSpeedCode)}));
}

TEST_F(TManualCtrlTest, MoveButtonsGoDownAndSendTheirMoveUntilStopped)
{
    Start("");
    struct Case {
        // Pointers to members let one table drive all six buttons of the window under test.
        TSpeedButton* TFManualCtrl::*Button;
        // The opposite button of the same drive is pressed first, so the test sees the click
        // release it.
        TSpeedButton* TFManualCtrl::*Other;
        const char* Line;
    };
    const Case cases[] = {
        {&TFManualCtrl::btnBarrier1MoveLeft, &TFManualCtrl::btnBarrier1MoveRight, "Barrier1MoveLeft 00000000"},
        {&TFManualCtrl::btnBarrier1MoveRight, &TFManualCtrl::btnBarrier1MoveLeft, "Barrier1MoveRight 00000000"},
        {&TFManualCtrl::btnBarrier2MoveLeft, &TFManualCtrl::btnBarrier2MoveRight, "Barrier2MoveLeft 00000000"},
        {&TFManualCtrl::btnBarrier2MoveRight, &TFManualCtrl::btnBarrier2MoveLeft, "Barrier2MoveRight 00000000"},
        {&TFManualCtrl::SBDipperMoveUp, &TFManualCtrl::SBDipperMoveDown, "DipperMoveUp 00000000"},
        {&TFManualCtrl::SBDipperMoveDown, &TFManualCtrl::SBDipperMoveUp, "DipperMoveDown 00000000"},
    };
    // Drains the start's lines so each case sees only its own click.
    Sent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        (Window->*c.Other)->SetDown(true);
        (Window->*c.Button)->Click();
        EXPECT_TRUE((Window->*c.Button)->GetDown());
        EXPECT_FALSE((Window->*c.Other)->GetDown());
        // A move goes out as the move word with an argument of eight zeros.
        EXPECT_EQ(Sent(), Lines{c.Line});
    }
    // A click of the operator on a button that is already down leaves it down.
    WidgetInput::Click(Window->SBDipperMoveDown, 5, 5);
    // The operator's click on a button that is already down sends the move once more.
    EXPECT_TRUE(Window->SBDipperMoveDown->GetDown());
    EXPECT_EQ(Sent(), Lines{"DipperMoveDown 00000000"});

    // Pressed without a click, so nothing is sent; the stop must release it.
    Window->btnBarrier1MoveLeft->SetDown(true);
    Window->btnBarrier1Stop->Click();
    Window->btnBarrier2Stop->Click();
    Window->btnDipperStop->Click();
    // Stops go out as the bare word with no argument.
    EXPECT_EQ(Sent(), (Lines{"Barrier1Stop", "Barrier2Stop", "DipperStop"}));
    for (TSpeedButton* b : {Window->btnBarrier1MoveLeft, Window->btnBarrier1MoveRight, Window->btnBarrier2MoveLeft,
                            Window->btnBarrier2MoveRight, Window->SBDipperMoveUp, Window->SBDipperMoveDown})
        EXPECT_FALSE(b->GetDown()) << b->Name;
    // Without a sender the move handler does nothing.
    Window->MoveButtonClick(nullptr);
    // The null sender produced no line at all.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TManualCtrlTest, BarrierGroupAndHomeClickTheSingleDrivesInOrder)
{
    Start("");
    Sent();
    // Closing while barrier 1 moves right turns it round.
    Window->btnBarrier1MoveRight->SetDown(true);
    // Closing moves barrier 1 left and barrier 2 right; opening is the reverse.
    Window->btnCloseBarriers->Click();
    EXPECT_TRUE(Window->btnBarrier1MoveLeft->GetDown());
    EXPECT_FALSE(Window->btnBarrier1MoveRight->GetDown());
    EXPECT_TRUE(Window->btnBarrier2MoveRight->GetDown());
    // Barrier 1's line is always sent before barrier 2's.
    EXPECT_EQ(Sent(), (Lines{"Barrier1MoveLeft 00000000", "Barrier2MoveRight 00000000"}));

    Window->btnOpenBarriers->Click();
    EXPECT_EQ(Sent(), (Lines{"Barrier1MoveRight 00000000", "Barrier2MoveLeft 00000000"}));
    Window->btnStopBarriers->Click();
    EXPECT_EQ(Sent(), (Lines{"Barrier1Stop", "Barrier2Stop"}));
    EXPECT_FALSE(Window->btnBarrier1MoveRight->GetDown());
    EXPECT_FALSE(Window->btnBarrier2MoveLeft->GetDown());

    // Home position is the opening of both barriers followed by the dipper moving up, each sent in
    // that order.
    Window->btnHomePosition->Click();
    EXPECT_EQ(Sent(), (Lines{"Barrier1MoveRight 00000000", "Barrier2MoveLeft 00000000", "DipperMoveUp 00000000"}));
    EXPECT_TRUE(Window->SBDipperMoveUp->GetDown());
}

TEST_F(TManualCtrlTest, MoveButtonsFollowTheMotionCodes)
{
    Start("");
    TSpeedButton* const b[] = {Window->btnBarrier1MoveLeft,  Window->btnBarrier1MoveRight, Window->btnBarrier2MoveLeft,
                               Window->btnBarrier2MoveRight, Window->SBDipperMoveUp,       Window->SBDipperMoveDown};
    struct Case {
        int Code;
        const char* Before;  // down state of the six buttons, '1' down
        const char* After;
    };
    // Button order is barrier 1 left and right, barrier 2 left and right, dipper up and down.
    // Codes 1, 2, 4, 5, 7 and 8 push indices 0, 1, 2, 3, 4 and 5 and release the other button of
    // that drive. Codes 3, 6 and 9 release a drive's pair, and 0 releases all six. Codes 10, 12
    // and -1 change nothing, and neither does repeating a code.
    const Case cases[] = {
        {1, "010000", "100000"},  {2, "100000", "010000"},  {3, "100000", "000000"},  {3, "010000", "000000"},
        {4, "000100", "001000"},  {5, "001000", "000100"},  {6, "001000", "000000"},  {7, "000001", "000010"},
        {8, "000000", "000001"},  {9, "000010", "000000"},  {0, "101010", "000000"},  {1, "100000", "100000"},
        {10, "101001", "101001"}, {12, "010101", "010101"}, {-1, "100000", "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.Code) + " from " + c.Before);
        // SetDown alone sends nothing, as the stop cases above show, so each case starts from
        // exactly its Before state.
        for (int i = 0; i < 6; ++i) b[i]->SetDown(c.Before[i] == '1');
        Window->ShowMotionState(c.Code);
        std::string after;
        for (TSpeedButton* button : b) after += button->GetDown() ? '1' : '0';
        EXPECT_EQ(after, c.After);
    }
    // Drained so the check below sees only what the report itself caused.
    Sent();
    Window->ShowMotionState(2);
    EXPECT_TRUE(Sent().empty());  // the device's report sends nothing back
}

TEST_F(TManualCtrlTest, TrackBarShowsWhileMovingAndSendsOnRelease)
{
    Start("");
    TCalibrateParam& clb = CalibrateParam;
    Window->Show();
    Sent();
    // A key press alone moves the bar to its end at 1000. The texts follow the bar's speed with
    // one decimal, and nothing is sent until the release.
    WidgetInput::Key(Window->trbTrBar1Speed, QEvent::KeyPress, Qt::Key_End);
    EXPECT_EQ(Window->trbTrBar1Speed->GetPosition(), 1000);
    EXPECT_EQ(Window->txtTrBar1Spd->GetCaption(), Fixed(clb.barrier1.GetMaxSpeed(), 1));
    EXPECT_EQ(Window->edTrBar1Speed->GetText(), Fixed(clb.barrier1.GetMaxSpeed(), 1));
    EXPECT_TRUE(Sent().empty());
    WidgetInput::Key(Window->trbTrBar1Speed, QEvent::KeyRelease, Qt::Key_End);
    const std::uint32_t code = CodeOf(clb.barrier1, clb.barrier1.GetMaxSpeed());
    EXPECT_EQ(Sent(), Lines{Valued("Barrier1Speed=", code)});
    EXPECT_EQ(Window->Barrier1SpeedCode, code);
    // After the release, the caption shows the code's speed with three decimals instead of the
    // bar's speed.
    EXPECT_EQ(Window->txtTrBar1Spd->GetCaption(), Fixed(clb.barrier1.CodeToSpeed(code), 3));

    // PressKey presses and releases the key, so the line is sent at once.
    WidgetInput::PressKey(Window->TBDipSpeed, Qt::Key_End);
    const std::uint32_t dipper = CodeOf(clb.dipper, clb.dipper.GetMaxSpeed());
    EXPECT_EQ(Sent(), Lines{Valued("DipperSpeed=", dipper)});
    EXPECT_EQ(Window->STSpeed->GetCaption(), Fixed(clb.dipper.CodeToSpeed(dipper), 1));
    WidgetInput::PressKey(Window->trbTrBar2Speed, Qt::Key_End);
    EXPECT_EQ(Sent(), Lines{Valued("Barrier2Speed=", CodeOf(clb.barrier2, clb.barrier2.GetMaxSpeed()))});

    // The settings keep the bars' positions, and the next start sends their speeds again.
    WidgetInput::PressKey(Window->trbTrBar2Speed, Qt::Key_Home);
    // Drains the lines of the Home key before the restart.
    Sent();
    Restart();
    TIniFile ini(Dir.File("zel.ini"));
    // zel.ini stores bar positions, not codes or speeds: 1000, then 0 for barrier 2 after Home.
    EXPECT_EQ(ini.ReadString("ManualControl", "Barrier1Speed", ""), "1000");
    EXPECT_EQ(ini.ReadString("ManualControl", "Barrier2Speed", ""), "0");
    EXPECT_EQ(ini.ReadString("ManualControl", "DipperSpeed", ""), "1000");
    EXPECT_EQ(Window->trbTrBar1Speed->GetPosition(), 1000);
    const Lines lines = Sent();
    // The start order is the four limits, then barrier 1 at index 4, barrier 2 at index 5 and the
    // dipper at index 6.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], Valued("Barrier1Speed=", code));
    EXPECT_EQ(lines[6], Valued("DipperSpeed=", dipper));
}

// A typed speed puts the bar at the speed nearest it that the bar stands for; that speed is
// sent, shown in the edit and the speed text, and kept: the next start sends and shows it
// again. On the demonstration trough the bars run from 0.6 to 120 mm/min over 1000
// positions, and every speed typed here falls between two of them.
TEST_F(TManualCtrlTest, TypedSpeedMovesTheBarAndIsWhatTheNextStartSends)
{
    struct Case {
        KVC::TKvEdit* TFManualCtrl::*Edit;
        KVC::TKvTrackBar* TFManualCtrl::*Bar;
        TLabel* TFManualCtrl::*Text;
        std::uint32_t TFManualCtrl::*Code;
        const char* Key;
        const char* Word;
        const char* Typed;
        // The expected exact text, or nullptr where the check is only approximate.
        const char* Shown;
    };
    const Case cases[] = {
        {&TFManualCtrl::edDipSpeed, &TFManualCtrl::TBDipSpeed, &TFManualCtrl::STSpeed, &TFManualCtrl::DipperSpeedCode,
         "DipperSpeed", "DipperSpeed=", "60", "60.0"},
        {&TFManualCtrl::edTrBar1Speed, &TFManualCtrl::trbTrBar1Speed, &TFManualCtrl::txtTrBar1Spd,
         &TFManualCtrl::Barrier1SpeedCode, "Barrier1Speed", "Barrier1Speed=", "30", nullptr},
        {&TFManualCtrl::edTrBar2Speed, &TFManualCtrl::trbTrBar2Speed, &TFManualCtrl::txtTrBar2Spd,
         &TFManualCtrl::Barrier2SpeedCode, "Barrier2Speed", "Barrier2Speed=", "7.5", nullptr},
    };
    Start(DemoSettingsText());
    Window->Show();
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        KVC::TKvEdit* edit = Window->*c.Edit;
        Sent();
        // Cleared first, so the typed characters are the whole entry.
        edit->SetText("");
        for (const char* t = c.Typed; *t; ++t) WidgetInput::Type(edit, *t);
        // Return commits the entry; the code sent is whatever the window then holds.
        WidgetInput::PressKey(edit, Qt::Key_Return);
        EXPECT_EQ(Sent(), Lines{Valued(c.Word, Window->*c.Code)});
        // The barriers' speeds show three decimals: the code's speed lies within half a
        // position of the bar (0.06 mm/min) of the typed one.
        const std::string text = (Window->*c.Text)->GetCaption();
        if (c.Shown)
            EXPECT_EQ(text, c.Shown);
        else
            EXPECT_NEAR(std::atof(text.c_str()), std::atof(c.Typed), 0.06);
        EXPECT_EQ(edit->GetText(), text);
        // A non-zero position shows that the typed speed moved the bar off the bottom of its
        // range.
        EXPECT_NE((Window->*c.Bar)->GetPosition(), 0);
        shown.push_back(text);
    }
    std::vector<int> positions;
    // Positions are recorded before the restart so the stored ones can be compared with them.
    for (const Case& c : cases) positions.push_back((Window->*c.Bar)->GetPosition());

    Restart();
    TIniFile ini(Dir.File("zel.ini"));
    const Lines lines = Sent();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Word);
        // The default of -1 makes a missing key fail, since positions run from 0 to 1000.
        EXPECT_EQ(ini.ReadInteger("ManualControl", c.Key, -1), positions[i]);
        EXPECT_EQ((Window->*c.Bar)->GetPosition(), positions[i]);
        EXPECT_EQ((Window->*c.Text)->GetCaption(), shown[i]);
        // Only membership in the start lines is checked here; their order was checked in the first
        // test.
        EXPECT_NE(std::find(lines.begin(), lines.end(), Valued(c.Word, Window->*c.Code)), lines.end());
    }
}

// Every speed bar of the window moves by the arrow and page keys, one position at least,
// and each key's release sends the speed the bar then stands for.
TEST_F(TManualCtrlTest, EverySpeedBarMovesByItsKeys)
{
    Start(DemoSettingsText());
    Window->Show();
    struct Case {
        KVC::TKvTrackBar* TFManualCtrl::*Bar;
        TMotor* Unit;
        std::uint32_t TFManualCtrl::*Code;
    };
    const Case cases[] = {{&TFManualCtrl::TBDipSpeed, &CalibrateParam.dipper, &TFManualCtrl::DipperSpeedCode},
                          {&TFManualCtrl::trbTrBar1Speed, &CalibrateParam.barrier1, &TFManualCtrl::Barrier1SpeedCode},
                          {&TFManualCtrl::trbTrBar2Speed, &CalibrateParam.barrier2, &TFManualCtrl::Barrier2SpeedCode}};
    for (const Case& c : cases) {
        KVC::TKvTrackBar* bar = Window->*c.Bar;
        SCOPED_TRACE(bar->Name);
        // Starting from 500 leaves room for steps in both directions.
        bar->SetPosition(500);
        const double range = c.Unit->GetMaxSpeed() - c.Unit->GetMinSpeed();
        // A zero range would leave the step sizes below undefined.
        ASSERT_GT(range, 0);
        // 0.01 and 0.1 mm/min are less than a position of a 120 mm/min bar: one each.
        EXPECT_EQ(bar->GetLineSize(), std::max(1, static_cast<int>(1000 * 0.01 / range)));
        // For a range of 119.4, 1000 * 0.1 / 119.4 = 0.84 truncates to 0, and max lifts it to 1.
        EXPECT_EQ(bar->GetPageSize(), std::max(1, static_cast<int>(1000 * 0.1 / range)));
        Sent();
        int expected = 500;
        // Right adds a line step, PageUp adds a page step and Left takes a line step away, so the
        // bar ends at 500 plus a page.
        const std::pair<int, int> keys[] = {{Qt::Key_Right, bar->GetLineSize()},
                                            {Qt::Key_PageUp, bar->GetPageSize()},
                                            {Qt::Key_Left, -bar->GetLineSize()}};
        for (auto [key, step] : keys) {
            WidgetInput::PressKey(bar, key);
            expected += step;
            EXPECT_EQ(bar->GetPosition(), expected);
            // Each key's release recomputes the code from the bar's new position.
            EXPECT_EQ(Window->*c.Code, CodeOf(*c.Unit, SpeedAt(*c.Unit, expected)));
            EXPECT_EQ(Sent().size(), 1u);
        }
    }
}

TEST_F(TManualCtrlTest, ReadingsComeFromTheDeviceState)
{
    Start("");
    TCalibrateParam& clb = CalibrateParam;
    DeviceState.balance = 0x8000;
    DeviceState.doserBalance = 0x9000;
    DeviceState.barrier1Pos = 12000;
    DeviceState.barrier2Pos = -16;  // counts are signed
    DeviceState.dipperPos = 54321;
    DeviceState.troughTemp = 0x700;
    DeviceState.airTemp = 0x600;
    // Balance readings use ADCDataAccuracy as their number of decimals, so both balance captions
    // show two.
    AppSettings.ADCDataAccuracy = 2;
    Window->RefreshIndicators();
    EXPECT_EQ(Window->txtST->GetCaption(), Fixed(clb.ballance.HwToSh(0x8000), 2));
    EXPECT_EQ(Window->txtDoserADC->GetCaption(), Fixed(clb.doserBallance.HwToSh(0x9000), 2));
    // Drive positions always show one decimal, whatever the accuracy setting.
    EXPECT_EQ(Window->txtTrBar1Pos->GetCaption(), Fixed(clb.barrier1.HwToSh(12000), 1));
    EXPECT_EQ(Window->txtTrBar2Pos->GetCaption(), Fixed(clb.barrier2.HwToSh(-16), 1));
    EXPECT_EQ(Window->STDipPos->GetCaption(), Fixed(clb.dipper.HwToSh(54321), 1));
    EXPECT_EQ(Window->STTemTrough->GetCaption(), Fixed(clb.tempWater.HwToSh(0x700), 1));
    EXPECT_EQ(Window->STTemAir->GetCaption(), Fixed(clb.tempAir.HwToSh(0x600), 1));
    // Guards against a caption that reads zero whatever the count, showing the count went through
    // the conversion.
    EXPECT_NE(Window->txtTrBar1Pos->GetCaption(), "0.0");
    // AppSettings outlives the test, so the accuracy is set back for the tests that follow.
    AppSettings.ADCDataAccuracy = 3;
}

TEST_F(TManualCtrlTest, DipperLimitsGoToTheDippingWindowAndSurviveZeroing)
{
    Start("[ManualControl]\nDipperUpLimit=3200\nDipperDownLimit=-6400\n");
    // The dipping window is created after the start and is expected to receive the limits in
    // millimetres.
    auto* dipping = CreateForm<TFDippingCtrl>(nullptr);
    TMotor& dipper = CalibrateParam.dipper;
    Sent();
    DeviceState.dipperPos = 16000;
    // The up button takes the dipper's present position, in steps, as the top limit.
    Window->btnBDipUp->Click();
    EXPECT_EQ(Window->DipperUpLimit, 16000);
    // A tolerance of 0.05 covers the dipping window's one-decimal rounding of the millimetres.
    EXPECT_NEAR(dipping->SEUpperLimit->GetValue(), dipper.HwToSh(16000), 0.05);
    DeviceState.dipperPos = 1600;
    Window->btnBDipDown->Click();
    // Each click sends its own limit: 16000 is 00003E80 and 1600 is 00000640.
    EXPECT_EQ(Sent(), (Lines{"DipTopLevel= 00003E80", "DipBottomLevel= 00000640"}));
    EXPECT_EQ(Window->btnBDipDown->GetCaption(), "[" + Fixed(dipper.HwToSh(1600), 1) + "]");

    // Zero at the dipper's position: the steps stay, their millimetres move; nothing is sent.
    DeviceState.dipperPos = 8000;
    const double before = dipper.HwToSh(16000);
    Window->btnBDipZero->Click();
    // The zero takes the present position, 8000 steps.
    EXPECT_EQ(dipper.GetZeroHw(), 8000);
    EXPECT_NE(dipper.HwToSh(16000), before);
    EXPECT_TRUE(Sent().empty());
    // Limits stay in steps, so zeroing changes only what they read in millimetres.
    EXPECT_EQ(Window->DipperUpLimit, 16000);
    EXPECT_EQ(Window->btnBDipUp->GetCaption(), "[" + Fixed(dipper.HwToSh(16000), 1) + "]");
    EXPECT_NEAR(dipping->SEUpperLimit->GetValue(), dipper.HwToSh(16000), 0.05);
    // Both fields of the dipping window are refreshed in the new millimetres.
    EXPECT_NEAR(dipping->SELowerLimit->GetValue(), dipper.HwToSh(1600), 0.05);

    // The layer-by-layer levels are set by the calibration window.
    Window->SetLblDipperUpLimit(300);
    Window->SetLblDipperDownLimit(77);
    // 300 is 0000012C and 77 is 0000004D; each setter sends its line at once.
    EXPECT_EQ(Sent(), (Lines{"LblDipTopLevel= 0000012C", "LblDipBottomLevel= 0000004D"}));
    Restart();
    TIniFile ini(Dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadInteger("ManualControl", "DipperUpLimit", 0), 16000);
    EXPECT_EQ(ini.ReadInteger("ManualControl", "DipperDownLimit", 0), 1600);
    EXPECT_EQ(ini.ReadInteger("ManualControl", "LblDipperUpLimit", 0), 300);
    EXPECT_EQ(ini.ReadInteger("ManualControl", "LblDipperDownLimit", 0), 77);
    // The restart sends the stored top limit first, as the start order puts it.
    EXPECT_EQ(Sent()[0], "DipTopLevel= 00003E80");
}

TEST_F(TManualCtrlTest, LayerByLayerDeviceShowsOnlyTheDipperAndStillSendsTheLimits)
{
    // The layer-by-layer device type, with a stored top limit of 5 steps.
    Start("[Common]\nDeviceType=LBL\n[ManualControl]\nDipperUpLimit=5\n");
    for (TControl* hidden :
         {static_cast<TControl*>(Window->grpST), static_cast<TControl*>(Window->grpBarrier1),
          static_cast<TControl*>(Window->grpBarrier2), static_cast<TControl*>(Window->grpTemperature)})
        EXPECT_FALSE(hidden->GetVisible()) << hidden->Name;
    EXPECT_TRUE(Window->grpDipper->GetVisible());
    EXPECT_TRUE(Window->grpBarriers->GetVisible());
    EXPECT_TRUE(Window->btnHomePosition->GetVisible());
    // In this layout the dipper group sits above the barrier group.
    EXPECT_LT(Window->grpDipper->GetTop(), Window->grpBarriers->GetTop());
    EXPECT_FALSE(Window->btnBDipUp->GetEnabled());
    EXPECT_FALSE(Window->btnBDipDown->GetEnabled());
    // The limit buttons are disabled, yet the stored limit is still sent at start.
    EXPECT_EQ(Sent()[0], "DipTopLevel= 00000005");

    // Closes the first window so the same test can start again with another device type.
    TearDown();
    Start("[Common]\nDeviceType=ZEL\n");
    EXPECT_TRUE(Window->grpBarrier1->GetVisible());
    EXPECT_TRUE(Window->grpST->GetVisible());
    EXPECT_FALSE(Window->grpTemperature->GetVisible());
    // In the other device type the barrier and balance groups show, while the temperature group
    // and the doser reading stay hidden.
    EXPECT_FALSE(Window->txtDoserADC->GetVisible());
    EXPECT_TRUE(Window->btnBDipUp->GetEnabled());
}

TEST_F(TManualCtrlTest, CaptionsFromTheLanguageSection)
{
    // Empty items 2, 6, 7 and 11 to 15 leave the built-in text in place.
    UseLanguage(
        "[ManualCtrl]\n0=Handsteuerung\n1=Barriere rechts\n2=\n3=Lage\n4=Tempo\n5=Tauchkopf\n6=\n7=\n8=Null\n"
        "9=Oben\n10=Unten\n11=\n12=\n13=\n14=\n15=\n16=Tara\n17=mm/Min\n18=Handsteuerung LB\n19=Heim\n");
    Start("[ManualControl]\nDipperUpLimit=10\n");
    EXPECT_EQ(Window->GetCaption(), "Handsteuerung");
    EXPECT_EQ(Window->grpBarrier1->GetCaption(), "Barriere rechts");
    EXPECT_EQ(Window->grpBarrier2->GetCaption(), "Barrier Left");  // empty item
    EXPECT_EQ(Window->lblTrBar2Pos->GetCaption(), "Lage");
    // Item 3 serves both position labels.
    EXPECT_EQ(Window->lblTrBar1Pos->GetCaption(), "Lage");
    EXPECT_EQ(Window->lblTrBar1Spd->GetCaption(), "Tempo");
    EXPECT_EQ(Window->grpDipper->GetCaption(), "Tauchkopf");
    EXPECT_EQ(Window->btnBDipZero->GetCaption(), "Null");
    EXPECT_EQ(Window->btnDoserZero->GetCaption(), "Tara");
    EXPECT_EQ(Window->lblDipSpeed->GetCaption(), "mm/Min");
    // Item 17 serves both speed-unit labels.
    EXPECT_EQ(Window->lblTrBar1Speed->GetCaption(), "mm/Min");
    // Item 18 goes to the window's hint, not to a caption.
    EXPECT_EQ(Window->GetHint(), "Handsteuerung LB");
    EXPECT_EQ(Window->btnHomePosition->GetCaption(), "Heim");
    // No item covers the barrier group, so it keeps its built-in caption.
    EXPECT_EQ(Window->grpBarriers->GetCaption(), "Barriers");
    // The base texts were in place before the stored limits were set.
    EXPECT_EQ(Window->btnBDipUp->GetCaption(), "Oben[" + Fixed(CalibrateParam.dipper.HwToSh(10), 1) + "]");
    // The caption joins the base text with the bracketed millimetres of the step count.
    EXPECT_EQ(Window->FormatLimitCaption("Unten", 0), "Unten[" + Fixed(CalibrateParam.dipper.HwToSh(0), 1) + "]");
}

TEST_F(TManualCtrlTest, DipperButtonsAndBalanceZeroReachTheCalibrationWindow)
{
    // The calibration window is created in the common start so that FCalibrateDevice points to it
    // before the manual window starts.
    StartCommon("");
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    DoneCommon();
    Start("");
    ASSERT_EQ(FCalibrateDevice, calibration);
    Sent();
    Window->SBDipperMoveUp->Click();
    EXPECT_TRUE(calibration->btnDipperMoveUp->GetDown());
    Window->SBDipperMoveDown->Click();
    EXPECT_TRUE(calibration->btnDipperMoveDown->GetDown());
    // Pressing down in the manual window releases up in the calibration window as well.
    EXPECT_FALSE(calibration->btnDipperMoveUp->GetDown());
    Window->btnDipperStop->Click();
    EXPECT_FALSE(calibration->btnDipperMoveDown->GetDown());
    EXPECT_EQ(Sent(), (Lines{"DipperMoveUp 00000000", "DipperMoveDown 00000000", "DipperStop"}));

    // Zeroing the balance is the calibration window's "Liquid" level at the present reading.
    const double savedMax = CalibrateParam.ballance.GetHwMax();
    DeviceState.balance = 0x1234;
    Window->btnBBalZero->Click();
    // The present reading becomes the balance's hardware maximum.
    EXPECT_EQ(CalibrateParam.ballance.GetHwMax(), 0x1234);
    CalibrateParam.ballance.SetHwMax(savedMax);
}

// The window inside the program: docked at start, fed by the main window's routing of
// the device's motion reports and its status refresh.
using TManualCtrlInProgramTest = TMainWindowFixture;

TEST_F(TManualCtrlInProgramTest, MotionReportsAndStatusRefreshReachTheWindow)
{
    // Libraries give the main window a link to record into.
    Start("[Common]\n" + Libraries());
    auto* window = CreateForm<TFManualCtrl>(nullptr);
    Main->Show();
    // Created while the main window exists, the window comes up docked.
    EXPECT_FALSE(window->Floating());
    EXPECT_TRUE(window->GetVisible());
    ASSERT_NE(Link(), nullptr);
    // The first line of the start is the default top limit.
    EXPECT_EQ(Link()->Lines().at(0), "DipTopLevel= 00000000");

    // Code 2 is barrier 1 moving right, and code 8 below is the dipper moving down.
    Link()->SendNotify(hlnMotionState, 2);
    EXPECT_TRUE(window->btnBarrier1MoveRight->GetDown());
    Link()->SendNotify(hlnMotionState, 8);
    EXPECT_TRUE(window->SBDipperMoveDown->GetDown());
    // The drives-stopped report releases every move button.
    Link()->SendNotify(hlnDrivesStopped, 0);
    EXPECT_FALSE(window->btnBarrier1MoveRight->GetDown());
    EXPECT_FALSE(window->SBDipperMoveDown->GetDown());

    // The refresh of a reported state reaches the window.
    TDeviceState reported{};
    reported.dipperPos = 40000;
    // The state is passed by address in the LPARAM; it lives on the stack until the check below.
    Link()->SendNotify(hlnDeviceStateChanged, reinterpret_cast<LPARAM>(&reported));
    EXPECT_EQ(window->STDipPos->GetCaption(), Fixed(CalibrateParam.dipper.HwToSh(40000), 1));

    // Destroying the forms writes the docked state to zel.ini, where "1" marks the window as
    // docked.
    DestroyForms();
    TIniFile ini(Dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadString("ManualControl", "Docked", ""), "1");
}

}  // namespace

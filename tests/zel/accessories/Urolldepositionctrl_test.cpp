// The roll deposition window on real widgets beside the real main window: the exact
// parameter lines of START, the live feedback and approach speeds, Stop and its guard,
// the limit switch, the pressure tie, the settings, the language and the sensor zero.
#include "zel/accessories/Urolldepositionctrl.h"

#include "AccessoryTestSupport.h"
#include "kvc/WidgetInput.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/manual/Ucalibratedevice.h"

namespace {

// Each test builds its window through Open, so the test reads the settings section it wrote and
// the drives of the ini it passed.
class Roll : public TAccessoryFixture {
protected:
    // The section is written after the accessories start and before the window exists, because the
    // window reads it when created; the calls are cleared last, so a test checks only the lines it
    // causes and not those sent while the window was built.
    void Open(const std::vector<std::string>& Section = {}, const std::string& MoreIni = "")
    {
        StartAccessories(MoreIni);
        WriteSection("RollDepositionCtrl", Section);
        Window = CreateForm<TFRollDepositionCtrl>(nullptr);
        Link()->ClearCalls();
    }
    // Null until Open; a test that frees the window resets this so nothing reaches the freed form.
    TFRollDepositionCtrl* Window = nullptr;
};

// START sends six parameter lines and the start word, in that order, and only afterwards marks the
// roll run as the current process.
TEST_F(Roll, StartLocksTheWindowSendsTheSixParametersAndTheStartWordThenSetsTheProcess)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // Index 1 goes out as the direction code 00000001, the index itself.
    Window->cbbDirection->SetItemIndex(1);
    // A multiple of the slowest speed keeps each value inside its entry's range, so it is not
    // clamped before it is sent.
    const double speed = c.rotatingBarrier.GetMinSpeed() * 3;
    Window->edSpeed->SetValue(speed);
    Window->edPressure->SetValue(30);
    // The range's maximum is raised first so that 5 fits under it; with a lower maximum the value
    // would be clipped before START reads it.
    Window->edRangePressure->SetMaxValue(30);
    Window->edRangePressure->SetValue(5);
    const double feedback = c.barrier1.GetMinSpeed() * 2, approach = c.barrier1.GetMinSpeed() * 4;
    Window->edSpeedFeedback->SetValue(feedback);
    Window->edSpeedApproach->SetValue(approach);
    // pkIsotherm is a kind this run never sets, so the check below proves the callback ran and saw
    // pkNone when StartRollDeposition went out.
    TProcessKind kindAtStartWord = pkIsotherm;
    Link()->OnSendCommand = [&](const std::string& Line, void*, int) {
        if (Line == "StartRollDeposition") kindAtStartWord = Main->ProcessKind;
    };
    Window->btnGo->Click();
    Link()->OnSendCommand = nullptr;

    // Pressure 30 mN/m is 50 mN/m of tension, 5000 counts; a range of 5 mN/m is 500 counts.
    const std::vector<std::string> expected = {
        "RdDirection= 00000001",
        "RdSpeed= " + Hex8(DoubleToInt32(c.rotatingBarrier.SpeedToCode(Window->edSpeed->GetValue()))),
        "RdPressureDip= 00001388",
        "RdRangePressureDip= 000001F4",
        "RdFeedbackSpeed= " + Hex8(DoubleToInt32(c.barrier1.SpeedToCode(Window->edSpeedFeedback->GetValue()))),
        "RdApproachSpeed= " + Hex8(DoubleToInt32(c.barrier1.SpeedToCode(Window->edSpeedApproach->GetValue()))),
        "StartRollDeposition",
    };
    EXPECT_EQ(StartLines("RdDirection="), expected);
    EXPECT_EQ(kindAtStartWord, pkNone);
    EXPECT_EQ(Main->ProcessKind, pkRollDeposition);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    EXPECT_FALSE(Window->btnGo->GetEnabled());
    for (TControl* locked : std::initializer_list<TControl*>{Window->cbbDirection, Window->edSpeed, Window->edPressure,
                                                             Window->edRangePressure, Window->btnDoserSensorZero,
                                                             Window->btnDipperSensorZero})
        EXPECT_FALSE(locked->GetEnabled()) << locked->Name;
    // These two stay open during the run because a change to them is sent while the run goes on,
    // as the next test shows.
    EXPECT_TRUE(Window->edSpeedFeedback->GetEnabled());
    EXPECT_TRUE(Window->edSpeedApproach->GetEnabled());
    ASSERT_NE(Window->Graph, nullptr);
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "Roll deposition of DPPC");
    EXPECT_EQ(Window->StatusLines->Lines(), (std::vector<std::string>{"Roll deposition", "", "", ""}));
}

// The feedback and approach entries send a line only while this window's own run is the current
// process.
TEST_F(Roll, FeedbackAndApproachSpeedsReachTheInstrumentOnlyDuringTheRollRun)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // The code is read back from the entry after each change, so it follows the value the entry
    // holds and not the one typed.
    auto code = [&](TRxSpinEdit* Edit) { return Hex8(DoubleToInt32(c.barrier1.SpeedToCode(Edit->GetValue()))); };
    // Idle: leaving or stepping sends nothing.
    Window->edSpeedFeedback->SetValue(c.barrier1.GetMinSpeed() * 2);
    // The exit handler is called directly, just as leaving the field would call it.
    Window->edSpeedExit(Window->edSpeedFeedback);
    Window->edSpeedFeedback->UpClick();
    EXPECT_TRUE(Link()->Lines().empty());

    // Another window's run: still nothing.
    Main->SetProcess(pkTapeDeposition);
    Window->edSpeedApproach->UpClick();
    EXPECT_TRUE(Link()->Lines().empty());
    Main->SetProcess(pkNone);

    // START runs with the default values; the calls are cleared so only the live speed lines
    // remain to compare.
    Window->btnGo->Click();
    Link()->ClearCalls();
    std::vector<std::string> expected;
    Window->edSpeedFeedback->UpClick();
    expected.push_back("RdFeedbackSpeed= " + code(Window->edSpeedFeedback));
    Window->edSpeedApproach->DownClick();
    expected.push_back("RdApproachSpeed= " + code(Window->edSpeedApproach));
    Window->edSpeedApproach->SetValue(c.barrier1.GetMinSpeed() * 3);
    Window->edSpeedExit(Window->edSpeedApproach);
    expected.push_back("RdApproachSpeed= " + code(Window->edSpeedApproach));
    EXPECT_EQ(Link()->Lines(), expected);
    // The exit sent a value of its own and did not repeat the one from the down-click.
    EXPECT_NE(expected[1], expected[2]);
    // Enter in the feedback speed sends it at once.
    Link()->ClearCalls();
    // The key press reaches the entry only once it has the focus.
    Window->edSpeedFeedback->SetFocus();
    WidgetInput::PressKey(Window->edSpeedFeedback, Qt::Key_Return);
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"RdFeedbackSpeed= " + code(Window->edSpeedFeedback)});
}

// Stop does nothing while idle, but ends any current run, this window's or another's, with
// ProcessStop.
TEST_F(Roll, StopEndsAnyRunAndAnotherWindowsStopGivesTheWindowBack)
{
    Open();
    // Idle: Stop does nothing.
    Window->btnStopClick(nullptr);
    EXPECT_TRUE(Link()->Lines().empty());

    // Another window's run shows Stop here, which ends it as every Stop does.
    Main->SetProcess(pkDiskDeposition);
    // Another window's run hides Go here, which leaves Stop to end it.
    EXPECT_FALSE(Window->btnGo->GetVisible());
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());

    Window->btnGo->Click();
    // The data set and its file name are taken now because Stop frees the set, as the checks below
    // show.
    ISXDataSet* set = Window->DataSet;
    const std::string fileName = set->GetFileName();
    Notify(hlnRollStarted);
    TRollPoint point{};
    point.status = 2;
    // A point with status 2 lights the rotating-barrier indicator, and Stop must put it out.
    Point(hlnRollPoint, point);
    EXPECT_TRUE(Window->shpRotbarIndicator->GetVisible());
    Link()->ClearCalls();
    // Older boxes are dropped, so Shown below lists only what this Stop and the report after it
    // bring.
    Dialogs.Requests.clear();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Main->ProcessNames->Lines().empty());
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Window->edSpeed->GetEnabled());
    EXPECT_FALSE(Window->shpRotbarIndicator->GetVisible());
    // The run ends at once, its rows saved; the finished report that follows adds nothing.
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_EQ(Window->Table, nullptr);
    // One row is saved, from the single point received before Stop.
    EXPECT_EQ(RowsIn(fileName, "RollDeposition"), 1);
    Notify(hlnRollFinished);
    // Queued messages are run so that any box the late report would raise is shown before the
    // check.
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process stopped before its end."});

    // A roll run ended by the tape window's Stop leaves no locked roll window behind.
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    Window->btnGo->Click();
    ASSERT_FALSE(Window->edSpeed->GetEnabled());
    // The tape window's Stop ends the roll run, and the roll window must unlock as well.
    tape->btnStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Window->btnGo->GetEnabled());
    EXPECT_TRUE(Window->edSpeed->GetEnabled());
    EXPECT_TRUE(Window->cbbDirection->GetEnabled());
}

// The limit switch ends the run before its end: its notice is the run's one box.
TEST_F(Roll, LimitSwitchEndsTheRunSavesAndTellsTheOperatorOnceAfterTheWindowIsIdle)
{
    Open();
    Window->btnGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    Notify(hlnRollStarted);
    Point(hlnRollPoint, TRollPoint{});
    bool idleAtMessage = false;
    // The window's state is taken when the box appears: idle means Go is visible again and the
    // data set is already freed.
    Dialogs.OnShow = [&](const TDialogRequest& Request) {
        if (Request.Kind == TDialogKind::MessageBox) idleAtMessage = Window->btnGo->GetVisible() && !Window->DataSet;
    };
    Notify(hlnRollLimitSwitch);
    // The notice is shown only once queued messages run.
    Application->ProcessMessages();
    EXPECT_TRUE(idleAtMessage);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(FileHasData(fileName));
    EXPECT_EQ((*Window->StatusLines)[1], "Limit switch!");
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    const TDialogRequest& box = Dialogs.Requests.front();
    EXPECT_EQ(box.Kind, TDialogKind::MessageBox);
    EXPECT_EQ(box.Text, "Limit switch activated. Process Roll Deposition was stoped");
    EXPECT_EQ(box.Flags, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
}

// Leaving or pressing Enter in the pressure sets the range's maximum to the pressure.
TEST_F(Roll, LeavingThePressureTiesTheRangeAndEnterDoesItAtOnce)
{
    Open();
    // A high maximum first, so that the value 15 is accepted before the tie lowers the maximum to
    // 10.
    Window->edRangePressure->SetMaxValue(80);
    Window->edRangePressure->SetValue(15);
    Window->edPressure->SetValue(10);
    Window->edPressure->SetFocus();
    WidgetInput::PressKey(Window->edPressure, Qt::Key_Return);
    // The tie writes the range's maximum and leaves its value for START to name.
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetValue(), 15);
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetMaxValue(), 10);
    // A smaller range stays; the maximum follows the pressure.
    Window->edRangePressure->SetValue(4);
    Window->edPressure->SetValue(20);
    // The exit handler is called directly; the range of 4 is below the new maximum of 20, so it
    // stays.
    Window->edPressureExit(Window->edPressure);
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetValue(), 4);
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetMaxValue(), 20);
}

// A missing section brings the default values, bad entries fall back to defaults, and what the
// operator leaves is written back and read again.
TEST_F(Roll, SettingsMissingBadAndStoredComeBackAsTheOperatorLeftThem)
{
    // A missing section: the design values brought into the ranges.
    Open();
    TCalibrateParam& c = CalibrateParam;
    EXPECT_EQ(Window->cbbDirection->GetItemIndex(), 0);
    EXPECT_DOUBLE_EQ(Window->edSpeed->GetValue(), Window->edSpeed->GetMinValue());
    EXPECT_NEAR(Window->edSpeed->GetMinValue(), c.rotatingBarrier.GetMinSpeed(), 1e-12);
    EXPECT_DOUBLE_EQ(Window->edPressure->GetValue(), 0.1);
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetValue(), 0);
    EXPECT_NEAR(Window->edSpeedFeedback->GetValue(), c.barrier1.GetMinSpeed(), 1e-3);
    EXPECT_NEAR(Window->edSpeedApproach->GetValue(), c.barrier1.GetMinSpeed(), 1e-3);
    // The base teardown ends the first window's setup, so the next Open starts over with the
    // written section.
    TProcessFixture::TearDown();

    // A comma, a text that is no number and an index outside the list.
    Open({"Direction=7", "Pressure=12,5", "RangePressure=oops", "Docked=0"});
    // Index 7 lies outside the list, so the first item is chosen.
    EXPECT_EQ(Window->cbbDirection->GetItemIndex(), 0);
    // The comma is read as a decimal point: "12,5" gives 12.5.
    EXPECT_DOUBLE_EQ(Window->edPressure->GetValue(), 12.5);
    // Text that is no number gives 0.
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetValue(), 0);
    Window->cbbDirection->SetItemIndex(1);
    Window->edPressure->SetValue(17.5);
    Window->edRangePressure->SetValue(2.5);
    // Freeing the window writes its settings to the ini file.
    FreeForm(Window);
    Window = nullptr;
    EXPECT_EQ(IniFile->ReadInteger("RollDepositionCtrl", "Direction", -1), 1);
    EXPECT_EQ(IniFile->ReadString("RollDepositionCtrl", "Pressure", ""), "17.5");
    EXPECT_EQ(IniFile->ReadString("RollDepositionCtrl", "RangePressure", ""), "2.5");
    EXPECT_EQ(IniFile->ReadString("RollDepositionCtrl", "Docked", ""), "0");

    // A new window reads back the values the freed one wrote.
    Window = CreateForm<TFRollDepositionCtrl>(nullptr);
    EXPECT_EQ(Window->cbbDirection->GetItemIndex(), 1);
    EXPECT_DOUBLE_EQ(Window->edPressure->GetValue(), 17.5);
    EXPECT_DOUBLE_EQ(Window->edRangePressure->GetValue(), 2.5);
}

TEST_F(Roll, CaptionAndProcessNamesComeFromTheLanguageFile)
{
    // The language file lives in a Language folder, so that folder is made first.
    ForceDirectories(Dir.File("Language"));
    WriteFileText(Dir.File("Language/english.lng"),
                  "[RollDepositionCtrl]\n0=Walze\n1=Richtung\n"
                  "[Resource]\nRoll deposition=Walzenbeschichtung\nTime=Zeit\nStatus=Zustand\n");
    Open();
    // Key 0 of the window's section gives the caption; key 1 is present, yet the label keeps its
    // English text.
    EXPECT_EQ(Window->GetCaption(), "Walze");
    // Only the caption is translated.
    EXPECT_EQ(Window->lblDirection->GetCaption(), "Direction");
    // The process name comes from the Resource section and fills the first status line and the
    // graph title.
    EXPECT_EQ((*Window->StatusLines)[0], "Walzenbeschichtung");
    Window->btnGo->Click();
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "Walzenbeschichtung of DPPC");
    Notify(hlnRollStarted);
    TRollPoint point{};
    point.status = 3;
    Point(hlnRollPoint, point);
    // The translated "Time" and "Status" prefix the elapsed time and the point's status, here 3.
    EXPECT_EQ((*Window->StatusLines)[2], "Zeit: 00:00:00");
    EXPECT_EQ((*Window->StatusLines)[3], "Zustand: 3");
}

// The zero buttons act through the calibration window; it may be hidden, but it must exist.
TEST_F(Roll, SensorZeroButtonsZeroTheBalancesThroughTheHiddenCalibrationWindow)
{
    Open();
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    calibration->Hide();
    DeviceState.balance = 1234;
    DeviceState.doserBalance = 2345;
    // A connected instrument reports these readings: they are live.
    const TDeviceState state = DeviceState;
    // The link is marked connected before the state notice, so the balance readings count as live.
    Link()->SetConnected(true);
    Link()->SendNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&state));
    Link()->ClearCalls();
    Window->btnDipperSensorZero->Click();
    // The reading becomes the maximum in hardware units, so that reading now maps to 0 in
    // set-point units.
    EXPECT_DOUBLE_EQ(CalibrateParam.ballance.GetHwMax(), 1234);
    EXPECT_NEAR(CalibrateParam.ballance.HwToSP(1234, true), 0, 1e-9);
    EXPECT_EQ(Link()->Lines().size(), 1u);
    EXPECT_EQ(Link()->Lines().front().rfind("CLBCoeff=", 0), 0u);
    Window->btnDoserSensorZero->Click();
    EXPECT_DOUBLE_EQ(CalibrateParam.doserBallance.GetHwMax(), 2345);
    // Zeroing enables the calibration window's store button, because a change has not yet been
    // stored.
    EXPECT_TRUE(calibration->SBStoreCalibrate->GetEnabled());
    // Without the calibration window the buttons do nothing.
    FreeForm(calibration);
    DeviceState.balance = 99;
    Window->btnDipperSensorZero->Click();
    // With the calibration window freed, the new reading of 99 is ignored and the maximum stays
    // 1234.
    EXPECT_DOUBLE_EQ(CalibrateParam.ballance.GetHwMax(), 1234);
}

// Each label is followed by its entry's text as shown, with CRLF line ends and a blank line at the
// end.
TEST_F(Roll, ParametersTextListsEachLabelWithTheValueAsShown)
{
    Open();
    Window->edPressure->SetValue(25);
    std::string text;
    Window->GetParametersText(text);
    const std::string expected =
        "Roll deposition parameters\r\nDirection: CW\r\nSpeed (rpm): " + Window->edSpeed->GetText() +
        "\r\nPressure (mN/m): " + Window->edPressure->GetText() +
        "\r\nRange pressure(mN/m): " + Window->edRangePressure->GetText() +
        "\r\nSpeed feedback(mm/min): " + Window->edSpeedFeedback->GetText() +
        "\r\nSpeed approach(mm/min): " + Window->edSpeedApproach->GetText() + "\r\n\r\n";
    EXPECT_EQ(text, expected);
    EXPECT_NE(Window->edPressure->GetText().find("25"), std::string::npos);
}

TEST_F(Roll, TroughDeviceHidesTheWindowAndItsViewAction)
{
    // With the ZEL device type the roll window and its view action are hidden, and the window
    // stays floating.
    Open({}, "DeviceType=ZEL\n");
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_FALSE(Main->actViewRollDepositionCtrl->GetVisible());
    EXPECT_TRUE(Window->Floating());
}

}  // namespace

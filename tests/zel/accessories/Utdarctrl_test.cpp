// The tape deposition and rinse window on real widgets beside the real main window: the
// twenty-three START lines with each word's own units, a run fed through the main
// window's routing into its five-column table and saved set, Stop and its guard, the
// barrier buttons driving and mirroring the trough manual window, the readings, the
// settings with either decimal separator, the language and the device types it serves.
#include "zel/accessories/Utdarctrl.h"

#include <cmath>

#include "AccessoryTestSupport.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/manual/Umanualcontrol.h"

namespace {

// Drives the tape deposition and rinse window beside the real main window. It checks the lines
// sent over the device link, the run's table and saved set, the main window's process state and
// the settings file. Open starts the accessory environment with optional ini text, writes the
// "TDARCtrl" section, creates the window and clears the link's calls. Some tests change shared
// calibration values, namely the second doser's syringe diameter and barrier 1's hardware zero.
// The fixture therefore copies both when it is constructed, and TearDown writes them back before
// the base teardown runs.
class Tdar : public TAccessoryFixture {
protected:
    void Open(const std::vector<std::string>& Section = {}, const std::string& MoreIni = "")
    {
        StartAccessories(MoreIni);
        WriteSection("TDARCtrl", Section);
        Window = CreateForm<TFTDARCtrl>(nullptr);
        Link()->ClearCalls();
    }
    void TearDown() override
    {
        CalibrateParam.doser2.SetSyringeDiameter(FDoser2Diameter);
        CalibrateParam.barrier1.SetZeroHw(FBarrierZero);
        TAccessoryFixture::TearDown();
    }
    TFTDARCtrl* Window = nullptr;
    // These initializers run when the fixture is constructed, before any test body changes the
    // values they copy.
    double FDoser2Diameter = CalibrateParam.doser2.GetSyringeDiameter();
    int FBarrierZero = CalibrateParam.barrier1.GetZeroHw();
};

TEST_F(Tdar, StartSendsTheTwentyThreeSettersInTheirUnitsThenTheStartWordThenSetsTheProcess)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // The second doser's own calibration differs, so a rate sent through it would show;
    // barrier 1's zero lies off step 0, so a position sent for the step would show.
    c.doser2.SetSyringeDiameter(c.doser.GetSyringeDiameter() * 2);
    c.barrier1.SetZeroHw(1000);
    Window->chkHBActive->SetChecked(true);
    Window->edBarrierSpeed->SetValue(c.barrier1.GetMaxSpeed() / 2);
    Window->edBarrierStep->SetValue(12.5);
    Window->edBarrierPressure->SetValue(20);
    Window->edBarrierDelay->SetValue(32.3);
    // The first doser is left inactive, yet its active flag, mode and speed are still sent. The
    // lines carry every field whether or not its part is active.
    Window->cbbDoserMode->SetItemIndex(0);
    Window->edDoserSpeed->SetValue(1.5);
    // The second doser's mode list is not touched and keeps its design index 1, which is why its
    // mode line reads 1.
    Window->chkDoser2Active->SetChecked(true);
    Window->edDoser2Speed->SetValue(3.25);
    Window->edDoser2PressureStart->SetValue(10);
    Window->edDoser2PressureStop->SetValue(20);
    Window->cbbRotbarMode->SetItemIndex(1);
    Window->cbbRotbarDir->SetItemIndex(1);
    Window->edRotbarSpeed->SetValue(12.75);
    Window->edRotbarPressureStart->SetValue(30);
    Window->edRotbarPressureStop->SetValue(40);
    Window->cbbTapeDir->SetItemIndex(1);
    Window->edTapeSpeed->SetValue(79);
    Window->edTapePressureStart->SetValue(15);
    Window->edTapePressureStop->SetValue(25);
    // The W/P and syringe fields are kept, never sent.
    Window->edWP->SetValue(55);
    Window->edDoserSrngDiam->SetValue(21);
    TProcessKind kindAtStartWord = pkIsotherm;
    // The hook records the process kind at the moment StartTDAR is sent, so the test can show that
    // the kind is set only after the start word.
    Link()->OnSendCommand = [&](const std::string& Line, void*, int) {
        if (Line == "StartTDAR") kindAtStartWord = Main->ProcessKind;
    };
    Window->btnGo->Click();
    Link()->OnSendCommand = nullptr;

    const std::string doser2Rate = Hex8(DoubleToInt32(c.doser2.SpeedToCode(3.25)));
    // This guards the test's premise: if both dosers coded 3.25 alike, a rate sent through the
    // wrong doser would still pass.
    ASSERT_NE(doser2Rate, Hex8(DoubleToInt32(c.doser.SpeedToCode(3.25))));
    // Balance: 80 mN/m less 0.01 per count; doser balance: 40 mN/m less 0.01 per count.
    const std::vector<std::string> expected = {
        "TdarBarrierActive= 00000001",
        "TdarBarrierSpeed= " + Hex8(DoubleToInt32(c.barrier1.SpeedToCode(Window->edBarrierSpeed->GetValue()))),
        "TdarBarrierStep= " + Hex8(DoubleToInt32(c.barrier1.ShToHwDelta(12.5))),
        "TdarBarrierPressure= 00001770",
        "TdarBarrierDelay= 00007E2C",
        "TdarDoser1Active= 00000000",
        "TdarDoser1Mode= 00000000",
        "TdarDoser1Speed= " + Hex8(DoubleToInt32(c.doser.SpeedToCode(1.5))),
        "TdarDoser2Active= 00000001",
        "TdarDoser2Mode= 00000001",
        "TdarDoser2Speed= " + doser2Rate,
        "TdarDoser2PresStart= 00000BB8",
        "TdarDoser2PresStop= 000007D0",
        "TdarRotbarMode= 00000001",
        "TdarRotbarDir= 00000001",
        "TdarRotbarSpeed= " + Hex8(DoubleToInt32(c.rotatingBarrier.SpeedToCode(12.75))),
        "TdarRotbarPresStart= 00001388",
        "TdarRotbarPresStop= 00000FA0",
        "TdarTapeMode= 00000000",
        "TdarTapeDir= 00000001",
        "TdarTapeSpeed= " + Hex8(DoubleToInt32(c.tape.SpeedToCode(79))),
        "TdarTapePresStart= 000009C4",
        "TdarTapePresStop= 000005DC",
        "StartTDAR",
    };
    // Worked numbers: barrier pressure 20 is (80 − 20) / 0.01 = 6000, which is 1770. Delay 32.3 s
    // is 32300 ms, which is 7E2C. Second doser start 10 is (40 − 10) / 0.01 = 3000, which is 0BB8.
    // Tape start 15 is (40 − 15) / 0.01 = 2500, which is 09C4, so in this window the tape's
    // pressures use the doser balance's 40 scale. The step is converted with ShToHwDelta.
    EXPECT_EQ(StartLines("TdarBarrierActive="), expected);
    // With barrier 1's zero at 1000, the two conversions differ, so a step converted as a position
    // would not match the expected line.
    EXPECT_NE(c.barrier1.ShToHwDelta(12.5), c.barrier1.ShToHw(12.5));
    // The process kind was still pkNone when StartTDAR went out and is pkTDAR afterwards.
    EXPECT_EQ(kindAtStartWord, pkNone);
    EXPECT_EQ(Main->ProcessKind, pkTDAR);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    // In this window Go is both hidden and disabled once START has run.
    EXPECT_FALSE(Window->btnGo->GetEnabled());
    ASSERT_NE(Window->Graph, nullptr);
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "Tape deposition and rinse of DPPC");
    EXPECT_EQ(Window->Graph->GetCaption(), "Tape deposition and rinse of DPPC");
    EXPECT_EQ(Window->StatusLines->Lines(), (std::vector<std::string>{"TDAR", "", "", ""}));
    std::string parameters;
    Window->GetParametersText(parameters);
    // The parameters text holds only its heading and a blank line.
    EXPECT_EQ(parameters, "Tape deposition and rinse parameters\r\n\r\n");
}

TEST_F(Tdar, DelaysBecomeWholeMillisecondsAndZeroRatesGiveCodeZero)
{
    struct Case {
        double Delay;
        const char* Line;
    };
    // Delays in seconds become whole milliseconds: 0.1 gives 100, which is 64; 64.6 gives 64600,
    // which is FC58; 100 gives 100000, which is 186A0.
    const Case cases[] = {{0.1, "TdarBarrierDelay= 00000064"},
                          {32.3, "TdarBarrierDelay= 00007E2C"},
                          {64.6, "TdarBarrierDelay= 0000FC58"},
                          {100, "TdarBarrierDelay= 000186A0"}};
    for (const Case& d : cases) {
        SCOPED_TRACE(d.Delay);
        Open();
        Window->edBarrierDelay->SetValue(d.Delay);
        // Only the tape's rate is moved off its design value, so the other rates show what a zero
        // rate sends.
        Window->edTapeSpeed->SetValue(300);
        Window->btnGo->Click();
        const std::vector<std::string> lines = Link()->Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), d.Line), lines.end());
        // Every rate but the tape's at its design value 0: its drive stands. The barrier's
        // speed is held within the barrier's speeds.
        for (const char* zero : {"TdarDoser1Speed= 00000000", "TdarDoser2Speed= 00000000", "TdarRotbarSpeed= 00000000"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), zero), lines.end()) << zero;
        const std::string slowest =
            "TdarBarrierSpeed= " +
            Hex8(DoubleToInt32(CalibrateParam.barrier1.SpeedToCode(Window->edBarrierSpeed->GetValue())));
        // The barrier speed field's design value is held to the barrier's slowest speed, and the
        // code of that speed is what is sent.
        EXPECT_DOUBLE_EQ(Window->edBarrierSpeed->GetValue(), CalibrateParam.barrier1.GetMinSpeed());
        EXPECT_NE(std::find(lines.begin(), lines.end(), slowest), lines.end()) << slowest;
        // Each pass tears down its window so the next Open creates a fresh one.
        TProcessFixture::TearDown();
    }
}

TEST_F(Tdar, ARunRoutedThroughTheMainWindowFillsTheFiveColumnTableAndEndsWithASavedSet)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    Window->edTapeSpeed->SetValue(300);
    Window->btnGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    // Another process's start is not this window's.
    Main->ProcessKind = pkEUD;
    // While another process kind is set, the started notice leaves the table null. Once the kind
    // is pkTDAR, the same notice creates the "TapeDepositionAndRinse" table and gives its field to
    // the graph.
    Notify(hlnTdarStarted);
    EXPECT_EQ(Window->Table, nullptr);
    Main->ProcessKind = pkTDAR;
    Notify(hlnTdarStarted);
    ASSERT_NE(Window->Table, nullptr);
    EXPECT_EQ(std::string(Window->Table->GetTableName()), "TapeDepositionAndRinse");
    EXPECT_EQ(Window->Graph->Table, Window->Table->Field);
    // Each row gives a column's long name, short name and unit, compared with the table's
    // fixed-width texts.
    const std::vector<std::vector<std::string>> columns = {{"Time (t)", "t", "s"},
                                                           {"Dipper pressure (Dip-P)", "Dip-P", "mN/m"},
                                                           {"Doser pressure (Dos-P)", "Dos-P", "mN/m"},
                                                           {"Rotbar position (Rotbar-P)", "Rotbar-P", "rev"},
                                                           {"Tape position (Tape-P)", "Tape-P", "mm"}};
    ASSERT_EQ(Window->Table->GetNumColumns(), 5);
    for (int i = 0; i < 5; ++i) {
        const TSXColumnInfo* info = Window->Table->GetColumnInfo(i);
        EXPECT_EQ(ReadFixedText(info->Name), columns[i][0]);
        EXPECT_EQ(ReadFixedText(info->ShortName), columns[i][1]);
        EXPECT_EQ(ReadFixedText(info->Unit), columns[i][2]);
    }

    struct Step {
        DWORD After;
        std::uint32_t Balance, DoserBalance, Rotbar, Tape, Status;
        double Seconds, DipP, DosP;
    };
    // Worked numbers: balance 3000 gives 80 − 30 = 50 mN/m and doser balance 1000 gives 40 − 10 =
    // 30. The second point comes 1.5 s later on the advanced clock and gives 80 − 20 = 60 and 40 −
    // 5 = 35. The positions go through each drive's own HwToSh.
    const Step steps[] = {
        {0, 3000, 1000, 400, 250, 5, 0, 50, 30},
        {1500, 2000, 500, 800, 900, 2, 1.5, 60, 35},
    };
    for (const Step& s : steps) {
        Advance(s.After);
        TTdarPoint point{};
        point.balance = s.Balance;
        point.doserBalance = s.DoserBalance;
        point.rotBarrierPos = s.Rotbar;
        point.tapePos = s.Tape;
        point.status = s.Status;
        Point(hlnTdarPoint, point);
        EXPECT_EQ((*Window->StatusLines)[3], "Status: " + std::to_string(s.Status));
    }
    // A point while another process runs is not recorded.
    Main->ProcessKind = pkEUD;
    Point(hlnTdarPoint, TTdarPoint{});
    Main->ProcessKind = pkTDAR;
    ASSERT_EQ(Window->Table->GetNumRows(), 2);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const Step& s = steps[r];
        EXPECT_NEAR(Window->Table->GetData(0, r), s.Seconds, 1e-6);
        EXPECT_NEAR(Window->Table->GetData(1, r), s.DipP, 1e-4);
        EXPECT_NEAR(Window->Table->GetData(2, r), s.DosP, 1e-4);
        EXPECT_NEAR(Window->Table->GetData(3, r), c.rotatingBarrier.HwToSh(s.Rotbar), 1e-4);
        EXPECT_NEAR(Window->Table->GetData(4, r), c.tape.HwToSh(s.Tape), 1e-4);
    }
    // The tape and the rotating barrier convert 250 differently, so swapping columns 3 and 4 would
    // fail the checks above.
    EXPECT_NE(c.tape.HwToSh(250), c.rotatingBarrier.HwToSh(250));

    Notify(hlnTdarFinished);
    Application->ProcessMessages();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_EQ(Window->Table, nullptr);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_EQ((*Window->StatusLines)[1], "Completed!");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process completed!"});
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    // The set is reloaded by its file name to confirm that both rows, including the tape position
    // from 900, were saved.
    TPTableData saved(loaded->FindField(ZelTableCategory, "TapeDepositionAndRinse"));
    ASSERT_TRUE(saved.Valid);
    EXPECT_EQ(saved.GetNumRows(), 2);
    EXPECT_NEAR(saved.GetData(4, 1), c.tape.HwToSh(900), 1e-4);
    // Accessory sets are not entered in the register.
    EXPECT_EQ(ExpSetup->ExpTable.Count(), 0);
    // The loaded set is released to the data set manager once the checks are done.
    UseDataSetManager.Release(loaded);
}

TEST_F(Tdar, StopEndsItsOwnRunAtOnceAndAlsoEndsAnotherWindowsProcess)
{
    Open();
    // Before any run, Stop sends nothing; unlike the tape window's Stop, this one is guarded. Here
    // it is called directly with a null sender.
    Window->btnStopClick(nullptr);
    EXPECT_TRUE(Link()->Lines().empty());

    Window->edTapeSpeed->SetValue(300);
    Window->btnGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    Notify(hlnTdarStarted);
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_TRUE(Main->ProcessNames->Lines().empty());
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Window->btnGo->GetEnabled());
    // The run ends at once: the table closed and the set saved.
    EXPECT_EQ(Window->DataSet, nullptr);
    EXPECT_EQ(Window->Table, nullptr);
    EXPECT_TRUE(FileHasData(fileName));
    EXPECT_EQ((*Window->StatusLines)[1], "Stopped!");

    // While the disk window's process runs, this window's Go is hidden. Its Stop still sends
    // ProcessStop, ends that process and shows the disk window's Go again.
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    disk->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDiskDeposition);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(disk->btnGo->GetVisible());
}

TEST_F(Tdar, BarrierButtonsDriveTheManualWindowAndMirrorItsMoveButtons)
{
    Open();
    // Without the trough manual window the buttons do nothing.
    Window->btnBarrierMoveLeft->Click();
    EXPECT_TRUE(Link()->Lines().empty());
    EXPECT_FALSE(Window->btnBarrierMoveLeft->GetDown());

    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    Link()->ClearCalls();
    struct Case {
        TControl* Button;
        const char* Line;
        bool Left, Right;
    };
    // Each button sends one barrier 1 command, with moves taking the argument 0. The manual
    // window's left button and this window's left and right buttons are then left down or up to
    // match.
    const Case cases[] = {
        {Window->btnBarrierMoveLeft, "Barrier1MoveLeft 00000000", true, false},
        {Window->FlatButton2, "Barrier1Stop", false, false},
        {Window->btnBarrierMoveRight, "Barrier1MoveRight 00000000", false, true},
    };
    for (const Case& b : cases) {
        SCOPED_TRACE(b.Line);
        Link()->ClearCalls();
        b.Button->Click();
        EXPECT_EQ(Link()->Lines(), std::vector<std::string>{b.Line});
        EXPECT_EQ(manual->btnBarrier1MoveLeft->GetDown(), b.Left);
        EXPECT_EQ(Window->btnBarrierMoveLeft->GetDown(), b.Left);
        EXPECT_EQ(Window->btnBarrierMoveRight->GetDown(), b.Right);
    }

    // The device's motion notices reach the manual window first; this window follows it.
    // The instrument's motion codes: 3 barrier 1 stopped, 1 barrier 1 moving left, 0 all
    // drives stopped.
    struct Motion {
        int Code;
        bool Left, Right;
    };
    const Motion motions[] = {{3, false, false}, {1, true, false}, {0, false, false}};
    // Code 3 releases both buttons, 1 presses only the left one and 0 releases both.
    for (const Motion& m : motions) {
        SCOPED_TRACE(m.Code);
        Notify(hlnMotionState, m.Code);
        EXPECT_EQ(Window->btnBarrierMoveLeft->GetDown(), m.Left);
        EXPECT_EQ(Window->btnBarrierMoveRight->GetDown(), m.Right);
    }
    // The zero buttons beside the readings do nothing here.
    Link()->ClearCalls();
    // SpeedButton1 and SpeedButton2 send nothing.
    Window->SpeedButton1->Click();
    Window->SpeedButton2->Click();
    EXPECT_TRUE(Link()->Lines().empty());
}

TEST_F(Tdar, ReadingsShowBarrierBalancesRotatingBarrierAndTapeWithTheirDecimals)
{
    Open();
    // With two ADC decimals, both balance readings show two decimal places.
    AppSettings.ADCDataAccuracy = 2;
    TCalibrateParam& c = CalibrateParam;
    DeviceState.balance = 2500;       // 55 mN/m
    DeviceState.doserBalance = 1234;  // 27.66 mN/m
    DeviceState.barrier1Pos = 3000;
    DeviceState.rotBarrierPos = 5000;
    DeviceState.tapePos = 777;
    // RefreshIndicators reads the shared DeviceState and writes each reading label.
    Window->RefreshIndicators();
    EXPECT_EQ(Window->txtDipperSensor->GetCaption(), "55.00");
    EXPECT_EQ(Window->txtDoserSensor->GetCaption(), "27.66");
    const std::pair<TLabel*, double> positions[] = {{Window->txtHBPos, c.barrier1.HwToSh(3000)},
                                                    {Window->txtRotbarCurPos, c.rotatingBarrier.HwToSh(5000)},
                                                    {Window->txtTapeCurPos, c.tape.HwToSh(777)}};
    // The positions show one decimal whatever the ADC accuracy, and each lies within 0.05 of its
    // calibrated value.
    for (const auto& [label, value] : positions) {
        SCOPED_TRACE(label->Name);
        const std::string text = label->GetCaption();
        ASSERT_NE(text.find('.'), std::string::npos);
        EXPECT_EQ(text.size() - text.find('.'), 2u);  // one decimal
        EXPECT_NEAR(std::stod(text), value, 0.05);
    }
    // The shared accuracy is set to 3 once the checks are done, so the 2 set above does not carry
    // into other tests.
    AppSettings.ADCDataAccuracy = 3;
}

TEST_F(Tdar, SettingsComeBackWithEitherSeparatorAndEachKeyRestoresItsOwnField)
{
    // "2,5" and "12,5" are read with a comma as 2.5 and 12.5. The doser2.mode value 5 lies outside
    // its list, so the list keeps index 1. "oops" reads as 0, 150 is held to 100, and Docked=0
    // leaves the window floating. The barrier pressure has no key here and shows 0.1.
    Open({"horizbarrier.active=1", "horizbarrier.delay=2,5", "horizbarrier.wp=7.5", "doser2.wp=12,5", "doser1.mode=0",
          "doser2.mode=5", "rotbar.speed=oops", "tape.direction=1", "doser2.pressure.stop=150", "Docked=0"});
    EXPECT_TRUE(Window->chkHBActive->GetChecked());
    EXPECT_FALSE(Window->chkDoserActive->GetChecked());
    EXPECT_DOUBLE_EQ(Window->edBarrierDelay->GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(Window->edWP->GetValue(), 7.5);
    EXPECT_DOUBLE_EQ(Window->edDoser2WP->GetValue(), 12.5);
    EXPECT_EQ(Window->cbbDoserMode->GetItemIndex(), 0);
    EXPECT_EQ(Window->cbbDoser2Mode->GetItemIndex(), 1);  // design choice kept
    EXPECT_DOUBLE_EQ(Window->edRotbarSpeed->GetValue(), 0);
    EXPECT_EQ(Window->cbbTapeDir->GetItemIndex(), 1);
    EXPECT_DOUBLE_EQ(Window->edDoser2PressureStop->GetValue(), 100);  // held to the field's range
    EXPECT_DOUBLE_EQ(Window->edBarrierPressure->GetValue(), 0.1);
    EXPECT_TRUE(Window->Floating());

    Window->chkDoser2Active->SetChecked(true);
    Window->edDoser2SrngDiam->SetValue(14.5);
    Window->edTapePressureStart->SetValue(33.3);
    Window->cbbRotbarMode->SetItemIndex(1);
    // Freeing the form writes the section. Values that were read with a comma are written back
    // with a dot, and each changed field is stored under its own key.
    FreeForm(Window);
    const struct {
        const char* Key;
        const char* Value;
    } stored[] = {
        {"doser2.active", "1"},     {"doser2.srngdiam", "14.5"}, {"tape.pressure.start", "33.3"}, {"rotbar.mode", "1"},
        {"horizbarrier.wp", "7.5"}, {"doser2.wp", "12.5"},       {"horizbarrier.delay", "2.5"},   {"Docked", "0"}};
    for (const auto& s : stored) EXPECT_EQ(IniFile->ReadString("TDARCtrl", s.Key, ""), s.Value) << s.Key;

    // A new form reads the section again, so each stored value returns to its own field.
    Window = CreateForm<TFTDARCtrl>(nullptr);
    EXPECT_TRUE(Window->chkDoser2Active->GetChecked());
    EXPECT_DOUBLE_EQ(Window->edDoser2SrngDiam->GetValue(), 14.5);
    EXPECT_DOUBLE_EQ(Window->edTapePressureStart->GetValue(), 33.3);
    EXPECT_EQ(Window->cbbRotbarMode->GetItemIndex(), 1);
}

TEST_F(Tdar, CaptionFromTheLanguageFileAndHiddenForTheTroughDevice)
{
    ForceDirectories(Dir.File("Language"));
    WriteFileText(Dir.File("Language/english.lng"),
                  "[TDARCtrl]\n0=Band und Spülen\n1=Waagerecht\n[Resource]\nTDAR=BuS\n");
    Open();
    EXPECT_EQ(Window->GetCaption(), "Band und Spülen");
    EXPECT_EQ(Window->grpHorizBarrier->GetCaption(), " Horizontal barrier ");
    EXPECT_EQ((*Window->StatusLines)[0], "BuS");
    // Without a DeviceType line the window is visible.
    EXPECT_TRUE(Window->GetVisible());
    TProcessFixture::TearDown();

    // With DeviceType=ZEL the window is hidden and floating, and the main window's view action for
    // it is hidden.
    Open({}, "DeviceType=ZEL\n");
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_FALSE(Main->actViewTDARCtrl->GetVisible());
    EXPECT_TRUE(Window->Floating());
}

}  // namespace

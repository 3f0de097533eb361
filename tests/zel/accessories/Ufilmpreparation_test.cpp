// The film preparation window on real widgets beside the real main window: the nine START
// lines through the unit of the chosen pump, the area as a barrier position within four
// fifths of the trough, notices that change nothing, the guarded Stop, the pump ranges
// after a change of pump and after "Store calibrate", the settings restored without
// clamping a peristaltic set-up into the doser's ranges, the language with its list
// entries and the device types it serves.
#include "zel/accessories/Ufilmpreparation.h"

#include "AccessoryTestSupport.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/manual/Ucalibratedevice.h"

namespace {

// Saves the trough's square limits and the peristaltic pump's flow coefficient in SetUp and
// restores them in TearDown, because Prepare and the tests change these values in the shared
// CalibrateParam.
class Film : public TAccessoryFixture {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        TCalibrateParam& c = CalibrateParam;
        FSquare = {c.surface.GetSquareMin(), c.surface.GetSquareMax()};
        FFlow = c.perilstaticPump.GetFlowCoeff();
    }
    void TearDown() override
    {
        TAccessoryFixture::TearDown();
        TCalibrateParam& c = CalibrateParam;
        c.surface.SetSquareMin(FSquare.first);
        c.surface.SetSquareMax(FSquare.second);
        c.perilstaticPump.SetFlowCoeff(FFlow);
    }
    // The trough spans 20 to 120 cm²; the peristaltic pump moves 25 ml a revolution, so
    // its ranges lie far above the doser's.
    void Prepare(const std::string& MoreIni = "")
    {
        StartAccessories(MoreIni);
        TCalibrateParam& c = CalibrateParam;
        c.surface.SetSquareMin(20);
        c.surface.SetSquareMax(120);
        c.perilstaticPump.SetFlowCoeff(25);
    }
    // Writes the section before creating the form so the form loads it; the link is then cleared
    // so only the lines that follow are checked.
    void Create(const std::vector<std::string>& Section = {})
    {
        WriteSection("FilmPreparationControl", Section);
        Window = CreateForm<TFFilmPreparation>(nullptr);
        Link()->ClearCalls();
    }
    // Prepare and Create are kept separate so a test can read the prepared calibration before it
    // writes the settings.
    void Open(const std::vector<std::string>& Section = {}, const std::string& MoreIni = "")
    {
        Prepare(MoreIni);
        Create(Section);
    }
    TFFilmPreparation* Window = nullptr;
    std::pair<double, double> FSquare;
    double FFlow = 1;
};

// Type 0 uses the doser and type 1 the peristaltic pump; the change handler is called directly
// after setting the index.
TEST_F(Film, StartSendsTheNineSettersThroughTheChosenPumpThenTheStartWord)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        Open();
        TCalibrateParam& c = CalibrateParam;
        TMotor& pump = type == 0 ? static_cast<TMotor&>(c.doser) : c.perilstaticPump;
        TMotor& other = type == 0 ? static_cast<TMotor&>(c.perilstaticPump) : c.doser;
        Window->cbbPumpType->SetItemIndex(type);
        Window->cbbPumpType->OnChange(Window->cbbPumpType);
        Window->edSquare->SetValue(45);
        Window->edPressure->SetValue(20);
        Window->edOpenningBarrierSpeed->SetValue(c.barrier1.GetMaxSpeed() / 2);
        Window->edClosingBarrierSpeed->SetValue(c.barrier2.GetMaxSpeed() / 4);
        Window->edPause->SetValue(12);
        Window->edInjectorVolume->SetValue(0.25);
        Window->edInjectorStep->SetValue(0.125);
        // The midpoint of the chosen pump's speed range lies inside that range, so the value is
        // kept as set.
        const double rate = (pump.GetMinSpeed() + pump.GetMaxSpeed()) / 2;
        Window->edRate->SetValue(rate);
        Window->btnGo->Click();

        // Rounds a converted value to the nearest 32-bit integer and writes it as eight hex
        // digits.
        const auto counts = [](double Value) { return Hex8(NearestInt32(Value)); };
        const std::vector<std::string> expected = {
            "FpArea= " + counts(c.surface.AreaToPosition(45)),
            "FpPressure= 00001770",
            "FpOpenningBarrierSpeed= " + counts(c.barrier1.SpeedToCode(Window->edOpenningBarrierSpeed->GetValue())),
            "FpClosingBarrierSpeed= " + counts(c.barrier2.SpeedToCode(Window->edClosingBarrierSpeed->GetValue())),
            "FpPumpType= " + Hex8(type),
            "FpDelay= 0000000C",
            "FpInjectionVolume= " + counts(pump.ShToHwDelta(0.25)),
            "FpInjectionVolumeStep= " + counts(pump.ShToHwDelta(0.125)),
            "FpPumpSpeed= " + counts(pump.SpeedToCode(Window->edRate->GetValue())),
            "StartFilmPreparation",
        };
        EXPECT_EQ(StartLines("FpArea="), expected);
        // The area goes out as a barrier position, and the pump's own unit counts.
        EXPECT_NE(expected[0], "FpArea= " + Hex8(45));
        // The same 0.25 gives different codes for the two pumps, which shows that the volume goes
        // through the chosen pump's unit.
        EXPECT_NE(counts(pump.ShToHwDelta(0.25)), counts(other.ShToHwDelta(0.25)));
        EXPECT_EQ(Main->ProcessKind, pkFilmPreparation);
        EXPECT_FALSE(Window->btnGo->GetVisible());
        // No data set, graph or status lines.
        EXPECT_TRUE(GraphManager.Graphs().empty());
        // The fixture is torn down inside the loop so the second pump type starts from a fresh
        // window.
        TProcessFixture::TearDown();
    }
}

// With the trough at 20 to 120 cm² the span is 100, so the maximum is 20 + 0.8 × 100 = 100; the
// value 150 is clamped to 100 and the value 5 is raised to 20.
TEST_F(Film, AreaIsHeldWithinFourFifthsOfTheTroughSpan)
{
    Open();
    EXPECT_DOUBLE_EQ(Window->edSquare->GetMinValue(), 20);
    EXPECT_DOUBLE_EQ(Window->edSquare->GetMaxValue(), 100);
    Window->edSquare->SetValue(150);
    EXPECT_EQ(Window->edSquare->AsInteger(), 100);
    Window->edSquare->SetValue(5);
    EXPECT_EQ(Window->edSquare->AsInteger(), 20);
}

// The run is named in the process panel while it lasts and ends on the instrument's
// finished report with one box; Stop acts only while a process runs, whichever window
// started it.
TEST_F(Film, TheRunIsNamedWhileItLastsAndEndsOnTheInstrumentsReport)
{
    Open();
    // Advances the response tick and runs the process timer so that panel 5 shows the current
    // process before it is read.
    const auto panel = [&] {
        Main->UpdateResponseTick();
        Main->UpdateProcessTimerTimer(nullptr);
        return Main->StatusBar->Panels(5)->GetText();
    };
    // Stop while idle sends no line.
    Window->btnStopClick(nullptr);
    EXPECT_TRUE(Link()->Lines().empty());

    Window->btnGo->Click();
    EXPECT_EQ(panel(), "Process: Film preparation; ");
    Link()->ClearCalls();
    // Started and a point change neither the process nor the window, and show no box.
    Notify(hlnFilmPrepStarted);
    Point(hlnFilmPrepPoint, TFilmPrepPoint{1, 2, 3, 4, 5, 6, 7});
    Application->ProcessMessages();
    EXPECT_EQ(Main->ProcessKind, pkFilmPreparation);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Dialogs.Requests.empty());
    Notify(hlnFilmPrepFinished);
    Application->ProcessMessages();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_EQ(panel(), "Process: None");
    EXPECT_EQ(Window->StatusLines->Lines(), (std::vector<std::string>{"Film preparation", "Completed!"}));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process completed!"});
    EXPECT_TRUE(Link()->Lines().empty());

    // Stopped: one box of its own; the instrument's report of the stopped run adds none.
    Dialogs.Requests.clear();
    Window->btnGo->Click();
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    Notify(hlnFilmPrepFinished);
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process stopped before its end."});

    // Another window's run hides START here too, and Stop ends it.
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    tdar->edTapeSpeed->SetValue(300);
    tdar->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkTDAR);
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(tdar->btnGo->GetVisible());
}

TEST_F(Film, ALostLineEndsTheProcessAsFailed)
{
    Open();
    Window->btnGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkFilmPreparation);
    LoseLink();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_EQ(Shown(), LostLinkTexts());
}

// The volume and step limits run from 0.001 to the pump's GetShMax, and the rate limits are the
// pump's speed range; the ASSERT makes sure the two pumps differ, so a switch between them can be
// seen.
TEST_F(Film, PumpRangesFollowThePumpTypeAndTheStoredPumpCalibration)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    const auto expectRanges = [&](TMotor& Unit) {
        for (TRxSpinEdit* edit : {Window->edInjectorVolume, Window->edInjectorStep}) {
            EXPECT_DOUBLE_EQ(edit->GetMinValue(), 0.001) << edit->Name;
            EXPECT_DOUBLE_EQ(edit->GetMaxValue(), Unit.GetShMax()) << edit->Name;
        }
        EXPECT_DOUBLE_EQ(Window->edRate->GetMinValue(), Unit.GetMinSpeed());
        EXPECT_DOUBLE_EQ(Window->edRate->GetMaxValue(), Unit.GetMaxSpeed());
    };
    ASSERT_NE(c.doser.GetMaxSpeed(), c.perilstaticPump.GetMaxSpeed());
    expectRanges(c.doser);
    Window->cbbPumpType->SetItemIndex(1);
    Window->cbbPumpType->OnChange(Window->cbbPumpType);
    expectRanges(c.perilstaticPump);
    Window->cbbPumpType->SetItemIndex(0);
    Window->cbbPumpType->OnChange(Window->cbbPumpType);
    expectRanges(c.doser);

    // A pump calibration stored in the calibration window moves the ranges.
    Window->cbbPumpType->SetItemIndex(1);
    Window->cbbPumpType->OnChange(Window->cbbPumpType);
    const double before = Window->edRate->GetMaxValue();
    auto* calibration = CreateForm<TFCalibrateDevice>(nullptr);
    // A calibration step changed the pump's flow and enabled "Store calibrate".
    c.perilstaticPump.SetFlowCoeff(50);
    calibration->SBStoreCalibrate->SetEnabled(true);
    calibration->SBStoreCalibrate->Click();
    ASSERT_NE(c.perilstaticPump.GetMaxSpeed(), before);
    expectRanges(c.perilstaticPump);
}

TEST_F(Film, APeristalticSetUpComesBackWithItsDecimalsUnclamped)
{
    Prepare();
    TCalibrateParam& c = CalibrateParam;
    // 0.9 times the peristaltic maximum is above the doser's maximum, so reading the rate within
    // the doser's range would clamp it.
    const double rate = c.perilstaticPump.GetMaxSpeed() * 0.9;
    ASSERT_GT(rate, c.doser.GetMaxSpeed());
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.3f", rate);
    // The set-up mixes a decimal comma ("0,25"), an unreadable pressure ("oops", read as 0) and
    // "Docked=0", which leaves the window floating.
    Create({"PumpType=1", "InjectorVolume=0,25", "InjectorStep=2.125", std::string("Rate=") + rateText, "Square=55",
            "Pause=30", "Pressure=oops", "Docked=0"});
    EXPECT_EQ(Window->cbbPumpType->GetItemIndex(), 1);
    EXPECT_DOUBLE_EQ(Window->edInjectorVolume->GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(Window->edInjectorStep->GetValue(), 2.125);
    EXPECT_NEAR(Window->edRate->GetValue(), rate, 0.001);
    EXPECT_EQ(Window->edSquare->AsInteger(), 55);
    EXPECT_EQ(Window->edPause->AsInteger(), 30);
    EXPECT_DOUBLE_EQ(Window->edPressure->GetValue(), 0);
    EXPECT_TRUE(Window->Floating());

    // The edited values are written back on free with a decimal point, and the recreated form
    // reads 0.375 again.
    Window->edInjectorVolume->SetValue(0.375);
    Window->edPause->SetValue(45);
    FreeForm(Window);
    const struct {
        const char* Key;
        const char* Value;
    } stored[] = {{"PumpType", "1"},         {"InjectorVolume", "0.375"},
                  {"InjectorStep", "2.125"}, {"Square", "55"},
                  {"Pause", "45"},           {"Docked", "0"}};
    for (const auto& s : stored) EXPECT_EQ(IniFile->ReadString("FilmPreparationControl", s.Key, ""), s.Value) << s.Key;
    Window = CreateForm<TFFilmPreparation>(nullptr);
    EXPECT_DOUBLE_EQ(Window->edInjectorVolume->GetValue(), 0.375);
}

// Item 3 is empty, so the default pressure caption stays; items 8 and 9 replace the pump list, and
// index 1 from the settings survives that replacement.
TEST_F(Film, CaptionsAndListEntriesFromTheLanguageFileAndHiddenForTheLayerByLayerDevice)
{
    ForceDirectories(Dir.File("Language"));
    WriteFileText(Dir.File("Language/english.lng"),
                  "[FilmPreparationControl]\n0=Filmherstellung\n1=Allgemein\n2=Fläche\n3=\n4=Barrieren\n5=a\n6=b\n"
                  "7=Pumpe\n8=Dosierer\n9=Schlauchpumpe\n10=c\n11=d\n12=Pause\n13=Rate\n14=LOS\n15=Halt\n");
    Open({"PumpType=1"});
    EXPECT_EQ(Window->GetCaption(), "Filmherstellung");
    EXPECT_EQ(Window->lblSquare->GetCaption(), "Fläche");
    EXPECT_EQ(Window->lblPressure->GetCaption(), "Pressure, mN/m");  // empty item
    EXPECT_EQ(Window->grpPump->GetCaption(), "Pumpe");
    EXPECT_EQ(Window->cbbPumpType->Items().Lines(), (std::vector<std::string>{"Dosierer", "Schlauchpumpe"}));
    EXPECT_EQ(Window->cbbPumpType->GetItemIndex(), 1);
    EXPECT_EQ(Window->lblPause->GetCaption(), "Pause");
    EXPECT_EQ(Window->btnGo->GetCaption(), "LOS");
    EXPECT_EQ(Window->btnStop->GetCaption(), "Halt");
    TProcessFixture::TearDown();

    // With the LBL device type the window is created hidden and floating, and its view action is
    // hidden.
    Open({}, "DeviceType=LBL\n");
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_FALSE(Main->actViewFilmPreparation->GetVisible());
    EXPECT_TRUE(Window->Floating());
}

}  // namespace

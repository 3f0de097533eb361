// The EUD window on real widgets beside the real main window: the twelve START lines, the
// number of cycles among them, and the start word, the data set and empty graph of a run, its end by
// its own Stop or any other window's, the settings with either decimal
// separator, the shared placement section pulled back on screen, the language and the
// device types it serves.
#include "zel/accessories/Eudctrl.h"

#include <algorithm>

#include "AccessoryTestSupport.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

class Eud : public TAccessoryFixture {
protected:
    // The section is written after StartAccessories and before the form exists, because the form
    // reads its settings when it is created, as the settings test shows. Clearing the link
    // afterwards means a test sees only the lines sent after the window opened.
    void Open(const std::vector<std::string>& Section = {}, const std::string& MoreIni = "")
    {
        StartAccessories(MoreIni);
        WriteSection("EudControl", Section);
        Window = CreateForm<TFEudCtrl>(nullptr);
        Link()->ClearCalls();
    }
    // Puts back the three zeros read at construction, before any test changed them, so later tests
    // see the calibration they started with.
    void TearDown() override
    {
        TCalibrateParam& c = CalibrateParam;
        c.doser.SetZeroHw(FZeros[0]);
        c.barrier1.SetZeroHw(FZeros[1]);
        c.tape.SetZeroHw(FZeros[2]);
        TAccessoryFixture::TearDown();
    }
    TFEudCtrl* Window = nullptr;
    // Member initializers run when the fixture is constructed, so these hold the zeros before the
    // test body sets new ones.
    const int FZeros[3] = {CalibrateParam.doser.GetZeroHw(), CalibrateParam.barrier1.GetZeroHw(),
                           CalibrateParam.tape.GetZeroHw()};
};

// Sets zeros at 500, 1000 and 300, so a position and a distance give different counts, and the
// expected words show which one each field sends.
TEST_F(Eud, StartSendsEveryEudWordWithTheCyclesAndTheStartWord)
{
    Open();
    TCalibrateParam& c = CalibrateParam;
    // Zeros off step 0, so that a distance sent where a position is due would show.
    c.doser.SetZeroHw(500);
    c.barrier1.SetZeroHw(1000);
    c.tape.SetZeroHw(300);
    Window->edNumCycles->SetValue(7);
    Window->edPrePressure->SetValue(20);
    Window->edOperatingPressure->SetValue(30.25);
    Window->chkUsingDoser->SetChecked(false);
    Window->edDoserSpeed->SetValue((c.doser.GetMinSpeed() + c.doser.GetMaxSpeed()) / 2);
    Window->edDoserLimit->SetValue(12.5);
    // Start position and limit are set inside the barrier's calibrated range, so any clamping by
    // the edit cannot hide a wrong conversion.
    Window->edBarrierStartPos->SetValue((c.barrier1.GetShMin() + c.barrier1.GetShMax()) / 3);
    Window->edBarrierSpeed->SetValue(c.barrier1.GetMaxSpeed() / 2);
    Window->edBarrierLimit->SetValue((c.barrier1.GetShMin() + c.barrier1.GetShMax()) / 2);
    Window->cbbTapeDirection->SetItemIndex(1);
    Window->edTapeSpeed->SetValue(c.tape.GetMaxSpeed() / 4);
    Window->edTapeLimit->SetValue(42.25);
    TProcessKind kindAtStartWord = pkIsotherm;
    Link()->OnSendCommand = [&](const std::string& Line, void*, int) {
        // Records the process kind at the moment the start word goes out, before the window sets
        // it to pkEUD.
        if (Line == "StartEUD") kindAtStartWord = Main->ProcessKind;
    };
    Window->btnGo->Click();
    Link()->OnSendCommand = nullptr;

    // Each expected value goes through the same calibration call and double-to-int32 conversion,
    // written as eight hex digits.
    const auto counts = [](double Value) { return Hex8(DoubleToInt32(Value)); };
    // Balance: 80 mN/m less 0.01 per count. The limits are absolute positions.
    const std::vector<std::string> expected = {
        "EudPrePressure= 00001770",
        "EudOperatingPressure= 0000136F",
        "EudUseDoser= 00000000",
        "EudDoserSpeed= " + counts(c.doser.SpeedToCode(Window->edDoserSpeed->GetValue())),
        "EudDoserLimit= " + counts(c.doser.ShToHw(12.5)),
        "EudBarrierStartPosition= " + counts(c.barrier1.ShToHw(Window->edBarrierStartPos->GetValue())),
        "EudBarrierSpeed= " + counts(c.barrier1.SpeedToCode(Window->edBarrierSpeed->GetValue())),
        "EudBarrierLimit= " + counts(c.barrier1.ShToHw(Window->edBarrierLimit->GetValue())),
        "EudTapeDir= 00000001",
        "EudTapeSpeed= " + counts(c.tape.SpeedToCode(Window->edTapeSpeed->GetValue())),
        "EudTapeLimit= " + counts(c.tape.ShToHw(42.25)),
        "EudCycles= 00000007",
        "StartEUD",
    };
    // Worked pressures: 20 mN/m gives (80 − 20) / 0.01 = 6000 = 0x1770, and 30.25 gives 49.75 /
    // 0.01 = 4975 = 0x136F.
    EXPECT_EQ(StartLines("EudPrePressure="), expected);
    EXPECT_NE(expected[3], "EudDoserSpeed= 00000000");
    // With nonzero zeros, a position (ShToHw) and a distance (ShToHwDelta) differ, so the two
    // limit words prove that positions were sent.
    EXPECT_NE(c.doser.ShToHw(12.5), c.doser.ShToHwDelta(12.5));
    EXPECT_NE(c.tape.ShToHw(42.25), c.tape.ShToHwDelta(42.25));
    // The start word goes out while no process is marked, and the kind becomes pkEUD only
    // afterwards.
    EXPECT_EQ(kindAtStartWord, pkNone);
    EXPECT_EQ(Main->ProcessKind, pkEUD);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    EXPECT_FALSE(Window->btnGo->GetEnabled());
    // A data set with the experiment record and an empty graph.
    ASSERT_NE(Window->DataSet, nullptr);
    // The data set has a file name but no tables yet, and the graph has no table to draw.
    EXPECT_TRUE(TableNames(Window->DataSet).empty());
    EXPECT_FALSE(std::string(Window->DataSet->GetFileName()).empty());
    ASSERT_NE(Window->Graph, nullptr);
    EXPECT_EQ(Window->Graph->GraphProp.TitleText, "EUD of DPPC");
    EXPECT_EQ(Window->Graph->Table, nullptr);
    EXPECT_EQ(Window->StatusLines->Lines(), (std::vector<std::string>{"EUD", "", "", ""}));
}

TEST_F(Eud, ItsOwnStopEndsTheRunWithItsSetSavedAndOneBox)
{
    Open();
    // A second window is opened so the test can check that its START comes back when the EUD run
    // ends.
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    Window->btnGo->Click();
    const std::string fileName = Window->DataSet->GetFileName();
    ASSERT_EQ(Main->ProcessKind, pkEUD);
    // The instrument's notices of other processes leave the EUD run alone.
    Notify(hlnTdarStarted);
    Notify(hlnTdarFinished);
    EXPECT_EQ(Main->ProcessKind, pkEUD);
    EXPECT_FALSE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Dialogs.Requests.empty());

    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Window->btnGo->GetVisible());
    EXPECT_TRUE(Window->btnGo->GetEnabled());
    EXPECT_TRUE(tdar->btnGo->GetVisible());
    EXPECT_EQ(Window->DataSet, nullptr);
    // After Stop, the window has released its data set, and the file it named still holds the
    // run's data.
    EXPECT_TRUE(FileHasData(fileName));
    EXPECT_EQ((*Window->StatusLines)[1], "Stopped!");
    // The message box is checked only after pending messages run, and exactly one box must appear.
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process stopped before its end."});
    // A second Stop, with nothing running, does nothing.
    Link()->ClearCalls();
    Window->btnStop->Click();
    EXPECT_TRUE(Link()->Lines().empty());
}

TEST_F(Eud, EveryTroughWindowsStopEndsTheRunAndLeavesThePanelNamingNoProcess)
{
    Open();
    auto* isotherm = CreateForm<TFIsothermCtrl>(nullptr);
    auto* deposition = CreateForm<TFDepositionCtrl>(nullptr);
    auto* script = CreateForm<TFScriptCtrl>(nullptr);
    auto* dipping = CreateForm<TFDippingCtrl>(nullptr);
    // Ticks the response and process timers so that status-bar panel 5 is redrawn before it is
    // read.
    const auto panel = [&] {
        Main->UpdateResponseTick();
        Main->UpdateProcessTimerTimer(nullptr);
        return Main->StatusBar->Panels(5)->GetText();
    };
    struct TCase {
        const char* Name;
        TControl* Stop;
        std::vector<std::string> Lines;
    };
    // Each trough window's Stop is tried in turn, together with the exact lines it must send.
    const TCase cases[] = {
        {"isotherm", isotherm->BBStop, {"ProcessStop"}},
        {"deposition", deposition->BBStop, {"ProcessStop"}},
        // The script's Stop also stops the drives and frees the instrument's keys: the EUD's
        // process stops before its drives.
        {"script", script->BBStop, {"ProcessStop", "DriveAllStop", "KeyboardBlock= 00000000"}},
        {"dipping", dipping->BBStop, {"ProcessStop", "DriveAllStop", "KeyboardBlock= 00000000"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each iteration starts a fresh run, because the previous case left the process kind at
        // pkNone.
        Window->btnGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkEUD);
        EXPECT_EQ(panel(), "Process: EUD; ");
        // Every START gives way to Stop while the EUD process runs.
        ASSERT_FALSE(isotherm->BBGo->GetVisible());
        ASSERT_FALSE(deposition->BBGo->GetVisible());
        ASSERT_FALSE(script->BBGo->GetVisible());
        ASSERT_FALSE(dipping->BBGo->GetVisible());
        Link()->ClearCalls();
        c.Stop->Click();
        EXPECT_EQ(Link()->Lines(), c.Lines);
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(Window->btnGo->GetVisible());
        EXPECT_TRUE(Window->btnGo->GetEnabled());
        EXPECT_TRUE(isotherm->BBGo->GetVisible());
        EXPECT_TRUE(deposition->BBGo->GetVisible());
        EXPECT_TRUE(script->BBGo->GetVisible());
        EXPECT_TRUE(dipping->BBGo->GetVisible());
        EXPECT_EQ(panel(), "Process: None");
        Application->ProcessMessages();
        // Only the last box is checked, since earlier iterations have already shown theirs.
        EXPECT_EQ(Shown().back(), "Process stopped before its end.");
    }
}

TEST_F(Eud, SettingsComeBackWithEitherSeparatorWithinTheCalibratedRanges)
{
    // PrePressure uses a comma separator, OperatingPressure is unreadable, TapeLimit lies above
    // its range, and Docked=0 asks for a floating window.
    Open({"NumCycles=12", "PrePressure=12,5", "OperatingPressure=oops", "UsingDoser=0", "TapeDirection=1",
          "TapeLimit=250", "DoserLimit=3.75", "Docked=0"});
    EXPECT_EQ(Window->edNumCycles->AsInteger(), 12);
    EXPECT_DOUBLE_EQ(Window->edPrePressure->GetValue(), 12.5);
    // Text that does not parse as a number comes back as 0.
    EXPECT_DOUBLE_EQ(Window->edOperatingPressure->GetValue(), 0);
    EXPECT_FALSE(Window->chkUsingDoser->GetChecked());
    EXPECT_EQ(Window->cbbTapeDirection->GetItemIndex(), 1);
    // 250 comes back as 100, held inside the tape limit's range.
    EXPECT_DOUBLE_EQ(Window->edTapeLimit->GetValue(), 100);
    EXPECT_DOUBLE_EQ(Window->edDoserLimit->GetValue(), 3.75);
    TCalibrateParam& c = CalibrateParam;
    // Edit bounds follow the calibration: the pressure maximum is the balance's, and the speed
    // bounds are the drives'.
    EXPECT_NEAR(Window->edPrePressure->GetMaxValue(), c.ballance.GetShMax(), 1e-9);
    EXPECT_NEAR(Window->edBarrierSpeed->GetMaxValue(), c.barrier1.GetMaxSpeed(), 1e-9);
    EXPECT_NEAR(Window->edTapeSpeed->GetMinValue(), c.tape.GetMinSpeed(), 1e-9);
    EXPECT_TRUE(Window->Floating());

    Window->edNumCycles->SetValue(999);
    Window->chkUsingDoser->SetChecked(true);
    Window->edOperatingPressure->SetValue(33.25);
    // Freeing the form writes its settings, and the values read back show that decimals are stored
    // with a point whatever separator was read.
    FreeForm(Window);
    const struct {
        const char* Key;
        const char* Value;
    } stored[] = {{"NumCycles", "999"},    {"UsingDoser", "1"},    {"OperatingPressure", "33.25"},
                  {"PrePressure", "12.5"}, {"TapeDirection", "1"}, {"Docked", "0"}};
    for (const auto& s : stored) EXPECT_EQ(IniFile->ReadString("EudControl", s.Key, ""), s.Value) << s.Key;
    // A new form reads the stored values back, including 999 cycles.
    Window = CreateForm<TFEudCtrl>(nullptr);
    EXPECT_EQ(Window->edNumCycles->AsInteger(), 999);
    EXPECT_DOUBLE_EQ(Window->edOperatingPressure->GetValue(), 33.25);
}

TEST_F(Eud, PositionIsKeptInTheDepositionSectionAndPulledBackOnScreen)
{
    const int width = Screen->Width(), height = Screen->Height();
    // The EUD window keeps its placement in the DepositionControl section, so a far-off NormPos
    // written there is what it restores.
    Open({"Docked=0"}, "[DepositionControl]\nNormPos=5000,7000,5270,7450\n");
    EXPECT_EQ(Window->FormPlacement->IniSection, "DepositionControl");
    Window->Show();
    // After Show, the window is moved back until at least 20 pixels of it are on screen, yet it
    // stays in the right half, nearer the stored place than a reset would put it.
    EXPECT_LE(Window->GetLeft(), width - 20);
    EXPECT_LE(Window->GetTop(), height - 20);
    EXPECT_GT(Window->GetLeft(), width / 2);
}

TEST_F(Eud, CaptionsFromTheLanguageFileAndHiddenForTheLayerByLayerDevice)
{
    ForceDirectories(Dir.File("Language"));
    // A numbered item per caption, where item 5 is empty and the single-letter items only fill
    // their slots.
    WriteFileText(Dir.File("Language/english.lng"),
                  "[EudControl]\n0=EUD-Fenster\n1=Allgemein\n2=Zyklen\n3=Druck\n4=Vordruck\n5=\n6=Dosierer\n"
                  "7=Dosierer benutzen\n8=a\n9=b\n10=Barriere\n11=c\n12=d\n13=e\n14=Band\n15=Richtung\n16=f\n"
                  "17=g\n18=LOS\n19=Halt\n");
    Open();
    EXPECT_EQ(Window->GetCaption(), "EUD-Fenster");
    EXPECT_EQ(Window->lblNumCycles->GetCaption(), "Zyklen");
    // An empty language item leaves the built-in caption in place.
    EXPECT_EQ(Window->lblOperatingPressure->GetCaption(), "Operating Pressure");  // empty item
    EXPECT_EQ(Window->chkUsingDoser->GetCaption(), "Dosierer benutzen");
    EXPECT_EQ(Window->grpTape->GetCaption(), "Band");
    EXPECT_EQ(Window->lblTapeDirection->GetCaption(), "Richtung");
    EXPECT_EQ(Window->btnGo->GetCaption(), "LOS");
    EXPECT_EQ(Window->btnStop->GetCaption(), "Halt");
    // Ends the first start so the second can begin fresh with another device type.
    TProcessFixture::TearDown();

    // On the LBL device the window stays hidden, its menu action is hidden too, and it still opens
    // floating.
    Open({}, "DeviceType=LBL\n");
    EXPECT_FALSE(Window->GetVisible());
    EXPECT_FALSE(Main->actViewEUD->GetVisible());
    EXPECT_TRUE(Window->Floating());
}

}  // namespace

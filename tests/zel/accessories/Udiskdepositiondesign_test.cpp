// The disk design in both of its configurations (disk and cylinder membrane): the exact
// START lines, the notices each one takes, its table and texts, the doser group's mode,
// spin buttons and limits from the manual window (its injector preset included), the
// lock by any run and Stop that ends another window's run, and the settings.
#include "zel/accessories/Udiskdepositiondesign.h"

#include <algorithm>
#include <cmath>

#include "AccessoryTestSupport.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"

namespace {

// One row per configuration of the disk design, holding the wording and notify codes the tests
// expect from it; Prefix goes before every setter key, so "Dd" gives "DdDirection=" and "Cd" gives
// "CdDirection=".
struct TConfiguration {
    const char* Name;
    TProcessKind Kind;
    const char* Prefix;
    const char* StartWord;
    THlNotifyCode Started, Point, Finished;
    const char* TableName;
    const char* StatusName;
    const char* GraphTitle;
    const char* Heading;
    const char* Section;
    const char* GroupName;
};

// Two rows, disk first and cylinder membrane second; the looping tests run each check once per
// row, and other tests pick a row by its index.
const TConfiguration Configurations[] = {
    {"disk", pkDiskDeposition, "Dd", "StartDiskDeposition", hlnDiskStarted, hlnDiskPoint, hlnDiskFinished,
     "DiskDeposition", "Disk deposition", "Disk deposition", "Disk deposition parameters", "DiskDepositionCtrl",
     "grpRollDepositionParams"},
    {"cylinder", pkCylinderMembraneDeposition, "Cd", "StartCylDeposition", hlnCylStarted, hlnCylPoint, hlnCylFinished,
     "CylinderMembraneDeposition", "CylinderMembrane deposition", "Cylinder membrane deposition",
     "Cylinder membrane deposition parameters", "CylinderMembraneDepositionCtrl",
     "grpCylinderMembraneDepositionParams"},
};

class DiskDesign : public TAccessoryFixture {
protected:
    // The ini section is written before the form is created so the form reads it while it is
    // built; the link calls are cleared afterwards, so the later checks see only the lines that
    // the test's own clicks send.
    TDiskDepositionDesign* Open(const TConfiguration& C, const std::vector<std::string>& Section = {})
    {
        StartAccessories();
        WriteSection(C.Section, Section);
        TDiskDepositionDesign* window = nullptr;
        if (C.Kind == pkDiskDeposition)
            window = CreateForm<TFDiskDepositionCtrl>(nullptr);
        else
            window = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
        Link()->ClearCalls();
        return window;
    }
    // Ends the process fixture so that a loop over Configurations can open the next configuration
    // from a fresh start.
    void Close() { TProcessFixture::TearDown(); }
    // A point of the configuration's process.
    void DiskPoint(const TConfiguration& C, std::uint32_t Balance, std::uint32_t DoserBalance, std::uint32_t Status)
    {
        // The fields are filled as zero, doser balance, balance and status, in that order.
        TDiskPoint point{0, DoserBalance, Balance, Status};
        Notify(C.Point, reinterpret_cast<LPARAM>(&point));  // the two records have one layout
    }
};

// Runs a full START, run and save cycle for each configuration and checks that the setters, the
// table, the indicators and the saved experiment text all use that configuration's own names.
TEST_F(DiskDesign, StartSendsTheElevenLinesOfItsConfigurationAndRecordsItsOwnNotices)
{
    for (const TConfiguration& C : Configurations) {
        SCOPED_TRACE(C.Name);
        TDiskDepositionDesign* w = Open(C);
        TCalibrateParam& c = CalibrateParam;
        EXPECT_NE(w->FindComponent(C.GroupName), nullptr);
        w->edPressure->SetValue(30);
        w->edRangePressure->SetMaxValue(30);
        w->edRangePressure->SetValue(5);
        // Index 1 is the automatic doser mode; the saved text below expects "Doser.Mode:
        // Automatic" and the line "DoserMode= 00000001".
        w->cbbDoserMode->SetItemIndex(1);
        // Ten times the doser's minimum speed keeps the value inside the spin range, and the
        // expected line converts that same value through SpeedToCode.
        w->edDoserSpeed->SetValue(c.doser.GetMinSpeed() * 10);
        w->edDoserPressureStart->SetValue(10);  // 30 mN/m of tension on the doser balance
        w->edDoserPressureStop->SetValue(20);
        w->btnGo->Click();
        const std::string p = C.Prefix;
        const std::vector<std::string> expected = {
            p + "Direction= 00000000",
            p + "Speed= " + Hex8(DoubleToInt32(c.rotatingBarrier.SpeedToCode(w->edSpeed->GetValue()))),
            p + "Pressure= 00001388",
            p + "RangePressure= 000001F4",
            p + "FeedbackSpeed= " + Hex8(DoubleToInt32(c.barrier1.SpeedToCode(w->edSpeedFeedback->GetValue()))),
            p + "ApproachSpeed= " + Hex8(DoubleToInt32(c.barrier1.SpeedToCode(w->edSpeedApproach->GetValue()))),
            p + "DoserMode= 00000001",
            p + "DoserSpeed= " + Hex8(DoubleToInt32(c.doser.SpeedToCode(w->edDoserSpeed->GetValue()))),
            p + "DoserPresStart= 00000BB8",
            p + "DoserPresStop= 000007D0",
            C.StartWord,
        };
        // StartLines collects the link's lines from the first "Direction=" setter onward, so the
        // list must hold all ten setters in this exact order and end with the start word.
        EXPECT_EQ(StartLines(p + "Direction="), expected);
        EXPECT_EQ(Main->ProcessKind, C.Kind);
        EXPECT_EQ(w->Graph->GraphProp.TitleText, std::string(C.GraphTitle) + " of DPPC");
        EXPECT_EQ((*w->StatusLines)[0], C.StatusName);
        // While the run lasts the doser controls and the syringe diameter are locked, but the
        // feedback speed stays editable, because speeds can still be changed live during a run.
        for (TControl* locked : std::initializer_list<TControl*>{w->cbbDoserMode, w->edDoserSpeed,
                                                                 w->edDoserPressureStart, w->edSyringeDiameter})
            EXPECT_FALSE(locked->GetEnabled()) << locked->Name;
        EXPECT_TRUE(w->edSpeedFeedback->GetEnabled());

        // The file name is read before Started so that the data set written during the run can be
        // loaded again after Finished.
        const std::string fileName = w->DataSet->GetFileName();
        Notify(C.Started);
        ASSERT_NE(w->Table, nullptr);
        EXPECT_EQ(w->Table->GetNumColumns(), 3);
        // A point with status 2 shows the rotating-barrier indicator, hides grpRotbar and leaves
        // the doser indicator hidden.
        DiskPoint(C, 2800, 1000, 2);
        EXPECT_TRUE(w->shpRotbarIndicator->GetVisible());
        EXPECT_FALSE(w->grpRotbar->GetVisible());
        EXPECT_FALSE(w->shpDoserIndicator->GetVisible());
        Notify(C.Finished);
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(w->edDoserSpeed->GetEnabled());
        // After a run the doser pressures are free whatever the mode, until it changes.
        EXPECT_TRUE(w->edDoserPressureStart->GetEnabled());

        // One point gave one row, and columns 1 and 2 hold the values derived from the balances
        // 2800 and 1000.
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        TPTableData table(loaded->FindField(ZelTableCategory, C.TableName));
        ASSERT_TRUE(table.Valid);
        ASSERT_EQ(table.GetNumRows(), 1);
        EXPECT_NEAR(table.GetData(1, 0), 52, 1e-4);
        EXPECT_NEAR(table.GetData(2, 0), 30, 1e-4);
        TSXPropertyStr info(loaded, PropExperimentInfoStr);
        // Direction index 0 is written as "CW" in the info text and sent as "Direction= 00000000".
        EXPECT_NE(info.AsString().find(std::string(C.Heading) + "\r\nDirection: CW\r\n"), std::string::npos);
        EXPECT_NE(info.AsString().find(
                      "\r\nDoser.Mode: Automatic\r\nDoser.Speed (ml/min): " + w->edDoserSpeed->GetText() + "\r\n"),
                  std::string::npos);
        UseDataSetManager.Release(loaded);
        Close();
    }
}

// The disk window comes from Open and the cylinder window is created beside it; only the cylinder
// window's START is pressed.
TEST_F(DiskDesign, EachConfigurationTakesOnlyItsOwnProcessAndLiveSpeeds)
{
    Open(Configurations[0]);
    auto* disk = FDiskDepositionCtrl;
    auto* cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
    cylinder->btnGo->Click();
    // A disk notice during the cylinder run must not create a table in the disk window.
    Notify(hlnDiskStarted);
    EXPECT_EQ(disk->Table, nullptr);
    Notify(hlnCylStarted);
    ASSERT_NE(cylinder->Table, nullptr);
    Link()->ClearCalls();
    // Both windows get a speed press, but only the running configuration forwards it, so exactly
    // one line with the "Cd" prefix is sent.
    disk->edSpeedFeedback->UpClick();
    cylinder->edSpeedApproach->UpClick();
    const std::vector<std::string> lines = Link()->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("CdApproachSpeed= ", 0), 0u);
}

// Stop in an idle window sends nothing; a run of any kind, here roll deposition, hides START and
// disables the inputs, and Stop then sends "ProcessStop", clears the process names and unlocks the
// window.
TEST_F(DiskDesign, AnyRunLocksTheWindowAndItsStopThenEndsThatRun)
{
    TDiskDepositionDesign* w = Open(Configurations[0]);
    w->btnStop->Click();  // idle: START enabled, nothing happens
    EXPECT_TRUE(Link()->Lines().empty());
    Main->SetProcess(pkRollDeposition);
    EXPECT_FALSE(w->btnGo->GetVisible());
    EXPECT_FALSE(w->edSpeed->GetEnabled());
    w->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Main->ProcessNames->Lines().empty());
    EXPECT_TRUE(w->edSpeed->GetEnabled());
}

// "Doser.Mode=1" in the settings enables the pressure fields; choosing mode 0 and running the
// change handler disables both of them.
TEST_F(DiskDesign, DoserModeSpinButtonsAndTheManualWindowsLimits)
{
    TDiskDepositionDesign* w = Open(Configurations[1], {"Doser.Mode=1"});
    EXPECT_TRUE(w->edDoserPressureStart->GetEnabled());
    w->cbbDoserMode->SetItemIndex(0);
    w->cbbDoserModeChange(w->cbbDoserMode);
    EXPECT_FALSE(w->edDoserPressureStart->GetEnabled());
    EXPECT_FALSE(w->edDoserPressureStop->GetEnabled());

    // A press leaves the doser speed on a speed of a code, inside the code range.
    TDoser& doser = CalibrateParam.doser;
    // 5.55 times the minimum speed is not the speed of any code, so the press has to move the
    // value onto one.
    w->edDoserSpeed->SetValue(doser.GetMinSpeed() * 5.55);
    w->edDoserSpeed->UpClick();
    // (The conversion back to a code may land on the next code, so the codes around count.)
    const double code = std::round(doser.SpeedToCode(w->edDoserSpeed->GetValue()));
    // Starts at 1, far above the 1e-5 tolerance, so any code closer than that can replace it.
    double nearest = 1;
    for (double c : {code - 1, code, code + 1})
        nearest = std::min(nearest, std::fabs(doser.CodeToSpeed(c) - w->edDoserSpeed->GetValue()));
    EXPECT_LT(nearest, 1e-5);
    // A down press at the minimum must not drop the value below the minimum.
    w->edDoserSpeed->SetValue(w->edDoserSpeed->GetMinValue());
    w->edDoserSpeed->DownClick();
    EXPECT_GE(w->edDoserSpeed->GetValue(), w->edDoserSpeed->GetMinValue() - 1e-5);

    // The manual window's doser range, its injector preset included, becomes the range.
    auto* manual = CreateForm<TFManualCtrl2>(nullptr);
    manual->edtInjectorDiameter->SetValueFloat(CalibrateParam.doser.GetSyringeDiameter() * 2);
    manual->edtInjectorVolume->SetValueFloat(5);
    manual->SetInjector(manual->edDoserMoveLen, manual->cbbInjectorUnits, manual->edtInjectorVolume,
                        manual->edtInjectorDiameter);
    EXPECT_DOUBLE_EQ(w->edDoserSpeed->GetMinValue(), manual->edDoserSpeed->Min);
    EXPECT_DOUBLE_EQ(w->edDoserSpeed->GetMaxValue(), manual->edDoserSpeed->Max);
    // After the preset, the upper limit still equals the doser's calibrated maximum speed.
    EXPECT_NEAR(w->edDoserSpeed->GetMaxValue(), doser.GetMaxSpeed(), 1e-9);
    FreeForm(manual);
}

// Unreadable or out-of-range values fall back: "x" gives the doser's minimum speed and mode 5
// gives index 0, while "22,5" with a decimal comma is read as 22.5.
TEST_F(DiskDesign, SettingsComeBackAndTheTroughDeviceHidesBothConfigurations)
{
    for (const TConfiguration& C : Configurations) {
        SCOPED_TRACE(C.Name);
        TDiskDepositionDesign* w = Open(C, {"Doser.Speed=x", "Doser.Mode=5", "Direction=1", "Pressure=22,5"});
        EXPECT_EQ(w->cbbDoserMode->GetItemIndex(), 0);
        EXPECT_EQ(w->cbbDirection->GetItemIndex(), 1);
        EXPECT_DOUBLE_EQ(w->edPressure->GetValue(), 22.5);
        EXPECT_NEAR(w->edDoserSpeed->GetValue(), CalibrateParam.doser.GetMinSpeed(), 1e-5);
        w->cbbDoserMode->SetItemIndex(1);
        w->edDoserPressureStop->SetValue(12.5);
        // Freeing the form writes its settings, and the decimal is written with a point ("12.5").
        FreeForm(w);
        EXPECT_EQ(IniFile->ReadInteger(C.Section, "Doser.Mode", -1), 1);
        EXPECT_EQ(IniFile->ReadString(C.Section, "Doser.PressureStop", ""), "12.5");
        Close();

        // With the ZEL device type, each configuration's window is created hidden and floating,
        // and its view action is hidden too.
        StartAccessories("DeviceType=ZEL\n");
        auto* hidden = C.Kind == pkDiskDeposition
                           ? static_cast<TToolWindow*>(CreateForm<TFDiskDepositionCtrl>(nullptr))
                           : static_cast<TToolWindow*>(CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr));
        EXPECT_FALSE(hidden->GetVisible());
        EXPECT_TRUE(hidden->Floating());
        EXPECT_FALSE(
            Main->ViewAction(C.Kind == pkDiskDeposition ? TToolWindowKind::Disk : TToolWindowKind::CylinderMembrane)
                ->GetVisible());
        Close();
    }
}

}  // namespace

// What every accessory recording window shares, on the roll and disk windows: a run fed
// with its notices through the main window's routing (table and columns, time from the
// tick count across a wrap, status lines and lamps, throttled rows-added, the saved set
// with its parameter text, nothing in the register), the finish without a run, the
// readings, and the rules that keep speed entries on device speeds and the syringe
// diameter's change.
#include "platform/ui/EntryMark.h"
#include "zel/accessories/Uaccessorywindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include "AccessoryTestSupport.h"
#include "zel/core/Hlprovider.h"
#include "DemoSettings.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Syringe.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"

namespace {

class AccessoryRun : public TAccessoryFixture {
protected:
    void Open()
    {
        StartAccessories();
        Roll = CreateForm<TFRollDepositionCtrl>(nullptr);
        Link()->ClearCalls();
    }
    // A roll point at a balance reading (0.01 mN/m per count below 80), a doser balance
    // reading (below 40), a rotating barrier at Revolutions and a status word.
    void RollPoint(std::uint32_t Balance, std::uint32_t DoserBalance, double Revolutions, std::uint32_t Status)
    {
        TRollPoint point{};
        point.balance = Balance;
        point.doserBalance = DoserBalance;
        point.rotBarrierPos =
            static_cast<std::uint32_t>(DoubleToInt32(CalibrateParam.rotatingBarrier.ShToHw(Revolutions)));
        point.status = Status;
        Point(hlnRollPoint, point);
    }
    TFRollDepositionCtrl* Roll = nullptr;
};

TEST(AccessoryTable, ColumnsAndAxesOfBothKindsOfRunTable)
{
    struct Case {
        bool Rotbar;
        std::vector<std::vector<std::string>> Columns;
    };
    const Case cases[] = {
        {false,
         {{"Time (t)", "t", "s"},
          {"Dipper pressure (Dip-P)", "Dip-P", "mN/m"},
          {"Doser pressure (Dos-P)", "Dos-P", "mN/m"}}},
        {true,
         {{"Time (t)", "t", "s"},
          {"Dipper pressure (Dip-P)", "Dip-P", "mN/m"},
          {"Doser pressure (Dos-P)", "Dos-P", "mN/m"},
          {"Rotbar position (Rotbar-P)", "Rotbar-P", "rev"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rotbar);
        TSXDataSet set;
        auto table = CreateAccessoryTable(&set, "Run", c.Rotbar);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->GetNumColumns(), static_cast<int>(c.Columns.size()));
        EXPECT_EQ(table->GetDefAxisIdx(0), 0);
        EXPECT_EQ(table->GetDefAxisIdx(1), 1);
        for (size_t i = 0; i < c.Columns.size(); ++i) {
            const TSXColumnInfo* info = table->GetColumnInfo(static_cast<int>(i));
            EXPECT_EQ(info->Flags, 0);
            EXPECT_EQ(ReadFixedText(info->Name), c.Columns[i][0]);
            EXPECT_EQ(ReadFixedText(info->ShortName), c.Columns[i][1]);
            EXPECT_EQ(ReadFixedText(info->Unit), c.Columns[i][2]);
        }
    }
}

TEST_F(AccessoryRun, PointsBecomeRowsTimedByTheTickAcrossAWrapWithStatusLinesLampsAndASavedSet)
{
    Open();
    AppSettings.UpdateReceivedDataInterval = 500;
    Roll->edPressure->SetValue(25);
    Roll->btnGo->Click();
    ISXDataSet* set = Roll->DataSet;
    ASSERT_NE(set, nullptr);
    const std::string fileName = set->GetFileName();
    TFGraph* graph = Roll->Graph;
    ASSERT_NE(graph, nullptr);
    TRowsAddedRecorder graphRows(graph);
    TRowsAddedRecorder registerRows(ExpSetup);

    // The tick counter is 200 ms short of its wrap at the first point.
    Tick = 0xFFFFFF38;
    Main->UpdateResponseTick();
    Notify(hlnRollStarted);
    ASSERT_NE(Roll->Table, nullptr);
    EXPECT_EQ(std::string(Roll->Table->GetTableName()), "RollDeposition");
    EXPECT_EQ(graph->Table, Roll->Table->Field);
    EXPECT_EQ(Roll->StatusLines->Lines(), (std::vector<std::string>{"Roll deposition", "", "", ""}));

    struct Step {
        DWORD After;  // ms since the previous point
        std::uint32_t Balance, DoserBalance;
        double Revolutions;
        std::uint32_t Status;
        const char* TimeLine;
        bool RotbarLamp;
    };
    // 01:02:03.5 after the first point in the last row.
    const Step steps[] = {
        {0, 2800, 1000, 0.5, 2, "Time: 00:00:00", true},
        {100, 2900, 1100, 1.0, 0, "Time: 00:00:00", false},
        {300, 3000, 1200, 1.5, 7, "Time: 00:00:00", true},
        {200, 3100, 1300, 2.0, 5, "Time: 00:00:00", false},
        {3723500 - 600, 3200, 1400, 2.5, 3, "Time: 01:02:03", true},
    };
    const double seconds[] = {0, 0.1, 0.4, 0.6, 3723.5};
    for (const Step& s : steps) {
        Advance(s.After);
        RollPoint(s.Balance, s.DoserBalance, s.Revolutions, s.Status);
        EXPECT_EQ((*Roll->StatusLines)[2], s.TimeLine);
        EXPECT_EQ((*Roll->StatusLines)[3], "Status: " + std::to_string(s.Status));
        EXPECT_EQ(Roll->shpRotbarIndicator->GetVisible(), s.RotbarLamp) << s.Status;
    }
    // The main window has the lines (its status timer may have dropped the empty ones).
    std::vector<std::string> shownLines = Main->ProcessNames->Lines();
    shownLines.erase(std::remove(shownLines.begin(), shownLines.end(), ""), shownLines.end());
    EXPECT_EQ(shownLines, (std::vector<std::string>{"Roll deposition", "Time: 01:02:03", "Status: 3"}));
    // The first point is announced at once, the next ones when 500 ms have passed since.
    Application->ProcessMessages();
    ASSERT_EQ(graphRows.Entries.size(), 3u);
    EXPECT_EQ(graphRows.Entries[0].Last, 0u);
    EXPECT_EQ(graphRows.Entries[1].Last, 3u);
    EXPECT_EQ(graphRows.Entries[2].Last, 4u);
    EXPECT_TRUE(registerRows.Entries.empty());

    Notify(hlnRollFinished);
    EXPECT_EQ(Roll->Table, nullptr);
    EXPECT_EQ(Roll->DataSet, nullptr);
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(Roll->btnGo->GetVisible());
    EXPECT_TRUE(Roll->edSpeed->GetEnabled());
    EXPECT_FALSE(Roll->shpRotbarIndicator->GetVisible());
    EXPECT_EQ(Roll->StatusLines->Lines(), (std::vector<std::string>{"Roll deposition", "Completed!", "", ""}));
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process completed!"});
    // The accessory sets stay out of the register.
    EXPECT_EQ(ExpSetup->ExpTable.Count(), 0);

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TableNames(loaded), std::vector<std::string>{"RollDeposition"});
    TPTableData table(loaded->FindField(ZelTableCategory, "RollDeposition"));
    ASSERT_TRUE(table.Valid);
    ASSERT_EQ(table.GetNumRows(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(table.GetData(0, r), seconds[r], 1e-3);
        EXPECT_NEAR(table.GetData(1, r), 80 - 0.01 * steps[r].Balance, 1e-4);
        EXPECT_NEAR(table.GetData(2, r), 40 - 0.01 * steps[r].DoserBalance, 1e-4);
        EXPECT_NEAR(table.GetData(3, r), steps[r].Revolutions, 1e-3);
    }
    TSXPropertyStr info(loaded, PropExperimentInfoStr);
    EXPECT_NE(info.AsString().find("Roll deposition parameters\r\nDirection: CW\r\n"), std::string::npos);
    EXPECT_NE(info.AsString().find("Pressure (mN/m): " + Roll->edPressure->GetText() + "\r\n"), std::string::npos);
    UseDataSetManager.Release(loaded);
}

TEST_F(AccessoryRun, NoticesOutsideTheWindowsRunChangeNothingAndAFinishWithoutARunGoesIdle)
{
    Open();
    // A started notice while no roll run is current, and points of another process.
    Notify(hlnRollStarted);
    EXPECT_EQ(Roll->Table, nullptr);
    Roll->btnGo->Click();
    Main->SetProcess(pkDiskDeposition);
    Notify(hlnRollStarted);
    EXPECT_EQ(Roll->Table, nullptr);
    Main->SetProcess(pkRollDeposition);
    Notify(hlnRollStarted);
    ASSERT_NE(Roll->Table, nullptr);
    Main->SetProcess(pkTapeDeposition);
    RollPoint(100, 100, 0, 2);
    EXPECT_EQ(Roll->Table->GetNumRows(), 0);
    EXPECT_FALSE(Roll->shpRotbarIndicator->GetVisible());

    // A finished notice of a window without a run belongs to no run: it ends nothing and
    // says nothing; that window's Stop ends whatever runs.
    TProcessFixture::TearDown();
    StartAccessories();
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    Main->SetProcess(pkTapeDeposition);
    EXPECT_FALSE(disk->btnGo->GetEnabled());
    Notify(hlnDiskFinished);
    EXPECT_EQ(Main->ProcessKind, pkTapeDeposition);
    Link()->ClearCalls();
    disk->btnStop->Click();
    EXPECT_EQ(Link()->Lines(), std::vector<std::string>{"ProcessStop"});
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_TRUE(disk->btnGo->GetVisible());
    EXPECT_TRUE(disk->btnGo->GetEnabled());
    EXPECT_TRUE(disk->edDoserSpeed->GetEnabled());
    Application->ProcessMessages();
    // (The first program's end closed its help viewers.)
    for (const std::string& text : Shown()) EXPECT_EQ(text.find("Process"), std::string::npos) << text;
}

// A run whose carrying drive stands carries nothing: START says so, naming the field, and
// sends nothing; with a speed typed the same START runs. Every accessory window, with the
// field's range reaching 0 as a calibration whose slowest speed is 0 gives it.
TEST_F(AccessoryRun, StartRefusesARunWhoseCarryingDriveStandsAndSendsNothing)
{
    struct Case {
        const char* Window;
        std::function<TAccessoryWindow*()> Make;
        std::function<TRxSpinEdit*(TAccessoryWindow*)> Carrying;
        const char* Field;
        TProcessKind Process;
    };
    const auto feedback = [](TAccessoryWindow* W) { return dynamic_cast<TFeedbackDepositionWindow*>(W)->edSpeed; };
    const Case cases[] = {
        {"roll", [] { return CreateForm<TFRollDepositionCtrl>(nullptr); }, feedback, "Parameters.Speed (rpm)",
         pkRollDeposition},
        {"disk", [] { return CreateForm<TFDiskDepositionCtrl>(nullptr); }, feedback, "Parameters.Speed (rpm)",
         pkDiskDeposition},
        {"cylinder membrane", [] { return CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr); }, feedback,
         "Parameters.Speed (rpm)", pkCylinderMembraneDeposition},
        {"tape", [] { return CreateForm<TFTapeDepositionCtrl>(nullptr); },
         [](TAccessoryWindow* W) { return dynamic_cast<TFTapeDepositionCtrl*>(W)->edTapeSpeed; }, "Tape.Speed (mm/min)",
         pkTapeDeposition},
        {"tape and rinse", [] { return CreateForm<TFTDARCtrl>(nullptr); },
         [](TAccessoryWindow* W) { return dynamic_cast<TFTDARCtrl*>(W)->edTapeSpeed; }, "Tape.Rate (mm/min)", pkTDAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Window);
        StartAccessories();
        TAccessoryWindow* window = c.Make();
        TRxSpinEdit* carrying = c.Carrying(window);
        const double speed = carrying->GetMaxValue() / 2;
        carrying->SetMinValue(0);
        carrying->SetValue(0);
        Link()->ClearCalls();
        window->btnGo->Click();
        Application->ProcessMessages();
        EXPECT_TRUE(Link()->Lines().empty()) << testing::PrintToString(Link()->Lines());
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0], std::string("Nothing to carry: ") + c.Field +
                                  " is 0: the run would carry nothing. Set the speed of the drive that carries the "
                                  "substrate.");
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_EQ(window->DataSet, nullptr);
        EXPECT_TRUE(window->btnGo->GetVisible());
        EXPECT_TRUE(window->btnGo->GetEnabled());

        carrying->SetValue(speed);
        window->btnGo->Click();
        EXPECT_EQ(Main->ProcessKind, c.Process);
        EXPECT_FALSE(Link()->Lines().empty());
        TProcessFixture::TearDown();
        Dialogs.Requests.clear();
    }
}

// The roll, disk and cylinder-membrane runs hold the dipper balance's pressure with
// barrier 1 within their range, and never closer than 1 mN/m, from the first reading the
// film stands there: the approach before does not count. A film that left the range while
// the substrate was carried ends the run as "Pressure not held", with the moment it left
// and the furthest reading at the moment it was read, in the status line, one box and the
// saved set's end; a run that held it completes. A run stopped after its film left the
// range keeps the lapse beside "Stopped" in all four; one stopped while it held is only
// stopped. The other accessory runs hold no pressure of their own.
TEST_F(AccessoryRun, ARunWhoseFilmLeftItsHeldPressureEndsAsPressureNotHeld)
{
    struct TWindowCase {
        const char* Name;
        std::function<TFeedbackDepositionWindow*()> Make;
        THlNotifyCode Started, Point, Finished;
        const char* Table;
    };
    const TWindowCase windows[] = {
        {"roll", [] { return CreateForm<TFRollDepositionCtrl>(nullptr); }, hlnRollStarted, hlnRollPoint,
         hlnRollFinished, "RollDeposition"},
        {"disk", [] { return CreateForm<TFDiskDepositionCtrl>(nullptr); }, hlnDiskStarted, hlnDiskPoint,
         hlnDiskFinished, "DiskDeposition"},
        {"cylinder membrane", [] { return CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr); }, hlnCylStarted,
         hlnCylPoint, hlnCylFinished, "CylinderMembraneDeposition"},
    };
    struct TRunCase {
        const char* Name;
        double Range;
        std::vector<double> Readings;  // mN/m, one every 100 ms
        const char* Detail;            // null: the pressure held
        const char* Box = nullptr;
        bool Stopped = false;  // the operator's Stop after the readings, else the finished notice
    };
    const TRunCase runs[] = {
        {"approached, then held within 1 mN/m", 0.5, {20, 25, 29.5, 30.4, 29.1, 30}, nullptr, nullptr},
        {"approached, held, then fell",
         0.5,
         {20, 29.5, 30.2, 28.4, 27.9, 29.8},
         "left at 0.3 s, lowest 27.900 mN/m at 0.4 s",
         "Process ended: the film pressure was not held within 30.000 ± 1.000 mN/m: it left the band at 0.3 s and "
         "fell to 27.900 mN/m at 0.4 s. The film was not deposited at the pressure asked."},
        {"held, fell, then stopped",
         0.5,
         {29.5, 27.5, 29.8},
         "at 0.1 s, lowest 27.500 mN/m",
         "Process stopped before its end.\nThe film pressure was not held within 30.000 ± 1.000 mN/m: at 0.1 s it "
         "fell to 27.500 mN/m. The film was not deposited at the pressure asked.",
         true},
        {"held, then stopped", 0.5, {29.5, 30.5, 29.8}, nullptr, nullptr, true},
        {"held within its own range of 3", 3, {30, 27.5, 32.8}, nullptr, nullptr},
        {"rose beyond its own range of 3",
         3,
         {30, 33.5, 30},
         "at 0.1 s, highest 33.500 mN/m",
         "Process ended: the film pressure was not held within 30.000 ± 3.000 mN/m: at 0.1 s it rose to 33.500 "
         "mN/m. The film was not deposited at the pressure asked."},
    };
    for (const TWindowCase& w : windows) {
        for (const TRunCase& r : runs) {
            SCOPED_TRACE(std::string(w.Name) + ", " + r.Name);
            StartAccessories();
            TFeedbackDepositionWindow* window = w.Make();
            // As the operator types them: the pressure left first bounds the range.
            window->edPressure->SetValue(30);
            window->edPressureExit(window->edPressure);
            window->edRangePressure->SetValue(r.Range);
            window->btnGo->Click();
            ASSERT_NE(window->DataSet, nullptr);
            const std::string fileName = window->DataSet->GetFileName();
            Notify(w.Started);
            for (double pressure : r.Readings) {
                // The disk and cylinder records have one layout.
                TRollPoint roll{};
                TDiskPoint disk{};
                roll.balance = disk.balance = static_cast<std::uint32_t>(std::lround((80 - pressure) * 100));
                if (w.Point == hlnRollPoint)
                    Point(w.Point, roll);
                else
                    Point(w.Point, disk);
                Advance(100);
            }
            if (r.Stopped)
                window->btnStop->Click();
            else
                Notify(w.Finished);
            Application->ProcessMessages();
            EXPECT_EQ(Main->ProcessKind, pkNone);
            // The end's word, and the lapse as the end of a finished run or beside a stop.
            const THeldPressureEnd end = HeldPressureEnd(r.Stopped, r.Detail);
            EXPECT_EQ((*window->StatusLines)[1], end.Status);
            EXPECT_EQ(Shown(), std::vector<std::string>{r.Detail    ? r.Box
                                                        : r.Stopped ? "Process stopped before its end."
                                                                    : "Process completed!"});
            EXPECT_EQ(RowsIn(fileName, w.Table), static_cast<int>(r.Readings.size()));
            ISXDataSet* loaded = LoadDataSet(fileName);
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), end.Kept);
            const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
            EXPECT_NE(description.find(end.Ending), std::string::npos) << description;
            UseDataSetManager.Release(loaded);
            TProcessFixture::TearDown();
            Dialogs.Requests.clear();
        }
    }
}

TEST_F(AccessoryRun, StopEndsTheRunAtOnceWithItsRowsSavedAndALateFinishAddsNothing)
{
    Open();
    Roll->btnGo->Click();
    ISXDataSet* first = Roll->DataSet;
    const std::string firstFile = first->GetFileName();
    Notify(hlnRollStarted);
    RollPoint(2800, 1000, 1, 2);
    Roll->btnStop->Click();
    EXPECT_EQ(Roll->DataSet, nullptr);
    EXPECT_EQ(Roll->Table, nullptr);
    EXPECT_EQ((*Roll->StatusLines)[1], "Stopped!");
    EXPECT_EQ(RowsIn(firstFile, "RollDeposition"), 1);
    // The instrument's finished report of the stopped run comes after.
    Notify(hlnRollFinished);
    Application->ProcessMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Process stopped before its end."});
    Advance(2000);
    Roll->btnGo->Click();
    EXPECT_NE(Roll->DataSet, nullptr);
    EXPECT_EQ(Roll->Table, nullptr);
}

TEST_F(AccessoryRun, ALostLinkEndsTheRunAsFailedWithItsSetSavedStartOfferedAndLampsOut)
{
    Open();
    Roll->btnGo->Click();
    const std::string fileName = Roll->DataSet->GetFileName();
    Notify(hlnRollStarted);
    RollPoint(2800, 1000, 1, 3);
    ASSERT_TRUE(Roll->shpRotbarIndicator->GetVisible());
    LoseLink();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(Roll->DataSet, nullptr);
    EXPECT_TRUE(Roll->btnGo->GetVisible());
    EXPECT_FALSE(Roll->shpRotbarIndicator->GetVisible());
    EXPECT_EQ((*Roll->StatusLines)[1], "Failed!");
    EXPECT_EQ(Shown(), LostLinkTexts());
    EXPECT_EQ(RowsIn(fileName, "RollDeposition"), 1);
}

TEST_F(AccessoryRun, ReadingsShowTheLastDeviceStateWhetherOrNotARunGoesOn)
{
    Open();
    DeviceState.balance = 2850;
    DeviceState.doserBalance = 1005;
    DeviceState.rotBarrierPos = DoubleToInt32(CalibrateParam.rotatingBarrier.ShToHw(1.25));
    Roll->RefreshIndicators();
    EXPECT_EQ(Roll->txtDipperSensor->GetCaption(), FloatToStrF(51.5, ffFixed, 10, AppSettings.ADCDataAccuracy));
    EXPECT_EQ(Roll->txtDoserSensor->GetCaption(), FloatToStrF(29.95, ffFixed, 10, AppSettings.ADCDataAccuracy));
    auto* position = dynamic_cast<TLabel*>(Roll->FindComponent("txtRotbarCurPos"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetCaption(), FloatToStrF(1.25, ffFixed, 10, 3));
    // The main window refreshes the visible window on its device-state reports.
    Roll->Show();
    DeviceState.balance = 3000;
    Advance(AppSettings.UpdateStatusInterval + 1);
    Main->OnLinkNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&DeviceState));
    EXPECT_EQ(Roll->txtDipperSensor->GetCaption(), FloatToStrF(50, ffFixed, 10, AppSettings.ADCDataAccuracy));
}

// ---- Ties between entries ----

// A tie writes the other entry's bounds and leaves its value: a pair the settings hold in
// the wrong order stays as stored, START names it with the window's order check and sends
// nothing; leaving the misplaced entry brings it into its bounds and shows the range that
// moved it, and START then goes on.
TEST_F(AccessoryRun, TiesLeaveAPairInTheWrongOrderForStartToName)
{
    const char* const DoserOrder =
        "Doser start pressure must be less than stop pressure. Please, correct values and try again.";
    const char* const RotbarOrder =
        "Rotation barrier start pressure must be less than stop pressure. Please, correct values and try again.";
    const char* const TapeOrder =
        "Tape start pressure must be greater than stop pressure. Please, correct values and try again.";
    const char* const TapeUnderRotbar =
        "Tape start pressure must be less than rotating barrier stop pressure. Please, correct values and try again.";
    const char* const RangeOrder =
        "Range pressure must not be greater than pressure. Please, correct values and try again.";
    struct Case {
        TAccessoryWindow* (*Make)();
        const char* Section;
        std::vector<std::string> Stored;
        const char* Misplaced;     // the entry the tie bounds, still holding its stored value
        double StoredValue, Left;  // its value as stored, and once left
        const char* Message;
    };
    const auto tape = []() -> TAccessoryWindow* { return CreateForm<TFTapeDepositionCtrl>(nullptr); };
    const auto roll = []() -> TAccessoryWindow* { return CreateForm<TFRollDepositionCtrl>(nullptr); };
    const auto disk = []() -> TAccessoryWindow* { return CreateForm<TFDiskDepositionCtrl>(nullptr); };
    const auto cylinder = []() -> TAccessoryWindow* { return CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr); };
    const Case cases[] = {
        {tape,
         "TapeDepositionCtrl",
         {"Doser.PressureStart=5.1", "Doser.PressureStop=5"},
         "edDoserPressureStart",
         5.1,
         5,
         DoserOrder},
        {tape,
         "TapeDepositionCtrl",
         {"Rotbar.PressureStart=25", "Rotbar.PressureStop=20"},
         "edRotbarPressureStart",
         25,
         20,
         RotbarOrder},
        {tape,
         "TapeDepositionCtrl",
         {"Rotbar.PressureStop=30", "Tape.PressureStart=10", "Tape.PressureStop=20"},
         "edTapePressureStop",
         20,
         10,
         TapeOrder},
        {tape,
         "TapeDepositionCtrl",
         {"Rotbar.PressureStop=15", "Tape.PressureStart=20", "Tape.PressureStop=10"},
         "edTapePressureStart",
         20,
         15,
         TapeUnderRotbar},
        {roll, "RollDepositionCtrl", {"Pressure=10", "RangePressure=15"}, "edRangePressure", 15, 10, RangeOrder},
        {disk, "DiskDepositionCtrl", {"Pressure=10", "RangePressure=15"}, "edRangePressure", 15, 10, RangeOrder},
        {cylinder,
         "CylinderMembraneDepositionCtrl",
         {"Pressure=0", "RangePressure=3"},
         "edRangePressure",
         3,
         0,
         RangeOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Misplaced + std::string(" of ") + c.Section);
        StartAccessories();
        WriteSection(c.Section, c.Stored);
        TAccessoryWindow* window = c.Make();
        auto* misplaced = dynamic_cast<TRxSpinEdit*>(window->FindComponent(c.Misplaced));
        ASSERT_NE(misplaced, nullptr);
        EXPECT_DOUBLE_EQ(misplaced->GetValue(), c.StoredValue);
        Link()->ClearCalls();

        window->btnGo->Click();
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text, c.Message);
        EXPECT_TRUE(Link()->Lines().empty());
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(window->btnGo->GetVisible());
        EXPECT_DOUBLE_EQ(misplaced->GetValue(), c.StoredValue);

        misplaced->Perform(WM_KILLFOCUS);
        EXPECT_DOUBLE_EQ(misplaced->GetValue(), c.Left);
        EXPECT_EQ(EntryMarkText(misplaced), misplaced->RangeText());
        EXPECT_NE(EntryMarkText(misplaced).find(misplaced->ValueText(c.Left)), std::string::npos)
            << EntryMarkText(misplaced);
        Dialogs.Requests.clear();
        window->btnGo->Click();
        EXPECT_TRUE(Dialogs.Requests.empty());
        EXPECT_EQ(Main->ProcessKind, window->Process().Process);
        TProcessFixture::TearDown();
        Dialogs.Requests.clear();
    }
}

// A field left inside its bounds keeps what was typed and says nothing.
TEST_F(AccessoryRun, AnEntryLeftInsideItsBoundsKeepsItsValueSilently)
{
    Open();
    Roll->edPressure->SetText("12.5");
    Roll->edPressure->Perform(WM_KILLFOCUS);
    EXPECT_EQ(Roll->edPressure->GetText(), "12.5");
    EXPECT_EQ(EntryMarkText(Roll->edPressure), "");
    EXPECT_DOUBLE_EQ(Roll->edRangePressure->GetMaxValue(), 12.5);
}

// ---- Speed entries on device speeds ----

class SpeedRules : public TAccessoryFixture {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        StartAccessories();
        Edit = CreateForm<TFRollDepositionCtrl>(nullptr)->edSpeed;
        Edit->SetMinValue(Unit().GetMinSpeed());
        Edit->SetMaxValue(Unit().GetMaxSpeed());
    }
    static TMotor& Unit() { return CalibrateParam.rotatingBarrier; }
    // A speed of a code, as the entry shows it (5 decimals). The calibration's speed to
    // code conversion may land on the next code, so the codes around are tried.
    static bool IsDeviceSpeed(double Speed)
    {
        const double code = std::round(Unit().SpeedToCode(Speed));
        for (double c : {code - 1, code, code + 1})
            if (std::fabs(Unit().CodeToSpeed(c) - Speed) < 1e-5) return true;
        return false;
    }
    // The width of two codes around a speed: how far a speed may move to reach a code.
    static double TwoCodes(double Speed)
    {
        const double code = std::round(Unit().SpeedToCode(Speed));
        return std::fabs(Unit().CodeToSpeed(code + 1) - Unit().CodeToSpeed(code - 1));
    }
    static double Distance(double A, double B) { return std::fabs(A - B); }
    TRxSpinEdit* Edit = nullptr;
};

// A speed that cannot go out as shown (beyond the drive's speeds, in a field whose range
// allows it) is never held at the drive's end: inside a start it is refused, the start sends
// nothing and says why; a speed inside goes out as its nearest code.
TEST_F(SpeedRules, ASpeedBeyondTheDriveIsRefusedToItsStartNeverClamped)
{
    const double high = Unit().GetMaxSpeed();
    Edit->SetMaxValue(high * 10);
    Edit->SetValue(high * 5);
    {
        TRunStart start;
        EXPECT_EQ(FieldSpeedCode(Edit, Unit()), 0);
        ASSERT_EQ(HlProvider.StartRefusals().size(), 1u);
        EXPECT_NE(HlProvider.StartRefusals()[0].find(Edit->Name), std::string::npos) << HlProvider.StartRefusals()[0];
        EXPECT_FALSE(start.Send());
    }
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_NE(Dialogs.Requests[0].Text.find("Nothing was sent and nothing started."), std::string::npos);
    Dialogs.Requests.clear();
    Edit->SetValue(high / 2);
    TRunStart start;
    const std::int32_t code = FieldSpeedCode(Edit, Unit());
    EXPECT_GT(code, 0);
    EXPECT_NEAR(code, Unit().SpeedToCode(Edit->GetValue()), 0.5);
    EXPECT_TRUE(HlProvider.StartRefusals().empty());
}

TEST_F(SpeedRules, LeavingAnEntryPutsATypedSpeedOnTheNearestDeviceSpeedInRange)
{
    const double low = Unit().GetMinSpeed(), high = Unit().GetMaxSpeed();
    const double between = (Unit().CodeToSpeed(std::floor(Unit().SpeedToCode(low * 5))) +
                            Unit().CodeToSpeed(std::floor(Unit().SpeedToCode(low * 5)) + 1)) /
                           2.0 * 1.0001;
    for (double typed : {between, low * 3.3, high * 0.7}) {
        SCOPED_TRACE(typed);
        Edit->SetValue(typed);
        const double shown = Edit->GetValue();
        KeepOnDeviceSpeed(Edit, Unit());
        EXPECT_TRUE(IsDeviceSpeed(Edit->GetValue()));
        EXPECT_LE(Distance(Edit->GetValue(), shown), TwoCodes(shown));
        // A device speed stays as it is.
        const double kept = Edit->GetValue();
        KeepOnDeviceSpeed(Edit, Unit());
        EXPECT_LE(Distance(Edit->GetValue(), kept), TwoCodes(kept));
    }
    // Beyond the range: the range's end.
    Edit->SetMaxValue(high * 10);
    Edit->SetValue(high * 5);
    KeepOnDeviceSpeed(Edit, Unit());
    EXPECT_LE(Edit->GetValue(), high + 1e-5);
}

TEST_F(SpeedRules, SpinButtonsOfTheFirstFormReturnToTheDeviceSpeedNearestTheValueBeforeThePress)
{
    Edit->Increment = 0.00001;
    for (bool up : {true, false}) {
        SCOPED_TRACE(up);
        const double before = Unit().GetMinSpeed() * 7.3;
        Edit->SetValue(before);
        const double shown = Edit->GetValue();
        Edit->OnTopClick = [&](TObject*) { StepToNearestDeviceSpeed(Edit, Unit(), true); };
        Edit->OnBottomClick = [&](TObject*) { StepToNearestDeviceSpeed(Edit, Unit(), false); };
        up ? Edit->UpClick() : Edit->DownClick();
        EXPECT_TRUE(IsDeviceSpeed(Edit->GetValue()));
        // Back near the value before the press, not one increment away from it.
        EXPECT_LE(Distance(Edit->GetValue(), shown), TwoCodes(shown));
    }
    // At the ends of the range the code stays within the unit's codes.
    Edit->SetValue(Unit().GetMaxSpeed());
    Edit->UpClick();
    EXPECT_LE(Edit->GetValue(), Unit().GetMaxSpeed() + 1e-5);
    Edit->SetValue(Unit().GetMinSpeed());
    Edit->DownClick();
    EXPECT_GE(Edit->GetValue(), Unit().GetMinSpeed() - 1e-5);
}

TEST_F(SpeedRules, SpinButtonsOfTheSecondFormMoveOnPastTheStepToADeviceSpeed)
{
    Edit->Increment = (Unit().GetMaxSpeed() - Unit().GetMinSpeed()) * 0.001;
    Edit->OnTopClick = [&](TObject*) { StepPastDeviceSpeed(Edit, Unit(), true); };
    Edit->OnBottomClick = [&](TObject*) { StepPastDeviceSpeed(Edit, Unit(), false); };
    const double start = Unit().GetMinSpeed() + 100 * Edit->Increment;
    Edit->SetValue(start);
    Edit->UpClick();
    EXPECT_TRUE(IsDeviceSpeed(Edit->GetValue()));
    EXPECT_NEAR(Edit->GetValue(), start + 2 * Edit->Increment, Edit->Increment);
    Edit->SetValue(start);
    Edit->DownClick();
    EXPECT_TRUE(IsDeviceSpeed(Edit->GetValue()));
    EXPECT_NEAR(Edit->GetValue(), start - 2 * Edit->Increment, Edit->Increment);
    // Held at the unit's codes.
    Edit->SetValue(Unit().GetMaxSpeed());
    Edit->UpClick();
    EXPECT_NEAR(Edit->GetValue(), Unit().CodeToSpeed(Unit().GetMaxSpeedCode()), 1e-5);
}

TEST_F(SpeedRules, ASpeedOfNothingIsCodeNothing)
{
    EXPECT_EQ(Unit().SpeedToCode(0), 0);
    EXPECT_EQ(CalibrateParam.doser.SpeedToCode(0), 0);
    EXPECT_EQ(Unit().SpeedToCode(std::nan("")), 0);
}

// A new syringe typed in a window's field keeps the doser rate as the field shows it (the
// operator's rate, never changed in silence) and gives the rate the new syringe's range; the
// diameter left as it shows changes nothing.
TEST_F(SpeedRules, ANewSyringeDiameterKeepsTheShownRateAndTakesItsRange)
{
    auto* disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
    TDoser& doser = CalibrateParam.doser;
    ChangeSyringe(15.4);
    ASSERT_EQ(disk->edSyringeDiameter->GetText(), "15.4");
    disk->edDoserSpeed->SetValue(doser.CodeToSpeed(std::round(doser.SpeedToCode(doser.GetMinSpeed() * 20))));
    const std::string rate = disk->edDoserSpeed->GetText();
    const double oldMax = disk->edDoserSpeed->GetMaxValue();

    // The same diameter changes nothing.
    disk->edSyringeDiameter->Perform(WM_KILLFOCUS);
    EXPECT_DOUBLE_EQ(doser.GetSyringeDiameter(), 15.4);
    EXPECT_EQ(disk->edDoserSpeed->GetText(), rate);

    disk->edSyringeDiameter->SetText("30.8");
    disk->edSyringeDiameter->Perform(WM_KILLFOCUS);
    EXPECT_DOUBLE_EQ(doser.GetSyringeDiameter(), 30.8);
    EXPECT_EQ(disk->edDoserSpeed->GetText(), rate);
    EXPECT_NEAR(disk->edDoserSpeed->GetMaxValue() / oldMax, 4, 0.01);
}

// ---- What START sends is what the fields show ----

// Every value field of every accessory window and of the isotherm and deposition windows,
// found by its name, with the word that carries it and the device value the shown value
// must go out as. On the demonstration trough: speeds in steps per second, so a code is a
// fine step of every speed; the barrier pair's speed is twice one barrier's, at one
// decimal.
class SentValues : public TAccessoryFixture {
protected:
    struct TWindowKind {
        const char* Name;
        TProcessWindow* (*Make)();
    };
    struct Case {
        TWindowKind Window;
        const char* Edit;
        const char* Word;
        TMotor* Speed;                  // the drive of a speed field, else null
        double (*Count)(double Shown);  // the count of any other field
        double Share = 1;               // the drive's speed as a part of the shown one
        const char* Saved = nullptr;    // the line of the run's saved parameters that holds it
    };
    TProcessWindow* Open(const TWindowKind& Kind)
    {
        StartAccessories(DemoSettingsText());
        TProcessWindow* window = Kind.Make();
        Link()->ClearCalls();
        Dialogs.Requests.clear();
        return window;
    }
    static TRxSpinEdit* Field(TProcessWindow* Window, const char* Name)
    {
        return dynamic_cast<TRxSpinEdit*>(Window->FindComponent(Name));
    }
    static void Start(TProcessWindow* Window) { dynamic_cast<TButton*>(Window->StartButton())->Click(); }
    // The value a START sent with Word, or nothing.
    std::optional<std::string> Sent(const std::string& Word) const
    {
        for (const std::string& line : Link()->Lines())
            if (line.rfind(Word + " ", 0) == 0) return line.substr(Word.size() + 1);
        return std::nullopt;
    }
    static std::vector<Case> Cases()
    {
        TCalibrateParam& c = CalibrateParam;
        const TWindowKind roll{"roll", []() -> TProcessWindow* { return CreateForm<TFRollDepositionCtrl>(nullptr); }};
        const TWindowKind disk{"disk", []() -> TProcessWindow* { return CreateForm<TFDiskDepositionCtrl>(nullptr); }};
        const TWindowKind cylinder{
            "cylinder", []() -> TProcessWindow* { return CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr); }};
        const TWindowKind tape{"tape", []() -> TProcessWindow* { return CreateForm<TFTapeDepositionCtrl>(nullptr); }};
        const TWindowKind tdar{"tape and rinse", []() -> TProcessWindow* {
                                   auto* window = CreateForm<TFTDARCtrl>(nullptr);
                                   window->chkHBActive->SetChecked(true);
                                   return window;
                               }};
        // The link judges the pump's rate by the peristaltic pump's speeds, whichever pump runs.
        const TWindowKind film{"film preparation", []() -> TProcessWindow* {
                                   auto* window = CreateForm<TFFilmPreparation>(nullptr);
                                   window->cbbPumpType->SetItemIndex(1);
                                   window->cbbPumpTypeChange(window->cbbPumpType);
                                   return window;
                               }};
        const TWindowKind eud{"EUD", []() -> TProcessWindow* { return CreateForm<TFEudCtrl>(nullptr); }};
        // Points far apart: the isotherm asks nothing of its data interval.
        const TWindowKind isotherm{"isotherm", []() -> TProcessWindow* {
                                       auto* window = CreateForm<TFIsothermCtrl>(nullptr);
                                       window->SEProcBarrierStep->SetValue(window->SEProcBarrierStep->GetMaxValue());
                                       return window;
                                   }};
        const TWindowKind deposition{"deposition",
                                     []() -> TProcessWindow* { return CreateForm<TFDepositionCtrl>(nullptr); }};
        const auto pressure = [](double P) { return CalibrateParam.ballance.SPToHw(P); };
        const auto doserPressure = [](double P) { return CalibrateParam.doserBallance.SPToHw(P); };
        const auto pressureRange = [](double P) { return CalibrateParam.ballance.ShToHwDelta(P); };
        std::vector<Case> cases;
        for (const auto& [kind, prefix, spindle] :
             {std::tuple{roll, "Rd", &c.rotatingBarrier}, std::tuple{disk, "Dd", &c.diskDipper},
              std::tuple{cylinder, "Cd", &c.cylDipper}}) {
            const std::string p = prefix;
            const bool isRoll = p == "Rd";
            cases.push_back({kind, "edSpeed", Keep(p + "Speed="), spindle, nullptr});
            cases.push_back({kind, "edPressure", Keep(p + (isRoll ? "PressureDip=" : "Pressure=")), nullptr, pressure});
            cases.push_back({kind, "edRangePressure", Keep(p + (isRoll ? "RangePressureDip=" : "RangePressure=")),
                             nullptr, pressureRange});
            cases.push_back({kind, "edSpeedFeedback", Keep(p + "FeedbackSpeed="), &c.barrier1, nullptr});
            cases.push_back({kind, "edSpeedApproach", Keep(p + "ApproachSpeed="), &c.barrier1, nullptr});
            if (isRoll) continue;
            cases.push_back({kind, "edDoserSpeed", Keep(p + "DoserSpeed="), &c.doser, nullptr});
            cases.push_back({kind, "edDoserPressureStart", Keep(p + "DoserPresStart="), nullptr, doserPressure});
            cases.push_back({kind, "edDoserPressureStop", Keep(p + "DoserPresStop="), nullptr, doserPressure});
        }
        const Case more[] = {
            {tape, "edDoserSpeed", "TdDoserSpeed=", &c.doser, nullptr},
            {tape, "edDoserPressureStart", "TdDoserPresStart=", nullptr, doserPressure},
            {tape, "edRotbarSpeed", "TdRotbarSpeed=", &c.rotatingBarrier, nullptr},
            {tape, "edRotbarPressureStop", "TdRotbarPresStop=", nullptr, pressure},
            {tape, "edTapeSpeed", "TdTapeSpeed=", &c.tape, nullptr},
            {tape, "edTapePressureStart", "TdTapePresStart=", nullptr, pressure},
            {tdar, "edBarrierSpeed", "TdarBarrierSpeed=", &c.barrier1, nullptr},
            {tdar, "edBarrierStep", "TdarBarrierStep=", nullptr,
             [](double S) { return CalibrateParam.barrier1.ShToHwDelta(S); }},
            {tdar, "edBarrierPressure", "TdarBarrierPressure=", nullptr, pressure},
            {tdar, "edDoserSpeed", "TdarDoser1Speed=", &c.doser, nullptr},
            {tdar, "edDoser2Speed", "TdarDoser2Speed=", &c.doser2, nullptr},
            {tdar, "edDoser2PressureStop", "TdarDoser2PresStop=", nullptr, doserPressure},
            {tdar, "edRotbarSpeed", "TdarRotbarSpeed=", &c.rotatingBarrier, nullptr},
            {tdar, "edRotbarPressureStart", "TdarRotbarPresStart=", nullptr, pressure},
            {tdar, "edTapeSpeed", "TdarTapeSpeed=", &c.tape, nullptr},
            {tdar, "edTapePressureStop", "TdarTapePresStop=", nullptr, doserPressure},
            {film, "edSquare", "FpArea=", nullptr, [](double A) { return CalibrateParam.surface.AreaToPosition(A); }},
            {film, "edPressure", "FpPressure=", nullptr, pressure},
            {film, "edOpenningBarrierSpeed", "FpOpenningBarrierSpeed=", &c.barrier1, nullptr},
            {film, "edClosingBarrierSpeed", "FpClosingBarrierSpeed=", &c.barrier2, nullptr},
            {film, "edInjectorVolume", "FpInjectionVolume=", nullptr,
             [](double V) { return CalibrateParam.perilstaticPump.ShToHwDelta(V); }},
            {film, "edRate", "FpPumpSpeed=", &c.perilstaticPump, nullptr},
            {eud, "edNumCycles", "EudCycles=", nullptr, [](double N) { return N; }},
            {eud, "edOperatingPressure", "EudOperatingPressure=", nullptr, pressure},
            {eud, "edDoserSpeed", "EudDoserSpeed=", &c.doser, nullptr},
            {eud, "edBarrierStartPos", "EudBarrierStartPosition=", nullptr,
             [](double X) { return CalibrateParam.barrier1.ShToHw(X); }},
            {eud, "edBarrierSpeed", "EudBarrierSpeed=", &c.barrier1, nullptr},
            {eud, "edTapeSpeed", "EudTapeSpeed=", &c.tape, nullptr},
            {eud, "edTapeLimit", "EudTapeLimit=", nullptr, [](double X) { return CalibrateParam.tape.ShToHw(X); }},
            {isotherm, "SERate", "IstBarrierSpeed=", &c.barrier1, nullptr, 0.5, "Speed, mm/min"},
            {deposition, "SEBarrierSpeed", "DepBarriersSpeed=", &c.barrier1, nullptr, 0.5, "Barrier Speed, mm/min"},
            {deposition, "SESpeedUp", "DepSpeedUp=", &c.dipper, nullptr, 1, "Up Speed"},
            {deposition, "SESpeedDown", "DepSpeedDown=", &c.dipper, nullptr, 1, "Down Speed"},
        };
        cases.insert(cases.end(), std::begin(more), std::end(more));
        return cases;
    }
    // The words of the three feedback windows live as long as the test.
    static const char* Keep(const std::string& Word)
    {
        static std::vector<std::unique_ptr<std::string>> words;
        words.push_back(std::make_unique<std::string>(Word));
        return words.back()->c_str();
    }
    // START is refused with a box that names the field's shown value and the values it
    // takes, and nothing goes to the instrument.
    void ExpectRefused(TProcessWindow* Window, TRxSpinEdit* Edit, const std::string& Allowed)
    {
        Start(Window);
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        const std::string& text = Dialogs.Requests[0].Text;
        EXPECT_NE(text.find("must be within " + Allowed + ": " + Edit->GetText() + " cannot be sent as shown"),
                  std::string::npos)
            << text;
        EXPECT_TRUE(Link()->Lines().empty());
        EXPECT_EQ(Main->ProcessKind, pkNone);
    }
};

// One window per test, on one start of the program: the runner spreads the windows.
class SentValuesOfWindow : public SentValues, public ::testing::WithParamInterface<std::string> {};

TEST_P(SentValuesOfWindow, StartSendsTheShownValueOrRefusesAValueItsRangeNoLongerHolds)
{
    std::vector<Case> cases;
    for (const Case& c : Cases())
        if (c.Window.Name == GetParam()) cases.push_back(c);
    ASSERT_FALSE(cases.empty()) << GetParam();
    TProcessWindow* window = Open(cases.front().Window);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Edit);
        TRxSpinEdit* edit = Field(window, c.Edit);
        ASSERT_NE(edit, nullptr);
        const double min = edit->GetMinValue(), max = edit->GetMaxValue(), held = edit->GetValue();
        // The drive's speeds as the field shows them.
        const double slowest = c.Speed ? c.Speed->GetMinSpeed() / c.Share : 0;
        const double fastest = c.Speed ? c.Speed->GetMaxSpeed() / c.Share : 0;
        // The range narrowed under the value the field holds (a syringe, a calibration,
        // a tie): START names the field's value and range, and sends nothing.
        if (c.Speed) {
            edit->SetValue(std::min(max, fastest) * 0.8);
            edit->SetMaxValue(edit->GetValue() / 2);
            ExpectRefused(
                window, edit,
                (min == 0 ? "0 (standing), or " : "") + edit->BoundsText(std::max(min, slowest), edit->GetMaxValue()));
        } else {
            edit->SetMinValue(held + 1);
            edit->SetMaxValue(held + 2);
            ExpectRefused(window, edit, edit->BoundsText(held + 1, held + 2));
        }
        Dialogs.Requests.clear();
        edit->SetMinValue(min);
        edit->SetMaxValue(max);
        edit->SetValue(held);
        if (!c.Speed) continue;
        // A rate below the drive's slowest speed in a field that offers 0 (the drive
        // stands) would go out as code 0 while the field shows a rate: refused.
        edit->SetMinValue(0);
        edit->SetValue(slowest / 3);
        ASSERT_GT(edit->GetValue(), 0);
        ExpectRefused(window, edit, "0 (standing), or " + edit->BoundsText(slowest, std::min(max, fastest)));
        Dialogs.Requests.clear();
        edit->SetMinValue(min);
        // A speed typed between two codes and left shows its code's speed.
        const double low = std::max(min, slowest);
        edit->SetValue(low + (std::min(max, fastest) - low) * 0.3719);
        edit->Perform(WM_KILLFOCUS);
    }
    // START sends the code of every speed shown and the nearest count of every other
    // value.
    std::vector<double> shown;
    for (std::size_t i = 0; i < cases.size(); ++i) shown.push_back(Field(window, cases[i].Edit)->GetValue());
    Start(window);
    ASSERT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
    std::string saved;
    window->GetParametersText(saved);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Edit);
        const std::optional<std::string> sent = Sent(c.Word);
        ASSERT_TRUE(sent.has_value()) << testing::PrintToString(Link()->Lines());
        const double value = shown[i];
        if (c.Speed) {
            const double code = c.Speed->SpeedToCode(value * c.Share);
            EXPECT_EQ(*sent, Hex8(static_cast<std::int64_t>(code)));
            // The code runs what the field shows, to its last decimal.
            const int decimals = Field(window, c.Edit)->GetDecimal();
            const double runs = c.Speed->CodeToSpeed(code) / c.Share;
            EXPECT_NEAR(runs, value, 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9));
            // The run's saved parameters hold the speed the code runs.
            if (c.Saved) {
                const std::string line = std::string(c.Saved) + ": ";
                const std::size_t at = saved.find("\n" + line);
                ASSERT_NE(at, std::string::npos) << saved;
                EXPECT_NEAR(std::stod(saved.substr(at + 1 + line.size())), runs, 1e-9 * runs) << saved;
            }
        } else {
            EXPECT_EQ(*sent, Hex8(NearestInt32(c.Count(value))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Window, SentValuesOfWindow,
                         ::testing::Values("roll", "disk", "cylinder", "tape", "tape and rinse", "film preparation",
                                           "EUD", "isotherm", "deposition"),
                         [](const ::testing::TestParamInfo<std::string>& Info) {
                             std::string name;
                             for (const char c : Info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// Every code of every drive of the accessory windows, on the demonstration trough (speed
// codes in steps per second) and on the program's own calibration (the timer reload form):
// a code's speed converts back to the code; the field shows a value that converts back to
// it wherever neighbouring codes lie at least one last decimal apart; and leaving the field
// again moves nothing. One test per calibration and drive, each in a program of its own.
struct TCodedDrive {
    const char* Name;
    TMotor& (*Unit)(TCalibrateParam&);
    int Decimals;
};

const TCodedDrive AccessoryDrives[] = {
    {"doser", [](TCalibrateParam& c) -> TMotor& { return c.doser; }, 5},
    {"doser2", [](TCalibrateParam& c) -> TMotor& { return c.doser2; }, 5},
    {"rotatingBarrier", [](TCalibrateParam& c) -> TMotor& { return c.rotatingBarrier; }, 5},
    {"tape", [](TCalibrateParam& c) -> TMotor& { return c.tape; }, 5},
    {"diskDipper", [](TCalibrateParam& c) -> TMotor& { return c.diskDipper; }, 5},
    {"cylDipper", [](TCalibrateParam& c) -> TMotor& { return c.cylDipper; }, 5},
    {"perilstaticPump", [](TCalibrateParam& c) -> TMotor& { return c.perilstaticPump; }, 3},
    {"barrier1", [](TCalibrateParam& c) -> TMotor& { return c.barrier1; }, 3},
    {"barrier2", [](TCalibrateParam& c) -> TMotor& { return c.barrier2; }, 3},
};

// The calibration a case starts with: the demonstration trough's, or the program's own.
const char* const Calibrations[] = {"DemonstrationTrough", "ProgramCalibration"};

std::string CalibrationSettings(const std::string& Calibration)
{
    return Calibration == Calibrations[0] ? DemoSettingsText() : std::string();
}

class SentValuesOfDrive : public SentValues,
                          public ::testing::WithParamInterface<std::tuple<const char*, TCodedDrive>> {};

TEST_P(SentValuesOfDrive, EveryCodeRoundTripsThroughItsFieldAndStaysWhenLeftAgain)
{
    const auto& [calibration, drive] = GetParam();
    StartAccessories(CalibrationSettings(calibration));
    TRxSpinEdit* edit = CreateForm<TFRollDepositionCtrl>(nullptr)->edSpeed;
    TMotor* unit = &drive.Unit(CalibrateParam);
    edit->SetDecimal(drive.Decimals);
    edit->SetRange(unit->GetMinSpeed(), unit->GetMaxSpeed());
    const double step = std::pow(10.0, -drive.Decimals);
    const double low = unit->GetMinSpeedCode(), high = unit->GetMaxSpeedCode();
    ASSERT_LT(low, high);
    int distinguished = 0;
    for (double code = low; code <= high; ++code) {
        ASSERT_EQ(unit->SpeedToCode(unit->CodeToSpeed(code)), code);
        edit->SetValue(ShownSpeedOfCode(edit, *unit, code));
        const double shown = edit->GetValue();
        const bool apart = std::fabs(unit->CodeToSpeed(code + 1) - unit->CodeToSpeed(code)) >= step &&
                           std::fabs(unit->CodeToSpeed(code) - unit->CodeToSpeed(code - 1)) >= step;
        if (apart) {
            ++distinguished;
            ASSERT_EQ(unit->SpeedToCode(shown), code) << shown;
        }
        KeepOnDeviceSpeed(edit, *unit);
        ASSERT_EQ(edit->GetValue(), shown) << code;
    }
    EXPECT_GT(distinguished, 0);
}

INSTANTIATE_TEST_SUITE_P(Drive, SentValuesOfDrive,
                         ::testing::Combine(::testing::ValuesIn(Calibrations), ::testing::ValuesIn(AccessoryDrives)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, TCodedDrive>>& Info) {
                             return std::string(std::get<0>(Info.param)) + "_" + std::get<1>(Info.param).Name;
                         });

// The trough windows' own speed fields, at the decimals they have, left as the operator
// leaves them: the barrier pair's closing speed (each barrier runs half) and the dipper's
// speeds. One test per calibration and field.
struct TTroughWindows {
    TFIsothermCtrl* Isotherm;
    TFDepositionCtrl* Deposition;
    TFDippingCtrl* Dipping;
};

struct TTroughSpeedField {
    const char* Name;
    TRxSpinEdit* (*Edit)(const TTroughWindows&);
    TMotor& (*Unit)(TCalibrateParam&);
    double Share;
};

const TTroughSpeedField TroughSpeedFields[] = {
    {"IsothermSpeed", [](const TTroughWindows& w) { return w.Isotherm->SERate; },
     [](TCalibrateParam& c) -> TMotor& { return c.barrier1; }, 0.5},
    {"DepositionBarrierSpeed", [](const TTroughWindows& w) { return w.Deposition->SEBarrierSpeed; },
     [](TCalibrateParam& c) -> TMotor& { return c.barrier1; }, 0.5},
    {"DepositionSpeedUp", [](const TTroughWindows& w) { return w.Deposition->SESpeedUp; },
     [](TCalibrateParam& c) -> TMotor& { return c.dipper; }, 1},
    {"DepositionSpeedDown", [](const TTroughWindows& w) { return w.Deposition->SESpeedDown; },
     [](TCalibrateParam& c) -> TMotor& { return c.dipper; }, 1},
    {"DippingSpeedUp", [](const TTroughWindows& w) { return w.Dipping->SESpeedUp; },
     [](TCalibrateParam& c) -> TMotor& { return c.dipper; }, 1},
    {"DippingSpeedDown", [](const TTroughWindows& w) { return w.Dipping->SESpeedDown; },
     [](TCalibrateParam& c) -> TMotor& { return c.dipper; }, 1},
};

class SentValuesOfTroughField : public SentValues,
                                public ::testing::WithParamInterface<std::tuple<const char*, TTroughSpeedField>> {};

TEST_P(SentValuesOfTroughField, EveryCodeShowsItsSpeedAndStaysWhenLeftAgain)
{
    const auto& [calibration, field] = GetParam();
    StartAccessories(CalibrationSettings(calibration));
    const TTroughWindows windows{CreateForm<TFIsothermCtrl>(nullptr), CreateForm<TFDepositionCtrl>(nullptr),
                                 CreateForm<TFDippingCtrl>(nullptr)};
    TRxSpinEdit* edit = field.Edit(windows);
    TMotor& unit = field.Unit(CalibrateParam);
    const double share = field.Share;
    const double step = std::pow(10.0, -edit->GetDecimal());
    const double low = unit.SpeedToCode(edit->GetMinValue() * share);
    const double high = unit.SpeedToCode(edit->GetMaxValue() * share);
    ASSERT_LT(low, high);
    int distinguished = 0;
    for (double code = low; code <= high; ++code) {
        edit->SetValue(ShownSpeedOfCode(edit, unit, code, share));
        const double shown = edit->GetValue();
        const double speed = unit.CodeToSpeed(code) / share;
        const bool apart = std::fabs(unit.CodeToSpeed(code + 1) / share - speed) >= step &&
                           std::fabs(speed - unit.CodeToSpeed(code - 1) / share) >= step;
        if (apart) {
            ++distinguished;
            ASSERT_EQ(unit.SpeedToCode(shown * share), code) << shown;
        }
        // Wherever it cannot be told apart, the field still shows the code's speed
        // rounded to its last decimal.
        ASSERT_NEAR(shown, speed, step * 0.5 * (1 + 1e-9)) << code;
        edit->Perform(WM_KILLFOCUS);
        ASSERT_EQ(edit->GetValue(), shown) << code;
    }
    EXPECT_GT(distinguished, 0);
}

INSTANTIATE_TEST_SUITE_P(Field, SentValuesOfTroughField,
                         ::testing::Combine(::testing::ValuesIn(Calibrations), ::testing::ValuesIn(TroughSpeedFields)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, TTroughSpeedField>>& Info) {
                             return std::string(std::get<0>(Info.param)) + "_" + std::get<1>(Info.param).Name;
                         });

// A fresh start on the demonstration trough: every stored speed shows the speed of its
// code, the speed the drive runs and the one saved again (the roll's 1 rpm is 0.99375, the
// tape window's 100 mm/min the tape's nearest code's speed).
TEST_F(SentValues, StoredSpeedsShowTheSpeedOfTheirCode)
{
    StartAccessories(DemoSettingsText());
    TCalibrateParam& c = CalibrateParam;
    auto* roll = CreateForm<TFRollDepositionCtrl>(nullptr);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    struct Case {
        const char* Name;
        TRxSpinEdit* Edit;
        TMotor& Drive;
        double Stored;
    };
    const Case cases[] = {
        {"roll", roll->edSpeed, c.rotatingBarrier, 1},
        {"tape window's tape", tape->edTapeSpeed, c.tape, 100},
        {"tape window's rotating barrier", tape->edRotbarSpeed, c.rotatingBarrier, 1},
        {"tape and rinse's rotating barrier", tdar->edRotbarSpeed, c.rotatingBarrier, 10},
        {"tape and rinse's tape", tdar->edTapeSpeed, c.tape, 300},
        {"roll's approach", roll->edSpeedApproach, c.barrier1, 30},
        {"roll's feedback", roll->edSpeedFeedback, c.barrier1, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        const double code = k.Drive.SpeedToCode(k.Stored);
        EXPECT_EQ(k.Edit->GetText(), k.Edit->ValueText(k.Drive.CodeToSpeed(code)));
        EXPECT_EQ(k.Drive.SpeedToCode(k.Edit->GetValue()), code);
    }
    EXPECT_EQ(roll->edSpeed->GetText(), "0.99375");
    EXPECT_EQ(tdar->edRotbarSpeed->GetText(), "9.99375");
}

}  // namespace

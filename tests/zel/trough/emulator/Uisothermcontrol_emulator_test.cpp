// End to end: START in the isotherm window goes through the real link module to the
// instrument emulator, which runs one stroke and reports its points; the run's table is
// filled from those reports and the data set is written to its file.
#include <algorithm>

#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Calibrateparam.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Ugraph.h"
#include "kvc/KvChart.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/trough/Uisothermcontrol.h"

#include <functional>

namespace {

class TLinkedIsotherm : public TEmulatorProgramFixture {
protected:
    // Runs one stroke of the isotherm window, from the open trough to the barriers' end,
    // on the program started with Settings; gives the saved set's file name.
    void RunOneStroke(const std::string& Settings, std::string& FileName)
    {
        ASSERT_NO_FATAL_FAILURE(StartLinked({}, "DeviceType=ZEL\n", Settings));
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
        auto* window = CreateForm<TFIsothermCtrl>(nullptr);
        window->cbbRecOptions->SetItemIndex(1);  // from start to stop: one stroke
        window->IsothermParamChanged(nullptr);
        window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        ASSERT_NE(window->DataSet, nullptr);
        FileName = window->DataSet->GetFileName();

        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        Application->ProcessMessages();
        ASSERT_FALSE(Dialogs.Requests.empty());
        EXPECT_EQ(Dialogs.Requests.back().Text, "Process completed!");
        EXPECT_EQ(window->DataSet, nullptr);
    }
};

// The demonstration trough with an isotherm to 40 mN/m at Rate mm/min, a point every Step
// mm.
std::string IsothermSettings(const char* Rate = "200", const char* Step = "2")
{
    return TEmulatorProgramFixture::DemoTroughSettings() +
           "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\nRate=" + Rate + "\nProcBarrierStep=" + Step +
           "\n";
}

TEST_F(TLinkedIsotherm, OneStrokeFromTheEmulatorBecomesASavedTable)
{
    std::string fileName;
    ASSERT_NO_FATAL_FAILURE(RunOneStroke(IsothermSettings(), fileName));

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData table(loaded->FindField(ZelTableCategory, "Isotherm"));
    ASSERT_TRUE(table.Valid);
    const int rows = table.GetNumRows();
    ASSERT_GT(rows, 20);
    // The barriers close to the end: the area falls and the pressure rises row by row, in
    // model time, until the film collapses below 0.19 nm² per molecule.
    for (int r = 1; r < rows; ++r) {
        EXPECT_LE(table.GetData(1, r), table.GetData(1, r - 1)) << r;
        if (table.GetData(3, r) > 0.19) {
            EXPECT_GE(table.GetData(4, r), table.GetData(4, r - 1) - 0.01) << r;
        }
        EXPECT_GE(table.GetData(5, r), table.GetData(5, r - 1)) << r;
    }
    // From the open trough to the barriers' end; 145 mm each at 200 mm/min for both.
    EXPECT_NEAR(table.GetData(1, 0), 240, 0.1);
    EXPECT_NEAR(table.GetData(1, rows - 1), 22.5, 0.1);
    EXPECT_NEAR(table.GetData(5, rows - 1), 87, 1);
    EXPECT_GT(table.GetData(4, rows - 1), 44);
    UseDataSetManager.Release(loaded);
}

TEST_F(TLinkedIsotherm, TheSavedIsothermIsStearicAcids)
{
    // A point every 0.2 mm: the steep branch has a point every 0.05 nm².
    std::string fileName;
    ASSERT_NO_FATAL_FAILURE(RunOneStroke(IsothermSettings("100", "0.2"), fileName));
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData table(loaded->FindField(ZelTableCategory, "Isotherm"));
    ASSERT_TRUE(table.Valid);
    const int rows = table.GetNumRows();
    // Stearic acid's isotherm as the program computes the area per molecule: the pressure
    // lifts off the clean surface's between 0.24 and 0.26 nm², its condensed branch
    // (between 30 and 50 mN/m) extrapolates to about 0.20 nm² at zero pressure, and the
    // film collapses near 55 mN/m.
    int liftOff = -1;
    for (int r = 0; r < rows && liftOff < 0; ++r)
        if (table.GetData(4, r) >= 0.1) liftOff = r;
    ASSERT_GT(liftOff, 0);
    EXPECT_GE(table.GetData(3, liftOff), 0.24);
    EXPECT_LE(table.GetData(3, liftOff - 1), 0.26);
    double n = 0, sa = 0, sp = 0, saa = 0, sap = 0, highest = 0;
    for (int r = 0; r < rows; ++r) {
        const double a = table.GetData(3, r), p = table.GetData(4, r);
        highest = std::max(highest, p);
        if (p < 30 || p > 50 || a < 0.19) continue;
        n += 1;
        sa += a;
        sp += p;
        saa += a * a;
        sap += a * p;
    }
    // 20 mN/m of the steep branch hold eight to ten points, as the points fall.
    ASSERT_GE(n, 6);
    const double slope = (n * sap - sa * sp) / (n * saa - sa * sa);
    const double atZero = (sa - sp / slope) / n;
    EXPECT_NEAR(atZero, 0.20, 0.01);
    EXPECT_NEAR(highest, 55, 1.5);
    UseDataSetManager.Release(loaded);
}

TEST_F(TLinkedIsotherm, OnThePhysicalTroughTheGraphEndsWithTheTablesLastRow)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked({}, "DeviceType=ZEL\n", IsothermSettings()));
    FExpSetup = CreateForm<TFExpSetup>(nullptr);
    auto* window = CreateForm<TFIsothermCtrl>(nullptr);
    // The rows come faster than the graph is told of them.
    AppSettings.UpdateReceivedDataInterval = 1000;
    window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkIsotherm);
    TFGraph* graph = window->Graph;
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 60000));
    Application->ProcessMessages();

    ASSERT_NE(graph->Table, nullptr);
    TPTableData table(graph->Table);
    ASSERT_TRUE(table.Valid);
    const int rows = table.GetNumRows();
    // From the clean surface to the target of 40 mN/m, through the phases of the film.
    ASSERT_GT(rows, 20);
    EXPECT_NEAR(table.GetData(4, 0), 0, 0.05);
    EXPECT_GE(table.GetData(4, rows - 1), 40);
    EXPECT_LT(table.GetData(4, rows - 1), 42);
    EXPECT_NEAR(table.GetData(3, 0), 0.283, 0.01);  // nm² per molecule on the open trough
    ASSERT_FALSE(graph->AxisLeft.Lines.empty());
    KVC::TKvLineSeries* series = graph->Chart->LineSeries()->GetItem(graph->AxisLeft.Lines[0].SeriesIndex);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->GetCount(), rows);
    const auto& last = series->Points().back();
    EXPECT_FLOAT_EQ(static_cast<float>(last.x), table.GetData(3, rows - 1));
    EXPECT_FLOAT_EQ(static_cast<float>(last.y), table.GetData(4, rows - 1));
}

// Each way an isotherm to a target ends against the instrument: the target met, a target
// the film cannot give before the barriers reach the end of their travel (the film
// collapses near 55 mN/m), and the operator's Stop. Each gives its own words in exactly
// one box and the status line, and the rows reload from the register with that word.
TEST_F(TLinkedIsotherm, EachEndGivesItsOwnWordsInOneBoxAndItsRowsReloadFromTheRegister)
{
    struct TCase {
        const char* Name;
        double Pressure;
        bool Stop;
        const char* Box;
        const char* Status;
        const char* Kept;
    };
    const TCase cases[] = {
        {"target met", 40, false, "Process completed!", "Completed!", "Completed"},
        {"target the travel cannot reach", 65, false,
         "Process ended: the barriers reached the end of their travel before the target.", "Target not reached!",
         "Target not reached"},
        {"Stop", 40, true, "Process stopped before its end.", "Stopped!", "Stopped"},
    };
    const std::vector<std::string> ends = {
        "Process completed!", "Process ended: the barriers reached the end of their travel before the target.",
        "Process stopped before its end."};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(StartLinked({}, "DeviceType=ZEL\n", IsothermSettings()));
        auto* expSetup = CreateForm<TFExpSetup>(nullptr);
        FExpSetup = expSetup;
        auto* window = CreateForm<TFIsothermCtrl>(nullptr);
        window->SEPressure->SetValue(c.Pressure);
        window->chkRec->SetChecked(true);
        window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        const std::string fileName = window->DataSet->GetFileName();
        TFGraph* graph = window->Graph;
        if (c.Stop) {
            ASSERT_TRUE(Application->ProcessMessagesUntil(
                [&] { return window->Table && window->Table->GetNumRows() >= 5; }, ConditionWaitMs));
            TNoticeCount halted(Main, hlnDrivesStopped);
            window->BBStop->Click();
            EXPECT_EQ(Main->ProcessKind, pkNone);
            // The instrument's report that its process stopped comes after, and adds nothing.
            EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return halted.Count > 0; }, ConditionWaitMs));
        }
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count(c.Box) == 1; }, ConditionWaitMs));
        Application->ProcessMessages();
        for (const std::string& end : ends) EXPECT_EQ(Count(end), end == c.Box ? 1 : 0) << end;
        EXPECT_EQ((*window->StatusLines)[1], c.Status);
        EXPECT_TRUE(window->BBGo->GetVisible());

        // The register lists the run (beside the runs of the cases before).
        int record = -1;
        for (int i = 0; i < expSetup->ExpTable.Count(); ++i)
            if (expSetup->ExpTable.Record(i).FileName == fileName) record = i;
        ASSERT_GE(record, 0);
        ISXDataSet* loaded = LoadDataSet(expSetup->ExpTable.Record(record).FileName);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), c.Kept);
        TPTableData table(loaded->FindField(ZelTableCategory, "Isotherm"));
        ASSERT_TRUE(table.Valid);
        ASSERT_NE(graph->Table, nullptr);
        EXPECT_GE(table.GetNumRows(), 5);
        EXPECT_EQ(table.GetNumRows(), TPTableData(graph->Table).GetNumRows());
        const float last = table.GetData(4, table.GetNumRows() - 1);
        if (c.Pressure == 65 && !c.Stop) {
            EXPECT_LT(last, 60);
        }
        UseDataSetManager.Release(loaded);
        TEmulatorProgramFixture::TearDown();
        Dialogs.Requests.clear();
    }
}

}  // namespace

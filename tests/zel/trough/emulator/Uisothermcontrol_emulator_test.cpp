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

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "SecondProgram.h"
#include "platform/regtable/RegTable.h"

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
        // The instrument freezes at the run's fifth point, so the run cannot end before the
        // operator's Stop however slowly the program takes its readings.
        if (c.Stop) {
            ASSERT_TRUE(Emulator->Control("hold-after IIZT 5"));
        }
        window->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        const std::string fileName = window->DataSet->GetFileName();
        TFGraph* graph = window->Graph;
        if (c.Stop) {
            ASSERT_TRUE(Application->ProcessMessagesUntil(
                [&] { return window->Table && window->Table->GetNumRows() >= 5; }, ConditionWaitMs));
            ASSERT_TRUE(Emulator->WaitHeld());
            ASSERT_TRUE(Emulator->Control("go"));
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

// The program of one operator on the folder named by ZEL_PROGRAM_FOLDER, with its own
// emulator, as the test of two programs starts it: "start USER" starts the program as
// USER, "go" presses the isotherm's START and answers the run's file, "finish" waits for
// the run's end and answers its last box.
TEST_F(TLinkedIsotherm, DISABLED_OperatorOnTheFolder)
{
    const char* Folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!Folder) GTEST_SKIP() << "started by the test of two programs only";
    TFIsothermCtrl* window = nullptr;
    std::string line;
    while (NextCommand(line)) {
        if (line.rfind("start ", 0) == 0) {
            Emulator = std::make_unique<TEmulatorProcess>(std::vector<std::string>{});
            // Each program reads its own instrument's port when it starts.
            WriteFileText(std::string(Folder) + "zel.ini",
                          "[Common]\nDeviceType=ZEL\nHLFileName=" + RecordingLinkFolder() +
                              "hwzel.so\nFilerDllFileName=" + RecordingLinkFolder() +
                              "zelfiler.so\n[PortSettings]\nPort=" + Emulator->Device() + "\nBaudRate=13\n" +
                              IsothermSettings());
            TIniFile(std::string(Folder) + "zel.ini").WriteString("ExpSetupForm", "UserName", line.substr(6));
            Application->SetExeName(std::string(Folder) + "zel");
            InitCommon();
            Main = CreateForm<TFMain>(nullptr);
            Main->UpdateProcessTimer->SetEnabled(false);
            FExpSetup = CreateForm<TFExpSetup>(nullptr);
            window = CreateForm<TFIsothermCtrl>(nullptr);
            window->cbbRecOptions->SetItemIndex(1);  // from start to stop: one stroke
            window->IsothermParamChanged(nullptr);
            window->chkRec->SetChecked(true);  // the run goes into the register
            AnswerCommand(Dialogs.Requests.empty() ? "ready" : Dialogs.Requests[0].Text);
        } else if (line == "go" && window) {
            window->BBGo->Click();
            AnswerCommand(window->DataSet ? window->DataSet->GetFileName() : "no run");
        } else if (line == "finish" && Main) {
            Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs);
            Application->ProcessMessages();
            AnswerCommand(Dialogs.Requests.empty() ? "no box" : Dialogs.Requests.back().Text);
        } else {
            AnswerCommand("?");
        }
    }
}

// Two operators run the program on one program folder, each with an instrument of its
// own, and press START on their isotherms together, before either run has written its
// set: each run gets a file of its own, and each register record names the file that
// holds its run.
TEST_F(TLinkedIsotherm, StartsOfTwoProgramsTogetherGiveTwoSetsAndTwoTrueRecords)
{
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram ann("TLinkedIsotherm.DISABLED_OperatorOnTheFolder", folder);
    TSecondProgram bob("TLinkedIsotherm.DISABLED_OperatorOnTheFolder", folder);
    ASSERT_TRUE(ann.Started());
    ASSERT_TRUE(bob.Started());
    std::string answer, annFile, bobFile;
    ASSERT_TRUE(ann.Run("start Ann", &answer));
    ASSERT_EQ(answer, "ready");
    ASSERT_TRUE(bob.Run("start Bob", &answer));
    ASSERT_EQ(answer, "ready");
    // Neither program handles its instrument's first stroke notice before both runs
    // have their names: no set file is written yet.
    ASSERT_TRUE(ann.Run("go", &annFile));
    ASSERT_TRUE(bob.Run("go", &bobFile));
    EXPECT_NE(annFile, "no run");
    EXPECT_NE(bobFile, "no run");
    EXPECT_NE(annFile, bobFile);
    ASSERT_TRUE(ann.Run("finish", &answer));
    EXPECT_EQ(answer, "Process completed!");
    ASSERT_TRUE(bob.Run("finish", &answer));
    EXPECT_EQ(answer, "Process completed!");
    EXPECT_EQ(ann.End(), 0);
    EXPECT_EQ(bob.End(), 0);

    // The register both programs wrote, and the files it names, read back here.
    TRegTable records;
    ASSERT_TRUE(records.Open(Dir.File("exp.d"))) << records.Error();
    ASSERT_EQ(records.Count(), 2);
    Start("[Common]\n" + Libraries());
    ASSERT_NE(Filer, nullptr);
    std::set<std::string> files;
    for (int i = 0; i < records.Count(); ++i) {
        const TRegRecord& record = records.Record(i);
        SCOPED_TRACE(record.FileName);
        files.insert(record.FileName);
        EXPECT_EQ(record.FileName, record.User == "Ann" ? annFile : bobFile);
        ISXDataSet* loaded = LoadDataSet(record.FileName);
        ASSERT_NE(loaded, nullptr);
        TSXPropertyRef<TZelExperimentInfo> info(loaded, PropExperimentInfo, false);
        ASSERT_NE(info.Get(), nullptr);
        EXPECT_EQ(ReadFixedText(info.Get()->UserName), record.User);
        TPTableData table(loaded->FindField(ZelTableCategory, "Isotherm"));
        ASSERT_TRUE(table.Valid);
        EXPECT_GT(table.GetNumRows(), 20);
        UseDataSetManager.Release(loaded);
    }
    EXPECT_EQ(files, (std::set<std::string>{annFile, bobFile}));
}

// An isotherm point as the emulator logged it when it sent it ("report <us> IIZT b1 dipper
// balance tenths b2").
struct TSentPoint {
    std::uint32_t Barrier1, Balance, Tenths, Barrier2;
};

std::vector<TSentPoint> SentIsothermPoints(const std::vector<std::string>& Lines)
{
    std::vector<TSentPoint> points;
    for (const std::string& line : Lines) {
        std::istringstream in(line);
        std::string report, us, body, b1, dipper, balance, tenths, b2;
        if (!(in >> report >> us >> body >> b1 >> dipper >> balance >> tenths >> b2) || report != "report" ||
            body != "IIZT")
            continue;
        auto hex = [](const std::string& Text) { return static_cast<std::uint32_t>(std::stoul(Text, nullptr, 16)); };
        points.push_back({hex(b1), hex(balance), hex(tenths), hex(b2)});
    }
    return points;
}

// The program's thread is held through a whole fast run of four cycles, far more points
// than the link once kept for the program to read: every saved row is still the point the
// emulator sent for it, in order, and the run ends "Completed", the true last point of
// each stroke standing at the target.
TEST_F(TLinkedIsotherm, HeldThroughAWholeFastRunEveryRowIsThePointTheInstrumentSent)
{
    ASSERT_NO_FATAL_FAILURE(StartLinked({"--log-reports", "--speed-up", "400"}, "DeviceType=ZEL\n",
                                        IsothermSettings("60", "0.1") +
                                            "NumCycles=4\nBackward=1\n"
                                            // Only the run is looked at here, not what a silence asks.
                                            "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n"));
    FExpSetup = CreateForm<TFExpSetup>(nullptr);
    auto* window = CreateForm<TFIsothermCtrl>(nullptr);
    window->chkRec->SetChecked(true);
    window->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkIsotherm) << (Dialogs.Requests.empty() ? "" : Dialogs.Requests[0].Text);
    ASSERT_NE(window->DataSet, nullptr);
    const std::string fileName = window->DataSet->GetFileName();
    // Under way: the instrument sends its points.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !SentIsothermPoints(Emulator->Lines()).empty(); },
                                                  ConditionWaitMs));

    // Held: this thread is the program's, and it handles nothing until the emulator has
    // ended the last stroke.
    const auto lastStrokeEnded = [&] {
        for (const std::string& line : Emulator->Lines())
            if (line.find(" M02 0007") != std::string::npos) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConditionWaitMs);
    while (!lastStrokeEnded() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(lastStrokeEnded());
    const std::vector<TSentPoint> sent = SentIsothermPoints(Emulator->Lines());
    ASSERT_GT(sent.size(), 4096u * 3 / 2);

    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    Application->ProcessMessages();
    EXPECT_EQ(Count("Process completed!"), 1);
    EXPECT_EQ((*window->StatusLines)[1], "Completed!");

    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed");
    TCalibrateParam& c = CalibrateParam;
    std::size_t point = 0;
    int wrong = 0;
    std::vector<std::string> names;
    for (int cycle = 1; cycle <= 4; ++cycle)
        for (const char* way : {"", " (bw)"}) names.push_back("Isotherm " + std::to_string(cycle) + way);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TPTableData table(loaded->FindField(ZelTableCategory, name.c_str()));
        ASSERT_TRUE(table.Valid);
        ASSERT_GT(table.GetNumRows(), 0);
        for (int row = 0; row < table.GetNumRows(); ++row, ++point) {
            ASSERT_LT(point, sent.size());
            const TSentPoint& p = sent[point];
            const bool same = table.GetData(0, row) == static_cast<float>(c.barrier1.HwToSh(p.Barrier1 + p.Barrier2)) &&
                              table.GetData(4, row) == static_cast<float>(c.ballance.HwToSP(p.Balance, true)) &&
                              table.GetData(5, row) == static_cast<float>(p.Tenths * 0.1);
            if (!same && wrong++ < 3)
                ADD_FAILURE() << "row " << row << " holds " << table.GetData(5, row) << " s, the point sent "
                              << p.Tenths * 0.1 << " s";
        }
        // Each way to the target ends at it: its true last point says so.
        if (name.find("(bw)") == std::string::npos) {
            EXPECT_GE(table.GetData(4, table.GetNumRows() - 1), 39.9);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(point, sent.size());
    UseDataSetManager.Release(loaded);
}

}  // namespace

// End to end: the instrument emulator, started as the operator starts it, goes away in the
// middle of a run while the program sends nothing. Each run ends as failed with the rows it
// had saved, the operator is told so and never that it completed, and one Connect to the
// instrument that comes back is enough for the next run to complete: that Connect stops
// whatever the abandoned run left moving, and says so. (A frozen instrument whose port
// stays open is a silence, not a lost line: see the silence tests.)
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "TroughWindowsFixture.h"
#include "zel/core/Calibrateparam.h"
#include "platform/ui/Timers.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

const char FailedText[] = "Process failed: the connection to the device was lost.";

class TLostLine : public TTroughWindowsFixture {
protected:
    void TearDown() override
    {
        TTroughWindowsFixture::TearDown();
        std::remove(PortPath.c_str());
    }

    // The emulator as the operator's start script runs it, behind a fixed port path, so
    // that the instrument can go and come back on a new terminal under the same name.
    void StartEmulator()
    {
        Emulator = std::make_unique<TEmulatorProcess>(std::vector<std::string>{"--info-ms", "100", "--speed-up", "20"});
        ASSERT_FALSE(Emulator->Device().empty()) << "the emulator did not start";
        std::remove(PortPath.c_str());
        ASSERT_EQ(::symlink(Emulator->Device().c_str(), PortPath.c_str()), 0);
    }

    // The demonstration trough: 400 steps per mm, a 7.5 cm wide film of 240 cm², the
    // balance at 11296 counts on a clean surface and 100 counts fewer per mN/m.
    void StartProgram(const std::string& Common = "")
    {
        PortPath = ::testing::TempDir() + "zel_lost_line_" + std::to_string(::getpid());
        ASSERT_NO_FATAL_FAILURE(StartEmulator());
        const std::string ini = "[Common]\nDeviceType=ZEL\n" + Common + "HLFileName=" + RecordingLinkFolder() +
                                "hwzel.so\nFilerDllFileName=" + RecordingLinkFolder() +
                                "zelfiler.so\n[PortSettings]\nPort=" + PortPath + "\nBaudRate=13\n" +
                                DemoTroughSettings() +
                                // An isotherm slow enough that it is still running when the line
                                // goes, however long a busy machine takes to read its first rows.
                                "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\nRate=20\n"
                                "ProcBarrierStep=2\n";
        Start(ini);
        ASSERT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
        ASSERT_TRUE(HlProvider.Link && HlProvider.Link->IsConnected());
        CreateTroughWindows();
        // The watchdog runs only when a test calls it; its bound is short for the frozen
        // instrument's sake.
        Main->ResponseTimeout = 500;
        SetShortDippingRun();
    }

    // The program, and an isotherm under way with a few rows: its file and its rows so far.
    void StartIsotherm(std::string& FileName, int& Rows)
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        // The instrument freezes at the run's fifth point, whatever pace the program keeps:
        // the run is still under way when the line goes.
        ASSERT_TRUE(Emulator->Control("hold-after IIZT 5"));
        Isotherm->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        FileName = Isotherm->DataSet->GetFileName();
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return Isotherm->Table && Isotherm->Table->GetNumRows() >= 3; }, ConditionWaitMs));
        ASSERT_TRUE(WaitUntilSilent());
        Rows = Isotherm->Table->GetNumRows();
    }
    // The line goes: the emulator ends.
    void Lose()
    {
        ASSERT_TRUE(Emulator->Signal(SIGKILL));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        // The posted messages are shown.
        Application->ProcessMessagesUntil([&] { return Count(FailedText) > 0; }, ConditionWaitMs);
        Main->UpdateProcessTimerTimer(nullptr);
    }

    // The instrument comes back on a new terminal behind the same port name; the operator
    // connects once, and the next run completes.
    void ReconnectAndRunAgain()
    {
        Emulator->Signal(SIGKILL);
        Emulator.reset();
        ASSERT_NO_FATAL_FAILURE(StartEmulator());
        Dialogs.Requests.clear();
        {
            // The abandoned run's drives are stopped at the Connect, and the operator told.
            TNoticeCount stopped(Main, hlnDrivesStopped);
            Main->AConnect->Execute();
            ASSERT_TRUE(HlProvider.Link->IsConnected());
            EXPECT_EQ(Count(DrivesStoppedAtConnectText), 1);
            EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return stopped.Count > 0; }, ConditionWaitMs));
        }
        Main->UpdateProcessTimerTimer(nullptr);
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Connected");

        Dipping->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkScript);
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
        ASSERT_TRUE(
            Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
        EXPECT_EQ(Count(FailedText), 0);
        EXPECT_EQ(Count("Device not responding"), 0);
    }

    // The rows of every table of the set file on disk; -1 when it cannot be read.
    static int SavedRows(const std::string& FileName)
    {
        ISXDataSet* saved = LoadDataSet(FileName);
        if (!saved) return -1;
        int rows = 0;
        for (int i = 0; i < saved->GetFieldCount(ZelTableCategory); ++i) {
            TPTableData table(saved->GetField(ZelTableCategory, i));
            if (table.Valid) rows += table.GetNumRows();
        }
        UseDataSetManager.Release(saved);
        return rows;
    }
    // What every run cut off by the lost line shows once it has ended.
    void ExpectFailedEnd(TProcessWindow* Window, int StatusLine, const std::string& FileName, int RowsBefore)
    {
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_FALSE(HlProvider.Link->IsConnected());
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Disconnected");
        EXPECT_EQ(Window->DataSet, nullptr);
        EXPECT_EQ(Count(FailedText), 1);
        EXPECT_EQ(Count("Process completed!"), 0);
        EXPECT_EQ((*Window->StatusLines)[StatusLine], "Failed!");
        // The run's clock stops: no elapsed time, and the panel names no process.
        EXPECT_EQ((*Window->StatusLines)[StatusLine + 1], "");
        EXPECT_EQ(Main->StatusBar->Panels(5)->GetText(), "Process: None");
        // The set was written, with every row the run had, and the word of how it ended.
        EXPECT_GE(SavedRows(FileName), std::max(RowsBefore, 0));
        if (ISXDataSet* saved = LoadDataSet(FileName)) {
            EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Failed");
            UseDataSetManager.Release(saved);
        }
    }

    std::string PortPath;
};

TEST_F(TLostLine, DuringAnIsothermEndsItAsFailed)
{
    std::string fileName;
    int rows = 0;
    ASSERT_NO_FATAL_FAILURE(StartIsotherm(fileName, rows));
    ASSERT_GT(rows, 0);
    ASSERT_NO_FATAL_FAILURE(Lose());
    ExpectFailedEnd(Isotherm, 1, fileName, rows);
    // Stop is out of reach again, and does nothing.
    EXPECT_TRUE(Isotherm->BBGo->GetVisible());
    Isotherm->BBStop->Click();
    Application->ProcessMessages();
    EXPECT_EQ(Count("Process completed!"), 0);
    ReconnectAndRunAgain();
}

// Under Simulate a run takes nothing from the line: the same loss is told (the link's own
// words, the link down) and the simulated isotherm goes on to its end, saved as completed
// with more rows than it had when the line went. The test above is its control: the same
// loss ends a real isotherm as failed.
TEST_F(TLostLine, UnderSimulateAnIsothermOutlivesALostLine)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram("Simulate=1\n"));
    Isotherm->SENumCycles->SetValue(2);
    Isotherm->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkIsotherm);
    const std::string fileName = Isotherm->DataSet->GetFileName();
    // The simulation's ticks by hand.
    Main->SimulateTimer->SetEnabled(false);
    const auto tick = [&] {
        Main->SimulateTimerTimer(nullptr);
        Application->ProcessMessages();
    };
    for (int i = 0; i < 20; ++i) tick();
    ASSERT_TRUE(Isotherm->Table);
    const int rows = Isotherm->Table->GetNumRows();
    ASSERT_GT(rows, 0);

    ASSERT_TRUE(Emulator->Signal(SIGKILL));
    const auto lostLineTold = [&] { return Count(HlComPortError) + Count(HlDeviceNotResponding) > 0; };
    ASSERT_TRUE(Application->ProcessMessagesUntil(lostLineTold, ConditionWaitMs));
    EXPECT_FALSE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
    EXPECT_EQ(Count(FailedText), 0);

    for (int i = 0; i < 5000 && Main->ProcessKind != pkNone; ++i) tick();
    ASSERT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ((*Isotherm->StatusLines)[1], "Completed! (Simulated)");
    EXPECT_EQ(Count(FailedText), 0);
    EXPECT_GT(SavedRows(fileName), rows);
    if (ISXDataSet* saved = LoadDataSet(fileName)) {
        EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Completed (Simulated)");
        UseDataSetManager.Release(saved);
    }
}

TEST_F(TLostLine, DuringADippingPauseEndsItAsFailed)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Dipping->SEWaitWhenDown->SetValue(600);
    Dipping->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    const std::string fileName = Script->DataSet->GetFileName();
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] { return (*Script->StatusLines)[3].rfind("Pause", 0) == 0 && Script->Table->GetNumRows() > 0; },
        ConditionWaitMs));
    const int rows = Script->Table->GetNumRows();
    ASSERT_GT(rows, 0);
    ASSERT_NO_FATAL_FAILURE(Lose());
    ExpectFailedEnd(Script, 0, fileName, rows);
    EXPECT_TRUE(Dipping->BBGo->GetVisible());
    Dipping->SEWaitWhenDown->SetValue(0);
    ReconnectAndRunAgain();
}

TEST_F(TLostLine, DuringADepositionEndsItAsFailed)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Deposition->cbbDepositionType->SetItemIndex(1);
    Deposition->cbbDepositionTypeClick(nullptr);
    Deposition->SENumCycles->SetValue(1);
    // The demonstration trough's dipper counts upward: the upper level lies above the lower.
    Deposition->SEUpperLimit->SetValue(11);
    Deposition->SELowerLimit->SetValue(10);
    Deposition->SESpeedDown->SetValue(Deposition->SESpeedDown->GetMaxValue());
    Deposition->SESpeedUp->SetValue(Deposition->SESpeedUp->GetMaxValue());
    Deposition->SEPressure->SetValue(5);
    Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
    Deposition->SEWaitWhenDown->SetValue(600);
    Deposition->CBIsotermControl->SetChecked(true);
    Deposition->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Deposition->DataSet->GetFileName();
    // The pause at the lower level counts down in status line 3.
    ASSERT_TRUE(Application->ProcessMessagesUntil(
        [&] { return (*Deposition->StatusLines)[3].find(':') != std::string::npos; }, ConditionWaitMs));
    const int before = (Deposition->DepTable ? Deposition->DepTable->GetNumRows() : 0) +
                       (Deposition->PressureTable ? Deposition->PressureTable->GetNumRows() : 0);
    ASSERT_NO_FATAL_FAILURE(Lose());
    ExpectFailedEnd(Deposition, 1, fileName, before);
    ReconnectAndRunAgain();
}

// The instrument falls silent and the operator answers the watchdog's question with Yes,
// but its port is gone meanwhile: only now, when the port does not open again, the run
// ends as failed, its rows saved, told once beside the port's own error.
TEST_F(TLostLine, AReconnectThatCannotOpenThePortEndsTheRunAsFailed)
{
    std::string fileName;
    int rows = 0;
    ASSERT_NO_FATAL_FAILURE(StartIsotherm(fileName, rows));
    std::remove(PortPath.c_str());
    Dialogs.Answer(IDYES);
    Main->UpdateProcessTimerTimer(nullptr);
    Application->ProcessMessages();
    EXPECT_EQ(Count("Device not responding! Do you want to reconnect?"), 1);
    EXPECT_EQ(std::count_if(Dialogs.Requests.begin(), Dialogs.Requests.end(),
                            [&](const TDialogRequest& r) {
                                return r.Text.find("Cannot open port " + PortPath) != std::string::npos;
                            }),
              1);
    Application->ProcessMessagesUntil([&] { return Count(FailedText) > 0; }, ConditionWaitMs);
    Main->UpdateProcessTimerTimer(nullptr);
    ExpectFailedEnd(Isotherm, 1, fileName, rows);
    ReconnectAndRunAgain();
}

}  // namespace

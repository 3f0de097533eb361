// Runs under Simulate, with no instrument: the program invents the reports, and the run
// says so wherever its data go. The status bar names the simulation; the window's lines
// and its one box at the end say the run was simulated; the saved set's description, its
// end and the register's row of it (read back from the disk) carry "Simulated", so its
// invented rows can never pass for a measurement. A simulated deposition plays its strokes
// between the dipper levels sent, the barriers closing by the film the substrate takes:
// its rows rise through the layers and show a transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProcessTestSupport.h"
#include "platform/regtable/RegTable.h"
#include "platform/tabrix/SXDataSet.h"
#include "zel/core/Umsg.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Uprocesswindow.h"

namespace {

class SimulatedRuns : public TProcessFixture {
protected:
    void SetUp() override
    {
        TProcessFixture::SetUp();
        // Barriers of 58000 steps, as the demonstration trough's.
        StartProgram("Simulate=1\n[CalibrateParam]\nbarrier1.hwMin=0\nbarrier1.hwMax=58000\n");
        FDepFB = CreateForm<TFDepFB>(nullptr);
        CreateForm<TFMsg>(nullptr);
        Isotherm = CreateForm<TFIsothermCtrl>(nullptr);
        Deposition = CreateForm<TFDepositionCtrl>(nullptr);
        FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    }
    void TearDown() override
    {
        TProcessFixture::TearDown();
        FDepFB = nullptr;
        FDepPosInfo = nullptr;
    }
    // START, then the simulation's ticks by hand until the run ended (false when it did not
    // within a bound far beyond its strokes); the run's file.
    bool RunSimulated(TButton* Go, TProcessWindow* Window, std::string& FileName)
    {
        Go->Click();
        if (Main->ProcessKind == pkNone || !Window->DataSet) {
            ADD_FAILURE() << "no run: " << testing::PrintToString(Shown());
            return false;
        }
        FileName = Window->DataSet->GetFileName();
        NamedWhileRunning = (*Window->StatusLines)[0];
        Main->SimulateTimer->SetEnabled(false);
        for (int tick = 0; tick < 2000 && Main->ProcessKind != pkNone; ++tick) {
            Advance(100);
            Main->SimulateTimerTimer(nullptr);
        }
        Application->ProcessMessages();
        return Main->ProcessKind == pkNone;
    }
    // The register's record of a file as the register file on the disk holds it.
    TRegRecord RegisteredRecord(const std::string& FileName)
    {
        EXPECT_TRUE(ExpSetup->ExpTable.Flush()) << ExpSetup->ExpTable.Error();
        TRegTable records;
        EXPECT_TRUE(records.Open(Dir.File("exp.d"))) << records.Error();
        for (int i = 0; i < records.Count(); ++i)
            if (records.Record(i).FileName == FileName) return records.Record(i);
        ADD_FAILURE() << FileName << " is not in the register";
        return {};
    }

    TFIsothermCtrl* Isotherm = nullptr;
    TFDepositionCtrl* Deposition = nullptr;
    // The run's first line in the process panel while it ran.
    std::string NamedWhileRunning;
};

const char* const SimulatedText = "Simulated run: no instrument took part, every value of it is invented.";

// Both trough runs that record: each says it is simulated on the screen, in its set's end
// and description, which the register shows for its row; the operator's compound, as long
// as its field allows, is kept whole in the set and in the register's row; a run that ran
// its programme is completed, whatever its invented readings did.
TEST_F(SimulatedRuns, ASimulatedRunSaysSoOnScreenInItsSetAndInTheRegister)
{
    const std::string compound = "1,2-dipalmitoyl-sn-glycero-3-phosphocholine";
    ExpSetup->CBCompoundName->SetText(compound);
    struct Case {
        const char* Name;
        TButton* Go;
        TProcessWindow* Window;
        const char* Process;
    };
    Isotherm->chkRec->SetChecked(true);
    // A target the invented readings pass by: a simulated run is judged by none of them.
    Isotherm->cbbTargetOptions->SetItemIndex(2);
    Isotherm->SEBarrierPosition->SetValue(Isotherm->SEBarrierPosition->GetMaxValue() * 0.75);
    Deposition->cbbDepositionType->SetItemIndex(1);
    Deposition->cbbDepositionTypeClick(nullptr);
    Deposition->SENumCycles->SetValue(1);
    Deposition->SEUpperLimit->SetValue(50);
    Deposition->SELowerLimit->SetValue(20);
    Deposition->chkRec->SetChecked(true);
    const Case cases[] = {
        {"isotherm", Isotherm->BBGo, Isotherm, "Isotherm"},
        {"deposition", Deposition->BBGo, Deposition, "Deposition"},
    };
    // The status bar says the reports are invented.
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Simulated");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Requests.clear();
        std::string fileName;
        ASSERT_TRUE(RunSimulated(c.Go, c.Window, fileName));
        // The process panel named the run as simulated while it lasted.
        EXPECT_EQ(NamedWhileRunning, std::string(c.Process) + " (Simulated)");
        EXPECT_EQ((*c.Window->StatusLines)[1], "Completed! (Simulated)");
        ASSERT_EQ(Shown(), std::vector<std::string>{std::string("Process completed!\n") + SimulatedText});

        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        const std::string description = TSXPropertyStr(loaded, PropExperimentInfoStr).AsString();
        EXPECT_EQ(description.rfind(std::string(SimulatedText) + "\r\n", 0), 0u) << description;
        EXPECT_NE(description.find(std::string("Run end: Completed\r\n") + SimulatedText + "\r\n"), std::string::npos)
            << description;
        EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed (Simulated)");
        TSXPropertyRef<TZelExperimentInfo> info(loaded, PropExperimentInfo, false);
        ASSERT_NE(info.Get(), nullptr);
        EXPECT_EQ(ReadFixedText(info.Get()->CompoundName), compound);
        UseDataSetManager.Release(loaded);
        EXPECT_EQ(RegisteredRecord(fileName).Compound, compound);
    }
}

// A simulated Y deposition of one cycle on 100 mm² of substrate between 50 and 20 mm: the
// dipper runs from the upper level to the lower and back, the layer number rises from 0
// to 2 through every value between, the trough gives up 2 cm² a layer and the transfer
// reads 1 a layer.
TEST_F(SimulatedRuns, ASimulatedDepositionPlaysItsStrokesAndLayers)
{
    Deposition->cbbDepositionType->SetItemIndex(1);
    Deposition->cbbDepositionTypeClick(nullptr);
    Deposition->SENumCycles->SetValue(1);
    Deposition->SEPlateArea->SetValue(100);
    Deposition->SEUpperLimit->SetValue(50);
    Deposition->SELowerLimit->SetValue(20);
    std::string fileName;
    ASSERT_TRUE(RunSimulated(Deposition->BBGo, Deposition, fileName));
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    TPTableData table(loaded->FindField(ZelTableCategory, "Deposition"));
    ASSERT_TRUE(table.Valid);
    const int rows = table.GetNumRows();
    // 26 points a stroke.
    ASSERT_EQ(rows, 52);
    enum { colTA = 1, colLength = 6, colTransfer = 7, colLayer = 8 };
    const float startArea = table.GetData(colTA, 0);
    EXPECT_FLOAT_EQ(table.GetData(colLayer, 0), 0);
    EXPECT_NEAR(table.GetData(colLayer, 25), 1, 1e-4);
    EXPECT_NEAR(table.GetData(colLayer, rows - 1), 2, 1e-4);
    EXPECT_NEAR(table.GetData(colLength, 25), 30, 0.05);
    EXPECT_NEAR(table.GetData(colLength, rows - 1), 0, 0.05);
    EXPECT_NEAR(startArea - table.GetData(colTA, rows - 1), 4, 0.01);
    EXPECT_NEAR(table.GetData(colTransfer, rows - 1), 2, 0.01);
    std::vector<float> layers;
    for (int r = 1; r < rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_GE(table.GetData(colLayer, r), table.GetData(colLayer, r - 1));
        EXPECT_LE(table.GetData(colTA, r), table.GetData(colTA, r - 1));
        layers.push_back(table.GetData(colLayer, r));
    }
    std::sort(layers.begin(), layers.end());
    EXPECT_GE(std::unique(layers.begin(), layers.end()) - layers.begin(), 45);
    UseDataSetManager.Release(loaded);
}

// The operator's Disconnect in the middle of a simulated isotherm: the run uses no line and
// goes on to its end, completed, its every stroke recorded; the Disconnect ends only runs
// that the instrument reports.
TEST_F(SimulatedRuns, ASimulatedRunGoesOnThroughTheOperatorsDisconnect)
{
    Isotherm->chkRec->SetChecked(true);
    Isotherm->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkIsotherm) << testing::PrintToString(Shown());
    ASSERT_NE(Isotherm->DataSet, nullptr);
    const std::string fileName = Isotherm->DataSet->GetFileName();
    Main->SimulateTimer->SetEnabled(false);
    for (int tick = 0; tick < 10; ++tick) Main->SimulateTimerTimer(nullptr);
    Main->ADisconnect->Execute();
    Application->ProcessMessages();
    EXPECT_EQ(Main->ProcessKind, pkIsotherm);
    for (int tick = 0; tick < 2000 && Main->ProcessKind != pkNone; ++tick) {
        Advance(100);
        Main->SimulateTimerTimer(nullptr);
    }
    Application->ProcessMessages();
    ASSERT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(Shown(), std::vector<std::string>{std::string("Process completed!\n") + SimulatedText});
    ISXDataSet* loaded = LoadDataSet(fileName);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TSXPropertyStr(loaded, PropRunEnd).AsString(), "Completed (Simulated)");
    UseDataSetManager.Release(loaded);
}

}  // namespace

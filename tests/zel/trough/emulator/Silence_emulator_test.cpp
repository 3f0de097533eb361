// End to end: the instrument emulator falls silent in the middle of a run (frozen, its port
// still open) and speaks again. The watchdog asks whether to reconnect, one question at a
// time; whatever the answer, the run and the link stay as they were, the run records the
// reports that come after, and it completes. Answered No, the saved set holds every point
// the emulator sent; answered Yes, the port is opened again and the recording goes on. A
// second silence is asked about again.
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TroughWindowsFixture.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

const char Question[] = "Device not responding! Do you want to reconnect?";

enum class TRun { Isotherm, Deposition };

struct TCase {
    TRun Run;
    int Answer;  // to the first silence's question
};

class TSilence : public TTroughWindowsFixture, public ::testing::WithParamInterface<TCase> {
protected:
    void StartProgram()
    {
        ASSERT_NO_FATAL_FAILURE(
            StartLinked({"--info-ms", "100", "--speed-up", "20", "--log-reports"}, "DeviceType=ZEL\n",
                        DemoTroughSettings() + "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\n"
                                               "Rate=20\nProcBarrierStep=2\n"));
        CreateTroughWindows();
        // The watchdog runs only when the test calls it, with a short bound.
        Main->ResponseTimeout = 500;
    }
    TProcessWindow* Window() const
    {
        return GetParam().Run == TRun::Isotherm ? static_cast<TProcessWindow*>(Isotherm) : Deposition;
    }
    TProcessKind Kind() const { return GetParam().Run == TRun::Isotherm ? pkIsotherm : pkDeposition; }
    // The rows of the run's table so far.
    int Rows() const
    {
        if (GetParam().Run == TRun::Isotherm) return Isotherm->Table ? Isotherm->Table->GetNumRows() : 0;
        return Deposition->DepTable ? Deposition->DepTable->GetNumRows() : 0;
    }
    void StartRun()
    {
        if (GetParam().Run == TRun::Isotherm) {
            Isotherm->BBGo->Click();
        } else {
            Deposition->cbbDepositionType->SetItemIndex(1);
            Deposition->cbbDepositionTypeClick(nullptr);
            Deposition->SENumCycles->SetValue(1);
            Deposition->SEPressure->SetValue(30);
            Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
            Deposition->SESpeedDown->SetValue(Deposition->SESpeedDown->GetMaxValue());
            Deposition->SESpeedUp->SetValue(Deposition->SESpeedUp->GetMaxValue());
            Deposition->SEWaitWhenUp->SetValue(1);
            Deposition->SEWaitWhenDown->SetValue(30);
            Deposition->CBIsotermControl->SetChecked(true);
            Deposition->BBGo->Click();
        }
        ASSERT_EQ(Main->ProcessKind, Kind());
        ASSERT_NE(Window()->DataSet, nullptr);
        FileName = Window()->DataSet->GetFileName();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Rows() >= 3; }, ConditionWaitMs));
    }
    // The emulator freezes until the watchdog finds it silent; the question is answered
    // with Answer. With Yes the emulator speaks again while the box is open; with No after
    // the answer. Neither ends the run nor the link.
    void Silence(int Answer)
    {
        const int asked = Count(Question);
        ASSERT_TRUE(Emulator->Signal(SIGSTOP));
        ASSERT_TRUE(WaitUntilSilent());
        bool shown = false;
        Dialogs.OnShow = [&](const TDialogRequest& Request) {
            if (Request.Text != Question || shown) return;
            shown = true;
            // While the box is open: the run and the link as they were, and no second
            // question however many ticks come.
            Main->UpdateProcessTimerTimer(nullptr);
            EXPECT_EQ(Main->ProcessKind, Kind());
            EXPECT_TRUE(HlProvider.Link->IsConnected());
            if (Answer != IDYES) return;
            const DWORD silentSince = Main->LastResponseTick;
            ASSERT_TRUE(Emulator->Signal(SIGCONT));
            EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Main->LastResponseTick != silentSince; },
                                                          ConditionWaitMs));
        };
        Dialogs.Answer(Answer);
        Main->UpdateProcessTimerTimer(nullptr);
        Dialogs.OnShow = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_EQ(Count(Question), asked + 1);
        EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Connected");
        EXPECT_TRUE(HlProvider.Link->IsConnected());
        EXPECT_EQ(Count(LostLineFailureText), 0);
        if (Answer != IDYES) {
            ASSERT_TRUE(Emulator->Signal(SIGCONT));
        }
    }
    // The times of the points of one report word the emulator sent, from the first report
    // of the word From on (every one when From is empty).
    std::vector<double> SentTimes(const std::string& Word, const std::string& From) const
    {
        std::vector<double> times;
        bool on = From.empty();
        for (const std::string& line : Emulator->Lines()) {
            std::istringstream in(line);
            std::string report, word, b1, dipper, balance, tenths;
            double us = 0;
            if (!(in >> report >> us >> word) || report != "report") continue;
            if (word == From) on = true;
            if (on && word == Word && (in >> b1 >> dipper >> balance >> tenths))
                times.push_back(static_cast<double>(std::strtoul(tenths.c_str(), nullptr, 16)) * 0.1);
        }
        return times;
    }
    // The time column of the saved set's tables of the run, in order.
    std::vector<double> SavedTimes() const
    {
        std::vector<double> times;
        ISXDataSet* saved = LoadDataSet(FileName);
        EXPECT_NE(saved, nullptr);
        if (!saved) return times;
        for (int i = 0; i < saved->GetFieldCount(ZelTableCategory); ++i) {
            TPTableData table(saved->GetField(ZelTableCategory, i));
            const char* tableName = table.Valid ? table.GetTableName() : nullptr;
            const std::string name = tableName ? tableName : "";
            const bool ours = GetParam().Run == TRun::Isotherm ? name.rfind("Isotherm", 0) == 0 : name == "Deposition";
            if (!ours) continue;
            for (int r = 0; r < table.GetNumRows(); ++r) times.push_back(table.GetData(5, r));
        }
        UseDataSetManager.Release(saved);
        return times;
    }

    std::string FileName;
};

TEST_P(TSilence, IsAskedAboutAndTheRunGoesOnToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_NO_FATAL_FAILURE(Silence(GetParam().Answer));
    // The reports that come again are recorded.
    const int rows = Rows();
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Rows() > rows || Main->ProcessKind == pkNone; },
                                                  ConditionWaitMs));
    EXPECT_GT(Rows() + (Main->ProcessKind == pkNone ? 1 : 0), rows);
    // A second silence is asked about again.
    ASSERT_NO_FATAL_FAILURE(Silence(IDNO));
    EXPECT_EQ(Count(Question), 2);

    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 120000));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
    EXPECT_EQ(Count(LostLineFailureText), 0);
    EXPECT_EQ(Count(DrivesStoppedAtConnectText), 0);
    EXPECT_EQ(Window()->DataSet, nullptr);

    const std::vector<double> sent =
        GetParam().Run == TRun::Isotherm ? SentTimes("IIZT", "") : SentTimes("IDEP", "M05");
    const std::vector<double> saved = SavedTimes();
    ASSERT_FALSE(saved.empty());
    if (GetParam().Answer == IDNO) {
        // Every point the emulator sent is a row, in its order.
        ASSERT_EQ(saved.size(), sent.size());
        for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_NEAR(saved[i], sent[i], 1e-3) << i;
    } else {
        // Opening the port again drops what lay unread in it; every row is a point the
        // emulator sent, in its order, and the recording went on to the run's last point.
        std::size_t at = 0;
        for (double time : saved) {
            while (at < sent.size() && std::abs(sent[at] - time) > 1e-3) ++at;
            EXPECT_LT(at, sent.size()) << time;
        }
        EXPECT_NEAR(saved.back(), sent.back(), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Run, TSilence,
                         ::testing::Values(TCase{TRun::Isotherm, IDNO}, TCase{TRun::Isotherm, IDYES},
                                           TCase{TRun::Deposition, IDNO}, TCase{TRun::Deposition, IDYES}),
                         [](const ::testing::TestParamInfo<TCase>& Info) {
                             return std::string(Info.param.Run == TRun::Isotherm ? "Isotherm" : "Deposition") +
                                    (Info.param.Answer == IDYES ? "AnsweredYes" : "AnsweredNo");
                         });

}  // namespace

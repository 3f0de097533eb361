// End to end: the operator's Device > Disconnect during an isotherm, then Device > Connect.
// The run ends at the Disconnect as what it is: "Disconnected", its rows up to it saved and
// read back from the set file, its set in the register, never "Process completed!" with a
// gap nobody is told of. The instrument does not go on with a run nobody records: one that
// answers takes the stop before the line closes, and nothing is stopped again at the next
// Connect; one that is frozen (the watchdog's question answered Yes, the reconnect still
// waiting) goes on once it is let go, and the next Connect stops it and says so. The
// control: the same freeze and Yes without a Disconnect, saved completed with every point
// the emulator sent.
#include <sstream>
#include <string>
#include <vector>

#include "TroughWindowsFixture.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"

namespace {

const char ReconnectQuestion[] = "Device not responding! Do you want to reconnect?";

enum class TDisconnectRoad {
    NoDisconnect,        // the control: frozen, Yes, let go
    FrozenDisconnect,    // frozen, Yes, Disconnect while reconnecting, let go, Connect
    AnsweringDisconnect  // Disconnect while the instrument answers, then Connect
};

class TDisconnectRun : public TTroughWindowsFixture, public ::testing::WithParamInterface<TDisconnectRoad> {
protected:
    void SetUp() override
    {
        TTroughWindowsFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithSteadyIsotherm());
        Points = std::make_unique<TNoticeCount>(Main, hlnIsothermPoint);
        // "Save data": the run's set goes into the register.
        Isotherm->chkRec->SetChecked(true);
    }
    void TearDown() override
    {
        Points.reset();
        TTroughWindowsFixture::TearDown();
    }
    void StartRun()
    {
        Isotherm->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
        ASSERT_NE(Isotherm->DataSet, nullptr);
        FileName = Isotherm->DataSet->GetFileName();
    }
    // One tick of the watchdog; a question it raises is asked from the message queue.
    void Tick()
    {
        Main->UpdateProcessTimerTimer(nullptr);
        Application->ProcessMessages();
    }
    // The emulator froze at its held point, the program has every point it sent before and
    // finds it silent; the question is answered Yes: the port opens again and waits.
    void FreezeAnsweredYes()
    {
        ASSERT_TRUE(Emulator->WaitHeld(1));
        const std::size_t sent = SentTimes().size();
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return static_cast<std::size_t>(Points->Count) >= sent; },
                                                      ConditionWaitMs));
        ASSERT_TRUE(WaitUntilSilent());
        Dialogs.Answer(IDYES);
        Tick();
        ASSERT_EQ(Count(ReconnectQuestion), 1);
        ASSERT_EQ(Main->StatusBar->Panels(0)->GetText(), "Reconnecting");
        ASSERT_EQ(Main->ProcessKind, pkIsotherm);
    }
    // The times of the isotherm points the emulator sent, in order.
    std::vector<double> SentTimes() const { return SentTimes(Emulator->Lines()); }
    static std::vector<double> SentTimes(const std::vector<std::string>& Lines)
    {
        std::vector<double> times;
        for (const std::string& line : Lines) {
            std::istringstream in(line);
            std::string report, word, b1, dipper, balance, tenths;
            double us = 0;
            if ((in >> report >> us >> word) && report == "report" && word == "IIZT" &&
                (in >> b1 >> dipper >> balance >> tenths))
                times.push_back(static_cast<double>(std::strtoul(tenths.c_str(), nullptr, 16)) * 0.1);
        }
        return times;
    }
    // The time column of the saved set's isotherm tables, in order; the set's end word.
    std::vector<double> SavedTimes(std::string& RunEnd, std::string& Description) const
    {
        std::vector<double> times;
        ISXDataSet* saved = LoadDataSet(FileName);
        EXPECT_NE(saved, nullptr) << FileName;
        if (!saved) return times;
        for (int i = 0; i < saved->GetFieldCount(ZelTableCategory); ++i) {
            TPTableData table(saved->GetField(ZelTableCategory, i));
            const char* name = table.Valid ? table.GetTableName() : nullptr;
            if (!name || std::string(name).rfind("Isotherm", 0) != 0) continue;
            for (int r = 0; r < table.GetNumRows(); ++r) times.push_back(table.GetData(5, r));
        }
        RunEnd = TSXPropertyStr(saved, PropRunEnd).AsString();
        Description = TSXPropertyStr(saved, PropExperimentInfoStr).AsString();
        UseDataSetManager.Release(saved);
        return times;
    }
    // Whether a payload reached the emulator from the frame with the index From on.
    bool Heard(const std::string& Payload, std::size_t From = 0) const
    {
        for (const std::string& p : Emulator->Payloads(From))
            if (p == Payload) return true;
        return false;
    }
    std::string ShownTexts() const
    {
        std::string texts;
        for (const TDialogRequest& request : Dialogs.Requests) texts += "\n\"" + request.Text + "\"";
        return texts;
    }

    std::unique_ptr<TNoticeCount> Points;
    std::string FileName;
};

TEST_P(TDisconnectRun, EndsAtTheDisconnectWithItsRowsAndTheInstrumentStopped)
{
    const TDisconnectRoad road = GetParam();
    ASSERT_TRUE(Emulator->Control("hold-after IIZT 5"));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    if (road == TDisconnectRoad::AnsweringDisconnect) {
        // A moment's freeze, far shorter than the watchdog's bound as it is not called;
        // then the instrument talks, and the run records.
        ASSERT_TRUE(Emulator->WaitHeld(1));
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Points->Count > 6; }, ConditionWaitMs));
    } else {
        ASSERT_NO_FATAL_FAILURE(FreezeAnsweredYes());
    }
    // An instrument that reports is no silent one, however slowly this program keeps pace.
    if (road == TDisconnectRoad::AnsweringDisconnect) Main->ResponseTimeout = 2000000000;
    const int rowsBefore = Isotherm->Table ? Isotherm->Table->GetNumRows() : 0;
    const std::size_t framesBefore = Emulator->Frames().size();

    if (road == TDisconnectRoad::NoDisconnect) {
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, 120000));
        ASSERT_TRUE(
            Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs))
            << ShownTexts();
        std::string runEnd, description;
        const std::vector<double> saved = SavedTimes(runEnd, description);
        const std::vector<double> sent = SentTimes();
        EXPECT_EQ(runEnd, "Completed");
        ASSERT_EQ(saved.size(), sent.size());
        for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_NEAR(saved[i], sent[i], 1e-3) << i;
        EXPECT_EQ(RegisteredRecord(FileName).FileName, FileName);
        EXPECT_EQ(Count(DisconnectedRunText), 0);
        EXPECT_EQ(Count(DrivesStoppedAtConnectText), 0);
        return;
    }

    Main->ADisconnect->Execute();
    EXPECT_FALSE(HlProvider.Link->IsConnected());
    EXPECT_EQ(Main->StatusBar->Panels(0)->GetText(), "Disconnected");
    // The run ends at the Disconnect, with the reports that came before it.
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Count(DisconnectedRunText) == 1; }, ConditionWaitMs))
        << ShownTexts();
    EXPECT_EQ(Main->ProcessKind, pkNone);
    EXPECT_EQ(Isotherm->DataSet, nullptr);
    EXPECT_EQ((*Isotherm->StatusLines)[1], "Disconnected!");
    const std::vector<double> sentBeforeConnect = SentTimes();
    if (road == TDisconnectRoad::AnsweringDisconnect) {
        // The instrument took the stop of its process and drives before the line closed,
        // and sent no point after it.
        EXPECT_TRUE(Heard("06 00", framesBefore));
        EXPECT_TRUE(Heard("03 00 00000000", framesBefore));
    } else {
        // Frozen, it heard nothing; let go, it goes on with the run nobody records.
        EXPECT_FALSE(Heard("06 00", framesBefore));
        const std::size_t frozenAt = sentBeforeConnect.size();
        ASSERT_TRUE(Emulator->Control("go"));
        ASSERT_TRUE(Emulator->WaitFor(
            [&](const std::vector<std::string>& Lines) { return SentTimes(Lines).size() > frozenAt + 3; },
            ConditionWaitMs));
    }

    // Device > Connect: nothing of what the instrument sent meanwhile becomes a row of the
    // ended run, and an instrument that never heard the stop hears it now, with a word.
    const std::size_t framesAtConnect = Emulator->Frames().size();
    Main->AConnect->Execute();
    ASSERT_TRUE(HlProvider.Link->IsConnected());
    Application->ProcessMessages();
    if (road == TDisconnectRoad::FrozenDisconnect) {
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return Heard("06 00", framesAtConnect) && Heard("03 00 00000000", framesAtConnect); },
            ConditionWaitMs));
        EXPECT_EQ(Count(DrivesStoppedAtConnectText), 1) << ShownTexts();
    } else {
        EXPECT_EQ(Count(DrivesStoppedAtConnectText), 0) << ShownTexts();
    }
    EXPECT_EQ(Count("Process completed!"), 0) << ShownTexts();
    EXPECT_EQ(Count(LostLineFailureText), 0) << ShownTexts();
    EXPECT_EQ(Count(DisconnectedRunText), 1) << ShownTexts();

    // The set on the disk ends as it was: disconnected, its rows those that came before the
    // Disconnect, each the point the emulator sent, and none of those sent after it.
    std::string runEnd, description;
    const std::vector<double> saved = SavedTimes(runEnd, description);
    EXPECT_EQ(runEnd, "Disconnected");
    EXPECT_NE(description.find("Run end: Disconnected\r\n"), std::string::npos) << description;
    EXPECT_GE(saved.size(), static_cast<std::size_t>(rowsBefore));
    ASSERT_LE(saved.size(), sentBeforeConnect.size());
    if (road == TDisconnectRoad::FrozenDisconnect) {
        // Frozen before the Disconnect: every point it sent until then is a row.
        EXPECT_EQ(saved.size(), static_cast<std::size_t>(rowsBefore));
    }
    for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_NEAR(saved[i], sentBeforeConnect[i], 1e-3) << i;
    EXPECT_EQ(RegisteredRecord(FileName).FileName, FileName);
    // Stopped before the line closed, the instrument sent no point of the run after it.
    if (road == TDisconnectRoad::AnsweringDisconnect) {
        EXPECT_EQ(SentTimes().size(), sentBeforeConnect.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Road, TDisconnectRun,
                         ::testing::Values(TDisconnectRoad::NoDisconnect, TDisconnectRoad::FrozenDisconnect,
                                           TDisconnectRoad::AnsweringDisconnect),
                         [](const ::testing::TestParamInfo<TDisconnectRoad>& Info) {
                             switch (Info.param) {
                             case TDisconnectRoad::NoDisconnect:
                                 return std::string("FrozenYesNoDisconnect");
                             case TDisconnectRoad::FrozenDisconnect:
                                 return std::string("FrozenYesThenDisconnectAndConnect");
                             case TDisconnectRoad::AnsweringDisconnect:
                                 return std::string("DisconnectWhileAnsweringThenConnect");
                             }
                             return std::string();
                         });

}  // namespace

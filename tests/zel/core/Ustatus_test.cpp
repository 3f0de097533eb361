// The status window on real widgets: connection colour, readings per device type, the
// process lines and its refusal to close.
#include "MainWindowFixture.h"
#include "platform/base/FloatFormat.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/Ustatus.h"

namespace {

// Adds a status window that is created only after the main window is shown and its messages
// processed.
class TStatusWindow : public TMainWindowFixture {
protected:
    void StartStatus(const std::string& Common, const std::string& Extra = "")
    {
        // Common goes into the Common section ahead of the library lines; Extra is appended after
        // them, so it can add whole sections such as the calibration.
        Start("[Common]\n" + Common + Libraries() + Extra);
        // The status window lies in the main window's area, which has its size once shown.
        Main->Show();
        Application->ProcessMessages();
        Status = CreateForm<TFStatus>(nullptr);
    }
    void TearDown() override
    {
        // DeviceState is global and written by the tests, so it is reset before the next test
        // starts.
        DeviceState = TDeviceState{};
        TMainWindowFixture::TearDown();
    }
    std::vector<std::string> Lines() const { return Status->mmoStatus->GetLines().Lines(); }
    TFStatus* Status = nullptr;
};

// One revolver ring of four cells and two dipper rotator rings, at positions 0 and 500.
const char* const RingCalibration =
    "[CalibrateParam]\nballance.shMin=0\nballance.shMax=100\nballance.hwMin=0\nballance.hwMax=1000\n"
    "barrier1.hwMin=0\nbarrier1.hwMax=20000\n"
    "revolver.countRings=1\nrevolver.ring1.countCells=4\n"
    "dipperRotator.countRings=1\ndipperRotator.ring0.ringPos=0\ndipperRotator.ring1.ringPos=500\n";

TEST_F(TStatusWindow, StartsVisibleAndFollowsTheConnectionInNavyOrGrey)
{
    StartStatus("");
    // The created window is the one held in FStatus.
    EXPECT_EQ(FStatus, Status);
    EXPECT_TRUE(Status->GetVisible());
    // A child window of the main window's area, never kept on top of the windows there.
    EXPECT_EQ(Status->GetFormStyle(), fsMDIChild);
    // The client width leaves equal margins on both sides of the group box.
    EXPECT_EQ(Status->ClientWidth(), 2 * Status->grpStatus->GetLeft() + Status->grpStatus->GetWidth());
    EXPECT_EQ(Status->GBProcess->GetCaption(), " Process ");
    EXPECT_TRUE(Status->mmoStatus->GetReadOnly());
    EXPECT_TRUE(Status->Memo->GetReadOnly());
    EXPECT_TRUE(Lines().empty());
    // The recording link connected at start.
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(0, 0, 128));
    Main->ADisconnect->Execute();
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(128, 128, 128));
    Main->AConnect->Execute();
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(0, 0, 128));
    // A dropped link noticed only by the process timer greys the text as well.
    Link()->SetConnected(false);
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(128, 128, 128));

    // The operator cannot close it.
    Status->Close();
    EXPECT_TRUE(Status->GetVisible());
}

TEST_F(TStatusWindow, StartsGreyWithoutALink)
{
    // No libraries are named, so there is no link and the text starts grey.
    Start("");
    Status = CreateForm<TFStatus>(nullptr);
    EXPECT_EQ(Status->mmoStatus->Font()->GetColor(), RGB(128, 128, 128));
}

TEST_F(TStatusWindow, ReadingsPerDeviceType)
{
    struct Case {
        const char* Type;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"ZEL", {"SP: 75.00", "BPos: ", "Square: ", "DPos: "}},
        {"LBL", {"DPos: ", "DRot: ", "Rev: ", "Cell: 1"}},
        {"COMBINED", {"SP: 75.00", "BPos: ", "Square: ", "DPos: ", "DRot: ", "Rev: ", "Cell: 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        StartStatus(std::string("DeviceType=") + c.Type + "\n", RingCalibration);
        // Accuracy 2 gives two decimals, as "SP: 75.00" shows.
        AppSettings.ADCDataAccuracy = 2;
        DeviceState.balance = 250;
        DeviceState.barrier1Pos = 3000;
        DeviceState.barrier2Pos = 1000;
        DeviceState.dipperRotatorPos = 500;
        Status->RefreshIndicators();
        const std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), c.Lines.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.Lines[i], 0), 0u) << lines[i];
        // BPos is compared at 4000 hardware units, the sum of the two barrier positions set above.
        if (std::string(c.Type) != "LBL") {
            EXPECT_EQ(lines[1], "BPos: " + FloatToStrF(CalibrateParam.barrier1.HwToSh(4000), ffFixed, 10, 1));
        }
        // Also resets DeviceState, so each device type starts from the default state.
        TearDown();
    }
}

TEST_F(TStatusWindow, CellIsMinusOneWhenTheDipperRotatorStandsAtNoRing)
{
    StartStatus("DeviceType=LBL\n", RingCalibration);
    // 250 lies between the ring positions 0 and 500, matching neither, so the cell is -1.
    DeviceState.dipperRotatorPos = 250;
    Status->RefreshIndicators();
    EXPECT_EQ(Lines().back(), "Cell: -1");
    // The main window's refresh of a reported state reaches the status window.
    TDeviceState reported = DeviceState;
    reported.dipperRotatorPos = 500;
    // Set to 0 so the notification below refreshes the status window at once.
    AppSettings.UpdateStatusInterval = 0;
    // The state goes by pointer in the LPARAM; at 500 the rotator stands at ring 1, giving cell 1.
    Main->OnLinkNotify(hlnDeviceStateChanged, reinterpret_cast<LPARAM>(&reported));
    EXPECT_EQ(Lines().back(), "Cell: 1");
}

TEST_F(TStatusWindow, ProcessLinesComeFromTheMainWindowWhenTheyChanged)
{
    StartStatus("");
    TStringList lines;
    lines.SetText("Cycle 1\n\nSubstance\n");
    Main->SetProcessList(&lines);
    // Setting the list alone shows nothing; the timer tick copies it over and drops the empty
    // line.
    EXPECT_TRUE(Status->Memo->GetLines().Lines().empty());
    Main->UpdateProcessTimerTimer(nullptr);
    EXPECT_EQ(Status->Memo->GetLines().Lines(), (std::vector<std::string>{"Cycle 1", "Substance"}));
}

}  // namespace

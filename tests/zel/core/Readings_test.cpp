// Only live readings look live: every place that shows a reading of the instrument (the
// status bar's reading panels, the status window and every window that refreshes its
// readings with the device state) shows none as present once the link is down, however it
// went down, and shows them again with the first report after the next connection.
//
// The places are not listed by hand: a control is a reading when its text follows the
// device state reported, which the test finds by reporting two different states.
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Instrument.h"
#include "zel/core/Toolwindow.h"
#include "zel/core/Umain.h"
#include "zel/core/Ustatus.h"
#include "zel/core/Windowroles.h"

namespace {

using TReadings = TMainWindowFixture;

// A reported device state, Step 1 or 2: the two differ in every field.
TDeviceState Reported(std::uint32_t Step)
{
    TDeviceState s{};
    s.barrier1Pos = 4000 * Step;
    s.barrier2Pos = 4400 * Step;
    s.dipperPos = 4000 + 4000 * Step;
    s.balance = 11000 - 1000 * Step;
    s.airTemp = 210 + 10 * Step;
    s.troughTemp = 190 + 10 * Step;
    s.dipperRotatorPos = 200 * Step - 100;
    s.revolverPos = 300 + 100 * Step;
    s.doserPos = 3200 * Step;
    s.doserBalance = 10000 - 1000 * Step;
    s.rotBarrierPos = 1600 * Step;
    s.tapePos = 6400 * Step;
    s.pumpPos = static_cast<std::int32_t>(3200 * Step);
    s.plateA = static_cast<std::uint8_t>(10 + 40 * Step);
    s.plateB = static_cast<std::uint8_t>(20 + 40 * Step);
    s.doserPlateA = static_cast<std::uint8_t>(30 + 40 * Step);
    s.doserPlateB = static_cast<std::uint8_t>(40 + 40 * Step);
    return s;
}

// The texts of every place that could show a reading: the status bar's panels and every
// control of the status window and of each reading window, by a name of place and control.
std::map<std::string, std::string> Texts()
{
    std::map<std::string, std::string> texts;
    for (int p = 0; p < FMain->StatusBar->PanelCount(); ++p)
        if (p != 0 && p != 5) texts["status bar panel " + std::to_string(p)] = FMain->StatusBar->Panels(p)->GetText();
    std::vector<TToolWindow*> windows;
    if (FStatus) windows.push_back(FStatus);
    for (const TWindowPattern& pattern : WindowPatterns())
        if (pattern.RefreshesReadings)
            if (TToolWindow* window = TToolWindow::Find(pattern.Kind)) windows.push_back(window);
    for (TToolWindow* window : windows)
        for (QWidget* widget : window->Widget()->findChildren<QWidget*>())
            if (const TControl* control = TControl::FromWidget(widget); control && !control->Name.empty())
                texts[window->Name + "." + control->Name] = control->GetText();
    return texts;
}

void ReadingsReport(const TDeviceState& State)
{
    ASSERT_TRUE(TRecordingLink::From(HlProvider.Link)->PostNotify(hlnDeviceState, reinterpret_cast<LPARAM>(&State)));
    Application->ProcessMessages();
}

struct TLinkDown {
    const char* Name;
    std::function<void(TRecordingLink& Link)> Go;
};

TEST_F(TReadings, NoReadingLooksLiveOnceTheLinkIsDownHoweverItWent)
{
    // Every window the device serves, on the demonstration trough's calibration; the
    // watchdog is called by the test alone.
    WriteFileText(Dir.File("zel.ini"), "[Common]\nDeviceType=Combined\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
                                           TEmulatorProgramFixture::DemoTroughSettings());
    Application->SetExeName(Dir.File("zel"));
    const std::vector<TLinkDown> ways = {
        {"the operator's Disconnect", [](TRecordingLink&) { FMain->ADisconnect->Execute(); }},
        {"a lost line",
         [](TRecordingLink& Link) {
             Link.SetConnected(false);
             static const char text[] = "Device not responding";
             ASSERT_TRUE(Link.PostNotify(hlnErrorText, reinterpret_cast<LPARAM>(text)));
             Application->ProcessMessages();
         }},
        {"a port change that could not open",
         [](TRecordingLink& Link) {
             Link.OnSendCommand = [&Link](const std::string& Line, void*, int) {
                 if (Line == "ShowSetup") Link.SetConnected(false);
             };
             FMain->AHrdwSetup->Execute();
             Link.OnSendCommand = nullptr;
         }},
        {"the link down as the status tick finds it",
         [](TRecordingLink& Link) {
             Link.SetConnected(false);
             FMain->UpdateProcessTimerTimer(nullptr);
         }},
    };
    LookOnceStarted([&] {
        // Every report refreshes what shows it.
        AppSettings.UpdateStatusInterval = 0;
        TRecordingLink& link = *TRecordingLink::From(HlProvider.Link);
        ASSERT_TRUE(link.IsConnected());
        for (const TWindowPattern& pattern : WindowPatterns())
            if (pattern.RefreshesReadings)
                if (TToolWindow* window = TToolWindow::Find(pattern.Kind)) window->Show();
        if (FStatus) FStatus->Show();
        Application->ProcessMessages();

        // The readings: what changes from one reported state to another.
        ReadingsReport(Reported(1));
        const std::map<std::string, std::string> shownA = Texts();
        ReadingsReport(Reported(2));
        const std::map<std::string, std::string> shownB = Texts();
        std::vector<std::string> readings;
        for (const auto& [place, text] : shownA)
            if (shownB.count(place) && shownB.at(place) != text) readings.push_back(place);
        // Every reading window has readings (the layer-by-layer window shows a setting only).
        for (const TWindowPattern& pattern : WindowPatterns()) {
            TToolWindow* window = pattern.RefreshesReadings ? TToolWindow::Find(pattern.Kind) : nullptr;
            if (!window || pattern.Kind == TToolWindowKind::Lbl) continue;
            EXPECT_TRUE(std::any_of(readings.begin(), readings.end(),
                                    [&](const std::string& r) { return r.rfind(window->Name + ".", 0) == 0; }))
                << window->Name << " shows no reading";
        }
        ASSERT_TRUE(FStatus);
        EXPECT_TRUE(std::any_of(readings.begin(), readings.end(),
                                [](const std::string& r) { return r.rfind(FStatus->Name + ".", 0) == 0; }));
        for (int p : {1, 2, 3, 4, 6, 7})
            EXPECT_NE(std::find(readings.begin(), readings.end(), "status bar panel " + std::to_string(p)),
                      readings.end())
                << p;

        for (const TLinkDown& way : ways) {
            SCOPED_TRACE(way.Name);
            Dialogs.Requests.clear();
            ASSERT_NO_FATAL_FAILURE(way.Go(link));
            EXPECT_FALSE(FMain->ReadingsLive());
            EXPECT_EQ(FMain->StatusBar->Panels(0)->GetText(), "Disconnected");
            // A report the link had sent before it went comes after: the last known state,
            // not a present one.
            ASSERT_NO_FATAL_FAILURE(ReadingsReport(Reported(1)));
            const std::map<std::string, std::string> down = Texts();
            for (const std::string& place : readings) EXPECT_EQ(down.at(place), "") << place;
            // Connected again: blank until the instrument reports, then every reading
            // shows the state reported.
            link.SetConnected(true);
            FMain->AConnect->Execute();
            EXPECT_EQ(FMain->StatusBar->Panels(0)->GetText(), "Connected");
            for (const std::string& place : readings) EXPECT_EQ(Texts().at(place), "") << place;
            ASSERT_NO_FATAL_FAILURE(ReadingsReport(Reported(2)));
            const std::map<std::string, std::string> back = Texts();
            for (const std::string& place : readings) EXPECT_EQ(back.at(place), shownB.at(place)) << place;
        }

        // A silence, answered No: the link stays up, the panel says the instrument is
        // silent, the readings are not present ones until the instrument reports again.
        Dialogs.Answer(IDNO);
        FMain->LastResponseTick = GetTickCount() - 10000;
        FMain->ResponseTimeout = 3000;
        FMain->UpdateProcessTimerTimer(nullptr);
        EXPECT_EQ(FMain->StatusBar->Panels(0)->GetText(), "Not responding");
        for (const std::string& place : readings) EXPECT_EQ(Texts().at(place), "") << place;
        ASSERT_NO_FATAL_FAILURE(ReadingsReport(Reported(1)));
        EXPECT_EQ(FMain->StatusBar->Panels(0)->GetText(), "Connected");
        for (const std::string& place : readings) EXPECT_EQ(Texts().at(place), shownA.at(place)) << place;
    });
    RunProgram();
    Application->CancelShutdown();
}

}  // namespace

// A start asks the link's state whether the instrument takes it. The simulation plays a
// run, but no manual command: with Simulate set, connected or not, a manual move is
// refused in one box that names the simulation, its buttons stay up and nothing reaches
// the link. A start refused for want of the instrument names the menu's command that
// connects it in the words the menu shows, a translation's included.
#include "zel/core/MainWindowFixture.h"
#include "zel/core/Sentvalues.h"
#include "zel/manual/Umanualcontrol.h"

namespace {

using TStartConnection = TMainWindowFixture;

TEST_F(TStartConnection, UnderSimulateAManualMoveIsRefusedWithTheSimulationNamed)
{
    Start("[Common]\nSimulate=1\n" + Libraries());
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "not connected");
        Link()->SetConnected(connected);
        Link()->ClearCalls();
        Dialogs.Requests.clear();
        manual->btnCloseBarriers->Click();
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Text, LinkRefusal(TStartRoad::Command));
        EXPECT_NE(Dialogs.Requests[0].Text.find("The program is simulating the instrument"), std::string::npos);
        EXPECT_FALSE(manual->btnBarrier1MoveLeft->GetDown());
        EXPECT_FALSE(manual->btnBarrier2MoveRight->GetDown());
        EXPECT_TRUE(Link()->Lines().empty());
    }
}

TEST_F(TStartConnection, ARefusedStartNamesTheConnectCommandAsTheMenuReads)
{
    ForceDirectories(Dir.File("Language"));
    WriteFileText(Dir.File("Language/english.lng"), "[Menu]\nMIDevice=&Geraet\nMIDeviceConnect=Verbinden\n");
    Start("[Common]\n" + Libraries());
    Link()->SetConnected(false);
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    Link()->ClearCalls();
    manual->btnCloseBarriers->Click();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_NE(Dialogs.Requests[0].Text.find("Connect it with Geraet > Verbinden, then try again."), std::string::npos)
        << Dialogs.Requests[0].Text;
    EXPECT_FALSE(manual->btnBarrier1MoveLeft->GetDown());
    EXPECT_FALSE(manual->btnBarrier2MoveRight->GetDown());
    EXPECT_TRUE(Link()->Lines().empty());
}

}  // namespace

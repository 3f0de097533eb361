// A start asks the link whether the instrument is there. The simulation plays the
// instrument: with Simulate set a run starts without a connected link and its reports are
// invented. A start refused for want of the instrument names the menu's command that
// connects it in the words the menu shows, a translation's included.
#include "zel/core/MainWindowFixture.h"
#include "zel/core/Sentvalues.h"
#include "zel/manual/Umanualcontrol.h"

namespace {

using TStartConnection = TMainWindowFixture;

TEST_F(TStartConnection, ASimulatedInstrumentTakesAStartWithoutAConnectedLink)
{
    Start("[Common]\nSimulate=1\n" + Libraries());
    Link()->SetConnected(false);
    auto* manual = CreateForm<TFManualCtrl>(nullptr);
    manual->btnCloseBarriers->Click();
    EXPECT_TRUE(Dialogs.Requests.empty());
    EXPECT_TRUE(manual->btnBarrier1MoveLeft->GetDown());
    EXPECT_TRUE(manual->btnBarrier2MoveRight->GetDown());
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

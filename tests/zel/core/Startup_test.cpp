// The program's start-up as the program runs it: every window created at start-up, seen
// from the message loop, with the frame its design gives it.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "MainWindowFixture.h"
#include "SecondProgram.h"
#include "zel/core/Calibrateparam.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/core/Startup.h"
#include "zel/core/Uabout.h"
#include "zel/core/Udeviceinfo.h"
#include "zel/core/Usettings.h"
#include "zel/experiment/Ugraph.h"
#include "zel/core/Umsg.h"
#include "zel/core/Uprogress.h"
#include "zel/core/Ustatus.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

using TProgramStart = TMainWindowFixture;

TEST_F(TProgramStart, EveryStartUpWindowHasTheFrameOfItsDesign)
{
    // Every dockable window floats, so that its own frame shows; the watchdog stays out of
    // reach however long the start takes.
    std::string ini = "[Common]\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n";
    for (const char* section :
         {"ManualControl", "ManualControl2", "PumpControl", "IsothermControl", "DepositionControl", "DippingControl",
          "RollDepositionCtrl", "TapeDepositionCtrl", "DiskDepositionCtrl", "CylinderMembraneDepositionCtrl",
          "TDARCtrl", "EudControl", "FilmPreparationControl"})
        ini += std::string("[") + section + "]\nDocked=0\n";
    WriteFileText(Dir.File("zel.ini"), ini);
    Application->SetExeName(Dir.File("zel"));

    struct Case {
        const char* Window;
        std::function<TForm*()> Form;
        const char* Frame;
    };
    const Case cases[] = {
        {"main", [] { return FMain; }, "window, titled, maximisable"},
        {"progress", [] { return FProgress; }, "window, frameless, on top, fixed"},
        {"calibration", [] { return FCalibrateDevice; }, "tool, titled, on top, fixed"},
        {"deposition feedback", [] { return FDepFB; }, "child, titled, fixed"},
        {"experiment set-up", [] { return FExpSetup; }, "child, titled, maximisable"},
        {"manual", [] { return FManualCtrl; }, "tool, titled, on top, fixed"},
        {"layer-by-layer manual", [] { return FManualCtrl2; }, "tool, titled, on top, fixed"},
        {"pump", [] { return FPumpCtrl; }, "tool, titled, on top, fixed"},
        {"isotherm", [] { return FIsothermCtrl; }, "tool, titled, on top, fixed"},
        {"deposition", [] { return FDepositionCtrl; }, "tool, titled, on top, fixed"},
        {"dipping", [] { return FDippingCtrl; }, "tool, titled, on top, fixed"},
        // The Status window lies among the main window's child windows, where it covers none.
        {"status", [] { return FStatus; }, "child, titled, fixed"},
        {"script", [] { return FScriptCtrl; }, "tool, titled, on top"},
        {"deposition confirmation", [] { return FMsg; }, "dialog, titled, on top, fixed"},
        {"dipper position", [] { return FDepPosInfo; }, "tool, titled, on top, fixed"},
        {"tape", [] { return FTapeDepositionCtrl; }, "tool, titled, on top, fixed"},
        {"roll", [] { return FRollDepositionCtrl; }, "tool, titled, on top, fixed"},
        {"disk", [] { return FDiskDepositionCtrl; }, "tool, titled, on top, fixed"},
        {"cylinder membrane", [] { return FCylinderMembraneDepositionCtrl; }, "tool, titled, on top, fixed"},
        {"tape deposition and rinse", [] { return FTDARCtrl; }, "tool, titled, on top, fixed"},
        {"EUD", [] { return FEudCtrl; }, "window, titled, maximisable"},
        {"film preparation", [] { return FFilmPreparation; }, "tool, titled, on top, fixed"},
    };
    // Looked at from inside the running message loop, then the program is ended.
    std::map<std::string, std::string> seen;
    LookOnceStarted([&] {
        for (const Case& c : cases)
            if (TForm* form = c.Form()) seen[c.Window] = WindowFrame(form);
    });
    RunProgram();
    Application->CancelShutdown();

    for (const Case& c : cases) {
        ASSERT_TRUE(seen.count(c.Window)) << c.Window << " was not created";
        EXPECT_EQ(seen[c.Window], c.Frame) << c.Window;
    }
}

// The operator sees the main window first: the other windows are made right after its
// first paint, before the program handles anything else.
TEST_F(TProgramStart, MainWindowPaintsBeforeTheOtherWindowsAreMade)
{
    WriteFileText(Dir.File("zel.ini"),
                  "[Common]\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n");
    Application->SetExeName(Dir.File("zel"));
    struct TFirstPaint : QObject {
        bool Painted = false;
        std::string MadeBy;
        bool eventFilter(QObject* Target, QEvent* Event) override
        {
            if (Painted || Event->type() != QEvent::Paint || !FMain || Target != FMain->Widget()->window())
                return false;
            Painted = true;
            for (TForm* other :
                 {static_cast<TForm*>(FProgress), static_cast<TForm*>(FStatus), static_cast<TForm*>(FFilmPreparation)})
                if (other) MadeBy += other->Name + " ";
            return false;
        }
    } firstPaint;
    QCoreApplication::instance()->installEventFilter(&firstPaint);
    bool started = false;
    LookOnceStarted([&] { started = FProgress && FStatus && FFilmPreparation; });
    RunProgram();
    Application->CancelShutdown();
    QCoreApplication::instance()->removeEventFilter(&firstPaint);
    EXPECT_TRUE(firstPaint.Painted);
    EXPECT_EQ(firstPaint.MadeBy, "");
    EXPECT_TRUE(started);
    // The program's end destroyed them all.
    EXPECT_EQ(FProgress, nullptr);
    EXPECT_FALSE(ProgramStarted());
}

// The windows are drawn for a narrower font than the desktop's: every caption, choice and
// title must still show whole, in every window the program makes, floating and docked.
TEST_F(TProgramStart, EveryWindowShowsItsTextsWhole)
{
    for (const char* docked : {"0", "1"}) {
        std::string ini = "[Common]\n" + Libraries() + "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n";
        for (const char* section :
             {"ManualControl", "ManualControl2", "PumpControl", "IsothermControl", "DepositionControl",
              "DippingControl", "RollDepositionCtrl", "TapeDepositionCtrl", "DiskDepositionCtrl",
              "CylinderMembraneDepositionCtrl", "TDARCtrl", "EudControl", "FilmPreparationControl"})
            ini += std::string("[") + section + "]\nDocked=" + docked + "\n";
        WriteFileText(Dir.File("zel.ini"), ini);
        Application->SetExeName(Dir.File("zel"));
        std::vector<std::string> faults;
        int looked = 0;
        LookOnceStarted([&] {
            // The dialogs and a graph window, made as the menus and the processes make them.
            CreateForm<TFSettings>(nullptr);
            CreateForm<TFAbout>(nullptr);
            CreateForm<TFDeviceInfo>(nullptr);
            CreateForm<TFGraph>(nullptr);
            for (int i = 0; i < Screen->FormCount(); ++i) {
                TForm* form = Screen->Forms(i);
                if (form == FMain) continue;
                form->Show();
                ++looked;
            }
            Application->ProcessMessages();
            for (int i = 0; i < Screen->FormCount(); ++i) {
                TForm* form = Screen->Forms(i);
                // A docked window is looked at on its own page.
                if (!form->Floating()) FMain->ActivateDockPage(form->GetCaption());
                Application->ProcessMessages();
                // With the dock area open, the child windows share what is left of this
                // small test screen; the floating run looks at them whole.
                if (*docked == '1' && form->Floating()) continue;
                for (const std::string& fault : ClippedTexts(form)) faults.push_back(fault);
            }
        });
        RunProgram();
        Application->CancelShutdown();
        EXPECT_GT(looked, 25) << "docked " << docked;
        for (const std::string& fault : faults) ADD_FAILURE() << "docked " << docked << ": " << fault;
    }
}

// The program on the folder named by ZEL_PROGRAM_FOLDER, as the test of two programs
// starts it: its main window (which reads the calibration) and its isotherm window.
// "target N" sets the isotherm's target pressure, "time N" its time, "balance N" the main
// balance's upper tension and "zero N" barrier 1's zero; each answer gives the pressure and
// the time as the window shows them. Closing its input ends the program the way the
// program ends: its windows go, then its calibration is saved, all in one write.
TEST_F(TProgramStart, DISABLED_ProgramOnTheFolder)
{
    const char* folder = std::getenv("ZEL_PROGRAM_FOLDER");
    if (!folder) GTEST_SKIP() << "started by the test of two programs only";
    Application->SetExeName(std::string(folder) + "zel");
    InitCommon();
    Main = CreateForm<TFMain>(nullptr);
    Main->UpdateProcessTimer->SetEnabled(false);
    FIsothermCtrl = CreateForm<TFIsothermCtrl>(nullptr);
    std::string line;
    while (NextCommand(line)) {
        std::istringstream in(line);
        std::string word;
        double value = 0;
        in >> word >> value;
        if (word == "target") FIsothermCtrl->SEPressure->SetValue(value);
        if (word == "time") FIsothermCtrl->SETime->SetValue(value);
        if (word == "balance") CalibrateParam.ballance.SetShMax(value);
        if (word == "zero") CalibrateParam.barrier1.SetZeroHw(value);
        AnswerCommand(FIsothermCtrl->SEPressure->GetText() + " " + FIsothermCtrl->SETime->GetText());
    }
    SaveSettingsAtExit([this] {
        FreeForm(FIsothermCtrl);
        FIsothermCtrl = nullptr;
        FreeForm(Main);
        Main = nullptr;
    });
}

// Two programs on one folder end at the same moment, round after round (the runner spreads
// the rounds): one changed the isotherm's target and the balance's calibration, the other
// the isotherm's time and barrier 1's zero. Each program's end writes its settings in one
// go under the folder's lock, and judges there what it changed, so every change of both is
// in the file: on settings that hold those keys, and on fresh settings that hold none of
// them (a key each program loaded as its default is no change of that program).
class TTwoProgramsEnding : public TProgramStart, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(TTwoProgramsEnding, BothKeepTheSettingsTheyChanged)
{
    const bool fresh = std::get<0>(GetParam());
    WriteFileText(Dir.File("zel.ini"), "[Common]\n" + Libraries() +
                                           "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" +
                                           (fresh ? ""
                                                  : "[IsothermControl]\nDocked=0\nPressure=30\nTime=10\n"
                                                    "[CalibrateParam]\nballance.shMax=72\nbarrier1.zeroHw=100\n"));
    const std::vector<std::pair<std::string, std::string>> folder = {{"ZEL_PROGRAM_FOLDER", Dir.Path()}};
    TSecondProgram first("TProgramStart.DISABLED_ProgramOnTheFolder", folder);
    TSecondProgram second("TProgramStart.DISABLED_ProgramOnTheFolder", folder);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(second.Started());
    std::string shown, time;
    // Both have read the settings before either changes them.
    ASSERT_TRUE(first.Run("read", &shown));
    if (!fresh) {
        EXPECT_EQ(shown, "30.0 10");
    }
    time = shown.substr(shown.find(' ') + 1);
    ASSERT_TRUE(second.Run("read", &shown));
    EXPECT_EQ(shown.substr(shown.find(' ') + 1), time);
    const std::string pressure = shown.substr(0, shown.find(' '));
    ASSERT_TRUE(first.Run("target 41", &shown));
    EXPECT_EQ(shown, "41.0 " + time);
    ASSERT_TRUE(first.Run("balance 80"));
    ASSERT_TRUE(second.Run("time 777", &shown));
    EXPECT_EQ(shown, pressure + " 777");
    ASSERT_TRUE(second.Run("zero 250"));
    first.CloseInput();
    second.CloseInput();
    EXPECT_EQ(first.End(), 0);
    EXPECT_EQ(second.End(), 0);
    TIniFile ini(Dir.File("zel.ini"));
    EXPECT_EQ(ini.ReadString("IsothermControl", "Pressure", ""), "41");
    EXPECT_EQ(ini.ReadString("IsothermControl", "Time", ""), "777");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "ballance.shMax", ""), "80");
    EXPECT_EQ(ini.ReadString("CalibrateParam", "barrier1.zeroHw", ""), "250");
}

INSTANTIATE_TEST_SUITE_P(Round, TTwoProgramsEnding, ::testing::Combine(::testing::Bool(), ::testing::Range(0, 8)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& Info) {
                             return std::string(std::get<0>(Info.param) ? "Fresh" : "Present") +
                                    std::to_string(std::get<1>(Info.param));
                         });

}  // namespace

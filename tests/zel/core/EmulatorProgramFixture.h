// The program against the instrument emulator: the main window loads the real link module
// as its link, which talks to the emulator (the demonstration trough, sped up) over a
// pseudo-terminal, and the real filer.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hwzel/EmulatorProcess.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/MainWindowFixture.h"
#include "zel/experiment/Usedatasetmanager.h"

// Counts the link's notices of one code that reach the main window, from its making
// until it goes: a test waits on the count for a report it cannot see otherwise.
class TNoticeCount {
public:
    TNoticeCount(TFMain* Main, THlNotifyCode Code) : FMain(Main)
    {
        FHook = Main->AttachHook({nullptr, [this, Code](TMessage& M) {
                                      if (M.Msg == WM_LINKNOTIFY && M.WParam == static_cast<WPARAM>(Code)) ++Count;
                                  }});
    }
    ~TNoticeCount() { FMain->DetachHook(FHook); }
    TNoticeCount(const TNoticeCount&) = delete;
    TNoticeCount& operator=(const TNoticeCount&) = delete;
    int Count = 0;

private:
    TFMain* FMain;
    THookId FHook = 0;
};

class TEmulatorProgramFixture : public TMainWindowFixture {
public:
    // The demonstration trough the start script describes and the emulator models: 400
    // steps per mm, speed codes in steps per second, a 7.5 cm wide film of 240 cm², both
    // balances at 11296 counts on clean water (72.8 mN/m) and 100 counts fewer per mN/m,
    // 40 µL of 1 mg/mL stearic acid spread, and the revolver's two rings.
    static std::string DemoTroughSettings()
    {
        std::string ini = "[CalibrateParam]\n";
        for (const char* drive : {"barrier1", "barrier2", "dipper"}) {
            const std::string name = drive;
            for (const char* pair : {"Fclk=1", "FclkDivide=1", "uSteps=1", "numStepsPerOborot=400", "gear=1",
                                     "vintStep=1", "hwMin=0", "zeroHw=0", "minSpeed=0.01", "maxSpeed=2", "old=0"})
                ini += name + "." + pair + "\n";
            ini += name + ".hwMax=" + (name == "dipper" ? "40000" : "58000") + "\n";
        }
        // Every other drive takes the same speed codes; all but the turning platforms
        // microstep.
        for (const char* drive : {"doser", "doser2", "perilstaticPump", "rotatingBarrier", "tape", "diskDipper",
                                  "cylDipper", "revolver", "dipperRotator"}) {
            const std::string name = drive;
            for (const char* pair : {"Fclk=1", "FclkDivide=1", "uSteps=1", "old=0"}) ini += name + "." + pair + "\n";
            if (name != "revolver" && name != "dipperRotator") ini += name + ".numStepsPerOborot=3200\n";
        }
        // The doser, the rotating barrier and the tape run from 1 step a second to 65535.
        for (const char* drive : {"doser", "rotatingBarrier", "tape"})
            ini += std::string(drive) + ".minSpeed=0.0003125\n" + drive + ".maxSpeed=20.4796875\n";
        for (const char* balance : {"ballance", "doserBallance"})
            ini += std::string(balance) + ".shMin=0\n" + balance + ".shMax=72.8\n" + balance + ".hwMin=4016\n" +
                   balance + ".hwMax=11296\n";
        // The emulator's revolver: rings of 8 and 12 cells, the dipper platform over the
        // trough at 0 steps, over ring 1 at 100 and over ring 2 at 300.
        ini +=
            "revolver.countRings=2\nrevolver.ring1.countCells=8\nrevolver.ring2.countCells=12\n"
            "dipperRotator.countRings=2\ndipperRotator.ring0.ringPos=0\ndipperRotator.ring1.ringPos=100\n"
            "dipperRotator.ring2.ringPos=300\n";
        return ini +
               "surface.length=7.5\nsurface.squareMin=22.5\nsurface.squareMax=240\n"
               "[ManualControl2]\nold=0\n"
               "[ExpSetupForm]\nCompoundName=Stearic acid\nAliquot=0.04\nCompositionCount=1\n"
               "SolName0=Stearic acid\nM_ind0=284.48\nm_par0=0.001\n"
               "[RollDepositionCtrl]\nSpeed=1\n[TapeDepositionCtrl]\nRotbar.Speed=1\nTape.Speed=100\n" +
               DemoSubstrateSettings();
    }
    // The deposition window's stroke and substrate area that match the emulator's plate
    // (25 mm wide, coated on both faces over the whole stroke that deposits).
    static std::string DemoSubstrateSettings()
    {
        return "[DepositionControl]\nUpperLimit=50\nLowerLimit=20\nPlateArea=750\n";
    }

protected:
    // How many boxes showed exactly this text.
    int Count(const std::string& Text) const
    {
        const auto& shown = Dialogs.Requests;
        return static_cast<int>(
            std::count_if(shown.begin(), shown.end(), [&](const TDialogRequest& r) { return r.Text == Text; }));
    }
    // Starts the emulator with its options, then the program with more [Common] lines and
    // the sections after the port's in zel.ini. The start raises no dialog.
    void StartLinked(const std::vector<std::string>& Options, const std::string& CommonIni, const std::string& MoreIni)
    {
        Emulator = std::make_unique<TEmulatorProcess>(Options);
        ASSERT_FALSE(Emulator->Device().empty()) << "the emulator did not start";
        Start("[Common]\n" + CommonIni + "HLFileName=" + RecordingLinkFolder() +
              "hwzel.so\nFilerDllFileName=" + RecordingLinkFolder() +
              "zelfiler.so\n[PortSettings]\nPort=" + Emulator->Device() + "\nBaudRate=13\n" + MoreIni);
        ASSERT_TRUE(Dialogs.Requests.empty()) << Dialogs.Requests[0].Text;
    }
    void TearDown() override
    {
        TMainWindowFixture::TearDown();
        UseDataSetManager.Collect();
        // The calibration the main window loaded goes back to this program folder now,
        // while it still exists, not when the test program ends.
        CalibrateParam.SaveAtExit();
        Emulator.reset();
        DeviceState = TDeviceState{};
    }

    std::unique_ptr<TEmulatorProcess> Emulator;
};

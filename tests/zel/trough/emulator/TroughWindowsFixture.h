// The program against the emulator with the trough's process windows made as the main
// window makes them: the register, the progress and message boxes, the deposition
// feedback and position windows, and the script, dipping, isotherm and deposition windows.
#pragma once
#include <csignal>

#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Umsg.h"
#include "zel/core/Uprogress.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Udippingcontrol.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/trough/Uscriptctrl.h"

class TTroughWindowsFixture : public TEmulatorProgramFixture {
protected:
    void CreateTroughWindows()
    {
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
        CreateForm<TFProgress>(nullptr);
        CreateForm<TFMsg>(nullptr);
        FDepFB = CreateForm<TFDepFB>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
        Dipping = CreateForm<TFDippingCtrl>(nullptr);
        Isotherm = CreateForm<TFIsothermCtrl>(nullptr);
        Deposition = CreateForm<TFDepositionCtrl>(nullptr);
        FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    }
    // The emulator goes at once, whatever state a test left it in; the windows go with
    // the program.
    void TearDown() override
    {
        if (Emulator) Emulator->Signal(SIGKILL);
        TEmulatorProgramFixture::TearDown();
        FDepFB = nullptr;
        FDepPosInfo = nullptr;
    }

    // A short dipping run: one stroke, 1 mm down and up again at full speed, pausing
    // WaitWhenDown seconds below.
    void SetShortDippingRun(int WaitWhenDown = 0)
    {
        Dipping->SENumCycles->SetValue(1);
        Dipping->SEUpperLimit->SetValue(0);
        Dipping->SELowerLimit->SetValue(-1);
        Dipping->SESpeedDown->SetValue(Dipping->SESpeedDown->GetMaxValue());
        Dipping->SESpeedUp->SetValue(Dipping->SESpeedUp->GetMaxValue());
        Dipping->SEWaitWhenUp->SetValue(0);
        Dipping->SEWaitWhenDown->SetValue(WaitWhenDown);
    }

    // Waits until no report has come for longer than the watchdog's bound, every report
    // already posted to the program handled: a busy program's queue may still hold reports
    // the instrument sent before it fell silent.
    bool WaitUntilSilent()
    {
        return Application->ProcessMessagesUntil(
            [&] {
                Application->ProcessMessages();
                return static_cast<DWORD>(GetTickCount() - Main->LastResponseTick) >
                       static_cast<DWORD>(Main->ResponseTimeout);
            },
            ConditionWaitMs);
    }

    TFScriptCtrl* Script = nullptr;
    TFDippingCtrl* Dipping = nullptr;
    TFIsothermCtrl* Isotherm = nullptr;
    TFDepositionCtrl* Deposition = nullptr;
};

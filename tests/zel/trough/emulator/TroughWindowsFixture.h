// The program against the emulator with the trough's process windows made as the main
// window makes them: the register, the progress and message boxes, the deposition
// feedback and position windows, and the script, dipping, isotherm and deposition windows.
#pragma once
#include <csignal>

#include "platform/regtable/RegTable.h"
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

    // The program and its windows against an emulator that logs its reports, with an
    // isotherm that compresses at 100 mm/min up to 40 mN/m: tests freeze it at held points,
    // so how long the run lasts is no part of what is looked at, only what a test waits
    // for. The watchdog runs only when the test calls it, with a short bound.
    void StartWithSteadyIsotherm()
    {
        ASSERT_NO_FATAL_FAILURE(
            StartLinked({"--info-ms", "100", "--speed-up", "20", "--log-reports"}, "DeviceType=ZEL\n",
                        DemoTroughSettings() + "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\n"
                                               "Rate=100\nProcBarrierStep=2\n"));
        CreateTroughWindows();
        Main->ResponseTimeout = 500;
    }
    // The register's record of a set file as the register file on the disk holds it.
    TRegRecord RegisteredRecord(const std::string& FileName)
    {
        EXPECT_TRUE(FExpSetup->ExpTable.Flush()) << FExpSetup->ExpTable.Error();
        std::vector<TRegRecord> records;
        std::string error;
        EXPECT_TRUE(TRegTable::Decode(ReadFileText(AppPath + "exp.d"), records, error)) << error;
        for (const TRegRecord& record : records)
            if (record.FileName == FileName) return record;
        ADD_FAILURE() << FileName << " is not in the register";
        return {};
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

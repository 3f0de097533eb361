// End to end: a running process owns its drives. Every window's road into a drive (the
// manual windows' moves, stops and levels, the layer-by-layer window's cell and turns,
// the pump window, the calibration window's platform and levels, the deposition feedback
// window's Up and Down) is pressed while a deposition runs, held by the emulator in its
// first stroke, and while a script runs: each is refused with a box that names the run,
// and nothing of it reaches the instrument, as the emulator's own log of received frames
// and its state reports show. The deposition's rows stay true across the refused levels.
// With the instrument idle every road goes out.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hwzel/ZelCommandTable.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Umsg.h"
#include "zel/core/Uprogress.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Uexpsetup.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Uscriptctrl.h"

namespace {

// The packet a command word becomes: its group and item ("0A 01"); the cell move turns
// the platform (group 0A) and the revolver (0B).
std::vector<std::string> PacketsOf(const char* Word)
{
    if (std::string(Word) == "MoveDipperToCell") return {"0A ", "0B "};
    const TZelWord* word = FindZelWord(Word);
    // The link keeps a layer-by-layer level for the scripts that follow: no packet.
    if (!word || word->Group == 0) return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", word->Group, word->Item);
    return {text};
}

class TRunDrivesTest : public TEmulatorProgramFixture {
protected:
    void TearDown() override
    {
        if (Emulator) Emulator->Signal(SIGKILL);
        TEmulatorProgramFixture::TearDown();
        FDepFB = nullptr;
        FDepPosInfo = nullptr;
    }
    void Open()
    {
        // Held, the instrument stays silent: the watchdog stays out, and the readings it
        // reported last stay the ones shown.
        ASSERT_NO_FATAL_FAILURE(
            StartLinked({"--info-ms", "50"}, "DeviceType=ZEL\n",
                        "[Settings]\nDeviceResponseMaxTimeInterval=2000000000\n" + DemoTroughSettings()));
        FExpSetup = CreateForm<TFExpSetup>(nullptr);
        CreateForm<TFProgress>(nullptr);
        CreateForm<TFMsg>(nullptr);
        FDepFB = CreateForm<TFDepFB>(nullptr);
        Deposition = CreateForm<TFDepositionCtrl>(nullptr);
        FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
        Script = CreateForm<TFScriptCtrl>(nullptr);
        Manual = CreateForm<TFManualCtrl>(nullptr);
        Manual2 = CreateForm<TFManualCtrl2>(nullptr);
        Pump = CreateForm<TFPumpCtrl>(nullptr);
        Calibration = CreateForm<TFCalibrateDevice>(nullptr);
        // The level buttons take the dipper's reported position.
        ASSERT_TRUE(Application->ProcessMessagesUntil([this] { return Main->ReadingsLive(); }, ConditionWaitMs));
    }

    // A road into a drive: the window and its control, what it does, and the words it sends.
    struct TRoad {
        const char* Name;
        std::function<void()> Press;
        std::vector<const char*> Words;
        bool IdleToo = true;  // pressed on the idle instrument as well
        // For a word the link keeps rather than sends: whether it took the value.
        std::function<bool()> Kept = nullptr;
    };
    std::vector<TRoad> Roads()
    {
        // A latching button as the operator leaves it: down to start, up to stop.
        auto latch = [](TSpeedButton* Button, bool Down) {
            return [Button, Down] {
                Button->SetDown(Down);
                Button->Click();
            };
        };
        return {
            {"layer-by-layer window: cell 3, Go",
             [this] {
                 Manual2->edtCell->SetText("3");
                 Manual2->btnCellGo->Click();
             },
             {"MoveDipperToCell"}},
            {"layer-by-layer window: turn the dipper",
             latch(Manual2->btnRotateDipperClockwise, true),
             {"RotateDipperCW"}},
            {"layer-by-layer window: stop the dipper's turn",
             latch(Manual2->btnRotateDipperClockwise, false),
             {"StopDipperRotator"}},
            {"layer-by-layer window: turn the revolver",
             latch(Manual2->btnRotateRevolverClockwise, true),
             {"RotateRevolverCW"}},
            {"layer-by-layer window: stop the revolver",
             latch(Manual2->btnRotateRevolverClockwise, false),
             {"StopRevolver"}},
            {"layer-by-layer window: doser up", latch(Manual2->btnDoserUp, true), {"DoserMoveUp"}},
            {"layer-by-layer window: doser stop", [this] { Manual2->btnDoserStop->Click(); }, {"DoserStop"}},
            {"layer-by-layer window: rotating barrier",
             [this] { Manual2->btnRotBarrierLeft->Click(); },
             {"RotBarrierMoveLeft"}},
            {"layer-by-layer window: rotating barrier stop",
             [this] { Manual2->btnRotBarrierStop->Click(); },
             {"RotBarrierStop"}},
            {"layer-by-layer window: tape", [this] { Manual2->btnTapeLeft->Click(); }, {"TapeMoveLeft"}},
            {"layer-by-layer window: tape stop", [this] { Manual2->btnTapeStop->Click(); }, {"TapeStop"}},
            {"manual window: dipper up", [this] { Manual->SBDipperMoveUp->Click(); }, {"DipperMoveUp"}},
            {"manual window: dipper stop", [this] { Manual->btnDipperStop->Click(); }, {"DipperStop"}},
            {"manual window: barrier 1 left", [this] { Manual->btnBarrier1MoveLeft->Click(); }, {"Barrier1MoveLeft"}},
            {"manual window: barrier 1 stop", [this] { Manual->btnBarrier1Stop->Click(); }, {"Barrier1Stop"}},
            {"manual window: barrier 2 right",
             [this] { Manual->btnBarrier2MoveRight->Click(); },
             {"Barrier2MoveRight"}},
            {"manual window: barrier 2 stop", [this] { Manual->btnBarrier2Stop->Click(); }, {"Barrier2Stop"}},
            {"manual window: upper level", [this] { Manual->btnBDipUp->Click(); }, {"DipTopLevel="}},
            {"manual window: lower level", [this] { Manual->btnBDipDown->Click(); }, {"DipBottomLevel="}},
            {"deposition feedback window: Up", [this] { FDepFB->BDipUp->Click(); }, {"DipTopLevel="}},
            {"deposition feedback window: Down", [this] { FDepFB->BDipDown->Click(); }, {"DipBottomLevel="}},
            {"pump window: start", [this] { Pump->btnPumpStart->Click(); }, {"PeristalticPumpMoveCW"}},
            {"pump window: stop", [this] { Pump->btnPumpStop->Click(); }, {"PeristalticPumpStop"}},
            {"pump window: volume reset", [this] { Pump->btnPumpVolumeReset->Click(); }, {"PeristalticPumpReset"}},
            {"calibration window: init revolver", [this] { Calibration->btnInitRevolver->Click(); }, {"InitRevolver"}},
            {"calibration window: rotation level",
             [this] {
                 Manual->LblDipperUpLimit = -1;
                 Calibration->btnDipperLevelRotation->Click();
             },
             {"LblDipTopLevel="},
             true,
             [this] { return Manual->LblDipperUpLimit != -1; }},
            // The auto calibration runs both barriers to their ends and waits for them:
            // pressed only while a run owns the barriers.
            {"calibration window: auto calibrate square",
             [this] { Calibration->btnBarAutoCalibrate->Click(); },
             {"Barrier1MoveRight", "Barrier2MoveLeft"},
             false},
        };
    }
    // Whether a road commands a drive the process of Kind runs.
    static bool Owned(const TRoad& Road, TProcessKind Kind)
    {
        for (const char* word : Road.Words)
            if (DrivesOfWord(word) & DrivesOfRun(Kind, rdPump)) return true;
        return false;
    }
    int Boxes(const std::string& Part) const
    {
        return static_cast<int>(
            std::count_if(Dialogs.Requests.begin(), Dialogs.Requests.end(),
                          [&](const TDialogRequest& r) { return r.Text.find(Part) != std::string::npos; }));
    }
    // Every road of the running process Kind pressed: each tells a box that names the run.
    void PressOwnedRoads(TProcessKind Kind, const std::string& RunName)
    {
        const std::string told = RunName + " is running and drives";
        for (const TRoad& road : Roads()) {
            if (!Owned(road, Kind)) continue;
            SCOPED_TRACE(road.Name);
            const int before = Boxes(told);
            road.Press();
            EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes(told) > before; }, ConditionWaitMs));
            EXPECT_EQ(Main->ProcessKind, Kind);
            if (road.Kept) {
                EXPECT_FALSE(road.Kept());
            }
        }
    }
    // The payloads the emulator received from frame From on, up to a mark sent now: the
    // link sends in order, so every frame sent before the mark is among them. (A query
    // would block the window thread that a cell move's conversion still needs.)
    std::vector<std::string> PayloadsUpToNow(std::size_t From)
    {
        const std::vector<std::string> mark = PacketsOf("InputFlowInterval=");
        HlProvider.SetInputFlowInterval(CalibrateParam.InputFlowInterval);
        std::vector<std::string> payloads;
        const bool marked = Application->ProcessMessagesUntil(
            [&] {
                payloads.clear();
                const auto frames = Emulator->Frames();
                for (std::size_t i = From; i < frames.size(); ++i) {
                    const std::string& bytes = frames[i].Bytes;
                    const std::size_t end = bytes.find('$');
                    if (bytes.size() <= 4 || end == std::string::npos) continue;
                    payloads.push_back(bytes.substr(4, end - 4));
                    if (payloads.back().rfind(mark[0], 0) == 0) return true;
                }
                return false;
            },
            ConditionWaitMs);
        EXPECT_TRUE(marked);
        return payloads;
    }
    static bool Carries(const std::vector<std::string>& Payloads, const TRoad& Road)
    {
        for (const char* word : Road.Words)
            for (const std::string& packet : PacketsOf(word))
                for (const std::string& payload : Payloads)
                    if (payload.rfind(packet, 0) == 0) return true;
        return false;
    }
    void ExpectNoneCarried(const std::vector<std::string>& Payloads, TProcessKind Kind)
    {
        for (const TRoad& road : Roads())
            if (Owned(road, Kind)) {
                EXPECT_FALSE(Carries(Payloads, road)) << road.Name;
            }
    }

    TFDepositionCtrl* Deposition = nullptr;
    TFScriptCtrl* Script = nullptr;
    TFManualCtrl* Manual = nullptr;
    TFManualCtrl2* Manual2 = nullptr;
    TFPumpCtrl* Pump = nullptr;
    TFCalibrateDevice* Calibration = nullptr;
};

TEST_F(TRunDrivesTest, EveryRoadIntoARunningProcesssDrivesIsRefusedAndEveryRoadGoesOutWhenIdle)
{
    Open();
    // Each word of the roads is one the table of drives knows.
    for (const TRoad& road : Roads())
        for (const char* word : road.Words) {
            EXPECT_NE(DrivesOfWord(word), 0u) << road.Name << ": " << word;
            EXPECT_EQ(PacketsOf(word).empty(), static_cast<bool>(road.Kept)) << word;
        }

    // A Y deposition of one cycle at 30 mN/m between 50 and 20 mm, held by the instrument at
    // the second point of its first stroke.
    Deposition->cbbDepositionType->SetItemIndex(1);
    Deposition->cbbDepositionTypeClick(nullptr);
    Deposition->SENumCycles->SetValue(1);
    Deposition->SEPressure->SetValue(30);
    Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
    Deposition->SESpeedDown->SetValue(Deposition->SESpeedDown->GetMaxValue());
    Deposition->SESpeedUp->SetValue(Deposition->SESpeedUp->GetMaxValue());
    Deposition->SEWaitWhenUp->SetValue(1);
    Deposition->SEWaitWhenDown->SetValue(1);
    ASSERT_TRUE(Emulator->Control("hold-after M05 1 IDEP 2"));
    Deposition->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkDeposition);
    const std::string fileName = Deposition->DataSet->GetFileName();
    ASSERT_TRUE(Emulator->WaitHeld());
    const std::size_t heldAt = Emulator->Frames().size();
    const std::int32_t upLevel = FDepFB->DipperUpLimit, downLevel = FDepFB->DipperDownLimit;
    ASSERT_NO_FATAL_FAILURE(PressOwnedRoads(pkDeposition, "Deposition"));
    // The levels the run strokes between are the ones it sent.
    EXPECT_EQ(FDepFB->DipperUpLimit, upLevel);
    EXPECT_EQ(FDepFB->DipperDownLimit, downLevel);

    ASSERT_TRUE(Emulator->Control("go"));
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    Application->ProcessMessagesUntil([&] { return Count("Process completed!") > 0; }, ConditionWaitMs);
    EXPECT_EQ(Count("Process completed!"), 1);
    ExpectNoneCarried(PayloadsUpToNow(heldAt), pkDeposition);
    // The instrument's own reports: the platform and the revolver never turned.
    EXPECT_EQ(DeviceState.dipperRotatorPos, 0);
    EXPECT_EQ(DeviceState.revolverPos, 0);
    // The rows were measured by the levels the strokes ran between: the plate took one
    // layer a stroke, every row of a stroke lies inside it and R/Z reads a whole transfer.
    {
        ISXDataSet* loaded = LoadDataSet(fileName);
        ASSERT_NE(loaded, nullptr);
        TPTableData rows(loaded->FindField(ZelTableCategory, "Deposition"));
        ASSERT_TRUE(rows.Valid);
        const int count = rows.GetNumRows();
        ASSERT_GT(count, 10);
        EXPECT_NEAR(rows.GetData(8, count - 1), 2, 0.02);
        EXPECT_NEAR(rows.GetData(9, count - 1), 1, 0.2);
        for (int r = 1; r < count; ++r) {
            const double z = rows.GetData(8, r);
            if (z > 0.1 && z < 0.9) {
                EXPECT_GT(rows.GetData(6, r), 0) << r;
            }
        }
        UseDataSetManager.Release(loaded);
    }

    // A script owns every drive: every road is refused while it pauses on and on.
    TStringList text;
    for (const char* line : {"REPEAT", "Pause 1", "ENDREPEAT"}) text.Add(line);
    Script->SetScript(&text);
    Script->BBGo->Click();
    ASSERT_EQ(Main->ProcessKind, pkScript);
    const std::size_t scriptAt = Emulator->Frames().size();
    ASSERT_NO_FATAL_FAILURE(PressOwnedRoads(pkScript, "Script"));
    ExpectNoneCarried(PayloadsUpToNow(scriptAt), pkScript);
    Script->BBStop->Click();
    ASSERT_EQ(Main->ProcessKind, pkNone);
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Script->Busy(); }, ConditionWaitMs));

    // Idle, every road goes out, and the cell move turns both drives over cell 3.
    const std::size_t idleAt = Emulator->Frames().size();
    const int refusals = Boxes("is running and drives");
    for (const TRoad& road : Roads())
        if (road.IdleToo) road.Press();
    const std::vector<std::string> idle = PayloadsUpToNow(idleAt);
    for (const TRoad& road : Roads())
        if (road.IdleToo) {
            EXPECT_TRUE(road.Kept ? road.Kept() : Carries(idle, road)) << road.Name;
        }
    EXPECT_EQ(Boxes("is running and drives"), refusals);
}

// The sound control of the case on its own: the idle instrument's cell move goes
// out and both turning drives stand over the cell.
TEST_F(TRunDrivesTest, AnIdleInstrumentsCellMoveTurnsThePlatformAndTheRevolver)
{
    Open();
    Manual2->edtCell->SetText("3");
    Manual2->btnCellGo->Click();
    EXPECT_TRUE(Application->ProcessMessagesUntil(
        [] { return DeviceState.dipperRotatorPos == 100 && DeviceState.revolverPos == 100; }, ConditionWaitMs));
    EXPECT_EQ(Boxes("is running"), 0);
}

}  // namespace

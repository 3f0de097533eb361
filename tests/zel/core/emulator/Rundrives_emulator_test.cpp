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
#include "kvc/KvEdit.h"
#include "kvc/WidgetInput.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/EmulatorProgramFixture.h"
#include "zel/core/Hlprovider.h"
#include "zel/core/Rundrives.h"
#include "zel/core/Umsg.h"
#include "zel/core/Uprogress.h"
#include "zel/core/Sentvalues.h"
#include "zel/core/Ustatus.h"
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
#include "zel/trough/Udippingcontrol.h"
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
    // Device: the device type's settings line ("DeviceType=ZEL\n" for a trough alone, empty
    // for the trough with the layer-by-layer platform and the accessories).
    void Open(const std::string& Device = "DeviceType=ZEL\n")
    {
        // Held, the instrument stays silent: the watchdog stays out, and the readings it
        // reported last stay the ones shown.
        ASSERT_NO_FATAL_FAILURE(StartLinked(
            {"--info-ms", "50"}, Device, "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + DemoTroughSettings()));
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
            {"pump window: doser up", latch(Pump->btnDoserUp, true), {"DoserMoveUp"}},
            {"pump window: doser stop", [this] { Pump->btnDoserStop->Click(); }, {"DoserStop"}},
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
    TRoad RoadNamed(const std::string& Name)
    {
        for (TRoad& road : Roads())
            if (Name == road.Name) return road;
        ADD_FAILURE() << "no road " << Name;
        return {};
    }
    // A Y deposition of one cycle at 30 mN/m between 50 and 20 mm, held by the instrument at
    // the second point of its first stroke.
    void StartHeldDeposition()
    {
        SetUpDeposition();
        ASSERT_TRUE(Emulator->Control("hold-after M05 1 IDEP 2"));
        Deposition->BBGo->Click();
        ASSERT_EQ(Main->ProcessKind, pkDeposition);
        ASSERT_TRUE(Emulator->WaitHeld());
    }
    void SetUpDeposition()
    {
        Deposition->cbbDepositionType->SetItemIndex(1);
        Deposition->cbbDepositionTypeClick(nullptr);
        Deposition->SENumCycles->SetValue(1);
        Deposition->SEPressure->SetValue(30);
        Deposition->SEBarrierSpeed->SetValue(Deposition->SEBarrierSpeed->GetMaxValue());
        Deposition->SESpeedDown->SetValue(Deposition->SESpeedDown->GetMaxValue());
        Deposition->SESpeedUp->SetValue(Deposition->SESpeedUp->GetMaxValue());
        Deposition->SEWaitWhenUp->SetValue(1);
        Deposition->SEWaitWhenDown->SetValue(1);
    }
    // Whether a road commands a drive the process of Kind runs.
    static bool Owned(const TRoad& Road, TProcessKind Kind)
    {
        for (const char* word : Road.Words)
            if (DrivesOfWord(word) & DrivesOfRun(Kind, {})) return true;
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

    ASSERT_NO_FATAL_FAILURE(StartHeldDeposition());
    const std::string fileName = Deposition->DataSet->GetFileName();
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

// What a run's START left out answers the operator, and what it named is the run's: the
// doser of an EUD without "Using Doser", barrier 1 and doser 1 of a tape deposition and
// rinse whose horizontal barrier and doser are not active, barrier 2 during either, and
// the barriers during a tape deposition go out; the doser of an EUD that uses it, barrier
// 1 and doser 1 of an active tape deposition and rinse, and the doser of a tape
// deposition in either mode are refused with the run's box and reach no instrument.
TEST_F(TRunDrivesTest, WhatAStartLeftOutAnswersTheOperatorAndWhatItNamedIsRefused)
{
    Open("");
    auto* eud = CreateForm<TFEudCtrl>(nullptr);
    auto* tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
    auto* tdar = CreateForm<TFTDARCtrl>(nullptr);
    // Tape deposition and rinse carries its substrate on the tape at 100 steps a second.
    tdar->edTapeSpeed->SetValue(CalibrateParam.tape.CodeToSpeed(100));
    tdar->edDoserSpeed->SetValue(CalibrateParam.doser.CodeToSpeed(100));
    const char* const doser = "pump window: doser up";
    const char* const barrier1 = "manual window: barrier 1 left";
    const char* const barrier2 = "manual window: barrier 2 right";
    struct TCase {
        const char* Name;
        TProcessKind Kind;
        const char* Run;
        std::function<void()> Start;
        const char* Hold;                                 // the instrument holds after this report, or runs nothing
        std::vector<std::pair<const char*, bool>> Roads;  // and whether each is refused
        TButton* Stop;
    };
    auto eudStart = [eud](bool UsesDoser) {
        return [eud, UsesDoser] {
            eud->chkUsingDoser->SetChecked(UsesDoser);
            eud->btnGo->Click();
        };
    };
    auto tdarStart = [tdar](bool Active) {
        return [tdar, Active] {
            tdar->chkHBActive->SetChecked(Active);
            tdar->chkDoserActive->SetChecked(Active);
            tdar->btnGo->Click();
        };
    };
    auto tapeStart = [tape](int Mode) {
        return [tape, Mode] {
            tape->cbbDoserMode->SetItemIndex(Mode);
            tape->btnGo->Click();
        };
    };
    const TCase cases[] = {
        {"EUD without the doser",
         pkEUD,
         "EUD",
         eudStart(false),
         nullptr,
         {{doser, false}, {barrier2, false}, {barrier1, true}},
         eud->btnStop},
        {"EUD using the doser", pkEUD, "EUD", eudStart(true), nullptr, {{doser, true}}, eud->btnStop},
        {"tape and rinse, nothing active",
         pkTDAR,
         "Tape deposition and rinse",
         tdarStart(false),
         "hold-after ITDR 2",
         {{doser, false}, {barrier1, false}, {barrier2, false}},
         tdar->btnStop},
        {"tape and rinse, barrier and doser active",
         pkTDAR,
         "Tape deposition and rinse",
         tdarStart(true),
         "hold-after ITDR 2",
         {{doser, true}, {barrier1, true}, {barrier2, false}},
         tdar->btnStop},
        {"tape deposition, doser continuous",
         pkTapeDeposition,
         "Tape deposition",
         tapeStart(0),
         "hold-after ITDP 2",
         {{doser, true}, {barrier1, false}},
         tape->btnStop},
        {"tape deposition, doser automatic",
         pkTapeDeposition,
         "Tape deposition",
         tapeStart(1),
         "hold-after ITDP 2",
         {{doser, true}, {barrier2, false}},
         tape->btnStop},
    };
    std::size_t holds = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Hold) {
            ASSERT_TRUE(Emulator->Control(c.Hold));
        }
        c.Start();
        ASSERT_EQ(Main->ProcessKind, c.Kind);
        if (c.Hold) {
            ASSERT_TRUE(Emulator->WaitHeld(++holds));
        }
        const std::size_t from = Emulator->Frames().size();
        const std::string told = std::string(c.Run) + " is running and drives";
        int refused = Boxes("is running and drives");
        for (const auto& [name, isRefused] : c.Roads) {
            SCOPED_TRACE(name);
            const TRoad road = RoadNamed(name);
            const int before = Boxes(told);
            road.Press();
            if (isRefused) {
                EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Boxes(told) > before; }, ConditionWaitMs));
                ++refused;
            }
        }
        if (c.Hold) {
            ASSERT_TRUE(Emulator->Control("go"));
        }
        const std::vector<std::string> payloads = PayloadsUpToNow(from);
        for (const auto& [name, isRefused] : c.Roads) EXPECT_EQ(Carries(payloads, RoadNamed(name)), !isRefused) << name;
        EXPECT_EQ(Boxes("is running and drives"), refused);
        c.Stop->Click();
        EXPECT_EQ(Main->ProcessKind, pkNone);
        HlProvider.DriveAllStop();
        Application->ProcessMessagesUntil([] { return false; }, 200);
    }
}

// One press, one box: a press that commands several drives a run owns is refused once,
// naming every drive it could not command in one sentence that says once that nothing
// was sent; and nothing of it reaches the instrument.
TEST_F(TRunDrivesTest, APressRefusedForSeveralDrivesShowsOneBoxNamingThemAll)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(StartHeldDeposition());
    const std::string barriers = "barrier 1 and barrier 2";
    struct TPress {
        const char* Name;
        std::function<void()> Press;
        std::string Drives;
        std::vector<const char*> Words;
    };
    const TPress presses[] = {
        {"manual window: Close",
         [this] { Manual->btnCloseBarriers->Click(); },
         barriers,
         {"Barrier1MoveLeft", "Barrier2MoveRight"}},
        {"manual window: Open",
         [this] { Manual->btnOpenBarriers->Click(); },
         barriers,
         {"Barrier1MoveRight", "Barrier2MoveLeft"}},
        {"manual window: Stop of both barriers",
         [this] { Manual->btnStopBarriers->Click(); },
         barriers,
         {"Barrier1Stop", "Barrier2Stop"}},
        {"manual window: home position",
         [this] { Manual->btnHomePosition->Click(); },
         "barrier 1, barrier 2 and the dipper",
         {"Barrier1MoveRight", "Barrier2MoveLeft", "DipperMoveUp"}},
        {"manual window: barrier 1 speed typed with Return",
         [this] {
             KVC::TKvEdit* edit = Manual->edTrBar1Speed;
             WidgetInput::PressKey(edit, Qt::Key_End);
             for (std::size_t i = edit->GetText().size(); i > 0; --i) WidgetInput::Type(edit, '\b');
             WidgetInput::TypeText(edit, "50");
             WidgetInput::Type(edit, '\r');
         },
         "barrier 1",
         {"Barrier1Speed="}},
        {"calibration window: auto calibrate square",
         [this] { Calibration->btnBarAutoCalibrate->Click(); },
         barriers,
         {"Barrier1MoveRight", "Barrier2MoveLeft"}},
    };
    const std::size_t from = Emulator->Frames().size();
    const int before = Boxes("is running and drives");
    int pressed = 0;
    for (const TPress& press : presses) {
        SCOPED_TRACE(press.Name);
        press.Press();
        ++pressed;
        ASSERT_TRUE(Application->ProcessMessagesUntil(
            [&] { return Boxes("is running and drives") >= before + pressed; }, ConditionWaitMs));
        EXPECT_EQ(Dialogs.Requests.back().Text, "Deposition is running and drives " + press.Drives +
                                                    ": nothing was sent. Stop the run first to command " +
                                                    press.Drives + " from here.");
    }
    ASSERT_TRUE(Emulator->Control("go"));
    // Whatever a press still had queued is told by now: the instrument has answered a line
    // sent after every press.
    const std::vector<std::string> payloads = PayloadsUpToNow(from);
    for (const TPress& press : presses)
        for (const char* word : press.Words)
            for (const std::string& packet : PacketsOf(word))
                for (const std::string& payload : payloads) EXPECT_NE(payload.rfind(packet, 0), 0u) << word;
    EXPECT_EQ(Boxes("is running and drives"), before + pressed);
    Deposition->BBStop->Click();
    EXPECT_EQ(Main->ProcessKind, pkNone);
}

// A deposition or dipping START while the dipper platform holds the dipper over cell 12
// is refused with where it stands and how to bring it back: nothing starts and nothing
// reaches the instrument. Brought back over the trough, the same START runs and completes.
TEST_F(TRunDrivesTest, ADepositionOrDippingStartsOnlyOverTheTrough)
{
    Open("");
    auto* dipping = CreateForm<TFDippingCtrl>(nullptr);
    dipping->SEUpperLimit->SetValue(50);
    dipping->SELowerLimit->SetValue(20);
    auto turnTo = [this](const char* Cell, int Expected) {
        Manual2->edtCell->SetText(Cell);
        Manual2->btnCellGo->Click();
        return Application->ProcessMessagesUntil([&] { return CellOfState(DeviceState) == Expected; }, ConditionWaitMs);
    };
    ASSERT_TRUE(turnTo("12", 12));
    const std::string away = DipperAwayText("over cell 12");
    EXPECT_EQ(away,
              "The dipper stands over cell 12, not over the trough: the substrate would not pass through the film. "
              "Nothing was sent and nothing started.\nTurn it back over the trough with Calibrate Device > LBL > "
              "Rotate to cell 0 > Go, then press START again.");
    const std::size_t from = Emulator->Frames().size();
    for (TButton* start : {Deposition->BBGo, dipping->BBGo}) {
        Dialogs.Requests.clear();
        start->Click();
        Application->ProcessMessages();
        EXPECT_EQ(Count(away), 1) << (Dialogs.Requests.empty() ? "" : Dialogs.Requests.back().Text);
        EXPECT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_TRUE(start->GetVisible());
    }
    // Nothing of either START went out: no setting of a run, level, move or start word.
    for (const std::string& payload : PayloadsUpToNow(from))
        for (const char* group : {"06 ", "07 ", "01 06", "01 07", "03 "})
            EXPECT_NE(payload.rfind(group, 0), 0u) << payload;
    EXPECT_EQ(Deposition->DataSet, nullptr);

    // Over the trough the deposition runs to its end.
    ASSERT_TRUE(turnTo("0", 0));
    Dialogs.Requests.clear();
    SetUpDeposition();
    Deposition->BBGo->Click();
    EXPECT_EQ(Main->ProcessKind, pkDeposition);
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Main->ProcessKind == pkNone; }, ConditionWaitMs));
    EXPECT_TRUE(Application->ProcessMessagesUntil([&] { return Count("Process completed!") == 1; }, ConditionWaitMs));
    EXPECT_EQ(Count(away), 0);
}

}  // namespace

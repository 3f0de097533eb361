// Simulate with the instrument connected, every process kind: the instrument hears no word
// of a simulated run (its values, its start, its stop, a change while it runs), from
// whichever window it starts; a run the simulation cannot play (a script, the dipping's,
// the layer-by-layer's; EUD, of which the instrument reports nothing) is refused with one
// box that says why, and nothing goes out. A played run ends by itself, as the instrument
// ends the real one, completed, in its status line, its box and its saved set, and never
// needs a Stop. A played run is whole: one table of its own points, its end, and the
// operator's long compound kept whole in the saved set and the register's row, both read
// back from the disk. With Simulate off the same STARTs send their words: the frame log is
// where both are read.
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TroughWindowsFixture.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufeedbackdeposition.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Sentvalues.h"
#include "zel/experiment/Sxproperty.h"
#include "zel/experiment/Usedatasetmanager.h"
#include "zel/trough/Ulbl.h"

namespace {

const char* const SimulatedText = "Simulated run: no instrument took part, every value of it is invented.";
// A compound that fills most of its 50-byte field.
const char* const LongCompound = "1,2-dipalmitoyl-sn-glycero-3-phosphocholine";

class TSimulatedOnInstrument;

// One process kind: how its window is set up, started and stopped, which window holds the
// run, and what it sends the instrument at START when the program does not simulate.
struct TKindCase {
    const char* Name;
    TProcessKind Process;
    // The payload of the start word (group 06) or of the line that shows the run began.
    const char* StartPayload;
    // The simulation plays it, and the run ends by itself; else a START under Simulate is
    // refused.
    bool Played;
    // The run records rows into a table; its set is entered in the register.
    bool Records;
    bool Registered;
    std::function<void(TSimulatedOnInstrument&)> Prepare;
    std::function<void(TSimulatedOnInstrument&)> Start;
    std::function<void(TSimulatedOnInstrument&)> Stop;
    std::function<TProcessWindow*(TSimulatedOnInstrument&)> Holder;
};

struct TRunCase {
    const TKindCase* Kind;
    bool Simulate;
};

struct TPayload {
    std::string Text;
    unsigned Group = 0;
};

class TSimulatedOnInstrument : public TTroughWindowsFixture, public ::testing::WithParamInterface<TRunCase> {
public:
    using TTroughWindowsFixture::Deposition;
    using TTroughWindowsFixture::Dialogs;
    using TTroughWindowsFixture::Dipping;
    using TTroughWindowsFixture::Isotherm;
    using TTroughWindowsFixture::Script;

    void Open(bool Simulate)
    {
        std::string settings = DemoTroughSettings();
        settings +=
            "[IsothermControl]\nRecOptions=0\nTargetOptions=0\nPressure=40\nRate=200\nProcBarrierStep=2\nNumCycles=1\n";
        // A run that waits for the operator is no silent device: the watchdog stays out.
        ASSERT_NO_FATAL_FAILURE(StartLinked({"--info-ms", "100"},
                                            std::string("DeviceType=ZEL\nSimulate=") + (Simulate ? "1" : "0") + "\n",
                                            "[Settings]\nDeviceResponseMaxTimeInterval=3600000\n" + settings));
        CreateTroughWindows();
        Roll = CreateForm<TFRollDepositionCtrl>(nullptr);
        Tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
        Disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
        Cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
        Tdar = CreateForm<TFTDARCtrl>(nullptr);
        Film = CreateForm<TFFilmPreparation>(nullptr);
        Eud = CreateForm<TFEudCtrl>(nullptr);
        Lbl = CreateForm<TFLbl>(nullptr);
        FExpSetup->CBCompoundName->SetText(LongCompound);
    }
    void SetScript(std::initializer_list<const char*> Lines)
    {
        TStringList list;
        for (const char* line : Lines) list.Add(line);
        Script->SetScript(&list);
    }
    // The payloads the instrument read, from the frame with the index From on.
    std::vector<TPayload> Payloads(std::size_t From) const
    {
        std::vector<TPayload> payloads;
        for (const std::string& text : Emulator->Payloads(From)) {
            TPayload p;
            p.Text = text;
            std::sscanf(text.c_str(), "%2x", &p.Group);
            payloads.push_back(p);
        }
        return payloads;
    }
    // Sends a marker line and waits until it arrived: everything sent before it has
    // arrived too. The index of the frame after the marker. It goes to the link itself:
    // under Simulate the program sends the instrument nothing.
    std::size_t Marker(unsigned Value)
    {
        char line[32];
        std::snprintf(line, sizeof line, "KeyboardBlock= %08X", Value);
        HlProvider.Link->SendCommand(line, nullptr, 0);
        const std::string marker = MarkerPayload(Value);
        std::size_t after = 0;
        const bool arrived = Application->ProcessMessagesUntil(
            [&] {
                const std::vector<TEmulatorProcess::TFrame> frames = Emulator->Frames();
                for (std::size_t i = 0; i < frames.size(); ++i)
                    if (frames[i].Bytes.find(marker) != std::string::npos) {
                        after = i + 1;
                        return true;
                    }
                return false;
            },
            ConditionWaitMs);
        EXPECT_TRUE(arrived) << "the marker never reached the instrument";
        return after;
    }
    static std::string MarkerPayload(unsigned Value)
    {
        char marker[32];
        std::snprintf(marker, sizeof marker, "01 0A %08X", Value);
        return marker;
    }
    // What the instrument heard from the frame First on, up to a marker sent now.
    std::vector<TPayload> HeardSince(std::size_t First)
    {
        Marker(0xABC2);
        std::vector<TPayload> heard;
        for (const TPayload& p : Payloads(First)) {
            if (p.Text == MarkerPayload(0xABC2)) break;
            heard.push_back(p);
        }
        return heard;
    }
    // The simulation's ticks by hand: until the run ended by itself, or Count of them.
    void Tick(int Count, bool UntilEnd)
    {
        Main->SimulateTimer->SetEnabled(false);
        for (int tick = 0; tick < Count && (!UntilEnd || Main->ProcessKind != pkNone); ++tick) {
            Main->SimulateTimerTimer(nullptr);
            Application->ProcessMessages();
        }
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const TDialogRequest& request : Dialogs.Requests) texts.push_back(request.Text);
        return texts;
    }

    TFRollDepositionCtrl* Roll = nullptr;
    TFTapeDepositionCtrl* Tape = nullptr;
    TFDiskDepositionCtrl* Disk = nullptr;
    TFCylinderMembraneDepositionCtrl* Cylinder = nullptr;
    TFTDARCtrl* Tdar = nullptr;
    TFFilmPreparation* Film = nullptr;
    TFEudCtrl* Eud = nullptr;
    TFLbl* Lbl = nullptr;
};

void Fill(TStringGrid* Grid, const std::vector<std::vector<std::string>>& Rows)
{
    Grid->SetRowCount(static_cast<int>(Rows.size()) + 1);
    for (std::size_t r = 0; r < Rows.size(); ++r)
        for (std::size_t c = 0; c < Rows[r].size(); ++c)
            Grid->SetCells(static_cast<int>(c), static_cast<int>(r) + 1, Rows[r][c]);
}

using T = TSimulatedOnInstrument;

// The accessory windows are set up, started and stopped alike.
template <class TWindow, TWindow* T::*Window>
TKindCase AccessoryCase(const char* Name, TProcessKind Process, const char* StartPayload, bool Records,
                        std::function<void(TWindow*)> Prepare)
{
    return {Name,
            Process,
            StartPayload,
            Process != pkEUD,
            Records,
            false,
            [Prepare](T& F) { Prepare(F.*Window); },
            [](T& F) { (F.*Window)->btnGo->Click(); },
            [](T& F) { (F.*Window)->btnStop->Click(); },
            [](T& F) -> TProcessWindow* { return F.*Window; }};
}

// A feedback run starts at once on the fresh film, with no approach first.
void AtOnce(TFeedbackDepositionWindow* W) { W->edRangePressure->SetValue(W->edPressure->GetValue()); }

const TKindCase KindCases[] = {
    {"isotherm", pkIsotherm, "06 01", true, true, true, [](T& F) { F.Isotherm->chkRec->SetChecked(true); },
     [](T& F) { F.Isotherm->BBGo->Click(); }, [](T& F) { F.Isotherm->BBStop->Click(); },
     [](T& F) -> TProcessWindow* { return F.Isotherm; }},
    {"deposition", pkDeposition, "06 02", true, true, true,
     [](T& F) {
         TFDepositionCtrl* W = F.Deposition;
         W->cbbDepositionType->SetItemIndex(1);
         W->cbbDepositionTypeClick(nullptr);
         W->SENumCycles->SetValue(1);
         W->SEWaitWhenUp->SetValue(2);
         W->SEWaitWhenDown->SetValue(2);
         W->chkRec->SetChecked(true);
     },
     [](T& F) { F.Deposition->BBGo->Click(); }, [](T& F) { F.Deposition->BBStop->Click(); },
     [](T& F) -> TProcessWindow* { return F.Deposition; }},
    {"script", pkScript, "01 0A 00000007", false, true, false,
     [](T& F) {
         F.SetScript({"KeyboardBlock= 00000007", "Pause 600"});
     },
     [](T& F) { F.Script->BBGo->Click(); }, [](T& F) { F.Script->BBStop->Click(); },
     [](T& F) -> TProcessWindow* { return F.Script; }},
    {"dipping", pkScript, nullptr, false, true, false,
     [](T& F) {
         TFDippingCtrl* W = F.Dipping;
         W->SENumCycles->SetValue(1);
         W->SEUpperLimit->SetValue(0);
         W->SELowerLimit->SetValue(-1);
         W->SEWaitWhenUp->SetValue(0);
         W->SEWaitWhenDown->SetValue(600);
     },
     [](T& F) { F.Dipping->BBGo->Click(); }, [](T& F) { F.Dipping->BBStop->Click(); },
     [](T& F) -> TProcessWindow* { return F.Script; }},
    {"layer by layer", pkScript, nullptr, false, true, false,
     [](T& F) {
         // One elementary action in cell 3 of the emulator's revolver: down to 10 mm and up
         // to 50, with long pauses.
         Fill(F.Lbl->sgrLbl, {{"", "dip", "3", "20", "10", "600", "15", "50", "600", "0"}});
         Fill(F.Lbl->sgrProc, {{"", "LBL-1", ""}});
     },
     [](T& F) { F.Lbl->btnRun->Click(); }, [](T& F) { F.Lbl->btnStop->Click(); },
     [](T& F) -> TProcessWindow* { return F.Script; }},
    AccessoryCase<TFRollDepositionCtrl, &T::Roll>("roll", pkRollDeposition, "06 06", true, AtOnce),
    AccessoryCase<TFTapeDepositionCtrl, &T::Tape>("tape", pkTapeDeposition, "06 07", true,
                                                  [](TFTapeDepositionCtrl*) {}),
    AccessoryCase<TFDiskDepositionCtrl, &T::Disk>("disk", pkDiskDeposition, "06 08", true, AtOnce),
    AccessoryCase<TFCylinderMembraneDepositionCtrl, &T::Cylinder>("cylinder membrane", pkCylinderMembraneDeposition,
                                                                  "06 09", true, AtOnce),
    AccessoryCase<TFTDARCtrl, &T::Tdar>("tape and rinse", pkTDAR, "06 0A", true,
                                        [](TFTDARCtrl* W) { W->edTapeSpeed->SetValue(300); }),
    AccessoryCase<TFFilmPreparation, &T::Film>("film preparation", pkFilmPreparation, "06 0C", false,
                                               [](TFFilmPreparation* W) {
                                                   W->edSquare->SetValue(W->edSquare->GetMaxValue());
                                                   W->edClosingBarrierSpeed->SetValue(
                                                       W->edClosingBarrierSpeed->GetMaxValue());
                                               }),
    AccessoryCase<TFEudCtrl, &T::Eud>("EUD", pkEUD, "06 0B", false, [](TFEudCtrl*) {}),
};

TEST_P(TSimulatedOnInstrument, ASimulatedRunSendsTheInstrumentNothingAndIsWhole)
{
    const TKindCase& c = *GetParam().Kind;
    const bool simulate = GetParam().Simulate;
    ASSERT_NO_FATAL_FAILURE(Open(simulate));
    c.Prepare(*this);
    // What the link sent at connecting has arrived: from here on, the run's.
    const std::size_t first = Marker(0xABC1);
    c.Start(*this);

    if (!simulate) {
        // The sound program: the run goes to the instrument.
        ASSERT_EQ(Main->ProcessKind, c.Process) << testing::PrintToString(Texts());
        EXPECT_TRUE(Application->ProcessMessagesUntil(
            [&] {
                for (const TPayload& p : Payloads(first))
                    if (c.StartPayload ? p.Text == c.StartPayload : p.Group != 0x02 && p.Group != 0x01) return true;
                return false;
            },
            ConditionWaitMs))
            << "START sent no run word";
        c.Stop(*this);
        return;
    }

    TProcessWindow* holder = c.Holder(*this);
    if (!c.Played) {
        // Refused at once, with why: nothing was made, nothing runs, nothing went out.
        EXPECT_EQ(Texts(), std::vector<std::string>{NotSimulatedText(c.Process)});
        EXPECT_EQ(Main->ProcessKind, pkNone);
        EXPECT_EQ(holder->DataSet, nullptr);
        for (const TPayload& p : HeardSince(first)) ADD_FAILURE() << "the instrument heard: " << p.Text;
        return;
    }

    ASSERT_EQ(Main->ProcessKind, c.Process) << testing::PrintToString(Texts());
    ASSERT_TRUE(holder->DataSet || !c.Records);
    const std::string fileName = holder->DataSet ? holder->DataSet->GetFileName() : std::string();
    // No Stop: the played run ends by itself, far within this bound.
    Tick(2000, true);
    ASSERT_EQ(Main->ProcessKind, pkNone) << "the simulated run never ended";
    ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return !Dialogs.Requests.empty(); }, ConditionWaitMs));

    // The instrument heard nothing of the run: its values, its start, its stop. Queries
    // (the device's name and version for the set's description) are no word of a run.
    for (const TPayload& p : HeardSince(first))
        if (p.Group != 0x02) ADD_FAILURE() << "the instrument heard: " << p.Text;

    // One end, one box, and it says the run was simulated.
    Application->ProcessMessages();
    ASSERT_EQ(Dialogs.Requests.size(), 1u) << testing::PrintToString(Texts());
    const std::string& box = Dialogs.Requests[0].Text;
    EXPECT_NE(box.find(SimulatedText), std::string::npos) << box;
    EXPECT_EQ(box.find("Cannot create the data table!"), std::string::npos) << box;
    EXPECT_EQ(box, std::string("Process completed!\n") + SimulatedText);
    EXPECT_EQ((*holder->StatusLines)[1], "Completed! (Simulated)");
    if (!c.Records) return;

    // The set on the disk: one table of the run's points, the operator's compound whole,
    // the description saying the data are invented.
    ISXDataSet* saved = LoadDataSet(fileName);
    ASSERT_NE(saved, nullptr) << fileName;
    std::set<std::string> names;
    int tables = 0, rows = 0;
    for (int i = 0; i < saved->GetFieldCount(ZelTableCategory); ++i) {
        TPTableData table(saved->GetField(ZelTableCategory, i));
        ASSERT_TRUE(table.Valid);
        ++tables;
        names.insert(table.GetTableName() ? table.GetTableName() : "");
        rows += table.GetNumRows();
    }
    EXPECT_EQ(tables, 1) << testing::PrintToString(names);
    EXPECT_GT(rows, 1);
    TSXPropertyRef<TZelExperimentInfo> info(saved, PropExperimentInfo, false);
    ASSERT_NE(info.Get(), nullptr);
    EXPECT_EQ(ReadFixedText(info.Get()->CompoundName), LongCompound);
    const std::string description = TSXPropertyStr(saved, PropExperimentInfoStr).AsString();
    EXPECT_EQ(description.rfind(std::string(SimulatedText) + "\r\n", 0), 0u) << description;
    EXPECT_EQ(TSXPropertyStr(saved, PropRunEnd).AsString(), "Completed (Simulated)");
    UseDataSetManager.Release(saved);
    if (c.Registered) {
        EXPECT_EQ(RegisteredRecord(fileName).Compound, LongCompound);
    }
}

void PrintTo(const TRunCase& Case, std::ostream* Out)
{
    *Out << Case.Kind->Name << (Case.Simulate ? ", simulated" : ", Simulate off");
}

std::vector<TRunCase> EveryKind()
{
    std::vector<TRunCase> cases;
    for (const TKindCase& kind : KindCases)
        for (const bool simulate : {true, false}) cases.push_back({&kind, simulate});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryProcessKind, TSimulatedOnInstrument, ::testing::ValuesIn(EveryKind()),
                         [](const ::testing::TestParamInfo<TRunCase>& Info) {
                             return TestNameOf(Info.param.Kind->Name) +
                                    (Info.param.Simulate ? "_Simulated" : "_SimulateOff");
                         });

}  // namespace

// One rule for every speed, volume, distance and angle an operator types: the caption
// names the unit the value is converted in, the value reaches the instrument through its
// own drive's calibration unit, and a script's word for the same setting is converted by
// the link through that same unit. Every such field of every window stands in one table
// below; the drives are described with distinct calibrations, so a field converted
// through another drive's unit, or a caption that names another unit, shows.
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AccessoryTestSupport.h"
#include "hwzel/ZelCommandTable.h"
#include "platform/ui/EntryMark.h"
#include "kvc/KvEdit.h"
#include "platform/base/FloatFormat.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Urolldepositionctrl.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Umain.h"
#include "zel/manual/Umanualcontrol.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"
#include "zel/trough/Udepfb.h"
#include "zel/trough/Udepositioncontrol.h"
#include "zel/trough/Udepposinfo.h"
#include "zel/trough/Uisothermcontrol.h"
#include "zel/core/Umsg.h"

// The window table's entries have the names of another file's of this program: they keep
// a namespace of their own, for the files compile together.
namespace UnitfieldsTest {
namespace {

// Every drive takes steps per second as codes and has its own steps per revolution and its
// own zero off step 0 (so a position sent for a distance shows); the pump moves 0.5 ml a
// revolution, the second doser has a narrower syringe.
const char* const DistinctDrives =
    "[CalibrateParam]\n"
    "barrier1.numStepsPerOborot=400\nbarrier2.numStepsPerOborot=500\ndipper.numStepsPerOborot=600\n"
    "doser.numStepsPerOborot=3200\ndoser2.numStepsPerOborot=3300\ndoser2.syringeDiameter=10\n"
    "perilstaticPump.numStepsPerOborot=3400\nperilstaticPump.flowCoeff=0.5\n"
    "rotatingBarrier.numStepsPerOborot=3500\ntape.numStepsPerOborot=3600\n"
    "diskDipper.numStepsPerOborot=3700\ncylDipper.numStepsPerOborot=3800\n";

std::string DriveLines()
{
    std::string ini = DistinctDrives;
    for (const char* drive : {"barrier1", "barrier2", "dipper", "doser", "doser2", "perilstaticPump", "rotatingBarrier",
                              "tape", "diskDipper", "cylDipper"})
        for (const char* pair : {"Fclk=1", "FclkDivide=1", "uSteps=1", "old=0", "zeroHw=1000"})
            ini += std::string(drive) + "." + pair + "\n";
    return ini;
}

// What a field's value is: a speed, a position, or a distance moved.
enum class TQuantity { Speed, Position, Distance };

// The unit a caption names for a quantity of a drive: its physical unit, per minute for
// a speed.
std::string CaptionUnitOf(TMotor& (*Drive)(), TQuantity Quantity)
{
    TCalibrateParam& c = CalibrateParam;
    const TMotor* drive = &Drive();
    std::string unit = "mm";
    if (drive == &c.doser || drive == &c.doser2 || drive == &c.perilstaticPump) unit = "ml";
    if (drive == &c.rotatingBarrier || drive == &c.diskDipper || drive == &c.cylDipper)
        return Quantity == TQuantity::Speed ? "rpm" : "rev";
    return Quantity == TQuantity::Speed ? unit + "/min" : unit;
}

// "Speed (mm/min)", "Rate, ml/min" and a unit label of its own ("mm/min") name their unit.
bool CaptionNames(const std::string& Caption, const std::string& Unit)
{
    const auto endsWith = [&](const std::string& Tail) {
        return Caption.size() >= Tail.size() && Caption.compare(Caption.size() - Tail.size(), Tail.size(), Tail) == 0;
    };
    return Caption == Unit || endsWith("(" + Unit + ")") || endsWith(", " + Unit);
}

// A window of the table: how it is made and what makes it send a typed value.
struct TUnitWindow {
    const char* Name;
    std::function<TForm*()> Open;
    std::function<void(TForm*)> Send;  // null: the entry sends when its value is set
};

// One field: its window, its entry and caption (by component name), the caption's unit,
// the drive whose unit converts it, the quantity, the share of the value each drive runs
// (half for the barriers' closing speed of the trough windows) and the word it goes out
// with.
struct TUnitField {
    const TUnitWindow* Window;
    const char* Entry;
    const char* Caption;
    const char* CaptionUnit;
    TMotor& (*Drive)();
    TQuantity Quantity;
    double Share;
    const char* Word;
};

// A drive's calibration unit.
template <auto Unit>
TMotor& DriveOf()
{
    return CalibrateParam.*Unit;
}

template <class TWindow>
std::function<TForm*()> Make()
{
    return [] { return CreateForm<TWindow>(nullptr); };
}

// The isotherm window, with an experiment of a known number of molecules: 1 mg of a
// 1000 g/mol compound in 10 ml, 0.05 ml spread.
TForm* OpenIsotherm()
{
    FExpSetup->EDCompositionCount->SetValueInt(1);
    FExpSetup->SGNodes->SetCells(2, 1, "1000");
    FExpSetup->SGNodes->SetCells(3, 1, "0.001");
    FExpSetup->EDVolumeOfSolvent->SetText("10");
    FExpSetup->EDAliquot->SetText("0.05");
    auto* window = CreateForm<TFIsothermCtrl>(nullptr);
    // Points a step of barrier travel apart, a step wide enough for any speed.
    window->SEProcBarrierStep->SetValue(window->SEProcBarrierStep->GetMaxValue());
    return window;
}

// The deposition window with the windows its START works with, and two distinct levels.
TForm* OpenDeposition()
{
    FDepFB = CreateForm<TFDepFB>(nullptr);
    CreateForm<TFMsg>(nullptr);
    auto* window = CreateForm<TFDepositionCtrl>(nullptr);
    FDepPosInfo = CreateForm<TFDepPosInfo>(nullptr);
    window->SEUpperLimit->SetValue(10);
    window->SELowerLimit->SetValue(20);
    window->SEPlateArea->SetValue(100);
    return window;
}

// The tape-and-rinse window with its tape running: START refuses a run whose tape stands.
TForm* OpenTdar()
{
    auto* window = CreateForm<TFTDARCtrl>(nullptr);
    window->edTapeSpeed->SetValue(window->edTapeSpeed->GetMaxValue() / 2);
    return window;
}

void ClickStart(TForm* Window)
{
    if (auto* isotherm = dynamic_cast<TFIsothermCtrl*>(Window)) isotherm->BBGo->Click();
    if (auto* deposition = dynamic_cast<TFDepositionCtrl*>(Window)) deposition->BBGo->Click();
    if (auto* accessory = dynamic_cast<TAccessoryWindow*>(Window)) accessory->btnGo->Click();
    if (auto* eud = dynamic_cast<TFEudCtrl*>(Window)) eud->btnGo->Click();
    if (auto* film = dynamic_cast<TFFilmPreparation*>(Window)) {
        film->cbbPumpType->SetItemIndex(1);
        film->cbbPumpTypeChange(film->cbbPumpType);
        film->btnGo->Click();
    }
}

const TUnitWindow Roll{"roll deposition", Make<TFRollDepositionCtrl>(), ClickStart};
const TUnitWindow Disk{"disk deposition", Make<TFDiskDepositionCtrl>(), ClickStart};
const TUnitWindow Cylinder{"cylinder-membrane deposition", Make<TFCylinderMembraneDepositionCtrl>(), ClickStart};
const TUnitWindow Tape{"tape deposition", Make<TFTapeDepositionCtrl>(), ClickStart};
const TUnitWindow Tdar{"tape deposition and rinse", OpenTdar, ClickStart};
const TUnitWindow Eud{"EUD", Make<TFEudCtrl>(), ClickStart};
const TUnitWindow Film{"film preparation", Make<TFFilmPreparation>(), ClickStart};
const TUnitWindow Pump{"pump", Make<TFPumpCtrl>(), nullptr};
const TUnitWindow Isotherm{"isotherm", OpenIsotherm, ClickStart};
const TUnitWindow Deposition{"deposition", OpenDeposition, ClickStart};
const TUnitWindow Manual{"manual", Make<TFManualCtrl>(), nullptr};
const TUnitWindow Manual2{"accessory manual", Make<TFManualCtrl2>(), nullptr};

using C = TCalibrateParam;
using Q = TQuantity;
const TUnitField Fields[] = {
    {&Roll, "edSpeed", "lblSpeed", "rpm", DriveOf<&C::rotatingBarrier>, Q::Speed, 1, "RdSpeed="},
    {&Roll, "edSpeedFeedback", "lblSpeedFeedback", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "RdFeedbackSpeed="},
    {&Roll, "edSpeedApproach", "lblSpeedApproach", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "RdApproachSpeed="},
    {&Disk, "edSpeed", "lblSpeed", "rpm", DriveOf<&C::diskDipper>, Q::Speed, 1, "DdSpeed="},
    {&Disk, "edSpeedFeedback", "lblSpeedFeedback", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "DdFeedbackSpeed="},
    {&Disk, "edSpeedApproach", "lblSpeedApproach", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "DdApproachSpeed="},
    {&Disk, "edDoserSpeed", "lblDoserSpeed", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "DdDoserSpeed="},
    {&Cylinder, "edSpeed", "lblSpeed", "rpm", DriveOf<&C::cylDipper>, Q::Speed, 1, "CdSpeed="},
    {&Cylinder, "edSpeedFeedback", "lblSpeedFeedback", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1,
     "CdFeedbackSpeed="},
    {&Cylinder, "edSpeedApproach", "lblSpeedApproach", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1,
     "CdApproachSpeed="},
    {&Cylinder, "edDoserSpeed", "lblDoserSpeed", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "CdDoserSpeed="},
    {&Tape, "edDoserSpeed", "lblDoserSpeed", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "TdDoserSpeed="},
    {&Tape, "edRotbarSpeed", "lblRotbarSpeed", "rpm", DriveOf<&C::rotatingBarrier>, Q::Speed, 1, "TdRotbarSpeed="},
    {&Tape, "edTapeSpeed", "lblTapeSpeed", "mm/min", DriveOf<&C::tape>, Q::Speed, 1, "TdTapeSpeed="},
    {&Tdar, "edBarrierSpeed", "lblBarrierSpeed", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "TdarBarrierSpeed="},
    {&Tdar, "edBarrierStep", "lblBarrierStep", "mm", DriveOf<&C::barrier1>, Q::Distance, 1, "TdarBarrierStep="},
    {&Tdar, "edDoserSpeed", "lblDoserSpeed", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "TdarDoser1Speed="},
    {&Tdar, "edDoser2Speed", "lblDoser2Speed", "ml/min", DriveOf<&C::doser2>, Q::Speed, 1, "TdarDoser2Speed="},
    {&Tdar, "edRotbarSpeed", "lblRotbarSpeed", "rpm", DriveOf<&C::rotatingBarrier>, Q::Speed, 1, "TdarRotbarSpeed="},
    {&Tdar, "edTapeSpeed", "lblTapeSpeed", "mm/min", DriveOf<&C::tape>, Q::Speed, 1, "TdarTapeSpeed="},
    {&Eud, "edDoserSpeed", "lblDoserSpeed", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "EudDoserSpeed="},
    {&Eud, "edDoserLimit", "lblDoserLimit", "ml", DriveOf<&C::doser>, Q::Position, 1, "EudDoserLimit="},
    {&Eud, "edBarrierStartPos", "lblBarrierStartPos", "mm", DriveOf<&C::barrier1>, Q::Position, 1,
     "EudBarrierStartPosition="},
    {&Eud, "edBarrierSpeed", "lblBarrierSpeed", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "EudBarrierSpeed="},
    {&Eud, "edBarrierLimit", "lblBarrierLimit", "mm", DriveOf<&C::barrier1>, Q::Position, 1, "EudBarrierLimit="},
    {&Eud, "edTapeSpeed", "lblTapeSpeed", "mm/min", DriveOf<&C::tape>, Q::Speed, 1, "EudTapeSpeed="},
    {&Eud, "edTapeLimit", "lblTapeLimit", "mm", DriveOf<&C::tape>, Q::Position, 1, "EudTapeLimit="},
    {&Film, "edOpenningBarrierSpeed", "lblOpenningBarrierSpeed", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1,
     "FpOpenningBarrierSpeed="},
    {&Film, "edClosingBarrierSpeed", "lblClosingBarrierSpeed", "mm/min", DriveOf<&C::barrier2>, Q::Speed, 1,
     "FpClosingBarrierSpeed="},
    {&Film, "edInjectorVolume", "lblInjectorVolume", "ml", DriveOf<&C::perilstaticPump>, Q::Distance, 1,
     "FpInjectionVolume="},
    {&Film, "edInjectorStep", "lblInjectorStep", "ml", DriveOf<&C::perilstaticPump>, Q::Distance, 1,
     "FpInjectionVolumeStep="},
    {&Film, "edRate", "lblRate", "ml/min", DriveOf<&C::perilstaticPump>, Q::Speed, 1, "FpPumpSpeed="},
    // The trough windows' barrier speed closes the trough: each barrier runs half of it.
    {&Isotherm, "SERate", "lblRate", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 0.5, "IstBarrierSpeed="},
    {&Deposition, "SEBarrierSpeed", "LBBarrierSpeed", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 0.5,
     "DepBarriersSpeed="},
    {&Deposition, "SESpeedUp", "lblDipperSpeedUnit", "mm/min", DriveOf<&C::dipper>, Q::Speed, 1, "DepSpeedUp="},
    {&Deposition, "SESpeedDown", "lblDipperSpeedUnit", "mm/min", DriveOf<&C::dipper>, Q::Speed, 1, "DepSpeedDown="},
    {&Pump, "edPumpSpeed", "lblPumpSpeed", "ml/min", DriveOf<&C::perilstaticPump>, Q::Speed, 1,
     "PeristalticPumpSpeed="},
    {&Manual, "edTrBar1Speed", "lblTrBar1Speed", "mm/min", DriveOf<&C::barrier1>, Q::Speed, 1, "Barrier1Speed="},
    {&Manual, "edTrBar2Speed", "lblTrBar2Speed", "mm/min", DriveOf<&C::barrier2>, Q::Speed, 1, "Barrier2Speed="},
    {&Manual, "edDipSpeed", "lblDipSpeed", "mm/min", DriveOf<&C::dipper>, Q::Speed, 1, "DipperSpeed="},
    {&Manual2, "edDoserSpeed", "lblDoserSpeedUnits", "ml/min", DriveOf<&C::doser>, Q::Speed, 1, "DoserSpeed="},
    {&Manual2, "edRotBarrierSpeed", "lblRotBarrierSpeedUnits", "rpm", DriveOf<&C::rotatingBarrier>, Q::Speed, 1,
     "RotBarrierSpeed="},
    {&Manual2, "edTapeSpeed", "lblTapeSpeedUnits", "mm/min", DriveOf<&C::tape>, Q::Speed, 1, "TapeSpeed="},
};

// The words whose script values the link converts otherwise, left as they are: the program
// answers no conversion of a pump's speed or volume or of film preparation's closing speed,
// the link converts barrier 2's speed with barrier 1's unit, the barrier step of tape
// deposition and rinse as a position and the EUD doser limit as a distance. Their windows'
// values are checked all the same.
bool LinkConvertsOtherwise(const std::string& Word)
{
    for (const char* word : {"FpClosingBarrierSpeed=", "FpInjectionVolume=", "FpInjectionVolumeStep=", "FpPumpSpeed=",
                             "PeristalticPumpSpeed=", "Barrier2Speed=", "TdarBarrierStep=", "EudDoserLimit="})
        if (Word == word) return true;
    return false;
}

double Convert(TMotor& Drive, TQuantity Quantity, double Value)
{
    switch (Quantity) {
    case TQuantity::Speed:
        return Drive.SpeedToCode(Value);
    case TQuantity::Position:
        return Drive.ShToHw(Value);
    case TQuantity::Distance:
        return Drive.ShToHwDelta(Value);
    }
    return 0;
}

class UnitFields : public TAccessoryFixture {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        StartAccessories(DriveLines());
    }
    TForm* WindowOf(const TUnitWindow* Window)
    {
        for (const auto& [window, form] : FOpen)
            if (window == Window) return form;
        FOpen.push_back({Window, Window->Open()});
        return FOpen.back().second;
    }
    // The value the last line of the word carried.
    std::int32_t Sent(const std::string& Word) const
    {
        const std::vector<std::string> lines = Link()->Lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->rfind(Word + " ", 0) == 0)
                return static_cast<std::int32_t>(std::stoul(line->substr(Word.size() + 1), nullptr, 16));
        ADD_FAILURE() << Word << " was not sent; the boxes said " << testing::PrintToString(Shown());
        return 0;
    }
    std::vector<std::pair<const TUnitWindow*, TForm*>> FOpen;
};

TEST_F(UnitFields, EveryFieldNamesItsUnitAndGoesOutThroughItsOwnDrive)
{
    for (const TUnitField& f : Fields) {
        SCOPED_TRACE(std::string(f.Window->Name) + " " + f.Entry);
        TForm* window = WindowOf(f.Window);
        auto* caption = dynamic_cast<TControl*>(window->FindComponent(f.Caption));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(f.CaptionUnit, CaptionUnitOf(f.Drive, f.Quantity));
        EXPECT_TRUE(CaptionNames(caption->GetCaption(), f.CaptionUnit)) << caption->GetCaption();

        TMotor& drive = f.Drive();
        Link()->ClearCalls();
        double typed = 0;
        TComponent* entry = window->FindComponent(f.Entry);
        if (auto* spin = dynamic_cast<TRxSpinEdit*>(entry)) {
            // A speed entry spans its drive's speeds (a rate may also be 0: its drive stands).
            if (f.Quantity == TQuantity::Speed) {
                EXPECT_DOUBLE_EQ(spin->GetMaxValue(), drive.GetMaxSpeed() / f.Share);
                EXPECT_TRUE(spin->GetMinValue() == drive.GetMinSpeed() / f.Share || spin->GetMinValue() == 0)
                    << spin->GetMinValue();
            }
            spin->SetValue(std::round((spin->GetMinValue() + (spin->GetMaxValue() - spin->GetMinValue()) * 0.37) * 10) /
                           10);
            typed = spin->GetValue();
        } else if (auto* edit = dynamic_cast<KVC::TKvEdit*>(entry)) {
            if (f.Quantity == TQuantity::Speed) {
                EXPECT_DOUBLE_EQ(edit->Max, drive.GetMaxSpeed());
                EXPECT_DOUBLE_EQ(edit->Min, drive.GetMinSpeed());
            }
            typed = std::round((edit->Min + (edit->Max - edit->Min) * 0.37) * 10) / 10;
            edit->SetValueFloat(typed);
        } else {
            FAIL() << "no entry";
        }
        if (f.Window->Send) f.Window->Send(window);
        const double own = typed * f.Share;
        const std::int32_t sent = Sent(f.Word);
        EXPECT_EQ(sent, NearestInt32(Convert(drive, f.Quantity, own))) << typed;
        // A script's line with the same word and value: the link asks the program to
        // convert it, and the answer is what the window sent.
        const TZelWord* word = FindZelWord(f.Word);
        ASSERT_NE(word, nullptr);
        if (word->Code != 0 && !LinkConvertsOtherwise(f.Word)) {
            EXPECT_EQ(Main->OnLinkNotify(word->Code, reinterpret_cast<LPARAM>(&own)), sent);
        }
        Main->SetProcess(pkNone);
    }
}

// The rates of tape deposition and rinse may be 0: their drive then stands for the run.
bool OffersStandstill(const TUnitField& Field)
{
    for (const char* word : {"TdarDoser1Speed=", "TdarDoser2Speed=", "TdarRotbarSpeed=", "TdarTapeSpeed="})
        if (std::string(Field.Word) == word) return true;
    return false;
}

// One drive, one speed range: every field that sets a drive's speed, in every window,
// offers the same speeds (in the drive's own share), the one range the drive's unit gives;
// only a field whose 0 stands the drive offers 0 below them. A speed typed below the
// slowest becomes the slowest when the field is left, and the field says why.
TEST_F(UnitFields, EveryFieldOfOneDriveOffersThatDrivesOneSpeedRange)
{
    struct TSeen {
        std::string Field;
        TSpeedRange Range;
    };
    std::map<const TMotor*, std::vector<TSeen>> drives;
    for (const TUnitField& f : Fields) {
        if (f.Quantity != TQuantity::Speed) continue;
        const std::string name = std::string(f.Window->Name) + " " + f.Entry;
        SCOPED_TRACE(name);
        TForm* window = WindowOf(f.Window);
        // Film preparation's rate is the pump's once the pump is chosen, as its START does.
        if (auto* film = dynamic_cast<TFFilmPreparation*>(window)) {
            film->cbbPumpType->SetItemIndex(1);
            film->cbbPumpTypeChange(film->cbbPumpType);
        }
        TComponent* entry = window->FindComponent(f.Entry);
        TSpeedRange range;
        if (auto* spin = dynamic_cast<TRxSpinEdit*>(entry))
            range = {spin->GetMinValue() * f.Share, spin->GetMaxValue() * f.Share};
        else if (auto* edit = dynamic_cast<KVC::TKvEdit*>(entry))
            range = {edit->Min * f.Share, edit->Max * f.Share};
        else
            FAIL() << "no entry";
        TMotor& drive = f.Drive();
        const TSpeedRange own = SpeedRangeOf(drive, OffersStandstill(f) ? TStandstill::Offered : TStandstill::Refused);
        EXPECT_NEAR(range.Min, own.Min, 1e-9 * own.Max);
        EXPECT_NEAR(range.Max, own.Max, 1e-9 * own.Max);
        drives[&drive].push_back({name, range});

        auto* spin = dynamic_cast<TRxSpinEdit*>(entry);
        if (!spin) continue;
        // Half the slowest speed, typed and left.
        ClearChangedEntry(spin);
        spin->SetText(spin->ValueText(drive.GetMinSpeed() / f.Share / 2));
        spin->Perform(WM_KILLFOCUS);
        const std::string mark = EntryMarkText(spin);
        EXPECT_GE(spin->GetValue() * f.Share, drive.GetMinSpeed() * (1 - 1e-9)) << spin->GetText();
        EXPECT_LE(spin->GetValue() * f.Share, drive.GetMinSpeed() * 1.01 + 1e-5) << spin->GetText();
        EXPECT_EQ(mark.rfind("Range: ", 0), 0u) << mark;
        // The drive's speeds as the field can show them: their ends rounded inwards.
        EXPECT_NE(mark.find(spin->BoundsText(drive.GetMinSpeed() / f.Share, drive.GetMaxSpeed() / f.Share)),
                  std::string::npos)
            << mark;
    }
    // Across windows: the fields of one drive agree with one another, 0 aside.
    for (const auto& [drive, seen] : drives) {
        for (const TSeen& s : seen) {
            SCOPED_TRACE(seen.front().Field + " against " + s.Field);
            EXPECT_NEAR(s.Range.Max, seen.front().Range.Max, 1e-9 * s.Range.Max);
            if (s.Range.Min != 0 && seen.front().Range.Min != 0) {
                EXPECT_NEAR(s.Range.Min, seen.front().Range.Min, 1e-9 * s.Range.Max);
            }
        }
    }
    EXPECT_GE(drives[&CalibrateParam.rotatingBarrier].size(), 3u);
    EXPECT_GE(drives[&CalibrateParam.tape].size(), 4u);
    EXPECT_GE(drives[&CalibrateParam.doser].size(), 5u);
}

// Every speed the program converts is per minute, so no caption of any window may name a
// speed per second.
TEST_F(UnitFields, NoCaptionNamesASpeedPerSecond)
{
    std::vector<TComponent*> pending;
    for (const TUnitField& f : Fields) pending.push_back(WindowOf(f.Window));
    while (!pending.empty()) {
        TComponent* component = pending.back();
        pending.pop_back();
        if (auto* control = dynamic_cast<TControl*>(component)) {
            const std::string caption = control->GetCaption();
            EXPECT_EQ(caption.find("/s)"), std::string::npos) << component->Name << ": " << caption;
            EXPECT_EQ(caption.find("/s,"), std::string::npos) << component->Name << ": " << caption;
        }
        for (int i = 0; i < component->ComponentCount(); ++i) pending.push_back(component->Components(i));
    }
}

}  // namespace
}  // namespace UnitfieldsTest

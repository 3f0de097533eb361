// One syringe everywhere: a syringe changed in any window (the injector presets of the
// layer-by-layer manual window or of the pump window, the syringe field of an accessory
// window) reaches every window that shows the syringe or a doser volume or rate at once,
// none of them shown; a syringe field shows the diameter at the decimals it was given and,
// left as it shows, changes nothing; a rate held in a field stays as shown. The presets'
// "Sel" without a preset to show says what to do, and the presets panel is drawn whole over
// the doser's controls.
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "AccessoryTestSupport.h"
#include "zel/accessories/Eudctrl.h"
#include "zel/accessories/Ucylindermembranedepositionctrl.h"
#include "zel/accessories/Udiskdepositionctrl.h"
#include "zel/accessories/Ufilmpreparation.h"
#include "zel/accessories/Utapedepositionctrl.h"
#include "zel/accessories/Utdarctrl.h"
#include "zel/core/Syringe.h"
#include "zel/manual/Umanualcontrol2.h"
#include "zel/manual/Upumpcontrol.h"

namespace {

class Syringe : public TAccessoryFixture {
protected:
    void SetUp() override
    {
        TAccessoryFixture::SetUp();
        StartAccessories();
        ChangeSyringe(15.4);
        Manual = CreateForm<TFManualCtrl2>(nullptr);
        Pump = CreateForm<TFPumpCtrl>(nullptr);
        Tape = CreateForm<TFTapeDepositionCtrl>(nullptr);
        Disk = CreateForm<TFDiskDepositionCtrl>(nullptr);
        Cylinder = CreateForm<TFCylinderMembraneDepositionCtrl>(nullptr);
        Tdar = CreateForm<TFTDARCtrl>(nullptr);
        Eud = CreateForm<TFEudCtrl>(nullptr);
        Film = CreateForm<TFFilmPreparation>(nullptr);
        Film->cbbPumpType->SetItemIndex(0);  // the doser
        Film->cbbPumpTypeChange(Film->cbbPumpType);
    }
    void TearDown() override
    {
        TAccessoryFixture::TearDown();
        CalibrateParam.doser = FSavedDoser;
    }
    // The syringe fields, by window.
    std::vector<std::pair<const char*, TSyringeEdit*>> SyringeFields() const
    {
        return {{"tape", Tape->edSyringeDiameter},
                {"disk", Disk->edSyringeDiameter},
                {"cylinder membrane", Cylinder->edSyringeDiameter}};
    }
    // The fastest doser rate every window's rate field takes, by window.
    std::vector<std::pair<const char*, double>> FastestRates() const
    {
        return {{"layer-by-layer manual", Manual->edDoserSpeed->Max},
                {"pump", Pump->edDoserSpeed->Max},
                {"tape", Tape->edDoserSpeed->GetMaxValue()},
                {"disk", Disk->edDoserSpeed->GetMaxValue()},
                {"cylinder membrane", Cylinder->edDoserSpeed->GetMaxValue()},
                {"TDAR", Tdar->edDoserSpeed->GetMaxValue()},
                {"EUD", Eud->edDoserSpeed->GetMaxValue()},
                {"film preparation", Film->edRate->GetMaxValue()}};
    }
    TDoser FSavedDoser = CalibrateParam.doser;
    TFManualCtrl2* Manual = nullptr;
    TFPumpCtrl* Pump = nullptr;
    TFTapeDepositionCtrl* Tape = nullptr;
    TFDiskDepositionCtrl* Disk = nullptr;
    TFCylinderMembraneDepositionCtrl* Cylinder = nullptr;
    TFTDARCtrl* Tdar = nullptr;
    TFEudCtrl* Eud = nullptr;
    TFFilmPreparation* Film = nullptr;
};

TEST_F(Syringe, AChangeInAnyWindowReachesEveryWindowAtOnce)
{
    auto typeInto = [](TSyringeEdit* Field) {
        Field->SetText("3.26");
        Field->Perform(WM_KILLFOCUS);
    };
    struct TRoad {
        const char* Name;
        std::function<void()> Change;
    };
    const TRoad roads[] = {
        {"the layer-by-layer manual window's presets",
         [&] {
             Manual->edtInjectorVolume->SetValueFloat(0.5);
             Manual->edtInjectorDiameter->SetValueFloat(3.26);
             Manual->btnInjectorPresetsApply->Click();
         }},
        {"the pump window's presets",
         [&] {
             Pump->edtInjectorVolume->SetValueFloat(0.5);
             Pump->edtInjectorDiameter->SetValueFloat(3.26);
             Pump->btnInjectorPresetsApply->Click();
         }},
        {"the tape window's syringe field", [&] { typeInto(Tape->edSyringeDiameter); }},
        {"the disk window's syringe field", [&] { typeInto(Disk->edSyringeDiameter); }},
        {"the cylinder membrane window's syringe field", [&] { typeInto(Cylinder->edSyringeDiameter); }},
    };
    const double fastestBefore = SpeedRangeOf(CalibrateParam.doser).Max;
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        ChangeSyringe(15.4);
        // A rate typed and not left: it stays as the operator typed it.
        Tape->edDoserSpeed->SetText("0.05");
        for (const auto& [window, fastest] : FastestRates()) EXPECT_DOUBLE_EQ(fastest, fastestBefore) << window;

        road.Change();
        EXPECT_DOUBLE_EQ(CalibrateParam.doser.GetSyringeDiameter(), 3.26);
        for (const auto& [window, field] : SyringeFields()) EXPECT_EQ(field->GetText(), "3.26") << window;
        const double fastest = SpeedRangeOf(CalibrateParam.doser).Max;
        ASSERT_LT(fastest, fastestBefore / 20);  // (3.26 / 15.4)² of it
        for (const auto& [window, shown] : FastestRates()) EXPECT_DOUBLE_EQ(shown, fastest) << window;
        EXPECT_EQ(Tape->edDoserSpeed->GetText(), "0.05");
    }
}

TEST_F(Syringe, AFieldShowsTheDiameterAtItsDecimalsAndLeftAsItShowsChangesNothing)
{
    struct TCase {
        double Diameter;
        const char* Shown;
    };
    for (const TCase& c : {TCase{3.26, "3.26"}, TCase{15.4, "15.4"}, TCase{7, "7.0"}, TCase{4.6055, "4.6055"}}) {
        SCOPED_TRACE(c.Shown);
        ChangeSyringe(c.Diameter);
        for (const auto& [window, field] : SyringeFields()) {
            EXPECT_EQ(field->GetText(), c.Shown) << window;
            field->Perform(WM_KILLFOCUS);
            EXPECT_EQ(CalibrateParam.doser.GetSyringeDiameter(), c.Diameter) << window;
            EXPECT_EQ(field->GetText(), c.Shown) << window;
        }
    }
    // Typed with more decimals than it shows, a diameter keeps them.
    Tape->edSyringeDiameter->SetText("3.265");
    Tape->edSyringeDiameter->Perform(WM_KILLFOCUS);
    EXPECT_EQ(Tape->edSyringeDiameter->GetText(), "3.265");
    EXPECT_DOUBLE_EQ(CalibrateParam.doser.GetSyringeDiameter(), 3.265);
    EXPECT_EQ(Disk->edSyringeDiameter->GetText(), "3.265");
    // A preset's diameter shows at its own decimals in both presets panels.
    for (KVC::TKvEdit* diameter : {Manual->edtInjectorDiameter, Pump->edtInjectorDiameter}) {
        Manual->ParseInjectorPreset("0.5;ml;3.2655", Manual->cbbInjectorUnits, Manual->edtInjectorVolume, diameter);
        EXPECT_EQ(diameter->GetText(), "3.2655");
    }
}

TEST_F(Syringe, SelWithoutAPresetToShowSaysWhatToDo)
{
    struct TCase {
        const char* Name;
        TButton* Sel;
        TComboBox* Presets;
    };
    for (const TCase& c : {TCase{"layer-by-layer manual", Manual->btnDoserInjectorPresets, Manual->cbbInjectorPresets},
                           TCase{"pump", Pump->btnDoserInjectorPresets, Pump->cbbInjectorPresets}}) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(c.Presets->Items().Count(), 0);
        Dialogs.Requests.clear();
        c.Sel->Click();
        ASSERT_EQ(Dialogs.Requests.size(), 1u);
        EXPECT_EQ(Dialogs.Requests[0].Caption, "Injector Presets");
        EXPECT_EQ(Dialogs.Requests[0].Text.rfind("No injector presets are stored. Type the syringe's volume", 0), 0u)
            << Dialogs.Requests[0].Text;
        EXPECT_NE(Dialogs.Requests[0].Text.find("InjectorPresets.1=0.5;ml;3.26"), std::string::npos);
    }
    // Presets stored, none chosen.
    for (TComboBox* presets : {Manual->cbbInjectorPresets, Pump->cbbInjectorPresets}) {
        presets->AddItem("0.5;ml;3.26");
        presets->SetItemIndex(-1);
    }
    Dialogs.Requests.clear();
    Manual->btnDoserInjectorPresets->Click();
    ASSERT_EQ(Dialogs.Requests.size(), 1u);
    EXPECT_EQ(Dialogs.Requests[0].Text.rfind("No injector preset is chosen. Choose one in the list", 0), 0u);
}

// Drawn over the doser's controls, the presets panel hides them: on the window's picture
// the panel's place shows the panel as it draws itself alone (with its own controls), and
// nothing of the controls beneath it.
TEST_F(Syringe, ThePresetsPanelIsDrawnWholeOverTheDosersControls)
{
    Manual->edDoserMoveLen->SetText("123456.789");
    for (TForm* window : std::vector<TForm*>{Manual, Pump}) {
        SCOPED_TRACE(window->Name);
        TGroupBox* panel = window == Manual ? Manual->grpInjectorPresets : Pump->grpInjectorPresets;
        window->Show();
        Dialogs.Requests.clear();
        (window == Manual ? Manual->btnDoserInjectorPresets : Pump->btnDoserInjectorPresets)->Click();
        Application->ProcessMessages();
        ASSERT_TRUE(panel->GetVisible());
        QWidget* widget = panel->Widget();
        const QImage picture = window->Widget()->grab().toImage();
        // The panel as it draws itself alone, its own controls on it.
        const QImage own = widget->grab().toImage();
        const QPoint origin = widget->mapTo(window->Widget(), QPoint(0, 0));
        int differ = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                if (picture.pixel(origin.x() + x, origin.y() + y) != own.pixel(x, y)) ++differ;
        EXPECT_EQ(differ, 0) << "the doser's controls show through the presets panel";
        window->Hide();
    }
}

}  // namespace

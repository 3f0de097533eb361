// The cell field beside "Go" of the device calibration window and of the layer-by-layer
// manual control window, typed key by key as the operator types: a typed cell stays as
// typed when the field is left, its point included; a text that is no cell (empty, no
// number, a fraction, below 0, beyond the rings, or any cell without described rings) is
// told with its reason in the field and, at Go, in a box, and nothing is sent; a cell on
// the rings goes to the link as the whole number typed.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/EntryMark.h"
#include "kvc/WidgetInput.h"
#include "zel/core/Calibrateparam.h"
#include "zel/core/ClbTestSupport.h"
#include "zel/core/MainWindowFixture.h"
#include "zel/manual/Celledit.h"
#include "zel/manual/Ucalibratedevice.h"
#include "zel/manual/Umanualcontrol2.h"

namespace {

using Lines = std::vector<std::string>;

class CellField : public TMainWindowFixture {
protected:
    void TearDown() override
    {
        TMainWindowFixture::TearDown();
        // The next test's calibration starts without rings.
        LoadUnit(CalibrateParam.revolver, "revolver", "revolver.countRings=0\n");
        LoadUnit(CalibrateParam.dipperRotator, "dipperRotator", "dipperRotator.countRings=0\n");
    }
    struct TWindowField {
        const char* Name;
        std::function<std::pair<TCellEdit*, TButton*>()> Make;
    };
    // Both windows with a cell field, made after the program started with Calibration.
    std::vector<TWindowField> Windows()
    {
        return {
            {"calibration window",
             [this] {
                 auto* window = CreateForm<TFCalibrateDevice>(nullptr);
                 return std::pair<TCellEdit*, TButton*>{window->edCell, window->btnCellGo};
             }},
            {"layer-by-layer manual window",
             [this] {
                 auto* window = CreateForm<TFManualCtrl2>(nullptr);
                 return std::pair<TCellEdit*, TButton*>{window->edtCell, window->btnCellGo};
             }},
        };
    }
    std::vector<std::string> Shown()
    {
        Application->ProcessMessages();
        std::vector<std::string> texts;
        for (const TDialogRequest& request : Dialogs.Requests) texts.push_back(request.Text);
        return texts;
    }
    struct TCase {
        const char* Typed;
        const char* Why;    // a part of the reason; null when the cell is sent
        const char* Sent;   // the line sent at Go, or null
        const char* Shown;  // what the field shows once left
    };
    // Each case typed into both windows' fields, the field left, then Go.
    void TypeEach(const std::vector<TCase>& Cases, bool Rings)
    {
        for (const TWindowField& window : Windows())
            for (const TCase& c : Cases) {
                SCOPED_TRACE(std::string(window.Name) + ", typed " + c.Typed);
                const auto [field, go] = window.Make();
                Link()->ClearCalls();
                Dialogs.Requests.clear();
                // The field emptied, then the keys of the text.
                field->SetText("");
                WidgetInput::TypeText(field, c.Typed);
                field->Perform(WM_KILLFOCUS);
                EXPECT_EQ(field->GetText(), c.Shown);
                if (c.Why)
                    EXPECT_NE(EntryMarkText(field).find(c.Why), std::string::npos) << EntryMarkText(field);
                else
                    EXPECT_EQ(EntryMarkText(field), "");
                go->Click();
                EXPECT_EQ(Link()->Lines(), c.Sent ? Lines{c.Sent} : Lines{});
                const std::vector<std::string> shown = Shown();
                if (c.Why) {
                    // The box the script road shows for the same cell, or for a text
                    // that is no number the same words.
                    ASSERT_EQ(shown.size(), 1u);
                    EXPECT_EQ(shown[0].rfind(c.Why, 0), 0u) << shown[0];
                } else {
                    EXPECT_TRUE(shown.empty()) << shown[0];
                }
                if (!c.Why || !Rings) continue;
                // A cell on the rings typed next takes the reason away.
                field->SetText("3");
                field->Perform(WM_KILLFOCUS);
                EXPECT_EQ(EntryMarkText(field), "");
            }
    }
};

TEST_F(CellField, ANumberThatIsNoCellStaysTypedIsToldWhyAndSendsNothing)
{
    Start("[Common]\n" + Libraries() + "[CalibrateParam]\n" + DemoRingKeys);
    ASSERT_NE(Link(), nullptr);
    TypeEach(
        {
            {"7", nullptr, "MoveDipperToCell 7", "7"},
            {"+20", nullptr, "MoveDipperToCell 20", "20"},
            {"0", nullptr, "MoveDipperToCell 0", "0"},
            {"2.5", "Cell 2.5 is not a cell: cells are whole numbers", nullptr, "2.5"},
            {"-0.5", "Cell -0.5 is not a cell", nullptr, "-0.5"},
            {"20.9", "Cell 20.9 is not a cell", nullptr, "20.9"},
            {"-1", "Cell -1 is not on the revolver: its rings hold cells 1 to 20", nullptr, "-1"},
            {"21", "Cell 21 is not on the revolver", nullptr, "21"},
            // A comma is a point too, and the text stays as typed.
            {"3,5", "Cell 3.5 is not a cell: cells are whole numbers", nullptr, "3,5"},
            // Emptied and left, the field stays empty: no cell is read as the trough.
            {"",
             "No cell is given: cells are whole numbers, 0 for the Langmuir-Blodgett trough and 1 to 20 on the "
             "revolver's rings. Nothing turns.",
             nullptr, ""},
            {"-", "\"-\" is not a cell: cells are whole numbers, 0 for the Langmuir-Blodgett trough", nullptr, "-"},
            {"1-2", "\"1-2\" is not a cell", nullptr, "1-2"},
        },
        true);
}

// Without rings the fields' range is 0 to 0, yet a cell typed there is not made the trough:
// it is told as the script road tells it, and Go turns nothing.
TEST_F(CellField, WithoutRingsATypedCellIsToldAsTheScriptRoadTellsItNotMadeTheTrough)
{
    Start("[Common]\n" + Libraries() + "[CalibrateParam]\nrevolver.countRings=0\ndipperRotator.countRings=0\n");
    ASSERT_NE(Link(), nullptr);
    ASSERT_EQ(CalibrateParam.revolver.GetTotalCells(), 0);
    TypeEach(
        {
            {"5", "Cell 5 cannot be reached: the revolver has no rings described", nullptr, "5"},
            {"2.5", "Cell 2.5 is not a cell", nullptr, "2.5"},
            {"0", nullptr, "MoveDipperToCell 0", "0"},
            {"", "No cell is given: cells are whole numbers, and while the revolver has no rings described", nullptr,
             ""},
        },
        false);
}

}  // namespace

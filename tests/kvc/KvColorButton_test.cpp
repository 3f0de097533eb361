// The colour button on a real widget (offscreen) with the colour dialog intercepted:
// order of OnChange and OnClick, nothing on cancel or an unchanged colour, the pressed look.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WidgetInput.h"
#include "kvc/KvColorButton.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

namespace KvcTest {
using namespace KVC;
using namespace WidgetInput;

namespace {

struct TColorButtonFixture : ::testing::Test {
    void SetUp() override
    {
        Form = WidgetInput::NewForm(30, 30, 200, 100);
        Button = WidgetInput::PlaceOn<TKvColorButton>(Form, 10, 10, 23, 22);
        WidgetInput::ShowLoaded(Form);
        // OnChange must pass the button itself as Sender; each handler appends its tag to Events,
        // so the order of the entries is the order the events fired.
        Button->OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, Button);
            Events.push_back("change");
        };
        Button->OnClick = [this](TObject*) { Events.push_back("click"); };
    }
    // FreeForm also frees the button placed on the form, so TearDown needs no separate delete of
    // Button.
    void TearDown() override { FreeForm(Form); }
    // Reads from the button's own Picture canvas rather than the screen, so the result depends on
    // the last Repaint and not on the offscreen window.
    TColor Pixel(int X, int Y) const { return Button->Picture().Canvas()->GetPixel(X, Y); }
    TForm* Form = nullptr;
    TKvColorButton* Button = nullptr;
    std::vector<std::string> Events;
};

using TEvents = std::vector<std::string>;

TEST_F(TColorButtonFixture, ChosenColourChangesBeforeTheClick)
{
    // With ShowColorDialog off, a click opens no dialog, as the test without the dialog shows.
    Button->ShowColorDialog = true;
    Button->SetColor(RGB(10, 20, 30));
    TDialogRecorder dialogs;
    // The recorder hands out queued answers in order; the third field is the colour the dialog
    // returns with mrOk.
    dialogs.Answers.push_back(TDialogAnswer{mrOk, {}, static_cast<std::uint32_t>(RGB(200, 100, 50))});
    Click(Button, 5, 5);
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Kind, TDialogKind::Color);
    // The request carries the colour in force before the click, so the dialog opens on the current
    // colour.
    EXPECT_EQ(dialogs.Requests[0].Color, static_cast<std::uint32_t>(RGB(10, 20, 30)));
    // The new colour is reported through OnChange before OnClick runs.
    EXPECT_EQ(Events, (TEvents{"change", "click"}));
    EXPECT_EQ(Button->GetColor(), RGB(200, 100, 50));
    Button->Repaint();
    EXPECT_EQ(Pixel(11, 11), RGB(200, 100, 50));
    // The corner pixel keeps the border colour and does not take the chosen colour, which fills
    // only the inside.
    EXPECT_EQ(Pixel(0, 0), RGB(160, 150, 131));
}

TEST_F(TColorButtonFixture, CancelOrSameColourFiresNoChange)
{
    Button->ShowColorDialog = true;
    Button->SetColor(RGB(10, 20, 30));
    TDialogRecorder dialogs;
    // Two answers for two dialogs: Execute takes the cancel, then the click takes the OK with the
    // unchanged colour.
    dialogs.Answers.push_back(TDialogAnswer{mrCancel, {}, static_cast<std::uint32_t>(RGB(1, 1, 1))});
    dialogs.Answers.push_back(TDialogAnswer{mrOk, {}, static_cast<std::uint32_t>(RGB(10, 20, 30))});
    Button->Execute();
    Click(Button, 5, 5);
    EXPECT_EQ(dialogs.Requests.size(), 2u);
    // Execute reports a click as well as the mouse click does, and neither the cancel nor the same
    // colour adds a change.
    EXPECT_EQ(Events, (TEvents{"click", "click"}));
    EXPECT_EQ(Button->GetColor(), RGB(10, 20, 30));
}

TEST_F(TColorButtonFixture, WithoutTheDialogAClickOnlyClicks)
{
    // The test program fails on any dialog it did not expect.
    Click(Button, 5, 5);
    // A right-button click adds no OnClick, so Events keeps one entry.
    Click(Button, 5, 5, Qt::RightButton);
    EXPECT_EQ(Events, (TEvents{"click"}));
    Button->SetVersion("2.0");
    // SetVersion is ignored: the version stays "1.0".
    EXPECT_EQ(Button->GetVersion(), "1.0");
}

TEST_F(TColorButtonFixture, PressedLookOfTheRaisedButton)
{
    // Raised look: highlight on the top-left edge and shadow on the bottom-right, where (22, 21)
    // is the last pixel of the 23 by 22 button.
    Button->SetFlat(false);
    Button->SetColor(RGB(0, 128, 0));
    int painted = 0;
    Button->OnPaint = [&](TObject*) { ++painted; };
    Button->Repaint();
    EXPECT_EQ(Pixel(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(Pixel(22, 21), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Pixel(2, 2), clBlack);
    EXPECT_EQ(Pixel(10, 10), RGB(0, 128, 0));
    Mouse(Button, QEvent::MouseButtonPress, 5, 5);
    EXPECT_TRUE(Button->Pressed());
    // While the mouse is down the two edge colours swap, giving the pressed look.
    EXPECT_EQ(Pixel(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(Pixel(22, 21), ColorToRGB(clBtnHighlight));
    Mouse(Button, QEvent::MouseButtonRelease, 5, 5);
    EXPECT_FALSE(Button->Pressed());
    EXPECT_EQ(Pixel(0, 0), ColorToRGB(clBtnHighlight));
    // At least three paints: the explicit Repaint, then one after the press and one after the
    // release.
    EXPECT_GE(painted, 3);
    EXPECT_EQ(Events, (TEvents{"click"}));
}

}  // namespace

}  // namespace KvcTest

// The group box: collapse and expand from code and by its button, the caption band for
// each width rule, the client area left to children, and the button's plus and minus.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WidgetInput.h"
#include "kvc/KvGroupBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace KvcTest {
using namespace KVC;

namespace {

// Each test gets a box at (20, 30) sized 185 by 105, so its expanded bounds are Rect(20, 30, 205,
// 135). Pixel coordinates below are relative to the box's own picture.
struct TGroupBoxFixture : ::testing::Test {
    void SetUp() override
    {
        Form = WidgetInput::NewForm(30, 30, 400, 300);
        Box = WidgetInput::PlaceOn<TKvGroupBox>(Form, 20, 30, 185, 105);
        WidgetInput::ShowLoaded(Form);
    }
    // The form built in SetUp is freed, so each test starts from a fresh form and box.
    void TearDown() override { FreeForm(Form); }
    TColor Pixel(int X, int Y) const { return Box->Picture().Canvas()->GetPixel(X, Y); }
    TForm* Form = nullptr;
    TKvGroupBox* Box = nullptr;
};

TEST_F(TGroupBoxFixture, CollapseKeepsTheCaptionSideAndExpandRestores)
{
    // Collapsing keeps only a 12-pixel strip on the caption's side. Top keeps rows 30 to 42,
    // bottom keeps 123 to 135, left and right keep 12 columns, and cpNone keeps the full bounds.
    struct Case {
        TKvCaptionPosition Position;
        TRect Collapsed;
    } cases[] = {
        {cpTop, Rect(20, 30, 205, 42)},     {cpLeft, Rect(20, 30, 32, 135)},  {cpBottom, Rect(20, 123, 205, 135)},
        {cpRight, Rect(193, 30, 205, 135)}, {cpNone, Rect(20, 30, 205, 135)},
    };
    for (const Case& c : cases) {
        Box->SetCaptionPosition(c.Position);
        Box->SetExpanded(false);
        EXPECT_EQ(Box->BoundsRect(), c.Collapsed) << c.Position;
        EXPECT_FALSE(Box->GetExpanded());
        // A second collapse must not shrink the box further.
        Box->SetExpanded(false);
        EXPECT_EQ(Box->BoundsRect(), c.Collapsed) << c.Position;
        Box->SetExpanded(true);
        EXPECT_EQ(Box->BoundsRect(), Rect(20, 30, 205, 135)) << c.Position;
    }
}

TEST_F(TGroupBoxFixture, ButtonTogglesAndShowsPlusWhenCollapsed)
{
    Box->SetButtonPosition(bpRight);
    Box->Repaint();
    // A square of 12 - 4 at (185 - 3 - 8, 2).
    const TRect button = Box->ButtonRect();
    // The button's corner and the pixel at (176, 6) are white in both states. The pixel at (178,
    // 4) is navy while expanded and turns white once collapsed.
    EXPECT_EQ(button, Rect(174, 2, 182, 10));
    const int midX = 178, midY = 6;
    EXPECT_EQ(Pixel(174, 2), clWhite);
    EXPECT_EQ(Pixel(176, midY), clWhite);
    EXPECT_EQ(Pixel(midX, 4), ColorToRGB(clNavy));
    // A release of any button inside it collapses; a release elsewhere does nothing.
    WidgetInput::Click(Box, 100, 50);
    EXPECT_TRUE(Box->GetExpanded());
    WidgetInput::Click(Box, midX, midY, Qt::RightButton);
    EXPECT_FALSE(Box->GetExpanded());
    // Caption on top: the collapsed height is the 12-pixel band.
    EXPECT_EQ(Box->GetHeight(), 12);
    Box->Repaint();
    EXPECT_EQ(Pixel(midX, 4), clWhite);
    WidgetInput::Click(Box, midX, midY);
    EXPECT_TRUE(Box->GetExpanded());
    EXPECT_EQ(Box->GetHeight(), 105);
}

TEST_F(TGroupBoxFixture, CaptionBandForEachWidthRule)
{
    Box->SetCaption("Pump");
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(*Box->CaptionFont());
    // t is measured with the box's caption font, so the expected bands follow whatever font is in
    // use.
    const int t = measure.Canvas()->TextWidth("Pump");
    ASSERT_GT(t, 0);
    struct Case {
        TKvCaptionWidth Width;
        TAlignment Alignment;
        TRect Band;
    } cases[] = {
        {cwLine, taLeftJustify, Rect(0, 0, 185, 12)},
        {cwAutosize, taLeftJustify, Rect(0, 0, 3 + t + 3, 12)},
        {cwAutosize, taRightJustify, Rect(182 - 3 - t, 0, 185, 12)},
        {cwAutosize, taCenter, Rect(92 - t / 2 - 3, 0, 92 - t / 2 - 3 + t + 6, 12)},
        {cwFixed, taLeftJustify, Rect(0, 0, 50, 12)},
        {cwFixed, taRightJustify, Rect(135, 0, 185, 12)},
        {cwFixed, taCenter, Rect(67, 0, 117, 12)},
    };
    Box->SetCaptionFixedWidth(50);
    for (const Case& c : cases) {
        Box->SetCaptionWidth(c.Width);
        Box->SetCaptionAlignment(c.Alignment);
        Box->Repaint();
        EXPECT_EQ(Box->CaptionBandRect(), c.Band) << c.Width << " " << c.Alignment;
        const TRect band = Box->CaptionBandRect();
        // Both band edges are drawn in the frame colour. When the band ends before x = 180, the
        // pixel just past it shows the face colour.
        EXPECT_EQ(Pixel(band.Left, 6), RGB(160, 150, 131));
        EXPECT_EQ(Pixel(band.Right - 1, 6), RGB(160, 150, 131));
        if (band.Right < 180) {
            EXPECT_EQ(Pixel(band.Right + 1, 6), ColorToRGB(clBtnFace));
        }
    }
    // Some of the caption's white text lies inside the band.
    Box->SetCaptionWidth(cwLine);
    Box->SetCaptionAlignment(taLeftJustify);
    Box->Repaint();
    int white = 0;
    // The text area runs from x = 3 to 3 + t, over rows 1 to 10.
    for (int x = 3; x < 3 + t; ++x)
        for (int y = 1; y < 11; ++y) white += Pixel(x, y) == clWhite;
    EXPECT_GT(white, 5);
    // The frame of the expanded box.
    EXPECT_EQ(Pixel(0, 60), RGB(160, 150, 131));
    EXPECT_EQ(Pixel(184, 60), RGB(160, 150, 131));
    EXPECT_EQ(Pixel(100, 60), ColorToRGB(clBtnFace));
}

TEST_F(TGroupBoxFixture, VerticalBandReadsUpwards)
{
    Box->SetCaption("Speed");
    Box->SetCaptionPosition(cpLeft);
    Box->SetCaptionWidth(cwAutosize);
    Box->SetButtonPosition(bpLeft);
    Box->Repaint();
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font()->Assign(*Box->CaptionFont());
    const int t = measure.Canvas()->TextWidth("Speed");
    // Text area (0, 3, 12, 102) shortened at the bottom by the button (8) and the margin.
    EXPECT_EQ(Box->CaptionBandRect(), Rect(0, 91 - 3 - t, 12, 105));
    // The 8-pixel button sits 2 pixels in from the band's side and ends 3 pixels above the bottom
    // (105 - 3 = 102).
    EXPECT_EQ(Box->ButtonRect(), Rect(2, 94, 10, 102));
}

TEST_F(TGroupBoxFixture, ChildrenGetTheAreaInsideBandAndFrame)
{
    auto* panel = new TPanel(Form);
    panel->SetParent(Box);
    panel->SetAlign(alClient);
    Box->AlignControls();
    // Caption on top: the 1-pixel border on every side, plus the 12-pixel band at the top, gives
    // (1, 13, 184, 104).
    EXPECT_EQ(panel->BoundsRect(), Rect(1, 13, 184, 104));
    Box->SetCaptionPosition(cpRight);
    // Caption on the right: the right edge becomes 185 - 1 - 12 = 172.
    EXPECT_EQ(panel->BoundsRect(), Rect(1, 1, 172, 104));
    TPen wide;
    wide.SetWidth(3);
    Box->SetCaptionPen(&wide);
    // A caption pen of width 3 sets the inset on every side: the right edge becomes 185 - 3 - 12 =
    // 170.
    EXPECT_EQ(panel->BoundsRect(), Rect(3, 3, 170, 102));
    Box->SetCaptionWidth(cwAutosize);
    // With autosize, the right side loses only the 3 pen pixels.
    EXPECT_EQ(panel->BoundsRect(), Rect(3, 3, 182, 102));
    Box->SetCaptionPen(nullptr);
    // Passing null leaves the caption pen's width at 3.
    EXPECT_EQ(Box->CaptionPen()->GetWidth(), 3);

    // Without a border an axis is inset only when the caption lies on its sides.
    TPen none;
    none.SetWidth(0);
    Box->SetBorderPen(&none);
    EXPECT_EQ(Box->BorderPen()->GetWidth(), 0);
    Box->AlignControls();
    // Caption on the right with no border: only x is inset, by 3, and y keeps the full 0 to 105.
    EXPECT_EQ(panel->BoundsRect(), Rect(3, 0, 182, 105));
    Box->SetCaptionPosition(cpTop);
    Box->AlignControls();
    // Caption on top: now only y is inset, and x keeps the full 0 to 185.
    EXPECT_EQ(panel->BoundsRect(), Rect(0, 3, 185, 102));
}

}  // namespace

}  // namespace KvcTest

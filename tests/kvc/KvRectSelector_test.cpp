// The rectangle selector over a buffered image: its nine handles, their cursors, dragging
// corners, sides and the whole rectangle through real mouse messages, one-sided limits,
// and the rectangle on the picture.
#include "ImageSelectorFixture.h"
#include "kvc/KvRectSelector.h"

namespace KvcTest {
using namespace KVC;

namespace {

// The value is left 5, right 25, top 5, bottom 15, with pixels at x = 10 + 2 * value and y = 20 +
// 2 * value. Left alone resizes the rectangle; left with Ctrl moves the whole of it.
struct TRectFixture : TImageSelectorFixture<TKvRectSelector> {
    void SetUp() override
    {
        TImageSelectorFixture::SetUp();
        // Pixels: left 20, top 30, right 60, bottom 50.
        SetRect(Selector->Value(), 5, 25, 5, 15);
        Selector->SetShiftState(ssLeft);
        Selector->SetShiftStateMove(ssLeft | ssCtrl);
        Image->Display();
    }
    // The argument order matches SetRect's: left, right, top, bottom.
    void ExpectValue(double Left, double Right, double Top, double Bottom)
    {
        EXPECT_DOUBLE_EQ(Selector->Value()->Left, Left);
        EXPECT_DOUBLE_EQ(Selector->Value()->Right, Right);
        EXPECT_DOUBLE_EQ(Selector->Value()->Top, Top);
        EXPECT_DOUBLE_EQ(Selector->Value()->Bottom, Bottom);
    }
};

TEST_F(TRectFixture, HandlesAndTheirCursors)
{
    // Kinds 1 to 4 are the corners clockwise from the top-left, 5 to 8 are the left, top, right
    // and bottom sides, 9 is the body and 0 is outside. Each handle accepts points up to 3 pixels
    // away.
    struct Case {
        int X, Y, Kind;
        TCursor Cursor;
    } cases[] = {
        {20, 30, 1, crSizeNWSE}, {62, 28, 2, crSizeNESW}, {60, 50, 3, crSizeNWSE}, {17, 53, 4, crSizeNESW},
        {23, 40, 5, crSizeWE},   {40, 27, 6, crSizeNS},   {57, 40, 7, crSizeWE},   {40, 53, 8, crSizeNS},
        {40, 40, 9, crDefault},  {16, 40, 0, crDefault},  {70, 40, 0, crDefault},
    };
    // With markers hidden, corners show resize cursors instead of the hand.
    Selector->SetMarkerShow(false);
    for (const Case& c : cases) {
        EXPECT_EQ(Selector->CheckMouseCapture(c.X, c.Y), c.Kind) << c.X << "," << c.Y;
        Hover(c.X, c.Y);
        EXPECT_EQ(GetControlCursor(Image), c.Cursor) << c.X << "," << c.Y;
    }
    // The body shows its cursor only while the move keys are held; corners with markers
    // show the hand.
    HoldCtrl(true);
    // With Ctrl held, the body shows the move cursor.
    Hover(40, 40);
    EXPECT_EQ(GetControlCursor(Image), crSizeAll);
    HoldCtrl(false);
    Selector->SetMarkerShow(true);
    // With markers shown, a corner shows the hand while a side keeps its resize cursor.
    Hover(60, 50);
    EXPECT_EQ(GetControlCursor(Image), crHandPoint);
    Hover(57, 40);
    EXPECT_EQ(GetControlCursor(Image), crSizeWE);
    // Hovering alone never changes the value.
    EXPECT_EQ(Changing + Changed, 0);
}

TEST_F(TRectFixture, DraggingACornerAndASide)
{
    // The bottom-right corner is dragged to (80,60): right = (80 - 10) / 2 = 35 and bottom = (60 -
    // 20) / 2 = 20.
    Press(60, 50);
    Move(70, 56);
    Move(80, 60);
    Release(80, 60);
    ExpectValue(5, 35, 5, 20);
    EXPECT_EQ(Changing, 2);
    EXPECT_EQ(Changed, 1);
    EXPECT_EQ(ControlDowns, 0);
    EXPECT_EQ(ControlUps, 1);

    // Dragging the top side to y = 24 sets top to 2. The x part of a side drag is ignored.
    Drag(Point(40, 30), Point(44, 24));  // the top side
    ExpectValue(5, 35, 2, 20);
    EXPECT_EQ(Changed, 2);
    // A move off the graph is ignored.
    Drag(Point(20, 40), Point(5, 40));
    ExpectValue(5, 35, 2, 20);
    EXPECT_EQ(Changed, 3);
}

TEST_F(TRectFixture, LeftSidePastTheRightStaysReversedUntilTheNextConversion)
{
    // A second selector with absolute graph bounds copies the fixture's bounds and value.
    TKvRectSelector free(nullptr);
    free.SetGraphBoundsRelatively(false);
    free.SetGraphBounds(Selector->GraphBounds());
    free.SetValueBounds(Selector->ValueBounds());
    free.SetValue(Selector->Value());
    // Handle 5 is the left side. Pixel x = 70 maps to 30, which is past right = 25, and the pair
    // is stored reversed.
    free.SetNewValueCoord(5, 70, 40);
    EXPECT_DOUBLE_EQ(free.Value()->Left, 30);
    EXPECT_DOUBLE_EQ(free.Value()->Right, 25);
    TRect pixels;
    // V2G converts the value and puts Left and Right back in order.
    EXPECT_TRUE(free.V2G(free.Value(), pixels));
    EXPECT_DOUBLE_EQ(free.Value()->Left, 25);
    EXPECT_DOUBLE_EQ(free.Value()->Right, 30);
}

TEST_F(TRectFixture, WholeRectangleMovesWithTheMoveKeysAndShrinksAtTheBounds)
{
    // A plain left press on the body does not match the move state.
    Drag(Point(40, 40), Point(46, 44));  // plain left on the body: nothing
    ExpectValue(5, 25, 5, 15);
    EXPECT_EQ(Changed, 0);

    HoldCtrl(true);
    Press(40, 40);
    // +6 and +4 pixels move the rectangle by +3 and +2 units.
    Move(46, 44);  // +3, +2
    Release(46, 44);
    ExpectValue(8, 28, 7, 17);
    // Against the left edge: Left stays there, Right goes on.
    Press(40, 40);
    // -30 pixels is -15 units. Left would reach -7 and stops at 0, while right goes from 28 to 13,
    // so the rectangle shrinks.
    Move(10, 40);  // -15
    Release(10, 40);
    ExpectValue(0, 13, 7, 17);
    EXPECT_EQ(Changed, 2);
}

TEST_F(TRectFixture, ConstraintsLimitTheMovedEdgesFromOneSide)
{
    // The constraints limit x to 2..30 and y to 2..20.
    SetRect(Selector->ValueConstraints(), 2, 30, 2, 20);
    Selector->SetValueConstraintsEnabled(true);
    // Dragging the bottom-right corner would give 45 and 25, which are clamped to 30 and 20; left
    // and top stay as they were.
    Drag(Point(60, 50), Point(100, 70));
    ExpectValue(5, 30, 5, 20);
    // Dragging the top-left corner would give 0 and 0, which are clamped to 2 and 2.
    Drag(Point(20, 30), Point(10, 20));
    ExpectValue(2, 30, 2, 20);
}

TEST_F(TRectFixture, NewCapturedRectGrowsFromThePixel)
{
    // The rectangle collapses to the pixel's value (10,10) and the drag continues on its
    // bottom-right corner.
    Selector->NewCapturedRect(30, 40);
    ExpectValue(10, 10, 10, 10);
    EXPECT_EQ(GetControlCursor(Image), crHandPoint);
    // (50,50) gives right 20 and bottom 15.
    Move(50, 50);
    Release(50, 50);
    ExpectValue(10, 20, 10, 15);
    EXPECT_EQ(Changing, 1);
    EXPECT_EQ(Changed, 1);
    Selector->SetMarkerShow(false);
    Selector->NewCapturedRect(30, 40);
    // Without markers, the grabbed corner shows the resize cursor.
    EXPECT_EQ(GetControlCursor(Image), crSizeNWSE);
    Release(30, 40);
    // A pixel outside the graph leaves the value unchanged.
    Selector->NewCapturedRect(0, 0);  // outside the graph: nothing
    ExpectValue(10, 10, 10, 10);
}

TEST_F(TRectFixture, RectangleAndMarkersOnThePicture)
{
    // The edges take the pen colour, the corners show red markers and the inside stays white.
    Selector->Pen()->SetColor(clBlue);
    Image->Display();
    EXPECT_EQ(Pixel(40, 30), clBlue);  // top
    EXPECT_EQ(Pixel(20, 40), clBlue);  // left
    EXPECT_EQ(Pixel(60, 40), clBlue);  // right
    EXPECT_EQ(Pixel(40, 50), clBlue);  // bottom
    for (TPoint corner : {Point(20, 30), Point(60, 30), Point(60, 50), Point(20, 50)})
        EXPECT_EQ(Pixel(corner.x, corner.y), clRed);
    EXPECT_EQ(Pixel(40, 40), clWhite);

    int calls = 0;
    // The handler gets the border in pixels and replaces the built-in drawing.
    Selector->OnDrawKvRect = [&](TCanvas*, TRect Border) {
        ++calls;
        EXPECT_EQ(Border, Rect(20, 30, 60, 50));
    };
    Image->Display();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Pixel(40, 30), clWhite);

    Selector->OnDrawKvRect = nullptr;
    // A stripy pen alternates the pen colour and the back colour along each edge.
    Selector->SetPenStripy(true);
    Selector->SetPenBackColor(clLime);
    Selector->SetMarkerShow(false);
    Image->Display();
    int blue = 0, lime = 0;
    for (int x = 20; x < 60; ++x) {
        blue += Pixel(x, 30) == clBlue;
        lime += Pixel(x, 30) == clLime;
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(lime, 10);
}

}  // namespace

}  // namespace KvcTest

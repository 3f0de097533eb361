// The point selector over a buffered image: its items, grabbing the topmost point,
// dragging a point through real mouse messages, starting a drag from code, and the
// markers on the picture.
#include "ImageSelectorFixture.h"
#include <vector>
#include "kvc/KvPointSelector.h"

namespace KvcTest {
using namespace KVC;

namespace {

// Two points are added and the picture is displayed, so their markers are drawn. Only a
// left-button press grabs a point. Pixels map as x = 10 + 2 * value.x and y = 20 + 2 * value.y.
struct TPointFixture : TImageSelectorFixture<TKvPointSelector> {
    void SetUp() override
    {
        TImageSelectorFixture::SetUp();
        AddPoint(5, 5);    // pixel (20, 30)
        AddPoint(25, 15);  // pixel (60, 50)
        // A press grabs a point only when its buttons and keys match this state.
        Selector->SetShiftState(ssLeft);
        Image->Display();
    }
    TKvSelectorPointsItem* AddPoint(double X, double Y)
    {
        TKvSelectorPointsItem* item = Selector->Points()->Add();
        item->Point()->x = X;
        item->Point()->y = Y;
        return item;
    }
    // At gives the point of item Index.
    TKvPoint* At(int Index) const { return Selector->Points()->GetItem(Index)->Point(); }
};

TEST_F(TPointFixture, ItemsNamesDefaultsAndAssign)
{
    // A new item is named after its position in the collection and starts with the default marker
    // settings.
    TKvSelectorPointsItem* third = AddPoint(1, 2);
    EXPECT_EQ(third->GetDisplayName(), "Point3");
    EXPECT_TRUE(third->ParentMarker);
    EXPECT_TRUE(third->MarkerShow);
    EXPECT_EQ(third->MarkerColor, clRed);
    EXPECT_EQ(third->MarkerBorder, clBlack);
    EXPECT_EQ(third->MarkerSize, 3);
    EXPECT_EQ(third->Tag, 0);

    third->ParentMarker = false;
    third->MarkerColor = clLime;
    third->MarkerSize = 6;
    third->Tag = 7;
    TKvSelectorPointsItem* first = Selector->Points()->GetItem(0);
    // Assign copies the marker settings and the coordinates.
    first->Assign(third);
    EXPECT_FALSE(first->ParentMarker);
    EXPECT_EQ(first->MarkerColor, clLime);
    EXPECT_EQ(first->MarkerSize, 6);
    EXPECT_DOUBLE_EQ(first->Point()->x, 1);
    EXPECT_DOUBLE_EQ(first->Point()->y, 2);
    EXPECT_EQ(first->Tag, 0);  // neither tag nor name is copied
    EXPECT_EQ(first->Name, "Point1");
    // Assigning an item to itself does not throw.
    first->Assign(first);

    // Assigning anything that is not an item throws EAssignError.
    try {
        first->Assign(first->Point());
        ADD_FAILURE() << "a point is not an item";
    } catch (const EAssignError& e) {
        EXPECT_STREQ(e.what(), "Can'not assign to TKvSelectorPointsItem");
    }
    EXPECT_THROW(first->Assign(nullptr), EAssignError);

    // A copy joins the same collection with a name of its own.
    auto* copy = new TKvSelectorPointsItem(third);
    // The copy constructor adds the copy to the source item's collection under the next free name.
    EXPECT_EQ(copy->GetCollection(), Selector->Points());
    EXPECT_EQ(copy->Name, "Point4");
    EXPECT_EQ(copy->MarkerColor, clLime);
    EXPECT_DOUBLE_EQ(copy->Point()->y, 2);
}

TEST_F(TPointFixture, DraggingAPointGivesExactValuesAndEvents)
{
    // (90,20) is far from both points, so the default cursor shows. (61,49) is one pixel from
    // point 1's pixel (60,50), so the hand shows.
    Hover(90, 20);
    EXPECT_EQ(GetControlCursor(Image), crDefault);
    Hover(61, 49);
    EXPECT_EQ(GetControlCursor(Image), crHandPoint);
    EXPECT_EQ(ControlMoves, 2);  // hovering is left to the control

    // The press grabs point 1 and is not passed on to the control.
    Press(61, 49);
    EXPECT_EQ(Selector->CurrentIndex(), 1);
    EXPECT_EQ(ControlDowns, 0);
    Move(71, 55);
    // (100,20) maps to (100 - 10) / 2 = 45 and (20 - 20) / 2 = 0, the final value. (101,20) lies
    // outside the graph and is not applied.
    Move(100, 20);
    Move(101, 20);  // right of the graph: ignored
    Release(101, 20);
    EXPECT_DOUBLE_EQ(At(1)->x, 45);
    EXPECT_DOUBLE_EQ(At(1)->y, 0);
    EXPECT_DOUBLE_EQ(At(0)->x, 5);
    EXPECT_EQ(Changing, 3);
    EXPECT_EQ(Changed, 1);
    EXPECT_EQ(ControlUps, 1);
    // Moves made during the drag are not passed to the control.
    EXPECT_EQ(ControlMoves, 2);
}

TEST_F(TPointFixture, PressMustMatchTheShiftState)
{
    // With shift state 0, a left press does not match, so it goes to the control and the point
    // stays put.
    Selector->SetShiftState(0);
    Drag(Point(20, 30), Point(40, 40));
    EXPECT_DOUBLE_EQ(At(0)->x, 5);
    EXPECT_EQ(ControlDowns, 1);
    Selector->SetShiftState(ssLeft);
    // A middle-button press does not match ssLeft: no change events fire.
    Press(20, 30, Qt::MiddleButton);
    Move(40, 40);
    Release(40, 40, Qt::MiddleButton);
    EXPECT_DOUBLE_EQ(At(0)->x, 5);
    EXPECT_EQ(Changing + Changed, 0);
}

TEST_F(TPointFixture, SamePixelHigherIndexIsGrabbedLowerIsDrawnOnTop)
{
    // Both points now share pixel (20,30).
    At(1)->x = 5;
    At(1)->y = 5;
    TKvSelectorPointsItem* first = Selector->Points()->GetItem(0);
    first->ParentMarker = false;
    first->MarkerColor = clLime;
    Image->Display();
    // Item 0's lime marker lies over item 1's red one.
    EXPECT_EQ(Pixel(20, 30), clLime);
    // The grab picks the higher index, point 1.
    EXPECT_EQ(Selector->CheckMouseCapture(21, 29), 1);
    EXPECT_EQ(Selector->CurrentIndex(), 1);
    // 10 pixels to the right is 5 units, so x goes from 5 to 10.
    Drag(Point(20, 30), Point(30, 30));
    EXPECT_DOUBLE_EQ(At(1)->x, 10);
    EXPECT_DOUBLE_EQ(At(0)->x, 5);
    // The item's own marker settings: hidden means not drawn.
    first->MarkerShow = false;
    // Item 0 is hidden. Item 1 now sits at pixel (30,30), while (20,30) shows the background.
    Image->Display();
    EXPECT_EQ(Pixel(20, 30), clWhite);
    EXPECT_EQ(Pixel(30, 30), clRed);
}

TEST_F(TPointFixture, NewPointPosStartsADragFromCode)
{
    // Indices outside 0..count-1 are ignored.
    Selector->NewPointPos(2, 30, 40);  // index equal to the count: nothing
    Selector->NewPointPos(-1, 30, 40);
    EXPECT_DOUBLE_EQ(At(0)->x, 5);
    EXPECT_DOUBLE_EQ(At(1)->x, 25);
    // Point 0 jumps to the value at pixel (30,40): (30 - 10) / 2 = 10 and (40 - 20) / 2 = 10. A
    // drag then continues from there.
    Selector->NewPointPos(0, 30, 40);
    EXPECT_DOUBLE_EQ(At(0)->x, 10);
    EXPECT_DOUBLE_EQ(At(0)->y, 10);
    EXPECT_EQ(GetControlCursor(Image), crHandPoint);
    // (40,44) maps to 15 and 12.
    Move(40, 44);
    Release(40, 44);
    EXPECT_DOUBLE_EQ(At(0)->x, 15);
    EXPECT_DOUBLE_EQ(At(0)->y, 12);
    EXPECT_EQ(Changed, 1);
}

TEST_F(TPointFixture, ConstraintsAndBoundsClampPoints)
{
    // The constraints limit x to 2..30 and y to 2..20. A drag to (100,70) would give 45 and 25,
    // which are clamped to 30 and 20.
    SetRect(Selector->ValueConstraints(), 2, 30, 2, 20);
    Selector->SetValueConstraintsEnabled(true);
    Drag(Point(60, 50), Point(100, 70));
    EXPECT_DOUBLE_EQ(At(1)->x, 30);
    EXPECT_DOUBLE_EQ(At(1)->y, 20);
    At(0)->x = -4;
    // CheckBounds clamps stored values as well: -4 becomes 2.
    Selector->CheckBounds();
    EXPECT_DOUBLE_EQ(At(0)->x, 2);
}

TEST_F(TPointFixture, MarkersOnThePictureAndOwnDrawing)
{
    EXPECT_EQ(Pixel(20, 30), clRed);
    EXPECT_EQ(Pixel(60, 50), clRed);
    // (17,30) lies 3 pixels left of the marker centre, on its black border.
    EXPECT_EQ(Pixel(17, 30), clBlack);
    std::vector<int> order;
    // The handler replaces the built-in marker. It gets each point's pixel, and the higher index
    // comes first, so lower indices are drawn over it.
    Selector->OnDrawKvPoint = [&](TCanvas*, int Index, TPoint P) {
        order.push_back(Index);
        EXPECT_EQ(P, Index == 0 ? Point(20, 30) : Point(60, 50));
    };
    Image->Display();
    EXPECT_EQ(order, (std::vector<int>{1, 0}));
    // The handler draws nothing, so no marker remains.
    EXPECT_EQ(Pixel(20, 30), clWhite);
}

}  // namespace

}  // namespace KvcTest

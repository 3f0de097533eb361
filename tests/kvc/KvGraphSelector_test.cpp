// Cursor lines of an axis image: positions kept inside the graph area, the axis a
// horizontal line follows, finding the line under the mouse, drawing, copies and the
// change reports.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "kvc/KvAxisImage.h"
#include "kvc/KvGraphSelector.h"

namespace KvcTest {
using namespace KVC;

namespace {

// Every test gets a 400 by 250 image with three axes: bottom 0 to 100, left 0 to 50, and a visible
// right axis 0 to 10. G is read only after Display. The two asserts make sure there is room for
// the pixel offsets used below.
struct TGraphSelectorFixture : ::testing::Test {
    void SetUp() override
    {
        Image.SetBounds(0, 0, 400, 250);
        Image.EndLoading();
        Image.BottomAxis()->SetMin(0);
        Image.BottomAxis()->SetMax(100);
        Image.LeftAxis()->SetMin(0);
        Image.LeftAxis()->SetMax(50);
        Image.RightAxis()->SetMin(0);
        Image.RightAxis()->SetMax(10);
        Image.RightAxis()->SetVisible(true);
        Image.Display();
        G = Image.GraphRect();
        ASSERT_GT(G.Width(), 50);
        ASSERT_GT(G.Height(), 50);
    }
    TColor Pixel(int X, int Y) const { return Image.Buffer().Canvas()->GetPixel(X, Y); }
    TKvAxisImage Image{nullptr};
    // The collection is built on Image, so selector positions map to pixels through Image's axes.
    // It is declared after Image, so Image already exists when the collection is built.
    TKvGraphSelectors Selectors{&Image};
    TRect G;
};

TEST_F(TGraphSelectorFixture, DefaultsAndNames)
{
    TKvGraphSelector* first = Selectors.Add();
    TKvGraphSelector* second = Selectors.Add();
    EXPECT_EQ(first->GetDisplayName(), "Selector1");
    EXPECT_EQ(second->GetDisplayName(), "Selector2");
    EXPECT_EQ(first->GetOrientation(), gsoVertical);
    EXPECT_DOUBLE_EQ(first->GetPos(), 0);
    EXPECT_EQ(first->MouseSensetivity, 3);
    EXPECT_EQ(first->GetBackLineColor(), clBlack);
    EXPECT_TRUE(first->LeftAxis);
    EXPECT_TRUE(first->Visible);
    EXPECT_FALSE(first->AutoUpdate);
    EXPECT_EQ(first->Cursor, crDefault);
}

TEST_F(TGraphSelectorFixture, PositionBeyondTheAxisReturnsToTheGraphEdge)
{
    TKvGraphSelector* s = Selectors.Add();
    // 150 lies past the bottom axis maximum of 100, so the position is pulled back to the value at
    // the graph's right edge. That value comes from the pixel mapping, so it is checked exactly
    // against the mapped edge and only approximately against 100.
    s->SetPos(150);
    TDPoint edge;
    Image.GraphPointToValue(Point(G.Right, 0), edge);
    EXPECT_DOUBLE_EQ(s->GetPos(), edge.x);
    EXPECT_NEAR(s->GetPos(), 100, 1e-9);
    EXPECT_EQ(s->GetWinPos(), G.Right);
    // -20 lies below the minimum, so the position is pulled back to 0, at the left edge.
    s->SetPos(-20);
    EXPECT_NEAR(s->GetPos(), 0, 1e-9);
    EXPECT_EQ(s->GetWinPos(), G.Left);
    // Inside the range a position stays as given.
    s->SetPos(37.25);
    EXPECT_DOUBLE_EQ(s->GetPos(), 37.25);
}

TEST_F(TGraphSelectorFixture, HorizontalLineOnTheRightAxis)
{
    TKvGraphSelector* s = Selectors.Add();
    s->SetOrientation(gsoHorizontal);
    s->LeftAxis = false;
    s->SetPos(5);  // the middle of the right axis, a tenth of the left one
    TPoint right, left;
    // The same value is mapped once through the right axis (false) and once through the left axis
    // (true). The rows must differ, otherwise the check would not show which axis the line
    // follows.
    Image.ValueToGraphPoint(TDPoint{0, 5}, right, false);
    Image.ValueToGraphPoint(TDPoint{0, 5}, left, true);
    EXPECT_EQ(s->GetWinPos(), right.y);
    EXPECT_NE(right.y, left.y);
    // Values grow upwards, so the right axis maximum of 10 sits at the top edge.
    s->SetPos(30);  // beyond the right axis: back to the top edge
    EXPECT_NEAR(s->GetPos(), 10, 1e-9);
    EXPECT_EQ(s->GetWinPos(), G.Top);
}

TEST_F(TGraphSelectorFixture, MouseOverWithinTheSensitivity)
{
    TKvGraphSelector* s = Selectors.Add();
    s->SetPos(50);
    const int x = s->GetWinPos();
    const int y = (G.Top + G.Bottom) / 2;
    // With a sensitivity of 3, the offsets -3 to 3 count as over the line and ±4 and ±5 do not.
    // That is 7 hits out of 11.
    for (int dx = -5; dx <= 5; ++dx) EXPECT_EQ(s->IsMouseOver(Point(x + dx, y)), std::abs(dx) <= 3) << dx;
    EXPECT_FALSE(s->IsMouseOver(Point(x, G.Bottom)));  // outside the graph area
    // Two lines under the mouse: the lower index wins.
    TKvGraphSelector* other = Selectors.Add();
    other->SetPos(50);
    // x + 1 is within reach of both lines at 50, and the collection returns index 0.
    EXPECT_EQ(Selectors.IsMouseOver(x + 1, y), 0);
    s->Visible = false;
    EXPECT_FALSE(s->IsMouseOver(Point(x, y)));
    // The hidden first line is skipped, so the second line's index is returned.
    EXPECT_EQ(Selectors.IsMouseOver(x + 1, y), 1);
    EXPECT_EQ(Selectors.IsMouseOver(G.Left - 5, y), -1);
    // A collection with no image reports -1 even though it holds a line.
    TKvGraphSelectors loose(nullptr);
    loose.Add();
    EXPECT_EQ(loose.IsMouseOver(x, y), -1);
}

TEST_F(TGraphSelectorFixture, DrawnAcrossTheGraphUnlessHiddenOrRefused)
{
    TKvGraphSelector* s = Selectors.Add();
    s->SetPos(25);
    s->Pen()->SetColor(clRed);
    const int x = s->GetWinPos();
    const int y = (G.Top + G.Bottom) / 2;
    // The pixel is recorded before painting, so the two refused paints can be shown to leave it
    // untouched.
    const TColor before = Pixel(x, y);
    ASSERT_NE(before, clRed);
    TCanvas* canvas = Image.Buffer().Canvas();

    s->Visible = false;
    Selectors.DoPaint(canvas);
    EXPECT_EQ(Pixel(x, y), before);
    s->Visible = true;
    int asked = 0;
    // The handler receives the selector and its window position. Setting Draw to false stops the
    // drawing for that paint only.
    s->OnDrawSelector = [&](TObject* Sender, TCanvas*, int Position, bool& Draw) {
        EXPECT_EQ(Sender, s);
        EXPECT_EQ(Position, x);
        ++asked;
        Draw = false;
    };
    Selectors.DoPaint(canvas);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Pixel(x, y), before);
    s->OnDrawSelector = nullptr;
    Selectors.DoPaint(canvas);
    EXPECT_EQ(Pixel(x, y), clRed);
    // The pixel at the top edge is red too, so the vertical line spans the graph's height, not
    // just its middle.
    EXPECT_EQ(Pixel(x, G.Top), clRed);
}

TEST_F(TGraphSelectorFixture, AssignCopiesAndReportsOnlyWithAutoUpdate)
{
    int changes = 0;
    Selectors.OnChange = [&](TObject*) { ++changes; };
    TKvGraphSelector* s = Selectors.Add();
    // AutoUpdate is still false here, so neither this change nor the pen change reaches OnChange.
    s->SetPos(10);
    s->Pen()->SetColor(clBlue);
    EXPECT_EQ(changes, 0);
    s->AutoUpdate = true;
    s->SetPos(20);
    s->Pen()->SetColor(clLime);
    // Once AutoUpdate is on, the position change and the pen change each report once.
    EXPECT_EQ(changes, 2);

    s->SetOrientation(gsoHorizontal);
    s->Tag = 4;
    s->MouseSensetivity = 9;
    // s is Selector1. The copy joins the same collection as its second item, which is why its name
    // is Selector2. Orientation, Tag, pen and AutoUpdate are taken from s.
    auto* copy = new TKvGraphSelector(s);
    EXPECT_EQ(copy->GetCollection(), &Selectors);
    EXPECT_EQ(copy->Name, "Selector2");
    EXPECT_EQ(copy->GetOrientation(), gsoHorizontal);
    EXPECT_EQ(copy->Tag, 4);
    EXPECT_EQ(copy->Pen()->GetColor(), clLime);
    EXPECT_TRUE(copy->AutoUpdate);
    EXPECT_EQ(copy->MouseSensetivity, 3);  // not copied: the copy keeps the default

    try {
        // Assigning from anything other than a selector throws EAssignError with this exact
        // message.
        s->Assign(&Selectors);
        ADD_FAILURE() << "a collection is not a selector";
    } catch (const EAssignError& e) {
        EXPECT_STREQ(e.what(), "Can'not assign to TKvGraphSelector");
    }
    // A null source throws EAssignError as well.
    EXPECT_THROW(s->Assign(nullptr), EAssignError);
}

}  // namespace

}  // namespace KvcTest

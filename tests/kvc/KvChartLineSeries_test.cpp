// Line series data: ordering of added points, bounds, interpolation, deleting, limits of
// the settings, extents, copying, and what reaches the chart as a change.
#include <gtest/gtest.h>

#include <memory>
#include "kvc/KvChart.h"

namespace KvcTest {
using namespace KVC;

namespace {

struct TSeriesFixture : ::testing::Test {
    void SetUp() override
    {
        Chart = std::make_unique<TKvChart>(nullptr);
        // Loading is ended and OnPaint hooked before the first series is added, so any paint from
        // construction or EndLoading is not counted and Paints starts at 0.
        Chart->EndLoading();
        Chart->OnPaint = [this](TObject*) { ++Paints; };
        // The fixture never deletes the series; the pointer is used only while Chart is alive.
        Series = Chart->LineSeries()->Add();
    }
    // Tests set y to the order of adding, so this list of y values in stored order shows how the
    // series sorted its points.
    std::vector<double> Ys() const
    {
        std::vector<double> ys;
        for (const TDPoint& p : Series->Points()) ys.push_back(p.y);
        return ys;
    }
    std::unique_ptr<TKvChart> Chart;
    TKvLineSeries* Series = nullptr;
    int Paints = 0;
};

TEST_F(TSeriesFixture, DefaultsAndNames)
{
    EXPECT_TRUE(Chart->GetAutoRefresh());
    EXPECT_EQ(Series->GetName(), "LineSeries1");
    // Names count up within the collection: the second Add is named LineSeries2.
    EXPECT_EQ(Chart->LineSeries()->Add()->GetName(), "LineSeries2");
    EXPECT_EQ(Series->GetDisplayName(), "LineSeries1");
    EXPECT_EQ(Series->Pen()->GetColor(), clRed);
    EXPECT_EQ(Series->ShapeBrush()->GetColor(), clRed);
    EXPECT_EQ(Series->GetShapeSize(), 5);
    EXPECT_EQ(Series->GetSplineStep(), 0.1);
    EXPECT_EQ(Series->GetSplineOrder(), 0);
    EXPECT_EQ(Series->GetTypeDependence(), tdLinear);
    EXPECT_TRUE(Series->GetJoinPoints());
    EXPECT_TRUE(Series->GetAutoUpdate());
    EXPECT_EQ(Paints, 0);  // adding a series repaints nothing
}

TEST_F(TSeriesFixture, SettingsAreKeptWithinLimits)
{
    Series->SetSplineOrder(1);
    // Order 1 is raised to 2, a negative shape size becomes 0, and a step of 0 or below leaves the
    // step at 0.1.
    EXPECT_EQ(Series->GetSplineOrder(), 2);
    Series->SetShapeSize(-3);
    EXPECT_EQ(Series->GetShapeSize(), 0);
    Series->SetSplineStep(0);
    EXPECT_EQ(Series->GetSplineStep(), 0.1);
    Series->SetSplineStep(-1);
    EXPECT_EQ(Series->GetSplineStep(), 0.1);
}

TEST_F(TSeriesFixture, LinearSeriesKeepsXOrderNewBeforeEqual)
{
    const double xs[] = {3, 1, 2, 2};
    for (int i = 0; i < 4; ++i) Series->AddXY(xs[i], i);
    // y holds the order of adding: 1 (y 1), then the second 2 (y 3), the first 2 (y 2), 3 (y 0).
    EXPECT_EQ(Ys(), (std::vector<double>{1, 3, 2, 0}));

    Series->Clear();
    // tdPoints keeps the order of adding, so after Clear the same four points read y 0, 1, 2, 3.
    Series->SetTypeDependence(tdPoints);
    for (int i = 0; i < 4; ++i) Series->AddXY(xs[i], i);
    EXPECT_EQ(Ys(), (std::vector<double>{0, 1, 2, 3}));
}

// After a view of a whole day-long run a clear gives the room back: the short view that
// follows holds no more than a short series needs, not the long run's 14 MB.
TEST_F(TSeriesFixture, ClearAfterALongSeriesGivesItsRoomBack)
{
    // With AutoUpdate off the 864000 adds do not repaint one by one.
    Series->SetAutoUpdate(false);
    for (int i = 0; i < 864000; ++i) Series->AddXY(i, i % 7);
    Series->Clear();
    for (int i = 0; i < 1000; ++i) Series->AddXY(i, i);
    EXPECT_EQ(Series->GetCount(), 1000);
    // The bound is 2 MB: 1000 points need far less, while the room kept from the long run would be
    // near 14 MB.
    EXPECT_LT(Series->Points().capacity() * sizeof(TDPoint), std::size_t(2) << 20);
}

TEST_F(TSeriesFixture, BoundsAndInterpolation)
{
    // An empty series gives 0 for any x.
    EXPECT_EQ(Series->X2Y(5), 0);
    for (TDPoint p : {TDPoint{0, 10}, TDPoint{10, 20}, TDPoint{20, 0}}) Series->AddXY(p.x, p.y);
    TDPoint found;
    // The lower bound is the nearest point at or below x and the upper the nearest at or above;
    // for x 15 these are the points at 10 and 20.
    EXPECT_TRUE(Series->GetLowerBound(TDPoint{15, 0}, found));
    EXPECT_EQ(found.x, 10);
    EXPECT_TRUE(Series->GetUpperBound(TDPoint{15, 0}, found));
    EXPECT_EQ(found.x, 20);
    int at = -1;
    // The int overload gives an index, and x 10 is its own upper bound, index 1; nothing lies
    // below -1 or above 21, so both calls fail.
    EXPECT_TRUE(Series->GetUpperBound(TDPoint{10, 0}, at));
    EXPECT_EQ(at, 1);
    EXPECT_FALSE(Series->GetLowerBound(TDPoint{-1, 0}, at));
    EXPECT_FALSE(Series->GetUpperBound(TDPoint{21, 0}, at));

    struct Case {
        double X, Y;
    } cases[] = {{-5, 10}, {0, 10}, {5, 15}, {10, 20}, {15, 10}, {20, 0}, {99, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Series->X2Y(c.X), c.Y) << c.X;

    // Points in the order added: the neighbours are found by x all the same.
    TKvLineSeries* loose = Chart->LineSeries()->Add();
    loose->SetTypeDependence(tdPoints);
    for (TDPoint p : {TDPoint{20, 0}, TDPoint{0, 10}, TDPoint{10, 20}}) loose->AddXY(p.x, p.y);
    EXPECT_DOUBLE_EQ(loose->X2Y(15), 10);
    EXPECT_DOUBLE_EQ(loose->X2Y(5), 15);
    EXPECT_TRUE(loose->GetLowerBound(TDPoint{12, 0}, found));
    EXPECT_EQ(found.x, 10);
}

TEST_F(TSeriesFixture, FindDeleteAndIndexErrors)
{
    // The points are (i, i*i) for i 0 to 5, so each y names its point.
    for (int i = 0; i < 6; ++i) Series->AddXY(i, i * i);
    int at = -1;
    EXPECT_TRUE(Series->Find(TDPoint{3, 9}, at));
    EXPECT_EQ(at, 3);
    // Find matches x and y together: (3, 8) shares its x with a stored point yet is not found.
    EXPECT_FALSE(Series->Find(TDPoint{3, 8}, at));
    EXPECT_TRUE(Series->Delete(TDPoint{3, 9}));
    EXPECT_FALSE(Series->Delete(TDPoint{3, 9}));
    // Index deletes use the current positions: once (3, 9) is gone, index 0 removes (0, 0); 7 and
    // -1 lie outside the five points left and give false.
    EXPECT_TRUE(Series->Delete(0));
    EXPECT_FALSE(Series->Delete(7));
    EXPECT_FALSE(Series->Delete(-1));
    EXPECT_EQ(Ys(), (std::vector<double>{1, 4, 16, 25}));
    // Delete(1, 2) removes the points at indices 1 and 2 (y 4 and 16); a second value past the end
    // stops at the last point, so Delete(1, 100) leaves one.
    Series->Delete(1, 2);
    EXPECT_EQ(Ys(), (std::vector<double>{1, 25}));
    Series->Delete(1, 100);
    EXPECT_EQ(Ys(), (std::vector<double>{1}));

    TDPoint p;
    Series->GetData(0, p);
    EXPECT_EQ(p.y, 1);
    // An index one past the end and -1 both throw std::out_of_range with this exact message.
    for (int index : {1, -1}) {
        try {
            Series->GetData(index, p);
            ADD_FAILURE() << index;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Series index out of range");
        }
    }
    // With one series in the collection, GetItem(5) throws the same exception type.
    EXPECT_THROW(Chart->LineSeries()->GetItem(5), std::out_of_range);
}

TEST_F(TSeriesFixture, ChangesRepaintUnlessAutoUpdateIsOff)
{
    // With AutoUpdate on, one AddXY repaints once.
    Series->AddXY(1, 1);
    EXPECT_EQ(Paints, 1);
    Series->SetAutoUpdate(false);
    Series->AddXY(2, 5);
    Series->Pen()->SetColor(clBlue);
    // Neither the new point nor the pen colour repainted while AutoUpdate was off.
    EXPECT_EQ(Paints, 1);
    // The extents still see the new point.
    TDPoint min, max;
    ASSERT_TRUE(Series->SearchMinMax(min, max));
    EXPECT_EQ(max.x, 2);
    EXPECT_EQ(max.y, 5);
    Series->SetAutoUpdate(true);
    // Turning AutoUpdate back on repaints once.
    EXPECT_EQ(Paints, 2);
    // Changing the order of storing reports nothing.
    Series->SetTypeDependence(tdPoints);
    EXPECT_EQ(Paints, 2);
    TDPoint none;
    // A new, empty series has no extent, so SearchMinMax returns false.
    EXPECT_FALSE(Chart->LineSeries()->Add()->SearchMinMax(none, none));
}

TEST_F(TSeriesFixture, AssignCopiesTheLookOnly)
{
    TKvLineSeries* source = Chart->LineSeries()->Add();
    source->AddXY(1, 1);
    source->SetTypePoints(tpStar);
    source->SetShapeSize(9);
    source->SetTypeDependence(tdPoints);
    source->Pen()->SetWidth(3);
    source->ShapeBrush()->SetColor(clLime);
    const int before = Paints;
    // The look of source is copied onto the first series, Series.
    Chart->LineSeries()->SetItem(0, source);
    EXPECT_EQ(Paints, before + 1);  // one repaint for the whole copy
    EXPECT_EQ(Series->GetTypePoints(), tpStar);
    EXPECT_EQ(Series->GetShapeSize(), 9);
    EXPECT_EQ(Series->GetTypeDependence(), tdPoints);
    EXPECT_EQ(Series->Pen()->GetWidth(), 3);
    EXPECT_EQ(Series->ShapeBrush()->GetColor(), clLime);
    // The source's point is not copied, and the target keeps its own name.
    EXPECT_EQ(Series->GetCount(), 0);
    EXPECT_EQ(Series->GetName(), "LineSeries1");

    // A copy joins the source's collection under a new name.
    TKvLineSeries* copy = TKvLineSeries::CreateCopy(*source);
    // Three series now: Series, source and the copy, added last and named by the next number,
    // LineSeries3.
    ASSERT_EQ(Chart->LineSeries()->Count(), 3);
    EXPECT_EQ(Chart->LineSeries()->GetItem(2), copy);
    EXPECT_EQ(copy->GetName(), "LineSeries3");
    EXPECT_EQ(copy->GetTypePoints(), tpStar);
    EXPECT_EQ(copy->GetCount(), 0);
    try {
        // A chart title is not a line series, so Assign throws with the target class named.
        Series->Assign(Chart->Title());
        ADD_FAILURE();
    } catch (const EAssignError& e) {
        EXPECT_STREQ(e.what(), "Can'not assign to TKvLineSeries");
    }
}

}  // namespace

}  // namespace KvcTest

// The horizon of the scene preparation: projection, the raise of segments
// into whole and partial columns, the intervals of partly covered columns,
// the two-closing delay of the tests and the square and object tests.
#include <gtest/gtest.h>

#include <cfloat>

#include "lib/World/horizonBuffer.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace horizonbuffertest {

using Projected = HorizonBuffer::Projected;

// The camera at the origin looking along +z, fields of view 0.5 (f = 0.6).
class HorizonTest : public ::testing::Test {
protected:
  HorizonTest() { horizon.SetCamera(VZero, VForward, 0.5f, 0.5f); }
  // Every column that can hide takes the height.
  void RaiseAll(float height) { horizon.RaiseSegment({-1, height}, {65, height}); }
  HorizonBuffer horizon;
};

TEST_F(HorizonTest, PointsProjectToColumns) {
  EXPECT_TRUE(HorizonBuffer::TakesPart(Vector3P(0, 0, 10)));
  EXPECT_FLOAT_EQ(HorizonBuffer::Project(Vector3P(0, 0, 10)).u, 32.0f);
  EXPECT_EQ(HorizonBuffer::ColumnOf(32.0f), 32) << "N(31.5) halves to even";
  EXPECT_FALSE(HorizonBuffer::TakesPart(Vector3P(0, 0, 0.5f)));
  EXPECT_FALSE(HorizonBuffer::TakesPart(Vector3P(11, 0, 10)));
  const Vector3P left(-10, 5, 10);
  ASSERT_TRUE(HorizonBuffer::TakesPart(left));
  EXPECT_FLOAT_EQ(HorizonBuffer::Project(left).u, 0.0f);
  EXPECT_EQ(HorizonBuffer::ColumnOf(0.0f), 0);
  // The world maps into horizon space divided across by f.
  const Vector3P h = horizon.ToHorizon(Vector3P(3, 2, 10));
  EXPECT_NEAR(h.X(), 5.0f, 1e-5f);
  EXPECT_NEAR(h.Y(), 2.0f, 1e-5f);
  EXPECT_NEAR(h.Z(), 10.0f, 1e-5f);
}

TEST_F(HorizonTest, ASegmentRaisesWholeColumnsAndRecordsThePartialOnes) {
  horizon.RaiseSegment({10.2f, 0.5f}, {14.7f, 0.5f});
  for (int i = 11; i <= 13; ++i) EXPECT_FLOAT_EQ(horizon.CurrentValue(i), 0.5f) << i;
  EXPECT_EQ(horizon.CurrentValue(10), -FLT_MAX);
  EXPECT_EQ(horizon.CurrentValue(14), -FLT_MAX);
  ASSERT_EQ(horizon.IntervalCount(10), 1);
  ASSERT_EQ(horizon.IntervalCount(14), 1);
  const HorizonBuffer::Interval &first = horizon.IntervalAt(10, 0), &last = horizon.IntervalAt(14, 0);
  EXPECT_NEAR(first.from, 0.1999f, 1e-5f);
  EXPECT_FLOAT_EQ(first.to, 1.0f);
  EXPECT_FLOAT_EQ(first.height, 0.5f);
  EXPECT_EQ(first.line, 0);
  EXPECT_FLOAT_EQ(last.from, 0.0f);
  EXPECT_NEAR(last.to, 0.7001f, 1e-5f);
  EXPECT_FLOAT_EQ(last.height, 0.5f);

  // Ends at the same u raise nothing.
  HorizonBuffer same;
  same.RaiseSegment({20.5f, 3}, {20.5f, 1});
  for (int i = 0; i < HorizonBuffer::Columns; ++i) EXPECT_EQ(same.CurrentValue(i), -FLT_MAX) << i;
  EXPECT_EQ(same.IntervalCount(20), 0);

  // Ends below the lowest column raise nothing.
  HorizonBuffer low;
  low.RaiseSegment({-1, 1}, {65, 1});
  low.NextRow();
  ASSERT_FLOAT_EQ(low.Lowest(), 1.0f);
  low.RaiseSegment({10.2f, 0.5f}, {14.7f, 0.5f});
  EXPECT_EQ(low.IntervalCount(10), 0);
  EXPECT_FLOAT_EQ(low.CurrentValue(12), 1.0f);
}

TEST_F(HorizonTest, IntervalsThatSpanAColumnRaiseItAtTheClosing) {
  struct Case {
    const char *what;
    bool secondPart;
    float value;
  };
  for (const Case &c : {Case{"only the right part", false, -FLT_MAX}, Case{"both parts", true, 0.4f}}) {
    SCOPED_TRACE(c.what);
    HorizonBuffer buffer;
    buffer.RaiseSegment({10.2f, 0.5f}, {14.7f, 0.5f});
    if (c.secondPart) buffer.RaiseSegment({10.0001f, 0.4f}, {10.2999f, 0.4f});
    buffer.NextRow();
    EXPECT_EQ(buffer.CurrentValue(10), c.value) << "the lowest height along the way";
  }

  // A column holds at most nine intervals.
  for (int i = 0; i < 10; ++i) horizon.RaiseSegment({5.05f + 0.09f * i, 0.3f}, {5.1f + 0.09f * i, 0.3f});
  EXPECT_EQ(horizon.IntervalCount(5), 9);
}

TEST_F(HorizonTest, ARaiseIsSeenTwoClosingsLater) {
  horizon.RaiseSegment({31.5f, 0.5f}, {33.5f, 0.5f});
  ASSERT_FLOAT_EQ(horizon.CurrentValue(32), 0.5f);
  const Vector3P point(0, 4, 10);
  ASSERT_EQ(HorizonBuffer::ColumnOf(HorizonBuffer::Project(point).u), 32);
  EXPECT_FALSE(horizon.IsPointHidden(HorizonBuffer::Project(point)));
  horizon.NextRow();
  EXPECT_FALSE(horizon.IsPointHidden(HorizonBuffer::Project(point))) << "one closing";
  horizon.NextRow();
  EXPECT_TRUE(horizon.IsPointHidden(HorizonBuffer::Project(point))) << "two closings";

  // The leftmost column hides nothing, however high everything is.
  HorizonBuffer high;
  for (int row = 0; row < 3; ++row) {
    high.RaiseSegment({-5, 100}, {70, 100});
    EXPECT_FALSE(high.IsPointHidden({0.3f, -50}));
    high.NextRow();
  }
  EXPECT_TRUE(high.IsPointHidden({1.3f, -50}));
  EXPECT_FALSE(high.IsPointHidden({0.3f, -50}));
}

TEST_F(HorizonTest, SquaresAndObjectsAreHiddenOnlyWhenWhollyBelowTheHorizon) {
  RaiseAll(0.2f);
  horizon.RaiseSegment({10, 1}, {54, 1});
  horizon.NextRow();
  horizon.NextRow();
  ASSERT_FLOAT_EQ(horizon.PreviousLowest(), 0.2f);
  struct Case {
    const char *what;
    Vector3P minCorner, maxCorner;
    bool hidden;
  };
  const Case cases[] = {
      {"below covered columns", Vector3P(-3, 0, 10), Vector3P(3, 5, 20), true},
      {"a corner outside the planes", Vector3P(-3, 0, 10), Vector3P(8, 5, 20), false},
      {"a corner over a low column", Vector3P(-3, 0, 10), Vector3P(5.25f, 5, 20), false},
      {"above the covered columns", Vector3P(-3, 0, 10), Vector3P(3, 12, 20), false},
  };
  for (const Case &c : cases) EXPECT_EQ(horizon.IsSquareHidden(c.minCorner, c.maxCorner), c.hidden) << c.what;

  // An object needs its position and its box's top hidden.
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<entitytest::OpenEntity> object = new entitytest::OpenEntity(nullptr, type);
  object->Move(Vector3P(0, 1, 15));
  EXPECT_TRUE(horizon.IsObjectHidden(*object, Vector3P(-1, 0, 14), Vector3P(1, 5, 16), 63));
  EXPECT_FALSE(horizon.IsObjectHidden(*object, Vector3P(-1, 0, 14), Vector3P(1, 20, 16), 63)) << "a tall box";
  object->Move(Vector3P(0, 20, 15));
  EXPECT_FALSE(horizon.IsObjectHidden(*object, Vector3P(-1, 0, 14), Vector3P(1, 5, 16), 63)) << "its position shows";
}

TEST_F(HorizonTest, EdgesAreClippedToTheView) {
  // An edge from behind the camera to far ahead raises the columns it
  // crosses in front, clipped at z = 1.
  horizon.AddEdge(Vector3P(0, 0.5f, -5), Vector3P(0, 0.5f, 10));
  EXPECT_EQ(horizon.CurrentValue(32), -FLT_MAX) << "seen end on: a single u";
  horizon.AddEdge(Vector3P(-20, 5, 10), Vector3P(20, 5, 10));
  for (int i = 1; i < HorizonBuffer::Columns; ++i) EXPECT_FLOAT_EQ(horizon.CurrentValue(i), 0.5f) << i;
  // Wholly outside one plane: nothing.
  HorizonBuffer outside;
  const Vector3P line[] = {Vector3P(-5, 3, 0.5f), Vector3P(5, 3, 0.5f)};
  outside.AddTerrainLine(line, 2);
  for (int i = 0; i < HorizonBuffer::Columns; ++i) EXPECT_EQ(outside.CurrentValue(i), -FLT_MAX) << i;
}

} // namespace horizonbuffertest

// Rain drops on the ground: when they are drawn, where, how they fade over
// their cycle and with distance, and the records and the one draw call
// they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "tests/lib/Clutter/clutterDrawFixtures.hpp"

namespace clutter_rain_test {

using clutterdrawtest::ClutterBatch;

// A landscape whose rain density the test sets.
class RainyLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // Read on each draw, so a test can change the density between two calls of Draw.
  float GetRainDensity() const override { return rain; }
  float rain = 1;
};

class RainClock : public banktest::FrameLines {
public:
  int32_t AppTimeMs() override { return now; }
  int32_t now = 100000;
};

// The drawing landscape of the clutter tests with a slope of 0.2 along x
// (no sea above it), the rain-drop model and its recording object.
class ClutterRainTest : public clutterdrawtest::ClutterDrawTest {
protected:
  // The base class has already set up a landscape, and this body replaces it. The old one loses
  // its world pointer first; size, world, sea and heights are then set again on the new one. The
  // raw pointer is taken before the move and stays valid because scope owns the object from then
  // on.
  ClutterRainTest() {
    LandscapeTestAccess::ClutterTypes(land()).Clear();
    LandscapeTestAccess::SetWorld(land(), nullptr);
    auto rainy = std::make_unique<RainyLandscape>(GEngine, nullptr, true);
    rainy_ = rainy.get();
    scope.landscape = std::move(rainy);
    EXPECT_TRUE(land().SetDimensions(4, 4, 16, 16, 50));
    LandscapeTestAccess::SetWorld(land(), &world);
    LandscapeTestAccess::SetSeaLevel(land(), -100);
    // Sixteen cells need seventeen rows of corners, hence the inclusive bounds. Corners are 12.5 m
    // apart, so the height at x metres is 0.2 x.
    for (int z = 0; z <= 16; ++z)
      for (int x = 0; x <= 16; ++x) land().SetHeight(x, z, 0.2f * 12.5f * float(x));
    drop = new clutterdrawtest::RecordingClutter(model, batches);
    LandscapeTestAccess::SetRainModel(land(), model, drop);
    // The ground at x = 75 is 15 m high, so the camera stands 1 m above it. The rectangle reaches
    // 15 cells to each side, more than the 10 m of the drops, so distance and not the rectangle
    // limits them.
    scene.Look(Vector3P(75, 16, 60), Vector3P(0, -0.3f, 1));
    scene.rectangle = GridRect{60, 45, 90, 75};
    scene.lightFactor = 0.7f;
  }
  ~ClutterRainTest() override { LandscapeTestAccess::SetRainModel(land(), nullptr, nullptr); }

  // Empties the recorder first, so the result holds the batches of this one draw.
  std::vector<ClutterBatch> Draw() {
    batches.byJob.clear();
    land().DrawRainDrops(scene);
    return batches.All();
  }
  // The drop cycle of cell (x, z) at the clock's time: h - m.
  float Phase(int x, int z) const {
    const int32_t seed = MortonCode6(x, z);
    const float t0 = float(clock.now) * 0.001f - HashRandom(seed + 3) * 10;
    const float h = (HashRandom(seed + 5) * 5 + 3) * t0;
    return h - float(RoundToInt(h - 0.5f));
  }
  // Sets the clock to the millisecond after now at which cell (x, z) is
  // nearest the phase.
  void SeekPhase(int x, int z, float phase) {
    // Phase reads the clock, so the clock is moved for each try and put back. The starting error
    // of 2 is larger than any real one, so the first try is always taken, and later ties keep the
    // earlier time.
    int32_t best = clock.now;
    float bestError = 2;
    for (int32_t t = clock.now; t < clock.now + 2000; ++t) {
      const int32_t saved = clock.now;
      clock.now = t;
      const float error = std::fabs(Phase(x, z) - phase);
      clock.now = saved;
      if (error < bestError) bestError = error, best = t;
    }
    clock.now = best;
  }

  RainClock clock;
  RainyLandscape *rainy_ = nullptr;
  Ref<Object> drop;
};

TEST_F(ClutterRainTest, DrawsFromADensityOf00625WithAModelThatHasLevels) {
  struct Case {
    float rain;
    bool drawn;
  };
  for (const Case &c : {Case{0.0625f, true}, Case{0.06f, false}, Case{1, true}}) {
    rainy_->rain = c.rain;
    const std::vector<ClutterBatch> drawn = Draw();
    // No batch and a batch without records both count as not drawn.
    EXPECT_EQ(!drawn.empty() && drawn[0].count > 0, c.drawn) << c.rain;
  }
  Ref<LODShapeWithShadow> empty = GShapes().New("data\\none.p3d");
  ASSERT_EQ(empty->NLevels(), 0);
  LandscapeTestAccess::SetRainModel(land(), empty, drop);
  rainy_->rain = 1;
  EXPECT_TRUE(Draw().empty());
}

TEST_F(ClutterRainTest, OneCallOfDropsWithin10MetresAndTheirRecords) {
  // Requests made during setup are dropped, so the single one expected below belongs to this draw.
  engine().requested.clear();
  scene.lightsAsked.clear();
  const std::vector<ClutterBatch> drawn = Draw();
  ASSERT_EQ(drawn.size(), 1u);
  const ClutterBatch &call = drawn[0];
  EXPECT_EQ(call.worker, -1);
  EXPECT_EQ(call.level, 0);
  EXPECT_EQ(call.clipFlags, 63u);
  EXPECT_EQ(call.distance2, 0);
  EXPECT_EQ(call.limit, FLT_MAX);
  EXPECT_EQ(call.lights, &scene.lights);
  EXPECT_EQ(scene.lightsAsked, (std::vector<std::pair<float, float>>{{75, 60}}));
  ASSERT_EQ(scene.rectangleAsked.back(), std::make_pair(10.0f, 1.0f));
  ASSERT_EQ(engine().requested.size(), 1u);
  EXPECT_EQ(engine().requested[0], std::make_pair(static_cast<const Shape *>(model->LevelShape(0)), 3));

  const Vector3P camera = scene.GetCameraPosition();
  // Guards the loop below against passing with few or no records.
  ASSERT_GT(call.count, 20);
  std::vector<std::pair<int, int>> cells;
  for (const ObjectInstanceInfo &record : call.records) {
    const Vector3P p = record.transform.Position();
    // This is the full distance including height, while the cell check below is horizontal and
    // allows 11 m to the cell's centre.
    EXPECT_LT(p.Distance2(camera), 100.0f);
    const int x = int(std::floor(p.X())), z = int(std::floor(p.Z()));
    const float cx = float(x) + 0.5f - camera.X(), cz = float(z) + 0.5f - camera.Z();
    EXPECT_LE(cx * cx + cz * cz, 121.0f);
    cells.push_back({x, z});
    EXPECT_NEAR(p.Y(), 0.2f * p.X() + 0.001f, 1e-3f) << "on the ground";
    // The up column is the slope's normal times the scale times 3.
    const Matrix3P &o = record.transform.Orientation();
    const Vector3P up = o.DirectionUp();
    EXPECT_FLOAT_EQ(up.X() / up.Y(), -0.2f);
    EXPECT_EQ(up.Z(), 0.0f);
    EXPECT_GE(up.Y(), 1.5f);
    EXPECT_LE(up.Y(), 3.0f);
    EXPECT_NEAR(o.Direction().DotProduct(up), 0, 1e-4f);
    // The forward column is as long as the y of up, not as up itself, which is longer by the
    // factor sqrt(1.04) on this slope.
    EXPECT_NEAR(o.Direction().Size(), up.Y(), 1e-4f);
    EXPECT_EQ(record.color.r, 1);
    EXPECT_EQ(record.color.g, 1);
    EXPECT_EQ(record.color.b, 1);
    // Fainter drops get no record at all, which is why a drop at either end of its cycle is
    // missing from the batch.
    EXPECT_GE(record.color.a, 0.01f);
    EXPECT_EQ(record.shadowIntensity, 0.7f);
    EXPECT_EQ(record.object, nullptr);
    EXPECT_EQ(record.stateObject, nullptr);
  }
  std::sort(cells.begin(), cells.end());
  // Equal cells are neighbours after sorting, so one pass finds a repeat.
  EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "one drop a cell";

  // The same cells, time and density give the same drops.
  const std::vector<ClutterBatch> again = Draw();
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again[0].count, call.count);
  for (int i = 0; i < call.count; ++i) {
    EXPECT_EQ(again[0].records[size_t(i)].transform.Position(), call.records[size_t(i)].transform.Position());
    EXPECT_EQ(again[0].records[size_t(i)].color.a, call.records[size_t(i)].color.a);
  }
}

TEST_F(ClutterRainTest, WithoutLightsAtTheCameraTheCallGetsAnEmptyList) {
  // The scene's list gets an entry on purpose: an empty list in the call then proves that the
  // scene's own list was not passed on.
  scene.noLights = true;
  scene.lights.Add(Ref<Light>());
  const std::vector<ClutterBatch> drawn = Draw();
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_NE(drawn[0].lights, nullptr);
  EXPECT_EQ(drawn[0].lights->Size(), 0);
}

TEST_F(ClutterRainTest, DropsShowUpFadeInAndOutAndFadeWithDistance) {
  // One cell under the camera and one about 7 m away.
  struct Case {
    int x, z;
  };
  for (const Case &cell : {Case{75, 61}, Case{75, 67}}) {
    // A rectangle of one cell leaves at most one drop, so record 0 is the drop under test.
    scene.rectangle = GridRect{cell.x, cell.z, cell.x, cell.z};
    const float intensity = 0.8f;
    for (float phase : {0.0f, 1.0f}) {
      SeekPhase(cell.x, cell.z, phase);
      const std::vector<ClutterBatch> drawn = Draw();
      EXPECT_TRUE(drawn.empty() || drawn[0].count == 0) << phase;
    }
    SeekPhase(cell.x, cell.z, 0.5f);
    const std::vector<ClutterBatch> drawn = Draw();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].count, 1);
    const float distance = drawn[0].records[0].transform.Position().Distance(scene.GetCameraPosition());
    // The fade is 0 up to 5 m and 1 at 10 m. At 7 m it is 0.4, so a drop at mid-cycle gets alpha
    // 0.6 * 0.8 = 0.48.
    const float fade = std::clamp(distance * 0.2f - 1, 0.0f, 1.0f);
    // A triangle over the cycle: phase 0 and 1 give 0, 0.25 gives 0.5 and 0.5 gives 1. A value
    // above 0.98 means the clock was set within 0.01 of mid-cycle.
    const float cycle = 1 - std::fabs(1 - Phase(cell.x, cell.z) * 2);
    EXPECT_GT(cycle, 0.98f);
    EXPECT_NEAR(drawn[0].records[0].color.a, cycle * (1 - fade) * intensity, 1e-5f) << distance;
    if (cell.z == 67) {
      EXPECT_GT(distance, 5.0f);
      EXPECT_LT(drawn[0].records[0].color.a, 0.8f * intensity);
    }
  }
}

} // namespace clutter_rain_test

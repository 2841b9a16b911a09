// The scene's shadows: the light factor of the landscape shadow map at a
// position, and the flushes that reach the shadow cache and the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "El/Math/fastScalar.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Scene/shadowFixtures.hpp"

namespace sceneshadowtest {

// Every ray meets the same depth, or a depth made from its start.
class DepthRays : public LandRayQueries {
public:
  float SunRayObstruction(const Landscape &, const Vector3P &start, const Vector3P &, float, float, float,
                          const TerrainCache *) const override {
    if (!varied) return depth;
    // The depth depends only on the whole metres of the start, so the same ray gets the same
    // answer on each run. The step through int32_t is needed because converting a negative float
    // straight to unsigned is undefined.
    const uint32_t h = (uint32_t(int32_t(start.X())) * 73856093u) ^ (uint32_t(int32_t(start.Z())) * 19349663u);
    // The remainder is 0 to 8000, so depths run from -3 to 5: 5500 gives 2.5. That covers both
    // ends of the shadow ramp.
    return float(h % 8001) / 1000.0f - 3.0f;
  }
  float depth = 0;
  bool varied = false;
};

// A scene on a flat landscape of 64 squares of 50 m over 256 terrain
// vertices (a terrain grid of 12.5 m), whose sun rays the test answers.
class SceneShadowTest : public ::testing::Test {
protected:
  SceneShadowTest() : _previousScene(GScene), _previousLandscape(GLandscape) {
    scene = std::make_unique<Scene>();
    auto *land = new Landscape(GEngine, nullptr, true);
    // The check is an EXPECT because the fatal ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(land->SetDimensions(64, 64, 256, 256, 50));
    auto queries = std::make_unique<DepthRays>();
    // The landscape takes ownership of the queries below; this plain pointer lets a test change
    // the depth later and is good only while the landscape lives.
    rays = queries.get();
    land->SetRayQueries(std::move(queries));
    scene->SetLandscape(GEngine, land, "", "");
    landscape = land;
    GLandscape = land;
    GScene = scene.get();
  }
  ~SceneShadowTest() override {
    // The scene goes first, while both globals still point at this fixture's objects and the
    // engine in the scope still exists.
    scene.reset();
    GScene = _previousScene;
    GLandscape = _previousLandscape;
  }
  // Fills the map around the camera (the origin) with the rays' depths.
  void FillMap() {
    // The old depths are dropped first, so that a second fill in one test takes up the changed ray
    // depth.
    scene->ResetLandShadow();
    scene->UpdateLandShadowMap(GridRect{0, 0, 10, 10}, true);
  }

  banktest::FrameLines frame;
  scenetest::SceneScope scope;
  std::unique_ptr<Scene> scene;
  Landscape *landscape = nullptr;
  DepthRays *rays = nullptr;

private:
  AbstractScene *_previousScene;
  Landscape *_previousLandscape;
};

TEST_F(SceneShadowTest, TheLightFactorRunsFromFullLightToAFifthOverAFifthOfTheTerrainGrid) {
  ASSERT_FLOAT_EQ(landscape->GetTerrainGrid(), 12.5f);
  const struct {
    // Light falls from 1 to 0.2 as the depth goes from 0 to 2.5, a fifth of 12.5. Depth 1.25 gives
    // 1 - 0.8 * 0.5 = 0.6. Height above the ground is taken off the depth: 2.25 at 1 m is again
    // 1.25, and 0.5 at 1 m is back in full light.
    float depth, height, factor;
  } cases[] = {
      {1.25f, 0, 0.6f}, {0, 0, 1},      {-1, 0, 1},       {-10, 0, 1},     {2.5f, 0, 0.2f},
      {4, 0, 0.2f},     {2.25f, 1, 0.6f}, {0.5f, 1, 1}, {-0.5f, 1, 1},
  };
  for (const auto &c : cases) {
    rays->depth = c.depth;
    FillMap();
    EXPECT_FLOAT_EQ(scene->GetLandShadowDepth(3, 4), c.depth);
    EXPECT_NEAR(scene->GetLandShadow(Vector3P(160, c.height, 180)), c.factor, 1e-6f)
        << c.depth << " at " << c.height << " m";
  }
}

TEST_F(SceneShadowTest, TheFactorStaysWithinItsRangeOverAnUnevenMap) {
  rays->varied = true;
  FillMap();
  std::mt19937 random(7);
  // The points reach past both sides of the 500 m that FillMap covers, so the range must hold
  // outside the filled squares too.
  std::uniform_real_distribution<float> along(-200, 1200), up(-5, 5);
  for (int i = 0; i < 2000; ++i) {
    const Vector3P p(along(random), up(random), along(random));
    const float factor = scene->GetLandShadow(p);
    ASSERT_GE(factor, 0.2f);
    ASSERT_LE(factor, 1.0f);
    // The same bits as the clamped line of the depth.
    float v = scene->InterpolateLandShadowDepth(p.X() / 50, p.Z() / 50);
    // Height counts only where there is shadow. Without the condition, a depth of -1 at a point 2
    // m below the ground would become 1 and darken a lit place.
    if (v > 0) v -= p.Y() - landscape->SurfaceY(p.X(), p.Z());
    ASSERT_EQ(factor, InterpolateClamped(v, 0, 2.5f, 1, 0.2f)) << v;
  }
  // The ends exactly.
  for (float depth : {2.5f, 0.0f}) {
    rays->varied = false;
    rays->depth = depth;
    FillMap();
    // Both ends are compared exactly, since a rounding error would leave lit ground slightly dark.
    EXPECT_EQ(scene->GetLandShadow(Vector3P(160, landscape->SurfaceY(160, 180), 180)), depth > 0 ? 0.2f : 1.0f);
  }
}

TEST_F(SceneShadowTest, AnEmptyMapGivesFullLight) {
  EXPECT_EQ(scene->GetLandShadowDepth(3, 4), 0.0f);
  EXPECT_EQ(scene->InterpolateLandShadowDepth(3.5f, 4.5f), 0.0f);
  EXPECT_EQ(scene->GetLandShadow(Vector3P(160, 0, 180)), 1.0f);
}

TEST_F(SceneShadowTest, FlushingTheLandscapesCachesClearsTheShadowCacheAndTheMap) {
  Ref<LODShapeWithShadow> model = shadowtest::OnSurfaceModel({1});
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{-1, ObjectId()});
  // An entry must exist first, or the empty cache checked below would prove nothing.
  ASSERT_TRUE(scene->GetShadowCache().GetShadow(object, 0));
  rays->depth = 1;
  FillMap();
  ASSERT_FALSE(scene->GetLandShadowMap()->IsEmpty());

  landscape->ResetAllCaches();
  EXPECT_TRUE(scene->GetShadowCache().Entries().Empty());
  // The object holds its own pointer to the shadow data, so the flush has to clear that as well as
  // the cache.
  EXPECT_EQ(object->GetShadowData(), nullptr);
  EXPECT_TRUE(scene->GetLandShadowMap()->IsEmpty());
  EXPECT_EQ(scene->GetLandShadowDepth(3, 4), 0.0f);
}

TEST_F(SceneShadowTest, HandingTheLightingToTheEngineCleansTheShadowCacheUp) {
  Ref<LODShapeWithShadow> model = shadowtest::OnSurfaceModel({1});
  Ref<Object> gone = new ObjectPlain(model, CreateObjectId{-1, ObjectId()});
  Ref<Object> kept = new ObjectPlain(model, CreateObjectId{-1, ObjectId()});
  ASSERT_TRUE(scene->GetShadowCache().GetShadow(gone, 0));
  ASSERT_TRUE(scene->GetShadowCache().GetShadow(kept, 0));
  // Gone without telling the scene: its entry is left behind.
  GScene = nullptr;
  gone = Ref<Object>();
  GScene = scene.get();
  ASSERT_EQ(scene->GetShadowCache().Entries().CountUpTo(2), 2);

  // Only the entry of the lost object goes; the object that is still alive keeps its shadow.
  scene->SetEngineLighting();
  EXPECT_EQ(scene->GetShadowCache().Entries().CountUpTo(2), 1);
  EXPECT_NE(kept->GetShadow(0), nullptr);
}

TEST_F(SceneShadowTest, AnObjectThatGoesLeavesNothingInTheScenesCache) {
  Ref<LODShapeWithShadow> model = shadowtest::OnSurfaceModel({1, 1});
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{-1, ObjectId()});
  for (int level : {0, 1}) ASSERT_TRUE(scene->GetShadowCache().GetShadow(object, level));
  // Here the global scene is set, so dropping the last reference removes the entries of both
  // levels at once, with no clean-up call.
  object = Ref<Object>();
  EXPECT_TRUE(scene->GetShadowCache().Entries().Empty());
  // The memory count must return to zero along with the entries.
  EXPECT_EQ(scene->GetShadowCache().MemoryControlled(), 0u);
}

} // namespace sceneshadowtest

/*
 * Checks the values a scene hands its engine through GetEngineProperties: fade ranges, terrain and
 * sky data, wave parameters and camera pointers. The fixture builds a scene over a landscape stub,
 * and the tests change globals or landscape settings, query the properties object and compare the
 * results. GViewDistance2, GLandscape and the global time are shared by the whole process, so
 * whatever sets them must put them back or clear them before the next test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Scene/shadowFixtures.hpp"

namespace enginepropertiestest {

// A landscape that records the sun heights its sky colours are asked for.
struct SkyLandscape : Landscape {
  SkyLandscape() : Landscape(GEngine, nullptr, true) {}
  void GetSkyColors(float sunHeight, Color &a, Color &b) const override {
    heights.push_back(sunHeight);
    a = Color(0.1f, 0.2f, 0.3f, 1), b = Color(0.4f, 0.5f, 0.6f, 1);
  }
  // Mutable because the const GetSkyColors override appends to it.
  mutable std::vector<float> heights;
};

class EnginePropertiesTest : public ::testing::Test {
protected:
  // The old view distance is saved here, before a test body can overwrite it.
  EnginePropertiesTest() : _view2(GViewDistance2) {
    scene = std::make_unique<Scene>();
    land = new SkyLandscape;
    scene->SetLandscape(GEngine, land, "", "");
    LandscapeTestAccess::SetSeaLevel(*land, 2.5f);
    GLandscape = land; // as the world sets it
  }
  ~EnginePropertiesTest() override {
    GViewDistance2 = _view2;
    GLandscape = nullptr;
  }
  EngineSceneProperties &Properties() { return *scene->GetEngineProperties(); }

  // Declared before the scene so that it is built first and destroyed last; the constructor body
  // already passes GEngine on.
  scenetest::SceneScope scope;
  std::unique_ptr<Scene> scene;
  // A plain pointer for reaching the stub's own members; the fixture never deletes through it.
  SkyLandscape *land;

private:
  float _view2;
};

TEST_F(EnginePropertiesTest, FadeRangesHoldTheEndsThenTheInverseWidths) {
  struct Case {
    float view2, clutter;
    float record[8];
  };
  // An end less its width gives the start: 1000 - 600 = 400, but 3000 - 2400 = 600, so the start
  // does not grow in proportion to the view distance.
  const Case cases[] = {
      {1000, 100, {60, 1000, 100, 0, 1.0f / 40, 1.0f / 600, 1.0f / 70, 0}},
      {3000, 100, {60, 3000, 100, 0, 1.0f / 40, 1.0f / 2400, 1.0f / 70, 0}},
  };
  for (const Case &c : cases) {
    GViewDistance2 = c.view2;
    LandscapeTestAccess::SetClutterDist(*land, c.clutter);
    float record[8];
    Properties().GetDistanceRanges(record);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(record[i], c.record[i]) << c.view2 << " element " << i;
  }
  // Without clutter its ranges are empty: inverse widths 0, never infinite.
  LandscapeTestAccess::SetClutterDist(*land, 0);
  float record[8];
  Properties().GetDistanceRanges(record);
  EXPECT_EQ(record[4], 0.0f);
  EXPECT_EQ(record[6], 0.0f);
}

TEST_F(EnginePropertiesTest, LandscapeAnswers) {
  // The plain sea level even with waves on.
  scope.engine->drawsWaves = true;
  EXPECT_EQ(Properties().GetSeaLevel(), 2.5f);
  // Terrain levels: the bias less 11, the last level, 0, 0.
  float info[4];
  Properties().GetTerrainLodInfo(info);
  EXPECT_FLOAT_EQ(info[0], land->GetTerrainLodBias());
  EXPECT_FLOAT_EQ(info[0], land->GetTerrainLodBiasSetting() - 11);
  EXPECT_FLOAT_EQ(info[1], land->GetLandCache()->GetMaxTerrainLod());
  EXPECT_EQ(info[2], 0.0f);
  EXPECT_EQ(info[3], 0.0f);
  // Sky colours at the height of the sun: -D.y of the light's sun direction.
  scene->MainLight()->SetSunDirection(Vector3P(0, -0.6f, 0.8f));
  Color a, b;
  Properties().GetSkyColors(a, b);
  // Stops the test before heights[0] is read from an empty list, and also proves that one query
  // asks the landscape just once.
  ASSERT_EQ(land->heights.size(), 1u);
  EXPECT_FLOAT_EQ(land->heights[0], 0.6f);
  EXPECT_EQ(a, Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(b, Color(0.4f, 0.5f, 0.6f, 1));
  // The satellite tile side as a float.
  int offset = 0;
  EXPECT_EQ(Properties().GetSatelliteGrid(), float(land->GetLandCache()->GetSatelliteGrid(offset)));
  // The waves forward to the landscape.
  float x = 0, z = 0, amplitude = -1;
  Properties().GetSeaWaveParams(x, z, amplitude);
  EXPECT_FLOAT_EQ(x, 0.04f);
  EXPECT_FLOAT_EQ(z, 0.02f);
  EXPECT_FLOAT_EQ(amplitude, land->GetWaves() * 0.5f);
  const int32_t time = Glob().time;
  // At 6250 the offset is 6250 * 0.0002 = 1.25; the expected 1250 * 0.0002 = 0.25 shows that the
  // whole turn is dropped.
  Glob().time = 6250;
  Matrix4P frame = MIdentity, l0 = MIdentity, l1 = MIdentity, l2 = MIdentity;
  Properties().GetSeaWaveMatrices(frame, l0, l1, l2);
  Glob().time = time;
  EXPECT_EQ(frame.Get(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(frame.Position().X(), 1250 * 0.0002f);
}

TEST_F(EnginePropertiesTest, CameraAnswersPointIntoTheScenesCamera) {
  // Compares addresses, so a copy holding equal values would fail.
  EXPECT_EQ(Properties().GetCameraPosition(), &scene->GetCamera()->Position());
  EXPECT_EQ(Properties().GetCameraProjection(), &scene->GetCamera()->Projection());
}

TEST(EnginePropertiesSatellite, ATenSquareTileAnswersTen) {
  scenetest::SceneScope scope;
  Scene scene;
  auto *land = new Landscape(GEngine, nullptr, true);
  scene.SetLandscape(GEngine, land, "", "");
  LandCacheTestAccess::SetSatelliteSize(*land->GetLandCache(), 10);
  // Without the fixture, this test must set the global itself and clear it before the scene goes
  // out of scope.
  GLandscape = land;
  EXPECT_EQ(scene.GetEngineProperties()->GetSatelliteGrid(), 10.0f);
  GLandscape = nullptr;
}

} // namespace enginepropertiestest

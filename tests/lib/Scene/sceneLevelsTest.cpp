// The scene's level of a model at a distance: the level the face budget
// picks, and 127 for a model without graphical levels.
#include <gtest/gtest.h>

#include <memory>

#include "El/Common/timeManager.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenelevelstest {

Ref<Shape> LevelOfFaces(int faces) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

class SceneLevelsTest : public ::testing::Test {
protected:
  SceneLevelsTest() {
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(0.1f, 1000, 1, 1, 1000, 1000, 1);
    scene->SetCamera(camera);
    GGlobalBudget().NewFrame(0.1f);
  }
  scenetest::SceneScope scope;
  std::unique_ptr<Scene> scene;
};

TEST_F(SceneLevelsTest, NearModelsTakeFinerLevelsAndModelsWithoutLevelsNone) {
  LODShape model;
  model.AddShape(LevelOfFaces(400), 1);
  model.AddShape(LevelOfFaces(40), 2);
  model._nGraphical = 2;
  model._minMax[0] = Vector3P(-5, -5, -5);
  model._minMax[1] = Vector3P(5, 5, 5);
  EXPECT_EQ(scene->LevelFromDistance(&model, 1, 1), 0);
  EXPECT_EQ(scene->LevelFromDistance(&model, 1e8f, 1), 1);
  EXPECT_EQ(scene->ObjectLevel(&model, 1e8f), 1);
  model._nGraphical = 0;
  EXPECT_EQ(scene->LevelFromDistance(&model, 1, 1), 127);
}

} // namespace scenelevelstest

namespace scenelevelstest {

TEST(SceneMaterialLevels, BadLevelsAndMissingShapesAreReported) {
  banktest::FrameLines lines;
  LODShape model;
  model.AddShape(LevelOfFaces(4), 1);
  model._lods[1] = new ShapeRefPermanent(nullptr);
  model._resolutions[1] = 2;
  model._nLods = 2;
  EXPECT_FALSE(SelectMaterialLods(0, &model));
  EXPECT_TRUE(lines.lines.empty());
  for (int level : {127, -1, 40}) {
    lines.lines.clear();
    EXPECT_FALSE(SelectMaterialLods(level, &model));
    EXPECT_TRUE(lines.Has("Bad level for SelectMaterialLods")) << level;
  }
  lines.lines.clear();
  EXPECT_FALSE(SelectMaterialLods(1, &model));
  EXPECT_TRUE(lines.Has("Assertion failed 'shape.NotNull()'"));
}

} // namespace scenelevelstest

// The scene's level of a model at a distance: the level the face budget
// picks, and 127 for a model without graphical levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "El/Common/timeManager.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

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

namespace scenelevelstest {

Ref<LODShapeWithShadow> TriangleModel(const char *name) {
  const std::string bytes = p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()});
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  return new LODShapeWithShadow(in, name, false);
}

TEST(SceneInstancing, EntriesShareADrawOnlyOnOneModelLevelAndBlend) {
  banktest::DummyEngineScope scope;
  Ref<LODShapeWithShadow> model = TriangleModel("tri");
  Ref<LODShapeWithShadow> otherModel = TriangleModel("tri2");
  Ref<Object> a = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  Ref<Object> b = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  const DrawParameters dp;
  ASSERT_TRUE(a->CanBeInstanced(0, 100, dp));
  struct Entry {
    LODShape *shape;
    int src, dst;
    float blend;
    bool reverse;
  };
  struct Case {
    const char *what;
    Entry first, second;
    int otherLevel;
    bool share;
  };
  LODShape *m = model.GetRef();
  const Case cases[] = {
      {"no blend", {m, 0, 0, -1, false}, {m, 0, 0, -1, false}, 0, true},
      {"different levels", {m, 0, 0, -1, false}, {m, 0, 0, -1, false}, 1, false},
      {"different models", {m, 0, 0, -1, false}, {otherModel.GetRef(), 0, 0, -1, false}, 0, false},
      {"same blend, both mainly source", {m, 1, 0, 0.2f, false}, {m, 1, 0, 0.3f, false}, 0, true},
      {"same blend, one mainly target", {m, 1, 0, 0.2f, false}, {m, 1, 0, 0.7f, false}, 0, false},
      {"same blend, one reversing", {m, 1, 0, 0.2f, false}, {m, 1, 0, 0.2f, true}, 0, false},
      {"one blends", {m, 1, 0, 0.2f, false}, {m, 0, 0, -1, false}, 0, false},
  };
  for (const Case &c : cases) {
    SortObject first, second;
    first._object = a;
    second._object = b;
    for (auto [entry, spec] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
      entry->shape = spec.shape;
      entry->_srcLoaded = spec.src;
      entry->_dstLoaded = spec.dst;
      entry->blendFactor = spec.blend;
      entry->_blendReverse = spec.reverse;
      entry->distance2 = 100;
    }
    EXPECT_EQ(first.CanInstanceWith(second, 0, c.otherLevel, dp), c.share) << c.what;
  }
  GShapes().ClearCache();
}

} // namespace scenelevelstest

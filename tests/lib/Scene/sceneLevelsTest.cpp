// The scene's level of a model at a distance: the level the face budget
// picks, and 127 for a model without graphical levels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/levelFixtures.hpp"

namespace scenelevelstest {

// The level reuses one triangle of vertices 0, 1 and 2 for its faces, so two levels built here
// differ just in their face count, which is what a choice by budget compares. Marking the textures
// as ready keeps texture loading out of the result.
Ref<Shape> LevelOfFaces(int faces) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

// The members are destroyed in reverse order, so the scene goes before the scope it was built in.
// The frame starts with a budget of 0.1, unlike the later fixture, which starts with none.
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

// The same model is asked at both ends of the range. An argument of 1 gives the 400-face level 0
// and 1e8 gives the 40-face level 1. ObjectLevel has to agree with LevelFromDistance at the far
// end.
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
  // Both shapes stay in the model. Only the count of graphical levels drops to 0, so 127 follows
  // from that count and not from an empty list of levels.
  model._nGraphical = 0;
  EXPECT_EQ(scene->LevelFromDistance(&model, 1, 1), 127);
}

} // namespace scenelevelstest

namespace scenelevelstest {

// SelectMaterialLods returns false for each level asked here, so the return value can't tell the
// cases apart. The recorded lines do: none for the good level 0, a bad-level message outside the
// range, and an assertion for a level whose shape is null.
TEST(SceneMaterialLevels, BadLevelsAndMissingShapesAreReported) {
  banktest::FrameLines lines;
  LODShape model;
  model.AddShape(LevelOfFaces(4), 1);
  // The slot exists but refers to a null shape. The count of levels is raised to 2 by hand as
  // well, so that level 1 passes as a level of the model and the call gets as far as its shape.
  model._lods[1] = new ShapeRefPermanent(nullptr);
  model._resolutions[1] = 2;
  model._nLods = 2;
  EXPECT_FALSE(SelectMaterialLods(0, &model));
  EXPECT_TRUE(lines.lines.empty());
  for (int level : {127, -1, 40}) {
    // Clearing before each level keeps the message of the previous one from satisfying the check.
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

// The model is read from a file image built in memory, so no file on disk is needed. The bytes are
// a local that outlives the constructor call, which keeps the stream's memory valid while the
// model is read.
Ref<LODShapeWithShadow> TriangleModel(const char *name) {
  const std::string bytes = p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()});
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  return new LODShapeWithShadow(in, name, false);
}

// Each row changes one property of a pair that could otherwise share a draw. Blends between the
// same levels may share while both factors lie on the same side of one half: 0.2 goes with 0.3 but
// not with 0.7.
TEST(SceneInstancing, EntriesShareADrawOnlyOnOneModelLevelAndBlend) {
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<LODShapeWithShadow> model = TriangleModel("tri");
  Ref<LODShapeWithShadow> otherModel = TriangleModel("tri2");
  Ref<Object> a = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  Ref<Object> b = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  const DrawParameters dp;
  // If an object of this model could not be instanced at all, the rows expecting false would pass
  // for the wrong reason.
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
    // Both entries keep objects of the first model, even in the row with different models. That
    // row changes just the entry's shape, so the shape held by the entry is what must be compared.
    first._object = a;
    second._object = b;
    // The pairs hold pointers to the entries, so the assignments reach first and second although
    // the loop variable itself is a copy.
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
  // This runs while the engine and cache scopes are still alive, since they end at the closing
  // brace.
  GShapes().ClearCache();
}

} // namespace scenelevelstest

// ---- blending between levels, the on-surface forms and the readiness questions ----

namespace scenelevelstest {

using lodchoice::Model;

// Drops a level's vertex positions as an unloaded streamed level would.
struct SceneLevelsDropGeometry : Shape {
  // Taking the member's address through the derived class gives a pointer to a member of Shape,
  // which can be applied to a Shape that is not of the derived type. No cast of the object is
  // needed.
  static void Drop(Shape &shape) { (shape.*(&SceneLevelsDropGeometry::PositionsForLoad))().Clear(); }
};

// The scene as GScene with a camera, and the frame's budget chosen by each
// test (none by default, so that nothing loads unless a test allows it).
class SceneLevelChoiceTest : public ::testing::Test {
protected:
  // The old scene pointer is saved before the body replaces it. Messages from the set-up are
  // dropped at the end, so a test sees just those of its own calls.
  SceneLevelChoiceTest() : _previousScene(GScene) {
    scene = std::make_unique<Scene>();
    Camera camera;
    camera.SetPerspective(0.1f, 1000, 1, 1, 1000, 1000, 1);
    scene->SetCamera(camera);
    GScene = scene.get();
    GGlobalBudget().NewFrame(0);
    lines.lines.clear();
  }
  ~SceneLevelChoiceTest() override {
    // The shadow cache is emptied while this scene is still GScene. The old pointer is put back
    // before the members are destroyed, so GScene never refers to a scene that is gone.
    scene->GetShadowCache().Clear();
    GScene = _previousScene;
  }

  scenetest::SceneScope scope;
  banktest::FrameLines lines;
  std::unique_ptr<Scene> scene;

private:
  AbstractScene *_previousScene;
};

TEST_F(SceneLevelChoiceTest, LevelChangesBlendWhileTheOldLevelIsDrawable) {
  struct Case {
    const char *what;
    std::vector<int> notLoaded;
    bool blending;
    int src, dst;
    float factor;
    bool reverse;
    int wanted;
    // The values stand for source, target, start, drop and reverse, in that order, and those left
    // out are false. {1, 2, false, false, true} therefore keeps blending from 1 to 2 but turns its
    // direction.
    LevelBlendChoice expected;
  };
  // Faces 400, 200, 100, 50.
  const Case cases[] = {
      {"steady level", {}, true, 1, 1, -1, false, 1, {1, 1}},
      {"change starts a blend", {}, true, 1, 1, -1, false, 2, {1, 2, true}},
      {"change without blending jumps", {}, false, 1, 1, -1, false, 2, {2, 2}},
      {"old level gone: jump", {1}, true, 1, 1, -1, false, 2, {2, 2}},
      {"wanted not loaded: previous level stays", {2}, true, 1, 1, -1, false, 2, {1, 1}},
      {"first level of a new entry", {}, true, -1, -1, -1, false, 2, {2, 2}},
      {"blend going on", {}, true, 1, 2, 0.2f, false, 2, {1, 2}},
      {"wanted back under half: reversed", {}, true, 1, 2, 0.2f, false, 1, {1, 2, false, false, true}},
      {"wanted back past half: kept", {}, true, 1, 2, 0.7f, false, 1, {1, 2}},
      {"wanted back while reversing: kept", {}, true, 1, 2, 0.2f, true, 1, {1, 2}},
      {"wanted back not loaded: kept", {0}, true, 1, 2, 0.2f, false, 0, {1, 2}},
      {"source gone: dropped", {1}, true, 1, 2, 0.2f, false, 2, {2, 2, false, true}},
      // The target's stand-in is the usable level nearest in faces.
      {"target gone: dropped", {2}, true, 1, 2, 0.2f, false, 2, {3, 3, false, true}},
  };
  for (const Case &c : cases) {
    // A new model for each row starts with exactly the levels the row lists as missing. With no
    // budget they stay missing. For the lost target of 100 faces, level 3 is 50 faces away and
    // level 1 is 100 away, so 3 stands in.
    Model model({400, 200, 100, 50}, c.notLoaded);
    model.shape._levelBlending = c.blending;
    SortObject entry;
    entry.shape = &model.shape;
    entry._srcLoaded = c.src;
    entry._dstLoaded = c.dst;
    entry.blendFactor = c.factor;
    entry._blendReverse = c.reverse;
    entry.distance2 = 100;
    const LevelBlendChoice got = scene->ChooseBlendLevels(entry, c.wanted, true);
    EXPECT_EQ(got.source, c.expected.source) << c.what;
    EXPECT_EQ(got.target, c.expected.target) << c.what;
    EXPECT_EQ(got.start, c.expected.start) << c.what;
    EXPECT_EQ(got.drop, c.expected.drop) << c.what;
    EXPECT_EQ(got.reverse, c.expected.reverse) << c.what;
  }
  // A factor of -1 is legal for an entry that isn't blending, so the steady rows must not trigger
  // the assertion the next test expects.
  EXPECT_TRUE(lines.lines.empty());
}

// Source and target differ, so a blend is running and its factor has to be 0 or more. The broken
// factor is reported, yet the levels come back unchanged.
TEST_F(SceneLevelChoiceTest, RunningBlendWithNegativeFactorIsReported) {
  Model model({400, 200});
  SortObject entry;
  entry.shape = &model.shape;
  entry._srcLoaded = 0;
  entry._dstLoaded = 1;
  entry.blendFactor = -1;
  const LevelBlendChoice got = scene->ChooseBlendLevels(entry, 1, true);
  EXPECT_TRUE(lines.Has("Assertion failed 'so.blendFactor >= 0.0f'"));
  EXPECT_EQ(got.source, 0);
  EXPECT_EQ(got.target, 1);
}

TEST_F(SceneLevelChoiceTest, OnSurfaceLevelsKeepUsableCachedCopies) {
  // Faces 250, 200, 100; the object gets a fitted copy of level 1.
  Model model({250, 200, 100});
  // The copy of level 1 can be fitted just while that level is loaded. This second model supplies
  // an unloaded reference to swap in afterwards.
  Model unloaded({250, 200, 100}, {1});
  Ref<Object> object = new ObjectPlain(model.model, CreateObjectId{1, ObjectId()});
  Ref<Shape> copy = scene->GetShadowCache().GetShadow(object, 1);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(object->GetShadow(1)->IsReady());
  // Now level 1 leaves memory: only the cached copy keeps it.
  model.shape._lods[1] = unloaded.refs[1];
  // Without an object the cached copy can't be considered. Level 0 is 50 faces from the missing
  // level and level 2 is 100, so level 0 is taken.
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false), 0);
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false, nullptr), 0);
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false, object), 1);

  SortObject entry;
  entry._object = object;
  entry.shape = &model.shape;
  entry._srcLoaded = entry._dstLoaded = 1;
  entry.distance2 = 100;
  LevelBlendChoice got = scene->ChooseOnSurfaceBlendLevels(entry, 1, true);
  EXPECT_EQ(got.source, 1);
  EXPECT_EQ(got.target, 1);
  // A copy that lost its geometry no longer counts: the nearest loaded
  // level by faces takes over.
  SceneLevelsDropGeometry::Drop(*copy);
  // The object still has its cached copy, so what changes the answer is the copy's readiness and
  // not its presence.
  ASSERT_FALSE(object->GetShadow(1)->IsReady());
  EXPECT_EQ(model.shape.UseNearestLoadedLevel(1, false, object), 0);
  got = scene->ChooseOnSurfaceBlendLevels(entry, 1, true);
  EXPECT_EQ(got.source, 0);
  EXPECT_EQ(got.target, 0);
}

TEST_F(SceneLevelChoiceTest, VertexBufferAndTextureQuestions) {
  banktest::DummyEngineScope engine;
  Model model({100, 50}, {1});
  // No budget: the unloaded level is not ready and is not asked for.
  EXPECT_FALSE(scene->IsVertexBufferReady(&model.shape, 1));
  EXPECT_EQ(model.refs[1]->requests, 0);
  // Loaded within the budget, but the level still waits for its buffer.
  GGlobalBudget().NewFrame(0.1f);
  EXPECT_FALSE(scene->IsVertexBufferReady(&model.shape, 1));
  // The request count is 1 after two questions, so the one asked without budget made no request.
  EXPECT_EQ(model.refs[1]->requests, 1);
  model.shape.LevelShape(1)->SetVertexBuffer(new lodchoice::VertexBufferOf(true));
  EXPECT_TRUE(scene->IsVertexBufferReady(&model.shape, 1));
  for (int level : {-1, 2, 40, 127}) EXPECT_FALSE(scene->IsVertexBufferReady(&model.shape, level)) << level;

  Ref<Texture> texture = engine.Bank()->Load("data\\a.paa");
  // The texture is moved from nothing loaded to exactly the measure it needs, which already counts
  // as ready.
  texture->SetLoadedMeasure(0);
  model.shape.LevelShape(0)->GetSection(0).SetTexture(texture);
  EXPECT_FALSE(scene->AreTexturesReady(&model.shape, 0, 100));
  texture->SetLoadedMeasure(texture->NeededMeasure());
  EXPECT_TRUE(scene->AreTexturesReady(&model.shape, 0, 100));
  for (int level : {-1, 2, 40, 127}) EXPECT_FALSE(scene->AreTexturesReady(&model.shape, level, 100)) << level;
}

TEST_F(SceneLevelChoiceTest, ShadowReadinessWantsTheShadowLevelAndUsableCopies) {
  // Levels 0..1 graphical, 2 the shadow-volume level, 3 the shadow-buffer
  // level; neither shadow level is loaded.
  Model model({400, 200, 60, 30}, {2, 3});
  model.shape._nGraphical = 2;
  model.shape._special[SLShadowVolume] = 2;
  model.shape._shadowVolumeCount = 1;
  model.shape._special[SLShadowBuffer] = 3;
  model.shape._shadowBufferCount = 1;
  model.shape._shadowSource = 1;
  model.shape._minMax[0] = Vector3P(-5, -5, -5);
  model.shape._minMax[1] = Vector3P(5, 5, 5);
  // Each pass puts in fresh unloaded shadow levels, because a level loaded in one pass would be
  // ready at once in the next.
  for (bool buffers : {false, true}) {
    Model fresh({400, 200, 60, 30}, {2, 3});
    model.shape._lods[2] = fresh.refs[2];
    model.shape._lods[3] = fresh.refs[3];
    scope.engine->drawsShadowBuffers = buffers;
    const int level = buffers ? 3 : 2;
    GGlobalBudget().NewFrame(0);
    EXPECT_FALSE(scene->IsShadowReady(&model.shape, 100)) << buffers;
    GGlobalBudget().NewFrame(0.1f);
    EXPECT_TRUE(scene->IsShadowReady(&model.shape, 100)) << buffers;
    EXPECT_EQ(fresh.refs[level]->requests, 1) << buffers;
    // The two shadow levels are 2 and 3, so 5 minus one gives the other. The kind of shadow the
    // engine doesn't draw must not be loaded.
    EXPECT_EQ(fresh.refs[5 - level]->requests, 0) << buffers;
    model.shape._lods[2] = model.refs[2];
    model.shape._lods[3] = model.refs[3];
  }
  // Without shadow levels nothing has to be ready.
  Model plain({400, 200});
  scope.engine->drawsShadowBuffers = false;
  EXPECT_TRUE(scene->IsShadowReady(&plain.shape, 100));

  // A fitted copy of the model that became unusable makes it not ready;
  // copies of other models do not count.
  Model other({400, 200});
  Ref<Object> object = new ObjectPlain(plain.model, CreateObjectId{1, ObjectId()});
  Ref<Object> otherObject = new ObjectPlain(other.model, CreateObjectId{2, ObjectId()});
  Ref<Shape> copy = scene->GetShadowCache().GetShadow(object, 0);
  Ref<Shape> otherCopy = scene->GetShadowCache().GetShadow(otherObject, 0);
  ASSERT_TRUE(copy && otherCopy);
  // The other model's copy is spoiled first and the answer stays true. Spoiling this model's own
  // copy then turns it false, which ties the check to the model asked about.
  SceneLevelsDropGeometry::Drop(*otherCopy);
  EXPECT_TRUE(scene->IsShadowReady(&plain.shape, 100));
  SceneLevelsDropGeometry::Drop(*copy);
  EXPECT_FALSE(scene->IsShadowReady(&plain.shape, 100));
}

} // namespace scenelevelstest

// preloadObject: whether an object's model is ready to be drawn at a
// distance. The fixture: a scene with a camera; a model whose near level
// (400 faces) is in memory with its vertex buffer, and whose far level (40
// faces, one texture) is not loaded yet and has no vertex buffer; an object
// on it that counts its animations; level references that count their
// locks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "El/Common/timeManager.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/preloadLightCommands.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace preloadobjecttest {

using objectdrawtest::CountingRef;
using objectdrawtest::PlainDrawBuffer;

// A level reference whose level the test says is loaded; every request is
// counted.
class LoadingRef : public CountingRef {
public:
  using CountingRef::CountingRef;
  bool IsLoaded() const override { return loaded; }
  bool Request(bool) override {
    ++requests;
    return loaded;
  }
  bool loaded = false;
  int requests = 0;
};

// Makes a level's vertex buffer when the test allows it.
class BufferMaker : public ShapeSceneFunctions {
public:
  bool CreateVertexBuffer(LODShape &shape, int level) override {
    ++asked;
    if (!allow) return false;
    shape.LevelShape(level)->SetVertexBuffer(new PlainDrawBuffer);
    return true;
  }
  bool allow = false;
  int asked = 0;
};

// An object that counts how often it is animated without being de-animated
// again, and whose own textures are ready when the test says so.
class CountingObject : public Object {
public:
  using Object::Object;
  void Animate(AnimationContext &, int, bool, Object *, float) override { ++animated; }
  void Deanimate(int, bool) override { --animated; }
  bool PreloadLevelTextures(int, float) const override { return ownTexturesReady; }
  int animated = 0;
  bool ownTexturesReady = true;
};

Ref<Shape> LevelOfFaces(int faces) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetTexturesReadyCached(true);
  return level;
}

class PreloadObjectTest : public ::testing::Test {
protected:
  PreloadObjectTest() : previousScene(GScene), previousFunctions(GetShapeSceneFunctions()) {
    Camera camera;
    camera.SetPerspective(0.1f, 1000, 1, 1, 1000, 1000, 1);
    scene->SetCamera(camera);
    GScene = scene.get();
    SetShapeSceneFunctions(&buffers);
    GGlobalBudget().NewFrame(0.1f);

    model = new LODShapeWithShadow;
    Ref<Shape> near = LevelOfFaces(400);
    near->SetVertexBuffer(new PlainDrawBuffer);
    model->AddShape(near, 1);
    nearRef = new LoadingRef(near);
    nearRef->loaded = true;
    model->_lods[0] = nearRef.GetRef();
    Ref<Shape> far = LevelOfFaces(40);
    texture = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
    texture->SetLoadedMeasure(1e9f);
    far->GetSection(0).SetTexture(texture);
    model->AddShape(far, 2);
    farRef = new LoadingRef(far);
    model->_lods[1] = farRef.GetRef();
    model->_nGraphical = 2;
    model->_minMax[0] = Vector3P(-5, -5, -5);
    model->_minMax[1] = Vector3P(5, 5, 5);
    object = new CountingObject(model, CreateObjectId{1, ObjectId()});
  }
  ~PreloadObjectTest() override {
    object = nullptr;
    model = nullptr;
    SetShapeSceneFunctions(previousFunctions);
    GScene = previousScene;
  }

  bool Preload(float distance, const GameValue &operand) {
    const bool ready = VehPreload(values.state.get(), GameValue(distance), operand).GetBool();
    // Whatever the answer, nothing stays locked or animated.
    EXPECT_TRUE(nearRef->locks == nearRef->unlocks && farRef->locks == farRef->unlocks);
    EXPECT_EQ(object->animated, 0);
    return ready;
  }
  bool Preload(float distance) { return Preload(distance, CreateGameObject(object)); }

  scenetest::SceneScope scope;
  gamevaluetest::ScriptValueScope values;
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  BufferMaker buffers;
  Ref<LODShapeWithShadow> model;
  Ref<LoadingRef> nearRef, farRef;
  Ref<Texture> texture;
  Ref<CountingObject> object;

private:
  AbstractScene *previousScene;
  ShapeSceneFunctions *previousFunctions;
};

// The distances of the two levels.
constexpr float Near = 1.0f, Far = 10000.0f;

TEST_F(PreloadObjectTest, ANearLevelInMemoryIsReadyAndDistancesBelowTheFloorCountAsIt) {
  EXPECT_TRUE(Preload(Near));
  EXPECT_GT(nearRef->locks, 0) << "the level was locked for the tests";
  for (float distance : {0.0f, 0.1f, -5.0f}) EXPECT_TRUE(Preload(distance)) << distance;
  // The object's own textures are the last test.
  object->ownTexturesReady = false;
  EXPECT_FALSE(Preload(0.0f));
  EXPECT_FALSE(Preload(0.1f));
  EXPECT_EQ(farRef->requests, 0) << "the far level is never wanted near";
}

TEST_F(PreloadObjectTest, AFarLevelIsAskedForUntilItsDataIsReady) {
  EXPECT_FALSE(Preload(Far)) << "not loaded";
  EXPECT_GT(farRef->requests, 0) << "its loading was asked for";
  EXPECT_EQ(farRef->locks, 0) << "a level not loaded is not locked";

  farRef->loaded = true;
  EXPECT_FALSE(Preload(Far)) << "no vertex buffer yet, and none may be made";
  EXPECT_GT(buffers.asked, 0);
  buffers.allow = true;
  texture->SetLoadedMeasure(0);
  EXPECT_FALSE(Preload(Far)) << "the texture is missing";
  EXPECT_NE(model->LevelShape(1)->GetVertexBuffer(), nullptr) << "the buffer was made on the way";
  texture->SetLoadedMeasure(1e9f);
  EXPECT_TRUE(Preload(Far));
  object->ownTexturesReady = false;
  EXPECT_FALSE(Preload(Far));
}

TEST_F(PreloadObjectTest, NothingToWaitForIsReady) {
  model->_nGraphical = 0;
  EXPECT_TRUE(Preload(Near)) << "nothing is drawn at any distance";
  model->_nGraphical = 2;
  EXPECT_TRUE(Preload(Near, CreateGameObject(nullptr)));
  EXPECT_TRUE(Preload(Near, GameValue("NoSuchType")));
  EXPECT_TRUE(Preload(std::nanf(""))) << "a distance that is no number";
  EXPECT_EQ(farRef->requests, 0);
}

} // namespace preloadobjecttest

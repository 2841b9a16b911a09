// The pass of a level by its flags and alpha, and the instancing queries
// that the frame preparation asks before anything is drawn.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace drawquerytest {

// A model of one visual level (a triangle).
Ref<LODShapeWithShadow> OneLevelModel() {
  // The bytes sit in a named local because the stream is given only a pointer and a length, so the
  // buffer has to stay alive until the model constructor has finished reading.
  const std::string bytes = p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()});
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  return new LODShapeWithShadow(in, "tri", false);
}

// An object whose levels the tests declare animated or not.
class AnimatedAnswerObject : public ObjectColored {
public:
  using ObjectColored::ObjectColored;
  int IsAnimated(int level) const override { return animated; }
  // Names Object's version explicitly, so the tests get the answer of Object itself, whatever
  // ObjectColored would say. That version is expected to take the animated state from IsAnimated,
  // which the tests set through the field below.
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override {
    return Object::CanBeInstanced(level, distance2, pars);
  }
  void AddMark() { AddHitMark(Vector3P(0, 0, 0), 1); }
  int animated = 0;
};

class HitMarkEngine : public EngineDummy {
public:
  int32_t GetMaxHitMarks() const override { return 4; }
};

class DrawQueryTest : public ::testing::Test {
protected:
  // Level 0 with the flags and the colour alpha (0..255).
  void SetLevel(uint32_t flags, uint32_t alpha) {
    // The shift puts alpha in the top byte and leaves the other channels at zero, so 240 becomes
    // 0xF0000000. An alpha above 255 would lose its upper bits.
    Shape *level = model->LevelShape(0);
    level->SetSpecial(flags);
    level->SetColors(PackedColor(alpha << 24), PackedColor(alpha << 24));
  }
  // Members are built in this order and destroyed in reverse, so the engine exists before the
  // model is read and is still there when the model and the cache go.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<LODShapeWithShadow> model = OneLevelModel();
};

TEST_F(DrawQueryTest, PassNumbersByFlagsAndAlpha) {
  struct Case {
    uint32_t flags, alpha;
    bool forceNotAlpha;
    uint32_t objectFlags;
    float constantAlpha;
    int pass;
  };
  // With flag 0x100 the alpha picks the pass: 240 gives -2, 220 gives 0 and 200 gives 2. Without
  // it the alpha does not matter, and 0x2 or 0x4 gives 1 even beside 0x100. For the constant
  // colour, 255 x 0.9 is about 229 and lands in the middle band, while 255 x 0.5 is about 127 and
  // gives 2. The last row has no 0x200000 on level or object, so its 0.5 is ignored.
  const Case cases[] = {
      {0x100, 240, false, 0, 1, -2},   {0x100, 220, false, 0, 1, 0},  {0x100, 200, false, 0, 1, 2},
      {0, 240, false, 0, 1, -3},       {0, 200, false, 0, 1, -3},     {0x2, 200, false, 0, 1, 1},
      {0x4 | 0x100, 240, false, 0, 1, 1}, {0x100, 200, true, 0, 1, 0},
      // The constant colour's alpha multiplies the level's.
      {0x100, 255, false, 0x200000, 0.9f, 0}, {0x100, 255, false, 0x200000, 0.5f, 2},
      {0x100 | 0x200000, 255, false, 0, 0.5f, 2}, {0x100, 255, false, 0, 0.5f, -2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " alpha " << std::dec << c.alpha);
    SetLevel(c.flags, c.alpha);
    model->_forceNotAlpha = c.forceNotAlpha;
    // The level and the model are shared by the cases and overwritten each time, but the object is
    // new, so no flag or constant colour carries over from the row before.
    Ref<ObjectColored> object = new ObjectColored(model, CreateObjectId{1, ObjectId()});
    object->SetObjectSpecialFlags(c.objectFlags);
    object->SetConstantColor(Color(1, 1, 1, c.constantAlpha));
    EXPECT_EQ(object->PassNum(0), c.pass);
  }
  Ref<Object> empty = new ObjectPlain(nullptr, CreateObjectId{1, ObjectId()});
  EXPECT_EQ(empty->PassNum(0), -1) << "no model";
  Ref<Object> plain = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  EXPECT_EQ(plain->PassNum(model->NLevels()), -1) << "no level";
}

TEST_F(DrawQueryTest, InstancingQueries) {
  Ref<AnimatedAnswerObject> object = new AnimatedAnswerObject(model, CreateObjectId{1, ObjectId()});
  const DrawParameters pars;
  // The expected answer is asked of the model instead of being written as true, since a level that
  // cannot use a vertex buffer cannot be instanced either.
  const bool vertexBuffer = model->CanUseVertexBuffer(model->LevelRef(0), 0);
  EXPECT_EQ(object->CanBeInstanced(0, 100, pars), vertexBuffer);
  object->animated = 2;
  EXPECT_FALSE(object->CanBeInstanced(0, 100, pars)) << "an animated level";
  EXPECT_FALSE(object->CanBeInstancedShadow(0));
  object->animated = 0;
  {
    HitMarkEngine engine;
    Engine *previous = GEngine;
    // The mark is added under an engine that allows some marks. The global has to be put back
    // before this block ends, because the engine is a local and the pointer would dangle.
    GEngine = &engine;
    object->AddMark();
    EXPECT_FALSE(object->CanBeInstanced(0, 100, pars)) << "hit marks drawn near";
    // The distance is squared: 1e6 means 1000 m, while the 100 above means 10 m.
    EXPECT_EQ(object->CanBeInstanced(0, 1e6f, pars), vertexBuffer) << "too far for hit marks";
    GEngine = previous;
  }

  EXPECT_FALSE(object->CanBeInstancedShadow(0)) << "no shadow-volume levels";
  // Only the count is raised; no shadow level is added. From here each animation type is set for
  // one query and then put back, so a changed answer has one cause.
  model->_shadowVolumeCount = 1;
  EXPECT_TRUE(object->CanBeInstancedShadow(0));
  model->_animationType = Object::AnimationSkinned;
  EXPECT_FALSE(object->CanBeInstancedShadow(0)) << "an animated model";
  model->_animationType = Object::AnimationNone;
  EXPECT_TRUE(object->CanInstanceColor());
  model->_animationType = Object::AnimationSoftware;
  EXPECT_FALSE(object->CanInstanceColor()) << "software animation";
  model->_animationType = Object::AnimationNone;
  // The flag stays set for the next query as well, which shows that it blocks the instance colour
  // but not instancing as such.
  model->_specialFlags |= 0x2;
  EXPECT_FALSE(object->CanInstanceColor()) << "model flag 0x2";
  EXPECT_TRUE(object->CanBeInstancedAtAll());
  Ref<Object> empty = new ObjectPlain(nullptr, CreateObjectId{1, ObjectId()});
  EXPECT_FALSE(empty->CanBeInstancedAtAll());
  EXPECT_FALSE(empty->CanInstanceColor());
}

} // namespace drawquerytest

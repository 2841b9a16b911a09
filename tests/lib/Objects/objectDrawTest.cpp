// What an object does when one of its levels is drawn: the levels it draws
// and locks, the order of the engine calls, when the streamed geometry is
// locked, hit marks, the terrain-fitted surface path, instanced batches,
// bone-matrix caches, shadow volumes, the flat 2D rendering, the wind bend
// of swaying trees, the geometry lock holder and the diagnostic line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"

namespace objectdrawtest {

// A plain object whose bone matrices the test chooses (count < 0: none).
class BonesObject : public ObjectPlain {
public:
  using ObjectPlain::ObjectPlain;
  // A negative count returns false and leaves the array as it was, which stands for an object that
  // cannot give bones. A count of 0 would return true with an empty array.
  bool PrepareBoneMatrices(SkinMatrices &matrices, LODShape *, int) override {
    if (bones < 0) return false;
    matrices.Resize(bones);
    for (int i = 0; i < bones; ++i) matrices[i] = MIdentity;
    return true;
  }
  int bones = -1;
};

class ObjectDrawTest : public ::testing::Test {
protected:
  ObjectDrawTest() { engine.canDrawFromVertexBuffer = true; }
  // The diagnostic switch is global, so it is turned off here and not in the tests: a failed
  // ASSERT leaves a test early, but this destructor still runs.
  ~ObjectDrawTest() override { SetDrawObjectDiagnostics(false); }
  // Fills in the arguments that most tests do not vary. The -1 is the command buffer index,
  // meaning immediate drawing, and the clip flags come last because few tests change them.
  void Draw(Object &object, int level, const Matrix4P &transform = MIdentity, float distance2 = 100,
            const DrawParameters &dp = DefaultDrawParameters, SortObject *entry = nullptr, uint32_t clip = 63) {
    object.Draw(-1, level, clip, dp, ObjectDrawInfo(), distance2, transform, entry);
  }
  // The names of the calls that belong to drawing a level.
  std::vector<std::string> DrawNames() const {
    // The engine records other calls as well. Filtering by name lets a test compare the exact
    // order of these without depending on the rest.
    return engine.NamesOf({"SetSkinning", "SetupMesh", "BeginMesh", "DrawSection", "EndMesh", "DrawHitMarks",
                           "UpdateVertexBuffer"});
  }

  // The order of these members is needed: the scope is given a pointer to the engine, so the
  // engine is built first and goes last, and the model and the object are released while the
  // engine is still installed.
  DrawEngine engine;
  DrawEngineScope scope{&engine};
  CountedModel rig;
  Ref<BonesObject> object = new BonesObject(rig.model, CreateObjectId{1, ObjectId()});
};

TEST_F(ObjectDrawTest, LevelsOutsideTheModelAndScaleZeroLockAndDrawNothing) {
  banktest::FrameLines frame;
  // The log line is written even for a level that is then rejected. It shows that the draw was
  // entered, so the absence of locks and engine calls comes from the level itself.
  SetDrawObjectDiagnostics(true);
  // 127, none ready (-1) and a level the model does not have.
  for (int level : {127, -1, 1}) {
    SCOPED_TRACE(level);
    Draw(*object, level);
    EXPECT_TRUE(frame.Has("Draw object box:" + std::to_string(level) + ", pass -1"));
  }
  // A matrix of three zero vectors has scale 0. The level 0 asked for here does exist, so only the
  // scale can stop this draw.
  Draw(*object, 0, Matrix4P(Matrix3P(VZero, VZero, VZero), Vector3P(0, 0, 10)));
  EXPECT_EQ(rig.Locks(), 0);
  EXPECT_TRUE(engine.calls.empty());
}

TEST_F(ObjectDrawTest, TheDiagnosticSwitchWritesTheObjectAndItsPosition) {
  banktest::FrameLines frame;
  Matrix4P at = MIdentity;
  at.SetPosition(Vector3P(1, 2, 3));
  Draw(*object, 0, at);
  // The same draw is made first with the switch off, so the lines found afterwards are due to the
  // switch alone.
  EXPECT_FALSE(frame.Has("Draw object"));
  SetDrawObjectDiagnostics(true);
  Draw(*object, 0, at);
  EXPECT_TRUE(frame.Has("Draw object box:0, pass -3"));
  EXPECT_TRUE(frame.Has("Pos 1.0,2.0,3.0, cam  0.0,0.0,0.0, scale 1.00, bSphere 2.500000"));
}

TEST_F(ObjectDrawTest, AProxyOfAnotherSkeletonIsReportedOnceAndNotDrawn) {
  std::unique_ptr<ParamFile> config = std::make_unique<ParamFile>();
  const std::string text = "class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                           " skeletonBones[] = {\"root\", \"\"}; }; };";
  ASSERT_EQ(config->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  CountedModel parentRig;
  // Only the parent's model gets a skeleton; the drawn object's model has none, and that already
  // counts as a mismatch. The draw finds the parent through the entry's _parent field.
  parentRig.model->_skeleton = new Skeleton("Pair", (*config >> "CfgSkeletons").GetPointer());
  Ref<ObjectPlain> parent = new ObjectPlain(parentRig.model, CreateObjectId{2, ObjectId()});
  Ref<SortObject> entry = new SortObject;
  entry->_parent = parent.GetRef();
  banktest::FrameLines frame;
  Draw(*object, 0, MIdentity, 100, DefaultDrawParameters, entry);
  EXPECT_EQ(frame.Count("error: Lib/object(1692) : Error: Skeletons of this and the parent object don't matches"), 1);
  EXPECT_EQ(rig.Locks(), 0);
  EXPECT_TRUE(DrawNames().empty());
  // The same skeleton draws.
  rig.model->_skeleton = parentRig.model->_skeleton;
  Draw(*object, 0, MIdentity, 100, DefaultDrawParameters, entry);
  // The single line is the report from the first draw, so the draw with matching skeletons has
  // added none.
  EXPECT_EQ(frame.lines.size(), 1u);
  EXPECT_FALSE(DrawNames().empty());
  // The fixture's model outlives the local config from which the skeleton was built, so the model
  // lets go of it here.
  rig.model->_skeleton = nullptr;
}

TEST_F(ObjectDrawTest, TheNormalPathDrawsBetweenSkinningAndUnlocksEverything) {
  Draw(*object, 0);
  const std::vector<std::string> expected = {"UpdateVertexBuffer", "SetSkinning", "SetupMesh", "BeginMesh",
                                             "DrawSection",        "EndMesh",     "SetSkinning"};
  // The vertex buffer is brought up to date before anything is set, and the skinning is set before
  // the mesh that uses it. The closing SetSkinning resets the state, so that the next object does
  // not inherit it.
  EXPECT_EQ(DrawNames(), expected);
  for (const auto &call : engine.CallsOf("SetSkinning")) EXPECT_EQ(call.args[1], 0) << "no skinning";
  // The balance would also hold if nothing had ever been locked, so a lock is required first.
  EXPECT_GT(rig.Locks(), 0);
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawTest, StreamedGeometryIsLockedOnlyWhenTheVerticesAreNeeded) {
  struct Case {
    bool hardware;
    int32_t animation;
    uint32_t clip;
    uint32_t special, orHints; // of the level
    bool locked;
  };
  // The second row needs no lock: hardware transform, no animation, the plain clip flags and no
  // special faces. Each row after it adds one condition that makes the processor touch the
  // vertices, and that alone brings the lock back.
  const Case cases[] = {
      {false, Object::AnimationNone, 63, 0, 0, true},
      {true, Object::AnimationNone, 63, 0, 0, false},
      {true, Object::AnimationSoftware, 63, 0, 0, true},
      {true, Object::AnimationNone, 63 | 0x40, 0, 0, true},
      // On the surface without the on-surface hints: not in hardware.
      {true, Object::AnimationNone, 63, 0x2, 0, true},
      // Faces that keep the level out of a vertex buffer.
      {true, Object::AnimationNone, 63, 0, 0x80000, true},
  };
  Shape *level = rig.Level(0);
  // The load source makes the geometry a streamed one. A resident geometry takes no lock, and the
  // cases could not be told apart.
  level->SetLoadSource(std::make_unique<ShapeLoadSource>());
  // The engine notes whether this level's geometry is locked while it is being called; after the
  // draw it is too late to see, since the lock is already released.
  engine.watched = level;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.hardware << " " << c.animation << " " << c.clip << " " << c.special << " "
                                    << c.orHints);
    engine.geometryLocked.clear();
    engine.canTransformInHardware = c.hardware;
    rig.model->_animationType = c.animation;
    level->SetSpecial(c.special);
    level->SetHints(c.orHints, 0);
    Draw(*object, 0, MIdentity, 100, DefaultDrawParameters, nullptr, c.clip);
    // Has to stop the test when nothing was recorded, because the next line reads the first
    // element.
    ASSERT_FALSE(engine.geometryLocked.empty());
    EXPECT_EQ(engine.geometryLocked[0], c.locked);
    EXPECT_FALSE(level->IsGeometryLocked()) << "unlocked at the end";
  }
  rig.model->_animationType = Object::AnimationNone;
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawTest, HitMarksAreDrawnNearByTheEnginesAllowance) {
  // The marks are added under an allowance of 3. The cases then change only how many of the three
  // may be drawn.
  engine.maxHitMarks = 3;
  for (int i = 0; i < 3; ++i) object->AddHitMark(Vector3P(0, 0, float(i)), 1);
  struct Case {
    float distance2;
    int allowed;
    bool suppressed;
    int drawn; // -1: no call
  };
  // The number drawn is the smaller of the allowance and the marks present: 2 of 3 gives 2, and 5
  // with 3 marks gives 3. At 1600, which is 40 m squared, with suppression, or with an allowance
  // of 0, the engine is not called at all, not even with a count of 0.
  const Case cases[] = {{100, 2, false, 2}, {100, 5, false, 3}, {1600, 3, false, -1}, {100, 3, true, -1},
                        {100, 0, false, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance2 << " " << c.allowed << " " << c.suppressed);
    engine.ClearRecord();
    engine.maxHitMarks = c.allowed;
    DrawParameters dp;
    dp.SetSuppressHitMarks(c.suppressed);
    Draw(*object, 0, MIdentity, c.distance2, dp);
    const auto marks = engine.CallsOf("DrawHitMarks");
    if (c.drawn < 0) {
      EXPECT_TRUE(marks.empty());
    } else {
      ASSERT_EQ(marks.size(), 1u);
      EXPECT_EQ(marks[0].args[1], c.drawn);
    }
  }
}

TEST_F(ObjectDrawTest, ASurfaceLevelSkipsTheNormalPathAndDrawsNothingInAShadowPass) {
  Shape *level = rig.Level(0);
  level->SetSpecial(0x2);
  level->SetHints(Object::ClipOnSurface, Object::ClipOnSurface);
  DrawParameters shadowPass;
  shadowPass.SetShadowPass(true);
  for (const DrawParameters &dp : {DefaultDrawParameters, shadowPass}) {
    engine.ClearRecord();
    Draw(*object, 0, MIdentity, 100, dp);
    // Without a scene there is no fitted copy: only the skinning reset.
    EXPECT_TRUE(engine.CallsOf("SetupMesh").empty());
    // The buffer update belongs to the normal path, so its absence shows that the path was skipped
    // as a whole and not just its mesh.
    EXPECT_TRUE(engine.CallsOf("UpdateVertexBuffer").empty());
  }
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawTest, TexturesAreRequestedFromTheLevelsNearestDistance) {
  // The texture's needed measure is the section's area (100) times the
  // squared texture distance; it starts at 1.
  struct Case {
    float resolution;
    float distance2;
    uint32_t flags;
    float measure;
  };
  // For 144 the distance is 12 m, less 2.5 gives 9.5, and 100 x 9.5 x 9.5 = 9025. At distance 0 a
  // normal level still counts as 0.5 m away, and 100 x 0.25 = 25. The rows with 1 leave the
  // measure at its starting value, which means the finest detail is wanted.
  const Case cases[] = {
      {1100, 0, 0, 1},          // a pilot view level: distance 0
      {1, 0, 0, 25},            // a normal level: 0.5 m, squared 0.25
      {1, 144, 0, 100 * 9.5f * 9.5f}, // 12 m less the level's radius 2.5
      {1, 144, 0x800000, 1},    // full detail
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.resolution << " " << c.distance2 << " " << c.flags);
    // A new texture for each case, since the measure is kept in the texture and would carry over
    // into the next row.
    Ref<Texture> texture = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
    Shape *level = rig.Level(0);
    level->SetBoundingSphere(Vector3P(0, 0, 0), 2.5f);
    level->GetSection(0).SetTexture(texture);
    level->GetSection(0).SetAreaOTex(0, 100);
    level->SetSpecial(c.flags);
    rig.model->_resolutions[0] = c.resolution;
    object->PrepareTextures(nullptr, rig.model, c.distance2, 0, false);
    EXPECT_FLOAT_EQ(texture->NeededMeasure(), c.measure);
  }
}

// ---- instanced batches ----

TEST_F(ObjectDrawTest, InstancedBatchesAreOneDrawWithTheModeValueOfTheFlags) {
  ObjectInstanceInfo instances[3];
  // Nothing for 127, a count of 0 or a level without vertices.
  object->DrawLevelPrimitives(-1, 127, 63, DefaultDrawParameters, instances, 3, 100, LightList(), nullptr, 0);
  object->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 0, 100, LightList(), nullptr, 0);
  // A newly made Shape has no vertices. The count of 3 and the level 0 are both valid here, so the
  // empty level alone has to stop the draw.
  CountedModel empty({new Shape});
  Ref<ObjectPlain> emptyObject = new ObjectPlain(empty.model, CreateObjectId{3, ObjectId()});
  emptyObject->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 3, 100, LightList(), nullptr, 0);
  EXPECT_TRUE(engine.CallsOf("DrawInstanced").empty());
  EXPECT_TRUE(empty.Balanced());

  struct Case {
    uint32_t flags;
    double mode;
  };
  // Bits 26 and 27 form a small field: a value of 1 gives mode 5 and a value of 2 gives 10. The
  // surface flags 0x2 and 0x4 give 16 and win over the field, as the last row shows with the field
  // at 3.
  const Case cases[] = {{0, 0}, {0x2, 16}, {0x4, 16}, {2u << 26, 10}, {1u << 26, 5}, {(3u << 26) | 0x4, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    engine.ClearRecord();
    rig.Level(0)->SetSpecial(c.flags);
    object->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 3, 100, LightList(), nullptr, 0);
    const auto draws = engine.CallsOf("DrawInstanced");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[2], c.mode);
    EXPECT_EQ(draws[0].args[3], 3) << "all instances in one call";
  }
  EXPECT_TRUE(rig.Balanced());
}

TEST_F(ObjectDrawTest, SurfaceInstancesNeedTheImmediateBufferAndEndWhite) {
  Shape *level = rig.Level(0);
  level->SetSpecial(0x2);
  level->SetHints(Object::ClipOnSurface, Object::ClipOnSurface);
  ObjectInstanceInfo instances[2];
  instances[0].color = Color(1, 0, 0, 0.5f);
  instances[1].color = Color(0, 1, 0, 1);
  banktest::FrameLines frame;
  object->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 2, 100, LightList(), nullptr, 0);
  // An index of -1 is immediate and passes. The next call uses 2, which logs the failed assertion,
  // yet the call still runs to its end.
  EXPECT_FALSE(frame.Has("cb<0"));
  object->DrawLevelPrimitives(2, 0, 63, DefaultDrawParameters, instances, 2, 100, LightList(), nullptr, 0);
  EXPECT_TRUE(frame.Has("Lib/object(1545) : Assertion failed 'cb<0'"));
  const auto infos = engine.CallsOf("SetInstanceInfo");
  // Each call sets two instance colours and the closing white, so the two calls give 3 + 3 = 6.
  // There is no scene here and the instances name no object, so no mesh comes between them.
  ASSERT_EQ(infos.size(), 6u);
  EXPECT_EQ(infos[0].args, (std::vector<double>{-1, 1, 0, 0, 0.5, 1}));
  EXPECT_EQ(infos[1].args, (std::vector<double>{-1, 0, 1, 0, 1, 1}));
  EXPECT_EQ(infos[2].args, (std::vector<double>{-1, 1, 1, 1, 1, 1})) << "white at the end";
  EXPECT_TRUE(engine.CallsOf("DrawInstanced").empty());
}

TEST_F(ObjectDrawTest, InstancedShadowVolumesAreOneEngineCallUnderALock) {
  ObjectInstanceInfo instances[4];
  object->DrawInstancedLevel(-1, rig.model, 0, instances, 4, DefaultDrawParameters);
  // The buffer is made current before the draw, and the skinning is reset after it. The four
  // instances are passed as a count to one call instead of being drawn in a loop.
  EXPECT_EQ(engine.NamesOf({"UpdateVertexBuffer", "DrawShadowInstanced", "SetSkinning"}),
            (std::vector<std::string>{"UpdateVertexBuffer", "DrawShadowInstanced", "SetSkinning"}));
  EXPECT_EQ(engine.CallsOf("DrawShadowInstanced")[0].args[2], 4);
  EXPECT_GT(rig.Locks(), 0);
  EXPECT_TRUE(rig.Balanced());
}

// ---- bone matrices ----

TEST_F(ObjectDrawTest, SkinningComesFromAFreshCacheOrIsComputedUpTo128) {
  // The arguments are the command buffer index, the skinning mode and the number of matrices. Mode
  // 4 goes with skinning and mode 0 with none, where the count is 0 as well.
  auto lastSkinning = [&] { return engine.CallsOf("SetSkinning").back().args; };
  object->bones = 5;
  object->SetSkinningMatrices(-1, false, rig.model, 0, nullptr);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 0, 0})) << "not skinned";
  object->SetSkinningMatrices(-1, true, rig.model, 0, nullptr);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 4, 5}));
  // More than the limit is cut and not refused: of 200 matrices the first 128 are handed over.
  object->bones = 200;
  object->SetSkinningMatrices(-1, true, rig.model, 0, nullptr);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 4, 128}));
  object->bones = -1;
  object->SetSkinningMatrices(-1, true, rig.model, 0, nullptr);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 0, 0})) << "none could be made";

  // An entry's cache stamped in this frame (0 without a world) is reused.
  Ref<SortObject> entry = new SortObject;
  entry->_object = object.GetRef();
  // The array is indexed by the model level, so one element is enough for level 0.
  entry->_boneMatrices.Resize(1);
  entry->_boneMatrices[0].matrices.Resize(3);
  entry->_boneMatrices[0].frameId = 0;
  object->SetSkinningMatrices(-1, true, rig.model, 0, entry);
  // The object can make no matrices at this point, its count still being -1, so the 3 can only
  // come from the cache.
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 4, 3}));
  entry->_boneMatrices[0].matrices.Resize(0);
  object->SetSkinningMatrices(-1, true, rig.model, 0, entry);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 0, 0})) << "an empty fresh cache";
  // A stamp that differs from the current frame marks the cache as stale. The 7 matrices then come
  // from the object, whatever size the cached array has.
  entry->_boneMatrices[0].frameId = -1;
  object->bones = 7;
  object->SetSkinningMatrices(-1, true, rig.model, 0, entry);
  EXPECT_EQ(lastSkinning(), (std::vector<double>{-1, 4, 7})) << "a stale cache is recomputed";
}

// A model whose level 0 has two bones of a two-bone skeleton.
struct BonedModel {
  // The bone list names each bone with its parent, so "arm" hangs on "root". Both bones are added
  // to the level before its sub-skeleton is built, because that is built from the bones in use.
  // Level 1 is left without bones for the tests that need such a level.
  BonedModel() {
    const std::string text = "class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"root\", \"\", \"arm\", \"root\"}; }; };";
    // A non-fatal check, because the fatal ones return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(config->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    skeleton = new Skeleton("Pair", (*config >> "CfgSkeletons").GetPointer());
    Shape *level = rig.Level(0);
    level->UsedBones().Add(skeleton->FindBoneExact(RStringB("root")));
    level->UsedBones().Add(skeleton->FindBoneExact(RStringB("arm")));
    level->BuildSubSkeleton(skeleton);
    rig.model->_skeleton = skeleton;
  }
  ~BonedModel() { rig.model->_skeleton = nullptr; }
  std::unique_ptr<ParamFile> config = std::make_unique<ParamFile>();
  Ref<Skeleton> skeleton;
  CountedModel rig{{TriangleLevel(), TriangleLevel()}};
};

TEST_F(ObjectDrawTest, BoneCachesAreSizedStampedAndGiveProxiesTheirSlots) {
  BonedModel boned;
  ASSERT_EQ(boned.rig.Level(0)->SubSkeleton().Size(), 2);
  Ref<BonesObject> owner = new BonesObject(boned.rig.model, CreateObjectId{4, ObjectId()});
  Ref<BonesObject> proxy = new BonesObject(boned.rig.model, CreateObjectId{5, ObjectId()});
  // Two entries stand for the same proxy object, which shows that a slot belongs to the entry and
  // not to the object.
  Ref<SortObject> ownerEntry = new SortObject, proxyEntry = new SortObject, second = new SortObject;
  ownerEntry->_object = owner.GetRef();
  proxyEntry->_object = proxy.GetRef();
  second->_object = proxy.GetRef();

  banktest::FrameLines frame;
  // The answer says whether the matrices have to be computed. When they are not needed it is false
  // before the lock is even checked, so no assertion is logged.
  EXPECT_FALSE(owner->CacheBoneMatrices(false, 0, ownerEntry, ownerEntry)) << "not needed";
  EXPECT_TRUE(frame.lines.empty());
  (void)owner->CacheBoneMatrices(true, 0, ownerEntry, ownerEntry);
  EXPECT_TRUE(frame.Has("Lib/object(2773) : Assertion failed 'lShape->IsLevelLocked(level)'"));
  // The expected assertion is removed, so that the check for an empty log at the end covers
  // everything that follows.
  frame.lines.clear();

  // Both levels stay locked to the end of the test, as CacheBoneMatrices demands.
  ShapeUsedLock lock0(boned.rig.model, 0), lock1(boned.rig.model, 1);
  EXPECT_FALSE(owner->CacheBoneMatrices(true, 1, ownerEntry, ownerEntry)) << "a level without bones";
  EXPECT_TRUE(owner->CacheBoneMatrices(true, 0, ownerEntry, ownerEntry)) << "new";
  ASSERT_EQ(ownerEntry->_boneMatrices.Size(), 2);
  EXPECT_EQ(ownerEntry->_boneMatrices[0].matrices.Size(), 2);
  // Shrinking the array by hand makes its size differ from the level's two bones. The next call
  // must notice this, size it again and ask for new matrices.
  ownerEntry->_boneMatrices[0].matrices.Resize(1);
  EXPECT_TRUE(owner->CacheBoneMatrices(true, 0, ownerEntry, ownerEntry)) << "another count";
  EXPECT_EQ(ownerEntry->_boneMatrices[0].matrices.Size(), 2) << "resized";
  // Asking only sizes the array and does not stamp it. The answer therefore stays true until
  // StoreBoneMatrices has filled it and written the frame number.
  EXPECT_TRUE(owner->CacheBoneMatrices(true, 0, ownerEntry, ownerEntry)) << "never stamped";

  owner->bones = 2;
  // The slot -1 means the owner's own matrices; a slot from 0 up selects one of its proxies'
  // arrays.
  owner->StoreBoneMatrices(boned.rig.model, 0, owner, ownerEntry, -1);
  EXPECT_EQ(ownerEntry->_boneMatrices[0].frameId, 0);
  EXPECT_FALSE(owner->CacheBoneMatrices(true, 0, ownerEntry, ownerEntry)) << "stamped this frame";

  // Proxies take the owner's next free slots on first use and keep them.
  EXPECT_TRUE(proxy->CacheBoneMatrices(true, 0, proxyEntry, ownerEntry));
  // This entry comes second and so gets slot 1. The slots are counted in the owner's entry, which
  // also holds the proxies' matrices.
  EXPECT_TRUE(proxy->CacheBoneMatrices(true, 0, second, ownerEntry));
  EXPECT_EQ(proxyEntry->_proxySlot, 0);
  EXPECT_EQ(second->_proxySlot, 1);
  EXPECT_EQ(ownerEntry->_proxySlotCount, 2);
  ASSERT_EQ(ownerEntry->_proxyMatrices.Size(), 2);
  EXPECT_EQ(ownerEntry->_proxyMatrices[1].Size(), 2) << "one array per model level";
  // The proxy's matrices, animated by the owner, go to its slot.
  proxy->StoreBoneMatrices(boned.rig.model, 0, owner, ownerEntry, 1);
  // The owner was passed as the animating object. The proxy's own count is still -1, so its own
  // PrepareBoneMatrices would have returned false.
  EXPECT_EQ(ownerEntry->_proxyMatrices[1][0].matrices.Size(), 2);
  EXPECT_EQ(ownerEntry->_proxyMatrices[1][0].frameId, 0);
  EXPECT_FALSE(proxy->CacheBoneMatrices(true, 0, second, ownerEntry));
  EXPECT_EQ(second->_proxySlot, 1);
  EXPECT_TRUE(frame.lines.empty());
}

// A bones object that notes its animation calls in the engine's record.
class AnimationNotingObject : public BonesObject {
public:
  // Takes the engine by reference so that the animation calls land in the same record as the
  // engine's calls; only then can their order be compared. The engine has to outlive the object.
  AnimationNotingObject(LODShapeWithShadow *model, const CreateObjectId &id, DrawEngine &engine)
      : BonesObject(model, id), _engine(engine) {}
  // Notes the call first and then lets the base class do its work, so anything the engine records
  // during the animation comes after this entry.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {
    _engine.Record("Animate", {double(level), skinned ? 1.0 : 0.0});
    BonesObject::Animate(context, level, skinned, parent, distance2);
  }
  void Deanimate(int level, bool skinned) override { _engine.Record("Deanimate", {double(level), skinned ? 1.0 : 0.0}); }

private:
  DrawEngine &_engine;
};

TEST_F(ObjectDrawTest, ASkinnedDrawAnimatesHandsOverItsBonesAndDeanimatesLast) {
  BonedModel boned;
  boned.rig.model->_animationType = Object::AnimationSkinned;
  Shape *level = boned.rig.Level(0);
  Ref<Texture> texture = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
  level->SetBoundingSphere(Vector3P(0, 0, 0), 2.5f);
  level->GetSection(0).SetTexture(texture);
  level->GetSection(0).SetAreaOTex(0, 100);
  Ref<AnimationNotingObject> skinned =
      new AnimationNotingObject(boned.rig.model, CreateObjectId{11, ObjectId()}, engine);
  skinned->bones = 2;
  Matrix4P twice = MIdentity;
  twice.SetUniformScale(2);
  // The scale of 2 halves the distance that counts for textures: 24 m over 2 is 12 m.
  twice.SetPosition(Vector3P(0, 0, 24));
  Draw(*skinned, 0, twice, 24 * 24);
  // The animation comes before the buffer update, so the draw works with the animated state. It is
  // undone only after the skinning has been reset, when nothing of this draw still needs it.
  const std::vector<std::string> expected = {"Animate",   "UpdateVertexBuffer", "SetSkinning",
                                             "SetupMesh", "SetSkinning",        "Deanimate"};
  EXPECT_EQ(engine.NamesOf({"Animate", "UpdateVertexBuffer", "SetSkinning", "SetupMesh", "Deanimate"}), expected);
  const auto skinning = engine.CallsOf("SetSkinning");
  ASSERT_EQ(skinning.size(), 2u);
  EXPECT_EQ(skinning[0].args, (std::vector<double>{-1, 4, 2})) << "the bones of the level";
  EXPECT_EQ(skinning[1].args, (std::vector<double>{-1, 0, 0})) << "reset at the end";
  EXPECT_EQ(engine.CallsOf("Animate")[0].args, (std::vector<double>{0, 1}));
  EXPECT_EQ(engine.CallsOf("Deanimate")[0].args, (std::vector<double>{0, 1}));
  // The textures are asked for at the distance over the scale: 12 m less
  // the level's radius 2.5.
  EXPECT_FLOAT_EQ(texture->NeededMeasure(), 100 * 9.5f * 9.5f);
  EXPECT_TRUE(boned.rig.Balanced());
  boned.rig.model->_animationType = Object::AnimationNone;
}

// ---- shadow volumes ----

TEST_F(ObjectDrawTest, ShadowVolumesDrawTheUnflaggedSectionsOnceOrTwice) {
  Ref<Shape> level = TriangleLevel();
  // The ready-made face is removed, so that the three sections added below hold one face each and
  // differ only in their flags.
  level->ClearFaces();
  for (uint32_t flags : {0u, 0x20u, 0x100u}) {
    const int beg = level->AddFaceOnly(Poly{0, 1, 2});
    SectionProperties properties;
    properties.SetSpecial(flags);
    level->AddSection(ShapeSection(properties, beg, level->Faces().End()));
  }
  CountedModel sectioned({level});
  Ref<ObjectPlain> caster = new ObjectPlain(sectioned.model, CreateObjectId{6, ObjectId()});
  for (bool onePass : {true, false}) {
    SCOPED_TRACE(onePass);
    engine.ClearRecord();
    engine.meshes.clear();
    engine.shadowVolumeInOnePass = onePass;
    caster->DrawShadow(-1, sectioned.model, 0, MIdentity, nullptr);
    EXPECT_EQ(engine.CallsOf("SetShadowVolumeLength").size(), 1u);
    const auto begin = engine.CallsOf("BeginMeshLevel");
    ASSERT_EQ(begin.size(), 1u);
    EXPECT_EQ(begin[0].args[1], 0x80040);
    EXPECT_EQ(begin[0].args[2], -28);
    std::vector<uint32_t> flags;
    for (const auto &mesh : engine.meshes) flags.push_back(mesh.sectionFlags);
    // A drawn section gets 0x440 on top of its own flags: 0 gives 0x440 and 0x100 gives 0x540.
    // When the engine cannot do both sides in one pass, the same sections are drawn again with
    // 0x1000 added, after the whole first pass.
    std::vector<uint32_t> expected = {0x440, 0x540};
    if (!onePass) expected.insert(expected.end(), {0x1440, 0x1540});
    EXPECT_EQ(flags, expected) << "the section flagged 0x20 is skipped";
  }
  EXPECT_TRUE(sectioned.Balanced());

  engine.ClearRecord();
  Ref<Shape> unsectioned = new Shape;
  (void)unsectioned->Resize(3);
  // Level 0 has no vertices at all. Level 1 has three vertices but no section, so each level is
  // stopped by a different condition.
  CountedModel bare({new Shape, unsectioned});
  caster->DrawShadow(-1, bare.model, 0, MIdentity, nullptr);
  caster->DrawShadow(-1, bare.model, 1, MIdentity, nullptr);
  EXPECT_TRUE(engine.CallsOf("BeginMeshLevel").empty()) << "no vertex data or no sections";
  EXPECT_TRUE(engine.CallsOf("SetShadowVolumeLength").empty());
  EXPECT_TRUE(bare.Balanced());
}

TEST_F(ObjectDrawTest, ProjectedShadowsAreRefusedAndAnimatedModelsCastNoVolume) {
  banktest::FrameLines frame;
  // The false asks for a projected shadow instead of a volume. That request is only reported, and
  // nothing is drawn.
  object->DrawShadowVolume(-1, rig.model, MIdentity, 0, false, nullptr);
  EXPECT_TRUE(frame.Has("Lib/object(2075) : Projected shadows no longer supported"));
  rig.model->_animationType = Object::AnimationSoftware;
  object->DrawShadowVolume(-1, rig.model, MIdentity, 0, true, nullptr);
  EXPECT_TRUE(engine.CallsOf("BeginMeshLevel").empty());
  rig.model->_animationType = Object::AnimationNone;
  object->DrawShadowVolume(-1, rig.model, MIdentity, 0, true, nullptr);
  // The record has not been cleared in this test, so a count of 1 also proves that the refused and
  // the animated call began no mesh.
  EXPECT_EQ(engine.CallsOf("BeginMeshLevel").size(), 1u);
}

// ---- 2D ----

// A level in x and y with a triangle, a quad, a pentagon and a hidden
// triangle, each face in its own section.
Ref<Shape> Level2D() {
  Ref<Shape> level = new Shape;
  (void)level->Resize(5);
  const Vector3P positions[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 2, 0}};
  for (int i = 0; i < 5; ++i) level->SetPos(i) = positions[i];
  struct Face {
    Poly poly;
    uint32_t flags;
  };
  // Each face has its own section because the flags belong to the section and not to the face. The
  // pentagon lists its corners along the outline, with the tip 4 between 2 and 3.
  const Face faces[] = {{Poly{0, 1, 2}, 0x2000}, {Poly{0, 1, 2, 3}, 0}, {Poly{0, 1, 2, 4, 3}, 0},
                        {Poly{0, 1, 3}, 0x10400000}};
  for (const Face &face : faces) {
    const int beg = level->AddFaceOnly(face.poly);
    SectionProperties properties;
    properties.SetSpecial(face.flags);
    level->AddSection(ShapeSection(properties, beg, level->Faces().End()));
  }
  return level;
}

TEST_F(ObjectDrawTest, TwoDDrawsTrianglesAndQuadsAndReportsLargerFaces) {
  CountedModel flat({Level2D()});
  Ref<ObjectPlain> plate = new ObjectPlain(flat.model, CreateObjectId{7, ObjectId()});
  banktest::FrameLines frame;
  plate->Draw2D(0);
  const auto polys = engine.CallsOf("DrawPoly");
  ASSERT_EQ(polys.size(), 2u);
  // The arguments are the number of corners and the flags. The section's own 0x2000 is kept beside
  // the common 0x80108.
  EXPECT_EQ(polys[0].args, (std::vector<double>{3, 0x2000 | 0x80108}));
  EXPECT_EQ(polys[1].args, (std::vector<double>{4, 0x80108}));
  for (const auto &poly : engine.polys2D)
    for (const Vertex2DPixel &v : poly) EXPECT_EQ(v.z, 0.5f);
  // The middle of the bounds lands in the middle of the screen.
  const float sx = (1.0f / 0.75f > 1 ? 0.75f : 1.0f) / 2 * 6.8f;
  // The factor is 0.75 / 2 x 6.8 = 2.55, where 2 is the width of the bounds. The corner at x = 0
  // lies 1 left of the middle, so it lands at 1024 x (0.5 - 2.55) = -2099.2, outside the screen,
  // and is still passed on.
  EXPECT_FLOAT_EQ(engine.polys2D[0][0].x, 1024 * ((0 - 1) * sx + 0.5f));
  // One report for four faces: the pentagon is reported, while the hidden triangle is passed over
  // in silence.
  EXPECT_EQ(frame.Count("report: Bad poly in 2D object box - <NULL>"), 1);
  EXPECT_EQ(frame.Count("error: Lib/object(2419) : Bad poly in 2D object"), 1);
  EXPECT_TRUE(flat.Balanced());
}

TEST_F(ObjectDrawTest, TwoDUsesTheConstantColourOnlyWithItsFlag) {
  engine.SetMainLight(EngineMainLight{Color(0, 0, 0, 0), Color(2, 2, 2, 2), 1});
  CountedModel flat({TriangleLevel(Vector3P(0, 0, 0), Vector3P(1, 0, 0), Vector3P(0, 1, 0))});
  Ref<ObjectColored> plate = new ObjectColored(flat.model, CreateObjectId{8, ObjectId()});
  plate->SetConstantColor(Color(1, 0, 0, 1));
  plate->Draw2D(0);
  // The colour was set before the first draw as well, so the flag is the only difference. Red (1,
  // 0, 0, 1) packs to 0xFFFF0000, with the alpha on top.
  plate->SetObjectSpecialFlags(0x200000);
  plate->Draw2D(0);
  ASSERT_EQ(engine.polys2D.size(), 2u);
  EXPECT_EQ(engine.polys2D[0][0].color.Value(), 0xFFFFFFFFu);
  EXPECT_EQ(engine.polys2D[1][0].color.Value(), 0xFFFF0000u);
}

TEST_F(ObjectDrawTest, TwoDOfAFlatOrEmptyLevelDrawsNothing) {
  // Flat in x, flat in y, and no vertices (bounds left at +-1e10).
  CountedModel flat({TriangleLevel(Vector3P(0, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 2, 0)),
                     TriangleLevel(Vector3P(0, 0, 0), Vector3P(1, 0, 0), Vector3P(2, 0, 5)), new Shape});
  Ref<ObjectPlain> plate = new ObjectPlain(flat.model, CreateObjectId{9, ObjectId()});
  // The fit to the screen divides by the width and the height of the bounds, so a level with no
  // extent in x or y has to be left out before that.
  for (int level = 0; level < 3; ++level) plate->Draw2D(level);
  EXPECT_TRUE(engine.CallsOf("DrawPoly").empty());
  EXPECT_TRUE(flat.Balanced());
}

// ---- wind ----

TEST_F(ObjectDrawTest, SwayingTreesDrawBentTransformsOutsideShadowPasses) {
  rig.model->_boundingCenter = Vector3P(0, 2, 0);
  Ref<ObjectWindAnimPar<WindAnimParTreeHard>> tree =
      new ObjectWindAnimPar<WindAnimParTreeHard>(rig.model, CreateObjectId{10, ObjectId(-77)});
  Matrix4P at = MIdentity;
  at.SetPosition(Vector3P(5, 0, 7));
  // Without wind the bend changes the transform only through k.
  Matrix4P bent = at;
  // The seed is the negated object id. The negation is done in unsigned arithmetic, where wrapping
  // is defined for every value, and only the result is turned back into a signed number.
  WindBendTransform(bent, int32_t(0u - uint32_t(tree->GetObjectIdRaw().Encode())), WindAnimParTreeHard::Parameters,
                    rig.model->_boundingCenter, VZero, GameTimeMs());
  // Confirms that the bend really changes the matrix. If it left the 1 of the identity here, the
  // bent and the unbent transform could not be told apart below.
  EXPECT_FLOAT_EQ(bent.Orientation().Get(1, 1), 0.99830717f);
  DrawParameters shadowPass;
  shadowPass.SetShadowPass(true);
  tree->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, at, nullptr);
  tree->Draw(-1, 0, 63, shadowPass, ObjectDrawInfo(), 100, at, nullptr);
  ASSERT_EQ(engine.meshTransforms.size(), 2u);
  EXPECT_EQ(engine.meshTransforms[0], bent);
  EXPECT_EQ(engine.meshTransforms[1], at);

  ObjectInstanceInfo instances[2];
  instances[0].transform = at;
  instances[1].transform = at;
  // The first instance names no object, yet both are expected to come out bent.
  instances[1].object = tree.GetRef();
  for (float area : {500.0f, 400.0f}) {
    tree->DrawLevelPrimitives(-1, 0, 63, DefaultDrawParameters, instances, 2, 100, LightList(), nullptr, area);
  }
  tree->DrawLevelPrimitives(-1, 0, 63, shadowPass, instances, 2, 100, LightList(), nullptr, 500);
  // Three batches of two: indexes 0 and 1 have the area 500 and are bent, 2 and 3 have 400 and are
  // not, and 4 and 5 have 500 again but belong to a shadow pass.
  ASSERT_EQ(engine.instanceTransforms.size(), 6u);
  EXPECT_EQ(engine.instanceTransforms[0], bent);
  EXPECT_EQ(engine.instanceTransforms[1], bent);
  for (size_t i = 2; i < 6; ++i) EXPECT_EQ(engine.instanceTransforms[i], at) << i;
}

// ---- the geometry lock holder and the diagnostic line ----

TEST_F(ObjectDrawTest, TheGeometryHolderKeepsOneStreamedGeometryLocked) {
  Ref<Shape> streamed = TriangleLevel(), other = TriangleLevel(), resident = TriangleLevel();
  // Two of the three shapes get a load source and count as streamed; the third stays resident.
  streamed->SetLoadSource(std::make_unique<ShapeLoadSource>());
  other->SetLoadSource(std::make_unique<ShapeLoadSource>());
  {
    GeometryLockHolder holder;
    holder.Set(streamed);
    EXPECT_TRUE(streamed->IsGeometryLocked());
    // Setting another geometry releases the one before it, so the holder never keeps two locked.
    holder.Set(other);
    EXPECT_FALSE(streamed->IsGeometryLocked());
    EXPECT_TRUE(other->IsGeometryLocked());
    holder.Set(resident);
    EXPECT_FALSE(other->IsGeometryLocked());
    EXPECT_EQ(holder.Locked(), nullptr) << "a resident geometry takes no lock";
    // Leaves one geometry locked on purpose, so that the destructor at the end of the block has
    // something to release.
    holder.Set(streamed);
  }
  EXPECT_FALSE(streamed->IsGeometryLocked()) << "the holder unlocks when it goes";
}

TEST_F(ObjectDrawTest, ADiagnosticLineDrawsItsModelInItsColourAndWidth) {
  Ref<LODShapeWithShadow> model = ObjectLine::CreateShape();
  // The ends are written into the model before the line object is made from it.
  ObjectLine::SetPosition(model, Vector3P(0, 0, 0), Vector3P(0, 0, 10));
  model->LevelShape(0)->SetVertexBuffer(new PlainDrawBuffer);
  Ref<ObjectLineDiag> line = new ObjectLineDiag(model);
  line->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, MIdentity, nullptr);
  // The first draw is made before any colour or width is set and so shows the defaults, white and
  // a width of 3.
  line->SetColor(Color(1, 0, 0, 1));
  line->SetLineWidth(1.5f);
  line->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 100, MIdentity, nullptr);
  const auto meshes = engine.CallsOf("SetupMesh");
  ASSERT_EQ(meshes.size(), 2u);
  EXPECT_EQ(meshes[0].args[1], 3) << "default width";
  EXPECT_EQ(meshes[1].args[1], 1.5);
  ASSERT_EQ(engine.meshes.size(), 2u);
  EXPECT_EQ(engine.meshes[0].positions, (std::vector<Vector3P>{Vector3P(0, 0, 0), Vector3P(0, 0, 10)}));
  EXPECT_EQ(engine.meshes[0].diffuse, Color(1, 1, 1, 1));
  EXPECT_EQ(engine.meshes[1].diffuse, Color(1, 0, 0, 1));
}

} // namespace objectdrawtest

// Filing area buckets into bucket lists, moving their entries into the pass
// lists, the depth keys and the seven sort orders, the near and interface
// passes, and the shadow visibility test.
#include <gtest/gtest.h>

#include <vector>

#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneSlots.hpp"
#include "lib/Shape/material.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"

namespace scenepasslisttest {

using drawlisttest::DrawObject;
using drawlisttest::DrawScope;
using drawlisttest::FacesModel;

// Every test gets a fresh draw scope, scene and model. Entries and buckets are filled in by hand,
// so a test can call one step of the scene's list building without running a whole frame.
class ScenePassLists : public ::testing::Test {
protected:
  // An entry of its own (not in the scene's draw list).
  Ref<SortObject> Entry(LODShape *model, float depthKey = 0) {
    // The depth key is stored directly, so the sort tests can choose it freely and need no call to
    // ComputeDepthKeys first.
    Ref<SortObject> entry = new SortObject;
    entry->shape = model;
    entry->depthKey = depthKey;
    return entry;
  }
  // Must stay declared ahead of the scene reference: members are initialised in declaration order,
  // and the reference is bound by dereferencing the scope's scene.
  DrawScope draw;
  Scene &scene = *draw.scene;
  Ref<LODShapeWithShadow> model = FacesModel({40, 10});
};

// Distance decides the list for classes -3, -2 and 0 in this table. The limit itself counts as
// far: class 0 at exactly 10000 goes to BLFarAlpha, while at 100 it goes to BLNearAlpha.
TEST_F(ScenePassLists, BucketsAreFiledByClassAndDistance) {
  banktest::FrameLines lines;
  // Near means a squared distance below 100^2.
  struct Case {
    int passNum;
    float distance2;
    BucketListKind list;
  } cases[] = {
      {-3, 100, BLNearClassM3}, {-3, 20000, BLOpaque},   {-2, 100, BLNearAlpha}, {-2, 20000, BLOpaque},
      {-1, 100, BLOpaque},      {0, 100, BLNearAlpha},   {0, 20000, BLFarAlpha}, {0, 10000, BLFarAlpha},
      {1, 100, BLOnSurface},    {2, 100, BLTransparent}, {3, 100, BLNearPass},   {4, 100, BLInterface},
      {9, 100, BLOpaque},
  };
  for (const Case &c : cases) {
    // A new context for each case keeps the counts below at 0 or 1; a shared one would carry over
    // the buckets of earlier cases.
    SceneSlotContext slots;
    AreaBucket bucket;
    bucket.model = model;
    bucket.level = 0;
    // 127 stands for no level, which keeps these buckets out of both shadow lists and leaves one
    // expected list per case.
    bucket.shadowLevelBuffer = bucket.shadowLevelVolume = 127;
    bucket.passNum = int8_t(c.passNum);
    bucket.distance2 = c.distance2;
    slots.AddBucket(&bucket);
    for (int list = 0; list < BLCount; ++list) {
      // Looks at every list, so a bucket filed correctly but also filed a second time elsewhere
      // fails too.
      EXPECT_EQ(slots.List(list).Size(), list == c.list ? 1 : 0) << c.passNum << " " << c.distance2 << " " << list;
    }
  }
  // Of all the cases just pass number 9 breaks the limit of 4. The assertion is reported and
  // filing goes on: the table still expects that bucket in BLOpaque.
  EXPECT_EQ(lines.Count("error: Lib/scene(4872) : Assertion failed 'slot->passNum<=4'"), 1);

  // The shadow levels file into the shadow lists too; without a level only
  // there.
  model->_special[SLShadowVolume] = 1;
  model->_shadowVolumeCount = 1;
  // Level 0 files the class 2 bucket three times: transparent, shadow volume and shadow buffer.
  // Level 127 drops the transparent one and keeps the two shadow ones, since an object can cast a
  // shadow without being drawn itself.
  for (int level : {0, 127}) {
    SceneSlotContext slots;
    AreaBucket bucket;
    bucket.model = model;
    bucket.level = int8_t(level);
    bucket.shadowLevelBuffer = bucket.shadowLevelVolume = 1;
    bucket.passNum = 2;
    slots.AddBucket(&bucket);
    EXPECT_EQ(slots.List(BLTransparent).Size(), level == 0 ? 1 : 0);
    EXPECT_EQ(slots.List(BLShadowVolume).Size(), 1);
    EXPECT_EQ(slots.List(BLShadowBuffer).Size(), 1);
  }
}

// The bucket holds the levels and the class for all its entries; the transfer writes them into
// each entry while moving it to a pass list. The four bucket values differ from one another, so a
// mix-up between the fields would show.
TEST_F(ScenePassLists, TransferCopiesTheBucketLevelsAndSplitsBlends) {
  AreaBucket bucket;
  bucket.level = 1;
  bucket.shadowLevelBuffer = 0;
  bucket.shadowLevelVolume = 127;
  bucket.passNum = -2;
  Ref<SortObject> steady = Entry(model), blending = Entry(model);
  // Set beforehand so that the check for false after the transfer proves the flag is cleared and
  // not merely left at its default.
  steady->_reducedQuality = true;
  // Source 0, destination 1 and a factor of one half put this entry in the middle of a blend; the
  // other entry keeps the defaults of a new one.
  blending->_srcLoaded = 0;
  blending->_dstLoaded = 1;
  blending->blendFactor = 0.5f;
  bucket.entries.Add(steady);
  bucket.entries.Add(blending);
  AreaBucketList list;
  // The list stores the bucket's address, so the bucket has to outlive it.
  list.Add(&bucket);

  AutoArray<Ref<SortObject>> all, steadyList, blendingList;
  scene.TransferBuckets(list, all);
  ASSERT_EQ(all.Size(), 2);
  EXPECT_EQ(steady->_level, 1);
  EXPECT_EQ(steady->_shadowLevelBuffer, 0);
  EXPECT_EQ(steady->_shadowLevelVolume, 127);
  EXPECT_EQ(steady->_alphaClass, -2);
  EXPECT_FALSE(steady->_reducedQuality);
  // The same bucket list is used a second time, so this also relies on TransferBuckets leaving the
  // list and the entries of its buckets in place.
  scene.TransferBucketsSplit(list, steadyList, blendingList);
  ASSERT_EQ(steadyList.Size(), 1);
  ASSERT_EQ(blendingList.Size(), 1);
  EXPECT_EQ(steadyList[0].GetRef(), steady.GetRef());
  EXPECT_EQ(blendingList[0].GetRef(), blending.GetRef());
}

// A material whose first level uses the given pixel shader.
class ShaderMaterial : public TexMaterial {
public:
  explicit ShaderMaterial(int32_t pixelShader) {
    // Fills in the one value the depth key test varies, and marks the material as loaded by hand
    // because nothing is read from a file here.
    _lod[0]._pixelShaderID = pixelShader;
    _loaded = true;
  }
};

// At depth 50 with radius 10 the plain key is 49, so the radius brings the entry forward by 1. The
// three entries share position and radius, which leaves parent and class as the only causes of a
// different key.
TEST_F(ScenePassLists, DepthKeysPullLargeObjectsForward) {
  Ref<DrawObject> parent = new DrawObject(FacesModel({4}, 3.0f));
  parent->SetScale(2);
  AutoArray<Ref<SortObject>> list;
  for (int i = 0; i < 3; ++i) {
    Ref<SortObject> entry = Entry(model);
    entry->_radius = 10;
    entry->_transform.matrix.SetPosition(Vector3P(0, 0, 50));
    list.Add(entry);
  }
  // With a parent and a class below 2 the key moves back by 2 x 3 x 2.
  list[1]->_parent = parent;
  // The class is what separates this entry from the next one: class 1 gives 49 + 12 = 61, while
  // class 2 with the same parent stays at 49.
  list[1]->_alphaClass = 1;
  list[2]->_parent = parent;
  list[2]->_alphaClass = 2;
  scene.ComputeDepthKeys(list);
  EXPECT_FLOAT_EQ(list[0]->depthKey, 49);
  EXPECT_FLOAT_EQ(list[1]->depthKey, 61);
  EXPECT_FLOAT_EQ(list[2]->depthKey, 49);

  // A 0x100 model whose first special level shows a far material sorts as
  // if further away by the visible distance.
  for (int32_t shader : {7, 8, 30, 9}) {
    // Shaders 7, 8 and 30 count as far and give 49 + 1000 = 1049, the visible distance here being
    // 1000. Shader 9 is the counterexample and keeps 49, although flag and special level are set
    // in the same way.
    Ref<LODShapeWithShadow> sky = FacesModel({4});
    sky->_specialFlags |= 0x100;
    // Points the special level at level 0, the level whose section receives the material below.
    // With another index the shader under test would not be the one looked at.
    sky->_special[SLGeometry] = 0;
    SectionProperties properties;
    properties.SetMaterial(new ShaderMaterial(shader));
    sky->LevelShape(0)->SetSingleSection(properties);
    AutoArray<Ref<SortObject>> one;
    one.Add(Entry(sky));
    one[0]->_radius = 10;
    one[0]->_level = 0;
    one[0]->_transform.matrix.SetPosition(Vector3P(0, 0, 50));
    scene.ComputeDepthKeysTransparent(one);
    EXPECT_FLOAT_EQ(one[0]->depthKey, shader == 9 ? 49.0f : 1049.0f) << shader;
  }
}

// Each block fills a list in mixed order, sorts it and compares the complete sequence of keys. The
// entries are chosen so that ties on the leading keys have to be settled by the later ones.
TEST_F(ScenePassLists, EachOrderSortsByItsKeys) {
  Ref<LODShapeWithShadow> other = FacesModel({4});
  // Models are ordered by their address, which changes from run to run. Naming the two by
  // comparison first makes the expected order the same in every run.
  LODShape *high = std::max<LODShape *>(model, other), *low = std::min<LODShape *>(model, other);
  using Keys = std::vector<std::vector<float>>;
  // Turns each entry into a row of floats, so one comparison covers the order of the whole list
  // and a failure prints all the rows.
  auto keysOf = [](const AutoArray<Ref<SortObject>> &list, auto key) {
    Keys keys;
    for (const SortObject *entry : list) keys.push_back(key(*entry));
    return keys;
  };
  // Maps the model at the higher address to 0 and the other to 1, so descending model order reads
  // as 0 before 1 in the expected rows.
  auto modelKey = [high](const SortObject &e) { return e.shape == high ? 0.0f : 1.0f; };

  // Back to front.
  AutoArray<Ref<SortObject>> list;
  for (float key : {5.0f, 30.0f, 10.0f}) list.Add(Entry(model, key));
  Scene::SortPassList(list, Scene::OrderBackToFront);
  EXPECT_EQ(keysOf(list, [](const SortObject &e) { return std::vector<float>{e.depthKey}; }),
            (Keys{{30}, {10}, {5}}));

  // Pass 3: the object's class, then depth descending.
  list.Resize(0);
  const int classes[] = {2, 1, 2, 1};
  const float depths[] = {5, 6, 7, 8};
  // Class outranks depth: the entry at depth 6 with class 1 comes before the one at depth 7 with
  // class 2.
  for (int i = 0; i < 4; ++i) {
    Ref<DrawObject> object = new DrawObject(model);
    object->drawClass = classes[i];
    Ref<SortObject> entry = Entry(model, depths[i]);
    entry->_object = object;
    list.Add(entry);
  }
  Scene::SortPassList(list, Scene::OrderPass3);
  EXPECT_EQ(keysOf(list, [](const SortObject &e) {
              return std::vector<float>{float(e._object->PassNum(0)), e.depthKey};
            }),
            (Keys{{1, 8}, {1, 6}, {2, 7}, {2, 5}}));

  // Class 1: draw order, model descending, level descending, distance
  // descending.
  list.Resize(0);
  struct C1 {
    int order;
    LODShape *shape;
    int level;
    float distance2;
  } c1[] = {{1, high, 0, 5}, {0, low, 0, 5}, {0, high, 0, 5}, {0, high, 1, 5}, {0, high, 1, 9}};
  // The first row has the higher model but draw order 1 and so ends up last, which shows that draw
  // order outranks the model. The last two rows differ in distance alone, and 9 goes before 5.
  for (const C1 &c : c1) {
    Ref<DrawObject> object = new DrawObject(model);
    object->drawOrder = c.order;
    Ref<SortObject> entry = Entry(c.shape);
    entry->_object = object;
    entry->_level = int8_t(c.level);
    entry->distance2 = c.distance2;
    list.Add(entry);
  }
  Scene::SortPassList(list, Scene::OrderClass1);
  EXPECT_EQ(keysOf(list,
                   [&](const SortObject &e) {
                     return std::vector<float>{float(e._object->GetDrawOrder(0)), modelKey(e), float(e._level),
                                               e.distance2};
                   }),
            (Keys{{0, 0, 1, 9}, {0, 0, 1, 5}, {0, 0, 0, 5}, {0, 1, 0, 5}, {1, 0, 0, 5}}));

  // Shadow buffer and shadow volume: model descending, level descending.
  for (auto order : {Scene::OrderShadowBuffer, Scene::OrderShadowVolume}) {
    // The list is reused for both orders, and each round fills just the level field its own order
    // sorts by. An order reading the other field would see equal levels and could not be relied on
    // to give the expected rows.
    list.Resize(0);
    struct S {
      LODShape *shape;
      int level;
    } s[] = {{low, 2}, {high, 0}, {low, 5}, {high, 3}};
    for (const S &c : s) {
      Ref<SortObject> entry = Entry(c.shape);
      (order == Scene::OrderShadowBuffer ? entry->_shadowLevelBuffer : entry->_shadowLevelVolume) = int8_t(c.level);
      list.Add(entry);
    }
    Scene::SortPassList(list, order);
    EXPECT_EQ(keysOf(list,
                     [&](const SortObject &e) {
                       return std::vector<float>{modelKey(e), float(order == Scene::OrderShadowBuffer
                                                                        ? e._shadowLevelBuffer
                                                                        : e._shadowLevelVolume)};
                     }),
              (Keys{{0, 3}, {0, 0}, {1, 5}, {1, 2}}));
  }

  // Blend: model, source, destination, forward below half first, level,
  // covered area descending.
  list.Resize(0);
  // Rows three and four, forward at 0.7 and reversed at 0.2, produce equal keys. Their order
  // between themselves is therefore left open, and the expected list simply contains that row
  // twice.
  struct B {
    LODShape *shape;
    int src, dst;
    float blend;
    bool reverse;
    int level;
    float area;
  } b[] = {{low, 0, 1, 0.2f, false, 0, 1},  {high, 1, 2, 0.2f, false, 0, 1}, {high, 0, 2, 0.7f, false, 0, 1},
           {high, 0, 2, 0.2f, true, 0, 1},  {high, 0, 2, 0.2f, false, 1, 1}, {high, 0, 2, 0.2f, false, 0, 1},
           {high, 0, 2, 0.2f, false, 0, 4}, {high, 0, 1, 0.9f, false, 0, 1}};
  for (const B &c : b) {
    Ref<SortObject> entry = Entry(c.shape);
    entry->_srcLoaded = int8_t(c.src);
    entry->_dstLoaded = int8_t(c.dst);
    entry->blendFactor = c.blend;
    entry->_blendReverse = c.reverse;
    entry->_level = int8_t(c.level);
    entry->coveredArea = c.area;
    list.Add(entry);
  }
  Scene::SortPassList(list, Scene::OrderBlend);
  EXPECT_EQ(keysOf(list,
                   [&](const SortObject &e) {
                     // The factor is compared through IsMainlySource and not by value: forward 0.2
                     // gives 0, while forward 0.7, forward 0.9 and reversed 0.2 give 1. Level
                     // ascends here, unlike in the class 1 and shadow orders.
                     return std::vector<float>{modelKey(e), float(e._srcLoaded), float(e._dstLoaded),
                                               e.IsMainlySource() ? 0.0f : 1.0f, float(e._level), e.coveredArea};
                   }),
            (Keys{{0, 0, 1, 1, 0, 1},
                  {0, 0, 2, 0, 0, 4},
                  {0, 0, 2, 0, 0, 1},
                  {0, 0, 2, 0, 1, 1},
                  {0, 0, 2, 1, 0, 1},
                  {0, 0, 2, 1, 0, 1},
                  {0, 1, 2, 0, 0, 1},
                  {1, 0, 1, 0, 0, 1}}));

  // Bucket: model descending, level ascending, index descending.
  AreaBucket buckets[4];
  const struct {
    LODShape *shape;
    int level, index;
  } bk[] = {{low, 0, 3}, {high, 1, 5}, {high, 0, 2}, {high, 0, 7}};
  AreaBucketList bucketList;
  // The higher model has levels 0, 0 and 1. Its two level 0 buckets come first, index 7 ahead of
  // 2, then level 1; index 3 of the lower model is last.
  for (int i = 0; i < 4; ++i) {
    buckets[i].model = bk[i].shape;
    buckets[i].level = int8_t(bk[i].level);
    buckets[i].index = bk[i].index;
    bucketList.Add(&buckets[i]);
  }
  Scene::SortBuckets(bucketList);
  std::vector<std::vector<int>> bucketKeys;
  for (const AreaBucket *bucket : bucketList)
    bucketKeys.push_back({bucket->model == high ? 0 : 1, bucket->level, bucket->index});
  EXPECT_EQ(bucketKeys, (std::vector<std::vector<int>>{{0, 0, 7}, {0, 0, 2}, {0, 1, 5}, {1, 0, 3}}));
}

// Two entries go in, one with a usable level and one with 127. Exactly one draw may come out,
// recorded between the start and stop of a command buffer.
TEST_F(ScenePassLists, NearAndInterfacePassesRecordTheirCommandBuffer) {
  auto &engine = draw.Engine();
  Ref<DrawObject> drawn = new DrawObject(model), skipped = new DrawObject(model);
  drawn->occluder = 4;
  AutoArray<Ref<SortObject>> list;
  list.Add(Entry(model));
  list.Add(Entry(model));
  list[0]->_object = drawn;
  list[0]->_level = 1;
  list[1]->_object = skipped;
  list[1]->_level = 127;
  using Call = enginetest::RecordingEngine::Call;
  for (int pass : {3, 4}) {
    // Both passes run on the same objects and engine, so the records of the first round have to go
    // or they would be counted in the second.
    engine.ClearRecord();
    engine.stopNames.clear();
    drawn->draws.clear();
    // Writes the object's draw into the engine's own record, which fixes its place among the
    // engine calls and not just the fact that it happened.
    drawn->onDraw = [&] { engine.Record("Draw"); };
    if (pass == 3)
      scene.DrawPass3(list.Data(), list.Size(), 2, false);
    else
      scene.DrawPass4(list.Data(), list.Size(), 2, false);
    std::vector<Call> cbCalls;
    // Queries for shadow buffer support are left out, so the comparison does not depend on how
    // often or when the scene asks.
    for (const Call &call : engine.calls)
      if (call.name != "DrawsShadowBuffers") cbCalls.push_back(call);
    // The instance info is set once before the draw and once after it with the same values, so
    // nothing set by the object carries over to later draws.
    const std::vector<Call> expected = {
        {"BeginCBRecording", {0, 0}},
        {"StartCB", {-1, -1, 0}},
        {"SetObjectDrawMode", {5, 4}},
        {"SetInstanceInfo", {5, 1, 1, 1, 1, 1, 1}},
        {"Draw", {}},
        {"SetInstanceInfo", {5, 1, 1, 1, 1, 1, 1}},
        {"StopCB", {5, -1}},
        {"EndCBRecording", {}},
    };
    EXPECT_EQ(cbCalls, expected) << pass;
    EXPECT_EQ(engine.stopNames, std::vector<std::string>{pass == 3 ? "pass3" : "pass4"});
    // Has to stop the test on failure, because the first recorded draw is read right below.
    ASSERT_EQ(drawn->draws.size(), 1u);
    EXPECT_TRUE(skipped->draws.empty());
    const DrawParameters &dp = drawn->draws[0].pars;
    // The parameters are compared as whole words, which also catches a flag set by mistake. The
    // second word is where the two passes differ: 1 for pass 3 and 2 for pass 4.
    EXPECT_EQ(dp.words[0], 0x10000) << "byte 1 clear, byte 2 set";
    EXPECT_EQ(dp.words[1], pass == 3 ? 1 : 2);
    EXPECT_EQ(dp.words[2], 0);
    EXPECT_EQ(drawn->draws[0].level, 1);
  }
}

// The first and third cases share position and radius, so flag 0x20 alone turns visible into
// clipped. The third and fourth differ in depth alone: 20 lies within the limit of 100 passed in,
// 120 does not.
TEST_F(ScenePassLists, ShadowVisibility) {
  scene.MainLight()->SetShadowDirection(Vector3P(0, -1, 0));
  struct Case {
    const char *what;
    Vector3P position;
    float radius;
    uint32_t flags;
    bool clipped;
  } cases[] = {
      {"casts no shadow", Vector3P(0, 0, 20), 1, 0x20, true},
      {"beyond shadow reach", Vector3P(0, 0, 250), 1, 0, true},
      {"inside the shortened frustum", Vector3P(0, 0, 20), 1, 0, false},
      {"outside, no ground to project to", Vector3P(0, 0, 120), 1, 0, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(scene.ShadowClipped(100, c.position, c.position.SquareSize(), c.radius, c.flags), c.clipped)
        << c.what;
  }
}

// With the light along z, an entry's nearest depth is its z minus its radius, and the result is
// the smallest of these among the entries whose mask has the cascade's bit.
TEST_F(ScenePassLists, CascadeNearestDepthTakesTheCascadesEntries) {
  scene.MainLight()->SetShadowDirection(Vector3P(0, 0, 1));
  DrawPassLists passes;
  // With no entries the result is the largest float, so a caller taking a minimum is not affected
  // by an empty cascade.
  EXPECT_EQ(scene.CascadeNearestDepth(passes, 0), 3.4028235e38f);
  const struct {
    float z, radius;
    int cascades, level;
  } entries[] = {{30, 2, 0b01, 0}, {10, 1, 0b10, 0}, {50, 5, 0b11, 0}, {5, 1, 0b11, 127}};
  for (const auto &e : entries) {
    Ref<SortObject> entry = Entry(model);
    entry->_transform.matrix.SetPosition(Vector3P(0, 0, e.z));
    entry->_radius = e.radius;
    entry->_shadowCascades = uint8_t(e.cascades);
    entry->_shadowLevelBuffer = int8_t(e.level);
    passes[DrawPassLists::ShadowBuffer].Add(entry);
  }
  // Cascade 0 takes the first and third entries: min(30 - 2, 50 - 5) = 28. Cascade 1 takes the
  // second and third: min(10 - 1, 45) = 9. The fourth would give 4 in both but has no shadow
  // buffer level, so it is ignored. No mask has bit 2, so cascade 2 gives the same result as an
  // empty list.
  EXPECT_FLOAT_EQ(scene.CascadeNearestDepth(passes, 0), 28);
  EXPECT_FLOAT_EQ(scene.CascadeNearestDepth(passes, 1), 9);
  EXPECT_EQ(scene.CascadeNearestDepth(passes, 2), 3.4028235e38f);
}

} // namespace scenepasslisttest

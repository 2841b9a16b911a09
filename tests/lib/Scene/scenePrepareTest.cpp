// The frame preparation: stale entries leave, blends step on, entries fall
// into area buckets, the complexity balance chooses the levels and the LOD
// factor, and the proxies of objects are added once their level is known.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneSlots.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"

namespace sceneprepartest {

using drawlisttest::DrawObject;
using drawlisttest::DrawScope;
using drawlisttest::FacesModel;

// A level that is not in memory and cannot be read now.
class StreamedOutLevel : public ShapeRef {
public:
  // Still reports a face count while IsLoaded and Request both answer false, so a level choice can
  // see the level but never gets to use it.
  explicit StreamedOutLevel(int faces) : _faces(faces) {}
  int NFaces() const override { return _faces; }
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  bool IsLoaded() const override { return false; }
  bool Request(bool) override { return false; }

private:
  int _faces;
};

// Objects are placed along the z axis and go through PrepareDraw as in a real frame. The pass
// lists belong to the fixture and are reused by every frame within a test.
class ScenePrepare : public ::testing::Test {
protected:
  Ref<DrawObject> At(float z, LODShapeWithShadow *shape = nullptr) {
    return new DrawObject(shape ? shape : model.GetRef(), Vector3P(0, 0, z));
  }
  // The running value of the "compX" counter.
  static int ComplexityCounter() {
    // A counter that does not exist yet reads as 0. The value keeps running, so callers compare
    // two readings and not one reading with a fixed number.
    const int slot = GEventCounters().Find("compX");
    return slot < 0 ? 0 : GEventCounters().Slot(slot).value;
  }
  DrawScope draw;
  Scene &scene = *draw.scene;
  DrawPassLists passes;
  // Four levels, with 3 the coarsest at 200 faces.
  Ref<LODShapeWithShadow> model = FacesModel({4000, 1500, 600, 200});
};

// All four objects are drawn in the first frame and two in the second. The survivors are added
// again as 3, then 1, yet the list keeps the order of the first frame, and the objects left out
// lose their link to a sort object.
TEST_F(ScenePrepare, StaleEntriesLeaveAndTheOrderStays) {
  Ref<DrawObject> objects[4] = {At(10), At(20), At(30), At(40)};
  for (auto &object : objects) scene.AddObjectForDrawing(object, -1, 63, false);
  scene.PrepareDraw(passes, 0.25f);
  // Without a new frame all four entries would still count as requested, and none would be
  // dropped.
  draw.NextFrame();
  for (int i : {3, 1}) scene.AddObjectForDrawing(objects[i], -1, 63, false);
  scene.PrepareDraw(passes, 0.25f);
  ASSERT_EQ(scene.DrawObjects().Size(), 2);
  EXPECT_EQ(scene.DrawObjects()[0]->_object.GetRef(), objects[1].GetRef());
  EXPECT_EQ(scene.DrawObjects()[1]->_object.GetRef(), objects[3].GetRef());
  EXPECT_EQ(objects[0]->GetSortObject(), nullptr);
  EXPECT_EQ(objects[2]->GetSortObject(), nullptr);
  EXPECT_NE(objects[1]->GetSortObject(), nullptr);
}

// A step of 0.25 takes four frames: forward runs from 0 up to 1, reverse from 1 down to 0. A
// finished blend has factor -1 and equal levels, the destination's 2 going forward and the
// source's 0 in reverse.
TEST_F(ScenePrepare, BlendsFinishAfterOneOverTheStep) {
  for (bool reverse : {false, true}) {
    Ref<DrawObject> object = At(20);
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, false);
    entry->_srcLoaded = 0;
    entry->_dstLoaded = 2;
    entry->_blendReverse = reverse;
    entry->blendFactor = reverse ? 1.0f : 0.0f;
    for (int frame = 1; frame <= 4; ++frame) {
      scene.PrepareDraw(passes, 0.25f);
      draw.NextFrame();
      // The object must be added again in each frame; otherwise the next PrepareDraw would drop
      // the entry as stale while the test still holds a plain pointer to it.
      scene.AddObjectForDrawing(object, -1, 63, false);
      EXPECT_EQ(entry->blendFactor < 0, frame == 4) << reverse << " " << frame;
    }
    EXPECT_EQ(entry->blendFactor, -1);
    EXPECT_EQ(entry->_srcLoaded, entry->_dstLoaded);
    EXPECT_EQ(entry->_srcLoaded, reverse ? 0 : 2);
    EXPECT_FALSE(entry->_blendReverse);
  }
}

// The index is the power of 1.5 at or below the area: 1.5^11 is about 86.5 and 1.5^12 about 129.7,
// so 100 falls into bucket 11. Tiny and negative areas are clamped to 0 and huge ones to 39.
// BucketArea gives the lower edge of a bucket.
TEST_F(ScenePrepare, CoveredAreasFallIntoPowersOfOneAndAHalf) {
  struct Case {
    float area;
    int bucket;
  } cases[] = {{1, 0}, {100, 11}, {1e-21f, 0}, {1e10f, 39}, {-5, 0}};
  for (const Case &c : cases) EXPECT_EQ(SceneSlotContext::BucketIndex(c.area), c.bucket) << c.area;
  EXPECT_FLOAT_EQ(SceneSlotContext::BucketArea(11), 86.497559f);
}

TEST_F(ScenePrepare, DiagnosticObjectsAreAddedOnceAndTheFirstFrameReserves) {
  Ref<DrawObject> diagnostic = At(15);
  scene.DiagObjects().Add(diagnostic.GetRef());
  // Together with the diagnostic object this makes 64 entries. The depths run from 20 to 82 and so
  // stay below the near limit of 100.
  for (int i = 0; i < 63; ++i) scene.AddObjectForDrawing(At(20 + i), -1, 63, false);
  scene.PrepareDraw(passes, 0.25f);
  // The diagnostic list is emptied once its objects are added, so they do not come back by
  // themselves in the next frame.
  EXPECT_EQ(scene.DiagObjects().Size(), 0);
  EXPECT_NE(diagnostic->GetSortObject(), nullptr);
  ASSERT_EQ(scene.DrawObjects().Size(), 64);
  const struct {
    int list, capacity;
  } sizes[] = {{DrawPassLists::NearOpaque, 4},      {DrawPassLists::NearOpaqueBlend, 4},
               {DrawPassLists::Opaque, 12},         {DrawPassLists::OpaqueBlend, 12},
               {DrawPassLists::NearAlphaTested, 2}, {DrawPassLists::FarAlphaTested, 6},
               {DrawPassLists::OnSurface, 8},       {DrawPassLists::Transparent, 16},
               {DrawPassLists::ShadowBuffer, 4},    {DrawPassLists::ShadowVolume, 4}};
  // Lower bounds only, since a list may grow beyond what was reserved: NearOpaque ends up with 64
  // entries against a required capacity of 4.
  for (const auto &size : sizes) EXPECT_GE(passes[size.list].MaxSize(), size.capacity) << size.list;
  // Every entry is class -3 and near: all go to the first list.
  EXPECT_EQ(passes[DrawPassLists::NearOpaque].Size(), 64);
}

TEST_F(ScenePrepare, ShadowQualityZeroDropsShadowLevels) {
  draw.Engine().drawsShadowBuffers = true;
  for (int quality : {3, 0}) {
    scene.SetShadowQuality(quality);
    Ref<DrawObject> object = At(20);
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, true);
    ASSERT_NE(entry, nullptr);
    // -1 means the level is still to be chosen. Checking it first shows that the later 127 comes
    // from PrepareDraw and not from adding the object.
    ASSERT_EQ(entry->_shadowLevelBuffer, -1);
    scene.PrepareDraw(passes, 0.25f);
    draw.NextFrame();
    // Quality 0 needs both shadow levels at 127. For quality 3 it is enough that one of them is
    // not, so the test does not depend on which kind of shadow is chosen.
    EXPECT_EQ(entry->_shadowLevelBuffer == 127 && entry->_shadowLevelVolume == 127, quality == 0) << quality;
  }
}

TEST_F(ScenePrepare, TheBalanceChoosesLevelsWithinTheBudget) {
  GVisibleDistance = 900;
  scene.SetSceneComplexity(300000);
  std::vector<Ref<DrawObject>> objects;
  for (int i = 0; i < 10; ++i) {
    objects.push_back(At(20 + float(i)));
    SortObject *entry = scene.AddObjectForDrawing(objects.back(), -1, 63, false);
    ASSERT_NE(entry, nullptr);
    // Gives all ten the same area although their distances differ, so they must all arrive at the
    // same level.
    entry->coveredArea = 100;
  }
  // Read before the frame is prepared, because earlier work in the same process may already have
  // raised the counter.
  const int before = ComplexityCounter();
  scene.PrepareDraw(passes, 0.25f);
  // Every object settles on the coarsest level. That is 10 x 200 = 2000 faces; the recorded
  // complexity of 2324 is somewhat above the bare face count.
  for (const auto &object : objects) EXPECT_EQ(object->GetSortObject()->_level, 3);
  EXPECT_EQ(scene.GetComplexityHistory()[3], 2324);
  if (GEventCounters().Find("compX") >= 0) {
    EXPECT_EQ(ComplexityCounter() - before, 2324);
  }
  EXPECT_FLOAT_EQ(scene.GetLodFactor(), 0.3f);

  // Forced levels beyond the budget leave nothing for the others.
  draw.NextFrame();
  scene.SetSceneComplexity(1000);
  // Passing 0 in place of -1 forces the finest level. Ten objects of 4000 faces far exceed the
  // budget of 1000, so the area factor drops to 0 and the LOD factor to 0.001, yet the forced
  // level is kept.
  for (const auto &object : objects) scene.AddObjectForDrawing(object, 0, 63, false);
  Ref<DrawObject> free = At(50);
  scene.AddObjectForDrawing(free, -1, 63, false);
  scene.PrepareDraw(passes, 0.25f);
  EXPECT_EQ(scene.GetAreaFactor(), 0);
  EXPECT_FLOAT_EQ(scene.GetLodFactor(), 0.001f);
  EXPECT_EQ(objects[0]->GetSortObject()->_level, 0);
}

TEST_F(ScenePrepare, ProxiesAreAddedOnlyAtAUsableLevel) {
  banktest::FrameLines lines;
  // A model whose levels are not in memory settles on no level.
  Ref<LODShapeWithShadow> unloaded = FacesModel({40, 10});
  for (int i = 0; i < 2; ++i) unloaded->_lods[i] = new StreamedOutLevel(40 / (i + 1));
  struct Case {
    const char *what;
    LODShapeWithShadow *shape;
    int level;
    bool adds;
  } cases[] = {
      {"loaded", model, -1, true},
      {"not loaded", unloaded, -1, false},
      {"shadow only", model, 127, false},
  };
  for (const Case &c : cases) {
    draw.NextFrame();
    Ref<DrawObject> carrier = At(20, c.shape), proxy = At(21);
    carrier->proxiesToAdd = true;
    carrier->drawClass = 3;
    proxy->drawClass = 0;
    // Runs inside PrepareDraw once the carrier's level is known and adds the proxy at that level.
    // Capturing by reference keeps the carrier from holding a counted reference to itself, and is
    // sound because the call comes within the same loop round.
    carrier->addProxies = [&](int level) {
      scene.AddProxyForDrawing(proxy, carrier, level, level, 63, 441, proxy->Transform(), carrier);
    };
    ASSERT_NE(scene.AddObjectForDrawing(carrier, c.level, 63, false), nullptr) << c.what;
    scene.PrepareDraw(passes, 0.25f);
    SCOPED_TRACE(c.what);
    // Asking for proxies, animating and undoing the animation go together: once each for a usable
    // level, not at all otherwise.
    EXPECT_EQ(carrier->proxiesAsked.size(), c.adds ? 1u : 0u);
    EXPECT_EQ(carrier->animated.size(), c.adds ? 1u : 0u);
    EXPECT_EQ(carrier->deanimated.size(), c.adds ? 1u : 0u);
    bool proxyListed = false;
    for (const SortObject *entry : passes[DrawPassLists::NearPass])
      proxyListed = proxyListed || entry->_object.GetRef() == proxy.GetRef();
    // The proxy of a class-3 parent is drawn in the near pass.
    EXPECT_EQ(proxyListed, c.adds);
    if (c.adds) {
      EXPECT_GE(carrier->proxiesAsked[0], 0);
      EXPECT_LT(carrier->proxiesAsked[0], c.shape->NLevels());
    }
  }
  // Checked before the instance range below, which is expected to report an assertion.
  EXPECT_TRUE(lines.lines.empty());

  // An instance range never adds proxies of its own.
  draw.NextFrame();
  ObjectListFull list(0, 0);
  Ref<DrawObject> first = At(20), second = At(22);
  first->proxiesToAdd = true;
  list.Add(first);
  list.Add(second);
  scene.AddObjectRangeForDrawing(InstanceRange{&list, 0, 2, Vector3P(0, 0, 21), 3}, 63, false);
  scene.PrepareDraw(passes, 0.25f);
  EXPECT_TRUE(lines.Has("Assertion failed '!so->_list'"));
  list.Clear();
}

TEST_F(ScenePrepare, SplittingReportsAndSkipsEntriesOutsideTheList) {
  banktest::FrameLines lines;
  Ref<DrawObject> object = At(20);
  scene.AddObjectForDrawing(object, -1, 63, false);
  SceneSlotContext slots;
  // SplitIntoSlots takes a pointer to modifiable entries, while the scene hands out its draw list
  // as const.
  Ref<SortObject> *data = const_cast<Ref<SortObject> *>(scene.DrawObjects().Data());
  const int size = scene.DrawObjects().Size();
  // One past the last entry: reported, nothing read.
  scene.SplitIntoSlots(slots, 0, data + size, 1);
  EXPECT_EQ(lines.Count("error: Lib/scene(4695) : Assertion failed "
                        "'sortObj+i>=_drawObjects.Data() && sortObj+i<=_drawObjects.Data()+_drawObjects.Size()'"),
            1);
  EXPECT_TRUE(slots.Slots(0).empty());
  // The last entry itself is read.
  scene.SplitIntoSlots(slots, 0, data + size - 1, 1);
  ASSERT_EQ(slots.Slots(0).size(), 1u);
  // Still the single line from the first call, so reading the last entry reported nothing.
  EXPECT_EQ(lines.lines.size(), 1u);
}

} // namespace sceneprepartest

// The cache of terrain-fitted level copies: building and reuse, the
// objects' blocks of entries, releasing entries, ages and the
// free-on-demand answers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/shadowCache.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Scene/shadowFixtures.hpp"

namespace shadowcachetest {

using namespace shadowtest;

// Terrain cells of 1000 m: a strip of unit quads near the origin lies in
// one triangle and is not cut; one across x = 1000 is.
constexpr float CellSize = 1000.0f;
// The height the engine adds above the ground; the land is flat at zero, so fitted vertices are
// expected at exactly this height.
constexpr float ShadowOffset = 0.05f;

// The scene as the objects see it: it hands the objects that go to the
// cache.
class ForwardingScene : public SceneDouble {
public:
  // The call is counted even when no cache is attached, so a test can tell that the object
  // announced its end.
  void ForgetShadows(Object *object) override {
    ++forgets;
    if (cache) cache->ForgetObject(object);
  }
  // Not owned. It must point at a living cache or be null whenever an object may be destroyed.
  ShadowCache *cache = nullptr;
  int forgets = 0;
};

// A frame whose thread is never the main one.
class OtherThreadFrame : public banktest::FrameLines {
public:
  bool CheckMainThread() override { return false; }
};

// Drops a level's vertex positions as an unloaded streamed level would.
struct DropGeometryAccess : Shape {
  // The member pointer is named through the derived class, which is how C++ grants access to a
  // protected base member, yet it can be applied to any `Shape`.
  static void Drop(Shape &shape) { (shape.*(&DropGeometryAccess::PositionsForLoad))().Clear(); }
};

// The counter may not be registered yet, in which case it reads as zero. Tests compare two
// readings, as the value can carry over from earlier work.
int ShadowLengthCounter() {
  const int i = GEventCounters().Find("shdLn");
  return i < 0 ? 0 : GEventCounters().Slot(i).value;
}

// Fixture with flat land, a buffer-recording engine and a scene that forwards to the cache. The
// three globals are swapped in for the test and put back afterwards.
class ShadowCacheTest : public ::testing::Test {
protected:
  ShadowCacheTest() : _previousEngine(GEngine), _previousLandscape(GLandscape), _previousScene(GScene) {
    land = &terrain.Make(4, 4, CellSize, [](int, int) { return 0.0f; });
    GLandscape = land;
    engine.shadowOffset = ShadowOffset;
    GEngine = &engine;
    scene.cache = &cache;
    GScene = &scene;
    GEventCounters().Enable(true);
  }
  ~ShadowCacheTest() override {
    // The cache is emptied while this engine is still alive, since each buffer writes to the
    // engine's record on being detached. It also leaves the cache's destructor with no entries to
    // complain about.
    cache.Clear();
    GScene = _previousScene;
    GEngine = _previousEngine;
    GLandscape = _previousLandscape;
    // Tests step the global frame counter, so it is reset to keep the next test independent.
    SetGlobalFrameNumber(0);
  }

  // The returned reference is the sole owner, so clearing it in a test destroys the object.
  Ref<Object> Place(LODShapeWithShadow *model, float x, float z) {
    Ref<Object> object = new ObjectPlain(model, CreateObjectId{-1, ObjectId()});
    MoveTo(object, x, z);
    return object;
  }
  // Nothing informs the cache of the move; the next `GetShadow` has to notice it by comparing
  // positions.
  static void MoveTo(Object *object, float x, float z) {
    Matrix4P m = MIdentity;
    m.SetPosition(Vector3P(x, 0, z));
    object->SetTransform(m);
  }
  // The entries of age list `age`, oldest first.
  std::vector<RemmemberShadow *> Bucket(int age) const {
    std::vector<RemmemberShadow *> out;
    const auto &list = cache.Entries().List(age);
    for (RemmemberShadow *e = list.First(); e; e = list.Next(e)) out.push_back(e);
    return out;
  }

  terraintest::TerrainLandscapeScope terrain;
  Landscape *land = nullptr;
  BufferEngine engine;
  ForwardingScene scene;
  // Declared after the engine and scene it works with, so it is destroyed before them.
  ShadowCache cache;
  // Two levels of one quad each, so tests can make two separate entries for a single object.
  Ref<LODShapeWithShadow> model = OnSurfaceModel({1, 1});

private:
  Engine *_previousEngine;
  Landscape *_previousLandscape;
  AbstractScene *_previousScene;
};

// ---- building and reuse ----

TEST_F(ShadowCacheTest, TheFirstRequestBuildsAFittedCopyLaidOnTheSurface) {
  // The quad straddles the cell border at x = 1000.
  Ref<Object> object = Place(model, CellSize - 0.5f, 0.2f);
  // The quad runs from x = 999.5 to 1000.5, so the fitting has to cut it at 1000.
  Ref<Shape> copy = cache.GetShadow(object, 0);
  ASSERT_TRUE(copy);
  RemmemberShadow *entry = object->GetShadow(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetShape(), copy.GetRef());
  EXPECT_TRUE(entry->IsEqualObject(object));
  EXPECT_EQ(entry->GetLevel(), 0);

  // Cut at the cell border, every vertex on the flat ground plus the
  // engine's shadow offset; the model's own level is left alone.
  EXPECT_GT(copy->NFaces(), 2);
  EXPECT_EQ(model->LevelShape(0)->NFaces(), 2);
  for (int v = 0; v < copy->NVertex(); ++v)
    EXPECT_NEAR(object->Transform().FastTransform(copy->Pos(v)).Y(), ShadowOffset, 1e-5f) << v;
  // Testing both bits together shows that the fitted flag has replaced the on-surface one and not
  // merely joined it. The sections must follow the level.
  EXPECT_EQ(copy->Special() & (OnSurfaceSpecial | FittedSpecial), FittedSpecial);
  ASSERT_GT(copy->NSections(), 0);
  for (int s = 0; s < copy->NSections(); ++s)
    EXPECT_EQ(copy->GetSection(s).Special() & (OnSurfaceSpecial | FittedSpecial), FittedSpecial) << s;

  EXPECT_EQ(engine.Kinds(), std::vector<int>{7});
  EXPECT_EQ(cache.Entries().CountUpTo(2), 1);
  // An entry is charged with the memory of its copy plus a fixed cost for the entry itself.
  EXPECT_EQ(cache.MemoryControlled(), uint32_t(int32_t(copy->GetMemoryUsed()) + RemmemberShadow::EntryBytes));
}

TEST_F(ShadowCacheTest, AMoveWithinTheToleranceKeepsTheCopyAndALargerOneRebuildsIt) {
  // The tolerance lies between the two moves: 0.01 must keep the copy and 0.03 must rebuild it.
  const struct {
    float dx;
    bool rebuilt;
  } cases[] = {{0.01f, false}, {0.03f, true}};
  for (const auto &c : cases) {
    Ref<Object> object = Place(model, 10, 10);
    // Holding the first copy keeps its address taken, so a rebuilt copy cannot land on it and be
    // mistaken for the old one.
    Ref<Shape> first = cache.GetShadow(object, 0);
    RemmemberShadow *entry = object->GetShadow(0);
    const int counted = ShadowLengthCounter();
    MoveTo(object, 10 + c.dx, 10);
    Ref<Shape> second = cache.GetShadow(object, 0);
    ASSERT_TRUE(second);
    // A rebuild fills the existing entry with a new shape, so the object's pointer to its entry
    // stays valid.
    EXPECT_EQ(object->GetShadow(0), entry) << c.dx;
    EXPECT_EQ(second != first, c.rebuilt) << c.dx;
    // The counter grows by the vertices of each copy built, so an unchanged counter proves that
    // the copy was reused.
    EXPECT_EQ(ShadowLengthCounter() - counted, c.rebuilt ? second->NVertex() : 0) << c.dx;
    // A rebuilt entry remembers where the object now stands.
    EXPECT_EQ(entry->GetFrame().Position().X(), c.rebuilt ? 10 + c.dx : 10.0f) << c.dx;
    // Both cases share one cache; dropping the entry here also makes the zero total after the loop
    // meaningful.
    cache.ForgetObject(object);
  }
  EXPECT_EQ(cache.MemoryControlled(), 0u);
}

TEST_F(ShadowCacheTest, ACopyThatLostItsBufferIsRebuiltOnlyWhenItsGeometryIsGoneToo) {
  for (bool dropGeometry : {false, true}) {
    Ref<Object> object = Place(model, 10, 10);
    Ref<Shape> first = cache.GetShadow(object, 0);
    first->ReleaseVertexBuffer();
    if (dropGeometry) DropGeometryAccess::Drop(*first);
    // An entry without a buffer still counts as ready while its geometry is there, as a buffer can
    // be made from it again.
    EXPECT_EQ(object->GetShadow(0)->IsReady(), !dropGeometry);
    Ref<Shape> second = cache.GetShadow(object, 0);
    EXPECT_EQ(second != first, dropGeometry);
    // Either way the copy that is handed out has its buffer again.
    EXPECT_NE(second->GetVertexBuffer(), nullptr);
    cache.ForgetObject(object);
  }
}

TEST_F(ShadowCacheTest, CopiesUpTo256VerticesGetTheSmallBufferKind) {
  const struct {
    int quads, extraVertices, kind;
  } cases[] = {{127, 0, 7}, {127, 1, 6}};
  for (const auto &c : cases) {
    engine.ClearRecord();
    Ref<LODShapeWithShadow> strip = new LODShapeWithShadow;
    Ref<Shape> level = GroundQuads(c.quads);
    for (int i = 0; i < c.extraVertices; ++i) level->DuplicateVertex(0);
    strip->AddShape(level, 1);
    strip->AddFlags(OnSurfaceSpecial);
    // At (1, 1) the strip ends at x = 128, inside one terrain triangle, so no cuts change the
    // vertex count under test.
    Ref<Object> object = Place(strip, 1, 1);
    Ref<Shape> copy = cache.GetShadow(object, 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->NVertex(), 2 * (c.quads + 1) + c.extraVertices);
    EXPECT_EQ(engine.Kinds(), std::vector<int>{c.kind}) << copy->NVertex();
    cache.ForgetObject(object);
  }
}

TEST_F(ShadowCacheTest, ARequestOffTheMainThreadIsReported) {
  // The frame has to be in place before the request. The failed check is only reported, so the
  // call returns and the test goes on.
  OtherThreadFrame frame;
  Ref<Object> object = Place(model, 10, 10);
  (void)cache.GetShadow(object, 0);
  EXPECT_TRUE(frame.Has("Lib/shadow(176) : Assertion failed 'CheckMainThread()'"));
}

// ---- blocks and release ----

TEST_F(ShadowCacheTest, TheBlockHoldsSlotsUpTo31AndGoesWithItsLastEntry) {
  Ref<Object> object = Place(model, 10, 10);
  Ref<RemmemberShadow> a = new RemmemberShadow, b = new RemmemberShadow;
  // Slot 32 is past the last one; the request is ignored and does not even create the block.
  object->SetShadow(32, a);
  EXPECT_EQ(object->GetShadowData(), nullptr);
  object->SetShadow(31, a);
  object->SetShadow(0, b);
  // Storing into an occupied slot replaces its entry without raising the count, which is why two
  // is expected after three calls.
  object->SetShadow(31, a);
  ASSERT_NE(object->GetShadowData(), nullptr);
  EXPECT_EQ(object->GetShadowData()->count, 2);
  EXPECT_EQ(object->GetShadow(31), a.GetRef());
  object->ClearShadow(31);
  EXPECT_EQ(object->GetShadow(31), nullptr);
  ASSERT_NE(object->GetShadowData(), nullptr);
  // Clearing the last occupied slot frees the block, so an object without entries carries none.
  object->ClearShadow(0);
  EXPECT_EQ(object->GetShadowData(), nullptr);
}

TEST_F(ShadowCacheTest, AnObjectThatGoesTakesItsEntriesAlong) {
  Ref<Object> kept = Place(model, 10, 10);
  Ref<Object> gone = Place(model, 20, 10);
  for (Object *o : {kept.GetRef(), gone.GetRef()})
    for (int level : {0, 1}) (void)cache.GetShadow(o, level);
  // Only the kept object's two entries may remain in the total, so their sizes are added up for
  // the comparison.
  const uint32_t keptBytes = uint32_t(kept->GetShadow(0)->GetSize() + kept->GetShadow(1)->GetSize());
  // Dropping the last reference destroys the object, which tells the scene once, and that one call
  // removes the entries of both levels.
  gone = Ref<Object>();
  EXPECT_EQ(scene.forgets, 1);
  EXPECT_EQ(cache.Entries().CountUpTo(2), 2);
  EXPECT_EQ(cache.MemoryControlled(), keptBytes);
}

TEST_F(ShadowCacheTest, FreeOneItemSkipsEntriesInUseAndDropsTheOldestFreeOne) {
  // The older entry sits a frame back, so the walk crosses from one age
  // list into the next.
  Ref<Object> first = Place(model, 10, 10), second = Place(model, 20, 10);
  (void)cache.GetShadow(first, 0);
  // `OnFrame` moves the entry on to the next age list and the step advances the frame number; the
  // tests use them as a pair to pass a frame.
  cache.OnFrame();
  FrameCounterStep();
  (void)cache.GetShadow(second, 0);
  banktest::FrameLines frame;
  {
    // The extra references mark both entries as in use. The walk reports each as locked, frees
    // neither and answers zero.
    Ref<RemmemberShadow> hold1 = first->GetShadow(0), hold2 = second->GetShadow(0);
    EXPECT_EQ(cache.FreeOneItem(), 0u);
    EXPECT_EQ(frame.Count("report: Shadow locked"), 2);
  }
  frame.lines.clear();
  {
    Ref<RemmemberShadow> hold = first->GetShadow(0);
    // The size is read beforehand because the entry is gone after the call, which returns the
    // bytes it freed.
    const uint32_t size = uint32_t(second->GetShadow(0)->GetSize());
    // The older entry is held, so it is passed over with one report and the newer one is dropped.
    EXPECT_EQ(cache.FreeOneItem(), size);
    EXPECT_EQ(frame.Count("report: Shadow locked"), 1);
    EXPECT_EQ(second->GetShadowData(), nullptr);
    EXPECT_NE(first->GetShadow(0), nullptr);
  }
  const uint32_t size = uint32_t(first->GetShadow(0)->GetSize());
  EXPECT_EQ(cache.FreeOneItem(), size);
  EXPECT_EQ(first->GetShadowData(), nullptr);
  EXPECT_EQ(cache.FreeOneItem(), 0u);
  EXPECT_EQ(cache.MemoryControlled(), 0u);
}

TEST_F(ShadowCacheTest, ClearDetachesEveryBufferAndEmptiesTheCache) {
  Ref<Object> first = Place(model, 10, 10), second = Place(model, 20, 10);
  for (int level : {0, 1}) (void)cache.GetShadow(first, level);
  (void)cache.GetShadow(second, 0);
  // Earlier calls are erased, so the three detaches counted below, one per entry, come from
  // `Clear` alone.
  engine.ClearRecord();
  cache.Clear();
  EXPECT_EQ(engine.CallsOf("DetachLevel").size(), 3u);
  EXPECT_TRUE(cache.Entries().Empty());
  EXPECT_EQ(cache.MemoryControlled(), 0u);
  EXPECT_EQ(first->GetShadowData(), nullptr);
  EXPECT_EQ(second->GetShadowData(), nullptr);
}

TEST_F(ShadowCacheTest, CleanUpDropsDeadAndUnusableEntriesUpToTheFirstGoodOne) {
  Ref<Object> dead = Place(model, 10, 10), unusable = Place(model, 20, 10), good = Place(model, 30, 10),
              deadLater = Place(model, 40, 10);
  // The order of the requests is the order of age, so the clean-up meets dead, unusable, good and
  // deadLater in turn.
  for (Object *o : {dead.GetRef(), unusable.GetRef(), good.GetRef(), deadLater.GetRef()})
    (void)cache.GetShadow(o, 0);
  RemmemberShadow *goodEntry = good->GetShadow(0), *lateEntry = deadLater->GetShadow(0);
  Shape *unusableCopy = unusable->GetShadow(0)->GetShape();
  // Losing the buffer alone would leave the entry usable; the geometry must go as well.
  unusableCopy->ReleaseVertexBuffer();
  DropGeometryAccess::Drop(*unusableCopy);
  // Without a scene the objects that go leave their entries behind.
  GScene = nullptr;
  dead = Ref<Object>();
  deadLater = Ref<Object>();
  // The scene is put back before the clean-up, so the objects still alive can announce their end
  // normally.
  GScene = &scene;

  cache.CleanUp();
  // The walk stops at the first good entry, so the late one stays although its object is gone.
  // This bounds the work of a clean-up at the price of leaving dead entries for later.
  EXPECT_EQ(Bucket(0), (std::vector<RemmemberShadow *>{goodEntry, lateEntry}));
  EXPECT_EQ(unusable->GetShadowData(), nullptr);
  EXPECT_NE(good->GetShadow(0), nullptr);
}

TEST_F(ShadowCacheTest, ACacheDestroyedWithEntriesReportsItAndReleasesThem) {
  Ref<Object> object = Place(model, 10, 10);
  banktest::FrameLines frame;
  {
    ShadowCache local;
    // The object's end would be forwarded here, so the scene must point at the cache that really
    // holds its entries.
    scene.cache = &local;
    for (int level : {0, 1}) (void)local.GetShadow(object, level);
    ASSERT_NE(object->GetShadowData(), nullptr);
  }
  // The local cache is gone by now; without this the object's destruction would reach a dangling
  // pointer.
  scene.cache = &cache;
  // The leftover memory is reported, and the entries are still released, so the object keeps no
  // pointer into the destroyed cache.
  EXPECT_TRUE(frame.Has("Lib/shadow(131) : Assertion failed '_data.MemoryControlled() == 0'"));
  EXPECT_EQ(object->GetShadowData(), nullptr);
}

// ---- ages and slots ----

TEST_F(ShadowCacheTest, EntriesAgeByFramesAndATouchInTheSameFrameOnlyMovesThem) {
  Ref<Object> a = Place(model, 10, 10), b = Place(model, 20, 10);
  (void)cache.GetShadow(a, 0);
  (void)cache.GetShadow(b, 0);
  RemmemberShadow *ea = a->GetShadow(0), *eb = b->GetShadow(0);
  EXPECT_EQ(Bucket(0), (std::vector<RemmemberShadow *>{ea, eb}));
  (void)cache.GetShadow(a, 0);
  // Lists run from oldest to newest, so touching `a` again puts it behind `b` without adding an
  // entry.
  EXPECT_EQ(Bucket(0), (std::vector<RemmemberShadow *>{eb, ea}));
  EXPECT_EQ(cache.Entries().CountUpTo(0), 2);

  cache.OnFrame();
  FrameCounterStep();
  EXPECT_TRUE(Bucket(0).empty());
  EXPECT_EQ(Bucket(1), (std::vector<RemmemberShadow *>{eb, ea}));
  // Used again in the new frame: taken out and stored anew.
  (void)cache.GetShadow(a, 0);
  // Only the entry that was used moves to the list of the new frame; the other one stays a frame
  // back.
  EXPECT_EQ(Bucket(0), std::vector<RemmemberShadow *>{ea});
  EXPECT_EQ(Bucket(1), std::vector<RemmemberShadow *>{eb});
  // `CountUpTo` includes the list of the given age and all younger ones: age 0 holds one entry
  // here, ages 0 to 2 hold both.
  EXPECT_EQ(cache.Entries().CountUpTo(0), 1);
  EXPECT_EQ(cache.Entries().CountUpTo(2), 2);
  EXPECT_EQ(ea->GetFrameStored(), GlobalFrameNumber());
}

TEST_F(ShadowCacheTest, TheFreeOnDemandSlotsAnswerTheCachesFigures) {
  Ref<Object> a = Place(model, 10, 10), b = Place(model, 20, 10);
  (void)cache.GetShadow(a, 0);
  // This ages the first entry before the second is stored, so the two end up at different ages and
  // the recent figure can be told from the total.
  cache.AgeRecent();
  FrameCounterStep();
  (void)cache.GetShadow(b, 1);
  cache.OnFrame();
  FrameCounterStep();
  const uint32_t sa = uint32_t(a->GetShadow(0)->GetSize()), sb = uint32_t(b->GetShadow(1)->GetSize());
  // The figures are read through the interface, so the overrides that its users see are the ones
  // tested.
  const IMemoryFreeOnDemand &slots = cache;
  EXPECT_FLOAT_EQ(slots.Priority(), 0.2f);
  EXPECT_STREQ(slots.GetDebugName().Data(), "Shadows");
  EXPECT_EQ(slots.MemoryControlled(), sa + sb);
  // Only the later entry counts as recent, while the total above includes both.
  EXPECT_EQ(slots.MemoryControlledRecent(), sb);
}

} // namespace shadowcachetest

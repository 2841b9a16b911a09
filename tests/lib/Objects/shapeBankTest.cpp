// The shape bank: models shared by lower-case name and load flags, unused
// models, levels and geometries kept in three frame-aged lists, geometry
// lock counts, engine vertex buffers of levels, map growth and reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

using banktest::FrameLines;

namespace shapebanktest {

using banktest::CountingFileFunctions;

// prefix, the number and ".p3d".
std::string NumberedModelName(const char *prefix, int i) {
  std::string name(prefix);
  name += std::to_string(i);
  name += ".p3d";
  return name;
}

// One line the frame captured as a report line.
std::string ReportLineOf(const char *head, const std::string &middle, const char *tail, int value) {
  // The frame capture puts "report: " before each report line, so head "In shapes ", middle
  // "Paths", tail " - not unloadable " and value 0 give "report: In shapes Paths - not unloadable
  // 0". The caller supplies the spaces between the parts.
  std::string line("report: ");
  line += head;
  line += middle;
  line += tail;
  line += std::to_string(value);
  return line;
}

// A temporary working folder with the engine without rendering; the bank is
// emptied before and after each test.
class ShapeBankTest : public ::testing::Test {
protected:
  // Members are built before this body runs, so the first flush already has the dummy engine and
  // the temporary folder.
  ShapeBankTest() { FlushModelCaches(); }
  // The body runs before scope is destroyed, so models left by a test are dropped while the engine
  // and the folder still exist.
  ~ShapeBankTest() override { FlushModelCaches(); }

  // Writes a binary model with a streamed 150-face level and a geometry level.
  void WriteModel(const std::string &hostName) {
    Ref<LODShape> m = shapetest::MakeModel({{1, 150}, {1e13f, 4}});
    scope.dir.Write(hostName, shapetest::Save(*m));
  }

  // The bank is one global object shared by the tests, so counts such as NModels() hold in a test
  // just because of the flushes around it.
  ShapeBank &bank = GShapes();
  banktest::DummyEngineScope scope;
};

// ---- keys and sharing ---------------------------------------------------------------------

TEST_F(ShapeBankTest, NameCaseIsIgnoredAndEveryFlagIsPartOfTheKey) {
  WriteModel("data/tree.p3d");
  Ref<LODShapeWithShadow> a = bank.New("Data\\Tree.P3D");
  Ref<LODShapeWithShadow> b = bank.New("data\\tree.p3d");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.GetRef(), b.GetRef());
  EXPECT_EQ(a->NLevels(), 2);
  // This is a second load of the same file under another key. Both models stay referenced, so two
  // entries remain in the map.
  Ref<LODShapeWithShadow> c = bank.New("data\\tree.p3d", 0x40);
  EXPECT_NE(c.GetRef(), a.GetRef()) << "flags differing only in 0x40";
  EXPECT_EQ(bank.NModels(), 2);
}

TEST_F(ShapeBankTest, MissingFileGivesOneEmptyNamedModelOpenedOnce) {
  CountingFileFunctions files;
  Ref<LODShapeWithShadow> a;
  {
    FrameLines frame;
    a = bank.New("Missing.p3d");
    EXPECT_TRUE(frame.Has("Cannot open object missing.p3d"));
  }
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NLevels(), 0);
  EXPECT_STREQ(a->GetName(), "missing.p3d");
  // The number of tries for a missing file is not fixed here; what matters is that the second
  // request adds none to it.
  int opens = files.opens;
  EXPECT_GT(opens, 0);
  EXPECT_EQ(bank.New("missing.P3D").GetRef(), a.GetRef());
  EXPECT_EQ(files.opens, opens) << "the registered model answers without the file";
}

// The two effects are independent: LoadNoBankMark removes the mark and leaves usage at 1, 0x10
// sets usage to 0 and leaves the mark, and 0x12 does both. As flags belong to the key, each row
// loads its own model from the one file.
TEST_F(ShapeBankTest, LoadFlagsMarkTheModelAndItsUsage) {
  WriteModel("m.p3d");
  struct Case {
    uint32_t flags;
    bool marked;
    int usage;
  } cases[] = {{0, true, 1}, {ShapeBank::LoadNoBankMark, false, 1}, {0x10, true, 0}, {0x12, false, 0}};
  for (const Case &c : cases) {
    Ref<LODShapeWithShadow> m = bank.New("m.p3d", c.flags);
    ASSERT_EQ(m->NLevels(), 2);
    EXPECT_EQ((m->GetSpecial() & ShapeBank::BankModelMark) != 0, c.marked) << c.flags;
    EXPECT_EQ(m->_loadFlags, c.flags);
    EXPECT_EQ(m->_vertexBufferUsage, c.usage) << c.flags;
    for (int i = 0; i < m->NLevels(); ++i)
      EXPECT_EQ(m->LevelRef(i)->Special() & ShapeBank::BankModelMark, 0u) << "levels keep their flags";
  }
}

TEST_F(ShapeBankTest, TooLongNameGivesAnEmptyModel) {
  std::string name(1025, 'a');
  FrameLines frame;
  Ref<LODShapeWithShadow> m = bank.New(name.c_str());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->NLevels(), 0);
  // The first 200 characters of the name are compared, so the check does not depend on where the
  // message cuts a long name.
  std::string start("Name '");
  start += name.substr(0, 200);
  EXPECT_TRUE(frame.Has(start));
  // Released (unnamed, so deleted): its entry leaves the map with it.
  m.Free();
  EXPECT_EQ(bank.NModels(), 0);
}

TEST_F(ShapeBankTest, CopySharesTheShadowDataAndIsNoBankModel) {
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> m = bank.New("m.p3d");
  Ref<RefCount> shadow(new RefCount);
  m->SetShadowData(shadow);
  Ref<LODShapeWithShadow> copy(new LODShapeWithShadow(*m, true));
  EXPECT_EQ(copy->GetShadowData(), shadow.GetRef());
  EXPECT_EQ(copy->NLevels(), m->NLevels());
  // Three holders: the local reference, the model and its copy. Freeing the copy must give back
  // exactly one count, which leaves 2.
  EXPECT_EQ(shadow->RefCounter(), 3);
  copy.Free();
  EXPECT_EQ(shadow->RefCounter(), 2);
  EXPECT_EQ(bank.New("m.p3d").GetRef(), m.GetRef()) << "the copy took no entry";
}

TEST_F(ShapeBankTest, LevelMadePermanentLeavesTheLists) {
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> m = bank.New("m.p3d");
  ShapeRef *ref = m->LevelRef(0);
  ASSERT_TRUE(ref->GetManagedInterface());
  // The level has to be locked while its Shape is used. The geometry lock and unlock inside put
  // the geometry into its list, and the Unlock() after them makes the level itself unused.
  ref->Lock();
  Shape *level = ref->GetShape();
  ASSERT_TRUE(level && level->HasLoadSource());
  bank.LockGeometry(level);
  bank.UnlockGeometry(level);
  ref->Unlock();
  ASSERT_TRUE(level->IsInList());
  // The level must leave both lists here. Otherwise ClearCache() below could still unload a level
  // that the model now treats as permanent.
  m->MakeLevelPermanent(0, false);
  EXPECT_EQ(bank.Geometries().CountUpTo(2), 0);
  EXPECT_EQ(bank.ShapeLevels().CountUpTo(2), 0);
  bank.ClearCache();
  ASSERT_TRUE(m->LevelShape(0));
  EXPECT_TRUE(m->LevelShape(0)->IsGeometryLoaded());
}

// ---- unused models ------------------------------------------------------------------------

TEST_F(ShapeBankTest, ReleasedNamedModelWaitsInTheListUntilAskedAgain) {
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> m = bank.New("m.p3d");
  LODShapeWithShadow *raw = m.GetRef();
  // The size is read while the model is in use, because the list must later account for exactly
  // this amount when the model enters it.
  int32_t charged = raw->GetMemoryControlled();
  EXPECT_GE(charged, 688);
  m.Free();
  EXPECT_TRUE(raw->IsStored());
  EXPECT_EQ(bank.LODShapes().CountUpTo(2), 1);
  EXPECT_EQ(bank.LODShapes().SizeUpTo(2), charged);
  // Asking again takes the same object out of the list, so the address is unchanged and the listed
  // size falls back to 0.
  Ref<LODShapeWithShadow> again = bank.New("M.p3d");
  EXPECT_EQ(again.GetRef(), raw);
  EXPECT_FALSE(raw->IsStored());
  EXPECT_EQ(bank.LODShapes().SizeUpTo(2), 0);
}

TEST_F(ShapeBankTest, UnnamedModelIsDeletedAtCountZero) {
  Ref<LODShapeWithShadow> m = new LODShapeWithShadow;
  // The link does not count as a reference. It turns null when the model is deleted, which lets
  // the test see the deletion without touching freed memory.
  LLink<LODShapeWithShadow> link(m.GetRef());
  m.Free();
  EXPECT_TRUE(link.IsNull());
  EXPECT_EQ(bank.LODShapes().CountUpTo(2), 0);
}

TEST_F(ShapeBankTest, ClearCacheKeepsModelsInUseAndTheirLockedLevels) {
  WriteModel("used.p3d");
  WriteModel("unused.p3d");
  Ref<LODShapeWithShadow> used = bank.New("used.p3d");
  // The reference returned by New() ends with this statement, so the model goes straight to the
  // list of unused models while the link still points to it.
  LLink<LODShapeWithShadow> unused(bank.New("unused.p3d").GetRef());
  ASSERT_FALSE(unused.IsNull());
  // The lock keeps level 0 loaded across ClearCache(). The model itself survives because of the
  // reference held in used.
  ShapeUsedLock lock(used, 0);
  ASSERT_TRUE(lock);
  bank.ClearCache();
  EXPECT_TRUE(unused.IsNull());
  EXPECT_TRUE(used->LevelRef(0)->IsLoaded());
  EXPECT_EQ(bank.New("used.p3d").GetRef(), used.GetRef());
}

TEST_F(ShapeBankTest, FlushEmptiesTheMapSoTheNextRequestLoadsAgain) {
  FlushModelCaches();
  EXPECT_EQ(bank.NBuckets(), 15) << "also when it was empty";
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> old = bank.New("m.p3d");
  FlushModelCaches();
  EXPECT_EQ(bank.NBuckets(), 15);
  EXPECT_EQ(bank.NModels(), 0);
  // The old model is still referenced, so its address cannot be reused and different pointers
  // really mean a second load.
  Ref<LODShapeWithShadow> fresh = bank.New("m.p3d");
  EXPECT_NE(fresh.GetRef(), old.GetRef());
}

// Two models can share one key after a flush, although the map holds just the newer one. A dying
// model may therefore remove an entry only if that entry is its own; removing by key alone would
// drop the newer model, and the next request would load a third.
TEST_F(ShapeBankTest, OldModelDyingAfterFlushLeavesTheNewEntryOfItsKey) {
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> old = bank.New("m.p3d");
  FlushModelCaches(); // the old model stays in use
  Ref<LODShapeWithShadow> newer = bank.New("m.p3d");
  ASSERT_NE(newer.GetRef(), old.GetRef());
  old.Free();        // to the list of unused models
  bank.ClearCache(); // deletes the old model
  EXPECT_EQ(bank.NModels(), 1);
  EXPECT_EQ(bank.Find(RStringB("m.p3d"), 0, false), newer.GetRef());
  EXPECT_EQ(bank.New("m.p3d").GetRef(), newer.GetRef());
}

// ---- the frame-aged list ------------------------------------------------------------------

struct AgedItem : LinkBidirWithFrameStoreT<FrameStoreTraits> {};

TEST(FrameStoreListTest, ItemsAgeWithEveryFrameAndLeaveTheirOwnCounts) {
  // The frame number is global, so the test starts from 0 and puts it back to 0 at the end for
  // whatever runs next.
  SetGlobalFrameNumber(0);
  FrameStoreList<AgedItem> list;
  auto frame = [&] {
    SetGlobalFrameNumber(GlobalFrameNumber() + 1);
    list.FrameStep();
  };
  // SizeUpTo(n) is cumulative: it adds the sizes of the lists 0 to n, where a higher index means a
  // longer time without use.
  auto counts = [&] { return std::vector<int64_t>{list.SizeUpTo(0), list.SizeUpTo(1), list.SizeUpTo(2)}; };
  // The items are declared after the list and so die before it. The test removes each one before
  // it ends, so the list keeps no pointer to a dead item.
  AgedItem old, middle, recent;
  list.Add(&old, 10);
  frame();
  EXPECT_EQ(list.List(1).First(), &old);
  EXPECT_EQ(counts(), (std::vector<int64_t>{0, 10, 10}));
  EXPECT_EQ(list.CountUpTo(1), 1);
  frame();
  EXPECT_EQ(list.List(2).First(), &old);
  EXPECT_EQ(counts(), (std::vector<int64_t>{0, 0, 10}));
  // Two frames have passed, so old already sits in the last list and stays there from now on.
  // After the next frame middle is at index 1 and recent at 0, which gives 40, 40 + 20 = 60 and 60
  // + 10 = 70.
  list.Add(&middle, 20);
  frame();
  list.Add(&recent, 40);
  EXPECT_EQ(counts(), (std::vector<int64_t>{40, 60, 70}));
  // First() looks from the oldest list to the newest, so the item unused for longest comes first:
  // old, then middle, then recent.
  EXPECT_EQ(list.First(), &old);
  // Remove() returns the size given to Add(), and the size comes off the list the item has aged
  // into. Old is at index 2, so the sums up to 0 and 1 keep their values.
  EXPECT_EQ(list.Remove(&old), 10);
  EXPECT_EQ(counts(), (std::vector<int64_t>{40, 60, 60})) << "index 2 alone";
  EXPECT_FALSE(old.IsStored());
  EXPECT_EQ(list.First(), &middle);
  EXPECT_EQ(list.Remove(&middle), 20);
  EXPECT_EQ(list.First(), &recent);
  EXPECT_EQ(list.Remove(&recent), 40);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(counts(), (std::vector<int64_t>{0, 0, 0}));
  SetGlobalFrameNumber(0);
}

TEST_F(ShapeBankTest, TheThreeListsAnswerTheFreeOnDemandInterface) {
  struct Case {
    IMemoryFreeOnDemand *list;
    const char *name;
    float priority;
  } cases[] = {{&bank.GeometryMemory(), "Geometries", 0.3f},
               {&bank.LevelMemory(), "ShapeLevels", 0.4f},
               {&bank.ModelMemory(), "LODShapes", 0.06f}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.list->GetDebugName(), RString(c.name));
    EXPECT_FLOAT_EQ(c.list->Priority(), c.priority);
    EXPECT_EQ(c.list->MemoryControlled(), 0u);
    // The cast reaches FreeOneItem() of the helper class. A result of 0 means that nothing was
    // freed, which is the answer of an empty list.
    EXPECT_EQ(static_cast<MemoryFreeOnDemandHelper *>(c.list)->FreeOneItem(), 0u) << c.name << " is empty";
  }
}

// ---- geometry locks -----------------------------------------------------------------------

// A geometry source that counts its loads and may fail them.
class CountingSource : public ShapeLoadSource {
public:
  bool LoadGeometry(Shape &) override {
    // The load is counted before the result is known, so a failing load counts too.
    ++loads;
    return succeed;
  }
  int loads = 0;
  bool succeed = true;
};

struct SourcedLevel {
  SourcedLevel() : level(shapetest::MakeLevel(10)) {
    auto owned = std::make_unique<CountingSource>();
    // The level owns the source after SetLoadSource(). This plain pointer is for reading the
    // counter and stays usable as long as the level keeps that source.
    source = owned.get();
    level->SetLoadSource(std::move(owned));
  }
  // The destructor body runs before the members go, so the level is still held while the bank is
  // told to forget it.
  ~SourcedLevel() { GShapes().ForgetGeometry(level); }
  Ref<Shape> level;
  CountingSource *source;
};

// Without a source the faces could not be loaded again, so the level reports itself locked with a
// lock count of 0, and an unlock must not put it into the list of geometries that may be freed.
TEST_F(ShapeBankTest, LevelWithoutSourceIsAlwaysLockedAndNeverCounted) {
  Ref<Shape> level = shapetest::MakeLevel(4);
  EXPECT_FALSE(bank.LockGeometry(level));
  EXPECT_EQ(level->_geometryLocked[0], 0);
  EXPECT_TRUE(level->IsGeometryLocked());
  bank.UnlockGeometry(level);
  EXPECT_EQ(bank.Geometries().CountUpTo(2), 0);
}

// LockGeometry() returns true just for a first lock that has its geometry. False can mean a
// further lock or a failed load, so callers cannot take it as an error by itself.
TEST_F(ShapeBankTest, LastUnlockListsTheGeometryAndTheNextLockTakesItBack) {
  SourcedLevel s;
  Shape &level = *s.level;
  EXPECT_TRUE(bank.LockGeometry(&level));
  EXPECT_EQ(s.source->loads, 0) << "loaded already";
  EXPECT_FALSE(bank.LockGeometry(&level)) << "not the first lock";
  bank.UnlockGeometry(&level);
  EXPECT_TRUE(level.IsGeometryLocked());
  EXPECT_FALSE(level.IsInList());
  bank.UnlockGeometry(&level);
  EXPECT_FALSE(level.IsGeometryLocked());
  ASSERT_TRUE(level.IsInList());
  // The listed size is the size of the face data plus 32 for each vertex.
  EXPECT_EQ(bank.Geometries().SizeUpTo(2), level.Faces().Size() + 32 * level.NVertex());
  EXPECT_TRUE(bank.LockGeometry(&level));
  EXPECT_FALSE(level.IsInList());
  EXPECT_EQ(bank.Geometries().CountUpTo(2), 0);
  EXPECT_EQ(s.source->loads, 0) << "taken from the list without loading";
  bank.UnlockGeometry(&level);
  // Freeing the listed geometry really unloads it, so the next lock has to go to the source. That
  // is why the load counter moves from 0 to 1 below.
  EXPECT_GT(bank.FreeOneGeometry(), 0u);
  EXPECT_FALSE(level.IsGeometryLoaded());
  s.source->succeed = false;
  EXPECT_FALSE(bank.LockGeometry(&level)) << "a failing source";
  EXPECT_EQ(s.source->loads, 1);
  // The failed lock is paired with an unlock like any other.
  bank.UnlockGeometry(&level);
}

TEST_F(ShapeBankTest, CommandBufferScopeCountsApartAndNeverLists) {
  struct ScopedEngine : enginetest::RecordingEngine {
    bool IsInCBScope() const override { return true; }
  } engine;
  SourcedLevel s;
  Engine *previous = GEngine;
  // The level is built before the swap and destroyed after the restore, so both happen under the
  // previous engine. The checks in between are EXPECT and not ASSERT, because an early return
  // would leave GEngine pointing at a dead local object.
  GEngine = &engine;
  EXPECT_FALSE(bank.LockGeometry(s.level));
  // Locks taken inside a command buffer scope are counted at index 1 and the others at index 0.
  // Either count keeps the geometry locked.
  EXPECT_EQ(s.level->_geometryLocked[1], 1);
  EXPECT_TRUE(s.level->IsGeometryLocked());
  bank.UnlockGeometry(s.level);
  EXPECT_EQ(s.level->_geometryLocked[1], 0);
  EXPECT_EQ(s.level->_geometryLocked[0], 0);
  EXPECT_FALSE(s.level->IsInList());
  GEngine = previous;
}

TEST_F(ShapeBankTest, LevelListHandsBackStoredSizeAndReleaseUnloadsWithoutTheGeometryList) {
  Ref<LODShape> src = shapetest::MakeModel({{1, 150}, {1e13f, 4}});
  Ref<LODShape> model = shapetest::Load(shapetest::Save(*src));
  ASSERT_TRUE(model);
  ShapeRefManaged *ref = model->LevelRef(0)->GetManagedInterface();
  ASSERT_TRUE(ref);
  ref->Lock();
  Shape *level = ref->GetShape();
  ASSERT_TRUE(level && level->HasLoadSource());
  EXPECT_TRUE(bank.LockGeometry(level));
  bank.UnlockGeometry(level);
  ref->Unlock();
  ASSERT_TRUE(ref->IsListed());
  ASSERT_TRUE(level->IsInList());
  int64_t listed = bank.ShapeLevels().SizeUpTo(2);
  EXPECT_GT(listed, 0);
  // Locking takes the level out of its list and returns the size it was listed with. Unlocking
  // lists it again, so ReleaseLevel() must report the same size.
  EXPECT_EQ(bank.LevelLocked(ref), listed);
  EXPECT_FALSE(ref->IsListed());
  bank.LevelUnlocked(ref);
  // The release must also take the geometry out of its own list, or that list would keep a pointer
  // to an unloaded level. The variable level is not used after this call.
  EXPECT_EQ(bank.ReleaseLevel(ref), listed);
  EXPECT_EQ(bank.Geometries().CountUpTo(2), 0);
  EXPECT_EQ(bank.ShapeLevels().CountUpTo(2), 0);
  EXPECT_FALSE(ref->IsLoaded());
}

// ---- vertex buffers -----------------------------------------------------------------------

struct RecordedBuffer : VertexBuffer {
  explicit RecordedBuffer(std::vector<Shape *> *detached) : detached(detached) {}
  // The call is written into a vector that belongs to the engine, so a buffer must be detached
  // while that engine exists.
  void DetachLevel(Shape *level) override { detached->push_back(level); }
  std::vector<Shape *> *detached;
};

struct BufferEngine : enginetest::RecordingEngine {
  VertexBuffer *CreateVertexBuffer(const Shape &, int kind, int) override {
    kinds.push_back(kind);
    return new RecordedBuffer(&detached);
  }
  std::vector<int> kinds;
  std::vector<Shape *> detached;
};

class VertexBufferTest : public ShapeBankTest {
protected:
  // The base class has already flushed the bank under the dummy engine. From here on levels get
  // their buffers from the recording engine.
  VertexBufferTest() : _previous(GEngine) { GEngine = &engine; }
  // The member engine dies right after this body, before the base class flushes the bank. Tests
  // therefore release their vertex buffers themselves and do not leave that to the flush.
  ~VertexBufferTest() override { GEngine = _previous; }
  BufferEngine engine;

private:
  Engine *_previous;
};

TEST_F(ShapeBankTest, EngineWithoutRenderingMakesNoBufferAndKeepsTheGeometry) {
  SourcedLevel s;
  // This runs in the plain fixture on purpose, with the dummy engine. Since no buffer is made,
  // releasing the geometry would leave the level with nothing to draw from.
  s.level->ConvertToVertexBuffer(3, nullptr, 0);
  EXPECT_EQ(s.level->GetVertexBuffer(), nullptr);
  EXPECT_TRUE(s.level->IsGeometryLoaded());
}

// A copy of a level with a one-bone sub-skeleton.
struct SkinnedLevelCopy : Shape {
  explicit SkinnedLevelCopy(const Shape &src) : Shape(src, false, false) { _subSkeleton.Add(0); }
};

// The kind asked for is adapted to the skinning of the level: 3 becomes 5 on a skinned level, and
// 5 becomes 3 on one without skinning. Kind 1 passes unchanged. A level without faces, or kind 8,
// makes no buffer.
TEST_F(VertexBufferTest, KindsFollowTheLevel) {
  struct Case {
    int faces;
    int kind;
    bool skinned;
    int made; // -1: nothing made
  } cases[] = {{0, 3, false, -1}, {4, 8, false, -1}, {4, 1, true, 1},
               {4, 3, true, 5},    {4, 5, false, 3}, {4, 3, false, 3}};
  for (const Case &c : cases) {
    engine.kinds.clear();
    Ref<Shape> level = shapetest::MakeLevel(c.faces);
    if (c.skinned) level = new SkinnedLevelCopy(*level);
    ASSERT_EQ(level->IsSkinned(), c.skinned);
    level->ConvertToVertexBuffer(c.kind, nullptr, 0);
    EXPECT_EQ(engine.kinds, c.made < 0 ? std::vector<int>{} : std::vector<int>{c.made})
        << c.faces << " faces, kind " << c.kind;
    level->ReleaseVertexBuffer();
  }
}

// A level reference answering chosen face flags and special flags.
struct FlaggedRef : ShapeRefPermanent {
  FlaggedRef(uint32_t orHints, uint32_t special) : _or(orHints), _special(special) {}
  uint32_t GetOrHints() const override { return _or; }
  uint32_t Special() const override { return _special; }
  uint32_t _or, _special;
};

// Face flag 0x80000 refuses a buffer, also with other bits set and with usage 0 or 2. Special flag
// 2 refuses with usage 1 but not with usage 0, and special flag 1 does not refuse.
TEST_F(VertexBufferTest, RefusedLevelsAndKindsChosenFromTheUsage) {
  struct Refusal {
    uint32_t orHints, special;
    int usage;
    bool usable;
  } refusals[] = {{0x80000, 0, 0, false}, {0x80001, 0, 2, false}, {0, 2, 1, false},
                  {0, 2, 0, true},        {0, 1, 1, true},        {0, 0, 1, true}};
  for (const Refusal &r : refusals) {
    LODShape model;
    model._vertexBufferUsage = r.usage;
    FlaggedRef ref(r.orHints, r.special);
    EXPECT_EQ(model.CanUseVertexBuffer(&ref, 0), r.usable) << r.orHints << " " << r.special << " " << r.usage;
  }
  struct Kind {
    int usage;
    bool force;
    int kind;
  } kinds[] = {{1, false, 1}, {0, true, 1}, {2, true, 1}, {2, false, 5}, {0, false, 3}, {3, false, 3}};
  // Force gives kind 1 whatever the usage. Without it usage 1 gives 1, usage 2 gives 5, and usages
  // 0 and 3 give 3. The kind checked is the one kept in the model; the engine may be asked for
  // another one to suit the skinning of the level.
  for (const Kind &k : kinds) {
    Ref<LODShape> model = shapetest::MakeModel({{1, 4}});
    model->_vertexBufferUsage = k.usage;
    model->LevelShape(0)->SetHints(0, 0); // no face flag that refuses buffers
    model->InitVertexBuffer(0, k.force);
    EXPECT_EQ(model->_vertexBufferKind, k.kind) << k.usage << " " << k.force;
    EXPECT_NE(model->LevelShape(0)->GetVertexBuffer(), nullptr);
    model->DropVertexBuffers();
    EXPECT_EQ(model->_vertexBufferKind, 0);
    EXPECT_EQ(model->LevelShape(0)->GetVertexBuffer(), nullptr);
  }
}

// Without an owner the geometry goes as soon as the buffer exists. With an owner it goes if it is
// waiting in the list of unused geometries and the usage is not 1.
TEST_F(VertexBufferTest, CreatedBufferReleasesTheGeometryByOwnerAndUsage) {
  {
    SourcedLevel s; // without owner: released at once
    s.level->ConvertToVertexBuffer(3, nullptr, 0);
    EXPECT_NE(s.level->GetVertexBuffer(), nullptr);
    EXPECT_FALSE(s.level->IsGeometryLoaded());
    s.level->ReleaseVertexBuffer();
  }
  for (int usage : {0, 1}) {
    LODShape owner;
    owner._vertexBufferUsage = usage;
    // Despite its name, locked is never locked here. It has simply not entered the list, and that
    // is enough to keep its geometry with either usage.
    SourcedLevel locked, listed;
    // A lock followed by an unlock is what brings a loaded geometry into the list.
    bank.LockGeometry(listed.level);
    bank.UnlockGeometry(listed.level);
    ASSERT_TRUE(listed.level->IsInList());
    locked.level->ConvertToVertexBuffer(3, &owner, 0);
    listed.level->ConvertToVertexBuffer(3, &owner, 0);
    EXPECT_TRUE(locked.level->IsGeometryLoaded()) << "not in the list";
    EXPECT_EQ(listed.level->IsGeometryLoaded(), usage == 1) << usage;
    EXPECT_EQ(listed.level->IsInList(), usage == 1) << usage;
    locked.level->ReleaseVertexBuffer();
    listed.level->ReleaseVertexBuffer();
  }
}

TEST_F(VertexBufferTest, ReleaseTellsTheBufferFirst) {
  Ref<Shape> level = shapetest::MakeLevel(4);
  level->ConvertToVertexBuffer(3, nullptr, 0);
  // This second reference keeps the buffer alive after the level lets go of it, so its count can
  // still be read: 2 before the release, 1 after it.
  Ref<VertexBuffer> held(level->GetVertexBuffer());
  ASSERT_TRUE(held);
  level->ReleaseVertexBuffer();
  // The level passes itself and is reported exactly once.
  EXPECT_EQ(engine.detached, std::vector<Shape *>{level.GetRef()});
  EXPECT_EQ(level->GetVertexBuffer(), nullptr);
  EXPECT_EQ(held->RefCounter(), 1) << "the level's count went";
}

// ---- map maintenance and reports ----------------------------------------------------------

TEST_F(ShapeBankTest, MapGrowsPastSixteenPerBucketAndFindsEveryModel) {
  std::vector<Ref<LODShapeWithShadow>> models;
  for (int i = 0; i < 241; ++i) {
    // No such files exist, so these are empty but named models, which is enough to fill the map.
    // The vector holds them, so no entry leaves while the map grows.
    models.push_back(bank.New(NumberedModelName("Model", i).c_str()));
    // Growth comes when the count exceeds 16 per bucket: 15 * 16 = 240 models still fit, and the
    // 241st takes the map to 2 * 15 + 1 = 31 buckets.
    EXPECT_EQ(bank.NBuckets(), i < 240 ? 15 : 31) << i + 1 << " models";
  }
  // Growing moves entries to other buckets, so each model is looked up again, with the lower-case
  // name that the map uses.
  for (int i = 0; i < 241; ++i)
    EXPECT_EQ(bank.Find(RStringB(NumberedModelName("model", i).c_str()), 0, false), models[size_t(i)]);
}

TEST_F(ShapeBankTest, ResetVertexBufferKindsSetsKindsByUsage) {
  std::vector<Ref<LODShapeWithShadow>> models;
  for (int i = 0; i < 20; ++i) {
    models.push_back(bank.New(NumberedModelName("m", i).c_str()));
    models.back()->_vertexBufferUsage = i % 3;
  }
  bank.ResetVertexBufferKinds();
  EXPECT_EQ(bank.NBuckets(), 15);
  // Indexed by usage: 0 gives kind 3, 1 gives 1 and 2 gives 5, the same choice as
  // InitVertexBuffer() makes without force.
  const int expected[3] = {3, 1, 5};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(models[size_t(i)]->_vertexBufferKind, expected[i % 3]);
}

TEST_F(ShapeBankTest, ResetVertexBufferKindsShrinksAGrownMap) {
  std::vector<Ref<LODShapeWithShadow>> models;
  for (int i = 0; i < 500; ++i) models.push_back(bank.New(NumberedModelName("m", i).c_str()));
  // The map grows twice: past 240 models to 31 buckets, and past 31 * 16 = 496 to 63.
  EXPECT_EQ(bank.NBuckets(), 63);
  // The 480 models released here are named, so they wait in the unused list with their entries
  // still in the map. ClearCache() deletes them, and with 20 left the reset can bring the map back
  // to 15 buckets.
  models.resize(20);
  bank.ClearCache();
  bank.ResetVertexBufferKinds();
  EXPECT_EQ(bank.NBuckets(), 15);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(bank.Find(RStringB(NumberedModelName("m", i).c_str()), 0, false), models[size_t(i)]);
}

TEST_F(ShapeBankTest, ReportUsageSplitsStreamedLevelsFromTheKinds) {
  WriteModel("m.p3d");
  Ref<LODShapeWithShadow> m = bank.New("m.p3d");
  // The lock must last until the report, because a streamed level that is not loaded would add
  // nothing to the unloadable sum.
  ShapeUsedLock lock(m, 0); // the streamed level is loaded
  ASSERT_TRUE(lock);
  double totals[LODShape::MemoryKinds] = {};
  double streamed = m->MemoryByLevelKind(totals);
  EXPECT_GT(streamed, 0);
  EXPECT_EQ(totals[6], 0);
  // The capture starts after the model is loaded, so lines written by loading cannot disturb the
  // exact count of 15: thirteen named kinds, kind 13 and the unloadable sum.
  FrameLines frame;
  bank.ReportUsage();
  const char *names[] = {"MemoryLevel",
                         "GeometryLevel",
                         "FireGeometryLevel",
                         "ViewGeometryLevel",
                         "ViewPilotGeometryLevel",
                         "ViewGunnerGeometryLevel",
                         "ViewCommanderGeometryLevel",
                         "ViewCargoGeometryLevel",
                         "LandContactLevel",
                         "RoadwayLevel",
                         "Paths",
                         "Hitpoints",
                         ""};
  ASSERT_EQ(frame.lines.size(), 15u);
  for (int kind = 0; kind < 13; ++kind)
    EXPECT_EQ(frame.lines[size_t(kind)], ReportLineOf("In shapes ", names[kind], " - not unloadable ", int(totals[kind])));
  EXPECT_EQ(frame.lines[13], ReportLineOf("In shapes", "", " - not unloadable ", int(totals[13])));
  EXPECT_EQ(frame.lines[14], ReportLineOf("In shapes", "", " - unloadable ", int(streamed)));
}

// ---- preloading ---------------------------------------------------------------------------

TEST_F(ShapeBankTest, PreloadAnswersFromTheMapOrFromTheFileReadiness) {
  CountingFileFunctions files;
  WriteModel("m.p3d");
  WriteModel("slow.p3d");
  Ref<LODShapeWithShadow> registered = bank.New("m.p3d");
  int opens = files.opens;
  Ref<LODShapeWithShadow> out;
  // True means there is nothing to wait for: the model is registered, or, as with gone.p3d below,
  // the file is missing. False means the file is not ready yet and the caller should ask again.
  EXPECT_TRUE(bank.Preload(1, "M.P3D", 0, out));
  EXPECT_EQ(out.GetRef(), registered.GetRef());
  EXPECT_EQ(files.opens, opens) << "no file touched";
  {
    FrameLines frame;
    EXPECT_TRUE(bank.Preload(1, "gone.p3d", 0, out));
    EXPECT_TRUE(frame.Has("LODShape::Preload: shape 'gone.p3d' not found"));
  }
  files.notReady = "slow.p3d";
  // The count is taken just before the call, so whatever the earlier requests registered does not
  // matter.
  int models = bank.NModels();
  EXPECT_FALSE(bank.Preload(1, "slow.p3d", 0, out));
  EXPECT_FALSE(out);
  EXPECT_EQ(bank.NModels(), models) << "nothing registered";
}

// ---- per-job trim -------------------------------------------------------------------------

TEST_F(ShapeBankTest, EveryJobsModelsGoWithTheTrim) {
  WriteModel("m.p3d");
  for (int job = 0; job < 5; ++job) {
    LLink<LODShapeWithShadow> link;
    {
      Ref<LODShapeWithShadow> m = bank.New("m.p3d");
      // The lock is destroyed before m, so the level is unlocked first and the model is released
      // after it. At the flush the model is unused, and the link alone still points to it.
      ShapeUsedLock lock(m, 0);
      link = m.GetRef();
    }
    // The flush has to empty the map and the three lists in every round. A leftover model would
    // answer the next request for the same name, and the link would not turn null.
    FlushModelCaches();
    EXPECT_TRUE(link.IsNull()) << job;
    EXPECT_EQ(bank.NModels(), 0);
    EXPECT_EQ(bank.Geometries().CountUpTo(2) + bank.ShapeLevels().CountUpTo(2) + bank.LODShapes().CountUpTo(2), 0);
  }
}

} // namespace shapebanktest

// Streamed levels of a binary model: loaded on the first main-thread lock,
// listed as releasable on the last unlock, never loaded from inside the
// command-buffer scope; geometry read again through the level's source;
// model copies and the shape bank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shapeStreaming.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

using banktest::FrameLines;
using namespace shapetest;

namespace {

// Counts the level hooks the model gives.
class StreamingCountingHandler : public LODShapeLoadHandler {
public:
  // Levels are recorded in call order, so a test can check both which levels were reported and
  // that none was reported twice.
  void ShapeLoaded(LODShape *, int level) override { loaded.push_back(level); }
  void ShapeUnloaded(LODShape *, int level) override { unloaded.push_back(level); }
  std::vector<int> loaded, unloaded;
};

// An engine whose command-buffer scope a test switches on, with render
// bits for every material.
class ScopeEngine : public enginetest::RecordingEngine {
public:
  bool IsInCBScope() const override { return inScope; }
  uint32_t GetMaterialRenderBits(const TexMaterial &) const override { return renderBits; }
  bool inScope = false;
  uint32_t renderBits = 0;
};

// Makes its own engine the global one for the length of a test and puts the previous one back at
// the end. Declare it before any model in the test: locals are destroyed in reverse order, so the
// models then go while this engine is still in place.
class StreamingEngineScope {
public:
  StreamingEngineScope() : _previous(GEngine) { GEngine = &engine; }
  // The destructor body runs before the members are destroyed, so GEngine never points at a dead
  // engine.
  ~StreamingEngineScope() { GEngine = _previous; }
  ScopeEngine engine;

private:
  Engine *_previous;
};

// A model whose level 0 (150 faces, the only graphical level) is streamed.
struct Streamed {
  Streamed() {
    // Each pair is a resolution and a face count. The level at 1e13 is the geometry level, which
    // is loaded with the model; only the 150-face level stays behind.
    Ref<LODShape> src = MakeModel({{1, 150}, {1e13f, 4}});
    bytes = Save(*src);
    model = Load(bytes);
    EXPECT_TRUE(model);
    // Registering reports the levels already loaded, so the handler starts with level 1 in its
    // list and not with level 0.
    model->AddLoadHandler(&handler);
  }
  ~Streamed() {
    // Members are destroyed in reverse order, the handler before the model, so the model has to
    // drop its pointer to the handler first.
    if (model) model->RemoveLoadHandler(&handler);
    // The bank is shared by all tests. A level left on its list would upset the exact counts that
    // other tests expect.
    GShapes().ClearCache();
  }
  ShapeRef &Level() { return *model->LevelRef(0); }
  std::string bytes;
  Ref<LODShape> model;
  StreamingCountingHandler handler;
};

} // namespace

TEST(ShapeStreaming, FirstLockLoadsLastUnlockListsSecondLockTakesBack) {
  Streamed s;
  ShapeRef &ref = s.Level();
  // A managed interface is what marks a level as streamed; a permanent level returns null here.
  ASSERT_TRUE(ref.GetManagedInterface());
  EXPECT_FALSE(ref.IsLoaded());
  // The face count is known before the level has been loaded.
  EXPECT_EQ(ref.NFaces(), 150);
  // Registering told the handler of the loaded (geometry) level only.
  EXPECT_EQ(s.handler.loaded, std::vector<int>{1});

  ref.Lock();
  EXPECT_TRUE(ref.IsLoaded());
  EXPECT_EQ(s.handler.loaded, (std::vector<int>{1, 0}));
  // A locked level is in use and must not appear among the releasable ones. It is listed only once
  // the last lock is gone.
  EXPECT_EQ(GShapes().ShapeLevels().CountUpTo(2), 0);

  ref.Unlock();
  EXPECT_TRUE(ref.GetManagedInterface()->IsListed());
  EXPECT_EQ(GShapes().ShapeLevels().CountUpTo(2), 1);

  ref.Lock();
  EXPECT_FALSE(ref.GetManagedInterface()->IsListed());
  EXPECT_EQ(s.handler.loaded, (std::vector<int>{1, 0})) << "taken off the list without reading again";
  ref.Unlock();

  // The bank unloads listed levels when memory is needed.
  EXPECT_GT(GShapes().FreeOneLevel(), 0u);
  EXPECT_FALSE(ref.IsLoaded());
  EXPECT_EQ(s.handler.unloaded, std::vector<int>{0});
}

TEST(ShapeStreaming, LockCountsAndUnbalancedUnlock) {
  Streamed s;
  ShapeRef &ref = s.Level();
  ref.Lock();
  ref.Lock();
  ref.Unlock();
  EXPECT_TRUE(ref.IsLocked());
  // Two locks less one unlock leaves one, so the level is neither unlocked nor listed yet.
  EXPECT_FALSE(ref.GetManagedInterface()->IsListed());
  ref.Unlock();
  EXPECT_FALSE(ref.IsLocked());
  FrameLines frame;
  // The count is already 0, so this unlock has nothing to match and is reported with the condition
  // _locked>0.
  ref.Unlock();
  EXPECT_TRUE(frame.Has("_locked>0"));
}

TEST(ShapeStreaming, LocksInsideTheCommandBufferScopeNeverLoad) {
  StreamingEngineScope engine;
  // The model is set up while the scope is still off; only the lock under test happens inside it.
  Streamed s;
  ShapeRef &ref = s.Level();
  engine.engine.inScope = true;
  ref.Lock();
  EXPECT_FALSE(ref.IsLoaded());
  engine.engine.inScope = false;
  // A lock taken inside the scope on an unloaded level is not counted either, so the level reads
  // as unlocked.
  EXPECT_FALSE(ref.IsLocked());
  EXPECT_EQ(s.handler.loaded, std::vector<int>{1});
  engine.engine.inScope = true;
  // The count is still 0, so the matching unlock is made inside the scope as well. Outside it, an
  // unlock at 0 is reported, as LockCountsAndUnbalancedUnlock shows.
  ref.Unlock();
  engine.engine.inScope = false;
}

TEST(ShapeStreaming, GeometryComesBackThroughTheSource) {
  Streamed s;
  // Built with the same arguments but never saved, so its vertices serve as the reference for what
  // is read back.
  Ref<LODShape> original = MakeModel({{1, 150}, {1e13f, 4}});
  // This lock loads the level but not its geometry, which has a lock and a release list of its own
  // in the bank.
  ShapeUsedLock lock(s.model, 0);
  ASSERT_TRUE(lock);
  Shape &level = *lock.GetShape();
  ASSERT_TRUE(level.HasLoadSource());
  EXPECT_FALSE(level.IsGeometryLoaded());
  // Faces belong to the geometry and count as 0 until it is read, although the unloaded level
  // reference reported 150.
  EXPECT_EQ(level.NFaces(), 0);
  EXPECT_TRUE(level.RequestGeometry());
  GShapes().LockGeometry(&level);
  EXPECT_TRUE(level.IsGeometryLoaded());
  EXPECT_EQ(level.NFaces(), 150);
  EXPECT_EQ(level.Pos(7), original->LevelShape(0)->Pos(7));
  {
    FrameLines frame;
    // Asking again for geometry that is present still returns true, but it is reported.
    EXPECT_TRUE(level.RequestGeometry());
    EXPECT_TRUE(frame.Has("Geometry already loaded"));
  }
  GShapes().UnlockGeometry(&level);
  // As with levels, the last unlock only lists the geometry; the memory is given back by
  // FreeOneGeometry().
  EXPECT_EQ(GShapes().Geometries().CountUpTo(2), 1);
  EXPECT_GT(GShapes().FreeOneGeometry(), 0u);
  EXPECT_FALSE(level.IsGeometryLoaded());
  EXPECT_EQ(level.NVertex(), 152) << "the summary stays";
  // Locking after a release reads the geometry a second time, so the source must remain usable
  // after its first use.
  GShapes().LockGeometry(&level);
  EXPECT_EQ(level.NFaces(), 150);
  GShapes().UnlockGeometry(&level);
  GShapes().ClearCache();
}

TEST(ShapeStreaming, LevelWithoutVerticesHasNoSource) {
  // Levels 0 and 1 have no faces and no vertices. Level 0 is still managed, but it has no geometry
  // to read again and so is given no source.
  Ref<LODShape> src = MakeModel({{1, 0}, {2, 0}, {1e13f, 4}});
  Ref<LODShape> m = Load(Save(*src));
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->LevelRef(0)->GetManagedInterface());
  ShapeUsedLock lock(m, 0);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(lock->HasLoadSource());
  FrameLines frame;
  // True although nothing can be loaded: the result says there is nothing to wait for, and the
  // reports say why.
  EXPECT_TRUE(lock->RequestGeometry());
  EXPECT_TRUE(frame.Has("Cannot request geometry - no source (0 vertices, 0 loaded)"));
  EXPECT_TRUE(frame.Has("Cannot request geometry"));
}

TEST(ShapeStreaming, MakingLevelsPermanentLoadsThemWhole) {
  Streamed s;
  // Afterwards the level is held directly: no managed interface, geometry in memory and no source
  // left to read from.
  s.model->MakeLevelsPermanent(false);
  EXPECT_FALSE(s.model->IsStreaming());
  ShapeRef *ref = s.model->LevelRef(0);
  EXPECT_EQ(ref->GetManagedInterface(), nullptr);
  ASSERT_TRUE(ref->GetShape());
  EXPECT_TRUE(ref->GetShape()->IsGeometryLoaded());
  EXPECT_FALSE(ref->GetShape()->HasLoadSource());
  EXPECT_EQ(ref->GetShape()->NFaces(), 150);
}

TEST(ShapeStreaming, PreloadOfAMissingFileIsReportedAndReady) {
  TempDir dir;
  Ref<LODShape> m = MakeModel({{1, 4}});
  std::string path = dir / "p.p3d";
  ASSERT_TRUE(m->SaveBinaryFile(path.c_str()));
  FrameLines frame;
  // An existing file is ready without any report, which shows that the line checked below comes
  // from the missing one.
  EXPECT_TRUE(LODShape::Preload(path.c_str(), 10));
  EXPECT_TRUE(frame.lines.empty());
  std::string missing = dir / "gone.p3d";
  // A missing file also counts as ready, so true does not prove that the file exists. Only the
  // report tells the two apart.
  EXPECT_TRUE(LODShape::Preload(missing.c_str(), 10));
  EXPECT_TRUE(frame.Has("LODShape::Preload: shape '" + missing + "' not found"));
}

TEST(ShapeStreaming, StreamedLevelsOfATurnedModelComeInTurned) {
  Ref<LODShape> src = MakeModel({{1, 150}, {1e13f, 4}});
  Shape &original = *src->LevelShape(0);
  // One tangent pair per vertex, set to the X and Z axes. Those are the two axes the turn negates,
  // so a pair that was not turned would be noticed.
  original.Tangents().Resize(original.NVertex());
  for (TangentPair &t : original.Tangents()) {
    t.u = Vector3Compressed(Vector3P(1, 0, 0));
    t.v = Vector3Compressed(Vector3P(0, 0, 1));
  }
  const std::string bytes = Save(*src);
  Ref<LODShape> m = new LODShape;
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  // The last argument asks for the turned model. Level 0 is not loaded at this point, so its turn
  // has to be applied later, when the level and its geometry come in.
  ASSERT_TRUE(m->Load(in, "m", true));
  ASSERT_FALSE(m->LevelRef(0)->IsLoaded());
  {
    ShapeUsedLock lock(m, 0);
    ASSERT_TRUE(lock);
    Shape &level = *lock.GetShape();
    // A half turn about the Y axis: X and Z change sign and Y stays.
    auto turned = [](const Vector3P &v) { return Vector3P(-v.X(), v.Y(), -v.Z()); };
    // Negating an axis swaps its ends: an X range of 1 to 3 becomes -3 to -1, so the new minimum
    // is the old maximum negated. Y keeps its own minimum.
    EXPECT_EQ(level.MinBox(), Vector3P(-original.MaxBox().X(), original.MinBox().Y(), -original.MaxBox().Z()));
    EXPECT_EQ(level.MaxBox(), Vector3P(-original.MinBox().X(), original.MaxBox().Y(), -original.MinBox().Z()));
    GShapes().LockGeometry(&level);
    ASSERT_TRUE(level.IsGeometryLoaded());
    // The first vertex, one from the middle and the last: a level of 150 faces has 152 vertices.
    for (int v : {0, 7, 151}) {
      EXPECT_EQ(level.Pos(v), turned(original.Pos(v))) << v;
      EXPECT_EQ(level.Normal(v), turned(original.Normal(v))) << v;
      ASSERT_EQ(level.Tangents().Size(), original.NVertex());
      EXPECT_EQ(level.Tangents()[v].u.Get(), turned(original.Tangents()[v].u.Get())) << v;
      EXPECT_EQ(level.Tangents()[v].v.Get(), turned(original.Tangents()[v].v.Get())) << v;
    }
    GShapes().UnlockGeometry(&level);
    // The permanent geometry level turned with the model.
    EXPECT_EQ(m->LevelShape(1)->Pos(1), turned(src->LevelShape(1)->Pos(1)));
  }
  GShapes().ClearCache();
}

TEST(ShapeStreaming, ALevelWhoseMaterialAsksBuildsTheTreeCrownWhenItLoads) {
  StreamingEngineScope engine;
  Ref<LODShape> src = MakeModel({{1, 150}, {1e13f, 4}});
  Ref<TexMaterial> material = GTexMaterialBank().New("crown.qzmat");
  // Set on the section before saving, so the saved level names the material and the model can ask
  // about it only once that level has been read.
  src->LevelShape(0)->GetSection(0).SetMaterial(material);
  const std::string bytes = Save(*src);

  // Render bits are 0 at this point. This is the control case: the same bytes and the same lock
  // must build no crown.
  Ref<LODShape> plain = Load(bytes);
  ASSERT_TRUE(plain);
  plain->LevelRef(0)->Lock();
  EXPECT_FALSE(plain->HasTreeCrown()) << "no engine bit asks for it";
  plain->LevelRef(0)->Unlock();

  // Switched on before the second load, which leaves the engine's answer as the only difference
  // from the control case.
  engine.engine.renderBits = 1;
  Ref<LODShape> m = Load(bytes);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->HasTreeCrown()) << "the asking level is still on disk";
  m->LevelRef(0)->Lock();
  EXPECT_TRUE(m->HasTreeCrown());
  Vector3P crown[2];
  m->GetTreeCrown(crown);
  // The geometry level stands for the view geometry; without components
  // its box is the crown.
  EXPECT_EQ(crown[0], m->LevelShape(1)->MinBox());
  EXPECT_EQ(crown[1], m->LevelShape(1)->MaxBox());
  m->LevelRef(0)->Unlock();
  GShapes().ClearCache();
}

// ---- model copy ---------------------------------------------------------------------------

TEST(ShapeCopy, LevelsAndModelValues) {
  Ref<LODShape> src = MakeModel({{1, 4}, {1e13f, 4}});
  src->_massArray.Add(1.0f);
  src->_mapType = 4;
  src->_className = "house";
  struct Case {
    const char *what;
    bool copyA, copyLevels;
    bool levels, masses;
  };
  // Masses are copied only when both flags are set. With levels left out, the copy still counts
  // two levels, but their references are null and their resolutions 0.
  const Case cases[] = {
      {"all", true, true, true, true},
      {"no levels", true, false, false, false},
      {"no components", false, true, true, false},
  };
  for (const Case &c : cases) {
    LODShape copy(*src, c.copyA, c.copyLevels, true, true);
    EXPECT_EQ(copy.NLevels(), 2) << c.what;
    EXPECT_EQ(copy._mapType, 4) << c.what;
    EXPECT_EQ(copy._className, RString("house")) << c.what;
    EXPECT_STREQ(copy.GetName(), "") << c.what;
    EXPECT_EQ(copy.LevelRef(1) != nullptr, c.levels) << c.what;
    EXPECT_EQ(copy.Resolution(1), c.levels ? 1e13f : 0.0f) << c.what;
    EXPECT_EQ(copy._massArray.Size() > 0, c.masses) << c.what;
    if (c.levels) {
      // The copy owns separate level objects, so changing one model's level does not change the
      // other's.
      EXPECT_NE(copy.LevelShape(0), src->LevelShape(0)) << c.what;
      EXPECT_EQ(copy.LevelShape(0)->NFaces(), 4) << c.what;
    }
  }
  // Without a geometry level the masses are dropped even with every flag set.
  Ref<LODShape> noGeometry = MakeModel({{1, 4}});
  noGeometry->_massArray.Add(1.0f);
  LODShape copy(*noGeometry, true, true, true, true);
  EXPECT_EQ(copy._massArray.Size(), 0);
}

TEST(ShapeCopy, AssignCopiesStreamedLevelsAndClearsTheName) {
  Streamed s;
  LODShape target;
  target.SetName(RString("old"));
  // Gives the target a level and a name of its own, so the test can see both replaced rather than
  // added to.
  target.AddShape(MakeLevel(2), 5);
  target.Assign(*s.model);
  EXPECT_STREQ(target.GetName(), "");
  ASSERT_EQ(target.NLevels(), 2);
  ASSERT_TRUE(target.LevelShape(0));
  EXPECT_EQ(target.LevelShape(0)->NFaces(), 150);
  // The source level is streamed and not loaded beforehand, yet the copy holds it complete with
  // its geometry.
  EXPECT_TRUE(target.LevelShape(0)->IsGeometryLoaded());
  EXPECT_FALSE(target._isBinary);
  // The source level had to be loaded for copying; no lock may remain on it, or it could never be
  // listed as releasable.
  EXPECT_FALSE(s.model->LevelRef(0)->IsLocked());
}

// ---- skeleton pivots from a model of the bank ---------------------------------------------

TEST(SkeletonPivots, FromTheMemoryLevelOfThePivotsModel) {
  TempDir dir;
  // Memory level: "root" at vertex 0 (0,0,0), "arm" at vertex 3 (1,1,0).
  Ref<LODShape> pivots = new LODShape;
  Ref<Shape> memory = MakeLevel(4);
  NamedSelection root(RString("root")), arm(RString("arm"));
  short v0[1] = {0}, v3[1] = {3};
  root.Vertices().Set(v0, nullptr, 1);
  arm.Vertices().Set(v3, nullptr, 1);
  memory->AddNamedSel(root);
  memory->AddNamedSel(arm);
  pivots->AddShape(memory, 1e15f);
  std::string path = dir / "pivots.p3d";
  ASSERT_TRUE(pivots->SaveBinaryFile(path.c_str()));

  // Bones are given as pairs of name and parent, an empty parent meaning a root. "hand" and
  // "other" have no selection in the pivots model, so they test the two fallbacks.
  std::string text = "class CfgSkeletons { class PivotTestSkeleton { isDiscrete = 0; pivotsModel = \"" + path +
                     "\"; skeletonBones[] = {\"root\", \"\", \"arm\", \"root\", \"hand\", \"arm\", \"other\", \"\"}; }; };";
  ParamFile cfg;
  ASSERT_EQ(cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  // The name is in lower case while the class is written PivotTestSkeleton, so the lookup must
  // ignore case to find the four bones.
  Skeleton skeleton(RStringB("pivottestskeleton"), (cfg >> "CfgSkeletons").GetPointer());
  ASSERT_EQ(skeleton.NBones(), 4);
  const std::vector<Vector3P> &p = skeleton.GetPivots();
  ASSERT_EQ(p.size(), 4u);
  // Pivots are indexed by bone, and the index is looked up by name so that the test does not
  // depend on the order of the bones.
  auto pivotOf = [&](const char *bone) { return p[size_t(skeleton.FindBone(bone))]; };
  EXPECT_EQ(pivotOf("root"), memory->Pos(0));
  EXPECT_EQ(pivotOf("arm"), memory->Pos(3));
  EXPECT_EQ(pivotOf("hand"), memory->Pos(3)) << "the parent's";
  EXPECT_EQ(pivotOf("other"), Vector3P(0, 0, 0)) << "a root takes the origin";
  FlushModelCaches();
}

// Before version 39 the summaries have no has-sub-skeleton byte: a streamed
// level of a model with a skeleton counts as having bones until it loads.
TEST(ShapeStreaming, OldSummariesTakeBonesFromTheSkeleton) {
  std::string text = "class CfgSkeletons { class SummaryTestSkeleton { skeletonInherit = \"\"; isDiscrete = 0; "
                     "skeletonBones[] = {\"root\", \"\"}; }; };";
  ParamFile cfg;
  ASSERT_EQ(cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  for (int version : {38, 39}) {
    Ref<LODShape> src = MakeModel({{1, 150}, {1e13f, 4}});
    src->_skeletonSource = GetSkeletonSource(RStringB("summarytestskeleton"), (cfg >> "CfgSkeletons").GetPointer());
    // Selects the format Save() writes, so the same model is stored once without the byte and once
    // with it.
    src->_binarySaveVersion = version;
    FrameLines frame;
    Ref<LODShape> m = Load(Save(*src));
    ASSERT_TRUE(m) << version;
    ShapeRef *ref = m->LevelRef(0);
    ASSERT_TRUE(ref->GetManagedInterface()) << version;
    // For version 38 the unloaded level answers true because the model has a skeleton; for 39 the
    // stored byte says it has no bones.
    EXPECT_EQ(ref->HasBones(), version < 39) << version;
    // One lock and unlock is enough: the level is loaded by the first and stays loaded after the
    // second, so the real answer replaces the assumed one.
    ref->Lock();
    ref->Unlock();
    EXPECT_FALSE(ref->HasBones()) << version << ": the loaded level has no sub-skeleton";
    GShapes().ClearCache();
  }
}

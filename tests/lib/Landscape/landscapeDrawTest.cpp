// Drawing a frame of a world: the frame's entry and its cache limits, the
// order of the passes, the terrain segments front to back with their
// levels, culling and draw tasks, one segment's shadow grid, sections and
// roads, the shore and its texture generators, the water cells and their
// levels, the depth prime, the shadow cascades, the viewer's selection and
// the alignment of view rectangles to segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeDraw.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace landdrawtest {

using Call = enginetest::RecordingEngine::Call;

// The recording engine with the depth range, the flushes and the pass
// mode recorded too.
struct LandDrawEngine : enginetest::RecordingEngine {
  void SetDepthRange(float n, float f) override { Record("SetDepthRange", {n, f}); }
  void FlushQueues() override { Record("FlushQueues"); }
  // Arguments are recorded as numbers, so the flag becomes 1 or 0.
  void SetPassMode(bool on) override { Record("SetPassMode", {on ? 1.0 : 0.0}); }
};

// Valid only while the global engine is a LandDrawEngine, which the fixture's scope sets up. The
// steps below use it to write into the same record as the engine's own calls.
LandDrawEngine &DrawEngine() { return static_cast<LandDrawEngine &>(*GEngine); }

// The landscape with its drawing steps written into the engine's record;
// each step runs unless `skipSteps`.
class LandDrawLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // Writes its marker before the step runs, so whatever the step asks of the engine follows it in
  // the record. The tests read the arguments by position: the two flags, then x0, z0, x1 and z1.
  void DrawGround(const GridRect &rect, const GridRect &passRect, Scene &scene, bool depthOnly,
                  bool shadow) override {
    DrawEngine().Record("DrawGround", {depthOnly ? 1.0 : 0.0, shadow ? 1.0 : 0.0, double(rect.x0), double(rect.z0),
                                       double(rect.x1), double(rect.z1)});
    // The qualified call runs the base step without coming back here. Tests that want only the
    // step, without a marker, call it the same way.
    if (!skipSteps) Landscape::DrawGround(rect, passRect, scene, depthOnly, shadow);
  }
  void DrawShore(const GridRect &rect, Scene &scene, int pass) override {
    DrawEngine().Record("DrawShore", {double(pass)});
    if (!skipSteps) Landscape::DrawShore(rect, scene, pass);
  }
  void DrawWater(const GridRect &rect, Scene &scene) override {
    DrawEngine().Record("DrawWater");
    if (!skipSteps) Landscape::DrawWater(rect, scene);
  }
  void DrawClutterStep(Scene &scene, int step) override {
    // Indexed by the step number, which must lie between 0 and 2.
    static const char *const names[] = {"ClutterColour", "ClutterDepth", "ClutterEnd"};
    DrawEngine().Record(names[step]);
    // Runs even with `skipSteps` set, unlike the ground, shore and water steps.
    Landscape::DrawClutterStep(scene, step);
  }
  // Set by tests that look only at the order and arguments of the steps, so that the record is not
  // filled with the steps' own calls.
  bool skipSteps = false;
};

// The network manager's drawing hook, into the engine's record.
class LandDrawNetwork : public NetworkManager {
public:
  void OnDraw() override { DrawEngine().Record("NetworkOnDraw"); }
};

// The frame's event markers, into the engine's record.
class LandDrawMarkers : public banktest::FrameLines {
public:
  // The name is part of the recorded call, so a test can look for "begin sssmC" as if it were an
  // engine call. The matching end is recorded without a name.
  int32_t BeginEvent(uint32_t color, const char *name) override {
    DrawEngine().Record((std::string("begin ") + name).c_str(), {double(color)});
    return 0;
  }
  int32_t EndEvent() override {
    DrawEngine().Record("end");
    return 0;
  }
};

// A world of 64 x 64 squares of 50 m in a scene, segments of 4 squares and
// 3 levels, every segment allowed in the cache; the camera at (1600, 30,
// 1600) looking along +z. The terrain rises slowly northwards (from below
// the sea in the south to the shore at z = 40 squares) and has a ridge
// along x = 40 squares; the level bias of 2 puts levels 1 and 2 within the
// fog.
class LandDrawTest : public ::testing::Test {
protected:
  // Half a metre per square northwards: -20 m at z = 0, -4 m at z = 32 and sea level at z = 40.
  // The ridge adds 30 m at x = 40 only, enough to throw a shadow on the squares beside it.
  static float Height(int x, int z) { return float(z - 40) * 0.5f + (x == 40 ? 30.0f : 0.0f); }

  LandDrawTest() : scope(std::make_unique<LandDrawEngine>()) {}
  // Builds the world in dependent steps: dimensions before heights, heights and segment sizes
  // before the depth map, and the record cleared last so that each test starts with its own calls.
  void SetUp() override {
    // The engine gets a single buffer to hand out, so tests can compare a mesh's buffer with it
    // and watch its reference count.
    buffer = new VertexBuffer;
    Engine().vertexBuffer = buffer;
    Engine().canDrawFromVertexBuffer = true;
    scene = std::make_unique<Scene>();
    land = new LandDrawLandscape(GEngine, nullptr, true);
    scene->SetLandscape(GEngine, land, "", "");
    GLandscape = land;
    ASSERT_TRUE(land->SetDimensions(64, 64, 64, 64, 50));
    for (int z = 0; z < 64; ++z)
      for (int x = 0; x < 64; ++x) land->SetHeight(x, z, Height(x, z));
    grass = new segmenttest::SegmentTexture("data\\grass.paa");
    Ref<TexMaterial> material = segmenttest::SegmentMaterial({grass});
    RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(*land);
    const int index = materials.Add(material);
    // The whole map uses one ground material, so differences between segments come from height,
    // distance and view alone.
    for (int z = 0; z < 64; ++z)
      for (int x = 0; x < 64; ++x) LandscapeTestAccess::SetTexIndex(*land, x, z, index);
    // Three stages, because the shore test checks the texture generators 0, 1 and 2.
    shore = segmenttest::SegmentMaterial({grass, grass, grass});
    LandscapeTestAccess::SetShoreMaterials(*land, shore, nullptr, nullptr);
    LandCacheTestAccess::SetSegmentSize(Cache(), 4);
    LandCacheTestAccess::SetWaterSegmentSize(Cache(), 4);
    // High enough that no segment has to leave the cache; a count of cached segments then equals
    // the number fetched.
    LandCacheTestAccess::SetLimits(Cache(), 100000, 100000);
    // The depth map holds the lowest height per water cell, so it comes after both the heights and
    // the water segment size.
    land->InitDepthMap();
    Camera &camera = *scene->GetCamera();
    camera.SetPerspective(1, 5000, 1, 0.75f, 100, 500, 300);
    Look(Vector3P(0, 0, 1));
    // The same 300 that the ground pass is expected to hand back to the engine as near-detail
    // distance when it ends.
    GViewDistance2 = 300;
    // Below the 100 m that the depth prime covers at least, so that minimum shows up in its test.
    GShadowDistance = 50;
    LandscapeTestAccess::SetTerrainLodBias(*land, 2);
    previousNetwork = NetworkManager::SetInstance(&network);
    // Drops the calls made while building the world.
    Engine().ClearRecord();
  }
  void TearDown() override {
    NetworkManager::SetInstance(previousNetwork);
    // Both switches outlive a test, so they return to off and on here for the next one.
    SetDrawLandscapeDiagnostics(false);
    SetDrawLandscapeFarReduced(true);
    // The scene goes while the global landscape pointer is still set; only then is the pointer
    // cleared.
    scene.reset();
    GLandscape = nullptr;
    GViewDistance2 = savedViewDistance2;
    GShadowDistance = savedShadowDistance;
    GViewDistance = savedViewDistance;
  }
  LandDrawEngine &Engine() { return static_cast<LandDrawEngine &>(*scope.engine); }
  LandCache &Cache() { return *land->GetLandCache(); }
  // Turns the camera in place. The frustum is updated last, because culling must see the new
  // direction and position.
  void Look(const Vector3P &direction) {
    Camera &camera = *scene->GetCamera();
    camera.SetOrient(direction, VUp);
    camera.SetPosition(Vector3P(1600, 30, 1600));
    camera.UpdateFrustum(GEngine);
  }
  // The land rectangle of a range around the camera.
  GridRect LandRect(float range) const { return land->GetSegmentRect(scene->GetCamera()->Position(), range); }
  // The names of the record among those asked for, in order.
  std::vector<std::string> Names(const std::vector<std::string> &wanted) const {
    // Keeps repeated calls and their order, so comparing the result with a list checks the
    // sequence and the counts together.
    std::vector<std::string> out;
    for (const Call &c : scope.engine->calls)
      if (std::find(wanted.begin(), wanted.end(), c.name) != wanted.end()) out.push_back(c.name);
    return out;
  }
  // The centres of the segments drawn, in order (the transforms of the
  // terrain meshes).
  std::vector<Vector3P> DrawnCentres() const {
    std::vector<Vector3P> out;
    for (const Matrix4P &m : scope.engine->setupTransforms) out.push_back(m.Position());
    return out;
  }

  // Declared before the scene, so the engine is still there when the scene is destroyed.
  scenetest::SceneScope scope;
  banktest::FrameLines lines;
  std::unique_ptr<Scene> scene;
  LandDrawLandscape *land = nullptr;
  Ref<VertexBuffer> buffer;
  Ref<Texture> grass;
  Ref<TexMaterial> shore;
  LandDrawNetwork network;
  NetworkManager *previousNetwork = nullptr;
  DrawPassLists passes;

private:
  // Read when the fixture is constructed, before SetUp changes the globals, and written back by
  // TearDown.
  float savedViewDistance2 = GViewDistance2, savedShadowDistance = GShadowDistance, savedViewDistance = GViewDistance;
};

// ---- the frame ----

TEST_F(LandDrawTest, AnEngineThatCannotDrawGetsNoCallAtAll) {
  Engine().canDraw = false;
  land->Draw(passes, LandRect(900), *scene, 900, 0);
  // The question whether the engine can draw is the only call allowed; even the depth range is not
  // set.
  ASSERT_EQ(Engine().calls.size(), 1u);
  EXPECT_EQ(Engine().calls[0].name, "CanDraw");
}

TEST_F(LandDrawTest, TheFrameSetsTheDepthRangeAndRaisesTheCacheLimitsToTheView) {
  // The view distance alone wants the least count, 50.
  GViewDistance = 0;
  // Starts far below what the view needs, so the values read afterwards can only come from the
  // frame raising them.
  LandCacheTestAccess::SetLimits(Cache(), 1, 1);
  land->skipSteps = true;
  land->Draw(passes, LandRect(900), *scene, 900, 0);
  ASSERT_GE(Engine().calls.size(), 2u);
  EXPECT_EQ(Engine().calls[1], (Call{"SetDepthRange", {0.011f, 0.999f}}));
  const GridRect landRect = LandRect(900);
  const int landArea = (landRect.x1 - landRect.x0) * (landRect.z1 - landRect.z0);
  // Makes sure the view's own count exceeds the least count of 50; otherwise the next check could
  // not tell the two apart. A segment covers 4 x 4 squares, hence the division by 16.
  ASSERT_GT(landArea / 16, 50);
  EXPECT_EQ(Cache().GetMaxLandSegments(), landArea / 16);
  GridRect waterRect;
  // Water uses its own rectangle, aligned to the water segment size, and so gets a limit of its
  // own with the same least count.
  AlignRectToSegments(waterRect, *scene, 900, 50, 4, 0);
  const int waterArea = (waterRect.x1 - waterRect.x0) * (waterRect.z1 - waterRect.z0);
  EXPECT_EQ(Cache().GetMaxWaterSegments(), std::max(waterArea / 16, 50));
  // The ground step was given the land rectangle.
  const auto ground = Engine().CallsOf("DrawGround");
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0].args, (std::vector<double>{0, 0, double(landRect.x0), double(landRect.z0),
                                                 double(landRect.x1), double(landRect.z1)}));
}

// Draws four frames with different settings and compares the record. The lists are exact, so a
// step added, dropped or moved changes the result even when each step still does its own work.
TEST_F(LandDrawTest, ThePassesRunInTheirOrderAndOnlyShadowsLeaveOutGroundShoreAndWater) {
  land->skipSteps = true;
  const std::vector<std::string> wanted = {
      "SetSkyLightTerm", "FlushQueues",   "SetPassState",  "SetDepthPrime", "QueryOcclusion", "ClutterDepth",
      "DrawGround",      "SetPassMode",   "NetworkOnDraw", "EndOpaquePhase", "DrawShore",     "DrawWater",
      "ClutterColour",   "ClutterEnd",    "FlushSprites"};
  land->Draw(passes, LandRect(900), *scene, 900, 0);
  const std::vector<std::string> full = {
      "SetSkyLightTerm", "FlushQueues",
      // the terrain: depth of the clutter first, then the ground
      "SetPassState", "SetDepthPrime", "SetPassState", "QueryOcclusion", "ClutterDepth", "SetDepthPrime",
      "DrawGround",
      // the opaque pass, the network hook, the sky, the main pass
      // (the sky flushes around its horizon and after it)
      "SetPassMode", "SetPassMode", "NetworkOnDraw", "FlushQueues", "FlushQueues", "FlushQueues", "SetPassState",
      "SetPassMode", "SetPassMode", "FlushQueues", "EndOpaquePhase",
      // shore, water and clutter
      "SetDepthPrime", "SetPassState", "DrawShore", "DrawShore", "DrawWater", "SetDepthPrime", "ClutterColour",
      // the transparent pass
      "FlushQueues", "FlushSprites", "FlushSprites", "FlushQueues", "ClutterEnd"};
  EXPECT_EQ(Names(wanted), full);
  // The shore is drawn twice, with pass 4 before pass 2.
  EXPECT_EQ(Engine().CallsOf("DrawShore"), (std::vector<Call>{{"DrawShore", {4}}, {"DrawShore", {2}}}));
  const auto states = Engine().CallsOf("SetPassState");
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0].args[0], 3);
  EXPECT_EQ(states[2].args[0], 0);
  EXPECT_EQ(states[3].args[0], 0);
  EXPECT_EQ(Engine().CallsOf("QueryOcclusion")[0].args[0], 2);
  // (1 - night factor) x light level of the main light.
  const LightSun &light = *scene->MainLight();
  EXPECT_FLOAT_EQ(float(Engine().CallsOf("SetSkyLightTerm")[0].args[0]),
                  (1 - light.NightFactor()) * light.LightLevel());

  // The occlusion query answers, the engine keeps its sky light.
  Engine().ClearRecord();
  // Once the query answers, the early clutter depth is no longer drawn, and an engine that keeps
  // its own sky light is not given one.
  Engine().occlusionQuery = true;
  Engine().keepsOwnSkyLight = true;
  land->Draw(passes, LandRect(900), *scene, 900, 0);
  EXPECT_TRUE(Engine().CallsOf("ClutterDepth").empty());
  EXPECT_TRUE(Engine().CallsOf("SetSkyLightTerm").empty());

  // Clutter with alpha blending draws its depth after the terrain instead.
  Engine().ClearRecord();
  // The query would not answer now, so the missing early depth pass is due to the alpha setting
  // alone. Clutter depth then comes after its colour.
  Engine().occlusionQuery = false;
  LandscapeTestAccess::SetClutterAlpha(*land, true);
  land->Draw(passes, LandRect(900), *scene, 900, 0);
  EXPECT_EQ(Names({"QueryOcclusion", "ClutterDepth", "DrawGround", "DrawWater", "ClutterColour"}),
            (std::vector<std::string>{"DrawGround", "DrawWater", "ClutterColour", "ClutterDepth"}));
  LandscapeTestAccess::SetClutterAlpha(*land, false);

  Engine().ClearRecord();
  // The remaining list lacks the sky light, clutter depth, ground, shore and water, but keeps the
  // opaque and transparent passes and the network hook.
  land->Draw(passes, LandRect(900), *scene, 900, LandDrawShadowsOnly);
  const std::vector<std::string> shadows = {"FlushQueues", "SetPassMode",  "SetPassMode", "NetworkOnDraw",
                                            "FlushQueues", "FlushQueues",  "FlushQueues", "SetPassState", "SetPassMode",
                                            "SetPassMode", "FlushQueues",  "EndOpaquePhase", "FlushQueues",
                                            "FlushSprites", "FlushSprites", "FlushQueues",  "ClutterEnd"};
  EXPECT_EQ(Names(wanted), shadows);
}

// ---- terrain segments ----

TEST_F(LandDrawTest, AnEmptyRectangleFetchesNoSegmentAndMakesNoTask) {
  // An empty rectangle must end before any fetch, so the cache stays empty as well.
  land->Landscape::DrawGround(GridRect(), LandRect(900), *scene, false, false);
  EXPECT_EQ(Cache().LandSegments().Count(), 0);
  EXPECT_TRUE(Engine().CallsOf("StartCB").empty());
}

TEST_F(LandDrawTest, SegmentsAreDrawnFrontToBackAtTheirLevels) {
  struct Case {
    Vector3P direction;
    bool alongZ;
    float sign;
  };
  // The axis with the larger part of the view direction decides the order, and its sign the
  // direction. (0.3, 0, -1) is mostly along -z, so its segments must run towards falling z.
  const Case cases[] = {{Vector3P(0, 0, 1), true, 1}, {Vector3P(-1, 0, 0), false, -1}, {Vector3P(0.3f, 0, -1), true, -1}};
  const GridRect rect = LandRect(900);
  for (const Case &c : cases) {
    Look(c.direction.Normalized());
    Engine().ClearRecord();
    Engine().setupTransforms.clear();
    land->Landscape::DrawGround(rect, rect, *scene, false, false);
    const std::vector<Vector3P> centres = DrawnCentres();
    ASSERT_GT(centres.size(), 4u);
    for (size_t i = 1; i < centres.size(); ++i) {
      const float major = c.alongZ ? centres[i].Z() - centres[i - 1].Z() : centres[i].X() - centres[i - 1].X();
      // Zero is allowed, because neighbours within one row have the same position on the major
      // axis.
      EXPECT_GE(major * c.sign, 0) << "case " << c.direction.X() << "," << c.direction.Z() << " at " << i;
    }
    // One task per drawn segment, each on the calling thread (job -1).
    const auto starts = Engine().CallsOf("StartCB");
    EXPECT_EQ(starts.size(), Engine().CallsOf("StopCB").size());
    for (const Call &s : starts) EXPECT_EQ(s.args[0], -1);
    // The near-detail distance comes back after the loop.
    ASSERT_GE(Engine().calls.size(), 2u);
    EXPECT_EQ(Engine().calls.back(), (Call{"SetNearDetailDistance", {300}}));
    // The single-thread batch is closed before the near-detail distance is restored.
    EXPECT_EQ(Engine().calls[Engine().calls.size() - 2].name, "EndSingleThreadBatch");
  }
}

// Fetching and culling are separate: each segment of the rectangle enters the cache, but only
// those in view are set up for drawing.
TEST_F(LandDrawTest, SegmentsOutsideTheViewAreFetchedButNotDrawn) {
  const GridRect rect = LandRect(900);
  land->Landscape::DrawGround(rect, rect, *scene, false, false);
  const int columns = (rect.x1 - rect.x0) / 4, rows = (rect.z1 - rect.z0) / 4;
  EXPECT_EQ(Cache().LandSegments().Count(), columns * rows);
  // Behind the camera nothing is drawn, though the segment is cached.
  const std::vector<Vector3P> centres = DrawnCentres();
  ASSERT_FALSE(centres.empty());
  // Segments are 200 m long, so one that still reaches into the view may have its centre behind
  // the camera, but by no more than one segment length.
  for (const Vector3P &c : centres) EXPECT_GT(c.Z(), 1600 - 200 - 1) << c.X() << "," << c.Z();
  EXPECT_LT(int(centres.size()), columns * rows);
}

// Reads the levels from the diagnostic lines and compares each with the level worked out from the
// segment's distance.
TEST_F(LandDrawTest, TheLevelFollowsTheDistanceAndOneLevelMeansLevelZero) {
  SetDrawLandscapeDiagnostics(true);
  const GridRect rect = LandRect(900);
  land->Landscape::DrawGround(rect, rect, *scene, true, false);
  int found = 0;
  const Vector3P camera(1600, 30, 1600);
  // The camera's height above the ground below it: 30 - (-4) = 34 m.
  const float minDistance = 30 - Height(32, 32);
  for (const std::string &line : lines.lines) {
    int x, z, lod;
    if (std::sscanf(line.c_str(), "log: Draw landscape segment %d,%d, lod %d", &x, &z, &lod) != 3) continue;
    const float d = land->SegmentDistance(camera, minDistance, x, z, x + 4, z + 4);
    // Rounded down, then kept within the three levels, so 1.9 would give level 1 and anything
    // above 2 stays at 2.
    const int want = std::clamp(int(std::floor(land->GetSegmentLod(Cache(), d))), 0, 2);
    EXPECT_EQ(lod, want) << x << "," << z;
    ++found;
  }
  EXPECT_GT(found, 4);
  int levels[3] = {0, 0, 0};
  for (const std::string &line : lines.lines) {
    int x, z, lod;
    if (std::sscanf(line.c_str(), "log: Draw landscape segment %d,%d, lod %d", &x, &z, &lod) == 3) ++levels[lod];
  }
  EXPECT_GT(levels[0], 0);
  // With level 0 also present, this shows that the view really spans the range of levels and the
  // comparison above was not made on one level only.
  EXPECT_GT(levels[2], 0);

  // With a single level the distance no longer matters: each line must say 0, and as many segments
  // must be drawn as before.
  LandCacheTestAccess::SetLodCount(Cache(), 1);
  lines.lines.clear();
  land->Landscape::DrawGround(rect, rect, *scene, true, false);
  int drawn = 0;
  for (const std::string &line : lines.lines) {
    int x, z, lod;
    if (std::sscanf(line.c_str(), "log: Draw landscape segment %d,%d, lod %d", &x, &z, &lod) != 3) continue;
    EXPECT_EQ(lod, 0);
    ++drawn;
  }
  EXPECT_EQ(drawn, found);
}

// A draw task takes references to the buffers it needs when it is constructed and drops them when
// destroyed. That keeps them alive in between, even if the segment should lose them.
TEST_F(LandDrawTest, ATaskHoldsItsBuffersAndALevelWithoutATerrainBufferDrawsNothing) {
  Ref<LandSegment> segment = Cache().GetSegment(*land, {32, 36, 36, 40}, 0);
  ASSERT_TRUE(segment);
  LandSegment::Level &level = segment->GetLevel(0);
  ASSERT_TRUE(level.mesh && level.mesh->GetVertexBuffer() == buffer.GetRef());
  // The road gets a buffer of its own, so that its reference count can be told from the terrain's.
  Ref<VertexBuffer> roadBuffer = new VertexBuffer;
  level.roads = new Shape;
  level.roads->SetVertexBuffer(roadBuffer);
  level.roadsBuilt = true;
  Landscape::SegmentDrawFrame frame;
  frame.rect = LandRect(900);
  frame.scene = scene.get();
  frame.camera = Vector3P(1600, 30, 1600);
  frame.nearDistance = 300;
  LightList lights;
  struct Case {
    bool depthOnly, shadow;
    int terrainUses, roadUses;
  };
  // The terrain buffer is held on every pass, the road buffer only on the colour pass, since depth
  // and shadow passes draw no roads.
  const Case cases[] = {{false, false, 1, 1}, {true, false, 1, 0}, {false, true, 1, 0}};
  for (const Case &c : cases) {
    frame.depthOnly = c.depthOnly;
    frame.shadow = c.shadow;
    // Taken just before the task exists; the block below ends its life, and the counts must then
    // be back at these values.
    const int terrainBefore = buffer->RefCounter(), roadBefore = roadBuffer->RefCounter();
    {
      Landscape::LandDrawTask task(-1, *land, *segment, 32, 36, frame, 0, 150, lights);
      EXPECT_EQ(task.GetTerrainBuffer(), buffer.GetRef());
      EXPECT_EQ(buffer->RefCounter(), terrainBefore + c.terrainUses) << c.depthOnly << c.shadow;
      EXPECT_EQ(roadBuffer->RefCounter(), roadBefore + c.roadUses) << c.depthOnly << c.shadow;
    }
    EXPECT_EQ(buffer->RefCounter(), terrainBefore);
    EXPECT_EQ(roadBuffer->RefCounter(), roadBefore);
  }

  // Without a terrain buffer the task still runs, but it reports the failed check and returns
  // before it starts a command buffer or sets up a mesh.
  level.mesh->SetVertexBuffer(nullptr);
  Engine().ClearRecord();
  Landscape::LandDrawTask task(-1, *land, *segment, 32, 36, frame, 0, 150, lights);
  task.Run(nullptr, 0);
  EXPECT_EQ(lines.Count("error: lib/landscape(2713) : Assertion failed 'segLod._table.GetVertexBuffer()'"), 1);
  EXPECT_TRUE(Engine().CallsOf("StartCB").empty());
  EXPECT_TRUE(Engine().CallsOf("SetupMesh").empty());
}

// ---- one segment ----

class LandSegmentDrawTest : public LandDrawTest {
protected:
  // Prepares one segment just west of the ridge and a frame around the camera, so that tests can
  // draw it directly at any distance without culling or level selection.
  void SetUp() override {
    LandDrawTest::SetUp();
    segment = Cache().GetSegment(*land, {36, 36, 40, 40}, 0);
    ASSERT_TRUE(segment);
    // The terrain mesh stands in for a road mesh.
    LandSegment::Level &level = segment->GetLevel(0);
    // Sharing the mesh means a road shows up as a second mesh in the record, after the terrain.
    level.roads = level.mesh;
    level.roadsBuilt = true;
    frame.rect = LandRect(900);
    frame.scene = scene.get();
    frame.camera = Vector3P(1600, 30, 1600);
    frame.nearDistance = 300;
    // The light travels mostly towards -x, so the ridge at x = 40 casts its shadow over the
    // squares from 36 to 40.
    scene->MainLight()->SetSunDirection(Vector3P(-1, -0.2f, 0).Normalized());
    // The shadow map depends on the sun's direction and is therefore updated after it.
    scene->UpdateLandShadowMap(frame.rect, true);
    Engine().ClearRecord();
  }
  // The distance is given by the test and not measured, which lets one segment be drawn as near or
  // as far. It always draws level 0 on the calling thread, job -1.
  void Draw(float distance) { land->DrawSegment(-1, *segment, 36, 36, frame, 0, distance, lights); }

  Ref<LandSegment> segment;
  Landscape::SegmentDrawFrame frame;
  LightList lights;
};

TEST_F(LandSegmentDrawTest, TheShadowGridHoldsTheCornersOfTheSegmentOnColourPassesOnly) {
  struct Case {
    bool depthOnly, shadow;
  };
  // The texture keeps a measure of how much detail was asked of it; a rise between two readings
  // shows that the ground textures were prepared.
  auto &texture = static_cast<segmenttest::SegmentTexture &>(*grass);
  for (const Case &c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    frame.depthOnly = c.depthOnly;
    frame.shadow = c.shadow;
    Engine().ClearRecord();
    const float measure = texture.NeededMeasure();
    Draw(150);
    // Only colour passes prepare the ground textures.
    if (c.depthOnly || c.shadow)
      EXPECT_EQ(texture.NeededMeasure(), measure);
    else
      EXPECT_GT(texture.NeededMeasure(), measure);
    const auto grids = Engine().CallsOf("SetLandShadowGrid");
    ASSERT_EQ(grids.size(), 1u);
    // Three leading values, then one depth per corner: 4 squares have 5 corners a side, so 25
    // depths.
    ASSERT_EQ(grids[0].args.size(), 3u + 25u);
    EXPECT_EQ(grids[0].args[1], 5);
    EXPECT_EQ(grids[0].args[2], 50);
    bool anyShade = false;
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) {
        // Depth and shadow passes still send a grid of full size, but filled with zeros.
        const double want = c.depthOnly || c.shadow ? 0.0 : scene->GetLandShadowDepth(36 + i, 36 + j);
        anyShade = anyShade || want != 0;
        // Rows run along x, with z as the outer index: corner (2, 1) is at 3 + 1 x 5 + 2 = 10.
        EXPECT_EQ(grids[0].args[3 + j * 5 + i], want) << i << "," << j;
      }
    if (!c.depthOnly && !c.shadow) {
      EXPECT_TRUE(anyShade) << "the ridge shades the segment";
    }
  }
}

TEST_F(LandSegmentDrawTest, TheSectionsFollowThePassAndTheDistanceAndNearRoadsFollowTheTerrain) {
  LandSegment::Level &level = segment->GetLevel(0);
  const LandSegment::SectionRange full = level.pairs[LandSegment::PairTerrain];
  // With only one section the reduced range would equal the full one and the cases could not
  // differ.
  ASSERT_GT(full.end - full.beg, 1);
  // A reduced set of the first terrain section.
  const LandSegment::SectionRange reduced{full.beg, full.beg + 1};
  level.pairs[LandSegment::PairReduced] = reduced;
  struct Case {
    bool depthOnly, shadow;
    float distance;
    bool farReduced;
    LandSegment::SectionRange range;
    bool roads;
  };
  // The near distance is 300. Beyond it a colour pass uses the reduced sections, unless the switch
  // is off, and leaves out the road; depth and shadow passes use the reduced sections even at 150.
  const Case cases[] = {{false, false, 150, true, full, true},     {false, false, 400, true, reduced, false},
                        {false, false, 400, false, full, false},   {true, false, 150, true, reduced, false},
                        {false, true, 150, true, reduced, false}};
  for (const Case &c : cases) {
    frame.depthOnly = c.depthOnly;
    frame.shadow = c.shadow;
    SetDrawLandscapeFarReduced(c.farReduced);
    Engine().ClearRecord();
    Draw(c.distance);
    const auto begins = Engine().CallsOf("BeginMesh");
    // One mesh for the terrain and, on near colour passes, a second for the road.
    ASSERT_EQ(begins.size(), c.roads ? 2u : 1u) << c.distance << c.depthOnly << c.shadow;
    EXPECT_EQ(begins[0].args[1], c.range.beg);
    EXPECT_EQ(begins[0].args[2], c.range.end);
    // Colour passes prepare the ground textures; the road after the terrain.
    EXPECT_EQ(Engine().CallsOf("SetSegmentInside").size(), c.depthOnly || c.shadow ? 0u : 1u);
    const auto setups = Engine().CallsOf("SetupMesh");
    ASSERT_EQ(setups.size(), begins.size());
    // The mesh is set up with the square of the distance: 150 becomes 22500.
    EXPECT_FLOAT_EQ(float(setups[0].args[1]), c.distance * c.distance);
  }
  EXPECT_EQ(Engine().setupTransforms.back().Position(), segment->GetCentre());

  // Without a reduced set the terrain sections are drawn, not every one.
  level.pairs[LandSegment::PairReduced] = {full.end, full.end};
  // The reduced range has just been made empty, so a depth pass has to fall back to the full
  // terrain range.
  frame.depthOnly = true;
  Engine().ClearRecord();
  Draw(150);
  const auto begins = Engine().CallsOf("BeginMesh");
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].args[1], full.beg);
  EXPECT_EQ(begins[0].args[2], full.end);
}

TEST_F(LandSegmentDrawTest, TheDiagnosticLineIsWrittenWithTheSwitch) {
  Draw(150);
  // The switch is off at first, so the same draw leaves no line; the count of one below belongs to
  // the second draw alone.
  EXPECT_FALSE(lines.Has("Draw landscape segment"));
  SetDrawLandscapeDiagnostics(true);
  Draw(150);
  EXPECT_EQ(lines.Count("log: Draw landscape segment 36,36, lod 0"), 1);
}

TEST_F(LandSegmentDrawTest, ASegmentLargerThanTheShadowGridIsNotDrawn) {
  // Changes only the size stored in the cache. The segment itself stays as built, since the check
  // compares that size with the grid's limit.
  LandCacheTestAccess::SetSegmentSize(Cache(), 13);
  Draw(150);
  EXPECT_EQ(lines.Count("error: lib/landscape(2790) : Assertion failed 'landSegmentSize<=shadowSegmentSize'"), 1);
  // The check comes before any engine call, so a segment that is too large leaves nothing half set
  // up.
  EXPECT_TRUE(Engine().calls.empty());
  // The largest size that fits: 12 squares have 13 corners a side, which makes 169 depths.
  LandCacheTestAccess::SetSegmentSize(Cache(), 12);
  lines.lines.clear();
  Draw(150);
  EXPECT_FALSE(lines.Has("Assertion failed"));
  const auto grids = Engine().CallsOf("SetLandShadowGrid");
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0].args.size(), 3u + 169u);
}

// ---- shore and water ----

TEST_F(LandDrawTest, TheShoreDrawsOnlyLevelsWithShoreSectionsAndMovesItsTexture) {
  const GridRect rect = LandRect(900);
  land->Landscape::DrawShore(rect, *scene, LandSegment::PairShore);
  const std::vector<Vector3P> centres = DrawnCentres();
  ASSERT_FALSE(centres.empty());
  // Every segment drawn has shore sections at its level; every other one
  // in view has none.
  int withShore = 0;
  for (const Vector3P &c : centres) {
    // Back from the centre to the first square: a centre at 1900 is 38 squares, less half a
    // segment gives 36.
    const int x = int(c.X() / 50) - 2, z = int(c.Z() / 50) - 2;
    bool found = false;
    // The drawn level is not in the record, so each of the three is tried until one has shore
    // sections.
    for (int lod = 0; lod < 3 && !found; ++lod) {
      Ref<LandSegment> s = Cache().GetSegment(*land, {x, z, x + 4, z + 4}, lod);
      found = s && !s->GetLevel(lod).pairs[LandSegment::PairShore].IsEmpty();
    }
    EXPECT_TRUE(found) << x << "," << z;
    withShore += found;
  }
  EXPECT_EQ(withShore, int(centres.size()));
  // Fewer than half of the rectangle's segments; most of the map is well below or above the shore.
  EXPECT_LT(int(centres.size()), (rect.x1 - rect.x0) * (rect.z1 - rect.z0) / 16 / 2);
  // Generator 0 scales by 0.02 with the fraction of the last centre.
  const Vector3P &last = centres.back();
  // The generator is left as the last drawn segment set it. Its offset keeps only the fraction of
  // the scaled centre: a centre at 1930 would give 38.6 and an offset of 0.6.
  const TexGenInfo &gen = shore->GetTexGen(0);
  EXPECT_EQ(gen._uvSource, UVTexShoreAnim);
  EXPECT_FLOAT_EQ(gen._uvTransform.Orientation().Get(0, 0), 0.02f);
  EXPECT_FLOAT_EQ(gen._uvTransform.Orientation().Get(1, 1), 0.02f);
  EXPECT_FLOAT_EQ(gen._uvTransform.Orientation().Get(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(gen._uvTransform.Position().X(), last.X() * 0.02f - std::floor(last.X() * 0.02f));
  EXPECT_FLOAT_EQ(gen._uvTransform.Position().Y(), last.Z() * 0.02f - std::floor(last.Z() * 0.02f));
  EXPECT_EQ(shore->GetTexGen(1)._uvSource, UVTexShoreAnim);
  EXPECT_EQ(shore->GetTexGen(2)._uvSource, UVTexShoreAnim);
}

// Reads the drawn cells from the diagnostic lines and repeats the choice for each one: the lowest
// ground from the depth map, and the level from the distance.
TEST_F(LandDrawTest, WaterCellsBelowTheTideAreDrawnXOuterAtTheirLevels) {
  SetDrawLandscapeDiagnostics(true);
  GridRect rect;
  AlignRectToSegments(rect, *scene, 900, 50, 4, 0);
  land->Landscape::DrawWater(rect, *scene);
  ASSERT_GE(Engine().calls.size(), 2u);
  EXPECT_EQ(Engine().calls[0].name, "BeginSingleThreadBatch");
  EXPECT_EQ(Engine().calls[1], (Call{"SetWaterDrawParams", {0, -0.5, -3, -1, -8, 5, 5, 50}}));
  EXPECT_EQ(Engine().calls.back().name, "EndSingleThreadBatch");
  const Camera &camera = *scene->GetCamera();
  // One figure for both view angles: the geometric mean of the frustum's half width and half
  // height.
  const float fov = std::sqrt(camera.Left() * camera.Top());
  int drawn = 0, lastX = -1000, lastZ = -1000;
  for (const std::string &line : lines.lines) {
    int x, z, lod;
    if (std::sscanf(line.c_str(), "log: Draw water segment %d,%d, lod %d", &x, &z, &lod) != 3) continue;
    ++drawn;
    // x outer, z inner, in steps of 4.
    EXPECT_TRUE(x > lastX || (x == lastX && z > lastZ)) << x << "," << z;
    EXPECT_EQ(x % 4, 0);
    lastX = x;
    lastZ = z;
    // Only cells whose lowest ground lies below the tide + 0.25.
    const float h = float(land->GetDepthMapCell(std::clamp(z / 4, 0, land->GetDepthMapSize() - 1),
                                                std::clamp(x / 4, 0, land->GetDepthMapSize() - 1))) *
                    0.05f;
    EXPECT_LE(h, 0.25f) << x << "," << z;
    // Twice the cell's first square plus its 4 squares, times half a square of 25 m: a cell
    // starting at 32 has its centre at 1700.
    const Vector3P centre(float(2 * x + 4) * 25, 0, float(2 * z + 4) * 25);
    // Less the half diagonal of a 200 m cell, about 141 m, so the distance counts from the cell's
    // corner and can fall below zero for a cell under the camera.
    const float d = camera.Position().Distance(centre) - std::sqrt(2 * 100.0f * 100.0f + 0.25f);
    // Close cells take level 0 at once. Farther on the level grows by one per doubling: at 900 m,
    // log2(900 / 200) - 0.5 = 1.67 rounds to 2. The max with 1 keeps the logarithm defined when
    // the distance is zero or negative.
    const int want = d * fov < 100 ? 0 : std::clamp(int(std::lround(std::log2(std::max(1.0f, d) / 200) - 0.5f)), 0, 3);
    EXPECT_EQ(lod, want) << x << "," << z << " at " << d;
  }
  EXPECT_GT(drawn, 0);
  // The south is under water, the north not: some cells were skipped.
  EXPECT_LT(drawn, (rect.x1 - rect.x0) * (rect.z1 - rect.z0) / 16);
  for (const Call &s : Engine().CallsOf("StartCB")) EXPECT_EQ(s.args[0], -1);
  // One command buffer per drawn cell, so skipped cells start none.
  EXPECT_EQ(int(Engine().CallsOf("StartCB").size()), drawn);
}

TEST_F(LandDrawTest, WithASynthesizedSourceTheWaterDepthIsItsLowerEstimate) {
  // Enabled before InitTerrainSynth, which the check below expects to leave a source in place.
  LandscapeTestAccess::EnableTerrainSynth(*land, true);
  land->InitTerrainSynth();
  const TerrainSynth *synth = land->GetTerrainSynth();
  ASSERT_TRUE(synth);
  SetDrawLandscapeDiagnostics(true);
  GridRect rect;
  AlignRectToSegments(rect, *scene, 900, 50, 4, 0);
  land->Landscape::DrawWater(rect, *scene);
  // One terrain vertex per 50 m square: the cell's vertices widened by half
  // a vertex and rounded.
  int drawn = 0;
  for (const std::string &line : lines.lines) {
    int x, z, lod;
    if (std::sscanf(line.c_str(), "log: Draw water segment %d,%d, lod %d", &x, &z, &lod) != 3) continue;
    // Rounded to nearest, ties to even.
    const float h = synth->GetMinEstimate(int(std::lrint(x - 0.5f)), int(std::lrint(z - 0.5f)),
                                          int(std::lrint(x + 4 + 0.5f)), int(std::lrint(z + 4 + 0.5f)));
    // The lower estimate takes the place of the depth map here, with the same limit. For a cell
    // starting at 32 the rounding of 31.5 and 36.5 to even gives vertices 32 to 36.
    EXPECT_LE(h, 0.25f) << x << "," << z;
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
}

// ---- depth prime and cascades ----

TEST_F(LandDrawTest, TheDepthPrimeCoversTheShadowDistanceAtLeast100) {
  land->skipSteps = true;
  SetDrawLandscapeDiagnostics(true);
  land->DrawDepthPrime(passes, *scene, 0);
  EXPECT_EQ(lines.Count("log: ( DrawDepthPrime"), 1);
  EXPECT_EQ(lines.Count("log: ) DrawDepthPrime"), 1);
  // The shadow distance is 50 in this fixture, so the rectangle must come from the minimum of 100.
  const GridRect rect = LandRect(100);
  EXPECT_EQ(Engine().CallsOf("DrawGround"),
            (std::vector<Call>{{"DrawGround", {1, 0, double(rect.x0), double(rect.z0), double(rect.x1), double(rect.z1)}}}));
  ASSERT_FALSE(Engine().calls.empty());
  EXPECT_EQ(Engine().calls[0], (Call{"SetDepthRange", {0.011f, 0.999f}}));
  EXPECT_EQ(Names({"SetDepthPrime", "SetPassState", "DrawGround", "ClutterDepth"}),
            (std::vector<std::string>{"SetDepthPrime", "SetPassState", "DrawGround", "ClutterDepth", "SetDepthPrime"}));
  // Switched on before the ground and off again after the clutter, so later passes do not inherit
  // the state.
  EXPECT_EQ(Engine().CallsOf("SetDepthPrime"), (std::vector<Call>{{"SetDepthPrime", {1}}, {"SetDepthPrime", {0}}}));

  // Above the minimum, the shadow distance itself sets the rectangle.
  GShadowDistance = 500;
  Engine().ClearRecord();
  land->DrawDepthPrime(passes, *scene, 0);
  const GridRect wide = LandRect(500);
  EXPECT_EQ(Engine().CallsOf("DrawGround")[0].args[2], wide.x0);
}

TEST_F(LandDrawTest, TheShadowMapIsDrawnInFourCascadesNearestLast) {
  LandDrawMarkers markers;
  land->DrawShadowCascades(*scene, passes);
  // An engine without shadow buffers is told once that there is no shadow map, and no cascade or
  // event marker follows.
  EXPECT_EQ(Names({"NoShadowMap", "BeginShadowCascade", "begin sssmC"}), (std::vector<std::string>{"NoShadowMap"}));

  Engine().drawsShadowBuffers = true;
  // Each range ends at a third of the next one, so 270 gives whole limits: 10, 30, 90 and 270.
  GShadowDistance = 270;
  Engine().ClearRecord();
  land->DrawShadowCascades(*scene, passes);
  std::vector<Call> got;
  for (const Call &c : Engine().calls)
    if (c.name == "BeginShadowCascade" || c.name == "EndShadowCascade" || c.name == "begin sssmC" || c.name == "end")
      got.push_back(c);
  const double far = FLT_MAX;
  // Index 3 covers the nearest range, 0 to 10, and is drawn first; index 0 covers 90 to 270 and
  // comes last. Each range begins where the one before ended, and the flags mark the first and the
  // last cascade drawn.
  const std::vector<Call> want = {{"begin sssmC", {double(0xff80ff80u)}},
                                  {"BeginShadowCascade", {far, 3, 10, 1}},
                                  {"EndShadowCascade", {0, 10, 1, 0}},
                                  {"BeginShadowCascade", {far, 2, 30, 0}},
                                  {"EndShadowCascade", {10, 30, 0, 0}},
                                  {"BeginShadowCascade", {far, 1, 90, 0}},
                                  {"EndShadowCascade", {30, 90, 0, 0}},
                                  {"BeginShadowCascade", {far, 0, 270, 0}},
                                  {"EndShadowCascade", {90, 270, 0, 1}},
                                  {"end", {}}};
  EXPECT_EQ(got, want);
}

// ---- aligning rectangles ----

// A scene whose view rectangle is the one the test gives.
class RectScene : public SceneDouble {
public:
  // Ignores the distances asked for, so the alignment is tested on a rectangle the test knows
  // exactly.
  void GetViewRectangle(GridRect &out, float, float) const override { out = rect; }
  GridRect rect;
};

TEST(LandAlignRectTest, TheViewRectangleIsAlignedOutwardsToSegments) {
  struct Case {
    GridRect in;
    int size, offset;
    GridRect out;
  };
  // Starts go down and ends go up to a border, also below zero: -1 becomes -4, not 0. An edge
  // already on a border stays. The offset moves the borders in z only: with size 4 and offset 1, z
  // from 3 to 9 becomes 1 to 9, while x from 3 to 9 becomes 0 to 12.
  const Case cases[] = {
      {{-1, 0, 5, 5}, 4, 0, {-4, 0, 8, 8}},
      {{4, 4, 8, 8}, 4, 0, {4, 4, 8, 8}},
      {{3, 3, 9, 9}, 4, 1, {0, 1, 12, 9}},
      {{-5, -5, -2, -2}, 4, 2, {-8, -6, 0, -2}},
  };
  RectScene scene;
  for (const Case &c : cases) {
    scene.rect = c.in;
    GridRect out;
    AlignRectToSegments(out, scene, 900, 50, c.size, c.offset);
    EXPECT_EQ(out.x0, c.out.x0) << c.in.x0;
    EXPECT_EQ(out.z0, c.out.z0) << c.in.z0;
    EXPECT_EQ(out.x1, c.out.x1) << c.in.x1;
    EXPECT_EQ(out.z1, c.out.z1) << c.in.z1;
  }
}

} // namespace landdrawtest

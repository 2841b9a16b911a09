/*
 * Draws one water segment, directly or through a WaterDrawTask, into an engine that records its
 * calls, and compares the recorded names, arguments and transforms. SetUp generates a mesh for
 * level 1 and one segment, then clears the record, so a test starts with just its own draws. The
 * record and the texture's measure build up over the draws of a test, which is why some tests
 * clear the record in between. The task test also follows the mesh's reference count, since a task
 * must keep its mesh alive apart from the cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeDraw.hpp"
#include "lib/Landscape/waterSegment.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Landscape/segmentFixtures.hpp"

namespace waterdrawtest {

// A sea of 50 m squares with sea level 3 and water segments of 4 squares,
// whose sea material shows one texture through the second texture
// coordinates: the mipmap measure asked of it is the section's second area
// value (2500) times the squared distance of the request.
class WaterDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    world.Make(16, 16, 50, [](int x, int z) { return float(x - 2 * z); });
    LandscapeTestAccess::SetSeaLevel(land(), 3.0f);
    // Has to agree with the rectangle passed to GenerateWaterSegment, which spans 4 to 8 and 8 to
    // 12, four squares each way.
    LandCacheTestAccess::SetWaterSegmentSize(world.cache(), 4);
    stageTexture = world.Texture("wave");
    LandscapeTestAccess::SetSeaMaterial(
        land(), segmenttest::SegmentMaterial({stageTexture}, {segmenttest::SegmentGenerator(UVTex1)}));
    LandscapeTestAccess::SetSeaTexture(land(), world.Texture("sea"));
    land().GenerateWaterMesh(1);
    segment = land().GenerateWaterSegment({4, 8, 8, 12});
    world.engine().canDrawFromVertexBuffer = true;
    // Drops whatever the generation steps recorded, so call counts start from zero.
    world.engine().ClearRecord();
  }
  // The switch is global state, so a test that turns it on must not leave it on for the next.
  void TearDown() override { SetDrawLandscapeDiagnostics(false); }
  Landscape &land() { return world.land(); }
  // The y of 0.5 is the height before the sea level of 3 is added; 4 and 8 are the segment's grid
  // position.
  void Draw(int32_t cb, int lod, float distance) {
    land().DrawWaterSegment(cb, *segment, &world.scene, Vector3P(300, 0.5f, 500), 4, 8, lod, distance, lights);
  }
  // Leaves out two queries to the engine, so the expected lists hold just the calls that set up or
  // draw something.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto &c : world.engine().calls)
      if (c.name != "CanDrawFromVertexBuffer" && c.name != "GetMaxHitMarks") names.push_back(c.name);
    return names;
  }

  segmenttest::SegmentWorld world;
  segmenttest::SegmentTexture *stageTexture = nullptr;
  Ref<WaterSegment> segment;
  LightList lights;
};

TEST_F(WaterDrawTest, DrawsTheLevelMeshAtTheSegmentOnTheSeaWithItsGrid) {
  Draw(-1, 1, 40);
  EXPECT_EQ(Names(), (std::vector<std::string>{"SetWaterGrid", "SetInstanceInfo", "SetupMesh", "BeginMesh",
                                               "DrawSection", "EndMesh"}));
  // (n + 1) x (n + 1) vertices of the segment's heights and sea coordinates.
  const auto grid = world.engine().CallsOf("SetWaterGrid");
  ASSERT_EQ(grid.size(), 1u);
  // Three leading values, then four for each of the 5 x 5 vertices: 103 in all. This is fatal
  // because the loop below indexes into them.
  ASSERT_EQ(grid[0].args.size(), 3u + 4u * 25u);
  EXPECT_EQ(grid[0].args[0], -1.0);
  EXPECT_EQ(grid[0].args[1], 5.0);
  EXPECT_EQ(grid[0].args[2], 5.0);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const WaterSegment::Vertex &v = segment->At(i, j);
      // Vertices are stored with j running fastest: i = 1, j = 2 is vertex 7, whose values start
      // at 3 + 28 = 31.
      const size_t at = 3 + size_t(4 * (i * 5 + j));
      EXPECT_EQ(grid[0].args[at], v.height) << i << "," << j;
      EXPECT_EQ(grid[0].args[at + 1], v.u) << i << "," << j;
      EXPECT_EQ(grid[0].args[at + 2], v.v) << i << "," << j;
      EXPECT_EQ(grid[0].args[at + 3], 1.0) << i << "," << j;
    }
  EXPECT_EQ(world.engine().CallsOf("SetInstanceInfo")[0].args, (std::vector<double>{-1, 1, 1, 1, 1, 1, 1}));
  // Placed at the segment raised by the sea level, not rotated, for the
  // squared distance.
  const auto setup = world.engine().CallsOf("SetupMesh");
  EXPECT_EQ(setup[0].args, (std::vector<double>{-1, 1600, 0}));
  ASSERT_EQ(world.engine().setupTransforms.size(), 1u);
  const Matrix4P &m = world.engine().setupTransforms[0];
  EXPECT_EQ(m.Position(), Vector3P(300, 3.5f, 500));
  EXPECT_EQ(m.Orientation(), M3Identity);
  EXPECT_FLOAT_EQ(stageTexture->NeededMeasure(), 2500.0f * 1600.0f);
}

// The distance used is the larger of the two, squared: 0.5 with a near distance of 6 gives 36,
// while 40 with 1 gives 1600. Both the mesh setup and the texture measure must use it, so a
// request at distance 0 still asks for a finite mipmap.
TEST_F(WaterDrawTest, TheDistanceIsAtLeastTheCameraNearDistance) {
  struct Case {
    float distance, nearDistance, distance2;
  };
  // In growing order: a texture's measure only ever grows.
  const Case cases[] = {{0, 2, 4}, {0.5f, 6, 36}, {40, 1, 1600}};
  for (const Case &c : cases) {
    world.scene.nearDistance = c.nearDistance;
    // Each case expects exactly one SetupMesh, so the call of the previous case has to go.
    world.engine().ClearRecord();
    Draw(-1, 1, c.distance);
    const auto setup = world.engine().CallsOf("SetupMesh");
    ASSERT_EQ(setup.size(), 1u) << c.distance;
    EXPECT_FLOAT_EQ(float(setup[0].args[1]), c.distance2) << c.distance;
    EXPECT_FLOAT_EQ(stageTexture->NeededMeasure(), 2500.0f * c.distance2) << c.distance;
  }
}

TEST_F(WaterDrawTest, ALevelWithoutAWaterMeshDrawsNothing) {
  // Taken before the draws, to show that a skipped level doesn't ask for texture detail either.
  const float measure = stageTexture->NeededMeasure();
  // SetUp generated level 1 alone, so none of these has a mesh, and the negative level must be
  // handled as well.
  for (const int lod : {0, 2, 3, -1, 4}) {
    Draw(-1, lod, 40);
    EXPECT_TRUE(Names().empty()) << lod;
  }
  EXPECT_EQ(stageTexture->NeededMeasure(), measure);
}

TEST_F(WaterDrawTest, TheDiagnosticLineIsWrittenOnlyWithTheSwitch) {
  Draw(-1, 1, 40);
  EXPECT_FALSE(world.lines.Has("Draw water segment"));
  SetDrawLandscapeDiagnostics(true);
  Draw(-1, 1, 40);
  // The count covers both draws, so 1 also proves that the first, made with the switch off, wrote
  // nothing.
  EXPECT_EQ(world.lines.Count("log: Draw water segment 4,8, lod 1"), 1);
}

TEST_F(WaterDrawTest, TheTaskHoldsTheLevelMeshAndDrawsInsideItsCommandBuffer) {
  Shape *mesh = world.cache().FindWaterMesh(1);
  ASSERT_NE(mesh, nullptr);
  // The baseline count with no task around; the checks below compare against it.
  const int32_t cached = mesh->RefCounter();
  // The task is given buffer -1, so a 7 in a recorded call shows that it used the buffer opened
  // inside Run.
  world.engine().commandBuffer = 7;
  {
    Landscape::WaterDrawTask task(-1, land(), *segment, &world.scene, Vector3P(300, 0, 500), 4, 8, 1, 40, lights);
    EXPECT_EQ(mesh->RefCounter(), cached + 1);
    task.Run(nullptr, 0);
    // Run keeps the reference. It is the task's destructor, at the end of the block, that gives it
    // back.
    EXPECT_EQ(mesh->RefCounter(), cached + 1);
  }
  EXPECT_EQ(mesh->RefCounter(), cached);
  const std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), "StartCB");
  EXPECT_EQ(names.back(), "StopCB");
  EXPECT_EQ(world.engine().CallsOf("StartCB")[0].args, (std::vector<double>{-1, 0, -1}));
  EXPECT_EQ(world.engine().CallsOf("StopCB")[0].args, (std::vector<double>{7, -1}));
  EXPECT_EQ(world.engine().stopNames, std::vector<std::string>{""});
  // The segment is drawn into the task's command buffer.
  EXPECT_EQ(world.engine().CallsOf("SetWaterGrid")[0].args[0], 7.0);
  EXPECT_EQ(world.engine().CallsOf("SetInstanceInfo")[0].args[0], 7.0);
  EXPECT_EQ(world.engine().CallsOf("DrawSection")[0].args[0], 7.0);

  // The mesh stays while a task holds it, even when the cache lets it go.
  {
    Landscape::WaterDrawTask task(-1, land(), *segment, &world.scene, Vector3P(300, 0, 500), 4, 8, 1, 40, lights);
    // A second holder, so the count can be read whatever the task does. Once the cache lets go, 2
    // stands for the task and this Ref. Both end with the block, and mesh must not be used after
    // it.
    Ref<Shape> watch(mesh);
    world.cache().ReleaseWaterMeshes();
    EXPECT_EQ(mesh->RefCounter(), 2);
  }
  // A level without a mesh: nothing held, nothing drawn inside the scope.
  world.engine().ClearRecord();
  // Level 2 has no mesh, but Run still opens and closes its command buffer, so the two calls stay
  // paired.
  Landscape::WaterDrawTask empty(-1, land(), *segment, &world.scene, Vector3P(300, 0, 500), 4, 8, 2, 40, lights);
  empty.Run(nullptr, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"StartCB", "StopCB"}));
}

} // namespace waterdrawtest

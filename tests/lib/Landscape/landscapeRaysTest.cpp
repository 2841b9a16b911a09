// Rays against the terrain and the sea: cell corners and clutter heights,
// the segment test of one cell, the first ground hit, ground or sea, the
// depth of a rising line under the terrain and the geography visibility.
// Terrains are 256 x 256 vertices of 10 m over 64 x 64 land squares, the
// sea at -100 m and a view distance of 900 m unless a test says otherwise.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/terrainTriangles.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace landscaperaystest {

constexpr int RayTerrain = 256, RayLand = 64;
constexpr float RayCell = 10.0f;
constexpr float RayViewDistance = 900.0f;
constexpr const char *RayBudgetLine = "log: Too much iterations";

float FlatZero(int, int) { return 0.0f; }

// Flat at 0 up to x = 100 m, a plateau of 20 m from x = 110 m.
float PlateauAt110(int x, int) { return x >= 11 ? 20.0f : 0.0f; }

class LandscapeRays : public ::testing::Test {
protected:
  LandscapeRays() : _savedViewDistance(GViewDistance) { GViewDistance = RayViewDistance; }
  ~LandscapeRays() override { GViewDistance = _savedViewDistance; }

  Landscape &Make(const std::function<float(int, int)> &height, float seaLevel = -100.0f) {
    Landscape &l = scope.Make(RayLand, RayTerrain, RayCell, height);
    LandscapeTestAccess::SetSeaLevel(l, seaLevel);
    return l;
  }
  int BudgetLines() const { return scope.frameLines.Count(RayBudgetLine); }

  terraintest::TerrainLandscapeScope scope;

private:
  float _savedViewDistance;
};

void ExpectPoint(const Vector3P &actual, const Vector3P &expected, float tolerance, const std::string &what) {
  EXPECT_NEAR(actual.X(), expected.X(), tolerance) << what;
  EXPECT_NEAR(actual.Y(), expected.Y(), tolerance) << what;
  EXPECT_NEAR(actual.Z(), expected.Z(), tolerance) << what;
}

// ---- cells ----

TEST_F(LandscapeRays, CornerHeightsReadTheGridInsideAndTheComputedHeightOutside) {
  auto height = [](int x, int z) { return float(x) + 1000.0f * float(z); };
  Landscape &l = Make(height);
  struct Case {
    int x, z;
    float h00, h01, h10, h11;
  } cases[] = {
      {3, 5, height(3, 5), height(3, 6), height(4, 5), height(4, 6)},
      // Outside the map every vertex is clamped to the edge.
      {-1, 5, height(0, 5), height(0, 6), height(0, 5), height(0, 6)},
      {255, 7, height(255, 7), height(255, 8), height(255, 7), height(255, 8)},
      {-3, -2, height(0, 0), height(0, 0), height(0, 0), height(0, 0)},
  };
  for (const Case &c : cases) {
    float h00, h01, h10, h11;
    l.CellCornerHeights(c.x, c.z, h00, h01, h10, h11);
    EXPECT_EQ(h00, c.h00) << c.x << " " << c.z;
    EXPECT_EQ(h01, c.h01) << c.x << " " << c.z;
    EXPECT_EQ(h10, c.h10) << c.x << " " << c.z;
    EXPECT_EQ(h11, c.h11) << c.x << " " << c.z;
  }
}

TEST_F(LandscapeRays, ClutterHeightsAreCentimetresAndZeroOutsideTheGrid) {
  Landscape &l = Make(FlatZero);
  AutoArray<uint8_t> &grass = LandscapeTestAccess::Grass(l);
  ASSERT_EQ(grass.Size(), RayTerrain * RayTerrain);
  grass[4 * RayTerrain + 3] = 50;
  grass[5 * RayTerrain + 5] = 255;
  grass[255 * RayTerrain + 255] = 7;
  float g00, g01, g10, g11;
  // Corners (3, 4), (3, 5), (5, 4), (5, 5) with a step of 2 along x.
  l.CellClutterHeights(3, 4, 2, 1, g00, g01, g10, g11);
  EXPECT_FLOAT_EQ(g00, 0.5f);
  EXPECT_FLOAT_EQ(g01, 0.0f);
  EXPECT_FLOAT_EQ(g10, 0.0f);
  EXPECT_FLOAT_EQ(g11, 2.55f);
  l.CellClutterHeights(255, 255, 1, 1, g00, g01, g10, g11);
  EXPECT_FLOAT_EQ(g00, 0.07f);
  EXPECT_EQ(g01, 0.0f);
  EXPECT_EQ(g10, 0.0f);
  EXPECT_EQ(g11, 0.0f);
}

TEST_F(LandscapeRays, AboveCellMaxMeasuresFromTheHighestCornerAndIsUnknownOutside) {
  auto height = [](int x, int z) { return float(x + z); };
  Landscape &l = Make(height);
  // The cell (3, 5) holds (35, 55); its highest corner is vertex (4, 6).
  EXPECT_FLOAT_EQ(l.AboveCellMax(35.0f, 55.0f, 30.0f), 20.0f);
  EXPECT_EQ(l.AboveCellMax(-5.0f, 55.0f, 30.0f), -FLT_MAX);
  EXPECT_EQ(l.AboveCellMax(2555.0f, 55.0f, 30.0f), -FLT_MAX);
  EXPECT_EQ(l.AboveCellMax(std::numeric_limits<float>::quiet_NaN(), 55.0f, 30.0f), -FLT_MAX);
}

// ---- one cell ----

TEST_F(LandscapeRays, SegmentCellHitTakesBothTrianglesAndTheirTolerances) {
  Landscape &l = Make(FlatZero);
  // Cell (2, 3) spans x 20 .. 30 and z 30 .. 40. With h11 = 10 triangle A
  // is flat at 0 and triangle B rises to 10 (10 (fx + fz - 1)); with h11 =
  // -10 triangle B falls below A instead. The tolerance is 0.001 of a cell
  // (1 cm).
  struct Case {
    const char *what;
    float h11;
    Vector3P p, q;
    bool hit;
    float t;
  } cases[] = {
      {"below A inside A", 10, {22, -1, 32}, {22, 5, 32}, true, 0},
      {"below A on the diagonal", 10, {25, -1, 35}, {25, 5, 35}, true, 0},
      {"below B inside B", 10, {28, 5, 38}, {28, 9, 38}, true, 0},
      {"descends through A", 10, {22, 4, 32}, {24, -6, 33}, true, 0.4f},
      {"descends through B", 10, {28, 11, 38}, {28, 1, 38}, true, 0.5f},
      // From a point on a plane: A counts either way, B only downwards.
      {"leaves plane A upwards", 10, {22, 0, 32}, {22, 10, 32}, true, 0},
      {"leaves plane B upwards", 10, {28, 6, 38}, {28, 16, 38}, false, 0},
      {"enters plane B downwards", 10, {28, 6, 38}, {28, -4, 38}, true, 0},
      {"stays above", 10, {21, 12, 31}, {29, 12, 39}, false, 0},
      {"stops short of A", 10, {22, 4, 32}, {22, 1, 32}, false, 0},
      // Plane A met beyond the diagonal, ending above the falling triangle
      // B: 5 cm beyond misses, 0.5 cm beyond is inside the tolerance.
      {"meets A 5 cm beyond the diagonal", -10, {25.05f, 5, 35}, {25.05f, -0.02f, 35}, false, 0},
      {"meets A 0.5 cm beyond the diagonal", -10, {25.005f, 5, 35}, {25.005f, -0.002f, 35}, true, 5.0f / 5.002f},
  };
  for (const Case &c : cases) {
    float t = -1;
    const bool hit = l.SegmentCellHit(c.p, c.q, 2, 3, 0, 0, 0, c.h11, t);
    EXPECT_EQ(hit, c.hit) << c.what;
    if (hit && c.hit) {
      EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
    }
  }
}

// ---- the first ground hit ----

TEST_F(LandscapeRays, IntersectWithTerrainAnswersHitsMissesAndAZeroDirection) {
  Landscape &l = Make(FlatZero);
  const float diagonal = 1.0f / std::sqrt(2.0f);
  struct Case {
    const char *what;
    Vector3P start, direction;
    float maximum, result;
    Vector3P point;
  } cases[] = {
      {"straight down", {5, 10, 5}, {0, -1, 0}, 100, 10, {5, 0, 5}},
      {"in units of the direction", {5, 10, 5}, {0, -2, 0}, 100, 5, {5, 0, 5}},
      {"unlimited misses at 1.1 view distances", {5, 10, 5}, {1, 0, 0}, FLT_MAX, 990, {995, 10, 5}},
      {"limited misses at 1.1 maxima", {5, 10, 5}, {0, 0, 1}, 300, 330, {5, 10, 335}},
      {"zero direction", {5, 10, 5}, {0, 0, 0}, 123, 123, {5, 10, 5}},
      {"on a diagonal below the surface", {25, -1, 35}, {1, 0, 0}, 100, 0, {25, -1, 35}},
      // The hit lies beyond the maximum, in the last piece that reaches to
      // 1.1 maxima: its distance counts from that piece's start.
      {"hit in the last piece", {5, 10, 5}, {diagonal, -diagonal, 0}, 13.5f, 10 * std::sqrt(2.0f), {15, 0, 5}},
  };
  for (const Case &c : cases) {
    Vector3P point(-1, -1, -1);
    EXPECT_NEAR(l.IntersectWithTerrain(&point, c.start, c.direction, 0, c.maximum), c.result, 1e-3f) << c.what;
    ExpectPoint(point, c.point, 1e-3f, c.what);
  }
  EXPECT_EQ(BudgetLines(), 0);
}

TEST_F(LandscapeRays, AnExhaustedBudgetLogsAndMisses) {
  Landscape &l = Make(FlatZero);
  // 0.1 x 0.5 x 15 rounds to a budget of 1 cell.
  GViewDistance = 0.5f;
  Vector3P point;
  EXPECT_FLOAT_EQ(l.IntersectWithTerrain(&point, {5, 10, 5}, {1, 0, 0}, 0, 500), 550.0f);
  ExpectPoint(point, {555, 10, 5}, 1e-3f, "miss");
  EXPECT_EQ(BudgetLines(), 1);
  // The same ray over a descent into the ground is still a miss.
  EXPECT_FLOAT_EQ(l.IntersectWithTerrain(&point, {5, 1, 5}, {0.995f, -0.0998749f, 0}, 0, 500), 550.0f);
  EXPECT_EQ(BudgetLines(), 2);
}

// A ridge along z at x = 300 m, rising from x = 100 m, with a small ripple
// along z so that both triangles of a cell differ.
float RidgeHeight(int x, int z) {
  const float ridge = std::max(0.0f, 60.0f - 0.3f * std::fabs(float(x) * RayCell - 300.0f));
  return ridge + 0.7f * float(z % 3);
}

TEST_F(LandscapeRays, HitsOnARidgeLieOnItsTrianglesAndAreTheFirst) {
  Landscape &l = Make(RidgeHeight);
  const Vector3P directions[] = {{1, -0.05f, 0.37f}, {1, 0.02f, -0.2f}, {0.6f, -0.01f, 0.9f}, {1, 0.05f, 0}};
  for (const Vector3P &raw : directions) {
    const Vector3P start(53, 20, 501);
    const Vector3P direction = raw * (1.0f / raw.Size());
    Vector3P point;
    const float t = l.IntersectWithTerrain(&point, start, direction, 0, 800);
    ASSERT_LT(t, 800.0f);
    // The point lies on the triangle of its cell by the height formula.
    const int cx = int(std::floor(point.X() / RayCell)), cz = int(std::floor(point.Z() / RayCell));
    const float fx = point.X() / RayCell - float(cx), fz = point.Z() / RayCell - float(cz);
    const float surface = TerrainTriangleHeight(RidgeHeight(cx, cz), RidgeHeight(cx, cz + 1), RidgeHeight(cx + 1, cz),
                                                RidgeHeight(cx + 1, cz + 1), fx, fz);
    EXPECT_NEAR(point.Y(), surface, 1e-3f) << raw.X() << " " << raw.Y() << " " << raw.Z();
    ExpectPoint(point, start + direction * t, 1e-3f, "point at the distance");
    // Nothing before it lies under the terrain.
    for (float s = 0; s < t - 0.05f; s += 0.25f) {
      const Vector3P p = start + direction * s;
      ASSERT_GT(p.Y(), l.SurfaceY(p.X(), p.Z()) - 1e-3f) << s;
    }
  }
}

// ---- ground or sea ----

TEST_F(LandscapeRays, GroundOrSeaTellsTheSeaFromTheGround) {
  struct Case {
    const char *what;
    float terrain, sea;
    Vector3P start, direction;
    float minimum, maximum, result;
    Vector3P point;
    bool water;
  } cases[] = {
      {"start below the sea", 0, -100, {5, -150, 5}, {1, 0, 0}, 2, 100, 2, {7, -150, 5}, true},
      {"sea above deep ground", -50, 0, {5, 10, 5}, {0, -1, 0}, 0, 100, 10, {5, 0, 5}, true},
      {"sea before the minimum", -50, 0, {5, 10, 5}, {0, -1, 0}, 20, 100, 20, {5, -10, 5}, true},
      {"ground before the sea", 0, -100, {5, 10, 5}, {0, -1, 0}, 0, 100, 10, {5, 0, 5}, false},
      {"rising over the sea", -50, 0, {5, 10, 5}, {1, 0.1f, 0}, 0, 100, 110, {115.0f, 21.0f, 5}, false},
  };
  for (const Case &c : cases) {
    const float terrain = c.terrain;
    Landscape &l = Make([terrain](int, int) { return terrain; }, c.sea);
    Vector3P point(-1, -1, -1);
    bool water = !c.water;
    EXPECT_NEAR(l.IntersectWithGroundOrSeaImpl(&point, water, c.start, c.direction, c.minimum, c.maximum), c.result,
                1e-3f)
        << c.what;
    ExpectPoint(point, c.point, 1e-3f, c.what);
    EXPECT_EQ(water, c.water) << c.what;
    Vector3P other(-1, -1, -1);
    EXPECT_NEAR(l.IntersectWithGroundOrSea(&other, c.start, c.direction, c.minimum, c.maximum), c.result, 1e-3f)
        << c.what;
    Vector3P written(-1, -1, -1);
    const Vector3P returned = l.IntersectWithGroundOrSeaPos(written, c.start, c.direction, c.minimum, c.maximum);
    EXPECT_EQ(returned, point) << c.what;
    EXPECT_EQ(written, point) << c.what;
  }
}

// ---- depth along a rising line ----

TEST_F(LandscapeRays, DepthAlongALineOverFlatTerrainAndAPlateau) {
  {
    Landscape &l = Make(FlatZero);
    EXPECT_EQ(l.TerrainDepthAlongCurve({5, 50, 5}, {1, 0, 0}, 200, 0, 0), -10.0f);
  }
  Landscape &l = Make(PlateauAt110);
  // The plateau cells are 15 m deep; the flat ones give -10.
  EXPECT_FLOAT_EQ(l.TerrainDepthAlongCurve({5, 5, 5}, {1, 0, 0}, 200, 0, 0), 15.0f);
  // The rise u k t0^2 of a cell is fixed at its entry: the cell 100 .. 110
  // is entered at 15 m, and its far end is 20 - (5 + 2.25) deep (a rise
  // growing within the cell would leave 8.75 m there).
  EXPECT_FLOAT_EQ(l.TerrainDepthAlongCurve({85, 5, 5}, {1, 0, 0}, 200, 0.01f, 0), 12.75f);
  EXPECT_EQ(BudgetLines(), 0);
}

TEST_F(LandscapeRays, TheRiseInsideAndOutsideTheMapComeFromTheirOwnCoefficients) {
  // Vertex column x = 0 stands at 20 m, the rest of the map at 0; outside
  // the map the edge column repeats. The line runs from x = 25 m towards
  // negative x, slowly descending.
  Landscape &l = Make([](int x, int) { return x == 0 ? 20.0f : 0.0f; });
  const Vector3P raw(-1, -0.1f, 0);
  const Vector3P direction = raw * (1.0f / raw.Size());
  const Vector3P start(25, 5, 55);
  const float maximum = 50;
  const float atEdge = 25 / -direction.X();
  struct Case {
    float inside, outside, depth;
  } cases[] = {
      // Only the cells outside keep the line low: deepest at the end.
      {1, 0, 20 - (start.Y() + direction.Y() * maximum)},
      // Only the cells inside: deepest at the map's edge.
      {0, 1, 20 - (start.Y() + direction.Y() * atEdge)},
      {1, 1, -10},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(l.TerrainDepthAlongCurve(start, direction, maximum, c.inside, c.outside), c.depth, 1e-3f)
        << c.inside << " " << c.outside;
}

TEST_F(LandscapeRays, ALineNotDescendingStopsAboveTheHighestTerrain) {
  Landscape &l = Make(PlateauAt110);
  // With the highest terrain height taken as 4 m, a level line at 5 m stops
  // in its first cell; a descending one walks on to the plateau.
  LandscapeTestAccess::SetMaxHeight(l, 4.0f);
  EXPECT_EQ(l.TerrainDepthAlongCurve({5, 5, 5}, {1, 0, 0}, 200, 0, 0), -10.0f);
  const Vector3P descending = Vector3P(1, -0.0001f, 0) * (1.0f / Vector3P(1, -0.0001f, 0).Size());
  EXPECT_NEAR(l.TerrainDepthAlongCurve({5, 5, 5}, descending, 200, 0, 0), 15.0f, 0.05f);
}

TEST_F(LandscapeRays, ADirectionThatIsNotUnitIsReportedAndUsedAsGiven) {
  Landscape &l = Make(PlateauAt110);
  // The length 1.1 counts in the distances and in the horizontal length:
  // the cell 100 .. 110 is entered at t0 = 15 / 1.1.
  const float t0 = 15.0f / 1.1f;
  const float expected = 20.0f - (5.0f + 1.1f * 0.01f * t0 * t0);
  EXPECT_NEAR(l.TerrainDepthAlongCurve({85, 5, 5}, {1.1f, 0, 0}, 200, 0.01f, 0), expected, 1e-3f);
  EXPECT_EQ(scope.frameLines.Count("error: lib/landscape(0) : Assertion failed 'fabs(dir.SquareSize()-1.0f)<1e-3'"),
            1);
}

TEST_F(LandscapeRays, TheCurveStartsInTheRoundedCell) {
  // Vertex column 3 (x = 30 m) at 5 m, columns from 4 at 20 m. From x = 30
  // towards negative x the start cell is round(3 - 0.5) = 2, whose corners
  // stay below the 10 m margin; cell 3 (floor) would give a depth of 5.
  Landscape &l = Make([](int x, int) { return x >= 4 ? 20.0f : x == 3 ? 5.0f : 0.0f; });
  EXPECT_EQ(l.TerrainDepthAlongCurve({30, 0, 55}, {-1, 0, 0}, 100, 0, 0), -10.0f);
  EXPECT_FLOAT_EQ(l.TerrainDepthAlongCurve({30, 0, 55}, {1, 0, 0}, 100, 0, 0), 20.0f);
}

TEST_F(LandscapeRays, CurveDepthInCellTakesTheDiagonalCrossing) {
  Landscape &l = Make(FlatZero);
  // Corner heights h00 = 0, h01 = 20, h10 = 20, h11 = 0: a crest of 20 m
  // along the diagonal, 12 m under both ends of a level line across it.
  float at = -1;
  const float depth = l.CurveDepthInCell({0, 0, 5}, {1, 0, 0}, 1, 9, 0, 0, 0, 20, 20, 0, &at);
  // At t = 5 the line (x = 5, z = 5) meets the diagonal: terrain 20, line 0.
  EXPECT_FLOAT_EQ(depth, 20.0f);
  EXPECT_FLOAT_EQ(at, 5.0f);
  // A line whose lowest point is not 10 m below the highest corner: -10.
  EXPECT_EQ(l.CurveDepthInCell({0, 10.5f, 5}, {1, 0, 0}, 1, 9, 0, 0, 0, 20, 20, 0, &at), -10.0f);
}

// ---- geography visibility ----

TEST_F(LandscapeRays, GeographyVisibilityOverCoverAndBlockedSquares) {
  Landscape &l = Make(FlatZero);
  struct Case {
    const char *what;
    int bits;
    float height;
    float visible;
  } cases[] = {
      {"no bits", 0, 1, 1},
      {"blocked: base 12 m", 4, 1, 0},
      {"blocked, just under the base", 4, 11.9f, 0},
      {"blocked, just over the base", 4, 12.1f, 1},
      {"cover 3 at 1 m", 3 << 7, 1, 0},
      {"cover 3 at 3 m", 3 << 7, 3, 1},
      {"cover 1 adds nothing", 1 << 7, -2.5f, 1},
      {"cover 2 adds 2 m", 2 << 7, -1.5f, 0},
      {"cover 2 over its base", 2 << 7, -0.5f, 1},
  };
  for (const Case &c : cases) {
    for (int z = 0; z < RayLand; ++z)
      for (int x = 0; x < RayLand; ++x) LandscapeTestAccess::SetGeography(l, x, z, c.bits);
    EXPECT_EQ(l.GeographyVisible({15, c.height, 15}, {195, c.height, 95}), c.visible) << c.what;
  }
}

TEST_F(LandscapeRays, GeographyVisibilityReadsOnlyCellsInsideTheMap) {
  Landscape &l = Make(FlatZero);
  // Points 4 m apart make no step: visible even deep underground.
  EXPECT_EQ(l.GeographyVisible({15, -100, 15}, {18, -100, 19}), 1.0f);
  // Underground outside the map: skipped; into the map: not visible.
  EXPECT_EQ(l.GeographyVisible({-500, -100, 15}, {-100, -100, 15}), 1.0f);
  EXPECT_EQ(l.GeographyVisible({-500, -100, 15}, {100, -100, 15}), 0.0f);
  // The bits of the land square (cell >> 2): one blocked square under a
  // line 1 m up.
  LandscapeTestAccess::SetGeography(l, 2, 0, 4);
  EXPECT_EQ(l.GeographyVisible({15, 1, 15}, {115, 1, 15}), 0.0f);
  EXPECT_EQ(l.GeographyVisible({15, 1, 15}, {115, 1, 55}), 1.0f);
}

// ---- ends that cannot be walked ----

TEST_F(LandscapeRays, EndsThatAreNotFiniteOrTooFarOutAnswerAsAZeroDirection) {
  Landscape &l = Make(FlatZero);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *what;
    Vector3P start, direction;
  } cases[] = {
      {"NaN direction", {5, 10, 5}, {nan, -1, 0}},
      {"infinite direction", {5, 10, 5}, {0, -inf, 0}},
      {"infinite start", {inf, 10, 5}, {0, -1, 0}},
      {"NaN start", {5, nan, 5}, {0, -1, 0}},
      {"start at 1e12", {1e12f, 10, 5}, {0, -1, 0}},
      {"start at -1e12 along z", {5, 10, -1e12f}, {0, -1, 0}},
  };
  for (const Case &c : cases) {
    Vector3P point(-1, -1, -1);
    EXPECT_EQ(l.IntersectWithTerrain(&point, c.start, c.direction, 0, 77), 77.0f) << c.what;
    EXPECT_EQ(std::memcmp(&point, &c.start, sizeof point), 0) << c.what;
    bool water = true;
    EXPECT_EQ(l.IntersectWithGroundOrSeaImpl(&point, water, c.start, c.direction, 0, 77), 77.0f) << c.what;
    EXPECT_FALSE(water) << c.what;
    EXPECT_EQ(l.TerrainDepthAlongCurve(c.start, c.direction, 77, 0, 0), -10.0f) << c.what;
  }
  // Below the sea a zero direction answers the minimum on the water.
  Vector3P point;
  bool water = false;
  EXPECT_EQ(l.IntersectWithGroundOrSeaImpl(&point, water, {5, -150, 5}, {nan, 0, 1}, 3, 77), 3.0f);
  EXPECT_TRUE(water);
  ExpectPoint(point, {5, -150, 5}, 0, "below the sea");
  // A line deep underground from or to such an end, and one whose length
  // overflows to infinity.
  EXPECT_EQ(l.GeographyVisible({15, -3e38f, 15}, {100, 3e38f, 15}), 1.0f);
  const Vector3P ends[] = {{nan, -100, 15}, {15, -100, inf}, {1e12f, -100, 15}, {15, -100, -1e12f}};
  for (const Vector3P &end : ends) {
    EXPECT_EQ(l.GeographyVisible({15, -100, 15}, end), 1.0f) << end.X() << " " << end.Z();
    EXPECT_EQ(l.GeographyVisible(end, {15, -100, 15}), 1.0f) << end.X() << " " << end.Z();
  }
  EXPECT_EQ(BudgetLines(), 0);
}

} // namespace landscaperaystest

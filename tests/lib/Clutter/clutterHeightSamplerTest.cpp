// The grass map's pass over a world with several materials, a mask whose
// layers change within squares, random clutter scales and roadways: every
// vertex holds the tent-weighted average of the clutter heights around it,
// taken point by point with the roadway objects of the vertex's square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Clutter/clutterFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace {

using cluttertest::PixelTexture;

// 4 x 4 squares of 32 m over 16 x 16 vertices (a terrain grid of 8 m). The
// field material of two layers covers the squares, but for a few of bare
// rock whose material has no mask. The field's 8 x 8 mask picks layer 1 on
// its red texels: tufts and moss on layer 0, only tufts on layer 1.
class ClutterHeightSamplerTest : public cluttertest::ClutterFieldTest {
protected:
  static constexpr float Grid = 8;
  static constexpr int Range = 16, Side = 4;

  ClutterHeightSamplerTest() {
    GLandscape = &land();
    EXPECT_TRUE(land().SetDimensions(Side, Side, Range, Range, 32));
    ReadClutterTypes();
    for (ClutterInfo &type : LandscapeTestAccess::ClutterTypes(land())) type._scaleMin = 0.5f, type._scaleMax = 2.0f;
    SurfaceInfo *low = Surface({{0.3f, "tuft"}, {0.6f, "moss"}, {1.0f, "bare"}});
    SurfaceInfo *high = Surface({{0.5f, "tuft"}});
    low->_clutter[0].index = 0, low->_clutter[1].index = 1, low->_clutter[2].index = 2;
    high->_clutter[0].index = 0;
    TexMaterial *field = Field(2, {low, high});
    std::vector<uint32_t> mask(64);
    for (int i = 0; i < 64; ++i) mask[size_t(i)] = (i * 7 + i / 8) % 3 == 0 ? 0xFFFF0000u : 0xFF000000u;
    field->SetStageTexture(TerrainMaskStage, Ref<Texture>(new PixelTexture(8, 8, mask)));
    scope.Write("data\\rock.qzmat", "pixelShaderID=\"Normal\"; vertexShaderID=\"Basic\";\n");
    land().SetTexture(2, "data\\rock.qzmat", 1);
    for (auto [x, z] : {std::pair{0, 0}, {3, 0}, {1, 2}, {2, 2}, {2, 3}}) land().SetTextureIndex(x, z, 2);
  }
  ~ClutterHeightSamplerTest() override {
    land().ResetClutterBindings();
    scope.landscape.reset();
    GLandscape = nullptr;
  }
  // A roadway of half side 6 m whose material has a surface, at a position.
  void PlaceRoadway(const Vector3P &position) {
    if (!roadMaterial) {
      Ref<SurfaceInfo> road = new SurfaceInfo();
      road->_name = "roadsurf";
      bank().AddSurface(road);
      scope.Write("data\\road.qzmat", "surfaceInfo=\"roadsurf\";\n");
      roadMaterial = GTexMaterialBank().New("data\\road.qzmat");
    }
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    Ref<Object> object = new objlisttest::TestObject(
        roadtest::RoadwayModel({roadtest::Square(6, 0, nullptr, roadMaterial)}, 3, true), ObjectId::Static(x, z, next++));
    object->SetPosition(position);
    land().AddObjectToSquare(object, x, z);
  }
  // The height of vertex (vx, vz) point by point: the weights and the sum
  // in window order, the roadway objects of the vertex's square.
  int Expected(int vx, int vz, float c) {
    const int w = RoundToInt(Grid / c - 0.5f);
    RefArray<Object> objects;
    land().CollectRoadwayObjects(vx / (Range / Side), vz / (Range / Side), objects);
    float sum = 0, weights = 0;
    for (int dz = -w; dz <= w; ++dz)
      for (int dx = -w; dx <= w; ++dx) {
        const float weight = std::max(0.0f, 1 - std::fabs(float(dx) * c) / Grid) *
                             std::max(0.0f, 1 - std::fabs(float(dz) * c) / Grid);
        weights += weight;
        sum += weight * land().ClutterHeightAt(float(vx) * Grid + float(dx) * c, float(vz) * Grid + float(dz) * c, objects);
      }
    return RoundToInt(std::clamp(sum / weights * 100, 0.0f, 255.0f));
  }
  int Stored(int x, int z) { return land().GrassMapStored()[z * Range + x]; }

  Ref<TexMaterial> roadMaterial;
  int next = 0;
};

TEST_F(ClutterHeightSamplerTest, EveryVertexIsTheWeightedAverageOfItsWindow) {
  PlaceRoadway(Vector3P(44, 0, 44));
  PlaceRoadway(Vector3P(62, 0, 50)); // by the edge of squares 1 and 2
  // Windows of 5, 3 and 11 points a side, the last reaching past the
  // neighbouring squares' edges; the heights of a whole row of squares kept
  // at once, of one square at a time, and of a few squares.
  struct Case {
    float clutterGrid;
    int bandPoints;
  };
  const Case cases[] = {{Grid / 2.6f, 0}, {Grid / 1.4f, 0}, {Grid / 5.7f, 0}, {Grid / 2.6f, 1}, {Grid / 5.7f, 1},
                        {Grid / 2.6f, 300}};
  for (const auto [c, bandPoints] : cases) {
    SCOPED_TRACE(testing::Message() << c << " " << bandPoints);
    LandscapeTestAccess::SetClutterGrid(land(), c);
    if (bandPoints == 0) land().InitGrassMap();
    else LandscapeTestAccess::InitGrassMapInBands(land(), bandPoints);
    int grown = 0, bare = 0;
    for (int z = 0; z < Range; ++z)
      for (int x = 0; x < Range; ++x) {
        ASSERT_EQ(Stored(x, z), Expected(x, z, c)) << x << "," << z;
        (Stored(x, z) > 0 ? grown : bare)++;
      }
    EXPECT_GT(grown, Range * Range / 4);
    EXPECT_GT(bare, 4) << "the rock squares stay bare";
  }
}

TEST_F(ClutterHeightSamplerTest, RoadwaysClearOnlyThePointsUnderThem) {
  LandscapeTestAccess::SetClutterGrid(land(), Grid / 2.6f);
  land().InitGrassMap();
  const std::vector<uint8_t> open(land().GrassMapStored().Data(),
                                  land().GrassMapStored().Data() + land().GrassMapStored().Size());
  PlaceRoadway(Vector3P(84, 0, 20));
  land().InitGrassMap();
  int lower = 0;
  for (int z = 0; z < Range; ++z)
    for (int x = 0; x < Range; ++x) {
      const float px = float(x) * Grid, pz = float(z) * Grid;
      // Samples reach 8 m beyond a vertex, the roadway 6 m beyond its centre.
      const bool near = std::fabs(px - 84) < 14.5f && std::fabs(pz - 20) < 14.5f;
      if (!near) {
        EXPECT_EQ(Stored(x, z), open[size_t(z * Range + x)]) << x << "," << z;
      }
      ASSERT_EQ(Stored(x, z), Expected(x, z, Grid / 2.6f)) << x << "," << z;
      lower += Stored(x, z) < open[size_t(z * Range + x)];
    }
  EXPECT_GT(lower, 0);
}

TEST_F(ClutterHeightSamplerTest, WithoutClutterTypesNothingGrows) {
  LandscapeTestAccess::ClutterTypes(land()).Clear();
  LandscapeTestAccess::SetClutterGrid(land(), Grid / 2.6f);
  land().InitGrassMap();
  for (int i = 0; i < Range * Range; ++i) ASSERT_EQ(land().GrassMapStored()[i], 0);
}

} // namespace

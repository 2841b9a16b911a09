// The free position near a start over the operative fields of 8 x 8
// squares of 32 m (cells of 1 m) whose terrain rises 0.1 m per metre
// eastwards from 10 m; a static 2 m box stands around (100.5, 100.5).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Paths/operMapFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace freepositiontest {

class FreePositionTest : public ::testing::Test {
protected:
  FreePositionTest() : _previous(GLandscape) {
    land = &scope.Make(8, 128, 2.0f, [](int x, int) { return 10.0f + 0.2f * float(x); });
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    GLandscape = land;
    land->CreateAICaches();
    box = new objlisttest::TestObject(operfieldtest::BoxModel({}), ObjectId::Static(3, 3, 1));
    box->SetStatic(true);
    box->SetPosition(Vector3P(100.5f, land->SurfaceY(100.5f, 100.5f), 100.5f));
    EXPECT_GE(land->AddObjectToSquare(box, 3, 3), 0);
    type = new EntityAITypePlain(ParamEntryPtr());
  }
  ~FreePositionTest() override {
    box = nullptr;
    land->ClearCaches();
    GLandscape = _previous;
  }
  float Height(float x) const { return 10.0f + 0.1f * x; }

  terraintest::TerrainLandscapeScope scope;
  Landscape *land = nullptr;
  Ref<objlisttest::TestObject> box;
  Ref<EntityAIType> type;

private:
  Landscape *_previous;
};

// Refuses the cells of the list.
struct Refused {
  std::vector<std::pair<int, int>> cells;
};
bool RefuseListed(int x, int z, const Vector3P &, void *data) {
  for (const auto &cell : static_cast<Refused *>(data)->cells)
    if (cell == std::make_pair(x, z)) return false;
  return true;
}
bool RefuseAll(int, int, const Vector3P &, void *) { return false; }

TEST_F(FreePositionTest, AFreeStartStaysAndStandsOnTheSlope) {
  Vector3P position(40.2f, 0, 60.7f), up(9, 9, 9);
  ASSERT_TRUE(FindFreePosition(position, up, false, type));
  EXPECT_FLOAT_EQ(position.X(), 40.2f);
  EXPECT_FLOAT_EQ(position.Z(), 60.7f);
  EXPECT_NEAR(position.Y(), Height(40.2f), 1e-4f);
  EXPECT_NEAR(up.X(), -0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(up.Y(), 1);
  EXPECT_NEAR(up.Z(), 0, 1e-5f);
}

TEST_F(FreePositionTest, ABlockedOrRefusedStartMovesToTheNearestAcceptedCellCentre) {
  // The box's core (1 m around it for vehicles, 0.2 m for soldiers).
  const struct {
    Vector3P start;
    bool soldier;
    std::vector<std::pair<int, int>> refused;
    float x, z;
  } cases[] = {
      {{100.9f, 0, 100.4f}, false, {}, 103.5f, 100.5f},
      {{100.9f, 0, 100.4f}, true, {}, 102.5f, 100.5f},
      {{40.2f, 0, 60.7f}, false, {{40, 60}}, 39.5f, 60.5f},
  };
  for (const auto &c : cases) {
    Vector3P position = c.start, up;
    Refused refused{c.refused};
    ASSERT_TRUE(FindFreePosition(position, up, c.soldier, type, RefuseListed, &refused)) << c.soldier;
    EXPECT_FLOAT_EQ(position.X(), c.x) << c.soldier;
    EXPECT_FLOAT_EQ(position.Z(), c.z) << c.soldier;
    EXPECT_NEAR(position.Y(), Height(c.x), 1e-4f);
  }
}

TEST_F(FreePositionTest, NoAcceptedPlaceLeavesPositionAndUp) {
  Vector3P position(40.2f, 3, 60.7f), up(0, 1, 0);
  EXPECT_FALSE(FindFreePosition(position, up, false, type, RefuseAll, nullptr));
  EXPECT_FLOAT_EQ(position.X(), 40.2f);
  EXPECT_FLOAT_EQ(position.Y(), 3);
  EXPECT_FLOAT_EQ(position.Z(), 60.7f);
  EXPECT_FLOAT_EQ(up.X(), 0);
  // Outside the map's squares there is nothing to search.
  position = Vector3P(-100, 3, 40);
  EXPECT_FALSE(FindFreePosition(position, up, false, type));
}

TEST_F(FreePositionTest, TheFormWithoutATypeKeepsTheCallersHeight) {
  Vector3P position(100.6f, 3, 100.4f);
  ASSERT_TRUE(FindFreePosition(position));
  EXPECT_FLOAT_EQ(position.X(), 100.6f);
  EXPECT_FLOAT_EQ(position.Y(), 3);
  EXPECT_FLOAT_EQ(position.Z(), 100.4f);
}

} // namespace freepositiontest

namespace freepositiontest {

constexpr int BlockedBits = 4;

TEST_F(FreePositionTest, ASquareCostsUnusableOnlyWhereItsObjectsBlockIt) {
  LandscapeTestAccess::SetGeography(*land, 0, 0, BlockedBits);
  EXPECT_EQ(land->GetLandSquareCost(0, 0), Landscape::UnusableSquareCost);
  EXPECT_EQ(land->GetLandSquareCost(1, 0), 1.0f);
  // Outside the map only the edge square's water counts, not its objects.
  EXPECT_EQ(land->GetLandSquareCost(-1, -1), 1.0f);
}

TEST_F(FreePositionTest, ARandomPlaceKeepsItsNineSquaresClearOfBlockedOnes) {
  const float grid = land->GetLandGrid();
  const Vector3P centre(2.5f * grid, 3, 2.5f * grid);
  const float radius = 2.4f * grid;
  const auto square = [&](float v) { return int(std::floor(v / grid)); };
  // Nothing blocked: a drawn point, not the centre.
  GRandGen = RandomGenerator(0, 11);
  const Vector3P free = FindRandomFreePosition(centre, radius);
  EXPECT_NE(free.X(), centre.X());
  EXPECT_LE(std::hypot(free.X() - centre.X(), free.Z() - centre.Z()), radius);

  // Square (1, 1) blocked: no kept point has it among its nine squares.
  LandscapeTestAccess::SetGeography(*land, 1, 1, BlockedBits);
  for (int32_t seed = 1; seed <= 20; ++seed) {
    GRandGen = RandomGenerator(0, seed);
    const Vector3P p = FindRandomFreePosition(centre, radius);
    EXPECT_LE(std::hypot(p.X() - centre.X(), p.Z() - centre.Z()), radius) << seed;
    EXPECT_FALSE(std::abs(square(p.X()) - 1) <= 1 && std::abs(square(p.Z()) - 1) <= 1)
        << seed << ": " << p.X() << ", " << p.Z();
    EXPECT_FLOAT_EQ(p.Y(), 3) << seed;
  }

  // Every square in reach blocked by its centre: after the draws the
  // centre's own free position, here the centre itself.
  LandscapeTestAccess::SetGeography(*land, 1, 1, 0);
  LandscapeTestAccess::SetGeography(*land, 2, 2, BlockedBits);
  const Vector3P near(2.5f * grid, 3, 2.5f * grid);
  GRandGen = RandomGenerator(0, 11);
  const Vector3P fallback = FindRandomFreePosition(near, 0.9f * grid);
  EXPECT_FLOAT_EQ(fallback.X(), near.X());
  EXPECT_FLOAT_EQ(fallback.Z(), near.Z());
}

} // namespace freepositiontest

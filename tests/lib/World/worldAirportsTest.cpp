// Finding world objects by identity, the target records of map objects,
// and the world's airports: their geometry, sides and the choice of an
// airport for landing.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectIndexEntry.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

using entitytest::EntityLines;
using entitytest::OpenEntity;
using testsupport::ExpectNear;

class FindObjectTest : public ::testing::Test {
protected:
  FindObjectTest() : _previous(GWorld) { GWorld = &world; }
  ~FindObjectTest() override {
    // The lists are emptied while GWorld still points at this world; the earlier world comes back
    // last.
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.FastVehicles().Clear();
    while (world.OutVehicles().Size() > 0) world.RemoveOutVehicle(world.OutVehicles()[0]);
    GWorld = _previous;
  }
  OpenEntity *Make(int32_t id) {
    // The fixture's Ref in kept makes the returned pointer valid for the whole test. An id may be
    // used twice, as the search test does with 12.
    Ref<OpenEntity> entity = new OpenEntity(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)});
    kept.push_back(entity);
    return entity;
  }

  EntityLines lines;
  Ref<entitytest::TestType> type = new entitytest::TestType();
  // Declared before world, so the entities are released after the world is destroyed.
  std::vector<Ref<OpenEntity>> kept;
  entitytest::WorldDouble world;

private:
  World *_previous;
};

TEST_F(FindObjectTest, SearchesTheListsInOrderAndReportsAMissingEntity) {
  OpenEntity *slow = Make(10);
  world.SlowVehicles().Add(slow);
  OpenEntity *out = Make(11);
  world.AddOutVehicle(out);
  OpenEntity *inVehicles = Make(12);
  // Shares id 12 with the entity before it and is added to its list first. Finding the other one
  // shows that the order of the lists decides, not the order of adding.
  OpenEntity *inFast = Make(12);
  world.FastVehicles().Add(inFast);
  world.Vehicles().Add(inVehicles);

  EXPECT_TRUE(world.FindObject(ObjectId()).IsNull());
  EXPECT_TRUE(world.FindObject(ObjectId::Static(1, 2, 3)).IsNull());
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(world.FindObject(ObjectId::Vehicle(10)).GetLink(), slow);
  EXPECT_EQ(world.FindObject(ObjectId::Vehicle(11)).GetLink(), out);
  EXPECT_EQ(world.FindObject(ObjectId::Vehicle(12)).GetLink(), inVehicles);
  EXPECT_TRUE(lines.lines.empty());

  // The raw value 99 is reported as vehicle 98, one lower. A vehicle that is in none of the lists
  // gives null and a report, while the empty and the static identity above give null in silence.
  EXPECT_TRUE(world.FindObject(ObjectId(99)).IsNull());
  EXPECT_EQ(lines.Count("report: Id Veh-98 not found"), 1);
}

// A map object that counts the holds on its land square.
class CountingHouse : public Object {
public:
  CountingHouse(LODShapeWithShadow *shape, const ObjectId &id) : Object(shape, CreateObjectId{1, id}) {}
  void LockLink() override {
    ++locks;
    Object::LockLink();
  }
  int locks = 0;
};

class AIMapObject : public EntityAI {
public:
  AIMapObject(EntityAIType *type, const ObjectId &id) : EntityAI(nullptr, type, CreateObjectId{1, id}) {}
};

TEST(ObjectIndexEntryTest, TargetRecordsOfMapObjects) {
  terraintest::TerrainLandscapeScope terrain;
  EntityLines lines;
  // The squares are 32 x 4 / 8 = 16 m wide, so the house at x 88, z 120 stands in the middle of
  // square (5, 7). Its index entry carries the square's corner instead, (80, 112).
  Landscape &land = terrain.Make(8, 32, 4.0f, [](int, int) { return 0.0f; });
  GLandscape = &land;
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("house1");
  model->_className = "house";
  const ObjectId houseId = ObjectId::Static(5, 7, 2);
  Ref<CountingHouse> house = new CountingHouse(model, houseId);
  house->SetPosition(Vector3P(88, 0, 120));
  land.AddObjectToSquare(house.GetRef(), 5, 7);
  Ref<EntityAITypePlain> type = new EntityAITypePlain(ParamEntryPtr());
  const ObjectId aiId = ObjectId::Static(1, 1, 0);
  Ref<AIMapObject> aiObject = new AIMapObject(type, aiId);
  aiObject->SetPosition(Vector3P(24, 0, 24));
  land.AddObjectToSquare(aiObject.GetRef(), 1, 1);

  ObjectIndexEntries index;
  index.Add(houseId, house, Vector3P(80, 0, 112));
  index.Add(aiId, aiObject, Vector3P(16, 0, 16));
  ASSERT_NE(index.Find(houseId), nullptr);
  EXPECT_EQ(index.Find(ObjectId::Static(2, 2, 2)), nullptr);

  Target *first = index.Find(aiId)->GetTarget();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(dynamic_cast<TargetMinimal *>(first), nullptr);
  EXPECT_EQ(first->GetEntity(), aiObject.GetRef());
  // The first call makes the record and the entry keeps it, so the second returns the same
  // pointer.
  EXPECT_EQ(index.Find(aiId)->GetTarget(), first);

  // The house has no AI type, so there is no record to keep. The failure is not remembered either:
  // each call locks, looks and reports again.
  for (int call = 0; call < 2; ++call) EXPECT_EQ(index.Find(houseId)->GetTarget(), nullptr);
  EXPECT_EQ(lines.Count("report: No AI type for object house1: 5,7, property class='house'"), 2);
  // Each call kept the house loaded once while it looked at it.
  EXPECT_EQ(house->locks, 2);

  // An identity the landscape cannot resolve: the landscape says why, and
  // the entry adds nothing of its own.
  index.Add(ObjectId::Static(3, 3, 3), nullptr, VZero);
  EXPECT_EQ(index.Find(ObjectId::Static(3, 3, 3))->GetTarget(), nullptr);
  EXPECT_EQ(lines.Count("report: No AI type for object house1: 5,7, property class='house'"), 2);
  EXPECT_EQ(index.Find(ObjectId::Static(3, 3, 3))->target.GetRef(), nullptr);

  EXPECT_TRUE(index.Remove(houseId));
  EXPECT_FALSE(index.Remove(houseId));
  index.Clear();
  EXPECT_EQ(index.Size(), 0);
  land.RemoveObject(house.GetRef());
  land.RemoveObject(aiObject.GetRef());
  GLandscape = nullptr;
}

// Parses a configuration and gives one of its classes.
class ConfigFixture {
public:
  explicit ConfigFixture(const std::string &text) {
    // EXPECT is used because a fatal assertion returns from the function, which a constructor does
    // not allow. The file name given here comes back in the reports, as in
    // world.cpp/Upright.ilsDirection.
    EXPECT_EQ(file.ParseText(text.data(), text.size(), "world.cpp"), LSOK);
  }
  ParamEntryPtr Class(const char *name) const { return file >> name; }
  ParamFile file;
};

// Points are written as x and z without a height. The taxi lists are read in pairs: 1030, 1600 and
// 1030, 1900 make two points, and the odd 7 is dropped. Hidden takes its other values from World.
const char *const OneAirport = R"(
class World {
  ilsPosition[] = {1000, 2000};
  ilsDirection[] = {0, 0, 1};
  ilsTaxiOff[] = {1000, 1500};
  ilsTaxiIn[] = {1030, 1600, 1030, 1900, 7};
};
class Bare { ilsPosition[] = {1000, 2000}; ilsDirection[] = {0, 0, 1}; };
class Upright { ilsPosition[] = {10, 20}; ilsDirection[] = {0, 1, 0}; };
class Hidden : World { drawTaxiway = 0; };
)";

TEST(AirportTest, GeometryFromTheApproachAndTaxiPoints) {
  ConfigFixture config(OneAirport);
  Airport airport;
  // Set beforehand to show that Load overwrites it with 4. A side that should last has to be set
  // after Load, as MakeAirports does.
  airport.side = 2;
  airport.Load(*config.Class("World"));
  EXPECT_EQ(airport.taxiIn.Size(), 2);
  EXPECT_EQ(airport.taxiOff.Size(), 1);
  // The axis is the approach direction reversed. The runway follows it from the approach point at
  // z 2000 to the taxi-off point at z 1500. The widths 24 and 6 are 0.8 and 0.2 of the 30 m
  // between the runway at x 1000 and the taxiway at x 1030.
  ExpectNear(airport.Axis(), Vector3P(0, 0, -1), 1e-6f);
  ExpectNear(airport.runwayStart, Vector3P(1000, 0, 2000), 1e-3f);
  ExpectNear(airport.runwayEnd, Vector3P(1000, 0, 1500), 1e-3f);
  EXPECT_NEAR(airport.runwayWidth, 24.0f, 1e-4f);
  EXPECT_NEAR(airport.taxiwayWidth, 6.0f, 1e-4f);
  ExpectNear(airport.taxiwayStart, Vector3P(1030, 0, 1900), 1e-3f);
  ExpectNear(airport.taxiwayEnd, Vector3P(1030, 0, 1500), 1e-3f);
  EXPECT_EQ(airport.side, 4);
  EXPECT_EQ(airport.drawTaxiway, 1);

  Vector3P runway[4], taxiway[4];
  airport.GetQuads(runway, taxiway);
  // Two corners at the start come first, then two at the end, each half a width to the side: 1000
  // - 12 and 1000 + 12. The runway's quad reaches 20 m beyond its start, to 2020, and 50 m beyond
  // its end, to 1450; the taxiway's stops at its own ends.
  const Vector3P runwayCorners[] = {{988, 0, 2020}, {1012, 0, 2020}, {988, 0, 1450}, {1012, 0, 1450}};
  const Vector3P taxiwayCorners[] = {{1027, 0, 1900}, {1033, 0, 1900}, {1027, 0, 1500}, {1033, 0, 1500}};
  for (int i = 0; i < 4; ++i) {
    ExpectNear(runway[i], runwayCorners[i], 1e-3f);
    ExpectNear(taxiway[i], taxiwayCorners[i], 1e-3f);
  }

  Airport hidden;
  hidden.Load(*config.Class("Hidden"));
  // The arrays still hold the first airport's corners, so the zeros show that GetQuads writes the
  // taxiway's corners even when it is not to be drawn.
  hidden.GetQuads(runway, taxiway);
  for (const Vector3P &corner : taxiway) ExpectNear(corner, VZero, 0);

  Airport bare;
  bare.Load(*config.Class("Bare"));
  // Without taxi points nothing gives the runway a length or a width, so it ends where it starts.
  ExpectNear(bare.runwayEnd, bare.ilsPosition, 0);
  EXPECT_EQ(bare.runwayWidth, 0.0f);
  EXPECT_EQ(bare.taxiwayWidth, 0.0f);
  ExpectNear(bare.taxiwayStart, VZero, 0);
}

TEST(AirportTest, AnApproachWithoutAHorizontalPartIsReportedAndTakesNorth) {
  EntityLines lines;
  ConfigFixture config(OneAirport);
  Airport airport;
  airport.Load(*config.Class("Upright"));
  ExpectNear(airport.ilsDirection, Vector3P(0, 0, 1), 0);
  ExpectNear(airport.runwayEnd, Vector3P(10, 0, 20), 0);

  EXPECT_EQ(lines.Count("report: world.cpp/Upright.ilsDirection: approach direction has no horizontal part, (0, 0, 1) taken"), 1);
}

TEST(AirportTest, HeightsComeFromTheSurface) {
  terraintest::TerrainLandscapeScope terrain;
  // With 100 m in place of the 4 m used above, the land is 32 x 100 = 3200 m across and holds the
  // airport's points up to z 2000.
  GLandscape = &terrain.Make(8, 32, 100.0f, [](int, int) { return 5.0f; });
  ConfigFixture config(OneAirport);
  Airport airport;
  airport.Load(*config.Class("World"));
  GLandscape = nullptr;
  EXPECT_NEAR(airport.ilsPosition.Y(), 5.0f, 1e-3f);
  EXPECT_NEAR(airport.taxiIn[1].Y(), 5.0f, 1e-3f);
}

class WorldAirportsTest : public ::testing::Test {
protected:
  WorldAirportsTest() : _previous(GWorld) { GWorld = &world; }
  ~WorldAirportsTest() override {
    world.SetCenter(0, nullptr);
    world.SetCenter(1, nullptr);
    GWorld = _previous;
  }
  // Airports of the sides given, each a copy of the fixture's airport
  // moved east by 5000 m per id.
  void MakeAirports(std::initializer_list<int> sides) {
    world._airports.Clear();
    float east = 0;
    for (int side : sides) {
      Airport &airport = world._airports[world._airports.Add(Airport())];
      airport.Load(*config.Class("World"));
      // Just these three points move, while the taxi points stay where the class puts them. The
      // test of the taxi paths therefore uses a single airport, whose offset is 0.
      for (Vector3P *point : {&airport.ilsPosition, &airport.runwayStart, &airport.runwayEnd})
        *point += Vector3P(east, 0, 0);
      airport.side = side;
      east += 5000;
    }
  }

  EntityLines lines;
  ConfigFixture config{OneAirport};
  entitytest::WorldDouble world;

private:
  World *_previous;
};

TEST_F(WorldAirportsTest, LoadsItsOwnClassThenTheSecondaryClasses) {
  ConfigFixture secondary(R"(
class World {
  ilsPosition[] = {0, 0}; ilsDirection[] = {1, 0, 0};
  class SecondaryAirports {
    class A { ilsPosition[] = {100, 0}; ilsDirection[] = {1, 0, 0}; };
    class B { ilsPosition[] = {200, 0}; ilsDirection[] = {1, 0, 0}; };
    x = 1;
  };
};)");
  // The class itself comes first, then A and B as written, so index 2 is B at x 200; the plain
  // value x is passed over. Each load replaces the list, and a null entry leaves it empty.
  world.LoadAirports(secondary.Class("World"));
  ASSERT_EQ(world.GetAirportCount(), 3);
  EXPECT_NEAR(world._airports[2].ilsPosition.X(), 200.0f, 1e-4f);
  world.LoadAirports(ParamEntryPtr());
  EXPECT_EQ(world.GetAirportCount(), 0);
}

TEST_F(WorldAirportsTest, SidesOutOfRangeAreNoneAndIgnored) {
  MakeAirports({4});
  EXPECT_EQ(world.GetAirportSide(-1), 4);
  world.SetAirportSide(world.GetAirportCount(), 1);
  EXPECT_EQ(world.GetAirportSide(0), 4);
  world.SetAirportSide(0, 1);
  EXPECT_EQ(world.GetAirportSide(0), 1);
}

TEST_F(WorldAirportsTest, BestAirportScoresDistanceApproachLineAndHeading) {
  MakeAirports({4, 4});
  // Only the first airport: the second is 5000 m east.
  const auto firstOnly = [](int id) { return id == 0; };
  EXPECT_EQ(world.FindBestAirport(Vector3P(1000, 500, 3000), Vector3P(0, 0, -1), firstOnly), 0);
  EXPECT_EQ(world.FindBestAirport(Vector3P(1000, 500, 3000), Vector3P(0, 0, -1), [](int) { return false; }), -1);
  // Halfway between two equal airports the lower id wins.
  EXPECT_EQ(world.FindBestAirport(Vector3P(3500, 0, 3000), Vector3P(0, 0, -1)), 0);
  // The score itself, through a plane that sees only one airport.
  world._airports.Resize(1);
  Vector3P position(1000, 500, 3000), direction(0, 0, -1);
  // The id -1 leaves the choice of airport to the search. The position goes in as the plane's and
  // comes back as the airport's approach point.
  ASSERT_TRUE(world.GetILS(position, direction, 4, -1));
  ExpectNear(position, Vector3P(1000, 0, 2000), 1e-3f);
}

TEST_F(WorldAirportsTest, NearestRunwayAndTaxiPaths) {
  MakeAirports({4});
  int index = -1;
  // At z 1800 the point is level with the runway. The index is written 150 m to its side but not
  // at 250 m, though the return value is 0 both times. The taxi paths are still given at 250 m.
  EXPECT_EQ(world.FindNearestAirport(Vector3P(1150, 0, 1800), &index), 0);
  EXPECT_EQ(index, 0);
  index = -1;
  EXPECT_EQ(world.FindNearestAirport(Vector3P(1250, 0, 1800), &index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(world.GetTaxiInPath(Vector3P(1250, 0, 1800)).Size(), 2);
  EXPECT_EQ(world.GetTaxiOffPath(Vector3P(1250, 0, 1800)).Size(), 1);

  world._airports.Clear();
  index = -1;
  // The return value is 0 even without an airport, so it does not prove that there is one. The
  // index keeps the caller's -1.
  EXPECT_EQ(world.FindNearestAirport(Vector3P(0, 0, 0), &index), 0);
  EXPECT_EQ(world.GetTaxiInPath(Vector3P(0, 0, 0), &index).Size(), 0);
  EXPECT_EQ(world.GetTaxiOffPath(Vector3P(0, 0, 0), &index).Size(), 0);
  EXPECT_EQ(index, -1);
  Vector3P position(1, 2, 3), direction(0, 0, 1);
  EXPECT_FALSE(world.GetILS(position, direction, 1, 0));
  ExpectNear(position, Vector3P(1, 2, 3), 0);
}

TEST_F(WorldAirportsTest, ApproachForASideAvoidsHostileAirports) {
  Ref<AICenter> west = new AICenter(1);
  west->SetFriendship(0, 0.0f);
  world.SetCenter(1, west);
  // A plane nearer to airport 0.
  const Vector3P plane(1000, 500, 3000), heading(0, 0, -1);
  auto ils = [&](int side, int id) {
    // GetILS writes over its arguments, so each call gets fresh copies. The approach points at x
    // 1000 and 6000 fall on either side of 2500.
    Vector3P position = plane, direction = heading;
    EXPECT_TRUE(world.GetILS(position, direction, side, id));
    return position.X() < 2500 ? 0 : 1;
  };
  MakeAirports({0, 1});
  // Side 4 takes the nearer airport. Side 1 gets the hostile airport 0 when its id is asked for,
  // but left to search it goes to its own, farther one.
  EXPECT_EQ(ils(4, -1), 0);
  EXPECT_EQ(ils(1, 0), 0);
  EXPECT_EQ(ils(1, -1), 1);
  MakeAirports({0, 0});
  // With both airports hostile the nearer one is still given, not a failure.
  EXPECT_EQ(ils(1, -1), 0);
  MakeAirports({3, 4});
  EXPECT_EQ(ils(1, -1), 0);
}

} // namespace

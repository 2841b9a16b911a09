// The plane-or-helicopter base: the land request, the stop mode an AI
// pilot's state and the waiting lists ask for, the helipad and land-square
// search for a stop position, and the numbering of guided missiles. The
// fixture vehicle (stop distance 100) stands at (1000, 0, 1000) moving at
// (10, 0, 0) on a flat landscape of 64 x 64 squares of 50 m.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Es/Containers/removeNulls.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace planeorhelitest {

// The differences between the classes drive the cases: precision moves the reach of the wanted
// destination (Flyer 100, FarFlyer 500), transportFuel gives Tanker a supply for others to wait
// on, and a maxControlRange of 0 makes Rocket an unguided missile.
const char *const PlaneConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Flyer : Vehicle { precision = 100; brakeDistance = 20; };
  class FarFlyer : Flyer { precision = 500; };
  class Tanker : Flyer { transportFuel = 100; };
};
class CfgAmmo {
  class Guided { simulation = "shotMissile"; maxControlRange = 1000; };
  class Rocket { simulation = "shotMissile"; maxControlRange = 0; };
};
class CfgMagazines {
  class MagA { count = 4; ammo = "Guided"; };
  class MagB { count = 6; ammo = "Rocket"; };
  class MagC { count = 8; ammo = "Guided"; };
};
)";

// A vehicle that opens its stop state and counts the reports of a moved
// stop position.
class TestPlaneOrHeli : public PlaneOrHeli {
public:
  using PlaneOrHeli::PlaneOrHeli;
  // Replaces the base reaction with a counter, so a test can tell a reported move from one that
  // was merely stored.
  void OnStopPositionChanged() override { ++changes; }
  void SetWanted(const Vector3P &position) { _lastWantedPosition = position; }
  void SetMoving(const Vector3P &speed) { SetSpeed(speed); }
  // Writes the three stop fields directly, so planting a state neither runs a search nor raises
  // the change counter.
  void SetStop(const Vector3P &position, StopMode mode, StopResult result) {
    _stopPosition = position;
    _stopMode = mode;
    _stopResult = result;
  }
  int changes = 0;
};

// A pilot whose operative map refuses the places the test names.
class PilotUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  // A place within 1 m of a listed one, measured in the XZ plane, costs 1e30, which the search
  // takes as impassable; everywhere else is free.
  float GetOperativeCost(const Vector3P &position) const override {
    ++costQueries;
    for (const Vector3P &blocked : impassable)
      if ((blocked - position).SquareSizeXZ() < 1.0f) return 1e30f;
    return 0.0f;
  }
  std::vector<Vector3P> impassable;
  mutable int costQueries = 0;
};

// An entity type that may be the helipad type or derive from it.
class PadType : public entitytest::TestType {
public:
  // With a parent given, the type counts as derived from it through _parentType; with null it
  // stands alone, like the crate that must not pass for a helipad.
  explicit PadType(const char *name, EntityType *parent = nullptr) {
    _name = name;
    _parentType = parent;
  }
};

// The finder answers the point itself, and counts its calls.
int GFreeCalls = 0;
// Leaves the position untouched, so the stop positions expected in the tests are exact square
// centres or pad positions.
bool CountingFinder(Vector3P &) {
  ++GFreeCalls;
  return true;
}

// Builds a world, a landscape and one Flyer for each test, and keeps owning references to what the
// helpers create. The helpers can therefore hand out raw pointers, which stay valid until TearDown
// or until a test clears the list concerned.
class PlaneOrHeliTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    // The world and the crew config come first because the types loaded below are read from them.
    UseWorld(world);
    UseCrew(PlaneConfig);
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    land = std::make_unique<Landscape>(GEngine, &world, true);
    ASSERT_TRUE(land->SetDimensions(64, 64, 64, 64, 50.0f));
    // The global is a plain pointer to the landscape that the fixture owns, so TearDown has to
    // reset it together with the owner.
    GLandscape = land.get();
    previousFinder = SetFreePositionFinder(CountingFinder);
    GFreeCalls = 0;
    helipad = new PadType("HeliH");
    // The search gets the helipad type from the world's preloaded types, so pads are recognised by
    // this object or by descent from it, not by the name HeliH.
    world.AddPreloadedType(helipad, 0);
    vehicle = Vehicle("Flyer");
  }
  // Takes things apart from the outside in: the finder and drivers first, then vehicles and crew,
  // then the landscape, and the types last, after the objects made from them.
  void TearDown() override {
    SetFreePositionFinder(previousFinder);
    for (TestPlaneOrHeli *v : vehicles) v->SetDriver(nullptr);
    vehicles.clear();
    // A person and its unit refer to each other, so the link is cut before the lists let go of
    // both.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    pads.clear();
    units.clear();
    // Cleared before the landscape is destroyed, so the global does not point at freed memory
    // while the rest is torn down.
    GLandscape = nullptr;
    land.reset();
    types.clear();
    soldier = nullptr;
    helipad = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  TestPlaneOrHeli *Vehicle(const char *name) {
    types.push_back(Make(name));
    Ref<TestPlaneOrHeli> made = new TestPlaneOrHeli(types.back(), nullptr, true);
    made->SetPosition(Vector3P(1000, 0, 1000));
    // At 10 m/s along X, six seconds ahead is 60 m, which gives the default search centre (1060,
    // 0, 1000). That lies in square (21, 20), whose centre is (1075, 0, 1025).
    made->SetMoving(Vector3P(10, 0, 0));
    vehicles.push_back(made);
    return made;
  }
  // The new person is also left at the back of the persons list, and Pilot relies on that to find
  // the driver that goes with the unit.
  PilotUnit *NewUnit() {
    Ref<Person> person = new Person(nullptr, soldier, CreateObjectId{});
    Ref<PilotUnit> unit = new PilotUnit(person);
    person->SetBrain(unit);
    persons.push_back(person);
    units.push_back(unit);
    return unit;
  }
  // The state is set last, after the unit has been seated, so a test starts from exactly the state
  // it asked for.
  PilotUnit *Pilot(TestPlaneOrHeli *v, int state = BrainStopping) {
    PilotUnit *unit = NewUnit();
    v->SetDriver(persons.back());
    unit->SetInVehicle(v);
    unit->SetState(state);
    return unit;
  }
  void SetAll(int bits) {
    for (int z = 0; z < 64; ++z)
      for (int x = 0; x < 64; ++x) LandscapeGeography(x, z, bits);
  }
  void LandscapeGeography(int x, int z, int bits) { LandscapeTestAccess::SetGeography(*land, x, z, bits); }
  // The count of terrain reads shows whether the terrain search ran and how far it went. A search
  // settled by a helipad leaves it unchanged.
  int Reads() const { return land->GetGeographyReads(); }
  // An entity of the type at the position, filed in its square.
  Entity *Pad(EntityType *type, const Vector3P &at) {
    Ref<entitytest::OpenEntity> pad = new entitytest::OpenEntity(nullptr, type);
    pad->SetPosition(at);
    // The square must match the position, since objects are looked up by square: a pad at X 1360
    // goes to floor(1360 / 50) = 27.
    int x = int(std::floor(at.X() / 50.0f)), z = int(std::floor(at.Z() / 50.0f));
    land->AddObjectToSquare(pad, x, z);
    pads.push_back(pad);
    return pad;
  }

  entitytest::WorldDouble world;
  Ref<EntityAITypePlain> soldier;
  Ref<PadType> helipad;
  std::unique_ptr<Landscape> land;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<TestPlaneOrHeli>> vehicles;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<PilotUnit>> units;
  std::vector<Ref<Entity>> pads;
  TestPlaneOrHeli *vehicle = nullptr;

private:
  FreePositionFinder previousFinder = nullptr;
};


// Geography words: slope class in bits 11-13, road bit 4, full water in
// bits 0-1, full bit 2, object density in bits 7-8, partial water 5-6.
int Slope(int s) { return s << 11; }
// Combined with a slope class by OR: Slope(4) is 0x2000, and with the road bit the word becomes
// 0x2010.
constexpr int RoadBit = 1 << 4;

// ---- construction and the land request ----

TEST_F(PlaneOrHeliTest, ConstructionAndTheLandRequestMarkAPendingSearch) {
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(0, 0, 0), 1e-3f);
  EXPECT_EQ(vehicle->GetPilotStopMode(), SMNone);
  EXPECT_EQ(vehicle->GetPilotStopResult(), SPNotReady);
  EXPECT_EQ(vehicle->Type(), types.back().GetRef());

  PilotUnit *pilot = Pilot(vehicle, BrainOK);
  // SPFound is planted before each request, so a change to SPNotReady can only come from Land.
  // Request 0 asks for nothing and must leave it alone.
  vehicle->SetStop(VZero, SMNone, SPFound);
  vehicle->Land(0);
  EXPECT_EQ(vehicle->GetPilotStopResult(), SPFound);
  for (int mode : {1, 2, 3}) {
    vehicle->SetStop(VZero, SMNone, SPFound);
    // Put back to BrainOK on each pass; otherwise the BrainStopping left by the previous request
    // would satisfy the check below.
    pilot->SetState(BrainOK);
    vehicle->Land(mode);
    EXPECT_EQ(vehicle->GetPilotStopResult(), SPNotReady) << mode;
    // The crewed vehicle's request came first: stored, and the driver stops.
    EXPECT_EQ(vehicle->GetDriverBusy(), mode);
    EXPECT_EQ(pilot->GetState(), BrainStopping);
  }
}

// ---- the wanted mode ----

TEST_F(PlaneOrHeliTest, TheWantedModeFollowsTheFirstRuleThatHolds) {
  struct Case {
    const char *what;
    bool pilotOut, othersIn, othersOut;
    int request;
    bool supplyWaiting;
    StopMode wanted;
  };
  // The rows follow the order of the rules, and several hold more than one condition to show which
  // wins: units to take in beat units to let out, but when the pilot himself is leaving, the
  // vehicle lands instead.
  const Case cases[] = {
      {"pilot out with units to take in", true, true, false, 0, false, SMLand},
      {"land request", false, false, false, 1, false, SMLand},
      {"get-in list", false, true, true, 0, false, SMGetIn},
      {"supply waiting", false, false, true, 0, true, SMGetIn},
      {"get-in request", false, false, false, 2, false, SMGetIn},
      {"get-out list", false, false, true, 0, false, SMGetOut},
      {"get-out request", false, false, false, 3, false, SMGetOut},
      {"nothing", false, false, false, 0, false, SMNone},
  };
  for (const Case &c : cases) {
    // Only the Tanker has a supply whose waiting list can be filled; the other rows use the plain
    // Flyer.
    TestPlaneOrHeli *v = Vehicle(c.supplyWaiting ? "Tanker" : "Flyer");
    PilotUnit *pilot = Pilot(v);
    if (c.supplyWaiting) {
      ASSERT_NE(v->GetSupply(), nullptr);
      v->GetSupply()->SuppliedUnits().Add(LLink<AIBrain>(NewUnit()));
    }
    if (c.request) v->Land(c.request);
    // Set again after the request, because Land may change the driver's state and a pilot who is
    // neither stopping nor stopped wants no stop at all.
    pilot->SetState(BrainStopping);
    if (c.pilotOut) v->AddGetOutUnit(pilot);
    if (c.othersIn) v->GetGetInUnitsToEdit().Add(LLink<AIBrain>(NewUnit()));
    if (c.othersOut) v->GetGetOutUnitsToEdit().Add(LLink<AIBrain>(NewUnit()));
    // A mode other than the wanted one makes the search run.
    v->SetStop(VZero, c.wanted == SMNone ? SMGetIn : SMNone, SPNotReady);
    v->UpdateStopPosition(pilot);
    EXPECT_EQ(v->GetPilotStopMode(), c.wanted) << c.what;
    // The result was planted as SPNotReady, so SPFound proves that a search ran and that its
    // answer was stored.
    EXPECT_EQ(v->GetPilotStopResult(), SPFound) << c.what;
  }
}

// Both waiting lists are filled, which for a stopping pilot would mean landing. The pilot's state
// outranks them: the mode drops to SMNone while the old position stays.
TEST_F(PlaneOrHeliTest, APilotNeitherStoppingNorStoppedWantsNoStopAndSearchesNothing) {
  PilotUnit *pilot = Pilot(vehicle, BrainWait);
  vehicle->AddGetOutUnit(pilot);
  vehicle->GetGetInUnitsToEdit().Add(LLink<AIBrain>(NewUnit()));
  pilot->SetState(BrainWait);
  vehicle->SetStop(Vector3P(5, 0, 5), SMGetIn, SPFound);
  const int before = Reads();
  vehicle->UpdateStopPosition(pilot);
  EXPECT_EQ(vehicle->GetPilotStopMode(), SMNone);
  EXPECT_EQ(Reads(), before);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(5, 0, 5), 1e-3f);
}

// ---- keeping a result ----

TEST_F(PlaneOrHeliTest, AKeptModeSearchesAgainOnlyWhenTheStoppingPilotFindsThePlaceBlocked) {
  PilotUnit *pilot = Pilot(vehicle);
  // Request 3 makes SMGetOut the wanted mode, equal to the mode planted in the loop, so a change
  // of mode cannot be what starts the search.
  vehicle->Land(3);
  const Vector3P kept(1075, 0, 1025);
  struct Case {
    int state;
    bool blocked;
    bool searches;
  };
  // A pilot who has already stopped keeps his place even if it is now blocked, and a stopping one
  // keeps a free place. Only stopping together with blocked leads to a new search.
  for (const Case c : {Case{BrainStopped, true, false}, Case{BrainStopping, false, false},
                       Case{BrainStopping, true, true}}) {
    pilot->SetState(c.state);
    pilot->impassable.clear();
    if (c.blocked) pilot->impassable.push_back(kept);
    vehicle->SetStop(kept, SMGetOut, SPFound);
    const int before = Reads();
    vehicle->UpdateStopPosition(pilot);
    // No helipad stands here, so a search has to read terrain, and a rising count is enough to
    // detect it.
    EXPECT_EQ(Reads() > before, c.searches) << c.state << " " << c.blocked;
  }
}

TEST_F(PlaneOrHeliTest, ANotFoundStopIsGivenUpAndANotReadyOneChangesNothing) {
  PilotUnit *pilot = Pilot(vehicle);
  vehicle->Land(1);
  pilot->SetState(BrainStopping);
  SetAll(Slope(4));
  vehicle->GetGetOutUnitsToEdit().Add(LLink<AIBrain>(NewUnit()));
  // The planted mode already equals the wanted SMLand, so the blocked place at (1, 0, 1) is what
  // forces the search. Slope 4 everywhere then leaves it nowhere to land.
  vehicle->SetStop(Vector3P(1, 0, 1), SMLand, SPFound);
  pilot->impassable.push_back(Vector3P(1, 0, 1));
  vehicle->UpdateStopPosition(pilot);
  EXPECT_EQ(vehicle->GetPilotStopResult(), SPNotFound);
  EXPECT_EQ(vehicle->GetPilotStopMode(), SMLand);
  // Given up: the get-out list is cleared and the pilot waits.
  EXPECT_EQ(pilot->GetState(), BrainWait);
  EXPECT_EQ(vehicle->GetGetOutUnits().Size(), 0);

  TestPlaneOrHeli *v = Vehicle("Flyer");
  PilotUnit *other = Pilot(v);
  v->Land(2);
  other->SetState(BrainStopping);
  // Square (21, 20) holds the search centre. While its objects are not loaded the search answers
  // SPNotReady, and the caller stores neither that result nor the new mode, so the planted SPFound
  // survives.
  land->SetObjectListNotLoaded(21, 20, true);
  v->SetStop(Vector3P(7, 0, 7), SMNone, SPFound);
  v->UpdateStopPosition(other);
  EXPECT_EQ(v->GetPilotStopMode(), SMNone);
  EXPECT_EQ(v->GetPilotStopResult(), SPFound);
  testsupport::ExpectNear(v->GetPilotStopPosition(), Vector3P(7, 0, 7), 1e-3f);
  EXPECT_EQ(other->GetState(), BrainStopping);
}

TEST(PlaneOrHeliCancelStop, BusyReplansAndOtherStatesStay) {
  AIBrain brain;
  brain.SetState(BrainBusy);
  brain.CancelStop();
  EXPECT_EQ(brain.GetState(), BrainReplan);
  brain.SetState(BrainStopped);
  brain.CancelStop();
  EXPECT_EQ(brain.GetState(), BrainStopped);
}

// ---- the search centre ----

TEST_F(PlaneOrHeliTest, TheSearchCentreIsTheDestinationWithinReachElseTheSpotSixSecondsAhead) {
  struct Case {
    const char *type;
    Vector3P destination, centre;
  };
  // From X 1000, a destination 300 m away is within a Flyer's reach and one 1000 m away is not.
  // FarFlyer, with its higher precision, still accepts 600 m. The zero destination also falls back
  // to the spot ahead.
  const Case cases[] = {
      {"Flyer", Vector3P(0, 0, 0), Vector3P(1060, 0, 1000)},
      {"Flyer", Vector3P(1300, 0, 1000), Vector3P(1300, 0, 1000)},
      {"Flyer", Vector3P(2000, 0, 1000), Vector3P(1060, 0, 1000)},
      {"FarFlyer", Vector3P(1600, 0, 1000), Vector3P(1600, 0, 1000)},
  };
  for (const Case &c : cases) {
    TestPlaneOrHeli *v = Vehicle(c.type);
    Pilot(v);
    v->SetWanted(c.destination);
    // On flat ground the centre square itself wins.
    EXPECT_EQ(v->FindStopPosition(), SPFound);
    const float grid = 50.0f;
    // The expected stop is the middle of the square holding the centre: X 1300 gives (26 + 0.5) *
    // 50 = 1325, and Z 1000 gives 1025.
    const Vector3P square((std::floor(c.centre.X() / grid) + 0.5f) * grid, 0,
                          (std::floor(c.centre.Z() / grid) + 0.5f) * grid);
    testsupport::ExpectNear(v->GetPilotStopPosition(), square, 1e-3f);
  }
}

// ---- helipads ----

TEST_F(PlaneOrHeliTest, APassableHelipadNearTheCentreWinsWithoutReadingTheTerrain) {
  Pilot(vehicle);
  // The pad is 300 m from the search centre at X 1060, yet it beats the flat square right at the
  // centre: pads are tried before terrain.
  Entity *pad = Pad(helipad, Vector3P(1360, 0, 1000));
  const int before = Reads();
  EXPECT_EQ(vehicle->FindStopPosition(), SPFound);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), pad->GetPosition(), 1e-3f);
  EXPECT_EQ(Reads(), before);

  // A type derived from the helipad type is a helipad too.
  Ref<PadType> derived = new PadType("SmallPad", helipad);
  TestPlaneOrHeli *v = Vehicle("Flyer");
  Pilot(v);
  pads.clear();
  Entity *near = Pad(derived, Vector3P(1060, 0, 1200));
  EXPECT_EQ(v->FindStopPosition(), SPFound);
  testsupport::ExpectNear(v->GetPilotStopPosition(), near->GetPosition(), 1e-3f);
}

TEST_F(PlaneOrHeliTest, ABlockedOrForeignPadIsNotTaken) {
  PilotUnit *pilot = Pilot(vehicle);
  Entity *pad = Pad(helipad, Vector3P(1360, 0, 1000));
  // With the real pad impassable and the nearer object of an unrelated type, the search falls
  // through to the terrain and takes the centre square.
  pilot->impassable.push_back(pad->GetPosition());
  Ref<PadType> other = new PadType("Crate");
  Pad(other, Vector3P(1100, 0, 1000));
  EXPECT_EQ(vehicle->FindStopPosition(), SPFound);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(1075, 0, 1025), 1e-3f);
}

TEST_F(PlaneOrHeliTest, AnUnloadedSquareNearTheCentreLeavesTheSearchNotReady) {
  Pilot(vehicle);
  vehicle->SetStop(Vector3P(3, 0, 3), SMNone, SPNotReady);
  // The nearest corner of square (24, 24) is (1200, 1200), about 244 m from the search centre, so
  // a helipad could still turn up there. The search waits for the square instead of settling for
  // terrain.
  land->SetObjectListNotLoaded(24, 24, true);
  const int before = Reads();
  EXPECT_EQ(vehicle->FindStopPosition(), SPNotReady);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(3, 0, 3), 1e-3f);
  EXPECT_EQ(Reads(), before);
  land->SetObjectListNotLoaded(24, 24, false);
  EXPECT_EQ(vehicle->FindStopPosition(), SPFound);
}

TEST_F(PlaneOrHeliTest, WithoutAPilotTheSearchReportsAndChangesNothing) {
  vehicle->SetStop(Vector3P(3, 0, 3), SMGetIn, SPNotReady);
  // Without a pilot, SPFound does not mean that a place was chosen: the call logs one line and
  // returns with the stop position as it was.
  EXPECT_EQ(vehicle->FindStopPosition(), SPFound);
  EXPECT_EQ(Lines("Lib/planeOrHeli(0) : No pilot"), 1);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(3, 0, 3), 1e-3f);
  EXPECT_EQ(vehicle->changes, 0);
}

// ---- the terrain search ----

TEST_F(PlaneOrHeliTest, TheSlopeTableFollowsTheCurrentModeAndTheWindowsGrowUntilACheapSquare) {
  struct Case {
    const char *what;
    int bits;
    StopMode current;
    StopResult result;
    Vector3P at;
    int reads;
  };
  // The slope limit depends on the mode stored before the search: slope 4 is accepted for a
  // pick-up but not for landing. 25 reads mean the first window held a cheap enough square. With
  // the road added the centre still wins, but its cost is too high to end early, so every window
  // is read, 275 in all.
  const Case cases[] = {
      {"flat", 0, SMNone, SPFound, Vector3P(1075, 0, 1025), 25},
      {"slope 4, pick-up", Slope(4), SMGetIn, SPFound, Vector3P(1075, 0, 1025), 25},
      {"slope 4 and road, pick-up", Slope(4) | RoadBit, SMGetIn, SPFound, Vector3P(1075, 0, 1025), 275},
      {"slope 4, landing", Slope(4), SMLand, SPNotFound, Vector3P(1000, 0, 1000), 275},
  };
  for (const Case &c : cases) {
    SetAll(c.bits);
    TestPlaneOrHeli *v = Vehicle("Flyer");
    Pilot(v);
    v->SetStop(VZero, c.current, SPNotReady);
    const int before = Reads();
    EXPECT_EQ(v->FindStopPosition(), c.result) << c.what;
    // When nothing is found the stop position becomes the vehicle's own, (1000, 0, 1000), not the
    // search centre.
    testsupport::ExpectNear(v->GetPilotStopPosition(), c.at, 1e-3f);
    EXPECT_EQ(Reads() - before, c.reads) << c.what;
  }
}

TEST_F(PlaneOrHeliTest, WaterFullAndCoveredSquaresAreSkippedAndPartialWaterCosts) {
  struct Case {
    const char *what;
    int centreBits;
    bool moves;
  };
  // Full water 1 still leaves the centre the cheapest, while 2 rules it out. Partial water 1 must
  // add at least the 0.5 that a direct neighbour costs for its distance, or the centre would win.
  const Case cases[] = {
      {"full water 2", 2, true},   {"full water 1", 1, false}, {"full bit", 1 << 2, true},
      {"object density 1", 1 << 7, true}, {"partial water 1", 1 << 5, true},
  };
  for (const Case &c : cases) {
    SetAll(0);
    // Only the centre square (21, 20) is altered, so any move away from it is due to these bits.
    LandscapeGeography(21, 20, c.centreBits);
    TestPlaneOrHeli *v = Vehicle("Flyer");
    Pilot(v);
    EXPECT_EQ(v->FindStopPosition(), SPFound) << c.what;
    const bool atCentre = (v->GetPilotStopPosition() - Vector3P(1075, 0, 1025)).SquareSizeXZ() < 1e-3f;
    EXPECT_EQ(!atCentre, c.moves) << c.what;
    if (c.moves) {
      // The first neighbour in loop order (x outer, z inner) at cost 0.5.
      testsupport::ExpectNear(v->GetPilotStopPosition(), Vector3P(1025, 0, 1025), 1e-3f);
    }
  }
}

// The search must not see the vehicle's own lock as an obstacle, so it lifts the lock for a while.
// Each lock count has to be back afterwards, whichever way the search ends.
TEST_F(PlaneOrHeliTest, TheSearchLiftsTheVehiclesLockAndRestoresTheSameCells) {
  Pilot(vehicle);
  AILocker *locker = vehicle->GetAILocker();
  ASSERT_NE(locker, nullptr);
  vehicle->SetPositionLock(true);
  vehicle->LockPositions(640, 640, 641, 641, false);
  vehicle->LockPositions(640, 640, 640, 640, true);
  vehicle->LockPositions(640, 640, 640, 640, false);
  const int plain = locker->GetCellLockByte(640, 640), side = locker->GetCellLockByte(641, 641);
  // Each call with false adds 0x10 and each call with true adds 0x01. Cell (640, 640) got two and
  // one, 0x21; cell (641, 641) got a single false, 0x10.
  ASSERT_EQ(plain, 0x21);
  ASSERT_EQ(side, 0x10);
  // With the landing mode, flat ground ends in a found place and slope 4 in none, so both ways out
  // of the search are checked for restoring the lock.
  for (int bits : {0, Slope(4)}) {
    SetAll(bits);
    vehicle->SetStop(VZero, SMLand, SPNotReady);
    vehicle->FindStopPosition();
    EXPECT_EQ(locker->GetCellLockByte(640, 640), plain) << bits;
    EXPECT_EQ(locker->GetCellLockByte(641, 641), side) << bits;
  }
  // Gives the locks back while the landscape still exists, since TearDown destroys it.
  vehicle->UnlockAllPositions();
}

// ---- reporting a moved stop position ----

TEST_F(PlaneOrHeliTest, OnlyAMoveOfMoreThanFourMetresIsReported) {
  Pilot(vehicle);
  // The search settles on (1075, 0, 1025), so this start is exactly 4 m off and stays silent; the
  // next one, at 4.01 m, is reported.
  vehicle->SetStop(Vector3P(1075, 0, 1029), SMNone, SPNotReady);
  vehicle->FindStopPosition();
  EXPECT_EQ(vehicle->changes, 0);
  vehicle->SetStop(Vector3P(1075, 0, 1029.01f), SMNone, SPNotReady);
  vehicle->FindStopPosition();
  EXPECT_EQ(vehicle->changes, 1);

  SetAll(Slope(4));
  vehicle->SetStop(Vector3P(1075, 0, 1025), SMLand, SPNotReady);
  EXPECT_EQ(vehicle->FindStopPosition(), SPNotFound);
  testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(1000, 0, 1000), 1e-3f);
  // Falling back to the vehicle's own position is a move of about 79 m, and it is reported even
  // though the search found nothing.
  EXPECT_EQ(vehicle->changes, 2);
}

TEST_F(PlaneOrHeliTest, ACentreThatIsNotFiniteFindsNothingAndReadsNothing) {
  Pilot(vehicle);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The speed feeds the point six seconds ahead, so NaN or infinity in it makes the centre
  // non-finite. The search must stop before turning that into square indices, and must not call
  // the free-position finder either.
  for (const Vector3P &speed : {Vector3P(nan, 0, 0), Vector3P(0, 0, inf)}) {
    vehicle->SetMoving(speed);
    vehicle->SetStop(Vector3P(5, 0, 5), SMNone, SPNotReady);
    const int before = Reads(), free = GFreeCalls;
    EXPECT_EQ(vehicle->FindStopPosition(), SPNotFound);
    EXPECT_EQ(Reads(), before);
    EXPECT_EQ(GFreeCalls, free);
    testsupport::ExpectNear(vehicle->GetPilotStopPosition(), Vector3P(1000, 0, 1000), 1e-3f);
  }
  // A finite centre far beyond the map still searches a bounded window.
  vehicle->SetMoving(Vector3P(1e37f, 0, 0));
  const int before = Reads();
  vehicle->FindStopPosition();
  EXPECT_EQ(Reads() - before, 25);
}

// ---- missile numbering ----

TEST_F(PlaneOrHeliTest, MissilesAreNumberedOverTheGuidedMagazines) {
  WeaponsState state;
  Ref<MuzzleType> muzzle = new MuzzleType();
  const auto load = [&](const char *name, int rounds) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(rounds);
    return entitytest::AddSlot(state, magazine, muzzle, nullptr);
  };
  const int a = load("MagA", 2), b = load("MagB", 3), c = load("MagC", 5);
  const int empty = entitytest::AddSlot(state, nullptr, muzzle, nullptr);
  TurretContext context;
  context._weapons = &state;
  // A missile's number is the full count of the guided magazines in earlier slots plus the rounds
  // left in its own: 4 for MagA plus 5 gives 9. MagB's rockets are unguided and add nothing.
  EXPECT_EQ(PlaneOrHeli::GetMissileIndex(context, c), 9);
  // No guided magazine comes before slot a, so its number is simply the 2 rounds left.
  EXPECT_EQ(PlaneOrHeli::GetMissileIndex(context, a), 2);
  EXPECT_EQ(PlaneOrHeli::GetMissileIndex(context, b), -1);
  EXPECT_EQ(PlaneOrHeli::GetMissileIndex(context, empty), -1);
  // A slot index past the end gives -1, the same answer as an empty slot or an unguided magazine.
  EXPECT_EQ(PlaneOrHeli::GetMissileIndex(context, 99), -1);
  // The magazine types were created in a shared bank, so it is emptied to keep them out of later
  // tests.
  MagazineTypes().Clear();
}

// ---- dropping dead links ----

// A link that counts, per target, the holds it takes and gives back; a
// null target stands for a dead one, whose hold is kept under its id.
struct CountedTarget {
  int id = 0;
  bool alive = true;
  int held = 0;
};
struct CountingLink {
  CountingLink() = default;
  explicit CountingLink(CountedTarget *t) : target(t) { ++target->held; }
  CountingLink(const CountingLink &o) : target(o.target) {
    if (target) ++target->held;
  }
  // Takes the new hold before giving up the old one, so assigning a link to itself never drops the
  // count to zero on the way.
  CountingLink &operator=(const CountingLink &o) {
    if (o.target) ++o.target->held;
    if (target) --target->held;
    target = o.target;
    return *this;
  }
  ~CountingLink() {
    if (target) --target->held;
  }
  // Answers null for a dead target but keeps the pointer, so the hold on it can still be given
  // back, and counted, when the link is overwritten or destroyed.
  CountedTarget *GetLink() const { return target && target->alive ? target : nullptr; }
  CountedTarget *target = nullptr;
};

TEST(PlaneOrHeliRemoveNulls, KeepsTheLiveLinksInOrderAndReleasesEachDeadOneOnce) {
  const std::vector<std::vector<bool>> cases = {
      {true, false, true, false}, {false}, {false, true, true}, {true, false, false, true}, {true, true}, {}};
  for (const std::vector<bool> &alive : cases) {
    // Sized in full before any link is made, because the links point into this vector and a
    // reallocation would leave them dangling. Declared before the links, it also outlives them.
    std::vector<CountedTarget> targets(alive.size());
    AutoArray<CountingLink> links;
    for (size_t i = 0; i < alive.size(); ++i) {
      targets[i].id = int(i);
      links.Add(CountingLink(&targets[i]));
    }
    // Targets die only after all the links exist, so each starts with exactly one hold: the
    // temporary link's own hold ended with the Add statement.
    for (size_t i = 0; i < alive.size(); ++i) targets[i].alive = alive[i];
    RemoveNulls(links);
    std::vector<int> kept, expected;
    for (int i = 0; i < links.Size(); ++i) kept.push_back(links[i].target->id);
    for (size_t i = 0; i < alive.size(); ++i)
      if (alive[i]) expected.push_back(int(i));
    EXPECT_EQ(kept, expected);
    // A surviving link must hold its target once and a dropped one not at all. For {true, false,
    // true, false} the holds end as 1, 0, 1, 0, which catches both a leaked hold and a double
    // release.
    for (const CountedTarget &t : targets) EXPECT_EQ(t.held, t.alive ? 1 : 0) << t.id;
  }
}

TEST(PlaneOrHeliRemoveNulls, DropsTheLinksOfDestroyedUnits) {
  Ref<AIBrain> first = new AIBrain(), second = new AIBrain();
  AutoArray<LLink<AIBrain>> links;
  {
    // This block holds the only owning reference to the unit. When it ends the unit is destroyed,
    // and the link in the middle of the list turns null.
    Ref<AIBrain> dead = new AIBrain();
    links.Add(LLink<AIBrain>(first.GetRef()));
    links.Add(LLink<AIBrain>(dead.GetRef()));
    links.Add(LLink<AIBrain>(second.GetRef()));
  }
  RemoveNulls(links);
  ASSERT_EQ(links.Size(), 2);
  EXPECT_EQ(links[0].GetLink(), first.GetRef());
  EXPECT_EQ(links[1].GetLink(), second.GetRef());
}

} // namespace planeorhelitest

// The wind at a point, the diagnostic markers and bars, and the search for
// a vehicle to get into.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/weather.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldDiagnostics.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace worlddiagnosticstest {

using entitytest::OpenEntity;
using entitytest::TestType;

// The landscape of the scope as GLandscape while it lives.
class LandscapeAsGlobal {
public:
  // Remembers the landscape that was global before, so that scopes can be nested.
  explicit LandscapeAsGlobal(Landscape &land) : _previous(GLandscape) { GLandscape = &land; }
  ~LandscapeAsGlobal() { GLandscape = _previous; }
  // A copy would write the previous landscape back a second time, at the end of its own life.
  LandscapeAsGlobal(const LandscapeAsGlobal &) = delete;
  LandscapeAsGlobal &operator=(const LandscapeAsGlobal &) = delete;

private:
  Landscape *_previous;
};

// Blows (0, -3, 0) into the wind at points closer than 40 m, as a rotor
// does; it also writes the wind it was given.
class Downwash : public OpenEntity {
public:
  explicit Downwash(EntityType *type, std::vector<Vector3P> &given) : OpenEntity(nullptr, type), _given(given) {}
  // Writes down the flow before the distance test, so calls from too far away are recorded as
  // well. The vector is held by reference, which lets this const method add to it.
  Vector3P AdjustAirFlow(const Vector3P &position, const Vector3P &flow) const override {
    _given.push_back(flow);
    if (position.Distance2(Position()) >= 40.0f * 40.0f) return flow;
    return flow + Vector3P(0, -3, 0);
  }

private:
  std::vector<Vector3P> &_given;
};

// Flat ground under a world, with a main wind and a vegetation wind that differ, so a test can
// tell which of them a query started from.
class WindTest : public ::testing::Test {
protected:
  void SetUp() override {
    Landscape &land = terrain.Make(16, 16, 50, [](int, int) { return 0.0f; });
    global = std::make_unique<LandscapeAsGlobal>(land);
    // One second towards a manual wind: the main wind follows faster than
    // the vegetation's, so the two differ.
    land.SetWind(3, 0, -2, true);
    land.GetWeather()->Simulate(land, 1.0f);
    // If both winds were equal, the tests below would pass with either one.
    ASSERT_NE(land.GetWind(), land.GetWindSlow());
  }
  // GLandscape is put back before the world and the terrain are destroyed with the members.
  void TearDown() override { global.reset(); }
  Ref<Downwash> At(const Vector3P &position) {
    Ref<Downwash> entity = new Downwash(type, given);
    entity->SetPosition(position);
    return entity;
  }
  terraintest::TerrainLandscapeScope terrain;
  std::unique_ptr<LandscapeAsGlobal> global;
  Ref<TestType> type = new TestType();
  std::vector<Vector3P> given;
  World world;
};

TEST_F(WindTest, EntitiesNearThePointChangeTheVegetationWindInListOrder) {
  const Vector3P point(100, 0, 100);
  const Vector3P slow = GLandscape->GetWindSlow();
  WindEntityLinks none;
  // Without entities the slow wind comes back unchanged.
  EXPECT_EQ(world.GetVegetationWindAt(point, none), slow);

  // Distances to the point are 10 m, 50 m and 0 m; the second one is outside the 40 m reach of a
  // Downwash.
  Ref<Downwash> near = At(Vector3P(110, 0, 100)), far = At(Vector3P(150, 0, 100)), second = At(point);
  WindEntityLinks links;
  links.Add(SoftLink<Entity>(near.GetRef()));
  EXPECT_EQ(world.GetVegetationWindAt(point, links), slow + Vector3P(0, -3, 0));

  WindEntityLinks farOnly;
  farOnly.Add(SoftLink<Entity>(far.GetRef()));
  EXPECT_EQ(world.GetVegetationWindAt(point, farOnly), slow);

  // The second works on the wind the first gave.
  links.Add(SoftLink<Entity>(second.GetRef()));
  // The queries above have already recorded their winds; the order check needs those of the next
  // call alone.
  given.clear();
  EXPECT_EQ(world.GetVegetationWindAt(point, links), slow + Vector3P(0, -6, 0));
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0], slow);
  EXPECT_EQ(given[1], slow + Vector3P(0, -3, 0));
}

TEST_F(WindTest, ADeletedEntityIsSkipped) {
  const Vector3P point(100, 0, 100);
  Ref<Downwash> gone = At(point), kept = At(point);
  WindEntityLinks links;
  links.Add(SoftLink<Entity>(gone.GetRef()));
  links.Add(SoftLink<Entity>(kept.GetRef()));
  // This was the last reference, so the first link is now empty. The query has to step over it and
  // still reach the second, which gives one downward push of 3 and not 6.
  gone = nullptr;
  EXPECT_EQ(world.GetVegetationWindAt(point, links), GLandscape->GetWindSlow() + Vector3P(0, -3, 0));
}

TEST_F(WindTest, TheWindAtAPointStartsFromTheMainWind) {
  const Vector3P point(100, 0, 100);
  Ref<Downwash> near = At(point);
  WindEntityLinks links;
  links.Add(SoftLink<Entity>(near.GetRef()));
  // The same entity handling as for the vegetation, but on GetWind instead of GetWindSlow.
  EXPECT_EQ(world.GetWindAt(point, links), GLandscape->GetWind() + Vector3P(0, -3, 0));
}

// The scene records the objects filed into its draw list.
class MarkerScene : public SceneDouble {
public:
  struct Filed {
    Ref<Object> object;
    int level, clipFlags;
  };
  // Nothing is drawn or sorted. The record's reference keeps the marker alive after the drawing
  // function returns, so its position and colour can be inspected.
  SortObject *AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows) override {
    filed.push_back({Ref<Object>(object), level, clipFlags});
    return nullptr;
  }
  std::vector<Filed> filed;
};

// Sets the global scale, offset, depth and size of the diagnostics to known values and restores
// them afterwards. The expected positions in the tests are worked out from depth 2, size 0.1 and
// the camera's 1 by 0.75 opening.
class MarkerTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousScene = GScene;
    GScene = &scene;
    saved[0] = GDiagGraphScale, saved[1] = GDiagGraphOffset, saved[2] = GDiagGraphDepth, saved[3] = GDiagMarkerSize;
    GDiagGraphScale = 1, GDiagGraphOffset = 0, GDiagGraphDepth = 2, GDiagMarkerSize = 0.1f;
    camera.SetPerspective(1, 100, 1, 0.75f, 100, 100, 0);
    scene.cameraObject = &camera;
  }
  void TearDown() override {
    GScene = previousScene;
    GDiagGraphScale = saved[0], GDiagGraphOffset = saved[1], GDiagGraphDepth = saved[2], GDiagMarkerSize = saved[3];
  }
  AbstractScene *previousScene = nullptr;
  float saved[4] = {};
  MarkerScene scene;
  Camera camera;
};

TEST_F(MarkerTest, AMarkerIsAColouredObjectRaisedHalfAMetreForOneFrame) {
  const Color red(1, 0, 0, 1);
  DrawDiagMarker(Vector3P(10, 0, 10), red, 0.2f);
  ASSERT_EQ(scene.filed.size(), 1u);
  const auto &filed = scene.filed[0];
  auto *marker = dynamic_cast<ObjectColored *>(filed.object.GetRef());
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->Position(), Vector3P(10, 0.5f, 10));
  EXPECT_FLOAT_EQ(marker->Scale(), 0.2f);
  // The size is part of the orientation matrix, so its direction column has length 0.2 and not 1.
  EXPECT_FLOAT_EQ(marker->Orientation().Direction().Size(), 0.2f);
  EXPECT_EQ(marker->GetConstantColor(), red);
  EXPECT_EQ(filed.level, 0);
  EXPECT_EQ(filed.clipFlags, 63);
}

TEST_F(MarkerTest, AMarkerInAFrameGoesThroughTheFramesTransform) {
  FrameBase context;
  context.SetPosition(Vector3P(5, 0, 0));
  // Facing +x: the direction column is +x, aside is -z.
  context.SetOrient(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  DrawDiagMarkerInFrame(context, Vector3P(0, 0, 1), Color(0, 1, 0, 1), 0.1f);
  ASSERT_EQ(scene.filed.size(), 1u);
  const Vector3P at = scene.filed[0].object->Position();
  // One metre along the frame's direction is one metre along +x: 5 + 1 = 6. The half-metre lift is
  // added here too.
  EXPECT_NEAR(at.X(), 6, 1e-6);
  EXPECT_NEAR(at.Y(), 0.5, 1e-6);
  EXPECT_NEAR(at.Z(), 0, 1e-6);
}

TEST_F(MarkerTest, ABarPlacesTwoMarkersInTheCameraFrameWithoutLift) {
  DrawDiagBar(32, 0.75f, Color(1, 1, 1, 1), 0);
  ASSERT_EQ(scene.filed.size(), 2u);
  // y = 0.75 * 2 - 1 = 0.5: 0.5 * 0.75 * 2 high, at depth 2.
  EXPECT_EQ(scene.filed[0].object->Position(), Vector3P(0, 0.75f, 2));
  // The positions fit 64 columns across the view: column 32 lies at 32 / 64 * 2 - 1 = 0 and column
  // 33 at 0.03125, which at depth 2 is 0.0625 to the right.
  EXPECT_EQ(scene.filed[1].object->Position(), Vector3P(0.0625f, 0.75f, 2));
  EXPECT_FLOAT_EQ(scene.filed[0].object->Scale(), 0.1f);

  // A camera elsewhere carries the bar with it.
  scene.filed.clear();
  camera.SetPosition(Vector3P(100, 10, 0));
  // Unclamped, a value of 2 would give y = 3. Held at 1 it is 1 * 0.75 * 2 = 1.5 high, and the
  // camera's height of 10 makes it 11.5.
  DrawDiagBar(32, 2.0f, Color(1, 1, 1, 1), 0);
  ASSERT_EQ(scene.filed.size(), 2u);
  // Clamped to y = 1.
  EXPECT_EQ(scene.filed[0].object->Position(), Vector3P(100, 11.5f, 2));
}

// A divisor of 2 halves the size to 0.05. With 0.5 the markers would grow, with 0 the division
// would fail, and a NaN does not compare as at least one, so these three leave the size at 0.1.
TEST_F(MarkerTest, OnlyADivisorOfAtLeastOneShrinksTheMarkers) {
  const struct {
    float divisor, size;
  } cases[] = {{2, 0.05f}, {1, 0.1f}, {0.5f, 0.1f}, {0, 0.1f}, {std::nanf(""), 0.1f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.divisor);
    scene.filed.clear();
    DrawDiagBar(0, 0.5f, Color(1, 1, 1, 1), c.divisor);
    ASSERT_EQ(scene.filed.size(), 2u);
    EXPECT_FLOAT_EQ(scene.filed[0].object->Scale(), c.size);
    EXPECT_FLOAT_EQ(scene.filed[1].object->Scale(), c.size);
  }
}

// A vehicle that takes the person or not, as the test says.
class GetInVehicle : public Transport {
public:
  GetInVehicle(EntityAIType *type, bool accepts) : Transport(nullptr, type, CreateObjectId{}), _accepts(accepts) {}
  // The answer does not depend on the person, so the search is tested apart from the real boarding
  // rules.
  bool CanGetInAny(const Person *) const override { return _accepts; }

private:
  bool _accepts;
};

class GetInSearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    // 16 squares of 50 m make a side of 800 m, whose middle is the person's place at (400, 0,
    // 400).
    Landscape &land = terrain.Make(16, 16, 50, [](int, int) { return 0.0f; });
    global = std::make_unique<LandscapeAsGlobal>(land);
    person = new OpenEntity(nullptr, personType);
    person->SetPosition(origin);
  }
  void TearDown() override {
    // Removal goes through GLandscape, so it has to come before the global is put back.
    for (const Ref<GetInVehicle> &vehicle : vehicles) GLandscape->RemoveObject(vehicle);
    global.reset();
  }
  GetInVehicle *Place(const Vector3P &offset, bool accepts = true) {
    Ref<GetInVehicle> vehicle = new GetInVehicle(type, accepts);
    vehicle->SetPosition(origin + offset);
    GLandscape->AddObject(vehicle);
    // Keeps the vehicle alive for the test and lets TearDown find it again.
    vehicles.push_back(vehicle);
    return vehicle;
  }
  // The person stands mid-map facing +z.
  const Vector3P origin{400, 0, 400};
  terraintest::TerrainLandscapeScope terrain;
  std::unique_ptr<LandscapeAsGlobal> global;
  Ref<TestType> personType = new TestType();
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  Ref<OpenEntity> person;
  std::vector<Ref<GetInVehicle>> vehicles;
};

TEST_F(GetInSearchTest, AnAcceptingVehicleAheadWithinTwentyMetresIsFound) {
  const struct {
    const char *name;
    Vector3P offset;
    bool accepts, found;
  } cases[] = {
      {"19 m ahead", {0, 0, 19}, true, true},
      {"exactly 20 m ahead", {0, 0, 20}, true, false},
      {"behind", {0, 0, -5}, true, false},
      {"beside", {5, 0, 0}, true, false},
      {"not accepting", {0, 0, 5}, false, false},
  };
  // The limit of 20 m is exclusive, and a vehicle exactly beside the person does not count as
  // ahead.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    GetInVehicle *vehicle = Place(c.offset, c.accepts);
    EXPECT_EQ(FindNearestVehicleToGetIn(person), c.found ? vehicle : nullptr);
    // Left in place, the accepting vehicle at 19 m would be found in the cases that expect none.
    GLandscape->RemoveObject(vehicle);
  }
}

TEST_F(GetInSearchTest, TheNearerOfTwoAcceptingVehiclesIsFound) {
  Place(Vector3P(1, 0, 15));
  GetInVehicle *nearer = Place(Vector3P(-1, 0, 8));
  // The nearest of the three refuses the person, so it must not hide the accepting one about 8 m
  // away.
  Place(Vector3P(0, 0, 3), false);
  EXPECT_EQ(FindNearestVehicleToGetIn(person), nearer);
  // Without a person there is no place to search from, and the result is null even with vehicles
  // around.
  EXPECT_EQ(FindNearestVehicleToGetIn(nullptr), nullptr);
}

} // namespace worlddiagnosticstest

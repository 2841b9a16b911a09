// The views from a crewed vehicle's seats: the inside level of the camera's
// person, the overlay, the view queries, the camera transform and
// directions, the player's head and optics control and the AI crew heads.
// The fixture type hides its crew in combat and has a driver, T0 (primary
// gunner, LODTurnedIn 1000), T1 (primary observer) and two cargo seats; its
// model has levels of resolution 1, 1000, 1100 and 1200, each with the
// crew proxies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace transportviewstest {

// The three seat views have different heading limits, 30 degrees for ViewPilot, 60 for ViewCargo
// and 45 for T0's ViewGunner, so a clamped angle shows which view was applied. ViewOptics alone
// starts away from zero, at 10 and 5 degrees, which lets a test tell its initial angles from those
// of the seat views. The proxyIndex values 1 and 2 match the gunner proxies that ViewsLevel puts
// in each level.
const char *const ViewsConfig = R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Viewed : Vehicle {
    hideProxyInCombat = 1; driverOpticsModel = "data\optics.p3d";
    class ViewPilot { initAngleY = 0; minAngleY = -30; maxAngleY = 30; initAngleX = 0; minAngleX = -20; maxAngleX = 20;
                      initFov = 0.7; minFov = 0.4; maxFov = 0.9; };
    class ViewCargo { initAngleY = 0; minAngleY = -60; maxAngleY = 60; initAngleX = 0; minAngleX = -15; maxAngleX = 15;
                      initFov = 0.7; minFov = 0.4; maxFov = 0.9; };
    class ViewOptics { initAngleY = 10; minAngleY = -30; maxAngleY = 30; initAngleX = 5; minAngleX = -10; maxAngleX = 10;
                       initFov = 0.3; minFov = 0.1; maxFov = 0.3; };
    class Turrets {
      class T0 : Plain { primaryGunner = 1; proxyType = 1; proxyIndex = 1; LODTurnedIn = 1000; LODTurnedOut = -1;
                         outGunnerMayFire = 1; gunnerOpticsShowCursor = 1; gunnerOutOpticsShowCursor = 0;
                         class ViewGunner { initAngleY = 0; minAngleY = -45; maxAngleY = 45; initAngleX = 0;
                                            minAngleX = -5; maxAngleX = 5; initFov = 0.7; minFov = 0.4; maxFov = 0.9; };
                       };
      class T1 : Plain { primaryObserver = 1; proxyType = 1; proxyIndex = 2; };
    };
  };
  class Open : Viewed { hideProxyInCombat = 0; };
};
class CfgNonAIVehicles {
  class ProxyDriverSeat { simulation = "proxycrew"; crewPosition = 0; model = "data\crewman"; };
  class ProxyGunnerSeat { simulation = "proxycrew"; crewPosition = 1; model = "data\crewman"; };
  class ProxyCargoSeat { simulation = "proxycrew"; crewPosition = 3; model = "data\crewman"; };
};
)";

// For unit vectors, angles and small model positions. Checks on normalised axes and on world
// positions far from the origin use wider bounds, because float rounding is larger there.
constexpr float Tolerance = 1e-6f;

// The vehicle answers weapon directions the test sets.
class ViewsVehicle : public Transport {
public:
  using Transport::Transport;
  // The turret and the weapon index are ignored, so every turret of this vehicle answers the same
  // vector. The value is a world direction: the tests expect it back unrotated even when the
  // vehicle is turned.
  Vector3P GetWeaponDirection(const TurretContext &, int) const override { return weaponDirection; }
  Vector3P weaponDirection{0, 0, 1};
};

// A person whose head, aim and eye the test sets, and whose head turns are
// recorded.
class ViewsPerson : public Person {
public:
  using Person::Person;
  // Head and aim are given in the vehicle's frame, and the tests turn them by the vehicle's
  // transform before comparing. The eye is an offset that the seat's proxy transform carries into
  // the model.
  Vector3P GetHeadDirection() const override { return head; }
  Vector3P GetAimingDirection() const override { return aim; }
  Vector3P GetCameraPositionInModel() const override { return eye; }
  Zoom *GetZoom() override { return &zoom; }
  // Keeps the last orientation and counts the calls without calling the base. The count tells "not
  // turned" apart from "turned to the same direction".
  void SetHeadOrientation(const Matrix3P &orientation) override {
    headOrientation = orientation;
    ++headSets;
  }
  struct Turn {
    float heading, dive;
    const ViewPars *view;
    float deltaT;
  };
  // Records the request instead of turning the head, so the head vector stays as the test set it.
  // The view is kept by address, which lets a test check that the type's own limits were passed
  // and not equal ones; the pointer holds only while that type lives.
  void TurnHeadInView(float heading, float dive, const ViewPars &view, float deltaT) override {
    turns.push_back({heading, dive, &view, deltaT});
  }
  Vector3P head{0, 0, 1}, aim{0, 0, 1}, eye{0, 0, 0};
  Zoom zoom;
  Matrix3P headOrientation = M3Identity;
  int headSets = 0;
  std::vector<Turn> turns;
};

// The camera's unit is the one the test names.
class ViewsWorld : public entitytest::WorldDouble {
public:
  // Null stands for a camera that follows no unit, which is a case of its own in the inside level
  // and initial angle tests.
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

// A level with the crew proxies of the fixture: driver, cargo 1 and 2, the
// gunners of T0 and T1.
Ref<Shape> ViewsLevel() {
  // Each entry is a proxy name and its number. The numbers start at 1 while the seats are counted
  // from 0, so cargo proxy 1 belongs to SetCargoMan(0, ...).
  return crewtest::CrewProxyLevel({{"data\\driverseat", 1},
                                   {"data\\cargoseat", 1},
                                   {"data\\cargoseat", 2},
                                   {"data\\gunnerseat", 1},
                                   {"data\\gunnerseat", 2}});
}

// Each resolution gets a freshly built level with the full set of proxies, so leaving out a
// resolution removes a view level without changing the seats in the others.
Ref<LODShapeWithShadow> ViewsModel(const std::vector<float> &resolutions) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\viewed.p3d"));
  for (float resolution : resolutions) model->AddShape(ViewsLevel(), resolution);
  return model;
}

// Finds a level by its resolution, so tests need not assume an index. The match is within one
// percent: 1000 accepts about 990 to 1010 and cannot be confused with 1100. Returns -1 when no
// level matches.
int LevelOf(const LODShape *model, float resolution) {
  for (int i = 0; i < model->NLevels(); ++i)
    if (std::fabs(model->Resolution(i) - resolution) <= resolution * 0.01f) return i;
  return -1;
}

// Tests use Vehicle for the plain cases. One that builds a type or vehicle by hand must also push
// it to types and vehicles, because TearDown empties only the seats of the vehicles listed there.
class TransportViewsTest : public crewtest::CrewedTypeTest {
protected:
  // The order matters: the model files named by the config are written before UseCrew gets the
  // config, and Soldier can be loaded only after that because it is a class of this config.
  void SetUp() override {
    UseWorld(world, 10000);
    p3dwriter::Level visual = boxmodels::Box(0.5f, 1, false, Vector3P(0, 1, 0));
    scope.dir.Write("data/crewman.p3d", p3dwriter::WriteFile("MLOD", {visual}));
    scope.dir.Write("data/optics.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(1, 1, false)}));
    UseCrew(ViewsConfig);
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    GInput().ClearKeys();
  }
  // The camera's unit is a bare pointer, so it is cleared before the people are released. Seats
  // are emptied while both vehicles and persons still exist, then vehicles go before the types
  // they were made from, and the base fixture goes last.
  void TearDown() override {
    GInput().ClearKeys();
    world.cameraBrain = nullptr;
    world.SetCameraType(World::CamInternal);
    for (Transport *vehicle : vehicles) crewtest::EmptySeats(*vehicle);
    vehicles.clear();
    people.Release();
    types.clear();
    soldier = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Each call makes a new model and a new type, so types.back() is the type of the newest vehicle
  // only. The returned pointer is owned by the vehicles list and stays valid until TearDown.
  ViewsVehicle *Vehicle(const char *name = "Viewed", const std::vector<float> &levels = {1, 1000, 1100, 1200}) {
    model = ViewsModel(levels);
    types.push_back(Make(name, model));
    Ref<ViewsVehicle> vehicle = new ViewsVehicle(types.back(), nullptr, true);
    vehicles.push_back(vehicle);
    return vehicle;
  }
  ViewsPerson *NewPerson() { return people.Make<ViewsPerson>(nullptr, soldier.GetRef(), CreateObjectId{}); }
  // Relies on T0 being the first class in Turrets; T1 is therefore at index 1.
  static Turret *T0(const Transport *v) { return v->GetTurrets()[0]; }
  struct Crew {
    ViewsPerson *driver, *gunner, *observer, *cargo;
  };
  // Every seat taken; each unit is in the vehicle, the cargo as cargo.
  Crew Seat(Transport *vehicle) {
    Crew crew{NewPerson(), NewPerson(), NewPerson(), NewPerson()};
    vehicle->SetDriver(crew.driver);
    T0(vehicle)->SetGunner(crew.gunner);
    vehicle->GetTurrets()[1]->SetGunner(crew.observer);
    vehicle->SetCargoMan(0, crew.cargo);
    // Filling the seat is not enough for all view queries: GetCameraFov answers its fallback for a
    // person whose unit has no vehicle, even while he is still in the driver's seat.
    for (ViewsPerson *person : {crew.driver, crew.gunner, crew.observer, crew.cargo})
      person->GetBrain()->SetInVehicle(vehicle);
    // This marks the unit as riding in cargo but does not assign it to a cargo seat. The AI head
    // test depends on that difference.
    crew.cargo->GetBrain()->SetInCargo(true);
    return crew;
  }
  void Follow(Person *person) { world.cameraBrain = person ? person->GetBrain() : nullptr; }
  static void AutoGuide(bool on) {
    // Replaces the global difficulty list with a single record and selects it by index 0. Callers
    // clear the list again when done, since it outlives the test.
    Glob().config.diffSettings.Clear();
    DifficultySettings record;
    record.options[DTAutoGuideAT] = on;
    Glob().config.diffSettings.Add(record);
    Glob().config.difficulty = 0;
  }
  // One weapon slot in T0 with a muzzle of the lock kind, current.
  void ArmT0(Transport *vehicle, int canLock) {
    // The fixture holds the newest muzzle, and each call replaces it. The old slots are cleared
    // before the new one is added, so index 0 is sure to be the slot with this muzzle.
    muzzle = new MuzzleType();
    muzzle->_canLock = canLock;
    WeaponsState &state = T0(vehicle)->GetWeaponsState();
    state._magazineSlots.Clear();
    entitytest::AddSlot(state, nullptr, muzzle, nullptr);
    state._currentWeapon = 0;
  }

  ViewsWorld world;
  Ref<EntityAITypePlain> soldier;
  Ref<LODShapeWithShadow> model;
  Ref<MuzzleType> muzzle;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  std::vector<Ref<ViewsVehicle>> vehicles;
  crewtest::UnitPersons people;

};

// ---- inside level ----

TEST_F(TransportViewsTest, TheInsideLevelFollowsTheSeatAndItsHatch) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  const LODShape *shape = vehicle->GetShape();
  const int gunnerLevel = LevelOf(shape, 1000), pilotLevel = LevelOf(shape, 1100), cargoLevel = LevelOf(shape, 1200);
  ASSERT_GE(gunnerLevel, 0);
  // The camera types are passed as plain numbers throughout these tests: 0 is the internal view, 1
  // the optics and 2 the external view. A hidden value of 1 is turned in and 0 is turned out.
  struct Case {
    const char *what;
    Person *person;
    float driverHidden, gunnerHidden;
    int type, level;
  };
  // Level 0 is the exterior, and it is the answer both for no camera person and for a turned-out
  // crew member of this hiding type. The driver alone reaches three levels: 0 turned out, the 1000
  // level in optics and the 1100 level turned in without optics.
  const Case cases[] = {
      {"no camera person", nullptr, 1, 1, 0, 0},
      {"T0 turned in: LODTurnedIn", crew.gunner, 1, 1, 0, gunnerLevel},
      {"T0 turned out, no LODTurnedOut, hiding type", crew.gunner, 1, 0, 0, 0},
      {"driver turned out", crew.driver, 0, 1, 0, 0},
      {"driver turned in, optics", crew.driver, 1, 1, 1, gunnerLevel},
      {"driver turned in", crew.driver, 1, 1, 0, pilotLevel},
      {"cargo", crew.cargo, 1, 1, 0, cargoLevel},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Follow(c.person);
    vehicle->SetDriverHidden(c.driverHidden);
    T0(vehicle)->SetCrewHidden(c.gunnerHidden);
    EXPECT_EQ(vehicle->GetInsideLevel(c.type), c.level);
  }
  // Optics on a model without a gunner view level show the exterior.
  ViewsVehicle *plain = Vehicle("Viewed", {1, 1100, 1200});
  // The 1100 pilot level is still present in this model, so the expected 0 also shows that optics
  // do not fall back to the pilot's view.
  const Crew other = Seat(plain);
  plain->SetDriverHidden(1);
  Follow(other.driver);
  EXPECT_EQ(plain->GetInsideLevel(1), 0);
}

TEST_F(TransportViewsTest, AnInsideTransformNeedsTheSeatsProxyInTheLevel) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  const TransportType &type = *types.back();
  const int cargoLevel = LevelOf(vehicle->GetShape(), 1200);
  // A non-zero eye makes the check cover the whole chain: the offset is rotated by the proxy's
  // orientation and then added to its position. With a zero eye the rotation would go untested.
  crew.cargo->eye = Vector3P(0, 1, 0);
  Follow(crew.cargo);
  Matrix4P inside;
  ASSERT_TRUE(vehicle->GetInsideTransform(inside, 0));
  const Matrix4P &proxy = type.GetLevelProxies(cargoLevel).cargo[0].transform;
  testsupport::ExpectNear(inside.Position(), proxy.Position() + proxy.Orientation() * Vector3P(0, 1, 0), Tolerance);
  // The external type keeps only the position.
  ASSERT_TRUE(vehicle->GetInsideTransform(inside, 2));
  testsupport::ExpectNear(inside.Direction(), VForward, Tolerance);

  // A cargo seat beyond the level's cargo proxies has no inside transform:
  // the second seat's proxy exists, a third seat's would not.
  ViewsPerson *second = NewPerson();
  // Seat index 1 pairs with cargo proxy 2, the last one in the level.
  vehicle->SetCargoMan(1, second);
  Follow(second);
  EXPECT_TRUE(vehicle->GetInsideTransform(inside, 0));
  // A model whose view levels carry no proxy records answers none.
  Ref<LODShapeWithShadow> bare = new LODShapeWithShadow;
  // The 1200 level is kept, only without proxies, so the cargo view level is found and the failure
  // comes from the missing proxy.
  for (float resolution : {1.0f, 1200.0f}) {
    Ref<Shape> level = crewtest::CrewProxyLevel({});
    bare->AddShape(level, resolution);
  }
  types.push_back(Make("Viewed", bare));
  Ref<ViewsVehicle> empty = new ViewsVehicle(types.back(), nullptr, true);
  vehicles.push_back(empty);
  const Crew seated = Seat(empty);
  Follow(seated.cargo);
  EXPECT_FALSE(empty->GetInsideTransform(inside, 0));
  // A failed call has to leave the identity in its output and not the second passenger's transform
  // from the earlier call.
  EXPECT_EQ(inside, MIdentity);
}

TEST_F(TransportViewsTest, TheOpticsSitAtTheSeatsPointAndMoveWithTheGun) {
  // The crew model's memory level has "gunner view" at (0, 1.5, 0), T0's
  // optics point; the driver has none.
  types.push_back(Make("Viewed", crewtest::CrewModel()));
  Ref<ViewsVehicle> vehicle = new ViewsVehicle(types.back(), nullptr, true);
  vehicles.push_back(vehicle);
  const Crew crew = Seat(vehicle);
  Turret *turret = T0(vehicle);
  turret->SetCrewHidden(1);
  Follow(crew.gunner);
  Matrix4P optics;
  ASSERT_TRUE(vehicle->GetInsideTransform(optics, 1));
  testsupport::ExpectNear(optics.Position(), Vector3P(0, 1.5f, 0), Tolerance);
  testsupport::ExpectNear(optics.Direction(), VForward, Tolerance);
  // The current elevation is set directly, in radians, so the gun is already at its new angle and
  // no simulation step is needed.
  turret->_xRot = 0.2f;
  ASSERT_TRUE(vehicle->GetInsideTransform(optics, 1));
  // The gun transform stands on the left, so the optics point, first placed at its rest position
  // in the model, is swung by the gun. Both the position and the view direction have to follow.
  const Matrix4P moved =
      turret->GetGunTransform(*types.back()->GetTurrets()[0], *types.back()) * Matrix4P(M3Identity, Vector3P(0, 1.5f, 0));
  testsupport::ExpectNear(optics.Position(), moved.Position(), Tolerance);
  testsupport::ExpectNear(optics.Direction(), moved.Direction(), Tolerance);
  // Turned out on a hiding type the out optics point is asked: none here.
  turret->SetCrewHidden(0);
  EXPECT_FALSE(vehicle->GetInsideTransform(optics, 1));
  Follow(crew.driver);
  EXPECT_FALSE(vehicle->GetInsideTransform(optics, 1)) << "no driver optics point";
}

// ---- overlay ----

class OverlayEngine : public enginetest::RecordingEngine {
public:
  // Notes that a polygon was drawn and draws nothing. Together with "fill" below this gives the
  // order in which model and overlay reach the engine.
  void DrawPoly(const MipInfo &, const Vertex2DPixel *, int, const Rect2D &, uint32_t) override {
    order.push_back("shape");
  }
  // The call must go on to the base as well, because the test reads the colour of the fill from
  // the recorded rects.
  void Draw2DPixelExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override {
    order.push_back("fill");
    RecordingEngine::Draw2DPixelExt(pars, rect, clip);
  }
  std::vector<std::string> order;
};

TEST_F(TransportViewsTest, TheOverlayBlacksOutWhileTheHatchMoves) {
  struct Case {
    float hidden, opacity;
  };
  // Both end positions of the hatch give no overlay; only the values between them darken the view.
  // The curve is not a plain ramp: a hatch at 0.05 already gives an opacity of 0.5.
  for (const Case &c : {Case{1, 0}, Case{0, 0}, Case{0.5f, 0.8333333f}, Case{0.05f, 0.5f}})
    EXPECT_NEAR(Transport::CameraOverlayOpacity(c.hidden), c.opacity, Tolerance) << c.hidden;

  OverlayEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Follow(crew.driver);
  // Here opacity is the expected alpha byte. The opacity 0.8333333 times 255 is about 212.5 and is
  // stored as 212, and 0.5 times 255 is 127.5 and is stored as 128.
  for (const Case &c : {Case{1, 0}, Case{0.5f, 212}, Case{0.05f, 128}}) {
    SCOPED_TRACE(c.hidden);
    engine.rects.clear();
    vehicle->SetDriverHidden(c.hidden);
    vehicle->DrawCameraOverlay();
    if (c.opacity == 0) {
      // At zero opacity no rectangle is drawn at all, not even a transparent one.
      EXPECT_TRUE(engine.rects.empty());
      continue;
    }
    ASSERT_EQ(engine.rects.size(), 1u);
    // Alpha is the top byte, and the comparison with the shifted value alone also requires red,
    // green and blue to be zero, so the fill is black.
    EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), uint32_t(c.opacity) << 24);
  }
  engine.rects.clear();
  Follow(crew.cargo);
  vehicle->DrawCameraOverlay();
  EXPECT_TRUE(engine.rects.empty()) << "cargo has no hatch";

  // In optics the seat's optics model comes first.
  Follow(crew.driver);
  vehicle->SetDriverHidden(0.5f);
  world.SetCameraType(World::CamGunner);
  engine.order.clear();
  vehicle->DrawCameraOverlay();
  ASSERT_FALSE(engine.order.empty());
  // Only the first and last entries are compared because the optics model may take several
  // polygons. The fill has to come last, or the optics would be drawn over the blackout.
  EXPECT_EQ(engine.order.front(), "shape");
  EXPECT_EQ(engine.order.back(), "fill");
  GEngine = previous;
}

// ---- queries ----

TEST_F(TransportViewsTest, TheFieldOfViewIsTheZoomOfTheSeatInUse) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  // All the zooms differ, so a value read from the wrong place shows up. The gunner's own 0.55,
  // for example, must not appear while he looks through T0's optics at 0.2.
  crew.driver->zoom.Init(0.5f);
  crew.cargo->zoom.Init(0.6f);
  crew.gunner->zoom.Init(0.55f);
  T0(vehicle)->GetZoom().Init(0.2f);
  const float driverOptics = types.back()->GetViewOptics()._initFov;
  struct Case {
    const char *what;
    Person *person;
    int type;
    float fov;
  };
  const Case cases[] = {{"driver in optics: _zoom", crew.driver, 1, driverOptics},
                        {"T0 in optics: the turret's", crew.gunner, 1, 0.2f},
                        {"cargo in optics: its own", crew.cargo, 1, 0.6f},
                        {"driver internal: its own", crew.driver, 0, 0.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Follow(c.person);
    world.SetCameraType(c.type);
    EXPECT_FLOAT_EQ(vehicle->GetCameraFov(), c.fov);
  }
  // A camera whose unit is not in this vehicle.
  crew.driver->GetBrain()->SetInVehicle(nullptr);
  Follow(crew.driver);
  world.SetCameraType(0);
  // The driver is still in his seat here; only his unit's link to the vehicle was cut, and that
  // alone gives the fallback of 1.
  EXPECT_EQ(vehicle->GetCameraFov(), 1.0f);
}

TEST_F(TransportViewsTest, ViewResetOwnViewAndLimitsDependOnTheSeat) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Follow(crew.gunner);
  EXPECT_FALSE(vehicle->AllowsViewReset(1));
  EXPECT_TRUE(vehicle->AllowsViewReset(0));
  Follow(crew.driver);
  EXPECT_TRUE(vehicle->AllowsViewReset(1));
  // Of the three types checked for the driver, only the optics allow the own view.
  for (int type : {0, 2}) EXPECT_FALSE(vehicle->AllowsOwnView(type)) << type;
  EXPECT_TRUE(vehicle->AllowsOwnView(1));

  // A turned-out T0 gunner who may fire turned out looks straight ahead.
  Follow(crew.gunner);
  T0(vehicle)->SetCrewHidden(0);
  // Both angles lie inside ViewGunner's limits of 45 and 5 degrees, about 0.785 and 0.087 radians.
  // The zeros expected below therefore come from the forced straight look and not from clamping.
  float heading = 0.3f, dive = 0.05f, fov = 0.7f;
  vehicle->LimitView(0, heading, dive, fov);
  EXPECT_EQ(heading, 0.0f);
  EXPECT_EQ(dive, 0.0f);
  // The cargo is held by ViewCargo (60 and 15 degrees).
  Follow(crew.cargo);
  // Both angles are outside the limits: 2 radians is about 115 degrees and is cut to 60, and -1
  // radian is about -57 degrees and is cut to -15.
  heading = 2.0f, dive = -1.0f, fov = 0.7f;
  vehicle->LimitView(0, heading, dive, fov);
  EXPECT_NEAR(heading, 60 * ViewAngleLimits::DegToRad, Tolerance);
  EXPECT_NEAR(dive, -15 * ViewAngleLimits::DegToRad, Tolerance);

  // Optics always start from the vehicle's optics view, in radians.
  for (Person *person : {(Person *)crew.driver, (Person *)crew.gunner, (Person *)crew.cargo, (Person *)nullptr}) {
    Follow(person);
    // The angles and field of view still hold results from earlier calls, so each call must write
    // all three. The seat makes no difference, nor does having no camera person.
    vehicle->GetInitAngles(1, heading, dive, fov);
    EXPECT_NEAR(heading, 10 * ViewAngleLimits::DegToRad, Tolerance);
    EXPECT_NEAR(dive, 5 * ViewAngleLimits::DegToRad, Tolerance);
    EXPECT_FLOAT_EQ(fov, 0.3f);
  }
}

TEST_F(TransportViewsTest, CursorsFollowTheSeatAndTheHatch) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Follow(crew.driver);
  EXPECT_TRUE(vehicle->ShowCursor(0)) << "the driver's unit";
  Follow(crew.cargo);
  EXPECT_FALSE(vehicle->ShowCursor(0)) << "cargo of a hiding type";
  Follow(crew.gunner);
  EXPECT_TRUE(vehicle->ShowCursor(0)) << "may fire turned out";

  // In optics T0 needs gunnerOpticsShowCursor turned in (set) and
  // gunnerOutOpticsShowCursor turned out (not set).
  TurretContext context;
  // The cursor queries take the seat as a context, which this call fills from the gunner, so it
  // has to succeed before any of them is made.
  ASSERT_TRUE(vehicle->FindTurretByGunner(crew.gunner, context));
  T0(vehicle)->SetCrewHidden(1);
  EXPECT_TRUE(vehicle->ShowTurretCursor(context, 0, 1, crew.gunner));
  EXPECT_FALSE(vehicle->ShowTurretCursor(context, 0, 1, crew.cargo)) << "not the seat's person";
  T0(vehicle)->SetCrewHidden(0);
  EXPECT_FALSE(vehicle->ShowTurretCursor(context, 0, 1, crew.gunner));
  // The gunner is still turned out, as in the refused case just before; only the camera type
  // differs, so the optics cursor flags count in optics alone.
  EXPECT_TRUE(vehicle->ShowTurretCursor(context, 0, 0, crew.gunner)) << "outside optics";

  T0(vehicle)->SetCrewHidden(1);
  EXPECT_TRUE(vehicle->ShowAimCursor(context, 0, 0, crew.gunner));
  EXPECT_FALSE(vehicle->ShowAimCursor(context, 0, 0, crew.driver)) << "the driver's person";
}

// ---- directions ----

TEST_F(TransportViewsTest, TheCameraLooksAlongTheSeat) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Matrix4P frame;
  // A quarter turn makes vehicle and world directions clearly different. The driver's head points
  // straight ahead in the vehicle, so his camera has to look along the turned vehicle's forward
  // axis.
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(10, 0, 20));
  vehicle->SetTransform(frame);
  Follow(crew.driver);
  vehicle->SetDriverHidden(1);
  Vector3P direction;
  ASSERT_TRUE(vehicle->GetCameraDirection(direction, 0));
  testsupport::ExpectNear(direction, frame.Direction(), Tolerance);

  Follow(crew.gunner);
  T0(vehicle)->SetCrewHidden(1);
  ArmT0(vehicle, 0);
  // This is the world's forward axis, while the vehicle faces a quarter turn away. Getting it back
  // unchanged shows that the weapon direction is not rotated a second time.
  vehicle->weaponDirection = Vector3P(0, 0, 1);
  ASSERT_TRUE(vehicle->GetCameraDirection(direction, 0));
  testsupport::ExpectNear(direction, Vector3P(0, 0, 1), Tolerance);

  // A gun straight up still gives an upright orthonormal camera.
  vehicle->weaponDirection = Vector3P(0, 1, 0);
  Matrix4P camera;
  ASSERT_TRUE(vehicle->GetCameraTransform(camera, 0));
  const Matrix3P &o = camera.Orientation();
  // A direction straight up is parallel to the world's up axis, so a cross product of the two is
  // zero and normalising it would give no usable axis. Finite, unit-length and mutually
  // perpendicular axes show that this case is handled apart.
  for (const Vector3P *axis : {&o.DirectionAside(), &o.DirectionUp(), &o.Direction()}) {
    EXPECT_TRUE(std::isfinite(axis->X()) && std::isfinite(axis->Y()) && std::isfinite(axis->Z()));
    EXPECT_NEAR(axis->Size(), 1.0f, 1e-5f);
  }
  EXPECT_NEAR(o.Direction().DotProduct(o.DirectionUp()), 0.0f, 1e-5f);
  EXPECT_NEAR(o.Direction().DotProduct(o.DirectionAside()), 0.0f, 1e-5f);
  EXPECT_NEAR(o.DirectionUp().DotProduct(o.DirectionAside()), 0.0f, 1e-5f);
  testsupport::ExpectNear(o.Direction(), Vector3P(0, 1, 0), 1e-5f);
}

TEST_F(TransportViewsTest, LookAndAimFollowADrivingCommanderOrTheWeapon) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Matrix4P frame;
  frame.SetRotationY(0.5f);
  vehicle->SetTransform(frame);
  vehicle->weaponDirection = Vector3P(0.6f, 0, 0.8f);
  TurretContext context;
  ASSERT_TRUE(vehicle->FindTurretByGunner(crew.gunner, context));
  // Aim and head are unit vectors in different planes, so an answer that mixes up the two cannot
  // pass.
  crew.driver->aim = Vector3P(0, 0.6f, 0.8f);
  crew.driver->head = Vector3P(0.8f, 0, 0.6f);
  vehicle->SetEffCommander(crew.driver);
  if (vehicle->GetCommanderBrain() == vehicle->DriverBrain()) {
    // While the driver commands, his own vectors are used even though the context names T0's seat,
    // and they are turned from the vehicle's frame into the world.
    testsupport::ExpectNear(vehicle->GetSeatAimDirection(context), frame.Rotate(crew.driver->aim), Tolerance);
    testsupport::ExpectNear(vehicle->GetSeatLookDirection(context), frame.Rotate(crew.driver->head), Tolerance);
    testsupport::ExpectNear(vehicle->GetSeatAimDirection2(context), frame.Rotate(crew.driver->aim), Tolerance);
  } else {
    ADD_FAILURE() << "the driver does not command";
  }
  vehicle->SetEffCommander(crew.gunner);
  ASSERT_NE(vehicle->GetCommanderBrain(), vehicle->DriverBrain());
  // With the gunner in command the aim is the weapon's world direction as it stands, while the
  // look is the vehicle's forward axis.
  testsupport::ExpectNear(vehicle->GetSeatAimDirection(context), vehicle->weaponDirection, Tolerance);
  testsupport::ExpectNear(vehicle->GetSeatAimDirection2(context), vehicle->weaponDirection, Tolerance);
  testsupport::ExpectNear(vehicle->GetSeatLookDirection(context), frame.Direction(), Tolerance);
}

TEST_F(TransportViewsTest, TheCursorTakesTheWeaponOrTheCargoCamera) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  ArmT0(vehicle, 0);
  T0(vehicle)->SetCrewHidden(1);
  vehicle->weaponDirection = Vector3P(0, 0.6f, 0.8f);
  Follow(crew.gunner);
  Vector3P cursor(1, 0, 0);
  vehicle->AdjustCursorDirection(cursor);
  testsupport::ExpectNear(cursor, vehicle->weaponDirection, Tolerance);
  // Cargo without a scene camera: the vehicle's forward direction.
  Follow(crew.cargo);
  // The cursor is set back to a direction that is neither the weapon's nor the vehicle's, so an
  // untouched argument would fail the check.
  cursor = Vector3P(1, 0, 0);
  vehicle->AdjustCursorDirection(cursor);
  testsupport::ExpectNear(cursor, vehicle->GetTransform().Direction(), Tolerance);
}

// ---- head and optics control ----

TEST_F(TransportViewsTest, TheCargoHeadTurnsByTheScaledClampedInput) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Follow(crew.cargo);
  struct Case {
    int action;
    float value, zoom, heading, dive;
  };
  // The input is scaled by the field of view over 0.7. One unit to the right gives -3 at 0.7 and,
  // since 1.4 / 0.7 is 2, -6 at 1.4. Right and up are negative, left is positive.
  const Case cases[] = {{UAAimHeadRight, 1, 0.7f, -3, 0},
                        {UAAimHeadRight, 1, 1.4f, -6, 0},
                        {UAAimHeadUp, 2, 0.7f, 0, -4},
                        {UAAimHeadLeft, 1, 0.7f, 3, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.action);
    // Input fed for one case would otherwise still be present in the next and mix the axes.
    GInput().ClearKeys();
    GInput().FeedActionValue(c.action, c.value);
    crew.cargo->zoom.Init(c.zoom);
    crew.cargo->turns.clear();
    vehicle->CargoLook(crew.cargo, 0.1f);
    ASSERT_EQ(crew.cargo->turns.size(), 1u);
    EXPECT_NEAR(crew.cargo->turns[0].heading, c.heading, 1e-5f);
    EXPECT_NEAR(crew.cargo->turns[0].dive, c.dive, 1e-5f);
    // The addresses are compared: the head must be limited by this vehicle type's own ViewCargo.
    EXPECT_EQ(crew.cargo->turns[0].view, &types.back()->GetViewCargo());
    EXPECT_FLOAT_EQ(crew.cargo->turns[0].deltaT, 0.1f);
  }
  // In optics the head stays.
  world.SetCameraType(World::CamGunner);
  crew.cargo->turns.clear();
  vehicle->CargoLook(crew.cargo, 0.1f);
  EXPECT_TRUE(crew.cargo->turns.empty());
  // A dead or upside-down vehicle does nothing.
  world.SetCameraType(World::CamInternal);
  // The camera is back in the internal view at this point, so the missing turn can come only from
  // the vehicle being upside down and not from the optics rule checked before.
  vehicle->SetUpsideDown(true);
  vehicle->CargoLook(crew.cargo, 0.1f);
  EXPECT_TRUE(crew.cargo->turns.empty());
}

// The player's gunner control drives the turret in optics.
class AimedVehicle : public ViewsVehicle {
public:
  using ViewsVehicle::ViewsVehicle;
  // Feeds the axes straight from the test, so the turret receives a known input that does not
  // depend on key state.
  void GetAimAxes(float &heading, float &dive) const override {
    heading = headingAxis;
    dive = diveAxis;
  }
  float headingAxis = 0, diveAxis = 0;
};

TEST_F(TransportViewsTest, InOpticsTheGunnerTurnsTheTurret) {
  types.push_back(Make("Viewed", ViewsModel({1, 1000})));
  Ref<AimedVehicle> vehicle = new AimedVehicle(types.back(), nullptr, true);
  vehicles.push_back(vehicle);
  const Crew crew = Seat(vehicle);
  Follow(crew.gunner);
  world.SetCameraType(World::CamGunner);
  Turret *turret = T0(vehicle);
  turret->SetCrewHidden(1);
  turret->SetGunStabilized(true, vehicle->Orientation());
  turret->GetZoom().Init(0.7f);
  const float turn = turret->_yRotWanted, elevation = turret->_xRotWanted;
  vehicle->headingAxis = 5;
  // The look step runs before the aim step and moves the zoom, which in turn scales the aim. It
  // must not touch the wanted turret angles itself.
  vehicle->ManualGunnerLook(turret, 0.1f);
  EXPECT_EQ(turret->_yRotWanted, turn) << "the look alone leaves the turret";
  vehicle->ManualGunner(turret, 0.1f);
  EXPECT_TRUE(crew.gunner->turns.empty()) << "the head stays in optics";
  // The same turn by hand on a twin: the scaled input, 5 x 3 negated,
  // unclamped, by the field of view the look step's zoom left (against the
  // default 0.7).
  const float g = vehicle->GetCameraFov() / 0.7f;
  // A second vehicle of the same type is needed because the first turret has already moved. The
  // twin starts from the same rest angles and the same orientation, so one AimDelta should bring
  // it to the same wanted angles.
  Ref<AimedVehicle> twin = new AimedVehicle(types.back(), nullptr, true);
  vehicles.push_back(twin);
  Turret *expected = T0(twin);
  expected->SetGunStabilized(true, twin->Orientation());
  // With a field of view of 0.7 the factor g is 1 and the heading change is -15; a narrower view
  // makes it proportionally smaller.
  expected->AimDelta(*types.back()->GetTurrets()[0], 0, -15 * g, twin->Orientation());
  EXPECT_NEAR(turret->_yRotWanted, expected->_yRotWanted, 1e-6f);
  EXPECT_NEAR(turret->_xRotWanted, expected->_xRotWanted, 1e-6f);
  // Without this the comparison with the twin would also pass if neither turret had moved.
  EXPECT_NE(turret->_yRotWanted, turn);
  (void)elevation;
}

TEST_F(TransportViewsTest, TargetLockZoomsInWithoutALockableMuzzle) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  Follow(crew.gunner);
  T0(vehicle)->SetCrewHidden(1);
  struct Case {
    int canLock;
    bool autoGuide, zoomIn;
  };
  // A muzzle with canLock 0 zooms in even with auto guidance on, and one with 2 does not even with
  // it off. For canLock 1 the difficulty option decides: the lock key zooms in only while auto
  // guidance is off.
  const Case cases[] = {{0, true, true}, {1, false, true}, {1, true, false}, {2, false, false}};
  float wantedMarked = 0, wantedPlain = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.canLock);
    ArmT0(vehicle, c.canLock);
    AutoGuide(c.autoGuide);
    GInput().ClearKeys();
    GInput().FeedActionValue(UALockTarget, 1);
    // The person and his zoom are shared by all cases, so a mark left by the previous case would
    // hide a missing one or a wrong one.
    crew.gunner->zoom._temporary = false;
    vehicle->ManualGunnerLook(T0(vehicle), 0.1f);
    EXPECT_EQ(crew.gunner->zoom._temporary, c.zoomIn);
    (c.zoomIn ? wantedMarked : wantedPlain) = crew.gunner->zoom._camFOVWanted;
  }
  // The same frame's zoom step sees the mark: it asks for the narrower view.
  EXPECT_LT(wantedMarked, wantedPlain);
  // The difficulty list is global, so the record added by AutoGuide is removed before other tests
  // run.
  Glob().config.diffSettings.Clear();
}

TEST_F(TransportViewsTest, TheLaserSpotIsPlacedAlongTheWeapon) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  vehicle->SetPosition(Vector3P(10, 5, 20));
  Follow(crew.gunner);
  T0(vehicle)->SetCrewHidden(1);
  ArmT0(vehicle, 2);
  vehicle->weaponDirection = Vector3P(0.6f, 0, 0.8f);
  // The local reference keeps the spot alive through the test. Its starting position does not
  // matter, since the gunner step moves it.
  Ref<Person> spot = new Person(nullptr, soldier, CreateObjectId{});
  T0(vehicle)->GetWeaponsState()._laserTarget = SoftLink<Object>(spot.GetRef());
  vehicle->ManualGunner(T0(vehicle), 0.1f);
  // The spot lies 1500 from the vehicle's position along the weapon: 0.6 x 1500 is 900 in x and
  // 0.8 x 1500 is 1200 in z. The direction is level, so the height stays 5. The tolerance is wider
  // because floats near 1220 are spaced about 0.0001 apart.
  testsupport::ExpectNear(spot->GetPosition(), Vector3P(10 + 900, 5, 20 + 1200), 1e-2f);
}

// ---- AI heads ----

TEST_F(TransportViewsTest, AICrewHeadsTurnToTheirWatchWithinTheirView) {
  ViewsVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  AIBrain *driver = crew.driver->GetBrain();
  // The direction is 45 degrees to the right, beyond the 30 degrees ViewPilot allows, so the head
  // should stop at the limit.
  driver->SetWatchDirection(Vector3P(1, 0, 1));
  vehicle->MoveCrewHeads();
  ASSERT_EQ(crew.driver->headSets, 1);
  Matrix3P expected;
  // This is 30 degrees in radians. The sign is negative because a turn to the right, towards
  // positive x, is a negative rotation about Y here.
  expected.SetRotationY(-0.523598790f);
  testsupport::ExpectNear(crew.driver->headOrientation.Direction(), expected.Direction(), Tolerance);
  EXPECT_EQ(crew.gunner->headSets, 1) << "each gunner";
  EXPECT_EQ(crew.observer->headSets, 1);
  // He sits in a cargo seat and his unit is marked as in cargo, yet without an assignment his head
  // is left alone.
  EXPECT_EQ(crew.cargo->headSets, 0) << "not assigned as cargo";

  // A player's person is not turned.
  world.SetRealPlayer(crew.driver);
  vehicle->MoveCrewHeads();
  // The count stays at the value of the first call, so the second call skipped the driver
  // altogether.
  EXPECT_EQ(crew.driver->headSets, 1);
  world.SetRealPlayer(nullptr);

  // Assigned cargo units turn within ViewCargo.
  vehicle->AssignCargoUnit(0, crew.cargo->GetBrain());
  // This is 90 degrees to the left, so ViewCargo cuts it to 60 degrees. Left is the positive
  // rotation, opposite to the driver's case above.
  crew.cargo->GetBrain()->SetWatchDirection(Vector3P(-1, 0, 0));
  vehicle->MoveCrewHeads();
  // The two earlier calls did not count for the cargo, so exactly one turn must come from the call
  // made after the assignment.
  ASSERT_EQ(crew.cargo->headSets, 1);
  expected.SetRotationY(60 * ViewAngleLimits::DegToRad);
  testsupport::ExpectNear(crew.cargo->headOrientation.Direction(), expected.Direction(), Tolerance);
}

} // namespace transportviewstest

// Drawing a crewed vehicle: the proxy numbering, shadows, preloading and
// face counts of its crew proxies, the level animation of the dashboard and
// damage light, the crew's flag, weapon proxies, missile pylons, the crew
// drawn at their proxies and the vehicle's own draw. The fixture type has a
// driver, turrets T0 and T1 and three cargo seats; its model has levels of
// resolution 1, 1000, 1100 and 1200, each with two other proxies, two cargo
// proxies, the driver's, the gunners' of T0 and T1 and a missile pylon of
// missile index 1. A scene double records every proxy given for drawing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace transportdrawingtest {

const char *const DrawingConfig = R"(
fontHelicopterHUD = "hudFont";
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; primaryObserver = 0; commanding = 0; };
class CfgAmmo {
  class Guided { simulation = "shotMissile"; maxControlRange = 10; proxyShape = "data\missile"; };
  class Bullet : Guided { simulation = "shotBullet"; };
  class Shell : Guided { simulation = "shotMissile"; maxControlRange = 0; };
};
class CfgMagazines {
  class G1 { count = 2; ammo = "Guided"; };
  class B1 { count = 30; ammo = "Bullet"; };
  class S1 { count = 4; ammo = "Shell"; };
};
class CfgWeapons {
  class W { type = 1; muzzles[] = {"this"}; magazines[] = {"B1", "G1"}; modes[] = {"this"}; };
};
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Drawn : Vehicle {
    transportSoldier = 3; castCargoShadow = 1; castDriverShadow = 1;
    selectionDashboard = "dashboard"; selectionShowDamage = "damagelight";
    class Turrets {
      class T0 : Plain { primaryGunner = 1; proxyType = 1; proxyIndex = 1; castGunnerShadow = 1; };
      class T1 : Plain { proxyType = 1; proxyIndex = 2; castGunnerShadow = 0; };
    };
  };
  class Dark : Drawn { castCargoShadow = 0; castDriverShadow = 0; };
  class Panel : Drawn {
    class MFD {
      class HUD { topLeft = "tl"; topRight = "tr"; bottomLeft = "bl"; color[] = {1, 1, 1, 1};
                  borderLeft = 0; borderRight = 0; borderTop = 0; borderBottom = 0; class Bones {};
                  class Draw { class L { type = "line"; points[] = {{{0, 0}, 1}, {{1, 1}, 1}}; }; }; };
    };
  };
  class Lit : Drawn {
    class Turrets {
      class T0 : Plain { primaryGunner = 1; proxyType = 1; proxyIndex = 1; viewGunnerShadow = 1;
                         viewGunnerShadowDiff = 0.5; viewGunnerShadowAmb = 0.25; };
    };
  };
};
class CfgNonAIVehicles {
  class ProxyDriverSeat { simulation = "proxycrew"; crewPosition = 0; model = "data\crewman"; };
  class ProxyGunnerSeat { simulation = "proxycrew"; crewPosition = 1; model = "data\crewman"; };
  class ProxyCargoSeat { simulation = "proxycrew"; crewPosition = 3; model = "data\crewman"; };
  class ProxyBox { simulation = "alwaysshow"; model = "data\crewman"; };
  class ProxyCrate { simulation = "alwaysshow"; model = "data\crewman"; };
  class ProxyPylon { simulation = "maverickweapon"; model = "data\crewman"; };
};
)";

// The scene: the level each model has for the distance (0 unless set),
// whether textures are ready, the night factor, and every proxy drawn.
class DrawingScene : public SceneDouble {
public:
  int ObjectLevel(const LODShape *model, float) const override {
    const auto found = levels.find(model);
    return found == levels.end() ? 0 : found->second;
  }
  bool AreTexturesReady(const LODShape *model, int, float) override { return !notReady.count(model); }
  float GetMainLightNight() const override { return night; }
  struct Drawn {
    Object *proxy, *parent;
    int level;
    Matrix4P transform;
    LODShapeWithShadow *model;
  };
  SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int, int, float,
                                 const Matrix4P &transform, Object *) override {
    drawn.push_back({proxy, parent, level, transform, proxy->GetShape()});
    kept.push_back(proxy);
    return nullptr;
  }
  std::map<const LODShape *, int> levels;
  std::map<const LODShape *, bool> notReady;
  float night = 0;
  std::vector<Drawn> drawn;
  std::vector<Ref<Object>> kept;
};

// The camera's unit and type are the test's.
class DrawingWorld : public entitytest::WorldDouble {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  int GetCameraTypeBlended() const override { return GetCameraType(); }
  AIBrain *cameraBrain = nullptr;
};

// A crew member whose view level, proxies, faces and flag the test sets;
// its own animation and proxy drawing are logged.
class DrawingPerson : public Person {
public:
  using Person::Person;
  int GetInsideViewLevel() const override { return insideLevel; }
  bool HasProxiesToAdd() const override { return hasProxies; }
  bool PrepareBoneMatrices(SkinMatrices &, LODShape *, int level) override {
    log.push_back("bones " + std::to_string(level));
    return false;
  }
  void Animate(AnimationContext &, int level, bool, Object *parent, float) override {
    log.push_back("animate " + std::to_string(level) + (parent ? " parent" : ""));
  }
  void Deanimate(int level, bool) override { log.push_back("deanimate " + std::to_string(level)); }
  void DrawProxies(const AnimationContext *, int level, const Matrix4P &, const DrawParameters &,
                   SortObject *) override {
    log.push_back("proxies " + std::to_string(level));
  }
  int GetComplexity(int level, const Matrix4P &) const override { return level == 0 ? facesNear : faces; }
  EntityAI *GetFlagCarrier() const override { return carrier; }
  int insideLevel = NoLevel;
  bool hasProxies = false;
  int faces = 500, facesNear = 2000;
  EntityAI *carrier = nullptr;
  std::vector<std::string> log;
};

class FlagCarrierDouble : public EntityAI {
public:
  using EntityAI::EntityAI;
  Texture *GetFlagTexture() const override { return texture; }
  Texture *texture = nullptr;
};

// The vehicle: its own weapons are a state the test fills, the damage
// alarm is the test's, and the main light is read while it animates.
class DrawingVehicle : public Transport {
public:
  using Transport::Transport;
  const WeaponsState *GetOwnWeaponsState() const override { return &weapons; }
  void SetDamageAlarm(bool on, int32_t until) {
    _damageAlarm = on;
    _damageAlarmUntil = Time(until);
  }
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override {
    if (GEngine) lightWhileDrawn.push_back(GEngine->GetMainLight().diffuse.r);
    Transport::Animate(context, level, skinned, parent, distance2);
  }
  void Deanimate(int level, bool skinned) override {
    ++deanimations;
    Transport::Deanimate(level, skinned);
  }
  WeaponsState weapons;
  std::vector<float> lightWhileDrawn;
  int deanimations = 0;
};

// Level proxies in the fixture's order; the "other" proxies come first in
// the numbering, then cargo 1 and 2, the driver, T0 and T1.
Ref<Shape> DrawingLevel() {
  return crewtest::CrewProxyLevel({{"data\\box", 1},
                                   {"data\\cargoseat", 1},
                                   {"data\\crate", 1},
                                   {"data\\cargoseat", 2},
                                   {"data\\driverseat", 1},
                                   {"data\\gunnerseat", 1},
                                   {"data\\gunnerseat", 2},
                                   {"data\\pylon", 1}});
}

Ref<LODShapeWithShadow> DrawingModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\drawn.p3d"));
  for (float resolution : {1.0f, 1000.0f, 1100.0f, 1200.0f}) model->AddShape(DrawingLevel(), resolution);
  return model;
}

using OpenTransportType = crewtest::OpenTransportType;

// Level indices of the fixture model.
constexpr int Level0 = 0, Gunner1000 = 1, Pilot1100 = 2, Cargo1200 = 3;

class TransportDrawingTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 10000);
    savedScene = GScene;
    GScene = &scene;
    scene.camera = Vector3P(0, 0, 0);
    scope.dir.Write("data/crewman.p3d",
                    p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false, Vector3P(0, 1, 0))}));
    scope.dir.Write("data/missile.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.2f, 1, false)}));
    UseCrew(DrawingConfig);
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    personModel = boxmodels::LoadModel(
        {boxmodels::Box(0.5f, 1, false, Vector3P(1, 2, 3)), boxmodels::Box(0.5f, 2, false, Vector3P(1, 2, 3))});
  }
  void TearDown() override {
    world.cameraBrain = nullptr;
    world.SetCameraType(World::CamInternal);
    scene.kept.clear();
    for (DrawingVehicle *vehicle : vehicles) {
      crewtest::EmptySeats(*vehicle);
      vehicle->weapons.Clear();
    }
    vehicles.clear();
    people.Release();
    types.clear();
    soldier = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    GScene = savedScene;
    crewtest::CrewedTypeTest::TearDown();
    GShapes().ClearCache();
  }
  DrawingVehicle *Vehicle(const char *name = "Drawn", LODShapeWithShadow *shape = nullptr) {
    model = shape ? Ref<LODShapeWithShadow>(shape) : DrawingModel();
    types.push_back(Make(name, model));
    Ref<DrawingVehicle> vehicle = new DrawingVehicle(types.back(), nullptr, true);
    vehicles.push_back(vehicle);
    return vehicle;
  }
  DrawingPerson *NewPerson(LODShapeWithShadow *shape = nullptr) {
    return people.Make<DrawingPerson>(shape ? shape : personModel.GetRef(), soldier.GetRef(), CreateObjectId{});
  }
  static Turret *T(const Transport *v, int i) { return v->GetTurrets()[i]; }
  struct Crew {
    DrawingPerson *driver, *t0, *t1, *cargo[3];
  };
  Crew Seat(DrawingVehicle *vehicle) {
    Crew crew{NewPerson(), NewPerson(), NewPerson(), {NewPerson(), NewPerson(), NewPerson()}};
    vehicle->SetDriver(crew.driver);
    T(vehicle, 0)->SetGunner(crew.t0);
    T(vehicle, 1)->SetGunner(crew.t1);
    for (int i = 0; i < 3; ++i) vehicle->SetCargoMan(i, crew.cargo[i]);
    return crew;
  }
  void Carry(DrawingVehicle *vehicle, const char *magazineType, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(magazineType));
    magazine->SetAmmo(ammo);
    vehicle->weapons.AddMagazine(nullptr, magazine);
  }
  // The expected model-space place of a person at a crew record of the
  // level: the record moved by the person model's centre.
  Matrix4P PersonPlace(const Matrix4P &record) const {
    Matrix4P place = record;
    place.SetPosition(record.Position() + record.Orientation() * personModel->BoundingCenter());
    return place;
  }
  std::vector<Object *> DrawnObjects() const {
    std::vector<Object *> out;
    for (const DrawingScene::Drawn &d : scene.drawn) out.push_back(d.proxy);
    return out;
  }
  void DrawLevel(Transport *vehicle, int level, const Matrix4P &parent = MIdentity) {
    vehicle->DrawProxies(nullptr, level, parent, DefaultDrawParameters, nullptr);
  }

  DrawingWorld world;
  DrawingScene scene;
  AbstractScene *savedScene = nullptr;
  Ref<EntityAIType> soldier;
  Ref<LODShapeWithShadow> model, personModel;
  std::vector<Ref<OpenTransportType>> types;
  std::vector<Ref<DrawingVehicle>> vehicles;
  crewtest::UnitPersons people;
};

// ---- numbering, shadows and the proxy objects ----

TEST_F(TransportDrawingTest, ProxiesAreNumberedOtherCargoDriverTurrets) {
  DrawingVehicle *vehicle = Vehicle();
  const Crew crew = Seat(vehicle);
  EXPECT_EQ(vehicle->GetProxyCount(Level0), 7);
  ASSERT_NE(personModel->BoundingCenter().SquareSize(), 0.0f) << "the fixture's persons are off centre";

  Matrix4P parent;
  parent.SetRotationY(0.3f);
  parent.SetPosition(Vector3P(10, 0, 20));
  const LevelProxies &records = vehicle->Type()->GetLevelProxies(Level0);
  Ref<LODShapeWithShadow> shape;
  Shape *levelShape = nullptr;
  Matrix4P transform;
  // 0 and 1: the other proxies.
  for (int i = 0; i < 2; ++i) {
    Object *other = vehicle->GetProxy(shape, levelShape, Level0, transform, parent, i);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other, vehicle->Type()->GetProxy(Level0, records.drawn[i]));
    EXPECT_EQ(shape.GetRef(), other->GetShape());
  }
  // 2: cargo seat 0 at its record moved by the person's centre.
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 2), crew.cargo[0]);
  EXPECT_EQ(shape.GetRef(), personModel.GetRef());
  testsupport::ExpectNear(transform.Position(), (parent * PersonPlace(records.cargo[0].transform)).Position(), 1e-4f);
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 3), crew.cargo[1]);
  // 4: the driver, not while turned in.
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 4), crew.driver);
  vehicle->SetDriverHidden(0.5f);
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 4), nullptr);
  EXPECT_EQ(shape.GetRef(), nullptr);
  // 5 and 6: the gunners of T0 and T1; then nothing.
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 5), crew.t0);
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 6), crew.t1);
  const Matrix4P t1 = T(vehicle, 1)->GetGunner() ? types.back()->GetTurrets()[1]->GetProxyTransform(Level0).transform
                                                  : MIdentity;
  testsupport::ExpectNear(transform.Position(), (parent * PersonPlace(t1)).Position(), 1e-4f);
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, 7), nullptr);
  EXPECT_EQ(vehicle->GetProxy(shape, levelShape, Level0, transform, parent, -1), nullptr);
}

TEST_F(TransportDrawingTest, ProxyShadows) {
  DrawingVehicle *vehicle = Vehicle();
  Crew crew = Seat(vehicle);
  crew.cargo[0]->SetDead(true);
  vehicle->SetCargoMan(1, nullptr);
  struct Case {
    int index;
    float driverHidden;
    bool cast;
  } cases[] = {{0, 0, true},   {1, 0, true},     {2, 0, true} /* a dead body */, {3, 0, false} /* empty */,
               {4, 0, true},   {4, 0.5f, false}, {5, 0, true} /* castGunnerShadow */,
               {6, 0, false},  {7, 0, false}};
  for (const Case &c : cases) {
    vehicle->SetDriverHidden(c.driverHidden);
    EXPECT_EQ(vehicle->CastsProxyShadow(Level0, c.index), c.cast) << c.index << " " << c.driverHidden;
  }
  // Without the type's shadow keys neither cargo nor driver casts one.
  DrawingVehicle *dark = Vehicle("Dark");
  Seat(dark);
  EXPECT_FALSE(dark->CastsProxyShadow(Level0, 2));
  EXPECT_FALSE(dark->CastsProxyShadow(Level0, 4));
  // A turned-in T0 gunner casts none.
  T(vehicle, 0)->SetCrewHidden(1);
  EXPECT_FALSE(vehicle->CastsProxyShadow(Level0, 5));
}

// ---- preloading and complexity ----

TEST_F(TransportDrawingTest, PreloadWaitsForTheDriversLevel) {
  DrawingVehicle *vehicle = Vehicle();
  DrawingPerson *driver = NewPerson(boxmodels::LoadModel({boxmodels::Box(0.5f, 1, false)}));
  vehicle->SetDriver(driver);
  scene.notReady[driver->GetShape()] = true;
  EXPECT_FALSE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  scene.notReady.clear();
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  // No level ready at the distance: not ready; nothing to draw: ready.
  scene.levels[driver->GetShape()] = -1;
  EXPECT_FALSE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  scene.levels[driver->GetShape()] = LODShape::NoLevel;
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  // A turned-in driver is not drawn in level 0, so not waited for there.
  scene.notReady[driver->GetShape()] = true;
  scene.levels.clear();
  vehicle->SetDriverHidden(0.5f);
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  EXPECT_FALSE(vehicle->PrepareProxies(Pilot1100, MIdentity, 100));
}

TEST_F(TransportDrawingTest, PreloadOfGunnersCargoAndMissiles) {
  DrawingVehicle *vehicle = Vehicle();
  std::vector<Ref<LODShapeWithShadow>> models;
  const auto own = [&]() {
    models.push_back(boxmodels::LoadModel({boxmodels::Box(0.5f, 1, false)}));
    return NewPerson(models.back());
  };
  DrawingPerson *gunner = own();
  T(vehicle, 1)->SetGunner(gunner);
  DrawingPerson *cargo[3] = {own(), own(), own()};
  for (int i = 0; i < 3; ++i) vehicle->SetCargoMan(i, cargo[i]);
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));

  // A turned-in gunner is waited for in the view levels only.
  T(vehicle, 1)->SetCrewHidden(1);
  scene.notReady[gunner->GetShape()] = true;
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  EXPECT_FALSE(vehicle->PrepareProxies(Gunner1000, MIdentity, 100));
  scene.notReady.clear();

  // The walk over the cargo stops at the first seat past the level's
  // cargo proxies.
  scene.notReady[cargo[2]->GetShape()] = true;
  EXPECT_TRUE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  scene.notReady[cargo[1]->GetShape()] = true;
  EXPECT_FALSE(vehicle->PrepareProxies(Level0, MIdentity, 100));
  scene.notReady.clear();

  // The model of the missile a pylon carries.
  Carry(vehicle, "G1", 1);
  scene.notReady[vehicle->GuidedMissileProxy(1)] = true;
  EXPECT_FALSE(vehicle->PrepareProxies(Level0, MIdentity, 100));
}

TEST_F(TransportDrawingTest, ComplexityCountsTheCrewAndTheMissilesCarried) {
  DrawingVehicle *vehicle = Vehicle();
  // The entity's own share: the level's two "alwaysshow" proxies.
  const int own = vehicle->GetProxyComplexity(Level0, MIdentity, 100);
  Crew crew = Seat(vehicle);
  // The persons are drawn with their level 1 (500 faces) at the distance.
  scene.levels[personModel] = 1;
  // Driver, T0, T1 and the two cargo seats with proxies; the third cargo
  // person has no proxy in the level.
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 5 * 500);
  vehicle->SetDriverHidden(0.5f);
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 4 * 500) << "a turned-in driver";
  EXPECT_EQ(vehicle->GetProxyComplexity(Pilot1100, MIdentity, 100), own + 5 * 500) << "the pilot view counts him";
  vehicle->SetDriverHidden(0);

  // The camera's own person counts its level 0 (2000 faces), except in the
  // external views.
  world.cameraBrain = crew.t0->GetBrain();
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 4 * 500 + 2000);
  world.SetCameraType(World::CamExternal);
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 5 * 500);
  world.cameraBrain = nullptr;

  // A person with no level for the distance adds nothing.
  scene.levels[personModel] = LODShape::NoLevel;
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own);
  scene.levels[personModel] = 1;

  // The missile of index 1 counts while at least one is carried.
  Carry(vehicle, "G1", 1);
  LODShapeWithShadow *missile = vehicle->GuidedMissileProxy(1);
  ASSERT_NE(missile, nullptr);
  const int faces = missile->GetLevelFaces(0);
  ASSERT_GT(faces, 0);
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 5 * 500 + faces);
  vehicle->weapons.Clear();
  Carry(vehicle, "G1", 0);
  EXPECT_EQ(vehicle->GetProxyComplexity(Level0, MIdentity, 100), own + 5 * 500) << "index 1 above the 0 carried";
}

// ---- flags, weapon proxies and missile pylons ----

TEST_F(TransportDrawingTest, FlagOfAGunnerBeforeTheCargo) {
  DrawingVehicle *vehicle = Vehicle();
  Crew crew = Seat(vehicle);
  Ref<FlagCarrierDouble> gunnerFlag = new FlagCarrierDouble(nullptr, soldier, CreateObjectId{});
  Ref<FlagCarrierDouble> cargoFlag = new FlagCarrierDouble(nullptr, soldier, CreateObjectId{});
  Ref<TextureDummy> gunnerCloth = new TextureDummy(), cargoCloth = new TextureDummy();
  gunnerFlag->texture = gunnerCloth;
  cargoFlag->texture = cargoCloth;
  EXPECT_EQ(vehicle->GetFlagTexture(), nullptr);
  crew.cargo[1]->carrier = cargoFlag;
  EXPECT_EQ(vehicle->GetFlagTexture(), cargoCloth.GetRef());
  crew.t1->carrier = gunnerFlag;
  EXPECT_EQ(vehicle->GetFlagTexture(), gunnerCloth.GetRef());
  crew.t1->carrier = nullptr;
  crew.cargo[1]->carrier = nullptr;
}

TEST_F(TransportDrawingTest, WeaponProxyVisibility) {
  // A type whose proxy sections show only nearer than 50 m.
  class NearType : public OpenTransportType {
  public:
    using OpenTransportType::OpenTransportType;
    bool ProxySectionsVisible(float distance2) const override { return distance2 < 2500; }
  };
  Ref<NearType> type = typetest::LoadType<NearType>("Drawn");
  Ref<DrawingVehicle> vehicle = new DrawingVehicle(type, nullptr, true);
  WeaponsState weapons;
  Ref<Magazine> bullets = new Magazine(MagazineTypes().New("B1"));
  Ref<Magazine> missiles = new Magazine(MagazineTypes().New("G1"));
  const auto slot = [&](Magazine *magazine) {
    weapons.Clear();
    weapons.AddWeapon(nullptr, WeaponTypes().New("W"));
    ASSERT_EQ(weapons.CountSlots(), 1);
    weapons.GetSlot(0)._magazine = magazine;
  };
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, -1));
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, 0)) << "past the slots";
  slot(nullptr);
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, -1));
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, 0)) << "no magazine";
  slot(bullets);
  vehicle->SetPosition(Vector3P(0, 0, 10));
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, 0));
  vehicle->SetPosition(Vector3P(0, 0, 100));
  EXPECT_FALSE(vehicle->IsWeaponProxyVisible(weapons, 0)) << "a bullet weapon beyond the sections' distance";
  slot(missiles);
  EXPECT_TRUE(vehicle->IsWeaponProxyVisible(weapons, 0)) << "kind 2 always";
  weapons.Clear();
  vehicle = nullptr;
}

TEST_F(TransportDrawingTest, MissileProxyTransformOfTheIndex) {
  DrawingVehicle *vehicle = Vehicle();
  const ProxyObjectTypedBuffer *proxies = vehicle->Type()->GetProxyObjects();
  ASSERT_NE(proxies, nullptr);
  // The last proxy of the level is the missile pylon of index 1.
  const ProxyObjectTyped *pylon = proxies->Get(Level0, proxies->Count(Level0) - 1);
  ASSERT_NE(pylon, nullptr);
  bool found = false;
  const Matrix4P transform = vehicle->GetMissileProxyTransform(1, found);
  EXPECT_TRUE(found);
  testsupport::ExpectNear(transform.Position(), pylon->transform.Position(), 1e-6f);
  testsupport::ExpectNear(transform.Direction(), -pylon->transform.Direction(), 1e-6f);
  testsupport::ExpectNear(transform.DirectionAside(), -pylon->transform.DirectionAside(), 1e-6f);
  testsupport::ExpectNear(transform.DirectionUp(), pylon->transform.DirectionUp(), 1e-6f);
  const Matrix4P none = vehicle->GetMissileProxyTransform(2, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(none, MIdentity);
}

// ---- level animation ----

// A visual box whose faces 0-1 form "dashboard" (section 0) and 2-3
// "damagelight" (section 1), in levels 1 and 1000; a wreck level; a
// geometry level and a memory level with the head-up panel's points.
Ref<LODShapeWithShadow> PanelModel() {
  const auto visual = [](float resolution) {
    p3dwriter::Level level = boxmodels::Box(1, resolution, false);
    for (size_t f = 0; f < level.faces.size(); ++f)
      level.faces[f].texture = f < 2 ? "dash.paa" : f < 4 ? "alarm.paa" : "hull.paa";
    std::vector<uint8_t> dash(12, 0), alarm(12, 0);
    dash[0] = dash[1] = 1;
    alarm[2] = alarm[3] = 1;
    level.tags = {p3dwriter::Selection("dashboard", std::vector<uint8_t>(8, 1), dash),
                  p3dwriter::Selection("damagelight", std::vector<uint8_t>(8, 1), alarm)};
    return level;
  };
  p3dwriter::Level geometry = boxmodels::Box(2, 1e13f);
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  memory.points = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}};
  memory.tags = {p3dwriter::Selection("tl", {1, 0, 0}, {}), p3dwriter::Selection("tr", {0, 1, 0}, {}),
                 p3dwriter::Selection("bl", {0, 0, 1}, {})};
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({visual(1), visual(1000), boxmodels::Box(1, 2.1e16f, false), geometry, memory});
  for (int level = 0; level < 2; ++level) {
    Shape *shape = model->LevelShape(level);
    for (int s = 0; s < 2; ++s) {
      const int sel = shape->FindNamedSel(s == 0 ? "dashboard" : "damagelight");
      if (sel < 0) continue;
      shape->NamedSel(sel).Sections().Init(&s, 1);
      shape->NamedSel(sel).SetNeedsSections(true);
    }
  }
  return model;
}

TEST_F(TransportDrawingTest, DashboardAtNightAndTheBlinkingDamageLight) {
  DrawingVehicle *vehicle = Vehicle("Drawn", PanelModel());
  AnimationContextStorage storage;
  struct Shown {
    bool dashboard, damage;
  };
  const auto animate = [&]() {
    AnimationContext context(storage);
    vehicle->Animate(context, 0, false, nullptr, 0);
    const auto shown = [&](int section) {
      return section < context.NSections() && (context.Section(section).Special() & SectionFlags::IsHidden) == 0;
    };
    vehicle->Deanimate(0, false);
    return Shown{shown(0), shown(1)};
  };
  ASSERT_GE(model->LevelShape(0)->NSections(), 2);
  vehicle->SetEngineOff(false);
  scene.night = 0.02f;
  EXPECT_TRUE(animate().dashboard);
  scene.night = 0.01f;
  EXPECT_FALSE(animate().dashboard);
  scene.night = 0.02f;
  vehicle->SetEngineOff(true);
  EXPECT_FALSE(animate().dashboard);

  struct Case {
    bool alarm;
    int32_t untilFromNow;
    bool shown;
  } cases[] = {{true, 2200, false} /* 4.4 -> 4, even */, {true, 2600, true} /* 5.2 -> 5 */,
               {false, 2600, false}, {true, -2600, true} /* -5 */};
  for (const Case &c : cases) {
    vehicle->SetDamageAlarm(c.alarm, Glob().time + c.untilFromNow);
    EXPECT_EQ(animate().damage, c.shown) << c.alarm << " " << c.untilFromNow;
  }
  EXPECT_GT(vehicle->deanimations, 0);
}

// ---- drawing the crew ----

TEST_F(TransportDrawingTest, CrewProxiesOfALevel) {
  DrawingVehicle *vehicle = Vehicle();
  Crew crew = Seat(vehicle);
  vehicle->SetDriverHidden(0.5f);
  T(vehicle, 1)->SetCrewHidden(1);
  // The gunner view does not draw the turned-in driver or T1's gunner; the
  // third cargo person has no proxy.
  DrawLevel(vehicle, Gunner1000);
  EXPECT_EQ(DrawnObjects(), (std::vector<Object *>{crew.t0, crew.cargo[0], crew.cargo[1]}));

  // Level 0 draws every seated person; each at its place under the parent.
  scene.drawn.clear();
  Matrix4P parent;
  parent.SetRotationY(-0.7f);
  parent.SetPosition(Vector3P(5, 1, 2));
  DrawLevel(vehicle, Level0, parent);
  ASSERT_GE(scene.drawn.size(), 5u);
  EXPECT_EQ(scene.drawn[0].proxy, crew.driver);
  EXPECT_EQ(scene.drawn[1].proxy, crew.t0);
  EXPECT_EQ(scene.drawn[2].proxy, crew.t1);
  EXPECT_EQ(scene.drawn[3].proxy, crew.cargo[0]);
  EXPECT_EQ(scene.drawn[4].proxy, crew.cargo[1]);
  EXPECT_EQ(scene.drawn[0].parent, crew.driver) << "a person animates itself";
  const Matrix4P driverRecord = vehicle->Type()->GetLevelProxies(Level0).driver.transform;
  testsupport::ExpectNear(scene.drawn[0].transform.Position(), (parent * PersonPlace(driverRecord)).Position(),
                          1e-4f);
}

TEST_F(TransportDrawingTest, MissilePylonsDrawTheMissilesLeft) {
  DrawingVehicle *vehicle = Vehicle();
  DrawLevel(vehicle, Level0);
  EXPECT_TRUE(scene.drawn.empty()) << "an empty pylon draws nothing";

  Carry(vehicle, "G1", 1);
  LODShapeWithShadow *missile = vehicle->GuidedMissileProxy(1);
  ASSERT_NE(missile, nullptr);
  scene.levels[missile] = 0;
  scene.drawn.clear();
  DrawLevel(vehicle, Level0);
  ASSERT_EQ(scene.drawn.size(), 1u);
  const DrawingScene::Drawn &drawn = scene.drawn[0];
  EXPECT_EQ(drawn.model, missile);
  EXPECT_EQ(drawn.level, 0);
  EXPECT_EQ(drawn.proxy, drawn.parent);
  EXPECT_FALSE(drawn.proxy->GetType()) << "a plain object of the missile's model";
  EXPECT_EQ(drawn.proxy->RefCounter(), 1) << "held by the draw list only";
  // No level for the distance: nothing.
  scene.levels[missile] = LODShape::NoLevel;
  scene.drawn.clear();
  DrawLevel(vehicle, Level0);
  EXPECT_TRUE(scene.drawn.empty());
}

TEST_F(TransportDrawingTest, OnePersonAtItsProxy) {
  DrawingVehicle *vehicle = Vehicle();
  DrawingPerson *person = NewPerson();
  const CrewProxy &record = vehicle->Type()->GetLevelProxies(Level0).driver;
  const CrewDrawPass pass{nullptr, Level0, &MIdentity, &DefaultDrawParameters, nullptr};
  const auto draw = [&]() {
    scene.drawn.clear();
    person->log.clear();
    vehicle->DrawCrewProxy(pass, record.transform, record.object, person);
  };

  // The camera's own person in the internal camera: its view level.
  world.cameraBrain = person->GetBrain();
  person->insideLevel = 1;
  scene.levels[personModel] = 0;
  draw();
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_EQ(scene.drawn[0].level, 1);
  // In the external camera, the level for the distance.
  world.SetCameraType(World::CamExternal);
  draw();
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_EQ(scene.drawn[0].level, 0);
  world.SetCameraType(World::CamInternal);
  world.cameraBrain = nullptr;

  // Level 127: nothing.
  scene.levels[personModel] = LODShape::NoLevel;
  draw();
  EXPECT_TRUE(scene.drawn.empty());

  // A person with proxies has them drawn at the second level.
  person->hasProxies = true;
  scene.levels[personModel] = 1;
  draw();
  EXPECT_EQ(person->log, (std::vector<std::string>{"bones 1", "animate 1 parent", "proxies 1", "deanimate 1"}));

  // The camera's own person drawn at its view level while its second
  // level is none (127): the person is drawn and left untouched.
  world.cameraBrain = person->GetBrain();
  person->insideLevel = 0;
  scene.levels[personModel] = LODShape::NoLevel;
  draw();
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_TRUE(person->log.empty()) << "no bones, animation, proxies or de-animation for level 127";
  world.cameraBrain = nullptr;
}

// ---- the vehicle's own draw ----

TEST_F(TransportDrawingTest, TheMainLightIsScaledWhileDrawingAndRestored) {
  DrawingVehicle *vehicle = Vehicle("Lit", PanelModel());
  EngineMainLight light;
  light.diffuse = Color(0.8f, 0.8f, 0.8f, 1);
  GEngine->SetMainLight(light);
  // The vehicle's light factor: the primary gunner's view shadow of the
  // gunner view level (level 1).
  ObjectDrawInfo info;
  vehicle->Draw(0, 1, 0, DefaultDrawParameters, info, 100, MIdentity, nullptr);
  ASSERT_EQ(vehicle->lightWhileDrawn.size(), 1u);
  EXPECT_FLOAT_EQ(vehicle->lightWhileDrawn[0], 0.4f);
  EXPECT_FLOAT_EQ(GEngine->GetMainLight().diffuse.r, 0.8f);
  // A level the model does not hold ends the drawing early: restored too.
  vehicle->Draw(0, LODShape::NoLevel, 0, DefaultDrawParameters, info, 100, MIdentity, nullptr);
  EXPECT_EQ(vehicle->lightWhileDrawn.size(), 1u);
  EXPECT_FLOAT_EQ(GEngine->GetMainLight().diffuse.r, 0.8f);
}

TEST_F(TransportDrawingTest, HeadUpDisplaysInANormalPassOfAViewLevel) {
  DrawingVehicle *vehicle = Vehicle("Panel", PanelModel());
  ASSERT_EQ(vehicle->Type()->GetMFDs().Size(), 1);
  std::vector<Viewport3DRecord> records;
  std::vector<Viewport3DRecord> *previous = Viewport3D::SetRecordSink(&records);
  DrawParameters shadow;
  shadow.SetShadowPass(true);
  const int wreck = model->SpecialIndex(SLWreck);
  ASSERT_EQ(wreck, 2);
  struct Case {
    int level;
    bool shadowPass;
    size_t displays;
  } cases[] = {{1, false, 1} /* 1000 */, {1, true, 0}, {0, false, 0}, {wreck, false, 0}};
  ObjectDrawInfo info;
  for (const Case &c : cases) {
    records.clear();
    vehicle->Draw(0, c.level, 0, c.shadowPass ? shadow : DefaultDrawParameters, info, 100, MIdentity, nullptr);
    EXPECT_EQ(records.size(), c.displays) << c.level << " " << c.shadowPass;
  }
  Viewport3D::SetRecordSink(previous);
}

TEST_F(TransportDrawingTest, SquadTitleOfTheCommander) {
  DrawingVehicle *vehicle = Vehicle("Drawn", PanelModel());
  DrawingPerson *commander = NewPerson();
  vehicle->SetDriver(commander);
  SquadTitleDefs &titles = const_cast<SquadTitleDefs &>(vehicle->Type()->GetSquadTitles());
  if (titles.NLevels() == 0) titles.Init(model, *(*(Pars() >> "CfgVehicles") >> "Drawn"), "");
  PlateInfo plate;
  plate.center = Vector3P(0, 1, 0);
  plate.normal = Vector3P(0, 0, 1);
  plate.size = 0.2f;
  titles.GetLevel(0).Add(plate);
  ObjectDrawInfo info;
  commander->GetInfo().squadTitle = "Alpha";
  vehicle->Draw(0, 0, 0, DefaultDrawParameters, info, 100, MIdentity, nullptr);
  ASSERT_EQ(scene.plates.size(), 1u);
  EXPECT_EQ(scene.plates[0].text, "Alpha");
  commander->GetInfo().squadTitle = "";
  vehicle->Draw(0, 0, 0, DefaultDrawParameters, info, 100, MIdentity, nullptr);
  EXPECT_EQ(scene.plates.size(), 1u);
}

} // namespace transportdrawingtest

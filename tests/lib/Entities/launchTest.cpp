// Launching shots: the refusals and the next-fire time of the three
// launchers, who decides that a shot is made here, the placement and
// registration of a shot, the assigned target, the holder's last shot and the
// per-shot draw, "IncomingMissile", the spread of shells and bullets, a kind
// that makes no shot; and the laser designator's spot and target entity.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace launchtest {

constexpr int32_t Now = 50000;

const char *LaunchConfig() {
  return R"(
class CfgAmmo {
  class Lob { simulation = "shotShell"; hit = 50; };
  class Round { simulation = "shotBullet"; hit = 10; tracerStartTime = 0; };
  class Dart { simulation = "shotMissile"; hit = 100; };
  class Beam { simulation = "laserDesignate"; };
};
class CfgMagazines {
  class MagLob { count = 5; ammo = "Lob"; initSpeed = 800; };
  class MagRound { count = 30; ammo = "Round"; initSpeed = 900; tracersEvery = 3; lastRoundsTracer = 2; };
  class MagDart { count = 2; ammo = "Dart"; initSpeed = 50; };
  class MagBeam { count = 1; ammo = "Beam"; };
};
class CfgVehicles {
  class LaserTargetE { scope = 2; simulation = "lasertarget"; };
  class LaserTargetW : LaserTargetE {};
  class LaserTargetC : LaserTargetE { class EventHandlers { init = "laserInit = _this"; }; };
};
)";
}

class LaunchType : public EntityAITypePlain {
public:
  LaunchType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// The network calls of launches and laser targets.
class RecordingNetwork : public NetworkManager {
public:
  void CreateShot(Entity *shot) override { shots.push_back(shot); }
  void IncomingMissile(EntityAI *target, const RString &ammo, EntityAI *shooter) override {
    incoming.push_back({target, std::string(ammo.Data()), shooter});
  }
  bool CreateVehicle(Entity *entity, int32_t list, const RString &, int32_t) override {
    vehicles.push_back({entity, list});
    return true;
  }
  struct Incoming {
    EntityAI *target;
    std::string ammo;
    EntityAI *shooter;
  };
  std::vector<Entity *> shots;
  std::vector<Incoming> incoming;
  std::vector<std::pair<Entity *, int>> vehicles;
};

// The shooter: its weapon points where the test says, from its model
// origin.
class Shooter : public EntityAIFull {
public:
  explicit Shooter(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  Vector3P GetWeaponDirection(const TurretContext &, int) const override { return aim; }
  Time LastShotAtAssigned() const { return _lastShotAtAssignedTarget; }
  Vector3P aim{0, 0, 1};
};

class LaunchTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    // A new world starts its clock at 0.
    world = std::make_unique<entitytest::WorldScope>();
    Glob().time = Now;
    GRandGen = RandomGenerator(0, 4242);
    previousNetwork = NetworkManager::SetInstance(&network);
    Use(LaunchConfig());
    type = new LaunchType();
    shooter = new Shooter(type);
    unit = new AIBrain();
    unit->SetAbility(0.3f);
    gunner = new Person(nullptr, type, CreateObjectId{});
    gunner->SetBrain(unit);
    unit->SetPerson(gunner);
    context._gunner = gunner;
    context._weapons = &shooter->GetWeaponsState();
  }
  void TearDown() override {
    for (Shooter *s : others) s->SetCrewBrains(nullptr, nullptr, nullptr);
    shooter->SetCrewBrains(nullptr, nullptr, nullptr);
    gunner->SetBrain(nullptr);
    gunner = nullptr;
    shooter = nullptr;
    others.clear();
    unit = nullptr;
    type = nullptr;
    modes.clear();
    muzzles.clear();
    // The world's lists hold the shots, and the shots their types.
    world.reset();
    MagazineTypes().Clear();
    WeaponTypes().Clear();
    ClearTypesAndConfig();
    NetworkManager::SetInstance(previousNetwork);
    GLandscape = nullptr;
    Glob().time = previousTime;
  }

  // A slot with a magazine of the type and a mode of the dispersion; its
  // index.
  int Arm(const char *magazine, float dispersion = 0, bool autoFire = false) {
    WeaponsState &state = shooter->GetWeaponsState();
    Ref<WeaponModeType> mode = new WeaponModeType();
    mode->_dispersion = dispersion;
    mode->_autoFire = autoFire;
    modes.push_back(mode);
    Ref<MuzzleType> muzzle = new MuzzleType();
    muzzle->_aiDispersionCoefX = 2;
    muzzle->_aiDispersionCoefY = 3;
    muzzles.push_back(muzzle);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    loaded->SetAmmo(loaded->GetType()->GetMaxAmmo());
    return entitytest::AddSlot(state, loaded, muzzle, mode);
  }
  Shooter *Other() {
    others.push_back(new Shooter(type));
    return others.back();
  }
  WeaponsState &State() { return shooter->GetWeaponsState(); }
  World &TheWorld() { return world->world; }
  bool Listed(const Object *shot) { return TheWorld().FastVehicles().Find(shot) >= 0; }
  GameValue Global(const char *name) { return entitytest::MissionGlobal(TheWorld(), name); }
  static Object *ObjectOf(const GameValue &value) { return entitytest::ObjectOf(value); }
  // The bell-shaped draw of four values of the generator.
  static float Bell(RandomGenerator &generator) {
    float sum = 0;
    for (int i = 0; i < 4; ++i) sum += generator.NextFloat();
    return sum * 0.5f - 1.0f;
  }

  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  std::unique_ptr<entitytest::WorldScope> world;
  RecordingNetwork network;
  Ref<LaunchType> type;
  Ref<Shooter> shooter;
  Ref<AIBrain> unit;
  Ref<Person> gunner;
  std::vector<Ref<Shooter>> others;
  std::vector<Ref<WeaponModeType>> modes;
  std::vector<Ref<MuzzleType>> muzzles;
  TurretContext context;

private:
  int32_t previousTime = 0;
  NetworkManager *previousNetwork = nullptr;
};

enum class Launcher { Missile, Shell, Bullet };

bool Launch(Launcher which, EntityAIFull &entity, const TurretContext &context, int slot, Object *target = nullptr,
            bool remoteShot = false, Ref<Entity> *shot = nullptr) {
  const Vector3P at(0, 0, 0), forward(0, 0, 1);
  switch (which) {
  case Launcher::Missile:
    return entity.FireMissile(context, slot, at, forward, Vector3P(0, 0, 50), target, remoteShot, true, shot);
  case Launcher::Shell: return entity.FireShell(context, slot, at, forward, target, remoteShot, true, shot);
  case Launcher::Bullet: return entity.FireBullet(context, slot, at, forward, target, remoteShot, true, shot);
  }
  return false;
}

const char *MagazineFor(Launcher which) {
  return which == Launcher::Missile ? "MagDart" : which == Launcher::Shell ? "MagLob" : "MagRound";
}

TEST_F(LaunchTest, RefusalsAndTheNextFireTimeFollowEachLaunchersOrder) {
  // Without a commander the ability is 5: 2.5 s to the next shot.
  const int32_t next = Now + 2500;
  struct Case {
    const char *what;
    Launcher launcher;
    bool dead, upsideDown, badSlot;
    bool result;
    bool nextSet;
  };
  const Case cases[] = {
      {"dead missile launcher", Launcher::Missile, true, false, false, false, true},
      {"upside-down shell launcher", Launcher::Shell, false, true, false, false, false},
      {"dead bullet launcher", Launcher::Bullet, true, false, false, false, false},
      {"shell, bad slot", Launcher::Shell, false, false, true, false, true},
      {"bullet, bad slot", Launcher::Bullet, false, false, true, false, false},
      {"missile, bad slot", Launcher::Missile, false, false, true, false, true},
      {"bullet fired", Launcher::Bullet, false, false, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    State()._magazineSlots.Clear();
    const int slot = Arm(MagazineFor(c.launcher));
    shooter->SetDead(c.dead);
    shooter->SetUpsideDown(c.upsideDown);
    State()._fire._nextFireTime = Time(0);
    State()._lastShot = SoftLink<Object>();
    const int listed = TheWorld().FastVehicles().Size();
    EXPECT_EQ(Launch(c.launcher, *shooter, context, c.badSlot ? slot + 1 : slot), c.result);
    EXPECT_EQ(State()._fire._nextFireTime.Ms(), c.nextSet ? next : 0);
    EXPECT_EQ(TheWorld().FastVehicles().Size(), listed + (c.result ? 1 : 0));
    EXPECT_EQ(State()._lastShot.GetLink() != nullptr, c.result);
  }
  shooter->SetDead(false);
  shooter->SetUpsideDown(false);

  // A slot without a magazine is refused too.
  const int empty = Arm("MagLob");
  State()._magazineSlots[empty]._magazine = nullptr;
  EXPECT_FALSE(shooter->FireShell(context, empty, VZero, VForward, nullptr));

  // With a commander the commander's ability of kind 7 spaces the shots.
  shooter->SetCrewBrains(unit, nullptr, nullptr);
  const float ability = shooter->GetCommanderAbility(7);
  ASSERT_NE(ability, 5.0f);
  ASSERT_TRUE(Launch(Launcher::Shell, *shooter, context, Arm("MagLob")));
  EXPECT_EQ(State()._fire._nextFireTime.Ms(), Now + int32_t(std::lround(ability * 500.0f)));
}

TEST_F(LaunchTest, ALocalShellIsPlacedListedRegisteredAndCreatedOnTheNetwork) {
  const int slot = Arm("MagLob");
  // The shooter stands at (100, 0, 200) facing +x, moving at (2, 0, 3).
  Matrix3P facing;
  facing.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  shooter->SetTransform(Matrix4P(facing, Vector3P(100, 0, 200)));
  shooter->SetSpeed(Vector3P(2, 0, 3));
  Shooter *target = Other();
  shooter->SetCrewBrains(unit, nullptr, nullptr);
  Ref<TargetInGroup> record = new TargetInGroup(nullptr, target);
  unit->AssignTarget(record);

  // The scene camera far ahead of the shot, which registers it for its
  // crack when it passes.
  SceneDouble scene;
  scene.camera = Vector3P(1000, 0, 200);
  const struct SceneSwap {
    AbstractScene *previous;
    ~SceneSwap() { GScene = previous; }
  } restoreScene{std::exchange(GScene, &scene)};
  RandomGenerator expected = GRandGen;
  Ref<Entity> made;
  ASSERT_TRUE(shooter->FireShell(context, slot, Vector3P(0, 2, 3), Vector3P(1, 0, 0), target, false, true, &made));
  auto *shell = dynamic_cast<ShotShell *>(made.GetRef());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(dynamic_cast<ShotBullet *>(shell), nullptr);
  EXPECT_EQ(shell->GetParent(), shooter.GetRef());
  EXPECT_TRUE(shell->IsLocal());
  // The entity's frame applied to the model position: 3 ahead (+x), 2 up.
  EXPECT_NEAR(shell->GetPosition().X(), 103.0f, 1e-4f);
  EXPECT_NEAR(shell->GetPosition().Y(), 2.0f, 1e-4f);
  EXPECT_NEAR(shell->GetPosition().Z(), 200.0f, 1e-4f);
  EXPECT_NEAR(shell->Transform().Direction().X(), 1.0f, 1e-5f);
  EXPECT_NEAR(shell->GetSpeed().X(), 802.0f, 1e-2f);
  EXPECT_TRUE(Listed(shell));
  EXPECT_TRUE(TheWorld().IsSupersonicObject(shell));
  EXPECT_GE(TheWorld().PassingShots().Find(shell), 0);
  ASSERT_EQ(network.shots.size(), 1u);
  EXPECT_EQ(network.shots[0], shell);
  EXPECT_EQ(shooter->LastShotAtAssigned().Ms(), Now);
  EXPECT_EQ(State()._lastShot.GetLink(), shell);
  // Eight draws spread the shell (dispersion 0 here), then the per-shot
  // value.
  for (int i = 0; i < 8; ++i) expected.NextFloat();
  EXPECT_EQ(shooter->GetRandomValue(), expected.NextFloat());
  EXPECT_EQ(GRandGen.NextFloat(), expected.NextFloat());

  // With the world suppressing network creation, and at another target,
  // the next shell is neither announced nor a shot at the assigned target.
  TheWorld().SetNetworkCreationSuppressed(true);
  Glob().time = Now + 100;
  ASSERT_TRUE(shooter->FireShell(context, slot, VZero, Vector3P(1, 0, 0), Other(), false, true, &made));
  EXPECT_TRUE(Listed(made));
  EXPECT_EQ(network.shots.size(), 1u);
  EXPECT_EQ(shooter->LastShotAtAssigned().Ms(), Now);
  EXPECT_EQ(State()._lastShot.GetLink(), made.GetRef());
  TheWorld().SetNetworkCreationSuppressed(false);
  // A call that asks for no network creation makes none either.
  ASSERT_TRUE(shooter->FireShell(context, slot, VZero, Vector3P(1, 0, 0), target, false, false, &made));
  EXPECT_EQ(network.shots.size(), 1u);
  EXPECT_EQ(shooter->LastShotAtAssigned().Ms(), Now + 100);
}

TEST_F(LaunchTest, AShooterThatIsNotLocalLeavesTheShotToItsOwnerUnlessItReplaysOne) {
  struct Case {
    const char *what;
    bool turretLocal, entityLocal, gunnerLocal, autoFire;
    bool madeHere;
  };
  const Case cases[] = {
      {"remote turret", false, true, true, false, false},
      {"local turret of a remote entity", true, false, true, false, true},
      {"remote auto-fire gunner", true, true, false, true, false},
      {"local auto-fire gunner of a remote turret", false, true, true, true, true},
      {"all local", true, true, true, false, true},
  };
  Ref<Turret> turret = new Turret();
  TurretContext withTurret = context;
  withTurret._turret = turret;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    State()._magazineSlots.Clear();
    const int slot = Arm("MagRound", 0, c.autoFire);
    turret->SetLocal(c.turretLocal);
    shooter->SetLocal(c.entityLocal);
    gunner->SetLocal(c.gunnerLocal);
    const int listed = TheWorld().FastVehicles().Size();
    State()._lastShot = SoftLink<Object>();
    RandomGenerator before = GRandGen;
    EXPECT_TRUE(shooter->FireBullet(withTurret, slot, VZero, VForward, nullptr));
    EXPECT_EQ(TheWorld().FastVehicles().Size(), listed + (c.madeHere ? 1 : 0));
    EXPECT_EQ(State()._lastShot.GetLink() != nullptr, c.madeHere);
    if (!c.madeHere) {
      EXPECT_EQ(GRandGen.NextFloat(), before.NextFloat());
    }
    if (c.madeHere) continue;
    // The replay of the owner's shot is made here, as a shot of another
    // machine.
    Ref<Entity> replay;
    ASSERT_TRUE(shooter->FireBullet(withTurret, slot, VZero, VForward, nullptr, true, false, &replay));
    ASSERT_NE(replay, nullptr);
    EXPECT_FALSE(replay->IsLocal());
    EXPECT_TRUE(Listed(replay));
  }
  turret->SetLocal(true);
  shooter->SetLocal(true);
  gunner->SetLocal(true);
}

TEST_F(LaunchTest, AKindThatMakesNoShotReturnsFalseAndRegistersNothing) {
  for (Launcher which : {Launcher::Missile, Launcher::Shell, Launcher::Bullet}) {
    SCOPED_TRACE(int(which));
    State()._magazineSlots.Clear();
    const int slot = Arm("MagBeam");
    shooter->SetCrewBrains(unit, nullptr, nullptr);
    Shooter *target = Other();
    target->GetEventHandlers(EEIncomingMissile).Add(RString("incoming = _this"));
    Ref<TargetInGroup> record = new TargetInGroup(nullptr, target);
    unit->AssignTarget(record);
    Ref<Entity> made;
    const float value = shooter->GetRandomValue();
    EXPECT_FALSE(Launch(which, *shooter, context, slot, target, false, &made));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(TheWorld().FastVehicles().Size(), 0);
    EXPECT_EQ(TheWorld().SupersonicObjects().Size(), 0);
    EXPECT_EQ(TheWorld().PassingShots().Size(), 0);
    EXPECT_TRUE(network.shots.empty());
    EXPECT_TRUE(network.incoming.empty());
    EXPECT_EQ(State()._lastShot.GetLink(), nullptr);
    EXPECT_EQ(shooter->LastShotAtAssigned().Ms(), 0);
    EXPECT_EQ(shooter->GetRandomValue(), value);
  }
  EXPECT_TRUE(lines.Has("Unsupported ammo type (type name Beam)"));
}

TEST_F(LaunchTest, AMissileWarnsItsTargetAndAddsTheLaunchVelocityInWorldSpace) {
  const int slot = Arm("MagDart");
  Matrix3P facing;
  facing.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  shooter->SetTransform(Matrix4P(facing, Vector3P(100, 0, 200)));
  shooter->SetSpeed(Vector3P(2, 0, 3));
  Shooter *target = Other();
  target->GetEventHandlers(EEIncomingMissile).Add(RString("incoming = _this"));
  Ref<Entity> made;
  ASSERT_TRUE(shooter->FireMissile(context, slot, Vector3P(0, 2, 3), Vector3P(1, 0, 0), Vector3P(0, 0, 50), target,
                                   false, true, &made));
  auto *missile = dynamic_cast<Missile *>(made.GetRef());
  ASSERT_NE(missile, nullptr);
  EXPECT_EQ(missile->GetTarget(), target);
  // (0, 0, 50) of the model is +x in the world.
  EXPECT_NEAR(missile->GetSpeed().X(), 52.0f, 1e-4f);
  EXPECT_NEAR(missile->GetSpeed().Y(), 0.0f, 1e-4f);
  EXPECT_NEAR(missile->GetSpeed().Z(), 3.0f, 1e-4f);
  EXPECT_NEAR(missile->GetPosition().X(), 103.0f, 1e-4f);
  EXPECT_TRUE(Listed(missile));
  // At 52 m/s it is no supersonic object, and missiles pass no camera.
  EXPECT_FALSE(TheWorld().IsSupersonicObject(missile));
  EXPECT_LT(TheWorld().PassingShots().Find(missile), 0);
  ASSERT_EQ(network.shots.size(), 1u);

  const GameValue incoming = Global("incoming");
  ASSERT_EQ(incoming.GetType(), GameArray);
  const GameArrayType &args = incoming.GetArray();
  ASSERT_EQ(args.Size(), 3);
  EXPECT_EQ(ObjectOf(args[0]), target);
  EXPECT_STREQ(args[1].GetString().Data(), "Dart");
  EXPECT_EQ(ObjectOf(args[2]), shooter.GetRef());
  ASSERT_EQ(network.incoming.size(), 1u);
  EXPECT_EQ(network.incoming[0].target, target);
  EXPECT_EQ(network.incoming[0].ammo, "Dart");
  EXPECT_EQ(network.incoming[0].shooter, shooter.GetRef());

  // A target without a handler hears nothing, here or remotely.
  ASSERT_TRUE(shooter->FireMissile(context, slot, VZero, VForward, VForward, Other()));
  EXPECT_EQ(network.incoming.size(), 1u);
}

TEST_F(LaunchTest, ShellsAndBulletsSpreadByTheModeAndAIGunnersByTheirMuzzle) {
  const float dispersion = 0.01f;
  shooter->SetSpeed(Vector3P(1, 2, 3));
  struct Case {
    const char *what;
    Launcher launcher;
    bool player;
    Vector3P direction;
  };
  const Case cases[] = {
      {"shell ahead", Launcher::Shell, false, Vector3P(0, 0, 1)},
      {"shell to the side", Launcher::Shell, false, Vector3P(1, 0, 0)},
      {"AI bullet", Launcher::Bullet, false, Vector3P(0, 0, 1)},
      {"player bullet", Launcher::Bullet, true, Vector3P(0, 0, 1)},
  };
  // The gunner's ability of kind 1 widens an AI gunner's bullets.
  const float ability = unit->GetInvSkill(1);
  ASSERT_GT(ability, 1.0f);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    State()._magazineSlots.Clear();
    const int slot = Arm(MagazineFor(c.launcher), dispersion);
    TheWorld().SetRealPlayer(c.player ? shooter.GetRef() : nullptr);
    RandomGenerator expected = GRandGen;
    float x = Bell(expected) * dispersion;
    float y = Bell(expected) * dispersion;
    if (c.launcher == Launcher::Bullet && !c.player) {
      x *= 1.0f + (ability - 1.0f) * 0.25f * 2.0f;
      y *= 1.0f + (ability - 1.0f) * 0.25f * 3.0f;
    }
    // (x, y, 1) in the frame facing the direction: ahead it is itself; to
    // the side (+x) its x runs along -z.
    const Vector3P along = c.direction.X() > 0 ? Vector3P(1, y, -x) : Vector3P(x, y, 1);
    const float initSpeed = c.launcher == Launcher::Shell ? 800.0f : 900.0f;
    Ref<Entity> made;
    ASSERT_TRUE(c.launcher == Launcher::Shell
                    ? shooter->FireShell(context, slot, VZero, c.direction, nullptr, false, true, &made)
                    : shooter->FireBullet(context, slot, VZero, c.direction, nullptr, false, true, &made));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(x, 0.0f);
    const Vector3P speed = along * initSpeed + Vector3P(1, 2, 3);
    EXPECT_NEAR(made->GetSpeed().X(), speed.X(), 1e-3f);
    EXPECT_NEAR(made->GetSpeed().Y(), speed.Y(), 1e-3f);
    EXPECT_NEAR(made->GetSpeed().Z(), speed.Z(), 1e-3f);
  }
  TheWorld().SetRealPlayer(nullptr);
}

TEST_F(LaunchTest, BulletsCarryTheTracerOfTheRoundsBeforeTheShot) {
  const int slot = Arm("MagRound");
  Magazine &magazine = *State()._magazineSlots[slot]._magazine;
  struct Case {
    int rounds;
    bool tracer;
  };
  const Case cases[] = {{11, true}, {10, false}, {9, false}, {8, true}, {3, false}, {2, true}, {1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rounds);
    magazine.SetAmmo(c.rounds);
    Ref<Entity> made;
    ASSERT_TRUE(shooter->FireBullet(context, slot, VZero, VForward, nullptr, false, true, &made));
    auto *bullet = dynamic_cast<ShotBullet *>(made.GetRef());
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->HasTracer(), c.tracer);
    // The launcher spends no round: the shot's bookkeeping does.
    EXPECT_EQ(magazine.GetAmmo(), c.rounds);
  }
}

// ---- the laser designator ----

// The landscape's object test: a wall across the laser's way, and the laser
// target itself nearer still.
class WallQueries : public LandRayQueries {
public:
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float radius, int32_t, int32_t) const override {
    radii.push_back(radius);
    for (const Wall &wall : walls) {
      CollisionInfo &info = result.Append();
      info.object = wall.object;
      info.pos = wall.at;
      info.under = wall.under;
    }
  }
  struct Wall {
    Ref<Object> object;
    Vector3P at;
    float under;
  };
  std::vector<Wall> walls;
  mutable std::vector<float> radii;
};

class LaserTest : public LaunchTest {
protected:
  void SetUp() override {
    LaunchTest::SetUp();
    // The landscape's scope replaces the configuration: the type bank lets
    // go of the classes it holds first.
    VehicleTypes().Clear();
    terrain = std::make_unique<terraintest::TerrainLandscapeScope>();
    Landscape &land = terrain->Make(16, 32, 25.0f, [](int, int) { return 5.0f; });
    auto queries = std::make_unique<WallQueries>();
    walls = queries.get();
    land.SetRayQueries(std::move(queries));
    GLandscape = &land;
    Use(LaunchConfig());
    Arm("MagBeam");
    shooter->SetPosition(Vector3P(100, 15, 100));
    // 300 m ahead and 10 m down to the ground.
    shooter->aim = Vector3P(0, -10, 300);
  }
  void TearDown() override {
    // The laser targets and types hold configuration entries, which the
    // landscape's scope clears when it ends.
    State()._laserTarget = SoftLink<Object>();
    walls = nullptr;
    // The world's lists and the landscape's squares let go of the laser
    // targets before their types go.
    TheWorld().Clear();
    GLandscape = nullptr;
    terrain->landscape.reset();
    LaunchTest::TearDown();
    terrain.reset();
  }
  Object *Laser() { return State()._laserTarget.GetLink(); }

  std::unique_ptr<terraintest::TerrainLandscapeScope> terrain;
  WallQueries *walls = nullptr;
};

TEST_F(LaserTest, TheSpotLiesAboveTheGroundOrJustShortOfAWall) {
  Vector3P start, spot;
  ASSERT_TRUE(shooter->ComputeLaserSpot(context, 0, start, spot));
  EXPECT_NEAR(start.Y(), 15.0f, 1e-5f);
  EXPECT_NEAR(spot.X(), 100.0f, 1e-3f);
  EXPECT_NEAR(spot.Z(), 400.0f, 0.5f);
  EXPECT_FLOAT_EQ(spot.Y(), 5.05f);
  ASSERT_EQ(walls->radii.size(), 1u);
  EXPECT_EQ(walls->radii[0], 0.2f);

  // The nearest object on the way stops the laser 0.07 m short of it.
  Ref<Object> near = new Object(nullptr, CreateObjectId{});
  Ref<Object> far = new Object(nullptr, CreateObjectId{});
  walls->walls = {{far, Vector3P(100, 9, 280), 0.6f}, {near, Vector3P(100, 12, 200), 0.33f}};
  ASSERT_TRUE(shooter->ComputeLaserSpot(context, 0, start, spot));
  const Vector3P direction = shooter->aim.Normalized();
  const Vector3P expected = Vector3P(100, 12, 200) - direction * 0.07f;
  EXPECT_NEAR(spot.X(), expected.X(), 1e-4f);
  EXPECT_NEAR(spot.Y(), expected.Y(), 1e-4f);
  EXPECT_NEAR(spot.Z(), expected.Z(), 1e-4f);

  // Open sky: no ground within the view distance and nothing on the way.
  walls->walls.clear();
  shooter->aim = Vector3P(0, 1, 1);
  EXPECT_FALSE(shooter->ComputeLaserSpot(context, 0, start, spot));
  shooter->UpdateLaserTarget(context, 0);
  EXPECT_EQ(Laser(), nullptr);
  EXPECT_TRUE(network.vehicles.empty());
}

TEST_F(LaserTest, TheTargetIsMadeBySideThenMovedAndRemoved) {
  struct Case {
    int side;
    const char *type;
  };
  const Case cases[] = {{0, "LaserTargetE"}, {1, "LaserTargetW"}, {2, "LaserTargetC"}, {3, "LaserTargetC"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    unit->SetSide(c.side);
    network.vehicles.clear();
    shooter->UpdateLaserTarget(context, 0);
    auto *laser = dynamic_cast<Entity *>(Laser());
    ASSERT_NE(laser, nullptr);
    EXPECT_STREQ(laser->GetType()->GetName().Data(), c.type);
    // Only "LaserTargetC" has a default "Init" handler.
    EXPECT_EQ(ObjectOf(Global("laserinit")), c.side >= 2 ? laser : nullptr);
    EXPECT_FLOAT_EQ(laser->GetPosition().Y(), 5.05f);
    // It faces along the line from the weapon.
    EXPECT_NEAR(laser->Transform().Direction().Z(), shooter->aim.Normalized().Z(), 1e-3f);
    EXPECT_TRUE(TheWorld().Vehicles().IsPresent(laser));
    ASSERT_EQ(network.vehicles.size(), 1u);
    EXPECT_EQ(network.vehicles[0].first, laser);
    EXPECT_EQ(network.vehicles[0].second, 0);

    // A second update moves the same entity; a wall on the way counts, the
    // laser target itself does not.
    Ref<Object> wall = new Object(nullptr, CreateObjectId{});
    walls->walls = {{laser, Vector3P(100, 12, 150), 0.1f}, {wall, Vector3P(100, 12, 200), 0.33f}};
    shooter->UpdateLaserTarget(context, 0);
    EXPECT_EQ(Laser(), laser);
    EXPECT_NEAR(laser->GetPosition().Z(), 200.0f - shooter->aim.Normalized().Z() * 0.07f, 1e-3f);
    EXPECT_EQ(network.vehicles.size(), 1u);
    walls->walls.clear();

    Ref<Object> held = laser;
    shooter->RemoveLaserTarget(context);
    EXPECT_EQ(Laser(), nullptr);
    EXPECT_TRUE(laser->IsDeleted());
    held = nullptr;
    TheWorld().Clear();
  }
  // Without a laser target there is nothing to remove.
  shooter->RemoveLaserTarget(context);
  EXPECT_EQ(Laser(), nullptr);
}

} // namespace launchtest

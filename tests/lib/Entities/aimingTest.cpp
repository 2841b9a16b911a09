// Aiming checks, target picking and ballistics: how well a slot weapon
// points at a record (unguided, guided, the early answers), aiming up, the
// burst and auto-aim queries, aim targets near the aiming line and in a
// direction, the cursor's quality, the cartridge ejection, the geometry
// functions and the flight solution of a ballistics computer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

using testsupport::ExpectNear;

namespace aimtest {

// Test clock in milliseconds. SetUp writes it to Glob().time and Record takes it as its time of
// last sight. It is large enough that times set back by 60000 for older sightings and shots stay
// positive.
constexpr int32_t AimNow = 100000;
// Factor from degrees to radians: an angle limit written as 10 * Degree is about 0.1745.
constexpr float Degree = std::numbers::pi_v<float> / 180.0f;

// Ammunition and magazines whose flight can be followed by hand: with no air friction, a "Mag"
// round at 500 m/s needs 0.2 s for 100 m and a "MagLob" round at 100 m/s needs 1 s. Derived
// classes change just the values they list, so an edit to "Round" or "Mag" moves the expected
// numbers of many tests.
const char *AimConfig() {
  return R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10;
                timeToLive = 20; airFriction = 0; coefGravity = 1; };
  class Guided : Round { simulation = "shotMissile"; };
  class Lob : Round { simulation = "shotShell"; };
  class LobShort : Lob { timeToLive = 0.5; };
  class LobForever : Lob { timeToLive = -1; };
};
class CfgMagazines {
  class Mag { count = 400; ammo = "Round"; initSpeed = 500; maxLeadSpeed = 100; };
  class MagGuided : Mag { ammo = "Guided"; };
  class MagBare : Mag { ammo = ""; };
  class MagLob : Mag { ammo = "Lob"; initSpeed = 100; };
  class MagLobShort : MagLob { ammo = "LobShort"; };
  class MagLobForever : MagLob { ammo = "LobForever"; };
};
)";
}

// A type built on an empty config entry, so that cost and armor come from the constructor. The
// inverse armor is stored beside the armor and has to be kept as its reciprocal, which rules out
// an armor of zero.
class AimType : public EntityAITypePlain {
public:
  AimType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
  }
  // The kind decides which byte of an exposure cell applies to the type; the exposure cost test
  // sets it to 0, 1 and 2.
  void SetKind(int kind) { _kind = kind; }
};

// A target on a model whose second radius value the test sets; it is aimed
// at its position and accepts the actions listed.
class Mark : public EntityAI {
public:
  Mark(EntityAIType *type, LODShapeWithShadow *shape) : EntityAI(shape, type, CreateObjectId{}) {}
  // Ignoring the weapon keeps the aimed point at the position given to NewMark, so the offsets and
  // distances in the tests are exact.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position(); }
  bool CheckAction(int32_t actionType, AIBrain *) const override { return actionType == accepted; }
  // With -1 the mark refuses the actions 5 and 6 that the tests ask for, until a test sets this to
  // one of them.
  int32_t accepted = -1;
};

// The shooter: its weapon direction, an aim position it may compute and
// its primary holder set by the test.
class Shooter : public EntityAIFull {
public:
  Shooter(EntityAIType *type, LODShapeWithShadow *shape) : EntityAIFull(shape, type, CreateObjectId{}) {}
  Vector3P GetWeaponDirection(const TurretContext &, int) const override { return weaponDirection; }
  // Fills in just data.position, and fails for a missing target, for a record whose entity is
  // gone, or when the test clears aimPositionKnown. That flag is how tests reach the paths that
  // have no aim position.
  bool CalculateAimPosition(const TurretContext &, int, AimPositionData &data, const Target *target,
                            bool) const override {
    if (!aimPositionKnown || !target || !target->GetEntity()) return false;
    data.position = target->GetEntity()->Position();
    return true;
  }
  // Copies the context the test points to. With primary null the shooter has no primary turret,
  // which is the default. The pointer isn't owned, so the context must outlive its use here.
  bool FindPrimaryTurret(TurretContext &context) const override {
    if (!primary) return false;
    context = *primary;
    return true;
  }
  // The direct aim is recorded and answers as the entity's own.
  bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction) override {
    // The counters and the last arguments let a test tell this path from AimWeapon, whose double
    // answers true. A false from a caller such as AimUp is therefore this double's answer passed
    // on.
    ++aimDirectCalls;
    aimDirectWeapon = weapon;
    aimDirectDirection = direction;
    return false;
  }
  Vector3P GetWeaponPosition(const TurretContext &, int) const override { return weaponPosition; }
  LODShapeWithShadow *GetOpticsModel(const Person *person) const override { return opticsModel; }
  // The plain aim is recorded too and answers true.
  bool AimWeapon(const TurretContext &, int weapon, const Vector3P &direction) override {
    ++aimCalls;
    aimDirection = direction;
    return true;
  }
  Vector3P weaponDirection{0, 0, 1};
  Vector3P weaponPosition{0, 0, 0};
  LODShapeWithShadow *opticsModel = nullptr;
  int aimCalls = 0;
  Vector3P aimDirection{0, 0, 0};
  bool aimPositionKnown = true;
  const TurretContext *primary = nullptr;
  int aimDirectCalls = 0;
  int aimDirectWeapon = -1;
  Vector3P aimDirectDirection{0, 0, 0};
};

// A record of the side at the entity's position, known, seen now and
// accurate enough unless the test says otherwise.
class Record : public TargetInGroup {
public:
  // The entity must not be null, since its position is read here. That position is a copy taken
  // once, so moving the entity later leaves it behind. The time of last sight is AimNow rather
  // than the running clock: a test that moves the clock has to set it again.
  Record(EntityAI *entity, const EntityAIType *recordType, int recordSide) : TargetInGroup(nullptr, entity) {
    type = recordType;
    side = recordSide;
    position = entity->Position();
    lastSeen = Time(AimNow);
  }
  Vector3P GetSpeed(const AIBrain *) const override { return velocity; }
  bool IsKnownBy(const AIBrain *) const override { return known; }
  bool IsPositionAccurateEnough(const AmmoType *, const AIBrain *) const override { return accurate; }
  // Follows the entity while it exists and falls back to the position stored at construction once
  // it is gone. The answer is reported as not exact, and callers may pass a null exact.
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    if (exact) *exact = false;
    return GetEntity() ? GetEntity()->Position() : position;
  }
  void SetLastSeen(int32_t ms) { lastSeen = Time(ms); }
  Vector3P velocity{0, 0, 0};
  bool known = true, accurate = true;
};

// Every target is in plain view of the landscape and of the sensor matrix.
class OpenLandscape : public Landscape {
public:
  // The base receives GEngine when the object is built. The fixture creates the landscape in
  // SetUp, when its engine scope member already exists.
  OpenLandscape() : Landscape(GEngine, nullptr, true) {}
  float VisibleTarget(bool &secondPoint, const Vector3P &, const Object *, const Object *, float, int) override {
    secondPoint = false;
    return sight;
  }
  float Visible(const Vector3P &, const Vector3P &, float, const Object *, const Object *, int) override {
    return sight;
  }
  // Shared answer of both visibility queries, from 1 for plain view to 0 for hidden. Tests lower
  // it to make the landscape refuse a target while the world's own visibility stays at 1.
  float sight = 1.0f;
};

// A world whose camera brain, camera kind and visibility are plain fields. It is installed as
// GWorld, so changing a field takes effect at the next query without any further set-up.
class OpenWorld : public entitytest::WorldDouble {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  int GetCameraTypeBlended() const override { return cameraTypeBlended; }
  AIBrain *cameraBrain = nullptr;
  int cameraTypeBlended = CamInternal;
  float GetVisibility(AIBrain *, Object *, float maxAge) override {
    // Remembers the age limit the caller passed, so that a test can check it; FindAimTarget is
    // expected to pass 0.15.
    lastMargin = maxAge;
    return sight;
  }
  float sight = 1.0f, lastMargin = 0;
};

// Hands out the camera a test supplies, or null. The pointer isn't owned: tests that use a local
// Camera set it back to null before that camera goes out of scope.
class CameraScene : public SceneDouble {
public:
  Camera *GetCamera() const override { return camera; }
  Camera *camera = nullptr;
};

// Common ground of the aiming tests: a shooter with gunner, brain and group on side 1, facing +z
// from the origin, in a world, scene and landscape that answer from plain fields. A test calls Arm
// for a weapon slot and NewRecord for a target, then queries the shooter through context. SetUp
// replaces global state and TearDown puts it back, so a derived fixture must call both.
class AimingTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // Saves the globals before they are replaced. A global that SetUp newly changes needs a saved
    // copy here and a restore in TearDown, or the change leaks into later tests.
    previousWorld = GWorld;
    previousScene = GScene;
    previousLand = GLandscape;
    previousView = GViewDistance;
    previousTime = Glob().time;
    previousDifficulty = Glob().config.difficulty;
    GWorld = &world;
    GScene = &scene;
    land = std::make_unique<OpenLandscape>();
    GLandscape = land.get();
    GViewDistance = 1000.0f;
    Glob().time = AimNow;
    // A difficulty of the test's own is appended and selected by its index, the last one. TearDown
    // deletes the last entry again, so a test must not append further difficulties without
    // removing them.
    DifficultySettings difficulty;
    difficulty.autoAimDistance = 5;
    difficulty.autoAimAngle = 10 * Degree;
    difficulty.autoAimSizeFactor = 1;
    Glob().config.diffSettings.Add(difficulty);
    Glob().config.difficulty = Glob().config.diffSettings.Size() - 1;
    // The config has to be in use before the first call of Arm, which looks up magazine types by
    // the names defined in it.
    Use(AimConfig());
    shooterType = new AimType(100, 10);
    targetType = new AimType(1000, 100);
    shooter = new Shooter(shooterType, nullptr);
    unit = new AIBrain();
    // The brain is on side 1 while NewRecord puts targets on side 0 by default, so a default
    // record counts as an enemy and one made with side 1 as friendly.
    unit->SetSide(1);
    unit->SetAbility(1);
    group = new AIGroup();
    group->AddUnit(unit);
    gunner = new Person(nullptr, shooterType, CreateObjectId{});
    gunner->SetBrain(unit);
    // The third brain is the gunner's: the exposure cost test passes null there for its case
    // without a gunner brain. The same unit commands and shoots here, so setting its ability or
    // life state affects both roles.
    shooter->SetCrewBrains(unit, nullptr, unit);
    context._gunner = gunner;
    // Points into the shooter's own state, so slots added later by Arm are seen through this
    // context without updating it.
    context._weapons = &shooter->GetWeaponsState();
    context._turretType = turretType;
    mode = new WeaponModeType();
    // The dispersion grows with distance: 0.002 x 100 m adds 0.2 m to the allowed miss at the
    // range most tests use.
    mode->_dispersion = 0.002f;
    mode->_reloadTime = 1;
    mode->_maxRange = 1000;
  }
  // Lets go of the records, people and marks before their types, and of the types before the
  // config is cleared, all while the test's world, scene and landscape are still installed. The
  // landscape itself is destroyed after GLandscape points back to the previous one.
  void TearDown() override {
    group->GetTargetList().Clear();
    records.clear();
    // The person and the brain are tied to each other through this link, so it is undone before
    // either reference is dropped.
    gunner->SetBrain(nullptr);
    gunner = nullptr;
    shooter = nullptr;
    marks.clear();
    group = nullptr;
    unit = nullptr;
    shooterType = targetType = nullptr;
    mode = nullptr;
    muzzles.clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    Glob().config.diffSettings.Delete(Glob().config.diffSettings.Size() - 1);
    Glob().config.difficulty = previousDifficulty;
    GWorld = previousWorld;
    GScene = previousScene;
    GLandscape = previousLand;
    land.reset();
    GViewDistance = previousView;
    Glob().time = previousTime;
  }

  // A model without levels whose second radius value is radius.
  LODShapeWithShadow *Model(float radius) {
    // The vector keeps a reference for the length of the test, so the raw pointer returned stays
    // valid even when later models make the vector grow.
    models.push_back(new LODShapeWithShadow());
    models.back()->_geometrySphere = radius;
    return models.back();
  }
  Mark *NewMark(const Vector3P &at, float radius = 1) {
    marks.push_back(new Mark(targetType, Model(radius)));
    marks.back()->SetPosition(at);
    return marks.back();
  }
  // A record of a new target; listed in the gunner's group when asked.
  Record *NewRecord(const Vector3P &at, int side = 0, float radius = 1, bool listed = true) {
    // The records vector keeps the record alive whether or not it is listed. Clearing the group's
    // list therefore hides a record from the searches but leaves the test's pointer usable.
    records.push_back(new Record(NewMark(at, radius), targetType, side));
    if (listed) group->GetTargetList().Sublist(0).Add(records.back());
    return records.back();
  }
  // Appends a slot with a magazine of the type and the mode; its index.
  int Arm(const char *magazine, WeaponModeType *slotMode = nullptr) {
    // Each call gives the slot a muzzle of its own, so flags set through Muzzle touch one slot.
    // The mode is the fixture's shared one unless another is passed: changing mode->_maxRange
    // affects the slots that share it. The magazine holds 100 rounds, not the 400 of its type.
    WeaponsState &state = shooter->GetWeaponsState();
    Ref<MuzzleType> muzzle = new MuzzleType();
    muzzles.push_back(muzzle);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    loaded->SetAmmo(100);
    return entitytest::AddSlot(state, loaded, muzzle, slotMode ? slotMode : mode.GetRef());
  }
  MuzzleType &Muzzle(int slot) { return *shooter->GetWeaponsState()._magazineSlots[slot]._muzzle; }

  // Members are destroyed in reverse order, so the engine and the cache scope, declared first,
  // outlive the models, marks and records further down. Keep new members that hold shapes below
  // them.
  banktest::DummyEngineScope engine;
  // The models the tests let go leave the shape bank's cache.
  modelcache::ModelCacheScope cache;
  entitytest::EntityLines lines;
  OpenWorld world;
  CameraScene scene;
  std::unique_ptr<OpenLandscape> land;
  Ref<AimType> shooterType, targetType;
  Ref<Shooter> shooter;
  Ref<AIBrain> unit;
  Ref<AIGroup> group;
  Ref<Person> gunner;
  // A turret type is needed for the ballistics tests, where solving with a null one fails.
  Ref<TurretType> turretType = new TurretType();
  TurretContext context;
  Ref<WeaponModeType> mode;
  std::vector<Ref<MuzzleType>> muzzles;
  std::vector<Ref<LODShapeWithShadow>> models;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;

private:
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  Landscape *previousLand = nullptr;
  float previousView = 0;
  int32_t previousTime = 0;
  int32_t previousDifficulty = 0;
};

// ---- GetAimed ----

TEST_F(AimingTest, AnUnguidedRoundIsAimedWhenThePredictedImpactLiesWithinTheAllowedMiss) {
  // The numbers below rest on a flight of 100 / 500 = 0.2 s, and on an aiming size of a quarter of
  // the second radius: 0.5 for 2, 0.175 for 0.7 and 2 for 8. The error has to stay within that
  // size plus the dispersion over the distance.
  const int slot = Arm("Mag");
  // Aiming size 0.5 (second radius 2): allowed 0.5 + 0.002 x 100 = 0.7
  // against the drop's error 2 x 4.9033 x 0.2^2 = 0.392263979.
  Record *ahead = NewRecord({0, 0, 100}, 0, 2);
  EXPECT_EQ(shooter->GetAimed(context, slot, ahead, true), 1.0f);
  // Second radius 0.7: allowed 0.175 + 0.2 = 0.375 falls short.
  EXPECT_EQ(shooter->GetAimed(context, slot, NewRecord({0, 0, 100}, 0, 0.7f), true), 0.0f);

  // 3 m to the side: error 3.02591658 against allowed 2.20008993.
  Record *aside = NewRecord({3, 0, 100}, 0, 8);
  EXPECT_EQ(shooter->GetAimed(context, slot, aside, true), 0.0f);
  // Automatic fire with a reload time below 0.1 doubles the allowance.
  mode->_autoFire = true;
  // Doubling turns the allowed 2.2 into 4.4, which covers the error of about 3.03. The reload time
  // has to be strictly below 0.1, so setting it to 0.1 brings the refusal back.
  mode->_reloadTime = 0.05f;
  EXPECT_EQ(shooter->GetAimed(context, slot, aside, true), 1.0f);
  mode->_reloadTime = 0.1f;
  EXPECT_EQ(shooter->GetAimed(context, slot, aside, true), 0.0f);
  // So does a target faster than 10 m/s (exact: the object's own speed).
  aside->GetEntity()->SetSpeed({0, 0, 10.1f});
  EXPECT_EQ(shooter->GetAimed(context, slot, aside, true), 1.0f);
}

// The previous test refuses the same target at ability 1. Halving the ability multiplies the
// allowed miss of 2.2 by 2.5, so a less able commander accepts a shot that an able one would not.
TEST_F(AimingTest, TheCommandersAbilityWidensTheAllowedMiss) {
  const int slot = Arm("Mag");
  Record *aside = NewRecord({3, 0, 100}, 0, 8);
  // Ability 1/0.5 = 2: k = 2.5, allowed 5.5 covers 3.03.
  unit->SetAbility(0.5f);
  EXPECT_EQ(shooter->GetAimed(context, slot, aside, true), 1.0f);
}

TEST_F(AimingTest, NotExactTheLeadTakesTheRecordsSpeed) {
  const int slot = Arm("Mag");
  // 3 m to the side, error about 3.03 against allowed 2.2 at rest. The
  // record moves at 10.1 m/s (its entity stands): only a lead with the
  // record's speed doubles the allowance.
  Record *aside = NewRecord({3, 0, 100}, 0, 8);
  aside->velocity = {0, 0, 10.1f};
  struct Case {
    int alert;
    bool exact;
    float answer;
  };
  // Alerted, the aim data aim at the last visible position with no speed;
  // the lead still takes the record's. Exact: the entity's own speed.
  for (const Case &c : {Case{0, false, 1.0f}, Case{2, false, 1.0f}, Case{0, true, 0.0f}, Case{2, true, 0.0f}}) {
    // The alert level stays on the shooter, so each case sets it afresh. With exact the entity's
    // speed of zero counts, and the record's 10.1 m/s changes nothing.
    shooter->SetAlertLevel(c.alert);
    EXPECT_FLOAT_EQ(shooter->GetAimed(context, slot, aside, c.exact), c.answer) << c.alert << " " << c.exact;
  }
  // The control run: with the record at rest, both alert levels refuse the shot, so the earlier
  // answers of 1 came from its speed alone.
  aside->velocity = {0, 0, 0};
  for (int alert : {0, 2}) {
    shooter->SetAlertLevel(alert);
    EXPECT_EQ(shooter->GetAimed(context, slot, aside, false), 0.0f) << alert;
  }
}

TEST_F(AimingTest, EarlyAnswersOfTheAimTest) {
  const int slot = Arm("Mag");
  // The magazine names no ammunition. Such a slot answers 1 even without a gunner, as the last
  // check of this test shows, so that case is decided before the gunner is looked at.
  const int bare = Arm("MagBare");
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  EXPECT_EQ(shooter->GetAimed(context, 5, record, true), 0.0f);
  EXPECT_EQ(shooter->GetAimed(context, slot, nullptr, true), 0.0f);
  EXPECT_EQ(shooter->GetAimed(context, bare, record, true), 1.0f);
  // This has to be the newest record: erasing the last mark removes the fixture's reference to its
  // entity. The record still has a stored position, yet the aim test answers 0 once the entity is
  // gone.
  Record *gone = NewRecord({0, 0, 100});
  // The record's entity goes.
  marks.erase(marks.end() - 1);
  EXPECT_EQ(shooter->GetAimed(context, slot, gone, true), 0.0f);
  record->known = false;
  EXPECT_EQ(shooter->GetAimed(context, slot, record, true), 0.0f);
  record->known = true;
  gunner->SetBrain(nullptr);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, true), 0.0f);
  gunner->SetBrain(unit);
  // Between the failures the valid set-up is checked again, so each 0 is due to the one condition
  // just broken and not to something left over.
  EXPECT_EQ(shooter->GetAimed(context, slot, record, true), 1.0f);
  // A dead unit knows nothing; a holder without a gunner aims nothing.
  unit->SetLifeState(LifeDead);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, true), 0.0f);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 0.0f);
  unit->SetLifeState(LifeAlive);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 1.0f);
  TurretContext unmanned = context;
  unmanned._gunner = nullptr;
  EXPECT_EQ(shooter->GetAimed(unmanned, slot, record, true), 0.0f);
  EXPECT_EQ(shooter->GetAimed(unmanned, bare, record, true), 1.0f);
}

TEST_F(AimingTest, NotExactTheTargetMustBeSeenOrTheSuppressiveIntervalPassed) {
  const int slot = Arm("Mag");
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  // Seen now: the aim factor 0.7 + 0.3 x the visibility 1.
  EXPECT_FLOAT_EQ(shooter->GetAimed(context, slot, record, false), 1.0f);
  // Exactly 5000 ms since the last sight still counts as seen; one millisecond more, in the next
  // step, does not.
  record->SetLastSeen(AimNow - 5000);
  EXPECT_FLOAT_EQ(shooter->GetAimed(context, slot, record, false), 1.0f);
  record->SetLastSeen(AimNow - 5001);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 0.0f);
  record->SetLastSeen(AimNow);
  record->accurate = false;
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 0.0f);

  // Suppressive fire passes over both tests; with 115 rounds of bullets the
  // interval is 15 - 95 x 0.115384616 = 4.04 s.
  shooter->SetSuppressiveFire(EntityAIFull::SuppressiveFireYes);
  // About 4.04 s must pass between suppressive shots with this many rounds: 3 s after the last
  // shot is refused and 5 s is accepted. The record was last seen 60 s ago, which would fail
  // without suppressive fire.
  shooter->GetWeaponsState()._magazines[0]->SetAmmo(115);
  record->SetLastSeen(AimNow - 60000);
  WeaponsState &state = shooter->GetWeaponsState();
  state._lastShotTime = Time(AimNow - 3000);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 0.0f);
  state._lastShotTime = Time(AimNow - 5000);
  EXPECT_FLOAT_EQ(shooter->GetAimed(context, slot, record, false), 1.0f);

  // Alerted, a target out of sight since 100 s, 400 s ago: never.
  Glob().time = 500000;
  record->SetLastSeen(500000);
  land->sight = 0;
  // The last shot now lies 500 s back, so the suppressive interval has long passed and can't be
  // the reason for the 0. The sight of zero is what remains for an alerted shooter.
  state._lastShotTime = Time(0);
  shooter->SetAlertLevel(2);
  EXPECT_EQ(shooter->GetAimed(context, slot, record, false), 0.0f);
}

TEST_F(AimingTest, AGuidedRoundIsAimedByTheTurnOfTheWeaponTowardsTheTarget) {
  const int slot = Arm("MagGuided");
  // For a guided round 25 m and 30 m both answer 0 although the weapon points straight at the
  // target, while 100 m answers 1. The near limit thus includes 30 m itself.
  EXPECT_EQ(shooter->GetAimed(context, slot, NewRecord({0, 0, 25}), true), 0.0f);
  EXPECT_EQ(shooter->GetAimed(context, slot, NewRecord({0, 0, 30}), true), 0.0f);
  Record *far = NewRecord({0, 0, 100});
  EXPECT_FLOAT_EQ(shooter->GetAimed(context, slot, far, true), 1.0f);
  shooter->weaponDirection = Vector3P(std::sin(10 * Degree), 0, std::cos(10 * Degree));
  EXPECT_NEAR(shooter->GetAimed(context, slot, far, true), 0.544231892f, 2e-6f);
  // Not exact, the same turn times the aim factor of an unseen target.
  land->sight = 0;
  // The hidden target gives the factor 0.7 + 0.3 x 0 = 0.7, hence 0.5442 x 0.7 = 0.381. At 15
  // degrees the turn alone already brings the answer to 0.
  EXPECT_NEAR(shooter->GetAimed(context, slot, far, false), 0.544231892f * 0.7f, 2e-6f);
  shooter->weaponDirection = Vector3P(std::sin(15 * Degree), 0, std::cos(15 * Degree));
  EXPECT_EQ(shooter->GetAimed(context, slot, far, true), 0.0f);
}

// ---- aiming up, bursts and auto-aim ----

TEST_F(AimingTest, AimUpHandsTheRaisedDirectionToTheDirectAim) {
  const int slot = Arm("Mag");
  shooter->GetWeaponsState()._currentWeapon = slot;
  EXPECT_FALSE(shooter->AimUp(context));
  EXPECT_EQ(shooter->aimDirectCalls, 1);
  EXPECT_EQ(shooter->aimDirectWeapon, slot);
  // The expected direction is (0, 3, 1) scaled to length 1, about 71.6 degrees above the horizon:
  // 3 / sqrt(10) = 0.948683 and 1 / sqrt(10) = 0.316228.
  ExpectNear(shooter->aimDirectDirection, Vector3P(0, 0.948683f, 0.316228f), 1e-5f);
  // Facing +x the rise keeps the heading.
  Matrix4P turned = MIdentity;
  // The entity's frame is turned while weaponDirection stays at +z. The result follows +x, so the
  // heading is taken from the frame and not from the weapon.
  turned.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  shooter->SetTransform(turned);
  shooter->AimUp(context);
  ExpectNear(shooter->aimDirectDirection, Vector3P(0.316228f, 0.948683f, 0), 1e-5f);
}

TEST_F(AimingTest, TheBurstIsFinishedOnlyWhileThePrimaryMagazineHasNone) {
  const int slot = Arm("Mag");
  WeaponsState &state = shooter->GetWeaponsState();
  // No primary turret is set yet, and without one the burst counts as finished.
  EXPECT_TRUE(shooter->IsBurstFinished());
  shooter->primary = &context;
  state._currentWeapon = slot;
  state._magazines[0]->_burstLeft = 2;
  EXPECT_FALSE(shooter->IsBurstFinished());
  state._magazines[0]->_burstLeft = 0;
  EXPECT_TRUE(shooter->IsBurstFinished());
  // Two rounds of the burst are left again, so the answers that follow come from the invalid slot
  // index and not from an empty burst.
  state._magazines[0]->_burstLeft = 2;
  state._currentWeapon = -1;
  EXPECT_TRUE(shooter->IsBurstFinished());
  // A current slot beyond the slots counts as none.
  state._currentWeapon = 7;
  EXPECT_TRUE(shooter->IsBurstFinished());
}

TEST_F(AimingTest, AutoAimFollowsTheMuzzleAndHoldsForABadSlot) {
  const int slot = Arm("Mag");
  EXPECT_FALSE(shooter->GetAutoAim(context, slot));
  Muzzle(slot)._autoAimEnabled = true;
  EXPECT_TRUE(shooter->GetAutoAim(context, slot));
  // The flag is cleared first, so the true for the indexes 3 and -1 can't come from the muzzle. An
  // invalid slot answers true.
  Muzzle(slot)._autoAimEnabled = false;
  EXPECT_TRUE(shooter->GetAutoAim(context, 3));
  EXPECT_TRUE(shooter->GetAutoAim(context, -1));
}

// ---- aim targets ----

TEST_F(AimingTest, FindAimTargetTakesTheNearestEnemyOrUnknownNearTheLine) {
  const int slot = Arm("Mag");
  // Lies 2 m off the line with a size of 1 m. The three records after it are each left out for one
  // reason: side, being behind the shooter, or distance from the line.
  Record *enemy = NewRecord({2, 0, 100});
  NewRecord({0.5f, 0, 50}, 1);  // friendly
  NewRecord({0, 0, -50});       // behind
  NewRecord({10, 0, 100});      // d - s = 9 > 5
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 1, false), enemy);
  // Plain arithmetic that documents the angle: 2 m off at a distance of 100.02 m, less the
  // target's size, leaves about 0.01 rad, far inside the limit of 10 degrees.
  EXPECT_FLOAT_EQ(std::atan2(2.0f, 100.019997f) - std::atan2(1.0f, 100.019997f), 0.00999566913f);
  EXPECT_EQ(world.lastMargin, 0.15f);
  // At 200 m this record is farther away than the enemy at 100 m but 1 m off the line instead of 2
  // m, and it wins. Candidates are ranked by their distance from the line, not by range.
  Record *unknown = NewRecord({1, 0, 200}, EntityAI::SideUnknown);
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 1, false), unknown);
  // At equal d the later record wins.
  Record *twin = NewRecord({1, 0, 300}, EntityAI::SideUnknown);
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 1, false), twin);
}

TEST_F(AimingTest, FindAimTargetRejectsTheEntityTheDeadAndWhatItCannotDamageOrSee) {
  const int slot = Arm("Mag");
  const auto find = [&] { return shooter->FindAimTarget(context, slot, VForward, 1, false); };
  // The angle: 3 m off at 20 m misses by 5.6 degrees beyond the size,
  // within 10 degrees at scale 1 but not within 5 at scale 0.5.
  Record *near = NewRecord({3, 0, 20});
  EXPECT_EQ(find(), near);
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 0.5f, false), nullptr);
  // The cast is valid because NewRecord builds its entities as Mark.
  static_cast<Mark *>(near->GetEntity())->SetDead(true);
  EXPECT_EQ(find(), nullptr);
  // A record of the shooter itself, added by hand since NewRecord makes a new mark each time. The
  // mark from before is dead, so a null answer shows that the shooter never picks itself.
  Record *self = new Record(shooter, shooterType, 0);
  records.push_back(self);
  group->GetTargetList().Sublist(0).Add(self);
  shooter->SetPosition({0, 0, 0});
  EXPECT_EQ(find(), nullptr);

  Record *enemy = NewRecord({0, 0, 100});
  EXPECT_EQ(find(), enemy);
  // The target at 100 m now lies beyond the weapon mode's range. The value is put back before the
  // visibility cases so that they are judged on their own.
  mode->_maxRange = 50;
  EXPECT_EQ(find(), nullptr);
  mode->_maxRange = 1000;
  // A visibility of 0.09 is too low. The world's and the landscape's answers are lowered in turn,
  // with the other at 1, so that either one alone is seen to reject the target.
  world.sight = 0.09f;
  EXPECT_EQ(find(), nullptr);
  world.sight = 1;
  land->sight = 0.09f;
  Glob().time += 1000;
  EXPECT_EQ(find(), nullptr);
}

TEST_F(AimingTest, CheckLinesDropsTargetsTooSmallOnTheScreen) {
  const int slot = Arm("Mag");
  // Radius 2 at 100 m: 1 x fov x 2 against 100 x 0.020833334 = 2.083.
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 1, true), nullptr);
  Camera camera;
  // The camera's 1.1 raises the target's size on the screen to 1 x 1.1 x 2 = 2.2, just above the
  // needed 2.083. Without a camera it was 2 and the target was dropped.
  camera.SetPerspective(1, 1000, 1.1f, 1.1f, 1000, 1000, 1000);
  scene.camera = &camera;
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 1, true), record);
  // Near the view distance the fade takes it away again.
  Record *far = NewRecord({0, 0, 900}, 0, 2);
  // The list is emptied so that the visible record at 100 m can't be the answer; the fixture's
  // vector still holds both records.
  group->GetTargetList().Clear();
  group->GetTargetList().Sublist(0).Add(far);
  EXPECT_EQ(shooter->FindAimTarget(context, slot, VForward, 100, true), nullptr);
  // The camera is a local variable, so the scene must let go of it before the test returns.
  scene.camera = nullptr;
}

TEST_F(AimingTest, FindTargetInDirectionKeepsRecordsWithin20DegreesThatAcceptTheAction) {
  const int slot = Arm("Mag");
  // Puts a point 100 m from the shooter, turned by the given angle from +z towards +x. Only the
  // angle then differs between the records.
  const auto at = [](float degrees) {
    return Vector3P(100 * std::sin(degrees * Degree), 0, 100 * std::cos(degrees * Degree));
  };
  Record *wide = NewRecord(at(21));
  static_cast<Mark *>(wide->GetEntity())->accepted = 5;
  EXPECT_EQ(shooter->FindTargetInDirection(context, slot, VForward, 5), nullptr);
  // This record is on the shooter's own side and is still found, so the search goes by the
  // accepted action and not by enmity.
  Record *edge = NewRecord(at(19.9f), 1);
  static_cast<Mark *>(edge->GetEntity())->accepted = 5;
  EXPECT_EQ(shooter->FindTargetInDirection(context, slot, VForward, 5), edge);
  EXPECT_EQ(shooter->FindTargetInDirection(context, slot, VForward, 6), nullptr);
  Record *closer = NewRecord(at(5));
  static_cast<Mark *>(closer->GetEntity())->accepted = 5;
  // Both records are within the limit and accept the action; the one 5 degrees off wins over the
  // one at 19.9.
  EXPECT_EQ(shooter->FindTargetInDirection(context, slot, VForward, 5), closer);
  world.sight = 0.05f;
  EXPECT_EQ(shooter->FindTargetInDirection(context, slot, VForward, 5), nullptr);
}

TEST_F(AimingTest, TheCursorQualityFallsToHalfOutsideTheToleranceAngle) {
  const int slot = Arm("Mag");
  Camera camera;
  camera.SetPerspective(1, 1000, 1.1f, 1.1f, 1000, 1000, 1000);
  scene.camera = &camera;
  // Takes radians, unlike the helper of the previous test. Only the requested direction moves; the
  // weapon keeps pointing at +z, so the aim test itself stays at 1.
  const auto off = [](float angle) { return Vector3P(std::sin(angle), 0, std::cos(angle)); };
  EXPECT_EQ(shooter->GetCursorAimQuality(context, slot, VForward), 0.0f);
  // Second radius 2 at 100 m: limit 0.3 / 100 = 0.003 rad.
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  ASSERT_EQ(shooter->GetAimed(context, slot, record, true), 1.0f);
  // Half the limit costs half of the possible loss: 1 - 0.5 x 0.0015 / 0.003 = 0.75. Beyond the
  // limit the factor stays at 0.5 rather than falling further.
  EXPECT_NEAR(shooter->GetCursorAimQuality(context, slot, off(0.0015f)), 0.75f, 1e-4f);
  EXPECT_EQ(shooter->GetCursorAimQuality(context, slot, off(0.004f)), 0.5f);
  // Without an aim position the quality is the aim test's alone.
  shooter->aimPositionKnown = false;
  EXPECT_EQ(shooter->GetCursorAimQuality(context, slot, off(0.004f)), 1.0f);
  scene.camera = nullptr;
}

// ---- cartridges ----

TEST_F(AimingTest, TheCartridgeLeavesFromItsMemoryPointWithThreeTimesTheirDifference) {
  // The memory level holds the two ejection points, and the muzzle refers to them by index.
  // Auto-centering is switched off and the bounding center set to zero, so model coordinates equal
  // the numbers written here.
  p3dwriter::Level memory;
  memory.points = {{0.1f, 0, 0}, {0.2f, 0.1f, 0}};
  memory.resolution = 1e15f;
  p3dwriter::Level geometry = boxmodels::Box(1, 1e13f);
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(1, 1, false), geometry, memory});
  model->_boundingCenter = Vector3P(0, 0, 0);
  Ref<Shooter> holder = new Shooter(shooterType, model);
  // The slot belongs to the fixture's shooter and is reached through the context, while the holder
  // supplies the model and the frame. The function must therefore read the slot from context and
  // not from the holder's own weapons.
  const int slot = Arm("Mag");
  context._weapons = &shooter->GetWeaponsState();
  Matrix4P transform;
  Vector3P velocity;
  // Without the points: identity, zero, false.
  EXPECT_FALSE(holder->GetCartridgeEject(context, slot, transform, velocity));
  ExpectNear(velocity, VZero, 1e-6f);
  ExpectNear(transform.Position(), VZero, 1e-6f);
  Muzzle(slot)._model.cartridgeOutPosIndex = 0;
  Muzzle(slot)._model.cartridgeOutEndIndex = 1;
  EXPECT_FALSE(holder->GetCartridgeEject(context, 4, transform, velocity));
  ASSERT_TRUE(holder->GetCartridgeEject(context, slot, transform, velocity));
  // The points differ by (0.1, 0.1, 0), and three times that is the velocity. The position is that
  // of the first point.
  ExpectNear(velocity, Vector3P(0.3f, 0.3f, 0), 1e-6f);
  ExpectNear(transform.Position(), Vector3P(0.1f, 0, 0), 1e-6f);
  ExpectNear(transform.Direction(), VForward, 1e-6f);
  // Moved and turned, both follow the frame.
  Matrix4P frame = MIdentity;
  // Facing +x, the model's x axis turns to -z: the first point (0.1, 0, 0) becomes (0, 0, -0.1)
  // and is then moved by 10 along x. The velocity is turned as well but must not receive the move.
  frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  frame.SetPosition(Vector3P(10, 0, 0));
  holder->SetTransform(frame);
  ASSERT_TRUE(holder->GetCartridgeEject(context, slot, transform, velocity));
  ExpectNear(transform.Position(), Vector3P(10, 0, -0.1f), 1e-6f);
  ExpectNear(velocity, Vector3P(0, 0.3f, -0.3f), 1e-6f);
  holder = nullptr;
}

// ---- geometry ----

TEST(AimingGeometryTest, DistanceToASegmentAndTheTimeOfClosestApproach) {
  // An infinite upper bound turns the segment into a ray. For the point (3, 1, 0) the foot lies at
  // t = 1.5: clamped to 1 it gives sqrt(2), unclamped it gives 1. The point at x = -1 is clamped
  // to t = 0.
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Vector3P point;
    float tMax;
    float distance;
  } cases[] = {{{1, 1, 0}, 1, 1}, {{3, 1, 0}, 1, std::sqrt(2.0f)}, {{3, 1, 0}, inf, 1}, {{-1, 0, 0}, inf, 1}};
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(DistancePointToSegment(c.point, VZero, {2, 0, 0}, 0, c.tMax), c.distance);
  // Both ends are equal, so there is no direction to project on. The answer is the distance to
  // that one point: the difference (2, 3, -1) gives sqrt(14).
  EXPECT_FLOAT_EQ(DistancePointToSegment({3, 4, 0}, {1, 1, 1}, {1, 1, 1}, 0, 1), std::sqrt(14.0f));
  // The gap of 10 closes at 2 per second, hence 5. With equal velocities, in the next check, the
  // gap never changes and the answer is 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(ClosestApproachParameter(VZero, {1, 0, 0}, {10, 0, 0}, {-1, 0, 0}), 5.0f);
  EXPECT_EQ(ClosestApproachParameter(VZero, {1, 0, 0}, {10, 0, 0}, {1, 0, 0}), 0.0f);
}

// ---- ballistics ----

class BallisticsTest : public AimingTest {
protected:
  // A ballistics slot with the magazine, selected.
  int Computer(const char *magazine) {
    // Solve takes no slot and works on the current weapon, so the new slot has to be selected as
    // well as marked. A second call adds another slot and moves the selection to it.
    const int slot = Arm(magazine);
    Muzzle(slot)._ballisticsComputer = 1;
    shooter->GetWeaponsState()._currentWeapon = slot;
    return slot;
  }
  BallisticsSolution solution;
};

TEST_F(BallisticsTest, ALevelShotAt100mIsSolved) {
  Computer("MagLob");
  Record *record = NewRecord({0, 0, 100});
  ASSERT_TRUE(solution.Solve(shooter, context, record));
  EXPECT_EQ(solution._state, BallisticsSolution::Solved);
  // The expected values match ten steps of 0.1 s in which the round moves before gravity is added:
  // 9.8066 x 0.01 x 45 = 4.413 of drop, where the closed formula gives 4.903. Changing the step
  // length or the order inside a step changes these numbers.
  EXPECT_FLOAT_EQ(solution._flightTime, 1.00000012f);
  ExpectNear(solution._aimOffset, Vector3P(0, -4.41297007f, 100), 2e-5f);
  Matrix3P expected;
  expected.SetDirectionAndUp(solution._aimOffset, VUp);
  ExpectNear(solution.GetAimOrientation().Direction(), expected.Direction(), 1e-6f);
  // A crossing target is led by its speed times the flight time.
  record->velocity = Vector3P(5, 0, 0);
  ASSERT_TRUE(solution.Solve(shooter, context, record));
  // The offset carries the lead with a negative sign, 5 m/s x 1 s giving -5, just as the drop
  // appears as a negative height.
  EXPECT_NEAR(solution._aimOffset.X(), -5.0f, 1e-4f);
}

TEST_F(BallisticsTest, NoSolutionWhenTooSteepOrOutlivedOrNeverReached) {
  Computer("MagLob");
  // 1000 m: height ratio 0.485426486.
  EXPECT_FALSE(solution.Solve(shooter, context, NewRecord({0, 0, 1000})));
  EXPECT_EQ(solution._state, BallisticsSolution::NoSolution);
  // Without a solution the orientation is the identity, so a caller that ignores the result still
  // gets a valid direction.
  EXPECT_EQ(solution.GetAimOrientation().Direction(), M3Identity.Direction());

  BallisticsSolution shortLived;
  // This round lives 0.5 s but needs 1 s to reach the target.
  Computer("MagLobShort");
  EXPECT_FALSE(shortLived.Solve(shooter, context, NewRecord({0, 0, 100})));
  EXPECT_EQ(shortLived._state, BallisticsSolution::NoSolution);

  // Receding faster than the round, with no time limit: the step bound ends it.
  BallisticsSolution forever;
  Computer("MagLobForever");
  Record *fleeing = NewRecord({0, 0, 100});
  // The round flies at 100 m/s, so the gap grows by 50 m every second and no flight time can reach
  // the target.
  fleeing->velocity = Vector3P(0, 0, 150);
  EXPECT_FALSE(forever.Solve(shooter, context, fleeing));
  EXPECT_EQ(forever._state, BallisticsSolution::NoSolution);
}

// NotPossible means that a precondition failed before any flight was computed, as opposed to
// NoSolution, where the computation found none. Each step breaks one precondition and repairs it
// before the next.
TEST_F(BallisticsTest, InitFailuresMakeTheSolutionImpossible) {
  const int slot = Computer("MagLob");
  Record *record = NewRecord({0, 0, 100});
  EXPECT_FALSE(solution.Solve(shooter, context, nullptr));
  EXPECT_EQ(solution._state, BallisticsSolution::NotPossible);
  EXPECT_EQ(solution.GetAimOrientation().Direction(), M3Identity.Direction());
  Muzzle(slot)._ballisticsComputer = 0;
  EXPECT_FALSE(solution.Solve(shooter, context, record));
  EXPECT_EQ(solution._state, BallisticsSolution::NotPossible);
  Muzzle(slot)._ballisticsComputer = 1;
  record->known = false;
  EXPECT_FALSE(solution.Solve(shooter, context, record));
  EXPECT_EQ(solution._state, BallisticsSolution::NotPossible);
  record->known = true;
  TurretContext noTurret = context;
  noTurret._turretType = nullptr;
  EXPECT_FALSE(solution.Solve(shooter, noTurret, record));
  WeaponsState empty;
  TurretContext noSlots = context;
  noSlots._weapons = &empty;
  EXPECT_FALSE(solution.Solve(shooter, noSlots, record));
  EXPECT_EQ(solution._state, BallisticsSolution::NotPossible);
  // The same solution object succeeds after the failures, so a failed attempt leaves nothing
  // behind that blocks a later one.
  EXPECT_TRUE(solution.Solve(shooter, context, record));
}

TEST_F(BallisticsTest, ACurrentSlotOutsideTheStateUsesSlotZero) {
  // Slot 0 is the one with the ballistics flag; the two slots after it lack it. Init succeeding
  // for the indexes 7 and -1 shows that slot 0 was really the one consulted.
  Computer("MagLob");
  Arm("Mag");
  Arm("Mag");
  shooter->GetWeaponsState()._currentWeapon = 7;
  ASSERT_TRUE(solution.Init(shooter, context, NewRecord({0, 0, 100})));
  EXPECT_EQ(solution._weapon, 0);
  shooter->GetWeaponsState()._currentWeapon = -1;
  ASSERT_TRUE(solution.Init(shooter, context, records.back()));
  EXPECT_EQ(solution._weapon, 0);
}


// ---- the aim pair and aim assistance ----

// Aims through AimWeapon only.
class PlainAimer : public EntityAIFull {
public:
  PlainAimer(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  bool AimWeapon(const TurretContext &, int weapon, const Vector3P &direction) override {
    ++calls;
    lastWeapon = weapon;
    return true;
  }
  int calls = 0, lastWeapon = -1;
};

TEST_F(AimingTest, TheAimPairAimsThroughTheOneImplementedAndAnswersFalseWithNeither) {
  Ref<PlainAimer> aimer = new PlainAimer(shooterType);
  // The direct aim isn't overridden here, so the base's version has to arrive at AimWeapon.
  // Together with the next call this gives two calls, the last with weapon 3.
  EXPECT_TRUE(aimer->AimWeaponDirect(context, 2, VForward));
  EXPECT_TRUE(aimer->AimWeapon(context, 3, VForward));
  EXPECT_EQ(aimer->calls, 2);
  EXPECT_EQ(aimer->lastWeapon, 3);
  // Neither implemented: each default would call the other without end.
  Ref<EntityAIFull> plain = new EntityAIFull(nullptr, shooterType, CreateObjectId{});
  EXPECT_FALSE(plain->AimWeapon(context, 0, VForward));
  EXPECT_FALSE(plain->AimWeaponDirect(context, 0, VForward));
  // The guard is let go: the pair still works the next time.
  EXPECT_TRUE(aimer->AimWeaponDirect(context, 1, VForward));
  EXPECT_EQ(aimer->calls, 3);
}

// Sets up everything an assisted aim needs: a current slot with auto-aim enabled, the difficulty
// option on, the internal camera view and a camera for the size check. Each test then spoils or
// varies one of these.
class AssistTest : public AimingTest {
protected:
  void SetUp() override {
    // The base goes first: Arm needs its config and shooter, and SetAutoAim writes to the
    // difficulty it has selected.
    AimingTest::SetUp();
    slot = Arm("Mag");
    Muzzle(slot)._autoAimEnabled = true;
    shooter->GetWeaponsState()._currentWeapon = slot;
    SetAutoAim(true);
    world.cameraTypeBlended = World::CamInternal;
    // The target is big enough on the screen for the line checks.
    camera.SetPerspective(1, 1000, 1.1f, 1.1f, 1000, 1000, 1000);
    scene.camera = &camera;
  }
  void TearDown() override {
    scene.camera = nullptr;
    // Must run before the base's TearDown, which deletes the test's difficulty and selects the
    // previous one; afterwards this would write to an entry that isn't the test's.
    SetAutoAim(false);
    AimingTest::TearDown();
  }
  static void SetAutoAim(bool on) {
    Glob().config.diffSettings[Glob().config.difficulty].options[DTAutoAim] = on;
  }
  static Vector3P Off(float radians) { return Vector3P(std::sin(radians), 0, std::cos(radians)); }

  int slot = -1;
  Camera camera;
};

TEST_F(AssistTest, ARequestWithinTheToleranceIsUsedUnchangedAndTheTargetKept) {
  // Second radius 2 at 100 m: L = 0.15 x 2 / 100 = 0.003.
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  const Vector3P request = Off(0.002f);
  shooter->AimWeaponAssisted(context, slot, request);
  EXPECT_EQ(shooter->aimCalls, 1);
  EXPECT_EQ(shooter->aimDirectCalls, 0);
  // Exact equality is meant: inside the cone the request is handed on as it is, not rebuilt from
  // angles.
  EXPECT_EQ(shooter->aimDirection, request);
  EXPECT_EQ(shooter->GetAutoAimTarget(), record);
}

TEST_F(AssistTest, ARequestOutsideTheToleranceEndsOnTheConesEdge) {
  Record *record = NewRecord({0, 0, 100}, 0, 2);
  shooter->AimWeaponAssisted(context, slot, Off(0.01f));
  ASSERT_EQ(shooter->aimCalls, 1);
  const Vector3P aim = shooter->aimDirection;
  // L from the target line, towards the request (+x), not on the line.
  EXPECT_NEAR(std::atan2(aim.X(), aim.Z()), 0.003f, 1e-6f);
  EXPECT_GT(aim.X(), 0.0f);
  EXPECT_FLOAT_EQ(aim.Y(), 0.0f);
  EXPECT_EQ(shooter->GetAutoAimTarget(), record);
}

TEST_F(AssistTest, WithoutAssistanceTheDirectAimTakesTheExactDirection) {
  const Vector3P request = Off(0.002f);
  struct Case {
    const char *name;
    std::function<void()> set, reset;
  };
  TurretContext noGunner = context;
  noGunner._gunner = nullptr;
  // Lets a case exchange the whole context, since the one without a gunner can't be made by
  // changing a global setting.
  const TurretContext *used = &context;
  const std::vector<Case> cases = {
      {"AutoAim off", [] { SetAutoAim(false); }, [] { SetAutoAim(true); }},
      {"gunner view", [&] { world.cameraTypeBlended = World::CamGunner; },
       [&] { world.cameraTypeBlended = World::CamInternal; }},
      {"no gunner brain", [&] { used = &noGunner; }, [&] { used = &context; }},
      {"no target", [&] { group->GetTargetList().Clear(); }, [] {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The list is empty in the first round and is filled once; the following cases reuse that
    // record. The case that clears the list would be refilled here if others came after it.
    if (group->GetTargetList().Sublist(0).Size() == 0) NewRecord({0, 0, 100}, 0, 2);
    // A first assisted aim sets the target; the case's aim clears it.
    shooter->AimWeaponAssisted(context, slot, request);
    ASSERT_NE(shooter->GetAutoAimTarget(), nullptr);
    shooter->aimCalls = shooter->aimDirectCalls = 0;
    c.set();
    shooter->AimWeaponAssisted(*used, slot, request);
    // Undone right after the call and before the checks, so that the next case starts from a
    // working assistance.
    c.reset();
    EXPECT_EQ(shooter->aimDirectCalls, 1);
    EXPECT_EQ(shooter->aimDirectDirection, request);
    EXPECT_EQ(shooter->aimCalls, 0);
    EXPECT_EQ(shooter->GetAutoAimTarget(), nullptr);
  }
}

TEST_F(AssistTest, ATargetWithoutAnAimDirectionIsNotAimedAt) {
  NewRecord({0, 0, 100}, 0, 2);
  // A target is found but no direction to it can be computed. Neither aim function is called in
  // that case, and no target is kept.
  shooter->aimPositionKnown = false;
  shooter->AimWeaponAssisted(context, slot, Off(0.002f));
  EXPECT_EQ(shooter->aimCalls, 0);
  EXPECT_EQ(shooter->aimDirectCalls, 0);
  EXPECT_EQ(shooter->GetAutoAimTarget(), nullptr);
}

TEST_F(AssistTest, AutoAimAnglesHelpTheHeadingAndElevation) {
  NewRecord({3, 2, 100}, 0, 2);
  // The weapon sits 10 m ahead of the entity: W = (3, 2, 90), V = (3, 2, 100).
  shooter->weaponPosition = {0, 0, 10};
  AutoAimAxis heading, elevation;
  // The value 7 can't result from these targets, so finding it afterwards proves that an axis was
  // left untouched.
  const auto reset = [&] { heading.autoAim = elevation.autoAim = 7.0f; };
  reset();
  // A zero in the fourth argument leaves both axes alone, even with a strength of 1 in the fifth.
  shooter->GetAutoAimAngles(context, heading, elevation, 0.0f, 1.0f);
  EXPECT_EQ(heading.autoAim, 7.0f);
  EXPECT_EQ(elevation.autoAim, 7.0f);

  // Without the aim direction: atan2(V.x, W.z) and atan2(V.y, W.z).
  shooter->aimPositionKnown = false;
  shooter->GetAutoAimAngles(context, heading, elevation, 1.0f, 0.6f);
  EXPECT_FLOAT_EQ(heading.autoAim, std::atan2(3.0f, 90.0f));
  EXPECT_FLOAT_EQ(elevation.autoAim, std::atan2(2.0f, 90.0f));

  // With it, plus 0.5 x strength x (needed - wanted), the wanted being +z.
  shooter->aimPositionKnown = true;
  shooter->GetAutoAimAngles(context, heading, elevation, 1.0f, 0.6f);
  // The factor 1.3 is 1 + 0.5 x 0.6, since the wanted angle is zero. For the heading, atan2(3, 90)
  // = 0.0333 becomes 0.0433.
  EXPECT_FLOAT_EQ(heading.autoAim, std::atan2(3.0f, 90.0f) * 1.3f);
  EXPECT_FLOAT_EQ(elevation.autoAim, std::atan2(2.0f, 90.0f) * 1.3f);

  // A muzzle without "autoAimEnabled" changes nothing.
  reset();
  Muzzle(slot)._autoAimEnabled = false;
  shooter->GetAutoAimAngles(context, heading, elevation, 1.0f, 0.6f);
  EXPECT_EQ(heading.autoAim, 7.0f);
  EXPECT_EQ(elevation.autoAim, 7.0f);
}

// ---- camera inside ----

TEST_F(AimingTest, CameraInsideFollowsTheCameraObjectItsKindAndTheOptics) {
  Ref<LODShapeWithShadow> optics = new LODShapeWithShadow();
  Ref<Shooter> other = new Shooter(shooterType, nullptr);
  unit->SetPerson(gunner);
  world.cameraBrain = unit;
  // One row of the table: the object the camera is on, the camera kinds it blends between and how
  // far, then whether there is an optics model and an input-blocking display, and the expected
  // answer.
  struct Case {
    Object *on;
    int from, to;
    float blend;
    bool optics, blocking, inside;
  };
  // Kind 0 counts as inside, kind 1 just with an optics model, and kind 2 not even with one. A
  // blend from 1 to 0 at 0.3 already counts as inside, and a blocking display or another camera
  // object rules it out.
  const Case cases[] = {
      {shooter, 0, 0, 1.0f, false, false, true},  {shooter, 1, 1, 1.0f, true, false, true},
      {shooter, 1, 1, 1.0f, false, false, false}, {shooter, 1, 0, 0.3f, false, false, true},
      {shooter, 0, 0, 1.0f, false, true, false},  {other, 0, 0, 1.0f, false, false, false},
      {shooter, 2, 2, 1.0f, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.blend);
    world.SetCameraOnObject(c.on);
    world._camTypeOld = c.from;
    world._camTypeNew = c.to;
    world._camTypeTransition = c.blend;
    world.SetInputBlockingDisplay(c.blocking);
    shooter->opticsModel = c.optics ? optics.GetRef() : nullptr;
    EXPECT_EQ(shooter->IsCameraInside(), c.inside);
  }
  // A rider hanging in the vehicle the camera is inside of is inside.
  world.SetCameraOnObject(shooter);
  world._camTypeOld = world._camTypeNew = 0;
  world.SetInputBlockingDisplay(false);
  Ref<Shooter> rider = new Shooter(shooterType, nullptr);
  EXPECT_FALSE(rider->IsCameraInside());
  // The rider was outside a moment ago with the same camera; hanging in the shooter is the one
  // thing that changes.
  rider->MoveOutDirect(shooter);
  EXPECT_TRUE(rider->IsCameraInside());
  // The links made by this test are undone here, as TearDown clears only the gunner's link to the
  // brain.
  world.SetCameraOnObject(nullptr);
  world.cameraBrain = nullptr;
  unit->SetPerson(nullptr);
}

// ---- exposure cost ----

// Its own weapons are its one weapon holder.
class ArmedShooter : public Shooter {
public:
  using Shooter::Shooter;
  // Visits one context in which just the weapons are filled in. The casts are needed because the
  // function takes changeable objects while this method is const, and the callback's answer is
  // passed on.
  bool ForEachTurret(ITurretFunc &func) const override {
    TurretContext own;
    own._weapons = const_cast<WeaponsState *>(&GetWeaponsState());
    return func(const_cast<ArmedShooter *>(this), own);
  }
};

TEST_F(AimingTest, ExposureCostWeighsTheCentresCellForTheTypesKind) {
  // "cost" 100, invArmor 1/200.
  Ref<AimType> exposed = new AimType(100, 200);
  Ref<Shooter> vehicle = new ArmedShooter(exposed, nullptr);
  Ref<AICenter> center = new AICenter(0);
  center->InitExposureMap(4);
  vehicle->SetCrewBrains(unit, nullptr, unit);
  center->SetExposureCell(1, 2, 120u);
  // No centre yet, then no group, then no gunner brain.
  EXPECT_EQ(vehicle->EntityAI::GetExposureCost(1, 2), 0.0f);
  group->SetCenter(center);
  // This brain was never added to a group, so no centre can be reached through it.
  Ref<AIBrain> loner = new AIBrain();
  vehicle->SetCrewBrains(loner, nullptr, loner);
  EXPECT_EQ(vehicle->EntityAI::GetExposureCost(1, 2), 0.0f);
  vehicle->SetCrewBrains(unit, nullptr, nullptr);
  EXPECT_EQ(vehicle->EntityAI::GetExposureCost(1, 2), 0.0f);
  EXPECT_EQ(vehicle->GetExposureCost(1, 2), 0.0f);
  vehicle->SetCrewBrains(unit, nullptr, unit);

  // The byte of the type's kind: 255 gives e = 1.0625 and the full cost.
  struct Case {
    int kind;
    uint32_t cell;
    float expected;
  };
  // A cell packs one byte per kind, the lowest for kind 0. A byte of 120 gives e = 120 / 240 = 0.5
  // and half the cost, while 255 gives 1.0625 and is held at the full 100. In the last row kind 1
  // reads its own empty byte.
  const Case cases[] = {
      {0, 255u, 100.0f}, {0, 120u, 50.0f}, {1, 120u << 8, 50.0f}, {2, 120u << 16, 50.0f}, {1, 120u, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " cell " << c.cell);
    exposed->SetKind(c.kind);
    center->SetExposureCell(1, 2, c.cell);
    EXPECT_NEAR(vehicle->EntityAI::GetExposureCost(1, 2), c.expected, 1e-5f);
  }

  // The AI entity: 16 times over without 50 of ammunition hit, or while
  // its gunner holds fire.
  exposed->SetKind(0);
  center->SetExposureCell(1, 2, 120u);
  // The vehicle has no weapons yet, so the plain cost of 50 is multiplied by 16. Adding a slot
  // with "Mag", whose round has a hit of 50, brings it back to 50.
  EXPECT_NEAR(vehicle->GetExposureCost(1, 2), 800.0f, 1e-3f);
  Ref<MuzzleType> muzzle = new MuzzleType();
  Ref<Magazine> loaded = new Magazine(MagazineTypes().New("Mag"));
  loaded->SetAmmo(100);
  entitytest::AddSlot(vehicle->GetWeaponsState(), loaded, muzzle, mode.GetRef());
  EXPECT_NEAR(vehicle->GetExposureCost(1, 2), 50.0f, 1e-5f);
  // The weapons are still loaded, so the cost of 800 here comes from holding fire alone.
  unit->SetSemaphore(AIBrain::SemaphoreWhite);
  EXPECT_NEAR(vehicle->GetExposureCost(1, 2), 800.0f, 1e-3f);
  unit->SetSemaphore(AIBrain::SemaphoreYellow);
  // The group belongs to the fixture and outlives this test's centre, so the link is removed
  // before the centre goes.
  group->SetCenter(nullptr);
}

} // namespace aimtest

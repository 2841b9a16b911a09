// The questions AI, UI and scripts ask of AI entities: command and skill,
// damage and life, needs, visibility and hearing, locking, sizes and
// cameras, movement along routes, segment costs, the trail, identification
// by accuracy and the small services.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/flag.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/speedEstimator.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// A type without configuration whose values the tests set.
class QueryType : public EntityAIType {
public:
  // The null config entry means nothing is read from a configuration. The values a test relies on
  // come from the setters below, which write the protected fields directly.
  QueryType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
  // Ignores its three parameters, so a square's terrain part is whatever the test last put in
  // terrainCost.
  float GetBaseCost(uint32_t, bool, bool) const override { return terrainCost; }
  // Keeps both inputs readable in the result: a value of 1 under mode 2 gives 1 * 10 + 2 = 12, so
  // a wrong value and a wrong mode show up differently.
  float GetValueForCombatMode(float value, int mode) const override { return value * 10.0f + float(mode); }
  // Tests that link types this way take the links apart again before their local types go out of
  // scope.
  void SetParent(EntityType *parent) { _parentType = parent; }
  void SetAccuracy(float accuracy) { _accuracy = accuracy; }
  void SetSide(int side) { _side = side; }
  void SetKind(int kind) { _kind = kind; }
  void SetFlag(Flag flag, bool value) { _flags[flag] = value; }
  void SetSpeeds(float maxSpeed, float limitedCoef, float brakeDistance) {
    _maxSpeed = maxSpeed;
    _limitedSpeedCoef = limitedCoef;
    _brakeDistance = brakeDistance;
  }
  void SetInvMaxSpeed(float value) { _invMaxSpeed = value; }
  void SetSenses(float camouflage, float audible) {
    _camouflage = camouflage;
    _audible = audible;
  }
  void SetFuel(float capacity, float secondary) {
    _fuelCapacity = capacity;
    _secondaryExplosion = secondary;
  }
  void SetIrScan(float factor, float minimum, float maximum) {
    _irScanToEyeFactor = factor;
    _irScanRangeMin = minimum;
    _irScanRangeMax = maximum;
  }
  void SetCameras(const Vector3P &ext, const Vector3P &group) {
    _extCameraPosition = ext;
    _groupCameraPosition = group;
  }
  // Each call makes one more texture index valid for SetTexture; after a single call that is index
  // 0 alone.
  void AddHiddenSelection() { _hiddenSelections.push_back(std::make_unique<AnimationSection>()); }
  bool NeedsSupplyStore() { return IsSupplier(); }
  float terrainCost = 1.0f;
};

// A type that is not an AI type.
class PlainType : public EntityType {};

// An entity with one weapon holder of its own and crew brains the test
// gives; its exposure cost per square the test chooses.
class QueryEntity : public EntityAIFull {
public:
  QueryEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAIFull(shape, type, CreateObjectId{}) {}
  // Offers the functor exactly one holder, the entity's own weapons, and hands back its answer.
  // The context lives on the stack, so a functor must not keep its address after the call. The
  // casts are needed because this method is const while the functor takes the entity and its
  // weapons as mutable.
  bool ForEachTurret(ITurretFunc &func) const override {
    TurretContext context;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return func(const_cast<QueryEntity *>(this), context);
  }
  // The same value for all squares; SquareCosts overrides this again where a test needs squares
  // that differ.
  float GetExposureCost(int x, int z) const override { return exposure; }
  bool IsAirborne() const override { return airborne; }
  bool IsEngineOn() const override { return engineOn; }
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }
  void SetAcceleration(const Vector3P &a) { _acceleration = a; }
  float exposure = 0.0f;
  bool airborne = false;
  bool engineOn = true;
};

// A plain AI entity with a driver brain the test gives.
class DrivenEntity : public EntityAI {
public:
  DrivenEntity(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // Null until a test assigns the driver, which stands for an entity nobody drives.
  AIBrain *DriverBrain() const override { return driver.GetRef(); }
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }
  Ref<AIBrain> driver;
};

// One round has hit 6 and a Box holds 10 of them, so a full magazine is worth 10 * 6 = 60, the
// ammunition hit the needs test expects.
constexpr const char *AmmoConfig = R"(
class CfgVehicles { class Crate { scope = 1; simulation = "thing"; AI_TYPE_KEYS; }; };
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 6; cost = 1; }; };
class CfgMagazines { class Box { count = 10; ammo = "Round"; }; };
)";

// Stops the global clock at a known time and gives each test a fresh type. The clock, the
// landscape pointer and the type banks are process-wide, so whatever a test changes there must be
// undone in TearDown or it leaks into the next test.
class EntityAIQueriesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    // In milliseconds. The times in the tests are offsets from this start: 105000, for example, is
    // five seconds later.
    Glob().time = 100000;
    type = new QueryType();
  }
  void TearDown() override {
    Glob().time = previousTime;
    // TearDown runs before the fixture's members are destroyed, so the global pointer is dropped
    // while the landscape behind it still exists and never dangles.
    GLandscape = nullptr;
    MagazineTypes().Clear();
    WeaponTypes().Clear();
    ClearTypesAndConfig();
  }
  // Entities made here have no model and share the fixture's type, so a setter called on the type
  // afterwards still changes how they answer. Many tests make the entity first and vary the type
  // in a loop.
  Ref<QueryEntity> Make() { return new QueryEntity(nullptr, type); }
  // A model of bounding radius 5.
  Ref<LODShapeWithShadow> Radius5() {
    // The cube only supplies a valid shape. Its own bounding sphere is overwritten so that the
    // size in the expected values is exactly 5.
    Ref<LODShapeWithShadow> shape = objlisttest::Cube("probe", 1.0f);
    shape->_boundingSphere = 5.0f;
    return shape;
  }
  // A flat landscape of 4 x 4 squares of 50 m.
  Landscape &Flat() {
    // Valid squares run from 0 to 3 on each axis, covering 0 to 200 m, with borders at 50, 100 and
    // 150. Coordinates in the tests are chosen against these borders.
    Landscape &land = terrain.Make(4, 4, 50.0f, [](int, int) { return 0.0f; });
    GLandscape = &land;
    return land;
  }
  int32_t previousTime = 0;
  Ref<QueryType> type;
  terraintest::TerrainLandscapeScope terrain;
  // After the landscape's scope, which keeps lines of its own.
  banktest::FrameLines lines;
};

// ---- commanding and skill ----

TEST_F(EntityAIQueriesTest, CommanderAbilityAndSkill) {
  // With no commander the answers are fixed: ability 5 and skill 0.2. The two are reciprocal, 1 /
  // 0.2 = 5, and the same holds for the brains below: skill 0.5 gives ability 2 and skill 0.25
  // gives 4.
  Ref<QueryEntity> entity = Make();
  EXPECT_EQ(entity->CommanderUnit(), nullptr);
  EXPECT_EQ(entity->CommanderGroup(), nullptr);
  EXPECT_EQ(entity->GetCommanderAbility(0), 5.0f);
  EXPECT_EQ(entity->GetCommanderSkill(0), 0.2f);
  EXPECT_EQ(entity->GetBrainAbility(nullptr, 0), 5.0f);
  EXPECT_EQ(entity->GetBrainSkill(nullptr, 0), 0.2f);

  // Without skill curves the skill is the ability.
  Ref<AIBrain> commander = new AIBrain();
  commander->SetAbility(0.5f);
  entity->SetCrewBrains(commander, nullptr, nullptr);
  EXPECT_EQ(entity->GetCommanderAbility(0), 2.0f);
  EXPECT_EQ(entity->GetCommanderSkill(0), 0.5f);
  // A skill of 0 would make the reciprocal infinite. It is raised to the smallest normal float,
  // about 1.1755e-38, whose reciprocal 8.507059e37 is still finite.
  commander->SetAbility(0.0f);
  EXPECT_EQ(entity->GetCommanderAbility(0), 8.507059e37f);
  EXPECT_EQ(entity->GetCommanderSkill(0), std::numeric_limits<float>::min());
  // A brain given is asked in place of the commander.
  Ref<AIBrain> other = new AIBrain();
  other->SetAbility(0.25f);
  EXPECT_EQ(entity->GetBrainAbility(other, 0), 4.0f);
  EXPECT_EQ(entity->GetBrainSkill(other, 0), 0.25f);
}

TEST_F(EntityAIQueriesTest, TheGroupComesFromTheCommanderThenTheDriverThenTheGunner) {
  Ref<AIGroup> groups[3] = {new AIGroup(), new AIGroup(), new AIGroup()};
  Ref<AIBrain> brains[3] = {new AIBrain(), new AIBrain(), new AIBrain()};
  // Each brain gets a group of its own, so comparing the returned pointer tells which crew member
  // was asked.
  for (int i = 0; i < 3; ++i) brains[i]->SetGroup(groups[i]);
  Ref<QueryEntity> entity = Make();
  entity->SetCrewBrains(brains[0], brains[1], brains[2]);
  EXPECT_EQ(entity->CommanderGroup(), groups[0].GetRef());
  entity->SetCrewBrains(nullptr, brains[1], brains[2]);
  EXPECT_EQ(entity->CommanderGroup(), groups[1].GetRef());
  entity->SetCrewBrains(nullptr, nullptr, brains[2]);
  EXPECT_EQ(entity->CommanderGroup(), groups[2].GetRef());
  for (Ref<AIBrain> &brain : brains) brain->SetGroup(nullptr);
}

// ---- combat and side ----

TEST_F(EntityAIQueriesTest, CombatModeOfTheDriver) {
  // With no driver the mode counts as 2, which is not combat but still goes into the type's value.
  // Combat starts at mode 3; the loop below walks 2 to 5 to cross that bound.
  Ref<QueryEntity> entity = Make();
  EXPECT_FALSE(entity->IsInCombatMode()) << "no driver";
  EXPECT_EQ(entity->GetTypeValueForCombatMode(1.0f), 10.0f + 2.0f) << "SAFE without a driver";
  Ref<AIBrain> driver = new AIBrain();
  entity->SetCrewBrains(nullptr, driver, nullptr);
  for (int mode = 2; mode <= 5; ++mode) {
    driver->SetCombatModeMajor(mode);
    EXPECT_EQ(entity->IsInCombatMode(), mode >= 3) << mode;
    EXPECT_EQ(entity->GetTypeValueForCombatMode(1.0f), 10.0f + float(mode));
  }
}

TEST_F(EntityAIQueriesTest, EffectiveTargetSide) {
  type->SetSide(1);
  Ref<QueryEntity> entity = Make();
  entity->SetSide(1);
  EXPECT_EQ(entity->GetEffectiveTargetSide(), 1);
  Ref<AIBrain> commander = new AIBrain();
  // The commander needs a person behind it here; the entity itself plays that part. Type and
  // entity both have side 1, so an answer other than 1 must come from the captive, carrier or dead
  // rule.
  commander->SetPerson(entity);
  entity->SetCrewBrains(commander, nullptr, nullptr);
  commander->SetCaptive(true);
  EXPECT_EQ(entity->GetEffectiveTargetSide(), 3) << "captive commander";
  commander->SetCaptive(false);
  EXPECT_EQ(entity->GetEffectiveTargetSide(), 1);
  // Riding in another entity, the commander is seen under its side.
  Ref<QueryEntity> carrier = Make();
  carrier->SetSide(0);
  commander->SetInVehicle(carrier);
  EXPECT_EQ(entity->GetEffectiveTargetSide(), 0);
  // The commander is still riding in the carrier of side 0 at this point, so the answer 3 shows
  // that death is decided before the carrier's side is looked at.
  entity->SetDead(true);
  EXPECT_EQ(entity->GetEffectiveTargetSide(), 3) << "dead";
}

TEST_F(EntityAIQueriesTest, GunnerBrainOfAHolderAndPassengers) {
  Ref<QueryEntity> entity = Make();
  TurretContext context;
  EXPECT_EQ(entity->GetGunnerBrain(context), nullptr);
  // The lookup goes from holder to gunner to brain, and either link may be missing. The test adds
  // them one at a time and expects null until both are there.
  Ref<Person> gunner = new Person(nullptr, type, CreateObjectId{});
  context._gunner = gunner;
  EXPECT_EQ(entity->GetGunnerBrain(context), nullptr) << "a gunner without a brain";
  Ref<AIBrain> brain = new AIBrain();
  gunner->SetUnit(brain);
  EXPECT_EQ(entity->GetGunnerBrain(context), brain.GetRef());

  EXPECT_TRUE(brain->IsPassengerOrOnFoot()) << "on foot";
  // Being in a vehicle makes the brain crew, neither passenger nor on foot. The cargo flag set
  // next turns it into a passenger although the vehicle stays the same.
  brain->SetInVehicle(entity);
  EXPECT_FALSE(brain->IsPassengerOrOnFoot()) << "crew";
  brain->SetInCargo(true);
  EXPECT_TRUE(brain->IsPassengerOrOnFoot()) << "cargo";
  EXPECT_FALSE(entity->HasCommander());
  entity->SetCrewBrains(brain, nullptr, nullptr);
  EXPECT_TRUE(entity->HasCommander());
  gunner->SetUnit(nullptr);
}

// ---- damage and life ----

TEST_F(EntityAIQueriesTest, DeathIsRecordedOnce) {
  Ref<QueryEntity> entity = Make();
  // The largest 32-bit integer stands for an entity that has not died, so comparing it with a
  // present time reads as "not yet".
  EXPECT_EQ(entity->GetTimeOfDeath().Ms(), 2147483647);
  entity->SetDamage(0.5f);
  EXPECT_FALSE(entity->IsDead());
  entity->SetDamage(1.0f);
  EXPECT_TRUE(entity->IsDead());
  EXPECT_EQ(entity->GetTimeOfDeath().Ms(), 100000);
  // The clock moves on seven seconds and the entity is destroyed a second time, which must not
  // overwrite 100000.
  Glob().time = 107000;
  entity->SetDamage(1.0f);
  EXPECT_EQ(entity->GetTimeOfDeath().Ms(), 100000) << "the earlier time stays";
  // Never later than now.
  entity->SetWhenDestroyed(Time(200000));
  EXPECT_EQ(entity->GetTimeOfDeath().Ms(), 107000);
}

TEST_F(EntityAIQueriesTest, NoHitReachesAnEntityWhoseDamageIsNotAllowed) {
  Ref<QueryEntity> entity = Make();
  DamageResult result;
  // The two hits are first shown to have an effect. Without this the zeros further down could come
  // from an entity that no hit affects anyway, and not from the flag.
  EXPECT_NE(entity->DamageByComponent(result, 0, 0.5f), 0.0f);
  EXPECT_NE(entity->DistributeHit(result, VZero, 0.5f, 1.0f), 0.0f);
  entity->SetAllowDamage(false);
  EXPECT_EQ(entity->DamageByComponent(result, 0, 0.5f), 0.0f);
  EXPECT_EQ(entity->DistributeHit(result, VZero, 0.5f, 1.0f), 0.0f);
}

TEST_F(EntityAIQueriesTest, FreezeAfterTheDelay) {
  Ref<QueryEntity> entity = Make();
  // Restarts the stillness clock at 100000, the time set in SetUp; the delay is counted from here.
  entity->OnMoved();
  EXPECT_FALSE(entity->IsStopped());
  entity->SetSpeed(Vector3P(1, 0, 2));
  Glob().time = 105000;
  entity->CheckFreeze();
  EXPECT_FALSE(entity->IsStopped()) << "exactly the delay";
  EXPECT_EQ(entity->GetSpeed().Z(), 2.0f);
  // The delay is 5000 ms and must be exceeded: 105000 - 100000 = 5000 leaves the entity moving,
  // 5001 freezes it. Freezing also zeroes the world, model and angular speed, which the checks
  // below look at one by one.
  Glob().time = 105001;
  entity->CheckFreeze();
  EXPECT_TRUE(entity->IsStopped());
  EXPECT_EQ(entity->GetSpeed().SquareSize(), 0.0f);
  EXPECT_EQ(entity->GetModelSpeed().SquareSize(), 0.0f);
  EXPECT_EQ(entity->GetAngVelocity().SquareSize(), 0.0f);
  // Moving again wakes the entity and restarts the delay from the present time, 105001.
  entity->OnMoved();
  EXPECT_FALSE(entity->IsStopped());
  EXPECT_EQ(entity->GetStillSince().Ms(), 105001);
}

// ---- needs ----

TEST_F(EntityAIQueriesTest, Needs) {
  // Must come before the loop, because the full row creates a magazine of type Box, which this
  // configuration describes.
  Use(AmmoConfig);
  struct Case {
    const char *name;
    bool full;
    bool destroyed;
    float damage, capacity, fuel, secondary, supplyFuel, supplyAmmo;
    float repair, refuel, explosion;
  };
  // A refuel need is the missing share of the tank, (100 - 25) / 100 = 0.75. It is 0 for a
  // destroyed entity with that same fuel, and 0 for a capacity of 0, where the share could not be
  // divided. A secondary explosion of 2 is returned as it stands, while -2 is worked out to 34,
  // and the loaded magazine lifts that to 35.8.
  const Case cases[] = {
      {"destroyed", false, true, 0, 100, 25, 0, 0, 0, 1, 0, 0},
      {"damage 0.3", false, false, 0.3f, 100, 25, 0, 0, 0, 0.3f, 0.75f, 0},
      {"no tank", false, false, 0, 0, 25, 0, 0, 0, 0, 0, 0},
      {"secondary 2", false, false, 0, 100, 100, 2, 50, 40, 0, 0, 2},
      {"secondary -2", false, false, 0, 100, 100, -2, 50, 40, 0, 0, 34},
      {"secondary -2, full", true, false, 0, 100, 100, -2, 50, 40, 0, 0, 35.8f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<QueryType> needs = new QueryType();
    needs->SetFuel(c.capacity, c.secondary);
    Ref<EntityAI> entity;
    // Only the row marked full needs a weapon holder, so it uses the full entity. The others use
    // the plain one, which exercises the base class answers with no ammunition to count.
    if (c.full) {
      Ref<QueryEntity> full = new QueryEntity(nullptr, needs);
      full->GiveSupply();
      Ref<Magazine> magazine = new Magazine(MagazineTypes().New("Box"));
      // Ten rounds of hit 6 make the 60 checked two lines down; the last row's explosion depends
      // on it.
      magazine->SetAmmo(10);
      full->GetWeaponsState().AddMagazine(nullptr, magazine);
      EXPECT_EQ(full->GetAmmoHit(), 60.0f);
      entity = full.GetRef();
    } else {
      Ref<DrivenEntity> plain = new DrivenEntity(needs);
      plain->GiveSupply();
      entity = plain.GetRef();
    }
    entity->SetFuel(c.fuel);
    entity->GetSupply()->SetFuelCargo(c.supplyFuel);
    entity->GetSupply()->SetAmmoCargo(c.supplyAmmo);
    if (c.destroyed) entity->SetDamage(1.0f);
    else entity->SetDamage(c.damage);
    EXPECT_NEAR(entity->NeedsRepair(), c.repair, 1e-6f);
    EXPECT_NEAR(entity->NeedsRefuel(), c.refuel, 1e-6f);
    EXPECT_NEAR(entity->GetSecondaryExplosion(), c.explosion, 1e-5f);
  }
}

// ---- visibility and hearing ----

TEST_F(EntityAIQueriesTest, VisibilityAndHearingGrowWithSpeed) {
  type->SetSenses(2.0f, 1.0f);
  Ref<LODShapeWithShadow> shape = Radius5();
  Ref<QueryEntity> entity = new QueryEntity(shape, type);
  struct Case {
    float speed;
    bool engine;
    float visible, audible;
  };
  // With camouflage 2 and size 5, speed 4 gives 2 * (3 * 4 / 5) = 4.8 for sight and 4 * 0.6 / 5 +
  // 1.5 = 1.98 for hearing. At speed 3 the tripled speed 9 is below 2 * 5, so sight stays at 2. At
  // 50 both caps hold: 2 * 8 = 16 and 4 + 1.5 = 5.5. The engine matters only while the entity
  // counts as still.
  const Case cases[] = {
      {3, true, 2, 1.86f}, {4, true, 4.8f, 1.98f}, {50, true, 16, 5.5f}, {0.5f, true, 2, 0.75f},
      {0.5f, false, 2, 0.1f}, {10, true, 12, 2.7f}, {10, false, 12, 2.7f}, {-4, true, 4.8f, 1.98f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.engine);
    entity->SetSpeed(Vector3P(0, 0, c.speed));
    entity->engineOn = c.engine;
    EXPECT_NEAR(entity->VisibleMovement(), c.visible, 1e-5f);
    EXPECT_NEAR(entity->Visible(), c.visible, 1e-5f);
    EXPECT_NEAR(entity->Audible(), c.audible, 1e-5f);
  }
  // What firing left counts when it is larger.
  entity->SetSpeed(VZero);
  // Standing still with the engine on, the entity alone would give 2 and 0.75. The larger of
  // movement and firing wins, not their sum, hence exactly 7 and 3.
  entity->SetFireVisibility(7.0f, 3.0f, 1.0f);
  EXPECT_EQ(entity->Visible(), 7.0f);
  EXPECT_EQ(entity->VisibleMovement(), 7.0f);
  EXPECT_EQ(entity->Audible(), 3.0f);
  // A plain AI entity has nothing from firing.
  Ref<DrivenEntity> plain = new DrivenEntity(type);
  EXPECT_EQ(plain->Visible(), 2.0f) << "no shape: size 0, still";
}

// The formulas of the visibility and hearing questions as the rules give
// them, over the values an entity holds; the entity's answers must be these
// bit for bit (a NaN only needs to stay a NaN).
float SensedVisibility(float camouflage, float size, float forwardSpeed) {
  const float v3 = 3.0f * std::fabs(forwardSpeed);
  // Also takes the case of size 0 at speed 0, so the division below never sees 0 / 0. For
  // camouflage 2 and size 5 the bound is a speed of 10 / 3, about 3.33.
  if (v3 <= camouflage * size) return camouflage;
  // The order of the arguments matters: std::min returns its first one when the comparison is
  // false, so a NaN speed passes through and the result is NaN, not 8 times the camouflage.
  const float result = camouflage * std::min(v3 / size, 8.0f);
  // Matters for a camouflage below 1. With 0.5, size 5 and speed 1 the tripled speed 3 is above
  // the bound of 2.5, but 0.5 * 3 / 5 = 0.3 would make a moving entity harder to see than a still
  // one, so 0.5 is returned.
  return result < camouflage ? camouflage : result;
}
float SensedAudibility(float audible, float size, float forwardSpeed, bool engineOn) {
  const float v = std::fabs(forwardSpeed);
  // An entity slower than a tenth of its size per second counts as still: up to 0.5 for size 5.
  // Size 0 at speed 0 ends here too, before the division.
  if (v <= 0.1f * size) return audible * (engineOn ? 0.75f : 0.1f);
  // Here the constant comes first in std::min, the reverse of the visibility formula. A NaN speed
  // or size therefore gives the cap of 4, and the result is 5.5 times the base value, not NaN.
  // Swapping the arguments would change that.
  return audible * (std::min(4.0f, v * 0.6f / size) + 1.5f);
}
::testing::AssertionResult SameFloat(float actual, float expected) {
  // NaN never equals itself and may carry different bits, so a pair of them is accepted before the
  // bits are compared.
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  // Stricter than ==, which would accept -0 for 0. No rounding tolerance is allowed either, so the
  // entity has to do its arithmetic with the same float results.
  if (std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " against " << expected;
}

// A plain AI entity with a model.
class ModelledEntity : public EntityAI {
public:
  // Takes a shape, unlike DrivenEntity, so the base class answers can be checked at a size other
  // than 0.
  ModelledEntity(LODShapeWithShadow *shape, EntityAIType *type) : EntityAI(shape, type, CreateObjectId{}) {}
  bool IsEngineOn() const override { return engineOn; }
  bool engineOn = true;
};

TEST_F(EntityAIQueriesTest, VisibilityAndHearingAreTheirFormulasBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Speeds on both sides of each bound of the formulas (size 5: still up to
  // 0.5, camouflage 2 up to 3.33, the visibility's cap of 8 from 13.33, the
  // hearing's cap of 4 from 33.3), and the values that are not numbers.
  const float speeds[] = {0.0f, -0.0f, 1e-30f, 0.5f, 0.50001f, 3.3333333f, 4.0f, -4.0f, 13.333333f, 13.333334f,
                          33.333332f, 33.333336f, 50.0f, inf, -inf, nan};
  struct Senses {
    float camouflage, audible;
  };
  // The camouflage of 0.5 is there for the lower clamp of the visibility, which 2 can never reach:
  // past its bound the factor is already above 2.
  const Senses senses[] = {{2.0f, 1.0f}, {0.5f, 3.0f}, {0.0f, 0.0f}, {nan, 1.0f}};
  struct Fire {
    float visibility, audibility;
  };
  const Fire fires[] = {{0.0f, 0.0f}, {7.0f, 3.0f}, {nan, nan}};
  // Radius and scale of the model; a radius below 0 stands for no model.
  struct Model {
    float radius, scale;
  };
  const Model models[] = {{5.0f, 1.0f}, {5.0f, 0.5f}, {0.0f, 1.0f}, {inf, 1.0f}, {nan, 1.0f}, {-1.0f, 1.0f}};
  for (const Model &m : models) {
    Ref<LODShapeWithShadow> shape;
    // NaN >= 0 is false, so the NaN radius has to be let through by name; otherwise that row would
    // silently run without a model and repeat the last one.
    if (m.radius >= 0.0f || std::isnan(m.radius)) {
      shape = objlisttest::Cube("probe", 1.0f);
      shape->_boundingSphere = m.radius;
    }
    Ref<QueryEntity> full = new QueryEntity(shape, type);
    Ref<ModelledEntity> plain = new ModelledEntity(shape, type);
    // The scale is part of the size: radius 5 at scale 0.5 acts as 2.5 and halves the speeds at
    // which the formulas change branch.
    full->SetScale(m.scale);
    plain->SetScale(m.scale);
    for (const Senses &k : senses)
      for (const Fire &f : fires)
        for (const float speed : speeds)
          for (const bool engine : {true, false}) {
            SCOPED_TRACE(testing::Message() << "radius " << m.radius << " scale " << m.scale << " camouflage "
                                            << k.camouflage << " audible " << k.audible << " fire "
                                            << f.visibility << " speed " << speed << " engine " << engine);
            type->SetSenses(k.camouflage, k.audible);
            full->SetFireVisibility(f.visibility, f.audibility, 1.0f);
            full->SetSpeed(Vector3P(0, 0, speed));
            plain->SetSpeed(Vector3P(0, 0, speed));
            full->engineOn = engine;
            plain->engineOn = engine;
            const float size = shape ? m.radius * full->Scale() : 0.0f;
            // The formulas take the entity's own speed along its axis, not the loop's value,
            // because turning an infinite speed into the model's frame can produce NaN (infinity
            // times 0).
            const float z = full->GetModelSpeed().Z();
            const float seen = SensedVisibility(k.camouflage, size, z);
            const float heard = SensedAudibility(k.audible, size, z, engine);
            // std::max keeps its first argument when the comparison is false. A NaN left by firing
            // is thus ignored, while a NaN from the movement formula stays, and the entity must do
            // both the same way.
            EXPECT_TRUE(SameFloat(full->Visible(), std::max(seen, f.visibility)));
            EXPECT_TRUE(SameFloat(full->VisibleMovement(), std::max(seen, f.visibility)));
            EXPECT_TRUE(SameFloat(full->Audible(), std::max(heard, f.audibility)));
            // Stops the test if the two entities disagree on their speed, since the expected
            // values below were computed from the full entity's.
            ASSERT_TRUE(SameFloat(plain->GetModelSpeed().Z(), z));
            EXPECT_TRUE(SameFloat(plain->Visible(), seen));
            EXPECT_TRUE(SameFloat(plain->Audible(), heard));
          }
  }
}

TEST_F(EntityAIQueriesTest, WithoutATypeOnlyWhatFiringLeftIsSeenAndHeard) {
  Ref<LODShapeWithShadow> shape = Radius5();
  // Constructing an entity without a type is allowed but logged, which the next line checks.
  Ref<QueryEntity> entity = new QueryEntity(shape, nullptr);
  EXPECT_TRUE(lines.Has("No type"));
  entity->SetSpeed(Vector3P(0, 0, 10));
  EXPECT_EQ(entity->Visible(), 0.0f);
  EXPECT_EQ(entity->Audible(), 0.0f);
  entity->SetFireVisibility(7.0f, 3.0f, 1.0f);
  EXPECT_EQ(entity->Visible(), 7.0f);
  EXPECT_EQ(entity->Audible(), 3.0f);
  // With no type the movement part is 0. Neither -1 nor NaN is larger than that, so both answers
  // stay at 0, and the bit comparison demands plus zero.
  entity->SetFireVisibility(-1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f);
  EXPECT_TRUE(SameFloat(entity->Visible(), 0.0f));
  EXPECT_TRUE(SameFloat(entity->Audible(), 0.0f));
}

TEST_F(EntityAIQueriesTest, InfraredScanRangeIsClamped) {
  const float previous = GViewDistance;
  // The range is the view distance times the factor, held between minimum and maximum: 1000 * 0.5
  // = 500 becomes 400, 1000 * 0.05 = 50 becomes 100, and 200 lies between. The view distance is
  // global and TearDown does not restore it, so the test does so itself.
  GViewDistance = 1000.0f;
  struct Case {
    float factor, minimum, maximum, range;
  };
  const Case cases[] = {{0.5f, 100, 400, 400}, {0.05f, 100, 400, 100}, {0.2f, 100, 400, 200}};
  for (const Case &c : cases) {
    type->SetIrScan(c.factor, c.minimum, c.maximum);
    EXPECT_EQ(type->GetIRScanRange(), c.range) << c.factor;
  }
  GViewDistance = previous;
}

TEST_F(EntityAIQueriesTest, WhoCanLockOn) {
  struct Case {
    const char *name;
    bool laserTarget, irTarget, airborne;
    bool irLock, laserLock, airLock;
    bool locked;
  };
  // The order of the rules shows in the second row: the infrared and air locks both fit, yet a
  // laser target is judged by the laser lock alone.
  const Case cases[] = {
      {"laser target, laser lock", true, false, false, false, true, false, true},
      {"laser target, no laser lock", true, true, true, true, false, true, false},
      {"laser lock without ir lock", false, true, false, false, true, false, false},
      {"laser and ir lock", false, true, false, true, true, false, true},
      {"airborne without air lock", false, true, true, false, false, false, false},
      {"airborne with air lock", false, true, true, false, false, true, true},
      {"ir lock, not an ir target", false, false, false, true, false, false, false},
      {"ir lock on an ir target", false, true, false, true, false, false, true},
      {"plain ammunition", false, false, false, false, false, false, true},
  };
  Ref<AmmoType> ammo = new AmmoType(ParamEntryPtr());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    type->SetFlag(EntityAIType::FlagLaserTarget, c.laserTarget);
    type->SetFlag(EntityAIType::FlagIrTarget, c.irTarget);
    Ref<QueryEntity> entity = Make();
    entity->airborne = c.airborne;
    ammo->irLock = c.irLock;
    ammo->laserLock = c.laserLock;
    ammo->airLock = c.airLock;
    EXPECT_EQ(entity->CanBeLockedBy(ammo), c.locked);
  }
  // Without ammunition there is nothing to lock with, so the answer is no, though ammunition with
  // no lock at all gives yes.
  EXPECT_FALSE(Make()->CanBeLockedBy(nullptr));
}

// Every combination of the type's flags, airborne and the ammunition's locks,
// with and without a type, against the rules in their written order.
TEST_F(EntityAIQueriesTest, LockingFollowsItsRulesInEveryCombination) {
  Ref<AmmoType> ammo = new AmmoType(ParamEntryPtr());
  Ref<QueryEntity> typed = Make();
  Ref<QueryEntity> untyped = new QueryEntity(nullptr, nullptr);
  // Six bits, one per condition: the low three describe the target, the high three the ammunition.
  // Combination 1 is a laser target with lockless ammunition: the typed entity must refuse it, the
  // untyped one, which has no laser flag, must accept it.
  for (int bits = 0; bits < 64; ++bits) {
    const bool laserTarget = bits & 1, irTarget = bits & 2, airborne = bits & 4;
    ammo->irLock = bits & 8;
    ammo->laserLock = bits & 16;
    ammo->airLock = bits & 32;
    type->SetFlag(EntityAIType::FlagLaserTarget, laserTarget);
    type->SetFlag(EntityAIType::FlagIrTarget, irTarget);
    // The untyped entity runs through the same loop to show that a missing type reads as both
    // target flags being clear, while airborne still counts because the entity itself answers it.
    for (QueryEntity *entity : {typed.GetRef(), untyped.GetRef()}) {
      const bool hasType = entity == typed.GetRef();
      entity->airborne = airborne;
      bool expected = true;
      // The first rule that applies decides. This branch comes first, so for a laser target the
      // three rules below are never asked.
      if (hasType && laserTarget) expected = ammo->laserLock;
      else if (ammo->laserLock && !ammo->irLock) expected = false;
      else if (airborne && !ammo->airLock) expected = false;
      else if (!(hasType && irTarget) && ammo->irLock) expected = false;
      EXPECT_EQ(entity->CanBeLockedBy(ammo), expected) << "combination " << bits << " type " << hasType;
    }
  }
}

// ---- sizes and cameras ----

TEST_F(EntityAIQueriesTest, SizeClassAndCameraPositions) {
  struct Case {
    int kind;
    bool flag;
    int size;
  };
  // The flag makes a difference for kind 0 only, 2 against 1. Kind 1 gives 1 either way, and the
  // other kinds tried, 2 and 7, give 4.
  const Case cases[] = {{0, true, 2}, {0, false, 1}, {1, true, 1}, {1, false, 1}, {2, true, 4}, {7, false, 4}};
  Ref<QueryEntity> entity = Make();
  for (const Case &c : cases) {
    type->SetKind(c.kind);
    EXPECT_EQ(entity->GetSizeClass(c.flag), c.size) << c.kind << " " << c.flag;
  }
  // The two positions differ in all coordinates, so Z alone tells them apart: 6 is the group
  // camera, used for kind 3, and 3 the external one, used for the other kinds tried.
  type->SetCameras(Vector3P(1, 2, 3), Vector3P(4, 5, 6));
  EXPECT_EQ(entity->GetCameraPosition(3).Z(), 6.0f);
  for (int kind : {0, 1, 2, 4}) EXPECT_EQ(entity->GetCameraPosition(kind).Z(), 3.0f) << kind;
}

// ---- movement ----

TEST_F(EntityAIQueriesTest, StillMeansSlowAndNotMovedForTwoSeconds) {
  type->SetSpeeds(36, 0.5f, 5);
  Ref<QueryEntity> entity = Make();
  // One millisecond more than the two seconds needed, so the checks that follow depend on the
  // speed alone. The limit lies between 0.9 and 1.1.
  entity->SetLastMoved(Time(100000 - 2001));
  entity->SetSpeed(Vector3P(0.9f, 0, 0));
  EXPECT_TRUE(entity->IsStill());
  entity->SetSpeed(Vector3P(1.1f, 0, 0));
  EXPECT_FALSE(entity->IsStill());
  entity->SetSpeed(Vector3P(0.9f, 0, 0));
  // Exactly two seconds is not yet enough, even at the speed that passed before.
  entity->SetLastMoved(Time(100000 - 2000));
  EXPECT_FALSE(entity->IsStill());
}

TEST_F(EntityAIQueriesTest, PlannedPositionTakesTheEntityOutOfFormation) {
  Ref<QueryEntity> entity = Make();
  // Set before the entity joins the formation, because a large enough change of the planned
  // position would take it out again.
  entity->SetPlannedPosition(Vector3P(10, 0, 10));
  entity->SetInFormation(true);
  entity->SetPlannedPosition(Vector3P(10.7f, 0, 10));
  EXPECT_TRUE(entity->IsInFormation());
  // Moving the point by 0.7 m kept the formation. This call moves it 0.8 m further, about 1.06 m
  // from where it began, and ends it.
  entity->SetPlannedPosition(Vector3P(10.7f, 0, 10.8f));
  EXPECT_FALSE(entity->IsInFormation());
  EXPECT_EQ(entity->GetPlannedPosition().Z(), 10.8f);
}

TEST_F(EntityAIQueriesTest, ApproachSpeedAndLimitedSpeed) {
  type->SetSpeeds(36, 0.5f, 5);
  Ref<QueryEntity> entity = Make();
  // The argument is a squared distance: 625 is 25 m, 400 is 20 m and 100 is 10 m. From 20 m on
  // there is no limit, which FLT_MAX expresses; at 10 m the limit is 5, and near the goal it never
  // drops below 1, so the entity does not stall short of it.
  EXPECT_EQ(entity->GetApproachSpeed(625), FLT_MAX);
  EXPECT_EQ(entity->GetApproachSpeed(400), FLT_MAX) << "at r";
  EXPECT_NEAR(entity->GetApproachSpeed(1), 1.0f, 1e-6f);
  EXPECT_NEAR(entity->GetApproachSpeed(100), 5.0f, 1e-6f);
  EXPECT_NEAR(entity->GetApproachSpeed(0.01f), 1.0f, 1e-6f) << "at least 1";
  // The configured speed is in km/h: 36 / 3.6 = 10 m/s, and half of that is 5.
  EXPECT_NEAR(type->GetMaxSpeedLimited(), 5.0f, 1e-6f);
}

TEST_F(EntityAIQueriesTest, FastOnRoad) {
  Ref<QueryEntity> entity = Make();
  Ref<AIBrain> driver = new AIBrain();
  // Already faster than the 3 asked about, so the first two refusals come from the missing driver
  // and then the missing road, not from the speed.
  entity->SetSpeed(Vector3P(0, 0, 4));
  EXPECT_FALSE(entity->IsFastOnRoad(3)) << "no driver";
  entity->SetCrewBrains(nullptr, driver, nullptr);
  EXPECT_FALSE(entity->IsFastOnRoad(3)) << "off road";
  driver->SetRoadLevel(1);
  EXPECT_TRUE(entity->IsFastOnRoad(3));
  entity->SetSpeed(Vector3P(0, 0, 2));
  EXPECT_FALSE(entity->IsFastOnRoad(3));
}

TEST_F(EntityAIQueriesTest, CoarsePositionSnapsToItsCells) {
  // A maximum speed of 0 leaves the smallest cell, 20 m. The coarse position changes only when the
  // entity has left it by more than a cell, and then snaps to the nearest multiple: 50 becomes 60
  // and 70 becomes 80, the halves rounding up.
  type->SetSpeeds(0, 1, 0);
  Ref<QueryEntity> entity = Make();
  entity->SetPosition(Vector3P(10, 0, 10));
  entity->UpdateCoarsePosition();
  EXPECT_EQ(entity->GetCoarsePosition().X(), 0.0f) << "within one cell";
  entity->SetPosition(Vector3P(50, 0, 70));
  entity->UpdateCoarsePosition();
  EXPECT_EQ(entity->GetCoarsePosition().X(), 60.0f);
  EXPECT_EQ(entity->GetCoarsePosition().Y(), 0.0f);
  EXPECT_EQ(entity->GetCoarsePosition().Z(), 80.0f);
  // Cells of 0.91666675 x "maxSpeed" up to 500.
  type->SetSpeeds(1200, 1, 0);
  entity->SetPosition(Vector3P(540, 0, 80));
  entity->UpdateCoarsePosition();
  EXPECT_EQ(entity->GetCoarsePosition().X(), 60.0f) << "within 500 of (60, 0, 80)";
  entity->SetPosition(Vector3P(1000, 0, 0));
  entity->UpdateCoarsePosition();
  EXPECT_EQ(entity->GetCoarsePosition().X(), 1000.0f);
  EXPECT_EQ(entity->GetCoarsePosition().Z(), 0.0f);
}

// ---- paths ----

TEST_F(EntityAIQueriesTest, RouteQueries) {
  Ref<QueryEntity> entity = Make();
  // Off the route and above it on purpose: the 3 in x has to show in the distance to the planned
  // position, the 7 in height must not.
  entity->SetPosition(Vector3P(3, 7, 4));
  EXPECT_EQ(entity->GetPathCost(), 0.0f);
  EXPECT_EQ(entity->DistanceToPlannedPosition(), 0.0f);
  EXPECT_EQ(entity->GetSteerPosition(1, 2, true).X(), 3.0f) << "no driver: the position";

  Ref<AIBrain> driver = new AIBrain();
  entity->SetCrewBrains(nullptr, driver, nullptr);
  // A reference into the driver's brain, so points added here are seen by the entity's queries at
  // once.
  Path &path = driver->GetPath();
  OperInfoResult point;
  point._pos = Vector3P(0, 0, 0);
  // A single point does not make a route: the cost stays 0, and steering falls back to one metre
  // ahead, z = 4 + 1 = 5.
  path.Add(point);
  EXPECT_EQ(entity->GetPathCost(), 0.0f) << "one point";
  const Vector3P ahead = entity->GetSteerPosition(1, 2, false);
  EXPECT_EQ(ahead.Z(), 5.0f) << "the position plus the direction";
  point._pos = Vector3P(0, 0, 10);
  // Cost and z run alike along the route, 0, 10 and 20, so a cost can be read as a position: at z
  // = 4 the path cost is 4.
  point._cost = 10;
  path.Add(point);
  point._pos = Vector3P(0, 0, 20);
  point._cost = 20;
  path.Add(point);
  EXPECT_NEAR(entity->GetPathCost(), 4.0f, 1e-5f);
  EXPECT_NEAR(entity->DistanceToPlannedPosition(), std::sqrt(9.0f + 256.0f), 1e-4f) << "horizontal";
  // Predicted at z = 6 after a second, 5 m further along the route (over
  // its middle point).
  entity->SetPosition(Vector3P(0, 0, 4));
  entity->SetSpeed(Vector3P(0, 0, 2));
  // The arguments are the seconds to predict, the distance to look ahead and whether to store
  // progress. The prediction is 4 + 2 * 1 = 6, and 5 more gives 11, past the middle point at 10.
  Vector3P steer = entity->GetSteerPosition(1, 5, false);
  EXPECT_NEAR(steer.X(), 0.0f, 1e-5f);
  EXPECT_NEAR(steer.Z(), 11.0f, 1e-4f);
  EXPECT_EQ(path.GetReachedCost(), 0.0f) << "not stored without update";
  entity->SetAcceleration(Vector3P(0, 0, 2));
  // The prediction becomes 4 + 2 * 1 + 0.5 * 2 * 1 = 7 and the target 12. With the update flag the
  // predicted point's cost, 7, is stored in the path, not the cost of the target.
  steer = entity->GetSteerPosition(1, 5, true);
  EXPECT_NEAR(steer.Z(), 12.0f, 1e-4f) << "with the acceleration's half";
  EXPECT_NEAR(path.GetReachedCost(), 7.0f, 1e-4f) << "stored with update";
  // Beyond the route's end: its last point.
  EXPECT_NEAR(entity->GetSteerPosition(1, 50, false).Z(), 20.0f, 1e-5f);
}

TEST_F(EntityAIQueriesTest, SegmentCostWalksTheSquares) {
  Flat();
  // Set above the cap: the rows below expect a cost equal to the length in metres, thus 1 per
  // metre and not 2.
  type->terrainCost = 2.0f;
  type->SetInvMaxSpeed(0.1f);
  Ref<QueryEntity> entity = Make();
  struct Case {
    const char *name;
    Vector3P from, to;
    float cost;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The diagonal crosses z = 50 at x = 46.7 and x = 50 at z = 55, so it passes three squares, and
  // its pieces must add up to the full length of about 36.06. A coordinate that is not finite, the
  // height included, gives FLT_MAX, so the walk over squares never starts from it.
  const Case cases[] = {
      {"inside one square", Vector3P(10, 0, 10), Vector3P(20, 0, 10), 10},
      {"zero length", Vector3P(10, 0, 10), Vector3P(10, 0, 10), 0},
      {"across a border", Vector3P(45, 0, 10), Vector3P(55, 0, 10), 10},
      {"diagonal over three squares", Vector3P(40, 0, 40), Vector3P(60, 0, 70), std::sqrt(400.0f + 900.0f)},
      {"backwards", Vector3P(160, 0, 90), Vector3P(20, 0, 90), 140},
      {"NaN end", Vector3P(10, 0, 10), Vector3P(nan, 0, 10), FLT_MAX},
      {"NaN start", Vector3P(10, nan, 10), Vector3P(20, 0, 10), FLT_MAX},
      {"infinite end", Vector3P(10, 0, 10), Vector3P(inf, 0, 10), FLT_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The tolerance grows with the expected cost, so the row of zero length must match exactly.
    EXPECT_NEAR(entity->GetSegmentCost(c.from, c.to, 1.0f), c.cost, c.cost * 1e-5f);
  }
  // The terrain cost below the cap counts; the exposure adds a tenth per
  // unit; the factor scales the terrain part.
  type->terrainCost = 0.5f;
  // Works out as 0.5 * 10 * 3 = 15 for the terrain plus 0.5 * 10 * 0.1 * 2 = 1 for the exposure,
  // 16 in all. The factor 3 leaves the second part alone.
  entity->exposure = 2.0f;
  EXPECT_NEAR(entity->GetSegmentCost(Vector3P(45, 0, 10), Vector3P(55, 0, 10), 3.0f),
              0.5f * 10 * 3 + 0.5f * 10 * 0.1f * 2, 1e-4f);
}

TEST_F(EntityAIQueriesTest, SegmentCostSumsThePiecesOfEachSquare) {
  Flat();
  type->SetInvMaxSpeed(1.0f);
  // Square x = 0 costs 1, square x = 1 costs 3: a piece of 5 m each side.
  class SquareCosts : public QueryEntity {
  public:
    using QueryEntity::QueryEntity;
    // An exposure of 20 at a tenth per unit adds twice the terrain cost of 1, which makes the 3 of
    // the second square.
    float GetExposureCost(int x, int z) const override { return x == 1 ? 20.0f : 0.0f; }
  };
  Ref<SquareCosts> entity = new SquareCosts(nullptr, type);
  // The border at 50 cuts the segment in half: 5 * 1 + 5 * 3 = 20. Charging the whole length at
  // the rate of either end would give 10 or 30.
  EXPECT_NEAR(entity->GetSegmentCost(Vector3P(45, 0, 10), Vector3P(55, 0, 10), 1.0f), 5 * 1 + 5 * (1 + 2), 1e-4f);
}

TEST_F(EntityAIQueriesTest, TrailPosition) {
  Ref<QueryEntity> entity = Make();
  // Entry i at x = i: the oldest at the sample index, the newer ones after
  // it, wrapping.
  for (int i = 0; i < 10; ++i) entity->SetPositionHistory(i, Vector3P(float(i), 0, 0));
  struct Case {
    int index;
    float distance;
    float x;
  };
  // The walk returns the first entry at which the distance is used up, without interpolating: 2.5
  // m gives entry 3. It takes at most eight steps, so a distance of 100 ends at entry 8 from index
  // 0, and at (5 + 8) mod 10 = 3 from index 5.
  const Case cases[] = {
      {0, 0, 0}, {0, 3, 3}, {0, 2.5f, 3}, {0, 100, 8}, {5, 2, 7}, {5, 100, 3},
      // A broken index reads from the first entry.
      {12, 3, 3}, {-1, 100, 8},
  };
  for (const Case &c : cases) {
    entity->SetNextSampleIndex(c.index);
    EXPECT_EQ(entity->GetTrailPosition(c.distance).X(), c.x) << c.index << " " << c.distance;
  }
  // Walking over the wrap from 9 back to 0 consumes the 9 m between them.
  entity->SetNextSampleIndex(8);
  EXPECT_EQ(entity->GetTrailPosition(2).X(), 0.0f);
  EXPECT_EQ(entity->GetTrailPosition(11).X(), 1.0f);
}

// ---- identification by accuracy ----

TEST_F(EntityAIQueriesTest, TypeAndSideForAccuracy) {
  Ref<QueryType> grand = new QueryType(), parent = new QueryType();
  grand->SetAccuracy(0);
  grand->SetSide(2);
  parent->SetAccuracy(1);
  parent->SetSide(0);
  parent->SetParent(grand);
  type->SetAccuracy(3);
  type->SetSide(1);
  type->SetParent(parent);
  Ref<QueryEntity> entity = Make();
  entity->SetSide(1);
  // The walk climbs from the entity's type as long as the parent's accuracy still reaches the one
  // asked for. For 0.5 the parent with 1 is enough but the grandparent with 0 is not; for 2 even
  // the parent falls short, so the type itself is returned.
  EXPECT_EQ(entity->GetTypeForAccuracy(0.5f), parent.GetRef());
  EXPECT_EQ(entity->GetTypeForAccuracy(2), type.GetRef());
  EXPECT_EQ(entity->GetTypeForAccuracy(1), parent.GetRef());
  EXPECT_EQ(entity->GetTypeForAccuracy(0), grand.GetRef());
  EXPECT_EQ(entity->GetAITypeForAccuracy(0), grand.GetRef());

  // At 1.5 the entity's own type is recognised and its side 1 is given. At 1 only the parent is,
  // and its side 0 is what an observer takes the entity for.
  EXPECT_EQ(entity->GetSideForAccuracy(1.5f), 1);
  EXPECT_EQ(entity->GetSideForAccuracy(1), 0);
  Ref<AIBrain> commander = new AIBrain();
  commander->SetCaptive(true);
  entity->SetCrewBrains(commander, nullptr, nullptr);
  EXPECT_EQ(entity->GetSideForAccuracy(1), 3) << "captive";
  // Side 4 on the recognised type is kept even for a captive. At accuracy 2, where the own type is
  // recognised, the captive commander changes nothing either.
  parent->SetSide(4);
  EXPECT_EQ(entity->GetSideForAccuracy(1), 4) << "unknown stays";
  EXPECT_EQ(entity->GetSideForAccuracy(2), 1);

  // A parent that is no AI type is reported when reached.
  Ref<PlainType> plain = new PlainType();
  grand->SetParent(plain);
  // Linking the plain type reports nothing by itself; the line appears only when the lookup climbs
  // as far as that type.
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(entity->GetAITypeForAccuracy(0), nullptr);
  EXPECT_TRUE(lines.Has("Lib/vehicleAI(0) : Non-ai type")) << testing::PrintToString(lines.lines);
  // The fixture's type outlives the local ones, so the chain is taken apart while all its types
  // still exist.
  grand->SetParent(nullptr);
  parent->SetParent(nullptr);
  type->SetParent(nullptr);
}

// ---- small services ----

TEST_F(EntityAIQueriesTest, SpeedEstimatorAndLimitedCounter) {
  SpeedEstimator estimator;
  estimator.Reset(Vector3P(0, 0, 0), 5000);
  // Both results fit (0.5 * old speed + metres moved) / (0.5 + seconds): first (0 + 10) / 1.5 =
  // 6.67, then half a second at rest gives 0.5 * 6.67 / 1 = 3.33. A standstill thus lowers the
  // estimate gradually.
  estimator.Update(Vector3P(10, 0, 0), 6000);
  EXPECT_EQ(estimator.GetSpeed(), 6.6666665f);
  estimator.Update(Vector3P(10, 0, 0), 6500);
  EXPECT_EQ(estimator.GetSpeed(), 0.5f * 6.6666665f / 1.0f);

  LimitedCounter counter;
  EXPECT_FALSE(counter.IsExpired());
  // Two increments more than the counter holds; it stays at 10 and does not wrap. Before the first
  // increment there is no expiry, so the counter is not expired.
  for (int i = 0; i < 12; ++i) counter.Increment();
  EXPECT_EQ(counter.GetCount(), 10);
  EXPECT_EQ(counter.GetExpiry().Ms(), 100500);
  // The expiry is 500 ms after the first increment, and the moment itself counts as expired:
  // 100499 is still running, 100500 is over.
  Glob().time = 100499;
  EXPECT_FALSE(counter.IsExpired());
  counter.Increment();
  EXPECT_EQ(counter.GetExpiry().Ms(), 100500) << "only the first increment sets it";
  Glob().time = 100500;
  EXPECT_TRUE(counter.IsExpired());
}

TEST_F(EntityAIQueriesTest, HalfRadiusAndFlags) {
  Ref<LODShapeWithShadow> shape = objlisttest::Cube("half", 1.0f);
  shape->_boundingSphere = 8.0f;
  EXPECT_EQ(HalfRadiusOrDefault(shape), 4.0f);
  // Without a shape there is no radius to halve, so a fixed 3 is returned and callers need no null
  // check.
  EXPECT_EQ(HalfRadiusOrDefault(nullptr), 3.0f);
  Ref<QueryEntity> entity = Make();
  EXPECT_EQ(CastToFlag(entity.GetRef()), nullptr);
  EXPECT_EQ(CastToFlag(static_cast<Object *>(nullptr)), nullptr);
}

TEST_F(EntityAIQueriesTest, PositionLocks) {
  // The locker locks cells of the landscape's lock map.
  Flat();
  Ref<QueryEntity> entity = Make();
  AILocker *locker = entity->GetAILocker();
  // Locking does nothing while the entity's position lock flag is clear, and unlocking then
  // reports 0 cells released.
  entity->LockPositions(1, 1, 2, 2, false);
  EXPECT_FALSE(locker->IsLocked()) << "the flag is clear";
  EXPECT_EQ(entity->UnlockPositions(), 0);
  entity->SetPositionLock(true);
  // Both corners are included, so (1, 1) to (2, 2) covers 2 * 2 = 4 cells, the number the unlock
  // returns.
  entity->LockPositions(1, 1, 2, 2, false);
  EXPECT_TRUE(locker->IsLocked());
  EXPECT_EQ(entity->UnlockPositions(), 4);
  EXPECT_FALSE(locker->IsLocked());
  // The flag is still set, since the plain unlock released the cells but left it alone. Unlocking
  // all positions clears the flag as well, so it has to be set again before the next lock.
  entity->LockPositions(0, 0, 0, 0, false);
  entity->UnlockAllPositions();
  EXPECT_FALSE(entity->IsPositionLocked());
  EXPECT_FALSE(locker->IsLocked());
  // The release of sounds and locks unlocks too.
  entity->SetPositionLock(true);
  entity->LockPositions(0, 0, 1, 0, false);
  entity->ReleaseSoundsAndLocks();
  EXPECT_FALSE(locker->IsLocked());
}

TEST_F(EntityAIQueriesTest, TexturesUserActionsAndSeeds) {
  // One hidden selection makes 0 the single valid texture index. Index 1 and index -1 must be
  // ignored without growing the list, and index 0 then extends it to one entry even for a null
  // texture.
  type->AddHiddenSelection();
  Ref<QueryEntity> entity = Make();
  const int before = entity->GetObjectTextures().Size();
  entity->SetTexture(1, nullptr);
  entity->SetTexture(-1, nullptr);
  EXPECT_EQ(entity->GetObjectTextures().Size(), before);
  entity->SetTexture(0, nullptr);
  EXPECT_EQ(entity->GetObjectTextures().Size(), 1);

  const int id = entity->AddUserAction("Open", "", GameValue(), 1, true, false, -1, "");
  // Fatal on failure, because the next line reads through the returned pointer.
  ASSERT_NE(entity->FindUserAction(id), nullptr);
  EXPECT_EQ(entity->FindUserAction(id)->text, RString("Open"));
  EXPECT_EQ(entity->FindUserAction(id + 1), nullptr);

  // Filled with nonzero values, so the zero sum shows that the call wrote to the array. The pair
  // below likewise starts as the opposite of what is expected.
  float info[3] = {1, 2, 3};
  entity->GetDefaultAimInfo(info);
  EXPECT_EQ(info[0] + info[1] + info[2], 0.0f);
  float a = 0, b = 1;
  entity->GetDirectionPair(a, b);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_FALSE(entity->UnusedQuery());
  EXPECT_TRUE(lines.Has("Lib/vehicleAI(0) : Not used"));
}

TEST_F(EntityAIQueriesTest, ObjectsAroundAskTheSquaresOfTheEntity) {
  Flat();
  Ref<QueryEntity> entity = new QueryEntity(Radius5(), type);
  entity->SetPosition(Vector3P(125, 0, 125));
  // Called for its side effect: it fills the entity's object list lock with the squares it asked
  // about, and the test reads that rectangle instead of the answer.
  entity->HasObjectsAround();
  // 2 x 5 + 5 = 15 m around (125, 125) touches square 2 alone; one more
  // each side gives squares 1..3.
  const LandSquareRect &rect = entity->GetObjectListLock().GetRect();
  // The begin is included and the end is not, so 1 and 4 mean squares 1, 2 and 3. The 15 m reach
  // from 110 to 140, inside the square from 100 to 150.
  EXPECT_EQ(rect.xBeg, 1);
  EXPECT_EQ(rect.xEnd, 4);
  EXPECT_EQ(rect.zBeg, 1);
  EXPECT_EQ(rect.zEnd, 4);
}

} // namespace

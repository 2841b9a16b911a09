// Target tracking: the track context filled from an entity's senses
// (reach, cones, optics, darkness, hearing, skill), the walk over the
// sublists by category with the recategorisation after it, the records a
// pass skips or reveals, the entry points, the nearest enemy kept on the
// entity, and the optics of a bad configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace trackingtest {
namespace {

// Glob().time is fixed at this value for each test, and the centre's knowledge of an enemy is
// stamped with it too, so that knowledge has an age of zero.
constexpr int32_t Now = 500000;

// The skill curves that give the unit the inverse skills 1.2 (kind 4) and
// 1.5 (kind 5) at any ability.
const char *const SkillConfig = R"(
class CfgAISkill {
  SpotDistance[] = {0, 0.8333333, 1, 0.8333333};
  SpotTime[] = {0, 0.6666667, 1, 0.6666667};
};
)";

// A type built from an empty config entry, so the senses a test relies on are the ones set here
// and through the setters. The ear sensitivity of 2 comes back as the context's hearing.
class TrackType : public EntityAIType {
public:
  TrackType(const char *name, int side) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _side = side;
    _sensitivity = 1.0f;
    _sensitivityEar = 2.0f;
  }
  bool IsAbstract() const override { return false; }
  // The flags add up: 43 is 1 + 2 + 8 + 32. With 0 the passes sense nothing, and adding 4 brings
  // the optics in.
  void SetSenses(int flags) { _commanderCanSee = flags; }
  // Equal limits with a zero eye factor pin the range to the given number, whatever the light.
  void SetIrRange(float range) {
    _irScanToEyeFactor = 0;
    _irScanRangeMin = _irScanRangeMax = range;
  }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
};

// A person whose night-vision goggles the test switches.
class TrackPerson : public Person {
public:
  explicit TrackPerson(EntityAIType *type) : Person(nullptr, type, CreateObjectId{}) {}
  bool IsNVGOn() const override { return goggles; }
  bool goggles = false;
};

// The tracking entity (or a tracked one): its holder seats its gunner
// when the test says so, with the holder's eye and weapon directions and
// the optics switch set by the test.
class TrackEntity : public EntityAIFull {
public:
  TrackEntity(EntityAIType *type, LODShapeWithShadow *shape) : EntityAIFull(shape, type, CreateObjectId{}) {}
  // Aiming at the plain position keeps distances exact: an entity placed at z = 50 is 50 away from
  // the tracker at the origin.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = GetPosition(); }
  float Visible() const override { return 1.0f; }
  float Audible() const override { return 1.0f; }
  // Fails until a test sets holderGunner, and then succeeds for that one gunner only. This is the
  // switch between the entity's own direction and the eye and weapon directions below. The cast is
  // needed because the method is const while the context takes a mutable weapons state.
  bool FindTurretByGunner(const Object *gunner, TurretContext &context) const override {
    if (!holderGunner || gunner != holderGunner) return false;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  // Unlike the lookup by gunner this one succeeds without a holder, so the weapons state can be
  // reached in tests that seat nobody.
  bool FindPrimaryTurret(TurretContext &context) const override {
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  Vector3P GetHolderEyeDirection(const TurretContext &) const override { return eye; }
  Vector3P GetWeaponDirection(const TurretContext &, int) const override { return weapon; }
  bool IsOpticsInUse() const override { return optics; }
  // A current weapon whose muzzle has the "opticsZoomMax".
  void ArmWithOptics(float zoomMax) {
    // Each call makes a fresh muzzle and drops this entity's reference to the former one. The slot
    // and the current weapon index must both be set, since the optics are read from the muzzle of
    // the current weapon.
    muzzle = new MuzzleType();
    muzzle->_opticsZoomMax = zoomMax;
    _weaponsState._magazineSlots.Resize(1);
    _weaponsState._magazineSlots[0]._muzzle = muzzle;
    _weaponsState._currentWeapon = 0;
  }
  FireState &OwnFireState() { return _weaponsState._fire; }
  const Object *holderGunner = nullptr;
  // The two directions differ from each other and from the entity's own +z, so a test can tell
  // which source filled a field.
  Vector3P eye{1, 0, 0}, weapon{0, 1, 0};
  bool optics = false;
  Ref<MuzzleType> muzzle;
};

// The world: everything in plain sight of the sensor matrix.
class TrackWorld : public World {
public:
  // Full visibility for any pair and range takes line of sight out of the results, leaving
  // distance, cones and light to decide.
  float GetVisibility(AIBrain *, Object *, float) override { return 1.0f; }
};

// Night and ambient light are plain fields, so a test can change them between two fillings of the
// context. The diffuse colour is a field of the base double.
class DarkScene : public SceneDouble {
public:
  float GetMainLightNight() const override { return night; }
  Color GetMainLightAmbient() const override { return ambient; }
  float night = 0.0f;
  Color ambient{0, 0, 0, 0};
};

// Builds a west group with one unit in one vehicle, hostile to the east, on top of replaced
// globals. The constructor saves the globals and the destructor puts them back, so tests do not
// affect each other. Tests add entities and records through the helpers, run a pass on self and
// then read the records.
class TrackingTest : public ::testing::Test {
protected:
  TrackingTest()
      : _previousWorld(GWorld), _previousScene(GScene), _previousTime(Glob().time), _previousView(GViewDistance) {
    GWorld = &world;
    GScene = &scene;
    Glob().time = Now;
    GViewDistance = 1000.0f;
    Pars().Clear();
    // EXPECT and not ASSERT, because the fatal form returns from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(Pars().ParseText(SkillConfig, std::strlen(SkillConfig), "config.cpp"), LSOK);
    tracker = new TrackType("Tracker", TWest);
    tracker->SetSenses(1 + 2 + 8 + 32);
    tracker->SetIrRange(1500.0f);
    carrier = new TrackType("Carrier", TEast);
    west = new AICenter(TWest);
    // Zero friendship is what makes the east entities enemies. Without it their records would not
    // be filed in the enemy sublists the tests look in.
    west->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, west);
    group = new AIGroup;
    EXPECT_TRUE(west->AddGroup(group, 1));
    // E at the origin looking along +z; U sits in it.
    self = NewEntity(tracker, TWest, Vector3P(0, 0, 0));
    person = new TrackPerson(tracker);
    unit = NewUnit(self, person);
    // The passes work for the unit seated here. With all three brains null they return without
    // tracking anything.
    self->SetCrewBrains(unit, unit, nullptr);
  }
  ~TrackingTest() override {
    // Teardown runs from the users to the used: records leave the list, crews are unseated, and
    // only then are entities, brains, types and models released.
    group->GetTargetList().Clear();
    world.SetCenter(TWest, nullptr);
    // An entry can be null, because one test drops an entity on purpose to leave its record
    // without one.
    for (const Ref<TrackEntity> &entity : entities)
      if (entity) entity->SetCrewBrains(nullptr, nullptr, nullptr);
    records.clear();
    entities.clear();
    brains.clear();
    person = nullptr;
    group = nullptr;
    west = nullptr;
    tracker = carrier = nullptr;
    models.clear();
    Pars().Clear();
    // The globals go back only after the objects above are released, so their destructors still
    // run against the test's world and scene. It must also happen before this body ends, as world
    // and scene are members and are destroyed right after it.
    GViewDistance = _previousView;
    Glob().time = _previousTime;
    GScene = _previousScene;
    GWorld = _previousWorld;
  }

  // The vectors own the model and the entity, and the caller gets a plain pointer. It stays valid
  // when the vectors grow, since only the references move, but not after the entry is reset.
  TrackEntity *NewEntity(EntityAIType *type, int side, const Vector3P &at) {
    models.push_back(new LODShapeWithShadow());
    models.back()->_boundingSphere = 4.0f;
    entities.push_back(new TrackEntity(type, models.back()));
    entities.back()->SetSide(side);
    entities.back()->SetPosition(at);
    return entities.back();
  }
  // The brain is given its side, person and vehicle before it joins the group. The side is always
  // west, whatever the vehicle's side is.
  AIBrain *NewUnit(Object *vehicle, Object *who) {
    brains.push_back(new AIBrain);
    brains.back()->SetSide(TWest);
    brains.back()->SetPerson(who);
    brains.back()->SetInVehicle(vehicle);
    group->AddUnit(brains.back());
    return brains.back();
  }
  // An EAST entity at the distance ahead with a record in the list.
  TargetInGroup *NewRecord(float distance, int side = TEast) {
    TrackEntity *entity = NewEntity(carrier, side, Vector3P(0, 0, distance));
    return AddRecord(entity);
  }
  // The extra reference in records keeps a record readable after it has been deleted from the
  // list. A new record of an east entity starts in the TgtCatEnemyUnknown sublist.
  TargetInGroup *AddRecord(EntityAI *entity) {
    Ref<TargetInGroup> record = new TargetInGroup(group);
    record->InitFromEntity(entity);
    List().Add(west, record);
    records.push_back(record);
    return record;
  }
  // Whether the sensing update ran for the record in the last pass: it
  // holds the record for the period and a second more.
  static bool Sensed(const TargetNormal *record, float period) { return record->holdTime == period + 1.0f; }
  TargetListInGroup &List() { return group->GetTargetList(); }

  banktest::FrameLines lines;
  TrackWorld world;
  DarkScene scene;
  Ref<TrackType> tracker, carrier;
  std::vector<Ref<LODShapeWithShadow>> models;
  Ref<AICenter> west;
  Ref<AIGroup> group;
  std::vector<Ref<TrackEntity>> entities;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<TargetInGroup>> records;
  Ref<TrackPerson> person;
  TrackEntity *self = nullptr;
  AIBrain *unit = nullptr;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  int32_t _previousTime;
  float _previousView;
};

// Every field of the context, as numbers, to compare two fillings.
std::vector<double> Fields(const TargetInGroup::TrackContext &q) {
  // A field added to the context has to be added here by hand, otherwise the refill test will not
  // notice a stale value in it. Pointers are compared by address.
  return {double(uintptr_t(q.sensorType)), q.abilityDistance, q.abilityTime, q.maxDistance, q.irRange,
          double(q.sensorIsLocalAI), double(uintptr_t(q.sensorVehicle)), q.eyeDirection.X(), q.eyeDirection.Y(),
          q.eyeDirection.Z(), q.opticsDirection.X(), q.opticsDirection.Y(), q.opticsDirection.Z(), q.opticsFov,
          q.opticsZoom, q.opticsCos, q.peripheralCos, q.centralCos, q.farCos, q.darkness, q.hearing,
          double(q.forced), q.destroyedDelay, q.nearestEnemy2, double(uintptr_t(q.list)),
          double(uintptr_t(q.group)), double(uintptr_t(q.centre))};
}

// ---- the context ----

TEST_F(TrackingTest, TheContextTakesTheUnitsSenses) {
  TargetInGroup::TrackContext *q = self->PrepareTrackContext(List(), unit, 43, false, 200.0f);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->sensorType, tracker.GetRef());
  EXPECT_EQ(q->sensorVehicle, self);
  EXPECT_FLOAT_EQ(q->irRange, 1500.0f);
  // The reach is the infrared range of 1500, neither the 200 passed in nor the view distance of
  // 1000.
  EXPECT_FLOAT_EQ(q->maxDistance, 1500.0f);
  EXPECT_FLOAT_EQ(q->peripheralCos, 0.7f);
  EXPECT_FLOAT_EQ(q->farCos, 0.5f);
  EXPECT_FLOAT_EQ(q->centralCos, 0.9659258f);
  EXPECT_FLOAT_EQ(q->hearing, 2.0f);
  // These are the inverses of the flat curves in the config: 1 / 0.8333333 = 1.2 and 1 / 0.6666667
  // = 1.5.
  EXPECT_FLOAT_EQ(q->abilityDistance, 1.2f);
  EXPECT_FLOAT_EQ(q->abilityTime, 1.5f);
  EXPECT_FLOAT_EQ(q->destroyedDelay, 1.2f);
  // The search for the nearest enemy starts from this huge squared distance, so the first enemy
  // found is closer.
  EXPECT_FLOAT_EQ(q->nearestEnemy2, 1e10f);
  EXPECT_TRUE(q->sensorIsLocalAI);
  EXPECT_EQ(q->list, &List());
  EXPECT_EQ(q->group, group.GetRef());
  EXPECT_EQ(q->centre, west.GetRef());
  // Without a holder both directions are the entity's own.
  EXPECT_EQ(q->eyeDirection, Vector3P(0, 0, 1));
  EXPECT_EQ(q->opticsDirection, Vector3P(0, 0, 1));

  // With flag 4 alone the infrared range and hearing drop to zero, the reach falls back to the
  // view distance of 1000, and the peripheral cone shrinks to that of the optics.
  q = self->PrepareTrackContext(List(), unit, 4, true, 200.0f);
  ASSERT_NE(q, nullptr);
  EXPECT_FLOAT_EQ(q->irRange, 0.0f);
  EXPECT_FLOAT_EQ(q->maxDistance, 1000.0f);
  EXPECT_FLOAT_EQ(q->peripheralCos, q->opticsCos);
  EXPECT_FLOAT_EQ(q->farCos, 0.7f);
  EXPECT_FLOAT_EQ(q->hearing, 0.0f);
  EXPECT_TRUE(q->forced);
}

TEST_F(TrackingTest, NoFieldOfAnEarlierUnitSurvivesARefill) {
  // A second unit of another kind in another entity.
  TrackType *other = new TrackType("Other", TWest);
  Ref<TrackType> keep = other;
  other->SetSenses(4);
  TrackEntity *second = NewEntity(other, TWest, Vector3P(30, 0, 30));
  AIBrain *secondUnit = NewUnit(second, second);

  // The first filling with every option on, then the second unit's.
  scene.night = 0.5f;
  scene.mainDiffuse = Color(0, 0, 0);
  // Each option here pushes a field away from its default: holder directions, a narrow scope,
  // flags 47 (43 + 4) and the forced mark. Any of them left over would show in the second unit's
  // context.
  self->holderGunner = person;
  self->ArmWithOptics(0.1f);
  self->optics = true;
  ASSERT_NE(self->PrepareTrackContext(List(), unit, 47, true, 5000.0f), nullptr);
  TargetInGroup::TrackContext *q = second->PrepareTrackContext(List(), secondUnit, 4, false, 100.0f);
  ASSERT_NE(q, nullptr);
  const std::vector<double> after = Fields(*q);
  // The same filling over a context of junk.
  q->sensorType = tracker;
  q->abilityDistance = q->abilityTime = q->maxDistance = q->irRange = 777.0f;
  q->sensorIsLocalAI = false;
  q->sensorVehicle = self;
  q->eyeDirection = q->opticsDirection = Vector3P(7, 7, 7);
  q->opticsFov = q->opticsZoom = q->opticsCos = q->peripheralCos = q->centralCos = q->farCos = 777.0f;
  q->darkness = q->hearing = q->destroyedDelay = q->nearestEnemy2 = 777.0f;
  q->forced = true;
  q->list = nullptr;
  // The result is only checked for null because the refill writes into the object q already points
  // to. Exact equality below is fair, as the same inputs go through the same arithmetic.
  ASSERT_NE(second->PrepareTrackContext(List(), secondUnit, 4, false, 100.0f), nullptr);
  EXPECT_EQ(Fields(*q), after);
  EXPECT_EQ(q->sensorVehicle, second);
  EXPECT_EQ(q->eyeDirection, Vector3P(0, 0, 1));
  // The second entity has no holder and no scope, so the default 0.3 must return in place of the
  // first unit's 0.1.
  EXPECT_FLOAT_EQ(q->opticsFov, 0.3f);
  EXPECT_FLOAT_EQ(q->darkness, 0.5f);
}

TEST_F(TrackingTest, OpticsComeFromTheMuzzleOnlyWhenInUse) {
  // The gunner has to be the unit's own person, otherwise the turret lookup fails and the entity's
  // own direction is used.
  self->holderGunner = person;
  // The zoom is the square of 0.3 over the field of view: (0.3 / 0.1)^2 = 9, and 1 at 0.3. The
  // cosine is sqrt(1 - fov^2), so 0.1 gives sqrt(0.99) and 0.3 gives sqrt(0.91) = 0.9539392. Zero
  // and negative values fall back to 0.3, which keeps the division defined.
  struct Case {
    const char *name;
    float zoomMax;
    bool inUse;
    float fov, zoom, cosine;
  } cases[] = {
      {"scope 0.1", 0.1f, true, 0.1f, 9.0f, std::sqrt(0.99f)},
      {"scope 0.3", 0.3f, true, 0.3f, 1.0f, 0.9539392f},
      {"zero (from a bad configuration)", 0.0f, true, 0.3f, 1.0f, 0.9539392f},
      {"negative", -0.1f, true, 0.3f, 1.0f, 0.9539392f},
      {"not in use", 0.1f, false, 0.3f, 1.0f, 0.9539392f},
  };
  for (const Case &c : cases) {
    self->ArmWithOptics(c.zoomMax);
    self->optics = c.inUse;
    TargetInGroup::TrackContext *q = self->PrepareTrackContext(List(), unit, 4, false, 100.0f);
    ASSERT_NE(q, nullptr) << c.name;
    EXPECT_FLOAT_EQ(q->opticsFov, c.fov) << c.name;
    EXPECT_FLOAT_EQ(q->opticsZoom, c.zoom) << c.name;
    EXPECT_FLOAT_EQ(q->opticsCos, c.cosine) << c.name;
    // At the holder the eye and the weapon give the directions.
    EXPECT_EQ(q->eyeDirection, self->eye) << c.name;
    EXPECT_EQ(q->opticsDirection, self->weapon) << c.name;
  }
}

TEST_F(TrackingTest, ABadFieldOfViewLeavesTheSpotFiniteAndTheErrorPositive) {
  // The commander sees through the optics: the muzzle's field of view is read.
  tracker->SetSenses(1 + 2 + 4 + 8 + 32);
  self->holderGunner = person;
  self->weapon = Vector3P(0, 0, 1);
  self->optics = true;
  for (float zoomMax : {0.0f, -0.1f}) {
    self->ArmWithOptics(zoomMax);
    TargetInGroup *record = NewRecord(50.0f);
    const float periods[3] = {1, 1, 1};
    self->TrackTargets(List(), false, periods);
    ASSERT_TRUE(record->isKnown) << zoomMax;
    // A field of view of zero used as a divisor would give an infinite zoom and spoil this value.
    EXPECT_TRUE(std::isfinite(record->spotability)) << zoomMax;
    EXPECT_GT(record->posAccuracy, 0.0f) << zoomMax;
    // The default optics' error at D = sqrt(k d^2) with k = 1.08.
    const float D = std::sqrt(((1.2f - 1.0f) * 0.4f + 1.0f) * 2500.0f);
    // Worked through: k = 0.2 * 0.4 + 1 = 1.08, D = sqrt(1.08 * 2500) = 51.96, and the error is
    // 0.3 * 51.96 * 0.001 * 1.2 = 0.0187.
    EXPECT_NEAR(record->posAccuracy, 0.3f * D * 0.001f * 1.2f, 1e-6f) << zoomMax;
    // The next round starts with an empty list and must judge only its own record.
    List().Delete(record);
  }
}

TEST_F(TrackingTest, DarknessFollowsTheMainLightAndNightVision) {
  scene.mainDiffuse = Color(0.1f, 0.1f, 0.1f);
  scene.ambient = Color(0.05f, 0.05f, 0.05f);
  // Darkness is the night value held under several caps. The light caps it at 1.02 less diffuse
  // and ambient, here 1.02 - 0.15 = 0.87, so 0.95 is cut and 0.8 passes. Night vision of either
  // kind caps it at 0.75, and 0.997 is the cap in full black. Daytime values below zero pass
  // unchanged.
  struct Case {
    const char *name;
    float night;
    bool goggles, typeNightVision, black;
    float darkness;
  } cases[] = {
      {"day", -0.2f, false, false, false, -0.2f},
      {"night", 0.8f, false, false, false, 0.8f},
      {"bright night", 0.95f, false, false, false, 1.02f - 0.15f},
      {"goggles", 0.8f, true, false, false, 0.75f},
      {"night vision type", 0.8f, false, true, false, 0.75f},
      {"black night", 1.0f, false, false, true, 0.997f},
  };
  for (const Case &c : cases) {
    scene.night = c.night;
    person->goggles = c.goggles;
    tracker->SetFlag(EntityAIType::FlagNightVision, c.typeNightVision);
    // The light is not restored afterwards, so the black case has to stay last in the table.
    if (c.black) scene.mainDiffuse = scene.ambient = Color(0, 0, 0);
    TargetInGroup::TrackContext *q = self->PrepareTrackContext(List(), unit, 43, false, 100.0f);
    ASSERT_NE(q, nullptr) << c.name;
    EXPECT_NEAR(q->darkness, c.darkness, 1e-6f) << c.name;
  }
}

// ---- the walk ----

TEST_F(TrackingTest, OnlyTheDueCategoriesAreWalkedAndRecategorised) {
  // Revealed, the known enemy is still filed under 1 until a pass.
  TargetInGroup *known = NewRecord(50.0f);
  known->Reveal(known->GetEntity(), unit, west, 10.0f);
  ASSERT_GE(List().Sublist(TgtCatEnemyUnknown).Find(known), 0);
  TargetInGroup *unknown = NewRecord(60.0f);
  TargetInGroup *friendly = NewRecord(70.0f, TWest);
  // A known enemy misfiled under 2 moves only when 2 is walked.
  Ref<TargetInGroup> misfiled = new TargetInGroup(group);
  // This record goes straight into a sublist instead of through AddRecord, which would file it by
  // its category. The local reference is the test's own hold on it.
  misfiled->InitFromEntity(NewEntity(carrier, TEast, Vector3P(0, 0, 80)));
  misfiled->Reveal(misfiled->GetEntity(), unit, west, 10.0f);
  // The category is already right here. Only the sublist is wrong, and that is what the later pass
  // has to repair.
  ASSERT_EQ(misfiled->category, TgtCatEnemy);
  List().Sublist(TgtCatFriendly).Add(misfiled);

  // A negative period means the category is not due. The first two entries go with the enemy
  // sublists and the third with the friendly one.
  const float nearPeriods[3] = {1, 1, -1};
  self->TrackTargets(List(), false, nearPeriods);
  EXPECT_TRUE(Sensed(known, 1));
  EXPECT_TRUE(Sensed(unknown, 1));
  EXPECT_FALSE(Sensed(friendly, 1));
  EXPECT_FALSE(Sensed(misfiled, 1));
  EXPECT_GE(List().Sublist(TgtCatEnemy).Find(known), 0);
  // The unknown enemy became known in the pass and moved afterwards.
  EXPECT_TRUE(unknown->isKnown);
  EXPECT_GE(List().Sublist(TgtCatEnemy).Find(unknown), 0);
  // Its sublist was not walked, so the record was neither sensed nor moved, although its category
  // says enemy.
  EXPECT_GE(List().Sublist(TgtCatFriendly).Find(misfiled), 0);

  const float farPeriods[3] = {-1, -1, 5};
  known->holdTime = unknown->holdTime = 0;
  self->TrackTargets(List(), false, farPeriods);
  EXPECT_FALSE(Sensed(known, 5));
  EXPECT_FALSE(Sensed(unknown, 5));
  EXPECT_TRUE(Sensed(friendly, 5));
  EXPECT_TRUE(Sensed(misfiled, 5));
  // Walking the friendly sublist senses the record and then files it under its real category.
  EXPECT_GE(List().Sublist(TgtCatEnemy).Find(misfiled), 0);
}

TEST_F(TrackingTest, APassRevealsTheOwnRecordAndSkipsGoneMovedOutAndFarOnes) {
  TargetInGroup *own = AddRecord(self);
  TargetInGroup *far = NewRecord(400.0f);
  TargetInGroup *movedOut = NewRecord(40.0f);
  movedOut->GetEntity()->MoveOutDirect(self);
  TargetInGroup *gone = NewRecord(30.0f);
  // A second reference is held while the loop finds and clears the fixture's entry. Otherwise the
  // entity would die in the middle of the search and leave nothing to compare with.
  Ref<TrackEntity> goneEntity = static_cast<TrackEntity *>(gone->GetEntity());
  for (Ref<TrackEntity> &entity : entities)
    if (entity == goneEntity) entity = nullptr;
  // Dropping the last owning reference destroys the entity. The record does not own it, so from
  // here on it reports null.
  goneEntity = nullptr;
  ASSERT_EQ(gone->GetEntity(), nullptr);
  const float periods[3] = {1, 1, 1};
  for (int pass = 0; pass < 2; ++pass) {
    // Zeroed before each pass, so the value checked below must have been written by that pass and
    // not by the one before.
    own->accuracy = 0.0f;
    self->TrackTargets(List(), false, periods);
    // Revealed on every pass.
    EXPECT_FLOAT_EQ(own->accuracy, 4.0f) << pass;
    EXPECT_FLOAT_EQ(own->posAccuracy, 0.0f) << pass;
  }
  EXPECT_FALSE(Sensed(movedOut, 1));
  EXPECT_FALSE(Sensed(gone, 1));
  EXPECT_TRUE(Sensed(far, 1));
  // Beyond the near range the record is skipped before its update.
  far->holdTime = 0;
  // The record at 400 lies outside the 300 given here, though the full pass reached it. Its hold
  // time was cleared first, as the earlier pass would otherwise make it look sensed.
  self->TrackTargetsNear(List(), 300.0f);
  EXPECT_FALSE(Sensed(far, 1));

  // A minimal record is no record of the group's: it is left alone.
  TargetInGroup::TrackContext *q = self->PrepareTrackContext(List(), unit, 43, false, 1000.0f);
  ASSERT_NE(q, nullptr);
  // The call must return without harm to the context, which the next call uses again for an
  // ordinary record at 400, within the limit of 1000.
  self->TrackRecord(TargetMinimal::ForEntity(self), unit, 1.0f, 1000.0f, *q);
  self->TrackRecord(far, unit, 1.0f, 1000.0f, *q);
  EXPECT_TRUE(Sensed(far, 1));
  TargetMinimal::ForgetAll();
}

// ---- entry points ----

TEST_F(TrackingTest, TheFireTargetThenTheAssignedTargetIsTracked) {
  TargetInGroup *fireTarget = NewRecord(100.0f);
  TargetInGroup *assigned = NewRecord(110.0f);
  // With both targets set the fire target wins. The assigned one gets its turn only when this is
  // null, and with neither nothing is tracked.
  self->OwnFireState()._fireTarget = fireTarget;
  unit->AssignTarget(assigned);
  self->TrackFireTarget(List());
  EXPECT_TRUE(Sensed(fireTarget, 1));
  EXPECT_FALSE(Sensed(assigned, 1));
  self->OwnFireState()._fireTarget = nullptr;
  self->TrackFireTarget(List());
  EXPECT_TRUE(Sensed(assigned, 1));
  unit->AssignTarget(nullptr);
  // Both records still hold the result of the earlier calls, so they are cleared to make the
  // checks below mean something.
  fireTarget->holdTime = assigned->holdTime = 0;
  self->TrackFireTarget(List());
  EXPECT_FALSE(Sensed(fireTarget, 1));
  EXPECT_FALSE(Sensed(assigned, 1));
}

TEST_F(TrackingTest, ASingleTargetIsTrackedWithinTheViewDistanceWithoutCompletion) {
  TargetInGroup *near = NewRecord(900.0f);
  TargetInGroup *beyond = NewRecord(1100.0f);
  // The centre knows an enemy at 30 m: a completed pass would find it.
  AITargetInfo &info = west->Targets().Access(0);
  // This entity gets no record in the group's list. The distance of 30 can therefore come only
  // from the centre's knowledge.
  info.idExact = SoftLink<Object>(NewEntity(carrier, TEast, Vector3P(0, 0, 30)));
  info.side = TEast;
  info.position = Vector3P(0, 0, 30);
  info.lastSeen = Time(Now);
  self->TrackTarget(List(), near, 2.0f);
  // At 1100 the target is past the view distance of 1000. The infrared range of 1500 does not
  // extend the reach of this entry point.
  self->TrackTarget(List(), beyond, 2.0f);
  EXPECT_TRUE(Sensed(near, 2));
  EXPECT_FALSE(Sensed(beyond, 2));
  // The entity's stored distance is still at its far value, which shows that tracking one target
  // does not run the completion step.
  EXPECT_FLOAT_EQ(self->GetNearestEnemyDistance(), 1e10f);
  // A full pass completes the context with the centre's knowledge.
  const float periods[3] = {-1, -1, -1};
  // All periods are negative, so no sublist is walked and the completion alone supplies the 30.
  self->TrackTargets(List(), false, periods);
  EXPECT_FLOAT_EQ(self->GetNearestEnemyDistance(), 30.0f);
  west->Targets().Clear();
}

TEST_F(TrackingTest, NothingIsTrackedWithoutACommandingUnitOrSenses) {
  TargetInGroup *record = NewRecord(50.0f);
  // An assigned target gives TrackFireTarget something to track, so its doing nothing is down to
  // the empty crew.
  unit->AssignTarget(record);
  const float periods[3] = {1, 1, 1};
  self->SetCrewBrains(nullptr, nullptr, nullptr);
  self->TrackTargets(List(), false, periods);
  self->TrackTargetsNear(List(), 300.0f);
  self->TrackFireTarget(List());
  self->TrackTarget(List(), record, 1.0f);
  EXPECT_FALSE(Sensed(record, 1));
  // The crew is seated again so that the missing senses are the only reason left for the passes to
  // do nothing.
  self->SetCrewBrains(unit, unit, nullptr);
  tracker->SetSenses(0);
  self->TrackTargets(List(), false, periods);
  self->TrackTargetsNear(List(), 300.0f);
  EXPECT_FALSE(Sensed(record, 1));
  unit->AssignTarget(nullptr);
}

TEST_F(TrackingTest, ThePassKeepsTheNearestEnemySeenOnTheEntity) {
  TargetInGroup *enemy = NewRecord(50.0f);
  const float periods[3] = {1, 1, 1};
  self->TrackTargets(List(), false, periods);
  ASSERT_TRUE(enemy->isKnown);
  // The record starts as unknown, so the same pass has to recognise the enemy and then count its
  // distance.
  EXPECT_FLOAT_EQ(self->GetNearestEnemyDistance(), 50.0f);
}

TEST_F(TrackingTest, APassThatFindsTheContextInUseIsSkippedAndReported) {
  TargetInGroup *record = NewRecord(50.0f);
  TargetInGroup::TrackContext *held = List().GetTrackContext(unit);
  ASSERT_NE(held, nullptr);
  // Marks the context as taken, as if another pass were still working with it. The pass below must
  // then leave the records alone.
  held->Hold();
  const float periods[3] = {1, 1, 1};
  self->TrackTargets(List(), false, periods);
  EXPECT_FALSE(Sensed(record, 1));
  // The failed assertion is reported as a text line and execution goes on, which is what lets the
  // test check it.
  EXPECT_TRUE(lines.Has("Assertion failed '!context.inUse'"));
  // Until it is released every later pass for this unit would be skipped as well. The pass after
  // it shows that the skipped one left nothing blocked.
  held->Release();
  self->TrackTargets(List(), false, periods);
  EXPECT_TRUE(Sensed(record, 1));
}

} // namespace
} // namespace trackingtest

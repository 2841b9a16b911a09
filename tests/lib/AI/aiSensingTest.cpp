// The sensing update of a group's record from one unit's look at the
// entity: becoming known with its delays, side and type recognition, the
// view cones and optics, night, forced updates, destruction and what the
// unit does about it, firing, disclosure, the nearest enemy, the world's
// boarding and destruction events, saturated delays and the events held
// back while the context is in use.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

// A namespace of its own: the test sources share a unity batch.
namespace sensingtest {
namespace {

constexpr int32_t Now = 300000;

// A type whose side, senses, flags and night values the test sets.
class SenseType : public EntityAIType {
public:
  SenseType(const char *name, int side) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _side = side;
    _sensitivity = 1.0f;
    _sensitivityEar = 1.0f;
  }
  bool IsAbstract() const override { return false; }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
  void SetNightLights(float off, float on) {
    _nightLights[0] = off;
    _nightLights[1] = on;
  }
};

// An entity aiming at its own position, seen and heard as the test says,
// with a primary holder holding a current weapon when armed.
class SenseEntity : public EntityAIFull {
public:
  SenseEntity(EntityAIType *type, LODShapeWithShadow *shape) : EntityAIFull(shape, type, CreateObjectId{}) {}
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = GetPosition(); }
  float Visible() const override { return visible; }
  float Audible() const override { return audible; }
  bool FindPrimaryTurret(TurretContext &context) const override {
    if (!armed) return false;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  void Arm() {
    armed = true;
    _weaponsState._magazineSlots.Resize(1);
    _weaponsState._currentWeapon = 0;
  }
  void FireAt(Object *target) { _lastFireTarget = target; }
  float visible = 1.0f, audible = 1.0f;
  bool armed = false;
};

// A unit whose danger events may run an update of their own, as a
// handler that reacts at once would.
class ReactingBrain : public AIBrain {
public:
  void AddDangerEvent(int cause, const Vector3P &position, Target *record, float delay) override {
    AIBrain::AddDangerEvent(cause, position, record, delay);
    if (onDanger) onDanger();
  }
  std::function<void()> onDanger;
};

// The world: the sensor matrix answers as the test says.
class SenseWorld : public World {
public:
  float GetVisibility(AIBrain *, Object *object, float) override {
    for (const auto &entry : perObject)
      if (entry.first == object) return entry.second;
    return visibility;
  }
  float visibility = 1.0f;
  std::vector<std::pair<const Object *, float>> perObject;
};

class SensingTest : public ::testing::Test {
protected:
  SensingTest()
      : _previousWorld(GWorld), _previousScene(GScene), _previousTime(Glob().time), _previousView(GViewDistance),
        _previousDifficulties(Glob().config.diffSettings), _previousDifficulty(Glob().config.difficulty) {
    GWorld = &world;
    GScene = nullptr;
    Glob().time = Now;
    GViewDistance = 1000.0f;
    SetAutoSpot(false);
    watcher = new SenseType("Watcher", TWest);
    carrier = new SenseType("Carrier", TEast);
    carrier->SetNightLights(0.1f, 1.0f);
    west = new AICenter(TWest);
    west->SetFriendship(TEast, 0.0f);
    east = new AICenter(TEast);
    east->SetFriendship(TWest, 0.0f);
    world.SetCenter(TWest, west);
    world.SetCenter(TEast, east);
    group = new AIGroup;
    EXPECT_TRUE(west->AddGroup(group, 1));
    enemyGroup = new AIGroup;
    EXPECT_TRUE(east->AddGroup(enemyGroup, 1));
    // The sensor: a WEST vehicle at the origin looking along +z, its unit
    // U sitting in it.
    sensor = NewEntity(watcher, TWest, Vector3P(0, 0, 0), 4.0f);
    unit = new ReactingBrain;
    unit->SetSide(TWest);
    unit->SetPerson(sensor);
    group->AddUnit(unit);
    group->SetLeader(unit);
    sensor->SetCrewBrains(unit, unit, nullptr);
    // E: an EAST vehicle of radius 4 at 50 m straight ahead.
    target = NewEntity(carrier, TEast, Vector3P(0, 0, 50), 4.0f);
    record = NewRecord(target);
    Fill(context);
  }
  ~SensingTest() override {
    group->GetTargetList().Clear();
    enemyGroup->GetTargetList().Clear();
    world.SetRealPlayer(nullptr);
    world.SetCenter(TWest, nullptr);
    world.SetCenter(TEast, nullptr);
    for (const Ref<SenseEntity> &entity : entities) entity->SetCrewBrains(nullptr, nullptr, nullptr);
    records.clear();
    entities.clear();
    brains.clear();
    unit = nullptr;
    group = enemyGroup = nullptr;
    west = east = nullptr;
    watcher = carrier = nullptr;
    types.clear();
    models.clear();
    Glob().config.diffSettings = _previousDifficulties;
    Glob().config.difficulty = _previousDifficulty;
    GViewDistance = _previousView;
    Glob().time = _previousTime;
    GScene = _previousScene;
    GWorld = _previousWorld;
  }

  void SetAutoSpot(bool on) {
    DifficultySettings settings;
    settings.options[DTAutoSpot] = on;
    Glob().config.diffSettings.Clear();
    Glob().config.diffSettings.Add(settings);
    Glob().config.difficulty = 0;
  }
  SenseType *NewType(const char *name, int side) {
    types.push_back(new SenseType(name, side));
    return types.back();
  }
  // An entity of the side at the position with a model of the radius (no
  // model for a radius below 0).
  SenseEntity *NewEntity(EntityAIType *type, int side, const Vector3P &at, float radius) {
    LODShapeWithShadow *model = nullptr;
    if (radius >= 0) {
      models.push_back(new LODShapeWithShadow());
      models.back()->_boundingSphere = radius;
      model = models.back();
    }
    entities.push_back(new SenseEntity(type, model));
    entities.back()->SetSide(side);
    entities.back()->SetPosition(at);
    return entities.back();
  }
  // A unit of the group, on foot as the person.
  AIBrain *NewUnit(AIGroup *in, Object *person, int side) {
    brains.push_back(new AIBrain);
    brains.back()->SetSide(side);
    brains.back()->SetPerson(person);
    in->AddUnit(brains.back());
    return brains.back();
  }
  // A record of the entity in the group's list.
  TargetInGroup *NewRecord(EntityAI *entity, AIGroup *in = nullptr) {
    AIGroup *owner = in ? in : group.GetRef();
    Ref<TargetInGroup> made = new TargetInGroup(owner);
    made->InitFromEntity(entity);
    owner->GetTargetList().Add(owner->GetCenter(), made);
    records.push_back(made);
    return made;
  }
  // The acceptance's senses: reach 1000 m, no infrared, default cones,
  // daylight, hearing 1, inverse skills 1.
  void Fill(TargetInGroup::TrackContext &q) {
    q.group = group.GetRef();
    q.centre = west.GetRef();
    q.sensorType = watcher;
    q.sensorVehicle = sensor;
    q.abilityDistance = q.abilityTime = 1.0f;
    q.maxDistance = 1000.0f;
    q.irRange = 0.0f;
    q.sensorIsLocalAI = true;
    q.eyeDirection = q.opticsDirection = Vector3P(0, 0, 1);
    q.opticsFov = 0.3f;
    q.opticsZoom = 1.0f;
    q.opticsCos = 0.9539392f;
    q.peripheralCos = 0.7f;
    q.centralCos = 0.9659258f;
    q.farCos = 0.5f;
    q.darkness = 0.0f;
    q.hearing = 1.0f;
    q.forced = false;
    q.destroyedDelay = 0.3f * 1.0f + 0.75f;
    q.nearestEnemy2 = 1e10f;
    q.list = &group->GetTargetList();
  }
  void Update(TargetNormal *which = nullptr, EntityAI *entity = nullptr, float period = 1.0f) {
    TargetNormal *r = which ? which : record;
    EntityAI *e = entity ? entity : r->GetEntity();
    const float d2 = e->GetPosition().Distance2(sensor->GetPosition());
    r->UpdateFromSensor(e, unit, d2, context, period);
  }
  // The record known to every unit of its group (its delays passed).
  static void MakeKnown(TargetNormal *r, AIBrain *by, const SideInfo *sideInfo) {
    r->Reveal(r->GetEntity(), by, sideInfo, 10.0f);
  }

  banktest::FrameLines lines;
  SenseWorld world;
  Ref<SenseType> watcher, carrier;
  std::vector<Ref<SenseType>> types;
  std::vector<Ref<LODShapeWithShadow>> models;
  Ref<AICenter> west, east;
  Ref<AIGroup> group, enemyGroup;
  std::vector<Ref<SenseEntity>> entities;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<TargetInGroup>> records;
  Ref<ReactingBrain> unit;
  SenseEntity *sensor = nullptr;
  SenseEntity *target = nullptr;
  TargetInGroup *record = nullptr;
  TargetInGroup::TrackContext context;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  int32_t _previousTime;
  float _previousView;
  AutoArray<DifficultySettings> _previousDifficulties;
  int32_t _previousDifficulty;
};

// ---- becoming known ----

TEST_F(SensingTest, ASightStraightAheadMakesTheRecordKnownWithItsDelays) {
  Update();
  EXPECT_TRUE(record->isKnown);
  EXPECT_FLOAT_EQ(record->posAccuracy, 0.015f);
  EXPECT_EQ(record->posAccuracyTime.Ms(), Now);
  EXPECT_EQ(record->position, Vector3P(0, 0, 50));
  EXPECT_EQ(record->GetSensor(), unit.GetRef());
  EXPECT_FLOAT_EQ(record->holdTime, 2.0f);
  // dl = min(1, 0.5 + 0.02); the group waits (0.52 + 1) x 2.5 = 3.8 s.
  EXPECT_EQ(record->delaySensor.Ms(), Now + 520);
  EXPECT_EQ(record->delay.Ms(), Now + 3800);
  EXPECT_EQ(record->delayVehicle.Ms(), Now + 3800);
  // The side from a' = ta = 3.6.
  EXPECT_EQ(record->side, TEast);
  EXPECT_FLOAT_EQ(record->sideAccuracy, 3.60000014f);
  EXPECT_TRUE(record->sideChecked);
  EXPECT_EQ(record->category, TgtCatEnemy);
  // Seen.
  EXPECT_TRUE(record->IsSeenBy(unit->GetUnitNumber()));
  EXPECT_FLOAT_EQ(record->accuracy, 4.0f);
  EXPECT_EQ(record->GetType(), carrier.GetRef());
  EXPECT_EQ(record->lastSeen.Ms(), Now + 1000);
  EXPECT_FLOAT_EQ(record->spotability, 4.0f);
  EXPECT_EQ(record->spotabilityTime.Ms(), Now);
  // Known only to the sensor until its delay is over.
  EXPECT_FALSE(record->IsKnownBy(unit));
  Glob().time = Now + 520;
  EXPECT_TRUE(record->IsKnownBy(unit));
  EXPECT_FALSE(record->IsKnownByAll());
}

TEST_F(SensingTest, AnEntityBehindIsHeardWithTheHearingError) {
  target->SetPosition(Vector3P(0, 0, -50));
  Update();
  EXPECT_TRUE(record->isKnown);
  // herr = 50 x 0.7 under the cap 45.
  EXPECT_FLOAT_EQ(record->posAccuracy, 35.0f);
  // m = 2.5: dl = min(2.5, 2.6), the group min(8.75, 12.5).
  EXPECT_EQ(record->delaySensor.Ms(), Now + 2500);
  EXPECT_EQ(record->delay.Ms(), Now + 8750);
  // sa = 1.4 is not enough to check the side; the type's side then
  // counts, and an empty vehicle of an enemy type reads civilian.
  EXPECT_FLOAT_EQ(record->sideAccuracy, 1.4f);
  EXPECT_FALSE(record->sideChecked);
  EXPECT_EQ(record->side, TCivilian);
  EXPECT_FLOAT_EQ(record->spotability, 4.0f);
  // Crewed, it reads as its type's side.
  AIBrain *crew = NewUnit(enemyGroup, target, TEast);
  target->SetCrewBrains(crew, nullptr, nullptr);
  Update();
  EXPECT_EQ(record->side, TEast);
  EXPECT_FALSE(record->sideChecked);

  // An EAST entity of a type configured civilian reads as unknown.
  SenseType *farmer = NewType("Farmer", TCivilian);
  SenseEntity *disguised = NewEntity(farmer, TEast, Vector3P(0, 0, -50), 4.0f);
  TargetInGroup *other = NewRecord(disguised);
  Update(other);
  EXPECT_EQ(other->side, TSideUnknown);
  EXPECT_TRUE(other->sideChecked);
}

TEST_F(SensingTest, FarEntitiesAndEntitiesWithoutAModelAreLeftAlone) {
  // k = (3.5 - 1) x 0.4 + 1 = 2: at 800 m e = 1.28e6 lies beyond 1000 m.
  context.abilityDistance = 3.5f;
  target->SetPosition(Vector3P(0, 0, 800));
  Update();
  EXPECT_FALSE(record->isKnown);
  EXPECT_FLOAT_EQ(record->holdTime, 0.0f);
  context.abilityDistance = 1.0f;
  Update();
  EXPECT_FLOAT_EQ(record->holdTime, 2.0f);

  // Without a model only the record's sensor updates it.
  SenseEntity *bare = NewEntity(carrier, TEast, Vector3P(0, 0, 50), -1.0f);
  TargetInGroup *other = NewRecord(bare);
  Update(other);
  EXPECT_FALSE(other->isKnown);
  EXPECT_FLOAT_EQ(other->holdTime, 0.0f);
  other->idSensor = unit.GetRef();
  Update(other);
  EXPECT_FLOAT_EQ(other->holdTime, 2.0f);
}

TEST_F(SensingTest, TheThresholdFollowsTheChannelTheAssignmentAndThePlayer) {
  SenseEntity *friendly = NewEntity(watcher, TWest, Vector3P(0, 0, 50), 4.0f);
  TargetInGroup *assigned = NewRecord(NewEntity(carrier, TEast, Vector3P(5, 0, 5), 1.0f));
  struct Case {
    const char *name;
    bool infrared, otherAssigned, player, autoSpot, friendlyEntity;
    float threshold;
  } cases[] = {
      {"infrared-visible", true, false, false, false, false, 0.1f},
      {"another assigned target", false, true, false, false, false, 0.75f * 0.67f},
      {"the own assigned target", false, false, false, false, false, 0.75f},
      {"player, AutoSpot on", false, false, true, true, false, 0.75f},
      {"player, AutoSpot off, enemy", false, false, true, false, false, 100.0f},
      {"player, AutoSpot off, friend", false, false, true, false, true, 0.6f},
  };
  for (const Case &c : cases) {
    SetAutoSpot(c.autoSpot);
    world.SetRealPlayer(c.player ? sensor : nullptr);
    unit->AssignTarget(c.otherAssigned ? static_cast<Target *>(assigned) : static_cast<Target *>(record));
    EntityAI *entity = c.friendlyEntity ? static_cast<EntityAI *>(friendly) : target;
    EXPECT_FLOAT_EQ(record->SpotThreshold(entity, unit, context, c.infrared), c.threshold) << c.name;
  }
  unit->AssignTarget(nullptr);

  // A player without "AutoSpot" never learns of the enemy by sight, but a
  // friend becomes known.
  SetAutoSpot(false);
  world.SetRealPlayer(sensor);
  TargetInGroup *friendRecord = NewRecord(friendly);
  Update();
  Update(friendRecord);
  EXPECT_FALSE(record->isKnown);
  EXPECT_TRUE(friendRecord->isKnown);
}

TEST_F(SensingTest, OpticsMultiplyTheSpotAndNarrowTheError) {
  // v = a = 1: a radius of 0.5 at 50 m.
  SenseEntity *small = NewEntity(carrier, TEast, Vector3P(0, 0, 50), 0.5f);
  sensor->Arm();
  struct Case {
    const char *name;
    Vector3P optics;
    float zoom, spot, error, typeAccuracy;
  } cases[] = {
      // The weapon points away: the central eye cone.
      {"central cone", Vector3P(1, 0, 0), 4.0f, 1.0f, 0.05f, 0.45f},
      // Zoom 4: twice the spot, four times the recognition (12, ta 1.8).
      {"zoom 4", Vector3P(0, 0, 1), 4.0f, 2.0f, 0.015f, 1.8f},
      // Zoom 2: the central cone's spot with the optics' error.
      {"zoom 2", Vector3P(0, 0, 1), 2.0f, 1.0f, 0.015f, 0.9f},
  };
  for (const Case &c : cases) {
    TargetInGroup *r = NewRecord(small);
    context.opticsDirection = c.optics;
    context.opticsZoom = c.zoom;
    Update(r);
    EXPECT_FLOAT_EQ(r->spotability, c.spot) << c.name;
    EXPECT_FLOAT_EQ(r->posAccuracy, c.error) << c.name;
    EXPECT_FLOAT_EQ(r->sideAccuracy, c.typeAccuracy) << c.name;
    group->GetTargetList().Delete(r);
  }
}

TEST_F(SensingTest, NightScalesTheSightByTheEntitysLights) {
  SenseEntity *small = NewEntity(carrier, TEast, Vector3P(0, 0, 50), 0.5f);
  TargetInGroup *r = NewRecord(small);
  context.hearing = 0.0f;
  context.darkness = 0.5f;
  Update(r);
  // f = 0.1 x 0.5 + 0.5 scales F: the spot of v = 1 is 0.55, under the
  // threshold.
  EXPECT_FLOAT_EQ(r->spotability, 0.550000012f);
  EXPECT_FALSE(r->isKnown);
}

TEST_F(SensingTest, AForcedUpdateOfAFriendRevealsWithoutDelay) {
  // v = 1 without hearing: the spot is 3 unless forced.
  struct Case {
    bool forced;
    float accuracy;
  } cases[] = {{false, 3.0f}, {true, 4.0f}};
  for (const Case &c : cases) {
    SenseEntity *small = NewEntity(watcher, TWest, Vector3P(0, 0, 50), 0.5f);
    TargetInGroup *r = NewRecord(small);
    context.hearing = 0.0f;
    context.forced = c.forced;
    Update(r);
    EXPECT_TRUE(r->isKnown) << c.forced;
    EXPECT_FLOAT_EQ(r->accuracy, c.accuracy) << c.forced;
    if (c.forced) {
      EXPECT_EQ(r->delay.Ms(), Now);
      EXPECT_EQ(r->delaySensor.Ms(), Now);
      EXPECT_EQ(r->delayVehicle.Ms(), Now);
    } else {
      EXPECT_GT(r->delay.Ms(), Now);
    }
  }
}

// ---- destruction ----

TEST_F(SensingTest, DestructionIsNoticedOnceItsDelayHasPassed) {
  struct Case {
    int32_t agoMs;
    bool destroyed;
  } cases[] = {{1000, false}, {1100, true}};
  for (const Case &c : cases) {
    SenseEntity *wreck = NewEntity(carrier, TEast, Vector3P(0, 0, 50), 4.0f);
    TargetInGroup *r = NewRecord(wreck);
    r->timeReported = Time(Now);
    wreck->SetDead(true);
    wreck->SetWhenDestroyed(Time(Now - c.agoMs));
    Update(r);
    EXPECT_EQ(r->destroyed, c.destroyed) << c.agoMs;
    if (c.destroyed) {
      EXPECT_EQ(r->side, TCivilian);
      EXPECT_FALSE(r->sideChecked);
      EXPECT_EQ(r->timeReported.Ms(), Time::EarliestMs);
      EXPECT_EQ(r->category, TgtCatFriendly);
    }
  }
}

TEST_F(SensingTest, ASeenDeadUnitIsReactedToOnceAndReported) {
  // A unit of the group lies dead in a vehicle an EAST killer destroyed.
  SenseEntity *wreck = NewEntity(watcher, TWest, Vector3P(0, 0, 50), 4.0f);
  AIBrain *dead = NewUnit(group, wreck, TWest);
  dead->SetLifeState(LifeDead);
  wreck->SetCrewBrains(dead, nullptr, nullptr);
  wreck->SetDead(true);
  wreck->SetWhenDestroyed(Time(Now - 5000));
  SenseEntity *killer = NewEntity(carrier, TEast, Vector3P(100, 0, 100), 4.0f);
  TargetInGroup *r = NewRecord(wreck);
  r->SetKiller(killer);
  Update(r);
  EXPECT_TRUE(r->destroyed);
  EXPECT_TRUE(r->reactedToDestruction);
  // The killer became a target, known after 1 x 3 s, at the victim.
  TargetNormal *killerRecord = group->GetTargetList().Find(killer);
  ASSERT_NE(killerRecord, nullptr);
  EXPECT_EQ(killerRecord->delay.Ms(), Now + 3000);
  EXPECT_EQ(killerRecord->position, Vector3P(0, 0, 50));
  // The dead unit is of the group: cause 5.
  EXPECT_EQ(unit->GetDangerEventCount(), 1);
  EXPECT_EQ(unit->GetLastDangerEvent().cause, 5);
  EXPECT_EQ(unit->GetLastDangerEvent().record.GetLink(), killerRecord);
  const auto reports = answertest::LossReports(group);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, unit.GetRef());
  EXPECT_EQ(reports[0].second, dead);
  // Once only.
  Update(r);
  EXPECT_EQ(unit->GetDangerEventCount(), 1);
  EXPECT_EQ(answertest::LossReports(group).size(), 1u);
}

TEST_F(SensingTest, ReactingToADestructionAddsAnEnemyKillerAndWarnsTheUnit) {
  SenseEntity *victim = NewEntity(watcher, TWest, Vector3P(0, 0, 50), 4.0f);
  AIBrain *ownCommander = NewUnit(group, victim, TWest);
  AIBrain *strangerCommander = NewUnit(enemyGroup, victim, TWest);
  TargetInGroup *assigned = NewRecord(NewEntity(carrier, TEast, Vector3P(9, 0, 9), 1.0f));
  struct Case {
    const char *name;
    int killerSide;
    bool assignedTarget;
    AIBrain *other;
    int32_t delay;
    int cause;
  } cases[] = {
      {"enemy killer", TEast, false, ownCommander, Now + 3000, 5},
      {"busy unit", TEast, true, ownCommander, Now + 6000, 5},
      {"victim of another group", TEast, false, strangerCommander, Now + 3000, 6},
      {"friendly killer", TWest, false, ownCommander, 0, 5},
  };
  for (const Case &c : cases) {
    SenseEntity *killer = NewEntity(carrier, c.killerSide, Vector3P(200, 0, 0), 4.0f);
    TargetInGroup *r = NewRecord(victim);
    unit->AssignTarget(c.assignedTarget ? assigned : nullptr);
    const int before = unit->GetDangerEventCount();
    r->ReactToDestruction(killer, context, victim, unit, c.other, 3.0f);
    TargetNormal *added = group->GetTargetList().Find(killer);
    if (c.delay) {
      ASSERT_NE(added, nullptr) << c.name;
      EXPECT_EQ(added->delay.Ms(), c.delay) << c.name;
      EXPECT_FLOAT_EQ(added->accuracy, 0.1f) << c.name;
      EXPECT_FLOAT_EQ(added->sideAccuracy, 1.5f) << c.name;
      EXPECT_EQ(added->position, Vector3P(0, 0, 50)) << c.name;
    } else {
      EXPECT_EQ(added, nullptr) << c.name;
    }
    EXPECT_EQ(unit->GetDangerEventCount(), before + 1) << c.name;
    EXPECT_EQ(unit->GetLastDangerEvent().cause, c.cause) << c.name;
    EXPECT_EQ(unit->GetLastDangerEvent().record.GetLink(), added) << c.name;
  }
  unit->AssignTarget(nullptr);
}

// ---- firing ----

TEST_F(SensingTest, AFiringEntityIsSeenAndTellsItsSideByItsTarget) {
  // Behind the unit: only heard, side accuracy 1.4 unchecked.
  target->SetPosition(Vector3P(0, 0, -50));
  SenseEntity *victim = NewEntity(watcher, TWest, Vector3P(0, 0, -80), 4.0f);
  TargetInGroup *victimRecord = NewRecord(victim);
  victimRecord->accuracy = victimRecord->sideAccuracy = 4.0f;
  target->SetFireVisibility(0.0f, 1.0f, 1.0f);
  target->FireAt(victim);
  // The danger goes out at the estimate the record gives when it is seen
  // firing (before this update places it).
  const Vector3P estimate = record->GetEstimatedPosition(unit);
  Update();
  EXPECT_EQ(record->side, TEast);
  EXPECT_FLOAT_EQ(record->sideAccuracy, 4.0f);
  EXPECT_TRUE(record->sideChecked);
  // The shot is a danger at the record's estimate, delay drawn by the unit.
  EXPECT_EQ(unit->GetDangerEventCount(), 1);
  EXPECT_EQ(unit->GetLastDangerEvent().cause, 1);
  EXPECT_EQ(unit->GetLastDangerEvent().record.GetLink(), record);
  EXPECT_EQ(unit->GetLastDangerEvent().position, estimate);
  EXPECT_LT(unit->GetLastDangerEvent().delay, 0.0f);
}

TEST_F(SensingTest, TheFireVisibilityCountsTheSightAndAPlayersGroupGetsNoDanger) {
  struct Case {
    const char *name;
    float fireVisibility;
    bool playerGroup;
    int events;
  } cases[] = {
      // x1 = 1 x 8 > 0.8.
      {"seen firing", 1.0f, false, 1},
      // x1 = 0.05 x 8 = 0.4.
      {"too little fire", 0.05f, false, 0},
      {"a player's group", 1.0f, true, 0},
  };
  SenseEntity *playerPerson = NewEntity(watcher, TWest, Vector3P(3, 0, 0), 1.0f);
  NewUnit(group, playerPerson, TWest);
  for (const Case &c : cases) {
    world.SetRealPlayer(c.playerGroup ? playerPerson : nullptr);
    SenseEntity *shooter = NewEntity(carrier, TEast, Vector3P(0, 0, 50), 4.0f);
    shooter->SetFireVisibility(c.fireVisibility, 0.0f, 1.0f);
    TargetInGroup *r = NewRecord(shooter);
    const int before = unit->GetDangerEventCount();
    Update(r);
    EXPECT_EQ(unit->GetDangerEventCount() - before, c.events) << c.name;
  }
}

// ---- disclosure ----

TEST_F(SensingTest, AnEnemyThatSpottedTheSensorAlertsTheGroupsCommanders) {
  AIBrain *enemyCommander = NewUnit(enemyGroup, target, TEast);
  target->SetCrewBrains(enemyCommander, nullptr, nullptr);
  SenseEntity *walker = NewEntity(watcher, TWest, Vector3P(10, 0, 0), 1.0f);
  AIBrain *onFoot = NewUnit(group, walker, TWest);
  SenseEntity *remotePerson = NewEntity(watcher, TWest, Vector3P(12, 0, 0), 1.0f);
  AIBrain *remote = NewUnit(group, remotePerson, TWest);
  remote->SetAILocal(false);
  SenseEntity *playerPerson = NewEntity(watcher, TWest, Vector3P(14, 0, 0), 1.0f);
  AIBrain *player = NewUnit(group, playerPerson, TWest);
  world.SetRealPlayer(playerPerson);

  // The enemy's record of the sensor: known, 30 m off against 10 x 4.
  TargetInGroup *theirs = NewRecord(sensor, enemyGroup);
  MakeKnown(theirs, enemyCommander, east);
  theirs->posAccuracy = 30.0f;
  EXPECT_TRUE(enemyGroup->GetTargetList().HasDisclosed(sensor, target));
  MakeKnown(record, unit, west);

  struct Case {
    int behaviour;
    bool disclosed;
  } cases[] = {{CMSafe, false}, {CMAware, true}};
  for (const Case &c : cases) {
    enemyCommander->SetCombatModeMajor(c.behaviour);
    enemyGroup->SetCombatModeMinor(c.behaviour);
    Update();
    EXPECT_EQ(record->hasDisclosedUs, c.disclosed) << c.behaviour;
    const int expected = c.disclosed ? 3 : -1;
    EXPECT_EQ(unit->GetLastDanger().kind, expected) << c.behaviour;
    EXPECT_EQ(onFoot->GetLastDanger().kind, expected) << c.behaviour;
    EXPECT_EQ(remote->GetLastDanger().kind, -1) << c.behaviour;
    EXPECT_EQ(player->GetLastDanger().kind, -1) << c.behaviour;
  }
  EXPECT_EQ(unit->GetLastDanger().cause.GetLink(), target);
  EXPECT_EQ(unit->GetLastDanger().position, record->position);
}

TEST_F(SensingTest, APlayerCommanderDisclosesByTheFadingSpotability) {
  AIBrain *enemyCommander = NewUnit(enemyGroup, target, TEast);
  target->SetCrewBrains(enemyCommander, nullptr, nullptr);
  enemyCommander->SetCombatModeMajor(CMSafe);
  enemyGroup->SetCombatModeMinor(CMSafe);
  TargetInGroup *theirs = NewRecord(sensor, enemyGroup);
  MakeKnown(theirs, enemyCommander, east);
  theirs->posAccuracy = 100.0f;
  const TargetList &list = enemyGroup->GetTargetList();
  EXPECT_FALSE(list.HasDisclosed(sensor, target));
  world.SetRealPlayer(target);
  EXPECT_TRUE(list.HasDisclosed(sensor, target));
  theirs->spotability = 0.75f;
  EXPECT_FALSE(list.HasDisclosed(sensor, target));
  EXPECT_FALSE(list.HasDisclosed(target, target));
}

// ---- nearest enemy ----

TEST_F(SensingTest, TheNearestEnemyComesFromKnownRecordsAndTheCentresKnowledge) {
  Update();
  EXPECT_FLOAT_EQ(context.nearestEnemy2, 2500.0f);

  SenseType *beacon = NewType("Beacon", TEast);
  beacon->SetFlag(EntityAIType::FlagLaserTarget, true);
  struct Info {
    Vector3P at;
    int side;
    int32_t seenAgoMs;
    bool destroyed;
    EntityAIType *type;
  } infos[] = {
      {Vector3P(0, 0, 30), TEast, 0, false, carrier},        // counts: 900
      {Vector3P(0, 0, 10), TEast, 450001, false, carrier},   // too old
      {Vector3P(0, 0, 5), TEast, 0, false, beacon},          // a pure laser target
      {Vector3P(0, 0, 6), TEast, 0, true, carrier},          // destroyed
      {Vector3P(0, 0, 7), TWest, 0, false, carrier},         // a friend
  };
  for (const Info &i : infos) {
    AITargetInfo &info = west->Targets().Access(west->Targets().Size());
    info.idExact = SoftLink<Object>(NewEntity(i.type, i.side, i.at, 1.0f));
    info.side = i.side;
    info.position = i.at;
    info.lastSeen = Time(Now - i.seenAgoMs);
    info.destroyed = i.destroyed;
  }
  context.CollectNearestEnemy();
  EXPECT_FLOAT_EQ(context.nearestEnemy2, 900.0f);
  west->Targets().Clear();
}

// ---- the world's events ----

TEST_F(SensingTest, AnEnemyManBoardingGivesTheVehicleHisSide) {
  SenseType *man = NewType("Walker", TEast);
  SenseType *car = NewType("Car", TSideUnknown);
  struct Case {
    const char *name;
    float visibility;
    int side;
  } cases[] = {{"seen", 0.5f, TEast}, {"barely visible", 0.1f, TSideUnknown}};
  for (const Case &c : cases) {
    SenseEntity *walker = NewEntity(man, TEast, Vector3P(0, 0, 20), 1.0f);
    SenseEntity *vehicle = NewEntity(car, TSideUnknown, Vector3P(0, 0, 25), 3.0f);
    TargetInGroup *manRecord = NewRecord(walker);
    TargetInGroup *vehicleRecord = NewRecord(vehicle);
    MakeKnown(manRecord, unit, west);
    MakeKnown(vehicleRecord, unit, west);
    manRecord->sideAccuracy = 2.0f;
    vehicleRecord->side = TSideUnknown;
    vehicleRecord->sideAccuracy = 0.5f;
    vehicleRecord->sideChecked = false;
    world.visibility = c.visibility;
    sensor->OnBoarding(group->GetTargetList(), walker, vehicle);
    EXPECT_EQ(vehicleRecord->side, c.side) << c.name;
    if (c.side == TEast) {
      EXPECT_FLOAT_EQ(vehicleRecord->sideAccuracy, 2.0f);
      EXPECT_TRUE(vehicleRecord->sideChecked);
      EXPECT_EQ(vehicleRecord->category, TgtCatEnemy);
      EXPECT_GE(group->GetTargetList().Sublist(TgtCatEnemy).Find(vehicleRecord), 0);
    }
  }
}

TEST_F(SensingTest, TheWorldsAnnouncementOfABoardingReachesTheGroupsEntities) {
  SenseType *man = NewType("Walker", TEast);
  SenseType *car = NewType("Car", TSideUnknown);
  SenseEntity *walker = NewEntity(man, TEast, Vector3P(0, 0, 20), 1.0f);
  SenseEntity *vehicle = NewEntity(car, TSideUnknown, Vector3P(0, 0, 25), 3.0f);
  TargetInGroup *manRecord = NewRecord(walker);
  TargetInGroup *vehicleRecord = NewRecord(vehicle);
  MakeKnown(manRecord, unit, west);
  MakeKnown(vehicleRecord, unit, west);
  vehicleRecord->side = TSideUnknown;
  world.visibility = 0.5f;
  world.Vehicles().AddToLevel(0, sensor);
  world.AnnounceGetIn(walker, vehicle);
  EXPECT_EQ(vehicleRecord->side, TEast);
  world.Vehicles().Clear();
}

TEST_F(SensingTest, ADestructionNearbyIsReactedToWithinAHundredMetres) {
  struct Case {
    float distance;
    bool reacts;
  } cases[] = {{80.0f, true}, {120.0f, false}};
  for (const Case &c : cases) {
    SenseEntity *victim = NewEntity(watcher, TWest, Vector3P(c.distance, 0, 0), 4.0f);
    SenseEntity *killer = NewEntity(carrier, TEast, Vector3P(0, 0, 300), 4.0f);
    TargetInGroup *victimRecord = NewRecord(victim);
    MakeKnown(victimRecord, unit, west);
    sensor->OnDestroyedNearby(group->GetTargetList(), killer, victim);
    TargetNormal *added = group->GetTargetList().Find(killer);
    EXPECT_EQ(added != nullptr, c.reacts) << c.distance;
    // The factor 0.5 halves the delay.
    if (added) {
      EXPECT_EQ(added->delay.Ms(), Now + 500);
    }
  }
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

// ---- faults ----

TEST_F(SensingTest, HugeDelaysSaturateAtNotYet) {
  // Inverse skill 1e7 of kind 5 at 200 m (e = 40000: no shortening).
  context.abilityTime = 1e7f;
  SenseEntity *big = NewEntity(carrier, TEast, Vector3P(0, 0, 200), 8.0f);
  TargetInGroup *r = NewRecord(big);
  Update(r);
  ASSERT_TRUE(r->isKnown);
  EXPECT_EQ(r->delaySensor.Ms(), Time::NeverMs);
  EXPECT_EQ(r->delay.Ms(), Time::NeverMs);
  EXPECT_EQ(r->delayVehicle.Ms(), Time::NeverMs);
  EXPECT_FALSE(r->IsKnownBy(unit));
  EXPECT_FALSE(r->IsKnownBySome());
}

TEST_F(SensingTest, AnAssignedTargetKnownToTheUnitTriplesTheSensorDelay) {
  TargetInGroup *assigned = NewRecord(NewEntity(carrier, TEast, Vector3P(9, 0, 9), 1.0f));
  MakeKnown(assigned, unit, west);
  unit->AssignTarget(assigned);
  Update();
  // dl = 0.52 x 3 after the group delay (0.52 + 1) x 2.5 = 3.8 was formed;
  // then min(3.8, 1.56 + 10).
  EXPECT_EQ(record->delaySensor.Ms(), Now + 1560);
  EXPECT_EQ(record->delay.Ms(), Now + 3800);
  unit->AssignTarget(nullptr);
}

TEST_F(SensingTest, EventsWaitUntilTheUpdateLetsTheContextGo) {
  // The unit's danger handler runs an update at once through the one
  // context of the lists; it must not find the context in use.
  TargetInGroup *other = NewRecord(NewEntity(carrier, TEast, Vector3P(0, 0, 60), 4.0f));
  TargetInGroup::TrackContext *shared = group->GetTargetList().GetTrackContext(unit);
  Fill(*shared);
  int handled = 0;
  bool inUseWhenHandled = true;
  unit->onDanger = [&] {
    ++handled;
    TargetInGroup::TrackContext *again = group->GetTargetList().GetTrackContext(unit);
    inUseWhenHandled = again->inUse;
    Fill(*again);
    other->UpdateFromSensor(other->GetEntity(), unit, 3600.0f, *again, 1.0f);
  };
  target->SetFireVisibility(1.0f, 0.0f, 1.0f);
  record->UpdateFromSensor(target, unit, 2500.0f, *shared, 1.0f);
  unit->onDanger = nullptr;
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(inUseWhenHandled);
  EXPECT_FALSE(shared->inUse);
  EXPECT_TRUE(other->isKnown);
  EXPECT_FALSE(lines.Has("Assertion failed"));

  // Held by a pass, the context keeps the events until it is let go.
  shared->Hold();
  record->UpdateFromSensor(target, unit, 2500.0f, *shared, 1.0f);
  EXPECT_EQ(shared->PendingEvents(), 1);
  const int before = unit->GetDangerEventCount();
  shared->Release();
  EXPECT_EQ(unit->GetDangerEventCount(), before + 1);
  EXPECT_EQ(shared->PendingEvents(), 0);
}

} // namespace
} // namespace sensingtest

// The simulation step and damage handling of AI entities: the order of the
// steps, the ground lock, the path-offset smoothing, the position history,
// the damage filter and notices, the hit reaction with its friendly-fire
// calls and threats, the last hitter, the kill, local damage, healing, the
// fade-in and the debug text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace simulatetest {

// The clock value in milliseconds that SetUp writes to the global time. Tests move time themselves
// by writing offsets from it, so Now + 200 is a fifth of a second later and Now + 61000 just over
// a minute.
constexpr int32_t Now = 1000000;

// A type written by the test: "formationZ" as given, a supply store, three
// hit points (the last one without a name).
class StepType : public EntityAITypePlain {
public:
  // No configuration entry stands behind the type, so every field a test relies on is set here.
  // The order of the names fixes the indices the tests use: 2 is "motor", 3 is the hit point
  // without a name, and 4 is the first index out of range.
  explicit StepType(float formationZ = 10, bool supply = true) : EntityAITypePlain(ParamEntryPtr()) {
    _maxSpeed = 72;
    _formationZ = formationZ;
    _forceSupply = supply;
    _shapeRef = 1;
    for (const char *name : {"hull", "track", "motor", ""}) {
      HitPoint point;
      point.name = name;
      _hitPoints.Add(std::move(point));
    }
  }
};

// Records the order of the steps it can see, the radius, the air state.
class Stepper : public EntityAIFull {
public:
  Stepper(LODShapeWithShadow *shape, EntityAIType *type) : EntityAIFull(shape, type, CreateObjectId{}) {}
  // Takes a snapshot instead of simulating weapons: whatever shows up in these fields was done
  // earlier in the same step. A supply count of -1 means there was no supply, while the initial -2
  // means this step was never reached.
  void SimulateWeaponStep(float deltaT, SimulationImportance precision) override {
    calls.push_back("weapons");
    supplyStepsAtWeapons = GetSupply() ? GetSupply()->GetSteps() : -1;
    placedAtWeapons = GetAILocker() && GetAILocker()->IsPlaced();
    offsetAtWeapons = GetPathOffset();
  }
  void SimulateMarkerLights(float) override { calls.push_back("marker lights"); }
  void SimulateReflectors(float) override { calls.push_back("reflectors"); }
  // The only recorded step that also runs the base class's work; the weapon, marker light and
  // reflector overrides replace theirs.
  bool AnimateSources(float deltaT) override {
    calls.push_back("base");
    return EntityAIFull::AnimateSources(deltaT);
  }
  // Reads a plain field, so a test can pick the radius that the ground lock works with,
  // independent of the cube shape.
  float GetRadius() const override { return radius; }
  bool IsAirborne() const override { return airborne; }
  // Leaving out the speed also brings the entity to rest, so a test that only moves it keeps it
  // slow enough for the ground lock.
  void Place(const Vector3P &position, const Vector3P &speed = Vector3P(0, 0, 0)) {
    SetTransform(Matrix4P(M3Identity, position));
    SetSpeed(speed);
  }
  void PutOnList(EntityList *list) { SetList(list); }
  // Gives null when the activity is of another kind. The index is used as it comes, so check
  // GetActivityCount first.
  ActivityFadeIn *FadeIn(int index) { return dynamic_cast<ActivityFadeIn *>(_activities[index].GetRef()); }
  void SetNextSample(Time time) { _nextPositionToHistory = time; }
  std::vector<std::string> calls;
  int supplyStepsAtWeapons = -2;
  bool placedAtWeapons = false;
  float offsetAtWeapons = -1;
  float radius = 2;
  bool airborne = false;
};

// A brain that records what it is asked to add and report.
class Brain : public AIUnit {
public:
  explicit Brain(Object *person) : AIUnit(person) {}
  struct Added {
    Object *object;
    float accuracy, sideAccuracy, delay, posError;
    bool hasPosition;
  };
  // Records the request and stops there: the base class is not called, and null tells the caller
  // that no target came of it. The position itself is dropped; only the flag saying that there was
  // one is kept.
  Target *AddTarget(Object *object, float accuracy, float sideAccuracy, float delay, const Vector3P &, bool hasPosition,
                    float posError, float) override {
    added.push_back({object, accuracy, sideAccuracy, delay, posError, hasPosition});
    return nullptr;
  }
  // Unlike AddTarget, this passes the call on, so the normal reaction of the unit still takes
  // place after the kind is noted.
  void ReactToDanger(int kind, const Vector3P &position, Object *cause, bool tellGroup) override {
    dangers.push_back(kind);
    AIUnit::ReactToDanger(kind, position, cause, tellGroup);
  }
  // One kind differs from the rest so that a result scaled by it can be recognised: the hit test
  // expects a position error of 0.8 x 0.5 = 0.4, where any other kind would give 0.8.
  float GetAbility(int kind) const override { return kind == 5 ? 0.5f : 1.0f; }
  void NoticeKilled(Object *) override { ++killedNotices; }
  std::vector<Added> added;
  std::vector<int> dangers;
  int killedNotices = 0;
};

// The kill notice and the last update time of the network double.
class Network : public NetworkManager {
public:
  float GetLastUpdateAge(const Object *) const override { return lastUpdate; }
  // In each pair the first is the entity killed and the second its killer; KillWorld uses the same
  // order.
  void EntityKilled(EntityAI *entity, EntityAI *killer) override { kills.push_back({entity, killer}); }
  float lastUpdate = 0;
  std::vector<std::pair<EntityAI *, EntityAI *>> kills;
};

// Kept apart from the network's list because the two differ for remote entities: a remote kill
// still reaches RecordKill but is not sent to the network again.
class KillWorld : public World {
public:
  void RecordKill(EntityAI *entity, EntityAI *killer) override { kills.push_back({entity, killer}); }
  std::vector<std::pair<EntityAI *, EntityAI *>> kills;
};

class SimulateTest : public ::testing::Test {
protected:
  // Every global that is replaced is saved first for TearDown. The ground is flat at height 0 with
  // a grid of 50 m, a size the locker's move distance depends on. The shape and the type must
  // exist before Make, which hands both to the new entity.
  void SetUp() override {
    previousTime = Glob().time;
    previousLandscape = GLandscape;
    GLandscape = &terrain.Make(4, 4, 50.0f, [](int, int) { return 0.0f; });
    previousWorld = GWorld;
    world = std::make_unique<KillWorld>();
    GWorld = world.get();
    // After the world, which starts its clock at 0.
    Glob().time = Now;
    previousNetwork = NetworkManager::SetInstance(&network);
    shape = objlisttest::Cube("probe", 1.0f);
    type = new StepType();
    own = Make(Vector3P(0, 0, 0));
  }
  void TearDown() override {
    // Entities and brains refer to each other, so the seats are emptied while both are still
    // alive. After that the lists can be cleared one by one without an entity keeping a brain that
    // is about to go.
    for (auto &entity : entities) entity->SetCrewBrains(nullptr, nullptr, nullptr);
    entities.clear();
    groups.clear();
    brains.clear();
    centers.clear();
    own = nullptr;
    type = nullptr;
    shape = nullptr;
    NetworkManager::SetInstance(previousNetwork);
    // The global is pointed back before the world is destroyed, so it does not refer to a dead
    // world in between. The entities were released earlier, while this world and its landscape
    // were still in place.
    GWorld = previousWorld;
    world.reset();
    GLandscape = previousLandscape;
    Glob().time = previousTime;
  }
  // The list holds a reference, so the returned plain pointer stays good until TearDown, even when
  // later calls make the list grow.
  Stepper *Make(const Vector3P &position, StepType *of = nullptr) {
    entities.push_back(new Stepper(shape, of ? of : type.GetRef()));
    entities.back()->Place(position);
    return entities.back();
  }
  // A brain whose person is the entity (a person of its own when none).
  Brain *BrainOf(Stepper *person) {
    brains.push_back(new Brain(person));
    return static_cast<Brain *>(brains.back().GetRef());
  }
  // A crew of one in the group of the side.
  Brain *Crew(Stepper *vehicle, AIGroup *group) {
    // The brain takes the commander's and the driver's seat, and the gunner's stays empty; the
    // arguments of SetCrewBrains are in that order. With a null group the vehicle is crewed but
    // its brain belongs to no group.
    Brain *brain = BrainOf(vehicle);
    brain->SetInVehicle(vehicle);
    vehicle->SetCrewBrains(brain, brain, nullptr);
    if (group) group->AddUnit(brain);
    return brain;
  }
  // Each call makes a new group, but groups of one side share a single center. Calling Group(0)
  // twice therefore gives two different groups of the same side, which the cease-fire test needs.
  AIGroup *Group(int side) {
    AICenter *center = nullptr;
    for (auto &c : centers)
      if (c->GetSide() == side) center = c.GetRef();
    if (!center) {
      centers.push_back(new AICenter(side));
      center = centers.back();
      // Friendship is 1 towards the center's own side and 0 towards the other, and is set for
      // sides 0 and 1 only.
      center->SetFriendship(0, side == 0 ? 1.0f : 0.0f);
      center->SetFriendship(1, side == 1 ? 1.0f : 0.0f);
    }
    groups.push_back(new AIGroup());
    groups.back()->SetCenter(center);
    return groups.back();
  }
  // Runs one step on the given entity, or on the fixture's own. A test that depends on the clock
  // sets the global time before calling this, as deltaT is only the length of the step.
  void Step(float deltaT = 0.1f, Stepper *who = nullptr) {
    (who ? who : own.GetRef())->Simulate(deltaT, SimulationImportance(0));
  }
  GameDataNamespace *Mission() { return world->GetMissionNamespace(); }
  GameValue Global(const char *name) { return entitytest::MissionGlobal(*world, name); }
  bool Has(const char *name) { return entitytest::HasMissionGlobal(*world, name); }
  static Object *ObjectOf(const GameValue &value) { return entitytest::ObjectOf(value); }

  int32_t previousTime = 0;
  Landscape *previousLandscape = nullptr;
  World *previousWorld = nullptr;
  NetworkManager *previousNetwork = nullptr;
  terraintest::TerrainLandscapeScope terrain;
  banktest::FrameLines lines;
  std::unique_ptr<KillWorld> world;
  Network network;
  Ref<LODShapeWithShadow> shape;
  Ref<StepType> type;
  Ref<Stepper> own;
  std::vector<Ref<Stepper>> entities;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AICenter>> centers;
};

// ---- the step ----

TEST_F(SimulateTest, StepsRunInOrderAndTheSupplyOnlyWhereItMay) {
  ASSERT_NE(own->GetSupply(), nullptr);
  own->SetPathOffsets(0, 3);
  Step();
  const std::vector<std::string> order = {"weapons", "marker lights", "reflectors", "base"};
  EXPECT_EQ(own->calls, order);
  // Supply, locker and offset came before the weapons.
  EXPECT_EQ(own->supplyStepsAtWeapons, 1);
  EXPECT_TRUE(own->placedAtWeapons);
  // The first argument of SetPathOffsets is the present offset and the second the wanted one. At
  // 20 per second a step of 0.1 s covers 2 of the 3, and the weapon step already sees that new
  // value.
  EXPECT_FLOAT_EQ(own->offsetAtWeapons, 2.0f);

  struct Case {
    bool local, dead, pending;
    int steps;
  };
  // A living local entity steps its supply, a dead one does not. A remote entity does so only
  // while the supply has pending work.
  const Case cases[] = {{true, false, false, 1},
                        {true, true, false, 0},
                        {false, false, false, 0},
                        {false, false, true, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.local << c.dead << c.pending);
    Stepper *entity = Make(Vector3P(100, 0, 100));
    entity->SetLocal(c.local);
    entity->SetDead(c.dead);
    entity->GetSupply()->SetPendingWork(c.pending);
    Step(0.1f, entity);
    EXPECT_EQ(entity->GetSupply()->GetSteps(), c.steps);
  }
}

TEST_F(SimulateTest, GroundLockWhileSlowOrLowWithItsRadius) {
  // r 2: radius max(4, 1.5 x 2 + 2.5) = 5.5.
  own->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1.4f));
  Step();
  ASSERT_TRUE(own->GetAILocker()->IsPlaced());
  EXPECT_TRUE(own->IsPositionLocked());
  EXPECT_FLOAT_EQ(own->GetAILocker()->GetPlaceRadius(), 5.5f);
  // Only the speed has changed, from 1.4 to 1.6, so the limit for counting as slow lies between
  // the two.
  own->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1.6f));
  Step();
  EXPECT_FALSE(own->GetAILocker()->IsPlaced());
  EXPECT_FALSE(own->IsPositionLocked());
  // Stopped counts as slow whatever the speed.
  own->SetStopped(true);
  Step();
  EXPECT_TRUE(own->GetAILocker()->IsPlaced());

  // 1.5 x 0.5 + 2.5 is 3.25, which is below the minimum, so the radius becomes 4.
  Stepper *small = Make(Vector3P(50, 0, 50));
  small->radius = 0.5f;
  Step(0.1f, small);
  EXPECT_FLOAT_EQ(small->GetAILocker()->GetPlaceRadius(), 4.0f);

  struct Case {
    float height;
    bool locked;
  };
  // Both entities are at rest, so for an airborne one being slow is not enough: height decides,
  // and the limit lies between 10 and 20.
  for (const Case &c : {Case{20, false}, Case{10, true}}) {
    SCOPED_TRACE(c.height);
    Stepper *air = Make(Vector3P(50, c.height, 50));
    air->airborne = true;
    Step(0.1f, air);
    EXPECT_EQ(air->GetAILocker()->IsPlaced(), c.locked);
  }

  // A destroyed entity lets its place go.
  own->SetDead(true);
  Step();
  EXPECT_FALSE(own->GetAILocker()->IsPlaced());
}

TEST_F(SimulateTest, APlacedLockerMovesOnlyAfterAShortDistance) {
  // 0.4 x 50 / 32 = 0.625 m.
  Step();
  ASSERT_EQ(own->GetAILocker()->GetPlacements(), 1);
  own->Place(Vector3P(0.6f, 0, 0));
  Step();
  EXPECT_EQ(own->GetAILocker()->GetPlaceMoves(), 0);
  // Only 0.05 m from the last position but 0.65 m from where the locker was placed. The distance
  // is measured from the locker's place, so small moves add up until they pass 0.625 m. The move
  // then shifts the existing placement and does not count as a new one.
  own->Place(Vector3P(0.65f, 0, 0));
  Step();
  EXPECT_EQ(own->GetAILocker()->GetPlaceMoves(), 1);
  EXPECT_FLOAT_EQ(own->GetAILocker()->GetPlacePosition().X(), 0.65f);
  EXPECT_EQ(own->GetAILocker()->GetPlacements(), 1);
  // The commanding unit's own vehicle tells the locker so.
  own->SetStopped(false);
  Stepper *other = Make(Vector3P(100, 0, 0));
  // A crew without a group is enough: what counts is that the vehicle has a commanding brain,
  // which the fixture's own entity lacks.
  Crew(other, nullptr);
  Step(0.1f, other);
  EXPECT_TRUE(other->GetAILocker()->IsPlaceOwnVehicle());
  EXPECT_FALSE(own->GetAILocker()->IsPlaceOwnVehicle());
}

TEST_F(SimulateTest, PathOffsetSwervesFastAndReturnsSlowly) {
  own->SetPathOffsets(0, 3);
  Step(0.1f);
  EXPECT_FLOAT_EQ(own->GetPathOffset(), 2.0f);
  own->SetPathOffsets(2, 0);
  // Returning towards the path runs at 0.2 per second, so 99 steps of 0.1 s take off 1.98 and
  // leave 0.02. The sum of so many small floats is not exact, hence the tolerance and the two
  // further steps before the offset must be exactly 0.
  for (int i = 0; i < 99; ++i) Step(0.1f);
  EXPECT_GT(own->GetPathOffset(), 0.0f);
  EXPECT_NEAR(own->GetPathOffset(), 0.02f, 1e-4f);
  Step(0.1f);
  Step(0.1f);
  EXPECT_EQ(own->GetPathOffset(), 0.0f);
  // Opposite signs move fast: 20 x 0.05 = 1.
  own->SetPathOffsets(1, -1);
  Step(0.05f);
  EXPECT_NEAR(own->GetPathOffset(), 0.0f, 1e-6f);
  // The wanted offset has the same sign and is smaller, so the slow rate applies: 0.2 x 0.5 s =
  // 0.1, and 1 becomes 0.9.
  own->SetPathOffsets(1, 0.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(own->GetPathOffset(), 0.9f) << "back towards the path at 0.2 per second";
}

// ---- position history ----

TEST_F(SimulateTest, ResetHistoryLaysATrailBehindTheFrame) {
  own->ResetPositionsHistory(Matrix4P(M3Identity, Vector3P(0, 0, 0)));
  for (int j = 0; j < EntityAIFull::PositionsHistoryLength; ++j) {
    SCOPED_TRACE(j);
    // Samples lie 0.1 x "formationZ" = 1 m apart along the frame's backward direction. Slot 9 is
    // the newest at 0 and slot 0 the oldest at -9, so the next sample overwrites the oldest.
    EXPECT_FLOAT_EQ(own->GetPositionHistory(j).Z(), -float(9 - j));
    EXPECT_EQ(own->GetPositionHistory(j).X(), 0.0f);
  }
  EXPECT_EQ(own->GetNextSampleIndex(), 0);
}

TEST_F(SimulateTest, HistorySamplesEveryTwoHundredMillisecondsAfterAMove) {
  own->ResetPositionsHistory(Matrix4P(M3Identity, Vector3P(0, 0, 0)));
  own->SetNextSample(Time(Now));
  // 0.9 m from the newest sample (slot 9) is within 0.1 x 10.
  own->Place(Vector3P(0, 0, 0.9f));
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 0);
  // The time of the next check moves on although no sample was stored, so an entity that has
  // hardly moved is not checked again at every step.
  EXPECT_EQ(own->GetNextPositionToHistory().Ms(), Now + 200);
  own->Place(Vector3P(0, 0, 1.1f));
  Glob().time = Now + 199;
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 0) << "not yet time";
  Glob().time = Now + 200;
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 1);
  EXPECT_FLOAT_EQ(own->GetPositionHistory(0).Z(), 1.1f);
  EXPECT_EQ(own->GetLastMoved().Ms(), Now + 200);

  // The index wraps from 9 to 0.
  own->SetNextSampleIndex(9);
  // With the index at 9 the newest sample is slot 8. Putting it at the origin makes the distance
  // to the new position 5 m, well beyond the 1 m needed.
  own->SetPositionHistory(8, Vector3P(0, 0, 0));
  own->Place(Vector3P(0, 0, 5));
  Glob().time = Now + 400;
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 0);
  EXPECT_FLOAT_EQ(own->GetPositionHistory(9).Z(), 5.0f);
}

TEST_F(SimulateTest, HistorySpacingAveragesTheSubgroupLeadersType) {
  // The leader's "formationZ" 30: 0.1 x (10 + 30) / 2 = 2 m.
  Ref<StepType> wide = new StepType(30);
  Stepper *leaderVehicle = Make(Vector3P(0, 0, 50), wide);
  AIGroup *group = Group(0);
  Brain *leader = Crew(leaderVehicle, group);
  Brain *member = Crew(own, group);
  Ref<AISubgroup> subgroup = new AISubgroup();
  group->AddSubgroup(subgroup);
  subgroup->AddUnit(leader);
  subgroup->AddUnit(member);
  subgroup->SelectLeader(leader);
  own->ResetPositionsHistory(Matrix4P(M3Identity, Vector3P(0, 0, 0)));
  EXPECT_FLOAT_EQ(own->GetPositionHistory(8).Z(), -2.0f);
  own->SetNextSample(Time(Now));
  // Beyond the 1 m that the entity's own type would ask for, but short of the averaged 2 m, so
  // nothing is stored.
  own->Place(Vector3P(0, 0, 1.9f));
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 0);
  own->Place(Vector3P(0, 0, 2.1f));
  Glob().time = Now + 200;
  Step();
  EXPECT_EQ(own->GetNextSampleIndex(), 1);
}

// ---- damage filter and notices ----

TEST_F(SimulateTest, HandleDamageNamesTheHitPointAndOnlyANumberDecides) {
  Stepper *source = Make(Vector3P(10, 0, 0));
  // The script keeps its arguments in a global that the test can read, and the value of its last
  // expression is the handler's answer.
  own->GetEventHandlers(EEHandleDamage).Add(RString("seen = _this; 0.3"));
  struct NameCase {
    int index;
    const char *name;
  };
  for (const NameCase &c : {NameCase{2, "motor"}, NameCase{3, "?"}, NameCase{-1, ""}}) {
    SCOPED_TRACE(c.index);
    bool changed = false;
    EXPECT_FLOAT_EQ(own->HandleDamage(c.index, 0.5f, source, RString("shell"), changed), 0.3f);
    EXPECT_TRUE(changed);
    const GameValue seen = Global("seen");
    ASSERT_EQ(seen.GetType(), GameArray);
    EXPECT_EQ(ObjectOf(seen.GetArray()[0]), own.GetRef());
    EXPECT_STREQ(seen.GetArray()[1].GetString().Data(), c.name);
    EXPECT_FLOAT_EQ(seen.GetArray()[2].GetScalar(), 0.5f);
    EXPECT_EQ(ObjectOf(seen.GetArray()[3]), source);
    EXPECT_STREQ(seen.GetArray()[4].GetString().Data(), "shell");
  }
  // Nothing, a text or a non-finite number lets the incoming damage pass;
  // the caller is still told that a handler decided.
  for (const char *last : {"", "\"x\"", "0/0", "1/0"}) {
    SCOPED_TRACE(last);
    // The previous handler has to go first, otherwise it would stay registered beside the new one
    // and the case would no longer test a single answer.
    own->GetEventHandlers(EEHandleDamage).Clear();
    own->GetEventHandlers(EEHandleDamage).Add(RString(last));
    bool changed = false;
    EXPECT_FLOAT_EQ(own->HandleDamage(2, 0.5f, source, RString("shell"), changed), 0.5f);
    EXPECT_TRUE(changed);
  }
  own->GetEventHandlers(EEHandleDamage).Clear();
  bool changed = false;
  EXPECT_FLOAT_EQ(own->HandleDamage(2, 0.5f, source, RString("shell"), changed), 0.5f);
  EXPECT_FALSE(changed) << "without a handler";
}

TEST_F(SimulateTest, DammagedCarriesTheHitPointsNameAndDamage) {
  own->GetEventHandlers(EEDammaged).Add(RString("seen = _this"));
  own->SetHitPartDamage(nullptr, 2, 0.6f, false);
  // Setting the damage may itself have raised the event. Deleting the global makes sure that what
  // is read below comes from the direct call.
  Mission()->VarDelete("seen");
  own->OnHitPointDamaged(2, nullptr);
  const GameValue seen = Global("seen");
  ASSERT_EQ(seen.GetType(), GameArray);
  EXPECT_EQ(ObjectOf(seen.GetArray()[0]), own.GetRef());
  EXPECT_STREQ(seen.GetArray()[1].GetString().Data(), "motor");
  EXPECT_FLOAT_EQ(seen.GetArray()[2].GetScalar(), own->GetHitPartDamage(2));
  // An index out of range, or a hit point without a name: nothing.
  for (int index : {-1, 3, 4, 40}) {
    Mission()->VarDelete("seen");
    own->OnHitPointDamaged(index, nullptr);
    EXPECT_FALSE(Has("seen")) << index;
  }
}

// ---- hit reaction ----

TEST_F(SimulateTest, HitEventFromAFiftiethAndTheCommanderLearnsOfTheShooter) {
  own->GetEventHandlers(EEHit).Add(RString("seen = _this"));
  AIGroup *group = Group(0);
  Brain *commander = Crew(own, group);
  Stepper *shooter = Make(Vector3P(0, 0, 200));
  Crew(shooter, Group(1));

  // The hit is too weak for the Hit event, yet the commander is still told about the shooter: the
  // two do not share a threshold.
  own->HitReaction(0.04f, shooter, false);
  EXPECT_FALSE(Has("seen")) << "no Hit below 0.05";
  ASSERT_EQ(commander->added.size(), 1u);
  EXPECT_EQ(commander->added[0].object, shooter);
  EXPECT_FLOAT_EQ(commander->added[0].accuracy, 0.1f);
  EXPECT_FLOAT_EQ(commander->added[0].sideAccuracy, 1.5f);
  EXPECT_FLOAT_EQ(commander->added[0].delay, 15.0f);
  EXPECT_FLOAT_EQ(commander->added[0].posError, 0.8f * 0.5f);
  EXPECT_TRUE(commander->added[0].hasPosition);

  own->HitReaction(0.05f, shooter, false);
  const GameValue seen = Global("seen");
  ASSERT_EQ(seen.GetType(), GameArray);
  EXPECT_EQ(ObjectOf(seen.GetArray()[1]), shooter);
  EXPECT_FLOAT_EQ(seen.GetArray()[2].GetScalar(), 0.05f);
  // The flag suppresses the event; a remote entity raises none.
  Mission()->VarDelete("seen");
  own->HitReaction(0.5f, shooter, true);
  EXPECT_FALSE(Has("seen"));
  own->SetLocal(false);
  own->HitReaction(0.5f, shooter, false);
  EXPECT_FALSE(Has("seen"));
  own->SetLocal(true);

  // A player's commander adds nothing.
  commander->added.clear();
  // The commander's person is this entity, so naming it the real player makes the commander a
  // player's brain.
  world->SetRealPlayer(own);
  own->HitReaction(0.5f, shooter, false);
  EXPECT_TRUE(commander->added.empty());
}

TEST_F(SimulateTest, FriendlyFireCallsACeaseFireOnceAndEnemiesAreReportedAsThreats) {
  AIGroup *group = Group(0);
  Brain *unit = Crew(own, group);
  Stepper *friendVehicle = Make(Vector3P(0, 0, 100));
  Brain *friendBrain = Crew(friendVehicle, group);
  RadioChannel &channel = group->GetRadioChannel();

  own->HitReaction(0.05f, friendVehicle, false);
  ASSERT_EQ(channel.GetQueued().Size(), 1);
  auto *call = dynamic_cast<RadioMessageCeaseFire *>(channel.GetQueued()[0].GetRef());
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->GetType(), 4);
  EXPECT_EQ(call->GetFrom(), unit);
  EXPECT_EQ(call->GetTo(), friendBrain);
  EXPECT_TRUE(call->GetFlag());
  // The same hit again, with the first call still in the queue: a waiting call keeps a second one
  // from being added.
  own->HitReaction(0.05f, friendVehicle, false);
  EXPECT_EQ(channel.GetQueued().Size(), 1) << "one is queued already";
  own->HitReaction(0.04f, Make(Vector3P(0, 0, 50)), false);
  // Below 0.05, and the entity's own fire, call nothing.
  own->HitReaction(0.5f, own, false);
  EXPECT_EQ(channel.GetQueued().Size(), 1);

  // Another group of the side: the side's channel, flag 0.
  Ref<RadioChannel> sideChannel = new RadioChannel();
  group->GetCenter()->SetSideRadio(sideChannel);
  // Group(0) makes a second group under the same center, so the shooter is friendly but cannot be
  // reached on the first group's channel. That channel's count must stay at 1.
  Stepper *sideVehicle = Make(Vector3P(0, 0, 150));
  Crew(sideVehicle, Group(0));
  own->HitReaction(0.05f, sideVehicle, false);
  ASSERT_EQ(sideChannel->GetQueued().Size(), 1);
  EXPECT_FALSE(static_cast<RadioMessageCeaseFire *>(sideChannel->GetQueued()[0].GetRef())->GetFlag());
  EXPECT_EQ(channel.GetQueued().Size(), 1);

  // An enemy: commander, driver and gunner report it once each.
  Brain *driver = BrainOf(own);
  Brain *gunner = BrainOf(own);
  own->SetCrewBrains(unit, driver, gunner);
  Stepper *enemy = Make(Vector3P(0, 0, 300));
  enemy->SetSide(1);
  Crew(enemy, Group(1));
  own->HitReaction(0.01f, enemy, false);
  for (Brain *brain : {unit, driver, gunner}) {
    // For the commander, a count of exactly 1 also shows that none of the earlier hits in this
    // test, friendly or its own, was taken as a danger.
    ASSERT_EQ(brain->dangers.size(), 1u);
    EXPECT_EQ(brain->dangers[0], 2);
  }
  // The same brain in two seats reports once.
  own->SetCrewBrains(unit, unit, gunner);
  own->HitReaction(0.01f, enemy, false);
  EXPECT_EQ(unit->dangers.size(), 2u);
  EXPECT_EQ(gunner->dangers.size(), 2u);
}

// ---- last hitter, kill, local damage, heal ----

TEST_F(SimulateTest, TheLastHitterKeepsAnotherAgainstSelfHitsForAMinute) {
  Stepper *other = Make(Vector3P(0, 0, 10));
  own->RecordHitter(other);
  EXPECT_EQ(own->GetLastHitter(), other);
  Glob().time = Now + 30000;
  own->RecordHitter(own);
  EXPECT_EQ(own->GetLastHitter(), other);
  // 61 seconds after the other's hit but only 31 after the entity's own at 30 seconds. The ignored
  // self-hit therefore did not restart the minute.
  Glob().time = Now + 61000;
  own->RecordHitter(own);
  EXPECT_EQ(own->GetLastHitter(), own.GetRef());
  // Another one always replaces it; nothing is recorded once destroyed.
  own->RecordHitter(other);
  EXPECT_EQ(own->GetLastHitter(), other);
  own->SetDead(true);
  own->RecordHitter(own);
  EXPECT_EQ(own->GetLastHitter(), other);
}

TEST_F(SimulateTest, KilledLocallyRaisesNoticesAndTheKillerCounts) {
  own->SetSide(0);
  own->GetEventHandlers(EEKilled).Add(RString("seen = _this"));
  Brain *victim = Crew(own, Group(0));
  Stepper *killer = Make(Vector3P(0, 0, 100));
  AIGroup *killers = Group(1);
  Brain *commander = Crew(killer, killers);
  commander->SetSide(1);
  Brain *gunner = BrainOf(killer);
  // The commander holds two seats and the gunner is a different brain, so each must be credited
  // once, the commander not twice.
  killer->SetCrewBrains(commander, commander, gunner);
  // The killers' group knows the entity as a target.
  killers->GetTargetList().Add(killers->GetCenter(), new TargetInGroup(killers, own));
  ASSERT_TRUE(killers->GetTargetList().Contains(own));

  own->Killed(killer);
  EXPECT_FALSE(killers->GetTargetList().Contains(own)) << "an enemy leaves the killers' targets";
  const GameValue seen = Global("seen");
  ASSERT_EQ(seen.GetType(), GameArray);
  EXPECT_EQ(ObjectOf(seen.GetArray()[0]), own.GetRef());
  EXPECT_EQ(ObjectOf(seen.GetArray()[1]), killer);
  EXPECT_EQ(victim->killedNotices, 1);
  ASSERT_EQ(network.kills.size(), 1u);
  EXPECT_EQ(network.kills[0].second, killer);
  ASSERT_EQ(world->kills.size(), 1u);
  ASSERT_EQ(commander->GetKills().Size(), 1);
  EXPECT_EQ(commander->GetKills()[0].side, 0);
  EXPECT_EQ(gunner->GetKills().Size(), 1);

  // Remote: the statistics and the counts only.
  own->SetLocal(false);
  Mission()->VarDelete("seen");
  own->Killed(killer);
  EXPECT_FALSE(Has("seen"));
  EXPECT_EQ(victim->killedNotices, 1);
  EXPECT_EQ(network.kills.size(), 1u);
  EXPECT_EQ(world->kills.size(), 2u);
  EXPECT_EQ(commander->GetKills().Size(), 2);
  // A gunner that is the commanding brain counts once.
  killer->SetCrewBrains(commander, commander, commander);
  own->Killed(killer);
  EXPECT_EQ(commander->GetKills().Size(), 3);
  EXPECT_EQ(gunner->GetKills().Size(), 2);
}

TEST_F(SimulateTest, LocalDamageOnARemoteEntityReportsAndIsCreditedToTheDriversPerson) {
  // The driver's person is a separate entity, so the check can tell a credit to the person from
  // one to the vehicle.
  Stepper *person = Make(Vector3P(5, 0, 0));
  Brain *driver = BrainOf(person);
  own->SetCrewBrains(nullptr, driver, nullptr);
  own->SetLocal(false);
  own->LocalDamage(Vector3P(0, 0, 0), 0.5f, 1.0f);
  bool reported = false;
  for (const std::string &line : lines.lines) reported |= line.find("IsLocal()") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_GT(own->GetTotalDamage(), 0.0f) << "applied all the same";
  EXPECT_EQ(own->GetLastHitter(), person);
  // Without a driver the entity itself.
  Stepper *alone = Make(Vector3P(50, 0, 0));
  alone->LocalDamage(Vector3P(0, 0, 0), 0.5f, 1.0f);
  EXPECT_EQ(alone->GetLastHitter(), alone);
}

TEST_F(SimulateTest, HandleHealTellsWhetherAHandlerDecided) {
  // Starts as true to prove that the call writes false when there is no handler. The flag is what
  // separates a handler that answered false from no handler at all, as both return false.
  bool handled = true;
  EXPECT_FALSE(own->HandleHeal(nullptr, true, handled));
  EXPECT_FALSE(handled);
  own->GetEventHandlers(EEHandleHeal).Add(RString("true"));
  EXPECT_TRUE(own->HandleHeal(nullptr, true, handled));
  EXPECT_TRUE(handled);
  own->GetEventHandlers(EEHandleHeal).Clear();
  own->GetEventHandlers(EEHandleHeal).Add(RString("false"));
  EXPECT_FALSE(own->HandleHeal(nullptr, true, handled));
  EXPECT_TRUE(handled);
}

// ---- fade-in ----

TEST_F(SimulateTest, FadeInForThePlayersPersonDrawsBlackAtTheFade) {
  enginetest::RecordingEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  world->SetRealPlayer(own);
  own->StartFadeIn();
  ASSERT_EQ(own->GetActivityCount(), 1);
  ActivityFadeIn *fade = own->FadeIn(0);
  ASSERT_NE(fade, nullptr);
  EXPECT_STREQ(fade->GetTypeInfo().GetName().Data(), "FadeIn");
  // Keeps the activity alive after the entity drops it, so that its fade can still be read.
  Ref<ActivityFadeIn> held = fade;
  // Each step of 0.1 s takes 0.3 off a fade that starts at 1. After three steps 0.1 is left, and
  // the fourth uses it up and removes the activity.
  for (float expected : {0.7f, 0.4f, 0.1f}) {
    own->SimulateAI(0.1f, SimulationImportance(0));
    EXPECT_NEAR(held->GetFade(), expected, 1e-6f);
    EXPECT_EQ(own->GetActivityCount(), 1);
    engine.rects.clear();
    own->DrawActivities();
    ASSERT_EQ(engine.rects.size(), 1u);
    const uint32_t color = engine.rects[0].pars.colorTL.Value();
    // The low three bytes are the colour, which must be black; the top byte is the opacity. At 0.7
    // the product is 178.5, so rounding may be off by a full half, which explains the tolerance.
    EXPECT_EQ(color & 0x00FFFFFFu, 0u);
    // The opacity byte is the fade x 255, rounded as the engine rounds.
    EXPECT_NEAR(double(color >> 24), double(held->GetFade() * 255.0f), 0.5001);
    EXPECT_EQ(engine.rects[0].rect.x, 0.0f);
    EXPECT_EQ(engine.rects[0].rect.w, float(engine.Width()));
  }
  own->SimulateAI(0.1f, SimulationImportance(0));
  EXPECT_EQ(own->GetActivityCount(), 0) << "ended on the fourth step";

  // For another person the fade is 0 at once.
  Stepper *other = Make(Vector3P(0, 0, 10));
  other->StartFadeIn();
  other->SimulateAI(0.1f, SimulationImportance(0));
  EXPECT_EQ(other->GetActivityCount(), 0);
  GEngine = previous;
}

// ---- debug text ----

TEST_F(SimulateTest, DebugTextOfAStoppedEntityOnTheNearList) {
  Brain *driver = BrainOf(own);
  own->SetCrewBrains(nullptr, driver, nullptr);
  Path &path = driver->GetPath();
  // Points 40 m apart at 5 s each make 8 m/s, the 28.8 km/h of the text. The first lies 10 m
  // behind the entity, so the entity stands inside the first stretch. The speed of 10 m/s set
  // below reads as 36.0 km/h in the same way.
  for (int i = 0; i < 5; ++i) {
    OperInfoResult point;
    point._pos = Vector3P(0, 0, -10 + 40.0f * i);
    point._cost = 5.0f * i;
    path.Add(point);
  }
  // Searched 1500 ms before the present clock, which the text gives as an age of 1.50 seconds.
  path.SetSearchTime(Time(Now - 1500));
  own->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 10));
  own->SetLimitSpeed(20);
  own->SetStopped(true);
  own->PutOnList(&world->Vehicles().VisibleNear());
  EXPECT_STREQ(own->DebugText().Data(), "Spd 36.0 (path 5: v:28.8, vMax:72.0: t:1.50) STOP Near");

  own->SetLocal(false);
  network.lastUpdate = 0.25f;
  EXPECT_STREQ(own->DebugText().Data(), "Spd 36.0 (path 5: v:28.8, vMax:72.0: t:1.50) STOP Near Last update 0.250");
  // An age of 0.1 is left out of the text while 0.25 is shown, and only for a remote entity.
  network.lastUpdate = 0.1f;
  EXPECT_STREQ(own->DebugText().Data(), "Spd 36.0 (path 5: v:28.8, vMax:72.0: t:1.50) STOP Near");
  // The list belongs to the world that TearDown destroys, so the entity must not keep pointing at
  // it.
  own->PutOnList(nullptr);
}

TEST_F(SimulateTest, DebugTextStaysWithinItsBuffer) {
  // A 5,000-character name formatted into the text is cut at 4095.
  const std::string name(5000, 'n');
  DebugTextBuffer text;
  text.Append("Spd %.1f ", 1.0);
  // "Spd 1.0 " takes 8 characters, so 4087 of the 5,000 still fit. Once the buffer is full, a
  // further Append leaves the text as it is.
  text.Append("%s", name.c_str());
  EXPECT_EQ(text.Length(), DebugTextBuffer::MaxLength);
  EXPECT_EQ(text.Text().GetLength(), 4095);
  text.Append(" more");
  EXPECT_EQ(text.Text().GetLength(), 4095);
  EXPECT_EQ(std::string(text.Text().Data()).substr(0, 8), "Spd 1.0 ");
}

} // namespace simulatetest

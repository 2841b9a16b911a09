// Target records: the group's full record (ageing, prediction, delays,
// state, category, reveal), the minimal record, the ghost, the saved state
// with its bounds and the reference form.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

// Game time in milliseconds that the fixture sets for each test. Stamps are written as offsets
// from it, so Now - 15000 is an age of 15 s.
constexpr int32_t Now = 1000000;
// The age of this stamp, Now - TimeMin = 2148483647 ms, is above the int32_t maximum of
// 2147483647, so age sums that include it have to be done in 64 bits.
constexpr int32_t TimeMin = -2147483647;

// A type whose values the tests set.
class RecordType : public EntityAIType {
public:
  // Passes an empty config entry to the base and sets name and top speed directly, so no config
  // class has to exist for the type.
  explicit RecordType(const char *name, float maxSpeed = 0.0f) : EntityAIType(ParamEntryPtr()) {
    _name = name;
    _maxSpeed = maxSpeed;
  }
  bool IsAbstract() const override { return false; }
  bool IsAirType() const override { return air; }
  bool air = false;
};

// A crewed entity with fixed aiming positions, crew, ability to fight and
// a primary holder the test chooses.
class RecordEntity : public EntityAIFull {
public:
  // The null argument leaves the entity without a shape, so size-dependent answers in these tests
  // are those of a shapeless type.
  explicit RecordEntity(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // The weapon is ignored. aim1 and aim2 differ from each other and from the entity's own
  // position, so a test can tell from the returned vector which of the two methods a record asked.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = aim1; }
  void AimingPosition2(Vector3P &out) const override { out = aim2; }
  AIBrain *DriverBrain() const override { return driver.GetRef(); }
  AIBrain *GunnerBrain() const override { return gunner.GetRef(); }
  AIBrain *CommanderUnit() const override { return commander.GetRef(); }
  bool IsCombatUnit() const override { return combat; }
  // Answers from the flag alone and leaves the context unfilled, so CanFireFrom below must not
  // read it.
  bool FindPrimaryTurret(TurretContext &) const override { return hasPrimary; }
  bool CanFireFrom(const TurretContext &) const override { return canFire; }
  // Writes the stored speed directly, so the entity reports a speed without being simulated.
  void SetSpeedVector(const Vector3P &v) { _speed = v; }
  Vector3P aim1{1, 2, 3}, aim2{4, 5, 6};
  Ref<AIBrain> driver, gunner, commander;
  bool combat = false, hasPrimary = false, canFire = true;
};

// A world that finds the listed objects by their id.
class RecordWorld : public worldtest::ObjectFindingWorld<> {
public:
  // The sensor matrix's answer, or a fixed visibility a test sets.
  float GetVisibility(AIBrain *unit, Object *object, float maxAge) override {
    return visibility >= 0.0f ? visibility : World::GetVisibility(unit, object, maxAge);
  }
  // A value of 0 or more replaces the computed visibility for every observer and object. The
  // negative default hands the question on to World.
  float visibility = -1.0f;
};

// Fixture that swaps in its own world, game clock and side-0 centre and puts the previous world
// and time back afterwards. The vectors own what the New... helpers create, so the raw pointers
// those return stay valid until a test clears the vector or the fixture ends.
class TargetRecordTest : public ::testing::Test {
public:
  TargetRecordTest() : _previousWorld(GWorld), _previousTime(Glob().time) {
    GWorld = &world;
    Glob().time = Now;
    // Saved times are relative to the game clock.
    SetArchiveClock([] { return Glob().time; });
    Pars().Clear();
    tank = new RecordType("Tank", 36.0f);
    man = new RecordType("Man");
    // Side 0 holds side 1 for an enemy and side 2 for a friend.
    center = new AICenter(0);
    center->SetFriendship(1, 0.0f);
    world.SetCenter(0, center);
  }
  // The order matters: minimal records are forgotten and groups released while the centre and the
  // test world still exist, entities go before the types they were built with, and the globals are
  // restored last.
  ~TargetRecordTest() override {
    TargetMinimal::ForgetAll();
    world.SetCenter(0, nullptr);
    groups.clear();
    center = nullptr;
    entities.clear();
    brains.clear();
    tank = man = nullptr;
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = _previousTime;
  }
  // The vector keeps the reference and the caller gets a plain pointer. Side 1 is the default
  // because the centre holds it for an enemy; pass 0 for the observer's own side.
  RecordEntity *NewEntity(EntityAIType *type, int side = 1) {
    Ref<RecordEntity> entity = new RecordEntity(type);
    entity->SetSide(side);
    entities.push_back(entity);
    return entity;
  }
  // The number is what IsSeenBy is later asked about, so brains that must be told apart in one
  // test need different numbers.
  AIBrain *NewBrain(Object *vehicle = nullptr, int number = 1) {
    Ref<AIBrain> brain = new AIBrain;
    brain->SetInVehicle(vehicle);
    brain->SetUnitNumber(number);
    brains.push_back(brain);
    return brain;
  }
  // A brain of a group of the side-0 centre.
  AIBrain *Observer() {
    // The group id is fixed at 1, so a second call in one test, or NewGroup(1) beside it, would
    // add the same id to the centre twice.
    AIGroup *group = NewGroup(1);
    AIBrain *brain = NewBrain();
    group->AddUnit(brain);
    return brain;
  }
  AIGroup *NewGroup(int id) {
    Ref<AIGroup> group = new AIGroup;
    // A refused id fails the test here but does not stop it, and the group is still returned.
    EXPECT_TRUE(center->AddGroup(group, id));
    groups.push_back(group);
    return group;
  }
  // A known record of fresh spotability.
  static void MakeKnown(TargetNormal &record) {
    // The flag alone is not enough: IsKnown also wants spotability that has not faded or a recent
    // sight. With the stamp at Now the record counts as known whatever lastSeen holds.
    record.isKnown = true;
    record.spotability = 4.0f;
    record.spotabilityTime = Time(Now);
  }

  // Collects the reported lines that tests count. As the first member it is constructed before the
  // world and destroyed after it.
  banktest::FrameLines lines;
  RecordWorld world;
  Ref<EntityAIType> tank, man;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<RecordEntity>> entities;
  std::vector<Ref<AIBrain>> brains;

private:
  World *_previousWorld;
  int32_t _previousTime;
};

// ---- knowledge and ageing ----

TEST_F(TargetRecordTest, FreshRecordIsNotKnownAndResetDrawsTheErrorDirection) {
  RecordEntity *entity = NewEntity(tank);
  Ref<TargetInGroup> record = new TargetInGroup();
  record->InitFromEntity(entity);
  EXPECT_FALSE(record->IsKnown());
  EXPECT_EQ(record->GetFadingSpotability(), 0.0f);
  // The starting stamp lies a minute back: 1000000 - 60000 = 940000.
  EXPECT_EQ(record->spotabilityTime.Ms(), 940000);
  EXPECT_EQ(record->GetSide(), TSideUnknown);
  EXPECT_EQ(record->category, 0);
  // The largest 32-bit time, so the general delay of a fresh record does not run out and nobody
  // learns of the target through it.
  EXPECT_EQ(record->delay.Ms(), 2147483647);
  EXPECT_EQ(record->GetEntity(), entity);
  EXPECT_EQ(record->GetPosition(), entity->aim1);

  record->SetSeenBy(3);
  record->SetKiller(entity);
  // A copy of the generator yields the same numbers Reset is about to draw, without advancing the
  // global one. Nothing may draw from GRandGen between this copy and Reset.
  RandomGenerator expected = GRandGen;
  // Drawn into named values one after another, because the order in which constructor arguments
  // are evaluated is not fixed.
  const float u1 = expected.NextFloat(), u2 = expected.NextFloat(), u3 = expected.NextFloat();
  record->Reset();
  // Each draw u is mapped to 2u - 1, in the order x, y, z: a draw of 0.75 gives 0.5 and one of
  // 0.25 gives -0.5.
  EXPECT_EQ(record->posErrorDirection, Vector3P(2 * u1 - 1, 2 * u2 - 1, 2 * u3 - 1));
  // Reset forgets the entity but keeps who has seen the target and who its killer is.
  EXPECT_TRUE(record->IsSeenBy(3));
  EXPECT_EQ(record->idKiller.GetLink(), entity);
  EXPECT_EQ(record->GetEntity(), nullptr);
}

TEST_F(TargetRecordTest, KnowledgeFadesWithAge) {
  struct Case {
    float spotabilityAge, seenAge;
    bool known;
    float spotability;
  } cases[] = {
      {400, 119, true, 0.0f},   // faded, but seen within 120 s
      {400, 121, false, 0.0f},  // faded and not seen for longer
      {6, 1000, true, 4.0f},    // hold 2 gives the 5 s grace and one more
      {15, 1000, true, 3.9000001f},
  };
  // Each case uses a new record, with both ages turned from seconds into stamps before Now. The
  // first two rows differ only in the last sight, 119 s against 121 s, and so fix the 120 s limit.
  for (const Case &c : cases) {
    TargetInGroup record;
    record.isKnown = true;
    record.spotability = 4.0f;
    record.holdTime = 2.0f;
    record.spotabilityTime = Time(Now - int32_t(c.spotabilityAge * 1000));
    record.lastSeen = Time(Now - int32_t(c.seenAge * 1000));
    EXPECT_EQ(record.IsKnown(), c.known) << c.spotabilityAge << " " << c.seenAge;
    EXPECT_FLOAT_EQ(record.GetFadingSpotability(), c.spotability) << c.spotabilityAge;
  }
  // A TIME_MIN stamp is very old, not fresh (ages in 64 bits).
  TargetInGroup never;
  never.isKnown = true;
  never.spotability = 4.0f;
  // In 32 bits this age would wrap to -2146483649 ms, a stamp far in the future, and the record
  // would pass for fresh.
  never.spotabilityTime = Time(TimeMin);
  EXPECT_EQ(never.GetFadingSpotability(), 0.0f);
  EXPECT_FALSE(never.IsKnown());
}

TEST_F(TargetRecordTest, PositionErrorGrowsWithTheKnownSpeedUpToItsCap) {
  RecordEntity *entity = NewEntity(tank);
  // The error grows only while somebody can drive the entity, so the growing cases need a driver.
  entity->driver = new AIBrain;
  struct Case {
    // 64 bits because the last case is the age of a TimeMin stamp, which does not fit in 32.
    int64_t ageMs;
    float error;
  } cases[] = {{3000, 10.0f},
               {8000, 14.9500008f},
               {15000, 19.0750008f},
               {200000, 46.3000031f},
               {int64_t(Now) - TimeMin, 46.3000031f}};
  // Up to 5 s the error holds at 10 m. After that the tank's growth is 4.95 m at 8 s, 9.075 m at
  // 15 s and 36.3 m at 200 s, and the oldest stamp gives the same 36.3 m, so growth has stopped by
  // then.
  for (const Case &c : cases) {
    TargetInGroup record;
    record.InitFromEntity(entity);
    record.type = static_cast<const EntityAIType *>(tank.GetRef());
    record.posAccuracy = 10.0f;
    // For the oldest case the difference comes back to exactly TimeMin, the lower end of what a
    // stamp can hold here.
    record.posAccuracyTime = Time::Clamped(int64_t(Now) - c.ageMs);
    EXPECT_NEAR(record.GetPositionError(), c.error, 1e-4f) << c.ageMs;
  }
  // Without a driver the error holds; with the entity gone the known
  // type's speed counts, and without a type 1 m/s.
  TargetInGroup record;
  record.InitFromEntity(entity);
  record.type = static_cast<const EntityAIType *>(tank.GetRef());
  record.posAccuracy = 10.0f;
  record.posAccuracyTime = Time(Now - 15000);
  entity->driver = nullptr;
  EXPECT_FLOAT_EQ(record.GetPositionError(), 10.0f);
  // This record was given no entity at all, so there is no driver to ask and the error grows: 10 +
  // 9.075 m with the tank type at an age of 15 s.
  TargetInGroup gone;
  gone.type = static_cast<const EntityAIType *>(tank.GetRef());
  gone.posAccuracy = 10.0f;
  gone.posAccuracyTime = Time(Now - 15000);
  EXPECT_NEAR(gone.GetPositionError(), 19.075f, 1e-4f);
  gone.type = nullptr;
  // At the same age of 15 s the growth is 5.5 m without a type against 9.075 m for the tank.
  EXPECT_NEAR(gone.GetPositionError(), 10.0f + 5.5f, 1e-4f);
}

// The tank's results lie on steps of 33 m and the untyped record's on steps of 20 m. They agree
// with adding half a step and cutting towards zero: 50 / 33 + 0.5 = 2.02 gives 2 steps, 66, while
// -50 / 33 + 0.5 = -1.02 gives -1 step, -33. The grid is therefore not symmetric about zero.
TEST_F(TargetRecordTest, SnappedPositionMovesOnTheGridOnlyForLargeMoves) {
  TargetInGroup record;
  record.type = static_cast<const EntityAIType *>(tank.GetRef());
  record.position = Vector3P(50, 0, 10);
  record.UpdateSnappedPosition();
  EXPECT_NEAR(record.GetSnappedPosition().X(), 66.0000076f, 1e-4f);
  EXPECT_EQ(record.GetSnappedPosition().Z(), 0.0f);
  record.position = Vector3P(60, 0, 0); // 36 below b squared: kept
  record.UpdateSnappedPosition();
  EXPECT_NEAR(record.GetSnappedPosition().X(), 66.0000076f, 1e-4f);
  // A move of 116 m from the kept 66 is large enough to snap again.
  record.position = Vector3P(-50, 0, 0);
  record.UpdateSnappedPosition();
  EXPECT_NEAR(record.GetSnappedPosition().X(), -33.0000038f, 1e-4f);

  TargetInGroup untyped;
  untyped.position = Vector3P(50, 0, 10);
  untyped.UpdateSnappedPosition();
  // Both coordinates sit halfway between steps and go up: 50 / 20 + 0.5 = 3 steps, 60, and 10 / 20
  // + 0.5 = 1 step, 20.
  EXPECT_EQ(untyped.GetSnappedPosition(), Vector3P(60, 0, 20));
}

// At 2 m/s the ordinary estimate runs for at most 10 s and the short one for at most 0.1 s: 4 s
// gives 8 m, 20 s gives 20 m instead of 40 m, and the short form gives 0.2 m.
TEST_F(TargetRecordTest, PredictionWithoutEntityCapsItsTime) {
  struct Case {
    int32_t ageMs;
    bool isShort;
    Vector3P expected;
  } cases[] = {{4000, false, {8, 1, 0}}, {20000, false, {20, 1, 0}}, {4000, true, {0.2f, 1, 0}}};
  for (const Case &c : cases) {
    TargetInGroup record;
    record.speed = Vector3P(2, 0, 0);
    record.position = Vector3P(0, 1, 0);
    record.posAccuracy = 0.0f;
    // With an accuracy of 0 this direction must add nothing, which the unchanged height of 1
    // confirms.
    record.posErrorDirection = Vector3P(1, 1, 1);
    record.posAccuracyTime = Time(Now - c.ageMs);
    // Starts as true so that the check below shows the call cleared it.
    bool exact = true;
    const Vector3P p = c.isShort ? record.GetAimPositionShort(nullptr, nullptr, false, &exact)
                                 : record.GetEstimatedPosition(nullptr);
    EXPECT_NEAR(p.X(), c.expected.X(), 1e-5f) << c.ageMs;
    EXPECT_NEAR(p.Y(), c.expected.Y(), 1e-5f) << c.ageMs;
    if (c.isShort) {
      EXPECT_FALSE(exact);
    }
  }
}

// A record that opens the full queries, which a record with its entity
// goes through, beside the short ones of a record whose entity is gone.
class FullQueryRecord : public TargetInGroup {
public:
  using TargetNormal::AimPositionAt;
  using TargetNormal::FullPositionError;
  // The underlying query takes the time as an argument, so the clock is read here on each call and
  // the answer follows a clock that a test moves.
  bool FullIsKnownBy(const AIBrain *unit) const { return IsKnownThroughSensor(unit, Glob().time, true); }
};

// Bit for bit: the answers without the entity equal the full queries' over
// ages from never placed to fresh (and stamps ahead of now), hold times,
// types with and without a speed, errors, delays, sensors and a terrain
// under the estimate or none. The entity, once gone, leaves the same
// record on the short path.
TEST_F(TargetRecordTest, QueriesWithoutTheEntityAnswerAsTheFullQueries) {
  // Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, and a NaN matches
  // only the same NaN.
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  Ref<RecordType> helicopter = new RecordType("Helicopter", 200.0f);
  helicopter->air = true;
  AIBrain *sensor = NewBrain(nullptr, 1), *other = NewBrain(nullptr, 2);
  const AIBrain *units[] = {nullptr, sensor, other};
  // The stamps sit on both sides of the limits: -5000 is the end of the 5 s grace and equals one
  // hold time, -7001 is a millisecond past the longest hold of 7 s, and +2000 gives a negative
  // age.
  const int32_t stamps[] = {TimeMin, Now - 400000, Now - 200000, Now - 15000, Now - 8000, Now - 7001,
                            Now - 5000, Now - 3000, Now, Now + 2000};
  const EntityAIType *types[] = {nullptr, tank, man, helicopter};
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 4, 50.0f, [](int x, int) { return 5.0f * float(x); });
  // Runs 2 landscapes x 4 types x 10 stamps x 3 holds x 2 accuracies = 480 records, each asked by
  // every unit and in both prediction lengths.
  for (Landscape *landscape : {static_cast<Landscape *>(nullptr), &land})
    for (const EntityAIType *type : types)
      for (int32_t stamp : stamps)
        for (float hold : {0.0f, 5.0f, 7.0f})
          for (float accuracy : {0.0f, 10.0f}) {
            GLandscape = landscape;
            FullQueryRecord record;
            record.type = type;
            record.holdTime = hold;
            record.posAccuracy = accuracy;
            record.posAccuracyTime = Time(stamp);
            // Either 0 or about 3.33, so both a record that was not spotted and a well spotted one
            // are covered.
            record.spotability = accuracy / 3.0f;
            record.spotabilityTime = Time(stamp);
            record.lastSeen = Time(stamp);
            // False only when hold and accuracy are both 0, which leaves one combination in six
            // with the flag unset.
            record.isKnown = accuracy > 0.0f || hold > 0.0f;
            record.delay = Time(stamp);
            // The sensor's own delay has just run out, so with the stamp ahead of Now, where the
            // general delay is still pending, the sensor and the other brain go through different
            // branches.
            record.delaySensor = Time(Now - 1);
            record.idSensor = sensor;
            // Heights 20 and 1 put the helicopter once where it keeps its height and once where
            // the estimate follows the ground.
            record.position = Vector3P(30.0f, hold > 0.0f ? 20.0f : 1.0f, 40.0f);
            record.speed = Vector3P(2.0f, 0.5f, -1.0f);
            record.posErrorDirection = Vector3P(0.25f, -0.5f, 0.75f);
            // Names the combination in a failure message, as the loops would otherwise not tell
            // which record differed.
            const std::string where = std::to_string(stamp) + " hold " + std::to_string(hold) + " accuracy " +
                                      std::to_string(accuracy) + (type ? type->GetName().Data() : " no type") +
                                      (landscape ? " terrain" : "");
            EXPECT_EQ(bits(record.GetPositionError()), bits(record.FullPositionError())) << where;
            for (const AIBrain *unit : units)
              EXPECT_EQ(record.IsKnownBy(unit), record.FullIsKnownBy(unit)) << where;
            for (bool isShort : {false, true}) {
              bool exactShort = true, exactFull = true;
              const Vector3P fast = isShort ? record.GetAimPositionShort(nullptr, nullptr, false, &exactShort)
                                            : record.GetAimPosition(nullptr, nullptr, false, &exactShort);
              // The time cap is passed explicitly and has to match the public call beside it: 0.1
              // s for the short form, 10 s for the other.
              const Vector3P full = record.AimPositionAt(nullptr, nullptr, false, &exactFull, isShort ? 0.1f : 10.0f);
              EXPECT_EQ(exactShort, exactFull) << where;
              for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(fast[i]), bits(full[i])) << where << " axis " << i;
            }
          }
  // The rest of the test runs without terrain, and the global must not outlast the landscape held
  // by the scope.
  GLandscape = nullptr;

  // A record whose entity went answers as it did through the full query.
  RecordEntity *entity = NewEntity(tank);
  // Without a driver the error would hold at 10 m while the entity exists and grow once it is
  // gone, so the answers before and after could not be equal.
  entity->driver = NewBrain(entity, 3);
  FullQueryRecord record;
  record.InitFromEntity(entity);
  record.posAccuracy = 10.0f;
  record.posAccuracyTime = Time(Now - 15000);
  const float withEntity = record.GetPositionError();
  EXPECT_EQ(bits(withEntity), bits(record.FullPositionError()));
  // Drops the last owning reference. The record links to its entity without keeping it alive,
  // which the next line makes sure of before the comparison.
  entities.clear();
  ASSERT_EQ(record.GetEntity(), nullptr);
  EXPECT_EQ(bits(record.GetPositionError()), bits(record.FullPositionError()));
  EXPECT_EQ(bits(record.GetPositionError()), bits(withEntity));
}

// The queries read the game time through its address: a clock set between
// two queries of one record is the one the second query answers at, bit for
// bit as the full queries at that time.
TEST_F(TargetRecordTest, QueriesFollowTheGameTimeAsItIsSet) {
  const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  FullQueryRecord record;
  record.type = tank;
  record.isKnown = true;
  record.spotability = 4.0f;
  record.spotabilityTime = record.lastSeen = Time(Now - 4000);
  // The delay ends one second after Now, so the first and last steps are not known for that
  // reason, although spotability is still fresh.
  record.delay = Time(Now + 1000);
  record.posAccuracy = 10.0f;
  record.posAccuracyTime = Time(Now - 4000);
  record.position = Vector3P(0, 1, 0);
  record.speed = Vector3P(2, 0, 0);
  const struct {
    int32_t time;
    bool known;
    float error, x;
  } steps[] = {{Now, false, 10.0f, 8.0f},
               {Now + 4000, true, 14.9500008f, 16.0f},
               {Now + 11000, true, 19.0750008f, 20.0f},
               {Now + 400000, false, 46.3000031f, 20.0f},
               {Now - 2000, false, 10.0f, 4.0f}};
  // One record serves all steps, and the last sets the clock back, so an answer or time kept from
  // an earlier query would show. At Now + 4000 the age is 8 s: x = 2 x 8 = 16 and the error is
  // 14.95 m. At Now + 11000 it is 15 s, and x stops at 20 by the 10 s cap.
  for (const auto &step : steps) {
    Glob().time = step.time;
    const std::string where = "time " + std::to_string(step.time);
    EXPECT_EQ(record.IsKnownBy(nullptr), step.known) << where;
    EXPECT_EQ(record.IsKnownBy(nullptr), record.FullIsKnownBy(nullptr)) << where;
    EXPECT_FLOAT_EQ(record.GetPositionError(), step.error) << where;
    EXPECT_EQ(bits(record.GetPositionError()), bits(record.FullPositionError())) << where;
    bool exactFull = true;
    const Vector3P fast = record.GetAimPosition(nullptr, nullptr, false, nullptr);
    const Vector3P full = record.AimPositionAt(nullptr, nullptr, false, &exactFull, 10.0f);
    // The x values are pure motion: the 10 m error adds nothing because the error direction is
    // left at its default.
    EXPECT_FLOAT_EQ(fast.X(), step.x) << where;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(fast[i]), bits(full[i])) << where << " axis " << i;
  }
}

TEST_F(TargetRecordTest, AimPredictionFollowsTheGroundExceptForHighAircraft) {
  terraintest::TerrainLandscapeScope terrain;
  // Heights 0.1 x over squares of 50 m.
  GLandscape = &terrain.Make(4, 4, 50.0f, [](int x, int) { return 5.0f * float(x); });
  Ref<RecordType> helicopter = new RecordType("Helicopter", 200.0f);
  helicopter->air = true;
  struct Case {
    EntityAIType *type;
    float y;
    Vector3P expected;
  } cases[] = {{nullptr, 1.0f, {8, 1.8f, 0}}, {helicopter, 20.0f, {8, 20, 0}}, {helicopter, 1.0f, {8, 1.8f, 0}}};
  // The estimate lies 8 m along x, where the ground is 0.1 x 8 = 0.8 m higher. A record that
  // follows the ground goes from 1 to 1.8 m; the helicopter at 20 m keeps its height, but at 1 m
  // it follows as well.
  for (const Case &c : cases) {
    TargetInGroup record;
    record.type = static_cast<const EntityAIType *>(c.type);
    record.speed = Vector3P(2, 0, 0);
    record.position = Vector3P(0, c.y, 0);
    record.posAccuracy = 0.0f;
    record.posAccuracyTime = Time(Now - 4000);
    const Vector3P p = record.GetAimPosition(nullptr, nullptr, false, nullptr);
    EXPECT_NEAR(p.X(), c.expected.X(), 1e-4f) << c.y;
    EXPECT_NEAR(p.Y(), c.expected.Y(), 1e-4f) << c.y;
  }
  GLandscape = nullptr;
}

TEST_F(TargetRecordTest, FreshSightOfALargeEntityIsExact) {
  RecordEntity *entity = NewEntity(tank);
  entity->SetSpeedVector(Vector3P(0, 0, 7));
  Ref<LODShapeWithShadow> noShape;
  TargetInGroup record;
  record.InitFromEntity(entity);
  record.speed = Vector3P(1, 0, 0);
  record.posAccuracy = -1.0f; // smaller than any entity size
  record.posAccuracyTime = Time(Now);
  record.lastSeen = Time(Now - 500);
  bool exact = false;
  // The third argument chooses the aiming point: true asks AimingPosition2, false asks
  // AimingPosition.
  EXPECT_EQ(record.GetAimPosition(nullptr, nullptr, true, &exact), entity->aim2);
  EXPECT_TRUE(exact);
  EXPECT_EQ(record.GetAimPosition(nullptr, nullptr, false, &exact), entity->aim1);
  EXPECT_EQ(record.GetSpeed(nullptr), Vector3P(0, 0, 7));
  // Between 0.5 s and 1.5 s after the last sight the answer changes from the entity's current
  // speed to the speed stored in the record.
  record.lastSeen = Time(Now - 1500);
  EXPECT_EQ(record.GetSpeed(nullptr), Vector3P(1, 0, 0));
}

// An observer that cannot see the entity now gets the estimate: the
// predicted position and the stored speed, and the position error grows with
// the distance to it; one that sees it gets the entity itself.
TEST_F(TargetRecordTest, WhatAnObserverSeesDecidesBetweenTheEntityAndTheEstimate) {
  RecordEntity *entity = NewEntity(tank);
  entity->SetPosition(Vector3P(1000, 0, 0));
  entity->SetSpeedVector(Vector3P(0, 0, 7));
  RecordEntity *vehicle = NewEntity(tank, 0);
  AIBrain *observer = NewBrain(vehicle);
  TargetInGroup record;
  record.InitFromEntity(entity);
  // 10 m away from the entity and far from aim1, so the returned position tells which source was
  // used.
  record.position = Vector3P(990, 0, 0);
  record.speed = Vector3P(1, 0, 0);
  record.posAccuracy = -1.0f;
  // With an age of 0 the prediction moves nothing, and the estimate is exactly the stored
  // position.
  record.posAccuracyTime = Time(Now);
  record.lastSeen = Time(Now - 500);
  struct Case {
    float visibility;
    bool exact;
    Vector3P aim, speed;
    bool accurate;
  };
  const Case cases[] = {
      {1.0f, true, entity->aim1, Vector3P(0, 0, 7), true},
      {0.0f, false, Vector3P(990, 0, 0), Vector3P(1, 0, 0), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.visibility);
    world.visibility = c.visibility;
    // Starts as the opposite of the expected value, so a call that left it untouched would fail.
    bool exact = !c.exact;
    EXPECT_EQ(record.GetAimPosition(observer, nullptr, false, &exact), c.aim);
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(record.GetSpeed(observer), c.speed);
    // Unseen at 1000 m for the least second: an error of 5 m against the
    // half metre of a shapeless type.
    EXPECT_EQ(record.IsPositionAccurateEnough(nullptr, observer), c.accurate);
  }
  // Without an observer the entity is taken as seen.
  world.visibility = 0.0f;
  // Visibility is still 0 here; without an observer it is not consulted, and the recent sight
  // alone gives the entity's speed.
  EXPECT_EQ(record.GetSpeed(nullptr), Vector3P(0, 0, 7));
  EXPECT_TRUE(record.IsPositionAccurateEnough(nullptr, nullptr));
}

// ---- delays ----

TEST_F(TargetRecordTest, DelaysByUnit) {
  RecordEntity *vehicle = NewEntity(tank, 0);
  AIBrain *sensor = NewBrain(vehicle, 1), *crew = NewBrain(vehicle, 2), *other = NewBrain(nullptr, 3);
  TargetInGroup record;
  MakeKnown(record);
  record.idSensor = sensor;
  record.delay = Time(Now + 1000);
  record.delayVehicle = Time(Now);
  record.delaySensor = Time(Now + 1000);
  EXPECT_TRUE(record.IsKnownBy(crew));
  // The sensor's own delay is still pending, so it knows the target through the vehicle it sits
  // in.
  EXPECT_TRUE(record.IsKnownBy(sensor));
  EXPECT_FALSE(record.IsKnownBy(other));
  // The vehicle's and the sensor's delays count only for a unit.
  EXPECT_FALSE(record.IsKnownBy(nullptr));
  record.delayVehicle = Time(Now + 1000);
  record.delaySensor = Time(Now);
  // Now the reverse: only the sensor's own delay has passed, which helps neither the crew mate nor
  // a query without a unit.
  EXPECT_TRUE(record.IsKnownBy(sensor));
  EXPECT_FALSE(record.IsKnownBy(crew));
  EXPECT_FALSE(record.IsKnownBy(nullptr));
  record.delay = Time(Now);
  EXPECT_TRUE(record.IsKnownBy(other));
  record.ForgetKnown();
  EXPECT_FALSE(record.IsKnownBy(other));

  record.delayVehicle = Time(Now + 10000);
  // Brings the vehicle's delay forward to at most 300 ms from now: 10000 becomes 300, while the
  // 200 set below is earlier already and stays.
  record.RevealToVehicle(vehicle);
  EXPECT_EQ(record.delayVehicle.Ms(), Now + 300);
  record.delayVehicle = Time(Now + 200);
  record.RevealToVehicle(vehicle);
  EXPECT_EQ(record.delayVehicle.Ms(), Now + 200);
}

// ---- state and category ----

TEST_F(TargetRecordTest, StateByWhatIsLeftToFight) {
  AIBrain *observer = Observer();
  RecordEntity *entity = NewEntity(tank);
  TargetInGroup record;
  record.InitFromEntity(entity);
  // Set by hand because a record made from an entity starts with an unknown side, and the
  // observer's centre judges by the side.
  record.side = 1;
  // Without an observer there is no centre to judge hostility, so even an enemy is just alive.
  EXPECT_EQ(record.GetState(nullptr), TargetAlive);
  EXPECT_EQ(record.GetState(observer), TargetEnemyCombat); // unarmed, able
  entity->combat = true;
  entity->hasPrimary = true;
  entity->canFire = false;
  // A combat unit whose primary turret cannot fire is still an enemy, but no longer one able to
  // fight.
  EXPECT_EQ(record.GetState(observer), TargetEnemy);
  entity->canFire = true;
  EXPECT_EQ(record.GetState(observer), TargetEnemyCombat);
  entity->SetUpsideDown(true);
  entity->gunner = new AIBrain;
  entity->commander = new AIBrain;
  // Overturned, the entity counts as empty although it has a gunner and a commander and its weapon
  // could fire.
  EXPECT_EQ(record.GetState(observer), TargetEnemyEmpty);
  // Vanishing outranks everything set above, including the entity that still exists.
  record.vanished = true;
  EXPECT_EQ(record.GetState(observer), TargetDestroyed);

  TargetInGroup friendly;
  friendly.side = 2;
  EXPECT_EQ(friendly.GetState(observer), TargetAlive);
  TargetInGroup gone;
  gone.side = 1;
  // A known enemy side is enough for this answer; with no entity left, nothing can fight.
  EXPECT_EQ(gone.GetState(observer), TargetEnemyEmpty);

  Ref<TargetMinimal> minimal = new TargetMinimal(entity);
  // The minimal record does not judge hostility: the same side-1 entity is merely alive to the
  // same observer, and only its death changes that.
  EXPECT_EQ(minimal->GetState(observer), TargetAlive);
  entity->SetDead(true);
  EXPECT_EQ(minimal->GetState(observer), TargetDestroyed);
  Ref<TargetGhost> ghost = new TargetGhost;
  EXPECT_EQ(ghost->GetState(observer), TargetEnemyEmpty);
  // A ghost has no orientation, so it reports the query and falls back to the forward axis. The
  // count of 1 shows that the state query above did not report.
  EXPECT_EQ(ghost->GetDirection(), Vector3P(0, 0, 1));
  EXPECT_EQ(lines.Count("report: Ghost targets cannot be queried for orientation"), 1);
}

// In these cases 0 is a known, undestroyed enemy, 1 an enemy entity not yet known, and 2 the rest.
// Rows 5 and 6 hold the same friendly side 2 and differ only in the entity: with an enemy entity
// the result is 0, without one it is 2.
TEST_F(TargetRecordTest, CategoryBySideHeld) {
  RecordEntity *enemy = NewEntity(tank, 1), *friend_ = NewEntity(tank, 2);
  struct Case {
    RecordEntity *entity;
    int side;
    bool known, destroyed;
    int category;
  } cases[] = {
      {enemy, 1, true, true, 2},      {enemy, 1, true, false, 0},   {enemy, 1, false, false, 1},
      {enemy, 2, false, false, 1},    {enemy, 2, true, false, 0},   {nullptr, 2, true, false, 2},
      {friend_, 2, true, false, 2},
  };
  for (const Case &c : cases) {
    TargetInGroup record;
    record.InitFromEntity(c.entity);
    record.side = c.side;
    // Only the flag is set, with no spotability, and that alone moves an enemy from 1 to 0.
    record.isKnown = c.known;
    record.destroyed = c.destroyed;
    EXPECT_EQ(record.GetCategory(center.GetRef()), c.category) << c.side << c.known << c.destroyed;
  }
}

// ---- suppression, watch priority, reveal ----

TEST_F(TargetRecordTest, SuppressionFadesWithinAMinute) {
  struct Case {
    int32_t ageMs;
    float suppressed, level;
  } cases[] = {{3000, 0.5f, 0.475f}, {10000, 0.5f, 0.431818187f}, {61000, 0.5f, 0.0f}, {0, 7.0f, 1.0f}};
  // The level keeps 0.95 of its value at 3 s (0.5 gives 0.475) and about 0.864 at 10 s, and
  // nothing is left at 61 s. The result is capped at 1, so a stored 7 gives 1.
  for (const Case &c : cases) {
    TargetInGroup record;
    record.suppressed = c.suppressed;
    record.timeSuppressed = Time(Now - c.ageMs);
    EXPECT_NEAR(record.SuppressionLevel(), c.level, 1e-6f) << c.ageMs;
  }
  TargetInGroup never;
  never.suppressed = 7.0f;
  EXPECT_EQ(never.SuppressionLevel(), 0.0f); // TIME_MIN is a minute and more ago
}

// With no entity the priority comes from the type alone: 11 for the man, whose top speed is 0, and
// 1 for the tank.
TEST_F(TargetRecordTest, WatchPriorityWithoutEntity) {
  TargetInGroup record;
  record.type = static_cast<const EntityAIType *>(man.GetRef());
  EXPECT_EQ(record.GetWatchPriority(), 11.0f);
  record.type = static_cast<const EntityAIType *>(tank.GetRef());
  EXPECT_EQ(record.GetWatchPriority(), 1.0f);
}

TEST_F(TargetRecordTest, RevealGivesFullKnowledge) {
  RecordEntity *entity = NewEntity(tank, 1);
  AIBrain *sensor = NewBrain(nullptr, 5);
  TargetInGroup record;
  record.InitFromEntity(entity);
  // The last argument, in seconds, sets the last sight ahead of the clock: Now + 2000 ms.
  record.Reveal(entity, sensor, center.GetRef(), 2.0f);
  EXPECT_EQ(record.accuracy, 4.0f);
  EXPECT_EQ(record.sideAccuracy, 4.0f);
  EXPECT_EQ(record.posAccuracy, 0.0f);
  EXPECT_TRUE(record.isKnown);
  EXPECT_EQ(record.lastSeen.Ms(), Now + 2000);
  // All three delays are put 5 s into the past, so neither a unit nor a query without one has to
  // wait.
  EXPECT_EQ(record.delay.Ms(), Now - 5000);
  EXPECT_EQ(record.delaySensor.Ms(), Now - 5000);
  EXPECT_EQ(record.delayVehicle.Ms(), Now - 5000);
  EXPECT_EQ(record.posErrorDirection, Vector3P(0, 0, 0));
  // 5 is the unit number of the sensor, which is recorded as having seen the target.
  EXPECT_TRUE(record.IsSeenBy(5));
  EXPECT_EQ(record.side, 1);
  EXPECT_EQ(record.category, 0);
  EXPECT_EQ(record.GetSensor(), sensor);

  record.posAccuracy = 19.0f;
  float current = 0;
  // Lowers the error to the given limit and hands back the value it had, 19. A limit of 30 lies
  // above the current 5, so the second call changes nothing and returns false.
  EXPECT_TRUE(record.ReducePositionError(5.0f, &current));
  EXPECT_EQ(current, 19.0f);
  EXPECT_EQ(record.GetPositionError(), 5.0f);
  EXPECT_FALSE(record.ReducePositionError(30.0f));
}

TEST_F(TargetRecordTest, MinimalRecordAnswersFromTheEntity) {
  RecordEntity *entity = NewEntity(tank, 1);
  Ref<TargetMinimal> minimal = new TargetMinimal(entity);
  EXPECT_EQ(minimal->GetAccuracy(), 4.0f);
  EXPECT_EQ(minimal->GetPositionError(), 0.0f);
  EXPECT_TRUE(minimal->IsKnownBy(nullptr));
  EXPECT_EQ(minimal->GetLastSeen().Ms(), Now);
  EXPECT_FALSE(minimal->IsVanished());
  EXPECT_EQ(minimal->GetSide(), 1);
  EXPECT_EQ(minimal->GetSize(), entity->ShapeSize());
  EXPECT_EQ(minimal->GetAimPosition(nullptr, nullptr, true, nullptr), entity->aim2);
  TargetInGroup untyped;
  // Without a type the size falls back to 3.
  EXPECT_EQ(untyped.GetSize(), 3.0f);
}

// ---- saved state and references ----

// A holder of one record, saved as a reference-made object.
class RecordHolder : public SerializeClass {
public:
  // On load the archive has to create the record itself, choosing its class by the saved
  // targetType, so a holder may start with a null reference.
  LSError Serialize(ParamArchive &ar) override { return ar.Serialize("target", record, 1); }
  Ref<Target> record;
};

class RefHolder : public SerializeClass {
public:
  // Saves only how to find the record again. The link does not own its target, so the record has
  // to be kept alive elsewhere, by a target list for example.
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRef("ref", link, 1); }
  LLink<Target> link;
};

using aitest::SaveText;
using aitest::LoadText;

TEST_F(TargetRecordTest, SavedStateRoundTripsAndSkipsDefaults) {
  // The group is registered with the centre under id 3, so that loading can find the owner again.
  AIGroup *group = NewGroup(3);
  Ref<TargetInGroup> record = new TargetInGroup(group);
  record->position = Vector3P(1, 2, 3);
  record->side = 1;
  record->sideChecked = true;
  record->spotability = 4.0f;
  record->spotabilityTime = Time(Now - 2500);
  record->accuracy = record->sideAccuracy = 4.0f;
  record->posAccuracy = 7.5f;
  record->posAccuracyTime = Time(Now - 1000);
  // Zero is the value the archive leaves out, and it comes back as the absolute time 0 rather than
  // as an offset from the clock.
  record->delay = Time(0);
  record->delayVehicle = Time(Now + 3000);
  record->delaySensor = Time(Now + 9000);
  record->lastSeen = Time(Now - 4000);
  record->isKnown = record->hasDisclosedUs = true;
  record->suppressed = 0.25f;
  record->timeSuppressed = Time(Now - 1000);
  record->aggrPosition = Vector3P(9, 8, 7);
  record->aggrPresent = true;
  record->SetSeenBy(1);
  // 1 and 40 fall into different 32-bit words of the seen set, so more than the first word has to
  // survive.
  record->SetSeenBy(40);
  RecordHolder holder;
  holder.record = record;
  const std::string text = SaveText(holder);
  // The search is case-sensitive and includes the equals sign, so "accuracy=" does not match
  // posAccuracy, nor "delay=" delayVehicle, nor "spotability=" spotabilityTime.
  for (const char *absent : {"sideChecked", "spotability=", "delay=", "accuracy=", "dir[]"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_NE(text.find("targetType=\"group\""), std::string::npos);
  // Times are saved in seconds relative to the archive clock: Now - 2500 ms becomes -2.5.
  EXPECT_NE(text.find("spotabilityTime=-2.5"), std::string::npos) << text;

  RecordHolder loaded;
  ASSERT_EQ(LoadText(text, loaded), LSOK) << text;
  auto *back = dynamic_cast<TargetInGroup *>(loaded.record.GetRef());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetGroupOwner(), group);
  EXPECT_EQ(back->position, Vector3P(1, 2, 3));
  EXPECT_EQ(back->side, 1);
  // This field was absent from the text, so the value restored here is the default: true.
  EXPECT_TRUE(back->sideChecked);
  EXPECT_EQ(back->spotabilityTime.Ms(), Now - 2500);
  EXPECT_EQ(back->posAccuracy, 7.5f);
  EXPECT_EQ(back->posAccuracyTime.Ms(), Now - 1000);
  EXPECT_EQ(back->delay.Ms(), 0);
  EXPECT_EQ(back->delayVehicle.Ms(), Now + 3000);
  EXPECT_EQ(back->delaySensor.Ms(), Now + 9000);
  EXPECT_EQ(back->lastSeen.Ms(), Now - 4000);
  EXPECT_TRUE(back->isKnown);
  EXPECT_TRUE(back->hasDisclosedUs);
  EXPECT_EQ(back->suppressed, 0.25f);
  EXPECT_EQ(back->aggrPosition, Vector3P(9, 8, 7));
  EXPECT_TRUE(back->aggrPresent);
  EXPECT_TRUE(back->IsSeenBy(1));
  EXPECT_TRUE(back->IsSeenBy(40));
  EXPECT_FALSE(back->IsSeenBy(4));
}

// Indices 0 to 1023 are accepted, which is 32 words of 32 bits. Anything outside fails the load
// before the set grows: 2147483647 would otherwise ask for 67108864 words.
TEST_F(TargetRecordTest, SeenIndicesFromASaveAreBounded) {
  // A format string: %s takes the idSeen line of each case, or nothing when the array is missing.
  const char *base = "version=1;\nclass data\n{\n\tclass target\n\t{\n\t\tposition[]={0,0,0};\n"
                     "\t\tspotabilityTime=0;\n%s\t};\n};\n";
  struct Case {
    const char *seen;
    bool ok;
    std::vector<int> bits;
  } cases[] = {
      {"\t\tidSeen[]={1,4};\n", true, {1, 4}},
      {"", true, {}},
      {"\t\tidSeen[]={1023};\n", true, {1023}},
      {"\t\tidSeen[]={2147483647};\n", false, {}},
      {"\t\tidSeen[]={1024};\n", false, {}},
      {"\t\tidSeen[]={-1};\n", false, {}},
  };
  for (const Case &c : cases) {
    char text[512];
    std::snprintf(text, sizeof text, base, c.seen);
    RecordHolder loaded;
    const LSError result = LoadText(text, loaded);
    EXPECT_EQ(result == LSOK, c.ok) << c.seen;
    auto *back = dynamic_cast<TargetNormal *>(loaded.record.GetRef());
    if (!c.ok || !back) continue;
    for (int bit : c.bits) EXPECT_TRUE(back->IsSeenBy(bit)) << bit;
    EXPECT_LE(back->SeenWords(), 32);
    if (c.bits.empty()) {
      // Without saved indices no words are allocated at all.
      EXPECT_EQ(back->SeenWords(), 0);
    }
  }
}

TEST_F(TargetRecordTest, ASavedEntityLinkToAPlainObjectLoadsAsNone) {
  Ref<Object> plain = new Object(nullptr, CreateObjectId{5, ObjectId::Vehicle(5)});
  RecordEntity *entity = NewEntity(tank);
  entity->SetVehicleId(6);
  // Both ids can be found, but only 6 belongs to an entity with AI. Id 5 finds a plain object,
  // which a target cannot hold, so that link stays empty while the rest of the record loads.
  world.objects = {plain.GetRef(), entity};
  for (int id : {5, 6}) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "version=1;\nclass data\n{\n\tclass target\n\t{\n\t\tclass idExact\n\t\t{\n\t\t\toid=%d;"
                  "\n\t\t};\n\t\tposition[]={0,0,0};\n\t\tspotabilityTime=0;\n\t};\n};\n",
                  int(ObjectId::Vehicle(id).Encode()));
    RecordHolder loaded;
    ASSERT_EQ(LoadText(text, loaded), LSOK) << text;
    ASSERT_NE(loaded.record.GetRef(), nullptr);
    EXPECT_EQ(loaded.record->GetEntity(), id == 6 ? entity : nullptr) << id;
  }
  world.objects.clear();
}

TEST_F(TargetRecordTest, CreatingAnUnknownKindReportsIt) {
  // The name begins with the valid kind "minimal", so a comparison by prefix would wrongly accept
  // it.
  const char *text = "version=1;\nclass data\n{\n\tclass target\n\t{\n\t\ttargetType=\"minimalx\";\n\t};\n};\n";
  RecordHolder loaded;
  // An unknown kind does not fail the load: the holder is left with null and one error is
  // reported, so callers have to check the reference.
  EXPECT_EQ(LoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.record.GetRef(), nullptr);
  EXPECT_EQ(lines.Count("error: Unknown target type"), 1);
}

TEST_F(TargetRecordTest, ReferencesResolveOrYieldNull) {
  // A minimal record by its vehicle id.
  RecordEntity *entity = NewEntity(tank);
  entity->SetVehicleId(77);
  // A minimal reference is resolved by looking up the vehicle id in the world, so the entity must
  // be findable there at load time.
  world.objects.push_back(entity);
  RefHolder minimalRef;
  minimalRef.link = TargetMinimal::ForEntity(entity);
  std::string text = SaveText(minimalRef);
  EXPECT_NE(text.find("targetType=\"minimal\""), std::string::npos);
  EXPECT_NE(text.find("id=77"), std::string::npos) << text;
  RefHolder back;
  ASSERT_EQ(LoadText(text, back), LSOK);
  // ForEntity gives one shared record per entity, so the loaded link must be that very object and
  // not an equal copy.
  EXPECT_EQ(back.link.GetLink(), TargetMinimal::ForEntity(entity));

  // A group record by side, group and index.
  AIGroup *group = NewGroup(2);
  // The list keeps the records alive, since the link below does not. Three are added so that index
  // 2 is the last valid one.
  for (int i = 0; i < 3; ++i) group->GetTargetList().Add(center.GetRef(), new TargetInGroup(group));
  RefHolder groupRef;
  groupRef.link = group->GetTargetList().Get(2);
  text = SaveText(groupRef);
  EXPECT_NE(text.find("idGroup=2"), std::string::npos) << text;
  EXPECT_NE(text.find("index=2"), std::string::npos) << text;
  RefHolder groupBack;
  ASSERT_EQ(LoadText(text, groupBack), LSOK);
  EXPECT_EQ(groupBack.link.GetLink(), group->GetTargetList().Get(2));

  struct Case {
    // Each case spoils one part of the valid text: an index past the end, a negative index, an
    // unknown kind placed before the group id, and a group that does not exist.
    std::string from, to;
  } broken[] = {{"index=2", "index=99"}, {"index=2", "index=-7"}, {"idGroup=2", "targetType=\"elsewhere\";idGroup=2"},
                {"idGroup=2", "idGroup=9"}};
  for (const Case &c : broken) {
    std::string changed = text;
    const size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    changed.replace(at, c.from.size(), c.to);
    RefHolder none;
    ASSERT_EQ(LoadText(changed, none), LSOK) << changed;
    // A reference that cannot be resolved is no load error; it only leaves the link null.
    EXPECT_EQ(none.link.GetLink(), nullptr) << changed;
  }
}

} // namespace

// Collision avoidance of AI entities: the set-up values handed to the
// look-ahead query, the early exits, the limits and offsets per kind of
// neighbour, the temporary speed limit, the remembered neighbours, the
// shape test of crewed neighbours, soldiers on foot, following, the stuck
// query and the data stack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Es/Memory/dataStack.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace avoidtest {

constexpr int32_t Now = 100000;

// An AI type with the maximal speed (km/h) and steering precision.
class DriveType : public EntityAITypePlain {
public:
  DriveType(float maxSpeed, float precision) : EntityAITypePlain(ParamEntryPtr()) {
    _maxSpeed = maxSpeed;
    _precision = precision;
  }
  void SetMaxSpeed(float maxSpeed) { _maxSpeed = maxSpeed; }
};

// Radius, mass and flags the tests set; the shape test scripted and
// counted with the frames it was handed; the stuck query counted.
class Mover : public EntityAIFull {
public:
  Mover(EntityAIType *type, float radius, float mass)
      : EntityAIFull(nullptr, type, CreateObjectId{}), radius(radius), mass(mass) {}
  float GetCollisionRadius() const override { return radius; }
  float GetMass() const override { return mass; }
  void IntersectObject(CollisionBuffer &results, Object *, const FrameBase &frame, const FrameBase &otherFrame, int,
                       bool) override {
    ++intersections;
    seenOwnFrame = frame.Transform();
    seenOtherFrame = otherFrame.Transform();
    if (overlap) results.Add(CollisionInfo());
  }
  bool IsPathStuck() override {
    ++stuck;
    return false;
  }
  void MakeStatic() { _flags |= FlagStatic; }
  // Faces the direction (horizontal) at the position.
  void Place(const Vector3P &position, const Vector3P &direction, const Vector3P &speed) {
    Matrix4P frame(M3Identity, position);
    frame.SetDirectionAndUp(direction, Vector3P(0, 1, 0));
    frame.SetPosition(position);
    SetTransform(frame);
    SetSpeed(speed);
  }
  float radius, mass;
  bool overlap = false;
  int intersections = 0, stuck = 0;
  Matrix4P seenOwnFrame{M3Identity, Vector3P(0, 0, 0)}, seenOtherFrame{M3Identity, Vector3P(0, 0, 0)};
};

// The look-ahead query: the scripted candidates, and what it was asked
// with, including the data stack's level during the call.
class ScriptLandscape : public Landscape {
public:
  ScriptLandscape() : Landscape(GEngine, nullptr, true) {}
  void PredictCollisions(AutoArray<PredictedCollision, MemAllocSA> &result, const Object *, float horizon,
                         float safety, float reach) override {
    ++calls;
    askedHorizon = horizon;
    askedSafety = safety;
    askedReach = reach;
    stackDuring = MainDataStack().Used();
    for (const PredictedCollision &row : rows) result.Add(row);
  }
  std::vector<PredictedCollision> rows;
  int calls = 0;
  float askedHorizon = 0, askedSafety = 0, askedReach = 0;
  size_t stackDuring = 0;
};

class AvoidanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousLandscape = GLandscape;
    previousTime = Glob().time;
    Glob().time = Now;
    landscape = std::make_unique<ScriptLandscape>();
    GLandscape = landscape.get();
    ownType = new DriveType(72, 1);
    own = New(ownType, 2, 3000);
    own->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1), Vector3P(0, 0, 10));
    driver = Brain(true);
    own->SetCrewBrains(nullptr, driver, nullptr);
  }
  void TearDown() override {
    for (auto &mover : movers) mover->SetCrewBrains(nullptr, nullptr, nullptr);
    landscape->rows.clear();
    movers.clear();
    brains.clear();
    groups.clear();
    subgroups.clear();
    centers.clear();
    own = nullptr;
    ownType = nullptr;
    GLandscape = previousLandscape;
    landscape.reset();
    Glob().time = previousTime;
  }

  Mover *New(EntityAIType *type, float radius, float mass) {
    movers.push_back(new Mover(type, radius, mass));
    return movers.back();
  }
  // A neighbour of the own type, placed and moving.
  Mover *Neighbour(const Vector3P &position, const Vector3P &speed, float radius = 2) {
    Mover *other = New(ownType, radius, 3000);
    other->Place(position, Vector3P(0, 0, 1), speed);
    return other;
  }
  // A brain in a vehicle (or on foot), optionally a unit.
  AIBrain *Brain(bool inVehicle, bool unit = false) {
    if (unit)
      brains.push_back(new AIUnit(nullptr));
    else
      brains.push_back(new AIBrain());
    if (inVehicle) brains.back()->SetInVehicle(own ? own.GetRef() : nullptr);
    return brains.back();
  }
  void Crew(Mover *vehicle, AIBrain *commander) {
    if (commander->IsInVehicle()) commander->SetInVehicle(vehicle);
    vehicle->SetCrewBrains(commander, commander, nullptr);
  }
  void Candidate(Object *other, float margin, float time = 1.0f) {
    PredictedCollision row;
    row.vehicle = other;
    row.position = other->GetPosition();
    row.clearance = margin;
    row.time = time;
    landscape->rows.push_back(row);
  }
  // One call; the data stack's level must come back to where it was.
  float Run(float speed, Mover *who = nullptr) {
    Mover *entity = who ? who : own.GetRef();
    const size_t before = MainDataStack().Used();
    entity->AvoidCollision(speed);
    EXPECT_EQ(MainDataStack().Used(), before);
    return speed;
  }
  AIGroup *Group(int side, AICenter *&center) {
    centers.push_back(new AICenter(side));
    groups.push_back(new AIGroup());
    groups.back()->SetCenter(centers.back());
    center = centers.back();
    return groups.back();
  }

  Landscape *previousLandscape = nullptr;
  int32_t previousTime = 0;
  std::unique_ptr<ScriptLandscape> landscape;
  Ref<DriveType> ownType;
  Ref<Mover> own;
  AIBrain *driver = nullptr;
  std::vector<Ref<Mover>> movers;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AISubgroup>> subgroups;
  std::vector<Ref<AICenter>> centers;
};

TEST_F(AvoidanceTest, TheLookAheadIsAskedWithTheGapTimeAndSearchDistanceOnTheDataStack) {
  Run(10);
  ASSERT_EQ(landscape->calls, 1);
  EXPECT_FLOAT_EQ(landscape->askedSafety, 1.0f);
  EXPECT_FLOAT_EQ(landscape->askedHorizon, 2.15f);
  EXPECT_FLOAT_EQ(landscape->askedReach, 31.0f);
  EXPECT_GE(landscape->stackDuring, 3072u);
  // Nothing found: no offset, no limit, no stuck query.
  EXPECT_EQ(own->GetWantedPathOffset(), 0.0f);
  EXPECT_EQ(own->GetTemporarySpeedLimit(), EntityAI::NoTemporarySpeedLimit);
  EXPECT_EQ(own->stuck, 0);
}

TEST_F(AvoidanceTest, EarlyExitsLeaveTheSpeedAndClearTheOffsetOnlyWithADriver) {
  Candidate(Neighbour(Vector3P(0, 0, 10), Vector3P(0, 0, 0)), 0);
  EXPECT_FLOAT_EQ(Run(10), 6.0f);
  ASSERT_FLOAT_EQ(own->GetWantedPathOffset(), -2.0f);

  own->SetCrewBrains(nullptr, nullptr, nullptr);
  EXPECT_EQ(Run(10), 10.0f);
  EXPECT_FLOAT_EQ(own->GetWantedPathOffset(), -2.0f) << "no driver brain: nothing at all";
  own->SetCrewBrains(nullptr, driver, nullptr);

  struct Case {
    int mode;
    float speed;
    float maxSpeed;
  } cases[] = {{3, 10, 72}, {0, 0.05f, 72}, {0, -0.05f, 72}, {0, 10, 0}};
  for (const Case &c : cases) {
    Run(10);  // the offset back at -2
    ASSERT_FLOAT_EQ(own->GetWantedPathOffset(), -2.0f);
    const int calls = landscape->calls;
    const float limit = own->GetTemporarySpeedLimit();
    driver->SetPlanningMode(c.mode);
    ownType->SetMaxSpeed(c.maxSpeed);
    EXPECT_EQ(Run(c.speed), c.speed) << c.mode << " " << c.speed << " " << c.maxSpeed;
    EXPECT_EQ(own->GetWantedPathOffset(), 0.0f);
    EXPECT_EQ(landscape->calls, calls);
    EXPECT_EQ(own->GetTemporarySpeedLimit(), limit);
    driver->SetPlanningMode(0);
    ownType->SetMaxSpeed(72);
  }
}

TEST_F(AvoidanceTest, OneCandidateAheadPerKindOfNeighbour) {
  AICenter *ownCenter = nullptr, *otherCenter = nullptr;

  enum Kind { Building, LockedEmpty, Uncrewed, MovingAway, Enemy, FarMargin };
  struct Case {
    Kind kind;
    float wanted, speed, offset;
    bool remembered;
  } cases[] = {
      {Building, 10, 10, 0, false},   {Building, 15, 10, 0, false},   {LockedEmpty, 15, 10, 0, false},
      {Uncrewed, 10, 6, -2, true},    {MovingAway, 10, 10, 0, false}, {Enemy, 10, 10, 0, false},
      {FarMargin, 10, 10, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.kind));
    TearDown();
    SetUp();
    Mover *other = Neighbour(Vector3P(0, 0, 10), c.kind == MovingAway ? Vector3P(0, 0, 12) : Vector3P(0, 0, 0));
    float margin = 0;
    if (c.kind == Building) other->MakeStatic();
    if (c.kind == LockedEmpty) other->SetPositionLock(true);
    if (c.kind == Enemy) {
      own->mass = 6000;
      driver->SetGroup(Group(1, ownCenter));
      ownCenter->SetFriendship(0, 0.0f);
      AIBrain *commander = Brain(true);
      commander->SetGroup(Group(0, otherCenter));
      Crew(other, commander);
    }
    if (c.kind == FarMargin) margin = 1.01f;
    Candidate(other, margin);
    EXPECT_FLOAT_EQ(Run(c.wanted), c.speed);
    EXPECT_FLOAT_EQ(own->GetWantedPathOffset(), c.offset);
    ASSERT_EQ(own->GetAvoidedEntities().Size(), c.remembered ? 1 : 0);
    if (c.remembered) {
      EXPECT_EQ(own->GetAvoidedEntities()[0].until, Time(Now + 4000));
      EXPECT_FLOAT_EQ(own->GetTemporarySpeedLimit(), 6.0f);
      EXPECT_EQ(own->GetTemporarySpeedLimitEnd(), Time(Now + 2000));
    } else {
      EXPECT_EQ(own->GetTemporarySpeedLimit(), EntityAI::NoTemporarySpeedLimit);
    }
  }
}

TEST_F(AvoidanceTest, TheTemporaryLimitHoldsItsLowestValueForTwoSeconds) {
  Mover *other = Neighbour(Vector3P(0, 0, 10), Vector3P(0, 0, 0));
  Candidate(other, 0);
  Run(10);
  ASSERT_FLOAT_EQ(own->GetTemporarySpeedLimit(), 6.0f);
  // An uncrewed neighbour gives 0.3 Vmax plus its forward speed.
  struct Step {
    int32_t at;
    float forward, limit;
    int32_t end;
  } steps[] = {{Now + 1000, 2, 6, Now + 2000},
               {Now + 1000, -2, 4, Now + 3000},
               {Now + 1500, 2, 4, Now + 3000},
               {Now + 3001, 2, 8, Now + 5001}};
  for (const Step &s : steps) {
    Glob().time = s.at;
    other->SetSpeed(Vector3P(0, 0, s.forward));
    EXPECT_FLOAT_EQ(Run(10), 6 + s.forward);
    EXPECT_FLOAT_EQ(own->GetTemporarySpeedLimit(), s.limit) << s.at << " " << s.forward;
    EXPECT_EQ(own->GetTemporarySpeedLimitEnd(), Time(s.end));
  }
}

TEST_F(AvoidanceTest, ARememberedNeighbourStaysACandidateForFourSeconds) {
  // A crewed neighbour 30 m ahead, standing: its closest approach would be
  // 3 s away, clamped to the look-ahead of 2.15 s.
  Mover *other = Neighbour(Vector3P(0, 0, 30), Vector3P(0, 0, 0));
  Crew(other, Brain(true));
  Candidate(other, 0);
  Run(10);
  ASSERT_EQ(own->GetAvoidedEntities().Size(), 1);
  landscape->rows.clear();

  Glob().time = Now + 1000;
  own->intersections = 0;
  Run(10);
  ASSERT_EQ(own->intersections, 1);
  EXPECT_FLOAT_EQ(own->seenOwnFrame.Position().Z(), 21.5f);
  EXPECT_FLOAT_EQ(own->seenOtherFrame.Position().Z(), 30.0f);
  EXPECT_NEAR(own->seenOwnFrame.Direction().Size(), 1.1f, 1e-5f);
  EXPECT_EQ(own->GetAvoidedEntities()[0].until, Time(Now + 5000));

  Glob().time = Now + 5000;
  Run(10);
  EXPECT_EQ(own->GetAvoidedEntities().Size(), 1) << "kept up to its time";
  Glob().time = Now + 9001;
  own->intersections = 0;
  EXPECT_EQ(Run(10), 10.0f);
  EXPECT_EQ(own->GetAvoidedEntities().Size(), 0);
  EXPECT_EQ(own->intersections, 0);
}

TEST_F(AvoidanceTest, ADeletedEntryIsDroppedAndTheNextIsStillExamined) {
  Ref<Mover> first = Neighbour(Vector3P(0, 0, 10), Vector3P(0, 0, 0));
  Mover *second = Neighbour(Vector3P(3, 0, 10), Vector3P(0, 0, 0));
  Candidate(first, 0);
  Candidate(second, 0);
  Run(10);
  ASSERT_EQ(own->GetAvoidedEntities().Size(), 2);
  landscape->rows.clear();
  movers.erase(movers.begin() + 1);  // the fixture's reference to first
  first = nullptr;

  Glob().time = Now + 1000;
  Run(10);
  ASSERT_EQ(own->GetAvoidedEntities().Size(), 1);
  EXPECT_EQ(own->GetAvoidedEntities()[0].entity.GetLink(), second);
  EXPECT_EQ(own->GetAvoidedEntities()[0].until, Time(Now + 5000));
}

TEST_F(AvoidanceTest, CrewedNeighboursAreShapeTestedAndTheResultSetsTheCrewLimit) {
  // Following a vehicle 20 m ahead that moves at 8 m/s: the relative limit
  // of the margin (-0.5 Vmax) stays below the following term, the crew
  // rule gives 0 when the shapes meet and 6 when they do not.
  struct Case {
    bool commander, inVehicle, overlap;
    int intersections;
    float speed;
    int stuck;
  } cases[] = {{false, false, false, 0, 10, 0},
               {true, false, false, 0, 0, 1},
               {true, true, true, 1, 0, 1},
               {true, true, false, 1, 6, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.commander * 100 + c.inVehicle * 10 + c.overlap);
    TearDown();
    SetUp();
    Mover *other = Neighbour(Vector3P(0, 0, 20), Vector3P(0, 0, 8));
    if (c.commander) Crew(other, Brain(c.inVehicle));
    own->overlap = c.overlap;
    Candidate(other, 0);
    EXPECT_FLOAT_EQ(Run(10), c.speed);
    EXPECT_EQ(own->intersections, c.intersections);
    EXPECT_EQ(own->stuck, c.stuck);
  }
}

TEST_F(AvoidanceTest, BothFastOnARoadKeepSixWhenTheShapesMeet) {
  // An oncoming crewed vehicle 20 m ahead at 4 m/s, whose shapes meet the
  // own ones: off a road the crew rule leaves 0, on a road (both at least
  // 3 m/s) 6, since the oncoming one is not passed on the left.
  for (int road : {0, 1}) {
    SCOPED_TRACE(road);
    TearDown();
    SetUp();
    Mover *other = Neighbour(Vector3P(0, 0, 20), Vector3P(0, 0, -4));
    other->Place(Vector3P(0, 0, 20), Vector3P(0, 0, -1), Vector3P(0, 0, -4));
    AIBrain *commander = Brain(true);
    Crew(other, commander);
    commander->SetRoadLevel(road);
    driver->SetRoadLevel(road);
    own->overlap = true;
    Candidate(other, 0);
    EXPECT_FLOAT_EQ(Run(10), road ? 6.0f : 0.0f);
  }
}

TEST_F(AvoidanceTest, ANeighbourOfTheSameSubgroupGivesNoOffset) {
  for (bool same : {false, true}) {
    SCOPED_TRACE(same);
    TearDown();
    SetUp();
    subgroups.push_back(new AISubgroup());
    AIBrain *ownUnit = Brain(true, true);
    ownUnit->SetSubgroup(subgroups.back());
    own->SetCrewBrains(nullptr, ownUnit, nullptr);
    Mover *other = Neighbour(Vector3P(0, 0, 10), Vector3P(0, 0, 0));
    AIBrain *commander = Brain(true, true);
    if (same) commander->SetSubgroup(subgroups.back());
    Crew(other, commander);
    own->overlap = true;
    Candidate(other, 0);
    Run(10);
    EXPECT_FLOAT_EQ(own->GetWantedPathOffset(), same ? 0.0f : -2.0f);
  }
}

TEST_F(AvoidanceTest, TheObjectContactFlagAsksTheStuckQuery) {
  Candidate(Neighbour(Vector3P(0, 0, 10), Vector3P(0, 0, 0)), 0);
  Run(10);
  EXPECT_EQ(own->stuck, 0);
  own->SetContacts(false, true, false);
  Run(10);
  EXPECT_EQ(own->stuck, 1);
}

// Two soldiers 3 m apart walking towards each other at 1.5 m/s, the other
// 0.2 m to the right of the own path.
TEST_F(AvoidanceTest, SoldiersStepAwayFromEachOtherWeightedByTheTimeToContact) {
  struct Case {
    float maxSpeed;
    bool sameSubgroup;
  } cases[] = {{72, false}, {72, true}, {18, false}, {180, false}, {360, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxSpeed * 10 + c.sameSubgroup);
    TearDown();
    SetUp();
    ownType->SetMaxSpeed(c.maxSpeed);
    const float vMax = c.maxSpeed * 0.2777778f;
    const float ts = (c.sameSubgroup ? 0.1f : 0.2f) * vMax;
    subgroups.push_back(new AISubgroup());
    Mover *soldiers[2] = {New(ownType, 0.5f, 80), New(ownType, 0.5f, 80)};
    soldiers[0]->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 1), Vector3P(0, 0, 1.5f));
    soldiers[1]->Place(Vector3P(0.2f, 0, 3), Vector3P(0, 0, -1), Vector3P(0, 0, -1.5f));
    for (int i = 0; i < 2; ++i) {
      AIBrain *brain = Brain(false, true);
      if (c.sameSubgroup || i == 0) brain->SetSubgroup(subgroups.back());
      Crew(soldiers[i], brain);
    }
    // The expected weight: the time to contact against the time scale.
    const float d = Vector3P(0.2f, 0, 3).Size();
    const float contact = d / (9.0f / d);
    const float weight = contact < 0.1f * ts ? 1.0f : contact > ts ? 0.0f : 1 - (contact - 0.1f * ts) / (0.9f * ts);
    const float base = -0.8f * (d + 0.2f) / 4.0f;
    for (int i = 0; i < 2; ++i) {
      landscape->rows.clear();
      Candidate(soldiers[1 - i], 0);
      Run(1.5f, soldiers[i]);
      EXPECT_NEAR(soldiers[i]->GetWantedPathOffset(), base * weight, 1e-4f) << i;
      // Away from the other: to the left of each one's own path.
      const Vector3P aside = soldiers[i]->GetTransform().DirectionAside() * soldiers[i]->GetWantedPathOffset();
      const Vector3P toOther = soldiers[1 - i]->GetPosition() - soldiers[i]->GetPosition();
      if (weight > 0) {
        EXPECT_LT(aside.X() * toOther.X(), 0.0f) << i;
      }
    }
  }
}

}  // namespace avoidtest

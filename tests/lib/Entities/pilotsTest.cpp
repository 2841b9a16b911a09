// The driving pilots of AI entities: headings, lateral offset and speed of
// the path pilot, formation keeping at the path's end, the leader pilot's
// path checks, engine timer, stop position and column limits, the
// formation pilot off road and in column, the move-to-position pilot, and
// the group road, formation and target side queries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace pilottest {

constexpr int32_t Now = 500000;
constexpr float Pi = 3.14159265f;

// The test vehicle's type: "maxSpeed" 72 (20 m/s), "formationX" 20,
// "formationZ" 10; the second steering point 20 m on along the path.
class PilotType : public EntityAITypePlain {
public:
  explicit PilotType(float formationZ = 10) : EntityAITypePlain(ParamEntryPtr()) {
    _maxSpeed = 72;
    _formationX = 20;
    _formationZ = formationZ;
    _limitedSpeedCoef = 0.5f;
    _steerAheadSimul = 0;
    _steerAheadPlan = 20;
  }
  void SetBrakeDistance(float distance) { _brakeDistance = distance; }
};

// An entity whose pilot virtuals the test sets, and that records its
// engine switches.
class Driven : public EntityAIFull {
public:
  explicit Driven(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  float GetLookAheadTime() const override { return lookAheadTime; }
  float GetLookAheadDistance() const override { return lookAheadDistance; }
  float GetApproachValue() const override { return approach; }
  float GetSpeedValue() const override { return speedValue; }
  bool BrakesForPoints() const override { return brakes; }
  Vector3P GetStopPosition() const override { return stopPosition; }
  void SwitchEngine(bool on) override { engineSwitches.push_back(on); }
  bool DrivesInFormationItself() const override { return formationItself; }
  void SetOffset(float offset) { _pathOffset = offset; }
  void Place(const Vector3P &position, const Vector3P &speed = Vector3P(0, 0, 0)) {
    Matrix4P frame(M3Identity, position);
    SetTransform(frame);
    SetSpeed(speed);
  }
  float lookAheadTime = 0, lookAheadDistance = 0, approach = 1, speedValue = 0;
  bool brakes = false, formationItself = true;
  Vector3P stopPosition{0, 0, 0};
  std::vector<bool> engineSwitches;
};

OperInfoResult Point(const Vector3P &position, float cost) {
  OperInfoResult point;
  point._pos = position;
  point._cost = cost;
  return point;
}

// A unit that counts the requests to plan its path on.
class PilotUnit : public AIUnit {
public:
  PilotUnit() : AIUnit(nullptr) {}
  void RequestPathExtension() override { ++pathExtensionRequests; }
  int pathExtensionRequests = 0;
};

class PilotsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    Glob().time = Now;
    previousLandscape = GLandscape;
    GLandscape = &terrain.Make(4, 4, 50.0f, [](int, int) { return 0.0f; });
    type = new PilotType();
    own = Vehicle(Vector3P(0, 0, 0));
    driver = Unit(own);
    own->SetCrewBrains(driver, driver, nullptr);
    own->SetInFormation(false);
  }
  void TearDown() override {
    for (auto &vehicle : vehicles) vehicle->SetCrewBrains(nullptr, nullptr, nullptr);
    for (auto &subgroup : subgroups) subgroup->ClearCommands();
    vehicles.clear();
    subgroups.clear();
    groups.clear();
    units.clear();
    own = nullptr;
    type = nullptr;
    GLandscape = previousLandscape;
    Glob().time = previousTime;
  }

  Driven *Vehicle(const Vector3P &position, const Vector3P &speed = Vector3P(0, 0, 0), PilotType *of = nullptr) {
    vehicles.push_back(new Driven(of ? of : type.GetRef()));
    vehicles.back()->Place(position, speed);
    return vehicles.back();
  }
  PilotUnit *Unit(Driven *vehicle) {
    PilotUnit *unit = new PilotUnit();
    units.push_back(unit);
    unit->SetInVehicle(vehicle);
    return unit;
  }
  // A group with a subgroup led by the unit; the members join both.
  AISubgroup *Subgroup(AIUnit *leader, std::vector<AIUnit *> members) {
    groups.push_back(new AIGroup());
    subgroups.push_back(new AISubgroup());
    AIGroup *group = groups.back();
    AISubgroup *subgroup = subgroups.back();
    group->AddSubgroup(subgroup);
    group->SetMainSubgroup(subgroup);
    group->AddUnit(leader);
    group->SetLeader(leader);
    subgroup->AddUnit(leader);
    for (AIUnit *member : members) {
      group->AddUnit(member);
      subgroup->AddUnit(member);
    }
    subgroup->SelectLeader(leader);
    return subgroup;
  }
  // A straight path of the points with the costs, planned at the time.
  void SetPath(std::vector<OperInfoResult> points, int32_t plannedAt = Now) {
    Path &path = driver->GetPath();
    path.Clear();
    for (const OperInfoResult &point : points) path.Add(point);
    path.SetSearchTime(Time(plannedAt));
  }
  // A path along z through x, 100 m long at 10 m/s.
  void StraightPath(float x = 0, float from = -50) {
    SetPath({Point(Vector3P(x, 0, from), 0), Point(Vector3P(x, 0, from + 100), 10)});
  }
  PilotOutput PathPilot(float factor = 1) {
    PilotOutput out;
    own->PathPilot(out, factor);
    return out;
  }
  PilotOutput LeaderPilot(PilotOutput out = PilotOutput()) {
    own->LeaderPilot(out);
    return out;
  }

  int32_t previousTime = 0;
  Landscape *previousLandscape = nullptr;
  terraintest::TerrainLandscapeScope terrain;
  // After the landscape's scope, which keeps lines of its own.
  banktest::FrameLines lines;
  Ref<PilotType> type;
  Ref<Driven> own;
  PilotUnit *driver = nullptr;
  std::vector<Ref<Driven>> vehicles;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AISubgroup>> subgroups;
};

// ---- the path pilot ----

TEST_F(PilotsTest, HeadingsLeanIntoTheFirstSteeringPointAndReverse) {
  // The first steering point at model (5, 0, 10), the second 20 m on.
  own->Place(Vector3P(0, 0, 0), Vector3P(0, 0, 7.5f));
  SetPath({Point(Vector3P(5, 0, 10), 0), Point(Vector3P(5, 0, 40), 3)});
  PilotOutput out = PathPilot();
  EXPECT_NEAR(out.headingWanted, 0.513647616f, 1e-6f);
  EXPECT_FLOAT_EQ(out.headingWanted, std::atan2(5.0f, 10.0f) + 0.5f * 0.1f);
  EXPECT_FLOAT_EQ(out.secondHeading, std::atan2(5.0f, 30.0f));
  EXPECT_FLOAT_EQ(out.speedWanted, 10.0f);

  out = PathPilot(-1);
  EXPECT_FLOAT_EQ(out.headingWanted, std::atan2(-5.0f, -10.0f) - 0.05f);
  EXPECT_FLOAT_EQ(out.secondHeading, std::atan2(-5.0f, -30.0f));
  EXPECT_FLOAT_EQ(out.speedWanted, -10.0f);

  // Standing, the steering point gives no lean.
  own->Place(Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(PathPilot().headingWanted, std::atan2(5.0f, 10.0f));
}

TEST_F(PilotsTest, LateralOffsetBesideThePathAndItsSideSpeed) {
  // S 1.5; the first steering point 10 m on along the path, so the
  // heading shows the offset b the point was moved by.
  own->SetOffset(1.5f);
  own->lookAheadDistance = 10;
  struct Case {
    float right, b, side;
  };
  const Case cases[] = {{1.0f, 1.0f, 0.25f}, {0.1f, 0.0f, 0.75f}, {2.0f, 1.5f, 0.0f}, {-1.0f, -1.0f, 1.25f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.right);
    // The path runs c.right metres left of the entity.
    StraightPath(-c.right, 0);
    const PilotOutput out = PathPilot();
    EXPECT_NEAR(out.headingWanted, std::atan2(c.b - c.right, 10.0f), 1e-6f);
    EXPECT_FLOAT_EQ(out.sideSpeedWanted, c.side);
  }

  // With a leader to follow: b = S and no side speed.
  Subgroup(driver, {});
  StraightPath(-1.0f, 0);
  const PilotOutput out = PathPilot();
  EXPECT_NEAR(out.headingWanted, std::atan2(0.5f, 10.0f), 1e-6f);
  EXPECT_EQ(out.sideSpeedWanted, 0.0f);
}

TEST_F(PilotsTest, PathSpeedIsRaisedToTheLeastAndLimited) {
  // 100 m at cost 200: 0.5 m/s, raised to max(0.5, 72 / 72) = 1.
  SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 50), 200)});
  EXPECT_FLOAT_EQ(PathPilot().speedWanted, 1.0f);
  EXPECT_EQ(lines.Count("log: Too slow speed in planned path (0.5<1)"), 1);

  // A temporary limit of 0.8 lowers it while it lasts.
  own->SetTemporarySpeedLimit(0.8f, Time(Now + 1000));
  EXPECT_FLOAT_EQ(PathPilot().speedWanted, 0.8f);
  own->SetTemporarySpeedLimit(0.8f, Time(Now));
  EXPECT_FLOAT_EQ(PathPilot().speedWanted, 1.0f) << "the limit has run out";

  // 10 m from its path point (approach 1) at least 72 / 14.4 = 5.
  own->Place(Vector3P(10, 0, 0));
  EXPECT_FLOAT_EQ(PathPilot().speedWanted, 5.0f);
}

TEST_F(PilotsTest, TheSlowPathLineIsLeftOutForAZeroCostPathInModeTwo) {
  // 0.004 m at no cost: 0.4 m/s.
  struct Case {
    int mode;
    float lastCost;
    int count;
  };
  const Case cases[] = {{LeaderPlanned, 0.0f, 0}, {DoNotPlan, 0.0f, 1}, {LeaderPlanned, 0.01f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    lines.lines.clear();
    driver->SetPlanningMode(c.mode);
    SetPath({Point(Vector3P(0, 0, 0), 0), Point(Vector3P(0, 0, 0.004f), c.lastCost)});
    EXPECT_FLOAT_EQ(PathPilot().speedWanted, 1.0f);
    int count = 0;
    for (const std::string &line : lines.lines) count += line.find("Too slow speed in planned path") != std::string::npos;
    EXPECT_EQ(count, c.count);
  }
}

TEST_F(PilotsTest, FormationKeepingNearThePathsEndOfTheSubgroupLeader) {
  // The path ends 2.8 m ahead; approach 1, tripled in formation.
  struct Case {
    bool leader, busy, inFormation;
    bool keeps;
  };
  const Case cases[] = {
      {true, false, true, true},    // 3 x 1 = 3 reaches 2.8
      {true, true, true, false},    // 3 x 0.9 = 2.7 does not
      {true, false, false, false},  // 1 without formation
      {false, false, true, false},  // not the subgroup leader's vehicle
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.leader << c.busy << c.inFormation);
    subgroups.clear();
    groups.clear();
    driver->SetSubgroup(nullptr);
    if (c.leader) Subgroup(driver, {});
    driver->SetState(c.busy ? BrainBusy : BrainOK);
    own->SetInFormation(c.inFormation);
    SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 2.8f), 5.28f)});
    PilotOutput out;
    out.speedWanted = out.headingWanted = 9;
    EXPECT_EQ(own->PathPilot(out, 1), c.keeps);
    EXPECT_EQ(own->IsInFormation(), c.keeps);
    if (c.keeps) {
      EXPECT_EQ(out.speedWanted, 0.0f);
      EXPECT_EQ(out.headingWanted, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(out.speedWanted, 10.0f);
    }
  }
  // The brain's own wish keeps formation anywhere.
  driver->SetFormationKeepingWanted(true);
  StraightPath();
  EXPECT_EQ(PathPilot().speedWanted, 0.0f);
  EXPECT_TRUE(own->IsInFormation());
}

TEST_F(PilotsTest, ABusyBrainShortensTheApproachAndDrivesAtLeastOnePointTwo) {
  driver->SetState(BrainBusy);
  SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 50), 200)});
  EXPECT_FLOAT_EQ(PathPilot().speedWanted, 1.2f);
}

// ---- the leader pilot ----

TEST_F(PilotsTest, LeaderPilotWithoutAPathStopsAndAtItsEndTellsTheBrain) {
  PilotOutput preset;
  preset.speedWanted = preset.sideSpeedWanted = preset.headingWanted = preset.secondHeading = 3;
  SetPath({Point(Vector3P(0, 0, 10), 0)});
  PilotOutput out = LeaderPilot(preset);
  EXPECT_EQ(out.speedWanted, 0.0f);
  EXPECT_EQ(out.headingWanted, 0.0f);
  EXPECT_EQ(out.secondHeading, 0.0f);
  EXPECT_EQ(driver->GetPathDoneNotices(), 0);

  // The speed value 5 reaches past the end 3 m ahead.
  own->speedValue = 5;
  SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 3), 5.3f)});
  LeaderPilot();
  EXPECT_EQ(driver->GetPathDoneNotices(), 1);
  EXPECT_TRUE(driver->IsPathDone());
  EXPECT_EQ(driver->GetReplanRequests().Size(), 0);

  // Not in brain state 3.
  driver->SetState(BrainBusy);
  LeaderPilot();
  EXPECT_EQ(driver->GetPathDoneNotices(), 1);
}

TEST_F(PilotsTest, LeaderPilotReplansOffThePathAndExtendsIt) {
  // o = max(approach 1, speed value 1) = 1.
  own->speedValue = 1;
  struct Case {
    float cross;
    int32_t age;
    int mode;
    int replans;
  };
  const Case cases[] = {
      {3.0f, 0, DoNotPlan, 1},     // beyond 2 o
      {1.5f, 2500, DoNotPlan, 1},  // beyond 0.8 o on an old path
      {1.5f, 2500, 10, 0},         // planning mode 10 keeps it
      {1.5f, 1000, DoNotPlan, 0},  // a young path
      {0.5f, 2500, DoNotPlan, 0},  // on the path
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cross << " " << c.age << " " << c.mode);
    driver->ClearReplanRequests();
    driver->SetPlanningMode(c.mode);
    SetPath({Point(Vector3P(c.cross, 0, -50), 0), Point(Vector3P(c.cross, 0, 50), 10)}, Now - c.age);
    LeaderPilot();
    EXPECT_EQ(driver->GetReplanRequests().Size(), c.replans);
  }

  // On the path at cost 5: the valid range ending at 3 replans, the
  // extension point 4 extends.
  driver->ClearReplanRequests();
  StraightPath();
  driver->GetPath().SetReplanCosts(4, 0);
  LeaderPilot();
  EXPECT_EQ(driver->pathExtensionRequests, 1);
  EXPECT_EQ(driver->GetReplanRequests().Size(), 0);
  driver->GetPath().SetReplanCosts(0, 3);
  LeaderPilot();
  EXPECT_EQ(driver->GetReplanRequests().Size(), 1);
  EXPECT_EQ(driver->pathExtensionRequests, 1);
  // Neither mark reached.
  driver->GetPath().SetReplanCosts(6, 7);
  LeaderPilot();
  EXPECT_EQ(driver->GetReplanRequests().Size(), 1);
  EXPECT_EQ(driver->pathExtensionRequests, 1);
}

TEST_F(PilotsTest, LeaderPilotEntryStopsForTheUserAndSkipsBrainsThatDoNotDrive) {
  StraightPath();
  PilotOutput preset;
  preset.speedWanted = preset.headingWanted = 0.7f;
  own->SetUserStopped(true);
  PilotOutput out = LeaderPilot(preset);
  EXPECT_EQ(out.speedWanted, 0.0f);
  EXPECT_EQ(out.headingWanted, 0.0f);
  own->SetUserStopped(false);

  for (int bits : {int(DAMove), int(DATeamSwitch)}) {
    driver->SetDisabledAI(bits);
    out = LeaderPilot(preset);
    EXPECT_EQ(out.speedWanted, 0.0f) << bits;
    EXPECT_EQ(out.headingWanted, 0.7f) << "the path pilot did not run";
  }
  driver->SetDisabledAI(DATarget);
  EXPECT_FLOAT_EQ(LeaderPilot(preset).speedWanted, 10.0f);
}

TEST_F(PilotsTest, LeaderPilotWithoutCommanderLogsIt) {
  StraightPath();
  LeaderPilot();
  EXPECT_EQ(lines.Count("log: Pilot, no commander"), 0);
  own->SetCrewBrains(nullptr, driver, nullptr);
  const PilotOutput out = LeaderPilot();
  EXPECT_EQ(lines.Count("log: Pilot, no commander"), 1);
  EXPECT_FLOAT_EQ(out.speedWanted, 10.0f);
}

TEST_F(PilotsTest, AStoppedVehicleSwitchesItsEngineOffAfterTheDeadline) {
  // The brain's limit 0 holds the speed at 0; the path runs straight on.
  driver->SetSpeedLimit(0);
  StraightPath();
  own->SetStopped(true);
  RandomGenerator next = GRandGen;
  const int32_t deadline = Now + 20000 + int32_t(std::lround(20000.0f * next.NextFloat()));
  LeaderPilot();
  ASSERT_TRUE(own->IsEngineOffTimerSet());
  EXPECT_EQ(own->GetEngineOffTime().Ms(), deadline);
  EXPECT_GE(deadline, Now + 20000);
  EXPECT_LE(deadline, Now + 40000);

  Glob().time = deadline - 1;
  LeaderPilot();
  EXPECT_TRUE(own->engineSwitches.empty());
  Glob().time = deadline;
  LeaderPilot();
  ASSERT_EQ(own->engineSwitches.size(), 1u);
  EXPECT_FALSE(own->engineSwitches[0]);
  EXPECT_FALSE(own->IsEngineOffTimerSet());

  // A moving frame clears an armed timer.
  LeaderPilot();
  ASSERT_TRUE(own->IsEngineOffTimerSet());
  own->SetStopped(false);
  LeaderPilot();
  EXPECT_FALSE(own->IsEngineOffTimerSet());
  EXPECT_EQ(own->engineSwitches.size(), 1u);
}

TEST_F(PilotsTest, StopPositionLimitsTheLeadersSpeed) {
  // 15 m/s along the path.
  SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 100), 10)});
  type->SetBrakeDistance(10);
  own->stopPosition = Vector3P(0, 0, 8);
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 15.0f) << "no braking for points";
  // The approach speed at 8 m with brake distance 10: 20 x 8 / 40 = 4.
  own->brakes = true;
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 4.0f);
  own->stopPosition = Vector3P(0, 0, 0.3f);
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 15.0f) << "a stop position near zero";
  // In brain state 3 the speed lies in [-4, 4] in any case.
  own->brakes = false;
  driver->SetState(BrainBusy);
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 4.0f);
}

TEST_F(PilotsTest, ColumnSpeedTowardsTheSubgroupLeader) {
  // The subgroup leader's vehicle 60 m ahead (6 r with r 10) at 5 m/s:
  // c = 0, so the limit is max(5, 2).
  Driven *leader = Vehicle(Vector3P(0, 0, 60), Vector3P(0, 0, 5));
  Subgroup(Unit(leader), {driver});
  StraightPath();
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 5.0f);
  leader->Place(Vector3P(0, 0, 60), Vector3P(0, 0, 1));
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 2.0f) << "at least a tenth of the maximal speed";

  // "formationZ" 0 on both types: no limit, and no NaN.
  Ref<PilotType> flat = new PilotType(0);
  Driven *flatLeader = Vehicle(Vector3P(0, 0, 0.0f), Vector3P(0, 0, 1), flat);
  Ref<Driven> flatOwn = Vehicle(Vector3P(0, 0, 0), Vector3P(0, 0, 0), flat);
  AIUnit *flatDriver = Unit(flatOwn);
  flatOwn->SetCrewBrains(flatDriver, flatDriver, nullptr);
  flatOwn->SetInFormation(false);
  Subgroup(Unit(flatLeader), {flatDriver});
  flatDriver->GetPath() = driver->GetPath();
  PilotOutput out;
  flatOwn->LeaderPilot(out);
  EXPECT_FLOAT_EQ(out.speedWanted, 10.0f);
  EXPECT_FALSE(std::isnan(out.speedWanted));
  flatOwn->SetCrewBrains(nullptr, nullptr, nullptr);

  // Without a subgroup leader the limit is the entity's own.
  driver->SetSubgroup(nullptr);
  own->SetLimitSpeed(7);
  EXPECT_FLOAT_EQ(LeaderPilot().speedWanted, 7.0f);
}

// ---- the formation pilot ----

TEST_F(PilotsTest, OffRoadTheFormationPlaceIsAheadOfTheLeader) {
  // The leader 100 m ahead; the entity's place in the file (the second
  // after the leader) 10 m behind it, wherever the entity stands;
  // look-ahead 2 s.
  own->Place(Vector3P(10, 0, 0));
  own->lookAheadTime = 2;
  struct Case {
    float leaderSpeed, placeZ;
  };
  // 3 m/s lies between 0.1 and half the maximal speed: driven as 10 m/s.
  const Case cases[] = {{3.0f, 110.0f}, {0.05f, 90.1f}, {15.0f, 120.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.leaderSpeed);
    vehicles.resize(1);
    subgroups.clear();
    groups.clear();
    Driven *leader = Vehicle(Vector3P(0, 0, 100), Vector3P(0, 0, c.leaderSpeed));
    Subgroup(Unit(leader), {driver});
    PilotOutput out;
    own->FormationPilot(out);
    EXPECT_NEAR(driver->GetWantedPosition().Z(), c.placeZ, 1e-4f);
    EXPECT_FLOAT_EQ(driver->GetWantedPosition().X(), 0.0f);
  }
}

TEST_F(PilotsTest, OffRoadSpeedToTheFormationPlaceNeedsALookAhead) {
  // At its place in the file, 10 m behind the leader.
  own->Place(Vector3P(0, 0, 90));
  Driven *leader = Vehicle(Vector3P(0, 0, 100), Vector3P(0, 0, 3));
  Subgroup(Unit(leader), {driver});
  PilotOutput out;
  out.formationLimitRequested = true;
  // Look-ahead 2: the place lies 20 m ahead, so at most 20 / 2 + 3.
  own->lookAheadTime = 2;
  EXPECT_FALSE(own->FormationPilot(out)) << "the speed value 0 is not beyond z 20";
  EXPECT_FLOAT_EQ(out.speedWanted, 13.0f);
  // Look-ahead 0: no z / t limit (no infinity), straight at the place.
  own->lookAheadTime = 0;
  own->FormationPilot(out);
  EXPECT_FLOAT_EQ(out.speedWanted, 20.0f);
  EXPECT_TRUE(std::isfinite(out.speedWanted));
  // Without the request no limit either.
  own->lookAheadTime = 2;
  out.formationLimitRequested = false;
  own->FormationPilot(out);
  EXPECT_FLOAT_EQ(out.speedWanted, 20.0f);
}

TEST_F(PilotsTest, InColumnTheLimitedSpeedModeHoldsTheGroupLeader) {
  // In column everywhere; a commander of its own beside the driver. The
  // subgroup leader 60 m ahead at 20 m/s, so neither the spacing nor the
  // leader rule lowers 15 m/s.
  own->formationItself = false;
  AIUnit *commander = Unit(own);
  own->SetCrewBrains(commander, driver, nullptr);
  Driven *leader = Vehicle(Vector3P(0, 0, 60), Vector3P(0, 0, 20));
  AIUnit *leaderUnit = Unit(leader);
  AISubgroup *subgroup = Subgroup(leaderUnit, {commander});
  SetPath({Point(Vector3P(0, 0, -50), 0), Point(Vector3P(0, 0, 100), 10)});
  struct Case {
    int speedMode, planningMode;
    bool groupLeader;
    float speed;
  };
  // max(0.1, 1.1 x 72 x 0.5 / 3.6) = 11.
  const Case cases[] = {{AISubgroup::SpeedLimited, DoNotPlan, true, 11.0f},
                        {AISubgroup::SpeedLimited, FormationPlanned, true, 15.0f},
                        {AISubgroup::SpeedNormal, DoNotPlan, true, 15.0f},
                        {AISubgroup::SpeedLimited, DoNotPlan, false, 15.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.speedMode << " " << c.planningMode << " " << c.groupLeader);
    subgroup->SetSpeedMode(c.speedMode);
    commander->SetPlanningMode(c.planningMode);
    groups.back()->SetLeader(c.groupLeader ? static_cast<AIBrain *>(commander) : leaderUnit);
    // A new group leader makes the subgroup choose again; the vehicle ahead
    // keeps leading it.
    subgroup->SelectLeader(leaderUnit);
    PilotOutput out;
    own->FormationPilot(out);
    EXPECT_FLOAT_EQ(out.speedWanted, c.speed);
    // The driver was asked for a path to the trail of the vehicle ahead.
    EXPECT_EQ(driver->GetPlanningMode(), FormationPlanned);
  }

  // "formationZ" 0 on both types keeps no spacing and gives no NaN.
  Ref<PilotType> flat = new PilotType(0);
  Driven *flatLeader = Vehicle(Vector3P(0, 0, 5), Vector3P(0, 0, 20), flat);
  Driven *flatOwn = Vehicle(Vector3P(0, 0, 0), Vector3P(0, 0, 0), flat);
  flatOwn->formationItself = false;
  flatOwn->SetInFormation(false);
  AIUnit *flatDriver = Unit(flatOwn);
  flatOwn->SetCrewBrains(flatDriver, flatDriver, nullptr);
  Subgroup(Unit(flatLeader), {flatDriver});
  flatDriver->GetPath() = driver->GetPath();
  PilotOutput out;
  flatOwn->FormationPilot(out);
  EXPECT_FLOAT_EQ(out.speedWanted, 15.0f);
}

// ---- move to position ----

TEST_F(PilotsTest, MoveToPositionSetsTheTemporaryLimitAndUpdatesTheWantedPosition) {
  own->speedValue = 4;  // v = 4 x 0.75 = 3
  PilotOutput out;
  own->MoveToPosition(out, Vector3P(0, 0, 50), Vector3P(0, 0, 0), 1e10f, false, nullptr);
  EXPECT_FLOAT_EQ(own->GetTemporarySpeedLimit(), 72 * 0.4166667f);
  EXPECT_NEAR(own->GetTemporarySpeedLimit(), 30.0000019f, 1e-5f);
  EXPECT_EQ(driver->GetWantedPosition().Z(), 50.0f);
  EXPECT_EQ(own->GetLastWantedUpdate().Ms(), Now);

  struct Case {
    float z;
    int32_t sinceUpdate, pathAge;
    int mode;
    bool sent;
  };
  const Case cases[] = {
      {52.0f, 100, 0, DoNotPlan, false},    // 2 m is within v
      {54.0f, 100, 0, DoNotPlan, true},     // 4 m is not
      {52.0f, 500, 2500, DoNotPlan, true},  // old path, 500 ms since the update
      {52.0f, 400, 2500, DoNotPlan, false}, // too soon
      {52.0f, 500, 1500, DoNotPlan, false}, // a young path
      {52.0f, 500, 2500, 10, false},        // planning mode 10
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << c.sinceUpdate << " " << c.pathAge << " " << c.mode);
    // Sent at Now: the update time is Now.
    driver->SetWantedPosition(Vector3P(0, 0, 0), 0, c.mode);
    Glob().time = Now;
    own->MoveToPosition(out, Vector3P(0, 0, 50), Vector3P(0, 0, 0), 1e10f, false, nullptr);
    SetPath({Point(Vector3P(0, 0, 0), 0), Point(Vector3P(0, 0, 100), 10)}, Now + c.sinceUpdate - c.pathAge);
    driver->SetWantedPosition(Vector3P(0, 0, 50), 0, c.mode);
    Glob().time = Now + c.sinceUpdate;
    own->MoveToPosition(out, Vector3P(0, 0, c.z), Vector3P(0, 0, 0), 1e10f, false, nullptr);
    EXPECT_EQ(driver->GetWantedPosition().Z(), c.sent ? c.z : 50.0f);
    EXPECT_EQ(driver->GetPlanningMode(), c.mode);
  }
}

TEST_F(PilotsTest, MoveToPositionReversesToANearPositionBehind) {
  struct Case {
    Vector3P position;
    float heading, speed;
  };
  const float behind = std::atan2(15.0f, -20.0f);
  const Case cases[] = {
      {Vector3P(0, 0, -20), 0.0f, -20.0f},
      {Vector3P(15, 0, -20), behind - Pi, -20.0f},
      {Vector3P(25, 0, -20), std::atan2(25.0f, -20.0f), 20.0f},  // beyond pi/4 of straight behind
      {Vector3P(0, 0, -70), Pi, 20.0f},                           // beyond 60 m
      {Vector3P(0, 0, 20), 0.0f, 20.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.X() << " " << c.position.Z());
    PilotOutput out;
    own->MoveToPosition(out, c.position, Vector3P(0, 0, 0), 1e10f, false, nullptr);
    EXPECT_NEAR(out.headingWanted, c.heading, 1e-5f);
    EXPECT_FLOAT_EQ(out.speedWanted, c.speed);
  }
  EXPECT_NEAR(60.0000038f, 0.8333334f * 72, 1e-5f);
}

TEST_F(PilotsTest, MoveToPositionNearThePointApproachesIt) {
  // Brake distance 10: 10 m away the approach speed is 20 x 10 / 40 = 5,
  // plus 1.3 x the direct-drive member (0).
  type->SetBrakeDistance(10);
  PilotOutput out;
  own->MoveToPosition(out, Vector3P(0, 0, 10), Vector3P(0, 0, 0), 1e10f, false, nullptr);
  EXPECT_EQ(own->GetDirectDriveSpeed(), 0.0f);
  EXPECT_FLOAT_EQ(out.speedWanted, 5.0f);
  own->MoveToPosition(out, Vector3P(0, 0, 100), Vector3P(0, 0, 0), 1e10f, false, nullptr);
  EXPECT_FLOAT_EQ(out.speedWanted, 20.0f) << "beyond the brake range";
}

TEST_F(PilotsTest, MoveToPositionReplansStuckPathsAndStopsTheEngine) {
  own->SetStopped(true);
  struct Case {
    int32_t age;
    int code, flags;
  };
  const Case cases[] = {{4000, -1, 0}, {6000, 1, 256}, {16000, 4, 257}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.age);
    driver->ClearReplanRequests();
    SetPath({Point(Vector3P(0, 0, 0), 0), Point(Vector3P(0, 0, 100), 10)}, Now - c.age);
    PilotOutput out;
    own->MoveToPosition(out, Vector3P(0, 0, 0.01f), Vector3P(0, 0, 0), 1e10f, false, nullptr);
    if (c.code < 0) {
      EXPECT_EQ(driver->GetReplanRequests().Size(), 0);
    } else {
      ASSERT_EQ(driver->GetReplanRequests().Size(), 1);
      EXPECT_EQ(driver->GetReplanRequests()[0].code, c.code);
      EXPECT_EQ(driver->GetReplanRequests()[0].flags, c.flags);
    }
  }
  EXPECT_EQ(own->engineSwitches.size(), 3u);
}

// ---- queries ----

TEST_F(PilotsTest, FarFromFormationWithinTheTypesRange) {
  // In column: the horizontal distance to the subgroup leader's vehicle
  // against clamp(12 x 20, 150, 500) = 240.
  own->formationItself = false;
  Driven *leader = Vehicle(Vector3P(0, 30, 241));
  Subgroup(Unit(leader), {driver});
  EXPECT_TRUE(own->IsFarFromFormation(1));
  EXPECT_FALSE(own->IsFarFromFormation(1.01f));
  leader->Place(Vector3P(0, 0, 239));
  EXPECT_FALSE(own->IsFarFromFormation(1));
  EXPECT_TRUE(own->IsFarFromFormation(0.99f));
  // The subgroup leader itself never is.
  leader->Place(Vector3P(0, 0, 241));
  subgroups.back()->SelectLeader(driver);
  EXPECT_FALSE(own->IsFarFromFormation(1));
  // Without a commanding unit neither.
  own->SetCrewBrains(nullptr, driver, nullptr);
  EXPECT_FALSE(own->IsFarFromFormation(0));
}

TEST_F(PilotsTest, GroupRoadLevelOfTheVehiclesNotAhead) {
  // The subgroup leader's driver on a road, the entity 50 m behind it.
  own->Place(Vector3P(0, 0, 50));
  Driven *leader = Vehicle(Vector3P(0, 0, 100));
  AIUnit *leaderDriver = Unit(leader);
  leader->SetCrewBrains(leaderDriver, leaderDriver, nullptr);
  leaderDriver->SetRoadLevel(1);
  Driven *behind = Vehicle(Vector3P(0, 0, 0));
  AIUnit *behindDriver = Unit(behind);
  behind->SetCrewBrains(behindDriver, behindDriver, nullptr);
  Driven *ahead = Vehicle(Vector3P(0, 0, 80));
  AIUnit *aheadDriver = Unit(ahead);
  ahead->SetCrewBrains(aheadDriver, aheadDriver, nullptr);
  Subgroup(leaderDriver, {driver, behindDriver, aheadDriver});

  EXPECT_EQ(own->GroupRoadLevel(), 1);
  EXPECT_TRUE(own->GroupOnRoad(1));
  EXPECT_FALSE(own->GroupOnRoad(2));
  EXPECT_FALSE(own->KeepsColumn());
  // A main road ahead of the entity does not count; behind it does.
  aheadDriver->SetRoadLevel(2);
  EXPECT_EQ(own->GroupRoadLevel(), 1);
  behindDriver->SetRoadLevel(2);
  EXPECT_EQ(own->GroupRoadLevel(), 2);
  EXPECT_TRUE(own->GroupOnRoad(2));
  EXPECT_TRUE(own->KeepsColumn());
  // A vehicle without a driver does not count.
  behind->SetCrewBrains(behindDriver, nullptr, nullptr);
  EXPECT_EQ(own->GroupRoadLevel(), 1);
  // Not driving in formation by itself: in column on any road.
  own->formationItself = false;
  EXPECT_TRUE(own->KeepsColumn());
  behind->SetCrewBrains(nullptr, nullptr, nullptr);
  ahead->SetCrewBrains(nullptr, nullptr, nullptr);
  leader->SetCrewBrains(nullptr, nullptr, nullptr);
}

TEST_F(PilotsTest, TargetSideAndAnswersOfTheCommandingPerson) {
  own->SetSide(0);
  EXPECT_EQ(own->GetCommandedTargetSide(), 0) << "the entity's own";

  // Another entity as the commanding person gives its side.
  Driven *person = Vehicle(Vector3P(0, 0, 0));
  person->SetSide(1);
  Ref<AIUnit> commander = new AIUnit(person);
  commander->SetInVehicle(own.GetRef());
  own->SetCrewBrains(commander, driver, nullptr);
  EXPECT_EQ(own->GetCommandedTargetSide(), 1);

  // The commanding brain's person is the entity itself.
  Ref<AIUnit> self = new AIUnit(own.GetRef());
  own->SetCrewBrains(self, driver, nullptr);
  EXPECT_EQ(own->GetCommandedTargetSide(), 0);
  self->SetCaptive(true);
  EXPECT_EQ(own->GetCommandedTargetSide(), 3);
  self->SetCaptive(false);
  // Below the game's experience limit: the enemy of all.
  self->SetExperience(-200);
  EXPECT_FALSE(own->IsBelowExperienceLimit()) << "no limit set";
  const float previous = GetExperienceLimit();
  SetExperienceLimit(-100);
  EXPECT_TRUE(own->IsBelowExperienceLimit());
  EXPECT_EQ(own->GetCommandedTargetSide(), 5);
  self->SetExperience(-100);
  EXPECT_EQ(own->GetCommandedTargetSide(), 0);
  SetExperienceLimit(previous);
  own->SetCrewBrains(nullptr, driver, nullptr);
  EXPECT_FALSE(own->IsBelowExperienceLimit());
  EXPECT_EQ(own->CommanderValue(), 0.0f);
  EXPECT_FALSE(own->CommanderTest());
}

} // namespace pilottest

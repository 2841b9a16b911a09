// The man's cover: the phases and counters, taking and releasing a cover,
// the exposure and movement queries, the body heading in a cover, the
// steering near it and the holding of its hiding or peeking point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Paths/suppressMap.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "tests/El/Evaluator/lineCapture.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace mancovertest {

constexpr float Pi = 3.14159265f;
// Allowed difference for computed angles, speeds and offsets. Values the code stores unchanged or
// sets to exactly 0 are compared with EXPECT_EQ instead.
constexpr float Tolerance = 1e-5f;

// A unit vector in the ground plane. Heading 0 points along +z and a positive heading turns
// towards +x, so Pi / 2 gives (1, 0, 0).
Vector3P HeadingVector(float heading) { return Vector3P(std::sin(heading), 0, std::cos(heading)); }

// A cover whose frame stands at the origin facing the heading, with the
// free area and the cover position given.
Ref<CoverVars> MakeCover(int type, float left, float right, float back, const Vector3P &pos = Vector3P(0, 0, 0),
                         float heading = 0) {
  // The entry point is not set here; a test whose result depends on _entry writes it after the
  // call.
  Ref<CoverVars> cover = new CoverVars;
  cover->_type = type;
  Matrix3P orientation;
  orientation.SetDirectionAndUp(HeadingVector(heading), Vector3P(0, 1, 0));
  // The frame stays at the world origin whatever pos is; pos only fills _pos. With heading 0 the
  // frame's axes are the world's, so a test can read x as aside and z as ahead without converting.
  // The free area lies behind the frame, at negative z.
  cover->_coverPos = Matrix4P(orientation, Vector3P(0, 0, 0));
  cover->_areaFreeLeft = left;
  cover->_areaFreeRight = right;
  cover->_areaFreeBack = back;
  cover->_pos = pos;
  return cover;
}

// One man of the type "CoverMan" with its unit, on a landscape that has a suppression cache. Many
// tests write the man's cover members directly, to put him in a phase without playing the way into
// it, and then check both the man and the unit, because taking and leaving a cover changes both.
class ManCoverTest : public movecmdtest::ManMoveCommandsTest {
protected:
  void SetUp() override {
    ManMoveCommandsTest::SetUp();
    // The landscape is made after the base set-up because it is built on the fixture's world, and
    // it is put into GLandscape before the man is made and placed.
    land = std::make_unique<Landscape>(GEngine, &world, true);
    GLandscape = land.get();
    ASSERT_TRUE(land->SetDimensions(16, 16, 16, 16, Landscape::DefaultLandGrid));
    if (!land->GetSuppressCache()) land->CreateAICaches();
    ASSERT_NE(land->GetSuppressCache(), nullptr);
    coverType = Load("CoverMan");
    // The expected body headings are worked out from this limit: 0.9 x Pi / 4 = 0.7069 is the gun
    // turn they use. Another value in the type would shift them, so the set-up stops here first.
    ASSERT_NEAR(coverType->GetMaxGunTurnAI(), Pi / 4, Tolerance);
    man = new Man(coverType, true);
    Place(*man, "A");
    unit = new AIUnit(man);
    // The link runs both ways: the unit is built on the man, and the man is given the unit as his
    // brain.
    man->SetBrain(unit);
  }
  void TearDown() override {
    // IsExposed makes the man the world's player; the world must let go of him before he is
    // released.
    world.SetPlayerOn(nullptr);
    world.SetPlayerManual(false);
    // The brains are detached while men and units are both still alive, before any of the
    // references is dropped.
    if (man) man->SetBrain(nullptr);
    if (otherMan) otherMan->SetBrain(nullptr);
    group = nullptr;
    other = nullptr;
    otherMan = nullptr;
    unit = nullptr;
    man = nullptr;
    coverType = nullptr;
    // Men, units and group are gone by now. The global pointer is cleared before the landscape is
    // destroyed, so that nothing can reach it through GLandscape afterwards.
    GLandscape = nullptr;
    land.reset();
    ManMoveCommandsTest::TearDown();
  }
  // The unit's path through the points.
  void SetPath(std::initializer_list<Vector3P> points) {
    // The old points are dropped first, so a test can call this for each case. The number of
    // points matters as well as their places: ReleaseCover and IsNearCoverPosition treat a path of
    // one point differently from one of two.
    Path &path = unit->GetPath();
    path.Clear();
    for (const Vector3P &point : points) {
      OperInfoResult item;
      item._pos = point;
      path.Add(item);
    }
  }
  // The unit in a group whose subgroup holds it and one more unit.
  void JoinGroupOfTwo() {
    group = new AIGroup;
    otherMan = new Man(coverType, true);
    other = new AIUnit(otherMan);
    otherMan->SetBrain(other);
    // The second unit is there to be told: leaving a cover raises the group's notice count when
    // the subgroup holds somebody else, and not for a unit alone.
    group->AddUnit(unit);
    group->AddUnit(other);
    ASSERT_NE(unit->GetSubgroup(), nullptr);
    ASSERT_EQ(unit->GetSubgroup()->NUnits(), 2);
  }
  // SetUp has asserted that the cache exists, so the pointer can be dereferenced here.
  SuppressCache &Suppression() { return *land->GetSuppressCache(); }

  std::unique_ptr<Landscape> land;
  Ref<ManType> coverType;
  Ref<Man> man, otherMan;
  Ref<AIUnit> unit, other;
  Ref<AIGroup> group;
};

// ---- phases and counters ----

TEST_F(ManCoverTest, LeaveCoverByPhase) {
  // The answer follows from the phase alone, as no cover object is set: -2 when there is none to
  // leave, 0 when this call starts the leaving, 1 when the man is already on his way out.
  struct Case {
    CoverState from;
    int answer;
    CoverState to;
  };
  const Case cases[] = {
      {CoverNo, -2, CoverNo},
      {CoverMovingInDirect, 0, CoverMovingOut},
      {CoverInCover, 0, CoverMovingOut},
      {CoverMovingOut, 1, CoverMovingOut},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(GetCoverStateName(c.from).Data());
    man->_coverState = c.from;
    EXPECT_EQ(man->LeaveCover(), c.answer);
    EXPECT_EQ(man->_coverState, c.to);
  }
}

TEST_F(ManCoverTest, CountersAndQueries) {
  // Two locks and one unlock still hold the man.
  man->LockCover();
  // The locks are counted: 2 - 1 = 1 still holds him, and only the second unlock brings the count
  // back to 0.
  man->LockCover();
  man->UnlockCover();
  EXPECT_FALSE(man->CanLeaveCover());
  man->UnlockCover();
  EXPECT_TRUE(man->CanLeaveCover());

  // The entry is reported once after a cover is taken.
  EXPECT_FALSE(man->CheckCoverEntered());
  // Start from 0, so that the entry reported below is the one TryEnterCover marks.
  man->_coverEntered = 0;
  man->SetPosition(Vector3P(3, 0, 4));
  // Without a cover the answer is the man's own position.
  EXPECT_EQ(man->GetCoverPosition(), Vector3P(3, 0, 4));
  EXPECT_FALSE(man->IsInCover());
  Ref<CoverVars> cover = MakeCover(CoverWall, 1, 1, 1);
  // The entry differs from the man's position, from his ground point and from the cover's _pos, so
  // the answer below can come from nowhere else.
  cover->_entry = Vector3P(7, 0, 8);
  // TryEnterCover judges by the ground point. This one is inside the area: x between -1 and 1, z
  // between -1 and 0.
  man->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  man->TryEnterCover(cover);
  EXPECT_TRUE(man->CheckCoverEntered());
  // Asking uses the report up, so the second call answers false although the man is still in the
  // cover.
  EXPECT_FALSE(man->CheckCoverEntered());
  EXPECT_EQ(man->GetCoverPosition(), Vector3P(7, 0, 8));
  EXPECT_TRUE(man->IsInCover());

  // Open cover counts as cover.
  man->_cover = nullptr;
  man->_inOpenCover = true;
  EXPECT_TRUE(man->IsInCover());
}

TEST_F(ManCoverTest, NamesAndOffsets) {
  EXPECT_STREQ(GetCoverStateName(CoverMovingInDirect).Data(), "MovingInDirect");
  EXPECT_STREQ(GetCoverTypeName(CoverLeftCornerLow).Data(), "LeftCornerLow");
  // 4 and 10 are the first values past the states and the types; they give an empty name.
  EXPECT_TRUE(GetCoverStateName(4).IsEmpty());
  EXPECT_TRUE(GetCoverTypeName(10).IsEmpty());
  // Side offsets are taken off along the frame's aside, so a negative one moves the point towards
  // +x. For the high left corner, -0.05 puts the peeking point of a cover at x = 0.5 at 0.55, the
  // goal used in LeaningOutAtCorners.
  EXPECT_FLOAT_EQ(GetCoverOffsets(CoverRightCornerLow).sidePeeking, -0.1f);
  EXPECT_FLOAT_EQ(GetCoverOffsets(CoverLeftCornerHigh).sidePeeking, -0.05f);
  EXPECT_FLOAT_EQ(GetCoverOffsets(CoverWall).border, 0.8f);
  // A value outside the types reads the row of no cover, never past the table.
  for (int type : {-1, int(NCoverTypes), 1000}) {
    EXPECT_EQ(GetCoverOffsets(type).back, 0.0f);
    EXPECT_EQ(GetCoverOffsets(type).border, 0.0f);
  }
}

// ---- taking a cover ----

TEST_F(ManCoverTest, TakingACoverInsideItsArea) {
  Ref<CoverVars> cover = MakeCover(CoverRightCornerHigh, 1, 1, 1);
  // Half a metre to the right and half a metre behind the frame, well inside the free area of 1 m
  // each way.
  man->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  man->TryEnterCover(cover);
  EXPECT_EQ(man->_cover.GetRef(), cover.GetRef());
  EXPECT_EQ(man->_coverState, CoverInCover);
  // The unit's flag goes with the man's cover; later offers are refused while it is set.
  EXPECT_TRUE(unit->IsCoverSet());
  EXPECT_EQ(man->_coverEntered, 1);

  // The area's bounds are open: on the left edge, in front of the origin or
  // a metre above, the man is outside (and with no path, nothing happens).
  for (const Vector3P ground : {Vector3P(-1, 0, -0.5f), Vector3P(0.5f, 0, 0), Vector3P(0.5f, 1, -0.5f)}) {
    // A new man and unit for each point, because the first pair now holds the cover and would
    // refuse for that reason. Each of the three points breaks just one bound: x = -1, z = 0 or y =
    // 1.
    Ref<Man> outside = new Man(coverType, true);
    Ref<AIUnit> brain = new AIUnit(outside);
    outside->SetBrain(brain);
    outside->_groundPoint = ground;
    outside->TryEnterCover(cover);
    EXPECT_EQ(outside->_cover.GetRef(), nullptr);
    EXPECT_FALSE(brain->IsCoverSet());
    outside->SetBrain(nullptr);
  }
}

TEST_F(ManCoverTest, MovingInDirectlyWhenThePathEndsAtTheMan) {
  // g = 50 / 32 = 1.5625 m; the entry may lie g x sqrt 2 = 2.21 m away.
  struct Case {
    // The man's ground point is (0, 0, 5). A path end at z = 6.5 is 1.5 m away and within g; one
    // at z = 7 is 2 m away and stops the taking. An entry at z = 8 is 3 m away, past 2.21 m: that
    // is logged, but the cover is taken all the same.
    const char *name;
    Vector3P pathEnd, entry;
    bool coverSet;
    bool taken;
    bool reported;
  };
  const Case cases[] = {
      {"end at the man, entry near", {0, 0, 6.5f}, {0, 0, 6}, false, true, false},
      {"entry 3 m away", {0, 0, 6.5f}, {0, 0, 8}, false, true, true},
      {"end 2 m away", {0, 0, 7}, {0, 0, 5}, false, false, false},
      {"the unit holds a cover already", {0, 0, 5}, {0, 0, 5}, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The man and his unit serve all the cases, so what the last taking wrote is undone first.
    man->_cover = nullptr;
    man->_coverState = CoverNo;
    man->_coverEntered = 0;
    unit->SetCoverSet(c.coverSet);
    // z = 5 lies in front of the frame and outside the free area, so the cover cannot be taken as
    // one he already stands in; only the way along the path remains.
    man->_groundPoint = Vector3P(0, 0, 5);
    SetPath({Vector3P(0, 0, 0), c.pathEnd});
    Ref<CoverVars> cover = MakeCover(CoverWall, 1, 1, 1);
    cover->_entry = c.entry;
    // A new capture for each case, so a line logged by an earlier one cannot satisfy this check.
    evaluatortests::LineCapture lines;
    man->TryEnterCover(cover);
    EXPECT_EQ(man->_cover.GetRef() == cover.GetRef(), c.taken);
    // Taken along the path, the man starts in MovingInDirect, not InCover, and the entry is marked
    // in both ways of taking.
    EXPECT_EQ(man->_coverState, c.taken ? CoverMovingInDirect : CoverNo);
    EXPECT_EQ(man->_coverEntered, c.taken ? 1 : 0);
    const std::string expected = std::string(man->GetDebugName().Data()) + ": moving in direct condition failed, dist 3";
    EXPECT_EQ(lines.Logged(expected), c.reported) << (lines.lines.empty() ? "" : lines.lines[0]);
  }
}

TEST_F(ManCoverTest, NoCoverIsTakenInsideOrLeavingOne) {
  Ref<CoverVars> held = MakeCover(CoverWall, 1, 1, 1);
  Ref<CoverVars> offered = MakeCover(CoverEdgeLow, 1, 1, 1);
  // The point is inside the offered area, so the phase is the reason for the refusal.
  man->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  for (CoverState state : {CoverInCover, CoverMovingOut}) {
    man->_cover = held;
    man->_coverState = state;
    man->TryEnterCover(offered);
    EXPECT_EQ(man->_cover.GetRef(), held.GetRef());
    EXPECT_EQ(man->_coverState, state);
    // The held cover was written straight into the man, which leaves the unit's flag clear; a
    // refused offer must not set it.
    EXPECT_FALSE(unit->IsCoverSet());
  }
}

TEST_F(ManCoverTest, AFrameWithoutInverseIsNeverTaken) {
  // A cover loaded without "coverPos" has the zero frame; data can give
  // flat or non-finite axes. The ground point would be inside every one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The zero frame, one with two equal axes (determinant 0) and one with a NaN in an axis. None
  // can take a world point into the cover's own coordinates.
  const Matrix4P frames[] = {
      MZero,
      Matrix4P(Matrix3P(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(1, 0, 0)), Vector3P(0, 0, 0)),
      Matrix4P(Matrix3P(Vector3P(nan, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)), Vector3P(0, 0, 0)),
  };
  // The path ends exactly at the man, so the direct way in is open too; the refusal has to come
  // from the frame.
  SetPath({Vector3P(0, 0, 0), Vector3P(0.5f, 0, -0.5f)});
  man->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  for (const Matrix4P &frame : frames) {
    Ref<CoverVars> cover = MakeCover(CoverWall, 1, 1, 1);
    cover->_coverPos = frame;
    man->TryEnterCover(cover);
    EXPECT_EQ(man->_cover.GetRef(), nullptr);
    EXPECT_EQ(man->_coverState, CoverNo);
    EXPECT_FALSE(unit->IsCoverSet());
    // Steering in such a cover stands still and does not turn.
    Man::CoverSteering out;
    // 5 is no result of the steering, so the zeros below show that every speed was written and not
    // just left alone.
    out.forward = out.side = out.turn = 5;
    man->SteerNearCover(*cover, Vector3P(1, 0, 2), Vector3P(0, 0, 1), out);
    EXPECT_EQ(out.forward, 0.0f);
    EXPECT_EQ(out.side, 0.0f);
    EXPECT_EQ(out.turn, 0.0f);
    out.forward = out.side = out.turn = 5;
    man->HoldCover(*cover, Vector3P(0, 0, 1), out);
    EXPECT_EQ(out.forward, 0.0f);
    EXPECT_EQ(out.side, 0.0f);
    EXPECT_EQ(out.turn, 0.0f);
  }
}

// ---- releasing a cover ----

TEST_F(ManCoverTest, ReleaseCover) {
  JoinGroupOfTwo();
  // One path point means there is nowhere to go, and nothing changes. With two points, a semaphore
  // of 1 makes the man leave and tells the group once, while 0 keeps him where he is. Leaving a
  // cover keeps the semaphore and answers false, as he still has to move out; leaving open cover
  // is done at once, clears the semaphore and answers true.
  struct Case {
    const char *name;
    int pathPoints;
    bool coverSet;
    bool withCover;
    bool openCover;
    int semaphore;
    bool answer;
    CoverState state;
    int notices;
    int semaphoreAfter;
    bool openAfter;
  };
  const Case cases[] = {
      {"one path point", 1, false, true, false, 1, false, CoverInCover, 0, 1, false},
      {"the unit's cover flag", 2, true, false, false, 0, false, CoverNo, 0, 0, false},
      {"a cover, held", 2, false, true, false, 1, false, CoverMovingOut, 1, 1, false},
      {"a cover, nothing holds", 2, false, true, false, 0, false, CoverInCover, 0, 0, false},
      {"no cover", 2, false, false, false, 0, true, CoverNo, 0, 0, false},
      {"open cover, held", 2, false, false, true, 1, true, CoverNo, 1, 0, false},
      {"open cover, nothing holds", 2, false, false, true, 0, false, CoverNo, 0, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The group counts notices over all the cases, so each one compares the difference.
    const int noticesBefore = group->GetLeaveCoverNotices();
    if (c.pathPoints == 1) SetPath({Vector3P(0, 0, 0)});
    else SetPath({Vector3P(0, 0, 0), Vector3P(0, 0, 10)});
    unit->SetCoverSet(c.coverSet);
    man->_cover = c.withCover ? MakeCover(CoverWall, 1, 1, 1) : nullptr;
    man->_coverState = c.withCover ? CoverInCover : CoverNo;
    man->_inOpenCover = c.openCover;
    // Open cover is marked on the man and on the unit. Both are set here and both are checked
    // after the call, since they have to change together.
    unit->SetOpenCoverEntered(c.openCover);
    man->_leaveCoverSemaphore = c.semaphore;
    EXPECT_EQ(man->ReleaseCover(), c.answer);
    EXPECT_EQ(man->_coverState, c.state);
    EXPECT_EQ(group->GetLeaveCoverNotices() - noticesBefore, c.notices);
    EXPECT_EQ(man->_leaveCoverSemaphore, c.semaphoreAfter);
    EXPECT_EQ(man->_inOpenCover, c.openAfter);
    EXPECT_EQ(unit->IsOpenCoverEntered(), c.openAfter);
  }
}

TEST_F(ManCoverTest, AUnitAloneInItsSubgroupTellsNobody) {
  group = new AIGroup;
  group->AddUnit(unit);
  ASSERT_EQ(unit->GetSubgroup()->NUnits(), 1);
  SetPath({Vector3P(0, 0, 0), Vector3P(0, 0, 10)});
  man->_cover = MakeCover(CoverWall, 1, 1, 1);
  man->_coverState = CoverInCover;
  // The same state as the case "a cover, held" above, which does send a notice; only the size of
  // the subgroup differs.
  man->_leaveCoverSemaphore = 1;
  EXPECT_FALSE(man->ReleaseCover());
  EXPECT_EQ(man->_coverState, CoverMovingOut);
  EXPECT_EQ(group->GetLeaveCoverNotices(), 0);
}

// ---- exposure and movement ----

TEST_F(ManCoverTest, IsExposed) {
  // The player's man: exposed until still for over 2 s.
  world.SetPlayerOn(man);
  world.SetPlayerManual(true);
  // Speed and the time of the last move both count. Standing still since 2.5 s he is covered,
  // since 1.5 s he is not yet, and at 3 m/s he is exposed however old the last move is.
  man->SetSpeed(Vector3P(0, 0, 0));
  man->SetLastMoved(Time(Glob().time - 2500));
  EXPECT_FALSE(man->IsExposed());
  man->SetLastMoved(Time(Glob().time - 1500));
  EXPECT_TRUE(man->IsExposed());
  man->SetLastMoved(Time(Glob().time - 2500));
  man->SetSpeed(Vector3P(0, 0, 3));
  EXPECT_TRUE(man->IsExposed());
  // Another man: covered exactly while in cover.
  world.SetPlayerManual(false);
  // The player's man is unchanged; turning off the manual control is enough to judge him by his
  // cover, like anyone else.
  man->_cover = MakeCover(CoverWall, 1, 1, 1);
  man->_coverState = CoverInCover;
  EXPECT_FALSE(man->IsExposed());
  man->_coverState = CoverMovingInDirect;
  EXPECT_TRUE(man->IsExposed());
  man->_cover = nullptr;
  // The phase without a cover object is not enough.
  man->_coverState = CoverInCover;
  EXPECT_TRUE(man->IsExposed());
}

TEST_F(ManCoverTest, HiddenOnlyInsideItsCover) {
  // Hiding needs both the cover object and the phase InCover. Open cover neither hides him nor
  // spoils the hiding, although IsInCover counts it.
  struct Case {
    bool cover;
    CoverState state;
    bool openCover;
    bool hidden;
  };
  const Case cases[] = {
      {false, CoverNo, false, false},
      {false, CoverInCover, true, false},
      {true, CoverMovingInDirect, false, false},
      {true, CoverInCover, false, true},
      {true, CoverInCover, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(GetCoverStateName(c.state).Data());
    man->_cover = c.cover ? MakeCover(CoverWall, 1, 1, 1) : nullptr;
    man->_coverState = c.state;
    man->_inOpenCover = c.openCover;
    EXPECT_EQ(man->IsHidden(), c.hidden);
  }
  man->_cover = nullptr;
  man->_inOpenCover = false;
  // The move the scripts see is the body's current one.
  EXPECT_FALSE(man->GetCurrentMoveName().IsEmpty());
  EXPECT_STREQ(man->GetCurrentMoveName().Data(), man->NetworkMoveName().Data());
}

TEST_F(ManCoverTest, IsFreeToMove) {
  EXPECT_TRUE(man->IsFreeToMove());
  // The unit is still looking for a cover and has none set, so the man waits for the result.
  unit->SetCoverSearch(true, Vector3P(0, 0, 0));
  EXPECT_FALSE(man->IsFreeToMove());
  unit->SetCoverSet(true);
  EXPECT_TRUE(man->IsFreeToMove()) << "the pending search matters only without a cover";
  // The search is ended as well, so the answers below depend on the man's own cover.
  unit->SetCoverSet(false);
  unit->SetCoverSearch(false, Vector3P(0, 0, 0));
  man->_cover = MakeCover(CoverWall, 1, 1, 1);
  EXPECT_FALSE(man->IsFreeToMove());
  // With the semaphore above 0 he may move although the cover object is still there; back at 0,
  // open cover holds him just as a cover does.
  man->_leaveCoverSemaphore = 1;
  EXPECT_TRUE(man->IsFreeToMove());
  man->_cover = nullptr;
  man->_inOpenCover = true;
  man->_leaveCoverSemaphore = 0;
  EXPECT_FALSE(man->IsFreeToMove());
}

TEST_F(ManCoverTest, IsNearCoverPosition) {
  // The cover's _pos is 10 m from its frame on each axis, which shows that the distance is
  // measured to _pos. The two points are 1.4 m and 1.6 m away, on either side of 50 / 32 = 1.5625
  // m.
  man->_cover = MakeCover(CoverWall, 1, 1, 1, Vector3P(10, 0, 10));
  EXPECT_TRUE(man->IsNearCoverPosition(Vector3P(11.4f, 0, 10)));
  EXPECT_FALSE(man->IsNearCoverPosition(Vector3P(11.6f, 0, 10)));
  // A pending search's cover point counts while the unit has a path.
  man->_cover = nullptr;
  unit->SetCoverSearch(true, Vector3P(0, 0, 20));
  // A single point is not a path yet, so the same place that counts two lines below does not count
  // here.
  SetPath({Vector3P(0, 0, 0)});
  EXPECT_FALSE(man->IsNearCoverPosition(Vector3P(0, 0, 21.4f)));
  SetPath({Vector3P(0, 0, 0), Vector3P(0, 0, 20)});
  EXPECT_TRUE(man->IsNearCoverPosition(Vector3P(0, 0, 21.4f)));
  EXPECT_FALSE(man->IsNearCoverPosition(Vector3P(0, 0, 21.6f)));
  unit->SetCoverSearch(false, Vector3P(0, 0, 20));
  EXPECT_FALSE(man->IsNearCoverPosition(Vector3P(0, 0, 21.4f)));
}

// ---- the body heading ----

TEST_F(ManCoverTest, BodyHeadingOfWallsAndEdges) {
  // At an edge the body takes the wanted heading. At a wall it keeps its back to the cover: a
  // wanted heading within 90 degrees of the cover's is mirrored to the far side, so 30 becomes 180
  // - 30 = 150 degrees (2.618) and -30 becomes -150, while 100 stays 100. A wanted vector only 0.3
  // long gives the cover's own heading, and the cover heading is then not written.
  struct Case {
    const char *name;
    int type;
    float phi;
    Vector3P wanted;
    float heading;
    float coverHeading;
  };
  const float deg = Pi / 180;
  const Case cases[] = {
      {"short wanted vector", CoverWall, 0.3f, Vector3P(0.3f, 0, 0), 0.3f, 99},
      {"edge", CoverEdgeMiddle, 0, HeadingVector(0.5f), 0.5f, 0},
      {"edge turned", CoverEdgeLow, 0.3f, HeadingVector(-1.0f), -1.0f, 0.3f},
      {"wall 30", CoverWall, 0, HeadingVector(30 * deg), 2.6179938f, 0},
      {"wall -30", CoverWall, 0, HeadingVector(-30 * deg), -2.6179938f, 0},
      {"wall 30 turned", CoverWall, 0.3f, HeadingVector(0.3f + 30 * deg), 0.3f + 2.6179938f, 0.3f},
      {"wall 100", CoverWall, 0, HeadingVector(100 * deg), 1.7453293f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<CoverVars> cover = MakeCover(c.type, 1, 1, 1, Vector3P(0, 0, 0), c.phi);
    // 99 is no possible result; finding it afterwards means that the output was not written.
    float coverHeading = 99, lean = 99;
    EXPECT_NEAR(man->CoverBodyHeading(*cover, c.wanted, coverHeading, lean), c.heading, Tolerance);
    EXPECT_NEAR(coverHeading, c.coverHeading, Tolerance);
    EXPECT_EQ(lean, 99.0f) << "walls and edges write no lean";
  }
}

TEST_F(ManCoverTest, BodyHeadingAtCorners) {
  // Right corners, cover heading 0, gun limit 0.9 x 45 degrees; wanted
  // headings relative to the cover. Left corners mirror every case.
  struct Case {
    const char *name;
    float wanted;
    float manHeading;
    float body;
    float lean;
  };
  // Marks the case whose lean is not checked.
  const float nolean = 99;
  // The body range is -0.4 pi to -0.1 pi with its middle at -0.25 pi; its central fifth reaches
  // 0.03 pi to each side, so u = 0.05 pi is outside it. The leans fit a fall from 1 at 0.25 pi to
  // 0 at 0.4 pi: for a body at 0.8966 that is 1 - (0.8966 - 0.7854) / 0.4712 = 0.764.
  const Case cases[] = {
      {"ahead", 0, 0, 0, 1},
      // beyond the upper limit: r = 1.2 - InterpolateClamped(...) = 0.89662
      {"beyond the gun's turn", 1.2f, 0, 0.8966212f, 0.7639774f},
      // r = -0.2 pi, u = 0.05 pi past the central fifth: the range's end
      {"towards the corner", -0.2f * Pi, 0, -0.1f * Pi, 1},
      // u = 0 in the central fifth: the side the man faces decides
      {"middle, facing ahead", -0.25f * Pi, 0, -0.1f * Pi, 1},
      {"middle, facing the corner", -0.25f * Pi, -1.2f, -0.4f * Pi, nolean},
      // beyond the body range: r itself, lean back by |r + pi/2|
      {"80 degrees right", -1.3962634f, 0, -1.3962634f, -1},
      {"far back", -2.6f, 0, -2.6f, -0.4826287f},
  };
  for (const int side : {1, -1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (side > 0 ? " right" : " left"));
      const int type = side > 0 ? CoverRightCornerMiddle : CoverLeftCornerHigh;
      Ref<CoverVars> cover = MakeCover(type, 1, 1, 1);
      // Set for each case because the man's present heading decides the cases in the middle. It is
      // mirrored with the side, like the wanted heading.
      man->SetOrient(HeadingVector(side * c.manHeading), Vector3P(0, 1, 0));
      float coverHeading = 99, lean = 99;
      const float body = man->CoverBodyHeading(*cover, HeadingVector(side * c.wanted), coverHeading, lean);
      EXPECT_NEAR(body, side * c.body, Tolerance);
      // At a corner the cover heading comes out equal to the body heading, unlike at walls and
      // edges, where it is the heading of the frame.
      EXPECT_NEAR(coverHeading, side * c.body, Tolerance);
      // The lean is not multiplied by the side: it is measured relative to the corner, and the
      // same value is expected left and right.
      if (c.lean != nolean) { EXPECT_NEAR(lean, c.lean, Tolerance); }
    }
  }
}

TEST_F(ManCoverTest, BodyHeadingWithoutCornerType) {
  // No type: the gun turns within +-0.9 x 45 degrees, the body range is
  // [-0.4 pi, 0.4 pi]; within the limits the body faces the middle side
  // it already faces.
  Ref<CoverVars> cover = MakeCover(CoverNone, 1, 1, 1);
  float coverHeading = 0, lean = 0;
  EXPECT_NEAR(man->CoverBodyHeading(*cover, HeadingVector(0.3f), coverHeading, lean), 0.4f * Pi, Tolerance);
  man->SetOrient(HeadingVector(-0.5f), Vector3P(0, 1, 0));
  EXPECT_NEAR(man->CoverBodyHeading(*cover, HeadingVector(0.3f), coverHeading, lean), -0.4f * Pi, Tolerance);
  // Far beyond: the excess itself.
  EXPECT_NEAR(man->CoverBodyHeading(*cover, HeadingVector(2.5f), coverHeading, lean), 2.5f, Tolerance);
}

// ---- steering near a cover ----

TEST_F(ManCoverTest, SteerNearCover) {
  Ref<CoverVars> edge = MakeCover(CoverEdgeMiddle, 1, 1, 1);
  // Each metre ahead gives 1.5 of forward speed, kept between -1.2 and 3.5; each metre aside gives
  // 1, kept within 1.2 either way. So (1, 0, 2) gives 3.0 and 1.0, and 4 m ahead would be 6 but is
  // capped at 3.5. A few centimetres count as arrived. A turn of 100 degrees is made standing
  // still, one of 0.2 while walking.
  struct Case {
    const char *name;
    float wantedHeading;
    Vector3P target;
    float forward, side, turn;
  };
  const Case cases[] = {
      {"a turn of 100 degrees", 1.7453293f, Vector3P(1, 0, 2), 0, 0, 1.7453293f},
      {"ahead and aside", 0, Vector3P(1, 0, 2), 3.0f, 1.0f, 0},
      {"capped", 0.2f, Vector3P(-3, 0, 4), 3.5f, -1.2f, 0.2f},
      {"backwards capped", 0, Vector3P(0, 0, -2), -1.2f, 0, 0},
      {"almost there", 0, Vector3P(0.03f, 0, 0.02f), 0, 0, 0},
  };
  man->_coverState = CoverMovingInDirect;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Man::CoverSteering out;
    out.forward = out.side = 9;
    man->SteerNearCover(*edge, c.target, HeadingVector(c.wantedHeading), out);
    EXPECT_NEAR(out.forward, c.forward, Tolerance);
    EXPECT_NEAR(out.side, c.side, Tolerance);
    EXPECT_NEAR(out.turn, c.turn, Tolerance);
    EXPECT_FALSE(out.flag);
  }
}

TEST_F(ManCoverTest, SteeringOutOfTheCoverAreaIsLogged) {
  // m = 50 / 32 = 1.5625 beyond each side of the free area.
  Ref<CoverVars> edge = MakeCover(CoverEdgeMiddle, 1, 2, 1);
  // The phase's name ends the logged line, so it has to be the one the cases spell out.
  man->_coverState = CoverMovingOut;
  struct Case {
    Vector3P target;
    const char *line;
  };
  const Case cases[] = {
      {Vector3P(1, 0, 2), ": Out of cover area (1.00,2.00), MovingOut"},
      {Vector3P(-2.6f, 0, -1), ": Out of cover area (-2.60,-1.00), MovingOut"},
      {Vector3P(3.6f, 0, -1), ": Out of cover area (3.60,-1.00), MovingOut"},
      {Vector3P(0, 0, -2.6f), ": Out of cover area (0.00,-2.60), MovingOut"},
      {Vector3P(3.5f, 0, 1.5f), nullptr},
      {Vector3P(-2.5f, 0, -2.5f), nullptr},
  };
  for (const Case &c : cases) {
    evaluatortests::LineCapture lines;
    Man::CoverSteering out;
    man->SteerNearCover(*edge, c.target, HeadingVector(0), out);
    if (c.line) {
      EXPECT_TRUE(lines.Logged(std::string(man->GetDebugName().Data()) + c.line))
          << (lines.lines.empty() ? "no line" : lines.lines[0]);
    } else {
      EXPECT_FALSE(lines.Logged("Out of cover area")) << (lines.lines.empty() ? "" : lines.lines[0]);
    }
  }
}

// ---- holding the cover ----

// A right corner at the origin facing +z with its cover position at
// (0.5, 0, 0): hidden the man stands at (0.25, 0, -1), peeking at
// (0.3, 0, -1). The man stands at (0, 0, -1.5), so the goal lies 0.5 m
// ahead and its side offset is the side speed.
class ManHoldCoverTest : public ManCoverTest {
protected:
  void SetUp() override {
    ManCoverTest::SetUp();
    man->SetPosition(Vector3P(0, 0, -1.5f));
    // Fatigue adds to the exposure and shortens the peeking; at 0 it has no part in the tests that
    // do not set it.
    man->_tired = 0;
  }
  Man::CoverSteering Hold(int type, const Vector3P &pos = Vector3P(0.5f, 0, 0), float left = 2, float right = 2,
                          float back = 3) {
    // A new cover for each call, facing along heading 0 like the wanted direction, so at the
    // corners and edges the man has nothing to turn and the speeds show the goal directly.
    Ref<CoverVars> cover = MakeCover(type, left, right, back, pos);
    Man::CoverSteering out;
    man->HoldCover(*cover, HeadingVector(0), out);
    return out;
  }
  // The clock at a second of the unit's 15 s peek period.
  static void AtSecondOfPeriod(float seconds) { Glob().time = 15000 * 100 + int32_t(seconds * 1000); }
};

TEST_F(ManHoldCoverTest, GoalsHiddenAndPeeking) {
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireYes);
  AtSecondOfPeriod(1);
  Man::CoverSteering out = Hold(CoverRightCornerHigh);
  // 0.5 m ahead x 1.5 = 0.75. Hidden and peeking points are equally far back, so only the side
  // speed tells them apart.
  EXPECT_NEAR(out.forward, 0.75f, Tolerance);
  EXPECT_NEAR(out.side, 0.3f, Tolerance) << "peeking: pos - 1.0 D - 0.2 A";
  EXPECT_FALSE(out.flag);
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireNo);
  out = Hold(CoverRightCornerHigh);
  EXPECT_NEAR(out.forward, 0.75f, Tolerance);
  EXPECT_NEAR(out.side, 0.25f, Tolerance) << "hidden: pos - 1.0 D - 0.25 A";
  // A low corner stands 1.3 m back: 0.2 m ahead of the man.
  out = Hold(CoverRightCornerLow);
  // 0.2 m x 1.5 = 0.3. The low corner also hides further aside: 0.5 - 0.3 = 0.2.
  EXPECT_NEAR(out.forward, 0.3f, Tolerance);
  EXPECT_NEAR(out.side, 0.2f, Tolerance);
}

TEST_F(ManHoldCoverTest, ExposureDecidesThePeekShare) {
  // 650 and _tired 0.2: exposure 0.5 + 0.26 = 0.76, share 0.24, so the man
  // peeks for the first 3.6 s of each 15 s; halved (1.8 s) in mode Auto.
  struct Case {
    float suppression;
    EntityAIFull::SuppressiveFire mode;
    float second;
    bool peeks;
  };
  const Case cases[] = {
      {650, EntityAIFull::SuppressiveFireYes, 3.5f, true},
      {650, EntityAIFull::SuppressiveFireYes, 3.7f, false},
      {650, EntityAIFull::SuppressiveFireAuto, 1.7f, true},
      {650, EntityAIFull::SuppressiveFireAuto, 1.9f, false},
      {1200, EntityAIFull::SuppressiveFireYes, 0, false},
      // below 300 only the fatigue: share 1 - 0.26, 11.1 s
      {200, EntityAIFull::SuppressiveFireYes, 11.0f, true},
      {200, EntityAIFull::SuppressiveFireYes, 11.2f, false},
      {0, EntityAIFull::SuppressiveFireNo, 0, false},
  };
  man->_tired = 0.2f;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.suppression) + " mode " + std::to_string(int(c.mode)) + " at " +
                 std::to_string(c.second));
    Suppression().SetSuppressionAt(c.suppression);
    man->SetSuppressiveFire(c.mode);
    AtSecondOfPeriod(c.second);
    // The side speed equals the goal's x: 0.3 is the peeking point and 0.25 the hidden one.
    EXPECT_NEAR(Hold(CoverRightCornerHigh).side, c.peeks ? 0.3f : 0.25f, Tolerance);
  }
}

TEST_F(ManHoldCoverTest, NarrowAreasReportAndTakeTheUpperBound) {
  // Without suppressive fire the hidden point is the goal at any time, so the clock need not be
  // set.
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireNo);
  {
    // x in [0.3 - 0.2, 0.2 - 0.3]: the upper bound -0.1.
    evaluatortests::LineCapture lines;
    Man::CoverSteering out = Hold(CoverRightCornerHigh, Vector3P(0.5f, 0, 0), 0.2f, 0.2f, 3);
    // The bounds have crossed (0.1 above -0.1), and the upper one wins over the goal at 0.25.
    EXPECT_NEAR(out.side, -0.1f, Tolerance);
    EXPECT_TRUE(lines.Logged("lib/soldierOld("));
    EXPECT_TRUE(lines.Logged("-cover->_areaFreeLeft+xBorder<=+cover->_areaFreeRight-xBorder"));
    // Each axis is checked for itself; the depth of 3 m is enough and is not reported.
    EXPECT_FALSE(lines.Logged("_areaFreeBack"));
  }
  {
    // z in [0.3 - 0.5, -0.5]: the upper bound -0.5, 1 m ahead of the man.
    evaluatortests::LineCapture lines;
    Man::CoverSteering out = Hold(CoverRightCornerHigh, Vector3P(0.5f, 0, 0), 2, 2, 0.5f);
    // From z = -1.5 to -0.5 is 1 m, and 1 x 1.5 = 1.5.
    EXPECT_NEAR(out.forward, 1.5f, Tolerance);
    EXPECT_TRUE(lines.Logged("-cover->_areaFreeBack+zBorderBack<=+0-zBorderFront"));
    EXPECT_FALSE(lines.Logged("_areaFreeLeft"));
  }
  {
    // Within the area the goal is only moved in: a low edge's border 0.8
    // keeps x at most 1.8 - 0.8.
    evaluatortests::LineCapture lines;
    Man::CoverSteering out = Hold(CoverEdgeLow, Vector3P(1.3f, 0, 0), 2, 1.8f, 3);
    // The bounds are -2 + 0.8 = -1.2 and 1.8 - 0.8 = 1.0, in the right order, so the goal is moved
    // in from 1.3 without a report.
    EXPECT_NEAR(out.side, 1.0f, Tolerance);
    EXPECT_NEAR(out.forward, 0.3f, Tolerance);
    EXPECT_TRUE(lines.lines.empty());
  }
}

TEST_F(ManHoldCoverTest, MiddleCoversLimitTheSideSpeedNearby) {
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireNo);
  // One metre to the left of the usual place, so the goal is far enough aside to reach the limit:
  // for the high right corner 0.25 + 1 = 1.25 m, over 1.2. The middle types then show half of that
  // limit, 0.6.
  man->SetPosition(Vector3P(-1, 0, -1.5f));
  struct Case {
    int type;
    float side;
  };
  const Case cases[] = {{CoverRightCornerMiddle, 0.6f}, {CoverLeftCornerMiddle, 0.6f}, {CoverEdgeMiddle, 0.6f},
                        {CoverRightCornerHigh, 1.2f}, {CoverEdgeLow, 1.2f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(GetCoverTypeName(c.type).Data());
    EXPECT_NEAR(Hold(c.type).side, c.side, Tolerance);
  }
  // Farther than 5 m the full side speed.
  man->SetPosition(Vector3P(-1, 0, -6.5f));
  EXPECT_NEAR(Hold(CoverRightCornerMiddle).side, 1.2f, Tolerance);
}

TEST_F(ManHoldCoverTest, AtTheGoalTheManIsInFormation) {
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireNo);
  // Exactly on the hidden point of the high right corner, (0.5 - 0.25, 0, -1).
  man->SetPosition(Vector3P(0.25f, 0, -1));
  // Cleared first, so that the flag found below was set by HoldCover; the second half shows that
  // it stays clear half a metre away.
  man->SetInFormation(false);
  Man::CoverSteering out = Hold(CoverRightCornerHigh);
  EXPECT_EQ(out.forward, 0.0f);
  EXPECT_EQ(out.side, 0.0f);
  EXPECT_TRUE(man->IsInFormation());
  man->SetPosition(Vector3P(0, 0, -1.5f));
  man->SetInFormation(false);
  Hold(CoverRightCornerHigh);
  EXPECT_FALSE(man->IsInFormation());
}

TEST_F(ManHoldCoverTest, AWideTurnStandsStill) {
  Ref<CoverVars> wall = MakeCover(CoverWall, 2, 2, 3, Vector3P(0.5f, 0, 0));
  Man::CoverSteering out;
  man->HoldCover(*wall, HeadingVector(0.3f), out);  // the body turns 180 - 17 degrees
  // The wall mirrors the wanted 0.3 to Pi - 0.3 = 2.84, and the man faces 0, so the whole of it is
  // the turn.
  EXPECT_NEAR(out.turn, Pi - 0.3f, Tolerance);
  EXPECT_EQ(out.forward, 0.0f);
  EXPECT_EQ(out.side, 0.0f);
}

TEST_F(ManHoldCoverTest, LeaningOutAtCorners) {
  struct Case {
    const char *name;
    int type;
    EntityAIFull::SuppressiveFire mode;
    Vector3P manAt;
    bool reloading;
    float lean;
  };
  // A value no case expects from a lean, so finding it again means that HoldCover left the wish
  // alone.
  const float untouched = 0.77f;
  // Peeking at a right corner the goal is (0.3, 0, -1); at a left corner
  // (0.55, 0, -1).
  const Case cases[] = {
      {"0.5 m from the goal", CoverRightCornerHigh, EntityAIFull::SuppressiveFireYes, Vector3P(0.3f, 0, -1.5f), false, 1},
      {"1.5 m from the goal", CoverRightCornerHigh, EntityAIFull::SuppressiveFireYes, Vector3P(0.3f, 0, -2.5f), false, 0.12f},
      {"left corner", CoverLeftCornerHigh, EntityAIFull::SuppressiveFireYes, Vector3P(0.55f, 0, -2.5f), false, -0.12f},
      {"no suppressive fire", CoverRightCornerHigh, EntityAIFull::SuppressiveFireNo, Vector3P(0.3f, 0, -1.5f), false,
       untouched},
      {"reloading", CoverRightCornerHigh, EntityAIFull::SuppressiveFireYes, Vector3P(0.3f, 0, -1.5f), true, untouched},
      {"an edge", CoverEdgeMiddle, EntityAIFull::SuppressiveFireYes, Vector3P(0.5f, 0, -1.5f), false, untouched},
  };
  // Second 1 is inside the peeking time of a rested man who is not under fire, so only what a case
  // changes can stop the leaning.
  AtSecondOfPeriod(1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    man->SetSuppressiveFire(c.mode);
    man->SetPosition(c.manAt);
    // The move queued by the reloading case would otherwise still run in the case after it.
    man->_queuedMoves.Clear();
    if (c.reloading) {
      Ref<ActionContextBase> reload = new ActionContextDefault(2);
      ASSERT_TRUE(man->QueueMoveByName("C", reload.GetRef()));
      // Makes sure that the queued move really counts as action 2 in progress; without that the
      // case would prove nothing about reloading.
      ASSERT_TRUE(man->IsActionInProgress(2));
    }
    man->_leanZRotWanted = untouched;
    Hold(c.type);
    // The lean is full near the goal and small farther off, and its sign gives the side: positive
    // at a right corner, negative at a left one.
    EXPECT_NEAR(man->_leanZRotWanted, c.lean, Tolerance);
  }
}

// ---- the step's take-over ----

TEST_F(ManCoverTest, TheStepTakesOverTheUnitsCover) {
  // A found cover around the man is taken.
  Ref<CoverVars> found = MakeCover(CoverWall, 1, 1, 1);
  unit->SetFoundCover(found);
  // Both offers stand at once, so this also settles their order.
  unit->SetWantsOpenCover(true);
  man->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  man->TakeOverUnitCover();
  EXPECT_EQ(man->_cover.GetRef(), found.GetRef());
  EXPECT_EQ(man->_coverState, CoverInCover);
  EXPECT_FALSE(man->_inOpenCover) << "the found cover goes first";

  // Without a found cover, the wish for open cover.
  Ref<Man> open = new Man(coverType, true);
  Ref<AIUnit> openUnit = new AIUnit(open);
  open->SetBrain(openUnit);
  openUnit->SetWantsOpenCover(true);
  open->TakeOverUnitCover();
  EXPECT_TRUE(open->_inOpenCover);
  EXPECT_EQ(open->_coverEntered, 1);
  EXPECT_TRUE(openUnit->IsOpenCoverEntered());
  // Taken once: the entry is not marked again.
  open->_coverEntered = -1;
  open->TakeOverUnitCover();
  EXPECT_EQ(open->_coverEntered, -1);
  // Once the open cover is taken, a found cover waits.
  openUnit->SetFoundCover(found);
  // He stands inside the found cover's area, where the first man took it at once; here the open
  // cover he holds is what keeps him from it.
  open->_groundPoint = Vector3P(0.5f, 0, -0.5f);
  open->TakeOverUnitCover();
  EXPECT_EQ(open->_cover.GetRef(), nullptr);
  // This pair is local to the test, so TearDown does not detach it.
  open->SetBrain(nullptr);
}

} // namespace mancovertest

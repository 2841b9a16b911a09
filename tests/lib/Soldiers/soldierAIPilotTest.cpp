// The soldier's AI step and the man's AI pilot: who drives the man, the
// speed and turn wishes from the steering, the posture range and its hold,
// and the choice of the built-in action.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace soldierpilottest {

using movecmdtest::ManMoveCommandsTest;

// The steering of the unit gives the speed and the turn the test sets.
class PilotSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // The count tells whether the unit's steering was asked at all. FormationPilot goes through here
  // too, so a count of 0 rules out both ways.
  void LeaderPilot(PilotOutput &out) override {
    out.speedWanted = steerZ;
    out.headingWanted = steerT;
    ++steers;
  }
  bool FormationPilot(PilotOutput &out) override {
    LeaderPilot(out);
    return false;
  }
  // The fire target the test sets stays, unless the man chooses his own.
  void UpdateFireTarget(const TurretContext &context) override {
    // With the flag set the base choice is skipped, and a target put into the weapons state by the
    // test survives the whole AIPilot call.
    if (!keepFireTarget) Soldier::UpdateFireTarget(context);
  }
  bool keepFireTarget = false;
  void MarkDead() { _dead = true; }
  // Whether the man touches the ground matters to the pilot, which stops the walk after a longer
  // fall; tests that expect a speed set the contact first.
  void SetLandContact(bool contact) { _landContact = contact; }
  float steerZ = 5, steerT = 0;
  int steers = 0;
};

class SoldierAIPilotTest : public ManMoveCommandsTest {
protected:
  // The member unit is the brain of the soldier made last with one. Anything to be set on it must
  // be set before the next NewSoldier call, or it lands on another man.
  Ref<PilotSoldier> NewSoldier(bool withUnit = true, const char *move = "A") {
    Ref<PilotSoldier> soldier = new PilotSoldier(pilotType, true);
    Place(*soldier, move);
    if (withUnit) {
      unit = new AIUnit(soldier);
      soldier->SetBrain(unit);
      // Combat mode 3 with no cover or order asks for posture 8, a neutral start for the tests
      // that don't change the mode.
      unit->SetCombatModeMajor(3);
    }
    return soldier;
  }
  Ref<AIUnit> unit;
};

// Fills the wishes with values other than zero, so a test can tell a wish the pilot cleared from
// one it didn't touch.
void Wish(Man &man) {
  man._walkSpeedWantedZ = man._walkSpeedWantedX = man._turnWanted = 1.5f;
  man._directControl = true;
  man._breathHold = 0.5f;
}

TEST_F(SoldierAIPilotTest, WhoDrivesTheMan) {
  // A local AI man: the pilot (and its fire step), then the weapons' step.
  Ref<PilotSoldier> ai = NewSoldier();
  Ref<CoverVars> offered = new CoverVars;
  // The offered position lies half a metre ahead, near enough for a single step to end in
  // CoverInCover and not in the phase of moving in.
  offered->_coverPos = Matrix4P(M3Identity, ai->_groundPoint + Vector3P(0, 0, 0.5f));
  offered->_areaFreeLeft = offered->_areaFreeRight = offered->_areaFreeBack = 1;
  CoverInfo offer;
  offer._payload = offered;
  // The cover is given to the path and not to the man; the step has to fetch it from there itself.
  unit->GetPath().SetCover(offer, false);
  ai->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(ai->steers, 0) << "the man took the cover, and the cover steering drives him";
  EXPECT_EQ(ai->_aiFireSteps, 1);
  EXPECT_EQ(ai->_weaponsFireSteps, 1);
  EXPECT_EQ(ai->_cover.GetRef(), offered.GetRef()) << "a man without cover takes the path's";
  EXPECT_EQ(ai->_coverState, CoverInCover);
  EXPECT_EQ(ai->GetFireState(), FireDone);
  // Held by unit state bit 3: no steering, no wish.
  Ref<PilotSoldier> held = NewSoldier();
  // The flag holds the pilot alone: the wishes are cleared without steering, yet the weapons' step
  // still runs once.
  unit->SetStateFlags(1u << 3);
  Wish(*held);
  held->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(held->steers, 0);
  EXPECT_EQ(held->_walkSpeedWantedZ, 0.0f);
  EXPECT_EQ(held->_turnWanted, 0.0f);
  EXPECT_EQ(held->_weaponsFireSteps, 1);
  // A remote man has his controls cleared.
  Ref<PilotSoldier> remote = NewSoldier();
  // A man who isn't local is not driven here, so leftover wishes, direct control and the held
  // breath must go back to zero and not carry on.
  remote->SetLocal(false);
  Wish(*remote);
  remote->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(remote->steers, 0);
  EXPECT_FALSE(remote->_directControl);
  for (float value : {remote->_walkSpeedWantedZ, remote->_walkSpeedWantedX, remote->_turnWanted, remote->_breathHold})
    EXPECT_EQ(value, 0.0f);
  // A dead man: neither pilot nor fire step.
  Ref<PilotSoldier> dead = NewSoldier();
  dead->MarkDead();
  dead->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(dead->steers, 0);
  EXPECT_EQ(dead->_aiFireSteps, 0);
  EXPECT_EQ(dead->_weaponsFireSteps, 0);
  // The player's person: one control step per world frame.
  Ref<PilotSoldier> player = NewSoldier(false);
  world.SetRealPlayer(player);
  // The two calls that follow share frame 7 and count as one step. Frame 8 then allows the second,
  // so the count rises to 2 after three calls.
  world.SetFrameNumber(7);
  player->SimulateAI(0.02f, SimulationImportance(0));
  player->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(player->_playerControlSteps, 1);
  world.SetFrameNumber(8);
  player->SimulateAI(0.02f, SimulationImportance(0));
  EXPECT_EQ(player->_playerControlSteps, 2);
  EXPECT_EQ(player->_playerHeldSteps, 0);
  EXPECT_EQ(player->steers, 0);
  // The world belongs to the fixture and outlives this local Ref, so the real player is taken back
  // before the man goes.
  world.SetRealPlayer(nullptr);
}

TEST_F(SoldierAIPilotTest, AnExternalMoveOverridesThePilot) {
  Ref<PilotSoldier> soldier = NewSoldier();
  Wish(*soldier);
  // While an external move is set, the pilot ends before the steering is asked and clears the
  // wishes left by Wish.
  soldier->_moves._externalMove = MotionPathItem(Move("D"), nullptr);
  soldier->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_EQ(soldier->steers, 0);
  EXPECT_FALSE(soldier->_directControl);
  EXPECT_EQ(soldier->_walkSpeedWantedZ, 0.0f);
  EXPECT_EQ(soldier->_turnWanted, 0.0f);
  // A queued move becomes the external move first.
  Ref<PilotSoldier> queued = NewSoldier();
  ASSERT_TRUE(queued->QueueMoveByName("C", nullptr));
  // AIPilotHeld alone is enough to move the entry out of the queue, so a man whose pilot is held
  // still gets to his queued moves.
  queued->AIPilotHeld(0.02f, SimulationImportance(0));
  EXPECT_EQ(queued->_moves._externalMove.move, Move("C"));
  EXPECT_EQ(queued->_queuedMoves.Size(), 0);
}

TEST_F(SoldierAIPilotTest, APendingLadderOfABuildingGoneEndsThePilotAfterTheSteering) {
  Ref<PilotSoldier> soldier = NewSoldier();
  Wish(*soldier);
  // The null argument leaves the ladder without its building, so there is nothing to climb. The
  // action must be ticked off all the same, or it would stay pending and end the pilot at each
  // step.
  unit->SetPendingPathAction(new PathActionLadderBottom(0), nullptr);
  soldier->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_EQ(soldier->steers, 1);
  EXPECT_EQ(unit->GetPathActionsStarted(), 1) << "told as for a started action";
  EXPECT_EQ(unit->GetPendingPathAction(), nullptr);
  EXPECT_EQ(soldier->_walkSpeedWantedZ, 1.5f) << "the pilot ended before its wishes";
  // Nothing pending: the pilot runs to its wishes.
  soldier->AIPilot(0.02f, SimulationImportance(0));
  // The pending action was used up by the first call, so the count stays at 1 and the pilot now
  // writes its own speed over the 1.5.
  EXPECT_EQ(unit->GetPathActionsStarted(), 1);
  EXPECT_NE(soldier->_walkSpeedWantedZ, 1.5f);
}

// A cover of the type whose frame stands at the origin, facing the
// heading, with 2 m free to each side and 4 m behind.
Ref<CoverVars> PilotCover(int type, const Vector3P &origin, float heading) {
  Ref<CoverVars> cover = new CoverVars;
  cover->_type = type;
  Matrix3P orientation;
  // Heading 0 looks along +z and a positive heading turns towards +x, the same convention as for
  // the man, so a heading can be compared directly with his turn.
  orientation.SetDirectionAndUp(Vector3P(std::sin(heading), 0, std::cos(heading)), Vector3P(0, 1, 0));
  cover->_coverPos = Matrix4P(orientation, origin);
  cover->_areaFreeLeft = cover->_areaFreeRight = 2;
  cover->_areaFreeBack = 4;
  // Position and entry both start at the cover's own origin; the test for leaving moves the entry
  // elsewhere.
  cover->_pos = origin;
  cover->_entry = origin;
  return cover;
}

TEST_F(SoldierAIPilotTest, TheCoverSteersByItsPhase) {
  // The man stands at the origin facing +z; the unit's steering would give
  // wz 5. The edge's body faces out along the cover's axis.
  struct Case {
    // The expected values can be followed by hand. In cover the hiding point is 3 - 1 = 2 m ahead,
    // and 1.5 x 2 gives 3.0, below the cap of 3.5. A heading of 0.3 gives a turn of 3 x 0.3 = 0.9.
    const char *name;
    CoverState state;
    float heading;
    float wz, wx, turn;
  };
  const Case cases[] = {
      // Moving in: towards the cover position 3 m ahead (1.5 x 3, capped).
      {"moving in", CoverMovingInDirect, 0, 3.5f, 0.5f, 0},
      {"moving in, turning", CoverMovingInDirect, 0.3f, 3.5f, 0.5f, 0.9f},
      // In cover: to the hiding point 1 m behind the cover position.
      {"in cover", CoverInCover, 0, 3.0f, 0.5f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<PilotSoldier> soldier = NewSoldier();
    soldier->SetLandContact(true);
    // The expected turns hold only if the man starts at heading 0, so this is checked before
    // anything else.
    ASSERT_NEAR(soldier->CoverCurrentHeading(), 0, 1e-6f);
    const Vector3P origin = soldier->GetPosition() + Vector3P(0.5f, 0, 3);
    soldier->_cover = PilotCover(CoverEdgeMiddle, origin, c.heading);
    soldier->_coverState = c.state;
    soldier->AIPilot(0.02f, SimulationImportance(0));
    EXPECT_EQ(soldier->steers, 0) << "the unit's steering is not used";
    EXPECT_NEAR(soldier->_walkSpeedWantedZ, c.wz, 1e-4f);
    EXPECT_NEAR(soldier->_walkSpeedWantedX, c.wx, 1e-4f);
    EXPECT_NEAR(soldier->_turnWanted, c.turn, 1e-4f);
    EXPECT_FALSE(soldier->_directControl) << "the cover steering clears the speed-valid flag";
    EXPECT_EQ(soldier->_coverState, c.state);
    EXPECT_EQ(soldier->GetFireState(), FireDone);
    // In a middle edge without magazines the man crouches (no primary
    // weapon leaves 6 as it is).
    EXPECT_EQ(soldier->_aiPosture, MPCrouch);
  }
  // With a fire target the body faces it, moving in and in cover alike.
  for (CoverState state : {CoverMovingInDirect, CoverInCover}) {
    SCOPED_TRACE(state);
    Ref<PilotSoldier> soldier = NewSoldier();
    Ref<PilotSoldier> enemy = NewSoldier(false);
    // The enemy stands 20 m off at heading 0.4. The turn of 3 x 0.4 = 1.2 can come from the target
    // alone, as the cover's own heading is 0 and would give no turn.
    enemy->SetPosition(soldier->GetPosition() + Vector3P(std::sin(0.4f), 0, std::cos(0.4f)) * 20);
    Ref<TargetMinimal> record = new TargetMinimal(enemy);
    soldier->GetWeaponsState()._fire._fireTarget = record.GetRef();
    soldier->_cover = PilotCover(CoverEdgeMiddle, soldier->GetPosition() + Vector3P(0.5f, 0, 3), 0);
    soldier->_coverState = state;
    // Without this the pilot would choose a fire target of its own and the expected turn would no
    // longer follow from the enemy set here.
    soldier->keepFireTarget = true;
    soldier->AIPilot(0.02f, SimulationImportance(0));
    ASSERT_EQ(soldier->GetWeaponsState()._fire._fireTarget.GetLink(), record.GetRef()) << "the target is kept";
    EXPECT_NEAR(soldier->_turnWanted, 1.2f, 1e-4f);
    EXPECT_NEAR(soldier->_walkSpeedWantedZ, state == CoverInCover ? 3.0f : 3.5f, 1e-4f);
  }
  // A cover kept in no phase leaves the unit's steering in charge.
  Ref<PilotSoldier> idle = NewSoldier();
  idle->_cover = PilotCover(CoverEdgeMiddle, idle->GetPosition() + Vector3P(0, 0, 3), 0);
  // The phase decides who steers, not the mere presence of a cover: with CoverNo the unit's
  // steering is asked once as usual.
  idle->_coverState = CoverNo;
  idle->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_EQ(idle->steers, 1);
}

TEST_F(SoldierAIPilotTest, LeavingTheCoverWalksToTheEntryAndReleasesIt) {
  // The distance at which the entry counts as reached is a fraction of the land grid. The case at
  // the entry uses 0.4 of it, clearly inside.
  const float near = Landscape::DefaultLandGrid / 32;
  // Speed follows the way to the entry: 3 m give 1.5 x 3 = 4.5, capped at 3.5, while 0.4 x near
  // stays under the cap. In the turned-away case the axis points backwards, so speed drops to 0
  // and the cover is released though the entry is still 3 m off.
  struct Case {
    const char *name;
    Vector3P entry;     // from the man
    float heading;      // of the cover's axis
    bool released;
    float wz, wx;
  };
  const Case cases[] = {
      // The cover position lies behind the man: the entry ahead is steered to.
      {"on the way out", Vector3P(0.5f, 0, 3), 0, false, 3.5f, 0.5f},
      // Near the entry the cover goes although the steering still moves.
      {"at the entry", Vector3P(0, 0, 0.4f * near), 0, true, 1.5f * 0.4f * near, 0},
      // Facing out of the cover needs a half turn: the steering stops.
      {"turned away", Vector3P(0.5f, 0, 3), 3.14159265f, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<PilotSoldier> soldier = NewSoldier();
    soldier->SetLandContact(true);
    // The cover itself lies 5 m behind, so a forward speed shows that the man makes for the entry
    // and not for the cover position.
    Ref<CoverVars> cover = PilotCover(CoverEdgeMiddle, soldier->GetPosition() + Vector3P(0, 0, -5), c.heading);
    cover->_entry = soldier->_groundPoint + c.entry;
    soldier->_cover = cover;
    soldier->_coverState = CoverMovingOut;
    // Starts at 1 so that both outcomes can be seen: a release brings it to 0 with the cover and
    // the phase, otherwise the three stay as they are.
    soldier->_leaveCoverSemaphore = 1;
    // A state other than FireDone is set first; moving in and being in cover would replace it,
    // leaving must not.
    soldier->SetFireState(FireAim);
    soldier->AIPilot(0.02f, SimulationImportance(0));
    EXPECT_EQ(soldier->steers, 0);
    EXPECT_NE(soldier->GetFireState(), FireDone) << "leaving sets no fire state";
    EXPECT_NEAR(soldier->_walkSpeedWantedZ, c.wz, 1e-4f);
    EXPECT_NEAR(soldier->_walkSpeedWantedX, c.wx, 1e-4f);
    if (c.released) {
      EXPECT_EQ(soldier->_cover.GetRef(), nullptr);
      EXPECT_EQ(soldier->_coverState, CoverNo);
      EXPECT_EQ(soldier->_leaveCoverSemaphore, 0);
    } else {
      EXPECT_EQ(soldier->_cover.GetRef(), cover.GetRef());
      EXPECT_EQ(soldier->_coverState, CoverMovingOut);
      EXPECT_EQ(soldier->_leaveCoverSemaphore, 1);
    }
  }
}

TEST_F(SoldierAIPilotTest, TheCoverFacesTheFireTargetOrOutOfTheCover) {
  Ref<PilotSoldier> soldier = NewSoldier();
  const Vector3P at = soldier->GetPosition();
  // Without a cover and a target: where the man looks.
  EXPECT_NEAR(soldier->CoverWantedDirection(nullptr).Distance(soldier->Orientation().Direction()), 0, 1e-6f);
  soldier->_cover = PilotCover(CoverWall, at, 1.0f);
  const Vector3P axis = soldier->_cover->_coverPos.Direction();
  // A cover faces along its axis with the height dropped, here at heading 1.0; the man's own
  // direction counts again once there is no cover.
  EXPECT_NEAR(soldier->CoverWantedDirection(nullptr).Distance(Vector3P(axis.X(), 0, axis.Z())), 0, 1e-6f);
  // A target above and aside: the horizontal way to it.
  const Vector3P target = at + Vector3P(4, 7, -3);
  // The height of 7 is dropped and the rest is not scaled to length 1: the result (4, 0, -3) has
  // length 5. Callers get a way, not a unit vector.
  EXPECT_NEAR(soldier->CoverWantedDirection(&target).Distance(Vector3P(4, 0, -3)), 0, 1e-5f);
}

TEST_F(SoldierAIPilotTest, SpeedAndTurnFromTheSteering) {
  struct Case {
    const char *name;
    float steerT;
    int state;
    const char *move;
    float wz, turn;
  };
  // A quarter of pi, which is half of the 90 degrees at which the allowed speed reaches 0.
  const float quarter = 0.78539816f;
  // The limit on move A is 5.5555556 x (1 - turn x 2/pi). Straight ahead the wish of 5 is below it
  // and passes. At a quarter turn the limit halves to 2.777778, and at 0.5 it is about 3.79, so
  // both cut the wish. The turn is three times the steering's angle, held to 2: 3 x 0.5 = 1.5, but
  // 3 x 0.785 becomes 2.
  const Case cases[] = {
      {"ahead", 0, 0, "A", 5, 0},
      {"quarter turn", quarter, 0, "A", 2.777778f, 2},
      {"beyond 90 degrees", 1.6f, 0, "A", 0, 2},
      {"turn 0.5", 0.5f, 0, "A", 5.5555556f * (1 - 0.5f * 0.63661977f), 1.5f},
      {"the map's limit 3", 0, 0, "B", 3, 0},
      {"state 9", 0, 9, "A", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<PilotSoldier> soldier = NewSoldier(true, c.move);
    soldier->SetLandContact(true);
    soldier->steerT = c.steerT;
    // State 9 leaves both speed and turn at 0 although the steering still asks for 5.
    unit->SetState(c.state);
    soldier->AIPilot(0.02f, SimulationImportance(0));
    EXPECT_NEAR(soldier->_walkSpeedWantedZ, c.wz, 1e-5f);
    EXPECT_NEAR(soldier->_turnWanted, c.turn, 1e-5f);
    EXPECT_TRUE(soldier->_directControl);
  }
  // State 7 advances the unit's state and ends the pilot without speed.
  Ref<PilotSoldier> soldier = NewSoldier();
  Wish(*soldier);
  // In state 7 the unit's own state is advanced once and the steering is not asked, so the 1.5
  // from Wish must be gone afterwards.
  unit->SetState(7);
  soldier->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_EQ(unit->GetMoveStateUpdates(), 1);
  EXPECT_EQ(soldier->steers, 0);
  EXPECT_EQ(soldier->_walkSpeedWantedZ, 0.0f);
  // A fall of more than 600 ms stops the walk.
  Ref<PilotSoldier> falling = NewSoldier();
  falling->SetLandContact(false);
  // The fall began 700 ms ago, past the limit of 600. The steering still asks for 5, so the zero
  // comes from the fall.
  falling->_freeFallStart = Glob().time - 700;
  falling->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_EQ(falling->_walkSpeedWantedZ, 0.0f);
}

TEST_F(SoldierAIPilotTest, SlowingAtThePathEnd) {
  struct Case {
    const char *name;
    float distance;
    bool destination, precise;
    float wz;
  };
  // Braking needs a destination: without one, 1.5 m to go and precise positioning leave the speed
  // at 3. With one, the same 1.5 m give 1 when precise and still 3 when not, and at 0.4 m the man
  // stops in either way of positioning shown here.
  const Case cases[] = {
      {"far", 12, true, false, 3},      {"within 10 m", 5, true, false, 3}, {"no destination", 1.5f, false, true, 3},
      {"precise at 1.5 m", 1.5f, true, true, 1}, {"at 1.5 m", 1.5f, true, false, 3}, {"at 0.4 m", 0.4f, true, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The combat map limits the walk to 3: a clamp to 5 leaves it.
    Ref<PilotSoldier> soldier = NewSoldier(true, "B");
    soldier->SetLandContact(true);
    unit->SetHasDestination(c.destination);
    unit->SetPrecisePositioning(c.precise);
    const Vector3P at = soldier->GetPosition();
    // The path has two points, the first under the man and the second straight ahead, so the
    // distance of the case is the way left to the path's end.
    OperInfoResult point;
    point._pos = at;
    unit->GetPath().Add(point);
    point._pos = at + Vector3P(0, 0, c.distance);
    unit->GetPath().Add(point);
    soldier->AIPilot(0.02f, SimulationImportance(0));
    EXPECT_NEAR(soldier->_walkSpeedWantedZ, c.wz, 1e-6f);
  }
}

TEST(ManAIPilot, TypeLimitsAndHolds) {
  // A type's maximum of 20 divided by 3.6 gives 5.555556 straight ahead. The limit falls evenly
  // with the angle, to half at a quarter of pi and to 0 beyond 90 degrees; an angle that isn't a
  // number also gives 0.
  EXPECT_NEAR(Man::TurnSpeedLimit(20, 0), 5.555556f, 1e-5f);
  EXPECT_NEAR(Man::TurnSpeedLimit(20, 0.78539816f), 2.777778f, 1e-5f);
  EXPECT_EQ(Man::TurnSpeedLimit(20, 1.6f), 0.0f);
  EXPECT_EQ(Man::TurnSpeedLimit(20, NAN), 0.0f);
  // A maximum from the addon that a clamp cannot take counts as 0.
  for (float bad : {-20.0f, NAN, INFINITY}) EXPECT_EQ(Man::TurnSpeedLimit(bad, 0), 0.0f) << bad;

  // The result is a point in time in milliseconds. Here 375 are added to the 1000, while the
  // factor 0 on the next line leaves the start time as it was even with a hold of 3 seconds.
  EXPECT_EQ(Man::PostureHoldUntil(1000, 1.0f, 0.5f, 0.5f), 1375);
  EXPECT_EQ(Man::PostureHoldUntil(1000, 0.0f, 3.0f, 0.0f), 1000);
  // Skill curves reach 8.5e37: the hold is kept in the 32-bit clock.
  EXPECT_EQ(Man::PostureHoldUntil(1000, 8.507059e37f, 0.5f, 0.9f), INT32_MAX);
  // A start time just below the end of the clock must stop at INT32_MAX; wrapping round would make
  // the hold look long expired. A factor that isn't a number ends at the same value.
  EXPECT_EQ(Man::PostureHoldUntil(INT32_MAX - 10, 1.0f, 3.0f, 0.99f), INT32_MAX);
  EXPECT_EQ(Man::PostureHoldUntil(1000, NAN, 0.5f, 0.5f), INT32_MAX);
}

TEST_F(SoldierAIPilotTest, PostureHoldAndWeaponsWithoutPrimary) {
  // The wish below the range takes its minimum and a fresh hold.
  Ref<PilotSoldier> soldier = NewSoldier();
  // Set on the brain of the soldier made just above; mode 1 asks for posture 10, which lies above
  // the MPLying he starts in.
  unit->SetCombatModeMajor(1);
  soldier->_aiPosture = MPLying;
  // The hold ends at the present moment, so nothing keeps the man in his former posture.
  soldier->_aiPostureUntil = Glob().time;
  soldier->_handGun = false;
  soldier->AIPilot(0.02f, SimulationImportance(0));
  // Careless gives (10, 10); without any weapon 10 becomes 12.
  EXPECT_EQ(soldier->_aiPosture, MPNoWeapon);
  EXPECT_LE(soldier->_aiPostureUntil, Glob().time) << "SetAIPosture ends a later hold";
  // A hold more than 30 s ahead counts as expired.
  Ref<PilotSoldier> stale = NewSoldier();
  unit->SetCombatModeMajor(3);
  stale->_aiPosture = MPCombat;
  // 40 s ahead is past the 30 s that a hold may last, so the pilot drops it and sets a time less
  // than 30 s from now.
  stale->_aiPostureUntil = Glob().time + 40000;
  stale->AIPilot(0.02f, SimulationImportance(0));
  EXPECT_LT(stale->_aiPostureUntil, Glob().time + 30000);

  Ref<PilotSoldier> man = NewSoldier();
  // SetAIPosture can shorten a hold but not lengthen it: 5 s ahead is cut to the present, while a
  // time 5 ms in the past is kept further down.
  man->_aiPostureUntil = Glob().time + 5000;
  man->SetAIPosture(MPCrouch);
  EXPECT_EQ(man->_aiPosture, MPCrouch);
  EXPECT_EQ(man->_aiPostureUntil, Glob().time);
  man->_aiPostureUntil = Glob().time - 5;
  man->SetAIPosture(MPLying);
  EXPECT_EQ(man->_aiPostureUntil, Glob().time - 5);
}

TEST(ManAIPilot, PostureRange) {
  using In = Man::PostureInput;
  struct Case {
    const char *name;
    In in;
    int min, max;
    float hold;
  };
  // A case starts from the default input and changes just the fields it names, so a new default in
  // PostureInput shifts the expected values of many rows at once.
  auto with = [](auto change) {
    In in;
    change(in);
    return in;
  };
  // Rows with several conditions show which one wins. In combat a speed of 1 is under the limit of
  // 3, so the man goes down to 6, or to 4 with an enemy near; at 4 he stays at 8. A crouch order
  // beats the middle edge with magazines, 6 instead of 8, and swimming beats unusable legs. Moving
  // at 2 in a low edge lifts the fixed 4 to the range 6 to 8.
  const Case cases[] = {
      {"careless", with([](In &i) { i.combatMode = 1; }), 10, 10, 0.5f},
      {"safe", with([](In &i) { i.combatMode = 2; }), 10, 10, 0.5f},
      {"aware", with([](In &i) { i.combatMode = 3; }), 8, 8, 0.5f},
      {"combat, enemy near", with([](In &i) { i.combatMode = 4; i.lyingLimitSpeedCombat = 3; i.wz = 1; i.enemyWithin30 = true; }), 4, 4, 0.5f},
      {"combat, no enemy", with([](In &i) { i.combatMode = 4; i.lyingLimitSpeedCombat = 3; i.wz = 1; }), 6, 6, 0.5f},
      {"combat, fast", with([](In &i) { i.combatMode = 4; i.lyingLimitSpeedCombat = 3; i.wz = 4; }), 8, 8, 0.5f},
      {"stealth, watched", with([](In &i) { i.combatMode = 5; i.hasExposureMap = true; i.exposure = 500; i.wz = 3; }), 4, 4, 0.5f},
      {"stealth, unseen", with([](In &i) { i.combatMode = 5; i.hasExposureMap = true; i.exposure = 100; i.lyingLimitSpeedStealth = 2; i.wz = 3; }), 8, 8, 0.5f},
      {"prone with a target near", with([](In &i) { i.danger = true; i.fireTargetWithin60 = true; }), 6, 6, 0.5f},
      {"prone, target and enemy near", with([](In &i) { i.danger = true; i.fireTargetWithin60 = true; i.enemyWithin60 = true; }), 8, 8, 0.5f},
      {"danger", with([](In &i) { i.danger = true; }), 4, 4, 0.5f},
      {"destination", with([](In &i) { i.hasDestination = true; }), 8, 8, 0.5f},
      {"stand order", with([](In &i) { i.stance = UPUp; }), 8, 10, 0.5f},
      {"crouch order", with([](In &i) { i.stance = UPMiddle; }), 6, 6, 0.5f},
      {"prone order", with([](In &i) { i.stance = UPDown; }), 4, 4, 0.5f},
      {"upright order", with([](In &i) { i.uprightOrder = true; i.stance = UPDown; }), 8, 10, 0.5f},
      {"launcher aimed", with([](In &i) { i.launcherAimed = true; }), 1, 1, 0.5f},
      {"launcher against armour", with([](In &i) { i.launcherArmour = true; }), 1, 1, 2.0f},
      {"legs", with([](In &i) { i.legsUnusable = true; }), 4, 4, 0.5f},
      {"legs with a launcher", with([](In &i) { i.legsUnusable = true; i.hasLauncher = true; }), 1, 4, 0.5f},
      {"deep water", with([](In &i) { i.waterDepth = 1.0f; }), 4, 4, 0.5f},
      {"swimming", with([](In &i) { i.swimming = true; i.legsUnusable = true; }), 11, 11, 0.5f},
      {"weapon posture holds longer", with([](In &i) { i.current = MPWeapon; }), 8, 8, 3.0f},
      // In cover the cover's height decides, before danger and combat mode.
      {"middle corner", with([](In &i) { i.coverState = 2; i.coverType = 2; i.danger = true; }), 6, 6, 0.5f},
      {"moving into a middle corner", with([](In &i) { i.coverState = 1; i.coverType = 5; }), 6, 6, 0.5f},
      {"middle edge with magazines", with([](In &i) { i.coverState = 2; i.coverType = 7; i.hasMagazines = true; }), 8, 8, 0.5f},
      {"middle edge without", with([](In &i) { i.coverState = 2; i.coverType = 7; }), 6, 6, 0.5f},
      {"low edge with magazines", with([](In &i) { i.coverState = 2; i.coverType = 8; i.hasMagazines = true; }), 6, 6, 0.5f},
      {"low edge without", with([](In &i) { i.coverState = 2; i.coverType = 8; }), 4, 4, 0.5f},
      {"low corner, target near", with([](In &i) { i.coverState = 2; i.coverType = 3; i.fireTargetWithin60 = true; }), 6, 6, 0.5f},
      {"low corner", with([](In &i) { i.coverState = 2; i.coverType = 6; }), 4, 4, 0.5f},
      {"high corner", with([](In &i) { i.coverState = 2; i.coverType = 1; }), 6, 8, 0.5f},
      {"wall", with([](In &i) { i.coverState = 2; i.coverType = 9; }), 6, 8, 0.5f},
      {"in cover, fast", with([](In &i) { i.coverState = 2; i.coverType = 8; i.wz = -2; }), 6, 8, 0.5f},
      {"in cover, aside", with([](In &i) { i.coverState = 2; i.coverType = 8; i.wx = 1; }), 6, 8, 0.5f},
      {"leaving: the combat mode", with([](In &i) { i.coverState = 3; i.coverType = 8; }), 8, 8, 0.5f},
      {"cover under a crouch order", with([](In &i) { i.coverState = 2; i.coverType = 7; i.hasMagazines = true; i.stance = UPMiddle; }), 6, 6, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The outputs start at -1, which no case expects, so a value that AIPostureRange leaves
    // unwritten fails the comparison.
    int min = -1, max = -1;
    float hold = -1;
    Man::AIPostureRange(c.in, min, max, hold);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(hold, c.hold);
  }
}

TEST(ManAIPilot, ActionChoice) {
  using C = Man::ActionChoice;
  struct Case {
    const char *name;
    C choice;
    int action;
  };
  // Present and wished posture begin equal, so no transition gets in the way and the action
  // follows from the speeds unless a case changes one of the two.
  auto with = [](auto change) {
    C c;
    c.current = c.aiPosture = MPCombat;
    change(c);
    return c;
  };
  // Forward speeds of 6, 4 and 1 give fast, slow and walk, and 0.05 counts as standing. A slope of
  // 0.3 takes one step off and 0.5 takes two. On a diagonal the slower part decides: 6 ahead with
  // 4 aside is slow. Sideways alone, 6 gives slow. A wished transition comes before walking, but
  // waits while the hold runs.
  const Case cases[] = {
      {"fast", with([](C &c) { c.wz = 6; }), MAFastF},
      {"slow", with([](C &c) { c.wz = 4; }), MASlowF},
      {"walk", with([](C &c) { c.wz = 1; }), MAWalkF},
      {"dead zone", with([](C &c) { c.wz = 0.05f; }), MAStop},
      {"back", with([](C &c) { c.wz = -4; }), MASlowB},
      {"left forward", with([](C &c) { c.wz = 1; c.wx = -0.5f; }), MAWalkLF},
      {"far left", with([](C &c) { c.wx = -6; }), MASlowL},
      {"right", with([](C &c) { c.wx = 0.5f; }), MAWalkR},
      {"fast right forward", with([](C &c) { c.wz = 6; c.wx = 6; }), MAFastRF},
      {"fast forward, slower right", with([](C &c) { c.wz = 6; c.wx = 4; }), MASlowRF},
      {"uphill 0.3", with([](C &c) { c.wz = 6; c.slopeForward = 0.3f; }), MASlowF},
      {"uphill 0.5", with([](C &c) { c.wz = 6; c.slopeForward = 0.5f; }), MAWalkF},
      {"lying ignores the slope", with([](C &c) { c.current = c.aiPosture = MPLying; c.lying = true; c.wz = 6; c.slopeForward = 0.5f; }), MAFastF},
      {"no running", with([](C &c) { c.wz = 6; c.runAllowed = false; }), MASlowF},
      {"direct control, slow", with([](C &c) { c.wz = 1.4f; c.directControl = true; }), MAWalkF},
      {"direct control, fast", with([](C &c) { c.wz = 6; c.directControl = true; }), MAFastF},
      {"wading", with([](C &c) { c.wz = 6; c.waterDepth = 0.8f; }), MAWalkF},
      {"turn left", with([](C &c) { c.turnWanted = -0.8f; }), MATurnL},
      {"turn left relaxed", with([](C &c) { c.turnWanted = -0.8f; c.relaxed = true; c.hasTurnLRelaxed = true; }), MATurnLRelaxed},
      {"relaxed, not mapped", with([](C &c) { c.turnWanted = 0.8f; c.relaxed = true; c.hasTurnLRelaxed = true; }), MATurnR},
      {"stop relaxed", with([](C &c) { c.relaxed = true; c.hasStopRelaxed = true; }), MAStopRelaxed},
      {"stop relaxed unmapped", with([](C &c) { c.relaxed = true; }), MAStop},
      {"out of the water", with([](C &c) { c.current = MPSwimming; }), MAStopSwim},
      {"into the water", with([](C &c) { c.swimming = true; }), MAStartSwim},
      {"raise the launcher", with([](C &c) { c.aiPosture = MPWeapon; }), MAWeaponOn},
      {"launcher hold running", with([](C &c) { c.aiPosture = MPWeapon; c.holdPassed = false; }), MAStop},
      {"binocular", with([](C &c) { c.binocular = true; }), MABinocOn},
      {"handgun crouching", with([](C &c) { c.current = c.aiPosture = MPCrouch; c.handGun = true; }), MAHandGunOn},
      {"handgun posture, rifle", with([](C &c) { c.current = c.aiPosture = MPHandGunCrouch; }), MACrouch},
      {"handgun posture, nothing", with([](C &c) { c.current = c.aiPosture = MPHandGunStand; c.hasPrimary = false; }), MACivil},
      {"transition", with([](C &c) { c.aiPosture = MPLying; }), MALying},
      {"transition waits for the hold", with([](C &c) { c.aiPosture = MPLying; c.holdPassed = false; c.wz = 1; }), MAWalkF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // ChooseAIAction writes to its argument, so it works on a copy and the table stays as it was.
    C choice = c.choice;
    EXPECT_EQ(Man::ChooseAIAction(choice), c.action);
  }
  // Deep water caps the forward wish.
  C wading = with([](C &c) { c.wz = 6; c.waterDepth = 0.8f; });
  Man::ChooseAIAction(wading);
  EXPECT_EQ(wading.wz, 2.5f);
  C deep = with([](C &c) { c.wz = 6; c.waterDepth = 1.2f; });
  Man::ChooseAIAction(deep);
  EXPECT_EQ(deep.wz, 1.5f);
}

TEST(ManAIPilot, PostureTransitions) {
  struct Case {
    // The wished posture stands first and the present one second; -1 means that there is no action
    // to play.
    int wanted, cur;
    bool handGun;
    int action;
  };
  // A transition may need several actions, and just the next one is returned. With the handgun
  // wanted, a man in MPCombat who should lie first gets MAHandGunOn; from MPHandGunCrouch the same
  // wish gives MADown. When he already lies with the handgun the answer is -1, as nothing is left
  // to do.
  const Case cases[] = {
      {MPLying, MPCombat, false, MALying},       {MPLying, MPHandGunCrouch, true, MADown},
      {MPLying, MPCombat, true, MAHandGunOn},    {MPLying, MPHandGunLying, false, -1},
      {MPCrouch, MPCombat, false, MACrouch},     {MPCrouch, MPHandGunCrouch, true, -1},
      {MPCrouch, MPHandGunStand, true, MACrouch}, {MPCrouch, MPCombat, true, MAHandGunOn},
      {MPCombat, MPHandGunLying, true, MADown},  {MPCombat, MPHandGunCrouch, true, MAUp},
      {MPCombat, MPLying, false, MACombat},      {MPStand, MPCombat, false, MAStand},
      {MPNoWeapon, MPCombat, false, MACivil},    {MPLyingNoWeapon, MPLying, false, MACivilLying},
      {MPStand, MPWeapon, false, MAWeaponOff},   {MPLying, MPWeapon, true, MAHandGunOn},
      {MPBinocLying, MPCombat, false, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Man::PostureTransition(c.wanted, c.cur, c.handGun), c.action) << c.wanted << " from " << c.cur;

  // Caught after the table has run, so whatever the MPBinocLying row logs doesn't enter the count.
  banktest::FrameLines frame;
  EXPECT_EQ(Man::PostureTransition(MPBinoc, MPCombat, false), -1);
  // The message names the present posture first and the wished one second, the reverse of the
  // argument order: 8 is MPCombat and 13 is MPBinoc.
  EXPECT_EQ(frame.Count("error: Transition ManPos 8 to 13 not handled"), 1);
  // The man keeps moving.
  Man::ActionChoice choice;
  choice.current = MPCombat;
  choice.aiPosture = MPBinoc;
  choice.wz = 1;
  EXPECT_EQ(Man::ChooseAIAction(choice), MAWalkF);
}

} // namespace soldierpilottest

// Triggers: the area, the scan of every activation kind, the transitions
// with their countdowns, the activation with its statement,
// synchronisations and effects, the radio, the setters and the names of
// the trigger enumerations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "El/Enum/enumNames.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Buildings/detectorFixtures.hpp"

namespace detectortest {

// ---- area ----

TEST_F(DetectorTest, SetAreaKeepsTheLongerExtentAlongXAndTurnsTheArea) {
  Ref<Detector> trigger = NewTrigger();
  trigger->SetArea(10, 40, 0, false);
  // The extents are swapped so that a is the longer one, and the area is turned by a quarter to
  // make up for it: 0 degrees become 1.5707964 rad. The focus is the root of 40 x 40 - 10 x 10.
  EXPECT_FLOAT_EQ(trigger->GetA(), 40);
  EXPECT_FLOAT_EQ(trigger->GetB(), 10);
  EXPECT_FLOAT_EQ(trigger->GetFocus(), std::sqrt(1500.0f));
  EXPECT_FLOAT_EQ(trigger->GetSinAngle(), std::sin(1.5707964f));
  EXPECT_FLOAT_EQ(trigger->GetCosAngle(), std::cos(1.5707964f));
  // Here the first extent is already the longer, so nothing is swapped and the 30 degrees are just
  // converted to radians.
  trigger->SetArea(30, 20, 30, true);
  EXPECT_FLOAT_EQ(trigger->GetSinAngle(), std::sin(30 * 0.017453292f));
  EXPECT_TRUE(trigger->IsRectangular());
}

TEST_F(DetectorTest, RectanglesHoldTheirEdgesAndEllipsesTheirFocalSum) {
  Ref<Detector> trigger = NewTrigger(Vector3P(100, 5, 200));
  Vector3P p1, p2;
  trigger->SetArea(20, 10, 0, true);
  // The two points are worked out once from the position, extents and angle and then handed to
  // each IsInside call. They go stale with the next SetArea, so the test fetches them again after
  // each change.
  trigger->GetAreaPoints(p1, p2);
  // Exactly on the corner, 100 + 20 and 200 + 10, counts as inside. The next check sits on the
  // opposite corner at height 90, which plays no part.
  EXPECT_TRUE(trigger->IsInside(Vector3P(120, 0, 210), p1, p2));
  EXPECT_TRUE(trigger->IsInside(Vector3P(80, 90, 190), p1, p2));
  EXPECT_FALSE(trigger->IsInside(Vector3P(120.01f, 5, 200), p1, p2));
  EXPECT_FALSE(trigger->IsInside(Vector3P(100, 5, 210.01f), p1, p2));
  trigger->SetArea(0, 0, 0, true);
  trigger->GetAreaPoints(p1, p2);
  // An area without extent holds nothing, not even its own centre, although edges otherwise count
  // as inside.
  EXPECT_FALSE(trigger->IsInside(Vector3P(100, 5, 200), p1, p2));

  // Foci 40 m either side along x: the sum reaches 2a = 100 on the ends of
  // both axes, whatever the height.
  trigger->SetArea(50, 30, 0, false);
  trigger->GetAreaPoints(p1, p2);
  // The end of the long axis is 90 m from one focus and 10 m from the other, exactly 100. The end
  // of the short axis is 50 m from both, by the 30-40-50 triangle. A point at x = 150.1 gives 90.1
  // + 10.1 = 100.2 and falls out.
  EXPECT_TRUE(trigger->IsInside(Vector3P(150, 1000, 200), p1, p2));
  EXPECT_TRUE(trigger->IsInside(Vector3P(100, 5, 230), p1, p2));
  EXPECT_FALSE(trigger->IsInside(Vector3P(150.1f, 5, 200), p1, p2));
  EXPECT_FALSE(trigger->IsInside(Vector3P(100, 5, 230.2f), p1, p2));
  // Turned by 90 degrees the long axis runs along z.
  trigger->SetArea(50, 30, 90, false);
  trigger->GetAreaPoints(p1, p2);
  // Along the turned axis the sum is 89.9 + 9.9 = 99.8. The point 49.9 m along x is now about 64 m
  // from each focus, so its sum of about 128 is outside.
  EXPECT_TRUE(trigger->IsInside(Vector3P(100, 5, 249.9f), p1, p2));
  EXPECT_FALSE(trigger->IsInside(Vector3P(149.9f, 5, 200), p1, p2));
}

TEST_F(DetectorTest, NullAndDestroyedObjectsAreNeverInsideAndAMovedOutSoldierIsWhereHisVehicleIs) {
  Ref<Detector> trigger = NewTrigger();
  trigger->SetArea(20, 20, 0, false);
  Vector3P p1, p2;
  trigger->GetAreaPoints(p1, p2);
  EXPECT_FALSE(trigger->IsObjectInside(nullptr, p1, p2));
  // Dead and fully damaged are separate states and each has to rule an object out by itself. The
  // last argument keeps the unit out of the world's vehicle list, which IsObjectInside does not
  // need.
  Ref<EntityAI> dead = NewUnit(0, Vector3P(100, 0, 100), nullptr, false);
  dead->SetDead(true);
  EXPECT_FALSE(trigger->IsObjectInside(dead, p1, p2));
  Ref<EntityAI> wreck = NewUnit(0, Vector3P(100, 0, 100), nullptr, false);
  wreck->SetDamage(1);
  EXPECT_FALSE(trigger->IsObjectInside(wreck, p1, p2));

  Ref<EntityAI> vehicle = NewUnit(0, Vector3P(105, 0, 100), nullptr, false);
  Ref<EntityAI> soldier = NewUnit(0, Vector3P(500, 0, 500), nullptr, false);
  // Checked before the move so that the later success can be put down to the vehicle alone: his
  // own position stays 500, 0, 500.
  EXPECT_FALSE(trigger->IsObjectInside(soldier, p1, p2));
  soldier->MoveOutDirect(vehicle);
  EXPECT_TRUE(trigger->IsObjectInside(soldier, p1, p2));
}

// ---- scan ----

// One scan case: what the world holds, how the trigger is set, and what
// the scan answers.
struct ScanCase {
  const char *name;
  // Runs after the trigger has its 30 m area and before the scan, and may change both the world
  // and the trigger.
  std::function<void(DetectorTest &, Detector &)> setUp;
  // What Scan itself returns. False means that the step ends without an answer, and then result is
  // not compared.
  bool ran;
  bool result;
  // How many objects thisList holds afterwards; it is checked even where no answer is given.
  int listed;
};

class DetectorScanTest : public DetectorTest {
protected:
  // Scans a fresh trigger once for the case. The result starts as the opposite of what is
  // expected, so a Scan that claims to have run without writing it fails the check.
  void Run(const ScanCase &c) {
    Ref<Detector> trigger = NewTrigger();
    trigger->SetArea(30, 30, 0, false);
    c.setUp(*this, *trigger);
    bool result = !c.result;
    float friendly = 0, enemy = 0;
    EXPECT_EQ(trigger->Scan(result, friendly, enemy), c.ran) << c.name;
    if (c.ran) {
      EXPECT_EQ(result, c.result) << c.name;
    }
    EXPECT_EQ(trigger->GetListCount(), c.listed) << c.name;
  }
  // Adds a sighting to what centre 1 knows. The age counts back from the current clock, so set the
  // clock first. The returned reference points into the centre's array; use it before the next
  // call adds another element.
  AITargetInfo &Record(int side, Object *object, const Vector3P &position, float ageSeconds) {
    AITargetInfo info;
    info.idExact = SoftLink<Object>(object);
    info.side = side;
    info.type = type;
    info.position = position;
    info.lastSeen = Time(Glob().time).AddSeconds(-ageSeconds);
    centers[1]->Targets().Add(info);
    return centers[1]->Targets()[centers[1]->Targets().Size() - 1];
  }
};

TEST_F(DetectorScanTest, EveryActivationKindAnswersAsItsRuleSays) {
  // The default trigger stands at x and z 100, so the first point is 10 m away, within the 30 m
  // radius, and the second far beyond it.
  const Vector3P in(110, 0, 100), out(300, 0, 300);
  const ScanCase cases[] = {
      {"east present skips the dead, the non-AI, the static and the other sides",
       [in](DetectorTest &t, Detector &d) {
         t.NewUnit(0, in);
         Ref<EntityAI> dead = t.NewUnit(0, in);
         dead->SetDead(true);
         // This type is made the world's static type, so a unit of it is left out even though its
         // side and place fit.
         Ref<EntityAIType> statics = new EntityAITypePlain(ParamEntryPtr());
         t.world.SetStaticType(statics);
         t.NewUnit(0, in, statics);
         t.NewUnit(1, in);
         // A plain entity has no AI part and hence nothing to match a side with. Of the five
         // objects put inside, one remains.
         Ref<Entity> plain = new Entity(nullptr, t.type, CreateObjectId{});
         plain->SetPosition(in);
         t.world.Vehicles().Add(plain);
         d.SetActivation(ASAEast, ASATPresent, true);
       },
       true, true, 1},
      {"slow, very slow and animal lists are scanned too",
       [in](DetectorTest &t, Detector &d) {
         // The units are created outside the normal vehicle list and each is put into one of the
         // other three lists, so a count of 3 proves that each of these is read.
         Ref<EntityAI> a = t.NewUnit(2, in, nullptr, false), b = t.NewUnit(2, in, nullptr, false);
         Ref<EntityAI> c = t.NewUnit(2, in, nullptr, false);
         t.world.SlowVehicles().Add(a);
         t.world.VerySlowVehicles().Add(b);
         t.world.Animals().Add(c);
         d.SetActivation(ASAAnybody, ASATPresent, true);
       },
       true, true, 3},
      {"not present over an empty area",
       [out](DetectorTest &t, Detector &d) {
         t.NewUnit(0, out);
         d.SetActivation(ASAEast, ASATNotPresent, true);
       },
       true, true, 0},
      {"radio channels end the step",
       [in](DetectorTest &t, Detector &d) {
         t.NewUnit(0, in);
         d.SetActivation(ASAJuliet, ASATPresent, true);
       },
       false, false, 0},
      {"static without an id ends the step",
       [](DetectorTest &, Detector &d) { d.SetActivation(ASAStatic, ASATPresent, true); }, false, false, 0},
      {"vehicle outside the vehicle table ends the step",
       [](DetectorTest &, Detector &d) {
         // The loop empties the vehicle table before each case, so index 5 names nothing. The scan
         // then gives no answer at all, not a "not present".
         d.AssignVehicle(5);
         d.SetActivation(ASAVehicle, ASATPresent, true);
       },
       false, false, 0},
      {"vehicle of the table inside",
       [in](DetectorTest &t, Detector &d) {
         Ref<EntityAI> car = t.NewUnit(1, in);
         t.world.VehiclesMap().Add(SoftLink<Object>(car));
         d.AssignVehicle(0);
         d.SetActivation(ASAVehicle, ASATPresent, true);
       },
       true, true, 1},
      {"group without an occupied slot is not present",
       [](DetectorTest &t, Detector &d) {
         // The slot exists but holds nobody. "Every unit is inside" would hold for an empty group
         // by logic alone; the expected answer is false nevertheless.
         Ref<AIGroup> group = new AIGroup;
         group->SetUnit(1, nullptr);
         t.centers[0]->AddGroup(group);
         d.AssignGroup(group);
         d.SetActivation(ASAGroup, ASATPresent, true);
       },
       true, false, 0},
      {"group whose every unit's vehicle is inside lists each vehicle once",
       [in, out](DetectorTest &t, Detector &d) {
         // Both soldiers stand outside themselves, but their brains have the car as vehicle and
         // that is what is tested. Two soldiers in one car and one walker make two entries, not
         // three.
         Ref<EntityAI> car = t.NewUnit(0, in), walker = t.NewUnit(0, in);
         Ref<AIGroup> group = new AIGroup;
         t.centers[0]->AddGroup(group);
         group->AddUnit(t.NewBrain(t.NewUnit(0, out, nullptr, false), car));
         group->AddUnit(t.NewBrain(t.NewUnit(0, out, nullptr, false), car));
         group->SetUnit(3, t.NewBrain(walker));
         d.AssignGroup(group);
         d.SetActivation(ASAGroup, ASATPresent, true);
       },
       true, true, 2},
      {"group with one unit outside",
       [in, out](DetectorTest &t, Detector &d) {
         // One unit outside is enough for the group not to be present as a whole, so the negated
         // type holds. The list still contains the unit that is inside.
         Ref<AIGroup> group = new AIGroup;
         t.centers[0]->AddGroup(group);
         group->AddUnit(t.NewBrain(t.NewUnit(0, in)));
         group->AddUnit(t.NewBrain(t.NewUnit(0, out)));
         d.AssignGroup(group);
         d.SetActivation(ASAGroup, ASATNotPresent, true);
       },
       true, true, 1},
      {"leader is taken as a vehicle",
       [in, out](DetectorTest &t, Detector &d) {
         Ref<AIGroup> group = new AIGroup;
         t.centers[0]->AddGroup(group);
         // The other member stands outside and must not matter: for this kind the leader's vehicle
         // is the single thing tested.
         Ref<AIBrain> leader = t.NewBrain(t.NewUnit(0, in));
         group->AddUnit(t.NewBrain(t.NewUnit(0, out)));
         group->AddUnit(leader);
         group->SetLeader(leader);
         d.AssignGroup(group);
         d.SetActivation(ASALeader, ASATPresent, true);
       },
       true, true, 1},
      {"member: any unit inside",
       [in, out](DetectorTest &t, Detector &d) {
         // The unit outside is added first, so the search must go on past it. The same group under
         // ASAGroup would not count as present.
         Ref<AIGroup> group = new AIGroup;
         t.centers[0]->AddGroup(group);
         group->AddUnit(t.NewBrain(t.NewUnit(0, out)));
         group->AddUnit(t.NewBrain(t.NewUnit(0, in)));
         d.AssignGroup(group);
         d.SetActivation(ASAMember, ASATPresent, true);
       },
       true, true, 1},
      {"none never holds", [in](DetectorTest &t, Detector &) { t.NewUnit(0, in); }, true, false, 0},
  };
  for (const ScanCase &c : cases) {
    // The cases share one world. Without emptying its lists, the units of earlier cases would be
    // counted, and index 0 of the vehicle table would name an older car.
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Animals().Clear();
    world.VehiclesMap().Clear();
    Run(c);
  }
}

TEST_F(DetectorScanTest, DetectionTypesListWhatTheCentreKnowsFreshAndRecentInside) {
  const auto seenAt = [](int time) {
    AITargetInfo info;
    info.lastSeen = Time(time);
    return info;
  };
  // Freshness is full up to 2 s and falls evenly over the next 7200 s: at 3602 s half of that has
  // passed, at 7202 s nothing is left.
  EXPECT_FLOAT_EQ(seenAt(-2000).Freshness(Time(0)), 1.0f);
  EXPECT_FLOAT_EQ(seenAt(-3602000).Freshness(Time(0)), 0.5f);
  EXPECT_FLOAT_EQ(seenAt(-7202000).Freshness(Time(0)), 0.0f);

  // The clock stands late enough for the oldest sighting, 7300 s back, still to have a positive
  // time.
  Glob().time = 8000000;
  const Vector3P in(110, 0, 100), out(300, 0, 300);
  Ref<EntityAI> seen = NewUnit(0, out), old = NewUnit(0, out), away = NewUnit(0, in), stale = NewUnit(0, in);
  Ref<EntityAI> killed = NewUnit(0, in);
  Record(0, seen, in, 50);      // known inside although it stands outside
  Record(0, old, in, 101);      // fresh but seen too long ago
  Record(0, away, out, 0);      // known outside
  Record(0, stale, in, 7300);   // faded
  Record(0, killed, in, 0).destroyed = true;  // counts as civilian
  Ref<Detector> trigger = NewTrigger();
  trigger->SetArea(30, 30, 0, false);
  // The kind picks whose side is looked for, the type which centre must know of it: east units as
  // known to the west centre. Recorded positions count here, not where the units really stand.
  trigger->SetActivation(ASAEast, ASATWestDetected, true);
  bool result = false;
  float friendly, enemy;
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_TRUE(result);
  ASSERT_EQ(trigger->GetListCount(), 1);
  EXPECT_EQ(GetValueObject(trigger->GetList().GetArray()[0]), seen.GetRef());
  trigger->SetActivation(ASACivilian, ASATWestDetected, true);
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  // The single entry is the destroyed unit: its record says side 0, yet it is found under the
  // civilian kind and was missing from the east list.
  EXPECT_EQ(trigger->GetListCount(), 1);

  // Without the detecting centre the step ends with the list cleared and
  // the state as it was: the condition's failure does not stop the
  // interruptable countdown until the centre is back.
  trigger->SetActivation(ASAEast, ASATWestDetected, true);
  trigger->SetTimeout(5, 5, 5, true);
  Step(*trigger);
  ASSERT_TRUE(trigger->IsCountdownActive());
  const Time countdown = trigger->GetCountdown();
  // With a working scan this condition would stop the interruptable countdown on the next step.
  // That it goes on shows that the step ended before the transitions.
  trigger->SetStatements("false", "", "");
  world.SetCenter(1, nullptr);
  Step(*trigger);
  EXPECT_EQ(trigger->GetListCount(), 0);
  EXPECT_TRUE(trigger->IsCountdownActive());
  EXPECT_EQ(trigger->GetCountdown(), countdown);
  EXPECT_FALSE(trigger->IsActive());
  // The same false condition takes effect as soon as the scan can answer again.
  world.SetCenter(1, centers[1]);
  Step(*trigger);
  EXPECT_FALSE(trigger->IsCountdownActive());
}

TEST_F(DetectorTest, ASeizedAreaNeedsStrongerFriendsAndNoEnemyThatJustFired) {
  // A unit's force is the sum of its three values: 10 + 20 + 30 = 60 for this type and 1 for the
  // weak one.
  Ref<EntityAIType> strong = new ThreatTestType(10, 20, 30);
  Ref<EntityAIType> weak = new ThreatTestType(1, 0, 0);
  const Vector3P in(105, 0, 100);
  Ref<Detector> trigger = NewTrigger();
  trigger->SetArea(30, 30, 0, false);
  trigger->SetActivation(ASAEastSeized, ASATPresent, true);
  bool result = false;
  float friendly = 0, enemy = 0;

  // A guerrila friend alone holds the area (F > 1.5 x 0).
  NewUnit(2, in, weak);
  NewUnit(3, in, strong);  // civilians count for nobody
  // The strong civilian adds to neither force, so friendly stays 1 and enemy 0.
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_TRUE(result);
  EXPECT_FLOAT_EQ(friendly, 1);
  EXPECT_FLOAT_EQ(enemy, 0);

  // An enemy that fired 9 s ago takes it however strong the friends are.
  Glob().time = 100000;
  NewUnit(0, in, strong);
  NewUnit(0, in, strong);
  Ref<EntityAI> shooter = NewUnit(1, in, weak);
  // The clock is at 100000 ms, so this shot is 9 s old. The friendly force is then reported as 0,
  // not as the 121 it would add up to, and the area is lost.
  shooter->SetLastShotTime(Time(91000));
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_FALSE(result);
  EXPECT_FLOAT_EQ(friendly, 0);
  EXPECT_FLOAT_EQ(enemy, 1);
  // Eleven seconds after the shot the friends hold it again.
  shooter->SetLastShotTime(Time(89000));
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_TRUE(result);
  // One weak and two strong friends: 1 + 60 + 60 = 121, well above 1.5 x 1.
  EXPECT_FLOAT_EQ(friendly, 121);

  // "NOT PRESENT" negates it and swaps the forces for the delay.
  trigger->SetActivation(ASAEastSeized, ASATNotPresent, true);
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_FALSE(result);
  // The friendly value is now the enemy's 1, and the enemy value is the friends' 121 times 2.25,
  // the square of the 1.5 from the comparison.
  EXPECT_FLOAT_EQ(friendly, 1);
  EXPECT_FLOAT_EQ(enemy, 2.25f * 121);
}

TEST_F(DetectorTest, AKindTheSideTestDoesNotKnowReportsActivation) {
  Ref<Detector> trigger = NewTrigger();
  trigger->SetActivation(ASAEast, ASATPresent, true);
  EXPECT_TRUE(trigger->TestSide(0));
  EXPECT_FALSE(trigger->TestSide(1));
  trigger->SetActivation(ASALogic, ASATPresent, true);
  EXPECT_TRUE(trigger->TestSide(7));
  trigger->SetActivation(ASAWestSeized, ASATPresent, true);
  // A seized kind lets other sides through than the one it names, since the scan has to weigh
  // friends against enemies.
  EXPECT_TRUE(trigger->TestSide(5));
  EXPECT_FALSE(lines.Has("Activation"));
  // AssignStatic switches the kind to ASAStatic, which has no side to test. The answer is then
  // false, with one error line.
  trigger->AssignStatic(ObjectId(-1));
  EXPECT_FALSE(trigger->TestSide(0));
  EXPECT_EQ(lines.Count("error: Lib/detector(362) : Activation"), 1) << (lines.lines.empty() ? "" : lines.lines.back());
}

// ---- transitions ----

TEST_F(DetectorTest, ShortTimeoutsActivateAtOnceAndLongerOnesDrawACountdown) {
  const Vector3P in(105, 0, 100);
  NewUnit(0, in);
  Ref<Detector> now = NewTrigger();
  now->SetActivation(ASAEast, ASATPresent, true);
  // The maximum decides: 0.05 s is too short for a countdown, so the trigger becomes active in the
  // same step.
  now->SetTimeout(0, 0, 0.05f, true);
  Step(*now);
  EXPECT_TRUE(now->IsActive());
  EXPECT_FALSE(now->IsCountdownActive());

  Ref<Detector> later = NewTrigger();
  later->SetActivation(ASAEast, ASATPresent, true);
  later->SetTimeout(2, 5, 11, true);
  // A copy of the global generator, taken before the step, predicts the delay the trigger will
  // draw. It works as long as nothing else draws a number in between.
  RandomGenerator copy = GRandGen;
  // A step without a length moves the clock by 500 ms before the trigger runs, so the countdown
  // counts from there.
  const Time start(Glob().time + 500);
  const float delay = copy.Gauss(2, 5, 11);
  Step(*later);
  EXPECT_FALSE(later->IsActive());
  ASSERT_TRUE(later->IsCountdownActive());
  EXPECT_EQ(later->GetCountdown(), start.AddSeconds(delay));
  EXPECT_GE(later->GetCountdown().Ms() - start.Ms(), 2000);
  EXPECT_LE(later->GetCountdown().Ms() - start.Ms(), 11000);
  // The countdown runs on: a second step draws nothing new.
  Step(*later);
  EXPECT_EQ(later->GetCountdown(), start.AddSeconds(delay));
  // 12 s are longer than the largest delay of 11 s, so the end is reached whatever was drawn.
  Step(*later, 12);
  EXPECT_TRUE(later->IsActive());
}

TEST_F(DetectorTest, OnlyAnInterruptableCountdownStopsWhenTheAreaEmpties) {
  Ref<EntityAI> unit = NewUnit(0, Vector3P(105, 0, 100));
  Ref<Detector> stops = NewTrigger(), goesOn = NewTrigger();
  for (Detector *trigger : {stops.GetRef(), goesOn.GetRef()}) {
    trigger->SetActivation(ASAEast, ASATPresent, false);
    // The two triggers differ just in the last argument: the first can be interrupted, the second
    // cannot.
    trigger->SetTimeout(3, 3, 3, trigger == stops.GetRef());
    Step(*trigger);
    ASSERT_TRUE(trigger->IsCountdownActive());
  }
  unit->SetPosition(Vector3P(400, 0, 400));
  Step(*stops);
  EXPECT_FALSE(stops->IsCountdownActive());
  // Past the 3 s of the former countdown: it was dropped, not merely held back.
  Step(*stops, 5);
  EXPECT_FALSE(stops->IsActive());
  // The area is empty by now, yet the countdown runs to its end and activates the trigger all the
  // same.
  Step(*goesOn, 4);
  EXPECT_TRUE(goesOn->IsActive());
  EXPECT_FALSE(goesOn->IsCountdownActive());
}

TEST_F(DetectorTest, RepeatingTriggersDeactivateAndFireAgainOthersStayActive) {
  Ref<EntityAI> unit = NewUnit(0, Vector3P(105, 0, 100));
  Ref<Detector> repeating = NewTrigger(), once = NewTrigger();
  repeating->SetActivation(ASAEast, ASATPresent, true);
  once->SetActivation(ASAEast, ASATPresent, false);
  repeating->SetStatements("this", "fired = fired + 1", "ended = ended + 1");
  once->SetStatements("this", "", "onceEnded = 1");
  // Both counters need a number to start from, because the statements read them before adding 1.
  world.GetMissionNamespace()->VarSet("fired", GameValue(0.0f));
  world.GetMissionNamespace()->VarSet("ended", GameValue(0.0f));
  Step(*repeating);
  Step(*once);
  EXPECT_TRUE(repeating->IsActive());
  EXPECT_TRUE(once->IsActive());
  unit->SetPosition(Vector3P(400, 0, 400));
  Step(*repeating);
  Step(*once);
  EXPECT_FALSE(repeating->IsActive());
  EXPECT_FLOAT_EQ(Mission("ended").GetScalar(), 1);
  EXPECT_TRUE(once->IsActive());
  // The trigger that does not repeat stays active in the empty area, so its deactivation statement
  // must not have run.
  EXPECT_FALSE(HasMission("onceEnded"));
  unit->SetPosition(Vector3P(105, 0, 100));
  Step(*repeating);
  EXPECT_TRUE(repeating->IsActive());
  EXPECT_FLOAT_EQ(Mission("fired").GetScalar(), 2);

  // Deactivation leaves a running countdown alone.
  Ref<Detector> counting = NewTrigger();
  counting->SetActivation(ASAEast, ASATPresent, true);
  // The countdown cannot be interrupted. With an interruptable one the emptied area would stop it,
  // and nothing could be said about the deactivation.
  counting->SetTimeout(20, 20, 20, false);
  Step(*counting);
  ASSERT_TRUE(counting->IsCountdownActive());
  // Activated by hand, so that the trigger is active and counting at the same time when the area
  // empties.
  counting->OnActivate(counting);
  unit->SetPosition(Vector3P(400, 0, 400));
  Step(*counting);
  EXPECT_FALSE(counting->IsActive());
  EXPECT_TRUE(counting->IsCountdownActive());
}

TEST_F(DetectorTest, TheSeizedDelayRunsFromTheMaximumAtTheBalanceTowardsTheMinimum) {
  Ref<Detector> trigger = NewTrigger();
  trigger->SetTimeout(10, 20, 40, true);
  // With r = friendly / (1.5 x enemy) the delays follow 10 + 30 / (1 + 2 x (r - 1)): r = 1 gives
  // 40, r = 2 the middle value 20, r = 10 gives 10 + 30 / 19. An enemy force of 0 or below gives
  // the minimum without a division.
  struct {
    float friendly, enemy, delay;
  } const cases[] = {{5, 0, 10}, {0, -1, 10}, {1.5f, 1, 40}, {3, 1, 20}, {15, 1, 10 + 300 / 190.0f}};
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(trigger->SeizedDelay(c.friendly, c.enemy), c.delay) << c.friendly << " " << c.enemy;
  // K not above 0 gives the maximum.
  trigger->SetTimeout(10, 10, 40, true);
  // With the middle timeout equal to the minimum the curve has no usable slope. At the balance the
  // answer is 40.
  EXPECT_FLOAT_EQ(trigger->SeizedDelay(1.5f, 1), 40);
}

// ---- activation ----

TEST_F(DetectorTest, TheStatementSeesThisListAndThisTrigger) {
  Ref<EntityAI> unit = NewUnit(0, Vector3P(105, 0, 100));
  Ref<Detector> trigger = NewTrigger();
  trigger->SetActivation(ASAEast, ASATPresent, true);
  // The condition already reads thisList, so the list has to be filled by the scan before the
  // condition is evaluated. The activation statement stores both variables because they are looked
  // at after the step.
  trigger->SetStatements("count thisList == 1 && this", "seenList = thisList; seenTrigger = thisTrigger", "");
  Step(*trigger);
  ASSERT_TRUE(trigger->IsActive());
  const GameValue list = Mission("seenList");
  ASSERT_EQ(list.GetType(), GameArray);
  ASSERT_EQ(list.GetArray().Size(), 1);
  EXPECT_EQ(GetValueObject(list.GetArray()[0]), unit.GetRef());
  EXPECT_EQ(GetValueObject(Mission("seenTrigger")), trigger.GetRef());
  // A condition that is not a Bool counts as false.
  Ref<Detector> odd = NewTrigger();
  odd->SetActivation(ASAEast, ASATPresent, true);
  // A number is not taken as true, even though the area itself is occupied.
  odd->SetStatements("1", "", "");
  Step(*odd);
  EXPECT_FALSE(odd->IsActive());
}

TEST_F(DetectorTest, SwitchMovesTheSynchronisedGroupsMissionOthersReleaseTheirWaypoints) {
  Ref<EntityAI> unit = NewUnit(0, Vector3P(105, 0, 100));
  Ref<AIGroup> group = new AIGroup;
  centers[0]->AddGroup(group);
  Ref<AIBrain> player = NewBrain(unit);
  group->AddUnit(player);
  group->Waypoints().Resize(3);
  // Two waypoints carry synchronisations, but the trigger has number 7 alone, so the switch must
  // pick the waypoint at index 2.
  group->Waypoints()[0].synchronizations.Add(3);
  group->Waypoints()[2].synchronizations.Add(7);
  // The creator is global. It is replaced just for the call that makes the mission and put back at
  // once, so other tests do not get this one.
  const MissionFSMCreator previous = SetMissionFSMCreator(TriggerMission::Make);
  group->SetMission(::Mission(::Mission::Arcade));
  SetMissionFSMCreator(previous);
  ASSERT_NE(group->GetCurrentMission(), nullptr);
  // The world's entry 7 links both sides: the group is added here and the trigger below. Through
  // it the activation finds whose mission to move.
  world.GrowSynchronization(7)->AddGroup(group);
  // The group's unit is the camera unit, and the switch is expected to refresh the in-game display
  // once.
  world.cameraUnit = player;

  Ref<Detector> trigger = NewTrigger();
  trigger->SetActivation(ASAEast, ASATPresent, true);
  trigger->SetAction(ASTSwitch);
  trigger->Synchronizations().Add(7);
  world.GetSynchronization(7)->AddSensor(trigger);
  // Reset right before the step, so that states entered while the mission was set up do not count.
  TriggerMission::entered = 0;
  Step(*trigger);
  ASSERT_TRUE(trigger->IsActive());
  // Waypoint 2 holds the synchronisation, and the mission goes on with index 3, the one after it.
  EXPECT_EQ(group->GetCurrentMission()->GetVar(0), 3);
  EXPECT_EQ(group->GetCurrentMission()->GetState(), 1);
  EXPECT_EQ(TriggerMission::entered, 1);
  EXPECT_EQ(world.GetInGameUIRefreshes(), 1);
  // A switch trigger moves the mission instead of releasing the waypoints, so its own block stays.
  EXPECT_TRUE(world.GetSynchronization(7)->IsSensorBlocking(trigger));

  Ref<Detector> release = NewTrigger();
  release->SetActivation(ASAEast, ASATPresent, true);
  release->Synchronizations().Add(7);
  world.GetSynchronization(7)->AddSensor(release);
  Step(*release);
  EXPECT_FALSE(world.GetSynchronization(7)->IsSensorBlocking(release));
  unit->SetPosition(Vector3P(400, 0, 400));
  Step(*release);
  EXPECT_FALSE(release->IsActive());
  // The release lasts as long as the trigger is active; deactivating it blocks the synchronisation
  // again.
  EXPECT_TRUE(world.GetSynchronization(7)->IsSensorBlocking(release));
}

// The class names are what the effects in the tests below refer to: a sound, voice or title finds
// its entry here by name.
constexpr const char *EffectsConfig = R"(
class CfgSounds { class hello { sound[] = {"voice\hello.wss", 1, 1}; titles[] = {}; }; };
class CfgEnvSounds { class rain { sound[] = {"env\rain.wss", 0.5, 1}; }; };
class CfgMusic { class march { sound[] = {"music\march.ogg", 1, 1}; }; };
class CfgSFX { class birds { sounds[] = {"chirp"}; chirp[] = {"sound\chirp.wss", 1, 1, 100, 1, 1, 2, 3}; empty[] = {"", 0, 0}; }; };
class CfgTitles { defaultSpeed = 1; defaultTime = 5; class picture {}; };
class RscTitles { class banner {}; };
)";

TEST_F(DetectorTest, TheEffectsPlayOnlyForTheirConditionOrTheCameraUnit) {
  Use(EffectsConfig);
  Ref<EntityAI> person = NewUnit(0, Vector3P(400, 0, 400), nullptr, false);
  Ref<EntityAI> car = NewUnit(0, Vector3P(400, 0, 400), nullptr, false);
  Ref<EntityAI> other = NewUnit(0, Vector3P(400, 0, 400), nullptr, false);
  // The camera unit has a person and a separate vehicle, so a condition can match it by either.
  Ref<AIBrain> unit = NewBrain(person, car);
  world.SetMissionObjectVariable("me", person);
  world.SetMissionObjectVariable("myCar", car);
  world.SetMissionObjectVariable("other", other);
  // A Bool decides by itself. An object must be the camera unit's person or vehicle, an array must
  // contain one of them, and any other value, such as 1, plays nothing. Without a camera unit an
  // object has nothing to match.
  struct {
    const char *condition;
    bool withUnit, plays;
  } const cases[] = {
      {"true", false, true},        {"false", true, false},          {"me", true, true},
      {"myCar", true, true},        {"other", true, false},          {"[other, myCar]", true, true},
      {"[other]", true, false},     {"me", false, false},            {"1", true, false},
  };
  for (const auto &c : cases) {
    world.cameraUnit = c.withUnit ? unit.GetRef() : nullptr;
    Ref<Detector> trigger = NewTrigger();
    trigger->Effects().condition = RString(c.condition);
    trigger->Effects().sound = RString("hello");
    trigger->OnActivate(trigger);
    // OnActivate leaves the sound null when the condition holds the effects back, so the pointer
    // shows whether they played.
    EXPECT_EQ(trigger->GetSound() != nullptr, c.plays) << c.condition << " " << c.withUnit;
  }
}

TEST_F(DetectorTest, EachEffectReachesItsPlayer) {
  Use(EffectsConfig);
  Ref<EntityAI> unit = NewUnit(0, Vector3P(105, 0, 100));
  Ref<Detector> trigger = NewTrigger();
  trigger->SetActivation(ASAEast, ASATPresent, true);
  ArcadeEffects &effects = trigger->Effects();
  effects.sound = RString("hello");
  effects.voice = RString("hello");
  effects.soundEnv = RString("rain");
  effects.soundDet = RString("birds");
  effects.track = RString("march");
  effects.titleType = ArcadeEffects::TitleText;
  effects.titleEffect = TitBlackOut;
  effects.title = RString("Welcome");
  Step(*trigger);
  ASSERT_TRUE(trigger->IsActive());
  ASSERT_NE(trigger->GetSound(), nullptr);
  EXPECT_TRUE(trigger->GetSound()->IsPositional());
  EXPECT_FALSE(trigger->GetSound()->IsRepeating());
  EXPECT_FLOAT_EQ(trigger->GetSound()->GetTitleDistance(), 100);
  EXPECT_FLOAT_EQ(trigger->GetSound()->GetTitleSpeed(), -1);
  ASSERT_NE(trigger->GetVoice(), nullptr);
  // The voice comes from the listed unit, not from the trigger, because the list is not empty.
  EXPECT_EQ(trigger->GetVoiceSpeaker(), unit.GetRef());
  EXPECT_STREQ(world.GetEnvSound().name.Data(), "env\\rain.wss");
  ASSERT_NE(trigger->GetDynSound(), nullptr);
  ASSERT_NE(GSoundScene->GetMusic(), nullptr);
  ASSERT_NE(world.GetTitleEffect(), nullptr);
  EXPECT_EQ(world.GetTitleEffect()->GetContent(), TitleContent::Text);
  EXPECT_EQ(world.GetTitleEffect()->GetType(), TitBlackOut);
  EXPECT_STREQ(world.GetTitleEffect()->GetName().Data(), "Welcome");

  // The detection sound plays at the trigger while it is active.
  bool chirped = false;
  // The chirp does not have to start on the first step, so up to four are allowed; the search runs
  // over all requests the sound system has recorded.
  for (int i = 0; i < 4 && !chirped; ++i) {
    Step(*trigger);
    for (const auto &request : sound.system.requests) chirped = chirped || request.name == "sound\\chirp.wss";
  }
  EXPECT_TRUE(chirped);
  ASSERT_NE(trigger->GetDynSound()->GetWave(), nullptr);
  EXPECT_FLOAT_EQ(static_cast<RecordingWave *>(trigger->GetDynSound()->GetWave())->position.X(), 100);
  unit->SetPosition(Vector3P(400, 0, 400));
  Step(*trigger);
  EXPECT_FALSE(trigger->IsActive());
  // The detection sound belongs to the active state: deactivating drops the object itself.
  EXPECT_EQ(trigger->GetDynSound(), nullptr);

  // A voice without anyone listed speaks from the trigger; "$STOP$" stops
  // the music; the other title kinds.
  Ref<Detector> alone = NewTrigger(Vector3P(900, 0, 900));
  // Far from the unit and waiting for absence, this trigger activates with an empty list, which is
  // the case the voice needs.
  alone->SetActivation(ASAEast, ASATNotPresent, true);
  alone->Effects().voice = RString("hello");
  // Written in lower case to show that the word is matched without regard to case. The music
  // started by the first trigger is still there to be stopped.
  alone->Effects().track = RString("$stop$");
  alone->Effects().titleType = ArcadeEffects::TitleObject;
  alone->Effects().title = RString("picture");
  Step(*alone);
  EXPECT_EQ(alone->GetVoiceSpeaker(), alone.GetRef());
  EXPECT_EQ(GSoundScene->GetMusic(), nullptr);
  EXPECT_EQ(world.GetTitleEffect()->GetContent(), TitleContent::Object);
  Ref<Detector> banner = NewTrigger(Vector3P(900, 0, 900));
  banner->SetActivation(ASAEast, ASATNotPresent, true);
  banner->Effects().titleType = ArcadeEffects::TitleResource;
  banner->Effects().title = RString("banner");
  Step(*banner);
  EXPECT_EQ(world.GetTitleEffect()->GetContent(), TitleContent::Resource);
  EXPECT_STREQ(world.GetTitleEffect()->GetName().Data(), "banner");
}

// ---- radio ----

// An activation passed on from another machine runs here as the radio's;
// a passed deactivation ends it.
TEST_F(DetectorTest, AnActivationFromAnotherMachineRunsAsTheRadiosAndEndsWithItsDeactivation) {
  TriggerNetwork network;
  Ref<Detector> trigger = NewTrigger();
  trigger->SetActivation(ASAAlpha, ASATPresent, true);
  // Deactivating a trigger that was not active does nothing.
  trigger->Activate(false);
  EXPECT_FALSE(trigger->IsActive());
  trigger->Activate(true);
  EXPECT_TRUE(trigger->IsActive());
  trigger->Activate(false);
  EXPECT_FALSE(trigger->IsActive());
  Ref<Detector> refused = NewTrigger();
  refused->SetActivation(ASAAlpha, ASATPresent, true);
  // With "this" taken as true the condition is false, so even an activation from outside can be
  // turned down by the trigger's own condition.
  refused->SetStatements("!this", "", "");
  refused->Activate(true);
  EXPECT_FALSE(refused->IsActive());
}

TEST_F(DetectorTest, TheRadioActivatesTheChannelsTriggersForALivingPlayer) {
  TriggerNetwork network;
  Ref<Detector> radio = NewTrigger();
  radio->SetActivation(ASAAlpha, ASATPresent, false);
  // Activated before any radio command. As this trigger does not repeat, the commands below must
  // pass it over, and no activation of it may be sent.
  radio->ActivateByRadio();
  EXPECT_TRUE(radio->IsActive());
  // A condition is evaluated with "this" true.
  Ref<Detector> refused = NewTrigger();
  refused->SetActivation(ASAAlpha, ASATPresent, true);
  refused->SetStatements("!this", "", "");
  refused->ActivateByRadio();
  EXPECT_FALSE(refused->IsActive());

  Ref<Detector> repeating = NewTrigger(), muted = NewTrigger(), otherChannel = NewTrigger();
  repeating->SetActivation(ASAAlpha, ASATPresent, true);
  repeating->SetStatements("this", "calls = calls + 1", "");
  muted->SetActivation(ASAAlpha, ASATPresent, true);
  // This text, in whatever case, takes a trigger off the radio although its channel fits.
  muted->SetText(RString("NuLL"));
  otherChannel->SetActivation(ASABravo, ASATPresent, true);
  // A radio command looks for its triggers in this table, so they must be entered first. The
  // refused trigger above is left out.
  for (Detector *trigger : {radio.GetRef(), repeating.GetRef(), muted.GetRef(), otherChannel.GetRef()})
    world.SensorsMap().Add(SoftLink<Object>(trigger));
  world.GetMissionNamespace()->VarSet("calls", GameValue(0.0f));

  // There is no player yet, and the next call meets a dead one: neither may activate or send
  // anything.
  DisplayMap::RadioCommand(ASAAlpha);
  EXPECT_TRUE(network.activations.empty());
  Ref<EntityAI> player = NewUnit(1, Vector3P(0, 0, 0), nullptr, false);
  world.SetRealPlayer(player);
  player->SetDead(true);
  DisplayMap::RadioCommand(ASAAlpha);
  EXPECT_TRUE(network.activations.empty());
  player->SetDead(false);
  // Two commands give two activations: a repeating radio trigger answers again while it is still
  // active. Both network entries and both counts belong to it.
  DisplayMap::RadioCommand(ASAAlpha);
  DisplayMap::RadioCommand(ASAAlpha);
  ASSERT_EQ(network.activations.size(), 2u);
  for (const auto &activation : network.activations) {
    EXPECT_EQ(activation.first, repeating.GetRef());
    EXPECT_TRUE(activation.second);
  }
  EXPECT_FLOAT_EQ(Mission("calls").GetScalar(), 2);
  EXPECT_FALSE(muted->IsActive());
  EXPECT_FALSE(otherChannel->IsActive());
  // Radio triggers are never scanned, so they never deactivate.
  Step(*repeating);
  EXPECT_TRUE(repeating->IsActive());
  // Takes the player out of the world, which outlives this local reference within the test.
  world.SetRealPlayer(nullptr);
}

// ---- setters ----

TEST_F(DetectorTest, TheSettersMoveTheAssignmentsAsTheKindNeeds) {
  Ref<EntityAIFull> car = new EntityAIFull(nullptr, type, CreateObjectId{});
  Ref<EntityAI> walker = NewUnit(0, VZero, nullptr, false);
  Ref<AIGroup> group = new AIGroup;
  centers[0]->AddGroup(group);
  // The leader is the walker as a person and sits in the car, so the leader's vehicle is the car
  // and not the walker.
  Ref<AIBrain> leader = NewBrain(walker, car);
  group->AddUnit(leader);
  group->SetLeader(leader);
  car->SetCrewBrains(leader, leader, nullptr);
  // The order fixes the indices used below: the walker is 0, the car is 1.
  world.VehiclesMap().Add(SoftLink<Object>(walker));
  world.VehiclesMap().Add(SoftLink<Object>(car));

  // The last four members are the whole state expected after act has run. No group is null, no
  // vehicle is -1 and no static object is 0.
  struct Case {
    const char *name;
    std::function<void(Detector &)> act;
    ArcadeSensorActivation by;
    AIGroup *group;
    int vehicle;
    int32_t staticId;
  };
  const Case cases[] = {
      {"vehicle from the leader's vehicle",
       [&](Detector &d) {
         // The group leads to its leader, the leader to the car and the car to its place in the
         // table, 1. The group is dropped once the vehicle stands for it.
         d.AssignGroup(group);
         d.SetActivation(ASAVehicle, ASATPresent, false);
       },
       ASAVehicle, nullptr, 1, 0},
      {"vehicle with no leader's vehicle in the table changes nothing",
       [&](Detector &d) {
         Ref<AIGroup> alone = new AIGroup;
         d.AssignGroup(alone);
         d.SetActivation(ASAVehicle, ASATPresent, false);
         // The refused SetActivation left the group in place. It is cleared here by hand, so the
         // expected row is the state of an untouched trigger.
         d.AssignGroup(nullptr);
       },
       ASANone, nullptr, -1, 0},
      {"group from the commander of the assigned vehicle",
       [&](Detector &d) {
         // The other way round: index 1 is the car, its commander belongs to the group, and the
         // index goes back to -1 when the group takes over.
         d.AssignVehicle(1);
         d.SetActivation(ASAGroup, ASATPresent, false);
       },
       ASAGroup, group, -1, 0},
      {"any other kind clears the assignments",
       [&](Detector &d) {
         d.AssignGroup(group);
         d.SetActivation(ASAWest, ASATPresent, false);
       },
       ASAWest, nullptr, -1, 0},
      {"a group kind without anything assigned stays as it was",
       [&](Detector &d) { d.SetActivation(ASAMember, ASATPresent, false); }, ASANone, nullptr, -1, 0},
      {"attaching to a group kind takes the commander's group",
       [&](Detector &d) {
         // The trigger starts with a different group, so a call that left the old one in place
         // would be noticed.
         Ref<AIGroup> other = new AIGroup;
         d.AssignGroup(other);
         d.SetActivation(ASAMember, ASATPresent, false);
         d.AttachVehicle(car);
       },
       ASAMember, group, -1, 0},
      {"attaching to a group kind without a group",
       [&](Detector &d) {
         d.AssignGroup(group);
         d.SetActivation(ASALeader, ASATPresent, false);
         // With no vehicle there is no commander to take a group from, and a group kind without a
         // group falls back to ASANone.
         d.AttachVehicle(nullptr);
       },
       ASANone, nullptr, -1, 0},
      {"attaching a listed vehicle",
       [&](Detector &d) { d.AttachVehicle(walker); }, ASAVehicle, nullptr, 0, 0},
      {"attaching an unlisted vehicle to a vehicle trigger",
       [&](Detector &d) {
         d.AttachVehicle(walker);
         d.AttachVehicle(nullptr);
       },
       ASANone, nullptr, -1, 0},
      {"a static object",
       [&](Detector &d) {
         d.AssignGroup(group);
         d.AssignStatic(ObjectId(-77));
       },
       ASAStatic, nullptr, -1, -77},
      {"a vehicle index keeps the kind",
       [&](Detector &d) {
         // The new index drops the static id but does not touch the kind, which therefore stays
         // ASAStatic.
         d.AssignStatic(ObjectId(-77));
         d.AssignVehicle(4);
       },
       ASAStatic, nullptr, 4, 0},
  };
  for (const Case &c : cases) {
    Ref<Detector> trigger = NewTrigger();
    c.act(*trigger);
    EXPECT_EQ(trigger->GetActivationBy(), c.by) << c.name;
    EXPECT_EQ(trigger->GetAssignedGroup(), c.group) << c.name;
    EXPECT_EQ(trigger->GetAssignedVehicleIndex(), c.vehicle) << c.name;
    EXPECT_EQ(trigger->GetAssignedStatic().Encode(), c.staticId) << c.name;
  }
  Ref<Detector> vehicleTrigger = NewTrigger();
  vehicleTrigger->AttachVehicle(car);
  EXPECT_EQ(vehicleTrigger->GetAssignedVehicle(), car.GetRef());
}

TEST_F(DetectorTest, InitFromTemplateCopiesTheRecord) {
  ArcadeSensorInfo info;
  // The record goes through the same ordering as SetArea: extents 10 and 40 become a = 40 and b =
  // 10.
  info.a = 10;
  info.b = 40;
  info.angle = 0;
  info.rectangular = true;
  info.activationBy = ASAVehicle;
  info.activationType = ASATNotPresent;
  info.repeating = true;
  info.timeoutMin = 1;
  info.timeoutMid = 2;
  info.timeoutMax = 3;
  info.interruptable = true;
  info.type = ASTEnd3;
  // For the vehicle kind the index is copied as it is; the table has no entry put at 2 until later
  // in the test.
  info.idVehicle = 2;
  info.text = RString("gate");
  info.expCond = RString("true");
  info.expActiv = RString("opened = 1");
  info.expDesactiv = RString("closed = 1");
  info.synchronizations.Add(4);
  info.effects.sound = RString("hello");
  Ref<Detector> trigger = NewTrigger();
  trigger->InitFromTemplate(info);
  EXPECT_FLOAT_EQ(trigger->GetA(), 40);
  EXPECT_FLOAT_EQ(trigger->GetFocus(), std::sqrt(1500.0f));
  EXPECT_TRUE(trigger->IsRectangular());
  EXPECT_EQ(trigger->GetActivationBy(), ASAVehicle);
  EXPECT_EQ(trigger->GetActivationType(), ASATNotPresent);
  EXPECT_FLOAT_EQ(trigger->GetTimeoutMax(), 3);
  EXPECT_EQ(trigger->GetAction(), ASTEnd3);
  EXPECT_EQ(trigger->GetAssignedVehicleIndex(), 2);
  EXPECT_STREQ(trigger->GetText().Data(), "gate");
  EXPECT_STREQ(trigger->GetActivationStatement().Data(), "opened = 1");
  ASSERT_EQ(trigger->Synchronizations().Size(), 1);
  EXPECT_STREQ(trigger->Effects().sound.Data(), "hello");
  // Running the activation shows that the statement was compiled as the record was copied, not
  // merely stored as text.
  trigger->OnActivate(trigger);
  EXPECT_FLOAT_EQ(Mission("opened").GetScalar(), 1);

  // Another kind with a vehicle index takes the group of its commander.
  Ref<EntityAIFull> car = new EntityAIFull(nullptr, type, CreateObjectId{});
  Ref<AIGroup> group = new AIGroup;
  Ref<AIBrain> driver = NewBrain(NewUnit(0, VZero, nullptr, false), car);
  group->AddUnit(driver);
  car->SetCrewBrains(driver, driver, nullptr);
  // Room for index 2, the one the record names; the entries before it stay empty.
  world.VehiclesMap().Resize(3);
  world.VehiclesMap()[2] = SoftLink<Object>(car);
  // A negative static id names no static object.
  info.activationBy = ASAGroup;
  info.idStatic = -5;
  Ref<Detector> grouped = NewTrigger();
  grouped->InitFromTemplate(info);
  // The record names a vehicle and no group. The group is found through the car's commander, so
  // car, crew and table must be set up before the copy.
  EXPECT_EQ(grouped->GetAssignedGroup(), group.GetRef());
  EXPECT_EQ(grouped->GetAssignedStatic().Encode(), 0);
  EXPECT_EQ(grouped->GetActivationBy(), ASAGroup);
}

// ---- names ----

TEST(DetectorNames, TheTablesReadAndWriteTheTriggerKinds) {
  // "WIN" and "END1" share the value 5. Both can be read, but the value is written back as "END1",
  // so a loaded "WIN" changes its name when saved.
  EXPECT_EQ(GetEnumValue(ArcadeSensorTypeNames, "WIN"), 5);
  EXPECT_STREQ(GetEnumName(ArcadeSensorTypeNames, 5).Data(), "END1");
  EXPECT_EQ(GetEnumValue(ArcadeSensorActivationNames, "GUER SEIZED"), 19);
  // Lower case on purpose: reading a name does not depend on its case.
  EXPECT_EQ(GetEnumValue(ArcadeSensorActivationNames, "static"), 253);
  EXPECT_EQ(GetEnumValue(ArcadeSensorActivationNames, "MEMBER"), 257);
  EXPECT_STREQ(GetEnumName(ArcadeSensorActivationNames, 16).Data(), "JULIET");
  EXPECT_EQ(GetEnumValue(ArcadeSensorActivationTypeNames, "CIV D"), 5);
  EXPECT_STREQ(GetEnumName(ArcadeSensorActivationTypeNames, 1).Data(), "NOT PRESENT");
}

TEST(MissionTemplateNames, PlayerRolesReadTheirOldNamesAndWriteTheFirstOne) {
  struct Case {
    const char *name;
    int32_t value;
  };
  // Several spellings lead to one value: "PLAY", "0" and "0.000000" all read as 10. Numbers are
  // matched as texts of the table and not converted, as "2.000000" gives 1.
  const Case cases[] = {{"PLAY", 10}, {"play", 10}, {"0", 10},     {"0.000000", 10}, {"2.000000", 1},
                        {"-1", 0},    {"P2 GUNNER", 3}, {"PLAY CD", 7}, {"NONPLAY", 0}};
  for (const Case &c : cases) EXPECT_EQ(GetEnumValue(ArcadeUnitPlayerNames, c.name), c.value) << c.name;
  EXPECT_STREQ(GetEnumName(ArcadeUnitPlayerNames, APPlayableCDG).Data(), "PLAY CDG");
  EXPECT_STREQ(GetEnumName(ArcadeUnitPlayerNames, APPlayerCommander).Data(), "PLAYER COMMANDER");
  EXPECT_STREQ(GetEnumName(ArcadeUnitSpecialNames, ASpForm).Data(), "FORM");
  EXPECT_STREQ(GetEnumName(ArcadeUnitAgeNames, AAUnknown).Data(), "UNKNOWN");
  EXPECT_STREQ(GetEnumName(MarkerTypeNames, 2).Data(), "ELLIPSE");
  EXPECT_EQ(GetEnumValue(SideNames, "AMBIENT LIFE"), 9);
  // A name no table has loads as the no-match value, which the range
  // checks refuse.
  const int32_t unknown = GetEnumValue(ArcadeUnitSpecialNames, "HOVER");
  EXPECT_EQ(unknown, EnumValueNotFound);
  EXPECT_FALSE(IsValidArcadeUnitSpecial(unknown));
  EXPECT_TRUE(IsValidArcadeSensorActivation(ASAMember));
  // 100 lies between valid values, such as 19 and 253, so comparing with the smallest and largest
  // one would not be enough.
  EXPECT_FALSE(IsValidArcadeSensorActivation(100));
  EXPECT_FALSE(IsValidArcadeUnitPlayer(11));
}

TEST(MissionTemplateNames, SkillFollowsTheRankInSinglePrecision) {
  // The ends are compared exactly. In between the skill rises evenly from 0.2 by 0.8 / 6 a rank,
  // so rank 4 has 0.2 + 0.5333, about 0.7333.
  EXPECT_EQ(SkillFromRank(0), 0.2f);
  EXPECT_EQ(SkillFromRank(6), 1.0f);
  EXPECT_FLOAT_EQ(SkillFromRank(4), 0.73333335f);
}

} // namespace detectortest

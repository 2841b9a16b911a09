// Turning a man's gun, head and look: gun limits and rates by the move,
// the skill and the weapon's dexterity, recoil curves in sub-steps, the
// controllers' shake, the head and look steps, the view ellipse, looking
// at a direction and the aim transforms built about the axis points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

using ManAimTest = manaimtest::ManAimTest;

// Floats near 1 lie about 1.2e-7 apart, so this allows roughly eight rounding steps at the angles
// used, which are in radians.
constexpr float AimTol = 1e-6f;

// A point lists its time first, then x, y and shift: {0.05, 1, 0.5, 0.02} is x = 1, y = 0.5 and
// shift = 0.02 at 0.05 s.
Ref<RecoilFunction> AimCurve(const std::vector<RecoilPoint> &points) {
  AutoArray<RecoilPoint> list;
  for (const RecoilPoint &p : points) list.Add(p);
  return new RecoilFunction(list);
}

void AimExpectMatrix(const Matrix4P &a, const Matrix4P &b) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(a.Orientation().Get(r, c), b.Orientation().Get(r, c), AimTol) << r << "," << c;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.Position()[i], b.Position()[i], AimTol) << i;
}

Matrix4P AimT(const Vector3P &p) {
  Matrix4P m;
  m.SetTranslation(p);
  return m;
}
Matrix4P AimRx(float a) {
  Matrix4P m;
  m.SetRotationX(a);
  return m;
}
Matrix4P AimRy(float a) {
  Matrix4P m;
  m.SetRotationY(a);
  return m;
}

} // namespace

// Each row puts angles, wanted angles and speeds into a fresh man, calls TurnGun a number of times
// and checks where the gun and its speed end. Writing the members directly keeps the rows
// independent of how a wanted angle is normally chosen.
TEST_F(ManAimTest, TurnGunLimitsRatesAndSteps) {
  struct Case {
    const char *what;
    const char *move;
    const char *weapon;
    float deltaT;
    float gunX, gunY, wantedX, wantedY;
    float speedX, speedY;
    int steps;
    float expectX, expectY, expectSpeedX, expectSpeedY;
    bool changed;
  } cases[] = {
      // The half move halves the type's limits (60 and 45 degrees).
      {"half limits", "Half", nullptr, 0.02f, 2, -2, 2, -2, 0, 0, 1, 0.5235988f, -0.3926991f, -0.4f, 0.4f, true},
      {"locked", "Locked", nullptr, 0.02f, 0.3f, -0.2f, 0.3f, 0.2f, 1, 1, 1, 0, 0, 0, 0, true},
      {"locked near zero", "Locked", nullptr, 0.02f, 5e-6f, 0, 0.3f, 0, 0, 0, 1, 0, 0, 0, 0, false},
      // Wanted 2.4 (and 1.8 with the heading's gain 6), ramped by 0.4.
      {"ramp", "Free", nullptr, 0.02f, 0, 0, 0.3f, 0.3f, 0, 0, 1, 0.008f, 0.008f, 0.4f, 0.4f, true},
      // Capped at 5 x 0.2 x 1 after three ramps.
      {"cap", "Free", nullptr, 0.02f, 0, 0, 0.3f, 0.3f, 0, 0, 3, 0.008f + 0.016f + 0.02f, 0.008f + 0.016f + 0.02f, 1, 1,
       true},
      // Dexterity 2 doubles ramp and cap.
      {"dexterity", "Free", "Nimble", 0.02f, 0, 0, 0.3f, 0.3f, 0, 0, 1, 0.016f, 0.016f, 0.8f, 0.8f, true},
      // A long frame: e / deltaT, stopping on the target.
      {"long frame", "Free", nullptr, 0.2f, 0, 0, 0.1f, 0, 0, 0, 1, 0.1f, 0, 0.5f, 0, true},
      {"reached", "Free", nullptr, 0.02f, 0.1f, 0.1f, 0.1f, 0.1f, 0, 0, 1, 0.1f, 0.1f, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(c.move);
    if (c.weapon) {
      // The weapon is the first one given to this man, so it is selected as slot 0; the assertion
      // makes sure its dexterity really is in effect before the doubled rates are checked.
      man->GetWeaponsState().AddWeapon(man, WeaponTypes().New(c.weapon));
      man->GetWeaponsState().SelectWeapon(man, 0, false);
      ASSERT_EQ(man->CurrentDexterity(), 2.0f);
    }
    man->_gunXRot = c.gunX;
    man->_gunYRot = c.gunY;
    man->_gunXRotWanted = c.wantedX;
    man->_gunYRotWanted = c.wantedY;
    man->_gunXSpeed = c.speedX;
    man->_gunYSpeed = c.speedY;
    // Both recoil speeds start at the row's speedX, which is 1 for "locked", so that the check
    // further down can see them being cleared.
    man->_recoilXSpeed = man->_recoilYSpeed = c.speedX;
    // The counter tells whether the transforms were rebuilt, which must agree with the returned
    // flag.
    const int updates = man->_aimTransformUpdates;
    bool changed = false;
    // The flag of the last step is the one compared; "cap" takes three steps with speeds of 0.4,
    // 0.8 and 1.0.
    for (int i = 0; i < c.steps; ++i) changed = man->TurnGun(c.deltaT, false);
    // In "half limits" the gun starts at 2 and ends on 0.5235988, which is 30 degrees. The
    // expected speed of -0.4 shows that the wanted angle is limited as well, because a wanted
    // angle left at 2 would give no error and no speed.
    EXPECT_NEAR(man->_gunXRot, c.expectX, AimTol);
    EXPECT_NEAR(man->_gunYRot, c.expectY, AimTol);
    EXPECT_NEAR(man->_gunXSpeed, c.expectSpeedX, AimTol);
    EXPECT_NEAR(man->_gunYSpeed, c.expectSpeedY, AimTol);
    EXPECT_EQ(changed, c.changed);
    // "locked near zero" sets 5e-6 to 0 without counting it as a change, so no rebuild is expected
    // for it.
    EXPECT_EQ(man->_aimTransformUpdates > updates, c.changed);
    if (std::string(c.move) == "Locked") {
      EXPECT_EQ(man->_recoilXSpeed + man->_recoilYSpeed, 0.0f);
    }
  }
  // The long frame lands exactly on the target.
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  man->_gunXRotWanted = 0.1f;
  man->TurnGun(0.2f, false);
  // Compared without a tolerance. The gain of 8 would ask for a speed of 0.8 and carry the gun
  // 0.16 in 0.2 s; dividing the error by the frame time gives 0.5 and stops it at 0.1.
  EXPECT_EQ(man->_gunXRot, 0.1f);
  // A pose already changed by the moves is answered with rebuilt transforms.
  Ref<manaimtest::RecoilSoldier> still = NewSoldier("Free");
  const int updates = still->_aimTransformUpdates;
  // The second argument says that the pose has changed, so the call answers true and rebuilds once
  // even though the gun itself stands still.
  EXPECT_TRUE(still->TurnGun(0.02f, true));
  EXPECT_EQ(still->_aimTransformUpdates, updates + 1);
}

TEST_F(ManAimTest, RecoilRunsInSubStepsAndEnds) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  // The frame of 0.1 s is cut into steps of 0.02, sampled at 0, 0.02, 0.04, 0.06 and 0.08. On the
  // rising part 0.02 / 0.05 gives 0.4; on the falling part (0.09 - 0.06) / 0.04 gives 0.75.
  man->StartRecoil(AimCurve({{0, 0, 0, 0}, {0.05f, 1, 0.5f, 0.02f}, {0.09f, 0, 0, 0}}), 1);
  man->SetRecoilFactors(1, 1, 1);
  EXPECT_TRUE(man->TurnGun(0.1f, false));
  const float xs[] = {0, 0.4f, 0.8f, 0.75f, 0.25f};
  // Fatal when wrong, because the loop below indexes five entries.
  ASSERT_EQ(man->rates.size(), 5u);
  float sum = 0;
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(man->rates[i].X(), xs[i], AimTol);
    EXPECT_NEAR(man->rates[i].Y(), xs[i] * 0.5f, AimTol);
    EXPECT_NEAR(man->rates[i].Z(), xs[i] * 0.02f, AimTol);
    sum += xs[i];
  }
  // Each sub-step adds 0.02 x 20 x the curve's x.
  EXPECT_NEAR(man->_gunXRot, 0.4f * sum, 1e-5f);
  EXPECT_NEAR(man->_gunYRot, 0.2f * sum, 1e-5f);
  // The curve ends at 0.09, inside the frame, so the recoil is released and its speeds and shift
  // go back to zero; otherwise the last sample would keep pushing the gun.
  EXPECT_EQ(man->GetStartedRecoil(), nullptr);
  EXPECT_EQ(man->_recoilXSpeed, 0.0f);
  EXPECT_EQ(man->_recoilYSpeed, 0.0f);
  EXPECT_EQ(man->_recoilShift, 0.0f);

  // The factors scale the channels.
  Ref<manaimtest::RecoilSoldier> scaled = NewSoldier("Free");
  // A curve that stays at 1 in all channels makes the recorded rates equal to the factors. One
  // sub-step of 0.02 leaves the 0.1 s curve still running.
  scaled->StartRecoil(AimCurve({{0, 1, 1, 1}, {0.1f, 1, 1, 1}}), 1);
  scaled->SetRecoilFactors(2, 3, 0.5f);
  scaled->TurnGun(0.02f, false);
  ASSERT_EQ(scaled->rates.size(), 1u);
  EXPECT_EQ(scaled->rates[0], Vector3P(2, 3, 0.5f));
  EXPECT_NE(scaled->GetStartedRecoil(), nullptr);
}

// A curve needs two points to give any sample. With falling times the last point's 0.05 ends it
// after the samples at 0, 0.02 and 0.04. A zero, infinite or undefined frame time makes no
// sub-step and leaves the recoil where it was, so a bad frame neither loops without end nor drops
// the recoil.
TEST_F(ManAimTest, RecoilCurvesThatEndEarlyAndFramesWithoutSubSteps) {
  struct Case {
    const char *what;
    std::vector<RecoilPoint> points;
    float deltaT;
    size_t calls;
    bool running;
  } cases[] = {
      {"one point", {{0, 1, 1, 1}}, 0.02f, 0, false},
      // Times that fall back: the end comes at the last point's time 0.05.
      {"falling times", {{0, 1, 0, 0}, {0.1f, 1, 0, 0}, {0.05f, 1, 0, 0}}, 0.1f, 3, false},
      {"zero frame", {{0, 1, 0, 0}, {0.1f, 1, 0, 0}}, 0, 0, true},
      {"frame no number", {{0, 1, 0, 0}, {0.1f, 1, 0, 0}}, std::numeric_limits<float>::quiet_NaN(), 0, true},
      {"infinite frame", {{0, 1, 0, 0}, {0.1f, 1, 0, 0}}, std::numeric_limits<float>::infinity(), 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
    man->StartRecoil(AimCurve(c.points), 1);
    man->SetRecoilFactors(1, 1, 1);
    man->TurnGun(c.deltaT, false);
    EXPECT_EQ(man->rates.size(), c.calls);
    EXPECT_EQ(man->GetStartedRecoil() != nullptr, c.running);
    // The segment index may reach the last point but not go past it, which for a single point
    // means 0.
    EXPECT_LE(man->GetRecoilSegment(), int(c.points.size()) - 1);
  }
}

TEST_F(ManAimTest, ShakeOfTheCameraMan) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  Ref<manaimtest::RecoilSoldier> other = NewSoldier("Free");
  // The controllers are shaken for the man the camera is on, so the same curve on the other man
  // must leave them alone.
  world.SetCameraOnObject(man);
  HeadTracker &second = GHeadTracker();
  struct Case {
    bool present, enabled, second;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.present << c.enabled);
    second.SetPresent(c.present);
    second.SetEnabled(c.enabled);
    // The head tracker is global and keeps its last effect between rows, so a new effect is
    // recognised by its counter going up by one, which needs the tracker both present and enabled.
    const int before = second.LastEffect().applied;
    // Point sums 0.5 and 0.2: the shake value is 0.5.
    man->StartRecoil(AimCurve({{0, 0.5f, 0, 0}, {0.1f, 0.2f, 0, 0}}), 1);
    man->TurnGun(0.02f, false);
    const ForceFeedbackRecord &joy = GJoysticks().LastEffect();
    // Both axes get ten times the shake value: 0.5 becomes 5.
    EXPECT_NEAR(joy.x, 5, AimTol);
    EXPECT_NEAR(joy.y, 5, AimTol);
    EXPECT_EQ(joy.deltaT, 0.02f);
    EXPECT_EQ(second.LastEffect().applied, before + (c.second ? 1 : 0));
    if (c.second) {
      EXPECT_NEAR(second.LastEffect().x, 5, AimTol);
    }
  }
  // The tracker outlives this test, so its state is put back for the tests that follow.
  second.SetPresent(false);
  second.SetEnabled(false);
  // Another man shakes nothing.
  const int applied = GJoysticks().LastEffect().applied;
  other->StartRecoil(AimCurve({{0, 0.5f, 0, 0}, {0.1f, 0.2f, 0, 0}}), 1);
  other->TurnGun(0.02f, false);
  EXPECT_EQ(GJoysticks().LastEffect().applied, applied);
  // Without recoil the camera man's controllers get the stop.
  man->ReleaseRecoil();
  man->TurnGun(0.02f, false);
  EXPECT_TRUE(GJoysticks().LastEffect().stopped() || GJoysticks().LastEffect().x == 0);
  // The world lives longer than the local men, so the camera is taken off before they are
  // released.
  world.SetCameraOnObject(nullptr);
}

TEST_F(ManAimTest, SoldierRecoilRates) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  // The qualified call goes past the recording override. The angular rates are multiplied by 20,
  // so 0.1 gives 2 and -0.05 gives -1, while the shift is stored as it is.
  man->Soldier::SetRecoilRates(0.1f, -0.05f, 0.02f);
  EXPECT_NEAR(man->_recoilXSpeed, 2, AimTol);
  EXPECT_NEAR(man->_recoilYSpeed, -1, AimTol);
  EXPECT_EQ(man->_recoilShift, 0.02f);
}

TEST_F(ManAimTest, HeadRatesBySkillModeAndPlayer) {
  struct Case {
    const char *what;
    bool brain, player;
    int mode;
    // c is the rate per second by which the look closes on its target.
    float c;
  } cases[] = {
      // The player's brain has the full skill 1: c = 8, not capped.
      {"safe", true, false, 2, 2.5f}, {"aware", true, false, 3, 3.5f}, {"player", true, true, 2, 8},
      {"no brain", false, false, 2, 1.6f},
  };
  const float deltaT = 0.01f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
    Ref<AIUnit> unit;
    if (c.brain) {
      unit = new AIUnit(man);
      unit->SetAbility(0.5f);
      unit->SetCombatModeMajor(c.mode);
      man->SetBrain(unit);
    }
    if (c.player) world.SetRealPlayer(man);
    man->_lookXRotWanted = 0.5f;
    EXPECT_TRUE(man->TurnHead(deltaT, 1));
    // The step is c x deltaT x (error + pi/16). The added constant keeps the approach from slowing
    // down without end: for "safe" it is 2.5 x 0.01 x 0.69634955, about 0.0174.
    EXPECT_NEAR(man->_lookXRot, c.c * deltaT * (0.5f + 0.19634955f), AimTol);
    EXPECT_EQ(man->_headXRot, man->_lookXRot);
    // The world is shared by the rows, so the player is taken off again; otherwise the next man
    // would not be the first without one.
    world.SetRealPlayer(nullptr);
    man->SetBrain(nullptr);
  }
}

TEST_F(ManAimTest, HeadStepsContinuousInputAndLimits) {
  // No brain: c = 0.2 x 8 = 1.6 per second; deltaT makes c x deltaT 0.05.
  const float deltaT = 0.05f / 1.6f;
  for (float e : {0.5f, -0.5f}) {
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
    man->_lookXRotWanted = e;
    man->_lookYRotWanted = e;
    EXPECT_TRUE(man->TurnHead(deltaT, 1));
    // 0.05 x (0.5 + 0.19634955) = 0.03481748, with the same size in both directions and for both
    // angles.
    EXPECT_NEAR(man->_lookXRot, e > 0 ? 0.03481748f : -0.03481748f, AimTol);
    EXPECT_NEAR(man->_lookYRot, e > 0 ? 0.03481748f : -0.03481748f, AimTol);
    EXPECT_NEAR(man->_lookXRotAux, man->_lookXRot, AimTol);
  }
  // A small remaining angle is reached at once.
  Ref<manaimtest::RecoilSoldier> near = NewSoldier("Free");
  // The step would be 0.05 x (0.01 + 0.19634955), about 0.0103, which is more than the 0.01 left,
  // so the look stops on the target and does not overshoot.
  near->_lookXRotWanted = 0.01f;
  near->TurnHead(deltaT, 1);
  EXPECT_NEAR(near->_lookXRot, 0.01f, AimTol);

  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  // Continuous input is applied in full at once; the stepped approach would have moved by about
  // 0.0148. The auxiliary angle stays at 0, so this input is kept apart from the stepped look.
  man->_headXRotWantedCont = 0.1f;
  EXPECT_TRUE(man->TurnHead(deltaT, 1));
  EXPECT_NEAR(man->_lookXRot, 0.1f, AimTol);
  EXPECT_EQ(man->_lookXRotAux, 0.0f);
  Ref<manaimtest::RecoilSoldier> tiny = NewSoldier("Free");
  // Input as small as 1e-7 is dropped: nothing is reported as changed and the look stays exactly
  // at 0.
  tiny->_headXRotWantedCont = 1e-7f;
  EXPECT_FALSE(tiny->TurnHead(deltaT, 1));
  EXPECT_EQ(tiny->_lookXRot, 0.0f);
  // The head takes the look, then each is limited on its own: the look
  // stays within "ViewPilot" (90 degrees), the AI head within 70.
  Ref<manaimtest::RecoilSoldier> wide = NewSoldier("Free");
  // 1.5 is about 86 degrees, inside the look's 90 but beyond the head's 70 (1.2217305). The look
  // already stands on its target, so the call reports no change.
  wide->_lookYRot = wide->_lookYRotAux = wide->_lookYRotWanted = 1.5f;
  EXPECT_FALSE(wide->TurnHead(deltaT, 1));
  EXPECT_NEAR(wide->_lookYRot, 1.5f, AimTol);
  EXPECT_NEAR(wide->_headYRot, 1.2217305f, AimTol);
}

// The pair of angles is scaled back onto an ellipse with radii of 60 and 90 degrees. For (1.2,
// 1.0) the sum (1.2 / 1.0472)^2 + (1.0 / 1.5708)^2 is about 1.718, so both angles are divided by
// its root, 1.311, which keeps the direction of the look. (0.5, 0.5) gives about 0.33 and is left
// alone.
TEST_F(ManAimTest, ViewEllipse) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  struct Case {
    float x, y, ex, ey;
  } cases[] = {{1.2f, 1.0f, 0.91541547f, 0.76284617f}, {0.5f, 0.5f, 0.5f, 0.5f}, {-1.2f, -1.0f, -0.91541547f, -0.76284617f}};
  for (const Case &c : cases) {
    float x = c.x, y = c.y;
    man->LimitViewAngles(x, y, false);
    EXPECT_NEAR(x, c.ex, AimTol);
    EXPECT_NEAR(y, c.ey, AimTol);
  }
  // A radius of 0 counts its term unscaled: s = 0.81 + 0.81 / (pi/2)^2.
  Ref<Soldier> flat = new manaimtest::RecoilSoldier(FlatType(), true);
  float x = 0.9f, y = 0.9f;
  flat->LimitViewAngles(x, y, false);
  // s comes to about 1.138, so both angles shrink from 0.9 to about 0.844; the zero radius causes
  // no division by zero.
  const float s = 0.81f + 0.81f / (1.5707963f * 1.5707963f);
  EXPECT_NEAR(x, 0.9f * std::sqrt(1 / s), AimTol);
  EXPECT_NEAR(y, 0.9f * std::sqrt(1 / s), AimTol);
  // The head: an AI man's heading stays within 70 degrees, the player's not.
  float hx = 0, hy = 1.5f;
  // The last argument selects the head's limits in place of the look's.
  man->LimitViewAngles(hx, hy, true);
  EXPECT_NEAR(hy, 1.2217305f, AimTol);
  world.SetRealPlayer(man);
  hy = 1.5f;
  man->LimitViewAngles(hx, hy, true);
  EXPECT_NEAR(hy, 1.5f, AimTol);
  world.SetRealPlayer(nullptr);
}

TEST_F(ManAimTest, LookAtDirectionAndLookAround) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  Matrix4P frame;
  frame.SetRotationY(0.3f);
  frame.SetPosition(Vector3P(5, 0, 7));
  man->SetTransform(frame);
  // The direction is given in the world and has to be brought into the man's own frame; his turn
  // of 0.3 must cancel out and his position must not matter. Ahead and to the right gives a
  // negative heading, here -45 degrees.
  man->LookAtDirection(frame.Orientation() * Vector3P(1, 0, 1));
  EXPECT_NEAR(man->_lookYRotWanted, -0.7853982f, AimTol);
  EXPECT_NEAR(man->_lookXRotWanted, 0, AimTol);
  EXPECT_NEAR(man->_headYRotWanted, -0.7853982f, AimTol);
  EXPECT_NEAR(man->_headXRotWanted, 0, AimTol);
  // Far aside: the look is limited first, then the head from the limited look.
  man->LookAtDirection(frame.Orientation() * Vector3P(-1, 0, -0.2f));
  EXPECT_NEAR(man->_headYRotWanted, 1.2217305f, AimTol);
  EXPECT_GT(man->_lookYRotWanted, 1.2217305f);

  struct Case {
    float degrees, wait;
  } cases[] = {{10, 0.8f}, {20, 1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.degrees);
    Ref<manaimtest::RecoilSoldier> looker = NewSoldier("Free");
    looker->_lookAroundTime = 0;
    looker->_lookAroundWait = 1;
    // Non-zero start values make it visible that the wanted angles are set back to 0 when no
    // look-around period is running.
    looker->_lookYRotWanted = looker->_lookXRotWanted = looker->_headYRotWanted = looker->_headXRotWanted = 0.3f;
    const float a = c.degrees * 0.017453292f;
    looker->LookAt(Vector3P(std::sin(a), 0, std::cos(a)), nullptr, 0.1f);
    // At 10 degrees the wait drops by 0.2, twice the frame time of 0.1; at 20 degrees it stays at
    // 1.
    EXPECT_NEAR(looker->_lookAroundWait, c.wait, AimTol);
    EXPECT_EQ(looker->_lookYRotWanted, 0.0f);
    EXPECT_EQ(looker->_lookXRotWanted, 0.0f);
    EXPECT_EQ(looker->_headYRotWanted, 0.0f);
    EXPECT_EQ(looker->_headXRotWanted, 0.0f);
    // In a look-around period the look follows the direction.
    looker->_lookAroundTime = 1;
    looker->LookAt(Vector3P(std::sin(a), 0, std::cos(a)), nullptr, 0.1f);
    EXPECT_NEAR(looker->_lookYRotWanted, -a, AimTol);
  }

  // With a target, the brain's estimate of it seen from the eyes: the
  // other man's aiming point, 5 m ahead and 5 m to the right.
  Ref<manaimtest::RecoilSoldier> other = NewSoldier("Free");
  // Aiming point and eyes share the height 1.5, so the difference is (5, 0, 5): heading -45
  // degrees and no dive.
  other->_aimingPositionWorld = Vector3P(5, 1.5f, 5);
  Ref<TargetMinimal> record = new TargetMinimal(other);
  Ref<manaimtest::RecoilSoldier> watcher = NewSoldier("Free");
  watcher->_cameraPositionWorld = Vector3P(0, 1.5f, 0);
  watcher->_lookAroundTime = 1;
  watcher->LookAt(Vector3P(0, 0, 1), record, 0.1f);
  EXPECT_NEAR(watcher->_lookYRotWanted, 0, AimTol) << "no brain: the given direction";
  // The same call is repeated with a brain, which is what makes the target's estimate replace the
  // given direction.
  Ref<AIUnit> unit = new AIUnit(watcher);
  watcher->SetBrain(unit);
  watcher->LookAt(Vector3P(0, 0, 1), record, 0.1f);
  EXPECT_NEAR(watcher->_lookYRotWanted, -0.7853982f, AimTol);
  EXPECT_NEAR(watcher->_lookXRotWanted, 0, AimTol);
  watcher->SetBrain(nullptr);
}

TEST_F(ManAimTest, AimTransformsAboutTheAxisPoints) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Free");
  man->UpdateAimTransforms();
  EXPECT_TRUE(man->_gunTransIdentity);
  EXPECT_TRUE(man->_headTransIdentity);
  AimExpectMatrix(man->_gunTrans, MIdentity);
  AimExpectMatrix(man->_lookTrans, MIdentity);

  // The centres are read after animation, because the turns go about the points as they stand in
  // the current pose.
  const Vector3P pa = man->AnimatedMemoryPoint(type->GetAimingAxisPoint());
  const Vector3P pl = man->AnimatedMemoryPoint(type->GetLeaningAxisPoint());
  const Vector3P ph = man->AnimatedMemoryPoint(type->GetHeadAxisPoint());
  // The three centres are distinct points of the memory level.
  EXPECT_NE(pa, pl);
  EXPECT_NE(pa, ph);

  struct Case {
    // bodyX and bodyY are the share of the turn expected in _gunTrans: two thirds of the gun
    // angle, at most 10 degrees. 0.15 gives 0.1, while 0.3 would give 0.2 and is cut to
    // 0.17453292.
    float gunX, gunY, bodyX, bodyY;
  } cases[] = {{0.3f, 0, 0.17453292f, 0}, {0.15f, -0.3f, 0.1f, -0.17453292f}, {-0.15f, 0.1f, -0.1f, 0.1f * 2 / 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gunX);
    man->_gunXRot = c.gunX;
    man->_gunYRot = c.gunY;
    man->_recoilShift = 0.05f;
    man->_headXRot = 0.1f;
    man->_headYRot = 0.2f;
    man->_lookXRot = -0.1f;
    man->_lookYRot = 0.4f;
    man->UpdateAimTransforms();
    EXPECT_FALSE(man->_gunTransIdentity);
    EXPECT_FALSE(man->_headTransIdentity);
    // Read from the right: move the axis point to the origin together with the recoil shift along
    // z, turn by elevation and then heading, and move back. Elevation enters with a minus sign.
    const Matrix4P gun = AimT(pa) * AimRy(c.bodyY) * AimRx(-c.bodyX) * AimT(-pa - Vector3P(0, 0, 0.05f));
    // The rest of the turn goes about the leaning axis, so both parts together make the full gun
    // angle: 0.17453292 + 0.12546708 = 0.3.
    const Matrix4P body =
        AimT(pl) * AimRy(c.gunY - c.bodyY) * AimRx(-(c.gunX - c.bodyX)) * AimT(-pl);
    Matrix4P g = MIdentity;
    // The transpose of a rotation is its inverse, so head and look first undo the turn in
    // _gunBodyTrans and their own angles are not added to it.
    g.SetOrientation(body.Orientation().Transposed());
    const Matrix4P head = AimT(ph) * AimRy(0.2f) * AimRx(-0.1f) * g * AimT(-ph);
    const Matrix4P look = AimT(ph) * AimRy(0.4f) * AimRx(0.1f) * g * AimT(-ph);
    AimExpectMatrix(man->_gunTrans, gun);
    AimExpectMatrix(man->_gunBodyTrans, body);
    AimExpectMatrix(man->_headTrans, head);
    AimExpectMatrix(man->_lookTrans, look);
  }
  // The look alone turns only the look.
  Ref<manaimtest::RecoilSoldier> looker = NewSoldier("Free");
  looker->_lookYRot = 0.4f;
  looker->UpdateAimTransforms();
  EXPECT_TRUE(looker->_gunTransIdentity);
  EXPECT_TRUE(looker->_headTransIdentity);
  // The head axis point was read from the other man; it fits because both men play the same move
  // from its start.
  AimExpectMatrix(looker->_lookTrans, AimT(ph) * AimRy(0.4f) * AimT(-ph));

  // Without memory points the turns are about the origin.
  Ref<Soldier> bare = new manaimtest::RecoilSoldier(BareType(), true);
  bare->_gunXRot = 0.3f;
  bare->UpdateAimTransforms();
  // The type without a memory level still splits the angle in the same way; the missing
  // translations are the difference.
  AimExpectMatrix(bare->_gunTrans, AimRx(-0.17453292f));
  AimExpectMatrix(bare->_gunBodyTrans, AimRx(-(0.3f - 0.17453292f)));
}

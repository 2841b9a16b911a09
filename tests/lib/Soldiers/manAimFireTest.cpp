// Aiming at targets: the aim spread, the player's sway, the aim without a
// target, the aim point with lead and drop, the AI's aim with its sway and
// aiming error, and the aim along a cover's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/World/glob.hpp"
#include "lib/Paths/cover.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

// Absolute tolerance for angles, times and factors. Checks whose values come from positions about
// 100 m out or from large drops use 1e-4 instead, because float rounding there is coarser.
constexpr float AfTol = 1e-5f;

// AfGuided differs from AfRocket only in maxControlRange, and AfPipe alone has an
// indirectHitRange. The readiness and safe distance tests depend on these differences, so keep the
// other values equal when editing.
const char *AfAmmo = R"(
  class AfBullet { simulation = "shotBullet"; hit = 5; cost = 2; };
  class AfShell { simulation = "shotShell"; hit = 5; cost = 2; };
  class AfRocket { simulation = "shotMissile"; hit = 5; cost = 2; maxSpeed = 200; };
  class AfLaser { simulation = "laserDesignate"; hit = 0; cost = 1; };
  class AfGuided { simulation = "shotMissile"; hit = 5; cost = 2; maxSpeed = 200; maxControlRange = 100; };
  class AfPipe { simulation = "shotPipeBomb"; hit = 5; cost = 2; indirectHit = 20; indirectHitRange = 10; };)";
// AfGrenadeMag and AfShellMag hold the same ammunition, so only initSpeed (20 against 60) tells a
// thrown grenade from a fired shell. AfStillMag has speed 0 to reach the division of distance by
// speed.
const char *AfMagazines = R"(
  class AfRifleMag { count = 30; ammo = "AfBullet"; initSpeed = 900; maxLeadSpeed = 20; };
  class AfSlowMag { count = 30; ammo = "AfBullet"; initSpeed = 300; maxLeadSpeed = 20; };
  class AfStillMag { count = 30; ammo = "AfBullet"; initSpeed = 0; maxLeadSpeed = 20; };
  class AfGrenadeMag { count = 1; ammo = "AfShell"; initSpeed = 20; maxLeadSpeed = 20; };
  class AfShellMag { count = 1; ammo = "AfShell"; initSpeed = 60; maxLeadSpeed = 20; };
  class AfRocketMag { count = 1; ammo = "AfRocket"; initSpeed = 50; maxLeadSpeed = 20; };
  class AfGuidedMag { count = 1; ammo = "AfGuided"; initSpeed = 50; maxLeadSpeed = 20; };
  class AfLaserMag { count = 1; ammo = "AfLaser"; initSpeed = 0; };
  class AfPipeMag { count = 1; ammo = "AfPipe"; initSpeed = 0; };)";
// The mode's ranges and dispersion enter expected values below: 0.002 in the allowed miss of
// unguided shots, 100 and 50 in the reach of a pipe bomb.
const char *AfWeapons = R"(
  class AfRifle { type = 1; muzzles[] = {"AfMuzzle"};
    class AfMuzzle { magazines[] = {"AfRifleMag"}; modes[] = {"Single"};
      class Single { maxRange = 100; midRange = 50; dispersion = 0.002; }; }; };)";

// A soldier whose target estimate is fixed by the test.
class AfSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // Writes the speed field directly, so a test can give the man a speed without simulating any
  // movement.
  void SetEntitySpeed(const Vector3P &speed) { _speed = speed; }
  // The fire target stays what the test set; the checks answer as told
  // and the shots are counted.
  void UpdateFireTarget(const TurretContext &) override { ++targetUpdates; }
  bool IsWeaponReady(const WeaponsState &, int) const override { return ready; }
  // A readiness of 0 or more replaces the real calculation, which lets the fire step tests choose
  // it. The readiness tests leave it at -1 and so reach Soldier::GetAimed.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override {
    return readiness >= 0 ? readiness : Soldier::GetAimed(context, weapon, target, exact);
  }
  // Ignores the target passed in and hands out the three fields below. A test therefore moves the
  // target by setting estimate, not by moving the object in the record.
  float AimTargetEstimate(const TurretContext &context, const Target *target, int weapon, bool exact,
                          Vector3P &position, Vector3P &velocity) const override;
  // Does not call the base class, so no shot is created here; the slot is only noted and success
  // reported.
  bool Fire(const TurretContext &, int slot, Object *target) override {
    fired.push_back(slot);
    return true;
  }
  Vector3P estimate{0, 0, 0}, estimateSpeed{0, 0, 0};
  int targetUpdates = 0;
  bool ready = true;
  // Below 0 the man's own readiness answers.
  float readiness = -1;
  // Returned by AimTargetEstimate as the certainty of the estimate; 1 leaves the readiness
  // unreduced.
  float confidence = 1;
  std::vector<int> fired;
};

float AfSoldier::AimTargetEstimate(const TurretContext &, const Target *, int, bool, Vector3P &position,
                                   Vector3P &velocity) const {
  position = estimate;
  velocity = estimateSpeed;
  return confidence;
}

// Keeps men, brains and target records alive for a whole test through its three vectors, which is
// why the helpers can hand out raw pointers. Those pointers end with TearDown.
class ManAimFireTest : public manaimtest::ManAimTest {
protected:
  // Splices the test classes into the base fixture's config text, right after the opening brace of
  // each config class. The searched strings must match that text exactly, so a change of spacing
  // there has to be repeated here.
  std::string AdjustConfig(std::string text) const override {
    text = manaimtest::ReplaceOnce(text, "limitGunMovement = 1; visibleSize = 0.5;",
                                   "limitGunMovement = 1; visibleSize = 0.5; aimPrecision = 1;");
    text = manaimtest::ReplaceOnce(text, "class CfgAmmo {", std::string("class CfgAmmo {") + AfAmmo);
    text = manaimtest::ReplaceOnce(text, "class CfgMagazines {", std::string("class CfgMagazines {") + AfMagazines);
    return manaimtest::ReplaceOnce(text, "class CfgWeapons {", std::string("class CfgWeapons {") + AfWeapons);
  }
  void SetUp() override {
    ManAimTest::SetUp();
    // The generator is global, so it is saved before seeding and put back in TearDown. The fixed
    // seed makes the random walks repeat from run to run.
    savedRandom = GRandGen;
    GRandGen = RandomGenerator(0, 1357);
  }
  void TearDown() override {
    GRandGen = savedRandom;
    // Brains go first, while the men they belong to still exist; then the men are released, and
    // only then is the base fixture torn down.
    TearDownBrains();
    men.clear();
    ManAimTest::TearDown();
  }
  AfSoldier *NewMan() {
    banktest::FrameLines quiet;
    Ref<AfSoldier> man = new AfSoldier(type, true);
    // Starts in the move "Free", in which weapons can be used. The readiness test switches to
    // "Unarmed" to show the opposite.
    man->_moves.ResetMove(type->GetMovesType()->FindMove("Free"), nullptr);
    men.push_back(man);
    return man;
  }
  // The rifle added and selected; its slot.
  static int Arm(Man *man) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_GE(state.AddWeapon(man, WeaponTypes().New("AfRifle"), false, false), 0);
    state._currentWeapon = 0;
    // The slot is taken to be 0 and not looked up, so Arm suits only a man who has no weapon yet.
    return 0;
  }
  // A magazine of the name carried and loaded into the slot.
  static void Load(Man *man, int slot, const char *magazine) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    const int index = state.AddMagazineByName(man, magazine);
    // A failed ASSERT leaves only this helper; the calling test carries on with the slot's
    // magazine unchanged.
    ASSERT_GE(index, 0) << magazine;
    // Sets the slot's magazine directly. The muzzle's own list names only AfRifleMag, yet this way
    // the rifle can be tested with every kind of ammunition. A second Load replaces the first in
    // the slot.
    state.GetSlot(slot)._magazine = state.GetMagazines()[index];
  }
  // The context points at the man's own weapons state and does not copy it. A context made once
  // therefore sees later Load calls, but must not outlive the man.
  static TurretContext Own(Man *man) {
    TurretContext context;
    context._weapons = &man->GetWeaponsState();
    return context;
  }
  // The number of draws the generator took since the copy was made (at
  // most limit + 1).
  static int DrawsSince(RandomGenerator copy, int limit) {
    // Advances the copy one draw at a time until its next four numbers equal the next four of
    // GRandGen; the number of advances is the count. Four are compared so that one chance match
    // does not end the search early. Both sides work on copies, so counting does not disturb the
    // generator.
    for (int n = 0; n <= limit; ++n, copy.NextFloat()) {
      RandomGenerator a = copy, b = GRandGen;
      bool same = true;
      for (int i = 0; i < 4; ++i) same = a.NextFloat() == b.NextFloat() && same;
      if (same) return n;
    }
    return limit + 1;
  }

  // A man with a brain, the rifle loaded and a fire target in the fire
  // state (weapon 0, firing allowed).
  AfSoldier *NewShooter() {
    AfSoldier *man = NewMan();
    Ref<AIUnit> unit = new AIUnit(man);
    units.push_back(unit);
    man->SetBrain(unit);
    const int slot = Arm(man);
    Load(man, slot, "AfRifleMag");
    Ref<AfSoldier> other = NewMan();
    // Kept in records as well, so the fire target still exists after this function returns.
    Ref<TargetMinimal> record = new TargetMinimal(other);
    records.push_back(record);
    other->SetPosition(Vector3P(0, 0, 100));
    man->estimate = Vector3P(0, 0, 100);
    FireState &fire = man->GetWeaponsState()._fire;
    fire._fireTarget = record.GetRef();
    fire._weapon = slot;
    fire._firePrepareOnly = false;
    // Enough for the fire step to shoot, so a shooter fires unless the test takes away one of the
    // conditions.
    man->readiness = 0.6f;
    return man;
  }
  void TearDownBrains() {
    // Detaches each brain before units drops its references, so no man is left with a brain during
    // the release.
    for (AfSoldier *man : men) man->SetBrain(nullptr);
    units.clear();
    records.clear();
  }

  std::vector<Ref<AfSoldier>> men;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<TargetMinimal>> records;
  RandomGenerator savedRandom;
};

TEST_F(ManAimFireTest, AimPrecisionBySpeedTirednessHandsAndDesignator) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  EXPECT_NEAR(man->GetAimPrecision(), 0.005f, AfTol) << "still, unhurt, rested";
  // Y is the vertical axis, so only the 2 m/s along Z counts: it adds 0.05 to the resting 0.005.
  // Each influence is set back before the next one, otherwise the terms would add up.
  man->SetEntitySpeed(Vector3P(0, 5, 2));
  EXPECT_NEAR(man->GetAimPrecision(), 0.055f, AfTol) << "2 m/s across; the vertical part does not count";
  man->SetEntitySpeed(Vector3P(0, 0, 0));
  man->_tired = 0.5f;
  EXPECT_NEAR(man->GetAimPrecision(), 0.035f, AfTol) << "tired";
  man->_tired = 0;
  const int hands = type->GetHitHands();
  ASSERT_GE(hands, 0) << "the type has HitHands";
  {
    man->SetHitPartDamage(nullptr, hands, 0.2f, false);
    EXPECT_NEAR(man->GetAimPrecision(), 0.015f, AfTol) << "hurt hands";
    // Heals the hands again so that the breath check starts from the resting value.
    man->SetHitPartDamage(nullptr, hands, 0.0f, false);
  }
  man->_breath = 1;
  man->_breathHold = 0;
  EXPECT_NEAR(man->GetAimPrecisionValue(), 0.02f, AfTol) << "shake 5 without a brain";
  Load(man, slot, "AfLaserMag");
  // The same man with the resting 0.005 divided by 5.
  EXPECT_NEAR(man->GetAimPrecision(), 0.001f, AfTol) << "a designator's is a fifth";
}

TEST_F(ManAimFireTest, PlayerAimAnglesSwayAndAnswer) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  TurretContext context = Own(man);
  // With the sway time at now no step is due, so the sway values set here reach the aim unchanged.
  man->_swayTime = Glob().time;
  man->_swayX = 0.01f;
  man->_swayY = 0.02f;
  man->_aimError = 0.3f;
  EXPECT_TRUE(man->AimWeaponDirect(context, slot, Vector3P(1, 0, 1))) << "no forced weapon: true at once";
  // Headings turn negative towards +X: the direction (1, 0, 1) lies 45 degrees to that side and
  // gives -0.785.
  EXPECT_NEAR(man->_gunYRotAim, -0.7853982f, AfTol);
  EXPECT_NEAR(man->_gunXRotAim, 0, AfTol);
  // The Aim angles hold the pure direction, the Wanted angles add a quarter of the sway. The axes
  // cross over: _swayY shifts the heading (0.25 x 0.02 = 0.005) and _swayX the elevation.
  EXPECT_NEAR(man->_gunYRotWanted, -0.7853982f + 0.25f * 0.02f, AfTol);
  EXPECT_NEAR(man->_gunXRotWanted, 0.25f * 0.01f, AfTol);
  // The aiming error of 0.3 set above is cleared, since direct aiming does not use the AI's error.
  EXPECT_EQ(man->_aimError, 0);

  // The heading sway stays within the turn limits: at the lower limit it
  // may not turn further down.
  man->_swayY = -0.5f;
  man->AimWeapon(context, slot, Vector3P(1, 0, 1));
  EXPECT_EQ(man->_swayY, 0);
  man->_swayY = 0.5f;
  man->AimWeapon(context, slot, Vector3P(1, 0, 1));
  EXPECT_EQ(man->_swayY, 0.5f);

  // A forced weapon answers whether the gun is on the wanted angles.
  man->GetWeaponsState()._forceFireWeapon = slot;
  man->_swayX = man->_swayY = 0;
  man->_gunYRot = -0.7853982f;
  // An elevation error of 0.005 still counts as on target, 0.05 does not; the tolerance lies
  // between the two.
  man->_gunXRot = 0.005f;
  EXPECT_TRUE(man->AimWeapon(context, slot, Vector3P(1, 0, 1)));
  man->_gunXRot = 0.05f;
  EXPECT_FALSE(man->AimWeapon(context, slot, Vector3P(1, 0, 1)));
}

TEST_F(ManAimFireTest, PlayerSwayStepsAndBoundedCatchUp) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  TurretContext context = Own(man);
  // The bound of the sway: shake 5 without a brain, times the precision 0.005, gives 0.025.
  const float amp = 5 * man->GetAimPrecision() * 1.0f;
  const int32_t now = Glob().time;
  struct Case {
    // Milliseconds since the last sway step. The largest value still fits int32_t when subtracted
    // from a small clock value.
    int32_t ago;
    int minDraws, maxDraws;
    const char *what;
  } cases[] = {
      {100, 0, 0, "less than one step: no change"},
      {450, 4, 4, "two steps: two pairs"},
      // A long pause walks at most 2 s: about ten pairs, not millions.
      {2000000000, 18, 20, "long pause"},
  };
  for (const Case &c : cases) {
    man->_swayTime = now - c.ago;
    const RandomGenerator before = GRandGen;
    man->AimWeapon(context, slot, Vector3P(0, 0, 1));
    const int draws = DrawsSince(before, 40);
    EXPECT_GE(draws, c.minDraws) << c.what;
    EXPECT_LE(draws, c.maxDraws) << c.what;
    EXPECT_LE(std::fabs(man->_swayX), amp + AfTol) << c.what;
    EXPECT_LE(std::fabs(man->_swayY), amp + AfTol) << c.what;
    // After a walk the time is set to now itself: the 50 ms left over from 450 ms are dropped, not
    // carried into the next call.
    if (c.maxDraws > 0) { EXPECT_EQ(man->_swayTime, now) << c.what; }
  }
}

TEST_F(ManAimFireTest, AimWithoutTargetByAmmunition) {
  // answer is what AimUp returns, aims whether it sets the gun's angles. They are separate because
  // a pipe bomb answers true without aiming.
  struct Case {
    const char *magazine;
    bool answer, aims;
    float elevation;
  } cases[] = {
      {"AfGrenadeMag", true, true, std::atan2(0.5f, 1.0f)},
      {"AfShellMag", true, true, 0.7853982f},
      {"AfRifleMag", true, true, std::atan2(10.0f, 1.0f)},
      {"AfPipeMag", true, false, 0},
      {"AfLaserMag", false, false, 0},
      {nullptr, false, false, 0},
  };
  for (const Case &c : cases) {
    AfSoldier *man = NewMan();
    const int slot = Arm(man);
    if (c.magazine) Load(man, slot, c.magazine);
    // 9 rad is no possible elevation, so finding it afterwards proves that AimUp wrote nothing.
    man->_gunXRotAim = 9;
    const std::string what = c.magazine ? c.magazine : "no magazine";
    EXPECT_EQ(man->AimUp(Own(man)), c.answer) << what;
    if (c.aims)
      EXPECT_NEAR(man->_gunXRotAim, c.elevation, AfTol) << what;
    else
      EXPECT_EQ(man->_gunXRotAim, 9) << what << ": not aimed";
  }
}

TEST_F(ManAimFireTest, AimPointLeadAndDrop) {
  // The shooter stands at the origin and the estimate has height 0, so the aim point's Y is the
  // drop correction alone and its X the lead alone. The drop is half of g (4.9033) times the
  // flight time squared: 450 m at 900 m/s takes 0.5 s and drops 1.2258 m.
  struct Case {
    const char *magazine;
    float distance, aimError;
    Vector3P speed;
    float leadTime, drop, leadX;
    const char *what;
  } cases[] = {
      {"AfRifleMag", 25, 0, {0, 0, 0}, 25.0f / 900, 4.9033f * (25.0f / 900) * (25.0f / 900), 0, "25 m"},
      {"AfRifleMag", 60, 0.1f, {0, 0, 0}, 62.0f / 900, 4.9033f * (62.0f / 900) * (62.0f / 900), 0, "aim error"},
      {"AfRifleMag", 5, 0, {0, 0, 0}, 10.0f / 900, 4.9033f * (10.0f / 900) * (10.0f / 900), 0, "near: 10 m"},
      {"AfRifleMag", 450, 0, {0, 0, 0}, 0.5f, 1.225825f, 0, "bullets at 450 m"},
      {"AfSlowMag", 1800, 0, {0, 0, 0}, 4, 78.4528f, 0, "flight capped at 4 s"},
      {"AfStillMag", 100, 0, {0, 0, 0}, 4, 78.4528f, 0, "no initial speed: capped, finite"},
      {"AfGrenadeMag", 20, 0, {0, 0, 0}, 1.3f, 4.9033f * 1.69f, 0, "thrown grenade"},
      {"AfShellMag", 60, 0, {0, 0, 0}, 1.1f, 4.9033f * 1.21f, 0, "fired shell"},
      {"AfRocketMag", 100, 0, {1, 0, 0}, 0.6f, 0.36f * 1.8142209f, 1 * 0.6f * 1.4f, "rockets led 1.4 times"},
      // Without a brain the accuracy is 0.2: the lead speed is 0.2 x 20.
      {"AfRifleMag", 450, 0, {30, 0, 0}, 0.5f, 1.225825f, 4 * 0.5f, "relative speed limited"},
  };
  for (const Case &c : cases) {
    AfSoldier *man = NewMan();
    const int slot = Arm(man);
    Load(man, slot, c.magazine);
    man->_aimError = c.aimError;
    man->estimate = Vector3P(0, 0, c.distance);
    man->estimateSpeed = c.speed;
    // The record may name the shooter himself, because the overridden estimate never reads the
    // target.
    Ref<TargetMinimal> record = new TargetMinimal(man);
    AimPositionData data;
    ASSERT_TRUE(man->CalculateAimPosition(Own(man), slot, data, record, false)) << c.what;
    EXPECT_NEAR(data.leadTime, c.leadTime, AfTol) << c.what;
    EXPECT_NEAR(data.position.Y(), c.drop, 1e-4f) << c.what;
    EXPECT_NEAR(data.position.X(), c.leadX, AfTol) << c.what;
  }
  // Aiming at the record makes it the fire target and aims along the
  // direction to the aim point.
  {
    AfSoldier *shooter = NewMan();
    const int rifle = Arm(shooter);
    Load(shooter, rifle, "AfRifleMag");
    shooter->estimate = Vector3P(100, 0, 100);
    Ref<TargetMinimal> aimed = new TargetMinimal(shooter);
    // The estimate lies 45 degrees towards +X, hence the heading -0.785. The record becomes the
    // fire target as a side effect of aiming at it.
    EXPECT_TRUE(shooter->AimWeaponAtTarget(Own(shooter), rifle, aimed));
    EXPECT_EQ(shooter->GetWeaponsState()._fire._fireTarget.GetLink(), aimed.GetRef());
    EXPECT_NEAR(shooter->_gunYRotAim, -0.7853982f, 0.01f);
    EXPECT_FALSE(shooter->AimWeaponAtTarget(Own(shooter), 4, aimed)) << "bad slot";
  }
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Ref<TargetMinimal> record = new TargetMinimal(man);
  AimPositionData data;
  // Has to come before Load: the slot exists and the target is valid, so the empty slot alone
  // causes the refusal.
  EXPECT_FALSE(man->CalculateAimPosition(Own(man), slot, data, record, false)) << "no magazine";
  Load(man, slot, "AfRifleMag");
  EXPECT_FALSE(man->CalculateAimPosition(Own(man), 3, data, record, false)) << "bad slot";
  EXPECT_FALSE(man->CalculateAimPosition(Own(man), slot, data, nullptr, false)) << "no target";
}

TEST_F(ManAimFireTest, AIAimTurnsAtItsSpeedAndPinsSwayWhilePreparing) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  TurretContext context = Own(man);
  // Both walks are up to date, so nothing random enters the angles checked below.
  man->_swayTime = man->_aimErrorTime = Glob().time;
  man->GetWeaponsState()._fire._firePrepareOnly = true;
  // Without a brain the aiming speed is 0.2: k = 0.2 x 1 x 1 x 0.2.
  man->AIAimAtDirection(context, slot, Vector3P(1, 0.2f, 1), nullptr, 1.0f);
  // The heading asked for is -0.785 and the elevation about 0.14. Both are further away than the
  // 0.04 allowed in one second, so each axis moves by exactly 0.04 towards its goal.
  EXPECT_NEAR(man->_gunYRotWanted, -0.04f, AfTol);
  EXPECT_NEAR(man->_gunXRotWanted, 0.04f, AfTol);
  const float amp = 5 * 0.005f;
  EXPECT_NEAR(man->_swayX, amp, AfTol) << "pinned at its bound";
  EXPECT_NEAR(man->_swayY, amp, AfTol);
  // With shake 5 this is 4 x 0.1.
  EXPECT_NEAR(man->_aimError, 0.4f, AfTol) << "(shake - 1) x 0.1";

  // A thrown grenade aims atan(0.4) lower; the limits are 1.5 x the gun's.
  AfSoldier *thrower = NewMan();
  Arm(thrower);
  Load(thrower, slot, "AfGrenadeMag");
  // A step of 100 s allows a turn of 4 rad, more than any needed here, so the wanted angle is
  // reached in one call and shows the offset alone.
  thrower->AIAimAtDirection(Own(thrower), slot, Vector3P(0, 0, 1), nullptr, 100.0f);
  EXPECT_NEAR(thrower->_gunXRotWanted, -std::atan(0.4f), AfTol);
  EXPECT_NEAR(Man::GrenadeAimOffset, 0.3805064f, AfTol);
  // Almost straight down and lowered further by the grenade offset, far past the limit.
  thrower->AIAimAtDirection(Own(thrower), slot, Vector3P(0, -100, 1), nullptr, 100.0f);
  EXPECT_NEAR(thrower->_gunXRotWanted, 1.5f * type->GetMinGunElev(), AfTol) << "clamped";
}

TEST_F(ManAimFireTest, AISwayAndAimingErrorWalkWithinBounds) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  // Firing is allowed, so the sway and the error walk at random instead of being pinned at their
  // bounds.
  man->GetWeaponsState()._fire._firePrepareOnly = false;
  const int32_t now = Glob().time;
  man->_swayTime = now - 2000000000;
  man->_aimErrorTime = now - 3000;
  const RandomGenerator before = GRandGen;
  man->AIAimAtDirection(Own(man), slot, Vector3P(0, 0, 1), nullptr, 0.1f);
  // Sway: 2 s of catch-up in 0.1 s steps, two draws each; error: 3 draws.
  const int draws = DrawsSince(before, 60);
  // 2 s in steps of 0.1 s are 20 steps, or 40 draws, plus 3 for the error. The lower limit of 41
  // permits one step lost to float rounding.
  EXPECT_GE(draws, 2 * 19 + 3);
  EXPECT_LE(draws, 2 * 20 + 3);
  const float bound = 5 * 0.005f;
  EXPECT_LE(std::fabs(man->_swayX), bound + AfTol);
  EXPECT_LE(std::fabs(man->_swayY), bound + AfTol);
  EXPECT_LE(std::fabs(man->_aimError), 0.4f + AfTol);
  EXPECT_EQ(man->_swayTime, now);
  EXPECT_EQ(man->_aimErrorTime, now);
}

// A rotation of the unit vector v by the angle a towards the unit vector
// w perpendicular to it.
Vector3P AfTurn(const Vector3P &v, const Vector3P &w, float a) { return v * std::cos(a) + w * std::sin(a); }

TEST_F(ManAimFireTest, FireReadinessOfUnguidedShotsByMiss) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  Load(man, slot, "AfRifleMag");
  TurretContext context = Own(man);
  Ref<AfSoldier> other = NewMan();
  other->SetPosition(Vector3P(0, 0, 100));
  Ref<TargetMinimal> record = new TargetMinimal(other);
  // The weapon's position is relative to the man, so it is brought into the world, where the
  // estimates are given.
  const Vector3P muzzle = man->Transform().FastTransform(man->GetWeaponPosition(context, slot));
  const Vector3P along = man->GetWeaponDirection(context, slot);
  // The shot's line at 100 m: the weapon's direction less the drop of
  // 100 / 900 s, at the distance 100.
  const float tf = 100.0f / 900;
  // The drop over 1/9 s is about 0.06 m. The line is normalized again so that 100 times it lies
  // exactly 100 m from the muzzle.
  const Vector3P line = (along * 100 - Vector3P(0, tf * tf * 4.9033f, 0)).Normalized();
  // Perpendicular to the line, as AfTurn needs, and horizontal, so the turns go sideways and not
  // against the drop.
  const Vector3P aside = line.CrossProduct(Vector3P(0, 1, 0)).Normalized();
  // No brain: the accuracy ability is 5, so the tolerance factor is 7.
  const float allowed = 0.002f * 7 * 100 * 0.5f + other->GetAimingSize() * 7;
  man->confidence = 0.6f;
  // Confidence only halves its shortfall: 0.6 lacks 0.4, so the readiness is 0.8.
  const float fp = 1 - (1 - 0.6f) * 0.5f;
  struct Case {
    float miss, expected;
    const char *what;
  } cases[] = {
      {0, fp, "on the line"},
      {0.5f * allowed, fp, "within the tolerance"},
      {1.1f * allowed, fp * 0.5f, "halfway to 1.2 times it"},
      {1.3f * allowed, 0, "beyond 1.2 times it"},
  };
  for (const Case &c : cases) {
    // Turned off the line at the same distance: the chord is the miss.
    const float a = 2 * std::asin(c.miss / 200);
    man->estimate = muzzle + AfTurn(line, aside, a) * 100;
    EXPECT_NEAR(man->GetAimed(context, slot, record, true), c.expected, 1e-4f) << c.what;
  }

  man->estimate = muzzle + line * 100;
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireYes);
  man->confidence = 0.5f;
  // 0.5 to the power 0.6 is about 0.66, giving 0.83 where the plain confidence would give 0.75.
  EXPECT_NEAR(man->GetAimed(context, slot, record, true), 1 - (1 - std::pow(0.5f, 0.6f)) * 0.5f, 1e-5f)
      << "tracking: the confidence to the power 0.6";
  man->SetSuppressiveFire(EntityAIFull::SuppressiveFireNo);
  man->confidence = 1;

  // The aim point at the muzzle: no direction to scale, the miss is 0.
  man->estimate = muzzle;
  const float atMuzzle = man->GetAimed(context, slot, record, true);
  // Normalizing a vector of length zero would yield NaN, which this check would catch.
  EXPECT_TRUE(std::isfinite(atMuzzle));
  EXPECT_NEAR(atMuzzle, 1, AfTol);

  // A magazine without an initial speed can never be judged aimed.
  Load(man, slot, "AfStillMag");
  man->estimate = muzzle + along * 100;
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0);

  EXPECT_EQ(man->GetAimed(context, 5, record, true), 0) << "bad slot";
  EXPECT_EQ(man->GetAimed(context, slot, nullptr, true), 0) << "no target";
  Load(man, slot, "AfRifleMag");
  man->_moves.ResetMove(type->GetMovesType()->FindMove("Unarmed"), nullptr);
  // The aim is back on the line with full confidence, so only the move can bring the answer to 0.
  man->estimate = muzzle + line * 100;
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0) << "weapons disabled";
}

TEST_F(ManAimFireTest, FireReadinessOfExplosivesAndGuidedMissiles) {
  AfSoldier *man = NewMan();
  const int slot = Arm(man);
  TurretContext context = Own(man);
  Ref<AfSoldier> other = NewMan();
  Ref<TargetMinimal> record = new TargetMinimal(other);

  Load(man, slot, "AfPipeMag");
  const float r = other->GetRadius() * 0.5f;
  // The ranges give r + 30 + 35 and the other limit is 3 x r, which is the smaller one while r is
  // below 32.5 m.
  const float reach = std::min(r + 0.3f * 100 + 0.7f * 50, 3 * r);
  man->estimate = Vector3P(0, 0, reach - 0.05f);
  EXPECT_NEAR(man->GetAimed(context, slot, record, true), 1, AfTol) << "within reach";
  man->estimate = Vector3P(0, 0, reach + 0.05f);
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0) << "out of reach";
  man->estimate = Vector3P(0, 0, reach - 0.05f);
  Ref<PipeBomb> placed = new PipeBomb(man, const_cast<AmmoType *>(man->GetWeaponsState().GetAmmoType(slot)));
  man->_pipeBombs.Add(placed.GetRef());
  // The estimate is the one that was within reach above, so the bomb already placed is what
  // forbids another.
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0) << "bombs already placed";

  Load(man, slot, "AfGuidedMag");
  const Vector3P muzzle = man->Transform().FastTransform(man->GetWeaponPosition(context, slot));
  // A guided missile is judged by the angle to the weapon's direction itself, so no drop is taken
  // off as for bullets.
  const Vector3P along = man->GetWeaponDirection(context, slot).Normalized();
  const Vector3P aside = along.CrossProduct(Vector3P(0, 1, 0)).Normalized();
  const float two = 2 * 3.14159265f / 180;
  man->estimate = muzzle + AfTurn(along, aside, two) * 100;
  // 1 - cos(2 degrees) is about 0.00061; times 30 this lowers the readiness to about 0.982.
  EXPECT_NEAR(man->GetAimed(context, slot, record, true), 1 - (1 - std::cos(two)) * 30, 1e-4f) << "2 degrees off";
  man->estimate = muzzle + along * 25;
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0) << "within 30 m";
  // Straight ahead and beyond 30 m, so of the conditions tested here only the confidence fails.
  man->estimate = muzzle + along * 100;
  man->confidence = 0.5f;
  EXPECT_EQ(man->GetAimed(context, slot, record, true), 0) << "confidence below 0.6";
}

TEST(ManLookAround, PeriodsBySituation) {
  struct Case {
    bool binocular, combat, moving;
    float timeLo, timeHi, waitLo, waitHi;
    const char *what;
  } cases[] = {
      {true, true, false, 4, 8, 30, 35, "binoculars"},
      {false, true, false, 1.5f, 3.5f, 2, 6, "combat, standing"},
      {false, true, true, 1, 3, 15, 20, "combat, moving"},
      {false, false, false, 1, 5, 2, 5, "otherwise, standing"},
      {false, false, true, 4, 12, 3, 8, "otherwise, moving"},
  };
  for (const Case &c : cases) {
    float time = 0, wait = 0;
    // The two numbers before the outputs are the random fractions: 0 gives the lower end of both
    // ranges and 1 the upper end.
    Man::LookAroundPeriod(c.binocular, c.combat, c.moving, 0, 0, time, wait);
    EXPECT_NEAR(time, c.timeLo, AfTol) << c.what;
    EXPECT_NEAR(wait, c.waitLo, AfTol) << c.what;
    Man::LookAroundPeriod(c.binocular, c.combat, c.moving, 1, 1, time, wait);
    EXPECT_NEAR(time, c.timeHi, AfTol) << c.what;
    EXPECT_NEAR(wait, c.waitHi, AfTol) << c.what;
  }
}

TEST_F(ManAimFireTest, FireStepLooksAroundAndTouchesOffWhenSafe) {
  AfSoldier *man = NewShooter();
  man->GetWeaponsState()._fire._fireTarget = nullptr;
  man->_lookAroundTime = 0;
  // Shorter than the step of 0.1 s, so the wait runs out in the first call and a new look starts.
  man->_lookAroundWait = 0.05f;
  man->_walkSpeedWantedZ = 0;
  man->AIFireStep(0.1f);
  EXPECT_GT(man->_lookAroundTime, 0) << "a new period";
  // With no walking wanted the standing ranges apply; their waits begin at 2 s in combat and out
  // of it.
  EXPECT_GE(man->_lookAroundWait, 2.0f);
  const float time = man->_lookAroundTime;
  man->AIFireStep(0.1f);
  EXPECT_NEAR(man->_lookAroundTime, time - 0.1f, AfTol) << "the period runs down";

  EXPECT_NEAR(Man::PipeBombSafeDistance(*man->GetWeaponsState().GetAmmoType(0)), 0, AfTol) << "a rifle bullet";
  Load(man, 0, "AfPipeMag");
  AmmoType *ammo = const_cast<AmmoType *>(man->GetWeaponsState().GetAmmoType(0));
  EXPECT_NEAR(Man::PipeBombSafeDistance(*ammo), 10, AfTol);
  Ref<PipeBomb> bomb = new PipeBomb(man, ammo);
  // The man is at the origin, so 8 m and 12 m lie on either side of the safe distance of 10 m.
  bomb->SetPosition(Vector3P(0, 0, 8));
  man->_pipeBombs.Add(bomb.GetRef());
  man->_pipeBombsReady = true;
  man->AIFireStep(0.1f);
  EXPECT_FALSE(bomb->IsTouchedOff()) << "8 m: too near";
  // The flag stays set while the bomb is too near, so the next step tries again; touching off
  // clears it.
  EXPECT_TRUE(man->_pipeBombsReady);
  bomb->SetPosition(Vector3P(0, 0, 12));
  man->AIFireStep(0.1f);
  EXPECT_TRUE(bomb->IsTouchedOff()) << "12 m: safe";
  EXPECT_FALSE(man->_pipeBombsReady);
}

TEST_F(ManAimFireTest, FireStepWithoutTargetRestsTheGunAndWatches) {
  AfSoldier *man = NewShooter();
  man->GetWeaponsState()._fire._fireTarget = nullptr;
  man->_gunXRotWanted = man->_gunYRotWanted = 0.3f;
  man->_lookYRotWanted = 0.4f;
  man->AIFireStep(0.1f);
  EXPECT_EQ(man->_gunXRotWanted, 0);
  EXPECT_EQ(man->_gunYRotWanted, 0);
  // The search for a target runs in this step too, even though there is none to aim at.
  EXPECT_EQ(man->targetUpdates, 1);
  EXPECT_TRUE(man->fired.empty());
}

TEST_F(ManAimFireTest, FireStepFiresOnlyWhenReadyAimedAndNotPreparing) {
  // Each row but the first takes away one condition for firing. The readiness needed lies between
  // 0.4 and 0.6.
  struct Case {
    bool prepareOnly, ready;
    float readiness;
    size_t shots;
    bool laserKept;
    const char *what;
  } cases[] = {
      {false, true, 0.6f, 1, false, "ready and aimed: one shot"},
      {true, true, 0.6f, 0, true, "preparing only"},
      {false, false, 0.6f, 0, false, "not ready"},
      {false, true, 0.4f, 0, false, "aimed too poorly"},
  };
  for (const Case &c : cases) {
    AfSoldier *man = NewShooter();
    WeaponsState &state = man->GetWeaponsState();
    state._fire._firePrepareOnly = c.prepareOnly;
    state._laserTargetOn = true;
    man->ready = c.ready;
    man->readiness = c.readiness;
    man->AIFireStep(0.1f);
    EXPECT_EQ(man->fired.size(), c.shots) << c.what;
    // The laser stays on only while preparing; otherwise the step switches it off, whether or not
    // a shot follows.
    EXPECT_EQ(state._laserTargetOn, c.laserKept) << c.what;
  }
}

TEST_F(ManAimFireTest, FireStepReportsABadWeapon) {
  AfSoldier *man = NewShooter();
  FireState &fire = man->GetWeaponsState()._fire;
  fire._weapon = 7;
  fire._gunner = man;
  // Created after the shooter, so that only lines from the fire step itself are counted.
  banktest::FrameLines lines;
  man->AIFireStep(0.1f);
  const std::string expected =
      "report: " + std::string(man->GetDebugName().Data()) + ": Bad weapon selected (7 of " +
      std::to_string(man->GetWeaponsState().CountSlots()) + ")";
  EXPECT_EQ(lines.Count(expected), 1);
  // The bad selection is cleared together with the gunner, so a later step does not find the same
  // slot number again.
  EXPECT_EQ(fire._weapon, -1);
  EXPECT_EQ(fire._gunner.GetLink(), nullptr);
  EXPECT_TRUE(man->fired.empty());
}

TEST(ManCoverEdgeAim, FoldsTheAimOntoTheOpenSide) {
  const Vector3P north(0, 0, 1);
  // Makes (h, 0, h) a unit vector, 45 degrees to the right of north.
  const float h = std::sqrt(0.5f);
  struct Case {
    int type;
    Vector3P direction, expected;
    const char *what;
  } cases[] = {
      {CoverLeftCornerLow, {h, 0, h}, {0, 0, 1}, "left corner, aim to the right: folded"},
      {CoverLeftCornerHigh, {-h, 0.1f, h}, {-h, 0.1f, h}, "left corner, aim to the left: kept"},
      {CoverRightCornerMiddle, {-h, 0, h}, {0, 0, 1}, "right corner, aim to the left: folded"},
      {CoverRightCornerLow, {h, 0, h}, {h, 0, h}, "right corner, aim to the right: kept"},
      {CoverWall, {0.6f, 0, 0.8f}, {0.6f, 0, -0.8f}, "wall: away from it"},
      {CoverEdgeMiddle, {h, 0, h}, {h, 0, h}, "edge: no change"},
  };
  for (const Case &c : cases) {
    const Vector3P folded = Man::FoldAimAtCoverEdge(c.type, north, c.direction);
    EXPECT_NEAR(folded.X(), c.expected.X(), AfTol) << c.what;
    EXPECT_NEAR(folded.Y(), c.expected.Y(), AfTol) << c.what;
    EXPECT_NEAR(folded.Z(), c.expected.Z(), AfTol) << c.what;
  }
  // The reference's height does not tilt the frame.
  const Vector3P folded = Man::FoldAimAtCoverEdge(CoverLeftCornerLow, Vector3P(1, 3, 0), Vector3P(0, 0, -1));
  EXPECT_NEAR(folded.X(), 1, AfTol);
  EXPECT_NEAR(folded.Z(), 0, AfTol);
}

} // namespace

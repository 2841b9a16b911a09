// The free fall of a man: start and end of the fall, landing and water
// damage, gravity, impacts with the impulses they hand to other bodies, the
// body step (resting, drag, medium, sweep, straightening, turning), the
// ground contact while falling, stuck detection and the bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/Entities/entity.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manContactFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace manfreefalltest {

// A body of a set mass that records the impulses it is given.
class MassBody : public Entity {
public:
  MassBody(EntityType *type, float mass) : Entity(nullptr, type, CreateObjectId{}), _mass(mass) {}
  float GetMass() const override { return _mass; }
  // A body of mass 0 reports an inverse mass of 0 instead of dividing by zero, so in the impulse
  // sum 1/m1 + 1/m2 it behaves like something immovable.
  float GetInvMass() const override { return _mass > 0 ? 1 / _mass : 0; }
  // The force alone is kept and one entry is added per call, so the size of the list tells how
  // often the body was pushed. The remote body test depends on that count.
  void AddImpulseHook(const Vector3P &force, const Vector3P &) override { impulses.push_back(force); }
  void SetOwnSpeed(const Vector3P &speed) { _speed = speed; }
  std::vector<Vector3P> impulses;

private:
  float _mass;
};

// An object met by the man: it spans [minX, maxX] along world x; the
// contact pushes out along x unless noPush.
struct Slab {
  Ref<Object> object;
  float minX = 0, maxX = 0;
  int component = 0;
  bool noPush = false;
};

// A man of mass 80 whose ground, object contacts, sweep, moves and damage
// are the test's: flat ground at y 0 unless contacts are given (or none at
// all), slabs around his frame's x (radius 0.3).
class FallMan : public Man {
public:
  using Man::Man;
  float GetMass() const override { return mass; }
  float GetInvMass() const override { return mass > 0 ? 1 / mass : 0; }
  void CollectGroundContacts(GroundContactArray &result, const Matrix4P &frame, float offset) override {
    // The offset is stored before the early return, so groundOffsets.back() is valid even for a
    // man without ground.
    groundOffsets.push_back(offset);
    if (noGround) return;
    // Given contacts replace the flat ground entirely, and noGround wins over both. An empty list
    // therefore means flat ground, not the absence of contacts.
    if (!ground.empty()) {
      for (const GroundContactInfo &info : ground) result.Add(info);
      return;
    }
    GroundContactInfo &info = result.Append();
    info.pos = Vector3P(frame.Position().X(), 0, frame.Position().Z());
    // Depth is positive once the frame is less than offset above y 0: at y 0 with offset 0.05 the
    // contact is 0.05 deep, at y 1 it is -0.95.
    info.depth = offset - frame.Position().Y();
  }
  void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool) override {
    const float x = frame.Position().X();
    for (const Slab &slab : slabs) {
      // These are the overlaps measured from the slab's low and high side. For a man at x 0 and a
      // slab [-1.2, -0.2] they are 1.5 and 0.1, so the contact is 0.1 deep and the shorter way out
      // is along +x.
      const float intoLow = x + Radius - slab.minX, intoHigh = slab.maxX - (x - Radius);
      // Mere touching counts as free. A slab starting at 0.31 leaves a man at x 0 clear by 0.01.
      if (intoLow <= 0 || intoHigh <= 0) continue;
      CollisionInfo info;
      info.object = slab.object;
      info.under = std::min(intoLow, intoHigh);
      // A zero direction leaves the depth in place but offers no way out, which lets a test hold
      // the man inside a slab. Equal overlaps push along +x.
      info.dirOut = slab.noPush ? VZero : intoLow < intoHigh ? Vector3P(-1, 0, 0) : Vector3P(1, 0, 0);
      info.pos = Vector3P(x, 0.5f, 0);
      // Parts of one object need different component values to count as separate contacts; parts 0
      // and 1 become 0 and 100000.
      info.component = slab.component * 100000;
      info.geomLevel = -1;
      result.Add(info);
    }
  }
  void CollectSweepHits(CollisionBuffer &result, const Vector3P &from, const Vector3P &to) override {
    // The path is recorded but does not select the hits: whatever the test put in sweepHits is
    // reported for any from and to.
    sweeps.push_back({from, to});
    for (const CollisionInfo &info : sweepHits) result.Add(info);
  }
  bool AdvanceMoves(float &turn, float &moveX, float &moveZ, float, int) override {
    // The moves advance by fixed amounts whatever the time step is, so a test can set the
    // animation's step separately from the speed.
    turn = stepTurn;
    moveX = stepX;
    moveZ = stepZ;
    return false;
  }
  bool TurnGun(float, bool) override { return false; }
  void DirectHit(DamageResult &, const Vector3P &, float value, float radius, const RString &,
                 const Vector3P &) override {
    // The hit is noted and not applied, so the man stays unharmed and one step's damage cannot
    // alter what follows. Hits by impact go to the separate list hits.
    damage.push_back({value, radius});
  }
  void LocalHit(EntityAI *, float amount, const Vector3P &) override { hits.push_back(amount); }
  void AddImpulseHook(const Vector3P &force, const Vector3P &) override { impulses.push_back(force); }
  void SetSpeedVector(const Vector3P &v) {
    _speed = v;
    // _speed is written directly here, so the model speed has to be brought up to date by hand.
    // Set the man's orientation before calling this, as the straightening test does.
    UpdateModelSpeed();
  }
  void SetAngularMomentum(const Vector3P &v) { _angMomentum = v; }
  void SetDamageHoldUntil(int32_t until) { _disableDamageUntil = until; }
  void SetFlags(bool land, bool water, bool object) {
    _landContact = land;
    _waterContact = water;
    _objectContact = object;
  }

  static constexpr float Radius = 0.3f;
  float mass = 80;
  bool noGround = false;
  std::vector<GroundContactInfo> ground;
  std::vector<Slab> slabs;
  std::vector<CollisionInfo> sweepHits;
  std::vector<std::pair<Vector3P, Vector3P>> sweeps;
  std::vector<float> groundOffsets;
  std::vector<std::pair<float, float>> damage;
  std::vector<float> hits;
  std::vector<Vector3P> impulses;
  float stepTurn = 0, stepX = 0, stepZ = 0;
};

void MffExpectNear(const Vector3P &got, const Vector3P &want, float eps = 1e-5f) {
  mancolltest::ExpectNear(got, want, eps);
}

class ManFreeFallTest : public mancolltest::ManContactTest {
protected:
  void SetUp() override {
    ManContactTest::SetUp();
    LoadManType(std::string(mancolltest::MovesClasses()) + "class CfgVehicles { class BaseMan { AI_TYPE_KEYS; " +
                mancolltest::CollMovesKeys() +
                " scope = 2; simulation = \"soldier\"; }; class Man : BaseMan { armor = 4; }; };");
  }
  void TearDown() override {
    // The player link and both lists are released before the base fixture tears down, so that no
    // man or body kept here outlives what it needs.
    world.SetRealPlayer(nullptr);
    men.clear();
    bodies.clear();
    ManContactTest::TearDown();
  }
  // A falling man at (x, y, 0), upright, facing +z, free of the hold times.
  Ref<FallMan> NewMan(float x = 0, float y = 0) {
    banktest::FrameLines quiet;
    Ref<FallMan> man = new FallMan(type.GetRef(), true);
    man->_moves.SwitchMove(*type->GetMovesType(), type->GetMovesType()->FindMove("Stand"), nullptr);
    man->SetFlags(false, false, false);
    man->SetPosition(Vector3P(x, y, 0));
    man->_fallenDown = true;
    // The fall began 1000 ago, which is past the span in which a landing ends it at once (500
    // still ends it, 700 does not). Tests that land the man thus keep him falling unless they
    // change this.
    man->_freeFallStart = Now - 1000;
    man->_fallDownUntil = Now + 1000;
    man->_lastCollision = 0;
    man->SetDamageHoldUntil(0);
    // The fixture's list holds a second reference, so the man lives until TearDown even after the
    // test's own Ref is gone.
    men.push_back(Ref<Man>(man.GetRef()));
    return man;
  }
  Ref<MassBody> NewBody(float mass, bool soft = false) {
    Ref<MassBody> body = new MassBody(bodyType.GetRef(), mass);
    body->SetSoft(soft);
    bodies.push_back(Ref<Object>(body.GetRef()));
    return body;
  }
  static bool Fall(FallMan &man, float dt = Dt, SimulationImportance importance = SimulationImportance(0)) {
    // The step works on a copy of the transform, which is written back afterwards as the caller of
    // SimulateFreeFall would do. With dt 0 there is neither gravity nor displacement, so many
    // tests use it to look at contacts and impacts alone.
    Matrix4P t = man.GetTransform();
    const bool moved = man.SimulateFreeFall(t, dt, importance);
    man.SetTransform(t);
    return moved;
  }

  Ref<entitytest::TestType> bodyType = new entitytest::TestType();
  std::vector<Ref<Object>> bodies;
};

} // namespace manfreefalltest

using namespace manfreefalltest;

TEST_F(ManFreeFallTest, TheFallStartsOnceAndAQuickLandingEndsIt) {
  Ref<FallMan> man = NewMan();
  // The start time is taken from the clock when it is still Never; the cases below set a start of
  // their own to choose the age of the fall.
  man->_freeFallStart = ManTime::Never;
  EXPECT_TRUE(Fall(*man, 0));
  EXPECT_EQ(man->_freeFallStart, Now);

  struct Case {
    int32_t sinceStart;
    bool ends;
  };
  for (const Case &c : std::vector<Case>{{500, true}, {700, false}}) {
    SCOPED_TRACE(c.sinceStart);
    Ref<FallMan> m = NewMan();
    m->_freeFallStart = Now - c.sinceStart;
    m->SetFlags(true, false, false);
    Fall(*m, 0);
    // When the fall ends, the time to stay down is cut to Now. Otherwise it keeps the Now + 1000
    // that NewMan gave it.
    EXPECT_EQ(m->_fallDownUntil == Now, c.ends);
  }
}

TEST_F(ManFreeFallTest, AFastManStaysDown) {
  // The two speeds lie on either side of the limit of 3.2.
  for (float speed : {3.3f, 3.1f}) {
    SCOPED_TRACE(speed);
    Ref<FallMan> man = NewMan(0, 20);
    man->noGround = true;
    // The time to stay down has already run out, so a value of Now + 1000 afterwards can come from
    // the extension alone and not from NewMan.
    man->_fallDownUntil = Now;
    man->SetSpeedVector(Vector3P(speed, 0, 0));
    Fall(*man, 0);
    EXPECT_EQ(man->_fallDownUntil, speed > 3.2f ? Now + 1000 : Now);
  }
}

TEST_F(ManFreeFallTest, LandingHurtsAndStopsTheMan) {
  struct Case {
    const char *name;
    Vector3P speed;
    bool local, held;
    std::vector<float> damage;
    Vector3P after;
  };
  // The slide lost on landing is not a fixed amount: with a fall of 5 a slide of 12 becomes 10,
  // while with a fall of 10 a slide of 3 ends at 0 and is not reversed. The last two rows show
  // that the hold time and a remote man suppress the damage but not the change of speed.
  const std::vector<Case> cases = {
      {"vertical 6.9", {0, -6.9f, 0}, true, false, {}, {0, 0, 0}},
      {"vertical 10", {0, -10, 0}, true, false, {0.675f}, {0, 0, 0}},
      {"along the ground 12", {12, -5, 0}, true, false, {0.225f}, {10, 0, 0}},
      {"landing shortens the slide", {3, -10, 0}, true, false, {0.675f}, {0, 0, 0}},
      {"during the hold time", {3, -10, 0}, true, true, {}, {0, 0, 0}},
      {"a remote man", {12, -5, 0}, false, false, {}, {10, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FallMan> man = NewMan();
    man->SetLocal(c.local);
    if (!c.local) man->SetRemotePlayer(2);
    if (c.held) man->SetDamageHoldUntil(Now + 1);
    man->SetSpeedVector(c.speed);
    Fall(*man, 0);
    // This has to be an ASSERT, because the loop below indexes the recorded damage by the expected
    // count.
    ASSERT_EQ(man->damage.size(), c.damage.size());
    for (size_t i = 0; i < c.damage.size(); ++i) {
      EXPECT_NEAR(man->damage[i].first, c.damage[i], 1e-5f);
      EXPECT_EQ(man->damage[i].second, 2.0f);
    }
    MffExpectNear(man->GetSpeed(), c.after);
  }
}

TEST_F(ManFreeFallTest, FastWaterEntryHurtsAndTakesTheWaterSurface) {
  for (float speed : {25.0f, 19.0f}) {
    SCOPED_TRACE(speed);
    Ref<FallMan> man = NewMan();
    // The second argument makes this a water contact, 1.0 deep. As the list is not empty it also
    // removes the flat ground, so there is no land contact.
    man->ground = {mancolltest::Contact(1.0f, 1)};
    // The speed is purely horizontal, so the damage cannot come from a downward speed alone. The
    // two values lie on either side of 20.
    man->SetSpeedVector(Vector3P(0, 0, -speed));
    Fall(*man, 0);
    EXPECT_TRUE(man->GetWaterContact());
    EXPECT_FALSE(man->GetLandContact());
    EXPECT_EQ(man->_surfaceRecord, &GLandscape->GetWaterSurface());
    if (speed > 20) {
      ASSERT_EQ(man->damage.size(), 1u);
      EXPECT_NEAR(man->damage[0].first, 0.375f, 1e-5f);
    } else {
      EXPECT_TRUE(man->damage.empty());
    }
  }
}

TEST_F(ManFreeFallTest, GravityTakesTheShareOfTheStepNotUndoneBySweep) {
  // In the air at rest: the whole gravity, no drag.
  {
    Ref<FallMan> man = NewMan(0, 20);
    man->noGround = true;
    Fall(*man);
    // Dt is 0.02, so the speed after one step is -0.196132.
    EXPECT_NEAR(man->GetSpeed().Y(), 0.02f * -9.8066f, 1e-6f);
  }
  // Falling at 10 m/s, the sweep stops half way: h 0.1 and o.y 0.1, so
  // half the gravity; the drag takes 80 x (0.2 + 0.1) off the speed.
  {
    Ref<FallMan> man = NewMan(0, 20);
    man->noGround = true;
    man->SetSpeedVector(Vector3P(0, -10, 0));
    CollisionInfo hit;
    hit.object = NewBody(1000);
    // Here under is the fraction of the path covered before the hit. Of the 0.2 m to fall in this
    // step 0.1 m remains, which takes the man from 20 to 19.9.
    hit.under = 0.5f;
    man->sweepHits = {hit};
    man->_aimingPositionWorld = Vector3P(0, 21, 0);
    Fall(*man);
    // Worked through: -10 - 0.098066 from half the gravity + 0.006 from the drag gives -10.092066.
    float v = -10;
    v += 0.5f * -9.8066f * 0.02f;
    v -= -24.0f / 80.0f * 0.02f;
    EXPECT_NEAR(man->GetSpeed().Y(), v, 1e-5f);
    EXPECT_NEAR(man->GetTransform().Position().Y(), 19.9f, 1e-5f);
  }
}

TEST_F(ManFreeFallTest, AnImpactExchangesImpulsesWithTheBodiesMet) {
  // The impulse is the closing speed divided by the sum of the inverse masses: 5 / (0.0125 +
  // 0.001) = 370.37. It takes 4.63 off the man's 5 m/s and gives the box 0.37 m/s, so both end at
  // the same speed and there is no rebound.
  const float j = 5 / (1 / 80.0f + 0.001f);
  // The box at x in [-1.2, -0.2]: the man at x 0 is 0.1 inside it and is
  // pushed along +x.
  {
    Ref<FallMan> man = NewMan();
    Ref<MassBody> box = NewBody(1000);
    man->slabs = {{box, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    EXPECT_NEAR(j, 370.37036f, 1e-3f);
    MffExpectNear(man->GetSpeed(), Vector3P(-5 + j / 80, 0, 0));
    // The impulse of 370 stays under 5 x 80 = 400, where an impact starts to hurt the man.
    EXPECT_TRUE(man->hits.empty());
    ASSERT_EQ(box->impulses.size(), 1u);
    MffExpectNear(box->impulses[0], Vector3P(-j, 0, 0), 1e-3f);
  }
  // A soft body among them gets its share by count; two parts of one
  // box are summed into one impulse.
  {
    Ref<FallMan> man = NewMan();
    Ref<MassBody> box = NewBody(1000), soft = NewBody(50, true);
    man->slabs = {{box, -1.2f, -0.2f, 0}, {box, -1.2f, -0.2f, 1}, {soft, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    // Two parts of the box count twice in the sums.
    const float jj = 5 / (1 / 80.0f + 0.002f);
    // The soft body's mass is left out of the sum: 5 / (0.0125 + 0.002) = 344.8, where 1/50 more
    // would give about 145. The box gets this value once for its two parts, and the soft body a
    // third of it, about 115, as one of three contacts.
    ASSERT_EQ(box->impulses.size(), 1u);
    MffExpectNear(box->impulses[0], Vector3P(-jj, 0, 0), 1e-2f);
    ASSERT_EQ(soft->impulses.size(), 1u);
    MffExpectNear(soft->impulses[0], Vector3P(-jj / 3, 0, 0), 1e-2f);
  }
  // A remote body also gets the impulse at once.
  {
    Ref<FallMan> man = NewMan();
    Ref<MassBody> box = NewBody(1000);
    box->SetLocal(false);
    man->slabs = {{box, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    ASSERT_EQ(box->impulses.size(), 2u);
    MffExpectNear(box->impulses[0], Vector3P(-j, 0, 0), 1e-3f);
    MffExpectNear(box->impulses[1], Vector3P(-j, 0, 0), 1e-3f);
  }
  // A remote man reacts but hands out nothing.
  {
    Ref<FallMan> man = NewMan();
    man->SetLocal(false);
    man->SetRemotePlayer(2);
    Ref<MassBody> box = NewBody(1000);
    man->slabs = {{box, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    // The man's own speed changes exactly as for a local man, so the reaction does not depend on
    // who owns him; the impulse on the box does.
    MffExpectNear(man->GetSpeed(), Vector3P(-5 + j / 80, 0, 0));
    EXPECT_TRUE(box->impulses.empty());
  }
}

TEST_F(ManFreeFallTest, BeingPushedDeeperIntoObjectsHurts) {
  struct Case {
    const char *name;
    float lastCollision;
    bool held;
    bool hurt;
  };
  // The man stands 0.25 deep in a slab that pushes nowhere, and the step
  // keeps him there: m 0.25, the saved state's depth 0.25.
  const std::vector<Case> cases = {
      {"deeper than accepted", 0.1f, false, true},
      {"as deep as accepted", 0.25f, false, false},
      {"during the hold time", 0.1f, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FallMan> man = NewMan();
    Ref<MassBody> box = NewBody(1000);
    // The depth is 0 + 0.3 - 0.05 = 0.25. A slab with a push would move him out and leave no depth
    // to hurt him.
    man->slabs = {{box, 0.05f, 3.0f, 0, true}};
    // This is the depth accepted before. Damage needs a depth greater than it, so an equal one of
    // 0.25 does nothing.
    man->_lastCollision = c.lastCollision;
    if (c.held) man->SetCollisionGrace(1.0f);
    Fall(*man, 0);
    ASSERT_EQ(man->damage.size(), c.hurt ? 1u : 0u);
    // The numbers give 0.25 x 0.1 x 6 = 0.15.
    if (c.hurt) { EXPECT_NEAR(man->damage[0].first, 0.25f * (0.25f - 0.15f) * 6, 1e-5f); }
  }
}

TEST_F(ManFreeFallTest, AnotherManIsPushedOnlyByAHardImpact) {
  struct Case {
    float speed;
    bool hard;
  };
  for (const Case &c : std::vector<Case>{{-5, false}, {-25, true}}) {
    SCOPED_TRACE(c.speed);
    // The other man's own place at x 30 does not matter; the slab below alone decides that they
    // touch.
    Ref<FallMan> other = NewMan(30, 0);
    Ref<FallMan> man = NewMan();
    man->slabs = {{other, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(c.speed, 0, 0));
    Fall(*man, 0);
    // Both of mass 80: j = a / (1/80 + 1/80), and the impact hurts from
    // 5 x 80 on.
    const float j = -c.speed * 40;
    // At 25 m/s the impulse is 25 x 40 = 1000, so the man is hurt by 600 and the other is pushed.
    // At 5 m/s it is 200 and the other man gets nothing, though a box is pushed by an impulse
    // below 400 as well.
    if (c.hard) {
      ASSERT_EQ(man->hits.size(), 1u);
      EXPECT_NEAR(man->hits[0], j - 400, 1e-3f);
      ASSERT_EQ(other->impulses.size(), 1u);
      MffExpectNear(other->impulses[0], Vector3P(-j, 0, 0), 1e-3f);
    } else {
      EXPECT_TRUE(man->hits.empty());
      EXPECT_TRUE(other->impulses.empty());
    }
  }
}

TEST_F(ManFreeFallTest, NoImpactWithoutApproachOrWithoutAnyMass) {
  // At rest against a body that does not move, and no push: nothing.
  {
    Ref<FallMan> man = NewMan();
    Ref<MassBody> box = NewBody(1000);
    man->slabs = {{box, -1.2f, -0.2f, 0, true}};
    Fall(*man, 0);
    EXPECT_TRUE(box->impulses.empty());
    MffExpectNear(man->GetSpeed(), VZero);
  }
  // No mass of his own among soft bodies only: nothing to push against,
  // so no infinite impulse.
  {
    Ref<FallMan> man = NewMan();
    // His inverse mass becomes 0 and soft bodies add nothing to the sum, so the impulse would be 5
    // / 0. The step must skip the exchange and leave his speed as it was.
    man->mass = 0;
    Ref<MassBody> soft = NewBody(50, true);
    man->slabs = {{soft, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    EXPECT_TRUE(soft->impulses.empty());
    MffExpectNear(man->GetSpeed(), Vector3P(-5, 0, 0));
  }
  // A solid body without mass takes no share of the impulse (instead of
  // 0 / 0).
  {
    Ref<FallMan> man = NewMan();
    Ref<MassBody> body = NewBody(0);
    man->slabs = {{body, -1.2f, -0.2f}};
    man->SetSpeedVector(Vector3P(-5, 0, 0));
    Fall(*man, 0);
    for (const Vector3P &impulse : body->impulses) EXPECT_TRUE(std::isfinite(impulse.SquareSize()));
    // The massless body acts as an immovable wall: j = 5 / (1/80 + 0) = 400, and 400 / 80 takes
    // away the whole 5 m/s.
    MffExpectNear(man->GetSpeed(), VZero);
  }
}

TEST_F(ManFreeFallTest, ARestingManIsPressedDownAndFollowsTheAnimation) {
  struct Case {
    float speedY, speedZ, stepZ;
    float wantY, wantZ;
  };
  // D.y -0.005 becomes -0.011; the step 0.1 against D.z 0.02 gives 0.1,
  // against -0.03 gives 0.07.
  const std::vector<Case> cases = {
      {-0.25f, 1.0f, 0.1f, -0.011f, 0.1f},
      {-0.25f, -1.5f, 0.1f, -0.011f, 0.07f},
      {-0.25f, 1.0f, 0, -0.011f, 0.02f},
  };
  for (const Case &c : cases) {
    Ref<FallMan> man = NewMan(0, 5);
    man->noGround = true;
    // This flag is what makes him a resting man. Without it the animation's step would not be
    // expected to move him.
    man->_groundContact = true;
    man->stepZ = c.stepZ;
    man->SetSpeedVector(Vector3P(0, c.speedY, c.speedZ));
    Matrix4P t;
    Vector3P fr, tf, o = VZero;
    // PrepareFreeFall is called directly to see the displacement before contacts are resolved.
    // Importance 1 keeps the sweep out of it.
    man->PrepareFreeFall(t, fr, tf, o, Dt, 1);
    EXPECT_NEAR(t.Position().Y() - 5, c.wantY, 1e-6f);
    // A speed along the step is not added to it (0.02 and 0.1 give 0.1), but one against it is
    // taken off (-0.03 and 0.1 give 0.07). Without a step the speed alone moves him.
    EXPECT_NEAR(t.Position().Z(), c.wantZ, 1e-6f);
  }
}

TEST_F(ManFreeFallTest, DragAndTheMediumGiveTheFrictions) {
  struct Case {
    const char *name;
    bool land;
    float water;
    float frictionX;
    float torqueShare;
  };
  const std::vector<Case> cases = {
      {"air", false, 0, 24, 0.3f},
      {"land", true, 0, 24 + 600, 1.0f},
      {"deep water", false, 0.6f, 24 + 80 * (3 + 10), 0.6f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FallMan> man = NewMan(0, 20);
    man->noGround = true;
    man->SetFlags(c.land, false, false);
    // The depth is set while the water flag stays false, so it is the depth that selects the water
    // friction here.
    man->_waterDepth = c.water;
    man->SetSpeedVector(Vector3P(10, 0, 0));
    man->SetAngularMomentum(Vector3P(12, 0, -15));
    Matrix4P t;
    Vector3P fr, tf, o = VZero;
    man->PrepareFreeFall(t, fr, tf, o, Dt, 1);
    MffExpectNear(fr, Vector3P(c.frictionX, 0, 0), 1e-3f);
    // The angular momentum is limited per component to 10 either way: 12 becomes 10 and -15
    // becomes -10.
    MffExpectNear(man->GetAngMomentum(), Vector3P(10, 0, -10));
    // The torque is taken from the limited momentum, so in air it is (3, 0, -3) and not a share of
    // 12 and -15.
    MffExpectNear(tf, Vector3P(10, 0, -10) * c.torqueShare);
  }
}

TEST_F(ManFreeFallTest, TheSweepStopsTheBodyAtTheFirstObject) {
  struct Case {
    const char *name;
    float mass;
    bool soft;
    float dt;
    int importance;
    bool ignore;
    bool swept, contact, bumped;
  };
  const std::vector<Case> cases = {
      {"solid at 0", 1000, false, Dt, 0, false, true, true, true},
      {"soft at 0", 1000, true, Dt, 0, false, true, true, false},
      {"negligible", 5, false, Dt, 0, false, false, false, false},
      {"importance 1", 1000, false, Dt, 1, false, false, false, false},
      {"no time", 1000, false, 0, 0, false, false, false, false},
      {"collisions ignored", 1000, false, Dt, 0, true, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FallMan> man = NewMan(0, 20);
    man->noGround = true;
    man->_ignoreCollisions = c.ignore;
    // The sweep starts from this point and not from the feet, hence its expected end at (0.2, 21,
    // 0).
    man->_aimingPositionWorld = Vector3P(0, 21, 0);
    man->SetSpeedVector(Vector3P(10, 0, 0));
    CollisionInfo hit;
    hit.object = NewBody(c.mass, c.soft);
    // The hit lies at the very start of the path, yet a hundredth of the way is still covered:
    // 0.002 of 0.2 m. The vector o then holds the part undone, -0.198.
    hit.under = 0;
    man->sweepHits = {hit};
    Matrix4P t;
    Vector3P fr, tf, o = VZero;
    man->PrepareFreeFall(t, fr, tf, o, c.dt, c.importance);
    const float moved = c.dt * 10;
    EXPECT_NEAR(t.Position().X(), c.swept ? 0.01f * moved : moved, 1e-6f);
    EXPECT_NEAR(o.X(), c.swept ? 0.01f * moved - moved : 0, 1e-6f);
    EXPECT_EQ(man->GetObjectContact(), c.contact);
    // A soft body stops the man and sets the object contact, but does not count as a bump.
    EXPECT_EQ(man->_bumped, c.bumped);
    // Rows without a stop do not check the sweep count, because a hit on a negligible body may
    // have been found and then dropped.
    if (c.swept) {
      ASSERT_EQ(man->sweeps.size(), 1u);
      MffExpectNear(man->sweeps[0].second, Vector3P(0.2f, 21, 0));
    }
  }
}

TEST_F(ManFreeFallTest, AManNearTheSurfaceIsStraightened) {
  const Vector3P tilted = Vector3P(0.6f, 0.8f, 0);
  struct Case {
    float height;
    Vector3P up;
  };
  // At middle height each component of the up vector moves towards vertical by at most Dt: (0.6,
  // 0.8) becomes (0.58, 0.82), about (0.578, 0.816) once normalised. At 1.5 he is set upright at
  // once, and at 12 he is left tilted.
  Vector3P stepUp = tilted + Vector3P(-0.02f, 0.02f, 0);
  stepUp.Normalize();
  const std::vector<Case> cases = {{1.5f, VUp}, {5.0f, stepUp}, {12.0f, tilted}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    Ref<FallMan> man = NewMan(0, c.height);
    man->noGround = true;
    Matrix4P frame = man->GetTransform();
    frame.Orientation().SetUpAndDirection(tilted, VForward);
    man->SetTransform(frame);
    man->SetSpeedVector(Vector3P(0, -1, 0));
    // Near the surface a downward speed stops the spin; higher up the body
    // keeps its orientation (and no spin turns it here).
    const bool near = c.height < 10;
    if (near) man->SetAngularMomentum(Vector3P(1, 2, 3));
    Matrix4P t;
    Vector3P fr, tf, o = VZero;
    man->PrepareFreeFall(t, fr, tf, o, Dt, 1);
    MffExpectNear(t.DirectionUp(), c.up);
    if (near) MffExpectNear(man->GetAngMomentum(), VZero);
  }
}

TEST_F(ManFreeFallTest, ARestingManTurnsWithHisMoves) {
  for (float turn : {0.01f, 0.00005f}) {
    SCOPED_TRACE(turn);
    Ref<FallMan> man = NewMan(0, 5);
    man->noGround = true;
    man->_groundContact = true;
    man->stepTurn = turn;
    Matrix4P t;
    Vector3P fr, tf, o = VZero;
    man->PrepareFreeFall(t, fr, tf, o, Dt, 1);
    Matrix3P rotation;
    rotation.SetRotationY(turn);
    // The tolerance must stay below the small turn: applying 0.00005 would shift the direction by
    // 5e-5, far above 1e-6, and so be noticed.
    MffExpectNear(t.Direction(), turn > 0.001f ? rotation * VForward : VForward, 1e-6f);
    MffExpectNear(t.DirectionUp(), VUp, 1e-6f);
  }
}

TEST_F(ManFreeFallTest, PlaceOnGroundFallingTakesTheDeepestContact) {
  const int legs = type->GetHitLegs();
  ASSERT_GE(legs, 0);
  struct Case {
    const char *name;
    std::vector<GroundContactInfo> contacts;
    bool land, water, swimming;
    float lift;
  };
  const std::vector<Case> cases = {
      {"deepest lifts with its tilt",
       {mancolltest::Contact(0.06f, 0, 0.4f, 0.4f), mancolltest::Contact(0.08f, 0, 0.2f, -0.1f, Vector3P(1, 2, 3))},
       true, false, false, 0.03f},
      {"too shallow", {mancolltest::Contact(0.04f, 0, 0.2f, 0)}, false, false, false, 0},
      {"deep water", {mancolltest::Contact(1.55f, 1)}, false, true, true, 0},
      {"nothing", {}, false, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<FallMan> man = NewMan(0, 1);
    // Legs damaged by 0.5 can still swim, which the deep water case needs.
    man->SetHitPartDamage(nullptr, legs, 0.5f, false);
    man->ground = c.contacts;
    // An empty list alone would bring the flat ground back.
    man->noGround = c.contacts.empty();
    // Stale values are put in first, so the checks below can tell a real reset from fields that
    // were left alone.
    man->_groundTrans.Set(1, 0) = 0.7f;
    man->_groundTiltX = 0.3f;
    Matrix4P t = man->GetTransform();
    man->PlaceOnGroundFalling(t);
    EXPECT_NEAR(man->groundOffsets.back(), 0.05f, 1e-7f);
    EXPECT_EQ(man->GetLandContact(), c.land);
    EXPECT_EQ(man->GetWaterContact(), c.water);
    EXPECT_EQ(man->_swimming, c.swimming);
    // The lift is the depth beyond the offset of 0.05: 0.08 gives 0.03, while 0.04 does not reach
    // the ground. Water sets its flag but does not lift him.
    EXPECT_NEAR(t.Position().Y(), 1 + c.lift, 1e-6f);
    if (c.land) {
      EXPECT_NEAR(man->_groundTiltX, 0.2f, 1e-7f);
      EXPECT_NEAR(man->_groundTiltZ, -0.1f, 1e-7f);
      MffExpectNear(man->_groundPoint, Vector3P(1, 2.03f, 3), 1e-6f);
      EXPECT_NE(man->_groundTrans.Get(1, 0), 0.7f);
    } else {
      EXPECT_EQ(man->_groundTiltX, 0.0f);
      EXPECT_EQ(man->_groundTrans.Get(1, 0), 0.0f);
    }
  }
}

TEST_F(ManFreeFallTest, AStuckAIManFallsThroughObjectsAndAPlayerNever) {
  for (bool player : {false, true}) {
    SCOPED_TRACE(player);
    // The previous round left the clock at Now + 5100, so it has to be set back before the new man
    // is made.
    Glob().time = Now;
    Ref<FallMan> man = NewMan(0, 0);
    if (player) world.SetRealPlayer(man.GetRef());
    // Three references are expected after the steps: this one, the one in bodies and the one in
    // the slab. More would mean that a step kept a contact.
    Ref<MassBody> box = NewBody(1000);
    // Free where he is, deeper wherever the step goes, no way out.
    man->slabs = {{box, 0.31f, 3.0f, 0, true}};
    man->_pendingLanding = true;
    for (int32_t at : {Now, Now + 2000, Now + 5100}) {
      Glob().time = at;
      // Checked before the step, this shows that being stuck for 2000 is not yet enough. The step
      // at 5100 is the one that may switch collisions off.
      EXPECT_FALSE(man->_ignoreCollisions);
      // The speed is renewed so that each step again tries to go 0.1 m to the right, where he
      // would be 0.09 deep. He is put back to x 0 each time.
      man->SetSpeedVector(Vector3P(5, 0, 0));
      Fall(*man);
      EXPECT_NEAR(man->GetTransform().Position().X(), 0, 1e-6f);
      EXPECT_EQ(man->_stuckSince, Now);
      // Markedly deeper than where he was: no gravity for the step.
      EXPECT_EQ(man->GetSpeed().Y(), 0.0f);
    }
    // The objects met are released on this path too.
    EXPECT_EQ(box->RefCounter(), 3);
    EXPECT_EQ(man->_ignoreCollisions, !player);
    world.SetRealPlayer(nullptr);
  }
  // Moving on resets it.
  Glob().time = Now;
  Ref<FallMan> man = NewMan(0, 0);
  man->_pendingLanding = true;
  man->_stuckSince = Now - 100;
  // No slabs are set for this man, so the same step succeeds and the stuck time is cleared.
  man->SetSpeedVector(Vector3P(5, 0, 0));
  Fall(*man);
  EXPECT_EQ(man->_stuckSince, ManTime::Never);
}

TEST_F(ManFreeFallTest, TheStuckTimeDoesNotOverflowNearTheClockLimit) {
  Glob().time = INT32_MIN + 1000;
  Ref<FallMan> man = NewMan(0, 20);
  man->noGround = true;
  // He has been stuck for just 100. Taking a longer limit off the clock here would go below
  // INT32_MIN, and an overflowed result could make him look stuck for ages, so the times have to
  // be compared without that.
  man->_stuckSince = INT32_MIN + 900;
  Fall(*man, 0);
  EXPECT_FALSE(man->_ignoreCollisions);
}

TEST_F(ManFreeFallTest, TheStepKeepsItsBookkeeping) {
  Ref<FallMan> man = NewMan(0, 20);
  man->noGround = true;
  man->_preciseCollisionUntil = Now + 5000;
  man->_lastHardMoveTime = 0;
  Fall(*man);
  EXPECT_EQ(man->_lastHardMoveTime, Now);
  // The time is extended to at least Now + 1000 and not shortened: the later Now + 5000 stays,
  // while the 0 set next is raised.
  EXPECT_EQ(man->_preciseCollisionUntil, Now + 5000);
  man->_preciseCollisionUntil = 0;
  Fall(*man);
  EXPECT_EQ(man->_preciseCollisionUntil, Now + 1000);
  // The saved move, time and factor must match the current ones after a step that went through,
  // since they are the state a later step falls back to.
  EXPECT_EQ(man->_savedMove, man->_moves._primary._move.move);
  EXPECT_EQ(man->_savedPrimaryTime, man->_moves._primary._time);
  EXPECT_EQ(man->_savedFactor, man->_moves._primaryFactor);
}

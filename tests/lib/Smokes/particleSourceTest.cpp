// Particle sources: making a particle from the type and the variance, the
// circle emission, the emission step with its distance factor, emitting
// from an object, the per-step expressions, and the particle-source entity
// with its creator row, class tests and saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace particlesourcetest {

using particletest::ParticleTest;

// A source with a plain type (weight 1, life 10), a loaded shape and an
// owner entity at the position.
class ParticleSourceTest : public ParticleTest {
protected:
  // Sets up what an emission needs: a type, a loaded shape and an owner. The owner stands at (1,
  // 0, 0), close enough for emissions at the plain interval. Tests that need another distance or
  // path move it first.
  ParticleSourceTest() {
    source._params._type = PlainType();
    source._params._shape = particletest::ParticleQuad();
    owner = new entitytest::OpenEntity(nullptr, type);
    owner->SetPosition(Vector3P(1, 0, 0));
  }
  // Counts what the world's cloudlet list holds, over the whole test so far. A test that wants a
  // count per case has to clear the list itself.
  int Emitted() { return scope.world.Cloudlets().Size(); }
  // The cast is unchecked. It holds because these tests put nothing but the source's particles
  // into the cloudlet list, and i has to stay below Emitted().
  CParticle *Particle(int i) { return static_cast<CParticle *>(scope.world.Cloudlets()[i].GetRef()); }
  // Draws from a generator seeded as the global one.
  static std::vector<float> Draws(int n) {
    // A second generator leaves the global one untouched, so a test can know the draws before or
    // after the source makes them. The values match only while nothing has drawn from the global
    // generator since it was seeded; a test further on copies the running generator instead.
    RandomGenerator again(0, particletest::ParticleTestSeed);
    std::vector<float> r;
    for (int i = 0; i < n; ++i) r.push_back(again.NextFloat());
    return r;
  }

  CParticleSourceBase source;
  // The Ref keeps the owner alive for the whole test; the calls on the source are handed the owner
  // anew each time.
  Ref<entitytest::OpenEntity> owner;
};

// ---- CreateParticle ------------------------------------------------------------------------

TEST_F(ParticleSourceTest, WithoutVarianceAParticleTakesTheTypesValues) {
  // A reference into the source's own type, so the values set below are what CreateParticle reads.
  CParticleType &t = *source._params._type;
  t._position = Vector3P(1, 2, 3);
  t._moveVelocity = Vector3P(0, 4, 0);
  t._rotationVelocity = 2;
  t._angle = 0.5f;
  t._randomDirectionPeriod = 3;
  t._randomDirectionIntensity = 0.25f;
  t._timerPeriod = 1.5f;
  t._sizeCoef = 2;
  // Away from the origin, so that the owner's transform shows in the result: the type's position
  // (1, 2, 3) becomes (11, 2, 23).
  owner->SetPosition(Vector3P(10, 0, 20));
  // The arguments after the owner are the distance factor 1.5, the point P to blend from and the
  // blend fraction f = 0.25. A fraction of 1 would put the particle wholly at the owner's
  // transformed position.
  CParticle *particle = source.CreateParticle(owner, 1.5f, Vector3P(2, 0, 4), 0.25f);
  ASSERT_NE(particle, nullptr);
  ASSERT_EQ(Emitted(), 1);
  // The raw pointer returned is the same particle that the world's list holds, so it stays valid
  // as long as the list keeps it.
  EXPECT_EQ(Particle(0), particle);
  const CParticleVariance &v = particle->GetValues();
  EXPECT_EQ(v._lifeTime, 10);
  EXPECT_TRUE(v._moveVelocity == Vector3P(0, 4, 0));
  EXPECT_EQ(v._rotationVelocity, 2);
  EXPECT_EQ(v._angle, 0.5f);
  EXPECT_EQ(v._randomDirectionPeriod, 3);
  EXPECT_EQ(v._randomDirectionIntensity, 0.25f);
  // The particle's own size coefficient is a random factor, exp(0) = 1 without variance. The
  // type's coefficient 2 is kept apart from it and is read through GetSizeCoef below.
  EXPECT_EQ(v._sizeCoef, 1);
  EXPECT_TRUE(v._colorCoef == Color(1, 1, 1, 1));
  EXPECT_EQ(particle->GetTimerPeriod(), 1.5f);
  EXPECT_EQ(particle->GetSizeCoef(), 2);
  EXPECT_EQ(particle->GetDistanceFactor(), 1.5f);
  EXPECT_EQ(particle->GetParticleType(), &t);
  // (1 - f) x P + f x (owner's transform of the type's position).
  testsupport::ExpectNear(particle->Position(), Vector3P(2, 0, 4) * 0.75f + Vector3P(11, 2, 23) * 0.25f);
  // The generator moves on even though every variance is zero. The draws are made regardless of
  // the variance, so a variance set to zero does not shift the random sequence of what follows.
  EXPECT_EQ(GRandGen.State() != RandomGenerator(0, particletest::ParticleTestSeed).State(), true);
}

// Pins which draw feeds which member. Swapping two draws in CreateParticle would keep the
// distributions but change each particle made from a given seed, and this test would fail.
TEST_F(ParticleSourceTest, VarianceDrawsComeInTheirOrder) {
  source._variance._lifeTime = 2;
  source._variance._sizeCoef = 1;
  const std::vector<float> r = Draws(17);
  CParticle *particle = source.CreateParticle(owner, 1, VZero, 1);
  ASSERT_NE(particle, nullptr);
  // The first draw is mapped from 0..1 to -1..1, scaled by the variance 2 and added to the type's
  // 10, so lifetimes lie between 8 and 12. A draw of 0.75 gives 10 + 0.5 x 2 = 11.
  EXPECT_FLOAT_EQ(particle->GetValues()._lifeTime, 10 + (2 * r[0] - 1) * 2);
  // The ninth draw works on a logarithmic scale: the factor lies between 1/e and e, and a draw of
  // 0.5 gives exactly 1. Growing and shrinking are therefore equally likely and the size can't
  // turn negative.
  EXPECT_FLOAT_EQ(particle->GetValues()._sizeCoef, std::exp(2 * r[8] - 1));
  // Sixteen draws without a circle, seventeen with one.
  RandomGenerator again(0, particletest::ParticleTestSeed);
  // Brings the second generator to where one particle without a circle should have left the global
  // one. Comparing the states checks the number of draws, not their values.
  for (int i = 0; i < 16; ++i) (void)again.NextFloat();
  EXPECT_EQ(GRandGen.State(), again.State());
  source._circleRadius = 1;
  (void)source.CreateParticle(owner, 1, VZero, 1);
  // Goes on from the state after the first particle, so the seventeen draws here belong to the
  // second particle alone.
  for (int i = 0; i < 17; ++i) (void)again.NextFloat();
  EXPECT_EQ(GRandGen.State(), again.State());
}

// The starting speed is limited: 10001 is refused and 9999 passes. A refused particle gives a null
// pointer and must not reach the world's list either, so callers have to check the result.
TEST_F(ParticleSourceTest, ParticlesStartingTooFastAreDropped) {
  source._params._type->_moveVelocity = Vector3P(10001, 0, 0);
  EXPECT_EQ(source.CreateParticle(owner, 1, VZero, 1), nullptr);
  EXPECT_EQ(Emitted(), 0);
  source._params._type->_moveVelocity = Vector3P(9999, 0, 0);
  EXPECT_NE(source.CreateParticle(owner, 1, VZero, 1), nullptr);
  EXPECT_EQ(Emitted(), 1);
  source._params._type = nullptr;
  EXPECT_EQ(source.CreateParticle(owner, 1, VZero, 1), nullptr) << "no type";
}

// With a radius set, the seventeenth draw picks an angle phi on the circle. The offset is (sin
// phi, 0, cos phi) times the radius, and the circle velocity is turned by the same angle. A draw
// of 0.25 gives phi = pi/2, thus an offset of (2, 0, 0) and a velocity of (1, 0, 0).
TEST_F(ParticleSourceTest, CircleEmissionStartsOnTheCircleAndAboveTheGround) {
  source._circleRadius = 2;
  source._circleVelocity = Vector3P(0, 0, 1);
  owner->SetPosition(Vector3P(500, 0, 400));
  struct Case {
    float y;
    bool onSurface;
    float wantedY;
  };
  // A start below the ground is lifted to it (-1 becomes 0), a start above it stays at 3, and
  // onSurface pulls the same 3 down to 0.
  for (const Case &c : {Case{-1, false, 0}, Case{3, false, 3}, Case{3, true, 0}}) {
    source._params._type->_position = Vector3P(0, c.y, 0);
    source._params._onSurface = c.onSurface;
    // Copies the running global generator and looks ahead at the next seventeen draws without
    // using them up. It has to happen before CreateParticle, and again in each turn, because the
    // previous particle has moved the generator on.
    const std::vector<float> r = [&] {
      RandomGenerator again = GRandGen;
      std::vector<float> d;
      for (int i = 0; i < 17; ++i) d.push_back(again.NextFloat());
      return d;
    }();
    CParticle *particle = source.CreateParticle(owner, 1, VZero, 1);
    ASSERT_NE(particle, nullptr);
    const float phi = 6.28318530718f * r[16];
    // The tolerance is wider for X and Z than for Y because a float near 500 has a spacing of
    // about 3e-5, so 1e-5 could not be met reliably.
    EXPECT_NEAR(particle->Position().X(), 500 + std::sin(phi) * 2, 1e-3) << c.y;
    EXPECT_NEAR(particle->Position().Z(), 400 + std::cos(phi) * 2, 1e-3) << c.y;
    EXPECT_NEAR(particle->Position().Y(), c.wantedY, 1e-5) << c.y << " " << c.onSurface;
    testsupport::ExpectNear(particle->GetMoveVelocity(), Vector3P(std::sin(phi), 0, std::cos(phi)), 1e-5f);
  }
}

// ---- the emission step ---------------------------------------------------------------------

TEST_F(ParticleSourceTest, EmissionsFollowTheIntervalAndTheDistanceFactor) {
  struct Case {
    const char *what;
    float x, interval, deltaT;
    int emitted;
    float next;
  };
  // In the near case emissions fall at 0, 0.2 and 0.4, and the next one at 0.6 is 0.1 into the
  // following step. The long step would hold 5000 emissions but stops at 1000 and starts again
  // from 0 instead of carrying the backlog over. In the far case the interval grows to 0.9, which
  // is 0.1 times the factor 3 squared, so one particle comes at 0 and 0.4 is left.
  const Case cases[] = {
      {"near", 1, 0.2f, 0.5f, 3, 0.099999994f},
      {"a long step", 1, 0.001f, 5, 1000, 0},
      {"far: factor 3", 500, 0.1f, 0.5f, 1, 0.4f},
      {"beyond the visible distance", 1001, 0.1f, 0.5f, 0, 0.25f},
  };
  for (const Case &c : cases) {
    // Emitted() counts the whole list, so the particles of the previous case have to go first.
    scope.world.Cloudlets().Clear();
    // A new source per case, since a used one remembers its last emission position and its next
    // emission time.
    CParticleSourceBase s;
    s._params._type = PlainType();
    s._params._shape = particletest::ParticleQuad();
    s._interval = c.interval;
    // Beyond the visible distance the source is paused, not merely silent. Starting at 0.25
    // instead of 0 shows that the step leaves the time as it was.
    s._nextTime = c.x > 1000 ? 0.25f : 0;
    owner->SetPosition(Vector3P(c.x, 0, 0));
    s.Simulate(owner, c.deltaT, 0);
    EXPECT_EQ(Emitted(), c.emitted) << c.what;
    EXPECT_FLOAT_EQ(s._nextTime, c.next) << c.what;
  }
}

TEST_F(ParticleSourceTest, TheFirstEmissionsStartAtTheSourceAndLaterOnesAlongItsPath) {
  source._interval = 0.2f;
  owner->SetPosition(Vector3P(0, 0, 0));
  source.Simulate(owner, 0.5f, 0);
  ASSERT_EQ(Emitted(), 3);
  // The source has no earlier emission position yet, so there is no path to spread the particles
  // along and the three share one place.
  for (int i = 0; i < 3; ++i) testsupport::ExpectNear(Particle(i)->Position(), Vector3P(0, 0, 0));
  EXPECT_TRUE(source.HasEmitted());
  owner->SetPosition(Vector3P(3, 0, 0));
  // The first step left about 0.1 here. Back at 0, the second step again holds the three emissions
  // at 0, 0.2 and 0.4.
  source._nextTime = 0;
  source.Simulate(owner, 0.5f, 0);
  ASSERT_EQ(Emitted(), 6);
  // The way from the last emission position to the owner's new one is divided evenly among the
  // step's particles: at 1/3, 2/3 and 3/3 of the 3 units, which gives x = 1, 2 and 3.
  for (int i = 0; i < 3; ++i) testsupport::ExpectNear(Particle(3 + i)->Position(), Vector3P(float(i + 1), 0, 0));
  // The end of the path is remembered and becomes the start of the next step's path.
  testsupport::ExpectNear(source.GetLastEmissionPosition(), Vector3P(3, 0, 0));
}

TEST_F(ParticleSourceTest, NothingIsEmittedWithoutTypeIntervalOrObject) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is in the list because it compares false with everything: a check for interval <= 0 alone
  // would let it through. In each case the time is left alone as well.
  for (float interval : {0.0f, -1.0f, nan}) {
    source._interval = interval;
    source._nextTime = 0;
    source.Simulate(owner, 1, 0);
    EXPECT_EQ(source._nextTime, 0) << interval;
  }
  source._interval = 0.1f;
  // Holds the type while the source's reference is null, so the same object can be put back below.
  Ref<CParticleType> kept = source._params._type;
  source._params._type = nullptr;
  source.Simulate(owner, 1, 0);
  EXPECT_EQ(source._nextTime, 0) << "no type";
  source._params._type = kept;
  {
    // The block's end releases the last reference to the object. The source keeps a link that
    // doesn't hold the object alive, so it is attached to something that no longer exists.
    Ref<entitytest::OpenEntity> gone = new entitytest::OpenEntity(nullptr, type);
    source.AttachToObject(gone, VZero);
  }
  // The owner passed in is alive and in range, yet it doesn't take the place of the lost object:
  // an attached source falls silent when its object goes.
  source.Simulate(owner, 1, 0);
  EXPECT_EQ(source._nextTime, 0) << "the object has gone";
  EXPECT_EQ(Emitted(), 0);

  // Neither object nor owner: reported, and the zero vector stands in.
  CParticleSourceBase lone;
  // Both lookups have to cope with a null owner. The position falls back to zero, and the
  // transform below hands its argument back unchanged.
  testsupport::ExpectNear(lone.GetSourcePosition(nullptr), VZero);
  EXPECT_TRUE(lines.Has("No source?"));
  testsupport::ExpectNear(lone.TransformPosition(nullptr, Vector3P(1, 2, 3)), Vector3P(1, 2, 3));
}

TEST_F(ParticleSourceTest, EmissionsWaitForTheShape) {
  source._params._shape = nullptr;
  // Names a file that can't be loaded, so the shape stays missing when the step asks for it.
  source._params._shapeName = "data\\nosuch.p3d";
  source._interval = 0.2f;
  source.Simulate(owner, 0.5f, 0);
  EXPECT_EQ(Emitted(), 0) << "dropped while the shape is missing";
  EXPECT_FLOAT_EQ(source._nextTime, 0.099999994f) << "counted all the same";
  source._params._shape = particletest::ParticleQuad();
  // The time goes on from just under 0.1, so emissions fall just under 0.1, 0.3 and 0.5 and three
  // fit into the step. Nothing dropped in the first step is made up for.
  source.Simulate(owner, 0.5f, 0);
  EXPECT_EQ(Emitted(), 3);
}

TEST_F(ParticleSourceTest, AnAttachedSourceEmitsFromItsObject) {
  // The attachment is stored in the particle type. Without a type the call has nowhere to store it
  // and must neither fail nor create one.
  CParticleSourceBase untyped;
  untyped.AttachToObject(owner, Vector3P(1, 0, 0));
  EXPECT_EQ(untyped._params._type, nullptr);

  Ref<entitytest::OpenEntity> carrier = new entitytest::OpenEntity(nullptr, type);
  Matrix4P frame = MIdentity;
  // A quarter turn as well as a shift, so the offset (0, 0, 2) lands in the right place only if
  // the carrier's full transform is applied and not just its position.
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(0.5f, 0.5f, 0.5f));
  carrier->SetTransform(frame);
  source.AttachToObject(carrier, Vector3P(0, 0, 2));
  EXPECT_TRUE(source._params._type->_isObject);
  EXPECT_EQ(source._params._type->_object.GetLink(), carrier.GetRef());
  EXPECT_TRUE(source._params._type->_position == Vector3P(0, 0, 2));
  // The source position is the carrier's own, without the offset. The owner at (1, 0, 0) is passed
  // but gives way to the attached object.
  testsupport::ExpectNear(source.GetSourcePosition(owner), Vector3P(0.5f, 0.5f, 0.5f));
  source._interval = 0.2f;
  source.Simulate(owner, 0.5f, 0);
  EXPECT_EQ(Emitted(), 3);
  // The offset comes in at the emission, turned and shifted by the carrier's transform.
  testsupport::ExpectNear(source.GetLastEmissionPosition(), frame.FastTransform(Vector3P(0, 0, 2)));
}

// ---- per-step expressions ------------------------------------------------------------------

class ParticleExpressionTest : public ParticleSourceTest {
protected:
  // The place of a name in the list is the index of the input it reads: a reads values[0] and d
  // reads values[3]. A failing ASSERT leaves this helper but not the calling test.
  static void Compile(ExpressionCode &code, const char *text) {
    static const RString names[] = {RString("a"), RString("b"), RString("c"), RString("d")};
    ASSERT_TRUE(code.Compile(RString(text), names, 4)) << text;
  }
  // Every per-step member reads input 0 plus its place in the order.
  void CompileAll() {
    ParticleSourceExpressions &e = source._expressions;
    int k = 0;
    // The counter goes up with each component, not with each member. The interval becomes "a + 0",
    // the circle velocity takes 2 to 4 and the colour coefficient 21 to 24. Moving one of the
    // calls below therefore shifts the expected values of the tests that follow.
    auto next = [&](ExpressionCode &code) { Compile(code, ("a + " + std::to_string(k++)).c_str()); };
    next(e.interval);
    next(e.circleRadius);
    for (ExpressionCode &c : e.circleVelocity) next(c);
    next(e.timerPeriod);
    next(e.lifeTime);
    for (ExpressionCode &c : e.position) next(c);
    for (ExpressionCode &c : e.moveVelocity) next(c);
    next(e.rotationVelocity);
    next(e.weight);
    next(e.volume);
    next(e.rubbing);
    next(e.angle);
    next(e.randomDirectionPeriod);
    next(e.randomDirectionIntensity);
    next(e.sizeCoef);
    for (ExpressionCode &c : e.colorCoef) next(c);
    next(e.animationSpeedCoef);
    next(e.lifeTimeVar);
    for (ExpressionCode &c : e.positionVar) next(c);
    for (ExpressionCode &c : e.moveVelocityVar) next(c);
    next(e.rotationVelocityVar);
    for (ExpressionCode &c : e.colorVar) next(c);
    next(e.randomDirectionPeriodVar);
    next(e.randomDirectionIntensityVar);
  }
  std::vector<std::string> EvaluationErrors() const {
    std::vector<std::string> errors;
    for (const std::string &line : lines.lines) {
      const size_t at = line.find("Error during evaluation of expression ");
      // The searched text is 38 characters long, so what remains is the bare member name.
      if (at != std::string::npos) errors.push_back(line.substr(at + 38));
    }
    return errors;
  }
};

TEST_F(ParticleExpressionTest, TheExpressionsFillTheirMembersInOrder) {
  CompileAll();
  CParticleType &t = *source._params._type;
  // These members have no per-step expression. They get values of their own here so that a step
  // that overwrote or reset them would be noticed.
  t._size.Add(5);
  t._animationSpeed.Add(6);
  t._onTimerScript = "tick.zxs";
  t._type = ParticleKind::SpaceObject;
  source._variance._angle = 7;
  source._variance._sizeCoef = 8;
  const float values[] = {100, 0, 0, 0};
  // With a = 100 the component at place i has to become 100 + i, so a swapped or skipped
  // expression shows up as a wrong number at its own index.
  source.SimulateWithExpressions(owner, 0.01f, 0, values, 4);
  EXPECT_TRUE(EvaluationErrors().empty());
  const CParticleVariance &v = source._variance;
  // The list follows the order of CompileAll, component by component; the two have to be changed
  // together.
  const float wanted[] = {
      source._interval, source._circleRadius, source._circleVelocity[0], source._circleVelocity[1],
      source._circleVelocity[2], t._timerPeriod, t._lifeTime, t._position[0], t._position[1], t._position[2],
      t._moveVelocity[0], t._moveVelocity[1], t._moveVelocity[2], t._rotationVelocity, t._weight, t._volume,
      t._rubbing, t._angle, t._randomDirectionPeriod, t._randomDirectionIntensity, t._sizeCoef, t._colorCoef.r,
      t._colorCoef.g, t._colorCoef.b, t._colorCoef.a, t._animationSpeedCoef, v._lifeTime, v._position[0],
      v._position[1], v._position[2], v._moveVelocity[0], v._moveVelocity[1], v._moveVelocity[2],
      v._rotationVelocity, v._colorCoef.r, v._colorCoef.g, v._colorCoef.b, v._colorCoef.a,
      v._randomDirectionPeriod, v._randomDirectionIntensity};
  for (int i = 0; i < int(std::size(wanted)); ++i) EXPECT_EQ(wanted[i], 100 + i) << "member " << i;
  // What the expressions do not drive keeps its value.
  EXPECT_EQ(t._size.Size(), 1);
  EXPECT_EQ(t._animationSpeed[0], 6);
  EXPECT_EQ(t._type, ParticleKind::SpaceObject);
  EXPECT_STREQ(t._onTimerScript.Data(), "tick.zxs");
  EXPECT_EQ(v._angle, 7);
  EXPECT_EQ(v._sizeCoef, 8);

  // Without inputs every member fails, each with its own message, in order.
  lines.lines.clear();
  // A count of 0 makes even input 0 unavailable, though the array itself is valid. A vector or
  // colour reports once for its components together, so 40 components give 24 messages.
  source.SimulateWithExpressions(owner, 0.01f, 0, values, 0);
  const std::vector<std::string> order = {
      "_interval", "_circleRadius", "_circleVelocity", "_timerPeriod", "_lifeTime", "_position", "_moveVelocity",
      "_rotationVelocity", "_weight", "_volume", "_rubbing", "_angle", "_randomDirectionPeriod",
      "_randomDirectionIntensity", "_sizeCoef", "_colorCoef", "_animationSpeedCoef", "_lifeTimeVar",
      "_positionVar", "_moveVelocityVar", "_rotationVelocityVar", "_colorVar", "_randomDirectionPeriodVar",
      "_randomDirectionIntensityVar"};
  EXPECT_EQ(EvaluationErrors(), order);
  EXPECT_EQ(source._interval, 0) << "fewer values than needed leave 0";
}

TEST_F(ParticleExpressionTest, AFailingIntervalStopsTheEmissionOnEveryStep) {
  CompileAll();
  // The fourth input isn't among the two values passed, so this expression fails while the others
  // still read input 0.
  Compile(source._expressions.interval, "d");
  const float values[] = {1, 2};
  for (int step = 0; step < 2; ++step) {
    // Cleared in each turn, so the count of 1 proves that the failure is reported again on the
    // second step and not just the first time.
    lines.lines.clear();
    source.SimulateWithExpressions(owner, 0.5f, 0, values, 2);
    EXPECT_EQ(source._interval, 0);
    EXPECT_EQ(lines.Count("log: Error during evaluation of expression _interval"), 1) << step;
  }
  EXPECT_EQ(Emitted(), 0);
}

TEST_F(ParticleExpressionTest, AFailingColourComponentLogsOnceAndKeepsTheOthers) {
  CompileAll();
  // Component 2 is blue. Its failure must not end the evaluation of the colour: with a = 1 the
  // others become 22, 23 and 25, and blue falls to 0.
  Compile(source._expressions.colorCoef[2], "d");
  const float values[] = {1, 2};
  source.SimulateWithExpressions(owner, 0.01f, 0, values, 2);
  EXPECT_EQ(EvaluationErrors(), std::vector<std::string>{"_colorCoef"});
  const Color &c = source._params._type->_colorCoef;
  EXPECT_EQ(c.r, 1 + 21);
  EXPECT_EQ(c.g, 1 + 22);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 1 + 24);
}

TEST_F(ParticleExpressionTest, WithoutAnOwnerNothingHappens) {
  CompileAll();
  source._interval = 0.5f;
  const float values[] = {100};
  lines.lines.clear();
  // The check for the owner comes before the evaluation. Otherwise the interval would have become
  // 100 + 0.
  source.SimulateWithExpressions(nullptr, 0.5f, 0, values, 1);
  EXPECT_EQ(source._interval, 0.5f);
  EXPECT_TRUE(lines.lines.empty());
}

// ---- the particle-source entity ------------------------------------------------------------

TEST_F(ParticleTest, TheCreatorRowMakesAParticleSource) {
  // The simulation name on the type is what leads the creator to CParticleSource, so it has to be
  // set before the entity is made.
  type->SetSimulation("particlesource");
  Ref<Object> made = NewNonAIVehicle(type);
  auto *source = dynamic_cast<CParticleSource *>(made.GetRef());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetShape(), nullptr);
  EXPECT_EQ(source->GetId(), -1);
  EXPECT_TRUE(source->IsKindOf(ParticleSourceClassToken));
  EXPECT_TRUE(source->IsKindOf(ParticleSourceBaseClassToken));
  EXPECT_TRUE(source->IsKindOf(EntityClassToken));
  EXPECT_FALSE(source->IsKindOf(ParticleClassToken));
}

TEST_F(ParticleTest, TheSourceEntityEmitsNearTheCameraAndStaysPut) {
  Ref<CParticleSource> source = new CParticleSource(type);
  source->_params._type = PlainType();
  source->_params._shape = particletest::ParticleQuad();
  source->_interval = 0.2f;
  source->SetPosition(Vector3P(1, 0, 0));
  // The entity is its own owner: the emission uses its own position, so no second entity is needed
  // here.
  source->Simulate(0.5f, 0);
  EXPECT_EQ(scope.world.Cloudlets().Size(), 3);
  EXPECT_FALSE(source->IsDeleted());
  testsupport::ExpectNear(source->Position(), Vector3P(1, 0, 0));
  source->SetPosition(Vector3P(2000, 0, 0));
  source->Simulate(0.5f, 0);
  EXPECT_EQ(scope.world.Cloudlets().Size(), 3) << "beyond the visible distance";
  EXPECT_FLOAT_EQ(source->_nextTime, 0.099999994f) << "paused";
}

// A source with every saved member set.
Ref<CParticleSource> FilledSource(EntityType *type) {
  Ref<CParticleSource> s = new CParticleSource(type);
  s->_interval = 0.25f;
  s->_nextTime = 0.125f;
  s->_circleRadius = 3;
  s->_circleVelocity = Vector3P(1, 2, 3);
  Ref<CParticleType> t = new CParticleType();
  t->_type = ParticleKind::SpaceObject;
  t->_timerPeriod = 1.5f;
  t->_lifeTime = 7;
  t->_position = Vector3P(4, 5, 6);
  t->_moveVelocity = Vector3P(7, 8, 9);
  t->_rotationVelocity = 0.5f;
  t->_weight = 2;
  t->_volume = 0.75f;
  t->_rubbing = 0.3f;
  t->_angle = 1.25f;
  t->_size.Add(1);
  t->_size.Add(2);
  t->_color.Add(Color(0.1f, 0.2f, 0.3f, 0.4f));
  t->_color.Add(Color(0.5f, 0.6f, 0.7f, 0.8f));
  t->_animationSpeed.Add(3);
  t->_randomDirectionPeriod = 0.2f;
  t->_randomDirectionIntensity = 0.4f;
  t->_onTimerScript = "tick.zxs";
  t->_beforeDestroyScript = "end.zxs";
  s->_params._type = t;
  s->_params._shapeName = "data\\puff.p3d";
  // The frame source takes its members in the order ntieth, index, frameCount, loop.
  s->_params._frameSource = ParticleFrameSource{8, 2, 16, false};
  s->_params._animationName = "";
  s->_variance._lifeTime = 0.5f;
  s->_variance._position = Vector3P(0.1f, 0.2f, 0.3f);
  s->_variance._moveVelocity = Vector3P(1, 1, 1);
  s->_variance._rotationVelocity = 0.125f;
  // Differs from the type's angle of 1.25, so a mix-up of the two keys on saving or loading can't
  // go unnoticed.
  s->_variance._angle = 0.75f;
  s->_variance._sizeCoef = 0.5f;
  s->_variance._colorCoef = Color(0.1f, 0.1f, 0.1f, 0.2f);
  s->_variance._randomDirectionPeriod = 0.05f;
  s->_variance._randomDirectionIntensity = 0.06f;
  return s;
}

TEST_F(ParticleTest, TheSourceKeepsItsStateOverASave) {
  Ref<CParticleSource> saved = FilledSource(type);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  // Every key in order: the source, the type, the shape and frames, the
  // variance.
  const char *keys[] = {"interval=", "nextTime=", "circleRadius=", "circleVelocity[]=", "hasType=",
                        "particleType=", "timerPeriod=", "lifeTime=", "position[]=", "moveVelocity[]=",
                        "rotationVelocity=", "weight=", "volume=", "rubbing=", "angle=", "size[]=", "class color",
                        "animationSpeed[]=", "randomDirectionPeriod=", "randomDirectionIntensity=",
                        "onTimerScript=", "beforeDestroyScript=", "isObject=", "particleShape=",
                        "particleFSNtieth=", "particleFSIndex=", "particleFSFrameCount=", "particleFSLoop=",
                        "animationName=", "lifeTimeVar=", "positionVar[]=", "moveVelocityVar[]=",
                        "rotationVelocityVar=", "angleVar=", "sizeCoef=", "colorCoef[]=",
                        "randomDirectionPeriodVar=", "randomDirectionIntensityVar="};
  size_t last = 0;
  for (const char *key : keys) {
    // Each search starts where the previous key was found, so a key that is present but out of
    // order counts as missing.
    const size_t at = text.find(key, last);
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    last = at;
  }
  Ref<CParticleSource> loaded = new CParticleSource(type);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  const CParticleType &a = *saved->_params._type;
  ASSERT_NE(loaded->_params._type, nullptr);
  const CParticleType &b = *loaded->_params._type;
  EXPECT_EQ(loaded->_interval, 0.25f);
  EXPECT_EQ(loaded->_nextTime, 0.125f);
  EXPECT_EQ(loaded->_circleRadius, 3);
  EXPECT_TRUE(loaded->_circleVelocity == Vector3P(1, 2, 3));
  EXPECT_EQ(b._type, a._type);
  EXPECT_EQ(b._timerPeriod, a._timerPeriod);
  EXPECT_EQ(b._lifeTime, a._lifeTime);
  EXPECT_TRUE(b._position == a._position);
  EXPECT_TRUE(b._moveVelocity == a._moveVelocity);
  EXPECT_EQ(b._rotationVelocity, a._rotationVelocity);
  EXPECT_EQ(b._weight, a._weight);
  EXPECT_EQ(b._volume, a._volume);
  // An exact comparison of 0.3f, which has no finite binary form: the archive text has to carry
  // enough digits to bring back the same float.
  EXPECT_EQ(b._rubbing, a._rubbing);
  EXPECT_EQ(b._angle, 1.25f) << "the type's angle";
  ASSERT_EQ(b._size.Size(), 2);
  EXPECT_EQ(b._size[1], 2);
  ASSERT_EQ(b._color.Size(), 2);
  EXPECT_TRUE(b._color[1] == Color(0.5f, 0.6f, 0.7f, 0.8f));
  ASSERT_EQ(b._animationSpeed.Size(), 1);
  EXPECT_EQ(b._randomDirectionPeriod, a._randomDirectionPeriod);
  EXPECT_EQ(b._randomDirectionIntensity, a._randomDirectionIntensity);
  EXPECT_STREQ(b._onTimerScript.Data(), "tick.zxs");
  EXPECT_STREQ(b._beforeDestroyScript.Data(), "end.zxs");
  EXPECT_STREQ(loaded->_params._shapeName.Data(), "data\\puff.p3d");
  EXPECT_EQ(loaded->_params._frameSource.ntieth, 8);
  EXPECT_EQ(loaded->_params._frameSource.index, 2);
  EXPECT_EQ(loaded->_params._frameSource.frameCount, 16);
  EXPECT_FALSE(loaded->_params._frameSource.loop);
  const CParticleVariance &v = loaded->_variance;
  EXPECT_EQ(v._lifeTime, 0.5f);
  EXPECT_TRUE(v._position == Vector3P(0.1f, 0.2f, 0.3f));
  EXPECT_TRUE(v._moveVelocity == Vector3P(1, 1, 1));
  EXPECT_EQ(v._rotationVelocity, 0.125f);
  EXPECT_EQ(v._angle, 0.75f) << "the variance's angle has a key of its own";
  EXPECT_EQ(v._sizeCoef, 0.5f);
  EXPECT_TRUE(v._colorCoef == Color(0.1f, 0.1f, 0.1f, 0.2f));
  EXPECT_EQ(v._randomDirectionPeriod, 0.05f);
  EXPECT_EQ(v._randomDirectionIntensity, 0.06f);
  // The shape is loaded again by the next emission step.
  EXPECT_EQ(loaded->_params._shape, nullptr);

  // An archive without the variance's angle loads 0.
  Ref<CParticleSource> old = new CParticleSource(type);
  // Preset to a value other than 0, so that the 0 checked below must come from the load and not
  // from the constructor.
  old->_variance._angle = 5;
  const size_t at = text.find("angleVar=");
  const size_t end = text.find('\n', at);
  // Cuts out the whole line, including its line break. The load still has to succeed, because this
  // key is optional.
  ASSERT_EQ(testsupport::ArchiveLoadText(text.substr(0, at) + text.substr(end + 1), *old), LSOK);
  EXPECT_EQ(old->_variance._angle, 0);
}

TEST_F(ParticleTest, ASourceWithoutTypeAndDefaultsSavesLess) {
  Ref<CParticleSource> plain = new CParticleSource(type);
  const std::string text = testsupport::ArchiveSaveText(*plain);
  EXPECT_NE(text.find("hasType=0"), std::string::npos) << text;
  // The lifetime is searched with its equals sign because a plain "lifeTime" would also match
  // "lifeTimeVar", which is still written. The others can be searched by name alone.
  for (const char *key : {"particleType", "timerPeriod", "lifeTime=", "rubbing", "onTimerScript", "isObject",
                          "particleFSNtieth", "particleFSIndex", "particleFSFrameCount", "particleFSLoop",
                          "angleVar", "sizeCoef", "colorCoef"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
  // Loading into a filled source shows that a key left out of the archive resets its member to the
  // default instead of keeping the old value. The type is dropped as well.
  Ref<CParticleSource> loaded = FilledSource(type);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->_params._type, nullptr);
  EXPECT_EQ(loaded->_params._frameSource.ntieth, 1);
  EXPECT_EQ(loaded->_params._frameSource.index, 0);
  EXPECT_EQ(loaded->_params._frameSource.frameCount, 1);
  EXPECT_TRUE(loaded->_params._frameSource.loop);
  EXPECT_EQ(loaded->_variance._sizeCoef, 0);
  EXPECT_TRUE(loaded->_variance._colorCoef == Color(0, 0, 0, 0));
}

TEST_F(ParticleTest, AnUnknownKindOrABrokenPartFailsTheLoad) {
  Ref<CParticleSource> saved = FilledSource(type);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  const size_t kind = text.find("\"SpaceObject\"");
  ASSERT_NE(kind, std::string::npos) << text;
  // The quoted name is 13 characters long: 11 letters and the two quotes.
  const std::string unknown = text.substr(0, kind) + "\"Nosuch\"" + text.substr(kind + 13);
  Ref<CParticleSource> loaded = new CParticleSource(type);
  EXPECT_NE(testsupport::ArchiveLoadText(unknown, *loaded), LSOK);
  EXPECT_TRUE(lines.Has("Error in statement: CParticleSourceBase::Serialize(ar)"));
  ASSERT_NE(loaded->_params._type, nullptr);
  // The type is created before its kind is read, so it remains after the failed load. Its kind
  // must still be a valid one, because code that uses the source later may look at it.
  EXPECT_EQ(loaded->_params._type->_type, ParticleKind::Billboard) << "no kind outside the two";

  lines.lines.clear();
  // Unlike the variance's angle, the weight is required: an archive without it fails to load.
  const size_t weight = text.find("weight=");
  const size_t end = text.find('\n', weight);
  Ref<CParticleSource> broken = new CParticleSource(type);
  EXPECT_NE(testsupport::ArchiveLoadText(text.substr(0, weight) + text.substr(end + 1), *broken), LSOK);
  EXPECT_TRUE(lines.Has("Error in statement: CParticleSourceBase::Serialize(ar)"));
}

} // namespace particlesourcetest

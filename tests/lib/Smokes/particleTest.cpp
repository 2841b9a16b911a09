// Particles: one step of motion, rotation and life, the timer events, the
// lookups over the life, the animation phase, construction and the
// constant answers, and the scripts a particle starts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lib/Commands/lineScript.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace particlestep {

using particletest::ParticleTest;

// ---- one step ------------------------------------------------------------------------------

TEST_F(ParticleTest, AStepMovesTheParticleUnderGravityDragAndBuoyancy) {
  // One row is a single 0.1 s step, with wanted as the velocity after it. onlyX ends the checks
  // after x: the wind row still falls under gravity, so its wanted y of 0 is not a prediction.
  struct Case {
    const char *what;
    Vector3P speed, wind;
    float rubbing, volume;
    Vector3P wanted;
    bool onlyX = false;
  };
  // Gravity gives 9.80660 x 0.1 = 0.98066 downward. In the drag row it is added before the
  // slowing: the speed is then about 10.048, and both components shrink by the same factor 1 -
  // 0.05 x 10.048 = 0.4976, giving 4.976 and -0.488. In the buoyancy row the volume of 1 adds
  // about 1.2503 upward, which beats gravity and leaves 0.2697.
  const Case cases[] = {
      {"falling", Vector3P(0, 0, 0), Vector3P(0, 0, 0), 0, 0, Vector3P(0, -0.980659962f, 0)},
      {"drag", Vector3P(10, 0, 0), Vector3P(0, 0, 0), 1, 0, Vector3P(4.97601509f, -0.487977892f, 0)},
      {"buoyancy", Vector3P(0, 0, 0), Vector3P(0, 0, 0), 0, 1, Vector3P(0, 0.269681454f, 0)},
      // Moving with the wind: no drag on x.
      {"with the wind", Vector3P(2, 0, 0), Vector3P(2, 0, 0), 1, 0, Vector3P(2, 0, 0), true},
  };
  for (const Case &c : cases) {
    // The wind is set outside the particle and its type, so it has to be in place before the step
    // that reads it.
    SetWind(c.wind);
    Ref<CParticleType> t = PlainType();
    t->_rubbing = c.rubbing;
    t->_volume = c.volume;
    t->_moveVelocity = c.speed;
    Ref<CParticle> particle = MakeParticle(t);
    particle->Simulate(0.1f, 0);
    EXPECT_FLOAT_EQ(particle->GetMoveVelocity().X(), c.wanted.X()) << c.what;
    if (c.onlyX) continue;
    EXPECT_FLOAT_EQ(particle->GetMoveVelocity().Y(), c.wanted.Y()) << c.what;
    EXPECT_FLOAT_EQ(particle->GetMoveVelocity().Z(), c.wanted.Z()) << c.what;
    EXPECT_FALSE(particle->IsDeleted()) << c.what;
  }
  // Puts the wind back to zero, as the last row left it at 2 along x and the particle below must
  // fall straight down.
  SetWind(VZero);
  Ref<CParticle> falling = MakeParticle(PlainType(), Vector3P(500, 0, 500));
  // The position moves with the velocity this same step has just computed: -0.98066 x 0.1 =
  // -0.098066. Moving first and accelerating afterwards would leave y at 0 after the first step.
  falling->Simulate(0.1f, 0);
  EXPECT_EQ(falling->GetMoveVelocity().Y(), -0.980659962f);
  EXPECT_EQ(falling->Position().Y(), -0.0980659947f);
  EXPECT_EQ(falling->Position().X(), 500);
}

TEST_F(ParticleTest, AParticleFasterThanTheLimitIsLoggedAndSlowed) {
  Ref<CParticleType> t = PlainType();
  t->_moveVelocity = Vector3P(20000, 0, 0);
  Ref<CParticle> particle = MakeParticle(t);
  particle->Simulate(0.1f, 0);
  EXPECT_TRUE(lines.Has("Fast moving particle ")) << ::testing::PrintToString(lines.lines);
  EXPECT_TRUE(lines.Has(": 20000,-0.98066,0")) << ::testing::PrintToString(lines.lines);
  EXPECT_NEAR(particle->GetMoveVelocity().Size(), 10000, 0.01);
}

// With a drag of 1 the rotation velocity drops from 1 to 0.95 in 0.1 s. The turn uses the slowed
// value, 0.95 x 0.1 = 0.095, in the same order as velocity and position in the linear motion.
TEST_F(ParticleTest, RotationSlowsWithTheDragAndTurns) {
  Ref<CParticleType> t = PlainType();
  t->_rubbing = 1;
  t->_rotationVelocity = 1;
  Ref<CParticle> particle = MakeParticle(t);
  particle->Simulate(0.1f, 0);
  EXPECT_FLOAT_EQ(particle->GetRotationVelocity(), 0.95f);
  EXPECT_FLOAT_EQ(particle->GetTurns(), 0.095f);
}

TEST_F(ParticleTest, AParticleDiesWhenItsAgePassesItsLifeAndStartsItsLastScript) {
  WriteScript("end.zxs", "x = 1\n");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // None of these lives can serve as a divisor for an age fraction, and each ends the particle on
  // its first step. That includes the infinite one, which does not mean a particle that lives
  // forever.
  for (float life : {0.0f, nan, inf, -1.0f}) {
    Ref<CParticleType> t = PlainType(life);
    t->_beforeDestroyScript = "end.zxs";
    // Read anew on each pass, so that scripts started by earlier lives do not count. The
    // difference must be exactly 1: the death starts the script once.
    const int before = scope.world.GetScriptCount();
    Ref<CParticle> particle = MakeParticle(t);
    particle->Simulate(0.1f, 0);
    EXPECT_TRUE(particle->IsDeleted()) << life;
    EXPECT_EQ(scope.world.GetScriptCount(), before + 1) << life;
  }
  // The age fraction of such lives is 0.5; others divide.
  EXPECT_EQ(CParticle::AgeFraction(0.3f, 0), 0.5f);
  // The fallback is the middle of the life, so a lookup with it lands halfway through the arrays
  // and no NaN or infinity reaches the index.
  EXPECT_EQ(CParticle::AgeFraction(0.3f, nan), 0.5f);
  EXPECT_EQ(CParticle::AgeFraction(0.3f, inf), 0.5f);
  EXPECT_EQ(CParticle::AgeFraction(1, 4), 0.25f);
  // A long life goes on; it ends on the step that passes it.
  Ref<CParticle> living = MakeParticle(PlainType(0.25f));
  // The ages after the three steps are 0.1, 0.2 and 0.3. The first two are below the life of 0.25,
  // and the third is past it.
  living->Simulate(0.1f, 0);
  living->Simulate(0.1f, 0);
  EXPECT_FALSE(living->IsDeleted());
  living->Simulate(0.1f, 0);
  EXPECT_TRUE(living->IsDeleted());
}

// ---- timer events --------------------------------------------------------------------------

TEST_F(ParticleTest, TimerEventsFallJustPastEachPeriod) {
  WriteScript("tick.zxs", "x = 1\n");
  Ref<CParticleType> t = PlainType(10);
  t->_timerPeriod = 1;
  t->_onTimerScript = "tick.zxs";
  Ref<CParticle> particle = MakeParticle(t);
  std::string events;
  // Each digit is the number of scripts that one step started. Ages run 0.5, 1.0, 1.5 and so on.
  // The age of exactly 1.0 does not fire, because the period has to be passed and not just
  // reached, so that event comes at 1.5, the third step. The eighth step ends at exactly 4.0 and
  // is silent for the same reason.
  for (int step = 1; step <= 8; ++step) {
    const int before = scope.world.GetScriptCount();
    particle->Simulate(0.5f, 0);
    events += std::to_string(scope.world.GetScriptCount() - before);
  }
  EXPECT_EQ(events, "00101010") << "ages 1.5, 2.5 and 3.5";
}

// The three bad periods must leave the script count at 0, because the later checks for 1000 and
// 2000 are absolute counts in the same world.
TEST_F(ParticleTest, APeriodThatIsNotPositiveGivesNoEventsAndATinyOneAtMostAThousand) {
  WriteScript("tick.zxs", "x = 1\n");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float period : {0.0f, -1.0f, nan}) {
    Ref<CParticleType> t = PlainType(10);
    t->_timerPeriod = period;
    t->_onTimerScript = "tick.zxs";
    Ref<CParticle> particle = MakeParticle(t);
    particle->Simulate(0.5f, 0);
    EXPECT_EQ(scope.world.GetScriptCount(), 0) << period;
  }
  Ref<CParticleType> t = PlainType(10);
  // A step of 0.5 s holds about 5e29 periods of this length, so without the cap the event loop
  // would practically never end. The second step adds another 1000 and does not try to catch up on
  // what the first one dropped.
  t->_timerPeriod = 1e-30f;
  t->_onTimerScript = "tick.zxs";
  Ref<CParticle> particle = MakeParticle(t);
  particle->Simulate(0.5f, 0);
  EXPECT_EQ(scope.world.GetScriptCount(), 1000);
  particle->Simulate(0.5f, 0);
  EXPECT_EQ(scope.world.GetScriptCount(), 2000) << "the debt of the last step is forgiven";
}

// ---- lookups -------------------------------------------------------------------------------

TEST(ParticleLookUp, ValuesOverTheLifeAreLinearBetweenEntries) {
  // The entries are spread evenly from t = 0 to t = 1. Three entries at 0.75 give the position
  // 0.75 x 2 = 1.5, halfway between 3 and 5, hence 4. One entry holds for the whole life, and an
  // empty array answers the default passed in.
  struct Case {
    std::vector<float> values;
    float t, wanted;
  };
  const Case cases[] = {
      {{1, 3}, 0.5f, 2},  {{1, 3}, 0.75f, 2.5f}, {{1, 3}, 1, 3},     {{1, 3, 5}, 0.75f, 4},
      {{2}, 0, 2},        {{2}, 0.7f, 2},        {{}, 0.3f, 1},      {{1, 3}, 0, 1},
      {{1, 3}, 5, 3},     {{1, 3}, -2, 1},
  };
  for (const Case &c : cases) {
    AutoArray<float> values;
    for (float v : c.values) values.Add(v);
    // The last argument, 1, is the answer for an empty array, as the row with no values shows.
    const float got = CParticle::LookUp(values, c.t, 1);
    // For t of 5 and -2 the wanted column is not compared; the result just has to be finite.
    if (c.t >= 0 && c.t <= 1) {
      EXPECT_EQ(got, c.wanted) << c.values.size() << " entries at " << c.t;
    } else {
      // Outside the life the index stays within the array.
      EXPECT_TRUE(std::isfinite(got)) << c.t;
    }
  }
  AutoArray<Color> colors;
  EXPECT_TRUE(CParticle::LookUp(colors, 0.4f, Color(0, 0, 0, 0)) == Color(0, 0, 0, 0));
  colors.Add(Color(0, 0, 0, 0));
  colors.Add(Color(1, 0.5f, 0.25f, 1));
  // All four channels are interpolated, alpha included. The default colour plays no part once
  // there are entries.
  EXPECT_TRUE(CParticle::LookUp(colors, 0.5f, Color()) == Color(0.5f, 0.25f, 0.125f, 0.5f));
  // No value is expected for a NaN position. The call just has to return without reading outside
  // the two entries.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  (void)CParticle::LookUp(colors, nan, Color());
}

// The particles share one type that changes between the blocks, so each block makes a new particle
// after its change; an older one would still carry the multipliers it was created with.
TEST_F(ParticleTest, SizeAndColourFollowTheArraysAndTheMultipliers) {
  // An empty colour array is transparent black; colours are clamped but
  // alpha is not.
  Ref<CParticleType> t = PlainType();
  Ref<CParticle> plain = MakeParticle(t);
  EXPECT_TRUE(plain->GetConstantColor() == Color(0, 0, 0, 0));
  EXPECT_FLOAT_EQ(plain->Scale(), 1) << "an empty size array is 1";
  t->_color.Add(Color(2, 0.5f, -1, 1.5f));
  Ref<CParticle> bright = MakeParticle(t);
  EXPECT_TRUE(bright->GetConstantColor() == Color(1, 0.5f, 0, 1.5f));
  // The type's multipliers are copied at creation and joined with the
  // particle's own.
  t->_colorCoef = Color(0.5f, 1, 1, 0.5f);
  t->_sizeCoef = 3;
  t->_size.Add(2);
  // The multiplier is applied before the clamp: red is 2 x 0.5 = 1, while clamping first would
  // give 0.5. Blue stays negative and clamps to 0, and alpha is 1.5 x 0.5 = 0.75. The scale is the
  // array's 2 times the type's 3.
  Ref<CParticle> scaled = MakeParticle(t);
  EXPECT_TRUE(scaled->GetConstantColor() == Color(1, 0.5f, 0, 0.75f));
  EXPECT_FLOAT_EQ(scaled->Scale(), 6);
  // A size of 0 is drawn with 1e-6.
  t->_size.Clear();
  t->_size.Add(0);
  // The multiplier of 3 is still set, yet the result is 1e-6 and not 3e-6, so the lower bound
  // applies to the finished product.
  Ref<CParticle> tiny = MakeParticle(t);
  EXPECT_FLOAT_EQ(tiny->Scale(), 1e-6f);
}

// ---- the animation phase -------------------------------------------------------------------

TEST_F(ParticleTest, ThePhaseLoopsOrStopsAtOne) {
  Ref<CParticleType> t = PlainType(10);
  t->_animationSpeed.Add(2);
  // The last argument chooses looping. At speed 2 a step of 0.3 s adds 0.6. The second step
  // reaches 1.2, which wraps to 0.2 when looping and is held at 1 otherwise.
  Ref<CParticle> looping = MakeParticle(t, Vector3P(500, 5, 500), true);
  Ref<CParticle> once = MakeParticle(t, Vector3P(500, 5, 500), false);
  looping->Simulate(0.3f, 0);
  once->Simulate(0.3f, 0);
  EXPECT_FLOAT_EQ(looping->GetParticlePhase(), 0.6f);
  EXPECT_FLOAT_EQ(once->GetParticlePhase(), 0.6f);
  looping->Simulate(0.3f, 0);
  once->Simulate(0.3f, 0);
  EXPECT_EQ(looping->GetParticlePhase(), 0.200000048f);
  EXPECT_EQ(once->GetParticlePhase(), 1);

  Ref<CParticle> frozen = MakeParticle(PlainType(10));
  frozen->Simulate(0.3f, 0);
  EXPECT_EQ(frozen->GetParticlePhase(), 0) << "an empty speed array";

  Ref<CParticleType> fast = PlainType(10);
  // No step is run on these two. At a speed of 1000 the phase is already at its end on creation: 1
  // for the particle that plays once, and 0, the wrapped value, for the looping one.
  fast->_animationSpeed.Add(1000);
  EXPECT_EQ(MakeParticle(fast, Vector3P(500, 5, 500), false)->GetParticlePhase(), 1);
  EXPECT_EQ(MakeParticle(fast, Vector3P(500, 5, 500), true)->GetParticlePhase(), 0);
}

// ---- construction and constant answers -----------------------------------------------------

TEST_F(ParticleTest, ConstructionFlagsBillboardsAndReportsAnimations) {
  CParticleParams params;
  params._type = PlainType();
  params._shape = particletest::ParticleQuad();
  // Taken before the construction, because the constructor of a billboard writes its flags into
  // the shape it is given.
  const uint32_t before = params._shape->GetSpecial();
  Ref<CParticle> billboard = new CParticle(params, PlainValues(*params._type), 1);
  EXPECT_EQ(params._shape->GetSpecial() & CParticle::BillboardShapeFlags, CParticle::BillboardShapeFlags);
  EXPECT_EQ(billboard->GetId(), -1) << "no id";
  EXPECT_EQ(billboard->GetType(), cloudletType.GetRef());
  EXPECT_FALSE(lines.Has("Skeletal animation"));

  // A new quad, since the first one now carries the billboard flags and would hide whether the
  // space object added them.
  params._shape = particletest::ParticleQuad();
  params._type->_type = ParticleKind::SpaceObject;
  params._animationName = "wave";
  Ref<CParticle> object = new CParticle(params, PlainValues(*params._type), 1);
  EXPECT_EQ(params._shape->GetSpecial(), before) << "space objects keep their flags";
  EXPECT_TRUE(lines.Has("Skeletal animation not supported for particles"));

  // The axis frame times the base orientation stays orthonormal.
  for (int i = 0; i < 20; ++i) {
    Ref<CParticle> particle = MakeParticle(PlainType());
    // A matrix times its transpose is the identity exactly when its rows have length 1 and are
    // perpendicular, so this one product checks both.
    const Matrix3P &m = particle->GetAxisOrientation();
    const Matrix3P product = m * m.Transposed();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.Get(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << i;
  }
}

TEST_F(ParticleTest, ConstantAnswersDependOnTheKindAndTheLife) {
  Ref<CParticleType> t = PlainType(2);
  t->_size.Add(4);
  Ref<CParticle> billboard = MakeParticle(t);
  EXPECT_TRUE(billboard->IsParticle());
  EXPECT_TRUE(billboard->PrepareSimulation());
  EXPECT_TRUE(billboard->PreparesLevelGeometry());
  EXPECT_FLOAT_EQ(billboard->GetRadius(), 2) << "0.5 x scale";
  EXPECT_EQ(billboard->IsAnimated(0), 2);
  ParticleFrameSource frames;
  // Starts at a value other than the expected 1, which proves that the call fills it in.
  frames.ntieth = 7;
  EXPECT_TRUE(billboard->GetParticleFrameSource(frames));
  EXPECT_EQ(frames.ntieth, 1);
  EXPECT_TRUE(billboard->IsKindOf(ParticleClassToken));
  EXPECT_TRUE(billboard->IsKindOf(EntityClassToken));

  // Its size array is empty, so its scale is 1 and half of that would be 0.5. The radius of 0
  // therefore comes from the short life and not from the size.
  Ref<CParticle> shortLived = MakeParticle(PlainType(0.5f));
  EXPECT_EQ(shortLived->GetRadius(), 0);
  // The size of 4 stays in the type, so the zero radius below is due to the kind alone. The
  // billboard's answers are checked before this change because it shares the type.
  t->_type = ParticleKind::SpaceObject;
  Ref<CParticle> object = MakeParticle(t);
  EXPECT_EQ(object->GetRadius(), 0);
  EXPECT_EQ(object->IsAnimated(0), 0);
}

TEST_F(ParticleTest, DrawingPreparesBillboardsAsSpritesAndAssertsTheLayout) {
  objectdrawtest::DrawEngine engine;
  // The drawing code reaches the engine through this global. The recording engine is a local, so
  // the old pointer has to be back before the test returns.
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<CParticleType> t = PlainType();
  Ref<CParticle> billboard = MakeParticle(t);
  Ref<CParticleType> objectType = PlainType();
  objectType->_type = ParticleKind::SpaceObject;
  Ref<CParticle> object = MakeParticle(objectType);
  // The quad has the default layout, which is not the sprite layout.
  billboard->PrepareLevelGeometry(-1, 0);
  // The assertion reports and lets the call go on: the mesh is still handed to the sprite path
  // once. The space object takes the general path, without a layout check.
  EXPECT_TRUE(lines.Has("Lib/particle(517) : Assertion failed 'sMesh.GetVertexDeclaration() == VD_Tex0'"));
  EXPECT_EQ(engine.CallsOf("PrepareSpriteMesh").size(), 1u);
  object->PrepareLevelGeometry(-1, 0);
  EXPECT_FALSE(lines.Has("!= VD_Tex0"));
  EXPECT_EQ(engine.CallsOf("PrepareMesh").size(), 1u);

  ObjectDrawInfo info;
  billboard->Draw(-1, 0, 63, DefaultDrawParameters, info, 400, billboard->Transform(), nullptr);
  EXPECT_TRUE(lines.Has("Lib/particle(478) : Assertion failed 'sShape->GetVertexDeclaration() == VD_Tex0'"));
  EXPECT_EQ(engine.CallsOf("DrawInstanced").size(), 1u) << "through the primitive drawing";
  GEngine = previous;
}

// ---- scripts -------------------------------------------------------------------------------

TEST_F(ParticleTest, ScriptsRunAsVMsOrLineScriptsByTheirExtension) {
  // The upper case extension still selects a script VM, so the comparison ignores case. A name
  // without an extension is run as a line script, like one ending in zxs.
  WriteScript("fx.ZXF", "x = 1;");
  WriteScript("empty.zxf", "");
  WriteScript("fx.zxs", "x = 1\n");
  WriteScript("fx", "x = 1\n");
  const Vector3P at(500, 7, 400);
  StartParticleScript("fx.ZXF", at);
  EXPECT_EQ(scope.world.GetScriptVMCount(), 1);
  EXPECT_EQ(scope.world.GetScriptCount(), 0);
  ASSERT_NE(scope.world.GetScriptVM(0), nullptr) << "kept: not run at once";
  StartParticleScript("empty.zxf", at);
  EXPECT_EQ(scope.world.GetScriptVMCount(), 1) << "an empty file adds nothing";
  StartParticleScript("fx.zxs", at);
  StartParticleScript("fx", at);
  EXPECT_EQ(scope.world.GetScriptCount(), 2);
  ASSERT_NE(scope.world.GetScript(0), nullptr);
  // The argument is the script position [x, z, height above the surface].
  const GameValue &argument = static_cast<Script *>(scope.world.GetScript(0))->GetArgument();
  // Must hold before the elements are read. The position (500, 7, 400) arrives reordered, with y
  // last; it stays 7 because the surface is at height 0 here.
  ASSERT_EQ(argument.GetArray().Size(), 3);
  EXPECT_EQ(argument.GetArray()[0].GetScalar(), 500);
  EXPECT_EQ(argument.GetArray()[1].GetScalar(), 400);
  EXPECT_EQ(argument.GetArray()[2].GetScalar(), 7);
  // Names that leave the script folders start nothing.
  dir.Write("fx.zxf", "x = 1;");
  for (const char *refused : {"..\\fx.zxf", "\\..\\fx.zxf", "..\\fx.zxs", "/fx.zxs", "nosuch.zxs"})
    StartParticleScript(refused, at);
  // Both counts are taken after all the refused names, so a start by any one of them would show.
  EXPECT_EQ(scope.world.GetScriptVMCount(), 1);
  EXPECT_EQ(scope.world.GetScriptCount(), 2);
}

} // namespace particlestep

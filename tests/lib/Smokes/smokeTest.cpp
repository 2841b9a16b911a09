// Smoke, slop and cloudlets: construction and the creator rows, the smoke's
// phase and fades, cutting its life short, the slop's growth on its frame,
// the cloudlet's motion, colour, drawing and constant answers, the saved
// state of smokes and slops, and the animated texture frame a smoke shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Smokes/cloudletType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/objectDrawFixtures.hpp"
#include "tests/lib/Smokes/smokeFixtures.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace smokeentitytest {

using smoketest::QuadModel;
using smoketest::SmokeTest;

// A smoke whose phase the test sets.
class PhasedSmoke : public Smoke {
public:
  using Smoke::Smoke;
  // Writes the phase as given, with no wrap or range check, so that tests can put in NaN,
  // infinities and negative values that a normal step would not leave there.
  void SetPhase(float phase) { _animation = phase; }
};

// Steps once and answers the smoke.
Smoke &StepOnce(Smoke &smoke, float deltaT) {
  smoke.Simulate(deltaT, 0);
  return smoke;
}

// ---- construction --------------------------------------------------------------------------

TEST_F(SmokeTest, ASmokeStartsFullyOpaqueButShowingNothing) {
  struct Case {
    float period, speed;
  };
  // The speed is the inverse of the period, 1 / 0.5 = 2. A period of zero or below is not divided
  // by and gives the fixed speed 100000.
  for (const Case &c : {Case{0.5f, 2}, Case{0, 100000}, Case{-1, 100000}}) {
    Ref<Smoke> smoke = new Smoke(nullptr, type, c.period, 3);
    EXPECT_EQ(smoke->GetAnimationSpeed(), c.speed) << c.period;
  }
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 3);
  EXPECT_EQ(smoke->GetObjectType(), 16);
  // The alpha setting is 1, but the fade value is still 0 and the colour shows nothing. The shown
  // alpha is worked out by a step, so a smoke has to be simulated once before it can be seen.
  EXPECT_EQ(smoke->GetConstantColor().a, 0);
  EXPECT_EQ(smoke->GetConstantColor().r, 1);
  EXPECT_EQ(smoke->GetSimulationPrecision(), 0.2f);
  // These rates of 1000 are what construction leaves. They change when a fade time is set or when
  // a state is loaded.
  EXPECT_EQ(smoke->GetFadeInRate(), 1000);
  EXPECT_EQ(smoke->GetFadeOutRate(), 1000);
  EXPECT_EQ(smoke->GetTimeToLive(), 3);
  EXPECT_TRUE(smoke->IsFirstLoop());
  EXPECT_FALSE(smoke->IsInvisible());
  EXPECT_EQ(smoke->GetAlpha(), 1);
  EXPECT_EQ(smoke->GetFadeValue(), 0);
  EXPECT_EQ(smoke->GetId(), -1);
  // The first step comes at a random time within the 0.2 s step.
  EXPECT_LE(smoke->GetSimulationSkipped(), 0);
  // The bound is strict: a full step of 0.2 s is never skipped, while 0 is allowed.
  EXPECT_GT(smoke->GetSimulationSkipped(), -0.2f);
  EXPECT_TRUE(smoke->PrepareSimulation());
  EXPECT_EQ(smoke->IsAnimated(0), 2);
  EXPECT_TRUE(smoke->IsDestroyAnimated());
}

TEST_F(SmokeTest, TheCreatorRowsMakeASmokeAndASlop) {
  // The simulation name in the type picks the creator row, so it has to be set before the object
  // is made.
  type->SetSimulation("smoke");
  Ref<Object> made = NewNonAIVehicle(type);
  auto *smoke = dynamic_cast<Smoke *>(made.GetRef());
  ASSERT_NE(smoke, nullptr);
  // A slop is a smoke too, so the cast to Smoke would also succeed for one. This check tells the
  // two rows apart.
  EXPECT_EQ(dynamic_cast<Slop *>(smoke), nullptr);
  EXPECT_EQ(smoke->GetAnimationSpeed(), 2);
  EXPECT_EQ(smoke->GetTimeToLive(), 0);
  EXPECT_EQ(smoke->GetType(), type.GetRef());

  Ref<entitytest::TestType> slopType = new entitytest::TestType();
  slopType->SetSimulation("slop");
  made = NewNonAIVehicle(slopType);
  auto *slop = dynamic_cast<Slop *>(made.GetRef());
  ASSERT_NE(slop, nullptr);
  // The row makes a slop of 180 s. A quarter of that is kept for the fade-out, which leaves 180 -
  // 45 = 135 s of full view.
  EXPECT_EQ(slop->GetAnimationSpeed(), 1.0f / 180);
  EXPECT_EQ(slop->GetSize(), 1);
  EXPECT_EQ(slop->GetTimeToLive(), 135);
}

// ---- the smoke's step ----------------------------------------------------------------------

TEST_F(SmokeTest, ASmokeWithoutFadesStaysVisibleUntilItsFirstLoopEnds) {
  // With a life of 0 and no fades there is no time left from the start, and the first loop alone
  // keeps the smoke alive. At speed 2 the steps of 0.2 s move the phase to 0.4 and 0.8, and the
  // third one passes 1.
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 0);
  StepOnce(*smoke, 0.2f);
  EXPECT_EQ(smoke->GetAnimation(), 0.4f);
  EXPECT_EQ(smoke->GetConstantColor().a, 1);
  StepOnce(*smoke, 0.2f);
  EXPECT_EQ(smoke->GetAnimation(), 0.8f);
  EXPECT_EQ(smoke->GetConstantColor().a, 1);
  EXPECT_TRUE(smoke->IsFirstLoop());
  EXPECT_FALSE(smoke->IsDeleted());
  StepOnce(*smoke, 0.2f);
  // The phase went to 1.2 and kept its fraction; the odd last digits are the float rounding of 1.2
  // - 1. In that same step the smoke turns invisible and is deleted.
  EXPECT_EQ(smoke->GetAnimation(), 0.200000048f);
  EXPECT_FALSE(smoke->IsFirstLoop());
  EXPECT_TRUE(smoke->IsInvisible());
  EXPECT_TRUE(smoke->IsDeleted());
  EXPECT_EQ(smoke->GetConstantColor().a, 0);
  EXPECT_TRUE(smoke->HasNoShape()) << "an invisible smoke draws nothing";
}

TEST_F(SmokeTest, ThePhaseKeepsItsFractionWithTiesToEven) {
  struct Case {
    float period, deltaT, phase;
  };
  // Exactly 1 stays 1, exactly 2 becomes 0, and 20000 is capped at 1000.
  for (const Case &c : {Case{0.5f, 0.5f, 1}, Case{0.25f, 0.5f, 0}, Case{0, 0.2f, 0}}) {
    // The results fit rounding the phase less 0.5 to the nearest even integer on a tie, then
    // subtracting it. A phase of 1 gives 0.5, which rounds to 0 and leaves 1; a phase of 2 gives
    // 1.5, which rounds to 2 and leaves 0. The life of 10 keeps the smoke going, so only the phase
    // is at stake.
    Ref<Smoke> smoke = new Smoke(nullptr, type, c.period, 10);
    StepOnce(*smoke, c.deltaT);
    EXPECT_EQ(smoke->GetAnimation(), c.phase) << c.period << " " << c.deltaT;
    // Reaching exactly 1 already ends the first loop, even though the phase is not wrapped there.
    EXPECT_FALSE(smoke->IsFirstLoop()) << c.period;
  }
}

TEST_F(SmokeTest, FadeInFullViewAndFadeOutRunInTurn) {
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 3);
  smoke->SetAlpha(1);
  // The arguments are times in seconds and the rates are their inverses, 1 / 1 and 1 / 2. Together
  // with the life of 3 the smoke runs 1 + 3 + 2 = 6 s, which is twelve steps of 0.5 s.
  smoke->SetFadeInOut(1, 2);
  EXPECT_EQ(smoke->GetFadeInRate(), 1);
  EXPECT_EQ(smoke->GetFadeOutRate(), 0.5f);
  // A step shows the value for the time left when it begins, then takes its own time off. The
  // fade-in of 1 s therefore shows 0 and 0.5. Six steps of full view follow, and the ninth step
  // opens the fade-out at 2 x 0.5 = 1. The next ones show 0.75, 0.5 and 0.25.
  const std::vector<float> wanted = {0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f};
  for (size_t step = 0; step < wanted.size(); ++step) {
    StepOnce(*smoke, 0.5f);
    EXPECT_EQ(smoke->GetFadeValue(), wanted[step]) << "step " << step + 1;
    EXPECT_EQ(smoke->GetConstantColor().a, wanted[step]) << "step " << step + 1;
    EXPECT_FALSE(smoke->IsDeleted()) << "step " << step + 1;
  }
  // The thirteenth step finds no time left in any stage and deletes the smoke.
  StepOnce(*smoke, 0.5f);
  EXPECT_TRUE(smoke->IsDeleted());
  EXPECT_EQ(smoke->GetConstantColor().a, 0);
}

TEST_F(SmokeTest, TheAlphaIsClampedToOne) {
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 1);
  // Both ends are covered: 3 is shown as 1, and the -1 further down as 0. The smoke is in full
  // view, so the fade value does not lower the result.
  smoke->SetAlpha(3);
  StepOnce(*smoke, 0.2f);
  EXPECT_EQ(smoke->GetConstantColor().a, 1);
  smoke->SetAlpha(-1);
  StepOnce(*smoke, 0.2f);
  EXPECT_EQ(smoke->GetConstantColor().a, 0);
}

TEST_F(SmokeTest, FadeOutWithinCutsTheRemainingLife) {
  // Fully visible, no fades: the fade-out of 0 is not longer than 0.
  Ref<Smoke> visible = new Smoke(nullptr, type, 0.5f, 5);
  // The life of 5 s is cut to 0. No fade is running, so the rate and the first loop are left
  // alone, and the smoke can still finish that loop.
  visible->FadeOutWithin(0);
  EXPECT_EQ(visible->GetTimeToLive(), 0);
  EXPECT_EQ(visible->GetFadeOutTime(), 0);
  EXPECT_EQ(visible->GetFadeOutRate(), 1000);
  EXPECT_TRUE(visible->IsFirstLoop());

  // A running fade-out is shortened from the value it reached.
  Ref<Smoke> fading = new Smoke(nullptr, type, 0.5f, 0);
  // After 0.5 s of a 2 s fade-out 1.5 s are left, which is a value of 1.5 x 0.5 = 0.75. Going from
  // there to 0 within 1 s takes a rate of 0.75. Starting again from 1 would make the smoke visibly
  // brighten.
  fading->SetFadeOut(2);
  StepOnce(*fading, 0.5f);
  EXPECT_EQ(fading->GetFadeOutTime(), 1.5f);
  fading->FadeOutWithin(1);
  // The first loop is ended here, since it would otherwise keep the smoke alive beyond the time
  // asked for.
  EXPECT_FALSE(fading->IsFirstLoop());
  EXPECT_EQ(fading->GetFadeValue(), 0.75f);
  EXPECT_EQ(fading->GetFadeOutTime(), 1);
  EXPECT_EQ(fading->GetFadeOutRate(), 0.75f);

  // A running fade-in is cut and becomes the fade-out.
  Ref<Smoke> rising = new Smoke(nullptr, type, 0.5f, 0);
  // After 0.5 s of a 2 s fade-in the value is 1 - 1.5 x 0.5 = 0.25. The rest of the fade-in is
  // dropped, and the smoke fades out from 0.25 over the given second, so its brightness does not
  // jump.
  rising->SetFadeIn(2);
  StepOnce(*rising, 0.5f);
  EXPECT_EQ(rising->GetFadeInTime(), 1.5f);
  rising->FadeOutWithin(1);
  EXPECT_FALSE(rising->IsFirstLoop());
  EXPECT_EQ(rising->GetFadeValue(), 0.25f);
  EXPECT_EQ(rising->GetFadeInTime(), 0);
  EXPECT_EQ(rising->GetFadeOutTime(), 1);
  EXPECT_EQ(rising->GetFadeOutRate(), 0.25f);
  // The rest of its life is that fade-out.
  StepOnce(*rising, 0.5f);
  // The step shows the value before its own time is taken off, so the first one repeats 0.25. The
  // second shows 0.5 x 0.25 = 0.125, and the third finds the time used up.
  EXPECT_EQ(rising->GetFadeValue(), 0.25f);
  StepOnce(*rising, 0.5f);
  EXPECT_EQ(rising->GetFadeValue(), 0.125f);
  StepOnce(*rising, 0.5f);
  EXPECT_TRUE(rising->IsDeleted());

  // Through the entity's slot.
  Ref<Smoke> viaEntity = new Smoke(nullptr, type, 0.5f, 5);
  // The call goes through a reference to the base class, so it reaches the smoke's version only if
  // that overrides the entity's virtual method.
  static_cast<Entity &>(*viaEntity).FadeOutWithin(0);
  EXPECT_EQ(viaEntity->GetTimeToLive(), 0);
}

TEST_F(SmokeTest, NonPositiveFadeTimesGiveRateZero) {
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 0);
  // A time of 0 or less is not inverted, and the rate is set to 0. The time itself is stored as
  // given, so -1 can be read back. Loading treats a time of 0 differently and gives the rate 1e9.
  smoke->SetFadeInOut(0, -1);
  EXPECT_EQ(smoke->GetFadeInRate(), 0);
  EXPECT_EQ(smoke->GetFadeOutRate(), 0);
  EXPECT_EQ(smoke->GetFadeOut(), -1);
}

// ---- slop ----------------------------------------------------------------------------------

TEST_F(SmokeTest, ASlopGrowsOnItsFrameAndFadesAtTheEnd) {
  Matrix4P frame;
  // A turned and shifted frame is used so that a lost rotation or position would show; the
  // identity would hide both.
  frame.SetRotationY(0.5f);
  frame.SetPosition(Vector3P(10, 2, 30));
  Ref<Slop> slop = new Slop(nullptr, type, frame, 180, 1);
  // The times are parts of the 180 s: a quarter, 45 s, for the fade-out, the other 135 s for full
  // view, and 0.11 x 180 = 19.8 s for growing. The phase runs once over the whole time.
  EXPECT_EQ(slop->GetFadeOut(), 45);
  EXPECT_EQ(slop->GetFadeOutTime(), 45);
  EXPECT_EQ(slop->GetFadeIn(), 0);
  EXPECT_EQ(slop->GetTimeToLive(), 135);
  EXPECT_EQ(slop->GetGrowTime(), 19.7999992f);
  EXPECT_EQ(slop->GetAnimationSpeed(), 1.0f / 180);
  EXPECT_EQ(slop->IsAnimated(0), 0);
  EXPECT_FALSE(slop->IsDestroyAnimated());
  EXPECT_FALSE(slop->Unnamed17());
  EXPECT_FALSE(slop->Unnamed18());
  EXPECT_TRUE(slop->PrepareSimulation());
  EXPECT_TRUE(slop->IsKindOf(SlopClassToken));
  EXPECT_TRUE(slop->IsKindOf(SmokeClassToken));
  EXPECT_TRUE(slop->IsKindOf(EntityClassToken));
  EXPECT_FALSE(slop->IsKindOf(EntityAIClassToken));

  // The first step still has all 19.8 s of growth ahead, so the factor is 1 - 19.8 / 19.8 = 0. The
  // scale is then held at 0.1, which keeps the orientation matrix from collapsing to zero.
  slop->Simulate(0.2f, 0);
  EXPECT_NEAR(slop->GetGrowFactor(), 0, 1e-6f);
  EXPECT_EQ(slop->Scale(), 0.1f) << "never below 0.1";
  // The scale is multiplied into the frame's own orientation, so the axes keep their directions
  // and shrink to a tenth. The position is not scaled.
  Matrix3P scaled = frame.Orientation();
  scaled *= 0.1f;
  testsupport::ExpectNear(slop->Transform().Orientation().Direction(), scaled.Direction(), 1e-6f);
  testsupport::ExpectNear(slop->Transform().Orientation().DirectionAside(), scaled.DirectionAside(), 1e-6f);
  EXPECT_TRUE(slop->Position() == frame.Position());
  EXPECT_EQ(slop->GetConstantColor().a, 1);

  // Grown up, the phase stops at 1.
  slop->Simulate(100, 0);
  // Even after 100 s the factor is just about 0.01, as it comes from the 19.6 s left when the step
  // began. The next step finds nothing left and gives 1.
  EXPECT_NEAR(slop->GetGrowFactor(), 1 - 19.6f / 19.8f, 1e-6f);
  slop->Simulate(100, 0);
  EXPECT_EQ(slop->GetGrowFactor(), 1);
  EXPECT_FLOAT_EQ(slop->Scale(), 1);
  EXPECT_EQ(slop->GetAnimation(), 1);
  // More than 180 s have passed in total, yet the slop lives on: the last step began with 34.8 s
  // of full view left, and a step does not run through several stages.
  EXPECT_FALSE(slop->IsDeleted());
}

// ---- cloudlet ------------------------------------------------------------------------------

TEST_F(SmokeTest, ACloudletStartsWithItsDefaultsOnTheWorldsType) {
  Ref<LODShapeWithShadow> model = QuadModel();
  Ref<Cloudlet> cloudlet = new Cloudlet(model, 0.5f, 2);
  EXPECT_EQ(cloudlet->GetType(), cloudletType.GetRef());
  EXPECT_EQ(cloudlet->GetSize(), 1);
  EXPECT_EQ(cloudlet->GetGrowFactor(), 0);
  EXPECT_EQ(cloudlet->GetGrowTime(), 0);
  EXPECT_EQ(cloudlet->GetRiseAcceleration(), -0.8f);
  EXPECT_EQ(cloudlet->GetMinRiseSpeed(), 0);
  EXPECT_EQ(cloudlet->GetMaxRiseSpeed(), 5);
  EXPECT_EQ(cloudlet->GetFrictionX(), 0);
  EXPECT_EQ(cloudlet->GetFrictionZ(), 0);
  EXPECT_EQ(cloudlet->GetTableTime(), 0);
  EXPECT_EQ(cloudlet->GetTableRate(), 0);
  EXPECT_EQ(cloudlet->GetTable(), nullptr);
  EXPECT_EQ(cloudlet->GetColor(), Color(1, 1, 1, 1));
  EXPECT_EQ(cloudlet->GetAnimationSpeed(), 2);
  EXPECT_EQ(cloudlet->GetTimeToLive(), 2);
  // The constructor puts these flags on the model it is given, not on the cloudlet, so every
  // object that uses the model sees them.
  EXPECT_EQ(model->GetSpecial() & 0x2A0100u, 0x2A0100u);
  cloudlet->SetScale(3);
  // The radius is half the scale, 3 x 0.5. It follows the scale and takes nothing from the size of
  // the quad.
  EXPECT_EQ(cloudlet->GetRadius(), 1.5f);

  // The constant answers.
  EXPECT_TRUE(cloudlet->IsParticle());
  EXPECT_TRUE(cloudlet->PreparesLevelGeometry());
  EXPECT_TRUE(cloudlet->PrepareSimulation());
  EXPECT_EQ(cloudlet->Unnamed22(), 10);
  EXPECT_TRUE(cloudlet->CanBeInstanced(0, 1e6f, DefaultDrawParameters));
  EXPECT_FALSE(cloudlet->Unnamed17());
  EXPECT_FALSE(cloudlet->Unnamed18());
  EXPECT_FALSE(cloudlet->EntitySlot22());
  EXPECT_EQ(cloudlet->GetMaxUpdatePrecision(), 1);
  EXPECT_EQ(cloudlet->GetMinUpdatePrecision(), 1);
  // A plain entity answers the other way.
  Ref<Smoke> smoke = new Smoke(nullptr, type, 1, 1);
  EXPECT_FALSE(smoke->IsParticle());
  EXPECT_FALSE(smoke->PreparesLevelGeometry());
  EXPECT_EQ(smoke->GetMaxUpdatePrecision(), 3);
}

TEST_F(SmokeTest, ACloudletIsNeverSaved) {
  Ref<Cloudlet> cloudlet = new Cloudlet(QuadModel(), 0.5f, 2);
  ParamArchiveSave ar(1);
  // Success is reported although nothing is written, so an archive that holds cloudlets among
  // other objects does not fail. The keys below are ones a saved smoke or entity would write.
  EXPECT_EQ(cloudlet->Serialize(ar), LSOK);
  QOStrStream out;
  ASSERT_TRUE(ar.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"animation", "alpha", "type", "Transform", "oid"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
}

TEST_F(SmokeTest, ACloudletRisesDriftsAndGrows) {
  struct Case {
    float speedX, frictionX, speedY, deltaT;
    bool rise;
    float wantedX, wantedY;
  };
  // The default rise acceleration is -0.8, so the first row goes from 1 to 1 - 0.8 x 0.5 = 0.6.
  // The second would reach -0.2 and is raised to 0. The third uses an acceleration of 2 and would
  // reach 5.3, above the maximum of 5. Friction of 1 takes 0.5 off the speed of 2 in half a
  // second.
  const Case cases[] = {
      {-2, 1, 1, 0.5f, false, -2, 0.6f},     // the opposite sign keeps its speed
      {2, 1, 0.2f, 0.5f, false, 1.5f, 0},    // raised to the minimal speed
      {0.1f, 1, 4.9f, 0.2f, true, 0, 5},     // no crossing; lowered to the maximum
  };
  for (const Case &c : cases) {
    Ref<Cloudlet> cloudlet = new Cloudlet(QuadModel(), 1, 5);
    cloudlet->SetPosition(Vector3P(10, 20, 30));
    cloudlet->SetSpeed(Vector3P(c.speedX, c.speedY, -1));
    // Friction carries a sign and works on speeds of the same sign, bringing them toward 0. The
    // speed -2 with friction 1 is therefore untouched, while -1 with friction -2 slows down.
    cloudlet->SetFriction(c.frictionX, -2);
    if (c.rise) cloudlet->SetRise(2, 0, 5);
    // The first argument is the growth time and the second the full size. With a time of 0 the
    // cloudlet is fully grown on its first step.
    cloudlet->SetSize(0, 2);
    cloudlet->Simulate(c.deltaT, 0);
    const Vector3P speed = cloudlet->GetSpeed();
    EXPECT_FLOAT_EQ(speed.X(), c.wantedX) << c.speedX;
    EXPECT_FLOAT_EQ(speed.Y(), c.wantedY) << c.speedX;
    // z: -1 under friction -2 moves toward 0 and stops there for dt 0.5.
    EXPECT_FLOAT_EQ(speed.Z(), c.deltaT == 0.5f ? 0 : -1 + 2 * c.deltaT) << c.speedX;
    // The position moves by the speed after friction, rise and limits, not by the speed the step
    // began with.
    testsupport::ExpectNear(cloudlet->Position(), Vector3P(10, 20, 30) + speed * c.deltaT, 1e-5f);
    EXPECT_EQ(cloudlet->Scale(), 2) << "size x grow factor 1";
  }
  // A growing cloudlet: 0 at the first step, then 1 - time still to run / time.
  Ref<Cloudlet> growing = new Cloudlet(QuadModel(), 1, 5);
  // Growth takes 2 s. The second step begins with 1.5 s left, so the factor is 1 - 1.5 / 2 = 0.25
  // and the scale is 4 x 0.25 = 1.
  growing->SetSize(2, 4);
  growing->Simulate(0.5f, 0);
  EXPECT_EQ(growing->GetGrowFactor(), 0);
  growing->Simulate(0.5f, 0);
  EXPECT_EQ(growing->GetGrowFactor(), 0.25f);
  EXPECT_EQ(growing->Scale(), 1);
}

TEST_F(SmokeTest, ACloudletTakesItsColourFromTheTableTimesItsOwn) {
  Ref<CloudletTTable> table = new CloudletTTable;
  table->Add(0, Color(1, 0, 0, 1));
  table->Add(2, Color(0, 0, 1, 1));
  Ref<Cloudlet> cloudlet = new Cloudlet(QuadModel(), 4, 5);
  // The table time starts at 0 and runs at half speed, so the step of 1 s brings it to 0.5. It is
  // advanced before the lookup: a quarter of the way from red at 0 to blue at 2 gives (0.75, 0,
  // 0.25). The cloudlet's own red of 0.5 then makes 0.375.
  cloudlet->SetTimeTable(0, 0.5f, table);
  cloudlet->SetColor(Color(0.5f, 1, 1, 1));
  EXPECT_EQ(cloudlet->GetTable(), table.GetRef());
  cloudlet->Simulate(1, 0);
  const Color shown = cloudlet->GetConstantColor();
  EXPECT_FLOAT_EQ(shown.r, 0.375f);
  EXPECT_FLOAT_EQ(shown.g, 0);
  EXPECT_FLOAT_EQ(shown.b, 0.25f);
  EXPECT_EQ(shown.a, 1) << "the smoke's alpha";
  EXPECT_EQ(cloudlet->GetTableTime(), 0.5f);
  // The table is held while the cloudlet lives.
  EXPECT_EQ(table->RefCounter(), 2);
  // One reference belongs to the test and the other to the cloudlet. Dropping the cloudlet must
  // release its own, or the table would never be freed.
  cloudlet = nullptr;
  EXPECT_EQ(table->RefCounter(), 1);
}

TEST_F(SmokeTest, ACloudletDrawsOneInstanceAndPreparesItsLevelAsASprite) {
  objectdrawtest::DrawEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<LODShapeWithShadow> model = QuadModel();
  Ref<Cloudlet> cloudlet = new Cloudlet(model, 1, 5);
  Matrix4P at = MIdentity;
  // The cloudlet's own position is left alone, so the recorded matrix can match only if the
  // transform passed to Draw is the one used.
  at.SetPosition(Vector3P(0, 0, 20));
  ObjectDrawInfo info;
  info.color = Color(0.25f, 0.5f, 0.75f, 0.5f);
  cloudlet->Draw(-1, 0, 63, DefaultDrawParameters, info, 400, at, nullptr);
  const auto draws = engine.CallsOf("DrawInstanced");
  ASSERT_EQ(draws.size(), 1u) << "through the primitive drawing";
  EXPECT_EQ(draws[0].args[3], 1) << "one instance";
  ASSERT_EQ(engine.instanceTransforms.size(), 1u);
  EXPECT_TRUE(engine.instanceTransforms[0] == at);
  EXPECT_TRUE(engine.CallsOf("SetupMesh").empty()) << "not the full object draw";

  // A level in the sprite layout goes to the sprite path; another layout is
  // asserted and still handed over.
  Ref<TexMaterial> sprite = new TexMaterial();
  sprite->SetShaders(PSSprite, VSSprite);
  // The vertex layout is worked out from the material, so it has to be calculated again after each
  // change of material. The check that follows makes sure that the first preparation really meets
  // the sprite layout.
  Shape *level = model->LevelShape(0);
  level->SetMaterialAll(sprite);
  level->CalculateVertexDeclaration();
  ASSERT_EQ(level->GetVertexDeclaration(), SpriteVertexDeclaration);
  {
    // Collects the lines of its own block, so the silence expected here and the assertion expected
    // in the next block cannot be mixed up.
    banktest::FrameLines frame;
    cloudlet->PrepareLevelGeometry(-1, 0);
    EXPECT_TRUE(frame.lines.empty());
  }
  level->SetMaterialAll(nullptr);
  level->CalculateVertexDeclaration();
  {
    banktest::FrameLines frame;
    cloudlet->PrepareLevelGeometry(-1, 0);
    EXPECT_TRUE(frame.Has("Lib/cloudlet(505) : Assertion failed 'sMesh.GetVertexDeclaration() == VD_Tex0'"))
        << "default layout 2";
  }
  // Both preparations reached the sprite path, the second one in spite of its assertion.
  ASSERT_EQ(engine.CallsOf("PrepareSpriteMesh").size(), 2u);
  EXPECT_EQ(engine.CallsOf("PrepareSpriteMesh")[0].args, (std::vector<double>{-1, 4}));
  EXPECT_TRUE(engine.CallsOf("PrepareMesh").empty());
  // Other objects take the general path.
  Ref<Smoke> smoke = new Smoke(model, type, 1, 1);
  smoke->PrepareLevelGeometry(-1, 0);
  EXPECT_EQ(engine.CallsOf("PrepareMesh").size(), 1u);
  // The model has a single level, so index 3 is out of range. The call returns without reaching
  // the engine, and the count stays at 1.
  smoke->PrepareLevelGeometry(-1, 3);
  EXPECT_EQ(engine.CallsOf("PrepareMesh").size(), 1u) << "no such level";
  GEngine = previous;
}

// ---- saved state ---------------------------------------------------------------------------

// The text with the first "key=...;" removed.
std::string WithoutKey(const std::string &text, const std::string &key) {
  // The equals sign is part of the search, so fadeIn does not match fadeInTime. A key that is not
  // found leaves the text as it is; one that is found needs a semicolon after its value.
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return text;
  const size_t end = text.find(';', at);
  return text.substr(0, at) + text.substr(end + 1);
}

// The text with the value of "key=...;" replaced.
std::string WithValue(const std::string &text, const std::string &key, const std::string &value) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return text;
  const size_t end = text.find(';', at);
  // The tail starts at the semicolon itself, so the entry stays closed and the text can still be
  // parsed.
  return text.substr(0, at) + key + "=" + value + text.substr(end);
}

// Compares the values that are written to an archive. The two fade rates are not among them: they
// are rebuilt from the fade times on loading, and the callers check them separately.
void ExpectSameSmoke(const Smoke &a, const Smoke &b) {
  EXPECT_EQ(a.GetAnimation(), b.GetAnimation());
  EXPECT_EQ(a.GetAnimationSpeed(), b.GetAnimationSpeed());
  EXPECT_EQ(a.GetTimeToLive(), b.GetTimeToLive());
  EXPECT_EQ(a.IsFirstLoop(), b.IsFirstLoop());
  EXPECT_EQ(a.IsInvisible(), b.IsInvisible());
  EXPECT_EQ(a.GetAlpha(), b.GetAlpha());
  EXPECT_EQ(a.GetFadeValue(), b.GetFadeValue());
  EXPECT_EQ(a.GetFadeIn(), b.GetFadeIn());
  EXPECT_EQ(a.GetFadeInTime(), b.GetFadeInTime());
  EXPECT_EQ(a.GetFadeOut(), b.GetFadeOut());
  EXPECT_EQ(a.GetFadeOutTime(), b.GetFadeOutTime());
}

TEST_F(SmokeTest, SmokesAndSlopsKeepTheirStateOverASave) {
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.25f, 3);
  smoke->SetAlpha(0.5f);
  smoke->SetFadeInOut(1, 4);
  // The three steps use up the 1 s fade-in and 0.5 s of the life, so the saved smoke is in the
  // middle of its run and most of its fields differ from those of a new one.
  for (int i = 0; i < 3; ++i) StepOnce(*smoke, 0.5f);
  const std::string text = testsupport::ArchiveSaveText(*smoke);
  const char *keys[] = {"animation", "animationSpeed", "timeToLive", "firstLoop", "invisible", "alpha",
                        "fadeValue", "fadeIn", "fadeInTime", "fadeOut", "fadeOutTime"};
  // Carries the place of the previous key, so every key has to come after the one before it. This
  // pins the order in the text as well as the presence of the keys.
  size_t last = 0;
  for (const char *key : keys) {
    const size_t at = text.find(std::string(key) + "=");
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    EXPECT_GT(at, last) << key << ": in order, after the entity's keys";
    last = at;
  }
  // Built with another period and life, so equal values afterwards must have come from the archive
  // and not from the constructor.
  Ref<Smoke> loaded = new Smoke(nullptr, type, 1, 0);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  ExpectSameSmoke(*loaded, *smoke);
  EXPECT_EQ(loaded->GetFadeInRate(), 1);
  EXPECT_EQ(loaded->GetFadeOutRate(), 0.25f);

  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(5, 0, 5));
  Ref<Slop> slop = new Slop(nullptr, type, frame, 60, 2);
  StepOnce(*slop, 1);
  // Its duration and size also differ from those of the saved slop. The 60 s of that one give a
  // fade-out of 60 / 4 = 15 s, hence the rate 1 / 15 below.
  Ref<Slop> loadedSlop = new Slop(nullptr, type, MIdentity, 10, 1);
  ASSERT_EQ(testsupport::ArchiveLoadText(testsupport::ArchiveSaveText(*slop), *loadedSlop), LSOK);
  ExpectSameSmoke(*loadedSlop, *slop);
  EXPECT_EQ(loadedSlop->GetFadeInRate(), 1e9f) << "no fade-in";
  EXPECT_EQ(loadedSlop->GetFadeOutRate(), 1.0f / 15);
}

TEST_F(SmokeTest, LoadingRecomputesTheFadeRatesAndReportsTheFailingKey) {
  Ref<Smoke> smoke = new Smoke(nullptr, type, 0.5f, 3);
  std::string text = testsupport::ArchiveSaveText(*smoke);
  // The text is edited instead of calling the setters, so the saved smoke keeps its construction
  // rates and the new ones can come only from loading these times.
  text = WithValue(WithValue(text, "fadeIn", "0"), "fadeOut", "4");
  Ref<Smoke> loaded = new Smoke(nullptr, type, 1, 0);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetFadeInRate(), 1e9f) << "not the 1000 of construction";
  EXPECT_EQ(loaded->GetFadeOutRate(), 0.25f);

  {
    // Clears the messages collected so far, so that the match below can come from this load alone.
    lines.lines.clear();
    Ref<Smoke> failed = new Smoke(nullptr, type, 1, 0);
    // Loading stops at the first missing key and returns its error, and the log quotes the
    // statement that failed.
    EXPECT_EQ(testsupport::ArchiveLoadText(WithoutKey(text, "alpha"), *failed), LSNoEntry);
    EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"alpha\", _alpha, 1)"));
    EXPECT_EQ(failed->GetFadeValue(), 0) << "later keys are not read";
  }
  {
    lines.lines.clear();
    const size_t transform = text.find("class Transform");
    ASSERT_NE(transform, std::string::npos) << text;
    // The 15 characters skipped are the length of "class Transform". The renamed class can no
    // longer be found under its key, so the failure occurs in the base class's part, before the
    // smoke reads any of its own keys.
    const std::string broken = text.substr(0, transform) + "class Transforms" + text.substr(transform + 15);
    Ref<Smoke> failed = new Smoke(nullptr, type, 1, 0);
    EXPECT_NE(testsupport::ArchiveLoadText(broken, *failed), LSOK);
    EXPECT_TRUE(lines.Has("Error in statement: base::Serialize(ar)"));
  }
}

// ---- the animated texture ------------------------------------------------------------------

class SmokeAnimationTest : public SmokeTest {
protected:
  // Declared ahead of the texture references below. Members are destroyed in reverse order, so the
  // textures are released while the engine and its bank still exist.
  banktest::DummyEngineScope scope_;
  SmokeAnimationTest() {
    group = new AnimatedTexture(scope_.Bank());
    for (int i = 0; i < 4; ++i) {
      frames.push_back(scope_.Bank()->Load(("data\\puff." + std::to_string(i) + ".paa").c_str()));
      group->Add(frames.back().GetRef());
    }
    single = scope_.Bank()->Load("data\\still.paa");
    Ref<AnimatedTexture> one = new AnimatedTexture(scope_.Bank());
    one->Add(single.GetRef());
    singleGroup = one;
  }
  ~SmokeAnimationTest() override {
    // A frame leads back to its group, which is how a section that holds one frame finds the
    // others. The link is cut here before the references are released.
    for (auto &f : frames) f->SetAnimation(nullptr);
    single->SetAnimation(nullptr);
  }
  // The texture the first section shows at the phase, for a first section
  // with the texture and flags.
  Texture *Shown(float phase, Texture *texture, uint32_t flags) {
    // A new model for each call, so the texture and flags of one case do not carry over to the
    // next.
    Ref<LODShapeWithShadow> model = QuadModel();
    model->LevelShape(0)->GetSection(0).SetTexture(texture);
    model->LevelShape(0)->GetSection(0).SetSpecial(flags);
    Ref<PhasedSmoke> smoke = new PhasedSmoke(model, type, 1, 1);
    smoke->SetPhase(phase);
    AnimationContextStorage storage;
    // The context works on the storage, which therefore has to be declared first and outlive it.
    AnimationContext context(storage);
    smoke->Animate(context, 0, false, nullptr, 0);
    // Without a section there is nothing to read. The null answer then fails the caller's
    // comparison with a real texture.
    if (context.NSections() == 0) return nullptr;
    return context.Section(0).GetTexture();
  }

  Ref<AnimatedTexture> group, singleGroup;
  std::vector<Ref<Texture>> frames;
  Ref<Texture> single;
};

TEST_F(SmokeAnimationTest, TheFirstSectionShowsTheFrameOfThePhase) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The frame is the wrapped phase times the four frames, rounded down: 0.6 x 4 = 2.4 shows frame
  // 2, and 0.99 x 4 = 3.96 shows frame 3. A phase of -0.25 wraps to 0.75 and shows frame 3, and
  // 2.5 wraps to 0.5. At 1e30 a float has no fraction left, so the wrap gives 0.
  struct Case {
    float phase;
    int frame;
  };
  // 1 wraps to frame 0; a phase that is not finite shows frame 0; huge and
  // negative phases are wrapped before the conversion.
  const Case cases[] = {{0.6f, 2}, {1, 0}, {0, 0}, {0.99f, 3}, {nan, 0}, {inf, 0}, {-inf, 0}, {1e30f, 0},
                        {-0.25f, 3}, {2.5f, 2}};
  for (const Case &c : cases)
    EXPECT_EQ(Shown(c.phase, frames[0], Smoke::AnimatedTextureFlag), frames[size_t(c.frame)].GetRef()) << c.phase;
  // One frame keeps its frame, and a section without the flag its texture.
  EXPECT_EQ(Shown(0.6f, single, Smoke::AnimatedTextureFlag), single.GetRef());
  // At this phase the group would show frame 2, so getting frame 1 back proves that the flag
  // decides and not the texture.
  EXPECT_EQ(Shown(0.6f, frames[1], 0), frames[1].GetRef());
  // The level's own section is left as it was.
  EXPECT_EQ(Smoke::AnimationFrame(nan, 4), 0);
  // With no frames the answer is 0 and not a negative index, whatever the phase.
  EXPECT_EQ(Smoke::AnimationFrame(0.5f, 0), 0);
}

// The binary archive the object saves (where any float value survives),
// loaded into another object in both passes; the first failure.
LSError SmokeBinaryRoundTrip(SerializeClass &saved, SerializeClass &loaded) {
  ParamArchiveSave save(1);
  EXPECT_EQ(saved.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out, true));
  QIStrStream in(out.Data(), uint32_t(out.DataSize()));
  ParamArchiveLoad ar(in, nullptr, true);
  EXPECT_TRUE(ar.IsLoaded());
  // An object is read in two passes over the same archive. An error in the first one is returned
  // at once, so the second pass never runs on a half-read object.
  if (LSError result = loaded.Serialize(ar); result != LSOK) return result;
  ar.SetPass(2);
  return loaded.Serialize(ar);
}

TEST_F(SmokeAnimationTest, ALoadedPhaseThatIsNotANumberDrawsFrameZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last value is finite but far too large for an integer, so a check for NaN and infinity
  // alone would not cover it; it has to be wrapped before the conversion.
  for (float phase : {nan, std::numeric_limits<float>::infinity(), 3e38f}) {
    Ref<PhasedSmoke> saved = new PhasedSmoke(nullptr, type, 1, 1);
    saved->SetPhase(phase);
    Ref<LODShapeWithShadow> model = QuadModel();
    // The section starts on frame 3, so the expected frame 0 can come only from the animation and
    // not from a texture left in place.
    model->LevelShape(0)->GetSection(0).SetTexture(frames[3]);
    model->LevelShape(0)->GetSection(0).SetSpecial(Smoke::AnimatedTextureFlag);
    Ref<PhasedSmoke> loaded = new PhasedSmoke(model, type, 1, 1);
    ASSERT_EQ(SmokeBinaryRoundTrip(*saved, *loaded), LSOK);
    // The saved value is kept as loaded.
    EXPECT_EQ(std::isnan(loaded->GetAnimation()), std::isnan(phase));
    // NaN is not equal even to itself, so it is checked by its kind above, and the exact
    // comparison is kept for the other two values.
    if (!std::isnan(phase)) {
      EXPECT_EQ(loaded->GetAnimation(), phase);
    }
    AnimationContextStorage storage;
    AnimationContext context(storage);
    loaded->Animate(context, 0, false, nullptr, 0);
    ASSERT_EQ(context.NSections(), 1);
    // The frame is set in the context's section. The model is shared by all objects that use it,
    // so writing there would change what the others show.
    EXPECT_EQ(context.Section(0).GetTexture(), frames[0].GetRef()) << phase;
    // The level's own section keeps its texture.
    EXPECT_EQ(model->LevelShape(0)->GetSection(0).GetTexture(), frames[3].GetRef());
  }
}

} // namespace smokeentitytest

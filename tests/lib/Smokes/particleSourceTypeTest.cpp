// Particle source types: the plain values of a "CfgCloudlets" class, the
// bank by class and kind, the compilation of scalars, vectors, colours and
// arrays with their reports, filling a source from a type, and the
// per-step expressions of the entity effects' sources.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace particlesourcetypetest {

// The type bank and the configuration are global to the test program, so the fixture empties them
// before and after each test. The log lines are collected in a member that exists before the
// constructor's body runs.
class ParticleSourceTypeTest : public ::testing::Test {
protected:
  ParticleSourceTypeTest() {
    // The hook is global and may already be set by another test, so it is filled only while empty.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    // The bank finds types by class name and kind. A "Full" left by an earlier test would be
    // returned as it is, without compiling this test's configuration.
    ParticleSourceTypes().Clear();
  }
  ~ParticleSourceTypeTest() override {
    ParticleSourceTypes().Clear();
    Pars().Clear();
  }
  // "CfgCloudlets" with the classes' text.
  void Config(const std::string &classes) {
    // Parsing starts from an empty configuration, so a test sees nothing but the classes it passes
    // in. A failing parse leaves this helper but not the calling test.
    Pars().Clear();
    const std::string text = "class CfgCloudlets {\n" + classes + "\n};\n";
    // The name given here is the root of the paths in the reports, such as
    // config.cpp/CfgCloudlets/Bare.sizeVar.
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
  }
  // The lines that hold the text.
  int Count(const std::string &text) const {
    int n = 0;
    // Counts lines, not occurrences, and matches any part of a line. The texts searched for
    // therefore carry enough of the path or the closing quote to be unambiguous.
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // A kind-0 context of the first five values, the rest unset.
  static EffectValueContext KindZero(float a = 2, float b = 0.5f, float c = 3, float d = 1, float e = 4) {
    // NaN marks a value as unset, and an expression that reads one fails. With the defaults,
    // intensity is 2, fireInterval is 1 and lifeTime is 4, which the expected results below are
    // built on.
    EffectValueContext values(0, std::numeric_limits<float>::quiet_NaN());
    SetFirstFiveValues(values, a, b, c, d, e);
    return values;
  }
  static float Eval(const ExpressionCode &code, const EffectValueContext &values, bool *ok = nullptr) {
    // Starts at -1, so a result of 0 or 1 must have been written by the evaluation and isn't just
    // the initial value.
    float result = -1;
    const bool done = code.Evaluate(result, values.Data(), values.Size());
    if (ok) *ok = done;
    return result;
  }

  entitytest::EntityLines lines;
};

// Every plain and expression key of a class, with the values the tests read.
const char *const FullClass = R"(
  class Full {
    particleShape = "data\puff.p3d";
    particleFSNtieth = 16;
    particleFSIndex = 3;
    particleFSFrameCount = 8;
    particleFSLoop = 0;
    animationName = "";
    particleType = "SpaceObject";
    onTimerScript = "tick.zxs";
    beforeDestroyScript = "end.zxs";
    onSurface = 0;
    angleVar = 0.25;
    sizeVar = 0.5;
    interval = "fireInterval";
    circleRadius = "0";
    circleVelocity[] = {"0", "0", "0"};
    timerPeriod = "1";
    lifeTime = "lifeTime * 2";
    moveVelocity[] = {"intensity", "0", "1"};
    rotationVelocity = "1";
    weight = "1";
    volume = "0.5";
    rubbing = "0.1";
    angle = "0";
    size[] = {"1", "intensity"};
    color[] = {{"1", "0", "0"}, {"0", "1", "0", "0.5"}};
    animationSpeed[] = {"1"};
    randomDirectionPeriod = "0";
    randomDirectionIntensity = "0";
    lifeTimeVar = "0";
    positionVar[] = {"0", "0", "0"};
    moveVelocityVar[] = {"0", "0", "0"};
    rotationVelocityVar = "0";
    colorVar[] = {"0", "0", "0", "0"};
    randomDirectionPeriodVar = "0";
    randomDirectionIntensityVar = "0";
  };)";

// The expression keys of a class that compile, without the plain keys; the
// overrides replace or add entries ("key" or "key[]" to its value text).
std::string ExpressionKeys(const std::vector<std::pair<std::string, std::string>> &overrides = {}) {
  // One entry for each expression key that the type's compilation asks for, with constants that
  // compile under any kind. A key missing here would be reported in each test that expects an
  // empty log.
  std::vector<std::pair<std::string, std::string>> keys = {
      {"interval", "\"1\""}, {"circleRadius", "\"0\""}, {"circleVelocity[]", "{\"0\", \"0\", \"0\"}"},
      {"timerPeriod", "\"0\""}, {"lifeTime", "\"1\""}, {"moveVelocity[]", "{\"0\", \"0\", \"0\"}"},
      {"rotationVelocity", "\"0\""}, {"weight", "\"1\""}, {"volume", "\"0\""}, {"rubbing", "\"0\""},
      {"angle", "\"0\""}, {"size[]", "{\"1\"}"}, {"color[]", "{{\"1\", \"1\", \"1\", \"1\"}}"},
      {"animationSpeed[]", "{\"1\"}"}, {"randomDirectionPeriod", "\"0\""},
      {"randomDirectionIntensity", "\"0\""}, {"lifeTimeVar", "\"0\""},
      {"positionVar[]", "{\"0\", \"0\", \"0\"}"}, {"moveVelocityVar[]", "{\"0\", \"0\", \"0\"}"},
      {"rotationVelocityVar", "\"0\""}, {"colorVar[]", "{\"0\", \"0\", \"0\", \"0\"}"},
      {"randomDirectionPeriodVar", "\"0\""}, {"randomDirectionIntensityVar", "\"0\""}};
  // Names have to match exactly, brackets included: "size[]" replaces the entry, while "size"
  // would add a second one. A name not in the list is appended, which is how a test adds
  // "position[]".
  for (const auto &o : overrides) {
    bool replaced = false;
    for (auto &k : keys)
      if (k.first == o.first) {
        k.second = o.second;
        replaced = true;
      }
    if (!replaced) keys.push_back(o);
  }
  std::string text;
  for (const auto &k : keys) text += " " + k.first + " = " + k.second + ";";
  return text;
}

// ---- plain values --------------------------------------------------------------------------

TEST_F(ParticleSourceTypeTest, PlainValuesAndTheirDefaults) {
  // The classes differ in their plain keys: Full has them all, Required just those that are
  // reported when missing, Bare none, and Odd a kind that doesn't exist. The expression keys
  // compile in all four, so the log holds nothing but reports on plain keys.
  Config(std::string(FullClass) + "\n  class Required { particleShape = \"a.p3d\"; animationName = \"\";"
         " particleType = \"Billboard\"; onTimerScript = \"\"; beforeDestroyScript = \"\"; angleVar = 1;"
         " sizeVar = 2;" + ExpressionKeys() + " };\n  class Bare {" + ExpressionKeys() + " };\n"
         "  class Odd { particleType = \"Nosuch\";" + ExpressionKeys() + " };");
  Ref<ParticleSourceType> full = ParticleSourceTypes().New("Full", 0);
  // The raw string puts a single backslash into the configuration, and the parser takes it as it
  // stands. The C++ literal here is that same single backslash.
  EXPECT_STREQ(full->_shapeName.Data(), "data\\puff.p3d");
  EXPECT_EQ(full->_frameSource.ntieth, 16);
  EXPECT_EQ(full->_frameSource.index, 3);
  EXPECT_EQ(full->_frameSource.frameCount, 8);
  EXPECT_FALSE(full->_frameSource.loop);
  EXPECT_EQ(full->_particleType, ParticleKind::SpaceObject);
  EXPECT_STREQ(full->_onTimerScript.Data(), "tick.zxs");
  EXPECT_STREQ(full->_beforeDestroyScript.Data(), "end.zxs");
  EXPECT_FALSE(full->_onSurface);
  EXPECT_EQ(full->_angleVar, 0.25f);
  EXPECT_EQ(full->_sizeVar, 0.5f);
  EXPECT_TRUE(lines.lines.empty()) << ::testing::PrintToString(lines.lines);

  Ref<ParticleSourceType> required = ParticleSourceTypes().New("Required", 0);
  // The frame source and onSurface are optional: when absent they take 1, 0, 1, true and true
  // without a report.
  EXPECT_EQ(required->_frameSource.ntieth, 1);
  EXPECT_EQ(required->_frameSource.index, 0);
  EXPECT_EQ(required->_frameSource.frameCount, 1);
  EXPECT_TRUE(required->_frameSource.loop);
  EXPECT_TRUE(required->_onSurface);
  EXPECT_EQ(required->_particleType, ParticleKind::Billboard);
  EXPECT_TRUE(lines.lines.empty()) << "the defaults are not reported";

  // Leaving out the other seven plain keys gives exactly one report each. Loading still goes on,
  // with empty names, zero variances and the Billboard kind.
  Ref<ParticleSourceType> bare = ParticleSourceTypes().New("Bare", 0);
  for (const char *key : {"particleShape", "animationName", "particleType", "onTimerScript", "beforeDestroyScript",
                          "angleVar", "sizeVar"})
    EXPECT_EQ(Count(std::string("No entry 'config.cpp/CfgCloudlets/Bare.") + key + "'."), 1) << key;
  EXPECT_TRUE(bare->_shapeName.IsEmpty());
  EXPECT_EQ(bare->_angleVar, 0);
  EXPECT_EQ(bare->_sizeVar, 0);
  EXPECT_EQ(bare->_particleType, ParticleKind::Billboard);

  lines.lines.clear();
  Ref<ParticleSourceType> odd = ParticleSourceTypes().New("Odd", 0);
  EXPECT_EQ(odd->_particleType, ParticleKind::Billboard) << "a kind the drawing knows";
  EXPECT_EQ(Count("config.cpp/CfgCloudlets/Odd.particleType: Unknown enum value Nosuch"), 1)
      << ::testing::PrintToString(lines.lines);
}

// ---- the bank ------------------------------------------------------------------------------

TEST_F(ParticleSourceTypeTest, OneTypePerClassAndKindCompiledAgainstTheKindsNames) {
  // "burning" is a name that kind 6 knows and kind 0 doesn't, so the same text compiles for one
  // and fails for the other.
  Config("class TestFx {" + ExpressionKeys({{"interval", "\"burning\""}}) + " };");
  Ref<ParticleSourceType> fire = ParticleSourceTypes().New("TestFx", 6);
  // Taken after the first compilation, as a baseline. The report on the missing shape appears once
  // per compilation and so serves as a counter for it.
  const int reports = Count("No entry 'config.cpp/CfgCloudlets/TestFx.particleShape'.");
  Ref<ParticleSourceType> plain = ParticleSourceTypes().New("TestFx", 0);
  EXPECT_NE(fire.GetRef(), plain.GetRef());
  EXPECT_EQ(ParticleSourceTypes().Size(), 2);
  // The class name is looked up without regard to case: "testfx" finds the type compiled for
  // "TestFx" and adds nothing to the bank.
  Ref<ParticleSourceType> again = ParticleSourceTypes().New("testfx", 0);
  EXPECT_EQ(again.GetRef(), plain.GetRef());
  EXPECT_EQ(ParticleSourceTypes().Size(), 2);
  EXPECT_EQ(Count("No entry 'config.cpp/CfgCloudlets/TestFx.particleShape'."), reports + 1) << "compiled once per kind";

  EffectValueContext burning(6, 0);
  // The name reads the first value of a kind-6 context, so the result 0.75 shows that the
  // expression was compiled against that kind's own names.
  burning[0] = 0.75f;
  bool ok = false;
  EXPECT_EQ(Eval(fire->_interval, burning, &ok), 0.75f);
  EXPECT_TRUE(ok);
  // Under kind 0 the name is unknown: reported, and never a success.
  EXPECT_GE(Count("Error during compilation of config.cpp/CfgCloudlets/TestFx.interval"), 1);
  (void)Eval(plain->_interval, KindZero(), &ok);
  EXPECT_FALSE(ok);
}

// ---- compilation ---------------------------------------------------------------------------

TEST_F(ParticleSourceTypeTest, CompilationFailuresAreReportedWithTheEntrysPath) {
  // Each override breaks in its own way: a syntax error in a scalar, one in the middle of an
  // array, a vector with two components instead of three, and a colour with two. The intact
  // moveVelocity is there to show that the entries after a failure are still compiled.
  Config("class Broken {" +
         ExpressionKeys({{"lifeTime", "\"intensity *\""},
                         {"moveVelocity[]", "{\"intensity\", \"1\", \"2\"}"},
                         {"size[]", "{\"1\", \"2 *\", \"3\"}"},
                         {"circleVelocity[]", "{\"1\", \"2\"}"},
                         {"colorVar[]", "{\"1\", \"2\"}"}}) +
         " };");
  Ref<ParticleSourceType> type = ParticleSourceTypes().New("Broken", 0);
  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Broken.lifeTime"), 1)
      << ::testing::PrintToString(lines.lines);
  const EffectValueContext values = KindZero();
  Vector3P move;
  for (int i = 0; i < 3; ++i) move[i] = Eval(type->_moveVelocity[i], values);
  // intensity is 2 in this context, so the components are 2, 1 and 2.
  EXPECT_TRUE(move == Vector3P(2, 1, 2)) << "loading goes on";

  EXPECT_EQ(Count("Error during compilation of element 1 of config.cpp/CfgCloudlets/Broken.size"), 1);
  // The broken element keeps its place, so the array still has three entries and the third one
  // stays at index 2. Dropping it would shift the elements that follow.
  ASSERT_EQ(type->_size.Size(), 3);
  EXPECT_EQ(Eval(type->_size[0], values), 1);
  EXPECT_EQ(Eval(type->_size[2], values), 3);

  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Broken.circleVelocity"), 1);
  // A vector with the wrong number of components is refused as a whole. Even the valid "1" at its
  // start is not used, and its components evaluate to 0.
  for (const ExpressionCode &part : type->_circleVelocity) EXPECT_EQ(Eval(part, values), 0);
  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Broken.colorVar"), 1);
  // A refused colour falls back to 1 in each component, where a vector falls back to 0.
  for (const ExpressionCode &part : type->_colorVar) EXPECT_EQ(Eval(part, values), 1);
}

// ---- filling a source ----------------------------------------------------------------------

TEST_F(ParticleSourceTypeTest, ASourceTakesTheEvaluatedValues) {
  Config(FullClass);
  CParticleSourceBase source;
  const EffectValueContext values = KindZero();
  // Compiles the class through the bank if needed and evaluates its expressions once with the
  // values given. The results are plain numbers in the source and its particle type.
  source.InitFromType("Full", values);
  EXPECT_TRUE(lines.lines.empty()) << ::testing::PrintToString(lines.lines);
  EXPECT_STREQ(source.GetTypeName().Data(), "Full");
  EXPECT_EQ(source._interval, 1) << "the fire interval";
  ASSERT_NE(source._params._type, nullptr);
  const CParticleType &t = *source._params._type;
  // lifeTime is 4 in this context and the class asks for lifeTime * 2.
  EXPECT_EQ(t._lifeTime, 8);
  EXPECT_TRUE(t._moveVelocity == Vector3P(2, 0, 1));
  ASSERT_EQ(t._color.Size(), 2);
  EXPECT_TRUE(t._color[0] == Color(1, 0, 0, 1)) << "three elements take alpha 1";
  EXPECT_TRUE(t._color[1] == Color(0, 1, 0, 0.5f));
  ASSERT_EQ(t._size.Size(), 2);
  EXPECT_EQ(t._size[0], 1);
  EXPECT_EQ(t._size[1], 2);
  EXPECT_EQ(t._timerPeriod, 1);
  EXPECT_EQ(t._volume, 0.5f);
  EXPECT_EQ(t._rubbing, 0.1f);
  // The plain values, the kind and the scripts.
  EXPECT_EQ(t._type, ParticleKind::SpaceObject);
  EXPECT_STREQ(t._onTimerScript.Data(), "tick.zxs");
  EXPECT_STREQ(t._beforeDestroyScript.Data(), "end.zxs");
  EXPECT_STREQ(source._params._shapeName.Data(), "data\\puff.p3d");
  EXPECT_EQ(source._params._frameSource.ntieth, 16);
  EXPECT_FALSE(source._params._frameSource.loop);
  EXPECT_FALSE(source._params._onSurface);
  // The plain keys angleVar and sizeVar end up in the source's variance, not in the particle type.
  EXPECT_EQ(source._variance._angle, 0.25f);
  EXPECT_EQ(source._variance._sizeCoef, 0.5f);
  // A second fill gives a fresh particle type: a new one while particles
  // hold the old one, else the old one refilled.
  Ref<CParticleType> held = source._params._type;
  source.InitFromType("Full", values);
  EXPECT_NE(source._params._type.GetRef(), held.GetRef());
  EXPECT_EQ(held->_lifeTime, 8) << "what the particles hold stays";
  // With this reference gone the source is the type's sole holder and may reuse it. The two values
  // set below must then be put back to their defaults, because no key of the class sets them.
  held = nullptr;
  source._params._type->_sizeCoef = 5;
  source._params._type->_isObject = true;
  source.InitFromType("Full", values);
  EXPECT_EQ(source._params._type->_sizeCoef, 1);
  EXPECT_FALSE(source._params._type->_isObject);
}

TEST_F(ParticleSourceTypeTest, EvaluationFailuresAreReportedOnceAndArraysKeepNumbers) {
  // The names used here lie outside the five values that KindZero sets, so they read NaN and fail.
  // The interval reads lifeTime, which is among the five, and serves as the counterexample.
  Config("class Unset {" +
         ExpressionKeys({{"lifeTime", "\"surfNormalX\""},
                         {"size[]", "{\"1\", \"inSpeed\"}"},
                         {"animationSpeed[]", "{\"outSpeed\"}"},
                         {"color[]", "{{\"inDirX\", \"1\", \"1\"}}"},
                         {"interval", "\"lifeTime\""}}) +
         " };");
  CParticleSourceBase source;
  source.InitFromType("Unset", KindZero());
  EXPECT_EQ(Count("Error during evaluation of expression _lifeTime in Unset"), 1)
      << ::testing::PrintToString(lines.lines);
  EXPECT_TRUE(std::isnan(source._params._type->_lifeTime)) << "scalars keep what the evaluation left";
  EXPECT_EQ(Count("Error during evaluation of expression _size[1] in Unset"), 1);
  // A scalar keeps the NaN, but an array element is replaced by 0. The report names the element by
  // its index.
  EXPECT_EQ(source._params._type->_size[1], 0) << "array elements stay numbers";
  EXPECT_EQ(Count("Error during evaluation of expression _animationSpeed[0] in Unset"), 1);
  EXPECT_EQ(source._params._type->_animationSpeed[0], 0);
  EXPECT_EQ(Count("Error during evaluation of expression _color[0] in Unset"), 1);
  // The failing red component becomes 0 while the other two keep their 1. Alpha is 1 because the
  // colour has three elements.
  EXPECT_TRUE(source._params._type->_color[0] == Color(0, 1, 1, 1));
  EXPECT_EQ(Count("_interval"), 0) << "lifeTime is set";

  // Only three values set: the interval reads an unset one.
  lines.lines.clear();
  // lifeTime is the fifth value, so with three set the interval that passed above now reads NaN
  // and is reported.
  EffectValueContext three(0, std::numeric_limits<float>::quiet_NaN());
  three[0] = 1;
  three[1] = 1;
  three[2] = 1;
  source.InitFromType("Unset", three);
  EXPECT_EQ(Count("Error during evaluation of expression _interval in Unset"), 1);
}

TEST_F(ParticleSourceTypeTest, ASourceKeepsItsValuesUntilItIsFilledAgain) {
  Config(FullClass);
  CParticleSourceBase source;
  EffectValueContext values = KindZero();
  source.InitFromType("Full", values);
  // The context changes after the fill. The source must not follow it, since it holds results and
  // no reference to the values.
  SetFirstFiveValues(values, 5, 5, 5, 5, 5);
  EXPECT_EQ(source._interval, 1);
  EXPECT_EQ(source._params._type->_lifeTime, 8);
  source.InitFromType("Full", values);
  EXPECT_EQ(source._interval, 5);
  // Now 5 x 2, evaluated afresh from the changed context.
  EXPECT_EQ(source._params._type->_lifeTime, 10);
}

// ---- per-step expressions ------------------------------------------------------------------

TEST_F(ParticleSourceTypeTest, EntityEffectSourcesCompileTheirOwnStepExpressions) {
  // The position is added as an extra key that reads one input three times. The broken angle is
  // compiled both for the type and for the step, so its reports count the compilations.
  Config("class Dust {" +
         ExpressionKeys({{"interval", "\"intensity\""},
                         {"position[]", "{\"speedY\", \"speedY\", \"speedY\"}"},
                         {"angle", "\"speedY *\""}}) +
         " };");
  CParticleSourceBase source;
  // Two things happen here: the source is filled from the type for kind 1, and the class is
  // compiled a second time into the source's own per-step expressions.
  source.LoadWithExpressions("Dust", 1);
  // The interval is the intensity, which is 0 at this point, so the source emits nothing until a
  // step supplies real values.
  EXPECT_EQ(source._interval, 0) << "filled with every value 0 first";
  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Dust.angle"), 2) << "the type's and the step's";
  // Keys the class lacks are reported and never evaluate as a success.
  EXPECT_EQ(Count("No entry 'config.cpp/CfgCloudlets/Dust.sizeCoef'."), 1);
  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Dust.sizeCoef"), 1);
  float result = 0;
  const float zeros[8] = {};
  // Eight inputs are supplied, so the failure comes from the expression that was never compiled
  // and not from a missing value.
  EXPECT_FALSE(source._expressions.sizeCoef.Evaluate(result, zeros, 8));

  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<entitytest::OpenEntity> owner = new entitytest::OpenEntity(nullptr, type);
  EffectValueContext values(1, 0);
  values[0] = 0.25f;
  // speedY is the seventh value of a kind-1 context, so the three components of the position
  // become 3.
  values[6] = 3;
  // The step evaluates the expressions before it emits, so the interval and the type's position
  // hold this step's values afterwards, in place of the zeros from loading.
  source.SimulateWithExpressions(owner, 0.1f, 0, values.Data(), values.Size());
  EXPECT_EQ(source._interval, 0.25f);
  EXPECT_TRUE(source._params._type->_position == Vector3P(3, 3, 3));

  // Loading the class again compiles the step expressions again, the type
  // not.
  lines.lines.clear();
  // A second source of the same class and kind shares the compiled type from the bank but has step
  // expressions of its own. That leaves one report on the angle instead of two, and none on the
  // missing shape.
  CParticleSourceBase other;
  other.LoadWithExpressions("Dust", 1);
  EXPECT_EQ(Count("Error during compilation of config.cpp/CfgCloudlets/Dust.angle"), 1);
  EXPECT_EQ(Count("No entry 'config.cpp/CfgCloudlets/Dust.particleShape'."), 0);
}

} // namespace particlesourcetypetest

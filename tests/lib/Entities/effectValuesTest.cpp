// Effect value contexts: their eight lists of names, and configuration
// values and colours evaluated over them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/Entities/effectValues.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace effectvaluetest {

// An entry evaluates only if its names belong to the context reading it: "burning" works for kind
// 6, the intensity and lifeTime pair for kind 0, the colour channels for kind 7. The last two
// entries are there to fail.
const char *const EffectConfig = R"(
class Effect {
  half = "burning*0.5";
  plain = 3.5;
  sum = "intensity + lifeTime";
  rgb[] = {"colorR", "colorG", "colorB"};
  rgba[] = {"colorR", "colorG", 0.5, "colorA"};
  pair[] = {1, 0};
  unknown = "glow * 2";
  broken = "1 +";
};
)";

class EffectValuesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { Use(EffectConfig); }
  void TearDown() override { ClearTypesAndConfig(); }
  static const ParamEntry &Entry(const char *name) { return *(Pars() >> "Effect" >> name); }
};

TEST_F(EffectValuesTest, ANewContextHoldsTheFillForEveryNameOfItsKind) {
  // Indexed by kind. The names and the values of a kind must agree in number, since the value at
  // an index belongs to the name at that index.
  const int sizes[EffectValueContext::KindCount] = {16, 8, 8, 8, 5, 5, 1, 4};
  for (int kind = 0; kind < EffectValueContext::KindCount; ++kind) {
    SCOPED_TRACE(kind);
    EffectValueContext context(kind, 2.5f);
    ASSERT_EQ(context.Size(), sizes[kind]);
    ASSERT_EQ(EffectValueContext::Names(kind).Size(), sizes[kind]);
    for (int i = 0; i < context.Size(); ++i) EXPECT_EQ(context[i], 2.5f);
  }
  EXPECT_STREQ(EffectValueContext::Names(0)[15].Data(), "outDirZ");
  EXPECT_STREQ(EffectValueContext::Names(2)[1].Data(), "dustColor");
  // A kind just past either end of the range gives an empty context.
  EXPECT_EQ(EffectValueContext(8, 1).Size(), 0);
  EXPECT_EQ(EffectValueContext(-1, 1).Size(), 0);

  // NaN marks the values that were not written. It never compares equal, not even to itself, so
  // the check below uses isnan.
  EffectValueContext explosion(0, NAN);
  SetFirstFiveValues(explosion, 1, 2, 3, 4, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(explosion[i], float(i + 1));
  EXPECT_TRUE(std::isnan(explosion[5]));
  // "intensity" and "lifeTime" are the first and fifth.
  EXPECT_EQ(explosion.Value(Entry("sum")), 6.0f);
  // A context with fewer values takes as many as it has.
  EffectValueContext fire(6, 0);
  SetFirstFiveValues(fire, 7, 8, 9, 10, 11);
  EXPECT_EQ(fire[0], 7.0f);
}

TEST_F(EffectValuesTest, ValuesAndColoursEvaluateOverTheContext) {
  EffectValueContext fire(6, 1);
  EXPECT_EQ(fire.Value(Entry("half")), 0.5f);
  EXPECT_EQ(fire.Value(Entry("plain")), 3.5f);
  fire[0] = 0.25f;
  // The same entry follows the changed value: 0.25 * 0.5 = 0.125.
  EXPECT_EQ(fire.Value(Entry("half")), 0.125f);

  EffectValueContext light(7, 0);
  const float channels[] = {0.2f, 0.4f, 0.6f, 0.8f};
  for (int i = 0; i < 4; ++i) light[i] = channels[i];
  struct Case {
    const char *entry;
    Color colour;
  };
  // Three elements leave alpha at 1. In "rgba" the third element is the literal 0.5, so the blue
  // channel's 0.6 does not show. Two elements, or no array, give white.
  const Case cases[] = {
      {"rgb", Color(0.2f, 0.4f, 0.6f, 1)},
      {"rgba", Color(0.2f, 0.4f, 0.5f, 0.8f)},
      {"pair", Color(1, 1, 1, 1)},
      {"plain", Color(1, 1, 1, 1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    const Color colour = light.Colour(Entry(c.entry));
    EXPECT_EQ(colour.r, c.colour.r);
    EXPECT_EQ(colour.g, c.colour.g);
    EXPECT_EQ(colour.b, c.colour.b);
    EXPECT_EQ(colour.a, c.colour.a);
  }
}

TEST_F(EffectValuesTest, WhatCannotBeEvaluatedGivesZeroAndSaysSo) {
  EffectValueContext fire(6, 1);
  banktest::FrameLines lines;
  // The fill is 1, so a zero here cannot be a value taken from the context.
  EXPECT_EQ(fire.Value(Entry("rgb")), 0.0f);
  EXPECT_TRUE(lines.Has("Lib/effectValues(64) : Polynoms no longer supported"));
  // A name outside the kind's list, and a text that is no expression.
  for (const char *name : {"unknown", "broken"}) {
    SCOPED_TRACE(name);
    // Otherwise the line logged for an earlier entry would satisfy the check.
    lines.lines.clear();
    EXPECT_EQ(fire.Value(Entry(name)), 0.0f);
    EXPECT_FALSE(lines.lines.empty());
  }
}

} // namespace effectvaluetest

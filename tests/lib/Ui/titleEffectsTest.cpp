// Title-effect names and the creators' defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/titleEffects.hpp"

TEST(TitleEffects, NamesByValue) {
  // The position in this array is the expected enum value, so the order matters.
  const char *const names[] = {"PLAIN",     "PLAIN DOWN", "BLACK",    "BLACK FADED", "BLACK OUT",
                               "BLACK IN",  "WHITE OUT",  "WHITE IN", "PLAIN NOFADE"};
  for (int32_t value = 0; value < 9; ++value) {
    EXPECT_STREQ(GetEnumName(TitEffectNames, value).Data(), names[value]) << value;
    EXPECT_EQ(GetEnumValue(TitEffectNames, names[value]), value) << names[value];
  }
  // Lookup by name ignores case.
  EXPECT_EQ(GetEnumValue(TitEffectNames, "black in"), TitBlackIn);
  EXPECT_TRUE(GetEnumName(TitEffectNames, 9).IsEmpty());
}

TEST(TitleEffects, CreatorsTakeTheConfiguredDefaults) {
  const char text[] = "class CfgTitles { defaultSpeed = 0.75; defaultTime = 4; };";
  // Pars() is shared state, so it is emptied before parsing and again at the end to keep CfgTitles
  // out of other tests.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text)), LSOK);
  struct Case {
    int32_t type;
    const char *text;
    float speed;
    bool created;
    float expectedSpeed;
  };
  // With empty text the three plain types create nothing, while TitBlackIn still does. Speeds of 0
  // or below take defaultSpeed, so -1 gives 0.75, and types 9 and -1 are refused even with text.
  const Case cases[] = {
      {TitPlain, "", 1, false, 0},         {TitPlainDown, "", 1, false, 0}, {TitPlainNoFade, "", 1, false, 0},
      {TitBlackIn, "", 1, true, 1},        {TitPlain, "hello", -1, true, 0.75f},
      {TitPlain, "hello", 0, true, 0.75f}, {TitBlackOut, "x", 2, true, 2},  {9, "x", 1, false, 0},
      {-1, "x", 1, false, 0},
  };
  for (const Case &c : cases) {
    Ref<TitleEffect> effect = CreateTitleEffect(c.type, c.text, c.speed);
    ASSERT_EQ(effect.NotNull(), c.created) << c.type << " '" << c.text << "'";
    if (!effect) continue;
    // Exact comparison works because 0.75, 1, 2 and 4 have exact float values.
    EXPECT_EQ(effect->GetSpeed(), c.expectedSpeed) << c.type;
    EXPECT_EQ(effect->GetDuration(), 4.0f);
    EXPECT_EQ(effect->GetType(), c.type);
  }
  // Unlike a plain text effect, a resource effect is created even with an empty name.
  Ref<TitleEffect> resource = CreateTitleResourceEffect(TitPlain, "", -1);
  ASSERT_TRUE(resource.NotNull());
  EXPECT_EQ(resource->GetContent(), TitleContent::Resource);
  EXPECT_EQ(resource->GetSpeed(), 0.75f);
  EXPECT_EQ(CreateTitleObject(TitBlack, "Emblem")->GetContent(), TitleContent::Object);
  Pars().Clear();
}

// Languages, Johab conversion and the glyph pieces of Johab syllables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/Engine/mbcs.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

TEST(Languages, NamesAndIds) {
  DebugCapture log;
  // Names match without regard to case, and an unknown name or id falls back to English. The check
  // that nothing was logged must stay ahead of the first unknown name.
  EXPECT_EQ(LanguageIdFromName("english"), 9);
  EXPECT_EQ(LanguageIdFromName("SerboCroatian"), 26);
  EXPECT_FALSE(log.Has("Unsupported"));
  EXPECT_EQ(LanguageIdFromName("Elvish"), 9);
  EXPECT_TRUE(log.Has("Unsupported language: Elvish"));
  EXPECT_STREQ(LanguageNameFromId(18).Data(), "Korean");
  EXPECT_STREQ(LanguageNameFromId(3).Data(), "English");
  EXPECT_TRUE(log.Has("Unsupported language: 3"));

  SetLanguageByName("korean");
  EXPECT_EQ(GetLanguageId(), 18);
  // Leaves the shared language setting at English for whatever runs next.
  SetLanguageByName("English");
  EXPECT_EQ(GetLanguageId(), 9);
}

TEST(Johab, GlyphPieces) {
  // After the top bit come three fields of five bits. 0x8861 is 1 00010 00011 00001: initial 2,
  // vowel 3 and final 1, the value for no final. 0x8862 differs only in its final, yet all three
  // glyphs change. Glyph 128 stands for an absent piece.
  struct Case {
    unsigned char in[2];
    uint16_t glyphs[3];
  } cases[] = {
      // initial field 2, vowel field 3, no final
      {{0x88, 0x61}, {129, 289, 128}},
      // the same with final field 2 (closed variants)
      {{0x88, 0x62}, {129 + 20 * 5, 288 + 1 + 22 * 2, 376 + 1}},
      // fill values of every field: no pieces
      {{0x80, 0x00}, {128, 128, 128}},
  };
  for (const Case &c : cases) {
    uint16_t glyphs[3] = {};
    EXPECT_TRUE(JohabToGlyphs(c.in, glyphs));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(glyphs[i], c.glyphs[i]) << std::hex << int(c.in[0]) << int(c.in[1]) << " " << i;
  }
  DebugCapture log;
  const unsigned char plain[2] = {0x41, 0x42};
  uint16_t glyphs[3];
  // 0x41 has its top bit clear, which is what the assertion reports.
  JohabToGlyphs(plain, glyphs);
  EXPECT_TRUE(log.Has("Lib/mbcs(130) : Assertion failed '*in & 0x80'")) << log.Text();
}

TEST(Johab, ConvertsCodePage949) {
  char out[JohabBufferSize];
  ConvertToJohab("\xB0\xA1", out);
  EXPECT_STREQ(out, "\x88\x61");
  ConvertToJohab("abc", out);
  EXPECT_STREQ(out, "abc");
}

TEST(Johab, LongTextIsCutBetweenCharactersAndTerminated) {
  // 1024 syllables: more than the buffers hold.
  std::string korean;
  for (int i = 0; i < 1024; ++i) korean += "\xB0\xA1";
  char out[JohabBufferSize];
  // The filling makes a missing terminator visible: strnlen would then return the full buffer
  // size.
  memset(out, 'x', sizeof out);
  DebugCapture log;
  ConvertToJohab(korean.c_str(), out);
  const size_t length = strnlen(out, sizeof out);
  ASSERT_LT(length, sizeof out);
  // Each syllable takes two bytes, so an odd length would mean that one was cut in half.
  EXPECT_EQ(length % 2, 0u);
  EXPECT_GT(length, 1000u);
  for (size_t i = 0; i < length; i += 2) {
    ASSERT_EQ(static_cast<unsigned char>(out[i]), 0x88) << i;
    ASSERT_EQ(static_cast<unsigned char>(out[i + 1]), 0x61) << i;
  }
  // The conversion passes through Unicode, and either of its two steps may be the one that runs
  // out of room.
  EXPECT_TRUE(log.Has("Lib/mbcs(89) : Cannot translate into unicode") ||
              log.Has("Lib/mbcs(101) : Cannot translate from unicode"))
      << log.Text();
}

} // namespace

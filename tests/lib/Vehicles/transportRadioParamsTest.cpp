// The simple radio sentence parameters: what each writes and says, the
// indices the add operations answer, and formats that do not write exactly
// one integer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Vehicles/transportRadioParams.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace transportradioparamstest {

std::string Text(const SentenceParam &param) {
  RString text;
  param.GetText(text);
  return text.Data();
}

std::vector<std::string> Said(const SentenceParam &param, AutoArray<RadioWord> *words = nullptr) {
  AutoArray<RadioWord> own;
  AutoArray<RadioWord> &list = words ? *words : own;
  SentencePauses pauses;
  pauses.pauseAfterWord = 0.1f, pauses.pauseInNumber = 0.2f, pauses.pauseAfterNumber = 0.3f;
  param.Speak(list, pauses, 1);
  std::vector<std::string> said;
  for (int i = 0; i < list.Size(); ++i) said.push_back(list[i].word.Data());
  return said;
}

TEST(TransportRadioParams, EachParameterWritesAndSaysItsValue) {
  using Words = std::vector<std::string>;
  struct Case {
    const char *what;
    Ref<SentenceParam> param;
    std::string text;
    Words said;
  };
  const Case cases[] = {
      {"format %02d", new SentenceParamFormat("%02d", 7), "07", Words{"0", "7"}},
      {"number", new SentenceParamNumber(7), "7", Words{"7"}},
      {"negative number", new SentenceParamNumber(-12), "-12", Words{"1", "2"}},
      {"literal text", new SentenceParamFormat("Grid %03d", 5), "Grid 005", Words{"0", "0", "5"}},
      {"percent sign", new SentenceParamFormat("%d%%", 40), "40%", Words{"4", "0"}},
      {"flags and precision", new SentenceParamFormat("%+6.3i", 4), "  +004", Words{"0", "0", "4"}},
      {"word", new SentenceParamWordText("w_alpha", ""), "", Words{"w_alpha"}},
      {"word and text", new SentenceParamWordText("w_alpha", "Alpha"), "Alpha", Words{"w_alpha"}},
      {"no word", new SentenceParamWordText("", "Alpha"), "Alpha", Words{}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(*c.param), c.text);
    EXPECT_EQ(Said(*c.param), c.said);
  }
}

TEST(TransportRadioParams, ANumbersDigitsPauseInsideAndAfterIt) {
  AutoArray<RadioWord> words;
  Said(SentenceParamNumber(305), &words);
  ASSERT_EQ(words.Size(), 3);
  EXPECT_FLOAT_EQ(words[0].pause, 0.2f);
  EXPECT_FLOAT_EQ(words[1].pause, 0.2f);
  EXPECT_FLOAT_EQ(words[2].pause, 0.3f);
  Said(SentenceParamWordText("w_alpha", ""), &words);
  EXPECT_FLOAT_EQ(words[3].pause, 0.1f);
}

TEST(TransportRadioParams, AFormatThatIsNotOneIntegerIsWrittenWithPlainDigitsAndReported) {
  const char *const bad[] = {"%s", "%n", "%d %d", "no conversion", "%ld", "%*d", "%.*d", "%", "%5", "%x",
                             "%1234567890d", "%256d", "%.256d"};
  for (const char *format : bad) {
    SCOPED_TRACE(format);
    banktest::FrameLines lines;
    SentenceParamFormat param(format, 5);
    EXPECT_EQ(Text(param), "5");
    EXPECT_EQ(Said(param), std::vector<std::string>{"5"});
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find(format), std::string::npos) << lines.lines[0];
  }
  banktest::FrameLines lines;
  SentenceParamFormat good("%-3d|", 5);
  EXPECT_EQ(Text(good), "5  |");
  EXPECT_TRUE(lines.lines.empty());
}

TEST(TransportRadioParams, TheWidestFormatFillsTheTextLimit) {
  SentenceParamFormat param("%-255d", 1);
  const std::string text = Text(param);
  EXPECT_EQ(text.size(), size_t(SentenceParamFormat::MaxTextLength));
  EXPECT_EQ(text.front(), '1');
  EXPECT_EQ(Text(SentenceParamFormat("x%255d", 1)).size(), size_t(SentenceParamFormat::MaxTextLength))
      << "literal text and the number are cut at the limit";
}

TEST(TransportRadioParams, TheAddOperationsAppendInOrderAndAnswerTheIndex) {
  SentenceParams params;
  EXPECT_EQ(AddNumber(params, 3), 0);
  EXPECT_EQ(AddFormat(params, "%02d", 7), 1);
  AddWordText(params, "w_alpha", "Alpha");
  ASSERT_EQ(params.Size(), 3);
  EXPECT_EQ(Text(*params[0]), "3");
  EXPECT_EQ(Text(*params[1]), "07");
  EXPECT_EQ(Text(*params[2]), "Alpha");
  // The strings are shared with the caller.
  const RString format("%03d");
  AddFormat(params, format, 1);
  EXPECT_EQ(static_cast<const SentenceParamFormat &>(*params[3]).GetFormat().Data(), format.Data());
}

} // namespace transportradioparamstest

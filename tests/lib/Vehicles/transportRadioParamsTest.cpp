// The simple radio sentence parameters: what each writes and says (spelled
// digits in mode 1, number words in mode 2), the indices the add operations
// answer, and formats that do not write exactly one integer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Vehicles/transportRadioParams.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace transportradioparamstest {

// The std::string copy is complete before the expression ends, so the result does not depend on
// how long the value from GetText lives.
std::string Text(const SentenceParam &param) { return param.GetText(1).Data(); }

// Appends to the caller's list when one is given and returns every word in it, including those of
// earlier calls. Without a list it uses an empty one of its own. The three pauses differ so that a
// check can tell which of them a word received.
std::vector<std::string> Said(const SentenceParam &param, AutoArray<RadioWord> *words = nullptr, int mode = 1) {
  AutoArray<RadioWord> own;
  AutoArray<RadioWord> &list = words ? *words : own;
  SentencePauses pauses;
  pauses.pauseAfterWord = 0.1f, pauses.pauseInNumber = 0.2f, pauses.pauseAfterNumber = 0.3f;
  param.AppendWords(list, pauses, mode);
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
  // Mode 1 spells the written text character by character, and characters without a word, such as
  // the minus, plus, space and percent signs, are skipped. For "%+6.3i" and 4, precision 3 gives
  // 004, the flag makes it +004, and width 6 puts two spaces in front.
  const Case cases[] = {
      {"format %02d", new SentenceParamFormat("%02d", 7), "07", Words{"zero2", "seven2"}},
      {"number", new SentenceParamNumber(7), "7", Words{"seven2"}},
      {"negative number", new SentenceParamNumber(-12), "-12", Words{"one2", "two2"}},
      {"literal text", new SentenceParamFormat("Grid %03d", 5), "Grid 005",
       Words{"golf", "romeo", "india", "delta", "zero2", "zero2", "five2"}},
      {"percent sign", new SentenceParamFormat("%d%%", 40), "40%", Words{"four2", "zero2"}},
      {"flags and precision", new SentenceParamFormat("%+6.3i", 4), "  +004", Words{"zero2", "zero2", "four2"}},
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
  // 305 gives three words. The first two carry the pause inside a number, 0.2, and the last
  // carries 0.1, not the 0.3 set for after a number.
  Said(SentenceParamNumber(305), &words);
  ASSERT_EQ(words.Size(), 3);
  EXPECT_FLOAT_EQ(words[0].pause, 0.2f);
  EXPECT_FLOAT_EQ(words[1].pause, 0.2f);
  EXPECT_FLOAT_EQ(words[2].pause, 0.1f) << "the pause after a word ends the parameter";
  // The list still holds the three digits, so the new word lands at index 3.
  Said(SentenceParamWordText("w_alpha", ""), &words);
  EXPECT_FLOAT_EQ(words[3].pause, 0.1f);
}

TEST(TransportRadioParams, ModeTwoSaysNumberWordsModeOneSpellsTheText) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(Said(SentenceParamNumber(42), nullptr, 2), (Words{"forty", "two"}));
  EXPECT_EQ(Said(SentenceParamNumber(42), nullptr, 1), (Words{"four2", "two2"}));
  // Mode 1 reads the written text "07" and so says the leading zero, while mode 2 says the value 7
  // as a word.
  EXPECT_EQ(Said(SentenceParamFormat("%02d", 7), nullptr, 1), (Words{"zero2", "seven2"}));
  EXPECT_EQ(Said(SentenceParamFormat("%02d", 7), nullptr, 2), (Words{"seven"}));
  // A format that does not write one integer is spelled as "%d" writes it.
  banktest::FrameLines lines;
  EXPECT_EQ(Said(SentenceParamFormat("%s", 7), nullptr, 1), (Words{"seven2"}));
}

TEST(TransportRadioParams, AFormatThatIsNotOneIntegerIsWrittenWithPlainDigitsAndReported) {
  // The refused formats have another type or a length modifier, two conversions or none, an
  // unfinished conversion, a star that would take a further argument, or a width or precision
  // above 255.
  const char *const bad[] = {"%s", "%n", "%d %d", "no conversion", "%ld", "%*d", "%.*d", "%", "%5", "%x",
                             "%1234567890d", "%256d", "%.256d"};
  for (const char *format : bad) {
    SCOPED_TRACE(format);
    // A new recorder for each format keeps the count below to that format's own report.
    banktest::FrameLines lines;
    SentenceParamFormat param(format, 5);
    EXPECT_EQ(Text(param), "5");
    EXPECT_EQ(Said(param), std::vector<std::string>{"five2"});
    // One report covers constructing, writing and saying the parameter, and it quotes the refused
    // format.
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find(format), std::string::npos) << lines.lines[0];
  }
  banktest::FrameLines lines;
  SentenceParamFormat good("%-3d|", 5);
  EXPECT_EQ(Text(good), "5  |");
  EXPECT_TRUE(lines.lines.empty());
}

TEST(TransportRadioParams, TheWidestFormatFillsTheTextLimit) {
  // 255 is the largest width accepted, as 256 is among the refused formats above. Left alignment
  // puts the digit first and fills the rest with spaces.
  SentenceParamFormat param("%-255d", 1);
  const std::string text = Text(param);
  EXPECT_EQ(text.size(), size_t(SentenceParamFormat::MaxTextLength));
  EXPECT_EQ(text.front(), '1');
  // The x and a field of 255 would make 256 characters, so the end of the text is dropped.
  EXPECT_EQ(Text(SentenceParamFormat("x%255d", 1)).size(), size_t(SentenceParamFormat::MaxTextLength))
      << "literal text and the number are cut at the limit";
}

TEST(TransportRadioParams, TheAddOperationsAppendInOrderAndAnswerTheIndex) {
  SentenceParams params;
  EXPECT_EQ(params.AddNumber(3), 0);
  EXPECT_EQ(params.AddFormat("%02d", 7), 1);
  params.AddWordText("w_alpha", "Alpha");
  ASSERT_EQ(params.Size(), 3);
  EXPECT_EQ(Text(*params[0]), "3");
  EXPECT_EQ(Text(*params[1]), "07");
  EXPECT_EQ(Text(*params[2]), "Alpha");
  // The strings are shared with the caller.
  const RString format("%03d");
  params.AddFormat(format, 1);
  // Equal data pointers show that the parameter holds the caller's string itself, where equal text
  // could also come from a copy. The cast relies on AddFormat having put its parameter at index 3,
  // after the three above.
  EXPECT_EQ(static_cast<const SentenceParamFormat &>(*params[3]).GetFormat().Data(), format.Data());
}

} // namespace transportradioparamstest

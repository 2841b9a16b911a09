#pragma once
// The three simple radio sentence parameters: a plain number, a number
// written through a format, and a spoken word with a text of its own.
#include "Es/Strings/rString.hpp"
#include "lib/AI/radioSentence.hpp"

// A number written with "%d"; said as number words in mode 2, else its
// digits spelled.
class SentenceParamNumber : public SentenceParam {
public:
  explicit SentenceParamNumber(int value) : _value(value) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override;
  int GetValue() const { return _value; }

private:
  int _value;
};

// A number written through a format ("%02d" writes 7 as "07") and said as
// written. A format is taken when it holds exactly one conversion d or i
// (flags, and width and precision up to the text limit; no length or '*')
// and any literal text with "%%"; the value of any other format is written
// with "%d" after one line that names it. Said as number words in mode 2,
// else the written text spelled.
class SentenceParamFormat : public SentenceParam {
public:
  SentenceParamFormat(const RString &format, int value);
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override;
  const RString &GetFormat() const { return _format; }
  int GetValue() const { return _value; }
  // Whether the format writes one integer and nothing else.
  static bool IsIntegerFormat(const char *format);
  // The value through the format when it writes one integer, else through
  // "%d"; "" when the formatting fails.
  static RString FormatValue(const char *format, int value);
  // The most characters a formatted number is written with.
  static constexpr int MaxTextLength = 255;

private:
  RString _format;
  int _value;
  bool _formatValid;
};

// A word to say (its name in the voice's words) and the text written for
// it; either may be empty.
class SentenceParamWordText : public SentenceParam {
public:
  SentenceParamWordText(const RString &word, const RString &text) : _word(word), _text(text) {}
  void AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const override;
  RString GetText(int variant) const override { return _text; }
  const RString &GetWord() const { return _word; }

private:
  RString _word;
  RString _text;
};

// The simple radio sentence parameters: numbers, formatted numbers and
// words with their texts, with their add operations.
#include "lib/Vehicles/transportRadioParams.hpp"

#include <cstdio>

#include "Es/Framework/appFrame.hpp"

namespace {

// The value through a format already known to write one integer; "" when
// the formatting fails.
RString SentenceFormatInteger(const char *format, int value) {
  char buffer[SentenceParamFormat::MaxTextLength + 1];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int written = std::snprintf(buffer, sizeof(buffer), format, value);
#pragma GCC diagnostic pop
  if (written < 0) return RString();
  return RString(buffer);
}

bool SentenceFormatFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool SentenceFormatDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a width or precision; one above the text limit could not be
// written anyway and would only make the formatter count padding.
bool SentenceFormatSkipNumber(const char *&c) {
  int value = 0;
  while (SentenceFormatDigit(*c)) {
    value = value * 10 + (*c - '0');
    if (value > SentenceParamFormat::MaxTextLength) return false;
    ++c;
  }
  return true;
}

} // namespace

void SentenceParamNumber::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                      int variant) const {
  SpeakValue(_value, variant, pauses, words, pauses.pauseAfterWord, "%d");
}

RString SentenceParamNumber::GetText(int variant) const { return SentenceFormatInteger("%d", _value); }

RString SentenceParamFormat::FormatValue(const char *format, int value) {
  return SentenceFormatInteger(IsIntegerFormat(format) ? format : "%d", value);
}

bool SentenceParamFormat::IsIntegerFormat(const char *format) {
  if (!format) return false;
  int conversions = 0;
  for (const char *c = format; *c; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == '%') continue;
    while (SentenceFormatFlag(*c)) ++c;
    if (!SentenceFormatSkipNumber(c)) return false;
    if (*c == '.') {
      ++c;
      if (!SentenceFormatSkipNumber(c)) return false;
    }
    if (*c != 'd' && *c != 'i') return false;
    ++conversions;
  }
  return conversions == 1;
}

SentenceParamFormat::SentenceParamFormat(const RString &format, int value)
    : _format(format), _value(value), _formatValid(IsIntegerFormat(format.Data())) {
  if (!_formatValid)
    LogDebugLine("Radio sentence format \"%s\" does not write one integer; written with %%d",
                 format.Data());
}

void SentenceParamFormat::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses,
                                      int variant) const {
  SpeakValue(_value, variant, pauses, words, pauses.pauseAfterWord, _formatValid ? _format.Data() : "%d");
}

RString SentenceParamFormat::GetText(int variant) const {
  return SentenceFormatInteger(_formatValid ? _format.Data() : "%d", _value);
}

void SentenceParamWordText::AppendWords(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const {
  if (_word.GetLength() == 0) return;
  RadioWord word;
  word.word = _word;
  word.pause = pauses.pauseAfterWord;
  words.Add(word);
}

// The parameter list's add operations of these three live beside them.
int SentenceParams::AddNumber(int value) { return Add(new SentenceParamNumber(value)); }

int SentenceParams::AddFormat(const RString &format, int value) {
  return Add(new SentenceParamFormat(format, value));
}

void SentenceParams::AddWordText(const RString &word, const RString &text) {
  Add(new SentenceParamWordText(word, text));
}

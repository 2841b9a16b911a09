// Number speaking of the radio sentences.
#include "lib/AI/radioSentence.hpp"

void SpeakNumber(AutoArray<RadioWord> &words, const SentencePauses &pauses, const char *written) {
  if (!written) return;
  int last = -1;
  for (const char *c = written; *c; ++c) {
    if (*c < '0' || *c > '9') continue;
    const char digit[2] = {*c, 0};
    RadioWord word;
    word.word = RString(digit);
    word.pause = pauses.pauseInNumber;
    last = words.Add(word);
  }
  if (last >= 0) words[last].pause = pauses.pauseAfterNumber;
}

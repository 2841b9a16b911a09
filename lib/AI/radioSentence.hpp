#pragma once
// The parameters of a radio sentence: each fills one slot of a configured
// phrase and can both be spoken (the recorded words it appends) and written
// (its text for the chat line). The words of a number are its digits'.
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// One word of a sentence and the pause after it, in seconds.
struct RadioWord {
  RString word;
  float pause = 0;
};

// The pauses of the channel that speaks, in seconds.
struct SentencePauses {
  float pauseAfterWord = 0.0f;
  float pauseInNumber = 0.0f;
  float pauseAfterNumber = 0.0f;
  float pauseInUnitList = 0.0f;
  float pauseAfterUnitList = 0.0f;
};

class SentenceParam : public RefCount {
public:
  ~SentenceParam() override = default;
  // Appends the words to say for the variant (1 for the plain form).
  virtual void Speak(AutoArray<RadioWord> &words, const SentencePauses &pauses, int variant) const = 0;
  // The written form.
  virtual void GetText(RString &out) const = 0;
};

// The parameters of one sentence in slot order (element 0 is parameter 1).
class SentenceParams : public AutoArray<Ref<SentenceParam>> {
public:
  // Appends the parameter (a null one too) and answers its index.
  int Add(SentenceParam *param) { return AutoArray<Ref<SentenceParam>>::Add(Ref<SentenceParam>(param)); }
};

// Says a written number: each decimal digit as the digit's word ("0" to
// "9"), with the pause in a number after each and the pause after a number
// after the last; other characters are not said.
void SpeakNumber(AutoArray<RadioWord> &words, const SentencePauses &pauses, const char *written);

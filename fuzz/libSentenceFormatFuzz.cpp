// A radio sentence's formatted number with any format text and value: the
// first four bytes are the value, the rest the format (cut at the first
// zero byte). Written and said; the text stays within its limit and a
// format the parameter refuses is written as the plain number.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  FuzzBytes in(data, size);
  const int32_t value = in.Int();
  const size_t skip = size < 4 ? size : 4;
  const std::string format(reinterpret_cast<const char *>(data) + skip, size - skip);
  SentenceParamFormat param(RString(format.c_str()), value);
  const RString text = param.GetText(1);
  if (text.GetLength() > SentenceParamFormat::MaxTextLength) std::abort();
  if (!SentenceParamFormat::IsIntegerFormat(format.c_str()) && std::to_string(value) != text.Data()) std::abort();
  AutoArray<RadioWord> words;
  param.AppendWords(words, SentencePauses(), 1);
  if (words.Size() > text.GetLength()) std::abort();
  GFrameFunctions = previousFrame;
  return 0;
}

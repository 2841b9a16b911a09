// Word completion over arbitrary text: the first two bytes are the caret
// (signed, so carets before and far beyond the text come too), the rest the
// text typed, completed and remembered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/Ui/autoComplete.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const int caret = int(int16_t(uint16_t(data[0] | data[1] << 8)));
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  AutoComplete set(RString("fuzz"));
  AutoArray<RString> words;
  for (const char *word : {"player", "playSound", "setPos", "p", "\"quoted\""}) words.Add(RString(word));
  set.SetWords(words);
  for (int at = caret; at < caret + 3; ++at) {
    set.OnTextTyped(RString(text.c_str()), at);
    const AutoCompleteProposal proposal = set.Complete(RString(text.c_str()), at);
    (void)proposal;
  }
  return 0;
}

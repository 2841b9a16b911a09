// Localized texts of any content formatted with two integers through the
// checked formatter: the result is either the text itself or a formatting
// of exactly two integer directives, never longer than 255 characters, and
// no argument that is not there is ever read (ASan sees it).
#include <cstdint>
#include <string>

#include "lib/Ui/multiplayerSession.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = std::string(text.c_str());
  const RString in(text.c_str());
  const RString out = FormatIntegersChecked(in, {int32_t(size), -7});
  const std::string result = out.Data() ? out.Data() : "";
  if (result != text && result.size() > 255) __builtin_trap();
  return 0;
}

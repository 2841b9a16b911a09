// Texture names over arbitrary text: animated names are recognised and split,
// and the first half of the input is matched as a surface files pattern
// against the second.
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/Engine/txtBank.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = std::string(text.c_str()); // a name ends at its first zero
  const int number = IsAnimatedName(text.c_str());
  if (number >= 0) {
    AnimatedNameParts parts = SplitAnimatedName(text.c_str());
    if (parts.prefix.GetLength() + parts.suffix.GetLength() > int(text.size())) __builtin_trap();
  }
  const size_t half = text.size() / 2;
  std::string pattern = text.substr(0, half), name = text.substr(half);
  (void)SurfaceFilesMatch(pattern.c_str(), name.c_str());
  return 0;
}

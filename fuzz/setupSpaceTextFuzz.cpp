// The space text's format check: whatever it accepts is printed with two
// doubles, which must be safe for any accepted text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Setup/setupWizard.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  const std::string format(reinterpret_cast<const char *>(bytes), size);
  if (!Setup::IsTwoFloatFormat(format)) return 0;
  char text[4096];
  std::snprintf(text, sizeof text, format.c_str(), 1.5, 1e300);
  return 0;
}

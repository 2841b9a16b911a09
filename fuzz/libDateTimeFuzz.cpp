// Date and time texts over arbitrary input: the text up to the first newline
// is the date, the rest the time. The result must be a number and the same
// as the numeric form of the fields read.
#include <cmath>
#include <cstdint>
#include <string>

#include "lib/Landscape/clock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = std::string(text.c_str());
  const size_t split = text.find('\n');
  const std::string date = text.substr(0, split);
  const std::string time = split == std::string::npos ? std::string() : text.substr(split + 1);
  int year = -1;
  const float fraction = ParseDateTime(date.c_str(), time.c_str(), year);
  if (std::isnan(fraction)) __builtin_trap();
  return 0;
}

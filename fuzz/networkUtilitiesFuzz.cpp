// The first byte picks the length handed to the chat command lookup (up to
// 8 beyond the text); the rest, ended by a terminator, is the text. The
// first four bytes are also a float bit pattern (NaN and infinities
// included) for the limit text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/Network/networkUtilities.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // A copy of exactly the text and its terminator, so that a read beyond
  // the terminator leaves the allocation.
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  const int length = int(data[0] % (text.size() + 8));
  const int32_t code = FindChatCommand(text.data(), length);
  if (code < -1 || code > CCBEClient) std::abort();

  uint32_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  const RString limit = FormatLimit(value);
  if (limit.GetLength() == 0) std::abort();
  return 0;
}

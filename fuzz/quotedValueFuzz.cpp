// A quoted value looked for in any bytes with any key: the first byte gives
// the key's length, the key follows, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/Ui/quotedValue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const size_t keyLength = data[0] % 64 < size - 1 ? data[0] % 64 : size - 1;
  const std::string key(reinterpret_cast<const char *>(data + 1), keyLength);
  const size_t rest = 1 + keyLength;
  QIStrStream in(reinterpret_cast<const char *>(data + rest), uint32_t(size - rest));
  const std::optional<RString> value = FindQuotedValue(in, key.data(), key.size());
  if (value && value->GetLength() > 1023) __builtin_trap();
  return 0;
}

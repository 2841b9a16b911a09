// LZSS encoder: any input decodes back to itself, with either checksum kind.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "El/QStream/ssCompress.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  // The parity of the size picks the checksum, so every input byte stays payload: 5 bytes use
  // SignedBytes, 4 use Unsigned.
  LzssChecksum kind = (size & 1) ? LzssChecksum::SignedBytes : LzssChecksum::Unsigned;
  std::vector<uint8_t> packed = LzssEncodeBlock(data, size, kind);
  // Empty input must pack to nothing at all, not even a checksum, and is never decoded.
  if (size == 0) {
    if (!packed.empty()) abort();
    return 0;
  }
  auto ring = std::make_unique<LzssRing>();
  std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
  // The 1 MiB cap above keeps the size within int32_t.
  if (!LzssDecode(*ring, out.get(), int32_t(size), packed.data(), packed.size(), kind)) abort();
  if (memcmp(out.get(), data, size) != 0) abort();
  return 0;
}

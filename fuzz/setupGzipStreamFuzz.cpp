// The gzip member stream over arbitrary bytes. Each member's trailer CRC is
// fixed up first, so the inflater and the member framing are reached, not
// only the CRC check. A single whole member that zlib's own gzip reader
// accepts must come out equal and without error.
#include <cstdint>
#include <memory>
#include <string>

#include <zlib.h>

#include "Setup/gzipStream.hpp"

namespace {

// Walks members with a plain 10-byte header and writes each one's CRC-32
// into its trailer.
void FixMemberCrcs(std::string &data) {
  size_t at = 0;
  while (at + 10 <= data.size() && uint8_t(data[at]) == 0x1F && uint8_t(data[at + 1]) == 0x8B &&
         uint8_t(data[at + 2]) == 8 && data[at + 3] == 0) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return;
    z.next_in = reinterpret_cast<Bytef *>(&data[at + 10]);
    z.avail_in = uInt(data.size() - at - 10);
    uLong crc = crc32(0, nullptr, 0);
    unsigned char out[4096];
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = out;
      z.avail_out = sizeof out;
      status = inflate(&z, Z_NO_FLUSH);
      crc = crc32(crc, out, uInt(sizeof out - z.avail_out));
      if (status == Z_BUF_ERROR) break;
    }
    const size_t end = at + 10 + z.total_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END || end + 8 > data.size()) return;
    for (int i = 0; i < 4; ++i) data[end + i] = char((crc >> (8 * i)) & 0xFF);
    at = end + 8;
  }
}

// zlib's reading of one gzip member covering the whole input; false when
// it does not accept it.
bool ZlibSingleMember(const std::string &data, std::string &out) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = uInt(data.size());
  unsigned char block[4096];
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = block;
    z.avail_out = sizeof block;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char *>(block), sizeof block - z.avail_out);
    if (out.size() > (16u << 20)) status = Z_MEM_ERROR;
  }
  const bool whole = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  std::string data(reinterpret_cast<const char *>(bytes), size);
  FixMemberCrcs(data);
  Setup::QIGzStream in(std::make_unique<QIStrStream>(data.data(), uint32_t(data.size())));
  std::string produced;
  char block[7000];
  for (int got; (got = in.Read(block, sizeof block)) > 0;) {
    produced.append(block, size_t(got));
    if (produced.size() > (16u << 20)) return 0;
  }
  std::string expected;
  if (size >= 18 && data[3] == 0 && ZlibSingleMember(data, expected)) {
    if (in.DataError() || produced != expected) __builtin_trap();
  }
  return 0;
}

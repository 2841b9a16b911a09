#pragma once
// Reading a fuzz input as a stream of values: bytes, 32-bit integers (most
// significant byte first) and floats. Past the end every byte reads 0, so a
// short input still makes whole values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

class FuzzBytes {
public:
  FuzzBytes(const uint8_t *data, size_t size) : _data(data), _size(size) {}
  bool More() const { return _at < _size; }
  uint8_t Byte() { return _at < _size ? _data[_at++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return int32_t(v);
  }
  // Any 32-bit pattern, infinities and NaN included.
  float AnyFloat() {
    const uint32_t bits = uint32_t(Int());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Small values mostly ((byte - 128) x step), any 32-bit pattern sometimes.
  float SmallOrAnyFloat(float step) {
    if (Byte() % 4 != 0) return float(int(Byte()) - 128) * step;
    return AnyFloat();
  }

  // A float that probes the edges: NaN, the two infinities, 1e30 or any
  // 32-bit pattern, else a small step ((byte - 64) x 0.25).
  float EdgeFloat() {
    switch (Byte() % 8) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return 1e30f;
    case 4: return AnyFloat();
    default: return float(int(Byte()) - 64) * 0.25f;
    }
  }
  // A number as configuration text: one of the forms that read as edge
  // values ("nan", out of range, denormal, negative), or an edge float
  // printed.
  std::string EdgeNumberText() {
    static const char *const forms[] = {"nan", "1e999", "-1e999", "0", "-3", "1e-40", "0.5", "2", "-1e30", "1"};
    const uint8_t kind = Byte();
    if (kind % 3 == 0) return std::to_string(EdgeFloat());
    return forms[kind % (sizeof forms / sizeof *forms)];
  }

private:
  const uint8_t *_data;
  size_t _size;
  size_t _at = 0;
};

// The input as up to N texts separated by zero bytes (missing ones stay
// empty). With lastTakesRest the last text is everything after the first
// N - 1 zeros, zeros included; else it too ends at a zero.
template <size_t N>
void FuzzSplitAtZeros(const uint8_t *data, size_t size, std::string (&parts)[N], bool lastTakesRest = false) {
  const char *text = reinterpret_cast<const char *>(data);
  size_t at = 0;
  for (size_t i = 0; i < N && at <= size; ++i) {
    const bool rest = lastTakesRest && i + 1 == N;
    const void *end = rest ? nullptr : std::memchr(text + at, 0, size - at);
    const size_t length = end ? size_t(static_cast<const char *>(end) - (text + at)) : size - at;
    parts[i].assign(text + at, length);
    at += length + 1;
  }
}

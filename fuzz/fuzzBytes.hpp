#pragma once
// Reading a fuzz input as a stream of values: bytes, 32-bit integers (most
// significant byte first) and floats. Past the end every byte reads 0, so a
// short input still makes whole values.
#include <cstddef>
#include <cstdint>
#include <cstring>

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

private:
  const uint8_t *_data;
  size_t _size;
  size_t _at = 0;
};

#pragma once
// Helpers shared by the codec tests: test data, a source that hands out its
// bytes in small blocks, and a frame object that records error lines.

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "El/QStream/ssCompress.hpp"
#include "Es/Framework/appFrame.hpp"

namespace codectest {

// A mix of what real files hold: text, runs of one byte, repeated patterns
// at various distances and incompressible noise.
inline std::vector<uint8_t> MixedData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  out.reserve(size);
  static const char *const words[] = {"class ", "cfgVehicles", " = ", "{\r\n", "};\r\n", "model",
                                      "\"\\data\\tex.paa\"", "0.25", "scope", "displayName"};
  while (out.size() < size) {
    size_t left = size - out.size();
    size_t n = std::min<size_t>(left, 1 + rng() % 600);
    switch (rng() % 4) {
    case 0:
      while (n > 0) {
        const char *w = words[rng() % 10];
        for (; *w && n > 0; ++w, --n) out.push_back(uint8_t(*w));
      }
      break;
    case 1: out.insert(out.end(), n, uint8_t(rng())); break;
    case 2:
      if (!out.empty()) {
        size_t back = 1 + rng() % std::min<size_t>(out.size(), 60000);
        for (size_t i = 0; i < n; i++) out.push_back(out[out.size() - back]);
        break;
      }
      [[fallthrough]];
    default:
      for (size_t i = 0; i < n; i++) out.push_back(uint8_t(rng()));
      break;
    }
  }
  return out;
}

inline std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

// Hands out its data chunk bytes per refill, like a stream over blocks.
class ChunkSource final : public CodecByteSource {
public:
  ChunkSource(const std::vector<uint8_t> &data, size_t chunk) : _data(data), _chunk(chunk) {}
  bool Refill() override {
    if (_pos >= _data.size()) return false;
    size_t n = std::min(_chunk, _data.size() - _pos);
    next = _data.data() + _pos;
    end = next + n;
    _pos += n;
    return true;
  }
  // Bytes taken by the codec so far.
  size_t Consumed() const { return _pos - size_t(end - next); }

private:
  const std::vector<uint8_t> &_data;
  size_t _chunk;
  size_t _pos = 0;
};

// Records the error lines while it is installed.
class ErrorCapture final : public AppFrameFunctions {
public:
  ErrorCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~ErrorCapture() override { GFrameFunctions = _previous; }
  void ErrorLine(const char *format, va_list argptr) override {
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, argptr);
    lines.emplace_back(buffer);
  }
  std::vector<std::string> lines;

private:
  AppFrameFunctions *_previous;
};

} // namespace codectest

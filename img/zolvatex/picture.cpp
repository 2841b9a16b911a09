/*
 * Expands indexed pictures to 32-bit pixels and converts between straight and premultiplied alpha.
 * The premultiplied flag tells how the pixels are to be read, and both conversions do nothing when
 * it already has the wanted value. The stored average colour links the steps: Unpremultiply fills
 * fully transparent pixels from it but does not compute it.
 */
#include "img/zolvatex/picture.hpp"

#include <algorithm>
#include <cmath>

#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

Picture::Picture(int32_t width, int32_t height) { Create(width, height); }

void Picture::Create(int32_t width, int32_t height) {
  *this = Picture();
  _width = std::max(width, 0);
  _height = std::max(height, 0);
  _pixels.assign(PixelCount(), 0);
}

void Picture::MakePixels() {
  if (_indices.empty() || !_pixels.empty()) return;
  _pixels.resize(PixelCount());
  for (size_t i = 0; i < _pixels.size(); ++i) {
    uint8_t index = _indices[i];
    uint32_t c = index < _paletteCount ? _palette[index] : 0;
    if (c == PaletteTransparentKey || c == PaletteTransparentKeyAlt) c = 0;
    _pixels[i] = c;
  }
  // The order matters: the flag makes AverageColour read the colours as already weighted and lets
  // Unpremultiply run, which then needs the new average.
  FreeIndices();
  _premultiplied = true;
  AverageColour();
  Unpremultiply();
}

uint32_t Picture::AverageColour() {
  uint64_t sumA = 0;
  double sumR = 0, sumG = 0, sumB = 0;
  for (uint32_t c : _pixels) {
    uint32_t a = ArgbA(c);
    sumA += a;
    if (_premultiplied) {
      sumR += ArgbR(c), sumG += ArgbG(c), sumB += ArgbB(c);
    } else {
      double f = a / 255.0;
      sumR += f * ArgbR(c), sumG += f * ArgbG(c), sumB += f * ArgbB(c);
    }
  }
  if (sumA == 0 || _pixels.empty()) {
    _averageColour = 0;
    return 0;
  }
  // Dividing by the alpha sum keeps transparent pixels from darkening the colour: one opaque red
  // and one empty pixel give 0x80FF0000.
  auto channel = [&](double s) {
    return uint32_t(std::clamp(std::floor(s * 255.0 / double(sumA) + 0.5), 0.0, 255.0));
  };
  uint32_t a = uint32_t(std::min<uint64_t>((sumA + _pixels.size() / 2) / _pixels.size(), 255));
  _averageColour = MakeArgb(a, channel(sumR), channel(sumG), channel(sumB));
  return _averageColour;
}

void Picture::Premultiply() {
  if (_premultiplied) return;
  for (uint32_t &c : _pixels) {
    uint32_t a = ArgbA(c);
    if (a == 0) {
      c = 0;
      continue;
    }
    c = MakeArgb(a, (ArgbR(c) * a + 127) / 255, (ArgbG(c) * a + 127) / 255, (ArgbB(c) * a + 127) / 255);
  }
  _premultiplied = true;
}

void Picture::Unpremultiply() {
  if (!_premultiplied) return;
  for (uint32_t &c : _pixels) {
    uint32_t a = ArgbA(c);
    if (a == 0) {
      c = _averageColour & 0x00FFFFFF;
      continue;
    }
    // Rounding loses detail: 200 at alpha 128 is premultiplied to 100 and comes back as 199. The
    // limit catches channels larger than their alpha.
    auto channel = [a](uint32_t v) { return std::min<uint32_t>((v * 255 + a / 2) / a, 255); };
    c = MakeArgb(a, channel(ArgbR(c)), channel(ArgbG(c)), channel(ArgbB(c)));
  }
  _premultiplied = false;
}

} // namespace zolvatex

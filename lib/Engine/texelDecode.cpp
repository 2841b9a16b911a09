/*
 * Decodes, converts, fills and blends texture levels in memory. Single reads go from SampleTexel,
 * which clamps a coordinate to a texel, to GetPixel, which finds the texel or its 4x4 block and
 * returns 32-bit ARGB. The whole-level DXT converters walk the blocks and write 16-bit texels
 * directly, sharing the 5/6/5 helpers but not the expansion to 8 bits. Nothing is kept between
 * calls; the caller provides the buffers, and their sizes are not checked.
 */
#include "lib/Engine/texelDecode.hpp"

#include <cstring>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

constexpr const char *TexelCheckFile = "lib/txtConvert";

struct C565 {
  int32_t r, g, b;
};

C565 Split565(uint16_t c) { return {c >> 11, (c >> 5) & 0x3F, c & 0x1F}; }

// Built byte by byte, low byte first, so block data needs no alignment and reads the same on any
// host.
uint16_t Read16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The factors map full channels to exactly 255 (31 * 8424 >> 10 and 63 * 8290 >> 11); a red of 16
// gives 131.
uint32_t Expand(C565 c, uint32_t alpha) {
  return (alpha << 24) | (uint32_t((c.r * 8424) >> 10) << 16) | (uint32_t((c.g * 8290) >> 11) << 8) |
         uint32_t((c.b * 8424) >> 10);
}

// c0 + trunc((c1 - c0) / 3) per channel, and c1 - trunc((c1 - c0) / 3).
C565 Third(C565 a, C565 b) { return {a.r + (b.r - a.r) / 3, a.g + (b.g - a.g) / 3, a.b + (b.b - a.b) / 3}; }
// Steps back from b by the same truncated third, so swapping the endpoints swaps the results: 0
// and 31 give 10 and 21, 31 and 0 give 21 and 10.
C565 TwoThirds(C565 a, C565 b) { return {b.r - (b.r - a.r) / 3, b.g - (b.g - a.g) / 3, b.b - (b.b - a.b) / 3}; }
// The shift rounds a negative difference down, so endpoint order does not matter: 0 and 3 give 1,
// and 3 and 0 give 3 - 2 = 1. Dividing by 2 would give 2 for the latter.
C565 Mid(C565 a, C565 b) { return {a.r + ((b.r - a.r) >> 1), a.g + ((b.g - a.g) >> 1), a.b + ((b.b - a.b) >> 1)}; }

// The four colours of a colour block, with the alpha of each (0 or 1).
void BlockColors(const uint8_t *block, bool allowAlpha, C565 colors[4], bool opaque[4]) {
  uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  C565 a = Split565(c0), b = Split565(c1);
  for (int i = 0; i < 4; ++i) opaque[i] = true;
  // The order of the raw endpoints selects the mode. Equal endpoints also land here, so a block of
  // one colour can still have transparent texels through index 3, which the DXT1 fill in FillLevel
  // relies on.
  if (allowAlpha && c1 >= c0) {
    if (c0 == c1) {
      colors[0] = colors[1] = colors[2] = colors[3] = a;
    } else {
      colors[0] = a, colors[1] = b, colors[2] = colors[3] = Mid(a, b);
    }
    opaque[3] = false;
  } else {
    colors[0] = a, colors[1] = b, colors[2] = Third(a, b), colors[3] = TwoThirds(a, b);
  }
}

// The colours of a colour block as the 4444 conversion sees them.
void BlockColors4444(const uint8_t *block, C565 colors[4]) {
  uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  C565 a = Split565(c0), b = Split565(c1);
  // Endpoint order counts here although alpha is stored apart: c0 < c1 gives the midpoint for
  // indices 2 and 3, where BlockColors without allowAlpha gives thirds.
  if (c0 > c1) {
    colors[0] = a, colors[1] = b, colors[2] = Third(a, b), colors[3] = TwoThirds(a, b);
  } else if (c0 == c1) {
    colors[0] = colors[1] = colors[2] = colors[3] = a;
  } else {
    colors[0] = a, colors[1] = b, colors[2] = colors[3] = Mid(a, b);
  }
}

uint16_t To4444(C565 c, uint32_t alphaNibble) {
  return uint16_t((alphaNibble << 12) | ((c.r >> 1) << 8) | ((c.g >> 2) << 4) | (c.b >> 1));
}

// 3-bit alpha index of texel i (0..15) of an interpolated alpha block.
int AlphaIndex(const uint8_t *alpha, int i) {
  // Two endpoint bytes come first, then two 24-bit groups of eight indices each. Texel 9 reads
  // bytes 5 to 7 and shifts by 3 * (9 & 7) = 3.
  const uint8_t *bits = alpha + 2 + (i >= 8 ? 3 : 0);
  uint32_t group = uint32_t(bits[0]) | (uint32_t(bits[1]) << 8) | (uint32_t(bits[2]) << 16);
  return int((group >> (3 * (i & 7))) & 7);
}

// Shared loop for 16-byte blocks, alpha in the first 8 bytes and colour in the last 8. alphaOf
// must fill all 16 values with 0..15 in row order, since the array starts uninitialised.
template <class AlphaNibble>
void ConvertToARGB4444(uint16_t *dst, const uint8_t *blocks, int width, int height, AlphaNibble alphaOf) {
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const uint8_t *block = blocks + 16 * (size_t(by) * bw + bx);
      C565 colors[4];
      BlockColors4444(block + 8, colors);
      uint32_t indices = Read32(block + 12);
      uint32_t alpha[16];
      alphaOf(block, alpha);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          int px = bx * 4 + x, py = by * 4 + y;
          // Edge blocks carry texels beyond the level: width 6 needs two blocks per row, and px 6
          // and 7 are skipped. Writing them would spill into the next row or past dst.
          if (px >= width || py >= height) continue;
          int i = 4 * y + x;
          dst[size_t(py) * width + px] = To4444(colors[(indices >> (2 * i)) & 3], alpha[i]);
        }
    }
}

} // namespace

uint32_t ExpandRGB565(uint16_t c) { return Expand(Split565(c), 255); }

void DxtInterpolatedAlpha(uint8_t a0, uint8_t a1, uint8_t out[8]) {
  out[0] = a0, out[1] = a1;
  // For a0 > a1 six values are interpolated, with + 3 rounding to nearest: 255 and 0 give out[2] =
  // (6 * 255 + 3) / 7 = 219.
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) out[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
  } else {
    // Otherwise, equal endpoints included, four values are interpolated and the last two are
    // fixed, so alpha 0 and 255 are available whatever the endpoints.
    for (int i = 1; i <= 4; ++i) out[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
    out[6] = 0, out[7] = 255;
  }
}

uint32_t DecodeDXT1Block(const uint8_t *block, int x, int y, bool allowAlpha) {
  C565 colors[4];
  bool opaque[4];
  BlockColors(block, allowAlpha, colors, opaque);
  // Two bits per texel, the first in the lowest bits: (1, 2) is texel 9 and takes bits 18 and 19.
  int index = int((Read32(block + 4) >> (2 * (4 * y + x))) & 3);
  return Expand(colors[index], opaque[index] ? 255 : 0);
}

// x and y are not checked here; SampleTexel clamps them first. Offsets come from _w alone, so
// _pitch has no effect on reads.
uint32_t GetPixel(const PacLevelMem &mip, const void *mem, int x, int y) {
  const uint8_t *bytes = static_cast<const uint8_t *>(mem);
  const size_t texel = size_t(y) * mip._w + x;
  switch (mip._dFormat) {
  case PacP8: FailedCheck(TexelCheckFile, 187, "Unsupported format palette 8"); return 0;
  case PacAI88: {
    uint16_t v = Read16(bytes + 2 * texel);
    uint32_t i = v & 0xFF;
    return (uint32_t(v >> 8) << 24) | (i << 16) | (i << 8) | i;
  }
  case PacRGB565: {
    uint16_t v = Read16(bytes + 2 * texel);
    // The low bits stay zero, so a full 31 reads as 248, where ExpandRGB565 gives 255.
    return 0xFF000000u | (uint32_t(v >> 11) << 19) | (uint32_t((v >> 5) & 0x3F) << 10) | (uint32_t(v & 0x1F) << 3);
  }
  case PacARGB1555: {
    uint16_t v = Read16(bytes + 2 * texel);
    return ((v & 0x8000) ? 0xFF000000u : 0) | (uint32_t((v >> 10) & 0x1F) << 19) | (uint32_t((v >> 5) & 0x1F) << 11) |
           (uint32_t(v & 0x1F) << 3);
  }
  case PacARGB4444: {
    uint16_t v = Read16(bytes + 2 * texel);
    // Multiplying by 17 repeats the nibble in both halves of the byte: 10 becomes 0xAA and 15
    // becomes 255.
    return (uint32_t(v >> 12) * 17 << 24) | (uint32_t((v >> 8) & 15) * 17 << 16) | (uint32_t((v >> 4) & 15) * 17 << 8) |
           uint32_t(v & 15) * 17;
  }
  case PacARGB8888: return Read32(bytes + 4 * texel);
  case PacDXT1: {
    const uint8_t *block = bytes + 8 * (size_t(mip._w / 4) * (y / 4) + x / 4);
    return DecodeDXT1Block(block, x & 3, y & 3, true);
  }
  case PacDXT2:
  case PacDXT3:
  case PacDXT4:
  case PacDXT5: {
    const uint8_t *block = bytes + 16 * (size_t(mip._w / 4) * (y / 4) + x / 4);
    // The mask removes the decoder's constant 255 to make room for the alpha from the first 8
    // bytes.
    uint32_t color = DecodeDXT1Block(block + 8, x & 3, y & 3, false) & 0xFFFFFF;
    int i = 4 * (y & 3) + (x & 3);
    uint32_t alpha;
    // Depends on DXT2 and DXT3 preceding DXT4 and DXT5 in the enum. These two store 16 alpha bits
    // per row: (2, 1) reads the word at block + 2 and shifts by 8.
    if (mip._dFormat <= PacDXT3) {
      alpha = ((Read16(block + 2 * (y & 3)) >> (4 * (x & 3))) & 15) * 17;
    } else {
      uint8_t values[8];
      DxtInterpolatedAlpha(block[0], block[1], values);
      alpha = values[AlphaIndex(block, i)];
    }
    return (alpha << 24) | color;
  }
  default: FailedCheck(TexelCheckFile, 236, "Bad texture format in GetPixel"); return 0;
  }
}

uint32_t SampleTexel(const PacLevelMem &mip, const void *mem, float u, float v) {
  // Texel centres lie half a texel in, hence the - 0.5: with _w 4, u = 0.3 gives 0.7 and picks
  // texel 1. At u = 1 the 3.5 may round to 4, which the clamp brings back to 3.
  int x = RoundToInt(mip._w * u - 0.5f), y = RoundToInt(mip._h * v - 0.5f);
  if (x > mip._w - 1) x = mip._w - 1;
  if (x < 0) x = 0;
  if (y > mip._h - 1) y = mip._h - 1;
  if (y < 0) y = 0;
  return GetPixel(mip, mem, x, y);
}

void ConvertDXT1ToARGB1555(uint16_t *dst, const uint8_t *blocks, int width, int height) {
  const int bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const uint8_t *block = blocks + 8 * (size_t(by) * bw + bx);
      uint16_t c0 = Read16(block), c1 = Read16(block + 2);
      C565 a = Split565(c0), b = Split565(c1), colors[4];
      uint16_t alpha[4] = {0x8000, 0x8000, 0x8000, 0x8000};
      if (c0 > c1) {
        colors[0] = a, colors[1] = b, colors[2] = Third(a, b), colors[3] = TwoThirds(a, b);
      } else if (c0 == c1) {
        colors[0] = colors[1] = colors[2] = colors[3] = a;
        alpha[3] = 0;
      } else {
        colors[0] = a, colors[1] = b, colors[2] = colors[3] = Mid(a, b);
        alpha[3] = 0;
      }
      // Packing the four colours once per block leaves one lookup per texel. Green drops its
      // lowest bit; a transparent index 3 keeps its colour bits.
      uint16_t packed[4];
      for (int k = 0; k < 4; ++k)
        packed[k] = uint16_t(alpha[k] | (colors[k].r << 10) | ((colors[k].g >> 1) << 5) | colors[k].b);
      uint32_t indices = Read32(block + 4);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          int px = bx * 4 + x, py = by * 4 + y;
          if (px >= width || py >= height) continue;
          dst[size_t(py) * width + px] = packed[(indices >> (2 * (4 * y + x))) & 3];
        }
    }
}

void ConvertDXT3ToARGB4444(uint16_t *dst, const uint8_t *blocks, int width, int height) {
  ConvertToARGB4444(dst, blocks, width, height, [](const uint8_t *block, uint32_t (&alpha)[16]) {
    for (int i = 0; i < 16; ++i) alpha[i] = uint32_t((Read16(block + 2 * (i / 4)) >> (4 * (i & 3))) & 15);
  });
}

void ConvertDXT5ToARGB4444(uint16_t *dst, const uint8_t *blocks, int width, int height) {
  ConvertToARGB4444(dst, blocks, width, height, [](const uint8_t *block, uint32_t (&alpha)[16]) {
    uint8_t values[8];
    DxtInterpolatedAlpha(block[0], block[1], values);
    // Interpolation runs at 8 bits and only the result is cut to four: 219 becomes 13.
    for (int i = 0; i < 16; ++i) alpha[i] = uint32_t(values[AlphaIndex(block, i)] >> 4);
  });
}

uint16_t ConvertARGB8888To16(uint32_t color, int32_t format) {
  uint32_t a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (format) {
  // The grey weights add up to 4, so white stays at 255 and cannot spill into the alpha byte.
  case PacAI88: return uint16_t((a << 8) | ((r + 2 * g + b) / 4));
  case PacRGB565: return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  // Alpha keeps only its top bit: 128 and above is opaque.
  case PacARGB1555: return uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  case PacARGB4444: return uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
  default: FailedCheck(TexelCheckFile, 412, "Unknown format"); return 0;
  }
}

namespace {

// DXT1 index words by the colour's top 4 alpha bits: more texels take the
// transparent index 3 as alpha falls (rows 0-1, rows 2-3).
const uint16_t Dxt1Coverage[16][2] = {
    {0xFFFF, 0xFFFF}, {0x3FFF, 0xFFFF}, {0x3FFF, 0xF3FF}, {0x33FF, 0xF3FF}, {0x33FF, 0x33FF}, {0x33FF, 0x33FF},
    {0x33CC, 0x33CC}, {0x33CC, 0x33CC}, {0x33CC, 0x33CC}, {0x33CC, 0x33CC}, {0x3300, 0x3300}, {0x3300, 0x3300},
    {0x3300, 0x3300}, {0x3300, 0x3300}, {0x0000, 0x0000}, {0x0000, 0x0000}};

} // namespace

bool FillLevel(void *mem, const PacLevelMem &mip, uint32_t argb) {
  uint8_t *base = static_cast<uint8_t *>(mem);
  switch (mip._dFormat) {
  case PacAI88:
  case PacRGB565:
  case PacARGB1555:
  case PacARGB4444: {
    const uint16_t v = ConvertARGB8888To16(argb, mip._dFormat);
    const int32_t pitch = mip._pitch > 0 ? mip._pitch : 2 * mip._w;
    for (int y = 0; y < mip._h; ++y)
      for (int x = 0; x < mip._w; ++x) std::memcpy(base + size_t(y) * pitch + 2 * size_t(x), &v, 2);
    return true;
  }
  case PacARGB8888: {
    const int32_t pitch = mip._pitch > 0 ? mip._pitch : 4 * mip._w;
    for (int y = 0; y < mip._h; ++y)
      for (int x = 0; x < mip._w; ++x) std::memcpy(base + size_t(y) * pitch + 4 * size_t(x), &argb, 4);
    return true;
  }
  case PacDXT1: {
    const uint16_t c = ConvertARGB8888To16(argb, PacRGB565);
    // Both endpoints get the same colour, which makes index 3 transparent, and the coverage words
    // place that index. Alpha 128 picks entry 8, 0x33CC: texels 1 and 3 of one row and 0 and 2 of
    // the next are clear, a checkerboard.
    const uint16_t *cover = Dxt1Coverage[argb >> 28];
    const uint8_t block[8] = {uint8_t(c),        uint8_t(c >> 8),        uint8_t(c),        uint8_t(c >> 8),
                              uint8_t(cover[0]), uint8_t(cover[0] >> 8), uint8_t(cover[1]), uint8_t(cover[1] >> 8)};
    // A positive _pitch counts bytes per texel row, so a block row is four of them. Packed, width
    // 8 gives 16 bytes, two blocks.
    const int32_t rowBytes = mip._pitch > 0 ? 4 * mip._pitch : 2 * mip._w; // one row of blocks
    for (int by = 0; by < (mip._h + 3) / 4; ++by)
      for (int bx = 0; bx < (mip._w + 3) / 4; ++bx) std::memcpy(base + size_t(by) * rowBytes + 8 * size_t(bx), block, 8);
    return true;
  }
  default: FailedCheck(TexelCheckFile, 455, "Unsupported fill format"); return false;
  }
}

// Sizes are not compared, so second needs at least as many texels as first. dst may be one of the
// inputs, because each texel is read before it is written.
bool InterpolateLevels(void *dst, const void *first, const PacLevelMem &firstMip, const void *second,
                       const PacLevelMem &secondMip, float f) {
  if (firstMip._dFormat != secondMip._dFormat) {
    FailedCheck(TexelCheckFile, 481, "Interpolated surface format does not match.");
    return false;
  }
  const bool is565 = firstMip._dFormat == PacRGB565;
  if (!is565 && firstMip._dFormat != PacARGB1555) {
    FailedCheck(TexelCheckFile, 486, "Unsupported interpolation format.");
    return false;
  }
  int b = RoundToInt(256.0f * f - 0.5f);
  // Keeps 255 - b from going negative: f = 1 gives 255.5 before rounding.
  b = b < 0 ? 0 : b > 255 ? 255 : b;
  const uint16_t *p = static_cast<const uint16_t *>(first), *q = static_cast<const uint16_t *>(second);
  uint16_t *out = static_cast<uint16_t *>(dst);
  // The weights sum to 255 but the shift divides by 256; + 128 makes up for that at these channel
  // widths, so two inputs of 63 give (63 * 255 + 128) >> 8 = 63.
  auto mix = [b](uint32_t c1, uint32_t c2) { return (c1 * uint32_t(255 - b) + c2 * uint32_t(b) + 128) >> 8; };
  for (size_t i = 0; i < size_t(firstMip._w) * firstMip._h; ++i) {
    const uint32_t u = p[i], v = q[i];
    if (is565) {
      out[i] = uint16_t((mix(u >> 11, v >> 11) << 11) | (mix((u >> 5) & 63, (v >> 5) & 63) << 5) | mix(u & 31, v & 31));
    } else {
      // Alpha is not blended: ARGB1555 results are opaque whatever the inputs held.
      out[i] = uint16_t(0x8000 | (mix((u >> 10) & 31, (v >> 10) & 31) << 10) | (mix((u >> 5) & 31, (v >> 5) & 31) << 5) |
                        mix(u & 31, v & 31));
    }
  }
  return true;
}

// Picture operations of the conversion pipeline: halving filters, mipmap
// filters, channel swizzle, maximum colour and the linear average colour.
#include <algorithm>
#include <cmath>
#include <vector>

#include <emmintrin.h>

#include "El/Math/perlinNoise.hpp"
#include "Es/Framework/appFrame.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/pictureOps.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

// Both directions of the gamma curve as tables, so the pixel loops need no pow. lin has one entry
// per channel value; inv has 2041, because 65280 / 32 is 2040 and both ends are included.
struct GammaTables {
  std::array<int32_t, 256> lin;
  std::array<int32_t, 2041> inv;
  GammaTables() {
    for (int i = 0; i < 256; ++i) {
      // One power curve covers the whole range, without a separate straight piece near black, so
      // lin[0] is 54 and not 0; lin[255] is 65280.
      double v = std::pow((i / 255.0 + 0.055) / 1.055, 2.4) * 255.0 * 256.0;
      lin[i] = int32_t(std::clamp(std::floor(v + 0.5), 0.0, 65280.0));
    }
    for (int j = 0; j <= 2040; ++j) {
      double v = 255.0 * (1.055 * std::pow(j / 2040.0, 1.0 / 2.4) - 0.055);
      // The clamp matters at the dark end, where the formula goes negative: j = 0 gives about -14,
      // which is stored as 0.
      inv[j] = int32_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
    }
  }
};

const GammaTables &Gamma() {
  // Built on the first call and shared from then on; C++ makes the initialisation of a local
  // static safe between threads.
  static const GammaTables tables;
  return tables;
}

// inv[] of a value in lin units (0..65280), by the table's 1/32 steps.
uint32_t FromLinear(int64_t linValue) {
  // Adding half a step rounds to the nearest entry: 65280 gives (65280 + 16) >> 5 = 2040, the last
  // one. The clamp catches means beyond the table, which AverageColourLinear can produce.
  int64_t index = (linValue + 16) >> 5;
  return uint32_t(Gamma().inv[size_t(std::clamp<int64_t>(index, 0, 2040))]);
}

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

} // namespace

int32_t GammaToLinear(uint32_t c) { return Gamma().lin[c & 0xFF]; }
uint32_t LinearToGamma(int64_t linValue) { return FromLinear(linValue); }

// Gives a picture that has a size but no pixels; negative sides become 0.
void Picture::SetEmpty(int32_t width, int32_t height) {
  *this = Picture();
  _width = std::max(width, 0);
  _height = std::max(height, 0);
}

// The three halvings share the walk over 2x2 blocks; `combine` gets the four
// pixels and returns the output pixel.
template <class Combine>
static bool HalveWith(Picture &picture, std::vector<uint32_t> &pixels, int32_t &width, int32_t &height,
                      Combine combine) {
  // pixels, width and height are references to the picture's own members, so this call has to come
  // before they are looked at.
  picture.MakePixels();
  // False means that the size is unchanged. Odd sides and sides of 1 are refused, so 8x1 cannot be
  // halved; callers that loop must stop on it.
  if (pixels.empty() || (width & 1) || (height & 1) || width < 2 || height < 2) return false;
  int32_t w = width / 2, h = height / 2;
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t *row0 = pixels.data() + size_t(2 * y) * size_t(width);
    const uint32_t *row1 = row0 + width;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t q[4] = {row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]};
      out[size_t(y) * size_t(w) + size_t(x)] = combine(q);
    }
  }
  // The members change only after the whole result is ready, and size and pixels change together.
  pixels.swap(out);
  width = w;
  height = h;
  return true;
}

// Plain mean of each channel, alpha included, with halves rounded up: 10, 10, 11 and 11 sum to 42,
// and (42 + 2) >> 2 is 11.
bool Picture::HalveBox() {
  bool done = HalveWith(*this, _pixels, _width, _height, [](const uint32_t q[4]) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      uint32_t sum = Channel(q[0], shift) + Channel(q[1], shift) + Channel(q[2], shift) + Channel(q[3], shift);
      out |= ((sum + 2) >> 2) << shift;
    }
    return out;
  });
  // Called only when the pixels have been replaced, not when the halving was refused.
  if (done) FreeIndices();
  return done;
}

// Weights colours by alpha, so transparent pixels do not bleed into visible ones. One pixel with
// red 200 and alpha 255 beside three black ones of alpha 0 gives red 200 and alpha 64; the plain
// mean would give red 50.
bool Picture::HalveAlphaWeighted() {
  bool done = HalveWith(*this, _pixels, _width, _height, [](const uint32_t q[4]) {
    uint32_t sumA = ArgbA(q[0]) + ArgbA(q[1]) + ArgbA(q[2]) + ArgbA(q[3]);
    uint32_t out = ((sumA + 2) >> 2) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      uint32_t c;
      // With a sum of 0 the weighted mean would divide by zero, so the plain mean keeps the
      // colours of invisible pixels. 1020 is four times 255, where the weights are equal and the
      // plain mean gives the same result.
      if (sumA == 0 || sumA == 1020) {
        c = (Channel(q[0], shift) + Channel(q[1], shift) + Channel(q[2], shift) + Channel(q[3], shift) + 2) >> 2;
      } else {
        uint32_t weighted = 0;
        for (int i = 0; i < 4; ++i) weighted += ArgbA(q[i]) * Channel(q[i], shift);
        c = (weighted + sumA / 2) / sumA;
      }
      out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
  });
  if (done) FreeIndices();
  return done;
}

// Averages light instead of stored values. Two black and two white opaque pixels have a linear
// mean of 32667, which is entry 1021 of the inverse table and gives 188, where HalveBox gives 128.
// Alpha is not light and is averaged as it is.
bool Picture::HalveGamma() {
  const auto &lin = Gamma().lin;
  bool done = HalveWith(*this, _pixels, _width, _height, [&lin](const uint32_t q[4]) {
    uint32_t sumA = ArgbA(q[0]) + ArgbA(q[1]) + ArgbA(q[2]) + ArgbA(q[3]);
    uint32_t out = ((sumA + 2) >> 2) << 24;
    if (sumA == 0 || sumA == 1020) {
      // Equal weights: the plain mean of the four linear values, which stays
      // inside the inverse table (4 x 65280 + 2 >> 2 >> 5 is 2040 at most).
      const auto &inv = Gamma().inv;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t sum = lin[Channel(q[0], shift)] + lin[Channel(q[1], shift)] + lin[Channel(q[2], shift)] +
                            lin[Channel(q[3], shift)];
        out |= uint32_t(inv[size_t((((sum + 2) >> 2) + 16) >> 5)]) << shift;
      }
      return out;
    }
    // Mixed alpha: the linear values are weighted by alpha as in HalveAlphaWeighted, in 64 bits.
    for (int shift = 0; shift < 24; shift += 8) {
      int64_t mean;
      if (sumA != 0 && sumA != 1020) {
        int64_t weighted = 0;
        for (int i = 0; i < 4; ++i) weighted += int64_t(ArgbA(q[i])) * lin[Channel(q[i], shift)];
        mean = (weighted + sumA / 2) / sumA;
      } else {
        int64_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += lin[Channel(q[i], shift)];
        mean = (sum + 2) >> 2;
      }
      out |= FromLinear(mean) << shift;
    }
    return out;
  });
  if (done) FreeIndices();
  return done;
}

// The dynamic range hint goes before the mipmap filter, so a normal map with both set is halved by
// HalveGamma. The result is false when the sides cannot be halved.
bool Picture::Halve(const TextureHints &hints) {
  if (hints._enableDynRange) return HalveGamma();
  if (hints._mipmapFilter == MipmapFilter::NormalizeNormalMapAlpha ||
      hints._mipmapFilter == MipmapFilter::NormalizeNormalMapNoise)
    return HalveAlphaWeighted();
  return HalveBox();
}

// Doubles the larger side until it reaches 128 and counts the steps: 64 takes one and gives 0.8, 8
// takes four and gives 0.5, 1 takes seven and gives 0. A 64x1 level therefore fades like a 64x64
// one.
float MipmapFadeFactor(int32_t width, int32_t height) {
  static const float table[] = {1.0f, 0.8f, 0.75f, 0.67f, 0.5f, 0.25f, 0.125f, 0.0f};
  int64_t s = std::max(width, height);
  size_t step = 0;
  while (s < 128 && step < 7) {
    // A side of 0 is treated as 1, and the step limit keeps the index inside the table.
    s = std::max<int64_t>(s, 1) * 2;
    ++step;
  }
  return table[step];
}

// Expects the pixels to be present, which ApplyMipmapFilter sees to. A factor of 1 only restores
// unit length; a factor of 0 turns every normal into (0, 0, 1), stored as 128, 128, 255.
void NormalizeNormals(Picture &picture, float factor) {
  uint32_t *p = picture.Pixels();
  for (size_t i = 0, n = picture.PixelCount(); i < n; ++i) {
    uint32_t c = p[i];
    float x = factor * (float(ArgbR(c)) / 127.5f - 1.0f);
    float y = factor * (float(ArgbG(c)) / 127.5f - 1.0f);
    float z = (1.0f - factor) + factor * (float(ArgbB(c)) / 127.5f - 1.0f);
    float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a NaN length is skipped as well as 0; the pixel then keeps
    // its value.
    if (!(length > 0.0f)) continue;
    auto store = [length](float v) {
      float s = (v / length + 1.0f) * 127.5f;
      return uint32_t(std::clamp(std::floor(s + 0.5f), 0.0f, 255.0f));
    };
    p[i] = MakeArgb(ArgbA(c), store(x), store(y), store(z));
  }
}

// Works in two passes, because the equalisation needs the counts of all the new alpha values
// before it can change one. Colours are left alone.
void AlphaNoise(Picture &picture, float alphaWeight, float noiseWeight) {
  int32_t w = picture.Width(), h = picture.Height();
  size_t n = picture.PixelCount();
  if (n == 0) return;
  uint32_t *p = picture.Pixels();
  std::array<uint32_t, 256> counts{};
  for (int32_t j = 0; j < h; ++j) {
    for (int32_t i = 0; i < w; ++i) {
      uint32_t &c = p[size_t(j) * size_t(w) + size_t(i)];
      // The position is relative to the picture's size, so the middle column samples 250 at any
      // width and the levels of one texture share the same pattern.
      float noise = ImprovedNoise::Noise(500.0f * float(i) / float(w), 500.0f * float(j) / float(h), 0.0f);
      float a = 255.0f * ((noise * 0.5f + 0.5f) * noiseWeight + float(ArgbA(c)) / 255.0f * alphaWeight);
      // The clamp also keeps alpha a valid index into counts.
      uint32_t alpha = uint32_t(std::clamp(a, 0.0f, 255.0f));
      c = (c & 0x00FFFFFF) | (alpha << 24);
      ++counts[alpha];
    }
  }
  // Equalise the alpha histogram.
  std::array<uint32_t, 256> conversion{};
  uint64_t below = 0;
  for (int v = 0; v < 256; ++v) {
    below += counts[size_t(v)];
    // Maps a value to the share of pixels at or below it, rounded to the nearest of 0..255. For
    // alphas 10, 10, 20 and 30 the results are 128, 128, 191 and 255. Equal alphas all become 255.
    conversion[size_t(v)] = uint32_t((255 * below * 2 + n) / (2 * n));
  }
  for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0x00FFFFFF) | (conversion[p[i] >> 24] << 24);
}

void Picture::ApplyMipmapFilter(int32_t level, const TextureHints &hints) {
  (void)level; // the filters depend on the level's size only
  // The filters below work on the pixels directly, so these must exist first.
  MakePixels();
  float fade = MipmapFadeFactor(_width, _height);
  switch (hints._mipmapFilter) {
  case MipmapFilter::Default: break;
  case MipmapFilter::FadeOut: {
    // The factor as 16-bit fixed point: 0.8 becomes 52429. Full strength leaves the level
    // untouched.
    int64_t k = int64_t(std::floor(double(fade) * 65536.0 + 0.5));
    if (k == 65536) break;
    // Pulls all four channels, alpha too, toward the middle value 128: at 0.8 a value of 255
    // becomes 229, and 128 stays 128. At 0 the whole level is 128.
    for (uint32_t &c : _pixels) {
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t((k * Channel(c, shift) + (65536 - k) * 128) >> 16) << shift;
      c = out;
    }
    break;
  }
  case MipmapFilter::NormalizeNormalMap:
  case MipmapFilter::NormalizeNormalMapAlpha: NormalizeNormals(*this, 1.0f); break;
  case MipmapFilter::NormalizeNormalMapFade: NormalizeNormals(*this, fade); break;
  // The weights are 128/255 and 127/255, about half each, and add up to 1.
  case MipmapFilter::AlphaNoise: AlphaNoise(*this, 0.5019608f, 0.49803922f); break;
  case MipmapFilter::NormalizeNormalMapNoise:
    // Alpha is replaced entirely by noise, as its old value has weight 0; the normals are not
    // affected by the second step.
    NormalizeNormals(*this, 1.0f);
    AlphaNoise(*this, 0.0f, 1.0f);
    break;
  default: LogDebugLine("Unknown mipmap filter"); break;
  }
}

// codes lists the sources of alpha, red, green and blue in that order: 0 to 3 copy one of these
// channels, 4 to 7 take its inverse, other values give 255. With {5, 1, 2, 3} alpha becomes 255
// minus red.
void Picture::ApplySwizzle(const std::array<int32_t, 4> &codes) {
  // The identity returns before MakePixels, so it costs no pixel plane.
  if (codes[0] == 0 && codes[1] == 1 && codes[2] == 2 && codes[3] == 3) return;
  MakePixels();
  static const int shifts[4] = {24, 16, 8, 0};
  for (uint32_t &c : _pixels) {
    // Collected apart from c, since later channels still need the old values.
    uint32_t out = 0;
    for (int ch = 0; ch < 4; ++ch) {
      int32_t code = codes[size_t(ch)];
      uint32_t v;
      if (code >= 0 && code <= 3) v = Channel(c, shifts[code]);
      else if (code >= 4 && code <= 7) v = 255 - Channel(c, shifts[code - 4]);
      else v = 255;
      out |= v << shifts[ch];
    }
    c = out;
  }
}

// Multiplies the maximum colour into the pixels and then sets it to white, so a second call
// changes nothing. With a maximum of 128 a value of 200 becomes (25600 + 127) / 255 = 100.
void Picture::ApplyMaximumColour() {
  uint32_t m = _maximumColour;
  if ((m & 0x00FFFFFF) == 0x00FFFFFF) return;
  MakePixels();
  uint32_t mr = ArgbR(m), mg = ArgbG(m), mb = ArgbB(m);
  for (uint32_t &c : _pixels) {
    c = MakeArgb(ArgbA(c), (ArgbR(c) * mr + 127) / 255, (ArgbG(c) * mg + 127) / 255, (ArgbB(c) * mb + 127) / 255);
  }
  // Only the colour part is reset; the alpha byte of the maximum colour is kept.
  _maximumColour = m | 0x00FFFFFF;
}

// Averages the colours in linear light, weighted by alpha, and stores the result as well as
// returning it.
uint32_t Picture::AverageColourLinear() {
  MakePixels();
  const auto &lin = Gamma().lin;
  uint64_t sumA = 0;
  uint64_t sum[3] = {0, 0, 0};
  for (uint32_t c : _pixels) {
    uint32_t a = ArgbA(c);
    sumA += a;
    // An opaque pixel keeps its values: 255 / 255 is exactly 1 in floats.
    if (_premultiplied || a == 255) {
      sum[0] += uint64_t(lin[ArgbR(c)]);
      sum[1] += uint64_t(lin[ArgbG(c)]);
      sum[2] += uint64_t(lin[ArgbB(c)]);
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      uint32_t v = Channel(c, 16 - 8 * k);
      // A straight colour is scaled by its alpha before the table lookup, as if it were
      // premultiplied, and the fraction is cut off: 200 at alpha 128 becomes 100.
      v = uint32_t(float(a) / 255.0f * float(v));
      sum[k] += uint64_t(lin[std::min<uint32_t>(v, 255)]);
    }
  }
  // Also guards the divisions below: a fully transparent or empty picture averages to 0.
  if (sumA == 0 || _pixels.empty()) {
    _averageColour = 0;
    return 0;
  }
  uint32_t a = uint32_t(std::min<uint64_t>((sumA + _pixels.size() / 2) / _pixels.size(), 255));
  uint32_t rgb[3];
  // Dividing by the alpha sum instead of the pixel count takes the coverage out again. One opaque
  // white pixel gives 65280 x 255 / 255, so 255, and adding transparent pixels of small linear
  // value hardly changes that.
  for (int k = 0; k < 3; ++k) rgb[k] = FromLinear(int64_t((sum[k] * 255 + sumA / 2) / sumA));
  _averageColour = MakeArgb(a, rgb[0], rgb[1], rgb[2]);
  return _averageColour;
}

// Logs a line when a colour picture varies but stays below 64 in red, green and blue, thus using a
// quarter of the range. A flat picture is not reported, and alpha plays no part.
void Picture::WarnPrecision() const {
  if (_pixels.empty()) return;
  // The smallest and largest value of each byte over all pixels, four
  // pixels at a time; the last group is filled up with the first pixel,
  // which is among them anyway.
  const uint32_t *px = _pixels.data();
  const size_t count = _pixels.size();
  __m128i low = _mm_set1_epi32(int32_t(px[0])), high = low;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + i));
    low = _mm_min_epu8(low, v);
    high = _mm_max_epu8(high, v);
  }
  uint32_t rest[4] = {px[0], px[0], px[0], px[0]};
  // Takes the up to three pixels left over; with none left the group holds the first pixel four
  // times and changes nothing.
  for (size_t k = 0; i + k < count; ++k) rest[k] = px[i + k];
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rest));
  low = _mm_min_epu8(low, v);
  high = _mm_max_epu8(high, v);
  // Folds the four pixels into one: the first shuffle swaps the two halves, the second swaps
  // neighbouring pixels, after which the lowest 32 bits hold the result for each byte.
  low = _mm_min_epu8(low, _mm_shuffle_epi32(low, 0x4E));
  low = _mm_min_epu8(low, _mm_shuffle_epi32(low, 0xB1));
  high = _mm_max_epu8(high, _mm_shuffle_epi32(high, 0x4E));
  high = _mm_max_epu8(high, _mm_shuffle_epi32(high, 0xB1));
  const uint32_t lowBytes = uint32_t(_mm_cvtsi128_si32(low)), highBytes = uint32_t(_mm_cvtsi128_si32(high));
  uint32_t lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = Channel(lowBytes, 16 - 8 * k);
    hi[k] = Channel(highBytes, 16 - 8 * k);
  }
  bool varies = lo[0] != hi[0] || lo[1] != hi[1] || lo[2] != hi[2];
  if (varies && hi[0] < 64 && hi[1] < 64 && hi[2] < 64)
    LogDebugLine("Bit precision not used effectively. Max is %d,%d,%d of 255,255,255", int(hi[0]), int(hi[1]),
                 int(hi[2]));
}

} // namespace zolvatex

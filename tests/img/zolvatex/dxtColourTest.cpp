#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/pixelFormats.hpp"

using namespace zolvatex;

namespace {

struct Block {
  uint16_t c0, c1;
  uint32_t indices;
};
Block Parse(const uint8_t out[8]) {
  Block b;
  b.c0 = uint16_t(out[0] | out[1] << 8);
  b.c1 = uint16_t(out[2] | out[3] << 8);
  b.indices = uint32_t(out[4]) | uint32_t(out[5]) << 8 | uint32_t(out[6]) << 16 | uint32_t(out[7]) << 24;
  return b;
}
uint32_t Index(const Block &b, int i) { return (b.indices >> (2 * i)) & 3; }

void Counted(const uint32_t px[16], bool fullColour, bool counted[16]) {
  for (int i = 0; i < 16; ++i) counted[i] = fullColour || ArgbA(px[i]) >= 128;
}

// Kinds of random blocks: free noise, few colours, gradients, and alpha
// around the transparency threshold.
void RandomBlock(std::mt19937 &rng, int kind, uint32_t px[16]) {
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFF);
  switch (kind % 4) {
  case 0:
    for (int i = 0; i < 16; ++i) px[i] = any(rng) | 0xFF000000;
    break;
  case 1: {
    uint32_t pal[3] = {any(rng) | 0xFF000000, any(rng) | 0xFF000000, any(rng) | 0xFF000000};
    for (int i = 0; i < 16; ++i) px[i] = pal[any(rng) % 3];
    break;
  }
  case 2: {
    uint32_t base = any(rng);
    int step = int(any(rng) % 9) - 4;
    for (int i = 0; i < 16; ++i) {
      int r = std::clamp(int(ArgbR(base)) + step * i, 0, 255);
      int g = std::clamp(int(ArgbG(base)) + step * i / 2, 0, 255);
      int b = std::clamp(int(ArgbB(base)) - step * i, 0, 255);
      px[i] = MakeArgb(255, uint32_t(r), uint32_t(g), uint32_t(b));
    }
    break;
  }
  default:
    for (int i = 0; i < 16; ++i) px[i] = (any(rng) & 0x00FFFFFF) | (any(rng) % 2 ? 0xFF000000 : 0x20000000);
    break;
  }
}

} // namespace

TEST(DxtColourBlock, ExactSingleColourGivesEqualEndpointsAndIndexZero) {
  for (uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, Rgb565ToArgb(0x1234), Rgb565ToArgb(0xBEEF)}) {
    uint32_t px[16];
    std::fill(px, px + 16, colour);
    for (bool full : {false, true}) {
      uint8_t out[8];
      EXPECT_EQ(EncodeColourBlock(px, full, DxtMetricEye, out), 0u);
      Block b = Parse(out);
      EXPECT_EQ(b.c0, ArgbToRgb565(colour));
      EXPECT_EQ(b.c1, b.c0);
      EXPECT_EQ(b.indices, 0u);
    }
  }
}

TEST(DxtColourBlock, AlphaBelow128IsTransparentInThreeColourMode) {
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = (i % 3 == 0 ? 0x7F000000u : 0x80000000u) | (0x102030u * uint32_t(i));
  uint8_t out[8];
  EncodeColourBlock(px, false, DxtMetricEye, out);
  Block b = Parse(out);
  EXPECT_LE(b.c0, b.c1);
  for (int i = 0; i < 16; ++i) {
    if (i % 3 == 0) EXPECT_EQ(Index(b, i), 3u) << i;
    else EXPECT_NE(Index(b, i), 3u) << i;
  }
  uint32_t decoded[16];
  DecodeColourBlock(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ArgbA(decoded[i]) == 0, i % 3 == 0) << i;

  // The same pixels as the colour half of DXT5: alpha is ignored.
  EncodeColourBlock(px, true, DxtMetricEye, out);
  b = Parse(out);
  DecodeColourBlock(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ArgbA(decoded[i]), 255u) << i;
}

TEST(DxtColourBlock, AllTransparentGivesAllIndicesThree) {
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = 0x00FFFFFFu * uint32_t(i & 1) + 0x00123456;
  uint8_t out[8];
  EncodeColourBlock(px, false, DxtMetricEye, out);
  Block b = Parse(out);
  EXPECT_LE(b.c0, b.c1);
  EXPECT_EQ(b.indices, 0xFFFFFFFFu);
}

TEST(DxtColourBlock, TwoExactColoursDecodeExactly) {
  const uint32_t a = Rgb565ToArgb(0xF800), c = Rgb565ToArgb(0x07FF);
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = (i * 7) % 5 < 2 ? a : c;
  uint8_t out[8];
  EXPECT_EQ(EncodeColourBlock(px, false, DxtMetricDistance, out), 0u);
  uint32_t decoded[16];
  DecodeColourBlock(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], px[i]) << i;
}

TEST(DxtColourBlock, DistanceXYIgnoresBlue) {
  // Red and green exact in RGB565 and constant, blue all over the place:
  // under DistanceXY the block is perfect, whatever becomes of blue.
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = (Rgb565ToArgb(0x8420) & 0xFFFFFF00u) | ((97u * uint32_t(i)) & 255);
  uint8_t out[8];
  EXPECT_EQ(EncodeColourBlock(px, false, DxtMetricDistanceXY, out), 0u);
  uint32_t decoded[16];
  DecodeColourBlock(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i] & 0xFFFFFF00u, px[i] & 0xFFFFFF00u) << i;
  // Under Eye the same block has an error.
  EXPECT_GT(EncodeColourBlock(px, false, DxtMetricEye, out), 0u);
}

// The search starts from the candidate and only keeps strictly better
// endpoints, so its result is never worse; the error it reports is the
// error of the block it wrote.
TEST(DxtColourBlock, SearchNeverWorseThanCandidateOnRandomBlocks) {
  std::mt19937 rng(20240611);
  const DxtErrorMetric metrics[] = {DxtMetricEye, DxtMetricDistance, DxtMetricDistanceXY};
  int improved = 0;
  for (int n = 0; n < 10000; ++n) {
    uint32_t px[16];
    RandomBlock(rng, n, px);
    const bool full = n % 5 == 4;
    const DxtErrorMetric &m = metrics[n % 3];
    bool counted[16];
    Counted(px, full, counted);
    uint16_t k0, k1;
    dxtdetail::CandidateEndpoints(px, full, m, k0, k1);
    uint64_t candidateError = dxtdetail::BlockError(px, counted, k0, k1, m);

    uint8_t out[8];
    uint32_t err = EncodeColourBlock(px, full, m, out);
    Block b = Parse(out);
    ASSERT_EQ(dxtdetail::BlockError(px, counted, b.c0, b.c1, m), err) << n;
    ASSERT_LE(err, candidateError) << n;
    improved += err < candidateError;

    // Indices: transparent pixels take 3, the others their nearest entry.
    uint32_t pal[4];
    dxtdetail::ColourPalette(b.c0, b.c1, pal);
    for (int i = 0; i < 16; ++i) {
      if (!counted[i]) {
        ASSERT_EQ(Index(b, i), 3u);
        continue;
      }
      ASSERT_FALSE(b.c0 <= b.c1 && Index(b, i) == 3) << n;
    }
  }
  EXPECT_GT(improved, 5000);
}

namespace {

// The colour search written plainly: every endpoint pair is scored with the
// block error of its own mode, one after the other, keeping a pair only when
// strictly better. The encoder must produce the same bytes and error.
uint32_t PlainColourBlock(const uint32_t px[16], bool full, const DxtErrorMetric &m, uint8_t out[8]) {
  bool counted[16];
  Counted(px, full, counted);
  bool some = false, all = true;
  for (int i = 0; i < 16; ++i) some |= !counted[i], all &= !counted[i];
  // With every pixel transparent the first pixel alone is searched for.
  uint32_t evalPx[16];
  bool evalCounted[16];
  std::copy(px, px + 16, evalPx);
  std::copy(counted, counted + 16, evalCounted);
  if (all) {
    std::fill(evalCounted, evalCounted + 16, false);
    evalCounted[0] = true;
  }
  uint64_t best = UINT64_MAX;
  uint16_t c0 = 0, c1 = 0;
  auto tryPair = [&](uint16_t a, uint16_t b, bool four, bool three) {
    const uint16_t hi = std::max(a, b), lo = std::min(a, b);
    if (four) {
      uint64_t e = dxtdetail::BlockError(evalPx, evalCounted, hi, lo, m);
      if (e < best) best = e, c0 = hi, c1 = lo;
    }
    if (three) {
      uint64_t e = dxtdetail::BlockError(evalPx, evalCounted, lo, hi, m);
      if (e < best) best = e, c0 = lo, c1 = hi;
    }
  };
  uint16_t k0, k1;
  dxtdetail::CandidateEndpoints(px, full, m, k0, k1);
  tryPair(k0, k1, !some, some);

  if (!all) {
    // Exact colours by first appearance, then RGB565 values, each stably
    // sorted by count, largest first.
    std::vector<std::pair<uint32_t, uint32_t>> hist, list;
    auto add = [](std::vector<std::pair<uint32_t, uint32_t>> &v, uint32_t value, uint32_t count) {
      auto it = std::find_if(v.begin(), v.end(), [&](const auto &e) { return e.first == value; });
      if (it == v.end()) v.emplace_back(value, count);
      else it->second += count;
    };
    auto byCount = [](const auto &a, const auto &b) { return a.second > b.second; };
    for (int i = 0; i < 16; ++i)
      if (counted[i]) add(hist, px[i], 1);
    std::stable_sort(hist.begin(), hist.end(), byCount);
    for (const auto &e : hist) add(list, ArgbToRgb565(e.first), e.second);
    std::stable_sort(list.begin(), list.end(), byCount);
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = 0; j <= i; ++j)
        tryPair(uint16_t(list[i].first), uint16_t(list[j].first), !some, some || !full);
  }

  if (best > 0) {
    const int v0[3] = {c0 >> 11, (c0 >> 5) & 63, c0 & 31}, v1[3] = {c1 >> 11, (c1 >> 5) & 63, c1 & 31};
    const int top[3] = {31, 63, 31};
    int s0[3], s1[3];
    for (int c = 0; c < 3; ++c) {
      const int dir = v0[c] >= v1[c] ? 1 : -1;
      s0[c] = std::clamp(v0[c] + dir, 0, top[c]);
      s1[c] = std::clamp(v1[c] - dir, 0, top[c]);
    }
    for (int combo = 0; combo < 64; ++combo) {
      auto pick = [&](int bit, const int *v, const int *st, int c) { return combo & bit ? st[c] : v[c]; };
      const uint16_t a = uint16_t(pick(1, v0, s0, 0) << 11 | pick(2, v0, s0, 1) << 5 | pick(4, v0, s0, 2));
      const uint16_t b = uint16_t(pick(8, v1, s1, 0) << 11 | pick(16, v1, s1, 1) << 5 | pick(32, v1, s1, 2));
      tryPair(a, b, !some, some || !full);
    }
  }

  uint32_t pal[4];
  dxtdetail::ColourPalette(c0, c1, pal);
  const int size = c0 > c1 ? 4 : 3;
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t index = 3;
    if (counted[i]) {
      int64_t bestD = INT64_MAX;
      for (int k = 0; k < size; ++k) {
        const int64_t dr = (int64_t(ArgbR(px[i])) - ArgbR(pal[k])) * m.wR;
        const int64_t dg = (int64_t(ArgbG(px[i])) - ArgbG(pal[k])) * m.wG;
        const int64_t db = (int64_t(ArgbB(px[i])) - ArgbB(pal[k])) * m.wB;
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestD) bestD = d, index = uint32_t(k);
      }
    }
    indices |= index << (2 * i);
  }
  out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
  for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(indices >> (8 * k));
  return uint32_t(best);
}

// Blocks the random kinds miss: one colour, two colours, 16 distinct RGB565
// values (the most pairs), colours that meet in one RGB565 value, counts
// above 1, smooth ramps, and alpha at the threshold, partly and wholly
// transparent.
void StructuredBlock(std::mt19937 &rng, int kind, uint32_t px[16]) {
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFF);
  const uint32_t a = any(rng) | 0xFF000000, b = any(rng) | 0xFF000000;
  switch (kind % 8) {
  case 0: std::fill(px, px + 16, a); break;
  case 1:
    for (int i = 0; i < 16; ++i) px[i] = any(rng) % 3 ? a : b;
    break;
  case 2: // 16 distinct RGB565 values
    for (int i = 0; i < 16; ++i) px[i] = Rgb565ToArgb(uint16_t((any(rng) & 0xFFF0) | uint32_t(i)));
    break;
  case 3: // several exact colours per RGB565 value
    for (int i = 0; i < 16; ++i) px[i] = Rgb565ToArgb(uint16_t(any(rng) % 3 ? a : b)) ^ (any(rng) & 0x00010101);
    break;
  case 4: // a ramp between two colours, pixels repeated
    for (int i = 0; i < 16; ++i) {
      const uint32_t t = uint32_t(i / 3) * 51;
      px[i] = MakeArgb(255, (ArgbR(a) * (255 - t) + ArgbR(b) * t) / 255, (ArgbG(a) * (255 - t) + ArgbG(b) * t) / 255,
                       (ArgbB(a) * (255 - t) + ArgbB(b) * t) / 255);
    }
    break;
  case 5: // alpha 127 and 128 side by side
    for (int i = 0; i < 16; ++i) px[i] = ((any(rng) % 2 ? a : b) & 0x00FFFFFF) | (i % 2 ? 0x7F000000u : 0x80000000u);
    break;
  case 6: // all transparent
    for (int i = 0; i < 16; ++i) px[i] = any(rng) & 0x7FFFFFFF;
    break;
  default: // one opaque pixel among transparent ones
    for (int i = 0; i < 16; ++i) px[i] = any(rng) & 0x7FFFFFFF;
    px[any(rng) % 16] = a;
    break;
  }
}

} // namespace

// The vector and the plain code paths against the plain search on seeded
// random and structured blocks, every metric, DXT1 and full colour.
TEST(DxtColourBlock, EncoderEqualsPlainSearch) {
  const DxtErrorMetric metrics[] = {DxtMetricEye, DxtMetricDistance, DxtMetricDistanceXY};
  for (bool simd : {true, false}) {
    bool was = dxtdetail::EnableSimd(simd);
    std::mt19937 rng(9001);
    for (int n = 0; n < 6000; ++n) {
      uint32_t px[16];
      if (n % 2) RandomBlock(rng, n / 2, px);
      else StructuredBlock(rng, n / 2, px);
      const bool full = (n / 16) % 2 == 1;
      const DxtErrorMetric &m = metrics[(n / 32) % 3];
      uint8_t out[8], expected[8];
      const uint32_t err = EncodeColourBlock(px, full, m, out);
      const uint32_t expectedErr = PlainColourBlock(px, full, m, expected);
      ASSERT_EQ(err, expectedErr) << "block " << n << " simd " << simd;
      ASSERT_EQ(std::memcmp(out, expected, 8), 0) << "block " << n << " simd " << simd;
    }
    dxtdetail::EnableSimd(was);
  }
}

// Every value of every channel, beside the others at their extremes, goes
// to RGB565 as ArgbToRgb565 rounds it, with and without the vector code.
TEST(DxtColourBlock, Rgb565OfSixteenRoundsEveryChannelValueAsThePlainConversion) {
  for (bool simd : {true, false}) {
    const bool was = dxtdetail::EnableSimd(simd);
    for (int shift = 0; shift < 24; shift += 8)
      for (uint32_t other : {0x00000000u, 0xFFFFFFFFu, 0x80808080u})
        for (uint32_t first = 0; first < 256; first += 16) {
          uint32_t colours[16];
          for (uint32_t k = 0; k < 16; ++k)
            colours[k] = (other & ~(0xFFu << shift)) | ((first + k) << shift);
          uint16_t out[16];
          dxtdetail::Rgb565Of16(colours, out);
          for (int k = 0; k < 16; ++k)
            ASSERT_EQ(out[k], ArgbToRgb565(colours[k])) << std::hex << colours[k] << " simd " << simd;
        }
    dxtdetail::EnableSimd(was);
  }
}

TEST(DxtAlphaBlock, ExplicitAlphaKeepsTheHighNibble) {
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = uint32_t(i * 16 + (i & 1) * 15) << 24 | 0x123456;
  uint8_t out[8];
  EncodeExplicitAlpha(px, out);
  const uint8_t expected[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
  uint32_t decoded[16] = {};
  DecodeExplicitAlpha(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], uint32_t(i * 17) << 24) << i;
}

TEST(DxtAlphaBlock, ZeroAnd255UseEightValueModeFromTheFirstPair) {
  uint32_t px[16];
  for (int i = 0; i < 16; ++i) px[i] = i % 2 ? 0xFF000000 : 0x00000000;
  uint8_t out[8];
  EncodeInterpolatedAlpha(px, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  uint32_t decoded[16] = {};
  DecodeInterpolatedAlpha(out, decoded);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], px[i]) << i;
}

TEST(DxtAlphaBlock, OneValueUsesSixValueModeWithEqualEndpoints) {
  uint32_t px[16];
  std::fill(px, px + 16, 0x5A000000u);
  uint8_t out[8];
  EncodeInterpolatedAlpha(px, out);
  const uint8_t expected[8] = {0x5A, 0x5A, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
}

TEST(DxtAlphaBlock, PalettesOfBothModes) {
  // Eight-value mode: 7 steps between the endpoints.
  uint8_t eight[8] = {210, 70, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA}; // indices 0..7 twice
  uint32_t px[16] = {};
  DecodeInterpolatedAlpha(eight, px);
  const uint32_t e8[8] = {210, 70, 190, 170, 150, 130, 110, 90};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ArgbA(px[i]), e8[i % 8]) << i;
  // Six-value mode: 5 steps, then 0 and 255.
  uint8_t six[8] = {70, 220, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
  DecodeInterpolatedAlpha(six, px);
  const uint32_t e6[8] = {70, 220, 100, 130, 160, 190, 0, 255};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ArgbA(px[i]), e6[i % 8]) << i;
}

namespace {
// Sum of absolute alpha differences of a block against endpoints a0, a1
// with every pixel at its nearest entry.
uint32_t AlphaError(const uint32_t px[16], uint8_t a0, uint8_t a1) {
  const uint8_t ramp[8] = {a0, a1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
  uint32_t p[16] = {};
  DecodeInterpolatedAlpha(ramp, p);
  uint32_t err = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 255;
    for (int k = 0; k < 8; ++k) best = std::min(best, std::abs(int(ArgbA(p[k])) - int(ArgbA(px[i]))));
    err += uint32_t(best);
  }
  return err;
}
} // namespace

// Every pair of present values is tried in both modes, so the result is at
// least as good as (smallest, largest) in six-value mode, and exact for up
// to two values.
TEST(DxtAlphaBlock, RandomBlocksAreNoWorseThanTheirSpan) {
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    uint32_t px[16];
    const int levels = 1 + n % 6;
    uint32_t vals[6];
    for (int k = 0; k < levels; ++k) vals[k] = rng() & 255;
    for (int i = 0; i < 16; ++i) px[i] = vals[rng() % uint32_t(levels)] << 24;
    uint8_t out[8];
    EncodeInterpolatedAlpha(px, out);
    uint32_t dec[16] = {};
    DecodeInterpolatedAlpha(out, dec);
    uint32_t err = 0;
    uint8_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
      err += uint32_t(std::abs(int(ArgbA(dec[i])) - int(ArgbA(px[i]))));
      lo = std::min<uint8_t>(lo, uint8_t(ArgbA(px[i])));
      hi = std::max<uint8_t>(hi, uint8_t(ArgbA(px[i])));
    }
    ASSERT_EQ(err, AlphaError(px, out[0], out[1])) << n;
    ASSERT_LE(err, AlphaError(px, lo, hi)) << n;
    if (levels <= 2) {
      ASSERT_EQ(err, 0u) << n;
    }
  }
}

namespace {
// The alpha search written plainly, one candidate at a time: the distinct
// values largest first; for each larger a and smaller b, eight-value mode
// (a, b) then six-value mode (b, a), a candidate kept only when strictly
// better than the one before (the first candidate always), stopping at 0.
// One value alone gives (v, v).
void PlainInterpolatedAlpha(const uint32_t px[16], uint8_t out[8]) {
  std::vector<std::pair<int, int>> hist; // value, count
  for (int i = 0; i < 16; ++i) {
    const int a = int(ArgbA(px[i]));
    auto it = std::find_if(hist.begin(), hist.end(), [&](const auto &e) { return e.first == a; });
    if (it == hist.end()) hist.emplace_back(a, 1);
    else ++it->second;
  }
  std::sort(hist.begin(), hist.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
  auto palette = [](int a0, int a1, int p[8]) {
    p[0] = a0, p[1] = a1;
    if (a0 > a1) {
      for (int k = 2; k < 8; ++k) p[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
      for (int k = 2; k < 6; ++k) p[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
      p[6] = 0, p[7] = 255;
    }
  };
  auto error = [&](int a0, int a1) {
    int p[8];
    palette(a0, a1, p);
    int err = 0;
    for (const auto &[v, count] : hist) {
      int d = 256;
      for (int k = 0; k < 8; ++k) d = std::min(d, std::abs(v - p[k]));
      err += d * count;
    }
    return err;
  };
  int a0 = hist.back().first, a1 = hist.front().first;
  bool have = false;
  int best = 0;
  auto consider = [&](int x0, int x1) {
    const int e = error(x0, x1);
    if (!have || e < best) have = true, best = e, a0 = x0, a1 = x1;
  };
  for (size_t i = 0; i < hist.size() && !(have && best == 0); ++i) {
    for (size_t j = i + 1; j < hist.size(); ++j) {
      consider(hist[i].first, hist[j].first);
      if (best == 0) break;
      consider(hist[j].first, hist[i].first);
      if (best == 0) break;
    }
  }
  int p[8];
  palette(a0, a1, p);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    const int v = int(ArgbA(px[i]));
    int index = 0;
    for (int k = 1; k < 8; ++k)
      if (std::abs(v - p[k]) < std::abs(v - p[index])) index = k;
    bits |= uint64_t(index) << (3 * i);
  }
  out[0] = uint8_t(a0), out[1] = uint8_t(a1);
  for (int k = 0; k < 6; ++k) out[2 + k] = uint8_t(bits >> (8 * k));
}

// Alpha blocks of many shapes; the colour channels carry noise the alpha
// search must ignore.
void AlphaBlock(std::mt19937 &rng, int kind, uint32_t px[16]) {
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFF);
  uint32_t a[16];
  const uint32_t v = any(rng) & 255, w = any(rng) & 255;
  switch (kind % 10) {
  case 0: // free noise: up to 16 distinct values, the most pairs
    for (uint32_t &x : a) x = any(rng) & 255;
    break;
  case 1: // one value
    std::fill(a, a + 16, v);
    break;
  case 2: // two values, sometimes neighbours
    for (uint32_t &x : a) x = any(rng) % 3 ? v : (kind % 20 < 10 ? w : std::min(v + 1, 255u));
    break;
  case 3: // 0 and 255 with a few values between
    for (uint32_t &x : a) x = any(rng) % 2 ? 255 : 0;
    for (int k = int(any(rng) % 4); k > 0; --k) a[any(rng) % 16] = any(rng) & 255;
    break;
  case 4: { // a ramp of any step, clamped at the ends
    const int step = int(any(rng) % 41) - 20;
    for (int i = 0; i < 16; ++i) a[i] = uint32_t(std::clamp(int(v) + step * i, 0, 255));
    break;
  }
  case 5: { // an exact eight-value or six-value palette: error 0 with many values
    const uint32_t hi = std::max(v, w), lo = std::min(v, w);
    for (int i = 0; i < 16; ++i) {
      const uint32_t k = any(rng) % 8;
      if (kind % 20 < 10) a[i] = k == 0 ? hi : k == 1 ? lo : ((8 - k) * hi + (k - 1) * lo + 3) / 7;
      else a[i] = k == 0 ? lo : k == 1 ? hi : k < 6 ? ((6 - k) * lo + (k - 1) * hi + 2) / 5 : k == 6 ? 0 : 255;
    }
    break;
  }
  case 6: // a few values near one another: many equal errors
    for (uint32_t &x : a) x = std::min(v + any(rng) % 6, 255u);
    break;
  case 7: // values near both ends
    for (uint32_t &x : a) x = any(rng) % 2 ? any(rng) % 12 : 255 - any(rng) % 12;
    break;
  case 8: // a few distinct values with repeats
    for (uint32_t &x : a) x = (v + 37 * (any(rng) % 4)) & 255;
    break;
  default: // symmetric values around a centre: mirrored candidates tie
    for (int i = 0; i < 8; ++i) {
      const uint32_t d = any(rng) % 64;
      a[2 * i] = std::min(128 + d, 255u), a[2 * i + 1] = 128 - d;
    }
    break;
  }
  for (int i = 0; i < 16; ++i) px[i] = (a[i] << 24) | (any(rng) & 0x00FFFFFF);
}
} // namespace

// The alpha encoder, with and without the vector code, against the plain
// search on seeded random and structured blocks.
TEST(DxtAlphaBlock, EncoderEqualsPlainSearch) {
  for (bool simd : {true, false}) {
    const bool was = dxtdetail::EnableSimd(simd);
    std::mt19937 rng(31337);
    for (int n = 0; n < 8000; ++n) {
      uint32_t px[16];
      AlphaBlock(rng, n, px);
      uint8_t out[8], expected[8];
      EncodeInterpolatedAlpha(px, out);
      PlainInterpolatedAlpha(px, expected);
      ASSERT_EQ(std::memcmp(out, expected, 8), 0) << "block " << n << " simd " << simd;
    }
    dxtdetail::EnableSimd(was);
  }
}

// On several threads the rows of a level are shared out; every block must
// still come out as the block encoders make it, in its place.
TEST(DxtLevel, SeveralThreadsGiveTheBlocksOfOne) {
  const int w = 520, h = 264; // 8580 blocks: room for eight threads
  std::mt19937 rng(99);
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = ((x * 7 + y * 3) & 0xFF) << 24 | ((x + (rng() & 15)) & 0xFF) << 16 |
                              (y & 0xFF) << 8 | (rng() & 0x3F);
  for (DxtKind kind : {DxtKind::DXT1, DxtKind::DXT5}) {
    std::vector<uint8_t> expected(DxtLevelBytes(kind, w, h)), level(expected.size());
    uint8_t *out = expected.data();
    for (int by = 0; by < h; by += 4) {
      for (int bx = 0; bx < w; bx += 4) {
        uint32_t block[16];
        for (int i = 0; i < 16; ++i) block[i] = px[size_t(by + i / 4) * w + size_t(bx + i % 4)];
        if (kind == DxtKind::DXT5) EncodeInterpolatedAlpha(block, out), out += 8;
        EncodeColourBlock(block, kind != DxtKind::DXT1, DxtMetricEye, out);
        out += 8;
      }
    }
    for (int threads : {1, 2, 8, 8, 8}) {
      SetDxtLevelThreads(threads);
      std::fill(level.begin(), level.end(), 0xCD);
      ASSERT_TRUE(EncodeDxtLevel(kind, px.data(), w, h, DxtMetricEye, level.data()));
      EXPECT_TRUE(level == expected) << "kind " << int(kind) << " threads " << threads;
    }
  }
  SetDxtLevelThreads(1);
}

TEST(DxtLevel, RoundTripOfAWholeLevelAndBadSides) {
  const int w = 8, h = 12;
  std::vector<uint32_t> px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = Rgb565ToArgb(uint16_t((x < 4 ? 0x001F : 0xF800) + (y / 4) * 0x20)) & (x % 2 ? 0xFFFFFFFF : 0x55FFFFFF);
  for (DxtKind kind : {DxtKind::DXT1, DxtKind::DXT3, DxtKind::DXT5}) {
    std::vector<uint8_t> data(DxtLevelBytes(kind, w, h));
    ASSERT_TRUE(EncodeDxtLevel(kind, px.data(), w, h, DxtMetricEye, data.data()));
    std::vector<uint32_t> back(px.size());
    ASSERT_TRUE(DecodeDxtLevel(kind, data.data(), w, h, back.data()));
    for (size_t i = 0; i < px.size(); ++i) {
      EXPECT_EQ(back[i] & 0xFFFFFF, px[i] & 0xFFFFFF) << i;
      uint32_t a = ArgbA(px[i]);
      uint32_t expectA = kind == DxtKind::DXT1 ? (a < 128 ? 0 : 255) : kind == DxtKind::DXT3 ? (a >> 4) * 17 : a;
      EXPECT_EQ(ArgbA(back[i]), expectA) << i;
    }
  }
  std::vector<uint8_t> data(64);
  EXPECT_FALSE(EncodeDxtLevel(DxtKind::DXT1, px.data(), 2, 2, DxtMetricEye, data.data()));
  EXPECT_FALSE(EncodeDxtLevel(DxtKind::DXT1, px.data(), 6, 4, DxtMetricEye, data.data()));
  EXPECT_FALSE(DecodeDxtLevel(DxtKind::DXT5, data.data(), 4, 0, px.data()));
}

namespace {
// FNV-1a over the blocks of 3000 seeded random blocks of every kind, each
// metric, DXT1 and full-colour, plus both alpha encoders.
uint64_t EncoderDigest() {
  std::mt19937 rng(424242);
  const DxtErrorMetric metrics[] = {DxtMetricEye, DxtMetricDistance, DxtMetricDistanceXY};
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (int n = 0; n < 3000; ++n) {
    uint32_t px[16];
    RandomBlock(rng, n, px);
    uint8_t out[8];
    uint32_t err = EncodeColourBlock(px, n % 5 == 4, metrics[n % 3], out);
    mix(out, 8);
    mix(reinterpret_cast<const uint8_t *>(&err), 4);
    EncodeInterpolatedAlpha(px, out);
    mix(out, 8);
    EncodeExplicitAlpha(px, out);
    mix(out, 8);
  }
  return h;
}
} // namespace

// The bytes are defined by the search itself: any change of output (an
// optimisation that alters ties, an early exit that is not exact) shows here.
TEST(DxtEncoders, OutputIsPinnedWithAndWithoutVectorCode) {
  const uint64_t expected = 13817249763411785554ull;
  bool was = dxtdetail::EnableSimd(true);
  uint64_t vector = EncoderDigest();
  dxtdetail::EnableSimd(false);
  uint64_t scalar = EncoderDigest();
  dxtdetail::EnableSimd(was);
  EXPECT_EQ(vector, scalar);
  EXPECT_EQ(scalar, expected) << std::hex << scalar;
}

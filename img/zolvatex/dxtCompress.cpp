#include "img/zolvatex/dxtCompress.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "Es/Platform/sysSync.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// 5- and 6-bit endpoint components expanded to 8 bits (x 255/31, x 255/63).
struct ExpandTables {
  uint8_t e5[32];
  uint8_t e6[64];
  constexpr ExpandTables() : e5(), e6() {
    for (uint32_t i = 0; i < 32; ++i) e5[i] = uint8_t(ScaleRound(i, 255, 31));
    for (uint32_t i = 0; i < 64; ++i) e6[i] = uint8_t(ScaleRound(i, 255, 63));
  }
};
constexpr ExpandTables Expand;

inline int32_t R565(uint16_t c) { return Expand.e5[c >> 11]; }
inline int32_t G565(uint16_t c) { return Expand.e6[(c >> 5) & 63]; }
inline int32_t B565(uint16_t c) { return Expand.e5[c & 31]; }

// Palette colours as 8-bit channels: entries 0..size-1 are the opaque ones.
struct Palette {
  int32_t r[4], g[4], b[4];
  int size;
};

inline void BuildPalette(uint16_t c0, uint16_t c1, Palette &p) {
  int32_t r0 = R565(c0), g0 = G565(c0), b0 = B565(c0);
  int32_t r1 = R565(c1), g1 = G565(c1), b1 = B565(c1);
  p.r[0] = r0, p.g[0] = g0, p.b[0] = b0;
  p.r[1] = r1, p.g[1] = g1, p.b[1] = b1;
  if (c0 > c1) {
    int32_t tr = dxtdetail::Third(r1 - r0), tg = dxtdetail::Third(g1 - g0), tb = dxtdetail::Third(b1 - b0);
    p.r[2] = r0 + tr, p.g[2] = g0 + tg, p.b[2] = b0 + tb;
    p.r[3] = r1 - tr, p.g[3] = g1 - tg, p.b[3] = b1 - tb;
    p.size = 4;
  } else {
    p.r[2] = (r0 + r1) >> 1, p.g[2] = (g0 + g1) >> 1, p.b[2] = (b0 + b1) >> 1;
    p.r[3] = p.r[2], p.g[3] = p.g[2], p.b[3] = p.b[2];
    p.size = 3;
  }
}

// The colours that count in a block, weighted: each channel is already
// multiplied by its metric weight, so a distance is a plain sum of squares.
struct ColourSet {
  int n = 0;
  int32_t r[16], g[16], b[16];
  uint32_t count[16];
};

// Weighted distance of entry i to palette entry k (palette weighted too).
inline uint32_t Dist(const ColourSet &s, int i, const Palette &p, int k) {
  int32_t dr = s.r[i] - p.r[k], dg = s.g[i] - p.g[k], db = s.b[i] - p.b[k];
  return uint32_t(dr * dr + dg * dg + db * db);
}

inline void WeighPalette(Palette &p, const DxtErrorMetric &w) {
  for (int k = 0; k < 4; ++k) {
    p.r[k] *= w.wR;
    p.g[k] *= w.wG;
    p.b[k] *= w.wB;
  }
}

// The palettes of an unordered endpoint pair, weighted: 0 and 1 the
// endpoints (hi >= lo as RGB565 numbers), 2 and 3 the thirds of the
// four-colour block (c0 = hi, c1 = lo), 4 the midpoint of the three-colour
// block (c0 = lo, c1 = hi). A distance depends only on the set of colours,
// so one pass gives the error of both modes. With hi = lo the four-colour
// entries all equal the endpoint, as the three-colour block of c0 = c1 has.
struct PairPalette {
  int32_t r[5], g[5], b[5];
};

// t(d) for d = -255..255, at index d + 255.
struct ThirdsTable {
  int8_t t[511];
  constexpr ThirdsTable() : t() {
    for (int d = -255; d <= 255; ++d) t[d + 255] = int8_t(dxtdetail::Third(d));
  }
};
constexpr ThirdsTable Thirds;

inline void MakePairPalette(uint16_t hi, uint16_t lo, const DxtErrorMetric &w, PairPalette &p) {
  const int32_t r0 = R565(hi), g0 = G565(hi), b0 = B565(hi);
  const int32_t r1 = R565(lo), g1 = G565(lo), b1 = B565(lo);
  const int32_t tr = Thirds.t[r1 - r0 + 255], tg = Thirds.t[g1 - g0 + 255], tb = Thirds.t[b1 - b0 + 255];
  p.r[0] = r0 * w.wR, p.r[1] = r1 * w.wR, p.r[2] = (r0 + tr) * w.wR, p.r[3] = (r1 - tr) * w.wR;
  p.r[4] = ((r0 + r1) >> 1) * w.wR;
  p.g[0] = g0 * w.wG, p.g[1] = g1 * w.wG, p.g[2] = (g0 + tg) * w.wG, p.g[3] = (g1 - tg) * w.wG;
  p.g[4] = ((g0 + g1) >> 1) * w.wG;
  p.b[0] = b0 * w.wB, p.b[1] = b1 * w.wB, p.b[2] = (b0 + tb) * w.wB, p.b[3] = (b1 - tb) * w.wB;
  p.b[4] = ((b0 + b1) >> 1) * w.wB;
}

inline uint32_t PDist(const ColourSet &s, int i, const PairPalette &p, int k) {
  int32_t dr = s.r[i] - p.r[k], dg = s.g[i] - p.g[k], db = s.b[i] - p.b[k];
  return uint32_t(dr * dr + dg * dg + db * db);
}

// Errors of the four-colour (e4) and three-colour (e3) blocks of a pair, for
// the modes asked for. Sums stop once every asked sum has reached 'best'
// (the caller rejects such a sum anyway); a mode not asked for gives
// UINT32_MAX.
void PairErrorsScalar(const ColourSet &s, const PairPalette &p, bool four, bool three, uint32_t best, uint32_t &e4,
                      uint32_t &e3) {
  uint32_t s4 = four ? 0 : UINT32_MAX, s3 = three ? 0 : UINT32_MAX;
  for (int i = 0; i < s.n; ++i) {
    uint32_t m = std::min(PDist(s, i, p, 0), PDist(s, i, p, 1));
    if (four) s4 += std::min(m, std::min(PDist(s, i, p, 2), PDist(s, i, p, 3))) * s.count[i];
    if (three) s3 += std::min(m, PDist(s, i, p, 4)) * s.count[i];
    if (s4 >= best && s3 >= best) break;
  }
  e4 = s4, e3 = s3;
}

// Endpoint pairs evaluated together: the candidate, all pairs of the block's
// values, or the refinements. Each pair's errors depend only on the pair, so
// the vector code computes them in groups of eight and the search then takes
// them in order, keeping a pair only when strictly better: the same result as
// evaluating them one after the other.
struct PairList {
  static constexpr int Capacity = 136 + 8; // pairs of 16 values, then padding
  alignas(32) uint32_t hi[Capacity];        // RGB565, hi >= lo
  alignas(32) uint32_t lo[Capacity];
  alignas(32) uint32_t e4[Capacity];
  alignas(32) uint32_t e3[Capacity];
  int count = 0;
  void Add(uint16_t a, uint16_t b) {
    hi[count] = std::max(a, b);
    lo[count] = std::min(a, b);
    ++count;
  }
};

// The colours as the vector code reads them: weighted red and green as the
// two 16-bit halves of one word, weighted blue alone (the upper half 0).
// Weighted channels are at most 255 x 9, so differences fit 16 bits and one
// multiply-add gives dR^2 + dG^2 exactly: the results equal the scalar ones.
struct VectorSet {
  int n;
  int32_t rg[16];
  int32_t b[16];
  uint32_t count[16];
  bool unitCounts; // every count is 1: the sums need no multiplies
};

void FillVectorSet(const ColourSet &s, VectorSet &v) {
  v.n = s.n;
  v.unitCounts = true;
  for (int i = 0; i < s.n; ++i) {
    v.rg[i] = int32_t(uint32_t(s.r[i]) | uint32_t(s.g[i]) << 16);
    v.b[i] = s.b[i];
    v.count[i] = s.count[i];
    v.unitCounts &= s.count[i] == 1;
  }
}

__attribute__((target("avx2"))) inline __m256i Dist8(__m256i rg, __m256i b, __m256i prg, __m256i pb) {
  __m256i d = _mm256_sub_epi16(rg, prg);
  __m256i e = _mm256_sub_epi16(b, pb);
  return _mm256_add_epi32(_mm256_madd_epi16(d, d), _mm256_madd_epi16(e, e));
}

// RGB565 values in 32-bit lanes expanded to 8-bit red and green (16-bit
// halves of each lane) and blue: x 255/31 rounded is (x x 527 + 23) >> 6,
// x 255/63 rounded is (x x 259 + 33) >> 6, exactly for every 5- and 6-bit x.
__attribute__((target("avx2"))) inline void Expand8(__m256i c, __m256i &rg, __m256i &b) {
  const __m256i rawRG = _mm256_or_si256(_mm256_srli_epi32(c, 11),
                                        _mm256_and_si256(_mm256_slli_epi32(c, 11), _mm256_set1_epi32(0x003F0000)));
  const __m256i rawB = _mm256_and_si256(c, _mm256_set1_epi32(31));
  rg = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(rawRG, _mm256_set1_epi32(527 | 259 << 16)),
                                          _mm256_set1_epi32(23 | 33 << 16)),
                         6);
  b = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(rawB, _mm256_set1_epi32(527)), _mm256_set1_epi32(23)), 6);
}

// t(d) = sign(d) x ((|d| + 1) / 3) in 16-bit lanes; for 1 <= a <= 256,
// a / 3 equals (a x 43691) >> 17 exactly.
__attribute__((target("avx2"))) inline __m256i Third16(__m256i d) {
  const __m256i a = _mm256_add_epi16(_mm256_abs_epi16(d), _mm256_set1_epi16(1));
  return _mm256_sign_epi16(_mm256_srli_epi16(_mm256_mulhi_epu16(a, _mm256_set1_epi16(int16_t(43691))), 1), d);
}

// The errors of every pair of the list in the modes asked for (UINT32_MAX
// for a mode not asked for), eight pairs per step, one lane per pair.
template <bool UnitCounts>
__attribute__((target("avx2"))) void PairListErrorsWith(const VectorSet &s, const DxtErrorMetric &w, PairList &l,
                                                        bool four, bool three) {
  const int padded = (l.count + 7) & ~7;
  for (int k = l.count; k < padded; ++k) l.hi[k] = l.hi[0], l.lo[k] = l.lo[0];
  const __m256i wRG = _mm256_set1_epi32(int32_t(uint32_t(w.wR) | uint32_t(w.wG) << 16));
  const __m256i wB = _mm256_set1_epi32(w.wB);
  const __m256i none = _mm256_set1_epi32(-1);
  for (int k = 0; k < padded; k += 8) {
    __m256i hiRG, hiB, loRG, loB;
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.hi + k)), hiRG, hiB);
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.lo + k)), loRG, loB);
    const __m256i p0rg = _mm256_mullo_epi16(hiRG, wRG), p0b = _mm256_mullo_epi16(hiB, wB);
    const __m256i p1rg = _mm256_mullo_epi16(loRG, wRG), p1b = _mm256_mullo_epi16(loB, wB);
    __m256i s4 = none, s3 = none;
    if (four) {
      const __m256i tRG = Third16(_mm256_sub_epi16(loRG, hiRG)), tB = Third16(_mm256_sub_epi16(loB, hiB));
      const __m256i p2rg = _mm256_mullo_epi16(_mm256_add_epi16(hiRG, tRG), wRG);
      const __m256i p2b = _mm256_mullo_epi16(_mm256_add_epi16(hiB, tB), wB);
      const __m256i p3rg = _mm256_mullo_epi16(_mm256_sub_epi16(loRG, tRG), wRG);
      const __m256i p3b = _mm256_mullo_epi16(_mm256_sub_epi16(loB, tB), wB);
      if (three) {
        const __m256i p4rg = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiRG, loRG), 1), wRG);
        const __m256i p4b = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiB, loB), 1), wB);
        s4 = s3 = _mm256_setzero_si256();
        for (int i = 0; i < s.n; ++i) {
          const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
          const __m256i m = _mm256_min_epu32(Dist8(rg, b, p0rg, p0b), Dist8(rg, b, p1rg, p1b));
          __m256i m4 = _mm256_min_epu32(m, _mm256_min_epu32(Dist8(rg, b, p2rg, p2b), Dist8(rg, b, p3rg, p3b)));
          __m256i m3 = _mm256_min_epu32(m, Dist8(rg, b, p4rg, p4b));
          if (!UnitCounts) {
            const __m256i c = _mm256_set1_epi32(int32_t(s.count[i]));
            m4 = _mm256_mullo_epi32(m4, c), m3 = _mm256_mullo_epi32(m3, c);
          }
          s4 = _mm256_add_epi32(s4, m4), s3 = _mm256_add_epi32(s3, m3);
        }
      } else {
        s4 = _mm256_setzero_si256();
        for (int i = 0; i < s.n; ++i) {
          const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
          const __m256i m = _mm256_min_epu32(Dist8(rg, b, p0rg, p0b), Dist8(rg, b, p1rg, p1b));
          __m256i m4 = _mm256_min_epu32(m, _mm256_min_epu32(Dist8(rg, b, p2rg, p2b), Dist8(rg, b, p3rg, p3b)));
          if (!UnitCounts) m4 = _mm256_mullo_epi32(m4, _mm256_set1_epi32(int32_t(s.count[i])));
          s4 = _mm256_add_epi32(s4, m4);
        }
      }
    } else if (three) {
      const __m256i p4rg = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiRG, loRG), 1), wRG);
      const __m256i p4b = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiB, loB), 1), wB);
      s3 = _mm256_setzero_si256();
      for (int i = 0; i < s.n; ++i) {
        const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
        __m256i m3 = _mm256_min_epu32(_mm256_min_epu32(Dist8(rg, b, p0rg, p0b), Dist8(rg, b, p1rg, p1b)),
                                      Dist8(rg, b, p4rg, p4b));
        if (!UnitCounts) m3 = _mm256_mullo_epi32(m3, _mm256_set1_epi32(int32_t(s.count[i])));
        s3 = _mm256_add_epi32(s3, m3);
      }
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.e4 + k), s4);
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.e3 + k), s3);
  }
}

// The counts' multiplies are left out or kept once per list, not decided per
// colour.
__attribute__((target("avx2"))) void PairListErrorsAvx2(const VectorSet &s, const DxtErrorMetric &w, PairList &l,
                                                        bool four, bool three) {
  if (s.unitCounts) PairListErrorsWith<true>(s, w, l, four, three);
  else PairListErrorsWith<false>(s, w, l, four, three);
}

// Drops from the list, keeping the order of the rest, every pair whose error
// cannot be below 'best' in either mode. Every palette colour of a pair lies,
// channel by channel, between its two endpoints (the thirds and the midpoint
// are rounded between them), so the weighted distance of a colour to the box
// the endpoints span is at most its distance to any palette entry, and the
// sum of those distances bounds both errors from below. A dropped pair could
// not have been kept (a pair is kept only when strictly better than the best
// so far, which is at most 'best'), so the search chooses the same pair.
template <bool UnitCounts>
__attribute__((target("avx2"))) void DropPairsAboveWith(const VectorSet &s, const DxtErrorMetric &w, PairList &l,
                                                        uint32_t best) {
  const int padded = (l.count + 7) & ~7;
  for (int k = l.count; k < padded; ++k) l.hi[k] = l.hi[0], l.lo[k] = l.lo[0];
  const __m256i wRG = _mm256_set1_epi32(int32_t(uint32_t(w.wR) | uint32_t(w.wG) << 16));
  const __m256i wB = _mm256_set1_epi32(w.wB);
  const __m256i below = _mm256_set1_epi32(int32_t(best - 1)); // best > 0 here
  int kept = 0;
  for (int k = 0; k < padded; k += 8) {
    __m256i hiRG, hiB, loRG, loB;
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.hi + k)), hiRG, hiB);
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.lo + k)), loRG, loB);
    const __m256i p0rg = _mm256_mullo_epi16(hiRG, wRG), p0b = _mm256_mullo_epi16(hiB, wB);
    const __m256i p1rg = _mm256_mullo_epi16(loRG, wRG), p1b = _mm256_mullo_epi16(loB, wB);
    const __m256i minRG = _mm256_min_epi16(p0rg, p1rg), maxRG = _mm256_max_epi16(p0rg, p1rg);
    const __m256i minB = _mm256_min_epi16(p0b, p1b), maxB = _mm256_max_epi16(p0b, p1b);
    __m256i bound = _mm256_setzero_si256();
    for (int i = 0; i < s.n; ++i) {
      const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
      // Below the box, above it, or 0 inside (one of the two is 0).
      const __m256i dRG = _mm256_or_si256(_mm256_subs_epu16(minRG, rg), _mm256_subs_epu16(rg, maxRG));
      const __m256i dB = _mm256_or_si256(_mm256_subs_epu16(minB, b), _mm256_subs_epu16(b, maxB));
      __m256i d = _mm256_add_epi32(_mm256_madd_epi16(dRG, dRG), _mm256_madd_epi16(dB, dB));
      if (!UnitCounts) d = _mm256_mullo_epi32(d, _mm256_set1_epi32(int32_t(s.count[i])));
      bound = _mm256_add_epi32(bound, d);
    }
    // Lanes whose bound is at most best - 1 stay.
    uint32_t stay = uint32_t(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_min_epu32(bound, below), bound))));
    if (k + 8 > l.count) stay &= (1u << (l.count - k)) - 1;
    for (; stay != 0; stay &= stay - 1) {
      const int at = k + __builtin_ctz(stay);
      l.hi[kept] = l.hi[at], l.lo[kept] = l.lo[at], ++kept;
    }
  }
  l.count = kept;
}

__attribute__((target("avx2"))) void DropPairsAboveAvx2(const VectorSet &s, const DxtErrorMetric &w, PairList &l,
                                                        uint32_t best) {
  if (s.unitCounts) DropPairsAboveWith<true>(s, w, l, best);
  else DropPairsAboveWith<false>(s, w, l, best);
}

// Weighted distances of eight pixels to palette entry k.
__attribute__((target("avx2"))) inline __m256i PaletteDist8(__m256i rg, __m256i b, const Palette &p, int k) {
  return Dist8(rg, b, _mm256_set1_epi32(int32_t(uint32_t(p.r[k]) | uint32_t(p.g[k]) << 16)),
               _mm256_set1_epi32(p.b[k]));
}

// The index of the nearest entry of the weighted palette for each pixel (the
// lowest on ties, as the plain loop finds it), 3 for a pixel that does not
// count; two bits per pixel, pixel 0 lowest. Eight pixels per step.
__attribute__((target("avx2"))) uint32_t IndicesAvx2(const uint32_t pixels[16], const bool counted[16],
                                                     const Palette &p, const DxtErrorMetric &w) {
  const __m256i wRG = _mm256_set1_epi32(int32_t(uint32_t(w.wR) | uint32_t(w.wG) << 16));
  const __m256i wB = _mm256_set1_epi32(w.wB);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i shifts = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
  uint32_t indices = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + 8 * half));
    const __m256i rg = _mm256_mullo_epi16(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(px, 16), byte),
                        _mm256_and_si256(_mm256_slli_epi32(px, 8), _mm256_set1_epi32(0xFF0000))),
        wRG);
    const __m256i b = _mm256_mullo_epi16(_mm256_and_si256(px, byte), wB);
    __m256i best = PaletteDist8(rg, b, p, 0), index = _mm256_setzero_si256();
    for (int k = 1; k < p.size; ++k) {
      const __m256i d = PaletteDist8(rg, b, p, k);
      index = _mm256_blendv_epi8(index, _mm256_set1_epi32(k), _mm256_cmpgt_epi32(best, d));
      best = _mm256_min_epi32(best, d);
    }
    uint64_t flags;
    std::memcpy(&flags, counted + 8 * half, 8);
    const __m256i notCounted =
        _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(flags))), _mm256_setzero_si256());
    index = _mm256_sllv_epi32(_mm256_or_si256(index, _mm256_and_si256(notCounted, _mm256_set1_epi32(3))), shifts);
    __m128i x = _mm_or_si128(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
    x = _mm_or_si128(x, _mm_shuffle_epi32(x, 0x4E));
    x = _mm_or_si128(x, _mm_shuffle_epi32(x, 0xB1));
    indices |= uint32_t(_mm_cvtsi128_si32(x)) << (16 * half);
  }
  return indices;
}

// The 64 refinement pairs, combination k pairing form k & 7 of c0 with form
// k >> 3 of c1, eight per step.
__attribute__((target("avx2"))) void AllRefinementPairsAvx2(const uint16_t forms0[8], const uint16_t forms1[8],
                                                            PairList &l) {
  const __m256i a = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(forms0)));
  for (int j = 0; j < 8; ++j) {
    const __m256i b = _mm256_set1_epi32(forms1[j]);
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.hi + 8 * j), _mm256_max_epu32(a, b));
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.lo + 8 * j), _mm256_min_epu32(a, b));
  }
  l.count = 64;
}

// The errors of the 64 refinement pairs that AllRefinementPairsAvx2 made,
// as PairListErrorsAvx2 finds them. Step j holds form j of c1 with the eight
// forms of c0, so the nearer endpoint of each lane is the nearer of the
// lane's form of c0 (the same in every step) and form j of c1 (the same in
// every lane): both distances are found once per colour, not once per pair.
template <bool Four, bool Three, bool UnitCounts>
__attribute__((target("avx2"))) void RefinementErrorsWith(const VectorSet &s, const DxtErrorMetric &w,
                                                          const uint16_t forms0[8], const uint16_t forms1[8],
                                                          PairList &l) {
  const __m256i wRG = _mm256_set1_epi32(int32_t(uint32_t(w.wR) | uint32_t(w.wG) << 16));
  const __m256i wB = _mm256_set1_epi32(w.wB);
  __m256i f0rg, f0b, f1rg, f1b;
  Expand8(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(forms0))), f0rg, f0b);
  Expand8(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(forms1))), f1rg, f1b);
  f0rg = _mm256_mullo_epi16(f0rg, wRG), f0b = _mm256_mullo_epi16(f0b, wB);
  f1rg = _mm256_mullo_epi16(f1rg, wRG), f1b = _mm256_mullo_epi16(f1b, wB);
  __m256i to0[16], to1[16]; // distance of colour i to each form of c0, of c1
  for (int i = 0; i < s.n; ++i) {
    const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
    to0[i] = Dist8(rg, b, f0rg, f0b);
    to1[i] = Dist8(rg, b, f1rg, f1b);
  }
  for (int j = 0; j < 8; ++j) {
    const int k = 8 * j;
    const __m256i form1 = _mm256_set1_epi32(j);
    __m256i hiRG, hiB, loRG, loB;
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.hi + k)), hiRG, hiB);
    Expand8(_mm256_load_si256(reinterpret_cast<const __m256i *>(l.lo + k)), loRG, loB);
    const __m256i tRG = Third16(_mm256_sub_epi16(loRG, hiRG)), tB = Third16(_mm256_sub_epi16(loB, hiB));
    const __m256i p2rg = _mm256_mullo_epi16(_mm256_add_epi16(hiRG, tRG), wRG);
    const __m256i p2b = _mm256_mullo_epi16(_mm256_add_epi16(hiB, tB), wB);
    const __m256i p3rg = _mm256_mullo_epi16(_mm256_sub_epi16(loRG, tRG), wRG);
    const __m256i p3b = _mm256_mullo_epi16(_mm256_sub_epi16(loB, tB), wB);
    const __m256i p4rg = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiRG, loRG), 1), wRG);
    const __m256i p4b = _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_add_epi16(hiB, loB), 1), wB);
    __m256i s4 = Four ? _mm256_setzero_si256() : _mm256_set1_epi32(-1);
    __m256i s3 = Three ? _mm256_setzero_si256() : _mm256_set1_epi32(-1);
    for (int i = 0; i < s.n; ++i) {
      const __m256i rg = _mm256_set1_epi32(s.rg[i]), b = _mm256_set1_epi32(s.b[i]);
      const __m256i m = _mm256_min_epu32(to0[i], _mm256_permutevar8x32_epi32(to1[i], form1));
      const __m256i c = _mm256_set1_epi32(int32_t(s.count[i]));
      if (Four) {
        __m256i m4 = _mm256_min_epu32(m, _mm256_min_epu32(Dist8(rg, b, p2rg, p2b), Dist8(rg, b, p3rg, p3b)));
        if (!UnitCounts) m4 = _mm256_mullo_epi32(m4, c);
        s4 = _mm256_add_epi32(s4, m4);
      }
      if (Three) {
        __m256i m3 = _mm256_min_epu32(m, Dist8(rg, b, p4rg, p4b));
        if (!UnitCounts) m3 = _mm256_mullo_epi32(m3, c);
        s3 = _mm256_add_epi32(s3, m3);
      }
    }
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.e4 + k), s4);
    _mm256_store_si256(reinterpret_cast<__m256i *>(l.e3 + k), s3);
  }
}

template <bool Four, bool Three>
__attribute__((target("avx2"))) void RefinementErrorsAvx2(const VectorSet &s, const DxtErrorMetric &w,
                                                          const uint16_t forms0[8], const uint16_t forms1[8],
                                                          PairList &l) {
  if (s.unitCounts) RefinementErrorsWith<Four, Three, true>(s, w, forms0, forms1, l);
  else RefinementErrorsWith<Four, Three, false>(s, w, forms0, forms1, l);
}

// Taking the pairs in order and keeping one only when strictly better ends on
// the smallest error of the list, at its first place (four-colour mode before
// three-colour mode within a pair). Returns that place as 2k (four-colour) or
// 2k + 1 (three-colour) with its error, or -1 when nothing is below 'best'.
__attribute__((target("avx2"))) int FirstSmallestAvx2(const PairList &l, uint32_t best, uint32_t &error) {
  const int padded = (l.count + 7) & ~7;
  __m256i m = _mm256_set1_epi32(-1);
  for (int k = 0; k < padded; k += 8) {
    m = _mm256_min_epu32(m, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e4 + k)));
    m = _mm256_min_epu32(m, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e3 + k)));
  }
  __m128i x = _mm_min_epu32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  x = _mm_min_epu32(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_min_epu32(x, _mm_shuffle_epi32(x, 0xB1));
  const uint32_t smallest = uint32_t(_mm_cvtsi128_si32(x));
  if (smallest >= best) return -1;
  const __m256i want = _mm256_set1_epi32(int32_t(smallest));
  for (int k = 0; k < padded; k += 8) {
    const __m256i at4 = _mm256_cmpeq_epi32(want, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e4 + k)));
    const __m256i at3 = _mm256_cmpeq_epi32(want, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e3 + k)));
    const uint32_t mask = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(at4, at3))));
    if (mask != 0) {
      const int i = k + __builtin_ctz(mask);
      error = smallest;
      return l.e4[i] == smallest ? 2 * i : 2 * i + 1;
    }
  }
  return -1; // not reached: the smallest value is in the list
}

const bool CpuHasAvx2 = __builtin_cpu_supports("avx2");
bool UseAvx2 = CpuHasAvx2;

// Histogram entry: an exact 32-bit value and how many pixels have it.
struct HistEntry {
  uint32_t value;
  uint32_t count;
};

// Stable sort by count, largest first (at most 16 entries, counts at most
// 16): each entry moves to its rank, the number of entries with a larger
// count plus those before it with the same count. Sixteen byte lanes
// compare one entry's count with all others at once, without branches.
// Entries already in order (every count at most the one before it, as when
// all counts are equal) stay where they are: the stable sort would not move
// them.
template <class T>
void SortByCountDesc(T *e, int n) {
  alignas(16) uint8_t counts[16] = {};
  for (int i = 0; i < n; ++i) counts[i] = uint8_t(e[i].count);
  const __m128i all = _mm_load_si128(reinterpret_cast<const __m128i *>(counts));
  // Lane i holds the count after entry i (0 beyond the last entry).
  const __m128i next = _mm_srli_si128(all, 1);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(all, next), all)) == 0xFFFF) return;
  T copy[16];
  for (int i = 0; i < n; ++i) copy[i] = e[i];
  const __m128i place = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i inUse = _mm_cmpgt_epi8(_mm_set1_epi8(char(n)), place);
  const __m128i one = _mm_set1_epi8(1);
  for (int i = 0; i < n; ++i) {
    const __m128i c = _mm_set1_epi8(char(counts[i]));
    const __m128i before = _mm_cmpgt_epi8(_mm_set1_epi8(char(i)), place);
    const __m128i ahead = _mm_and_si128(
        inUse, _mm_or_si128(_mm_cmpgt_epi8(all, c), _mm_and_si128(_mm_cmpeq_epi8(all, c), before)));
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(ahead, one), _mm_setzero_si128());
    e[_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)] = copy[i];
  }
}

// Channel x of eight 32-bit lanes (shift 16 red, 8 green, 0 blue) scaled
// to 0..top rounded, as ScaleRound(x, top, 255) gives it: for y below 65535,
// y / 255 is (y + 1 + (y >> 8)) >> 8 exactly. The upper 16-bit half of each
// lane comes out 0 (127 / 255).
__attribute__((target("avx2"))) inline __m256i Scale8(__m256i c, int shift, int16_t top) {
  const __m256i x = _mm256_and_si256(_mm256_srli_epi32(c, shift), _mm256_set1_epi32(0xFF));
  const __m256i y = _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_set1_epi16(top)), _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(y, _mm256_set1_epi16(1)), _mm256_srli_epi16(y, 8)), 8);
}

// ArgbToRgb565 of sixteen values, eight per step.
__attribute__((target("avx2"))) void Rgb565Of16Avx2(const uint32_t v[16], uint16_t c[16]) {
  __m256i packed[2];
  for (int half = 0; half < 2; ++half) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(v + 8 * half));
    packed[half] = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(Scale8(x, 16, 31), 11),
                                                   _mm256_slli_epi32(Scale8(x, 8, 63), 5)),
                                   Scale8(x, 0, 31));
  }
  // The 128-bit halves pack apart: put the four quarters back in order.
  const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(packed[0], packed[1]), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(c), both);
}

// The distinct RGB565 values of the entries, in order of first appearance,
// each with the summed count of its entries. Returns how many there are.
int Distinct565(const HistEntry *h, int n, HistEntry *list) {
  alignas(16) uint16_t c[16] = {};
  if (UseAvx2) {
    uint32_t v[16] = {};
    for (int i = 0; i < n; ++i) v[i] = h[i].value;
    Rgb565Of16Avx2(v, c);
  } else {
    for (int i = 0; i < n; ++i) c[i] = ArgbToRgb565(h[i].value);
  }
  const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i *>(c));
  const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i *>(c + 8));
  const uint32_t valid = (1u << n) - 1;
  // As in Histogram: an entry that is the first of its value opens a list
  // entry (written in every case, kept by advancing m).
  int slot[16];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const __m128i v = _mm_set1_epi16(int16_t(c[i]));
    const uint32_t same =
        uint32_t(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(v, lo), _mm_cmpeq_epi16(v, hi)))) & valid;
    const int first = __builtin_ctz(same);
    slot[i] = m;
    list[m] = HistEntry{c[i], 0};
    m += first == i;
    list[slot[first]].count += h[i].count;
  }
  return m;
}

// The pairs (value i, value j) for j <= i, i = 0..m-1 in order, as
// PairList::Add makes them, eight per step, after the pairs the list holds. A step's lanes beyond j = i are
// written too and overwritten by the next i (or left beyond the count).
__attribute__((target("avx2"))) void TrianglePairsAvx2(const HistEntry *list, int m, PairList &l) {
  alignas(32) uint32_t v[16] = {};
  for (int i = 0; i < m; ++i) v[i] = list[i].value;
  int count = l.count;
  for (int i = 0; i < m; ++i) {
    const __m256i b = _mm256_set1_epi32(int32_t(v[i]));
    for (int j = 0; j <= i; j += 8) {
      const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(v + j));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(l.hi + count + j), _mm256_max_epu32(a, b));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(l.lo + count + j), _mm256_min_epu32(a, b));
    }
    count += i + 1;
  }
  l.count = count;
}

// num / den rounded, clamped to 0..255. With the hints' metrics num (a
// channel's sum over at most 16 pixels times a weighted luminance) stays
// below 4080 x 4080 and den below 16 x 4080, where 32-bit unsigned division
// gives the same quotient faster.
inline uint32_t ClampRound(int64_t num, int64_t den) {
  if (den <= 0) return 0;
  if (num >= 0 && num < (int64_t(1) << 29) && den < (int64_t(1) << 29))
    return std::min<uint32_t>((2 * uint32_t(num) + uint32_t(den)) / (2 * uint32_t(den)), 255);
  int64_t v = (2 * num + den) / (2 * den);
  return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

// Endpoints on the weighted line through black and the mean colour.
void Candidate(const HistEntry *h, int n, const DxtErrorMetric &w, uint16_t &e0, uint16_t &e1) {
  int64_t lMin = INT64_MAX, lMax = INT64_MIN;
  int64_t sR = 0, sG = 0, sB = 0;
  for (int i = 0; i < n; ++i) {
    int64_t r = ArgbR(h[i].value), g = ArgbG(h[i].value), b = ArgbB(h[i].value);
    int64_t l = w.wR * r + w.wG * g + w.wB * b;
    lMin = std::min(lMin, l);
    lMax = std::max(lMax, l);
    sR += r * h[i].count;
    sG += g * h[i].count;
    sB += b * h[i].count;
  }
  // s is an integer here; the lower bound 0.1 only matters when it is 0,
  // and then every colour sum is 0 as well, so both endpoints are black.
  int64_t s = w.wR * sR + w.wG * sG + w.wB * sB;
  auto endpoint = [&](int64_t l) {
    return ArgbToRgb565(MakeArgb(255, ClampRound(sR * l, s), ClampRound(sG * l, s), ClampRound(sB * l, s)));
  };
  e0 = endpoint(lMin);
  e1 = endpoint(lMax);
}

inline void Order(uint16_t a, uint16_t b, bool threeColour, uint16_t &c0, uint16_t &c1) {
  if (threeColour) {
    c0 = std::min(a, b), c1 = std::max(a, b);
  } else {
    c0 = std::max(a, b), c1 = std::min(a, b);
  }
}

struct Search {
  const ColourSet &set;
  const DxtErrorMetric &w;
  VectorSet vset;
  uint32_t bestErr = UINT32_MAX;
  uint16_t bestC0 = 0, bestC1 = 0;

  Search(const ColourSet &s, const DxtErrorMetric &metric) : set(s), w(metric) {
    if (UseAvx2) FillVectorSet(s, vset);
  }

  // Evaluates each pair of the list in turn: in four-colour mode (c0 > c1),
  // then in three-colour mode (c0 <= c1), as asked; keeps each when strictly
  // better. Nothing beats an error of 0.
  void TryList(PairList &l, bool four, bool three, bool bound = false) {
    if (UseAvx2) {
      if (bestErr == 0) return;
      // Bounds cost about a third of the errors: worth it beyond one step.
      if (bound && bestErr != UINT32_MAX && l.count > 8) DropPairsAboveAvx2(vset, w, l, bestErr);
      if (l.count == 0) return;
      PairListErrorsAvx2(vset, w, l, four, three);
      KeepFirstSmallest(l);
      return;
    }
    for (int k = 0; k < l.count && bestErr > 0; ++k) {
      PairPalette p;
      MakePairPalette(uint16_t(l.hi[k]), uint16_t(l.lo[k]), w, p);
      uint32_t e4, e3;
      PairErrorsScalar(set, p, four, three, bestErr, e4, e3);
      Keep(uint16_t(l.hi[k]), uint16_t(l.lo[k]), e4, e3);
    }
  }

  // The list's first pair in the modes four and threeFirst, then the others
  // in the modes four and three, as TryList would take them one list after
  // the other: the first pair is evaluated with the next seven in one step
  // (a mode not asked for has no error), the rest with their bounds.
  void TryFirstWithList(PairList &l, bool four, bool threeFirst, bool three) {
    const int total = l.count;
    l.count = std::min(total, 8);
    PairListErrorsAvx2(vset, w, l, four, three || threeFirst);
    if (!threeFirst) l.e3[0] = UINT32_MAX;
    if (!three)
      for (int k = 1; k < l.count; ++k) l.e3[k] = UINT32_MAX;
    // The step's padding lanes repeat the first pair, in modes it may not
    // have: they take no part.
    for (int k = l.count; k < 8; ++k) l.e4[k] = l.e3[k] = UINT32_MAX;
    KeepFirstSmallest(l);
    if (total <= 8 || bestErr == 0) return;
    std::memmove(l.hi, l.hi + 8, sizeof(uint32_t) * size_t(total - 8));
    std::memmove(l.lo, l.lo + 8, sizeof(uint32_t) * size_t(total - 8));
    l.count = total - 8;
    TryList(l, four, three, true);
  }

  // The 64 pairs of AllRefinementPairsAvx2, as TryList would take them.
  void TryAllRefinements(PairList &l, const uint16_t forms0[8], const uint16_t forms1[8], bool four, bool three) {
    if (bestErr == 0) return;
    if (four && three) RefinementErrorsAvx2<true, true>(vset, w, forms0, forms1, l);
    else if (four) RefinementErrorsAvx2<true, false>(vset, w, forms0, forms1, l);
    else RefinementErrorsAvx2<false, true>(vset, w, forms0, forms1, l);
    KeepFirstSmallest(l);
  }

  // The first smallest error of the list's pairs, when below the best.
  void KeepFirstSmallest(const PairList &l) {
    uint32_t error;
    const int at = FirstSmallestAvx2(l, bestErr, error);
    if (at >= 0) {
      const uint16_t hi = uint16_t(l.hi[at >> 1]), lo = uint16_t(l.lo[at >> 1]);
      bestErr = error;
      bestC0 = at & 1 ? lo : hi;
      bestC1 = at & 1 ? hi : lo;
    }
  }

  void Keep(uint16_t hi, uint16_t lo, uint32_t e4, uint32_t e3) {
    if (e4 < bestErr) bestErr = e4, bestC0 = hi, bestC1 = lo;
    if (e3 < bestErr) bestErr = e3, bestC0 = lo, bestC1 = hi;
  }
};

// Histogram with eight pixels per compare.
__attribute__((target("avx2"))) int HistogramAvx2(const uint32_t pixels[16], const bool counted[16], HistEntry *h) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + 8));
  const uint32_t countedMask =
      uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(counted)),
                                                _mm_setzero_si128()))) ^
      0xFFFFu;
  int slot[16];
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    if (!counted[i]) continue;
    const __m256i v = _mm256_set1_epi32(int32_t(pixels[i]));
    const uint32_t same = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, lo)))) |
                          uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, hi)))) << 8;
    const int first = __builtin_ctz(same & countedMask);
    slot[i] = n;
    h[n] = HistEntry{pixels[i], 0};
    n += first == i;
    ++h[slot[first]].count;
  }
  return n;
}

// Classifies the pixels and builds the histogram of those that count, in
// order of first appearance. Returns the number of entries.
int Histogram(const uint32_t pixels[16], const bool counted[16], HistEntry *h) {
  if (UseAvx2) return HistogramAvx2(pixels, counted, h);
  __m128i quads[4];
  uint32_t countedMask = 0;
  for (int q = 0; q < 4; ++q) quads[q] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + 4 * q));
  for (int i = 0; i < 16; ++i) countedMask |= uint32_t(counted[i]) << i;
  // Each counted pixel finds the first counted pixel of its value; a pixel
  // that is its own first opens an entry (written in every case, kept by
  // advancing n), and the entry of the first pixel is counted up.
  int slot[16];
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    if (!counted[i]) continue;
    const __m128i v = _mm_set1_epi32(int32_t(pixels[i]));
    uint32_t same = 0;
    for (int q = 0; q < 4; ++q)
      same |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, quads[q])))) << (4 * q);
    const int first = __builtin_ctz(same & countedMask);
    slot[i] = n;
    h[n] = HistEntry{pixels[i], 0};
    n += first == i;
    ++h[slot[first]].count;
  }
  return n;
}

void Transparency(const uint32_t pixels[16], bool fullColour, bool counted[16], bool &some, bool &all) {
  some = false;
  all = true;
  for (int i = 0; i < 16; ++i) {
    bool transparent = !fullColour && ArgbA(pixels[i]) < 128;
    counted[i] = !transparent;
    some |= transparent;
    all &= transparent;
  }
}

void FillSet(const HistEntry *h, int n, const DxtErrorMetric &w, ColourSet &s) {
  s.n = n;
  for (int i = 0; i < n; ++i) {
    s.r[i] = int32_t(ArgbR(h[i].value)) * w.wR;
    s.g[i] = int32_t(ArgbG(h[i].value)) * w.wG;
    s.b[i] = int32_t(ArgbB(h[i].value)) * w.wB;
    s.count[i] = h[i].count;
  }
}

inline void Put16(uint8_t *o, uint16_t v) {
  o[0] = uint8_t(v);
  o[1] = uint8_t(v >> 8);
}
inline uint16_t Get16(const uint8_t *i) { return uint16_t(i[0] | (i[1] << 8)); }

} // namespace

namespace dxtdetail {

bool EnableSimd(bool on) {
  bool was = UseAvx2;
  UseAvx2 = on && CpuHasAvx2;
  return was;
}

void ColourPalette(uint16_t c0, uint16_t c1, uint32_t palette[4]) {
  Palette p;
  BuildPalette(c0, c1, p);
  for (int k = 0; k < 4; ++k) palette[k] = MakeArgb(255, p.r[k], p.g[k], p.b[k]);
  if (p.size == 3) palette[3] &= 0x00FFFFFF;
}

uint64_t BlockError(const uint32_t pixels[16], const bool counted[16], uint16_t c0, uint16_t c1,
                    const DxtErrorMetric &metric) {
  Palette p;
  BuildPalette(c0, c1, p);
  uint64_t err = 0;
  for (int i = 0; i < 16; ++i) {
    if (!counted[i]) continue;
    uint64_t m = UINT64_MAX;
    for (int k = 0; k < p.size; ++k) {
      int64_t dr = (int64_t(ArgbR(pixels[i])) - p.r[k]) * metric.wR;
      int64_t dg = (int64_t(ArgbG(pixels[i])) - p.g[k]) * metric.wG;
      int64_t db = (int64_t(ArgbB(pixels[i])) - p.b[k]) * metric.wB;
      m = std::min<uint64_t>(m, uint64_t(dr * dr + dg * dg + db * db));
    }
    err += m;
  }
  return err;
}

void Rgb565Of16(const uint32_t colours[16], uint16_t out[16]) {
  if (UseAvx2) {
    Rgb565Of16Avx2(colours, out);
    return;
  }
  for (int i = 0; i < 16; ++i) out[i] = ArgbToRgb565(colours[i]);
}

void CandidateEndpoints(const uint32_t pixels[16], bool fullColour, const DxtErrorMetric &metric, uint16_t &c0,
                        uint16_t &c1) {
  bool counted[16], some, all;
  Transparency(pixels, fullColour, counted, some, all);
  HistEntry h[16];
  int n;
  if (all) {
    h[0] = HistEntry{pixels[0], 1};
    n = 1;
  } else {
    n = Histogram(pixels, counted, h);
    SortByCountDesc(h, n);
  }
  uint16_t e0, e1;
  Candidate(h, n, metric, e0, e1);
  Order(e0, e1, some, c0, c1);
}

} // namespace dxtdetail

uint32_t EncodeColourBlock(const uint32_t pixels[16], bool fullColour, const DxtErrorMetric &metric, uint8_t out[8]) {
  // 1. Transparency.
  bool counted[16], someTransparent, allTransparent;
  Transparency(pixels, fullColour, counted, someTransparent, allTransparent);

  // 2-4. Histogram of the pixels that count (the first pixel alone when all
  // are transparent), largest count first.
  HistEntry h[16];
  int n;
  if (allTransparent) {
    h[0] = HistEntry{pixels[0], 1};
    n = 1;
  } else {
    n = Histogram(pixels, counted, h);
    SortByCountDesc(h, n);
  }
  ColourSet set;
  FillSet(h, n, metric, set);
  Search search(set, metric);

  // 5-6. The candidate, in the mode the transparency asks for.
  uint16_t e0, e1;
  Candidate(h, n, metric, e0, e1);
  PairList pairs;
  pairs.Add(e0, e1);
  const bool alsoThree = !fullColour && !someTransparent;
  if (UseAvx2 && !allTransparent) {
    // 7. with 6: the candidate is taken first, then every pair of distinct
    // RGB565 values, the candidate sharing a vector step with them.
    HistEntry list[16];
    const int m = Distinct565(h, n, list);
    SortByCountDesc(list, m);
    TrianglePairsAvx2(list, m, pairs);
    search.TryFirstWithList(pairs, !someTransparent, someTransparent, someTransparent || alsoThree);
  } else {
    search.TryList(pairs, !someTransparent, someTransparent);
  }

  // 7. Every pair of distinct RGB565 values.
  if (!UseAvx2 && !allTransparent && search.bestErr > 0) {
    HistEntry list[16];
    const int m = Distinct565(h, n, list);
    SortByCountDesc(list, m);
    pairs.count = 0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) pairs.Add(uint16_t(list[i].value), uint16_t(list[j].value));
    search.TryList(pairs, !someTransparent, someTransparent || alsoThree, true);
  }

  // 8. Refinement: each endpoint component may step one further away from
  // the other endpoint's component. Nothing beats an error of 0.
  if (search.bestErr > 0) {
    const uint16_t base0 = search.bestC0, base1 = search.bestC1;
    int v0[3] = {base0 >> 11, (base0 >> 5) & 63, base0 & 31};
    int v1[3] = {base1 >> 11, (base1 >> 5) & 63, base1 & 31};
    const int maxv[3] = {31, 63, 31};
    int s0[3], s1[3];
    for (int c = 0; c < 3; ++c) {
      // Equal components separate with c0 stepping up and c1 down.
      if (v0[c] >= v1[c]) {
        s0[c] = std::min(v0[c] + 1, maxv[c]);
        s1[c] = std::max(v1[c] - 1, 0);
      } else {
        s0[c] = std::max(v0[c] - 1, 0);
        s1[c] = std::min(v1[c] + 1, maxv[c]);
      }
    }
    const bool four = !someTransparent;
    const bool three = someTransparent || !fullColour;
    // A component whose step is clamped to its current value repeats
    // combinations already tried; a repeat never beats the best.
    int repeat = 0;
    for (int c = 0; c < 3; ++c) {
      if (s0[c] == v0[c]) repeat |= 1 << c;
      if (s1[c] == v1[c]) repeat |= 8 << c;
    }
    // Bits 0-2 of a combination step red, green, blue of c0, bits 3-5 those
    // of c1: the eight forms of each endpoint are made once.
    uint16_t forms0[8], forms1[8];
    for (int k = 0; k < 8; ++k) {
      forms0[k] = uint16_t(((k & 1 ? s0[0] : v0[0]) << 11) | ((k & 2 ? s0[1] : v0[1]) << 5) | (k & 4 ? s0[2] : v0[2]));
      forms1[k] = uint16_t(((k & 1 ? s1[0] : v1[0]) << 11) | ((k & 2 ? s1[1] : v1[1]) << 5) | (k & 4 ? s1[2] : v1[2]));
    }
    pairs.count = 0;
    if (UseAvx2 && repeat == 0) {
      AllRefinementPairsAvx2(forms0, forms1, pairs);
      search.TryAllRefinements(pairs, forms0, forms1, four, three);
    } else {
      for (int combo = 0; combo < 64; ++combo) {
        const uint16_t a = forms0[combo & 7], b = forms1[combo >> 3];
        pairs.hi[pairs.count] = std::max(a, b);
        pairs.lo[pairs.count] = std::min(a, b);
        pairs.count += (combo & repeat) == 0;
      }
      search.TryList(pairs, four, three);
    }
  }

  // 9. Indices against the final palette.
  const uint16_t c0 = search.bestC0, c1 = search.bestC1;
  Palette p;
  BuildPalette(c0, c1, p);
  WeighPalette(p, metric);
  uint32_t indices = 0;
  if (UseAvx2) indices = IndicesAvx2(pixels, counted, p, metric);
  for (int i = 0; i < 16 && !UseAvx2; ++i) {
    uint32_t index = 3;
    if (counted[i]) {
      ColourSet one;
      one.n = 1;
      one.r[0] = int32_t(ArgbR(pixels[i])) * metric.wR;
      one.g[0] = int32_t(ArgbG(pixels[i])) * metric.wG;
      one.b[0] = int32_t(ArgbB(pixels[i])) * metric.wB;
      uint32_t best = Dist(one, 0, p, 0);
      index = 0;
      for (int k = 1; k < p.size; ++k) {
        uint32_t d = Dist(one, 0, p, k);
        if (d < best) best = d, index = uint32_t(k);
      }
    }
    indices |= index << (2 * i);
  }

  // 10. Output.
  Put16(out, c0);
  Put16(out + 2, c1);
  for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(indices >> (8 * k));
  return search.bestErr;
}

void EncodeExplicitAlpha(const uint32_t pixels[16], uint8_t out[8]) {
  for (int row = 0; row < 4; ++row) {
    uint16_t v = 0;
    for (int k = 0; k < 4; ++k) v = uint16_t(v | ((ArgbA(pixels[row * 4 + k]) >> 4) << (4 * k)));
    Put16(out + 2 * row, v);
  }
}

namespace {

// The eight alpha values of a DXT4/5 block.
void AlphaPalette(uint32_t a0, uint32_t a1, uint32_t p[8]) {
  p[0] = a0;
  p[1] = a1;
  if (a0 > a1) {
    for (uint32_t k = 2; k < 8; ++k) p[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
  } else {
    for (uint32_t k = 2; k < 6; ++k) p[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
    p[6] = 0;
    p[7] = 255;
  }
}

inline uint32_t AbsDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

inline uint32_t NearestAlpha(const uint32_t p[8], uint32_t v, uint32_t &dist) {
  uint32_t index = 0;
  dist = AbsDiff(v, p[0]);
  for (uint32_t k = 1; k < 8; ++k) {
    uint32_t d = AbsDiff(v, p[k]);
    if (d < dist) dist = d, index = k;
  }
  return index;
}

// The candidates of the interpolated alpha search, in 32 byte lanes per
// vector step: pair k is hi[k] > lo[k], two distinct values of the block,
// tried first in eight-value mode (hi, lo), then in six-value mode (lo, hi).
// The errors of both modes are summed in 16-bit lanes (at most 16 x 255).
struct AlphaPairList {
  static constexpr int Capacity = 128; // 120 pairs of 16 values, padded to 32
  alignas(32) uint8_t hi[Capacity];
  alignas(32) uint8_t lo[Capacity];
  alignas(32) uint16_t e8[Capacity];
  alignas(32) uint16_t e6[Capacity];
};

// |a - b| in unsigned byte lanes.
__attribute__((target("avx2"))) inline __m256i AbsDiff8(__m256i a, __m256i b) {
  return _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
}

// (wHi x hi + wLo x lo + bias) / div for each byte lane, from the lanes
// interleaved as (hi, lo) byte pairs; 'magic' makes the division one high
// multiply: x / 7 = (x x 9363) >> 16 for x <= 1788 and x / 5 =
// (x x 13108) >> 16 for x <= 1277, exactly, which covers every numerator.
__attribute__((target("avx2"))) inline __m256i Interpolate8(__m256i pairsLo, __m256i pairsHi, int wHi, int wLo,
                                                          int bias, int magic) {
  const __m256i w = _mm256_set1_epi16(int16_t(wHi | wLo << 8));
  const __m256i b = _mm256_set1_epi16(int16_t(bias)), m = _mm256_set1_epi16(int16_t(magic));
  const __m256i l = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(pairsLo, w), b), m);
  const __m256i h = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(pairsHi, w), b), m);
  return _mm256_packus_epi16(l, h); // unpack and pack both work per 128-bit half: the lane order is kept
}

// 16-bit sums of even and odd byte lanes back in lane order, stored.
__attribute__((target("avx2"))) inline void StoreSums(__m256i even, __m256i odd, uint16_t *to) {
  const __m256i a = _mm256_unpacklo_epi16(even, odd), b = _mm256_unpackhi_epi16(even, odd);
  _mm256_store_si256(reinterpret_cast<__m256i *>(to), _mm256_permute2x128_si256(a, b, 0x20));
  _mm256_store_si256(reinterpret_cast<__m256i *>(to + 16), _mm256_permute2x128_si256(a, b, 0x31));
}

// The interpolated alpha search over 'n' >= 2 distinct values (largest
// first) with their counts. Taking the candidates in order and keeping one
// only when strictly better ends on the first smallest error, and once an
// error of 0 is in the steps done no later step can change that.
__attribute__((target("avx2"))) void AlphaSearchAvx2(const uint8_t *value, const uint8_t *count, int n,
                                                     uint32_t &a0, uint32_t &a1) {
  AlphaPairList l;
  int pairs = 0;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) l.hi[pairs] = value[i], l.lo[pairs] = value[j], ++pairs;
  const int padded = (pairs + 31) & ~31;
  for (int k = pairs; k < padded; ++k) l.hi[k] = l.hi[0], l.lo[k] = l.lo[0];

  const __m256i zero = _mm256_setzero_si256();
  __m256i smallest = _mm256_set1_epi16(-1);
  int done = 0;
  while (done < padded) {
    const __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i *>(l.hi + done));
    const __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i *>(l.lo + done));
    const __m256i hlLo = _mm256_unpacklo_epi8(hi, lo), hlHi = _mm256_unpackhi_epi8(hi, lo);
    // Eight-value palette: hi, lo, then ((8 - k) hi + (k - 1) lo + 3) / 7.
    const __m256i p2 = Interpolate8(hlLo, hlHi, 6, 1, 3, 9363), p3 = Interpolate8(hlLo, hlHi, 5, 2, 3, 9363);
    const __m256i p4 = Interpolate8(hlLo, hlHi, 4, 3, 3, 9363), p5 = Interpolate8(hlLo, hlHi, 3, 4, 3, 9363);
    const __m256i p6 = Interpolate8(hlLo, hlHi, 2, 5, 3, 9363), p7 = Interpolate8(hlLo, hlHi, 1, 6, 3, 9363);
    // Six-value palette: lo, hi, then ((6 - k) lo + (k - 1) hi + 2) / 5, 0, 255.
    const __m256i q2 = Interpolate8(hlLo, hlHi, 1, 4, 2, 13108), q3 = Interpolate8(hlLo, hlHi, 2, 3, 2, 13108);
    const __m256i q4 = Interpolate8(hlLo, hlHi, 3, 2, 2, 13108), q5 = Interpolate8(hlLo, hlHi, 4, 1, 2, 13108);
    __m256i s8even = zero, s8odd = zero, s6even = zero, s6odd = zero;
    for (int i = 0; i < n; ++i) {
      const __m256i v = _mm256_set1_epi8(char(value[i]));
      // The endpoints are shared by both modes; 0 and 255 of the six-value
      // palette are as far as v and 255 - v whatever the pair.
      const __m256i ends = _mm256_min_epu8(AbsDiff8(v, hi), AbsDiff8(v, lo));
      __m256i m8 = _mm256_min_epu8(ends, AbsDiff8(v, p2));
      m8 = _mm256_min_epu8(m8, AbsDiff8(v, p3));
      m8 = _mm256_min_epu8(m8, AbsDiff8(v, p4));
      m8 = _mm256_min_epu8(m8, AbsDiff8(v, p5));
      m8 = _mm256_min_epu8(m8, AbsDiff8(v, p6));
      m8 = _mm256_min_epu8(m8, AbsDiff8(v, p7));
      __m256i m6 = _mm256_min_epu8(ends, _mm256_set1_epi8(char(std::min<uint32_t>(value[i], 255u - value[i]))));
      m6 = _mm256_min_epu8(m6, AbsDiff8(v, q2));
      m6 = _mm256_min_epu8(m6, AbsDiff8(v, q3));
      m6 = _mm256_min_epu8(m6, AbsDiff8(v, q4));
      m6 = _mm256_min_epu8(m6, AbsDiff8(v, q5));
      // distance x count of the even and of the odd byte lanes, as 16 bits
      const __m256i cEven = _mm256_set1_epi16(int16_t(count[i])), cOdd = _mm256_slli_epi16(cEven, 8);
      s8even = _mm256_add_epi16(s8even, _mm256_maddubs_epi16(m8, cEven));
      s8odd = _mm256_add_epi16(s8odd, _mm256_maddubs_epi16(m8, cOdd));
      s6even = _mm256_add_epi16(s6even, _mm256_maddubs_epi16(m6, cEven));
      s6odd = _mm256_add_epi16(s6odd, _mm256_maddubs_epi16(m6, cOdd));
    }
    StoreSums(s8even, s8odd, l.e8 + done);
    StoreSums(s6even, s6odd, l.e6 + done);
    smallest = _mm256_min_epu16(smallest, _mm256_min_epu16(_mm256_min_epu16(s8even, s8odd), _mm256_min_epu16(s6even, s6odd)));
    done += 32;
    if (_mm256_testz_si256(_mm256_cmpeq_epi16(smallest, zero), _mm256_cmpeq_epi16(smallest, zero)) == 0) break;
  }
  const __m128i x = _mm_minpos_epu16(_mm_min_epu16(_mm256_castsi256_si128(smallest), _mm256_extracti128_si256(smallest, 1)));
  const __m256i want = _mm256_set1_epi16(int16_t(_mm_extract_epi16(x, 0)));
  // The first pair with the smallest error (padding repeats pair 0, so it is
  // never first); within it eight-value mode comes first.
  for (int k = 0; k < done; k += 16) {
    const __m256i at8 = _mm256_cmpeq_epi16(want, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e8 + k)));
    const __m256i at6 = _mm256_cmpeq_epi16(want, _mm256_load_si256(reinterpret_cast<const __m256i *>(l.e6 + k)));
    const uint32_t mask = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(at8, at6)));
    if (mask != 0) {
      const int i = k + __builtin_ctz(mask) / 2;
      const bool eight = l.e8[i] == uint16_t(_mm_extract_epi16(x, 0));
      a0 = eight ? l.hi[i] : l.lo[i];
      a1 = eight ? l.lo[i] : l.hi[i];
      return;
    }
  }
}

// The index of the nearest palette entry of each pixel (the lowest on ties),
// 16 byte lanes at once, packed three bits per pixel, pixel 0 lowest.
__attribute__((target("avx2"))) uint64_t AlphaIndicesAvx2(const uint8_t alphas[16], const uint32_t p[8]) {
  const __m128i av = _mm_load_si128(reinterpret_cast<const __m128i *>(alphas));
  __m128i best = _mm_set1_epi8(-1), index = _mm_setzero_si128();
  for (int k = 0; k < 8; ++k) {
    const __m128i pk = _mm_set1_epi8(char(p[k]));
    const __m128i d = _mm_or_si128(_mm_subs_epu8(av, pk), _mm_subs_epu8(pk, av));
    const __m128i notCloser = _mm_cmpeq_epi8(_mm_subs_epu8(best, d), _mm_setzero_si128());
    index = _mm_blendv_epi8(_mm_set1_epi8(char(k)), index, notCloser);
    best = _mm_min_epu8(best, d);
  }
  // 3 + 3 bits per 16-bit lane, then 6 + 6 bits per 32-bit lane.
  const __m128i six = _mm_maddubs_epi16(index, _mm_set1_epi16(1 | 8 << 8));
  const __m128i twelve = _mm_madd_epi16(six, _mm_set1_epi32(1 | 64 << 16));
  alignas(16) uint32_t q[4];
  _mm_store_si128(reinterpret_cast<__m128i *>(q), twelve);
  return uint64_t(q[0]) | uint64_t(q[1]) << 12 | uint64_t(q[2]) << 24 | uint64_t(q[3]) << 36;
}

} // namespace

void EncodeInterpolatedAlpha(const uint32_t pixels[16], uint8_t out[8]) {
  alignas(16) uint8_t alphas[16];
  for (int i = 0; i < 16; ++i) alphas[i] = uint8_t(ArgbA(pixels[i]));
  if (UseAvx2) {
    // 1. Distinct values largest first, with counts.
    uint8_t count[256] = {};
    uint64_t present[4] = {};
    for (int i = 0; i < 16; ++i) ++count[alphas[i]], present[alphas[i] >> 6] |= uint64_t(1) << (alphas[i] & 63);
    uint8_t value[16], counts[16];
    int n = 0;
    for (int w = 3; w >= 0; --w) {
      for (uint64_t bits = present[w]; bits != 0; bits &= ~(uint64_t(1) << (63 - __builtin_clzll(bits)))) {
        value[n] = uint8_t(w * 64 + 63 - __builtin_clzll(bits));
        counts[n] = count[value[n]];
        ++n;
      }
    }
    // 2. One value alone keeps the start (smallest, largest); with two, the
    // first candidate, eight-value mode (larger, smaller), holds both values
    // exactly and nothing beats its error of 0.
    uint32_t a0 = value[n - 1], a1 = value[0];
    if (n == 2) a0 = value[0], a1 = value[1];
    else if (n > 2) AlphaSearchAvx2(value, counts, n, a0, a1);
    // 3-5. Indices and output.
    uint32_t p[8];
    AlphaPalette(a0, a1, p);
    const uint64_t bits = AlphaIndicesAvx2(alphas, p);
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int k = 0; k < 6; ++k) out[2 + k] = uint8_t(bits >> (8 * k));
    return;
  }

  // The plain search, one candidate at a time.
  // 1. Histogram of the alpha values, largest value first.
  uint32_t value[16];
  int n = 0;
  {
    bool present[256] = {};
    for (int i = 0; i < 16; ++i) present[ArgbA(pixels[i])] = true;
    for (int v = 255; v >= 0; --v)
      if (present[v]) value[n++] = uint32_t(v);
  }

  // 2. Start from (smallest, largest) in six-value mode; with more than one
  // value the first pair replaces it, later ones only with a smaller error.
  uint32_t bestA0 = value[n - 1], bestA1 = value[0];
  uint32_t bestErr = UINT32_MAX;
  // The error summed over the 16 pixels equals the histogram's sum of
  // count x distance; 16 byte lanes take all pixels at once.
  const __m128i av = _mm_load_si128(reinterpret_cast<const __m128i *>(alphas));
  auto tryPair = [&](uint32_t a0, uint32_t a1) {
    uint32_t p[8];
    AlphaPalette(a0, a1, p);
    __m128i m = _mm_set1_epi8(-1);
    for (int k = 0; k < 8; ++k) {
      const __m128i pk = _mm_set1_epi8(char(p[k]));
      m = _mm_min_epu8(m, _mm_or_si128(_mm_subs_epu8(av, pk), _mm_subs_epu8(pk, av)));
    }
    const __m128i sums = _mm_sad_epu8(m, _mm_setzero_si128());
    const uint32_t err = uint32_t(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    if (err < bestErr) bestErr = err, bestA0 = a0, bestA1 = a1;
  };
  for (int i = 0; i < n && bestErr > 0; ++i) {
    for (int j = i + 1; j < n; ++j) {
      tryPair(value[i], value[j]);
      if (bestErr == 0) break;
      tryPair(value[j], value[i]);
      if (bestErr == 0) break;
    }
  }

  // 3-5. Indices and output.
  uint32_t p[8];
  AlphaPalette(bestA0, bestA1, p);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t d;
    bits |= uint64_t(NearestAlpha(p, ArgbA(pixels[i]), d)) << (3 * i);
  }
  out[0] = uint8_t(bestA0);
  out[1] = uint8_t(bestA1);
  for (int k = 0; k < 6; ++k) out[2 + k] = uint8_t(bits >> (8 * k));
}

void DecodeColourBlock(const uint8_t in[8], uint32_t pixels[16]) {
  uint32_t palette[4];
  dxtdetail::ColourPalette(Get16(in), Get16(in + 2), palette);
  uint32_t indices = uint32_t(in[4]) | uint32_t(in[5]) << 8 | uint32_t(in[6]) << 16 | uint32_t(in[7]) << 24;
  for (int i = 0; i < 16; ++i) pixels[i] = palette[(indices >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const uint8_t in[8], uint32_t pixels[16]) {
  for (int row = 0; row < 4; ++row) {
    uint16_t v = Get16(in + 2 * row);
    for (int k = 0; k < 4; ++k) {
      uint32_t a = ((v >> (4 * k)) & 15) * 17;
      uint32_t &px = pixels[row * 4 + k];
      px = (px & 0x00FFFFFF) | (a << 24);
    }
  }
}

void DecodeInterpolatedAlpha(const uint8_t in[8], uint32_t pixels[16]) {
  uint32_t p[8];
  AlphaPalette(in[0], in[1], p);
  uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= uint64_t(in[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i) {
    uint32_t a = p[(bits >> (3 * i)) & 7];
    pixels[i] = (pixels[i] & 0x00FFFFFF) | (a << 24);
  }
}

namespace {
bool ValidLevel(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width % 4 == 0 && height % 4 == 0;
}
} // namespace

namespace {

// One row of blocks of a level, blocks left to right.
void EncodeBlockRow(DxtKind kind, const uint32_t *pixels, int32_t width, int32_t by, const DxtErrorMetric &metric,
                    uint8_t *out) {
  const bool fullColour = kind != DxtKind::DXT1;
  uint32_t block[16];
  for (int32_t bx = 0; bx < width; bx += 4) {
    for (int y = 0; y < 4; ++y)
      std::memcpy(block + 4 * y, pixels + size_t(by + y) * size_t(width) + size_t(bx), 4 * sizeof(uint32_t));
    switch (kind) {
    case DxtKind::DXT1: break;
    case DxtKind::DXT2:
    case DxtKind::DXT3: EncodeExplicitAlpha(block, out), out += 8; break;
    case DxtKind::DXT4:
    case DxtKind::DXT5: EncodeInterpolatedAlpha(block, out), out += 8; break;
    }
    EncodeColourBlock(block, fullColour, metric, out);
    out += 8;
  }
}

// The rows of blocks of one level, shared by the threads that encode it:
// each takes the next row not yet taken. Each block depends only on its own
// pixels and every row writes its own part of the output, so the rows may
// run on any thread in any order and give the same bytes.
struct LevelRows {
  DxtKind kind;
  const uint32_t *pixels;
  int32_t width;
  int32_t rows;
  const DxtErrorMetric *metric;
  uint8_t *out;
  size_t rowBytes;
  std::atomic<int32_t> next{0};
};

int32_t EncodeRows(void *argument) {
  LevelRows &level = *static_cast<LevelRows *>(argument);
  for (int32_t row; (row = level.next.fetch_add(1)) < level.rows;)
    EncodeBlockRow(level.kind, level.pixels, level.width, 4 * row, *level.metric,
                   level.out + size_t(row) * level.rowBytes);
  return 0;
}

// Helper threads that share the rows of large levels with the calling
// thread. They are started once, with the first level that needs them, and
// sleep between levels. A level is handed to them through 'current': a
// helper that wakes takes the level (counted in 'active') only while it is
// current, so the calling thread waits only for helpers that are working on
// the level, never for one the host has not scheduled yet. The pool lives
// until the process ends.
class LevelHelpers {
public:
  LevelHelpers() {
    _lock = Platform::CreateMutex(false);
    _wake = Platform::CreateSemaphore(0, 1 << 30);
    _idle = Platform::CreateEvent(true, true);
  }
  // Starts helpers until there are 'count' (fewer when the host refuses).
  void Grow(int32_t count) {
    while (_count < count && _lock && _wake && _idle) {
      Platform::Handle thread = Platform::CreateThread(0, Body, this, false, nullptr);
      if (!thread) break;
      Platform::CloseHandle(thread);
      ++_count;
    }
  }

  // Encodes the level's rows on the calling thread and up to 'helpers' of
  // the pool; returns once every row is written.
  void Run(LevelRows &level, int32_t helpers) {
    Platform::WaitForSingle(_lock, Platform::Infinite);
    _current = &level;
    Platform::ResetEvent(_idle);
    Platform::ReleaseMutex(_lock);
    Platform::ReleaseSemaphore(_wake, std::min(helpers, _count), nullptr);
    EncodeRows(&level);
    Platform::WaitForSingle(_lock, Platform::Infinite);
    _current = nullptr;
    const bool working = _active > 0;
    Platform::ReleaseMutex(_lock);
    if (working) Platform::WaitForSingle(_idle, Platform::Infinite);
  }

private:
  static int32_t Body(void *self) {
    LevelHelpers &pool = *static_cast<LevelHelpers *>(self);
    for (;;) {
      Platform::WaitForSingle(pool._wake, Platform::Infinite);
      Platform::WaitForSingle(pool._lock, Platform::Infinite);
      LevelRows *level = pool._current;
      if (level) ++pool._active;
      Platform::ReleaseMutex(pool._lock);
      if (!level) continue;
      EncodeRows(level);
      Platform::WaitForSingle(pool._lock, Platform::Infinite);
      if (--pool._active == 0) Platform::SetEvent(pool._idle);
      Platform::ReleaseMutex(pool._lock);
    }
  }

  Platform::Handle _lock = nullptr;
  Platform::Handle _wake = nullptr;
  Platform::Handle _idle = nullptr;
  LevelRows *_current = nullptr;
  int32_t _active = 0;
  int32_t _count = 0;
};

// A helper is asked for only per this many blocks (about a millisecond of
// work), so small levels stay on the calling thread.
constexpr int64_t BlocksPerThread = 1024;
std::atomic<int32_t> LevelThreads{1};

// Levels are encoded with the pool by one thread at a time; a level that
// arrives while another is being encoded runs on its own thread alone.
std::atomic<bool> PoolBusy{false};

// The pool with at least 'count' helpers where the host allows; called only
// by the thread that holds PoolBusy.
LevelHelpers &Helpers(int32_t count) {
  static LevelHelpers *pool = new LevelHelpers; // never freed: its threads run until the end
  pool->Grow(count);
  return *pool;
}

} // namespace

void SetDxtLevelThreads(int32_t threads) { LevelThreads = std::max(threads, 1); }

bool EncodeDxtLevel(DxtKind kind, const uint32_t *pixels, int32_t width, int32_t height,
                    const DxtErrorMetric &metric, uint8_t *out) {
  if (!ValidLevel(width, height)) return false;
  LevelRows level{kind, pixels, width, height / 4, &metric, out, DxtLevelBytes(kind, width, 4)};
  const int64_t blocks = int64_t(width / 4) * int64_t(height / 4);
  const int32_t threads = LevelThreads.load();
  const int32_t helpers = int32_t(std::min<int64_t>(threads, std::max<int64_t>(blocks / BlocksPerThread, 1))) - 1;
  if (helpers > 0 && !PoolBusy.exchange(true)) {
    Helpers(helpers).Run(level, helpers);
    PoolBusy = false;
  } else {
    EncodeRows(&level);
  }
  return true;
}

bool DecodeDxtLevel(DxtKind kind, const uint8_t *data, int32_t width, int32_t height, uint32_t *pixels) {
  if (!ValidLevel(width, height)) return false;
  uint32_t block[16];
  for (int32_t by = 0; by < height; by += 4) {
    for (int32_t bx = 0; bx < width; bx += 4) {
      const uint8_t *alpha = data;
      if (kind != DxtKind::DXT1) data += 8;
      DecodeColourBlock(data, block);
      data += 8;
      switch (kind) {
      case DxtKind::DXT1: break;
      case DxtKind::DXT2:
      case DxtKind::DXT3: DecodeExplicitAlpha(alpha, block); break;
      case DxtKind::DXT4:
      case DxtKind::DXT5: DecodeInterpolatedAlpha(alpha, block); break;
      }
      for (int y = 0; y < 4; ++y)
        std::memcpy(pixels + size_t(by + y) * size_t(width) + size_t(bx), block + 4 * y, 4 * sizeof(uint32_t));
    }
  }
  return true;
}

} // namespace zolvatex

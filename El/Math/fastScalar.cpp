#include "El/Math/fastScalar.hpp"

#include <array>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "El/Math/scalarHelpers.hpp"

namespace {

// Value of a positive normal float as mantissa * 2^exponent (integers).
struct FloatParts {
  uint32_t mantissa;
  int exponent;
};

constexpr FloatParts SplitFloat(uint32_t bits) {
  return {(bits & 0x7FFFFFu) | 0x800000u, int((bits >> 23) & 0xFFu) - 150};
}

// True when 1/sqrt(f) lies above the midpoint between the float c and the
// next float up. Exact: with f = F 2^ef and the midpoint (2C + 1) 2^(ec - 1),
// the test f * mid^2 < 1 becomes F (2C + 1)^2 < 2^(2 - ef - 2 ec).
constexpr bool InvSqrtAboveMidpoint(uint32_t fBits, uint32_t cBits) {
  FloatParts f = SplitFloat(fBits);
  FloatParts c = SplitFloat(cBits);
  int k = 2 - f.exponent - 2 * c.exponent;
  if (k < 0) return false;
  if (k >= 128) return true;
  unsigned __int128 odd = 2 * static_cast<unsigned __int128>(c.mantissa) + 1;
  unsigned __int128 lhs = static_cast<unsigned __int128>(f.mantissa) * odd * odd;
  return lhs < (static_cast<unsigned __int128>(1) << k);
}

// 1/sqrt(f) rounded to the nearest float, for f in [0.5, 2).
constexpr uint32_t InvSqrtRoundedBits(uint32_t fBits) {
  double f = std::bit_cast<float>(fBits);
  // Newton from a linear start, within 12% over the range and never above
  // the point where the iteration would diverge.
  double y = f < 1.0 ? 1.5 - 0.5 * f : 1.25 - 0.25 * f;
  for (int n = 0; n < 6; ++n)
    y = y * (1.5 - 0.5 * f * y * y);
  uint32_t c = std::bit_cast<uint32_t>(static_cast<float>(y));
  // The estimate is within an ulp or so; settle on the nearest float exactly.
  while (InvSqrtAboveMidpoint(fBits, c)) ++c;
  while (!InvSqrtAboveMidpoint(fBits, c - 1)) --c;
  return c;
}

constexpr uint16_t InvSqrtEntry(int i) {
  uint32_t fBits = (uint32_t(i) | 0x7E000u) << 11;
  uint32_t y = InvSqrtRoundedBits(fBits);
  return static_cast<uint16_t>((y + 32) >> 7);
}

// The table is evaluated in chunks so that each constant evaluation stays
// well inside the compilers' step limits.
constexpr int InvSqrtChunk = 1024;
template <int Start> constexpr std::array<uint16_t, InvSqrtChunk> InvSqrtChunkEntries() {
  std::array<uint16_t, InvSqrtChunk> chunk{};
  for (int i = 0; i < InvSqrtChunk; ++i)
    chunk[i] = InvSqrtEntry(Start + i);
  return chunk;
}

constexpr auto Chunk0 = InvSqrtChunkEntries<0 * InvSqrtChunk>();
constexpr auto Chunk1 = InvSqrtChunkEntries<1 * InvSqrtChunk>();
constexpr auto Chunk2 = InvSqrtChunkEntries<2 * InvSqrtChunk>();
constexpr auto Chunk3 = InvSqrtChunkEntries<3 * InvSqrtChunk>();
constexpr auto Chunk4 = InvSqrtChunkEntries<4 * InvSqrtChunk>();
constexpr auto Chunk5 = InvSqrtChunkEntries<5 * InvSqrtChunk>();
constexpr auto Chunk6 = InvSqrtChunkEntries<6 * InvSqrtChunk>();
constexpr auto Chunk7 = InvSqrtChunkEntries<7 * InvSqrtChunk>();

constexpr InvSqrtTableData MakeInvSqrtTable() {
  InvSqrtTableData table{};
  const std::array<uint16_t, InvSqrtChunk> *chunks[] = {&Chunk0, &Chunk1, &Chunk2, &Chunk3,
                                                        &Chunk4, &Chunk5, &Chunk6, &Chunk7};
  for (int c = 0; c < 8; ++c)
    for (int i = 0; i < InvSqrtChunk; ++i)
      table.entries[c * InvSqrtChunk + i] = (*chunks[c])[i];
  // f = 1.0 is the only value of its half whose reciprocal root is not below
  // 1; the rule gives 0 there, so the entry is set to the largest mantissa.
  table.entries[4096] = 0xFFFF;
  return table;
}

} // namespace

// Constant-initialised: usable from any static initialiser.
constinit const InvSqrtTableData InvSqrtTable = MakeInvSqrtTable();

void BuildInvSqrtTable(uint16_t *table) {
  for (int i = 0; i < InvSqrtTableSize; ++i)
    table[i] = InvSqrtEntry(i);
  table[4096] = 0xFFFF;
}

float AngleDifference(float a, float b) {
  constexpr float Pi = 3.1415927f;
  constexpr float TwoPi = 6.2831855f;
  constexpr float InvTwoPi = 0.15915494f;
  float d = a - b;
  if (std::fabs(d) <= Pi) return d;
  float t = d * InvTwoPi;
  float s = (t - 0.5f) + FloatRoundMagic;
  int n = RoundedMagicToInt(s);
  float c = (t - static_cast<float>(n)) * TwoPi;
  if (c > Pi) c -= TwoPi;
  if (c < -Pi) c += TwoPi;
  return c;
}

bool CheckFiniteNumber(float x) {
  double v = x;
  if (std::isfinite(v)) return true;
  LogReportLine("Non-finite number %g", v);
  return false;
}

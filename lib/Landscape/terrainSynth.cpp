// Terrain synthesis beyond the map edge.
//
// The generator height at (x, z) is the smooth-bilinear interpolation of the
// profile means at the corners of the cell's 128 x 128 block, plus five
// octaves of lattice noise scaled by the bilinear interpolation of the
// profile ranges. Near the map the height is blended with the edge height
// continued along the edge slope. Block fills compute the same values as the
// single-height query, with the lattice values of each row computed once and
// the interpolations run four wide; every lane does the same operations in
// the same order as the scalar form, so both agree to the bit.
#include "lib/Landscape/terrainSynth.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Math/scalarHelpers.hpp"

namespace {

// Produces terrain heights inside and outside the map and joins the two at the border. Init must
// come first: it keeps the height pointer, builds the edge slopes and has the generator take a
// lowest and highest height per direction. GetRect splits its area by blocks for FillBlock, where
// the generator sums octaves into scratch and Compose turns them into heights; stored heights or
// Blend then replace samples near the map. The generator's one scratch buffer is reused by each
// block fill, so fills on one object must not overlap in time.
constexpr float OctaveWeights[TerrainSynthGenerator::Octaves] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
// One direction per 2 pi / 512 radians.
constexpr float DirectionAngle = 0.012271844f;
// The inverse of DirectionAngle, 512 / (2 pi): turns radians into a direction number.
constexpr float DirectionsPerRadian = 81.48735f;
constexpr float AngleOffset = 3.141592f;
constexpr float QuarterTurn = 1.570796f;
// Border lines farther than this from the centre along a direction are not
// used for its profile.
constexpr float MaxProfileDistance = 1500.0f;
// Below this a direction counts as parallel to a border line, and the division for the crossing is
// skipped.
constexpr float ParallelLimit = 0.000001f;
// The inward profile length: this many metres, at most this part of the
// smaller map side.
constexpr float ProfileMetres = 1200.0f, ProfileShare = 0.75f;
constexpr float InvBlockSize = 1.0f / TerrainSynthGenerator::BlockSize;
constexpr float InvBlendDistance = 1.0f / TerrainSynth::BlendDistance;

// The edge filter: y <- (5.2 y + h) / 6.2; slopes per cell over 20 cells.
constexpr float FilterKeep = 5.2f, FilterScale = 0.16129033f, SlopeScale = 0.05f;

// The lattice hash and noise, in wrapping 32-bit arithmetic.
inline uint32_t LatticeHash(uint32_t x, uint32_t z) {
  // Unsigned, so negative coordinates wrap instead of overflowing. A corner hashes alike from each
  // cell that touches it, which keeps neighbouring cells continuous. For x = 128, z = 0 the result
  // is 8192 ^ 32768 ^ 128 = 41088.
  const uint32_t sum = x + z;
  return (64u * x + 4u * z) ^ (sum << 8) ^ sum;
}

// The masked value m lies in 0 to 2^31 - 1 and the factor is about 2^-30, so the result runs from
// 1 down to -1. The octave enters through the shifted 74, so one lattice point gives different
// noise per octave.
inline float LatticeNoise(int octave, uint32_t n) {
  n ^= n << 13;
  const uint32_t m = (n * (n * n * 15731u + (74u << octave) + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0f - static_cast<float>(m) * 9.313226e-10f;
}

// Interpolation of four corner values (a00 at the low corner, a10 along x,
// a01 along z): first along x on both rows, then along z.
inline float Interpolate(float a00, float a10, float a01, float a11, float wx, float wz) {
  const float top = a00 + (a10 - a00) * wx;
  const float bottom = a01 + (a11 - a01) * wx;
  return top + (bottom - top) * wz;
}

// Multiply and add stay separate: a fused form would round once instead of twice and no longer
// match Interpolate to the bit.
inline __m128 Interpolate4(__m128 a00, __m128 a10, __m128 a01, __m128 a11, __m128 wx, __m128 wz) {
  const __m128 top = _mm_add_ps(a00, _mm_mul_ps(_mm_sub_ps(a10, a00), wx));
  const __m128 bottom = _mm_add_ps(a01, _mm_mul_ps(_mm_sub_ps(a11, a01), wx));
  return _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), wz));
}

// Whether the octave runs four wide at the step.
inline bool VectorOctave(int octave, int step) {
  // Each doubling of the step takes one more octave off the vector path. Steps 8 and 16 have none
  // on it, so they accept sample counts that are not multiples of four.
  if (step == 1) return octave <= 4;
  if (step == 2) return octave <= 3;
  if (step == 4) return octave <= 2;
  return false;
}

} // namespace

// ---- the generator ----

TerrainSynthGenerator::TerrainSynthGenerator() : _noise(BlockSize * BlockSize) {
  // GetRange does not test _initialized, so before Init it reads these zeros.
  std::fill(_lower, _lower + Directions, 0.0f);
  std::fill(_upper, _upper + Directions, 0.0f);
}

// For each direction, casts a ray from the map centre to a border line, walks the last
// inwardLength cells of it and records the lowest and highest height met. heights[0] is the vertex
// (x0, z0), and rowLength is the distance between rows, which may exceed width.
void TerrainSynthGenerator::Init(const float *heights, int rowLength, int x0, int z0, int width, int height,
                                 float inwardLength) {
  // Cleared first, so that after rejected input GetHeight answers 0 and FillBlock refuses.
  _initialized = false;
  _x0 = x0;
  _z0 = z0;
  _width = width;
  _height = height;
  if (!heights || width < 1 || height < 1) return;
  const int xMax = x0 + width - 1, zMax = z0 + height - 1;
  const float px = static_cast<float>(x0 + width / 2), pz = static_cast<float>(z0 + height / 2);
  // The clamps keep each computed cell within the grid, since crossings and inner points may fall
  // outside it.
  auto clampX = [&](int v) { return v < x0 ? x0 : v > xMax ? xMax : v; };
  auto clampZ = [&](int v) { return v < z0 ? z0 : v > zMax ? zMax : v; };
  // Border lines in the order high z, low z, high x, low x.
  struct Line {
    bool alongZ;
    float position;
  };
  // The order matters: the search stops at the first line that passes the distance test, which
  // need not be the nearest, and the clamp pulls the point back onto the map.
  const Line lines[4] = {{true, static_cast<float>(zMax)},
                         {true, static_cast<float>(z0)},
                         {false, static_cast<float>(xMax)},
                         {false, static_cast<float>(x0)}};
  // Declared outside the loop because a direction without a usable border line keeps the points of
  // the direction before it. The first one starts from the origin, clamped into the grid.
  int innerX = clampX(0), innerZ = clampZ(0), outerX = innerX, outerZ = innerZ;
  for (int i = 0; i < Directions; ++i) {
    const float angle = static_cast<float>(i) * DirectionAngle;
    const float dx = std::cos(angle), dz = std::sin(angle);
    for (const Line &line : lines) {
      const float denominator = line.alongZ ? dz : dx;
      if (std::fabs(denominator) < ParallelLimit) continue;
      const float t = (line.position - (line.alongZ ? pz : px)) / denominator;
      if (!(t > 0.0f && t < MaxProfileDistance)) continue;
      outerX = clampX(static_cast<int>(px + t * dx));
      outerZ = clampZ(static_cast<int>(pz + t * dz));
      // May be negative when the border is nearer than inwardLength; the walk then starts on the
      // far side of the centre.
      const float inner = t - inwardLength;
      innerX = clampX(static_cast<int>(px + inner * dx));
      innerZ = clampZ(static_cast<int>(pz + inner * dz));
      break;
    }
    // The cells of the digital line from the inner to the outer point.
    float lo = heights[(innerZ - z0) * rowLength + (innerX - x0)], hi = lo;
    const int spanX = outerX - innerX, spanZ = outerZ - innerZ;
    const int lengthX = std::abs(spanX), lengthZ = std::abs(spanZ);
    const bool majorX = lengthX >= lengthZ;
    const int steps = majorX ? lengthX : lengthZ;
    const int majorStep = (majorX ? spanX : spanZ) < 0 ? -1 : 1;
    const int minorStep = (majorX ? spanZ : spanX) < 0 ? -1 : 1;
    // Cells moved along the minor axis per step along the major one. For spans of 10 and 4 it is
    // 0.4: the fraction goes 0.4, then 0.8, which moves one minor cell and leaves -0.2, then 0.2,
    // then 0.6, which moves again. With zero steps the single cell is still read once.
    const float slope = steps > 0 ? static_cast<float>(majorX ? lengthZ : lengthX) / static_cast<float>(steps) : 0.0f;
    int major = majorX ? innerX : innerZ, minor = majorX ? innerZ : innerX;
    float fraction = 0.0f;
    for (int k = 0; k <= steps; ++k) {
      const int cx = clampX(majorX ? major : minor), cz = clampZ(majorX ? minor : major);
      const float h = heights[(cz - z0) * rowLength + (cx - x0)];
      if (h < lo) lo = h;
      if (h > hi) hi = h;
      major += majorStep;
      fraction += slope;
      if (fraction >= 0.5f) {
        minor += minorStep;
        fraction -= 1.0f;
      }
    }
    _lower[i] = lo;
    _upper[i] = hi;
  }
  _initialized = true;
}

int TerrainSynthGenerator::DirectionIndex(int64_t x, int64_t z) const {
  // In 64 bits, because block corners may lie past the int range and the subtraction would
  // overflow.
  const int64_t dx = x - _width / 2 - _x0, dz = z - _height / 2 - _z0;
  // The centre has no direction, and the division below would be 0 / 0.
  if (dx == 0 && dz == 0) return 0;
  const float fx = static_cast<float>(dx), fz = static_cast<float>(dz);
  float nx = fx / std::sqrt(fx * fx + fz * fz);
  // Rounding may leave the cosine just outside [-1, 1].
  nx = nx < -1.0f ? -1.0f : nx > 1.0f ? 1.0f : nx;
  // acos covers half a turn only, so for negative dz the mirrored cosine is used and half a turn
  // added. Straight towards low z gives 1.5708 + 3.1416 = 4.7124, times 81.487 is direction 384.
  // The mask on the next line turns a rounded 512 back into 0.
  const float theta = dz >= 0 ? std::acos(nx) : std::acos(-nx) + AngleOffset;
  return RoundToInt(theta * DirectionsPerRadian) & (Directions - 1);
}

void TerrainSynthGenerator::GetBlockCorners(uint32_t bx, uint32_t bz, BlockCorners &corners) const {
  // Corners as signed values; the far ones may lie past the int range.
  const int64_t x0 = static_cast<int32_t>(bx), z0 = static_cast<int32_t>(bz);
  const int k[4] = {DirectionIndex(x0, z0), DirectionIndex(x0 + BlockSize, z0), DirectionIndex(x0, z0 + BlockSize),
                    DirectionIndex(x0 + BlockSize, z0 + BlockSize)};
  for (int i = 0; i < 4; ++i) {
    // Corners keep the order low, along x, along z, both, as Interpolate expects. A profile of 20
    // to 60 gives a mean of 40 and a range of 40.
    corners.mid[i] = (_lower[k[i]] + _upper[k[i]]) * 0.5f;
    corners.range[i] = _upper[k[i]] - _lower[k[i]];
  }
}

float TerrainSynthGenerator::GetHeight(int x, int z, int lastOctave) const {
  if (!_initialized) return 0.0f;
  const uint32_t ux = static_cast<uint32_t>(x), uz = static_cast<uint32_t>(z);
  // Masking the unsigned value rounds down for negative coordinates too: -1 gives block -128 and
  // an offset of 127.
  const uint32_t bx = ux & ~uint32_t(BlockSize - 1), bz = uz & ~uint32_t(BlockSize - 1);
  BlockCorners corners;
  GetBlockCorners(bx, bz, corners);
  const float fx = static_cast<float>(ux - bx) * InvBlockSize, fz = static_cast<float>(uz - bz) * InvBlockSize;
  const float base = Interpolate(corners.mid[0], corners.mid[1], corners.mid[2], corners.mid[3], TerrainSynthWeight(fx),
                                 TerrainSynthWeight(fz));
  float sum = 0.0f;
  for (int o = 0; o <= lastOctave; ++o) {
    // Lattice cells shrink from 128 vertices at octave 0 to 8 at octave 4, so they always nest
    // within the block.
    const uint32_t size = uint32_t(BlockSize) >> o;
    const float invSize = 1.0f / static_cast<float>(size);
    const uint32_t cx = ux & ~(size - 1), cz = uz & ~(size - 1);
    const float n00 = LatticeNoise(o, LatticeHash(cx, cz)), n10 = LatticeNoise(o, LatticeHash(cx + size, cz));
    const float n01 = LatticeNoise(o, LatticeHash(cx, cz + size));
    const float n11 = LatticeNoise(o, LatticeHash(cx + size, cz + size));
    const float wx = TerrainSynthWeight(static_cast<float>(ux - cx) * invSize);
    const float wz = TerrainSynthWeight(static_cast<float>(uz - cz) * invSize);
    // Starts at zero and adds in ascending octaves, just as the block fill does with its scratch;
    // another order could round differently.
    sum = sum + OctaveWeights[o] * Interpolate(n00, n10, n01, n11, wx, wz);
  }
  // The ranges use the plain fractions, while the means above use the smoothed weights. Compose
  // must keep the same distinction.
  const float range = Interpolate(corners.range[0], corners.range[1], corners.range[2], corners.range[3], fx, fz);
  return base + sum * range;
}

// Adds one weighted octave to the scratch, whose rows are packed countX apart. Column cells and
// weights are worked out once and serve all rows.
void TerrainSynthGenerator::AddOctave(float *scratch, int octave, uint32_t bx, uint32_t bz, int ox0, int oz0,
                                      int countX, int countZ, int step, bool vector) const {
  const uint32_t size = uint32_t(BlockSize) >> octave;
  const float invSize = 1.0f / static_cast<float>(size);
  const float weight = OctaveWeights[octave];
  // Per column: the lattice cell (counted from the first) and the weight.
  alignas(16) float wx[BlockSize];
  int cell[BlockSize];
  const uint32_t firstX = bx + static_cast<uint32_t>(ox0);
  const uint32_t firstCell = firstX & ~(size - 1);
  // At octave 4 cells are 8 wide: with ox0 = 4 and step 1, samples 0 to 3 get cell 0 and sample 4,
  // at offset 8, gets cell 1 with a distance of 0.
  for (int i = 0; i < countX; ++i) {
    const uint32_t x = firstX + static_cast<uint32_t>(i * step);
    const uint32_t cx = x & ~(size - 1);
    cell[i] = static_cast<int>((cx - firstCell) / size);
    wx[i] = TerrainSynthWeight(static_cast<float>(x - cx) * invSize);
  }
  // The samples lie within one block: at most 128 / 8 + 1 cells per row.
  const int cells = cell[countX - 1] + 2;
  float lattice0[BlockSize / 8 + 2], lattice1[BlockSize / 8 + 2];
  bool haveRow = false;
  uint32_t rowCell = 0;
  for (int j = 0; j < countZ; ++j) {
    const uint32_t z = bz + static_cast<uint32_t>(oz0 + j * step);
    const uint32_t cz = z & ~(size - 1);
    // Both lattice rows are recomputed only when z enters another cell; at octave 0 one pair
    // serves the whole block.
    if (!haveRow || cz != rowCell) {
      for (int c = 0; c < cells; ++c) {
        const uint32_t cx = firstCell + static_cast<uint32_t>(c) * size;
        lattice0[c] = LatticeNoise(octave, LatticeHash(cx, cz));
        lattice1[c] = LatticeNoise(octave, LatticeHash(cx, cz + size));
      }
      haveRow = true;
      rowCell = cz;
    }
    const float wz = TerrainSynthWeight(static_cast<float>(z - cz) * invSize);
    float *row = scratch + j * countX;
    if (vector) {
      const __m128 wz4 = _mm_set1_ps(wz), weight4 = _mm_set1_ps(weight);
      for (int i = 0; i < countX; i += 4) {
        // Reads four cells at a time, so countX must be a multiple of four here; FillBlock checks
        // this before any octave runs.
        const int c0 = cell[i], c1 = cell[i + 1], c2 = cell[i + 2], c3 = cell[i + 3];
        const __m128 a00 = _mm_setr_ps(lattice0[c0], lattice0[c1], lattice0[c2], lattice0[c3]);
        const __m128 a10 = _mm_setr_ps(lattice0[c0 + 1], lattice0[c1 + 1], lattice0[c2 + 1], lattice0[c3 + 1]);
        const __m128 a01 = _mm_setr_ps(lattice1[c0], lattice1[c1], lattice1[c2], lattice1[c3]);
        const __m128 a11 = _mm_setr_ps(lattice1[c0 + 1], lattice1[c1 + 1], lattice1[c2 + 1], lattice1[c3 + 1]);
        const __m128 value = Interpolate4(a00, a10, a01, a11, _mm_load_ps(wx + i), wz4);
        // The aligned load and store hold because the rows are whole groups of four floats from
        // the start of the scratch, which must itself be 16-byte aligned.
        _mm_store_ps(row + i, _mm_add_ps(_mm_load_ps(row + i), _mm_mul_ps(weight4, value)));
      }
    } else {
      for (int i = 0; i < countX; ++i) {
        const int c = cell[i];
        row[i] = row[i] + weight * Interpolate(lattice0[c], lattice0[c + 1], lattice1[c], lattice1[c + 1], wx[i], wz);
      }
    }
  }
}

// Turns the summed noise into heights, mean plus noise times range, and moves from the packed
// scratch rows to the caller's stride.
void TerrainSynthGenerator::Compose(float *values, int stride, const float *scratch, const BlockCorners &corners,
                                    int ox0, int oz0, int countX, int countZ, int step) const {
  alignas(16) float fx[BlockSize], wx[BlockSize];
  for (int i = 0; i < countX; ++i) {
    fx[i] = static_cast<float>(ox0 + i * step) * InvBlockSize;
    wx[i] = TerrainSynthWeight(fx[i]);
  }
  // Unlike the octaves, this step needs only countX to be a multiple of four and otherwise falls
  // back to the scalar loop.
  const bool vector = (countX & 3) == 0;
  for (int j = 0; j < countZ; ++j) {
    const float fz = static_cast<float>(oz0 + j * step) * InvBlockSize;
    const float wz = TerrainSynthWeight(fz);
    const float *noise = scratch + j * countX;
    float *out = values + j * stride;
    int i = 0;
    if (vector) {
      const __m128 m00 = _mm_set1_ps(corners.mid[0]), m10 = _mm_set1_ps(corners.mid[1]);
      const __m128 m01 = _mm_set1_ps(corners.mid[2]), m11 = _mm_set1_ps(corners.mid[3]);
      const __m128 r00 = _mm_set1_ps(corners.range[0]), r10 = _mm_set1_ps(corners.range[1]);
      const __m128 r01 = _mm_set1_ps(corners.range[2]), r11 = _mm_set1_ps(corners.range[3]);
      const __m128 wz4 = _mm_set1_ps(wz), fz4 = _mm_set1_ps(fz);
      for (; i < countX; i += 4) {
        const __m128 base = Interpolate4(m00, m10, m01, m11, _mm_load_ps(wx + i), wz4);
        const __m128 range = Interpolate4(r00, r10, r01, r11, _mm_load_ps(fx + i), fz4);
        // Stored unaligned, since the caller's buffer and stride may have any alignment.
        _mm_storeu_ps(out + i, _mm_add_ps(base, _mm_mul_ps(_mm_load_ps(noise + i), range)));
      }
    }
    for (; i < countX; ++i) {
      const float base = Interpolate(corners.mid[0], corners.mid[1], corners.mid[2], corners.mid[3], wx[i], wz);
      const float range =
          Interpolate(corners.range[0], corners.range[1], corners.range[2], corners.range[3], fx[i], fz);
      out[i] = base + noise[i] * range;
    }
  }
}

bool TerrainSynthGenerator::FillBlock(float *values, int stride, int bx, int bz, int ox0, int oz0, int countX,
                                      int countZ, int step) const {
  // The count limits match the BlockSize arrays in AddOctave and Compose and the BlockSize x
  // BlockSize scratch.
  if (!_initialized || !values || countX < 1 || countZ < 1 || countX > BlockSize || countZ > BlockSize) return false;
  const int lastOctave = LastOctaveForStep(step);
  const bool multipleOf4 = (countX & 3) == 0 && (countZ & 3) == 0;
  // Refuses instead of falling back to scalar code: at step 1 a fill of 10 x 16 samples returns
  // false, before values is touched.
  for (int o = 0; o <= lastOctave; ++o)
    if (VectorOctave(o, step) && !multipleOf4) return false;
  float *scratch = _noise.Data();
  // AddOctave accumulates, so noise left by the fill before must go.
  std::memset(scratch, 0, sizeof(float) * static_cast<size_t>(countX) * static_cast<size_t>(countZ));
  const uint32_t ubx = static_cast<uint32_t>(bx), ubz = static_cast<uint32_t>(bz);
  for (int o = 0; o <= lastOctave; ++o)
    AddOctave(scratch, o, ubx, ubz, ox0, oz0, countX, countZ, step, VectorOctave(o, step));
  BlockCorners corners;
  GetBlockCorners(ubx, ubz, corners);
  Compose(values, stride, scratch, corners, ox0, oz0, countX, countZ, step);
  return true;
}

void TerrainSynthGenerator::GetRange(int x0, int z0, int x1, int z1, float &lo, float &hi) const {
  int k[4] = {DirectionIndex(x0, z0), DirectionIndex(x1, z0), DirectionIndex(x0, z1), DirectionIndex(x1, z1)};
  std::sort(k, k + 4);
  // More than half a turn apart means the short way passes direction 0. Corners 5, 10, 500 and 508
  // become 500, 508, 517 and 522, and the loop below masks 512 back to 0.
  if (k[3] - k[0] > Directions / 2) {
    // The corners straddle direction 0: count the low ones a turn later.
    k[0] += Directions;
    for (int i = 1; i < 3; ++i)
      if (k[3] - k[i] > Directions / 2) k[i] += Directions;
    std::sort(k, k + 4);
  }
  lo = 3.4028235e38f;
  hi = 1.1754944e-38f;
  for (int i = k[0]; i <= k[3]; ++i) {
    const int d = i & (Directions - 1);
    if (_lower[d] < lo) lo = _lower[d];
    if (_upper[d] > hi) hi = _upper[d];
  }
}

// ---- the synthesized source ----

TerrainSynth::TerrainSynth() = default;
TerrainSynth::~TerrainSynth() = default;

bool TerrainSynth::Init(const float *heights, int width, int height, float terrainGrid) {
  if (!heights) return false;
  // The pointer is kept, not a copy, so the heights must stay valid while this object is used.
  _heights = heights;
  // Slopes of another grid size would be read out of their bounds.
  if (_slopes && (width != _width || height != _height)) _slopes = AlignedArray<float>();
  _width = width;
  _height = height;
  // Slopes are built only when there are none: another Init of the same size keeps the existing
  // ones, while the generator's profiles are taken anew.
  if (!_slopes && width >= 1 && height >= 1) BuildEdgeSlopes();
  const int smaller = std::min(width, height);
  // In cells. For a smaller side of 1024 the share gives 768; a grid of 10 m gives 120, which
  // wins, while a grid of 1 m gives 1200 and 768 stays. A negative or NaN quotient is ignored.
  float inward = ProfileShare * static_cast<float>(smaller);
  const float byGrid = ProfileMetres / terrainGrid;
  if (byGrid >= 0.0f && byGrid < inward) inward = byGrid;
  _generator.Init(heights, width, 0, 0, width, height, inward);
  return true;
}

void TerrainSynth::BuildEdgeSlopes() {
  const int w = _width, h = _height;
  // One slope per border vertex, in four runs: w for low z, w for high z, h for low x, h for high
  // x.
  _slopes = AlignedArray<float>(static_cast<size_t>(2 * w + 2 * h));
  float *slopes = _slopes.Data();
  std::fill(slopes, slopes + 2 * w + 2 * h, 0.0f);
  // The filters read 40 cells in from each edge; smaller grids keep zero
  // slopes, so the blend starts from the edge height alone.
  if (w < MinSlopeRange || h < MinSlopeRange) return;
  // Runs the filter over the cells first, first + dir, ... (count of them)
  // of a line through the grid given by its cell reader.
  auto filter = [](float &y, auto read, int first, int count, int dir) {
    // Each cell moves y about 16% of the way towards its height, which smooths out single bumps.
    for (int k = 0; k < count; ++k) y = (FilterKeep * y + read(first + k * dir)) * FilterScale;
  };
  for (int x = 0; x < w; ++x) {
    auto column = [&](int z) { return Source(x, z); };
    float y = column(40);
    // Walks outward over cells 39 to 21, notes the filtered height in a, then goes on over 20 to
    // 0. The difference is the slope, positive where the ground rises towards the edge.
    filter(y, column, 39, 19, -1);
    float a = y;
    filter(y, column, 20, 21, -1);
    slopes[x] = (y - a) * SlopeScale;
    y = column(h - 40);
    // The mirrored walk: cells h - 40 to h - 22, then h - 21 to h - 1, again outward.
    filter(y, column, h - 40, 19, 1);
    a = y;
    filter(y, column, h - 21, 21, 1);
    slopes[w + x] = (y - a) * SlopeScale;
  }
  for (int z = 0; z < h; ++z) {
    auto row = [&](int x) { return Source(x, z); };
    float y = row(40);
    filter(y, row, 39, 19, -1);
    float a = y;
    filter(y, row, 20, 21, -1);
    slopes[2 * w + z] = (y - a) * SlopeScale;
    y = row(w - 41);
    filter(y, row, w - 40, 19, 1);
    a = y;
    filter(y, row, w - 21, 21, 1);
    slopes[2 * w + h + z] = (y - a) * SlopeScale;
  }
}

// Takes the generator height s and mixes it with the edge height continued along its slope. The
// caller handles vertices inside the map first; here they would just get s back.
float TerrainSynth::Blend(int x, int z, float s) const {
  const int w = _width, h = _height;
  const bool xIn = x >= 0 && x < w, zIn = z >= 0 && z < h;
  const bool xLow = x >= -BlockSize && x < 0, xHigh = x >= w && x < w + BlockSize;
  const bool zLow = z >= -BlockSize && z < 0, zHigh = z >= h && z < h + BlockSize;
  // Edge height, outward slope per cell and distance from the map; at z = -5 below the low z edge
  // d is 5.
  float e, g, d;
  if (xIn && zLow) {
    e = Source(x, 0);
    g = SlopeLowZ(x);
    d = static_cast<float>(-z);
  } else if (zIn && xLow) {
    e = Source(0, z);
    g = SlopeLowX(z);
    d = static_cast<float>(-x);
  } else if (xIn && zHigh) {
    e = Source(x, h - 1);
    g = SlopeHighZ(x);
    d = static_cast<float>(z - h);
  } else if (zIn && xHigh) {
    e = Source(w - 1, z);
    g = SlopeHighX(z);
    d = static_cast<float>(x - w);
  } else if ((xLow || xHigh) && (zLow || zHigh)) {
    const int cornerX = xLow ? 0 : w - 1, cornerZ = zLow ? 0 : h - 1;
    const float ax = static_cast<float>(xLow ? -x : x - w), az = static_cast<float>(zLow ? -z : z - h);
    d = std::sqrt(ax * ax + az * az);
    // Shares the corner between its two edge slopes by angle: 0 along x uses the x slope, a
    // quarter turn along z the z slope. With ax = 3 and az = 4, d is 5 and the angle ratio about
    // 0.59.
    const float a = TerrainSynthWeight(std::fabs(std::atan2(az, ax)) / QuarterTurn);
    const float zSlope = zLow ? SlopeLowZ(cornerX) : SlopeHighZ(cornerX);
    const float xSlope = xLow ? SlopeLowX(cornerZ) : SlopeHighX(cornerZ);
    e = Source(cornerX, cornerZ);
    g = a * zSlope + (1.0f - a) * xSlope;
  } else {
    return s;
  }
  if (!(d < static_cast<float>(BlendDistance))) return s;
  const float b = TerrainSynthWeight(d * InvBlendDistance);
  // With e = 100, g = -0.5, d = 10, s = 60 and b = 0.25 this is 95 * 0.75 + 15 = 86.25.
  return (e + d * g) * (1.0f - b) + s * b;
}

float TerrainSynth::GetHeight(int x, int z) const {
  if (Inside(x, z)) return Source(x, z);
  return Blend(x, z, _generator.GetHeight(x, z));
}

bool TerrainSynth::FillBlock(float *values, int stride, int x, int z, int step, const TerrainSynthRect &r) const {
  if (!values || !_heights) return false;
  if (step != 1 && step != 2 && step != 4 && step != 8 && step != 16) return false;
  if (((x | z) & (BlockSize - 1)) != 0) return false;
  if (r.x0 < 0 || r.z0 < 0 || r.x1 > BlockSize || r.z1 > BlockSize || r.x0 >= r.x1 || r.z0 >= r.z1) return false;
  // Rounds up, because the rectangle's end is exclusive: 0 to 17 at step 8 gives 3 samples, at 0,
  // 8 and 16.
  const int countX = (r.x1 - r.x0 + step - 1) / step, countZ = (r.z1 - r.z0 + step - 1) / step;
  // The sample coordinates, as offsets from the corner that cannot overflow.
  const int64_t firstX = int64_t(x) + r.x0, firstZ = int64_t(z) + r.z0;
  const int64_t lastX = firstX + int64_t(countX - 1) * step, lastZ = firstZ + int64_t(countZ - 1) * step;
  // Wholly stored samples bypass the generator, and with it the rule that counts be multiples of
  // four.
  if (firstX >= 0 && firstZ >= 0 && lastX < _width && lastZ < _height) {
    for (int j = 0; j < countZ; ++j)
      for (int i = 0; i < countX; ++i)
        values[j * stride + i] = Source(static_cast<int>(firstX) + i * step, static_cast<int>(firstZ) + j * step);
    return true;
  }
  if (!_generator.FillBlock(values, stride, x, z, r.x0, r.z0, countX, countZ, step)) return false;
  // The stored heights and the blend near the map; samples farther than a
  // block beyond it keep the generator height.
  if (lastX < -BlockSize || firstX >= int64_t(_width) + BlockSize || lastZ < -BlockSize ||
      firstZ >= int64_t(_height) + BlockSize)
    return true;
  for (int j = 0; j < countZ; ++j) {
    const int sz = static_cast<int>(firstZ + int64_t(j) * step);
    for (int i = 0; i < countX; ++i) {
      const int sx = static_cast<int>(firstX + int64_t(i) * step);
      float &v = values[j * stride + i];
      // v still holds the generator height, which Blend needs as its input, so the generator must
      // have run first.
      v = Inside(sx, sz) ? Source(sx, sz) : Blend(sx, sz, v);
    }
  }
  return true;
}

bool TerrainSynth::GetBlock(float *values, int x, int z, int step, const TerrainSynthRect &subRect) const {
  // The output is packed, so the stride is the sample count. A step of 0 must not divide here;
  // FillBlock then rejects it.
  const int countX = step > 0 ? (subRect.x1 - subRect.x0 + step - 1) / step : 0;
  return FillBlock(values, countX, x, z, step, subRect);
}

bool TerrainSynth::GetRect(float *values, int x, int z, int width, int height, int step) const {
  if (!values || width < 1 || height < 1 || width > BlockSize || height > BlockSize) return false;
  if (step != 1 && step != 2 && step != 4 && step != 8 && step != 16) return false;
  const int countX = (width + step - 1) / step, countZ = (height + step - 1) / step;
  // Checked in 64 bits, so that the int sums in split cannot overflow.
  const int64_t lastX = int64_t(x) + int64_t(countX - 1) * step, lastZ = int64_t(z) + int64_t(countZ - 1) * step;
  if (lastX > INT32_MAX || lastZ > INT32_MAX) return false;
  // Split the samples by the 128-aligned blocks they fall in (two at most
  // per direction).
  struct Part {
    int block, first, count; // block corner, first sample index, samples
  };
  // For x = 120 and 16 samples at step 1 it gives block 0 with samples 0 to 7 and block 128 with
  // samples 8 to 15.
  auto split = [step](int origin, int count, Part parts[2]) {
    int n = 0, i = 0;
    while (i < count) {
      const int block = static_cast<int>(static_cast<uint32_t>(origin + i * step) & ~uint32_t(BlockSize - 1));
      int end = i;
      while (end < count &&
             ((static_cast<uint32_t>(origin + end * step) & ~uint32_t(BlockSize - 1)) == static_cast<uint32_t>(block)))
        ++end;
      parts[n++] = {block, i, end - i};
      i = end;
    }
    return n;
  };
  Part partsX[2], partsZ[2];
  const int nx = split(x, countX, partsX), nz = split(z, countZ, partsZ);
  for (int pz = 0; pz < nz; ++pz)
    for (int px = 0; px < nx; ++px) {
      const Part &bx = partsX[px], &bz = partsZ[pz];
      TerrainSynthRect rect;
      rect.x0 = x + bx.first * step - bx.block;
      rect.z0 = z + bz.first * step - bz.block;
      // One past the last sample, not a full step further: 3 samples at step 8 span 17, which
      // FillBlock counts as 3 again.
      rect.x1 = rect.x0 + (bx.count - 1) * step + 1;
      rect.z1 = rect.z0 + (bz.count - 1) * step + 1;
      // Each part has to meet FillBlock's rules by itself. A failure stops the work, with earlier
      // parts already written.
      if (!FillBlock(values + bz.first * countX + bx.first, countX, bx.block, bz.block, step, rect)) return false;
    }
  return true;
}

float TerrainSynth::GetMaxEstimate(int x0, int z0, int x1, int z1) const {
  float lo, hi;
  _generator.GetRange(x0, z0, x1, z1, lo, hi);
  // The weighted noise cannot exceed the sum of its weights, so the mean plus the range times that
  // sum estimates the top. Only profiles count here, not stored heights or the blend.
  return (lo + hi) * 0.5f + (hi - lo) * TerrainSynthGenerator::WeightSum;
}

float TerrainSynth::GetMinEstimate(int x0, int z0, int x1, int z1) const {
  float lo, hi;
  _generator.GetRange(x0, z0, x1, z1, lo, hi);
  return (lo + hi) * 0.5f - (hi - lo) * TerrainSynthGenerator::WeightSum - 2.0f;
}

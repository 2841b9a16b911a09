// The terrain surface height queries: vertex heights with clamping or the
// synthesized terrain outside the map, the triangle rule inside a cell, the
// slopes and the texture under a point, the sea rule of the above-water
// forms, coarser levels, vertex normals and the grass map.
#include <cstdint>
#include <limits>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Landscape/terrainCache.hpp"
#include "lib/Landscape/terrainSurface.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/Landscape/terrainTriangles.hpp"

namespace {

// Only heights below this are compared with the sea.
constexpr float SeaTestHeight = 1.75f;

} // namespace

// ---- vertex heights ----

float Landscape::GetHeight(int x, int z, const TerrainCache *cache) const {
  // With a synthesizer the coordinates are not clamped, and vertices inside the map come from it
  // too. The cache is consulted only in this branch; a vertex it does not contain is computed
  // directly.
  if (_terrainSynth) {
    if (cache && cache->Contains(x, z)) return cache->Get(x, z);
    return _terrainSynth->GetHeight(x, z);
  }
  // Clamping repeats the border vertices outward: x = -3 reads column 0, so a query beyond the
  // edge gets the height of the nearest border vertex.
  if (x < 0)
    x = 0;
  else if (x > _terrainRangeMask)
    x = _terrainRangeMask;
  if (z < 0)
    z = 0;
  else if (z > _terrainRangeMask)
    z = _terrainRangeMask;
  return _heights[z * _terrainRange + x];
}

// The arguments come as z, x, the reverse of GetHeight. Inside the map the stored array is read
// without asking the synthesizer; other vertices fall back to GetHeight.
float Landscape::GetHeightFast(int z, int x) const {
  // One test covers both bounds of both coordinates, provided the range is a power of two: with a
  // mask of 1023, x = 1024 sets bit 10 and x = -1 sets the sign bit, and either survives the
  // inverted mask.
  if (((x | z) & ~_terrainRangeMask) == 0) return _heights[z * _terrainRange + x];
  return GetHeight(x, z, nullptr);
}

// Vertices outside the map are ignored. _maxHeight only grows here: lowering the highest vertex
// leaves it unchanged, so treat it as an upper bound, not as the exact maximum.
void Landscape::SetHeight(int x, int z, float height) {
  if (((x | z) & ~_terrainRangeMask) != 0) return;
  _heights[z * _terrainRange + x] = height;
  if (height > _maxHeight) _maxHeight = height;
}

// In the corner names the first digit steps in x and the second in z: h01 lies at z + stepZ, h10
// at x + stepX. TerrainTriangleHeight takes them in this order.
void Landscape::GetHeightCorners(int x, int z, int stepX, int stepZ, float &h00, float &h01, float &h10, float &h11,
                                 const TerrainCache *cache) const {
  h00 = GetHeightChecked(z, x, cache);
  h01 = GetHeightChecked(z + stepZ, x, cache);
  h10 = GetHeightChecked(z, x + stepX, cache);
  h11 = GetHeightChecked(z + stepZ, x + stepX, cache);
}

// ---- heights at a point ----

float Landscape::SurfaceY(float x, float z) const {
  // Each coordinate splits into a cell index, which picks the corners, and the fraction inside the
  // cell, which picks the triangle and the place in it.
  const TerrainCellPos cx = TerrainCellOf(x * _invTerrainGrid), cz = TerrainCellOf(z * _invTerrainGrid);
  const int ix = cx.i, iz = cz.i;
  float h00, h01, h10, h11;
  CellCornerHeights(ix, iz, h00, h01, h10, h11);
  return TerrainTriangleHeight(h00, h01, h10, h11, cx.f, cz.f);
}

float Landscape::SurfaceYExt(float x, float z, float *slopeX, float *slopeZ, Texture **texture) const {
  return SurfaceYExtInline(x, z, slopeX, slopeZ, texture);
}

// The bump is returned beside the height and not added to it. It stays 0 when the point has no
// texture or the texture has no surface.
float Landscape::SurfaceYRough(float x, float z, float &slopeX, float &slopeZ, Texture *&texture, float bumpAmplitude,
                               float &bump) const {
  bump = 0.0f;
  const float y = SurfaceYExt(x, z, &slopeX, &slopeZ, &texture);
  if (texture)
    if (const SurfaceInfo *surface = texture->GetSurface())
      bump = ValueNoise(x, z, bumpAmplitude) * surface->_roughness;
  return y;
}

// Reads the terrain as if only each 2^level-th vertex existed. At level 2 the step is 4 and the
// scale factor 2^14 / 2^16 = 0.25, so one cell spans four fine ones.
float Landscape::SurfaceYAtLevel(float x, float z, int level) const {
  const int step = 1 << level;
  // 2^(16 - level) x 2^-16: exact for every level 0 .. 16.
  const float scale = static_cast<float>(1 << (16 - level)) * (1.0f / 65536.0f) * _invTerrainGrid;
  const TerrainCellPos cx = TerrainCellOf(x * scale), cz = TerrainCellOf(z * scale);
  // Cells beyond the rounding's range (huge or non-finite coordinates) are
  // kept where the vertex arithmetic cannot overflow.
  const int limit = (1 << 29) >> level;
  // At level 3 the limit is 2^26; times the step of 8 that is 2^29, which leaves room in an int
  // for the further step to the far corner.
  const int ix = cx.i < -limit ? -limit : cx.i > limit ? limit : cx.i;
  const int iz = cz.i < -limit ? -limit : cz.i > limit ? limit : cz.i;
  float h00, h01, h10, h11;
  GetHeightCorners(ix * step, iz * step, step, step, h00, h01, h10, h11, nullptr);
  return TerrainTriangleHeight(h00, h01, h10, h11, cx.f, cz.f);
}

// The difference of the two logarithms is the level: with 11 and 9 it is 2, so each fourth vertex
// counts. It has to lie in 0 .. 16 for the shifts in SurfaceYAtLevel.
float Landscape::SurfaceYOrig(float x, float z) const {
  return SurfaceYAtLevel(x, z, _terrainRangeLog - _terrainRangeLogCopy);
}

// ---- the sea ----

// The wave phases a (period 5 s) and b (period 80 s) at the game time; the
// remainders are negative for negative times.
static void SeaWavePhases(float &a, float &b) {
  const int32_t t = Glob().time;
  // The remainder is taken in integers, before a large time could lose precision as a float. For
  // positive times a runs to 1 and b to 8; in GetSeaLevel these are whole turns of the sines they
  // enter (8 gives 8, 2 and 3 turns), so the sea does not jump when they wrap.
  a = static_cast<float>(t % 5000) * 0.0002f;
  b = static_cast<float>(t % 80000) * 0.0001f;
}

// u and v are read as scaled plane coordinates and overwritten with radius and angle. On false
// they keep their values, which GetSeaLevel relies on.
bool Landscape::SeaPolarCoordinates(float &u, float &v, int segmentSize, bool engineScaled) const {
  float scale = 1.0f, offset = 0.0f;
  if (!_engine || !_engine->GetCircularWaves(static_cast<float>(segmentSize), scale, offset)) return false;
  // The middle of the map, in the same 0.02 units as the u and v that GetSeaLevel passes.
  const float centre = _landGrid * static_cast<float>(_landRange) * 0.02f * 0.5f;
  const float du = u - centre, dv = v - centre;
  float radius = std::sqrt(du * du + dv * dv);
  // The factor makes a full turn 500 units, so the angle runs from -250 to 250.
  float angle = std::atan2(du, dv) * 79.57747f;
  if (engineScaled) {
    radius = radius * scale + offset;
    angle = angle * scale + offset;
  }
  u = radius;
  v = angle;
  return true;
}

// Without waves (always so in the engine without rendering) the sea is
// flat at the sea level. With waves two sines run over the sea: one along
// the distorted x phase S, one along z; each reaches half the wave height,
// so the surface never rises more than the wave height.
float Landscape::GetSeaLevel(float x, float z) const {
  if (!_engine || !_engine->IsWaterWaves()) return _seaLevel;
  float a, b;
  SeaWavePhases(a, b);
  float u = x * 0.02f, v = z * 0.02f;
  // The result is not needed: without circular waves u and v simply stay the plane coordinates.
  SeaPolarCoordinates(u, v, _landCache ? _landCache->GetWaterSegmentSize() : LandCache::InitialSegmentSize, false);
  const float zPhase = v * 1.0f + b;
  const float sPhase = 2.0f * u + a + 0.2f * std::sin(zPhase * 1.5707964f - 3.1415927f) +
                       0.12f * std::sin(zPhase * 2.3561945f - 3.1415927f);
  const float h = GetWaves() * 0.5f;
  return _seaLevel + h * std::sin(sPhase * 6.2831855f - 3.1415927f) + h * std::sin(zPhase * 6.2831855f - 3.1415927f);
}

// The scales repeat the factors of GetSeaLevel, 2 * 0.02 along x and 1 * 0.02 along z, and the
// amplitude its half wave height. A change to one has to be made in both.
void Landscape::GetSeaWaveParams(float &xScale, float &zScale, float &amplitude) const {
  xScale = 0.04f;
  zScale = 0.02f;
  amplitude = GetWaves() * 0.5f;
}

// The matrices are input as well as output: frame keeps the elements not set here, and each layer
// is shifted from the position it comes with, so a second call on the same layers moves them
// further.
void Landscape::GetSeaWaveMatrices(Matrix4P &frame, Matrix4P &layer0, Matrix4P &layer1, Matrix4P &layer2) const {
  float a, b;
  SeaWavePhases(a, b);
  frame.Set(0, 0) = 2.0f;  // aside.x
  frame.Set(1, 1) = 1.0f;  // up.y
  frame.SetPosition(Vector3P(a, b, 0.0f));
  // A slow drift with a little swing, folded into [0, 10).
  const float seconds = static_cast<float>(Glob().time) * 0.001f;
  const float w = 0.1f * (0.1f * seconds + 0.03f * std::sin(seconds * 0.5f));
  // Subtracting 0.5 before rounding takes off the whole part: w = 1.37 rounds 0.87 to 1 and gives
  // l = 3.7.
  const float l = 10.0f * (w - static_cast<float>(RoundToInt(w - 0.5f)));
  struct Factors {
    float f1, f2;
  };
  static constexpr Factors factors[3] = {{0.3f, 0.4f}, {0.2f, 0.3f}, {0.1f, 0.2f}};
  Matrix4P *layers[3] = {&layer0, &layer1, &layer2};
  for (int i = 0; i < 3; ++i) {
    Matrix4P &m = *layers[i];
    const Vector3P up = m.DirectionUp(), dir = m.Direction();
    const Vector3P pos = m.Position();
    m.SetPosition(Vector3P(pos.X() + l * factors[i].f1 * std::sqrt(up.Y() * up.Y() + dir.Y() * dir.Y()),
                           pos.Y() + l * factors[i].f2 * std::sqrt(up.Z() * up.Z() + dir.Z() * dir.Z()), 0.0f));
  }
}

float Landscape::GetTerrainLodBias() const { return _terrainLodBias - SegmentLodDistanceLog; }

// Ground under the sea gives the highest level the waves can reach, not the wave at this point.
// SurfaceYAboveWaterExt uses the actual wave.
float Landscape::SurfaceYAboveWater(float x, float z) const {
  const float y = SurfaceYExt(x, z);
  if (y >= SeaTestHeight) return y;
  const float seaMax = GetSeaLevelMax();
  return y < seaMax ? seaMax : y;
}

float Landscape::SurfaceYAboveWaterExt(float x, float z, float *slopeX, float *slopeZ, Texture **texture) const {
  return LiftToSea(x, z, SurfaceYExt(x, z, slopeX, slopeZ, texture), slopeX, slopeZ, texture);
}

// The tests run from cheap to costly: the waves are computed only for ground below their highest
// level. Ground that a wave trough leaves bare keeps its own height, slopes and texture.
float Landscape::LiftToSea(float x, float z, float y, float *slopeX, float *slopeZ, Texture **texture) const {
  if (y >= SeaTestHeight) return y;
  if (y < GetSeaLevelMax()) {
    const float sea = GetSeaLevel(x, z);
    if (y < sea) {
      // Only slopeX is tested, so the two slope pointers have to be passed together or both be
      // null. The sea counts as level even on a wave.
      if (slopeX) {
        *slopeX = 0.0f;
        *slopeZ = 0.0f;
      }
      if (texture) *texture = _seaTexture;
      return sea;
    }
  }
  return y;
}

// ---- derived queries ----

void Landscape::SurfaceNormal(Vector3P &normal, float x, float z) const {
  float slopeX = 0.0f, slopeZ = 0.0f;
  SurfaceYExt(x, z, &slopeX, &slopeZ);
  // A surface that rises by slopeX and slopeZ has the upward normal (-slopeX, 1, -slopeZ); flat
  // ground gives (0, 1, 0).
  normal = Vector3P(-slopeX, 1.0f, -slopeZ).Normalized();
}

void Landscape::PointOnSurface(Vector3P &point, float x, float offset, float z) const {
  point = Vector3P(x, SurfaceYAboveWaterExt(x, z) + offset, z);
}

float Landscape::AboveSurface(const Vector3P &point) const { return point.Y() - SurfaceY(point.X(), point.Z()); }

float Landscape::AboveSurfaceOrSea(const Vector3P &point) const {
  return point.Y() - SurfaceYAboveWaterExt(point.X(), point.Z());
}

// Built from the height differences of the four neighbours. This normal points down, (0, -1, 0) on
// flat ground, opposite to SurfaceNormal.
void Landscape::VertexNormal(Vector3P &normal, int x, int z) const {
  const float left = GetHeightFast(z, x - 1), right = GetHeightFast(z, x + 1);
  const float back = GetHeightFast(z - 1, x), front = GetHeightFast(z + 1, x);
  normal = Vector3P(right - left, -_terrainGrid, front - back).Normalized();
}

namespace {

// Rule shared by the landscape and the free form over any grid: heights at
// the levels 0 .. 2 of a vertex through the corner reader
// corners(x, z, step, h00, h01, h10, h11).
template <class CornerReader> void LevelHeights(int x, int z, int first, float out[3], const CornerReader &corners) {
  // first is the finest level wanted and has to lie in 0 .. 2; only then are all three entries
  // written.
  int level = first < 1 ? 1 : first;
  if (first == 0) {
    float h00, h01, h10, h11;
    // With a step of 0 the four corners are the vertex itself, so no neighbour is read.
    corners(x, z, 0, h00, h01, h10, h11);
    out[0] = h00;
  }
  for (int i = level; i <= 2; ++i) {
    const int d = 1 << i;
    // The low bits give the place inside the coarse cell: x = 5 at step 4 has mx = 1, corner 4 and
    // fraction 0.25. For x = -1 they give 3 and corner -4, so negative vertices work too.
    const int mx = x & (d - 1), mz = z & (d - 1);
    const float fx = static_cast<float>(mx) / static_cast<float>(d);
    const float fz = static_cast<float>(mz) / static_cast<float>(d);
    float h00, h01, h10, h11;
    corners(x - mx, z - mz, d, h00, h01, h10, h11);
    out[i] = TerrainTriangleHeight(h00, h01, h10, h11, fx, fz);
  }
  const int last = first < 0 ? 0 : first > 2 ? 2 : first;
  // Levels finer than first repeat its height: with first = 2 all three entries are equal.
  for (int i = 0; i < last; ++i) out[i] = out[last];
}

} // namespace

void Landscape::VertexLevelHeights(int x, int z, int first, float out[3]) const {
  LevelHeights(x, z, first, out, [this](int cx, int cz, int step, float &h00, float &h01, float &h10, float &h11) {
    GetHeightCorners(cx, cz, step, step, h00, h01, h10, h11, nullptr);
  });
}

// Nothing is clamped here. The grid has to hold the far corners too, even when the vertex lies on
// a coarse one: x = 8 at level 2 also reads column 12.
void VertexLevelHeights(const float *grid, int rowLength, int x, int z, int first, float out[3]) {
  LevelHeights(x, z, first, out,
               [grid, rowLength](int cx, int cz, int step, float &h00, float &h01, float &h10, float &h11) {
                 h00 = grid[cz * rowLength + cx];
                 h01 = grid[(cz + step) * rowLength + cx];
                 h10 = grid[cz * rowLength + cx + step];
                 h11 = grid[(cz + step) * rowLength + cx + step];
               });
}

void Landscape::CellClutterHeights(int x, int z, int dx, int dz, float &g00, float &g01, float &g10,
                                   float &g11) const {
  g00 = static_cast<float>(GetGrass(x, z)) * GrassUnit;
  g01 = static_cast<float>(GetGrass(x, z + dz)) * GrassUnit;
  g10 = static_cast<float>(GetGrass(x + dx, z)) * GrassUnit;
  g11 = static_cast<float>(GetGrass(x + dx, z + dz)) * GrassUnit;
}

// Uses the same cell split and triangle rule as SurfaceY, so the grass height bends along the same
// edges as the ground.
float Landscape::GrassHeightAt(float x, float z) const {
  const TerrainCellPos cx = TerrainCellOf(x * _invTerrainGrid), cz = TerrainCellOf(z * _invTerrainGrid);
  float g00, g01, g10, g11;
  CellClutterHeights(cx.i, cz.i, 1, 1, g00, g01, g10, g11);
  return TerrainTriangleHeight(g00, g01, g10, g11, cx.f, cz.f);
}

Texture *Landscape::PrimaryTexture(int x, int z) const { return PrimaryTextureAt(x, z); }

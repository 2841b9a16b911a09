// The grass height map: how high the ground clutter stands at every terrain
// vertex, estimated from the clutter the surfaces grow and thinned under
// large objects with roadways.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterHeightSampler.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Landscape/objectList.hpp"

namespace {

// Grass bytes are centimetres.
constexpr float GrassPerMetre = 100.0f;
// Objects from this radius (model radius times scale) up clear the grass
// under their roadways.
constexpr float GrassClearingRadius = 4.0f;
// Short-lived entities clear only this part of their radius.
constexpr float TempVehicleRadiusFactor = 0.1f;
// The geography bit of a square covered by objects, and the world version
// from which the stored grass already leaves such squares alone.
constexpr int GeographyCovered = 0x10;
constexpr int CoveredGrassVersion = 20;
// The clutter heights one band of the grass pass keeps at most, unless a
// single square needs more (16 MB).
constexpr int GrassBandPoints = 1 << 22;

bool ClearsGrass(const Object *object) {
  const LODShapeWithShadow *shape = object ? object->GetShape() : nullptr;
  return shape && shape->_special[SLRoadway] >= 0 && shape->_boundingSphere * object->Scale() >= GrassClearingRadius;
}

} // namespace

// ---- the two copies ----

void Landscape::ClearGrassMap() {
  const int vertices = _terrainRange * _terrainRange;
  _grassStored.Clear();
  _grassStored.Resize(vertices);
  for (uint8_t &height : _grassStored) height = 0;
  _grass = _grassStored;
  _grassWidth = _grassHeight = _terrainRange;
}

void Landscape::FreeGrassMap() {
  _grassStored.Clear();
  _grass.Clear();
  _grassWidth = _grassHeight = 0;
}

void Landscape::ResetGrassMap() { ClearGrassMap(); }

void Landscape::CreateGrassMapIfMissing() {
  if (_grassStored.Size() == 0) InitGrassMap();
}

void Landscape::RefreshGrassMap() {
  if (_grassStored.Size() == 0) return;
  FlushSegments();
  _grass = _grassStored;
  _grassWidth = _grassHeight = _terrainRange;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) ClearGrassUnderSquare(x, z);
}

// ---- clearing under objects ----

bool Landscape::ClearGrassRect(int x0, int z0, int x1, int z1) {
  x0 = std::max(x0, 0), z0 = std::max(z0, 0);
  x1 = std::min(x1, _grassWidth - 1), z1 = std::min(z1, _grassHeight - 1);
  bool changed = false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      uint8_t &height = _grass[z * _grassWidth + x];
      if (height != 0) changed = true;
      height = 0;
    }
  return changed;
}

void Landscape::ClearGrassUnderSquare(int x, int z) {
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return;
  const int shift = _terrainRangeLog - _landRangeLog;
  bool changed = false;
  if (_geography(x, z) & GeographyCovered) {
    // Newer stored grids already hold nothing under covered squares.
    if (!_objIndex || _worldVersion >= CoveredGrassVersion) return;
    changed = ClearGrassRect(x << shift, z << shift, (x + 1) << shift, (z + 1) << shift);
  } else if (const ObjectListFull *list = _objects(x, z)) {
    const float g = _terrainGrid;
    for (int i = 0; i < list->Size(); ++i) {
      const Object *object = (*list)[i];
      const int kind = object->GetObjectType();
      if (kind == Object::Primary || kind == Object::Network || !ClearsGrass(object)) continue;
      float r = object->GetShape()->_boundingSphere * object->Scale();
      if (kind == Object::TypeTempVehicle) r *= TempVehicleRadiusFactor;
      const Vector3P p = object->GetPosition();
      changed |= ClearGrassRect(RoundToInt((p.X() - r) / g - 0.5f), RoundToInt((p.Z() - r) / g - 0.5f),
                                RoundToInt((p.X() + r) / g + 0.5f), RoundToInt((p.Z() + r) / g + 0.5f));
    }
  }
  if (changed) ReleaseSegment(x, z);
}

void Landscape::ClearGrassUnderObject(const Object *object) {
  if (!object) return;
  const Vector3P p = object->GetPosition();
  ClearGrassUnderSquare(RoundToInt(p.X() * _invLandGrid - 0.5f), RoundToInt(p.Z() * _invLandGrid - 0.5f));
}

void Landscape::RefreshClutterState(int x, int z) { ClearGrassUnderSquare(x, z); }

// ---- heights ----

float Landscape::ClutterHeightAt(float x, float z, const RefArray<Object> &objects) const {
  ClutterHeightSampler sampler(*this);
  return sampler.HeightAt(x, z, objects);
}

void Landscape::InitGrassMap() { InitGrassMapInBands(GrassBandPoints); }

void Landscape::InitGrassMapInBands(int bandPoints) {
  const int32_t startMs = GetAppTimeMs();
  const int range = _terrainRange;
  _grassStored.Clear();
  _grassStored.Resize(range * range);
  for (uint8_t &height : _grassStored) height = 0;
  ClutterHeightSampler sampler(*this);
  // Without a usable clutter grid there is no clutter: the sampling window
  // would not even be finite.
  if (sampler.HasClutterGrid() && range > 0) {
    const float g = _terrainGrid, c = sampler.ClutterGrid();
    const int w = RoundToInt(g / c - 0.5f);
    const int span = 2 * w + 1;
    const int shift = _terrainRangeLog - _landRangeLog;
    const int side = 1 << shift;
    // The weights of one axis of the window, and their sum over the whole
    // window (the same for every vertex, summed in the same order).
    std::vector<float> weights(static_cast<size_t>(span));
    for (int d = -w; d <= w; ++d) weights[size_t(d + w)] = std::max(0.0f, 1.0f - std::fabs(float(d) * c) / g);
    float weightSum = 0;
    for (int dz = 0; dz < span; ++dz) {
      const float wz = weights[size_t(dz)];
      for (int dx = 0; dx < span; ++dx) weightSum += weights[size_t(dx)] * wz;
    }
    // The clutter-grid point that sample d of vertex v falls on; both axes
    // have the same vertices, so one table serves both.
    std::vector<int> points(size_t(range) * size_t(span));
    for (int v = 0; v < range; ++v)
      for (int d = -w; d <= w; ++d)
        points[size_t(v) * size_t(span) + size_t(d + w)] = sampler.PointIndex(float(v) * g + float(d) * c);
    const auto [lowest, highest] = std::minmax_element(points.begin(), points.end());
    const int pMin = *lowest, pCount = *highest - *lowest + 1;
    // The points of vertices [v0, v0 + side) lie in [first, last].
    auto pointSpan = [&](int v0, int &first, int &last) {
      const auto [lo, hi] = std::minmax_element(points.begin() + ptrdiff_t(v0) * span,
                                                points.begin() + ptrdiff_t(v0 + side) * span);
      first = *lo, last = *hi;
    };
    // The land square of every point, squares outside the land folded to
    // one beyond its edge (they all use the base material), and the source
    // of every square so folded.
    std::vector<int> squareOf(static_cast<size_t>(pCount));
    for (int p = 0; p < pCount; ++p)
      squareOf[size_t(p)] = std::clamp(sampler.SquareOfPoint(pMin + p), -1, _landRange);
    const int sourceSide = _landRange + 2;
    std::vector<const ClutterHeightSampler::Source *> sources(size_t(sourceSide) * size_t(sourceSide));
    for (int z = -1; z <= _landRange; ++z)
      for (int x = -1; x <= _landRange; ++x)
        sources[size_t(z + 1) * size_t(sourceSide) + size_t(x + 1)] = &sampler.SourceOfSquare(x, z);
    auto sourceOf = [&](int i, int k) -> const ClutterHeightSampler::Source & {
      return *sources[size_t(squareOf[size_t(k - pMin)] + 1) * size_t(sourceSide) +
                      size_t(squareOf[size_t(i - pMin)] + 1)];
    };
    // Whether every point of [i0, i1] x [k0, k1] is 0 whatever the objects.
    auto allZero = [&](int i0, int i1, int k0, int k1) {
      for (int z = squareOf[size_t(k0 - pMin)]; z <= squareOf[size_t(k1 - pMin)]; ++z)
        for (int x = squareOf[size_t(i0 - pMin)]; x <= squareOf[size_t(i1 - pMin)]; ++x)
          if (!sources[size_t(z + 1) * size_t(sourceSide) + size_t(x + 1)]->AlwaysZero()) return false;
      return true;
    };

    // The heights of the points a run of squares of one row samples,
    // roadways aside (the whole row unless that passes bandPoints), and
    // of the points one square samples with its roadways; NaN until
    // computed, each computed once.
    std::vector<float> band, square;
    RefArray<Object> objects;
    for (int sz = 0; sz < _landRange; ++sz) {
      const int vz0 = sz * side;
      int k0, k1;
      pointSpan(vz0, k0, k1);
      const int rows = k1 - k0 + 1;
      const int bandWidthLimit = std::max(1, bandPoints / rows);
      bool banded = false;
      int bandFirst = 0, bandLast = 0;
      for (int sx = 0; sx < _landRange; ++sx) {
        const int vx0 = sx * side;
        int i0, i1;
        pointSpan(vx0, i0, i1);
        // Nothing grows under any sample: every vertex stays 0.
        if (allZero(i0, i1, k0, k1)) continue;
        if (!banded || i0 < bandFirst || i1 > bandLast) {
          banded = true;
          bandFirst = i0;
          bandLast = std::max(i1, std::min(pMin + pCount - 1, i0 + bandWidthLimit - 1));
          band.assign(size_t(bandLast - bandFirst + 1) * size_t(rows), std::nanf(""));
        }
        const size_t bandWidth = size_t(bandLast - bandFirst + 1);
        auto baseAt = [&](int i, int k) {
          float &cached = band[size_t(k - k0) * bandWidth + size_t(i - bandFirst)];
          if (std::isnan(cached)) cached = sampler.BaseHeight(sourceOf(i, k), i, k);
          return cached;
        };
        objects.Clear();
        CollectRoadwayObjects(sx, sz, objects);
        const int squareW = i1 - i0 + 1;
        if (objects.Size() > 0) square.assign(size_t(squareW) * size_t(k1 - k0 + 1), std::nanf(""));
        auto heightAt = [&](int i, int k) {
          if (objects.Size() == 0) return baseAt(i, k);
          float &cached = square[size_t(k - k0) * size_t(squareW) + size_t(i - i0)];
          if (std::isnan(cached)) cached = sampler.WithRoadways(baseAt(i, k), i, k, objects);
          return cached;
        };
        for (int vz = vz0; vz < vz0 + side; ++vz) {
          const int *kz = &points[size_t(vz) * size_t(span)];
          for (int vx = vx0; vx < vx0 + side; ++vx) {
            const int *ix = &points[size_t(vx) * size_t(span)];
            float sum = 0;
            for (int dz = 0; dz < span; ++dz) {
              const float wz = weights[size_t(dz)];
              for (int dx = 0; dx < span; ++dx) sum += weights[size_t(dx)] * wz * heightAt(ix[dx], kz[dz]);
            }
            float average = weightSum != 0 ? sum / weightSum : 0.0f;
            if (!_objIndex) {
              for (int o = 0; o < objects.Size(); ++o) {
                const Object *object = objects[o];
                const int kind = object->GetObjectType();
                if ((kind != Object::Primary && kind != Object::Network) || !ClearsGrass(object)) continue;
                const float r = object->GetShape()->_boundingSphere * object->Scale();
                const Vector3P p = object->GetPosition();
                const int last = range - 1;
                const int x0 = std::max(0, RoundToInt((p.X() - r) / g - 0.5f));
                const int x1 = std::min(last, RoundToInt((p.X() + r) / g + 0.5f));
                const int z0 = std::max(0, RoundToInt((p.Z() - r) / g - 0.5f));
                const int z1 = std::min(last, RoundToInt((p.Z() + r) / g + 0.5f));
                if (vx < x0 || vx > x1 || vz < z0 || vz > z1) continue;
                if (object->RoadwayOverlapsRect(float(vx - 1) * g, float(vx + 1) * g, float(vz - 1) * g,
                                                float(vz + 1) * g)) {
                  average = 0;
                  break;
                }
              }
            }
            const float centimetres = std::clamp(average * GrassPerMetre, 0.0f, 255.0f);
            _grassStored[vz * range + vx] = uint8_t(RoundToInt(centimetres));
          }
        }
      }
    }
  }
  _grass = _grassStored;
  _grassWidth = _grassHeight = range;
  LogDeveloperLine("Init grass (%s): %d ms", _worldFileName.Data() ? _worldFileName.Data() : "",
                   int(GetAppTimeMs() - startMs));
}

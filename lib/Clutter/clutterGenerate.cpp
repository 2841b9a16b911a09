// Generating the clutter cache: the update that makes the grid follow the
// rectangle around the camera, and the placement of the clutter of one
// terrain cell from the position maps of the layers under it.
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"

namespace {

// The source position of the check that a mask is decoded.
namespace ClutterGenerateSource {
constexpr const char *File = "Lib/landClutter";
constexpr int LoadedLine = 1573;
constexpr const char *LoadedExpression = "layerMaskItem->Loaded()";
} // namespace ClutterGenerateSource

// cos 15 degrees: edges bending less than this never move an item.
constexpr float ClutterEdgeCosLimit = 0.9659258f;
constexpr float ClutterTwoPi = 6.2831855f;
// Out-of-view cells kept per (distance / terrain grid)^2.
constexpr int ClutterCellsPerArea = 16;
// The tint of an item over a given ground colour, and over the model's
// own colour.
constexpr float SurfaceTintMin = 0.5f, SurfaceTintMax = 2.0f;
constexpr float ModelTintMin = 0.33f, ModelTintMax = 3.0f;

int32_t SeedPlus(int32_t seed, int n) { return int32_t(uint32_t(seed) + uint32_t(n)); }

// One tint component: the quotient clamped. 0 / 0 gives no tint at all
// (NaN would pass the clamp and reach the drawing).
float TintComponent(float satellite, float reference, float lo, float hi) {
  if (satellite == 0 && reference == 0) return 1.0f;
  float t = satellite / reference;
  ClampFloat(t, lo, hi);
  return t;
}

Color ClutterTint(const Color &satellite, const Color &reference, float lo, float hi) {
  return Color(TintComponent(satellite.r, reference.r, lo, hi), TintComponent(satellite.g, reference.g, lo, hi),
               TintComponent(satellite.b, reference.b, lo, hi), satellite.a / reference.a);
}

// What the terrain cells of one land square share while they are generated.
struct ClutterSquareSource {
  Landscape *landscape = nullptr;
  TexMaterial *material = nullptr;
  const LayerMaskCacheItem *item = nullptr;
  const TexGenInfo *texGen = nullptr;
  GroundClutterPosMaps *maps = nullptr;
  uint32_t layerBits = 0;
  int stageCount = 0;
  const char *materialName = "";
  RefArray<Object> roadways;
  // Clutter cells per land square side (0: no position maps), their size
  // and the clutter cells per terrain cell side.
  int n = 0;
  float c = 0, r = 0;
  // The square's world origin and its terrain cells per side.
  float x0 = 0, z0 = 0;
  int cellsPerSquare = 1;
};

// The lower or upper triangle of a terrain cell and the neighbour across one
// edge: their normals (not normalised) from the slopes.
Vector3P SlopeNormal(float dX, float dZ) { return Vector3P(-dX, 1, -dZ); }

// Whether the edge between the own and the neighbour triangle bends away.
bool ConvexEdge(const Vector3P &own, const Vector3P &neighbour, const Vector3P &edge) {
  return own.CrossProduct(neighbour).DotProduct(edge) > 0;
}

class ClutterCellGenerator {
public:
  // Terrain cell (j, k), column e and row f of the square.
  ClutterCellGenerator(const ClutterSquareSource &source, int j, int k, int e, int f)
      : _s(source), _j(j), _k(k), _e(e), _f(f) {}

  void Generate(GroundClutterCacheItem &cell);

private:
  void PrepareTerrain();
  // One clutter cell (a, b) of the square; nothing when it grows nothing
  // in this terrain cell.
  void Place(GroundClutterCacheItem &cell, int a, int b);

  const ClutterSquareSource &_s;
  int _j, _k, _e, _f;
  float _g = 0;
  float _h00 = 0, _h10 = 0, _h01 = 0, _h11 = 0;
  float _lowerDX = 0, _lowerDZ = 0, _upperDX = 0, _upperDZ = 0;
  float _cos[5] = {};
  bool _convex[5] = {};
  Vector3P _n00, _n10, _n01, _n11;
  GroundClutterPosMap *_bookedMap = nullptr;
};

void ClutterCellGenerator::PrepareTerrain() {
  const Landscape &land = *_s.landscape;
  const int j = _j, k = _k;
  const float g = _g = land.GetTerrainGrid();
  auto h = [&land](int x, int z) { return land.GetHeight(x, z); };
  _h00 = h(j, k), _h10 = h(j + 1, k), _h01 = h(j, k + 1), _h11 = h(j + 1, k + 1);
  _lowerDX = (_h10 - _h00) / g, _lowerDZ = (_h01 - _h00) / g;
  _upperDX = (_h11 - _h01) / g, _upperDZ = (_h11 - _h10) / g;
  const Vector3P lower = SlopeNormal(_lowerDX, _lowerDZ), upper = SlopeNormal(_upperDX, _upperDZ);
  const Vector3P left = SlopeNormal((_h01 - h(j - 1, k + 1)) / g, _lowerDZ);
  const Vector3P right = SlopeNormal((h(j + 2, k) - _h10) / g, _upperDZ);
  const Vector3P below = SlopeNormal(_lowerDX, (_h10 - h(j + 1, k - 1)) / g);
  const Vector3P above = SlopeNormal(_upperDX, (h(j, k + 2) - _h01) / g);
  _cos[0] = left.CosAngle(lower);
  _cos[1] = right.CosAngle(upper);
  _cos[2] = below.CosAngle(lower);
  _cos[3] = above.CosAngle(upper);
  _cos[4] = lower.CosAngle(upper);
  _convex[0] = ConvexEdge(lower, left, Vector3P(0, _h01 - _h00, g));
  _convex[1] = ConvexEdge(upper, right, Vector3P(0, _h10 - _h11, -g));
  _convex[2] = ConvexEdge(lower, below, Vector3P(-g, _h00 - _h10, 0));
  _convex[3] = ConvexEdge(upper, above, Vector3P(g, _h11 - _h01, 0));
  _convex[4] = ConvexEdge(lower, upper, Vector3P(g, _h10 - _h01, -g));
  land.VertexNormal(_n00, j, k);
  land.VertexNormal(_n10, j + 1, k);
  land.VertexNormal(_n01, j, k + 1);
  land.VertexNormal(_n11, j + 1, k + 1);
}

void ClutterCellGenerator::Generate(GroundClutterCacheItem &cell) {
  // Without position maps no clutter cell is visited.
  if (_s.n <= 0) return;
  PrepareTerrain();
  const int cellX = _e, cellZ = _f;
  const float r = _s.r;
  const int last = _s.n - 1;
  auto clampCell = [last](int i) { return std::clamp(i, 0, last); };
  const int a0 = clampCell(RoundToInt(r * float(cellX) - 0.5f));
  const int a1 = clampCell(RoundToInt(r * float(cellX + 1) + 0.5f));
  const int b0 = clampCell(RoundToInt(r * float(cellZ) - 0.5f));
  const int b1 = clampCell(RoundToInt(r * float(cellZ + 1) + 0.5f));
  for (int b = b0; b <= b1; ++b)
    for (int a = a0; a <= a1; ++a) Place(cell, a, b);
}

void ClutterCellGenerator::Place(GroundClutterCacheItem &cell, int a, int b) {
  const int32_t seed = MortonCode6(a, b);
  const float c = _s.c, g = _g;
  // The layer under the clutter cell's centre.
  float u, v;
  WorldPosToUV(*_s.texGen, _s.x0 + (float(a) + 0.5f) * c, _s.z0 + (float(b) + 0.5f) * c, u, v);
  const int layer =
      _s.item->IsLoaded() ? _s.item->LayerAt(_s.layerBits, _s.stageCount, _s.materialName, u, v) : -1;
  if (layer < 0 || !_s.maps) return;
  GroundClutterPosMapWithTex *map = _s.maps->Get(layer);
  if (!map) return;
  map->MakeReady();
  if (map != _bookedMap) {
    _s.landscape->UseClutterPosMap(map);
    _bookedMap = map;
  }

  // The item belongs to the terrain cell it lies in.
  const int cellX = _e, cellZ = _f;
  const GroundClutterPosMap::Offset &offset = map->GetOffset(a, b);
  float x = (float(a) + offset.x) * c - float(cellX) * g;
  float z = (float(b) + offset.z) * c - float(cellZ) * g;
  const AutoArray<ClutterInfo> &types = _s.landscape->GetClutterTypes();
  const int typeIndex = map->GetType(a, b);
  if (!(x >= 0 && x < g && z >= 0 && z < g) || typeIndex < 0 || typeIndex >= types.Size() ||
      !types[typeIndex]._shape) {
    map->Release();
    return;
  }
  const ClutterInfo &type = types[typeIndex];
  const LODShapeWithShadow &shape = *type._shape;

  const float scale = type._scaleMin + HashRandom(SeedPlus(seed, 4)) * (type._scaleMax - type._scaleMin);
  const Vector3P &bMin = shape._minMax[0], &bMax = shape._minMax[1];
  const float radius = scale * std::max(std::max(-bMin.X(), -bMin.Z()), std::max(bMax.X(), bMax.Z()));

  // Keep the footprint off edges that bend away sharply enough.
  const float t = std::min(1 - (0.1f / radius) * (0.1f / radius), ClutterEdgeCosLimit);
  const float x0 = x, z0 = z;
  if (t > _cos[0] && _convex[0] && x0 - radius < 0) x = radius;
  if (t > _cos[1] && _convex[1] && x0 + radius > g) x -= x0 + radius - g;
  if (t > _cos[2] && _convex[2] && z0 - radius < 0) z = radius;
  if (t > _cos[3] && _convex[3] && z0 + radius > g) z -= z0 + radius - g;
  const float d = (x + z - g) * 0.70710677f;
  if (_cos[4] < ClutterEdgeCosLimit && _convex[4] && std::fabs(d) < radius) {
    const float q = (radius - std::fabs(d)) * 1.4142135f;
    if (d > 0) {
      (x < z ? x : z) += q;
    } else {
      (x >= z ? x : z) -= q;
    }
  }

  // The height on the triangle the item stands on.
  float y, dX, dZ;
  if (x + z <= g) {
    dX = _lowerDX, dZ = _lowerDZ;
    y = _h00 + x * dX + z * dZ;
  } else {
    dX = _upperDX, dZ = _upperDZ;
    y = _h10 + _h01 - _h11 + x * dX + z * dZ;
  }
  const Vector3P position(float(_j) * g + x, y, float(_k) * g + z);

  // Roads whose surface grows no clutter keep it off.
  if (_s.roadways.Size() > 0) {
    if (TexMaterial *road = _s.landscape->RoadwayTextureUnder(_s.roadways, position)) {
      const SurfaceInfo *surface = road->GetSurface();
      if (surface && surface->_terrainClutterFactor <= 0) {
        map->Release();
        return;
      }
    }
  }

  AutoArray<ClutterInstance> &instances = cell.InstancesOf(&type);
  ClutterInstance &item = instances[instances.Add(ClutterInstance())];
  item.position = position;
  item.radius = radius;
  item.seed = seed;
  item.slopeX = dX;
  item.slopeZ = dZ;
  item.scale = scale;
  item.bendX = item.bendZ = 0;
  item.bendTime = ClutterInstance::NeverBent;
  const float angle = HashRandom(SeedPlus(seed, 3)) * ClutterTwoPi;
  for (int i = 0; i < 4; ++i) {
    int byte = RoundToInt(HashRandom(SeedPlus(seed, 5 + i)) * 255);
    item.random[i] = uint8_t(std::clamp(byte, 0, 255));
  }

  const Color satellite = UnpackColor(PackedColor(_s.item->GetSatColor(u, v)));
  if (type._hasSurfaceColor) {
    item.tint = ClutterTint(satellite, type._surfaceColor, SurfaceTintMin, SurfaceTintMax);
  } else if (shape.NLevels() > 0 && shape.LevelShape(0)) {
    item.tint = ClutterTint(satellite, UnpackColor(shape.LevelShape(0)->GetColor()), ModelTintMin, ModelTintMax);
  } else {
    item.tint = Color(1, 1, 1, 1);
  }

  const float fx = x / g, fz = z / g;
  const Vector3P nLow = _n00 + (_n10 - _n00) * fx, nHigh = _n01 + (_n11 - _n01) * fx;
  item.normal = nLow + (nHigh - nLow) * fz;

  Matrix3P rotation;
  rotation.SetRotationY(angle);
  if (scale <= type._swayScaleStart && scale <= type._bendScaleStart) {
    // Never moves: it follows the slope.
    const Matrix3P shear(Vector3P(1, dX, 0), Vector3P(0, 1, 0), Vector3P(0, dZ, 1));
    item.orientation = shear * rotation;
  } else {
    item.orientation = rotation;
  }
  item.orientation *= scale;
}

} // namespace

void GroundClutterCacheItem::UpdateBounds() {
  bool any = false;
  Vector3P lo(0, 0, 0), hi(0, 0, 0);
  for (int t = 0; t < _types.Size(); ++t) {
    const ClutterInfo *type = _types[t];
    if (!type->_object || !type->_shape) continue;
    const float grow = 1.3f * type->_shape->_boundingSphere;
    const Vector3P reach(grow, grow, grow);
    for (const ClutterInstance &instance : _instances[t]) {
      const Vector3P a = instance.position - reach, b = instance.position + reach;
      if (!any) {
        lo = a, hi = b, any = true;
      } else {
        lo.MinWith(a);
        hi.MaxWith(b);
      }
    }
  }
  _bMin = lo, _bMax = hi;
  _bCenter = (lo + hi) * 0.5f;
  _bRadius = lo.Distance(hi) * 0.5f;
}

void GroundClutterCache::Update(Landscape &landscape, int x0, int x1, int z0, int z1, float distance) {
  if (x0 == _x0 && z0 == _z0 && x1 + 1 == _xEnd && z1 + 1 == _zEnd) return;

  const int cellsPerSquare = 1 << (landscape.GetTerrainRangeLog() - landscape.GetLandRangeLog());
  MoveGridOutOfView();
  SetGrid(x0, z0, x1 + 1, z1 + 1, cellsPerSquare);

  const float g = landscape.GetTerrainGrid(), landGrid = landscape.GetLandGrid();
  ClutterSquareSource source;
  source.landscape = &landscape;
  source.cellsPerSquare = cellsPerSquare;
  source.n = ClutterPosMapSize(landGrid, landscape.GetClutterGrid());
  if (source.n > 0) {
    source.c = landGrid / float(source.n);
    source.r = g / source.c;
  }
  LayerMaskCache *masks = landscape.GetLayerMaskCache();
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      TexMaterial *material = landscape.GetMaterial(z, x);
      if (!material || !masks) continue;
      bool ready = false;
      LayerMaskCacheItem *item = masks->Get(material, true, ready);
      if (!item || landscape.GetClutterTypes().Size() == 0) continue;
      if (!item->IsLoaded())
        FailedAssertion(ClutterGenerateSource::File, ClutterGenerateSource::LoadedLine,
                        ClutterGenerateSource::LoadedExpression);
      const TexGenInfo *texGen = FindWorldPosTexGen(*material);
      if (!texGen) continue;
      source.material = material;
      source.item = item;
      source.texGen = texGen;
      source.maps = dynamic_cast<GroundClutterPosMaps *>(material->GetCustomData());
      source.layerBits = material->GetTerrainLayerMask();
      source.stageCount = material->GetStageCount();
      source.materialName = material->GetName().Data() ? material->GetName().Data() : "";
      source.x0 = float(x) * landGrid;
      source.z0 = float(z) * landGrid;
      source.roadways.Clear();
      landscape.CollectRoadwayObjects(x, z, source.roadways);

      for (int k = z * cellsPerSquare; k < (z + 1) * cellsPerSquare; ++k)
        for (int j = x * cellsPerSquare; j < (x + 1) * cellsPerSquare; ++j) {
          Ref<GroundClutterCacheItem> cell = TakeOutOfView(j, k);
          if (!cell) {
            cell = new GroundClutterCacheItem(j, k);
            ClutterCellGenerator(source, j, k, j - x * cellsPerSquare, k - z * cellsPerSquare).Generate(*cell);
            cell->UpdateBounds();
            cell->Compact();
            ++_generatedCells;
          }
          SetGridCell(j, k, cell);
        }
    }

  // Out-of-view cells beyond what the distance needs are freed, oldest
  // first.
  const float cells = distance / g;
  const int area = int(std::nearbyint(cells * cells + 0.5f));
  while (AgeListCount() > ClutterCellsPerArea * area)
    if (FreeOneItem() == 0) break;

  RebuildPresentTypes(landscape);
}

void GroundClutterCache::RebuildPresentTypes(const Landscape &landscape) {
  _presentTypes.Clear();
  for (const Ref<GroundClutterCacheItem> &cell : _grid) {
    if (!cell) continue;
    for (int t = 0; t < cell->TypeCount(); ++t) {
      const ClutterInfo *type = cell->Type(t);
      bool known = false;
      for (const ClutterInfo *present : _presentTypes) known = known || present == type;
      if (!known) _presentTypes.Add(type);
    }
  }
  // The draw order follows the table.
  const ClutterInfo *table = landscape.GetClutterTypes().Data();
  _drawOrder.Clear();
  for (int i = 0; i < _presentTypes.Size(); ++i) _drawOrder.Add(i);
  std::stable_sort(_drawOrder.begin(), _drawOrder.end(),
                   [&](int a, int b) { return _presentTypes[a] - table < _presentTypes[b] - table; });
}

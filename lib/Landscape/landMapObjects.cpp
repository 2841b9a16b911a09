// Map objects built from the objects of a world: one map object per object
// that the map shows, and forest and rock-field cells where trees or rocks
// stand densely, so that the map draws an area in place of every single one.
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/Landscape/mapObject.hpp"

namespace {

// The map types the area passes count and cover.
bool IsCountedTree(int32_t mapType) { return mapType == MapTree; }
bool IsCoveredTree(int32_t mapType) { return mapType == MapTree || mapType == MapSmallTree || mapType == MapBush; }
bool IsRock(int32_t mapType) { return mapType == MapRock; }

// The side of an area sub-cell.
constexpr float MapSubCellSide = 20.0f;
// The largest number of sub-cells along a square's side that a cell record
// can hold (its cell indices and cell numbers are bytes).
constexpr int MaxMapSubCells = 255;

// The sub-cells along a square's side: the land grid over 20 m, rounded
// down, at least 1.
int MapSubCellsPerSquare(float landGrid) {
  const float cells = std::floor(landGrid / MapSubCellSide);
  if (!(cells >= 1)) return 1;
  return cells >= float(MaxMapSubCells) ? MaxMapSubCells : int(cells);
}

// Whether the object has a model of a map type the test accepts.
bool PassesMapTest(const Object *object, Landscape::MapTypeTest test) {
  const LODShape *shape = object ? object->GetShape() : nullptr;
  return shape && test(shape->_mapType);
}

// A rounded value for a log line: within the range of int.
int LoggedIndex(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(INT_MIN)) return INT_MIN;
  if (value >= double(INT_MAX)) return INT_MAX;
  return int(value);
}

// A point of a sub-cell, in its own coordinates (0 .. 1 along each side).
struct CellPoint {
  float u, v;
};

// The contour of the threshold through a sub-cell whose corners are not all
// on one side of it: one segment, or two in the saddle cases. Each segment
// runs so that the dense corners lie on its positive side.
class CellContour {
public:
  // Corner counts in the order (0, 0), (1, 0), (0, 1), (1, 1).
  CellContour(const float (&counts)[4], float threshold) {
    const float c00 = counts[0], c10 = counts[1], c01 = counts[2], c11 = counts[3];
    const bool d00 = c00 > threshold, d10 = c10 > threshold, d01 = c01 > threshold, d11 = c11 > threshold;
    // The crossings of the edges whose corners differ (the divisor is then
    // not 0).
    auto left = [&] { return CellPoint{0, (threshold - c00) / (c01 - c00)}; };
    auto bottom = [&] { return CellPoint{(threshold - c00) / (c10 - c00), 0}; };
    auto right = [&] { return CellPoint{1, (threshold - c10) / (c11 - c10)}; };
    auto top = [&] { return CellPoint{(threshold - c01) / (c11 - c01), 1}; };
    if (d10 && d01 && !d00 && !d11) {
      // Each segment cuts off one dense corner; the middle stays sparse.
      Add(bottom(), right(), CellPoint{1, 0});
      Add(left(), top(), CellPoint{0, 1});
      return;
    }
    if (d00 && d11 && !d10 && !d01) {
      Add(left(), bottom(), CellPoint{0, 0});
      Add(right(), top(), CellPoint{1, 1});
      return;
    }
    // Otherwise exactly two edges have corners on both sides.
    CellPoint crossings[4];
    int found = 0;
    if (d00 != d01) crossings[found++] = left();
    if (d00 != d10) crossings[found++] = bottom();
    if (d10 != d11) crossings[found++] = right();
    if (d01 != d11) crossings[found++] = top();
    if (found != 2) return;
    const CellPoint dense = d00 ? CellPoint{0, 0} : d10 ? CellPoint{1, 0} : d01 ? CellPoint{0, 1} : CellPoint{1, 1};
    Add(crossings[0], crossings[1], dense);
  }

  // Whether the point lies strictly on the dense side of a segment.
  bool Covers(const CellPoint &p) const {
    for (int i = 0; i < _count; ++i)
      if (OrientationSign(p.u, p.v, _from[i].u, _from[i].v, _to[i].u, _to[i].v) == 1) return true;
    return false;
  }

private:
  // The segment a - b, turned so that the dense corner lies on its
  // positive side. A dense corner never lies on its segment's line unless
  // the segment has shrunk to a point, and then no point is covered by it
  // either way.
  void Add(const CellPoint &a, const CellPoint &b, const CellPoint &dense) {
    const bool turn = OrientationSign(dense.u, dense.v, a.u, a.v, b.u, b.v) < 0;
    _from[_count] = turn ? b : a;
    _to[_count] = turn ? a : b;
    ++_count;
  }

  CellPoint _from[2], _to[2];
  int _count = 0;
};

} // namespace

void Landscape::BuildMapObjects() {
  const int trees = _minTreesInForestSquare;
  const int rocks = _minRocksInRockSquare;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      ObjectListUsed objects = UseObjects(x, z, UseObjectsLoad);
      auto list = std::make_unique<MapObjectListFull>();
      for (int i = 0; i < objects.Size(); ++i) {
        const Object *object = objects[i];
        // Trees and rocks of an area pass get their map objects there.
        if (trees > 0 && PassesMapTest(object, IsCoveredTree)) continue;
        if (rocks > 0 && PassesMapTest(object, IsRock)) continue;
        if (std::unique_ptr<MapObject> mapObject = MapObject::FromObject(object)) list->Add(std::move(mapObject));
      }
      if (trees > 0) BuildForestCells(x, z, objects, *list, IsCountedTree, IsCoveredTree, MapForest, trees);
      if (rocks > 0) BuildForestCells(x, z, objects, *list, IsRock, IsRock, MapRocks, rocks);
      list->Compact();
      SetMapObjectList(x, z, list->Size() > 0 ? list.release() : nullptr);
    }
}

int Landscape::BuildForestCells(int x, int z, const ObjectListUsed &objects, MapObjectListFull &mapObjects,
                                MapTypeTest counting, MapTypeTest covering, int32_t cellType, int threshold) {
  const int n = MapSubCellsPerSquare(_landGrid);
  const float side = _landGrid / float(n);
  const float perCell = float(threshold) / float(n * n);
  const int stride = n + 1;

  // Objects per corner point of the sub-cells, each counted at its nearest
  // one; objects of the neighbours count on the square's edges.
  std::vector<int> counts(size_t(stride) * size_t(stride), 0);
  auto countObjects = [&](const ObjectListUsed &list, int dx, int dz) {
    for (int i = 0; i < list.Size(); ++i) {
      const Object *object = list[i];
      if (!PassesMapTest(object, counting)) continue;
      const Vector3P &position = object->Position();
      const double ix = std::nearbyint(std::fmod(double(position.X()), double(_landGrid)) / double(side)) + n * dx;
      const double iz = std::nearbyint(std::fmod(double(position.Z()), double(_landGrid)) / double(side)) + n * dz;
      if (!(ix >= 0 && ix <= n && iz >= 0 && iz <= n)) continue;
      ++counts[size_t(iz) * size_t(stride) + size_t(ix)];
    }
  };
  for (int dz = -1; dz <= 1; ++dz)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dz == 0) {
        countObjects(objects, 0, 0);
        continue;
      }
      const int nx = x + dx, nz = z + dz;
      if (nx < 0 || nx >= _landRange || nz < 0 || nz >= _landRange) continue;
      countObjects(UseObjects(nx, nz, UseObjectsLoad), dx, dz);
    }
  auto corners = [&](int cx, int cz, float (&out)[4]) {
    const int *row0 = &counts[size_t(cz) * size_t(stride)];
    const int *row1 = row0 + stride;
    out[0] = float(row0[cx]);
    out[1] = float(row0[cx + 1]);
    out[2] = float(row1[cx]);
    out[3] = float(row1[cx + 1]);
  };

  // A cell wherever a corner is denser than the threshold per sub-cell;
  // its densities are 1 at exactly that threshold.
  int added = 0;
  for (int cz = 0; cz < n; ++cz)
    for (int cx = 0; cx < n; ++cx) {
      float c[4];
      corners(cx, cz, c);
      if (!(c[0] > perCell || c[1] > perCell || c[2] > perCell || c[3] > perCell)) continue;
      MapForestCell cell;
      cell.z = uint8_t(cz);
      cell.x = uint8_t(cx);
      cell.cellsZ = uint8_t(n);
      cell.cellsX = uint8_t(n);
      for (int i = 0; i < 4; ++i) cell.density[i] = c[i] / perCell;
      mapObjects.Add(std::make_unique<MapObjectForest>(cellType, cell));
      ++added;
    }

  // The square's own objects outside the cells' outline stay on the map one
  // by one.
  for (int i = 0; i < objects.Size(); ++i) {
    const Object *object = objects[i];
    if (!PassesMapTest(object, covering)) continue;
    const Vector3P &position = object->Position();
    const float u = (position.X() - float(x) * _landGrid) / side;
    const float v = (position.Z() - float(z) * _landGrid) / side;
    // The sub-cell whose centre is nearest, halves to even.
    const double cx = std::nearbyint(double(u) - 0.5);
    const double cz = std::nearbyint(double(v) - 0.5);
    const float fu = float(double(u) - cx), fv = float(double(v) - cz);
    if (!(cx >= 0 && cx < n)) {
      LogDebugLine("Tree at %.3f, %.3f out of grid (x-axis) - %.3f rounded to %d", position.X(), position.Z(), fu,
                   LoggedIndex(cx));
      continue;
    }
    if (!(cz >= 0 && cz < n)) {
      LogDebugLine("Tree at %.3f, %.3f out of grid (z-axis) - %.3f rounded to %d", position.X(), position.Z(), fv,
                   LoggedIndex(cz));
      continue;
    }
    float c[4];
    corners(int(cx), int(cz), c);
    const int dense = (c[0] > perCell) + (c[1] > perCell) + (c[2] > perCell) + (c[3] > perCell);
    if (dense == 4) continue;
    if (dense > 0 && CellContour(c, perCell).Covers(CellPoint{fu, fv})) continue;
    if (std::unique_ptr<MapObject> mapObject = MapObject::FromObject(object)) mapObjects.Add(std::move(mapObject));
  }
  return added;
}

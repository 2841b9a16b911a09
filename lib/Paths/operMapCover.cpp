// The cover points of a full operative field: made along the edges and at
// the corners of obstacle tops while the field is built, then, when the
// field is prepared, checked against the static obstacles behind them and
// indexed by the cell a soldier uses them from; and the houses whose path
// points reach the square.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/world.hpp"

namespace {

bool OperFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The horizontal unit vector of a heading (yaw measured as atan2(x, z)).
Vector3P OperHeadingDirection(float heading) { return Vector3P(std::sin(heading), 0, std::cos(heading)); }

// Whether the segment meets an object marked static (flags bit 2).
bool OperProbeStatic(Landscape &landscape, const Vector3P &from, const Vector3P &to) {
  CollisionBuffer hits;
  // The search returns hits on objects of any sort; the loop then looks for a static one, so a
  // movable object in the way neither counts nor hides a static one listed after it.
  landscape.ObjectCollision(hits, nullptr, nullptr, from, to, 0, IntersectGeom, IntersectNone);
  for (int i = 0; i < hits.Size(); ++i) {
    const Object *object = hits[i].object;
    if (object && (object->GetFlags() & Object::FlagStatic)) return true;
  }
  return false;
}

// A soldier cannot use a cover point from a cell of these soldier kinds.
bool OperCoverBlocked(int kind) {
  // The band kinds of the first pass are left out on purpose of use: a cell next to an obstacle
  // normally lies in that obstacle's own band and must stay usable for cover.
  return kind == OperKindWater || kind == OperKindReserved || kind == OperKindDestructibleLight ||
         kind == OperKindDestructibleHeavy || kind == OperKindObstacleCore;
}

// A house exit in a cell of these soldier kinds is occupied.
bool OperExitOccupied(int kind) {
  return kind == OperKindReserved || kind == OperKindDestructibleLight || kind == OperKindDestructibleHeavy ||
         kind == OperKindObstacleCore;
}

} // namespace

// Gives the cell of a world position relative to this square. The outputs mean something only when
// it returns true; on false they may be untouched or outside the square.
bool OperFieldFull::CellOf(float x, float z, int &i, int &j) const {
  const Landscape *landscape = GLandscape;
  if (!landscape || !std::isfinite(x) || !std::isfinite(z)) return false;
  // Far coordinates are outside; they never become cell numbers.
  const float grid = landscape->GetLandGrid();
  const float x0 = float(_x) * grid, z0 = float(_z) * grid;
  // Lets through one square's width on each side, which keeps the conversion to cell numbers in a
  // small range. The exact test is the one on i and j below.
  if (!(x >= x0 - grid && x <= x0 + 2 * grid && z >= z0 - grid && z <= z0 + 2 * grid)) return false;
  i = OperGlobalCell(*landscape, x) - _x * OperFieldCells;
  j = OperGlobalCell(*landscape, z) - _z * OperFieldCells;
  return i >= 0 && i < OperFieldCells && j >= 0 && j < OperFieldCells;
}

// ---- making cover points ----

void OperFieldFull::AddEdgeCovers(const Vector3P &start, const Vector3P &end, float terrainStart, float terrainEnd,
                                  const Vector3P &normal, float heading, int penalty) {
  const Vector3P edge = end - start;
  const float length = edge.Size();
  // Written as a negated comparison so that a length that is not a number also ends here, before
  // it is rounded to a sample count.
  if (!(length > 1.5f)) return;
  // About one sample for every 4 m, each in the middle of its share. An edge of 10 m gets 2, at
  // 2.5 m and 7.5 m; one of 1.6 m rounds to 0 and is raised to 1, at its middle.
  const int samples = std::max(RoundToInt(length / 4 - 0.5f), 1);
  for (int s = 0; s < samples; ++s) {
    const float t = (float(s) + 0.5f) / float(samples);
    const Vector3P sample = start + edge * t;
    const float ground = terrainStart + (terrainEnd - terrainStart) * t;
    if (!OperFinite(sample) || !std::isfinite(ground)) continue;
    const float top = sample.Y();
    int type = CoverNone;
    float level = 0;
    // By height over the ground: above 1.4 is a wall, above 1.05 up to 1.4 a middle edge, above
    // 0.45 up to 0.85 a low edge. A top at 0.95 picks level 0.6 but stands more than 0.25 above
    // it, so it gives no point.
    if (top > ground + 1.4f) {
      type = CoverWall;
      level = 1.4f;
    } else {
      if (top > ground + 1.2f - 0.15f) level = 1.2f;
      else if (top > ground + 0.6f - 0.15f) level = 0.6f;
      if (level > 0 && !(top > ground + level + 0.25f)) type = level > 1 ? CoverEdgeMiddle : CoverEdgeLow;
    }
    if (type == CoverNone) continue;
    // The cell is looked up one normal's length outside the edge, not under it. A point whose
    // outside cell is in another square is not stored here, even if the edge itself is in this
    // one.
    const Vector3P out = sample + normal;
    int i, j;
    if (!CellOf(out.X(), out.Z(), i, j)) continue;
    _coverPoints.Add(OperCoverPoint(Vector3P(sample.X(), ground + level, sample.Z()), type, penalty, heading, i, j));
  }
}

void OperFieldFull::AddCornerCover(int type, const Vector3P &corner, float terrain, const Vector3P &offset,
                                   float heading, int penalty) {
  // A corner below the terrain is buried and gives no cover.
  if (type == CoverNone || terrain > corner.Y()) return;
  if (!OperFinite(corner) || !std::isfinite(heading)) return;
  const Vector3P out = corner + offset;
  int i, j;
  if (!CellOf(out.X(), out.Z(), i, j)) return;
  _coverPoints.Add(OperCoverPoint(corner, type, penalty, heading, i, j));
}

// ---- preparation ----

void OperFieldFull::Prepare() {
  PrepareHouses();
  ValidateCovers();
  IndexCovers();
}

void OperFieldFull::PrepareHouses() {
  Landscape *landscape = GLandscape;
  if (!landscape) return;
  const float grid = landscape->GetLandGrid();
  const float x0 = float(_x) * grid, z0 = float(_z) * grid;
  for (int sx = _x - 1; sx <= _x + 1; ++sx) {
    for (int sz = _z - 1; sz <= _z + 1; ++sz) {
      if (!OperSquareInsideMap(*landscape, sx, sz)) continue;
      const ObjectListUsed list = landscape->UseObjects(sx, sz);
      for (int o = 0; o < list.Size(); ++o) {
        Object *object = list[o];
        IPaths *paths = object ? object->GetIPaths() : nullptr;
        if (!paths || !object->GetShape()) continue;
        const float radius = object->GetShape()->_boundingSphere * object->Scale();
        const Vector3P &position = object->Position();
        if (!(position.X() + radius >= x0 && position.X() - radius <= x0 + grid && position.Z() + radius >= z0 &&
              position.Z() - radius <= z0 + grid))
          continue;
        // The house is recorded before its points are examined, so one whose points are all
        // rejected stays in the list with none. The reference is good only as long as nothing more
        // is added to _houses.
        OperHouse &house = _houses[_houses.Add(OperHouse())];
        house._house = object;
        const BuildingType *type = paths->GetType();
        const int count = type ? type->GetPathPoints().Size() : 0;
        const RString name = object->GetDebugName();
        const RString worldName = GWorld ? GWorld->GetCurrentWorldName() : RString();
        for (int point = 0; point < count; ++point) {
          // Stays -1 for a path point that is no entrance; otherwise it is the first entrance that
          // leads to this point. It decides only whether the warnings below are logged.
          int exit = -1;
          for (int e = 0; e < paths->GetEntranceCount() && exit < 0; ++e)
            if (paths->GetEntrance(e) == point) exit = e;
          const Vector3P at = paths->GetPosition(point);
          if (!OperFinite(at)) continue;
          const RString where = PositionToGrid(at);
          // Points more than half a metre above or below the terrain, such as those on an upper
          // floor, are left out. That is normal for inner points, so only exits are reported.
          if (std::fabs(at.Y() - landscape->SurfaceY(at.X(), at.Z())) > 0.5f) {
            if (exit >= 0)
              LogReportLine("Warning: Unaccessible (wrong height) house exit %s, exit %d, position [%.0f, %.0f] (%s on %s)",
                            name.Data(), exit, double(at.X()), double(at.Z()), where.Data(),
                            worldName.Data());
            continue;
          }
          const int cellX = OperGlobalCell(*landscape, at.X()), cellZ = OperGlobalCell(*landscape, at.Z());
          // Stored with global cell numbers, so points of the house outside this square are kept
          // as well.
          house._points.Add(OperHousePoint{point, cellX, cellZ});
          // Only a cell of this square is read or marked: the field holds
          // no other square's cells.
          const int i = cellX - _x * OperFieldCells, j = cellZ - _z * OperFieldCells;
          if (i < 0 || i >= OperFieldCells || j < 0 || j >= OperFieldCells) continue;
          uint16_t &cell = _cells[OperCellIndex(i, j)];
          cell |= OperHouseBit;
          if (exit >= 0 && OperExitOccupied(OperCellKindOf(cell, OperLayerSoldier)))
            LogReportLine("Warning: Unaccessible (occupied) house exit, %s, exit #%d, position [%.0f, %.0f] (%s on %s)",
                          name.Data(), exit, double(at.X()), double(at.Z()), where.Data(),
                          worldName.Data());
        }
        house._points.Realloc(house._points.Size());
      }
    }
  }
}

void OperFieldFull::ValidateCovers() {
  Landscape *landscape = GLandscape;
  if (!landscape) return;
  int kept = 0;
  for (int k = 0; k < _coverPoints.Size(); ++k) {
    // A copy, because its type may change and it is written back at kept, which is never ahead of
    // k. The array is compacted in place and the order of the survivors is preserved.
    OperCoverPoint point = _coverPoints[k];
    const Vector3P &p = point._pos;
    const Vector3P d = OperHeadingDirection(point._heading);
    // The heading rotation's x axis.
    const Vector3P a(d.Z(), 0, -d.X());
    bool keep = true;
    switch (point._type) {
    case CoverLeftCornerHigh:
    case CoverLeftCornerMiddle:
    case CoverLeftCornerLow: {
      const Vector3P front = p + d * 0.1f, back = p - d * 0.1f;
      // Two lines across the heading, from 1 m on one side to 2 m on the other: the one 0.1 m in
      // front must be free and the one 0.1 m behind must hit something static. At heading 0 the
      // front line runs from x - 1 to x + 2 at z + 0.1.
      keep = !OperProbeStatic(*landscape, front - a, front + a * 2.0f) &&
             OperProbeStatic(*landscape, back - a, back + a * 2.0f);
      break;
    }
    case CoverEdgeMiddle:
    case CoverEdgeLow: {
      const Vector3P front = p + d * 0.1f;
      // There must be something static between 0.1 m in front of the point and 1.9 m behind it.
      keep = OperProbeStatic(*landscape, front, p - d * 1.9f);
      if (!keep) break;
      const Vector3P raised = front + Vector3P(0, 0.5f, 0);
      // Half a metre higher, a hit within 5 m means the obstacle goes on above the edge. A middle
      // edge then becomes a wall, while a low one is dropped.
      if (OperProbeStatic(*landscape, raised, raised - d * 5.0f)) {
        if (point._type == CoverEdgeMiddle) point._type = CoverWall;
        else keep = false;
      }
      break;
    }
    default:
      // Points made as walls are kept without any probe.
      break;
    }
    if (keep) _coverPoints[kept++] = point;
  }
  _coverPoints.Resize(kept);
}

void OperFieldFull::IndexCovers() {
  const Landscape *landscape = GLandscape;
  _coverIndex.Init(CoverRange{0, 0});
  if (!landscape) return;
  // A step of 1.414 cells covers at least one full cell along x or z in any heading, so the cell
  // found always differs from the one the point is in. At 45 degrees it moves one cell along both
  // axes.
  const float reach = 1.4142135f * OperCellSize(*landscape);
  constexpr float HalfPi = 1.5707964f;
  int kept = 0;
  for (int k = 0; k < _coverPoints.Size(); ++k) {
    OperCoverPoint point = _coverPoints[k];
    // Relies on the three corner types being consecutive values, from high to low.
    const bool corner = point._type >= CoverLeftCornerHigh && point._type <= CoverLeftCornerLow;
    const float candidates[3] = {point._heading + HalfPi, point._heading - HalfPi, point._heading};
    // A corner tries both sides across its heading before the heading itself; other types start at
    // the last candidate and have just that one. The first cell that is in the square and not
    // blocked wins, and a point with none is dropped.
    const int first = corner ? 0 : 2;
    bool found = false;
    for (int c = first; c < 3 && !found; ++c) {
      const Vector3P moved = point._pos + OperHeadingDirection(candidates[c]) * reach;
      int i, j;
      if (!CellOf(moved.X(), moved.Z(), i, j)) continue;
      if (OperCoverBlocked(OperCellKindOf(_cells[OperCellIndex(i, j)], OperLayerSoldier))) continue;
      // Replaces the cell noted when the point was made; the index is built from this one.
      point._x = uint8_t(i);
      point._z = uint8_t(j);
      found = true;
    }
    if (found) _coverPoints[kept++] = point;
  }
  _coverPoints.Resize(kept);
  IndexCoverCells();
}

void OperFieldFull::IndexCoverCells() {
  _coverIndex.Init(CoverRange{0, 0});
  // Brings points of the same cell next to each other, so that one range can describe them. The
  // order within a cell is not defined, as std::sort is not stable.
  std::sort(_coverPoints.begin(), _coverPoints.end(), [](const OperCoverPoint &a, const OperCoverPoint &b) {
    return a._z != b._z ? a._z < b._z : a._x < b._x;
  });
  for (int first = 0; first < _coverPoints.Size();) {
    int end = first + 1;
    while (end < _coverPoints.Size() && _coverPoints[end]._x == _coverPoints[first]._x &&
           _coverPoints[end]._z == _coverPoints[first]._z)
      ++end;
    // The range is half open: three points in cells A, A and B give 0 to 2 for A and 2 to 3 for B.
    // Cells without points keep the empty range from Init. The bounds are stored in 16 bits, so
    // the array must hold no more than 65535 points.
    _coverIndex.Set(_coverPoints[first]._x, _coverPoints[first]._z, CoverRange{uint16_t(first), uint16_t(end)});
    first = end;
  }
}

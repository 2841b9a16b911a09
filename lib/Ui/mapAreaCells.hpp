#pragma once
// The forest and rock areas of the map. Each FOREST or ROCKS map object of
// a land square is one cell of the square with density samples at its four
// corners; marching squares at density 1 give the part of the cell that
// lies inside the area (a polygon) and the edges where the area is cut (its
// border). The map control and the map export draw the same pieces, in
// world metres (x, z).
#include <cmath>
#include <cstdint>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"

// The part of a quadrilateral (corners in order, with a value at each) at or
// above the threshold (at or below it without above), up to 8 corners, and
// the points where the value crosses the threshold along the edges, in
// pairs (the border segments). A value that is not a number counts as 0.
struct MapQuadCut {
  Point2DFloat polygon[8];
  int corners = 0;
  Point2DFloat cuts[4];
  int cutCount = 0;
};

inline MapQuadCut CutMapQuad(const Point2DFloat (&points)[4], const float (&values)[4], float threshold, bool above) {
  MapQuadCut cut;
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = std::isnan(values[i]) ? 0.0f : values[i];
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const float a = v[i] - threshold, b = v[j] - threshold;
    if (above ? a >= 0 : a <= 0) cut.polygon[cut.corners++] = points[i];
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
      const float t = a / (a - b);
      const Point2DFloat at(points[i].x + (points[j].x - points[i].x) * t, points[i].y + (points[j].y - points[i].y) * t);
      cut.polygon[cut.corners++] = at;
      if (cut.cutCount < 4) cut.cuts[cut.cutCount++] = at;
    }
  }
  return cut;
}

// Calls visit (const MapQuadCut &) for every cell of the kind (MapForest or
// MapRocks) in the land squares [x0, x1) x [z0, z1) (clamped to the land
// range) that reaches density 1, with the cell's piece in world metres.
template <class Visit> void ForEachMapAreaCell(int32_t kind, int x0, int z0, int x1, int z1, Visit &&visit) {
  if (!GLandscape) return;
  const int range = GLandscape->GetLandRange();
  const float grid = GLandscape->GetLandGrid();
  x0 = x0 < 0 ? 0 : x0, z0 = z0 < 0 ? 0 : z0, x1 = x1 > range ? range : x1, z1 = z1 > range ? range : z1;
  for (int z = z0; z < z1; ++z)
    for (int x = x0; x < x1; ++x) {
      const MapObjectListFull *list = GLandscape->GetMapObjectList(x, z);
      for (int i = 0; list && i < list->Size(); ++i) {
        const MapObject *object = (*list)[i];
        if (object->GetType() != kind) continue;
        const auto *area = dynamic_cast<const MapObjectForest *>(object);
        if (!area) continue;
        const MapForestCell &c = area->GetCell();
        if (c.cellsX == 0 || c.cellsZ == 0) continue;
        const float w = grid / float(c.cellsX), d = grid / float(c.cellsZ);
        const float cx = float(x) * grid + float(c.x) * w, cz = float(z) * grid + float(c.z) * d;
        const Point2DFloat corners[4] = {{cx, cz}, {cx + w, cz}, {cx + w, cz + d}, {cx, cz + d}};
        // The samples are (x0, z0), (x1, z0), (x0, z1), (x1, z1).
        const float values[4] = {c.density[0], c.density[1], c.density[3], c.density[2]};
        const MapQuadCut cut = CutMapQuad(corners, values, 1, true);
        if (cut.corners >= 3 || cut.cutCount >= 2) visit(cut);
      }
    }
}

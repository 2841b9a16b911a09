// The land squares the camera sees: the view pyramid seen from above,
// grown by a safety margin and scan-converted into one span of squares per
// row, the rows ordered from the camera outwards.
#include <algorithm>
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Scene/scene.hpp"

namespace {

// A point of the ground plane: its coordinate along the rows' axis and
// across it (the column).
struct SpanPoint {
  float column, row;
};

// The pyramid's outline grows by at least this many squares, more at
// sharp corners (up to the reach of MinHalfCornerSine).
constexpr float MinGrowth = 2.0f, MinHalfCornerSine = 0.05f;
// Outlines of a smaller area (in squared squares) are taken as a point or
// a line and grown as their bounding box.
constexpr float DegenerateArea = 1e-6f;

// The square holding a coordinate (in squares). A span or row end that
// falls exactly on a square's border takes that square too.
int SpanFloor(float v) { return int(std::floor(v)); }

float SpanCross(const SpanPoint &o, const SpanPoint &a, const SpanPoint &b) {
  return (a.column - o.column) * (b.row - o.row) - (a.row - o.row) * (b.column - o.column);
}

// The convex hull of the points, counter-clockwise, without collinear
// points (monotone chain); hull has room for 2n points while it is built.
// Returns its vertex count.
int SpanHull(SpanPoint *points, int n, SpanPoint *hull) {
  std::sort(points, points + n, [](const SpanPoint &a, const SpanPoint &b) {
    return a.column < b.column || (a.column == b.column && a.row < b.row);
  });
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && SpanCross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  for (int i = n - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && SpanCross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  return k > 1 ? k - 1 : k;
}

float PolygonArea(const SpanPoint *polygon, int n) {
  float area = 0;
  for (int i = 0; i < n; ++i) {
    const SpanPoint &a = polygon[i], &b = polygon[(i + 1) % n];
    area += a.column * b.row - b.column * a.row;
  }
  return 0.5f * area;
}

SpanPoint SpanNormalized(float column, float row) {
  const float length = std::sqrt(column * column + row * row);
  return length > 0 ? SpanPoint{column / length, row / length} : SpanPoint{0, 0};
}

// Moves every vertex of the counter-clockwise outline outwards along the
// bisector of its two edges by squareSize x max(2, 1 / max(0.05, sine of
// half the corner angle)).
void GrowOutline(const SpanPoint *outline, int n, float squareSize, SpanPoint *grown) {
  for (int i = 0; i < n; ++i) {
    const SpanPoint &prev = outline[(i + n - 1) % n], &v = outline[i], &next = outline[(i + 1) % n];
    const SpanPoint in = SpanNormalized(v.column - prev.column, v.row - prev.row);
    const SpanPoint out = SpanNormalized(next.column - v.column, next.row - v.row);
    SpanPoint bisector = SpanNormalized(in.column - out.column, in.row - out.row);
    // Straight on: the edge's outward normal.
    if (bisector.column == 0 && bisector.row == 0) bisector = SpanPoint{in.row, -in.column};
    const float cosine = -(in.column * out.column + in.row * out.row);
    const float halfSine = std::sqrt(MaxFloat(0.0f, (1 - cosine) * 0.5f));
    const float reach = squareSize * MaxFloat(MinGrowth, 1.0f / MaxFloat(MinHalfCornerSine, halfSine));
    grown[i] = SpanPoint{v.column + bisector.column * reach, v.row + bisector.row * reach};
  }
}

// The columns the polygon covers within [rowLow, rowHigh]: its vertices in
// the strip and the crossings of its edges with the strip's two lines.
bool StripColumns(const SpanPoint *polygon, int n, float rowLow, float rowHigh, float &minColumn, float &maxColumn) {
  bool any = false;
  auto take = [&](float column) {
    minColumn = any ? MinFloat(minColumn, column) : column;
    maxColumn = any ? MaxFloat(maxColumn, column) : column;
    any = true;
  };
  for (int i = 0; i < n; ++i) {
    const SpanPoint &a = polygon[i], &b = polygon[(i + 1) % n];
    if (a.row >= rowLow && a.row <= rowHigh) take(a.column);
    for (float line : {rowLow, rowHigh}) {
      if ((a.row < line && b.row > line) || (a.row > line && b.row < line))
        take(a.column + (b.column - a.column) * (line - a.row) / (b.row - a.row));
    }
  }
  return any;
}

// Rows low .. high in walking order.
void SetSpanRows(SquareSpans &out, int low, int high, int step) {
  out.rowStep = int8_t(step);
  out.lowestRow = low;
  out.firstRow = step > 0 ? low : high;
  out.endRow = step > 0 ? high + 1 : low - 1;
}

} // namespace

bool Scene::CalculateVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                                    GridRect &bounds) const {
  out.spans.Resize(0);
  const Camera &camera = *_camera;
  const Vector3P &p = camera.Position();
  const Vector3P &direction = camera.Orientation().Direction();
  GetViewRectangle(bounds, distance, squareSize);

  // The pyramid's apex and far corners on the ground, in squares.
  out.rowsAlongZ = std::fabs(direction.X()) < std::fabs(direction.Z());
  const Vector3P aside = camera.Orientation().DirectionAside() * (camera.Left() * distance);
  const Vector3P up = camera.Orientation().DirectionUp() * (camera.Top() * distance);
  const Vector3P far = p + direction * distance;
  const Vector3P corners[5] = {p, far + aside + up, far + aside - up, far - aside + up, far - aside - up};
  SpanPoint points[5], outline[10], grown[10];
  for (int i = 0; i < 5; ++i) {
    const float x = corners[i].X() / squareSize, z = corners[i].Z() / squareSize;
    points[i] = out.rowsAlongZ ? SpanPoint{x, z} : SpanPoint{z, x};
  }
  int n = SpanHull(points, 5, outline);
  if (n < 3 || std::fabs(PolygonArea(outline, n)) < DegenerateArea) {
    // A point or a line: the box around it, grown by the least margin.
    float c0 = points[0].column, c1 = c0, r0 = points[0].row, r1 = r0;
    for (const SpanPoint &q : points) {
      c0 = MinFloat(c0, q.column), c1 = MaxFloat(c1, q.column);
      r0 = MinFloat(r0, q.row), r1 = MaxFloat(r1, q.row);
    }
    n = 4;
    grown[0] = {c0 - MinGrowth, r0 - MinGrowth}, grown[1] = {c1 + MinGrowth, r0 - MinGrowth};
    grown[2] = {c1 + MinGrowth, r1 + MinGrowth}, grown[3] = {c0 - MinGrowth, r1 + MinGrowth};
  } else {
    GrowOutline(outline, n, 1.0f, grown);
  }

  // The rows the outline covers, within the bounds.
  const int rowBound0 = out.rowsAlongZ ? bounds.z0 : bounds.x0, rowBound1 = out.rowsAlongZ ? bounds.z1 : bounds.x1;
  const int columnBound0 = out.rowsAlongZ ? bounds.x0 : bounds.z0;
  const int columnBound1 = out.rowsAlongZ ? bounds.x1 : bounds.z1;
  float rowMin = grown[0].row, rowMax = rowMin;
  for (int i = 1; i < n; ++i) rowMin = MinFloat(rowMin, grown[i].row), rowMax = MaxFloat(rowMax, grown[i].row);
  const int low = std::max(SpanFloor(rowMin), rowBound0), high = std::min(SpanFloor(rowMax), rowBound1);
  const int step = (out.rowsAlongZ ? direction.Z() : direction.X()) < 0 ? -1 : 1;
  if (low > high) {
    SetSpanRows(out, low, low - 1, step);
    return false;
  }

  if (low >= 0 && high <= squareCount - 1) {
    SetSpanRows(out, low, high, step);
    const int columnLow = std::max(columnBound0, 0), columnHigh = std::min(columnBound1 + 1, squareCount);
    for (int row = out.firstRow; row != out.endRow; row += step) {
      float c0 = 0, c1 = -1;
      int first = columnLow, end = columnLow;
      if (StripColumns(grown, n, float(row), float(row + 1), c0, c1)) {
        first = std::clamp(SpanFloor(c0), columnLow, std::max(columnLow, columnHigh));
        end = std::clamp(SpanFloor(c1) + 1, first, std::max(first, columnHigh));
      }
      out.spans.Add({first, end});
    }
    return true;
  }

  // The rows reach beyond the land: every row of the bounds within the land
  // gets the full width of the bounds.
  bounds.x0 = std::max(bounds.x0, 0), bounds.z0 = std::max(bounds.z0, 0);
  bounds.x1 = std::min(bounds.x1, squareCount - 1), bounds.z1 = std::min(bounds.z1, squareCount - 1);
  if (bounds.x1 < bounds.x0 || bounds.z1 < bounds.z0) {
    SetSpanRows(out, 0, -1, step);
    return false;
  }
  const int rows0 = out.rowsAlongZ ? bounds.z0 : bounds.x0, rows1 = out.rowsAlongZ ? bounds.z1 : bounds.x1;
  const int columns0 = out.rowsAlongZ ? bounds.x0 : bounds.z0, columns1 = out.rowsAlongZ ? bounds.x1 : bounds.z1;
  SetSpanRows(out, rows0, rows1, step);
  for (int row = out.firstRow; row != out.endRow; row += step) out.spans.Add({columns0, columns1 + 1});
  return true;
}

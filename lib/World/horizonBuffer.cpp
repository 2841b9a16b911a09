/*
 * Builds the horizon line by line and asks it what is hidden. SetCamera fixes the projection; the
 * raises then clip edges to the view and lift the current row, taking the lowest height a segment
 * has within a column. The tests take the highest one, so the coarseness of a column errs towards
 * visible. NextRow closes a line, whose raises reach the tests one closing later.
 */
#include "lib/World/horizonBuffer.hpp"

#include <algorithm>
#include <cmath>

#include "lib/Objects/object.hpp"

namespace {

// The whole number nearest to v, halves to the even one.
int Nearest(float v) { return static_cast<int>(std::nearbyintf(v)); }

// The linear height of the segment a..b at column coordinate u.
float HeightAt(const HorizonBuffer::Projected &a, const HorizonBuffer::Projected &b, float u) {
  return a.h + (b.h - a.h) * (u - a.u) / (b.u - a.u);
}

// The three planes of the view in horizon space, positive inside.
float PlaneDistance(int plane, const Vector3P &p) {
  switch (plane) {
  case 0: return p.Z() - 1;
  case 1: return p.Z() - p.X();
  default: return p.Z() + p.X();
  }
}

} // namespace

HorizonBuffer::HorizonBuffer() {
  // No real height is at or below -FLT_MAX, so nothing tests as hidden until the second NextRow
  // brings a raised row round.
  for (auto &row : _rows) std::fill(std::begin(row), std::end(row), -FLT_MAX);
}

// u = 10.3 gives 9.8 and so column 10. A whole u is a tie and goes to the even column: 10 and 11
// both give column 10.
int HorizonBuffer::ColumnOf(float u) { return Nearest(u - 0.5f); }

void HorizonBuffer::SetCamera(const Vector3P &position, const Vector3P &direction, float fovLeft, float fovTop) {
  Vector3P heading(direction.X(), 0, direction.Z());
  // Looking straight up or down leaves no horizontal direction to build the rotation from.
  if (heading.SquareSize() < 1e-12f) heading = VForward;
  Matrix4P camera;
  camera.SetDirectionAndUp(heading, VUp);
  camera.SetPosition(position);
  // Fields of 0.5 and 0.4 give f = 0.6, so the columns span camera x from -0.6z to 0.6z. The
  // larger field must be above zero, since f is a divisor.
  const float f = std::min(1.0f, 1.2f * std::max(fovLeft, fovTop));
  Matrix4P scale;
  scale.SetScale(1.0f / f, 1, 1);
  _transform = scale * camera.InverseRotation();
}

// ---- tests ----

bool HorizonBuffer::IsPointHidden(const Projected &p) const {
  const int column = ColumnOf(p.u);
  return column >= 1 && column < Columns && p.h <= TestValue(column);
}

bool HorizonBuffer::IsSegmentHidden(Projected a, Projected b) const {
  // _previousLowest is the minimum over columns 1 to 63 of the same row that TestValue reads.
  if (a.h < _previousLowest && b.h < _previousLowest) return true;
  // A segment seen end on is as hidden as its higher end.
  if (a.u == b.u) return IsPointHidden(a.h >= b.h ? a : b);
  if (a.u > b.u) std::swap(a, b);
  const int first = ColumnOf(a.u), last = ColumnOf(b.u);
  if (first < 1 || last >= Columns) return false;
  // Height is linear along the segment, so its highest point within a column is at one end of the
  // part inside. From (10.25, 0) to (12.5, 0.9), column 10 is tested with the height at u = 11,
  // which is 0.3.
  for (int i = first; i <= last; ++i) {
    const float from = std::max(a.u, float(i)), to = std::min(b.u, float(i + 1));
    const float highest = std::max(HeightAt(a, b, from), HeightAt(a, b, std::max(from, to)));
    if (highest > TestValue(i)) return false;
  }
  return true;
}

bool HorizonBuffer::IsSquareHidden(const Vector3P &minCorner, const Vector3P &maxCorner) const {
  const float top = maxCorner.Y();
  // The corners go round the face in order, so joining each to the next gives the four sides and
  // no diagonal.
  const Vector3P corners[4] = {Vector3P(minCorner.X(), top, minCorner.Z()), Vector3P(maxCorner.X(), top, minCorner.Z()),
                               Vector3P(maxCorner.X(), top, maxCorner.Z()), Vector3P(minCorner.X(), top, maxCorner.Z())};
  Projected projected[4];
  for (int i = 0; i < 4; ++i) {
    const Vector3P h = ToHorizon(corners[i]);
    // Projection divides by z and is meant for points in the view; a box reaching outside counts
    // as visible.
    if (!TakesPart(h)) return false;
    projected[i] = Project(h);
  }
  for (int i = 0; i < 4; ++i)
    if (!IsSegmentHidden(projected[i], projected[(i + 1) % 4])) return false;
  return true;
}

bool HorizonBuffer::IsObjectHidden(const Object &object, const Vector3P &minCorner, const Vector3P &maxCorner,
                                   int) const {
  const Vector3P position = ToHorizon(object.GetPosition());
  if (!TakesPart(position) || !IsPointHidden(Project(position))) return false;
  return IsSquareHidden(minCorner, maxCorner);
}

// ---- raises ----

void HorizonBuffer::AddOccluder(const Matrix4P &frame, const Vector3P *points, int pointCount,
                                const std::pair<int32_t, int32_t> *edges, int edgeCount) {
  for (int e = 0; e < edgeCount; ++e) {
    const int a = edges[e].first, b = edges[e].second;
    if (a < 0 || b < 0 || a >= pointCount || b >= pointCount) continue;
    AddEdge(ToHorizon(frame.FastTransform(points[a])), ToHorizon(frame.FastTransform(points[b])));
  }
}

void HorizonBuffer::AddTerrainLine(const Vector3P *points, int count) {
  for (int plane = 0; plane < 3; ++plane) {
    bool allOutside = true;
    // One plane must have every point outside. Points outside different planes can still be joined
    // by an edge that crosses the view.
    for (int i = 0; i < count && allOutside; ++i) allOutside = PlaneDistance(plane, points[i]) < 0;
    if (allOutside) return;
  }
  for (int i = 0; i + 1 < count; ++i) AddEdge(points[i], points[i + 1]);
}

void HorizonBuffer::AddEdge(Vector3P a, Vector3P b) {
  for (int plane = 0; plane < 3; ++plane) {
    // Measured again for each plane, because the plane before may have moved an end. With da = -1
    // and db = 3, a moves a quarter of the way to b.
    const float da = PlaneDistance(plane, a), db = PlaneDistance(plane, b);
    if (da < 0 && db < 0) return;
    if (da < 0) a = a + (b - a) * (da / (da - db));
    else if (db < 0) b = b + (a - b) * (db / (db - da));
  }
  // Clipping leaves points on the planes that rounding may put a hair
  // outside; they project to the view's edges.
  if (a.Z() < 1 || b.Z() < 1) return;
  RaiseSegment(Project(a), Project(b));
}

void HorizonBuffer::AddInterval(int column, float from, float to, float height) {
  // Dropping an interval when the column is full only leaves the horizon lower, which hides less.
  if (column < 0 || column >= Columns || !(from < to) || _count[column] >= MaxIntervals) return;
  _intervals[column][_count[column]++] = Interval{from, to, height, _lines};
}

void HorizonBuffer::RaiseSegment(Projected a, Projected b) {
  if (a.h < _lowest && b.h < _lowest) return;
  if (a.u == b.u) return;
  if (a.u > b.u) std::swap(a, b);
  // Widening overlaps neighbouring segments and breaks ties: a start at exactly 11 would round
  // 11.5 to 12 below and lose column 11 as a whole column.
  a.u -= 0.0001f;
  b.u += 0.0001f;
  // Whole columns run from l to g - 1. From 10.3 to 13.6, l = 11 and g = 13: 11 and 12 rise
  // directly, 10 and 13 get intervals. From 10.3 to 10.7, g = 10 is below l, so one interval holds
  // it all.
  const int l = Nearest(a.u + 0.5f), g = Nearest(b.u - 0.5f);
  if (g < l) {
    const int column = l - 1;
    const float height = std::min(a.h, b.h);
    if (!Covered(column, height)) AddInterval(column, a.u - float(column), b.u - float(column), height);
    return;
  }
  const int firstPartial = l - 1;
  const float firstHeight = std::min(a.h, HeightAt(a, b, float(l)));
  if (firstPartial >= 0 && !Covered(firstPartial, firstHeight))
    AddInterval(firstPartial, a.u - float(firstPartial), 1, firstHeight);
  for (int i = std::max(l, 1); i < std::min(g, Columns); ++i) {
    float &value = _rows[_current][i];
    value = std::max(value, std::min(HeightAt(a, b, float(i)), HeightAt(a, b, float(i + 1))));
  }
  const float lastHeight = std::min(b.h, HeightAt(a, b, float(g)));
  if (g >= 0 && g < Columns && !Covered(g, lastHeight)) AddInterval(g, 0, b.u - float(g), lastHeight);
}

// Walks from the left edge, each time taking the highest interval that contains the point reached
// and jumping to its end. [0, 0.6) at 0.5 and [0.4, 1) at 0.3 reach 1 with a lowest height of 0.3,
// so a lower value rises to 0.3. A gap ends the walk and leaves the value alone.
float HorizonBuffer::FinishColumn(int column, float value, int keep) {
  Interval *intervals = _intervals[column];
  int &count = _count[column];
  float b = 0, c = FLT_MAX;
  for (int step = 0; step < MaxIntervals; ++step) {
    const Interval *best = nullptr;
    for (int i = 0; i < count; ++i) {
      const Interval &interval = intervals[i];
      if (interval.from <= b && b < interval.to && (!best || interval.height > best->height)) best = &interval;
    }
    if (!best) break;
    c = std::min(c, best->height);
    b = best->to;
  }
  if (b >= 1 && c > value) value = c;
  int kept = 0;
  // Intervals no higher than the column can add nothing more; older ones expire even if never
  // completed.
  for (int i = 0; i < count; ++i)
    if (intervals[i].height > value && intervals[i].line >= keep) intervals[kept++] = intervals[i];
  count = kept;
  return value;
}

void HorizonBuffer::NextRow() {
  const int finished = _current;
  const int keep = _lines - 2;
  float smallest = FLT_MAX;
  for (int column = 0; column < Columns; ++column) {
    float &value = _rows[finished][column];
    value = FinishColumn(column, value, keep);
    // Column 0 is left out because whole-column raises and point tests skip it; it would hold the
    // minimum down.
    if (column >= 1) smallest = std::min(smallest, value);
  }
  _current = (_current + 1) % RingRows;
  // The next line starts from the finished horizon, so values never fall from row to row.
  std::copy(std::begin(_rows[finished]), std::end(_rows[finished]), std::begin(_rows[_current]));
  // Must be taken before _lowest rises, to stay in step with the older row the tests read.
  _previousLowest = _lowest;
  ++_lines;
  _lowest = std::max(_lowest, smallest);
}

#pragma once
// The screen-space horizon that the scene preparation builds while it walks
// the land from near to far: 64 columns across the widened view, each
// holding the projected height up to which everything behind is hidden.
// Raises go into the current row of a ring of three; tests read the row
// closed two closings ago, so a line of terrain never hides the lines right
// behind it. Columns covered only in part collect intervals that raise the
// column once together they span it. Nothing is allocated after set-up.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

#include "El/Math/math3dP.hpp"

class Object;

class HorizonBuffer {
public:
  static constexpr int Columns = 64, RingRows = 3, MaxIntervals = 9;
  // A part of a column's width [from, to) (fractions 0..1) raised to a
  // height by the raise of a line.
  struct Interval {
    float from = 0, to = 0, height = 0;
    int line = 0;
  };
  // A point of horizon space projected: column coordinate and height.
  struct Projected {
    float u = 0, h = 0;
  };

  HorizonBuffer();
  // World to horizon space from the camera position and direction (made
  // horizontal, the world's up as up); x is divided by f = min(1, 1.2 x the
  // larger field of view).
  void SetCamera(const Vector3P &position, const Vector3P &direction, float fovLeft, float fovTop);
  Vector3P ToHorizon(const Vector3P &world) const { return _transform.FastTransform(world); }

  // A horizon-space point takes part when z >= 1 and |x| <= z.
  static bool TakesPart(const Vector3P &p) { return p.Z() >= 1 && std::abs(p.X()) <= p.Z(); }
  static Projected Project(const Vector3P &p) { return {(p.X() / p.Z() + 1) * 32, p.Y() / p.Z()}; }

  // ---- tests (on the row finished two closings ago) ----
  bool IsPointHidden(const Projected &p) const;
  bool IsSegmentHidden(Projected a, Projected b) const;
  // A world box (min and max corners) whose four top corners take part and
  // whose four top edges are hidden.
  bool IsSquareHidden(const Vector3P &minCorner, const Vector3P &maxCorner) const;
  // The object's position is hidden and its world box's top face too.
  bool IsObjectHidden(const Object &object, const Vector3P &minCorner, const Vector3P &maxCorner,
                      int clipFlags) const;

  // ---- raises (into the current row) ----
  // The level's points placed by the frame; each edge clipped to the view
  // (z >= 1, |x| <= z) raises the row.
  void AddOccluder(const Matrix4P &frame, const Vector3P *points, int pointCount,
                   const std::pair<int32_t, int32_t> *edges, int edgeCount);
  // The polyline through horizon-space points; nothing when every point
  // lies outside one of the planes.
  void AddTerrainLine(const Vector3P *points, int count);
  // One horizon-space edge, clipped to the view first.
  void AddEdge(Vector3P a, Vector3P b);
  // The raise of one projected segment.
  void RaiseSegment(Projected a, Projected b);
  // Closes the current row: each column finished with its intervals, then
  // copied into the next row of the ring, which becomes current.
  void NextRow();

  // ---- state ----
  float Value(int row, int column) const { return _rows[row][column]; }
  float CurrentValue(int column) const { return _rows[_current][column]; }
  // The row the tests read.
  float TestValue(int column) const { return _rows[(_current + 1) % RingRows][column]; }
  int Current() const { return _current; }
  int IntervalCount(int column) const { return _count[column]; }
  const Interval &IntervalAt(int column, int index) const { return _intervals[column][index]; }
  float Lowest() const { return _lowest; }
  float PreviousLowest() const { return _previousLowest; }
  int Lines() const { return _lines; }
  // Column of a column coordinate: N(u - 0.5).
  static int ColumnOf(float u);

private:
  bool Covered(int column, float height) const {
    return column >= 1 && column < Columns && _rows[_current][column] >= height;
  }
  void AddInterval(int column, float from, float to, float height);
  float FinishColumn(int column, float value, int keep);

  Matrix4P _transform = MIdentity;
  float _rows[RingRows][Columns];
  int _current = 0;
  Interval _intervals[Columns][MaxIntervals];
  int _count[Columns] = {};
  float _lowest = -FLT_MAX, _previousLowest = -FLT_MAX;
  int _lines = 0;
};

#pragma once
// Small operations of the world's square walks and preloading: rectangle
// arithmetic on land squares, the predicate of the rectangle walks, the
// orientation of three points and the table of distance levels.
#include <cstdint>

#include "Es/Containers/array.hpp"

// A rectangle of land squares; the ends are exclusive.
struct GridRectangle {
  int32_t xBeg = 0, zBeg = 0, xEnd = 0, zEnd = 0;

  bool IsEmpty() const { return xEnd <= xBeg || zEnd <= zBeg; }
  // The common part; empty (ends not above begins) when they do not meet.
  GridRectangle Intersect(const GridRectangle &other) const;
  bool operator==(const GridRectangle &other) const = default;
};

// The predicate of a rectangle walk: the squares of the window that lie
// outside the excluded rectangle (the previous window).
struct RectangleWindow {
  GridRectangle window;
  GridRectangle excluded;

  // Whether the block [x, x + width) x [z, z + height) has a square in the
  // window and outside the excluded rectangle.
  bool IsNew(int x, int z, int width, int height) const;
};

// The sign (1, -1 or 0) of (az - bz)(cx - bx) - (ax - bx)(cz - bz).
int OrientationSign(float ax, float az, float bx, float bz, float cx, float cz);

// Squared distances that grow by a ratio every two levels from a first
// distance, and the level a squared distance falls in.
class DistanceLevels {
public:
  DistanceLevels(float ratio, float firstDistance, int count);

  int Count() const { return _levels.Size(); }
  float GetRatio() const { return _ratio; }
  float GetFirstDistance() const { return _firstDistance; }
  // The squared distance of level i: (first x ratio^(i / 2))^2.
  float Level2(int i) const { return _levels[i]; }
  // (ln d2 - 2 ln first) / ln ratio rounded to even; ln d2 is ln 1e-20 for
  // d2 at or below 1e-20. Not clamped.
  int LevelOf2(float distance2) const;

private:
  float _ratio;
  float _firstDistance;
  float _logFirst2;
  float _invLogRatio;
  float _halfLogRatio;
  AutoArray<float> _levels;
};

// The table of the world preloading: ratio 2 from 10 m, 20 levels.
extern DistanceLevels GDistanceLevels;

#pragma once
// What the surface split needs of the terrain: its grid step and the height
// of the surface on the triangles of a grid level.
#include <vector>

#include "El/Math/math3dP.hpp"

class TerrainSurface {
public:
  virtual ~TerrainSurface() = default;
  // World units per land square.
  virtual float GridStep() const = 0;
  // The terrain height at (x, z) interpolated on the triangles of the grid
  // level (cells of 2^level land squares, split by their diagonal from
  // ((k+1)c, rc) to (kc, (r+1)c)).
  virtual float SurfaceYAtLevel(float x, float z, int gridLevel) const = 0;
};

// Cuts one face (vertex indices of the level, positions taken through the
// transform) by a world-space plane into its front (distance >= 0) and back
// parts; a part of fewer than 3 vertices is empty.
class Shape;
class Plane;
void SplitFaceByPlane(const int *face, int n, const Matrix4P &transform, Shape &level, std::vector<int> &front,
                      std::vector<int> &back, const Plane &plane, bool noMerge);

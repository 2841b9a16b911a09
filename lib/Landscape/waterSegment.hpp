#pragma once
// A water segment: a square block of land squares of the sea. Per land
// vertex of the block it holds the terrain height under the water and the
// sea's texture coordinates there, which the sea shader uses for depth and
// shore effects. All segments are drawn with one shared flat mesh per level
// of detail (held by the land cache).
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/Landscape/landSegmentBase.hpp"

class WaterSegment : public LandSegmentBase {
public:
  // The kind flag of a water segment.
  static constexpr int KindWater = 1;
  // One land vertex of the block: terrain height, sea texture u and v, and
  // the constant 1.
  struct Vertex {
    float height = 0, u = 0, v = 0, one = 1.0f;
  };
  static_assert(sizeof(Vertex) == 4 * sizeof(float), "a water grid vertex is four packed floats");

  // A segment of the rectangle with squares of landGrid metres; its grid has
  // (size + 1)² vertices.
  WaterSegment(const SegmentRect &rect, float landGrid, int size);

  int GetKind() const { return _kind; }
  // ((xBeg + xEnd) · grid / 2, 0, (zBeg + zEnd) · grid / 2).
  const Vector3P &GetOrigin() const { return _origin; }
  int GetSize() const { return _size; }
  // Row i (z) and column j (x), each 0 .. size.
  Vertex &At(int i, int j) { return _vertices[size_t(i * (_size + 1) + j)]; }
  const Vertex &At(int i, int j) const { return _vertices[size_t(i * (_size + 1) + j)]; }
  // The vertex records as the engine takes a water grid: four floats each,
  // row after row.
  const float *GridData() const { return &_vertices[0].height; }

private:
  int _kind = KindWater;
  Vector3P _origin;
  int _size;
  std::vector<Vertex> _vertices;
};

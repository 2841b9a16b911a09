#pragma once
// Clipping of single convex polygons of a level, held in a clip buffer of
// up to 193 vertex indices: against the camera frustum by the vertices'
// stored outcodes or by plane equations, splitting by a plane, and moving
// the vertices onto the terrain. New vertices go to the vertex table.
//
// Each plane adds at most one vertex to a convex polygon, so a face of a
// level clipped by the six planes fits; a clip whose result would not fit
// (a face of a bad model) empties the polygon instead of writing past the
// buffer.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Shape/shape.hpp"

class Camera;
class Landscape;
class Scene;
class TLVertexTable;

class ClipPoly {
public:
  static constexpr int MaxVertices = 193;

  ClipPoly() = default;
  // A copy of the face; a face of more than MaxVertices gives an empty
  // polygon.
  explicit ClipPoly(FaceView face) { Copy(face); }
  void Copy(FaceView face);

  int N() const { return _data[0]; }
  int GetVertex(int i) const { return _data[1 + i]; }
  void Set(int i, int vertex) { _data[1 + i] = uint16_t(vertex); }
  void Clear() { _data[0] = 0; }
  // Appends a vertex; false (nothing written) when the buffer is full.
  bool Add(int vertex) {
    if (_data[0] >= MaxVertices) return false;
    _data[1 + _data[0]++] = uint16_t(vertex);
    return true;
  }
  FaceView View() const { return FaceView(_data); }
  operator FaceView() const { return View(); }

  // ---- clipping (in place) ----
  // By the outcodes the vertices carry, for the planes in mask; the
  // remaining vertices lose their outcodes.
  void Clip(TLVertexTable &table, const Camera &camera, uint32_t mask);
  // By the plane equations of the planes in planeBits.
  void ClipPlanes(TLVertexTable &table, const Camera &camera, uint32_t planeBits);
  // One plane into out; true when the polygon changed. A vertex is outside
  // when its flags hold bit (ClipPlaneByFlags) or when n.p + d < 0
  // (ClipPlane).
  bool ClipPlaneByFlags(TLVertexTable &table, ClipPoly &out, const Vector3P &normal, float d, uint32_t bit,
                        const Camera &camera) const;
  bool ClipPlane(TLVertexTable &table, ClipPoly &out, const Vector3P &normal, float d) const;

  // ---- splitting ----
  // The parts on the plane's positive (front) and negative (back) sides;
  // each edge crossing adds one vertex to both.
  void Split(TLVertexTable &table, ClipPoly &front, ClipPoly &back, const Vector3P &normal, float d) const;
  // The same on a level's vertices taken through the matrix; the crossing
  // vertex is made by the level (with newVertex clear an equal vertex
  // within the merge tolerances is reused).
  void SplitTransformed(const Matrix4P &matrix, Shape &level, ClipPoly &front, ClipPoly &back,
                        const Vector3P &normal, float d, bool newVertex) const;

  // ---- tests ----
  bool InsideAlong(const Vector3P *positions, const Vector3P &direction, const Vector3P &point) const {
    return View().InsideAlong(positions, direction, point);
  }
  float DistanceAlong2(const Vector3P *positions, const Vector3P &direction, const Vector3P &point,
                       Vector3P *outDirection = nullptr) const {
    return View().DistanceAlong2(positions, direction, point, outDirection);
  }
  bool InsideYZ(const Vector3P *positions, const Vector3P &point) const { return View().InsideYZ(positions, point); }

  // ---- terrain following ----
  // Moves each vertex by its surface mode (flags & 0xF00): 0x100 onto the
  // ground + offset, 0x200 not above the ground, 0x400 not below the
  // ground + offset; positions are in the camera's space.
  void FollowSurface(TLVertexTable &table, const Camera &camera, const Landscape &land, float offset) const;
  // The scene's camera and landscape; nothing without a landscape.
  void FollowSurface(TLVertexTable &table, const Scene &scene, float offset) const;

private:
  uint16_t _data[1 + MaxVertices] = {};
};

// The same surface modes for a list of a level's points (a count and
// indices), with positions in model space under the matrix; the level's
// clip flags (per vertex or one shared value) give the modes.
void FollowSurfacePoints(FaceView points, const Matrix4P &matrix, Shape &level, const Landscape &land,
                         float offset);

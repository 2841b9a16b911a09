// Small queries of models and levels: shadow techniques, special levels,
// level names, the skeleton's discrete flag, coordinate sets, vertices from
// arrays and the bounds of convex components.
#include <cmath>

#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"

// The second set counts only when it holds one pair per vertex. An empty level reports 1, as the
// size test alone would match 0 with 0.
int Shape::NTexCoordSets() const {
  int n = NVertex();
  return n > 0 && _texCoord[1].Pairs().Size() == n ? 2 : 1;
}

// Each array must hold n entries. If Resize fails, nothing is copied.
void Shape::SetVertices(const Vector3P *positions, const uint32_t *clip, const Vector3P *normals, int n) {
  if (!Resize(n)) return;
  for (int i = 0; i < n; ++i) {
    SetPos(i) = positions[i];
    _clip.Set(i, clip[i]);
    _norm.Set(i, Vector3Compressed(normals[i]));
  }
  RecalculateFaceFlags();
}

// Works in two passes: the box first, then the radius about the box's centre. Points at x = 0 and
// x = 4 give centre 2 and radius 2. Without a valid vertex, box and sphere stay zero.
void Shape::CalculateBoundsOfComponents(const ConvexComponents &components) {
  Vector3P minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P center(0, 0, 0);
  float radius = 0;
  if (NVertex() > 0) {
    bool any = false;
    for (int k = 0; k < components.Size(); ++k) {
      const IndexSelection &v = components[k]->_vertices;
      for (int i = 0; i < v.Size(); ++i) {
        if (v[i] < 0 || v[i] >= NVertex()) continue;
        const Vector3P &p = Pos(v[i]);
        // The first valid point seeds both corners; growing from zero would pull the origin into
        // the box.
        if (!any) {
          minMax[0] = minMax[1] = p;
          any = true;
          continue;
        }
        minMax[0] = Vector3P(std::fmin(minMax[0].X(), p.X()), std::fmin(minMax[0].Y(), p.Y()),
                             std::fmin(minMax[0].Z(), p.Z()));
        minMax[1] = Vector3P(std::fmax(minMax[1].X(), p.X()), std::fmax(minMax[1].Y(), p.Y()),
                             std::fmax(minMax[1].Z(), p.Z()));
      }
    }
    center = (minMax[0] + minMax[1]) * 0.5f;
    // Squared distances are compared, so one root at the end is enough.
    float r2 = 0;
    for (int k = 0; k < components.Size(); ++k) {
      const IndexSelection &v = components[k]->_vertices;
      for (int i = 0; i < v.Size(); ++i)
        if (v[i] >= 0 && v[i] < NVertex()) r2 = std::fmax(r2, Pos(v[i]).Distance2(center));
    }
    radius = std::sqrt(r2);
  }
  SetBox(minMax[0], minMax[1]);
  SetBoundingSphere(center, radius);
}

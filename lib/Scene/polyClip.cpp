#include "lib/Scene/polyClip.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/surfaceSplit.hpp"

namespace {

// The six frustum planes in camera space, in the order they are applied.
struct FrustumPlane {
  uint32_t bit;
  Vector3P normal;
};
constexpr FrustumPlane FrustumPlanes[] = {
    {TLClip::Near, Vector3P(0, 0, 1)},  {TLClip::Far, Vector3P(0, 0, -1)},
    {TLClip::Left, Vector3P(1, 0, 1)},  {TLClip::Right, Vector3P(-1, 0, 1)},
    {TLClip::Bottom, Vector3P(0, 1, 1)}, {TLClip::Top, Vector3P(0, -1, 1)},
};
// The plane's distance term: -near, far, or 0 for the side planes.
float FrustumD(uint32_t bit, const Camera &camera) {
  if (bit == TLClip::Near) return -camera.Near();
  if (bit == TLClip::Far) return camera.Far();
  return 0;
}

// The fixed order of an edge's ends (smaller z, then y, then x first), so
// that an edge shared by two faces is cut at the same point from both.
bool ComesFirst(const Vector3P &a, const Vector3P &b) {
  if (a.Z() != b.Z()) return a.Z() < b.Z();
  if (a.Y() != b.Y()) return a.Y() < b.Y();
  return a.X() < b.X();
}

// The parameter t of the crossing t P + (1 - t) Q of the edge between two
// vertices with the plane, with P and Q the ends in their fixed order.
struct EdgeCut {
  int p, q;
  float t;
};
EdgeCut CutEdge(const TLVertexTable &table, int a, int b, const Vector3P &normal, float d) {
  const Vector3P &pa = table.Pos(a), &pb = table.Pos(b);
  const bool aFirst = ComesFirst(pa, pb);
  const int p = aFirst ? a : b, q = aFirst ? b : a;
  const Vector3P &pp = aFirst ? pa : pb, &pq = aFirst ? pb : pa;
  const float t = (normal.DotProduct(pq) + d) / normal.DotProduct(pq - pp);
  return EdgeCut{p, q, t};
}

// One Sutherland-Hodgman pass: outside(v) tells a vertex's side, cut(a, b)
// makes the crossing vertex. True when the polygon changed; a result of
// fewer than 3 vertices, or one that does not fit the buffer, is empty.
template <class Outside, class Cut>
bool ClipByPredicate(const ClipPoly &in, ClipPoly &out, Outside outside, Cut cut) {
  out.Clear();
  const int n = in.N();
  if (n < 3) return true;
  bool changed = false;
  int prev = in.GetVertex(n - 1);
  bool prevOut = outside(prev);
  for (int i = 0; i < n; ++i) {
    const int cur = in.GetVertex(i);
    const bool curOut = outside(cur);
    if (curOut != prevOut) {
      changed = true;
      if (!out.Add(cut(prev, cur))) {
        out.Clear();
        return true;
      }
    }
    if (curOut) {
      changed = true;
    } else if (!out.Add(cur)) {
      out.Clear();
      return true;
    }
    prev = cur;
    prevOut = curOut;
  }
  if (out.N() < 3) out.Clear();
  return changed;
}

// Drops the outcodes of the polygon's vertices.
void ClearOutcodes(const ClipPoly &poly, TLVertexTable &table) {
  for (int i = 0; i < poly.N(); ++i) {
    const int v = poly.GetVertex(i);
    table.SetClip(v, table.Clip(v) & ~TLClip::Outcodes);
  }
}

// Moves a world position by its surface mode; false when the mode moves
// nothing.
bool FollowGround(Vector3P &world, uint32_t flags, const Landscape &land, float offset) {
  const uint32_t mode = flags & TLClip::SurfaceMask;
  if (mode != TLClip::OnSurface && mode != TLClip::UnderSurface && mode != TLClip::AboveSurface) return false;
  const float ground = land.SurfaceY(world.X(), world.Z());
  if (mode == TLClip::OnSurface)
    world[1] = ground + offset;
  else if (mode == TLClip::UnderSurface)
    world[1] = std::min(ground, world.Y());
  else
    world[1] = std::max(ground + offset, world.Y());
  return true;
}

} // namespace

void ClipPoly::Copy(FaceView face) {
  const int n = face.N();
  if (n > MaxVertices) {
    Clear();
    return;
  }
  _data[0] = uint16_t(n);
  for (int i = 0; i < n; ++i) _data[1 + i] = uint16_t(face.GetVertex(i));
}

bool ClipPoly::ClipPlaneByFlags(TLVertexTable &table, ClipPoly &out, const Vector3P &normal, float d, uint32_t bit,
                                const Camera &camera) const {
  return ClipByPredicate(
      *this, out, [&](int v) { return (table.Clip(v) & bit) != 0; },
      [&](int a, int b) {
        const EdgeCut cut = CutEdge(table, a, b, normal, d);
        return table.AddClipVertex(cut.p, cut.q, cut.t, camera);
      });
}

bool ClipPoly::ClipPlane(TLVertexTable &table, ClipPoly &out, const Vector3P &normal, float d) const {
  return ClipByPredicate(
      *this, out, [&](int v) { return normal.DotProduct(table.Pos(v)) + d < 0; },
      [&](int a, int b) {
        const EdgeCut cut = CutEdge(table, a, b, normal, d);
        return table.AddLerpVertex(cut.p, cut.q, cut.t);
      });
}

void ClipPoly::Clip(TLVertexTable &table, const Camera &camera, uint32_t mask) {
  const int n = N();
  if (n == 0) return;
  uint32_t orFlags = 0, andFlags = mask;
  for (int i = 0; i < n; ++i) {
    const uint32_t flags = table.Clip(GetVertex(i));
    orFlags |= flags;
    andFlags &= flags;
  }
  if (orFlags == 0) return;
  if (andFlags) {
    // Every vertex lies outside one common plane.
    Clear();
    return;
  }
  ClipPoly other;
  ClipPoly *current = this, *next = &other;
  const uint32_t planes = mask & orFlags;
  for (const FrustumPlane &plane : FrustumPlanes) {
    if (!(planes & plane.bit)) continue;
    if (current->ClipPlaneByFlags(table, *next, plane.normal, FrustumD(plane.bit, camera), plane.bit, camera))
      std::swap(current, next);
  }
  if (current != this) Copy(current->View());
  ClearOutcodes(*this, table);
}

void ClipPoly::ClipPlanes(TLVertexTable &table, const Camera &camera, uint32_t planeBits) {
  ClipPoly other;
  ClipPoly *current = this, *next = &other;
  for (const FrustumPlane &plane : FrustumPlanes) {
    if (!(planeBits & plane.bit)) continue;
    if (current->ClipPlane(table, *next, plane.normal, FrustumD(plane.bit, camera))) std::swap(current, next);
  }
  if (current != this) Copy(current->View());
  if (N() >= 3) ClearOutcodes(*this, table);
}

void ClipPoly::Split(TLVertexTable &table, ClipPoly &front, ClipPoly &back, const Vector3P &normal,
                     float d) const {
  front.Clear();
  back.Clear();
  const int n = N();
  if (n < 3) return;
  bool overflow = false;
  int prev = GetVertex(n - 1);
  bool prevIn = normal.DotProduct(table.Pos(prev)) + d >= 0;
  for (int i = 0; i < n && !overflow; ++i) {
    const int cur = GetVertex(i);
    const bool curIn = normal.DotProduct(table.Pos(cur)) + d >= 0;
    if (curIn != prevIn) {
      const EdgeCut cut = CutEdge(table, prev, cur, normal, d);
      const int made = table.AddLerpVertex(cut.p, cut.q, cut.t);
      overflow |= !front.Add(made) || !back.Add(made);
    }
    overflow |= !(curIn ? front : back).Add(cur);
    prev = cur;
    prevIn = curIn;
  }
  // A part that does not fit the buffer is dropped like a degenerate one.
  if (overflow || front.N() < 3) front.Clear();
  if (overflow || back.N() < 3) back.Clear();
}

void ClipPoly::SplitTransformed(const Matrix4P &matrix, Shape &level, ClipPoly &front, ClipPoly &back,
                                const Vector3P &normal, float d, bool newVertex) const {
  front.Clear();
  back.Clear();
  const int n = N();
  if (n < 3) return;
  int face[MaxVertices];
  for (int i = 0; i < n; ++i) face[i] = GetVertex(i);
  std::vector<int> frontPart, backPart;
  SplitFaceByPlane(face, n, matrix, level, frontPart, backPart, Plane(normal, d), newVertex);
  auto store = [](ClipPoly &out, const std::vector<int> &part) {
    for (int v : part) {
      if (!out.Add(v)) {
        out.Clear();
        return;
      }
    }
  };
  store(front, frontPart);
  store(back, backPart);
}

void ClipPoly::FollowSurface(TLVertexTable &table, const Camera &camera, const Landscape &land,
                             float offset) const {
  const Matrix4P &toWorld = camera.InvScaledTransform();
  const Matrix4P &toCamera = camera.ScaledInvTransform();
  for (int i = 0; i < N(); ++i) {
    const int v = GetVertex(i);
    Vector3P world = toWorld.FastTransform(table.Pos(v));
    if (FollowGround(world, table.Clip(v), land, offset)) table.SetPos(v) = toCamera.FastTransform(world);
  }
}

void ClipPoly::FollowSurface(TLVertexTable &table, const Scene &scene, float offset) const {
  if (const Landscape *land = scene.GetLandscape()) FollowSurface(table, *scene.GetCamera(), *land, offset);
}

void FollowSurfacePoints(FaceView points, const Matrix4P &matrix, Shape &level, const Landscape &land,
                         float offset) {
  const Matrix4P inverse = matrix.InverseGeneral();
  for (int i = 0; i < points.N(); ++i) {
    const int v = points.GetVertex(i);
    Vector3P world = matrix.FastTransform(level.Pos(v));
    if (FollowGround(world, level.Clip(v), land, offset)) level.SetPos(v) = inverse.FastTransform(world);
  }
}

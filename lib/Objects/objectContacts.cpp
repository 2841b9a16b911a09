// Contacts between two objects' collision geometry (the simple and the
// precise contact generators over pairs of convex components) and the
// first contact of a moving object with a standing one.
#include <cmath>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/clipPolygon.hpp"
#include "lib/Objects/collisionLevel.hpp"
#include "lib/Objects/objectCollision.hpp"

namespace {

// Contact points closer than this (squared) are one point.
constexpr float SamePoint2 = 1e-8f;
// Proxies whose transforms scale below this are not tested for contacts.
constexpr float MinContactProxyScale = 1e-6f;
// Depths at or below this are no contact.
constexpr float MinDepth = 0.001f;
// Face sums shorter than this give no direction.
constexpr float MinNormalSum = 0.0001f;
// Normals opposing another this much are no candidate direction.
constexpr float OpposedNormals = -0.2f;

// Distinct points of the clipped faces of two components: 256 of them
// inside the set, more on the heap.
class ContactPointSet {
public:
  static constexpr int LocalPoints = 256;
  ContactPointSet() { _points.Realloc(LocalPoints); }
  void Add(const Vector3P &p) {
    for (const Vector3P &q : _points)
      if (q.Distance2(p) < SamePoint2) return;
    _points.Add(p);
  }
  int Size() const { return _points.Size(); }
  const Vector3P &operator[](int i) const { return _points[i]; }

private:
  AutoArray<Vector3P, MemAllocLocal<Vector3P, LocalPoints>> _points;
};

// One convex component of one side, with its transforms to the other side.
struct ContactSide {
  const CollisionLevelScope &scope;
  int component;
};

// Clips the face of `from` (moved into the other side's axes) by every
// plane of the other side's component; the remainder, moved back, goes to
// out (empty when fewer than 3 points remain).
void ClipFaceByComponent(const ContactSide &from, int face, const Matrix4P &toOther, const ContactSide &other,
                         const Matrix4P &back, ClipPolygon &out) {
  ClipPolygon scratch;
  from.scope.FacePolygon(face, toOther, out);
  const AutoArray<int> &planes = other.scope.Component(other.component)._faces;
  for (int p = 0; p < planes.Size() && out.Size() > 0; ++p) {
    const Plane plane = other.scope.FacePlane(planes[p]);
    out.ClipByPlane(scratch, plane.Normal(), plane.D());
    out = scratch;
  }
  if (out.Size() < 3) {
    out.Clear();
    return;
  }
  out.Transform(back);
}

bool HasRecordNear(const CollisionBuffer &results, int from, const Vector3P &p) {
  for (int r = from; r < results.Size(); ++r)
    if (results[r].pos.Distance2(p) < SamePoint2) return true;
  return false;
}

// The simple generator: one direction from the summed area normals of A's
// faces inside B, and a record for every point of B's faces inside A that
// lies deeper than the top of A's points along it. Everything in A's axes.
void SimpleContacts(CollisionBuffer &results, Object *objectA, const ContactSide &a, const ContactSide &b,
                    const Matrix4P &aToB, const Matrix4P &bToA, int hierLevel) {
  ContactPointSet points;
  Vector3P sum(0, 0, 0);
  bool any = false;
  ClipPolygon polygon;
  const AutoArray<int> &facesA = a.scope.Component(a.component)._faces;
  for (int f = 0; f < facesA.Size(); ++f) {
    ClipFaceByComponent(a, facesA[f], aToB, b, bToA, polygon);
    if (polygon.Size() < 3) continue;
    any = true;
    sum += polygon.AreaNormal();
    for (int i = 0; i < polygon.Size(); ++i) points.Add(polygon[i]);
  }
  if (!any) return;
  const float size = sum.Size();
  if (size < MinNormalSum) return;
  const Vector3P d = sum * (1.0f / size);
  float top = -1e10f;
  for (int i = 0; i < points.Size(); ++i) top = std::fmax(top, d.DotProduct(points[i]));
  const int first = results.Size();
  const AutoArray<int> &facesB = b.scope.Component(b.component)._faces;
  for (int f = 0; f < facesB.Size(); ++f) {
    ClipFaceByComponent(b, facesB[f], bToA, a, MIdentity, polygon);
    for (int i = 0; i < polygon.Size(); ++i) {
      const Vector3P &p = polygon[i];
      const float depth = top - d.DotProduct(p);
      if (!(depth > MinDepth) || HasRecordNear(results, first, p)) continue;
      CollisionInfo &info = results.Append();
      info.pos = p;
      info.dirOut = d;
      info.normal = sum;
      info.hierLevel = hierLevel;
      info.object = objectA;
      info.under = depth;
      info.component = -1;
      info.geomLevel = -1;
    }
  }
}

// The precise generator: every unit normal of A's faces inside B that no
// other opposes (and their sum) is a candidate direction; each gives the
// point of B's faces inside A that lies deepest along it.
void PreciseContacts(CollisionBuffer &results, Object *objectA, const ContactSide &a, const ContactSide &b,
                     const Matrix4P &aToB, const Matrix4P &bToA, int hierLevel) {
  ContactPointSet pointsA, pointsB;
  AutoArray<Vector3P, MemAllocLocal<Vector3P, 64>> normals;
  Vector3P sum(0, 0, 0);
  ClipPolygon polygon;
  const AutoArray<int> &facesA = a.scope.Component(a.component)._faces;
  for (int f = 0; f < facesA.Size(); ++f) {
    ClipFaceByComponent(a, facesA[f], aToB, b, bToA, polygon);
    if (polygon.Size() < 3) continue;
    const Vector3P area = polygon.AreaNormal();
    const float size = area.Size();
    if (size > 0) {
      normals.Add(area * (1.0f / size));
      sum += normals[normals.Size() - 1];
    }
    for (int i = 0; i < polygon.Size(); ++i) pointsA.Add(polygon[i]);
  }
  const auto opposed = [&](const Vector3P &n) {
    for (const Vector3P &m : normals)
      if (n.DotProduct(m) < OpposedNormals) return true;
    return false;
  };
  AutoArray<Vector3P, MemAllocLocal<Vector3P, 64>> candidates;
  for (const Vector3P &n : normals)
    if (!opposed(n)) candidates.Add(n);
  if (normals.Size() >= 2 && sum.Size() > MinNormalSum) {
    const Vector3P unit = sum * (1.0f / sum.Size());
    if (!opposed(unit)) candidates.Add(unit);
  }
  const AutoArray<int> &facesB = b.scope.Component(b.component)._faces;
  for (int f = 0; f < facesB.Size(); ++f) {
    ClipFaceByComponent(b, facesB[f], bToA, a, MIdentity, polygon);
    for (int i = 0; i < polygon.Size(); ++i) pointsB.Add(polygon[i]);
  }
  if (pointsB.Size() == 0) return;
  for (const Vector3P &d : candidates) {
    float top = -100000.0f;
    for (int i = 0; i < pointsA.Size(); ++i) top = std::fmax(top, d.DotProduct(pointsA[i]));
    int deepest = -1;
    float lowest = 0;
    for (int i = 0; i < pointsB.Size(); ++i) {
      const float along = d.DotProduct(pointsB[i]);
      if (along > top || (deepest >= 0 && along >= lowest)) continue;
      deepest = i, lowest = along;
    }
    if (deepest < 0) continue;
    CollisionInfo &info = results.Append();
    info.pos = pointsB[deepest];
    info.dirOut = d;
    info.hierLevel = hierLevel;
    info.object = objectA;
    info.under = top - lowest;
    info.component = -1;
    info.geomLevel = -1;
  }
}

// The corners of a box.
Vector3P BoxCorner(const Vector3P (&box)[2], int i) {
  return Vector3P(box[i & 1].X(), box[(i >> 1) & 1].Y(), box[i >> 2].Z());
}

} // namespace

void Object::IntersectObject(CollisionBuffer &results, Object *other, const FrameBase &frame,
                             const FrameBase &otherFrame, int hierLevel, bool precise) {
  if (!_shape || !other || !other->GetShape()) return;
  const float reach = GetCollisionRadius() + other->GetCollisionRadius();
  if (frame.Position().Distance2(otherFrame.Position()) > reach * reach) return;
  ConvexComponents *componentsA = nullptr, *componentsB = nullptr;
  Ref<ConvexComponents> builtA, builtB;
  const int levelA = ContactLevel(componentsA, builtA);
  const int levelB = other->ContactLevel(componentsB, builtB);
  if (levelA < 0 || levelB < 0) return;

  if (componentsA && componentsA->Size() > 0 && componentsB && componentsB->Size() > 0) {
    CollisionLevelScope scopeA(*this, levelA, componentsA);
    CollisionLevelScope scopeB(*other, levelB, componentsB);
    Matrix4P inverseA, inverseB;
    frame.GetInvTransform(inverseA);
    otherFrame.GetInvTransform(inverseB);
    const Matrix4P bToA = inverseA * otherFrame.Transform();
    const Matrix4P aToB = inverseB * frame.Transform();
    Vector3P boxA[2], boxB[2];
    GetBoundingBox(boxA);
    other->GetBoundingBox(boxB);
    if (scopeA.Level() && scopeB.Level() && TransformedBoxOverlap(nullptr, boxA, boxB, bToA)) {
      const float scaleA = CollisionMaxScale(frame), scaleB = CollisionMaxScale(otherFrame);
      const float otherRadius = other->GetCollisionRadius();
      for (int i = 0; i < scopeA.NComponents(); ++i) {
        if (!scopeA.IsEnabled(i)) continue;
        const Vector3P centerI = frame.Transform().FastTransform(scopeA.ComponentCenter(i));
        const float radiusI = scopeA.ComponentRadius(i) * scaleA;
        if (centerI.Distance(otherFrame.Position()) > radiusI + otherRadius) continue;
        Vector3P boxI[2];
        scopeA.ComponentBox(i, boxI);
        for (int j = 0; j < scopeB.NComponents(); ++j) {
          if (!scopeB.IsEnabled(j)) continue;
          const Vector3P centerJ = otherFrame.Transform().FastTransform(scopeB.ComponentCenter(j));
          if (centerI.Distance(centerJ) > radiusI + scopeB.ComponentRadius(j) * scaleB) continue;
          Vector3P boxJ[2];
          scopeB.ComponentBox(j, boxJ);
          if (!TransformedBoxOverlap(nullptr, boxI, boxJ, bToA)) continue;
          const int before = results.Size();
          const ContactSide a{scopeA, i}, b{scopeB, j};
          if (precise) PreciseContacts(results, this, a, b, aToB, bToA, hierLevel);
          else SimpleContacts(results, this, a, b, aToB, bToA, hierLevel);
          for (int r = before; r < results.Size(); ++r) {
            CollisionInfo &info = results[r];
            info.component = i * 100000 + j;
            info.geomLevel = -1;
            const Vector3P push = frame.Transform().Rotate(info.dirOut * info.under);
            info.under = push.Size();
            info.dirOut = info.under > 0 ? push * (1.0f / info.under) : VZero;
            info.normal = frame.Transform().Rotate(info.normal);
            info.pos = frame.Transform().FastTransform(info.pos);
          }
        }
      }
    }
  }

  // The proxies of this object against the other, one level deeper.
  for (int i = 0, n = GetProxyCount(levelA); i < n; ++i) {
    Ref<LODShapeWithShadow> proxyShape;
    Shape *proxyLevel = nullptr;
    Matrix4P transform;
    Object *proxy = GetProxy(proxyShape, proxyLevel, levelA, transform, frame.Transform(), i);
    if (!proxy) continue;
    FrameBase proxyFrame;
    proxyFrame.SetTransform(transform);
    if (proxyFrame.Scale() < MinContactProxyScale) continue;
    const int before = results.Size();
    proxy->IntersectObject(results, other, proxyFrame, otherFrame, hierLevel + 1, precise);
    for (int r = before; r < results.Size(); ++r) results[r].parentObject = this;
  }
  // This object against the other's proxies, at the same depth.
  for (int i = 0, n = other->GetProxyCount(levelB); i < n; ++i) {
    Ref<LODShapeWithShadow> proxyShape;
    Shape *proxyLevel = nullptr;
    Matrix4P transform;
    Object *proxy = other->GetProxy(proxyShape, proxyLevel, levelB, transform, otherFrame.Transform(), i);
    if (!proxy) continue;
    FrameBase proxyFrame;
    proxyFrame.SetTransform(transform);
    if (proxyFrame.Scale() < MinContactProxyScale) continue;
    IntersectObject(results, proxy, frame, proxyFrame, hierLevel, precise);
  }
}

// ---- the swept contact ----

namespace {

// Motions shorter than this (squared) are not pulled back.
constexpr float MinPullBack2 = 0.000025f;
constexpr float PullBack = 0.005f;
// Points this close (squared) and this close in fraction touch together.
constexpr float SameTouch2 = 1e-6f;
constexpr float SameFraction = 0.01f;

// The touching faces of the closest contact. Of this component's faces the
// one that runs most squarely against the motion (its outward normal the
// least aligned with it) is kept first, where the contact normal is looked
// for first.
struct SweepHit {
  float fraction = 1;
  // The first face's inward normal along the motion.
  float approach = 0;
  AutoArray<int, MemAllocLocal<int, 16>> ownFaces, moverFaces;

  void Start(float t, float faceApproach, int own, int mover) {
    fraction = t;
    approach = faceApproach;
    ownFaces.Resize(0);
    moverFaces.Resize(0);
    ownFaces.Add(own);
    moverFaces.Add(mover);
  }
  void Join(float faceApproach, int own, int mover) {
    if (faceApproach > approach) {
      approach = faceApproach;
      ownFaces.Insert(0, own);
    } else {
      ownFaces.Add(own);
    }
    moverFaces.Add(mover);
  }
};

// The fraction of the motion d at which the mover's component (in this
// component's axes, moved by moverToThis) first reaches a face of this
// component; 0 when it reaches none within the motion.
int SweepComponents(const CollisionLevelScope &self, int k, const CollisionLevelScope &mover, int j,
                    const Matrix4P &moverToThis, const Vector3P &d, float &fraction, Vector3P &normal) {
  SweepHit hit;
  bool any = false;
  Vector3P winner(0, 0, 0);
  const AutoArray<int> &ownFaces = self.Component(k)._faces;
  const AutoArray<int> &moverFaces = mover.Component(j)._faces;
  ClipPolygon face, clipped, scratch;
  for (int f = 0; f < ownFaces.Size(); ++f) {
    const Plane plane = self.FacePlane(ownFaces[f]);
    // Planes are positive inside: a face the mover runs into has its
    // outward normal against the motion.
    const float approach = plane.Normal().DotProduct(d);
    if (!(approach > 0)) continue;
    self.FacePolygon(ownFaces[f], MIdentity, face);
    if (face.Size() < 3) continue;
    Vector3P centre(0, 0, 0);
    for (int i = 0; i < face.Size(); ++i) centre += face[i];
    centre = centre * (1.0f / float(face.Size()));
    for (int g = 0; g < moverFaces.Size(); ++g) {
      Plane moverPlane = mover.FacePlane(moverFaces[g]);
      // The mover's leading faces: outward normal along the motion.
      const Vector3P moverNormal = moverToThis.Rotate(moverPlane.Normal());
      if (!(moverNormal.DotProduct(d) < 0)) continue;
      mover.FacePolygon(moverFaces[g], moverToThis, clipped);
      // Side planes through the edges of f, parallel to the motion.
      for (int e = 0; e < face.Size() && clipped.Size() > 0; ++e) {
        const Vector3P &p = face[e], &q = face[(e + 1) % face.Size()];
        Vector3P side = (q - p).CrossProduct(d);
        if (side.SquareSize() <= 0) continue;
        if (side.DotProduct(centre - p) < 0) side = -side;
        clipped.ClipByPlane(scratch, side, -side.DotProduct(p));
        clipped = scratch;
      }
      for (int i = 0; i < clipped.Size(); ++i) {
        const float t = -plane.Distance(clipped[i]) / approach;
        if (t < 0 || t > 1) continue;
        if (!any || t < hit.fraction) {
          any = true;
          winner = clipped[i];
          hit.Start(t, approach, ownFaces[f], moverFaces[g]);
        } else if (clipped[i].Distance2(winner) < SameTouch2 && std::fabs(t - hit.fraction) < SameFraction) {
          hit.Join(approach, ownFaces[f], moverFaces[g]);
        }
      }
    }
  }
  if (!any) return 0;
  // The mover at the contact, pulled back a little along the motion.
  Vector3P offset = d * hit.fraction;
  if (offset.SquareSize() > MinPullBack2) offset = offset - d * (PullBack / d.Size());
  Matrix4P placed = moverToThis;
  placed.SetPosition(placed.Position() + offset);
  Matrix4P thisToPlaced;
  thisToPlaced.SetInverseGeneral(placed);
  const IndexSelection &ownVertices = self.Component(k)._vertices;
  const IndexSelection &moverVertices = mover.Component(j)._vertices;
  // A face of the mover with all of this component outside it.
  for (int g : hit.moverFaces) {
    const Plane moverPlane = mover.FacePlane(g);
    bool separates = true;
    for (int v = 0; v < ownVertices.Size() && separates; ++v)
      separates = moverPlane.Distance(thisToPlaced.FastTransform(self.Pos(ownVertices[v]))) <= 0;
    if (separates) {
      normal = placed.Rotate(moverPlane.Normal());
      fraction = hit.fraction;
      return 1;
    }
  }
  // A face of this component with all of the mover outside it.
  for (int f : hit.ownFaces) {
    const Plane plane = self.FacePlane(f);
    bool separates = true;
    for (int v = 0; v < moverVertices.Size() && separates; ++v)
      separates = plane.Distance(placed.FastTransform(mover.Pos(moverVertices[v]))) <= 0;
    if (separates) {
      normal = -plane.Normal();
      fraction = hit.fraction;
      return 2;
    }
  }
  Vector3P sum(0, 0, 0);
  for (int g : hit.moverFaces) sum += placed.Rotate(mover.FacePlane(g).Normal());
  normal = sum.SquareSize() > 0 ? sum * (1.0f / sum.Size()) : VZero;
  fraction = hit.fraction;
  return 3;
}

} // namespace

int Object::SweepIntersect(float &fraction, Vector3P &normal, const FrameBase &frame, Object *mover,
                           const FrameBase &moverFrame, const Vector3P &motion) {
  if (!_shape || !mover || !mover->GetShape()) return 0;
  const float reach = GetCollisionRadius() + mover->GetCollisionRadius();
  const Vector3P start = moverFrame.Position();
  if (NearestPointOnSegment(frame.Position(), start, start + motion).Distance2(frame.Position()) > reach * reach)
    return 0;
  ConvexComponents *components = nullptr, *moverComponents = nullptr;
  Ref<ConvexComponents> built, moverBuilt;
  const int level = ContactLevel(components, built);
  const int moverLevel = mover->ContactLevel(moverComponents, moverBuilt);
  if (level < 0 || moverLevel < 0) return 0;
  int result = 0;
  if (components && components->Size() > 0 && moverComponents && moverComponents->Size() > 0) {
    CollisionLevelScope self(*this, level, components);
    CollisionLevelScope other(*mover, moverLevel, moverComponents);
    if (self.Level() && other.Level()) {
      Matrix4P inverse;
      frame.GetInvTransform(inverse);
      const Matrix4P moverToThis = inverse * moverFrame.Transform();
      const Vector3P d = inverse.Rotate(motion);
      for (int k = 0; k < self.NComponents(); ++k) {
        if (!self.IsEnabled(k)) continue;
        Vector3P box[2];
        self.ComponentBox(k, box);
        for (int j = 0; j < other.NComponents(); ++j) {
          if (!other.IsEnabled(j)) continue;
          Vector3P moverBox[2], moved[2];
          other.ComponentBox(j, moverBox);
          for (int c = 0; c < 8; ++c) {
            const Vector3P p = moverToThis.FastTransform(BoxCorner(moverBox, c));
            if (c == 0) {
              moved[0] = moved[1] = p;
            } else {
              moved[0].MinWith(p);
              moved[1].MaxWith(p);
            }
          }
          ExpandBoxByVector(moved, d);
          bool overlap = true;
          for (int axis = 0; axis < 3; ++axis)
            overlap = overlap && moved[0][axis] <= box[1][axis] && moved[1][axis] >= box[0][axis];
          if (!overlap) continue;
          float own = 1;
          Vector3P ownNormal = VZero;
          const int code = SweepComponents(self, k, other, j, moverToThis, d, own, ownNormal);
          if (code == 0 || !(own < fraction)) continue;
          fraction = own;
          const Vector3P world = frame.Transform().Rotate(ownNormal);
          normal = world.SquareSize() > 0 ? world * (1.0f / world.Size()) : VZero;
          result = code;
        }
      }
    }
  }
  // The proxies lower the same fraction; the code stays this object's.
  for (int i = 0, n = GetProxyCount(level); i < n; ++i) {
    Ref<LODShapeWithShadow> proxyShape;
    Shape *proxyLevel = nullptr;
    Matrix4P transform;
    Object *proxy = GetProxy(proxyShape, proxyLevel, level, transform, frame.Transform(), i);
    if (!proxy) continue;
    FrameBase proxyFrame;
    proxyFrame.SetTransform(transform);
    if (proxyFrame.Scale() < MinContactProxyScale) continue;
    proxy->SweepIntersect(fraction, normal, proxyFrame, mover, moverFrame, motion);
  }
  return result;
}

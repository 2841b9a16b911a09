// Ray tests and point tests against an object's collision geometry: the
// convex components of one of the model's geometry levels, animated for the
// object, in a given frame, with its proxies tested recursively; the
// levels the tests choose, the animation of the special collision levels,
// and the box and segment operations the tests cull with.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/collisionLevel.hpp"
#include "lib/Objects/objectCollision.hpp"

namespace {

// Proxies (or their transforms) scaled below this are not tested by rays.
constexpr float MinProxyScale = 0.001f;
// A plane whose ends differ less than this along its normal is parallel.
constexpr float RayParallelLimit = 1e-6f;

// Whether segment a-b crosses the box [min, max].
bool SegmentCrossesBox(const Vector3P &a, const Vector3P &b, const Vector3P &min, const Vector3P &max) {
  // t0 to t1 is the part of the segment inside the slabs handled so far. It starts as the whole
  // segment, so one lying entirely inside the box passes.
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    const float d = b[i] - a[i];
    // A segment that does not move along this axis cannot be divided by d; it is either within the
    // slab for its whole length or misses the box. A zero-length segment thus becomes a point
    // test.
    if (d == 0) {
      if (a[i] < min[i] || a[i] > max[i]) return false;
      continue;
    }
    // Going from x = -2 to 2 through a slab of -1 to 1 gives 0.25 and 0.75. A segment running the
    // other way yields them reversed, hence the swap.
    float ta = (min[i] - a[i]) / d, tb = (max[i] - a[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    // The comparison is strict, so a segment that only touches a face, edge or corner still counts
    // as crossing.
    if (t0 > t1) return false;
  }
  return true;
}

// The convex components of a level's "component" selections, made for one
// test (levels whose model keeps no components of them).
Ref<ConvexComponents> ComponentsOfSelections(const Shape &level) {
  Ref<ConvexComponents> set = new ConvexComponents;
  for (int s = 0; s < level.NNamedSel(); ++s) {
    const NamedSelection &sel = level.NamedSel(s);
    const char *name = sel.GetName().Data() ? sel.GetName().Data() : "";
    // The prefix is matched without regard to case, and a selection needs at least four faces, the
    // fewest that can enclose a volume.
    if (strnicmp(name, "component", 9) != 0 || sel.Faces().Size() <= 3) continue;
    Ref<ConvexComponent> c = new ConvexComponent;
    c->_name = sel.GetName();
    // The number follows the nine-letter prefix: "Component07" gives 7, and a name without digits
    // gives 0.
    c->_number = atoi(name + 9);
    c->_vertices = sel.Vertices().Indices();
    c->_faces.Realloc(sel.Faces().Size());
    for (int i = 0; i < sel.Faces().Size(); ++i) c->_faces.Add(sel.Faces()[i]);
    // Recompute comes after the vertex and face lists are filled, since it works on the
    // component's own contents.
    c->Recompute(level);
    set->Add(c);
  }
  set->SetValid(true);
  return set;
}

// The section holding a face offset; null when none does.
const ShapeSection *SectionOfFace(const Shape &level, int offset) {
  // Takes a face offset, not a face index; callers convert with FaceOffset first. Ranges are
  // half-open, so an offset equal to end belongs to a later section.
  for (int s = 0; s < level.NSections(); ++s) {
    const ShapeSection &section = level.GetSection(s);
    if (offset >= section.beg && offset < section.end) return &section;
  }
  return nullptr;
}

} // namespace

// ---- the collision level of a test ----

CollisionLevelScope::CollisionLevelScope(Object &object, int level, const ConvexComponents *components)
    : _context(_storage), _object(object), _lock(object.GetShape(), level), _components(components), _index(level) {
  Shape *shape = _lock.GetShape();
  // If the lock yields no shape, the scope stays without a level. Callers must check Level()
  // before using the other accessors.
  if (!shape) return;
  _level = shape;
  // Components name faces by index, but face data is reached by offset. When the shape has no
  // table matching its face count, one is built here by walking the faces in order.
  if (!shape->FaceOffsets() || shape->FaceOffsets()->Size() != shape->NFaces()) {
    const FaceData &faces = shape->Faces();
    _offsets.Realloc(shape->NFaces());
    for (int o = faces.Begin(); o < faces.End(); o = faces.Next(o)) _offsets.Add(o);
  }
  _context.Init(*shape);
  // An animated level cannot lend its data: the context takes its own
  // copy of the positions, and planes and component bounds follow it.
  if (object.IsAnimated(level) > 1) _context.SetSharesLevelData(false);
  if (components) _context.BindComponents(*shape, components, !_context.SharesLevelData());
  else if (!_context.SharesLevelData()) _context.CopyVertices(*shape);
  // The context must be initialised and hold its own data by now, because Animate writes moved
  // positions into it.
  object.Animate(_context, level, false, nullptr, UnlimitedDistance2);
  if (_context.AreVerticesCopied()) {
    // The animation moved vertices: planes and component bounds follow.
    _context.RecalculatePlanes(*shape);
    if (components) {
      // The components are copied before their bounds are computed, so the new bounds go into the
      // context and the model's stored ones stay as they are for other users.
      _context.CopyComponents();
      _context.CalculateComponentBounds();
    }
  }
}

CollisionLevelScope::~CollisionLevelScope() {
  // Undoes the Animate of the constructor, and only if a level was obtained. The members are
  // destroyed after this body, so the level is still locked during the call.
  if (_level) _object.Deanimate(_index, false);
}

bool CollisionLevelScope::IsEnabled(int k) const {
  // Without copied components there is no per-object validity flag, and each component counts as
  // enabled.
  if (!_context.AreComponentsCopied()) return true;
  return k < _context.NComponents() && _context.Component(k).valid;
}

void CollisionLevelScope::ComponentBox(int k, Vector3P (&box)[2]) const {
  // Copied bounds follow the animation and take precedence; otherwise the bounds stored with the
  // component apply. Centre and radius choose in the same way.
  if (_context.AreComponentsCopied() && k < _context.NComponents()) {
    box[0] = _context.Component(k).minMax[0];
    box[1] = _context.Component(k).minMax[1];
  } else {
    box[0] = Component(k)._minMax[0];
    box[1] = Component(k)._minMax[1];
  }
}

Vector3P CollisionLevelScope::ComponentCenter(int k) const {
  return _context.AreComponentsCopied() && k < _context.NComponents() ? _context.Component(k).center
                                                                       : Component(k)._center;
}

float CollisionLevelScope::ComponentRadius(int k) const {
  return _context.AreComponentsCopied() && k < _context.NComponents() ? _context.Component(k).radius
                                                                       : Component(k)._radius;
}

Vector3P CollisionLevelScope::Pos(int vertex) const {
  if (_context.AreVerticesCopied() && vertex < _context.NPos()) return _context.Pos(vertex);
  return _level->Pos(vertex);
}

int CollisionLevelScope::FaceOffset(int index) const {
  // The local table is filled only when the shape lacked a matching one, so a non-empty table
  // takes precedence.
  return _offsets.Size() > 0 ? _offsets[index] : _level->FaceOffset(index);
}

FaceView CollisionLevelScope::Face(int index) const { return _level->Faces()[FaceOffset(index)]; }

Plane CollisionLevelScope::FacePlane(int index) const {
  // Three sources in order: valid planes of the context, the level's stored planes, and a plane
  // computed from the first three corners. The stored planes are used only while vertices are not
  // copied, as they would not fit moved ones.
  if (_context.ArePlanesCopied() && _context.ArePlanesValid() && index < _context.NPlanes())
    return _context.GetPlane(index);
  if (!_context.AreVerticesCopied() && _level->ArePlanesValid() && index < _level->Planes().Size())
    return _level->GetPlane(index);
  const FaceView face = Face(index);
  if (face.N() < 3) return Plane();
  return PlaneThroughCorners(Pos(face.GetVertex(0)), Pos(face.GetVertex(1)), Pos(face.GetVertex(2)));
}

// ---- levels ----

int Object::CollisionLevel(int type, ConvexComponents *&components) const {
  components = nullptr;
  if (!_shape) return -1;
  // Types 0 and 3 use the fire geometry, 1 the view geometry, and other values the plain geometry.
  const SpecialLevel kind = type == 0 || type == 3 ? SLFireGeometry : type == 1 ? SLViewGeometry : SLGeometry;
  const int level = _shape->_special[kind];
  if (level < 0 || level >= _shape->NLevels()) return -1;
  // The level can be valid while this pointer is null. Callers have to handle a level without
  // components; a ray test may still go on to its proxies.
  components = kind == SLFireGeometry ? _shape->_fireComponents.GetRef()
               : kind == SLViewGeometry ? _shape->_viewComponents.GetRef()
                                        : _shape->_geomComponents.GetRef();
  return level;
}

int Object::ContactLevel(ConvexComponents *&components, Ref<ConvexComponents> &built) const {
  components = nullptr;
  if (!_shape) return -1;
  if (!UseAlternativeGeometry()) return CollisionLevel(2, components);
  // The alternative geometry (the level of resolution 2.1e16).
  const int level = _shape->_special[SLWreck];
  if (level < 0 || level >= _shape->NLevels()) return -1;
  ShapeUsedLock lock(_shape, level);
  // The components are computed from the level's vertices and faces, so its geometry has to be
  // loaded.
  if (!lock || !lock->IsGeometryLoaded()) return -1;
  // The caller's reference owns the new set and components only points into it, so built must
  // outlive the use of components. On the ordinary path built is left alone.
  built = ComponentsOfSelections(*lock.GetShape());
  components = built;
  return level;
}

// ---- rays ----

void Object::Intersect(CollisionBuffer &results, const Vector3P &from, const Vector3P &to, float radius, int type,
                       int hierLevel) {
  IntersectWithFrame(*this, results, from, to, radius, type, hierLevel);
}

void Object::IntersectWithFrame(const FrameBase &frame, CollisionBuffer &results, const Vector3P &from,
                                const Vector3P &to, float radius, int type, int hierLevel) {
  // The negated comparison rejects a NaN scale as well as zero and negative ones, for which the
  // inverse transform would be useless.
  if (!_shape || !(frame.Scale() > 0) || IsDestroyedTreeOrTent()) return;
  ConvexComponents *components = nullptr;
  const int level = CollisionLevel(type, components);
  if (level < 0) return;
  IntersectLine(frame, results, from, to, radius, type, components, level, hierLevel);
}

void Object::IntersectLine(const FrameBase &frame, CollisionBuffer &results, const Vector3P &from, const Vector3P &to,
                           float radius, int type, const ConvexComponents *components, int level, int hierLevel) {
  ADD_COUNTER(ssecT, 1);
  if (!_shape) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  const int nComponents = components ? components->Size() : 0;
  const int nProxies = GetProxyCount(level);
  // A level without components still goes on when it has proxies, since those carry collision
  // geometry of their own.
  if (nComponents == 0 && nProxies <= 0) return;

  // Culls: the object's sphere, the level's sphere, the object's box.
  const float collisionRadius = GetCollisionRadius();
  // Returning from any of these culls skips the proxies too, so the bounds have to enclose
  // whatever the proxies can be hit on.
  if (NearestPointOnSegment(frame.Position(), from, to).Distance2(frame.Position()) >
      collisionRadius * collisionRadius)
    return;
  Vector3P center;
  float levelRadius = 0;
  GetLevelSphere(level, center, levelRadius, frame.Transform(), CollisionMaxScale(frame));
  if (NearestPointOnSegment(center, from, to).Distance2(center) > levelRadius * levelRadius) return;
  ADD_COUNTER(ssecO, 1);
  Matrix4P inverse;
  frame.GetInvTransform(inverse);
  // The segment is taken into model space once, so boxes and planes can be used as stored. Hits
  // are transformed back to world space.
  const Vector3P a = inverse.FastTransform(from), b = inverse.FastTransform(to);
  Vector3P box[2];
  GetBoundingBox(box);
  if (!SegmentCrossesBox(a, b, box[0], box[1])) return;
  ADD_COUNTER(ssecM, 1);

  {
    // The braces around this block end the scope before the proxies are visited, so this object's
    // level is de-animated before the recursion starts.
    CollisionLevelScope scope(*this, level, components);
    if (!scope.Level()) return;
    for (int k = 0; k < scope.NComponents(); ++k) {
      if (!scope.IsEnabled(k)) continue;
      ADD_COUNTER(ssecC, 1);
      Vector3P componentBox[2];
      scope.ComponentBox(k, componentBox);
      if (!SegmentCrossesBox(a, b, componentBox[0], componentBox[1])) continue;
      ADD_COUNTER(ssecX, 1);
      const ConvexComponent &component = scope.Component(k);
      if (component._faces.Size() == 0 || scope.FacePlane(component._faces[0]).Normal() == VZero) continue;
      // The segment is clipped by one face plane after another. p0 to p1 is what remains, and tIn
      // and tOut are the positions of its ends as fractions of the original segment.
      Vector3P p0 = a, p1 = b, entryNormal = VZero;
      float tIn = 0, tOut = 1;
      bool hit = true;
      for (int f = 0; f < component._faces.Size() && hit; ++f) {
        const Plane plane = scope.FacePlane(component._faces[f]);
        const float d0 = plane.Distance(p0), d1 = plane.Distance(p1);
        // Distances are positive on the inner side. If both ends lie outside one plane of a convex
        // solid, nothing of the segment can be inside it.
        if (d0 < 0 && d1 < 0) {
          hit = false;
          break;
        }
        // Both ends are on the inner side, so this plane cuts nothing away.
        if (d0 >= 0 && d1 >= 0) continue;
        const float along = d0 - d1; // n.(P0 - P1)
        // The distances differ too little to divide by. The plane is passed over, and the
        // remaining planes decide.
        if (std::fabs(along) < RayParallelLimit) {
          const Vector3P bme = p0 - p1;
          const float length = bme.Size();
          if (length > 0 && std::fabs(plane.Normal().DotProduct(bme) / length) < 1e-3f)
            LogDebugLine("Object::Intersect bme %.2f,%.2f,%.2f normal %.2f,%.2f,%.2f", bme.X(), bme.Y(), bme.Z(),
                         plane.Normal().X(), plane.Normal().Y(), plane.Normal().Z());
          continue;
        }
        // s runs along the remaining piece: d0 = -1 and d1 = 3 give along = -4 and s = 0.25.
        const float s = d0 / along;
        const Vector3P crossing = p0 + (p1 - p0) * s;
        // Converts s to a fraction of the whole segment: with tIn 0.2, tOut 0.8 and s 0.25, t is
        // 0.35. Using s directly would be right only before the first cut.
        const float t = tIn + s * (tOut - tIn);
        // A start outside the plane is moved forward to the crossing; otherwise the end is pulled
        // back. The last plane that moved the start is the entry face. If the segment begins
        // inside the component, no plane does, and entryNormal stays zero.
        if (d0 < 0) {
          p0 = crossing, tIn = t;
          entryNormal = plane.Normal();
        } else {
          p1 = crossing, tOut = t;
        }
      }
      if (!hit) continue;
      CollisionInfo &info = results.Append();
      // The component's texture, else that of the section of its first
      // face, and that section's material.
      const ShapeSection *section = SectionOfFace(*scope.Level(), scope.FaceOffset(component._faces[0]));
      info.texture = component._texture ? component._texture.GetRef() : section ? section->GetTexture() : nullptr;
      info.material = section ? section->GetMaterial() : nullptr;
      const Vector3P worldIn = frame.Transform().FastTransform(p0);
      info.pos = worldIn;
      // dirOut is the world vector from the entry point to the exit point, so its length is the
      // thickness passed through, cut short if the segment ends inside.
      info.dirOut = frame.Transform().FastTransform(p1) - worldIn;
      Vector3P worldNormal = frame.Transform().Rotate(entryNormal);
      const float normalSize = worldNormal.Size();
      // Face normals point inwards, so the sign is flipped to face outwards; dividing by the size
      // removes the frame's scale. A start inside the component reports a zero normal.
      info.normal = normalSize > 0 ? worldNormal * (-1.0f / normalSize) : VZero;
      info.hierLevel = hierLevel;
      info.object = this;
      // This is a fraction of the full segment. Proxies are given the same world end points, so
      // hits at different levels can be compared by it. Hits are appended in component order, not
      // by distance.
      info.under = tIn;
      info.component = k;
      info.geomLevel = level;
    }
  }

  // Proxies, in this frame, one level deeper.
  for (int i = 0; i < nProxies; ++i) {
    Ref<LODShapeWithShadow> proxyShape;
    Shape *proxyLevel = nullptr;
    Matrix4P transform;
    Object *proxy = GetProxy(proxyShape, proxyLevel, level, transform, frame.Transform(), i);
    if (!proxy || proxy->Scale() < MinProxyScale) continue;
    FrameBase proxyFrame;
    proxyFrame.SetTransform(transform);
    if (proxyFrame.Scale() < MinProxyScale) continue;
    const int before = results.Size();
    proxy->IntersectWithFrame(proxyFrame, results, from, to, radius, type, hierLevel + 1);
    // Only the hits added by this proxy are marked. As the recursion returns, each outer object
    // overwrites the mark, so a nested hit ends up with the outermost object as parent while
    // info.object still names the proxy that was hit.
    for (int r = before; r < results.Size(); ++r) results[r].parentObject = this;
  }
}

// ---- points ----

bool Object::IsPointInside(const Vector3P &point, int type) {
  if (!_shape || IsDestroyedTreeOrTent()) return false;
  ConvexComponents *components = nullptr;
  const int level = CollisionLevel(type, components);
  if (level < 0 || !components || components->Size() == 0) return false;
  // The test runs in model space, where the component planes are defined. Proxies are not looked
  // at.
  const Vector3P local = GetInvTransform().FastTransform(point);
  CollisionLevelScope scope(*this, level, components);
  if (!scope.Level()) return false;
  for (int k = 0; k < scope.NComponents(); ++k) {
    if (!scope.IsEnabled(k)) continue;
    const ConvexComponent &component = scope.Component(k);
    // A component without faces has no plane to fail, so it must start as not inside or it would
    // contain each point.
    bool inside = component._faces.Size() > 0;
    for (int f = 0; f < component._faces.Size() && inside; ++f)
      inside = scope.FacePlane(component._faces[f]).Distance(local) >= 0;
    if (inside) return true;
  }
  return false;
}

// ---- the special collision levels ----

namespace {
void AnimateSpecial(Object &object, AnimationContext &context, SpecialLevel kind) {
  const LODShapeWithShadow *shape = object.GetShape();
  if (!shape || shape->_special[kind] < 0) return;
  const int level = shape->_special[kind];
  // Sharing has to be switched off before Animate, which would otherwise work on a context that
  // still shares the level's own data.
  if (object.IsAnimated(level) > 1) context.SetSharesLevelData(false);
  object.Animate(context, level, false, nullptr, CollisionLevelScope::UnlimitedDistance2);
}
// Counterpart of AnimateSpecial. It picks the level from the same table and does nothing for a
// model without that level, so the calls can be paired unconditionally.
void DeanimateSpecial(Object &object, SpecialLevel kind) {
  const LODShapeWithShadow *shape = object.GetShape();
  if (!shape || shape->_special[kind] < 0) return;
  object.Deanimate(shape->_special[kind], false);
}
} // namespace

void Object::AnimateGeometry(AnimationContext &context) { AnimateSpecial(*this, context, SLGeometry); }
void Object::DeanimateGeometry() { DeanimateSpecial(*this, SLGeometry); }
void Object::AnimateViewGeometry(AnimationContext &context) { AnimateSpecial(*this, context, SLViewGeometry); }
void Object::DeanimateViewGeometry() { DeanimateSpecial(*this, SLViewGeometry); }
void Object::AnimateLandContact(AnimationContext &context) { AnimateSpecial(*this, context, SLLandContact); }
void Object::DeanimateLandContact() { DeanimateSpecial(*this, SLLandContact); }

float Object::WalkableSurfaceHeight(const Vector3P &modelPoint) {
  // Roadway faces up to this far above the point count as under it.
  constexpr float WalkableReach = 1.5f;
  // Searches that found nothing leave their best height below this.
  constexpr float WalkableFound = -1000.0f;
  if (!GLandscape || !_shape) return NoWalkableSurface;
  const Vector3P world = _transform.FastTransform(modelPoint);
  RoadSurfaceSearch search;
  // The reach lets a surface slightly above the point be found: for a point at world height 5,
  // faces up to 6.5 count.
  search.limitY = world.Y() + WalkableReach;
  GLandscape->RoadSurfaceYObject(this, world, GLandscape->SurfaceY(world.X(), world.Z()), 0, 0, search);
  // A NaN height fails this test too and is reported as no surface.
  if (search.updates == 0 || !(search.bestY >= WalkableFound)) return NoWalkableSurface;
  // The height in the object's axes: the surface point taken back into
  // model space, compared with the point.
  Matrix4P inverse;
  inverse.SetInverseGeneral(_transform);
  const Vector3P surface = inverse.FastTransform(Vector3P(world.X(), search.bestY, world.Z()));
  // Positive when the surface is above the point. For an unrotated, unscaled object, a point at
  // world height 5 and a surface at 5.4 give 0.4.
  return surface.Y() - modelPoint.Y();
}

// ---- records, boxes and segments ----

Vector3P CollisionBuffer::AveragePosition(int from, int to) const {
  // The range is half-open, and an empty one gives the zero vector instead of a division by zero.
  if (to <= from) return VZero;
  Vector3P sum = VZero;
  for (int i = from; i < to; ++i) sum += (*this)[i].pos;
  return sum * (1.0f / float(to - from));
}

bool TransformedBoxOverlap(Vector3P (*out)[2], const Vector3P (&box)[2], const Vector3P (&otherBox)[2],
                           const Matrix4P &transform) {
  Vector3P min, max;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i pick minimum or maximum for x, y and z: i = 5 takes maximum x, minimum y
    // and maximum z.
    const Vector3P corner(otherBox[i & 1].X(), otherBox[(i >> 1) & 1].Y(), otherBox[i >> 2].Z());
    const Vector3P p = transform.FastTransform(corner);
    if (i == 0) {
      min = max = p;
    } else {
      min.MinWith(p);
      max.MaxWith(p);
    }
  }
  // Compares box with the axis-aligned bounds of the transformed corners. For a rotated box these
  // are larger than the box itself, so true can mean only a near miss. Boxes that merely touch do
  // not overlap.
  for (int k = 0; k < 3; ++k)
    if (!(min[k] < box[1][k] && max[k] > box[0][k])) return false;
  // The common part is in the space of box. It is written only on overlap; on false the caller's
  // array is unchanged.
  if (out) {
    for (int k = 0; k < 3; ++k) {
      (*out)[0][k] = std::fmax(min[k], box[0][k]);
      (*out)[1][k] = std::fmin(max[k], box[1][k]);
    }
  }
  return true;
}

void ExpandBoxByVector(Vector3P (&box)[2], const Vector3P &v) {
  for (int k = 0; k < 3; ++k) {
    // Grows only the side the vector points to, so the result covers the box at both ends of the
    // move: (2,-1,0) adds 2 to maximum x and lowers minimum y by 1.
    if (v[k] > 0) box[1][k] += v[k];
    else box[0][k] += v[k];
  }
}

Vector3P NearestPointOnSegment(const Vector3P &p, const Vector3P &a, const Vector3P &b) {
  const Vector3P ab = b - a;
  const float length2 = ab.SquareSize();
  // A zero-length segment has no direction to project on, and its single point is the answer. NaN
  // lengths end here as well.
  if (!(length2 > 0)) return a;
  float t = (p - a).DotProduct(ab) / length2;
  // Clamping keeps the result on the segment: from 0 to 10, a point at 13 gives t = 1.3, which
  // becomes 1 and returns the end b.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return a + ab * t;
}

bool Object::TakesPartInTests(int kind) const {
  switch (kind) {
  case IntersectFire:
  case IntersectIFire: return TakesPartInFireTests();
  case IntersectView: return TakesPartInViewTests();
  case IntersectGeom: return TakesPartInGeometryTests();
  // A kind not listed takes part in no test, so a new kind has to be added here before objects
  // respond to it.
  default: return false;
  }
}

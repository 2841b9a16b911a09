// The landscape's collision queries against objects: which squares to
// visit, which of their objects are candidates, and which geometry level
// each test uses. The exact tests are the objects' own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// How far objects reach out of their square beyond their own radius.
constexpr float CollisionSquareReach = 25.0f;
// Segments at least twice this long walk a band along the line.
constexpr float LongSegmentHalfLength = 50.0f;
// A walk with more columns than this takes the direct form of the line.
constexpr double IncrementalWalkLimit = double(1 << 22);

// Whether the model has the level the object uses against other objects
// (the geometry, or the alternative geometry) and it holds faces.
bool HasContactGeometry(const Object &object) {
  const LODShape *shape = object.GetShape();
  if (!shape) return false;
  // The level slot may be negative or past the last level when the model lacks that geometry, so
  // it is range-checked before it is used as an index.
  const int level = shape->_special[object.UseAlternativeGeometry() ? SLWreck : SLGeometry];
  if (level < 0 || level >= shape->NLevels()) return false;
  // The faces are counted only while the lock holds the level. A lock that fails is treated like a
  // level without faces.
  ShapeUsedLock lock(shape, level);
  return lock && lock->NFaces() > 0;
}

// Kinds 4 and 16 never collide; kind 2 only with its geometry.
bool PassesKindFilter(const Object &object) {
  const uint8_t kind = object.GetObjectType();
  if (kind == Object::Temporary || kind == Object::TypeTempVehicle) return false;
  // Other kinds pass without a look at their shape, so a caller that needs one has to check for
  // it, as ObjectCollisionFirst does.
  if (kind == Object::Network) return HasContactGeometry(object);
  return true;
}

// Scaled radius for the sphere tests below. An object without a shape gets 0 and is treated as a
// point.
float BoundingRadius(const Object &object) {
  const LODShape *shape = object.GetShape();
  return shape ? shape->_boundingSphere * object.Scale() : 0.0f;
}

// Either object is attached to the other.
bool AttachedEitherWay(const Object *a, const Object *b) {
  if (!a || !b) return false;
  return a->GetAttachedTo() == b || b->GetAttachedTo() == a;
}

} // namespace

// Sums the squared gap on each axis where the centre lies outside the box; a centre inside gives
// 0. With the centre 4 m beyond one face and a radius of 3 the test is 16 <= 9, a miss. Exact
// contact counts as touching.
bool SphereTouchesBox(const Vector3P &center, float radius, const Vector3P &boxMin, const Vector3P &boxMax) {
  float distance2 = 0;
  for (int i = 0; i < 3; ++i) {
    const float v = center[i];
    if (v < boxMin[i]) distance2 += (boxMin[i] - v) * (boxMin[i] - v);
    else if (v > boxMax[i]) distance2 += (v - boxMax[i]) * (v - boxMax[i]);
  }
  return distance2 <= radius * radius;
}

// Minimises the distance between two points in straight, steady motion. If the second stands 100 m
// ahead and the first drives at it with speed 10, dp is 100 and dv is -10, so the result is 1000 /
// 100 = 10. It is negative when the closest moment has passed, so PredictCollisions clamps it.
float TimeOfClosestApproach(const Vector3P &p1, const Vector3P &v1, const Vector3P &p2, const Vector3P &v2) {
  const Vector3P dp = p2 - p1, dv = v2 - v1;
  const float dv2 = dv.SquareSize();
  // With nearly equal velocities the distance hardly changes and the division would blow up, so
  // the present moment is returned.
  if (dv2 <= 0.00001f) return 0;
  return -dp.DotProduct(dv) / dv2;
}

// One set of running totals shared by all landscapes. Queries only add to it, so a reader has to
// compare values from before and after.
Landscape::CollisionSquareCounters &Landscape::CollisionSquaresForTests() {
  static CollisionSquareCounters counters;
  return counters;
}

// ---- segments ----

void Landscape::ObjectCollisionObjects(CollisionBuffer &result, const Object *ignore1, const Object *ignore2,
                                       const Vector3P &from, const Vector3P &to, float radius, int kind,
                                       int fallbackKind) {
  static PerfCounter profile("cLOb1", "coll", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // Infinite or NaN ends have no square index, so such a query leaves the result as it was.
  if (!from.IsFinite() || !to.IsFinite()) return;
  ObjectCollisionContext context;
  context.ignore1 = ignore1;
  context.ignore2 = ignore2;
  context.from = from;
  context.to = to;
  context.radius = radius;
  context.kind = kind;
  context.fallbackKind = fallbackKind;
  // The middle and half length describe a sphere around the whole segment, which
  // ObjectCollisionSquare compares with each object's bounding sphere.
  context.mid = (from + to) * 0.5f;
  context.halfLength = (to - from).Size() * 0.5f;
  CollisionSquareCounters &counters = CollisionSquaresForTests();
  // The squares visited are counted once per query.
  static PerfCounter visitedCounter("clObO", "coll", &GEventCounters());
  static PerfCounter walkedCounter("clObN", "coll", &GEventCounters());
  // The destructor reports the growth of the totals since the start of the query, so each of the
  // returns below is covered without its own counting code.
  struct CountOnExit {
    CollisionSquareCounters &counters;
    const int visited, walked;
    ~CountOnExit() {
      visitedCounter.Add(counters.visited - visited);
      walkedCounter.Add(counters.walked - walked);
    }
  } countOnExit{counters, counters.visited, counters.walked};
  const int last = _landRange - 1;

  // A short segment takes every square of the rectangle around it. These squares raise the visited
  // total but not the walked one.
  if (context.halfLength < LongSegmentHalfLength) {
    int xMin, xMax, zMin, zMax;
    ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, from, to, radius);
    for (int x = xMin; x <= xMax; ++x)
      for (int z = zMin; z <= zMax; ++z) {
        ++counters.visited;
        ObjectCollisionSquare(x, z, result, context);
      }
    return;
  }

  // The band along the line, in squares. The end indices are taken in
  // double so that any finite coordinate converts, and the walk is clipped
  // to the map before it loops.
  const float w = LongSegmentHalfLength * _invLandGrid + 1.0f;
  // Rounding after taking off a half gives the whole part: with 125 m squares w is 50 / 125 + 1 =
  // 1.4, and W is 0.9 rounded, which is 1.
  const int W = RoundToInt(w - 0.5f);
  // Gives the number of the square that holds the coordinate, still as a double. With 125 m
  // squares, 130 becomes 1.04 - 0.5 = 0.54 and rounds to 1. A coordinate exactly on a border may
  // land on either side.
  auto index = [&](float v) { return std::nearbyint(double(v) * double(_invLandGrid) - 0.5); };
  const double sx = index(from.X()), sz = index(from.Z()), ex = index(to.X()), ez = index(to.Z());
  const double dx = ex - sx, dz = ez - sz;
  auto visit = [&](int x, int z) {
    ++counters.visited;
    ++counters.walked;
    ObjectCollisionSquare(x, z, result, context);
  };

  // Both ends lie in one square, so the line has no major axis and the step below would divide by
  // zero. A block reaching W squares to each side is visited instead, cut to the map.
  if (dx == 0 && dz == 0) {
    const int x0 = int(sx), z0 = int(sz);
    if (sx < -W || sx > last + W || sz < -W || sz > last + W) return;
    for (int x = std::max(x0 - W, 0); x <= std::min(x0 + W, last); ++x)
      for (int z = std::max(z0 - W, 0); z <= std::min(z0 + W, last); ++z) visit(x, z);
    return;
  }

  // Walks the major axis (a) one square at a time; the minor axis (b)
  // follows the line. xMajor says which world axis is the major one.
  const bool xMajor = std::fabs(dz) < std::fabs(dx);
  const double sa = xMajor ? sx : sz, sb = xMajor ? sz : sx;
  const double da = xMajor ? dx : dz, db = xMajor ? dz : dx;
  const double direction = da > 0 ? 1 : -1;
  // The walk starts W columns before the first end and stops W columns after the last. For dx = 8,
  // dz = -2 and W = 1 that makes 8 + 2 + 1 = 11 columns, with a step of -0.25.
  const double columns = std::fabs(da) + 2 * W + 1;
  // The minor axis never changes by more than one square per column, because da is the larger of
  // the two differences. It cannot be zero here, since the case of equal squares has returned.
  const float step = float(db / std::fabs(da));
  auto visitColumn = [&](double a, float b) {
    if (a < 0 || a > last) return;
    // The clamp comes before the conversion to int, so a line far off the map cannot overflow it.
    // It also leaves one index beyond each edge, which makes the range empty when the band misses
    // the map. For b = 5 and w = 1.4 the rows are 3 to 6.
    const int bMin = std::max(RoundToInt(std::clamp(b - w - 0.5f, -1.0f, float(last) + 1)), 0);
    const int bMax = std::min(RoundToInt(std::clamp(b + w - 0.5f, -1.0f, float(last) + 1)), last);
    for (int v = bMin; v <= bMax; ++v) xMajor ? visit(int(a), v) : visit(v, int(a));
  };
  const double a0 = sa - direction * W;
  if (columns <= IncrementalWalkLimit) {
    // The line's position is moved back by W steps to match the first column, then grows by one
    // step per column. Changing a0 means changing this as well.
    float b = float(sb) - step * float(W);
    for (int k = 0; k < int(columns); ++k, b += step) visitColumn(a0 + direction * k, b);
    return;
  }
  // A very long line: only the columns inside the map, each with the line's
  // position computed directly.
  const double ea = xMajor ? ex : ez, eb = xMajor ? ez : ex;
  const double aEnd = ea + direction * W;
  // The column range, including the W extra at both ends, is cut to the map, so the loop length
  // depends on the map and not on the line. A range wholly outside comes out reversed and ends the
  // query.
  const double aLo = std::max(0.0, std::min(a0, aEnd)), aHi = std::min(double(last), std::max(a0, aEnd));
  if (aLo > aHi) return;
  for (int i = 0; i <= int(aHi - aLo); ++i) {
    // Columns are taken in the direction of travel, as in the incremental walk, so hits are
    // appended in the same order of squares.
    const double a = direction > 0 ? aLo + i : aHi - i;
    // Measured from the nearer end, where the line's position is exact.
    const double b = std::fabs(a - sa) <= std::fabs(a - ea) ? sb + double(step) * (a - sa) * direction
                                                             : eb - double(step) * (ea - a) * direction;
    visitColumn(a, float(b));
  }
}

void Landscape::ObjectCollisionSquare(int x, int z, CollisionBuffer &result, const ObjectCollisionContext &context) {
  // Squares off the map are allowed and simply give nothing.
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return;
  ObjectListFull *list = GetObjectList(x, z);
  if (!list || list->Size() == 0) return;
  const bool touchesBox =
      SegmentTouchesBox(context.mid, (context.to - context.from) * 0.5f, list->GetBMin(), list->GetBMax());
  // Missing the list's box rules out the static objects only. The others are still tested one by
  // one, so the square can be left early only when it has none.
  if (!touchesBox && list->GetNonStaticCount() <= 0) return;
  // The object that ignore1 is attached to is skipped too, as are those attached to ignore1. For
  // ignore2 only the object itself is skipped.
  const Object *attachedTo = context.ignore1 ? context.ignore1->GetAttachedTo() : nullptr;
  for (int i = 0; i < list->Size(); ++i) {
    Object *object = (*list)[i];
    if (!object) continue;
    if (!touchesBox && object->GetStatic()) continue;
    if (object == context.ignore1 || object == context.ignore2) continue;
    if (!PassesKindFilter(*object)) continue;
    if (context.ignore1 && (object->GetAttachedTo() == context.ignore1 || object == attachedTo)) continue;
    int kind = context.kind;
    bool fallback = false;
    // The fallback kind is used only for an object that does not take part in the first kind, and
    // never as a second try after a miss.
    if (!object->TakesPartInTests(kind)) {
      if (!object->TakesPartInTests(context.fallbackKind)) continue;
      kind = context.fallbackKind;
      fallback = true;
    }
    // Cheap rejection by spheres: for a 40 m segment and an object of radius 5 the reach is 25, so
    // an object centred farther than that from the middle is skipped.
    const float reach = BoundingRadius(*object) + context.halfLength;
    if ((object->GetPosition() - context.mid).SquareSize() > reach * reach) continue;
    // Remembers where this object's rows begin, so that the clean-up below leaves the hits of
    // earlier objects alone.
    const int first = result.Size();
    object->Intersect(result, context.from, context.to, context.radius, kind);
    if (!fallback) continue;
    for (int r = first; r < result.Size(); ++r) {
      CollisionInfo &info = result[r];
      // Hits found with the fallback kind carry no surface or component details, so readers must
      // cope with null pointers and -1.
      info.texture = nullptr;
      info.material = nullptr;
      info.component = -1;
      info.component2 = -1;
    }
  }
}

// ---- vehicles placed at a frame ----

void Landscape::StaticObjectCollision(CollisionBuffer &result, Object *vehicle, const Matrix4P &frame,
                                      bool nonStaticOnly, bool pairVariant) {
  static PerfCounter profile("cLO12", "coll", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // The vehicle is tested as if it stood at the given frame; its own transform is not changed.
  // Without contact geometry it adds no rows.
  if (!vehicle || !HasContactGeometry(*vehicle)) return;
  const Vector3P &framePos = frame.Position();
  int xMin, xMax, zMin, zMax;
  // The rectangle spans the present position as well as the one asked about.
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, vehicle->GetPosition(), framePos, BoundingRadius(*vehicle));
  int ownX = -1, ownZ = -1;
  PositionToSquare(vehicle->GetPosition().X(), vehicle->GetPosition().Z(), ownX, ownZ);
  const float sphere = vehicle->GetRadius();
  FrameBase vehicleFrame;
  vehicleFrame.SetTransform(frame);
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list || list->Size() == 0) continue;
      const int n = list->GetNonStaticCount();
      // A single non-static entry in the vehicle's own square is taken to be the vehicle itself,
      // so there is nothing else of that sort to test.
      const bool nothingNonStatic = n <= 0 || (x == ownX && z == ownZ && n == 1);
      // Static objects are considered only if the caller allows them and the vehicle's sphere at
      // the new frame touches the list's box. Otherwise the loop keeps to the non-static entries.
      const bool all = !nonStaticOnly && SphereTouchesBox(framePos, sphere, list->GetBMin(), list->GetBMax());
      if (!all && nothingNonStatic) continue;
      int nonStaticSeen = 0;
      for (int i = list->Size() - 1; i >= 0; --i) {
        Object *object = (*list)[i];
        if (!object) continue;
        if (!all) {
          if (object->GetStatic()) continue;
          if (nonStaticSeen == n) break;
          ++nonStaticSeen;
        }
        if (object == vehicle || AttachedEitherWay(object, vehicle)) continue;
        if (nonStaticOnly) {
          if (object->GetStatic()) continue;
          // Switched-off collision and CanCollide are consulted only in the non-static mode; a
          // full query does not ask for them.
          if (const EntityAI *ai = CastToEntityAI(object); ai && ai->IsCollisionOff()) continue;
          if (!object->CanCollide()) continue;
        }
        if (!PassesKindFilter(*object) || !object->TakesPartInGeometryTests()) continue;
        object->IntersectObject(result, vehicle, *object, vehicleFrame, 0, pairVariant);
      }
    }
}

void Landscape::ObjectCollisionFirst(float &t, Vector3P &at, const MoveCollisionContext &context) {
  static PerfCounter profile("cLObF", "coll", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  Object *mover = context.object;
  // On this return t and at keep the caller's values, so they should be set before the call.
  if (!mover || !HasContactGeometry(*mover)) return;
  const Vector3P &p = context.position;
  const Vector3P q = p + context.motion;
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, q, p, BoundingRadius(*mover));
  FrameBase moverFrame;
  moverFrame.SetTransform(context.frame);
  // From here t is the fraction of the motion that is free, and 1 means the whole way. The point
  // is written only on a hit, so it has no new value when t stays 1.
  t = 1;
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object || object == mover || !object->GetShape()) continue;
        if (!PassesKindFilter(*object)) continue;
        if (context.nonStaticOnly && object->GetStatic()) continue;
        if (!object->TakesPartInGeometryTests() || object->DoesNotBlockMovement()) continue;
        float fraction = 1;
        Vector3P normal(0, 0, 0);
        if (!object->SweepIntersect(fraction, normal, *object, mover, moverFrame, context.motion)) continue;
        // Keeps the earliest hit whatever the visiting order. For a 10 m motion and a fraction of
        // 0.3 the point lies 3 m along, and a later 0.5 changes nothing. On equal fractions the
        // first object found stays.
        if (fraction < t) {
          t = fraction;
          at = p + context.motion * fraction;
        }
      }
    }
}

// ---- free space around a soldier ----

void Landscape::ShrinkFreeBox(Vector3P (&box)[2], const Object *self, const Matrix4P &frame, bool vehiclesOff,
                              float frontThreshold) {
  static PerfCounter profile("cLOF2", "coll", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // The box is given in the frame's own axes, with the low corner first. The search radius is the
  // distance of its farther corner from the frame's origin.
  const float r = std::max(box[0].Size(), box[1].Size());
  const Vector3P &center = frame.Position();
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, center, center, r);
  const Matrix4P inverse = frame.InverseScaled();
  const float near = r + CollisionSquareReach;
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object) continue;
        const float distance2 = (object->GetPosition() - center).SquareSize();
        // A coarse distance test before the shape is touched; the exact reach, with the object's
        // own radius, is checked further down.
        if (distance2 > near * near) continue;
        const uint8_t kind = object->GetObjectType();
        // The soldier is excluded through the vehicle kind only, so self matters just for objects
        // of that kind.
        const bool kindOk = kind == Object::Primary || kind == Object::Network ||
                            (kind == Object::TypeVehicle && !vehiclesOff && object != self);
        if (!kindOk || !HasContactGeometry(*object)) continue;
        if (!object->TakesPartInGeometryTests() || object->DoesNotBlockMovement()) continue;
        const float reach = BoundingRadius(*object) + r;
        if (distance2 > reach * reach) continue;
        ConvexComponents *components = nullptr;
        Ref<ConvexComponents> built;
        if (object->ContactLevel(components, built) < 0 || !components) continue;
        // Leads from the object's model space through the world into the box's space, so that
        // component bounds can be compared with the box directly.
        const Matrix4P toBox = inverse * object->Transform();
        for (int c = 0; c < components->Size(); ++c) {
          const ConvexComponent &component = *(*components)[c];
          Vector3P overlap[2];
          // The overlap is taken with the box as already shrunk, so the outcome can depend on the
          // order of objects and components.
          if (!TransformedBoxOverlap(&overlap, box, component._minMax, toBox)) continue;
          const float x0 = overlap[0].X(), x1 = overlap[1].X(), z0 = overlap[0].Z(), z1 = overlap[1].Z();
          if (z0 > frontThreshold) {
            // A part wholly beyond the threshold in front only shortens the box forwards; its
            // width stays.
            box[1][2] = std::min(box[1].Z(), z0);
          } else if (x1 < 0) {
            // For a part on the left, either the back or the left side gives way. With x up to 1,
            // x1 = -0.4 and z0 = -0.9, 0.9 exceeds half of 1.4, so the back moves up to z1. With
            // z0 = -0.5 it does not, and the left side moves to x1.
            if (-z0 > (box[1].X() - x1) * 0.5f) box[0][2] = std::max(box[0].Z(), z1);
            else box[0][0] = std::max(box[0].X(), x1);
          } else if (x0 > 0) {
            // The same choice mirrored for a part on the right, measured from the left side of the
            // box.
            if (-z0 > (x0 - box[0].X()) * 0.5f) box[0][2] = std::max(box[0].Z(), z1);
            else box[1][0] = std::min(box[1].X(), x0);
          } else {
            // A part across the middle line pulls the right side to its left edge, so what stays
            // free lies at x <= 0.
            box[1][0] = std::min(box[1].X(), x0);
          }
        }
        // No width or depth is left, so further objects cannot matter. The box is handed back flat
        // or reversed, and the caller has to recognise that as no room.
        if (box[1].X() <= box[0].X() || box[1].Z() <= box[0].Z()) return;
      }
    }
}

// ---- vehicles meeting vehicles ----

void Landscape::PredictCollisions(AutoArray<PredictedCollision, MemAllocSA> &result, const Object *vehicle, float horizon,
                                  float safety, float reach) {
  static PerfCounter profile("clOb2", "coll", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  if (!vehicle) return;
  // The vehicle's own radius counts at 80 percent, while the other vehicle's counts in full.
  const float r0 = 0.8f * vehicle->GetCollisionRadius();
  const Vector3P &position = vehicle->GetPosition();
  const Vector3P speed = vehicle->GetSpeed();
  const float travel = horizon * speed.Size();
  // The larger of the given reach and the distance driven within the horizon. It limits both the
  // search around the vehicle and the predicted separation further down.
  const float reach2 = std::max(reach * reach, travel * travel);
  const float search = std::sqrt(reach2);
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*this, xMin, xMax, zMin, zMax, position, search);
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list || list->GetNonStaticCount() <= 0) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object || object == vehicle || object->GetObjectType() != Object::TypeVehicle) continue;
        if ((object->GetPosition() - position).SquareSize() > search * search) continue;
        if (!CastToEntityAI(object) || !HasContactGeometry(*object)) continue;
        if (!object->TakesPartInGeometryTests() || AttachedEitherWay(object, vehicle)) continue;
        const Vector3P otherSpeed = object->GetSpeed();
        // Vehicles already moving apart get time 0, so their present positions are compared. A
        // meeting beyond the horizon is judged at its end.
        const float t = std::clamp(TimeOfClosestApproach(position, speed, object->GetPosition(), otherSpeed), 0.0f,
                                   horizon);
        const Vector3P own = position + speed * t;
        const Vector3P other = object->GetPosition() + otherSpeed * t;
        const float d2 = (other - own).SquareSize();
        if (d2 >= reach2) continue;
        const float d = std::sqrt(d2);
        const Vector3P toOther = object->GetPosition() - position;
        const float distance = toOther.Size();
        // Positive while the two approach each other. With both at the same position there is no
        // direction, and 0 avoids the division.
        const float closing = distance > 0 ? (speed - otherSpeed).DotProduct(toOther) / distance : 0.0f;
        // The margin grows from a fifth of safety, when standing or separating, to all of it at a
        // closing speed of 10. With safety 5 and closing speed 5 it is 5 * (0.2 + 0.4) = 3.
        const float margin = safety * (0.2f + 0.8f * std::clamp(closing / 10.0f, 0.0f, 1.0f));
        const float otherRadius = object->GetCollisionRadius();
        if (margin + otherRadius + r0 <= d) continue;
        // Rows are appended without clearing the result, in the order of the squares and not by
        // time.
        PredictedCollision &row = result[result.Add(PredictedCollision())];
        row.vehicle = object;
        row.position = other;
        // Leaves out the safety margin and is negative when the two circles overlap at that time.
        row.clearance = d - r0 - otherRadius;
        row.time = t;
      }
    }
}

// ---- objects at a point ----

void Landscape::ObjectsAtPoint(AutoArray<SoftLink<Object>> &result, const Object *ignore, const Vector3P &point,
                               int kind) {
  // Unlike the other queries here, this one replaces what the caller's array held.
  result.Clear();
  int xMin, xMax, zMin, zMax;
  // An object is listed by square but may reach into its neighbours, so squares within that reach
  // of the point are searched too.
  PosRadiusRectangle(*this, xMin, xMax, zMin, zMax, point, CollisionSquareReach);
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      ObjectListFull *list = GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object || object == ignore || object->IsDestroyedTreeOrTent()) continue;
        if (object->IsPointInside(point, kind)) result.Add(SoftLink<Object>(object));
      }
    }
}

void LandRayQueries::ObjectCollision(Landscape &land, CollisionBuffer &result, const Object *ignore1,
                                     const Object *ignore2, const Vector3P &from, const Vector3P &to, float radius,
                                     int32_t kind, int32_t fallbackKind) const {
  // Passes everything on unchanged, so hits are appended here as well and non-finite ends add
  // none.
  land.ObjectCollisionObjects(result, ignore1, ignore2, from, to, radius, kind, fallbackKind);
}

// Line of sight: how much of a target can be seen, or hit, along a line,
// from the terrain (and the ground clutter) under it, the objects near it
// and the world's smoke clouds; and the same for a target object, with a
// second aiming point when the first one is poorly seen at short range.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

// The terrain factor below which the objects are not asked.
constexpr float TerrainFactorHidden = 0.001f;
// The object factor at or below which the line counts as blocked.
constexpr float ObjectFactorHidden = 0.025f;
// A cloud factor below this hides the target.
constexpr float CloudFactorHidden = 0.0001f;
// The fixed half width, in squares, of the band of squares along the line.
constexpr float ObjectBandHalfWidth = 1.5f;
// A walk with more columns than this takes the direct form of the line.
constexpr double IncrementalWalkLimit = double(1 << 22);
// View densities at or below this see through nothing; a density times
// the thickness at or below the second gives 0.
constexpr float OpaqueViewDensity = -9.0f;
constexpr float OpaqueViewExponent = -4.6f;
// Objects whose centre lies nearer the start than this along the line are
// measured from this distance.
constexpr float NearestAlongLine = 0.01f;
// VisibleTarget: the size share, the least size, the view-distance factor
// beyond which nothing is seen, the factor that is good enough, the squared
// distance from which no second point is tried, the squared distance
// between the points below which it is not either, and the largest radius
// of the second test.
constexpr float TargetSizeShare = 0.8f;
constexpr float TargetLeastSize = 0.01f;
constexpr float TargetViewDistanceFactor = 8.0f;
constexpr float TargetSeenEnough = 0.7f;
constexpr float TargetSecondPointDistance2 = 40000.0f;
constexpr float TargetSecondPointApart2 = 0.0625f;
constexpr float TargetSecondPointRadius = 0.15f;
// The squares of the object walk gathered into one batch.
constexpr int PendingSquares = 64;

const char *DebugNameOrNull(const Object *object, RString &keep) {
  if (!object) return "<null>";
  keep = object->GetDebugName();
  return keep.Data() ? keep.Data() : "";
}

// The land square index of a coordinate as the collision queries round it,
// in double so that any finite coordinate converts.
double SquareIndex(float v, float inv) { return std::nearbyint(double(v) * double(inv) - 0.5); }

float LengthOf(const Vector3P &v) {
  const double x = v.X(), y = v.Y(), z = v.Z();
  return float(std::sqrt(x * x + y * y + z * z));
}

int RoundHalfEven(float v) {
  if (std::fabs(v) < 4194304.0f) return RoundToInt(v);
  return static_cast<int>(std::nearbyint(v));
}

// The factor of the objects of one list for the line: the first object the
// line crosses decides it; 1 when none does.
float ObjectsFactor(const ObjectListFull &list, const VisibilityQuery &query, int kind) {
  ADD_COUNTER(viTst, list.Size());
  // The static objects lie inside the list's box: a line that misses it
  // leaves only the others to test.
  const Vector3P half = query.span * 0.5f;
  const bool touchesBox = SegmentTouchesBox(query.from + half, half, list.GetBMin(), list.GetBMax());
  if (!touchesBox && list.GetNonStaticCount() <= 0) return 1.0f;
  for (int i = 0; i < list.Size(); ++i) {
    Object *object = list[i];
    if (!object || (!touchesBox && object->GetStatic()) || !object->GetShape()) continue;
    const Vector3P c = object->GetPosition();
    const float w = std::clamp((c - query.from).DotProduct(query.direction), NearestAlongLine, query.distance);
    const float r = object->GetRadius();
    if ((c - (query.from + query.direction * w)).SquareSize() > r * r) continue;
    if (!object->TakesPartInTests(kind)) continue;
    if (object == query.fromObject || object == query.target) continue;
    if (object->GetObjectType() == Object::TypeTempVehicle) continue;
    if (object->GetIsDestroyed() && object->GetDestructType() == Object::DestructTree) continue;
    if (query.target && query.target->IgnoresObject(object, kind)) continue;
    CollisionBuffer records;
    object->Intersect(records, query.from, query.to, 0, kind);
    if (records.Size() == 0) continue;
    float thickness = 0;
    for (int k = 0; k < records.Size(); ++k) thickness += records[k].dirOut.Size();
    switch (kind) {
    case IntersectFire: return 0.0f;
    case IntersectIFire: return std::min(std::exp(-object->GetLogArmor() * thickness), 1.0f);
    default: {
      const float density = object->GetViewDensity();
      if (density <= OpaqueViewDensity) return 0.0f;
      const float exponent = density * thickness;
      if (exponent <= OpaqueViewExponent) return 0.0f;
      return std::min(std::exp(exponent), 1.0f);
    }
    }
  }
  return 1.0f;
}

} // namespace

float Landscape::Visible(const Vector3P &from, const Vector3P &to, float radius, const Object *fromObject,
                         const Object *target, int kind) {
  PROFILE_SCOPE(cLVis, "coll");
  if (!from.IsFinite() || !to.IsFinite()) return 0.0f;
  const World *world = _world ? _world : GWorld;
  const bool withClutter = kind == IntersectView && world && world->IsClutterVisible();
  const Vector3P span = to - from;
  // Lengths in double, so that ends far apart do not overflow.
  const float d = LengthOf(span);
  if (d == 0) return 1.0f;

  VisibilityQuery query;
  query.fromObject = fromObject;
  query.target = target;
  query.from = from;
  query.to = to;
  query.span = span;
  query.direction = span * (1.0f / d);
  query.distance = d;
  query.radius = radius;
  query.radiusRatio = radius / d;

  // The terrain, walked towards the target's bottom.
  const float limit = 2.0f * radius / d;
  const Vector3P aimBottom = span - Vector3P(0, radius, 0);
  const Vector3P lowered = aimBottom * (1.0f / LengthOf(aimBottom));
  bool exhausted = false;
  const float depth = VisibleTerrainDepth(from, lowered, d, limit, withClutter, exhausted);
  if (depth >= limit) return 0.0f;
  if (exhausted) {
    RString fromName, targetName;
    LogDebugLine("From %s to %s, type %d", DebugNameOrNull(fromObject, fromName), DebugNameOrNull(target, targetName),
                 kind);
    LogDebugLine("Max iters failed (dist %.1f), from %.1f,%.1f,%.1f, to %.1f,%.1f,%.1f", d, from.X(), from.Y(),
                 from.Z(), to.X(), to.Y(), to.Z());
    LogDebugLine("hz %.0f, hz*5 %.0f", GViewDistance, GViewDistance * 5.0f);
  }
  float terrain = 1.0f - depth / limit;
  if (terrain < TerrainFactorHidden) return terrain;
  terrain = std::clamp(terrain, 0.0f, 1.0f);

  // The objects of the squares along the line. Only squares inside the map
  // are visited, so a huge radius or a far end costs no more than the map.
  float objects = 1.0f;
  const int last = _landRange - 1;
  const float w = radius * _invLandGrid + 1.0f;
  const double W = std::isfinite(w) ? std::nearbyint(double(w)) : 0.0;
  const double sx = SquareIndex(from.X(), _invLandGrid), sz = SquareIndex(from.Z(), _invLandGrid);
  const double ex = SquareIndex(to.X(), _invLandGrid), ez = SquareIndex(to.Z(), _invLandGrid);
  const double dx = ex - sx, dz = ez - sz;
  // Each square is answered by its summary where the list would give a
  // factor of 1 at once (the line misses the static objects' box and no
  // other object is listed); only the other lists are read. The squares
  // are gathered in batches, so that the memory loads of a batch overlap:
  // the summaries are fetched as the squares are gathered; then each is
  // tested, and the lists they cannot answer for are fetched, then those
  // lists' object arrays; last the squares are taken in the order of the
  // walk, none after the objects hide the target.
  const Vector3P half = span * 0.5f, mid = from + half;
  const ObjectListSummary *summaries = _objectSummaries.data();
  ObjectListFull *const *cells = _objectListCells.data();
  const size_t row = size_t(_landRange);
  size_t pending[PendingSquares];
  int pendingCount = 0;
  auto flush = [&] {
    const ObjectListFull *lists[PendingSquares] = {};
    int sizes[PendingSquares];
    // The squares whose lists are read, in the order of the walk.
    int toRead[PendingSquares];
    int readCount = 0;
    const Vector3P lineMid = mid, lineHalf = half;
    for (int i = 0; i < pendingCount; ++i) {
      const ObjectListSummary &summary = summaries[pending[i]];
      sizes[i] = summary.size;
      if (summary.size >= 0 &&
          (summary.nonStatic > 0 || SegmentTouchesBox(lineMid, lineHalf, summary.bMin, summary.bMax))) {
        __builtin_prefetch(&cells[pending[i]]);
        toRead[readCount++] = i;
      }
    }
    for (int k = 0; k < readCount; ++k) {
      const ObjectListFull *list = lists[toRead[k]] = cells[pending[toRead[k]]];
      if (!list) continue;
      // The fields a visit reads span the list's first two cache lines.
      __builtin_prefetch(list);
      __builtin_prefetch(reinterpret_cast<const char *>(list) + 64);
    }
    for (int k = 0; k < readCount; ++k)
      if (const ObjectListFull *list = lists[toRead[k]]; list && list->Size() > 0)
        __builtin_prefetch(list->Objects().Data());
    float factor = objects;
    for (int i = 0; i < pendingCount && factor > ObjectFactorHidden; ++i) {
      if (lists[i])
        factor *= ObjectsFactor(*lists[i], query, kind);
      else if (sizes[i] >= 0)
        ADD_COUNTER(viTst, sizes[i]);
    }
    objects = factor;
    pendingCount = 0;
  };
  auto visit = [&](int x, int z) {
    if (objects <= ObjectFactorHidden || x < 0 || z < 0 || x > last || z > last) return;
    const size_t cell = size_t(x) + size_t(z) * row;
    __builtin_prefetch(&summaries[cell]);
    pending[pendingCount] = cell;
    if (++pendingCount == PendingSquares) flush();
  };
  if (dx == 0 && dz == 0) {
    const double x0 = std::max(sx - W, 0.0), x1 = std::min(sx + W, double(last));
    const double z0 = std::max(sz - W, 0.0), z1 = std::min(sz + W, double(last));
    for (double x = x0; x <= x1 && objects > ObjectFactorHidden; ++x)
      for (double z = z0; z <= z1 && objects > ObjectFactorHidden; ++z) visit(int(x), int(z));
  } else {
    // The major axis (a) is walked one square at a time; the minor axis (b)
    // follows the line with a fixed band around it.
    const bool xMajor = std::fabs(dz) < std::fabs(dx);
    const double sa = xMajor ? sx : sz, sb = xMajor ? sz : sx;
    const double da = xMajor ? dx : dz, db = xMajor ? dz : dx;
    const double step = db / std::fabs(da);
    const double direction = da > 0 ? 1 : -1;
    const double columns = std::fabs(da) + 2 * W + 1;
    const double a0 = sa - direction * W;
    auto visitColumn = [&](double a, float b) {
      if (a < 0 || a > last) return;
      const float low = std::clamp(b - ObjectBandHalfWidth - 0.5f, -1.0f, float(last) + 1);
      const float high = std::clamp(b + ObjectBandHalfWidth - 0.5f, -1.0f, float(last) + 1);
      const int bMin = std::max(RoundHalfEven(low), 0), bMax = std::min(RoundHalfEven(high), last);
      // The squares of the column lie one row (or one entry) apart.
      const size_t stride = xMajor ? row : 1;
      size_t cell = xMajor ? size_t(a) + size_t(bMin) * row : size_t(bMin) + size_t(a) * row;
      // The factor changes only when a batch is taken.
      int count = pendingCount;
      for (int v = bMin; v <= bMax; ++v, cell += stride) {
        __builtin_prefetch(&summaries[cell]);
        pending[count] = cell;
        if (++count == PendingSquares) {
          pendingCount = count;
          flush();
          count = 0;
          if (objects <= ObjectFactorHidden) break;
        }
      }
      pendingCount = count;
    };
    if (columns <= IncrementalWalkLimit) {
      const float stepF = float(step);
      float b = float(sb) - stepF * float(W);
      for (int k = 0; k < int(columns) && objects > ObjectFactorHidden; ++k, b += stepF)
        visitColumn(a0 + direction * k, b);
    } else {
      // A very long walk: only the columns inside the map, each with the
      // line's position computed directly.
      const double aEnd = a0 + direction * (columns - 1);
      const double aLo = std::max(0.0, std::min(a0, aEnd)), aHi = std::min(double(last), std::max(a0, aEnd));
      for (double i = 0; aLo + i <= aHi && objects > ObjectFactorHidden; ++i) {
        const double a = direction > 0 ? aLo + i : aHi - i;
        visitColumn(a, float(sb + step * (a - sa) * direction));
      }
    }
  }
  flush();
  if (objects <= ObjectFactorHidden) return 0.0f;

  // The smoke clouds dim view lines.
  if (kind == IntersectView && world) {
    const AutoArray<WorldCloud> &clouds = world->Clouds();
    for (int i = 0; i < clouds.Size(); ++i) {
      const WorldCloud &cloud = clouds[i];
      if (cloud.radius == 0 || cloud.density == 0) continue;
      const float s = (NearestPointOnSegment(cloud.position, from, to) - cloud.position).Size();
      if (s > cloud.radius) continue;
      terrain *= 1.0f - (1.0f - s / cloud.radius) * std::fabs(cloud.density) * 0.5f;
      if (terrain < CloudFactorHidden) return 0.0f;
    }
  }
  return objects * terrain;
}

float Landscape::VisibleObjectsSquare(int x, int z, const VisibilityQuery &query, int kind) {
  if (x < 0 || z < 0 || x >= _landRange || z >= _landRange) return 1.0f;
  ObjectListFull *list = GetObjectList(x, z);
  return list ? ObjectsFactor(*list, query, kind) : 1.0f;
}

float Landscape::VisibleTarget(bool &secondPoint, const Vector3P &from, const Object *fromObject,
                               const Object *target, float sizeFactor, int kind) {
  secondPoint = false;
  if (!target || !target->GetShape()) return 0.0f;
  const float size = std::max(target->GetTargetSize() * sizeFactor * TargetSizeShare, TargetLeastSize);
  Vector3P aim;
  target->AimingPosition(aim, nullptr);
  const float distance2 = (aim - from).SquareSize();
  const float reach = TargetViewDistanceFactor * GViewDistance;
  if (distance2 >= reach * reach) return 0.0f;
  const float first = Visible(from, aim, size, fromObject, target, kind);
  if (first >= TargetSeenEnough || distance2 >= TargetSecondPointDistance2) return first;
  Vector3P second;
  target->AimingPosition2(second);
  if ((second - aim).SquareSize() <= TargetSecondPointApart2) return first;
  const float other = Visible(from, second, std::min(size, TargetSecondPointRadius), fromObject, target, kind);
  if (other > first) {
    secondPoint = true;
    return other;
  }
  return first;
}

float Landscape::VisibleFromObject(const Object *fromObject, const Object *target, float sizeFactor, int kind) {
  if (!fromObject) return 0.0f;
  bool secondPoint = false;
  return VisibleTarget(secondPoint, fromObject->EyePosition(), fromObject, target, sizeFactor, kind);
}

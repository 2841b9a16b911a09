/*
 * Answers position, cost, speed and steering questions about a route of points, and saves and
 * loads that route. FindNext turns a world position into a segment and CostAtPosition turns the
 * segment into a cost; that cost then selects the segment for PosAtCost, SpeedAtCost,
 * CurvatureAtCost and SteerPosition. These look for the first point whose cost reaches the given
 * one, so their answers make sense only while costs do not fall along the route. The queries
 * change no member: the reached cost is only read here, and the caller has to store it between
 * queries with advance.
 */
#include "lib/Paths/path.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"

// Saves hold these names, so changing a spelling cuts off existing archives.
const EnumNameEntry NodeTypeNames[] = {
    {NTRoad, "Road"}, {NTBridge, "Bridge"}, {NTHouse, "House"}, {NTGrid, "Grid"}, {NTError, "Error"}, {-1, ""}};

namespace {

// Source position of the path's reports, as the system gives them.
constexpr const char *PathSourceName = "lib/Paths/path";
constexpr int PathBadNextLine = 212;

// Costs from here on mean the point cannot be reached.
constexpr float PathUnreachableCost = 1e20f;

float PathDot(const Vector3P &a, const Vector3P &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The parameter of the point of segment a..b nearest to p, clamped to 0..1.
float PathSegmentParam(const Vector3P &p, const Vector3P &a, const Vector3P &b) {
  const Vector3P ab = b - a;
  const float length2 = PathDot(ab, ab);
  // Two ends at the same place would divide by zero, so such a segment counts as its first end.
  // Otherwise p = (4, 3, 0) against (0, 0, 0)..(10, 0, 0) gives 40 / 100 = 0.4.
  if (length2 <= 0.0f) return 0.0f;
  return std::clamp(PathDot(p - a, ab) / length2, 0.0f, 1.0f);
}

void PathBadNext() { LogReportLine("%s(%d) : %s", PathSourceName, PathBadNextLine, "Bad next."); }

// A loaded value outside 0..last takes the fallback, with a line naming the
// key.
void PathValueInRange(ParamArchive &ar, const char *name, int &value, int last, int fallback) {
  // Has to run after the value was read, and acts in the first loading pass only. For a node type
  // (last 4, fallback 3) a loaded 7 becomes 3, while 4 is kept.
  if (!ar.IsLoading() || ar.GetPass() != 1 || (value >= 0 && value <= last)) return;
  const RString context = ar.GetEntry() ? ar.GetEntry()->GetContext(name) : RString(name);
  LogReportLine("%s: Value %d out of range, %d used", context.Data(), value, fallback);
  value = fallback;
}

} // namespace

bool PathActionsPair(const PathAction *first, const PathAction *second) {
  if (!first) return false;
  const int kind = first->GetKind();
  // Compares by enum order: a kind placed after UserActionEnd stands on its own, while the ladder
  // and user action kinds need their partner at the other end.
  if (!second) return kind > PathAction::UserActionEnd;
  const int other = second->GetKind();
  switch (kind) {
  case PathAction::LadderTop: return other == PathAction::LadderBottom;
  case PathAction::LadderBottom: return other == PathAction::LadderTop;
  case PathAction::UserActionBegin: return other == PathAction::UserActionEnd;
  case PathAction::UserActionEnd: return other == PathAction::UserActionBegin;
  default: return true;
  }
}

// The building, its point index and the action are not archived.
LSError OperInfoResult::Serialize(ParamArchive &ar) {
  PAR_CHECK(::Serialize(ar, "pos", _pos, 1));
  PAR_CHECK(ar.Serialize("cost", _cost, 1));
  PAR_CHECK(ar.SerializeEnum("type", _type, 1, NodeTypeNames, int32_t(NTGrid)));
  PathValueInRange(ar, "type", _type, NNodeTypes - 1, NTGrid);
  return LSOK;
}

const EnumNameEntry CoverTypeNames[] = {
    {CoverNone, "None"},
    {CoverRightCornerHigh, "RightCornerHigh"},
    {CoverRightCornerMiddle, "RightCornerMiddle"},
    {CoverRightCornerLow, "RightCornerLow"},
    {CoverLeftCornerHigh, "LeftCornerHigh"},
    {CoverLeftCornerMiddle, "LeftCornerMiddle"},
    {CoverLeftCornerLow, "LeftCornerLow"},
    {CoverEdgeMiddle, "EdgeMiddle"},
    {CoverEdgeLow, "EdgeLow"},
    {CoverWall, "Wall"},
    {-1, ""}};

LSError CoverVars::Serialize(ParamArchive &ar) {
  PAR_CHECK(::Serialize(ar, "pos", _pos, 1, VZero));
  // A transform with a default: not written while zero, zero when missing.
  if (ar.GetArVersion() < 1) {
    if (ar.IsLoading() && ar.GetPass() == 1) _coverPos = MZero;
  } else if (ar.IsSaving() ? !(_coverPos == MZero) : ar.GetPass() == 1) {
    // The key is looked for before the read because this call, unlike its neighbours, passes no
    // default.
    if (ar.IsLoading() && !ar.HasMember("coverPos")) _coverPos = MZero;
    else PAR_CHECK(::Serialize(ar, "coverPos", _coverPos, 1));
  }
  PAR_CHECK(ar.Serialize("areaFreeLeft", _areaFreeLeft, 1, 0.0f));
  PAR_CHECK(ar.Serialize("areaFreeRight", _areaFreeRight, 1, 0.0f));
  PAR_CHECK(ar.Serialize("areaFreeBack", _areaFreeBack, 1, 0.0f));
  PAR_CHECK(ar.SerializeEnum("type", _type, 1, CoverTypeNames, int32_t(CoverNone)));
  PathValueInRange(ar, "type", _type, NCoverTypes - 1, CoverNone);
  PAR_CHECK(::Serialize(ar, "entry", _entry, 1, VZero));
  return LSOK;
}

// ---- the path ----

void Path::Clear() {
  AutoArray<OperInfoResult>::Clear();
  _cover = CoverInfo();
  _openCover = false;
  _completed = true;
}

// Marks the path as not completed, even for an empty cover. Within this class only Clear and
// loading can set the flag again.
void Path::SetCover(const CoverInfo &cover, bool openCover) {
  _cover = cover;
  _openCover = openCover;
  _completed = false;
}

// Compares squared distances in all three dimensions. When advance skips every segment, c stays 0
// and the first segment is answered; CostAtPosition then still holds the result at the reached
// cost. Callers handle a single point themselves, since the answer 1 would lie past its end.
int Path::FindNext(const Vector3P &pos, bool advance) const {
  const int n = Size();
  if (n == 0) return 0;
  float best = 1e10f;
  int c = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const OperInfoResult &a = (*this)[i], &b = (*this)[i + 1];
    if (advance && b._cost < _reachedCost) continue;
    const float t = PathSegmentParam(pos, a._pos, b._pos);
    const Vector3P nearest = a._pos + (b._pos - a._pos) * t;
    const Vector3P off = nearest - pos;
    const float d = PathDot(off, off);
    // The slack favours progress where the route touches or crosses itself: squared distances of
    // 1.00 and then 1.05 pick the second segment, because 0.95 <= 1.00. best takes the new
    // distance even when it is larger.
    if (d - 0.1f <= best) {
      best = d;
      c = i;
    }
  }
  return c + 1;
}

int Path::FindIndexByCost(float cost) const {
  const int m = Size() - 1;
  // One point gives 0 and two points give 1 whatever the cost. For costs 0, 4, 7, 9 a cost of 5
  // gives index 2, and 20 gives the last index, 3.
  if (m <= 1) return m < 0 ? 0 : m;
  for (int i = 1; i < m; ++i)
    if (cost <= (*this)[i]._cost) return i;
  return m;
}

float Path::CostAtPosition(const Vector3P &pos, bool advance) const {
  const int n = Size();
  if (n == 0) return 0.0f;
  if (n < 2) return (*this)[n - 1]._cost;
  const int i = FindNext(pos, advance);
  if (i <= 0) {
    PathBadNext();
    return (*this)[0]._cost;
  }
  // a is the segment's end and b its start, so t grows backwards. With costs 6 at the start and 10
  // at the end, a position a quarter of the way back from the end gives 10 + 0.25 * (6 - 10) = 9.
  const OperInfoResult &a = (*this)[i], &b = (*this)[i - 1];
  const float t = PathSegmentParam(pos, a._pos, b._pos);
  const float cost = a._cost + t * (b._cost - a._cost);
  // Keeps progress from falling when the unit is pushed back along the route.
  if (advance && _reachedCost >= cost) return _reachedCost;
  return cost;
}

Vector3P Path::NearestPosition(const Vector3P &pos) const {
  const int n = Size();
  if (n == 0) return pos;
  if (n > 1) {
    const int i = FindNext(pos, false);
    if (i > 0) {
      const Vector3P &a = (*this)[i]._pos, &b = (*this)[i - 1]._pos;
      return a + (b - a) * PathSegmentParam(pos, a, b);
    }
    PathBadNext();
  }
  return (*this)[n - 1]._pos;
}

Vector3P Path::NearestPositionXZ(const Vector3P &pos) const {
  const int n = Size();
  if (n == 0) return pos;
  if (n > 1) {
    const int i = FindNext(pos, false);
    if (i > 0) {
      const Vector3P &a = (*this)[i]._pos, &b = (*this)[i - 1]._pos;
      const Vector3P flatPos(pos[0], 0, pos[2]), flatA(a[0], 0, a[2]), flatB(b[0], 0, b[2]);
      // FindNext has chosen the segment by its full distance, height included; only the place
      // along that segment is measured flat.
      const float t = PathSegmentParam(flatPos, flatA, flatB);
      return Vector3P(a[0] + (b[0] - a[0]) * t, a[1], a[2] + (b[2] - a[2]) * t);
    }
    PathBadNext();
  }
  return (*this)[n - 1]._pos;
}

Vector3P Path::PosAtCost(float cost) const {
  const int n = Size();
  if (n == 0) return Vector3P(0, 0, 0);
  const int i = FindIndexByCost(cost);
  if (i >= 1 && i < n) {
    const OperInfoResult &a = (*this)[i - 1], &b = (*this)[i];
    const float dc = b._cost - a._cost;
    if (dc > 0.0f) {
      // t is not clamped. Between costs 2 and 6, a cost of 5 gives 0.75; on the last segment a
      // cost of 8 gives 1.5, a point beyond the end of the route. The test above keeps equal costs
      // from dividing by zero.
      const float t = (cost - a._cost) / dc;
      return b._pos * t + a._pos * (1.0f - t);
    }
    return b._pos;
  }
  return (*this)[n - 1]._pos;
}

float Path::SpeedAtCost(float cost) const {
  const int n = Size();
  if (n < 2) return 0.0f;
  int i = n - 1;
  for (int k = 1; k < n; ++k) {
    if (cost <= (*this)[k]._cost) {
      i = k;
      break;
    }
  }
  const OperInfoResult &a = (*this)[i - 1], &b = (*this)[i];
  const Vector3P ab = b._pos - a._pos;
  const float length = std::sqrt(PathDot(ab, ab));
  // Dividing by a cost this large would give a speed of practically zero, so a fixed 1 is answered
  // instead.
  if (b._cost > PathUnreachableCost) {
    LogDebugLine("GET_UNACCESSIBLE cost in path N");
    return 1.0f;
  }
  if (a._cost > PathUnreachableCost) {
    LogDebugLine("GET_UNACCESSIBLE cost in path P");
    return 1.0f;
  }
  const float d = b._cost - a._cost;
  if (d > 0.0f) return length / d;
  if (length > 1.0f) {
    LogDebugLine("Singular cost in path");
    LogDebugLine("Path size %d, %.1f/%.1f", n, double(length), double(d));
  }
  // Without a cost difference the speed stays finite: 0.5 m gives 50, as if the segment took a
  // hundredth of a cost unit.
  return length * 100.0f;
}

float Path::CurvatureAtCost(float cost) const {
  const int n = Size();
  if (n < 3) return 0.0f;
  int i = n - 1;
  for (int k = 1; k < n; ++k) {
    if (cost <= (*this)[k]._cost) {
      i = k;
      break;
    }
  }
  if (i >= n - 1) return 0.0f;
  const Vector3P &a = (*this)[i - 1]._pos, &b = (*this)[i]._pos, &c = (*this)[i + 1]._pos;
  // Leaving out the height keeps a change of slope from counting as a turn. Going from direction
  // (1, 0) to (0, 1) gives cross product 1 and dot product 0, hence pi / 2; left and right turns
  // give the same value.
  const float x1 = b.X() - a.X(), z1 = b.Z() - a.Z();
  const float x2 = c.X() - b.X(), z2 = c.Z() - b.Z();
  if ((x1 == 0.0f && z1 == 0.0f) || (x2 == 0.0f && z2 == 0.0f)) return 0.0f;
  // The angle between the two directions: atan2 of their cross and dot
  // products, exact for small turns as well.
  return std::fabs(std::atan2(x1 * z2 - z1 * x2, x1 * x2 + z1 * z2));
}

Vector3P Path::End() const { return Size() > 0 ? (*this)[Size() - 1]._pos : Vector3P(0, 0, 0); }

float Path::EndCost() const { return Size() > 0 ? (*this)[Size() - 1]._cost : 0.0f; }

Vector3P Path::SteerPosition(float costLimit, float distance, const Vector3P &pos, float cost,
                             Ref<PathAction> *action, SoftLink<Object> *house) const {
  const int n = Size();
  if (n == 0) {
    if (action) *action = nullptr;
    if (house) *house = SoftLink<Object>();
    return pos;
  }
  const Vector3P start = PosAtCost(cost);
  const Vector3P toStart = start - pos;
  // The way from the unit to the route uses up part of the distance. When the unit is farther off
  // than the distance, rest is negative and the cost limit alone decides where the walk stops.
  float rest = distance - std::sqrt(PathDot(toStart, toStart));
  int i = FindIndexByCost(cost);
  Vector3P prev = start;
  bool found = false;
  while (i < n) {
    const Vector3P step = (*this)[i]._pos - prev;
    const float length = std::sqrt(PathDot(step, step));
    // Both limits must be met within the step. The first step is measured from start, later ones
    // from point to point.
    if (costLimit <= (*this)[i]._cost && rest <= length) {
      found = true;
      break;
    }
    rest -= length;
    prev = (*this)[i]._pos;
    ++i;
  }
  // Index 0 occurs only on a path of one point, which has no segment start to work from.
  if (!found || i < 1) {
    const OperInfoResult &last = (*this)[n - 1];
    if (action) *action = PathActionsPair(last._action, nullptr) ? last._action : Ref<PathAction>();
    if (house) *house = last._house;
    return last._pos;
  }
  const OperInfoResult &a = (*this)[i - 1], &b = (*this)[i];
  if (action) *action = PathActionsPair(a._action, b._action) ? a._action : Ref<PathAction>();
  if (house) *house = a._house;
  const float dc = b._cost - a._cost;
  if (dc <= 0.0f) return b._pos;
  const float tc = (costLimit - a._cost) / dc;
  const Vector3P d = b._pos - a._pos;
  const float length2 = PathDot(d, d);
  // The limit lying farther along wins. With costs 4 to 8 and a costLimit of 5, tc is 0.25; a rest
  // of 5 m on a 7 m segment gives about 0.71, which is used.
  const float t = length2 > 0.0f ? std::max(tc, rest / std::sqrt(length2)) : std::max(tc, 0.0f);
  const Vector3P q = a._pos * (1.0f - t) + b._pos * t;
  if (length2 < 1e-6f) {
    LogDebugLine("Singular path");
    return q;
  }
  // The direction across the segment within its vertical plane; the target
  // is the point of the line through q along it that is nearest to pos.
  const Vector3P up(0, 1, 0);
  // side is horizontal and normal is upright to the segment. On a level segment normal is
  // vertical, so the target is q at the height of pos; on a vertical one both products vanish and
  // q is returned as it is.
  const Vector3P side = d.CrossProduct(up);
  const Vector3P normal = d.CrossProduct(side);
  const float normal2 = PathDot(normal, normal);
  if (normal2 <= 0.0f) return q;
  return q + normal * (PathDot(pos - q, normal) / normal2);
}

LSError Path::Serialize(ParamArchive &ar) {
  // The points must be loaded first, because the branch for older versions takes a cost from them.
  PAR_CHECK(ar.SerializeArray("Path", static_cast<AutoArray<OperInfoResult> &>(*this), 1));
  if (ar.IsSaving() || ar.GetArVersion() >= 21) {
    PAR_CHECK(ar.Serialize("costReplan", _costReplan, 1, 0.0f));
    PAR_CHECK(ar.Serialize("costForceReplan", _costForceReplan, 1, 0.0f));
  } else if (ar.GetPass() == 1) {
    int32_t maxIndex = 0;
    PAR_CHECK(ar.Serialize("maxIndex", maxIndex, 1));
    // maxIndex counts from 1: a value of 3 takes the cost of point 2. Zero or a value past the
    // size gives 0.
    const float cost = maxIndex >= 1 && maxIndex <= Size() ? (*this)[maxIndex - 1]._cost : 0.0f;
    _costReplan = _costForceReplan = cost;
  }
  PAR_CHECK(ar.SerializeTime("searchTime", _searchTime, 1));
  PAR_CHECK(ar.SerializeRef("coverObject", _cover._object, 1));
  PAR_CHECK(::Serialize(ar, "coverPos", _cover._oper._pos, 1, VZero));
  PAR_CHECK(ar.Serialize("coverOperHeading", _cover._oper._heading, 1, FLT_MAX));
  PAR_CHECK(ar.Serialize("coverOperX", _cover._oper._x, 1, uint8_t(0)));
  PAR_CHECK(ar.Serialize("coverOperZ", _cover._oper._z, 1, uint8_t(0)));
  PAR_CHECK(ar.Serialize("coverVars", _cover._payload, 1));
  PAR_CHECK(ar.Serialize("openCover", _openCover, 1, false));
  PAR_CHECK(ar.Serialize("completed", _completed, 1, true));
  return LSOK;
}

// The name joins an item to its member, so it must be the same in both calls, and the data type
// must fit the member.
void NetworkMessagePathPoint::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  format.Add("pos", NDTVector, NCTNone, NetworkValue(Vector3P(0, 0, 0)), NetworkErrorType::None, 0.0f);
  format.Add("cost", NDTFloat, NCTNone, NetworkValue(0.0f), NetworkErrorType::None, 0.0f);
  format.SetItemOffset("pos", &NetworkMessagePathPoint::pos);
  format.SetItemOffset("cost", &NetworkMessagePathPoint::cost);
}

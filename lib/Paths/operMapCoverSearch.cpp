// The cover search: its combined value, the coverage of a cover point, the
// end test that collects candidates, the second phase, the scoring and the
// choice of the unit's cover.
#include "lib/Paths/operMapCoverSearch.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"

namespace {

constexpr float CoverPi = 3.14159265f, CoverTwoPi = 6.2831853f;
// Half arcs of edges and corners, the corner's side band and the reach
// of its side factor.
constexpr float EdgeHalfArc = 1.4137167f, CornerHalfArc = 1.2566371f, CornerBand = 0.7853982f;
constexpr float SideReach = 0.3926991f, SideSlope = 2.546479f;

// A signed angle wrapped to (-pi, pi].
float WrapSigned(float a) {
  while (a > CoverPi) a -= CoverTwoPi;
  while (a <= -CoverPi) a += CoverTwoPi;
  return a;
}

// 1 when x lies between a and b, else falling from 1 with the smaller
// angular distance to 0 beyond SideReach.
float SideFactor(float a, float b, float x) {
  const float fromA = WrapSigned(x - a), toB = WrapSigned(b - x);
  if (fromA >= 0 && toB >= 0) return 1.0f;
  const float m = std::min(std::fabs(fromA), std::fabs(WrapSigned(x - b)));
  if (m > SideReach) return 0.0f;
  return 1.0f - m * SideSlope;
}

bool IsLeftCorner(int type) { return type >= CoverLeftCornerHigh && type <= CoverLeftCornerLow; }
bool IsEdge(int type) { return type >= CoverEdgeMiddle; }

// The mean of the horizontal directions from the point to a and to b
// (unit vectors summed); zero when they cancel.
Vector3P MeanDirection(const Vector3P &p, const Vector3P &a, const Vector3P &b) {
  Vector3P da(a.X() - p.X(), 0, a.Z() - p.Z()), db(b.X() - p.X(), 0, b.Z() - p.Z());
  if (da.SquareSize() > 0) da = da.Normalized();
  if (db.SquareSize() > 0) db = db.Normalized();
  return da + db;
}

float CellDistance2(int x, int z, int cx, int cz) {
  const float dx = float(x - cx), dz = float(z - cz);
  return dx * dx + dz * dz;
}

} // namespace

// ---- costs and the end test ----

float ASOCoverCostFunctions::Combined(float g, const ASOField &from, const ASOField &node,
                                      const ASOField &destination) const {
  const float estimate = Estimate(node, destination);
  int x = 0, z = 0;
  _map->Lists().CellOfKey(from, x, z);
  if (g < _maxCost && CellDistance2(x, z, _centreX, _centreZ) < _radius * _radius) return g + 0.5f * estimate;
  return g + estimate;
}

bool AStarCoverEnd::IsEnd(ASONode &node) {
  // 1. the cover points of the node's cell while the node is not much
  // dearer than the best way found
  if (!_best || node._f - _best->_g < _maxCost * 0.5f) {
    int x = 0, z = 0;
    _map->Lists().CellOfKey(node._key, x, z);
    if (CellDistance2(x, z, _centreX, _centreZ) <= _radius * _radius) {
      const OperCoverPoint *points = nullptr;
      int count = 0;
      _map->Lists().FieldOfCell(x, z, points, count);
      const float cell = _map->CellSize();
      const float cornerX = float(_centreX) * cell, cornerZ = float(_centreZ) * cell;
      const float reach = _radius * cell;
      for (int i = 0; i < count; ++i) {
        const OperCoverPoint &point = points[i];
        if (!(AStarCover::Coverage(point, _p1, _p2) > 0)) continue;
        const float dx = point._pos.X() - cornerX, dz = point._pos.Z() - cornerZ;
        if (dx * dx + dz * dz > reach * reach) continue;
        _candidates->Add(ASOCoverCandidate{point, &node});
      }
    }
  }
  // 2. the destination becomes the best node
  if (node._key == _destination) _best = &node;
  // 3. enough candidates, or the way grew too dear
  return _best && ((_phase == 0 && _candidates->Size() > 4) || !(_maxCost > node._g));
}

// ---- the search ----

AStarCover::AStarCover(OperMap *map, const ASOField &start, const ASOField &destination, const Vector3P &p1,
                       const Vector3P &p2, int centreX, int centreZ, float radius, float maxCost, int budget,
                       int phase, float g0)
    : AStarCoverBase(ASOCoverCostFunctions(map, maxCost, radius, centreX, centreZ), start, destination,
                     ASOReadyFunction(), ASOInterruptFunction(map, budget),
                     AStarCoverEnd{phase, map, &_candidates, destination, nullptr, radius, p1, p2, maxCost, centreX,
                                   centreZ}),
      _g0(g0), _budget(budget) {}

float AStarCover::Coverage(const OperCoverPoint &point, const Vector3P &p1, const Vector3P &p2) {
  // 1. the directions of both positions, the second not below the first
  const float aR = std::atan2(p1.X() - point._pos.X(), p1.Z() - point._pos.Z());
  float aT = std::atan2(p2.X() - point._pos.X(), p2.Z() - point._pos.Z());
  if (aT < aR) aT += CoverTwoPi;
  const float c = point._heading + CoverPi;

  // 2. the protected arc and the quality of its sides
  float half, q;
  if (point._type > CoverLeftCornerLow) {
    half = EdgeHalfArc;
    q = point._type == CoverWall ? 0.0f : 0.7f;
  } else {
    half = CornerHalfArc;
    q = std::max(SideFactor(c - CornerHalfArc, c - CornerBand, aR), SideFactor(c + CornerBand, c + CornerHalfArc, aT));
  }

  // 3. the arc as it is and a turn either way
  float overlap = 0;
  for (const float shift : {-CoverTwoPi, 0.0f, CoverTwoPi}) {
    const float low = c - half + shift, high = c + half + shift;
    if (aR > low && aT < high) return 0.8f + 0.2f * q;
    overlap = std::max(overlap, std::min(aT, high) - std::max(aR, low));
  }

  // 4. none, all or a share
  if (!(overlap > 0)) return 0.0f;
  if (overlap >= aT - aR) {
    LogDebugLine("%s", OperCoverSource::LateFullCoverMessage);
    return q;
  }
  return 0.8f * overlap / (aT - aR);
}

float AStarCover::Score(const OperCoverPoint &point, const ASONode &node, float cost, const Vector3P &a,
                        const Vector3P &b, const Vector3P *formation) const {
  namespace S = OperCoverScore;
  const int type = point._type < NCoverTypes ? int(point._type) : int(CoverNone);
  float score = std::fabs(node._g - _end._maxCost * 0.5f) * S::CostDifference + S::TypeWeights[type] * S::Type +
                (1.0f - Coverage(point, a, b)) * S::LackOfCoverage + cost * S::CandidateCost +
                float(point._penalty) * S::Penalty;
  if (formation) score += S::FormationDistance * point._pos.Distance(*formation);
  return score;
}

bool AStarCover::WithinRadius(int x, int z) const {
  return CellDistance2(x, z, _end._centreX, _end._centreZ) <= _end._radius * _end._radius;
}

int AStarCover::Process(const ASOContext &context) {
  if (_continuation) {
    const int expanded = _continuation->Process(context);
    if (_continuation->IsDone()) _secondPhaseFinished = true;
    return expanded;
  }
  const int expanded = AStarCoverBase::Process(context);
  if (_done) OnDone(context);
  return expanded;
}

bool AStarCover::OnDone(const ASOContext &context) {
  if (_end._phase == 1 || _secondPhaseFinished || _continuation) {
    _secondPhaseFinished = true;
    return true;
  }
  ASONode *node = _end._best ? _end._best : GetBestNode(context);
  if (!node) {
    _secondPhaseFinished = true;
    return true;
  }
  // The continuation starts where the way leaves the cost budget.
  while (node->_g > _end._maxCost && node->_parent) node = node->_parent;
  const float g0 = node->_g;
  _continuation = std::make_unique<AStarCover>(_end._map, node->_key, _destination, _end._p1, _end._p2, _end._centreX,
                                               _end._centreZ, _end._radius, _end._maxCost * 0.5f + g0, _budget, 1, g0);
  return false;
}

RString AStarCover::GetDebugText() const {
  if (_continuation) return _continuation->GetDebugText();
  char text[160];
  int length = std::snprintf(text, sizeof text, "nodes %d", GetNodeCount());
  if (_end._best && length > 0 && length < int(sizeof text))
    std::snprintf(text + length, sizeof text - size_t(length), ", f=%g, maxF=%g, maxCost=%g", double(_end._best->_f),
                  double(_end._maxCost * 0.5f + _g0), double(_end._maxCost));
  return RString(text);
}

// ---- the unit's cover ----

void AStarCover::CollectOffers(AutoArray<Scored> &offers) const {
  const float limit = _end._maxCost * 0.5f + _g0;
  if (!_continuation) {
    for (int i = 0; i < _candidates.Size(); ++i)
      if (_candidates[i]._node->_f < limit) offers.Add(Scored{_candidates[i], _candidates[i]._node->_f, 0});
    return;
  }
  // Only the points the continuation found too count, at the cost of both
  // ways; points found beyond the limit take part in neither list.
  const AutoArray<ASOCoverCandidate> &later = _continuation->_candidates;
  for (int i = 0; i < _candidates.Size(); ++i) {
    const ASOCoverCandidate &k = _candidates[i];
    if (k._node->_f > limit) continue;
    for (int j = 0; j < later.Size(); ++j) {
      const ASOCoverCandidate &w = later[j];
      if (w._node->_f > limit) continue;
      if (!(w._cover._pos == k._cover._pos) || w._cover._heading != k._cover._heading) continue;
      const float cost = w._node->_g + k._node->_g;
      if (cost < limit) offers.Add(Scored{k, cost, 0});
      break;
    }
  }
}

namespace {

// Ascending by score: a quicksort that finishes ranges of up to 8 by
// selection.
template <class Item>
void SortByScore(Item *items, int n) {
  while (n > 8) {
    const float pivot = items[n / 2].score;
    int i = 0, j = n - 1;
    while (i <= j) {
      while (items[i].score < pivot) ++i;
      while (items[j].score > pivot) --j;
      if (i <= j) std::swap(items[i++], items[j--]);
    }
    // The smaller side recursively, the larger in the loop.
    if (j + 1 < n - i) {
      SortByScore(items, j + 1);
      items += i, n -= i;
    } else {
      SortByScore(items + i, n - i);
      n = j + 1;
    }
  }
  for (int a = 0; a + 1 < n; ++a) {
    int least = a;
    for (int b = a + 1; b < n; ++b)
      if (items[b].score < items[least].score) least = b;
    if (least != a) std::swap(items[a], items[least]);
  }
}

} // namespace

ASONode *AStarCover::GetCoverResult(const ASOContext &context, CoverInfo &cover, AIBrain *brain) {
  // 1. the unit's vehicle
  EntityAI *vehicle = brain ? dynamic_cast<EntityAI *>(brain->GetVehicle()) : nullptr;
  if (!vehicle) return nullptr;
  const OperMapLists &lists = _end._map->Lists();

  // 2. the candidates and their costs
  AutoArray<Scored> offers;
  CollectOffers(offers);

  // 3. the reference positions; a left corner turned from them is a right
  // one of the same height
  Vector3P a, b;
  brain->GetCoverReference(a, b);
  for (int i = 0; i < offers.Size(); ++i) {
    OperCoverPoint &point = offers[i].candidate._cover;
    if (!IsLeftCorner(point._type)) continue;
    const Vector3P mean = MeanDirection(point._pos, a, b);
    if (WrapSigned(std::atan2(mean.X(), mean.Z()) - (point._heading + CoverPi)) > 0) point._type -= 3;
  }

  // 4. the scores, with the formation position of a unit another leads
  const AIUnit *unit = brain->GetUnit();
  const AISubgroup *subgroup = brain->GetSubgroup();
  Vector3P formation;
  const Vector3P *formationUsed = nullptr;
  if (unit && subgroup && subgroup->Leader() && subgroup->Leader() != unit) {
    formation = unit->GetFormationPosition();
    formationUsed = &formation;
  }
  for (int i = 0; i < offers.Size(); ++i)
    offers[i].score = Score(offers[i].candidate._cover, *offers[i].candidate._node, offers[i].cost, a, b,
                            formationUsed);
  if (offers.Size() > 0) SortByScore(offers.Data(), offers.Size());

  // 5. the first the unit and its vehicle take, standing in the free room
  for (int i = 0; i < offers.Size(); ++i) {
    const ASOCoverCandidate &k = offers[i].candidate;
    const Vector3P position = lists.KeyPosition(k._node->_key);
    CoverInfo offered;
    offered._oper = k._cover;
    if (!brain->IsCoverAcceptable(offered)) continue;
    Vector3P aim = b;
    if (IsLeftCorner(k._cover._type)) aim = a;
    else if (IsEdge(k._cover._type)) {
      Vector3P mean = MeanDirection(k._cover._pos, a, b);
      if (mean.SquareSize() > 0) mean = mean.Normalized();
      aim = k._cover._pos + mean * 100.0f;
    }
    CoverVars vars;
    if (!vehicle->GetCoverPose(vars, k._cover, aim)) continue;
    const Vector3P local = vars._coverPos.InverseGeneral().FastTransform(position);
    if (!(local.X() >= -vars._areaFreeLeft && local.X() < vars._areaFreeRight)) continue;
    if (!(local.Z() >= -vars._areaFreeBack && local.Z() < 0)) continue;
    cover = CoverInfo();
    cover._oper = k._cover;
    Ref<CoverVars> payload = new CoverVars(vars);
    payload->_entry = Vector3P(position.X(), vars._coverPos.Position().Y(), position.Z());
    cover._payload = payload;
    return k._node;
  }

  // 6. no cover: a node the continuation reached from the first search's
  // way, near the distance the unit wants to go
  const float distance = brain->GetCoverDistance();
  ASONode *chosen = nullptr;
  if (_continuation) {
    float best = 0;
    int cursor = 0;
    while (ASONode *w = _continuation->_closed.Iterate(cursor)) {
      ASONode *v = _closed.Get(w->_key);
      if (!v || !v->_parent) continue;
      const float c = w->_g + v->_g - _g0;
      int x = 0, z = 0;
      lists.CellOfKey(w->_key, x, z);
      if (!(w->_g <= _g0 && c <= _end._maxCost * 0.5f && WithinRadius(x, z))) continue;
      float score = std::fabs(v->_g - 0.7f * distance) + 10.0f * (v->_g - v->_parent->_g) + c;
      if (v->_g > _end._maxCost) score += 50.0f;
      if (!chosen || score < best) chosen = v, best = score;
    }
  }

  // 7. else back along the way found to where it is near enough; the walk
  // stops at the start
  if (!chosen) {
    chosen = _result ? _result : _end._best;
    if (chosen && !chosen->_parent) chosen = nullptr;
    while (chosen && chosen->_g >= 0.7f * distance && chosen->_parent) chosen = chosen->_parent;
  }

  // 8. no cover
  cover = CoverInfo();
  cover._oper._pos = Vector3P(0, 0, 0);
  cover._oper._heading = FLT_MAX;
  return chosen;
}

std::unique_ptr<IAStarOperative> OperMap::MakeCoverSearch(const ASOField &start, const ASOField &destination,
                                                          const OperCoverRequest &request) {
  int sx = 0, sz = 0;
  _lists.CellOfKey(start, sx, sz);
  const int cx = _lists.CellOf(request._centreX), cz = _lists.CellOf(request._centreZ);
  const float cell = CellSize();
  const float radius = std::sqrt(CellDistance2(sx, sz, cx, cz)) - 3.0f / cell;
  // The distance in cells is held against a length in metres, as the
  // search was tuned; on cells of 1 m both read the same.
  if (!(radius > 2.0f * cell)) return nullptr;
  return std::make_unique<AStarCover>(this, start, destination, request._p1, request._p2, cx, cz, radius,
                                      request._maxCost, ASOInterruptFunction::DefaultBudget);
}

/*
 * Plans a coarse route over land squares and roads in timed slices, and answers questions about
 * the finished plan. StartPlanning either writes a two-point plan at once or moves an impassable
 * start or goal to a usable square, estimates the cost per square and creates the search. The
 * owner then calls ProcessPlanning while IsPlanning reads true. On success TakePlan copies the
 * goal's chain of parents into _plan before the search is released; until then the search leaves
 * _plan alone, so the old plan stays readable.
 */
#include "lib/Paths/pathPlanner.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

// Saves hold these names, so their spelling has to stay.
const EnumNameEntry PlanPointModeNames[3] = {{PlanMove, "MOVE"}, {PlanOnRoad, "ROAD"}, {-1, ""}};

namespace {

// Source position of the planner's check line, as the system gives it.
constexpr const char *PathPlannerSource = "lib/Paths/pathPlanner";
constexpr int PathPlannerOutOfPlanLine = 167;

float LandGrid() { return GLandscape ? GLandscape->GetLandGrid() : 1.0f; }
float InvLandGrid() { return GLandscape ? GLandscape->GetInvLandGrid() : 1.0f; }
// Without a landscape the range is 0 and no square is on the map, so StartPlanning can then give
// only a direct plan.
int LandRange() { return GLandscape ? GLandscape->GetLandRange() : 0; }

bool IsFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The square of a world coordinate (the division as a product with the
// inverse grid). Squares far off the map are held at a distance that still
// lies off it, so that every finite coordinate has one.
int SquareOf(float coordinate) {
  constexpr float Far = 1 << 24;
  // floor instead of a bare cast keeps small negative coordinates off the map: with a grid of 50,
  // -10 gives -1, where a cast would give 0. The clamp comes before the cast because converting a
  // float beyond the range of int is undefined.
  return int(std::clamp(std::floor(coordinate * InvLandGrid()), -Far, Far));
}

bool OnMap(int x, int z) {
  const int range = LandRange();
  return x >= 0 && z >= 0 && x < range && z < range;
}

// A missing world or type answers false, so StartPlanning then treats the vehicle as one that
// neither flies nor sails.
bool IsKindOfTypeRef(const EntityAI &vehicle, World::TypeRef which) {
  const EntityType *type = vehicle.GetEntityType();
  const EntityType *ref = GWorld ? GWorld->GetTypeRef(which) : nullptr;
  return type && ref && type->IsKindOf(ref);
}

} // namespace

LSError PlanPoint::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeEnum("mode", _mode, 1, PlanPointModeNames, PlanMove));
  if (ar.IsLoading() && ar.GetPass() == 1 && _mode != PlanMove && _mode != PlanOnRoad) {
    const RString context = ar.GetEntry() ? ar.GetEntry()->GetContext("mode") : RString("mode");
    LogReportLine("%s: Value %d out of range, %d used", context.Data(), int(_mode), int(PlanMove));
    _mode = PlanMove;
  }
  PAR_CHECK(::Serialize(ar, "pos", _pos, 1, Vector3P(0, 0, 0)));
  PAR_CHECK(ar.Serialize("cost", _cost, 1));
  return LSOK;
}

// The context is passed back to the function as it is and not released here, so it must stay valid
// as long as the planner can call the function.
AIPathPlanner::AIPathPlanner(PlannerCostFunction function, void *context) : _function(function), _context(context) {
  ClearPlan();
}

AIPathPlanner::~AIPathPlanner() = default;

std::unique_ptr<IAIPathPlanner> CreateAIPathPlanner(PlannerCostFunction function, void *context) {
  return std::make_unique<AIPathPlanner>(function, context);
}

LSError AIPathPlanner::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeArray("Plan", _plan, 1));
  PAR_CHECK(::Serialize(ar, "destination", _destination, 1));
  // A search from before the load refers to the replaced state, so it is dropped together with its
  // flag.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    _planning = false;
    _search.reset();
  }
  return LSOK;
}

void AIPathPlanner::ClearPlan() {
  _plan.Clear();
  _destination = Vector3P(0, 0, 0);
  _planning = false;
}

float AIPathPlanner::GetPlanCost() const { return _plan.Size() > 0 ? _plan[_plan.Size() - 1]._cost : 0.0f; }

int AIPathPlanner::FindNearestPlanIndex(const Vector3P &pos) const {
  const int n = _plan.Size();
  if (n == 0) return -1;
  int winner = -1;
  float best = 0;
  for (int i = 0; i + 1 < n; ++i) {
    const Vector3P &p0 = _plan[i]._pos, &p1 = _plan[i + 1]._pos;
    const Vector3P d = p1 - p0, rel = pos - p0;
    // Zero when both points lie above one another; the first point then stands for the whole
    // segment.
    const float divisor = d.X() * d.X() + d.Z() * d.Z();
    float nx = p0.X(), nz = p0.Z();
    if (divisor != 0) {
      const float t = std::clamp((rel.X() * d.X() + rel.Y() * d.Y() + rel.Z() * d.Z()) / divisor, 0.0f, 1.0f);
      nx += t * d.X();
      nz += t * d.Z();
    }
    const float dist = (pos.X() - nx) * (pos.X() - nx) + (pos.Z() - nz) * (pos.Z() - nz);
    if (winner < 0 || dist < best) winner = i, best = dist;
  }
  // Segment i ends at point i + 1, so the point after that is i + 2. With five points, nearest
  // segment 1 gives 3, and nearest segment 3 gives 5, clamped to 4. A single point has no segment:
  // winner stays -1 and the answer is 0.
  return std::clamp(winner + 2, 0, n - 1);
}

bool AIPathPlanner::GetPlanPosition(int index, Vector3P &out) const {
  const int n = _plan.Size();
  if (n == 0) {
    out = _destination;
    return true;
  }
  index = std::clamp(index, 0, n - 1);
  out = _plan[index]._pos;
  return index == n - 1;
}

PlanPointMode AIPathPlanner::GetPlanMode(int index) const {
  if (index < 0 || index >= _plan.Size()) {
    FailedCheck(PathPlannerSource, PathPlannerOutOfPlanLine, "Out of plan");
    return PlanMove;
  }
  return _plan[index]._mode;
}

bool AIPathPlanner::IsSquareInPlan(int x, int z, int from, int to) const {
  if (from < 0 || to >= _plan.Size() || from > to) return false;
  // Compared as floats: a loaded point may lie anywhere.
  const float grid = LandGrid();
  for (int i = from; i <= to; ++i) {
    const Vector3P &p = _plan[i]._pos;
    if (std::floor(p.X() / grid) == float(x) && std::floor(p.Z() / grid) == float(z)) return true;
  }
  return false;
}

// Both costs are 0, so GetPlanCost cannot tell a direct plan from an empty one; GetPlanSize can.
void AIPathPlanner::MakeDirectPlan(const Vector3P &from, const Vector3P &to) {
  _plan.Clear();
  _plan.Add(PlanPoint(PlanMove, from, 0));
  _plan.Add(PlanPoint(PlanMove, to, 0));
  _planning = false;
}

bool AIPathPlanner::StartPlanning(int mode, EntityAI *vehicle, const Vector3P &from, const Vector3P &to) {
  if (!vehicle) {
    _planning = false;
    return false;
  }
  // Positions come from scripts too: one that is not a number names no
  // square.
  if (!IsFinite(from) || !IsFinite(to)) return false;
  // Must be set before the squares are examined: GetExposure and EstimateCostPerSquare read the
  // vehicle from this member.
  _vehicle = SoftLink<EntityAI>(vehicle);
  _destination = to;
  const float grid = LandGrid();
  const bool fliesOrSails = IsKindOfTypeRef(*vehicle, World::TypeAir) || IsKindOfTypeRef(*vehicle, World::TypeShip);
  // Squared lengths are compared. With a grid of 50 the limit is 100 m, so a ground vehicle with
  // 80 m to go (6400 < 10000) gets the direct plan, while aircraft and ships search at that
  // distance too.
  if (mode == DirectPlanMode || ((to - from).SquareSize() < (2 * grid) * (2 * grid) && !fliesOrSails)) {
    MakeDirectPlan(from, to);
    return true;
  }
  int sx = SquareOf(from.X()), sz = SquareOf(from.Z());
  int gx = SquareOf(to.X()), gz = SquareOf(to.Z());
  // A square off the map counts as impassable: a usable one inside is
  // looked for instead.
  if ((!OnMap(sx, sz) || Cost(sx, sz) >= PlannerImpassableCost) && !FindUsableSquare(sx, sz, UsableExposureLimit)) {
    _planning = false;
    return false;
  }
  if (!OnMap(gx, gz) || Cost(gx, gz) >= PlannerImpassableCost) {
    if (!FindUsableSquare(gx, gz, UsableExposureLimit)) {
      _planning = false;
      return false;
    }
    // The destination moves with the goal because TakePlan writes it as the last plan point. It
    // becomes the square's centre: with a grid of 50, gx = 3 gives 175.
    _destination = Vector3P((float(gx) + 0.5f) * grid, 0, (float(gz) + 0.5f) * grid);
  }
  _costPerSquare = EstimateCostPerSquare(sx, sz, gx, gz);
  const float octile = OctileDistance(float(gx - sx), float(gz - sz));
  // The budget grows with the square of the distance, roughly as the area to search does: a
  // distance of 30 allows 900 + 6000 = 6900 nodes.
  _nodeBudget = octile * octile + 6000;
  PlannerCostContext context;
  context.function = _function;
  context.context = _context;
  context.vehicle = SoftLink<EntityAI>(vehicle);
  context.factor = _costPerSquare;
  // The casts to 16 bits rely on both squares being on the map by now; a negative index would wrap
  // to a large one. Assigning the new search releases the one before it.
  _search = std::make_unique<PlannerSearch>(PlannerNodeKey{uint16_t(sx), uint16_t(sz), nullptr},
                                            PlannerNodeKey{uint16_t(gx), uint16_t(gz), nullptr}, std::move(context),
                                            SliceTimeLimit);
  _planning = true;
  _expanded = 0;
  return true;
}

// The plan and the destination stay as they are.
void AIPathPlanner::StopPlanning() {
  _planning = false;
  _search.reset();
}

// The parents lead from the goal back to the start, so the nodes are counted first and the plan is
// then filled from its end.
void AIPathPlanner::TakePlan(const PlannerNode &goal) {
  int n = 0;
  for (const PlannerNode *node = &goal; node; node = node->parent) ++n;
  _plan.Resize(0);
  _plan.Resize(n);
  const float grid = LandGrid();
  int i = n - 1;
  for (const PlannerNode *node = &goal; node; node = node->parent, --i) {
    if (node->key.road) {
      _plan[i] = PlanPoint(PlanOnRoad, PlannerNodePosition(node->key, true), node->cost);
    } else {
      const float x = (float(node->key.x) + 0.5f) * grid, z = (float(node->key.z) + 0.5f) * grid;
      _plan[i] = PlanPoint(PlanMove, Vector3P(x, GLandscape ? GLandscape->SurfaceY(x, z) : 0.0f, z), node->cost);
    }
  }
  PlanPoint &last = _plan[n - 1];
  // The search ends at a square or road element, but the unit should arrive at the exact
  // destination. The cost stays that of the goal node, and the mode is found anew for the replaced
  // position, with the vehicle's bounding sphere as tolerance, or 0 without a model.
  last._pos = _destination;
  const RoadNet *roads = GLandscape ? GLandscape->GetRoadNet() : nullptr;
  const EntityAI *vehicle = _vehicle.GetLink();
  const LODShapeWithShadow *model = vehicle ? vehicle->GetShape() : nullptr;
  const float size = model ? model->BoundingSphere() : 0.0f;
  last._mode = roads && roads->FindRoadAt(_destination, size, size) ? PlanOnRoad : PlanMove;
}

bool AIPathPlanner::ProcessPlanning() {
  if (!_search) {
    _planning = false;
    return false;
  }
  // The link reads null once the vehicle is gone, which ends the search.
  if (!_vehicle.GetLink()) {
    _planning = false;
    _search.reset();
    return false;
  }
  _expanded += _search->Process();
  if (_search->IsDone()) {
    _planning = false;
    const PlannerNode *goal = _search->GetGoal();
    // The goal node belongs to the search, so it must be copied before the reset.
    if (goal) TakePlan(*goal);
    _search.reset();
    return goal != nullptr;
  }
  // Tested after IsDone, so a search that reaches its goal in the same slice as its budget still
  // delivers the plan. The count can pass the budget by up to one slice.
  if (float(_expanded) >= _nodeBudget) {
    _planning = false;
    _search.reset();
    return false;
  }
  return true;
}

Vector3P AIPathPlanner::GetSearchPosition() const {
  const PlannerNode *node = _search ? _search->GetExpanding() : nullptr;
  return node ? PlannerNodePosition(node->key, false) : Vector3P(0, 0, 0);
}

void AIPathPlanner::GetOpenPositions(AutoArray<Vector3P> &out) const {
  out.Clear();
  if (!_search) return;
  const PlannerOpenList &open = _search->Open();
  for (int i = 0; i < open.Size(); ++i) {
    if (open[i]->IsClosed()) FailedAssertion(PathPlannerSource, PathPlannerOutOfPlanLine + 1, "node->_open == 0");
    out.Add(PlannerNodePosition(open[i]->key, false));
  }
}

void AIPathPlanner::GetClosedPositions(AutoArray<Vector3P> &out) const {
  out.Clear();
  if (!_search) return;
  // The set holds open nodes as well, hence the test of each entry.
  const PlannerNodeSet &nodes = _search->Nodes();
  for (int b = 0; b < nodes.BucketCount(); ++b)
    for (const PlannerNodeSet::Entry &entry : nodes.Bucket(b))
      if (entry.node->IsClosed()) out.Add(PlannerNodePosition(entry.key, false));
}

// ---- the search's helpers ----

float AIPathPlanner::EstimateCostPerSquare(int sx, int sz, int gx, int gz) const {
  float m = 0, big = 0;
  bool any = false;
  auto sample = [&](int x, int z) {
    const float c = std::min(_function(x, z, true, true, 0, _context), _function(x, z, false, true, 0, _context));
    if (c >= PlannerImpassableCost) return;
    if (!any) m = big = c, any = true;
    else m = std::min(m, c), big = std::max(big, c);
  };
  const bool alongX = std::abs(gx - sx) >= std::abs(gz - sz);
  const int major0 = alongX ? sx : sz, major1 = alongX ? gx : gz;
  const int minor0 = alongX ? sz : sx, minor1 = alongX ? gz : gx;
  const int steps = std::abs(major1 - major0);
  if (steps > 0) {
    const int majorStep = major1 > major0 ? 1 : -1, minorStep = minor1 > minor0 ? 1 : -1;
    const float slope = float(minor1 - minor0) / float(steps);
    // Starts in the middle of the square. From (0, 0) to (4, 2) the slope is 0.5 and the samples
    // are (0, 0), (1, 0), (1, 1), (2, 1), (3, 1) and (3, 2): both squares are taken where the line
    // changes rows.
    float minor = float(minor0) + 0.5f;
    int minorSquare = minor0;
    for (int i = 0, major = major0; i < steps; ++i, major += majorStep) {
      auto at = [&](int a, int b) { alongX ? sample(a, b) : sample(b, a); };
      if (int(std::floor(minor)) == minorSquare) {
        at(major, minorSquare);
      } else {
        at(major, minorSquare);
        minorSquare += minorStep;
        at(major, minorSquare);
      }
      minor += slope;
    }
  }
  const EntityAI *vehicle = _vehicle.GetLink();
  const EntityAIType *type = vehicle ? vehicle->GetAIType() : nullptr;
  // The time to cross one square at top speed, which also stands in when no sample was passable.
  const float t = LandGrid() * (type ? type->GetInvMaxSpeed() : 1e10f);
  if (!any) m = big = t;
  // Stays near the cheapest square: costs of 5 and 25 give 4.5 + 2.5 = 7. The cap limits the pull
  // of one very dear square: with m and t at 5 and a dearest cost of 5000, 504.5 is cut to 250.
  return std::min(50.0f * std::max(m, t), 0.9f * m + 0.1f * big);
}

bool AIPathPlanner::IsUsableSquare(int x, int z, float exposureLimit) const {
  // The order matters: cost and exposure are looked up for squares on the map only.
  return OnMap(x, z) && Cost(x, z) < PlannerImpassableCost && GetExposure(x, z) < exposureLimit;
}

bool AIPathPlanner::FindUsableSquare(int &x, int &z, float exposureLimit) const {
  if (IsUsableSquare(x, z, exposureLimit)) return true;
  // Changes x and z only on success and the search ends there, so the offsets below are always
  // taken from the original square.
  auto take = [&](int cx, int cz) {
    if (!IsUsableSquare(cx, cz, exposureLimit)) return false;
    x = cx, z = cz;
    return true;
  };
  for (int r = 1; r <= UsableSquareRings; ++r) {
    // Each ring is tried from the middles of its sides outwards, with the corners last, so squares
    // closer to the centre are found first. For k = 0 the two candidates of a side are the same
    // square.
    for (int k = 0; k < r; ++k) {
      if (take(x - k, z - r) || take(x + k, z - r) || take(x + r, z - k) || take(x + r, z + k) ||
          take(x + k, z + r) || take(x - k, z + r) || take(x - r, z + k) || take(x - r, z - k))
        return true;
    }
    if (take(x - r, z - r) || take(x + r, z - r) || take(x + r, z + r) || take(x - r, z + r)) return true;
  }
  return false;
}

float AIPathPlanner::GetExposure(int x, int z) const {
  const EntityAI *vehicle = _vehicle.GetLink();
  if (!vehicle) return 0;
  AIBrain *brain = vehicle->GetCommanderBrain();
  if (!brain) brain = vehicle->GetDriverBrain();
  AICenter *center = nullptr;
  if (brain) {
    AIGroup *group = brain->GetGroup();
    // A brain in a group uses the group's centre; one without a group uses the world's centre for
    // its side.
    center = group ? group->GetCenter() : GWorld ? GWorld->GetCenter(brain->GetSide()) : nullptr;
  }
  if (!center) {
    // A vehicle without a commander or a driver names itself.
    LogDebugLine("Center for exposure map of %s not available",
                 brain ? brain->GetDebugName().Data() : vehicle->GetDebugName().Data());
    // 0 is below the exposure limit, so without a centre cost and map bounds alone decide whether
    // a square is usable.
    return 0;
  }
  return center->GetExposure(x, z);
}

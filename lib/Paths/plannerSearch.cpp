/*
 * Searches for the cheapest way over land squares and road elements, one time slice after another.
 * The constructor seeds the node set and the open heap with the start; Process takes the node with
 * the lowest estimate, walks its neighbours with NextNeighbour, prices the steps with EdgeCost and
 * adds or improves nodes. The node set owns the nodes, while the heap, the parent links and the
 * goal pointer only borrow them, so a node must stay at its address during a search. A half-done
 * expansion is kept in _expanding and _neighbours, from which the next slice goes on.
 */
#include "lib/Paths/plannerSearch.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "El/Common/highResTimer.hpp"
#include "El/Math/fastScalar.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Source position of the search's check line, as the system gives it.
constexpr const char *PlannerSearchSource = "lib/Paths/plannerSearch";
constexpr int PlannerUnusedMoveLine = 212;

// Half of sqrt 2: a diagonal's price is the mean of two square costs times its length, so the sum
// of both is scaled by this.
constexpr float PlannerHalfSqrt2 = 0.70710677f;
// sqrt 5 / 4: a knight's move crosses four squares.
constexpr float PlannerKnightFactor = 0.559017f;

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

} // namespace

// NeighbourAt offers the moves in this order. EdgeCost prices them by offset alone, so a move of a
// new shape needs a branch there too.
const PlannerMove PlannerMoves[PlannerMoveCount] = {
    {0, -1, 0x00},  {-1, -2, 0x10}, {-1, -1, 0x20}, {-2, -1, 0x30}, {-1, 0, 0x40}, {-2, 1, 0x50}, {-1, 1, 0x60},
    {-1, 2, 0x70},  {0, 1, 0x80},   {1, 2, 0x90},   {1, 1, 0xA0},   {2, 1, 0xB0},  {1, 0, 0xC0}, {2, -1, 0xD0},
    {1, -1, 0xE0},  {1, -2, 0xF0},  {0, -2, 0x00},  {-2, 0, 0x40},  {0, 2, 0x80},  {2, 0, 0xC0},
};

// Counts the straight steps left over after the diagonal ones: for (3, -1) that is |3 - 1| + 2 * 1
// * 0.7071 = 3.41 squares.
float OctileDistance(float a, float b) {
  a = std::fabs(a);
  b = std::fabs(b);
  return std::fabs(a - b) + 2.0f * std::min(a, b) * PlannerHalfSqrt2;
}

// Without a landscape the grid counts as 1 and the height as 0. On a 50 m grid square 3 has its
// centre at 175 m.
Vector3P PlannerNodePosition(const PlannerNodeKey &key, bool surface) {
  if (key.road) return key.road->GetMidPosition();
  const float grid = GLandscape ? GLandscape->GetLandGrid() : 1.0f;
  const float x = (float(key.x) + 0.5f) * grid, z = (float(key.z) + 0.5f) * grid;
  return Vector3P(x, surface && GLandscape ? GLandscape->SurfaceYAboveWater(x, z) : 0.0f, z);
}

float PlannerCostContext::EdgeCost(const PlannerNode &a, const PlannerNodeKey &b) const {
  return EdgeCost(a, PlannerNodePosition(a.key, true), b);
}

float PlannerCostContext::EdgeCost(const PlannerNode &a, const Vector3P &pa, const PlannerNodeKey &b) const {
  const Vector3P pb = PlannerNodePosition(b, true);
  const float dx = pa.X() - pb.X(), dz = pa.Z() - pb.Z();
  const float d2 = dx * dx + dz * dz;
  // Two nodes at the same horizontal place have no slope, and the test keeps the division by zero
  // out. A rise of 5 m over 50 m gives 0.1.
  const float g = d2 > 0 ? (pb.Y() - pa.Y()) * InvSqrt(d2) : 0.0f;
  const float grid = GLandscape ? GLandscape->GetLandGrid() : 1.0f;
  const int ax = a.key.x, az = a.key.z;
  // Between two elements the mean cost per square is scaled by the real distance in squares: costs
  // 4 and 6 over 25 m of a 50 m grid give 5 * 0.5 = 2.5.
  if (a.key.road && b.road)
    return (Cost(ax, az, true, false, g) + Cost(b.x, b.z, true, false, g)) * 0.5f * std::sqrt(d2) / grid;
  // Stepping on or off a road keeps the square in NeighbourAt, so the cost of one square is enough
  // here.
  if (a.key.road || b.road) return Cost(ax, az, false, false, g) * std::sqrt(d2) / grid;
  auto cost = [&](int x, int z) { return Cost(x, z, false, false, g); };
  const float s = cost(ax, az) + cost(b.x, b.z);
  // The offset as the moves make it: coordinates wrap as 16-bit squares.
  const int mx = int16_t(uint16_t(b.x - a.key.x)), mz = int16_t(uint16_t(b.z - a.key.z));
  // The signs lead to the squares passed on the way: for (-2, 1) those are (-1, 0) and (-1, 1)
  // from the start.
  const int sx = Sign(mx), sz = Sign(mz);
  const int absX = std::abs(mx), absZ = std::abs(mz);
  if (absX + absZ == 1) return s * 0.5f;
  if (absX == 1 && absZ == 1) return s * PlannerHalfSqrt2;
  // A double step crosses half of each end square and the whole middle one.
  if (absX == 2 && absZ == 0) return s * 0.5f + cost(ax + sx, az);
  if (absX == 0 && absZ == 2) return s * 0.5f + cost(ax, az + sz);
  // With a cost of 2 in all four squares this is 8 * 0.559 = 4.47, that is 2 * sqrt 5.
  if (absX == 1 && absZ == 2) return (s + cost(ax, az + sz) + cost(ax + sx, az + sz)) * PlannerKnightFactor;
  if (absX == 2 && absZ == 1) return (s + cost(ax + sx, az) + cost(ax + sx, az + sz)) * PlannerKnightFactor;
  if ((absX == 0 && absZ == 0) || (absX == 2 && absZ == 2))
    FailedCheck(PlannerSearchSource, PlannerUnusedMoveLine, "Unused");
  return s;
}

// ---- node set ----

PlannerNodeSet::PlannerNodeSet() { _buckets.Resize(InitialBuckets); }

// Key (3, 2) without a road hashes to 3 + 2 * 65536 = 131075, which falls in bucket 5 of 15. The
// result depends on the bucket count, so a resized table must be filled again.
int PlannerNodeSet::BucketOf(const PlannerNodeKey &key, int buckets) const {
  const uintptr_t hash = (uintptr_t(key.x) | uintptr_t(key.z) << 16) ^ reinterpret_cast<uintptr_t>(key.road);
  return int(hash % uintptr_t(buckets));
}

PlannerNode *PlannerNodeSet::Find(const PlannerNodeKey &key) const {
  for (const Entry &entry : _buckets[BucketOf(key, _buckets.Size())])
    if (entry.key == key) return entry.node;
  return nullptr;
}

// Leaves _count alone, so that Add can also use it to refile nodes it has already counted.
void PlannerNodeSet::Insert(PlannerNode *node) {
  AutoArray<Entry> &bucket = _buckets[BucketOf(node->key, _buckets.Size())];
  if (bucket.Size() + 1 > bucket.MaxSize()) {
    // The next power of two (at least 1) that holds one more entry.
    int capacity = 1;
    while (capacity < bucket.Size() + 1) capacity *= 2;
    bucket.Realloc(capacity);
  }
  bucket.Add(Entry{node->key, node});
}

void PlannerNodeSet::Add(PlannerNode *node) {
  // The table grows once the average would pass 16 nodes a bucket. The 241st node finds 15
  // buckets: m starts at 16, 32 * 16 - 16 = 496 is enough, and the table gets 31.
  if (_count + 1 > 16 * _buckets.Size()) {
    int m = _buckets.Size() + 1;
    while (32 * m - 16 < _count + 1) m *= 2;
    // Only the entries are refiled. The nodes stay where they are, so pointers held by the heap
    // and the parent links remain valid.
    AutoArray<AutoArray<Entry>> old = std::move(_buckets);
    _buckets = AutoArray<AutoArray<Entry>>();
    _buckets.Resize(2 * m - 1);
    for (const AutoArray<Entry> &bucket : old)
      for (const Entry &moved : bucket) Insert(moved.node);
  }
  Insert(node);
  ++_count;
}

// Pointers to the nodes dangle after this. PlannerOpenList::Clear writes to its nodes, so it has
// to run before this and not after.
void PlannerNodeSet::Clear() {
  for (AutoArray<Entry> &bucket : _buckets) {
    for (const Entry &entry : bucket) delete entry.node;
    bucket.Clear();
  }
  _count = 0;
}

// ---- open list ----

void PlannerOpenList::SiftUp(int i) {
  // The node is held aside while larger parents move down into the gap, and is placed once at the
  // end. The strict comparison stops at an equal parent.
  PlannerNode *node = _heap[i];
  while (i > 0) {
    const int parent = (i - 1) / 2;
    if (!(_heap[parent]->estimate > node->estimate)) break;
    Place(i, _heap[parent]);
    i = parent;
  }
  Place(i, node);
}

void PlannerOpenList::SiftDown(int i) {
  const int n = _heap.Size();
  PlannerNode *node = _heap[i];
  for (;;) {
    int child = 2 * i + 1;
    if (child >= n) break;
    // Takes the smaller child; the left one wins a tie. Moving up the larger one would put it
    // above its smaller sibling.
    if (child + 1 < n && _heap[child + 1]->estimate < _heap[child]->estimate) ++child;
    if (!(node->estimate > _heap[child]->estimate)) break;
    Place(i, _heap[child]);
    i = child;
  }
  Place(i, node);
}

void PlannerOpenList::Push(PlannerNode *node) {
  _heap.Add(node);
  SiftUp(_heap.Size() - 1);
}

void PlannerOpenList::Pop() {
  const int last = _heap.Size() - 1;
  if (last < 0) return;
  // The index is reset before the slot is overwritten, since the node can no longer be reached
  // through the heap afterwards.
  _heap[0]->heapIndex = -1;
  _heap[0] = _heap[last];
  _heap.Resize(last);
  if (last > 0) SiftDown(0);
}

// The new estimate must already be in the node. A node outside the heap has index -1 and is left
// alone.
void PlannerOpenList::Decreased(PlannerNode *node) {
  const int i = node->heapIndex;
  if (i >= 0 && i < _heap.Size() && _heap[i] == node) SiftUp(i);
}

void PlannerOpenList::Clear() {
  for (PlannerNode *node : _heap) node->heapIndex = -1;
  _heap.Clear();
}

// ---- search ----

PlannerSearch::PlannerSearch(const PlannerNodeKey &start, const PlannerNodeKey &goal, PlannerCostContext context,
                             float timeLimit)
    : _context(std::move(context)), _start(start), _goalKey(goal), _timeLimit(timeLimit) {
  // The set takes ownership; the heap shares the pointer. The start's cost is 0, so its estimate
  // is the heuristic alone.
  auto *node = new PlannerNode;
  node->key = start;
  node->estimate = OctileDistance(float(start.x) - float(goal.x), float(start.z) - float(goal.z)) * _context.factor;
  _nodes.Add(node);
  _open.Push(node);
}

// Resets the iterator to the node's first neighbour. The position is worked out once here and
// reused for all its steps.
void PlannerSearch::StartNeighbours(const PlannerNode &node) {
  _neighbours = PlannerNeighbours{node.key.x, node.key.z, node.key.road, 0, 0};
  _neighbours.position = PlannerNodePosition(node.key, true);
  if (node.key.road) {
    // One place beyond the connections stands for leaving the road onto its own square.
    _neighbours.end = node.key.road->NConnections() + 1;
  } else {
    const RoadNet *roads = GLandscape ? GLandscape->GetRoadNet() : nullptr;
    _neighbours.list = roads ? roads->GetList(node.key.x, node.key.z) : nullptr;
    // Indices run over the square's road elements first and then over the twenty moves.
    _neighbours.end = (_neighbours.list ? _neighbours.list->Size() : 0) + PlannerMoveCount;
  }
}

bool PlannerSearch::NeighbourAt(int index, PlannerNodeKey &key) const {
  const PlannerNeighbours &n = _neighbours;
  const float grid = GLandscape ? GLandscape->GetLandGrid() : 1.0f;
  if (n.road) {
    const int connections = n.road->NConnections();
    if (index < connections) {
      // From the last connection slot to the first.
      RoadLink *next = n.road->Connection(connections - 1 - index);
      if (!next) return false;
      const Vector3P &p = next->Position();
      // The square comes from the linked element's position. Left of the map, -10 m on a 50 m grid
      // floors to -1 and becomes 65535, which NextNeighbour then tests against the range.
      key = PlannerNodeKey{uint16_t(int(std::floor(p.X() / grid))), uint16_t(int(std::floor(p.Z() / grid))), next};
      return true;
    }
    // A road with a roadway of its own cannot be left sideways.
    const LODShapeWithShadow *model = n.road->GetModel();
    const Shape *roadway = model ? model->RoadwayLevel() : nullptr;
    if (roadway && roadway->NFaces() > 0) return false;
    key = PlannerNodeKey{uint16_t(n.x), uint16_t(n.z), nullptr};
    return true;
  }
  const RoadList *list = n.list;
  const int elements = list ? list->Size() : 0;
  if (index < elements) {
    RoadLink *element = (*list)[elements - 1 - index];
    if (!element) return false;
    key = PlannerNodeKey{uint16_t(n.x), uint16_t(n.z), element};
    return true;
  }
  const PlannerMove &move = PlannerMoves[index - elements];
  key = PlannerNodeKey{uint16_t(n.x + move.dx), uint16_t(n.z + move.dz), nullptr};
  return true;
}

// Stops on the neighbour it returns without stepping past it. Process advances the index once the
// neighbour is dealt with, so one cut off by the clock is offered again.
bool PlannerSearch::NextNeighbour(PlannerNodeKey &key) {
  const int range = GLandscape ? GLandscape->GetLandRange() : 0;
  for (; _neighbours.next < _neighbours.end; ++_neighbours.next) {
    if (!NeighbourAt(_neighbours.next, key)) continue;
    // 16-bit squares wrap at the map's edge; what lies outside is no
    // neighbour.
    if (key.x >= range || key.z >= range) continue;
    return true;
  }
  return false;
}

int PlannerSearch::Process() {
  _sliceStart = GetGlobalTimerTicks();
  int expanded = 0;
  // A slice ends on time only once it has done something: a neighbour
  // whose costing alone outlasts the limit is still taken, so the search
  // always moves on.
  bool progressed = false;
  // An infinite limit never ends a slice: the clock is not read.
  const bool timed = std::isfinite(_timeLimit);
  auto timeUp = [&] { return timed && progressed && GetSecondsSince(_sliceStart) >= _timeLimit; };
  for (;;) {
    if (!_expanding) {
      PlannerNode *top = _open.Top();
      if (!top) {
        _done = true;
        return expanded;
      }
      // The goal is tested when it leaves the heap, not when first reached, as a cheaper way to it
      // may turn up in between. The road element is part of the comparison.
      if (top->key == _goalKey) {
        _done = true;
        _goal = top;
        top->_open = PlannerNode::Closed;
        _open.Pop();
        return expanded;
      }
      StartNeighbours(*top);
      // Returning here leaves the node open and on the heap, so the next slice looks at the top
      // afresh.
      if (timeUp()) return expanded;
      top->_open = PlannerNode::Closed;
      _open.Pop();
      _expanding = top;
    }
    PlannerNodeKey key;
    while (NextNeighbour(key)) {
      const float cost = _context.EdgeCost(*_expanding, _neighbours.position, key) + _expanding->cost;
      // The price just worked out is dropped and computed again in the next slice, as the index
      // has not moved.
      if (timeUp()) return expanded;
      progressed = true;
      if (cost < PlannerImpassableCost) {
        const float estimate =
            cost + OctileDistance(float(key.x) - float(_goalKey.x), float(key.z) - float(_goalKey.z)) * _context.factor;
        PlannerNode *node = _nodes.Find(key);
        if (!node) {
          node = new PlannerNode{key, _expanding, cost, estimate, 0, -1};
          _nodes.Add(node);
          _open.Push(node);
        } else if (node->estimate > estimate && !node->IsClosed()) {
          node->key = key;
          node->parent = _expanding;
          node->cost = cost;
          node->estimate = estimate;
          _open.Decreased(node);
        }
      }
      ++_neighbours.next;
    }
    // Counts the node in the slice that finishes it, even if an earlier one began it.
    ++expanded;
    _expanding = nullptr;
  }
}

#pragma once
// The search engine of the strategic planner: a time-sliced A* over land
// squares and road elements. Nodes are land squares (no road element) or
// road elements filed in a square; moves are the twenty square moves
// (side steps, diagonals, knight's moves and straight double steps), the
// road elements of a square and the connections of an element. Costs are
// seconds from the owner's cost function; 1e20 or more is impassable.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Types/softLinks.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Entities/entityAI.hpp"

class RoadLink;
class RoadList;

// Seconds to cross land square (x, z): with road, as if the square held a
// road; with noGradient, the gradient (height change per horizontal metre,
// positive uphill) is ignored. context is the owner's.
using PlannerCostFunction = float (*)(int x, int z, bool road, bool noGradient, float gradient, void *context);

// Costs from here on mean the step or square cannot be passed.
constexpr float PlannerImpassableCost = 1e20f;

// max(|a|, |b|) + (sqrt 2 - 1) min(|a|, |b|), the heuristic's distance in
// squares.
float OctileDistance(float a, float b);

// A node's identity: its land square and its road element (null for the
// plain square).
struct PlannerNodeKey {
  uint16_t x = 0, z = 0;
  RoadLink *road = nullptr;
  bool operator==(const PlannerNodeKey &) const = default;
};

struct PlannerNode {
  PlannerNodeKey key;
  PlannerNode *parent = nullptr;
  float cost = 0;     // from the start
  float estimate = 0; // cost plus heuristic
  int32_t _open = 0;  // 0 while open, Closed once expanded
  int32_t heapIndex = -1; // the node's place in the open list, -1 outside it
  static constexpr int32_t Closed = -1;
  bool IsClosed() const { return _open == Closed; }
};

// One land-square move and its heading code (kept with the move, not read).
struct PlannerMove {
  int8_t dx, dz;
  uint8_t heading;
};
constexpr int PlannerMoveCount = 20;
extern const PlannerMove PlannerMoves[PlannerMoveCount];

// What the search costs moves with.
struct PlannerCostContext {
  PlannerCostFunction function = nullptr;
  void *context = nullptr;
  SoftLink<EntityAI> vehicle;
  float factor = 0; // seconds per square of the heuristic

  float Cost(int x, int z, bool road, bool noGradient, float gradient) const {
    return function(x, z, road, noGradient, gradient, context);
  }
  // The cost of the move from the node to the one of key b.
  float EdgeCost(const PlannerNode &a, const PlannerNodeKey &b) const;
  // The same, with the node's position (PlannerNodePosition on the surface)
  // already known.
  float EdgeCost(const PlannerNode &a, const Vector3P &pa, const PlannerNodeKey &b) const;
};

// Where a node stands: a road element at its mid position, a land square at
// its centre, on the surface (above water) with surface, else at height 0.
Vector3P PlannerNodePosition(const PlannerNodeKey &key, bool surface);

// The nodes of a search, hashed by key into chained buckets; owns them.
// A bucket keeps each node's key beside it, so a lookup reads no node it
// does not find.
class PlannerNodeSet {
public:
  static constexpr int InitialBuckets = 15;
  PlannerNodeSet();
  ~PlannerNodeSet() { Clear(); }
  PlannerNodeSet(const PlannerNodeSet &) = delete;
  PlannerNodeSet &operator=(const PlannerNodeSet &) = delete;

  PlannerNode *Find(const PlannerNodeKey &key) const;
  // Takes the node over (its key must be new to the set).
  void Add(PlannerNode *node);
  // Deletes every node.
  void Clear();
  int Size() const { return _count; }
  int BucketCount() const { return _buckets.Size(); }
  struct Entry {
    PlannerNodeKey key;
    PlannerNode *node;
  };
  const AutoArray<Entry> &Bucket(int i) const { return _buckets[i]; }

private:
  int BucketOf(const PlannerNodeKey &key, int buckets) const;
  void Insert(PlannerNode *node);
  AutoArray<AutoArray<Entry>> _buckets;
  int _count = 0;
};

// The open nodes as a binary min-heap by estimate; equal estimates keep
// their order. Each node knows its place in the heap, so a node whose
// estimate fell is found at once.
class PlannerOpenList {
public:
  void Push(PlannerNode *node);
  PlannerNode *Top() const { return _heap.Size() > 0 ? _heap[0] : nullptr; }
  void Pop();
  // The node's estimate fell: moves it up.
  void Decreased(PlannerNode *node);
  int Size() const { return _heap.Size(); }
  PlannerNode *operator[](int i) const { return _heap[i]; }
  void Clear();

private:
  void Place(int i, PlannerNode *node) {
    _heap[i] = node;
    node->heapIndex = i;
  }
  void SiftUp(int i);
  void SiftDown(int i);
  AutoArray<PlannerNode *> _heap;
};

// The neighbours of the node being expanded, produced one at a time.
struct PlannerNeighbours {
  int x = 0, z = 0;
  RoadLink *road = nullptr;
  int next = 0, end = 0;
  const RoadList *list = nullptr; // the road elements of a land square
  Vector3P position{0, 0, 0};     // where the node stands, on the surface
};

class PlannerSearch {
public:
  // The start node goes on the open list; each slice lasts at most
  // timeLimit seconds (an infinite limit: one slice runs to the end).
  PlannerSearch(const PlannerNodeKey &start, const PlannerNodeKey &goal, PlannerCostContext context,
                float timeLimit);
  PlannerSearch(const PlannerSearch &) = delete;
  PlannerSearch &operator=(const PlannerSearch &) = delete;

  // Runs one slice; answers the nodes fully expanded in it.
  int Process();
  bool IsDone() const { return _done; }
  // The goal node once it was taken from the open list; null otherwise.
  const PlannerNode *GetGoal() const { return _goal; }
  const PlannerNode *GetExpanding() const { return _expanding; }
  const PlannerNodeSet &Nodes() const { return _nodes; }
  const PlannerOpenList &Open() const { return _open; }
  const PlannerCostContext &Context() const { return _context; }

private:
  // The next neighbour's key; false when the node has none left. Squares
  // off the map are skipped.
  bool NextNeighbour(PlannerNodeKey &key);
  // The neighbour at the iterator's position, which need not exist or lie
  // on the map.
  bool NeighbourAt(int index, PlannerNodeKey &key) const;
  void StartNeighbours(const PlannerNode &node);

  PlannerCostContext _context;
  bool _done = false;
  PlannerNode *_goal = nullptr;
  PlannerNodeKey _start, _goalKey;
  PlannerNodeSet _nodes;
  PlannerOpenList _open;
  int64_t _sliceStart = 0;
  float _timeLimit;
  PlannerNode *_expanding = nullptr;
  PlannerNeighbours _neighbours;
};

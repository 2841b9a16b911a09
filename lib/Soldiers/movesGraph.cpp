// The moves graph: the edge operations, the edges read from a moves class
// and the path search over them.
#include <climits>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Soldiers/movesType.hpp"

namespace {

constexpr int MaxStoredCost = 32767;
constexpr int MinStoredCost = -32768;
// Moves whose cost reaches this were never reached: the search ends there.
constexpr int UnreachedCost = 134217727;

const char *GraphText(const RStringB &text) { return text.Data() ? text.Data() : ""; }
const char *GraphText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Reports an array whose item count is not a multiple of the group size.
void CheckItemCount(const ParamEntryPtr &cls, const char *name, const ParamEntryPtr &array, int group) {
  const int count = array->GetSize();
  if (count % group != 0)
    LogReportLine("%s: item count not multiple of %d (is %d)", GraphText(cls ? cls->GetContext(name) : RString(name)), group, count);
}

// Search work arrays: no heap allocation for graphs of up to 1024 moves.
using SearchArray = AutoArray<int, MemAllocLocal<int, 1024>>;

// A binary min-heap of move indices ordered by the cost array. Each move is
// in it at most once; its position is tracked, which finds the same element
// a scan of the heap array would.
class MoveHeap {
public:
  MoveHeap(const SearchArray &cost, SearchArray &position, SearchArray &items)
      : _cost(cost), _position(position), _items(items) {}

  bool Empty() const { return _items.Size() == 0; }
  // Appends and sifts up (only the from move, cost 0, rises).
  void Push(int move) {
    _position[move] = _items.Size();
    _items.Add(move);
    Decreased(move);
  }
  // Swaps the root with the last element, drops it and sifts the new root
  // down, taking the right child only when strictly cheaper than the left
  // and stopping when the child is not cheaper.
  int PopMin() {
    const int top = _items[0];
    const int last = _items.Size() - 1;
    Place(0, _items[last]);
    _items.Resize(last);
    _position[top] = -1;
    const int n = _items.Size();
    int at = 0;
    while (at < n) {
      const int left = 2 * at + 1;
      if (left >= n) break;
      int child = left;
      if (left + 1 < n && _cost[_items[left + 1]] < _cost[_items[left]]) child = left + 1;
      if (!(_cost[_items[child]] < _cost[_items[at]])) break;
      Swap(at, child);
      at = child;
    }
    return top;
  }
  // A move whose cost decreased sifts up while strictly cheaper than its
  // parent; a move not in the heap is left alone.
  void Decreased(int move) {
    int at = _position[move];
    if (at < 0) return;
    while (at > 0) {
      const int parent = (at - 1) / 2;
      if (!(_cost[_items[at]] < _cost[_items[parent]])) break;
      Swap(at, parent);
      at = parent;
    }
  }

private:
  void Place(int at, int move) {
    _items[at] = move;
    _position[move] = at;
  }
  void Swap(int a, int b) {
    const int moveA = _items[a];
    Place(a, _items[b]);
    Place(b, moveA);
  }
  const SearchArray &_cost;
  SearchArray &_position;
  SearchArray &_items;
};

} // namespace

const MotionEdge &EmptyMotionEdge() {
  static const MotionEdge empty;
  return empty;
}

void MotionPathItem::ReleaseContext(bool cancel) {
  if (!context) return;
  if (cancel) context->OnCanceled();
  context.Free();
}

// ---- edges -------------------------------------------------------------------------------

void MotionType::AddEdge(int from, int to, MotionEdgeKind kind, float cost) {
  if (from < 0 || from >= _edges.Size() || to < 0 || to > MaxEdgeTarget) return;
  const double scaled = std::round(double(cost * 1000.0f));
  int stored = 0;
  if (scaled > MaxStoredCost) {
    char line[512];
    CrtFormat(line, sizeof line, "Cost for edge %s,%s is too high (%g>%g)", GraphText(GetMoveName(from)),
              GraphText(GetMoveName(to)), double(cost), MaxStoredCost / 1000.0);
    LogReportLine("%s", line);
    stored = MaxStoredCost;
  } else if (scaled < MinStoredCost) {
    stored = MinStoredCost;
  } else if (scaled == scaled) {
    stored = static_cast<int>(scaled);
  }
  AutoArray<MotionEdge> &edges = _edges[from];
  for (MotionEdge &edge : edges)
    if (edge.target == to) {
      edge.cost = static_cast<int16_t>(stored);
      edge.kind = kind;
      return;
    }
  MotionEdge edge;
  edge.target = static_cast<int16_t>(to);
  edge.cost = static_cast<int16_t>(stored);
  edge.kind = kind;
  edges.Add(edge);
}

void MotionType::RemoveEdge(int from, int to) {
  if (from < 0 || from >= _edges.Size()) return;
  AutoArray<MotionEdge> &edges = _edges[from];
  for (int i = 0; i < edges.Size(); ++i)
    if (edges[i].target == to) {
      edges.Delete(i);
      return;
    }
}

const MotionEdge &MotionType::FindEdge(int from, int to) const {
  if (from < 0 || from >= _edges.Size()) return EmptyMotionEdge();
  for (const MotionEdge &edge : _edges[from])
    if (edge.target == to) return edge;
  return EmptyMotionEdge();
}

int MotionType::GetEdgeCost(int from, int to) const {
  const int cost = FindEdge(from, to).cost;
  return cost < 0 ? INT_MAX : cost;
}

// ---- loading -----------------------------------------------------------------------------

void MotionType::LoadEdges(const ParamEntryPtr &cls, const std::vector<ParamEntryPtr> &moveClasses) {
  // Interpolation groups: every listed move to every other, both ways.
  ParamEntryPtr groups = cls >> "Interpolations";
  for (int g = 0; g < groups->GetEntryCount(); ++g) {
    ParamEntryPtr group = groups->GetEntry(g);
    if (!group || !group->IsArray() || group->GetSize() < 1) continue;
    const float cost = (*group)[0].GetFloat();
    std::vector<int> moves;
    for (int i = 1; i < group->GetSize(); ++i) moves.push_back(FindMove(GraphText((*group)[i].GetValueInterned())));
    for (size_t a = 0; a < moves.size(); ++a)
      for (size_t b = 0; b < moves.size(); ++b)
        if (a != b && moves[a] >= 0 && moves[b] >= 0) AddEdge(moves[b], moves[a], EdgeInterpolated, cost);
  }
  LoadTransitions(cls, "transitionsInterpolated", EdgeInterpolated, "Bad ipol transition from %s to %s");
  LoadTransitions(cls, "transitionsSimple", EdgeSimple, "Bad simple transition from %s to %s");
  for (int i = 0; i < NMoves(); ++i) LoadMovePairs(i, moveClasses[size_t(i)]);
  for (int e = 0; e < NMoves(); ++e) {
    RString name = (moveClasses[size_t(e)] >> "connectAs")->GetValue();
    if (name.GetLength() == 0) continue;
    const int f = FindMove(GraphText(name));
    if (f >= 0) CopyConnections(e, f);
  }
  ParamEntryPtr disabled = cls >> "transitionsDisabled";
  CheckItemCount(cls, "transitionsDisabled", disabled, 2);
  for (int i = 0; i + 2 <= disabled->GetSize(); i += 2) {
    RStringB fromName = (*disabled)[i].GetValueInterned();
    RStringB toName = (*disabled)[i + 1].GetValueInterned();
    const int from = FindMove(GraphText(fromName));
    const int to = FindMove(GraphText(toName));
    if (from < 0 || to < 0) LogReportLine("Bad disabled transition from %s to %s", GraphText(fromName), GraphText(toName));
    else RemoveEdge(from, to);
  }
}

void MotionType::LoadTransitions(const ParamEntryPtr &cls, const char *name, MotionEdgeKind kind,
                                 const char *badMessage) {
  ParamEntryPtr array = cls >> name;
  CheckItemCount(cls, name, array, 3);
  for (int i = 0; i + 3 <= array->GetSize(); i += 3) {
    RStringB fromName = (*array)[i].GetValueInterned();
    RStringB toName = (*array)[i + 1].GetValueInterned();
    const int from = FindMove(GraphText(fromName));
    const int to = FindMove(GraphText(toName));
    if (from < 0 || to < 0) {
      LogReportLine(badMessage, GraphText(fromName), GraphText(toName));
      continue;
    }
    AddEdge(from, to, kind, (*array)[i + 2].GetFloat());
  }
}

void MotionType::LoadMovePairs(int move, const ParamEntryPtr &moveClass) {
  struct PairArray {
    const char *name;
    MotionEdgeKind kind;
    bool outgoing;
    bool incoming;
  };
  static const PairArray arrays[] = {
      {"connectFrom", EdgeSimple, false, true},       {"connectTo", EdgeSimple, true, false},
      {"interpolateWith", EdgeInterpolated, true, true}, {"interpolateTo", EdgeInterpolated, true, false},
      {"interpolateFrom", EdgeInterpolated, false, true}};
  for (const PairArray &kind : arrays) {
    ParamEntryPtr array = moveClass >> kind.name;
    CheckItemCount(moveClass, kind.name, array, 2);
    const RString context = moveClass ? moveClass->GetContext(kind.name) : RString(kind.name);
    for (int i = 0; i + 2 <= array->GetSize(); i += 2) {
      RStringB name = (*array)[i].GetValueInterned();
      const int other = FindMove(GraphText(name));
      if (other < 0) {
        LogReportLine("  %s: Bad move %s", GraphText(context), GraphText(name));
        continue;
      }
      const float cost = (*array)[i + 1].GetFloat();
      if (kind.outgoing) AddEdge(move, other, kind.kind, cost);
      if (kind.incoming) AddEdge(other, move, kind.kind, cost);
    }
  }
}

// Move e takes over f's connections where it has none of its own.
void MotionType::CopyConnections(int e, int f) {
  for (int j = 0; j < NMoves(); ++j) {
    const MotionEdge &edge = FindEdge(f, j);
    if (edge.kind != EdgeNone && FindEdge(e, j).kind == EdgeNone)
      AddEdge(e, j, MotionEdgeKind(edge.kind), float(edge.cost) / 1000.0f);
  }
  for (int k = 0; k < NMoves(); ++k) {
    const MotionEdge &edge = FindEdge(k, f);
    if (edge.kind != EdgeNone && FindEdge(k, e).kind == EdgeNone)
      AddEdge(k, e, MotionEdgeKind(edge.kind), float(edge.cost) / 1000.0f);
  }
}

// ---- path search -------------------------------------------------------------------------

bool MotionType::FindPath(MotionPath &path, int from, int to, ActionContextBase *context) const {
  PROFILE_SCOPE(mtFPa, "other");
  if (from == to) {
    path.Resize(0);
    return true;
  }
  if (FindEdge(from, to).kind != EdgeNone) {
    path.Resize(0);
    path.Add(MotionPathItem(to, context));
    return true;
  }
  path.Resize(0);
  const int n = NMoves();
  if (!IsMove(from) || !IsMove(to)) return false;

  SearchArray cost, predecessor, position, items;
  cost.Resize(n);
  predecessor.Resize(n);
  position.Resize(n);
  items.Realloc(n);
  for (int i = 0; i < n; ++i) {
    cost[i] = INT_MAX;
    predecessor[i] = -1;
    position[i] = -1;
  }
  cost[from] = 0;
  MoveHeap heap(cost, position, items);
  for (int i = 0; i < n; ++i)
    if (_edges[i].Size() > 0) heap.Push(i);

  while (cost[to] == INT_MAX && !heap.Empty()) {
    const int move = heap.PopMin();
    const int base = cost[move];
    if (base >= UnreachedCost) break;
    for (const MotionEdge &edge : _edges[move]) {
      const int target = edge.target;
      // Targets beyond the moves can only come from a damaged graph.
      if (target < 0 || target >= n) continue;
      const int candidate = base + edge.cost;
      if (candidate < cost[target]) {
        cost[target] = candidate;
        predecessor[target] = move;
        heap.Decreased(target);
      }
    }
  }
  if (predecessor[to] < 0) return false;

  // Built backwards. Negative costs can make two moves each other's
  // predecessor; a chain longer than the moves never reaches from.
  path.Add(MotionPathItem(to, context));
  int steps = 0;
  for (int at = predecessor[to]; at != from; at = predecessor[at]) {
    if (at < 0 || ++steps > n) {
      path.Resize(0);
      return false;
    }
    path.Insert(0, MotionPathItem(at, nullptr));
  }
  return true;
}

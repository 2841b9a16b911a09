#pragma once
// The nodes of the operative map's time-sliced searches: the node key
// ASOField (a field cell, a house path point or a road point), the search
// node, the node store ASOClosedList that owns every node a search made and
// finds it by key, and the open list ASOOpenList, a binary min-heap on f of
// the nodes still to expand.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Paths/cover.hpp"
#include "lib/Paths/path.hpp"

// Source positions of the store's check and assertion lines.
namespace OperNodesSource {
constexpr const char *File = "lib/AI/operMapNodes";
// The lines are not known; these are the file's own.
constexpr int FieldTypeLine = 0;
constexpr const char *FieldTypeMessage = "Unexpected field type";
constexpr int NodeLine = 0;
constexpr const char *NodeExpression = "node";
constexpr int AbsentLine = 0;
constexpr const char *AbsentExpression = "!closed.Get(key)";
} // namespace OperNodesSource

// A place of the operative map and how a search reached it. Two keys are
// the same node when their kinds and both indices are equal; heading, turn
// and the auxiliary cost do not count.
struct ASOField {
  // The auxiliary cost's "not set": a quiet NaN told by its bits.
  static constexpr uint32_t AuxNotSet = 0x7FC87F88u;

  // Cell x, house index in the map's house list, or road index in its road
  // list; cell z or path point index.
  int16_t _first = 0;
  int16_t _second = 0;
  // For a cell, the direction of the last move in 1/256 turns.
  uint8_t _heading = 0;
  // Set by the neighbour iterator; 0 from every constructor.
  uint8_t _turn = 0;
  // A NodeType.
  uint8_t _kind = NTError;
  // The second cost accumulated along the path.
  float _aux;

  // The empty key: kind NTError, indices 0.
  ASOField() { ClearAux(); }
  // A cell (kind NTGrid).
  ASOField(int x, int z, int heading) : ASOField(NTGrid, x, z, heading) {}
  // A house path point (kind NTHouse), heading 0.
  ASOField(int building, int point) : ASOField(NTHouse, building, point, 0) {}
  ASOField(NodeType kind, int first, int second, int heading)
      : _first(int16_t(first)), _second(int16_t(second)), _heading(uint8_t(heading)), _kind(uint8_t(kind)) {
    ClearAux();
  }

  NodeType Kind() const { return NodeType(_kind); }
  // Both indices as one value, the first in the low half; composed, never
  // read through the memory layout.
  uint32_t IndexPair() const { return uint32_t(uint16_t(_first)) | uint32_t(uint16_t(_second)) << 16; }
  // The value the store's hash takes modulo its table size.
  uint64_t HashValue() const { return uint64_t(_kind) << 32 | IndexPair(); }
  bool operator==(const ASOField &other) const { return _kind == other._kind && IndexPair() == other.IndexPair(); }
  bool operator!=(const ASOField &other) const { return !(*this == other); }

  // The indices by kind; the wrong kind reports "Unexpected field type" and
  // gives -1.
  int GetX() const;
  int GetZ() const;
  int GetBuilding() const;
  int GetBuildingPoint() const;
  int GetRoad() const;
  int GetRoadPoint() const;

  bool IsAuxSet() const;
  void ClearAux();
  uint32_t AuxBits() const;
};

// A search node: one heap block that never moves while the store holds it.
struct ASONode {
  ASOField _key;
  // The node it was reached from; null for the start.
  ASONode *_parent = nullptr;
  // Cost from the start, and g plus the estimate to the goal.
  float _g = 0;
  float _f = 0;
  // 0 while in the open list, -1 once taken out and expanded.
  int32_t _open = 0;
};

// Owns the nodes of a search: an open-addressing table of node pointers
// with linear probing and load factor 0.5 that grows through the prime
// table sizes. Single nodes are never removed.
class ASOClosedList {
public:
  static constexpr float LoadFactor = 0.5f;

  ASOClosedList() = default;
  ASOClosedList(const ASOClosedList &) = delete;
  ASOClosedList &operator=(const ASOClosedList &) = delete;
  virtual ~ASOClosedList();

  // A new node (open 0) inserted into the store; null after a failed
  // allocation, reported as the assertion "node".
  ASONode *CreateNode(const ASOField &key, ASONode *parent, float g, float f);
  // The stored node of the key (kind and index pair), or null.
  ASONode *Get(int kind, uint32_t pair) const;
  ASONode *Get(const ASOField &key) const { return Get(key._kind, key.IndexPair()); }
  // Adds the node, or puts it in place of the node with an equal key and
  // frees that one (true). A caller must not replace a node that the open
  // list or another node's parent still points to.
  bool Insert(ASONode *node);
  // Each stored node once in slot order: start with cursor 0; null, with
  // the cursor at -1, after the last.
  ASONode *Iterate(int &cursor) const;
  // Frees every node; the table keeps its size.
  void Clear();
  // Makes the table hold n items: nothing below the item count.
  void Rehash(int n);

  int Count() const { return _count; }
  int TableSize() const { return _size; }
  int Limit() const { return _limit; }

protected:
  // The node blocks; a store that tests its failures replaces them.
  virtual ASONode *AllocateNode();
  virtual void FreeNode(ASONode *node);

private:
  // The first slot at or after the key's hash that is empty or holds an
  // equal key.
  int Probe(const ASOField &key) const;

  // HashValue() % _size without a 64-bit division: the pair by a
  // multiply with the size's reciprocal, plus (kind << 32) % size kept per
  // kind.
  uint32_t Slot(const ASOField &key) const;

  int _count = 0;
  int _size = 0;
  int _deleted = 0;
  float _loadFactor = LoadFactor;
  int _limit = 0;
  ASONode **_slots = nullptr;
  uint64_t _reciprocal = 0;
  uint32_t _kindOffsets[NNodeTypes] = {};
};

// The nodes still to expand, a binary min-heap on f: the children of i are
// 2i + 1 and 2i + 2. Equal f values come out in the order the sift rules
// give, not in push order. The list does not own its nodes.
class ASOOpenList {
public:
  // Appends the node and sifts it up past parents of strictly greater f.
  void Add(ASONode *node);
  // Takes out the node of smallest f; false when empty.
  bool RemoveFirst();
  // The node of smallest f; null when empty.
  ASONode *First() const { return _heap.Size() > 0 ? _heap[0] : nullptr; }
  // Sifts up a node whose f decreased, found by a linear scan; a node not
  // in the list is ignored.
  void Update(ASONode *node);
  // Empties the list and frees its array; the nodes stay.
  void Clear() { _heap.Clear(); }
  int Size() const { return _heap.Size(); }
  ASONode *operator[](int i) const { return _heap[i]; }

private:
  void SiftUp(int position, ASONode *node);
  AutoArray<ASONode *> _heap;
};

class OperMap;

// Maps a road or house key to the global cell of its world position; the
// operative map answers it from its road and house lists.
class IASOKeyCells {
public:
  virtual ~IASOKeyCells() = default;
  // False when the key names nothing the map holds.
  virtual bool CellOfKey(const ASOField &key, int &x, int &z) const = 0;
};

// What a search step is given: the operative map (opaque here), whether
// road and house neighbours are enabled, and the map's key cells.
struct ASOContext {
  const OperMap *_map = nullptr;
  bool _roads = true;
  bool _houses = false;
  const IASOKeyCells *_cells = nullptr;
};

// The global cell of a key: a cell's own indices, a road or house point's
// from the context (its indices when the context maps nothing).
void ASOKeyCell(const ASOField &key, const ASOContext &context, int &x, int &z);
// The squared distance in cells between the places of two nodes.
float ASONodeDistance2(const ASONode &a, const ASONode &b, const ASOContext &context);

// A cover point a cover search found and the node it was found from.
struct ASOCoverCandidate {
  OperCoverPoint _cover;
  ASONode *_node = nullptr;
};

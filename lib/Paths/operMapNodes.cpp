/*
 * Does the bookkeeping of a best-first search: a store that owns the nodes and finds them by key,
 * and a heap that borrows pointers to them. Look a key up with Get before CreateNode, since
 * inserting an equal key frees the old node, which the heap or a child may still point to.
 * Clearing the store frees the nodes under the heap, so the heap has to be cleared with it.
 */
#include "lib/Paths/operMapNodes.hpp"

#include <bit>
#include <new>

#include "Es/Containers/hashMap.hpp"
#include "Es/Framework/appFrame.hpp"

// ---- keys ----

namespace {
int ASOWrongKind() {
  FailedCheck(OperNodesSource::File, OperNodesSource::FieldTypeLine, OperNodesSource::FieldTypeMessage);
  return -1;
}
bool ASOIsRoad(uint8_t kind) { return kind == NTRoad || kind == NTBridge; }
} // namespace

int ASOField::GetX() const { return _kind == NTGrid ? _first : ASOWrongKind(); }
int ASOField::GetZ() const { return _kind == NTGrid ? _second : ASOWrongKind(); }
int ASOField::GetBuilding() const { return _kind == NTHouse ? _first : ASOWrongKind(); }
int ASOField::GetBuildingPoint() const { return _kind == NTHouse ? _second : ASOWrongKind(); }
int ASOField::GetRoad() const { return ASOIsRoad(_kind) ? _first : ASOWrongKind(); }
int ASOField::GetRoadPoint() const { return ASOIsRoad(_kind) ? _second : ASOWrongKind(); }

// A NaN is unequal even to itself, so the test compares bits.
bool ASOField::IsAuxSet() const { return AuxBits() != AuxNotSet; }
void ASOField::ClearAux() { _aux = std::bit_cast<float>(AuxNotSet); }
uint32_t ASOField::AuxBits() const { return std::bit_cast<uint32_t>(_aux); }

// ---- node store ----

ASOClosedList::~ASOClosedList() {
  // Virtual calls made from this destructor reach the FreeNode of this class, not an override, so
  // a derived store with its own node blocks must call Clear in its own destructor.
  Clear();
  delete[] _slots;
}

ASONode *ASOClosedList::AllocateNode() { return new (std::nothrow) ASONode; }
void ASOClosedList::FreeNode(ASONode *node) { delete node; }

ASONode *ASOClosedList::CreateNode(const ASOField &key, ASONode *parent, float g, float f) {
  ASONode *node = AllocateNode();
  if (!node) {
    FailedAssertion(OperNodesSource::File, OperNodesSource::NodeLine, OperNodesSource::NodeExpression);
    return nullptr;
  }
  node->_key = key;
  node->_parent = parent;
  node->_g = g;
  node->_f = f;
  node->_open = 0;
  Insert(node);
  return node;
}

uint32_t ASOClosedList::Slot(const ASOField &key) const {
  if (key._kind >= NNodeTypes) return uint32_t(key.HashValue() % uint64_t(_size));
  // Exact for every 32-bit value and size (the multiply keeps the
  // fraction of pair / size in 64 bits).
  const uint64_t fraction = _reciprocal * key.IndexPair();
  // With size 5 and pair 7 the fraction is about 2/5 of 2^64, and times 5 its upper half is 2. A
  // kind of value 1 adds 2^32 % 5 = 1, giving slot 3, the same as (2^32 + 7) % 5.
  uint32_t slot = uint32_t((static_cast<unsigned __int128>(fraction) * uint32_t(_size)) >> 64);
  slot += _kindOffsets[key._kind];
  return slot >= uint32_t(_size) ? slot - uint32_t(_size) : slot;
}

int ASOClosedList::Probe(const ASOField &key) const {
  int slot = int(Slot(key));
  for (;;) {
    const ASONode *node = _slots[slot];
    if (!node || node->_key == key) return slot;
    if (++slot == _size) slot = 0;
  }
}

ASONode *ASOClosedList::Get(int kind, uint32_t pair) const {
  if (_size == 0) return nullptr;
  ASOField key(NodeType(kind), int16_t(pair & 0xFFFF), int16_t(pair >> 16), 0);
  return _slots[Probe(key)];
}

bool ASOClosedList::Insert(ASONode *node) {
  if (_size == 0) Rehash(2);
  int slot = Probe(node->_key);
  if (ASONode *old = _slots[slot]) {
    _slots[slot] = node;
    FreeNode(old);
    return true;
  }
  // Growing here keeps empty slots in the table, and an empty slot is what ends Probe for an
  // absent key. The slot is looked up again because it depends on the table size.
  if (_count + 1 >= _limit) {
    Rehash(_count + 1);
    slot = Probe(node->_key);
  }
  _slots[slot] = node;
  ++_count;
  return false;
}

void ASOClosedList::Rehash(int n) {
  if (n < _count) return;
  const int size = int(NextHashTableSize(uint32_t(float(n) / _loadFactor + 1.0f)));
  ASONode **old = _slots;
  const int oldSize = _size;
  _slots = new ASONode *[size]();
  _size = size;
  _reciprocal = UINT64_MAX / uint64_t(size) + 1;
  for (int kind = 0; kind < NNodeTypes; ++kind) _kindOffsets[kind] = uint32_t((uint64_t(kind) << 32) % uint64_t(size));
  // Pointers move but nodes stay put, so parent links and heap entries remain valid. Size,
  // reciprocal and kind offsets must be set before this loop, as Slot uses them.
  for (int i = 0; i < oldSize; ++i)
    if (ASONode *node = old[i]) _slots[Probe(node->_key)] = node;
  delete[] old;
  _limit = int(_loadFactor * float(size)) + 1;
}

ASONode *ASOClosedList::Iterate(int &cursor) const {
  for (int slot = cursor < 0 ? _size : cursor; slot < _size; ++slot) {
    if (ASONode *node = _slots[slot]) {
      cursor = slot + 1;
      return node;
    }
  }
  cursor = -1;
  return nullptr;
}

void ASOClosedList::Clear() {
  for (int i = 0; i < _size; ++i) {
    if (ASONode *node = _slots[i]) FreeNode(node);
    _slots[i] = nullptr;
  }
  _count = 0;
  _deleted = 0;
}

// ---- open list ----

void ASOOpenList::SiftUp(int position, ASONode *node) {
  while (position > 0) {
    const int parent = (position - 1) / 2;
    if (!(_heap[parent]->_f > node->_f)) break;
    _heap[position] = _heap[parent];
    position = parent;
  }
  _heap[position] = node;
}

void ASOOpenList::Add(ASONode *node) {
  const int position = _heap.Add(node);
  SiftUp(position, node);
}

bool ASOOpenList::RemoveFirst() {
  const int n = _heap.Size();
  if (n == 0) return false;
  ASONode *moving = _heap[n - 1];
  _heap.Delete(n - 1);
  const int size = n - 1;
  if (size == 0) return true;
  int position = 0;
  for (;;) {
    int child = 2 * position + 1;
    if (child >= size) break;
    // Picks the smaller child, the left one on a tie. For f values 1, 3, 2, 5 the 5 is taken from
    // the end, 2 rises to the root and 5 lands in its place: 2, 3, 5.
    if (child + 1 < size && _heap[child]->_f > _heap[child + 1]->_f) ++child;
    if (!(moving->_f > _heap[child]->_f)) break;
    _heap[position] = _heap[child];
    position = child;
  }
  _heap[position] = moving;
  return true;
}

void ASOOpenList::Update(ASONode *node) {
  for (int i = 0; i < _heap.Size(); ++i) {
    if (_heap[i] == node) {
      // Sifting goes upwards only, so f must already be lowered when Update is called; a raised f
      // would leave the node too high.
      SiftUp(i, node);
      return;
    }
  }
}

// ---- distances ----

void ASOKeyCell(const ASOField &key, const ASOContext &context, int &x, int &z) {
  x = key._first;
  z = key._second;
  if (key._kind == NTGrid || !context._cells) return;
  int cx, cz;
  // When the lookup fails, the key's raw indices stand and the values it wrote are dropped: house
  // point (3, 7) of a building that is gone counts as cell (3, 7).
  if (context._cells->CellOfKey(key, cx, cz)) x = cx, z = cz;
}

float ASONodeDistance2(const ASONode &a, const ASONode &b, const ASOContext &context) {
  int ax, az, bx, bz;
  ASOKeyCell(a._key, context, ax, az);
  ASOKeyCell(b._key, context, bx, bz);
  const float dx = float(ax - bx), dz = float(az - bz);
  return dx * dx + dz * dz;
}

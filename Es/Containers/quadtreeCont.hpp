#pragma once
// QuadTreeCont: a grid of per-square values (land squares of a world) that
// stores large uniform regions once. The grid is a tree of nodes of 4 x 4
// slots; a slot either holds the value of its whole block (a leaf) or points
// to a node that subdivides the block. A grid that is uniform is one leaf
// (the root) and no node.
//
// Leaf slots of 8-, 16- and 32-bit cells are 4 bytes and pack several cells:
// a 32-bit grid holds 1 cell per slot, a 16-bit grid 2 (x even in the low
// half), an 8-bit grid 4 (byte (x and 1) + 2 x (z and 1)). A leaf repeats its
// pattern over its whole block. Cells wider than 4 bytes (pointers) take a
// slot each; such grids have no file form.
//
// Depth: bits(n) is 0 for n <= 1, else the number of binary digits of n - 1.
// A 32-bit grid of width x height has L = max((bits(w)+1)/2, (bits(h)+1)/2)
// node levels and covers 4^L x 4^L cells; a 16-bit grid L = max((bits(h)+1)/2,
// bits(w)/2) and covers 2 x 4^L by 4^L; an 8-bit grid L = max(bits(h)/2,
// bits(w)/2) and covers 2 x 4^L by 2 x 4^L. Those covered sizes are the
// padded sizes.
//
// Quad-tree order (iteration, and everything the world file stores per
// square in order): the padded grid is split into 4 x 4 blocks recursively;
// at every level the 16 blocks, and at the lowest level the squares, are
// taken row by row, x first.
//
// Nodes live in one pool owned by the grid and point to their children by a
// 32-bit reference (the child's byte offset in the pool, so a lookup adds
// instead of multiplying), so a node of 4-byte slots takes 68 bytes and the
// nodes of a grid lie together in memory; freed nodes are reused, and Clear,
// Init and Dim give the pool back.
//
// The file form (SerializeBin, defined with the binary stream in
// El/QStream/quadtreeFile.cpp): one flag byte; when 0 the 4-byte root leaf;
// when 1 the root node: a 16-bit child mask, then for each slot either the
// child node (depth first) or the 4-byte leaf. Width and height are not
// stored: the caller calls Dim before the transfer.
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class SerializeBinStream;

namespace QuadTreeDetail {
// 0 for n <= 1, else the number of binary digits of n - 1.
int BitsOf(int n);
// The report line of a Set outside the padded size ("x" or "y").
void ReportOutOfRange(const char *axis, int value, int size);
} // namespace QuadTreeDetail

template <class Type>
class QuadTreeCont {
  static_assert(std::is_trivially_copyable_v<Type> && std::is_trivially_default_constructible_v<Type>);

public:
  // Cells of 1, 2 or 4 bytes share 4-byte slots; wider cells take one each.
  static constexpr bool Packed = sizeof(Type) <= 4;
  static_assert(!Packed || sizeof(Type) == 1 || sizeof(Type) == 2 || sizeof(Type) == 4);
  using Slot = std::conditional_t<Packed, uint32_t, Type>;
  // How many low bits of x and z choose the cell inside a slot.
  static constexpr int XPackShift = sizeof(Type) <= 2 ? 1 : 0;
  static constexpr int ZPackShift = sizeof(Type) == 1 ? 1 : 0;

  // A 1 x 1 grid holding Type{}.
  QuadTreeCont() { Dim(1, 1, Type{}); }
  QuadTreeCont(int width, int height, Type fill) { Dim(width, height, fill); }
  QuadTreeCont(const QuadTreeCont &) = default;
  QuadTreeCont &operator=(const QuadTreeCont &) = default;
  // The source is left an empty 1 x 1 grid.
  QuadTreeCont(QuadTreeCont &&src) noexcept : _nodes(std::move(src._nodes)) {
    CopyState(src);
    src.TakeAway();
  }
  QuadTreeCont &operator=(QuadTreeCont &&src) noexcept {
    if (this != &src) {
      _nodes = std::move(src._nodes);
      CopyState(src);
      src.TakeAway();
    }
    return *this;
  }

  // Sizes the grid to width x height (padded as above); every cell and the
  // default (the value outside the grid) become fill.
  void Dim(int width, int height, Type fill) {
    FreeNodes();
    _width = width;
    _height = height;
    int bw = QuadTreeDetail::BitsOf(width);
    int bh = QuadTreeDetail::BitsOf(height);
    int levels;
    if constexpr (sizeof(Type) == 1) levels = Max(bh / 2, bw / 2);
    else if constexpr (sizeof(Type) == 2) levels = Max((bh + 1) / 2, bw / 2);
    else levels = Max((bw + 1) / 2, (bh + 1) / 2);
    // Padded sizes stay within 32-bit coordinates (2^29 cells a side).
    _levels = levels < MaxLevels ? levels : MaxLevels;
    _logX = 2 * _levels + XPackShift;
    _logZ = 2 * _levels + ZPackShift;
    _paddedX = 1 << _logX;
    _paddedZ = 1 << _logZ;
    Init(fill);
  }
  // The default becomes value; every node is freed and the grid is uniform.
  void Init(Type value) {
    FreeNodes();
    _default = value;
    _root.value = Repeat(value);
  }
  // Frees every node; the grid becomes uniform with the default value.
  void Clear() {
    FreeNodes();
    _root.value = Repeat(_default);
  }

  // The cell; the default outside the padded size.
  Type Get(int x, int z) const {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(_paddedX) ||
        static_cast<uint32_t>(z) >= static_cast<uint32_t>(_paddedZ))
      return _default;
    if (!_tree) return Cell(_root.value, x, z);
    // Coordinates pre-shifted so that every level reads their top two bits.
    uint32_t sx = static_cast<uint32_t>(x >> XPackShift) << (32 - 2 * _levels);
    uint32_t sz = static_cast<uint32_t>(z >> ZPackShift) << (32 - 2 * _levels);
    // A reference is the node's byte offset: one addition per level.
    const char *pool = reinterpret_cast<const char *>(_nodes.data());
    const Node *node = std::launder(reinterpret_cast<const Node *>(pool + _root.child));
    for (;;) {
      int i = static_cast<int>((sx >> 30) + 4 * (sz >> 30));
      if (!((node->childMask >> i) & 1)) return Cell(node->slots[i].value, x, z);
      node = std::launder(reinterpret_cast<const Node *>(pool + node->slots[i].child));
      sx <<= 2;
      sz <<= 2;
    }
  }
  Type operator()(int x, int z) const { return Get(x, z); }

  // Stores the cell, splitting leaves on the way down and merging nodes that
  // become uniform on the way back. Outside the padded size: a report line
  // and nothing changes.
  void Set(int x, int z, Type value) {
    if (x < 0 || x >= _paddedX) {
      QuadTreeDetail::ReportOutOfRange("x", x, _paddedX);
      return;
    }
    if (z < 0 || z >= _paddedZ) {
      QuadTreeDetail::ReportOutOfRange("y", z, _paddedZ);
      return;
    }
    if (_levels == 0) {
      // One slot covers the whole grid: it is the root leaf.
      _root.value = WithCell(_root.value, x, z, value);
      return;
    }
    if (!_tree) {
      if (SlotEqual(WithCell(_root.value, x, z, value), _root.value)) return;
      _root.child = NewNode(_root.value);
      _tree = true;
    }
    uint32_t path[MaxLevels];
    int index[MaxLevels];
    uint32_t sx = static_cast<uint32_t>(x >> XPackShift) << (32 - 2 * _levels);
    uint32_t sz = static_cast<uint32_t>(z >> ZPackShift) << (32 - 2 * _levels);
    uint32_t node = _root.child;
    for (int level = 0;; ++level) {
      int i = static_cast<int>((sx >> 30) + 4 * (sz >> 30));
      path[level] = node;
      index[level] = i;
      if (level == _levels - 1) {
        Slot old = At(node).slots[i].value;
        Slot updated = WithCell(old, x, z, value);
        if (SlotEqual(old, updated)) return;
        SetLeaf(At(node), i, updated);
        break;
      }
      if ((At(node).childMask >> i) & 1) {
        node = At(node).slots[i].child;
      } else {
        Slot old = At(node).slots[i].value;
        if (SlotEqual(WithCell(old, x, z, value), old)) return;
        uint32_t child = NewNode(old); // may move the pool
        SetChild(At(node), i, child);
        node = child;
      }
      sx <<= 2;
      sz <<= 2;
    }
    for (int level = _levels - 1; level >= 0 && At(path[level]).differences == 0; --level)
      MergeChild(level == 0 ? NoNode : path[level - 1], level == 0 ? 0 : index[level - 1], path[level]);
  }

  // Advances (x, z) to the next square of the padded grid in quad-tree order;
  // after the last square x and z become the padded width and height.
  void Next(int &x, int &z) const {
    for (int shift = 0; shift < _logX || shift < _logZ; shift += 2) {
      int mx = (1 << Clamp2(_logX - shift)) - 1;
      if (((x >> shift) & mx) < mx) {
        x += 1 << shift;
        return;
      }
      x &= ~(mx << shift);
      int mz = (1 << Clamp2(_logZ - shift)) - 1;
      if (((z >> shift) & mz) < mz) {
        z += 1 << shift;
        return;
      }
      z &= ~(mz << shift);
    }
    x = _paddedX;
    z = _paddedZ;
  }
  // Next, repeated while exactly one of x, z lies outside the real grid;
  // true when (x, z) is a square of the real grid, false at the end of the
  // walk. The walk over the real squares starts at (0, 0).
  bool NextInGrid(int &x, int &z) const {
    do Next(x, z);
    while ((x < _width) != (z < _height));
    return x < _width && z < _height;
  }

  // Adds add to every stored value that is not negative (the empty marker -1
  // stays). The sum wraps as unsigned numbers do.
  void AddToAll(Type add)
    requires(std::is_integral_v<Type> && std::is_signed_v<Type> && sizeof(Type) == 4)
  {
    if (!_tree) {
      _root.value = AddToSlot(_root.value, add);
      return;
    }
    AddToNode(_root.child, add);
    if (At(_root.child).differences == 0) MergeChild(NoNode, 0, _root.child);
  }

  // Writes or reads the file form (see above). Reading frees the nodes and
  // rebuilds the tree through the same slot setters Set uses; a mask bit on
  // the lowest node level, or data that ends early, sets the stream's
  // unsupported-format error, stops reading and leaves the grid uniform with
  // the default value. Defined for 8-, 16- and 32-bit integer cells.
  // Grids of wider cells have no file form.
  void SerializeBin(SerializeBinStream &f);

  Type GetDefault() const { return _default; }
  int GetWidth() const { return _width; }
  int GetHeight() const { return _height; }
  int GetLogSizeX() const { return _logX; }
  int GetLogSizeZ() const { return _logZ; }
  int GetPaddedWidth() const { return _paddedX; }
  int GetPaddedHeight() const { return _paddedZ; }
  // Node levels below the root (0: the root is always one leaf).
  int GetLevels() const { return _levels; }
  // True while the root is a node (the grid is not uniform).
  bool IsTree() const { return _tree; }
  // The nodes this grid holds.
  int NodeCount() const { return _nodeCount; }

private:
  static constexpr int MaxLevels = 14;
  static constexpr uint32_t NoNode = ~0u;
  union SlotOrChild {
    Slot value;
    // The reference of the child node: its byte offset in the pool.
    uint32_t child;
  };
  // The mask first: a lookup reads it and the slot, mostly in one cache line.
  struct Node {
    // Bit i: slot i points to a child node.
    uint16_t childMask = 0;
    // How many of the 15 pairs (i, i + 1) differ (a child, or unequal leaves).
    uint16_t differences = 0;
    SlotOrChild slots[16];
  };
  static constexpr size_t MaxPoolNodes = (size_t(NoNode) - 1) / sizeof(Node);
  // The unsigned integer of a cell's width.
  using Bits =
      std::conditional_t<sizeof(Type) == 1, uint8_t, std::conditional_t<sizeof(Type) == 2, uint16_t, uint32_t>>;

  static int Max(int a, int b) { return a > b ? a : b; }
  static int Clamp2(int n) { return n < 0 ? 0 : n > 2 ? 2 : n; }

  static bool SlotEqual(const Slot &a, const Slot &b) {
    if constexpr (Packed) return a == b;
    else return std::memcmp(&a, &b, sizeof(Slot)) == 0;
  }
  // The slot that holds value in every cell.
  static Slot Repeat(Type value) {
    if constexpr (Packed) {
      uint32_t bits = std::bit_cast<Bits>(value);
      if constexpr (sizeof(Type) == 1) return bits * 0x01010101u;
      else if constexpr (sizeof(Type) == 2) return bits | (bits << 16);
      else return bits;
    } else {
      return value;
    }
  }
  static int CellShift(int x, int z) {
    if constexpr (sizeof(Type) == 1) return 8 * ((x & 1) + 2 * (z & 1));
    else if constexpr (sizeof(Type) == 2) return 16 * (x & 1);
    else return 0;
  }
  static Type Cell(Slot slot, int x, int z) {
    if constexpr (Packed) return std::bit_cast<Type>(static_cast<Bits>(slot >> CellShift(x, z)));
    else return slot;
  }
  static Slot WithCell(Slot slot, int x, int z, Type value) {
    if constexpr (Packed && sizeof(Type) < 4) {
      int shift = CellShift(x, z);
      uint32_t mask = static_cast<uint32_t>(static_cast<Bits>(~Bits(0))) << shift;
      return (slot & ~mask) | (static_cast<uint32_t>(std::bit_cast<Bits>(value)) << shift);
    } else {
      return Repeat(value);
    }
  }

  static int PairDiffers(const Node &node, int i) {
    if ((node.childMask >> i) & 3) return 1;
    return SlotEqual(node.slots[i].value, node.slots[i + 1].value) ? 0 : 1;
  }
  static int PairsAround(const Node &node, int i) {
    return (i > 0 ? PairDiffers(node, i - 1) : 0) + (i < 15 ? PairDiffers(node, i) : 0);
  }
  // The slot setters: every change of a slot goes through them, so the
  // difference count stays right. A child replaced by a leaf must have been
  // freed or moved by the caller.
  static void SetLeaf(Node &node, int i, Slot value) {
    int before = PairsAround(node, i);
    node.childMask = static_cast<uint16_t>(node.childMask & ~(1u << i));
    node.slots[i].value = value;
    node.differences = static_cast<uint16_t>(node.differences + PairsAround(node, i) - before);
  }
  static void SetChild(Node &node, int i, uint32_t child) {
    int before = PairsAround(node, i);
    node.childMask = static_cast<uint16_t>(node.childMask | (1u << i));
    node.slots[i].child = child;
    node.differences = static_cast<uint16_t>(node.differences + PairsAround(node, i) - before);
  }
  // A node of 16 copies of a leaf; its reference. The pool may move.
  uint32_t NewNode(Slot fill) {
    uint32_t ref;
    if (_freeNode != NoNode) {
      ref = _freeNode;
      _freeNode = At(ref).slots[0].child;
    } else {
      // References are 32-bit byte offsets: a pool past them fails as an
      // allocation would.
      if (_nodes.size() >= MaxPoolNodes) throw std::bad_alloc();
      ref = static_cast<uint32_t>(_nodes.size() * sizeof(Node));
      _nodes.emplace_back();
    }
    Node &node = At(ref);
    node.childMask = 0;
    node.differences = 0;
    for (SlotOrChild &slot : node.slots) slot.value = fill;
    ++_nodeCount;
    return ref;
  }
  // The node of a reference (its byte offset in the pool).
  Node &At(uint32_t ref) { return _nodes[ref / sizeof(Node)]; }
  const Node &At(uint32_t ref) const { return _nodes[ref / sizeof(Node)]; }
  // Returns the node and its children to the pool's free list.
  void DeleteNode(uint32_t ref) {
    Node &node = At(ref);
    for (int i = 0; i < 16; ++i)
      if ((node.childMask >> i) & 1) DeleteNode(node.slots[i].child);
    node.childMask = 0;
    node.slots[0].child = _freeNode;
    _freeNode = ref;
    --_nodeCount;
  }
  // Replaces a uniform node by its leaf in the parent (NoNode: the root).
  void MergeChild(uint32_t parent, int i, uint32_t child) {
    Slot value = At(child).slots[0].value;
    DeleteNode(child);
    if (parent != NoNode) {
      SetLeaf(At(parent), i, value);
    } else {
      // The grid is uniform again: the pool goes back as well.
      FreeNodes();
      _root.value = value;
    }
  }
  // Gives the whole pool back.
  void FreeNodes() {
    std::vector<Node>().swap(_nodes);
    _freeNode = NoNode;
    _nodeCount = 0;
    _tree = false;
  }

  static Slot AddToSlot(Slot slot, Type add) {
    int32_t value = static_cast<int32_t>(slot);
    if (value < 0) return slot;
    return slot + static_cast<uint32_t>(add);
  }
  void AddToNode(uint32_t ref, Type add) {
    for (int i = 0; i < 16; ++i) {
      if ((At(ref).childMask >> i) & 1) {
        uint32_t child = At(ref).slots[i].child;
        AddToNode(child, add);
        if (At(child).differences == 0) MergeChild(ref, i, child);
      } else {
        SetLeaf(At(ref), i, AddToSlot(At(ref).slots[i].value, add));
      }
    }
  }

  void CopyState(const QuadTreeCont &src) {
    _default = src._default;
    _root = src._root;
    _tree = src._tree;
    _width = src._width;
    _height = src._height;
    _levels = src._levels;
    _logX = src._logX;
    _logZ = src._logZ;
    _paddedX = src._paddedX;
    _paddedZ = src._paddedZ;
    _freeNode = src._freeNode;
    _nodeCount = src._nodeCount;
  }
  // What a moved-from grid becomes.
  void TakeAway() {
    FreeNodes();
    Dim(1, 1, _default);
  }

  // Used by the file form.
  friend struct QuadTreeFile;

  Type _default{};
  SlotOrChild _root{};
  bool _tree = false;
  int _width = 0;
  int _height = 0;
  int _levels = 0;
  int _logX = 0;
  int _logZ = 0;
  int _paddedX = 1;
  int _paddedZ = 1;
  std::vector<Node> _nodes;
  uint32_t _freeNode = NoNode;
  int _nodeCount = 0;
};

// The file form of QuadTreeCont (Es/Containers/quadtreeCont.hpp) over the
// binary serialization stream: the flag byte, then the root leaf or the root
// node; a node is its 16-bit child mask and, per slot, the child node or the
// 4-byte leaf. Values are little-endian, as they lie in memory here.
//
// The reader knows the depth of the grid from Dim: a child on the lowest
// node level, or data that ends early, fails the read before anything more
// is allocated, so a crafted file can neither nest without end nor leave a
// half-built tree behind.
#include <bit>
#include <cstdint>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/quadtreeCont.hpp"

static_assert(std::endian::native == std::endian::little, "the file form is the in-memory form");

struct QuadTreeFile {
  template <class Type>
  using Grid = QuadTreeCont<Type>;

  static bool ReadExact(SerializeBinStream &f, void *data, int n) {
    return f.GetLoadStream()->Read(data, n) == n;
  }

  template <class Type>
  static void SaveNode(SerializeBinStream &f, const Grid<Type> &grid, uint32_t ref) {
    const auto &node = grid.At(ref);
    uint16_t mask = node.childMask;
    f.Transfer(mask);
    for (int i = 0; i < 16; ++i) {
      if ((mask >> i) & 1) {
        SaveNode(f, grid, node.slots[i].child);
      } else {
        uint32_t value = node.slots[i].value;
        f.Transfer(value);
      }
    }
  }

  // A node of the given level (0: the root), or NoNode when the data is bad
  // (nothing of the node is left in use then). Nodes are taken by reference:
  // every new node may move the pool.
  template <class Type>
  static uint32_t LoadNode(SerializeBinStream &f, Grid<Type> &grid, int level) {
    uint16_t mask = 0;
    if (!ReadExact(f, &mask, sizeof(mask))) return Grid<Type>::NoNode;
    // Slots of the lowest node level hold cells, never nodes.
    if (mask != 0 && level >= grid._levels - 1) return Grid<Type>::NoNode;
    uint32_t node = grid.NewNode(0);
    if (mask == 0) {
      // Sixteen leaves (most nodes of a detailed grid): one read.
      uint32_t values[16];
      if (!ReadExact(f, values, sizeof(values))) {
        grid.DeleteNode(node);
        return Grid<Type>::NoNode;
      }
      for (int i = 0; i < 16; ++i) grid.SetLeaf(grid.At(node), i, values[i]);
      return node;
    }
    for (int i = 0; i < 16; ++i) {
      if ((mask >> i) & 1) {
        uint32_t child = LoadNode(f, grid, level + 1);
        if (child == Grid<Type>::NoNode) {
          grid.DeleteNode(node);
          return Grid<Type>::NoNode;
        }
        // A child of 16 equal leaves merges as Set would merge it.
        grid.SetChild(grid.At(node), i, child);
        if (grid.At(child).differences == 0) grid.MergeChild(node, i, child);
      } else {
        uint32_t value = 0;
        if (!ReadExact(f, &value, sizeof(value))) {
          grid.DeleteNode(node);
          return Grid<Type>::NoNode;
        }
        grid.SetLeaf(grid.At(node), i, value);
      }
    }
    return node;
  }

  template <class Type>
  static void Transfer(SerializeBinStream &f, Grid<Type> &grid) {
    if (f.IsSaving()) {
      uint8_t flag = grid._tree ? 1 : 0;
      f.Transfer(flag);
      if (!grid._tree) {
        uint32_t value = grid._root.value;
        f.Transfer(value);
      } else {
        SaveNode(f, grid, grid._root.child);
      }
      return;
    }
    grid.Clear();
    if (!Load(f, grid)) {
      grid.Clear();
      if (f.GetError() == LSOK) f.SetError(LSUnsupportedFormat);
    }
  }

  template <class Type>
  static bool Load(SerializeBinStream &f, Grid<Type> &grid) {
    uint8_t flag = 0;
    if (!ReadExact(f, &flag, sizeof(flag))) return false;
    if (flag == 0) {
      uint32_t value = 0;
      if (!ReadExact(f, &value, sizeof(value))) return false;
      grid._root.value = value;
      return true;
    }
    // A grid of one slot has no node level.
    if (grid._levels == 0) return false;
    uint32_t root = LoadNode(f, grid, 0);
    if (root == Grid<Type>::NoNode) return false;
    grid._root.child = root;
    grid._tree = true;
    if (grid.At(root).differences == 0) grid.MergeChild(Grid<Type>::NoNode, 0, root);
    return true;
  }
};

template <class Type>
void QuadTreeCont<Type>::SerializeBin(SerializeBinStream &f) {
  static_assert(Packed, "only grids of 8-, 16- and 32-bit cells have a file form");
  QuadTreeFile::Transfer(f, *this);
}

template void QuadTreeCont<int8_t>::SerializeBin(SerializeBinStream &);
template void QuadTreeCont<uint8_t>::SerializeBin(SerializeBinStream &);
template void QuadTreeCont<int16_t>::SerializeBin(SerializeBinStream &);
template void QuadTreeCont<uint16_t>::SerializeBin(SerializeBinStream &);
template void QuadTreeCont<int32_t>::SerializeBin(SerializeBinStream &);
template void QuadTreeCont<uint32_t>::SerializeBin(SerializeBinStream &);

#pragma once
// Merging road pieces into one model level. The landscape draws the roads of
// a terrain segment as a single level: every road piece's first level is
// appended to the segment's road level, placed by the piece's transform.
// With welding, vertices that coincide with vertices already there are
// shared and new vertices very close to an existing one are snapped onto it,
// so that the merged surface has no cracks where pieces meet. A loose quad
// tree over x and z (RoadVertexIndex) finds the nearby vertices.
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"

class Shape;

// The source position of the road merge's messages.
namespace RoadMergeSource {
constexpr const char *File = "lib/roads";
constexpr int LineExplicitPointsBefore = 1486;
constexpr int LineExplicitPointsWith = 1487;
constexpr int LineNamedSelAfter = 1661;
constexpr int LineExplicitPointsAfter = 1662;
constexpr int LineVertexLimit = 1492;
} // namespace RoadMergeSource

// A loose quad tree of vertex rectangles over a square {origin x, origin z,
// side}. A child covers one quarter of its parent, enlarged on every side by
// 10 % of its own side, so an item sinks as deep as its rectangle allows.
// Nodes and item lists come first from two fixed arenas owned by the index,
// then from the heap; everything is released with the index. Nodes of the
// node arena are taken like a stack: a freed node goes back to the arena
// only when it is the most recent one taken from there; heap nodes are kept
// for reuse. The landscape's road meshes use it as their node pool.
class RoadVertexIndex {
public:
  struct Item {
    float minX, maxX, minZ, maxZ;
    uint16_t vertex;
  };
  static constexpr int NodeArenaBytes = 20000;
  static constexpr int ItemArenaBytes = 81920;
  // How deep an item may sink: an item of no extent would otherwise fit
  // every child down to squares of no size.
  static constexpr int MaxDepth = 20;

  RoadVertexIndex(float originX, float originZ, float side);
  ~RoadVertexIndex();
  RoadVertexIndex(const RoadVertexIndex &) = delete;
  RoadVertexIndex &operator=(const RoadVertexIndex &) = delete;

  // Stores the item in the deepest node whose loose square holds it (the
  // root when none does).
  void Add(const Item &item);
  // Appends every stored item whose rectangle strictly overlaps the given
  // one (clamped to the root square) on both axes.
  void Find(AutoArray<Item> &result, float minX, float minZ, float maxX, float maxZ) const;

  // Frees every node below the root, each node's children first in the
  // order of its four links, and empties the root's list.
  void Clear();

  // Blocks of nodes and items taken from the heap once an arena was full.
  int HeapBlocks() const { return int(_heapNodes.size() + _heapItems.size()); }
  // The nodes of the node arena in use or lost below the most recent one.
  int ArenaNodesTaken() const;

private:
  struct Node;
  struct Square {
    float x, z, side;
  };
  // Past the arenas, nodes and items come from heap blocks of these sizes,
  // each used up before the next is taken.
  static constexpr int HeapNodeBlock = 256;
  static constexpr int HeapItemBlock = 4096;
  // Item lists of a size class hold FirstListCapacity << class items.
  static constexpr int FirstListCapacity = 4;
  static constexpr int SizeClasses = 16;

  Node *NewNode();
  // Frees the node's children (in link order), then its list and itself.
  void FreeNode(Node *node);
  void Grow(Node &node);
  Item *TakeItems(int capacity);
  void GiveItems(Item *items, int capacity);
  void FindIn(const Node &node, const Square &square, AutoArray<Item> &result, float minX, float minZ, float maxX,
              float maxZ) const;

  Square _root;
  std::unique_ptr<Node[]> _nodeArena;
  std::unique_ptr<Item[]> _itemArena;
  std::vector<std::unique_ptr<Node[]>> _heapNodes;
  std::vector<std::unique_ptr<Item[]>> _heapItems;
  // The free part of the node arena, of the current heap node block and of
  // the item storage; heap nodes given back.
  Node *_arenaNext = nullptr, *_arenaEnd = nullptr;
  Node *_nodeNext = nullptr, *_nodeEnd = nullptr;
  std::vector<Node *> _freeHeapNodes;
  Item *_itemNext = nullptr, *_itemEnd = nullptr;
  // Item blocks given back by lists that grew, by size class.
  std::vector<Item *> _freeBlocks[SizeClasses];
};

// Appends the level with to the level roads, placed by transform: the box
// and texture-coordinate range of roads grow to take the source in, its
// vertices are added (welded through the index when weld is set and an
// index is given), its faces and sections follow with remapped vertex
// indices, and its textures and special flags join those of roads. With
// optimize, per-vertex arrays whose entries are all equal keep one value.
// False, with roads unchanged, when the merge would take roads past the
// vertex limit of a level.
[[nodiscard]] bool MergeRoadShape(Shape &roads, const Shape &with, const Matrix4P &transform, RoadVertexIndex *index,
                                  bool weld, bool optimize);

/*
 * Appends a mesh, placed by a transform, to a growing road mesh and joins the vertices that meet.
 * The merge first widens the box and texture range, then maps each source vertex to a destination
 * vertex, and last rewrites the faces through that map. When welding with an index, a loose quad
 * tree supplies the candidates near each vertex, and every appended vertex is entered in it for
 * later ones. The index must belong to the same destination mesh, because its items hold that
 * mesh's vertex numbers.
 */
#include "lib/Landscape/roadMeshMerge.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/txtBank.hpp"

// ---- the loose quad tree -------------------------------------------------------------

struct RoadVertexIndex::Node {
  // Bit 0 of the child number picks the high x half, bit 1 the high z half; null until an item
  // goes there.
  Node *child[4];
  // A block from TakeItems, null while the capacity is 0; only the first count entries hold items.
  Item *items;
  int32_t count, capacity;
};

namespace {

// The loose range of one half of [origin, origin + side] on one axis.
struct RoadLooseRange {
  float lo, hi;
};
// Widens the half by a tenth of its length at both ends, so neighbouring halves overlap. For
// origin 0 and side 100 the low half is -5 to 55 and the high half 45 to 105.
RoadLooseRange RoadHalfRange(float origin, float side, bool high) {
  float half = side * 0.5f;
  float loose = half * 0.1f;
  float start = high ? origin + half : origin;
  return RoadLooseRange{start - loose, start + half + loose};
}

// How far [a, b] lies inside the range on its tighter side (negative when
// it sticks out).
float RoadMargin(const RoadLooseRange &r, float a, float b) { return std::min(a - r.lo, r.hi - b); }

} // namespace

RoadVertexIndex::RoadVertexIndex(float originX, float originZ, float side)
    : _root{originX, originZ, side}, _nodeArena(new Node[NodeArenaBytes / sizeof(Node)]),
      _itemArena(new Item[ItemArenaBytes / sizeof(Item)]) {
  _arenaNext = _nodeArena.get();
  _arenaEnd = _arenaNext + NodeArenaBytes / sizeof(Node);
  _itemNext = _itemArena.get();
  _itemEnd = _itemNext + ItemArenaBytes / sizeof(Item);
  // The root is the arena's first node.
  NewNode();
}

RoadVertexIndex::~RoadVertexIndex() = default;

// Takes the node from the arena, then from the freed heap nodes, then from the current heap block,
// and starts a new block last. The node is written in full each time, because storage from new
// Node[] is not initialised.
RoadVertexIndex::Node *RoadVertexIndex::NewNode() {
  Node *node;
  if (_arenaNext < _arenaEnd) {
    node = _arenaNext++;
  } else if (!_freeHeapNodes.empty()) {
    node = _freeHeapNodes.back();
    _freeHeapNodes.pop_back();
  } else {
    if (_nodeNext == _nodeEnd) {
      _heapNodes.emplace_back(new Node[HeapNodeBlock]);
      _nodeNext = _heapNodes.back().get();
      _nodeEnd = _nodeNext + HeapNodeBlock;
    }
    node = _nodeNext++;
  }
  *node = Node{{nullptr, nullptr, nullptr, nullptr}, nullptr, 0, 0};
  return node;
}

// Frees the subtree below the node first, then its item block. The caller must clear its own
// pointer to the node, as the loop here does for the children.
void RoadVertexIndex::FreeNode(Node *node) {
  for (Node *&child : node->child) {
    if (!child) continue;
    FreeNode(child);
    child = nullptr;
  }
  GiveItems(node->items, node->capacity);
  node->items = nullptr;
  node->count = node->capacity = 0;
  const bool inArena = node >= _nodeArena.get() && node < _arenaEnd;
  if (!inArena)
    _freeHeapNodes.push_back(node);
  else if (node + 1 == _arenaNext)
    --_arenaNext;
}

// The root counts too, so a new tree answers 1.
int RoadVertexIndex::ArenaNodesTaken() const { return int(_arenaNext - _nodeArena.get()); }

// The root itself stays in the arena, since Add and Find reach it as the first arena node; the
// emptied tree can be filled again at once.
void RoadVertexIndex::Clear() {
  Node &root = _nodeArena[0];
  for (Node *&child : root.child) {
    if (!child) continue;
    FreeNode(child);
    child = nullptr;
  }
  GiveItems(root.items, root.capacity);
  root.items = nullptr;
  root.count = root.capacity = 0;
}

namespace {
// The smallest c for which first << c reaches the capacity: with first 4, a capacity of 4 gives 0
// and 16 gives 2.
int RoadSizeClass(int capacity, int first) {
  int c = 0;
  while ((first << c) < capacity) ++c;
  return c;
}
} // namespace

// Prefers a freed block of the same size class. This relies on capacities being FirstListCapacity
// times a power of two, as Grow makes them: then every block of a class has exactly the capacity
// asked for.
RoadVertexIndex::Item *RoadVertexIndex::TakeItems(int capacity) {
  int c = RoadSizeClass(capacity, FirstListCapacity);
  if (c < SizeClasses && !_freeBlocks[c].empty()) {
    Item *block = _freeBlocks[c].back();
    _freeBlocks[c].pop_back();
    return block;
  }
  if (_itemEnd - _itemNext < capacity) {
    // The rest of the current storage stays unused.
    int size = std::max(HeapItemBlock, capacity);
    _heapItems.emplace_back(new Item[size_t(size)]);
    _itemNext = _heapItems.back().get();
    _itemEnd = _itemNext + size;
  }
  Item *block = _itemNext;
  _itemNext += capacity;
  return block;
}

void RoadVertexIndex::GiveItems(Item *items, int capacity) {
  int c = RoadSizeClass(capacity, FirstListCapacity);
  // A node that never held an item passes null with capacity 0, which falls in class 0; without
  // the null test that pointer would be handed out as a block.
  if (items && c < SizeClasses) _freeBlocks[c].push_back(items);
}

// Doubles the list's capacity, or gives a node its first block. The old block goes to the free
// lists only after its items are copied.
void RoadVertexIndex::Grow(Node &node) {
  int capacity = node.capacity > 0 ? node.capacity * 2 : FirstListCapacity;
  Item *items = TakeItems(capacity);
  std::copy(node.items, node.items + node.count, items);
  GiveItems(node.items, node.capacity);
  node.items = items;
  node.capacity = capacity;
}

void RoadVertexIndex::Add(const Item &item) {
  Node *node = &_nodeArena[0];
  Square square = _root;
  for (int depth = 0; depth < MaxDepth; ++depth) {
    // On each axis the half that holds the item with the larger margin.
    RoadLooseRange lowX = RoadHalfRange(square.x, square.side, false), highX = RoadHalfRange(square.x, square.side, true);
    RoadLooseRange lowZ = RoadHalfRange(square.z, square.side, false), highZ = RoadHalfRange(square.z, square.side, true);
    float marginLowX = RoadMargin(lowX, item.minX, item.maxX), marginHighX = RoadMargin(highX, item.minX, item.maxX);
    float marginLowZ = RoadMargin(lowZ, item.minZ, item.maxZ), marginHighZ = RoadMargin(highZ, item.minZ, item.maxZ);
    bool hx = marginHighX > marginLowX, hz = marginHighZ > marginLowZ;
    float marginX = hx ? marginHighX : marginLowX, marginZ = hz ? marginHighZ : marginLowZ;
    // The negated form also ends the descent when a margin is NaN.
    if (!(marginX >= 0 && marginZ >= 0)) break;
    int c = int(hx) | int(hz) << 1;
    if (!node->child[c]) node->child[c] = NewNode();
    node = node->child[c];
    float half = square.side * 0.5f;
    // The plain half is passed on, not the loose one; the widening is computed anew at each level
    // and shrinks with the side. FindIn must derive the squares in the same way, or it would skip
    // children that hold matches.
    square = Square{hx ? square.x + half : square.x, hz ? square.z + half : square.z, half};
  }
  if (node->count == node->capacity) Grow(*node);
  node->items[node->count++] = item;
}

void RoadVertexIndex::FindIn(const Node &node, const Square &square, AutoArray<Item> &result, float minX, float minZ,
                             float maxX, float maxZ) const {
  for (int i = 0; i < node.count; ++i) {
    const Item &item = node.items[i];
    // Strict comparisons: an item that only touches the rectangle's edge is not a match.
    if (item.minX < maxX && item.maxX > minX && item.minZ < maxZ && item.maxZ > minZ) result.Add(item);
  }
  float half = square.side * 0.5f;
  for (int c = 0; c < 4; ++c) {
    const Node *child = node.child[c];
    if (!child) continue;
    bool hx = (c & 1) != 0, hz = (c & 2) != 0;
    // Every item of the child lies inside its loose square, so a loose
    // square that only touches the rectangle holds no overlapping item.
    RoadLooseRange rx = RoadHalfRange(square.x, square.side, hx), rz = RoadHalfRange(square.z, square.side, hz);
    if (rx.hi <= minX || rx.lo >= maxX || rz.hi <= minZ || rz.lo >= maxZ) continue;
    FindIn(*child, Square{hx ? square.x + half : square.x, hz ? square.z + half : square.z, half}, result, minX, minZ,
           maxX, maxZ);
  }
}

// Appends the matches to the result without emptying it first. The rectangle is cut to the root
// square: with a root from 0 to 100, a search from 98 to 103 runs from 98 to 100.
void RoadVertexIndex::Find(AutoArray<Item> &result, float minX, float minZ, float maxX, float maxZ) const {
  float x1 = _root.x + _root.side, z1 = _root.z + _root.side;
  minX = std::clamp(minX, _root.x, x1);
  maxX = std::clamp(maxX, _root.x, x1);
  minZ = std::clamp(minZ, _root.z, z1);
  maxZ = std::clamp(maxZ, _root.z, z1);
  FindIn(_nodeArena[0], _root, result, minX, minZ, maxX, maxZ);
}

// ---- merging ---------------------------------------------------------------------------

namespace {

// How near a vertex must be to be shared or snapped onto.
constexpr float RoadWeldHalfSide = 0.5f;
// Squared, so about 0.32 in length. The search square and the stored squares each have half side
// 0.5 and overlap when their centres are less than 1 apart on both axes, which is wider than this
// distance.
constexpr float RoadWeldDistance2 = 0.1f;
// Squared length of the difference between two normals, so 0.1 in length.
constexpr float RoadWeldNormal2 = 0.01f;
constexpr float RoadWeldUV = 0.01f;
constexpr float RoadWeldTangent2 = 0.01f;
constexpr uint8_t RoadAlphaFull = 255;

// The source vertex as it enters the destination.
struct RoadPlacedVertex {
  VertexData data;
  TangentPair tangents;
  uint8_t alpha = RoadAlphaFull;
};

// Tells whether destination vertex j can stand for v in every attribute but position, which the
// caller has already compared. Alpha and tangents count only when the destination keeps them;
// otherwise the arrays must not be read at j.
bool RoadReusable(const Shape &roads, int j, const RoadPlacedVertex &v, bool keepAlpha, bool keepTangents) {
  if (roads.Normal(j).Distance2(v.data.norm) > RoadWeldNormal2) return false;
  if (roads.Clip(j) != v.data.clip) return false;
  if (std::fabs(roads.U(j) - v.data.u) > RoadWeldUV || std::fabs(roads.V(j) - v.data.v) > RoadWeldUV) return false;
  if (keepAlpha && roads.VertexBytes()[j] != v.alpha) return false;
  if (keepTangents) {
    const TangentPair &t = roads.Tangents()[j];
    if (t.u.Get().Distance2(v.tangents.u.Get()) > RoadWeldTangent2) return false;
    if (t.v.Get().Distance2(v.tangents.v.Get()) > RoadWeldTangent2) return false;
  }
  return true;
}

// Growth of the box by the source's box placed by the transform.
void RoadPlacedBox(const Shape &with, const Matrix4P &transform, Vector3P &min, Vector3P &max) {
  const Vector3P &a = with.MinBox(), &b = with.MaxBox();
  // All eight corners are needed, because under a rotation each of them can become an extreme. The
  // bits of the number choose maximum or minimum: corner 5 takes maximum x, minimum y and maximum
  // z. Corner 0 overwrites whatever min and max held.
  for (int corner = 0; corner < 8; ++corner) {
    Vector3P p = transform.FastTransform(
        Vector3P((corner & 1) ? b.X() : a.X(), (corner & 2) ? b.Y() : a.Y(), (corner & 4) ? b.Z() : a.Z()));
    if (corner == 0) {
      min = max = p;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], p[k]);
      max[k] = std::max(max[k], p[k]);
    }
  }
}

} // namespace

// Answers false only when the vertex limit would be passed, before the destination is changed. A
// source without vertices answers true at once, and its textures and flags are not taken over.
// Without weld the matching is left to AddVertex: the index is neither searched nor filled, and
// tangents and alpha are not carried over.
bool MergeRoadShape(Shape &roads, const Shape &with, const Matrix4P &transform, RoadVertexIndex *index, bool weld,
                    bool optimize) {
  if (roads.ExplicitPoints())
    FailedAssertion(RoadMergeSource::File, RoadMergeSource::LineExplicitPointsBefore, "!roads->ExplicitPoints()");
  if (with.ExplicitPoints())
    FailedAssertion(RoadMergeSource::File, RoadMergeSource::LineExplicitPointsWith, "!with->ExplicitPoints()");
  int nSource = with.NVertex();
  if (nSource == 0) return true;
  // Face indices are 16-bit: a merge that cannot take every source vertex
  // leaves the destination as it is.
  int nBefore = roads.NVertex();
  // Counts every source vertex as new although welding may share many, so the limit cannot be
  // reached halfway through the loop.
  if (nBefore + nSource > MaxLevelVertices) {
    FailedAssertion(RoadMergeSource::File, RoadMergeSource::LineVertexLimit,
                    "roads->NVertex()+with->NVertex()<32768");
    return false;
  }

  // Box and texture-coordinate range.
  Vector3P placedMin, placedMax;
  RoadPlacedBox(with, transform, placedMin, placedMax);
  UVCompression &uv = roads.TexCoord(0);
  const UVCompression &srcUV = with.TexCoord(0);
  // The box and texture range are settled before the first vertex is added, so new texture
  // coordinates enter under the range they will be kept in. An empty destination takes the
  // source's values outright, since its old ones describe no vertex.
  if (nBefore > 0) {
    Vector3P min = roads.MinBox(), max = roads.MaxBox();
    for (int k = 0; k < 3; ++k) {
      min[k] = std::min(min[k], placedMin[k]);
      max[k] = std::max(max[k], placedMax[k]);
    }
    roads.SetBox(min, max);
    // Re-encoding is needed only when the range really widens.
    if (srcUV.MinU() < uv.MinU() || srcUV.MinV() < uv.MinV() || srcUV.MaxU() > uv.MaxU() || srcUV.MaxV() > uv.MaxV())
      uv.SetRange(std::min(uv.MinU(), srcUV.MinU()), std::min(uv.MinV(), srcUV.MinV()),
                  std::max(uv.MaxU(), srcUV.MaxU()), std::max(uv.MaxV(), srcUV.MaxV()));
  } else {
    roads.SetBox(placedMin, placedMax);
    uv.SetRange(srcUV.MinU(), srcUV.MinV(), srcUV.MaxU(), srcUV.MaxV());
  }

  // Room, and the optional per-vertex arrays made to cover every vertex.
  // Room grows geometrically: a segment's level takes many pieces.
  int needed = nBefore + nSource;
  // With room for 100 and 120 needed, 200 are reserved; the doubling stops at MaxLevelVertices.
  if (roads.Positions().MaxSize() < needed)
    roads.Reserve(std::min(MaxLevelVertices, std::max(needed, roads.Positions().MaxSize() * 2)));
  bool srcTangents = with.Tangents().Size() > 0;
  bool srcAlpha = with.VertexBytes().Size() > 0;
  // When the source is the first to bring tangents or alpha, the vertices already present get a
  // default entry each, so that entry j still belongs to vertex j.
  if (weld) {
    AutoArray<TangentPair> &tangents = roads.Tangents();
    if (srcTangents && tangents.Size() == 0)
      for (int i = 0; i < nBefore; ++i) tangents.Add(TangentPair{});
    AutoArray<uint8_t> &bytes = roads.VertexBytes();
    if (srcAlpha && bytes.Size() == 0)
      for (int i = 0; i < nBefore; ++i) bytes.Add(RoadAlphaFull);
  }
  // Read after the filling above. Once an array is kept, each appended vertex must add an entry to
  // it, a default one if the source has none.
  bool keepTangents = weld && roads.Tangents().Size() > 0;
  bool keepAlpha = weld && roads.VertexBytes().Size() > 0;
  if (keepTangents && roads.Tangents().MaxSize() < needed) roads.Tangents().Realloc(roads.Positions().MaxSize());
  if (keepAlpha && roads.VertexBytes().MaxSize() < needed) roads.VertexBytes().Realloc(roads.Positions().MaxSize());

  // Destination number of each source vertex, used below to rewrite the faces.
  std::vector<int> remap(static_cast<size_t>(nSource));
  AutoArray<RoadVertexIndex::Item> nearby;
  const Matrix3P &orientation = transform.Orientation();
  for (int i = 0; i < nSource; ++i) {
    RoadPlacedVertex v;
    v.data.pos = transform.FastTransform(with.Pos(i));
    // Directions take the orientation only; the translation applies to positions alone.
    v.data.norm = orientation * with.Normal(i);
    v.data.clip = with.Clip(i);
    v.data.u = with.U(i);
    v.data.v = with.V(i);
    if (!weld) {
      VertexMergeParams merge;
      merge.posTolerance = VertexMergeParams::WeldPositionTolerance;
      merge.normTolerance = VertexMergeParams::WeldNormalTolerance;
      remap[size_t(i)] = roads.AddVertex(v.data, merge);
      continue;
    }
    if (keepTangents && srcTangents) {
      const TangentPair &t = with.Tangents()[i];
      v.tangents.u = Vector3Compressed(orientation * t.u.Get());
      v.tangents.v = Vector3Compressed(orientation * t.v.Get());
    }
    // Alpha is reduced to two values, so source bytes 1 and 200 both become 255 and compare as
    // equal when a vertex is reused.
    if (keepAlpha && srcAlpha) v.alpha = with.VertexBytes()[i] > 0 ? RoadAlphaFull : 0;

    if (index) {
      // Find appends, so the candidates of the previous vertex must go first.
      nearby.Resize(0);
      index->Find(nearby, v.data.pos.X() - RoadWeldHalfSide, v.data.pos.Z() - RoadWeldHalfSide,
                  v.data.pos.X() + RoadWeldHalfSide, v.data.pos.Z() + RoadWeldHalfSide);
      // The first compatible vertex within reach is reused even if another is closer; the nearest
      // one matters only when none is compatible.
      int nearest = -1, reused = -1;
      float nearest2 = 0;
      for (const RoadVertexIndex::Item &item : nearby) {
        int j = item.vertex;
        float d2 = roads.Pos(j).Distance2(v.data.pos);
        // A squared distance of 0.09 passes and 0.12 does not; NaN is rejected too.
        if (!(d2 <= RoadWeldDistance2)) continue;
        if (nearest < 0 || d2 < nearest2) {
          nearest = j;
          nearest2 = d2;
        }
        if (RoadReusable(roads, j, v, keepAlpha, keepTangents)) {
          reused = j;
          break;
        }
      }
      if (reused >= 0) {
        remap[size_t(i)] = reused;
        continue;
      }
      // A vertex is near but differs in some attribute: the new vertex takes exactly its position,
      // so the pieces meet without a gap while each keeps its own normal and texture coordinates.
      if (nearest >= 0) v.data.pos = roads.Pos(nearest);
    }
    int added = roads.AddVertexAppend(v.data);
    remap[size_t(i)] = added;
    if (keepAlpha) roads.VertexBytes().Add(v.alpha);
    if (keepTangents) roads.Tangents().Add(v.tangents);
    if (index && added >= 0) {
      const Vector3P &p = roads.Pos(added);
      // Entered at once, so later vertices of this same source can weld onto it as well.
      index->Add(RoadVertexIndex::Item{p.X() - RoadWeldHalfSide, p.X() + RoadWeldHalfSide,
                                       p.Z() - RoadWeldHalfSide, p.Z() + RoadWeldHalfSide, uint16_t(added)});
    }
  }

  // Faces and sections.
  const FaceData &srcFaces = with.Faces();
  for (int s = 0; s < with.NSections(); ++s) {
    const ShapeSection &section = with.GetSection(s);
    ShapeSection moved(section);
    // The copied section still has the source's face positions. Its range is reset to the ends of
    // the destination's face data before and after its faces are added, so nothing else may add
    // faces in between.
    moved.beg = roads.Faces().End();
    // The positions are not face numbers: Next gives where the following face starts.
    for (int o = section.beg; o < section.end; o = srcFaces.Next(o)) {
      FaceView face = srcFaces[o];
      Poly poly;
      poly.SetN(face.N());
      for (int k = 0; k < face.N(); ++k) {
        int vertex = face.GetVertex(k);
        // A face index past the source's vertices becomes vertex 0 instead of reading beyond the
        // end of remap.
        poly.Set(k, vertex < nSource ? remap[size_t(vertex)] : 0);
      }
      roads.AddFaceOnly(poly);
    }
    moved.end = roads.Faces().End();
    roads.AddSection(moved);
  }

  if (optimize) {
    // Clip flags, normals and texture coordinates.
    roads.CondenseVertexArrays();
  }

  // Textures once each, and the special flags.
  RefArray<Texture> &textures = roads.Textures();
  const RefArray<Texture> &srcTextures = with.Textures();
  for (int t = 0; t < srcTextures.Size(); ++t) {
    bool known = false;
    // The search includes textures added in earlier rounds, so one listed twice in the source is
    // still added once.
    for (int k = 0; k < textures.Size() && !known; ++k) known = textures[k] == srcTextures[t];
    if (!known) textures.Add(srcTextures[t]);
  }
  roads.AddLevelFlags(with.Special());

  if (roads.NNamedSel() != 0)
    FailedAssertion(RoadMergeSource::File, RoadMergeSource::LineNamedSelAfter, "roads->NNamedSel()==0");
  if (roads.ExplicitPoints())
    FailedAssertion(RoadMergeSource::File, RoadMergeSource::LineExplicitPointsAfter, "!roads->ExplicitPoints()");
  return true;
}

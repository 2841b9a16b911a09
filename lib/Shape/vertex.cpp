/*
 * Keeps the per-vertex arrays of a model level in step, with normals and texture coordinates
 * packed into 32 bits each. A new vertex has its texture coordinates packed, is compared with
 * stored vertices through a grid of cubes when merging is asked for, and otherwise goes to the end
 * of the arrays or to the slot its point index names. The grid is built on the first search,
 * extended by plain appends and dropped when positions change in other ways. Packing uses the
 * set's current range, so that range must be in place before vertices are added. A separate list
 * holds counted vertex buffers in order of use.
 */
#include "lib/Shape/vertex.hpp"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "Es/Framework/appFrame.hpp"

bool GVertexBufferCacheBypass = false;

// ---- packed normals ------------------------------------------------------------------

namespace {

// c * -511 rounded to nearest (halves to even), clamped to -511..511.
int PackComponent(float c) {
  float k = c * -511.0f;
  // NaN would pass both clamps below, and its conversion to int is undefined, so it is stored as
  // 0.
  if (std::isnan(k)) return 0;
  k = std::nearbyint(k);
  if (k < -511.0f) return -511;
  if (k > 511.0f) return 511;
  return int(k);
}

// Takes the low 10 bits and extends their sign, so callers may pass a shifted value with other
// fields still above. For example 1.0 packs to -511, stored as 0x201; here 513 - 1024 gives -511
// again, which decodes to 1.0.
float UnpackComponent(uint32_t field) {
  int k = int(field & 0x3FF);
  if (k & 0x200) k -= 0x400;
  return float(k) * (-1.0f / 511.0f);
}

} // namespace

void Vector3Compressed::Set(const Vector3P &v) {
  // The masks keep the sign bits of a negative component out of the neighbouring fields; bits 30
  // and 31 stay zero.
  _value = uint32_t(PackComponent(v.X()) & 0x3FF) | uint32_t(PackComponent(v.Y()) & 0x3FF) << 10 |
           uint32_t(PackComponent(v.Z()) & 0x3FF) << 20;
}

Vector3P Vector3Compressed::Get() const {
  return Vector3P(UnpackComponent(_value), UnpackComponent(_value >> 10), UnpackComponent(_value >> 20));
}

// ---- packed texture coordinates ------------------------------------------------------

namespace {
constexpr float UVRangeMin = 1e-6f;

// Maps min to -32767 and max to 32767. In the range 0..1, 0.25 gives 16383.5 - 32767 = -16383.5,
// which rounds to -16384 and decodes to about 0.24999. The value has to lie within the range,
// because the result is narrowed to 16 bits without a clamp.
int16_t PackUV(float value, float min, float inv) {
  return int16_t(int32_t(std::lrint((value - min) * inv * 65534.0f - 32767.0f)));
}
float UnpackUV(int16_t s, float min, float max) { return min + float(s + 32767) / 65534.0f * (max - min); }
} // namespace

void UVCompression::Init(float minU, float minV, float maxU, float maxV, float &invU, float &invV) {
  // A maximum below the minimum takes this path too, so a reversed range becomes a minimal one
  // starting at the minimum.
  if (maxU - minU < UVRangeMin) maxU = minU + UVRangeMin;
  if (maxV - minV < UVRangeMin) maxV = minV + UVRangeMin;
  _minU = minU, _minV = minV, _maxU = maxU, _maxV = maxV;
  _invU = invU = 1.0f / (maxU - minU);
  _invV = invV = 1.0f / (maxV - minV);
}

void UVCompression::InitUniform(float u, float v, int n) {
  Init(u, v, u + UVRangeMin, v + UVRangeMin);
  // -32767 decodes to the minimum with nothing added, so each vertex reads back exactly u and v.
  _pairs.SetCondensed(UVPair{-32767, -32767}, n);
}

UVPair UVCompression::Pack(float u, float v) const { return UVPair{PackUV(u, _minU, _invU), PackUV(v, _minV, _invV)}; }

float UVCompression::GetU(int i) const { return UnpackUV(_pairs[i].u, _minU, _maxU); }
float UVCompression::GetV(int i) const { return UnpackUV(_pairs[i].v, _minV, _maxV); }

void UVCompression::SetRange(float minU, float minV, float maxU, float maxV) {
  // Init overwrites the range, and the pairs can only be decoded with the one they were packed in.
  UVCompression old = *this;
  float invU, invV;
  Init(minU, minV, maxU, maxV, invU, invV);
  // Compared after Init, which may have raised the maxima. An unchanged range leaves the pairs
  // alone and so avoids another rounding.
  if (old._minU == _minU && old._minV == _minV && old._maxU == _maxU && old._maxV == _maxV) return;
  auto recode = [&](const UVPair &p) {
    return Pack(UnpackUV(p.u, old._minU, old._maxU), UnpackUV(p.v, old._minV, old._maxV));
  };
  // One recoded value serves all vertices and the array stays condensed; writing through Set would
  // expand it.
  if (_pairs.IsCondensed()) {
    _pairs.SetCondensed(recode(_pairs.SingleValue()), _pairs.Size());
    return;
  }
  for (int i = 0; i < _pairs.Size(); ++i) _pairs.Set(i, recode(_pairs[i]));
}

// ---- the search index ----------------------------------------------------------------

// Positions bucketed in cubes a little larger than the tolerance, so that a
// vertex within the tolerance lies in one of the 27 cubes around the query.
// Positions too far out for the grid are kept apart and always checked.
struct VertexTable::SearchIndex {
  struct Key {
    int64_t x, y, z;
    bool operator==(const Key &) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key &k) const {
      // Unsigned arithmetic, so the products wrap in a defined way for negative cube numbers too.
      // Colliding keys cost only time, since Key equality decides.
      uint64_t h = uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
      h ^= uint64_t(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
      h ^= uint64_t(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
      return size_t(h);
    }
  };
  // Below this bound a cube number is exact in a double and fits int64_t, with room for the step
  // of one to a neighbouring cube.
  static constexpr double Reach = 1125899906842624.0; // 2^50 cubes

  // The tolerance the cubes were sized for; FindEqual rebuilds the index when asked for another.
  float tolerance = 0;
  double invCell = 0;
  int count = 0; // vertices indexed (0 .. count-1)
  std::unordered_map<Key, std::vector<int>, KeyHash> cells;
  std::vector<int> outliers;

  // False for a position beyond Reach and also for NaN or infinity, because the comparison is
  // written to fail for them.
  bool KeyOf(const Vector3P &p, Key &key) const {
    double c[3];
    for (int i = 0; i < 3; ++i) {
      // Floor rather than truncation, which would merge the cubes on both sides of zero into one
      // of double width.
      c[i] = std::floor(double(p[i]) * invCell);
      if (!(std::fabs(c[i]) < Reach)) return false;
    }
    key = Key{int64_t(c[0]), int64_t(c[1]), int64_t(c[2])};
    return true;
  }
  // Must be called with ascending indices and no gaps: FindEqual relies on the order within a
  // cube, and count claims that all lower vertices are present.
  void Insert(const Vector3P &p, int index) {
    Key key;
    if (KeyOf(p, key)) cells[key].push_back(index);
    else outliers.push_back(index);
    count = index + 1;
  }
};

void VertexTable::DropSearchIndex() { _search.reset(); }

// ---- the table -----------------------------------------------------------------------

VertexTable::VertexTable() = default;

// A refused count leaves an empty table, so the caller has to look at NVertex() to learn of it.
VertexTable::VertexTable(int n) {
  if (!Resize(n)) return;
}

// The vertex buffer and the search index are not copied; the new table builds its own index at its
// first search.
VertexTable::VertexTable(const VertexTable &src, bool copyExtras, bool copyBones)
    : RefCount(src), _clip(src._clip), _nVertex(src._nVertex), _norm(src._norm), _vertexBytes(src._vertexBytes),
      _extraVectors(src._extraVectors), _orHints(src._orHints), _andHints(src._andHints),
      _boundingCenter(src._boundingCenter), _boundingSphere(src._boundingSphere), _singleBone(src._singleBone),
      _pos(src._pos) {
  // A constructor cannot refuse, so an oversized source is reported and still copied.
  if (_nVertex > MaxLevelVertices) FailedAssertion(VertexSource::File, VertexSource::LineCopy, VertexSource::TooManyVertices);
  _texCoord[0] = src._texCoord[0];
  if (copyExtras) {
    _texCoord[1] = src._texCoord[1];
    _tangents = src._tangents;
  }
  if (copyBones) {
    _vertexBoneRef = src._vertexBoneRef;
    _neighborBoneRef = src._neighborBoneRef;
  }
  _minMax[0] = src._minMax[0];
  _minMax[1] = src._minMax[1];
}

// Defaulted here because deleting the search index needs its complete type, which the header only
// declares.
VertexTable::~VertexTable() = default;

// The line argument only labels the message. 32767 passes, 32768 is refused.
bool VertexTable::CheckVertexLimit(int n, int line) {
  if (n <= MaxLevelVertices) return true;
  FailedAssertion(VertexSource::File, line, VertexSource::TooManyVertices);
  return false;
}

double VertexTable::GetMemoryUsed() const {
  // Counts allocated slots, not elements in use; the multipliers are the element sizes in bytes. A
  // condensed array's shared value is not counted.
  uint32_t total = uint32_t(_clip.Capacity()) * 4 + uint32_t(_pos.MaxSize()) * 12 + uint32_t(_norm.Capacity()) * 4;
  for (const UVCompression &set : _texCoord) total += uint32_t(set.Pairs().Capacity()) * 4;
  total += uint32_t(_tangents.MaxSize()) * 8 + uint32_t(_vertexBoneRef.MaxSize()) * 12 +
           uint32_t(_neighborBoneRef.MaxSize()) * 32 + uint32_t(_vertexBytes.MaxSize()) +
           uint32_t(_extraVectors.MaxSize()) * 12;
  return double(total);
}

// Unlike GetMemoryUsed, this has a fixed part and leaves out the extra vectors. With 100 clip
// slots and no geometry it gives 252 + 400 = 652.
int32_t VertexTable::EstimateMemory(bool withGeometry) const {
  uint32_t total = 252 + uint32_t(_clip.Capacity()) * 4;
  if (withGeometry) {
    total += uint32_t(_pos.MaxSize()) * 12 + uint32_t(_norm.Capacity()) * 4;
    for (const UVCompression &set : _texCoord) total += uint32_t(set.Pairs().Capacity()) * 4;
    total += uint32_t(_vertexBoneRef.MaxSize()) * 12 + uint32_t(_neighborBoneRef.MaxSize()) * 32 +
             uint32_t(_tangents.MaxSize()) * 8 + uint32_t(_vertexBytes.MaxSize());
  }
  return int32_t(total);
}

bool VertexTable::Resize(int n) {
  // Checked before anything changes, so a refusal leaves the table and its index as they were.
  if (n < 0 || !CheckVertexLimit(n, VertexSource::LineResize)) return false;
  DropSearchIndex();
  int old = _pos.Size();
  _pos.Resize(n);
  // New positions are zeroed explicitly, while the condensable arrays fill new elements with their
  // single value. The optional arrays keep their old lengths.
  for (int i = old; i < n; ++i) _pos[i] = Vector3P(0, 0, 0);
  _clip.Resize(n);
  _norm.Resize(n);
  _texCoord[0].Pairs().Resize(n);
  _nVertex = n;
  return true;
}

bool VertexTable::Realloc(int n) {
  if (!Resize(n)) return false;
  _pos.Realloc(n);
  _clip.Realloc(n);
  _norm.Realloc(n);
  _texCoord[0].Pairs().Realloc(n);
  return true;
}

bool VertexTable::Reset(int n) {
  // Realloc checks again, but only after the arrays are emptied; testing here keeps the content
  // when n is refused.
  if (n < 0 || !CheckVertexLimit(n, VertexSource::LineResize)) return false;
  _tangents.Clear();
  _vertexBoneRef.Clear();
  _neighborBoneRef.Clear();
  _vertexBytes.Clear();
  _extraVectors.Clear();
  _texCoord[1].Pairs().Clear();
  // Emptying the core arrays first makes Resize treat every entry as new. Clear does not reset a
  // condensable array's single value, so new entries take that value, which need not be zero.
  _pos.Clear();
  _clip.Clear();
  _norm.Clear();
  _texCoord[0].Pairs().Clear();
  return Realloc(n);
}

// Optional arrays get room only when already in use. Contents and counts do not change, so the
// search index stays valid.
void VertexTable::Reserve(int n) {
  if (_pos.MaxSize() < n) _pos.Realloc(n);
  _clip.Reserve(n);
  _norm.Reserve(n);
  _texCoord[0].Pairs().Reserve(n);
  if (_texCoord[1].Pairs().Size() > 0) _texCoord[1].Pairs().Reserve(n);
  if (_tangents.Size() > 0 && _tangents.MaxSize() < n) _tangents.Realloc(n);
  if (_vertexBoneRef.Size() > 0 && _vertexBoneRef.MaxSize() < n) _vertexBoneRef.Realloc(n);
  if (_vertexBytes.Size() > 0 && _vertexBytes.MaxSize() < n) _vertexBytes.Realloc(n);
  if (_extraVectors.Size() > 0 && _extraVectors.MaxSize() < n) _extraVectors.Realloc(n);
}

void VertexTable::Compact() {
  _pos.Realloc(_pos.Size());
  _clip.Compact();
  _norm.Compact();
  for (UVCompression &set : _texCoord) set.Pairs().Compact();
  _tangents.Realloc(_tangents.Size());
  _vertexBoneRef.Realloc(_vertexBoneRef.Size());
  _neighborBoneRef.Realloc(_neighborBoneRef.Size());
  _vertexBytes.Realloc(_vertexBytes.Size());
  _extraVectors.Realloc(_extraVectors.Size());
}

// Texture ranges, hints, bounds and the vertex buffer survive this call.
void VertexTable::Clear() {
  DropSearchIndex();
  _pos.Clear();
  _clip.Clear();
  _norm.Clear();
  for (UVCompression &set : _texCoord) set.Pairs().Clear();
  _tangents.Clear();
  _vertexBoneRef.Clear();
  _neighborBoneRef.Clear();
  _vertexBytes.Clear();
  _extraVectors.Clear();
  _nVertex = 0;
}

bool VertexTable::CheckClipFlags() const {
  if (_clip.Size() == _pos.Size()) return true;
  LogDebugLine("_clip.Size()!=_pos.Size() (%d!=%d)", _clip.Size(), _pos.Size());
  return false;
}

// ---- adding vertices -----------------------------------------------------------------

void VertexTable::GrowCore(int n) {
  // The second set grows only if it already holds data, so a level without one does not gain it
  // here.
  bool second = HasUV2();
  int old = _pos.Size();
  _pos.Resize(n);
  for (int i = old; i < n; ++i) _pos[i] = Vector3P(0, 0, 0);
  // Resizing a condensed array changes only its count, so it is expanded first to give the new
  // vertices elements of their own.
  _clip.Expand();
  _clip.Resize(n);
  _norm.Expand();
  _norm.Resize(n);
  _texCoord[0].Pairs().Expand();
  _texCoord[0].Pairs().Resize(n);
  if (second) {
    _texCoord[1].Pairs().Expand();
    _texCoord[1].Pairs().Resize(n);
  }
  _nVertex = n;
}

// Does not touch the search index; a caller that overwrites an existing position must drop it
// first.
void VertexTable::StoreAt(int i, const VertexData &vertex, const UVPair &uv, const UVPair &uv2) {
  _pos[i] = vertex.pos;
  _clip.Set(i, vertex.clip);
  _norm.Set(i, Vector3Compressed(vertex.norm));
  _texCoord[0].Pairs().Set(i, uv);
  if (vertex.hasUV2) {
    CondensedArray<UVPair> &pairs = _texCoord[1].Pairs();
    // The first vertex with a second set creates that set for the whole table. Earlier vertices
    // get the array's single value, so that indices line up.
    if (pairs.Size() < _nVertex) {
      pairs.Expand();
      pairs.Resize(_nVertex);
    }
    pairs.Set(i, uv2);
  }
}

int VertexTable::AppendCore(const VertexData &vertex, const UVPair &uv, const UVPair &uv2) {
  int index = _nVertex;
  // Only an index that covers all vertices so far may be extended: Insert sets count to the new
  // total, which would hide a gap.
  bool indexed = _search && _search->count == index;
  GrowCore(index + 1);
  StoreAt(index, vertex, uv, uv2);
  if (indexed) _search->Insert(vertex.pos, index);
  else DropSearchIndex();
  return index;
}

// Both tolerances arrive squared, to be compared with squared distances; a distance equal to the
// tolerance still matches.
bool VertexTable::Matches(int i, const VertexData &vertex, const UVPair &uv, const UVPair &uv2, float pos2,
                          float normTolerance2) const {
  if (_clip[i] != vertex.clip) return false;
  if (_pos[i].Distance2(vertex.pos) > pos2) return false;
  // The stored normal is decoded but the given one is not packed, so the packing error, up to
  // about 0.001 per component, uses up part of the tolerance.
  if (_norm[i].Get().Distance2(vertex.norm) > normTolerance2) return false;
  if (!(_texCoord[0].Pairs()[i] == uv)) return false;
  if (vertex.hasUV2) {
    const CondensedArray<UVPair> &pairs = _texCoord[1].Pairs();
    // A stored vertex without an entry in the second set never equals one that brings it. When the
    // given vertex has none, the second set is not compared.
    if (i >= pairs.Size() || !(pairs[i] == uv2)) return false;
  }
  return true;
}

int VertexTable::FindEqual(const VertexData &vertex, const UVPair &uv, const UVPair &uv2,
                           const VertexMergeParams &merge) {
  float pos2 = merge.posTolerance * merge.posTolerance;
  float norm2 = merge.normTolerance * merge.normTolerance;
  if (merge.vertexToPoint) {
    const AutoArray<int16_t> &map = *merge.vertexToPoint;
    // With a map, only vertices that belong to the same point can match, and the grid is not used.
    for (int i = 0; i < _nVertex && i < map.Size(); ++i)
      if (map[i] == merge.point && Matches(i, vertex, uv, uv2, pos2, norm2)) return i;
    return -1;
  }
  // Rebuilt when missing, sized for another tolerance or behind the vertex count. A position
  // changed without dropping the index would not be noticed here.
  if (!_search || _search->tolerance != merge.posTolerance || _search->count != _nVertex) {
    _search = std::make_unique<SearchIndex>();
    _search->tolerance = merge.posTolerance;
    // The tolerance must be above 0, which AddVertex ensures. Cubes 1% wider mean that positions
    // within the tolerance are at most one cube apart on each axis: with 0.0001 the cube is
    // 0.000101, so x = 0.00025 lies in cube 2 and its neighbours at 0.00015 and 0.00035 in cubes 1
    // and 3.
    _search->invCell = 1.0 / (double(merge.posTolerance) * 1.01);
    for (int i = 0; i < _nVertex; ++i) _search->Insert(_pos[i], i);
    _search->count = _nVertex;
  }
  SearchIndex::Key key;
  // A query outside the grid has no cube to start from, so all vertices are compared in ascending
  // order.
  if (!_search->KeyOf(vertex.pos, key)) {
    for (int i = 0; i < _nVertex; ++i)
      if (Matches(i, vertex, uv, uv2, pos2, norm2)) return i;
    return -1;
  }
  // The lowest matching index is kept, so the answer does not depend on the order in which cubes
  // are visited.
  int best = -1;
  auto consider = [&](int i) {
    if ((best < 0 || i < best) && Matches(i, vertex, uv, uv2, pos2, norm2)) best = i;
  };
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        // Uses find, since operator[] would add an empty cube for every miss.
        auto it = _search->cells.find(SearchIndex::Key{key.x + dx, key.y + dy, key.z + dz});
        if (it == _search->cells.end()) continue;
        // Indices are ascending within a cell: the first match is its lowest.
        for (int i : it->second) {
          if (best >= 0 && i >= best) break;
          if (Matches(i, vertex, uv, uv2, pos2, norm2)) {
            best = i;
            break;
          }
        }
      }
  // A query just inside the grid's bound may match a vertex just outside it.
  for (int i : _search->outliers) consider(i);
  return best;
}

int VertexTable::AddVertex(const VertexData &vertex, const VertexMergeParams &merge) {
  // Packed before the search because equality is judged on packed values; coordinates that round
  // to the same pair count as equal.
  UVPair uv = _texCoord[0].Pack(vertex.u, vertex.v);
  UVPair uv2 = vertex.hasUV2 ? _texCoord[1].Pack(vertex.u2, vertex.v2) : UVPair{};
  if (merge.vertexToPoint && merge.point >= 0) {
    AutoArray<int16_t> &map = *merge.vertexToPoint;
    int point = merge.point;
    // The table grows until the point's own slot exists. In an empty table, point 5 makes six
    // vertices; 0 to 4 stay fillers at the origin, mapped to -1, until their points arrive.
    if (point >= _nVertex) {
      if (!CheckVertexLimit(point + 1, VertexSource::LineAddVertex)) return -1;
      DropSearchIndex();
      GrowCore(point + 1);
    }
    // Covers both the point and every existing vertex, so map[point] below is in bounds.
    for (int i = map.Size(); i <= point || i < _nVertex; ++i) map.Add(-1);
    // The first vertex of a point claims the slot with the point's own number, unless an appended
    // vertex already took that slot.
    if (map[point] < 0) {
      DropSearchIndex();
      StoreAt(point, vertex, uv, uv2);
      map[point] = int16_t(point);
      return point;
    }
  }
  // With either tolerance at 0, the default, no search is made and the vertex is appended.
  if (merge.posTolerance > 0 && merge.normTolerance > 0) {
    int found = FindEqual(vertex, uv, uv2, merge);
    if (found >= 0) return found;
  }
  if (!CheckVertexLimit(_nVertex + 1, VertexSource::LineAddVertex)) return -1;
  int index = AppendCore(vertex, uv, uv2);
  if (merge.vertexToPoint && merge.point >= 0) {
    AutoArray<int16_t> &map = *merge.vertexToPoint;
    while (map.Size() <= index) map.Add(-1);
    // A further vertex of a point goes to the end and maps back to it. If point 5 gets a second,
    // different vertex at index 6, map[6] is 5, and a later point 6 finds its slot taken and is
    // handled as an append too.
    map[index] = int16_t(merge.point);
  }
  return index;
}

int VertexTable::AddVertexAppend(const VertexData &vertex) {
  if (!CheckVertexLimit(_nVertex + 1, VertexSource::LineAddVertex)) return -1;
  UVPair uv = _texCoord[0].Pack(vertex.u, vertex.v);
  UVPair uv2 = vertex.hasUV2 ? _texCoord[1].Pack(vertex.u2, vertex.v2) : UVPair{};
  return AppendCore(vertex, uv, uv2);
}

int VertexTable::AddVertexFull(const VertexData &vertex, const VertexExtras &extras, int nCandidates) {
  if (nCandidates != 0) FailedAssertion(VertexSource::File, VertexSource::LineAddVertexFull, "nCandidates==0");
  // Checked here so that the message carries this operation's line; the same check in
  // AddVertexAppend then passes and index is valid.
  if (!CheckVertexLimit(_nVertex + 1, VertexSource::LineAddVertexFull)) return -1;
  int index = AddVertexAppend(vertex);
  while (_tangents.Size() < index) _tangents.Add(TangentPair{});
  // The list was padded up to index first, so this pair lands at the new vertex even if earlier
  // ones were added without tangents.
  _tangents.Add(TangentPair{Vector3Compressed(extras.tangentU), Vector3Compressed(extras.tangentV)});
  if (extras.byteValue != VertexExtras::NoByte) {
    while (_vertexBytes.Size() < index) _vertexBytes.Add(0);
    // Rounded, then clamped to a byte: 0.5 gives 127.5 and is stored as 128, 1.2 as 255, and
    // negative values as 0.
    float scaled = std::nearbyint(extras.byteValue * 255.0f);
    _vertexBytes.Add(uint8_t(scaled > 255.0f ? 255 : scaled > 0.0f ? int(scaled) : 0));
  }
  if (extras.extra) {
    while (_extraVectors.Size() < index) _extraVectors.Add(Vector3P(0, 0, 0));
    _extraVectors.Add(*extras.extra);
  }
  return index;
}

// ---- the vertex-buffer cache list ----------------------------------------------------

void VertexBufferCacheList::Add(VertexBufferCacheItem *item) {
  // A duplicate key is reported, but the item is still added.
  for (VertexBufferCacheItem *current = Oldest(); current; current = _list.Next(current)) {
    if (current->IsKeyMatching(*item))
      FailedAssertion(VertexSource::File, VertexSource::LineCacheKey, "!pbCurrent->IsKeyMatching(pb)");
  }
  // The list owns one reference per entry, given back on eviction or in Clear.
  item->AddRef();
  _list.Insert(item);
  while (_list.Size() > MaxItems) {
    VertexBufferCacheItem *oldest = _list.First();
    // Unlinked before the release, which may destroy the item together with its links.
    _list.Delete(oldest);
    oldest->Release();
  }
}

VertexBufferCacheItem *VertexBufferCacheList::Find(int key, int argument, bool *found) {
  if (GVertexBufferCacheBypass) {
    // A caller that passes found has to expect true together with a null result.
    if (found) *found = true;
    return nullptr;
  }
  for (VertexBufferCacheItem *current = Oldest(); current; current = _list.Next(current)) {
    if (current->Key() != key) continue;
    current->OnUsed(argument);
    // Taking the entry out and inserting it again moves it to the newest end, so it is evicted
    // last. The list's reference carries over, with no change of count.
    _list.Delete(current);
    _list.Insert(current);
    if (found) *found = true;
    return current;
  }
  if (found) *found = false;
  return nullptr;
}

void VertexBufferCacheList::Clear() {
  // Restarts from the first entry each time, as the released one may no longer exist to step from.
  while (!_list.Empty()) {
    VertexBufferCacheItem *item = _list.First();
    _list.Delete(item);
    item->Release();
  }
}

#pragma once
// The per-vertex data of one model level: positions, packed normals, clip
// flags, one or two sets of packed texture coordinates, tangent pairs and
// bone weights. Normals and texture coordinates take 32 bits per vertex;
// arrays whose elements are all equal may collapse to one shared value. A
// level holds at most 32767 vertices, so that 16-bit face indices reach all
// of them: the operations that would pass that limit refuse and return -1.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Types/refCount.hpp"

// The source position of the vertex code's messages.
namespace VertexSource {
constexpr const char *File = "lib/Shape/vertex";
constexpr int LineAddVertex = 545;
constexpr int LineResize = 292;
constexpr int LineCopy = 101;
constexpr int LineAddVertexFull = 613;
constexpr int LineCacheKey = 58;
constexpr const char *TooManyVertices = "_nVertex < 32768";
} // namespace VertexSource

// The most vertices one level may hold.
constexpr int MaxLevelVertices = 32767;

// A unit vector in 32 bits: three 10-bit two's-complement fields (x in bits
// 0-9, y in 10-19, z in 20-29), each the component times -511.
class Vector3Compressed {
public:
  Vector3Compressed() = default;
  explicit Vector3Compressed(const Vector3P &v) { Set(v); }
  static Vector3Compressed FromRaw(uint32_t raw) {
    Vector3Compressed c;
    c._value = raw;
    return c;
  }
  void Set(const Vector3P &v);
  Vector3P Get() const;
  uint32_t Raw() const { return _value; }
  bool operator==(const Vector3Compressed &) const = default;

private:
  uint32_t _value = 0;
};

// Two packed directions per vertex (tangent and bitangent).
struct TangentPair {
  Vector3Compressed u, v;
  bool operator==(const TangentPair &) const = default;
};

// The bone weights of one vertex: up to four (sub-skeleton index, weight)
// pairs; index 255 means none.
struct VertexBoneRef {
  struct Pair {
    uint8_t index = 255;
    uint8_t weight = 0;
  };
  int32_t count = 0;
  Pair bones[4];
};
static_assert(sizeof(VertexBoneRef) == 12);

// The neighbour record of skinned vertices; its contents belong to the
// skinning code.
struct VertexNeighborInfo {
  uint8_t data[32] = {};
};

// An array that is either n separate elements or a count n with one value
// standing for all of them.
template <class Type>
class CondensedArray {
public:
  CondensedArray() = default;
  explicit CondensedArray(const Type &defaultValue) : _value(defaultValue) {}

  int Size() const { return _n; }
  bool IsCondensed() const { return _condensed; }
  // The stored element below the separate count, else the single value.
  const Type &operator[](int i) const { return i < _data.Size() ? _data[i] : _value; }
  const Type &Get(int i) const { return (*this)[i]; }
  const Type &SingleValue() const { return _value; }
  int Capacity() const { return _data.MaxSize(); }

  // n elements, all equal to value, stored once.
  void SetCondensed(const Type &value, int n) {
    // value may be one of the elements about to be freed.
    const Type kept = value;
    _data.Clear();
    _value = kept;
    _n = n;
    _condensed = true;
  }
  // Writes one element; a condensed array is expanded first.
  void Set(int i, const Type &value) {
    Expand();
    _data[i] = value;
  }
  int Add(const Type &value) {
    Expand();
    _data.Add(value);
    return _n++;
  }
  // A condensed array changes only its count; new separate elements take
  // the array's single value.
  void Resize(int n) {
    if (!_condensed) {
      int old = _data.Size();
      _data.Resize(n);
      for (int i = old; i < n; ++i) _data[i] = _value;
    }
    _n = n;
  }
  // Resize with the storage reallocated to exactly n.
  void Realloc(int n) {
    Resize(n);
    if (!_condensed) _data.Realloc(n);
  }
  void Reserve(int n) {
    if (!_condensed && _data.MaxSize() < n) _data.Realloc(n);
  }
  void Compact() {
    if (!_condensed) _data.Realloc(_data.Size());
  }
  void Clear() {
    _data.Clear();
    _n = 0;
    _condensed = false;
  }
  // n separate copies of the single value.
  void Expand() {
    if (!_condensed) return;
    _condensed = false;
    _data.Realloc(_n);
    _data.Resize(_n);
    for (int i = 0; i < _n; ++i) _data[i] = _value;
  }
  // Collapses to one value when every element is equal (and there is one).
  // The expanded elements (null when condensed or empty).
  const Type *RawData() const { return _data.Data(); }
  // Makes the array n expanded elements and gives them to be filled.
  Type *DataForLoad(int n) {
    _condensed = false;
    _data.Clear();
    _data.Realloc(n);
    _data.Resize(n);
    _n = n;
    return _data.Data();
  }
  bool Condense() {
    if (_condensed || _n == 0) return _condensed;
    for (int i = 1; i < _n; ++i)
      if (!(_data[i] == _data[0])) return false;
    // A copy: SetCondensed drops the storage the element lives in.
    Type value = _data[0];
    SetCondensed(value, _n);
    return true;
  }

private:
  AutoArray<Type> _data;
  int _n = 0;
  Type _value{};
  bool _condensed = false;
};

// One packed texture-coordinate pair: each component in -32767..32767 over
// the set's range.
struct UVPair {
  int16_t u = 0, v = 0;
  uint32_t Raw() const { return uint32_t(uint16_t(u)) | uint32_t(uint16_t(v)) << 16; }
  bool operator==(const UVPair &) const = default;
};

// One set of texture coordinates: the range and the packed pairs.
class UVCompression {
public:
  // Sets the range; each maximum is raised to the minimum + 1e-6 when
  // closer. Gives the inverse ranges.
  void Init(float minU, float minV, float maxU, float maxV, float &invU, float &invV);
  void Init(float minU, float minV, float maxU, float maxV) {
    float iu, iv;
    Init(minU, minV, maxU, maxV, iu, iv);
  }
  // n vertices all at (u, v): the range starts there and every pair is the
  // packed minimum.
  void InitUniform(float u, float v, int n);
  // The packed pair of (u, v) in this range.
  UVPair Pack(float u, float v) const;
  void SetUV(int i, float u, float v) { _pairs.Set(i, Pack(u, v)); }
  float GetU(int i) const;
  float GetV(int i) const;
  // Moves the set to a new range: every pair is decoded with the old range
  // and encoded with the new one.
  void SetRange(float minU, float minV, float maxU, float maxV);

  float MinU() const { return _minU; }
  float MinV() const { return _minV; }
  float MaxU() const { return _maxU; }
  float MaxV() const { return _maxV; }
  CondensedArray<UVPair> &Pairs() { return _pairs; }
  const CondensedArray<UVPair> &Pairs() const { return _pairs; }

private:
  float _minU = 0, _minV = 0, _maxU = 1, _maxV = 1;
  float _invU = 1, _invV = 1;
  CondensedArray<UVPair> _pairs;
};

class Shape;

// The engine's vertex buffer made from a level; counted, since draw tasks
// hold it beside the level.
class VertexBuffer : public RefCount {
public:
  // The level lets go of the buffer.
  virtual void DetachLevel(Shape *level) {}
  // Whether the buffer holds the whole level (a buffer still being filled
  // answers false).
  virtual bool IsComplete() const { return true; }
};

// The attributes of one vertex as the add-vertex operations take them.
struct VertexData {
  Vector3P pos{0, 0, 0};
  Vector3P norm{0, 0, 0};
  uint32_t clip = 0;
  float u = 0, v = 0;
  // The second texture-coordinate set, when the level has one.
  bool hasUV2 = false;
  float u2 = 0, v2 = 0;
};

// How AddVertex looks for an equal vertex.
struct VertexMergeParams {
  // The tolerances the model loaders weld equal vertices with.
  static constexpr float WeldPositionTolerance = 0.0001f;
  static constexpr float WeldNormalTolerance = 0.01f;
  // Vertex -> point of the editable model (-1 for none); with it, the point
  // index decides where the vertex goes.
  AutoArray<int16_t> *vertexToPoint = nullptr;
  int point = -1;
  // Both above 0: an existing vertex this close (with equal clip flags and
  // packed coordinates) is returned instead of a new one.
  float posTolerance = 0;
  float normTolerance = 0;
};

// The extra attributes of AddVertexFull.
struct VertexExtras {
  Vector3P tangentU{0, 0, 0}, tangentV{0, 0, 0};
  // The per-vertex byte as 0..1; NoByte stores nothing.
  static constexpr float NoByte = -3.4028235e38f;
  float byteValue = NoByte;
  const Vector3P *extra = nullptr;
};

class VertexTable : public RefCount {
public:
  VertexTable();
  explicit VertexTable(int n);
  // Copies everything but, on request, the tangent pairs and second set and
  // the bone references.
  VertexTable(const VertexTable &src, bool copyExtras, bool copyBones);
  VertexTable(const VertexTable &src) : VertexTable(src, true, true) {}
  VertexTable &operator=(const VertexTable &) = delete;
  ~VertexTable() override;

  double GetMemoryUsed() const override;
  // Whether the geometry may be read now.
  virtual bool IsLoadLocked() const { return true; }
  virtual void GeometryChanged() {}
  virtual bool MayUnloadGeometry() const { return true; }

  int NVertex() const { return _nVertex; }

  // ---- size ----
  // Sizes positions, clip flags, normals and the first set to n keeping
  // their content; false (nothing changed) past the vertex limit.
  [[nodiscard]] bool Resize(int n);
  // The same with the storage reallocated to exactly n.
  [[nodiscard]] bool Realloc(int n);
  // Exactly n core entries; the optional arrays are emptied.
  [[nodiscard]] bool Reset(int n);
  void Reserve(int n);
  void Compact();
  void Clear();

  // ---- adding vertices ----
  // The index of an equal vertex, or of a new one; -1 past the limit.
  int AddVertex(const VertexData &vertex, const VertexMergeParams &merge = {});
  // Appends without a search; -1 past the limit.
  int AddVertexAppend(const VertexData &vertex);
  // The lowest of the candidate vertices equal to the one given within the
  // tolerances (as AddVertex compares); -1 when none. Lets a caller that
  // knows which vertices can match skip the search over the whole table.
  int FindEqualAmong(const VertexData &vertex, const int *candidates, int count, float posTolerance,
                     float normTolerance) const;
  // Appends with tangents, the per-vertex byte and the extra vector;
  // nCandidates must be 0.
  int AddVertexFull(const VertexData &vertex, const VertexExtras &extras, int nCandidates = 0);

  // ---- access ----
  const Vector3P &Pos(int i) const { return _pos[i]; }
  // Whether position i is held: a streamed level counts its vertices before
  // its geometry is read, and holds no position until then.
  bool HasPos(int i) const { return i >= 0 && i < _nVertex && i < _pos.Size(); }
  // Writable position; any search index built so far is dropped.
  Vector3P &SetPos(int i) {
    DropSearchIndex();
    return _pos[i];
  }
  const AutoArray<Vector3P> &Positions() const { return _pos; }
  Vector3P Normal(int i) const { return _norm[i].Get(); }
  const CondensedArray<Vector3Compressed> &Normals() const { return _norm; }
  void SetNormal(int i, const Vector3P &n) { _norm.Set(i, Vector3Compressed(n)); }
  uint32_t Clip(int i) const { return _clip[i]; }
  const CondensedArray<uint32_t> &ClipFlags() const { return _clip; }
  CondensedArray<uint32_t> &ClipFlags() { return _clip; }
  void SetClip(int i, uint32_t clip) { _clip.Set(i, clip); }
  UVCompression &TexCoord(int set) { return _texCoord[set]; }
  const UVCompression &TexCoord(int set) const { return _texCoord[set]; }
  // Whether the second texture-coordinate set holds data.
  bool HasUV2() const { return _texCoord[1].Pairs().Size() > 0; }
  float U(int i, int set = 0) const { return _texCoord[set].GetU(i); }
  float V(int i, int set = 0) const { return _texCoord[set].GetV(i); }
  AutoArray<TangentPair> &Tangents() { return _tangents; }
  const AutoArray<TangentPair> &Tangents() const { return _tangents; }
  AutoArray<VertexBoneRef> &BoneRefs() { return _vertexBoneRef; }
  const AutoArray<VertexBoneRef> &BoneRefs() const { return _vertexBoneRef; }
  AutoArray<VertexNeighborInfo> &NeighborBoneRefs() { return _neighborBoneRef; }
  AutoArray<uint8_t> &VertexBytes() { return _vertexBytes; }
  const AutoArray<uint8_t> &VertexBytes() const { return _vertexBytes; }
  AutoArray<Vector3P> &ExtraVectors() { return _extraVectors; }
  const AutoArray<Vector3P> &ExtraVectors() const { return _extraVectors; }
  VertexBuffer *GetVertexBuffer() const { return _buffer; }
  void SetVertexBuffer(VertexBuffer *buffer) { _buffer = buffer; }

  // ---- clip-flag hints and bounds ----
  uint32_t GetOrHints() const { return _orHints; }
  uint32_t GetAndHints() const { return _andHints; }
  void SetHints(uint32_t orHints, uint32_t andHints) {
    _orHints = orHints;
    _andHints = andHints;
  }
  // True when there are as many clip flags as positions; otherwise the
  // debug line "_clip.Size()!=_pos.Size() (%d!=%d)".
  bool CheckClipFlags() const;
  const Vector3P &MinBox() const { return _minMax[0]; }
  const Vector3P &MaxBox() const { return _minMax[1]; }
  const Vector3P &BoundingCenter() const { return _boundingCenter; }
  float BoundingSphere() const { return _boundingSphere; }
  void SetBox(const Vector3P &min, const Vector3P &max) {
    _minMax[0] = min;
    _minMax[1] = max;
  }
  void SetBoundingSphere(const Vector3P &center, float radius) {
    _boundingCenter = center;
    _boundingSphere = radius;
  }
  bool IsSingleBone() const { return _singleBone; }
  void SetSingleBone(bool on) { _singleBone = on; }

  // The estimate of the table's memory the shape bank counts: 252 + 4 per
  // clip flag slot; with geometry also the positions, normals, sets, bone
  // and neighbour references, tangents and bytes by capacity.
  int32_t EstimateMemory(bool withGeometry) const;

protected:
  // The positions for the binary reader, which fills them in place.
  AutoArray<Vector3P> &PositionsForLoad() {
    DropSearchIndex();
    return _pos;
  }
  // Refusal past the vertex limit (the assertion line is written).
  static bool CheckVertexLimit(int n, int line);
  void DropSearchIndex();

  Ref<VertexBuffer> _buffer;
  CondensedArray<uint32_t> _clip;
  int _nVertex = 0;
  CondensedArray<Vector3Compressed> _norm;
  UVCompression _texCoord[2];
  AutoArray<TangentPair> _tangents;
  AutoArray<VertexBoneRef> _vertexBoneRef;
  AutoArray<VertexNeighborInfo> _neighborBoneRef;
  AutoArray<uint8_t> _vertexBytes;
  AutoArray<Vector3P> _extraVectors;
  uint32_t _orHints = 0x0FFFFF00;
  uint32_t _andHints = 0;
  Vector3P _minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P _boundingCenter{0, 0, 0};
  float _boundingSphere = 0;
  bool _singleBone = false;

private:
  // Positions are written only through SetPos, the size operations and the
  // add-vertex operations, so that the search index stays true.
  AutoArray<Vector3P> _pos;

  // Grows the core arrays (and the second set when it has data) to n.
  void GrowCore(int n);
  // Writes the vertex's attributes at index i.
  void StoreAt(int i, const VertexData &vertex, const UVPair &uv, const UVPair &uv2);
  // Appends one vertex to every core array (condensed arrays expanded).
  int AppendCore(const VertexData &vertex, const UVPair &uv, const UVPair &uv2);
  // The lowest vertex (among those of the point, with a map) equal to the
  // one given within the tolerances; -1 when none.
  int FindEqual(const VertexData &vertex, const UVPair &uv, const UVPair &uv2, const VertexMergeParams &merge);
  bool Matches(int i, const VertexData &vertex, const UVPair &uv, const UVPair &uv2, float pos2,
               float normTolerance2) const;

  // A grid over the positions for the tolerance search, built on first
  // need and kept in step while vertices are only appended.
  struct SearchIndex;
  std::unique_ptr<SearchIndex> _search;
};

// A vertex-buffer cache entry: counted, keyed, kept in order of use.
class VertexBufferCacheItem : public RefCount, public TLinkBidir<> {
public:
  explicit VertexBufferCacheItem(int key) : _key(key) {}
  int Key() const { return _key; }
  bool IsKeyMatching(const VertexBufferCacheItem &other) const { return _key == other._key; }
  // Told when a look-up finds it.
  virtual void OnUsed(int argument) {}

private:
  int _key;
};

// The most recently used vertex buffers: at most 10 are kept.
class VertexBufferCacheList {
public:
  static constexpr int MaxItems = 10;
  VertexBufferCacheList() = default;
  ~VertexBufferCacheList() { Clear(); }
  VertexBufferCacheList(const VertexBufferCacheList &) = delete;
  VertexBufferCacheList &operator=(const VertexBufferCacheList &) = delete;

  // Appends (asserting that no entry has the key) and releases the oldest
  // entries past MaxItems.
  void Add(VertexBufferCacheItem *item);
  // The entry of the key, told of the use and made the most recent; null
  // when none. With the global cache bypass set, the answer is "found"
  // without an entry: found is set and null returned.
  VertexBufferCacheItem *Find(int key, int argument, bool *found = nullptr);
  void Clear();
  int Size() const { return _list.Size(); }
  VertexBufferCacheItem *Oldest() const { return _list.Empty() ? nullptr : _list.First(); }

private:
  TListBidir<VertexBufferCacheItem> _list;
};

// When set, vertex-buffer cache look-ups answer found at once.
extern bool GVertexBufferCacheBypass;

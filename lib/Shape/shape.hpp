#pragma once
// Models in memory. A model (LODShape) is an ordered set of at most 32
// levels of detail; each level (Shape) is a vertex table plus faces grouped
// into sections, planes, textures, named selections and properties,
// animation phases and proxies. The model reaches every level through a
// level reference (ShapeRef) that can lock a streamed level in memory, and
// classifies its levels by resolution: visual levels up to 900, then
// special levels (collision geometry, named points, shadow volumes, ...).
#include <cstdint>
#include <memory>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/buffer.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Shape/shapeLoadParams.hpp"
#include "lib/Shape/vertex.hpp"

class Texture;
class TexMaterial;
class SurfaceInfo;
class Skeleton;
class SkeletonSource;
class Shape;
class LODShape;
class ShapeRefManaged;
class ParamEntry;
class AnimationType;
class AnimationSource;
class AnimationContext;
class QIStream;
class ModelConfig;
class QOStream;
class SerializeBinStream;
struct FullFace;
struct NeighbourRecord;
class TerrainSurface;
class TLVertexTable;
struct TLLightingScene;
class Camera;
class Landscape;
class LightList;
class Object;
struct DrawParameters;
class ShapeSection;

// The source positions of the model code's messages.
namespace ShapeSource {
constexpr const char *File = "lib/Shape/Shape";
constexpr const char *ClassHeader = "lib/shape/shape";
constexpr int LineHandlerRegistered = 1880;
constexpr int LinePropertyNoShape = 8897;
constexpr int LineAddSection = 3311;
constexpr int LineTreeCrown = 212;
constexpr int LineSectionsExist = 4005;
constexpr int LineAddShape = 7410;
constexpr const char *SubSkeletonFile = "lib/shape/../rtAnimation";
constexpr int LineSubSkeleton = 64;
} // namespace ShapeSource

// The most levels one model holds.
constexpr int MaxLODLevels = 32;
// The most vertices of one face.
constexpr int MaxFaceVertices = 32;

// ---- planes and faces ----------------------------------------------------------------

// A plane n.p + d = 0; p lies on the positive side when n.p + d >= 0.
class Plane {
public:
  Plane() = default;
  Plane(const Vector3P &normal, float d) : _normal(normal), _d(d) {}
  // Through point with the normal.
  Plane(const Vector3P &normal, const Vector3P &point) : _normal(normal), _d(-normal.DotProduct(point)) {}
  const Vector3P &Normal() const { return _normal; }
  float D() const { return _d; }
  void SetNormal(const Vector3P &n) { _normal = n; }
  void SetD(float d) { _d = d; }
  float Distance(const Vector3P &p) const { return _normal.DotProduct(p) + _d; }
  // The plane of the parent space expressed in the space of m.
  void ToLocal(const Matrix4P &m);
  // Keeps the part of A + t(B - A), tMin <= t <= tMax, on the positive side
  // of the plane moved by offset; returns the crossing parameter.
  float ClipSegment(float &tMin, float &tMax, const Vector3P &a, const Vector3P &b, float offset) const;
  bool operator==(const Plane &) const = default;

private:
  Vector3P _normal{0, 0, 0};
  float _d = 0;
};

// A read-only view of one face: its vertex count and vertex indices.
class FaceView {
public:
  explicit FaceView(const uint16_t *data) : _data(data) {}
  int N() const { return _data[0]; }
  int GetVertex(int i) const { return _data[1 + i]; }
  // The byte size of the face in the face data.
  int ByteSize() const { return 2 + 2 * N(); }

  // Whether the point lies inside the face seen from above (every edge
  // test non-negative). With any output asked for, also the face's height
  // above the point and its slopes along x and z; a vertical face then
  // answers false.
  bool InsideXZ(const VertexTable &positions, const Plane &plane, const Vector3P &point, float *y = nullptr,
                float *dX = nullptr, float *dZ = nullptr) const;
  // 0 for a point inside the face seen from above, else the smallest
  // squared xz distance to one of its vertices; 1e10 for fewer than three
  // vertices.
  float DistanceXZ2(const VertexTable &level, const Vector3P &point) const;
  // Whether the line through the point along the direction passes through
  // the face: for every edge e = cur - prev, -(direction x e).(point - cur)
  // is non-negative. Positions are indexed by the face's vertices.
  bool InsideAlong(const Vector3P *positions, const Vector3P &direction, const Vector3P &point) const;
  // The squared distance along that line: ((point - P0).direction)^2 when
  // the line passes through the face, else the smallest squared distance
  // from the point to a vertex; 0 for fewer than three vertices.
  // outDirection (when given, and the face has three vertices) receives the
  // direction.
  float DistanceAlong2(const Vector3P *positions, const Vector3P &direction, const Vector3P &point,
                       Vector3P *outDirection = nullptr) const;
  // The edge test of InsideXZ on y and z: true when every edge gives the
  // same side.
  bool InsideYZ(const Vector3P *positions, const Vector3P &point) const;
  // Whether the face turns its back to the eye at the origin of the
  // positions' space: with A, B, C its first three corners,
  // A . ((C - A) x (B - A)) < 0. False for fewer than three vertices.
  bool IsBackFace(const Vector3P *positions) const;

private:
  const uint16_t *_data;
};

// One face built by code before it enters a level.
class Poly {
public:
  Poly() = default;
  Poly(std::initializer_list<int> vertices);
  int N() const { return _data[0]; }
  void SetN(int n) { _data[0] = uint16_t(n); }
  int GetVertex(int i) const { return _data[1 + i]; }
  void Set(int i, int vertex) { _data[1 + i] = uint16_t(vertex); }
  FaceView View() const { return FaceView(_data); }
  operator FaceView() const { return View(); }
  bool InsideXZ(const VertexTable &positions, const Plane &plane, const Vector3P &point, float *y = nullptr,
                float *dX = nullptr, float *dZ = nullptr) const {
    return View().InsideXZ(positions, plane, point, y, dX, dZ);
  }
  float DistanceXZ2(const VertexTable &level, const Vector3P &point) const { return View().DistanceXZ2(level, point); }

private:
  uint16_t _data[1 + MaxFaceVertices] = {};
};

// Faces stored back to back in one byte buffer: a 16-bit count n and n
// 16-bit vertex indices each (2n + 2 bytes, no padding); a face is
// addressed by the byte offset of its count. The buffer comes from the
// global allocator and grows by 32 bytes while it is below 64 bytes, by
// half its capacity above.
class FaceData {
public:
  FaceData() = default;
  FaceData(const FaceData &other);
  FaceData(FaceData &&other) noexcept;
  FaceData &operator=(const FaceData &other);
  FaceData &operator=(FaceData &&other) noexcept;
  ~FaceData();

  int Size() const { return _size; }          // bytes in use
  int Capacity() const { return _capacity; }  // bytes
  int NFaces() const { return _count; }
  int Begin() const { return 0; }
  int End() const { return _size; }
  int Next(int offset) const { return offset + (*this)[offset].ByteSize(); }
  FaceView operator[](int offset) const { return FaceView(_data + offset / 2); }
  const uint16_t *Data() const { return _data; }
  // The bytes in use, for filling after Resize.
  uint16_t *Data() { return _data; }
  // Appends a face (at most MaxFaceVertices of its vertices); returns its
  // offset.
  int Add(FaceView face);
  // Appends count faces laid out as the face data holds them (bytes long).
  void AppendRaw(const uint16_t *words, int bytes, int count);
  void Clear() {
    Realloc(0);
    _count = 0;
  }
  // The capacity cut to the bytes in use.
  void Compact() { Realloc(_size); }
  // The capacity becomes bytes (nothing when it is that already); bytes
  // below the bytes in use cut them; 0 gives back the block.
  void Realloc(int bytes);
  // Reallocates to max when the capacity lies outside [min, max].
  void Reserve(int min, int max) {
    if (_capacity < min || _capacity > max) Realloc(max);
  }
  // Room for at least bytes.
  void Reserve(int bytes) {
    if (_capacity < bytes) Realloc(bytes);
  }
  // Room for n faces: max(Size(), 10 n) bytes.
  void ReserveFaces(int n);
  // The bytes in use become bytes, the capacity growing as Add grows it;
  // bytes added are zero until written.
  void Resize(int bytes);
  // The offset of face i, walking the counts from the start. A walk that
  // would pass the bytes in use (also for a count whose face runs past
  // them) reports "No entry" and gives the bytes in use.
  int OffsetOfFace(int i) const;
  // The face data rewritten from pieces of another (whole faces).
  void AppendRange(const FaceData &src, int beg, int end);

  // ---- clipped copies for the software draw (lib/Scene/faceArray.cpp) ----
  // A copy keeps the sections of its source, one for one and in order,
  // with their ranges moved onto the copied faces (a section whose faces
  // all went is empty). The positions are the table's camera space.
  //
  // This becomes the faces of source (with sourceSections) that are not
  // back faces when backFaceCull is set, clipped by the frustum planes of
  // clipMask (0: copied unchanged); sections receives the copied sections.
  void Clip(const FaceData &source, const AutoArray<ShapeSection> &sourceSections, AutoArray<ShapeSection> &sections,
            TLVertexTable &table, const Camera &camera, uint32_t clipMask, bool backFaceCull);
  // The same for drawing on the terrain: faces of sections flagged 0x2 are
  // cut along the terrain cells and their diagonals of the landscape and
  // laid onto it (offset above), the others only clipped; every piece is
  // clipped by all six planes.
  void ClipOnSurface(const FaceData &source, const AutoArray<ShapeSection> &sourceSections,
                     AutoArray<ShapeSection> &sections, TLVertexTable &table, const Camera &camera,
                     const Landscape *land, float offset);
  // Appends the face unless it is a back face; its offset, else -1.
  int AddIfFront(FaceView face, const TLVertexTable &table);
  // Appends the face clipped by the planes of clipMask unless it is a back
  // face or clipped away; its offset, else -1.
  int AddClipped(FaceView face, TLVertexTable &table, const Camera &camera, uint32_t clipMask);

  // Draws the level whose faces these are (with its sections) from a
  // filled vertex table: clipped and lit, section by section, through the
  // engine's transformed-mesh operations.
  void Draw(const AutoArray<ShapeSection> &sections, const TLLightingScene &scene, const Landscape *land,
            const Color &color, TLVertexTable &table, const LightList &lights, const AnimationContext *context,
            const Shape &level, uint32_t clipFlags, uint32_t drawFlags, const Matrix4P &invObject) const;
  // Fills a vertex table for the object's transform and draws.
  void DrawSW(const AutoArray<ShapeSection> &sections, const TLLightingScene &scene, const Landscape *land,
              const Color &color, const LightList &lights, const AnimationContext *context, const Shape &level,
              uint32_t clipFlags, uint32_t drawFlags, const Matrix4P &object, const Matrix4P &invObject) const;

private:
  // Makes room for extra more bytes by the growth rule.
  void Grow(int extra) {
    if (_capacity >= _size + extra) return;
    const int growth = _capacity < 64 ? 32 : _capacity / 2;
    Reserve(_size + extra, _size + extra + growth - 1);
  }

  uint16_t *_data = nullptr;
  int _size = 0;
  int _capacity = 0;
  int _count = 0;
};

// Face operations (P_i is the position of the face's i-th vertex).
Vector3P FaceNormal(FaceView face, const VertexTable &vertices);
// The plane through three corners, its normal on the side the corners' winding gives.
Plane PlaneThroughCorners(const Vector3P &p0, const Vector3P &p1, const Vector3P &p2);
Plane FacePlane(FaceView face, const VertexTable &vertices);
// The plane's normal kept and its distance recomputed from P0.
void FacePlaneDistance(Plane &plane, FaceView face, const VertexTable &vertices);
float FaceArea(FaceView face, const VertexTable &vertices);
float FaceUVArea(FaceView face, const VertexTable &vertices, int stage);
float FaceTopArea(FaceView face, const VertexTable &vertices);
float FaceTexelRatioU(const VertexTable &vertices, int stage, FaceView face);
float FaceTexelRatioV(const VertexTable &vertices, int stage, FaceView face);

// ---- sections --------------------------------------------------------------------------

// Special flags of sections and levels that the model code tests by name.
namespace SectionFlags {
constexpr uint32_t IsHidden = 0x400000;
constexpr uint32_t IsHiddenProxy = 0x10000000;
constexpr uint32_t DrawLast = 0x20000;
constexpr uint32_t ClampMask = 0xE000;
constexpr uint32_t ClampDefault = 0x2000;
constexpr uint32_t DecalMask = 0x3000;
constexpr uint32_t NoMipmapBias = 0x800000;
} // namespace SectionFlags

// The drawing properties of a run of faces.
class SectionProperties {
public:
  SectionProperties();
  ~SectionProperties();
  SectionProperties(const SectionProperties &other);
  SectionProperties &operator=(const SectionProperties &other);

  Texture *GetTexture() const { return _texture; }
  void SetTexture(Texture *texture);
  TexMaterial *GetMaterial() const { return _material; }
  void SetMaterial(TexMaterial *material);
  uint32_t Special() const { return _special; }
  void SetSpecial(uint32_t special) { _special = special; }
  float GetAreaOTex(int stage) const { return _areaOTex[stage]; }
  void SetAreaOTex(int stage, float area) { _areaOTex[stage] = area; }

  // No texture, no flags, areas not computed; the material stays.
  void Clear();
  // Same texture, material and flags.
  bool IsEqual(const SectionProperties &other) const {
    return _texture == other._texture && _material == other._material && _special == other._special;
  }
  bool IsDifferent(const SectionProperties &other) const { return !IsEqual(other); }
  SurfaceInfo *GetSurfaceInfo() const;
  // The texture becomes the frame of an animated texture for phase 0..1.
  void SetAnimationPhase(float phase);
  RString GetDebugText() const;

  static constexpr float AreaNotComputed = -1000.0f;

private:
  Ref<Texture> _texture;
  Ref<TexMaterial> _material;
  uint32_t _special = 0;
  float _areaOTex[2] = {AreaNotComputed, AreaNotComputed};
};

// A section: properties, the byte range of its faces and its bone window.
class ShapeSection : public SectionProperties {
public:
  ShapeSection() = default;
  ShapeSection(const SectionProperties &properties, int beg, int end)
      : SectionProperties(properties), beg(beg), end(end) {}
  const SectionProperties &Properties() const { return *this; }
  // Same properties and bone window.
  bool IsSameDraw(const ShapeSection &other) const {
    return IsEqual(other) && boneStart == other.boneStart && boneCount == other.boneCount;
  }

  int32_t beg = 0, end = 0;
  int32_t boneStart = 0, boneCount = 0;

  // ---- skeleton binding ----
  // The skeleton bone the whole section follows; -1 when none.
  int32_t bone = -1;
};

// Face ranges while sections are built.
struct FaceRange {
  int32_t beg = 0, end = 0;
};
class FaceRanges : public AutoArray<FaceRange> {
public:
  bool Contains(int offset) const;
  // False (with an error line) for an empty or reversed pair or two pairs
  // that overlap.
  bool Validate() const;
};

// The sub-skeleton index of a bone (255 = none) and a second byte.
class SubSkeletonIndex {
public:
  SubSkeletonIndex(int index = -1, uint8_t second = 0);
  uint8_t Index() const { return _index; }
  uint8_t Second() const { return _second; }

private:
  uint8_t _index = 255;
  uint8_t _second = 0;
};

// ---- selections ------------------------------------------------------------------------

// A list of 16-bit vertex or face indices.
class IndexSelection : public Buffer<short> {
public:
  using Buffer<short>::Buffer;
};

// Indices with a weight each; weights of 254 or more count as full, and a
// selection of full weights keeps no weights.
class WeightedSelection {
public:
  static constexpr uint8_t FullWeight = 254;
  // indices and (optionally) weights of n entries.
  void Set(const short *indices, const uint8_t *weights, int n);
  int Size() const { return _indices.Size(); }
  short operator[](int i) const { return _indices[i]; }
  // 255 for a fully weighted entry.
  uint8_t Weight(int i) const { return _weights.Size() > 0 ? _weights[i] : 255; }
  bool HasWeights() const { return _weights.Size() > 0; }
  const IndexSelection &Indices() const { return _indices; }
  const Buffer<uint8_t> &Weights() const { return _weights; }
  void Clear() {
    _indices.Delete();
    _weights.Delete();
  }
  double GetMemoryUsed() const { return _indices.GetMemoryUsed() + _weights.GetMemoryUsed(); }

private:
  IndexSelection _indices;
  Buffer<uint8_t> _weights;
};

// A selection of a level's vertices and faces by name.
class NamedSelection {
public:
  NamedSelection() = default;
  explicit NamedSelection(const RString &name) : _name(name) {}
  const RString &GetName() const { return _name; }
  void SetName(const RString &name) { _name = name; }
  WeightedSelection &Vertices() { return _vertices; }
  const WeightedSelection &Vertices() const { return _vertices; }
  WeightedSelection &Faces() { return _faces; }
  const WeightedSelection &Faces() const { return _faces; }
  Buffer<int> &Sections() { return _sections; }
  const Buffer<int> &Sections() const { return _sections; }
  bool NeedsSections() const { return _needsSections; }
  void SetNeedsSections(bool on) { _needsSections = on; }
  bool IsMarkedUsed() const { return _used; }
  void SetMarkedUsed(bool on) { _used = on; }
  // The memory of the two weighted selections (name and sections not counted).
  double GetMemoryUsed() const { return _vertices.GetMemoryUsed() + _faces.GetMemoryUsed(); }

  // ---- use tracking ----
  // Records that code read this selection of the model's level: the name
  // joins the model's used list (logged the first time). Not while the
  // model loads, not on the memory or a collision-like level, not when the
  // used mark is set.
  void MarkUsed(LODShape *model, int level) const;

private:
  WeightedSelection _vertices;
  RString _name;
  WeightedSelection _faces;
  Buffer<int> _sections;
  bool _needsSections = false;
  bool _used = false;
};

// A name/value pair of a level's named properties.
struct NamedProperty {
  RString name;
  RString value;
};
// The first pair whose name equals name ignoring ASCII case; -1 when none.
int FindNamedPair(const AutoArray<NamedProperty> &pairs, const char *name);

// One animation phase: a position per vertex at a time.
struct AnimationPhase {
  AutoArray<Vector3P> positions;
  float time = 0;
};

// ---- proxies, components and handlers ------------------------------------------------

// A place in a level where another model is drawn.
class ProxyObject : public RefCount {
public:
  ProxyObject() = default;
  ProxyObject(const ProxyObject &other) = default;
  ProxyObject &operator=(const ProxyObject &) = delete;
  bool operator==(const ProxyObject &other) const {
    return name == other.name && transform == other.transform && invTransform == other.invTransform &&
           id == other.id && index == other.index && section == other.section && bone == other.bone;
  }

  RString name;
  Matrix4P transform = MIdentity;
  Matrix4P invTransform = MIdentity;
  int32_t id = -1;
  int32_t index = 0;
  int32_t section = -1;
  int32_t bone = -1;
};

// One convex piece of a collision level.
class ConvexComponent : public RefCount {
public:
  ConvexComponent() = default;
  ConvexComponent(const ConvexComponent &) = delete;
  ConvexComponent &operator=(const ConvexComponent &) = delete;
  // 4 bytes per face list slot.
  double GetMemoryUsed() const override { return double(uint32_t(_faces.MaxSize()) * 4u); }
  // 4 per face list slot + 2 per vertex index.
  int32_t DataSize() const { return int32_t(uint32_t(_faces.MaxSize()) * 4u + uint32_t(_vertices.Size()) * 2u); }
  // Box, centre and radius from the level's positions of its vertices.
  void Recompute(const VertexTable &level);
  // Every face plane of the component has the point on its positive side.
  bool Contains(const AutoArray<Plane> &planes, const Vector3P &point) const;

  RString _name;
  int32_t _number = 0;
  IndexSelection _vertices;
  AutoArray<int> _faces;
  Vector3P _minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P _center{0, 0, 0};
  float _radius = 0;
  Ref<Texture> _texture;
  Ref<SurfaceInfo> _surface;
};

// The convex components of one collision level.
class ConvexComponents : public RefCount, public RefArray<ConvexComponent> {
public:
  ConvexComponents() = default;
  // Shares the components of other.
  ConvexComponents(const ConvexComponents &other)
      : RefCount(other), RefArray<ConvexComponent>(other), _valid(other._valid) {}
  ConvexComponents &operator=(const ConvexComponents &) = delete;
  double GetMemoryUsed() const override { return 0; }

  // The first component with the number, -1 when none.
  int FindComponent(int number) const;
  // 24 + 4 per array slot + each component's data size.
  int32_t MemorySize() const;
  // Recomputes every component once the level's vertices moved.
  void Prepare(const VertexTable &level);
  bool IsValid() const { return _valid; }
  void SetValid(bool valid) { _valid = valid; }

private:
  bool _valid = false;
};

// Hears of a model's and its levels' loading.
class LODShapeLoadHandler {
public:
  virtual ~LODShapeLoadHandler();
  virtual void LODShapeLoaded(LODShape *shape) {}
  virtual void LODShapeUnloaded(LODShape *shape) {}
  virtual void ShapeLoaded(LODShape *shape, int level) {}
  virtual void ShapeUnloaded(LODShape *shape, int level) {}
  virtual bool PrepareProxiesForDrawing(LODShape *shape, int level, const void *proxies, int count, bool wait) {
    return true;
  }

  int32_t _registeredCount = 0;
};

// The model's animations (lib/Animation/animation.cpp): the animation types in
// configuration order and, per level and skeleton bone, the ascending
// indices of the types that drive that bone. Registered as a load handler,
// it binds every type as the model's levels load and unload.
class AnimationHolder : public LODShapeLoadHandler {
public:
  AnimationHolder();
  ~AnimationHolder() override;

  void ShapeLoaded(LODShape *shape, int level) override { InitLevel(shape, level); }
  void ShapeUnloaded(LODShape *shape, int level) override { DeinitLevel(shape, level); }
  virtual void SerializeBinLevel(SerializeBinStream &f, int level);
  // The types, then per level the bone lists; loading checks every count
  // and index against the data and the types (LSUnsupportedFormat).
  virtual void SerializeBin(SerializeBinStream &f);
  virtual int GetMemoryUsed() const;

  // Rebuilds the types from the entries of an "Animations" class, base
  // classes' entries first (a redefined entry at the derived position).
  void LoadAnimations(LODShape *model, const ParamEntry &cls);
  void InitLevel(LODShape *model, int level);
  void DeinitLevel(LODShape *model, int level);
  // The first type of that name (without case); -1 when none.
  int FindByName(const char *name) const;
  // Removes the type; stored indices above it move down by one.
  void RemoveAnimation(int index);
  void Clear();
  void Add(AnimationType *type);

  int Size() const { return _animations.Size(); }
  AnimationType *operator[](int i) const { return _animations[i]; }
  int NLevels() const { return _bones.Size(); }
  int NBones(int level) const { return level >= 0 && level < _bones.Size() ? _bones[level].Size() : 0; }
  // The types driving the bone in the level, ascending.
  const AutoArray<int32_t> &BoneAnimations(int level, int bone) const { return _bones[level][bone]; }

private:
  RefArray<AnimationType> _animations;
  AutoArray<AutoArray<AutoArray<int32_t>>> _bones;
};

// ---- engine shape properties ---------------------------------------------------------

// What a render engine asks of a drawn thing, and its two handles there.
class EngineShapeProperties {
public:
  EngineShapeProperties() = default;
  virtual ~EngineShapeProperties() = default;
  virtual int32_t GetEngineQuery() const { return 0; }
  // The tree-crown box (minimum, maximum).
  virtual void GetTreeCrown(Vector3P (&box)[2]) const;
  virtual float GetShadowOffset() const { return 0; }

  int32_t _engineHandle[2] = {-1, -1};
};

// ---- level references ----------------------------------------------------------------

// The reference through which a model reaches one level.
class ShapeRef : public RefCountSafe {
public:
  ShapeRef() = default;
  explicit ShapeRef(Shape *shape);
  ~ShapeRef() override;
  ShapeRef(const ShapeRef &) = delete;
  ShapeRef &operator=(const ShapeRef &) = delete;

  virtual int NFaces() const;
  virtual uint32_t Special() const;
  virtual uint32_t GetOrHints() const;
  virtual PackedColor &GetColor(PackedColor &color) const;
  virtual bool HasBones() const;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() const = 0;
  virtual bool IsLoaded() const = 0;
  virtual bool Request(bool loadNow) = 0;
  virtual ShapeRefManaged *GetManagedInterface() { return nullptr; }

  Shape *GetShape() const { return _shape; }
  // Attaches a level (null lets the old one go).
  void SetShape(Shape *shape);

protected:
  Ref<Shape> _shape;
};

// The reference of a level that is always in memory.
class ShapeRefPermanent : public ShapeRef {
public:
  using ShapeRef::ShapeRef;
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return true; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
};

// Keeps a level locked while it lives.
class ShapeUsedLock {
public:
  ShapeUsedLock(const LODShape *shape, int level);
  ~ShapeUsedLock();
  ShapeUsedLock(const ShapeUsedLock &) = delete;
  ShapeUsedLock &operator=(const ShapeUsedLock &) = delete;
  Shape *operator->() const { return _ref ? _ref->GetShape() : nullptr; }
  Shape *GetShape() const { return _ref ? _ref->GetShape() : nullptr; }
  explicit operator bool() const { return GetShape() != nullptr; }

private:
  ShapeRef *_ref;
};

// ---- the scene's side -----------------------------------------------------------------

// What model code needs of the scene and the shape bank; the default
// answers for a program without a scene.
class ShapeSceneFunctions {
public:
  virtual ~ShapeSceneFunctions() = default;
  // Makes the engine's vertex buffer of the level; false when it cannot.
  virtual bool CreateVertexBuffer(LODShape &shape, int level) { return false; }
  // Whether the level is in memory and may be locked without waiting.
  virtual bool IsLevelLoaded(LODShape &shape, int level) { return true; }
  // Takes a level's geometry and its reference out of the shape bank's
  // lists of releasable levels (either may be null).
  virtual void TakeFromReleasable(Shape *shape, ShapeRef *ref);
  // Draws the shadow of an instance's object.
  virtual void DrawObjectShadow(int32_t cb, void *object, int a, int b, const Matrix4P &transform, uint32_t flags) {}
};
ShapeSceneFunctions *GetShapeSceneFunctions();
void SetShapeSceneFunctions(ShapeSceneFunctions *functions);

// The stream a streamed level is read again from.
// What a streamed level's geometry and faces are read again from.
class ShapeLoadSource {
public:
  virtual ~ShapeLoadSource() = default;
  // Reads the geometry block and the faces into the level.
  virtual bool LoadGeometry(Shape &shape) { return true; }
  // Asks for the data to be ready; true when it is.
  virtual bool Request(Shape &shape) { return true; }
  // The name in messages.
  virtual RString GetName() const;
  // The skeleton of the owning model.
  virtual Skeleton *GetSkeleton() const { return nullptr; }
};

// ---- texture areas --------------------------------------------------------------------

// For every texture a level can draw, the largest surface one unit of its
// texture area covers; the flag marks material stages without a
// source-dependent value.
class TextureAreaTable {
public:
  struct Entry {
    Ref<Texture> texture;
    float value = 0;
    uint8_t flag = 0;
  };
  // The larger value for a known texture (a non-zero flag replaces the
  // old one), else a new entry.
  void Add(Texture *texture, float value, uint8_t flag);
  // The first entry's value for the texture; 0 when none.
  float Find(const Texture *texture) const;
  int Size() const { return _entries.Size(); }
  const Entry &operator[](int i) const { return _entries[i]; }
  bool IsValid() const { return _valid; }
  void SetValid(bool valid) { _valid = valid; }
  void Compact();
  void Clear();

private:
  AutoArray<Entry> _entries;
  bool _valid = false;
};

// The thin line elements of a level (wires, antennas): segments in model
// space drawn as camera-facing quads of their width, all with one material
// and one set of flags.
struct LineElement {
  Vector3P start{0, 0, 0};
  Vector3P end{0, 0, 0};
  float width = 0;
};
struct LineElementList {
  AutoArray<LineElement> elements;
  Ref<TexMaterial> material;
  uint32_t flags = 0;
};


// ---- the level ------------------------------------------------------------------------

class Shape : public VertexTable, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
  friend class ShapeRef;

public:
  Shape();
  // A copy; phases and selections only on request, the extra vertex
  // attributes passed to the vertex table copy.
  Shape(const Shape &src, bool copyPhases, bool copySelections, bool copyVertexExtras = true);
  Shape &operator=(const Shape &) = delete;
  ~Shape() override;

  double GetMemoryUsed() const override;
  bool IsLoadLocked() const override;
  virtual void NotifyHook() {}
  virtual bool CanReleaseHook() { return true; }

  // ---- whole level ----
  void Clear();
  void ClearSelections();
  void Compact();
  // The memory the shape bank counts for the level.
  int32_t GetMemoryEstimate(bool withFaces) const;

  // ---- faces and sections ----
  int NFaces() const { return _face.NFaces(); }
  const FaceData &Faces() const { return _face; }
  FaceView Face(int offset) const { return _face[offset]; }
  int NSections() const { return _sections.Size(); }
  const ShapeSection &GetSection(int i) const { return _sections[i]; }
  ShapeSection &GetSection(int i) { return _sections[i]; }
  const AutoArray<ShapeSection> &Sections() const { return _sections; }
  void SetFaces(const FaceData &faces, const AutoArray<ShapeSection> &sections);
  // The same taking the arrays over.
  void SetFaces(FaceData &&faces, AutoArray<ShapeSection> &&sections);
  void ClearFaces();
  // Appends a face and its properties record; the record's index.
  int AddFace(FaceView face, const SectionProperties &properties);
  // Appends a face with no properties record (sections made later).
  int AddFaceOnly(FaceView face) { return _face.Add(face); }
  // Face i of the level (see FaceData::OffsetOfFace).
  FaceView FaceByIndex(int i) const { return _face[_face.OffsetOfFace(i)]; }
  // Refused on a level with named selections.
  void AddSection(const ShapeSection &section);
  void AddFaceWithSection(FaceView face, const SectionProperties &properties);
  void SetSingleSection(const SectionProperties &properties);
  void BuildFaceOffsets();
  int FaceOffset(int index) const { return (*_faceIndexToOffset)[index]; }
  Buffer<int32_t> *FaceOffsets() const { return _faceIndexToOffset; }
  int FaceIndexFromOffset(int offset) const;
  const AutoArray<SectionProperties> &FaceProperties() const { return _faceProperties; }

  // Checks of offsets and sections; false at the first failure.
  bool VerifyStructure() const;
  void SortSections();
  void SortSectionsByMaterial();
  void MergeSections(int start);
  // Appends copies of sections [beg, end) in which neighbours with equal
  // texture, material and special flags whose faces follow on are joined:
  // the smaller set a pass that needs no finer split can draw in place of
  // the originals. Nothing is appended when joining saves no section.
  // Answers the number of sections appended.
  int AppendReducedSections(int beg, int end);
  void UnifyClamping();
  // The vertex declaration from the sections' materials.
  void CalculateVertexDeclaration();
  // Shaders supported, material render bits and can-instance from the
  // sections' materials and the selections.
  void CalculateMaterialSettings();
  int GetVertexDeclaration() const { return _vertexDeclaration; }
  bool IsVertexDeclarationValid() const { return _vertexDeclarationValid; }
  bool AreShadersSupported() const { return _shadersSupported; }
  uint32_t GetMaterialRenderBits() const { return _materialRenderBits; }
  // A material of the level wants the model's tree-crown box.
  bool AsksForTreeCrown() const { return (_materialRenderBits & 1) != 0; }
  bool CanInstance() const { return _canInstance; }
  void ClearCanInstance() { _canInstance = false; }

  // ---- level-wide setters over all sections ----
  uint32_t Special() const { return _special; }
  void SetSpecial(uint32_t flags);
  void AddFlags(uint32_t flags);
  // ORs flags into the level's own word only; the sections keep theirs.
  void AddLevelFlags(uint32_t flags) { _special |= flags; }
  void AndFlags(uint32_t mask);
  // Usage hint 2 to the texture of every section.
  void SetTexturesUsage();
  // The textures of sections whose material draws vegetation get a usage
  // hint: 200 for the grass shader, 100 for the leaf and trunk shaders (the
  // section's texture and every stage texture of the material).
  void SetTextureUsageByShader();
  void SetMaterialAll(TexMaterial *material);
  void SetMaterialAndTextureAll(TexMaterial *material, Texture *texture);
  void SetEmmisiveAll(const Color &color);
  void SetAmbientAll(const Color &color);
  void SetDiffuseAll(const Color &color);
  void SetForcedDiffuseAll(const Color &color);
  void SetRenderFlagAll(int bit, bool on);

  // ---- clip flags ----
  void RecalculateFaceFlags();
  void AndClipFlags(uint32_t mask);
  void ClearClipFlags(uint32_t mask);
  void SetClipFlags(uint32_t mask);
  void ChangeClipFlags(uint32_t andMask, uint32_t orValue);
  void CalculateMinMax();
  // The box of the positions (each maximum at least 0.0001 above its
  // minimum), or the stored box.
  void GetBoundingBox(Vector3P (&box)[2], bool fromPositions) const;
  void SetVertexByte(int vertex, float x);

  // ---- planes and colours ----
  const AutoArray<Plane> &Planes() const { return _plane; }
  const Plane &GetPlane(int i) const { return _plane[i]; }
  bool ArePlanesValid() const { return _planesValid; }
  void CalculatePlanes(bool exact);
  void EnsurePlanes();
  void CreatePlanes();
  bool CheckPlanes();
  void CalculateColors();
  PackedColor GetColor() const { return _color; }
  PackedColor GetColorTop() const { return _colorTop; }
  void SetColors(PackedColor color, PackedColor top) {
    _color = color;
    _colorTop = top;
  }

  // ---- textures, maps, selections, properties, phases, proxies ----
  RefArray<Texture> &Textures() { return _textures; }
  const RefArray<Texture> &Textures() const { return _textures; }
  Texture *FindTexture(const char *name) const;
  // Asks the level's textures for the mipmaps an appearance of sizeFactor
  // needs: the level's texture-area table when it is valid, else each
  // section's texture, material stages and (withAnimations) the frames of
  // animated textures; sections from the context once it copied them.
  // The count of textures not ready yet (0: all ready); quality, when
  // given, starts at 1 and is below 1 when one is missing.
  int PrepareTextures(float sizeFactor, const AnimationContext *context = nullptr, bool withAnimations = false,
                      float *quality = nullptr);
  // Whether the level can be shown now: PrepareTextures with the same
  // arguments finds no texture outstanding.
  bool AreTexturesReady(float sizeFactor, const AnimationContext *context = nullptr, bool withAnimations = false,
                        float *quality = nullptr) {
    return PrepareTextures(sizeFactor, context, withAnimations, quality) == 0;
  }
  // Queues mipmap requests of the textures in use for an appearance of
  // sizeFactor at the scene camera's projected-area factor (flag 0x800000:
  // the best mipmaps); texturesOnly leaves the materials' stages out.
  // (lib/Scene/shapeDraw.cpp)
  void RequestTextures(float sizeFactor, const AnimationContext *context, uint32_t flags, bool texturesOnly);
  // Set once every section's textures and material were found ready; it
  // spares ready levels the walk over their sections.
  bool AreTexturesReadyCached() const { return _texturesReady; }
  void SetTexturesReadyCached(bool ready) { _texturesReady = ready; }
  // Walks the sections: false at the first texture, material stage texture
  // or material that is not ready; true (and the cached flag set) otherwise.
  bool CheckTexturesReady();
  AutoArray<int16_t> &PointToVertex() { return _pointToVertex; }
  const AutoArray<int16_t> &PointToVertex() const { return _pointToVertex; }
  // Whether the level keeps the editable model's point numbering.
  bool ExplicitPoints() const { return _pointToVertex.Size() > 0 || _vertexToPoint.Size() > 0; }
  AutoArray<int16_t> &VertexToPoint() { return _vertexToPoint; }
  const AutoArray<int16_t> &VertexToPoint() const { return _vertexToPoint; }
  int NNamedSel() const { return _namedSel.Size(); }
  NamedSelection &NamedSel(int i) { return _namedSel[i]; }
  const NamedSelection &NamedSel(int i) const { return _namedSel[i]; }
  int AddNamedSel(const NamedSelection &selection) { return _namedSel.Add(selection); }
  int FindNamedSel(const char *name) const;
  const RString &GetNamedProperty(const char *name) const;
  void SetNamedProperty(const char *name, const char *value);
  const AutoArray<NamedProperty> &NamedProperties() const { return _namedProperties; }
  int NPhases() const { return _phases.Size(); }
  AutoArray<AnimationPhase> &Phases() { return _phases; }
  const AutoArray<AnimationPhase> &Phases() const { return _phases; }
  // The phases around time t and the blend between them; selector b < 0
  // takes every phase, b >= 0 the window of phases from b - 0.1 to b + 1
  // (wrapping around). The factor is left alone with fewer than 2 phases.
  void FindPhases(float t, float b, int &prev, int &next, float &factor) const;
  int PhaseAtOrBefore(float t) const;
  int PhaseAfter(float t) const;
  void SetPhase(int phase);
  Vector3P AnimatedPoint(int vertex, float t, float b) const;
  const AutoArray<int32_t> &UsedBones() const { return _usedBones; }
  AutoArray<int32_t> &UsedBones() { return _usedBones; }
  const RefArray<ProxyObject> &Proxies() const { return _proxies; }
  void AddProxy(ProxyObject *proxy) { _proxies.Add(Ref<ProxyObject>(proxy)); }

  // ---- references ----
  // The level's reference; a new permanent one when it has none (the
  // caller takes a reference when it must outlive the call).
  ShapeRef *GetShapeRef();
  ShapeRef *GetShapeRefIfAny() const { return _shapeRef; }

  // ---- streaming ----
  void SetLoadSource(std::unique_ptr<ShapeLoadSource> source) { _loadSource = std::move(source); }
  bool HasLoadSource() const { return _loadSource != nullptr; }
  // The main-thread lock count and the count of the command-buffer scope.
  int32_t _geometryLocked[2] = {0, 0};

  // ---- drawing (lib/Scene/shapeDraw.cpp) ----
  // Draws sections [beg, end) (all for an empty range) through the engine:
  // from the level's vertex buffer when it has one the engine can draw
  // and the flags allow it, else transformed, clipped and lit in software
  // with the world scene's camera (nothing without a scene). pars is the
  // pass description handed to the engine; its first word is the pass
  // count.
  void Draw(int32_t cb, const AnimationContext *context, const Color &color, int beg, int end,
            const LightList &lights, uint32_t clipFlags, uint32_t drawFlags, const Matrix4P &matrix, float value,
            const DrawParameters &pars) const;
  // The vertex-buffer path's loop over sections [beg, end).
  void DrawSections(int32_t cb, const AnimationContext *context, const Color &color, int beg, int end,
                    uint32_t drawFlags, int32_t bias, const DrawParameters &pars) const;

  // ---- geometry locks and vertex buffers (shapeGeometry.cpp) ----
  // True when this is the first main-thread lock of a streamed geometry.
  bool LockGeometryCount();
  // True when this is the last main-thread unlock of a streamed geometry.
  bool UnlockGeometryCount();
  bool IsGeometryLocked() const;
  // In the shape bank's list of releasable geometries.
  bool IsInList() const { return IsStored(); }
  // The bytes the bank's geometry list charges: face bytes + 32 per vertex.
  int32_t GeometryListSize() const { return int32_t(_face.Size() + 32 * _nVertex); }
  bool IsSkinned() const { return _subSkeleton.Size() > 0; }
  // Makes the engine's buffer of kind (1, 3 or 5; 8 makes none) for the
  // level; owner is the model the level belongs to, or null.
  void ConvertToVertexBuffer(int kind, LODShape *owner, int level);
  // Drops the level's buffer (the buffer is told first).
  void ReleaseVertexBuffer();

  // ---- binary level record and geometry streaming ----
  // Stream positions of a level record's parts: the geometry-size int, the
  // end of the geometry block, the start and end of the face data.
  struct BinaryRanges {
    uint32_t geometryStart = 0, geometryEnd = 0, faceStart = 0, faceEnd = 0;
  };
  // Transfers one level record; without loadGeometry a loading stream
  // drops the faces and skips the geometry block.
  void SerializeBin(SerializeBinStream &f, bool loadGeometry, BinaryRanges &ranges, LODShape *model);
  // The geometry block alone (from its geometry-size int on).
  void SerializeGeometryBin(SerializeBinStream &f, const LODShape *model);
  // The face data alone (count, size, faces).
  void SerializeFacesBin(SerializeBinStream &f, bool keep);
  bool IsGeometryLoaded() const { return Positions().Size() == _nVertex; }
  // Asks the load source for the geometry; true when it is ready.
  bool RequestGeometry();
  // Reads the geometry through the load source when it is not in memory;
  // false when the source failed.
  bool LoadGeometry();
  void UnloadGeometry();
  // Loads the geometry, then drops the load source for good.
  void DetachLoadSource();
  bool HasWarnings() const { return _warnings; }
  bool _warnings = false;

  // ---- level processing (vertices, faces, skinning, phases) ----
  // Clamp bits 0x2000/0x4000/0x8000 of the undecided face records.
  void ComputeClampFlags();
  // Appends a copy of the vertex with its selections, point and phase
  // positions; -1 (nothing added) past 32767 vertices.
  int DuplicateVertex(int vertex);
  void CopyVertexAttributes(int oldVertex, int newVertex);
  // Gives every face corner its own vertex; false when the vertex limit
  // stopped it.
  [[nodiscard]] bool SplitSharedVertices();
  void SortVertices();
  // Inserts before the first phase of a greater time.
  void AddPhase(const AnimationPhase &phase);
  const LineElementList &GetLineElements() const { return _lineElements; }
  LineElementList &LineElements() { return _lineElements; }
  // Turns the level 180 degrees about the vertical axis (loadHandlers.cpp);
  // the vertices only while the geometry is locked for loading.
  void Reverse();
  // Turns the positions, normals and tangent pairs alone.
  void ReverseGeometry();
  // The sub-skeleton (bones in pre-order, parents first) of the used bones
  // and the child counts of its tree.
  void BuildSubSkeleton(const Skeleton *skeleton);
  const AutoArray<int32_t> &SubSkeleton() const { return _subSkeleton; }
  const AutoArray<uint8_t> &BoneTree() const { return _boneTree; }
  AutoArray<AutoArray<int32_t>> &SkeletonToSubSkeleton() { return _skeletonToSubSkeleton; }
  const AutoArray<AutoArray<int32_t>> &SkeletonToSubSkeleton() const { return _skeletonToSubSkeleton; }
  // Blends the vertices of the phases around time into the context.
  void AnimateVertices(AnimationContext &context, float time, float phaseSelector) const;
  // Marks the selections named by "sections" of the class and of the
  // classes its "sectionsInherit" chain names in cfgModels.
  void LoadSections(const ParamEntry &cls, const ParamEntry *cfgModels);
  void RemoveNamedSel(int i) { _namedSel.Delete(i); }
  // A new level in which vertices closer than the weld distance (from the
  // faces' shortest edges) share one vertex; each keeps one selection.
  Ref<Shape> Weld() const;
  // Merges the level in, transformed by m; equal vertices are shared.
  void Merge(const Shape &src, const Matrix4P &m);
  // One self-contained record per face (FullFace, shapeProcess.hpp).
  void MakeFullFaces(AutoArray<FullFace> &out, bool withSecondSet) const;
  // The neighbours of every vertex around the faces (NeighbourRecord).
  void BuildNeighbours(const AutoArray<Vector3P> &source, AutoArray<NeighbourRecord> &out,
                       const LODShape *model, float resolution) const;
  // Per-vertex arrays whose entries are all equal keep one value.
  void CondenseVertexArrays();

  // ---- tangent space and texel areas ----
  // A tangent pair per vertex from the texture mapping of the faces.
  void GenerateTangentSpace(const LODShape *model, int level);
  // The texel area of every section and coordinate stage.
  void CalculateTexelAreas();
  void BuildTextureAreas(TextureAreaTable &table);
  // Whether a fresh table equals the stored (valid) one.
  bool CheckTextureAreas();
  void ClearTextureAreas() { _textureAreaTable.Clear(); }
  TextureAreaTable &TextureAreas() { return _textureAreaTable; }
  const TextureAreaTable &TextureAreas() const { return _textureAreaTable; }

  // ---- level queries ----
  // 2 when the second coordinate set has an entry per vertex, else 1.
  int NTexCoordSets() const;
  // n positions and clip flags and their normals; the hints recomputed.
  void SetVertices(const Vector3P *positions, const uint32_t *clip, const Vector3P *normals, int n);
  // The level's box, centre and radius over the components' vertices.
  void CalculateBoundsOfComponents(const ConvexComponents &components);

  // ---- surface split ----
  // Cuts the faces along the terrain cells of the grid level and their
  // diagonals and lays every vertex on the terrain (height offset +
  // heightScale * y); rectangle: null or first column, first row, last
  // column, last row in land squares.
  void SurfaceSplit(const TerrainSurface &land, const Matrix4P &transform, float offset, float heightScale,
                    const int32_t *rectangle, bool noMerge, int gridLevel);
  // The index of a vertex between a (t = 0) and b (t = 1).
  int AddInterpolatedVertex(int a, int b, float t, bool noMerge);

  // ---- editable model reading and post-processing ----
  // Reads one level of an editable model file from its level header: the
  // resolution, or -1 (level cleared) when it cannot be read. specialFlags
  // bit 0 replaces the normals, bit 1 clears the texture coordinates; the
  // "#Mass#" tag fills masses; model and level name the level in messages.
  [[nodiscard]] float LoadEditableLevel(QIStream &in, bool reverse, int version, int specialFlags,
                                        AutoArray<float> &masses, const LODShape *model, int level);
  // The properties record of every face, for the post-processing to change.
  AutoArray<SectionProperties> &EditFaceProperties() { return _faceProperties; }
  // Whether reading reported a problem ("Warnings in ..." after processing).
  bool HasLoadWarnings() const { return _loadWarnings; }
  void SetLoadWarnings(bool on) { _loadWarnings = on; }
  // Removes the back faces of two-sided foliage faces (tree-like materials):
  // each kept face that lost its partner gets flag 0x1000.
  void MergeTwoSidedFaces();
  // Vertices, faces, face properties and selections made again from face
  // records; exact gives every corner its own vertex.
  void RebuildFromFaceList(const AutoArray<FullFace> &faces, const AutoArray<RString> &selectionOfFace,
                           bool withSecondSet, bool exact);
  // Warns about what cannot extrude and closes every shared edge of the
  // shadow-volume triangles with two degenerate fin triangles.
  void CheckShadowVolume(bool unshare, const char *modelName);
  // Bone references from the selections named after the skeleton's bones,
  // sections split to windows of at most bonesInterval bones, the
  // sub-skeleton and the references as sub-skeleton indices. False (with
  // the assertion line) when a face or section cannot fit a window or the
  // vertex limit stops a duplication.
  [[nodiscard]] bool SplitSectionsByBones(const Skeleton *skeleton, bool shadowVolume, int bonesInterval);
  // Sections as runs of faces with equal properties; the selections that
  // follow sections cover whole sections, and know which.
  void BuildSectionsFromFaces();

protected:
  bool _loadWarnings = false;

  // Reorders sections and face data by a comparator (negative: left first).
  template <class Compare>
  void SortSectionsWith(Compare compare);
  void InvalidateSections() { _vertexDeclarationValid = false; }

  AutoArray<int32_t> _usedBones;
  AutoArray<AutoArray<int32_t>> _skeletonToSubSkeleton;
  AutoArray<uint8_t> _boneTree;
  AutoArray<int32_t> _subSkeleton;
  std::unique_ptr<ShapeLoadSource> _loadSource;
  FaceData _face;
  AutoArray<ShapeSection> _sections;
  AutoArray<float> _textureAreas;
  int32_t _vertexDeclaration = 2;
  uint32_t _materialRenderBits = 0;
  bool _vertexDeclarationValid = true;
  bool _shadersSupported = true;
  bool _canInstance = true;
  bool _texturesReady = false;
  AutoArray<SectionProperties> _faceProperties;
  AutoArray<Plane> _plane;
  RefArray<Texture> _textures;
  AutoArray<int16_t> _pointToVertex;
  AutoArray<int16_t> _vertexToPoint;
  Ref<Buffer<int32_t>> _faceIndexToOffset;
  AutoArray<NamedSelection> _namedSel;
  AutoArray<NamedProperty> _namedProperties;
  AutoArray<AnimationPhase> _phases;
  PackedColor _colorTop{0xff000000};
  PackedColor _color{0xff000000};
  uint32_t _special = 0;
  bool _planesValid = false;
  RefArray<ProxyObject> _proxies;
  TextureAreaTable _textureAreaTable;
  LineElementList _lineElements;

private:
  ShapeRef *_shapeRef = nullptr; // not counted
};

// A face record of the level builder: the properties of one face, its
// order key and its position.
struct FaceSortRecord {
  const SectionProperties *properties = nullptr;
  int orderKey = 0;
  int position = 0;
};
// By material, flags, texture and position (negative: left first).
int CompareFaceRecords(const FaceSortRecord &l, const FaceSortRecord &r);
// Draw-last faces after the others in order-key order, the others by
// CompareFaceRecords.
int CompareFaceRecordsForDraw(const FaceSortRecord &l, const FaceSortRecord &r);

// The distinct section properties of a level being built from faces, with
// the face offset table and its end entry.
class ShapeSectionBuilder {
public:
  struct Record {
    SectionProperties properties;
    AutoArray<int32_t> bones;
  };
  ShapeSectionBuilder(LODShape *, Shape *level) : _level(level) {}
  // The index of an equal record (properties and bones), or of a new one.
  int FindOrAdd(const SectionProperties &properties, const AutoArray<int32_t> &bones);
  int Size() const { return _records.Size(); }
  const Record &operator[](int i) const { return _records[i]; }
  // The level's face offsets and the end of its face data.
  void BuildOffsets();
  const AutoArray<int32_t> &Offsets() const { return _offsets; }

private:
  Shape *_level;
  AutoArray<Record> _records;
  AutoArray<int32_t> _offsets;
};

// Whether the material's vertex shader lights the faces through (the
// normal-map-through and tree shaders).
bool IsLitThroughMaterial(TexMaterial *material);

// A texture name and the texture loaded under the name the texture-name
// hook gives for it.
struct TextureByName {
  explicit TextureByName(const char *name);
  RString name;
  Ref<Texture> texture;
};

// ---- the model ------------------------------------------------------------------------

// Kinds of special levels and their indices in LODShape.
enum SpecialLevel {
  SLGeometry,
  SLMemory,
  SLLandContact,
  SLRoadway,
  SLPaths,
  SLHitpoints,
  SLViewGeometry,
  SLFireGeometry,
  SLViewPilotGeometry,
  SLViewGunnerGeometry,
  SLViewCargoGeometry,
  SLWreck,
  SLShadowVolume,
  SLShadowBuffer,
  NSpecialLevels
};

// The name of a level in messages: its kind's name or its value ("%g").
const char *LevelResolutionName(float resolution);
// 0 visual or none, 1 shadow buffer, 2 shadow volume, 3 geometry-like.
int LevelCategory(float resolution);
// Whether a resolution lies within tolerance of a reference value, or within
// a thousandth of it.
inline bool ResolutionNear(double r, double ref, double tolerance) {
  return r > ref - tolerance && r < ref + tolerance;
}
inline bool ResolutionRelative(double r, double ref) { return ResolutionNear(r, ref, ref * 0.001); }

class LODShape : public RemoveLLinks,
                 public LinkBidirWithFrameStoreT<FrameStoreTraits>,
                 public EngineShapeProperties {
public:
  // The shadow offset of a model that has not computed it yet.
  static constexpr float UnsetShadowOffset = 3.4028235e38f;
  LODShape();
  // An empty model, then LoadFile / Load.
  LODShape(const char *name, bool reversed, const ShapeLoadParams &params = {});
  LODShape(QIStream &in, const char *name, bool reversed, const ShapeLoadParams &params = {},
           Skeleton *skeleton = nullptr);
  ~LODShape() override;
  LODShape(const LODShape &) = delete;
  LODShape &operator=(const LODShape &) = delete;

  double GetMemoryUsed() const override;
  void GetTreeCrown(Vector3P (&box)[2]) const override;
  float GetShadowOffset() const override { return _shadowOffset; }
  // The radius of the sphere about the bounding centre that holds the model.
  float BoundingSphere() const { return _boundingSphere; }

  void Reset();
  // Adds a level; -1 (nothing written) when the model has 32 levels.
  int AddShape(Shape *shape, float resolution);
  void SetLevelShape(int level, Shape *shape);
  void UpdateSpecialLevels();
  void FindSpecialLevels();
  void UpdateVisualShadowFlag();
  void FinishLevels();
  void SetFlags(uint32_t flags);
  void AddFlags(uint32_t flags);
  void AndFlags(uint32_t flags);
  void ClearCanInstance();
  // Reads a streamed level (and, unless kept streamed, its geometry) and
  // holds it for good; false when it could not be read (the reader has
  // shown why), and then the level stays streamed.
  bool MakeLevelPermanent(int level, bool keepGeometryStreamed);
  // Every level; false when one of them could not be read, and then the
  // model stays streaming.
  bool MakeLevelsPermanent(bool keepGeometryStreamed);
  RString GetProperty(const RString &name) const;
  RString GetPropertyText(const char *name) const;
  // The named property "class" of the model, read when it was loaded.
  const RString &GetPropertyClass() const { return _className; }
  void SetShadowOffset(float &value) const;
  void DefaultShadowOffset();
  const char *LevelName(int level) const;
  int FindLevel(float resolution, bool skipDecals = false) const;
  int FindLevelByResolution(float resolution) const;
  bool IsResolution(int level, float value) const;
  bool IsShadowVolumeLevel(int level) const;
  int CountLevelsInRange(int &count, float low, float high) const;
  ConvexComponents *GetConvexComponents(int level) const;
  bool IsSpecialShape(const Shape *shape) const;
  bool IsInteriorViewLevel(int level) const;
  bool HasAnimationPhases() const;
  Texture *FindTexture(const char *name) const;
  bool PrepareVertexBuffer(int level);
  // ---- vertex buffers and memory figures (shapeGeometry.cpp) ----
  bool CanUseVertexBuffer(const ShapeRef *ref, int level) const;
  // Chooses the model's buffer kind once, then converts the level.
  void InitVertexBuffer(int level, bool forceKind1);
  void ConvertLevelToVertexBuffer(int level);
  void ReleaseVertexBuffers();
  // Forgets the chosen kind and releases every level's buffer.
  void DropVertexBuffers();
  // The kind a usage mode asks for: 1 -> 1, 2 -> 5, others 3.
  static int VertexBufferKindOfUsage(int usage) { return usage == 1 ? 1 : usage == 2 ? 5 : 3; }
  // Sets the model's buffer kind from its usage mode and returns it.
  int SetVertexBufferKind() { return _vertexBufferKind = VertexBufferKindOfUsage(_vertexBufferUsage); }

  // ---- level of detail from distance (shapeLevelOfDetail.cpp) ----
  // Levels are signed bytes; 127 means draw nothing, -1 none ready.
  static constexpr int NoLevel = 127;
  // Projected area in pixels at squared distance d2: screenArea is width x
  // height, projX and projY the camera's projection factors.
  float ProjectedArea(float screenArea, float projX, float projY, float d2, float scale) const;
  // The level of [first, end) whose face count is nearest to wanted within
  // tolerance (a later level wins a tie), first when wanted covers it,
  // end - 1 when none is near enough; -1 for an empty range.
  int FindLevelByFaces(float wanted, float tolerance, int first, int end) const;
  int LevelForArea(float wanted, float tolerance) const;
  // With shadowBuffers (the engine draws shadow buffers) by the shadow
  // source, else a graphical level from the first shadow-casting one on.
  int ShadowLevelForArea(float wanted, float tolerance, bool shadowBuffers) const;
  // The same, asking the engine whether it draws shadow buffers.
  int ShadowLevelForArea(float wanted, float tolerance) const;
  int ShadowVolumeLevelForArea(float wanted, float tolerance) const;
  // Whether the level's data, geometry and textures are present; with
  // request, missing data and geometry are loaded within the frame budget.
  // A level outside the model's table is never loaded.
  bool CheckLevelLoaded(int level, bool request);
  // The geometry step of CheckLevelLoaded, after loading missing level data
  // as CheckLevelLoaded does.
  bool CheckLevelGeometryLoaded(int level, bool request);
  // Whether the level lies within the model's table.
  bool IsLevelIndex(int level) const { return level >= 0 && level < _nLods; }
  // The level's face count without loading it; 0 for 127, a level outside
  // the table or one without a reference.
  int GetLevelFaces(int level) const;
  int GetLevelFacesChecked(int level) const { return GetLevelFaces(level); }
  // The level when its data is in memory, else the first such level above
  // it, then the first below it; -1 when none (or the level lies outside
  // the table).
  int FindNearestReadyLevel(int level) const;

  // ---- level choice for drawing (shapeLevelOfDetail.cpp) ----
  // Each answers a level that can be drawn now, -1 for none (or, with
  // orLast, the last level of the range); a level outside [first, end) is
  // returned unchanged.
  // A loaded level, else the usable neighbour nearest in face count.
  int UseLoadedLevel(int level, bool orLast, int first, int end);
  // A loaded level whose textures are ready at distance2; last (the level
  // of the previous frame) while it stays loaded; else the neighbour
  // nearest in face count whose textures are ready, else the best partly
  // ready one.
  int UseLevel(int level, bool orLast, int first, int end, float distance2, int last);
  // Over all graphical levels, a negative level taken as 0.
  int UseLevel(int level, float distance2, bool orLast, int last);
  // The level for distance2 and scale with the scene's camera (factor:
  // faces per pixel); 127 for scale 0. (lib/Scene/sceneLevels.cpp)
  int UseLevelFromDistance(float distance2, float scale, float factor);
  // A level of the shadow-buffer range (all graphical levels without a
  // shadow-buffer source); one outside it is reported and kept.
  int UseShadowBufferLevel(int level, bool orLast);
  // The level when its geometry is in memory, else the graphical level
  // with loaded geometry nearest in face count (the first on a tie).
  int UseNearestLoadedLevel(int level, bool orLast);
  // The same, keeping a graphical level of which the object holds a usable
  // terrain-fitted copy in the scene's shadow cache.
  // (lib/Scene/sceneLevels.cpp)
  int UseNearestLoadedLevel(int level, bool orLast, const Object *object);
  // Through UseLoadedLevel over the shadow-volume levels when the model
  // prefers shadow volumes.
  int UseShadowVolumeLevel(int level);
  // The bytes charged for an unused model: 688, the permanent levels and
  // the attached tables.
  int32_t GetMemoryControlled() const;
  // Per-kind totals (0..11 special kinds, 12 graphical levels, 13 all
  // levels that are not streamed); returns the memory of streamed levels.
  static constexpr int MemoryKinds = 14;
  double MemoryByLevelKind(double (&totals)[MemoryKinds]) const;
  bool PrepareShadowVolume();
  void CalculateLevelHints();
  void SortAllSections();
  void CopyArmor(const LODShape &src);
  void ReleaseLevels();
  void AddLoadHandler(LODShapeLoadHandler *handler);
  void RemoveLoadHandler(LODShapeLoadHandler *handler);

  // ---- load handlers, turning and animations (loadHandlers.cpp) ----
  bool HasLoadHandler(const LODShapeLoadHandler *handler) const;
  // Turns the whole model 180 degrees about the vertical axis.
  void Reverse();
  // A new holder with the animations of the class, registered as a handler.
  void SetAnimations(const ParamEntry &animations);
  // Removes the animations that bind a bone in no level.
  void DropUnboundAnimations();

  // ---- access ----
  int NLevels() const { return _nLods; }
  float Resolution(int level) const { return _resolutions[level]; }
  ShapeRef *LevelRef(int level) const { return _lods[level]; }
  // The level's Shape (null when not in memory).
  Shape *LevelShape(int level) const { return _lods[level] ? _lods[level]->GetShape() : nullptr; }
  const char *GetName() const { return _name.Data() ? _name.Data() : ""; }
  void SetName(const RString &name) { _name = name; }
  // The centre of the bounding box, where the model's origin was moved to.
  const Vector3P &BoundingCenter() const { return _boundingCenter; }
  // The corners of the whole model's box.
  const Vector3P &MinBox() const { return _minMax[0]; }
  const Vector3P &MaxBox() const { return _minMax[1]; }
  int SpecialIndex(SpecialLevel kind) const { return _special[kind]; }
  int FindGeometryLevel() const { return _special[SLGeometry]; }
  int FindMemoryLevel() const { return _special[SLMemory]; }
  int FindViewGeometryLevel() const { return _special[SLViewGeometry]; }
  int FindFireGeometryLevel() const { return _special[SLFireGeometry]; }
  int FindShadowVolume() const { return _special[SLShadowVolume]; }
  // Whether the model hides what lies behind it (an occluder), and the
  // edges of its view geometry that outline it.
  bool CanOcclude() const { return _canOcclude; }
  const AutoArray<std::pair<int32_t, int32_t>> &GetOccluderEdges() const { return _occluderEdges; }
  int ShadowVolumeCount() const { return _shadowVolumeCount; }
  int FindShadowBuffer() const { return _special[SLShadowBuffer]; }
  int ShadowBufferCount() const { return _shadowBufferCount; }
  int NVisualLevels() const { return _nGraphical; }
  int GetMinShadow() const { return _minShadow; }
  bool IsVisualShadowPossible() const { return _visualShadow; }
  uint32_t GetSpecial() const { return _specialFlags; }
  uint32_t GetAndHints() const { return _andHints; }
  uint32_t GetOrHints() const { return _orHints; }
  PackedColor GetColor() const { return _color; }
  PackedColor GetColorTop() const { return _colorTop; }
  float GetAlphaFactor() const { return _viewDensity; }
  bool IsStreaming() const { return _streaming; }
  float GetArmor() const { return _armor; }
  void SetArmor(float armor);
  AnimationHolder *GetAnimationHolder() const { return _animations.get(); }
  void SetAnimationHolder(std::unique_ptr<AnimationHolder> holder) { _animations = std::move(holder); }
  const AutoArray<LODShapeLoadHandler *> &LoadHandlers() const { return _loadHandlers; }

  // ---- model-wide values (filled by the loaders and the bound code) ----
  // The special flags of the model (the same bits as a level's).
  uint32_t _specialFlags = 0;
  // The model's special-properties word.
  static constexpr uint32_t PropertyMirrored = 1; // turned 180 degrees about the vertical axis on load
  uint32_t _properties = 0;
  float _boundingSphere = 0;
  float _geometrySphere = 0;
  uint32_t _loadFlags = 0;
  // The engine buffer kind (0 until chosen, else 1, 3 or 5), the usage mode
  // (0, 1 or 2) it is chosen from and the dynamic-geometry byte.
  int32_t _vertexBufferKind = 0;
  int32_t _vertexBufferUsage = 1;
  uint8_t _dynamicGeometry = 0;
  uint32_t _andHints = 0;
  uint32_t _orHints = 0;
  bool _streaming = false;
  Vector3P _aimingCenter{0, 0, 0};
  PackedColor _color{0xff000000};
  PackedColor _colorTop{0xff000000};
  float _viewDensity = -100; // the alpha factor
  float _resolutions[MaxLODLevels] = {};
  Ref<ShapeRef> _lods[MaxLODLevels];
  Vector3P _minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P _boundingCenter{0, 0, 0};
  Vector3P _geometryCenter{0, 0, 0};
  Vector3P _centerOfMass{0, 0, 0};
  Matrix3P _invInertia = M3Identity;
  Matrix3P _inertia = M3Identity;
  int _nLods = 0;
  int8_t _special[NSpecialLevels] = {};
  int _shadowVolumeCount = 0;
  int _shadowBufferCount = 0;
  int _minShadow = 0;
  bool _visualShadow = false;
  int _nGraphical = 0;
  bool _autoCenter = true;
  bool _lockAutoCenter = false;
  bool _canOcclude = false;
  bool _canBeOccluded = false;
  bool _forceNotAlpha = false;
  int32_t _shadowSource = 0;
  bool _preferShadowVolume = true;
  // A level change may blend over several frames from the old level to
  // the new one. No model data sets it: models jump unless code allows it.
  bool _levelBlending = false;
  float _shadowOffset = UnsetShadowOffset;
  Ref<SkeletonSource> _skeletonSource;
  Ref<Skeleton> _skeleton;
  int32_t _skeletonBindCount = 0;
  std::unique_ptr<AnimationHolder> _animations;
  std::unique_ptr<Vector3P[]> _treeCrown; // two corners, made on demand
  bool _isThroughShader = false;          // a visual level uses special materials
  RString _className;
  RString _damageName;
  bool _frequent = false;
  int32_t _mapType = 22;
  // The geometry level's point masses while the totals are computed from
  // them (freed by CalculateMass), and the masses the totals came from, as
  // the binary form stores them.
  AutoArray<float> _massArray;
  AutoArray<float> _pointMasses;
  Ref<ConvexComponents> _geomComponents;
  Ref<ConvexComponents> _viewComponents;
  Ref<ConvexComponents> _fireComponents;
  AutoArray<std::pair<int32_t, int32_t>> _occluderEdges;
  Ref<ConvexComponents> _viewPilotComponents;
  Ref<ConvexComponents> _viewGunnerComponents;
  Ref<ConvexComponents> _viewCargoComponents;
  AutoArray<LODShapeLoadHandler *> _loadHandlers;
  AutoArray<RString> _removedSelections;
  AutoArray<RString> _usedSelections;
  bool _loading = false; // selection recording off
  RString _name;
  float _mass = 0;
  float _invMass = 1e10f;
  float _armor = 200;
  float _invArmor = 1.0f / 200;
  float _logArmor = 5.2983174f;
  // The animation kind: 0 none, 1 software, 2 skeletal.
  int32_t _animationType = 0;
  // Loaded from the binary form, and the centre it had when loaded.
  bool _isBinary = false;
  Vector3P _centerAtLoad{0, 0, 0};
  // Component selections stay after a binary read (see ShapeLoadParams).
  bool _keepComponentSelections = false;

  // ---- model loading ----
  // Opens the (lower-cased) name and loads it; false, with a report, when
  // the name is too long or the file cannot be opened.
  [[nodiscard]] bool LoadFile(const char *name, bool reversed, const ShapeLoadParams &params = {});
  // The binary form, else the editable containers with the model-wide
  // settings and the model configuration; a failed load leaves one empty
  // level.
  [[nodiscard]] bool Load(QIStream &in, const char *name, bool reversed, const ShapeLoadParams &params,
                          Skeleton *skeleton);
  [[nodiscard]] bool Load(QIStream &in, const char *name, bool reversed);

  // ---- binary model file ----
  static constexpr int32_t BinaryVersion = 48;
  static constexpr int32_t OldestBinaryVersion = 28;
  // Transfers the whole binary model in the stream's direction; problems
  // are the stream's error code.
  void SerializeBin(SerializeBinStream &f);
  // True when the stream held a binary model that was read; false when it
  // holds none, or after showing why the binary model could not be read.
  [[nodiscard]] bool LoadBinaryFile(QIStream &in);
  // The same, answering the stream's error code (1: not a binary model).
  [[nodiscard]] int32_t LoadBinaryStream(QIStream &in);
  // Makes every level permanent, then writes the binary form; the stream's
  // error code, LSBadFile (nothing written) when a level could not be read.
  [[nodiscard]] int32_t SaveBinary(QOStream &out);
  // True when the file was written and closed.
  [[nodiscard]] bool SaveBinaryFile(const char *name);
  // The version the writer gives the file (older layouts for tests only).
  int32_t _binarySaveVersion = BinaryVersion;
  // The model's configuration class declares a skeleton name.
  bool _configDeclaresSkeleton = false;
  // The model configuration file that exists but could not be read while
  // the editable form loaded (ModelConfig::UnreadableFile); empty otherwise.
  // The load goes on with what was read: a caller that writes the model
  // out refuses it.
  RString _unreadableConfig;
  // Asks for the file to be ready; a missing file is reported and counts
  // as ready.
  static bool Preload(const char *path, int priority);
  // The model-wide steps after a complete binary read: the convex
  // components of the collision levels with the centres.
  void AfterBinaryLoad();
  // Announces a level that came into or leaves memory to the load handlers
  // (a level that asks for the tree-crown box gets it built first).
  void OnLevelLoaded(int level);
  void OnLevelUnloaded(int level);

  // ---- model copy ----
  // A copy; copyA also copies components and masses, copyLevels the levels
  // and resolutions; the three switches go to every level copy.
  LODShape(const LODShape &src, bool copyA, bool copyLevels, bool copyB, bool copyC);
  void CopyFrom(const LODShape &src, bool copyA, bool copyLevels, bool copyB, bool copyC);
  // Clears this model and copies src whole; the name is cleared.
  void Assign(const LODShape &src);

  // ---- skeleton binding and bone matrices ----
  // Every binding is matched by one release; the model keeps the first
  // skeleton bound until the last release.
  void BindSkeleton(Skeleton *skeleton);
  void ReleaseSkeleton(Skeleton *skeleton);
  bool IsLevelLocked(int level) const;
  // One identity matrix per used bone of the level.
  void InitBoneMatrices(AutoArray<Matrix4P> &matrices, int level) const;
  // The bound skeleton (bound once more), else the bank's skeleton of the
  // source's name (bound); null without a name. Match with ReleaseSkeleton.
  Skeleton *GetSkeleton();
  RStringB GetSkeletonName() const;
  int FindBone(const char *name) const;

  // ---- selections and named points ----
  // The level's selection index; -1, with a report when the configuration
  // removed the name.
  int FindNamedSel(int level, const char *name) const;
  int FindNamedSelAlt(int level, const char *name, const char *altName) const;
  bool IsSelectionUsed(const char *name) const;
  void CheckNoAnimations() const;
  void RemoveSelections(const AutoArray<RString> &names);
  void KeepVertexSelections(const AutoArray<RString> &names);
  void LoadProperties(const ParamEntry &cls);
  // The first vertex of the named selection; -1 when none or empty.
  int PointIndex(int level, const char *name) const;
  Vector3P NamedPointPosition(int level, const char *name, const char *altName = nullptr) const;
  Vector3P LevelPointPosition(int level, const char *name, const char *altName = nullptr) const;
  Vector3P MemoryPoint(const char *name, const char *altName = nullptr) const;
  bool HasMemoryPoint(const char *name) const;

  // ---- bounds, mass and ground analysis ----
  // The centre of mass in model space (the origin until the masses are
  // known).
  const Vector3P &CenterOfMass() const { return _centerOfMass; }
  // The inverse of the inertia tensor in model space (the identity until
  // the masses are known).
  Matrix3P InvInertia() const { return _invInertia; }
  void RecalculateBounds(bool recalculateLevels);
  // Moves the model so that its box is centred (see the bounding centre).
  void AutoCenter(bool recalculateRadius);
  void CalculateRadius();
  void ShiftLevelVertices(int level, const Vector3P &offset);
  void ShiftLevelBounds(int level, const Vector3P &offset);
  // Mass, centre of mass and inertia from the point masses (used once).
  void CalculateMass();
  void CalculateArmor();
  void CalculateTreeCrown();
  bool HasTreeCrown() const { return _treeCrown != nullptr; }
  // Every level's vertices become m * (p + bounding centre).
  void Transform(const Matrix4P &m, bool recalculateMass);
  void FindOccluderEdges(int level, ConvexComponents *components);
  void ExtendBelowGround(int level, ConvexComponents *components);
  bool IsInsideGeometry(const Vector3P &point);

  // ---- level queries ----
  // The shadow technique for an object of shadow kind k (3: volumes asked).
  bool UseVisualShadow(int kind) const;
  bool UseShadowVolume(int kind) const;
  Shape *GeometryLevel() const { return SpecialShape(SLGeometry); }
  Shape *FireGeometryLevel() const { return SpecialShape(SLFireGeometry); }
  Shape *ViewGeometryLevel() const { return SpecialShape(SLViewGeometry); }
  Shape *ViewPilotGeometryLevel() const { return SpecialShape(SLViewPilotGeometry); }
  Shape *ViewGunnerGeometryLevel() const { return SpecialShape(SLViewGunnerGeometry); }
  Shape *ViewCargoGeometryLevel() const { return SpecialShape(SLViewCargoGeometry); }
  Shape *RoadwayLevel() const { return SpecialShape(SLRoadway); }
  Shape *LandContactLevel() const { return SpecialShape(SLLandContact); }
  // The resolution name of the first level holding the shape; "Error".
  const char *LevelNameOf(const Shape *shape) const;
  bool IsSkeletonDiscrete() const;

  // ---- editable model post-processing and components ----
  // The special flags of the second reading of a level of the resolution.
  static int EditableSpecialFlags(float resolution) { return LevelCategory(resolution); }
  // Turns a level read from an editable file and added at index into the
  // form drawing and the binary writer expect; false when its bone
  // sections cannot be built (the model load fails).
  [[nodiscard]] bool PostProcessLevel(Shape *shape, int index, float resolution, const ModelConfig *config,
                                      const ShapeLoadParams &params, int specialFlags);
  // Convex components of the collision levels, the geometry centre and
  // radius and the aiming centre.
  void BuildComponents();
  // The indices of the fire-geometry components that share vertices with
  // the named selection of that level.
  void FindComponentsOfSelection(AutoArray<int> &out, const char *name) const;

private:
  void LeaveOneEmptyLevel();
  Shape *SpecialShape(SpecialLevel kind) const;
  // The level's shape when its reference holds it in memory.
  Shape *LoadedShape(int level) const;
  // The components of the level in the order the ground analyses accept
  // them; extended: accepted because another holds their top faces.
  void AcceptComponents(Shape &level, ConvexComponents &components, AutoArray<int> &accepted,
                        AutoArray<bool> &extended, AutoArray<AutoArray<int>> &bottomFaces) const;
};

// The form of a model that the shape bank creates and shares: a model that
// also holds a counted reference to per-model scene data, shared by its
// copies.
class LODShapeWithShadow : public LODShape {
public:
  LODShapeWithShadow() = default;
  // Loads the model of that name with the default load parameters.
  explicit LODShapeWithShadow(const char *name, bool reversed = false);
  LODShapeWithShadow(QIStream &in, const char *name, bool reversed, const ShapeLoadParams &params = {},
                     Skeleton *skeleton = nullptr);
  // A copy that shares the source's shadow data.
  LODShapeWithShadow(const LODShapeWithShadow &src, bool copyA);
  // A named model leaves the shape bank's map (only its own entry).
  ~LODShapeWithShadow() override;

  // Count zero: a named model goes to the shape bank's list of unused
  // models, an unnamed one is deleted.
  void OnUnused() const override;

  RefCount *GetShadowData() const { return _shadowData; }
  void SetShadowData(RefCount *data) { _shadowData = data; }

  // The bank's key: the interned lower-case name (the load flags are
  // _loadFlags).
  const RStringB &GetBankName() const { return _bankName; }
  void SetBankName(const RStringB &name) { _bankName = name; }

private:
  Ref<RefCount> _shadowData;
  RStringB _bankName;
};

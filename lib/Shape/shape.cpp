/*
 * Implements the building blocks of a model level: planes, packed faces and their measures,
 * section properties, selections, convex components and the references that hold levels. Faces lie
 * back to back in one block of 16-bit words, a corner count followed by the vertex indices, and
 * are addressed by byte offset, which is also what face ranges are compared with. FaceData owns
 * that block and the measuring functions read one face of it against a VertexTable. Convex
 * components compute their bounds from vertex positions once and reuse them while marked valid. A
 * ShapeRef and its Shape point at each other, so both links must change together, and
 * ShapeUsedLock holds a level for the length of a scope.
 */
#include "lib/Shape/shape.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
// The smallest normal float. Squared sizes not above it are treated as zero area.
constexpr float SmallSquare = 1.1754944e-38f;
} // namespace

// ---- planes ------------------------------------------------------------------------------

void Plane::ToLocal(const Matrix4P &m) {
  // With x = R*y + p, the plane n*x + d = 0 becomes (R^T*n)*y + (d + n*p) = 0, so the distance
  // must be updated first, while the normal is still the old one. For normal (0,1,0), d = -5 and
  // position (0,2,0), d becomes -3: a plane at height 5 lies at height 3 locally.
  _d += _normal.DotProduct(m.Position());
  Vector3P n = _normal;
  _normal.SetMultiplyTransposed(m.Orientation(), n);
}

// Narrows tMin..tMax to the part of a..b where distance plus offset is not negative; t is 0 at a
// and 1 at b. g is the change of distance along the segment and h its value at a. With distance 2
// at a and -2 at b, g = -4, h = 2 and t = 0.5, so tMax drops to at most 0.5. The interval is only
// ever tightened, so one pair can be passed through several planes in turn.
float Plane::ClipSegment(float &tMin, float &tMax, const Vector3P &a, const Vector3P &b, float offset) const {
  float g = _normal.DotProduct(b - a);
  float h = _normal.DotProduct(a) + _d + offset;
  if (g < 0) {
    float t = -h / g;
    if (t < tMax) tMax = t;
    return t;
  }
  if (g > 0) {
    float t = -h / g;
    if (t > tMin) tMin = t;
    return t;
  }
  // The segment runs parallel to the plane: outside it the interval collapses to zero length,
  // otherwise it stays as it was.
  if (h < 0) tMin = tMax;
  return tMin;
}

// ---- faces -------------------------------------------------------------------------------

Poly::Poly(std::initializer_list<int> vertices) {
  int n = 0;
  for (int v : vertices) {
    // Vertices beyond MaxFaceVertices are dropped, and the count word is written last with the
    // number really stored.
    if (n >= MaxFaceVertices) break;
    _data[1 + n++] = uint16_t(v);
  }
  _data[0] = uint16_t(n);
}

namespace {
// The source position of the face array's checks, as the system reports it.
constexpr const char *FaceArraySourceName = "lib/Shape/faceArray";
constexpr int FaceArrayNoEntryLine = 208;
} // namespace

FaceData::FaceData(const FaceData &other) { *this = other; }

FaceData::FaceData(FaceData &&other) noexcept
    : _data(other._data), _size(other._size), _capacity(other._capacity), _count(other._count) {
  // The source gives up the block, so its destructor has nothing to free.
  other._data = nullptr;
  other._size = other._capacity = other._count = 0;
}

FaceData &FaceData::operator=(const FaceData &other) {
  if (this == &other) return *this;
  // Realloc carries over _size bytes, so with zero here the old faces are not copied into a block
  // that is about to be overwritten.
  _size = 0;
  _count = 0;
  Reserve(other._size, other._size);
  if (other._size > 0) std::memcpy(_data, other._data, size_t(other._size));
  _size = other._size;
  _count = other._count;
  return *this;
}

FaceData &FaceData::operator=(FaceData &&other) noexcept {
  if (this == &other) return *this;
  if (_data) GMemFunctions->Delete(_data);
  _data = other._data;
  _size = other._size;
  _capacity = other._capacity;
  _count = other._count;
  other._data = nullptr;
  other._size = other._capacity = other._count = 0;
  return *this;
}

FaceData::~FaceData() {
  if (_data) GMemFunctions->Delete(_data);
}

// Sets the capacity to exactly this many bytes; 0 frees the block. The new block is filled before
// the old one is deleted. Raw pointers into the old block are dead afterwards, while byte offsets
// stay good as long as they lie within the new size.
void FaceData::Realloc(int bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes == _capacity) return;
  if (bytes < _size) _size = bytes;
  uint16_t *block = bytes > 0 ? static_cast<uint16_t *>(GMemFunctions->New(size_t(bytes))) : nullptr;
  if (block && _size > 0) std::memcpy(block, _data, size_t(_size));
  if (_data) GMemFunctions->Delete(_data);
  _data = block;
  _capacity = bytes;
}

// Returns the byte offset of the new face, not its number. A triangle takes 8 bytes and a quad 10,
// so a quad added after one triangle gets offset 8 and the next face 18. Corners beyond
// MaxFaceVertices are cut off.
int FaceData::Add(FaceView face) {
  const int n = std::min(face.N(), MaxFaceVertices);
  const int bytes = 2 * n + 2;
  Grow(bytes);
  const int offset = _size;
  uint16_t *out = _data + offset / 2;
  out[0] = uint16_t(n);
  for (int i = 0; i < n; ++i) out[1 + i] = uint16_t(face.GetVertex(i));
  _size += bytes;
  ++_count;
  return offset;
}

// The words are copied unchecked: the caller must pass whole faces and their true number, since
// count is simply added to the total.
void FaceData::AppendRaw(const uint16_t *words, int bytes, int count) {
  if (bytes <= 0) return;
  Grow(bytes);
  std::memcpy(reinterpret_cast<unsigned char *>(_data) + _size, words, size_t(bytes));
  _size += bytes;
  _count += count;
}

void FaceData::Resize(int bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > _size) {
    Grow(bytes - _size);
    // Zeroed words read as faces without corners, so a walk over the new bytes finds defined
    // counts. The number of faces is not changed here.
    std::memset(reinterpret_cast<unsigned char *>(_data) + _size, 0, size_t(bytes - _size));
  }
  _size = bytes;
}

// Faces differ in length, so the offset is found by walking from the start, at a cost that grows
// with i. For a triangle followed by a quad, face 1 is at 8, and asking for face 2 gives 18, the
// end of the data, which is a valid answer. Going further is reported and yields the size in use.
int FaceData::OffsetOfFace(int i) const {
  int offset = 0;
  for (int face = 0; face < i; ++face) {
    // A count is read only when it lies inside the bytes in use, and its
    // face must end inside them too.
    if (offset + 2 > _size) break;
    // The count word plus two bytes per corner: from offset 8, a quad leads to 8 + 2 + 8 = 18.
    const int next = offset + 2 + 2 * int(_data[offset / 2]);
    if (next > _size) break;
    offset = next;
    if (face + 1 == i) return offset;
  }
  if (i <= 0) return 0;
  FailedCheck(FaceArraySourceName, FaceArrayNoEntryLine, "No entry");
  return _size;
}

// beg and end are byte offsets in src, and beg must be the start of a face. Adding face by face
// keeps the count right.
void FaceData::AppendRange(const FaceData &src, int beg, int end) {
  for (int o = beg; o < end; o = src.Next(o)) Add(src[o]);
}

// Room for n quads of 10 bytes each; the maximum with _size keeps the reservation from cutting off
// faces already stored.
void FaceData::ReserveFaces(int n) { Reserve(std::max(_size, 10 * n)); }

// Positions are taken relative to the viewer at the origin. The cross product is the one of
// FaceNormal, and the answer is true when that normal points towards the origin; a face seen
// exactly edge on is not a back face.
bool FaceView::IsBackFace(const Vector3P *positions) const {
  if (N() < 3) return false;
  const Vector3P &a = positions[GetVertex(0)];
  const Vector3P &b = positions[GetVertex(1)];
  const Vector3P &c = positions[GetVertex(2)];
  return a.DotProduct((c - a).CrossProduct(b - a)) < 0;
}

// Uses the first three corners only, and the result is not normalized: its length is twice the
// area of that triangle. Swapping the factors would flip the side that Plane distances call
// positive.
Vector3P FaceNormal(FaceView face, const VertexTable &vertices) {
  const Vector3P &p0 = vertices.Pos(face.GetVertex(0));
  return (vertices.Pos(face.GetVertex(2)) - p0).CrossProduct(vertices.Pos(face.GetVertex(1)) - p0);
}

Plane PlaneThroughCorners(const Vector3P &p0, const Vector3P &p1, const Vector3P &p2) {
  Vector3P n = (p2 - p0).CrossProduct(p1 - p0).Normalized();
  // This d makes the distance of p0 zero, with positive distances on the side the normal points
  // to.
  return Plane(n, -n.DotProduct(p0));
}

Plane FacePlane(FaceView face, const VertexTable &vertices) {
  return PlaneThroughCorners(vertices.Pos(face.GetVertex(0)), vertices.Pos(face.GetVertex(1)),
                             vertices.Pos(face.GetVertex(2)));
}

void FacePlaneDistance(Plane &plane, FaceView face, const VertexTable &vertices) {
  // Keeps the normal and only shifts the plane to the face's first corner, so the caller must know
  // that the normal still fits.
  plane.SetD(-plane.Normal().DotProduct(vertices.Pos(face.GetVertex(0))));
}

float FaceArea(FaceView face, const VertexTable &vertices) {
  if (face.N() < 3) return 0;
  const Vector3P &p0 = vertices.Pos(face.GetVertex(0));
  float sum = 0;
  // Splits the face into a fan from corner 0. Each cross product is twice a triangle's area, hence
  // the final half: a 2 by 3 rectangle sums 6 + 6 and gives 6. The sizes add up without sign,
  // which measures convex faces.
  for (int i = 1; i + 1 < face.N(); ++i) {
    Vector3P c = (vertices.Pos(face.GetVertex(i)) - p0).CrossProduct(vertices.Pos(face.GetVertex(i + 1)) - p0);
    float s2 = c.SquareSize();
    if (s2 > SmallSquare) sum += std::sqrt(s2);
  }
  return 0.5f * sum;
}

float FaceUVArea(FaceView face, const VertexTable &vertices, int stage) {
  if (face.N() < 3) return 0;
  int v0 = face.GetVertex(0);
  float u0 = vertices.U(v0, stage), w0 = vertices.V(v0, stage);
  float sum = 0;
  for (int i = 1; i + 1 < face.N(); ++i) {
    int a = face.GetVertex(i), b = face.GetVertex(i + 1);
    float cross = (vertices.U(a, stage) - u0) * (vertices.V(b, stage) - w0) -
                  (vertices.V(a, stage) - w0) * (vertices.U(b, stage) - u0);
    // The absolute value makes a mirrored mapping count the same as an unmirrored one.
    if (cross * cross > SmallSquare) sum += std::fabs(cross);
  }
  return 0.5f * sum;
}

float FaceTopArea(FaceView face, const VertexTable &vertices) {
  if (face.N() < 3) return 0;
  const Vector3P &p0 = vertices.Pos(face.GetVertex(0));
  float sum = 0;
  for (int i = 1; i + 1 < face.N(); ++i) {
    const Vector3P &a = vertices.Pos(face.GetVertex(i));
    const Vector3P &b = vertices.Pos(face.GetVertex(i + 1));
    // The y component of the cross product, twice the triangle's signed area on the xz plane. Only
    // the positive sign counts, which is where FaceNormal points down, so the same face wound the
    // other way gives 0.
    float cross = (a.Z() - p0.Z()) * (b.X() - p0.X()) - (a.X() - p0.X()) * (b.Z() - p0.Z());
    sum += std::max(0.0f, cross);
  }
  return 0.5f * sum;
}

namespace {
// World length per unit of U or V, summed from corner 0 to the others. For a square of side 2 with
// U running from 0 to 1 across it, the distances add up to about 6.83 and the U differences to 2,
// giving about 3.41. A coordinate that hardly changes, or a face without corners, gives 1e6
// instead of a division by almost zero.
float FaceTexelRatio(const VertexTable &vertices, int stage, FaceView face, bool useU) {
  if (face.N() < 1) return 1e6f;
  int v0 = face.GetVertex(0);
  float c0 = useU ? vertices.U(v0, stage) : vertices.V(v0, stage);
  float distance = 0, coordinate = 0;
  for (int i = 1; i < face.N(); ++i) {
    int v = face.GetVertex(i);
    distance += vertices.Pos(v).Distance(vertices.Pos(v0));
    coordinate += std::fabs((useU ? vertices.U(v, stage) : vertices.V(v, stage)) - c0);
  }
  return coordinate > 1e-6f ? distance / coordinate : 1e6f;
}
} // namespace

float FaceTexelRatioU(const VertexTable &vertices, int stage, FaceView face) {
  return FaceTexelRatio(vertices, stage, face, true);
}
float FaceTexelRatioV(const VertexTable &vertices, int stage, FaceView face) {
  return FaceTexelRatio(vertices, stage, face, false);
}

// ---- section properties -------------------------------------------------------------------

SectionProperties::SectionProperties() = default;
SectionProperties::~SectionProperties() = default;
SectionProperties::SectionProperties(const SectionProperties &other)
    : _texture(other._texture), _material(other._material), _special(other._special),
      _areaOTex{other._areaOTex[0], other._areaOTex[1]} {}
SectionProperties &SectionProperties::operator=(const SectionProperties &other) {
  _texture = other._texture;
  _material = other._material;
  _special = other._special;
  _areaOTex[0] = other._areaOTex[0];
  _areaOTex[1] = other._areaOTex[1];
  return *this;
}

void SectionProperties::SetTexture(Texture *texture) { _texture = texture; }
void SectionProperties::SetMaterial(TexMaterial *material) { _material = material; }

void SectionProperties::Clear() {
  _texture.Free();
  _special = 0;
  _areaOTex[0] = _areaOTex[1] = AreaNotComputed;
}

// The material's surface wins; a material without one falls through to the texture, and the global
// default serves only when there is no texture.
SurfaceInfo *SectionProperties::GetSurfaceInfo() const {
  if (_material) {
    if (SurfaceInfo *surface = _material->GetSurface()) return surface;
  }
  if (_texture) return _texture->GetSurface();
  return GlobalDefaultSurface();
}

void SectionProperties::SetAnimationPhase(float phase) {
  if (!_texture || !_texture->GetAnimation()) return;
  int n = _texture->AnimationLength();
  if (n < 2) return;
  // Subtracting 0.5 before rounding gives each frame an equal share of the phase: with 4 frames,
  // 0.6 gives 1.9 and so frame 2. Phase 1 gives 3.5, which rounds to 4 and wraps to frame 0. Only
  // one turn is corrected, so the phase should stay about 0..1.
  int k = int(std::nearbyint(float(n) * phase - 0.5f));
  if (k >= n) k -= n;
  else if (k < 0) k += n;
  _texture = _texture->GetAnimationFrame(k);
}

RString SectionProperties::GetDebugText() const {
  std::string text;
  if (_texture) text = _texture->GetName().Data() ? _texture->GetName().Data() : "";
  else text = "<null>";
  if (_material) {
    text += ",";
    text += _material->GetName().Data() ? _material->GetName().Data() : "";
  }
  if (_special != 0) text += FormatString(" - %x", _special).Data();
  return RString(text.c_str());
}

// ---- face ranges, sub-skeleton indices, selections -----------------------------------------

bool FaceRanges::Contains(int offset) const {
  // Ranges are half open: the offset at end already belongs to the next range.
  for (int i = 0; i < Size(); ++i)
    if ((*this)[i].beg <= offset && offset < (*this)[i].end) return true;
  return false;
}

bool FaceRanges::Validate() const {
  for (int i = 0; i < Size(); ++i) {
    const FaceRange &r = (*this)[i];
    if (r.beg >= r.end) {
      LogErrorLine("ii.beg>=ii.end: %d,%d", r.beg, r.end);
      return false;
    }
  }
  for (int i = 1; i < Size(); ++i) {
    for (int j = 0; j < i; ++j) {
      const FaceRange &a = (*this)[i], &b = (*this)[j];
      // Ranges that merely touch pass: 0..8 and 8..18 share no face. Every pair is compared, so
      // the ranges need not be sorted.
      if (a.beg < b.end && b.beg < a.end) {
        LogErrorLine("Overlapping %d and %d (%d..%d, %d..%d)", i, j, a.beg, a.end, b.beg, b.end);
        return false;
      }
    }
  }
  return true;
}

// 255 is the stored form of "no index" (-1), which leaves 254 as the highest real one.
SubSkeletonIndex::SubSkeletonIndex(int index, uint8_t second) : _index(index < 0 ? 255 : uint8_t(index)), _second(second) {
  if (index < -1 || index > 254) {
    LogReportLine("SubSkeletonIndex: %d", index);
    FailedCheck(ShapeSource::SubSkeletonFile, ShapeSource::LineSubSkeleton, "Error: SubSkeletonIndex out of bounds");
  }
}

void WeightedSelection::Set(const short *indices, const uint8_t *weights, int n) {
  _indices.Init(indices, n);
  // Old weights are dropped first, so none outlive the indices they belonged to.
  _weights.Delete();
  if (!weights) return;
  bool partial = false;
  // Weights are stored only if at least one is below full: {255, 255} stores none, {255, 128}
  // stores both.
  for (int i = 0; i < n && !partial; ++i) partial = weights[i] < FullWeight;
  if (partial) _weights.Init(weights, n);
}

// Ignores case and returns the first match. An unnamed pair compares as an empty string, but name
// itself must not be null.
int FindNamedPair(const AutoArray<NamedProperty> &pairs, const char *name) {
  for (int i = 0; i < pairs.Size(); ++i)
    if (stricmp(pairs[i].name.Data() ? pairs[i].name.Data() : "", name) == 0) return i;
  return -1;
}

// ---- convex components ---------------------------------------------------------------------

void ConvexComponent::Recompute(const VertexTable &level) {
  int n = _vertices.Size();
  if (n == 0) {
    _minMax[0] = _minMax[1] = _center = Vector3P(0, 0, 0);
    _radius = 0;
    return;
  }
  Vector3P min = level.Pos(_vertices[0]), max = min, sum(0, 0, 0);
  for (int i = 0; i < n; ++i) {
    const Vector3P &p = level.Pos(_vertices[i]);
    min.MinWith(p);
    max.MaxWith(p);
    sum += p;
  }
  _minMax[0] = min;
  _minMax[1] = max;
  // The center is the mean of the vertices, not the middle of the box, and the radius is measured
  // from it. Vertices at x = 0, 0 and 3 give the box 0..3, center 1 and radius 2.
  _center = sum * (1.0f / float(n));
  float r2 = 0;
  for (int i = 0; i < n; ++i) r2 = std::max(r2, level.Pos(_vertices[i]).Distance2(_center));
  _radius = std::sqrt(r2);
}

bool ConvexComponent::Contains(const AutoArray<Plane> &planes, const Vector3P &point) const {
  // _faces holds indices into planes, whose normals must point inwards. A point on a plane is
  // inside, a distance that is not a number counts as outside, and a component without faces
  // contains any point.
  for (int i = 0; i < _faces.Size(); ++i)
    if (!(planes[_faces[i]].Distance(point) >= 0)) return false;
  return true;
}

// Searches by the component's own number, which need not be its position in the array; empty slots
// are skipped.
int ConvexComponents::FindComponent(int number) const {
  for (int i = 0; i < Size(); ++i)
    if ((*this)[i] && (*this)[i]->_number == number) return i;
  return -1;
}

int32_t ConvexComponents::MemorySize() const {
  // Counts the reserved slots, not just those in use.
  uint32_t total = 24 + uint32_t(MaxSize()) * 4u;
  for (int i = 0; i < Size(); ++i)
    if ((*this)[i]) total += uint32_t((*this)[i]->DataSize());
  return int32_t(total);
}

void ConvexComponents::Prepare(const VertexTable &level) {
  // While the flag is set the bounds are reused and level is not read, so moved vertices have no
  // effect until it is cleared.
  if (_valid) return;
  for (int i = 0; i < Size(); ++i)
    if ((*this)[i]) (*this)[i]->Recompute(level);
  _valid = true;
}

// ---- load handlers and engine properties ---------------------------------------------------

LODShapeLoadHandler::~LODShapeLoadHandler() {
  // A handler has to be unregistered before it is destroyed.
  if (_registeredCount != 0)
    FailedAssertion(ShapeSource::ClassHeader, ShapeSource::LineHandlerRegistered, "_registeredCount == 0");
}

void EngineShapeProperties::GetTreeCrown(Vector3P (&)[2]) const {
  FailedCheck(ShapeSource::File, ShapeSource::LineTreeCrown, "Not a tree - cannot get tree crown property");
}

// ---- level references ----------------------------------------------------------------------

ShapeRef::ShapeRef(Shape *shape) { SetShape(shape); }

ShapeRef::~ShapeRef() {
  // The back pointer is cleared only if it still names this reference, since another ShapeRef may
  // have taken the shape over.
  if (_shape && _shape->_shapeRef == this) _shape->_shapeRef = nullptr;
}

void ShapeRef::SetShape(Shape *shape) {
  if (_shape.GetRef() == shape) return;
  // Must come before the assignment below, which may release the last reference to the old shape.
  if (_shape && _shape->_shapeRef == this) _shape->_shapeRef = nullptr;
  _shape = shape;
  if (shape) shape->_shapeRef = this;
}

// This and the getters below read through _shape without a test, so they may be called only while
// a shape is set.
int ShapeRef::NFaces() const { return _shape->NFaces(); }
uint32_t ShapeRef::Special() const { return _shape->Special(); }
uint32_t ShapeRef::GetOrHints() const { return _shape->GetOrHints(); }
PackedColor &ShapeRef::GetColor(PackedColor &color) const {
  color = _shape->GetColor();
  return color;
}
bool ShapeRef::HasBones() const { return _shape->UsedBones().Size() > 0; }

// A level without a reference is allowed: then nothing is locked, and the destructor skips the
// unlock to match.
ShapeUsedLock::ShapeUsedLock(const LODShape *shape, int level) : _ref(shape->LevelRef(level)) {
  if (_ref) _ref->Lock();
}
ShapeUsedLock::~ShapeUsedLock() {
  if (_ref) _ref->Unlock();
}

// ---- the scene's side ----------------------------------------------------------------------

namespace {
ShapeSceneFunctions &DefaultSceneFunctions() {
  // Created on first use, so it is ready even for callers that run during static initialization.
  static ShapeSceneFunctions functions;
  return functions;
}
ShapeSceneFunctions *GSceneFunctions = nullptr;
} // namespace

ShapeSceneFunctions *GetShapeSceneFunctions() { return GSceneFunctions ? GSceneFunctions : &DefaultSceneFunctions(); }
// Only the pointer is kept, so the object must outlive its use; null brings the defaults back.
void SetShapeSceneFunctions(ShapeSceneFunctions *functions) { GSceneFunctions = functions; }

TextureByName::TextureByName(const char *textureName) : name(textureName) {
  // name keeps what was asked for, while the texture is loaded under the translated name. An empty
  // translation loads nothing.
  RString loadName = GetDataNameFunctions().TextureName(textureName);
  if (loadName.GetLength() > 0) texture = GlobLoadTexture(loadName.Data());
}

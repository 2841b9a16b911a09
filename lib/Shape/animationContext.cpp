/*
 * Gives an animation its own copy of one shape level to change, part by part, on scratch memory
 * taken from the data stack. The copy methods do their work once, guarded by flags, so the level
 * itself stays as it was and later calls cannot overwrite animated values. Init has to precede
 * CopyVertices, and planes and component bounds are copied only after the vertices are. Moving
 * vertices marks the planes invalid and the box stale, and the RecalculatePlanes overloads then
 * renew both. AnimateVertices runs this path for a level with stored phases.
 */
#include "lib/Shape/animationContext.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/dataStack.hpp"

namespace {
constexpr const char *ContextVertexSource = "lib/Shape/vertex";
constexpr int LineInitLocked = 2360;
constexpr int LineCopyInitialized = 2380;
constexpr int LineCopyLocked = 2381;

// Indexed by Block, so the order must follow that enum. The sections' entry holds 2000 / 20 = 100
// records and the components' entry 17600 / 44 = 400, each multiplied by the record's size in
// memory.
constexpr int32_t BlockBytes[AnimationContextStorage::NBlocks] = {
    AnimationContextStorage::PositionBytes, AnimationContextStorage::NormalBytes,
    AnimationContextStorage::PlaneBytes,
    // Records in memory are larger than the counted element sizes; the
    // blocks hold as many of them as the counted sizes promise.
    AnimationContextStorage::SectionBytes / AnimationContextStorage::SectionElementSize *
        int32_t(sizeof(SectionProperties)),
    AnimationContextStorage::ComponentBytes / AnimationContextStorage::ComponentElementSize *
        int32_t(sizeof(ComponentBounds))};

// The sections' block is aligned to 4 (or to what its records in memory
// need); the others to 16.
constexpr int32_t SectionAlignment = alignof(SectionProperties) > 4 ? int32_t(alignof(SectionProperties)) : 4;
constexpr int32_t BlockAlignment[AnimationContextStorage::NBlocks] = {16, 16, 16, SectionAlignment, 16};

// The capacity of a scratch block in counted elements.
constexpr int PositionCapacity = AnimationContextStorage::PositionBytes / 12;
// Normals are counted at 4 bytes, so the same 42000 bytes that hold 3500 positions hold 10500
// normals.
constexpr int NormalCapacity = AnimationContextStorage::NormalBytes / 4;
constexpr int PlaneCapacity = AnimationContextStorage::PlaneBytes / AnimationContextStorage::PlaneElementSize;
constexpr int SectionCapacity = AnimationContextStorage::SectionBytes / AnimationContextStorage::SectionElementSize;
constexpr int ComponentCapacity =
    AnimationContextStorage::ComponentBytes / AnimationContextStorage::ComponentElementSize;

// Only logs. It is called after the Resize, so the array already has its room and the copy goes
// on.
template <class Array>
void ReportBeyondScratch(const Array &array, int capacity, const char *name) {
  if (array.Size() > capacity) LogDebugLine("%s.Size() = %d (max. expected was %d)", name, array.Size(), capacity);
}

// Reads the first three corners without a check, so the caller must pass a face with at least
// three. The positions are the context's copies, which makes the plane follow the animation.
Plane PlaneOfPositions(FaceView face, const AutoArray<Vector3P, MemAllocSA> &pos) {
  return PlaneThroughCorners(pos[face.GetVertex(0)], pos[face.GetVertex(1)], pos[face.GetVertex(2)]);
}

// Box, centre (the box's middle) and radius of the points.
template <class PointAt>
void BoxOfPoints(int n, PointAt pointAt, Vector3P (&minMax)[2], Vector3P &center, float &radius) {
  // No points give a zero box at the origin; pointAt(0) below needs at least one.
  if (n == 0) {
    minMax[0] = minMax[1] = center = Vector3P(0, 0, 0);
    radius = 0;
    return;
  }
  // Starts from the first point and not from zero, which would pull the origin into every box.
  minMax[0] = minMax[1] = pointAt(0);
  for (int i = 1; i < n; ++i) {
    Vector3P p = pointAt(i);
    minMax[0] = Vector3P(std::fmin(minMax[0].X(), p.X()), std::fmin(minMax[0].Y(), p.Y()), std::fmin(minMax[0].Z(), p.Z()));
    minMax[1] = Vector3P(std::fmax(minMax[1].X(), p.X()), std::fmax(minMax[1].Y(), p.Y()), std::fmax(minMax[1].Z(), p.Z()));
  }
  center = (minMax[0] + minMax[1]) * 0.5f;
  // The radius needs a second pass because the centre is known only now. Squared distances are
  // compared so that one root is enough. Points at x = 0, 1 and 4 give centre 2 and radius 2.
  float r2 = 0;
  for (int i = 0; i < n; ++i) {
    float d2 = pointAt(i).Distance2(center);
    if (d2 > r2) r2 = d2;
  }
  radius = std::sqrt(r2);
}
} // namespace

// ---- storage ---------------------------------------------------------------------------

AnimationContextStorage::AnimationContextStorage() {
  MemAllocDataStack &stack = MainDataStack();
  for (int b = 0; b < NBlocks; ++b) {
    _bytes[b] = BlockBytes[b];
    // The saved position belongs to this block and is handed back with it in the destructor.
    _blocks[b] = stack.Alloc(size_t(_bytes[b]), size_t(BlockAlignment[b]), _savedPos[b]);
  }
}

AnimationContextStorage::~AnimationContextStorage() {
  MemAllocDataStack &stack = MainDataStack();
  // The data stack is last in, first out, so the block taken last goes first. The context's arrays
  // lie on these blocks, so the context must end before its storage does.
  for (int b = NBlocks - 1; b >= 0; --b) stack.Free(_blocks[b], _savedPos[b]);
}

size_t AnimationContextStorage::DataStackUsed() { return MainDataStack().Used(); }

// ---- context ---------------------------------------------------------------------------

AnimationContext::AnimationContext(AnimationContextStorage &storage)
    : _pos(MemAllocSA(storage.Data(AnimationContextStorage::Positions), storage.Bytes(AnimationContextStorage::Positions))),
      _norm(MemAllocSA(storage.Data(AnimationContextStorage::Normals), storage.Bytes(AnimationContextStorage::Normals))),
      _plane(MemAllocSA(storage.Data(AnimationContextStorage::Planes), storage.Bytes(AnimationContextStorage::Planes))),
      _sections(
          MemAllocSA(storage.Data(AnimationContextStorage::Sections), storage.Bytes(AnimationContextStorage::Sections))),
      _convexComponents(MemAllocSA(storage.Data(AnimationContextStorage::Components),
                                   storage.Bytes(AnimationContextStorage::Components))) {}

void AnimationContext::Init(const Shape &level) {
  if (!level.IsLoadLocked()) FailedAssertion(ContextVertexSource, LineInitLocked, "vertexTable->IsLoadLocked()");
  _minMax[0] = level.MinBox();
  _minMax[1] = level.MaxBox();
  _boundingCenter = level.BoundingCenter();
  _boundingSphere = level.BoundingSphere();
  // The level's box has just been taken over, so nothing is stale. Copied arrays and their flags
  // are left alone.
  _boundsNeedUpdate = false;
  _initialized = true;
}

// Bounds given by the caller count as current, so a later RecalculatePlanes keeps them, unless
// InvalidatePlanes marks them stale in between.
void AnimationContext::SetMinMax(const Vector3P &min, const Vector3P &max, const Vector3P &center, float radius) {
  _minMax[0] = min;
  _minMax[1] = max;
  _boundingCenter = center;
  _boundingSphere = radius;
  _boundsNeedUpdate = false;
}

void AnimationContext::CopyVertices(const Shape &level) {
  // A second copy would undo the positions an animation has already written.
  if (_verticesCopied) return;
  if (!_initialized) FailedAssertion(ContextVertexSource, LineCopyInitialized, "_initialized");
  if (!level.IsLoadLocked()) FailedAssertion(ContextVertexSource, LineCopyLocked, "vertexTable->IsLoadLocked()");
  int n = level.NVertex();
  _pos.Resize(n);
  for (int i = 0; i < n; ++i) _pos[i] = level.Pos(i);
  // A condensed normal array answers every index with its one value.
  const CondensedArray<Vector3Compressed> &normals = level.Normals();
  // Expanding to one normal per vertex lets SetNormal change a single vertex later.
  int nn = normals.IsCondensed() ? n : normals.Size();
  _norm.Resize(nn);
  for (int i = 0; i < nn; ++i) _norm[i] = normals[i];
  ReportBeyondScratch(_pos, PositionCapacity, "_pos");
  ReportBeyondScratch(_norm, NormalCapacity, "_norm");
  // From here on PointOf reads the copies instead of the level.
  _verticesCopied = true;
}

void AnimationContext::RecalculateBox(const Shape &level) {
  // The count must come from the same source that PointOf reads, either the copies or the level.
  int n = _verticesCopied ? _pos.Size() : level.NVertex();
  BoxOfPoints(n, [&](int i) { return PointOf(level, i); }, _minMax, _boundingCenter, _boundingSphere);
  _boundsNeedUpdate = false;
}

// Unlike planes and components, sections do not depend on the vertices being copied.
void AnimationContext::CopySections(const Shape &level) {
  if (_sectionsCopied) return;
  _sections.Resize(level.NSections());
  for (int i = 0; i < level.NSections(); ++i) _sections[i] = level.GetSection(i).Properties();
  ReportBeyondScratch(_sections, SectionCapacity, "_sections");
  _sectionsCopied = true;
}

void AnimationContext::CopyPlanes(const Shape &level) {
  // Without copied vertices nothing happens and the flag stays clear, so a later call can still
  // make the copy.
  if (!_verticesCopied || _planesCopied) return;
  // A level without planes gets one default plane per face, marked invalid until RecalculatePlanes
  // fills them in.
  if (level.Planes().Size() == 0) {
    _plane.Resize(level.NFaces());
    for (int i = 0; i < _plane.Size(); ++i) _plane[i] = Plane();
    _planesValid = false;
  } else {
    _plane.Resize(level.Planes().Size());
    for (int i = 0; i < _plane.Size(); ++i) _plane[i] = level.GetPlane(i);
    _planesValid = level.ArePlanesValid();
  }
  ReportBeyondScratch(_plane, PlaneCapacity, "_plane");
  _planesCopied = true;
}

void AnimationContext::InvalidatePlanes(const Shape &level) {
  // The copy comes first because it sets _planesValid from the level and would overwrite the false
  // below.
  CopyPlanes(level);
  _planesValid = false;
  _boundsNeedUpdate = true;
}

void AnimationContext::RecalculatePlanes(const Shape &level) {
  CopyPlanes(level);
  if (_plane.Size() > 0) {
    const FaceData &faces = level.Faces();
    int i = 0;
    // o is an offset into the face data and advances through Next, while i counts faces and is the
    // plane's index.
    for (int o = faces.Begin(); o < faces.End() && i < _plane.Size(); o = faces.Next(o), ++i) {
      FaceView face = faces[o];
      // A face with fewer than three corners spans no plane and gets the default one.
      _plane[i] = face.N() > 2 && _verticesCopied ? PlaneOfPositions(face, _pos) : Plane();
    }
  }
  _planesValid = true;
  if (_boundsNeedUpdate) RecalculateBox(level);
}

void AnimationContext::RecalculatePlanes(const Shape &level, const ConvexComponents *components) {
  // The stale mark is taken away before the other overload runs, or that one would compute the box
  // over all vertices. The box is then made from the components' vertices only.
  bool needBounds = _boundsNeedUpdate;
  _boundsNeedUpdate = false;
  RecalculatePlanes(level);
  if (needBounds) CalculateBounds(level, components);
}

// The first binding wins: later calls return at once, even with other components or with
// copyVertices set.
void AnimationContext::BindComponents(const Shape &level, const ConvexComponents *components, bool copyVertices) {
  if (_componentsBound) return;
  _components = const_cast<ConvexComponents *>(components);
  if (copyVertices) {
    // CopyVertices asserts that the context is initialised, so Init has to come first.
    if (!_initialized) Init(level);
    CopyVertices(level);
  }
  _componentsBound = true;
}

// If the vertices are not copied by now, no bounds are copied either, and the component queries go
// on reading the bound components.
void AnimationContext::InitComponents(const Shape &level, const ConvexComponents *components, bool copyVertices) {
  BindComponents(level, components, copyVertices);
  CopyComponents();
}

void AnimationContext::CopyComponents() {
  if (!_verticesCopied || _componentsCopied) return;
  if (_components) {
    _convexComponents.Resize(_components->Size());
    for (int k = 0; k < _components->Size(); ++k) {
      const ConvexComponent &c = *(*_components)[k];
      ComponentBounds &r = _convexComponents[k];
      r.minMax[0] = c._minMax[0];
      r.minMax[1] = c._minMax[1];
      r.center = c._center;
      r.radius = c._radius;
      // Every component starts enabled; EnableComponent can switch it off afterwards.
      r.valid = 1;
    }
    _componentsValid = _components->IsValid();
    ReportBeyondScratch(_convexComponents, ComponentCapacity, "_convexComponents");
  } else {
    // With nothing bound there are no records to compute, so the empty set counts as valid.
    _componentsValid = true;
  }
  _componentsCopied = true;
}

void AnimationContext::EnableComponent(int k, bool enable) {
  // Copies nothing while the vertices are not copied; the call then has no effect.
  CopyComponents();
  if (!_componentsCopied || k < 0 || k >= _convexComponents.Size()) return;
  _convexComponents[k].valid = enable ? 1 : 0;
}

void AnimationContext::CalculateComponentBounds() {
  if (!_components) return;
  for (int k = 0; k < _convexComponents.Size() && k < _components->Size(); ++k) {
    ComponentBounds &r = _convexComponents[k];
    // A disabled component keeps the bounds it had.
    if (!r.valid) continue;
    const IndexSelection &v = (*_components)[k]->_vertices;
    int n = v.Size();
    if (n == 0) {
      r.minMax[0] = r.minMax[1] = r.center = Vector3P(0, 0, 0);
      r.radius = 0;
      continue;
    }
    Vector3P sum(0, 0, 0);
    // _pos can be read directly, since records exist only after the vertices were copied.
    r.minMax[0] = r.minMax[1] = _pos[v[0]];
    for (int i = 0; i < n; ++i) {
      const Vector3P &p = _pos[v[i]];
      sum = sum + p;
      r.minMax[0] = Vector3P(std::fmin(r.minMax[0].X(), p.X()), std::fmin(r.minMax[0].Y(), p.Y()),
                             std::fmin(r.minMax[0].Z(), p.Z()));
      r.minMax[1] = Vector3P(std::fmax(r.minMax[1].X(), p.X()), std::fmax(r.minMax[1].Y(), p.Y()),
                             std::fmax(r.minMax[1].Z(), p.Z()));
    }
    // The centre is the mean of the vertices, not the box's middle as in BoxOfPoints. Vertices at
    // x = 0, 1 and 4 give centre 5/3 and radius 7/3, where the box's middle would give 2 and 2.
    r.center = sum * (1.0f / float(n));
    float r2 = 0;
    for (int i = 0; i < n; ++i) {
      float d2 = _pos[v[i]].Distance2(r.center);
      if (d2 > r2) r2 = d2;
    }
    r.radius = std::sqrt(r2);
  }
  _componentsValid = true;
}

// Spans only vertices that belong to enabled components. A vertex shared by two components is
// listed twice, which changes neither box nor radius. With no components the result is the zero
// box.
void AnimationContext::CalculateBounds(const Shape &level, const ConvexComponents *components) {
  int nVertex = _verticesCopied ? _pos.Size() : level.NVertex();
  AutoArray<int> points;
  if (nVertex > 0 && components) {
    for (int k = 0; k < components->Size(); ++k) {
      // Before the components are copied there are no enable marks, so each one counts.
      bool valid = _componentsCopied ? k < _convexComponents.Size() && _convexComponents[k].valid : true;
      if (!valid) continue;
      const IndexSelection &v = (*components)[k]->_vertices;
      for (int i = 0; i < v.Size(); ++i)
        if (v[i] >= 0 && v[i] < nVertex) points.Add(v[i]);
    }
  }
  BoxOfPoints(points.Size(), [&](int i) { return PointOf(level, points[i]); }, _minMax, _boundingCenter,
              _boundingSphere);
  _boundsNeedUpdate = false;
}

// k is not checked here or in the three queries below: it must be a valid component index, and
// before the copy the components must be bound.
Vector3P AnimationContext::ComponentMin(int k) const {
  return _componentsCopied ? _convexComponents[k].minMax[0] : (*_components)[k]->_minMax[0];
}
Vector3P AnimationContext::ComponentMax(int k) const {
  return _componentsCopied ? _convexComponents[k].minMax[1] : (*_components)[k]->_minMax[1];
}
Vector3P AnimationContext::ComponentCenter(int k) const {
  return _componentsCopied ? _convexComponents[k].center : (*_components)[k]->_center;
}
float AnimationContext::ComponentRadius(int k) const {
  return _componentsCopied ? _convexComponents[k].radius : (*_components)[k]->_radius;
}

// ---- animation phases ------------------------------------------------------------------

void Shape::AnimateVertices(AnimationContext &context, float time, float phaseSelector) const {
  // Blending needs two phases; with fewer the context is not even initialised.
  if (_phases.Size() < 2) return;
  int prev = 0, next = 0;
  float f = 0;
  FindPhases(time, phaseSelector, prev, next, f);
  if (!context.IsInitialized()) context.Init(*this);
  context.CopyVertices(*this);
  const AutoArray<Vector3P> &a = _phases[prev].positions;
  const AutoArray<Vector3P> &b = _phases[next].positions;
  int n = context.NPos();
  // Linear blend: from 2 to 6 with f = 0.25 gives 3. Vertices beyond the shorter phase keep their
  // copied position.
  for (int i = 0; i < n && i < a.Size() && i < b.Size(); ++i) context.SetPos(i) = a[i] + (b[i] - a[i]) * f;
  // Follows CopyVertices because planes are copied only once the vertices are. It also marks the
  // box stale.
  context.InvalidatePlanes(*this);
}

#pragma once
// The per-object working copy of one level while an object animates it:
// positions and normals, section properties, face planes, convex component
// bounds and the animated box. Each part is copied from the level only when
// an animation first changes it; the arrays start on scratch blocks of an
// AnimationContextStorage and move to the heap when a level needs more.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Shape/shape.hpp"

// Five scratch blocks taken from the main thread's data stack (positions,
// normals, planes, sections, component bounds) and given back in reverse
// order when the storage ends. Storages nest like stack frames.
class AnimationContextStorage {
public:
  static constexpr int PositionBytes = 42000;
  static constexpr int NormalBytes = 42000;
  static constexpr int PlaneBytes = 56000;
  static constexpr int SectionBytes = 2000;
  static constexpr int ComponentBytes = 17600;
  // The element sizes the scratch capacities are counted in.
  static constexpr int PlaneElementSize = 16;
  static constexpr int SectionElementSize = 20;
  static constexpr int ComponentElementSize = 44;

  AnimationContextStorage();
  ~AnimationContextStorage();
  AnimationContextStorage(const AnimationContextStorage &) = delete;
  AnimationContextStorage &operator=(const AnimationContextStorage &) = delete;

  enum Block { Positions, Normals, Planes, Sections, Components, NBlocks };
  void *Data(Block block) const { return _blocks[block]; }
  int32_t Bytes(Block block) const { return _bytes[block]; }
  // The bytes of the data stack in use now (all storages alive).
  static size_t DataStackUsed();

private:
  void *_blocks[NBlocks] = {};
  int32_t _bytes[NBlocks] = {};
  int32_t _savedPos[NBlocks] = {};
};

// The animated bounds of one convex component.
struct ComponentBounds {
  Vector3P minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P center{0, 0, 0};
  float radius = 0;
  uint8_t valid = 0;
};

class AnimationContext {
public:
  explicit AnimationContext(AnimationContextStorage &storage);
  AnimationContext(const AnimationContext &) = delete;
  AnimationContext &operator=(const AnimationContext &) = delete;

  // ---- vertex state ----
  // Takes the level's box, centre and radius (the level must be load-locked).
  void Init(const Shape &level);
  void SetMinMax(const Vector3P &min, const Vector3P &max, const Vector3P &center, float radius);
  // Copies positions and normals once (a condensed normal array expanded).
  void CopyVertices(const Shape &level);
  // Box, centre and radius over the copied positions, else the level's.
  void RecalculateBox(const Shape &level);

  // ---- sections, planes, components ----
  void CopySections(const Shape &level);
  void CopyPlanes(const Shape &level);
  void InvalidatePlanes(const Shape &level);
  void RecalculatePlanes(const Shape &level);
  void RecalculatePlanes(const Shape &level, const ConvexComponents *components);
  // Binds the components once (copying the vertices on request), then
  // copies their bounds.
  void InitComponents(const Shape &level, const ConvexComponents *components, bool copyVertices);
  void BindComponents(const Shape &level, const ConvexComponents *components, bool copyVertices);
  void CopyComponents();
  // Marks the component enabled or disabled (copying the bound components
  // first when needed); an index the context does not hold is ignored.
  void EnableComponent(int k, bool enable = true);
  void CalculateComponentBounds();
  void CalculateBounds(const Shape &level, const ConvexComponents *components);

  // Whether the level's own data may stand for the animated level's. An
  // object whose level is animated (Object::IsAnimated above 1) clears it
  // before animating, and the context then works on copies of its own.
  void SetSharesLevelData(bool shares) { _sharesLevelData = shares; }
  bool SharesLevelData() const { return _sharesLevelData; }

  // ---- reading ----
  bool IsInitialized() const { return _initialized; }
  bool AreVerticesCopied() const { return _verticesCopied; }
  // Both geometry flags: initialised with vertices of its own, which the
  // engine then draws instead of the level's.
  bool HoldsGeometry() const { return _initialized && _verticesCopied; }
  bool AreSectionsCopied() const { return _sectionsCopied; }
  bool ArePlanesCopied() const { return _planesCopied; }
  bool AreComponentsCopied() const { return _componentsCopied; }
  bool ArePlanesValid() const { return _planesValid; }
  bool AreComponentsValid() const { return _componentsValid; }
  bool BoundsNeedUpdate() const { return _boundsNeedUpdate; }
  int NPos() const { return _pos.Size(); }
  const Vector3P &Pos(int i) const { return _pos[i]; }
  Vector3P &SetPos(int i) { return _pos[i]; }
  int NNorm() const { return _norm.Size(); }
  Vector3P Normal(int i) const { return _norm[i].Get(); }
  void SetNormal(int i, const Vector3P &n) { _norm[i] = Vector3Compressed(n); }
  int NPlanes() const { return _plane.Size(); }
  const Plane &GetPlane(int i) const { return _plane[i]; }
  int NSections() const { return _sections.Size(); }
  SectionProperties &Section(int i) { return _sections[i]; }
  const SectionProperties &Section(int i) const { return _sections[i]; }
  int NComponents() const { return _convexComponents.Size(); }
  const ComponentBounds &Component(int k) const { return _convexComponents[k]; }
  // Component queries: the context's records once copied, else the level's.
  Vector3P ComponentMin(int k) const;
  Vector3P ComponentMax(int k) const;
  Vector3P ComponentCenter(int k) const;
  float ComponentRadius(int k) const;
  const Vector3P &MinBox() const { return _minMax[0]; }
  const Vector3P &MaxBox() const { return _minMax[1]; }
  const Vector3P &BoundingCenter() const { return _boundingCenter; }
  float BoundingSphere() const { return _boundingSphere; }

private:
  Vector3P PointOf(const Shape &level, int vertex) const {
    return _verticesCopied ? _pos[vertex] : level.Pos(vertex);
  }

  bool _boundsNeedUpdate = false;
  Vector3P _minMax[2] = {Vector3P(0, 0, 0), Vector3P(0, 0, 0)};
  Vector3P _boundingCenter{0, 0, 0};
  float _boundingSphere = 0;
  AutoArray<Vector3P, MemAllocSA> _pos;
  AutoArray<Vector3Compressed, MemAllocSA> _norm;
  AutoArray<Plane, MemAllocSA> _plane;
  AutoArray<SectionProperties, MemAllocSA> _sections;
  AutoArray<ComponentBounds, MemAllocSA> _convexComponents;
  Ref<ConvexComponents> _components;
  bool _initialized = false;
  bool _sharesLevelData = true;
  bool _componentsBound = false;
  bool _verticesCopied = false;
  bool _sectionsCopied = false;
  bool _planesCopied = false;
  bool _componentsCopied = false;
  bool _planesValid = false;
  bool _componentsValid = false;
};

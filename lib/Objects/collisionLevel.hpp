#pragma once
// A collision level of an object locked and animated for one collision
// test: positions, face planes and component bounds as the animation left
// them (the level's own where it moved nothing). The animation is undone
// and the level unlocked when the scope ends.
#include <cfloat>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"

// The largest stretch of a frame: its bound in general mode, its one scale
// in orthogonal mode.
inline float CollisionMaxScale(const FrameBase &frame) {
  return frame.MaxScale() >= 0 ? frame.MaxScale() : frame.Scale();
}

class CollisionLevelScope {
public:
  // Collision tests animate at an unlimited distance, never skinned.
  static constexpr float UnlimitedDistance2 = FLT_MAX;

  CollisionLevelScope(Object &object, int level, const ConvexComponents *components);
  ~CollisionLevelScope();
  CollisionLevelScope(const CollisionLevelScope &) = delete;
  CollisionLevelScope &operator=(const CollisionLevelScope &) = delete;

  // The locked level; null when it could not be locked.
  const Shape *Level() const { return _level; }
  int NComponents() const { return _components ? _components->Size() : 0; }
  const ConvexComponent &Component(int k) const { return *(*_components)[k]; }
  bool IsEnabled(int k) const;
  void ComponentBox(int k, Vector3P (&box)[2]) const;
  Vector3P ComponentCenter(int k) const;
  float ComponentRadius(int k) const;
  // The animated position of a vertex.
  Vector3P Pos(int vertex) const;
  // The offset and face of a face index, and its plane (positive inside).
  int FaceOffset(int index) const;
  FaceView Face(int index) const;
  Plane FacePlane(int index) const;
  // The face's corners at their animated positions, moved by transform.
  template <class Polygon>
  void FacePolygon(int index, const Matrix4P &transform, Polygon &out) const {
    out.Clear();
    const FaceView face = Face(index);
    for (int i = 0; i < face.N(); ++i) out.Add(transform.FastTransform(Pos(face.GetVertex(i))));
  }

private:
  AnimationContextStorage _storage;
  AnimationContext _context;
  Object &_object;
  ShapeUsedLock _lock;
  const Shape *_level = nullptr;
  const ConvexComponents *_components;
  int _index;
  // Face offsets by face index when the level keeps none.
  AutoArray<int> _offsets;
};

#pragma once
// What drawing an object shares between its parts: the switch of the
// draw-object diagnostic lines, the holder of a streamed level geometry's
// lock, the lock that keeps a level loaded while it is drawn, the thin
// line elements of a level, and the source positions of the draw's
// reports.
#include "Es/Types/refCount.hpp"
#include "lib/Shape/shape.hpp"

// Whether every object draw writes its diagnostic lines ("Draw object ...",
// "Pos ..."); off unless a debugging view turns it on.
bool DrawObjectDiagnostics();
void SetDrawObjectDiagnostics(bool on);

// Keeps at most one streamed level geometry locked through the shape bank:
// setting a level unlocks the previous one and locks the new one when it is
// streamed (a level in memory for good needs no lock). The last one is
// unlocked when the holder goes.
class GeometryLockHolder {
public:
  GeometryLockHolder() = default;
  ~GeometryLockHolder() { Set(nullptr); }
  GeometryLockHolder(const GeometryLockHolder &) = delete;
  GeometryLockHolder &operator=(const GeometryLockHolder &) = delete;

  void Set(Shape *level);
  Shape *Locked() const { return _locked; }

private:
  Ref<Shape> _locked;
};

// The lock that keeps a model level loaded while it is drawn: the level's
// handle is locked, and the level's streamed geometry may be registered
// with the shape bank as well. Unlock gives back what is held, once.
class ShapeDrawLock {
public:
  ShapeDrawLock() = default;
  // Unlocks what is still held, so an early return cannot leave the level
  // locked.
  ~ShapeDrawLock() { Unlock(); }
  ShapeDrawLock(const ShapeDrawLock &) = delete;
  ShapeDrawLock &operator=(const ShapeDrawLock &) = delete;

  // Stores the level and locks its handle; a lock still held is given back
  // first. Null locks nothing.
  void Lock(Shape *level);
  // Registers the stored level's geometry with the shape bank (held until
  // Unlock); false when there is no level or the geometry could not be
  // had.
  bool LockGeometry();
  // Releases the geometry registration, then unlocks the level's handle and
  // forgets the level: a second call does nothing.
  void Unlock();

  Shape *GetLevel() const { return _level; }
  bool HoldsGeometry() const { return _geometry; }

private:
  Ref<Shape> _level;
  bool _geometry = false;
};

class Object;

// Draws the level's thin line elements of the object (its transform, with
// the parent's when it is attached) as camera-facing quads: an element
// only while its width still shows from the camera, 40 d^2 <= width^2 k
// with k the product of the scene's two projection factors, its near
// distance and its screen width squared.
void DrawLineElements(const Object &object, const Shape &level, const Matrix4P &parent);

namespace ObjectDrawSource {
constexpr const char *File = "Lib/object";
constexpr int SurfaceImmediateLine = 1545;
constexpr const char *SurfaceImmediateExpression = "cb<0";
constexpr int SkeletonsLine = 1692;
constexpr const char *SkeletonsMessage = "Error: Skeletons of this and the parent object don't matches";
constexpr int ProjectedShadowLine = 2075;
constexpr const char *ProjectedShadowMessage = "Projected shadows no longer supported";
constexpr int BadPoly2DLine = 2419;
constexpr const char *BadPoly2DMessage = "Bad poly in 2D object";
constexpr int BoneCacheLockedLine = 2773;
constexpr const char *BoneCacheLockedExpression = "lShape->IsLevelLocked(level)";
} // namespace ObjectDrawSource

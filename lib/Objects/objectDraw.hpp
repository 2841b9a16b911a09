#pragma once
// What drawing an object shares between its parts: the switch of the
// draw-object diagnostic lines, the holder of a streamed level geometry's
// lock, and the source positions of the draw's reports.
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

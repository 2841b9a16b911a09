// What the frame preparation asks of an object before anything is drawn:
// the pass of a level and whether the object can be drawn in instanced
// batches.
#include "lib/Engine/engine.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDamage.hpp"

namespace {

// Level flags of the passes.
constexpr uint32_t OnSurfaceAlphaFlags = 0x2 | 0x4;
constexpr uint32_t AlphaMattersFlag = 0x100;
constexpr uint32_t ConstantColorFlag = 0x200000;

} // namespace

// The flags of the level and of the object are merged, so either can decide the pass. The order of
// the tests matters: the first flag pair wins outright, a level whose alpha does not matter leaves
// with -3 before its colour is read, and only the rest is sorted by opacity into -2, 0 or 2. A
// result of -1 means there is no such level.
int Object::PassNum(int level) const {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return -1;
  const ShapeRef *ref = _shape->LevelRef(level);
  if (!ref) return -1;
  const uint32_t flags = ref->Special() | GetObjectSpecialFlags();
  if (flags & OnSurfaceAlphaFlags) return 1;
  if (!(flags & AlphaMattersFlag)) return -3;
  PackedColor color;
  ref->GetColor(color);
  // Alpha is the top byte: 0xCC gives 204 / 255 = 0.8, which ends in pass 2, or in pass 0 when
  // _forceNotAlpha is set.
  float alpha = float(color.Value() >> 24) * (1.0f / 255.0f);
  if (flags & ConstantColorFlag) alpha *= GetConstantColor().a;
  if (alpha > 0.94f) return -2;
  if (alpha > 0.81f || _shape->_forceNotAlpha) return 0;
  return 2;
}

bool Object::CanBeInstanced(int level, float distance2, const DrawParameters &pars) const {
  if (!_shape || level < 0 || level >= _shape->NLevels() || !_shape->LevelRef(level)) return false;
  // Distance rules out batching only when there are marks to show and the engine's limit lets them
  // be drawn.
  const bool hitMarksDrawn = distance2 < Object::HitMarkDistance2 && _damage && _damage->hitMarks.Size() > 0 && GEngine &&
                             GEngine->GetMaxHitMarks() > 0;
  if (hitMarksDrawn || IsAnimated(level)) return false;
  return _shape->CanUseVertexBuffer(_shape->LevelRef(level), level);
}

bool Object::CanBeInstancedShadow(int level) const {
  if (IsAnimated(level)) return false;
  return _shape && _shape->_animationType == AnimationNone && _shape->ShadowVolumeCount() > 0;
}

bool Object::CanInstanceColor() const {
  if (!_shape || (_shape->GetSpecial() & 0x2)) return false;
  return _shape->_animationType != AnimationSoftware;
}

bool Object::GetOccluderGeometry(const Vector3P *&points, int &pointCount, const std::pair<int32_t, int32_t> *&edges,
                                 int &edgeCount) const {
  if (!_shape || !_shape->CanOcclude() || _shape->GetOccluderEdges().Size() == 0) return false;
  const Shape *view = _shape->ViewGeometryLevel();
  // The last index is checked because the caller gets a raw pointer into the shape and reads
  // pointCount positions from it. On false the outputs keep their old values.
  if (!view || view->NVertex() == 0 || !view->HasPos(view->NVertex() - 1)) return false;
  points = &view->Pos(0);
  pointCount = view->NVertex();
  edges = _shape->GetOccluderEdges().Data();
  edgeCount = _shape->GetOccluderEdges().Size();
  return true;
}

bool Object::AllowsGroupInstancing() const { return CanBeInstancedAtAll(); }

// What an object does to a level before it is drawn or tested: the bone
// matrices of its destruction animation, the keep-height and on-surface
// vertices of software-animated models, and the bounding figures that grow
// to hold what the animation may move.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"

namespace ObjectSource {
constexpr int BoneMatricesLevelLockedLine = 2720;
constexpr const char *BoneMatricesLevelLockedExpression = "shape->IsLevelLocked(level)";
} // namespace ObjectSource

// ---- animation ----------------------------------------------------------------------------

bool Object::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  ObjectDestroyAnim *destroy = GetDestroyAnimation();
  // On false the matrices are left untouched, so a caller must test the result before skinning
  // with them.
  if (!shape || !destroy || level < 0 || level >= shape->NLevels()) return false;
  if (!shape->IsLevelLocked(level))
    FailedAssertion(ObjectSource::File, ObjectSource::BoneMatricesLevelLockedLine,
                    ObjectSource::BoneMatricesLevelLockedExpression);
  Shape *levelShape = shape->LevelShape(level);
  const int nSlots = levelShape ? levelShape->SubSkeleton().Size() : 0;
  matrices.Resize(nSlots);
  for (int i = 0; i < nSlots; ++i) matrices[i] = MIdentity;
  // Phase 0 succeeds with one identity per bone slot, so skinning leaves the model in its stored
  // pose.
  if (_destroyPhase == 0) return true;
  // The identities are dropped first, so that Apply starts from an empty array rather than one
  // that already holds a matrix per slot.
  matrices.Resize(0);
  // The phase is scaled so that 255 means fully played: 51 gives 0.2.
  destroy->Apply(matrices, level, float(_destroyPhase) * (1.0f / 255.0f), Landscape::RandomForObject(this, 0), shape);
  // The animation moves bones of the model as it was modelled; a
  // re-centred model's vertices sit shifted by -centre.
  const Vector3P &c = shape->_boundingCenter;
  if (c.SquareSize() > 1e-8f) {
    Matrix4P toModel, toCentred;
    toModel.SetTranslation(c);
    toCentred.SetTranslation(-c);
    // Read from right to left: shift the stored vertex back by the centre, move it, then shift it
    // again. With centre (0,2,0), a vertex stored at y = -2 is turned about its modelled height of
    // 0.
    for (int i = 0; i < matrices.Size(); ++i) matrices[i] = toCentred * matrices[i] * toModel;
  }
  return true;
}

void Object::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  const Shape &shape = *lock.GetShape();
  if (!skinned && IsDestroyAnimated()) {
    SkinMatrices matrices;
    // A parent supplies the destruction phase and animation, while the shape and level stay this
    // object's own, so a part moves along with the object that carries it.
    Object *animator = parent ? parent : this;
    if (animator->PrepareBoneMatrices(matrices, _shape, level)) SkinVertices(context, _shape, level, matrices);
  }
  // Keep-height and on-surface vertices follow the terrain; without a
  // landscape they stay as stored.
  const uint32_t hints = shape.GetOrHints();
  if (_shape->_animationType != AnimationSoftware || (hints & ClipSurfaceMask) == ClipOnSurface ||
      (hints & ClipSurfaceAnimated) == 0 || !GLandscape)
    return;
  if (!context.IsInitialized()) context.Init(shape);
  context.CopyVertices(shape);
  const Matrix4P &m = _transform;
  Matrix4P inverse;
  inverse.SetInverseGeneral(m);
  // In a re-centred model the modelled origin lies at -centre, so this is the world place of that
  // origin. The ground below it is the reference for keep-height vertices.
  const Vector3P origin = m.FastTransform(-_shape->_boundingCenter);
  const float originSurface = GLandscape->SurfaceY(origin.X(), origin.Z());
  const int n = std::min(shape.NVertex(), context.NPos());
  for (int i = 0; i < n; ++i) {
    const uint32_t clip = shape.Clip(i);
    if (!(clip & ClipSurfaceAnimated)) continue;
    Vector3P world = m.FastTransform(context.Pos(i));
    const float surface = GLandscape->SurfaceY(world.X(), world.Z());
    // A keep-height vertex keeps its height over the ground at the origin. With ground 10 at the
    // origin and 11 under the vertex, a vertex at 12 moves to 13; an on-surface vertex would go to
    // 11.
    if (clip & ClipKeepHeight) world[1] = surface + world.Y() - originSurface;
    else world[1] = surface;
    context.SetPos(i) = inverse.FastTransform(world);
  }
  // Box and planes still describe the old positions once vertices have moved, so both are dealt
  // with after the loop.
  context.RecalculateBox(shape);
  context.InvalidatePlanes(shape);
}

// The result is 0 or 2. The collision code tests it with "> 1" to decide whether a level needs its
// own vertex data.
int Object::IsAnimated(int level) const {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return 0;
  ShapeUsedLock lock(_shape, level);
  if (!lock || lock->NFaces() == 0) return 0;
  if (IsDestroyAnimated()) return 2;
  if (_shape->_animationType == AnimationSkinned && lock->SubSkeleton().Size() > 0) return 2;
  if (_shape->_animationType == AnimationSoftware && (lock->GetOrHints() & ClipSurfaceAnimated)) return 2;
  return 0;
}

// ---- bounding figures ---------------------------------------------------------------------

namespace {

// The growth of an object's box and radius for what its animation moves.
enum class ObjectBoundsGrowth { None, Surface, Destruction, Animated };

// The first match wins, so an object that both follows the terrain and is being destroyed grows as
// Surface. The box and the radius both ask here and thus agree on the case.
ObjectBoundsGrowth ObjectBoundsGrowthOf(const Object &object, const LODShape &shape) {
  if ((shape.GetOrHints() & Object::ClipSurfaceAnimated) && GLandscape) return ObjectBoundsGrowth::Surface;
  if (object.IsDestroyAnimated()) return ObjectBoundsGrowth::Destruction;
  if (shape._animationType != Object::AnimationNone) return ObjectBoundsGrowth::Animated;
  return ObjectBoundsGrowth::None;
}

constexpr float ObjectBoundsRadiusFactor(ObjectBoundsGrowth growth) {
  switch (growth) {
  case ObjectBoundsGrowth::Surface: return 1.3f;
  case ObjectBoundsGrowth::Destruction: return 1.5f;
  case ObjectBoundsGrowth::Animated: return 1.2f;
  default: return 1.0f;
  }
}

} // namespace

float Object::GetLevelSphere(int level, Vector3P &center, float &radius, const Matrix4P &transform,
                             float scale) const {
  center = transform.Position();
  // On failure the caller gets radius 0 at the transform's position, which is still a usable
  // centre.
  radius = 0;
  if (!_shape || level < 0 || level >= _shape->NLevels()) return 0;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return 0;
  center = transform.FastTransform(lock->BoundingCenter());
  // The transform places only the centre. Its scale does not reach the radius, so the caller
  // passes the scale separately.
  radius = lock->BoundingSphere() * scale;
  if (IsAnimated(level)) {
    if ((lock->GetOrHints() & ClipSurfaceAnimated) && GLandscape) radius *= 1.3f;
    else if (IsDestroyAnimated()) radius *= 1.1f;
  }
  return radius;
}

float Object::GetBoundingBox(Vector3P (&box)[2]) const {
  if (!_shape) {
    box[0] = box[1] = VZero;
    return 0;
  }
  box[0] = _shape->_minMax[0];
  box[1] = _shape->_minMax[1];
  const ObjectBoundsGrowth growth = ObjectBoundsGrowthOf(*this, *_shape);
  switch (growth) {
  case ObjectBoundsGrowth::Surface: {
    // Ground height can differ across the footprint, so the box grows up and down by half of |min
    // x| + |min z|: a minimum of (-4,0,-2) gives 3.
    const float grow = 0.5f * (std::fabs(box[0].X()) + std::fabs(box[0].Z()));
    box[0][1] -= grow;
    box[1][1] += grow;
    break;
  }
  case ObjectBoundsGrowth::Destruction: {
    // A collapsing object spreads sideways in proportion to its height: one 10 high gains 7 on
    // each side in x and z, and its y range stays.
    const float grow = 0.7f * (box[1].Y() - box[0].Y());
    box[0] -= Vector3P(grow, 0, grow);
    box[1] += Vector3P(grow, 0, grow);
    break;
  }
  case ObjectBoundsGrowth::Animated: {
    // Scaling about the centre grows both ends evenly: a range of 0 to 10 becomes -1 to 11.
    const Vector3P centre = (box[0] + box[1]) * 0.5f;
    box[0] = centre + (box[0] - centre) * 1.2f;
    box[1] = centre + (box[1] - centre) * 1.2f;
    break;
  }
  default: break;
  }
  // The box is in unscaled model space, but the returned radius includes the object's scale. The
  // qualified name bypasses any override.
  return Object::GetCollisionRadius();
}

float Object::GetCollisionRadius() const {
  if (!_shape) return 0;
  // A negative _maxScale means none is set, and the current scale is used instead. Zero counts as
  // set and gives radius 0.
  const float scale = _maxScale >= 0 ? _maxScale : _scale;
  return _shape->_boundingSphere * scale * ObjectBoundsRadiusFactor(ObjectBoundsGrowthOf(*this, *_shape));
}

float Object::GetOcclusionSphere(Vector3P &center, const Vector3P (&box)[2]) const {
  Vector3P ownBox[2];
  const float radius = GetBoundingBox(ownBox);
  // The sphere may not exceed 0.35 of the given box's diagonal. For a diagonal of 10, an own
  // radius of 5 is replaced by 3.5 at the box centre, while a radius of 3 is kept.
  const float limit = 0.35f * (box[1] - box[0]).Size();
  if (radius > limit) {
    center = (box[0] + box[1]) * 0.5f;
    return limit;
  }
  // The model's sphere is centred on its (re-centred) origin.
  center = VZero;
  return radius;
}

int Object::GetDrawMode() const {
  if (!_shape || _shape->ShadowVolumeCount() <= 0) return 3;
  // The limit is lower for static objects: with a shadow volume and a sphere of 5, a static object
  // gets 0 and another gets 3. The sphere is compared without the object's scale.
  const float limit = GetStatic() ? 3.5f : 6.0f;
  return _shape->_boundingSphere > limit ? 0 : 3;
}

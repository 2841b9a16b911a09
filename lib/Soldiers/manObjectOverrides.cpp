// What a man answers to the object's queries beside collision and
// placement: hits and the hit indicator, armour by posture, points and bone
// matrices with the head, lean, aim and ground rotations, the proxies he
// shows, what must be loaded before he is drawn, the optics focus, shadows
// and the sound of spent cases.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr float MooPi = 3.14159265358979f;

// The weight of one skeleton bone in a bone list (entries summed).
float MooBoneWeight(const BlendAnimSelections *list, int bone) {
  // A null list weighs nothing, so MooBlendRotation gets 0 and leaves the bone's matrix as it was.
  if (!list) return 0;
  float sum = 0;
  // A bone may stand in the list more than once: entries of 0.4 and 0.6 for the same bone turn it
  // with the full weight of 1.
  for (const BlendAnimInfo &info : *list)
    if (info.bone == bone) sum += info.weight;
  return sum;
}

// R blended onto M by the weight: R x M from 0.999999, the orthonormalised
// mix of R and the identity x M above 0.000001, else M.
void MooBlendRotation(Matrix4P &m, const Matrix4P &r, float w) {
  // At full weight the mix would only give R back, so the mixing and the orthonormalising are
  // skipped.
  if (w >= 0.999999f) {
    m = r * m;
  } else if (w > 0.000001f) {
    // A weighted sum of two rotations is in general no rotation: it shrinks what it turns. For a
    // quarter turn at weight 0.25 the mixed axis is (0.75, 0.25), of length about 0.79;
    // orthonormalised it is a clean turn of about 18 degrees, so the bone keeps its size.
    Matrix4P mix;
    mix.SetMultiplied(MIdentity, 1 - w);
    mix.AddMultiplied(r, w);
    mix.Orthonormalize();
    m = mix * m;
  }
}

// The list's bones the level's skeleton has, as the weighted point
// operation takes them.
BlendMask MooMaskOf(const BlendAnimSelections *list, int nBones) {
  // Unlike MooBoneWeight, repeated bones are not summed here but stay separate entries. A null
  // list gives an empty mask, which AnimatePoint takes as nothing to turn.
  BlendMask mask;
  if (!list) return mask;
  for (const BlendAnimInfo &info : *list)
    if (info.bone >= 0 && info.bone < nBones) mask.push_back(BlendMaskEntry{info.bone, info.weight});
  return mask;
}

// The model's level of resolution 1100 (the first-person view); -1 without.
int MooLevel1100(const LODShape *model) { return model ? model->FindLevelByResolution(1100) : -1; }

// One number for a matrix that may scale its axes differently: the root of the mean squared scale,
// so a uniform scale of 2 gives 4 and then 2.
float MooScaleOf(const Matrix4P &transform) { return std::sqrt(transform.Orientation().AverageSquaredScale()); }

// Without a scene the factor is neutral, so the choice of level still works from distance and
// scale alone.
float MooLodFactor() { return GScene ? GScene->GetLodFactor() : 1.0f; }

} // namespace

// Fills the blend that both the bone and the point queries start from. The moves go in first at
// full weight and without a mask; the gesture is laid over them afterwards, with its own factor
// and only on the bones of its mask.
void Man::MovesBlend(AnimationBlend &blend) const {
  // The moves keep their frame caches while they are read.
  Man &self = const_cast<Man &>(*this);
  if (const MovesTypeMan *type = GetMovesType()) self._moves.ApplyAnimations(blend, *type, 1, nullptr);
  const MovesTypeGestureMan *gestures = GetGesturesType();
  // With no gesture types or a factor of 0 the blend holds the moves alone. The same goes for a
  // missing mask below: a gesture is not applied to the whole body instead.
  if (!gestures || _gestureFactor <= 0) return;
  BlendAnimSelections maskList;
  if (const BlendAnimSelections *mask = GetGestureMask(maskList))
    self._gesture.ApplyAnimations(blend, *gestures, _gestureFactor, mask);
}

// ---- animation queries -----------------------------------------------------------------

void Man::Deanimate(int level, bool skinned) {
  // The early return also skips Person::Deanimate, so nothing at all is undone for the geometry
  // level or for a level outside the shape.
  if (!_shape || level < 0 || level >= _shape->NLevels() || level == _shape->FindGeometryLevel()) return;
  bool onePoint = false;
  {
    // The lock lives only in this block, so the level is no longer held by it when the head and
    // the base class work on it. If the lock fails, onePoint stays false and the level is treated
    // as a full one.
    ShapeUsedLock lock(_shape, level);
    onePoint = lock && lock->NVertex() == 1;
  }
  // A level of a single vertex has no head to restore, so the head is left out unless the level is
  // skinned.
  if (skinned || !onePoint) {
    const ManType *type = GetManType();
    Matrix4P head = MIdentity;
    if (!skinned && type && type->GetHeadBone() >= 0) {
      AnimateBoneMatrix(head, level, type->GetHeadBone());
      if (!_headTransIdentity) head = _headTrans * head;
    }
    // The last argument is true while no ladder building is linked.
    if (type) _head.Deanimate(type->GetHeadType(), _shape, level, IsDead(), _ladderBuilding.GetLink() == nullptr);
    (void)head;
  }
  Person::Deanimate(level, skinned);
}

// Takes the bone from the blended moves and then turns it by head, lean, body aim, gun aim and
// ground, in that order. Each rotation is multiplied from the left, so a later one also turns what
// the earlier ones did. AnimatePoint applies the same sequence; changing the order in one place
// only would pull points away from the bones they belong to.
void Man::AnimateBoneMatrix(Matrix4P &out, int level, int bone) const {
  const MovesTypeMan *type = GetMovesType();
  // The moves give a bone its matrix: the entity's own animation of the
  // level, which the moves' matrix replaces, is asked only without them.
  if (bone < 0 || !type) {
    Person::AnimateBoneMatrix(out, level, bone);
    return;
  }
  AnimationBlend blend;
  MovesBlend(blend);
  type->GetBoneMatrix(blend, out, bone);
  BlendAnimSelections scratch;
  // The identity flags save looking up the bone list and blending when the rotation would change
  // nothing.
  if (!_headTransIdentity)
    MooBlendRotation(out, _headTrans, MooBoneWeight(GetBlendedBones(scratch, &MoveInfoMan::_head), bone));
  if (!_leanTransIdentity)
    MooBlendRotation(out, _leanTrans, MooBoneWeight(GetBlendedBones(scratch, &MoveInfoMan::_leaning), bone));
  // One flag covers both aim rotations, so it may be set only when the body's and the gun's are
  // both the identity.
  if (!_gunTransIdentity) {
    MooBlendRotation(out, _gunBodyTrans, MooBoneWeight(GetBlendedBones(scratch, &MoveInfoMan::_aimingBody), bone));
    MooBlendRotation(out, _gunTrans, MooBoneWeight(GetBlendedBones(scratch, &MoveInfoMan::_aiming), bone));
  }
  // The ground rotation comes last, on top of the aim, and reaches only bones with a weight in the
  // legs list.
  MooBlendRotation(out, _groundTrans, MooBoneWeight(GetBlendedBones(scratch, &MoveInfoMan::_legs), bone));
}

// The counterpart of AnimateBoneMatrix for one vertex: the point comes from the blended moves and
// is then turned by the same rotations in the same order. When the level or index is out of range,
// the point stays as the moves gave it.
void Man::AnimatePoint(Vector3P &out, int level, int index) const {
  const MovesTypeMan *moves = GetMovesType();
  if (!moves) {
    Person::AnimatePoint(out, level, index);
    return;
  }
  AnimationBlend blend;
  MovesBlend(blend);
  out = moves->GetAnimatedPoint(blend, _shape, level, index);
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  const Shape *shape = lock.GetShape();
  // A level without vertex bone references has no weights to turn by.
  if (!shape || index < 0 || index >= shape->BoneRefs().Size()) return;
  const int nBones = shape->SkeletonToSubSkeleton().Size();
  const ManType *type = GetManType();
  BlendAnimSelections scratch;
  auto turn = [&](const Matrix4P &rotation, BoneListAccessor list) {
    // The scratch list is shared by the calls, so the mask must be built from it before the next
    // call refills it. With no listed bone in the level the point is left alone.
    const BlendMask mask = MooMaskOf(GetBlendedBones(scratch, list), nBones);
    if (!mask.empty()) SkinPoint(out, *shape, rotation, mask, index);
  };
  // Head, lean and aim are applied to points only if the type names an axis point for them; the
  // ground rotation further down has no such condition.
  if (type && type->GetHeadAxisPoint() >= 0 && !_headTransIdentity) turn(_headTrans, &MoveInfoMan::_head);
  if (type && type->GetLeaningAxisPoint() >= 0 && !_leanTransIdentity) turn(_leanTrans, &MoveInfoMan::_leaning);
  if (type && type->GetAimingAxisPoint() >= 0 && !_gunTransIdentity) {
    turn(_gunBodyTrans, &MoveInfoMan::_aimingBody);
    turn(_gunTrans, &MoveInfoMan::_aiming);
  }
  turn(_groundTrans, &MoveInfoMan::_legs);
}

// ---- fixed answers ---------------------------------------------------------------------

int Man::GetViewLevelMode(int level) const {
  // Seen through his own internal camera he gives the same answer for whatever level is asked,
  // before the level itself is looked at.
  const bool ownFirstPerson =
      GWorld && GWorld->GetCameraOn() == this && GWorld->GetCameraTypeBlended() == World::CamInternal;
  if (ownFirstPerson) return 3;
  if (_shape && level >= 0 && level < _shape->NLevels() &&
      (_shape->IsResolution(level, 1000) || _shape->IsResolution(level, 1100) || _shape->IsInteriorViewLevel(level)))
    return 3;
  return -3;
}

// The level is not consulted: one shadow volume in the shape answers for all its levels.
bool Man::CastsShadowVolume(int level) const { return _shape && _shape->FindShadowVolume() >= 0; }

// Lying down doubles the armour, from the AI type's value where there is one. GetInvArmor halves
// the inverse under the same condition; the two must change together, or armour and inverse no
// longer match. An armour of 4 with inverse 0.25 becomes 8 with 0.125.
float Man::GetArmor() const {
  const EntityAIType *type = GetAIType();
  const float armor = type ? type->GetArmor() : Person::GetArmor();
  return IsLyingPosture() ? armor * 2 : armor;
}

float Man::GetInvArmor() const {
  const EntityAIType *type = GetAIType();
  const float inverse = type ? type->GetInvArmor() : Person::GetInvArmor();
  return IsLyingPosture() ? inverse * 0.5f : inverse;
}

// The base class handles the damage first, so that the dead state is updated from the result and
// not from the state before the hit.
void Man::OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) {
  Person::OnDamaged(killer, damage, ammo, wasDestroyed);
  UpdateDeadState();
}

// Killed is reported only for a man with a brain, and only after the base class has done its part
// of the destruction.
void Man::Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) {
  Person::Destroy(killer, overkill, minExplosion, maxExplosion);
  if (GetBrain()) Killed(killer);
}

// ---- hits and the hit indicator --------------------------------------------------------

void Man::DirectHit(DamageResult &result, const Vector3P &position, float value, float radius, const RString &ammo,
                    const Vector3P &direction) {
  // The indicator is fed before the base class handles the hit, so the check sees the man as he
  // was before it. Hits of 0.55 or less leave no trace in the indicator.
  if (!IsDestroyedMan() && value > 0.55f) {
    const int32_t now = Glob().time;
    // Within a second only a stronger hit replaces the remembered one; later a hit above the
    // threshold does. After a hit of 2, one of 1 is ignored 500 ms later but taken after 1001 ms.
    // The 64-bit subtraction keeps an early clock from overflowing.
    if (int64_t(_hitTime) < int64_t(now) - 1000 || value > _hitAmount) {
      _hitAmount = value;
      _hitTime = now;
      AIBrain *brain = GetBrain();
      if (GWorld && GEngine && brain && GWorld->GetCameraOnBrain() == brain) {
        const float values[2] = {1, _hitAmount};
        GEngine->HitEffect(values);
      }
      // The position is kept in the camera's axes, since DrawHUDEffects needs a direction on the
      // screen. If the camera is not linked to this man the zero vector is stored, which
      // HitIndicatorDirection turns into the middle of the screen.
      const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
      if (camera && GWorld && GWorld->GetCameraLinkedObject() == this)
        _hitPos = camera->Orientation().InverseScaled() * position;
      else
        _hitPos = VZero;
    }
  }
  Person::DirectHit(result, position, value, radius, ammo, direction);
}

// Turns a hit in camera axes into a place from -1 to 1 on each screen axis, with y growing
// downwards. Hits in front go to the upper half by projection; those beside or behind run along
// the side and bottom edges by their angle.
void Man::HitIndicatorDirection(const Vector3P &hit, float projX, float projY, float &x, float &y) {
  const float hx = hit.X(), hy = hit.Y(), hz = hit.Z();
  if (hz > 0.000001f) {
    x = hx / hz * projX;
    y = -hy / hz * projY;
    // Dividing both by the larger one brings the mark to the border without changing its
    // direction: (2, -0.5) becomes (1, -0.25). The clamp of y afterwards lifts a hit from below
    // the centre to the middle line, as the lower half stands for hits from behind.
    const float larger = std::max(std::fabs(x), std::fabs(y));
    if (larger > 1) {
      x /= larger;
      y /= larger;
    }
    x = std::clamp(x, -1.0f, 1.0f);
    y = std::clamp(y, -1.0f, 0.0f);
    return;
  }
  // Too short a vector has no direction; this also catches the zero vector that DirectHit stores.
  if (hit.SquareSize() < 0.0001f) {
    x = y = 0;
    return;
  }
  // The angle runs from 0 ahead to plus or minus pi behind. A hit from straight right, pi/2, gives
  // (1, 0); the mark slides down the right edge to the corner at 3/4 pi, then along the bottom to
  // (0, 1) straight behind. Negative angles mirror this on the left.
  const float a = std::atan2(hx, hz);
  if (a > 3 * MooPi / 4) {
    x = (MooPi - a) * 4 / MooPi;
    y = 1;
  } else if (a > 0) {
    x = 1;
    y = (a - MooPi / 2) * 4 / MooPi;
  } else if (a < -3 * MooPi / 4) {
    x = (-MooPi - a) * 4 / MooPi;
    y = 1;
  } else {
    x = -1;
    y = (-MooPi / 2 - a) * 4 / MooPi;
  }
  x = std::clamp(x, -1.0f, 1.0f);
  y = std::clamp(y, 0.0f, 1.0f);
}

// Draws the mark of the last hit that DirectHit remembered, for viewers 0 and 1 only. It appears
// after 100 ms and is gone by 800 ms.
void Man::DrawHUDEffects(int viewer) {
  Person::DrawHUDEffects(viewer);
  if (viewer != 0 && viewer != 1) return;
  if (!GEngine) return;
  const int64_t t = int64_t(Glob().time) - int64_t(_hitTime);
  if (t <= 100 || t > 800) return;
  const float s = float(t) / 1000 - 0.1f;
  // The strength climbs to 0.4 at 300 ms after the hit and falls to 0 at 800 ms. At 550 ms, s is
  // 0.45 and the strength 0.4 * 0.5 = 0.2.
  const float intensity = 0.4f * (s <= 0.2f ? 5 * s : 1 - 2 * (s - 0.2f));
  if (intensity <= 0.03f) return;
  // The aspect values divide the width: none that is not above 0 can be
  // drawn by.
  const float fovLeft = GEngine->FovLeft(), fovTop = GEngine->FovTop();
  if (!(fovLeft > 0)) return;
  float x = 0, y = 0;
  HitIndicatorDirection(_hitPos, GScene ? GScene->GetProjectionFactorX() : 1.0f,
                        GScene ? GScene->GetProjectionFactorY() : 1.0f, x, y);
  // The size grows with the hit: 0.4 of the screen at the threshold of 0.55, the full screen from
  // 8.35 on.
  const float m = std::min(1.0f, 0.4f + (_hitAmount - 0.55f) / 13);
  const float W = float(GEngine->Width()), H = float(GEngine->Height());
  // The ratio of the aspect values evens out the sides. On 1600 by 1200 with a ratio of 0.75 and m
  // of 0.4, both come to 480 pixels.
  const float w = W * m * fovTop / fovLeft, h = H * m;
  const InGameUI *ui = GWorld ? dynamic_cast<const InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  PackedColor colour = ui ? ui->hitIndicatorColor : PackedColor(0xFFFFFFFFu);
  // The computed alpha replaces the one in the configured colour, so only that colour's red, green
  // and blue count.
  const uint32_t alpha = uint32_t(std::clamp(std::lround(intensity * 255.0f), 0L, 255L));
  colour = PackedColor((colour.Value() & 0x00FFFFFFu) | alpha << 24);
  Draw2DPars pars;
  pars.Init();
  pars.SetColor(colour);
  if (ui && ui->hitIndicatorTexture.GetLength() > 0) pars.mip.texture = GlobLoadTexture(ui->hitIndicatorTexture.Data());
  // The place is scaled by the room left beside the mark, so -1 and 1 put it flush with the edges
  // and never partly outside.
  GEngine->Draw2DPixel(pars, Rect2D((x + 1) / 2 * (W - w), (y + 1) / 2 * (H - h), w, h), Rect2DClipUnlimited);
}

// ---- optics focus ----------------------------------------------------------------------

float Man::OpticsFocusFor(float blend, float distance) {
  // -1 means no focus of its own. Above the limit the focus moves from 8 towards the distance: at
  // blend 0.5 and distance 100 it is 8 + 92 * 0.5 = 54, at blend 1 the distance itself.
  if (blend <= 0.4f) return -1;
  const float b = std::clamp(blend, 0.0f, 1.0f);
  return 8 + (distance - 8) * b;
}

// Focuses on the fire target if it has an entity, else on the ground or sea where the weapon
// points, or the view when no weapon is selected.
void Man::UpdateOpticsFocus() {
  float blend = 0;
  // Only the blend is used, not the return value; starting it at 0 means no focus if the call
  // leaves it untouched.
  IsVisibleInOptics(blend);
  if (blend <= 0.4f) {
    _opticsFocus = -1;
    return;
  }
  const Vector3P camera = GScene ? GScene->GetCameraPosition() : EyePosition();
  const WeaponsState &weapons = GetWeaponsState();
  const Target *target = weapons._fire._fireTarget.GetLink();
  float distance;
  if (EntityAI *entity = target ? target->GetEntity() : nullptr) {
    const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
    Vector3P aim;
    entity->AimingPosition(aim, slot >= 0 ? weapons.GetSlot(slot)._weapon.GetRef() : nullptr);
    distance = aim.Distance(camera);
  } else {
    TurretContext context;
    context._weapons = const_cast<WeaponsState *>(&weapons);
    const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
    const Vector3P direction = slot >= 0 ? GetWeaponDirection(context, slot) : GetViewDirection();
    distance = GLandscape ? GLandscape->IntersectWithGroundOrSea(nullptr, camera, direction, 0, 100) : 100.0f;
    // Only the distance found along the ray is limited to 5 to 100; that to a target is taken as
    // measured.
    distance = std::clamp(distance, 5.0f, 100.0f);
  }
  _opticsFocus = OpticsFocusFor(blend, distance);
}

// ---- proxies and preloading ------------------------------------------------------------

Object *Man::GetProxy(Ref<LODShapeWithShadow> &shape, Shape *&levelShape, int levelIndex, Matrix4P &transform,
                      const Matrix4P &parentTransform, int index) const {
  // Both outputs are cleared first, so that each early return leaves the caller with null shapes.
  // The transform is written only on success.
  levelShape = nullptr;
  shape = nullptr;
  const EntityType *type = GetType();
  // An index past the type's proxies of the level shows nothing.
  const Object *proxy =
      type && index >= 0 && index < type->GetProxyCount(levelIndex) ? type->GetProxy(levelIndex, index) : nullptr;
  if (!proxy) return nullptr;
  ManProxyDraw draw(*this, proxy, false);
  Object *object = draw.Choice().object;
  if (!object) return nullptr;
  Matrix4P local = proxy->Transform();
  const int bone = type->GetProxyBone(levelIndex, index);
  // A proxy tied to a bone follows it, with the head, lean, aim and ground rotations that
  // AnimateBoneMatrix adds. Orthonormalising removes scale and skew left by the blending, which
  // would otherwise deform the object he holds.
  if (bone >= 0) {
    Matrix4P boneMatrix;
    AnimateBoneMatrix(boneMatrix, levelIndex, bone);
    boneMatrix.Orthonormalize();
    local = boneMatrix * local;
  }
  LODShapeWithShadow *model = object->GetShape();
  // The scale of (-1, 1, -1) is a half turn about the vertical axis: (1, 2, 3) becomes (-1, 2,
  // -3). It stands on the right so that it turns the model about its own origin before the proxy
  // places it.
  if (model && (model->_properties & LODShape::PropertyMirrored)) {
    Matrix4P turn;
    turn.SetScale(-1, 1, -1);
    local = local * turn;
  }
  transform = parentTransform * local;
  shape = model;
  return object;
}

// Reports whether the man and the objects on his proxies can be drawn. A proxy that is not ready
// does not end the loop, so the others are still asked in the same call.
bool Man::PreloadForDrawing(int level, float distance2, bool flag) {
  bool ready = Person::PreloadForDrawing(level, distance2, flag);
  const EntityType *type = GetType();
  const int count = type ? type->GetProxyCount(level) : 0;
  // The test for a level of at least 0 keeps the -1 of a model without this view from matching a
  // level of -1.
  const bool firstPerson = level >= 0 && level == MooLevel1100(_shape);
  for (int i = 0; i < count; ++i) {
    const Object *proxy = type->GetProxy(level, i);
    if (!proxy) continue;
    // Released on every path out of the proxy.
    ManProxyDraw draw(*this, proxy, false);
    Object *object = draw.Choice().object;
    LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
    if (!model) continue;
    int proxyLevel;
    const int level1100 = firstPerson ? MooLevel1100(model) : -1;
    // In the first-person view a proxy uses its own first-person level if it has one; otherwise
    // its level is chosen by distance and size, as in the other views.
    if (level1100 >= 0) {
      if (!model->CheckLevelLoaded(level1100, true)) {
        ready = false;
        continue;
      }
      proxyLevel = level1100;
    } else {
      proxyLevel = model->UseLevelFromDistance(distance2, MooScaleOf(proxy->Transform()) * Scale(), MooLodFactor());
    }
    // NoLevel means that nothing of the proxy is to be drawn, so there is nothing to wait for. It
    // must be tested before the negative values, which count as not ready.
    if (proxyLevel == LODShape::NoLevel) continue;
    if (proxyLevel < 0) {
      ready = false;
      continue;
    }
    if (GScene && !GScene->AreTexturesReady(model, proxyLevel, distance2)) ready = false;
  }
  return ready;
}

// The first-person variant of PreloadForDrawing. A man without such a level has nothing to wait
// for, and his proxies are looked at only once his own level is loaded.
bool Man::PreloadFirstPersonView() {
  const int level = MooLevel1100(_shape);
  if (level < 0) return true;
  if (!_shape->CheckLevelLoaded(level, true)) return false;
  bool ready = true;
  const EntityType *type = GetType();
  const int count = type ? type->GetProxyCount(level) : 0;
  for (int i = 0; i < count; ++i) {
    const Object *proxy = type->GetProxy(level, i);
    if (!proxy) continue;
    ManProxyDraw draw(*this, proxy, false);
    Object *object = draw.Choice().object;
    LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
    if (!model || model->NLevels() == 0) continue;
    const int level1100 = MooLevel1100(model);
    // A proxy without a first-person level falls back to its level 0 here, not to one chosen by
    // distance.
    const int proxyLevel = level1100 >= 0 ? level1100 : 0;
    if (!model->CheckLevelLoaded(proxyLevel, true)) {
      ready = false;
      continue;
    }
    if (GScene && !GScene->AreTexturesReady(model, proxyLevel, 0)) ready = false;
    // The object is asked as well, so that whatever it needs for itself counts too.
    if (!object->PreloadForDrawing(proxyLevel, 0, true)) ready = false;
  }
  return ready;
}

// ---- sounds ----------------------------------------------------------------------------

SoundPars Man::GetBulletSound(const WeaponType *weapon, int muzzle) const {
  const char *surface = _surfaceSound.Data();
  const MuzzleType *type =
      weapon && muzzle >= 0 && muzzle < weapon->GetMuzzles().Size() ? weapon->GetMuzzles()[muzzle].GetRef() : nullptr;
  // With no surface name or no such muzzle there is nothing to choose by, and the base class
  // decides; it does so for water too.
  if (!surface || !*surface || !type) return Person::GetBulletSound(weapon, muzzle);
  if (stricmp(surface, "water") == 0) return Person::GetBulletSound(weapon, muzzle);
  // One draw is squeezed into the third of the sound list that belongs to the surface: metal the
  // first, road, gravel and rock the middle, the rest the last. A draw of 0.6 gives 0.2 on metal,
  // 0.53 on a road and 0.87 on grass. The muzzle's list must therefore be ordered by these thirds.
  const float r = GRandGen.NextFloat();
  float at;
  if (stricmp(surface, "metal") == 0) at = r / 3;
  else if (stricmp(surface, "road") == 0 || stricmp(surface, "gravel") == 0 || stricmp(surface, "rock") == 0)
    at = r / 3 + 1.0f / 3;
  else at = r / 3 + 2.0f / 3;
  return SelectSoundByProbability(type->_soundBullet, at);
}

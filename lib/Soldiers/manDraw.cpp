// Drawing a man: the per-level appearance (head, face, wounds and bounds),
// the body hidden in his own full optics view, the weapons and head in
// vehicle seats, the weapon and item proxies, and the overlays of the
// optics model and the red flash after a hit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/head.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The wound thresholds of head and body, and of hands and legs.
constexpr float MdrBodyThreshold = 0.9f, MdrLimbThreshold = 0.7f;

// Averages the squared scale of the axes, so an unevenly scaled transform still gives one factor
// for choosing the level of detail.
float MdrScaleOf(const Matrix4P &transform) { return std::sqrt(transform.Orientation().AverageSquaredScale()); }

float MdrLodFactor() { return GScene ? GScene->GetLodFactor() : 1.0f; }

// The optics view's share of the picture by the world's two camera types.
float MdrOpticsBlend() {
  if (!GWorld) return 0;
  const bool oldOptics = GWorld->_camTypeOld == World::CamGunner, newOptics = GWorld->_camTypeNew == World::CamGunner;
  if (oldOptics && newOptics) return 1;
  // During a change of camera the share follows the transition: a quarter of the way out of the
  // optics it is 0.75, a quarter of the way in 0.25.
  if (oldOptics) return 1 - GWorld->_camTypeTransition;
  if (newOptics) return GWorld->_camTypeTransition;
  return 0;
}

} // namespace

// ---- the per-level step ----------------------------------------------------------------

int Man::WoundLevel(int blood, float damage, float threshold) {
  // The lighter wound starts at half the threshold and the heavier at the whole. Head and body
  // thus change at 0.45 and 0.9, limbs at 0.35 and 0.7. With a blood level of 1 even full damage
  // stays at the lighter wound.
  if (blood > 1 && damage >= threshold) return 2;
  if (damage >= threshold * 0.5f) return 1;
  return 0;
}

void Man::AnimateWounds(AnimationContext &context, int level, float distance2) {
  const int blood = Glob().config.bloodLevel;
  const ManType *type = GetManType();
  if (blood <= 0 || !type || !_shape) return;
  struct Row {
    int hit;
    float threshold;
    const WoundTextureSelections *a, *b;
  };
  // Hands and legs each have one hit part but two sets of textures, so damage to either limb shows
  // on both sides.
  const Row rows[] = {
      {type->GetHitHead(), MdrBodyThreshold, &type->GetHeadWound(), nullptr},
      {type->GetHitBody(), MdrBodyThreshold, &type->GetBodyWound(), nullptr},
      {type->GetHitHands(), MdrLimbThreshold, &type->GetLArmWound(), &type->GetRArmWound()},
      {type->GetHitLegs(), MdrLimbThreshold, &type->GetLLegWound(), &type->GetRLegWound()},
  };
  for (const Row &row : rows) {
    // A negative index means the type has no such hit part, and it must not reach
    // GetHitPartDamage.
    if (row.hit < 0) continue;
    const int wound = WoundLevel(blood, GetHitPartDamage(row.hit), row.threshold);
    if (wound <= 0) continue;
    row.a->Apply(context, _shape, level, wound, distance2);
    if (row.b) row.b->Apply(context, _shape, level, wound, distance2);
  }
}

void Man::AnimateAppearance(AnimationContext &context, int level, bool setEngineStuff, Object *parent,
                            float distance2) {
  if (const ManType *type = GetManType()) {
    // The head's selection is set both ways on each call, so the result follows _showHead, which
    // DrawInVehicle and DrawProxies switch for the time of one draw.
    if (_showHead) type->GetHeadHide().Unhide(context, _shape, level);
    else type->GetHeadHide().Hide(context, _shape, level);
    if (!_head._faceTexture) LogReportLine("White head error: missing face texture on %s", GetDebugName().Data());
    _head.Animate(type->GetHeadType(), context, _shape, level, false, false, !_showHead);
    AnimateWounds(context, level, distance2);
  }
  {
    // The moves reach further than the model's rest pose: the bounds are
    // widened about the level's centre.
    ShapeUsedLock lock(_shape, level);
    if (const Shape *shape = lock.GetShape()) {
      const Vector3P c = shape->BoundingCenter();
      auto widen = [&c](const Vector3P &p) {
        const Vector3P d = p - c;
        // Each offset from the centre is stretched by its own factor: a corner at (0.5, 1, 0.5)
        // from it moves to (1, 1.2, 1.5). Too small a box could let a stretched-out pose be culled
        // while still in view.
        return c + Vector3P(d.X() * 2, d.Y() * 1.2f, d.Z() * 3);
      };
      context.SetMinMax(widen(shape->MinBox()), widen(shape->MaxBox()), c, shape->BoundingSphere() * 3);
    }
  }
  Person::Animate(context, level, setEngineStuff, parent, distance2);
}

void Man::Animate(AnimationContext &context, int level, bool setEngineStuff, Object *parent, float distance2) {
  PROFILE_SCOPE(manAn, "other");
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  // The geometry level serves collision and not the picture, so it has its own animation and skips
  // head, wounds and bounds. With setEngineStuff nothing is done to it.
  if (level == _shape->FindGeometryLevel()) {
    const ManType *type = GetManType();
    if (!setEngineStuff && type)
      AnimateManGeometryLevel(context, *_shape, level, *type, _moves, _safeCollisionEnabled, _useSafeCollisionShape,
                              _groundTrans.Orientation());
    return;
  }
  bool onePoint = false;
  {
    ShapeUsedLock lock(_shape, level);
    // The lock ends with this block; only the answer is kept, and AnimateAppearance takes its own
    // lock on the level.
    onePoint = lock && lock->NVertex() == 1;
  }
  // A level of a single vertex needs only that point moved, and the full appearance step is
  // spared. Calls with setEngineStuff take the full step regardless.
  if (setEngineStuff || !onePoint) {
    AnimateAppearance(context, level, setEngineStuff, parent, distance2);
    return;
  }
  ShapeUsedLock lock(_shape, level);
  if (const Shape *shape = lock.GetShape()) {
    if (!context.IsInitialized()) context.Init(*shape);
    // The rest pose is copied first so that the context owns its positions; the animated point
    // then replaces position 0 there and not in the shared shape.
    context.CopyVertices(*shape);
    if (context.NPos() > 0) {
      Vector3P point;
      AnimatePoint(point, level, 0);
      context.SetPos(0) = point;
    }
  }
}

// ---- the body --------------------------------------------------------------------------

bool Man::IsOwnView() const {
  // A running camera effect, or an outside or group camera, is never his own view, even when the
  // camera is on him.
  if (!GWorld || GWorld->GetCameraEffect()) return false;
  const int cameraType = GWorld->GetCameraTypeBlended();
  if (cameraType == World::CamExternal || cameraType == World::CamGroup) return false;
  const AIBrain *brain = GWorld->GetCameraOnBrain();
  return brain && brain->GetPerson() == this;
}

bool Man::SeatHidesWeapons() const {
  const Transport *vehicle = dynamic_cast<const Transport *>(GetHierParentLink());
  const TransportType *type = vehicle ? vehicle->Type() : nullptr;
  // A man attached to something other than a transport has no seat rules to ask, and his weapons
  // are hidden.
  if (!type) return true;
  if (vehicle->GetDriver() == this) return type->HideWeaponsDriver();
  TurretContext context;
  // The driver is asked about first, then the turrets; whoever is neither counts as cargo. A
  // turret without a type falls back to the cargo rule too.
  if (vehicle->FindTurretByGunner(this, context))
    return context._turretType ? context._turretType->HideWeaponsGunner() : type->HideWeaponsCargo();
  return type->HideWeaponsCargo();
}

void Man::DrawBody(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                   float distance2, const Matrix4P &transform, SortObject *entry) {
  float blend = 0;
  // The call also fills blend, which the blur below needs, so it must run first. The blur can
  // follow even when the body itself was not drawn.
  if (IsVisibleInOptics(blend)) Person::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  if (blend > 0.4f && _opticsEffectStrength > 0 && GEngine) GEngine->PostProcessBlur(_opticsEffectStrength, 1, 0);
}

void Man::DrawInVehicle(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                        float distance2, const Matrix4P &transform, SortObject *entry) {
  const bool own = IsOwnView();
  // The show flags are members used only for the length of this draw. They are put back to true
  // afterwards and not to earlier values, so code that sets them for longer would lose its setting
  // here.
  _showPrimaryWeapon = !SeatHidesWeapons();
  _showSecondaryWeapon = false;
  // In his own view the head would stand in front of the camera.
  if (own) _showHead = false;
  _proxyFlag = false;
  DrawBody(cb, level, clipFlags, dp, info, distance2, transform, entry);
  _proxyFlag = true;
  if (own) _showHead = true;
  _showPrimaryWeapon = _showSecondaryWeapon = true;
}

void Man::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
               float distance2, const Matrix4P &transform, SortObject *entry) {
  if (level == LODShape::NoLevel) return;
  PROFILE_SCOPE(manDr, "\"other\"");
  if (GetHierParentLink()) DrawInVehicle(cb, level, clipFlags, dp, info, distance2, transform, entry);
  else DrawBody(cb, level, clipFlags, dp, info, distance2, transform, entry);
}

// ---- proxies ---------------------------------------------------------------------------

void Man::DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                      const DrawParameters &dp, SortObject *entry) {
  float blend = 0;
  // This return comes before any flag is changed, so nothing needs restoring on this path.
  if (!IsVisibleInOptics(blend)) return;
  const bool attached = GetHierParentLink() != nullptr;
  if (attached) {
    // The same flags as in DrawInVehicle are set again, because that method has already restored
    // them by the time the proxies are drawn. The end of this method puts them back.
    _showPrimaryWeapon = !SeatHidesWeapons();
    _showSecondaryWeapon = false;
    if (IsOwnView()) _showHead = false;
    _proxyFlag = false;
  }
  const EntityType *type = GetType();
  if (GScene && type && _shape && level >= 0 && level < _shape->NLevels()) {
    ShapeUsedLock lock(_shape, level);
    const Shape *shape = lock.GetShape();
    const bool ownSections = context && context->AreSectionsCopied();
    // Without a sort entry, as in the nested call further down, the distance is measured afresh
    // from the parent's position to the camera.
    const float distance2 =
        entry ? entry->distance2 : parentTransform.Position().Distance2(GScene->GetCameraPosition());
    const int clipFlags = entry ? entry->_clipFlags : 63;
    // The root names the outermost object of the drawing; with no entry to give one, the man
    // stands as his own root.
    Object *root = entry && entry->_root ? entry->_root.GetRef() : this;
    const int firstPerson = _shape->FindLevelByResolution(1100);
    const int count = shape ? type->GetProxyCount(level) : 0;
    for (int i = 0; i < count; ++i) {
      const Object *proxy = type->GetProxy(level, i);
      if (!proxy) continue;
      // Released at the end of each proxy: a created weapon object goes, a
      // bound weapon is unbound.
      ManProxyDraw draw(*this, proxy, true);
      const ProxyObjectChoice &choice = draw.Choice();
      Object *object = choice.created ? choice.created.GetRef() : choice.object;
      LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
      // A proxy for which nothing was chosen, or whose object has no model, is skipped, and draw
      // still releases its choice on the way out.
      if (!model) continue;
      Matrix4P transform = parentTransform * GetProxyTransform(level, i, *proxy);
      // An object created for this proxy needs only its level and transform. It leaves the loop
      // here, before the half turn, the hidden section test and the nested proxies.
      if (choice.created) {
        const int proxyLevel = model->UseLevelFromDistance(distance2, MdrScaleOf(transform), MdrLodFactor());
        if (proxyLevel < 0 || proxyLevel == LODShape::NoLevel) continue;
        GScene->AddProxyForDrawing(object, this, proxyLevel, level, clipFlags, distance2, transform, root);
        continue;
      }
      if (model->_properties & LODShape::PropertyMirrored) {
        Matrix4P turn;
        // Negating both X and Z is a half turn about the vertical axis and not a mirroring, so
        // faces keep their winding. Multiplied on the right, it acts in the proxy's own space
        // before the placement.
        turn.SetScale(-1, 1, -1);
        transform = transform * turn;
      }
      int proxyLevel;
      // When the man is drawn at his level of resolution 1100, his proxies use their own level of
      // that resolution. Models without one fall back to the choice by distance.
      if (level == firstPerson && firstPerson >= 0) {
        const int level1100 = model->FindLevelByResolution(1100);
        proxyLevel = level1100 >= 0 ? level1100
                                    : model->UseLevelFromDistance(distance2, MdrScaleOf(transform), MdrLodFactor());
      } else {
        proxyLevel = model->UseLevelFromDistance(distance2, MdrScaleOf(transform), MdrLodFactor());
      }
      if (proxyLevel < 0 || proxyLevel == LODShape::NoLevel || proxyLevel >= model->NLevels()) continue;
      const int section = i < shape->Proxies().Size() ? shape->Proxies()[i]->section : -1;
      if (section >= 0) {
        uint32_t flags = 0;
        // The animated copy of the sections goes before the shape's own, since an animation may
        // have hidden a section that the shared shape still shows.
        if (ownSections && section < context->NSections()) flags = context->Section(section).Special();
        else if (section < shape->NSections()) flags = shape->GetSection(section).Special();
        if (flags & SectionFlags::IsHidden) continue;
      }
      GScene->AddProxyForDrawing(object, this, proxyLevel, level, clipFlags, distance2, transform, root);
      if (object->IsAnimated(proxyLevel) && object->HasProxies(proxyLevel)) {
        ShapeUsedLock proxyLock(model, proxyLevel);
        if (const Shape *proxyShape = proxyLock.GetShape()) {
          // Each nested object gets a context of its own, so its animation cannot disturb the
          // man's. The storage is on the heap, which keeps the stack small when proxies hold
          // further proxies.
          auto storage = std::make_unique<AnimationContextStorage>();
          AnimationContext fresh(*storage);
          fresh.Init(*proxyShape);
          // The order matters: the nested proxies are placed by the pose that Animate sets, and
          // Deanimate may undo it only after they are drawn.
          object->Animate(fresh, proxyLevel, false, this, distance2);
          object->DrawProxies(&fresh, proxyLevel, transform, dp, nullptr);
          object->Deanimate(proxyLevel, false);
        }
      }
    }
  }
  // The base class draws its proxies while the seat's flags still hold; restoring them earlier
  // would show the hidden head and weapons again.
  Person::DrawProxies(context, level, parentTransform, dp, entry);
  if (attached) {
    _proxyFlag = true;
    _showHead = true;
    _showPrimaryWeapon = _showSecondaryWeapon = true;
  }
}

// ---- overlays --------------------------------------------------------------------------

float Man::HitFlashAlpha(int64_t f) {
  // Times are in milliseconds. The flash starts after 300, peaks at 600 with an alpha of 0.2, is
  // down to 0.1 at 1600 and reaches zero at 2600, so neither limit shows a jump.
  if (f <= 300 || f > 2600) return 0;
  const float s = float(f - 300) / 1000;
  const float intensity = s <= 0.3f ? s * 3.3333333f : 1 - (s - 0.3f) * 0.5f;
  return intensity > 0 ? 0.2f * intensity : 0;
}

void Man::DrawCameraOverlay() {
  Person::DrawCameraOverlay();
  if (!GEngine) return;
  if (GWorld && (GWorld->_camTypeOld == World::CamGunner || GWorld->_camTypeNew == World::CamGunner)) {
    LODShapeWithShadow *optics = GetOpticsModel(this);
    if (optics && optics->NLevels() > 0) {
      // A weapon that does not allow optics gets a share of 0, which fails the test below, and no
      // sight is drawn.
      const float w = WeaponAllowsOptics() ? MdrOpticsBlend() : 0;
      const bool bothSet = GWorld->_camTypeOld != World::CamInternal && GWorld->_camTypeNew != World::CamInternal;
      // The sight appears only in the last part of the transition: above a share of 0.85 when
      // neither camera is the internal one, above 0.6 otherwise.
      const float t = bothSet ? 0.15f : 0.4f;
      const WeaponsState &weapons = GetWeaponsState();
      // The index is checked before the slot is read; a negative one leaves the muzzle null and
      // the sight undrawn.
      const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
      const MuzzleType *muzzle = slot >= 0 ? weapons.GetSlot(slot)._muzzle.GetRef() : nullptr;
      if (muzzle && w > 1 - t) {
        const WeaponType *weapon = weapons.GetSlot(slot)._weapon.GetRef();
        const bool primary = weapon && (weapon->GetWeaponType() & 1);
        // The sight shows the muzzle's fire by its animation frame.
        const int frame = primary && weapons.IsMuzzleFlashCurrent() ? weapons.GetMuzzleFlashPhase() : -1;
        Color colour = GetConstantColor();
        // The opacity rises from 0 to 1 over that last part. With t at 0.4 and a share of 0.8 it
        // is 0.2 / 0.4, or 0.5; the two factors of 255 cancel out.
        colour.a = std::clamp((w - (1 - t)) / t * 255, 0.0f, 255.0f) / 255;
        DrawLevel2D(optics, 0, colour, frame);
      }
    }
  }
  // The time since the scream in 64 bits: the unset time lies far ahead.
  const float alpha = HitFlashAlpha(int64_t(Glob().time) - int64_t(_whenScreamed));
  if (alpha > 0) {
    Draw2DPars pars;
    pars.Init();
    pars.SetColor(PackedColor(Color(0.5f, 0, 0, alpha)));
    const float width = float(GEngine->Width()), height = float(GEngine->Height());
    // The flash covers the whole screen and is drawn after the sight, so it tints the optics view
    // as well.
    GEngine->Draw2DPixel(pars, Rect2D(0, 0, width, height), Rect2DClipUnlimited);
  }
}

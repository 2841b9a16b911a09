// The end of a move that fires: a thrown item leaves the hand and a melee
// strike lands only when the throwing or striking move has played out.
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/man.hpp"

namespace {

// A strike reaches this many metres per unit of the ammunition's range,
// plus a little beyond the hand.
constexpr float FcReachPerRange = 5.0f;
constexpr float FcReachExtra = 0.1f;
// The thickness of the striking segment (m).
constexpr float FcStrikeRadius = 0.3f;
// A strike hits with the ammunition's full damage and effects.
constexpr float FcStrikeFactor = 1.0f;

float FcInitSpeed(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetConfiguredInitSpeed() : 0.0f;
}

} // namespace

void Man::FireContextDone(int slot) {
  if (IsFrozen()) return;
  WeaponsState &state = GetWeaponsState();
  if (state.CheckWeaponIndex(slot) < 0) return;
  const AmmoType *ammo = state.GetAmmoType(slot);
  if (!ammo) return;
  TurretContext context;
  context._weapons = &state;
  context._gunner = this;

  if (ammo->simulation == AmmoShotStroke) {
    if (!GLandscape) return;
    Vector3P from;
    AimingPosition(from, state.GetSlot(slot)._weapon);
    const Vector3P direction = GetTransform().Direction();
    const Vector3P to = from + direction * (ammo->indirectHitRange * FcReachPerRange + FcReachExtra);
    CollisionBuffer hits;
    GLandscape->ObjectCollision(hits, this, nullptr, from, to, FcStrikeRadius, IntersectFire, IntersectNone);
    const CollisionInfo *nearest = nullptr;
    for (int i = 0; i < hits.Size(); ++i)
      if (hits[i].object && (!nearest || hits[i].under < nearest->under)) nearest = &hits[i];
    if (!nearest) return;
    // Held across the hit, which may destroy the object.
    Ref<Object> struck = nearest->object;
    const HitInfo info(ammo, nearest->pos, nearest->normal, direction, VZero);
    GLandscape->ApplyShotHit(this, nullptr, struck, info, struck, nearest->component, FcStrikeFactor,
                             FcStrikeFactor);
    return;
  }

  // Held across the shot and its booking, which may run scripts.
  Ref<Magazine> magazine = state.GetSlot(slot)._magazine;
  const Vector3P model = GetWeaponModelDirection(slot, true);
  const Vector3P direction = Transform().Rotate(model);
  const Vector3P position = GetWeaponPosition(context, slot);
  bool fired = false;
  switch (ammo->simulation) {
  case AmmoShotBullet: fired = FireBullet(context, slot, position, direction, nullptr, false, true); break;
  case AmmoShotMissile:
  case AmmoShotRocket:
    fired = FireMissile(context, slot, position, direction, model * FcInitSpeed(magazine), nullptr, false, true);
    break;
  case AmmoNone:
  case AmmoShotLaser: break;
  default: fired = FireShell(context, slot, position, direction, nullptr, false, true); break;
  }
  if (fired) FireWeaponAndNotify(context, slot, nullptr, direction);
  if (state._forceFireWeapon == slot) state._forceFireWeapon = -1;
}

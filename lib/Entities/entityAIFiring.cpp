// Firing shots of an armed entity: the per-shot step after a shot was made
// (fire audibility and visibility, last fire target, recoil, "Fired" and
// "FiredNear"), the bookkeeping of one shot on its magazine (burst, short
// reload, rounds spent, the reload of an emptied magazine), the AI's rate of
// fire and the query for the last shot of all holders.
#include <algorithm>
#include <cmath>

#include "El/Evaluator/gameValue.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"

namespace {

// Source position and text of the report of the default fire entry.
constexpr const char *FireSourceFile = "Lib/vehicleAI";
constexpr int FireCannotFireLine = 0;
constexpr const char *CannotFire = "Entity cannot fire unless it defines FireWeapon";

// Entities this close to a shot hear it as "FiredNear" (m).
constexpr float FiredNearRadius = 50.0f;
// The ability kind that sets the pause after the last shot of a burst.
constexpr int ShotReloadAbilityKind = 7;

RString FiringClassName(const ParamEntryPtr &cls) { return cls ? RString(cls->GetName().Data()) : RString(); }

// The names an event of a shot of the slot carries: weapon, muzzle, mode
// and ammunition.
struct FiringShotNames {
  RString weapon, muzzle, mode, ammo;
};

FiringShotNames FiringNamesOfShot(const MagazineSlot &slot, const AmmoType *ammo) {
  FiringShotNames names;
  if (slot._weapon) names.weapon = slot._weapon->GetName();
  if (slot._muzzle) names.muzzle = FiringClassName(slot._muzzle->_parClass);
  if (slot._mode) names.mode = FiringClassName(slot._mode->_parClass);
  if (ammo) names.ammo = ammo->GetName();
  return names;
}

// The ammunition of the magazine; null without type or ammunition.
const AmmoType *FiringAmmoOf(const Magazine *magazine) {
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  return type ? type->GetAmmo() : nullptr;
}

// The mode's rounds per shot; a multiplier below 1 counts as 1, so a shot
// always spends a round and the burst division never divides by zero.
int FiringRoundsPerShot(const WeaponModeType &mode) { return std::max(mode._mult, 1); }

} // namespace

RString EntityAIFull::GetRecoilName(const TurretContext &context, int slot) const {
  const WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return RString();
  const WeaponModeType *mode = state->GetSlot(slot)._mode;
  return mode ? mode->_recoilName : RString();
}

void EntityAIFull::StartRecoil(const RString &name, float factor) {
  if (name.IsEmpty()) return;
  // The bank reads a curve once and shares it; a name without an entry
  // reads the neutral curve, which StartRecoil ignores.
  Ref<RecoilFunction> curve = Recoils().New(name.Data());
  StartRecoil(curve, factor);
}

void EntityAIFull::FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                              bool launch) {
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return;
  const MagazineSlot &magazineSlot = state->GetSlot(slot);
  if (magazineSlot._magazine.GetRef() != magazine) return;

  if (launch) LaunchWeapon(context, slot, magazine, target, launch);

  // A "soundBurst" mode sounds once per burst: not while the burst runs.
  const WeaponModeType *soundMode = magazineSlot._mode;
  if (!(magazine && magazine->GetType() && soundMode && magazine->_burstLeft > 0 && soundMode->_soundBurst))
    StartWeaponSound(context, slot);

  const AmmoType *ammo = FiringAmmoOf(magazine);
  if (ammo) {
    _fireAudibility = ammo->audibleFire;
    _fireVisibility = ammo->visibleFire;
    _fireVisibilityTime = ammo->visibleFireTime;
    _lastFireTarget = target;
    EjectCartridge(context, slot, *ammo);
  }

  StartRecoil(GetRecoilName(context, slot), GetRecoilFactor());

  const bool fired = HasEventHandler(EEFired);
  const bool near = GLandscape != nullptr;
  if (!fired && !near) return;
  const FiringShotNames names = FiringNamesOfShot(magazineSlot, ammo);
  if (fired) {
    GameArrayType arguments;
    arguments.Add(ObjectScriptValue(this));
    arguments.Add(GameValue(names.weapon));
    arguments.Add(GameValue(names.muzzle));
    arguments.Add(GameValue(names.mode));
    arguments.Add(GameValue(names.ammo));
    OnEvent(EEFired, GameValue(arguments));
  }
  if (!near) return;
  // Everyone within the radius in the landscape's object squares.
  const Vector3P position = GetPosition();
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, FiredNearRadius);
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        EntityAI *listener = CastToEntityAI((*list)[i]);
        if (!listener || listener == this || !listener->HasEventHandler(EEFiredNear)) continue;
        const float distance = (listener->GetPosition() - position).Size();
        if (distance > FiredNearRadius) continue;
        GameArrayType arguments;
        arguments.Add(ObjectScriptValue(listener));
        arguments.Add(ObjectScriptValue(this));
        arguments.Add(GameValue(distance));
        arguments.Add(GameValue(names.weapon));
        arguments.Add(GameValue(names.muzzle));
        arguments.Add(GameValue(names.mode));
        arguments.Add(GameValue(names.ammo));
        listener->OnEvent(EEFiredNear, GameValue(arguments));
      }
    }
  }
}

bool EntityAIFull::Fire(const TurretContext &context, int slot, Object *target) {
  LogErrorLine("%s(%d) : %s", FireSourceFile, FireCannotFireLine, CannotFire);
  return FireWeaponAndNotify(context, slot, target, Vector3P(0, 0, 0));
}

bool EntityAIFull::FireWeaponAndNotify(const TurretContext &context, int slot, Object *target,
                                       const Vector3P &aimPosition) {
  WeaponsState *state = context._weapons;
  if (!state || state->CheckWeaponIndex(slot) < 0) return false;
  const Time now(Glob().time);
  state->_lastShotTime = now;
  // Held across the per-shot step, which may run scripts.
  Ref<Magazine> magazine = state->GetSlot(slot)._magazine;
  FireWeapon(context, slot, magazine, target, false);
  NetworkManager::GetInstance().FireWeapon(this, context._gunner, slot, magazine, target, aimPosition);
  if (!magazine) return false;

  const WeaponModeType *mode = state->GetSlot(slot)._mode;
  const int perShot = mode ? FiringRoundsPerShot(*mode) : 1;
  const int burst = mode ? mode->_burst : 0;
  if (magazine->_burstLeft <= 0) magazine->_burstLeft = std::min(burst, magazine->GetAmmo() / perShot);

  float k = 1.0f;
  if (!(mode && mode->_autoFire) && (magazine->_burstLeft == 1 || burst == 0)) {
    AIBrain *gunnerBrain = context._gunner ? context._gunner->GetBrain() : nullptr;
    k = GRandGen.PlusMinus(1.0f, 0.1f) * GetBrainAbility(gunnerBrain, ShotReloadAbilityKind);
  }
  magazine->_reloadDuration = k;
  magazine->_reload = 1;
  magazine->_burstLeft -= 1;

  const int rounds = std::min(perShot, magazine->GetAmmo());
  magazine->SetAmmo(magazine->GetAmmo() - rounds);
  const bool local = context._turret ? context._turret->IsLocal() : IsLocal();
  if (!local) NetworkManager::GetInstance().AmmoSpent(this, context._turret, slot, rounds);

  if (magazine->GetAmmo() > 0) return true;
  magazine->_reload = 0;
  if (slot != state->_currentWeapon) state->RemoveMagazine(this, magazine);
  AutoReloadSlot(*state, slot, _autoReloadFlag != 0, false);
  return true;
}

bool EntityAIFull::RateOfFireAllows(const WeaponsState &state, int slot, const Object *target) const {
  if (state.CheckWeaponIndex(slot) < 0) return false;
  const MagazineSlot &magazineSlot = state.GetSlot(slot);
  const WeaponModeType *mode = magazineSlot._mode;
  if (!mode) return false;
  if (!target) return true;
  if (WaitsForGuidedMissiles()) {
    const AmmoType *ammo = FiringAmmoOf(magazineSlot._magazine);
    const Object *lastShot = state._lastShot.GetLink();
    if (ammo && ammo->simulation == AmmoShotMissile && ammo->maxControlRange > 10 && lastShot) return false;
  }
  const float elapsed = Time(Glob().time).SecondsSince(state._lastShotTime);
  if (elapsed > mode->_aiRateOfFire) return true;
  const float distance = (target->GetPosition() - GetPosition()).Size();
  const float range = mode->_aiRateOfFireDistance;
  if (distance < range) return elapsed * range > mode->_aiRateOfFire * distance;
  return false;
}

namespace {

// Keeps the last shot of the holder that fired last.
class FiringLastShotFunc : public ITurretFunc {
public:
  bool operator()(EntityAI *, const TurretContext &context) override {
    const WeaponsState *state = context._weapons;
    if (state && state->_lastShotTime.Ms() > latest.Ms()) {
      latest = state->_lastShotTime;
      shot = state->_lastShot.GetLink();
    }
    return false;
  }
  Time latest{Time::EarliestMs};
  Object *shot = nullptr;
};

} // namespace

Object *EntityAIFull::FindLastShot() const {
  FiringLastShotFunc func;
  ForEachTurret(func);
  return func.shot;
}

bool EntityAIFull::CheckFriendlyFire(const TurretContext &context, int slot, const Object *target) const {
  const WeaponsState *state = context._weapons;
  const AmmoType *ammo = state ? state->GetAmmoType(slot) : nullptr;
  if (!ammo || ammo->simulation != AmmoShotBullet) return true;
  const AIBrain *commander = CommanderUnit();
  if (!commander || !GLandscape) return true;
  const Vector3P position = GetPosition();
  const float distance = target ? (target->GetPosition() - position).Size() : 0.0f;
  const float length = std::min(distance, 50.0f);
  const float width = distance >= 50.0f ? 2.0f : distance >= 25.0f ? 1.0f : 0.5f;
  Vector3P direction = GetWeaponDirection(context, slot);
  const float size = direction.Size();
  if (!(size > 0.0f)) return true;
  direction = direction * (1.0f / size);

  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, length);
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        const EntityAI *other = CastToEntityAI((*list)[i]);
        if (!other || other == this || other == target) continue;
        const Vector3P offset = other->GetPosition() - position;
        if (offset.SquareSize() > length * length) continue;
        if (!commander->IsFriendly(other->GetTargetSide())) continue;
        if (!other->IsAlive() || !other->CommanderUnit()) continue;
        const float along = offset.DotProduct(direction);
        if (along < -width * 0.5f) continue;
        const float beside = (offset - direction * along).Size();
        // How much of the entity's long axis lies along the fire line: its
        // own direction's share of the line times its length.
        const float alignment = std::fabs(other->GetTransform().Direction().DotProduct(direction)) * other->GetRadius() * 2.0f;
        const float reach = alignment > 0.0f ? width + alignment * 0.5f : std::min(width, 2.0f * other->GetRadius());
        if (beside <= reach) return false;
      }
    }
  }
  return true;
}

bool EntityAIFull::IsTracerShot(const MagazineType &type, int ammo) {
  const int last = type.GetLastRoundsTracer();
  if (last >= ammo) return true;
  const int every = type.GetTracersEvery();
  return every >= 1 && (ammo - last) % every == 0;
}

// The aggregates of an AI entity over its weapon holders: the functors and
// the entity operations that run them, the weapon step and the single
// holder of a person.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/world.hpp"

namespace {
// The ammunition of a magazine's type; null without type or ammunition.
const AmmoType *WeaponsMagazineAmmo(const Magazine *magazine) {
  // A non-null result also proves that the magazine and its type exist, and the functors below
  // rely on this when they read the type again without a test.
  if (!magazine || !magazine->GetType()) return nullptr;
  return magazine->GetType()->GetAmmo();
}
} // namespace

// ---- functors ----

bool HasWeaponsFunc::operator()(EntityAI *, const TurretContext &context) {
  // Both must be found on the same holder: weapons on one turret and magazines on another do not
  // count together. Returning true ends the walk and becomes its result.
  return context._weapons->_weapons.Size() > 0 && context._weapons->_magazines.Size() > 0;
}

// Works in two modes: with a counter it visits each holder and adds up duplicates, without one it
// stops at the first match.
bool FindWeaponFunc::operator()(EntityAI *, const TurretContext &context) {
  const RefArray<WeaponType> &weapons = context._weapons->_weapons;
  if (_count) {
    for (const Ref<WeaponType> &weapon : weapons)
      if (weapon.GetRef() == _weapon) ++*_count;
    // False keeps the walk going, so that the weapons of the remaining holders are counted too.
    // The caller must read the counter, not the walk's result.
    return false;
  }
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon.GetRef() == _weapon) return true;
  return false;
}

bool FindWeaponsFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<WeaponType> &weapon : context._weapons->_weapons) {
    if (weapon.GetRef() != _weapon) continue;
    *_state = context._weapons;
    return true;
  }
  return false;
}

bool FindMagazineFunc::operator()(EntityAI *, const TurretContext &context) {
  return context._weapons->FindMagazineIndex(_magazine) >= 0;
}

bool FindMagazineByIdFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    // Creator and id are compared together, so an equal id from another creator is no match.
    if (!magazine || magazine->_creator != _creator || magazine->_id != _id) continue;
    *_magazine = magazine;
    return true;
  }
  return false;
}

// Looks for the fullest magazine of the type over the whole walk. The best count lives in the
// functor and so carries over from holder to holder, which is why the walk is never stopped early.
bool FindMagazineByTypeFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    if (!magazine || magazine->GetType() != _type) continue;
    const int ammo = magazine->GetAmmo();
    // Counted before the comparison with the best, so each magazine with rounds counts, not just
    // the ones that become the new best.
    if (ammo > 0 && _count) ++*_count;
    // On a tie the magazine met first stays: of 10, 30 and 30 rounds, the second is kept.
    if (ammo <= _best) continue;
    _best = ammo;
    *_magazine = magazine;
    if (_state) *_state = context._weapons;
  }
  return false;
}

bool AutoReloadFunc::operator()(EntityAI *entity, const TurretContext &context) {
  if (EntityAIFull *full = CastToEntityAIFull(entity)) full->AutoReload(*context._weapons, _force);
  return false;
}

bool AmmoCostFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    const int left = magazine ? magazine->GetAmmo() : 0;
    // Twenty rounds at a cost of 2 add 40. The sum belongs to the caller and is only added to, so
    // it must be set before the walk.
    if (ammo && left != 0) *_sum += float(left) * ammo->cost;
  }
  return false;
}

bool AmmoHitFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    const int left = magazine ? magazine->GetAmmo() : 0;
    if (ammo && left != 0) *_sum += float(left) * ammo->hit;
  }
  return false;
}

bool MaxAmmoCostFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    if (!ammo) continue;
    // The capacity counts here whatever is left in the magazine, so an empty magazine adds as much
    // as a full one of its type.
    const int capacity = magazine->GetType()->GetMaxAmmo();
    if (capacity != 0) *_sum += float(capacity) * ammo->cost;
  }
  return false;
}

bool MaxAmmoHitFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    if (!ammo) continue;
    const int capacity = magazine->GetType()->GetMaxAmmo();
    if (capacity != 0) *_sum += float(capacity) * ammo->hit;
  }
  return false;
}

// The sum is kept in the functor and runs on across holders: with a threshold of 50, a hit of 30
// on one turret and 25 on the next stops the walk at 55. The test follows an addition, so without
// any ammunition the answer is false even for a threshold of 0.
bool CheckAmmoHitFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    if (!ammo) continue;
    _sum += float(magazine->GetAmmo()) * ammo->hit;
    if (_sum >= _threshold) return true;
  }
  return false;
}

// Spends one shared budget in walk order: earlier magazines are filled first and later ones get
// what remains. The budget is reduced in place, so the caller finds the unspent part in it.
bool RearmFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    const AmmoType *ammo = WeaponsMagazineAmmo(magazine);
    if (!ammo) continue;
    const int capacity = magazine->GetType()->GetMaxAmmo();
    if (capacity == 0) continue;
    const int left = magazine->GetAmmo();
    // An overfull magazine has no room rather than a negative one, which also keeps the bounds of
    // the clamp below in order.
    const int room = std::max(0, capacity - left);
    int missing = room;
    // Taking off a half before rounding buys whole rounds only. With 25 left, a cost of 10 and
    // room for 5, 2.5 becomes 2 rounds for 20, and 5 stays in the budget. Free ammunition with a
    // budget of zero or more never reaches the division.
    if (ammo->cost * float(missing) > *_amount) missing = RoundToInt(*_amount / ammo->cost - 0.5f);
    // A negative amount or cost would take rounds out; a refill only adds,
    // and never beyond the capacity.
    missing = std::clamp(missing, 0, room);
    if (missing == 0) continue;
    magazine->SetAmmo(left + missing);
    *_amount -= ammo->cost * float(missing);
  }
  return false;
}

bool SetAmmoFunc::operator()(EntityAI *, const TurretContext &context) {
  // A fraction that is no number fills nothing.
  if (!context._weapons || std::isnan(_fraction)) return false;
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    if (!magazine || !magazine->GetType()) continue;
    const int capacity = magazine->GetType()->GetMaxAmmo();
    // Without a positive capacity there is nothing to take a fraction of, and a negative one would
    // turn the bounds of the clamp below around.
    if (capacity <= 0) {
      magazine->SetAmmo(0);
      continue;
    }
    // For a capacity of 30, a fraction of 0.5 gives 15 rounds, and 1.2 gives 36, which is cut to
    // 30. Clamping before rounding keeps even an infinite fraction within what an integer can
    // hold.
    magazine->SetAmmo(RoundToInt(std::clamp(_fraction * float(capacity), 0.0f, float(capacity))));
  }
  return false;
}

bool NeedRearmFunc::operator()(EntityAI *, const TurretContext &context) {
  for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
    if (!magazine || !magazine->GetType()) continue;
    // The factor of 1.5 below forgives the first missing third: 20 of 30 rounds still give 1,
    // while 10 of 30 give 0.5. A capacity of zero is skipped because it is the divisor.
    const int capacity = magazine->GetType()->GetMaxAmmo();
    if (capacity == 0) continue;
    *_minimum = std::min(*_minimum, 1.5f * float(magazine->GetAmmo()) / float(capacity));
  }
  return false;
}

bool FindLastShotFunc::operator()(EntityAI *, const TurretContext &context) {
  // Time and holder change together, so the state handed back is the one that fired at that time.
  // Only a later shot replaces them, and on equal times the first holder stays.
  if (context._weapons->_lastShotTime > *_time) {
    *_time = context._weapons->_lastShotTime;
    *_state = context._weapons;
  }
  return false;
}

bool IsCombatUnitFunc::operator()(EntityAI *, const TurretContext &context) {
  const WeaponsState &state = *context._weapons;
  // One magazine is enough, loaded or not. Without any, a muzzle that lists magazines still makes
  // the holder count, so running out of ammunition does not change the answer.
  if (state._magazines.Size() >= 1) return true;
  for (const MagazineSlot &slot : state._magazineSlots)
    if (slot._muzzle && slot._muzzle->_magazines.Size() > 0) return true;
  return false;
}

bool WeaponsSoundFunc::operator()(EntityAI *entity, const TurretContext &context) {
  if (EntityAIFull *full = CastToEntityAIFull(entity)) full->MoveWeaponSounds(context, _inside, _deltaT);
  return false;
}

bool WeaponsUnloadSoundFunc::operator()(EntityAI *, const TurretContext &context) {
  WeaponsState &state = *context._weapons;
  // The slots' sounds and their pending burst counts go together. StartWeaponSound grows the array
  // again at the next shot.
  state._weaponSounds.Clear();
  state._reloadSound.Stop();
  state._reloadMagazineSound.Stop();
  return false;
}

bool SimulateWeaponActivityFunc::operator()(EntityAI *, const TurretContextEx &context) {
  // The step runs on the owner given at construction, not on the entity passed in by the walk.
  _owner->SimulateWeaponActivity(context, _deltaT, _flag);
  return false;
}

// ---- entity operations ----

bool EntityAIFull::HasWeapons() const {
  HasWeaponsFunc func;
  return ForEachTurret(func);
}

bool EntityAIFull::FindWeapon(const WeaponType *weapon, int *count) const {
  // A find by the base class ends the search at once, and the count is then whatever the base left
  // in it.
  if (EntityAI::FindWeapon(weapon, count)) return true;
  // The functor only adds to the counter, so it has to start from zero here.
  if (count) *count = 0;
  FindWeaponFunc func(weapon, count);
  const bool stopped = ForEachTurret(func);
  // A counting walk never reports a stop, so in that mode the answer has to come from the count.
  return count ? *count > 0 : stopped;
}

Magazine *EntityAIFull::FindMagazine(int creator, int id) const {
  if (Magazine *magazine = EntityAI::FindMagazine(creator, id)) return magazine;
  // Stays null when no holder has the magazine, because the functor writes it only on a match.
  Magazine *magazine = nullptr;
  FindMagazineByIdFunc func(&magazine, creator, id);
  ForEachTurret(func);
  return magazine;
}

bool EntityAIFull::HasMagazine(const Magazine *magazine) const {
  if (EntityAI::HasMagazine(magazine)) return true;
  FindMagazineFunc func(magazine);
  return ForEachTurret(func);
}

void EntityAIFull::AutoReloadAll(bool force) {
  AutoReloadFunc func(force);
  ForEachTurret(func);
}

float EntityAIFull::GetAmmoCost() const {
  float sum = 0;
  AmmoCostFunc func(&sum);
  ForEachTurret(func);
  return sum;
}

float EntityAIFull::GetAmmoHit() const {
  float sum = 0;
  AmmoHitFunc func(&sum);
  ForEachTurret(func);
  return sum;
}

float EntityAIFull::GetMaxAmmoCost() const {
  float sum = 0;
  MaxAmmoCostFunc func(&sum);
  ForEachTurret(func);
  return sum;
}

float EntityAIFull::GetMaxAmmoHit() const {
  float sum = 0;
  MaxAmmoHitFunc func(&sum);
  ForEachTurret(func);
  return sum;
}

bool EntityAIFull::HasAmmoHit(float threshold) const {
  CheckAmmoHitFunc func(threshold);
  return ForEachTurret(func);
}

float EntityAIFull::Rearm(float amount) {
  // What earlier calls could not spend is added first, so small amounts build up to a whole round.
  // If 5 were left over and a round costs 10, an amount of 7 makes 12, which buys one round and
  // leaves 2.
  float available = amount + _rearmRemainder;
  RearmFunc func(&available);
  ForEachTurret(func);
  _rearmRemainder = available;
  // The returned value is everything unspent, including the earlier remainder. It is also kept for
  // the next call, so a caller must not hand it in again.
  return available;
}

namespace {
// The three walks of the rearm need in one loop over the magazines: the
// least fill as NeedRearmFunc lowers it, and the hit sums as AmmoHitFunc
// and MaxAmmoHitFunc add them (in the same order, so to the same bit).
class RearmNeedSumsFunc : public ITurretFunc {
public:
  RearmNeedSumsFunc(float *minimum, float *hit, float *maxHit) : _minimum(minimum), _hit(hit), _maxHit(maxHit) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    for (const Ref<Magazine> &magazine : context._weapons->_magazines) {
      const MagazineType *type = magazine ? magazine->GetType() : nullptr;
      if (!type) continue;
      const int capacity = type->GetMaxAmmo();
      const int left = magazine->GetAmmo();
      if (capacity != 0) *_minimum = std::min(*_minimum, 1.5f * float(left) / float(capacity));
      const AmmoType *ammo = type->GetAmmo();
      // A type without ammunition has already lowered the minimum above but adds to neither hit
      // sum.
      if (!ammo) continue;
      if (left != 0) *_hit += float(left) * ammo->hit;
      if (capacity != 0) *_maxHit += float(capacity) * ammo->hit;
    }
    return false;
  }

private:
  float *_minimum, *_hit, *_maxHit;
};
} // namespace

float EntityAIFull::NeedsRearm() const {
  if (IsDestroyed()) return 0;
  float minimum = 1, hit = 0, maxHit = 0;
  RearmNeedSumsFunc func(&minimum, &hit, &maxHit);
  ForEachTurret(func);
  minimum = std::clamp(minimum, 0.0f, 1.0f);
  // Without any hit capacity there is nothing to rearm and nothing to divide by, so the need is 0
  // even if a magazine is empty.
  if (maxHit <= 0) return 0;
  const float ratio = hit / maxHit;
  // The worse of the two measures decides. With 10 of 30 and 30 of 30 rounds of equal hit, the
  // minimum is 0.5 and the ratio 40/60, so the need is 0.5. A lone magazine at 20 of 30 has a
  // minimum of 1, but its ratio still gives a need of about 0.33.
  return 1 - std::min(minimum, ratio);
}

Time EntityAIFull::GetLastShotTime() const {
  // This start value is also the answer when no holder has a later shot.
  Time time(Time::EarliestMs);
  WeaponsState *state = nullptr;
  FindLastShotFunc func(&time, &state);
  ForEachTurret(func);
  return time;
}

bool EntityAIFull::IsCombatUnit() const {
  IsCombatUnitFunc func;
  return ForEachTurret(func);
}

void EntityAIFull::Sound(bool inside, float deltaT) {
  WeaponsSoundFunc func(inside, deltaT);
  ForEachTurret(func);
}

void EntityAIFull::UnloadSound() {
  WeaponsUnloadSoundFunc func;
  ForEachTurret(func);
}

void EntityAIFull::SimulateWeapons(float deltaT, bool flag) {
  SimulateWeaponActivityFunc func(this, deltaT, flag);
  ForEachTurretEx(func);

  _fireVisibilityTime -= deltaT;
  // FLT_MAX stands for no running timer: taking a frame's time from it leaves it unchanged, so
  // this branch is not entered again until a new time is set or the entity is destroyed.
  if (_fireVisibilityTime < 0 || IsDestroyed()) {
    _fireVisibilityTime = FLT_MAX;
    _fireVisibility = 0;
    _fireAudibility = 0;
  }

  if (!GWorld) return;
  const AIBrain *controlling = GWorld->GetControllingBrain(GWorld->GetCameraOn());
  // The null test matters because an entity without a commander would otherwise match a missing
  // brain. The input is asked last, and only when all other conditions hold.
  if (controlling && controlling == CommanderUnit() && !controlling->IsInCargo() &&
      !GWorld->HasInputBlockingDisplay() && GInput().GetActionToDo(UAHeadlights))
    _lightOn = !_lightOn;
  // The player feels the running recoil of the weapons he sits behind.
  if (GWorld->GetCameraOn() == this) ApplyRecoilFeedback();
}

// ---- the person's own holder ----

namespace {
// The walks are const but a context carries plain pointers, hence the casts: a functor such as
// RearmFunc changes the person's real weapons state through them. No turret is set.
TurretContextEx PersonTurretContext(const Person &person) {
  TurretContextEx context;
  context._gunner = const_cast<Person *>(&person);
  context._weapons = const_cast<WeaponsState *>(&person.GetWeaponsState());
  context._parentTrans = person.GetTransform().Orientation();
  return context;
}
} // namespace

// A person is a single holder, so the functor runs exactly once and its result is the result of
// the walk.
bool Person::ForEachTurret(ITurretFunc &func) const {
  const TurretContextEx context = PersonTurretContext(*this);
  return func(const_cast<Person *>(this), context);
}

bool Person::ForEachTurretEx(ITurretFuncEx &func) const {
  const TurretContextEx context = PersonTurretContext(*this);
  return func(const_cast<Person *>(this), context);
}

bool Person::FindTurretByGunner(const Object *gunner, TurretContext &context) const {
  if (gunner != this) return false;
  // The plain context has no orientation: reading the transform is left to
  // the Ex form.
  context = TurretContext();
  // The assignment above wiped the caller's context, so no turret from an earlier search remains
  // in it.
  context._gunner = const_cast<Person *>(this);
  context._weapons = const_cast<WeaponsState *>(&GetWeaponsState());
  return true;
}

bool Person::FindTurretByGunnerEx(const Object *gunner, TurretContextEx &context) const {
  // On a mismatch the caller's context is left untouched.
  if (gunner != this) return false;
  context = PersonTurretContext(*this);
  return true;
}

bool EntityAIFull::GunnerMayFire(const TurretContext &context) const {
  if (!context._weapons || context._weapons->_magazineSlots.Size() == 0) return false;
  // Only a turret can hold its gunner back, so a holder without one may fire as soon as it has a
  // magazine slot.
  if (!context._turret) return true;
  // The class test has to come before the cast, since only a transport has the type that is asked
  // about hiding its crew.
  const auto *vehicle = IsKindOf(TransportClassToken) ? static_cast<const Transport *>(this) : nullptr;
  const TransportType *type = vehicle ? vehicle->Type() : nullptr;
  if (!type || !type->HideProxyInCombat()) return true;
  if (context._turretType && context._turretType->InGunnerMayFire()) return true;
  // The gunner may fire while he is hidden by no more than a tenth: 0.05 passes, 0.5 does not.
  return !(context._turret->GetCrewHidden() > 0.1f);
}

bool Person::HasWeapons() const {
  // The same test as HasWeaponsFunc, made on the person's own state without building a context,
  // which would read the transform.
  return _weaponsState.GetWeapons().Size() > 0 && _weaponsState.GetMagazines().Size() > 0;
}

// Man's answers to the entity-AI queries: kind and state, where he looks,
// how visible, audible and exposed he is, his weapons and optics, his
// cargo, supply needs, the respawn equipment and the carried flag.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"

namespace {

// Game times are stored in 32 bits; the differences are taken in 64 so a
// far time (the "never" value) cannot wrap.
int64_t MqElapsed(int32_t now, int32_t since) { return int64_t(now) - int64_t(since); }

// The visible size of the body moves: 1 without a move; blended between
// the secondary and the primary move while the blend is not complete.
float MqVisibleSize(const MovesTypeMan *type, const MotionState &moves) {
  // A move index below zero means no move, so it is tested before the move table is asked.
  const MoveInfoMan *primary = type && moves._primary._move.move >= 0 ? GetManMoveInfo(*type, moves._primary._move.move) : nullptr;
  if (!primary) return 1.0f;
  // From a factor of 0.999999 the blend counts as complete and the secondary move is not looked
  // up.
  if (moves._primaryFactor >= 0.999999f) return primary->_visibleSize;
  const MoveInfoMan *secondary =
      moves._secondary._move.move >= 0 ? GetManMoveInfo(*type, moves._secondary._move.move) : nullptr;
  // A missing secondary move takes the primary's size, so the blend then gives that size for any
  // factor. With sizes 0.4 (secondary) and 1.0 (primary) and a factor of 0.25 the result is 0.4 +
  // 0.6 * 0.25 = 0.55.
  const float other = secondary ? secondary->_visibleSize : primary->_visibleSize;
  return other + (primary->_visibleSize - other) * moves._primaryFactor;
}

} // namespace

// Also true when the type is missing, so a false answer guarantees a type that calls itself a man.
bool Man::IsNotMan() const {
  const ManType *type = GetManType();
  return !type || !type->IsMan();
}

// Runs from 0 to 1 over the two seconds after death: 500 ms after _whenKilled gives 0.25. A
// _whenKilled of zero counts as no recorded time, and a time still ahead of the clock gives 0.
float Man::GetDeathProgress() const {
  if (!IsDead() || _whenKilled == 0) return 0.0f;
  const int64_t elapsed = MqElapsed(Glob().time, _whenKilled);
  if (elapsed <= 0) return 0.0f;
  return std::min(float(double(elapsed) * 0.001 / 2.0), 1.0f);
}

RString Man::DebugText() const {
  const WeaponsState &state = GetWeaponsState();
  // A negative slot means there is no weapon to ask; the mode stays null and the printed name
  // stays "Prep".
  const int slot = state.CheckWeaponIndex(state.GetCurrentWeapon());
  const WeaponModeType *mode = slot >= 0 ? state.GetSlot(slot)._mode.GetRef() : nullptr;
  const char *modeName = "Prep";
  if (slot >= 0 && !state._fire._firePrepareOnly)
    modeName = mode && mode->_parClass ? mode->_parClass->GetName().Data() : "";
  // The factor 3.6 turns metres per second into kilometres per hour, so a wanted speed of 2.5 is
  // printed as 9.0.
  return FormatString("%s spdw %.1f ", modeName, double(_walkSpeedWantedZ * 3.6f)) + Person::DebugText();
}

// ---- perception ----

Vector3P Man::GetHolderEyeDirection(const TurretContext &context) const {
  // The head's direction is relative to the body, so the man's transform has to turn it into world
  // space.
  return Transform().Rotate(_headTrans.Direction());
}

Vector3P Man::GetLookDirectionWanted() const {
  float heading = _lookYRotWanted + _headYRotInput + _headYRotWantedCont;
  float elevation = _lookXRotWanted + _headXRotWantedCont;
  // The limits apply to the summed angles, not to the single parts, so this must come before the
  // matrices are built.
  LimitLook(heading, elevation);
  // The same angle convention as the look itself (DirectionFromAngles).
  Matrix3P turn, raise;
  turn.SetRotationY(heading);
  raise.SetRotationX(-elevation);
  return Transform().Rotate(turn * (raise * Vector3P(0, 0, 1)));
}

float Man::Visible() const {
  // Fire visibility above 1 overrides the rest, so a man who has just fired is seen even with a
  // fully hidden body.
  if (GetFireVisibility() > 1.0f) return GetFireVisibility();
  if (_hideBody >= 1.0f) return 0.0f;
  // The hidden share scales the result down: a base value of 1, a move size of 0.6 and a body
  // hidden by half give 0.3.
  return Person::Visible() * MqVisibleSize(GetMovesType(), _moves) * (1.0f - _hideBody);
}

float Man::VisibleMovement() const {
  if (GetFireVisibility() > 1.0f) return GetFireVisibility();
  return Person::VisibleMovement();
}

float Man::Audible() const {
  const EntityAIType *type = GetAIType();
  const float audible = type ? type->GetAudible() : 0.0f;
  bool screamed = false;
  // The "never" value is tested first, so that it is not taken for a real time; a scream then
  // counts for 30 seconds.
  if (_whenScreamed != ManTime::Never) {
    const int64_t since = MqElapsed(Glob().time, _whenScreamed);
    screamed = since >= 0 && since <= 30000;
  }
  const Vector3P &speed = GetSpeed();
  const float horizontal = std::sqrt(speed.X() * speed.X() + speed.Z() * speed.Z());
  // Vertical speed makes no noise. Standing still gives the floor of 0.05, or 1.2 after a scream;
  // 2 m/s gives 1.0, which a recent scream still lifts to 1.2, and from 8 m/s on the value stays
  // at 4.
  const float noise = std::max(screamed ? 1.2f : 0.05f, std::min(0.5f * horizontal, 4.0f));
  return std::max(GetFireAudibility(), audible * noise);
}

float Man::GetExposure(float distance) const { return 1.0f - _vegetationCover.Get(GetPosition(), distance); }

float Man::GetTargetRadius() const {
  const LODShapeWithShadow *shape = GetShape();
  return shape ? shape->BoundingSphere() * 0.2293578f : 0.0f;
}

void Man::GetVisibilityPosture(float &lean, float &height) const {
  lean = _leanZRot;
  // The height is that of the aiming point above the man's own position, so it follows his stance
  // and not the ground below.
  height = _aimingPositionWorld.Y() - GetPosition().Y();
}

// ---- weapons and optics ----

float Man::GetCurrentReloadState() const { return WeaponsDisabled() ? 1.0f : Person::GetCurrentReloadState(); }

Magazine *Man::GetCurrentMagazine() const { return WeaponsDisabled() ? nullptr : Person::GetCurrentMagazine(); }

const WeaponModeType *Man::GetCurrentWeaponMode() const {
  return WeaponsDisabled() ? nullptr : Person::GetCurrentWeaponMode();
}

bool Man::IsOpticsInUse() const { return HasCurrentOptics() && MovesAllowOptics(); }

// The base class may force the optics, but the current move must also permit the binocular.
bool Man::IsForcedOptics(int mode) const {
  return Person::IsForcedOptics(mode) && CurrentMoveHas(&MoveInfoMan::_enableBinocular);
}

bool Man::CanBlendCameraTypes(int from, int to) const {
  // Only steps between type 1 and its neighbours 0 and 2 can blend, in both directions; 0 to 2 is
  // refused.
  const bool pair = (from == 1 && (to == 0 || to == 2)) || (to == 1 && (from == 0 || from == 2));
  if (!pair || WeaponsDisabled()) return false;
  return GetOpticsModel(this) || IsOpticsInUse();
}

bool Man::CanFadeCameraTypes(int from, int to) const { return from != 1 && to != 1; }

float Man::GetCameraTransitionSpeed(int from, int to) const {
  const bool inside = (from == 0 || from == 1) && (to == 0 || to == 1);
  // The slower 3.0 applies when either end is outside types 0 and 1, or when there is an optics
  // model; 4.5 is left for 0 and 1 without one.
  return !inside || GetOpticsModel(this) ? 3.0f : 4.5f;
}

// ---- cargo ----

int Man::GetWeaponCargoSize() const {
  // Once the man is destroyed, the weapons he carried are his cargo. Size and element queries
  // switch on the same test, so an index below this size is valid in GetWeaponCargo.
  return IsDestroyedAI() ? GetWeaponsState().GetWeapons().Size() : Person::GetWeaponCargoSize();
}

WeaponType *Man::GetWeaponCargo(int index) const {
  if (!IsDestroyedAI()) return Person::GetWeaponCargo(index);
  const RefArray<WeaponType> &weapons = GetWeaponsState().GetWeapons();
  return index >= 0 && index < weapons.Size() ? weapons[index].GetRef() : nullptr;
}

int Man::GetMagazineCargoSize() const {
  return IsDestroyedAI() ? GetWeaponsState().GetMagazines().Size() : Person::GetMagazineCargoSize();
}

Magazine *Man::GetMagazineCargo(int index) const {
  if (!IsDestroyedAI()) return Person::GetMagazineCargo(index);
  const RefArray<Magazine> &magazines = GetWeaponsState().GetMagazines();
  return index >= 0 && index < magazines.Size() ? magazines[index].GetRef() : nullptr;
}

// ---- supply needs ----

float Man::GetMedicalNeed() const {
  if (IsDead()) return 0.0f;
  const ManType *type = GetManType();
  float worst = 0.0f;
  if (type) {
    for (int hit : {type->GetHitHead(), type->GetHitBody(), type->GetHitHands(), type->GetHitLegs()})
      if (hit >= 0) worst = std::max(worst, GetHitPartDamage(hit));
  }
  // One badly hurt part decides alone: a leg at 0.5 gives 0.5 even if the total is 0.1. Below 0.3
  // the total damage counts instead, and up to 0.05 it is ignored.
  if (worst >= 0.3f) return worst;
  const float total = GetTotalDamage();
  if (total <= 0.05f) return 0.0f;
  return std::min(total, 1.0f);
}

float Man::NeedsRearm() const {
  if (IsDead() || GetTotalDamage() >= 1.0f || !GetBrain()) return 0.0f;
  const EntityAIType *type = GetAIType();
  const int slots = type ? type->GetWeaponSlots() : 0;
  // Slot counts are packed four bits each: 0xA80 means 10 magazine slots and 8 hand gun slots.
  const int magazineSlots = (slots >> 8) & 0xF;
  const int handGunSlots = (slots >> 4) & 0xF;
  if (magazineSlots == 0 && handGunSlots == 0) return 0.0f;
  MagazineSlotSummary summary;
  CountMagazineSlots(summary);
  // The first five magazine slots belong to the primary weapon and the rest to the secondary;
  // slots without a matching muzzle do not count. Ten slots with only a primary muzzle give a
  // capacity of 4 * 5 = 20.
  const int primary = summary._primaryMuzzle ? std::min(magazineSlots, 5) : 0;
  const int secondary = summary._secondaryMuzzle ? magazineSlots - std::min(magazineSlots, 5) : 0;
  const int handGun = summary._handGunMuzzle ? handGunSlots : 0;
  const int capacity = 4 * primary + 2 * secondary + 2 * handGun;
  if (capacity == 0) return 0.0f;
  // A primary weapon without any magazine is the most urgent case, whatever the other slots hold.
  if (summary._primaryMuzzle && summary._usedPrimary == 0 && summary._freePrimary > 0) return 1.0f;
  if (summary._handGunMuzzle && !summary._primaryMuzzle && !summary._secondaryMuzzle && summary._usedHandGun == 0 &&
      summary._freeHandGun > 0)
    return 1.0f;
  // The weights match those of the capacity, so the share stays comparable: capacity 20 with two
  // free primary slots gives 8 / 20 = 0.4.
  return float(4 * summary._freePrimary + 2 * (summary._freeSecondary + summary._freeHandGun)) / float(capacity);
}

bool Man::CanWalk() const {
  const ManType *type = GetManType();
  const int legs = type ? type->GetHitLegs() : -1;
  // A type without a leg hit part can always walk.
  return legs < 0 || GetHitPartDamage(legs) < 0.9f;
}

void Man::AddRespawnEquipment() {
  const ManType *type = GetManType();
  if (!type) return;
  // Magazines go in before the weapons, so they are already there when each weapon is added.
  for (const RStringB &name : type->GetRespawnMagazines()) AddMagazineByName(name, false);
  for (const RStringB &name : type->GetRespawnWeapons()) AddWeaponByName(name, true);
}

Texture *Man::GetFlagTexture() const {
  const EntityAI *carrier = _flagCarrier.GetLink();
  return carrier ? carrier->GetFlagTexture() : nullptr;
}

void Man::SetFlagOwner(Person *person) {
  // The carrier is held by a link that can be empty; then the call does nothing.
  if (EntityAI *carrier = _flagCarrier.GetLink()) carrier->SetFlagOwner(person);
}

void Man::CancelTakeFlag() {
  if (EntityAI *carrier = _flagCarrier.GetLink()) carrier->CancelTakeFlag();
}

#include "lib/Entities/weaponsState.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/World/glob.hpp"

namespace {
// The statements whose failure the saved state reports.
namespace WSSave {
constexpr const char *FireGunner = "ar.SerializeRef(\"fireGunner\", _fire._gunner, 1)";
constexpr const char *FireMode = "ar.Serialize(\"fireMode\", _fire._weapon, 1, -1)";
constexpr const char *FirePrepareOnly = "ar.Serialize(\"firePrepareOnly\", _fire._firePrepareOnly, 1, true)";
constexpr const char *FireCommanded = "ar.Serialize(\"fireCommanded\", _fire._fireCommanded, 1, false)";
constexpr const char *FireTarget = "ar.SerializeRef(\"fireTarget\", _fire._fireTarget, 1)";
constexpr const char *FireInitState =
    "ar.SerializeEnum(\"fireInitState\", _fire._initState, 1, (TargetState)TargetAlive)";
constexpr const char *ForceFireWeapon = "ar.Serialize(\"forceFireWeapon\", _forceFireWeapon, 1, -1)";
constexpr const char *GunFire = "ar.Serialize(\"gunFire\", _gunFire, 1)";
constexpr const char *GunClouds = "ar.Serialize(\"gunClouds\", _gunClouds, 1)";
constexpr const char *MGunFire = "ar.Serialize(\"mGunFire\", _mGunFire, 1)";
constexpr const char *MGunClouds = "ar.Serialize(\"mGunClouds\", _mGunClouds, 1)";
constexpr const char *MGunFireUntilFrame = "ar.Serialize(\"mGunFireUntilFrame\", _mGunFireUntilFrame, 1, 0)";
constexpr const char *MGunFireTime = "ar.Serialize(\"mGunFireTime\", _mGunFireTime, 1, TIME_MIN)";
constexpr const char *MGunFirePhase = "ar.Serialize(\"mGunFirePhase\", _mGunFirePhase, 1, 0)";
constexpr const char *LastShotTime = "ar.Serialize(\"lastShotTime\", _lastShotTime, 1, Time(0))";
constexpr const char *LastShot = "ar.SerializeRef(\"lastShot\", _lastShot, 1)";
constexpr const char *Weapons = "ar.SerializeArray(\"Weapons\", weapons, 1)";
constexpr const char *Magazines = "ar.Serialize(\"Magazines\", _magazines, 1)";
constexpr const char *MagazineSlots = "ar.SerializeArray(\"magazineSlots\", slots, 1)";
constexpr const char *CurrentWeapon = "ar.Serialize(\"currentWeapon\", _currentWeapon, 1, -1)";
} // namespace WSSave

// Archives of an object's status (versions 0x10000..0x1FFFF) leave out the
// keys of a full save.
bool WeaponsStateFullArchive(const ParamArchive &ar) {
  const int32_t version = ar.GetArVersion();
  return version < 0x10000 || version > 0x1FFFF;
}
} // namespace

WeaponsState::WeaponsState() {
  const Time now(Glob().time);
  _lastShotTime = Time::Clamped(int64_t(now.Ms()) - NoShotMs);
  _lastFireLineTime = now;
}

WeaponsState::~WeaponsState() {
  // The weapons go first, the links and emitters with the members, the
  // arrays next and the two sound links last, as the members are declared
  // in the opposite order.
  _weapons.Clear();
  _lastShot = nullptr;
  _laserTarget = nullptr;
  _fire._gunner = nullptr;
  _fire._fireTarget = nullptr;
  _weaponSounds.Clear();
  _extraSounds.Clear();
  _magazines.Clear();
  _magazineSlots.Clear();
  _reloadMagazineSound.Unlink();
  _reloadSound.Unlink();
}

void WeaponsState::Init(const EntityAIType *type) {
  Clear();
  if (!type) return;
  for (const Ref<WeaponType> &weapon : type->GetWeapons()) AddWeapon(weapon);
  for (const Ref<MagazineType> &magazineType : type->GetMagazines()) {
    if (!magazineType) continue;
    Ref<Magazine> magazine = new Magazine(magazineType);
    magazine->SetAmmo(magazineType->GetMaxAmmo());
    AddMagazine(magazine);
  }
}

void WeaponsState::Clear() {
  _magazineSlots.Clear();
  _magazines.Clear();
  _weapons.Clear();
  _currentWeapon = -1;
}

int WeaponsState::AddWeapon(WeaponType *weapon) {
  if (!weapon) return -1;
  const int index = _weapons.Add(Ref<WeaponType>(weapon));
  for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles()) {
    if (!muzzle) continue;
    for (const Ref<WeaponModeType> &mode : muzzle->_modes) {
      MagazineSlot slot;
      slot._weapon = weapon;
      slot._muzzle = muzzle;
      slot._mode = mode;
      _magazineSlots.Add(std::move(slot));
    }
  }
  return index;
}

int WeaponsState::AddMagazine(Magazine *magazine) {
  if (!magazine) return -1;
  return _magazines.Add(Ref<Magazine>(magazine));
}

void WeaponsState::AttachMagazine(const MuzzleType *muzzle, Magazine *magazine) {
  for (MagazineSlot &slot : _magazineSlots) {
    if (slot._muzzle.GetRef() != muzzle) continue;
    slot._magazine = magazine;
    slot._attachValue = 0;
  }
}

void WeaponsState::RebuildSlots() {
  _magazineSlots.Clear();
  RefArray<WeaponType> weapons = _weapons;
  _weapons.Clear();
  for (const Ref<WeaponType> &weapon : weapons) AddWeapon(weapon);
}

int WeaponsState::FindMagazineIndex(const Magazine *magazine) const {
  if (!magazine) return -1;
  for (int i = 0; i < _magazines.Size(); ++i)
    if (_magazines[i].GetRef() == magazine) return i;
  return -1;
}

void WeaponsState::SelectWeapon(EntityAIFull *entity, int index, bool force) {
  if (index >= _magazineSlots.Size()) {
    FailedCheck(WeaponsStateSource::File, WeaponsStateSource::SelectWeaponLine,
                WeaponsStateSource::WrongWeaponSelection);
    return;
  }
  if (!force && index == _currentWeapon) return;
  // An unfinished burst does not carry over to the next selection.
  if (CheckWeaponIndex(_currentWeapon) >= 0) {
    if (Magazine *magazine = _magazineSlots[_currentWeapon]._magazine.GetRef()) magazine->_burstLeft = 0;
  }
  _currentWeapon = index < 0 ? -1 : index;
  if (!entity || index < 0) return;
  const WeaponType *weapon = _magazineSlots[index]._weapon.GetRef();
  if (!weapon) return;
  const int kind = weapon->GetWeaponType();
  if (kind & (WeaponKindPrimary | WeaponKindHandGun)) entity->SelectHandGun((kind & WeaponKindPrimary) == 0);
}

const AmmoType *WeaponsState::GetAmmoType(int index) const {
  if (CheckWeaponIndex(index) < 0) return nullptr;
  const Magazine *magazine = _magazineSlots[index]._magazine.GetRef();
  if (!magazine || !magazine->GetType()) return nullptr;
  return magazine->GetType()->GetAmmo();
}

const WeaponModeType *WeaponsState::GetWeaponMode(int index) const {
  if (CheckWeaponIndex(index) < 0) return nullptr;
  return _magazineSlots[index]._mode.GetRef();
}

LSError WeaponsState::Serialize(EntityAIFull *entity, ParamArchive &ar) {
  const bool full = WeaponsStateFullArchive(ar);
  if (full) {
    PAR_CHECK_AS(ar.SerializeRef("fireGunner", _fire._gunner, 1), WSSave::FireGunner);
    PAR_CHECK_AS(ar.Serialize("fireMode", _fire._weapon, 1, int32_t(-1)), WSSave::FireMode);
    PAR_CHECK_AS(ar.Serialize("firePrepareOnly", _fire._firePrepareOnly, 1, true), WSSave::FirePrepareOnly);
    PAR_CHECK_AS(ar.Serialize("fireCommanded", _fire._fireCommanded, 1, false), WSSave::FireCommanded);
    PAR_CHECK_AS(ar.SerializeRef("fireTarget", _fire._fireTarget, 1), WSSave::FireTarget);
    int32_t initState = _fire._initState;
    PAR_CHECK_AS(SerializeEnumInTable(ar, "fireInitState", initState, 1, TargetStateNames(), TargetAlive),
                 WSSave::FireInitState);
    _fire._initState = TargetStateValue(initState);
    PAR_CHECK_AS(ar.Serialize("forceFireWeapon", _forceFireWeapon, 1, int32_t(-1)), WSSave::ForceFireWeapon);
    PAR_CHECK_AS(ar.SerializeObject("gunFire", _gunFire, 1), WSSave::GunFire);
    PAR_CHECK_AS(ar.SerializeObject("gunClouds", _gunClouds, 1), WSSave::GunClouds);
    PAR_CHECK_AS(ar.SerializeObject("mGunFire", _mGunFire, 1), WSSave::MGunFire);
    PAR_CHECK_AS(ar.SerializeObject("mGunClouds", _mGunClouds, 1), WSSave::MGunClouds);
    PAR_CHECK_AS(ar.Serialize("mGunFireUntilFrame", _mGunFireUntilFrame, 1, int32_t(0)), WSSave::MGunFireUntilFrame);
    PAR_CHECK_AS(ar.SerializeTime("mGunFireTime", _mGunFireTime, 1, Time(Time::EarliestMs)), WSSave::MGunFireTime);
    PAR_CHECK_AS(ar.Serialize("mGunFirePhase", _mGunFirePhase, 1, int32_t(0)), WSSave::MGunFirePhase);
    PAR_CHECK_AS(ar.SerializeTime("lastShotTime", _lastShotTime, 1, Time(0)), WSSave::LastShotTime);
    PAR_CHECK_AS(ar.SerializeRef("lastShot", _lastShot, 1), WSSave::LastShot);
  }
  if (ar.GetArVersion() <= 6) return LSOK;

  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  const bool secondPass = ar.IsLoading() && ar.GetPass() == 2;
  if (firstPass) RemoveAllForLoad(entity);

  // The weapons by their type names; an empty name stands for none, which
  // a load leaves out.
  AutoArray<RString> weaponNames;
  if (ar.IsSaving())
    for (const Ref<WeaponType> &weapon : _weapons) weaponNames.Add(weapon ? weapon->GetName() : RString());
  PAR_CHECK_AS(ar.SerializeArray("Weapons", weaponNames, 1), WSSave::Weapons);
  if (firstPass) {
    _weapons.Clear();
    for (const RString &name : weaponNames)
      if (!name.IsEmpty()) _weapons.Add(WeaponTypes().New(name.Data()));
    for (int i = _weapons.Size() - 1; i >= 0; --i)
      if (!_weapons[i]) _weapons.Delete(i);
  }
  PAR_CHECK_AS(ar.Serialize("Magazines", _magazines, 1), WSSave::Magazines);

  if (ar.IsSaving()) {
    AutoArray<int32_t> slots;
    for (const MagazineSlot &slot : _magazineSlots) slots.Add(FindMagazineIndex(slot._magazine));
    PAR_CHECK_AS(ar.SerializeArray("magazineSlots", slots, 1), WSSave::MagazineSlots);
    if (full) PAR_CHECK_AS(ar.Serialize("currentWeapon", _currentWeapon, 1, int32_t(-1)), WSSave::CurrentWeapon);
    return LSOK;
  }
  if (!secondPass) return LSOK;

  RebuildSlots();
  AutoArray<int32_t> slots;
  // Plain values are read in the first pass only; the slots are read here
  // as there.
  ar.SetPass(1);
  LSError result = ar.SerializeArray("magazineSlots", slots, 1);
  ar.SetPass(2);
  if (result != LSOK) {
    ReportFailedStatement(WSSave::MagazineSlots);
    return result;
  }
  // Entries beyond the rebuilt slots and indices outside the magazines are
  // ignored.
  const int count = std::min(slots.Size(), _magazineSlots.Size());
  for (int i = 0; i < count; ++i) {
    const int index = slots[i];
    if (index < 0 || index >= _magazines.Size()) continue;
    Magazine *magazine = _magazines[index];
    MagazineSlot &slot = _magazineSlots[i];
    if (!magazine || !slot._muzzle) continue;
    if (!slot._muzzle->CanUse(magazine->GetType())) {
      LogReportLine(WeaponsStateSource::CannotUseMagazine,
                    magazine->GetType() ? magazine->GetType()->GetName().Data() : "",
                    slot._muzzle->_parClass ? slot._muzzle->_parClass->GetName().Data() : "");
      continue;
    }
    slot._magazine = magazine;
    slot._attachValue = 0;
  }
  if (full) {
    int32_t current = -1;
    ar.SetPass(1);
    result = ar.Serialize("currentWeapon", current, 1, int32_t(-1));
    ar.SetPass(2);
    if (result != LSOK) {
      ReportFailedStatement(WSSave::CurrentWeapon);
      return result;
    }
    _currentWeapon = -1;
    // A saved index beyond the rebuilt slots is reported by the selection
    // and leaves the state unselected.
    SelectWeapon(entity, current, true);
  }
  if (_magazineSlots.Size() > 0 && _currentWeapon < 0) SelectWeapon(entity, 0, true);
  return LSOK;
}

float GetMaxWeaponRange(const RefArray<WeaponType> &weapons) {
  float range = 0;
  for (const Ref<WeaponType> &weapon : weapons)
    if (weapon && weapon->GetMaxRange() > range) range = weapon->GetMaxRange();
  return range;
}

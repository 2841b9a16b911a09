// The weapon and magazine exchange between a man and a giver (a dead body,
// a vehicle, a crate): the man asks for an item with the room he has, and
// the giver hands it over through the receive operations, which make room,
// send back what no longer fits and add the item within the slot rules.
// A giver on another machine is reached through the network manager.
#include <algorithm>

#include "Es/Containers/refArray.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace ManExchangeSource {
// Source positions of the exchange's assertion reports.
constexpr const char *File = "lib/soldierOld";
constexpr int TakeWeaponLocalLine = 10128;
constexpr int TakeMagazineLocalLine = 10178;
constexpr int ReceiveWeaponLocalLine = 10204;
constexpr int ReceiveWeaponCheckLine = 10208;
constexpr int ReceiveWeaponAddLine = 10249;
constexpr int ReceiveMagazineLocalLine = 10268;
constexpr int ReceiveMagazineAddLine = 10281;
constexpr const char *Local = "IsLocal()";
constexpr const char *WeaponCheck = "CheckWeapon(weapon, conflict)";
constexpr const char *WeaponAdd = "AddWeapon(const_cast<WeaponType *>(weapon), false, false, false) >= 0";
constexpr const char *MagazineAdd = "AddMagazine(magazine, false, true) >= 0";
} // namespace ManExchangeSource

namespace {

namespace MES = ManExchangeSource;

// The two magazine fields of a slot mask.
constexpr int ExchangeMagazineField = WeaponKindMagazines;
constexpr int ExchangeHandGunField = WeaponKindHandGunMagazines;

// A man that is not simulated here reports it; the exchange then leaves
// his weapons alone, as the owner's copy decides them.
bool ExchangeIsLocal(const Man &man, int line) {
  if (man.IsLocal()) return true;
  FailedAssertion(MES::File, line, MES::Local);
  return false;
}

// Some muzzle of some of the weapons takes magazines of the type.
bool ExchangeUsableBy(const AutoArray<const WeaponType *> &weapons, const MagazineType *type) {
  for (const WeaponType *weapon : weapons)
    for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles())
      if (muzzle && muzzle->CanUse(type)) return true;
  return false;
}

// The magazine is loaded in a slot of one of the leaving weapons.
bool ExchangeLeavesWith(const WeaponsState &state, const Magazine *magazine, const RefArray<WeaponType> &leaving) {
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MagazineSlot &slot = state.GetSlot(i);
    if (slot._magazine.GetRef() == magazine && leaving.Find(slot._weapon.GetRef()) >= 0) return true;
  }
  return false;
}

// Some slot of the state holds the magazine.
bool ExchangeIsInSlot(const WeaponsState &state, const Magazine *magazine) {
  for (int i = 0; i < state.CountSlots(); ++i)
    if (state.GetSlot(i)._magazine.GetRef() == magazine) return true;
  return false;
}

// Hands an item the man cannot keep back to the giver: directly when the
// giver is simulated here, else through its owner.
void ExchangeGiveBack(EntityAI *giver, const WeaponType *weapon) {
  if (giver->IsLocal()) giver->AddBodyWeapon(weapon);
  else NetworkManager::GetInstance().ReturnWeapon(giver, weapon);
}
void ExchangeGiveBack(EntityAI *giver, Magazine *magazine) {
  if (giver->IsLocal()) giver->AddBodyMagazine(magazine);
  else NetworkManager::GetInstance().ReturnMagazine(giver, magazine);
}

} // namespace

int Man::MagazineRoomFor(const RefArray<WeaponType> &conflicts) const {
  const WeaponsState &state = GetWeaponsState();
  AutoArray<const WeaponType *> kept;
  for (const Ref<WeaponType> &weapon : state.GetWeapons())
    if (weapon && conflicts.Find(weapon.GetRef()) < 0) kept.Add(weapon.GetRef());
  int used = 0;
  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (!type) continue;
    // A magazine loaded in a leaving weapon leaves with it.
    if (ExchangeLeavesWith(state, magazine.GetRef(), conflicts)) continue;
    if (ExchangeUsableBy(kept, type)) used += type->GetMagazineType();
  }
  const EntityAIType *type = GetAIType();
  const int slots = type ? type->GetWeaponSlots() : 0;
  return std::max(0, (slots & ExchangeMagazineField) - (used & ExchangeMagazineField)) +
         std::max(0, (slots & ExchangeHandGunField) - (used & ExchangeHandGunField));
}

void Man::TakeWeapon(EntityAI *giver, const WeaponType *weapon) {
  if (!ExchangeIsLocal(*this, MES::TakeWeaponLocalLine)) return;
  if (!giver || !weapon) return;
  RefArray<WeaponType> conflicts;
  if (!CheckWeapon(weapon, conflicts)) return;
  const int room = MagazineRoomFor(conflicts);
  if (giver->IsLocal()) giver->GiveWeapon(this, weapon, room);
  else NetworkManager::GetInstance().AskWeapon(giver, this, weapon, room);
}

void Man::TakeMagazine(EntityAI *giver, const MagazineType *type) {
  if (!ExchangeIsLocal(*this, MES::TakeMagazineLocalLine)) return;
  if (!giver || !type) return;
  RefArray<Magazine> conflicts;
  if (!CheckMagazineType(type, conflicts)) return;
  if (giver->IsLocal()) giver->GiveMagazine(this, type);
  else NetworkManager::GetInstance().AskMagazine(giver, this, type);
}

void Man::ReceiveWeapon(EntityAI *giver, const WeaponType *weapon) {
  if (!ExchangeIsLocal(*this, MES::ReceiveWeaponLocalLine)) return;
  if (!giver || !weapon) return;
  // The weapon stays alive while the man's weapons change around it.
  Ref<WeaponType> held(const_cast<WeaponType *>(weapon));
  RefArray<WeaponType> conflicts;
  if (!CheckWeapon(weapon, conflicts)) FailedAssertion(MES::File, MES::ReceiveWeaponCheckLine, MES::WeaponCheck);

  WeaponsState &state = GetWeaponsState();
  // The magazines loaded in the leaving weapons go back first, each once
  // (a muzzle with several modes holds it in several slots).
  for (int i = 0; i < state.CountSlots(); ++i) {
    const MagazineSlot &slot = state.GetSlot(i);
    if (!slot._magazine || conflicts.Find(slot._weapon.GetRef()) < 0) continue;
    Ref<Magazine> magazine = slot._magazine;
    ExchangeGiveBack(giver, magazine.GetRef());
    RemoveMagazine(magazine);
  }
  for (const Ref<WeaponType> &leaving : conflicts) {
    if (!leaving) continue;
    ExchangeGiveBack(giver, leaving.GetRef());
    RemoveWeapon(leaving);
  }
  // Walked by index: a magazine handed back leaves the list and the next
  // one takes its place.
  for (int i = 0; i < state.GetMagazines().Size();) {
    Ref<Magazine> magazine = state.GetMagazines()[i];
    if (!magazine || IsMagazineUsable(magazine->GetType())) {
      ++i;
      continue;
    }
    ExchangeGiveBack(giver, magazine.GetRef());
    const int before = state.GetMagazines().Size();
    RemoveMagazine(magazine);
    // A removal that keeps the magazine must not stop the walk.
    if (state.GetMagazines().Size() >= before) ++i;
  }

  if (AddWeaponChecked(held, false, false, false) < 0) FailedAssertion(MES::File, MES::ReceiveWeaponAddLine, MES::WeaponAdd);
  TellUIWeaponsChanged();
  WeaponsChanged();
  UpdateWeaponsInDisplays();
}

void Man::ReceiveMagazine(EntityAI *giver, Magazine *magazine, bool load) {
  if (!ExchangeIsLocal(*this, MES::ReceiveMagazineLocalLine)) return;
  if (!giver || !magazine) return;
  Ref<Magazine> held(magazine);
  RefArray<Magazine> conflicts;
  if (CheckMagazine(magazine, conflicts)) {
    for (const Ref<Magazine> &leaving : conflicts) {
      if (!leaving) continue;
      ExchangeGiveBack(giver, leaving.GetRef());
      RemoveMagazine(leaving);
    }
    if (AddMagazineChecked(magazine, false, true) < 0) {
      FailedAssertion(MES::File, MES::ReceiveMagazineAddLine, MES::MagazineAdd);
    } else if (!ExchangeIsInSlot(GetWeaponsState(), magazine)) {
      // A magazine the man does not carry is never loaded, nor one the add
      // already loaded (it would feed two muzzles).
      WeaponsState &state = GetWeaponsState();
      for (int i = 0; i < state.CountSlots(); ++i) {
        const MagazineSlot &slot = state.GetSlot(i);
        if (slot._magazine || !slot._muzzle || !slot._muzzle->CanUse(magazine->GetType())) continue;
        if (!slot._muzzle->_autoReload && !load) continue;
        AttachMagazine(state, slot._muzzle, magazine);
        break;
      }
    }
  }
  UpdateWeaponsInDisplays();
}

// The map display's gear of the briefing: the weapons information built
// from the player's group, saved to and loaded from "weapons.cfg" with the
// pool, and handed to the soldiers; and the refresh of the open map and
// gear displays after a unit's weapons changed.
#include <memory>
#include <utility>

#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/World/world.hpp"

namespace {

int GDisplayWeaponsUpdates = 0;

constexpr int32_t WeaponsArchiveVersion = 2;
constexpr int BriefingDeadLifeState = 1;

int32_t BriefingNewMagazineId() { return GWorld ? GWorld->TakeNextMagazineID() : 0; }

// Whether a slot before the index holds the same object (an item that
// fills several slots).
template <class T> bool BriefingHeldBefore(const Ref<T> *slots, int index) {
  for (int j = 0; j < index; ++j)
    if (slots[j].GetRef() == slots[index].GetRef()) return true;
  return false;
}

// Gives every magazine object of the entry one new id; the slots that
// share an object keep sharing it.
void BriefingRenumberEntry(UnitWeaponsInfo &entry) {
  for (int i = 0; i < GearMagazineSlots; ++i) {
    Magazine *magazine = entry.magazines[i].GetRef();
    if (magazine && !BriefingHeldBefore(entry.magazines, i)) magazine->_id = BriefingNewMagazineId();
  }
}

// Whether the entry's soldier may be equipped from this machine: always in
// single player; else the player's own soldier, and when the player leads
// his group every soldier no player controls.
bool BriefingMayEquip(const AIBrain &unit, const Person &soldier) {
  if (GWorld->IsSinglePlayer()) return true;
  const Object *player = GWorld->GetRealPlayer();
  if (&soldier == player) return true;
  const Person *own = CastToPerson(const_cast<Object *>(player));
  const AIBrain *leader = own ? own->GetUnit() : nullptr;
  return leader && leader->IsGroupLeader() && !unit.IsAnyPlayer();
}

void BriefingEquip(const UnitWeaponsInfo &entry, Person &soldier) {
  // The entity's own removal: a soldier's would take his built-in weapons
  // back at once, before the entry's.
  soldier.EntityAIFull::RemoveAllWeapons(true);
  soldier.RemoveAllMagazines();
  for (int i = 0; i < GearMagazineSlots; ++i) {
    Magazine *magazine = entry.magazines[i].GetRef();
    if (magazine && !BriefingHeldBefore(entry.magazines, i)) soldier.AddMagazine(magazine);
  }
  // A weapon that fills two slots (primary and secondary) is carried once.
  for (int i = 0; i < GearWeaponSlots; ++i) {
    WeaponType *weapon = entry.weapons[i].GetRef();
    if (weapon && !BriefingHeldBefore(entry.weapons, i)) soldier.AddWeapon(weapon, nullptr);
  }
  soldier.AddDefaultWeapons();
  soldier.TellUIWeaponsChanged();
  soldier.AutoReloadAll(true);
  WeaponsState &weapons = soldier.GetWeaponsState();
  if (weapons.GetCurrentWeapon() < 0) weapons.SelectWeapon(&soldier, weapons.FirstWeapon(&soldier), true);
  if (!soldier.IsLocal()) NetworkManager::GetInstance().UpdateWeapons(&soldier);
}

} // namespace

void DisplayMap::BuildWeaponsInfo() {
  AIBrain *brain = GWorld ? GWorld->GetControllingBrain(GWorld->GetCameraOn()) : nullptr;
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  _weaponsInfo->GetEntries().Clear();
  for (int i = 0; i < group->NUnits(); ++i) {
    AIBrain *unit = group->GetUnit(i);
    if (unit && unit->GetLifeState() != BriefingDeadLifeState) _weaponsInfo->Add(UnitWeaponsInfo(unit));
  }
  if (_hasUnit) {
    _pool->Clear();
    if (WeaponPool::CampaignPoolEnabled()) WeaponPool::Load(*_pool);
    else _pool->Load(MissionConfig());
  }
  if (ControlsContainer *child = GetChild(); child && child->GetIDD() == GearIDD)
    if (auto *gear = dynamic_cast<Display *>(child)) gear->Refresh();
}

bool DisplayMap::SaveWeapons(const RString &path) {
  if (path.IsEmpty()) return false;
  ParamArchiveSave ar(WeaponsArchiveVersion, _pool.GetRef());
  if (_weaponsInfo->Transfer(ar) != LSOK) return false;
  // The binary file is written under a temporary name and renamed over the
  // old one, which a failed write leaves whole.
  return ar.Save(path.Data(), true);
}

bool LoadWeaponsFile(const RString &path, std::unique_ptr<WeaponsInfo> &loaded, Ref<FixedItemsPool> &loadedPool) {
  if (path.IsEmpty()) return false;
  // The file is outside data: it is read into new objects, which replace
  // the caller's only when both passes succeed.
  auto info = std::make_unique<WeaponsInfo>();
  Ref<FixedItemsPool> pool = new FixedItemsPool;
  ParamArchiveLoad ar(pool.GetRef());
  if (!ar.Load(path.Data(), true) && !ar.Load(path.Data(), false)) return false;
  for (const int32_t pass : {1, 2}) {
    ar.SetPass(pass);
    if (info->Transfer(ar) != LSOK) return false;
  }
  // A save gives every slot a magazine of its own: the slots of one entry
  // that held one magazine share one object again, and each object gets a
  // new id. Pool entries are magazines of their own and are never joined.
  for (UnitWeaponsInfo &entry : info->GetEntries()) {
    entry.JoinSavedMagazines();
    BriefingRenumberEntry(entry);
  }
  for (const Ref<Magazine> &magazine : pool->GetMagazines())
    if (magazine) magazine->_id = BriefingNewMagazineId();
  loaded = std::move(info);
  loadedPool = pool;
  return true;
}

void ApplyWeaponsEntries(WeaponsInfo &info) {
  if (GWorld)
    for (const UnitWeaponsInfo &entry : info.GetEntries()) {
      const AIBrain *unit = entry.unit.GetLink();
      Person *soldier = entry.GetPerson();
      if (unit && soldier && BriefingMayEquip(*unit, *soldier)) BriefingEquip(entry, *soldier);
    }
  info.GetEntries().Clear();
}

bool DisplayMap::LoadWeapons(const RString &path) { return LoadWeaponsFile(path, _weaponsInfo, _pool); }

void DisplayMap::ApplyWeaponsInfo() { ApplyWeaponsEntries(*_weaponsInfo); }

void UpdateWeaponsInDisplays() {
  ++GDisplayWeaponsUpdates;
  if (!GWorld) return;
  if (auto *map = dynamic_cast<DisplayMap *>(GWorld->GetMainMapDisplay())) map->BuildWeaponsInfo();
  if (auto *gear = dynamic_cast<DisplayGear *>(GWorld->_dialog.GetRef())) gear->Refresh();
}

int GetWeaponsDisplayUpdates() { return GDisplayWeaponsUpdates; }

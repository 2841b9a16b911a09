#include "lib/Mission/weaponPool.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {

WeaponPoolRecord *GCurrentRecord = nullptr;

bool PoolSwitchOn(const ParamFile &config, const char *name) {
  ParamEntryPtr entry = config.FindEntry(name);
  return entry && entry->GetInt() != 0;
}

const char *PoolMissionName() {
  const WeaponPoolRecord *record = GCurrentRecord;
  return record && record->mission.Data() ? record->mission.Data() : "<none>";
}

// One more item of the name: the entry of that name counts it, or a new
// entry is appended.
void PoolCount(AutoArray<WeaponPoolEntry> &entries, const RString &name) {
  for (WeaponPoolEntry &entry : entries)
    if (stricmp(entry.name.Data() ? entry.name.Data() : "", name.Data() ? name.Data() : "") == 0) {
      ++entry.count;
      return;
    }
  entries.Add(WeaponPoolEntry{name, 1});
}

} // namespace

bool WeaponPool::MarkWeaponsEnabled() { return PoolSwitchOn(MissionConfig(), "markWeapons"); }

bool WeaponPool::PoolEnabled() { return PoolSwitchOn(MissionConfig(), "weaponPool"); }

bool WeaponPool::CampaignPoolEnabled() { return PoolSwitchOn(CampaignConfig(), "weaponPool"); }

WeaponPoolRecord *WeaponPool::GetCurrentRecord() { return GCurrentRecord; }

void WeaponPool::SetCurrentRecord(WeaponPoolRecord *record) { GCurrentRecord = record; }

void WeaponPool::Load(FixedItemsPool &pool) {
  LogReportLine("Campaign: Loading weapon pool of mission %s", PoolMissionName());
  const WeaponPoolRecord *record = GCurrentRecord;
  if (!record) return;
  for (const WeaponPoolEntry &entry : record->weapons) {
    Ref<WeaponType> weapon = WeaponTypes().New(entry.name.Data());
    if (!weapon) continue;
    for (int i = 0; i < entry.count; ++i) pool.GetWeapons().Add(weapon);
  }
  for (const WeaponPoolEntry &entry : record->magazines) {
    Ref<MagazineType> type = MagazineTypes().New(entry.name.Data());
    if (!type) continue;
    for (int i = 0; i < entry.count; ++i) {
      Ref<Magazine> magazine = new Magazine(type);
      magazine->SetAmmo(type->GetMaxAmmo());
      pool.GetMagazines().Add(magazine);
    }
  }
}

void WeaponPool::Fill(FixedItemsPool &pool) {
  LogReportLine("Campaign: Saving weapon pool of mission %s", PoolMissionName());
  WeaponPoolRecord *record = GCurrentRecord;
  if (!record) return;
  record->weapons.Clear();
  for (const Ref<WeaponType> &weapon : pool.GetWeapons())
    if (weapon) PoolCount(record->weapons, weapon->GetName());
  record->magazines.Clear();
  for (const Ref<Magazine> &magazine : pool.GetMagazines())
    if (magazine && magazine->GetType()) PoolCount(record->magazines, magazine->GetType()->GetName());
}

/*
 * Converts between the named counts kept in the campaign's last mission record and the real
 * weapons and magazines of the gear pool. Entities marked during play are held as links in that
 * record; CollectWeapons turns what the surviving ones carry into counts, Load turns counts into
 * objects, and Fill rebuilds the counts from the objects. Additions to the counts go through
 * AddItem, which keeps one entry for a name whatever its case.
 */
#include "lib/Mission/weaponPool.hpp"

#include <algorithm>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {

// A missing entry means off, and any number but 0 means on.
bool PoolSwitchOn(const ParamFile &config, const char *name) {
  ParamEntryPtr entry = config.FindEntry(name);
  return entry && entry->GetInt() != 0;
}

// Both stricmp and a %s format need a real string, so a name without data becomes empty text.
const char *PoolNameText(const RString &name) { return name.Data() ? name.Data() : ""; }

const char *PoolMissionName(const MissionHistory *mission) {
  return mission && mission->missionName.Data() ? mission->missionName.Data() : "<none>";
}

// One collected item of the name, logged with the line's format.
void PoolCollect(AutoArray<WeaponPoolEntry> &list, const RString &name, const char *format) {
  // The 1 in the log line is the item just added, not the new total. The format must take a string
  // and then an integer.
  WeaponPool::AddItem(list, name, 1);
  LogDebugLine(format, PoolNameText(name), 1);
}

} // namespace

LSError WeaponPoolEntry::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("name", name, 1));
  PAR_CHECK(ar.Serialize("count", count, 1));
  return LSOK;
}

MissionHistory *WeaponPool::GetPool() { return CurrentCampaignHistory().GetLastMission(); }

void WeaponPool::AddItem(AutoArray<WeaponPoolEntry> &list, const RString &name, int32_t n) {
  for (int i = 0; i < list.Size(); ++i) {
    if (stricmp(PoolNameText(list[i].name), PoolNameText(name)) != 0) continue;
    // Added in 64 bits so that the sum cannot overflow: 2147483647 + 1 is clamped back to
    // 2147483647.
    const int64_t sum = int64_t(list[i].count) + n;
    list[i].count = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    // A count of 2 with n = -3 gives -1, and the entry goes. Deleting inside the loop is sound
    // because the function returns at once.
    if (list[i].count < 1) list.Delete(i);
    return;
  }
  // Taking away a name that is not listed leaves no negative entry behind.
  if (n > 0) list.Add(WeaponPoolEntry{name, n});
}

int32_t WeaponPool::Count(const AutoArray<WeaponPoolEntry> &list, const RString &name) {
  for (const WeaponPoolEntry &entry : list)
    if (stricmp(PoolNameText(entry.name), PoolNameText(name)) == 0) return entry.count;
  return 0;
}

bool WeaponPool::IsMarkedForCollection(const EntityAI *entity) {
  const MissionHistory *pool = GetPool();
  if (!pool) return true;
  for (const SoftLink<EntityAI> &link : pool->markedEntities)
    if (link.GetLink() == entity) return true;
  return false;
}

void WeaponPool::MarkForCollection(EntityAI *entity) {
  MissionHistory *pool = GetPool();
  if (!pool) return;
  // An entity listed twice would have its weapons and magazines counted twice by CollectWeapons.
  for (const SoftLink<EntityAI> &link : pool->markedEntities)
    if (link.GetLink() == entity) return;
  pool->markedEntities.Add(SoftLink<EntityAI>(entity));
}

void WeaponPool::CollectWeapons(const RString &campaign, const RString &battle, const RString &mission) {
  CampaignHistory &history = CurrentCampaignHistory();
  // The test for an empty campaign is needed because two empty names would otherwise compare as
  // equal.
  if (campaign.IsEmpty() || stricmp(PoolNameText(campaign), PoolNameText(history.campaignName)) != 0) return;
  // Without battles the index below would be -1.
  if (history.battles.Size() == 0) return;
  const BattleHistory &last = history.battles[history.battles.Size() - 1];
  if (stricmp(PoolNameText(battle), PoolNameText(last.battleName)) != 0) return;
  MissionHistory *pool = history.GetLastMission();
  if (!pool || stricmp(PoolNameText(mission), PoolNameText(pool->missionName)) != 0) return;
  // Set even when nothing is marked, since it records the end of the mission and not the
  // collecting.
  pool->completed = true;
  LogDebugLine("Weapon pool - collected weapons");
  for (const SoftLink<EntityAI> &link : pool->markedEntities) {
    // The cast gives null both for a link whose entity is gone and for an entity that is not an
    // EntityAIFull, so one test covers the two.
    const EntityAIFull *entity = dynamic_cast<const EntityAIFull *>(link.GetLink());
    if (!entity) continue;
    const WeaponsState &weapons = entity->GetWeaponsState();
    for (const Ref<WeaponType> &weapon : weapons.GetWeapons())
      if (weapon) PoolCollect(pool->weapons, weapon->GetName(), " - weapon %s : %d");
    // Only the type name is kept, not the rounds: a magazine with 3 of 30 left counts as 1 and
    // comes back from Load with 30.
    for (const Ref<Magazine> &magazine : weapons.GetMagazines())
      if (magazine && magazine->GetType() && magazine->GetAmmo() > 0)
        PoolCollect(pool->magazines, magazine->GetType()->GetName(), " - magazine %s : %d");
  }
}

bool WeaponPool::MarkWeaponsEnabled() {
  // The mission's own "weaponPool" entry, which PoolEnabled reads, plays no part here.
  return PoolSwitchOn(CampaignConfig(), "weaponPool") && PoolSwitchOn(MissionConfig(), "markWeapons");
}

bool WeaponPool::PoolEnabled() { return PoolSwitchOn(MissionConfig(), "weaponPool"); }

bool WeaponPool::CampaignPoolEnabled() { return PoolSwitchOn(CampaignConfig(), "weaponPool"); }

// Adds to whatever the gear pool already holds; a caller wanting only the kept items must pass an
// empty one.
void WeaponPool::Load(const MissionHistory *mission, FixedItemsPool &pool) {
  LogDebugLine("Campaign: Loading weapon pool of mission %s", PoolMissionName(mission));
  if (!mission) return;
  for (const WeaponPoolEntry &entry : mission->weapons) {
    Ref<WeaponType> weapon = WeaponTypes().NewConfigured(entry.name.Data());
    if (!weapon) continue;
    // The same type object is added again for each piece, as a weapon has no state of its own
    // here.
    for (int i = 0; i < entry.count; ++i) pool.GetWeapons().Add(weapon);
  }
  for (const WeaponPoolEntry &entry : mission->magazines) {
    Ref<MagazineType> type = MagazineTypes().NewConfigured(entry.name.Data());
    if (!type) continue;
    for (int i = 0; i < entry.count; ++i) {
      // Each magazine needs its own object because it carries its own rounds and reload state.
      Ref<Magazine> magazine = new Magazine(type);
      magazine->SetAmmo(type->GetMaxAmmo());
      SetMagazineAtRest(*magazine);
      pool.GetMagazines().Add(magazine);
    }
  }
}

void WeaponPool::Load(FixedItemsPool &pool) { Load(GetPool(), pool); }

void WeaponPool::Fill(FixedItemsPool &pool) {
  MissionHistory *mission = GetPool();
  LogDebugLine("Campaign: Saving weapon pool of mission %s", PoolMissionName(mission));
  if (!mission) return;
  // AddItem adds to existing counts, so without clearing, the items that Load took from these
  // lists would be counted twice.
  mission->weapons.Clear();
  for (const Ref<WeaponType> &weapon : pool.GetWeapons())
    if (weapon) AddItem(mission->weapons, weapon->GetName(), 1);
  mission->magazines.Clear();
  // Rounds are not looked at, so unlike in CollectWeapons an empty magazine counts too.
  for (const Ref<Magazine> &magazine : pool.GetMagazines())
    if (magazine && magazine->GetType()) AddItem(mission->magazines, magazine->GetType()->GetName(), 1);
}

/*
 * Collects the classes whose keys DestructionEffects::Init later reads, skipping plain values, and
 * tells a missing class (false) from one without entries (true).
 */
#include "lib/Entities/destructionEffectsConfig.hpp"

#include "lib/Engine/paramFileExt.hpp"

bool LoadDestructionEffects(const ParamEntry &owner, AutoArray<DestructionEffectRecord> &out) {
  out.Clear();
  ParamEntryPtr effects = owner.FindEntry("DestructionEffects");
  if (!effects || !effects->IsClass()) return false;
  AutoArray<ParamEntryPtr> entries;
  CollectEntriesWithBases(*effects, entries);
  for (const ParamEntryPtr &entry : entries)
    if (entry->IsClass()) out.Add(DestructionEffectRecord{entry});
  return true;
}

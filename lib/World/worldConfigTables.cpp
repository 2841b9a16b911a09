// The marked-target table and the target report settings the world reads
// from the global configuration.
#include "lib/World/worldConfigTables.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/world.hpp"

void ReportTargetsSettings::SetDefaults() {
  changeFactors.Clear();
  for (float factor : DefaultFactors) changeFactors.Add(factor);
  emptyGroupCost = DefaultEmptyGroupCost;
}

ReportTargetsSettings &GReportTargetsSettings() {
  static ReportTargetsSettings settings;
  return settings;
}

namespace {
// A number member of a class; 0 when it is missing or a class.
float MemberFloat(const ParamEntry &cls, const char *name, float def = 0.0f) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() && !member->IsArray() ? member->GetFloat() : def;
}
} // namespace

void World::LoadMarkedTargets(const ParamEntryPtr &table) {
  _markedTargets.Clear();
  if (!table || !table->IsClass()) return;
  for (int i = 0; i < table->GetEntryCount(); ++i) {
    ParamEntryPtr cls = table->GetEntry(i);
    if (!cls || !cls->IsClass()) continue;
    MarkedTargetInfo info;
    if (ParamEntryPtr type = cls->FindEntry("type"); type && !type->IsClass() && !type->IsArray())
      info.typeName = type->GetValue();
    info.importance = MemberFloat(*cls, "importance");
    info.battleRadius = MemberFloat(*cls, "battleRadius");
    info.farRadius = MemberFloat(*cls, "farRadius");
    info.transportSoldiers = MemberFloat(*cls, "transportSoldiers") != 0.0f;
    _markedTargets.Add(info);
  }
  // Ascending importance: the last match is the most important one.
  std::stable_sort(_markedTargets.Data(), _markedTargets.Data() + _markedTargets.Size(),
                   [](const MarkedTargetInfo &a, const MarkedTargetInfo &b) { return a.importance < b.importance; });
}

void World::LoadMarkedTargets() { LoadMarkedTargets(Pars().FindEntry("CfgMarkedTargets")); }

int World::FindMarkedTarget(const EntityType *type) const {
  if (!type) return -1;
  for (int i = _markedTargets.Size() - 1; i >= 0; --i)
    if (!_markedTargets[i].typeName.IsEmpty() && type->IsKindOf(_markedTargets[i].typeName.Data())) return i;
  return -1;
}

float World::GetMarkedTargetImportance(const EntityType *type) const {
  const int index = FindMarkedTarget(type);
  return index >= 0 ? _markedTargets[index].importance : 1.0f;
}

float World::GetMarkedTargetBattleRadius(const EntityType *type) const {
  const int index = FindMarkedTarget(type);
  return index >= 0 ? _markedTargets[index].battleRadius : 1.0f;
}

void World::LoadReportTargetsSettings(const ParamEntry &root) {
  ReportTargetsSettings &settings = GReportTargetsSettings();
  settings.SetDefaults();
  // An empty array would leave no factor to clamp a report step to: it
  // takes the defaults, as a missing one does.
  if (ParamEntryPtr factors = root.FindEntry("ReportTargetsChangeFactors");
      factors && factors->IsArray() && factors->GetSize() > 0) {
    settings.changeFactors.Clear();
    for (int i = 0; i < factors->GetSize(); ++i) settings.changeFactors.Add((*factors)[i].GetFloat());
  }
  settings.emptyGroupCost = MemberFloat(root, "ReportTargetsEmptyGroupCost", ReportTargetsSettings::DefaultEmptyGroupCost);
}

void World::LoadReportTargetsSettings() { LoadReportTargetsSettings(Pars()); }

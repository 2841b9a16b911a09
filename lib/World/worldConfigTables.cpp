// The tables the world reads once: the type references and the preloaded
// types, the marked-target table, the target report settings, and the map
// information of the world class.
#include "lib/World/worldConfigTables.hpp"

#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

// Clearing first makes a repeated call safe from doubling the list: it always ends with the five
// factors, 3.0 down to 1.3. Both the constructor and LoadReportTargetsSettings rely on this.
void ReportTargetsSettings::SetDefaults() {
  changeFactors.Clear();
  for (float factor : DefaultFactors) changeFactors.Add(factor);
  emptyGroupCost = DefaultEmptyGroupCost;
}

// The one instance is handed out by reference, so a later LoadReportTargetsSettings changes what
// every holder of the reference reads.
ReportTargetsSettings &GReportTargetsSettings() {
  static ReportTargetsSettings settings;
  return settings;
}

namespace {
// A number member of a class; 0 when it is missing or a class.
float MemberFloat(const ParamEntry &cls, const char *name, float def = 0.0f) {
  ParamEntryPtr member = cls.FindEntry(name);
  // An array falls back to def just as a missing member or a class does, so GetFloat is asked of
  // plain values only.
  return member && !member->IsClass() && !member->IsArray() ? member->GetFloat() : def;
}
// A text member of a class; empty when it is missing or no value.
RString MemberText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() && !member->IsArray() ? member->GetValue() : RString();
}
// The source line of the failed check of a zoom beyond every grid format.
constexpr int GridInfoLine = 4210;
constexpr float DegreesToRadians = 0.017453292f;
} // namespace

// A name's position is its index in _typeRefs: InitTypes fills the slots in this order and
// GetTypeRef reads them by TypeRef value. Names and enumerators must therefore be moved or added
// together.
const char *const World::TypeRefNames[World::NTypeRefs] = {
    "Static", "Building", "Strategic", "NonStrategic", "Target", "AllVehicles", "Air",      "Plane",           "Ship",
    "BigShip", "APC",     "Tank",      "Car",          "Man",    "HeliH",       "PaperCar", "FireSectorTarget"};

EntityAIType *World::GetTypeRef(TypeRef which) const { return _typeRefs[which]; }

// The types come first because RebindRoots runs there, and LoadMarkedTargets then looks its type
// names up in the same bank.
void World::InitConfig() {
  InitTypes();
  if (Progress *progress = CurrentProgress()) progress->Refresh();
  LoadMarkedTargets();
  LoadReportTargetsSettings();
}

void World::InitTypes() {
  VehicleTypeBank &bank = VehicleTypes();
  bank.RebindRoots();
  for (int i = 0; i < NTypeRefs; ++i) {
    Ref<EntityType> type = bank.New(TypeRefNames[i]);
    // The cast gives null both for a name without a type and for a type of another class. Either
    // case is logged and leaves the slot null while the loop goes on, so users of GetTypeRef can
    // meet a null.
    auto *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
    if (!aiType) LogErrorLine("Type %s is not EntityAIType", TypeRefNames[i]);
    _typeRefs[i] = aiType;
  }
  // The world's own users of some of them.
  SetStaticType(_typeRefs[TypeStatic]);
  SetAllVehiclesType(_typeRefs[TypeAllVehicles]);
  SetPilotsType(_typeRefs[TypeAir]);
  static const char *const internalNames[NInternalTypeRefs] = {"#mark", "#smoke", "#animator"};
  for (int i = 0; i < NInternalTypeRefs; ++i) _internalTypes[i] = bank.New(internalNames[i]);

  _preloadedTypes.Clear();
  ParamEntryPtr preload = Pars().FindEntry("PreloadVehicles");
  if (!preload || !preload->IsClass()) {
    _preloadedTypes.Realloc(_preloadedTypes.Size());
    return;
  }
  // The entry count is only an upper bound, since plain values and unknown types are skipped
  // below. With 10 entries of which 3 are skipped, room is made for 10 and the last Realloc brings
  // it to 7.
  _preloadedTypes.Realloc(preload->GetEntryCount());
  for (int i = 0; i < preload->GetEntryCount(); ++i) {
    ParamEntryPtr cls = preload->GetEntry(i);
    if (!cls || !cls->IsClass()) continue;
    Ref<EntityType> type = bank.New(cls->GetName().Data());
    if (!type) continue;
    PreloadedType entry;
    entry.type = type;
    // The value is cut to a whole number, so 0.9 counts as 0 and loads no model. Such an entry is
    // still added to the list.
    entry.loadStyle = int(MemberFloat(*cls, "loadStyle"));
    // The model is loaded on its first reference and stays loaded.
    if (entry.loadStyle > 0) type->ShapeAddRef();
    _preloadedTypes.Add(entry);
  }
  _preloadedTypes.Realloc(_preloadedTypes.Size());
}

// The old table is dropped before the new one is checked, so a null or non-class table leaves it
// empty and every lookup then finds nothing.
void World::LoadMarkedTargets(const ParamEntryPtr &table) {
  _markedTargets.Clear();
  if (!table || !table->IsClass()) return;
  for (int i = 0; i < table->GetEntryCount(); ++i) {
    ParamEntryPtr cls = table->GetEntry(i);
    if (!cls || !cls->IsClass()) continue;
    MarkedTargetInfo info;
    info.cls = cls;
    info.typeName = MemberText(*cls, "type");
    // A name that is no type could match nothing; it is left out.
    info.type = VehicleTypes().New(info.typeName.Data());
    if (!info.type) continue;
    // A missing number becomes 0 here, unlike the 1 the getters give for a type without any entry.
    // An entry lacking its importance thus sorts below those with a positive one.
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

// Walks backwards through the ascending table, so the first match has the highest importance. The
// sort is stable, so among equals the later class of the table wins: if importances 1, 3, 3 all
// match, index 2 is returned. An index holds only until the next load.
int World::FindMarkedTarget(const EntityType *type) const {
  if (!type) return -1;
  for (int i = _markedTargets.Size() - 1; i >= 0; --i)
    if (type->IsKindOf(_markedTargets[i].type)) return i;
  return -1;
}

// An unmarked type weighs 1, so a marked one with importance 0.5 counts for less than an unmarked
// one.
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
  // Starting from the defaults keeps factors of an earlier load from surviving when the new root
  // has none.
  settings.SetDefaults();
  // An empty array would leave no factor to clamp a report step to: it
  // takes the defaults, as a missing one does.
  if (ParamEntryPtr factors = root.FindEntry("ReportTargetsChangeFactors");
      factors && factors->IsArray() && factors->GetSize() > 0) {
    // The defaults are removed so that the configured factors replace them instead of following
    // them. The size test above ensures at least one is added.
    settings.changeFactors.Clear();
    for (int i = 0; i < factors->GetSize(); ++i) settings.changeFactors.Add((*factors)[i].GetFloat());
  }
  settings.emptyGroupCost = MemberFloat(root, "ReportTargetsEmptyGroupCost", ReportTargetsSettings::DefaultEmptyGroupCost);
}

void World::LoadReportTargetsSettings() { LoadReportTargetsSettings(Pars()); }

// Angles are configured in degrees and kept in radians: the default latitude of -40 becomes about
// -0.698 and the default longitude of 15 about 0.262.
void World::LoadMapInfo(const ParamEntry &worldClass) {
  _latitude = MemberFloat(worldClass, "latitude", -40.0f) * DegreesToRadians;
  _longitude = MemberFloat(worldClass, "longitude", 15.0f) * DegreesToRadians;

  _gridInfos.Clear();
  ParamEntryPtr grid = worldClass.FindEntry("Grid");
  if (grid && grid->IsClass()) {
    _gridOffsetX = MemberFloat(*grid, "offsetX");
    _gridOffsetY = MemberFloat(*grid, "offsetY");
    for (int i = 0; i < grid->GetEntryCount(); ++i) {
      ParamEntryPtr cls = grid->GetEntry(i);
      // The offsets read above are entries of this same class, so plain values are passed over and
      // only subclasses become formats.
      if (!cls || !cls->IsClass()) continue;
      GridInfo info;
      info.zoomMax = MemberFloat(*cls, "zoomMax");
      info.format = MemberText(*cls, "format");
      info.formatX = MemberText(*cls, "formatX");
      info.formatY = MemberText(*cls, "formatY");
      info.stepX = MemberFloat(*cls, "stepX");
      info.stepY = MemberFloat(*cls, "stepY");
      info.invStepX = info.stepX != 0 ? 1.0f / info.stepX : 0.0f;
      info.invStepY = info.stepY != 0 ? 1.0f / info.stepY : 0.0f;
      _gridInfos.Add(info);
    }
  }
  _gridInfos.Realloc(_gridInfos.Size());

  if (ParamEntryPtr lighting = worldClass.FindEntry("Lighting"); lighting && lighting->IsClass())
    LoadLighting(*lighting);
}

// Without a scene or its main light the lighting is silently skipped, so both must exist before
// LoadMapInfo is called.
void World::LoadLighting(const ParamEntry &lighting) {
  auto *scene = dynamic_cast<Scene *>(GScene);
  if (LightSun *sun = scene ? scene->MainLight() : nullptr) sun->Load(lighting);
}

const GridInfo *World::GetGridInfo(float zoom) const {
  for (const GridInfo &info : _gridInfos)
    if (info.zoomMax >= zoom) return &info;
  // Reached when zoom exceeds every limit or no format was loaded; callers must be ready for the
  // null.
  FailedCheck(WorldSource::File, GridInfoLine, "Grid info");
  return nullptr;
}

// The main map control: construction from its resource class, the camera
// centring, the saved reports and commands and the AI's entry points.
#include "lib/Ui/staticMapMain.hpp"

#include <cmath>
#include <limits>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// Rows pair each command state with its saved name. The row with -1 and an empty name marks the
// end, so new states go before it.
const EnumNameEntry MapCommandStateNames[] = {
    {CSSent, "SENT"}, {CSReceived, "RECEIVED"}, {CSSucceed, "SUCCEED"}, {CSFailed, "FAILED"}, {-1, ""},
};

// Gives the position as a whole hundredth of the world's side, rounded down. With a side of 12800,
// coordinate 2560 gives 20 and coordinate -1 gives -1. The result is not limited to the map: a
// point on the far edge gives 100.
int32_t MapCellIndex(float coordinate, float worldSize) {
  // The negated test also catches a NaN size, which a plain "<= 0" would let through to the
  // division.
  if (!(worldSize > 0)) return 0;
  const double q = 100.0 * double(coordinate) / double(worldSize);
  // NaN has to leave here: fmax would drop it in favour of the lower bound and report the lowest
  // cell instead of 0.
  if (std::isnan(q)) return 0;
  constexpr double low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
  // Limiting comes before the cast because converting a double outside the int32_t range is
  // undefined.
  return int32_t(std::floor(std::fmin(std::fmax(q, low), high)));
}

float MapHoursOfDay(float dayFraction) {
  // fmod keeps the sign of its input, so a negative fraction needs a day added: -0.25 becomes
  // 0.75, which is 18 hours, the same as 1.75 gives.
  float day = std::fmod(dayFraction, 1.0f);
  if (day < 0) day += 1.0f;
  return day * 24.0f;
}

// ---- the saved records ----

namespace {
// The time of a report and its cell: "time", "x", "z".
LSError MainMapReportTimeAndCell(ParamArchive &ar, float &time, int32_t &x, int32_t &z) {
  PAR_CHECK_AS(ar.Serialize("time", time, 1), "ar.Serialize(\"time\", time, 1)");
  PAR_CHECK_AS(ar.Serialize("x", x, 1), "ar.Serialize(\"x\", x, 1)");
  PAR_CHECK_AS(ar.Serialize("z", z, 1), "ar.Serialize(\"z\", z, 1)");
  return LSOK;
}
} // namespace

// The unit is stored as a reference, not as an object of its own; the time and cell follow through
// the helper shared with the enemy reports.
LSError MapUnitInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("Unit", unit, 1), "ar.SerializeRef(\"Unit\", unit, 1)");
  return MainMapReportTimeAndCell(ar, time, x, z);
}

LSError MapEnemyInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("Target", id, 1), "ar.SerializeRef(\"Target\", id, 1)");
  // The type by its name: the bank gives it again in the first pass.
  RString typeName = type ? type->GetName() : RString();
  PAR_CHECK_AS(ar.Serialize("type", typeName, 1), "::Serialize(ar, \"type\", type, 1)");
  // An empty name gives a null type, so a report without a type loads back without one. Saving and
  // the other loading passes leave the type as it is.
  if (ar.IsLoading() && ar.GetPass() == 1)
    type = typeName.GetLength() > 0 ? VehicleTypes().New(typeName.Data()) : Ref<EntityType>();
  return MainMapReportTimeAndCell(ar, time, x, z);
}

LSError MapCommandInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("Group", grp, 1), "ar.SerializeRef(\"Group\", grp, 1)");
  PAR_CHECK_AS(ar.Serialize("id", id, 1), "ar.Serialize(\"id\", id, 1)");
  // The range test that follows relies on CSSent and CSFailed being the lowest and highest states.
  // It also runs when saving.
  PAR_CHECK_AS(ar.SerializeEnumOf("state", state, 1), "ar.SerializeEnum(\"state\", state, 1)");
  // A name in no row loads as no state: the command counts as sent.
  if (state < CSSent || state > CSFailed) state = CSSent;
  PAR_CHECK_AS(ar.SerializeRef("Subgroup", subgrp, 1), "ar.SerializeRef(\"Subgroup\", subgrp, 1)");
  PAR_CHECK_AS(::Serialize(ar, "position", position, 1), "::Serialize(ar, \"position\", position, 1)");
  return LSOK;
}

LSError MainMapInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("Commands", commands, 1), "ar.Serialize(\"Commands\", commands, 1)");
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("UnitInfo", unitInfo, 1), "ar.Serialize(\"UnitInfo\", unitInfo, 1)");
  PAR_CHECK_AS(ar.SerializeArrayOfClasses("EnemyInfo", enemyInfo, 1), "ar.Serialize(\"EnemyInfo\", enemyInfo, 1)");
  return LSOK;
}

// ---- resources ----

namespace {

// The picture of a data name: the default extension added and loaded
// through the texture bank; none for an empty name.
Ref<Texture> MainMapTexture(const RString &name) {
  // The empty test is made on the normalized name, so the bank is never asked for a picture
  // without a name.
  const RString normalized = NormalizeTextureName(name);
  return normalized.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(normalized.Data());
}

// These three readers accept a null entry or one of the wrong kind: text becomes empty, a number
// becomes 0 and a colour takes the caller's fallback.
RString MainMapText(const ParamEntryPtr &entry) { return entry && !entry->IsClass() ? entry->GetValue() : RString(); }
float MainMapFloat(const ParamEntryPtr &entry) { return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : 0; }
PackedColor MainMapColor(const ParamEntryPtr &entry, PackedColor fallback) {
  PackedColor color = fallback;
  if (entry && entry->IsArray()) (void)TryGetPackedColor(color, *entry);
  return color;
}

} // namespace

void MapSymbolInfo::Load(const ParamEntry &cls) {
  icon = MainMapTexture(MainMapText(cls >> "icon"));
  color = MainMapColor(cls >> "color", PackedColor(0xFFFFFFFFu));
  size = MainMapFloat(cls >> "size");
  coefMin = MainMapFloat(cls >> "coefMin");
  coefMax = MainMapFloat(cls >> "coefMax");
  importance = MainMapFloat(cls >> "importance");
}

// ---- the control ----

CStaticMapMain::CStaticMapMain(int32_t idc) : CStaticMap(CTMapMain, idc, ScaleMin, ScaleMax, ScaleDefault) {}

CStaticMapMain::CStaticMapMain(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CStaticMap(parent, idc, cls, ScaleMin, ScaleMax, ScaleDefault, CTMapMain) {
  // The three symbol entries are dereferenced, so the resource class must hold them; single values
  // inside them may be absent.
  _iconCommand.Load(*(cls >> "Command"));
  _iconTask.Load(*(cls >> "Task"));
  _iconCustomMark.Load(*(cls >> "CustomMark"));
  ParamEntryPtr active = cls >> "ActiveMarker";
  // The member's present value is passed as the fallback, so a resource without a colour array
  // keeps it, while a missing size sets 0.
  _activeMarkerColor = MainMapColor(active >> "color", _activeMarkerColor);
  _activeMarkerSize = MainMapFloat(active >> "size");

  ParamEntryPtr icons = Pars() >> "cfgGroupIcons";
  ParamEntryPtr selected = icons >> "hc_selected", selectable = icons >> "hc_selectable";
  ParamEntryPtr waypoint = icons >> "waypoint";
  _iconHCSelected = MainMapTexture(MainMapText(selected >> "icon"));
  _iconHCSelectable = MainMapTexture(MainMapText(selectable >> "icon"));
  _iconHCWaypoint = MainMapTexture(MainMapText(waypoint >> "icon"));
  // The cast drops the fraction: a size of 32.9 becomes 32.
  _sizeHCSelected = int32_t(MainMapFloat(selected >> "size"));
  _sizeHCSelectable = int32_t(MainMapFloat(selectable >> "size"));
  _sizeHCWaypoint = int32_t(MainMapFloat(waypoint >> "size"));

  _cursorMission = MainMapTexture(MainMapText(Pars() >> "CfgInGameUI" >> "Cursor" >> "mission"));
}

CStaticMapMain::~CStaticMapMain() {
  _mapInfo.Clear();
  _iconHCSelected = nullptr;
  _iconHCSelectable = nullptr;
  _iconHCWaypoint = nullptr;
  _cursorMission = nullptr;
  _iconCommand.icon = nullptr;
  _iconTask.icon = nullptr;
  _iconCustomMark.icon = nullptr;
}

void CStaticMapMain::Draw(UIViewport *viewport, float alpha) {
  // Centring comes before the base class draws, so this frame already shows the new position. The
  // flag is not cleared here, and while it stays set each draw centres again.
  if (_centerOnCamera) Center(false);
  CStaticMap::Draw(viewport, alpha);
}

// Picks the first position available: the brain the camera is on if it has a vehicle, then the
// camera's object, then the default centre.
void CStaticMapMain::Center(bool soft) {
  Vector3P position = GetDefaultCenter();
  if (GWorld) {
    const AIBrain *brain = GWorld->GetCameraOnBrain();
    if (brain && brain->GetVehicle()) position = GetBrainPosition(brain);
    else if (const Object *camera = GWorld->GetCameraOn()) position = camera->GetPosition();
  }
  CenterOn(position, soft);
}

LSError CStaticMapMain::SerializeMapInfo(ParamArchive &ar, const char *name, int32_t minVersion) {
  PAR_CHECK_AS(ar.SerializeObject(name, _mapInfo, minVersion), "ar.Serialize(name, _mapInfo, minVersion)");
  return LSOK;
}

namespace {

// The time of day now, in hours.
float MainMapHoursNow() { return MapHoursOfDay(Glob().clock.GetTimeOfDay()); }
// Without a landscape the size is 0, which MapCellIndex turns into cell 0 for both axes.
float MainMapWorldSize() { return GLandscape ? GLandscape->GetLandSize() : 0.0f; }

} // namespace

// Keeps one record per unit: a new report overwrites the unit's earlier time and cell.
void CStaticMapMain::AddUnitInfo(AIUnit *unit) {
  if (!unit) return;
  int index = 0;
  while (index < _mapInfo.unitInfo.Size() && _mapInfo.unitInfo[index].unit.GetLink() != unit) ++index;
  // When no record matches, the index equals Size(), and Access is relied on to add the record.
  // With three records and a new unit, that is index 3.
  MapUnitInfo &info = _mapInfo.unitInfo.Access(index);
  const Vector3P position = GetBrainPosition(unit);
  const float size = MainMapWorldSize();
  info.unit = unit;
  info.time = MainMapHoursNow();
  info.x = MapCellIndex(position.X(), size);
  info.z = MapCellIndex(position.Z(), size);
}

// Works like AddUnitInfo, keyed by the entity, but the cell comes ready from the caller and is
// stored unchecked. A null type is stored too and replaces an earlier one.
void CStaticMapMain::AddEnemyInfo(EntityAI *entity, EntityType *type, int32_t x, int32_t z) {
  if (!entity) return;
  int index = 0;
  while (index < _mapInfo.enemyInfo.Size() && _mapInfo.enemyInfo[index].id.GetLink() != entity) ++index;
  MapEnemyInfo &info = _mapInfo.enemyInfo.Access(index);
  info.id = SoftLink<EntityAI>(entity);
  info.type = type;
  info.time = MainMapHoursNow();
  info.x = x;
  info.z = z;
}

// Moves a subgroup on to the command it now reports. If S holds command 4 and reports 5 as
// received, record 5 takes the state and S, and record 4 is deleted. No record is added for an
// unknown id, yet the subgroup's old ones still go.
void CStaticMapMain::UpdateCommandState(int32_t id, MapCommandState state, AISubgroup *subgroup) {
  // Records of no subgroup are commands not reported yet: no subgroup
  // speaks for them.
  if (!subgroup) return;
  AIGroup *group = subgroup->GetGroup();
  AutoArray<MapCommandInfo> &commands = _mapInfo.commands;
  // The loop steps only when a record is kept; after a deletion the next record stands at the same
  // index and must still be looked at.
  for (int i = 0; i < commands.Size();) {
    MapCommandInfo &info = commands[i];
    // Testing the group for null stops a record with an empty group link from matching a subgroup
    // that has no group. This test comes before the deletion, so the reported command survives
    // even when the subgroup already holds it.
    if (info.grp.GetLink() == group && group && info.id == id) {
      info.state = state;
      info.subgrp = subgroup;
      ++i;
    } else if (info.subgrp.GetLink() == subgroup) {
      commands.Delete(i);
    } else {
      ++i;
    }
  }
}

// ---- the AI's entry points ----

CStaticMapMain *GetOpenMainMap() {
  // The casts give null for another kind of display or control, so callers need only one null
  // test.
  auto *display = GWorld ? dynamic_cast<DisplayMap *>(GWorld->GetMainMapDisplay()) : nullptr;
  return display ? dynamic_cast<CStaticMapMain *>(display->GetMapControl()) : nullptr;
}

// A report made while no main map is found is dropped, not kept for later.
void MapAddUnitInfo(AIUnit *unit) {
  if (!unit) return;
  if (CStaticMapMain *map = GetOpenMainMap()) map->AddUnitInfo(unit);
}

void MapAddEnemyInfo(EntityAI *entity, EntityType *type, int32_t x, int32_t z) {
  if (!entity) return;
  if (CStaticMapMain *map = GetOpenMainMap()) map->AddEnemyInfo(entity, type, x, z);
}

// A null subgroup is passed on, since UpdateCommandState itself ignores it.
void MapUpdateCommandState(int32_t id, MapCommandState state, AISubgroup *subgroup) {
  if (CStaticMapMain *map = GetOpenMainMap()) map->UpdateCommandState(id, state, subgroup);
}

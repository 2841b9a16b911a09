#include "lib/Mission/missionLoading.hpp"

#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

// The source position of the check that a group rebuilt from a parameter
// file starts from exactly one unit.
constexpr const char *MissionLoadSource = "Lib/Ui/uiArcade";
constexpr int MissionLoadOneUnitLine = 0;
constexpr const char *MissionLoadOneUnitCheck = "group.units.Size() == 1";
// The most units one entry of a parameter file may ask for: the count is
// outside data and is bounded before anything is allocated for it.
constexpr int32_t MissionLoadMaxUnitsPerEntry = 1000;
constexpr float MissionLoadDefaultViewDistance = 900;

std::string MissionLoadText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The evaluator's context of one load: a root variable space pushed at the
// start and ended on every way out (End may end it earlier), and the
// namespaces the parameter and mission files are parsed with.
class MissionLoadScope {
public:
  MissionLoadScope() : _state(GlobalGameState()) { _state.BeginContext(&_vars); }
  ~MissionLoadScope() { End(); }
  MissionLoadScope(const MissionLoadScope &) = delete;
  MissionLoadScope &operator=(const MissionLoadScope &) = delete;

  void End() {
    if (!_open) return;
    _open = false;
    _state.EndContext();
  }
  GameState &State() { return _state; }
  GameVarSpace *Vars() { return &_vars; }

private:
  GameState &_state;
  GameVarSpace _vars{nullptr, false};
  bool _open = true;
};

// Item index of an array entry as a number; 0 when the entry is no array or
// is shorter.
float MissionLoadArrayItem(const ParamEntry &entry, int index) {
  if (!entry.IsArray() || index >= entry.GetSize()) return 0;
  return entry[index].GetFloat();
}

// The array member of the class as x, y, z, the lookup reporting a missing
// one; missing items read 0.
Vector3P MissionLoadVector(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  if (!entry) return Vector3P(0, 0, 0);
  return Vector3P(MissionLoadArrayItem(*entry, 0), MissionLoadArrayItem(*entry, 1), MissionLoadArrayItem(*entry, 2));
}

// The member of the class as a text, the configuration lookup reporting a
// missing one.
RString MissionLoadRequiredText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetValue() : RString();
}

int32_t MissionLoadRequiredInt(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetInt() : 0;
}

// The parameter file's values as local variables of the current context.
void SetParFileVariables(GameState &state, const ParamFile &par) {
  const auto number = [&](const char *variable, float value) { state.VarSetLocal(variable, GameValue(value)); };
  const auto required = [&](const char *key) {
    ParamEntryPtr entry = par >> key;
    return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
  };
  const auto real = [&](const char *variable, const char *key) {
    ParamEntryPtr entry = required(key);
    number(variable, entry ? entry->GetFloat() : 0.0f);
  };
  const auto integer = [&](const char *variable, const char *key) {
    ParamEntryPtr entry = required(key);
    number(variable, entry ? float(entry->GetInt()) : 0.0f);
  };
  real("_weather", "weather");
  real("_weatherForecast", "weatherForecast");
  real("_fog", "fog");
  real("_fogForecast", "fogForecast");
  ParamEntryPtr view = par.FindEntry("viewDistance");
  number("_viewDistance",
         view && !view->IsClass() && !view->IsArray() ? view->GetFloat() : MissionLoadDefaultViewDistance);
  integer("_year", "year");
  integer("_month", "month");
  integer("_day", "day");
  integer("_hour", "hour");
  integer("_minute", "minute");

  if (ParamEntryPtr positions = par.FindEntry("Positions"); positions && positions->IsClass()) {
    for (int i = 0; i < positions->GetEntryCount(); ++i) {
      ParamEntryPtr entry = positions->GetEntry(i);
      if (!entry || entry->IsClass()) continue;
      const std::string base = "_" + MissionLoadText(entry->GetName());
      number((base + "_X").c_str(), MissionLoadArrayItem(*entry, 0));
      number((base + "_Y").c_str(), MissionLoadArrayItem(*entry, 1));
      number((base + "_Z").c_str(), MissionLoadArrayItem(*entry, 2));
    }
  }
  if (ParamEntryPtr params = par.FindEntry("Params"); params && params->IsClass()) {
    for (int i = 0; i < params->GetEntryCount(); ++i) {
      ParamEntryPtr entry = params->GetEntry(i);
      if (!entry || entry->IsClass() || entry->IsArray()) continue;
      number(("_" + MissionLoadText(entry->GetName())).c_str(), entry->GetFloat());
    }
  }
}

// The archive of one unit of a unit file: the entry read as a mission file
// of version 11.
class UnitFileArchive : public ParamArchiveLoadEntry {
public:
  UnitFileArchive(const ParamEntryPtr &entry, void *params) : ParamArchiveLoadEntry(entry, params) { _version = 11; }
};

ArcadeTemplateParams MissionLoadParams(bool skipObjectCheck) {
  ArcadeTemplateParams params;
  params.nextSyncId = 0;
  params.nextVehicleId = 0;
  params.noObjectIdCheck = skipObjectCheck;
  // The loaded ids stay as they are: units added from the parameter file
  // continue from them.
  params.noSyncRepair = true;
  params.noAddOnsUpdate = false;
  return params;
}

// A unit read with an id keeps it and raises the counter past it; one
// without (below 0) takes the counter's value.
void TakeUnitId(ArcadeTemplate &mission, ArcadeUnit &unit) {
  if (unit.id < 0) {
    unit.id = mission.nextVehicleId++;
  } else if (unit.id >= mission.nextVehicleId) {
    mission.nextVehicleId = unit.id == INT32_MAX ? INT32_MAX : unit.id + 1;
  }
}

// A further unit of a rebuilt group: a copy of the first with no texts, not
// the leader, the next id, and playable when the first has any role.
ArcadeUnit CopyOfFirstUnit(ArcadeTemplate &mission, const ArcadeUnit &first) {
  ArcadeUnit unit = first;
  unit.description = RString();
  unit.init = RString();
  unit.name = RString();
  unit.leader = false;
  unit.id = mission.nextVehicleId++;
  if (first.player != APNonplayable) unit.player = APPlayableCDG;
  return unit;
}

// The class sub-classes of a group class, in order.
AutoArray<ParamEntryPtr> GroupMembers(const ParamEntryPtr &cls) {
  AutoArray<ParamEntryPtr> members;
  if (!cls || !cls->IsClass()) return members;
  for (int i = 0; i < cls->GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls->GetEntry(i);
    if (entry && entry->IsClass()) members.Add(entry);
  }
  return members;
}

// The vehicle, its icon and size, the rank and its skill of a group member.
void TakeGroupMember(ArcadeUnit &unit, const ParamEntry &member) {
  unit.vehicle = MissionLoadRequiredText(member, "vehicle");
  unit.LoadDerivedData(false);
  unit.rank = ReadClassRank(member);
  unit.skill = SkillFromRank(unit.rank);
}

// A unit count of an entry, or -1 when the entry is to be skipped: a
// negative count, or one above the bound (reported).
int32_t EntryUnitCount(const ParamEntry &entry, const std::string &parPath) {
  const int32_t count = MissionLoadRequiredInt(entry, "count");
  if (count < 0) return -1;
  if (count > MissionLoadMaxUnitsPerEntry) {
    LogReportLine("Error: too many units (%d) in %s", count, parPath.c_str());
    return -1;
  }
  return count;
}

// The group's units replaced by those of the unit file; false (group
// unchanged) when the file is missing, leads out of the mission folder or
// does not parse.
bool ReadUnitFile(ArcadeTemplate &mission, ArcadeGroup &group, const RString &file, MissionLoadScope &scope,
                  GameDataNamespace &ns) {
  const std::string name = MissionLoadText(file);
  if (!IsRelativePath(name.c_str())) {
    LogReportLine("Invalid path (only relative paths supported): '%s'", name.c_str());
    return false;
  }
  const std::string path = MissionLoadText(GetMissionDirectory()) + name;
  if (!QIFStreamB::FileExist(path.c_str())) return false;
  ParamFile units;
  if (!ParamFileParseBinOrTxt(units, path.c_str(), nullptr, scope.Vars(), &ns)) return false;
  ArcadeTemplateParams params = MissionLoadParams(true);
  AutoArray<ArcadeUnit> read;
  for (int i = 0; i < units.GetEntryCount(); ++i) {
    ParamEntryPtr entry = units.GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    ArcadeUnit unit;
    UnitFileArchive ar(entry, &params);
    // A unit that does not read whole is left out.
    if (unit.Serialize(ar) != LSOK) continue;
    TakeUnitId(mission, unit);
    read.Add(unit);
  }
  group.units = read;
  return true;
}

// One entry of "Units".
void ApplyUnitsEntry(ArcadeTemplate &mission, const ParamEntry &entry, const std::string &parPath,
                     MissionLoadScope &scope, GameDataNamespace &ns) {
  const int32_t index = MissionLoadRequiredInt(entry, "group");
  if (index < 0 || index >= mission.groups.Size()) {
    LogReportLine("Error: wrong group index %d in %s", index, parPath.c_str());
    return;
  }
  ArcadeGroup &group = mission.groups[index];
  if (ParamEntryPtr file = entry.FindEntry("file"); file && !file->IsClass() && !file->IsArray()) {
    (void)ReadUnitFile(mission, group, file->GetValue(), scope, ns);
    return;
  }
  const RString type = MissionLoadRequiredText(entry, "type");
  const int32_t count = EntryUnitCount(entry, parPath);
  if (count < 0) return;
  if (count == 0) {
    group.units.Clear();
    return;
  }
  const bool groupPath = IsGroupName(type);
  AutoArray<ParamEntryPtr> members;
  if (groupPath) {
    members = GroupMembers(FindGroupClass(type));
    // A path that names no class (or a class without members) leaves the
    // group as it is rather than without units.
    if (members.Size() == 0) return;
  }
  if (group.units.Size() != 1) {
    FailedAssertion(MissionLoadSource, MissionLoadOneUnitLine, MissionLoadOneUnitCheck);
    // Without a unit there is nothing to copy from.
    if (group.units.Size() == 0) return;
  }
  AutoArray<ArcadeUnit> units;
  ArcadeUnit first = group.units[0];
  if (groupPath) {
    for (int i = 0; i < members.Size(); ++i) {
      ArcadeUnit unit = i == 0 ? first : CopyOfFirstUnit(mission, first);
      TakeGroupMember(unit, *members[i]);
      units.Add(unit);
    }
  } else {
    first.vehicle = type;
    first.LoadDerivedData(false);
    units.Add(first);
    for (int i = 1; i < count; ++i) {
      ArcadeUnit unit = CopyOfFirstUnit(mission, first);
      unit.rank = first.rank > RankPrivate && first.rank < NRanks ? first.rank - 1 : int32_t(RankPrivate);
      unit.skill = SkillFromRank(unit.rank);
      units.Add(unit);
    }
  }
  group.units = units;
}

// The waypoints of an "Added" entry's class "Waypoints".
void ReadAddedWaypoints(ArcadeGroup &group, const ParamEntry &waypoints) {
  const auto named = [](const ParamEntry &cls, const char *name, const EnumNameEntry *table) {
    const RString text = MissionLoadRequiredText(cls, name);
    return GetEnumValue(table, text.Data() ? text.Data() : "");
  };
  for (int i = 0; i < waypoints.GetEntryCount(); ++i) {
    ParamEntryPtr entry = waypoints.GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    ArcadeWaypoint waypoint;
    waypoint.position = MissionLoadVector(*entry, "position");
    waypoint.type = named(*entry, "type", ArcadeWaypointTypeNames);
    waypoint.combat = named(*entry, "behaviour", CombatModeBehaviourNames);
    waypoint.formation = named(*entry, "formation", FormationNames);
    waypoint.combatMode = entry->FindEntry("combatMode") ? named(*entry, "combatMode", SemaphoreNames) : -1;
    group.waypoints.Add(waypoint);
  }
}

// One entry of "Added".
void ApplyAddedEntry(ArcadeTemplate &mission, const ParamEntry &entry, const std::string &parPath) {
  const RString sideName = MissionLoadRequiredText(entry, "side");
  const int32_t side = GetEnumValue(SideNames, sideName.Data() ? sideName.Data() : "");
  const RString type = MissionLoadRequiredText(entry, "type");
  const Vector3P position = MissionLoadVector(entry, "position");
  ParamEntryPtr angleEntry = entry.FindEntry("angle");
  const float angle = angleEntry && !angleEntry->IsClass() && !angleEntry->IsArray() ? angleEntry->GetFloat() : 0;
  const auto placed = [&](ArcadeUnit &unit, int32_t unitSide) {
    unit.position = position;
    unit.azimut = angle;
    unit.id = mission.nextVehicleId++;
    unit.side = unitSide;
  };

  if (side == ArcadeSide::Empty || side == ArcadeSide::AmbientLife) {
    ArcadeUnit vehicle;
    placed(vehicle, ArcadeSide::Unknown);
    vehicle.vehicle = type;
    vehicle.LoadDerivedData(false);
    mission.emptyVehicles.Add(vehicle);
    return;
  }
  const int32_t count = EntryUnitCount(entry, parPath);
  if (count <= 0) return;
  ArcadeGroup group;
  group.side = side;
  if (IsGroupName(type)) {
    const AutoArray<ParamEntryPtr> members = GroupMembers(FindGroupClass(type));
    // A path that names no class adds no group.
    if (members.Size() == 0) return;
    for (int i = 0; i < members.Size(); ++i) {
      ArcadeUnit unit;
      unit.leader = i == 0;
      placed(unit, side);
      unit.special = ASpForm;
      TakeGroupMember(unit, *members[i]);
      unit.player = APNonplayable;
      group.units.Add(unit);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      ArcadeUnit unit;
      placed(unit, side);
      unit.vehicle = type;
      unit.LoadDerivedData(false);
      unit.special = ASpForm;
      unit.leader = i == 0;
      group.units.Add(unit);
    }
  }
  if (ParamEntryPtr waypoints = entry.FindEntry("Waypoints"); waypoints && waypoints->IsClass())
    ReadAddedWaypoints(group, *waypoints);
  mission.groups.Add(group);
}

// The "Mission" pass of the parameter file; false when required addons are
// missing (the check has shown them).
bool ApplyParFileMission(ArcadeTemplate &mission, const ParamFile &par, const std::string &parPath,
                         MissionLoadScope &scope, GameDataNamespace &ns) {
  if (ParamEntryPtr addons = par.FindEntry("addons"); addons && addons->IsArray()) {
    for (int i = 0; i < addons->GetSize(); ++i) {
      const IParamArrayValue &item = (*addons)[i];
      if (item.IsArrayValue()) continue;
      const RString name = item.GetValueInterned();
      if (!name.IsEmpty()) AddAddOnName(mission.addOns, name);
    }
    if (!CheckAddOns(mission.addOns)) return false;
  }
  if (ParamEntryPtr units = par.FindEntry("Units"); units && units->IsClass()) {
    for (int i = 0; i < units->GetEntryCount(); ++i) {
      ParamEntryPtr entry = units->GetEntry(i);
      if (entry && entry->IsClass()) ApplyUnitsEntry(mission, *entry, parPath, scope, ns);
    }
  }
  if (ParamEntryPtr added = par.FindEntry("Added"); added && added->IsClass()) {
    for (int i = 0; i < added->GetEntryCount(); ++i) {
      ParamEntryPtr entry = added->GetEntry(i);
      if (entry && entry->IsClass()) ApplyAddedEntry(mission, *entry, parPath);
    }
  }
  return true;
}

bool FailMissionLoad(ArcadeTemplate &mission) {
  mission.Clear();
  return false;
}

} // namespace

bool ParseMissionClass(const char *className, bool multiplayer, bool skipObjectCheck, bool allowEmpty) {
  ArcadeTemplate &mission = GMissionTemplate();
  const std::string path = MissionLoadText(GetMissionDirectory()) + "mission.zxm";
  const std::string parPath = MissionLoadText(GetMissionParameters());
  MissionLoadScope scope;
  {
    GameDataNamespace ns(nullptr, RString(), false);
    if (!parPath.empty()) {
      ParamFile par;
      // A file that does not parse gives what it could read: the lookups
      // report the values it lacks.
      (void)par.Parse(parPath.c_str(), nullptr, nullptr, &ns);
      SetParFileVariables(scope.State(), par);
    }

    ArcadeTemplateParams params = MissionLoadParams(skipObjectCheck);
    ParamArchiveLoad ar(&params);
    if (!ar.Load(path.c_str(), true, false, nullptr, scope.Vars()) &&
        !ar.Load(path.c_str(), false, false, nullptr, scope.Vars()))
      return FailMissionLoad(mission);
    // A class that fails early (its addons missing) leaves no groups of an
    // earlier mission behind.
    mission.Clear();
    const LSError result = ar.SerializeObject(className ? className : "", mission, 1);
    if (result == MissingAddOnsError) {
      const RString text = FormatMissingAddOns(mission.missingAddOns);
      ShowWarningMessage("%s", text.Data() ? text.Data() : "");
    } else if (result != LSOK) {
      ShowWarningMessage("Cannot load mission");
    }
    if (ar.GetArVersion() < 7 && ar.SerializeObject("Intel", mission.intel, 0) != LSOK)
      ShowWarningMessage("Cannot load intel (old mission format)");
  }

  if (!parPath.empty() && className && stricmp(className, "Mission") == 0) {
    // Parsed again: the second parse sees the variables of the first.
    GameDataNamespace ns(nullptr, RString(), false);
    ParamFile par;
    (void)par.Parse(parPath.c_str(), nullptr, scope.Vars(), &ns);
    if (!ApplyParFileMission(mission, par, parPath, scope, ns)) return FailMissionLoad(mission);
  }
  scope.End();

  if (!allowEmpty && mission.groups.Size() == 0) return FailMissionLoad(mission);
  // An empty template that the caller allows has no player to check for.
  const bool playerOptional = multiplayer || (allowEmpty && mission.groups.Size() == 0);
  if (!mission.CheckMission(playerOptional, true)) return FailMissionLoad(mission);
  if (const ArcadeUnit *player = mission.FindPlayer()) GPlayerSide = player->side;
  return true;
}

bool ParseMission(bool multiplayer, bool skipObjectCheck, bool allowEmpty) {
  return ParseMissionClass("Mission", multiplayer, skipObjectCheck, allowEmpty);
}

bool ParseIntro(bool skipObjectCheck) { return ParseMissionClass("Intro", false, skipObjectCheck, false); }

bool ParseOutro(bool won) { return ParseMissionClass(won ? "OutroWin" : "OutroLoose", false, true, false); }

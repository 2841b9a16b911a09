// The saved state of a group, of its waypoints and of references to a
// centre.
#include <cstdint>
#include <cstdio>

#include "El/Common/perfLog.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The archive version from which the slot table is rebuilt in the pass
// that resolves references (the second one).
constexpr int32_t GroupSlotsInSecondPassVersion = 15;

// A loaded enumeration outside its range takes the fallback, with a line
// naming the key.
void GroupSaveValueInRange(const char *key, int32_t &value, int32_t low, int32_t high, int32_t fallback) {
  if (value >= low && value <= high) return;
  LogReportLine("Group load: %s out of range (%d), set to %d", key, value, fallback);
  value = fallback;
}

// Runs the transfer with the archive's script context set to the global
// evaluator.
template <class Transfer> LSError GroupSaveWithEvaluator(ParamArchive &ar, Transfer &&transfer) {
  void *params = ar.GetParams();
  ar.SetParams(&GlobalGameState());
  const LSError result = transfer();
  ar.SetParams(params);
  return result;
}

// Plain values of a slot are first-pass values: in the second pass they
// are read as in the first.
template <class Transfer> LSError GroupSaveAsFirstPass(ParamArchive &ar, Transfer &&transfer) {
  const int32_t pass = ar.GetPass();
  if (ar.IsLoading()) ar.SetPass(1);
  const LSError result = transfer();
  ar.SetPass(pass);
  return result;
}

} // namespace

// ---- waypoints ----

LSError WaypointInfo::Serialize(ParamArchive &ar) {
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  if (load) Init();
  PAR_CHECK(::Serialize(ar, "position", position, 1, Vector3P(0, 0, 0)));
  PAR_CHECK(ar.Serialize("placement", placement, 1, 0.0f));
  PAR_CHECK(ar.Serialize("completitionRadius", completitionRadius, 1, 0.0f));
  PAR_CHECK(ar.Serialize("id", id, 1, int32_t(-1)));
  PAR_CHECK(ar.Serialize("idObject", idObject, 1, int32_t(0)));
  PAR_CHECK(SerializeOrders(ar, false));
  if (ar.IsLoading()) GroupSaveValueInRange("type", type, TypeUndefined, TypeOr, TypeMove);
  {
    // The effects are part of the save; a missing class fails the waypoint
    // without a report, a failure inside is logged and the waypoint goes on.
    ParamArchive arEffects;
    if (!ar.OpenSubclass("Effects", arEffects)) return LSStructure;
    const LSError result = effects.SerializeSave(arEffects);
    ar.CloseSubclass(arEffects);
    if (result != LSOK) {
      ReportFailedStatement("effects.SerializeSave(arEffects)");
      ar.CancelError();
    }
  }
  PAR_CHECK(SerializeTimeouts(ar));
  PAR_CHECK(SerializeShowWaypoint(ar, showWP, 9));
  if (load) CompileStatements();
  return LSOK;
}

// ---- centre references ----

LSError AICenter::SaveRef(ParamArchive &ar) {
  int32_t side = _side;
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames));
  return LSOK;
}

AICenter *AICenter::LoadRef(ParamArchive &ar) {
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  int32_t side = -1;
  const bool read = ar.SerializeEnum("side", side, 1, SideNames) == LSOK;
  ar.SetPass(pass);
  if (!read || !GWorld) return nullptr;
  if (!((side >= TEast && side <= TCivilian) || side == TLogic)) return nullptr;
  return GWorld->GetCenter(side);
}

// ---- the centre ----

LSError AITargetInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeRef("idExact", idExact, 1));
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames, int32_t(TSideUnknown)));
  RString typeName = type ? type->GetName() : RString();
  PAR_CHECK(ar.Serialize("type", typeName, 1, RString()));
  if (ar.IsLoading() && ar.GetPass() == 1)
    type = typeName.GetLength() > 0 ? VehicleTypes().New(typeName.Data()) : Ref<EntityType>();
  PAR_CHECK(ar.Serialize("sideAccuracy", sideAccuracy, 1, 0.0f));
  PAR_CHECK(ar.Serialize("typeAccuracy", typeAccuracy, 1, 0.0f));
  PAR_CHECK(ar.SerializeTime("sideTime", sideTime, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("typeTime", typeTime, 1, Time(0)));
  PAR_CHECK(::Serialize(ar, "position", position, 1, Vector3P(0, 0, 0)));
  PAR_CHECK(ar.SerializeTime("lastSeen", lastSeen, 1, Time(0)));
  PAR_CHECK(ar.Serialize("destroyed", destroyed, 1, false));
  PAR_CHECK(ar.Serialize("vanished", vanished, 1, false));
  return LSOK;
}

LSError AICenter::Serialize(ParamArchive &ar) {
  const bool firstLoad = ar.IsLoading() && ar.GetPass() == 1;
  AutoArray<float> friendship;
  for (float value : _friendship) friendship.Add(value);
  PAR_CHECK(ar.SerializeArray("friendship", friendship, 1));
  if (firstLoad) {
    if (friendship.Size() != FriendshipSides) {
      ar.OnError(LSStructure, "friendship");
      return LSStructure;
    }
    for (int i = 0; i < FriendshipSides; ++i) _friendship[i] = friendship[i];
  }
  PAR_CHECK(ar.SerializeArrayOfClasses("Targets", _targets, 1));

  // The groups are written in the order of their ids; the first loading
  // pass makes them and puts each in the slot of its saved id, and the
  // second walks them in the same order.
  RefArray<AIGroup> groups;
  if (!firstLoad)
    for (int i = 0; i < _groups.Size(); ++i)
      if (_groups[i]) groups.Add(_groups[i]);
  PAR_CHECK(ar.Serialize("Groups", groups, 1));
  if (firstLoad) {
    _groups.Clear();
    int previous = 0;
    for (int i = 0; i < groups.Size(); ++i) {
      AIGroup *group = groups[i].GetRef();
      const int id = group ? group->ID() : 0;
      if (id <= previous || id > MaxGroupId) {
        LogReportLine("Center load: group %d has id %d out of order", i, id);
        _groups.Clear();
        ar.OnError(LSStructure, "Groups");
        return LSStructure;
      }
      _groups.Resize(id);
      _groups[id - 1] = group;
      previous = id;
    }
  }
  return LSOK;
}

// ---- the group ----

void AIGroup::RebuildSlots() {
  _units.Clear();
  for (int s = 0; s < _subgroups.Size(); ++s) {
    const AISubgroup *subgroup = _subgroups[s].GetRef();
    if (!subgroup) continue;
    for (int u = 0; u < subgroup->NUnits(); ++u) {
      AIUnit *unit = subgroup->GetUnit(u);
      if (!unit) continue;
      const int id = unit->GetUnitNumber();
      // Ids come from the save: one that would index no slot, or would
      // make the table huge, places nothing.
      if (id < 1 || id > MaxUnitId) {
        LogReportLine("Group %s: unit %s has id %d out of range, not placed", GetDebugName().Data(),
                      unit->GetDebugName().Data(), id);
        continue;
      }
      if (id > _units.Size()) _units.Resize(id);
      UnitSlot &slot = _units[id - 1];
      if (slot._unit) {
        LogReportLine("Group %s: unit %s has the id %d of unit %s, not placed", GetDebugName().Data(),
                      unit->GetDebugName().Data(), id, slot._unit->GetDebugName().Data());
        continue;
      }
      slot.Reset();
      slot._unit = unit;
      unit->SetGroup(this);
    }
  }
}

LSError AIGroup::SerializeSlots(ParamArchive &ar) {
  if (ar.IsLoading() && ar.GetPass() != 2) return LSOK;
  char key[64];
  for (int i = 0; i < _units.Size(); ++i) {
    UnitSlot &slot = _units[i];
    if (!slot._unit) continue;
    std::snprintf(key, sizeof(key), "AssignTarget%d", i);
    PAR_CHECK(ar.SerializeRef(key, slot._assignTarget, 1));
    const LSError result = GroupSaveAsFirstPass(ar, [&]() -> LSError {
      std::snprintf(key, sizeof(key), "AssignTargetState%d", i);
      PAR_CHECK(ar.SerializeEnum(key, slot._assignTargetState, 1, TargetStateNames(),
                                 int32_t(TargetEnemyCombatState)));
      if (ar.IsLoading())
        GroupSaveValueInRange(key, slot._assignTargetState, TargetDestroyed, TargetEnemyCombat, TargetEnemyCombat);
      std::snprintf(key, sizeof(key), "assignValidUntil%d", i);
      PAR_CHECK(ar.SerializeTime(key, slot._assignValidUntil, 1, Time(0)));
      int32_t *states[] = {&slot._ammoState, &slot._healthState, &slot._dammageState, &slot._fuelState};
      const char *names[] = {"ammo%d", "health%d", "dammage%d", "fuel%d"};
      for (int k = 0; k < 4; ++k) {
        std::snprintf(key, sizeof(key), names[k], i);
        PAR_CHECK(ar.SerializeEnum(key, *states[k], 1, ReportStateNames, int32_t(RSNormal)));
        if (ar.IsLoading()) GroupSaveValueInRange(key, *states[k], RSNormal, RSCritical, RSNormal);
      }
      std::snprintf(key, sizeof(key), "down%d", i);
      PAR_CHECK(ar.Serialize(key, slot._reportedDown, 1, false));
      std::snprintf(key, sizeof(key), "reporttime%d", i);
      PAR_CHECK(ar.SerializeTime(key, slot._reportBeforeTime, 1, Time(TimeMax)));
      return LSOK;
    });
    if (result != LSOK) return result;
  }
  return LSOK;
}

LSError AIGroup::Serialize(ParamArchive &ar) {
  const bool loading = ar.IsLoading();
  const int32_t pass = ar.GetPass();
  // 1. The mission stack.
  PAR_CHECK(SerializeMachine(ar));
  // 2. The subgroups, whole; each points to this group.
  PAR_CHECK(ar.Serialize("Subgroups", _subgroups, 1));
  if (loading && pass == 1)
    for (int i = 0; i < _subgroups.Size(); ++i)
      if (_subgroups[i]) _subgroups[i]->SetGroup(this);
  // 3. References.
  PAR_CHECK(ar.SerializeRef("MainSubgroup", _mainSubgroup, 1));
  PAR_CHECK(ar.SerializeRef("Leader", _leader, 1));
  PAR_CHECK(ar.SerializeRef("Center", _center, 1));
  // 4. The radio channel.
  PAR_CHECK(ar.SerializeObject("Radio", _radioChannel, 1));
  // 5. More references.
  PAR_CHECK(ar.SerializeRef("HCCommander", _hcCommander, 1));
  PAR_CHECK(ar.SerializeRef("UnconsciousLeader", _unconsciousLeader, 1));
  // 6. The slot table from the units, in the pass that resolves them.
  const int32_t slotPass = ar.GetArVersion() >= GroupSlotsInSecondPassVersion ? 2 : 1;
  if (loading && pass == slotPass) RebuildSlots();
  // 7. The slots that hold a unit.
  PAR_CHECK(SerializeSlots(ar));
  return SerializeState(ar);
}

LSError AIGroup::SerializeState(ParamArchive &ar) {
  const bool loading = ar.IsLoading();
  const int32_t pass = ar.GetPass();
  State &st = _state;
  // 8.
  PAR_CHECK(ar.Serialize("expensiveThinkFrac", st._expensiveThinkFrac, 1, int32_t(0)));
  PAR_CHECK(ar.SerializeTime("expensiveThinkTime", st._expensiveThinkTime, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("checkCenterDBase", st._checkCenterDBase, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("lastUpdateTime", _lastThinkTime, 1));
  PAR_CHECK(ar.SerializeTime("checkTime", st._checkTime, 1));
  PAR_CHECK(ar.SerializeEnum("semaphore", _semaphore, 1, SemaphoreNames, int32_t(SemaphoreYellow)));
  if (loading) GroupSaveValueInRange("semaphore", _semaphore, SemaphoreBlue, SemaphoreRed, SemaphoreYellow);
  PAR_CHECK(ar.SerializeEnum("combatModeMinor", _combatModeMinor, 1, CombatModeNames, int32_t(CMSafe)));
  if (loading) GroupSaveValueInRange("combatModeMinor", _combatModeMinor, CMCareless, CMStealth, CMSafe);
  PAR_CHECK(ar.SerializeTime("lastEnemyDetected", st._lastEnemyDetected, 1));
  PAR_CHECK(ar.Serialize("nextCmdId", _nextCmdId, 2, int32_t(0)));
  PAR_CHECK(ar.Serialize("locksWP", st._locksWP, 2, int32_t(0)));
  PAR_CHECK(ar.Serialize("nearestEnemyDist2", st._nearestEnemyDist2, 1, 0.0f));
  PAR_CHECK(ar.Serialize("enemiesDetected", st._enemiesDetected, 1, int32_t(0)));
  PAR_CHECK(ar.Serialize("unknownsDetected", st._unknownsDetected, 1, int32_t(0)));
  PAR_CHECK(ar.SerializeTime("disclosed", st._disclosed, 1));
  PAR_CHECK(ar.Serialize("id", _id, 1));
  PAR_CHECK(ar.Serialize("nameFormat", _nameFormat, 1, RString()));
  PAR_CHECK(ar.SerializeArray("nameParts", _nameParts, 1));
  PAR_CHECK(ar.SerializeObject("groupIcons", _groupMakers, 1));
  // 9. The name again from its format, else from the id.
  if (loading && pass == 1) {
    if (!_nameFormat.IsEmpty()) _name = FormatName(_nameFormat, _nameParts);
    else InitName();
  }
  // 10.
  PAR_CHECK(SerializeTargetList(ar));
  PAR_CHECK(ar.SerializeRefs("Vehicles", _vehicles, 1));
  PAR_CHECK(ar.SerializeRef("OverlookTarget", _overlookTarget, 1));
  PAR_CHECK(::Serialize(ar, "guardPosition", st._guardPosition, 1));
  PAR_CHECK(ar.SerializeArray("Waypoints", _waypoints, 1));
  PAR_CHECK(ar.Serialize("maxStrength", st._maxStrength, 1));
  PAR_CHECK(ar.Serialize("forceCourage", st._forceCourage, 1));
  PAR_CHECK(ar.Serialize("courage", st._courage, 1));
  PAR_CHECK(ar.Serialize("flee", st._flee, 1, false));
  PAR_CHECK(ar.Serialize("attackEnabled", _attackEnabled, 1, true));
  PAR_CHECK(ar.Serialize("threshold", st._threshold, 1));
  PAR_CHECK(ar.SerializeTime("thresholdValid", st._thresholdValid, 1));
  // 11. The script variables, under the global evaluator.
  if (ar.IsSaving() || ar.HasMember("Variables")) {
    PAR_CHECK(GroupSaveWithEvaluator(ar, [&] { return _vars->Serialize(ar); }));
  }
  // 12.
  PAR_CHECK(ar.Serialize("roleIndex", st._roleIndex, 1, int32_t(-1)));
  PAR_CHECK(SerializeNetworkId(ar));
  // 13. With its units in place the group core and dominant type again,
  // and the units fight for the side of the group's centre, as they did
  // since they joined it (their own side is not saved).
  if (loading && pass == 2) {
    if (const AICenter *center = GetCenter())
      for (int i = 0; i < NUnits(); ++i)
        if (AIBrain *unit = GetUnit(i)) unit->SetSide(center->GetSide());
    UpdateCore(false);
    UpdateDominantType();
  }
  return LSOK;
}

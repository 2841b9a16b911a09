// Formation, command, reload, waypoint, assignment and difficulty queries
// of scripts.
#include "lib/Commands/unitQueryCommands.hpp"

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The commander brain of the operand's entity; null without one.
AIBrain *CommanderBrainOf(const GameValue &value) {
  EntityAI *entity = CastToEntityAI(GetValueObject(value));
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// The AI unit of that brain; null without one.
AIUnit *UnitOf(const GameValue &value) {
  AIBrain *brain = CommanderBrainOf(value);
  return brain ? brain->GetUnit() : nullptr;
}

// The subgroup serves as the formation in these queries. A missing entity, commander brain, unit
// or subgroup all come back as null, so callers need a single test.
AISubgroup *SubgroupOf(const GameValue &value) {
  AIUnit *unit = UnitOf(value);
  return unit ? unit->GetSubgroup() : nullptr;
}

// Whether the unit is listed among its formation's members: on foot, or
// the commander brain of the vehicle it sits in.
bool IsFormationMember(AIUnit *unit) {
  if (!unit->IsInVehicle()) return true;
  EntityAI *vehicle = CastToEntityAI(unit->GetInVehicle());
  // Keeps a crewed vehicle to one entry: a driver or gunner whose brain is not the vehicle's
  // commander brain fails here. A unit whose vehicle does not cast to an EntityAI is left out too.
  return vehicle && vehicle->GetCommanderBrain() == unit;
}

GameValue EmptyArray() { return GameValue(GameArrayType()); }

// Wraps a bare seat name in a one-element array, so "Driver" and "Cargo" reach scripts as arrays
// just like the two-element "Turret" result.
GameValue RoleOf(const char *role) {
  GameArrayType array;
  array.Add(GameValue(role));
  return GameValue(array);
}

} // namespace

// ---- formation ----

GameValue VehGetFormationPosition(GameState *, const GameValue &object) {
  AIUnit *unit = UnitOf(object);
  if (!unit) return EmptyArray();
  GameArrayType array;
  SetValuePosition(unit->GetFormationPosition(), array);
  return GameValue(array);
}

GameValue VehIsFormationLeader(GameState *, const GameValue &object) {
  AIUnit *unit = UnitOf(object);
  AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  // A non-null subgroup implies a non-null unit here, so a subgroup without a leader can never
  // match a missing unit.
  return GameValue(subgroup && subgroup->Leader() == unit);
}

GameValue VehGetFormationMembers(GameState *, const GameValue &object) {
  AISubgroup *subgroup = SubgroupOf(object);
  if (!subgroup) return EmptyArray();
  GameArrayType members;
  for (int i = 0; i < subgroup->NUnits(); ++i) {
    AIUnit *member = subgroup->GetUnit(i);
    // The null test has to come first because IsFormationMember dereferences the unit. The result
    // can be shorter than NUnits(): two units on foot plus a commander and a driver sharing one
    // vehicle give three persons.
    if (!member || !IsFormationMember(member)) continue;
    members.Add(CreateGameObject(member->GetPerson()));
  }
  return GameValue(members);
}

GameValue VehGetFormationLeader(GameState *, const GameValue &object) {
  AISubgroup *subgroup = SubgroupOf(object);
  AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
  // A missing subgroup and a subgroup without a leader end in the same null object, so scripts
  // cannot tell the two apart.
  return CreateGameObject(leader ? leader->GetPerson() : nullptr);
}

// The operand is ignored. Every call reports the check message and still hands back a string, so a
// script that compares the result keeps running.
GameValue VehGetFormationTask(GameState *, const GameValue &) {
  FailedCheck(GameStateExtSource::File, UnitQuerySource::FormationTaskLine, UnitQuerySource::FormationTaskMessage);
  return GameValue("NOTHING");
}

// ---- reload ----

GameValue VehIsReloadEnabled(GameState *, const GameValue &object) {
  EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object));
  return GameValue(entity && entity->IsAutoReloadEnabled());
}

GameValue VehEnableReload(GameState *, const GameValue &object, const GameValue &enable) {
  if (EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object))) entity->EnableAutoReload(enable.GetBool());
  return GameValue();
}

GameValue VehGetReloadNeeded(GameState *, const GameValue &object) {
  EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object));
  return GameValue(entity ? entity->GetReloadNeed() : 0.0f);
}

GameValue VehReload(GameState *, const GameValue &object) {
  if (EntityAIFull *entity = CastToEntityAIFull(GetValueObject(object))) entity->Reload();
  return GameValue();
}

// ---- command ----

GameValue VehGetCurrentCommand(GameState *, const GameValue &object) {
  AISubgroup *subgroup = SubgroupOf(object);
  const Command *command = subgroup ? subgroup->GetCommand() : nullptr;
  if (!command) return GameValue("");
  // By value: a kind outside the table (loaded or added later) has no name.
  const RStringB &name = GetEnumName(Command::MessageNames, command->_message);
  return GameValue(name.Data() ? name.Data() : "");
}

// ---- group ----

GameValue GrpIsAttackEnabled(GameState *, const GameValue &group) {
  AIGroup *grp = GetValueGroup(group);
  // A null group reads as enabled, although GrpEnableAttack on the same null group changes
  // nothing.
  return GameValue(!grp || grp->IsAttackEnabled());
}

GameValue GrpEnableAttack(GameState *, const GameValue &group, const GameValue &enable) {
  if (AIGroup *grp = GetValueGroup(group)) grp->EnableAttack(enable.GetBool());
  return GameValue();
}

GameValue GrpGetWaypoints(GameState *, const GameValue &group) {
  AIGroup *grp = GetValueGroup(group);
  GameArrayType waypoints;
  if (!grp) return GameValue(waypoints);
  const int count = grp->Waypoints().Size();
  // Add appends below, so this call must only reserve room and not create elements.
  waypoints.Realloc(count);
  for (int i = 0; i < count; ++i) {
    GameArrayType address;
    address.Add(GameValueExt(grp));
    // The address holds the zero-based position in Waypoints() at the time of the call, as a float
    // because script numbers are floats.
    address.Add(GameValue(float(i)));
    waypoints.Add(GameValue(address));
  }
  return GameValue(waypoints);
}

// ---- difficulty ----

GameValue IsDifficultyEnabled(GameState *, const GameValue &name) {
  const int32_t option = GetEnumValue(DifficultyOptionNames, name.GetString().Data());
  // The not-found marker is no option index, so it has to be caught before IsEnabled sees it.
  if (option == EnumValueNotFound) return GameValue(false);
  return GameValue(Glob().config.IsEnabled(option));
}

// ---- assignment ----

GameValue ObjGetAssignedVehicle(GameState *, const GameValue &object) {
  // Assignment hangs on the brain itself, so unlike the formation queries this one does not need
  // the brain to have an AIUnit.
  AIBrain *brain = CommanderBrainOf(object);
  return CreateGameObject(brain ? brain->GetVehicleAssigned() : nullptr);
}

GameValue ObjGetAssignedVehicleRole(GameState *, const GameValue &object) {
  AIBrain *brain = CommanderBrainOf(object);
  Object *assigned = brain ? brain->GetVehicleAssigned() : nullptr;
  if (!assigned) return EmptyArray();
  if (const auto *vehicle = dynamic_cast<const Transport *>(assigned)) {
    // The seats are tried in the order driver, turret, cargo, and the first match wins if the
    // vehicle lists the brain more than once.
    if (vehicle->GetDriverAssigned() == brain) return RoleOf("Driver");
    TurretContext context;
    AutoArray<int32_t> path;
    // Both the turret and its path through the vehicle's turrets must be found. A path of 0 then 1
    // gives ["Turret", [0, 1]]; if no path is found, control goes on to the cargo seats.
    if (vehicle->FindAssignedGunnerTurret(brain, context) && context._turret &&
        TurretFindPath(vehicle->GetTurrets(), context._turret, path)) {
      GameArrayType indices;
      for (int i = 0; i < path.Size(); ++i) indices.Add(GameValue(float(path[i])));
      GameArrayType role;
      role.Add(GameValue("Turret"));
      role.Add(GameValue(indices));
      return GameValue(role);
    }
    for (int i = 0; i < vehicle->GetCargoAssignedCount(); ++i)
      if (vehicle->GetCargoAssigned(i) == brain) return RoleOf("Cargo");
  }
  // An assigned object that is not a Transport also ends here, since it has no seats to search.
  FailedCheck(GameStateExtSource::File, UnitQuerySource::RoleNotFoundLine, UnitQuerySource::RoleNotFoundMessage);
  return EmptyArray();
}

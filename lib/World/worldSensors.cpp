// The world's side of the sensor matrix: which entities become targets and
// stop being targets or sensors, the visibility queries of the AI and the
// matrix's place in a saved game.
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// Narrows general objects to the AI entities or persons that _sensorList works with, then passes
// the call on. The two AI queries first settle the cases that need no sensor data, mostly as fully
// visible or seen now, and read _sensorList for what remains. GetViewVisibility stays apart from
// it and asks the landscape for a line of sight.
void World::AddTarget(Entity *entity) {
  EntityAI *target = CastToEntityAI(entity);
  const EntityAIType *type = target ? target->GetAIType() : nullptr;
  if (type && type->ScannedAsTarget()) _sensorList->AddTarget(target);
}

void World::RemoveTarget(Object *object) {
  // No type test here, unlike AddTarget: an entity whose type is not scanned is passed on too.
  if (EntityAI *target = CastToEntityAI(object)) _sensorList->RemoveTarget(target);
}

void World::RemoveSensor(Object *object) {
  if (Person *person = CastToPerson(object)) _sensorList->RemoveSensor(person);
}

namespace {
// A living brain of the unit's own group.
bool LivingGroupMember(const AIBrain *unit, const AIBrain *targetBrain) {
  // The group must be non-null, or two units without a group would compare equal.
  return unit && targetBrain && unit->GetGroup() && unit->GetGroup() == targetBrain->GetGroup() &&
         targetBrain->IsAlive();
}
} // namespace

float World::GetViewVisibility(const Object *from, const Object *object, float radius) {
  if (!from || !object) return 0.0f;
  if (!GLandscape) return 1.0f;
  Vector3P target;
  object->AimingPosition(target, nullptr);
  return GLandscape->Visible(from->EyePosition(), target, radius, from, object, IntersectView);
}

float World::GetVisibility(AIBrain *unit, Object *object, float maxAge) {
  EntityAI *target = CastToEntityAI(object);
  if (!target) return 1.0f;
  const EntityAIType *type = target->GetAIType();
  const bool vehicleKind = type && _allVehiclesType && type->IsKindOf(_allVehiclesType);
  const bool laserTarget = type && type->GetFlag(EntityAIType::FlagLaserTarget);
  const AIBrain *targetBrain = target->CommanderUnit();
  // With no commander, only a vehicle kind or a laser target goes on to the matrix; anything else
  // counts as fully visible.
  if (!targetBrain && !vehicleKind && !laserTarget) return 1.0f;
  if (!type || !type->ScannedAsTarget()) return 1.0f;
  // Must stay ahead of the log call below, which dereferences unit.
  if (!unit) return 0.0f;
  if (!target->IsInLandscape()) {
    LogDebugLine("Patch: vanished vehicle visibility queried (%s to %s)", unit->GetDebugName().Data(),
                 target->GetDebugName().Data());
    return 1.0f;
  }
  // The unit whose vehicle holds the camera gets no such shortcut: its group mates are looked up
  // in the matrix.
  if (targetBrain && unit->GetVehicle() != GetCameraOn() && LivingGroupMember(unit, targetBrain)) return 1.0f;
  if (unit->GetVehicle() == object) return 1.0f;
  Person *person = CastToPerson(unit->GetPerson());
  if (!person) return 0.0f;
  return _sensorList->GetVisibility(person, target, maxAge);
}

// The current time stands for "seen right now" and is the answer wherever the matrix is not asked.
int32_t World::GetLastVisibleTime(AIBrain *unit, Object *object) {
  const int32_t now = Glob().time;
  EntityAI *target = CastToEntityAI(object);
  if (!target || !unit) return now;
  const EntityAIType *type = target->GetAIType();
  const bool vehicleKind = type && _allVehiclesType && type->IsKindOf(_allVehiclesType);
  const AIBrain *targetBrain = target->CommanderUnit();
  if (!targetBrain && !vehicleKind) return now;
  if (!target->IsInLandscape()) return now;
  if (LivingGroupMember(unit, targetBrain)) return now;
  const Person *person = CastToPerson(unit->GetPerson());
  if (!person) return now;
  return _sensorList->GetLastVisibleTime(person, target);
}

LSError World::SerializeSensorList(ParamArchive &ar) {
  if (ar.IsSaving()) return ar.SerializeObject("SensorList", *_sensorList, 1);
  // Replaced before the member test, so a save without the member leaves an empty list; the second
  // pass keeps this one.
  if (ar.GetPass() == 1) _sensorList = std::make_unique<SensorList>();
  if (!ar.HasMember("SensorList")) return LSOK;
  return ar.SerializeObject("SensorList", *_sensorList, 1);
}

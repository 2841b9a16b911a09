// What the world does for an entity that scripts have just created: the
// groups around it learn of it, a person becomes a sensor.
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/world.hpp"

EntityType *World::GetAirType() const { return _typeRefs[TypeAir].GetRef(); }

void World::SetAirType(EntityAIType *type) { _typeRefs[TypeAir] = type; }

namespace {
// The knowledge a group takes of a new entity next to one of its vehicles:
// the values a leader's fresh record of a target has.
constexpr float NewTargetAccuracy = 1.1f, NewTargetSideAccuracy = 0.3f, NewTargetDelay = 3.0f;
} // namespace

void World::AddNewTarget(Entity *entity) {
  if (!entity) return;
  const Vector3P at = entity->GetWorldPosition();
  const float range2 = NewTargetRange * NewTargetRange;
  auto take = [&](Object *object) {
    EntityAI *ai = CastToEntityAI(AsEntity(object));
    if (!ai || ai == entity) return;
    AIBrain *commander = ai->CommanderUnit();
    if (!commander || !commander->GetGroup()) return;
    if (ai->GetWorldPosition().Distance2(at) > range2) return;
    commander->AddTarget(entity, NewTargetAccuracy, NewTargetSideAccuracy, NewTargetDelay);
  };
  _vehicles.ForEach(take);
  _animals.ForEach(take);
  _slowVehicles.ForEach(take);
  _verySlowVehicles.ForEach(take);
}

SensorRowID World::AddSensor(Person *person) {
  const EntityAIType *type = person ? person->GetAIType() : nullptr;
  if (!type || !type->ScanTargets()) return -1;
  return _sensorList->AddSensor(person);
}

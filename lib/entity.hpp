#pragma once
// Simulated world objects, in the form the landscape and the world's entity
// lists need: an object with a type, a simulation step and its interval, a
// start-of-simulation slot and a deletion mark. The entity subsystem grows
// this class (and its type) into the full entity.
#include <cstdint>

#include "lib/object.hpp"

// The importance a simulation step runs with: 0 full detail with collision
// resolution, 1 the step accepted without resolution, 2 and above neither.
using SimulationImportance = int32_t;

// The configuration-loaded type of an entity. Here it holds only the two
// queries that decide whether a static entity of the type is simulated;
// both answer yes in the base type.
class EntityType {
public:
  EntityType() = default;
  virtual ~EntityType() = default;
  EntityType(const EntityType &) = delete;
  EntityType &operator=(const EntityType &) = delete;

  virtual bool NeedsSimulationFirst() const { return true; }
  virtual bool NeedsSimulationSecond() const { return true; }
};

class Entity : public Object {
public:
  // The simulation interval of a new entity, in seconds.
  static constexpr float DefaultSimulationPrecision = 1.0f / 15.0f;

  // The type may be null; the id is the usual creation pair.
  Entity(LODShapeWithShadow *shape, const EntityType *type, const CreateObjectId &id);

  size_t GetClassSize() const override { return sizeof(Entity); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  const EntityType *GetType() const override { return _entityType; }
  bool IsMarkedForDelete() const override { return _delete; }

  // Marks the entity for deletion; a second call changes nothing.
  void SetDelete();
  // One simulation step of deltaT seconds; the base entity does nothing.
  virtual void Simulate(float deltaT, SimulationImportance precision) {}
  // Called once when the entity's simulation starts; nothing in the base.
  virtual void StartSimulation() {}

  // The interval of the simulation steps, in seconds.
  float GetSimulationPrecision() const { return _simulationPrecision; }
  void SetSimulationPrecision(float seconds) { _simulationPrecision = seconds; }

  // The type's two simulation queries; false while the entity has no type.
  bool TypeNeedsSimulationFirst() const { return _entityType && _entityType->NeedsSimulationFirst(); }
  bool TypeNeedsSimulationSecond() const { return _entityType && _entityType->NeedsSimulationSecond(); }

protected:
  const EntityType *_entityType;
  float _simulationPrecision = DefaultSimulationPrecision;
  bool _delete = false;
};

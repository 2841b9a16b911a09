#pragma once
// The entity that steps a building's animation: made when the building
// starts animating, it moves the building's animation sources every
// simulation step and deletes itself once nothing moves any more (telling
// the building) or the building is gone.
#include "lib/Entities/entity.hpp"

extern const ObjectClassToken EntityAnimatorClassToken;

class EntityAnimator : public Entity {
public:
  // No model, the world's default entity type and the landscape's next
  // vehicle id (no id without a landscape). The actor may be null (the
  // creators make one without a building).
  explicit EntityAnimator(Entity *actor);

  size_t GetClassSize() const override { return sizeof(EntityAnimator); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The entity's members, then "active" (the building, by reference).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  Entity *GetActor() const { return _actor.GetLink(); }

private:
  SoftLink<Entity> _actor;
};

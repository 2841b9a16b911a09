/*
 * Steps the linked actor's animation sources from Simulate until AnimateSources reports that
 * nothing moves or the link is empty, then marks this entity for deletion.
 */
#include "lib/Entities/entityAnimator.hpp"

#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken EntityAnimatorClassToken{"EntityAnimator"};

EntityAnimator::EntityAnimator(Entity *actor)
    : Entity(nullptr, GWorld ? GWorld->GetDefaultEntityType() : nullptr,
             GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{}),
      _actor(actor) {}

bool EntityAnimator::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityAnimatorClassToken || Entity::IsKindOf(token);
}

void EntityAnimator::Simulate(float deltaT, SimulationImportance) {
  Entity *actor = _actor.GetLink();
  if (!actor) {
    SetDelete();
    return;
  }
  if (actor->AnimateSources(deltaT)) return;
  actor->OnAnimationFinished();
  SetDelete();
  // Emptied only after the actor was told: a further Simulate would find no actor and just mark
  // deletion again, without a second OnAnimationFinished.
  _actor = SoftLink<Entity>();
}

LSError EntityAnimator::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeRef("active", _actor, 0), "ar.SerializeRef(\"active\", _actor, 0)");
  return LSOK;
}

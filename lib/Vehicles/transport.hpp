#pragma once
// Crewed vehicles, in the form the damper animation source needs: an entity
// that answers the value a model animation driven by one of its dampers
// shows. The vehicles subsystem grows this class into the full vehicle.
#include "lib/Entities/entity.hpp"

extern const ObjectClassToken TransportClassToken;

class Transport : public Entity {
public:
  using Entity::Entity;

  size_t GetClassSize() const override { return sizeof(Transport); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  // The value of the damper with that index in the type's damper set; what
  // the value means (the position itself or a travel derived from it) is the
  // vehicle's business. A vehicle without damper state answers 0.
  virtual float GetDamperValue(int damper) const { return 0.0f; }
};

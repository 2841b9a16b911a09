#pragma once
// Entities that live only as long as their caller keeps them: markers the
// debugging aids put into the scene for a frame. They take the entity type
// "temp" of the type bank and the object id -1, and behave as a plain entity.
#include "lib/Entities/entity.hpp"

class TempVehicle : public Entity {
public:
  // The type name the temporary entities take from the type bank.
  static constexpr const char *TypeName = "temp";

  // A temporary entity on the model (may be null).
  explicit TempVehicle(LODShapeWithShadow *shape);
};

// The selection arrow: a temporary entity on the arrow model, which the
// scene gives out from its core model "forceArrowModel".
class SelArrow : public TempVehicle {
public:
  explicit SelArrow(LODShapeWithShadow *arrowModel) : TempVehicle(arrowModel) {}
};

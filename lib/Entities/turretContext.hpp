#pragma once
// What the walk over an entity's weapon holders hands to a functor for one
// holder, and the functor interfaces of that walk. Functors are small
// objects on the caller's stack holding their parameters and pointers to
// the caller's results; a functor that answers true stops the walk.
#include "El/Math/math3dP.hpp"

class EntityAI;
class Person;
class Turret;
class TurretType;
class WeaponsState;

struct TurretContext {
  // Null for the holder's own weapons.
  Turret *_turret = nullptr;
  const TurretType *_turretType = nullptr;
  // The person who operates the holder; may be null.
  Person *_gunner = nullptr;
  WeaponsState *_weapons = nullptr;
};

// The context with the orientation of the holder's parent in model space:
// the entity's own for its own holder, the composed one for a turret.
struct TurretContextEx : TurretContext {
  Matrix3P _parentTrans = M3Identity;
};

class ITurretFunc {
public:
  virtual bool operator()(EntityAI *entity, const TurretContext &context) = 0;

protected:
  ~ITurretFunc() = default;
};

class ITurretFuncEx {
public:
  virtual bool operator()(EntityAI *entity, const TurretContextEx &context) = 0;

protected:
  ~ITurretFuncEx() = default;
};

// One crew member of a crewed vehicle.
class ICrewFunc {
public:
  virtual bool operator()(Person *person) = 0;

protected:
  ~ICrewFunc() = default;
};

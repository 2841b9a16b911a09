#pragma once
// The currency of every fire and attack decision (FireResult) and the turret
// functors the fire evaluation runs: the crew fallback over the gunners of a
// target vehicle, and the best result over the shooter's weapon holders.
// Functors live on the caller's stack and allocate nothing.
#include <cfloat>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/turretContext.hpp"

class EntityAIFull;
class Target;

// What one engagement is worth: expected damage to the target (1 destroys
// it), its value, the cost of the rounds and of the time spent, and the
// magazine slot that gives it (-1 when the result belongs to another
// vehicle of the same controlling group). A zeroed result means none.
struct FireResult {
  float damage = 0;
  float gain = 0;
  float ammoCost = 0;
  float timeCost = 0;
  int32_t weapon = 0;

  // The net the best-over-holders and attack estimates compare by.
  float Net() const { return gain - ammoCost; }
  // The net the choice of weapon against one target compares by.
  float NetOfTime() const { return gain - ammoCost - timeCost; }
};

// The crew fallback against a target vehicle: run over the target's weapon
// holders, it evaluates the shooter's weapon against each holder's gunner
// who is exposed (the holder's crew hidden at most 0.1) and stops at the
// first gunner with a positive result, which it leaves in the result.
class WhatShootResultGunner : public ITurretFunc {
public:
  WhatShootResultGunner(FireResult &result, const EntityAIFull *shooter, const Vector3P &velocity,
                        const TurretContext &shooterContext, int weapon, float aimFactor, float delay, float timeLimit,
                        float visibility, float distance, float horizon, bool allowSpare)
      : _result(result), _shooter(shooter), _velocity(velocity), _context(shooterContext), _weapon(weapon),
        _aimFactor(aimFactor), _delay(delay), _timeLimit(timeLimit), _visibility(visibility), _distance(distance),
        _horizon(horizon), _allowSpare(allowSpare) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  FireResult &_result;
  const EntityAIFull *_shooter;
  Vector3P _velocity;
  const TurretContext &_context;
  int _weapon;
  float _aimFactor, _delay, _timeLimit, _visibility, _distance, _horizon;
  bool _allowSpare;
};

// The best attack on a record over the shooter's weapon holders, compared
// by gain - ammoCost. Each holder with a gunner that can fire while the
// shooter has a commanding unit has each slot (with enableAttackOnly only
// muzzles with "enableAttack") evaluated at the distance the slot prefers
// within what the shooter can see; the range band of every success widens
// the functor's band. Visits every holder.
class BestFireResultForTurret : public ITurretFuncEx {
public:
  BestFireResultForTurret(const EntityAIFull *owner, Target *record, FireResult *best, float horizon,
                          bool enableAttackOnly)
      : _owner(owner), _record(record), _best(best), _horizon(horizon), _enableAttackOnly(enableAttackOnly) {}
  bool operator()(EntityAI *entity, const TurretContextEx &context) override;

  float GetDistance() const { return _distance; }
  float GetMinRange() const { return _minRange; }
  float GetMaxRange() const { return _maxRange; }
  bool IsFound() const { return _found; }

private:
  const EntityAIFull *_owner;
  Target *_record;
  FireResult *_best;
  // The distance the best result was evaluated at.
  float _distance = 600.0f;
  float _minRange = FLT_MAX, _maxRange = -FLT_MAX;
  float _horizon;
  bool _enableAttackOnly;
  bool _found = false;
};

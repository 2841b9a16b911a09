#pragma once
// The turret functors that judge a candidate place to attack from: the
// best fire angle of the holders towards the target, the best line of sight
// from their eyes, and the fire evaluation of every slot that replaces the
// stored economical or aggressive place when the candidate beats it. They
// live on the caller's stack and allocate nothing; the point drawn in the
// ring of the weapons' range band goes with them.
#include "El/Math/math3dP.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/turretContext.hpp"

class AIBrain;
class EntityAI;
class EntityAIFull;
class Target;

// best = max(best, the holder's fire angle value for the direction to the
// target, given in the candidate's frame); visits every holder.
class FireAngleInRangeFunc : public ITurretFunc {
public:
  FireAngleInRangeFunc(float *best, const Vector3P &direction) : _best(best), _direction(direction) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;
  const Vector3P &GetDirection() const { return _direction; }

private:
  float *_best;
  Vector3P _direction;
};

// best = max(best, the landscape's view test with size factor 1.5 from the
// holder's eye, placed with the candidate frame, to the target); visits
// every holder.
class VisibleFunc : public ITurretFunc {
public:
  VisibleFunc(float *best, const Matrix4P &frame, const EntityAIFull *vehicle, const EntityAI *target)
      : _best(best), _frame(frame), _vehicle(vehicle), _target(target) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;
  const Matrix4P &GetFrame() const { return _frame; }

private:
  float *_best;
  Matrix4P _frame;
  const EntityAIFull *_vehicle;
  const EntityAI *_target;
};

// Per holder with a gunner: every slot's attack on the record from the
// candidate (no collateral, spare magazines allowed, horizon delay + 30),
// its ammunition cost raised by the candidate's extra cost. A result of
// another vehicle carries weapon -1. 0.7 x its economical (aggressive) net
// above the stored one replaces that place and result and sets flag 1,
// when the unit's operative map accepts the candidate. Visits every holder.
class CheckAttackResultFunc : public ITurretFunc {
public:
  CheckAttackResultFunc(FireResult &economicalResult, Vector3P &economicalPos, FireResult &aggressiveResult,
                        Vector3P &aggressivePos, int *flags, const Vector3P &position, Target *record,
                        float extraCost, float aimFactor, float delay, float timeLimit, float visibility,
                        float distance, bool otherVehicle, const AIBrain *unit)
      : _economicalResult(economicalResult), _economicalPos(economicalPos), _aggressiveResult(aggressiveResult),
        _aggressivePos(aggressivePos), _flags(flags), _position(position), _record(record), _extraCost(extraCost),
        _aimFactor(aimFactor), _delay(delay), _timeLimit(timeLimit), _visibility(visibility), _distance(distance),
        _otherVehicle(otherVehicle), _unit(unit) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

  const Vector3P &GetPosition() const { return _position; }
  float GetExtraCost() const { return _extraCost; }
  float GetAimFactor() const { return _aimFactor; }
  float GetDelay() const { return _delay; }
  float GetTimeLimit() const { return _timeLimit; }
  float GetVisibility() const { return _visibility; }
  float GetDistance() const { return _distance; }
  bool IsOtherVehicle() const { return _otherVehicle; }

private:
  FireResult &_economicalResult;
  Vector3P &_economicalPos;
  FireResult &_aggressiveResult;
  Vector3P &_aggressivePos;
  int *_flags;
  Vector3P _position;
  Target *_record;
  float _extraCost, _aimFactor, _delay, _timeLimit, _visibility, _distance;
  bool _otherVehicle;
  // The unit whose operative map must accept the candidate.
  const AIBrain *_unit;
};

// A point drawn from the global generator in the ring between the ranges
// around the centre, on the centre's height: the angle uniform, the radius
// maxRange x sqrt(q + u (1 - q)) with q = (minRange / maxRange)^2, so the
// points spread evenly over the ring's area. A band whose largest range is
// not positive has no ring: false, nothing drawn.
bool DrawAttackRingPoint(Vector3P &point, const Vector3P &center, float minRange, float maxRange);

#pragma once
// The flight of a projectile to a target for weapons with a ballistics
// computer (BallisticsSolution), the aim position record the entities'
// aim-position operation fills, and the two small geometry functions of
// the aiming code.
#include "El/Math/math3dP.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Landscape/landCollisions.hpp"

class AmmoType;
class EntityAIFull;
class MagazineType;
class Target;

// Where an entity aims at a target: the world position (soldiers and tanks
// fill it, EntityAIFull::CalculateAimPosition).
struct AimPositionData {
  Vector3P position{0, 0, 0};
  // The shot's flight time to the aim point (0 when no flight was computed).
  float leadTime = 0;
};

// What a shot tells about itself when it is fired: where it was fired from
// (the shooter's world position), its world direction (unit) and how far
// the fire can be seen or heard (the larger of the ammunition's
// "visibleFire" and "audibleFire").
struct FireReport {
  Vector3P origin{0, 0, 0};
  Vector3P direction{0, 0, 1};
  float detectability = 0;
};

// The distance from the point to a + t (b - a), t held in [tMin, tMax]; the
// distance to a for a degenerate segment.
float DistancePointToSegment(const Vector3P &point, const Vector3P &a, const Vector3P &b, float tMin, float tMax);

// The time at which the two moving points are closest; 0 when their
// relative speed squared is at most 0.00001 (the landscape's collision
// code computes the same).
inline float ClosestApproachParameter(const Vector3P &positionA, const Vector3P &velocityA,
                                      const Vector3P &positionB, const Vector3P &velocityB) {
  return TimeOfClosestApproach(positionA, velocityA, positionB, velocityB);
}

// The solution for one weapon holder: the slot used, its magazine and
// ammunition types, the weapon and target positions, the target's speed
// relative to the entity, and the flight time and aim offset found. The
// record lives for one decision; the pointers are not held.
struct BallisticsSolution {
  // The state: not possible, no solution, solved.
  enum State : int { NotPossible = -1, NoSolution = 0, Solved = 1 };
  // The flight is simulated in steps of this many seconds.
  static constexpr float StepSeconds = 0.1f;
  // At most this many steps: a target receding faster than the projectile
  // never lets the final step come, and once the time is large a step no
  // longer changes it, so the flight would run for ever.
  static constexpr int MaxSteps = 100000;
  // Beyond this height over horizontal distance the elevation correction
  // is too steep to count as a solution.
  static constexpr float MaxHeightRatio = 0.1f;

  // Stores the arguments and picks the slot: the current slot, slot 0 when
  // none (or one outside the slots) is selected and the state has slots.
  // False without entity, target, turret type or weapons state, without a
  // slot, when the gunner does not know the target, when the muzzle has no
  // ballistics computer, or without magazine, magazine type or ammunition.
  bool Init(EntityAIFull *entity, const TurretContext &context, const Target *target);
  // Init, then the flight to the target's aim position in the frame of the
  // horizontal line from the weapon to the target (launched along the
  // weapon's current direction); true with the flight time and aim offset
  // stored when a final step reached the target's distance within the
  // ammunition's time to live and the height correction is at most a
  // tenth of the distance.
  bool Solve(EntityAIFull *entity, const TurretContext &context, const Target *target);
  // The orientation along the aim offset with the world up once solved;
  // the identity otherwise.
  Matrix3P GetAimOrientation() const;

  EntityAIFull *_entity = nullptr;
  TurretContext _context;
  const Target *_target = nullptr;
  int _weapon = -1;
  const MagazineType *_magazineType = nullptr;
  const AmmoType *_ammoType = nullptr;
  int _state = NotPossible;
  Vector3P _weaponPosition{0, 0, 0};
  Vector3P _targetPosition{0, 0, 0};
  Vector3P _targetSpeed{0, 0, 0};
  float _flightTime = 0;
  Vector3P _aimOffset{0, 0, 0};
};

// The free fall of a man knocked down: he moves as a rigid body with gravity,
// drag and ground friction while his moves keep playing, exchanges impulses
// with the objects he hits, is hurt by hard landings and impacts, is
// straightened as he comes down and falls through objects when an AI man
// stays stuck in them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Common/perfLog.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float MffGravity = -9.8066f;
// A fall that lands within this time (s) of its start ends at once.
constexpr float MffQuickLanding = 0.6f;
// The collision depth that stands for none measured.
constexpr float MffNoCollision = 1000000.0f;
// A new place is markedly deeper in collision when this share of its depth
// exceeds the old place's.
constexpr float MffDeeperFactor = 0.9f;
// Landing, impact and water damage: from these speeds (m/s), by these
// factors, within this radius.
constexpr float MffLandingSpeed = 7.0f, MffLandingFactor = 0.3f;
constexpr float MffSlideSpeed = 10.0f, MffSlideFactor = 0.15f;
constexpr float MffWaterSpeed = 20.0f, MffWaterFactor = 0.1f;
constexpr float MffDamageScale = 3.0f, MffDamageRadius = 2.0f;
// The share of the speed into the ground that the landing takes off the
// speed along it, and of the normal impulse that friction may take.
constexpr float MffFriction = 0.4f;
// An impact hurts from this many times the own mass (in impulse).
constexpr float MffImpactMass = 5.0f;
// The contact allowance of the ground query of a falling man.
constexpr float MffContactAllowance = 0.05f;
// Water deeper than this makes a man with usable legs swim.
constexpr float MffSwimDepth = 1.4f;
// Legs damaged this much are not usable.
constexpr float MffLegsDamaged = 0.9f;
// A stuck AI man falls through objects after this time (ms).
constexpr int64_t MffStuckMs = 5000;
// Collision stays precise this long (ms) after a falling step.
constexpr int32_t MffPreciseMs = 1000;
// A man faster than this (squared model speed) stays down one more second.
constexpr float MffFastFall2 = 10.0f;
// The straightening reaches this high (m) above the surface, and is done
// at once below the lower height.
constexpr float MffStraightenHeight = 10.0f, MffUprightHeight = 2.0f;
// The sweep's radius and the least share of the way a hit still moves.
constexpr float MffSweepRadius = 0.5f, MffSweepLeast = 0.01f;

float MffSign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

Vector3P MffLimit(const Vector3P &v, float limit) {
  return Vector3P(std::clamp(v.X(), -limit, limit), std::clamp(v.Y(), -limit, limit),
                  std::clamp(v.Z(), -limit, limit));
}

// Adds up consecutive impulses for one entity and hands each sum to the
// entity once the target changes and at the end; the entity's owner is told
// when it is remote.
class MffImpulseAccumulator {
public:
  MffImpulseAccumulator() = default;
  MffImpulseAccumulator(const MffImpulseAccumulator &) = delete;
  MffImpulseAccumulator &operator=(const MffImpulseAccumulator &) = delete;
  ~MffImpulseAccumulator() { Flush(); }
  void Add(Entity *target, const Vector3P &impulse) {
    if (target != _target) {
      Flush();
      _target = target;
    }
    _sum += impulse;
  }
  void Flush() {
    if (_target) _target->AddImpulseNetAware(_sum, VZero);
    _target = nullptr;
    _sum = VZero;
  }

private:
  Entity *_target = nullptr;
  Vector3P _sum = VZero;
};

} // namespace

void Man::CollectSweepHits(CollisionBuffer &result, const Vector3P &from, const Vector3P &to) {
  if (GLandscape) GLandscape->ObjectCollision(result, this, nullptr, from, to, MffSweepRadius, IntersectGeom, IntersectNone);
}

bool Man::SimulateFreeFall(Matrix4P &transform, float deltaT, SimulationImportance precision) {
  const int32_t now = Glob().time;
  const int importance = int(precision);

  // 1. Start of the fall; a landing soon after the start ends it.
  if (_freeFallStart == ManTime::Never) {
    _freeFallStart = now;
  } else if (GetLandContact() && float(int64_t(now) - int64_t(_freeFallStart)) * 0.001f < MffQuickLanding) {
    _fallDownUntil = now;
  }

  // 2. The body step.
  PROFILE_SCOPE(manFF, "other");
  Vector3P force = VZero, friction = VZero, torqueFriction = VZero, offset = VZero;
  PrepareFreeFall(transform, friction, torqueFriction, offset, deltaT, importance);
  const Vector3P current = GetTransform().Position();

  // 3. Moves that changed make the last collision depth unknown.
  if (_moves._primary._move.move != _savedMove || _moves._primary._time != _savedPrimaryTime ||
      _moves._primaryFactor != _savedFactor)
    _lastCollision = MffNoCollision;

  // 4. Out of the objects; the list holds them counted until it goes.
  AutoArray<Ref<Object>> objects;
  Vector3P push = VZero;
  const float depth = PushOutOfCollisionPlain(transform, push, &objects, deltaT, true);
  offset += push;

  // 5. Resting: on land, or on an object that pushes mostly upwards.
  _groundContact = GetLandContact() || (GetObjectContact() && offset.Y() * offset.Y() > 0.09f * offset.SquareSize());

  // 6.-7. The old state's depth; being pushed deeper into objects hurts.
  const float savedDepth = depth > 0 ? SavedStateCollision() : 0.0f;
  if (_lastCollision < savedDepth && depth > 0 && now >= GetCollisionGraceUntil() && !_collidedMenOnly)
    CollisionDamage(depth);

  const float mass = GetMass();
  const float invMass = GetInvMass();
  const bool local = IsLocal();
  const bool damageAllowed = now >= GetDisableDamageUntil();
  const EntityAIType *aiType = GetAIType();
  float invArmor = aiType ? aiType->GetInvArmor() : 0.0f;
  if (IsLyingPosture()) invArmor *= 0.5f;

  // 8. Gravity, unless the new place is markedly deeper in collision.
  if (!(MffDeeperFactor * depth > savedDepth)) {
    const float h = current.Y() - transform.Position().Y();
    const float v = offset.Y();
    float share = 1;
    if (v != 0) {
      const float s = v + h;
      share = std::fabs(s) <= 0.00001f ? 0.0f : std::clamp(h / s, 0.0f, 1.0f);
    }
    force[1] = mass * share * MffGravity;
  }

  // 9. Water.
  if (GetWaterContact()) {
    if (GLandscape) _surfaceRecord = &GLandscape->GetWaterSurface();
    const float speed2 = _speed.SquareSize();
    if (local && damageAllowed && speed2 >= MffWaterSpeed * MffWaterSpeed)
      LocalDamage(VZero, invArmor * MffDamageScale * (std::sqrt(speed2) - MffWaterSpeed) * MffWaterFactor,
                  MffDamageRadius);
  }

  // 10. Landing: the speed into the ground hurts and stops, the speed
  // along it hurts and is slowed.
  if (GetLandContact()) {
    Vector3P normal(-_groundTiltX, 1, -_groundTiltZ);
    normal.Normalize();
    const float into = -_speed.DotProduct(normal);
    if (local && into >= MffLandingSpeed && damageAllowed)
      LocalDamage(VZero, invArmor * MffDamageScale * (into - MffLandingSpeed) * MffLandingFactor, MffDamageRadius);
    Vector3P along = _speed + normal * into;
    const float k = along.Size();
    if (local && k >= MffSlideSpeed && damageAllowed)
      LocalDamage(VZero, invArmor * MffDamageScale * (k - MffSlideSpeed) * MffSlideFactor, MffDamageRadius);
    if (into > 0) {
      if (k > 0.001f) along = along * ((k - std::min(MffFriction * into, k)) / k);
      _speed = along;
    }
  }

  // 11. Impact with the objects met.
  if (GetObjectContact() && objects.Size() > 0) {
    float sumInvMass = 0, sumMass = 0;
    Vector3P sumSpeed = VZero;
    for (const Ref<Object> &object : objects) {
      const Entity *entity = AsEntity(object.GetRef());
      if (!entity || entity->GetSoft()) continue;
      sumInvMass += entity->GetInvMass();
      sumMass += entity->GetMass();
      sumSpeed += entity->GetSpeed();
    }
    const float count = float(objects.Size());
    const Vector3P relative = _speed - sumSpeed * (1.0f / count);
    Vector3P normal = VZero;
    bool impact = true;
    if (offset.SquareSize() >= 0.0001f) normal = offset.Normalized();
    else if (relative.SquareSize() > 0.0001f) normal = relative.Normalized();
    else impact = false;
    const float approach = impact ? -relative.DotProduct(normal) : 0.0f;
    // A body without mass against soft objects only has nothing to push
    // against: no impact instead of an infinite impulse.
    const float denominator = invMass + sumInvMass;
    if (impact && approach > 0 && denominator > 0) {
      const float j = approach / denominator;
      Vector3P impulse = normal * j;
      const Vector3P tangent = relative + normal * approach;
      const float t = tangent.Size();
      if (t > 0.0001f) impulse -= tangent * (std::min(MffFriction * j, mass * t) / t);
      _speed += impulse * invMass;

      if (local) {
        const float excess = impulse.Size() - MffImpactMass * mass;
        const bool hard = invMass * excess > MffImpactMass;
        if (hard && damageAllowed) LocalHit(this, excess, VZero);
        MffImpulseAccumulator accumulator;
        for (const Ref<Object> &object : objects) {
          Entity *entity = AsEntity(object.GetRef());
          if (!entity) continue;
          if (!hard && dynamic_cast<Man *>(entity)) continue;
          Vector3P share = VZero;
          if (entity->GetSoft()) share = impulse * (-1.0f / count);
          else if (sumMass > 0) share = impulse * (-entity->GetMass() / sumMass);
          accumulator.Add(entity, share);
          if (!entity->IsLocal()) entity->AddImpulse(share, VZero);
        }
      }
    }
  }

  // 12. Deeper in collision: back to the old place and out of it; a man
  // waiting to land who cannot move is stuck.
  if (MffDeeperFactor * depth > savedDepth) {
    transform.SetPosition(current);
    objects.Clear();
    Vector3P out = VZero;
    _lastCollision = PushOutOfCollisionPlain(transform, out, &objects, deltaT, false);
    transform.SetPosition(transform.Position() + out);
    if (_pendingLanding && now < _stuckSince) _stuckSince = now;
  } else {
    _lastCollision = depth;
    if (_pendingLanding) {
      const float moved2 = current.Distance2(transform.Position());
      if (moved2 > deltaT * deltaT) _stuckSince = ManTime::Never;
      else if (now < _stuckSince) _stuckSince = now;
    }
  }

  // 13. An AI man stuck for long falls through the objects; the difference
  // is taken in 64 bits, so no clock value can overflow it.
  if (int64_t(_stuckSince) < int64_t(now) - MffStuckMs) _ignoreCollisions = !IsPlayer();

  // 14. Gravity, friction and the pending impulses.
  IntegrateMotion(deltaT, friction, torqueFriction, force, VZero, 0.0f);
  DirectionWorldToModel(_modelSpeed, _speed);

  // 15.-16. Bookkeeping; a fast man stays down.
  _lastHardMoveTime = now;
  _preciseCollisionUntil = int32_t(std::max<int64_t>(_preciseCollisionUntil, int64_t(now) + MffPreciseMs));
  if (_modelSpeed.SquareSize() > MffFastFall2) FallDown(1.0f);

  // 17. The move state the next step compares with.
  _savedMove = _moves._primary._move.move;
  _savedMoveContext = _moves._primary._move.context;
  _savedPrimaryTime = _moves._primary._time;
  _savedFactor = _moves._primaryFactor;
  // 18. The object list goes with its scope.
  return true;
}

bool Man::PrepareFreeFall(Matrix4P &transform, Vector3P &friction, Vector3P &torqueFriction, Vector3P &offset,
                          float deltaT, int importance) {
  // 1.-2. The saved state, the moves and the gun.
  SaveMovementState();
  float turn = 0, moveX = 0, moveZ = 0;
  const bool changed = AdvanceMoves(turn, moveX, moveZ, deltaT, importance);
  TurnGun(deltaT, changed);

  // 3. The rigid body's next transform.
  ApplyImpulses();
  transform = PredictTransform(deltaT);
  const Matrix4P &frame = GetTransform();
  const Vector3P current = frame.Position();

  // 4. Resting: pressed slightly down, and the animation's step is blended
  // into the displacement along the ground.
  if (_groundContact) {
    Vector3P d = transform.Position() - current;
    if (d.Y() > -0.011f && d.Y() < 0.002f) d[1] = -0.011f;
    const Vector3P step = frame.DirectionAside() * moveX + frame.Direction() * moveZ;
    for (int k : {0, 2}) {
      const float b = step[k];
      float &c = d[k];
      if (b > 0) {
        if (b > c) c = c < 0 ? c + b : b;
      } else if (b < c) {
        c = c > 0 ? c + b : b;
      }
    }
    transform.SetPosition(current + d);
  }

  // 5.-7. Drag, and the friction of the medium.
  const float mass = GetMass();
  const Vector3P v = GetModelSpeed();
  Vector3P drag;
  for (int k = 0; k < 3; ++k) drag[k] = mass * (std::fabs(v[k]) * v[k] * 0.002f + v[k] * 0.01f);
  _angMomentum = MffLimit(_angMomentum, 10.0f);
  if (GetLandContact()) {
    torqueFriction = _angMomentum;
    for (int k = 0; k < 3; ++k) drag[k] += mass * (v[k] * 0.5f + MffSign(v[k]) * 10.0f) * 0.5f;
  } else if (_waterDepth > 0.5f) {
    torqueFriction = _angMomentum * 0.6f;
    for (int k = 0; k < 3; ++k) drag[k] += mass * (v[k] * 0.3f + MffSign(v[k]) * 10.0f);
  } else {
    torqueFriction = _angMomentum * 0.3f;
  }
  friction = frame.Orientation() * drag;

  // 8. This step's contacts are found anew.
  const bool wasResting = _groundContact;
  _groundContact = false;
  _objectContact = false;
  _bumped = false;

  // 9. The sweep of the body point against objects.
  if (deltaT > 0 && importance < 1) {
    Vector3P from;
    AimingPosition(from, nullptr);
    const Vector3P to = transform.FastTransform(PositionWorldToModel(from));
    if (to.Distance2(from) > 0.01f && !_ignoreCollisions) {
      CollisionBuffer hits;
      CollectSweepHits(hits, from, to);
      float t = 1;
      for (int i = 0; i < hits.Size(); ++i) {
        const Object *object = hits[i].object.GetRef();
        if (!object || object->IsLight()) continue;
        _objectContact = true;
        if (!object->GetSoft()) _bumped = true;
        t = std::min(t, hits[i].under);
      }
      if (t < 1) {
        t = std::max(t, MffSweepLeast);
        const Vector3P old = transform.Position();
        const Vector3P swept = old * t + current * (1 - t);
        transform.SetPosition(swept);
        offset += swept - old;
      }
    }
  }

  // 10. Straightening near the surface.
  if (GLandscape) {
    const float h = GLandscape->RoadSurfaceYPos(current + Vector3P(0, 0.5f, 0));
    const Vector3P up = frame.DirectionUp();
    if (current.Y() - h < MffStraightenHeight && (up - VUp).SquareSize() > 1e-6f) {
      if (_speed.Y() < 0) _angMomentum = VZero;
      if (current.Y() - h < MffUprightHeight) {
        transform.Orientation().SetUpAndDirection(VUp, frame.Direction());
      } else {
        const Vector3P newUp = up + MffLimit(VUp - up, deltaT);
        transform.Orientation().SetUpAndDirection(newUp, frame.Direction());
      }
    }
  }

  // 11. The turn of the moves while resting.
  if (wasResting && std::fabs(turn) > 0.0001f) {
    Matrix3P rotation;
    rotation.SetRotationY(turn);
    const Vector3P direction = rotation * transform.Direction();
    transform.Orientation().SetUpAndDirection(transform.DirectionUp(), direction);
  }

  // 12. The ground.
  PlaceOnGroundFalling(transform);
  return true;
}

void Man::PlaceOnGroundFalling(Matrix4P &transform) {
  GroundContactArray contacts;
  CollectGroundContacts(contacts, transform, MffContactAllowance);
  _waterDepth = 0;
  _groundTiltX = 0;
  _groundTiltZ = 0;
  _landContact = false;
  _waterContact = false;
  float lift = 0;
  if (contacts.Size() == 0) {
    _groundTrans = MIdentity;
    return;
  }

  float best = -MffContactAllowance;
  for (const GroundContactInfo &info : contacts) {
    const float c = info.depth - MffContactAllowance;
    if (!(c >= 0)) continue;
    if (info.water == 0) {
      _landContact = true;
      if (c >= best) {
        best = c;
        _groundTiltX = info.dX;
        _groundTiltZ = info.dZ;
        _groundPoint = info.pos;
        if (info.roadwayObject && info.texture) _surfaceRecord = info.texture->GetSurface();
      }
    } else {
      _waterDepth = std::max(_waterDepth, c);
      _waterContact = true;
      lift = info.depth;
    }
  }

  if (_landContact) {
    transform.SetPosition(transform.Position() + Vector3P(0, best, 0));
    _groundPoint = _groundPoint + Vector3P(0, best, 0);
    UpdateGroundTrans(transform);
  } else {
    _groundTrans = MIdentity;
  }

  if (_waterDepth > MffSwimDepth) {
    const ManType *manType = GetManType();
    const int legs = manType ? manType->GetHitLegs() : -1;
    if (GetHitPartDamage(legs) < MffLegsDamaged) _swimming = true;
  }
  const MovesTypeMan *type = GetMovesType();
  if (type && _moves.GetUpDegree(*type) == MPSwimming && _swimming)
    transform.SetPosition(transform.Position() + Vector3P(0, lift, 0));
}

// The man's ground contact and the resolution of his collisions: a proposed
// transform is put on the ground (land and water, swimming, the body's fit
// to the slope), pushed out of the objects around it, retried without its
// turn, as a pure turn or with the move's safe collision shape, and finally
// accepted or reverted to the saved state; being pushed into objects hurts.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The collision depth that stands for none measured.
constexpr float MgcNoCollision = 1000000.0f;
// Ground contacts lie this far under the surface the query raises.
constexpr float MgcContactOffset = 0.5f;
// Turns up to this count as none.
constexpr float MgcNoTurn = 1e-6f;
// The slopes the body fits to.
constexpr float MgcMaxTilt = 0.5f;
// On-land values up to this fit the feet only (the shear).
constexpr float MgcShearOnly = 1e-5f;
// Water deeper than this makes a man with usable legs swim.
constexpr float MgcSwimDepth = 1.4f;
// Legs damaged this much are not usable.
constexpr float MgcLegsDamaged = 0.9f;
// A step is worse than the reference when 0.9 x its depth exceeds it.
constexpr float MgcWorseFactor = 0.9f;
// The old state is pushed into when its depth grew beyond this share.
constexpr float MgcPushedIn = 0.999f;
// The push-out speed limit (m/s) and the speed above which the cosine
// counts tenfold (squared, m2/s2).
constexpr float MgcPushSpeed = 15.0f;
constexpr float MgcFastSpeed2 = 100.0f;
// Collision damage: from this depth, by this factor and radius.
constexpr float MgcDamageDepth = 0.15f;
constexpr float MgcDamageFactor = 2.0f * 3.0f;
constexpr float MgcDamageRadius = 2.0f;
// Squared speeds from this on are hard moves.
constexpr float MgcHardMove2 = 0.010000001f;

// The current moves of a motion state: primary and secondary with their
// contexts and phases, and the blend factor. Contexts are held counted.
struct MgcMoveState {
  int primary = -1, secondary = -1;
  Ref<ActionContextBase> primaryContext, secondaryContext;
  float primaryTime = 0, secondaryTime = 0, factor = 1;

  static MgcMoveState Of(const MotionState &state) {
    MgcMoveState s;
    s.primary = state._primary._move.move;
    s.primaryContext = state._primary._move.context;
    s.primaryTime = state._primary._time;
    s.secondary = state._secondary._move.move;
    s.secondaryContext = state._secondary._move.context;
    s.secondaryTime = state._secondary._time;
    s.factor = state._primaryFactor;
    return s;
  }
  void ApplyTo(MotionState &state) const {
    state._primary.SetMove(primary, primaryContext, false);
    state._primary._time = primaryTime;
    state._secondary.SetMove(secondary, secondaryContext, false);
    state._secondary._time = secondaryTime;
    state._primaryFactor = factor;
  }
};

// Puts the saved moves and collision flags of the man in place for its
// lifetime and the current ones back when it ends, on every path.
class MgcSavedStateScope {
public:
  MgcSavedStateScope(MotionState &moves, bool &precise, bool &safeShape, const MgcMoveState &saved, bool savedPrecise,
                     bool savedSafeShape)
      : _moves(moves), _precise(precise), _safeShape(safeShape), _current(MgcMoveState::Of(moves)),
        _currentPrecise(precise), _currentSafeShape(safeShape) {
    saved.ApplyTo(moves);
    precise = savedPrecise;
    safeShape = savedSafeShape;
  }
  ~MgcSavedStateScope() {
    _current.ApplyTo(_moves);
    _precise = _currentPrecise;
    _safeShape = _currentSafeShape;
  }
  MgcSavedStateScope(const MgcSavedStateScope &) = delete;
  MgcSavedStateScope &operator=(const MgcSavedStateScope &) = delete;

private:
  MotionState &_moves;
  bool &_precise;
  bool &_safeShape;
  MgcMoveState _current;
  bool _currentPrecise, _currentSafeShape;
};

// Each component of v limited to +-limit.
Vector3P MgcLimit(const Vector3P &v, float limit) {
  return Vector3P(std::clamp(v.X(), -limit, limit), std::clamp(v.Y(), -limit, limit),
                  std::clamp(v.Z(), -limit, limit));
}

} // namespace

void Man::CollectGroundContacts(GroundContactArray &result, const Matrix4P &frame, float offset) {
  if (GLandscape) GLandscape->GroundCollision(result, this, frame, offset, 0.0f, false, false);
}

void Man::PlaceOnGround(Matrix4P &transform, float turn, float deltaT, bool applyTurn) {
  const MovesTypeMan *type = GetMovesType();
  const int posture = type ? _moves.GetUpDegree(*type) : -1;
  const bool dead = posture == MPDead;
  const Matrix4P &current = GetTransform();

  // 1. Orientation.
  if (applyTurn) {
    if (dead) {
      float dX = 0, dZ = 0;
      if (GLandscape)
        GLandscape->RoadSurfaceYPos(transform.Position() + Vector3P(0, 0.5f, 0), &dX, &dZ, nullptr, UseObjectsLoad,
                                    nullptr, this);
      Vector3P normal(-dX, 1, -dZ);
      normal.Normalize();
      const Vector3P up = transform.DirectionUp();
      const Vector3P newUp = up + MgcLimit(normal - up, deltaT);
      transform.Orientation().SetUpAndDirection(newUp, transform.Direction());
    } else if (std::fabs(turn) > MgcNoTurn) {
      Matrix3P rotation;
      rotation.SetRotationY(turn);
      transform.Orientation().SetUpAndDirection(VUp, current.Orientation() * rotation.Direction());
    } else {
      transform.Orientation() = current.Orientation();
    }
  }

  // 2. Contacts start cleared.
  _landContact = false;
  _waterContact = false;
  float best = -MgcContactOffset - std::fabs(GetModelSpeed().Z()) * deltaT;
  float lift = 0;

  // 3. The ground and water under the geometry.
  GroundContactArray contacts;
  CollectGroundContacts(contacts, transform, MgcContactOffset - _hideBody);
  if (!dead) {
    _waterDepth = 0;
    for (const GroundContactInfo &info : contacts) {
      const float d = info.depth - MgcContactOffset;
      if (info.water == 0) {
        if (d > best) {
          _landContact = true;
          best = d;
          _surfaceRecord = info.texture ? info.texture->GetSurface() : nullptr;
          _groundPoint = info.pos;
          _groundTiltX = info.dX;
          _groundTiltZ = info.dZ;
        }
        if (d < 0) _swimming = false;
      } else {
        _waterDepth = std::max(_waterDepth, d);
        _waterContact = true;
        // The last water contact lifts a swimmer.
        lift = d;
      }
    }
    if (_waterContact && GLandscape) _surfaceRecord = &GLandscape->GetWaterSurface();
  } else {
    for (const GroundContactInfo &info : contacts) {
      if (info.depth < 0) continue;
      const float d = info.depth - MgcContactOffset;
      if (info.water == 0) {
        best = std::max(best, d);
        _landContact = true;
        _groundPoint = info.pos;
        _groundTiltX = info.dX;
        _groundTiltZ = info.dZ;
      } else {
        _waterDepth = std::max(_waterDepth, d);
        _waterContact = true;
      }
    }
  }

  // 4. Onto the ground.
  if (_landContact && applyTurn) {
    transform.SetPosition(transform.Position() + Vector3P(0, best, 0));
    _groundPoint = _groundPoint + Vector3P(0, best, 0);
  }

  // 5. Swimming.
  if (_waterDepth > MgcSwimDepth) {
    const ManType *manType = GetManType();
    const int legs = manType ? manType->GetHitLegs() : -1;
    if (GetHitPartDamage(legs) < MgcLegsDamaged) _swimming = true;
  }
  if (posture == MPSwimming && _swimming)
    transform.SetPosition(transform.Position() + Vector3P(0, lift, 0));

  // 6. The body's fit to the ground.
  UpdateGroundTrans(transform);
}

void Man::RebuildGroundFit() {
  if (GetMoveOutState() != MOIn) return;
  // The geometry's legs follow _groundTrans, so the contacts are taken a
  // second time with the fit the first found, as the step before a save
  // took them with the fit of its own previous step.
  for (int pass = 0; pass < 2; ++pass) {
    Matrix4P transform = GetTransform();
    PlaceOnGround(transform, 0, 0, false);
  }
}

void Man::UpdateGroundTrans(const Matrix4P &transform) {
  const float w = GetOnLandValue();
  const float tx = std::clamp(_groundTiltX, -MgcMaxTilt, MgcMaxTilt);
  const float tz = std::clamp(_groundTiltZ, -MgcMaxTilt, MgcMaxTilt);
  const Matrix3P toModel = transform.Orientation().InverseGeneral();
  const Vector3P slope = toModel * Vector3P(tx, 0, tz);
  Matrix4P shear = MIdentity;
  shear.Set(1, 0) = slope.X();
  shear.Set(1, 2) = slope.Z();
  if (!(w > MgcShearOnly)) {
    _groundTrans = shear;
    return;
  }
  Vector3P normal = toModel * Vector3P(-tx, 1, -tz);
  normal.Normalize();
  Matrix4P rotation = MIdentity;
  rotation.Orientation().SetUpAndDirection(normal, VForward);
  Matrix4P fit = MIdentity;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) fit.Set(r, c) = w * rotation.Get(r, c) + (1 - w) * shear.Get(r, c);
  _groundTrans = fit;
}

float Man::PushOutOfCollision(Matrix4P &transform, float turn, float deltaT, float reference, bool first) {
  Vector3P push = VZero;
  const float depth = TestObjectCollision(transform, false, &push, first);
  _collidedSoftSaved = _collidedSoft;
  if (depth <= 0 || push.SquareSize() <= 0) return depth;

  // A man standing still (or a zero push) has no angle: c is 0 then.
  const Vector3P &speed = GetSpeed();
  float c = speed.SquareSize() > 0 ? push.CosAngle(speed) : 0.0f;
  if (speed.SquareSize() > MgcFastSpeed2) c *= 10;
  const float limit = deltaT * (MgcPushSpeed - c);
  const float length = push.Size();
  if (length > limit) push = push * (limit / length);

  Matrix4P pushed = transform;
  pushed.SetPosition(transform.Position() + push);
  PlaceOnGround(pushed, turn, deltaT, true);
  const float pushedDepth = TestObjectCollision(pushed, false, nullptr, false);
  if (pushedDepth <= depth) {
    transform = pushed;
    _collidedSoftSaved = _collidedSoft;
    return pushedDepth;
  }
  return depth;
}

float Man::PushOutOfCollisionPlain(Matrix4P &transform, Vector3P &push, AutoArray<Ref<Object>> *objects,
                                   float deltaT, bool cursorUpdate) {
  push = VZero;
  const float depth = TestObjectCollision(transform, false, &push, cursorUpdate, objects);
  _collidedSoftSaved = _collidedSoft;
  if (depth <= 0 || push.SquareSize() <= 0) return depth;
  Matrix4P pushed = transform;
  pushed.SetPosition(transform.Position() + push);
  PlaceOnGround(pushed, 0, deltaT, false);
  const float pushedDepth = TestObjectCollision(pushed, false, nullptr, false);
  if (pushedDepth <= depth) {
    transform = pushed;
    _collidedSoftSaved = _collidedSoft;
    return pushedDepth;
  }
  return depth;
}

float Man::SavedStateCollision() {
  MgcMoveState saved;
  saved.primary = _savedMove;
  saved.primaryContext = _savedMoveContext;
  saved.primaryTime = _savedPrimaryTime;
  saved.secondary = _savedSecondaryMove;
  saved.secondaryContext = _savedSecondaryContext;
  saved.secondaryTime = _savedSecondaryTime;
  saved.factor = _savedFactor;
  MgcSavedStateScope scope(_moves, _preciseCollision, _useSafeCollisionShape, saved, _preciseCollisionSaved,
                           _useSafeCollisionShapeSaved);
  Matrix4P transform = GetTransform();
  PlaceOnGround(transform, 0, 0, false);
  return TestObjectCollision(transform, true, nullptr, false);
}

void Man::RevertMovement() {
  const bool movesChanged = _moves._primary._move.move != _savedMove || _moves._primary._time != _savedPrimaryTime ||
                            _moves._primaryFactor != _savedFactor;
  MgcMoveState saved;
  saved.primary = _savedMove;
  saved.primaryContext = _savedMoveContext;
  saved.primaryTime = _savedPrimaryTime;
  saved.secondary = _savedSecondaryMove;
  saved.secondaryContext = _savedSecondaryContext;
  saved.secondaryTime = _savedSecondaryTime;
  saved.factor = _savedFactor;
  saved.ApplyTo(_moves);
  _groundTrans = _groundTransSaved;
  _hideBody = _hideBodySaved;
  _landContact = _savedEntityFlag1;
  _waterContact = _savedEntityFlag2;
  _waterDepth = _waterDepthSaved;
  _surfaceRecord = _savedSurfaceRecord;
  _speed = _savedSpeed;
  _angMomentum = _savedAngVelocity;
  _useSafeCollisionShape = _useSafeCollisionShapeSaved;
  _acceleration = VZero;
  if (movesChanged) _lastCollision = MgcNoCollision;
}

void Man::CollisionDamage(float depth) {
  if (!IsLocal() || !(depth >= MgcDamageDepth)) return;
  const EntityAIType *type = GetAIType();
  float invArmor = type ? type->GetInvArmor() : 0.0f;
  if (IsLyingPosture()) invArmor *= 0.5f;
  LocalDamage(VZero, invArmor * (depth - MgcDamageDepth) * MgcDamageFactor, MgcDamageRadius);
}

void Man::ResolveCollisions(Matrix4P &transform, float turn, bool &moved, float deltaT, int importance) {
  if (importance >= 2) {
    ClearCursorObject();
    return;
  }
  const int32_t now = Glob().time;
  float depth = 0;
  float reference = 0;
  bool safeTried = false;
  const bool turning = std::fabs(turn) > MgcNoTurn;

  if (importance == 1) {
    ClearCursorObject();
  } else {
    const Matrix4P proposed = transform;
    bool measured = false;
    _retriedSteady = false;
    if (!moved) {
      reference = SavedStateCollision();
      measured = true;
      if (!(reference > 0)) {
        ClearCursorObject();
        return;
      }
      moved = true;
    }
    const MovesTypeMan *type = GetMovesType();
    const bool isPlayer = GWorld && GWorld->GetRealPlayer() == this;
    bool first = true;
    // Both restarts (the safe shape, the player's steady retry) may come at
    // most once each; counting them keeps any data from looping.
    int restarts = 0;
    for (;;) {
      const MoveInfoMan *move = type ? GetManMoveInfo(*type, _moves._primary._move.move) : nullptr;
      const bool safe = move && move->_collisionShapeSafe;
      if (!_safeCollisionEnabled || !safe) _useSafeCollisionShape = false;

      depth = PushOutOfCollision(transform, turn, deltaT, reference, first);
      if (depth > 0 && !measured) {
        reference = SavedStateCollision();
        measured = true;
      }

      if (MgcWorseFactor * depth > reference && turning) {
        if (_safeCollisionEnabled && safe && _useSafeCollisionShape) {
          transform = GetTransform();
          PlaceOnGround(transform, turn, deltaT, true);
          depth = PushOutOfCollision(transform, turn, deltaT, reference, false);
          safeTried = true;
        } else {
          // The move without the turn, then the turn without the move.
          Matrix4P noTurn = proposed;
          PlaceOnGround(noTurn, 0, deltaT, true);
          float d = PushOutOfCollision(noTurn, 0, deltaT, reference, false);
          if (d <= reference) {
            transform = noTurn;
            depth = d;
          } else {
            Matrix4P pureTurn = GetTransform();
            PlaceOnGround(pureTurn, turn, deltaT, true);
            d = PushOutOfCollision(pureTurn, turn, deltaT, reference, false);
            if (d <= reference) {
              transform = pureTurn;
              depth = d;
            }
          }
        }
      }

      bool restart = false;
      if (safe && MgcWorseFactor * depth > reference && _safeCollisionEnabled && !_useSafeCollisionShape &&
          turning) {
        _useSafeCollisionShape = true;
        restart = true;
      } else if (isPlayer && _collidedSolid && _collidedSoftSaved && !_retriedSteady && depth > 0 &&
                 reference > 0 && !safe) {
        _retriedSteady = true;
        if (_lastCollision < MgcPushedIn * reference && now >= GetCollisionGraceUntil() && !_collidedMenOnly)
          CollisionDamage(depth);
        restart = true;
      }
      if (!restart || restarts >= MaxCollisionRestarts) break;
      ++restarts;
      transform = proposed;
      PlaceOnGround(transform, 0, 0, false);
      reference = 0;
      measured = false;
      first = false;
    }

    // Pushed into: the old state is deeper in collision than when it was
    // accepted.
    if (!_retriedSteady && _lastCollision < MgcPushedIn * reference && depth > 0 &&
        now >= GetCollisionGraceUntil() && !_collidedMenOnly)
      CollisionDamage(depth);
  }

  // Acceptance.
  if (moved) {
    if (MgcWorseFactor * depth > reference && !safeTried) {
      RevertMovement();
      transform = GetTransform();
      moved = false;
    } else {
      if (_landContact) _speed[1] = _groundTiltX * _speed.X() + _groundTiltZ * _speed.Z();
      if (_speed.SquareSize() >= MgcHardMove2) _lastHardMoveTime = now;
      _acceleration = VZero;
      _angVelocity = VZero;
      _angMomentum = VZero;
      if (_retriedSteady) {
        _retriedSteady = false;
        depth = TestObjectCollision(transform, false, nullptr, false);
      }
      _lastCollision = depth;
      if (_useSafeCollisionShape) {
        _useSafeCollisionShape = false;
        if (TestObjectCollision(transform, false, nullptr, false) > 0) _useSafeCollisionShape = true;
        else _lastCollision = MgcNoCollision;
      }
    }
  }

  if (_landContact) _pendingLanding = false;

  // Collisions switched off stay off until the man is free of every object.
  if (_ignoreCollisions) {
    _ignoreCollisions = false;
    _stuckSince = ManTime::Never;
    if (TestObjectCollision(transform, false, nullptr, false) > 0) _ignoreCollisions = true;
  }
}

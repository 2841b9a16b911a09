/*
 * Turns committed camera parameters into movement, or flies the camera from input while manual
 * mode is on. Commit takes over the flagged values as goals with an end time on the millisecond
 * game clock, and lowers their flags. Simulate then carries position, fov range and focus towards
 * these goals step by step. The direction is not part of that step: GetCameraFOV turns the camera
 * to its aim point when it is asked for the fov, so the query changes the camera. Manual flight
 * has to keep the current target in line with the view for the same reason.
 */
#include "lib/Buildings/cameraVehicle.hpp"

#include <algorithm>
#include <cmath>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken CameraVehicleClassToken{"CameraVehicle"};

namespace {

// The preloading's constants: the largest distance, the time budget, the
// level-of-detail quality and how long a request is kept (seconds).
constexpr float PreloadMaxDistance = 700.0f;
constexpr float PreloadTimeBudget = 0.008f;
constexpr float PreloadQuality = 0.5f;
constexpr float PreloadKeepTime = 15.0f;

// The free flight: the fov limits, the turbo factor and the inertia's
// limits of a velocity change per step.
constexpr float ManualMinFov = 0.01f, ManualMaxFov = 2.0f;
constexpr float FreeLookFov = 0.7f;
// These bounds apply per step and per world axis, since the input has been turned into world axes
// before they are used.
constexpr float InertiaMaxChangeXY = 5.0f, InertiaMaxChangeZ = 10.0f;

float CameraInputAction(int32_t action) { return GInput().GetAction(action); }
bool Pressed(int32_t action) { return GInput().GetActionToDo(action); }

// The frame of a heading: the direction kept, up from the world's up.
Matrix3P HeadingFrame(const Vector3P &direction) {
  Matrix3P frame;
  frame.SetDirectionAndUp(direction, VUp);
  return frame;
}

// The remaining path of a trapezoidal speed profile: acceleration a for
// the time d at both ends, total time t, e of it remaining.
float RemainingPath(float a, float d, float t, float e) {
  // Braking phase: the speed falls evenly to zero at the end. With a = 4, d = 5 and e = 5 there
  // are 4 * 25 / 2 = 50 m left.
  if (e <= d) return a * e * e * 0.5f;
  // Cruising phase: the distance at the top speed a * d up to the braking point, plus the braking
  // distance.
  if (t - e >= d) return a * d * (e - d) + a * d * d * 0.5f;
  const float elapsed = t - e;
  // Speeding up: the whole path a * d * (t - d) less what has been covered. With a = 4, d = 5, t =
  // 10 and e = 8 that is 100 - 8 = 92 m.
  return a * d * (t - d) - a * elapsed * elapsed * 0.5f;
}

} // namespace

CameraVehicle::CameraVehicle(EntityType *type) : CameraHolder(type) {
  if (type && type->HasParamEntry()) {
    const RString name = MemberText(type->GetParamEntry(), "crossHairs");
    if (name.Data() && name.Data()[0]) _crossHairsTexture = GlobLoadTexture(NormalizeTextureName(name).Data());
  }
}

bool CameraVehicle::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CameraVehicleClassToken || CameraHolder::IsKindOf(token);
}

Ref<Object> CreateCameraVehicle(EntityType *type, bool) { return Ref<Object>(new CameraVehicle(type)); }

// ---- commands ----

void CameraVehicle::Command(const char *text) {
  // A null text falls through to the base, which ignores it.
  if (text && stricmp(text, "inertia on") == 0)
    _inertia = true;
  else if (text && stricmp(text, "inertia off") == 0)
    _inertia = false;
  else
    CameraHolder::Command(text);
}

void CameraVehicle::Commit(float seconds) {
  const int32_t now = Glob().time;
  const int32_t end = CameraTime::After(now, seconds);
  _commitStart = now;
  // The profile is reset even if this commit gives no position. A zero acceleration time selects
  // even speed in SimulateCommitted, so a move already under way continues evenly to its old end.
  _commitAcceleration = 0.001f;
  _commitAccelerationTime = 0;
  if (_set._camPos) {
    // The jump is measured from the previous destination and not from where the camera is now. It
    // must be tested before _destination is overwritten.
    if (seconds <= 0 && _setPars._camPos.Distance(_destination) > CutDistance) {
      if (GScene) GScene->OnCameraCut();
      if (GWorld) GWorld->OnCameraCut();
    }
    _destination = _setPars._camPos;
    _positionEnd = end;
    _set._camPos = false;
    if (_inertia && seconds > 0) {
      const float path = Position().Distance(_destination);
      // The least acceleration that covers the path in the time speeds up for one half and brakes
      // for the other: 100 m in 10 s gives 4 * 100 / 100 = 4, and an acceleration time of 5 s. The
      // floor of 0.001 matters for very short paths.
      _commitAcceleration = std::max(_commitAcceleration, 4 * path / (seconds * seconds));
      // Solves path = a * d * (t - d) for d. For 0.016 m in 10 s the floor holds, the root is 100
      // - 64 = 36 and d is (10 - 6) / 2 = 2 s. Rounding can push the root just below zero, which
      // is then taken as half the time.
      const float root = seconds * seconds - 4 * path / _commitAcceleration;
      _commitAccelerationTime = root >= 0 ? (seconds - std::sqrt(root)) * 0.5f : seconds * 0.5f;
    }
  }
  if (_set._target) {
    // The old target is kept before it is replaced, because GetTargetInView blends from it to the
    // new one.
    _previousTarget = _currentTarget;
    _currentTarget = _setPars._target;
    _targetEnd = end;
    _targetStart = now;
    _set._target = false;
  }
  if (_set._camFovMinMax) {
    _fovMinTarget = _setPars._camFovMin;
    _fovMaxTarget = _setPars._camFovMax;
    _fovRangeEnd = end;
    _set._camFovMinMax = false;
  }
  if (_set._focus) {
    _focusDistanceTarget = _setPars._camFocusDistance;
    _focusBlurTarget = _setPars._camFocusBlur;
    _focusEnd = end;
    _set._focus = false;
  }
  // The latest end wins, so a short commit does not cut the wait for a longer one. This happens
  // even when no flag was raised, so an empty commit still delays IsCommitted.
  _committedUntil = std::max(_committedUntil, end);
  // With no time to wait the goals are already due, and a step of zero length applies them at once
  // unless manual mode is on.
  if (seconds <= 0) Simulate(0, SimulationImportance(0));
}

void CameraVehicle::CommitPrepared(float seconds) {
  // The copies must come before Commit, which reads the set store alone. Values set directly and
  // not yet committed go along with them.
  CopyPreparedPosition();
  CopyPreparedFov();
  CopyPreparedTarget();
  CopyPreparedFovRange();
  CopyPreparedFocus();
  Commit(seconds);
  // Preloading need not outlast the move it was meant for, so its end can be brought forward here
  // but not pushed back.
  _preloadEnd = std::min(_preloadEnd, CameraTime::After(Glob().time, seconds));
}

void CameraVehicle::Preload(float seconds) {
  // Prepared values come first, then set ones not yet committed, then the camera's present state.
  _preloadPosition = _prep._camPos ? _preparedPars._camPos : _set._camPos ? _setPars._camPos : Position();
  Vector3P direction = Orientation().Direction();
  const CameraTarget *target = _prep._target ? &_preparedPars._target : _set._target ? &_setPars._target : nullptr;
  if (target) {
    const Vector3P towards = target->GetPoint() - _preloadPosition;
    // A target at the very position has no direction, so the present view direction is kept.
    if (towards.SquareSize() > 0) direction = towards.Normalized();
  }
  _preloadDirection = direction;
  _preloadFov = _prep._camFov ? _preparedPars._camFov : _set._camFov ? _setPars._camFov : 1.0f;
  // Nothing longer than the limit, and no time that is not a number.
  if (!(seconds > 0 && seconds <= MaxPreloadSeconds)) seconds = MaxPreloadSeconds;
  _preloadEnd = CameraTime::After(Glob().time, seconds);
  // Simulate polls the loading from here on, until it is complete or _preloadEnd is reached.
  _preloaded = false;
}

bool CameraVehicle::IsCommitted() const { return Glob().time >= _committedUntil; }

// ---- the step ----

void CameraVehicle::Simulate(float deltaT, SimulationImportance precision) {
  // Preloading runs in both modes and ahead of the movement. The base step comes last and is
  // skipped if the manual step has deleted the camera.
  SimulatePreload();
  if (_manual)
    SimulateManual(deltaT);
  else
    SimulateCommitted(deltaT);
  if (!IsDeleted()) Entity::Simulate(deltaT, precision);
}

void CameraVehicle::SimulatePreload() {
  if (Glob().time >= _preloadEnd) {
    // Running out of time counts as loaded, so a script waiting on IsPreloaded is released in any
    // case. The early starting value of _preloadEnd gives the same answer before the first
    // Preload.
    _preloaded = true;
    return;
  }
  float distance = PreloadMaxDistance;
  if (GScene) distance = std::min(distance, GScene->GetViewDistance());
  if (GWorld) {
    float viewDistance = 0, terrainGrid = 0;
    GWorld->GetViewDistanceLimits(viewDistance, terrainGrid, GWorld->GetMode());
    distance = std::min(distance, viewDistance);
  }
  if (!GLandscape) return;
  // The preloading weighs the view cone from a viewer towards the position:
  // a viewer behind the position gives the preload direction.
  const Vector3P viewer = _preloadPosition - _preloadDirection;
  _preloaded = GLandscape->PreloadData(_preloadPosition, distance, PreloadTimeBudget, PreloadQuality, nullptr, false,
                                       PreloadKeepTime, false, &viewer, _preloadFov);
}

void CameraVehicle::SimulateCommitted(float deltaT) {
  const int32_t now = Glob().time;
  // A destination within about 0.7 m of the world origin counts as not given, which keeps a new
  // camera where it is until a position is committed.
  if (_destination.SquareSize() > 0.5f) {
    if (now < _positionEnd) {
      const float remaining = CameraTime::SecondsUntil(_positionEnd, now);
      if (_commitAccelerationTime == 0) {
        // The speed is worked out afresh from what is left: 100 m with 10 s to go gives 10 m/s.
        // The test above keeps the remaining time above zero.
        const Vector3P velocity = (_destination - Position()) * (1.0f / remaining);
        SetSpeed(velocity);
        Move(Position() + velocity * deltaT);
      } else {
        const float total = CameraTime::SecondsUntil(_positionEnd, _commitStart);
        const float path = RemainingPath(_commitAcceleration, _commitAccelerationTime, total, remaining);
        const Vector3P towards = _destination - Position();
        // The place is measured back from the destination, so errors of earlier steps do not add
        // up.
        if (towards.SquareSize() > 0) Move(_destination - towards.Normalized() * path);
      }
    } else {
      SetSpeed(VZero);
      Move(_destination);
    }
  }
  // The goals start at -1, meaning that no range has been committed yet.
  if (_fovMinTarget >= 0 && _fovMaxTarget >= 0) {
    if (now < _fovRangeEnd) {
      // The share of the remaining gap to close in this step: 0.1 s with 1 s left closes a tenth
      // of it. Repeated over the steps this gives an even change.
      const float k = deltaT / CameraTime::SecondsUntil(_fovRangeEnd, now);
      _minFov += k * (_fovMinTarget - _minFov);
      _maxFov += k * (_fovMaxTarget - _maxFov);
    } else {
      _minFov = _fovMinTarget;
      _maxFov = _fovMaxTarget;
    }
    if (!(_minFov >= 0.001f && _minFov < 10))
      FailedAssertion(CameraSource::File, CameraSource::MinFovLine, CameraSource::MinFovExpression);
    if (!(_maxFov >= 0.001f && _maxFov < 10))
      FailedAssertion(CameraSource::File, CameraSource::MaxFovLine, CameraSource::MaxFovExpression);
  }
  if (now < _focusEnd) {
    const float k = deltaT / CameraTime::SecondsUntil(_focusEnd, now);
    _focusDistance += k * (_focusDistanceTarget - _focusDistance);
    _focusBlur += k * (_focusBlurTarget - _focusBlur);
  } else {
    _focusDistance = _focusDistanceTarget;
    _focusBlur = _focusBlurTarget;
  }
}

void CameraVehicle::SimulateManual(float deltaT) {
  const float acceleration = GWorld ? GWorld->GetTimeAcceleration() : 1.0f;
  // The flight runs in real time: at fourfold time acceleration a step of 0.2 s counts as 0.05 s,
  // so the controls feel the same.
  const float dt = acceleration > 0 ? deltaT / acceleration : deltaT;

  const float speed = CameraInputAction(UATervTurbo) * 7 + 1;
  const float forward = ((CameraInputAction(UAMoveForward) - CameraInputAction(UAMoveBack)) +
                         (CameraInputAction(UATervMoveForward) - CameraInputAction(UATervMoveBack)) * 4) * 3 * speed;
  const float sideways = ((CameraInputAction(UATurnRight) - CameraInputAction(UATurnLeft)) +
                          (CameraInputAction(UATervMoveRight) - CameraInputAction(UATervMoveLeft)) * 4) * 3 * speed;
  const float upwards = (CameraInputAction(UATervUp) - CameraInputAction(UATervDown)) * 4 * speed;
  const float zoom = CameraInputAction(UATervZoomOut) - CameraInputAction(UATervZoomIn);
  const float yaw = CameraInputAction(UATervLookLeft) - CameraInputAction(UATervLookRight);
  const float pitch = CameraInputAction(UATervLookDown) - CameraInputAction(UATervLookUp);

  // GetCameraFOV needs a point to look at, so a camera without a target gets one straight ahead.
  if (_currentTarget.GetPoint().SquareSize() < 0.5f) AimAhead();

  bool aimAhead = false;
  if (Pressed(UATervFreeLook)) {
    _fov = FreeLookFov;
    aimAhead = true;
  }
  // Read before the test below, where a pressed key would cut the call short.
  const bool pickRequest = GWorld && GWorld->TakeCameraPickRequest();
  if (Pressed(UAToggleWeapons) || pickRequest) PickTarget();
  if (GWorld && GWorld->TakeCameraInertiaRequest()) _inertia = !_inertia;
  if (Pressed(UAHeadlights)) _crossHairs = !_crossHairs;
  if (Pressed(UAOptics)) {
    SetDelete();
    return;
  }
  if (Pressed(UALockTarget)) _focusBlur = _focusBlur > 0 ? 0.0f : 1.0f;

  // Zooming multiplies the fov, by 4 for each second at full input: half a second of zooming in
  // halves it.
  _fov *= std::pow(4.0f, zoom * dt);
  _fov = std::clamp(_fov, ManualMinFov, ManualMaxFov);
  // With both limits equal to the fov, the fitting in GetCameraFOV returns this value whatever the
  // target's distance.
  _minFov = _maxFov = _fov;

  // The input velocity in world axes, and the velocity that follows it.
  const Vector3P input = HeadingFrame(Orientation().Direction()) * Vector3P(sideways, upwards, forward);
  Vector3P velocity = GetSpeed();
  if (_inertia) {
    const float limits[3] = {InertiaMaxChangeXY, InertiaMaxChangeXY, InertiaMaxChangeZ};
    for (int i = 0; i < 3; ++i) {
      // The velocity drifts towards four times the input. From rest, an input of 12 and a step of
      // 0.05 s change it by 0.05 * 48 = 2.4.
      const float change = std::clamp(dt * (4 * input[i] - velocity[i]), -limits[i], limits[i]);
      velocity[i] += change;
    }
  } else {
    velocity = input;
  }
  SetSpeed(velocity);
  Vector3P position = Position() + velocity * dt;
  const float surface = CameraSurfaceY(position.X(), position.Z());
  if (position.Y() < surface + MinHeightAboveSurface) position[1] = surface + MinHeightAboveSurface;

  // Turning: yaw about the world's vertical, pitch about the camera's own
  // side axis, the frame rebuilt from the direction and the world's up.
  Matrix3P orientation = Orientation();
  if (yaw != 0 || pitch != 0) {
    Matrix3P turn;
    // The angle shrinks with the fov, so a zoomed-in view turns more slowly: full input at fov 0.7
    // turns 0.07 radians in 0.05 s.
    turn.SetRotationY(dt * _fov * yaw * 2);
    orientation = turn * orientation;
    const float angle = dt * _fov * pitch * 2;
    const Vector3P direction =
        orientation.Direction() * std::cos(angle) - orientation.DirectionUp() * std::sin(angle);
    orientation.SetDirectionAndUp(direction, VUp);
    // Without a new aim point GetCameraFOV would turn the camera straight back to the old target.
    aimAhead = true;
  }
  Matrix4P transform;
  transform.SetOrientation(orientation);
  transform.SetPosition(position);
  Move(transform);
  // This has to follow Move, as the point is taken from the new position and orientation.
  if (aimAhead) AimAhead();

  if (Pressed(UADefaultAction)) (void)Export();
}

void CameraVehicle::AimAhead() {
  const Vector3P point = Position() + Orientation().Direction() * AimAheadDistance;
  _currentTarget.SetPosition(point);
  // With no previous target there is nothing to blend from, so the view holds the new point at
  // once.
  _previousTarget.Clear();
  _aimPoint = point;
}

void CameraVehicle::PickTarget() {
  const Vector3P from = Position();
  const Vector3P direction = Orientation().Direction();
  const Vector3P to = from + direction * PickDistance;
  // The far end of the ray is the fallback when there is no landscape to ask.
  Vector3P ground = to;
  if (GLandscape) (void)GLandscape->IntersectWithGroundOrSea(&ground, from, direction, 0, PickDistance);
  CollisionBuffer hits;
  if (GLandscape) GLandscape->ObjectCollision(hits, this, nullptr, from, to, 0, IntersectView, IntersectGeom);
  Entity *nearest = nullptr;
  float nearest2 = 0;
  for (int i = 0; i < hits.Size(); ++i) {
    Entity *entity = AsEntity(hits[i].object.GetRef());
    if (!entity) continue;
    // Nearness is judged by the entity's own position and not by the point hit; squared distances
    // are enough for comparing.
    const float distance2 = entity->GetPosition().Distance2(from);
    if (!nearest || distance2 < nearest2) nearest = entity, nearest2 = distance2;
  }
  if (nearest)
    _currentTarget.SetObject(nearest);
  else
    _currentTarget.SetPosition(ground);
}

// ---- the queries ----

Vector3P CameraVehicle::GetTargetInView() const {
  // The order of these exits matters: manual mode and a missing previous target come first, then a
  // missing current one, and the blend needs both.
  if (_manual || _previousTarget.IsEmpty()) return _currentTarget.GetPoint();
  if (_currentTarget.IsEmpty()) return _previousTarget.GetPoint();
  const int32_t now = Glob().time;
  if (now >= _targetEnd) return _currentTarget.GetPoint();
  float t = 1;
  // The subtraction is done in 64 bits because the clock's extreme values could overflow 32.
  if (_targetStart < _targetEnd) t = float(double(int64_t(now) - _targetStart) / double(int64_t(_targetEnd) - _targetStart));
  t = std::clamp(t, 0.0f, 1.0f);
  const Vector3P position = Position();
  const Vector3P previous = _previousTarget.GetPoint() - position;
  const Vector3P current = _currentTarget.GetPoint() - position;
  const float previousDistance = previous.Size(), currentDistance = current.Size();
  const Vector3P previousDirection = previousDistance > 0 ? previous * (1 / previousDistance) : VZero;
  const Vector3P currentDirection = currentDistance > 0 ? current * (1 / currentDistance) : VZero;
  // Direction and distance are blended separately as seen from the camera. Halfway between targets
  // 100 m and 300 m away in the same direction, the point lies 200 m off.
  return position + (previousDirection * (1 - t) + currentDirection * t) *
                        ((1 - t) * previousDistance + t * currentDistance);
}

float CameraVehicle::GetCameraFOV() {
  const Vector3P aim = GetTargetInView();
  // An empty aim leaves the last one in place, so the camera keeps looking at where a vanished
  // object was last seen.
  if (aim.SquareSize() >= 0.5f) _aimPoint = aim;
  if (_aimPoint.SquareSize() >= 0.5f) {
    const Vector3P towards = _aimPoint - Position();
    const float distance = towards.Size();
    if (distance > 0) {
      SetOrient(towards * (1 / distance), VUp);
      // The upper limit is applied last. With a range of 0.3 to 0.7, 20 m gives 0.5, 100 m gives
      // 0.1 raised to 0.3, and 10 m gives 1 cut to 0.7.
      _fov = std::min(std::max(10 / distance, _minFov), _maxFov);
    }
  }
  return _fov;
}

void CameraVehicle::GetCameraFocus(float &distance, float &blur) {
  blur = _focusBlur;
  distance = _focusDistance;
  // A distance of zero or more was chosen by a script and is used as it stands. Without a world
  // the negative value is passed on to the caller.
  if (distance >= 0 || !GWorld) return;
  Vector3P direction = GetTargetInView() - Position();
  if (direction.SquareSize() > 0) direction.Normalize();
  distance = GWorld->ViewRayDistance(this, Position(), direction, 0);
}

/*
 * Flies a camera from the player's input and carries its target object under the cursor. Each
 * Simulate step turns input into a velocity, holds the new position inside a circle and a height
 * band, turns either the carried object or the view, and then puts the object where the cursor's
 * ray meets the ground or sea. Commit and CommitPrepared change the target that Simulate carries
 * and extend the time that IsCommitted compares with the global clock.
 */
#include "lib/Buildings/cameraConstruct.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// IsKindOf matches this token by address, not by its text, so the class relies on this single
// definition.
const ObjectClassToken CameraContructClassToken{"CameraContruct"};

namespace {

constexpr float ConstructSpeed = 5.0f, ConstructTurboSpeed = 2.0f;
constexpr float QuarterPi = 3.14159265f / 4;
constexpr float TwoPi = 2 * 3.14159265f;

// The statements a failed transfer reports.
namespace ConstructSaveStatement {
// These texts are fixed literals: changing a call in Serialize leaves its text here as it was.
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *Radius = "ar.Serialize(\"radiusConstr\", _radius,1, 50)";
constexpr const char *MaxHAL = "ar.Serialize(\"maxhalConstr\",_maxHAL,1,20)";
constexpr const char *Center = "::Serialize(ar, \"camCenter\", _constructCenter, 1, VZero )";
constexpr const char *FocusBlur = "ar.Serialize(\"focusBlurConstr\", _focusBlur,1, 1)";
constexpr const char *FocusDistance = "ar.Serialize(\"focusDistanceConstr\",_focusDistance,1,-1)";
constexpr const char *CrossHairs = "ar.Serialize(\"crossHairsConstr\", _crossHairs, 1, false)";
constexpr const char *Inertia = "ar.Serialize(\"inertiaConstr\", _inertia, 1, false)";
constexpr const char *Target = "_target.Serialize(ar)";
} // namespace ConstructSaveStatement

float ConstructAction(int32_t action) { return GInput().GetAction(action); }

// The orientation with the direction kept and up from the world's up.
Matrix3P ConstructHeading(const Vector3P &direction) {
  Matrix3P frame;
  frame.SetDirectionAndUp(direction, VUp);
  return frame;
}

} // namespace

CameraContruct::CameraContruct(EntityType *type) : CameraHolder(type) {
  _manual = true;
  if (type && type->HasParamEntry()) {
    _radius = MemberFloat(type->GetParamEntry(), "radius");
    _maxHAL = MemberFloat(type->GetParamEntry(), "maxHAL");
  }
}

bool CameraContruct::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CameraContructClassToken || CameraHolder::IsKindOf(token);
}

// The flag is ignored, so both values build the same camera.
Ref<Object> CreateCameraContruct(EntityType *type, bool) { return Ref<Object>(new CameraContruct(type)); }

LSError CameraContruct::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(CameraHolder::Serialize(ar), ConstructSaveStatement::Base);
  // The quoted keys belong to the saved data: after a rename, existing saves no longer supply the
  // value and the default is used.
  PAR_CHECK_AS(ar.Serialize("radiusConstr", _radius, 1, 50.0f), ConstructSaveStatement::Radius);
  PAR_CHECK_AS(ar.Serialize("maxhalConstr", _maxHAL, 1, 20.0f), ConstructSaveStatement::MaxHAL);
  PAR_CHECK_AS(::Serialize(ar, "camCenter", _constructCenter, 1, VZero), ConstructSaveStatement::Center);
  PAR_CHECK_AS(ar.Serialize("focusBlurConstr", _focusBlur, 1, 1.0f), ConstructSaveStatement::FocusBlur);
  PAR_CHECK_AS(ar.Serialize("focusDistanceConstr", _focusDistance, 1, -1.0f), ConstructSaveStatement::FocusDistance);
  PAR_CHECK_AS(ar.Serialize("crossHairsConstr", _crossHairs, 1, false), ConstructSaveStatement::CrossHairs);
  PAR_CHECK_AS(ar.Serialize("inertiaConstr", _inertia, 1, false), ConstructSaveStatement::Inertia);
  PAR_CHECK_AS(_target.Serialize(ar), ConstructSaveStatement::Target);
  return LSOK;
}

void CameraContruct::Commit(float seconds) {
  const int32_t now = Glob().time;
  _commitStart = now;
  _commitAcceleration = 0.001f;
  _commitAccelerationTime = 0;
  // Copied before _target changes, so that _previousTarget keeps what was current up to this
  // commit.
  _previousTarget = _target;
  // A target marked in _set replaces the current one; otherwise the current one is fixed at the
  // point it has now. The mark is cleared below so that the next commit does not take the same
  // target again.
  if (_set._target)
    _target = _setPars._target;
  else
    _target.SetPosition(_target.GetPoint());
  _targetEnd = CameraTime::After(now, seconds);
  _targetStart = now;
  _set._target = false;
  // The end only moves later: with 5000 stored, a new commit ending at 3000 leaves 5000.
  _committedUntil = std::max(_committedUntil, _targetEnd);
  // A commit without duration runs a zero-length step at once, so the position limits and the
  // placing of the new target do not wait for the next regular step.
  if (seconds <= 0) Simulate(0, SimulationImportance(0));
}

void CameraContruct::CommitPrepared(float seconds) {
  CopyPreparedPosition();
  CopyPreparedFov();
  CopyPreparedFovRange();
  CopyPreparedFocus();
  CopyPreparedTarget();
  Commit(seconds);
}

bool CameraContruct::IsCommitted() const { return Glob().time >= _committedUntil; }

void CameraContruct::Simulate(float deltaT, SimulationImportance precision) {
  const float acceleration = GWorld ? GWorld->GetTimeAcceleration() : 1.0f;
  // Dividing by the time acceleration keeps the camera's pace in real time: a step of 0.4 at
  // acceleration 4 gives 0.1. An acceleration of zero would divide by zero, so the step is then
  // used as it is.
  const float h = acceleration > 0 ? deltaT / acceleration : deltaT;

  const float speed = ConstructAction(UATervTurbo) > 0 ? ConstructTurboSpeed : ConstructSpeed;
  const float forward = (ConstructAction(UAMoveForward) - ConstructAction(UAMoveBack)) * 3 * speed;
  const float sideways = (ConstructAction(UATurnRight) - ConstructAction(UATurnLeft)) * 3 * speed;
  const float upwards = (ConstructAction(UATervUp) - ConstructAction(UATervDown)) * speed * 4;
  // The look actions weigh 1 and the move actions 3, so both held to the left at full strength
  // give 4.
  const float yaw = (ConstructAction(UATervLookLeft) - ConstructAction(UATervLookRight)) +
                    (ConstructAction(UATervMoveLeft) - ConstructAction(UATervMoveRight)) * 3;
  const float pitch = (ConstructAction(UATervLookDown) - ConstructAction(UATervLookUp)) +
                      (ConstructAction(UATervMoveBack) - ConstructAction(UATervMoveForward)) * 3;

  // Forward follows the view's own direction, pitch included, so flying forward while looking down
  // also lowers the camera.
  const Vector3P velocity = ConstructHeading(Orientation().Direction()) * Vector3P(sideways, upwards, forward);
  SetSpeed(velocity);
  const Vector3P old = Position();
  Vector3P position = old + velocity * (2 * h);

  // The circle around the construction centre.
  if (_constructCenter == Vector3P(CenterUnset, CenterUnset, CenterUnset)) _constructCenter = old;
  const float dx = position.X() - _constructCenter.X(), dz = position.Z() - _constructCenter.Z();
  const float distance = std::sqrt(dx * dx + dz * dz);
  // Only X and Z are pulled back. With radius 50 and an offset of 60 along X, the scale is 50/60
  // and the camera stops at 50, so it slides along the rim instead of sticking.
  if (distance > _radius && distance > 0) {
    const float scale = _radius / distance;
    position[0] = _constructCenter.X() + dx * scale;
    position[2] = _constructCenter.Z() + dz * scale;
  }

  // The height band above the surface.
  const float oldSurface = CameraSurfaceY(old.X(), old.Z());
  const float surface = CameraSurfaceY(position.X(), position.Z());
  // The height above the surface is carried over, so the camera follows the terrain: at 15 over
  // ground at 10, moving to ground at 12 gives 17 before any vertical input.
  float y = surface + (old.Y() - oldSurface) + h * velocity.Y();
  y = std::min(y, surface + _maxHAL);
  // Applied after the upper limit, so the least height wins if _maxHAL is smaller than it.
  y = std::max(y, surface + MinHeightAboveSurface);
  position[1] = y;
  Move(position);

  // Scaling by the fov makes a narrower view turn more slowly. At 0.7, a yaw input of 1 turns 1.4
  // radians per second.
  const float turn = _fovValue * h * yaw * 2;
  Object *object = _target.GetObject();
  const Input &input = GInput();
  if (input.objectTurn && object) {
    if (input.objectTurnStepA || input.objectTurnStepB) {
      // Small turns add up over several steps until they exceed TurnStep; turns the other way
      // cancel them.
      _turnAccumulator += turn;
      if (std::fabs(_turnAccumulator) > TurnStep) {
        const Vector3P direction = object->Orientation().Direction();
        float angle = std::atan2(direction.Z(), direction.X());
        if (angle < 0) angle += TwoPi;
        // The angle is rounded to a multiple of 45 degrees before one step is added, so an object
        // at 50 degrees goes to 90 or to 0, not to 95 or 5. The new frame is built from a level
        // direction, which drops any tilt.
        const float steps = std::nearbyint(angle / QuarterPi) + (_turnAccumulator > 0 ? 1.0f : -1.0f);
        const float snapped = steps * QuarterPi;
        Matrix4P transform = object->Transform();
        transform.SetOrientation(ConstructHeading(Vector3P(std::cos(snapped), 0, std::sin(snapped))));
        object->Move(transform);
        _turnAccumulator = 0;
      }
    } else {
      TurnHeldObject(object, turn);
    }
  } else {
    TurnView(turn, _fovValue * h * pitch * 2);
  }

  // PlaceHeldObject uses the scene and its camera without checking them, so this test must stay
  // ahead of the call.
  if (object && GScene && GScene->GetCamera()) PlaceHeldObject(object);
  // The base step gets the original deltaT, not the real-time h used for the flight.
  Entity::Simulate(deltaT, precision);
}

void CameraContruct::TurnHeldObject(Object *object, float turn) {
  if (turn == 0) return;
  Matrix3P rotation;
  rotation.SetRotationY(turn);
  Matrix4P transform = object->Transform();
  transform.SetOrientation(rotation * transform.Orientation());
  object->Move(transform);
}

void CameraContruct::TurnView(float yaw, float pitch) {
  Matrix3P rotation;
  rotation.SetRotationY(yaw);
  const Matrix3P orientation = rotation * Orientation();
  const float c = std::cos(pitch), s = std::sin(pitch);
  // The yaw about the vertical comes first, then the pitch within the plane of direction and up; a
  // positive pitch looks down.
  Vector3P direction = orientation.Direction() * c - orientation.DirectionUp() * s;
  const Vector3P up = orientation.DirectionUp() * c + orientation.Direction() * s;
  // The heading: the horizontal part of the view before the pitch, else
  // of its up vector (a view straight down).
  Vector3P heading(orientation.Direction().X(), 0, orientation.Direction().Z());
  // A nearly vertical view has too little horizontal part to normalize, so the up vector supplies
  // the heading, and the Z axis does if that fails too.
  if (heading.SquareSize() < 1e-12f) heading = Vector3P(orientation.DirectionUp().X(), 0, orientation.DirectionUp().Z());
  if (heading.SquareSize() < 1e-12f) heading = Vector3P(0, 0, 1);
  heading.Normalize();
  if (direction.Y() > 0) {
    // Never above the horizon.
    direction[1] = 0;
    if (direction.SquareSize() < 1e-12f) direction = heading;
  } else if (up.Y() < 0.01f) {
    // Pitched down to (or past) the vertical: down by the limit.
    direction = heading * std::cos(MaxLookDown) - VUp * std::sin(MaxLookDown);
  }
  direction.Normalize();
  Matrix4P transform = Transform();
  // The limits above keep the direction off the vertical, where it would be parallel to the
  // world's up and fix no frame.
  transform.SetOrientation(ConstructHeading(direction));
  Move(transform);
}

void CameraContruct::PlaceHeldObject(Object *object) {
  const Camera &camera = *GScene->GetCamera();
  const float x = GEngine ? GEngine->GetCursorX() : 0.5f;
  const float y = GEngine ? GEngine->GetCursorY() : 0.5f;
  // Maps the cursor from 0..1 to the view plane at distance 1: x of 0.75 gives half of Left, and
  // 0.5 the centre. Y is negated because the cursor's y grows downwards.
  const Vector3P local((2 * x - 1) * camera.Left(), -(2 * y - 1) * camera.Top(), 1);
  const Vector3P direction = (camera.Orientation() * local).Normalized();
  if (!GLandscape) return;
  // Starts at the camera, which is the position used if the intersection leaves it unwritten.
  Vector3P hit = camera.Position();
  (void)GLandscape->IntersectWithGroundOrSea(&hit, camera.Position(), direction, 0, FLT_MAX);
  Matrix4P transform = object->Transform();
  transform.SetPosition(hit);
  (void)object->Placement(GLandscape, transform);
  object->Move(transform);
  GScene->ForgetShadows(object);
}

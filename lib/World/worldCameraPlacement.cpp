// Where the scene camera stands each frame: a camera effect's transform, or
// the placement of the camera's object for its camera types (blended while
// the type changes), the external view kept in front of obstacles, the
// ground clearance, the underwater fog and the perspective.
#include <algorithm>
#include <cmath>

#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr float DefaultCameraFOV = 0.7f;
// Two transforms whose twelve numbers differ by less than this (summed
// squares) are taken as the same frame.
constexpr float SameFrameLimit = 1e-8f;
// The camera stays this far above the terrain.
constexpr float GroundClearance = 0.1f;
// Below this length the external camera's ray has no direction.
constexpr float ShortestCameraRay = 1e-4f;
constexpr float ShortestCrossAxis = 1e-6f;

// The five offsets of an obstacle ray set: (along up, along side).
struct OffsetSet {
  float up[5], side[5];
};
constexpr OffsetSet MakeSet(float s) { return {{0, s, -s, 0, 0}, {0, 0, 0, s, -s}}; }
constexpr OffsetSet SmallSet = MakeSet(0.05f);
// The middle and wide sets, made from the first usable external placement
// of the program.
OffsetSet MiddleSet = MakeSet(0), WideSet = MakeSet(0);
bool OffsetSetsMade = false;

// Hits that stop a ray whatever the test; hits between the two limits stop
// only the recovery test, and never nearer than RecoveryMinimum.
constexpr float IgnoredDensity = -3.0f, StopDensity = -9.0f, RecoveryMinimum = 1.2f;

float FrameDifference(const Matrix4P &a, const Matrix4P &b) {
  float sum = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      const float d = a.Get(r, c) - b.Get(r, c);
      sum += d * d;
    }
  return sum;
}

bool SameFrame(const Matrix4P &a, const Matrix4P &b) { return FrameDifference(a, b) < SameFrameLimit; }

// A transform whose direction looks along dir with the world's up as hint.
Matrix3P LookAlong(const Vector3P &dir) {
  Matrix4P m;
  m.SetDirectionAndUp(dir, VUp);
  return m.Orientation();
}

// The horizontal part of v, or none (zero) when v is vertical.
Vector3P Horizontal(const Vector3P &v) { return Vector3P(v.X(), 0, v.Z()); }

struct RayContext {
  Object *object = nullptr;
  Vector3P origin{0, 0, 0}; // the object's position, added for the queries
  Vector3P up{0, 0, 0}, side{0, 0, 0};
};

// The smallest free distance of the five rays from start + first[i] to
// end + second[i], starting from initial.
float RayTest(const RayContext &context, const Vector3P &start, const Vector3P &end, const OffsetSet &first,
              const OffsetSet &second, bool recovery, bool ownObject, float initial) {
  float result = initial;
  for (int i = 0; i < 5; ++i) {
    const Vector3P from = start + context.up * first.up[i] + context.side * first.side[i];
    const Vector3P to = end + context.up * second.up[i] + context.side * second.side[i];
    const float length = (to - start).Size();
    CollisionBuffer hits;
    if (ownObject) {
      if (context.object) context.object->Intersect(hits, from + context.origin, to + context.origin, 0, IntersectView);
    } else if (GLandscape) {
      GLandscape->ObjectCollision(hits, context.object, nullptr, from + context.origin, to + context.origin, 0,
                                  IntersectView, IntersectNone);
    }
    for (int h = 0; h < hits.Size(); ++h) {
      const Object *hit = hits[h].object;
      const float density = hit ? hit->GetViewDensity() : 0.0f;
      if (density > IgnoredDensity) continue;
      float distance = hits[h].under * length;
      if (density > StopDensity) {
        if (!recovery) continue;
        distance = std::max(distance, RecoveryMinimum);
      }
      result = std::min(result, distance);
    }
  }
  return result;
}

} // namespace

void World::ResetCameraOffsetSets() {
  MiddleSet = WideSet = MakeSet(0);
  OffsetSetsMade = false;
}

// ---- the step ----

void World::SimulateCamera(float deltaT) {
  if (_cameraEffect) {
    _cameraEffect->Simulate(deltaT);
    return;
  }
  Object *object = _cameraOn.GetRef();
  if (!object || !_mainDisplay || !_mainDisplay->IsSimulationEnabled() || _showMap || _notFreezeDisplay) return;
  const int type = GetCameraTypeBlended();
  object->SimulateCameraControl(type, deltaT);
  if (!object->AllowsCameraCentering(type) || !GInput().GetActionToDo(UALookCenter)) return;
  if (type >= 0 && type < 4) _cameraDistance[type] = NoCameraDistanceLimit;
  if (auto *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef()); ui && GScene)
    ui->SetCameraPosition(GScene->GetCameraPosition());
}

void World::RetargetCameraEffect(Object *object, Transport *vehicle) {
  if (!_cameraEffect || !object || _cameraEffect->GetObject() != object) return;
  _cameraEffect->SetObject(vehicle);
  _cameraEffect->Simulate(0);
}

// ---- the placement ----

float World::SetupCamera(Engine *engine, float deltaT) {
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera) return 0.0f;
  float fov = DefaultCameraFOV;
  Matrix4P transform = camera->Transform();
  Object *object = _cameraOn.GetRef();
  if (_cameraEffect) {
    fov = _cameraEffect->GetFOV();
    if (fov < 0) {
      Object *attached = _cameraEffect->GetObject();
      fov = attached ? attached->GetCameraFOVForEffect() : DefaultCameraFOV;
    }
    transform = _cameraEffect->GetTransform();
  } else if (object) {
    fov = object->GetCameraFOV();
    Matrix4P relative = MIdentity;
    Matrix4P placed = PlaceCameraBlended(object, relative, deltaT);
    placed.Orthonormalize();
    transform = relative * placed;
    const Matrix4P frame = object->GetTransform();
    if (SameFrame(relative, frame)) _cameraToObject = placed.InverseGeneral();
    else _cameraToObject = transform.InverseGeneral() * frame;
  }

  // Never below the terrain.
  if (GLandscape) {
    Vector3P position = transform.Position();
    const float least = GLandscape->SurfaceY(position.X(), position.Z()) + GroundClearance;
    if (position.Y() < least) {
      position[1] = least;
      transform.SetPosition(position);
      if (object && !_cameraEffect) _cameraToObject = transform.InverseGeneral() * object->GetTransform();
    }
  }

  transform.Orthonormalize();
  camera->SetTransform(transform);
  camera->SetSpeed(object ? object->GetSpeed() : VZero);

  const float nearDistance = std::clamp(0.067f / fov, 0.07f, 0.2f);

  // Under water the fog closes in.
  const float viewDistance = GScene->GetViewDistance();
  float fogDistance = viewDistance;
  float underwater = 0.0f;
  if (GLandscape) {
    const float depth = GLandscape->WaterSurfaceYPos(transform.Position()) - transform.Position().Y();
    if (depth > 0.1f) fogDistance = 20.0f;
    else if (depth >= -0.3f) fogDistance += (20.0f - fogDistance) * (depth + 0.3f) * 2.5f;
    if (depth > 0) underwater = 1.0f;
    else if (depth > -0.4f) underwater = (depth + 0.4f) * 2.5f;
  }

  Engine *screen = engine ? engine : GEngine;
  const float fovLeft = screen ? screen->FovLeft() : 1.0f, fovTop = screen ? screen->FovTop() : 0.75f;
  camera->SetPerspective(nearDistance, viewDistance, fov * fovLeft, fov * fovTop, GShadowDistance,
                         std::min(GShadowDistance, GetMaxFOVDegrees()), fogDistance);
  camera->UpdateFrustum(screen);
  return underwater;
}

Matrix4P World::PlaceCameraBlended(Object *object, Matrix4P &relative, float deltaT) {
  if (_camTypeOld == _camTypeNew) return PlaceCamera(_camTypeNew, object, relative, deltaT);
  Matrix4P oldRelative = MIdentity, newRelative = MIdentity;
  Matrix4P oldPlaced = PlaceCamera(_camTypeOld, object, oldRelative, deltaT);
  Matrix4P newPlaced = PlaceCamera(_camTypeNew, object, newRelative, deltaT);
  if (SameFrame(oldRelative, newRelative)) {
    relative = newRelative;
  } else {
    oldPlaced = oldRelative * oldPlaced;
    newPlaced = newRelative * newPlaced;
    relative = MIdentity;
  }
  Matrix4P blend;
  blend.SetMultiplied(oldPlaced, 1.0f - _camTypeTransition);
  blend.AddMultiplied(newPlaced, _camTypeTransition);
  blend.Orthonormalize();
  return blend;
}

Matrix4P World::PlaceCamera(int type, Object *object, Matrix4P &relative, float deltaT) {
  const Matrix4P frame = object->GetTransform();
  switch (type) {
  case CamGunner:
    relative = frame;
    return object->GetGunnerCameraTransform();
  case CamExternal: {
    const Vector3P offset = object->GetExternalCameraOffsetFor(type);
    const Vector3P c = object->GetExternalCameraDirection(type);
    // The heading of c; a vertical c takes the object's heading, and its
    // aside axis when the object points straight up or down.
    Vector3P heading = Horizontal(c);
    if (heading.SquareSize() < ShortestCrossAxis * ShortestCrossAxis) heading = Horizontal(frame.Direction());
    if (heading.SquareSize() < ShortestCrossAxis * ShortestCrossAxis) heading = Horizontal(frame.DirectionAside());
    if (heading.SquareSize() < ShortestCrossAxis * ShortestCrossAxis) heading = VForward;
    const Matrix3P level = LookAlong(heading);
    const Matrix3P inverse = frame.Orientation().InverseGeneral();
    const float e = std::clamp((inverse * c).Y(), -1.0f, 1.0f);
    const Matrix3P view = LookAlong(level.Direction() * std::sqrt(1.0f - e * e) + level.DirectionUp() * e);
    const Vector3P pivot = frame.Rotate(object->GetExternalCameraPivot(type).Position());
    const Vector3P wanted =
        pivot + view.DirectionAside() * offset.X() + view.DirectionUp() * offset.Y() + view.Direction() * offset.Z();
    const Vector3P position = AvoidCameraObstacles(object, pivot, wanted, deltaT);
    relative = frame;
    return Matrix4P(inverse * view, inverse * position);
  }
  case CamGroup:
    if (auto *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef())) {
      Vector3P aim;
      object->AimingPositionDefault(aim);
      Vector3P position = aim + ui->GetGroupCameraOffset() * object->GetCameraDistance(CamGroup);
      if (GLandscape)
        position[1] = std::max(position.Y(), GLandscape->SurfaceY(position.X(), position.Z()) + GroundClearance);
      Vector3P look = aim - position;
      if (look.SquareSize() < ShortestCameraRay * ShortestCameraRay) look = frame.Direction();
      return Matrix4P(LookAlong(look), position);
    }
    [[fallthrough]];
  default:
    return object->GetInternalCameraTransform(relative, type);
  }
}

Vector3P World::AvoidCameraObstacles(Object *object, const Vector3P &pivot, const Vector3P &wanted, float deltaT) {
  const Vector3P dir = wanted - pivot;
  const float length = dir.Size();
  // Without a ray the camera stands at the pivot.
  if (!(length >= ShortestCameraRay)) return pivot;
  const Vector3P along = dir * (1.0f / length);
  RayContext context;
  context.object = object;
  context.origin = object->GetPosition();
  context.side = dir.CrossProduct(VUp);
  if (context.side.Size() < ShortestCrossAxis) context.side = object->GetTransform().DirectionAside();
  context.side = context.side.Normalized();
  context.up = dir.CrossProduct(context.side).Normalized();
  if (!OffsetSetsMade) {
    MiddleSet = MakeSet(0.2f * length);
    WideSet = MakeSet(0.5f * length);
    OffsetSetsMade = true;
  }

  float &kept = _cameraDistance[CamExternal];
  kept = std::min(kept, length);
  const float nearFree = RayTest(context, pivot, wanted, SmallSet, MiddleSet, false, false, length);
  if (nearFree <= kept) {
    kept = nearFree;
  } else {
    const float wideFree = RayTest(context, pivot, wanted, SmallSet, WideSet, true, false, length);
    if (wideFree > kept) kept = std::min({kept + deltaT, wideFree, nearFree});
    else kept = std::max(wideFree, kept - 4.0f * deltaT);
  }
  const float ownFree = RayTest(context, wanted, pivot, MiddleSet, SmallSet, false, true, length);
  kept = std::max(kept, length - ownFree + 0.2f);
  return pivot + along * kept;
}

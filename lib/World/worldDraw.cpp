// The world's drawing step of a frame: the camera focus, the hardware wait
// turned into background preloading, the entity lists cleaned before the
// scene reads them, and the scene drawn through the landscape or from its
// own lists; and the search for what an automatic focus aims at.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"

namespace {
// The focus of a frame that gives none: a fixed distance with the field of
// view as blur, or the engine's own choice without a field of view.
constexpr float DefaultFocusDistance = 2.0f;
constexpr float AutoFocusDistance = 8.0f;
// The light range of a scene drawn without a landscape.
constexpr float NoLandLightNear = 0.011f, NoLandLightFar = 0.999f;
// The budget categories whose reservations go back after the scene.
constexpr int DrawReturnedCategories[] = {0, 3, 4, 2};
// How far an entity's shape may stay from the view ray and still be aimed
// at, and the radius of an entity without a shape.
constexpr float FocusRayTolerance = 1.3f;
constexpr float FocusRadiusWithoutShape = 0.1f;
constexpr float FocusRayLimit = 100.0f;
} // namespace

float World::SetupCameraDefault() { return SetupCamera(_engine ? _engine : GEngine, 0); }

void World::FinishPrepareDraw() {
  _entitiesInRange.Clear();
}

void World::Draw(bool sceneDraw, Entity *cameraEntity, float underwater, bool nightVision, float deltaT,
                 UseWaitingTime &waiting, bool skipCleanup, float fov) {
  PROFILE_SCOPE(wDraw, "*");
  Engine *engine = _engine ? _engine : GEngine;
  AbstractScene *scene = GScene;

  // 1. The focus of the frame.
  if (sceneDraw && scene && engine) {
    scene->BeginDrawFrame();
    if (fov != 0) engine->SetFocus(DefaultFocusDistance, fov, false);
    else engine->SetFocus(AutoFocusDistance, 1.0f, true);
    if (_cameraEffect) {
      if (Object *object = _cameraEffect->GetObject()) {
        float distance = 0, blur = 0;
        object->GetCameraFocus(distance, blur);
        if (blur > 0) engine->SetFocus(distance, blur, false);
      }
    }
  }

  // 2. The time the engine waits for the hardware goes to preloading.
  {
    BudgetScope budget(GlobalBudget::NoCategory);
    const float wait = engine ? engine->GetWaitTime() : 0.0f;
    if (wait > 0) {
      PROFILE_SCOPE(drwWt, "other");
      {
        PROFILE_SCOPE(drwWU, "other");
        PreloadLandscapeNearCamera(wait);
      }
      {
        PROFILE_SCOPE(drwWI, "other");
        while (engine->GetWaitTime() > 0) {
        }
      }
    }
  }

  // 3. Through the landscape.
  if (GLandscape) {
    if (!skipCleanup) {
      ProcessMoveOutOrDeleteDistributed(_vehicles);
      ProcessMoveOutOrDeleteDistributed(_animals);
      ProcessMoveOutOrDelete(_fastVehicles);
      ProcessMoveOutOrDeleteDistributed(_slowVehicles);
      ProcessMoveOutOrDelete(_verySlowVehicles, &_verySlowVehiclesIndex);
    }
    if (sceneDraw) {
      DrawScene(skipCleanup, deltaT, waiting);
    } else {
      GLandscape->OnFrameNotDrawn();
      if (scene) scene->EndOfFrame();
      waiting.UseTime();
    }
    return;
  }

  // 4. Without a landscape, the scene's own lists.
  if (!scene) return;
  if (!sceneDraw) {
    scene->EndOfFrame();
    return;
  }
  if (engine) engine->SetupSceneLights(NoLandLightNear, NoLandLightFar);
  scene->FillDrawLists(deltaT);
  scene->DrawPasses();
  if (engine) engine->PostProcess(deltaT, PostProcessFlags() & ~1u);
  scene->DrawRemainingPasses();
  scene->FinishDraw();
}

void World::DrawScene(bool skipCleanup, float deltaT, UseWaitingTime &waiting) {
  Engine *engine = _engine ? _engine : GEngine;
  AbstractScene *scene = GScene;
  if (!scene || !GLandscape) return;
  if (!IsSceneDrawEnabled() || !engine) {
    GLandscape->OnFrameNotDrawn();
    scene->EndOfFrame();
    waiting.UseTime();
    return;
  }
  const float grey = engine->GetSceneGreyLevel();
  engine->SetSceneGrey(Color(grey, grey, grey, 1.0f));
  GLandscape->DrawFrame(*scene, deltaT, skipCleanup);
  scene->DrawRemainingPasses();
  for (int category : DrawReturnedCategories) GGlobalBudget().LimitReserve(category, 0);
  engine->OnSceneEnded();
  scene->FinishDrawLists();
  waiting.UseTime();
  engine->PostProcess(deltaT, PostProcessFlags());
  _lastPassResult = scene->GetLastPassResult();
  scene->FinishDraw();
  engine->Reset2D();
  engine->Prepare2D();
  if (_cameraEffect) _cameraEffect->DrawOverlay();
  // Black over the middle of a camera-type change.
  if (_camTypeFade < 1.0f) {
    const float alpha = 1.0f - std::fabs(_camTypeFade - 0.5f) * 2.0f;
    engine->FadeScreen(PackedColor(0xff000000), alpha);
  }
}

// ---- the ray from the eye through the vehicle's inside ----

namespace {
// Whether the segment a .. b crosses the convex face (model space).
bool SegmentCrossesFace(const Shape &level, FaceView face, const Vector3P &a, const Vector3P &b) {
  const int n = face.N();
  if (n < 3) return false;
  // Newell's normal, robust for any planar polygon.
  Vector3P normal(0, 0, 0);
  for (int i = 0; i < n; ++i) {
    const Vector3P &p = level.Pos(face.GetVertex(i));
    const Vector3P &q = level.Pos(face.GetVertex((i + 1) % n));
    normal += Vector3P((p.Y() - q.Y()) * (p.Z() + q.Z()), (p.Z() - q.Z()) * (p.X() + q.X()),
                       (p.X() - q.X()) * (p.Y() + q.Y()));
  }
  const Vector3P ab = b - a;
  const float denominator = normal.DotProduct(ab);
  if (denominator == 0) return false;
  const float t = normal.DotProduct(level.Pos(face.GetVertex(0)) - a) / denominator;
  if (t < 0 || t > 1) return false;
  const Vector3P point = a + ab * t;
  for (int i = 0; i < n; ++i) {
    const Vector3P &p = level.Pos(face.GetVertex(i));
    const Vector3P &q = level.Pos(face.GetVertex((i + 1) % n));
    if ((q - p).CrossProduct(point - p).DotProduct(normal) < 0) return false;
  }
  return true;
}
} // namespace

float World::CheckCameraInteriorRay(const Vector3P &origin, const Vector3P &direction, float hit, float noHit) {
  if (GetCameraTypeBlended() != CamInternal || _cameraEffect) return noHit;
  Object *object = GetCameraLinkedObject();
  LODShape *shape = object ? object->GetShape() : nullptr;
  if (!shape) return noHit;
  const int levelIndex = object->GetCameraViewLevel(CamInternal);
  if (levelIndex < 0 || levelIndex == LODShape::NoLevel || levelIndex >= shape->NLevels()) return noHit;
  // The lock goes with the scope, whichever way the test ends.
  ShapeUsedLock lock(shape, levelIndex);
  const Shape *level = lock.GetShape();
  if (!level) return noHit;
  const Matrix4P inverse = object->GetInvTransform();
  const Vector3P a = inverse.FastTransform(origin);
  const Vector3P b = inverse.FastTransform(origin + direction * noHit);
  const FaceData &faces = level->Faces();
  for (int s = 0; s < level->NSections(); ++s) {
    const ShapeSection &section = level->GetSection(s);
    if (!section.GetMaterial()) continue;
    for (int offset = section.beg; offset < section.end && offset < faces.End(); offset = faces.Next(offset))
      if (SegmentCrossesFace(*level, faces[offset], a, b)) return hit;
  }
  return noHit;
}

// ---- the automatic focus ----

float World::FocusScore(const Object *object, const Vector3P &direction, const Vector3P &eyePosition, float zoom,
                        float w, float minDistance) const {
  Vector3P aim;
  object->AimingPosition(aim, nullptr);
  const Vector3P toAim = aim - eyePosition;
  const float d = toAim.Size();
  // An entity at the eye scores no better than one nearer than the least
  // distance: its score would divide by zero.
  if (d < minDistance || d <= 0) return 0;
  const float directionSize = direction.Size();
  const float c = directionSize > 0 ? toAim.DotProduct(direction) / (d * directionSize) : 0.0f;
  if (c < 0) return 0;
  const Vector3P unit = directionSize > 0 ? direction * (1.0f / directionSize) : direction;
  const float along = toAim.DotProduct(unit);
  const float off = (toAim - unit * along).Size();
  const LODShape *shape = object->GetShape();
  const float radius = shape ? shape->_boundingSphere : FocusRadiusWithoutShape;
  if (off - radius > FocusRayTolerance) return 0;

  const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  const float h = std::atan(camera ? camera->Left() : 1.0f);
  float a = c <= 1 ? 1.0f - std::acos(c) / h : 1.0f;
  a = std::max(a, 0.05f);
  const float k = object->Transform().Direction().DotProduct(direction) <= 0 ? 1.0f : 0.001f;
  const float f = 1.0f - w + w * k;

  float importance = 2;
  if (const auto *entity = dynamic_cast<const EntityAI *>(object)) {
    const EntityAIType *man = GetTypeRef(TypeMan);
    const EntityAIType *type = entity->GetAIType();
    importance = man && type && type->IsKindOf(man) ? 6.0f : 4.0f;
    importance += 5.0f * entity->Audible() + entity->Visible();
    const auto *full = dynamic_cast<const EntityAIFull *>(entity);
    const float interest = full ? full->GetCameraInterest() : 0.0f;
    const float named = entity->GetVarName().IsEmpty() ? 0.0f : 5.0f;
    importance += std::max(interest, named);
  }
  const float z = zoom > 0.00001f ? 1.0f / zoom - 1.0f : 100000.0f;
  return importance * a * f / (z + d);
}

Object *World::FindFocusTarget(const Vector3P &direction, const Vector3P &eyePosition, const Object *eye, float zoom,
                               float facingWeight, float minDistance) const {
  Object *best = nullptr;
  float bestScore = 0;
  _vehicles.ForEach([&](Object *object) {
    if (!object || object == eye) return;
    const float score = FocusScore(object, direction, eyePosition, zoom, facingWeight, minDistance);
    if (score > bestScore) bestScore = score, best = object;
  });
  return best;
}

float World::FindFocusDistance(const Object *eye, const Vector3P &eyePosition, const Matrix3P &orientation, float zoom,
                               float facingWeight, float minDistance) {
  const Vector3P direction = orientation.Direction();
  if (const Object *target = FindFocusTarget(direction, eyePosition, eye, zoom, facingWeight, minDistance)) {
    Vector3P aim;
    target->AimingPosition(aim, nullptr);
    return (aim - eyePosition).Size();
  }
  // The ground or the sea along the view ray, then the nearest object hit
  // before it.
  const float view = GScene ? GScene->GetViewDistance() : FocusRayLimit;
  const float length = std::min(view, FocusRayLimit);
  if (!GLandscape) return std::max(length, minDistance);
  const float directionSize = direction.Size();
  if (directionSize <= 0) return std::max(length, minDistance);
  const Vector3P unit = direction * (1.0f / directionSize);
  const float ground = std::max(GLandscape->IntersectWithGroundOrSea(nullptr, eyePosition, unit, 0, length), minDistance);
  CollisionBuffer hits;
  GLandscape->ObjectCollision(hits, eye, nullptr, eyePosition, eyePosition + unit * ground, 0, IntersectView,
                              IntersectGeom);
  float nearest = ground;
  for (int i = 0; i < hits.Size(); ++i) {
    const float distance = hits[i].under * ground;
    if (distance > minDistance && distance < nearest) nearest = distance;
  }
  return nearest;
}

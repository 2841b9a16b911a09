// The wind at a point, the diagnostic markers and the get-in search.
#include "lib/World/worldDiagnostics.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

float GDiagGraphScale = 1.0f;
float GDiagGraphOffset = 0.0f;
float GDiagGraphDepth = 2.0f;
float GDiagMarkerSize = 0.1f;

namespace {

// The lift of a single marker above its point, the columns of the debug
// graph per half screen, and the draw list's level and clip flags.
constexpr float DiagMarkerLift = 0.5f;
constexpr float DiagHalfColumns = 32.0f;
constexpr int DiagMarkerLevel = 0;
constexpr int DiagMarkerClipFlags = 63;
// The reach of the get-in search.
constexpr float DiagGetInRange = 20.0f;

// The entity's link must be locked while it is read (as every stored soft
// link of this list is).
const Entity *DiagWindEntity(const SoftLink<Entity> &link) { return link.GetLockedLink(); }

Vector3P DiagWindThrough(Vector3P wind, const Vector3P &position, const WindEntityLinks &entities) {
  for (int i = 0; i < entities.Size(); ++i)
    if (const Entity *entity = DiagWindEntity(entities[i])) wind = entity->AdjustAirFlow(position, wind);
  return wind;
}

void DiagPlaceMarker(const Vector3P &position, const Color &color, float size) {
  if (!GScene) return;
  Ref<ObjectColored> marker = new ObjectColored(GScene->GetMarkerModel(), CreateObjectId{});
  marker->SetPosition(position);
  // The orientation's uniform scale and the scale figures follow the size.
  marker->SetScale(size);
  marker->SetConstantColor(color);
  GScene->AddObjectForDrawing(marker.GetRef(), DiagMarkerLevel, DiagMarkerClipFlags, false);
}

} // namespace

Vector3P World::GetVegetationWindAt(const Vector3P &position, const WindEntityLinks &entities) const {
  return DiagWindThrough(GLandscape ? GLandscape->GetWindSlow() : VZero, position, entities);
}

Vector3P World::GetWindAt(const Vector3P &position, const WindEntityLinks &entities) const {
  return DiagWindThrough(GLandscape ? GLandscape->GetWind() : VZero, position, entities);
}

void DrawDiagMarker(const Vector3P &point, const Color &color, float size) {
  DiagPlaceMarker(Vector3P(point.X(), point.Y() + DiagMarkerLift, point.Z()), color, size);
}

void DrawDiagMarkerInFrame(const FrameBase &context, const Vector3P &point, const Color &color, float size) {
  DrawDiagMarker(context.Transform().FastTransform(point), color, size);
}

void DrawDiagBar(int column, float value, const Color &color, float divisor) {
  const Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera) return;
  float y = (value * GDiagGraphScale + GDiagGraphOffset) * 2 - 1;
  if (y < -1) y = -1;
  if (y > 1) y = 1;
  const float h = camera->Left(), v = camera->Top(), d = GDiagGraphDepth;
  const float x0 = (float(column) / DiagHalfColumns - 1) * h * d;
  const float x1 = (float(column + 1) / DiagHalfColumns - 1) * h * d;
  const float height = y * v * d;
  float size = GDiagMarkerSize;
  // Not for a divisor below 1 (nor NaN): no division by zero.
  if (divisor >= 1) size /= divisor;
  const Matrix4P &frame = camera->Transform();
  DiagPlaceMarker(frame.FastTransform(Vector3P(x0, height, d)), color, size);
  DiagPlaceMarker(frame.FastTransform(Vector3P(x1, height, d)), color, size);
}

Transport *FindNearestVehicleToGetIn(Entity *person) {
  if (!person || !GLandscape) return nullptr;
  const Person *man = CastToPerson(person);
  const Vector3P &position = person->Position();
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, position, DiagGetInRange);
  Matrix4P toModel;
  person->GetInvTransform(toModel);
  float best2 = DiagGetInRange * DiagGetInRange;
  Transport *best = nullptr;
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      const ObjectListUsed list = GLandscape->UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        auto *transport = dynamic_cast<Transport *>(list[i]);
        if (!transport) continue;
        const float distance2 = transport->Position().Distance2(position);
        if (distance2 >= best2) continue;
        if (!transport->CanGetInAny(man)) continue;
        if (toModel.FastTransform(transport->Position()).Z() <= 0) continue;
        best2 = distance2;
        best = transport;
      }
    }
  return best;
}

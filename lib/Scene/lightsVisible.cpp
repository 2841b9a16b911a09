/*
 * Draws the glow of point lights in one of two ways: by a direct call to the scene, or by a sprite
 * object queued in the scene's draw list. Each light creates its sprite at construction whichever
 * way it uses, so the own-glow flag can be switched at any time. Draw rewrites the sprite's frame,
 * colour and size just before queueing it, so values set on it from outside last only until then.
 */
#include "lib/Scene/lightsVisible.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

namespace {
// Glows show while the scene's light-flare visibility is at least this.
constexpr float MinGlowVisibility = 0.01f;
} // namespace

// ---- PointLight ----

PointLight::PointLight(LODShapeWithShadow *model) : Object(model, CreateObjectId{-1, ObjectId()}) {}

LODShapeWithShadow *PointLight::LandscapeGlowModel() {
  const Object *point = GLandscape ? GLandscape->GetPointObject() : nullptr;
  return point ? point->GetShape() : nullptr;
}

void PointLight::Draw(int, int, uint32_t, const DrawParameters &dp, const ObjectDrawInfo &, float, const Matrix4P &transform,
                      SortObject *) {
  if (GLandscape) GLandscape->DrawPoint(dp.words[1], transform.Position(), _size, _color);
}

// ---- LightPointVisible ----

LightPointVisible::LightPointVisible(const Color &diffuse, const Color &ambient, bool ownGlow)
    : LightPoint(diffuse, ambient), _ownGlow(ownGlow), _glow(new PointLight(PointLight::LandscapeGlowModel())) {}

LightPointVisible::~LightPointVisible() = default;

void LightPointVisible::SetModel(LODShapeWithShadow *model) { _model = model; }

void LightPointVisible::Load(const ParamEntry &cls) {
  LoadColors(cls);
  const RString shape = (cls >> "shape")->GetValue();
  // A null string and an empty one both leave the light without a model, and the pointer is tested
  // before its first character is read.
  _model = shape.Data() && shape.Data()[0] ? GShapes().New(shape.Data()) : Ref<LODShapeWithShadow>();
  _size = (cls >> "size")->GetFloat();
}

Matrix4P LightPointVisible::WorldFrame() const {
  Matrix4P frame = Transform();
  frame.SetPosition(GetPosition());
  return frame;
}

void LightPointVisible::Draw(int clipFlags, bool skip) {
  if (skip || !GScene) return;
  // The negated comparison also rejects a NaN visibility; exactly 0.01 still draws.
  if (!(GScene->GetLightFlareVisibility() >= MinGlowVisibility)) return;
  if (!_ownGlow) {
    GScene->DrawLightGlow(_model, _diffuse, WorldFrame(), _size);
    return;
  }
  _glow->SetTransform(WorldFrame());
  _glow->SetColor(_diffuse);
  const float distance2 = GetPosition().Distance2(GScene->GetCameraPosition());
  // With size 50, distance 10 and glow scale 2 this gives 50 / 100 x 2 = 1; at distance 20 it
  // gives 0.25.
  _glow->SetSize(_size / distance2 * GScene->GetGlowScale());
  GScene->AddDrawObject(_glow);
}

// ---- LightPointOnVehicle ----

LightPointOnVehicle::LightPointOnVehicle(Object *vehicle, const Color &diffuse, const Color &ambient,
                                         const Vector3P &position)
    : LightPointVisible(diffuse, ambient, true), AttachedOnVehicle(*this, vehicle, position, VForward) {
  UpdatePosition();
}

void LightPointOnVehicle::Load(const ParamEntry &cls) {
  LightPointVisible::Load(cls);
  const RString name = (cls >> "position")->GetValue();
  const Object *vehicle = GetVehicle();
  const LODShapeWithShadow *shape = vehicle ? vehicle->GetShape() : nullptr;
  const Vector3P point = shape ? shape->MemoryPoint(name.Data() ? name.Data() : "") : VZero;
  // The placement must be set before UpdatePosition, which works from it.
  SetModelPlacement(point, VForward);
  UpdatePosition();
}

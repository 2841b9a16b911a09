// Drawing the sky before the terrain: the dome, the stars, the sun, the
// moon and the rainbow placed at the camera and faded by the weather and
// the light, the procedural cloud field, the horizon band, and the points
// of light that effects draw with the sky's point model.
#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/cloudField.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/skyTextureSwap.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

namespace SkyDraw {
constexpr uint32_t SkyMarkerColor = 0xff808080, PointMarkerColor = 0xff80ff80;
// The camera's clipping while the sky is drawn: near, far and the last
// distance (the second far plane is the shadow distance, the third the
// view distance).
constexpr float Near = 10.0f, Far = 7000.0f, Additional = 4000.0f;
// The depth range of the sky (at the far plane) and of what follows it.
constexpr float SkyDepth = 1.0f, SceneDepthNear = 0.011f, SceneDepthFar = 0.999f;
// The sun and the moon stand this far from the camera, scaled down; a
// body is drawn while the light from it points down more than AboveHorizon.
constexpr float BodyDistance = 120.0f, BodyScale = 0.01f, AboveHorizon = 0.02f;
// Stars: alpha = (clearness x StarsClearScale - StarsClearOffset) x the
// stars' visibility; neither stars nor rainbow are drawn below MinAlpha.
constexpr float StarsClearScale = 1.5f, StarsClearOffset = 0.5f, MinAlpha = 0.01f;
// The rainbow: its alpha is rain x clearness x RainbowAlpha; it stands this
// far from the camera, away from the sun.
constexpr float RainbowAlpha = 0.35f, RainbowDistance = 10.0f;
// The horizon band is lowered by this share of the camera's height.
constexpr float HorizonDrop = 0.025f;
// Clouds are drawn within this distance of the camera; the cells around
// it are widened by one on each side.
constexpr float CloudDistance = 20000.0f;
} // namespace SkyDraw

// The object when it can be drawn: it exists and its model has levels.
Object *SkyDrawable(Object *object) {
  if (!object) return nullptr;
  const LODShapeWithShadow *model = object->GetShape();
  return model && model->NLevels() > 0 ? object : nullptr;
}

// Moves the object to the position plus its model's re-centring offset.
void SkyPlaceAt(Object &object, const Vector3P &position) {
  object.SetPosition(position + object.GetShape()->BoundingCenter());
}

// The orientation looking along direction with the up given, scaled.
void SkyOrient(Object &object, const Vector3P &direction, const Vector3P &up, float scale) {
  object.SetOrient(direction, up);
  if (scale != 1.0f) {
    Matrix3P orientation = object.Orientation();
    orientation *= scale;
    object.SetOrientation(orientation);
  }
}

// A level colour of the object's first level: emissive, ambient, diffuse
// or forced diffuse of every section's material.
enum class SkyColour { Emissive, Ambient, Diffuse, ForcedDiffuse };
void SkySetColour(Object &object, SkyColour which, const Color &colour) {
  ShapeUsedLock level(object.GetShape(), 0);
  if (!level) return;
  switch (which) {
  case SkyColour::Emissive: level->SetEmmisiveAll(colour); break;
  case SkyColour::Ambient: level->SetAmbientAll(colour); break;
  case SkyColour::Diffuse: level->SetDiffuseAll(colour); break;
  case SkyColour::ForcedDiffuse: level->SetForcedDiffuseAll(colour); break;
  }
}

// Draws the object at once, its first level's textures swapped to the
// better loaded of its own and the material's.
void SkyDrawSwapped(Scene &scene, Object &object, TexMaterial *material) {
  ShapeUsedLock level(object.GetShape(), 0);
  SkyTextureSwap swap;
  swap.Begin(level.GetShape(), material);
  scene.DrawObjectNow(&object);
  swap.End(level.GetShape(), material);
}

// Whether the texture has the level it wants at the query distance.
bool SkyTextureLoaded(AbstractTextBank *bank, Texture *texture) {
  if (!bank) return true;
  const UseMipmapResult used = bank->UseMipmap(texture, 0, 0, SkyTextureSwap::QueryDistance);
  return used.levelInUse <= used.levelAsked;
}

} // namespace

// ---- the texture swap ----

SkyTextureSwap::~SkyTextureSwap() = default;

void SkyTextureSwap::Begin(Shape *mesh, TexMaterial *material) {
  _sectionsSwapped = _stageSwapped = false;
  _sectionTextures.Clear();
  if (!mesh || !material || mesh->NSections() == 0) return;
  _meshTexture = mesh->GetSection(0).GetTexture();
  _stageTexture = material->GetStageTexture(MaterialStage);
  if (!_meshTexture || !_stageTexture) return;
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  const bool first = SkyTextureLoaded(bank, _meshTexture);
  const bool second = SkyTextureLoaded(bank, _stageTexture);
  if (!first && second) {
    _sectionsSwapped = true;
    _sectionTextures.Realloc(mesh->NSections());
    for (int i = 0; i < mesh->NSections(); ++i) {
      ShapeSection &section = mesh->GetSection(i);
      _sectionTextures.Add(Ref<Texture>(section.GetTexture()));
      section.SetTexture(_stageTexture);
    }
  }
  if (!second) {
    _stageSwapped = true;
    material->SetStageTexture(MaterialStage, _meshTexture);
  }
}

void SkyTextureSwap::End(Shape *mesh, TexMaterial *material) {
  if (_sectionsSwapped && mesh)
    for (int i = 0; i < mesh->NSections() && i < _sectionTextures.Size(); ++i)
      mesh->GetSection(i).SetTexture(_sectionTextures[i]);
  if (_stageSwapped && material) material->SetStageTexture(MaterialStage, _stageTexture);
  _sectionsSwapped = _stageSwapped = false;
  _sectionTextures.Clear();
}

// ---- the sky ----

void Landscape::DrawSky(Scene &scene) {
  PROFILE_SCOPE(lDSky, "land");
  if (GFrameFunctions) GFrameFunctions->BeginEvent(SkyDraw::SkyMarkerColor, "lDSky");
  Camera &camera = *scene.GetCamera();
  const float cNear = camera.Near(), cFar = camera.Far(), secondFar = camera.SecondFar();
  const float thirdFar = camera.ThirdFar(), additional = camera.AdditionalDistance();
  camera.SetClipRange(SkyDraw::Near, SkyDraw::Far, GShadowDistance, scene.GetViewDistance(), SkyDraw::Additional);
  if (_engine) _engine->SetDepthRange(SkyDraw::SkyDepth, SkyDraw::SkyDepth);

  scene.UpdateLighting(0.0f, nullptr);
  DrawSkyObjects(scene);
  DrawClouds(scene);
  scene.UpdateLighting(1.0f, this);
  if (_engine) _engine->FlushQueues();
  camera.SetClipRange(cNear, cFar, secondFar, thirdFar, additional);

  DrawHorizon(scene);
  if (_engine) _engine->SetDepthRange(SkyDraw::SceneDepthNear, SkyDraw::SceneDepthFar);
  if (GFrameFunctions) GFrameFunctions->EndEvent();
}

void Landscape::DrawSkyObjects(Scene &scene) {
  const Vector3P camera = scene.GetCameraPosition();
  const Vector3P view = scene.GetCamera()->Orientation().Direction();
  const LightSun &light = *scene.MainLight();
  const Vector3P &sunDirection = light.SunDirection();
  const Vector3P &moonDirection = light.MoonDirection();
  const float clearness = GetSkyThrough();

  Object *sky = SkyDrawable(_skyObject);
  Object *stars = SkyDrawable(_starsObject);
  Object *sun = SkyDrawable(_sunObject);
  Object *moon = SkyDrawable(_moonObject);
  Object *rainbow = SkyDrawable(_rainbowObject);

  if (sky) {
    sky->SetScale(1.0f);
    SkyPlaceAt(*sky, camera);
  }
  if (stars) {
    stars->SetOrientation(light.SkyOrientation());
    SkyPlaceAt(*stars, camera);
  }
  if (sun) {
    SkyOrient(*sun, view, VUp, SkyDraw::BodyScale);
    SkyPlaceAt(*sun, camera - sunDirection * SkyDraw::BodyDistance);
  }
  if (moon) {
    SkyOrient(*moon, view, light.MoonAxis(), SkyDraw::BodyScale);
    SkyPlaceAt(*moon, camera - moonDirection * SkyDraw::BodyDistance);
  }

  if (sky) {
    SkySetColour(*sky, SkyColour::Emissive, light.GetSkyColor());
    SkyDrawSwapped(scene, *sky, _skyMaterial);
  }

  const float starsAlpha = (clearness * SkyDraw::StarsClearScale - SkyDraw::StarsClearOffset) * light.StarsVisibility();
  if (stars && starsAlpha >= SkyDraw::MinAlpha) {
    SkySetColour(*stars, SkyColour::Ambient, Color(0, 0, 0, starsAlpha));
    scene.DrawObjectNow(stars);
  }

  const Color through(0, 0, 0, clearness);
  if (sun) SkySetColour(*sun, SkyColour::Diffuse, through);
  if (sky) SkySetColour(*sky, SkyColour::Diffuse, through);
  if (sun && sunDirection.Y() < SkyDraw::AboveHorizon) scene.DrawObjectNow(sun);
  if (moon && moonDirection.Y() < SkyDraw::AboveHorizon) scene.DrawObjectNow(moon);

  const float rainbowAlpha = GetRainDensity() * clearness * SkyDraw::RainbowAlpha;
  if (_engine) _engine->SetRainTexture(_rainTexture);
  if (rainbow && rainbowAlpha >= SkyDraw::MinAlpha) {
    SkySetColour(*rainbow, SkyColour::Diffuse, Color(0, 0, 0, MinFloat(rainbowAlpha, 1.0f)));
    SkyOrient(*rainbow, sunDirection, VUp, 1.0f);
    SkyPlaceAt(*rainbow, camera + sunDirection * SkyDraw::RainbowDistance);
    scene.DrawObjectNow(rainbow);
  }
}

void Landscape::DrawHorizon(Scene &scene) {
  if (_engine) _engine->FlushQueues();
  if (Object *horizon = SkyDrawable(_horizonObject)) {
    const Vector3P camera = scene.GetCameraPosition();
    SkyPlaceAt(*horizon, Vector3P(camera.X(), camera.Y() - SkyDraw::HorizonDrop * camera.Y(), camera.Z()));
    SkyDrawSwapped(scene, *horizon, _horizonMaterial);
  }
  if (_engine) _engine->FlushQueues();
}

void Landscape::DrawClouds(Scene &scene) {
  PROFILE_SCOPE(lDClo, "land");
  if (GetCurrentOvercast() < 0.001f || !_cloudField) return;
  GridRect cells;
  scene.GetViewRectangle(cells, SkyDraw::CloudDistance, CloudLayout::CellSize);
  --cells.x0, --cells.z0, ++cells.x1, ++cells.z1;
  _cloudField->Update(*this, cells, scene);
  for (int kind = 0; kind < CloudLayout::KindCount; ++kind) {
    Object *cloud = SkyDrawable(_cloudObjects[kind]);
    if (!cloud) continue;
    const CloudField::KindInstances &instances = _cloudField->Kind(kind);
    cloud->DrawLevelPrimitives(-1, 0, Camera::ClipAll, DefaultDrawParameters, instances.instances.Data(),
                               instances.instances.Size(), instances.minDistance2, scene.LightsNone(), nullptr, 0);
  }
}

void Landscape::DrawPoint(int pass, const Vector3P &position, float size, const Color &colour) {
  PROFILE_SCOPE(POINT, "land");
  if (GFrameFunctions) GFrameFunctions->BeginEvent(SkyDraw::PointMarkerColor, "POINT");
  if (Object *point = SkyDrawable(_pointObject)) {
    point->SetOrientation(M3Identity);
    SkyPlaceAt(*point, position);
    const float screenScale = _engine ? _engine->GetShadowFactor() : 0.0015f;
    SkySetColour(*point, SkyColour::Ambient, Color(0, 0, 0, size / screenScale));
    SkySetColour(*point, SkyColour::Emissive, Color(colour.r, colour.g, colour.b, 1));
    DrawParameters pars;
    pars.words[1] = pass;
    const Vector3P camera = GScene ? GScene->GetCameraPosition() : point->Position();
    const Matrix4P transform = point->Transform();
    point->Draw(-1, 0, Camera::ClipAll, pars, ObjectDrawInfo(), transform.Position().Distance2(camera), transform,
                nullptr);
  }
  if (GFrameFunctions) GFrameFunctions->EndEvent();
}

// The flares of bright lights: projected onto the screen, faded towards its
// edges and drawn as screen-aligned sprites.
#include <cmath>

#include <algorithm>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Scene/flare.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {
// 1 inside the inner part of the screen, falling to 0 at its edge; e is the
// distance from the centre with the edge at 1.
float EdgeFade(float e) {
  if (e < Flare::EdgeStart) return 1.0f;
  if (e > Flare::EdgeEnd) return 0.0f;
  return 1.0f - (e - Flare::EdgeStart) / (Flare::EdgeEnd - Flare::EdgeStart);
}

// Conditions and factors of the flare pass.
// No sun flare at or above this night factor or at or below this sun
// intensity; no point-light flares below the second night factor.
constexpr float SunFlareNight = 0.95f, SunFlareIntensity = 0.05f, PointFlareNight = 0.2f;
// The sun flares only while the main light's direction has y below this.
constexpr float SunAboveHorizon = 0.02f;
// The sun's rays reach this far beyond the visible distance.
constexpr float SunRayReach = 1.1f;
// Below this the visibility is taken from the engine's sun query.
constexpr float FullyVisible = 0.999f;
// Flares weaker than this are not drawn.
constexpr float MinFlare = 0.01f;
// The dazzle a drawn flare adds per unit of its brightness.
constexpr float SunDazzle = 30.0f, PointDazzle = 100.0f;
// A point light's flare reaches the camera when nothing is hit nearer than
// this.
constexpr float PointRayClearance = 1.0f;
// Geometry kinds the segment test against objects uses.
constexpr int32_t CollisionKind = 1, CollisionFallbackKind = 4;

// Whether any object with a model lies on the segment (the ignored object
// left out).
bool SegmentHitsModel(Landscape &land, const Object *ignore, const Vector3P &from, const Vector3P &to) {
  CollisionBuffer hits;
  land.ObjectCollision(hits, ignore, nullptr, from, to, 0, CollisionKind, CollisionFallbackKind);
  for (const CollisionInfo &hit : hits)
    if (hit.object && hit.object->GetShape()) return true;
  return false;
}
} // namespace

float Scene::DrawFlare(const Color &color, const Vector3P &position, bool lensFlare, bool occlusionTest) {
  Engine *engine = GEngine;
  if (!engine) return 0;
  Color k = color * engine->GetModulateColor();
  const float alpha0 = color.a;
  const int count = lensFlare ? Flare::Count : 1;
  const float w = float(engine->Width()), h = float(engine->Height());
  const Vector3P p = _camera->ScaledInvTransform().FastTransform(position);
  const float z = p.Z();
  if (!(z >= Flare::MinDepth)) return 0;
  float brightness = Flare::Intensity * k.Luminance() * k.a;
  if (brightness <= Flare::MinBrightness) return brightness;

  const float halfW = w * 0.5f, halfH = h * 0.5f;
  const float u = p.X() / z * halfW + halfW;
  const float v = p.Y() / z * -halfH + halfH;
  const float fade = EdgeFade(std::fabs(2 * u / w - 1)) * EdgeFade(std::fabs(2 * v / h - 1));
  brightness *= fade;
  k = k * fade;
  if (brightness < Flare::MinBrightness) return brightness;

  const float sizeFactor =
      Flare::SizeScale * (lensFlare ? 1.0f
                                    : InterpolateClamped(brightness, Flare::SizeMinBrightness,
                                                         Flare::SizeMaxBrightness, Flare::SizeMin, Flare::SizeMax));
  const float pixelsX = _camera->ProjectionScaleX() * halfW, pixelsY = _camera->ProjectionScaleY() * halfH;
  const float scaleX = sizeFactor * pixelsX, scaleY = sizeFactor * pixelsY;
  if (occlusionTest)
    engine->TestVisibility(RoundToInt(u), RoundToInt(v), RoundToInt(Flare::OcclusionSize * pixelsX),
                           RoundToInt(Flare::OcclusionSize * pixelsY));
  TexMaterial *material = GlobPreloadedMaterial(occlusionTest ? Flare::OcclusionMaterial : Flare::PlainMaterial);
  AbstractTextBank *bank = engine->TextBank();

  const Vector3P main(u, v, 1), centre(halfW, halfH, 1);
  for (int i = 0; i < count; ++i) {
    Texture *texture = PreloadedTextures::Get(lensFlare ? Flare::FirstTexture + i : Flare::GlareTexture);
    if (!texture || !bank || !bank->PrepareTexture(texture, 1, 0, 100)) continue;
    const float alpha = Flare::Alpha(i) * Flare::Intensity * alpha0;
    const float size = float(texture->Width(0)) / Flare::TextureUnit * Flare::Size(i);
    const Vector3P at = main + (centre - main) * Flare::Positions[i];
    engine->DrawSprite(at, size * scaleX, size * scaleY, PackedColor(Color(k.r, k.g, k.b, alpha)), texture,
                       material, Flare::DrawFlags);
  }
  engine->FlushSprites();
  return brightness;
}

float Scene::DrawFlares() {
  static PerfCounter profile("drwFl", "scene", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  Landscape *land = _landscape;
  if (!land) return 0;
  float dazzle = 0;
  const float s = land->GetSunIntensity();
  const float n = _mainLight->NightFactor();
  const Vector3P camera = _camera->Position();
  Object *linked = GWorld ? GWorld->GetCameraLinkedObject() : nullptr;

  if (s > SunFlareIntensity && n < SunFlareNight) {
    int viewMode = GWorld ? GWorld->GetViewMode() : 0;
    if (linked) viewMode = linked->GetCameraViewMode(viewMode);
    const bool inside = viewMode != 0;
    const Vector3P d = _mainLight->LightDirection();
    if (d.Y() < SunAboveHorizon) {
      Color colour = _mainLight->GetDiffuse();
      colour.a *= (1 - n) * s;
      const Vector3P toSun = -d;
      const float reach = GVisibleDistance * SunRayReach;
      const float ground = land->IntersectWithGroundOrSea(nullptr, camera, toSun, 0, reach);
      const float vehicle = GWorld ? GWorld->IntersectCameraVehicle(camera, toSun, 0, reach) : reach;
      float visibility = ground >= GVisibleDistance && vehicle >= GVisibleDistance ? 1.0f : 0.0f;
      if (visibility > 0 && SegmentHitsModel(*land, linked, camera, camera + toSun * GVisibleDistance))
        visibility = 0;
      const float glare = land->PlaceSky(*this);
      // The query's pixels count only against an expected glare: without one
      // the quotient would lift any count to full visibility.
      if (visibility < FullyVisible && _sunQuery && glare > 0) {
        const float queried = std::min(float(_sunQuery->VisiblePixels()) / glare, 1.0f);
        visibility = std::max(visibility, queried);
      }
      if (visibility > MinFlare) {
        const float c = land->GetSunCover(camera, toSun);
        const float w = land->GetSunThroughClouds();
        float strength = (1 - (1 - w) * c) * visibility;
        if (!inside) strength = std::min(strength, 2 * _mainLight->FlareCap());
        strength = std::min(strength, 2.0f);
        if (strength > MinFlare) {
          colour.a *= strength;
          dazzle += SunDazzle * DrawFlare(colour, camera + toSun, _camera->LensFlare(), true);
        }
      }
    }
  }

  if (n >= PointFlareNight) {
    const Vector3P &view = _camera->Orientation().Direction();
    for (const Ref<Light> &light : _activeLightsPrimary) {
      const Vector3P toLight = light->GetPosition() - camera;
      if (!(toLight.DotProduct(view) > 0)) continue;
      const float intensity = light->GetFlareIntensity(camera, view);
      if (!(intensity >= MinFlare)) continue;
      const float distance = toLight.Size();
      const Vector3P towards = toLight * (1.0f / distance);
      const float reach = distance * SunRayReach;
      const float ground = land->IntersectWithGroundOrSea(nullptr, camera, towards, 0, reach);
      const float vehicle = GWorld ? GWorld->IntersectCameraVehicle(camera, towards, 0, reach) : reach;
      if (!(ground > PointRayClearance && vehicle > PointRayClearance)) continue;
      Color colour = light->GetFlareColor();
      const float b = 2 * intensity;
      if (!(b >= MinFlare)) continue;
      if (SegmentHitsModel(*land, linked, camera, light->GetPosition())) continue;
      colour.a *= std::min(b, 2.0f);
      dazzle += PointDazzle * DrawFlare(colour, light->GetPosition(), false, false);
    }
  }
  if (GEngine) GEngine->FlushSprites();
  return dazzle;
}

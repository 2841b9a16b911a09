// Rain drops on the ground: while it rains, every 1 m cell around the camera
// shows an endless cycle of drops of the world's rain-drop model, each a
// pure function of its cell, the time and the rain density.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"

namespace {

namespace RainDrops {
// The drops are drawn within this distance of the camera, from cells whose
// centre lies within CellReach (squared).
constexpr float Distance = 10.0f, Distance2 = 100.0f;
constexpr float CellReach2 = 121.0f;
constexpr float CellSize = 1.0f;
// The density below which nothing is drawn, and its share of the rain.
constexpr float DensityShare = 0.8f, MinIntensity = 0.05f;
constexpr float MinAlpha = 0.01f;
// Drops lie this far above the surface.
constexpr float Lift = 0.001f;
constexpr float ModelScale = 3.0f;
// The kind of drawing data the model's first level is asked for.
constexpr int LevelKind = 3;
} // namespace RainDrops

int32_t RainSeed(int32_t seed, int n) { return int32_t(uint32_t(seed) + uint32_t(n)); }

const LightList &NoRainLights() {
  static const LightList none{};
  return none;
}

} // namespace

void Landscape::DrawRainDrops(AbstractScene &scene) {
  PROFILE_SCOPE(lDRnC, "land");
  LODShape *model = _clutterModel;
  Object *drop = _clutterObject;
  if (!model || model->NLevels() <= 0 || !drop) return;
  const float intensity = GetRainDensity() * RainDrops::DensityShare;
  if (intensity < RainDrops::MinIntensity) return;

  const Vector3P camera = scene.GetCameraPosition();
  const float seconds = float(GetAppTimeMs()) * 0.001f;
  GridRect cells;
  scene.GetViewRectangle(cells, RainDrops::Distance, RainDrops::CellSize);

  AutoArray<ClutterDrawInstance, MemAllocLocal<ClutterDrawInstance, 512>> records;
  for (int x = cells.x0; x <= cells.x1; ++x)
    for (int z = cells.z0; z <= cells.z1; ++z) {
      const float cx = float(x) + 0.5f - camera.X(), cz = float(z) + 0.5f - camera.Z();
      if (cx * cx + cz * cz > RainDrops::CellReach2) continue;
      const int32_t seed = MortonCode6(x, z);
      const float t0 = seconds - HashRandom(RainSeed(seed, 3)) * 10;
      // Between 3 and 8 drops a second.
      const float h = (HashRandom(RainSeed(seed, 5)) * 5 + 3) * t0;
      const int32_t m = RoundToInt(h - 0.5f);
      const int32_t o = HashMix3(x, z, m);

      const float px = float(x) + 0.5f + HashRandom(RainSeed(o, 1)) - 0.5f;
      const float pz = float(z) + 0.5f + HashRandom(RainSeed(o, 2)) - 0.5f;
      float dX = 0, dZ = 0;
      const float py = SurfaceYAboveWaterExt(px, pz, &dX, &dZ) + RainDrops::Lift;
      const Vector3P position(px, py, pz);
      const float distance2 = position.Distance2(camera);
      if (distance2 >= RainDrops::Distance2) continue;

      const float scale = (HashRandom(RainSeed(o, 4)) + 1) * 0.5f;
      const float fade = std::clamp(std::sqrt(distance2) * 0.2f - 1, 0.0f, 1.0f);
      const float alpha = (1 - std::fabs(1 - (h - float(m)) * 2)) * (1 - fade) * intensity;
      if (alpha < RainDrops::MinAlpha) continue;

      // The drop stands on the slope: its up is the surface's unnormalised
      // normal, kept as it is.
      const Vector3P up(-dX, 1, -dZ);
      Matrix3P orientation;
      orientation.SetUpAndDirection(up, VForward);
      orientation = Matrix3P(orientation.DirectionAside(), up, orientation.Direction());
      orientation *= scale;
      orientation *= RainDrops::ModelScale;

      ClutterDrawInstance &record = records[records.Add(ClutterDrawInstance())];
      record.transform = Matrix4P(orientation, position);
      record.color = Color(1, 1, 1, alpha);
      record.shadowIntensity = scene.GetLandShadow(position);
      record.object = nullptr;
      record.stateObject = nullptr;
    }

  const LightList *cameraLights = scene.GetLightsAt(camera.X(), camera.Z());
  const LightList &lights = cameraLights ? *cameraLights : NoRainLights();
  ShapeUsedLock level(model, 0);
  GShapes().RequestLevel(model, 0, RainDrops::LevelKind);
  drop->DrawLevelPrimitives(-1, 0, Camera::ClipAll, DefaultDrawParameters, records.Data(), records.Size(), 0,
                            lights, nullptr, FLT_MAX);
}

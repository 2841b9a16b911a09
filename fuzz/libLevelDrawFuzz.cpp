// Levels of binary models drawn on the software path. The input starts with
// a camera (position as three raw floats, kept finite and within 5 km, and
// a heading byte), then the model bytes. Every level that reads is drawn
// with its geometry locked, with and without drawing on the surface, on a
// flat landscape and the recording engine.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "El/QStream/qstream.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

struct LevelDrawFuzzWorld {
  LevelDrawFuzzWorld() {
    engine.countOnly = true;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = std::make_unique<Landscape>(&engine, nullptr, true);
  }
  enginetest::RecordingEngine engine;
  std::unique_ptr<Landscape> land;
  LightSun sun;
};

LevelDrawFuzzWorld &SharedLevelDrawFuzzWorld() {
  static LevelDrawFuzzWorld world;
  return world;
}

float CameraCoordinate(const uint8_t *bytes) {
  float f;
  std::memcpy(&f, bytes, 4);
  if (!std::isfinite(f)) return 0;
  return std::fmax(-5000.0f, std::fmin(5000.0f, f));
}

constexpr size_t CameraBytes = 13;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < CameraBytes) return 0;
  LevelDrawFuzzWorld &world = SharedLevelDrawFuzzWorld();
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;

  Camera camera;
  Matrix3P orientation;
  orientation.SetRotationY(float(data[12]) * (6.2831853f / 256.0f));
  camera.SetOrientation(orientation);
  camera.SetPosition(Vector3P(CameraCoordinate(data), CameraCoordinate(data + 4), CameraCoordinate(data + 8)));
  camera.UpdateFrustum(&world.engine);
  TLLightingScene scene;
  scene.camera = &camera;
  scene.mainLight = &world.sun;

  Ref<LODShape> model(new LODShape);
  model->SetName(RString("fuzz"));
  QIStrStream in(data + CameraBytes, uint32_t(size - CameraBytes));
  if (model->LoadBinaryFile(in)) {
    for (int i = 0; i < model->NLevels(); ++i) {
      ShapeRef *ref = model->LevelRef(i);
      if (!ref) continue;
      ref->Lock();
      Shape *level = ref->GetShape();
      if (level && level->LoadGeometry() && level->IsGeometryLoaded()) {
        level->LockGeometryCount();
        for (uint32_t drawFlags : {0u, 0x2u}) {
          level->Faces().DrawSW(level->Sections(), scene, world.land.get(), Color(1, 1, 1, 1), LightList(), nullptr,
                                *level, 0x3F, drawFlags, MIdentity, MIdentity);
        }
        level->UnlockGeometryCount();
      }
      ref->Unlock();
    }
  }
  GShapes().ClearCache();
  world.engine.ClearRecord();
  GFrameFunctions = previousFrame;
  return 0;
}

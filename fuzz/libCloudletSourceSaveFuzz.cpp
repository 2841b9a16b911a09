// Saved state of the cloudlet emitters: an archive (text, or binary where
// any float value, NaN and infinities among them, survives) with any keys,
// values, model names and class paths, loaded in both passes into the
// emitter kind the first byte chooses (plain, dust, water, exhaust, smoke,
// weapon clouds, weapon fire or the flash light alone). The emitter is then
// given a quad sprite, started where it can be, and stepped 100 times near
// and far from the camera; the cloudlets of a step are dropped after it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/cloudletSource.hpp"
#include "lib/Smokes/weaponSources.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// The camera at the origin, a level-of-detail factor of 0.01; the lights
// it is given are kept.
class CloudletFuzzScene : public SceneDouble {
public:
  CloudletFuzzScene() {
    camera = VZero;
    objectFogEnd = 1000;
    area = factorX = factorY = 1;
  }
  float GetLodFactor() const override { return 0.01f; }
};

Ref<LODShapeWithShadow> CloudletFuzzQuad() {
  Ref<Shape> level = new Shape;
  if (!level->Resize(4)) return nullptr;
  for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i / 2), float(i % 2), 0);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{1, 3, 2});
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(level, 1);
  return model;
}

// The configuration the class paths and shape names may name.
constexpr const char *CloudletFuzzConfig = R"(
class CfgCloudletShapes { cl_basic = "data\puff.p3d"; cl_out = "..\puff.p3d"; };
class CfgCloudlets {
  class Puff { class Table { class T0 { maxT = 0; color[] = {1, 0, 0, 1}; }; class T1 { maxT = 1; color[] = {0, 1, 0, 0}; }; }; };
  class Bare {};
};
)";

bool LoadCloudletFuzzSource(ParamArchiveLoad &ar, SerializeClass &source) {
  for (int pass = 1; pass <= 2; ++pass) {
    ar.SetPass(pass);
    ParamArchive sub;
    if (!ar.OpenSubclass("source", sub)) return false;
    const LSError result = source.Serialize(sub);
    ar.CloseSubclass(sub);
    if (result != LSOK) return false;
  }
  return true;
}

// Steps the emitter of the kind at the position.
void StepCloudletFuzzSource(int kind, SerializeClass &source, const Vector3P &position, float deltaT) {
  const Vector3P speed(0, 1, 0);
  switch (kind) {
  case 0: static_cast<CloudletSource &>(source).Simulate(position, speed, deltaT); break;
  case 1:
  case 2:
  case 3: static_cast<DustSource &>(source).Simulate(position, speed, 1, deltaT); break;
  case 4: (void)static_cast<SmokeSource &>(source).Simulate(position, speed, deltaT, 0); break;
  case 5: static_cast<WeaponCloudsSource &>(source).Simulate(position, speed, 0.8f, deltaT); break;
  case 6: static_cast<WeaponFireSource &>(source).Simulate(position, speed, 0.8f, deltaT); break;
  default: static_cast<WeaponLightSource &>(source).Simulate(position, deltaT); break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  CloudletFuzzScene scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  const float previousView = GViewDistance;
  GViewDistance = 1000;
  World *previousWorld = GWorld;
  Pars().Clear();
  (void)Pars().ParseText(CloudletFuzzConfig, std::strlen(CloudletFuzzConfig), "config.cpp");
  {
    World world;
    GWorld = &world;
    Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType("FuzzCloudlets");
    world.SetCloudletType(type);
    Glob().time = 0;
    GRandGen = RandomGenerator(0, 99);
    const bool binary = data[0] & 1;
    const int kind = (data[0] >> 1) & 7;
    // The second byte picks the step length: 0 among them.
    const float deltaT = float(data[1]) / 512.0f;
    std::vector<uint8_t> bytes(data + 2, data + size);
    QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    if (ar.IsLoaded()) {
      // The flash light alone is no cloudlet source.
      std::unique_ptr<CloudletSource> cloud;
      std::unique_ptr<WeaponLightSource> light;
      switch (kind) {
      case 0: cloud = std::make_unique<CloudletSource>(nullptr, 0.1f); break;
      case 1: cloud = std::make_unique<DustSource>(0.1f); break;
      case 2: cloud = std::make_unique<WaterSource>(0.1f); break;
      case 3: cloud = std::make_unique<ExhaustSource>(0.1f); break;
      case 4: cloud = std::make_unique<SmokeSource>(); break;
      case 5: cloud = std::make_unique<WeaponCloudsSource>(0.05f); break;
      case 6: cloud = std::make_unique<WeaponFireSource>(0.05f); break;
      default: light = std::make_unique<WeaponLightSource>(); break;
      }
      SerializeClass *source = cloud ? static_cast<SerializeClass *>(cloud.get()) : light.get();
      (void)LoadCloudletFuzzSource(ar, *source);
      if (cloud) cloud->SetShape(CloudletFuzzQuad());
      // Started with the loaded state, and again with a start time from the
      // data, which may be 0 or negative.
      const float start = float(int(data[1]) - 128) / 64.0f;
      if (kind == 5) static_cast<WeaponCloudsSource &>(*cloud).Start(start);
      if (kind == 6) static_cast<WeaponFireSource &>(*cloud).Start(start, 2, data[1] & 1);
      if (light) light->Start(start, 2, data[1] & 1);
      const Vector3P positions[] = {Vector3P(1, 0, 1), Vector3P(0, 0, 600), Vector3P(5000, 0, 0)};
      for (int step = 0; step < 100; ++step) {
        StepCloudletFuzzSource(kind, *source, positions[step % 3], deltaT);
        world.Cloudlets().Clear();
      }
    }
    world.SetCloudletType(nullptr);
    GWorld = previousWorld;
  }
  // The models named by the input, which the bank keeps once let go.
  GShapes().ClearCache();
  Pars().Clear();
  GViewDistance = previousView;
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}

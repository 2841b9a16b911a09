// Light classes: configuration text whose classes are read as light
// classes through the four readers ("color", "ambient" and "brightness" as
// plain values and as effect expressions, "shape", "size" and "position"),
// then each light's intensity and lit colour asked at points drawn from the
// input, the reflector at beam angles from the input too. No file is
// opened: the name check refuses every name, so models read nothing.
#include <cmath>
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {
// A small generator seeded from the input, for the points and angles.
class LightFuzzRandom {
public:
  LightFuzzRandom(const uint8_t *data, size_t size) {
    for (size_t i = 0; i < size; ++i) _state = (_state ^ data[i]) * 1099511628211ull;
  }
  float Next(float range) {
    _state = _state * 6364136223846793005ull + 1442695040888963407ull;
    return (float(uint32_t(_state >> 40)) / float(1u << 24) * 2 - 1) * range;
  }
  Vector3P Point(float range) { return Vector3P(Next(range), Next(range), Next(range)); }

private:
  uint64_t _state = 14695981039346656037ull;
};

void ProbeLight(const Light &light, LightFuzzRandom &random) {
  for (int i = 0; i < 16; ++i) {
    const Vector3P point = i == 0 ? light.GetPosition() : light.GetPosition() + random.Point(i < 8 ? 50.0f : 5000.0f);
    const Vector3P normal = random.Point(1).Normalized();
    (void)light.GetIntensity(point, normal);
    Color lit;
    light.GetLitColor(lit, point, normal);
    (void)light.IsOutsideBeam(point, std::fabs(random.Next(20)));
    (void)light.IsInRange(point);
  }
  (void)light.GetImportance();
  (void)light.GetSortImportance();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  {
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "lights.cpp") == LSOK) {
      LightFuzzRandom random(data, size);
      TLMaterial material;
      material.emissive = Color(1, 1, 1, 1);
      Ref<Object> vehicle = new ObjectPlain(new LODShapeWithShadow(), CreateObjectId{});
      Ref<Object> bare = new ObjectPlain(nullptr, CreateObjectId{});
      EffectValueContext values(7, 0.5f);
      const int count = file.GetEntryCount();
      for (int i = 0; i < count && i < 64; ++i) {
        ParamEntryPtr entry = file.GetEntry(i);
        if (!entry || !entry->IsClass()) continue;
        const ParamEntry &cls = *entry;

        Ref<LightPoint> point = new LightPoint();
        point->LoadColors(cls);
        point->PrepareColors(material, 1);
        point->SetPosition(random.Point(100));
        ProbeLight(*point, random);
        for (int v = 0; v < values.Size(); ++v) values[v] = random.Next(2);
        point->LoadColors(cls, values);
        point->PrepareColors(material, 0.5f);
        ProbeLight(*point, random);

        Ref<LightReflector> beam = new LightReflector(Color(1, 1, 1, 1), Color(0, 0, 0, 1), random.Next(180));
        beam->LoadColors(cls);
        beam->PrepareColors(material, 1);
        Matrix4P placed = MIdentity;
        placed.SetDirectionAndUp(random.Point(1), VUp);
        placed.SetPosition(random.Point(100));
        beam->SetTransform(placed);
        ProbeLight(*beam, random);
        beam->SetAngle(0);
        ProbeLight(*beam, random);

        Ref<LightPointVisible> visible = new LightPointVisible(Color(0, 0, 0, 1), Color(0, 0, 0, 1));
        visible->Load(cls);
        ProbeLight(*visible, random);
        for (Object *owner : {vehicle.GetRef(), bare.GetRef()}) {
          Ref<LightPointOnVehicle> attached = new LightPointOnVehicle(owner, Color(0, 0, 0, 1), Color(0, 0, 0, 1));
          attached->Load(cls);
          attached->PrepareColors(material, 1);
          ProbeLight(*attached, random);
        }
      }
    }
  }
  // Nothing the input loaded outlives the run.
  GShapes().ClearCache();
  engine->TextBank()->FlushUnused();
  PreloadedTextures::Release();
  GFrameFunctions = previousFrame;
  return 0;
}

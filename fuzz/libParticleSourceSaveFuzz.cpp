// Saved state of particle sources: an archive (text, or binary where any
// float value, NaN and infinities among them, survives) with any keys,
// values, array lengths and kind names, loaded in both passes into a
// particle-source entity near the camera, which is then given a quad model
// and stepped ten times, each step also stepping the particles it emitted.
#include <cstdint>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/particleSource.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A scene with the camera at the origin, for the emission's distance test.
class ParticleFuzzScene : public AbstractScene {
public:
  void FlushShadows() override {}
  Vector3P GetCameraPosition() const override { return VZero; }
  float GetScreenArea() const override { return 1; }
  float GetProjectionFactorX() const override { return 1; }
  float GetProjectionFactorY() const override { return 1; }
  Vector3P GetMainLightDirection() const override { return Vector3P(0, -1, 0); }
  Matrix3P GetStarsOrientation() const override { return M3Identity; }
  Color GetMainLightDiffuse() const override { return Color(1, 1, 1, 1); }
  Vector3P GetSunDirection() const override { return Vector3P(0, 1, 0); }
  Vector3P GetMoonDirection() const override { return Vector3P(0, -1, 0); }
  void AddLightPrimary(Light *) override {}
  void AddLightSecondary(Light *) override {}
  float GetObjectFogEnd() const override { return 1000; }
  void SetFog(float, float) override {}
  float GetLodFactor() const override { return 0.01f; }
};

Ref<LODShapeWithShadow> ParticleFuzzQuad() {
  Ref<Shape> level = new Shape;
  if (!level->Resize(4)) return nullptr;
  for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i / 2), float(i % 2), 0);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{1, 3, 2});
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(level, 1);
  return model;
}

bool LoadParticleFuzzSource(ParamArchiveLoad &ar, CParticleSource &source) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  ParticleFuzzScene scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  const float previousView = GViewDistance;
  GViewDistance = 1000;
  World *previousWorld = GWorld;
  {
    World world;
    GWorld = &world;
    Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType("FuzzParticles");
    world.SetCloudletType(type);
    Glob().time = 0;
    GRandGen = RandomGenerator(0, 99);
    CrtSRand(1);
    const bool binary = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    if (ar.IsLoaded()) {
      Ref<CParticleSource> source = new CParticleSource(type);
      (void)LoadParticleFuzzSource(ar, *source);
      // Scripts are not what this target looks at; the camera is.
      if (CParticleType *particles = source->_params._type) {
        particles->_onTimerScript = RString();
        particles->_beforeDestroyScript = RString();
      }
      source->SetPosition(Vector3P(1, 0, 1));
      source->_params._shape = ParticleFuzzQuad();
      for (int step = 0; step < 10; ++step) {
        source->Simulate(0.1f, 0);
        EntityList &emitted = world.Cloudlets();
        for (int i = 0; i < emitted.Size(); ++i) {
          Object *object = emitted[i].GetRef();
          if (object && !object->IsMarkedForDelete()) static_cast<CParticle *>(object)->Simulate(0.1f, 0);
        }
      }
      world.Cloudlets().Clear();
    }
    world.SetCloudletType(nullptr);
    GWorld = previousWorld;
  }
  GViewDistance = previousView;
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}

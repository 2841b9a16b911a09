// Saved state of a timed effect source: an archive (text, or binary where
// any float survives) with any "items" counts, element keys and particle
// source keys, loaded in both passes into a source that was started on an
// entity near the camera (so it holds a light), then stepped ten times.
// The world finds the entity for any saved identity.
#include <cstdint>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// The three inner classes start one light, one particle source and one sound. Their "type" texts
// must match FuzzLight, FuzzSmoke and FuzzSound above them. The light gives "position" as an array
// and the particles as a text, so both forms are read.
const char *const SaveFuzzConfig = R"(
class CfgLights { class FuzzLight { color[] = {"intensity", "1", "1"}; ambient[] = {"0", "0", "0"}; brightness = "1"; }; };
class CfgSFX { class FuzzSound { sounds[] = {}; empty[] = {"", 0, 0}; }; };
class CfgCloudlets { class FuzzSmoke { interval = "interval"; lifeTime = "lifeTime"; size[] = {"1"};
  color[] = {{"1", "1", "1", "1"}}; animationSpeed[] = {"1"}; }; };
class FuzzHit {
  class L { simulation = "light"; type = "FuzzLight"; intensity = 1; interval = 1; lifeTime = 5; position[] = {0, 1, 0}; };
  class P { simulation = "particles"; type = "FuzzSmoke"; intensity = 1; interval = 0.1; lifeTime = 5; position = "x"; };
  class S { simulation = "sound"; type = "FuzzSound"; intensity = 1; interval = 1; lifeTime = 5; };
};
)";

// The answers are constant, so the camera stays at the origin. The entity stands at (1, 0, 1),
// about 1.41 away and far inside the fog end and view distance of 1000.
class SaveFuzzScene : public AbstractScene {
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
  void AddLightPrimary(Light *l) override { lights.Add(LLink<Light>(l)); }
  void AddLightSecondary(Light *l) override { lights.Add(LLink<Light>(l)); }
  float GetObjectFogEnd() const override { return 1000; }
  void SetFog(float, float) override {}
  float GetLodFactor() const override { return 0.01f; }
  AutoArray<LLink<Light>> lights;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte is read later as the archive mode, so an empty input leaves before any global
  // is touched.
  if (size == 0) return 0;
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  // Declared outside the inner block, so the scene outlives the world and the effect source that
  // may add lights to it.
  SaveFuzzScene scene;
  AbstractScene *previousScene = GScene;
  GScene = &scene;
  const float previousView = GViewDistance;
  GViewDistance = 1000;
  World *previousWorld = GWorld;
  {
    savefuzz::OneObjectWorld world;
    GWorld = &world;
    Glob().time = 0;
    // Both random generators get fixed seeds, so that differences between runs come from the input
    // alone.
    GRandGen = RandomGenerator(0, 99);
    CrtSRand(1);
    const std::string config = SaveFuzzConfig;
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
      Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType();
      Ref<Entity> entity = new Entity(nullptr, type, CreateObjectId{});
      entity->SetPosition(Vector3P(1, 0, 1));
      // The entity must be known to the world before the archive is loaded, or saved references to
      // it could not be resolved.
      world.object = entity;
      EffectsSource source;
      // The source is started first, so loading has to replace elements that are already live.
      source.Init("FuzzHit", entity, EffectValueContext(0, 0), 1, 1, 1, 1, 1);
      // Only the lowest bit counts: a first byte of 3 reads the rest as binary, 2 as text.
      const bool binary = data[0] & 1;
      // With an input of one byte this copy is empty. It is declared before the stream and the
      // archive, and so outlives both.
      std::vector<uint8_t> bytes(data + 1, data + size);
      QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
      ParamArchiveLoad ar(in, nullptr, binary);
      if (ar.IsLoaded()) {
        FuzzLoadBothPasses(ar, source);
        // The second argument cycles through 0, 1, 2, 3, so ten steps pass 0 and 1 three times and
        // 2 and 3 twice.
        for (int step = 0; step < 10; ++step) (void)source.Simulate(0.5f, step % 4);
      }
    }
    // The source and the entity were destroyed at the end of the block above, so no running effect
    // is left when its types are cleared.
    EffectsSourceTypes().Clear();
    ParticleSourceTypes().Clear();
    Pars().Clear();
    // The previous world is put back while the local one still exists, so GWorld does not point at
    // a destroyed object.
    GWorld = previousWorld;
  }
  GViewDistance = previousView;
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}

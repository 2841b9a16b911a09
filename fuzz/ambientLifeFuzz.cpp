// Ambient life and environment sounds: text parsed as a configuration,
// whose "Ambient" classes become areas (any keys, expressions and species)
// and whose "EnvSounds" classes become sound beds (any "random" arrays).
// On a small landscape of random heights and environment bytes the areas
// are reset and stepped around a few centres (inside, at the edge and far
// beyond the map), random sounds are asked for at later and later times,
// and the best-places search runs around the same centres.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// 16 x 16 squares of 50 m, made once.
Landscape &FuzzLandscape() {
  static Landscape *land = [] {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    auto *made = new Landscape(nullptr, nullptr, true);
    if (!made->SetDimensions(16, 16, 16, 16, 50.0f)) abort();
    uint32_t seed = 7;
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) {
        seed = seed * 1103515245u + 12345u;
        made->SetHeight(x, z, float(seed >> 20));
        made->SetEnvironment(x, z, int(seed >> 24));
      }
    return made;
  }();
  return *land;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  GLandscape = &FuzzLandscape();
  ParamFile config;
  if (config.ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    const Vector3P centres[] = {Vector3P(400, 0, 400), Vector3P(790, 0, 10), Vector3P(-1e6f, 0, 1e6f)};
    AmbLifeManager life;
    if (ParamEntryPtr ambient = config.FindEntry("Ambient"); ambient && ambient->IsClass()) {
      life.Init(*ambient);
      for (const Vector3P &centre : centres) {
        life.Reset(centre);
        for (int step = 0; step < 4; ++step) life.Simulate(centre, 0.04f);
      }
      for (int i = 0; i < life.GetAreaCount(); ++i)
        (void)life.FindArea(life.GetArea(i)->GetName().Data());
    }
    if (ParamEntryPtr sounds = config.FindEntry("EnvSounds"); sounds && sounds->IsClass()) {
      EnvSoundManager manager(*sounds);
      const int32_t start = Glob().time;
      for (int round = 0; round < 3; ++round) {
        const int n = manager.UpdateVariables(centres[round]);
        Glob().time += 30000;
        for (int i = 0; i < n; ++i) {
          float volume = 0;
          (void)manager.EvaluateVolume(i, volume);
          SoundPars pars;
          (void)manager.GetRandomSound(i, pars);
        }
      }
      Glob().time = start;
    }
    for (const Vector3P &centre : centres) {
      AutoArray<BestPlace> places;
      (void)SelectBestPlaces(places, centre, 20, RString("Meadow + Rain * Hills - DeadBody"), 5);
    }
  }
  GLandscape = nullptr;
  GFrameFunctions = previousFrame;
  return 0;
}

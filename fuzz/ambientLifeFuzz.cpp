// Ambient life and environment sounds: text parsed as the configuration,
// whose "Ambient" classes become areas (any keys, expressions and species)
// and whose "EnvSounds" classes become sound beds (any "random" arrays).
// The areas are reset and stepped around a few centres, random sounds are
// asked for at later and later times, and the best-places search runs with
// the text of the first "volume" entry.
#include <cstdint>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    const Vector3P centres[] = {Vector3P(0, 0, 0), Vector3P(120, 0, -40), Vector3P(-1e6f, 0, 1e6f)};
    AmbLifeManager life;
    if (ParamEntryPtr ambient = Pars().FindEntry("Ambient"); ambient && ambient->IsClass()) {
      life.Init(*ambient);
      for (const Vector3P &centre : centres) {
        life.Reset(centre);
        for (int step = 0; step < 4; ++step) life.Simulate(centre, 0.04f);
      }
      for (int i = 0; i < life.GetAreaCount(); ++i)
        (void)life.FindArea(life.GetArea(i)->GetName().Data());
    }
    if (ParamEntryPtr sounds = Pars().FindEntry("EnvSounds"); sounds && sounds->IsClass()) {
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
    AutoArray<BestPlace> places;
    (void)SelectBestPlaces(places, Vector3P(0, 0, 0), 20, RString("Meadow + Rain"), 5);
  }
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}

// The world's weather from a world class: text parsed as a configuration,
// each of whose root classes goes through the map information and the
// weather and clock set-up, then a few weather steps, short and long (the
// long one crosses weather changes).
#include <cstdint>
#include <cstdlib>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {
// A world that always simulates, so that the steps move the weather.
class FuzzWeatherWorld : public World {
public:
  bool IsSimulationEnabled() const override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  static World *world = new FuzzWeatherWorld();
  GWorld = world;
  ParamFile config;
  if (config.ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    for (int i = 0; i < config.GetEntryCount() && i < 8; ++i) {
      ParamEntryPtr cls = config.GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      world->LoadMapInfo(*cls);
      world->InitWeatherFromConfig(*cls);
      for (float seconds : {0.1f, 10.0f, 0.0f, 50000.0f, 0.1f}) world->SimulateWeather(seconds);
      int year, month, day, hour, minute;
      world->GetDate(year, month, day, hour, minute);
    }
  }
  GFrameFunctions = previousFrame;
  return 0;
}

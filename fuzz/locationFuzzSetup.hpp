#pragma once
// The scene of the location fuzz targets: the location types and a world
// configuration parsed as the global configuration, a flat landscape whose
// tree holds a few locations, and a world with two script-made locations,
// all of them the game's while the run lasts.
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Mission/locationTypesConfig.hpp"

template <class Run> int LocationFuzzRun(Run run) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  return FuzzWithEngine(0, [&] {
    const std::string config =
        worldtest::WorldConfigText({{"DefaultWorld", {}}}, "sea_*") + locationtest::LocationTypesConfig;
    Pars().Clear();
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) return;
    {
      Landscape land(GEngine, nullptr, true);
      if (land.SetDimensions(4, 4, 4, 4, 50.0f)) {
        Landscape *previousLand = GLandscape;
        GLandscape = &land;
        WithFuzzWorld<World>([&](World &world) {
          const char *types[] = {"Town", "Zone", "Hill", "Label"};
          const Vector3P places[] = {Vector3P(10, 0, 20), Vector3P(10.2f, 0, 19.9f), Vector3P(0.3f, 0, 0.2f),
                                     Vector3P(150, 0, 5), Vector3P(199, 0, 199)};
          for (int i = 0; i < 5; ++i) {
            Ref<Location> location = new Location(GLocationTypes().New(types[i % 4]), places[i], 10, 5);
            location->_text = "Place";
            land.GetLocations().AddLocation(location);
          }
          for (int i = 0; i < 2; ++i) world.AddLocation(new DynamicLocation(types[i], places[i + 2], 20, 30));
          world.NumberLocations();
          run(land, world);
          while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
        });
        GLandscape = previousLand;
      }
    }
    Pars().Clear();
  });
}

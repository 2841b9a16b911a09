#pragma once
// What the location tests share: the location types of "CfgLocationTypes"
// added to a flat landscape's configuration, that landscape (surface height
// 10) and a world installed as the game's while the scope lives.
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Mission/locationTypesConfig.hpp"

namespace locationtest {

// The landscape and the world become the game's for the scope's length.
template <class WorldType = World> class LocationScope {
public:
  LocationScope() : _previousWorld(GWorld), _previousLandscape(GLandscape) {
    const std::string config = worldtest::WorldConfigText({{"DefaultWorld", {}}}, "sea_*") + LocationTypesConfig;
    Pars().Clear();
    [[maybe_unused]] const LSError parsed = Pars().ParseText(config.c_str(), config.size(), "config.cpp");
    land = &terrain.Make(8, 8, 10.0f, [](int, int) { return 10.0f; });
    GLandscape = land;
    GWorld = &world;
  }
  ~LocationScope() {
    GWorld = _previousWorld;
    GLandscape = _previousLandscape;
  }
  LocationScope(const LocationScope &) = delete;
  LocationScope &operator=(const LocationScope &) = delete;

  LocationType *Type(const char *name) { return GLocationTypes().New(name); }
  // A map location of the type, filed in the landscape's tree.
  Ref<Location> Static(const char *type, const Vector3P &position, float a = 0, float b = 0) {
    Ref<Location> location = new Location(Type(type), position, a, b);
    land->GetLocations().AddLocation(location);
    return location;
  }
  // A script-made location of the type, listed by the world.
  Ref<DynamicLocation> Dynamic(const char *type, const Vector3P &position, float a = 0, float b = 0) {
    Ref<DynamicLocation> location = new DynamicLocation(type, position, a, b);
    world.AddLocation(location);
    return location;
  }

  terraintest::TerrainLandscapeScope terrain;
  Landscape *land = nullptr;
  WorldType world;

private:
  World *_previousWorld;
  Landscape *_previousLandscape;
};

} // namespace locationtest

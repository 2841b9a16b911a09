// World loading, addons and weather.
#include "lib/World/world.hpp"

void World::SimulateWeather(float) {}

#include "lib/world.hpp"

constinit World *GWorld = nullptr;

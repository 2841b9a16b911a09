/*
 * Defines the global scene pointer, which is null before any dynamic initialiser runs.
 */
#include "lib/Objects/sceneInterface.hpp"

constinit AbstractScene *GScene = nullptr;

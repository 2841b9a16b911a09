/*
 * Defines the scene pointer, constant-initialised to null before dynamic initialisers run.
 */
#include "lib/sceneInterface.hpp"

constinit AbstractScene *GScene = nullptr;

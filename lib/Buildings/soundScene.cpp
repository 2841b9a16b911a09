/*
 * Defines the global sound scene pointer, constant-initialised to null.
 */
#include "lib/Buildings/soundScene.hpp"

constinit SoundScene *GSoundScene = nullptr;

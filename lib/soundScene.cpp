/*
 * Defines the sound scene pointer, null before dynamic initialisers run.
 */
#include "lib/soundScene.hpp"

constinit SoundScene *GSoundScene = nullptr;

/*
 * Holds the back-end pointer, null before any static constructor runs.
 */
#include "lib/World/soundSystem.hpp"

constinit SoundSystem *GSoundSystem = nullptr;

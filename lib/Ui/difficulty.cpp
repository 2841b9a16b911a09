/*
 * Guards the option flags against indices outside the array and hands out one configuration shared
 * by all callers.
 */
#include "lib/Ui/difficulty.hpp"

bool Config::IsEnabled(int32_t option) const {
  return option >= 0 && option < DifficultyOptionCount && _enabled[option];
}

void Config::SetEnabled(int32_t option, bool enabled) {
  if (option >= 0 && option < DifficultyOptionCount) _enabled[option] = enabled;
}

Config &GameConfig() {
  static Config config;
  return config;
}

#pragma once
// The difficulty settings of the game in the least form the world objects
// read: which difficulty options are on and the armour coefficients of the
// current difficulty.
#include <cstdint>

// The difficulty options by their numbers.
enum DifficultyOption : int32_t {
  DifficultyArmor = 0,
  DifficultyTracers = 14,
  DifficultyOptionCount = 16,
};

// The figures of the current difficulty.
struct DifficultySettings {
  // Hits on the player's own vehicle and on the vehicles of the player's
  // group are divided by these when the Armor option is on.
  float myArmorCoef = 1.0f;
  float groupArmorCoef = 1.0f;
};

class Config {
public:
  // Whether a difficulty option is on; false for an unknown option.
  bool IsEnabled(int32_t option) const;
  void SetEnabled(int32_t option, bool enabled);
  const DifficultySettings &GetDifficultySettings() const { return _settings; }
  DifficultySettings &GetDifficultySettings() { return _settings; }

private:
  bool _enabled[DifficultyOptionCount] = {};
  DifficultySettings _settings;
};

// The game's one configuration (built on first use).
Config &GameConfig();

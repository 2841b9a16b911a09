#pragma once
// The game configuration of the running game (held by the global record as
// Glob().config): the difficulty records with their option flags, the
// current and default difficulty, the blood level and head-bob factor; and
// the subtitle and radio-message switches.
#include <cstdint>

#include "El/Enum/dynEnum.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkManager.hpp"

// The difficulty options by index.
enum DifficultyOption : int32_t {
  DTArmor = 0,
  DTFriendlyTag = 1,
  DTEnemyTag = 2,
  DTHUD = 3,
  DTHUDPerm = 4,
  DTHUDWp = 5,
  DTHUDWpPerm = 6,
  DTHUDGroupInfo = 7,
  DTAutoSpot = 8,
  DTMap = 9,
  DTWeaponCursor = 10,
  DTAutoGuideAT = 11,
  DTClockIndicator = 12,
  DT3rdPersonView = 13,
  DTTracers = 14,
  DTUltraAI = 15,
  DTAutoAim = 16,
  DTUnlimitedSaves = 17,
  DTDeathMessages = 18,
  DTNetStats = 19,
  DTVonID = 20,
};
constexpr int32_t DifficultyOptionCount = 21;
// The options' names by index ("Armor" 0 .. "VonID" 20), end row -1.
extern const EnumNameEntry DifficultyOptionNames[];

// One difficulty: its option flags and the values read from its class.
struct DifficultySettings {
  RString name;
  // The name the player is shown; the name itself while empty.
  RString displayName;
  RString description;
  bool options[DifficultyOptionCount] = {};
  bool editable[DifficultyOptionCount] = {};
  float skillFriendly = 1;
  float skillEnemy = 1;
  // The skills the AI uses, derived from the two above (ToFloat) whenever
  // they are set.
  float derivedSkillFriendly = 1;
  float derivedSkillEnemy = 1;
  float myArmorCoef = 1;
  float groupArmorCoef = 1;
  float autoAimDistance = 0;
  // Given in degrees by the configuration, held in radians.
  float autoAimAngle = 0;
  float autoAimSizeFactor = 0;
  // The alphas of the target tags inside the screen and at and beyond its
  // edge (0: no tags).
  float visionAid = 0;
  float peripheralVisionAid = 0;
  RString scoreImage;
  RString badScoreImage;
  bool showCadetHints = false;
  bool showCadetWP = false;
  bool cadetMode = false;

  // Reads the values of the record's class; a missing value keeps its
  // current one.
  void LoadValues(const ParamEntry &cls);
  RString GetDisplayName() const { return displayName.IsEmpty() ? name : displayName; }
};

class Config {
public:
  Config();

  AutoArray<DifficultySettings> diffSettings;
  // The difficulty names; their values index diffSettings.
  DynEnum diffNames;
  int32_t difficulty = 0;
  int32_t diffDefault = 0;
  int32_t bloodLevel = 1;
  float headBob = 1;
  // Whether a voice's words come from its single-voice directory.
  bool singleVoice = false;
  // The player's factors of the world's two aiming limits.
  float aimHeadingLimitFactor = 1;
  float aimElevationLimitFactor = 1;
  // The option flags the server of a network session dictates.
  bool serverDifficulty[DifficultyOptionCount] = {};

  // The current difficulty record; a default record while none is loaded
  // or the current index is outside the list.
  const DifficultySettings &GetDifficultySettings() const;
  // Writes the difficulty settings into a profile: nothing in this program
  // (the records are not kept across a restart). The observer installed
  // sees every call with the file.
  void SaveDifficulties(ParamFile &profile) const;
  // Whether the option is on: in a network session the server's flag, else
  // the current record's. An option outside 0..20 is off. In line: the
  // skill queries ask it on every call.
  bool IsEnabled(int32_t option) const {
    if (option < 0 || option >= DifficultyOptionCount) return false;
    if (NetworkManager::GetInstance().GetMode() != 0) return serverDifficulty[option];
    // GetDifficultySettings' record, tested here without its default
    // record, whose options are all off.
    return difficulty >= 0 && difficulty < diffSettings.Size() && diffSettings[difficulty].options[option];
  }
};

// The subtitle and radio-message switches of the game options.
extern bool GShowTitles;
extern bool GShowRadio;
// The game options' factor (0 .. 0.4) by which the soldier simulation
// scales two values it takes from the scene.
extern float GGameOptionsFactor;

// The observer of Config::SaveDifficulties (see ConfigFileObserver);
// answers the one installed before.
ConfigFileObserver SetSaveDifficultiesObserver(ConfigFileObserver observer);

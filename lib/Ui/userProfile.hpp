#pragma once
// The profile-wide operations of the current player: applying the profile
// to the running game, the player's identity, the last campaign mission,
// the player name and its copy in the registry. The profile file itself is
// reached through lib/Engine/userConfig.hpp.
#include "Es/Strings/rString.hpp"
#include "lib/Engine/userConfig.hpp"

class ParamEntryPtr;

// The player's identity: face and glasses classes, voice type, voice pitch
// factor and voice mask class. The game, the network identity and the
// profile displays read them.
extern RString GIdentityFace;     // initially "Default"
extern RString GIdentityGlasses;  // initially "None"
extern RString GIdentitySpeaker;
extern float GIdentityPitch;
extern RString GVoiceMask;

// The readers of the other owners' keys that ApplyUserProfile calls, in
// this order: the input system's with the profile; the engine's and the
// scene's with the profile and the game's user configuration; the sound
// system's with the profile (only while a sound system exists). The default
// readers call the owners; tests install their own.
class UserProfileReaders {
public:
  virtual ~UserProfileReaders() = default;
  // The input system's keys (controller scheme, sensitivities, ...): none
  // read yet.
  virtual void LoadInput(const ParamFile &profile) {}
  // The engine's brightness, interface scale and screen geometry.
  virtual void LoadEngine(const ParamFile &profile, const ParamFile &config);
  // The scene's quality settings.
  virtual void LoadScene(const ParamFile &profile, const ParamFile &config);
  // The sound system's volumes: none read yet.
  virtual void LoadSound(const ParamFile &profile) {}
};
UserProfileReaders &ProfileReaders();
// Installs readers (null: the default ones); answers the ones before.
UserProfileReaders *SetProfileReaders(UserProfileReaders *readers);

// Applies the current profile: blood level, head bob, the owners' readers,
// the difficulty and the voice mask. A missing or broken profile gives the
// defaults.
void ApplyUserProfile();
// Resets the identity globals, reads them from the profile's class
// "Identity" and applies the profile; answers "userAccount" (empty when the
// profile cannot be parsed or has none).
RString LoadUserIdentity();
// The current difficulty from the profile's "difficulty" (the default
// difficulty when missing or unknown); nothing changes when the profile
// cannot be parsed.
void ReloadUserDifficulty();
// Writes "lastCampaignMission" (the mission's display name, localized, or
// mission.world) into the profile; nothing when it cannot be parsed.
void SaveLastCampaignMission();
// Writes the text as the key of the current profile and saves the whole
// file (a profile not made yet is created). A profile that exists but does
// not parse is left as it is, so that its other keys are not lost; false
// then, without a current player or when the file cannot be written.
bool SaveProfileText(const char *key, const RString &value);
// Makes the name current and tells the mission folders that it changed.
void SetPlayerName(const RString &name);
// Writes the player name into the registry value "Player Name" (skipped
// when the key cannot be opened) and creates the player's folder.
void SavePlayerNameToRegistry();
// The registry key of the player name, below HKEY_CURRENT_USER.
extern const char *const PlayerNameRegistryKey;
// The first class in "CfgVoiceTypes" of the global configuration; empty
// when there is none.
RString GetDefaultSpeaker();
// The text of a profile entry (empty for none).
RString ProfileEntryText(const ParamEntryPtr &entry);
// The name of the first entry of a class of the global configuration (a
// class itself when classesOnly); empty when there is none.
RString FirstConfigEntryName(const char *className, bool classesOnly);

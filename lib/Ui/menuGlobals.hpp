#pragma once
// Globals of the menus that other modules read: the single-player missions
// subfolder name, where the player stands in the campaign being played and
// the campaign's history of the missions played.

#include <cstdint>
#include <string>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// "missions\", from start-up on.
const RString &SingleMissionsFolder();

// Set by the campaign displays; empty while no campaign progress is current.
struct CampaignProgress {
  RString campaign; // the campaign's name
  RString battle;  // the battle under the class "Campaign" of the description
  RString mission; // the mission in that battle
  RString further; // the name the displays keep beside them
};
CampaignProgress &CurrentCampaignProgress();
// Whether a campaign runs: its name is not empty.
bool IsCampaign();
// The running campaign's name; empty outside a campaign.
RString CurrentCampaign();

// What the campaign remembers of the missions played: per battle, its
// missions in the order they were played; the last mission of the last
// battle is the current one.
struct CampaignMissionRecord {
  RString name;
  // The names of the units that left the campaign in the mission ("Dead").
  AutoArray<RString> dead;
};
struct CampaignBattleRecord {
  RString name;
  AutoArray<CampaignMissionRecord> missions;
};
struct CampaignHistory {
  AutoArray<CampaignBattleRecord> battles;
};
CampaignHistory &CurrentCampaignHistory();
// Appends the name to the list dead of the current mission record; nothing
// without a battle, and the report "Empty battle" when the last battle has
// no mission.
void AddCampaignDead(const RString &name);

// ---- the start path ----

// The file or folder named on the application's command line; empty when
// none was given.
RString GetStartPath();
void SetStartPath(const RString &path);

// ---- what the main display starts ----
// The front end's operations that the application's start reaches, each
// recorded in StartCallRecord() until the displays that do them come:
// "show loaded mission", "profile <name>" (the user profile of the name
// becomes current and is updated), "run <file>" (the main display runs a
// parameter file), "start <path>" (the main display starts what the path
// names), "campaign <name>" (the campaign starts) and "cutscene <name>"
// (the intro cutscene plays).
std::vector<std::string> &StartCallRecord();
void ShowLoadedMission();
void SelectUserProfile(const RString &name);
// The name of the user profile selected last; empty while none is.
RString GetUserProfileName();
void RunParameterFile(const RString &file);
void StartFromPath(const RString &path);
void StartCampaign(const RString &name);
void PlayIntroCutscene(const RString &name);

// ---- saved games ----

// The save folder of the current campaign or mission (ending in a
// separator); empty while it is unknown. The campaign and mission displays
// set it.
RString GetSaveDirectory();
void SetSaveDirectory(const RString &folder);
// Makes FindPicture look in the current mission's folder and the
// campaign's base folder (once; the mission session calls it, so it holds
// before either is known).
void InstallPictureFolders();
// The extension of saved games, "qls".
RString GetSaveGameExtension();

// ---- script files ----

// The folders a script named without a leading backslash is looked for in,
// in this order: the mission's folder, the campaign's script folder and the
// global script folder (data names ending in '\'; an empty one is
// skipped). The mission's follows the current mission (GetMissionDirectory),
// the campaign's is the current campaign's "scripts\" folder, the global
// one "scripts\"; a folder set here takes the place of its default.
struct ScriptFolderSettings {
  RString mission, campaign, global;
};
ScriptFolderSettings &ScriptFolders();

// The data name of the script file to open, empty when there is none. A
// name beginning with '\' is taken from the game folder (the working
// folder) as it stands, reported as "Invalid path (only relative paths
// supported): '\%s'" when the rest is not a relative path. Any other name
// must be a relative path (else "Invalid path (only relative paths
// supported): '%s'") and is looked for in the folders above and then as it
// stands in the game folder; the first that exists wins. A name found
// nowhere shows the warning "Script %s not found".
// Names come from missions made elsewhere: one that would lead out of those
// folders (a "..", a drive, an absolute host path) is refused.
RString FindScript(const RString &name);
// The data name of a mission's document file (an HTML briefing, say): a
// relative path (else "Invalid path (only relative paths supported): '%s'"
// and nothing) looked for in the mission folder, the campaign folder (the
// folders above when they are set), then as it stands in the game folder;
// empty when it is found nowhere.
RString FindMissionFile(const RString &name);
// ---- sounds of the configuration ----
class ParamEntryPtr;
struct SoundPars;

// Whether sounds show their subtitles ("titles") and the chat list its radio
// subtitles (the mission's switch, written by "showSubtitles"); on unless
// turned off.
extern bool SubtitlesOption;
// The audio option under which voices speak from their second folder; off
// until the options set it.
extern bool GSecondVoiceFolder;

// The class of the name in "CfgSounds" of the global configuration (the
// mission and campaign configurations come with missions); null when there
// is none.
ParamEntryPtr FindSoundClass(const RString &name);
// The sound parameters of a "CfgSounds" class (its array "sound"). A name
// beginning with '@' names a sound file directly (volume and frequency 1);
// such a file must stay under the working folder: a drive prefix, a leading
// '/' or a ".." component finds nothing. Reports "Sound %s not found" and
// gives false with empty parameters when nothing is found.
bool FindSound(const RString &name, SoundPars &pars);

// The music track of a "CfgMusic" class (its array "sound"); a name
// beginning with '@' names a file as for FindSound. False (reported as
// "Music %s not found") with empty parameters when nothing is found.
bool FindMusic(const RString &name, SoundPars &pars);
// The environment sound of a "CfgEnvSounds" class (its array "sound");
// false (reported as "Sound %s not found") with empty parameters when
// nothing is found.
bool FindEnvSound(const RString &name, SoundPars &pars);
// The radio sound class of "CfgRadio", the mission's description first,
// then the global configuration; its "sound" array fills the parameters.
// Null, reported as "Radio message %s not found" unless quiet, when
// neither has it.
ParamEntryPtr FindRadio(const RString &name, SoundPars &pars, bool quiet);
// The title resource class of "RscTitles", the mission's description
// first, then the global configuration; null when neither has it.
ParamEntryPtr FindTitleResource(const RString &name);

// The field factor of the interface's 3D objects; the interface pass draws
// them with the engine's fields of view times half of it.
extern float UI3DFieldFactor;

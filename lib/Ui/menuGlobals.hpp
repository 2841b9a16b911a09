#pragma once
// Globals of the menus that other modules read: the single-player missions
// subfolder name and where the player stands in the campaign being played
// (its history is campaignHistory.hpp).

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
  // Chosen when a campaign mission ends; read when the campaign goes on.
  RString nextBattle, nextMission;
};
CampaignProgress &CurrentCampaignProgress();
// Whether a campaign runs: its name is not empty.
bool IsCampaign();
// The running campaign's name; empty outside a campaign.
RString CurrentCampaign();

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
// names) and "campaign <name>" (the campaign starts).
std::vector<std::string> &StartCallRecord();
void ShowLoadedMission();
void SelectUserProfile(const RString &name);
// The name of the user profile selected last; empty while none is.
RString GetUserProfileName();
void RunParameterFile(const RString &file);
void StartFromPath(const RString &path);
void StartCampaign(const RString &name);

// ---- saved games ----

// Makes FindPicture look in the current mission's folder and the
// campaign's base folder (once; the mission session calls it, so it holds
// before either is known).
void InstallPictureFolders();
// The extension of saved games, "qls".
RString GetSaveGameExtension();

// ---- sounds ----

// Whether sounds show their subtitles ("titles") and the chat list its radio
// subtitles (the mission's switch, written by "showSubtitles"); on unless
// turned off.
extern bool SubtitlesOption;
// The on/off option of the game and video options displays (their control
// 103); on by default. The group direction takes its first place only while
// both this and SubtitlesOption are on.
extern bool SubtitlesDisplayOption;
// The audio option under which voices speak from their second folder; off
// until the options set it.
extern bool GSecondVoiceFolder;

// The field factor of the interface's 3D objects; the interface pass draws
// them with the engine's fields of view times half of it.
extern float UI3DFieldFactor;

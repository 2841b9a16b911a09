#pragma once
// The lookup of the resources a mission names (sounds, music, radio
// messages, sound effects, title resources, pictures, models, scripts,
// group classes and its briefing) and the folders its saves are kept in.
// Every lookup goes the same way: the current mission first, then the
// current campaign, then the global game. Configuration classes are looked
// up in the mission's description (MissionConfig), the campaign's
// (CampaignConfig) and the global configuration (Pars); files in the
// mission folder, the campaign's "dtaExt\" (data) or "scripts\" folder and
// the game's folders. A file name read from the mission's or the
// campaign's class gets the folder of that level in front (an empty name
// stays empty); one of the global configuration is used as it stands.
//
// Names come from missions made elsewhere: a name that would lead out of
// the folder it is joined to (a "..", a drive colon, a leading separator)
// is refused. The finders never throw: a missing resource is reported in
// the words of its finder and gives a null entry or an empty text.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/paramFileExt.hpp"

class GameValue;

// Sound parameters followed by a sound effect's probability, its minimum,
// middle and maximum pause (in seconds) and the length of its wave (the
// sound system's, 0 without one or without a file).
struct SoundEntry : SoundPars {
  SoundEntry() { volRnd = 0.05f; }
  float probability = 0;
  float minDelay = 0, midDelay = 0, maxDelay = 0;
  float duration = 0;
};

// ---- configuration classes ----

// The class of the name in "CfgSounds" (a leading '@' dropped), mission,
// campaign, then global; null without a report when none has it.
ParamEntryPtr FindSoundClass(const RString &name);
// The class of "CfgSounds" (a leading '@' dropped); its "sound" array fills
// the parameters. Null, with the warning "Sound %s not found" and empty
// parameters, when no level has it.
ParamEntryPtr FindSound(const RString &name, SoundPars &pars);
// The same in "CfgEnvSounds" ("Environmental sound %s not found").
ParamEntryPtr FindEnvSound(const RString &name, SoundPars &pars);
// The same in "CfgMusic", with the name as it is (an '@' is part of it);
// a missing track only writes the report line "Music %s not found".
ParamEntryPtr FindMusic(const RString &name, SoundPars &pars);
// The same in "CfgRadio", with the name as it is; the warning "Radio
// message %s not found" unless quiet.
ParamEntryPtr FindRadio(const RString &name, SoundPars &pars, bool quiet);
// The class of "RscTitles"; the warning "Resource title %s not found".
ParamEntryPtr FindTitleResource(const RString &name);
// The class of "CfgSFX" (a leading '@' dropped): its array "empty" is read
// into empty, and entries get one entry per item of its array "sounds",
// each read from the array of the class that the item names. An entry
// array is {file, volume, frequency[, distance]}; with eight items, items
// 4 to 7 are the probability and the three pauses. An item that names no
// array of the class leaves its entry empty. Null, with the warning "SFX
// %s not found" and no entries, when no level has the class.
ParamEntryPtr FindSFX(const RString &name, SoundEntry &empty, AutoArray<SoundEntry> &entries);

// ---- files ----

// The path of a picture: see FindPicture (lib/Engine/uiViewport.hpp),
// which looks in the current mission's folder and the campaign's once the
// mission session is used.

// The path of a model: a leading '@' dropped (the case is kept); unless
// the name begins with '\', the mission folder + name, the campaign's
// "dtaExt\" + name and "dtaExt\" + name, the first that exists; else the
// normalised model name (".p3d" added when there is no extension), also
// when that does not exist, after the warning "Shape %s not found". A name
// that would lead out of the folders gives the warning and an empty path.
RString FindShape(const RString &name);

// The folders a script named without a leading backslash is looked for in,
// in this order: the mission's folder, the campaign's script folder and the
// global script folder (data names ending in '\'; an empty one is
// skipped). The mission's follows the current mission (GetMissionDirectory),
// the campaign's is the campaign's base folder + "scripts\", the global one
// "scripts\"; a folder set here takes the place of its default.
struct ScriptFolderSettings {
  RString mission, campaign, global;
};
ScriptFolderSettings &ScriptFolders();
// The global script folder: the one set above, else "scripts\\".
RString GetScriptsFolder();
// Starts the script that the configuration entry names from the global
// script folder, with the arguments, when the name is a relative one and
// the file is there (a name from data never leads out of the game folder).
void StartConfiguredScript(const char *entryName, const GameValue &args);

// The data name of the script file to open, empty when there is none. A
// name beginning with '\' is taken from the game folder (the working
// folder) as it stands, reported as "Invalid path (only relative paths
// supported): '\%s'" when the rest is not a relative path. Any other name
// must be a relative path (else "Invalid path (only relative paths
// supported): '%s'") and is looked for in the folders above and then as it
// stands in the game folder; the first that exists wins. A name found
// nowhere shows the warning "Script %s not found".
RString FindScript(const RString &name);
// The data name of a mission's document file (an HTML page, say): a
// relative path (else "Invalid path (only relative paths supported): '%s'"
// and nothing) looked for in the mission folder, the campaign folder (the
// script folders above when they are set), then as it stands in the game
// folder; empty when it is found nowhere.
RString FindMissionFile(const RString &name);

// ---- group classes ----

// Whether the name has a '.' and its text before the first '.' is "Group"
// (ASCII case ignored).
bool IsGroupName(const RString &name);
// "Group.<side>.<faction>.<type>.<group>": the class "CfgGroups" >> side >>
// faction >> type >> group of the global configuration. Another first
// part, a fifth '.' and a missing '.' are reported as failed checks; the
// lookup goes on with the parts there are. Null when a class is missing
// (also for a part the name does not have).
ParamEntryPtr FindGroupClass(const RString &name);

// ---- briefing ----

// folder + "briefing." + the current language + ".html" when it exists,
// else folder + "briefing.html" when that exists, else empty.
RString FindBriefingFile(const RString &folder);
// The briefing of the current mission; empty without a mission folder.
RString GetBriefingFile();

// ---- save folders ----

// The save folder of the current mission or campaign (ending in '\'),
// created with its parents; the first rule that applies:
// 1. a mission started from a parameter file: the user folder + "Saved\"
//    + the file's last path component + "\";
// 2. a campaign of the user folder: empty (nothing created) while the
//    mission has no save name, else the user folder + "UserSaved\" + the
//    missions subfolder + mission + "." + world + "\";
// 3. a battle is current: the user folder + "Saved\" + the base folder;
// 4. else (empty while there is no mission) the user folder + "Saved\" +
//    the base folder + the missions subfolder + mission + "." + world + "\".
// A folder set with SetSaveDirectory takes the place of the rules while it
// is not empty.
RString GetSaveDirectory();
void SetSaveDirectory(const RString &folder);
// The user folder + "Saved\" + campaign + "\" (not created); an empty
// campaign is reported as a failed check and gives empty.
RString GetCampaignSaveDirectory(const RString &campaign);
// Whether a campaign's name can name a folder of the user's "Saved\"
// folder: a data name that stays below it (no "..", ':' or leading '\').
bool IsSaveFolderName(const RString &name);
// The user folder + "Saved\" + name + "\" (not created).
RString GetSaveDirectoryOf(const RString &name);
// The user folder + "Saved\Tmp\", created.
RString GetTmpSaveDirectory();
// Deletes "weapons.cfg" of the save folder: true when it is gone or there
// is no save folder.
bool DeleteWeaponPoolFile();

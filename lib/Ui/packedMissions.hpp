#pragma once
// Missions in their three forms: a mission folder (mission + "." + world,
// holding "mission.zxm", "description.ext" and maybe "stringtable.csv"), a
// packed mission (the same files in the bank mission + "." + world +
// ".pbo") and a wizard mission (a parameter file naming a template mission
// and a world). A packed mission is played from a bank mounted under
// "missions\__cur_sp." + world + "\" (single player) or
// "mpmissions\__cur_mp." + world + "\" (multiplayer), the current mission
// then being "__cur_sp" or "__cur_mp" on that world.
//
// Packed missions and parameter files come from elsewhere (downloaded
// missions too): their texts are read with bounded readers, expressions in
// them are not run here, and names taken from them never lead out of the
// folder they belong to.
#include <optional>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkUtilities.hpp"

class ParamFile;
class QFBank;

// The bank prefixes of the mounted single-player and multiplayer missions
// (each followed by the world and '\').
inline constexpr const char *SinglePlayerMountPrefix = "missions\\__cur_sp.";
inline constexpr const char *MultiplayerMountPrefix = CurrentMPMissionPrefix;
// The world of a packed mission whose name has none.
inline constexpr const char *NoWorldName = "noland";

// Mounts the bank path + ".pbo" as the single-player mission bank: the
// banks mounted before are unloaded, and the new bank is named
// "missions\__cur_sp." + world + "\" in lower case, world being the text
// after the last "." of the path's last component ("noland" when that has
// none). A bank that cannot be opened is reported ("Cannot open file
// '%s'") and stays in the list under that name, answering no file, until
// the next mount unloads it. Answers the folder name.
RString MountPackedMission(const RString &path);

// Makes the mission of a parameter file current: its "template" (a
// mission path without extension, relative to the game folder), "island"
// (the world) and "noCopy" (use the template as a folder even where a bank
// of it exists). A packed template is mounted and played as "__cur_sp" or,
// in multiplayer, "__cur_mp" (and becomes the server's mission file); a
// folder is played from the template's own folder. Every SetCampaign and
// SetMission passes reset. A file that is missing or does not parse, and
// one whose template or island would lead out of the game folder, start
// nothing.
void StartMissionFromParFile(const RString &parFile, const RString &displayName, bool multiplayer);

// The display name of a mission folder (isFolder) or a packed mission (path
// without ".pbo", opened as a bank of its own, not entered in the list):
// its "Mission" >> "Intel" >> "briefingName" made a localized string (a
// binary "mission.zxm", else the first quoted "briefingName" value of its
// text), else the path's last component as plain text. The mission's
// "stringtable.csv" is loaded as the table "Temporary" meanwhile.
void ReadBriefingName(LocalizedString &out, const RString &path, bool isFolder);
// The "description.ext" of a mission folder (ending in '\') or of a packed
// mission's open bank, parsed with the plain evaluator: no expression of it
// runs. False when it is missing or does not parse (what was read stays).
bool ReadMissionDescription(ParamFile &out, const RString &folder);
bool ReadMissionDescription(ParamFile &out, QFBank &bank);
// The briefing name of a mission's "mission.zxm" in a folder (ending in
// '\') or an open bank: "Mission" >> "Intel" >> "briefingName" of the
// binary form, else the first quoted "briefingName" value within the first
// 4096 bytes of its text; none when absent or empty. No string table is
// loaded.
std::optional<RString> ReadMissionBriefingName(const RString &folder);
std::optional<RString> ReadMissionBriefingName(QFBank &bank);
// ReadBriefingName of a folder, or of a bank where path + ".pbo" exists.
void ReadMissionDisplayName(LocalizedString &out, const RString &path);
// The briefing name of the folder (ending in '\') with a key of its own
// string table or the global ones replaced by its text; empty when the
// mission has none.
RString GetMissionFolderDisplayName(const RString &folder);
// The same of campaign + "\missions\" + mission + "\".
RString GetCampaignMissionDisplayName(const RString &campaign, const RString &mission);

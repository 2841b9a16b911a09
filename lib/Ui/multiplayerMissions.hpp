#pragma once
// The missions a host can offer, read from "MPMissions\": mission folders
// and mission banks named mission.world, each with its "description.ext"
// (class "Header": game type, player limits, bandwidth), its string table
// and the briefing name of its "mission.zxm". One MPMissionInfo record per
// mission. Missions are data that players download and share: their files
// are read with the checked readers and no expression in them runs.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkManager.hpp"

// Where a mission the host can choose lies.
enum MissionPlacement : int32_t {
  MPPackedMission = 0,    // a bank in "MPMissions\"
  MPMissionFolder = 1,    // a folder in "MPMissions\"
  MPEditorMission = 2,    // a folder in the user's "MPMissions\", made in the editor (encoded name)
  MPWizardMission = 3,    // a parameter file (data: its path)
  MPConfigMission = 4,    // a class of "CfgMissions" >> "MPMissions" (data: its name)
  MPUserMission = 5,      // another folder in the user's "MPMissions\"
  MPDirectBank = 6,       // a bank given by its own path (a downloaded mission)
  MPCampaignMission = 7,  // a mission of a campaign
};

// The folder the walk lists.
inline constexpr const char *MPMissionsFolder = "MPMissions\\";
// The position of the check on an unknown placement.
inline constexpr const char *MPMissionsSourceFile = "lib/Ui/multiplayerMissions";
inline constexpr int MPMissionsUnknownPlacementLine = 1;

// Empties the array and refills it from "MPMissions\" (a progress report
// titled by STR_LOAD_WORLD meanwhile): each folder as MPMissionFolder, each
// file with the extension ".pbo" (any case) as MPPackedMission; other
// files are skipped.
void LoadMPMissions(AutoArray<MPMissionInfo> &missions);
// Reads one mission of the placement and appends its record: a bank
// "MPMissions\" + name up to its last "."; a folder "MPMissions\" + name;
// the user folder's "MPMissions\" + name; a directly given bank only when
// the name ends in ".pbo" (any case), read without it. Any other placement
// reports the check "Unknown placement" and adds nothing.
void AddMPMission(int32_t placement, const RString &name, AutoArray<MPMissionInfo> &missions);
// The mission folder's record: the name split at its last "." into the
// mission and the world (nothing added without a "." or with an empty
// mission part); the folder's "stringtable.csv" into the table "Mission"
// (priority 2, cleared first); the header of "description.ext"; the
// briefing name of "mission.zxm" made a localized string with the folder
// path, else the whole name (decoded for MPEditorMission) as plain text.
// Absent files and entries keep the defaults ("Unknown", -1).
void ReadMissionFromFolder(const RString &name, const RString &folder, int32_t placement,
                           AutoArray<MPMissionInfo> &missions, const RString &owner);
// The same for the bank path + ".pbo": the name is the path's last
// component, whose empty mission part is still read; the record's name is
// that part for MPPackedMission and the whole path otherwise. A bank that
// cannot be opened adds a record with the defaults.
void ReadMissionFromBank(const RString &bankPath, int32_t placement, AutoArray<MPMissionInfo> &missions);

#pragma once
// The folders of the current campaign and mission, and switching them.
// Every loader of a mission's or a campaign's files asks here for the
// folder instead of building paths itself. Paths are data names with '\'
// as separator (the user folder is the host folder of the player's
// profile); every folder returned ends with '\', and an empty text means
// there is no such folder.
//
// A switch of the campaign or the mission reloads its string table
// ("stringtable.csv": "Campaign" at priority 1, "Mission" at priority 2)
// and its "description.ext" (CampaignConfig, MissionConfig). The mission's
// and the world's names live in Glob().header.

#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"

class ParamFile;
class ParamEntryPtr;
class GameDataNamespace;
struct EnumNameEntry;

class MissionSessionFunctions {
public:
  virtual ~MissionSessionFunctions() = default;
  // Switches the mission: the world ends the running mission, the names
  // go into Glob().header (at most 79 bytes each), with reset the world is
  // made ready for a new mission, then the mission's string table and
  // description are loaded from its folder, also when the mission did not
  // change. A mission without a string table keeps the previous table.
  virtual void SetMission(RString world, RString mission, RString subdirectory, RString parameters,
                          RString displayName, bool reset);
  // Switches the campaign: with reset the world is made ready for a new
  // mission, then the campaign's string table and description are loaded
  // from the directory (none for an empty one).
  virtual void SetCampaign(bool inUserFolder, RString directory, bool reset);
  // The current mission's folder: the missions folder, the mission name and,
  // when there are no parameters or the mission is "__cur_mp" or "__cur_sp"
  // (any case), "." and the world name; then '\'. Empty without a mission
  // and for a mission or world name that would lead out of the missions
  // folder (a separator, a ".." or a drive colon).
  virtual RString GetMissionDirectory() const;

  RString GetWorldName() const;
  RString GetMissionName() const;
  // The name the mission's saves are kept under: the mission name SetMission
  // was given last (empty without a mission).
  RString GetMissionSaveName() const { return _saveName; }
  // A mission played from a mounted bank ("__cur_sp", "__cur_mp") keeps its
  // saves under the name of the mission it was mounted from.
  void SetMissionSaveName(RString name) { _saveName = name; }
  RString GetMissionsSubdirectory() const { return _subdirectory; }
  RString GetMissionParameters() const { return _parameters; }
  RString GetMissionDisplayName() const { return _displayName; }
  RString GetCampaignDirectory() const { return _campaignDirectory; }
  bool IsCampaignInUserDirectory() const { return _campaignInUserFolder; }
  // The user folder and the campaign directory when the campaign lies in
  // the user folder, else the campaign directory alone.
  RString GetBaseDirectory() const;
  // The base folder and the missions subdirectory.
  RString GetMissionsDirectory() const;

  // Each stores its texts and nothing else.
  void SetMissionParameters(RString parameters, RString displayName);
  void SetMissionsSubdirectory(RString subdirectory) { _subdirectory = subdirectory; }

private:
  RString _campaignDirectory, _subdirectory, _parameters, _displayName, _saveName;
  bool _campaignInUserFolder = false;
};

// The installed functions (the module's own until others are installed).
MissionSessionFunctions &MissionSession();
// Installs functions (null: the module's own again); the caller keeps them
// alive.
void SetMissionSession(MissionSessionFunctions *functions);

inline void SetMission(RString world, RString mission, RString subdirectory, RString parameters,
                       RString displayName, bool reset) {
  MissionSession().SetMission(world, mission, subdirectory, parameters, displayName, reset);
}
inline void SetCampaign(bool inUserFolder, RString directory, bool reset) {
  MissionSession().SetCampaign(inUserFolder, directory, reset);
}
inline RString GetMissionDirectory() { return MissionSession().GetMissionDirectory(); }
inline RString GetMissionsDirectory() { return MissionSession().GetMissionsDirectory(); }
inline RString GetBaseDirectory() { return MissionSession().GetBaseDirectory(); }
inline RString GetCampaignDirectory() { return MissionSession().GetCampaignDirectory(); }
inline RString GetMissionsSubdirectory() { return MissionSession().GetMissionsSubdirectory(); }
inline RString GetMissionParameters() { return MissionSession().GetMissionParameters(); }
inline RString GetMissionDisplayName() { return MissionSession().GetMissionDisplayName(); }
inline bool IsCampaignInUserDirectory() { return MissionSession().IsCampaignInUserDirectory(); }
inline void SetMissionParameters(RString parameters, RString displayName) {
  MissionSession().SetMissionParameters(parameters, displayName);
}
inline void SetMissionsSubdirectory(RString subdirectory) { MissionSession().SetMissionsSubdirectory(subdirectory); }
// SetMission with empty parameters and display name; the second form in
// "missions\".
void SetMissionInSubdirectory(RString world, RString mission, RString subdirectory, bool reset);
void SetMissionInMissionsFolder(RString world, RString mission, bool reset);
// Stores the campaign's name (CurrentCampaign) and switches to the folder
// of that name (none for an empty name), with reset.
void SetCurrentCampaign(RString name);

// Whether a name joined to a folder stays inside it: false for a name that
// begins with '\' or '/', or has a ':' (a drive) or ".." anywhere.
bool IsRelativePath(const char *path);

// The named player's user folder followed by '\'; empty when the player has
// no folder (GetUserDir answers empty).
RString GetUserDirectoryFor(const RString &player);
// The current player's user folder; empty while there is no current player.
RString GetUserDirectory();
// The text followed by one '\', always (also after an empty text or one
// that ends with '\').
RString AppendBackslash(const RString &text);
// campaign + "\missions\" + mission + "\".
RString GetCampaignMissionDirectory(const RString &campaign, const RString &mission);

// The saved game's keys of the folders ("CurrentCampaign", "userMission",
// "directory", "subdirectory", "mission", "missionParameters",
// "missionDisplayName", "filenameReal"; the world keeps "worldName").
// Loading (first pass) switches to what was saved: SetCurrentCampaign, then
// SetCampaign and SetMission on the world given, both without reset, then
// the saved "filenameReal" is set back.
[[nodiscard]] LSError SerializeMissionFolders(ParamArchive &ar, const RString &world);

// The current mission's and the current campaign's "description.ext", each
// as a configuration file of its own beside the global one (Pars). Both are
// empty (no entries, no name) until a mission or a campaign loads its
// description into them.
ParamFile &MissionConfig();
ParamFile &CampaignConfig();
// A class by name from the current mission's configuration, else from the
// global one; null when neither has it (no report).
ParamEntryPtr FindMissionOrGlobalClass(const char *name);

// The namespace "parsing", in which the expressions of description files
// are evaluated; start-up adds it to the global evaluator (priority 2).
GameDataNamespace &ParsingNamespace();
void RegisterParsingNamespace();

// ---- globals of the session displays ----
// The word that joins the names of a list: " and ".
extern const RString GNameJoinWord;
// Where the session browser looks for sessions, with the names it stores
// them under ("LAN", "Remote"; the table ends with the value -1).
enum BrowsingSource : int32_t { BSLAN = 0, BSRemote = 1 };
extern const EnumNameEntry GBrowsingSourceNames[3];
inline const EnumNameEntry *EnumNamesOf(BrowsingSource) { return GBrowsingSourceNames; }
// The browsing source by its name. An archive older than minVersion loads
// the default and saves nothing; a value equal to the default is not
// written; a missing entry loads the default and clears the archive's
// error; any other error is returned.
[[nodiscard]] LSError SerializeBrowsingSource(ParamArchive &ar, const char *name, BrowsingSource &value,
                                              int32_t minVersion, BrowsingSource def);
// The multiplayer missions subdirectory, "mpmissions\".
extern const RString GMPMissionsSubdirectory;

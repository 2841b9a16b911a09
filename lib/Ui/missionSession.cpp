#include "lib/Ui/missionSession.hpp"

#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInit.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// The globals of the session displays, made in this order before main and
// released in the reverse order.
const RString GNameJoinWord(" and ");
const EnumNameEntry GBrowsingSourceNames[3] = {{BSLAN, "LAN"}, {BSRemote, "Remote"}, {-1, ""}};

LSError SerializeBrowsingSource(ParamArchive &ar, const char *name, BrowsingSource &value, int32_t minVersion,
                                BrowsingSource def) {
  return ar.SerializeEnumDef(name, value, minVersion, def);
}

namespace {
// The module's own functions and state (the campaign directory, the missions
// subdirectory, the mission parameters and display name).
MissionSessionFunctions GSessionModule;
MissionSessionFunctions *GInstalled = nullptr;

const char *SessionText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A mission or world name that, put into a folder name, stays one folder
// below the missions folder: no separator, no drive colon, not "." or "..".
bool IsPlainFolderPart(const char *name) {
  if (std::strpbrk(name, "\\/:")) return false;
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Copies a name into its buffer of the mission header; a cut name is
// logged once.
void CopyHeaderName(MissionNameBuffer &buffer, const RString &name, const char *what) {
  if (buffer.Assign(name.Data()))
    LogReportLine("%s name longer than %d characters, cut: %s", what, int(MissionNameBuffer::Capacity - 1),
                  SessionText(name));
}

// The world made ready for a new mission, the landscape's run-time objects
// dropped and the mission's variables cleared.
void ResetWorldForMission() {
  if (GWorld) GWorld->ResetForMission();
  if (GLandscape) GLandscape->RemoveNonPrimaryObjects();
  if (GWorld && GWorld->GetMissionNamespace()) GWorld->GetMissionNamespace()->Clear();
}

// The string table and the description of a campaign's or mission's folder;
// a missing file loads nothing (the description was cleared before).
void LoadFolderFiles(const RString &folder, const char *table, float priority, ParamFile &description) {
  const std::string base = SessionText(folder);
  (void)LoadStringtable(table, (base + "stringtable.csv").c_str(), priority, true);
  const std::string descriptionPath = base + "description.ext";
  if (QIFStreamB::FileExist(descriptionPath.c_str()))
    (void)description.Parse(descriptionPath.c_str(), nullptr, nullptr, &ParsingNamespace());
}
} // namespace

// The multiplayer missions folder, made before main after the module's
// state.
const RString GMPMissionsSubdirectory("mpmissions\\");

namespace {
AppInitRegistration GRegisterParsingNamespace(2, &RegisterParsingNamespace);
} // namespace

GameDataNamespace &ParsingNamespace() {
  // Not serialised; holds its own reference and is never disposed of, so the
  // evaluator's list may keep it until exit.
  static GameDataNamespace *space = new GameDataNamespace(nullptr, RString("parsing"), false);
  return *space;
}

namespace {
void AddParsingNamespaceTo(GameState &state) {
  for (GameDataNamespace *ns : state.GetNamespaces())
    if (ns == &ParsingNamespace()) return;
  state.AddNamespace(&ParsingNamespace());
}
} // namespace

void RegisterParsingNamespace() {
  // The evaluator is made on first use: until then the namespace waits
  // with its other set-ups.
  if (IsGlobalGameStateMade()) AddParsingNamespaceTo(GlobalGameState());
  else AddGlobalGameStateSetUp(&AddParsingNamespaceTo);
}

// ---- getters ----

RString MissionSessionFunctions::GetWorldName() const { return Glob().header.worldName; }
RString MissionSessionFunctions::GetMissionName() const { return Glob().header.mission; }

RString MissionSessionFunctions::GetBaseDirectory() const {
  if (!_campaignInUserFolder) return _campaignDirectory;
  return RString((std::string(SessionText(GetUserDirectory())) + SessionText(_campaignDirectory)).c_str());
}

RString MissionSessionFunctions::GetMissionsDirectory() const {
  return RString((std::string(SessionText(GetBaseDirectory())) + SessionText(_subdirectory)).c_str());
}

RString MissionSessionFunctions::GetMissionDirectory() const {
  const MissionFileHeader &header = Glob().header;
  if (header.mission.IsEmpty()) return RString();
  const bool current = stricmp(header.mission.Data(), "__cur_mp") == 0 || stricmp(header.mission.Data(), "__cur_sp") == 0;
  const bool withWorld = _parameters.IsEmpty() || current;
  if (!IsPlainFolderPart(header.mission.Data()) || (withWorld && !IsPlainFolderPart(header.worldName.Data())))
    return RString();
  std::string folder = std::string(SessionText(GetMissionsDirectory())) + header.mission.Data();
  if (withWorld) folder += std::string(".") + header.worldName.Data();
  folder += "\\";
  return RString(folder.c_str());
}

// ---- setters ----

void MissionSessionFunctions::SetMissionParameters(RString parameters, RString displayName) {
  _parameters = parameters;
  _displayName = displayName;
}

void MissionSessionFunctions::SetCampaign(bool inUserFolder, RString directory, bool reset) {
  if (reset) ResetWorldForMission();
  _campaignInUserFolder = inUserFolder;
  _campaignDirectory = directory;
  CampaignConfig().Clear();
  if (!directory.IsEmpty()) LoadFolderFiles(directory, "Campaign", 1.0f, CampaignConfig());
}

void MissionSessionFunctions::SetMission(RString world, RString mission, RString subdirectory, RString parameters,
                                         RString displayName, bool reset) {
  if (GWorld) GWorld->CleanUpMission();
  SetMissionParameters(parameters, displayName);
  MissionFileHeader &header = Glob().header;
  CopyHeaderName(header.worldName, world, "World");
  CopyHeaderName(header.mission, mission, "Mission");
  // The real name is the one the folder is made of.
  header.filenameReal = header.mission;
  _saveName = mission;
  if (reset) ResetWorldForMission();
  _subdirectory = subdirectory;
  MissionConfig().Clear();
  const RString folder = GetMissionDirectory();
  if (!folder.IsEmpty()) LoadFolderFiles(folder, "Mission", 2.0f, MissionConfig());
}

void SetMissionInSubdirectory(RString world, RString mission, RString subdirectory, bool reset) {
  SetMission(world, mission, subdirectory, RString(), RString(), reset);
}

void SetMissionInMissionsFolder(RString world, RString mission, bool reset) {
  SetMission(world, mission, SingleMissionsFolder(), RString(), RString(), reset);
}

void SetCurrentCampaign(RString name) {
  CurrentCampaignProgress().campaign = name;
  SetCampaign(false, name.IsEmpty() ? RString() : AppendBackslash(name), true);
}

// ---- helpers ----

bool IsRelativePath(const char *path) {
  const char *text = path ? path : "";
  // Two dots anywhere are refused, also inside a name ("a..b"): that errs
  // on the safe side.
  return Platform::IsRelativeDataName(text) && !std::strstr(text, "..");
}

RString GetUserDirectoryFor(const RString &player) {
  const RString folder = GetUserDir(player);
  if (folder.IsEmpty()) return RString();
  return AppendBackslash(folder);
}

RString GetUserDirectory() {
  const RString player = GPlayerName;
  if (player.IsEmpty()) return RString();
  return GetUserDirectoryFor(player);
}

RString AppendBackslash(const RString &text) { return RString((std::string(SessionText(text)) + "\\").c_str()); }

RString GetCampaignMissionDirectory(const RString &campaign, const RString &mission) {
  return RString(
      (std::string(SessionText(campaign)) + "\\missions\\" + SessionText(mission) + "\\").c_str());
}

// ---- saved games ----

LSError SerializeMissionFolders(ParamArchive &ar, const RString &world) {
  MissionSessionFunctions &session = MissionSession();
  RString campaign = CurrentCampaign();
  bool userMission = session.IsCampaignInUserDirectory();
  RString directory = session.GetCampaignDirectory();
  RString subdirectory = session.GetMissionsSubdirectory();
  RString mission = session.GetMissionName();
  RString parameters = session.GetMissionParameters();
  RString displayName = session.GetMissionDisplayName();
  RString filenameReal = Glob().header.filenameReal;
  PAR_CHECK(ar.Serialize("CurrentCampaign", campaign, 1, RString()));
  PAR_CHECK(ar.Serialize("userMission", userMission, 1, false));
  // Names that select folders are refused when they would lead outside.
  PAR_CHECK_AS(World::SerializeFileName(ar, "directory", directory, false, true),
               "ar.Serialize(\"directory\", directory, 1, \"\")");
  PAR_CHECK_AS(World::SerializeFileName(ar, "subdirectory", subdirectory, false, true),
               "ar.Serialize(\"subdirectory\", subdirectory, 1, \"\")");
  PAR_CHECK_AS(World::SerializeFileName(ar, "mission", mission, false, true),
               "ar.Serialize(\"mission\", mission, 1, \"\")");
  PAR_CHECK(ar.Serialize("missionParameters", parameters, 1, RString()));
  PAR_CHECK(ar.Serialize("missionDisplayName", displayName, 1, RString()));
  PAR_CHECK(ar.Serialize("filenameReal", filenameReal, 1, RString()));
  if (ar.IsLoading() && ar.GetPass() == 1) {
    SetCurrentCampaign(campaign);
    SetCampaign(userMission, directory, false);
    SetMission(world, mission, subdirectory, parameters, displayName, false);
    Glob().header.filenameReal = filenameReal;
  }
  return LSOK;
}

// ---- the installed functions and the descriptions ----

MissionSessionFunctions &MissionSession() {
  InstallPictureFolders();
  return GInstalled ? *GInstalled : GSessionModule;
}

void SetMissionSession(MissionSessionFunctions *functions) {
  InstallPictureFolders();
  GInstalled = functions;
}

ParamFile &MissionConfig() {
  static ParamFile config;
  return config;
}

ParamEntryPtr FindMissionOrGlobalClass(const char *name) {
  if (!name || !*name) return ParamEntryPtr();
  for (ParamFile *config : {&MissionConfig(), &Pars()})
    if (ParamEntryPtr cls = config->FindEntry(name); cls && cls->IsClass()) return cls;
  return ParamEntryPtr();
}

ParamFile &CampaignConfig() {
  static ParamFile config;
  return config;
}

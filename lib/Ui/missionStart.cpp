// The mission start chain, the world's background cutscene, the missions
// that scripts and parameter files ask for, and the mission's init scripts.
#include "lib/Ui/missionStart.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/campaignFlow.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

// Passed by PlayWorldCutscene as the subdirectory in which the picked scene is made current; the
// trailing backslash lets a mission name follow directly.
constexpr const char *MissionStartCutsceneFolder = "anims\\";
constexpr const char *MissionStartParExtension = "par";

// A null RString becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string MissionStartText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The starter is a function-local static, built on the first call. Returning a reference lets
// SetMissionScriptStarter replace it in place; while it is empty, StartMissionScript runs the
// script itself.
MissionScriptStarter &InstalledMissionScriptStarter() {
  static MissionScriptStarter starter;
  return starter;
}

// A boolean of the current mission's description; the fallback when the
// entry is missing.
bool MissionDescriptionFlag(const char *name, bool fallback) {
  // Only a missing entry gives the fallback. With a fallback of true, an entry "briefing" of 0
  // still answers false.
  ParamEntryPtr entry = MissionConfig().FindEntry(name);
  return entry ? entry->GetBool() : fallback;
}

// The "lives" of the current campaign mission's class; -1 (no limit)
// without one.
int32_t CampaignMissionLives() {
  // The lookup goes down Campaign, battle, mission and "lives". A level that is missing or not a
  // class gives a null pointer, which falls through the remaining levels to -1; a mission with
  // lives = 3 gives 3.
  const CampaignProgress &progress = CurrentCampaignProgress();
  ParamEntryPtr campaign = CampaignConfig().FindEntry("Campaign");
  ParamEntryPtr battle = campaign && campaign->IsClass() ? campaign->FindEntry(progress.battle.Data()) : ParamEntryPtr();
  ParamEntryPtr mission = battle && battle->IsClass() ? battle->FindEntry(progress.mission.Data()) : ParamEntryPtr();
  ParamEntryPtr lives = mission && mission->IsClass() ? mission->FindEntry("lives") : ParamEntryPtr();
  return lives ? lives->GetInt() : -1;
}

// Whether the briefing display comes before the mission.
bool MissionStartShowsBriefing(bool skipBriefing) {
  // The description can only switch the briefing off: without a briefing file its "briefing" entry
  // is not even read.
  return !skipBriefing && !GetBriefingFile().IsEmpty() && MissionDescriptionFlag("briefing", true);
}

// The world set-up up to the object check; whether the rest may follow.
enum class MissionWorldStage { LandscapeOnly, Full };

// Shared by missions and cutscenes. LandscapeOnly stops after the landscape and the optional
// object check and answers true, leaving statistics, addons, weather and units alone. Once the
// loading display exists, both ways out finish the progress.
bool MissionStartWorld(int mode, bool checkObjects, MissionWorldStage stage) {
  if (!GWorld) return false;
  ArcadeTemplate &mission = GMissionTemplate();
  const RString world = MissionSession().GetWorldName();
  Progress progress(nullptr, false);
  // The Ref keeps the loading display alive until the function returns, through the landscape
  // switch and the steps after it.
  Ref<ProgressDisplay> screen = GWorld->CreateLoadingDisplay(&progress, world, mission, mode);
  // The switch comes before the object check, which compares the template's ids with the landscape
  // then loaded.
  GWorld->SwitchLandscape(world);
  if (checkObjects) (void)mission.CheckStaticObjectIdsOrWarn();
  if (stage == MissionWorldStage::LandscapeOnly) {
    progress.Finish();
    return true;
  }
  // Scenes skip this block, so an intro or outro leaves the statistics as they were. Clearing
  // comes first, so that it cannot wipe the lives set after it.
  if (mode == World::GModeArcade) {
    GStats.ClearMultiplayer();
    if (IsCampaignBattle()) GStats._mission._lives = CampaignMissionLives();
    SetCampaignVariables();
  }
  GWorld->ActivateAddons(mission.addOns, world);
  GWorld->InitWeather(mission.intel);
  // The result is kept rather than returned at once, so that the progress is finished after a
  // failure too.
  const bool initialised = GWorld->InitMission(mode, mission);
  progress.Finish();
  return initialised;
}

// continueSaved is true only for a mission started by its script; the normal chain passes false.
void MissionStartOpenMission(Display *display, bool continueSaved) { display->SetChild(new DisplayMission(continueSaved, true)); }

// The intro of the current mission, else the mission itself.
bool MissionStartIntroOrMission(Display *display) {
  // When the intro opens, the mission follows later through ContinueMissionChain with idd 47. When
  // it does not, the same step runs at once; Cancel serves here as a code other than Abort, which
  // would end the chain.
  return PlayMissionIntro(display, false) || StartMissionAfterIntro(display, MissionExitCode::Cancel, false, false);
}

// Has to run before the mission's world is set up: SetCampaignVariables copies the campaign
// statistics' variables into the mission namespace, and clearing them here keeps those of an
// earlier campaign out of the new mission.
void MissionStartResetStatistics() {
  GStats._campaign.Clear();
  GStats.ClearMultiplayer();
  ReloadUserDifficulty();
}

// The steps that end the chain call this before answering false, so the parent's menu has a scene
// behind it.
void MissionStartBackground() {
  PlayWorldCutscene(MissionSession().GetWorldName(), true);
}

} // namespace

void ResetMissionInterface() {
  GMissionTemplate().Clear();
  // The cast gives null for an interface of another class, and the template is cleared even
  // without a world or an interface.
  if (auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr) ui->ResetAll();
}

// ---- the world's set-up ----

void SetCampaignVariables() {
  if (!GWorld) return;
  const AutoArray<GameVariable> &variables = GStats._campaign._variables;
  for (int i = 0; i < variables.Size(); ++i)
    GlobalGameState().VarSet(variables[i]._name.Data(), variables[i]._value, variables[i]._readOnly, false,
                             GWorld->GetMissionNamespace());
}

bool SetUpMissionWorld(int mode, bool checkObjects) {
  return MissionStartWorld(mode, checkObjects, MissionWorldStage::Full);
}

bool StartMissionScript(int mode) {
  const RString folder = GetMissionDirectory();
  const std::string path = MissionStartText(folder) + "mission.zxf";
  // The folder is joined to the file name without a separator, so it has to end in one. An empty
  // folder is refused, since the path would then be a bare "mission.zxf" outside any mission.
  if (folder.IsEmpty() || !QIFStreamB::FileExist(path.c_str())) return false;
  // The script's text is preprocessed without line marks; a failed run
  // (an include missing or refused, a broken directive) starts nothing.
  FilePreprocessor preprocessor(false);
  QOStrStream out;
  if (!preprocessor.Process(&out, path.c_str())) return false;
  // Tested only after preprocessing succeeded, so an installed starter is not called for a missing
  // or broken script.
  if (InstalledMissionScriptStarter()) {
    InstalledMissionScriptStarter()(mode);
    return true;
  }
  RString text;
  // The length is passed along with the data, so the copy does not depend on a terminating zero in
  // the stream.
  text.SetPart(out.Data(), int(out.DataSize()));
  RunScriptedMissionStart(GameValue(text), mode, GWorld ? GWorld->GetMissionNamespace() : nullptr);
  return true;
}

MissionScriptStarter SetMissionScriptStarter(MissionScriptStarter starter) {
  return std::exchange(InstalledMissionScriptStarter(), std::move(starter));
}

// ---- the chain ----

bool PlayMissionIntro(Display *display, bool skippable) {
  // A null display or an intro that does not parse ends the call before the world is touched,
  // which lets callers fall back to the mission itself.
  if (!display || !ParseIntro(true)) return false;
  if (!SetUpMissionWorld(World::GModeIntro)) return false;
  display->SetChild(new DisplayIntro(skippable));
  // GWorld needs no test here: SetUpMissionWorld answers false without a world.
  GWorld->OnMissionStarted(true);
  LogDisplayStart("intro");
  return true;
}

bool PlayMissionIntroByPath(Display *display, const RString &name, bool skippable) {
  if (name.IsEmpty() || !SelectMission(name)) return false;
  return PlayMissionIntro(display, skippable);
}

// Follows a closed intro and also starts a mission that has none. Only Abort ends the chain; a
// cancelled intro (2) still goes on to the mission. With force, a template without groups is
// accepted. The result of the world's set-up is ignored, so the next display opens even if it
// failed.
bool StartMissionAfterIntro(Display *display, int32_t exitCode, bool force, bool skipBriefing) {
  if (!display) return false;
  if (GWorld) GWorld->CloseUserDialogs(MissionExitCode::Cancel);
  if (exitCode == MissionExitCode::Abort) {
    MissionStartBackground();
    return false;
  }
  // Must come before ParseMission, because it clears the template that ParseMission fills.
  ResetMissionInterface();
  const bool loaded = ParseMission(false, true, true);
  // A mission that cannot be loaded, or has no groups without force, counts as lost: a campaign
  // records the loss and the losing outro follows. Without that outro the chain goes straight on
  // to AfterOutro.
  if (!loaded || (!force && GMissionTemplate().groups.Size() == 0)) {
    if (IsCampaignBattle()) {
      CarryOverWeaponPool();
      CampaignMissionEnded(MissionEndMode::Loser);
    }
    if (!CreateOutro(display, MissionEndMode::Loser)) return AfterOutro(display, MissionExitCode::Cancel);
    return true;
  }
  (void)SetUpMissionWorld(World::GModeArcade);
  if (IsCampaignBattle()) SaveLastCampaignMission();
  (void)DeleteSaveGames();
  (void)DeleteWeaponPoolFile();
  if (MissionStartShowsBriefing(skipBriefing)) display->SetChild(new DisplayGetReady());
  else MissionStartOpenMission(display, false);
  return true;
}

// Here Cancel ends the chain, unlike after the intro; any other code opens the mission.
bool AfterBriefing(Display *display, int32_t exitCode) {
  if (!display) return false;
  if (exitCode == MissionExitCode::Cancel) {
    MissionStartBackground();
    return false;
  }
  MissionStartOpenMission(display, false);
  return true;
}

bool AfterMission(Display *display, int32_t exitCode, bool debriefing) {
  if (!display) return false;
  if (exitCode == MissionExitCode::Leave) {
    MissionStartBackground();
    return false;
  }
  // Without a debriefing display its work is done here: the mission's results are added to the
  // campaign statistics before the campaign is told the end mode. With one, the outro waits until
  // the display closes with idd 50.
  if (!MissionDescriptionFlag("debriefing", true)) {
    GStats._campaign.Update(GStats._mission);
    const int32_t endMode = GWorld ? GWorld->_endMission : 0;
    if (IsCampaignBattle()) CampaignMissionEnded(endMode);
    if (!CreateOutro(display, endMode)) return AfterOutro(display, MissionExitCode::Cancel);
    return true;
  }
  display->SetChild(new DisplayDebriefing(debriefing, false));
  return true;
}

// Abort skips both the awards and the campaign's next mission. Otherwise the awards are tried
// first, and ContinueCampaign is called only if they opened nothing. Outside a campaign the
// background scene always follows.
bool AfterOutro(Display *display, int32_t exitCode) {
  // An award scene comes first; the campaign goes on with its next mission
  // when that scene closes.
  if (exitCode != MissionExitCode::Abort && IsCampaignBattle() &&
      (CheckAwardsAndPenalties(display) || ContinueCampaign(display)))
    return true;
  MissionStartBackground();
  return false;
}

bool CreateOutro(Display *display, int32_t endMode) {
  if (!display || !GWorld) return false;
  // Modes 0, 1 and 2 count as lost and all reach the display as 2; mode 3 is the first win and is
  // passed on unchanged.
  const bool won = endMode > MissionEndMode::Loser;
  // False here means that nothing opened, and the callers go on to AfterOutro so that a missing
  // outro does not stop the chain.
  if (!ParseOutro(won)) return false;
  if (!SetUpMissionWorld(World::GModeIntro)) return false;
  ResetTitleEffect();
  display->SetChild(new DisplayOutro(won ? endMode : MissionEndMode::Loser));
  GWorld->OnMissionStarted(true);
  return true;
}

// Called with the idd of the closed child. The answer says only that the idd belongs to the chain;
// the result of the step is dropped, so true does not mean that a new child opened.
bool ContinueMissionChain(Display *display, int32_t idd, int32_t exitCode) {
  switch (idd) {
  case 37: (void)AfterBriefing(display, exitCode); return true;
  case 46: (void)AfterMission(display, exitCode, false); return true;
  case 47: (void)StartMissionAfterIntro(display, exitCode, false, false); return true;
  case 48: (void)AfterOutro(display, exitCode); return true;
  case 50: (void)ShowMissionOutro(display); return true;
  default: return false;
  }
}

bool ShowMissionOutro(Display *display) {
  if (CreateOutro(display, GWorld ? GWorld->_endMission : 0)) return true;
  return AfterOutro(display, MissionExitCode::Cancel);
}

// ---- the background cutscene ----

void PlayWorldCutscene(const RString &world, bool runInitScripts) {
  // Each lookup yields null when its parent is missing or not a class, so an empty or unknown
  // world ends with a count of 0 and the bare landscape.
  ParamEntryPtr worlds = world.IsEmpty() ? ParamEntryPtr() : Pars().FindEntry("CfgWorlds");
  ParamEntryPtr worldClass = worlds && worlds->IsClass() ? worlds->FindEntry(world.Data()) : ParamEntryPtr();
  ParamEntryPtr cutscenes = worldClass && worldClass->IsClass() ? worldClass->FindEntry("cutscenes") : ParamEntryPtr();
  const int count = cutscenes && cutscenes->IsArray() ? cutscenes->GetSize() : 0;
  if (count <= 0) {
    ClearMissionAndReloadWorld();
    return;
  }
  // The nearest integer to r * n - 0.5, kept inside the array: r = 0 would
  // give -1.
  long index = std::lround(double(GRandGen.NextFloat()) * count - 0.5);
  // With four scenes, r = 0.6 gives 1.9 and index 2. For r = 0, -0.5 rounds away from zero to -1
  // and is raised to 0; r = 1 would give 3.5, round to 4 and be lowered to 3.
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  const RString name = (*cutscenes)[int(index)].GetValueInterned();

  SetCurrentCampaign(RString());
  SetMissionInSubdirectory(world, name, MissionStartCutsceneFolder, true);
  // A scene with its own script is handed over entirely: neither the template's set-up nor the
  // intro's init scripts run.
  if (StartMissionScript(World::GModeIntro)) return;
  const bool hasGroups = ParseIntro(true);
  const bool initialised = MissionStartWorld(World::GModeIntro, true,
                                             hasGroups ? MissionWorldStage::Full : MissionWorldStage::LandscapeOnly);
  if (hasGroups && initialised && runInitScripts) RunIntroInitScripts();
}

void ClearMissionAndReloadWorld() {
  SetMission(RString(), RString(), RString(), RString(), RString(), false);
  MissionSession().SetMissionSaveName(RString());
  MissionConfig().Clear();
  UnloadStringtable("Mission");
  GMissionTemplate().Clear();
  if (!GWorld || !GLandscape) return;
  // The world's name is taken from the loaded landscape's file, since the session's mission has
  // just been cleared: "worlds\eden.wrp" gives "eden".
  const std::string path = MissionStartText(GLandscape->GetWorldFileName());
  const std::string_view file = FileNamePart(std::string_view(path));
  GWorld->SwitchLandscape(RString(std::string(file.substr(0, ExtensionStart(file))).c_str()));
}

// ---- missions asked for by scripts and files ----

void StartRequestedMission(Display *display, const RString &campaign, const RString &mission, bool skipBriefing) {
  if (!display) return;
  // The names come from mission scripts: a campaign name must stay below
  // "Campaigns\".
  if (!campaign.IsEmpty() && !IsRelativePath(campaign.Data())) return;
  const std::string path = MissionStartText(mission);
  // "missions\raid.eden" splits into the folder "missions\", the name "raid" and the world "eden".
  // A dot before the last backslash belongs to a folder, so such a path is refused. All refusals
  // come before the first change of state.
  const size_t slash = path.rfind('\\');
  const size_t dot = slash == std::string::npos ? std::string::npos : path.rfind('.');
  if (slash == std::string::npos || dot == std::string::npos || dot < slash) return;
  const std::string folder = path.substr(0, slash + 1);
  const RString name(path.substr(slash + 1, dot - slash - 1).c_str());
  const RString world(path.substr(dot + 1).c_str());

  ResetMissionInterface();
  CampaignProgress &progress = CurrentCampaignProgress();
  progress.campaign = progress.battle = progress.mission = RString();

  if (!campaign.IsEmpty()) {
    SetCurrentCampaign(RString(("Campaigns\\" + MissionStartText(campaign)).c_str()));
    SetMissionInSubdirectory(world, name, RString(folder.c_str()), true);
  } else {
    SetCurrentCampaign(RString());
    const std::string bank = folder + MissionStartText(name) + "." + MissionStartText(world);
    // A packed mission is looked for first, here "missions\raid.eden.pbo". It is mounted and made
    // current as "__cur_sp" in the single missions folder, while the save name below stays "raid".
    if (QIFStreamB::FileExist((bank + ".pbo").c_str())) {
      (void)MountPackedMission(RString(bank.c_str()));
      SetMissionInSubdirectory(world, "__cur_sp", SingleMissionsFolder(), true);
    } else {
      SetMissionInSubdirectory(world, name, RString(folder.c_str()), true);
    }
    MissionSession().SetMissionSaveName(name);
  }
  MissionStartResetStatistics();
  (void)StartCurrentMission(display, skipBriefing);
}

bool StartCurrentMission(Display *display, bool skipBriefing) {
  if (!display) return false;
  if (StartMissionScript(World::GModeArcade)) {
    if (MissionStartShowsBriefing(skipBriefing)) display->SetChild(new DisplayGetReady());
    else MissionStartOpenMission(display, true);
    return true;
  }
  // Without a script, skipBriefing also leaves out the intro and forces the start, so a template
  // without groups still opens.
  if (skipBriefing) return StartMissionAfterIntro(display, MissionExitCode::Cancel, true, true);
  return MissionStartIntroOrMission(display);
}

bool StartUserMissionByName(Display *display, const RString &name) {
  const RString user = GetUserDirectory();
  if (!display || user.IsEmpty() || name.IsEmpty()) return false;
  const std::string path =
      MissionStartText(user) + "missions\\" + MissionStartText(name) + "." + MissionStartParExtension;
  if (!QIFStreamB::FileExist(path.c_str())) return false;
  // The statistics are reset after the file has made its mission current and before the intro or
  // the mission opens.
  StartMissionFromParFile(RString(path.c_str()), name, false);
  MissionStartResetStatistics();
  return MissionStartIntroOrMission(display);
}

bool StartMissionFromParFileOnDisplay(Display *display, const RString &path) {
  if (!display) return false;
  StartMissionFromParFile(path, RString(), false);
  MissionStartResetStatistics();
  return MissionStartIntroOrMission(display);
}

void StartUserMissionOnMainMenu(const RString &name) {
  // Does nothing without a world or when the options display is not the main menu.
  if (auto *menu = GWorld ? dynamic_cast<DisplayMain *>(GWorld->GetOptions()) : nullptr)
    (void)StartUserMissionByName(menu, name);
}

void StartParFileOnMainMenu(const RString &path) {
  if (auto *menu = GWorld ? dynamic_cast<DisplayMain *>(GWorld->GetOptions()) : nullptr)
    (void)StartMissionFromParFileOnDisplay(menu, path);
}

// ---- init scripts ----

void RunMissionInitScripts() {
  if (IsCampaignBattle()) CarryOverWeaponPool();
  // Comes before the scripts, so a title effect that they start is not cleared again.
  ResetTitleEffect();
  LogWeaponPool("Before init.zxs");
  if (GWorld) GWorld->StartFolderScripts("init.zxf", "init.zxs", true);
  LogWeaponPool("After init.zxs");
}

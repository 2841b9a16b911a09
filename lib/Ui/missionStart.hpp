#pragma once
// The start of a single or campaign mission as a chain of child displays
// of one parent (the main menu, the single mission display or the custom
// mission display): the intro cutscene, the briefing, the in-game mission
// display, the debriefing and the outro. The parent's OnChildDestroyed
// hands each closed step's exit code to the next operation here. Every
// operation answers true exactly when it opened a child on the given
// display; false means the parent shows its menu again over the world's
// background cutscene.
//
// Exit codes of the chain: 2 cancelled or no mission, 4 back to the menu,
// 104 restart (from the debriefing), 106 the player left the mission.
#include <cstdint>
#include <functional>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace MissionExitCode {
constexpr int32_t Cancel = 2;
constexpr int32_t Abort = 4;
constexpr int32_t Restart = 104;
constexpr int32_t Leave = 106;
} // namespace MissionExitCode

// The world's end modes (World::_endMission) the chain tells apart.
namespace MissionEndMode {
constexpr int32_t Continue = 0;
constexpr int32_t Killed = 1;
constexpr int32_t Loser = 2;
constexpr int32_t End1 = 3;
constexpr int32_t End6 = 8;
} // namespace MissionEndMode

// ---- the world's set-up for a mission or a scene ----

// Sets every campaign variable of the campaign statistics (written by
// "saveVar") in the world's mission namespace.
void SetCampaignVariables();
// Prepares the world for the current template in the mode (World::GModeArcade
// a mission, World::GModeIntro a scene): the loading screen, the landscape of
// the current world, the object check (a failure is reported with
// "STR_BAD_OBJECT_ID" and the set-up goes on; left out when checkObjects is
// false), for a mission the cleared mission statistics, the campaign
// mission's "lives" and the campaign variables, then the addons, the
// weather and the mission itself. False when there is no world or the
// mission could not be initialised.
bool SetUpMissionWorld(int mode, bool checkObjects = true);

// Starts the current mission from its "mission.zxf" script (mode 0
// multiplayer, 1 mission, 2 cutscene): the script, preprocessed without
// line marks, runs in the world's mission namespace after the world's
// scripted start (RunScriptedMissionStart). False, with nothing changed,
// when the mission folder has none or its preprocessing fails. An
// installed starter (tests record it) takes the call in place of running
// the preprocessed script.
bool StartMissionScript(int mode);
using MissionScriptStarter = std::function<void(int mode)>;
// Installs the starter; answers the one installed before.
MissionScriptStarter SetMissionScriptStarter(MissionScriptStarter starter);

// ---- the chain ----

bool PlayMissionIntro(Display *display, bool skippable);
// name is the mission's folder name (mission, a point, the world), made
// current in the single-player missions folder first.
bool PlayMissionIntroByPath(Display *display, const RString &name, bool skippable);
bool StartMissionAfterIntro(Display *display, int32_t exitCode, bool force, bool skipBriefing);
bool AfterBriefing(Display *display, int32_t exitCode);
bool AfterMission(Display *display, int32_t exitCode, bool debriefing);
bool AfterOutro(Display *display, int32_t exitCode);
// End modes 0 to 2 play "OutroLoose" (the outro display then has mode 2),
// 3 to 8 "OutroWin" with the mode itself.
bool CreateOutro(Display *display, int32_t endMode);
// The outro of the world's end mode, else AfterOutro with 2.
bool ShowMissionOutro(Display *display);
// The step of the chain that follows a closed child of the idd (37 the
// briefing, 46 the mission, 47 the intro, 48 the outro, 50 the debriefing);
// false for any other idd.
bool ContinueMissionChain(Display *display, int32_t idd, int32_t exitCode);

// The background cutscene of the world: one of its "cutscenes" picked at
// random from GRandGen; a world without any reloads its bare landscape.
void PlayWorldCutscene(const RString &world, bool runInitScripts = true);
void ClearMissionAndReloadWorld();

// The script command "playMission": campaign (a name below "Campaigns\")
// or none, and a mission path "folder\mission.world".
void StartRequestedMission(Display *display, const RString &campaign, const RString &mission, bool skipBriefing);
// Starts the current mission on the display: from its "mission.zxf"
// (then the briefing, else the mission display), else its intro, else the
// mission itself; false when nothing opened.
bool StartCurrentMission(Display *display, bool skipBriefing);
// The mission template is cleared and the in-game interface reset.
void ResetMissionInterface();
// The user's "missions\" + name + ".par"; false when the file is missing.
bool StartUserMissionByName(Display *display, const RString &name);
bool StartMissionFromParFileOnDisplay(Display *display, const RString &path);
// Both on the world's options display when it is the main menu.
void StartUserMissionOnMainMenu(const RString &name);
void StartParFileOnMainMenu(const RString &path);

// The current mission's init scripts ("init.zxf", then "init.zxs"), with
// the campaign's weapon pool carried over before and logged around them.
void RunMissionInitScripts();

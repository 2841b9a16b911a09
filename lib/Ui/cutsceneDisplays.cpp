/*
 * Plays scripted scenes in the world's intro mode, each under a display that checks on every
 * simulation step for the scene's end or a skip press. A start selects the mission if a path is
 * given, parses its intro and sets up the world; then the display's own scripts run, and the
 * world's mission start comes last. The outro and the flag form of the intro leave that start to
 * their caller. A restart sets the world up again from the template already loaded, without
 * parsing. The first exit code set is kept, and closing the display takes the camera and player
 * away from the scene.
 */
#include "lib/Ui/cutsceneDisplays.hpp"


#include <cstdio>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionLoading.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

// Step 1: the mission of the folder path becomes current and its "Intro"
// is loaded; the object check waits for the landscape.
bool CutsceneSelectIntro(const RString &missionPath) {
  // An empty path has no last character, so it must be refused before the index below.
  // "missions\m01.world" becomes "missions\m01.world\", and a path that already ends with '\'
  // stays as it is.
  if (missionPath.GetLength() == 0) return false;
  RString folder = missionPath;
  if (folder[folder.GetLength() - 1] != '\\') folder = folder + "\\";
  if (!SelectMissionByPath(folder)) return false;
  return ParseIntro(true);
}

// A null path keeps the mission that is already current. The world is set up only after the intro
// was parsed, because it is built from that template.
bool CutsceneStartMission(const RString *missionPath) {
  if (missionPath && !CutsceneSelectIntro(*missionPath)) return false;
  if (!missionPath && !ParseIntro(true)) return false;
  return SetUpMissionWorld(World::GModeIntro, true);
}

// A restart passes a null kind, so that a scene played again does not write a second start tag.
void CutsceneStartedWorld(const char *kind) {
  if (GWorld) GWorld->OnMissionStarted(true);
  if (kind) LogDisplayStart(kind);
}

} // namespace

// ---- DisplayCutscene ----

DisplayCutscene::DisplayCutscene() {
  SetCursor(nullptr);
  SetCinemaBorderFlag(true);
}

// The camera and both player references are cleared so that none outlives the scene; the camera
// type is kept. The joystick and pad effects stop even when there is no world.
DisplayCutscene::~DisplayCutscene() {
  if (GWorld) {
    GWorld->EndSceneCleanup();
    GWorld->SwitchCameraTo(nullptr, GWorld->GetCameraTypeBlended(), true);
    GWorld->SetPlayerOn(nullptr);
    GWorld->SetRealPlayer(nullptr);
  }
  GJoysticks().ResetEffects();
  GGamePad().ResetEffects();
}

// A negative exit code means the display is still open. A later call cannot replace the first
// code.
void DisplayCutscene::End(int32_t code) {
  if (GetExitCode() < 0) Exit(code);
}

void DisplayCutscene::LoadCutsceneResource(const char *name) {
  LoadDisplayResource(name);
  SetCursor(nullptr);
}

bool DisplayCutscene::ReloadWorld() {
  if (SetUpMissionWorld(World::GModeIntro, false)) return true;
  End(2);
  return false;
}

// An open child stops the polling here, so a press meant for the interrupt display is not taken as
// a skip. The world's end is tested before the skip.
void DisplayCutscene::OnSimulate(EntityAI *vehicle) {
  Display::OnSimulate(vehicle);
  if (GetExitCode() >= 0 || GetChild()) return;
  if (GWorld && GWorld->_endMission != 0) {
    End(2);
    return;
  }
  if (!CutsceneSkipPressed(_skippable)) return;
  if (_skippable || !Pars().FindEntry(DisplayCutsceneInterrupt::Resource)) {
    End(2);
    return;
  }
  SetChild(new DisplayCutsceneInterrupt());
}

// Other exit codes of the interrupt display just let the scene go on. Restart's result can be
// dropped because ReloadWorld has already set exit code 2 when it fails.
void DisplayCutscene::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  if (idd != DisplayCutsceneInterrupt::IDD) return;
  if (exitCode == 1) End(2);
  else if (exitCode == 4) End(4);
  else if (exitCode == DisplayCutsceneInterrupt::RestartCode) (void)Restart();
}

// ---- the derived displays ----

DisplayIntro::DisplayIntro(bool skippable) {
  _skippable = skippable;
  LoadCutsceneResource("RscDisplayIntro");
  InitIntro();
}

DisplayIntro::DisplayIntro() { Start(nullptr); }

DisplayIntro::DisplayIntro(const RString &missionPath) { Start(&missionPath); }

// A failed set-up returns before InitIntro, so no intro script runs without its mission.
void DisplayIntro::Start(const RString *missionPath) {
  LoadCutsceneResource("RscDisplayIntro");
  if (!CutsceneStartMission(missionPath)) {
    End(2);
    return;
  }
  InitIntro();
  CutsceneStartedWorld("intro");
}

DisplayIntro::~DisplayIntro() { LogDebugLine("</intro>"); }

bool DisplayIntro::Restart() {
  if (!ReloadWorld()) return false;
  InitIntro();
  CutsceneStartedWorld(nullptr);
  return true;
}

void DisplayIntro::InitIntro() {
  if (GWorld) {
    GWorld->CreateMap();
    if (auto *map = dynamic_cast<DisplayMap *>(GWorld->GetMainMapDisplay())) {
      map->SetMapAllowed(true);
      map->SetItemsAllowed(false, false, false);
      map->SetNotepadEnabled(false);
      map->SetCursor(nullptr);
    }
    // Set before the init scripts run, so that they can read the campaign's variables.
    SetCampaignVariables();
  }
  RunIntroInitScripts();
}

DisplayOutro::DisplayOutro(int32_t endMode) : _mode(endMode) {
  LoadCutsceneResource("RscDisplayOutro");
  LogDisplayStart("outro");
}

DisplayOutro::~DisplayOutro() { LogDebugLine("</outro>"); }

// Unlike the intro and the award, the outro runs no init scripts when it starts over.
bool DisplayOutro::Restart() {
  if (!ReloadWorld()) return false;
  CutsceneStartedWorld(nullptr);
  return true;
}

DisplayAward::DisplayAward(const RString &missionPath) {
  LoadCutsceneResource("RscDisplayAward");
  if (!CutsceneStartMission(&missionPath)) {
    End(2);
    return;
  }
  // An award runs the scripts directly rather than through InitIntro, so the map and the campaign
  // variables are not touched.
  RunIntroInitScripts();
  CutsceneStartedWorld("award");
}

DisplayAward::~DisplayAward() { LogDebugLine("</award>"); }

bool DisplayAward::Restart() {
  if (!ReloadWorld()) return false;
  RunIntroInitScripts();
  CutsceneStartedWorld(nullptr);
  return true;
}

DisplayCampaignIntro::DisplayCampaignIntro() {
  LoadCutsceneResource("RscDisplayCampaign");
  RunIntroInitScripts();
}

bool DisplayCampaignIntro::Restart() {
  if (!ReloadWorld()) return false;
  RunIntroInitScripts();
  CutsceneStartedWorld(nullptr);
  return true;
}

// The world must be set up before the display is made, since its constructor already runs the init
// scripts.
bool StartCampaignIntro(Display *parent, const RString &missionPath) {
  if (!parent || !CutsceneStartMission(&missionPath)) return false;
  parent->SetChild(new DisplayCampaignIntro());
  CutsceneStartedWorld(nullptr);
  return true;
}

// ---- helpers ----

void ResetTitleEffect() {
  if (GWorld) GWorld->SetTitleEffect(new TitleEffect(TitBlackIn, TitleContent::Text, RString(""), -1, -1));
}

void RunIntroInitScripts() {
  if (!GWorld) return;
  // Cleared first, so that a title shown by the scripts is not wiped.
  ResetTitleEffect();
  GWorld->StartIntroScripts(true);
}

bool CutsceneSkipPressed(bool skippable) {
  Input &input = GInput();
  static constexpr int32_t PadButtons[] = {0, 8, 1, 9};
  // The order of the array matters: a scene that is not skippable tests just its first two
  // buttons.
  const int count = skippable ? 4 : 2;
  for (int i = 0; i < count; ++i)
    if (input.GetPadButtonToDo(PadButtons[i], true)) return true;
  if (input.GetMouseClickToDo(1, true)) return true;
  return input.GetKeyToDo(57, true);
}

RString GetBuildTimeText() {
  const std::string program = Platform::ModulePath();
  Platform::FileInfo info;
  Platform::CalendarTime local{};
  if (program.empty() || !Platform::GetFileInfo(program, info) ||
      !Platform::FileTimeToLocalCalendar(info.times.lastWrite, local))
    return RString("");
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", local.day, local.month, local.year, local.hour,
                local.minute);
  return RString(text);
}

void LogDisplayStart(const char *kind) {
  const RString base = GetBaseDirectory(), subfolder = GetMissionsSubdirectory();
  const RString mission = MissionSession().GetMissionName(), world = MissionSession().GetWorldName();
  const RString build = GetBuildTimeText();
  // A null text must not reach "%s". With the subfolder "missions\", the mission "m01" and the
  // world "world", the mission attribute reads "missions\m01.world".
  auto text = [](const RString &value) { return value.Data() ? value.Data() : ""; };
  LogDebugLine("<%s campaign=\"%s\" mission=\"%s%s.%s\" build=\"%s\">", kind ? kind : "", text(base),
               text(subfolder), text(mission), text(world), text(build));
}

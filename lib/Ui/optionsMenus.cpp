// The single-player menu and the options hub: their switched-off entries,
// the children of the hub's buttons, its closing through the animated menu
// object and the credits cutscene.
#include "lib/Ui/optionsMenus.hpp"

#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/keyConfig.hpp"
#include "lib/Ui/optionsGame.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"

namespace {

// The buffer the credits name is split in: at most 255 characters.
constexpr size_t CreditsNameLimit = 255;
constexpr const char *CreditsCutsceneFolder = "anims\\";

} // namespace

// ---- the single-player menu ----

DisplaySingleplayer::DisplaySingleplayer(Display *) {
  // Loading comes first because it creates the controls; the loop can then find them. An entry the
  // resource does not have is skipped.
  LoadDisplayResource(Resource);
  for (int32_t idc : {102, 103, 104})
    if (IControl *control = GetCtrl(idc)) control->EnableCtrl(false);
}

void DisplaySingleplayer::OnButtonClicked(int32_t idc) {
  // Returning here keeps the base class from seeing the three entries, even if a click on one
  // still arrives.
  if (idc >= 102 && idc <= 104) return;
  Display::OnButtonClicked(idc);
}

// ---- the options hub ----

DisplayOptions::DisplayOptions(Display *, bool enableSimulation, bool showCredits) {
  LoadDisplayResource(Resource);
  // The flag is read back after the load, so the parameter can only narrow what the resource
  // allows: resource off and parameter true still gives off.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (!showCredits)
    if (IControl *credits = GetCtrl(IDCCredits)) credits->ShowCtrl(false);
}

void DisplayOptions::OnButtonClicked(int32_t idc) {
  // Handed on to the option displays, so that none of them is asked to run a world the hub holds
  // still.
  const bool simulation = GetEnableSimulation();
  switch (idc) {
  case 2:
    // With the animated object, Cancel only stores the code and starts the closing; OnCtrlClosed
    // makes the exit later. Without the object the hub exits at once, unless it already has an
    // exit code (negative means still open).
    if (ControlObjectContainerAnim *animation = GetAnimatedObject(*this, IDCAnimation)) {
      _pendingExit = 2;
      animation->Close();
    } else if (GetExitCode() < 0) {
      Exit(2);
    }
    return;
  case IDCVideo: SetChild(CreateDisplayOptionsVideo(this, simulation)); return;
  case IDCAudio: SetChild(CreateDisplayOptionsAudio(this, simulation)); return;
  case IDCControls: SetChild(new DisplayConfigure(this, simulation)); return;
  case IDCCredits: PlayCreditsCutscene(this); return;
  case IDCGameOptions: SetChild(new DisplayGameOptions(this, simulation)); return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayOptions::OnCtrlClosed(int32_t idc) {
  if (idc == IDCAnimation && GetExitCode() < 0) Exit(_pendingExit);
}

void DisplayOptions::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == IDDIntro) EndCreditsCutscene(exitCode);
}

void DisplayOptions::OnRootClosed(int32_t exitCode) {
  // A hub opened as a child of another menu is not the world's main display and leaves the world's
  // UI alone. The call can delete this object, so nothing may follow it.
  if (GWorld && GWorld->_mainDisplay.GetRef() == this) DestroyWorldOptionsUI(exitCode);
}

// ---- the credits ----

void EndCreditsCutscene(int32_t exitCode) {
  if (GWorld) GWorld->CloseUserDialogs(exitCode);
  SetCinemaBorderFlag(true);
  PlayWorldCutscene(MissionSession().GetWorldName(), true);
}

void PlayCreditsCutscene(Display *display) {
  ParamEntryPtr credits = Pars().FindEntry("CfgCredits");
  ParamEntryPtr entry = credits && credits->IsClass() ? credits->FindEntry("cutscene") : ParamEntryPtr();
  // A missing class, a missing entry and one that is not a plain value all end here quietly.
  if (!entry || entry->IsClass() || entry->IsArray()) return;
  const RString value = entry->GetValue();
  // Data() can be null for an empty string, and the character tests below need a real pointer.
  const char *text = value.Data() ? value.Data() : "";
  if (!*text) return;
  // A longer name is refused rather than cut, so that no other mission
  // than the one named is played.
  const char *dot = std::strchr(text, '.');
  if (!dot || std::strlen(text) > CreditsNameLimit) {
    LogReportLine("Wrong credits cutscene: %s", text);
    return;
  }
  // The first dot splits the name: "finale.isle" gives mission "finale" and world "isle", while
  // "a.b.c" gives "a" and "b.c".
  const std::string mission(text, dot), world(dot + 1);
  SetMission(RString(world.c_str()), RString(mission.c_str()), RString(CreditsCutsceneFolder), RString(), RString(),
             true);
  // PlayMissionIntro receives only the display, so the mission and the campaign have to be set
  // before it.
  SetCampaign(false, RString(), false);
  (void)PlayMissionIntro(display, true);
}

/*
 * Carries a multiplayer set-up display through a session, from assigning roles over sending and
 * loading the mission to play and debriefing. The two drivers read the network states at each call
 * and do the work that fits them; the flags mark steps to be done once, since a state can last
 * over many calls. When a child display closes, the two handlers at the end move the states on or
 * back and set the flags the drivers act on next. Work on the world, the files and the loading
 * screens goes through replaceable hooks, whose defaults are here. The pad form differs from the
 * other one in several steps and in their order.
 */
#include "lib/Ui/multiplayerSession.hpp"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <cstdio>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/displayMPGetReady.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/sessionDisplays.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Ui/xMultiplayerSetup.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {

// The position the weapons file's deletion failure is reported with.
constexpr const char *SessionSourceFile = "lib/Ui/multiplayerSession";
constexpr int SessionDeleteWeaponsLine = 0;

// Session states (server and client) the driver tells apart.
enum : int32_t {
  // The order of the values matters, since the drivers compare them as ranges: below
  // SSSendingMission nothing is being sent yet, and SSLoadingGame to SSPlaying is the span in
  // which a pad client waits for the game's data.
  SSAssigningRoles = 3, SSSendingMission = 4, SSLoadingGame = 5, SSBriefing = 6, SSPlaying = 7, SSDebriefing = 8,
  SSMissionAborted = 9,
};
enum : int32_t {
  // These are ordered as well: a player whose state is above CSMissionAsked is not yet back in the
  // lobby.
  CSMissionSelected = 4, CSMissionAsked = 5, CSRoleAssigned = 6, CSMissionReceived = 7, CSGameLoaded = 8,
  CSBriefingShown = 9, CSBriefingRead = 10, CSGameFinished = 11,
};
constexpr int32_t ExitLeft = 106, ExitRelaunch = 5;
// Turns a load fraction into whole steps for the status, which takes integers: 0.25 becomes 250000
// of 1000000.
constexpr int32_t ReceiveScale = 1000000;

NetworkManager &Network() { return NetworkManager::GetInstance(); }
RString Text(const char *key) { return LocalizeStringByName(key); }

class DefaultSessionHooks : public MPSessionHooks {};

// Returned by reference so that SetMPSessionHooks can assign through it; null stands for the
// default hooks.
MPSessionHooks *&InstalledHooks() {
  static MPSessionHooks *hooks = nullptr;
  return hooks;
}

// The world's loading screen and the global progress the default hooks
// keep between their begin and end.
struct DefaultHookState {
  // The loading screen is created with a bare pointer to this object, so the screen has to be let
  // go first.
  std::unique_ptr<Progress> loading;
  Ref<ProgressDisplay> loadingScreen;
  Ref<Progress> progress;
};
DefaultHookState &HookState() {
  static DefaultHookState state;
  return state;
}

RString WorldName() { return RString(Glob().header.worldName.text); }

void OpenMission(Display &display) {
  display.SetChild(new DisplayMission(false, true));
}

} // namespace

// ---- the default hooks ----

MPSessionHooks::~MPSessionHooks() = default;

void MPSessionHooks::BeginLoadingScreen(const RString &world) {
  if (!GWorld) return;
  DefaultHookState &state = HookState();
  // Each begin needs its EndLoadingScreen before the next one: this assignment destroys the
  // previous progress object, which an earlier screen was given.
  state.loading = std::make_unique<Progress>(nullptr, false);
  state.loadingScreen = GWorld->CreateLoadingDisplay(state.loading.get(), world, GMissionTemplate(), 0);
}
void MPSessionHooks::EndLoadingScreen() {
  DefaultHookState &state = HookState();
  // Finish, then the screen, then the progress object: the screen goes while the object it was
  // given still exists. Without a begin before it, as when there was no world, nothing happens.
  if (state.loading) state.loading->Finish();
  state.loadingScreen = nullptr;
  state.loading.reset();
}
bool MPSessionHooks::StartScriptedMission() { return StartMissionScript(World::GModeNetware); }
void MPSessionHooks::SwitchLandscape(const RString &world) {
  if (GWorld) GWorld->SwitchLandscape(world);
}
void MPSessionHooks::SetMissionVariable(const char *name, float value) {
  if (GWorld && GWorld->GetMissionNamespace()) GWorld->GetMissionNamespace()->VarSet(name, GameValue(value));
}
void MPSessionHooks::ActivateAddons(const RString &world) {
  if (GWorld) GWorld->ActivateAddons(GMissionTemplate().addOns, world);
}
void MPSessionHooks::InitWeather() {
  if (GWorld) GWorld->InitWeather(GMissionTemplate().intel);
}
void MPSessionHooks::InitMission() {
  if (GWorld) (void)GWorld->InitMission(World::GModeNetware, GMissionTemplate());
}
void MPSessionHooks::LoadMultiplayerSave(int32_t save) {
  if (GWorld) (void)GWorld->LoadGameType(save);
}
// The default shows the title only; the other two arguments matter just to hooks that replace it.
void MPSessionHooks::ProgressStart(const RString &title, const char *, int32_t) {
  HookState().progress = ::StartProgress(false, title);
}
void MPSessionHooks::EndProgress() {
  DefaultHookState &state = HookState();
  if (state.progress) state.progress->Finish();
  state.progress = nullptr;
}
void MPSessionHooks::StoreLastMission() { StoreLastMPMission(); }
bool MPSessionHooks::DeleteWeaponsFile() { return DeleteWeaponPoolFile(); }
void MPSessionHooks::SetupMissionVoice() { SelectDefaultVoiceChannel(); }
void MPSessionHooks::RunMissionInit() { RunMissionInitScripts(); }
void MPSessionHooks::UpdateTimeoutText(ControlsContainer &display, int32_t idc, const char *key) {
  ShowTimeout(idc, &display, RegisterString(key));
}
void MPSessionHooks::DestroyChat() {
  if (GWorld) GWorld->DestroyChat();
}
// The client driver keeps the player waiting during the briefing state, and again before it opens
// the mission, until this is true.
bool MPSessionHooks::HasCameraObject() { return GWorld && GWorld->GetCameraLinkedObject(); }
void MPSessionHooks::SetCameraPreload() {
  if (GWorld) GWorld->SetCameraPreloadPending(true);
}

MPSessionHooks &GetMPSessionHooks() {
  static DefaultSessionHooks defaults;
  return InstalledHooks() ? *InstalledHooks() : defaults;
}

// The hooks are not owned: the caller keeps them alive while they are installed and can put the
// returned ones back later. Null, given or returned, means the defaults.
MPSessionHooks *SetMPSessionHooks(MPSessionHooks *hooks) {
  MPSessionHooks *previous = InstalledHooks();
  InstalledHooks() = hooks;
  return previous;
}

// ---- the checked formatter ----

RString FormatIntegersChecked(const RString &text, std::initializer_list<int32_t> values) {
  // Works in two passes: the first accepts only texts whose directives are plain integers and
  // match the number of values, the second formats. "%d of %d KB" with 3 and 10 gives "3 of 10
  // KB"; a text that fails the check comes back unchanged, with its directives visible.
  const std::string format = text.Data() ? text.Data() : "";
  size_t directives = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Steps to the character after the "%". For "%%" that is the second one, which the loop then
    // passes, so the pair is not counted as a directive.
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    // Precisions, length modifiers and other conversions end here, so "%s", "%ld" and "%.2d" are
    // all refused, as is a lone "%" at the end.
    if (i >= format.size() || (format[i] != 'd' && format[i] != 'i')) return text;
    ++directives;
  }
  if (directives != values.size()) return text;
  // Each directive is formatted on its own, so no argument is ever read
  // that is not there.
  std::string out;
  const int32_t *value = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // Reading the next character is in range, because the first pass refused a text ending in a
    // single "%".
    if (format[i + 1] == '%') {
      out += '%', ++i;
      continue;
    }
    // The first pass found a "d" or "i" at the end of each directive, so this search stops inside
    // the text.
    size_t end = i + 1;
    while (format[end] != 'd' && format[end] != 'i') ++end;
    const std::string one = format.substr(i, end - i + 1);
    // snprintf keeps at most 63 characters, so a width such as in "%100d" is cut and cannot
    // overrun the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, one.c_str(), int(*value++));
    out += buffer;
    i = end;
  }
  if (out.size() > 255) out.resize(255);
  return RString(out.c_str());
}

// ---- the last mission ----

void StoreLastMPMission() {
  ParamFile profile;
  // The parsed file is not used further; when it cannot be read, nothing is saved. Without a
  // mission header the stored name becomes empty.
  if (!ParseUserParams(profile)) return;
  const MissionHeader *header = Network().GetMissionHeader();
  (void)SaveProfileText("lastMPMission", header ? header->GetName() : RString(""));
}

// ---- the driver ----

bool MPSetupOwnIdentityKnown() {
  const NetworkManager &network = Network();
  return network.FindIdentity(network.GetPlayer()) != nullptr;
}

// Takes at most one step a call. True means that the briefing or the mission was started, false
// that the display just goes on.
bool RunMPSetupServerDriver(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status) {
  NetworkManager &network = Network();
  MPSessionHooks &hooks = GetMPSessionHooks();
  const bool pad = form == MPSetupForm::Pad;
  const int32_t ss = network.GetServerState();
  // A relaunch in the pad form: OnMPSetupHostChildClosed sets the flag, and while it is set this
  // branch takes up the whole call in SSAssigningRoles.
  if (pad && ss == SSAssigningRoles && flags.launchWhenReady) {
    // Every player of a role is back in the lobby; a player the manager
    // does not know answers 0 and counts as back.
    bool ready = true;
    for (int i = 0; i < network.NPlayerRoles(); ++i) {
      const PlayerRole *role = network.GetPlayerRole(i);
      if (role && role->player != PlayerRole::AIPlayer && network.GetPlayerState(role->player) > CSMissionAsked)
        ready = false;
    }
    if (ready) {
      flags.launchWhenReady = false;
      network.SetClientState(CSRoleAssigned);
      network.SetServerState(SSSendingMission);
    }
    return false;
  }
  if (ss == SSSendingMission && flags.sendMission) {
    // Cleared before the work, so the file goes out once. The state moves on here, but loading
    // starts only at the next call, since ss was read at the start.
    flags.sendMission = false;
    network.SendMissionFile();
    network.SetServerState(SSLoadingGame);
    return false;
  }
  if (ss == SSLoadingGame && flags.loadWorld) {
    // The state is not advanced in this step, so the cleared flag is what keeps the following
    // calls from loading the world again.
    flags.loadWorld = false;
    const RString world = WorldName();
    hooks.BeginLoadingScreen(world);
    // -1 means no saved game; the pad form does not load one.
    const int32_t save = pad ? -1 : network.GetSaveType();
    // The script is tried only outside the pad form and without a save. When it starts the
    // mission, the landscape switch, the addons, the weather and the mission's initialisation
    // below are skipped.
    const bool scripted = !pad && save == -1 && hooks.StartScriptedMission();
    if (!scripted) hooks.SwitchLandscape(world);
    float first = 0, second = 0;
    network.GetMissionParams(first, second);
    // Both parameters are set before they are made public, and before InitMission, so the
    // mission's initialisation already finds them.
    hooks.SetMissionVariable("param1", first);
    hooks.SetMissionVariable("param2", second);
    network.PublicVariable(RString("param1"));
    network.PublicVariable(RString("param2"));
    if (!pad) network.ClearPublicVariables();
    if (save != -1) {
      hooks.LoadMultiplayerSave(save);
    } else if (!scripted) {
      hooks.ActivateAddons(world);
      hooks.InitWeather();
      hooks.InitMission();
    }
    status.Set(Text("STR_NETWORK_SEND"), 0, 0);
    // Comes after the save, the script or InitMission has filled the world, since these are the
    // objects to be announced to the clients.
    network.CreateAllObjects();
    if (!pad) network.SendPublicVariables();
    hooks.EndLoadingScreen();
    return false;
  }
  // Tested before the briefing step, so a server still in SSBriefing opens the mission once the
  // flag is set instead of starting the briefing again.
  if ((ss == SSBriefing || ss == SSPlaying) && flags.openMission) {
    flags.openMission = false;
    status.Clear();
    network.OnGameStart();
    OpenMission(display);
    return true;
  }
  if (ss == SSBriefing) {
    if (!pad) hooks.ProgressStart(Text("STR_LOAD_WORLD"), "%s", 250);
    hooks.StoreLastMission();
    // A failed deletion is reported, and the briefing goes on regardless.
    if (!hooks.DeleteWeaponsFile()) FailedAssertion(SessionSourceFile, SessionDeleteWeaponsLine, "DeleteWeaponsFile()");
    if (pad) {
      hooks.RunMissionInit();
      hooks.SetupMissionVoice();
      display.SetChild(new DisplayServerGetReady());
    } else {
      hooks.SetupMissionVoice();
      if (network.GetSaveType() == -1) {
        hooks.RunMissionInit();
        display.SetChild(new DisplayServerGetReady());
      } else {
        // A saved game goes on without a briefing.
        network.SetClientState(CSBriefingShown);
        network.SetServerState(SSPlaying);
        GStats.RecordStartTime();
        // The mission is opened by the next call, which finds SSPlaying and this flag.
        flags.openMission = true;
      }
    }
    hooks.DestroyChat();
    if (!pad) hooks.EndProgress();
    return true;
  }
  return false;
}

// True only when the pad form opened the mission choice; the other steps, opening the mission
// among them, return false.
bool RunMPSetupClientDriver(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status) {
  NetworkManager &network = Network();
  MPSessionHooks &hooks = GetMPSessionHooks();
  const bool pad = form == MPSetupForm::Pad;
  const int32_t ss = network.GetServerState();
  // States 0 to 2 come before role assignment. The other form then ends the set-up at once; the
  // pad form does so only at 0, and at 1 and 2 it offers the mission choice to a player who may
  // select or vote, or else shows a waiting text.
  if (pad) {
    if (ss == 0) {
      display.OnButtonClicked(DisplayMultiplayerSetup::IdcEnd);
    } else if (ss == 1 || ss == 2) {
      if (network.CanSelectMission() || network.CanVoteMission()) {
        display.SetChild(new DisplayXRemoteMissions());
        return true;
      }
      status.Set(Text("STR_DISP_CLIENT_TEXT"), 0, 0);
    } else if (ss >= SSAssigningRoles) {
      status.Clear();
    }
  } else if (ss >= 0 && ss <= 2) {
    display.OnButtonClicked(DisplayMultiplayerSetup::IdcEnd);
  }

  switch (network.GetClientState()) {
  case CSMissionAsked:
    if (pad && flags.launchWhenReady && ss == SSAssigningRoles) {
      // Only the game master moves on by himself, but the flag is cleared for everyone, so the
      // relaunch is tried once.
      if (network.IsGameMaster()) network.SetClientState(CSRoleAssigned);
      flags.launchWhenReady = false;
    }
    flags.briefingRead = false;
    break;
  case CSRoleAssigned: {
    if (ss < SSSendingMission) break;
    int32_t received = 0, total = 0;
    network.GetLastTransferInfo(received, total);
    const RString text = pad ? Text("STR_MP_TRANSFER_FILE")
                             : FormatIntegersChecked(Text("STR_NETWORK_RECEIVE_MISSION"),
                                                     {received / 1024, total / 1024});
    // The text shows whole units of 1024 bytes while the progress keeps the bytes: 5000 of 20000
    // reads as 4 and 19. The pad text carries no numbers.
    status.Set(text, received, total);
    break;
  }
  case CSMissionReceived: {
    if (pad) {
      if (ss >= SSLoadingGame && ss <= SSPlaying) status.Set(Text("STR_NETWORK_RECEIVE"), 0, 0);
      else status.Clear();
      break;
    }
    float fraction = 0;
    // A fraction that is not a number (a transfer of nothing) is none.
    if (network.GetLoadProgress(fraction) && std::isfinite(fraction))
      status.Set(Text("STR_NETWORK_RECEIVE"), int32_t(std::lround(double(fraction) * ReceiveScale)), ReceiveScale);
    else status.Set(Text("STR_DISP_CLIENT_TEXT"), 0, 0);
    break;
  }
  case CSGameLoaded:
  case CSBriefingShown:
  case CSBriefingRead: {
    // During the briefing the player first needs a camera object; until then each call only shows
    // the receiving text.
    if (!hooks.HasCameraObject() && ss == SSBriefing) {
      status.Set(Text("STR_NETWORK_RECEIVE"), 0, 0);
      break;
    }
    // The server's state decides what follows: SSBriefing opens the briefing, SSPlaying means
    // joining a running game without one, and in any other state the client goes back to
    // CSMissionAsked and drops its objects.
    if (!flags.briefingRead) {
      status.Clear();
      hooks.StoreLastMission();
      if (!hooks.DeleteWeaponsFile())
        FailedAssertion(SessionSourceFile, SessionDeleteWeaponsLine, "DeleteWeaponsFile()");
      hooks.RunMissionInit();
      if (!pad) hooks.SetupMissionVoice();
      if (ss == SSBriefing) {
        // The pad form sets up the voice here only for a briefing; a player who joins a running
        // game gets it below, just before the mission opens.
        if (pad) hooks.SetupMissionVoice();
        display.SetChild(new DisplayClientGetReady());
        hooks.DestroyChat();
      } else if (ss == SSPlaying) {
        network.SetClientState(CSBriefingRead);
        // Also lets the block below run within this same call.
        flags.briefingRead = true;
      } else {
        network.SetClientState(CSMissionAsked);
        network.DestroyObjects();
      }
    }
    // Repeats at each call until the camera object has arrived; only then are the clock and the
    // start time set and the mission opened.
    if (flags.briefingRead) {
      status.Set(Text("STR_NETWORK_RECEIVE"), 0, 0);
      if (hooks.HasCameraObject()) {
        network.SyncClock();
        GStats.RecordStartTime();
        hooks.SetCameraPreload();
        network.OnGameStart();
        if (pad) hooks.SetupMissionVoice();
        OpenMission(display);
        hooks.DestroyChat();
        flags.briefingRead = false;
        status.Clear();
      }
    }
    break;
  }
  default: break;
  }
  return false;
}

// ---- closed children ----

bool OnMPSetupHostChildClosed(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status,
                              int32_t idd, int32_t exitCode) {
  NetworkManager &network = Network();
  const bool pad = form == MPSetupForm::Pad;
  switch (idd) {
  case DisplayMission::IDD:
    network.DestroyObjects();
    if (pad && exitCode == ExitRelaunch) {
      // The same mission starts again once every player is back.
      network.SetServerState(SSAssigningRoles);
      GStats.OnMissionEnd();
      flags.Rearm();
      status.Clear();
      // Leaves the launch to RunMPSetupServerDriver, which waits in SSAssigningRoles until the
      // players holding roles are back.
      flags.launchWhenReady = true;
      return true;
    }
    // Exit code 106 marks the mission as aborted for the session, any other code as finished; the
    // host sees the debriefing in both cases.
    network.SetServerState(exitCode == ExitLeft ? SSMissionAborted : SSDebriefing);
    network.SetClientState(CSGameFinished);
    GStats.OnMissionEnd();
    display.SetChild(new DisplayDebriefing(false, false));
    return true;
  case DisplayDebriefing::IDD:
    network.SetServerState(SSAssigningRoles);
    // Goes with each return to SSAssigningRoles in this function, because the next launch has to
    // run the one-time steps again.
    flags.Rearm();
    if (pad) GStats.ClearMultiplayer();
    // The qualified call runs Display's own handling even where the display overrides it.
    display.Display::OnChildDestroyed(idd, exitCode);
    return true;
  case DisplayServerGetReady::IDD:
    if (exitCode == 1) {
      // The pad form's game flow moves the server on.
      if (pad) AdvanceSessionGameFlow();
      else network.SetServerState(SSPlaying);
      GStats.RecordStartTime();
      // Unlike the client, the host does not open the mission here; the server driver does it on
      // seeing this flag.
      flags.openMission = true;
      return true;
    }
    // Any other exit code cancels the start: the objects created while loading are removed and the
    // session returns to the roles.
    network.DestroyObjects();
    network.SetServerState(SSAssigningRoles);
    flags.Rearm();
    status.Clear();
    return true;
  case DisplayMultiplayerSetup::LaunchConfirmIDD:
    if (exitCode != 1) return true;
    // The launch needs a known player number and a role held by the host; otherwise a message asks
    // for players to be assigned and the state stays.
    if (network.GetPlayer() != 0 && MPSetupHoldsRole()) network.SetServerState(SSSendingMission);
    else display.CreateMsgBox(1, Text("STR_MSG_MP_ASSIGN_PLAYERS"), -1, false);
    return true;
  default: return false;
  }
}

bool OnMPSetupClientChildClosed(Display &display, MPSetupForm form, MPSessionFlags &flags, MPSessionStatus &status,
                                int32_t idd, int32_t exitCode) {
  NetworkManager &network = Network();
  const bool pad = form == MPSetupForm::Pad;
  switch (idd) {
  case 22:
    if (pad) return false;
    if (exitCode == 2) display.Exit(2);
    return true;
  case DisplayMission::IDD: {
    network.DestroyObjects();
    const int32_t ss = network.GetServerState();
    // A pad client debriefs only while the server is playing, debriefing or aborted. If the server
    // is already back at SSAssigningRoles, for instance after a relaunch, the debriefing is
    // skipped and the client state is left as it is.
    if (pad && (ss < SSPlaying || ss > SSMissionAborted)) return true;
    network.SetClientState(CSGameFinished);
    display.SetChild(new DisplayClientDebriefing());
    return true;
  }
  case DisplayDebriefing::IDD:
    // Only the game master's flags are made ready again, while each client returns to
    // CSMissionAsked with its statistics and objects cleared.
    if (network.IsGameMaster()) flags.Rearm();
    network.SetClientState(CSMissionAsked);
    GStats.ClearMultiplayer();
    network.DestroyObjects();
    return true;
  case DisplayClientGetReady::IDD:
    if (exitCode == 1) {
      if (pad) AdvanceSessionGameFlow();
      network.OnGameStart();
      network.SetClientState(CSBriefingRead);
      GStats.RecordStartTime();
      // The client opens the mission directly, so its driver's own opening step serves only
      // players who joined without a briefing.
      OpenMission(display);
      return true;
    }
    network.SetClientState(CSMissionAsked);
    network.DestroyObjects();
    status.Clear();
    return true;
  case DisplayMultiplayerSetup::LaunchConfirmIDD:
    if (exitCode == 1 && network.IsGameMaster()) {
      // The role is asked for again here, since the game master's rights may have changed while
      // the question was open; hiding the button then keeps the launch from being confirmed twice.
      network.SetClientState(CSRoleAssigned);
      if (IControl *ok = display.GetCtrl(DisplayMultiplayerSetup::IdcOK)) ok->ShowCtrl(false);
    }
    return true;
  default: return false;
  }
}

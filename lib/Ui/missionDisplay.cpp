// The mission display's run: its set-up and end, the frame that watches the
// end state and opens the end, fail and pause displays, what it does when
// they close, restart, retry and the reload of the mission, the exit
// scripts and the mouse events.
#include <algorithm>
#include <new>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/Ui/missionEndDisplays.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/Ui/pauseMenus.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// The client state of a running game.
constexpr int32_t MissionRunningClientState = 10;
// The load result after which the game cannot go on.
constexpr int MissionLoadFatal = 11;
// The speed of the black title layer while the camera waits for its object.
constexpr float MissionWaitBlackSpeed = 1000.0f;
// How long the pause display's preparation note shows.
constexpr int32_t PausePrepareNoteMs = 300;
// The end modes the mission display reads.
constexpr int EndContinue = 0, EndKilled = 1;
// Where the mission display reports a save without a kind and a restart or
// retry asked for in a network game.
constexpr const char *MissionDisplayFile = "lib/Ui/missionDisplay";
// These values go where a report expects a line number, so each one tells which check spoke: 1 the
// pause display's save without a slot, 2 Restart and 3 Retry in a network game.
constexpr int SaveKindCheckLine = 1, RestartModeLine = 2, RetryModeLine = 3;
constexpr const char *NotNetworkExpression = "GWorld->GetMode() != GModeNetware";

// False as well while there is no world, so a caller that goes on to use GWorld still has to test
// it.
bool IsNetworkGame() { return GWorld && GWorld->GetMode() == World::GModeNetware; }

// Null without a world and also when the world's interface is of another class; callers test the
// result each time.
InGameUI *MissionInGameUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

// The frame's performance counters, registered on first use.
PerfCounter &MissionCounter(const char *name) {
  // One static set serves all calls. It is built at the first call, which is when the counters
  // enter the list of timing counters.
  struct Counters {
    PerfCounter frame{"dspMs", "other", &GTimingCounters()};
    PerfCounter pending{"dmPre", "other", &GTimingCounters()};
    PerfCounter create{"crDME", "other", &GTimingCounters()};
    PerfCounter ready{"wcIsR", "other", &GTimingCounters()};
    PerfCounter end{"dmPrR", "other", &GTimingCounters()};
  };
  static Counters counters;
  if (name[3] == 'M') return counters.frame;
  if (name[2] == 'P') return counters.pending;
  if (name[0] == 'c') return counters.create;
  if (name[0] == 'w') return counters.ready;
  return counters.end;
}

// Whether the resource class of the name and its bases are ready.
bool ResourceClassReady(const RString &name) { return name.IsEmpty() || Pars().CheckReady(name.Data(), true); }

// No texture, no engine and no texture bank all count as ready, so a save slot without a picture
// cannot hold a waiting display back.
bool TextureReady(Texture *texture) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  return !texture || !bank || bank->PrepareTexture(texture, 1, 0, 100);
}

// The campaign lives of the mission: 0 none left, below 0 unlimited.
int32_t &CampaignLives() { return GStats._mission._lives; }

// Only a count above 0 goes down: 3 becomes 2, while 0 stays 0 and -1 stays unlimited.
void UseLife() {
  if (CampaignLives() > 0) --CampaignLives();
}

// The mission's "showHUD", true when missing.
bool MissionShowsHUD() {
  // Only a plain value is read as a switch; a class or an array of that name counts as missing and
  // leaves the HUD on.
  ParamEntryPtr entry = MissionConfig().FindEntry("showHUD");
  return !entry || entry->IsClass() || entry->IsArray() || entry->GetBool();
}

} // namespace

// ---- set-up and end ----

DisplayMission::DisplayMission(bool continueSaved, bool newStart)
    : _newStart(newStart), _exitSaved(continueSaved), _run(true) {
  SetIDD(IDD);
  LoadDisplayResource(Resource);
  // The resource may leave the id negative; the handlers of closed displays go by id, so the
  // class's own is put back.
  if (GetIDD() < 0) SetIDD(IDD);
  SetCursor("");
  Input &input = GInput();
  // Wheel and movement left over from before the mission would otherwise go out as mouse events in
  // the first frame.
  input.mouseWheel = 0;
  input.mouseMoveX = input.mouseMoveY = 0;
  if (newStart) ApplyGadgetSettings();
  InitHUD();
  if (!GWorld) return;
  GWorld->PrepareMissionRun(true);
  // With no object for the camera yet, the picture is covered in black. WatchEndState calls
  // BlackIn when the object is there and the preload is still pending.
  if (GWorld->IsCameraPreloadPending() && !GWorld->GetCameraLinkedObject())
    GWorld->SetCutEffect(0, CreateTitleEffect(TitBlackIn, RString(""), MissionWaitBlackSpeed).GetRef());
  // A new start drops the saves of an earlier run, so that a retry or load cannot bring it back.
  // The continue save is the one kind that stays.
  if (newStart)
    for (int kind = 0; kind < SaveKindCount; ++kind)
      if (kind != ContinueSaveKind) (void)GWorld->DeleteSaveGame(kind);
  // A value left set would make WatchEndState ignore running effects and scripts, and an end would
  // then close the mission at once.
  GWorld->_forceEnd = false;
  SetCinemaBorderFlag(true);
  LogDisplayStart("mission");
}

// Puts back the default chat and network indicator layouts that InitHUD replaced, and cleans up
// the world's mission.
DisplayMission::~DisplayMission() {
  if (!_run) return;
  LogDebugLine("</mission>");
  GChatList().Clear();
  LoadChatListLayout("RscChatListDefault");
  NetworkManager::GetInstance().SetIndicatorLayout("RscPendingInvitation");
  if (GWorld) GWorld->CleanUpMission();
  GJoysticks().ApplyEffect(0, 0, 0);
  GGamePad().ResetEffects();
}

// The mission becomes the child of the world's options display; when that is missing or of another
// class, nothing starts.
void StartMissionDisplay() {
  auto *main = GWorld ? dynamic_cast<Display *>(GWorld->GetOptions()) : nullptr;
  if (!main) return;
  Ref<DisplayMission> display = new (std::nothrow) DisplayMission(false, true);
  main->SetChild(display);
}

// Runs at construction and again around every load, retry and restart, so it must stand being
// called repeatedly: it sets state anew and does not add to it.
void DisplayMission::InitHUD() {
  if (InGameUI *ui = MissionInGameUI()) ui->SetMissionHUD(MissionShowsHUD());
  // The display a script created is the world's user dialog.
  if (GWorld) GWorld->DestroyUserDialog();
  GChatList().Clear();
  LoadChatListLayout("RscChatListMission");
  NetworkManager::GetInstance().SetIndicatorLayout("RscPendingInvitationInGame");
}

// ---- the frame ----

void DisplayMission::OnSimulate(EntityAI *vehicle) {
  // The stages below run in a fixed order, and each may end the frame by answering false: first a
  // display in preparation, then the end state, and mouse events last.
  if (IsTeamSwitchOpen()) return;
  PerfCounter &frame = MissionCounter("dspMs");
  ProfileScope scope(&frame, frame.IsEnabled());
  if (!SimulatePending()) return;
  if (!WatchEndState()) return;
  // A negative exit code means the display is not closing; WatchEndState may have changed that in
  // this very frame.
  if (GetExitCode() < 0) FireMouseEvents();
}

// Brings up a pause, end or fail display over several frames without blocking. While a kind is
// set, it waits for the resource and pictures and then builds the display; after that it waits for
// the built display's controls and shows it. True only when neither stage is active, so the end
// state is not watched meanwhile.
bool DisplayMission::SimulatePending() {
  if (_pendingKind != PendingNone) {
    PerfCounter &pending = MissionCounter("dmPre");
    ProfileScope scope(&pending, pending.IsEnabled());
    // Nothing is changed on this way out, so the same checks simply run again in the next frame.
    if (!ResourceClassReady(_pendingResource)) return false;
    for (const Ref<Texture> &picture : _savePictures)
      if (!TextureReady(picture)) return false;
    const SaveTimeRequests saves = RequestSaveTimes();
    if (_pendingKind == PendingPause) {
      _pendingDisplay = new DisplayInterrupt(saves);
    } else {
      PerfCounter &create = MissionCounter("crDME");
      ProfileScope createScope(&create, create.IsEnabled());
      if (_pendingKind == PendingFail) _pendingDisplay = new DisplayMissionFail(saves);
      else _pendingDisplay = new DisplayMissionEnd(saves);
    }
    (void)_pendingDisplay->AreAllReady();
    // Clearing the kind moves on to the second stage, which goes by _pendingDisplay. The picture
    // references were held for the wait alone and are released here.
    _pendingKind = PendingNone;
    _pendingResource = RString();
    for (Ref<Texture> &picture : _savePictures) picture = nullptr;
    return false;
  }
  if (_pendingDisplay) {
    PerfCounter &ready = MissionCounter("wcIsR");
    ProfileScope scope(&ready, ready.IsEnabled());
    if (_pendingDisplay->AreAllReady()) {
      LogDebugLine("<dialog>");
      // The local reference keeps the display alive while the member is emptied; the empty member
      // is what ends the waiting stage.
      Ref<Display> shown = _pendingDisplay;
      _pendingDisplay = nullptr;
      SetChild(shown);
      // Takes back the stop that OpenPause made outside network games, and removes its preparation
      // note.
      SetEnableSimulation(true);
      ClearTimedText();
    }
    return false;
  }
  return true;
}

// True lets the frame go on to the mouse events; false ends it because a display was queued, the
// mission is closing or the end is being held.
bool DisplayMission::WatchEndState() {
  if (!GWorld) return true;
  World &world = *GWorld;
  if (world.IsCameraPreloadPending() && world.GetCameraLinkedObject()) {
    world.PreloadAroundCamera(CameraPreloadLimit);
    world.BlackIn();
  }
  const int end = world._endMission;
  if (!IsNetworkGame()) {
    // Example: end mode 3 with _missionFailed set queues the fail display, while end mode 1 queues
    // the end display whether the flag is set or not. Without an object for the camera neither is
    // queued.
    if ((end == EndKilled || (end > EndContinue && world._missionFailed)) && world.GetCameraLinkedObject()) {
      if (world._enableEndDialog) {
        PerfCounter &counter = MissionCounter("dmPrR");
        ProfileScope scope(&counter, counter.IsEnabled());
        if (world._missionFailed && end != EndKilled) {
          _pendingKind = PendingFail;
          _pendingResource = DisplayMissionFail::Resource;
          // Cleared so that the fail display is queued once. If end mode 3 still stands after it
          // closes, the code below can run the exit scripts. A killed end has no such mark and
          // queues its display again as long as it stands.
          world._missionFailed = false;
        } else {
          _pendingKind = PendingEnd;
          _pendingResource = DisplayMissionEnd::Resource;
        }
        (void)Pars().CheckReady(_pendingResource.Data(), true);
        // Requested ahead of time; SimulatePending starts waiting for these pictures in the next
        // frame.
        RequestSavePictures();
      }
      // Reached also when the end dialog is disabled: nothing is queued then, but the pause key
      // and mouse events are still held back.
      return false;
    }
  } else {
    NetworkManager &network = NetworkManager::GetInstance();
    // In a network game the client state decides: any state other than running closes the mission,
    // whatever the end mode says.
    if (network.GetClientState() != MissionRunningClientState) {
      CloseAndExit(2);
      return false;
    }
    (void)GInput().GetActionToDo(UANetworkPlayers);
  }
  // A camera effect, title effect or player script still running delays the end, unless _forceEnd
  // is set.
  const bool effectsRun =
      !world._forceEnd && (world.GetCameraEffect() || world.GetTitleEffect() || world.GetPlayerScript());
  // Example: end mode 2 during a title effect keeps the mission going; once the effect is over,
  // the same value leads to the exit scripts.
  const bool goesOn =
      end == EndContinue || end == EndKilled || (!IsNetworkGame() && world._missionFailed) || effectsRun;
  if (goesOn) {
    // With the map open, the pause key only closes the map; it takes another press to open the
    // pause display.
    if (GInput().GetActionToDo(UAIngamePause)) {
      if (world.IsMapShown()) world.ShowMap(false);
      else OpenPause();
    }
    return true;
  }
  RunExitScripts();
  return false;
}

// Only queues the display; SimulatePending builds and shows it in later frames. BeginSaving is
// matched by EndSaving in OnPauseClosed.
void DisplayMission::OpenPause() {
  if (GEngine) GEngine->BeginSaving();
  _pendingKind = PendingPause;
  SetTimedText(LocalizeStringByName("STR_LOAD_WORLD"), PausePrepareNoteMs);
  // A network game keeps simulating behind the pause display; only outside one is simulation
  // stopped while the display is prepared.
  if (IsNetworkGame()) {
    _pendingResource = "RscDisplayMPInterrupt";
  } else {
    _pendingResource = "RscDisplayInterrupt";
    SetEnableSimulation(false);
  }
  RequestSavePictures();
  (void)Pars().CheckReady(_pendingResource.Data(), true);
}

// Without a save folder the pictures stay null, which TextureReady accepts, so the display still
// opens. The continue save gets no picture.
void DisplayMission::RequestSavePictures() {
  const RString folder = GetSaveDirectory();
  if (folder.IsEmpty()) return;
  for (int kind = 0; kind < SaveKindCount; ++kind)
    _savePictures[kind] = kind == ContinueSaveKind ? Ref<Texture>() : GlobLoadTexture((folder + GetSaveFileName(kind)).Data());
}

void DisplayMission::RunExitScripts() {
  // The scripts count ends from 0: end mode 2 passes 0, end mode 3 passes 1.
  const float argument = float(GWorld->_endMission - 2);
  LogWeaponPool("Before exit.zxs");
  const RString folder = GetMissionDirectory();
  if (!folder.IsEmpty()) {
    GameDataNamespace *ns = GWorld->GetMissionNamespace();
    const RString vmFile = folder + "exit.zxf";
    // The two script files are independent: a mission that has both gets both, this one added
    // first, with the same argument and namespace.
    if (QIFStreamB::FileExist(vmFile.Data()))
      GWorld->AddScriptVM(new ScriptVM(GlobalGameState(), vmFile.Data(), GameValue(argument), ns), true);
    const RString lineFile = folder + "exit.zxs";
    if (QIFStreamB::FileExist(lineFile.Data()))
      GWorld->AddScript(NewWorldLineScript(GlobalGameState(), "exit.zxs", GameValue(argument), ns, -1), true);
  }
  LogWeaponPool("After exit.zxs");
  // The mission closes in any case, also without a mission folder or exit script.
  CloseAndExit(2);
}

// Turns the press and release counts of each button into events in a plausible order. A quick
// click, one press and one release with the button now up, gives down and up.
void DisplayMission::FireMouseEvents() {
  Input &input = GInput();
  const Input::Modifiers keys = input.GetModifiers();
  for (int32_t button = 0; button < Input::MouseButtonCount; ++button) {
    const MouseButtonState &state = input.GetMouseButtonState(button);
    int32_t down = state.presses;
    const int32_t up = state.releases;
    // A button held across frames with no new press counts no pair: a
    // release of an earlier press is the only event it may give.
    const int32_t pairs = std::max(0, std::min(up, state.held ? down - 1 : down));
    // Presses and releases alternate, so at most one release can belong to an earlier press, and
    // it must come first. Example: a held button let go and pressed again has one of each and is
    // held; pairs is 0, and the events are up, then down.
    if (up > pairs) OnEvent(DEMouseButtonUp, float(button), 0.5f, 0.5f, keys.shift, keys.ctrl, keys.alt);
    for (int32_t i = 0; i < pairs; ++i, --down) {
      OnEvent(DEMouseButtonDown, float(button), 0.5f, 0.5f, keys.shift, keys.ctrl, keys.alt);
      OnEvent(DEMouseButtonUp, float(button), 0.5f, 0.5f, keys.shift, keys.ctrl, keys.alt);
    }
    // What is left after the pairs is the press still being held. Two presses and one release with
    // the button held give down, up, down.
    if (down > 0) OnEvent(DEMouseButtonDown, float(button), 0.5f, 0.5f, keys.shift, keys.ctrl, keys.alt);
  }
  // Exactly one of the two events goes out per call, so a handler for holding hears of every frame
  // without movement.
  if (input.mouseMoveX != 0 || input.mouseMoveY != 0) OnEvent(DEMouseMoving, input.mouseMoveX, input.mouseMoveY);
  else OnEvent(DEMouseHolding, 0.0f, 0.0f);
  if (input.mouseWheel != 0) {
    OnEvent(DEMouseZChanged, input.mouseWheel);
    // Taken back to zero once reported, or the same turn of the wheel would be sent again in the
    // next frame.
    input.mouseWheel = 0;
  }
}

// The first exit code wins: a later call still closes the user dialogs with its own code but does
// not replace the display's.
void DisplayMission::CloseAndExit(int32_t code) {
  if (GWorld) GWorld->CloseUserDialogs(code);
  if (GetExitCode() < 0) Exit(code);
}

// ---- closed children ----

int DisplayMission::LoadSave(int kind, bool quiet) {
  // No world answers 1, an ordinary failure, so callers take their error path and not the fatal
  // one.
  const int result = GWorld ? GWorld->LoadGameType(kind, quiet) : 1;
  // An ordinary failure records which file failed. The error box and the later question about
  // deleting the save work from these members, after this call is long over.
  if (result != 0 && result != MissionLoadFatal) {
    _loadErrorFolder = GetSaveDirectory();
    _loadErrorFile = GetSaveFileName(kind);
    _loadErrorPath = _loadErrorFolder + _loadErrorFile;
  }
  return result;
}

void DisplayMission::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // These handlers read the closing child, so they are called before the base class handles it,
  // and each calls the base itself.
  switch (idd) {
  case PauseIDD: OnPauseClosed(exitCode); return;
  case MissionOverIDD: OnMissionOverClosed(exitCode); return;
  case HintIDD:
  case HintExIDD: OnHintClosed(idd); return;
  default: break;
  }
  Display::OnChildDestroyed(idd, exitCode);
  // Code 1003 asks for the gear display again; it is built anew for the unit the camera is on, if
  // there is one.
  if (idd == GearIDD && exitCode == 1003) {
    AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    if (unit)
      if (Ref<DisplayGear> gear = CreateDisplayGear(unit, "RscDisplayGear")) GWorld->SetUserDialog(gear);
  } else if (idd == UserFileErrorIDD && exitCode == 1) {
    CreateQuestionBox(FormatLocalizedWithText("STR_XBOX_QUESTION_DELETE_SAVE", _loadErrorPath), DeleteSaveIDD);
  } else if (idd == DeleteSaveIDD && exitCode == 1) {
    // Last step of a chain: LoadSave records the path, the error box closed with 1 asks the
    // question, and 1 here deletes the file.
    if (!GetSaveDirectory().IsEmpty()) (void)DeleteDataFileIfExists(_loadErrorPath.Data());
  }
}

void DisplayMission::OnPauseClosed(int32_t exitCode) {
  const auto *pause = dynamic_cast<const DisplayInterrupt *>(GetChild());
  // Read before the base handler runs, as the child may be gone afterwards; -1 stands for no slot.
  const int32_t slot = pause ? pause->GetSaveSlot() : -1;
  // Holds this display until the handler ends, since closing children or exiting may drop the last
  // other reference.
  Ref<DisplayMission> self(this);
  switch (exitCode) {
  case 103:
    // The save is made while the pause display is still the child; the other cases hand the child
    // to the base first.
    if (CanSaveGame()) {
      if (slot == -1) FailedCheck(MissionDisplayFile, SaveKindCheckLine, "type != -1");
      else (void)GWorld->SaveGameType(slot);
    }
    Display::OnChildDestroyed(PauseIDD, exitCode);
    break;
  case 102:
    Display::OnChildDestroyed(PauseIDD, exitCode);
    if (!GWorld) break;
    // The user dialog and HUD are reset before the save is loaded, so the reset cannot undo what
    // the load brings.
    GWorld->DestroyUserDialog();
    ApplyGadgetSettings();
    InitHUD();
    switch (const int result = LoadSave(slot, true); result) {
    case 0:
      GWorld->PreloadAroundCameraDefault();
      GWorld->BlackIn();
      break;
    case MissionLoadFatal: CloseAndExit(2); break;
    default:
      // The mission stays open behind the message here, unlike a failed load from the mission over
      // display, which also closes the mission.
      SetMsgBox(new UserFileErrorMsg(this, UserFileInfo{_loadErrorFolder, _loadErrorFile, _loadErrorPath}, false));
      break;
    }
    break;
  case 104:
    Display::OnChildDestroyed(PauseIDD, exitCode);
    LeaveMission();
    break;
  case 105:
  case 117: {
    Display::OnChildDestroyed(PauseIDD, exitCode);
    NetworkManager &network = NetworkManager::GetInstance();
    // With a server, a player who is not game master leaves with code 5, while the game master
    // restarts the mission for the session. Outside a network game 105 retries and 117 restarts,
    // and a refusal, such as no lives left, leaves the mission.
    if (network.HasServer() && !network.IsGameMaster()) {
      CloseAndExit(5);
    } else if (network.IsGameMaster()) {
      (void)network.ProcessChatCommand("#restart");
    } else if (!IsNetworkGame()) {
      if (!(exitCode == 105 ? Retry() : Restart())) LeaveMission();
    }
    break;
  }
  default:
    Display::OnChildDestroyed(PauseIDD, exitCode);
    if (InGameUI *ui = MissionInGameUI()) ui->RestartPanelTimers();
    break;
  }
  // Ends what OpenPause began, whichever code closed the display; a case that returned early would
  // leave the engine in its saving state.
  if (GEngine) GEngine->EndSaving();
  GInput().ClearKeys();
  LogDebugLine("</dialog>");
}

void DisplayMission::OnMissionOverClosed(int32_t exitCode) {
  const auto *over = dynamic_cast<const MissionOverDisplay *>(GetChild());
  // Taken before the base handler, as with the pause slot.
  const int32_t kind = over ? over->GetChosenSaveKind() : -1;
  Ref<DisplayMission> self(this);
  Display::OnChildDestroyed(MissionOverIDD, exitCode);
  // The codes differ from the pause display's: 104 retries here but leaves the mission there, and
  // 105 loads a save here but retries there.
  switch (exitCode) {
  case 2: CloseAndExit(106); break;
  case 104:
    if (!Retry()) CloseAndExit(2);
    break;
  case 105:
    // With no save chosen nothing is loaded or closed; only the keys are cleared below.
    if (kind == -1 || !GWorld) break;
    ApplyGadgetSettings();
    InitHUD();
    switch (const int result = LoadSave(kind, false); result) {
    case 0:
      GWorld->PrepareMissionRun(true);
      GWorld->BlackIn();
      break;
    case MissionLoadFatal: CloseAndExit(2); break;
    default:
      SetMsgBox(new UserFileErrorMsg(this, UserFileInfo{_loadErrorFolder, _loadErrorFile, _loadErrorPath}, false));
      CloseAndExit(2);
      // The mission display ends here: its dialog line is not written.
      GInput().ClearKeys();
      return;
    }
    break;
  case 106:
    if (!Restart()) CloseAndExit(2);
    break;
  case 107:
    if (GWorld)
      if (Ref<DisplayTeamSwitch> teamSwitch =
              CreateDisplayTeamSwitch(this, GWorld->GetRealPlayer(), nullptr, false, false);
          !teamSwitch)
        SetChild(nullptr);
    break;
  default: break;
  }
  GInput().ClearKeys();
  LogDebugLine("</dialog>");
}

void DisplayMission::OnHintClosed(int32_t idd) {
  const ControlsContainer *child = GetChild();
  RString plain;
  const RefArray<INode> *structured = nullptr;
  if (const auto *ex = dynamic_cast<const DisplayHintCEx *>(child)) {
    plain = ex->GetTitle();
    // Points into the closing display's own list, so it must be used up before the base handler at
    // the end lets that display go.
    if (ex->GetTexts().Size() > 0) structured = &ex->GetTexts();
  } else if (child) {
    if (const ITextContainer *text = GetTextContainer(dynamic_cast<Control *>(child->GetCtrl(102)))) plain = text->GetText();
  }
  // A closed hint lives on as a hint of the in-game interface. A title with texts becomes one
  // structured text with the title first; either alone is shown by itself, and with neither no
  // hint is shown.
  if (InGameUI *ui = MissionInGameUI()) {
    if (!plain.IsEmpty() && structured) {
      Ref<INode> hint = CreateTextStructured(nullptr, RString());
      (void)CreateTextPlainLines(hint, plain);
      for (const Ref<INode> &node : *structured) hint->AddChild(node);
      ui->ShowHint(hint.GetRef(), true);
    } else if (!plain.IsEmpty()) {
      ui->ShowHint(plain, true);
    } else if (structured) {
      Ref<INode> hint = CreateTextStructured(nullptr, RString());
      for (const Ref<INode> &node : *structured) hint->AddChild(node);
      ui->ShowHint(hint.GetRef(), true);
    }
  }
  Display::OnChildDestroyed(idd, 0);
}

// ---- restart, retry and reload ----

bool DisplayMission::Restart() {
  // A network game is restarted through the server's command, so coming here in one is reported
  // and refused.
  if (IsNetworkGame()) {
    FailedAssertion(MissionDisplayFile, RestartModeLine, NotNetworkExpression);
    return false;
  }
  // Only 0 refuses, as a negative count means unlimited lives. The callers answer false by leaving
  // the mission.
  if (CampaignLives() == 0 || !GWorld) return false;
  GWorld->CloseUserDialogs(0);
  GWorld->PrepareMissionRun(false);
  // This also takes the life, so Restart must not call UseLife itself.
  ReloadMission();
  GWorld->PreloadAroundCameraDefault();
  ApplyGadgetSettings();
  InitHUD();
  return true;
}

bool DisplayMission::Retry() {
  if (IsNetworkGame()) {
    FailedAssertion(MissionDisplayFile, RetryModeLine, NotNetworkExpression);
    return false;
  }
  if (CampaignLives() == 0 || !GWorld) return false;
  GWorld->CloseUserDialogs(0);
  ApplyGadgetSettings();
  // Any result but 0, the fatal one included, falls back to starting the mission over.
  if (GWorld->LoadGameType(0, false) != 0) {
    ReloadMission();
    ApplyGadgetSettings();
  } else {
    // ReloadMission takes a life on the other branch; taking it here as well keeps the price of a
    // retry at one life either way.
    UseLife();
    GWorld->BlackIn();
  }
  InitHUD();
  GWorld->PrepareMissionRun(true);
  return true;
}

void DisplayMission::ReloadMission() {
  if (!GWorld) return;
  // When a mission script starts the mission, the whole set-up from the template is skipped,
  // including the deletion of saves.
  if (!StartMissionScript(World::GModeArcade)) {
    ArcadeTemplate &mission = GMissionTemplate();
    const RString world = MissionSession().GetWorldName();
    Progress progress(nullptr, false);
    Ref<ProgressDisplay> screen = GWorld->CreateLoadingDisplay(&progress, world, mission, World::GModeArcade);
    GWorld->SwitchLandscape(world);
    GStats.ClearMultiplayer();
    SetCampaignVariables();
    GWorld->ActivateAddons(mission.addOns, world);
    GWorld->InitWeather(mission.intel);
    (void)GWorld->InitMission(World::GModeArcade, mission);
    // The saves of the eight kinds go; the weapons file stays, as it is
    // applied below.
    for (int kind = 0; kind < SaveKindCount; ++kind) (void)GWorld->DeleteSaveGame(kind);
    progress.Finish();
  }
  // Placed before the early returns below, so the life is taken even without a save folder or
  // weapons file.
  UseLife();
  const RString folder = GetSaveDirectory();
  if (folder.IsEmpty()) return;
  const RString path = folder + "weapons.cfg";
  if (!QIFStreamB::FileExist(path.Data())) return;
  std::unique_ptr<WeaponsInfo> info;
  Ref<FixedItemsPool> pool;
  // A file that does not load changes nothing; info and pool are used only after a successful
  // load.
  if (!LoadWeaponsFile(path, info, pool)) return;
  ApplyWeaponsEntries(*info);
  // The weapon entries are applied in every case, but the pool is filled only when the campaign
  // uses one.
  if (WeaponPool::CampaignPoolEnabled()) WeaponPool::Fill(*pool);
}

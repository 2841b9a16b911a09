// The world's displays: the gates the frame step asks (does the world
// simulate, may the player's controls act, may the scene be preloaded and
// drawn), their creation on demand, the map's showing and hiding, the
// routing of keys and characters to them, the queue of user-file notices,
// and the title, cut and camera effect slots with the cinema border.
#include <cmath>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/chatSending.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"

namespace {
// The session states that let a network game simulate.
constexpr int32_t ServerStatePlaying = 7, ServerStateDebriefing = 8;
constexpr int32_t ClientStateBriefingRead = 10;
// The frame-duration history the engine restarts with when the main display
// goes.
constexpr uint32_t ClosedDisplayFrameDurationMs = 50;
// The re-sort of both distributions is due at once after this step back.
constexpr int32_t DistributionResortMs = 60000;

// Clears the member, then lets the display go: a display whose destructor
// asks the world finds the member already empty.
template <class T> void DestroyMember(Ref<T> &member) { Ref<T> gone = std::exchange(member, Ref<T>()); }

// Where the display interface reports what it no longer builds.
namespace DisplayUISource {
constexpr const char *File = "lib/ui/displayUI";
constexpr int ObsoleteLine = 1185;
} // namespace DisplayUISource

// Closing the map outside a network game first loads the scene around the
// camera for this long (s); in a network game the closing waits this long
// (ms) for an asynchronous preload of the same limit.
constexpr float MapClosePreloadLimit = 1.0f;
constexpr int32_t MapCloseDelayMs = 1000;

// The engine's frame timing starts again (the history of a closed display)
// with the performance counters.
void ResetFrameTiming(Engine *engine) {
  if (engine) engine->ResetFrameHistory(ClosedDisplayFrameDurationMs);
  GEventCounters().ResetStats();
  GTimingCounters().ResetStats();
}

// Offers an event to the displays in their order of priority; offer(display)
// answers whether the display took it. Each display is held while it is
// asked, since its handler may close it or others, and the user dialogs are
// walked by index with their count read again each time.
template <class Offer> bool RouteInput(World &world, const Offer &offer) {
  if (world.GetUserInputDisabled() > 0) return false;
  if (world._messageBox) {
    Ref<Display> box = world._messageBox;
    const bool taken = offer(*box);
    if (box->GetExitCode() >= 0 && world._messageBox == box) DestroyMember(world._messageBox);
    return taken;
  }
  for (Ref<Display> *member : {&world._voiceChat, &world._chatLine}) {
    Ref<Display> display = *member;
    if (display && offer(*display)) return true;
  }
  for (int i = 0; i < world._userDialogs.Size(); ++i) {
    Ref<Display> display = world._userDialogs[i].display;
    if (display && offer(*display)) return true;
  }
  if (!world.IsMainDisplayBlocking()) {
    Ref<Display> display = world._dialog;
    if (!display && world.MapCountsAsShown()) display = world._map;
    if (display && offer(*display)) return true;
  }
  Ref<Display> main = world._mainDisplay;
  return main && offer(*main);
}

bool SameFile(const World::UserFileError &error, const RString &folder, const RString &file) {
  return stricmp(error.folder.Data(), folder.Data()) == 0 && stricmp(error.file.Data(), file.Data()) == 0;
}
} // namespace

// ---- the gates ----

bool World::IsSimulationEnabled() const {
  if (GAppModeFlag) return true;
  if (_mode == 0) {
    const NetworkManager &network = NetworkManager::GetInstance();
    const int32_t server = network.GetServerState();
    return (server == ServerStatePlaying || server == ServerStateDebriefing) &&
           network.GetClientState() == ClientStateBriefingRead;
  }
  if (_loadingScreen || _messageBox || !_enableSimulation || !IsAppActive()) return false;
  if (_dialog && !_dialog->IsSimulationEnabled()) return false;
  for (int i = 0; i < _userDialogs.Size(); ++i) {
    const Display *display = _userDialogs[i].display;
    if (display && !display->IsSimulationEnabled()) return false;
  }
  return _mainDisplay && _mainDisplay->IsSimulationEnabled();
}

bool World::IsUserInputEnabled() const {
  if (!IsSimulationEnabled() || !_mainDisplay) return false;
  if (_showMap) {
    if (_map && !_map->InputEnabled()) return false;
  } else if (_notFreezeDisplay || _mapPreloadRequest) {
    return false;
  }
  return _mainDisplay->InputEnabled();
}

// ---- the displays ----

Display *World::GetUserDialog() const {
  return _userDialogs.Size() > 0 ? _userDialogs[_userDialogs.Size() - 1].display.GetRef() : nullptr;
}

bool World::SetUserDialog(Display *display) {
  if (GetUserDialog()) return false;
  _userDialogs.Add(UserDialogEntry{display, false});
  return true;
}

void World::DestroyUserDialog() {
  if (_userDialogs.Size() == 0) return;
  Ref<Display> gone = std::exchange(_userDialogs[_userDialogs.Size() - 1].display, Ref<Display>());
  _userDialogs.Delete(_userDialogs.Size() - 1);
}

void World::OpenGearDisplay(AIBrain *unit, EntityAI *vehicle) {
  if (Ref<DisplayGear> display = CreateDisplayGearOnContainer(unit, vehicle)) (void)SetUserDialog(display);
}

bool World::IsMainDisplayBlocking() const { return _mainDisplay && !_mainDisplay->IsSimulationEnabled(); }

bool World::IsMainDisplayHolding() const {
  return _mainDisplay && _mainDisplay->IsHolding() && !IsSimulationEnabled();
}

bool IsMainDisplayHolding() { return GWorld && GWorld->IsMainDisplayHolding(); }

Display *World::FindUserDialog(int32_t idd) const {
  for (int i = 0; i < _userDialogs.Size(); ++i) {
    Display *display = _userDialogs[i].display;
    if (display && display->GetIDD() == idd) return display;
  }
  return nullptr;
}

void World::DestroyMainDisplay(int) {
  if (!_mainDisplay) return;
  DestroyMember(_mainDisplay);
  ResetFrameTiming(_engine);
}

void World::CloseUserDialogs(int) {
  DestroyMember(_map);
  DestroyMember(_miniMap);
  DestroyMember(_miniMapSmall);
  _showGPS = _gpsToggled = false;
}

void World::DestroyChatLine(int) { DestroyMember(_chatLine); }

void World::DestroyVoiceChat(int) { DestroyMember(_voiceChat); }

void World::SetNotFreezeDisplay(ProgressDisplay *display) {
  const bool had = _notFreezeDisplay, has = display;
  if (has && !had) ++GOpenInteractiveDisplays;
  else if (had && !has) --GOpenInteractiveDisplays;
  // The new reference first: setting the same display again keeps it.
  Ref<ProgressDisplay> held(display);
  std::swap(_notFreezeDisplay, held);
}

void World::UpdateLoadingScreen(float progress) {
  if (!_loadingScreen) return;
  // Single precision on purpose: the share and its rounding are the
  // screen's own, halves to even.
  const float share = progress * float(LoadingScreenTotal);
  int32_t position = 0;
  if (share >= float(LoadingScreenTotal)) position = LoadingScreenTotal;
  else if (share > 0.0f) position = int32_t(std::nearbyintf(share));
  _loadingScreen->Update(GetAppTimeMs(), position, LoadingScreenTotal);
}

// ---- the preload and drawing gates ----

bool World::IsBackgroundPreloadEnabled() const {
  if (GAppModeFlag) return true;
  if (_noPreload) return false;
  if (_showMap && _map && !_map->IsSceneVisible()) return false;
  if (const Progress *progress = CurrentProgress(); progress && progress->IsVisible()) return false;
  for (int i = 0; i < _userDialogs.Size(); ++i) {
    const Display *display = _userDialogs[i].display;
    if (display && !display->IsSceneVisible()) return false;
  }
  return _mainDisplay && _mainDisplay->IsSceneVisible();
}

bool World::IsSceneDrawEnabled() const {
  if (GAppModeFlag) return true;
  if (_loadingScreen || !IsBackgroundPreloadEnabled()) return false;
  if (!MapCountsAsShown()) return !_notFreezeDisplay;
  return !_map || _map->IsSceneVisible();
}

// ---- creation on demand ----

void World::CreateDedicatedServerDisplay() {
  if (_mainDisplay) return;
  _mainDisplay = MakeDisplay("DisplayDedicatedServer");
  ResetFrameTiming(_engine);
}

void World::CreateMainDisplay() {
  if (_mainDisplay) return;
  _mainDisplay = MakeDisplay("DisplayMain");
  ResetFrameTiming(_engine);
}

void World::SetMainDisplay(Display *display) {
  // The new display is held first, so setting the same one keeps it.
  Ref<Display> held(display);
  Ref<Display> old = std::exchange(_mainDisplay, held);
}

void World::CreateMainDisplayFromResource() {
  FailedCheck(DisplayUISource::File, DisplayUISource::ObsoleteLine, "Obsolete");
}

void World::CreateChatLine() {
  if (!_chatLine) _chatLine = CreateDisplayChatLine();
}

void World::CreateVoiceChat() {
  if (!_voiceChat) _voiceChat = CreateDisplayVoiceChat();
}

void World::CreateMap() {
  if (_map) _map->Refresh();
  else _map = MakeDisplay("DisplayMainMap");
}

void World::CreateControllerRemovedMessage() {
  if (!_messageBox) _messageBox = MakeDisplay("ControllerRemovedMsgBox");
}

void World::CreateSaveErrorMessage() {
  if (!_messageBox) _messageBox = MakeDisplay("CreateSaveErrorMsg");
}

void CreateSaveErrorMessage() {
  if (GWorld) GWorld->CreateSaveErrorMessage();
}

void World::CreateNetworkDisconnectedMessage() {
  if (!_messageBox) _messageBox = MakeDisplay("NetworkDisconnectedMsgBox");
}

void World::CreateUserFileErrorMessage() {
  if (_messageBox || _userFileErrors.Size() == 0) return;
  const UserFileError &first = _userFileErrors[0];
  DisplayArguments arguments;
  arguments.folder = first.folder, arguments.file = first.file, arguments.message = first.message;
  arguments.flag = first.flag;
  _messageBox = MakeDisplay("UserFileErrorMsg", arguments);
}

void World::CreateMiniMaps() {
  DestroyMember(_miniMap);
  DestroyMember(_miniMapSmall);
  _miniMap = MakeDisplay("RscMiniMap");
  _miniMapSmall = MakeDisplay("RscMiniMapSmall");
  for (Display *map : {_miniMap.GetRef(), _miniMapSmall.GetRef()})
    if (IControl *control = map ? map->GetCtrl(101) : nullptr) control->MarkAsMiniMap();
}

void World::DestroyChat() {
  DestroyMember(_channelDisplay);
  _lastChannelChange = Glob().uiTime;
}

// ---- the map ----

bool World::IsSinglePlayer() const { return NetworkManager::GetInstance().GetClientState() == 0; }

bool World::ShowMap(bool show) {
  const bool shown = MapCountsAsShown();
  if (shown == show) return shown;
  NetworkManager &network = NetworkManager::GetInstance();
  if (show) {
    network.SetChatListResources("RscChatListMap", "RscPendingInvitation");
    _mapCloseDeadline = 0;
    _showMap = true;
    SetNotFreezeDisplay(nullptr);
    LogDebugLine("<map>");
    return shown;
  }
  if (_map) _map->OnMapHidden();
  if (_inGameUI) _inGameUI->ShowFadingElementsAgain(Glob().uiTime);
  network.SetChatListResources("RscChatListMission", "RscPendingInvitationInGame");
  if (_mode != 0) {
    if (_map && GLandscape) {
      PreloadAroundCamera(MapClosePreloadLimit);
      ResetFrameTiming(_engine);
    }
    _mapCloseDeadline = 0;
    _showMap = false;
    SetNotFreezeDisplay(nullptr);
    _lastSimulationEnabled = false;
  } else {
    const int32_t now = GetAppTimeMs();
    _mapCloseDeadline = now + MapCloseDelayMs;
    Ref<ProgressDisplay> waiting(new ProgressDisplay(RString(ProgressDisplayResource), RString()));
    SetNotFreezeDisplay(waiting);
    Ref<PreloadAsyncState> request(new PreloadAsyncState);
    request->deadline = now + MapCloseDelayMs;
    request->flag = 0;
    request->timeLimit = MapClosePreloadLimit;
    _mapPreloadRequest = request;
  }
  LogDebugLine("</map>");
  return shown;
}

// ---- keyboard and text input ----

bool World::OnKeyDown(int32_t key) {
  return RouteInput(*this, [key](Display &display) { return display.DoKeyDown(key); });
}

bool World::OnKeyUp(int32_t key) {
  return RouteInput(*this, [key](Display &display) { return display.DoKeyUp(key); });
}

bool World::OnChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  return RouteInput(*this, [=](Display &display) { return display.DoChar(character, repeat, flags); });
}

bool World::OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  return RouteInput(*this, [=](Display &display) { return display.DoIMEChar(character, repeat, flags); });
}

bool World::OnIMEComposition(uint32_t character, uint32_t, uint32_t flags) {
  return RouteInput(*this, [=](Display &display) { return display.DoIMEComposition(character, flags); });
}

// ---- user-file notices ----

void World::AddUserFileError(const RString &folder, const RString &file, const RString &message,
                             bool skipRemembered, uint8_t flag) {
  RString text = message;
  for (int i = 0; i < _shownUserFileErrors.Size(); ++i) {
    if (!SameFile(_shownUserFileErrors[i], folder, file)) continue;
    if (skipRemembered) return;
    text = _shownUserFileErrors[i].message;
    break;
  }
  if (text.IsEmpty()) text = folder + file;
  for (int i = 0; i < _userFileErrors.Size(); ++i)
    if (SameFile(_userFileErrors[i], folder, file)) return;
  UserFileError error;
  error.folder = folder, error.file = file, error.message = text, error.flag = flag;
  _userFileErrors.Add(error);
}

void AddUserFileError(const RString &folder, const RString &file, const RString &message, bool skipRemembered,
                      uint8_t flag) {
  if (GWorld) GWorld->AddUserFileError(folder, file, message, skipRemembered, flag);
}

void World::DropUserFileError(bool remember) {
  // A box closed twice, or a queue a reset emptied, finds nothing to drop.
  if (_userFileErrors.Size() == 0) return;
  if (remember) _shownUserFileErrors.Add(_userFileErrors[0]);
  _userFileErrors.Delete(0);
}

// ---- the effects ----

void World::SetTitleEffect(TitleEffect *effect) { _titleEffect = effect; }

void World::SetCameraEffect(CameraEffect *effect) {
  _cameraEffect = effect;
  _nearImportanceDistributionTime = _farImportanceDistributionTime = Glob().time - DistributionResortMs;
  _playerSuspended = effect != nullptr;
}

void World::SetCutEffect(int32_t layer, TitleEffect *effect) {
  if (layer < 0) return;
  if (layer >= CutLayerLimit) {
    LogReportLine("Cut effect layer %d refused (layers go up to %d)", layer, CutLayerLimit - 1);
    return;
  }
  if (_cutEffects.Size() <= layer) _cutEffects.Resize(layer + 1);
  _cutEffects[layer] = effect;
}

void World::BlackIn() {
  Ref<TitleEffect> effect = CreateTitleEffect(TitBlackIn, RString(""), -1);
  SetCutEffect(0, effect);
}

void World::ClearCutEffects() {
  _cutEffects.Clear();
}

void World::TitleFadeOut(float seconds) {
  if (_titleEffect) _titleEffect->FadeOut(seconds);
}

void World::CutFadeOut(int32_t layer, float seconds) {
  if (layer < 0 || layer >= _cutEffects.Size()) return;
  if (TitleEffect *effect = _cutEffects[layer]) effect->FadeOut(seconds);
}

void World::DrawCinemaBorder(float alpha) {
  if (_cinemaBorder) _cinemaBorder->OnDraw(nullptr, alpha);
}

Display *World::FindMissionDisplay() const {
  AbstractOptionsUI *display = _options.GetRef();
  while (display && display->GetIDD() != MissionDisplayIDD) {
    auto *container = dynamic_cast<ControlsContainer *>(display);
    display = container ? dynamic_cast<AbstractOptionsUI *>(container->GetChild()) : nullptr;
  }
  return dynamic_cast<Display *>(display);
}

// The world's displays and the two gates the frame step asks (does the world
// simulate, may the player's controls act), and the title, cut and camera
// effect slots with the cinema border.
#include <cmath>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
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
  if (_engine) _engine->ResetFrameHistory(ClosedDisplayFrameDurationMs);
  GEventCounters().ResetStats();
  GTimingCounters().ResetStats();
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

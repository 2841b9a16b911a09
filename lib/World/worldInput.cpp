// The player's input and the displays in the frame: the delivery of held keys
// and controller buttons with repeat, the chat and voice keys of a network
// session, the steps of the open displays, the map and view keys, and the
// camera type's move toward the one wanted.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

bool GCameraViewLocked = false;

namespace {
// The client states from which the chat and voice keys work, and the range
// in which a player keeps every channel.
constexpr int32_t InputClientConnected = 2;
constexpr int32_t InputClientMissionReceived = 7, InputClientDebriefingRead = 12;

// Clears the member before the display goes, so that a display that asks the
// world as it goes finds it gone.
void InputDestroy(Ref<Display> &member) { Ref<Display> gone = std::exchange(member, Ref<Display>()); }

// Steps the display held, since its step may close it.
void InputStep(const Ref<Display> &member, EntityAI *vehicle) {
  if (Ref<Display> display = member) display->OnSimulate(vehicle);
}

// Steps a chat display as the root of its chain: once it ends, it asks the
// world to delete it (OnRootClosed).
void InputStepHUD(const Ref<Display> &member) {
  if (Ref<Display> display = member) display->SimulateHUD(nullptr);
}
} // namespace

// ---- the displays' stage ----

bool World::LeadsGroup(const AIBrain *brain) {
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group && brain->IsGroupLeader() && group->NUnits() > 1;
}

void World::OnChatChannelChanged() {
  if (Ref<Display> channel = _channelDisplay) channel->ResetHUD();
  if (Ref<Display> voice = _voiceChat) voice->ResetHUD();
  DestroyChat();
}

void World::SimulateChatDisplays() {
  NetworkManager &network = NetworkManager::GetInstance();
  Input &input = GInput();
  const int32_t state = network.GetClientState();
  if (state < InputClientConnected) {
    InputDestroy(_channelDisplay);
    InputDestroy(_chatLine);
    InputDestroy(_voiceChat);
    GVoiceToggleOn = false;
    return;
  }
  // Outside a running mission, or without a living player, only the group
  // channel (and the global one for the host or an administrator) stays.
  const bool running = state >= InputClientMissionReceived && state < InputClientDebriefingRead;
  const int32_t channel = GetChatChannel();
  const bool globalKept = channel == CCGlobal && (network.HasServer() || network.IsGameMaster());
  if ((IsRealPlayerDead() || !running) && channel != CCGroup && !globalKept) {
    SetChatChannel(CCGroup);
    OnChatChannelChanged();
  }
  if (input.GetActionToDo(UAPrevChannel)) {
    PrevChatChannel();
    OnChatChannelChanged();
  }
  if (input.GetActionToDo(UANextChannel)) {
    NextChatChannel();
    OnChatChannelChanged();
  }
  if (input.GetActionToDo(UAChat)) CreateChatLine();
  // The voice-chat display takes the "VoiceOverNet" press that switches
  // voice off: the world asks for the key only while it can switch on.
  if ((!_voiceChat || !GVoiceToggleOn) && input.GetActionToDo(UAVoiceOverNet)) {
    if (!_voiceChat) {
      CreateVoiceChat();
      network.StartVoiceCapture();
    }
    GVoiceToggleOn = true;
  } else if (!_voiceChat && !GVoiceToggleOn) {
    struct PushToTalk {
      int32_t action, channel;
    };
    const PushToTalk keys[] = {{UAPushToTalk, -1},          {UAPushToTalkAll, CCGlobal},  {UAPushToTalkSide, CCSide},
                               {UAPushToTalkCommand, CCCommand}, {UAPushToTalkGroup, CCGroup}, {UAPushToTalkVehicle, CCVehicle},
                               {UAPushToTalkDirect, CCDirect}};
    for (const PushToTalk &k : keys) {
      if (!input.IsActionHeld(k.action)) continue;
      SaveChatChannel();
      if (k.channel >= 0) {
        SetChatChannel(k.channel);
        OnChatChannelChanged();
      }
      CreateVoiceChat();
      network.StartVoiceCapture();
      break;
    }
  }
  // The radio-channel display: while the chat line or the voice-chat
  // display is open, and for a while after the last channel change.
  const bool noticeDue = int64_t(Glob().uiTime) - int64_t(_lastChannelChange) < ChannelNoticeMs;
  if (_chatLine || _voiceChat || noticeDue) {
    if (!_channelDisplay) _channelDisplay = CreateDisplayChannel();
  } else {
    InputDestroy(_channelDisplay);
  }
}

void World::SimulateDisplays(float) {
  // 1. The map wait.
  SimulateMapWait();
  // 2. Behind a loading screen nothing takes keys or steps.
  if (_loadingScreen) return;
  PROFILE_SCOPE(wDisp, "other");

  Input &input = GInput();
  const int32_t now = GetAppTimeMs();

  // 3.1 Keys.
  for (int32_t key = 0; key < Input::KeyCount; ++key) {
    const bool down = input.GetKeyState(key) > 0;
    const int event = input.StepDelivery(key, down, input.IsKeyRepeating(key), now);
    if (event > 0) {
      if (OnKeyDown(key)) input.MarkKeyUsed(key);
    } else if (event < 0) {
      OnKeyUp(key);
    }
  }

  // 3.2 Controller buttons.
  if (input.padButtonsEnabled) {
    bool down[Input::PadInputCount] = {};
    int combinationsDown = 0;
    for (int32_t i = 0; i < Input::PadInputCount; ++i) {
      if (Input::IsPadButtonExcluded(i)) continue;
      down[i] = input.StepPadButton(i);
      if (down[i] && input.padCombinationButton[i]) ++combinationsDown;
    }
    for (int32_t i = 0; i < Input::PadInputCount; ++i) {
      if (Input::IsPadButtonExcluded(i)) continue;
      // A combination is being pressed: its buttons count as up alone.
      const bool held = down[i] && !(combinationsDown >= 2 && input.padCombinationButton[i]);
      const int32_t code = InputPadBase + i;
      const int event = input.StepDelivery(Input::KeyCount + i, held, true, now);
      if (event > 0) {
        if (OnKeyDown(code)) input.MarkKeyUsed(code);
      } else if (event < 0) {
        OnKeyUp(code);
      }
    }
  }

  // 3.3 Chat and voice; 3.4 the radio-channel display.
  SimulateChatDisplays();

  // 3.5 The display steps in their order of precedence.
  if (_messageBox) {
    Ref<Display> box = _messageBox;
    box->OnSimulate(nullptr);
    if (box->GetExitCode() >= 0 && _messageBox == box) InputDestroy(_messageBox);
    return;
  }
  InputStepHUD(_voiceChat);
  InputStepHUD(_chatLine);
  for (int i = _userDialogs.Size() - 1; i >= 0; --i) {
    if (!_userDialogs[i].display) continue;
    // A dialog its step ended is asked to close (the gear displays delete
    // themselves from the world there); it is held until the call returns.
    Ref<Display> dialog = _userDialogs[i].display;
    dialog->OnSimulate(nullptr);
    if (dialog->GetExitCode() >= 0) dialog->OnRootClosed(dialog->GetExitCode());
    return;
  }
  if (!_inputBlockingDisplay) {
    Ref<Object> camera = _cameraOn;
    auto *vehicle = dynamic_cast<EntityAI *>(camera.GetRef());
    if (_dialog && camera) InputStep(_dialog, vehicle);
    else if (_showMap && _map) InputStep(_map, vehicle);
  }
  InputStep(_mainDisplay, nullptr);
}

// ---- the player's input stage ----

void World::ProcessUserInput(float deltaT) {
  Input &input = GInput();
  // The links of the frame: the step may delete what they point to.
  const Ref<Object> cameraObject = _cameraOn;
  auto *vehicle = dynamic_cast<EntityAI *>(cameraObject.GetRef());
  AIBrain *brain = GetControllingBrain(cameraObject.GetRef());
  const Ref<Object> personObject = brain ? brain->GetPerson() : nullptr;
  Person *person = CastToPerson(personObject.GetRef());

  // 1. Remote control.
  Object *player = GetPlayerOn();
  const bool remote = brain && player && brain->GetRemoteControlled() == player;

  auto optics = [&](int type) { return vehicle && vehicle->IsOpticsView(person, type); };
  auto plainType = [&] { return _cameraExternal ? CamExternal : CamInternal; };

  // 2. The keys.
  if (!_cameraEffect && IsUserInputEnabled()) {
    // 2.1 The map keys.
    if (!(_showMap && _map && !_map->InputEnabled())) {
      if (MapCountsAsShown()) {
        if (input.GetActionToDo(UAHideMap)) ShowMap(false);
      } else if (input.GetActionToDo(UAShowMap)) {
        if (Ref<Display> map = _map) map->OnMapShown();
        ShowMap(true);
      }
    }
    const bool mapOpen = _showMap;

    // 2.2 "PersonView".
    if (!remote && input.GetActionToDo(UAPersonView)) {
      if (!_cameraExternal) {
        if (_camTypeMain != CamInternal || mapOpen) {
          _camTypeMain = CamInternal;
        } else {
          _cameraExternal = true;
          if (!GCameraViewLocked && vehicle) vehicle->OnPlayerViewSwitched();
          _camTypeMain = CamExternal;
        }
      } else if ((_camTypeMain != CamExternal && _camTypeMain != CamGroup) || mapOpen) {
        _camTypeMain = CamExternal;
      } else {
        _cameraExternal = false;
        if (_camTypeMain == CamExternal && vehicle) vehicle->OnPlayerViewSwitched();
        _camTypeMain = CamInternal;
      }
      ShowMap(false);
    }

    // 2.3 "Optics", while the map is hidden or on its way out.
    if (!remote && !MapCountsAsShown() && input.GetActionToDo(UAOptics)) {
      const int type = _camTypeMain;
      if (_showMap || ((type == CamInternal || type == CamExternal) && !optics(type))) {
        _camTypeMain = CamGunner;
        if (brain && !brain->IsInVehicle() && person && !person->GetOpticsModel(person))
          person->SwitchCameraType(CamGunner);
      } else if (type == CamInternal) {
        if (!optics(CamExternal)) _camTypeMain = CamExternal, _cameraExternal = true;
      } else if (type == CamExternal) {
        if (!optics(CamInternal)) _camTypeMain = CamInternal, _cameraExternal = false;
      } else if (type == CamGunner) {
        if (_cameraExternal) {
          if (optics(CamExternal) && !optics(CamInternal)) _camTypeMain = CamInternal, _cameraExternal = false;
          else _camTypeMain = CamExternal;
        } else if (optics(CamInternal) && !optics(CamExternal)) {
          _camTypeMain = CamExternal, _cameraExternal = true;
        } else {
          _camTypeMain = CamInternal;
        }
      }
    }

    // 2.4 "TacticalView".
    if (input.GetActionToDo(UATacticalView)) {
      if (_camTypeMain != CamGroup || mapOpen) {
        if (LeadsGroup(brain)) {
          _camTypeMain = CamGroup;
          if (_inGameUI) _inGameUI->SetCommandingView(true);
        }
      } else {
        _camTypeMain = plainType();
      }
      ShowMap(false);
    }
  }

  // 3. A camera effect has no map.
  if (_cameraEffect) ShowMap(false);

  // 4. Without the external view in this difficulty, the view stays inside.
  if (!Glob().config.IsEnabled(DT3rdPersonView)) {
    _cameraExternal = false;
    if (_camTypeMain == CamExternal) _camTypeMain = CamInternal;
  }

  // 6. Without a controlling brain the view is the plain one.
  if (!brain || !vehicle) {
    _camTypeMain = plainType();
    SetCameraType(_camTypeMain);
    return;
  }

  // 5.1 The group view needs a group to command.
  if (_camTypeMain == CamGroup && !LeadsGroup(brain)) _camTypeMain = plainType();

  // 5.3 The type wanted this frame.
  int wanted = _camTypeMain;
  const bool opticsState = vehicle->GetOpticsModel(person) || vehicle->IsInOptics(person);
  const bool opticsTest = !_cameraEffect && !vehicle->IsCameraFixed(person) && optics(_camTypeMain);
  if ((wanted == CamInternal || wanted == CamExternal) && opticsState && opticsTest) wanted = CamGunner;
  else if (wanted == CamGunner && !opticsState) wanted = plainType();
  const bool commanding = _inGameUI && _inGameUI->IsCommandingView() && LeadsGroup(brain);
  if (commanding) {
    if (wanted == CamExternal) wanted = CamGroup;
  } else if (wanted == CamGroup) {
    wanted = CamExternal;
  }

  // 5.4 The person hears whether the view leaves the optics.
  if (person) person->SetLeavingOptics(_camTypeNew == CamGunner && (wanted == CamInternal || wanted == CamExternal));

  // 5.5 The transition.
  StepCameraTransition(wanted, vehicle, person, deltaT);
}

void World::StepCameraTransition(int wanted, EntityAI *vehicle, Person *person, float deltaT) {
  auto instant = [this](int type) {
    _camTypeOld = _camTypeNew = type;
    _camTypeTransition = _camTypeFade = 1.0f;
  };
  // A speed that is not positive (or not a number) would leave the view
  // half-way for ever: such a change is made at once.
  auto usable = [vehicle](int from, int to) { return vehicle->GetCameraTransitionSpeed(from, to) > 0; };

  if (wanted != _camTypeNew && wanted == _camTypeOld) {
    // Back toward the type the change came from.
    const int from = _camTypeNew;
    if (!usable(from, wanted)) {
      instant(wanted);
    } else if (vehicle->CanBlendCameraTypes(from, wanted)) {
      std::swap(_camTypeOld, _camTypeNew);
      _camTypeTransition = 1.0f - _camTypeTransition;
    } else if (vehicle->CanFadeCameraTypes(from, wanted)) {
      std::swap(_camTypeOld, _camTypeNew);
      _camTypeFade = 1.0f - _camTypeFade;
      _camTypeTransition = _camTypeFade >= 0.5f ? 1.0f : 0.0f;
    } else {
      instant(wanted);
    }
  } else if (wanted != _camTypeNew) {
    // A new type: the change starts here and grows from the next frame.
    if (vehicle->CanBlendCameraTypes(_camTypeOld, wanted) && usable(_camTypeOld, wanted)) {
      _camTypeNew = wanted;
      _camTypeTransition = 0;
    } else if (vehicle->CanFadeCameraTypes(_camTypeNew, wanted) && usable(_camTypeNew, wanted)) {
      _camTypeOld = _camTypeNew;
      _camTypeNew = wanted;
      _camTypeFade = _camTypeTransition = 0;
    } else {
      instant(wanted);
    }
  } else if (_camTypeOld != _camTypeNew) {
    // A change in progress. Both grow to 1 at most: an overshoot would turn
    // the blend weights and the fade's cover negative.
    const int from = _camTypeOld, to = _camTypeNew;
    const float speed = vehicle->GetCameraTransitionSpeed(from, to);
    if (!(speed > 0)) {
      instant(wanted);
    } else if (vehicle->CanBlendCameraTypes(from, to)) {
      _camTypeTransition = std::min(_camTypeTransition + speed * deltaT, 1.0f);
      _camTypeFade = 1.0f;
      vehicle->OnCameraTransition(from, to, _camTypeTransition);
      if (_camTypeTransition >= 1.0f) _camTypeOld = _camTypeNew;
      else vehicle->PrepareCameraType(person, to);
    } else if (vehicle->CanFadeCameraTypes(from, to)) {
      _camTypeFade = std::min(_camTypeFade + speed * deltaT, 1.0f);
      if (_camTypeFade >= 0.5f) _camTypeTransition = 1.0f;
      if (_camTypeFade >= 1.0f) _camTypeOld = _camTypeNew;
      else if (_camTypeFade < 0.5f) vehicle->PrepareCameraType(person, to);
    } else {
      instant(wanted);
    }
  }
}

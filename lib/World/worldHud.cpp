// The world's head-up display: the loading screen a script starts, the
// warning box, the user dialogs by priority, the items the player shows by
// holding or toggling a key (compass, watch, GPS), the per-frame step of the
// items, title effects and the in-game interface, the drawing of everything
// over the 3D scene, and the multiplayer respawn countdown messages.
#include <cmath>
#include <cstdio>

#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The aperture the HUD is drawn with outside the scene's own, and the one
// the frame ends with.
constexpr float HUDAperture = 3.0f, EndAperture = 1.0f;
// The drawing section's colour in the frame hooks.
constexpr uint32_t HUDSectionColor = 0xFFFFFF00;
constexpr uint32_t OpaqueBlack = 0xFF000000;
// The budget category whose reserve the HUD gives back to the pool.
constexpr int HUDBudgetCategory = 7;
// The intro game mode, in which the in-game interface is not stepped.
constexpr int IntroMode = 2;
// The map control of a mini map.
constexpr int32_t MiniMapControlIDC = 101;

// ---- respawn messages ----

// The layout of one respawn message, read once per run from
// CfgInGameUI >> "MPTable" >> "RespawnMessage".
struct RespawnLayout {
  bool loaded = false;
  float y = 0, size = 0;
  Ref<Font> font;
  PackedColor color{0};
  float xBg = 0, yBg = 0, wBg = 0, hBg = 0;
  PackedColor colorBg{0};
};

// The player's and the vehicle's message, each with its own copy.
RespawnLayout GRespawnLayouts[2];

float FloatOf(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  return entry ? entry->GetFloat() : 0.0f;
}

PackedColor ColorOf(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  PackedColor color{0};
  if (entry && entry->IsArray()) TryGetPackedColor(color, *entry);
  return color;
}

ParamEntryPtr ClassIn(const ParamEntryPtr &parent, const char *name) {
  ParamEntryPtr entry = parent ? parent->FindEntry(name) : ParamEntryPtr();
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

void LoadRespawnLayout(RespawnLayout &layout, Engine &engine) {
  layout.loaded = true;
  ParamEntryPtr ui = Pars().FindEntry("CfgInGameUI");
  if (!ui || !ui->IsClass()) return;
  ParamEntryPtr cls = ClassIn(ClassIn(ui, "MPTable"), "RespawnMessage");
  if (!cls) return;
  layout.y = FloatOf(cls, "y");
  layout.size = FloatOf(cls, "size");
  if (ParamEntryPtr font = cls->FindEntry("font")) {
    const FontID id = GetFontID(font->GetValue().Data());
    layout.font = engine.LoadFont(id.name, id.languageId);
  }
  layout.color = ColorOf(cls, "color");
  layout.xBg = FloatOf(cls, "xBg");
  layout.yBg = FloatOf(cls, "yBg");
  layout.wBg = FloatOf(cls, "wBg");
  layout.hBg = FloatOf(cls, "hBg");
  layout.colorBg = ColorOf(cls, "colorBg");
}

// A respawn message counting down the remaining seconds.
void DrawRespawnMessage(Engine &engine, RespawnLayout &layout, const char *textId, float remaining) {
  // Halves to the even number: 0.5 shows nothing, 1.5 and 2.5 show 2.
  const float rounded = std::nearbyintf(remaining);
  if (!(rounded > 0)) return;
  if (!layout.loaded) LoadRespawnLayout(layout, engine);

  const float w = float(engine.Width2D()), h = float(engine.Height2D());
  const Rect2D background{std::nearbyintf(layout.xBg * w), std::nearbyintf(layout.yBg * h),
                          std::nearbyintf(layout.wBg * w), std::nearbyintf(layout.hBg * h)};
  const Rect2D area{float(engine.Left2D()), float(engine.Top2D()), w, h};
  engine.FillRectPixels(MipInfo{}, layout.colorBg, background, area);

  const RString format = LocalizeStringByName(textId);
  char text[512];
  if (IsOneFloatFormat(format.Data())) std::snprintf(text, sizeof text, format.Data(), double(remaining));
  else std::snprintf(text, sizeof text, "%s", format.Data());

  TextDrawAttr attr;
  attr.size = layout.size;
  attr.font = layout.font.GetRef();
  const float x = 0.5f - engine.GetTextWidth(attr, text) / 2;
  attr.color = PackedColor(OpaqueBlack);
  engine.DrawText(x + 0.075f * layout.size, layout.y + 0.1f * layout.size, attr, text);
  attr.color = layout.color;
  engine.DrawText(x, layout.y, attr, text);
}

// "respawnDialog" of the mission's description: true when missing.
bool RespawnDialogEnabled() {
  ParamEntryPtr entry = MissionConfig().FindEntry("respawnDialog");
  return !entry || entry->GetFloat() != 0;
}

const Camera *SceneCamera() { return GScene ? GScene->GetCamera() : nullptr; }

Person *PersonOf(const AIBrain *brain) { return brain ? CastToPerson(brain->GetPerson()) : nullptr; }

// The vehicle the brain rides in when it provides the items: the brain's
// unit-state query must be false.
const EntityAI *ProvidingVehicle(const AIBrain *brain) {
  const EntityAI *vehicle = CastToEntityAI(brain->GetInVehicle());
  return vehicle && !brain->UnitStateQuery() ? vehicle : nullptr;
}

bool Carries(const AIBrain *brain, int kind) {
  const Person *person = PersonOf(brain);
  return person && person->HasItemOfKind(kind);
}

// The flags of the crew position the brain holds in the vehicle: driver,
// gunner or commander; none for cargo or a type without positions.
int32_t CrewPositionFlags(const EntityAI &vehicle, const AIBrain *brain) {
  const auto *type = dynamic_cast<const TransportType *>(vehicle.GetAIType());
  if (!type) return 0;
  if (vehicle.DriverBrain() == brain) return type->GetCrewPositionFlags(TransportType::CrewDriver);
  if (vehicle.GunnerBrain() == brain) return type->GetCrewPositionFlags(TransportType::CrewGunner);
  if (vehicle.CommanderUnit() == brain) return type->GetCrewPositionFlags(TransportType::CrewCommander);
  return 0;
}

// One item of the HUD item step.
void StepItem(bool allowed, int32_t holdAction, int32_t toggleAction, bool &shown, bool &toggled) {
  if (!allowed) {
    shown = toggled = false;
    return;
  }
  Input &input = GInput();
  shown = input.GetAction(holdAction) > 0;
  if (input.GetActionToDo(toggleAction)) toggled = !toggled;
  if (toggled) shown = true;
}

// The watch's and the GPS's life states: alive, asleep or unconscious.
bool IsAwakeEnough(const AIBrain *brain) {
  const int state = brain->GetLifeState();
  return state == LifeAlive || state == LifeAsleep || state == LifeUnconscious;
}

} // namespace

void World::ResetRespawnMessageLayout() {
  for (RespawnLayout &layout : GRespawnLayouts) layout = RespawnLayout();
}

// ---- loading screen, warning box and user dialogs ----

void World::StartLoadingScreen(const RString &text, const RString &resource) {
  const RString cls = resource.IsEmpty() ? RString(ProgressDisplayResource) : resource;
  // The new screen is held before the old one goes; its title is the text
  // of its control 101.
  Ref<ProgressDisplay> screen(new ProgressDisplay(cls, text));
  _loadingScreen = screen;
  _loadingScreen->Update(GetAppTimeMs(), 0, LoadingScreenTotal);
}

void World::CreateWarningMessage(const RString &text) {
  if (_messageBox) return;
  Ref<Display> box = MakeDisplay("WarningMessageBox");
  MsgBoxButton ok;
  ok.text = LocalizeStringByName("STR_DISP_CONTINUE");
  // Bit 0: the one button, of idc 1.
  box->CreateMsgBox(1, text, -1, false, &ok);
  _messageBox = box;
}

bool World::AddDisplay(Display *display, float priority) {
  if (!display) return false;
  for (int i = 0; i < _userDialogs.Size(); ++i) {
    if (_userDialogs[i].display == display) {
      LogReportLine("Display %d already listed among the user dialogs", display->GetIDD());
      return false;
    }
  }
  int at = 0;
  while (at < _userDialogs.Size() && _userDialogs[at].priority < priority) ++at;
  UserDialogEntry entry;
  entry.display = display;
  entry.priority = priority;
  _userDialogs.Insert(at, entry);
  return true;
}

void World::RemoveDisplay(Display *display) {
  for (int i = 0; i < _userDialogs.Size(); ++i) {
    if (_userDialogs[i].display != display) continue;
    // The entry goes first, so a display that asks the world as it is
    // deleted no longer finds itself.
    Ref<Display> gone = std::move(_userDialogs[i].display);
    _userDialogs.Delete(i);
    return;
  }
}

// ---- the items ----

bool World::HasCompass() const {
  const AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  if (!brain) return false;
  if (const EntityAI *vehicle = ProvidingVehicle(brain);
      vehicle && (CrewPositionFlags(*vehicle, brain) & TransportType::CrewPositionCompass))
    return true;
  return Carries(brain, WSItemCompass);
}

bool World::HasWatch() const {
  const AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  if (!brain) return false;
  if (const EntityAI *vehicle = ProvidingVehicle(brain); vehicle && vehicle->GetAIType() &&
                                                          vehicle->GetAIType()->EnableWatch())
    return true;
  return Carries(brain, WSItemWatch);
}

bool World::HasGPS() const {
  const AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  if (!brain) return false;
  if (const EntityAI *vehicle = ProvidingVehicle(brain); vehicle && vehicle->GetAIType() &&
                                                          vehicle->GetAIType()->EnableGPS())
    return true;
  return Carries(brain, WSItemGPS);
}

bool World::HasMap() const {
  const AIBrain *brain = GetControllingBrain(_cameraOn.GetRef());
  return brain && Carries(brain, WSItemMap);
}

bool World::PlayerHasItem(int kind) const {
  switch (kind) {
  case WSItemMap: return HasMap();
  case WSItemGPS: return HasGPS();
  case WSItemWatch: return HasWatch();
  case WSItemCompass: return HasCompass();
  default: return false;
  }
}

bool World::IsCompassShown() const {
  if (!_showCompass || _showMap || _cameraEffect) return false;
  const AIBrain *brain = GetCameraOnBrain();
  if (!brain) return false;
  if (_inGameUI && _inGameUI->GetCrewPositionCompassFlag()) return false;
  return brain->IsAlive();
}

bool World::IsWatchShown() const {
  if (!_showWatch || _showMap || _cameraEffect) return false;
  const AIBrain *brain = GetCameraOnBrain();
  return brain && IsAwakeEnough(brain);
}

bool World::IsGPSShown() const {
  if ((!_showGPS && !_gpsToggled) || _showMap || _cameraEffect) return false;
  const AIBrain *brain = GetCameraOnBrain();
  return brain && IsAwakeEnough(brain);
}

// ---- the step ----

void World::SimulateHUD(float deltaT) {
  // 1. The items, unless the map, a camera effect or a wait display has
  // the screen.
  if (!_showMap && !_cameraEffect && !_notFreezeDisplay) {
    const auto *map = dynamic_cast<const DisplayMap *>(_map.GetRef());
    const bool notGunnerView = GetCameraTypeBlended() != CamGunner;
    const bool crewCompass = _inGameUI && _inGameUI->GetCrewPositionCompassFlag();
    StepItem(!crewCompass && map && map->IsCompassAllowed() && notGunnerView && HasCompass(), UACompass,
             UACompassToggle, _showCompass, _compassToggled);
    StepItem(map && map->IsWatchAllowed() && notGunnerView && HasWatch(), UAWatch, UAWatchToggle, _showWatch,
             _watchToggled);
    StepItem(map && map->IsGPSAllowed() && notGunnerView && HasGPS(), UAMiniMap, UAMiniMapToggle, _showGPS,
             _gpsToggled);
  }

  // 2. The title effects: the main one only while the player's input is
  // enabled, the cut effects also while the scene is drawn.
  const bool input = IsUserInputEnabled();
  if (input) {
    if (_titleEffect && _titleEffect->IsTerminated()) _titleEffect = nullptr;
    if (_titleEffect) _titleEffect->Simulate(deltaT);
  }
  if (input || IsSceneDrawEnabled()) {
    for (int i = 0; i < _cutEffects.Size(); ++i) {
      // Held while it steps: a step may replace the layer's effect.
      Ref<TitleEffect> effect = _cutEffects[i];
      if (!effect) continue;
      if (effect->IsTerminated()) _cutEffects[i] = nullptr;
      else effect->Simulate(deltaT);
    }
  }

  // 3. The in-game interface.
  if (_messageBox || IsMainDisplayBlocking()) return;
  Object *camera = _cameraOn.GetRef();
  if (!camera || _dialog || !_inGameUI || !input || _mode == IntroMode) return;
  if (CastToEntityAI(camera)) _inGameUI->SimulateHUD(SceneCamera(), GetCameraTypeBlended(), deltaT);
  else if (auto *entity = dynamic_cast<Entity *>(camera))
    _inGameUI->SimulateHUD(SceneCamera(), entity, GetCameraTypeBlended(), deltaT);
}

// ---- the drawing ----

void World::DrawHUD(bool nightVision) {
  PROFILE_SCOPE(hudDr, "\"draw\"");
  Engine *engine = _engine;
  if (engine) engine->BeginEvent(HUDSectionColor, "hudDr");
  struct SectionEnd {
    Engine *engine;
    ~SectionEnd() {
      if (engine) engine->EndEvent();
    }
  } sectionEnd{engine};

  // 1. A loading screen replaces everything.
  if (_loadingScreen) {
    _loadingScreen->OnDraw(nullptr, 1.0f);
    return;
  }

  // 2. The camera's object, held while the HUD draws.
  Ref<Object> cameraObject = _cameraOn;
  Entity *cameraEntity = dynamic_cast<Entity *>(cameraObject.GetRef());
  EntityAI *cameraAI = CastToEntityAI(cameraObject.GetRef());
  const AIBrain *controlling = GetControllingBrain(cameraObject.GetRef());
  Ref<Object> personLink = controlling ? controlling->GetPerson() : nullptr;
  Person *person = CastToPerson(personLink.GetRef());
  if (engine) engine->SetAperture(false, HUDAperture, true);

  // 3. The map, or the wait display on black.
  const bool mapDrawn = _map && (_showMap || _forceMap);
  if (mapDrawn) {
    if (engine) {
      engine->SetAperture(false, HUDAperture, true);
      engine->SetHUDLighting(false);
    }
    Ref<Display> map = _map;
    map->OnDraw(cameraAI, 1.0f);
    if (Ref<ProgressDisplay> waiting = _notFreezeDisplay) waiting->OnDraw(nullptr, 1.0f);
  } else if (Ref<ProgressDisplay> waiting = _notFreezeDisplay) {
    // Opaque black, 0xFF000000.
    if (engine) engine->Clear(Color(0, 0, 0, 1));
    waiting->OnDraw(nullptr, 1.0f);
  }

  // 4. The reserve of the HUD's category goes back to the pool.
  GGlobalBudget().LimitReserve(HUDBudgetCategory, 0.0f);

  // 5. The in-game interface of the camera's entity.
  const bool input = IsUserInputEnabled();
  const bool mapShown = _showMap;
  if (Ref<AbstractUI> ui = _inGameUI) {
    const int cameraType = GetCameraTypeBlended();
    if (_cameraEffect) {
      if (_cameraEffect->GetHUDEnabled() && cameraAI && input) ui->DrawHUDCameraEffect(SceneCamera(), cameraType);
    } else if (cameraEntity) {
      if (engine) {
        engine->SetAperture(nightVision, _aperture, _apertureSet > 0);
        engine->SetHUDLighting(true);
      }
      const int cockpitType = GetCameraTypeBlended();
      if ((cockpitType == CamInternal || cockpitType == CamGunner) && !mapShown) cameraEntity->DrawCameraOverlay();
      if (cameraAI) {
        if (!mapShown) cameraAI->DrawInstruments(person, cameraType);
        if (nightVision && person) person->DrawNVG();
      }
      cameraEntity->FinishHUDDraw();
      if (engine) {
        engine->SetAperture(false, HUDAperture, true);
        engine->SetHUDLighting(false);
      }
      if (cameraAI) {
        if (input) ui->DrawHUD(SceneCamera(), cameraType);
      } else {
        ui->DrawHUD(SceneCamera(), cameraEntity, cameraType);
      }
    }
  }

  // 6. The GPS mini map.
  const bool gpsShown = IsGPSShown();
  if (gpsShown && !_miniMap) CreateMiniMaps();
  if (_miniMap && gpsShown && input) {
    Ref<Display> mini = _showGPS ? _miniMap : _miniMapSmall;
    if (mini) {
      if (IControl *control = mini->GetCtrl(MiniMapControlIDC)) control->MarkAsMiniMap();
      mini->OnDraw(nullptr, 1.0f);
    }
  }

  // 7. The title effects.
  if (input || IsSceneDrawEnabled()) {
    for (int i = 0; i < _cutEffects.Size(); ++i) {
      Ref<TitleEffect> effect = _cutEffects[i];
      if (effect && effect->IsVisible()) effect->Draw();
    }
  }
  if (input) {
    if (Ref<TitleEffect> title = _titleEffect; title && title->IsVisible()) title->Draw();
  }

  // 8. The player table at the end of a network game.
  NetworkManager &network = NetworkManager::GetInstance();
  const int32_t gameState = network.GetGameState();
  if (gameState == NetworkManager::GameStateDebriefing || gameState == NetworkManager::GameStateDebriefingOK)
    GStats.DrawMPTable(1.0f);

  // 9. The displays, each with its chain; each is held while it draws,
  // since a draw may close displays.
  for (Ref<Display> *member : {&_dialog, &_mainDisplay})
    if (Ref<Display> display = *member) display->DrawChain(1.0f);
  for (int i = _userDialogs.Size() - 1; i >= 0; --i) {
    if (i >= _userDialogs.Size()) continue;
    if (Ref<Display> display = _userDialogs[i].display) display->DrawChain(1.0f);
  }
  for (Ref<Display> *member : {&_channelDisplay, &_chatLine, &_voiceChat})
    if (Ref<Display> display = *member) display->DrawChain(1.0f);

  // 10. to 12. The chat, the message box with the cursor, the network
  // manager's overlays.
  GChatList().Draw();
  if (Ref<Display> box = _messageBox) {
    box->OnDraw(nullptr, 1.0f);
    box->DrawMouseCursor();
  }
  network.DrawHUDOverlays();

  // 13. The respawn messages while the game runs.
  if (gameState == NetworkManager::GameStatePlaying) {
    bool showTable = GInput().GetAction(UANetworkStats) != 0;
    bool playerMessage = false, vehicleMessage = false;
    const AIBrain *brain = GetControllingBrain(cameraObject.GetRef());
    if (brain && _mainDisplay && _mainDisplay->GetIDD() == MissionDisplayIDD) {
      if (brain->GetLifeState() == LifeDeadInRespawn) {
        if (RespawnDialogEnabled()) showTable = playerMessage = true;
      } else {
        // The vehicle's respawn unit links the unit's person.
        const Object *unit = brain->GetPerson();
        const Transport *pending = nullptr;
        _vehicles.ForEachUntil([&](Object *entity) {
          const auto *transport = dynamic_cast<const Transport *>(entity);
          if (!transport || !unit || transport->respawnUnit.GetLink() != unit) return false;
          pending = transport;
          return true;
        });
        if (pending && pending->respawning && RespawnDialogEnabled()) vehicleMessage = true;
      }
    }
    if (showTable && Glob().config.IsEnabled(DTNetStats)) GStats.DrawMPTable(1.0f);
    if (engine && playerMessage)
      DrawRespawnMessage(*engine, GRespawnLayouts[0], "STR_RESPAWN_MESSAGE", network.GetRespawnRemainingTime());
    if (engine && vehicleMessage)
      DrawRespawnMessage(*engine, GRespawnLayouts[1], "STR_RESPAWN_VEHICLE_MESSAGE",
                         network.GetVehicleRespawnRemainingTime());
  }

  // 14. The end of the HUD.
  if (engine) {
    engine->EndHUDDraw();
    engine->SetAperture(false, EndAperture, true);
  }
}

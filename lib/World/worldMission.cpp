// The start and end of a mission: the loading screen with the mission's
// texts and date, the activation of a mission template, the common steps
// after a start or a load, the end of a mission, the preparation of a
// network session's mission, the first intro and the world viewer.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <cstdio>

#include "El/QStream/qbank.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/Math/random.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/nameParts.hpp"
#include "El/Common/gameDirs.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/missionStart.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/viewer.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

MissionAmbience GMissionAmbience;

namespace {

// The description value of the mission, else the default.
RString MissionDescriptionText(const char *name, const RString &fallback) {
  ParamEntryPtr entry = MissionConfig().FindEntry(name);
  return entry ? entry->GetValue() : fallback;
}

bool MissionDescriptionSwitch(const char *name, bool fallback) {
  ParamEntryPtr entry = MissionConfig().FindEntry(name);
  return entry ? entry->GetInt() != 0 : fallback;
}

// The sky textures of "CfgWorlds" >> "DefaultWorld" (empty without it).
void MissionDefaultSky(RString &sky, RString &skyR) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr defaults = worlds && worlds->IsClass() ? worlds->FindEntry("DefaultWorld") : ParamEntryPtr();
  if (defaults && defaults->IsClass()) {
    if (ParamEntryPtr entry = defaults->FindEntry("skyTexture")) sky = entry->GetValue();
    if (ParamEntryPtr entry = defaults->FindEntry("skyTextureR")) skyR = entry->GetValue();
  }
  sky.Lower();
  skyR.Lower();
}

constexpr const char *MissionEditorScriptFile = "scripts\\editor.zxs";
constexpr const char *MissionEditorScript = "editor.zxs";
const Vector3P MissionCursorPosition(2525, 5, 2925);
constexpr const char *MissionIntroDoneLine = "**** StartIntro done %d ms (%d ms waiting for i/o)";
bool GMissionIntroLogged = false;

// The world class of the name under "CfgWorlds", else "DefaultWorld"'s;
// null when neither exists.
ParamEntryPtr MissionWorldClass(const RString &name) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  if (!worlds || !worlds->IsClass()) return ParamEntryPtr();
  ParamEntryPtr world = name.GetLength() > 0 ? worlds->FindEntry(name.Data()) : ParamEntryPtr();
  if (!world || !world->IsClass()) world = worlds->FindEntry("DefaultWorld");
  return world && world->IsClass() ? world : ParamEntryPtr();
}

// The sides whose centres a mission creates, in their order; the first
// four take part in the first AI passes.
constexpr int MissionCentreSides[] = {TEast, TWest, TGuerrila, TCivilian, TLogic};
constexpr int MissionThinkingSides[] = {TEast, TWest, TGuerrila, TCivilian};
constexpr const char *MissionNoPersonLine = "Unit with no person!";
constexpr const char *MissionIntroLineScript = "initintro.zxs";
constexpr const char *MissionIntroScriptVM = "initintro.zxf";

// An init statement collected at a mission's start with what it runs on:
// the unit (null for the template's own entries) and its object. Both are
// counted references, as a statement may delete its own or another unit.
struct MissionInitItem {
  Ref<AIBrain> unit;
  Ref<Object> object;
  RString init;
};
// Up to 128 statements are held without allocation.
using MissionInitItems = AutoArray<MissionInitItem, MemAllocLocal<MissionInitItem, 128>>;

// An object a statement has deleted (or that is gone) is passed over.
bool MissionObjectGone(const Object *object) { return !object || object->IsMarkedForDelete(); }

// A variable space of its own under the global one while it lives.
class MissionVarScope {
public:
  explicit MissionVarScope(GameState &state) : _state(state), _vars(nullptr, false) { _state.BeginContext(&_vars); }
  ~MissionVarScope() { _state.EndContext(); }
  MissionVarScope(const MissionVarScope &) = delete;
  MissionVarScope &operator=(const MissionVarScope &) = delete;

private:
  GameState &_state;
  GameVarSpace _vars;
};

// The file title of a path (no folder, no extension).
std::string MissionFileTitle(const char *path) {
  const std::string_view name = FileNamePart(std::string_view(path ? path : ""));
  return std::string(name.substr(0, ExtensionStart(name)));
}

} // namespace

RString World::LoadingDateText(const Clock &clock, const char *format) {
  char date[256];
  clock.FormatTime(format ? format : "", date, sizeof date);
  float day = clock.GetTimeOfDay();
  day -= std::floor(day);
  const float hours = day * 24.0f;
  int hour = int(hours);
  int minute = int((hours - float(hour)) * 60.0f);
  if (minute >= 60) minute -= 60, ++hour;
  // Carrying a minute into the hour must not show a time past the day's end.
  if (hour >= 24) hour = 23, minute = 59;
  char time[32];
  std::snprintf(time, sizeof time, ", % 2d:%02d", hour, minute);
  return RString((std::string(date) + time).c_str());
}

Ref<ProgressDisplay> World::CreateLoadingDisplay(Progress *progress, const RString &worldName,
                                                const ArcadeTemplate &mission, int mode) {
  RString text;
  bool dated = false;
  if (mode == GModeIntro) {
    text = MissionDescriptionText("onLoadIntro", LocalizeStringByName("STR_LOAD_INTRO"));
    dated = MissionDescriptionSwitch("onLoadIntroTime", false);
  } else {
    text = MissionDescriptionText("onLoadMission", LocalizeStringByName("STR_LOAD_MISSION"));
    dated = MissionDescriptionSwitch("onLoadMissionTime", true);
  }
  RString date;
  if (dated) {
    InitWeather(mission.intel);
    date = LoadingDateText(Glob().clock, LocalizeStringByName("STR_DATE_FORMAT").Data());
  }
  Ref<ProgressDisplay> display;
  const RString folder = GetSaveDirectory();
  if (mode != GModeIntro && folder.GetLength() > 0) display = CreateLoadMissionDisplay(folder, text, date);
  if (!display) display = CreateLoadIslandDisplay(text, date);
  if (Landscape *land = GLandscape; land && progress) {
    const RString file = GetWorldFileName(worldName.Data() ? worldName.Data() : "");
    const char *loaded = land->GetWorldFileName().Data() ? land->GetWorldFileName().Data() : "";
    if (file.GetLength() > 0 && stricmp(file.Data(), loaded) != 0)
      progress->AddTotal(float(QIFStreamB::FileSize(file.Data())));
  }
  return display;
}

bool World::InitMission(int mode, const ArcadeTemplate &mission) {
  // 1. The mission's flags.
  _mode = mode;
  _camUseNVG = false;
  _endMission = 0; // the mission continues
  _endMissionCheated = false;
  _saveRequested = _loadRequested = false;
  _lastSimulationEnabled = false;
  _savingEnabled = true;
  _enableRadio = true;
  _enableSentences = true;
  GDisableEnvironment = false;
  Engine *engine = _engine ? _engine : GEngine;
  if (engine) engine->ResetMissionState();

  // 2. The view distances.
  _viewDistanceHard = 0;
  SetTerrainGrid(0, false);
  _viewDistanceMin = mission.intel.viewDistance;
  SetViewDistance(mode);

  // 3.
  const ArcadeUnit *player = mission.FindPlayer();
  GPlayerSide = player ? player->side : ArcadeSide::West;
  if (_inGameUI) _inGameUI->ForgetTransientState();
  _dialog = nullptr;

  // 4. and 5. The centres are made with the mission kind of the mode
  // (CreateCenter takes it from _mode).
  for (int side : MissionCentreSides) DeleteCenter(side);
  _switchableUnits.Clear();
  NetworkManager &network = NetworkManager::GetInstance();
  _teamSwitchEnabled = mode != GModeNetware || network.IsTeamSwitchAllowed();

  // 6.
  for (int side : MissionCentreSides) {
    if (AICenter *center = CreateCenter(side)) center->InitFromTemplate(mission);
    ProgressRefresh();
  }
  _exposureUpdateStart = -1;

  // 7. The statements of the centres' units, then the template's own.
  MissionInitItems items;
  for (int side : MissionCentreSides) {
    if (!GetCenter(side)) continue;
    for (int g = 0; g < mission.groups.Size(); ++g) {
      const ArcadeGroup &group = mission.groups[g];
      if (group.side != side) continue;
      for (int u = 0; u < group.units.Size(); ++u) {
        AIBrain *unit = MissionUnitBrain(*this, group.units[u]);
        if (!unit) continue;
        MissionInitItem &item = items.Access(items.Size());
        item.unit = unit;
        item.object = unit->GetPerson();
        item.init = group.units[u].init;
      }
    }
  }
  for (int i = 0; i < mission.emptyVehicles.Size(); ++i) {
    Object *object = GetMapVehicle(mission.emptyVehicles[i].id);
    if (!object) continue;
    MissionInitItem &item = items.Access(items.Size());
    item.object = object;
    item.init = mission.emptyVehicles[i].init;
  }

  // 8. Each statement in a fresh local space with a read-only "this".
  GameState &state = GlobalGameState();
  for (int i = 0; i < items.Size(); ++i) {
    const MissionInitItem &item = items[i];
    if (!item.object || item.init.GetLength() == 0) continue;
    MissionVarScope scope(state);
    state.VarSetLocal("this", ObjectScriptValue(item.object.GetRef()), true, true);
    state.Execute(item.init.Data(), nullptr, _missionNamespace);
  }

  // 9.
  if (mode == GModeArcade) StartIntroScripts(false);

  // 10.
  for (int i = 0; i < items.Size(); ++i) {
    if (MissionObjectGone(items[i].object.GetRef())) continue;
    if (EntityAI *entity = CastToEntityAI(items[i].object.GetRef())) entity->UpdateAfterInit();
  }

  // 11.
  for (int side : MissionCentreSides)
    if (AICenter *center = GetCenter(side)) PrepareCentreUnits(*center);

  // 12.
  if (mode == GModeNetware) {
    for (int i = 0; i < items.Size(); ++i) {
      if (items[i].init.GetLength() == 0 || MissionObjectGone(items[i].object.GetRef())) continue;
      VehicleInitMessage message(items[i].object.GetRef(), items[i].init);
      network.VehicleInit(message);
    }
  }

  // 13. Each centre is held for the passes, which may change the centres.
  auto thinkAll = [this]() {
    Ref<AICenter> centers[std::size(MissionThinkingSides)];
    for (size_t i = 0; i < std::size(MissionThinkingSides); ++i) centers[i] = GetCenter(MissionThinkingSides[i]);
    for (const Ref<AICenter> &center : centers)
      if (center) center->RunAIPass();
  };
  thinkAll();
  _sensorList->UpdateAll();
  thinkAll();
  thinkAll();

  // 14.
  VehicleTypes().RefreshMission();
  if (AbstractTextBank *textures = engine ? engine->TextBank() : nullptr) textures->RefreshMission();
  if (GLandscape) GLandscape->RefreshObjects();
  _sensorList->UpdateAll();
  if (auto *camera = dynamic_cast<EntityAIFull *>(GetCameraOn()))
    if (auto *ui = dynamic_cast<InGameUI *>(_inGameUI.GetRef())) ui->OnCameraChanged(camera);

  // 15.
  GMissionAmbience = MissionAmbience();
  if (engine)
    engine->SetMissionParameters(GMissionAmbience.name, GMissionAmbience.factorA, GMissionAmbience.factorB,
                                 GMissionAmbience.enabled);
  return true;
}

void World::PrepareCentreUnits(AICenter &center) {
  // The units are held while they are prepared: the calls may take units
  // out of their groups.
  AutoArray<Ref<AIBrain>> units;
  RefArray<AIGroup> groups;
  for (int id = 1; id <= center.NGroupSlots(); ++id) {
    AIGroup *group = center.GetGroup(id);
    if (!group) continue;
    groups.Add(group);
    for (int i = 0; i < group->NUnits(); ++i)
      if (AIBrain *unit = group->GetUnit(i)) units.Add(unit);
  }
  for (int i = 0; i < units.Size(); ++i) {
    AIBrain *unit = units[i].GetRef();
    Object *object = unit->GetPerson();
    if (!object) {
      LogReportLine("%s", MissionNoPersonLine);
      continue;
    }
    if (object->IsMarkedForDelete()) continue;
    Person *person = CastToPerson(object);
    if (!person) continue;
    person->KeepInitialState();
    if (!unit->IsInVehicle()) person->StandUp();
    if (unit->IsAnyPlayer()) {
      Object *vehicle = unit->GetVehicle();
      EntityAI *entity = MissionObjectGone(vehicle) ? nullptr : CastToEntityAI(vehicle);
      if (entity) entity->ReloadAllWeapons();
    }
  }
  for (int i = 0; i < groups.Size(); ++i)
    if (groups[i]) groups[i]->SetupRadio();
  if (_mode == GModeNetware) NetworkManager::GetInstance().CreateObject(&center, true);
}

void World::OnMissionStarted(bool preload) {
  _missionStarts.Add(preload);
  _enableEndDialog = true;
  _showCompass = _compassToggled = false;
  _showWatch = _watchToggled = false;
  _showGPS = _gpsToggled = false;
  OnCameraCut();
  if (GEngine) GEngine->RestartTiming();
  _frameTimeCorrection = 0;
  if (_inGameUI) _inGameUI->ResetTransientState();
  if (preload) PreloadAroundCameraDefault();
}

void World::ClearMission() {
  UnloadEntitySounds();
  _dialog = nullptr;
  _scripts.Clear();
  _scriptVMs.Clear();
  _FSMs.Clear();
  _nextFSMId = 1;
  _userInputDisabled = 0;
  if (_mode == GModeNetware && !GStats.GetStatsPlayer()) {
    if (AIBrain *brain = GetControllingBrain(_realPlayer.GetRef())) GStats.SetStatsPlayer(brain);
  }
  SwitchCameraTo(nullptr, _camTypeTransition > 0.5f ? _camTypeNew : _camTypeOld, true);
  _playerOn = nullptr;
  _realPlayer = nullptr;
}

void World::InitNetworkMission() {
  _mode = GModeNetware;
  _endMission = 0;
  _endMissionCheated = false;
  _forceEnd = false;
  _enableRadio = true;
  _enableSentences = true;
  if (_inGameUI) _inGameUI->ForgetTransientState();
  ResetGlobalAIState();
  for (int side : {0, 1, 2, 3, 7}) DeleteCenter(side);
  _camUseNVG = false;
  GMissionAmbience = MissionAmbience();
  if (GLandscape) GLandscape->RefreshObjects();
}

void World::StartIntro() {
  CurrentCampaignProgress().battle = RString();
  CurrentCampaignProgress().mission = RString();
  const RString path = GetStartPath();
  const char *text = path.Data() ? path.Data() : "";
  const char *extension = FileExtension(text);
  bool handled = false;
  if (path.GetLength() > 0 && QIFStreamB::FileExist(text)) {
    if (stricmp(extension, ".qls") == 0) {
      (void)LoadGame(text, LocalizeStringByName("STR_LOAD_GAME").Data(), false);
      ShowLoadedMission();
      handled = true;
    } else if (stricmp(extension, ".cfg") == 0) {
      SelectUserProfile(DecodeFileName(RString(MissionFileTitle(text).c_str())));
      handled = true;
    } else if (stricmp(extension, ".par") == 0) {
      RunParameterFile(path);
      handled = true;
    }
  }
  if (!handled && path.GetLength() > 0) {
    // As the start path's handling is given: the path is started while it
    // holds no mission file.
    const std::string mission = std::string(text) + "\\mission.zxm";
    if (!QIFStreamB::FileExist(mission.c_str())) StartFromPath(path);
  } else if (!handled) {
    ParamEntryPtr intro = Pars().FindEntry("CfgIntro");
    ParamEntryPtr first = intro && intro->IsClass() ? intro->FindEntry("firstCampaign") : ParamEntryPtr();
    const RString campaign = first ? first->GetValue() : RString();
    const std::string campaignFile = std::string("campaigns\\") + (campaign.Data() ? campaign.Data() : "") +
                                     "\\campaign.zxc";
    if (campaign.GetLength() > 0 && !QIFStreamB::FileExist(campaignFile.c_str())) StartCampaign(campaign);
    else PlayWorldCutscene(_currentWorldName, true);
  }
  if (!GMissionIntroLogged) {
    GMissionIntroLogged = true;
    LogDebugLine(MissionIntroDoneLine, int(GetAppTimeMs()), 0);
  }
}

void World::InitViewer(Landscape *landscape, Entity *cursor) {
  RString sky, skyR;
  MissionDefaultSky(sky, skyR);
  InitScene(landscape, sky, skyR);
  // The world draws through the global scene (it keeps none of its own);
  // the landscape becomes the global one and takes its world's class.
  GLandscape = landscape;
  if (landscape)
    if (ParamEntryPtr worldClass = MissionWorldClass(_currentWorldName)) landscape->InitWorld(*worldClass);
  InitDefaultWeather();
  SetupCamera(_engine ? _engine : GEngine, 0);
  if (landscape) landscape->ResetObjects();
  VehicleTypes().Preload();
  GMissionAmbience = MissionAmbience();

  const RString path = GetStartPath();
  if (path.GetLength() > 0 && QIFStreamB::FileExist(path.Data())) {
    const char *extension = FileExtension(path.Data());
    if (stricmp(extension, ".p3d") == 0) {
      (void)ViewerLoadModel(path.Data());
      return;
    }
    // Any other file is a world: its file title names it.
    SwitchLandscape(RString(MissionFileTitle(path.Data()).c_str()));
  }

  if (cursor) {
    Matrix4P frame = cursor->GetTransform();
    frame.SetPosition(MissionCursorPosition);
    cursor->SetTransform(frame);
    AddVehicle(cursor);
    GlobalGameState().VarSet(ViewerCursorVariable, ObjectScriptValue(cursor), true, false, _missionNamespace);
    SetCameraOnObject(cursor);
  }
  SetupCamera(_engine ? _engine : GEngine, 0);
  if (GLandscape) GLandscape->InitGeography();
  if (QIFStreamB::FileExist(MissionEditorScriptFile))
    AddScript(NewWorldLineScript(GlobalGameState(), MissionEditorScript, GameValue(), _missionNamespace, -1), false);
}

void World::StartIntroScripts(bool runNow) { StartFolderScripts(MissionIntroScriptVM, MissionIntroLineScript, runNow); }

void World::StartFolderScripts(const char *vmName, const char *lineName, bool runNow) {
  const RString folder = GetMissionDirectory();
  if (folder.GetLength() == 0) return;
  GameState &state = GlobalGameState();
  const std::string base = folder.Data();
  const std::string vmFile = base + vmName;
  if (QIFStreamB::FileExist(vmFile.c_str()))
    AddScriptVM(new ScriptVM(state, vmFile.c_str(), GameValue(), _missionNamespace), runNow);
  if (QIFStreamB::FileExist((base + lineName).c_str()))
    AddScript(NewWorldLineScript(state, lineName, GameValue(), _missionNamespace, -1), runNow);
}

void World::RunInitScript() { RunMissionInitScripts(); }

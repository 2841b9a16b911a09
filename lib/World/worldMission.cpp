// The start and end of a mission: the loading screen with the mission's
// texts and date, the common steps after a start or a load, the end of a
// mission and the preparation of a network session's mission.
#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>

#include "El/QStream/qbank.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/nameParts.hpp"
#include "El/Common/gameDirs.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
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

// The file title of a path (no folder, no extension).
std::string MissionFileTitle(const char *path) {
  const std::string_view name = FileNamePart(std::string_view(path ? path : ""));
  return std::string(name.substr(0, ExtensionStart(name)));
}

// An intro cutscene of the current world ("cutscenes" of its class), picked
// at random; nothing plays without one.
void MissionPlayCutscene(const RString &worldName) {
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  ParamEntryPtr world = worlds && worlds->IsClass() && worldName.GetLength() > 0 ? worlds->FindEntry(worldName.Data())
                                                                                 : ParamEntryPtr();
  ParamEntryPtr cutscenes = world && world->IsClass() ? world->FindEntry("cutscenes") : ParamEntryPtr();
  const int count = cutscenes && cutscenes->IsArray() ? cutscenes->GetSize() : 0;
  if (count <= 0) return;
  const int pick = std::min(count - 1, int(GRandGen.NextFloat() * float(count)));
  PlayIntroCutscene(RString((*cutscenes)[pick].GetValueInterned().Data()));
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
                                                const MissionTemplate &mission, int mode) {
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
  if (mode != GModeIntro && folder.GetLength() > 0) display = CreateMissionLoadingDisplay(folder, text, date);
  if (!display) display = CreatePlainLoadingDisplay(text, date);
  if (Landscape *land = GLandscape; land && progress) {
    const RString file = GetWorldFileName(worldName.Data() ? worldName.Data() : "");
    const char *loaded = land->GetWorldFileName().Data() ? land->GetWorldFileName().Data() : "";
    if (file.GetLength() > 0 && stricmp(file.Data(), loaded) != 0)
      progress->AddTotal(float(QIFStreamB::FileSize(file.Data())));
  }
  return display;
}

void World::OnMissionStarted(bool preload) {
  _missionStarts.Add(preload);
  _endDialogEnabled = true;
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
    else MissionPlayCutscene(_currentWorldName);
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
  GLandscape = landscape;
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

// The start and end of a mission: the loading screen with the mission's
// texts and date, the common steps after a start or a load, the end of a
// mission and the preparation of a network session's mission.
#include <cmath>
#include <cstdio>

#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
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
#include "lib/World/world.hpp"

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

// World loading, addons and weather: the switch to another world file and the
// preparation of the world around it, the set of active addons, the starting
// weather and clock, and the clock and weather step of the frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "El/FileServer/fileServer.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramEntryCtx.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/animatedMapObjects.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

namespace {
// The source line of the report of a switch without a landscape.
constexpr int LoadNoLandscapeLine = 2740;
constexpr const char *LoadLine = "*** Loading %s ... %d ms (%d ms waiting for i/o), %d B used";
constexpr const char *LoadDefaultWorld = "DefaultWorld";
// The weather of a world without a class, and its rate of change (per s).
constexpr float LoadDefaultOvercast = 0.3f, LoadDefaultFog = 0.0f, LoadDefaultSpeed = 1.0f / 3600.0f;
// The time a configured or intel weather takes to its forecast (s).
constexpr float LoadForecastSeconds = 1800.0f;
// The start values of the view distances after a world load (m).
constexpr float LoadViewDistance = 900.0f, LoadNearDistance = 600.0f, LoadShadowDistance = 250.0f;

// The class of "CfgWorlds" of the name; null when there is none.
ParamEntryPtr LoadWorldClass(const char *name) {
  if (!name || !*name) return ParamEntryPtr();
  ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
  if (!worlds || !worlds->IsClass()) return ParamEntryPtr();
  ParamEntryPtr world = worlds->FindEntry(name);
  return world && world->IsClass() ? world : ParamEntryPtr();
}

// A member of a class that is a value (no class, no array); null otherwise.
ParamEntryPtr LoadValue(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls.FindEntry(name);
  return member && !member->IsClass() && !member->IsArray() ? member : ParamEntryPtr();
}

// The text of a value member; empty when there is none.
RString LoadTextMember(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = LoadValue(cls, name);
  return member ? member->GetValue() : RString();
}

// A weather share (overcast or fog) of a world class, 0..1. A missing or
// non-finite value takes the fallback, reported; a value outside 0..1 is
// clamped, reported.
float LoadWeatherShare(const ParamEntry &cls, const char *name, float fallback) {
  ParamEntryPtr member = LoadValue(cls, name);
  if (!member) {
    LogReportLine("%s: no value, %g taken", cls.GetContext(name).Data(), double(fallback));
    return fallback;
  }
  const float value = member->GetFloat();
  if (!std::isfinite(value)) {
    LogReportLine("%s: '%s' is no number, %g taken", cls.GetContext(name).Data(), member->GetValue().Data(),
                  double(fallback));
    return fallback;
  }
  if (value < 0 || value > 1) {
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    LogReportLine("%s: %g lies outside 0..1, %g taken", cls.GetContext(name).Data(), double(value), double(clamped));
    return clamped;
  }
  return value;
}

// Reads count integers separated by the separator ("%d/%d/%d" or "%d:%d":
// blanks before a number and a sign allowed, text after the last ignored).
// False when a field is missing or has more digits than an int holds.
bool LoadFields(const char *text, char separator, int *fields, int count) {
  const char *p = text ? text : "";
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      if (*p != separator) return false;
      ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      if (++digits > 9) return false;
      value = value * 10 + (*p - '0');
    }
    fields[i] = int(negative ? -value : value);
  }
  return true;
}

// A value below 0 or not a number becomes 0, above 1 becomes 1.
float LoadClamp01(float value) { return value >= 0 ? std::min(value, 1.0f) : 0.0f; }

// Moves value toward target by at most step.
float LoadApproach(float value, float target, float step) {
  const float delta = target - value;
  if (!(std::fabs(delta) > step)) return target;
  return value + (delta > 0 ? step : -step);
}
} // namespace

// ---- switching landscapes ----

void World::SwitchLandscape(const RString &worldName) {
  // 1. Nothing of the old world keeps sounding or holds the watchdog.
  if (GSoundScene) {
    GSoundScene->Reset();
    GSoundScene->ReleaseAllSounds();
  }
  if (FreezeWatchdog *watchdog = GFreezeWatchdog.load()) watchdog->SetLimit(WorldLoadFreezeLimitMs);
  Reset();

  // 2.
  Landscape *landscape = GLandscape;
  if (!landscape) {
    FailedCheck(WorldSource::File, LoadNoLandscapeLine, "No landscape");
    return;
  }
  // Saves and command lines name the world: a name is a file title, so no
  // caller reaches a file outside the worlds.
  if (!IsAcceptedFileName(worldName, true)) {
    LogReportLine("World '%s' refused: a world is named by its class name, without a path", worldName.Data());
    return;
  }

  // The naming tables of the groups come with the world's configuration.
  AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));

  // 3. Every eleventh load resets the engine fully.
  const bool fullReset = _landscapeSwitches++ >= LandscapeSwitchesBeforeFullReset;
  if (fullReset) _landscapeSwitches = 0;

  Engine *engine = _engine ? _engine : GEngine;
  NetworkManager &network = NetworkManager::GetInstance();
  ParamEntryPtr worldClass = LoadWorldClass(worldName.Data());
  const RString className = worldClass ? worldName : RString(LoadDefaultWorld);
  if (!worldClass) worldClass = LoadWorldClass(LoadDefaultWorld);
  const RString file = GetWorldFileName(className.Data());

  // 4.
  const RString &loaded = landscape->GetWorldFileName();
  if (loaded.IsEmpty() || stricmp(file.Data() ? file.Data() : "", loaded.Data()) != 0) {
    landscape->ResetAllCaches();
    if (engine) engine->Reset(fullReset, true);
    network.OnWorldLoaded();
    const int32_t start = GetAppTimeMs();
    // The file server keeps no wait counter: the time waited for it counts
    // as 0.
    const int32_t ioWaitMs = 0;
    _currentWorldName = worldName;
    if (worldClass) LoadMapInfo(*worldClass);
    // Without a world file (GetWorldFileName reported why) the landscape
    // keeps what it holds.
    if (!file.IsEmpty()) (void)landscape->LoadData(file.Data(), worldClass.GetPointer());
    InitLandscape(landscape);
    if (GFileServer) GFileServer->WaitForAll();
    LogDebugLine(LoadLine, worldName.Data(), int(GetAppTimeMs() - start), int(ioWaitMs), 0);
  } else {
    landscape->ResetAllCaches();
    ResetWorld();
    if (!_map) {
      _showMap = false;
      _mapWaitUntil = _mapCloseDeadline = 0;
      SetNotFreezeDisplay(nullptr);
    }
    if (engine) engine->Reset(fullReset, true);
    network.OnWorldLoaded();
  }

  // 5. The view distances start again.
  GViewDistance = GVisibleDistance = GObjectViewDistance = LoadViewDistance;
  GViewDistance2 = LoadNearDistance;
  GShadowDistance = LoadShadowDistance;
  if (GLandscape) GLandscape->InitLandCache(false);
}

void World::InitScene(Landscape *landscape, const RString &skyTexture, const RString &skyTextureR) {
  if (auto *scene = dynamic_cast<Scene *>(GScene))
    scene->SetLandscape(_engine ? _engine : GEngine, landscape, skyTexture.Data(), skyTextureR.Data());
}

void World::InitLandscape(Landscape *landscape) {
  // 1.
  ResetWorld();

  // 2. The weather and the airports of the world's class.
  ParamEntryPtr worldClass = LoadWorldClass(_currentWorldName.Data());
  if (worldClass) {
    InitWeatherFromConfig(*worldClass);
    LoadAirports(worldClass);
  } else {
    InitDefaultWeather();
    ResetSceneCamera();
    // The airports of the world loaded before do not lie in this one.
    LoadAirports(ParamEntryPtr());
  }

  // 3. The sky of "DefaultWorld", in lower case.
  RString sky, skyR;
  if (ParamEntryPtr defaults = LoadWorldClass(LoadDefaultWorld)) {
    sky = LoadTextMember(*defaults, "skyTexture");
    skyR = LoadTextMember(*defaults, "skyTextureR");
  }
  sky.Lower();
  skyR.Lower();
  InitScene(landscape, sky, skyR);

  // 4.
  if (!_inGameUI) _inGameUI = new InGameUI();
  if (!_compass) _compass = CreateCompass();
  if (!_watch) _watch = CreateWatch();

  // 5.
  GLandscape = landscape;
  _ambLife->Reset(GScene ? GScene->GetCameraPosition() : Vector3P(0, 0, 0));

  // 6. The geography, and the environment sounds ("Sounds" the world reset
  // took already).
  if (worldClass && landscape) {
    landscape->InitGeography();
    ParamEntryPtr envSounds = worldClass->FindEntry("EnvSounds");
    if (envSounds && envSounds->IsClass()) SetEnvSoundManager(std::make_unique<EnvSoundManager>(*envSounds));
    else SetEnvSoundManager(std::make_unique<EnvSoundManager>());
  }

  // 7.
  SetupCamera(_engine ? _engine : GEngine, 0);
  ShowMap(false);
  _showHUDPending = false;
}

// ---- addons ----

void World::ActivateAddons(const AutoArray<RString> &addons, const RString &worldName) {
  // 1., 2.
  _activeAddons.Clear();
  ParamFile &config = Pars();
  ParamEntryPtr cfgAddons = config.FindEntry("CfgAddons");
  ParamEntryPtr preload = cfgAddons && cfgAddons->IsClass() ? cfgAddons->FindEntry("PreloadAddons") : ParamEntryPtr();
  if (preload && preload->IsClass()) {
    for (int i = 0; i < preload->GetEntryCount(); ++i) {
      ParamEntryPtr cls = preload->GetEntry(i);
      ParamEntryPtr list = cls && cls->IsClass() ? cls->FindEntry("list") : ParamEntryPtr();
      if (!list || !list->IsArray()) continue;
      for (int j = 0; j < list->GetSize(); ++j) {
        const IParamArrayValue &item = (*list)[j];
        if (item.IsArrayValue()) continue;
        _activeAddons.Add(item.GetValueRaw());
      }
    }
  }
  // 3.
  for (const RString &addon : addons) _activeAddons.Add(RStringB(addon.Data()));
  // 4.
  if (ParamEntryPtr world = LoadWorldClass(worldName.Data())) {
    const RString owner = world->GetOwnerName();
    if (!owner.IsEmpty()) _activeAddons.Add(RStringB(owner.Data()));
  }
  // 5. The closure: names added here are walked too; each name is listed
  // once, so a cycle ends.
  ParamEntryPtr patches = config.FindEntry("CfgPatches");
  if (!patches || !patches->IsClass()) return;
  for (int i = 0; i < _activeAddons.Size(); ++i) {
    const RStringB name = _activeAddons.Owners()[i];
    ParamEntryPtr patch = patches->FindEntry(name.Data());
    ParamEntryPtr required = patch && patch->IsClass() ? patch->FindEntry("requiredAddons") : ParamEntryPtr();
    if (!required || !required->IsArray()) continue;
    for (int j = 0; j < required->GetSize(); ++j) {
      const IParamArrayValue &item = (*required)[j];
      if (!item.IsArrayValue()) _activeAddons.Add(item.GetValueRaw());
    }
  }
}

bool World::CheckAddonEntry(const ParamEntry &entry) {
  // 1.
  const RString owner = entry.GetOwnerName();
  if (owner.IsEmpty() || _activeAddons.Contains(owner.Data())) return true;
  // 2., 3. The open displays, from the top one down its chain.
  AbstractOptionsUI *display = _options.GetRef();
  if (!display) return false;
  for (AbstractOptionsUI *d = display; d;) {
    if (d->AcceptsOwnerAddon(owner)) {
      _activeAddons.Add(RStringB(owner.Data()));
      return true;
    }
    auto *container = dynamic_cast<ControlsContainer *>(d);
    d = container ? dynamic_cast<AbstractOptionsUI *>(container->GetChild()) : nullptr;
  }
  // 4.
  LogDebugLine("Addon %s (entry %s) not found in the list of active addons.", owner.Data(), entry.GetContext().Data());
  return _mode != GModeNetware;
}

// ---- weather ----

float World::WeatherRandom() { return GRandGen.NextFloat(); }

void World::FinishWeatherInit() {
  _weatherTime = 0;
  _aperture = 1.0f;
  _apertureSet = -1.0f;
  _camUseNVG = false;
  OnCameraCut();
  RecalculateSkyForClock();
  if (GLandscape) {
    GLandscape->SetOvercast(_actualOvercast, true);
    GLandscape->SetFog(_actualFog);
  }
  RecalculateSkyForClock();
}

void World::InitDefaultWeather() {
  _actualOvercast = _wantedOvercast = LoadDefaultOvercast;
  _actualFog = _wantedFog = LoadDefaultFog;
  _speedOvercast = _speedFog = LoadDefaultSpeed;
  _nextWeatherChange = 0;
  _compassToggled = _watchToggled = _gpsToggled = false;
  SetStartClock();
  FinishWeatherInit();
}

void World::InitWeatherFromConfig(const ParamEntry &worldClass) {
  _actualOvercast = LoadWeatherShare(worldClass, "startWeather", LoadDefaultOvercast);
  _wantedOvercast = LoadWeatherShare(worldClass, "forecastWeather", _actualOvercast);
  _actualFog = LoadWeatherShare(worldClass, "startFog", LoadDefaultFog);
  _wantedFog = LoadWeatherShare(worldClass, "forecastFog", _actualFog);
  _nearImportanceDistributionTime = _farImportanceDistributionTime = 0;
  _speedOvercast = std::fabs(_wantedOvercast - _actualOvercast) / LoadForecastSeconds;
  _speedFog = std::fabs(_wantedFog - _actualFog) / LoadForecastSeconds;
  _nextWeatherChange = LoadForecastSeconds;

  // The clock: the default 8:00 on day 130 of 1985 where an entry is
  // missing or is no valid time or date.
  float timePart = 8.0f / (24.0f * 365.0f), datePart = 130.0f / 365.0f;
  int year = 1985;
  if (ParamEntryPtr time = LoadValue(worldClass, "startTime")) {
    int fields[2] = {};
    const RString text = time->GetValue();
    if (LoadFields(text.Data(), ':', fields, 2) && fields[0] >= 0 && fields[0] < 24 && fields[1] >= 0 &&
        fields[1] < 60) {
      timePart = DateToYearFraction(2000, 1, 1, fields[0], fields[1]);
    } else {
      LogReportLine("%s: '%s' is no time (hour:minute), 8:00 kept", worldClass.GetContext("startTime").Data(),
                    text.Data());
    }
  }
  if (ParamEntryPtr date = LoadValue(worldClass, "startDate")) {
    int fields[3] = {};
    const RString text = date->GetValue();
    bool valid = LoadFields(text.Data(), '/', fields, 3);
    int y = valid ? fields[2] : 0;
    if (valid && y < 100) y += 2000;
    valid = valid && fields[1] >= 1 && fields[1] <= 12 && fields[0] >= 1 &&
            fields[0] <= Clock::GetDaysInMonth(y, fields[1] - 1);
    if (valid) {
      year = y;
      datePart = DateToYearFraction(y, fields[1], fields[0], 0, 0);
    } else {
      LogReportLine("%s: '%s' is no date (day/month/year), 10/5/1985 kept", worldClass.GetContext("startDate").Data(),
                    text.Data());
    }
  }
  Glob().clock.SetTime(timePart, datePart, year);
  FinishWeatherInit();
}

void World::InitWeather(const WeatherIntel &intel) {
  auto share = [](float value) { return LoadClamp01(value); };
  _actualOvercast = share(intel.weather);
  _wantedOvercast = share(intel.weatherForecast);
  _actualFog = share(intel.fog);
  _wantedFog = share(intel.fogForecast);
  _nearImportanceDistributionTime = _farImportanceDistributionTime = 0;
  _speedOvercast = std::fabs(_wantedOvercast - _actualOvercast) / LoadForecastSeconds;
  _speedFog = std::fabs(_wantedFog - _actualFog) / LoadForecastSeconds;
  _nextWeatherChange = LoadForecastSeconds;
  const int month = std::clamp(intel.month, 1, 12);
  const int day = std::clamp(intel.day, 1, Clock::GetDaysInMonth(intel.year, month - 1));
  const int hour = std::clamp(intel.hour, 0, 23), minute = std::clamp(intel.minute, 0, 59);
  Glob().clock.SetTime(DateToYearFraction(2000, 1, 1, hour, minute), DateToYearFraction(intel.year, month, day, 0, 0),
                       intel.year);
  FinishWeatherInit();
  if (ParamEntryPtr world = LoadWorldClass(_currentWorldName.Data())) {
    ParamEntryPtr ambient = world->FindEntry("Ambient");
    if (ambient && ambient->IsClass()) _ambLife->Init(*ambient);
  }
}

void World::SimulateWeather(float deltaT) {
  const float seconds = IsSimulationEnabled() && deltaT > 0 ? deltaT : 0.0f;

  // 1. The clock; the light follows a new hour or day.
  Clock &clock = Glob().clock;
  tm before{}, after{};
  clock.GetDate(before);
  if (seconds > 0) clock.AdvanceTime(seconds * OneSecond);
  clock.GetDate(after);
  const bool newLight = before.tm_hour != after.tm_hour || before.tm_yday != after.tm_yday;
  if (newLight) RecalculateSkyForClock();

  // 2. The landscape's own time.
  if (GLandscape) GLandscape->SimulateWeather(seconds);
  if (newLight) RecalculateSkyForClock();

  // 3. Overcast and fog toward their targets, new targets at each change.
  if (seconds > 0) {
    // Values from a save that are not finite start the weather's time anew.
    if (!std::isfinite(_weatherTime) || !std::isfinite(_nextWeatherChange)) _weatherTime = _nextWeatherChange = 0;
    _wantedOvercast = LoadClamp01(_wantedOvercast);
    _wantedFog = LoadClamp01(_wantedFog);
    _actualOvercast = LoadApproach(LoadClamp01(_actualOvercast), _wantedOvercast, _speedOvercast * seconds);
    _actualFog = LoadApproach(LoadClamp01(_actualFog), _wantedFog, _speedFog * seconds);
    _weatherTime += seconds;
    while (_weatherTime >= _nextWeatherChange) {
      _actualOvercast = _wantedOvercast;
      _actualFog = _wantedFog;
      const float r1 = WeatherRandom(), r2 = WeatherRandom();
      const float interval = ((r1 + r2) * 0.5f + 0.1f) * 43200.0f + 1200.0f;
      _nextWeatherChange += interval;
      _wantedOvercast += WeatherRandom() - 0.5f;
      _wantedFog += 0.4f * WeatherRandom() - 0.2f;
      _speedOvercast = std::fabs(_wantedOvercast - _actualOvercast) / interval;
      _speedFog = std::fabs(_wantedFog - _actualFog) / interval;
      // A change far behind (a save's time, or a sum that no longer grows
      // in float) is not caught up change by change: the next comes one
      // interval from now, and the step ends even where adding the
      // interval changes nothing.
      if (_nextWeatherChange <= _weatherTime) {
        _nextWeatherChange = _weatherTime + interval;
        break;
      }
    }
  }

  // 4. The landscape takes the result.
  if (GLandscape) {
    GLandscape->SetOvercast(_actualOvercast, false);
    GLandscape->SetFog(_actualFog);
  }
}

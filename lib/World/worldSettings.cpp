// The world's creation of entities with ids, view distance and terrain
// grid, weather change, calendar date, reaction to time jumps and the
// script lock on user input.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Jumps longer than these (seconds) reset the eye adaptation and update the
// light sources.
constexpr float ApertureJump = 1800.0f;
constexpr float LightJump = 120.0f;
// Grids finer than this count as fine (metres).
constexpr float FineTerrainGrid = 49.0f;

// Gives a made entity the landscape's next vehicle id.
Ref<Entity> WithNextId(Ref<Entity> entity) {
  if (entity && GLandscape) entity->SetVehicleId(GLandscape->NextVehicleId());
  return entity;
}

} // namespace

Ref<Entity> World::NewVehicleWithID(const char *typeName, const char *shapeName, bool fullCreate) {
  return WithNextId(::NewVehicle(typeName, shapeName, fullCreate));
}

Ref<Entity> World::NewVehicleWithIDFromType(EntityAIType *type, bool fullCreate) {
  return WithNextId(::NewVehicle(type, fullCreate));
}

Ref<Entity> World::NewNonAIVehicleWithID(const char *typeName, const char *shapeName, bool fullCreate) {
  return WithNextId(::CreateNonAIVehicle(typeName, shapeName, fullCreate));
}

Ref<Entity> World::NewNonAIVehicleWithIDFromType(EntityType *type, bool fullCreate) {
  return WithNextId(::CreateNonAIVehicle(type, fullCreate));
}

Ref<Entity> World::NewNonAIVehicle(const char *typeName, const char *shapeName, bool fullCreate) {
  return ::CreateNonAIVehicle(typeName, shapeName, fullCreate);
}

void World::SetWeather(float overcast, float fog, float seconds) {
  if (overcast < 0) overcast = _actualOvercast;
  if (fog < 0) fog = _actualFog;
  overcast = std::clamp(overcast, 0.0f, 1.0f);
  fog = std::clamp(fog, 0.0f, 1.0f);
  if (seconds <= 0) {
    _actualOvercast = _wantedOvercast = overcast;
    _actualFog = _wantedFog = fog;
    _nextWeatherChange = _weatherTime;
    _speedOvercast = _speedFog = 0;
    if (GLandscape) {
      GLandscape->SetOvercast(overcast, true);
      GLandscape->SetFog(fog);
    }
    return;
  }
  _wantedOvercast = overcast;
  _wantedFog = fog;
  _nextWeatherChange = _weatherTime + seconds;
  _speedOvercast = std::fabs(overcast - _actualOvercast) / seconds;
  _speedFog = std::fabs(fog - _actualFog) / seconds;
}

void World::GetDate(int &year, int &month, int &day, int &hour, int &minute) const {
  tm date{};
  Glob().clock.GetDate(date);
  year = date.tm_year + 1900;
  month = date.tm_mon + 1;
  day = date.tm_mday;
  hour = date.tm_hour;
  minute = date.tm_min;
}

void World::SetDate(int year, int month, int day, int hour, int minute) {
  // Scripts pass any month and day and no range is checked: the months
  // before `month` are summed, those past December running on into the
  // following years (month 14 adds all of this year and January of the
  // next); a month below 1 adds nothing.
  int dayOfYear = day - 1;
  for (int k = 1; k < month; ++k) dayOfYear += Clock::GetDaysInMonth(year + (k - 1) / 12, (k - 1) % 12);
  const float timeOfYear = float(dayOfYear) / 365.0f;
  const float timeOfDay = float(hour) / 8760.0f + float(minute) / 525600.0f;
  Glob().clock.SetTime(timeOfDay, timeOfYear, year);
  RecalculateSkyForClock();
  UpdateLightSources();
}

void World::RecalculateSkyForClock() const {
  auto *scene = dynamic_cast<Scene *>(GScene);
  if (!scene) return;
  if (LightSun *sun = scene->MainLight()) sun->Recalculate(this);
  scene->UpdateLighting(1.0f, GLandscape);
}

void World::OnTimeSkipped(float seconds) {
  const float jump = std::fabs(seconds);
  if (jump > ApertureJump) {
    _apertureReset = true;
    _apertureResetValue = 0;
    if (GEngine) GEngine->OnTimeJump();
  }
  if (jump > LightJump) UpdateLightSources();
}

void World::DisableUserInput(bool disable) {
  if (disable) {
    if (_userInputDisabled++ == 0) GInput().ClearKeys();
  } else {
    --_userInputDisabled;
  }
}

void World::SetViewDistance(int mode) {
  float viewDistance = 0, terrainGrid = 0;
  GetViewDistanceLimits(viewDistance, terrainGrid, mode);
  GViewDistance = viewDistance;
  UpdateDistanceLimits();
  LogDebugLine("Visibility set to %f", double(viewDistance));
  // The landscape's segment sizes follow the view distance.
  if (GLandscape) GLandscape->InitLandCache(false);
}

void World::SetTerrainGrid(float grid, bool refresh) {
  _terrainGridHard = grid;
  SetViewDistance(_mode);
  if (!GLandscape) return;
  GLandscape->UpdateTerrainLodBias();
  if (refresh && GScene) GLandscape->RecreateCaches(GScene->GetCameraPosition());
}

bool World::IsTerrainGridFine() const {
  float viewDistance = 0, grid = 0;
  GetViewDistanceLimits(viewDistance, grid, _mode);
  return grid < FineTerrainGrid;
}

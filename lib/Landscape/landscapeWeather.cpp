// The landscape's weather: the operations scripts, the world and the scene
// call on the landscape, each forwarded to its Weather, and the frame step
// that moves the tide and the swell of the sea.
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Landscape/weather.hpp"

namespace {

// The tide's share of the sun's and the moon's heights, the swell's height
// and the factor that turns milliseconds times the swell frequency into
// radians.
constexpr float TideScale = 0.75f;
constexpr float SwellHeight = 0.25f;
constexpr float SwellRadiansPerMs = 0.006283186f;

} // namespace

void Landscape::CreateWeather() { _weather = new Weather(*(Pars() >> "CfgWorlds" >> "DefaultWorld" >> "Weather")); }

void Landscape::LoadWeather(const ParamEntry &cls) { _weather->Load(*(cls >> "Weather")); }

void Landscape::SimulateWeather(float deltaT) {
  if (_engine) _engine->SetRain(_weather->GetRainDensity());
  _weather->Simulate(*this, deltaT);
  float sun = 0, moon = 0;
  if (GScene) {
    sun = GScene->GetSunDirection().Y();
    moon = GScene->GetMoonDirection().Y();
  }
  _tideLevel = TideScale * (sun * sun + moon * moon);
  _seaLevel = _tideLevel;
  if (!(_engine && _engine->IsWaterWaves())) {
    const float now = static_cast<float>(Glob().time);
    _seaLevel += SwellHeight * std::sin(now * _seaOscillationRate * SwellRadiansPerMs);
  }
}

void Landscape::SetOvercast(float overcast, bool force) { _weather->SetOvercast(*this, overcast, force); }
void Landscape::SetFog(float fog) { _weather->SetFog(fog); }
int32_t Landscape::SetRain(float density, float seconds) { return _weather->SetRain(density, seconds); }
void Landscape::SetWind(float x, float y, float z, bool manual) { _weather->SetWind(Vector3P(x, y, z), manual); }
void Landscape::ResetWeather() { _weather->Reset(); }

Vector3P Landscape::GetWind() const { return _weather->GetWind(); }
Vector3P Landscape::GetWindSlow() const { return _weather->GetWindSlow(); }
float Landscape::GetRainDensity() const { return _weather->GetRainDensity(); }

float Landscape::GetCurrentOvercast() const { return _weather->GetOvercast(); }
float Landscape::GetCloudFactor() const {
  float factor = _weather->GetCloudsAlpha();
  ClampFloat(factor, 0, 1);
  return factor;
}
float Landscape::GetCloudTravel() const { return _weather->GetCloudsPos(); }
float Landscape::GetSkyThrough() const { return _weather->GetSkyThrough(); }
float Landscape::GetCloudsAlpha() const { return _weather->GetCloudsAlpha(); }
float Landscape::GetCloudsBright() const { return _weather->GetCloudsBright(); }

LightingValues Landscape::GetLighting(float sunHeight, float brightness) const {
  return _weather->GetLighting(sunHeight, brightness);
}
void Landscape::GetSkyColors(float sunHeight, Color &colorA, Color &colorB) const {
  _weather->GetSkyColors(sunHeight, colorA, colorB);
}
float Landscape::GetCloudDiffuse() const { return _weather->GetCloudDiffuse(); }
float Landscape::GetWaves() const { return _weather->GetWaves(); }

float Landscape::GetSeaLevelMax() const {
  return _engine && _engine->IsWaterWaves() ? _seaLevel + GetWaves() : _seaLevel;
}

LSError Landscape::SerializeWeather(ParamArchive &ar) { return _weather->Serialize(ar); }

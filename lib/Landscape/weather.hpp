#pragma once
// The weather of a landscape: overcast, fog, rain, wind, cloud movement and
// the lightning timer, stepped once per frame by the world, and the world's
// weather configuration: an overcast table (sky textures, cloud values and
// waves per overcast) and lighting tables (light colours per sun height, one
// table per lighting overcast). The converter makes one with every
// landscape and reads the world's "Weather" class, but never steps it.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/thunderBolt.hpp"

class Landscape;
class ParamEntry;
class Texture;

// One row of the overcast table.
struct OvercastEntry {
  float overcast = 0;
  Ref<Texture> sky, skyR, horizon;
  // Derived from the sky texture's colour; white without a sky texture.
  Color skyColor{1, 1, 1, 1}, skyTopColor{1, 1, 1, 1};
  float alpha = 0, bright = 0, speed = 0, through = 0, cloudDiffuse = 0, waves = 0, lightingOvercast = 0;
};

// One row of a lighting table. Diffuse colours are the total light minus
// the ambient light, both clamped at 0; every alpha is 1.
struct LightingEntry {
  // Sine of the sun's elevation.
  float sunHeight = 0;
  Color diffuseLow, ambientLow, diffuseHigh, ambientHigh, colorA, colorB;
  float lightValue = 1;
};

struct LightingTable {
  float overcast = 0;
  AutoArray<LightingEntry> rows;
};

// The light colours of one sun height and brightness.
struct LightingValues {
  Color ambient{0, 0, 0, 1}, diffuse{0, 0, 0, 1}, third{0, 0, 0, 1};
  float lightValue = 1;
};

// Where a value lies in a table ordered by a key: rows lower and upper
// blended by t (lower == upper and t == 0 outside the table).
struct TableBlend {
  int lower = 0, upper = 0;
  float t = 0;
};

// The overcast table and the lighting tables of a world.
class WeatherConfig {
public:
  // Reads the subclasses of "Overcast" and of "Lighting" of a "Weather"
  // class; a world without them gets the default entry or table, reported.
  void Load(const ParamEntry &weather);

  int NOvercastEntries() const { return _overcast.Size(); }
  const OvercastEntry &GetOvercastEntry(int i) const { return _overcast[i]; }
  int NLightingTables() const { return _lighting.Size(); }
  const LightingTable &GetLightingTable(int i) const { return _lighting[i]; }

  // The two overcast entries around x: the first whose "overcast" exceeds x
  // and the one before it.
  TableBlend OvercastAround(float x) const;
  // A field of the overcast table at x, blended linearly.
  float Interpolate(float OvercastEntry::*field, float x) const;
  // The lighting tables around lightingOvercast, each evaluated at the sun
  // height, blended linearly.
  LightingValues GetLighting(float lightingOvercast, float sunHeight, float brightness) const;
  void GetSkyColors(float lightingOvercast, float sunHeight, Color &colorA, Color &colorB) const;

private:
  AutoArray<OvercastEntry> _overcast;
  AutoArray<LightingTable> _lighting;
};

class Weather : public RefCount {
public:
  // Milliseconds between the random steps of the wind.
  static constexpr int32_t WindStepMs = 5000;
  // How fast the wind and the slow wind follow their target, in m/s per s.
  static constexpr float WindFollowSpeed = 2.0f, WindSlowFollowSpeed = 0.25f;
  // A strike nearer to the camera than this is moved out to it; beyond
  // FarThunderDistance the far thunder sounds.
  static constexpr float MinStrikeDistance = 300.0f, FarThunderDistance = 1000.0f;
  static constexpr float BoltScale = 5.0f;

  // Defaults, then the tables and thunderbolt kinds of the "Weather" class.
  explicit Weather(const ParamEntry &weather);

  // Reads the tables and the two thunderbolt kinds of a "Weather" class.
  void Load(const ParamEntry &weather);
  const WeatherConfig &GetConfig() const { return _config; }
  const ThunderboltPars &GetThunderNorm() const { return _thunderNorm; }
  const ThunderboltPars &GetThunderHeavy() const { return _thunderHeavy; }

  // Sets the overcast (clamped to 0 .. 1) and its cloud values; chooses the
  // sky and horizon textures and the sky colours of the landscape for it.
  void SetOvercast(Landscape &land, float overcast, bool force);
  // One frame of dt seconds: clouds, rain, lightning, fog, wind.
  void Simulate(Landscape &land, float dt);

  void SetFog(float fog);
  int32_t SetRain(float density, float seconds);
  void SetWind(const Vector3P &wind, bool manual);
  void Reset();

  LightingValues GetLighting(float sunHeight, float brightness) const;
  void GetSkyColors(float sunHeight, Color &colorA, Color &colorB) const;
  float GetCloudDiffuse() const { return _config.Interpolate(&OvercastEntry::cloudDiffuse, _skyOvercast); }
  float GetWaves() const { return _config.Interpolate(&OvercastEntry::waves, _skyOvercast); }

  [[nodiscard]] LSError Serialize(ParamArchive &ar);

  float GetOvercast() const { return _overcast; }
  float GetSkyOvercast() const { return _skyOvercast; }
  float GetFog() const { return _fog; }
  float GetCloudsPos() const { return _cloudsPos; }
  float GetCloudsAlpha() const { return _cloudsAlpha; }
  float GetCloudsBright() const { return _cloudsBright; }
  float GetCloudsSpeed() const { return _cloudsSpeed; }
  float GetSkyThrough() const { return _skyThrough; }
  float GetRainDensity() const { return _rainDensity; }
  float GetRainDensityWanted() const { return _rainDensityWanted; }
  float GetRainDensitySpeed() const { return _rainDensitySpeed; }
  int32_t GetRainNextChange() const { return _rainNextChange; }
  int32_t GetLastThunderbolt() const { return _lastThunderbolt; }
  const Vector3P &GetWindBase() const { return _windBase; }
  bool IsWindManual() const { return _windManual; }
  int32_t GetWindLastChange() const { return _windLastChange; }
  const Vector3P &GetWind() const { return _wind; }
  const Vector3P &GetWindSlow() const { return _windSlow; }
  const Vector3P &GetGust() const { return _gust; }
  int32_t GetGustUntil() const { return _gustUntil; }

private:
  void SimulateRain(float dt, int32_t now);
  void SimulateLightning(Landscape &land, int32_t now);
  void SimulateFog();
  void SimulateWind(float dt, int32_t now);

  WeatherConfig _config;
  float _skyOvercast = -1;
  float _overcast = -1;
  float _fog = 0;
  float _cloudsPos = 0;
  float _cloudsAlpha = 0, _cloudsBright = 0;
  float _cloudsSpeed = 0;
  float _skyThrough = 0;
  float _rainDensity = 0;
  float _rainDensityWanted = 0;
  float _rainDensitySpeed = 1;
  int32_t _rainNextChange = 0;
  ThunderboltPars _thunderNorm, _thunderHeavy;
  int32_t _lastThunderbolt = 0;
  Vector3P _windBase = VZero;
  int32_t _windLastChange = 0;
  bool _windManual = false;
  Vector3P _wind = VZero;
  Vector3P _windSlow = VZero;
  Vector3P _gust = VZero;
  int32_t _gustUntil = 0;
};

// Game time now + nearest(ms) (halves to even), saturated to the range of
// a time.
int32_t GameTimeAfter(int32_t now, double ms);

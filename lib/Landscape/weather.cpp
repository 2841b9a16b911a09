/*
 * Drives the sky, rain, lightning, fog and wind from one overcast value between 0 and 1.
 * WeatherConfig reads the overcast entries and lighting tables and interpolates between
 * neighbouring rows; Weather keeps the running state. SetOvercast caches the cloud values and
 * dresses the sky objects, while Simulate advances the rest each step, rain before fog because the
 * fog distance depends on the rain density. Timers are game times in milliseconds made by
 * GameTimeAfter, and random draws come from the shared GRandGen. The configuration must be loaded
 * before the interpolating calls give useful values, which the constructor sees to.
 */
#include "lib/Landscape/weather.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/World/world.hpp"

// Adds in double, so that the sum cannot overflow, and saturates at the int32_t limits. With now =
// 1000, 2.5 ms gives 1002 and 3.5 ms gives 1004.
int32_t GameTimeAfter(int32_t now, double ms) {
  // Rounded with the default rounding mode: to nearest, halves to even.
  const double time = static_cast<double>(now) + std::nearbyint(ms);
  // The negated comparison is also true for NaN, which must not reach the cast below; a NaN delay
  // answers now.
  if (!(time > static_cast<double>(std::numeric_limits<int32_t>::min())))
    return std::isnan(time) ? now : std::numeric_limits<int32_t>::min();
  if (time >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(time);
}

namespace {

// The weather's constants.
namespace WeatherValues {
// Lighting rows: sun elevation in degrees to radians, and the elements.
constexpr float DegreesToRadians = 0.017453292f;
// ReadLightingRow reads the elements 0 to 7 without checking, so Load must drop rows shorter than
// this.
constexpr int LightingRowSize = 8;
// Rain: overcast where rain begins and the scale to full rain.
constexpr float RainOvercast = 0.6f, RainScale = 2.5000002f;
// A draw r gives r * 4/3 + p - 4/3, cut to 0 .. p. At full strength p = 1 a quarter of the draws
// (r < 0.25) end dry; at p = 0.5 those below 0.625 do.
constexpr float RainDrawScale = 1.3333334f;
// Change of density per second, 0.002 to 0.032. The next draw waits 1 / speed seconds, the time of
// a full swing from 0 to 1: about 31 to 500 seconds.
constexpr float RainSpeedRange = 0.03f, RainSpeedMin = 0.002f;
// Full rain dies away in 30 seconds once the overcast no longer allows it.
constexpr float RainStopSpeed = 0.033333335f;
constexpr int32_t RainStopDelayMs = 30000;
// Lightning: overcast where it begins, its scale, and how many places are
// tried (each within 30 land squares of the camera).
constexpr float LightningOvercast = 0.9f, LightningScale = 9.999998f;
constexpr int StrikeSamples = 10;
constexpr float StrikeSpread = 60.0f;
// The longest wait is 60 / (q + 0.001) seconds: about 60 at q = 1, 120 at q = 0.5. The bias keeps
// the divisor above zero when the overcast only just reaches the threshold.
constexpr float StrikePeriod = 60.0f, StrikePeriodBias = 0.001f;
// Fog.
constexpr float FogLightMin = 0.75f, FogLightMax = 1.0f;
constexpr float FogDensityScale = 0.95f;
constexpr float RainViewDistance = 350.0f;
constexpr float FogMaxDistance = 900.0f;
// Maps a clearness of 0.6 .. 1 to 0 .. 1, the share of the view distance that is no longer capped
// at FogMaxDistance.
constexpr float FogClearStart = 0.6f, FogClearScale = 2.5000002f;
constexpr float FogMin = 0.1f, FogMax = 1e6f;
// Wind steps, gusts and the overcast's share of the wind.
constexpr float WindBaseLimit = 4.0f, WindBaseMin = 1.0f;
// In seconds: a gust's end is drawn from a range of 2 at clear sky up to 10 at full overcast.
constexpr float GustTimeScale = 8.0f, GustTimeMin = 2.0f;
constexpr float GustHorizontal = 4.0f, GustHorizontalMin = 0.2f;
constexpr float GustVerticalMin = 0.1f;
constexpr float OvercastWindX = 4.0f, OvercastWindZ = 2.0f;
// The default overcast entry's values.
constexpr float DefaultEntryValue = 0.5f;
} // namespace WeatherValues

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Color Lerp(const Color &a, const Color &b, float t) { return a * (1 - t) + b * t; }

// The first row whose key exceeds x and the one before it; outside the
// table the edge row. Keys are read through key(i).
template <class Key> TableBlend BlendAround(int count, float x, Key key) {
  // Rows must be in ascending key order, since the search stops at the first larger key and
  // nothing here sorts them. With keys 0, 0.5, 1 and x = 0.6 it stops at i = 2, giving lower 1,
  // upper 2 and t = 0.2.
  TableBlend blend;
  if (count <= 0) return blend;
  int i = 0;
  while (i < count && !(key(i) > x)) ++i;
  if (i == 0) return blend;
  // Also taken when x equals the last key, or is NaN, as no key then compares greater.
  if (i == count) {
    blend.lower = blend.upper = count - 1;
    return blend;
  }
  blend.lower = i - 1;
  blend.upper = i;
  // Here k0 <= x < k1, so the divisor is positive even when the table holds equal keys, and t
  // stays below 1.
  const float k0 = key(i - 1), k1 = key(i);
  blend.t = (x - k0) / (k1 - k0);
  return blend;
}

// A colour element of a lighting row: a plain colour, or {colour, e} scaled
// to the luminance 2^e.
Color ReadLightingColor(const IParamArrayValue &item) {
  Color color;
  // The nested array in front tells the {colour, e} form from a plain colour. A colour of
  // luminance 0.5 with e = 3 is multiplied by 8 / 0.5 = 16.
  if (item.GetItemCount() == 2 && item[0] && item[0]->IsArrayValue()) {
    [[maybe_unused]] bool read = GetColor(color, *item[0]);
    const IParamArrayValue *exponent = item[1];
    const float luminance = color.Luminance();
    // A black colour has no luminance to scale; it stays black.
    if (exponent && luminance > 0) color = color * (std::exp2(exponent->GetFloat()) / luminance);
  } else {
    [[maybe_unused]] bool read = GetColor(color, item);
  }
  return color;
}

Color Opaque(Color c) {
  c.a = 1;
  return c;
}

// The row gives total and ambient light for low and for high brightness; the diffuse part is what
// remains of the total. A total of 0.8 with an ambient of 0.3 leaves 0.5, and an ambient above the
// total leaves 0 instead of negative light.
LightingEntry ReadLightingRow(const ParamEntry &row) {
  LightingEntry entry;
  // Stored as a sine, so lookups must pass the sine of the elevation too: 30 degrees becomes 0.5.
  entry.sunHeight = std::sin(row[0].GetFloat() * WeatherValues::DegreesToRadians);
  const Color totalLow = ReadLightingColor(row[1]);
  Color ambientLow = ReadLightingColor(row[2]);
  const Color totalHigh = ReadLightingColor(row[3]);
  Color ambientHigh = ReadLightingColor(row[4]);
  Color diffuseLow = totalLow - ambientLow;
  Color diffuseHigh = totalHigh - ambientHigh;
  diffuseLow.SaturateMin0();
  diffuseHigh.SaturateMin0();
  ambientLow.SaturateMin0();
  ambientHigh.SaturateMin0();
  // Alpha is set to 1 whatever the row or the subtraction left in it.
  entry.diffuseLow = Opaque(diffuseLow);
  entry.ambientLow = Opaque(ambientLow);
  entry.diffuseHigh = Opaque(diffuseHigh);
  entry.ambientHigh = Opaque(ambientHigh);
  entry.colorA = Opaque(ReadLightingColor(row[5]));
  entry.colorB = Opaque(ReadLightingColor(row[6]));
  entry.lightValue = row[7].GetFloat();
  return entry;
}

// A texture's colour query converted for the sky: (r, g + 1 - a, b, 1).
Color SkyTextureColor(Texture &texture, float u, float v) {
  const Color c = texture.GetColorAt(u, v, 0);
  return Color(c.r, c.g + 1 - c.a, c.b, 1);
}

// A texture named by the entry's key, with the hints and the load request
// the colour queries want; the queries run between them.
Ref<Texture> LoadSkyTexture(const ParamEntry &cls, const char *key, OvercastEntry *colors) {
  // Without a texture the function returns early and the entry's colours keep their defaults. The
  // colours are sampled once, at load, so that SetOvercast only has to blend them.
  const RString name = NormalizeTextureName((cls >> key)->GetValue());
  Ref<Texture> texture = GlobLoadTexture(name.Data() ? name.Data() : "");
  if (!texture) return texture;
  texture->SetUsageHint(4);
  if (GEngine && GEngine->TextBank()) GEngine->TextBank()->UseMipmap(texture, 1, 0, 100);
  if (colors) {
    colors->skyColor = SkyTextureColor(*texture, 1, 1);
    // The mean of two samples, halfway up the texture and at v = 0, while skyColor above comes
    // from v = 1.
    colors->skyTopColor = (SkyTextureColor(*texture, 1, 0.5f) + SkyTextureColor(*texture, 1, 0)) * 0.5f;
  }
  texture->SetUsageHint(2);
  return texture;
}

OvercastEntry ReadOvercastEntry(const ParamEntry &cls) {
  OvercastEntry entry;
  entry.overcast = (cls >> "overcast")->GetFloat();
  entry.sky = LoadSkyTexture(cls, "sky", &entry);
  entry.skyR = LoadSkyTexture(cls, "skyR", nullptr);
  entry.horizon = LoadSkyTexture(cls, "horizon", nullptr);
  entry.alpha = (cls >> "alpha")->GetFloat();
  entry.bright = (cls >> "bright")->GetFloat();
  entry.speed = (cls >> "speed")->GetFloat();
  entry.through = (cls >> "through")->GetFloat();
  entry.cloudDiffuse = (cls >> "cloudDiffuse")->GetFloat();
  entry.waves = (cls >> "waves")->GetFloat();
  entry.lightingOvercast = (cls >> "lightingOvercast")->GetFloat();
  return entry;
}

// One table at a sun height.
LightingValues TableLighting(const LightingTable &table, float sunHeight, float brightness) {
  LightingValues out;
  const int n = table.rows.Size();
  if (n == 0) return out;
  // Brightness picks between a row's low and high colours; the light value does not depend on it.
  auto rowValues = [brightness](const LightingEntry &row, LightingValues &v) {
    v.ambient = Lerp(row.ambientLow, row.ambientHigh, brightness);
    v.diffuse = Lerp(row.diffuseLow, row.diffuseHigh, brightness);
    v.lightValue = row.lightValue;
  };
  // At or beyond the first and the last row: that row, lit by its low
  // diffuse colour.
  const LightingEntry *edge = nullptr;
  // Negated, so that a NaN height takes the first row. A table with a single row always ends in
  // one of these two branches, so the blend below has two distinct rows.
  if (!(sunHeight > table.rows[0].sunHeight)) edge = &table.rows[0];
  else if (!(sunHeight < table.rows[n - 1].sunHeight)) edge = &table.rows[n - 1];
  if (edge) {
    rowValues(*edge, out);
    out.third = edge->diffuseLow;
    return out;
  }
  const TableBlend b = BlendAround(n, sunHeight, [&table](int i) { return table.rows[i].sunHeight; });
  const LightingEntry &r0 = table.rows[b.lower], &r1 = table.rows[b.upper];
  LightingValues v0, v1;
  rowValues(r0, v0);
  rowValues(r1, v1);
  out.ambient = Lerp(v0.ambient, v1.ambient, b.t);
  out.diffuse = Lerp(v0.diffuse, v1.diffuse, b.t);
  out.lightValue = Lerp(v0.lightValue, v1.lightValue, b.t);
  // Brightness plays no part in this colour: it is the larger of the blended low diffuse colour
  // and the blended colorB.
  out.third = Lerp(r0.diffuseLow, r1.diffuseLow, b.t).MaxWith(Lerp(r0.colorB, r1.colorB, b.t));
  return out;
}

void TableSkyColors(const LightingTable &table, float sunHeight, Color &colorA, Color &colorB) {
  // Opaque black is the answer for a table without rows. Outside the table the blend names the
  // edge row twice, so the same interpolation serves there.
  colorA = colorB = Color(0, 0, 0, 1);
  const int n = table.rows.Size();
  if (n == 0) return;
  const TableBlend b = BlendAround(n, sunHeight, [&table](int i) { return table.rows[i].sunHeight; });
  const LightingEntry &r0 = table.rows[b.lower], &r1 = table.rows[b.upper];
  colorA = Lerp(r0.colorA, r1.colorA, b.t);
  colorB = Lerp(r0.colorB, r1.colorB, b.t);
}

// Moves from towards to by at most step.
Vector3P MoveTowards(const Vector3P &from, const Vector3P &to, float step) {
  const Vector3P d = to - from;
  const float size = d.Size();
  // Returning the target itself ends the approach exactly instead of overshooting, and with a step
  // of 0 or more it keeps a zero distance out of the division. From 0 towards 4 with step 1 the
  // factor is 0.25, which gives 1.
  if (size <= step) return to;
  return from + d * (step / size);
}

// Every section of the first level of the object's model gets the texture
// and the material; nothing without a model or levels.
void SetSkyObjectTexture(Object *object, Texture *texture, TexMaterial *material) {
  LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
  if (!model || model->NLevels() == 0) return;
  // The lock must live through the loop, as it gives the access to the level's sections.
  ShapeUsedLock level(model, 0);
  if (!level) return;
  for (int i = 0; i < level->NSections(); ++i) {
    ShapeSection &section = level->GetSection(i);
    section.SetTexture(texture);
    section.SetMaterial(material);
  }
}

} // namespace

// ---- WeatherConfig ----

void WeatherConfig::Load(const ParamEntry &weather) {
  // Both lists are emptied first, so a second Load replaces the configuration. Entries keep the
  // order of the file, which the searches rely on to be ascending, and each list ends up with at
  // least one element.
  _overcast.Clear();
  _lighting.Clear();
  ParamEntryPtr overcast = weather >> "Overcast";
  for (int i = 0; i < overcast->GetEntryCount(); ++i) {
    ParamEntryPtr entry = overcast->GetEntry(i);
    if (entry && entry->IsClass()) _overcast.Add(ReadOvercastEntry(*entry));
  }
  if (_overcast.Size() == 0) {
    OvercastEntry entry;
    entry.overcast = WeatherValues::DefaultEntryValue;
    entry.alpha = entry.bright = entry.speed = entry.through = WeatherValues::DefaultEntryValue;
    entry.cloudDiffuse = entry.waves = entry.lightingOvercast = WeatherValues::DefaultEntryValue;
    _overcast.Add(entry);
    LogReportLine("No weather defined in %s", overcast->GetContext().Data());
  }

  ParamEntryPtr lighting = weather >> "Lighting";
  for (int i = 0; i < lighting->GetEntryCount(); ++i) {
    ParamEntryPtr tableClass = lighting->GetEntry(i);
    if (!tableClass || !tableClass->IsClass()) continue;
    LightingTable table;
    table.overcast = (*tableClass >> "overcast")->GetFloat();
    for (int j = 0; j < tableClass->GetEntryCount(); ++j) {
      ParamEntryPtr row = tableClass->GetEntry(j);
      // Rows are arrays of eight elements; a shorter array is skipped like
      // any other entry, so its missing elements are never read.
      if (!row || row->IsClass() || !row->IsArray() || row->GetSize() < WeatherValues::LightingRowSize) continue;
      table.rows.Add(ReadLightingRow(*row));
    }
    _lighting.Add(std::move(table));
  }
  if (_lighting.Size() == 0) {
    _lighting.Add(LightingTable());
    LogReportLine("No lighting defined in %s", lighting->GetContext().Data());
  }
}

TableBlend WeatherConfig::OvercastAround(float x) const {
  return BlendAround(_overcast.Size(), x, [this](int i) { return _overcast[i].overcast; });
}

// The member pointer chooses which value to blend, so one function serves all the float fields of
// an entry.
float WeatherConfig::Interpolate(float OvercastEntry::*field, float x) const {
  if (_overcast.Size() == 0) return 0;
  const TableBlend b = OvercastAround(x);
  return Lerp(_overcast[b.lower].*field, _overcast[b.upper].*field, b.t);
}

// Interpolates in two directions: by sun height inside each of the two neighbouring tables, then
// between the two results by overcast. The tables may therefore have different rows and row
// counts.
LightingValues WeatherConfig::GetLighting(float lightingOvercast, float sunHeight, float brightness) const {
  if (_lighting.Size() == 0) return LightingValues();
  const TableBlend b =
      BlendAround(_lighting.Size(), lightingOvercast, [this](int i) { return _lighting[i].overcast; });
  const LightingValues v0 = TableLighting(_lighting[b.lower], sunHeight, brightness);
  // Beyond the first or last table both indices are the same, so the second lookup can be spared.
  if (b.upper == b.lower) return v0;
  const LightingValues v1 = TableLighting(_lighting[b.upper], sunHeight, brightness);
  LightingValues out;
  out.ambient = Lerp(v0.ambient, v1.ambient, b.t);
  out.diffuse = Lerp(v0.diffuse, v1.diffuse, b.t);
  out.third = Lerp(v0.third, v1.third, b.t);
  out.lightValue = Lerp(v0.lightValue, v1.lightValue, b.t);
  return out;
}

void WeatherConfig::GetSkyColors(float lightingOvercast, float sunHeight, Color &colorA, Color &colorB) const {
  colorA = colorB = Color(0, 0, 0, 1);
  if (_lighting.Size() == 0) return;
  const TableBlend b =
      BlendAround(_lighting.Size(), lightingOvercast, [this](int i) { return _lighting[i].overcast; });
  Color a0, b0, a1, b1;
  TableSkyColors(_lighting[b.lower], sunHeight, a0, b0);
  TableSkyColors(_lighting[b.upper], sunHeight, a1, b1);
  colorA = Lerp(a0, a1, b.t);
  colorB = Lerp(b0, b1, b.t);
}

// ---- Weather ----

Weather::Weather(const ParamEntry &weather) {
  const int32_t now = Glob().time;
  // Due at once, so the first rainy step may already draw a density.
  _rainNextChange = now;
  // Lies in the past, so the first step with enough overcast can strike without waiting.
  _lastThunderbolt = now - 1000;
  Load(weather);
}

// Replaces the configuration only. The cloud values, sky textures and colours derived from it stay
// as they are until SetOvercast runs, with force if the overcast has not changed.
void Weather::Load(const ParamEntry &weather) {
  _thunderNorm.Load(*(weather >> "ThunderboltNorm"));
  _thunderHeavy.Load(*(weather >> "ThunderboltHeavy"));
  _config.Load(weather);
}

void Weather::SetOvercast(Landscape &land, float overcast, bool force) {
  ClampFloat(overcast, 0, 1);
  // The comparison is with the last value applied, so a slow drift of tiny steps still takes
  // effect once it adds up to more than 0.001.
  if (force || std::fabs(overcast - _overcast) > 0.001f) {
    _overcast = overcast;
    auto clamped = [this, overcast](float OvercastEntry::*field) {
      float v = _config.Interpolate(field, overcast);
      ClampFloat(v, 0, 1);
      return v;
    };
    _cloudsAlpha = clamped(&OvercastEntry::alpha);
    _cloudsBright = clamped(&OvercastEntry::bright);
    _skyThrough = clamped(&OvercastEntry::through);
    // Unlike the three values above, the speed is not limited to 0 .. 1.
    _cloudsSpeed = _config.Interpolate(&OvercastEntry::speed, overcast);
  }
  // The sky has its own last value, because the lighting queries read _skyOvercast: light and sky
  // textures then change together.
  if (!(force || std::fabs(overcast - _skyOvercast) > 0.001f)) return;
  _skyOvercast = overcast;
  if (_config.NOvercastEntries() == 0) return;
  const TableBlend blend = _config.OvercastAround(overcast);
  const OvercastEntry &a = _config.GetOvercastEntry(blend.lower);
  const OvercastEntry &b = _config.GetOvercastEntry(blend.upper);
  const float t = blend.t;

  // Each sky shows A's texture in its sections and B's in the material's
  // second stage, faded in by the material's constant colour.
  struct SkyLayer {
    Object *object;
    TexMaterial *material;
    Ref<Texture> OvercastEntry::*texture;
  };
  const SkyLayer layers[] = {{land.GetSkyObject(), land.GetSkyMaterial(), &OvercastEntry::sky},
                             {land.GetHorizonObject(), land.GetHorizonMaterial(), &OvercastEntry::horizon}};
  for (const SkyLayer &layer : layers) {
    LODShapeWithShadow *model = layer.object ? layer.object->GetShape() : nullptr;
    if (!model || model->NLevels() == 0) continue;
    SetSkyObjectTexture(layer.object, a.*layer.texture, layer.material);
    if (layer.material) {
      layer.material->SetStageTexture(1, b.*layer.texture);
      // The alpha is A's weight: t = 0.25 gives 0.75. At the ends of the table A and B are the
      // same entry, so the weight makes no difference.
      layer.material->SetCustomColor(Color(1, 1, 1, 1 - t));
    }
  }
  for (int i = 0; i < land.SkyReflectionMaterials().Size(); ++i) {
    TexMaterial *material = land.SkyReflectionMaterials()[i];
    if (!material) continue;
    // The reflections get the same pair of entries and the same weight as the sky, so that the two
    // match.
    material->SetStageTexture(4, a.skyR);
    material->SetStageTexture(5, b.skyR);
    material->SetCustomValue(1 - t);
  }
  land.SetSkyColors(Lerp(a.skyColor, b.skyColor, t), Lerp(a.skyTopColor, b.skyTopColor, t));
}

void Weather::Simulate(Landscape &land, float dt) {
  const int32_t now = Glob().time;
  _cloudsPos += _cloudsSpeed * dt;
  // A step of no length leaves rain and lightning alone, while fog is still computed and the
  // wind's timer still checked.
  if (dt > 0) SimulateRain(dt, now);
  if (dt > 0 && _overcast >= WeatherValues::LightningOvercast) SimulateLightning(land, now);
  SimulateFog();
  SimulateWind(dt, now);
}

void Weather::SimulateRain(float dt, int32_t now) {
  // Overcast 0.6 gives 0, 0.8 gives 0.5 and 1 gives full strength.
  float p = (_overcast - WeatherValues::RainOvercast) * WeatherValues::RainScale;
  if (p > 0) {
    if (p > 1) p = 1;
    // A new target is drawn only when the time has come and the density has reached the previous
    // target, so a running change is never cut short by a draw.
    if (now >= _rainNextChange && std::fabs(_rainDensityWanted - _rainDensity) < 1e-6f) {
      float wanted = GRandGen.NextFloat() * WeatherValues::RainDrawScale + p - WeatherValues::RainDrawScale;
      ClampFloat(wanted, 0, p);
      _rainDensityWanted = wanted;
      _rainDensitySpeed = GRandGen.NextFloat() * WeatherValues::RainSpeedRange + WeatherValues::RainSpeedMin;
      _rainNextChange = GameTimeAfter(now, 1000.0 / static_cast<double>(_rainDensitySpeed));
    }
  } else {
    _rainDensityWanted = 0;
    _rainDensitySpeed = WeatherValues::RainStopSpeed;
    // Pushed ahead on every dry step, so the first draw comes 30 seconds after the overcast last
    // was too low. This branch also overrides a density asked for through SetRain.
    _rainNextChange = GameTimeAfter(now, WeatherValues::RainStopDelayMs);
  }
  const float step = _rainDensitySpeed * dt;
  float delta = _rainDensityWanted - _rainDensity;
  // Limiting the move to one step in either direction lands exactly on the target. At 0.03 per
  // second and dt = 0.1 the density moves by at most 0.003.
  ClampFloat(delta, -step, step);
  _rainDensity += delta;
  ClampFloat(_rainDensity, 0, 1);
}

void Weather::SimulateLightning(Landscape &land, int32_t now) {
  // Runs from 0 at overcast 0.9 to 1 at full overcast. It is both the chance of the heavy kind and
  // what shortens the wait for the next strike.
  const float q = (_overcast - WeatherValues::LightningOvercast) * WeatherValues::LightningScale;
  // The field holds the time until which no bolt may strike, as set at the end of this function,
  // not the time of the last one.
  if (!(_lastThunderbolt < now)) return;
  const ThunderboltPars &kind = GRandGen.NextFloat() < q ? _thunderHeavy : _thunderNorm;

  // The highest of a few places around the camera.
  const Vector3P camera = GScene ? GScene->GetCameraPosition() : VZero;
  const float spread = WeatherValues::StrikeSpread * land.GetLandGrid();
  Vector3P point = VZero;
  for (int i = 0; i < WeatherValues::StrikeSamples; ++i) {
    const float x = camera.X() + (GRandGen.NextFloat() - 0.5f) * spread;
    const float z = camera.Z() + (GRandGen.NextFloat() - 0.5f) * spread;
    const float y = land.SurfaceY(x, z);
    if (y > point.Y()) point = Vector3P(x, y, z);
  }
  if ((point - camera).SquareSize() < MinStrikeDistance * MinStrikeDistance) {
    const Vector3P away = (point - camera).Normalized();
    const float x = camera.X() + MinStrikeDistance * away.X();
    const float z = camera.Z() + MinStrikeDistance * away.Z();
    // The ground height is asked for again, since the point has moved away from where it was
    // measured.
    point = Vector3P(x, land.SurfaceY(x, z), z);
  }
  // The converter has no world to show a bolt in; the timer runs all the
  // same.
  if (World *world = GWorld) {
    // Near or far thunder is chosen once, from the camera's place at the strike.
    const bool far = (point - camera).SquareSize() > FarThunderDistance * FarThunderDistance;
    LODShapeWithShadow *model = kind.model;
    Ref<ThunderBolt> bolt = new ThunderBolt(model, far ? kind.soundFar : kind.soundNear);
    bolt->SetScale(BoltScale);
    // The model's centre offset is scaled by the same factor as the bolt, so the two stay in
    // proportion.
    bolt->SetPosition(point + (model ? model->BoundingCenter() : VZero) * BoltScale);
    world->AddEffectEntity(bolt);
  }
  const double r = GRandGen.NextFloat();
  _lastThunderbolt = GameTimeAfter(
      now, r * WeatherValues::StrikePeriod / (static_cast<double>(q) + WeatherValues::StrikePeriodBias) * 1000.0);
}

void Weather::SimulateFog() {
  if (!GScene) return;
  // Dim main light shortens the fog distance by up to a quarter: a red part of 0.2 gives 0.8, and
  // 0.25 or more gives 1.
  float g = 4 * GScene->GetMainLightDiffuse().r;
  ClampFloat(g, WeatherValues::FogLightMin, WeatherValues::FogLightMax);
  const float h = 1 - _fog * WeatherValues::FogDensityScale;
  // Rain draws the view distance towards 350 m, reached at density 1.
  const float l = ((1 - _rainDensity) * GViewDistance + _rainDensity * WeatherValues::RainViewDistance) * g;
  float m = h * MinFloat(WeatherValues::FogMaxDistance, l);
  if (h > WeatherValues::FogClearStart) {
    const float o = (h - WeatherValues::FogClearStart) * WeatherValues::FogClearScale;
    // Fades from the capped to the uncapped distance without a jump, since o is 0 at h = 0.6. With
    // l = 2000 and fog 0.2, h is 0.81 and o 0.525: 0.525 * 1620 + 0.475 * 729 gives about 1197 m.
    // Without fog, m is l itself.
    m = o * (h * l) + (1 - o) * m;
  }
  ClampFloat(m, WeatherValues::FogMin, WeatherValues::FogMax);
  GScene->SetFog(m, m);
}

void Weather::SimulateWind(float dt, int32_t now) {
  // Widened to 64 bits, so that adding the interval cannot overflow near the end of the time
  // range.
  if (static_cast<int64_t>(_windLastChange) + WindStepMs < now) {
    _windLastChange = now;
    if (!_windManual) {
      // The base wind is a random walk held within this limit on x and z: 1 at clear sky, 3 at
      // overcast 0.5, 5 at full overcast.
      const float limit = WeatherValues::WindBaseLimit * _overcast + WeatherValues::WindBaseMin;
      float x = _windBase.X() + GRandGen.PlusMinus(0, 1);
      float z = _windBase.Z() + GRandGen.PlusMinus(0, 1);
      ClampFloat(x, -limit, limit);
      ClampFloat(z, -limit, limit);
      _windBase = Vector3P(x, _windBase.Y(), z);
    }
    // Gusts are drawn for a manual wind as well. A negative u puts the end before now, so that no
    // gust blows until the next draw.
    const float u = GRandGen.PlusMinus(0, WeatherValues::GustTimeScale * _overcast + WeatherValues::GustTimeMin);
    _gustUntil = GameTimeAfter(now, 1000.0 * static_cast<double>(u));
    const float horizontal = WeatherValues::GustHorizontal * _overcast + WeatherValues::GustHorizontalMin;
    const float gx = GRandGen.PlusMinus(0, horizontal);
    const float gy = GRandGen.PlusMinus(0, _overcast + WeatherValues::GustVerticalMin);
    const float gz = GRandGen.PlusMinus(0, horizontal);
    _gust = Vector3P(gx, gy, gz);
  }
  Vector3P target = _windBase;
  // A manual wind is taken as given, without the overcast's share. Otherwise a base of (1, 0, 2)
  // at overcast 0.5 becomes (3, 0, 3).
  if (!_windManual) target += Vector3P(WeatherValues::OvercastWindX, 0, WeatherValues::OvercastWindZ) * _overcast;
  if (now < _gustUntil) target += _gust;
  if (dt > 0) {
    // Both winds chase the same target, each at its own speed, so a gust starts and ends
    // gradually.
    _wind = MoveTowards(_wind, target, WindFollowSpeed * dt);
    _windSlow = MoveTowards(_windSlow, target, WindSlowFollowSpeed * dt);
  }
}

void Weather::SetFog(float fog) {
  ClampFloat(fog, 0, 1);
  // Changes below 0.001 are ignored; the next Simulate turns the stored value into a distance.
  if (std::fabs(fog - _fog) < 0.001f) return;
  _fog = fog;
}

// Sets a target and the speed that reaches it in the given time: from 0.2 to 0.8 in 60 seconds is
// 0.01 per second. The returned game time is when the density arrives and random draws may resume.
int32_t Weather::SetRain(float density, float seconds) {
  ClampFloat(density, 0, 1);
  // The negated test also replaces NaN, and the lower bound keeps the division below finite.
  if (!(seconds >= 0.001f)) seconds = 0.001f;
  _rainDensityWanted = density;
  _rainDensitySpeed = std::fabs(density - _rainDensity) / seconds;
  _rainNextChange = GameTimeAfter(Glob().time, static_cast<double>(seconds) * 1000.0);
  return _rainNextChange;
}

// Only the base changes here; the wind itself moves towards it in the following steps.
void Weather::SetWind(const Vector3P &wind, bool manual) {
  _windBase = wind;
  _windManual = manual;
}

// Stops rain and wind at once, without the gradual approach of Simulate. Overcast and fog keep
// their values.
void Weather::Reset() {
  const int32_t now = Glob().time;
  _rainDensity = 0;
  _rainDensityWanted = 0;
  _rainDensitySpeed = 1;
  _rainNextChange = now;
  _windBase = _wind = _windSlow = VZero;
  _windManual = false;
  // Puts the last change a whole interval back, so a new wind is drawn as soon as the game time
  // moves on.
  _windLastChange = GameTimeAfter(now, -WindStepMs);
}

LightingValues Weather::GetLighting(float sunHeight, float brightness) const {
  // The overcast is first translated into the lighting tables' own scale, which lets several
  // overcast entries share one lighting table.
  const float c = _config.Interpolate(&OvercastEntry::lightingOvercast, _skyOvercast);
  return _config.GetLighting(c, sunHeight, brightness);
}

void Weather::GetSkyColors(float sunHeight, Color &colorA, Color &colorB) const {
  const float c = _config.Interpolate(&OvercastEntry::lightingOvercast, _skyOvercast);
  _config.GetSkyColors(c, sunHeight, colorA, colorB);
}

// Covers only the rain, whose state depends on past random draws. The defaults are the values that
// Reset sets.
LSError Weather::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("rainDensity", _rainDensity, 1, 0.0f));
  PAR_CHECK(ar.Serialize("rainDensityWanted", _rainDensityWanted, 1, 0.0f));
  PAR_CHECK(ar.Serialize("rainDensitySpeed", _rainDensitySpeed, 1, 1.0f));
  PAR_CHECK(ar.Serialize("rainNextChange", _rainNextChange, 1, Glob().time));
  return LSOK;
}

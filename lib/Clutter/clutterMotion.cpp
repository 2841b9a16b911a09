// Clutter motion: the sway of tall clutter in the wind, its bending away
// from entities that push through it and the draw record that carries both
// to the instanced drawing.
#include <algorithm>
#include <array>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Clutter/clutterMotion.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int SineTableSize = 256;

// sin(i 2 pi / 256), filled on first use.
const std::array<float, SineTableSize> &ClutterSineTable() {
  static const std::array<float, SineTableSize> table = [] {
    std::array<float, SineTableSize> values{};
    for (int i = 0; i < SineTableSize; ++i)
      values[size_t(i)] = float(std::sin(double(i) * 6.283185307179586 / double(SineTableSize)));
    return values;
  }();
  return table;
}

// The sway factors of the random bytes, one entry per byte value: the
// speed 0.9 + b 0.2 / 255, the phase b / 255 and the sideways wobble
// b 0.4 / 255 - 0.2. Looked up rather than divided for every item drawn;
// the entries are the same floats.
struct ClutterSwayFactors {
  std::array<float, 256> speed, phase, wobble;
};

const ClutterSwayFactors &SwayFactors() {
  static const ClutterSwayFactors factors = [] {
    ClutterSwayFactors f{};
    for (int b = 0; b < 256; ++b) {
      f.speed[size_t(b)] = 0.9f + float(b) * 0.2f / 255.0f;
      f.phase[size_t(b)] = float(b) / 255.0f;
      f.wobble[size_t(b)] = float(b) * 0.4f / 255.0f - 0.2f;
    }
    return f;
  }();
  return factors;
}

// A bend longer than this (squared) is full: pushing further only keeps it.
constexpr float FullBend2 = 8.955f;
// The longest bend and its square.
constexpr float MaxBend = 3.0f, MaxBend2 = 9.0f;
// A full bend is pushed again only after this many seconds.
constexpr float BendRefreshSeconds = 9.900001f;
// A bend stays whole this long after it was refreshed, then fades out over
// the next minute.
constexpr float BendHoldSeconds = 30.0f, BendFadeSeconds = 60.0f;
constexpr int64_t BendHoldMs = 30000, BendGoneMs = 90000;

} // namespace

float SineTableEntry(int i) { return ClutterSineTable()[size_t(i & (SineTableSize - 1))]; }

float SineTableLookup(float x, float &second) {
  const float fraction = x - float(RoundToInt(x - 0.5f));
  const int i = RoundToInt(fraction * float(SineTableSize));
  const std::array<float, SineTableSize> &table = ClutterSineTable();
  second = table[size_t((i - SineTableSize / 4) & (SineTableSize - 1))];
  return table[size_t(i & (SineTableSize - 1))];
}

Vector3P GetClutterWind(const ClutterInstance &instance, const ClutterWindSources &windSources) {
  Vector3P wind = GLandscape ? GLandscape->GetWind() : VZero;
  for (const ClutterWindSource &source : windSources) {
    if (source.GetLockCount() <= 0)
      FailedAssertion(EntitySource::LinkFile, EntitySource::LinkLockedLine, EntitySource::LinkLockedExpression);
    if (const Entity *entity = source.GetLink()) wind = entity->AdjustAirFlow(instance.position, wind);
  }
  return wind;
}

void ClutterInstance::Bend(const Entity &entity) {
  float pushX = 0, pushZ = 0;
  const float strength = entity.ClutterFlattening(pushX, pushZ, position, radius);
  const float push2 = pushX * pushX + pushZ * pushZ;
  const float bend2 = bendX * bendX + bendZ * bendZ;
  if (push2 < bend2) {
    // A weaker push keeps a strong entity's bend fresh.
    if (strength >= 1) bendTime = GetAppTimeMs();
    return;
  }
  if (push2 > bend2 && bend2 < FullBend2) {
    float factor = 1;
    if (push2 >= MaxBend2) factor = MaxBend / std::sqrt(push2);
    bendX = pushX * factor;
    bendZ = pushZ * factor;
  }
  bendTime = GetAppTimeMs();
}

void ClutterInstance::MakeDrawInstance(ClutterDrawInstance &out, float fade, const ClutterInfo &type,
                                       const ClutterWindSources &windSources, float sunFactor) const {
  MakeDrawInstance(out, fade, type, windSources, sunFactor, GetAppTimeMs());
}

void ClutterInstance::MakeDrawInstance(ClutterDrawInstance &out, float fade, const ClutterInfo &type,
                                       const ClutterWindSources &windSources, float sunFactor, int32_t now) const {
  MakeClutterDrawRecord(*this, out, fade, type, windSources, sunFactor, now);
}

void ClutterMotionOffset(const ClutterInstance &item, const ClutterInfo &type, const ClutterWindSources &windSources,
                         int32_t now, float &ox, float &oz) {
  const float s = item.scale;
  if (type._swayScaleStart < s) {
    const Vector3P wind = GetClutterWind(item, windSources);
    const ClutterSwayFactors &factors = SwayFactors();
    const float phase = factors.speed[item.random[0]] * float(now) * 0.001f + factors.phase[item.random[1]];
    float cosine;
    const float sine = SineTableLookup(phase, cosine);
    const float along = 0.125f + 0.02f * sine;
    const float across = 0.02f * factors.wobble[item.random[2]] * cosine;
    const float k = InterpolateClamped(s, type._swayScaleStart, type._swayScaleFull, 0, 1);
    ox += k * (wind.X() * along - wind.Z() * across);
    oz += k * (wind.Z() * along + wind.X() * across);
  }
  if (type._bendScaleStart < s) {
    // Differences with the "never" time overflow 32 bits.
    const int64_t age = int64_t(now) - int64_t(item.bendTime);
    if (age < BendGoneMs) {
      float bx = item.bendX, bz = item.bendZ;
      // Whole for the first 30 s (e below 30 exactly while age is below
      // 30000 ms).
      if (age >= BendHoldMs) {
        const float e = TimeDifferenceSeconds(now, item.bendTime);
        const float keep = 1 - (e - BendHoldSeconds) / BendFadeSeconds;
        bx *= keep, bz *= keep;
      }
      const float k = InterpolateClamped(s, type._bendScaleStart, type._bendScaleFull, 0, 1);
      ox += bx * k;
      oz += bz * k;
    }
  }
}

void GroundClutterCache::BendAround(const Landscape &landscape, const Entity &entity, const Vector3P &p, float r) {
  const float g = landscape.GetTerrainGrid();
  const int x0 = RoundToInt((p.X() - r) / g - 0.5f), x1 = RoundToInt((p.X() + r) / g - 0.5f) + 1;
  const int z0 = RoundToInt((p.Z() - r) / g - 0.5f), z1 = RoundToInt((p.Z() + r) / g - 0.5f) + 1;
  const int32_t now = GetAppTimeMs();
  const float r2 = r * r;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      GroundClutterCacheItem *cell = GridCell(x, z);
      if (!cell) continue;
      for (int t = 0; t < cell->TypeCount(); ++t) {
        const ClutterInfo &type = *cell->Type(t);
        if (!type._object) continue;
        for (ClutterInstance &instance : cell->EditInstances(t)) {
          if (!(type._bendScaleStart < instance.scale) || instance.position.Distance2(p) > r2) continue;
          const float bend2 = instance.bendX * instance.bendX + instance.bendZ * instance.bendZ;
          if (bend2 < MaxBend2 || TimeDifferenceSeconds(now, instance.bendTime) > BendRefreshSeconds)
            instance.Bend(entity);
        }
      }
    }
}

// ---- the landscape's side ----

namespace {

// The world's lists of simulated entities.
template <class Visit> void ForEachSimulatedEntity(World &world, Visit &&visit) {
  const EntityListView lists[] = {world.Vehicles(), world.SlowVehicles(), world.VerySlowVehicles(), world.Animals()};
  for (const EntityListView &list : lists)
    for (int i = 0; i < list.Size(); ++i)
      if (auto *entity = dynamic_cast<Entity *>(list[i].GetRef())) visit(*entity);
}

} // namespace

void Landscape::CollectWindSources(const Vector3P &camera, float distance) {
  if (!_clutterCache) return;
  _clutterCache->ClearWindSources();
  if (!_world) return;
  ForEachSimulatedEntity(*_world, [&](Entity &entity) {
    if (entity.AffectsArea(camera, distance)) _clutterCache->AddWindSource(&entity);
  });
}

void Landscape::BendClutter(const Vector3P &camera, float distance) {
  if (!_clutterCache || !_world) return;
  ForEachSimulatedEntity(*_world, [&](Entity &entity) {
    Vector3P centre = VZero;
    const float r = entity.ClutterBendingSphere(camera, distance, centre);
    if (r > 0) _clutterCache->BendAround(*this, entity, centre, r);
  });
}

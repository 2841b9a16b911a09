/*
 * Supplies the arithmetic of the preloading: which level a squared distance belongs to, which
 * request lies near a position, and how far away an object counts for its level of detail.
 * Distances stay squared throughout, so no square root is taken.
 */
#include "lib/Landscape/preloadState.hpp"

#include <cmath>

#include "El/Common/highResTimer.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/Scene/sceneInterface.hpp"

namespace {
// Requests nearer than 2 m to a position stand for it.
constexpr float NearestRequestDistance2 = 4.0f;
// A level keeps its storage up to this capacity.
constexpr int LevelKeptCapacity = 32;

// Not owned: a timer set here must live until another one or null replaces it.
const HighResTimer *PreloadTimer = nullptr;
} // namespace

void SetPreloadTimer(const HighResTimer *timer) { PreloadTimer = timer; }

const HighResTimer &GetPreloadTimer() { return PreloadTimer ? *PreloadTimer : GlobalHighResTimer(); }

int PreloadDataStateItem::LevelOf2(float distance2) {
  const int level = GDistanceLevels.LevelOf2(distance2);
  // With 20 levels, -1 becomes 0 and 25 becomes 19.
  return level < 0 ? 0 : level >= LevelCount ? LevelCount - 1 : level;
}

void PreloadDataStateItem::Trim() {
  // A capacity of 40 with 19 entries shrinks to 19, since 40 > 38; with 20 entries it stays.
  for (AutoArray<PreloadRequestEntry> &level : _levels)
    if (level.MaxSize() > LevelKeptCapacity && level.MaxSize() > 2 * level.Size()) level.Realloc(level.Size());
}

PreloadDataStateItem::PreloadDataStateItem() {
  Clear();
  if (GEngine) position = GEngine->GetDefaultPoint();
}

PreloadDataStateItem::~PreloadDataStateItem() = default;

void PreloadDataStateItem::Clear() {
  for (AutoArray<PreloadRequestEntry> &level : _levels) level.Resize(0);
}

PreloadDataState::PreloadDataState() : _main(new PreloadDataStateItem()) {}

PreloadDataState::~PreloadDataState() = default;

int PreloadDataState::FindNearest(const Vector3P &position) const {
  // Starting at the limit lets one strict comparison reject exactly 2 m and keep the earlier of
  // equal requests.
  float best = NearestRequestDistance2;
  int result = -1;
  for (int i = 0; i < _requests.Size(); ++i) {
    const Vector3P &p = _requests[i].position;
    const float dy = p.Y() - position.Y(), dz = p.Z() - position.Z(), dx = p.X() - position.X();
    const float d = dy * dy + dz * dz + dx * dx;
    if (d < best) {
      best = d;
      result = i;
    }
  }
  return result;
}

float PreloadContext::LodDistance2(const Vector3P &objectPosition, float distance) const {
  // For factor 2, offset 10 and distance 100, scaled is 210 and the plain result 44100. With k =
  // 0.25 the cone gives 2500 inside and 11025 outside.
  const double scaled = double(lodFactor) * double(distance) + double(lodOffset);
  if (viewFactor < 0 || !GScene) return float(scaled * scaled);
  const double c = double(GScene->GetProjectionFactorX()) * double(viewFactor);
  const double k = c * c;
  const float cosAngle = (objectPosition - position).CosAngle(direction);
  if (cosAngle >= coneCos) return float(k * double(distance) * double(distance));
  return float(k * scaled * scaled);
}

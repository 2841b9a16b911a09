#pragma once
// The request lists of the world preloading: for every distance level the
// models found around the last gathering place (with their entity types),
// the requests of callers with a keep time, and the distance with which the
// preloading chooses a model's level of detail.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

class LODShape;
class EntityType;

// One model to check: its model and its entity type (null when the object
// has none).
struct PreloadRequestEntry {
  Ref<LODShape> shape;
  Ref<EntityType> type;
};

// What one gathering found, by distance level of the global DistanceLevels.
class PreloadDataStateItem : public RefCount {
public:
  static constexpr int LevelCount = 20;

  // Empty levels, the engine's default point, radius and next gathering
  // time 0.
  PreloadDataStateItem();
  ~PreloadDataStateItem() override;
  PreloadDataStateItem(const PreloadDataStateItem &) = delete;
  PreloadDataStateItem &operator=(const PreloadDataStateItem &) = delete;

  // The level of a squared distance: its level in GDistanceLevels clamped to
  // 0 .. LevelCount - 1.
  static int LevelOf2(float distance2);

  // Releases the entries of every level; the capacities stay.
  void Clear();
  // Shrinks every level whose capacity is above 32 and more than twice its
  // size.
  void Trim();
  AutoArray<PreloadRequestEntry> &Level(int i) { return _levels[i]; }
  const AutoArray<PreloadRequestEntry> &Level(int i) const { return _levels[i]; }

  // Where and how far the last gathering looked, and when the next one is
  // due (application time in ms).
  Vector3P position = VZero;
  float radius = 0;
  uint32_t nextGatherTime = 0;

private:
  AutoArray<PreloadRequestEntry> _levels[LevelCount];
};

// A preload request that expires: its position first.
struct PreloadRequest {
  Vector3P position = VZero;
  uint32_t expireTime = 0; // application time in ms
  bool done = false;
  Ref<PreloadDataStateItem> item;
};

// The preloading state of a landscape: the main item for requests without
// an expiry, and the requests that expire.
class PreloadDataState : public RefCount {
public:
  PreloadDataState();
  ~PreloadDataState() override;
  PreloadDataState(const PreloadDataState &) = delete;
  PreloadDataState &operator=(const PreloadDataState &) = delete;

  PreloadDataStateItem &MainItem() { return *_main; }
  AutoArray<PreloadRequest> &Requests() { return _requests; }
  const AutoArray<PreloadRequest> &Requests() const { return _requests; }

  // The index of the request nearest to the position among those closer
  // than 2 m (the earlier one of equally near ones); -1 when none is.
  int FindNearest(const Vector3P &position) const;

private:
  Ref<PreloadDataStateItem> _main;
  AutoArray<PreloadRequest> _requests;
};

class HighResTimer;
// The clock of the preloading's time limits; null restores the global
// timer. Tests give one that advances as they choose.
void SetPreloadTimer(const HighResTimer *timer);
const HighResTimer &GetPreloadTimer();

// How the preloading weighs an object's distance when it chooses the
// object's level of detail.
struct PreloadContext {
  Vector3P position = VZero;   // where the preloading looks from
  Vector3P direction = VForward; // the view direction
  float viewFactor = -1;       // negative: no view cone
  float coneCos = 2;           // the cosine of the view cone
  float lodFactor = 1;
  float lodOffset = 0;

  // The squared level-of-detail distance of an object at objectPosition,
  // distance metres away: (lodFactor x distance + lodOffset)^2 without a
  // view cone; else scaled by (c x viewFactor)^2, c the horizontal
  // projection factor of the scene's camera, with distance^2 inside the
  // cone and (lodFactor x distance + lodOffset)^2 outside it. Without a
  // scene there is no camera and so no cone.
  float LodDistance2(const Vector3P &objectPosition, float distance) const;
};

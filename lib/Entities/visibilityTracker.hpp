#pragma once
// One entry of an armed entity's cache of line-of-sight results: what one
// weapon holder last saw of one target, and the last fire-line result
// against the place it was last seen. The landscape's view and line tests
// are expensive, so an entry repeats a test only when its refresh interval
// has passed.
#include <cstdint>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class EntityAI;
class EntityAIFull;
class Turret;
struct TurretContext;

namespace VisibilityTracking {
// The debug line of an entry whose target has been deleted.
constexpr const char *ExpiredLine = "VisibilityTracker expired";
// A new entry's last check lies this far in the past, so its first query
// always tests (ms).
constexpr int32_t FirstCheckAgeMs = 60000;
// A sight result above this stores where the target was seen.
constexpr float SeenThreshold = 0.5f;
} // namespace VisibilityTracking

// A plain value: the cache copies and moves entries as it grows and shrinks.
// The target link is a soft link that locks the entity on construction and
// unlocks it on destruction, and whose copy and move keep the lock count
// balanced, so an entry holds exactly one lock on its target however often
// the array relocates it.
struct VisibilityTracker {
  // An entry for the target (never null) and the holder's turret (null for
  // the entity's own weapons), created at the time now (ms).
  VisibilityTracker(EntityAI *target, const Turret *holder, int32_t now);
  // An entry for nothing (the array's raw slots need one).
  VisibilityTracker() = default;

  // The sight of the target from the holder: the stored values while the
  // last check is not older than the refresh interval (seconds) or the
  // target is gone; otherwise a new landscape view test from the eye
  // (weapon -1) or from the weapon's fire point, within the reach of the
  // observer's eyes and infrared scanner. alternative tells whether the
  // test saw the target's alternative aiming point.
  float UpdateVisibility(bool &alternative, const EntityAIFull *observer, const TurretContext &context, int weapon,
                         float sizeFactor, float refresh);
  // The fire line from the weapon's fire point to where the target was
  // last seen: 0 while that is not known; repeated when the last fire
  // check is older than the refresh interval (a weapon of -1, or a target
  // beyond the view distance, gives 0 without a test). time is the last
  // visible time.
  float UpdateFireVisibility(Time &time, const EntityAIFull *observer, const TurretContext &context, int weapon,
                             float sizeFactor, float refresh);

  // The target entity; null once it has been deleted.
  EntityAI *GetTarget() const;
  bool IsFor(const EntityAI *target, const Turret *holder) const;

  SoftLink<Object> _target;
  const Turret *_holder = nullptr;
  Time _lastCheck;
  float _visibility = 0;
  bool _alternative = false;
  bool _positionKnown = false;
  Vector3P _lastVisiblePosition{0, 0, 0};
  Time _lastVisibleTime{0};
  float _fireVisibility = 0;
  Time _lastFireCheck{Time::EarliestMs};
};

// A hash index over the keys (target, holder) of an entity's cache: the
// position of each key's first entry, so that a warm cache is not searched
// linearly on every query. The cache is a plain array that its owner (and
// code outside it) may change without telling the index, so the index is a
// hint checked against the array: a position is used only when the entry
// there is for the key, and anything else (a key the index does not know,
// a position gone stale) is answered by the linear search, after which the
// index is built again. Entries are appended and deleted but an entry's key
// is never changed in place, so a checked position is also the first entry
// of its key: keys never repeat through the cache's own paths, and an
// entry appended later stands behind it.
class VisibilityTrackerIndex {
public:
  // The position of the first entry for the key, or -1.
  int Find(const AutoArray<VisibilityTracker> &cache, const EntityAI *target, const Turret *holder);
  // The entry at the position was just appended for a key the cache did
  // not hold.
  void Appended(const AutoArray<VisibilityTracker> &cache, int position);
  // Entries were deleted: the positions behind them moved.
  void Rebuild(const AutoArray<VisibilityTracker> &cache);
  // The position the index holds for the key, or -1: a hint that the
  // caller checks against the entry there before it trusts it (Find does
  // the same check, and searches when it fails).
  int Hint(const EntityAI *target, const Turret *holder) const {
    return _slots.empty() ? -1 : _slots[Probe(target, holder)].position;
  }

private:
  struct Slot {
    const EntityAI *target = nullptr;
    const Turret *holder = nullptr;
    int32_t position = -1; // -1: an empty slot
  };
  // The slot of the key, or the empty slot where it would go; the table is
  // never full (nor empty when asked).
  size_t Probe(const EntityAI *target, const Turret *holder) const {
    const size_t mask = _slots.size() - 1;
    for (size_t i = Hash(target, holder) & mask;; i = (i + 1) & mask) {
      const Slot &slot = _slots[i];
      if (slot.position < 0 || (slot.target == target && slot.holder == holder)) return i;
    }
  }
  // The two addresses mixed so that every bit of both reaches the low bits.
  static size_t Hash(const EntityAI *target, const Turret *holder) {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(target)) ^
                 uint64_t(reinterpret_cast<uintptr_t>(holder)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return size_t(h);
  }
  // Puts the key at the position, growing the table to keep it at most half
  // full.
  void Insert(const EntityAI *target, const Turret *holder, int position);

  std::vector<Slot> _slots; // a power of two in size, or empty
  int _used = 0;
};

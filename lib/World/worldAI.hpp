#pragma once
// What the world's AI step needs besides the world: the list of groups one
// pass thinks through, the clock that times a pass, and how the
// end-of-mission check reads a trigger (the triggers' own code answers).
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Network/networkObject.hpp"

class AIGroup;
class HighResTimer;
class Object;

// The groups of one AI pass with their priorities: 64 entries inside the
// list, more in one allocation of the size asked for, kept when the list
// is emptied. Each entry counts
// its group's link tracker, so a group that goes away while the pass
// thinks reads null; the entries themselves are plain values and sort as
// such.
class AIThinkList {
public:
  static constexpr int LocalEntries = 64;
  struct Entry {
    SoftLinkTracker<ObjectIdTraits> *tracker;
    float priority;
  };

  AIThinkList() = default;
  AIThinkList(const AIThinkList &) = delete;
  AIThinkList &operator=(const AIThinkList &) = delete;
  ~AIThinkList() { Clear(); }

  // Room for count entries at once (the list is empty); the storage only
  // grows.
  void Reserve(int count) {
    if (count > _entries.MaxSize()) _entries.Realloc(count > LocalEntries ? count : LocalEntries);
  }
  void Add(AIGroup *group, float priority);
  // Highest priority first (equal priorities in no defined order).
  void SortByPriority();
  int Size() const { return _entries.Size(); }
  float Priority(int i) const { return _entries[i].priority; }
  // The group of the entry; null once it is gone.
  AIGroup *Group(int i) const;
  // Releases the entries; the storage stays for the next pass.
  void Clear();

private:
  AutoArray<Entry, MemAllocLocal<Entry, LocalEntries>> _entries;
};

// The clock a pass measures its elapsed time by; null puts back the
// global high-resolution timer.
void SetWorldAITimer(const HighResTimer *timer);
// The clock the AI pass measures by (the set one, else the global timer).
const HighResTimer &WorldAITimer();

// A trigger as the end-of-mission check reads it: its action (5..10 end 1
// to end 6, 11 lose; others are not read) and whether it is active.
struct WorldTriggerState {
  int32_t action = 0;
  bool active = false;
};
// Fills the state of an object of the world's trigger list; false for an
// object that is no trigger.
using WorldTriggerQuery = bool (*)(const Object *object, WorldTriggerState &state);
// Installs the query; returns the one installed before.
WorldTriggerQuery SetWorldTriggerQuery(WorldTriggerQuery query);

#pragma once
// Performance counters and profiling scopes.
//
// A counter is a slot in a counter set (PerfCounters). Code sites own a
// static descriptor (PerfCounter) that registers its name on first use and
// then adds to its slot. A ProfileScope times a section and records one
// event into the timing set. Once per frame the owner of the frame loop calls
// PerfCounters::Frame, which turns events into per-counter totals, keeps 16
// frames of history, a smoothed average and a worst-frame snapshot, and
// writes one line per frame to the set's log ("timing.spf", "events.spf").
//
// Two sets exist for the process, built on first use: GEventCounters (150
// slots, per-frame counts) and GTimingCounters (450 slots, 100000 events,
// durations of profiling scopes).
#include <atomic>
#include <cstdint>

#include "El/Common/logFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// Time base. Timing values are kept in ticks of GetProfileTime; a timing
// counter's value / GetPerfTimeScale() is time in units of 10 microseconds.
int64_t GetPerfTime();
int64_t GetProfileTime();
// Measures the counter against the time-stamp counter and decides which one
// profiling reads; returns the unit scale (0 without a performance counter).
int32_t CalibratePerfTime();
void EnsurePerfTimeCalibrated();
int32_t GetPerfTimeScale();
bool UsesTimeStampCounter();

// Process memory figures (0 when the host does not give them).
void BindProcessMemoryInfo();
uint32_t GetWorkingSetBytes();
uint32_t GetPagefileBytes();

// The thread that built the counter sets.
uint32_t PerfMainThreadId();

// At most six characters into out (7 bytes): "%6d" up to 99999, then
// thousands ("k") and millions ("M") with three significant digits.
void FormatCounterValue(char *out, int value);

struct PerfCounterSlot {
  static constexpr int HistoryLength = 16;
  char name[32];
  char category[16];
  int32_t value;
  int32_t count;
  int32_t lastValue;
  int32_t lastCount;
  int32_t scale;
  uint32_t lastActive;
  uint8_t hidden;
  uint8_t shown;
  uint8_t active;
  int32_t smoothed;
  int32_t worstValue;
  int32_t worstCount;
  float accumulator;
  int32_t valueHistory[HistoryLength];
  int32_t countHistory[HistoryLength];

  // A slot never used: empty texts, scale 1, shown.
  void Init();
  void ResetStats();
  void EndFrame(int frames, bool flush, uint32_t appTime);
};

struct PerfEvent {
  int32_t start = 0;     // ticks from the set's base time
  int32_t duration = 0;  // ticks
  int32_t counter = -1;  // slot index
  uint32_t thread = 0;
  RString name;
};

// Behaviours of the counter sets that differ between programs; a program
// fills them in at start-up (the default is what the engine does).
struct PerfCounterProfile {
  // When a set's slots are all used, registration grows them (a growable
  // array in the platform's global memory) instead of refusing the name.
  bool growableSlots = false;
  // The last active time a newly registered slot starts with.
  uint32_t newSlotLastActive = 0;
};
void SetPerfCounterProfile(const PerfCounterProfile &profile);
const PerfCounterProfile &GetPerfCounterProfile();

class PerfCounter;

class PerfCounters {
public:
  PerfCounters(bool timing, int capacity, PerfCounterSlot *slots, int eventCapacity, PerfEvent *events);
  ~PerfCounters();
  PerfCounters(const PerfCounters &) = delete;
  PerfCounters &operator=(const PerfCounters &) = delete;

  // The slot index of name, registered when new; -1 when the set is disabled
  // or full (a profile with growable slots grows a full set instead).
  int New(const char *name, const char *category, int scale);
  // The first usable slot whose name equals name exactly; -1 when none.
  int Find(const char *name) const;

  // The frame step.
  void Frame(float fps, float frameTime, int framesPerOutput);
  // Writes a last line, disables the set and closes the log.
  void Close();
  void Enable(bool on);
  void Reset();
  void ResetStats();

  void Show(const char *name);
  void Hide(const char *name);
  void SetScale(const char *name, int scale);
  // Every slot whose category is empty or contains text.
  void EnableCategory(const char *text, bool on);

  void AddEvent(int64_t start, int64_t end, const RString &name, const PerfCounter *counter);

  void PrintTopFrames(int maxItems, bool lastFrame);
  void PrintCurrent(int maxItems);

  // Opens the set's log (frames to skip become 3) / closes it.
  void OpenLog(const char *name);
  void CloseLog() { _log.Close(); }
  LogFile &Log() { return _log; }

  int GetCount() const;
  void GetFrameTimes(int64_t &start, int64_t &end) const {
    start = _prevFrameStart;
    end = _frameStart;
  }
  int GetValue(int i) const { return _slots[i].scale ? _slots[i].value / _slots[i].scale : 0; }
  int GetLastValue(int i) const { return _slots[i].scale ? _slots[i].lastValue / _slots[i].scale : 0; }
  int GetLastRaw(int i) const { return _slots[i].lastValue; }
  int GetLastCount(int i) const { return _slots[i].lastCount; }
  int GetWorstValue(int i) const { return _slots[i].scale ? _slots[i].worstValue / _slots[i].scale : 0; }
  int GetWorstCount(int i) const { return _slots[i].worstCount; }
  int GetAverage(int i) const { return _slots[i].smoothed; }
  float GetUnitFactor(int) const { return 1.0f; }
  bool IsShown(int i) const { return _slots[i].shown && !_slots[i].hidden; }
  bool WasActiveSince(int i, uint32_t time) const { return time < _slots[i].lastActive; }
  const PerfCounterSlot &Slot(int i) const { return _slots[i]; }

  bool IsEnabled() const { return _enabled; }
  bool IsTiming() const { return _timing; }
  bool CaptureAll() const { return _captureAll; }
  int CaptureState() const { return _captureState; }
  float WorstFrameTime() const { return _worstFrameTime; }

private:
  friend class PerfCounter;
  struct ListEntry {
    int index, value, count;
  };
  void PrintLine(float fps);
  void PrintList(AutoArray<ListEntry> &list, int maxItems);
  void ReleaseEventNames(int n);
  // Makes room for at least n slots; false when the memory is refused.
  bool GrowSlots(int n);

  bool _enabled = true;
  bool _headerDue = true;
  bool _separatorDue = true;
  int32_t _linesSinceHeader = 0;
  int32_t _framesToSkip = 5;
  bool _outputOn = false;
  bool _timing;
  int32_t _framesInPeriod = 0;
  int32_t _framesSinceWorst = 0;
  float _worstFrameTime = 0;
  int32_t _capacity;
  PerfCounterSlot *_slots;
  // Slots grown into the platform's global memory (null while the set uses
  // the storage it was built with).
  PerfCounterSlot *_grownSlots = nullptr;
  std::atomic<int32_t> _used{0};
  PerfEvent *_events;
  int32_t _eventCapacity;
  std::atomic<int32_t> _eventCount{0};
  AutoArray<PerfEvent> _capturedEvents;
  int64_t _captureStart = 0;
  int64_t _captureEnd = 0;
  int32_t _captureCountdown = 0;
  RString _triggerName;
  float _triggerThreshold = 0;
  bool _armed = false;
  bool _captureAll = false;
  int32_t _captureState = 0;
  int64_t _frameStart = 0;
  int64_t _prevFrameStart = 0;
  LogFile _log;
};

PerfCounters &GEventCounters();
// The timing set, built on first use; once built, its address is read
// inline, since every profiling scope asks for it.
extern std::atomic<PerfCounters *> GTimingCountersSet;
PerfCounters &BuildTimingCounters();
inline PerfCounters &GTimingCounters() {
  PerfCounters *set = GTimingCountersSet.load(std::memory_order_acquire);
  return set ? *set : BuildTimingCounters();
}

// Opens "events.spf" and "timing.spf" in the working folder / closes them.
void OpenPerfLogs();
void ClosePerfLogs();

// A code site's counter: registers its name in its set at once, and again on
// every Add while the set had no room.
class PerfCounter {
public:
  PerfCounter(const char *name, const char *category, PerfCounters *set, int scale = 1);

  void Add(int amount);
  // Registered, set enabled and slot active: its scopes record.
  bool IsEnabled() const { return _index >= 0 && _set->_enabled && _set->_slots[_index].active; }
  // The slot's running value; 0 when unregistered or the set is disabled.
  int GetLastValue() const;
  int Index() const { return _index; }

private:
  PerfCounters *_set;
  const char *_name;
  const char *_category;
  int32_t _index;
  int32_t _scale;
};

// Times the section between construction and destruction into
// GTimingCounters. Off the main thread it records only while the set
// captures everything.
class ProfileScope {
public:
  // Inline: most scopes run with their counter off while the timing set
  // captures nothing, and then a scope only notes that it is inactive; the
  // rest is decided out of line.
  ProfileScope(PerfCounter *counter, bool enabled) : _counter(counter) {
    if (enabled || GTimingCounters().CaptureAll()) Begin(enabled);
    else _active = false;
  }
  ~ProfileScope() {
    if (_active || GTimingCounters().CaptureAll()) Record();
  }
  ProfileScope(const ProfileScope &) = delete;
  ProfileScope &operator=(const ProfileScope &) = delete;

  // A detail text recorded with the event.
  void SetName(const RString &name) { _name = name; }
  bool IsActive() const { return _active; }

private:
  // Whether the scope records (never while the captured frame is being
  // kept, always while everything is captured, else on the main thread
  // with its counter on) and, if so, its start time.
  void Begin(bool enabled);
  // Adds the scope's event, from its start to now, to the timing set.
  void Record();

  int64_t _start = 0;
  PerfCounter *_counter;
  bool _active;
  RString _name;
};

// A timed section of the current block under the counter name, in the given
// category (for example PROFILE_SCOPE(ssDec, "file")).
#define PROFILE_SCOPE(name, category)                                                              \
  static PerfCounter profileCounter_##name(#name, category, &GTimingCounters(), GetPerfTimeScale()); \
  ProfileScope profileScope_##name(&profileCounter_##name, profileCounter_##name.IsEnabled())

// Adds amount to the per-frame event counter of that name.
#define ADD_COUNTER(name, amount)                                                        \
  do {                                                                                   \
    static PerfCounter eventCounter_##name(#name, "\"other\"", &GEventCounters(), 1); \
    eventCounter_##name.Add(amount);                                                     \
  } while (0)

/*
 * Keeps named counters in fixed slot arrays and turns each frame's totals into log lines, history,
 * averages and top lists. There are two process-wide sets: Add changes an event slot's running
 * value directly, while a ProfileScope appends a timed event that Frame later folds into the slot
 * of its counter. Frame is the hub: it sums events, prints, decides whether the next frame is
 * captured, snapshots the worst frame, pushes history and only then zeroes the running values, so
 * that order matters. Counters refer to slots by index, because a set may move its slot array when
 * it grows. Time comes from either the performance counter or the time-stamp counter, chosen once
 * by calibration.
 */
#include "El/Common/perfLog.hpp"

#include <x86intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/globalMemory.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {

constexpr int EventSlotCount = 150;
constexpr int TimingSlotCount = 450;
constexpr int TimingEventCount = 100000;

// A slot is made ready when a counter takes it, so start-up touches none
// of these pages.
PerfCounterSlot EventSlots[EventSlotCount];
PerfCounterSlot TimingSlots[TimingSlotCount];
// The timing set's events, 2.4 MB: constant-initialised and never destroyed,
// so neither start-up nor exit walks its pages (an event is read only after
// it was recorded, and Reset frees the names of those recorded).
union TimingEventStore {
  constexpr TimingEventStore() : events{} {}
  ~TimingEventStore() {}
  PerfEvent events[TimingEventCount];
};
TimingEventStore TimingEvents;

PerfCounterProfile CounterProfile;
// Serialises the growth of slot arrays.
std::mutex SlotGrowthLock;

// This flag and PerfTimeScale are plain variables: CalibratePerfTime writes them before its
// release store to PerfTimeCalibrated, and readers check that flag or pass through call_once
// first.
bool UseTimeStampCounter = false;
int32_t PerfTimeScale = 0;
std::atomic<bool> PerfTimeCalibrated{false};
std::atomic<uint32_t> MainThreadId{0};

// Copies at most max characters and terminates.
void CopyCut(char *to, const char *from, size_t max) {
  // A null source gives an empty text. The target must hold max + 1 characters, since the
  // terminator comes on top of max.
  size_t n = from ? std::min(std::strlen(from), max) : 0;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

// Appends to a 512-byte line; appends stop at 511 characters.
void AppendLine(char (&line)[512], const char *text) {
  size_t used = std::strlen(line);
  size_t room = sizeof(line) - 1 - used;
  size_t n = std::min(std::strlen(text), room);
  std::memcpy(line + used, text, n);
  line[used + n] = 0;
}

bool ProcessMemoryBound = false;
bool ProcessMemoryAvailable = false;

// Saturates instead of wrapping, so 5 GB is reported as 0xFFFFFFFF rather than as 1 GB.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

} // namespace

// ---- time base -------------------------------------------------------------

int64_t GetPerfTime() { return Platform::PerformanceCounter(); }

// The acquire load keeps the usual path to one flag test. Once it reads true, the choice of
// counter made by the calibration is visible to this thread too.
int64_t GetProfileTime() {
  if (!PerfTimeCalibrated.load(std::memory_order_acquire)) EnsurePerfTimeCalibrated();
  return UseTimeStampCounter ? int64_t(__rdtsc()) : GetPerfTime();
}

int32_t CalibratePerfTime() {
  int64_t frequency = Platform::PerformanceFrequency();
  // Without a usable frequency the scale stays 0, which the code that divides by a slot's scale
  // tests for first.
  if (frequency <= 0) {
    PerfTimeScale = 0;
    UseTimeStampCounter = false;
    PerfTimeCalibrated.store(true, std::memory_order_release);
    return 0;
  }
  // The readings are nested: q0 and q3 lie outside the two time-stamp readings, q1 and q2 inside.
  // The true span between t0 and t1 is therefore at most q3 - q0 and at least q2 - q1, however
  // long the calls in between take.
  uint64_t q0 = uint64_t(GetPerfTime());
  uint64_t t0 = __rdtsc();
  uint64_t q1 = uint64_t(GetPerfTime());
  // The time-stamp counter must never go back when read on another
  // processor: the host tells whether it keeps them in step, so the process
  // is never moved between processors to find out.
  bool consistent = Platform::TimeStampCounterInStep();
  uint64_t q2 = uint64_t(GetPerfTime());
  uint64_t t1 = __rdtsc();
  uint64_t q3 = uint64_t(GetPerfTime());
  // Both counters must run at the same rate (within 10 %) for their ticks to
  // be interchangeable.
  int32_t d = int32_t(uint32_t(t1 - t0)) / 10;
  int32_t outer = int32_t(uint32_t(q3 - q0));
  int32_t inner = int32_t(uint32_t(q2 - q1));
  // With 10000 time-stamp ticks d is 1000, so the outer span must be at least 9000 and the inner
  // one at most 11000. A time-stamp counter running at 3 GHz beside a 10 MHz performance counter
  // fails the first test, and profiling stays on the performance counter.
  bool agree = int64_t(outer) >= 9 * int64_t(d) && 11 * int64_t(d) >= int64_t(inner);
  UseTimeStampCounter = agree && consistent;
  // Frame stores durations divided by 16, hence the extra 16 here. At 16000000 ticks per second
  // the scale is 10; a scope of 1 ms lasts 16000 ticks, is stored as 1000 and reads as 100 units
  // of 10 microseconds. The frequency is that of the performance counter, so it suits time-stamp
  // ticks only because the two rates were found to agree.
  PerfTimeScale = int32_t(frequency / 100000 / 16);
  PerfTimeCalibrated.store(true, std::memory_order_release);
  return PerfTimeScale;
}

void EnsurePerfTimeCalibrated() {
  // Calibrated when the counters are first used, once.
  static std::once_flag once;
  std::call_once(once, [] {
    // CalibratePerfTime can also be called directly, so a calibration already done that way is
    // kept.
    if (!PerfTimeCalibrated.load(std::memory_order_acquire)) CalibratePerfTime();
  });
}

int32_t GetPerfTimeScale() {
  EnsurePerfTimeCalibrated();
  return PerfTimeScale;
}

bool UsesTimeStampCounter() {
  EnsurePerfTimeCalibrated();
  return UseTimeStampCounter;
}

// ---- memory figures ----------------------------------------------------------

void BindProcessMemoryInfo() {
  // Until this has run, both memory figures read as 0.
  if (ProcessMemoryBound) return;
  ProcessMemoryBound = true;
  ProcessMemoryAvailable = Platform::ProcessMemoryCountersAvailable();
}

uint32_t GetWorkingSetBytes() { return ProcessMemoryAvailable ? Clamp32(Platform::ProcessWorkingSetBytes()) : 0; }

// The process's private committed memory.
uint32_t GetPagefileBytes() { return ProcessMemoryAvailable ? Clamp32(Platform::ProcessPrivateBytes()) : 0; }

uint32_t PerfMainThreadId() { return MainThreadId.load(); }

// Keeps columns six wide: 1234 gives "  1234", 123456 gives "  123k" and 1234567 gives " 1.23M".
// Longer text is cut at six characters.
void FormatCounterValue(char *out, int value) {
  char text[32];
  if (value <= 99999)
    std::snprintf(text, sizeof(text), "%6d", value);
  else if (value > 999999)
    std::snprintf(text, sizeof(text), "%5.3gM", value * 0.000001);
  else
    std::snprintf(text, sizeof(text), "%5.3gk", value * 0.001);
  CopyCut(out, text, 6);
}

// ---- slots -------------------------------------------------------------------

void PerfCounterSlot::Init() {
  // Clearing the raw bytes relies on the slot holding only plain data; GrowSlots relies on the
  // same when it copies slots with memcpy.
  std::memset(static_cast<void *>(this), 0, sizeof(*this));
  scale = 1;
  shown = 1;
}

// Name, category, scale and the hidden, shown and active flags survive, so a reset never
// unregisters a counter.
void PerfCounterSlot::ResetStats() {
  value = count = lastValue = lastCount = 0;
  worstValue = worstCount = smoothed = 0;
  accumulator = 0;
  lastActive = 0;
  std::memset(valueHistory, 0, sizeof(valueHistory));
  std::memset(countHistory, 0, sizeof(countHistory));
}

void PerfCounterSlot::EndFrame(int frames, bool flush, uint32_t appTime) {
  if (value != 0) lastActive = appTime;
  // History runs from oldest at index 0 to newest at HistoryLength - 1, which PrintTopFrames uses
  // to find the last frame.
  std::memmove(valueHistory, valueHistory + 1, sizeof(valueHistory) - sizeof(valueHistory[0]));
  std::memmove(countHistory, countHistory + 1, sizeof(countHistory) - sizeof(countHistory[0]));
  valueHistory[HistoryLength - 1] = value;
  countHistory[HistoryLength - 1] = count;
  if (scale != 0) accumulator += float(value) / float(scale);
  if (flush) {
    // The accumulator holds scaled values, so scaled frames of 2, 4, 6 and 8 give 20 / 4 = 5.
    // Frame raises its frame count before calling here, so the divisor is at least 1.
    smoothed = int32_t(std::lrint(accumulator / float(frames)));
    accumulator = 0;
  }
}

// ---- counter sets --------------------------------------------------------------

PerfCounters::PerfCounters(bool timing, int capacity, PerfCounterSlot *slots, int eventCapacity,
                           PerfEvent *events)
    : _timing(timing), _capacity(capacity), _slots(slots), _events(events), _eventCapacity(eventCapacity) {
  // No slot is in use yet, so this sets the header and line state without touching the slot array.
  Reset();
}

PerfCounters::~PerfCounters() {
  if (_enabled) Close();
  Platform::GlobalFree(_grownSlots);
}

// New reads the profile at each registration, so a change affects later names only; slots already
// registered keep the last active time they were given.
void SetPerfCounterProfile(const PerfCounterProfile &profile) { CounterProfile = profile; }

const PerfCounterProfile &GetPerfCounterProfile() { return CounterProfile; }

// The request is tested again under the lock, because another thread may have grown the array
// meanwhile. Capacity at least doubles: a request for 451 slots with 450 in place gives 900. If
// the allocation fails, the set keeps its old array and capacity.
bool PerfCounters::GrowSlots(int n) {
  std::lock_guard<std::mutex> lock(SlotGrowthLock);
  if (n <= _capacity) return true;
  int64_t capacity = std::max<int64_t>(n, int64_t(_capacity) * 2);
  auto *slots = static_cast<PerfCounterSlot *>(
      Platform::GlobalAlloc(Platform::GmemFixed | Platform::GmemZeroInit, size_t(capacity) * sizeof(PerfCounterSlot)));
  if (!slots) return false;
  std::memcpy(slots, _slots, size_t(_capacity) * sizeof(PerfCounterSlot));
  for (int64_t i = _capacity; i < capacity; ++i) slots[i].Init();
  // Freed only after the copy, because _slots may be this very block. The array the set was built
  // with is never freed here. Pointers and references to slots do not survive this step, indices
  // do.
  Platform::GlobalFree(_grownSlots);
  _grownSlots = _slots = slots;
  _capacity = int32_t(capacity);
  return true;
}

// _used also counts refused registrations: the 451st name in a full set of 450 leaves it at 451,
// so it is limited to the slots that exist.
int PerfCounters::GetCount() const { return std::min(_used.load(), _capacity); }

int PerfCounters::Find(const char *name) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (std::strcmp(_slots[i].name, name) == 0) return i;
  return -1;
}

int PerfCounters::New(const char *name, const char *category, int scale) {
  if (!_enabled) return -1;
  // Code sites using the same name share one slot, and the category and scale of the first
  // registration stay in force.
  int found = Find(name);
  if (found >= 0) return found;
  int n = ++_used;
  if (n > _capacity && !(CounterProfile.growableSlots && GrowSlots(n))) {
    LogReportLine("No more counters enabled %d/%d, %s ignored", n, _capacity, name);
    return -1;
  }
  PerfCounterSlot &slot = _slots[n - 1];
  slot.Init();
  CopyCut(slot.name, name, sizeof(slot.name) - 1);
  CopyCut(slot.category, category, sizeof(slot.category) - 1);
  slot.scale = scale;
  // A category starting with '*' is active from the start; others, including "\"other\"", wait for
  // EnableCategory. The flag gates profiling scopes only, as PerfCounter::Add does not look at it.
  slot.active = slot.category[0] == '*';
  slot.lastActive = CounterProfile.newSlotLastActive;
  return n - 1;
}

void PerfCounters::Reset() {
  _headerDue = _separatorDue = true;
  _linesSinceHeader = 0;
  _framesInPeriod = 0;
  int n = GetCount();
  for (int i = 0; i < n; ++i) _slots[i].ResetStats();
}

void PerfCounters::ResetStats() {
  _linesSinceHeader = 0;
  _framesInPeriod = 0;
  int n = GetCount();
  for (int i = 0; i < n; ++i) _slots[i].ResetStats();
}

void PerfCounters::Enable(bool on) {
  // Only the change from off to on clears the statistics, so a repeated call with true does not
  // lose history.
  if (!_outputOn && on) {
    ResetStats();
    Reset();
  }
  _outputOn = on;
  if (!on) _headerDue = true;
}

void PerfCounters::Show(const char *name) {
  int i = Find(name);
  if (i >= 0) _slots[i].shown = 1;
}

void PerfCounters::Hide(const char *name) {
  int i = Find(name);
  if (i >= 0) _slots[i].hidden = 1;
}

void PerfCounters::SetScale(const char *name, int scale) {
  int i = Find(name);
  if (i >= 0) _slots[i].scale = scale;
}

void PerfCounters::EnableCategory(const char *text, bool on) {
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    const char *category = _slots[i].category;
    // This is a substring match, so "fil" selects "file", and an empty text selects every slot.
    if (!*category || std::strstr(category, text)) _slots[i].active = on;
  }
}

void PerfCounters::OpenLog(const char *name) {
  _log.Open(name);
  // PrintLine uses up this count only while output is on, so the first three frames printed after
  // opening are left out of the log.
  _framesToSkip = 3;
}

void PerfCounters::AddEvent(int64_t start, int64_t end, const RString &name, const PerfCounter *counter) {
  // The atomic increment gives each recording thread its own entry. Once the store is full further
  // events are dropped but still counted, so Frame limits the count again. The event set has
  // capacity 0 and a null store, and returns here for every event.
  int n = ++_eventCount;
  if (n > _eventCapacity) return;
  PerfEvent &event = _events[n - 1];
  int64_t base = _captureStart;
  // A scope that began before the base time is shortened to start at it. This also covers a scope
  // that was inactive at its start and is recorded because capture was on at its end: its _start
  // is still 0.
  if (start < base) start = base;
  event.start = int32_t(uint32_t(uint64_t(start - base)));
  event.duration = int32_t(uint32_t(uint64_t(end - start)));
  event.thread = Platform::CurrentThreadId();
  event.name = name;
  event.counter = counter ? counter->Index() : -1;
}

void PerfCounters::ReleaseEventNames(int n) {
  for (int i = 0; i < n; ++i) _events[i].name.Free();
}

void PerfCounters::Frame(float fps, float frameTime, int framesPerOutput) {
  // Scopes in the frame now ending ran under the old flag, so it is saved before the flag is
  // worked out anew for the next frame.
  bool capturedThisFrame = _captureAll;
  _captureAll = false;

  int n = std::min(_eventCount.load(), _eventCapacity);
  int count = GetCount();
  if (_enabled) {
    for (int i = 0; i < n; ++i) {
      const PerfEvent &event = _events[i];
      // The index is -1 when the scope had no counter or its counter had no slot; such an event
      // adds to no total.
      if (event.counter < 0 || event.counter >= count) continue;
      PerfCounterSlot &slot = _slots[event.counter];
      slot.count += 1;
      slot.value += event.duration >> 4;
    }
  }

  // Must come after the events are summed and before the values are zeroed below, as it prints
  // them and copies them to lastValue and lastCount.
  PrintLine(fps);

  if (_captureCountdown > 0) {
    if (--_captureCountdown == 0) _captureAll = true;
  } else if (_armed) {
    if (!_triggerName.IsEmpty()) {
      // The trigger is compared in seconds for a timing counter: a value of 50000 at scale 10 is
      // 5000 units of 10 microseconds, or 0.05, which passes a threshold of 0.04. Firing disarms
      // the set, so capture stops with this frame.
      int i = Find(_triggerName);
      if (i >= 0 && _slots[i].scale != 0 &&
          float(_slots[i].value / _slots[i].scale) * 0.00001f >= _triggerThreshold)
        _armed = false;
    }
    _captureAll = _armed;
  }

  int64_t now = GetProfileTime();

  // A finished capture takes two calls. The call that ends the captured frame enters state 1 and
  // leaves its events in the store; the next call copies them to _capturedEvents and enters state
  // 2. In between, Begin activates no scope.
  if (_captureState == 1) {
    _capturedEvents.Clear();
    for (int i = 0; i < n; ++i) _capturedEvents.Add(_events[i]);
    _captureState = 2;
  } else if (capturedThisFrame && !_captureAll) {
    _captureState = 1;
    _captureStart = _frameStart;
    _captureEnd = now;
  }

  if (_captureState != 1) {
    // Names are released before the count returns to 0, because new events then reuse the same
    // entries from the first one on. In state 1 both steps are put off to keep the captured
    // events.
    ReleaseEventNames(n);
    _eventCount = 0;
  }

  _framesInPeriod += 1;
  _frameStart = now;
  if (_captureState == 0) _captureStart = now;

  _framesSinceWorst += 1;
  // The snapshot is replaced by a slower frame, or after more than 200 frames, so that one very
  // long frame does not hold it forever.
  if (frameTime > _worstFrameTime || _framesSinceWorst > 200) {
    for (int i = 0; i < count; ++i) {
      _slots[i].worstValue = _slots[i].value;
      _slots[i].worstCount = _slots[i].count;
    }
    _worstFrameTime = frameTime;
    _framesSinceWorst = 0;
  }

  bool flush = _framesInPeriod >= framesPerOutput;
  uint32_t appTime = uint32_t(GetAppTimeMs());
  for (int i = 0; i < count; ++i) {
    // EndFrame reads the running value and count, so they are cleared after it.
    _slots[i].EndFrame(_framesInPeriod, flush, appTime);
    _slots[i].value = 0;
    _slots[i].count = 0;
  }
  if (flush) _framesInPeriod = 0;
}

void PerfCounters::PrintLine(float fps) {
  // Frame moves _frameStart on only after this call, so GetFrameTimes then returns the bounds of
  // the frame just finished.
  _prevFrameStart = _frameStart;
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    PerfCounterSlot &slot = _slots[i];
    slot.lastValue = slot.value;
    slot.lastCount = slot.count;
    // Runs even with output off, so a counter that is not shown becomes visible at its first
    // non-zero value unless it is hidden.
    if (!slot.hidden && !slot.shown && slot.value != 0) slot.shown = 1;
  }
  if (!_outputOn) return;
  if (_framesToSkip >= 1) {
    --_framesToSkip;
    return;
  }
  // The count restarts at 0 with each header, so a header comes before every 31 lines unless
  // something else makes one due.
  if (_linesSinceHeader++ >= 30) _headerDue = true;
  bool writable = _log.IsOpen() || _log.DebuggerCopy();
  if (_headerDue) {
    _headerDue = false;
    _linesSinceHeader = 0;
    if (writable) {
      _log.Write("   fps");
      _log.Write("  wset");
      _log.Write(" Alloc");
      _log.Write(" NFree");
      for (int i = 0; i < count; ++i) {
        if (!_slots[i].shown || _slots[i].hidden) continue;
        char column[16];
        std::snprintf(column, sizeof(column), "%6.6s", _slots[i].name);
        _log.Write(column);
      }
      _log.Write("\n");
    }
  }
  if (_separatorDue) {
    _separatorDue = false;
    _log.Write("----------------------------------------------------"
               "-----------------------------------------\n");
  }
  if (!writable) return;
  // A rate that is not a number, or is above 999, is written as 999.
  _log.WriteFloat(fps >= 999.0f || std::isnan(fps) ? 999.0f : fps);
  _log.WriteInt(int(GetWorkingSetBytes() >> 20));
  _log.WriteInt(1);
  _log.WriteInt(1);
  for (int i = 0; i < count; ++i) {
    const PerfCounterSlot &slot = _slots[i];
    if (!slot.shown || slot.hidden || slot.scale == 0) continue;
    _log.WriteInt(slot.value / slot.scale);
  }
  _log.Write("\n");
}

void PerfCounters::Close() {
  _headerDue = true;
  // The last line has to be written while the log is open. Clearing _enabled afterwards makes New
  // and PerfCounter::Add do nothing.
  PrintLine(0);
  _enabled = false;
  _log.Close();
  _triggerName.Free();
  _capturedEvents.Clear();
}

// Sorts the caller's list in place, largest value first. Hidden and zero entries do not use up
// maxItems. The third line holds counts and stays empty for a set that is not a timing set.
void PerfCounters::PrintList(AutoArray<ListEntry> &list, int maxItems) {
  std::sort(list.begin(), list.end(), [](const ListEntry &a, const ListEntry &b) { return a.value > b.value; });
  char line1[512] = "", line2[512] = "", line3[512] = "";
  for (const ListEntry &e : list) {
    if (maxItems <= 0) break;
    if (_slots[e.index].hidden || e.value == 0) continue;
    char text[16];
    std::snprintf(text, sizeof(text), "%6.6s", _slots[e.index].name);
    AppendLine(line1, text);
    FormatCounterValue(text, e.value);
    AppendLine(line2, text);
    if (_timing) {
      FormatCounterValue(text, e.count);
      AppendLine(line3, text);
    }
    --maxItems;
  }
  LogDebugLine("%s", line1);
  LogDebugLine("%s", line2);
  LogDebugLine("%s", line3);
}

void PerfCounters::PrintTopFrames(int maxItems, bool lastFrame) {
  if (!_outputOn && !lastFrame) return;
  constexpr int H = PerfCounterSlot::HistoryLength;
  int count = GetCount();
  int frames = 0, worst = 0, worstValue = 0;
  // Finds the frame with the largest single raw value, before scaling, and counts the frames that
  // had any positive value. On a tie the newer frame wins.
  for (int p = 0; p < H; ++p) {
    int largest = 0;
    for (int i = 0; i < count; ++i)
      if (!_slots[i].hidden) largest = std::max(largest, _slots[i].valueHistory[p]);
    if (largest > 0) ++frames;
    if (largest >= worstValue) {
      worstValue = largest;
      worst = p;
    }
  }
  // Also protects the averages below from dividing by zero.
  if (frames == 0) return;

  int position = lastFrame ? H - 1 : worst;
  AutoArray<ListEntry> list;
  for (int i = 0; i < count; ++i) {
    const PerfCounterSlot &slot = _slots[i];
    if (slot.hidden || slot.scale == 0) continue;
    int v = int(std::lrint(float(slot.valueHistory[position]) / float(slot.scale)));
    if (v > 0) list.Add({i, v, slot.countHistory[position]});
  }
  PrintList(list, maxItems);

  AutoArray<ListEntry> average;
  for (int i = 0; i < count; ++i) {
    const PerfCounterSlot &slot = _slots[i];
    if (slot.hidden || slot.scale == 0) continue;
    int64_t sum = 0, sumCount = 0;
    for (int p = 0; p < H; ++p) {
      sum += slot.valueHistory[p];
      sumCount += slot.countHistory[p];
    }
    // Averages over frames with activity, not over the whole history: a sum of 3000 at scale 10
    // with 3 such frames gives 100.
    int v = int(std::lrint(double(sum) / (double(slot.scale) * frames)));
    if (v > 0) average.Add({i, v, int(sumCount / frames)});
  }
  PrintList(average, maxItems);
}

// Reads the running values, which Frame clears, so it reports what has been added since the last
// Frame.
void PerfCounters::PrintCurrent(int maxItems) {
  if (!_outputOn) return;
  AutoArray<ListEntry> list;
  int count = GetCount();
  for (int i = 0; i < count; ++i) {
    const PerfCounterSlot &slot = _slots[i];
    if (slot.hidden || slot.value == 0 || slot.scale == 0) continue;
    list.Add({i, slot.value / slot.scale, slot.count});
  }
  PrintList(list, maxItems);
}

// ---- the process's two sets ---------------------------------------------------

PerfCounters &GEventCounters() {
  static PerfCounters *set = [] {
    static PerfCounters events(false, EventSlotCount, EventSlots, 0, nullptr);
    // The built-in memory counters take the first three slots.
    events.New("mSize", "\"other\"", 1024);
    events.New("tHeap", "\"other\"", 1024);
    events.New("tGRAM", "\"other\"", 1024);
    return &events;
  }();
  return *set;
}

std::atomic<PerfCounters *> GTimingCountersSet{nullptr};

PerfCounters &BuildTimingCounters() {
  static PerfCounters *set = [] {
    // Completing the event set first also means it is destroyed after the timing set.
    GEventCounters();
    static PerfCounters timing(true, TimingSlotCount, TimingSlots, TimingEventCount, TimingEvents.events);
    BindProcessMemoryInfo();
    // The thread that gets here first counts as the main thread, the only one whose scopes record
    // outside a full capture.
    MainThreadId = Platform::CurrentThreadId();
    return &timing;
  }();
  // Pairs with the acquire load in GTimingCounters, so a thread that sees the pointer also sees
  // the finished set. Later calls store the same pointer again.
  GTimingCountersSet.store(set, std::memory_order_release);
  return *set;
}

namespace {
// Builds both sets before main, on the main thread, as the frame loop expects.
[[maybe_unused]] const bool PerfSetsBuilt = (GTimingCounters(), true);
} // namespace

void OpenPerfLogs() {
  GEventCounters().OpenLog("events.spf");
  GTimingCounters().OpenLog("timing.spf");
}

void ClosePerfLogs() {
  GEventCounters().CloseLog();
  GTimingCounters().CloseLog();
}

// ---- counters and scopes ------------------------------------------------------

PerfCounter::PerfCounter(const char *name, const char *category, PerfCounters *set, int scale)
    : _set(set), _name(name), _category(category), _index(-1), _scale(scale) {
  // Only the pointers to name and category are kept for later attempts, so both texts must outlive
  // the counter; the macros pass string literals.
  _index = set->New(name, category, scale);
}

void PerfCounter::Add(int amount) {
  if (_index < 0) _index = _set->New(_name, _category, _scale);
  if (_index >= 0 && _set->_enabled) {
    PerfCounterSlot &slot = _set->_slots[_index];
    slot.value += amount;
    slot.count += 1;
  }
}

int PerfCounter::GetLastValue() const {
  return _index >= 0 && _set->_enabled ? _set->_slots[_index].value : 0;
}

void ProfileScope::Begin(bool enabled) {
  PerfCounters &timing = GTimingCounters();
  _active = timing.CaptureState() != 1 &&
            (timing.CaptureAll() || (enabled && Platform::CurrentThreadId() == MainThreadId.load()));
  // Read last, so the checks above are not part of the measured time.
  if (_active) _start = GetProfileTime();
}

// The destructor can call this for an inactive scope when everything is captured; AddEvent then
// moves its zero start up to the base time.
void ProfileScope::Record() {
  GTimingCounters().AddEvent(_start, GetProfileTime(), _name, _counter);
  _name.Free();
}

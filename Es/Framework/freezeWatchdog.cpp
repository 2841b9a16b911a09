#include "Es/Framework/freezeWatchdog.hpp"

#include <chrono>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"

namespace {
std::atomic<FrozenReportWriter> ReportWriter{nullptr};

// Longest wait of one pass, and the silence after which the process ends.
constexpr uint32_t PassMs = 2000;
constexpr uint32_t ExitAfterMs = 30000;
// Limits at or above this never give a frozen report.
constexpr uint32_t ReportLimitBound = 19999;
constexpr int32_t LongestLimitUsed = 10000;
// How long the paused main thread has to answer.
constexpr uint32_t PauseAnswerMs = 1000;

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

FrozenReportWriter SetFrozenReportWriter(FrozenReportWriter writer) { return ReportWriter.exchange(writer); }
FrozenReportWriter GetFrozenReportWriter() { return ReportWriter.load(); }

// ---- the thread -------------------------------------------------------------------

FreezeWatchdogThread::FreezeWatchdogThread() : _mainThreadId(Platform::HostThreadId()) {}

FreezeWatchdogThread::~FreezeWatchdogThread() {
  {
    std::lock_guard<std::mutex> guard(_lock);
    _exit = true;
  }
  _wake.notify_all();
  if (_thread.joinable()) _thread.join();
}

void FreezeWatchdogThread::AddActive(int delta) {
  if (_active.fetch_add(delta) + delta <= 0 || _started.load(std::memory_order_acquire)) return;
  std::call_once(_startOnce, [this] {
    _thread = std::thread([this] { Run(); });
    _started.store(true, std::memory_order_release);
  });
}

int32_t FreezeWatchdogThread::Active() { return _active.load(); }

int32_t FreezeWatchdogThread::SetLimit(int32_t limit) { return _limit.exchange(limit); }

int32_t FreezeWatchdogThread::Limit() { return _limit.load(); }

bool FreezeWatchdogThread::IsLimitBelow60s() { return Limit() < 60000; }

void FreezeWatchdogThread::SignalAlive() {
  // A flag the watchdog takes once per pass: setting it when it is already
  // set costs one read, and no sign of life wakes the watchdog thread.
  if (!_alive.load(std::memory_order_relaxed)) _alive.store(true, std::memory_order_release);
}

FreezeWatchdogThread::Woken FreezeWatchdogThread::Wait(uint32_t ms) {
  std::unique_lock<std::mutex> guard(_lock);
  _wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return _exit; });
  if (_exit) return Woken::Exit;
  if (_alive.exchange(false, std::memory_order_acquire)) return Woken::Alive;
  return Woken::Timeout;
}

void FreezeWatchdogThread::Run() {
  uint64_t lastAlive = NowMs();
  for (;;) {
    int32_t limit = Limit();
    int32_t used = limit >= 0 && limit <= LongestLimitUsed ? limit : LongestLimitUsed;
    // The deadline counts from the start of each pass.
    uint64_t passStart = NowMs();
    uint64_t deadline = passStart + static_cast<uint64_t>(used);
    uint64_t left = deadline > passStart ? deadline - passStart : 0;
    Woken woken = Wait(static_cast<uint32_t>(left < PassMs ? left : PassMs));
    if (woken == Woken::Exit) return;
    if (woken == Woken::Alive) {
      lastAlive = NowMs();
      continue;
    }
    int32_t active = Active();
    if (active > 0) {
      LogDebugLine("No alive in %d ms", static_cast<int>(PassMs));
      LogDebugLine("  check another threads -- add ProgressRefresh()");
    }
    uint64_t now = NowMs();
    if (now < deadline || static_cast<uint32_t>(Limit()) > ReportLimitBound || active <= 0) continue;
    LogReportLine("No alive in %d", used);
    if (FrozenReportWriter writer = ReportWriter.load()) {
      Platform::CpuContext context;
      if (Platform::PauseThread(_mainThreadId, context, PauseAnswerMs)) {
        writer("FROZEN", context, true);
        Platform::ResumePausedThread();
      }
    }
    if (NowMs() - lastAlive >= ExitAfterMs) {
      LogReportLine("Frozen - exiting");
      Platform::TerminateProcessNow(1);
    }
  }
}

// ---- the watchdog ------------------------------------------------------------------

namespace {
// Compares an argument's text after its '-' or '/' with a switch, ignoring
// case, with exactly the switch's length.
bool IsSwitch(const char *text, size_t length, const char *name) {
  return length == std::strlen(name) && strnicmp(text, name, static_cast<int>(length)) == 0;
}
} // namespace

FreezeWatchdog::FreezeWatchdog(const char *commandLine, bool debuggerPresent) {
  _debuggerPresent = debuggerPresent;
  if (_debuggerPresent) LogDebugLine("Starting debugger session");
  bool noFreezeCheck = false, freezeCheck = false, hideDebugger = false;
  const char *p = commandLine ? commandLine : "";
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    const char *start;
    const char *end;
    if (*p == '"') {
      start = ++p;
      while (*p && *p != '"') ++p;
      end = p;
      if (*p) ++p;
    } else {
      start = p;
      while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
      end = p;
    }
    if (end > start && (*start == '-' || *start == '/')) {
      size_t length = static_cast<size_t>(end - start - 1);
      if (IsSwitch(start + 1, length, "nofreezecheck")) noFreezeCheck = true;
      if (IsSwitch(start + 1, length, "freezecheck")) freezeCheck = true;
      if (IsSwitch(start + 1, length, "hidedebugger")) hideDebugger = true;
    }
  }
  if (hideDebugger) _debuggerPresent = false;
  else if (_debuggerPresent) _freezeCheck = false;
  if (noFreezeCheck) _freezeCheck = false;
  else if (freezeCheck) _freezeCheck = true;
  Start();
}

FreezeWatchdog::~FreezeWatchdog() {
  if (_debuggerPresent) LogDebugLine("Closing debugger session");
  delete _thread;
  _thread = nullptr;
}

void FreezeWatchdog::Start() {
  if (!_thread && _freezeCheck) _thread = new FreezeWatchdogThread();
}

void FreezeWatchdog::ForgetDebugger() {
  _debuggerPresent = false;
  Start();
}

void FreezeWatchdog::Alive() {
  if (_thread) _thread->SignalAlive();
}

void FreezeWatchdog::SetLimit(int32_t limitMs) {
  if (!_thread) return;
  int32_t old = _thread->SetLimit(limitMs);
  if (old < 60000) Alive();
  else _thread->SignalAlive();
}

void FreezeWatchdog::SetLimitInHandler(int32_t limitMs) {
  if (_thread) _thread->SetLimit(limitMs);
}

void FreezeWatchdog::Suspend() {
  if (_thread) _thread->AddActive(-1);
}

void FreezeWatchdog::Resume() {
  if (_thread) _thread->AddActive(1);
  GlobalAlive();
}

bool FreezeWatchdog::IsSuspended() { return _thread && _thread->Active() < 0; }

std::atomic<FreezeWatchdog *> GFreezeWatchdog{nullptr};

FreezeWatchdog *StartFreezeWatchdog() {
  static std::mutex startLock;
  std::lock_guard<std::mutex> guard(startLock);
  if (FreezeWatchdog *existing = GFreezeWatchdog.load()) return existing;
  RString frameLine = GFrameFunctions->CommandLine();
  // A program whose frame keeps no command line: the process's own.
  std::string commandLine = frameLine.Data() && *frameLine.Data() ? std::string(frameLine.Data()) : Platform::CommandLine();
  auto *watchdog = new FreezeWatchdog(commandLine.c_str(), Platform::IsDebuggerPresent());
  GFreezeWatchdog.store(watchdog);
  return watchdog;
}

void StopFreezeWatchdog() { delete GFreezeWatchdog.exchange(nullptr); }

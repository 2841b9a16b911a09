// A program the crash-report tests run as a child: it starts crash handling
// as the converters do and then faults, freezes or stays alive as its first
// argument asks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "El/Common/crashReport.hpp"
#include "El/Common/mapFile.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/process.hpp"

// The faults happen in the program itself, never in a sanitizer's check.
#define CT_UNCHECKED __attribute__((noinline, no_sanitize("address", "undefined", "thread")))

volatile int *volatile NullPointer = nullptr;
volatile int Divisor = 0;

volatile int Calls = 0;
__attribute__((noinline)) void CountCall() { Calls = Calls + 1; }

// Each calls another function first, so it has a frame of its own (a leaf
// function may run without one) and the walk reaches main.
CT_UNCHECKED void CrashByNullWrite() {
  CountCall();
  *NullPointer = 1;
  CountCall();
}

CT_UNCHECKED int CrashByDivide(int value) {
  CountCall();
  int result = value / Divisor;
  CountCall();
  return result;
}

// Waits without giving a sign of life; the pause signal may cut sleeps short.
__attribute__((noinline)) void FreezeSilently(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

__attribute__((noinline)) void StayAlive(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    GlobalAlive();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  StartCrashHandling();
  const char *mode = argc > 1 ? argv[1] : "";
  int ms = argc > 2 ? std::atoi(argv[2]) : 0;
  int limit = argc > 3 ? std::atoi(argv[3]) : 1500;
  if (std::strcmp(mode, "null") == 0) CrashByNullWrite();
  if (std::strcmp(mode, "divide") == 0) return CrashByDivide(7);
  if (std::strcmp(mode, "freeze") == 0 || std::strcmp(mode, "alive") == 0) {
    FreezeWatchdog *watchdog = GFreezeWatchdog.load();
    if (!watchdog) return 3;
    watchdog->SetLimit(limit);
    watchdog->Resume();
    if (mode[0] == 'f') FreezeSilently(ms);
    else StayAlive(ms);
    return 0;
  }
  if (std::strcmp(mode, "lazy") == 0) {
    // The symbol table is read by the first report that needs it, not at start.
    std::printf("before=%d", GMapFileSymbols.IsLoaded() ? 1 : 0);
    GCrashReport->ReportCallStack("Hello World", true, true);
    std::printf(" after=%d rows=%d\n", GMapFileSymbols.IsLoaded() ? 1 : 0, GMapFileSymbols.Count() > 0 ? 1 : 0);
    return 0;
  }
  if (std::strcmp(mode, "state") == 0) {
    FreezeWatchdog *watchdog = GFreezeWatchdog.load();
    std::printf("watchdog=%d filter=%d\n", watchdog && watchdog->Running() ? 1 : 0,
                GCrashReport && GCrashReport->FilterInstalled() ? 1 : 0);
    return 0;
  }
  return 2;
}

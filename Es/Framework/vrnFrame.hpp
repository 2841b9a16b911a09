#pragma once
// The folder converter's frame object. Debug, report, error and warning
// lines go to the debugger output (the program prints its own lines on the
// console itself); error messages are counted in the current error capture
// scope. Timed and diagnostic messages and event markers go to the engine
// when one is set.

#include <atomic>
#include <cstdint>

#include "Es/Framework/appFrame.hpp"

// What the frame needs of an engine: its diagnostic message list and its
// profiling event markers.
class FrameEngineHooks {
public:
  virtual ~FrameEngineHooks() = default;
  // Shows or replaces message (id, sub) for duration ms; id < 0 asks for a
  // new message. Returns the message's id.
  virtual int32_t ShowMessage(int32_t id, int32_t sub, int32_t durationMs, const char *text) = 0;
  virtual int32_t BeginEvent(uint32_t color, const char *name) = 0;
  virtual int32_t EndEvent() = 0;
};

class VRNFrameFunctions : public AppFrameFunctions {
public:
  // (The original raised the system timer resolution to 1 ms here; the
  // monotonic clock of this host needs nothing.)
  constexpr VRNFrameFunctions() = default;

  void LogLine(const char *format, va_list argptr) override;
  void ReportLine(const char *format, va_list argptr) override;
  void ErrorLine(const char *format, va_list argptr) override;
  void ErrorMessage(const char *format, va_list argptr) override;
  void ErrorMessageLevel(int32_t level, const char *format, va_list argptr) override;
  void WarningMessage(const char *format, va_list argptr) override;
  void ShowMessage(int32_t timeMs, const char *text) override;
  void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) override;
  // Milliseconds since the first call.
  int32_t AppTimeMs() override;
  RString CommandLine() override;
  int32_t BeginEvent(uint32_t color, const char *name) override;
  int32_t EndEvent() override;
  bool CheckMainThread() override;
  bool CheckSameThread(uint32_t &threadId) override;

  // The process command line, joined from the program's arguments as one
  // text (arguments with white space or empty ones are quoted). Set once at
  // start-up.
  void SetCommandLine(int argc, const char *const *argv);
  // The engine that shows messages and receives event markers; null: none.
  void SetEngine(FrameEngineHooks *engine) { _engine.store(engine); }
  // Records the calling thread as the main thread.
  void RecordMainThread();

private:
  std::atomic<FrameEngineHooks *> _engine{nullptr};
  std::atomic<uint32_t> _mainThreadId{0};
  std::atomic<int64_t> _timeOriginMs{-1};
  int32_t _messageHandle = -1;
  RString _commandLine;
};

// The 32-bit id of the calling thread (never 0).
uint32_t FrameThreadId();

// Makes the converter's static frame object current and records the calling
// thread as the main thread; returns the previous frame. Call it first thing
// (a static initialiser of the program or the start of main).
VRNFrameFunctions *ConverterFrame();
AppFrameFunctions *InstallConverterFrame();

// Stand-in for a message box on this host: "<title>: <text>" on standard
// error.
void ShowMessageBoxLine(const char *title, const char *text);

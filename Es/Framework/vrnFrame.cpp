#include "Es/Framework/vrnFrame.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "Es/Framework/errorCapture.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Memory/neverDestroyed.hpp"

namespace {

// Formats a frame line: at most 511 characters, "\n" appended when the text
// has at most 510.
void FormatLine(char (&buffer)[FrameMessageBufferSize], const char *format, va_list argptr) {
  buffer[0] = 0;
  buffer[FrameMessageBufferSize - 1] = 0;
  // The Windows run-time's number forms ("1e+010") are part of the text.
  CrtFormatV(buffer, FrameMessageBufferSize, format, argptr);
  size_t len = std::strlen(buffer);
  if (len <= FrameMessageBufferSize - 2) {
    buffer[len] = '\n';
    buffer[len + 1] = 0;
  }
}

std::atomic<uint32_t> GNextThreadId{1};

constinit NeverDestroyed<VRNFrameFunctions> GConverterFrame;

} // namespace

uint32_t FrameThreadId() {
  thread_local uint32_t id = GNextThreadId.fetch_add(1);
  return id;
}

void VRNFrameFunctions::LogLine(const char *format, va_list argptr) {
  char buffer[FrameMessageBufferSize];
  FormatLine(buffer, format, argptr);
  Platform::DebugOutput(buffer);
}

// The engine's report, error and warning lines say why a file was read the
// way it was: they go to the debugger output (standard error unless
// CT_DEBUG_OUTPUT says otherwise), so that a user who turns it off or sends
// it to a file keeps a console of the program's own lines: what it converts,
// what failed and why, and its closing count.
void VRNFrameFunctions::ReportLine(const char *format, va_list argptr) { LogLine(format, argptr); }

void VRNFrameFunctions::ErrorLine(const char *format, va_list argptr) { ReportLine(format, argptr); }

// The capture keeps the message's text: the caller that opened the scope
// can give it as its reason on the console, whatever the debugger output is.
void VRNFrameFunctions::ErrorMessage(const char *format, va_list argptr) {
  char buffer[FrameMessageBufferSize];
  FormatLine(buffer, format, argptr);
  Platform::DebugOutput(buffer);
  if (!GErrorCapture) return;
  size_t length = std::strlen(buffer);
  if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = 0;
  GErrorCapture->Add(new ErrorInfoMessage(RString(buffer)));
}

void VRNFrameFunctions::ErrorMessageLevel(int32_t, const char *format, va_list argptr) {
  ErrorMessage(format, argptr);
}

void VRNFrameFunctions::WarningMessage(const char *format, va_list argptr) { ReportLine(format, argptr); }

void VRNFrameFunctions::ShowMessage(int32_t timeMs, const char *text) {
  if (_engine.load()) DiagText(_messageHandle, 0, timeMs, text);
}

void VRNFrameFunctions::DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) {
  if (FrameEngineHooks *engine = _engine.load()) handle = engine->ShowMessage(handle, kind, timeMs, text);
}

int32_t VRNFrameFunctions::AppTimeMs() {
  using namespace std::chrono;
  int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  int64_t origin = -1;
  if (!_timeOriginMs.compare_exchange_strong(origin, now)) return static_cast<int32_t>(now - origin);
  return 0;
}

RString VRNFrameFunctions::CommandLine() { return _commandLine; }

int32_t VRNFrameFunctions::BeginEvent(uint32_t color, const char *name) {
  FrameEngineHooks *engine = _engine.load();
  return engine ? engine->BeginEvent(color, name) : 0;
}

int32_t VRNFrameFunctions::EndEvent() {
  FrameEngineHooks *engine = _engine.load();
  return engine ? engine->EndEvent() : 0;
}

bool VRNFrameFunctions::CheckMainThread() {
  uint32_t main = _mainThreadId.load();
  return main == 0 || main == FrameThreadId();
}

bool VRNFrameFunctions::CheckSameThread(uint32_t &threadId) {
  uint32_t self = FrameThreadId();
  if (threadId == 0) {
    threadId = self;
    return true;
  }
  return threadId == self;
}

void VRNFrameFunctions::SetCommandLine(int argc, const char *const *argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const char *arg = argv[i] ? argv[i] : "";
    if (i > 0) line += ' ';
    bool quote = !*arg || std::strpbrk(arg, " \t") != nullptr;
    if (quote) line += '"';
    line += arg;
    if (quote) line += '"';
  }
  _commandLine = RString(line.c_str());
}

void VRNFrameFunctions::RecordMainThread() { _mainThreadId.store(FrameThreadId()); }

VRNFrameFunctions *ConverterFrame() { return &GConverterFrame.object; }

AppFrameFunctions *InstallConverterFrame() {
  AppFrameFunctions *previous = GFrameFunctions;
  GConverterFrame.object.RecordMainThread();
  GFrameFunctions = &GConverterFrame.object;
  return previous;
}

void ShowMessageBoxLine(const char *title, const char *text) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  std::fflush(stderr);
}

/*
 * Turns printf-style calls into text for the application frame behind GFrameFunctions, and keeps a
 * microsecond clock. The Log and Show wrappers start the argument list and forward it, or format
 * it first where the frame takes finished text. The base frame sends log, error and warning text
 * to the platform's debug output through LogLine and answers queries with neutral values. The
 * clock functions share GClock, and both readers make sure its frequency is set before they use
 * it.
 */
#include "Es/Framework/appFrame.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Es/Memory/neverDestroyed.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// Holds the base frame object without ever destroying it: the frame must
// stay usable while other static objects report during exit.
constinit NeverDestroyed<AppFrameFunctions> GDefaultFrame;

// Formats into a frame message buffer: first and last bytes cleared, output
// bounded to 511 characters and always terminated.
void FormatMessage(char (&buffer)[FrameMessageBufferSize], const char *format, va_list argptr) {
  buffer[0] = 0;
  buffer[FrameMessageBufferSize - 1] = 0;
  // The Windows run-time's number forms ("1e+010") are part of the text.
  CrtFormatV(buffer, FrameMessageBufferSize, format, argptr);
}

} // namespace

// Constant initialisation makes the pointer valid before any dynamic initialiser runs, so
// constructors of static objects can already log. The wrappers use it untested, so it must stay
// non-null.
constinit AppFrameFunctions *GFrameFunctions = &GDefaultFrame.object;

AppFrameFunctions *DefaultFrameFunctions() { return &GDefaultFrame.object; }

void AppFrameFunctions::LogLine(const char *format, va_list argptr) {
  char buffer[FrameMessageBufferSize];
  FormatMessage(buffer, format, argptr);
  size_t len = std::strlen(buffer);
  // The newline needs a byte besides the terminator. With 512 bytes, a text of 510 characters gets
  // the newline at index 510 and the terminator at 511; one of 511 characters goes out without a
  // newline.
  if (len <= FrameMessageBufferSize - 2) {
    buffer[len] = '\n';
    buffer[len + 1] = 0;
  }
  Platform::DebugOutput(buffer);
}

void AppFrameFunctions::ReportLine(const char *format, va_list argptr) { LogLine(format, argptr); }
void AppFrameFunctions::ErrorLine(const char *format, va_list argptr) { LogLine(format, argptr); }
void AppFrameFunctions::ListLine(const char *format, va_list argptr) { LogLine(format, argptr); }
void AppFrameFunctions::ErrorMessage(const char *format, va_list argptr) { LogLine(format, argptr); }
// The base frame drops the level, so all levels print alike.
void AppFrameFunctions::ErrorMessageLevel(int32_t, const char *format, va_list argptr) {
  LogLine(format, argptr);
}
void AppFrameFunctions::WarningMessage(const char *format, va_list argptr) { LogLine(format, argptr); }
void AppFrameFunctions::ShowMessage(int32_t, const char *) {}
void AppFrameFunctions::DiagText(int32_t &, int32_t, int32_t, const char *) {}
int32_t AppFrameFunctions::AppTimeMs() { return 0; }
RString AppFrameFunctions::CommandLine() { return RString(); }
int32_t AppFrameFunctions::BeginEvent(uint32_t, const char *) { return 0; }
int32_t AppFrameFunctions::EndEvent() { return 0; }
bool AppFrameFunctions::CheckMainThread() { return true; }
bool AppFrameFunctions::CheckSameThread(uint32_t &) { return true; }

// Wrappers ------------------------------------------------------------------

void LogDebugLineV(const char *format, va_list argptr) { GFrameFunctions->LogLine(format, argptr); }
// The caller keeps the va_start and va_end pair and must not read from the list again after the
// call.
void LogReportLineV(const char *format, va_list argptr) { GFrameFunctions->ReportLine(format, argptr); }
void LogErrorLineV(const char *format, va_list argptr) { GFrameFunctions->ErrorLine(format, argptr); }

void LogDebugLine(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->LogLine(format, argptr);
  va_end(argptr);
}

void LogDeveloperLine(const char *format, ...) {
  // Tested first so that unwanted output costs no formatting. Wanted text goes straight to the
  // platform, so the current frame does not see it.
  if (!Platform::DeveloperOutputWanted()) return;
  char buffer[FrameMessageBufferSize];
  va_list argptr;
  va_start(argptr, format);
  FormatMessage(buffer, format, argptr);
  va_end(argptr);
  size_t len = std::strlen(buffer);
  if (len <= FrameMessageBufferSize - 2) {
    buffer[len] = '\n';
    buffer[len + 1] = 0;
  }
  Platform::DeveloperOutput(buffer);
}

void LogReportLine(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->ReportLine(format, argptr);
  va_end(argptr);
}

void LogErrorLine(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->ErrorLine(format, argptr);
  va_end(argptr);
}

void LogListLine(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->ListLine(format, argptr);
  va_end(argptr);
}

void ShowErrorMessage(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->ErrorMessage(format, argptr);
  va_end(argptr);
}

void ShowErrorMessageLevel(int32_t level, const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->ErrorMessageLevel(level, format, argptr);
  va_end(argptr);
}

void ShowWarningMessage(const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  GFrameFunctions->WarningMessage(format, argptr);
  va_end(argptr);
}

// Formatted here because ShowMessage takes finished text. The buffer ends with this call, so a
// frame that keeps the message needs its own copy.
void ShowTimedMessage(int32_t timeMs, const char *format, ...) {
  char buffer[FrameMessageBufferSize];
  va_list argptr;
  va_start(argptr, format);
  FormatMessage(buffer, format, argptr);
  va_end(argptr);
  GFrameFunctions->ShowMessage(timeMs, buffer);
}

void ShowDiagMessage(int32_t &handle, int32_t kind, int32_t timeMs, const char *format, ...) {
  char buffer[FrameMessageBufferSize];
  va_list argptr;
  va_start(argptr, format);
  FormatMessage(buffer, format, argptr);
  va_end(argptr);
  GFrameFunctions->DiagText(handle, kind, timeMs, buffer);
}

namespace {

constexpr int DiagLineLength = 80;

// Independent of the locale, and bytes above 127 are not spaces even where char is signed.
bool IsDiagSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Shows one piece (given with its length) as text, never as a format.
void ShowDiagPiece(int32_t &handle, int32_t timeMs, const char *text, int len) {
  // The precision ends the output after len characters, so a piece can point into the middle of a
  // longer text without a terminator.
  ShowDiagMessage(handle, 0, timeMs, "%.*s", len, text);
}

} // namespace

// Splits text into pieces of at most 80 characters and shows them through successive handles. Once
// the handles run out, further pieces go to the last one. A null text still shows one empty piece.
void ShowDiagMessageLines(int32_t timeMs, const char *text, int32_t *handles, int count) {
  if (count < 1 || !handles) return;
  if (!text) text = "";
  int current = 0;
  int used = 1;
  auto advance = [&] {
    if (used < count) {
      ++current;
      ++used;
    }
  };
  for (;;) {
    const char *newline = std::strchr(text, '\n');
    // A newline at index 80 still ends a full line of 80 characters. One further on waits until
    // wrapping has brought it within reach.
    if (newline && newline - text <= DiagLineLength) {
      ShowDiagPiece(handles[current], timeMs, text, static_cast<int>(newline - text));
      advance();
      text = newline + 1;
      continue;
    }
    if (std::strlen(text) <= static_cast<size_t>(DiagLineLength)) break;
    int cut = 0;
    // Finds the last space at indexes 79 down to 1; a cut at 0 would show an empty piece. In 100
    // characters with that space at 70, the first 70 are shown, the space is dropped and 29
    // remain.
    for (int p = DiagLineLength - 1; p >= 1; --p) {
      if (IsDiagSpace(text[p])) {
        cut = p;
        break;
      }
    }
    if (cut > 0) {
      ShowDiagPiece(handles[current], timeMs, text, cut);
      text += cut + 1;
    } else {
      // With no space to break at, the word is split after 80 characters and nothing is dropped.
      ShowDiagPiece(handles[current], timeMs, text, DiagLineLength);
      text += DiagLineLength;
    }
    advance();
  }
  // The rest goes to the last handle even when earlier ones are unused: with four handles, "a", a
  // newline and "b" put a in handles[0] and b in handles[3], and the two between are not touched.
  ShowDiagPiece(handles[count - 1], timeMs, text, static_cast<int>(std::strlen(text)));
}

int32_t GetAppTimeMs() { return GFrameFunctions->AppTimeMs(); }

namespace {
constinit bool GAppActive = true;
} // namespace
bool IsAppActive() { return GAppActive; }
void SetAppActive(bool active) { GAppActive = active; }
bool CheckMainThread() { return GFrameFunctions->CheckMainThread(); }
bool CheckSameThread(uint32_t &threadId) { return GFrameFunctions->CheckSameThread(threadId); }

// MemAllocSA's destructor, for example, yields "Es/Memory/memAlloc(339) : Assertion failed
// '_size>=0'".
void FailedAssertion(const char *file, int line, const char *expression) {
  LogErrorLine("%s(%d) : Assertion failed '%s'", file, line, expression);
}

// The message is an argument, not the format, so percent signs in it print as they are.
void FailedCheck(const char *file, int line, const char *message) {
  LogErrorLine("%s(%d) : %s", file, line, message);
}

// Microsecond clock -----------------------------------------------------------
//
// The monotonic clock stands for the performance counter: its tick is the
// clock's period, so the frequency is period::den / period::num ticks per
// second (1,000,000,000 here, which fits 32 bits).

namespace {

struct ClockState {
  bool initialised = false;
  bool hasCounter = false;
  uint64_t frequency = 0;
};

// Constant-initialised, so another static constructor may ask for the clock before
// GClockInitialiser has run. InitClockFrequency then fills it early and the later call returns at
// once.
constinit ClockState GClock;

// Runs InitClockFrequency before main, as the counter frequency must be known
// before any thread exists.
struct ClockInitialiser {
  ClockInitialiser() { InitClockFrequency(); }
} GClockInitialiser;

} // namespace

void InitClockFrequency() {
  if (GClock.initialised) return;
  using Period = std::chrono::steady_clock::period;
  static_assert(Period::num == 1, "the monotonic clock counts whole ticks per second");
  GClock.frequency = static_cast<uint64_t>(Period::den);
  GClock.hasCounter = GClock.frequency > 0;
  GClock.initialised = true;
}

// Gives 100 without a counter, and -1 when the frequency needs more than 32 bits.
int32_t GetClockFrequency() {
  InitClockFrequency();
  if (!GClock.hasCounter) return 100;
  if (GClock.frequency >> 32) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(GClock.frequency));
}

uint64_t GetClockUs() {
  InitClockFrequency();
  if (GClock.hasCounter) {
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    if (ticks >= 0) {
      uint64_t c = static_cast<uint64_t>(ticks);
      uint64_t f = GClock.frequency;
      // Whole seconds and the remainder are scaled apart, because c * 1000000 would overflow 64
      // bits after about five hours of nanosecond ticks. For c = 2,500,000,123 and f =
      // 1,000,000,000, q = 2 and r = 500,000,123, giving 2,000,000 + 500,000 microseconds.
      uint64_t q = c / f;
      uint64_t r = c % f;
      return q * 1000000u + (r * 1000000u) / f;
    }
  }
  // Without a counter: system time as 100-ns units since 1601, rounded to
  // the nearest microsecond.
  constexpr uint64_t EpochDifference100ns = 116444736000000000ull;
  // The system clock's tick differs between standard libraries, so the time is brought to
  // nanoseconds before the division by 100 below.
  auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  uint64_t t = EpochDifference100ns + static_cast<uint64_t>(since1970.count()) / 100u;
  // Adding 5 before the division rounds to nearest: 14 units give 1 microsecond, 15 give 2.
  return (t + 5) / 10;
}

#pragma once
// The application frame: the one hook object through which all library code
// logs and reports, and asks the host for its time, command line and thread.
//
// The base class does the least possible: every kind of line goes to the
// debugger output, everything else does nothing or answers a neutral value.
// A program that wants more derives its own frame object and points
// GFrameFunctions at it (keeping the previous pointer to restore it).

#include <cstdarg>
#include <cstdint>

#include "Es/Strings/rString.hpp"

#define ES_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Size of every message buffer of the frame: at most 511 characters.
constexpr int FrameMessageBufferSize = 512;

class AppFrameFunctions {
public:
  constexpr AppFrameFunctions() = default;
  virtual ~AppFrameFunctions() = default;

  // Formats into 512 bytes (at most 511 characters, longer output is cut),
  // appends "\n" when the text has at most 510 characters and writes the
  // line to the debugger output.
  virtual void LogLine(const char *format, va_list argptr);
  // The following line kinds call this object's LogLine in the base.
  virtual void ReportLine(const char *format, va_list argptr);
  virtual void ErrorLine(const char *format, va_list argptr);
  virtual void ListLine(const char *format, va_list argptr);
  virtual void ErrorMessage(const char *format, va_list argptr);
  virtual void ErrorMessageLevel(int32_t level, const char *format, va_list argptr);
  virtual void WarningMessage(const char *format, va_list argptr);

  // Shows a text on screen for timeMs milliseconds. Base: nothing.
  virtual void ShowMessage(int32_t timeMs, const char *text);
  // One diagnostic line: a negative handle asks for a new line, whose handle
  // is written back so that later calls replace the same line. Base: nothing.
  virtual void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text);

  // Monotonic milliseconds (only differences are used). Base: 0.
  virtual int32_t AppTimeMs();
  // The process command line as one text. Base: empty.
  virtual RString CommandLine();

  // Profiling event markers; every begin is matched by one end on the same
  // thread. Base: 0.
  virtual int32_t BeginEvent(uint32_t color, const char *name);
  virtual int32_t EndEvent();

  // True on the main thread, or when no main thread is recorded. Base: true.
  virtual bool CheckMainThread();
  // With 0 in the variable, records the calling thread's id and answers true;
  // otherwise whether the calling thread is the recorded one. Base: true.
  virtual bool CheckSameThread(uint32_t &threadId);
};

// The current frame object; valid from program load (constant-initialised to
// a base instance that is never destroyed).
extern AppFrameFunctions *GFrameFunctions;

// A profiling marker of the frame object for the scope: a begin event with
// the colour and name, and its end.
class FrameMarker {
public:
  FrameMarker(uint32_t color, const char *name) {
    if (GFrameFunctions) GFrameFunctions->BeginEvent(color, name);
  }
  ~FrameMarker() {
    if (GFrameFunctions) GFrameFunctions->EndEvent();
  }
  FrameMarker(const FrameMarker &) = delete;
  FrameMarker &operator=(const FrameMarker &) = delete;
};

// The base frame object GFrameFunctions refers to by default.
AppFrameFunctions *DefaultFrameFunctions();

// Wrappers: each forwards to the current frame object, read at every call.
void LogDebugLine(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void LogDebugLineV(const char *format, va_list argptr);
// A line only for the system's own developers (teardown statistics, leak
// reports): written to the debugger output, past the frame, and kept off a
// release build's console (Platform::DeveloperOutput).
void LogDeveloperLine(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void LogReportLine(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void LogReportLineV(const char *format, va_list argptr);
void LogErrorLine(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void LogErrorLineV(const char *format, va_list argptr);
void LogListLine(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void ShowErrorMessage(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
void ShowErrorMessageLevel(int32_t level, const char *format, ...) ES_PRINTF_FORMAT(2, 3);
void ShowWarningMessage(const char *format, ...) ES_PRINTF_FORMAT(1, 2);
// Formats into 512 bytes (at most 511 characters), then ShowMessage.
void ShowTimedMessage(int32_t timeMs, const char *format, ...) ES_PRINTF_FORMAT(2, 3);
// Formats into 512 bytes (at most 511 characters), then DiagText.
void ShowDiagMessage(int32_t &handle, int32_t kind, int32_t timeMs, const char *format, ...)
    ES_PRINTF_FORMAT(4, 5);
// Splits text into lines of at most 80 characters (at a newline, else at the
// last white space before position 80, else hard at 80) and shows them on the
// handles in turn; the last piece always goes to handles[count - 1].
void ShowDiagMessageLines(int32_t timeMs, const char *text, int32_t *handles, int count);
int32_t GetAppTimeMs();
// Whether the application is the active one (true from the start; the
// window's activation changes it).
bool IsAppActive();
void SetAppActive(bool active);
bool CheckMainThread();
bool CheckSameThread(uint32_t &threadId);

// A failed assertion: "%s(%d) : Assertion failed '%s'" on the error line.
// Callers pass their source position as constants (e.g. "Es/Containers/array",
// 844). Execution continues.
void FailedAssertion(const char *file, int line, const char *expression);
// A failed check with a message: "%s(%d) : %s" on the error line.
void FailedCheck(const char *file, int line, const char *message);

// Microsecond clock (stands for the performance counter).
// Records the counter frequency once; later calls do nothing.
void InitClockFrequency();
// Ticks per second when it fits 32 bits, -1 when it does not, 100 without a
// counter.
int32_t GetClockFrequency();
// Microseconds of the counter, exact (the division is split so that the
// product never overflows).
uint64_t GetClockUs();

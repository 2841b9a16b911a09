#pragma once
// The crash report: on an unhandled fault it appends an exception report
// (registers, code bytes, the call stack with function names) to a text file
// beside the program ("<program>.RPT"), writes a binary stack dump
// ("<program>.zqdmp") and then lets the previous handler end the process. The
// same object writes the freeze watchdog's reports of the frozen main thread
// and text reports with the current call stack on request.
//
// Everything written from a fault or a frozen report is formatted and written
// without allocating: the program's symbols are loaded and made readable when
// the report object is built.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "El/Common/crc32.hpp"
#include "Es/Platform/crashSignals.hpp"

// The name of an exception code ("ACCESS_VIOLATION"), or "Unknown exception".
const char *GetExceptionName(uint32_t code);

// The report file of a program: the extension of the program's file name is
// replaced by "RPT", and a file name without one gets ".RPT" appended, so a
// report never lands in the program file or in another folder.
std::string ReportFileNameFor(const std::string &programPath);
// The dump names of a report file: its name without the extension, then the
// suffix (may be null), then ".zqdmp"; and with ".mdmp" in place of the
// extension.
std::string StackDumpNameFor(const std::string &reportName, const char *suffix);
std::string MiniDumpNameFor(const std::string &reportName);

class MapFileSymbols;
struct StackFrame;

// Format value written after "STK7\0" in the stack dump.
constexpr int32_t StackDumpFormat = 104;

class CrashReport {
public:
  // Under a debugger no filter is installed and no file name is set.
  explicit CrashReport(bool debuggerPresent);
  ~CrashReport();
  CrashReport(const CrashReport &) = delete;
  CrashReport &operator=(const CrashReport &) = delete;

  // The installed filter (runs in the signal handler of the faulting thread).
  static void OnUnhandledException(const Platform::ExceptionInfo &info);

  void WriteThreadReport(const char *title, const Platform::CpuContext &context, bool skipApplication);
  void ReportText(uint64_t address, uint64_t framePointer, uint64_t stackPointer, const char *text, bool withStack,
                  bool always);
  void ReportCallStack(const char *text, bool withStack, bool always);
  void LogLine(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void WriteStackDump(const Platform::CpuContext &context, const char *suffix);
  void WriteCurrentStackDump();
  int WriteMiniDump(const Platform::ExceptionInfo *exception);
  void SetReportFile(const char *name);
  void SetTerminateAfterReport() { _terminateAfterReport = true; }

  // The return addresses of the calling code (its own position first), by the
  // frame chain or by a scan of the stack (then pruned of stale entries when
  // a symbol table is loaded). count holds the capacity and receives the
  // number of addresses.
  static void GetCallStack(uint64_t *addresses, int &count, bool useFramePointer, const MapFileSymbols *symbols);
  // The frames of the calling code by its frame chain.
  static void WalkCallerStack(StackFrame *frames, int &count, int ignored, const MapFileSymbols *symbols);

  void Print(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void PrintLog(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();
  bool OpenFile();
  void CloseFile();

  const char *ReportFileName() const { return _reportFileName; }
  bool FilterInstalled() const { return _filterInstalled; }

private:
  void PrintV(const char *format, va_list args, bool toDebugger);
  void Write(const char *text);
  void WriteHeader();
  void WriteApplicationInfo();
  void WriteContext(const Platform::CpuContext &context, uint64_t address, bool exceptionReport, bool skip);
  void WriteCallStack(uint64_t address, uint64_t framePointer, uint64_t stackPointer, uint64_t stackTop);
  void WriteAddress(uint64_t address);
  void WriteFrames(uint64_t address, const struct StackFrame *frames, int count);
  void WriteExceptionReport(const Platform::ExceptionInfo &info);

  static constexpr size_t NameSize = 1024;
  char _reportFileName[NameSize] = {};
  // The stack dump last written (empty until one is), which stands in for
  // the minidump the host cannot write.
  char _stackDumpName[NameSize + 64] = {};
  char _commandLine[2048] = {};
  int _file = -1;
  bool _headerWritten = false;
  bool _applicationInfoWritten = false;
  bool _filterInstalled = false;
  bool _miniDumpLibrary = false;
  bool _terminateAfterReport = false;
  uint64_t _stackTop = 0; // never known: the walkers use their fallbacks
  int32_t _writesSinceFlush = 0;
  CRCCalculator _crc;

  static constexpr int RecentTexts = 32;
  static constexpr size_t RecentTextSize = 256;
  char _recent[RecentTexts][RecentTextSize] = {};
  int _recentCount = 0;
};

// The process's report object; null until StartCrashReport.
extern CrashReport *GCrashReport;
// Builds GCrashReport (after the freeze watchdog, whose debugger state it
// takes) and makes it the watchdog's frozen-report writer; a second call
// returns the same object.
CrashReport *StartCrashReport();
// Starts the freeze watchdog and the crash report: programs call it first
// thing in main, after storing their command line.
void StartCrashHandling();
// Ends both (the report first).
void StopCrashHandling();

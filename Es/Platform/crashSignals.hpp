#pragma once
// Crash handling services of the host: the exception filter over the fault
// signals, the registers of a faulting or paused thread, memory probes that
// never fault, the modules of the process and the calls a signal handler may
// make (formatting, file writes, the clock).
//
// Everything reachable from a signal handler here allocates no memory and
// makes only async-signal-safe system calls; what it needs from calls that
// are not safe (the program path, the time zone, the list of modules) is
// taken by PrepareCrashServices before any fault.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Platform {

// ---- registers -------------------------------------------------------------
// The x86-64 registers of a thread, as the crash report prints and dumps them.
struct CpuContext {
  uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp;
  uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
  uint64_t rip, eflags;
  uint16_t cs, ss, ds, es, fs, gs;
};

// The position of the code that called the function calling this one: the
// return address of that function as rip, and the frame pointer and stack
// pointer its caller had at the call. Needs frame pointers (the build has
// them), and the function calling this must not be inlined.
CpuContext CallerContext();

// ---- exception filter ---------------------------------------------------------
// Exception codes the fault signals map to.
constexpr uint32_t ExceptionAccessViolation = 0xC0000005u;
constexpr uint32_t ExceptionStackOverflow = 0xC00000FDu;
constexpr uint32_t ExceptionIntDivideByZero = 0xC0000094u;
constexpr uint32_t ExceptionIntOverflow = 0xC0000095u;
constexpr uint32_t ExceptionFltDivideByZero = 0xC000008Eu;
constexpr uint32_t ExceptionFltInexact = 0xC000008Fu;
constexpr uint32_t ExceptionFltInvalid = 0xC0000090u;
constexpr uint32_t ExceptionFltOverflow = 0xC0000091u;
constexpr uint32_t ExceptionFltUnderflow = 0xC0000093u;
constexpr uint32_t ExceptionIllegalInstruction = 0xC000001Du;
constexpr uint32_t ExceptionBreakpoint = 0x80000003u;

// The exception code of a fault signal with its si_code; inStackGuard tells
// that an access fault hit the guard area below the stack (a stack overflow).
// 0 for a signal that is not a fault signal.
uint32_t ExceptionCodeOfSignal(int signal, int signalCode, bool inStackGuard);

struct ExceptionInfo {
  uint32_t code = 0;
  uint64_t address = 0; // the faulting instruction
  int signal = 0;
  uint32_t threadId = 0;
  CpuContext context{};
};

// The filter runs on the faulting thread, on an alternate stack, inside the
// signal handler: it must keep to async-signal-safe work.
using ExceptionFilter = void (*)(const ExceptionInfo &info);

// Handles SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP on an alternate stack:
// the filter runs, then the disposition installed before is restored and the
// signal raised again, so the process still ends by the signal (or the
// previous handler decides). Calls PrepareCrashServices. Returns false when a
// handler could not be installed.
bool InstallExceptionFilter(ExceptionFilter filter);
// Restores the dispositions installed before (nothing when none was kept).
void RemoveExceptionFilter();
bool ExceptionFilterInstalled();

// ---- pausing a thread ------------------------------------------------------------
// The calling thread's id as the host numbers threads.
uint32_t HostThreadId();
// Sends the thread (of this process) a signal whose handler stores its
// registers and waits: true with the context once it waits, false when it did
// not answer within timeoutMs (it is then released as soon as it answers).
bool PauseThread(uint32_t threadId, CpuContext &context, uint32_t timeoutMs);
// Lets the thread paused by PauseThread run on.
void ResumePausedThread();

// ---- probes -------------------------------------------------------------------------
// Copies size bytes at address of this process into buffer; false (and
// nothing faults) when any of them is unreadable.
bool ReadOwnMemory(void *buffer, uint64_t address, size_t size);
bool IsReadable(uint64_t address, size_t size);

// Whether a tracer is attached (a non-zero TracerPid in /proc/self/status).
bool IsDebuggerPresent();

// ---- modules --------------------------------------------------------------------------
// The module, section and offset of a code address. Sections are the loadable
// segments of the module: section 1 is its first executable segment, the
// others follow in their order from 2. The offset counts from the start of
// the section. On failure: "Unknown module", section 0, offset = address.
bool GetLogicalAddress(uint64_t address, char *module, size_t moduleSize, int &section, uint64_t &offset);
// The program's own code section (first executable segment): start and size.
bool ProgramCodeSection(uint64_t &start, uint64_t &size);
// Where the program was loaded: what its link-time addresses are moved by.
bool ProgramLoadBase(uint64_t &base);

// Takes what the signal-safe calls need (module list, program path, time
// zone, computer name); later calls refresh the module list.
void PrepareCrashServices();
// The program's host path and the computer name, as taken by
// PrepareCrashServices (empty before).
const char *CrashProgramPath();
const char *CrashComputerName();

// ---- signal-safe helpers ------------------------------------------------------------
// A vsnprintf for the handlers: flags '-', '0', a width, the 'l'/'ll'/'z'
// length modifiers and the conversions d i u x X c s p %. Always terminates
// the buffer (when size > 0); returns the length written.
int FormatSafe(char *buffer, size_t size, const char *format, va_list args);
int FormatSafeF(char *buffer, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Plain files by host path with raw system calls. Open for appending creates
// the file; open for writing creates or truncates it. -1 on failure.
int SafeOpenAppend(const char *hostPath);
int SafeOpenWrite(const char *hostPath);
int SafeOpenRead(const char *hostPath);
bool SafeWrite(int file, const void *data, size_t size);
// Reads until size bytes or the end of the file: the bytes read, -1 on an error.
int64_t SafeRead(int file, void *buffer, size_t size);
void SafeClose(int file);
// Size and modification time (seconds since 1970) of a file; false when its
// status cannot be read.
bool SafeFileStatus(const char *hostPath, uint64_t &size, int64_t &modified);

// Zero-filled memory for a handler, reserved ahead: address space only, so
// pages cost nothing until they are written. Null on failure. Reserved for
// the life of the process.
void *ReserveHandlerMemory(size_t size);

struct CivilTime {
  int year, month, day, hour, minute, second;
};
// Seconds since 1970 as local time, with the zone offset taken by
// PrepareCrashServices; and the current time.
CivilTime SafeLocalTime(int64_t secondsSince1970);
int64_t SafeTimeNow();

// Ends the process at once with the exit code (no exit handlers).
[[noreturn]] void TerminateProcessNow(int exitCode);

} // namespace Platform

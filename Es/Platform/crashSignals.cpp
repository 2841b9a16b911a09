/*
 * Turns fatal signals into a call to one registered exception filter and supplies what a filter
 * needs in a failing process: registers, module lookup, memory probes, formatting and file access.
 * PrepareCrashServices gathers names, zone offset, stack bound and module table ahead of time into
 * one static state that the later lookups read. InstallExceptionFilter prepares that state first;
 * on a fault, FaultHandler describes the exception, calls the filter and passes the signal on to
 * the earlier disposition. Separately, PauseThread and ResumePausedThread hold one thread at a
 * time through a real-time signal and a shared step variable.
 */
#include "Es/Platform/crashSignals.hpp"

#include "Es/Platform/process.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Platform {

// ---- registers -------------------------------------------------------------

__attribute__((noinline)) CpuContext CallerContext() {
  // The registers not set below stay 0; the frame links give just rip, rbp and rsp.
  CpuContext context{};
  // Our frame links to the frame of the function that called us, whose own
  // link and return address describe its caller at the call.
  void **frame = static_cast<void **>(__builtin_frame_address(0));
  // Needs the calling function to keep a frame pointer; without one, frame[0] is not the address
  // of its frame.
  void **callerFrame = static_cast<void **>(frame[0]);
  context.rip = reinterpret_cast<uint64_t>(callerFrame[1]);
  context.rbp = reinterpret_cast<uint64_t>(callerFrame[0]);
  // Skips the saved rbp and the return address, 8 bytes each, which gives the stack pointer as it
  // is once the calling function has returned.
  context.rsp = reinterpret_cast<uint64_t>(callerFrame + 2);
  return context;
}

namespace {

void ContextFromSignal(const void *ucontextPointer, CpuContext &out) {
  const auto *uc = static_cast<const ucontext_t *>(ucontextPointer);
  const greg_t *g = uc->uc_mcontext.gregs;
  out.rax = static_cast<uint64_t>(g[REG_RAX]);
  out.rbx = static_cast<uint64_t>(g[REG_RBX]);
  out.rcx = static_cast<uint64_t>(g[REG_RCX]);
  out.rdx = static_cast<uint64_t>(g[REG_RDX]);
  out.rsi = static_cast<uint64_t>(g[REG_RSI]);
  out.rdi = static_cast<uint64_t>(g[REG_RDI]);
  out.rbp = static_cast<uint64_t>(g[REG_RBP]);
  out.rsp = static_cast<uint64_t>(g[REG_RSP]);
  out.r8 = static_cast<uint64_t>(g[REG_R8]);
  out.r9 = static_cast<uint64_t>(g[REG_R9]);
  out.r10 = static_cast<uint64_t>(g[REG_R10]);
  out.r11 = static_cast<uint64_t>(g[REG_R11]);
  out.r12 = static_cast<uint64_t>(g[REG_R12]);
  out.r13 = static_cast<uint64_t>(g[REG_R13]);
  out.r14 = static_cast<uint64_t>(g[REG_R14]);
  out.r15 = static_cast<uint64_t>(g[REG_R15]);
  out.rip = static_cast<uint64_t>(g[REG_RIP]);
  out.eflags = static_cast<uint64_t>(g[REG_EFL]);
  // REG_CSGSFS packs cs, gs, fs and ss in 16-bit fields.
  uint64_t csgsfs = static_cast<uint64_t>(g[REG_CSGSFS]);
  out.cs = static_cast<uint16_t>(csgsfs & 0xFFFF);
  out.gs = static_cast<uint16_t>((csgsfs >> 16) & 0xFFFF);
  out.fs = static_cast<uint16_t>((csgsfs >> 32) & 0xFFFF);
  out.ss = static_cast<uint16_t>((csgsfs >> 48) & 0xFFFF);
  // The 64-bit signal context does not carry ds and es.
  out.ds = 0;
  out.es = 0;
}

// ---- what PrepareCrashServices takes --------------------------------------------

constexpr int MaxModules = 256;
constexpr int MaxSections = 16;
// Fixed arrays, so a lookup during a crash needs no heap. Entry k of start and size describes
// section k + 1.
struct ModuleRecord {
  char name[256];
  uint64_t base;
  int sectionCount;
  uint64_t start[MaxSections];
  uint64_t size[MaxSections];
};
struct CrashState {
  ModuleRecord modules[MaxModules];
  int moduleCount = 0;
  char programPath[1024] = {};
  char computerName[256] = {};
  // Seconds to add to UTC for local time, as of the first preparation.
  long zoneOffset = 0;
  // Lowest stack address of the thread that first ran PrepareCrashServices; 0 when unknown, which
  // turns off stack overflow detection.
  uint64_t stackLow = 0;
  int pipe[2] = {-1, -1};
  // Goes false for good once the host refuses process_vm_readv; later probes then go straight to
  // the pipe.
  bool vmReadWorks = true;
};
CrashState &State() {
  static CrashState state;
  return state;
}
std::atomic<bool> Prepared{false};

// Called by dl_iterate_phdr for one loaded object at a time; a nonzero return ends the walk, here
// when the table is full.
int CollectModule(dl_phdr_info *info, size_t, void *data) {
  CrashState &s = *static_cast<CrashState *>(data);
  if (s.moduleCount >= MaxModules) return 1;
  ModuleRecord &m = s.modules[s.moduleCount];
  m.base = info->dlpi_addr;
  m.sectionCount = 0;
  // The loader reports the main program with an empty name, so programPath must be filled before
  // the walk.
  const char *name = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : s.programPath;
  size_t length = 0;
  for (; name[length] && length + 1 < sizeof(m.name); ++length) m.name[length] = name[length];
  m.name[length] = 0;
  // Section 1 is the first executable segment, the other loadable segments follow.
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 takes the first executable segment, pass 1 the non-executable ones in their order.
    // Segments R, RX, R, RW become sections 1 = RX, 2 = R, 3 = R, 4 = RW. A second executable
    // segment is skipped in both passes.
    for (int i = 0; i < info->dlpi_phnum && m.sectionCount < MaxSections; ++i) {
      const ElfW(Phdr) &ph = info->dlpi_phdr[i];
      if (ph.p_type != PT_LOAD) continue;
      bool exec = (ph.p_flags & PF_X) != 0;
      bool first = pass == 0;
      if (first != exec) continue;
      if (first && m.sectionCount == 1) continue;
      m.start[m.sectionCount] = info->dlpi_addr + ph.p_vaddr;
      m.size[m.sectionCount] = ph.p_memsz;
      ++m.sectionCount;
    }
    if (pass == 0 && m.sectionCount == 0) break; // no code: not a module we can name
  }
  // The record counts from here on; without a section, the next object overwrites the slot.
  if (m.sectionCount > 0) ++s.moduleCount;
  return 0;
}

// Reads one 64-bit word or fails; the handlers probe with it.
bool ReadThroughPipe(void *buffer, uint64_t address, size_t size) {
  CrashState &s = State();
  if (s.pipe[0] < 0) return false;
  auto *out = static_cast<char *>(buffer);
  while (size > 0) {
    size_t chunk = size < 4096 ? size : 4096;
    // The kernel does the reading: a bad address makes write fail with EFAULT instead of raising a
    // fault in this process.
    ssize_t written = ::write(s.pipe[1], reinterpret_cast<const void *>(address), chunk);
    if (written <= 0) return false;
    ssize_t got = 0;
    // Takes out exactly what was put in, so the pipe is empty again for the next chunk.
    while (got < written) {
      ssize_t n = ::read(s.pipe[0], out + got, static_cast<size_t>(written - got));
      if (n <= 0) return false;
      got += n;
    }
    out += written;
    address += static_cast<uint64_t>(written);
    size -= static_cast<size_t>(written);
  }
  return true;
}

} // namespace

void PrepareCrashServices() {
  CrashState &s = State();
  // This part runs once. The module table below is rebuilt at each call, so a further call picks
  // up libraries loaded or unloaded since.
  if (!Prepared.load()) {
    std::string path = ModulePath();
    // The array starts zeroed and its last byte is not written, so a path that is cut stays
    // terminated.
    std::strncpy(s.programPath, path.c_str(), sizeof(s.programPath) - 1);
    if (::gethostname(s.computerName, sizeof(s.computerName) - 1) != 0) s.computerName[0] = 0;
    ::tzset();
    time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local)) s.zoneOffset = local.tm_gmtoff;
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
      void *low = nullptr;
      size_t size = 0;
      if (::pthread_attr_getstack(&attr, &low, &size) == 0) s.stackLow = reinterpret_cast<uint64_t>(low);
      ::pthread_attr_destroy(&attr);
    }
    // A probe pipe in case the host refuses process_vm_readv; non-blocking so
    // a probe can never hang.
    if (::pipe2(s.pipe, O_CLOEXEC | O_NONBLOCK) != 0) s.pipe[0] = s.pipe[1] = -1;
    Prepared.store(true);
  }
  s.moduleCount = 0;
  ::dl_iterate_phdr(CollectModule, &s);
}

const char *CrashProgramPath() { return State().programPath; }
const char *CrashComputerName() { return State().computerName; }

// ---- probes ----------------------------------------------------------------------

bool ReadOwnMemory(void *buffer, uint64_t address, size_t size) {
  if (size == 0) return true;
  // The second test catches a range that wraps: 0xFFFFFFFFFFFFFFF8 plus 16 is 8.
  if (address == 0 || address + size < address) return false;
  CrashState &s = State();
  if (s.vmReadWorks) {
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void *>(address), size};
    ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(size)) return true;
    // A short count means that the range runs into unreadable memory. Just EPERM and ENOSYS, where
    // the call itself is refused, lead on to the pipe.
    if (n >= 0 || errno == EFAULT) return false;
    if (errno != EPERM && errno != ENOSYS) return false;
    s.vmReadWorks = false;
  }
  return ReadThroughPipe(buffer, address, size);
}

bool IsReadable(uint64_t address, size_t size) {
  // Probes in pieces of up to 64 bytes, so little stack is used: 100 bytes are read as 64 and 36.
  // A size of 0 counts as readable.
  unsigned char scratch[64];
  while (size > 0) {
    size_t chunk = size < sizeof(scratch) ? size : sizeof(scratch);
    if (!ReadOwnMemory(scratch, address, chunk)) return false;
    address += chunk;
    size -= chunk;
  }
  return true;
}

bool IsDebuggerPresent() {
  int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  char text[4096];
  ssize_t n = ::read(file, text, sizeof(text) - 1);
  ::close(file);
  if (n <= 0) return false;
  text[n] = 0;
  const char *field = std::strstr(text, "TracerPid:");
  if (!field) return false;
  field += 10;
  while (*field == ' ' || *field == '\t') ++field;
  // TracerPid is 0 when no process traces this one, so a first digit from 1 to 9 means a tracer.
  return *field >= '1' && *field <= '9';
}

// ---- modules ------------------------------------------------------------------------

bool GetLogicalAddress(uint64_t address, char *module, size_t moduleSize, int &section, uint64_t &offset) {
  auto setName = [&](const char *name) {
    if (moduleSize == 0) return;
    size_t i = 0;
    for (; name[i] && i + 1 < moduleSize; ++i) module[i] = name[i];
    module[i] = 0;
  };
  // Set before the search, so a failed lookup still leaves a usable name, section 0 and the plain
  // address as offset.
  setName("Unknown module");
  section = 0;
  offset = address;
  // Preparing allocates and calls into the loader. Code that may get here from a signal handler
  // should have called PrepareCrashServices beforehand.
  if (!Prepared.load()) PrepareCrashServices();
  const CrashState &s = State();
  for (int i = 0; i < s.moduleCount; ++i) {
    const ModuleRecord &m = s.modules[i];
    for (int k = 0; k < m.sectionCount; ++k) {
      // Both bounds are inclusive: with start 0x1000 and size 0x200, address 0x1200 still matches,
      // at offset 0x200.
      if (address >= m.start[k] && address <= m.start[k] + m.size[k]) {
        setName(m.name);
        section = k + 1;
        offset = address - m.start[k];
        return true;
      }
    }
  }
  return false;
}

bool ProgramCodeSection(uint64_t &start, uint64_t &size) {
  if (!Prepared.load()) PrepareCrashServices();
  const CrashState &s = State();
  // dl_iterate_phdr reports the program first.
  if (s.moduleCount == 0) return false;
  // Entry 0 is the executable segment, because CollectModule stores that one first.
  start = s.modules[0].start[0];
  size = s.modules[0].size[0];
  return true;
}

bool ProgramLoadBase(uint64_t &base) {
  if (!Prepared.load()) PrepareCrashServices();
  const CrashState &s = State();
  if (s.moduleCount == 0) return false;
  // What the loader adds to the addresses in the program's file. It is 0 for a program linked at a
  // fixed address, so failure shows in the return value, not in a base of 0.
  base = s.modules[0].base;
  return true;
}

// ---- exception filter ---------------------------------------------------------------

uint32_t ExceptionCodeOfSignal(int signal, int signalCode, bool inStackGuard) {
  switch (signal) {
  case SIGSEGV:
  case SIGBUS:
    // The guard flag matters for these two signals alone; the others ignore it.
    return inStackGuard ? ExceptionStackOverflow : ExceptionAccessViolation;
  case SIGFPE:
    switch (signalCode) {
    case FPE_INTDIV: return ExceptionIntDivideByZero;
    case FPE_INTOVF: return ExceptionIntOverflow;
    case FPE_FLTDIV: return ExceptionFltDivideByZero;
    case FPE_FLTOVF: return ExceptionFltOverflow;
    case FPE_FLTUND: return ExceptionFltUnderflow;
    case FPE_FLTRES: return ExceptionFltInexact;
    default: return ExceptionFltInvalid;
    }
  case SIGILL: return ExceptionIllegalInstruction;
  case SIGTRAP: return ExceptionBreakpoint;
  default: return 0;
  }
}

namespace {
// The position in this list is also the index into previous and kept, and FaultSignalCount must
// equal its length.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr int FaultSignalCount = 5;
constexpr size_t AlternateStackSize = 256 * 1024;
// After a stack overflow the normal stack has no room left for a handler, so the handler runs on
// this one.
alignas(16) char AlternateStack[AlternateStackSize];

struct FilterState {
  std::atomic<ExceptionFilter> filter{nullptr};
  struct sigaction previous[FaultSignalCount];
  // True while previous holds a disposition to go back to.
  bool kept[FaultSignalCount] = {};
  std::atomic<bool> installed{false};
};
FilterState &Filter() {
  static FilterState state;
  return state;
}

void RestorePrevious(int index) {
  FilterState &f = Filter();
  if (f.kept[index]) ::sigaction(FaultSignals[index], &f.previous[index], nullptr);
}

// Runs in signal context on the faulting thread, and so does the filter: it should keep to calls
// that are allowed there.
void FaultHandler(int signal, siginfo_t *info, void *ucontextPointer) {
  int savedErrno = errno;
  FilterState &f = Filter();
  int index = 0;
  while (index < FaultSignalCount && FaultSignals[index] != signal) ++index;
  ExceptionFilter filter = f.filter.load();
  // The filter runs once: a fault inside it goes straight to the previous handler.
  if (index < FaultSignalCount) {
    RestorePrevious(index);
    f.installed.store(false);
  }
  if (filter) {
    ExceptionInfo exception;
    ContextFromSignal(ucontextPointer, exception.context);
    uint64_t faultAddress = reinterpret_cast<uint64_t>(info->si_addr);
    uint64_t stackLow = State().stackLow;
    // Counts a fault as stack overflow from 64 KiB below the stack's low end up to 4 KiB above it.
    // For a low end of 0x7f0000100000 that is 0x7f00000f0000 to 0x7f0000100fff.
    bool inGuard = stackLow != 0 && faultAddress + 65536 >= stackLow && faultAddress < stackLow + 4096;
    exception.code = ExceptionCodeOfSignal(signal, info->si_code, inGuard);
    exception.address = exception.context.rip;
    exception.signal = signal;
    exception.threadId = HostThreadId();
    filter(exception);
  }
  // The signal is blocked while its handler runs: it is delivered again, to the
  // restored disposition, as soon as the handler returns. A fault from an
  // instruction would also come again when the instruction is retried.
  ::raise(signal);
  errno = savedErrno;
}
} // namespace

bool InstallExceptionFilter(ExceptionFilter filter) {
  PrepareCrashServices();
  FilterState &f = Filter();
  // An alternate stack belongs to a single thread, so this covers the thread that installs the
  // filter; others need their own sigaltstack call.
  stack_t alternate{};
  alternate.ss_sp = AlternateStack;
  alternate.ss_size = AlternateStackSize;
  alternate.ss_flags = 0;
  ::sigaltstack(&alternate, nullptr);
  // Stored before the handlers go in, so a fault during the loop already finds the filter.
  f.filter.store(filter);
  bool ok = true;
  for (int i = 0; i < FaultSignalCount; ++i) {
    struct sigaction action{};
    action.sa_sigaction = FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction previous{};
    if (::sigaction(FaultSignals[i], &action, &previous) != 0) {
      // One refused signal does not stop the others from being installed; the caller learns of it
      // through the result.
      ok = false;
      continue;
    }
    // A second installation keeps the disposition from before the first.
    if (!f.kept[i] || previous.sa_sigaction != FaultHandler) {
      // Also reached when another handler was put in since: that one becomes the disposition to
      // restore.
      f.previous[i] = previous;
      f.kept[i] = true;
    }
  }
  f.installed.store(true);
  return ok;
}

void RemoveExceptionFilter() {
  FilterState &f = Filter();
  for (int i = 0; i < FaultSignalCount; ++i) {
    RestorePrevious(i);
    // Once cleared, a second removal leaves dispositions set in the meantime alone.
    f.kept[i] = false;
  }
  f.filter.store(nullptr);
  f.installed.store(false);
}

bool ExceptionFilterInstalled() { return Filter().installed.load(); }

// ---- pausing a thread -----------------------------------------------------------------

uint32_t HostThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

namespace {
// PauseThread moves Idle to Requested, the handler moves that to Held, ResumePausedThread to
// Release, and the handler back to Idle. There is one such variable, so one pause at a time in the
// process.
enum PauseStep : int { PauseIdle, PauseRequested, PauseHeld, PauseRelease };
std::atomic<int> PauseStepNow{PauseIdle};
// Written by the handler before it stores PauseHeld and read after PauseThread has seen that step;
// this order makes the plain struct usable across threads.
CpuContext PausedContext;
std::atomic<bool> PauseHandlerInstalled{false};

void SleepMs(long ms) {
  // Works for ms below 1000, since nanosleep rejects a nanosecond part of a full second or more.
  timespec t{0, ms * 1000000L};
  ::nanosleep(&t, nullptr);
}

// A function, not a constant, because the C library determines SIGRTMIN at run time.
int PauseSignal() { return SIGRTMIN + 5; }

void PauseHandler(int, siginfo_t *, void *ucontextPointer) {
  int savedErrno = errno;
  int expected = PauseRequested;
  if (PauseStepNow.load() == PauseRequested) {
    ContextFromSignal(ucontextPointer, PausedContext);
    // Fails when PauseThread gave up while the registers were being copied; the handler then
    // leaves without waiting.
    if (PauseStepNow.compare_exchange_strong(expected, PauseHeld)) {
      while (PauseStepNow.load() == PauseHeld) SleepMs(1);
    }
  }
  PauseStepNow.store(PauseIdle);
  errno = savedErrno;
}
} // namespace

// The target must be another thread: a caller that paused itself would sit in the handler with
// nobody to resume it. The target stops wherever it is, perhaps holding the allocator's lock, so
// avoid such locks until ResumePausedThread, which must follow a true result.
bool PauseThread(uint32_t threadId, CpuContext &context, uint32_t timeoutMs) {
  if (!PauseHandlerInstalled.exchange(true)) {
    struct sigaction action{};
    action.sa_sigaction = PauseHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(PauseSignal(), &action, nullptr);
  }
  int expected = PauseIdle;
  // Another pause still in progress makes this one fail at once.
  if (!PauseStepNow.compare_exchange_strong(expected, PauseRequested)) return false;
  if (::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), PauseSignal()) != 0) {
    PauseStepNow.store(PauseIdle);
    return false;
  }
  // Counts sleeps of 1 ms, so the real wait can be somewhat longer than timeoutMs. With 0 the step
  // is checked once.
  for (uint32_t waited = 0;; ++waited) {
    if (PauseStepNow.load() == PauseHeld) {
      context = PausedContext;
      return true;
    }
    if (waited >= timeoutMs) break;
    SleepMs(1);
  }
  // No answer: withdraw the request; a late handler then returns at once.
  expected = PauseRequested;
  if (PauseStepNow.compare_exchange_strong(expected, PauseIdle)) return false;
  // The exchange failed because the handler reached PauseHeld just after the last check, so the
  // pause did succeed.
  context = PausedContext;
  return true;
}

void ResumePausedThread() {
  int expected = PauseHeld;
  // Does nothing unless a thread is held, so a stray call cannot disturb a request under way.
  PauseStepNow.compare_exchange_strong(expected, PauseRelease);
}

// ---- signal-safe helpers ----------------------------------------------------------------

namespace {
struct Sink {
  char *buffer;
  size_t size;
  size_t length = 0;
  void Put(char c) {
    // Keeps the last byte free for the terminator. length goes on counting past the end, so
    // FormatSafe can tell that the text was cut.
    if (size > 0 && length + 1 < size) buffer[length] = c;
    ++length;
  }
};

void PutPadded(Sink &sink, const char *text, size_t textLength, int width, bool left, char pad) {
  int padding = width > static_cast<int>(textLength) ? width - static_cast<int>(textLength) : 0;
  if (!left) {
    // Zero padding goes after a sign.
    if (pad == '0' && textLength > 0 && text[0] == '-') {
      // The sign goes out before the zeros: -42 in width 5 gives -0042, not 00-42.
      sink.Put('-');
      ++text;
      --textLength;
    }
    for (int i = 0; i < padding; ++i) sink.Put(pad);
  }
  for (size_t i = 0; i < textLength; ++i) sink.Put(text[i]);
  if (left)
    for (int i = 0; i < padding; ++i) sink.Put(' ');
}
} // namespace

// Formats without heap or locale. It knows d, i, u, x, X, p, c, s and %, with flags - and 0, a
// width and l, z or h. There is no precision: %.3d comes out as written and its argument is left
// for the next conversion.
int FormatSafe(char *buffer, size_t size, const char *format, va_list args) {
  Sink sink{buffer, size};
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    ++p;
    bool left = false;
    char pad = ' ';
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') pad = '0';
      else break;
    }
    int width = 0;
    if (*p == '*') {
      width = va_arg(args, int);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int longs = 0;
    while (*p == 'l' || *p == 'z' || *p == 'h') {
      // One l already selects the 64-bit read, as long has 64 bits here. An h needs nothing, since
      // short arguments are passed as int.
      if (*p != 'h') ++longs;
      ++p;
    }
    char digits[32];
    size_t n = 0;
    switch (*p) {
    case 'd':
    case 'i': {
      long long value = longs ? va_arg(args, long long) : va_arg(args, int);
      // Negated as unsigned, so the smallest value, which has no positive counterpart, also prints
      // correctly.
      unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
      char reversed[24];
      size_t r = 0;
      do {
        reversed[r++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
      } while (magnitude);
      if (value < 0) digits[n++] = '-';
      while (r) digits[n++] = reversed[--r];
      PutPadded(sink, digits, n, width, left, left ? ' ' : pad);
      break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'p': {
      unsigned long long value;
      if (*p == 'p') value = reinterpret_cast<uintptr_t>(va_arg(args, void *));
      else value = longs ? va_arg(args, unsigned long long) : va_arg(args, unsigned);
      unsigned base = *p == 'u' ? 10 : 16;
      const char *set = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      char reversed[24];
      size_t r = 0;
      // The body runs at least once, so 0 prints as one digit.
      do {
        reversed[r++] = set[value % base];
        value /= base;
      } while (value);
      while (r) digits[n++] = reversed[--r];
      PutPadded(sink, digits, n, width, left, left ? ' ' : pad);
      break;
    }
    case 'c':
      digits[0] = static_cast<char>(va_arg(args, int));
      PutPadded(sink, digits, 1, width, left, ' ');
      break;
    case 's': {
      const char *text = va_arg(args, const char *);
      if (!text) text = "(null)";
      PutPadded(sink, text, std::strlen(text), width, left, ' ');
      break;
    }
    case '%': sink.Put('%'); break;
    // A format that ends in a single % steps back, so that the loop's increment lands on the
    // terminator and not beyond it.
    case 0: --p; break;
    default:
      sink.Put('%');
      sink.Put(*p);
      break;
    }
  }
  if (size > 0) buffer[sink.length < size ? sink.length : size - 1] = 0;
  // Returns the characters stored, unlike snprintf: 20 characters into a buffer of 8 return 7.
  return static_cast<int>(sink.length < size ? sink.length : (size ? size - 1 : 0));
}

int FormatSafeF(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatSafe(buffer, size, format, args);
  va_end(args);
  return n;
}

int SafeOpenAppend(const char *hostPath) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; SafeOpenRead
  // follows links.
  return ::open(hostPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
}

int SafeOpenWrite(const char *hostPath) {
  return ::open(hostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
}

int SafeOpenRead(const char *hostPath) { return ::open(hostPath, O_RDONLY | O_CLOEXEC); }

int64_t SafeRead(int file, void *buffer, size_t size) {
  char *p = static_cast<char *>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(file, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of file: the count returned is then below size. An error gives -1 even if some bytes
    // were already read.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

void *ReserveHandlerMemory(size_t size) {
  if (size == 0) return nullptr;
  // Mapped directly, without the heap. The block reads as zeros, and its pages take memory when
  // first touched.
  void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

bool SafeWrite(int file, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = ::write(file, p, size);
    if (n < 0 && errno == EINTR) continue;
    // A false result may leave the first part of the data written.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SafeClose(int file) {
  if (file >= 0) ::close(file);
}

bool SafeFileStatus(const char *hostPath, uint64_t &size, int64_t &modified) {
  struct stat st;
  if (::stat(hostPath, &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  modified = st.st_mtime;
  return true;
}

CivilTime SafeLocalTime(int64_t secondsSince1970) {
  // Uses the offset kept at preparation, because localtime_r may take locks that a crashed thread
  // holds. A later daylight saving change is not seen, and before preparation the result is UTC.
  int64_t t = secondsSince1970 + State().zoneOffset;
  // Rounds down for negative times too: t = -1 gives day -1 and rest 86399, which is 23:59:59.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t rest = t - days * 86400;
  CivilTime c{};
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  // Civil date from days since 1970 (proleptic Gregorian calendar).
  int64_t z = days + 719468;
  // Years are counted from 1 March, so a leap day comes last, in eras of 400 years or 146097 days.
  // Day 0 gives z = 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10: 1 January.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, hence the 1: 369 + 1600 + 1 =
  // 1970.
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
  return c;
}

int64_t SafeTimeNow() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// _exit runs no atexit handlers and flushes no stdio buffers, which could hang or fault again in a
// damaged process.
void TerminateProcessNow(int exitCode) { ::_exit(exitCode); }

} // namespace Platform

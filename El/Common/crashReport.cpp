/*
 * Writes a text report, and for faults a binary stack dump beside it, when the program crashes,
 * freezes or asks for a call stack. StartCrashReport creates the one object behind GCrashReport;
 * its constructor prepares what the fault handler needs and installs the handler last. Report text
 * passes through Write to the handle in _file, which OpenFile opens on demand and which is -1
 * while closed, so text written without a file is dropped. Stack walks fill static frame buffers,
 * and the map file symbols turn their addresses into names. StopCrashHandling detaches the object
 * before deleting it.
 */
#include "El/Common/crashReport.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "El/Common/mapFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/library.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/nameParts.hpp"

// Set by StartCrashReport and cleared by StopCrashHandling. The fault handler and the
// frozen-thread writer are plain functions that reach the object only through this pointer, so
// both have to cope with null.
CrashReport *GCrashReport = nullptr;

// ---- names ----------------------------------------------------------------------

const char *GetExceptionName(uint32_t code) {
  // The results are string literals, so the fault handler can call this without allocating and
  // nobody has to free them.
  switch (code) {
  case 0x80000001u: return "GUARD_PAGE";
  case 0x80000002u: return "DATATYPE_MISALIGNMENT";
  case 0x80000003u: return "BREAKPOINT";
  case 0x80000004u: return "SINGLE_STEP";
  case 0xC0000005u: return "ACCESS_VIOLATION";
  case 0xC0000006u: return "IN_PAGE_ERROR";
  case 0xC0000008u: return "INVALID_HANDLE";
  case 0xC000001Du: return "ILLEGAL_INSTRUCTION";
  case 0xC0000025u: return "NONCONTINUABLE_EXCEPTION";
  case 0xC0000026u: return "INVALID_DISPOSITION";
  case 0xC000008Cu: return "ARRAY_BOUNDS_EXCEEDED";
  case 0xC000008Du: return "FLT_DENORMAL_OPERAND";
  case 0xC000008Eu: return "FLT_DIVIDE_BY_ZERO";
  case 0xC000008Fu: return "FLT_INEXACT_RESULT";
  case 0xC0000090u: return "FLT_INVALID_OPERATION";
  case 0xC0000091u: return "FLT_OVERFLOW";
  case 0xC0000092u: return "FLT_STACK_CHECK";
  case 0xC0000093u: return "FLT_UNDERFLOW";
  case 0xC0000094u: return "INT_DIVIDE_BY_ZERO";
  case 0xC0000095u: return "INT_OVERFLOW";
  case 0xC0000096u: return "PRIV_INSTRUCTION";
  case 0xC00000FDu: return "STACK_OVERFLOW";
  default: return "Unknown exception"; // the host has no message table for other codes
  }
}

std::string ReportFileNameFor(const std::string &programPath) {
  return programPath.substr(0, ExtensionStart(programPath)) + ".RPT";
}

std::string StackDumpNameFor(const std::string &reportName, const char *suffix) {
  return reportName.substr(0, ExtensionStart(reportName)) + (suffix ? suffix : "") + ".zqdmp";
}

std::string MiniDumpNameFor(const std::string &reportName) {
  return reportName.substr(0, ExtensionStart(reportName)) + ".mdmp";
}

namespace {
// The signal-safe forms of the name helpers above, into fixed buffers.
void CopyName(char *out, size_t size, const char *base, size_t baseLength, const char *suffix, const char *ending) {
  // The base is cut to leave room for the closing zero, and the suffix and ending are cut the same
  // way, so the result is always terminated. With base "run.RPT", baseLength 3, suffix "_a" and
  // ending ".zqdmp" the result is "run_a.zqdmp"; a null suffix counts as empty.
  size_t n = baseLength < size - 1 ? baseLength : size - 1;
  std::memcpy(out, base, n);
  out[n] = 0;
  size_t length = n;
  for (const char *part : {suffix ? suffix : "", ending})
    for (const char *p = part; *p && length + 1 < size; ++p) out[length++] = *p;
  out[length] = 0;
}
size_t BaseLength(const char *name) { return ExtensionStart(std::string_view(name)); }

const char *const Line69 = "=====================================================================\r\n";
const char *const Line55 = "=======================================================\r\n";
const char *const Dash55 = "-------------------------------------------------------\r\n";

constexpr size_t ReportKeepBytes = 0x200000;
constexpr size_t ReportScanBytes = 0x10000;
constexpr int FlushEvery = 101;
constexpr int MaxWalkedFrames = 2048;
// Used as the height of the stack, 256 KB above the stack pointer, where no usable stack top is
// known.
constexpr uint64_t DefaultStackSpan = 0x40000;
constexpr uint64_t DumpStackProbeLimit = 16384;
constexpr size_t CodePageSize = 4096;

// Frames of one walk: static, as the handler may not allocate.
StackFrame WalkedFrames[MaxWalkedFrames];

void FrozenWriter(const char *title, const Platform::CpuContext &context, bool skip) {
  if (GCrashReport) GCrashReport->WriteThreadReport(title, context, skip);
}

// The address the stack dump gives a reader to relocate its addresses.
__attribute__((noinline)) void StackDumpMarker() { asm volatile(""); }
} // namespace

// ---- construction ---------------------------------------------------------------------

CrashReport::CrashReport(bool debuggerPresent) {
  // Under a debugger no filter is installed and no report name is derived, so faults are left to
  // the debugger. SetReportFile can still name a file later.
  if (debuggerPresent) return;
  Platform::PrepareCrashServices();
  std::string commandLine = Platform::CommandLine();
  std::strncpy(_commandLine, commandLine.c_str(), sizeof(_commandLine) - 1);
  std::string report = ReportFileNameFor(Platform::CrashProgramPath());
  std::strncpy(_reportFileName, report.c_str(), NameSize - 1);
  // What loading the symbols needs, and whether a minidump writer exists, are
  // settled now: the fault handler may neither allocate nor load a library.
  // The symbols themselves are read when a report first needs them.
  PrepareProgramMapFileSymbols();
  _miniDumpLibrary = Platform::LoadLibrary("dbghelp.dll") != nullptr;
  // Installed last, because a fault can reach the handler from this moment on and the names,
  // symbol preparation and library check above must be done by then.
  _filterInstalled = Platform::InstallExceptionFilter(&CrashReport::OnUnhandledException);
}

CrashReport::~CrashReport() {
  // The filter goes before the file is closed, so that no fault is routed to an object that is
  // being taken down.
  if (_filterInstalled) Platform::RemoveExceptionFilter();
  CloseFile();
}

// ---- file ----------------------------------------------------------------------------------

bool CrashReport::OpenFile() {
  // Calling this again with the file open costs nothing, so each entry point can call it without
  // asking. The file is opened for appending, which keeps earlier reports.
  if (_file >= 0) return true;
  if (!_reportFileName[0]) return false;
  _file = Platform::SafeOpenAppend(_reportFileName);
  if (_file < 0) return false;
  // Only the first successful opening writes the header. Reports that close and reopen the file
  // later add just their own sections.
  if (!_headerWritten) WriteHeader();
  return true;
}

void CrashReport::CloseFile() {
  if (_file >= 0) Platform::SafeClose(_file);
  _file = -1;
}

// Only restarts the count of writes. Write hands its text straight to the platform and keeps no
// buffer here, so there is nothing to push out.
void CrashReport::Flush() { _writesSinceFlush = 0; }

void CrashReport::Write(const char *text) {
  if (_file >= 0) Platform::SafeWrite(_file, text, std::strlen(text));
}

void CrashReport::PrintV(const char *format, va_list args, bool toDebugger) {
  char text[1024];
  // Formats into a fixed buffer on the stack, since this also runs inside the fault handler where
  // allocating is not allowed. One call can therefore put out no more than the buffer holds.
  Platform::FormatSafe(text, sizeof(text), format, args);
  Write(text);
  if (++_writesSinceFlush >= FlushEvery) Flush();
  if (toDebugger) {
    size_t length = std::strlen(text);
    bool hadEnd = false;
    // The debugger gets a single line feed in place of any run of line ends: "abc\r\n\r\n" becomes
    // "abc\n". Text without a line end stays without one, so a line can be built from several
    // calls. The file has already received the text unchanged.
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) {
      --length;
      hadEnd = true;
    }
    if (hadEnd && length + 1 < sizeof(text)) text[length++] = '\n';
    text[length] = 0;
    Platform::DebugOutput(text);
  }
}

void CrashReport::Print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(format, args, false);
  va_end(args);
}

void CrashReport::PrintLog(const char *format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(format, args, true);
  va_end(args);
}

void CrashReport::LogLine(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  Platform::FormatSafe(text, sizeof(text), format, args);
  va_end(args);
  // The file is left open afterwards, so later lines append through the same handle. When it
  // cannot be opened the line is dropped.
  if (!OpenFile()) return;
  Write(text);
  Write("\r\n");
}

void CrashReport::WriteHeader() {
  // Set before anything is written, so the header is tried once per object even if some of its
  // writes fail.
  _headerWritten = true;
  Write("\r\n\r\n");
  Write(Line69);
  Print("== %s\r\n", Platform::CrashProgramPath());
  Print("== %s\r\n", _commandLine);
  Write(Line69);
  uint64_t size = 0;
  int64_t modified = 0;
  if (Platform::SafeFileStatus(Platform::CrashProgramPath(), size, modified)) {
    Platform::CivilTime t = Platform::SafeLocalTime(modified);
    Print("Exe timestamp: %4d/%02d/%02d %02d:%02d:%02d\r\n", t.year, t.month, t.day, t.hour, t.minute, t.second);
  }
  Platform::CivilTime now = Platform::SafeLocalTime(Platform::SafeTimeNow());
  Print("Current time:  %4d/%02d/%02d %02d:%02d:%02d\r\n\r\n", now.year, now.month, now.day, now.hour, now.minute,
        now.second);
  WriteApplicationInfo();
  Flush();
}

void CrashReport::WriteApplicationInfo() {
  // The flag takes the result of the call, so an attempt that returns false is repeated by the
  // next caller. That is why ReportText asks again although the header has already asked.
  if (_applicationInfoWritten || _file < 0) return;
  _applicationInfoWritten = GApplicationInfoFunctions->WriteReportInfo(_file);
}

void CrashReport::SetReportFile(const char *name) {
  std::strncpy(_reportFileName, name, NameSize - 1);
  _reportFileName[NameSize - 1] = 0;
  Platform::FileInfo info;
  // Files of up to 2 MB are left as they are. Past this test size is larger than ReportKeepBytes,
  // so the subtraction below cannot wrap. This path allocates and uses the ordinary file calls, so
  // it belongs to normal running and not to the fault handler.
  if (!Platform::GetFileInfo(name, info) || info.size <= ReportKeepBytes) return;
  // The trimmed copy is going to replace the file under the same name, so an open handle must not
  // stay on the old one. The next OpenFile picks up the new file.
  CloseFile();
  std::string temporary = std::string(name) + ".tmp";
  uint64_t size = info.size;
  bool ok = false;
  Platform::FileHandle in = Platform::OpenRead(name);
  Platform::FileHandle out = in != Platform::InvalidFile ? Platform::OpenWrite(temporary) : Platform::InvalidFile;
  if (out != Platform::InvalidFile) {
    // Keep the last 2 MB, from the first line start in its first 64 KB.
    uint64_t from = size - ReportKeepBytes;
    std::vector<char> scan(ReportScanBytes);
    int64_t got = Platform::ReadFileAt(in, scan.data(), scan.size(), from);
    if (got > 0) {
      const void *lf = std::memchr(scan.data(), '\n', static_cast<size_t>(got));
      // Moves past the line feed so the kept part begins with a whole line. For 3,000,000 bytes
      // from starts at 902,848, and a line feed at index 99 of the scan moves it to 902,948.
      // Without a line feed in the scan the copy starts in the middle of a line.
      if (lf) from += static_cast<uint64_t>(static_cast<const char *>(lf) - scan.data()) + 1;
      ok = true;
      std::vector<char> block(0x10000);
      for (uint64_t at = from; ok && at < size;) {
        int64_t n = Platform::ReadFileAt(in, block.data(), block.size(), at);
        // An empty read counts as failure too; otherwise at would stand still and the loop would
        // not end.
        if (n <= 0 || !Platform::WriteFile(out, block.data(), static_cast<size_t>(n))) ok = false;
        else at += static_cast<uint64_t>(n);
      }
    }
    // The result of closing counts as well, because a write error may only show up then. The old
    // file is deleted only after the copy has passed all of these checks.
    if (!Platform::CloseFile(out)) ok = false;
  }
  if (in != Platform::InvalidFile) Platform::CloseFile(in);
  if (!ok) {
    Platform::DeleteFile(temporary);
    return;
  }
  if (!Platform::DeleteFile(name) || !Platform::RenameFile(temporary, name)) Platform::DeleteFile(temporary);
}

// ---- sections ---------------------------------------------------------------------------

void CrashReport::WriteContext(const Platform::CpuContext &c, uint64_t address, bool exceptionReport, bool skip) {
  Print("Version %s.%d\r\n", GApplicationInfoFunctions->GetVersionText(),
        static_cast<int>(GApplicationInfoFunctions->GetBuildNumber()));
  char module[260];
  int section = 0;
  uint64_t offset = 0;
  Platform::GetLogicalAddress(address, module, sizeof(module), section, offset);
  Print("Fault address:  %016llX %02X:%016llX %s\r\n", static_cast<unsigned long long>(address),
        static_cast<unsigned>(section), static_cast<unsigned long long>(offset), module);
  // The application writes to the handle directly, without the check in Write, so an open file has
  // to be ensured here.
  if (exceptionReport && !skip && _file >= 0) GApplicationInfoFunctions->WriteReportContext(_file);
  unsigned char code[32];
  // Reads 16 bytes on each side of the address in one go. Addresses below 16 would wrap around,
  // and an unreadable range, as after a jump to a bad address, leaves both lines out.
  if (address >= 16 && Platform::ReadOwnMemory(code, address - 16, sizeof(code))) {
    char bytes[16 * 3 + 1];
    for (int half = 0; half < 2; ++half) {
      // Each step writes three characters and a zero, and the next step overwrites that zero.
      // Sixteen steps fill 48 characters, and the last zero is the 49th byte.
      for (int i = 0; i < 16; ++i) Platform::FormatSafeF(bytes + i * 3, 4, " %02X", code[half * 16 + i]);
      Print(half == 0 ? "Prev. code bytes:%s\r\n" : "Fault code bytes:%s\r\n", bytes);
    }
  }
  auto hex = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  Print("\r\nRegisters:\r\n");
  Print("RAX:%016llX RBX:%016llX\r\nRCX:%016llX RDX:%016llX\r\nRSI:%016llX RDI:%016llX\r\n", hex(c.rax), hex(c.rbx),
        hex(c.rcx), hex(c.rdx), hex(c.rsi), hex(c.rdi));
  Print("R8 :%016llX R9 :%016llX\r\nR10:%016llX R11:%016llX\r\nR12:%016llX R13:%016llX\r\nR14:%016llX R15:%016llX\r\n",
        hex(c.r8), hex(c.r9), hex(c.r10), hex(c.r11), hex(c.r12), hex(c.r13), hex(c.r14), hex(c.r15));
  Print("CS:RIP:%04X:%016llX\r\n", c.cs, hex(c.rip));
  Print("SS:RSP:%04X:%016llX  RBP:%016llX\r\n", c.ss, hex(c.rsp), hex(c.rbp));
  Print("DS:%04X  ES:%04X  FS:%04X  GS:%04X\r\n", c.ds, c.es, c.fs, c.gs);
  Print("Flags:%08X\r\n", static_cast<unsigned>(c.eflags));
}

void CrashReport::WriteAddress(uint64_t address) {
  const MapFileSymbols &symbols = ProgramMapFileSymbols();
  char module[260];
  int section = 0;
  uint64_t offset = 0;
  Platform::GetLogicalAddress(address, module, sizeof(module), section, offset);
  int64_t symbolOffset = 0;
  const char *name = "???";
  // The table holds the program's symbols only.
  bool inProgram = std::strcmp(module, Platform::CrashProgramPath()) == 0;
  if (section == 1 && inProgram) name = symbols.FindSymbolByOffset(static_cast<int64_t>(offset), &symbolOffset);
  if (section == 1 && inProgram && std::strcmp(name, "???") != 0) {
    Print("%16llX %8llX %8llX + %s", static_cast<unsigned long long>(address),
          static_cast<unsigned long long>(symbolOffset), static_cast<unsigned long long>(offset - symbolOffset), name);
  } else {
    Print("%016llX %04X:%016llX       %s", static_cast<unsigned long long>(address), static_cast<unsigned>(section),
          static_cast<unsigned long long>(offset), module);
  }
  Print("\r\n");
}

void CrashReport::WriteFrames(uint64_t address, const StackFrame *frames, int count) {
  const MapFileSymbols &symbols = ProgramMapFileSymbols();
  Print("%16s %16s %19s %26s\r\n", "Address", "Logical", "Function", "Stack size");
  WriteAddress(address);
  // The symbols are looked up by section offset while the frames hold full addresses; base is the
  // difference. If the first symbol is at address 0x140001000 and offset 0, return address
  // 0x140001234 is looked up as 0x234. With a symbol starting at 0x200 the line then shows 200 and
  // 34.
  int64_t base = symbols.IsEmpty() ? 0 : symbols.GetFirstAddress() - symbols.GetFirstOffset();
  int64_t callee = 0;
  symbols.FindSymbolByOffset(static_cast<int64_t>(address) - base, &callee);
  callee += base;
  // The frames run from the innermost call outwards, and callee is the start of the function
  // printed on the line before. It is updated at the end of each pass, so each call target is
  // compared with the function it should have entered.
  for (int i = 0; i < count; ++i) {
    const StackFrame &f = frames[i];
    int64_t symbolOffset = 0;
    const char *name = symbols.FindSymbolByOffset(static_cast<int64_t>(f.returnAddress) - base, &symbolOffset);
    Print("%16llX %8llX %8llX + %-30s", static_cast<unsigned long long>(f.returnAddress),
          static_cast<unsigned long long>(symbolOffset),
          static_cast<unsigned long long>(static_cast<int64_t>(f.returnAddress) - symbolOffset - base), name);
    // Both branches print five characters, which keeps the columns in line when a frame has no
    // known size.
    if (f.stackSize) Print("%5d", static_cast<int>(f.stackSize));
    else Print("%5s", "");
    // A target of zero is printed as an indirect call. A target equal to callee confirms the chain
    // and adds nothing; any other target is printed, which shows a reader that frames are missing
    // between the two lines or that the entry is a stale return address.
    if (f.callTarget == 0) Print("     (Indirect)\r\n");
    else if (f.callTarget == callee) Print("\r\n");
    else Print("     -> %8llX\r\n", static_cast<unsigned long long>(f.callTarget));
    callee = symbolOffset + base;
  }
}

void CrashReport::WriteCallStack(uint64_t address, uint64_t framePointer, uint64_t stackPointer, uint64_t stackTop) {
  // Covers an unset stack top of zero as well as one that lies below the current stack pointer;
  // the walk then covers a default span.
  if (stackTop < stackPointer) stackTop = stackPointer + DefaultStackSpan;
  Print("\r\nCall stack:\r\n");
  Print("\r\nStack %016llX %016llX\r\n", static_cast<unsigned long long>(stackPointer),
        static_cast<unsigned long long>(stackTop));
  const MapFileSymbols &symbols = ProgramMapFileSymbols();
  Print("mapfile: %s (empty %d)\r\n", symbols.FileName(), symbols.IsEmpty() ? 1 : 0);
  // Without symbols neither the walk nor the listing is attempted; the line above tells the reader
  // so with "empty 1".
  if (symbols.IsEmpty()) return;
  int count = MaxWalkedFrames;
  // With a frame pointer one listing is enough. Without one the walk is given zero and its result
  // is printed twice, first as found and then after OptimizeCallStack.
  if (framePointer) {
    Print("\r\nStack frames used\r\n");
    WalkStack(WalkedFrames, count, address, framePointer, stackPointer, stackTop, &symbols, false);
    WriteFrames(address, WalkedFrames, count);
    return;
  }
  WalkStack(WalkedFrames, count, address, 0, stackPointer, stackTop, &symbols, false);
  WriteFrames(address, WalkedFrames, count);
  uint64_t faulting = static_cast<uint64_t>(symbols.FindFunction(static_cast<int64_t>(address)));
  // Works on the same static frames that were just printed, so the full listing has to come before
  // this call.
  OptimizeCallStack(faulting, WalkedFrames, count);
  Print("\r\n------- Begin:: Optimized callstack:\r\n");
  WriteFrames(address, WalkedFrames, count);
  Print("\r\n------- End  :: Optimized callstack:\r\n");
}

// ---- reports ---------------------------------------------------------------------------------

void CrashReport::WriteExceptionReport(const Platform::ExceptionInfo &info) {
  Write(Line55);
  Write(Dash55);
  GApplicationInfoFunctions->OnExceptionReport(_file);
  Print("Exception code: %08X %s at %016llX\r\n", info.code, GetExceptionName(info.code),
        static_cast<unsigned long long>(info.address));
  // Runs before the text sections and leaves the dump's name in _stackDumpName, which
  // WriteMiniDump later prints into the report.
  WriteStackDump(info.context, nullptr);
  WriteContext(info.context, info.address, true, false);
  Write(Line55);
  WriteCallStack(info.address, info.context.rbp, info.context.rsp, _stackTop);
  Print("\r\n");
}

void CrashReport::OnUnhandledException(const Platform::ExceptionInfo &info) {
  CrashReport *report = GCrashReport;
  // The limit is raised before any report work, so that the time spent on writing the report does
  // not count as a freeze.
  if (FreezeWatchdog *watchdog = GFreezeWatchdog.load()) watchdog->SetLimitInHandler(0x7FFFFFFF);
  Platform::DebugOutput("Unhandled exception.\r\n");
  if (!report) return;
  if (report->OpenFile()) report->WriteExceptionReport(info);
  // Has to follow WriteExceptionReport, which sets the dump name this call mentions. It is also
  // made when the report file could not be opened, since its message goes to the debugger output
  // too.
  report->WriteMiniDump(&info);
  // The process ends here when asked to, without the CloseFile below; the system closes the handle
  // with the process.
  if (report->_terminateAfterReport) Platform::TerminateProcessNow(1);
  report->CloseFile();
}

void CrashReport::WriteThreadReport(const char *title, const Platform::CpuContext &context, bool skip) {
  // The paused thread may be writing the report file itself: this report
  // uses a handle of its own and leaves the paused thread's one alone.
  int pausedThreadsFile = _file;
  _file = -1;
  // _file is -1 at this point, so when the library is missing this call opens the file and closes
  // it again by itself. OpenFile is therefore needed once more before the sections below.
  WriteMiniDump(nullptr);
  OpenFile();
  if (title) Print("===%s====>>>>>>BEG\r\n", title);
  WriteContext(context, context.rip, false, skip);
  Flush();
  WriteCallStack(context.rip, context.rbp, context.rsp, _stackTop);
  if (title) Print("===%s====>>>>>>END\r\n", title);
  Flush();
  CloseFile();
  // Puts back the handle set aside above, after the report's own one is closed, so the paused
  // thread can go on writing where it stopped.
  _file = pausedThreadsFile;
}

int CrashReport::WriteMiniDump(const Platform::ExceptionInfo *) {
  // The host has no minidump writer; the library is looked for at start-up.
  if (!_miniDumpLibrary) {
    // Remembers who opened the file: a caller's open handle stays open, while one opened here is
    // closed again before returning.
    bool wasOpen = _file >= 0;
    if (!wasOpen) OpenFile();
    PrintLog("error: Minidump is unavailable, dlghelp.dll load error...\r\n");
    // What was written in its place, and where.
    if (_stackDumpName[0]) PrintLog("The stack dump is written to %s in its place.\r\n", _stackDumpName);
    // Cleared once mentioned, so that a later report without a dump of its own does not point to
    // an old one.
    _stackDumpName[0] = 0;
    if (!wasOpen) CloseFile();
    return 1;
  }
  PrintLog("error: Minidump is unavailable, cannot link function MiniDumpWriteDump from dlghelp.dll...\r\n");
  return 1;
}

void CrashReport::ReportText(uint64_t address, uint64_t framePointer, uint64_t stackPointer, const char *text,
                             bool withStack, bool always) {
  OpenFile();
  // The text itself is written on each call. Only the stack part below is held back for repeated
  // texts.
  Print("%s\r\n", text);
  if (!withStack) return;
  // With always set the search is skipped, but the text is still recorded, so a later call without
  // it finds the text and stays short.
  if (!always) {
    for (int i = 0; i < _recentCount; ++i)
      if (std::strcmp(_recent[i], text) == 0) return;
  }
  // A full table is started over rather than shifted, so from then on older texts can get a full
  // stack again.
  if (_recentCount >= RecentTexts) _recentCount = 0;
  std::strncpy(_recent[_recentCount], text, RecentTextSize - 1);
  _recent[_recentCount][RecentTextSize - 1] = 0;
  ++_recentCount;
  WriteApplicationInfo();
  if (_file >= 0) GApplicationInfoFunctions->WriteReportContext(_file);
  WriteCallStack(address, framePointer, stackPointer, _stackTop);
  Flush();
}

__attribute__((noinline)) void CrashReport::ReportCallStack(const char *text, bool withStack, bool always) {
  Platform::CpuContext caller = Platform::CallerContext();
  // The frame pointer is passed as zero, which makes WriteCallStack search the stack and print
  // both listings. The stack pointer is this function's own frame address, so the function has to
  // stay out of line to have a frame of its own.
  ReportText(caller.rip, 0, reinterpret_cast<uint64_t>(__builtin_frame_address(0)), text, withStack, always);
}

namespace {
constexpr int MaxCallStackEntries = 256;
StackFrame CallStackFrames[MaxCallStackEntries];
} // namespace

__attribute__((noinline)) void CrashReport::GetCallStack(uint64_t *addresses, int &count, bool useFramePointer,
                                                         const MapFileSymbols *symbols) {
  Platform::CpuContext caller = Platform::CallerContext();
  // On the way in this is the room in the static buffer, on the way out the number of frames
  // found. The buffer is shared, so each call overwrites the frames of the one before.
  int walked = MaxCallStackEntries;
  WalkStack(CallStackFrames, walked, caller.rip, useFramePointer ? caller.rbp : 0, caller.rsp,
            caller.rsp + DefaultStackSpan, symbols, true);
  // Only a walk without frame pointers is thinned out, and only with loaded symbols. Frame 0 is
  // kept as the starting point and its function start is handed over; the rest is reduced in
  // place, and one is added back for frame 0.
  if (!useFramePointer && symbols && symbols->IsLoaded() && !symbols->IsEmpty() && walked > 1) {
    int rest = walked - 1;
    OptimizeCallStack(CallStackFrames[0].functionStart, CallStackFrames + 1, rest);
    walked = rest + 1;
  }
  // count comes in as the room in addresses and goes out as the number filled: with room for 16
  // and 40 frames walked, 16 addresses are copied and count is 16.
  int n = walked < count ? walked : count;
  for (int i = 0; i < n; ++i) addresses[i] = CallStackFrames[i].returnAddress;
  count = n;
}

__attribute__((noinline)) void CrashReport::WalkCallerStack(StackFrame *frames, int &count, int,
                                                            const MapFileSymbols *symbols) {
  Platform::CpuContext caller = Platform::CallerContext();
  // Frames go straight into the caller's array, so count must hold its capacity on entry. The
  // unnamed parameter has no effect.
  WalkStack(frames, count, caller.rip, caller.rbp, caller.rsp, caller.rsp + DefaultStackSpan, symbols, true);
}

// ---- stack dump -------------------------------------------------------------------------------
// Layout (little-endian), after the 32-bit original with 8-byte addresses:
//   "STK7\0"; int32 format (104); int32 application code; int32 build number;
//   int32 context size (156); the context: rax rbx rcx rdx rsi rdi rbp rsp
//   r8..r15 rip eflags (uint64 each), cs ss ds es fs gs (uint16 each);
//   int32 name length + name with its zero (program file name, no folder);
//   int32 computer name length + name with its zero; uint32 program file
//   size; uint16 reserved 0; uint64 code start; uint32 code size; uint64
//   address of StackDumpMarker; uint32 CRC-32 of every whole 4096-byte page of
//   the code; uint64 stack end; uint32 stack length; the stack bytes from the
//   stack pointer up.

void CrashReport::WriteStackDump(const Platform::CpuContext &c, const char *suffix) {
  if (!_reportFileName[0]) return;
  char name[NameSize + 64];
  // Built with CopyName into a local buffer because StackDumpNameFor returns a std::string, which
  // may allocate.
  CopyName(name, sizeof(name), _reportFileName, BaseLength(_reportFileName), suffix, ".zqdmp");
  int file = Platform::SafeOpenWrite(name);
  if (file < 0) return;
  // Recorded only once the file is open, so the report does not name a dump that could not be
  // created.
  std::memcpy(_stackDumpName, name, sizeof(_stackDumpName));
  _stackDumpName[sizeof(_stackDumpName) - 1] = 0;
  auto put = [&](const void *data, size_t size) { Platform::SafeWrite(file, data, size); };
  auto put32 = [&](uint32_t v) { put(&v, 4); };
  auto put64 = [&](uint64_t v) { put(&v, 8); };
  // Five bytes: the four letters and the literal's closing zero.
  put("STK7", 5);
  put32(StackDumpFormat);
  put32(static_cast<uint32_t>(GApplicationInfoFunctions->GetAppCode()));
  put32(static_cast<uint32_t>(GApplicationInfoFunctions->GetBuildNumber()));
  // Size of the two register lists that follow: 18 values of 8 bytes are 144, and 6 segment values
  // of 2 bytes are 12. Adding or removing a register changes this number and the layout for
  // readers.
  put32(156);
  for (uint64_t v : {c.rax, c.rbx, c.rcx, c.rdx, c.rsi, c.rdi, c.rbp, c.rsp, c.r8, c.r9, c.r10, c.r11, c.r12, c.r13,
                     c.r14, c.r15, c.rip, c.eflags})
    put64(v);
  for (uint16_t v : {c.cs, c.ss, c.ds, c.es, c.fs, c.gs}) put(&v, 2);
  const char *program = Platform::CrashProgramPath();
  const char *fileName = FileNamePart(program);
  put32(static_cast<uint32_t>(std::strlen(fileName) + 1));
  put(fileName, std::strlen(fileName) + 1);
  const char *computer = Platform::CrashComputerName();
  put32(static_cast<uint32_t>(std::strlen(computer) + 1));
  put(computer, std::strlen(computer) + 1);
  uint64_t programSize = 0;
  int64_t modified = 0;
  if (!Platform::SafeFileStatus(program, programSize, modified)) programSize = 0;
  put32(static_cast<uint32_t>(programSize));
  uint16_t reserved = 0;
  put(&reserved, 2);
  uint64_t codeStart = 0, codeSize = 0;
  Platform::ProgramCodeSection(codeStart, codeSize);
  put64(codeStart);
  put32(static_cast<uint32_t>(codeSize));
  put64(reinterpret_cast<uint64_t>(&StackDumpMarker));
  static unsigned char page[CodePageSize];
  // Only whole pages count, so a code size of 10,000 gives two checksums and the last 1,808 bytes
  // give none. A reader can work out the number of checksums from the code size.
  for (uint64_t at = 0; at + CodePageSize <= codeSize; at += CodePageSize) {
    // A page that cannot be read still gets an entry, zero, so that the following checksums keep
    // their places.
    uint32_t crc = 0;
    if (Platform::ReadOwnMemory(page, codeStart + at, CodePageSize)) crc = _crc.CRC(page, CodePageSize);
    put32(crc);
  }
  uint64_t end = 0;
  if (_stackTop > c.rsp) {
    end = _stackTop;
  } else {
    // Without a usable stack top the end is found by probing every 16 bytes, up to 16 KB above the
    // stack pointer. If the first unreadable probe is at rsp + 64, end becomes rsp + 48 and 48
    // bytes are dumped.
    end = c.rsp + DumpStackProbeLimit;
    for (uint64_t probe = c.rsp + 16; probe < c.rsp + DumpStackProbeLimit; probe += 16) {
      if (!Platform::IsReadable(probe, 1)) {
        end = probe - 16;
        break;
      }
    }
  }
  put64(end);
  uint64_t length = end > c.rsp ? end - c.rsp : 0;
  put32(static_cast<uint32_t>(length));
  for (uint64_t at = 0; at < length; at += CodePageSize) {
    size_t n = static_cast<size_t>(length - at < CodePageSize ? length - at : CodePageSize);
    // The length is already in the file, so an unreadable piece is replaced by zeros to keep the
    // byte count and the position of everything after it.
    if (!Platform::ReadOwnMemory(page, c.rsp + at, n)) std::memset(page, 0, n);
    put(page, n);
  }
  Platform::SafeClose(file);
}

__attribute__((noinline)) void CrashReport::WriteCurrentStackDump() {
  Platform::CpuContext context = Platform::CallerContext();
  WriteStackDump(context, nullptr);
}

// ---- start-up ------------------------------------------------------------------------------------

CrashReport *StartCrashReport() {
  // A second call returns the existing object, so the filter and the frozen-report writer are set
  // up once.
  if (GCrashReport) return GCrashReport;
  FreezeWatchdog *watchdog = StartFreezeWatchdog();
  // The watchdog has to be started first, because the constructor needs its answer on whether a
  // debugger is present.
  GCrashReport = new CrashReport(watchdog->DebuggerPresent());
  // Registered after GCrashReport is set, so a frozen report that comes in early already finds the
  // object.
  SetFrozenReportWriter(&FrozenWriter);
  return GCrashReport;
}

void StartCrashHandling() {
  // When a report object already exists this returns before registering the exit call, so whoever
  // called StartCrashReport directly also has to call StopCrashHandling.
  if (GCrashReport) return;
  StartCrashReport();
  // At exit the report goes first, then the watchdog (its thread is joined).
  std::atexit(StopCrashHandling);
}

void StopCrashHandling() {
  // Taken out first, so that no new frozen report is started while the object is being removed.
  SetFrozenReportWriter(nullptr);
  // Cleared before it is destroyed: a frozen report that already started
  // then finds no report object.
  CrashReport *report = GCrashReport;
  GCrashReport = nullptr;
  delete report;
  StopFreezeWatchdog();
}

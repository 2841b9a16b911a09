/*
 * Exercises the services a crash report draws on: signal codes, a bounded formatter, memory
 * probes, module lookup, local time and per-thread debug registers, and also the headless windows.
 * The module and local time tests call PrepareCrashServices before their first lookup. The window
 * test runs one handle through its whole life, from class registration to calls on the destroyed
 * handle.
 */
#include "Es/Platform/crashSignals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "Es/Platform/debugRegisters.hpp"
#include "Es/Platform/windows.hpp"

namespace {

using namespace Platform;

TEST(ExceptionCodes, SignalsMapToTheSystemsCodes) {
  struct Case {
    int signal, code;
    // With the guard flag set, an access fault is reported as stack overflow (0xC00000FD) and not
    // as an access violation (0xC0000005). A signal without a matching code, such as SIGTERM,
    // gives 0.
    bool guard;
    uint32_t expected;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, true, 0xC00000FDu},
      {SIGBUS, BUS_ADRERR, false, 0xC0000005u},   {SIGFPE, FPE_INTDIV, false, 0xC0000094u},
      {SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},   {SIGFPE, FPE_INTOVF, false, 0xC0000095u},
      {SIGILL, ILL_ILLOPC, false, 0xC000001Du},   {SIGTRAP, TRAP_BRKPT, false, 0x80000003u},
      {SIGTERM, 0, false, 0u},
  };
  for (const Case &c : cases) EXPECT_EQ(ExceptionCodeOfSignal(c.signal, c.code, c.guard), c.expected) << c.signal;
}

TEST(FormatSafe, MatchesTheFormatsTheReportUses) {
  char buffer[64];
  FormatSafeF(buffer, sizeof(buffer), "%08X|%02X|%4d|%-5s|%5s|%5d", 0xC0000005u, 7u, 42, "ab", "", -3);
  EXPECT_STREQ(buffer, "C0000005|07|  42|ab   |     |   -3");
  FormatSafeF(buffer, sizeof(buffer), "%016llX %llx %8llX %d%%", 0x1234ULL, 0xABCDEFULL, 0x10ULL, 0);
  EXPECT_STREQ(buffer, "0000000000001234 abcdef       10 0%");
  FormatSafeF(buffer, sizeof(buffer), "%s %c %u %-30s|", "x", 'y', 4000000000u, "name");
  EXPECT_STREQ(buffer, "x y 4000000000 name                          |");
  char small[8];
  // The result counts the characters stored, not the 19 the full text needs as snprintf would
  // return: 8 bytes hold 7 characters and the terminator.
  EXPECT_EQ(FormatSafeF(small, sizeof(small), "%s", "longer than it fits"), 7);
  EXPECT_STREQ(small, "longer ");
}

TEST(MemoryProbes, UnreadableAddressesFailWithoutFaulting) {
  uint64_t word = 0x1122334455667788ULL;
  uint64_t copy = 0;
  EXPECT_TRUE(ReadOwnMemory(&copy, reinterpret_cast<uint64_t>(&word), sizeof(word)));
  EXPECT_EQ(copy, word);
  EXPECT_FALSE(ReadOwnMemory(&copy, 0, 8));
  EXPECT_FALSE(ReadOwnMemory(&copy, 0x10, 8));
  // The range starts 5 bytes below the top of the address space, so adding 8 overflows to 3. A
  // check that looked only at the computed end would take it for a low address.
  EXPECT_FALSE(IsReadable(~uint64_t(0) - 4, 8)); // wraps around
  EXPECT_TRUE(IsReadable(reinterpret_cast<uint64_t>(&word), 8));
}

TEST(Modules, CodeAddressesHaveALogicalAddressInSectionOne) {
  char module[260];
  int section = -1;
  uint64_t offset = 0;
  PrepareCrashServices();
  // A function linked into the test program, so its address must lie in the program's own code
  // section.
  uint64_t code = reinterpret_cast<uint64_t>(&ExceptionCodeOfSignal);
  ASSERT_TRUE(GetLogicalAddress(code, module, sizeof(module), section, offset));
  EXPECT_EQ(section, 1);
  EXPECT_STREQ(module, CrashProgramPath());
  uint64_t start = 0, size = 0;
  ASSERT_TRUE(ProgramCodeSection(start, size));
  // The offset counts from the start of the code section, not from the module's load address.
  EXPECT_EQ(offset, code - start);
  // A failed lookup still fills every output, with a placeholder name, section 0 and the raw
  // address as the offset, so a report can print them regardless.
  EXPECT_FALSE(GetLogicalAddress(0x10, module, sizeof(module), section, offset));
  EXPECT_STREQ(module, "Unknown module");
  EXPECT_EQ(section, 0);
  EXPECT_EQ(offset, 0x10u);
}

// Holds only while no debugger is attached to the test process.
TEST(Debugger, NoTracerUnderTheTestRunner) { EXPECT_FALSE(IsDebuggerPresent()); }

TEST(LocalTime, CivilDatesOfKnownDays) {
  PrepareCrashServices();
  // Whole days keep the date whatever the zone offset within a day does to the hour.
  CivilTime a = SafeLocalTime(951782400 + 43200); // 2000-02-29 12:00 UTC
  EXPECT_EQ(a.year, 2000);
  EXPECT_EQ(a.month, 2);
  EXPECT_EQ(a.day, 29);
  // The first day of a year: a day count one too low would give 2026-12-31 and change all three
  // fields.
  CivilTime b = SafeLocalTime(1798761600 + 43200); // 2027-01-01 12:00 UTC
  EXPECT_EQ(b.year, 2027);
  EXPECT_EQ(b.month, 1);
  EXPECT_EQ(b.day, 1);
}

TEST(DebugRegisters, EachThreadKeepsItsOwnRecord) {
  DebugRegisters set;
  set.address[1] = 0x1234;
  ASSERT_TRUE(SetThreadDebugRegisters(set));
  DebugRegisters other;
  // The new thread never set a record, so it must read zero. The join comes first because the
  // thread writes into a local of this one.
  std::thread([&] { GetThreadDebugRegisters(other); }).join();
  EXPECT_EQ(other.address[1], 0u);
  DebugRegisters back;
  ASSERT_TRUE(GetThreadDebugRegisters(back));
  EXPECT_EQ(back.address[1], 0x1234u);
  // The record belongs to the thread that goes on to run later tests, so it is emptied again.
  ASSERT_TRUE(SetThreadDebugRegisters(DebugRegisters{}));
}

// Paints one known pixel through the surface passed in lParam, which therefore needs a size of at
// least one pixel.
intptr_t CountingProcedure(WindowHandle, uint32_t message, uintptr_t, intptr_t lParam) {
  if (message == MsgPaint) reinterpret_cast<PaintSurface *>(lParam)->pixels[0] = 0xABCDEF;
  return message == MsgDestroy ? 7 : 1;
}

TEST(HeadlessWindows, MessagesReachTheClassProcedure) {
  ASSERT_TRUE(RegisterWindowClass("TEST CLASS", &CountingProcedure));
  EXPECT_EQ(CreateWindow("NO SUCH CLASS", "x"), 0u);
  WindowHandle window = CreateWindow("TEST CLASS", "title");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(WindowTitle(window), "title");
  // The size is set before the redraw so that the paint message has pixels to write to.
  ASSERT_TRUE(SetWindowClientSize(window, 4, 3));
  ASSERT_TRUE(RedrawWindow(window));
  PaintSurface surface;
  ASSERT_TRUE(GetWindowSurface(window, surface));
  EXPECT_EQ(surface.width, 4);
  EXPECT_EQ(surface.pixels[0], 0xABCDEFu);
  EXPECT_TRUE(DestroyWindow(window));
  // The old handle value stays in the variable, but it must no longer name a window.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(RedrawWindow(window));
}

} // namespace

/*
 * Keeps a copy of the debug registers for each thread and mirrors its enabled data breakpoints
 * with perf events. Writing the registers compares old and new values slot by slot, closes and
 * opens events where they differ, and then stores the whole record. Hit counts are read from those
 * events. Everything acts on the calling thread's record alone, so no locking is needed.
 */
#include "Es/Platform/debugRegisters.hpp"

#include <cstring>
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {
// An event of -1 means the slot is not armed. The destructor runs at thread exit and closes what
// is still open.
struct ThreadRecord {
  DebugRegisters registers;
  int event[4] = {-1, -1, -1, -1};
  ~ThreadRecord() {
    for (int &e : event)
      if (e >= 0) ::close(e);
  }
};
thread_local ThreadRecord Record;

// Opens a breakpoint event on the calling thread; -1 where the host refuses.
int OpenBreakpoint(uint64_t address, unsigned kind, unsigned lengthCode) {
  perf_event_attr attr;
  std::memset(&attr, 0, sizeof(attr));
  attr.type = PERF_TYPE_BREAKPOINT;
  attr.size = sizeof(attr);
  attr.bp_type = kind == 1 ? HW_BREAKPOINT_W : HW_BREAKPOINT_RW;
  attr.bp_addr = address;
  // Code 0 gives 1 byte, 1 gives 2, and anything else 4. The caller holds back code 2, so only 3
  // reaches the last case.
  attr.bp_len = lengthCode == 0 ? HW_BREAKPOINT_LEN_1 : lengthCode == 1 ? HW_BREAKPOINT_LEN_2 : HW_BREAKPOINT_LEN_4;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  // Pid 0 with cpu -1 follows the calling thread on whichever processor it runs.
  return static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}
} // namespace

bool GetThreadDebugRegisters(DebugRegisters &registers) {
  registers = Record.registers;
  return true;
}

bool SetThreadDebugRegisters(const DebugRegisters &registers) {
  ThreadRecord &r = Record;
  for (int i = 0; i < 4; ++i) {
    // For example, control 0xD0001 enables slot 0 with kind 1 (write) and length code 3 (4 bytes).
    bool wasOn = (r.registers.control >> (2 * i)) & 1;
    bool on = (registers.control >> (2 * i)) & 1;
    unsigned kind = static_cast<unsigned>(registers.control >> (16 + 4 * i)) & 3;
    unsigned length = static_cast<unsigned>(registers.control >> (18 + 4 * i)) & 3;
    unsigned oldKind = static_cast<unsigned>(r.registers.control >> (16 + 4 * i)) & 3;
    unsigned oldLength = static_cast<unsigned>(r.registers.control >> (18 + 4 * i)) & 3;
    // An unchanged slot keeps its event, so its count goes on; a changed one starts again from
    // zero.
    bool same = wasOn == on && r.registers.address[i] == registers.address[i] && kind == oldKind && length == oldLength;
    if (same) continue;
    if (r.event[i] >= 0) {
      ::close(r.event[i]);
      // Opening below is conditional, so without this reset a closed descriptor would still count
      // as armed.
      r.event[i] = -1;
    }
    // Kind 0 (instruction) and 2 (I/O) have no data breakpoint to arm.
    if (on && (kind == 1 || kind == 3) && length != 2) r.event[i] = OpenBreakpoint(registers.address[i], kind, length);
  }
  // Stored even when an event could not be opened; DebugRegisterArmed tells the difference.
  r.registers = registers;
  return true;
}

bool DebugRegisterArmed(int slot) { return slot >= 0 && slot < 4 && Record.event[slot] >= 0; }

uint64_t DebugRegisterHits(int slot) {
  if (!DebugRegisterArmed(slot)) return 0;
  uint64_t count = 0;
  // With no read format requested, the event yields a single 64-bit count.
  if (::read(Record.event[slot], &count, sizeof(count)) != sizeof(count)) return 0;
  return count;
}

} // namespace Platform

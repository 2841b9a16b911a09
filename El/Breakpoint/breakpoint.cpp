/*
 * Drives the x86 debug registers of a thread through a read, change and write-back of the whole
 * register set. Set claims the first free of four slots and leaves the others as they were, while
 * ClearAll switches off all four. Failures are logged and end the call.
 */
#include "El/Breakpoint/breakpoint.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/debugRegisters.hpp"

namespace {
// Source position of the error lines, as the system prints it.
constexpr const char *SourceFile = "breakpoint";
constexpr int LineGetSet = 45;
constexpr int LineNoSlot = 58;
constexpr int LineSetSet = 79;
constexpr int LineGetClear = 125;
constexpr int LineSetClear = 145;
} // namespace

MemoryBreakpoints::~MemoryBreakpoints() { ClearAll(); }

void MemoryBreakpoints::Set(const void *address, int size, bool alsoOnRead) {
  uint64_t length;
  switch (size) {
  case 1: length = 0; break;
  case 2: length = 1; break;
  case 4: length = 3; break;
  default: return;
  }
  Platform::DebugRegisters registers;
  if (!Platform::GetThreadDebugRegisters(registers)) {
    LogErrorLine("%s(%d) : %s", SourceFile, LineGetSet, "GetThreadContext");
    return;
  }
  int slot = 0;
  while (slot < 4 && ((registers.control >> (2 * slot)) & 1)) ++slot;
  if (slot == 4) {
    LogErrorLine("%s(%d) : %s", SourceFile, LineNoSlot, "No more memory breakpoints available");
    return;
  }
  registers.address[slot] = reinterpret_cast<uint64_t>(address);
  _set[0] = true;
  uint64_t kind = alsoOnRead ? 3 : 1;
  // ClearAll drops only enable bits, so the slot's old kind and length must be wiped before new
  // ones are merged in. For slot 1, size 4 and alsoOnRead, the bits added are 3 << 20, 3 << 22 and
  // 1 << 2, together 0xF00004.
  registers.control &= ~(uint64_t(0xF) << (16 + 4 * slot));
  registers.control |= kind << (16 + 4 * slot);
  registers.control |= length << (18 + 4 * slot);
  registers.control |= uint64_t(1) << (2 * slot);
  if (!Platform::SetThreadDebugRegisters(registers))
    LogErrorLine("%s(%d) : %s", SourceFile, LineSetSet, "SetThreadContext");
}

void MemoryBreakpoints::ClearAll() {
  if (!_set[0] && !_set[1] && !_set[2] && !_set[3]) return;
  Platform::DebugRegisters registers;
  if (!Platform::GetThreadDebugRegisters(registers)) {
    LogErrorLine("%s(%d) : %s", SourceFile, LineGetClear, "GetThreadContext");
    return;
  }
  for (int i = 0; i < 4; ++i) {
    registers.address[i] = 0;
    _set[i] = false;
    registers.control &= ~(uint64_t(1) << (2 * i));
  }
  if (!Platform::SetThreadDebugRegisters(registers))
    LogErrorLine("%s(%d) : %s", SourceFile, LineSetClear, "SetThreadContext");
}

#pragma once
// The four debug address registers and the control register DR7 of the
// calling thread. The host gives user programs no access to the real ones, so
// each thread keeps its own record, which reads and writes always succeed on.
// Where the host allows perf_event_open, writing the record also arms a
// hardware breakpoint for every enabled slot; its hits can be read back.
#include <cstdint>

namespace Platform {

struct DebugRegisters {
  uint64_t address[4] = {};
  uint64_t control = 0; // DR7: enable bit 2i, kind bits 16+4i.., length bits 18+4i..
};

bool GetThreadDebugRegisters(DebugRegisters &registers);
bool SetThreadDebugRegisters(const DebugRegisters &registers);

// Whether slot's hardware breakpoint is armed, and how many accesses it has
// caught since it was armed (0 when not armed).
bool DebugRegisterArmed(int slot);
uint64_t DebugRegisterHits(int slot);

} // namespace Platform

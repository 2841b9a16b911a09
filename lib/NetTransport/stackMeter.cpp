#include "lib/NetTransport/stackMeter.hpp"

namespace {

constexpr uint32_t StackMarkBase = 0x36FC90A1u;
constexpr uint32_t StackMarkStep = 113;
// The mark begins this far below the frame of Lay, beyond its own frame and
// the red zone below the stack pointer.
constexpr uintptr_t StackMarkGap = 512;
// A run longer than this many words in the mark's pattern counts as intact.
constexpr uint32_t StackMarkRun = 8;

} // namespace

// The window lies below the stack pointer, outside every live frame: the
// sanitizers must not check these accesses.
__attribute__((noinline, no_sanitize("address", "thread"))) void StackMeter::Lay() {
  _top = uintptr_t(__builtin_frame_address(0)) - StackMarkGap;
  volatile uint32_t *low = reinterpret_cast<volatile uint32_t *>(_top - uintptr_t(_windowWords) * 4);
  for (uint32_t i = 0; i < _windowWords; ++i) low[i] = StackMarkBase + StackMarkStep * i;
}

__attribute__((noinline, no_sanitize("address", "thread"))) bool StackMeter::Measure(uint32_t &bytes) const {
  if (!_top || _windowWords <= StackMarkRun) return false;
  const volatile uint32_t *low = reinterpret_cast<const volatile uint32_t *>(_top - uintptr_t(_windowWords) * 4);
  // From the top of the window down in pages, the first place where a run
  // of the pattern starts; then up word by word to its last intact word.
  const uint32_t pageWords = 4096 / 4;
  for (uint32_t back = 0; back < _windowWords; back += pageWords) {
    uint32_t start = _windowWords - 1 - back;
    if (start < StackMarkRun) start = StackMarkRun;
    const uint32_t from = start - StackMarkRun;
    bool run = true;
    for (uint32_t i = from; i <= start && run; ++i) run = low[i] == StackMarkBase + StackMarkStep * i;
    if (!run) continue;
    uint32_t last = start;
    while (last + 1 < _windowWords && low[last + 1] == StackMarkBase + StackMarkStep * (last + 1)) ++last;
    bytes = _windowWords * 4 - 4 * ((low[last] - StackMarkBase) / StackMarkStep + 1);
    return true;
  }
  return false;
}

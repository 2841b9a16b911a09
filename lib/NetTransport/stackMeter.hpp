#pragma once
// Measures how deep a thread's stack went: the thread lays a fill mark in a
// window below its stack pointer when it starts (word i of the window holds
// 0x36FC90A1 + 113 i, from the lowest word up), and at its end the meter
// finds the highest part of the mark still intact.
#include <cstdint>

class StackMeter {
public:
  // The window in 32-bit words (0x3A00 for a 64 KB stack).
  explicit StackMeter(uint32_t windowWords) : _windowWords(windowWords) {}

  // Lays the mark below the caller's stack pointer. Called once, at the top
  // of the thread's routine.
  void Lay();
  // The bytes of the window the thread has used since Lay; false when no
  // intact mark is found (or Lay was not called).
  bool Measure(uint32_t &bytes) const;

private:
  uint32_t _windowWords;
  uintptr_t _top = 0;
};

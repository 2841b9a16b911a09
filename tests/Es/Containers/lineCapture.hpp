#pragma once
// Collects what the frame writes to the debugger output while in scope.
#include <string>

#include "Es/Platform/debugOutput.hpp"

class LineCapture {
public:
  LineCapture() {
    Text().clear();
    _previous = Platform::SetDebugOutputCapture(&Capture);
  }
  ~LineCapture() { Platform::SetDebugOutputCapture(_previous); }
  LineCapture(const LineCapture &) = delete;
  LineCapture &operator=(const LineCapture &) = delete;

  const std::string &Lines() const { return Text(); }

private:
  static std::string &Text() {
    static std::string text;
    return text;
  }
  static void Capture(const char *text) { Text() += text; }

  Platform::DebugOutputCapture _previous = nullptr;
};

// Counts live instances, so tests see that every element is destroyed once.
struct Tracked {
  static int &Live() {
    static int live = 0;
    return live;
  }
  int value = 0;
  Tracked() { ++Live(); }
  Tracked(int v) : value(v) { ++Live(); }
  Tracked(const Tracked &o) : value(o.value) { ++Live(); }
  Tracked &operator=(const Tracked &o) = default;
  ~Tracked() { --Live(); }
  bool operator==(const Tracked &o) const { return value == o.value; }
};

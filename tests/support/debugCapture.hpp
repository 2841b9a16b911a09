#pragma once
// Catches the debugger output (every frame log line) for the lifetime of the
// object, in place of the sink file. Lines written from other threads are
// caught too, under a lock.
#include <mutex>
#include <string>

#include "Es/Platform/debugOutput.hpp"

namespace testsupport {

class DebugCapture {
public:
  DebugCapture() {
    Clear();
    _previous = Platform::SetDebugOutputCapture(&Append);
  }
  ~DebugCapture() { Platform::SetDebugOutputCapture(_previous); }
  DebugCapture(const DebugCapture &) = delete;
  DebugCapture &operator=(const DebugCapture &) = delete;

  // Everything caught since the capture began or was last cleared.
  std::string Text() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Buffer();
  }
  bool Has(const std::string &text) const { return Text().find(text) != std::string::npos; }
  void Clear() {
    std::lock_guard<std::mutex> lock(Mutex());
    Buffer().clear();
  }

private:
  static std::string &Buffer() {
    static std::string text;
    return text;
  }
  static std::mutex &Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static void Append(const char *text) {
    std::lock_guard<std::mutex> lock(Mutex());
    Buffer() += text;
  }

  Platform::DebugOutputCapture _previous = nullptr;
};

} // namespace testsupport

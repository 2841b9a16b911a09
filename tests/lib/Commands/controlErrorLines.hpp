#pragma once
// The frame's error lines (the check lines of the interface helpers among
// them) and error messages, kept while the catcher lives, in place of the
// frame in use.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace controltest {

// The frame's error lines, kept while it lives.
class ErrorLines : public AppFrameFunctions {
public:
  ErrorLines() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~ErrorLines() override { GFrameFunctions = _previous; }
  ErrorLines(const ErrorLines &) = delete;
  ErrorLines &operator=(const ErrorLines &) = delete;
  void ErrorLine(const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back(buffer);
  }
  // Error messages (of a level) go to their own list.
  void ErrorMessageLevel(int32_t, const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    messages.push_back(buffer);
  }
  void LogLine(const char *, va_list) override {}
  bool Has(const std::string &text) const {
    for (const std::string &line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines, messages;

private:
  AppFrameFunctions *_previous;
};

// The error lines and also the debug lines, kept in the same list.
class DebugLines : public ErrorLines {
public:
  void LogLine(const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    lines.push_back(buffer);
  }
};

} // namespace controltest

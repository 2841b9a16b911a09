#pragma once
// Catches the frame's log lines and its on-screen diagnostic texts while it
// lives, in place of the frame in use.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace evaluatortests {

class LineCapture : public AppFrameFunctions {
public:
  LineCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~LineCapture() override { GFrameFunctions = _previous; }
  LineCapture(const LineCapture &) = delete;
  LineCapture &operator=(const LineCapture &) = delete;

  void LogLine(const char *format, va_list argptr) override {
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(buffer);
  }
  void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) override {
    screen.push_back(text);
  }

  // Whether a log line holds the text anywhere / starts with the prefix.
  bool Logged(const std::string &text) const {
    for (const std::string &line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool LoggedAtStart(const std::string &prefix) const {
    for (const std::string &line : lines) {
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

  std::vector<std::string> lines;
  std::vector<std::string> screen;

private:
  AppFrameFunctions *_previous;
};

} // namespace evaluatortests

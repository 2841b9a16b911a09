/*
 * Replaces the global frame object for the length of a scope, so a test can read back what the
 * library reported. The reporting overrides format their arguments at once and append to one
 * locked list, with a prefix naming the channel. The constructor and destructor swap the global
 * pointer without a lock, so captures have to end in reverse order of creation.
 */
#pragma once
// Collects the lines reported through the frame object while it lives.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace threadtests {

class FrameCapture : public AppFrameFunctions {
public:
  FrameCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~FrameCapture() override { GFrameFunctions = _previous; }

  void LogLine(const char *format, va_list argptr) override { Add("log", format, argptr); }
  void ReportLine(const char *format, va_list argptr) override { Add("report", format, argptr); }
  void ErrorLine(const char *format, va_list argptr) override { Add("error", format, argptr); }
  void ErrorMessage(const char *format, va_list argptr) override { Add("message", format, argptr); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(_lock);
    return _lines;
  }

private:
  void Add(const char *kind, const char *format, va_list argptr) {
    // Text beyond 511 characters is cut.
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, argptr);
    std::lock_guard<std::mutex> guard(_lock);
    _lines.push_back(std::string(kind) + ": " + buffer);
  }

  AppFrameFunctions *_previous;
  std::mutex _lock;
  std::vector<std::string> _lines;
};

} // namespace threadtests

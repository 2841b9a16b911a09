#pragma once
// Helpers of the stream tests: a frame object that records every line it is
// given, with its kind.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace streamtest {

class LineCapture final : public AppFrameFunctions {
public:
  LineCapture() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~LineCapture() override { GFrameFunctions = _previous; }
  LineCapture(const LineCapture &) = delete;
  LineCapture &operator=(const LineCapture &) = delete;

  void LogLine(const char *f, va_list a) override { Add("log", f, a); }
  void ReportLine(const char *f, va_list a) override { Add("report", f, a); }
  void ErrorLine(const char *f, va_list a) override { Add("error", f, a); }
  void ErrorMessage(const char *f, va_list a) override { Add("errorMessage", f, a); }
  void WarningMessage(const char *f, va_list a) override { Add("warning", f, a); }

  // "kind: text" of each line, in order.
  std::vector<std::string> lines;

private:
  void Add(const char *kind, const char *format, va_list argptr) {
    char buffer[2100];
    vsnprintf(buffer, sizeof buffer, format, argptr);
    lines.push_back(std::string(kind) + ": " + buffer);
  }
  AppFrameFunctions *_previous;
};

} // namespace streamtest

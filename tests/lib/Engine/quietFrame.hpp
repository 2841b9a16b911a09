#pragma once
// Frame functions that drop every line: a benchmark installs them while its
// set-up would report missing sample files or empty models by the thousand.
#include <cstdarg>
#include <cstdint>

#include "Es/Framework/appFrame.hpp"

class QuietFrame : public AppFrameFunctions {
public:
  void LogLine(const char *, va_list) override {}
  void ReportLine(const char *, va_list) override {}
  void ErrorLine(const char *, va_list) override {}
  void ErrorMessage(const char *, va_list) override {}
  void ErrorMessageLevel(int32_t, const char *, va_list) override {}
  void WarningMessage(const char *, va_list) override {}
};

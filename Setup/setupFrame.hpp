#pragma once
// The installer's application frame: log lines reach the debugger output
// cut at the last whole UTF-8 character, so no part of a character is ever
// written.
#include "Es/Framework/appFrame.hpp"

namespace Setup {

class SetupFrameFunctions : public AppFrameFunctions {
public:
  // Formats into 512 bytes; a text longer than 511 bytes is cut back to the
  // last whole character within them and gets no line end; a text of at
  // most 510 bytes gets "\n".
  void LogLine(const char *format, va_list argptr) override;
};

// Makes the installer's frame the current one (kept for the process).
void InstallSetupFrame();

} // namespace Setup

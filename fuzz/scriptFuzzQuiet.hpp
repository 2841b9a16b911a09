#pragma once
// What the script fuzz targets share: frame functions that drop the log lines
// and screen messages of the errors an input raises, and an interrupt that
// stops a run after 2000 statements, so that no input loops for good.
#include <cstdarg>
#include <cstdint>

#include "El/Hooks/serviceHooks.hpp"
#include "Es/Framework/appFrame.hpp"

class ScriptFuzzFrame : public AppFrameFunctions {
public:
  void LogLine(const char *format, va_list argptr) override {}
  void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) override {}
};

class ScriptFuzzBudget : public IEvalInterrupt {
public:
  bool ShouldInterrupt() override { return ++_statements > 2000; }

private:
  int _statements = 0;
};

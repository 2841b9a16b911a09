// Result lines of a setup script: their layout and the result dialog built
// from up to ten of them (one a line of the input).
#include <cstdint>
#include <string>

#include "Es/Platform/debugOutput.hpp"
#include "Setup/setupDialogs.hpp"
#include "Setup/setupObject.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  static const bool quiet = (Platform::SetDebugOutputCapture([](const char *) {}), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char *>(bytes), size);
  static Setup::SetupObject setup;
  setup.resultLines.clear();
  for (size_t start = 0; start <= text.size() && setup.resultLines.size() < 10;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const Setup::ResultLine parsed = Setup::ParseResultLine(line);
    if (parsed.command.find('|') != std::string::npos) __builtin_trap();
    if (parsed.hasBox != (line.size() > 6 && line.find('|', 6) != std::string::npos)) __builtin_trap();
    setup.resultLines.push_back(line);
    start = end + 1;
  }
  Setup::ResultDialog dialog(setup);
  dialog.OnInit();
  dialog.OnCommand(Setup::IdOk);
  for (int state : setup.resultStates)
    if (state != 0 && state != 1) __builtin_trap();
  return 0;
}

// ostmirel: converts configuration files between their text, binary and XML
// forms.
#include "El/Common/crashReport.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/process.hpp"
#include "ostmirel/configConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  StartCrashHandling();
  // Ctrl-C or a kill leaves no half-written temporary beside a target.
  Platform::RemoveTemporariesOnInterrupt();
  return RunConfigConverter(argc, argv);
}

// ostmirel: converts configuration files between their text, binary and XML
// forms.
#include "El/Common/crashReport.hpp"
#include "Es/Platform/process.hpp"
#include "ostmirel/configConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  StartCrashHandling();
  return RunConfigConverter(argc, argv);
}

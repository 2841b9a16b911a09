// ostmirel: converts configuration files between their text, binary and XML
// forms.
#include "Es/Platform/process.hpp"
#include "ostmirel/configConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  return RunConfigConverter(argc, argv);
}

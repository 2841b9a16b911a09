// zolvatex: converts pictures into texture files under the control of the
// texture hints.
#include "El/Common/crashReport.hpp"
#include "Es/Platform/process.hpp"
#include "img/zolvatex/textureConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  StartCrashHandling();
  return zolvatex::RunZolvatex(argc, argv);
}

// zolvatex: converts pictures into texture files under the control of the
// texture hints.
#include "Es/Platform/process.hpp"
#include "img/zolvatex/textureConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  return zolvatex::RunZolvatex(argc, argv);
}

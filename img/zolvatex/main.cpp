// zolvatex: converts pictures into texture files under the control of the
// texture hints.
#include "El/Multicore/jobs.hpp"
#include "Es/Platform/process.hpp"
#include "img/zolvatex/textureConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  // The processors the process may use share the block encoding of each level.
  GetJobManager().StartThreads();
  return zolvatex::RunZolvatex(argc, argv);
}

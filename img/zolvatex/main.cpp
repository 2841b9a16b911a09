// zolvatex: converts pictures into texture files under the control of the
// texture hints.
#include "El/Common/crashReport.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/sysSync.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/textureConverter.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  StartCrashHandling();
  // Ctrl-C or a kill leaves no half-written temporary beside a target.
  Platform::RemoveTemporariesOnInterrupt();
  // The processors the process may run on share the block encoding of each level.
  zolvatex::SetDxtLevelThreads(__builtin_popcountll(Platform::ProcessAffinityMask()));
  return zolvatex::RunZolvatex(argc, argv);
}

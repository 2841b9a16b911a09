// kovelize: converts a source folder tree of models, worlds and animations
// into the binary forms the engine loads.
#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "El/Common/crashReport.hpp"
#include "El/Common/debugEngine.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/process.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/engineContent.hpp"
#include "lib/Landscape/landscapeGlobals.hpp"

int main(int argc, char **argv) {
  InstallConverterFrame();
  InstallConverterAppInfo();
  ConverterFrame()->SetCommandLine(argc, argv);
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  StartCrashHandling();
  // Ctrl-C or a kill leaves no half-written temporary beside a target.
  Platform::RemoveTemporariesOnInterrupt();
  // Scripts report to the external script debugger when its library is beside the program.
  static ZQDebugEngineFunctions debugEngine;
  InstallDebugEngineFunctions(&debugEngine);
  // Textures load through the engine without rendering's texture bank.
  static EngineConverterContent content;
  SetConverterContent(&content);
  const int result = RunConverter(argc, argv);
  ShutdownLandscapeGlobals();
  return result;
}

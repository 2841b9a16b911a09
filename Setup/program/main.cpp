// setup: the installer. Its payload (resources, volumes) is its own file, or
// the file named by its one argument. The front end (terminal or
// unattended) comes from the settings. Ctrl-C, SIGTERM and SIGHUP cancel the
// install as its Cancel button does: what it made is rolled back.
#include "El/Common/crashReport.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/process.hpp"
#include "Setup/frontEnds.hpp"
#include "Setup/setupApp.hpp"
#include "Setup/setupFrame.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  StartCrashHandling();
  Setup::InstallSetupFrame();
  Platform::CatchStopSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  static std::unique_ptr<Setup::SetupUi> frontEnd = Setup::MakeFrontEnd(error);
  if (!frontEnd && !(arguments.size() == 1 && Platform::IsHelpArgument(arguments[0]))) {
    Platform::WriteStandardError(error + "\nNothing was installed.\n");
    return 1;
  }
  Setup::SetCurrentUi(frontEnd.get());
  static Setup::SetupApp app;
  return app.Run(arguments);
}

// setup: the installer. Its payload (resources, volumes) is its own file, or
// the file named by its one argument. The front end (terminal or
// unattended) comes from the settings.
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
  std::vector<std::string> arguments(argv + 1, argv + argc);
  static std::unique_ptr<Setup::SetupUi> frontEnd = Setup::MakeFrontEnd();
  Setup::SetCurrentUi(frontEnd.get());
  static Setup::SetupApp app;
  return app.Run(arguments);
}

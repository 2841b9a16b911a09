// setup: the installer. Its payload (resources, volumes) is its own file, or
// the file named by its one argument.
#include "Es/Platform/process.hpp"
#include "Setup/setupApp.hpp"
#include "Setup/setupFrame.hpp"

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Setup::InstallSetupFrame();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  static Setup::SetupApp app;
  return app.Run(arguments);
}

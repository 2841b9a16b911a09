#include "Setup/setupApp.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/setupLocalization.hpp"

namespace Setup {

int SetupApp::Run(const std::vector<std::string> &arguments) {
  setup.ReadCommandLine(arguments);
  LoadSetupLocalization(setup);
  setup.applicationTitle = LocalizeSetupText("SETUP_STR_APP_NAME");
  int previous = -1;
  while (setup.Advance()) {
    // A silent reinstall polls the copy and the post-install programs from
    // here: a short pause keeps the waiting states from spinning.
    if (setup.state == previous && (setup.state == 11 || setup.state == 48)) Platform::Sleep(1);
    previous = setup.state;
  }
  return setup.result <= ResultOk ? 0 : 1;
}

bool SetupApp::Initialize() { return setup.StartUp(); }

} // namespace Setup

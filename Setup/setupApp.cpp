#include "Setup/setupApp.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupFrame.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

int SetupApp::Run(const std::vector<std::string> &arguments) {
  setup.ReadCommandLine(arguments);
  LoadSetupLocalization(setup);
  setup.applicationTitle = LocalizeSetupText("SETUP_STR_APP_NAME");
  Initialize();
  return setup.result;
}

bool SetupApp::Initialize() {
  if (!HasInstallRights()) {
    setup.ShowSetupMessage(LocalizeSetupText("SETUP_STR_NO_ACCESS").c_str(), MessageIconError);
    setup.result = ResultInternalError;
    return false;
  }
  if (!setup.ReadSetupDat()) return false;
  if (!setup.ParseSetupDat()) {
    setup.result = ResultError;
    return false;
  }
  LogDebugLine("Setup: %s into %s, %u files", setup.productName.c_str(), setup.installFolder.c_str(),
               unsigned(setup.files.size()));
  return true;
}

} // namespace Setup

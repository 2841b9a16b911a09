#include "Setup/setupApp.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupLocalization.hpp"

namespace Setup {

namespace {

constexpr const char *UsageText =
    "usage: setup [-debug | <payload>]\n"
    "Installs the payload built into this program (a program that setup-pack made),\n"
    "or the payload file named.\n"
    "  <payload>   a payload file that setup-pack wrote\n"
    "  -debug      report the setup script's lines that are not known\n"
    "  -h, --help  print this text\n"
    "Settings: CT_SETUP_UI (terminal or unattended), CT_SETUP_RESPONSES (the answers\n"
    "of an unattended run), CT_PROGRAM_FILES, CT_REGISTRY and TMPDIR.\n";

} // namespace

int SetupApp::Run(const std::vector<std::string> &arguments) {
  if (arguments.size() == 1 && Platform::IsHelpArgument(arguments[0])) {
    Platform::WriteStandardOutput(UsageText);
    return 0;
  }
  setup.ReadCommandLine(arguments);
  // Before the text table is loaded nothing can be said in its words: a
  // payload that cannot be read, or a program without one and without a
  // table beside it, is reported in plain words.
  if (!setup.payloadPath.empty() && !FileReadable(setup.payloadPath)) {
    Platform::WriteStandardError("setup: cannot read the payload " + setup.payloadPath + "\n");
    return 1;
  }
  if (!HasBuiltInResources(setup)) {
    if (!setup.payloadPath.empty()) {
      Platform::WriteStandardError("setup: " + setup.payloadPath + " is no installer payload (setup-pack makes one)\n");
      return 1;
    }
    if (!FileReadable("setup.csv")) {
      Platform::WriteStandardError(std::string("setup: this program holds no payload\n") + UsageText);
      return 1;
    }
  }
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

#pragma once
// The installer's run: command line, localised texts, application title,
// then the install steps until the run is over.
#include <string>
#include <vector>

#include "Setup/setupObject.hpp"

namespace Setup {

class SetupApp {
public:
  // The whole run for the arguments after the program name: the state
  // machine until it ends. Exit code 0 when the run ends with result 0
  // (a DirectX failure or a restart request, once reported, count as 0),
  // else 1.
  int Run(const std::vector<std::string> &arguments);

  // The start-up step: install rights, then the setup script read and
  // parsed. False with the result code set (1 or 3) when it fails.
  bool Initialize();

  SetupObject setup;
};

} // namespace Setup

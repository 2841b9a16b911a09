#pragma once
// The installer's front ends: the terminal one (a text rendering of the
// window model, driven by typed keys) and the choice of the front end from
// the settings CT_SETUP_UI ("terminal" or "unattended"; by default the
// terminal one when standard input and output are terminals) and
// CT_SETUP_RESPONSES (the unattended run's response file).
#include <memory>
#include <string>

#include "Setup/setupUi.hpp"
#include "Setup/windowModel.hpp"

namespace Setup {

// Keys (each followed by Enter): n or an empty line Next (or OK), b Back,
// c Cancel, a number ticks or chooses the numbered box, e types a new text
// into the field, f opens the folder prompt. Message boxes take the first
// letter of a button. The progress page redraws on its timer.
class TerminalUi : public SetupUi {
public:
  int MessageBox(const std::string &title, const std::string &text, uint32_t style) override;
  int RunModal(ModalDialog &dialog) override;
  bool BrowseForFolder(const std::string &current, std::string &chosen) override;
  void OpenDocument(const std::string &path, const std::string &folder) override;
  void Notice(const std::string &text) override;
};

// The front end the settings choose; null, with the reason in error, when
// CT_SETUP_UI names no front end or the response file cannot be read.
std::unique_ptr<SetupUi> MakeFrontEnd(std::string &error);

// The text the terminal shows for a window (exposed for tests).
std::string RenderWindow(const Control &window);

} // namespace Setup

// The setup object's message boxes and the file-error boxes.
#include "Es/Platform/files.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"
#include "Setup/setupUi.hpp"

namespace Setup {

namespace {

void ReplaceProductName(std::string &text, const std::string &productName) {
  for (size_t pos = text.find("%0"); pos != std::string::npos; pos = text.find("%0", pos + productName.size()))
    text.replace(pos, 2, productName);
}

} // namespace

int SetupObject::ShowSetupMessage(std::string &text, uint32_t style) {
  ReplaceProductName(text, productName);
  // A box shown before the script's product line ran (an unreadable script)
  // names the product by its start-up name, never by a bare placeholder.
  std::string title = applicationTitle;
  ReplaceProductName(title, productName);
  return CurrentUi().MessageBox(title, text, style);
}

int SetupObject::ShowSetupMessage(const char *text, uint32_t style) {
  std::string copy(text ? text : "");
  return ShowSetupMessage(copy, style);
}

void SetupObject::ShowFileNotFound(std::string_view path, bool setResult) {
  std::string text = FormatText1(LocalizeSetupText("SETUP_STR_ERR_FILE_NOT_FOUND"), ShownPath(path));
  ShowSetupMessage(text, MessageIconError);
  if (setResult) result = ResultInternalError;
}

void SetupObject::ShowFileReadError(std::string_view path, bool setResult) {
  std::string text = FormatText1(LocalizeSetupText("SETUP_STR_ERR_FILE_READ"), ShownPath(path));
  ShowSetupMessage(text, MessageIconError);
  if (setResult) result = ResultInternalError;
}

bool SetupObject::RequireFile(std::string_view path, bool report) {
  if (Platform::PathExists(path)) return true;
  if (report) ShowFileNotFound(path, true);
  return false;
}

} // namespace Setup

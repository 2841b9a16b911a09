#include "Setup/setupUi.hpp"
#include "Es/Platform/messageBox.hpp"

namespace Setup {

namespace {
SetupUi GDefaultUi;
SetupUi *GUi = nullptr;
} // namespace

int DefaultAnswer(uint32_t style) {
  const bool second = (style & 0xF00) == MessageDefaultButton2;
  switch (style & 0xF) {
  case MessageOkCancel: return second ? AnswerCancel : AnswerOk;
  case MessageYesNo: return second ? AnswerNo : AnswerYes;
  case MessageYesNoCancel: return second ? AnswerNo : AnswerYes;
  default: return AnswerOk;
  }
}

int SetupUi::MessageBox(const std::string &title, const std::string &text, uint32_t style) {
  Platform::ShowMessageBox(title.c_str(), text.c_str());
  return DefaultAnswer(style);
}

SetupUi &CurrentUi() { return GUi ? *GUi : GDefaultUi; }

SetupUi *SetCurrentUi(SetupUi *ui) {
  SetupUi *previous = GUi;
  GUi = ui;
  return previous;
}

} // namespace Setup

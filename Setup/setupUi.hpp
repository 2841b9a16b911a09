#pragma once
// The installer's one user-interface service: message boxes with buttons and
// answers. The default service shows the box through the platform's
// message-box stand-in (a line on standard error with the title) and answers
// with the box's default button; other front ends and tests install their
// own.
#include <cstdint>
#include <string>

namespace Setup {

// Style bits and answers as the system's message box defines them.
enum : uint32_t {
  MessageOk = 0x0,
  MessageOkCancel = 0x1,
  MessageYesNoCancel = 0x3,
  MessageYesNo = 0x4,
  MessageIconError = 0x10,
  MessageIconQuestion = 0x20,
  MessageIconWarning = 0x30,
  MessageIconInformation = 0x40,
  MessageDefaultButton2 = 0x100,
};
enum : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

class SetupUi {
public:
  virtual ~SetupUi() = default;
  // Shows a box without owner window; returns the button pressed.
  virtual int MessageBox(const std::string &title, const std::string &text, uint32_t style);
};

// The answer of a box's default button.
int DefaultAnswer(uint32_t style);

// The service in use (a default one until another is installed).
SetupUi &CurrentUi();
// Installs a service (null: the default); returns the previous one.
SetupUi *SetCurrentUi(SetupUi *ui);

} // namespace Setup

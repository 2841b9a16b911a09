#pragma once
// The installer's one user-interface service: message boxes with buttons and
// answers, modal dialogs of the window model, the folder browser, opening a
// document and notices. The default service is unattended: it shows the box
// through the platform's message-box stand-in (a line on standard error with
// the title) and answers with the box's default button, and it drives
// dialogs without reading the terminal (see RunUnattended). Other front ends
// and tests install their own.
#include <cstdint>
#include <map>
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

class ModalDialog;

class SetupUi {
public:
  virtual ~SetupUi() = default;
  // Shows a box without owner window; returns the button pressed.
  virtual int MessageBox(const std::string &title, const std::string &text, uint32_t style);
  // Runs the dialog until it ends; its result.
  virtual int RunModal(ModalDialog &dialog);
  // The folder browser: true with the chosen folder.
  virtual bool BrowseForFolder(const std::string &current, std::string &chosen);
  // Opens a document with the desktop's handler (the default service only
  // records it on standard error).
  virtual void OpenDocument(const std::string &path, const std::string &folder);
  // A line for the user (standard error by default).
  virtual void Notice(const std::string &text);
};

// The answers of an unattended run, "key=value" lines of a response file:
// allusers (yes/no), licence (agree/disagree), folder, directx (yes/no),
// results (one '+' or '-' per result line), discwait (seconds), and
// answer.<text key> (ok, cancel, yes or no) for message boxes.
struct Responses {
  std::map<std::string, std::string> values;
  // Empty when absent.
  std::string Get(const std::string &key) const;
  static Responses Parse(const std::string &text);
};

// Drives a dialog without a terminal: the responses are put into the
// controls of each page once, the timer runs while the dialog has one (the
// insert-disc dialog gives up after the disc wait, 10 s by default), and
// otherwise Next, else OK, is pressed; a page whose Next stays disabled, or
// that stays shown after Next, is cancelled, so a run never waits for ever.
int RunUnattended(ModalDialog &dialog, const Responses &responses);

// The unattended front end with a response file's answers.
class UnattendedUi : public SetupUi {
public:
  explicit UnattendedUi(Responses responses) : _responses(std::move(responses)) {}
  int MessageBox(const std::string &title, const std::string &text, uint32_t style) override;
  int RunModal(ModalDialog &dialog) override;

private:
  Responses _responses;
};

// The answer of a box's default button.
int DefaultAnswer(uint32_t style);

// The service in use (a default one until another is installed).
SetupUi &CurrentUi();
// Installs a service (null: the default); returns the previous one.
SetupUi *SetCurrentUi(SetupUi *ui);

} // namespace Setup

/*
 * Shows the installer's dialogs as text and turns typed lines into dialog commands. RenderWindow
 * walks the control tree to build the screen; TerminalUi::RunModal prints it, waits for a line or
 * the dialog's timer, passes the matching command to the dialog and repeats until the dialog has
 * ended. Message boxes and single questions go through Prompt, where an empty string stands for no
 * answer. MakeFrontEnd decides from environment settings and the standard streams whether this
 * front end or the unattended one is used.
 */
#include "Setup/frontEnds.hpp"

#include <vector>

#include "Es/Platform/console.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/windowModel.hpp"

namespace Setup {

namespace {

constexpr int BarWidth = 40;

// The controls a key can reach, in the order the terminal numbers them.
void CollectTogglable(Control &window, std::vector<Control *> &out) {
  // A hidden control hides its whole subtree, here as in FindEdit and RenderControl.
  if (!window.visible) return;
  if ((window.kind == ControlKind::CheckBox || window.kind == ControlKind::RadioButton) && window.enabled)
    out.push_back(&window);
  for (Control &child : window.children) CollectTogglable(child, out);
}

// Searches depth first and returns the first visible, enabled field, so the e key reaches one
// field per window.
Control *FindEdit(Control &window) {
  if (!window.visible) return nullptr;
  if (window.kind == ControlKind::Edit && window.enabled) return &window;
  for (Control &child : window.children)
    if (Control *edit = FindEdit(child)) return edit;
  return nullptr;
}

// Drops the mark and keeps the character after it: "&Next" gives "Next" and "A && B" gives "A &
// B". A mark at the very end has nothing to follow it and stays.
std::string WithoutAccelerator(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// number is shared by reference through the whole walk, so the numbering runs on across nested
// groups instead of starting again in each.
void RenderControl(const Control &control, std::string &out, int &number) {
  if (!control.visible) return;
  const std::string text = WithoutAccelerator(control.text);
  switch (control.kind) {
  case ControlKind::Text:
    if (!text.empty()) out += "  " + text + "\n";
    break;
  case ControlKind::CheckBox:
    out += "  " + std::to_string(++number) + ") [" + (control.checked ? "x" : " ") + "] " + text +
           (control.enabled ? "" : " (disabled)") + "\n";
    break;
  case ControlKind::RadioButton:
    out += "  " + std::to_string(++number) + ") (" + (control.checked ? "*" : " ") + ") " + text + "\n";
    break;
  case ControlKind::Edit:
    if (control.enabled) out += "  e) field: " + text + "\n";
    else if (!text.empty()) out += text + "\n";
    break;
  case ControlKind::PushButton:
  case ControlKind::DefaultButton:
    // RunModal sends this same id for the f key, so the two places must change together.
    // ButtonsLine prints the Back, Next, OK and Cancel buttons.
    if (control.id == 1006) out += "  f) " + text + "\n";
    break;
  case ControlKind::ProgressBar: {
    // Clamped so that neither repeat count below can go negative: position 55 gives 55 * 40 / 100
    // = 22 marks and 18 dots.
    const int filled = std::max(0, std::min(100, control.position)) * BarWidth / 100;
    out += "  [" + std::string(size_t(filled), '#') + std::string(size_t(BarWidth - filled), '.') + "] " +
           std::to_string(control.position) + "%\n";
    break;
  }
  case ControlKind::Picture:
    if (!control.picture.empty()) out += "  picture: " + std::string(control.picture) + "\n";
    break;
  default: break;
  }
  for (const Control &child : control.children) RenderControl(child, out, number);
}

std::string ButtonsLine(const Control &window) {
  std::string line;
  auto add = [&](int id, const char *label) {
    const Control *button = window.Find(id);
    if (button && button->visible && button->enabled) line += std::string(line.empty() ? "" : "  ") + label;
  };
  add(IdWizardBack, "b) Back");
  add(IdWizardNext, "n) Next");
  add(IdOk, "n) OK");
  add(IdCancel, "c) Cancel");
  return line;
}

// An empty line, closed input and a stop signal all come back as an empty string, which callers
// must take as "no answer".
std::string Prompt(const std::string &question) {
  Platform::WriteStandardOutput(question);
  std::string line;
  if (Platform::ReadStandardInputLine(line, 0xFFFFFFFFu) != Platform::ConsoleRead::Line) return std::string();
  return line;
}

} // namespace

std::string RenderWindow(const Control &window) {
  std::string out = "=== " + WithoutAccelerator(window.text) + " ===\n";
  int number = 0;
  for (const Control &child : window.children) RenderControl(child, out, number);
  const std::string buttons = ButtonsLine(window);
  if (!buttons.empty()) out += buttons + "\n";
  return out;
}

int TerminalUi::MessageBox(const std::string &title, const std::string &text, uint32_t style) {
  struct Choice {
    char key;
    const char *label;
    int answer;
  };
  std::vector<Choice> choices;
  // The low four bits of style choose the buttons; the whole value goes on to DefaultAnswer.
  switch (style & 0xF) {
  case MessageOkCancel: choices = {{'o', "o) OK", AnswerOk}, {'c', "c) Cancel", AnswerCancel}}; break;
  case MessageYesNo: choices = {{'y', "y) Yes", AnswerYes}, {'n', "n) No", AnswerNo}}; break;
  case MessageYesNoCancel:
    choices = {{'y', "y) Yes", AnswerYes}, {'n', "n) No", AnswerNo}, {'c', "c) Cancel", AnswerCancel}};
    break;
  default: choices = {{'o', "o) OK", AnswerOk}}; break;
  }
  std::string question = "\n*** " + title + " ***\n" + text + "\n";
  for (const Choice &choice : choices) question += std::string(choice.label) + "  ";
  question += "> ";
  for (;;) {
    const std::string answer = AsciiLowerCopy(Prompt(question));
    // Also the way out when input is closed: asking again would then loop for ever.
    if (answer.empty()) return DefaultAnswer(style);
    // Only the first letter counts, so "yes" works like "y"; a letter that fits no button asks
    // again.
    for (const Choice &choice : choices)
      if (answer[0] == choice.key) return choice.answer;
  }
}

bool TerminalUi::BrowseForFolder(const std::string &current, std::string &chosen) {
  // chosen is overwritten even when the answer is empty, so callers may use it only after true.
  chosen = Prompt("Folder (empty keeps " + current + "): ");
  return !chosen.empty();
}

void TerminalUi::OpenDocument(const std::string &path, const std::string &folder) {
  Platform::Process process;
  if (!Platform::SpawnProcess("xdg-open", {path}, process, folder)) Notice("Cannot open " + path);
}

void TerminalUi::Notice(const std::string &text) { Platform::WriteStandardOutput(text + "\n"); }

int TerminalUi::RunModal(ModalDialog &dialog) {
  dialog.OnInit();
  std::string shown;
  while (!dialog.Ended()) {
    const std::string screen = RenderWindow(dialog.window);
    // Redrawn only when the text differs, so timer ticks that change nothing leave a half-typed
    // line on the screen. The escape codes move the cursor home and clear the screen.
    if (screen != shown) {
      Platform::WriteStandardOutput("\x1b[H\x1b[2J" + screen + "> ");
      shown = screen;
    }
    // Asked anew on each pass, so a dialog may start or stop its timer while it is open.
    const uint32_t period = dialog.TimerPeriodMs();
    std::string line;
    const Platform::ConsoleRead read = Platform::ReadStandardInputLine(line, period ? period : 0xFFFFFFFFu);
    if (read == Platform::ConsoleRead::TimedOut) {
      dialog.OnTimer();
      continue;
    }
    if (read == Platform::ConsoleRead::Stopped) {
      // Ctrl-C (or another stop signal) cancels the dialog without asking.
      dialog.End(IdCancel);
      continue;
    }
    if (read == Platform::ConsoleRead::Closed) {
      // No more input: the dialog is cancelled rather than waited on for ever.
      if (period) {
        // A read on closed input does not wait, so the sleep takes over the pacing. A dialog with
        // a timer, such as a running copy, can thus go on to its end without a keyboard.
        Platform::Sleep(period);
        dialog.OnTimer();
      } else {
        dialog.OnCommand(IdCancel);
      }
      continue;
    }
    // The typed line has disturbed the screen, so the next pass must redraw it even if the window
    // is unchanged.
    shown.clear();
    const std::string key = AsciiLowerCopy(line);
    if (key.empty() || key == "n") {
      const Control *next = dialog.window.Find(IdWizardNext);
      dialog.OnCommand(next ? IdWizardNext : IdOk);
    } else if (key == "b") {
      dialog.OnCommand(IdWizardBack);
    } else if (key == "c") {
      dialog.OnCommand(IdCancel);
    } else if (key == "e") {
      if (Control *edit = FindEdit(dialog.window)) {
        const std::string text = Prompt("New text: ");
        // An empty answer keeps the old text.
        if (!text.empty()) edit->text = text;
      }
    } else if (key == "f") {
      if (dialog.window.Find(1006)) dialog.OnCommand(1006);
    } else if (key[0] >= '1' && key[0] <= '9') {
      std::vector<Control *> boxes;
      CollectTogglable(dialog.window, boxes);
      const size_t index = size_t(std::strtoul(key.c_str(), nullptr, 10));
      // strtoul stops at the first character that is no digit, so "2x" means 2; numbers beyond the
      // list are ignored.
      if (index >= 1 && index <= boxes.size()) {
        Control *box = boxes[index - 1];
        // A check box flips, while a radio button can only be switched on. The state changes
        // before OnCommand, so the handler already sees the new value.
        box->checked = box->kind == ControlKind::RadioButton ? 1 : !box->checked;
        dialog.OnCommand(box->id);
      }
    }
  }
  return dialog.Result();
}

// A null result always comes with a text in error. With no choice set, the terminal front end is
// used if the standard streams are terminals, otherwise the unattended one. An unset response file
// is no error: the run then uses default-constructed Responses.
std::unique_ptr<SetupUi> MakeFrontEnd(std::string &error) {
  const std::string value = Platform::EnvironmentValue("CT_SETUP_UI");
  const std::string choice = AsciiLowerCopy(value);
  if (!choice.empty() && choice != "terminal" && choice != "unattended") {
    error = "setup: CT_SETUP_UI=" + value + " names no front end: terminal or unattended";
    return nullptr;
  }
  const bool terminal = choice == "terminal" || (choice.empty() && Platform::StandardStreamsAreTerminals());
  if (terminal) return std::make_unique<TerminalUi>();
  Responses responses;
  const std::string file = Platform::EnvironmentValue("CT_SETUP_RESPONSES");
  if (!file.empty()) {
    // A response file that cannot be read would install with answers the
    // user did not give (another folder, say): the run stops instead.
    std::string text;
    if (!Platform::ReadWholeFile(file, text, 1u << 20)) {
      error = "setup: the response file " + file + " (CT_SETUP_RESPONSES) cannot be read: " +
              Platform::LastErrorText("read error");
      return nullptr;
    }
    responses = Responses::Parse(text);
  }
  return std::make_unique<UnattendedUi>(std::move(responses));
}

} // namespace Setup

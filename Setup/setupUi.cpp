/*
 * Answers message boxes and drives modal dialogs without a person, from default buttons or from
 * the lines of a response file. Callers reach the service through one global pointer, which falls
 * back to a static default object while it is null. Both front ends here hand their dialogs to the
 * same driver loop, which fills in the controls of a new page, then lets the timer tick or presses
 * a button, until the dialog has ended. Answers that found their control are collected on the way,
 * so that a finished wizard can report the ones left over.
 */
#include "Setup/setupUi.hpp"

#include <chrono>
#include <cstdlib>
#include <set>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/messageBox.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/windowModel.hpp"

namespace Setup {

namespace {
SetupUi GDefaultUi;
SetupUi *GUi = nullptr;

constexpr uint32_t DefaultDiscWaitSeconds = 10;
constexpr int InsertDiscTemplate = 140;

bool IsYes(const std::string &value) {
  const std::string lower = AsciiLowerCopy(value);
  return lower == "yes" || lower == "1" || lower == "on" || lower == "true";
}

// Whether text is the template with each "%0"/"%1" standing for any text.
bool MatchesTemplate(const std::string &pattern, const std::string &text) {
  // There is one more piece than placeholders: "Disc %0 of %1" splits into "Disc ", " of " and an
  // empty last piece, which matches any ending.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '0' || pattern[i + 1] == '1')) {
      pieces.emplace_back();
      ++i;
    } else {
      pieces.back() += pattern[i];
    }
  }
  if (pieces.size() == 1) return text == pieces[0];
  if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
  size_t at = pieces.front().size();
  // Each middle piece is taken at its earliest place after the one before, which leaves the most
  // text for the pieces still to come.
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    const size_t found = text.find(pieces[i], at);
    if (found == std::string::npos) return false;
    at = found + pieces[i].size();
  }
  const std::string &last = pieces.back();
  // The size test keeps the last piece from overlapping what is already matched: "a%0a" does not
  // match the single character "a".
  return text.size() >= at + last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
}

// Puts the responses into the controls of the page shown now; the keys of
// the wizard's answers that found their control are added to used.
void ApplyResponses(ModalDialog &dialog, const Responses &responses, std::set<std::string> &used) {
  // Sets the box first and then sends its command, because the dialog's handler reads the new
  // state from the control. A hidden or disabled box leaves the key out of used.
  auto setBox = [&](int id, const char *key) {
    const std::string value = responses.Get(key);
    Control *box = dialog.window.Find(id);
    if (value.empty() || !box || !box->visible || !box->enabled) return;
    box->checked = IsYes(value) ? 1 : 0;
    dialog.OnCommand(id);
    used.insert(key);
  };
  setBox(1036, "allusers");
  setBox(1004, "directx");
  const std::string licence = AsciiLowerCopy(responses.Get("licence"));
  // A value other than "agree" or "disagree" gives 0, which presses neither button and leaves the
  // key unused.
  const int radio = licence == "agree" ? 1047 : licence == "disagree" ? 1048 : 0;
  if (Control *button = radio ? dialog.window.Find(radio) : nullptr; button && button->visible) {
    button->checked = 1;
    if (Control *other = dialog.window.Find(radio == 1047 ? 1048 : 1047)) other->checked = 0;
    dialog.OnCommand(radio);
    used.insert("licence");
  }
  // No command is sent for the folder: the wizard reads this edit itself when Next is pressed.
  if (Control *edit = dialog.window.Find(1011); edit && edit->visible && !responses.Get("folder").empty()) {
    edit->text = responses.Get("folder");
    used.insert("folder");
  }
  const std::string results = responses.Get("results");
  for (size_t i = 0; i < results.size() && i < 10; ++i) {
    // Character i of the results belongs to Boxes[i]. The last two ids are not in rising order, so
    // the ninth character sets 1032 and the tenth 1031; further characters are ignored.
    static constexpr int Boxes[10] = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1032, 1031};
    Control *box = dialog.window.Find(Boxes[i]);
    if (box && box->visible && box->enabled) box->checked = results[i] == '+' ? 1 : 0;
  }
}

bool Pressable(const Control *button) { return button && button->visible && button->enabled; }

} // namespace

// The button group is read from the low four bits and the default button from the 0xF00 bits, so
// icon bits have no effect. A yes/no question with the second button as default is 0x124: 0x100
// selects the second button, 4 the yes/no pair, and the answer is AnswerNo.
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

// With an empty set of responses the controls keep the values the dialog gave them in OnInit.
int SetupUi::RunModal(ModalDialog &dialog) { return RunUnattended(dialog, Responses()); }

bool SetupUi::BrowseForFolder(const std::string &, std::string &) { return false; }

void SetupUi::OpenDocument(const std::string &path, const std::string &) {
  Platform::ShowMessageBox("Open", path.c_str());
}

void SetupUi::Notice(const std::string &text) { Platform::ShowMessageBox("Setup", text.c_str()); }

std::string Responses::Get(const std::string &key) const {
  auto found = values.find(AsciiLowerCopy(key));
  return found == values.end() ? std::string() : found->second;
}

// Splits at the first '=', so a value may hold more of them: "Folder=C:\A=B" stores "C:\A=B" under
// "folder". Blanks are not trimmed, and a repeated key keeps its last value.
Responses Responses::Parse(const std::string &text) {
  Responses responses;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Files with CR LF line ends would otherwise leave a '\r' at the end of each value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    responses.values[AsciiLowerCopy(line.substr(0, equals))] = line.substr(equals + 1);
  }
  return responses;
}

namespace {

void ReportUnusedAnswer(const std::string &key, const std::string &value) {
  const std::string text =
      "The answer " + key + "=" + value + " was not used: no page of this installation asks for it.";
  Platform::ShowMessageBox("Setup", text.c_str());
}

// Answers under a key that no page or box of any installation asks for (a
// misspelt key, say): reported once, before the wizard runs, so that a run
// that the missing answer makes fail still says why.
void ReportUnknownAnswers(const Responses &responses) {
  // Lasts for the whole process, so a second wizard run does not report again, even with other
  // responses.
  static bool reported = false;
  if (reported) return;
  reported = true;
  for (const auto &[key, value] : responses.values) {
    bool known = false;
    for (const char *page : {"allusers", "licence", "folder", "directx", "results", "discwait"})
      if (key == page) known = true;
    if (key.rfind("answer.", 0) == 0) {
      // Parse stored the key in lower case, while the text names are upper case, so the name is
      // raised again before the lookup. A bare "answer." has no name and counts as unknown.
      std::string textKey = key.substr(7);
      for (char &c : textKey)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      known = !textKey.empty() && !TryLocalizeStringByName(textKey.c_str()).IsEmpty();
    }
    if (!known) ReportUnusedAnswer(key, value);
  }
}

} // namespace

int RunUnattended(ModalDialog &dialog, const Responses &responses) {
  // A dialog is treated as the wizard if it has a Next button; other dialogs skip both reports.
  const bool wizard = dialog.window.Find(IdWizardNext) != nullptr;
  if (wizard) ReportUnknownAnswers(responses);
  dialog.OnInit();
  int appliedPage = -1;
  std::set<std::string> used;
  const std::string wait = responses.Get("discwait");
  // Text that is not a number is read as 0, which makes the insert-disc dialog give up on its
  // first pass.
  const uint32_t discWaitMs = (wait.empty() ? DefaultDiscWaitSeconds : uint32_t(std::strtoul(wait.c_str(), nullptr, 10))) * 1000;
  const auto opened = std::chrono::steady_clock::now();
  while (!dialog.Ended()) {
    // A stop signal cancels the dialog without asking.
    if (Platform::StopSignal() != 0) {
      dialog.End(IdCancel);
      break;
    }
    // The page key is compared with the last one handled, so a page gets its responses once, on
    // arrival, and not again on each timer tick.
    if (dialog.PageKey() != appliedPage) {
      appliedPage = dialog.PageKey();
      ApplyResponses(dialog, responses, used);
      if (dialog.Ended()) break;
    }
    if (const uint32_t period = dialog.TimerPeriodMs()) {
      // The wait is counted from the opening of this dialog, on a clock that changes of the system
      // time do not move.
      if (dialog.PageKey() == InsertDiscTemplate) {
        const auto waited = std::chrono::steady_clock::now() - opened;
        if (waited >= std::chrono::milliseconds(discWaitMs)) {
          dialog.OnCommand(IdCancel);
          continue;
        }
      }
      Platform::Sleep(period);
      dialog.OnTimer();
      // While a timer runs no button is pressed; this is how the progress page works until it ends
      // itself.
      continue;
    }
    const Control *next = dialog.window.Find(IdWizardNext);
    if (Pressable(next)) {
      // A page that refuses Next (a folder without room, a folder that
      // cannot be used) would refuse it again and again with the same
      // answers: the run is cancelled instead.
      const int page = dialog.PageKey();
      dialog.OnCommand(IdWizardNext);
      if (!dialog.Ended() && dialog.PageKey() == page) dialog.OnCommand(IdCancel);
    } else if (next && next->visible) dialog.OnCommand(IdCancel);
    else if (Pressable(dialog.window.Find(IdOk))) dialog.OnCommand(IdOk);
    else dialog.OnCommand(IdCancel);
  }
  // An answer that no page of a finished wizard took is reported, never
  // silently dropped (a declined licence of an install without a licence
  // page, say).
  if (wizard && dialog.Result() == IdWizardFinish)
    for (const char *key : {"allusers", "licence", "folder", "directx"})
      if (!responses.Get(key).empty() && !used.count(key)) ReportUnusedAnswer(key, responses.Get(key));
  return dialog.Result();
}

int UnattendedUi::MessageBox(const std::string &title, const std::string &text, uint32_t style) {
  Platform::ShowMessageBox(title.c_str(), text.c_str());
  for (const auto &[key, value] : _responses.values) {
    // Keys are tried in the map's sorted order. The first whose localized template fits the text
    // and whose value is one of the four answer words decides; with another value the search goes
    // on.
    if (key.rfind("answer.", 0) != 0) continue;
    std::string textKey = key.substr(7);
    for (char &c : textKey)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string localized = LocalizeSetupText(textKey);
    if (!MatchesTemplate(localized, text)) continue;
    const std::string answer = AsciiLowerCopy(value);
    if (answer == "yes") return AnswerYes;
    if (answer == "no") return AnswerNo;
    if (answer == "ok") return AnswerOk;
    if (answer == "cancel") return AnswerCancel;
  }
  return DefaultAnswer(style);
}

int UnattendedUi::RunModal(ModalDialog &dialog) { return RunUnattended(dialog, _responses); }

SetupUi &CurrentUi() { return GUi ? *GUi : GDefaultUi; }

// Only the pointer is kept and nothing is deleted, so the caller must keep the service alive while
// it is installed. Passing the returned pointer back restores the earlier state, also when it is
// null.
SetupUi *SetCurrentUi(SetupUi *ui) {
  SetupUi *previous = GUi;
  GUi = ui;
  return previous;
}

} // namespace Setup

/*
 * Turns a help topic into a row of the evaluator's tables, renders that row as HTML and loads it
 * into the display's HTML control. The constructor and link clicks call ShowTopic first and
 * PushTopic after it succeeded, so a topic that resolves to nothing is not recorded. Back and
 * forward go through Step, which moves the cursor and leaves the history as it is. No entry is
 * kept between calls: GetExample resolves the current topic again each time the buttons are
 * updated.
 */
#include "lib/Ui/displayScriptingHelp.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "El/Common/clipboard.hpp"
#include "El/Evaluator/commandDocs.hpp"
#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/uiControls.hpp"

namespace {

// The entry a help topic names: at most one of the pointers is set.
struct ScriptingHelpEntry {
  // The pointers borrow rows from the evaluator and own nothing, so an entry must not outlive the
  // evaluator it was found in.
  const GameTypeType *type = nullptr;
  const NularCommandRow *nular = nullptr;
  const UnaryCommandRow *function = nullptr;
  const BinaryCommandRow *binary = nullptr;
  bool Found() const { return type || nular || function || binary; }
};

// On success rest gets what follows the prefix with its case kept, so callers lower-case it
// themselves: "Type:ARRAY" against "type:" gives "ARRAY". On failure rest is untouched.
bool ScriptingHelpHasPrefix(const std::string &topic, const char *prefix, std::string &rest) {
  const size_t length = std::strlen(prefix);
  if (topic.size() < length || strnicmp(topic.c_str(), prefix, int(length)) != 0) return false;
  rest = topic.substr(length);
  return true;
}

// "NAME:INDEX" into the lower-cased name and the variant index. The index
// reads as a decimal conversion reads it (leading blanks and sign, the
// digits up to the first other character); one that does not fit an int
// fails like an index out of range.
bool ScriptingHelpSplitVariant(const std::string &rest, std::string &name, int &index) {
  const size_t colon = rest.find(':');
  if (colon == std::string::npos) return false;
  name = AsciiLowerCopy(rest.substr(0, colon));
  const std::string digits = rest.substr(colon + 1);
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good index.
  errno = 0;
  const long long value = std::strtoll(digits.c_str(), nullptr, 10);
  // The range is tested before narrowing: 3000000000 fits a long long but not an int, and fails
  // here. A negative index such as -1 passes and is turned down by the caller's bounds check.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  index = int(value);
  return true;
}

ScriptingHelpEntry FindScriptingHelpEntry(const GameState &state, const RString &topic) {
  ScriptingHelpEntry entry;
  // A topic without data counts as empty text, which matches no prefix and so yields an entry that
  // is not found.
  const std::string text = topic.Data() ? topic.Data() : "";
  std::string rest, name;
  int index = 0;
  if (ScriptingHelpHasPrefix(text, "type:", rest)) {
    entry.type = state.FindType(AsciiLowerCopy(rest).c_str());
  } else if (ScriptingHelpHasPrefix(text, "nular:", rest)) {
    entry.nular = state.FindNular(AsciiLowerCopy(rest).c_str());
  } else if (ScriptingHelpHasPrefix(text, "function:", rest)) {
    if (!ScriptingHelpSplitVariant(rest, name, index)) return entry;
    const FunctionGroup *group = state.FindFunction(name.c_str());
    if (group && index >= 0 && index < group->_overloads.Size()) entry.function = &group->_overloads[index];
  } else if (ScriptingHelpHasPrefix(text, "operator:", rest)) {
    if (!ScriptingHelpSplitVariant(rest, name, index)) return entry;
    const OperatorGroup *group = state.FindOperator(name.c_str());
    if (group && index >= 0 && index < group->_overloads.Size()) entry.binary = &group->_overloads[index];
  }
  return entry;
}

// The help page of the entry; the type's documentation row when there is
// one, else the type's own texts.
RString ScriptingHelpPage(const GameState &state, const ScriptingHelpEntry &entry) {
  if (entry.nular) return GetHtmlHelp(state, *entry.nular);
  if (entry.function) return GetHtmlHelp(state, *entry.function);
  if (entry.binary) return GetHtmlHelp(state, *entry.binary);
  // Reaching this point means the entry is a type. The caller must have checked Found(), because
  // entry.type is dereferenced below.
  const GameType type(entry.type);
  for (const ScriptTypeEntry &doc : state.GetTypeDocs())
    if (doc._type == type) return GetTypeHtmlHelp(state, doc);
  ScriptTypeEntry own;
  own._type = type;
  own._readableName = entry.type->_readableName;
  own._description = entry.type->_description;
  own._category = entry.type->_category;
  return GetTypeHtmlHelp(state, own);
}

} // namespace

DisplayScriptingHelp::DisplayScriptingHelp(Display *parent, const RString &topic)
    : DisplayScriptingHelp(parent, topic, GlobalGameState()) {}

DisplayScriptingHelp::DisplayScriptingHelp(Display *parent, const RString &topic, const GameState &state)
    : _state(state), _parent(parent) {
  // _html is set in OnCreateCtrl, so the resource has to be loaded before ShowTopic can find a
  // control to fill.
  LoadDisplayResource(ScriptingHelpResource);
  if (parent) {
    _savedParentDrawFlag = parent->GetDrawUnderChild();
    parent->SetDrawUnderChild(true);
    SetEnableSimulation(parent->GetEnableSimulation());
  }
  _current = -1;
  if (ShowTopic(topic)) PushTopic(topic);
}

DisplayScriptingHelp::~DisplayScriptingHelp() {
  if (Display *parent = _parent.GetLink()) parent->SetDrawUnderChild(_savedParentDrawFlag);
}

bool DisplayScriptingHelp::ShowTopic(const RString &topic) {
  const ScriptingHelpEntry entry = FindScriptingHelpEntry(_state, topic);
  if (!entry.Found()) return false;
  CHTML *html = _html.GetLink();
  if (!html) return false;
  // The entry and the control are checked and the page is built before Init, so a failure leaves
  // the old page standing. A missing HTML control also counts as failure.
  const RString page = ScriptingHelpPage(_state, entry);
  html->Init();
  html->LoadFromText(page.Data() ? page.Data() : "", size_t(page.GetLength()));
  return true;
}

void DisplayScriptingHelp::PushTopic(const RString &topic) {
  // With no current topic (-1) the first push lands at 0. With four topics and _current at 1, the
  // new index is 2 and the resize to 3 cuts the last one; the slot at 2 is then overwritten.
  _current = _current + 1 < 0 ? 0 : _current + 1;
  _history.Resize(_current + 1);
  _history[_current] = topic;
  UpdateButtons();
}

RString DisplayScriptingHelp::GetExample() const {
  if (_current < 0 || _current >= _history.Size()) return RString();
  const ScriptingHelpEntry entry = FindScriptingHelpEntry(_state, _history[_current]);
  if (entry.nular) return entry.nular->_example;
  if (entry.function) return entry.function->_example;
  if (entry.binary) return entry.binary->_example;
  return RString();
}

void DisplayScriptingHelp::UpdateButtons() {
  const auto enable = [this](int32_t idc, bool on) {
    if (IControl *button = GetCtrl(idc)) button->EnableCtrl(on);
  };
  enable(ScriptingHelpBackIDC, _current > 0);
  // With an empty history this compares -1 with -1, so forward stays disabled.
  enable(ScriptingHelpForwardIDC, _current < _history.Size() - 1);
  enable(ScriptingHelpCopyIDC, !GetExample().IsEmpty());
}

Control *DisplayScriptingHelp::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == ScriptingHelpHTMLIDC && control) _html = GetHTMLContainer(control);
  return control;
}

// Does no range check of its own; the button cases below make sure that the target lies inside the
// history.
void DisplayScriptingHelp::Step(int to) {
  _current = to;
  ShowTopic(_history[_current]);
  UpdateButtons();
}

void DisplayScriptingHelp::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case ScriptingHelpBackIDC:
    if (_current >= 1) Step(_current - 1);
    return;
  case ScriptingHelpForwardIDC:
    if (_current < _history.Size() - 1) Step(_current + 1);
    return;
  case ScriptingHelpCopyIDC: {
    const RString example = GetExample();
    if (!example.IsEmpty()) (void)CopyToClipboard(example.Data(), example.GetLength());
    return;
  }
  default:
    Display::OnButtonClicked(idc);
  }
}

void DisplayScriptingHelp::OnHTMLLink(int32_t idc, const RString &link) {
  // ShowTopic runs first, so a link that names no entry leaves the history, with its later topics,
  // unchanged.
  if (idc == ScriptingHelpHTMLIDC && ShowTopic(link)) PushTopic(link);
}

/*
 * Turns the text before an edit control's caret into a proposal by scanning two word lists: words
 * the user has typed and, for the set "scripting", command names read from the global evaluator.
 * Typing feeds the first list when a separator ends a word; the second is filled once, at
 * construction. Carets arrive as UTF-16 indices while the text is UTF-8, so each entry point
 * converts to a byte offset first. Sets are created on request and kept in one shared array, so
 * edits naming the same set share its remembered words. Hints and help topics look the word up in
 * the evaluator again.
 */
#include "lib/Ui/autoComplete.hpp"

#include <string>
#include <string_view>

#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/drawText.hpp"

namespace {

// Bytes from 0x80 up are not word characters, so a non-ASCII letter ends a word. The quote counts,
// so a quoted word keeps its quotes.
bool IsCompletionWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '"';
}

// The command names kept: those beginning with a letter, a digit or '_'.
bool IsCompletionCommandName(const RString &name) {
  const unsigned char c = name.Data() ? static_cast<unsigned char>(name.Data()[0]) : 0;
  return c != '"' && c != 0 && IsCompletionWordChar(c);
}

std::string_view CompletionView(const RString &text) {
  return text.Data() ? std::string_view(text.Data(), size_t(text.GetLength())) : std::string_view();
}

bool CompletionEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strnicmp(a.data(), b.data(), int(a.size())) == 0;
}

// The byte offset in the UTF-8 text of the UTF-16 index, at most the
// text's length.
size_t CompletionByteOffset(std::string_view text, int caret) {
  // A caret of 0 or less gives 0. A four-byte character counts as two units and is never split: a
  // caret between its halves lands after it. For "aé" and caret 2 the offsets go 1, then 3.
  size_t at = 0;
  for (int units = 0; at < text.size() && units < caret;) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    units += lead >= 0xF0 ? 2 : 1;
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// The length in UTF-16 units of the UTF-8 text.
int CompletionUtf16Length(std::string_view text) {
  int units = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  return units;
}

// Where the word characters that end at the byte offset begin.
size_t CompletionWordStart(std::string_view text, size_t end) {
  while (end > 0 && IsCompletionWordChar(static_cast<unsigned char>(text[end - 1]))) --end;
  return end;
}

// Goes through std::string because a view into the middle of a text has no terminator of its own.
RString CompletionText(std::string_view text) { return RString(std::string(text).c_str()); }

} // namespace

AutoComplete::AutoComplete(const RString &name) : _name(name) {
  // Other sets start without words and leave both function pointers null, which MakeHint and
  // GetHelpTopic test for.
  if (stricmp(name.Data() ? name.Data() : "", "scripting") != 0) return;
  const GameState &state = GlobalGameState();
  state.GetFunctionNames(_words, IsCompletionCommandName);
  state.GetNularNames(_words, IsCompletionCommandName);
  state.GetOperatorNames(_words, IsCompletionCommandName);
  _describe = DescribeScriptWord;
  _helpTopic = ScriptWordHelpTopic;
}

AutoCompleteProposal AutoComplete::Complete(const RString &text, int caret) {
  AutoCompleteProposal proposal;
  const std::string_view all = CompletionView(text);
  const size_t end = CompletionByteOffset(all, caret);
  const std::string_view prefix = all.substr(0, end).substr(CompletionWordStart(all, end));
  proposal.prefix = CompletionText(prefix);
  if (prefix.empty()) return proposal;

  // Only candidates are measured: the others are told apart by their first
  // letter or by the prefix comparison, which stops at a shorter word's end.
  const char first = AsciiLower(prefix[0]);
  // These views point into the strings of _recent and _words, so neither list may change during
  // the scan.
  std::string_view candidate, common, previous;
  int count = 0;
  // The script words among the candidates, for step 7.
  AutoArray<const RString *, MemAllocLocal<const RString *, 64>> scriptCandidates;
  // Returns whether the word starts with the prefix. Each match narrows the common beginning and
  // becomes the candidate, so the last match wins; count rises when a match differs from the one
  // just before it.
  auto consider = [&](const RString &word) {
    const char *data = word.Data();
    if (!data || AsciiLower(data[0]) != first || strnicmp(data, prefix.data(), int(prefix.size())) != 0) return false;
    const std::string_view w(data);
    if (candidate.data() == nullptr) {
      common = w;
      count = 1;
    } else {
      // All matches already agree on the prefix, so comparing starts behind it. The letter case
      // kept is that of the first match.
      size_t same = prefix.size();
      while (same < common.size() && same < w.size() && AsciiLower(common[same]) == AsciiLower(w[same])) ++same;
      common = common.substr(0, same);
      if (!CompletionEqualNoCase(w, previous)) ++count;
    }
    candidate = previous = w;
    return true;
  };
  // Typed words go first, so a matching script word takes over as candidate; without one, the
  // newest matching typed word stays.
  for (const RString &word : _recent) consider(word);
  for (const RString &word : _words)
    if (consider(word)) scriptCandidates.Add(&word);

  if (candidate.data() == nullptr) return proposal;
  // The shared beginning is offered once it adds three characters, even if it is no whole word:
  // "set" with "setDamage" and "setDammage" gives "setDam".
  if (common.size() >= prefix.size() + 3) {
    proposal.completion = CompletionText(common);
    proposal.flag = true;
    return proposal;
  }
  // A gain of a single character is not worth a proposal: "play" gets none from "plays" but can
  // get "player".
  if (candidate.size() < prefix.size() + 2) return proposal;
  for (const RString *word : scriptCandidates)
    if (CompletionEqualNoCase(CompletionView(*word), candidate)) {
      proposal.completion = *word;
      // A single match gets here only when it adds exactly two characters, since a longer one has
      // already returned above.
      proposal.flag = count < 2;
      return proposal;
    }
  // Reached when only typed words matched; the flag stays false.
  proposal.completion = CompletionText(candidate);
  return proposal;
}

void AutoComplete::AddWord(const RString &word) {
  if (word.IsEmpty()) return;
  // The comparison is exact, so spellings differing in case are both kept. Removing the old entry
  // before adding makes a repeated word the newest.
  for (int i = 0; i < _recent.Size(); ++i)
    if (CompletionView(_recent[i]) == CompletionView(word)) {
      _recent.Delete(i);
      break;
    }
  _recent.Add(word);
}

void AutoComplete::OnTextTyped(const RString &text, int caret) {
  const std::string_view all = CompletionView(text);
  // This also guarantees at least one character before the caret, so the step back below cannot go
  // under zero.
  if (caret <= 0 || caret > CompletionUtf16Length(all)) return;
  size_t separator = CompletionByteOffset(all, caret);
  // The character before the caret: its first byte.
  do --separator;
  while (separator > 0 && (static_cast<unsigned char>(all[separator]) & 0xC0) == 0x80);
  // A word character means the word is still being typed. In "count x;" with the caret at 8, the
  // ';' at offset 7 ends the word "x".
  if (IsCompletionWordChar(static_cast<unsigned char>(all[separator]))) return;
  const std::string_view word = all.substr(0, separator).substr(CompletionWordStart(all, separator));
  // Two separators in a row leave an empty word, and a leading digit marks a number; neither is
  // remembered.
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return;
  AddWord(CompletionText(word));
}

Ref<INode> AutoComplete::MakeHint(const RString &completion) {
  if (_describe) return _describe(completion);
  return Ref<INode>(CreateTextPlainLines(nullptr, completion));
}

RString AutoComplete::GetHelpTopic(const RString &word) { return _helpTopic ? _helpTopic(word) : RString(); }

AutoArray<Ref<AutoComplete>> &GAutoCompletes() {
  static AutoArray<Ref<AutoComplete>> sets;
  return sets;
}

AutoComplete *GetAutoComplete(const char *name) {
  if (!name || !*name) return nullptr;
  AutoArray<Ref<AutoComplete>> &sets = GAutoCompletes();
  // The first empty slot is only noted, because the name may still be found in a later one.
  int free = -1;
  for (int i = 0; i < sets.Size(); ++i) {
    if (!sets[i]) {
      if (free < 0) free = i;
      continue;
    }
    if (stricmp(sets[i]->GetName().Data() ? sets[i]->GetName().Data() : "", name) == 0) return sets[i].GetRef();
  }
  Ref<AutoComplete> made = new AutoComplete(RString(name));
  if (free >= 0) sets[free] = made;
  else sets.Add(made);
  // The array holds a reference, so the plain pointer outlives the local one; callers do not own
  // it.
  return made.GetRef();
}

namespace {

// A form's argument: its name, else the name of its type.
std::string ScriptArgumentText(const RString &name, const GameType &type) {
  if (!name.IsEmpty()) return name.Data();
  const RString typeName = GlobalGameState().GetTypeName(type);
  return typeName.Data() ? typeName.Data() : "";
}

struct ScriptWordForms {
  const NularCommandRow *nular = nullptr;
  const FunctionGroup *function = nullptr;
  const OperatorGroup *binary = nullptr;
};

// The tables are searched by the lower-case name, while callers keep the word's own spelling for
// what they show. A form that is not found stays null.
ScriptWordForms FindScriptWordForms(const RString &word) {
  const std::string lower = AsciiLowerCopy(CompletionView(word));
  const GameState &state = GlobalGameState();
  return {state.FindNular(lower.c_str()), state.FindFunction(lower.c_str()), state.FindOperator(lower.c_str())};
}

} // namespace

Ref<INode> DescribeScriptWord(const RString &word) {
  const ScriptWordForms forms = FindScriptWordForms(word);
  if (!forms.nular && !forms.function && !forms.binary) return Ref<INode>(CreateTextPlainLines(nullptr, word));
  const std::string name(CompletionView(word));
  const std::string highlight = "<t color=\"#ffff00\">", end = "</t>";
  std::string markup;
  // Puts the break between lines, so the first form gets none before it.
  auto addLine = [&markup](const std::string &line) {
    if (!markup.empty()) markup += "<br/>";
    markup += line;
  };
  if (forms.nular) addLine(name);
  if (forms.function)
    for (const UnaryCommandRow &row : forms.function->_overloads)
      addLine(name + " " + highlight +
              ScriptArgumentText(row._operandName, row._operator ? row._operator->_argType : GameType()) + end);
  if (forms.binary)
    for (const BinaryCommandRow &row : forms.binary->_overloads)
      addLine(highlight + ScriptArgumentText(row._leftName, row._operator ? row._operator->_argType1 : GameType()) +
              end + " " + name + " " + highlight +
              ScriptArgumentText(row._rightName, row._operator ? row._operator->_argType2 : GameType()) + end);
  return Ref<INode>(CreateTextStructured(nullptr, RString(markup.c_str())));
}

// A name with several forms gets the topic of the first in the order nular, function, operator. A
// group without overloads is passed over, and the 0 names the first overload.
RString ScriptWordHelpTopic(const RString &word) {
  const ScriptWordForms forms = FindScriptWordForms(word);
  const std::string name(CompletionView(word));
  if (forms.nular) return RString(("nular:" + name).c_str());
  if (forms.function && forms.function->_overloads.Size() > 0) return RString(("function:" + name + ":0").c_str());
  if (forms.binary && forms.binary->_overloads.Size() > 0) return RString(("operator:" + name + ":0").c_str());
  return RString();
}

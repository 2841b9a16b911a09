#pragma once
// The completion of words that an edit control offers: it proposes the
// rest of the word being typed, builds the hint box text for a proposal
// and names the help topic of a word. The sets are shared by name (the
// edit's "autocomplete" key).
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "Es/Types/refCount.hpp"

// A proposal: the completed word, the part of it already typed before the
// caret and whether it is exact (the hint box draws inverted then).
struct AutoCompleteProposal {
  RString completion;
  RString prefix;
  bool flag = false;
};

class IAutoComplete : public RefCount {
public:
  // The proposal for the text (UTF-8) with the caret at the UTF-16 index;
  // an empty completion for none.
  virtual AutoCompleteProposal Complete(const RString &text, int caret) = 0;
  // Remembers a word the user typed, as the newest.
  virtual void AddWord(const RString &word) = 0;
  // The text (UTF-8) and caret after a character was typed.
  virtual void OnTextTyped(const RString &text, int caret) = 0;
  // The hint box content for the completion.
  virtual Ref<INode> MakeHint(const RString &completion) = 0;
  // The scripting help topic of the word; empty for none.
  virtual RString GetHelpTopic(const RString &word) = 0;
};

// A completion set: the words the user typed (oldest first, each once) and,
// for the set "scripting", the names of the script commands, which it can
// also describe and name the help topics of. Words are letters, digits,
// '_' and '"'; they are compared ignoring ASCII case.
class AutoComplete : public IAutoComplete {
public:
  using Describe = Ref<INode> (*)(const RString &word);
  using HelpTopic = RString (*)(const RString &word);

  // The set "scripting" (any case) takes the command names the global
  // evaluator holds now: the functions, then the nular commands, then the
  // operators, each name once per table, leaving out names that do not
  // begin with a letter, a digit or '_'.
  explicit AutoComplete(const RString &name);

  AutoCompleteProposal Complete(const RString &text, int caret) override;
  void AddWord(const RString &word) override;
  void OnTextTyped(const RString &text, int caret) override;
  Ref<INode> MakeHint(const RString &completion) override;
  RString GetHelpTopic(const RString &word) override;

  const RString &GetName() const { return _name; }
  const AutoArray<RString> &GetWords() const { return _words; }
  const AutoArray<RString> &GetRecent() const { return _recent; }
  // The script words (tests and the benchmark set them).
  void SetWords(const AutoArray<RString> &words) { _words = words; }

private:
  RString _name;
  AutoArray<RString> _words;
  AutoArray<RString> _recent;
  Describe _describe = nullptr;
  HelpTopic _helpTopic = nullptr;
};

// Every set made so far; each lives until the program ends, shared by all
// the edit controls that name it.
AutoArray<Ref<AutoComplete>> &GAutoCompletes();
// The set of the name (compared ignoring ASCII case), made on first use;
// null for an empty name.
AutoComplete *GetAutoComplete(const char *name);

// The structured text of the script command's forms ("scripting" sets'
// hint): a line per form, the nular form, the functions' and the
// operators' with their argument names; a plain text of the word when the
// evaluator has no command of the name.
Ref<INode> DescribeScriptWord(const RString &word);
// The scripting help topic of the command: "nular:%s", "function:%s:0" or
// "operator:%s:0"; empty for no command.
RString ScriptWordHelpTopic(const RString &word);

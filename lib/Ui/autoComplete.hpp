#pragma once
// The completion of script words that an edit control offers: it proposes
// the rest of the word being typed, builds the hint box text for a
// proposal and names the help topic of a word. Completion objects are made
// by kind name (the edit's "autocomplete" key); the kinds register their
// makers.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "Es/Types/refCount.hpp"

// A proposal: the completed word, the part of it already typed before the
// caret and the kind's flag (the hint box draws inverted when it is set).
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
  // The text (UTF-8) and caret after a character was typed.
  virtual void OnTextTyped(const RString &text, int caret) = 0;
  // The hint box content for the completion.
  virtual Ref<INode> MakeHint(const RString &completion) = 0;
  // The scripting help topic of the word; empty for none.
  virtual RString GetHelpTopic(const RString &word) = 0;
};

using AutoCompleteMaker = IAutoComplete *(*)();
// Registers the maker of the kind (replacing an earlier one of the name);
// null removes it.
void RegisterAutoCompleteKind(const char *kind, AutoCompleteMaker maker);
// A new completion object of the kind (names compared ignoring ASCII
// case); null for an empty or unknown kind.
Ref<IAutoComplete> CreateAutoComplete(const char *kind);

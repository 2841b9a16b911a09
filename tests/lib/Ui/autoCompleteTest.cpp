// Word completion: the suggestion rules, the words the user typed, the
// shared sets by name and the "scripting" set's words, descriptions and
// help topics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/autoComplete.hpp"

namespace autocompletetest {

AutoArray<RString> Words(std::initializer_list<const char *> words) {
  AutoArray<RString> out;
  for (const char *word : words) out.Add(RString(word));
  return out;
}

std::vector<std::string> Strings(const AutoArray<RString> &words) {
  std::vector<std::string> out;
  // An RString's data can be null, and building a std::string from a null pointer is undefined, so
  // null becomes an empty string.
  for (const RString &word : words) out.push_back(word.Data() ? word.Data() : "");
  return out;
}

TEST(AutoCompleteTest, SuggestionsFollowTheCommonBeginningAndTheCandidates) {
  // From "p" the common beginning "play" adds three characters and is offered as exact. From "pl"
  // it would add only two, so the last candidate, "playSound", is offered as not exact. Completing
  // "plan" to "plank" adds one character and gives nothing. A caret past the end acts as one at
  // the end, and a negative one as one at the start, which leaves an empty prefix.
  struct Case {
    const char *recent;
    const char *text;
    int caret;
    const char *suggestion;
    bool exact;
    const char *prefix;
  } cases[] = {
      {nullptr, "play", 4, "playSound", false, "play"},
      {nullptr, "playS", 5, "playSound", true, "playS"},
      {nullptr, "x = playS", 9, "playSound", true, "playS"},
      {nullptr, "pl", 2, "playSound", false, "pl"},
      {nullptr, "p", 1, "play", true, "p"},
      {"plank", "pla", 3, "playSound", false, "pla"},
      {"plank", "plan", 4, "", false, "plan"},
      {nullptr, "PLAYSOUND", 9, "", false, "PLAYSOUND"},
      {nullptr, "", 0, "", false, ""},
      {nullptr, "play", 40, "playSound", false, "play"},
      {nullptr, "play", -3, "", false, ""},
      {nullptr, "set", 3, "setPos", true, "set"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
    // A new set for each case keeps the recent word of one row out of the next.
    AutoComplete set(RString("notes"));
    set.SetWords(Words({"player", "playSound", "setPos"}));
    if (c.recent) set.AddWord(RString(c.recent));
    const AutoCompleteProposal proposal = set.Complete(RString(c.text), c.caret);
    EXPECT_STREQ(proposal.completion.Data() ? proposal.completion.Data() : "", c.suggestion);
    EXPECT_EQ(proposal.flag, c.exact);
    EXPECT_STREQ(proposal.prefix.Data() ? proposal.prefix.Data() : "", c.prefix);
  }
}

TEST(AutoCompleteTest, TheCaretCountsUtf16UnitsOfTheText) {
  AutoComplete set(RString("notes"));
  set.SetWords(Words({"playSound"}));
  // "é" is one unit, the four-byte character two.
  const RString text("\xC3\xA9 \xF0\x9F\x98\x80 playS");
  // In units the text is 1 + 1 + 2 + 1 + 5 = 10 long, so 10 is its end and 8 falls after "pla". In
  // bytes it is 13 long, and a caret taken as byte 8 would stand before the "p" with an empty
  // prefix.
  EXPECT_STREQ(set.Complete(text, 10).completion.Data(), "playSound");
  EXPECT_STREQ(set.Complete(text, 8).prefix.Data(), "pla");
}

TEST(AutoCompleteTest, TypedWordsAreRememberedOnceNewestLast) {
  AutoComplete set(RString("notes"));
  // A word is remembered when the character just before the caret ends it, so the caret stands
  // after the space and not after the "c".
  set.OnTextTyped(RString("abc "), 4);
  set.OnTextTyped(RString("abc def,"), 8);
  // A word that begins with a digit is not remembered, so "9lives" is missing from the list below.
  set.OnTextTyped(RString("9lives "), 7);
  // Typing "abc" again moves it behind "def" instead of adding a second entry.
  set.OnTextTyped(RString("abc "), 4);
  EXPECT_EQ(Strings(set.GetRecent()), (std::vector<std::string>{"def", "abc"}));
  // Not after a word character, a caret outside the text, or nothing typed.
  for (int caret : {3, 0, 5, -1}) set.OnTextTyped(RString("xyz "), caret);
  // The caret 2 is in UTF-16 units, so it stands after the accented letter, which counts as the
  // end of the word "x".
  set.OnTextTyped(RString("x\xC3\xA9"), 2);
  EXPECT_EQ(Strings(set.GetRecent()), (std::vector<std::string>{"def", "abc", "x"})) << "before a non-ASCII character";
  // A null word is ignored, so the count stays at three.
  set.AddWord(RString());
  EXPECT_EQ(set.GetRecent().Size(), 3);
}

TEST(AutoCompleteTest, ARecentWordIsACandidateBeforeTheScriptWords) {
  AutoComplete set(RString("notes"));
  set.SetWords(Words({"player"}));
  set.OnTextTyped(RString("plank "), 6);
  // Candidates "plank", then "player": the script word is the last one seen.
  const AutoCompleteProposal proposal = set.Complete(RString("pl"), 2);
  // The common beginning "pla" adds just one character to "pl", so a whole candidate is offered
  // instead.
  EXPECT_STREQ(proposal.completion.Data(), "player");
  EXPECT_FALSE(proposal.flag) << "two different candidates";
}

TEST(AutoCompleteTest, SetsAreSharedByNameIgnoringCase) {
  EXPECT_EQ(GetAutoComplete(""), nullptr);
  EXPECT_EQ(GetAutoComplete(nullptr), nullptr);
  // Shared sets outlive the test, so the name is one that no other test here uses. Words typed
  // into it stay there.
  AutoComplete *notes = GetAutoComplete("chatTestNotes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(GetAutoComplete("CHATTESTNOTES"), notes);
  EXPECT_EQ(GetAutoComplete("Scripting"), GetAutoComplete("scripting"));
  EXPECT_NE(GetAutoComplete("scripting"), notes);
  // A set with an ordinary name starts without script words, so the completion of "he" below can
  // come only from what was typed.
  EXPECT_EQ(notes->GetWords().Size(), 0) << "only typed words";
  notes->OnTextTyped(RString("hello "), 6);
  EXPECT_STREQ(notes->Complete(RString("he"), 2).completion.Data(), "hello");
  // Outside the scripting set a hint is just the word itself, and there is no help topic.
  EXPECT_EQ(GetPlainText(notes->MakeHint(RString("hello")), nullptr), RString("hello"));
  EXPECT_EQ(notes->GetHelpTopic(RString("hello")), RString());
}

// ---- the "scripting" set ----

GameValue CompletionTestValue(GameState *) { return GameValue(); }
// The handlers return an empty value because these tests read the commands' names, arguments and
// topics and do not evaluate them.
GameValue CompletionTestUnary(GameState *, const GameValue &) { return GameValue(); }
GameValue CompletionTestBinary(GameState *, const GameValue &, const GameValue &) { return GameValue(); }

// The global evaluator with the core commands and the test's own: the
// nular "complTestNow", the function "complTestHint" of "text", and the
// operator "complTestSetPos" of a named number and an unnamed array.
class ScriptingCompletionTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // The hook is filled only when empty, and before the evaluator is fetched, so that the core
    // commands can be registered with it.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    GameState &state = GlobalGameState();
    // The evaluator is global and keeps its commands, so a repeated run of the suite must not add
    // them twice. The operator is registered last, so finding it means that all three are present.
    if (state.FindOperator("compltestsetpos")) return;
    state.NewNularOp(MakeNularCommandRow(GameScalar, "complTestNow", CompletionTestValue));
    state.NewFunction(MakeUnaryCommandRow(GameNothing, "complTestHint", CompletionTestUnary, GameString, "text"));
    // The right argument has an empty name on purpose: its hint has to fall back to the name of
    // the type.
    state.NewOperator(MakeBinaryCommandRow(GameNothing, "complTestSetPos", 4, CompletionTestBinary, GameScalar,
                                           GameArray, "object", ""));
  }
};

int IndexOf(const std::vector<std::string> &words, const char *word) {
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) return int(i);
  return -1;
}

TEST_F(ScriptingCompletionTest, TheWordsAreTheCommandNamesFunctionsFirst) {
  // The set is built directly and not taken from the shared ones, so its words come from the
  // evaluator as it is now. The capital letter shows that the special name is matched without
  // regard to case.
  AutoComplete set(RString("Scripting"));
  const std::vector<std::string> words = Strings(set.GetWords());
  // The evaluator does know "==", so its absence from the words shows that symbolic operators are
  // left out, not that the core commands are missing.
  ASSERT_NE(GlobalGameState().FindOperator("=="), nullptr);
  EXPECT_EQ(IndexOf(words, "+"), -1);
  EXPECT_EQ(IndexOf(words, "=="), -1);
  const int function = IndexOf(words, "complTestHint");
  const int nular = IndexOf(words, "complTestNow");
  const int binary = IndexOf(words, "complTestSetPos");
  // IndexOf gives -1 for a missing word, which would pass the comparisons below. Once this index
  // is known to be 0 or more, the rising order proves that the other two were found as well.
  ASSERT_GE(function, 0);
  EXPECT_LT(function, nular);
  EXPECT_LT(nular, binary);
  AutoArray<RString> functions;
  GlobalGameState().GetFunctionNames(functions, nullptr);
  // An index below the number of functions places the word inside the leading block of functions.
  EXPECT_LT(function, functions.Size()) << "every function before the nular commands";
  EXPECT_EQ(std::count(words.begin(), words.end(), "complTestSetPos"), 1);
}

TEST_F(ScriptingCompletionTest, CommandsDescribeTheirFormsAndNameTheirTopics) {
  AutoComplete set(RString("scripting"));
  // A topic is the kind, the name and, for operators and functions, the index of the form, here 0
  // for the first. A nular command has no index.
  EXPECT_EQ(set.GetHelpTopic(RString("complTestSetPos")), RString("operator:complTestSetPos:0"));
  EXPECT_EQ(set.GetHelpTopic(RString("COMPLTESTSETPOS")), RString("operator:COMPLTESTSETPOS:0")) << "as passed";
  EXPECT_EQ(set.GetHelpTopic(RString("complTestNow")), RString("nular:complTestNow"));
  EXPECT_EQ(set.GetHelpTopic(RString("complTestHint")), RString("function:complTestHint:0"));
  EXPECT_EQ(set.GetHelpTopic(RString("noSuchCommand")), RString());

  // The type's name is asked of the evaluator, so the expected hint follows whatever it calls an
  // array.
  const RString arrayName = GlobalGameState().GetTypeName(GameArray);
  EXPECT_EQ(std::string(GetPlainText(set.MakeHint(RString("complTestSetPos")), nullptr).Data()),
            std::string("object complTestSetPos ") + arrayName.Data())
      << "the type's name for an unnamed argument";
  EXPECT_EQ(GetPlainText(set.MakeHint(RString("complTestHint")), nullptr), RString("complTestHint text"));
  EXPECT_EQ(GetPlainText(set.MakeHint(RString("complTestNow")), nullptr), RString("complTestNow"));
  // An unknown word still gets a hint, the word itself, while its help topic above is empty.
  EXPECT_EQ(GetPlainText(set.MakeHint(RString("noSuchCommand")), nullptr), RString("noSuchCommand"));
  // The text is copied within the same expression, because the proposal is a temporary and its
  // data may not outlive it. The capital "S" rules out the other two test commands, which leaves
  // one candidate.
  const std::string completed = set.Complete(RString("complTestS"), 10).completion.Data();
  EXPECT_EQ(completed, "complTestSetPos");
}

} // namespace autocompletetest

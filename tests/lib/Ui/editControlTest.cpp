// The edit control: its UTF-16 text model behind the UTF-8 text holder, the
// line layout, the character geometry, keys, typing, the clipboard, the
// completion and its hint box, F1 help, the mouse, scrolling and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "El/Common/clipboard.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Ui/displayScriptingHelp.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace edittest {

// A power of two, so whole multiples of it are exact floats. The usual test width 0.1019375 less a
// margin of 0.008 at both sides is 0.0859375, or 5.5 units: five characters fit on a line and a
// sixth does not.
constexpr float Unit = 1.0f / 64;

// Texts 1/64 wide per UTF-16 unit.
class EditEngine : public uitest::UiEngine {
public:
  // Counts UTF-16 units straight from the UTF-8 bytes: a byte that is no continuation byte counts
  // one, and a lead byte from 0xF0 up counts one more, as its character needs a surrogate pair.
  // "a" followed by U+1F600 is five bytes but 1 + 2 = 3 units, so 3/64 wide. A null text is 0
  // wide.
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    int units = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : ""); *p; ++p) {
      if ((*p & 0xC0) != 0x80) ++units;
      if (*p >= 0xF0) ++units;
    }
    return Unit * float(units);
  }
};

// "hi" before the caret completes to "hint"; the calls are counted.
class CompletionDouble : public IAutoComplete {
public:
  // Looks at the text before the caret alone, and it must be exactly "hi". "hi" with the caret at
  // 2 gets the proposal; "hint" with the caret at 4 gets an empty one, which is how a test sees
  // that nothing is left to complete.
  AutoCompleteProposal Complete(const RString &text, int caret) override {
    ++completes;
    AutoCompleteProposal proposal;
    if (std::string(text.Data() ? text.Data() : "").substr(0, size_t(caret)) == "hi")
      proposal = {RString("hint"), RString("hi"), flag};
    return proposal;
  }
  void AddWord(const RString &) override {}
  // Keeps the text and caret as they are handed over, so a test can tell that the edit reports the
  // state after the character went in.
  void OnTextTyped(const RString &text, int caret) override { typed.push_back({text.Data(), caret}); }
  // Logs each hint that is built; a hint rebuilt on every draw would show up as a second entry.
  Ref<INode> MakeHint(const RString &completion) override {
    hints.push_back(completion.Data());
    return Ref<INode>(CreateTextPlainLines(nullptr, completion));
  }
  // Just "setPos_2" and "hint" have a topic. Any other word gets an empty string, which makes the
  // edit try its hint word next. The questions are logged in the order they are asked.
  RString GetHelpTopic(const RString &word) override {
    topicsAsked.push_back(word.Data());
    return std::string(word.Data()) == "setPos_2" || std::string(word.Data()) == "hint" ? RString("nular:time")
                                                                                        : RString();
  }
  int completes = 0;
  // Handed on in the proposal; the drawing test sees it as the colour of the hint box.
  bool flag = false;
  std::vector<std::pair<std::string, int>> typed;
  std::vector<std::string> hints, topicsAsked;
};

// Records the idcs of released keys.
class EditScreen : public Display {
public:
  void OnEditKeyUp(int32_t idc) override { keyUps.push_back(idc); }
  std::vector<int32_t> keyUps;
};

class EditTest : public uitest::UiTest {
protected:
  // The base fixture must be set up first: its engine is the one saved in _previous, and its view
  // settings are copied to the measuring engine. GEngine is swapped before the edits are made. At
  // 800 by 600 a width of 0.1 is 80 pixels and a height of 0.1 is 60.
  void SetUp() override {
    UiTest::SetUp();
    _previous = GEngine;
    textEngine.width = 800, textEngine.height = 600;
    textEngine.SetViewSettings(engine.GetViewSettings());
    GEngine = &textEngine;
    screen = new EditScreen;
    // Style 0: a single line, placed at the left.
    e1 = new CEdit(screen, 11, 0, 0.1f, 0.1f, 0.1019375f, 0.05f, 0.04f);
    // Style 0x10: several lines. The height 0.12 holds three lines of 0.04.
    e2 = new CEdit(screen, 12, 0x10, 0.1f, 0.1f, 0.1019375f, 0.12f, 0.04f);
  }
  // Runs even when an ASSERT ends a test early, so keys or a mouse button still down in the shared
  // input do not reach the next test. The engine is put back before the base fixture takes itself
  // down.
  void TearDown() override {
    Release();
    GInput().FeedMouseButton(0, false);
    GEngine = _previous;
    UiTest::TearDown();
  }
  // Marks the key as down in the shared input, where the edit looks for modifiers, and remembers
  // it for Release. The key is not sent to the edit itself.
  void Hold(int32_t key) { GInput().FeedKey(key, 1), _held.push_back(key); }
  void Release() {
    for (int32_t key : _held) GInput().FeedKey(key, 0);
    _held.clear();
  }
  // An empty string may hand out a null pointer, which std::string must not be built from.
  static std::string Text(const CEditContainer &edit) { return edit.GetText().Data() ? edit.GetText().Data() : ""; }
  // Copies the starts into a std::vector, which the test macros can compare and print.
  static std::vector<int> Lines(const CEdit &edit) {
    std::vector<int> starts;
    for (int start : edit.GetLineStarts()) starts.push_back(start);
    return starts;
  }
  static std::u16string Clipboard() {
    std::u16string text;
    PasteFromClipboardW(text);
    return text;
  }
  static void SetClipboard(const std::u16string &text) { ASSERT_TRUE(CopyToClipboardW(text.data(), int(text.size()))); }
  // The edge of a left-placed line: x + 0.008.
  static float Edge() { return 0.1f + 0.008f; }

  EditEngine textEngine;
  Ref<EditScreen> screen;
  Ref<CEdit> e1, e2;

private:
  Engine *_previous = nullptr;
  std::vector<int32_t> _held;
};

// ---- the text model ----

TEST_F(EditTest, TextIsCutToTheMaximumAndConvertedBothWays) {
  // The caret is put at 6 first, so that the cut to four characters leaves it past the end and the
  // edit has to pull both caret and anchor back to 4.
  e1->SetText("abcdef");
  e1->SetSelection(6, 6);
  e1->SetMaxLength(4);
  e1->SetText("abcdef");
  EXPECT_EQ(Text(*e1), "abcd");
  EXPECT_EQ(e1->GetCaret(), 4);
  EXPECT_EQ(e1->GetAnchor(), 4);

  e1->SetMaxLength(CEditContainer::DefaultMaxLength);
  // Seven bytes of UTF-8 but five UTF-16 units, as two of the letters take two bytes. The literal
  // is split before "e" because a hex escape would otherwise take that letter in as another digit.
  e1->SetText("Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(Text(*e1), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(e1->GetWideText().GetLength(), 5);

  // 0xC3 opens a two-byte character, but 0x28 is no continuation byte. The broken lead becomes
  // U+FFFD and the 0x28 is kept as "(", not swallowed.
  e1->SetText("\xC3\x28");
  EXPECT_EQ(e1->GetWideText().ToU16(), std::u16string(u"\uFFFD("));
}

TEST_F(EditTest, EditContainerIsOnlyForEdits) {
  controltest::ErrorLines errors;
  // The cast gives the address of the ITextContainer base within the edit, which is the pointer
  // the function has to return.
  EXPECT_EQ(GetEditContainer(e1.GetRef()), static_cast<ITextContainer *>(e1.GetRef()));
  uitest::PlainControl plain(CTStatic, 5);
  EXPECT_EQ(GetEditContainer(&plain), nullptr);
  EXPECT_TRUE(errors.Has("Lib/Ui/uiControls(116) : Unexpected control type"));
}

TEST_F(EditTest, WideStringsShareTheirBlocks) {
  const WideString text(u"abc", 3);
  // Substring takes a start and an end, the end not included: (1, 2) of "abc" is "b". Bounds
  // outside the text are pulled in, so (-5, 99) becomes (0, 3), and a start behind the end gives
  // an empty string.
  EXPECT_TRUE(text.Substring(-5, 99).SharesWith(text)) << "the whole text, clamped";
  EXPECT_EQ(text.Substring(1, 2).ToU16(), u"b");
  EXPECT_TRUE(text.Substring(2, 1).IsEmpty());
  EXPECT_TRUE((WideString() + WideString()).IsEmpty());
  // Adding an empty string copies nothing; the result keeps using the block of the other operand.
  EXPECT_TRUE((text + WideString()).SharesWith(text));
  EXPECT_EQ((text + text).ToU16(), u"abcabc");
  // Even an empty string points to a terminator, so callers may read Data() without a null check.
  EXPECT_EQ(WideString().Data()[0], 0);
}

TEST_F(EditTest, LongTextsGoThroughTheHeapAndABrokenSizeIsReported) {
  std::string longText(3000, 'x');
  // A different last character shows up a conversion that loses or repeats the end of the text.
  longText[2999] = 'y';
  e1->SetText(longText.c_str());
  EXPECT_EQ(Text(*e1), longText);
  e2->SetText(longText.c_str());
  EXPECT_EQ(e2->GetLineStarts().Size(), 600) << "five characters per line";

  CharArrayLocal bytes;
  for (int i = 0; i < 100; ++i) bytes.Add(char('a' + i % 26));
  EXPECT_TRUE(bytes.IsLocal());
  // The capacity comes to 144, which is 96 and its half. The other three characters up to 100 fit
  // in that, so there is no second growth and the array is still local.
  EXPECT_EQ(bytes.Capacity(), 97 + 48 - 1) << "at size 97 the capacity 96 grows by half";
  for (int i = 100; i < 3000; ++i) bytes.Add(char('a' + i % 26));
  EXPECT_FALSE(bytes.IsLocal());
  // Checks the places 0, 997, 1994 and 2991, spread from the first block to the last characters
  // added.
  for (int i = 0; i < 3000; i += 997) EXPECT_EQ(bytes[i], char('a' + i % 26)) << "the contents move along";
  bytes.Clear();
  EXPECT_EQ(bytes.Size(), 0);
  // Clear gives the storage back as well; it does not just set the size to 0.
  EXPECT_EQ(bytes.Capacity(), 0);
  {
    controltest::ErrorLines errors;
    {
      // The inner block ends the array's life before the log is looked at, so a report made on
      // destruction is caught too.
      CharArrayLocal broken;
      broken.ForceSizeForTest(-1);
    }
    EXPECT_TRUE(errors.Has("_size>=0"));
  }
}

// ---- layout and geometry ----

TEST_F(EditTest, LinesBreakAfterSpacesOrAtTheCharacter) {
  // With 5.5 units to fill, "ab cdef" has room for "ab cd" but breaks back after the space, so the
  // next line starts at 3. "abcdefgh" has no space and breaks at 5. Width 0.02 leaves 0.004, less
  // than one character, yet a line takes one, or the layout could never advance. A line feed
  // belongs to the line it ends: in "abcde\nf" it sits at 5 behind a full line and makes no empty
  // line of its own, so the next start is 6.
  struct Case {
    const char *text;
    float width;
    std::vector<int> starts;
  } cases[] = {
      {"ab cdef", 0.1019375f, {0, 3}},
      {"abcdefgh", 0.1019375f, {0, 5}},
      {"", 0.1019375f, {0}},
      {"abc", 0.02f, {0, 1, 2}},
      {"a\nbc", 0.1019375f, {0, 2}},
      {"abcde\nf", 0.1019375f, {0, 6}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Ref<CEdit> edit = new CEdit(nullptr, 1, 0x10, 0.1f, 0.1f, c.width, 0.12f, 0.04f);
    edit->SetText(c.text);
    EXPECT_EQ(Lines(*edit), c.starts);
  }
  e1->SetText("ab cdef");
  EXPECT_TRUE(e1->GetLineStarts().Size() == 0) << "a single-line edit keeps no lines";
  EXPECT_EQ(e1->LineOf(3), -1);
}

TEST_F(EditTest, CharacterGeometry) {
  const WideString abc(u"abc", 3);
  // The result is the gap between characters nearest to x, not the character under it: 0.3 of a
  // unit stays at gap 0, while exactly half goes on to 1. Points outside the text are limited to 0
  // and to the length, 3.
  struct Case {
    float x;
    int at;
  } cases[] = {{Edge() - 0.001f, 0}, {Edge(), 0}, {Edge() + 0.3f * Unit, 0}, {Edge() + 0.5f * Unit, 1},
               {Edge() + 1.7f * Unit, 2}, {Edge() + 10 * Unit, 3}};
  for (const Case &c : cases) EXPECT_EQ(e1->GetCharAt(abc, c.x), c.at) << c.x;
  EXPECT_FLOAT_EQ(e1->GetCharX(abc, 2), 0.1f + 0.008f + 2 * Unit);

  // Style 1 places the text at the right: its end, not its start, keeps 0.008 from the border.
  Ref<CEdit> right = new CEdit(nullptr, 1, 1, 0.1f, 0.1f, 0.1019375f, 0.05f, 0.04f);
  EXPECT_FLOAT_EQ(right->GetCharX(abc, 0), 0.1f + 0.1019375f - 3 * Unit - 0.008f);
  // Style 2 halves the room left over. The margins at the two sides cancel out, so 0.008 does not
  // appear in the sum.
  Ref<CEdit> centre = new CEdit(nullptr, 1, 2, 0.1f, 0.1f, 0.1019375f, 0.05f, 0.04f);
  EXPECT_FLOAT_EQ(centre->GetCharX(abc, 1), 0.1f + (0.1019375f - 3 * Unit) * 0.5f + Unit);
}

// ---- keys ----

TEST_F(EditTest, EditingKeys) {
  // Caret and anchor are given before and after the key; they are equal where nothing is selected.
  // In "one two three" the words start at 0, 4 and 8, so with 29 held the key 203 goes from 6 to 4
  // and then from 4 to 0. With 42 held the anchor stays behind and a selection grows.
  struct Case {
    const char *text;
    int caret, anchor;
    std::vector<int32_t> modifiers;
    int32_t key;
    const char *after;
    int caretAfter, anchorAfter;
    // False leaves the key to others, as with 28 or 200 on a single line. Key 30 is taken although
    // it changes nothing here, because text arrives through OnChar. Key 14 at the start and key
    // 211 at the end are taken as well, with nothing to delete.
    bool handled;
  } cases[] = {
      {"abc", 3, 3, {}, 14, "ab", 2, 2, true},
      {"abc", 0, 0, {}, 14, "abc", 0, 0, true},
      {"abc", 1, 3, {}, 14, "a", 1, 1, true},
      {"abc", 1, 3, {}, 211, "a", 1, 1, true},
      {"abc", 1, 1, {}, 211, "ac", 1, 1, true},
      {"abc", 3, 3, {}, 211, "abc", 3, 3, true},
      {"one two three", 6, 6, {29}, 203, "one two three", 4, 4, true},
      {"one two three", 4, 4, {29}, 203, "one two three", 0, 0, true},
      {"one two three", 0, 0, {29}, 205, "one two three", 4, 4, true},
      {"one two three", 4, 4, {}, 205, "one two three", 5, 5, true},
      {"one two three", 0, 0, {42}, 207, "one two three", 13, 0, true},
      {"one two three", 5, 5, {}, 199, "one two three", 0, 0, true},
      {"abc", 1, 1, {}, 200, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 1, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 28, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 156, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 0x50004, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 0x50007, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 0x50015, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 30, "abc", 1, 1, true},
      {"abc", 1, 1, {}, 15, "abc", 1, 1, false},
      {"abc", 1, 1, {}, 59, "abc", 1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
    e1->SetText(c.text);
    // SetSelection takes the anchor first, while the table lists the caret first.
    e1->SetSelection(c.anchor, c.caret);
    for (int32_t key : c.modifiers) Hold(key);
    EXPECT_EQ(e1->OnKeyDown(c.key), c.handled);
    // The modifiers are let go before the next case, which would otherwise run with them still
    // held.
    Release();
    EXPECT_EQ(Text(*e1), c.after);
    EXPECT_EQ(e1->GetCaret(), c.caretAfter);
    EXPECT_EQ(e1->GetAnchor(), c.anchorAfter);
  }
}

TEST_F(EditTest, HomeAndEndSetWhetherCompletionIsAllowed) {
  e1->SetText("abc");
  // The expected values alternate, so from the second step on a key that left the flag alone would
  // be noticed. Key 14 finds the caret at 0 and deletes nothing, yet it still allows completion.
  e1->OnKeyDown(207);
  EXPECT_TRUE(e1->IsCompletionAllowed());
  e1->OnKeyDown(199);
  EXPECT_FALSE(e1->IsCompletionAllowed());
  e1->OnKeyDown(14);
  EXPECT_TRUE(e1->IsCompletionAllowed());
  e1->OnKeyDown(205);
  EXPECT_FALSE(e1->IsCompletionAllowed());
}

TEST_F(EditTest, ClipboardKeys) {
  e1->SetText("abc");
  e1->SetSelection(1, 3);
  // A marker in the clipboard: it has to survive a deletion that does not cut.
  SetClipboard(u"before");
  e1->OnKeyDown(211);
  EXPECT_EQ(Clipboard(), u"before") << "a plain Delete does not copy";

  e1->SetText("abc");
  e1->SetSelection(1, 3);
  Hold(42);
  EXPECT_TRUE(e1->OnKeyDown(211));
  Release();
  EXPECT_EQ(Text(*e1), "a");
  EXPECT_EQ(Clipboard(), u"bc") << "Shift+Delete cuts";

  e1->SetText("abc");
  // The selection runs backwards, from anchor 3 to caret 0; the cut must put the two in order
  // itself. Key 29 stays held until after the paste below.
  e1->SetSelection(3, 0);
  Hold(29);
  EXPECT_TRUE(e1->OnKeyDown(45));
  EXPECT_EQ(Text(*e1), "");
  EXPECT_EQ(Clipboard(), u"abc");

  e1->SetText("ab");
  e1->SetSelection(1, 1);
  // The tab, the carriage return and the line feed each become one space in a single-line edit, so
  // six units go in. At place 1 they give "ax y  zb", and the caret ends at 1 + 6 = 7.
  SetClipboard(u"x\ty\r\nz");
  EXPECT_TRUE(e1->OnKeyDown(47));
  EXPECT_EQ(Text(*e1), "ax y  zb");
  EXPECT_EQ(e1->GetCaret(), 7);
  Release();

  e1->SetText("ab");
  // The paste goes in whole or not at all: 2 + 3 = 5 is over the limit and is not shortened to
  // fit, while 2 + 2 = 4 reaches the limit exactly and is allowed.
  e1->SetMaxLength(4);
  e1->SetSelection(2, 2);
  SetClipboard(u"xyz");
  Hold(42);
  EXPECT_TRUE(e1->OnKeyDown(210)) << "Shift+Insert pastes";
  Release();
  EXPECT_EQ(Text(*e1), "ab") << "a paste past the maximum length does nothing";
  SetClipboard(u"xy");
  Hold(42);
  e1->OnKeyDown(210);
  Release();
  EXPECT_EQ(Text(*e1), "abxy");
}

TEST_F(EditTest, LongTextsDoNotOverflowTheLengthSums) {
  // The default maximum is the greatest int, so a length check that added anything to it would
  // overflow and could turn down even this one character.
  e1->SetText("abc");
  e1->SetSelection(3, 3);
  SetClipboard(u"d");
  Hold(29);
  e1->OnKeyDown(47);
  Release();
  EXPECT_EQ(Text(*e1), "abcd") << "3 + 1 against the default maximum 2147483647 does not wrap";
}

TEST_F(EditTest, UpAndDownMoveBetweenLines) {
  e2->SetText("abcdefghij");
  ASSERT_EQ(Lines(*e2), (std::vector<int>{0, 5}));
  e2->SetSelection(2, 2);
  EXPECT_TRUE(e2->OnKeyDown(200)) << "the first line: handled, nothing moves";
  EXPECT_EQ(e2->GetCaret(), 2);
  // The caret keeps its horizontal place: two characters into the first line becomes two into the
  // second, 5 + 2 = 7.
  EXPECT_TRUE(e2->OnKeyDown(208));
  EXPECT_EQ(e2->GetCaret(), 7);
  EXPECT_EQ(e2->GetAnchor(), 7);
  Hold(42);
  EXPECT_TRUE(e2->OnKeyDown(200));
  EXPECT_EQ(e2->GetCaret(), 2);
  EXPECT_EQ(e2->GetAnchor(), 7) << "Shift keeps the anchor";
}

TEST_F(EditTest, KeyReleasesTellTheContainerFirst) {
  // What the single-line and the multi-line edit answer for the same key. The keys 200 and 208
  // belong to the edit only where there are lines to move between; 28, 1 and 156 are left to
  // others by both.
  struct Case {
    int32_t key;
    bool single, multi;
  } cases[] = {{28, false, false}, {1, false, false}, {156, false, false}, {200, false, true}, {208, false, true},
               {30, true, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(e1->OnKeyUp(c.key), c.single) << c.key;
    EXPECT_EQ(e2->OnKeyUp(c.key), c.multi) << c.key;
  }
  // Six keys on two edits make twelve calls, so the container hears of a release even when the
  // edit does not take the key.
  ASSERT_EQ(screen->keyUps.size(), 12u);
  EXPECT_EQ(screen->keyUps[0], 11);
  EXPECT_EQ(screen->keyUps[1], 12);
}

// ---- typing ----

TEST_F(EditTest, Typing) {
  Ref<CompletionDouble> complete = new CompletionDouble;
  e1->SetAutoComplete(complete);
  e1->SetText("abc");
  e1->SetMaxLength(3);
  // Replacing two characters by one would leave two, within the limit of 3. The limit is still
  // checked against the text as it stands, so the character is dropped and the selection kept.
  // OnChar returns true all the same.
  e1->SetSelection(0, 2);
  EXPECT_TRUE(e1->OnChar('x', 1, 0));
  EXPECT_EQ(Text(*e1), "abc") << "a full edit replaces no selection";
  EXPECT_EQ(e1->GetAnchor(), 0);

  e1->SetMaxLength(CEditContainer::DefaultMaxLength);
  e1->SetSelection(1, 2);
  EXPECT_TRUE(e1->OnChar('x', 1, 0));
  EXPECT_EQ(Text(*e1), "axc");
  EXPECT_EQ(e1->GetCaret(), 2);
  EXPECT_EQ(e1->GetAnchor(), 2);
  EXPECT_TRUE(e1->IsCompletionAllowed());
  // One entry, so the refused character above was not reported.
  ASSERT_EQ(complete->typed.size(), 1u);
  EXPECT_EQ(complete->typed[0], (std::pair<std::string, int>{"axc", 2}));

  // Typed at 2, the line feed makes "ab\ncd"; it stays at the end of the first line and the second
  // starts at 3.
  e2->SetText("abcd");
  e2->SetSelection(2, 2);
  e2->OnChar('\n', 1, 0);
  EXPECT_EQ(Lines(*e2), (std::vector<int>{0, 3})) << "the line feed ends its line";
}

TEST_F(EditTest, CharactersBeyondSixteenBitsGoInAsSurrogatePairs) {
  e1->SetText("ab");
  e1->SetSelection(1, 1);
  // One character becomes two units, so the caret moves from 1 to 3 and the text grows from two
  // units to four. In UTF-8 the same character takes four bytes.
  e1->OnChar(0x1F600, 1, 0);
  EXPECT_EQ(e1->GetWideText().ToU16(), std::u16string(u"a\U0001F600b"));
  EXPECT_EQ(e1->GetCaret(), 3);
  EXPECT_EQ(Text(*e1), "a\xF0\x9F\x98\x80" "b");

  // Four units are used and one is free. The pair needs two and is refused as a whole, since half
  // a pair would be broken text; a plain letter still fits.
  e1->SetMaxLength(5);
  e1->OnChar(0x1F600, 1, 0);
  EXPECT_EQ(e1->GetWideText().GetLength(), 4) << "one unit left: refused";
  e1->OnChar('c', 1, 0);
  EXPECT_EQ(e1->GetWideText().GetLength(), 5);
}

// ---- completion and help ----

TEST_F(EditTest, TabCompletesTheWord) {
  Ref<CompletionDouble> complete = new CompletionDouble;
  e1->SetText("hi");
  e1->SetSelection(2, 2);
  e1->SetCompletionAllowed(true);
  EXPECT_FALSE(e1->OnKeyDown(15)) << "no completion object";
  e1->SetAutoComplete(complete);
  // "hint" needs four characters. The return value says that a completion was found, not that it
  // went in, so Tab counts as taken although the text is unchanged.
  e1->SetMaxLength(3);
  EXPECT_TRUE(e1->OnKeyDown(15)) << "a completion came back";
  EXPECT_EQ(Text(*e1), "hi") << "but it does not fit";
  e1->SetMaxLength(CEditContainer::DefaultMaxLength);
  EXPECT_TRUE(e1->OnKeyDown(15));
  EXPECT_EQ(Text(*e1), "hint");
  EXPECT_EQ(e1->GetCaret(), 4);
  // The text before the caret is now "hint", for which the proposal is empty, so Tab is left to
  // others again.
  EXPECT_FALSE(e1->OnKeyDown(15)) << "nothing more to complete";
}

TEST_F(EditTest, F1OpensHelpOnTheWordAtTheCaret) {
  Ref<CompletionDouble> complete = new CompletionDouble;
  e1->SetAutoComplete(complete);
  e1->SetText("a setPos_2 b");
  // The caret is inside the word, which runs from 2 to 10. It is widened both ways over letters,
  // digits and the underscore up to the spaces.
  e1->SetSelection(5, 5);
  EXPECT_TRUE(e1->OnKeyDown(59));
  EXPECT_EQ(complete->topicsAsked, std::vector<std::string>{"setPos_2"});
  ASSERT_NE(screen->GetChild(), nullptr);
  EXPECT_NE(dynamic_cast<DisplayScriptingHelp *>(screen->GetChild()), nullptr);
  EXPECT_TRUE(screen->GetDrawUnderChild());
  // Takes the help display away again, so that the next check finds one opened by its own key
  // press.
  screen->SetChild(nullptr);

  // A word without a topic: the hint word's topic is asked for.
  e1->SetText("hi");
  e1->SetSelection(2, 2);
  e1->SetCompletionAllowed(true);
  e1->SetFocus();
  // Drawing is what looks up the completion and sets the hint word, so it has to come before F1.
  // The edit is given the focus and completion is allowed beforehand.
  e1->Draw(&viewport, 1);
  EXPECT_EQ(std::string(e1->GetHintWord().Data()), "hint");
  complete->topicsAsked.clear();
  EXPECT_TRUE(e1->OnKeyDown(59));
  // The word at the caret is asked for first, and the hint word only after it has brought no
  // topic.
  EXPECT_EQ(complete->topicsAsked, (std::vector<std::string>{"hi", "hint"}));
  EXPECT_NE(dynamic_cast<DisplayScriptingHelp *>(screen->GetChild()), nullptr);
  screen->SetChild(nullptr);

  e1->SetAutoComplete(nullptr);
  EXPECT_TRUE(e1->OnKeyDown(59)) << "without completion F1 is an ordinary key";
  EXPECT_EQ(screen->GetChild(), nullptr);
}

// ---- the mouse and scrolling ----

TEST_F(EditTest, ClicksAndDragsPlaceTheCaret) {
  e1->SetText("abcdef");
  e1->OnLButtonDown(Edge() + 2 * Unit, 0.12f);
  EXPECT_EQ(e1->GetCaret(), 2);
  EXPECT_EQ(e1->GetAnchor(), 2);
  Hold(42);
  // With Shift held a click moves the caret alone: the anchor stays at 2 and the selection is 2 to
  // 5.
  e1->OnLButtonDown(Edge() + 5 * Unit, 0.12f);
  Release();
  EXPECT_EQ(e1->GetAnchor(), 2);
  EXPECT_EQ(e1->GetCaret(), 5);
  e1->OnMouseMove(Edge() + 1 * Unit, 0.12f);
  EXPECT_EQ(e1->GetCaret(), 5) << "no button held";
  // The button state is read from the shared input, not from the move event. It stays down here;
  // TearDown lets it go.
  GInput().FeedMouseButton(0, true);
  e1->OnMouseMove(Edge() + 1 * Unit, 0.12f);
  EXPECT_EQ(e1->GetCaret(), 1);
  EXPECT_EQ(e1->GetAnchor(), 2) << "dragging extends the selection";

  e2->SetText("abcdefghij");
  // The height 0.01 below the top of the second line picks the line, and the two units across are
  // counted from its start: 5 + 2 = 7.
  e2->OnLButtonDown(Edge() + 2 * Unit, 0.1f + 0.04f + 0.01f);
  EXPECT_EQ(e2->GetCaret(), 7) << "the second line starts at 5";
  // Comparisons with NaN are false and its conversion to int is undefined, so limiting by
  // comparisons alone could let a wild index through. The result just has to lie within 0 to 10.
  e2->OnLButtonDown(std::nanf(""), std::nanf(""));
  EXPECT_GE(e2->GetCaret(), 0);
  EXPECT_LE(e2->GetCaret(), 10) << "a point that is no number lands within the text";
}

TEST_F(EditTest, SingleLineScrolling) {
  e1->SetText("abcdefgh");
  e1->SetSelection(8, 8);
  // Eight characters with room for five: the text scrolls until the caret at the end is in view, 8
  // - 5 = 3.
  EXPECT_EQ(e1->GetFirstVisible(), 3);
  e1->OnKeyDown(199);
  EXPECT_EQ(e1->GetFirstVisible(), 0);
  e1->OnKeyDown(207);
  EXPECT_EQ(e1->GetFirstVisible(), 3);
  e1->SetText("ab");
  EXPECT_EQ(e1->GetFirstVisible(), 0) << "a text that fits scrolls back";

  Ref<CEdit> right = new CEdit(nullptr, 1, 1, 0.1f, 0.1f, 0.1019375f, 0.05f, 0.04f);
  right->SetText("abcdefgh");
  right->SetSelection(8, 8);
  // A right-placed edit lays scrolled text out from the left edge, beginning with its first
  // visible character, "d". Once it is scrolled back, its end is held at the right border again.
  EXPECT_FLOAT_EQ(right->GetCharX(WideString(u"defgh", 5), 0), Edge()) << "scrolled: laid out from the left";
  right->SetSelection(0, 0);
  EXPECT_FLOAT_EQ(right->GetCharX(WideString(u"ab", 2), 0), 0.1f + 0.1019375f - 2 * Unit - 0.008f);
}

TEST_F(EditTest, MultiLineScrollingKeepsTheCaretsLineShown) {
  e2->SetText("aaaaabbbbbcccccdddddeeeee");
  ASSERT_EQ(e2->GetLineStarts().Size(), 5);
  e2->SetSelection(25, 25);
  // The first visible place is a character index even with several lines: of the starts 0, 5, 10,
  // 15 and 20, the third is the first shown.
  EXPECT_EQ(e2->GetFirstVisible(), 10) << "three lines fit; the last three are shown";
  e2->SetSelection(0, 0);
  EXPECT_EQ(e2->GetFirstVisible(), 0);
}

// ---- drawing ----

class EditDrawTest : public EditTest {
protected:
  // Returns a copy, so calls kept by a test stay as they were when the edit is drawn again.
  std::vector<uitest::RecordingViewport::Call> Draw(CEdit &edit) {
    viewport.calls.clear();
    edit.Draw(&viewport, 1);
    return viewport.calls;
  }
  static int Count(const std::vector<uitest::RecordingViewport::Call> &calls, uitest::RecordingViewport::Kind kind) {
    int n = 0;
    for (const auto &call : calls) n += call.kind == kind;
    return n;
  }
};

TEST_F(EditDrawTest, FrameSelectionAndText) {
  Ref<CEdit> edit = new CEdit(nullptr, 1, 0, 0.1f, 0.1f, 0.2f, 0.05f, 0.04f);
  edit->SetText("abcd");
  edit->SetSelection(1, 3);
  const auto calls = Draw(*edit);
  // The frame: X 80, Y 60, Wp 160, Hp 30.
  ASSERT_GE(calls.size(), 6u);
  // In each row the start x and y, then the end x and y, for the left, top, bottom and right side.
  // The last pixel is one less than the sum: 80 + 160 - 1 = 239 and 60 + 30 - 1 = 89.
  const float lines[4][4] = {{80, 89, 80, 60}, {80, 60, 239, 60}, {80, 89, 240, 89}, {239, 89, 239, 60}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].kind, uitest::RecordingViewport::Line);
    EXPECT_FLOAT_EQ(calls[i].from.x, lines[i][0]);
    EXPECT_FLOAT_EQ(calls[i].from.y, lines[i][1]);
    EXPECT_FLOAT_EQ(calls[i].to.x, lines[i][2]);
    EXPECT_FLOAT_EQ(calls[i].to.y, lines[i][3]);
  }
  // The selection comes before the text in the calls, so the letters are drawn over it. Its
  // rectangle is in pixels, hence the factors 800 and 600, while the text position below stays in
  // screen fractions.
  const auto &selection = calls[4];
  EXPECT_EQ(selection.kind, uitest::RecordingViewport::Picture);
  EXPECT_FLOAT_EQ(selection.rect.x, (Edge() + Unit) * 800);
  EXPECT_FLOAT_EQ(selection.rect.w, 2 * Unit * 800);
  EXPECT_FLOAT_EQ(selection.rect.h, 0.04f * 600);
  EXPECT_EQ(selection.colors.a, edit->GetSelectionColor().Value());
  EXPECT_EQ(calls[5].kind, uitest::RecordingViewport::Text);
  EXPECT_EQ(calls[5].text, "abcd");
  EXPECT_FLOAT_EQ(calls[5].from.x, Edge());
  // The line is centred in the height: half of the spare 0.01 puts it at 0.105.
  EXPECT_FLOAT_EQ(calls[5].from.y, 0.1f + (0.05f - 0.04f) * 0.5f);

  // Style 0x200 leaves the frame out.
  Ref<CEdit> frameless = new CEdit(nullptr, 1, 0x200, 0.1f, 0.1f, 0.2f, 0.05f, 0.04f);
  EXPECT_EQ(Count(Draw(*frameless), uitest::RecordingViewport::Line), 0);
}

TEST_F(EditDrawTest, TheCaretBlinks) {
  e1->SetText("ab");
  e1->SetSelection(1, 1);
  EXPECT_EQ(Count(Draw(*e1), uitest::RecordingViewport::Line), 4) << "not focused: no caret";
  e1->SetFocus();
  // Times are in milliseconds. The frame is four lines, so a fifth one is the caret.
  struct Step {
    int32_t ms;
    bool drawn;
  } steps[] = {{200, true}, {700, false}, {1100, false}, {1200, true}};
  for (const Step &step : steps) {
    Glob().uiTime = step.ms;
    EXPECT_EQ(Count(Draw(*e1), uitest::RecordingViewport::Line), step.drawn ? 5 : 4) << step.ms;
  }
  const auto calls = Draw(*e1);
  const auto &caret = calls.back();
  // The caret is drawn last. Its place is rounded to a whole pixel and moved one to the left:
  // 0.123625 * 800 = 98.9 gives 99 - 1 = 98.
  EXPECT_FLOAT_EQ(caret.from.x, std::round((Edge() + Unit) * 800) - 1);
  Glob().uiTime = 3000;
  // The key changes no text, but it starts the blinking afresh.
  e1->OnKeyDown(30);
  EXPECT_EQ(Count(Draw(*e1), uitest::RecordingViewport::Line), 5) << "shown at once after a key";

  Ref<CEdit> forced = new CEdit(nullptr, 1, 0, 0.1f, 0.1f, 0.1f, 0.05f, 0.04f);
  Config("class E { idc = 3; type = 2; x = 0.1; y = 0.1; w = 0.1; h = 0.05; sizeEx = 0.04; text = \"ab\"; "
         "forceDrawCaret = 1; colorText[] = {1, 0, 0, 1}; };\n");
  // Made from a config class: its text, colour and forceDrawCaret come from there. The red {1, 0,
  // 0, 1} is packed with alpha on top, as 0xFFFF0000.
  forced = new CEdit(nullptr, 3, *(Pars() >> "E"));
  EXPECT_EQ(Text(*forced), "ab");
  EXPECT_TRUE(forced->GetForceDrawCaret());
  EXPECT_EQ(forced->GetTextColor().Value(), 0xFFFF0000u);
  EXPECT_EQ(Count(Draw(*forced), uitest::RecordingViewport::Line), 5) << "drawn without the focus";
}

TEST_F(EditDrawTest, MultiLineDrawsTheLinesThatFit) {
  e2->SetText("aaaaabbbbbcccccddddd");
  // With the caret at the start the text is not scrolled. The fourth line would begin at the lower
  // border and is not drawn.
  e2->SetSelection(0, 0);
  std::vector<std::string> texts;
  for (const auto &call : Draw(*e2))
    if (call.kind == uitest::RecordingViewport::Text) texts.push_back(call.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"aaaaa", "bbbbb", "ccccc"})) << "h 0.12 holds three lines of 0.04";
}

TEST_F(EditDrawTest, TheHintBoxFollowsTheCompletion) {
  Ref<CompletionDouble> complete = new CompletionDouble;
  e1->SetAutoComplete(complete);
  e1->SetText("hi");
  e1->SetSelection(2, 2);
  e1->SetCompletionAllowed(true);
  e1->SetFocus();
  auto calls = Draw(*e1);
  // A second draw with the same completion must use the hint that is already there.
  Draw(*e1);
  EXPECT_EQ(complete->hints, std::vector<std::string>{"hint"}) << "built once while the completion stays";
  int unclippedLines = 0;
  const uitest::RecordingViewport::Call *box = nullptr;
  for (const auto &call : calls) {
    // The box may reach beyond the edit and is drawn without clipping. That sets its four frame
    // lines apart from those of the edit, and its first unclipped picture is the background.
    if (call.kind == uitest::RecordingViewport::Line && call.unclipped) ++unclippedLines;
    if (call.kind == uitest::RecordingViewport::Picture && call.unclipped && !box) box = &call;
  }
  EXPECT_EQ(unclippedLines, 4);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->colors.a, 0x4DF2F2F2u) << "grey without the flag";
  // The caret line runs from 0.105 to 0.145. The first top (above the
  // line) is above the margin and the box fits below: it goes below.
  EXPECT_NEAR(box->rect.y, (0.145f + 0.008f - 0.008f) * 600, 0.01f);

  // At y = 0 the caret line is so close to the top that there is no room for the box above it.
  Ref<CEdit> high = new CEdit(screen, 13, 0, 0.1f, 0.0f, 0.1019375f, 0.05f, 0.04f);
  high->SetAutoComplete(complete);
  high->SetText("hi");
  high->SetSelection(2, 2);
  high->SetCompletionAllowed(true);
  high->SetFocus();
  for (const auto &call : Draw(*high))
    if (call.kind == uitest::RecordingViewport::Picture && call.unclipped) {
      EXPECT_NEAR(call.rect.y, 0, 0.01f) << "a first top above the margin is limited to it";
      break;
    }

  // The word stays "hint" and just the flag changes, so the colour has to follow the proposal of
  // the present draw.
  complete->flag = true;
  calls = Draw(*e1);
  for (const auto &call : calls)
    if (call.kind == uitest::RecordingViewport::Picture && call.unclipped) {
      EXPECT_EQ(call.colors.a, 0x4D000000u) << "black with the flag";
      break;
    }

  // The double has no proposal for "xy". Both the word and the hint object must go, or F1 and the
  // box would still use the old completion.
  e1->SetText("xy");
  Draw(*e1);
  EXPECT_TRUE(e1->GetHintWord().IsEmpty()) << "an empty completion clears the hint";
  EXPECT_EQ(e1->GetHint(), nullptr);
}

} // namespace edittest

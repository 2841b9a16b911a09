// Structured text: the markup, attribute values, building helpers, the
// archive form, and layout, drawing and measuring over a fixed-width engine
// and a viewport that records its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appInit.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;
using namespace texttest;

class StructuredText : public ::testing::Test {
protected:
  // The node and attribute types must be registered before markup can be parsed. Once for the
  // suite is enough, as the tests leave them registered.
  static void SetUpTestSuite() { EnsureTextTypes(); }
  void SetUp() override {
    // With a width factor of 1 a byte is as wide as the text is high: 10 px in the usual 10 px
    // text. The expected positions in the tests rest on this.
    font = new FakeFont("plain", 9, 1.0f);
    scope.engine.fonts["plain"] = font;
    // A 20 x 10 picture keeps its 2 : 1 shape when scaled, so in a 10 px line it is 20 px wide.
    // Registering it under its name lets markup find it.
    picture = new FakeTexture("pic.paa", 20, 10);
    scope.engine.bank.textures["pic.paa"] = picture;
  }
  // Declared first and so destroyed last: the font and the picture are released while the fake
  // engine still exists.
  EngineScope scope;
  Ref<FakeFont> font;
  Ref<FakeTexture> picture;

  // Sets every attribute that processing needs on the root.
  Ref<NodeStructured> Root(const char *markup) {
    // Sections that do not set an attribute take it from the root. Tests change single values by
    // setting them again on the returned node before drawing.
    Ref<NodeStructured> root = CreateTextStructured(nullptr, markup);
    SetTextAttributeFont(root, font);
    SetTextAttribute(root, "color", "#ffffffff");
    SetTextAttribute(root, "size", "1");
    SetTextAttribute(root, "align", "left");
    SetTextAttribute(root, "valign", "top");
    SetTextAttribute(root, "shadow", "false");
    SetTextAttribute(root, "shadowOffset", "0.1");
    SetTextAttribute(root, "shadowColor", "#ff000000");
    SetTextAttribute(root, "underline", "false");
    return root;
  }
  // Draws into an area at the origin, 10 px text.
  RecordingViewport Draw(INode *root, float width, float height = 1000, float alpha = 1) {
    // The returned viewport holds the recorded calls and does not need the tree, so a temporary
    // Root(...) may be passed straight in. The default height of 1000 leaves room for all lines.
    RecordingViewport viewport;
    DrawStructuredTextPixels(viewport, root, Rect2D(0, 0, width, height), 10, alpha, nullptr, false);
    return viewport;
  }
};

// The cast is unchecked: the caller has to know that the node is a TextASCII.
std::string RunText(INode *node) { return static_cast<TextASCII *>(node)->GetText().Data(); }

// ---- markup ----

TEST_F(StructuredText, MarkupBuildsRunsSectionsAndBreaks) {
  Ref<NodeStructured> root = CreateTextStructured(nullptr, "Hello <t color=\"#ff0000\">red</t><br/>world");
  // Text before, between and after the elements becomes runs beside them, so the root has four
  // children: run, section, break, run. The space after Hello belongs to its run.
  ASSERT_EQ(root->NChildren(), 4);
  EXPECT_STREQ(root->GetChild(0)->GetTypeName(), "TextASCII");
  EXPECT_EQ(RunText(root->GetChild(0)), "Hello ");
  auto *section = static_cast<NodeStructured *>(root->GetChild(1));
  ASSERT_STREQ(section->GetTypeName(), "NodeStructured");
  // Six hex digits carry no alpha, so the colour is made opaque with FF in front.
  EXPECT_EQ(static_cast<AttrColor *>(section->Attributes().At(TextAttrColor))->GetValue().Value(), 0xFFFF0000u);
  ASSERT_EQ(section->NChildren(), 1);
  EXPECT_EQ(RunText(section->GetChild(0)), "red");
  EXPECT_STREQ(root->GetChild(2)->GetTypeName(), "TextBreak");
  EXPECT_EQ(RunText(root->GetChild(3)), "world");
}

TEST_F(StructuredText, AttributeValuesFromText) {
  struct Case {
    const char *name, *value;
    uint32_t expected;
    const char *line;  // expected report, or null for none
  } cases[] = {
      {"align", "CENTER", 1, nullptr},
      {"align", "right", 2, nullptr},
      {"align", "middle", 0, "Lib/drawText(98) : Assertion failed 'stricmp(value, \"left\") == 0'"},
      {"valign", "Bottom", 2, nullptr},
      {"valign", "center", 0, "Lib/drawText(137) : Assertion failed 'stricmp(value, \"top\") == 0'"},
      {"color", "#80ff0000", 0x80FF0000u, nullptr},
      {"color", "#123456", 0xFF123456u, nullptr},
      {"color", "#abc", 0xFFFFFFFFu, "Wrong color format size #abc"},
      {"color", "red", 0xFFFFFFFFu, "Wrong color format red"},
      {"color", "#12345g", 0xFFFFFFFFu, "Wrong color format #12345g"},
  };
  for (const Case &c : cases) {
    // A capture for each case, so that a report from one value cannot satisfy or spoil the check
    // of the next.
    DebugCapture capture;
    Ref<NodeStructured> node = new NodeStructured;
    SetTextAttribute(node, c.name, c.value);
    // Attributes are stored by number, and the number comes from looking the name up among the
    // registered types. An attribute is present even if its text was refused, holding the
    // fallback: 0 for the alignments and opaque white for colours.
    IAttribute *a = node->Attributes().At(GTextAttrTypes.Find(c.name));
    ASSERT_NE(a, nullptr) << c.value;
    // Each attribute kind has its own class, so the cast has to follow the name of the case.
    uint32_t got = strcmp(c.name, "align") == 0    ? uint32_t(static_cast<AttrAlign *>(a)->GetValue())
                   : strcmp(c.name, "valign") == 0 ? uint32_t(static_cast<AttrVAlign *>(a)->GetValue())
                                                   : static_cast<AttrColor *>(a)->GetValue().Value();
    EXPECT_EQ(got, c.expected) << c.name << " " << c.value;
    // A value that is understood must leave the log empty, not merely lack a particular message.
    if (c.line) EXPECT_TRUE(capture.Has(c.line)) << c.value << "\n" << capture.Text();
    else EXPECT_EQ(capture.Text(), "") << c.value;
  }
}

TEST_F(StructuredText, ParserRefusalsAndUnknownElements) {
  {
    DebugCapture capture;
    // A picture takes no children. The text inside it is reported and dropped, while the picture
    // stays and the text behind it becomes a run of the root.
    Ref<NodeStructured> root = CreateTextStructured(nullptr, "<img image=\"pic.paa\">inside</img>after");
    EXPECT_TRUE(capture.Has("Cannot add text 'inside'"));
    ASSERT_EQ(root->NChildren(), 2);
    EXPECT_STREQ(root->GetChild(0)->GetTypeName(), "TextImage");
    EXPECT_EQ(static_cast<AttrImage *>(root->GetChild(0)->Attributes().At(TextAttrImage))->GetValue(), picture);
    EXPECT_EQ(picture->usage, 3);
  }
  {
    DebugCapture capture;
    // An unknown element is skipped with all it contains, nested known sections included. The
    // closing tag of the inner section must not end the skipping early, or "c" would not be found
    // as the root's second run.
    Ref<NodeStructured> root = CreateTextStructured(nullptr, "a<b>bold <t>x</t></b>c");
    std::string text = capture.Text();
    EXPECT_NE(text.find("Wrong text element 'b'"), std::string::npos);
    // The first and the last occurrence are at the same place, so the element was reported once,
    // not again for its contents or its end.
    EXPECT_EQ(text.find("Wrong text element 'b'"), text.rfind("Wrong text element 'b'"));
    ASSERT_EQ(root->NChildren(), 2);
    EXPECT_EQ(RunText(root->GetChild(0)), "a");
    EXPECT_EQ(RunText(root->GetChild(1)), "c");
  }
  {
    DebugCapture capture;
    // An unknown attribute is reported and ignored, and its section is kept.
    Ref<NodeStructured> root = CreateTextStructured(nullptr, "<t weight=\"3\">x</t>");
    EXPECT_TRUE(capture.Has("Unknown attribute weight"));
    EXPECT_EQ(root->NChildren(), 1);
  }
}

// Markup from data may nest sections without end: beyond 256 levels the
// deeper sections are skipped (reported once), so the recursive layout and
// release of the tree cannot overflow the stack.
TEST_F(StructuredText, DeepNestingStopsAtItsLimit) {
  const int depth = 100000;
  std::string markup;
  for (int i = 0; i < depth; ++i) markup += "<t>";
  markup += "x";
  for (int i = 0; i < depth; ++i) markup += "</t>";
  markup += "after";
  DebugCapture capture;
  Ref<NodeStructured> root = CreateTextStructured(nullptr, markup.c_str());
  std::string text = capture.Text();
  EXPECT_NE(text.find("Text sections nested more than 256 deep"), std::string::npos);
  EXPECT_EQ(text.find("nested more than"), text.rfind("nested more than"));
  int levels = 0;
  const NodeStructured *node = root;
  // Follows the first child down from the root and counts the sections on the way. It stops at the
  // innermost kept one, whose deeper content was skipped.
  while (node->NChildren() > 0 && std::string(node->GetChild(0)->GetTypeName()) == "NodeStructured") {
    node = static_cast<const NodeStructured *>(node->GetChild(0));
    ++levels;
  }
  EXPECT_EQ(levels, 256);
  // "after" stands directly under the root, so the closing tags of skipped sections were matched
  // with their openings and did not close kept ones too early.
  ASSERT_EQ(root->NChildren(), 2);
  EXPECT_EQ(RunText(root->GetChild(1)), "after");
}

TEST_F(StructuredText, PlainLinesAndEmptyMarkup) {
  // The markup holds a backslash and the letter n, two characters, not a line feed. The break at
  // the very end is still followed by a run, an empty one, so two breaks give five children.
  Ref<NodeStructured> lines = CreateTextPlainLines(nullptr, "a\\nb\\n");
  const char *types[] = {"TextASCII", "TextBreak", "TextASCII", "TextBreak", "TextASCII"};
  ASSERT_EQ(lines->NChildren(), 5);
  for (int i = 0; i < 5; i++) EXPECT_STREQ(lines->GetChild(i)->GetTypeName(), types[i]) << i;
  EXPECT_EQ(RunText(lines->GetChild(0)), "a");
  EXPECT_EQ(RunText(lines->GetChild(2)), "b");
  EXPECT_EQ(RunText(lines->GetChild(4)), "");

  // Empty markup gives a root without children, not a null reference, so a caller can use the
  // result directly.
  Ref<NodeStructured> empty = CreateTextStructured(nullptr, "");
  EXPECT_EQ(empty->NChildren(), 0);
  // A parent that refuses children gives none.
  Ref<TextBreak> leaf = new TextBreak;
  EXPECT_EQ(CreateTextStructured(leaf, "x"), nullptr);
  EXPECT_EQ(CreateTextASCII(leaf, "x"), nullptr);
}

TEST_F(StructuredText, RegistrationOrderAndPriority) {
  const char *nodes[] = {"NodeStructured", "TextASCII", "TextImage", "TextBreak"};
  const char *attributes[] = {"size",  "align",  "valign",       "color",       "font",
                              "image", "shadow", "shadowOffset", "shadowColor", "underline"};
  // The numbers of node and attribute types come from the order of registration, so inserting or
  // moving a name shifts the constants behind it. TextAttrUnderline is 9, the index of the tenth
  // and last name.
  ASSERT_EQ(GTextNodeTypes.Count(), 4);
  for (int i = 0; i < 4; i++) EXPECT_STREQ(GTextNodeTypes.GetName(i).Data(), nodes[i]);
  ASSERT_EQ(GTextAttrTypes.Count(), 10);
  for (int i = 0; i < 10; i++) EXPECT_STREQ(GTextAttrTypes.GetName(i).Data(), attributes[i]);
  EXPECT_EQ(TextAttrUnderline, 9);
  EXPECT_TRUE(GTextAttrTypes.Names().IsClosed());
  bool found = false;
  // The list is circular: the walk starts behind the sentinel and ends on coming back to it. The
  // entry is recognised by its function pointer.
  for (const AppInitLinks *pos = GAppInitFunctions.Sentinel()->next; pos != GAppInitFunctions.Sentinel();
       pos = pos->next) {
    auto *node = static_cast<const AppInitNode *>(pos);
    if (node->function == &RegisterStructuredText) {
      found = true;
      EXPECT_EQ(node->priority, 4);
    }
  }
  EXPECT_TRUE(found);
}

// ---- archive ----

TEST_F(StructuredText, ArchiveRoundTripKeepsEveryAttribute) {
  Ref<NodeStructured> root = Root(
      "one <t align=\"center\" valign=\"bottom\" shadow=\"true\" underline=\"1\" shadowOffset=\"0.25\" "
      "shadowColor=\"#40102030\" font=\"plain\">two<br/><img image=\"pic.paa\" size=\"2\"/></t>three");
  std::string saved;
  {
    ParamArchiveSave ar(1);
    // The serializer takes a reference to an INode holder, as it has to fill that holder when
    // loading, so the root is put into one here.
    Ref<INode> node(root.GetRef());
    ASSERT_EQ(SerializeStructuredText("text", node, ar), LSOK);
    QOStrStream out;
    ASSERT_TRUE(ar.SaveStream(out));
    saved.assign(out.Data(), out.DataSize());
  }
  QIStrStream in(saved.data(), static_cast<uint32_t>(saved.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  Ref<INode> loaded;
  // The first pass creates the nodes. The second runs on an archive made from the first, with the
  // same holder, and completes them, so the comparison has to wait for both.
  ASSERT_EQ(SerializeStructuredText("text", loaded, ar), LSOK);
  ParamArchiveLoad second(ar);
  second.SetPass(2);
  ASSERT_EQ(SerializeStructuredText("text", loaded, second), LSOK);
  ASSERT_TRUE(loaded.NotNull());
  EXPECT_TRUE(loaded->IsEqual(root)) << saved;
  // The alignment is stored under its registered spelling, although the markup wrote it in lower
  // case.
  EXPECT_NE(saved.find("value=\"Center\""), std::string::npos);
  EXPECT_NE(saved.find("name=\"plain\""), std::string::npos);
  // The picture's own node has attributes; the break's has an empty class.
  std::string lines = saved;
  // Carriage returns are removed so that the expected text below matches with either kind of line
  // ending.
  std::erase(lines, '\r');
  EXPECT_NE(lines.find("type=\"TextBreak\";\n\t\t\tclass Attributes\n\t\t\t{\n\t\t\t};"), std::string::npos)
      << saved;
}

// ---- layout and drawing ----

TEST_F(StructuredText, NarrowAreaDrawsNothing) {
  Ref<NodeStructured> root = Root("abc");
  // The line is 2 px narrower than its area. Here 0.4 px are left and nothing is drawn, not even
  // single characters, while 40 px hold the 30 px of "abc".
  EXPECT_TRUE(Draw(root, 2.4f).calls.empty());
  EXPECT_FALSE(Draw(root, 40).calls.empty());
}

TEST_F(StructuredText, LineBreaking) {
  struct Case {
    const char *name;
    const char *markup;
    float width;
    std::vector<std::string> texts;
    // Text starts at x 0.5 and its first line at y -0.5, with 10 px to each further line. In the
    // groups case the line is 100 px: a centred 20 px piece starts at 40 and a right-aligned one
    // at 80, plus the 0.5.
    std::vector<float> xs, ys;
  } cases[] = {
      // "abcd" fills the 40 px line; the space is dropped, "efg" starts the next line.
      {"white space at line end", "abcd efg", 42, {"abcd", "efg"}, {0.5f, 0.5f}, {-0.5f, 9.5f}},
      // "ab" in a green section and "cd" make one word: it moves as a whole.
      {"word across runs", "xx <t color=\"#ff00ff00\">ab</t>cd", 52, {"xx", "ab", "cd"}, {0.5f, 0.5f, 20.5f},
       {-0.5f, 9.5f, 9.5f}},
      // Two-byte characters: a 60 px word in a 50 px line splits after two characters.
      {"utf-8 split", "\xc3\xa9\xc3\xa9\xc3\xa9", 52, {"\xc3\xa9\xc3\xa9", "\xc3\xa9"}, {0.5f, 0.5f}, {-0.5f, 9.5f}},
      {"groups", "<t align=\"left\">ab</t><t align=\"center\">cd</t><t align=\"right\">ef</t>", 102,
       {"ab", "cd", "ef"}, {0.5f, 40.5f, 80.5f}, {-0.5f, -0.5f, -0.5f}},
  };
  for (const Case &c : cases) {
    RecordingViewport v = Draw(Root(c.markup), c.width);
    // Neither shadow nor underline is on, so calls and texts match one to one. Equal lengths are
    // asserted because the loop indexes the calls by the expected texts.
    ASSERT_EQ(v.Texts(), c.texts) << c.name;
    for (size_t i = 0; i < c.texts.size(); i++) {
      EXPECT_FLOAT_EQ(v.calls[i].x, c.xs[i]) << c.name << " " << i;
      EXPECT_FLOAT_EQ(v.calls[i].y, c.ys[i]) << c.name << " " << i;
    }
  }
  // The second case again: "xx ab" would just fill the 50 px line, but with "cd" the word needs 70
  // px, so "ab" moves down too. Its run is the second call and keeps its own green.
  RecordingViewport colours = Draw(Root(cases[1].markup), 52);
  // The alpha byte is scaled as RoundToInt(255 * alpha - 0.5): 254 at full alpha.
  EXPECT_EQ(colours.calls[1].color, 0xFE00FF00u);
}

TEST_F(StructuredText, CharacterWiderThanLineStandsAlone) {
  Ref<FakeFont> wide = new FakeFont("wide", 9, 10.0f);  // 100 px per byte
  Ref<NodeStructured> root = Root("ab");
  SetTextAttributeFont(root, wide);
  // Each character is 100 px wide in a 50 px line. Layout still has to place one per line,
  // otherwise it would make no progress.
  RecordingViewport v = Draw(root, 52);
  EXPECT_EQ(v.Texts(), (std::vector<std::string>{"a", "b"}));

  // Bytes that cannot start a character are reported and taken one by one.
  DebugCapture capture;
  // 0x80 is a continuation byte in UTF-8 and cannot begin a character. Taken singly at 10 px each,
  // five bytes fit the 50 px line and the sixth goes to the next, which makes two texts.
  RecordingViewport bad = Draw(Root("\x80\x80\x80\x80\x80\x80"), 52);
  EXPECT_EQ(bad.Texts().size(), 2u);
  EXPECT_TRUE(capture.Has("Lib/drawText(978) : Assertion failed '(c & 0xc0) == 0xc0'"));
}

TEST_F(StructuredText, HeightsOfLines) {
  Ref<NodeStructured> root = Root("<t size=\"2\">a<br/><br/>b</t>");
  // Two text lines of 20 px and the empty line of the context's 10 px.
  EXPECT_FLOAT_EQ(GetTextHeightPixels(root, Rect2D(0, 0, 100, 100), 10, nullptr), 50);
  // A picture wider than the line ends the (empty) line first: an empty line
  // of the context's size, then the picture's line.
  Ref<NodeStructured> wide = Root("<img image=\"pic.paa\" size=\"3\"/>");
  // At size 3 the picture is 30 px high and 60 px wide. It fits the wide area in one line of 30
  // px; in the 40 px area it is preceded by an empty line of 10, which makes 40.
  EXPECT_FLOAT_EQ(GetTextHeightPixels(wide, Rect2D(0, 0, 100, 100), 10, nullptr), 30);
  EXPECT_FLOAT_EQ(GetTextHeightPixels(wide, Rect2D(0, 0, 40, 100), 10, nullptr), 40);
}

TEST_F(StructuredText, ShadowAndUnderlineComeFirst) {
  Ref<NodeStructured> root = Root("ab");
  SetTextAttribute(root, "shadow", "true");
  SetTextAttribute(root, "underline", "true");
  SetTextAttribute(root, "color", "#ff112233");
  RecordingViewport v = Draw(root, 100, 1000, 0.5f);
  ASSERT_EQ(v.calls.size(), 4u);
  // The whole shadow, text and underline, is drawn before the text itself, so that no shadow
  // covers a letter.
  const char *kinds[] = {"text", "line", "text", "line"};
  for (int i = 0; i < 4; i++) EXPECT_EQ(v.calls[i].kind, kinds[i]) << i;
  // Half alpha turns FF into 255 x 0.5 - 0.5 = 127, or 7F, for the shadow and the text alike.
  EXPECT_EQ(v.calls[0].color, 0x7F000000u);
  // The shadow offset is a part of the text height: 0.1 x 10 px moves it by 1 px to the right and
  // down from the text at 0.5 and -0.5.
  EXPECT_FLOAT_EQ(v.calls[0].x, 1.5f);
  EXPECT_FLOAT_EQ(v.calls[0].y, 0.5f);  // the line's top 0 snaps to -0.5
  EXPECT_FLOAT_EQ(v.calls[1].y, 10.5f);
  EXPECT_FLOAT_EQ(v.calls[1].w, 21.5f);
  EXPECT_EQ(v.calls[2].color, 0x7F112233u);
  EXPECT_FLOAT_EQ(v.calls[2].x, 0.5f);
  EXPECT_FLOAT_EQ(v.calls[2].y, -0.5f);
  // The height is passed relative to a viewport of 1000 px, so 10 px become 0.01.
  EXPECT_FLOAT_EQ(v.calls[2].relHeight, 0.01f);
  EXPECT_FLOAT_EQ(v.calls[3].y, 9.5f);
}

TEST_F(StructuredText, ShadowedPictureHasShadowColourAtEveryCorner) {
  Ref<NodeStructured> root = Root("<img image=\"pic.paa\"/>");
  SetTextAttribute(root, "shadow", "true");
  SetTextAttribute(root, "shadowOffset", "0.2");
  SetTextAttribute(root, "shadowColor", "#80102030");
  RecordingViewport v = Draw(root, 100);
  ASSERT_EQ(v.calls.size(), 2u);
  EXPECT_EQ(v.calls[0].kind, "picture");
  // The offset 0.2 of the 10 px height puts the shadow at 2.0 on both axes.
  EXPECT_FLOAT_EQ(v.calls[0].x, 0.5f + 1.5f);
  EXPECT_FLOAT_EQ(v.calls[0].y, 2.0f);
  EXPECT_FLOAT_EQ(v.calls[0].w, 20.0f);  // 20 x 10 texture at 10 px height
  const Word4 &c = v.calls[0].corners;
  // All four corners are checked, because a picture is drawn with a colour for each. Alpha 80
  // stays as it is: 128 - 0.5 = 127.5 is rounded to the even 128, whereas 255 - 0.5 = 254.5
  // becomes 254, the FE of the picture itself.
  EXPECT_EQ(c.a, 0x80102030u);
  EXPECT_EQ(c.b, 0x80102030u);
  EXPECT_EQ(c.c, 0x80102030u);
  EXPECT_EQ(c.d, 0x80102030u);
  EXPECT_EQ(v.calls[1].corners.d, 0xFEFFFFFFu);
  EXPECT_EQ(scope.engine.bank.requests.back(), "0,0,100");
}

TEST_F(StructuredText, WidthPlainTextAndParameters) {
  // The widest line counts, not the sum: "abc" is 30 px, and the 2 px that a line loses to its
  // area are added, all relative to 1000.
  EXPECT_FLOAT_EQ(GetTextWidth(Root("abc<br/>de"), 0.01f, nullptr), 32.0f / 1000.0f);
  // The break and the picture leave no trace in the plain text, not even a space or a line end.
  EXPECT_STREQ(GetPlainText(Root("ab<br/>cd<img image=\"pic.paa\"/>"), nullptr).Data(), "abcd");

  struct Counting : StructuredTextFormatter {
    int calls = 0;
    // Called with the position just behind the percent sign and expected to move it past what it
    // used. At the end of the text it must stay on the terminator, hence the check before
    // advancing.
    RString Expand(const char *&pos) override {
      calls++;
      char digit[2] = {*pos, 0};
      if (*pos) pos++;
      return RString("<") + RString(digit) + RString(">");
    }
  } formatter;
  // A doubled percent sign is resolved before the formatter is asked, as its call count of 0
  // shows.
  EXPECT_STREQ(FormatTextParameters("A%%B", &formatter).Data(), "A%B");
  EXPECT_EQ(formatter.calls, 0);
  // A percent sign at the very end still calls the formatter, which finds no character and returns
  // "<>".
  EXPECT_STREQ(FormatTextParameters("x%1y%", &formatter).Data(), "x<1>y<>");
  // The tree keeps "p%2" as written; the parameter is expanded when the text is read with a
  // formatter.
  EXPECT_STREQ(GetPlainText(Root("p%2"), &formatter).Data(), "p<2>");
}

TEST_F(StructuredText, ReadyCheck) {
  {
    Ref<NodeStructured> root = Root("a");
    SetTextAttributeFont(root, nullptr);
    DebugCapture capture;
    EXPECT_FALSE(IsTextReadyToDraw(root, 0.01f));
    EXPECT_TRUE(capture.Has("Missing font"));
  }
  {
    // Height 20 only; its glyph page is in the bank.
    Ref<FakeTexture> page = new FakeTexture("plain20-00.paa", 256, 256);
    scope.engine.bank.textures["plain20-00.paa"] = page;
    font->AddHeight(20);
    DebugCapture capture;
    // The relative size 0.01 asks for the 10 px font, which does not exist, and 0.02 for the 20 px
    // one, which does. A missing size is reported and counts as not ready.
    EXPECT_FALSE(IsTextReadyToDraw(Root("a"), 0.01f));
    EXPECT_TRUE(capture.Has("Font plain, size 10 not found"));
    EXPECT_TRUE(IsTextReadyToDraw(Root("a"), 0.02f));
    page->level = 1;  // the page's top level is not loaded yet
    EXPECT_FALSE(IsTextReadyToDraw(Root("a"), 0.02f));
    font->ReleaseSizes();
  }
  Ref<NodeStructured> pictureText = Root("<img image=\"pic.paa\"/>");
  EXPECT_TRUE(IsTextReadyToDraw(pictureText, 0.01f));
  EXPECT_EQ(scope.engine.bank.requests.back(), "1,0,100");
  picture->level = 1;
  EXPECT_FALSE(IsTextReadyToDraw(pictureText, 0.01f));
  // The level is put back to 0 so that the next refusal can come from the ready flag alone: a
  // picture has to pass both tests.
  picture->level = 0;
  picture->SetReady(false);
  EXPECT_FALSE(IsTextReadyToDraw(pictureText, 0.01f));
}

TEST_F(StructuredText, UnknownContextTypeIsReportedAndSkipped) {
  struct Other : ProcessTextContext {
    // A number that the nodes do not recognise as one of their processing contexts.
    int GetType() const override { return 7; }
  } other;
  Ref<NodeStructured> root = Root("a<br/>b");
  DebugCapture capture;
  AttributeContext context(GTextDefaultAttributes);
  // False means that the walk was not stopped. Both runs and the break report the context and are
  // passed over.
  EXPECT_FALSE(root->Walk(context, &other));
  std::string text = capture.Text();
  size_t first = text.find("Lib/drawText(1097) : Unknown context type");
  ASSERT_NE(first, std::string::npos);
  // A second report from the same place shows that the walk went on to "b" after refusing "a".
  EXPECT_NE(text.find("Lib/drawText(1097) : Unknown context type", first + 1), std::string::npos);
  EXPECT_TRUE(capture.Has("Lib/drawText(1422) : Unknown context type"));
}

}  // namespace

namespace {

// ---- formatted text ----

// The children of a root: a run's text, "[A1]" or "[A2]" for the argument
// nodes, "<section>" for a parsed piece.
std::vector<std::string> FormattedChildren(const char *format, std::vector<INode *> arguments, bool structured,
                                           Ref<NodeStructured> *kept = nullptr) {
  Ref<NodeStructured> root = CreateTextFormatted(format, arguments.data(), int(arguments.size()), structured);
  // The tree is released when this function returns. A caller that wants to look into it gets its
  // own reference here.
  if (kept) *kept = root;
  std::vector<std::string> out;
  for (int i = 0; i < root->NChildren(); ++i) {
    INode *child = root->GetChild(i);
    std::string name = child->GetTypeName();
    // Arguments are recognised by address, because they are TextASCII nodes like the literal runs.
    // By type alone, a1 would be listed as its text "x".
    for (size_t a = 0; a < arguments.size(); ++a)
      if (child == arguments[a]) name = "[A" + std::to_string(a + 1) + "]";
    if (name == "TextASCII") name = RunText(child);
    if (name == "NodeStructured") name = "<section>";
    out.push_back(name);
  }
  return out;
}

TEST(FormattedText, PlaceholdersNameArgumentsAndLiteralPiecesBecomeRuns) {
  // This test does not use the fixture, so it has to register the types itself and can run alone
  // or first.
  EnsureTextTypes();
  // The cases hold bare pointers, so these references keep both nodes alive for the whole table.
  Ref<TextASCII> a1 = CreateTextASCII(nullptr, "x"), a2 = CreateTextASCII(nullptr, "y");
  using Children = std::vector<std::string>;
  struct Case {
    const char *format;
    std::vector<INode *> arguments;
    Children children;
  };
  // A long piece has to arrive whole, not cut to some buffer length. It is a named string because
  // the table keeps a pointer to its characters.
  const std::string longLiteral(5000, 'w');
  // An argument is preceded by a run even if that is empty, so "%1%2" gives four children, while
  // no empty run follows the last one. Numbers without an argument, 0, 5 or ones too large for an
  // int32 such as 2147483648, vanish with their digits. Before a letter the percent sign alone is
  // dropped. A null argument leaves just its empty run.
  const Case cases[] = {
      {"a%%b", {}, {"a%b"}},
      {"%0z", {a1}, {"z"}},
      {"%5z", {a1}, {"z"}},
      {"%qz", {}, {"qz"}},
      {"%1%2", {a1, a2}, {"", "[A1]", "", "[A2]"}},
      {"p%1q", {a1}, {"p", "[A1]", "q"}},
      {"%1", {nullptr}, {""}},
      {"%99999999999999999999z", {a1}, {"z"}},
      {"%2147483648z", {a1}, {"z"}},
      {"tail%", {}, {"tail"}},
      {"", {}, {}},
      {longLiteral.c_str(), {}, {longLiteral}},
  };
  for (const Case &c : cases) EXPECT_EQ(FormattedChildren(c.format, c.arguments, false), c.children) << c.format;

  // Structured: each literal piece is parsed as markup into a section.
  Ref<NodeStructured> root;
  // The root is kept here to look inside the first section. In structured mode nothing follows the
  // argument either.
  EXPECT_EQ(FormattedChildren("<t>b</t>%1", {a1}, true, &root), (Children{"<section>", "[A1]"}));
  const auto *section = static_cast<const NodeStructured *>(root->GetChild(0));
  // The piece gets a section of its own and its markup is parsed inside that, so the written
  // section is found one level further down.
  ASSERT_EQ(section->NChildren(), 1);
  EXPECT_STREQ(section->GetChild(0)->GetTypeName(), "NodeStructured");
}

} // namespace

/*
 * Checks the static controls by building them from config text, drawing them on a recording
 * viewport and comparing the recorded calls in their order. Make parses a class S and returns a
 * CStatic without a parent; Lines and Texts then pick the recorded calls of one kind. Rectangles
 * and text positions are fractions of the screen, while recorded lines and fills are in pixels of
 * 800 by 600, so the usual 0.1, 0.1, 0.25, 0.1 becomes 80, 60, 200, 60. The recording grows with
 * each Draw until viewport.calls is cleared, so a count covers everything drawn since the last
 * clear. Keys, clipboard, preloaded textures and GWorld are global and outlive a control.
 */
#include "lib/Ui/staticControls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Common/clipboard.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// The five colours differ only in red, in steps of 0.2, and the four alphas are all different, so
// a recorded colour tells which entry and which class it was taken from.
const char *const GStaticWrapper = R"(
class CfgWrapperUI {
  class Colors {
    color1[] = {0.2, 0, 0, 1};
    color2[] = {0.4, 0, 0, 1};
    color3[] = {0.6, 0, 0, 1};
    color4[] = {0.8, 0, 0, 1};
    color5[] = {1, 0, 0, 1};
  };
  class TitleBar { alpha = 0.5; };
  class Background { alpha = 0.25; };
  class GroupBox { alpha = 0.75; };
  class GroupBox2 { alpha = 0.125; };
};
)";

class StaticTest : public uitest::UiTest {
protected:
  // The key state is global, so it is cleared here before the base fixture goes down; a key still
  // held would change how the next test's OnKeyDown acts.
  void TearDown() override {
    GInput().ClearKeys();
    uitest::UiTest::TearDown();
  }
  // A static of the class body (its keys come first and win) at (0.1, 0.1, 0.25, 0.1), sizeEx 0.03.
  Ref<CStatic> Make(int style, const std::string &body = "", const char *rect = "x = 0.1; y = 0.1; w = 0.25; h = 0.1;") {
    // The defaults for sizeEx, colorText and colorBackground stand after the body, so a body may
    // set its own. The rectangle stands before it, so another rectangle has to come through rect.
    Config(std::string(GStaticWrapper) + "class S { idc = 5; style = " + std::to_string(style) + "; " + rect +
           " " + body + " sizeEx = 0.03; colorText[] = {1, 1, 1, 1}; colorBackground[] = {0, 0, 1, 1}; };");
    return Ref<CStatic>(new CStatic(nullptr, 5, *Pars().FindEntry("S")));
  }
  // Returns copies in drawing order. An index into the result is therefore the order of drawing,
  // and the result stays valid after viewport.calls is cleared.
  std::vector<Call> Lines() const {
    std::vector<Call> out;
    for (const Call &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Line) out.push_back(call);
    return out;
  }
  std::vector<Call> Texts() const {
    std::vector<Call> out;
    for (const Call &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Text) out.push_back(call);
    return out;
  }
  // The packed colour of the wrapper colour index (1..5) at the alpha.
  PackedColor Wrapper(int index, float alpha) const {
    // Rebuilds the red from the index instead of reading the config: index 3 gives 0.6, the red of
    // color3. The alpha is then multiplied in the way a class alpha is expected to act on a drawn
    // colour.
    return PackedColor(Color(0.2f * float(index), 0, 0, 1)).ModAlpha(alpha);
  }
};

TEST_F(StaticTest, ConstructionEnablesOnlyTheMultiLineStyleAndReadsItsBoxAlpha) {
  struct Case {
    int style;
    bool enabled;
    // The config gives every case lineSpacing 2, but only style 0x10 is expected to take it; the
    // others stay at 1. A box alpha of 1 stands for the styles that read none of the wrapper's
    // classes.
    float boxAlpha, lineSpacing;
  } cases[] = {
      {0x00, false, 1, 1},     {0x10, true, 1, 2},     {0x20, false, 0.5f, 1},  {0x50, false, 0.25f, 1},
      {0x60, false, 0.75f, 1}, {0x70, false, 0.125f, 1}, {0xA0, false, 1, 1},
  };
  for (const Case &c : cases) {
    Ref<CStatic> control = Make(c.style, "lineSpacing = 2;");
    EXPECT_EQ(control->IsEnabled(), c.enabled) << c.style;
    EXPECT_FLOAT_EQ(control->GetBoxAlpha(), c.boxAlpha) << c.style;
    EXPECT_FLOAT_EQ(control->GetLineSpacing(), c.lineSpacing) << c.style;
    // GetWrapperColor counts from 0 while the config names and Wrapper count from 1, so index 2 is
    // color3 with red 0.6.
    EXPECT_EQ(control->GetWrapperColor(2).Value(), PackedColor(Color(0.6f, 0, 0, 1)).Value());
  }
}

TEST_F(StaticTest, LineBreakingTable) {
  struct Case {
    const char *w, *text;
    // Byte offsets at which the lines start. A break written as backslash and n takes two bytes of
    // the text, so the second line of the third case starts at 3 + 2 = 5. An empty text has no
    // lines at all, not one empty line.
    std::vector<int> starts;
  } cases[] = {
      {"0.121", "aaaa bbbb cccc", {0, 10}},
      {"0.02", "abc", {0, 1, 2}},
      {"0.5", "one\\ntwo", {0, 5}},
      {"0.5", "", {}},
  };
  for (const Case &c : cases) {
    // A character measures 0.01 and each side has a margin of 0.008. A width of 0.121 leaves
    // 0.105, room for ten characters, so the second line starts at 10. A width of 0.02 leaves
    // 0.004, less than one character, yet each line still takes one, or wrapping would never
    // advance.
    Ref<CStatic> control = Make(0x10, "", (std::string("x = 0; y = 0; h = 0.1; w = ") + c.w + ";").c_str());
    control->SetText(c.text);
    std::vector<int> starts;
    for (int i = 0; i < control->GetLineStarts().Size(); ++i) starts.push_back(control->GetLineStarts()[i]);
    EXPECT_EQ(starts, c.starts) << c.text;
  }
  Ref<CStatic> control = Make(0x10, "", "x = 0; y = 0; w = 0.121; h = 0.1;");
  control->SetText("aaaa bbbb cccc");
  // The space at which the line was broken stays at the end of its line, so the lines joined
  // together give the text again.
  EXPECT_STREQ(control->GetLine(0).Data(), "aaaa bbbb ");
  EXPECT_STREQ(control->GetLine(1).Data(), "cccc");
  // An index past the last line or below zero gives an empty string, so a caller need not check
  // the range first.
  EXPECT_EQ(control->GetLine(7).GetLength(), 0);
  EXPECT_EQ(control->GetLine(-1).GetLength(), 0);
  control = Make(0x10, "", "x = 0; y = 0; w = 0.5; h = 0.1;");
  control->SetText("one\\ntwo");
  // The line text keeps the two characters of the break. Drawing leaves them out, as the scroll
  // test sees with "l1".
  EXPECT_STREQ(control->GetLine(0).Data(), "one\\n");
  // Another style has one line and no line texts.
  control = Make(0x00);
  control->SetText("aaaa bbbb cccc");
  EXPECT_EQ(control->GetLineCount(), 1);
  EXPECT_EQ(control->GetLine(0).GetLength(), 0);
}

TEST_F(StaticTest, MalformedUtf8IsReportedAndWrappingGoesOn) {
  // These strings must match the logged lines exactly, with the source name and number inside
  // them. Changing the wording in the control means changing them here as well.
  const std::string lead = "error: Lib/Ui/uiControls(1027) : Assertion failed '(c & 0xc0) == 0xc0'";
  const std::string tooLong = "error: Lib/Ui/uiControls(1037) : Character too long";
  Ref<CStatic> control = Make(0x10, "", "x = 0; y = 0; w = 0.5; h = 0.1;");
  {
    // Each block makes its own FrameLines, so a count covers only the messages of that one
    // SetText.
    banktest::FrameLines frame;
    // 0x80 is a continuation byte where a character should begin: 0x80 & 0xC0 is 0x80 and not
    // 0xC0, so the assertion is logged. The text still ends up as one line.
    control->SetText("a\x80");
    EXPECT_EQ(frame.Count(lead), 1);
    EXPECT_EQ(control->GetLineCount(), 1);
  }
  {
    banktest::FrameLines frame;
    // C3 A9 is a valid two-byte character. The extra 0x80 behind it is taken along as a
    // continuation byte and not as the start of a new character, so nothing is reported.
    control->SetText("\xC3\xA9\x80");
    EXPECT_TRUE(frame.lines.empty());
  }
  {
    banktest::FrameLines frame;
    // Six continuation bytes follow the lead byte 0xFC, more than one character may have, which is
    // logged twice. They still count as part of that character, so the lead assertion stays
    // silent. The z can follow the last escape directly because it is no hex digit.
    control->SetText("\xFC\x80\x80\x80\x80\x80\x80z");
    EXPECT_EQ(frame.Count(tooLong), 2);
    EXPECT_EQ(frame.Count(lead), 0);
    EXPECT_EQ(control->GetLineCount(), 1);
  }
  {
    // A lead byte at the end stops at the terminating zero.
    banktest::FrameLines frame;
    control->SetText("ab\xE2");
    EXPECT_EQ(control->GetLineCount(), 1);
    EXPECT_STREQ(control->GetLine(0).Data(), "ab\xE2");
  }
}

TEST_F(StaticTest, MultiLineDrawsFromTheScrollPositionDownToTheBottom) {
  // Lines 0.03 high in 0.1: line 1 at y - 0.015, then 0.015, 0.045, 0.075
  // (clipped), and line 5 would start at the bottom.
  Ref<CStatic> control = Make(0x10, "colorBackground[] = {0, 0, 0, 0};", "x = 0; y = 0; w = 0.5; h = 0.1;");
  // Seven lines of 0.03 need 0.21, about twice the height of the box, so there is room to scroll.
  // The space in "l2 x" shows that a line with a blank is drawn as one call.
  control->SetText("l0\\nl1\\nl2 x\\nl3\\nl4\\nl5\\nl6");
  ASSERT_EQ(control->GetLineCount(), 7);
  // Key 208 moves the text one line down and key 200 one line up: three down and two up leave the
  // position at 1.
  for (int i = 0; i < 3; ++i) control->OnKeyDown(208);
  ASSERT_FLOAT_EQ(control->GetScrollPos(), 3);
  control->OnKeyDown(200), control->OnKeyDown(200);
  ASSERT_FLOAT_EQ(control->GetScrollPos(), 1);
  control->Draw(&viewport, 1);
  std::vector<Call> texts = Texts();
  // With the position at 1, l1 is drawn at y 0 and the next lines follow every 0.03. The last one
  // to begin above 0.1 is l4 at 0.09; l5 would begin at 0.12, so four texts are drawn.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "l1");
  EXPECT_EQ(texts[1].text, "l2 x");
  EXPECT_FLOAT_EQ(texts[0].from.y, 0);
  EXPECT_FLOAT_EQ(texts[3].from.y, 0.09f);
  EXPECT_FLOAT_EQ(texts[0].from.x, 0.008f);
  // The background has alpha 0 and the control has no focus, so text is all that is drawn.
  EXPECT_TRUE(Lines().empty());

  // Focused: the outline comes first; with flag 0x200 it does not.
  viewport.calls.clear();
  control->SetFocus();
  control->Draw(&viewport, 1);
  // Four outline lines and at least one text. The size is asserted first because calls[0] of an
  // empty vector would be undefined behaviour.
  ASSERT_GE(viewport.calls.size(), 5u);
  EXPECT_EQ(viewport.calls[0].kind, uitest::RecordingViewport::Line);
  EXPECT_EQ(Lines().size(), 4u);
  Ref<CStatic> plain = Make(0x10 | 0x200, "colorBackground[] = {0, 0, 0, 0};", "x = 0; y = 0; w = 0.5; h = 0.1;");
  plain->SetText("a\\nb");
  plain->SetFocus();
  viewport.calls.clear();
  plain->Draw(&viewport, 1);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(StaticTest, SingleLineShowsTheBackslashN) {
  // The C++ escape puts a backslash and an n into the config. A single-line style does no line
  // breaking, so both characters appear in the drawn text.
  Ref<CStatic> control = Make(0x00, "text = \"one\\ntwo\";");
  control->Draw(&viewport, 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].text, "one\\ntwo");
}

TEST_F(StaticTest, TextPlacementTable) {
  // "Ab" is 0.02 wide; x 0.1, w 0.25, h 0.1, sizeEx 0.03.
  struct Case {
    int style;
    // Expected start of the text. Style 0 adds the margin: 0.1 + 0.008. Style 1 ends one margin
    // before the right edge: 0.35 - 0.02 - 0.008 = 0.322. Style 2 is centred without a margin: 0.1
    // + 0.115 = 0.215. The height is centred for all three: 0.1 + (0.1 - 0.03) / 2 = 0.135.
    float x, y;
  } cases[] = {
      {0, 0.108f, 0.135f},
      {1, 0.1f + 0.25f - 0.02f - 0.008f, 0.135f},
      {2, 0.1f + (0.25f - 0.02f) / 2, 0.135f},
  };
  for (const Case &c : cases) {
    viewport.calls.clear();
    Ref<CStatic> control = Make(c.style, "text = \"Ab\";");
    control->Draw(&viewport, 1);
    ASSERT_EQ(Texts().size(), 1u) << c.style;
    EXPECT_FLOAT_EQ(Texts()[0].from.x, c.x) << c.style;
    EXPECT_FLOAT_EQ(Texts()[0].from.y, c.y) << c.style;
    EXPECT_FLOAT_EQ(Texts()[0].size, 0.03f);
  }
  // The shadow: black at (+0.075 th, +0.1 th) with the alpha, then the text.
  viewport.calls.clear();
  // Flag 0x100 draws the text twice. With a text height of 0.03 the shadow lies 0.00225 to the
  // right and 0.003 below, and it must come first or it would cover the text.
  Ref<CStatic> shadow = Make(0x100, "text = \"Ab\";");
  shadow->Draw(&viewport, 0.5f);
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_FLOAT_EQ(Texts()[0].from.x, 0.108f + 0.075f * 0.03f);
  EXPECT_FLOAT_EQ(Texts()[0].from.y, 0.135f + 0.1f * 0.03f);
  EXPECT_EQ(Texts()[0].c0.Value(), PackedColor(Color(0, 0, 0, 0.5f)).Value());
  EXPECT_EQ(Texts()[1].c0.Value(), PackedColor(0xFFFFFFFFu).ModAlpha(0.5f).Value());
  // Scale 2: the size and the margin double, the position stays.
  viewport.calls.clear();
  Ref<CStatic> scaled = Make(0, "text = \"Ab\";");
  // The box height doubles to 0.2 and the text to 0.06, so the centred y is 0.1 + 0.07 = 0.17. The
  // left margin becomes 0.016, which gives x 0.116.
  scaled->SetScale(2);
  scaled->Draw(&viewport, 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_FLOAT_EQ(Texts()[0].size, 0.06f);
  EXPECT_FLOAT_EQ(Texts()[0].from.x, 0.116f);
  EXPECT_FLOAT_EQ(Texts()[0].from.y, 0.1f + (0.2f - 0.06f) / 2);
}

TEST_F(StaticTest, TitleBarAndGroupBoxFillAndLines) {
  // With a transparent background the first recorded call has to be the bar's own fill.
  Ref<CStatic> bar = Make(0x20, "colorBackground[] = {0, 0, 0, 0};");
  bar->Draw(&viewport, 1);
  ASSERT_FALSE(viewport.calls.empty());
  const Call fill = viewport.calls[0];
  EXPECT_EQ(fill.kind, uitest::RecordingViewport::Picture);
  // The control covers 80 to 280 and 60 to 120 in pixels. The fill is 5 pixels in at the left and
  // right and 1 pixel at the top and bottom: 85 to 275 and 61 to 119.
  EXPECT_FLOAT_EQ(fill.rect.x, 85); EXPECT_FLOAT_EQ(fill.rect.y, 61);
  EXPECT_FLOAT_EQ(fill.rect.w, 190); EXPECT_FLOAT_EQ(fill.rect.h, 58);
  EXPECT_EQ(fill.colors.a, Wrapper(3, 0.5f).Value());
  const std::vector<Call> lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  // Line ends in pixels in drawing order, with the one-based wrapper colour. The first and the
  // last entry are the top and bottom edges; the four between them form an inner box, lit with
  // colour 2 at the top and left and colour 4 at the bottom and right. The order counts because
  // the loop compares by index.
  const struct {
    float x0, y0, x1, y1;
    int color;
  } expected[] = {{85, 60, 275, 60, 4},   {272, 65, 87, 65, 2},   {87, 65, 87, 114, 2},
                  {87, 114, 273, 114, 4}, {272, 114, 272, 65, 4}, {85, 119, 275, 119, 2}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(lines[i].from.x, expected[i].x0) << i;
    EXPECT_FLOAT_EQ(lines[i].from.y, expected[i].y0) << i;
    EXPECT_FLOAT_EQ(lines[i].to.x, expected[i].x1) << i;
    EXPECT_FLOAT_EQ(lines[i].to.y, expected[i].y1) << i;
    EXPECT_EQ(lines[i].c0.Value(), Wrapper(expected[i].color, 0.5f).Value()) << i;
  }

  viewport.calls.clear();
  // The group box reaches 1 pixel inside the control on each side, 81 to 279 by 61 to 119, and
  // takes its alpha of 0.75 from its own class.
  Ref<CStatic> group = Make(0x60);
  group->Draw(&viewport, 1);
  ASSERT_FALSE(viewport.calls.empty());
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.x, 81); EXPECT_FLOAT_EQ(viewport.calls[0].rect.y, 61);
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.w, 198); EXPECT_FLOAT_EQ(viewport.calls[0].rect.h, 58);
  EXPECT_EQ(viewport.calls[0].colors.a, Wrapper(3, 0.75f).Value());
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(StaticTest, RectangleLineAndEmptyBackground) {
  // The four outline lines use the text colour, which Make sets to opaque white, and not a wrapper
  // colour.
  Ref<CStatic> rect = Make(0xA0);
  rect->Draw(&viewport, 1);
  ASSERT_EQ(Lines().size(), 4u);
  for (const Call &line : Lines()) EXPECT_EQ(line.c0.Value(), 0xFFFFFFFFu);
  viewport.calls.clear();
  // The temporary Ref keeps the control alive to the end of this statement, and the recorded calls
  // do not need it afterwards. Style 0xB0 is one diagonal from the top left corner, 80, 60, to the
  // bottom right, 280, 120.
  Make(0xB0)->Draw(&viewport, 1);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_FLOAT_EQ(Lines()[0].from.x, 80); EXPECT_FLOAT_EQ(Lines()[0].from.y, 60);
  EXPECT_FLOAT_EQ(Lines()[0].to.x, 280); EXPECT_FLOAT_EQ(Lines()[0].to.y, 120);
  viewport.calls.clear();
  // A background with alpha 0 records no call at all. This also means the next control can be
  // counted without clearing first.
  Make(0x00, "colorBackground[] = {0, 0, 1, 0};")->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
  Make(0x00)->Draw(&viewport, 1);
  ASSERT_EQ(viewport.calls.size(), 1u);
  EXPECT_EQ(viewport.calls[0].kind, uitest::RecordingViewport::Picture);
}

TEST_F(StaticTest, BackgroundTilesTextureAndDrawsSixFrames) {
  Ref<texttest::FakeTexture> texture = new texttest::FakeTexture("bg", 64, 32);
  RefArray<Texture> &preloaded = PreloadedTextures::Array();
  RefArray<Texture> saved = preloaded;
  preloaded.Clear();
  // Entry 22 is the one the 0x50 style takes as its background; the others are null. The array is
  // filled to its full Count so that an index below Count stays valid.
  for (int i = 0; i < PreloadedTextures::Count; ++i) preloaded.Add(i == 22 ? texture.GetRef() : nullptr);
  Make(0x50)->Draw(&viewport, 1);
  // Put back before the first ASSERT, since a failing ASSERT leaves the test at once and the fake
  // texture would stay in the global array for the tests after it.
  preloaded = saved;
  ASSERT_FALSE(viewport.calls.empty());
  const Call quad = viewport.calls[0];
  EXPECT_EQ(quad.texture, texture.GetRef());
  // The quad is 200 by 60 pixels and the texture 64 by 32, so it repeats 3.125 times across and
  // 1.875 times down instead of being stretched.
  EXPECT_FLOAT_EQ(quad.uv[2], 200.0f / 64); EXPECT_FLOAT_EQ(quad.uv[7], 60.0f / 32);
  const std::vector<Call> lines = Lines();
  ASSERT_EQ(lines.size(), 24u);
  // Wrapper colours of the six nested frames from the outside in. The light edges run from 5 down
  // to 1 and the dark ones from 1 up to 5; both have 3 in the two middle frames.
  const int light[6] = {5, 4, 3, 3, 2, 1}, dark[6] = {1, 2, 3, 3, 4, 5};
  for (int k = 0; k < 6; ++k) {
    // Each frame records four lines, so frame k starts at 4 * k. Its first line has the light
    // colour, its fourth the dark one, and every frame begins one pixel further in.
    EXPECT_EQ(lines[4 * k].c0.Value(), Wrapper(light[k], 0.25f).Value()) << k;
    EXPECT_EQ(lines[4 * k + 3].c0.Value(), Wrapper(dark[k], 0.25f).Value()) << k;
    EXPECT_FLOAT_EQ(lines[4 * k].from.x, 80.0f + float(k));
  }
}

TEST_F(StaticTest, FrameSetsTheTextIntoItsTopEdge) {
  Make(0x40, "text = \"Ab\";")->Draw(&viewport, 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_FLOAT_EQ(Texts()[0].from.x, 0.11f); EXPECT_FLOAT_EQ(Texts()[0].from.y, 0.1f);
  ASSERT_EQ(Lines().size(), 5u);
  // The top edge is lowered by half the text height, 0.015 * 600 = 9 pixels, to y 69, so it meets
  // the text at its middle. The text splits that edge in two, which makes five lines instead of
  // four.
  EXPECT_FLOAT_EQ(Lines()[0].from.y, 60 + 0.03f * 600 / 2);
  viewport.calls.clear();
  // 25 characters of 0.01 are 0.25 wide, the full width of the control. Such a text is left out,
  // and the top edge is drawn in one piece.
  Make(0x40, "text = \"0123456789012345678901234\";")->Draw(&viewport, 1);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(StaticTest, PictureKeepsItsAspectAndDrawsNothingWithoutTexels) {
  Ref<texttest::FakeTexture> wide = new texttest::FakeTexture("pic.paa", 64, 32);
  Ref<texttest::FakeTexture> empty = new texttest::FakeTexture("none.paa", 0, 0);
  engine.textBank.textures["pic.paa"] = wide.GetRef();
  engine.textBank.textures["none.paa"] = empty.GetRef();
  // Flag 0x800 keeps the aspect. The texture is 2 to 1 and the control 200 by 60 pixels, so the
  // height decides: 120 by 60, centred with 40 pixels free on each side, which puts x at 120.
  Ref<CStatic> picture = Make(0x30 | 0x800, "text = \"pic.paa\";");
  // The picture is loaded by its name in the constructor, exactly once and before any Draw.
  EXPECT_EQ(engine.textBank.loads["pic.paa"], 1);
  EXPECT_EQ(picture->GetPicture(), wide.GetRef());
  picture->Draw(&viewport, 1);
  ASSERT_EQ(viewport.calls.size(), 1u);
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.x, 120); EXPECT_FLOAT_EQ(viewport.calls[0].rect.w, 120);
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.y, 60); EXPECT_FLOAT_EQ(viewport.calls[0].rect.h, 60);
  viewport.calls.clear();
  Make(0x30, "text = \"missing.paa\";")->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
  // A texture of 0 by 0 has no aspect to keep. The control must draw nothing rather than work out
  // a ratio from a height of zero.
  Make(0x90 | 0x800, "text = \"none.paa\";")->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
}

TEST_F(StaticTest, SetTextureTakesTheNewPictureAndLetsTheOldOneGo) {
  Ref<texttest::FakeTexture> first = new texttest::FakeTexture("pic.paa", 64, 32);
  Ref<texttest::FakeTexture> second = new texttest::FakeTexture("other.paa", 32, 32);
  engine.textBank.textures["pic.paa"] = first.GetRef();
  Ref<CStatic> picture = Make(0x30, "text = \"pic.paa\";");
  // Taken while the control holds the picture. Only the difference of one is compared afterwards,
  // so it does not matter who else holds a reference.
  const int32_t held = first->RefCounter();
  // The new texture is handed over directly and is not registered in the bank, so a control that
  // looked it up by name would not find it.
  picture->SetTexture(second);
  EXPECT_EQ(picture->GetPicture(), second.GetRef());
  EXPECT_EQ(first->RefCounter(), held - 1);
  EXPECT_STREQ(picture->GetText().Data(), "pic.paa") << "the text stays";
  picture->Draw(&viewport, 1);
  ASSERT_EQ(viewport.calls.size(), 1u);
  EXPECT_EQ(viewport.calls[0].texture, second.GetRef());
  picture->SetTexture(nullptr);
  EXPECT_EQ(picture->GetPicture(), nullptr);
  viewport.calls.clear();
  picture->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
}

TEST_F(StaticTest, KeysCopyAndScroll) {
  // The height of 0.06 shows two lines of 0.03.
  Ref<CStatic> control = Make(0x10, "", "x = 0; y = 0; w = 0.5; h = 0.06;");
  control->SetText("a\\nb\\nc\\nd\\ne");
  ASSERT_EQ(control->GetLineCount(), 5);
  EXPECT_TRUE(control->OnKeyDown(200));
  EXPECT_FLOAT_EQ(control->GetScrollPos(), 0);
  // Five lines with two visible give a last position of 3. The fourth press changes nothing but
  // still counts as handled, as does key 200 at position 0 above.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(control->OnKeyDown(208));
  EXPECT_FLOAT_EQ(control->GetScrollPos(), 3);

  // The clipboard is emptied first, so a text found in it later can only come from the control.
  // Key 46 alone is handled but copies nothing.
  CopyToClipboard("", 0);
  RString pasted;
  EXPECT_TRUE(control->OnKeyDown(46));
  PasteFromClipboard(pasted);
  EXPECT_EQ(pasted.GetLength(), 0);
  for (int key : {46, 210}) {
    CopyToClipboard("", 0);
    // Both copy keys and both held keys get a turn: 46 with 29, 210 with 157. The copied text is
    // the original with its breaks as written, not the wrapped lines.
    GInput().FeedKey(key == 46 ? 29 : 157, 1);
    EXPECT_TRUE(control->OnKeyDown(key));
    GInput().ClearKeys();
    PasteFromClipboard(pasted);
    EXPECT_STREQ(pasted.Data(), "a\\nb\\nc\\nd\\ne");
  }
  for (int key : {46, 210, 200, 208}) EXPECT_TRUE(control->OnKeyUp(key)) << key;
  EXPECT_FALSE(control->OnKeyUp(30));
  EXPECT_FALSE(control->OnKeyDown(30));

  // A new text goes back to the top. Position 3 would lie behind the end of these two lines.
  control->SetText("a\\nb");
  EXPECT_FLOAT_EQ(control->GetScrollPos(), 0);
  // A single line has nothing to scroll, so keys 200 and 208 are reported as not handled, both
  // down and up.
  control->SetText("a");
  EXPECT_FALSE(control->OnKeyDown(200));
  EXPECT_FALSE(control->OnKeyDown(208));
  EXPECT_FALSE(control->OnKeyUp(200));
}

TEST_F(StaticTest, CanShowTextMeasuresWithTheMargins) {
  Ref<CStatic> control = Make(0x00, "text = \"x\";", "x = 0; y = 0; w = 0.1; h = 0.1;");
  // The width of 0.1 less two margins of 0.008 leaves 0.084. Eight characters take 0.08 and fit;
  // nine take 0.09 and do not.
  EXPECT_TRUE(control->CanShowText("12345678"));
  EXPECT_FALSE(control->CanShowText("123456789"));
  // One character and both margins: 0.01 + 0.016 = 0.026.
  EXPECT_FLOAT_EQ(control->GetTextWidth(), 0.026f);
  // The multi-line style accepts the nine characters that were too wide above, since it can wrap
  // them.
  EXPECT_TRUE(Make(0x10, "text = \"x\";", "x = 0; y = 0; w = 0.1; h = 0.1;")->CanShowText("123456789"));
}

TEST_F(StaticTest, Readiness) {
  Ref<texttest::FakeTexture> pic = new texttest::FakeTexture("pic.paa", 8, 8);
  engine.textBank.textures["pic.paa"] = pic.GetRef();
  Ref<CStatic> picture = Make(0x30, "text = \"pic.paa\";");
  EXPECT_TRUE(picture->IsReadyToDraw());
  // Readiness is asked of the texture on each call and not kept from construction, so the answer
  // changes with the texture.
  pic->SetReady(false);
  EXPECT_FALSE(picture->IsReadyToDraw());
  EXPECT_TRUE(Make(0x40)->IsReadyToDraw());

  Ref<texttest::FakeTexture> bg = new texttest::FakeTexture("bg", 8, 8);
  bg->SetReady(false);
  RefArray<Texture> &preloaded = PreloadedTextures::Array();
  RefArray<Texture> saved = preloaded;
  preloaded.Clear();
  for (int i = 0; i < PreloadedTextures::Count; ++i) preloaded.Add(i == 22 ? bg.GetRef() : nullptr);
  // Both answers are stored so that the global array is back in place before anything is judged.
  // Only the background style waits for entry 22; the text style is ready although that texture is
  // not.
  const bool backgroundReady = Make(0x50)->IsReadyToDraw();
  const bool textReady = Make(0x00, "text = \"Ab\";")->IsReadyToDraw();
  preloaded = saved;
  EXPECT_FALSE(backgroundReady);
  EXPECT_TRUE(textReady);
}

TEST_F(StaticTest, ClockSplitsTheDayFraction) {
  // Only the fraction of the day counts: 1.25 gives 6 hours, and -0.25 wraps to 0.75, which is 18
  // hours. Seconds are cut and not rounded, so 7.5 shows 7. NaN and infinity must give zeros,
  // because converting them to int is undefined in C++.
  struct Case {
    float d;
    int h, m, s;
  } cases[] = {
      {0.5f, 12, 0, 0}, {(9 * 3600 + 5 * 60 + 7.5f) / 86400.0f, 9, 5, 7}, {1.25f, 6, 0, 0},
      {-0.25f, 18, 0, 0}, {2.5f, 12, 0, 0}, {std::nanf(""), 0, 0, 0}, {INFINITY, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const CStaticTime::Parts parts = CStaticTime::SplitTime(c.d);
    EXPECT_EQ(parts.hours, c.h) << c.d;
    EXPECT_EQ(parts.minutes, c.m) << c.d;
    EXPECT_EQ(parts.seconds, c.s) << c.d;
  }
}

TEST_F(StaticTest, ClockDrawsHoursColonMinutesAndSmallerSeconds) {
  Config(std::string(GStaticWrapper) + "class S { style = 0; x = 0.1; y = 0.1; w = 0.25; h = 0.1; sizeEx = 0.04; };");
  Ref<CStaticTime> clock = new CStaticTime(nullptr, 5, *Pars().FindEntry("S"));
  // 9:05:07 and a half (the clock counts in years).
  clock->GetClock().SetTime((9 * 3600 + 5 * 60 + 7.5f) / 86400.0f / 365.0f, 0, 2001);
  clock->Draw(&viewport, 1);
  std::vector<Call> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, " 9");
  EXPECT_EQ(texts[1].text, ":");
  EXPECT_EQ(texts[2].text, "05");
  EXPECT_EQ(texts[3].text, "07");
  // The hours take two characters and the colon one, so the minutes start 0.03 further on. They
  // end at 0.05, and the seconds follow after a gap of 0.005, at three quarters of the size and
  // 0.2 of the size lower.
  EXPECT_FLOAT_EQ(texts[0].from.x, 0.108f);
  EXPECT_FLOAT_EQ(texts[2].from.x, 0.108f + 0.03f);
  EXPECT_FLOAT_EQ(texts[3].from.x, 0.108f + 0.05f + 0.005f);
  EXPECT_FLOAT_EQ(texts[3].size, 0.03f);
  EXPECT_FLOAT_EQ(texts[3].from.y, texts[0].from.y + 0.2f * 0.04f);
  // Blinking: no colon at odd seconds, the minutes keep their place.
  viewport.calls.clear();
  // The clock still stands at second 7, which is odd, so the colon is left out while its width
  // stays reserved.
  clock->SetBlinking(true);
  clock->Draw(&viewport, 1);
  texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, "05");
  EXPECT_FLOAT_EQ(texts[1].from.x, 0.108f + 0.03f);
}

TEST_F(StaticTest, ClockRightAlignment) {
  Config(std::string(GStaticWrapper) + "class S { style = 1; x = 0.1; y = 0.1; w = 0.25; h = 0.1; sizeEx = 0.04; };");
  Ref<CStaticTime> clock = new CStaticTime(nullptr, 5, *Pars().FindEntry("S"));
  // The clock takes a fraction of a year, so half a day is 0.5 / 365 and shows 12:00:00.
  clock->GetClock().SetTime(0.5f / 365.0f, 0, 2001);
  clock->Draw(&viewport, 1);
  ASSERT_EQ(Texts().size(), 4u);
  // "% 2d" puts a space before a positive number: " 12" is three wide.
  EXPECT_EQ(Texts()[0].text, " 12");
  // The whole width is 0.03 for the hours, 0.01 for the colon, 0.02 for the minutes, 0.005 for the
  // gap and 0.02 for the seconds, 0.085 in all. It ends one margin before the right edge.
  EXPECT_FLOAT_EQ(Texts()[0].from.x, 0.1f + 0.25f - 0.085f - 0.008f);
}

TEST_F(StaticTest, SkewStaticIsObsoleteAndMovesItsCorners) {
  Config("class S { x = 0.1; y = 0.2; w = 0.1; h = 0.1; class TL { x = 0.1; y = 0.2; alpha = 1; };"
         " class BR { x = 0.2; y = 0.3; alpha = 0.5; }; };");
  Ref<CSkewStatic> skew = new CSkewStatic(nullptr, 3, *Pars().FindEntry("S"));
  banktest::FrameLines frame;
  skew->Draw(&viewport, 1);
  skew->Draw(&viewport, 1);
  // The message is logged for each Draw and not just once, and nothing reaches the viewport.
  EXPECT_EQ(frame.Count("error: Lib/Ui/uiControls(1612) : Obsolete"), 2);
  EXPECT_TRUE(viewport.calls.empty());
  // Move shifts the position and the corners together. Corner 0 comes from TL and corner 3 from
  // BR, whose y goes from 0.3 to 0.2; its alpha of 0.5 is not touched.
  skew->Move(0.05f, -0.1f);
  EXPECT_FLOAT_EQ(skew->GetPosition().x, 0.15f);
  EXPECT_FLOAT_EQ(skew->GetCorner(0).x, 0.15f);
  EXPECT_FLOAT_EQ(skew->GetCorner(3).y, 0.2f);
  EXPECT_FLOAT_EQ(skew->GetCorner(3).alpha, 0.5f);
}

TEST_F(StaticTest, AnimatedTextureShowsTheFrameOfItsPhase) {
  Config("class S { x = 0.1; y = 0.1; w = 0.25; h = 0.1; };");
  Ref<CAnimatedTexture> animation = new CAnimatedTexture(nullptr, 3, *Pars().FindEntry("S"));
  // Without a texture the frame is -1, and Draw has to return before it uses that as an index.
  EXPECT_EQ(animation->GetFrame(), -1);
  animation->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
  Ref<AnimatedTexture> frames = new AnimatedTexture(nullptr);
  // Keeps the fakes so that the drawn texture can be compared with the one added at the same
  // index.
  std::vector<Ref<texttest::FakeTexture>> textures;
  for (int i = 0; i < 8; ++i) {
    textures.push_back(new texttest::FakeTexture(("f" + std::to_string(i)).c_str(), 4, 4));
    frames->Add(textures.back().GetRef());
  }
  animation->SetTexture(frames.GetRef());
  const struct {
    float phase;
    int frame;
  } cases[] = {{0, 0}, {0.5f, 4}, {1, 0}, {0.9f, 7}};
  for (const auto &c : cases) {
    animation->SetPhase(c.phase);
    EXPECT_EQ(animation->GetFrame(), c.frame) << c.phase;
  }
  animation->SetPhase(0.5f);
  animation->Draw(&viewport, 0.5f);
  ASSERT_EQ(viewport.calls.size(), 1u);
  EXPECT_EQ(viewport.calls[0].texture, textures[4].GetRef());
  // The alpha of 0.5 passed to Draw does not reach the colour; the frame is drawn in opaque white.
  EXPECT_EQ(viewport.calls[0].colors.a, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.w, 200);
}

TEST_F(StaticTest, StructuredTextDrawsMarkupInsideItsMargins) {
  Config("class S { x = 0.1; y = 0.1; w = 0.25; h = 0.1; size = 0.03; colorBackground[] = {0, 0, 1, 1};"
         " text = \"Ab<br/>cd\"; };");
  Ref<CStructuredText> control = new CStructuredText(nullptr, 4, *Pars().FindEntry("S"));
  EXPECT_EQ(control->GetType(), CTStructuredText);
  // Data may be null for an empty string, and building a std::string from null is undefined
  // behaviour.
  const std::string plain = control->GetText().Data() ? control->GetText().Data() : "";
  EXPECT_NE(plain.find("Ab"), std::string::npos);
  EXPECT_NE(plain.find("cd"), std::string::npos);
  EXPECT_EQ(plain.find("<br"), std::string::npos);
  EXPECT_TRUE(control->IsReadyToDraw());
  EXPECT_GT(control->GetTextHeight(), 0.0f);
  control->SetScale(2);
  control->Draw(&viewport, 1);
  // The fill covers the scaled rectangle (the text needs a loaded font).
  ASSERT_GE(viewport.calls.size(), 1u);
  EXPECT_EQ(viewport.calls[0].kind, uitest::RecordingViewport::Picture);
  // Scale 2 doubles the width: 0.25 * 2 * 800 = 400 pixels.
  EXPECT_FLOAT_EQ(viewport.calls[0].rect.w, 400);

  // A new text is parsed as markup; an empty text draws only the fill.
  control->SetText("x<br/>y<br/>z");
  EXPECT_GT(control->GetTextHeight(), 0.0f);
  viewport.calls.clear();
  control->SetText("");
  control->Draw(&viewport, 1);
  EXPECT_TRUE(Texts().empty());
}

TEST_F(StaticTest, KeyDescriptionDrawsOnlyOnTheTopScreen) {
  Config("class K { x = 0.1; y = 0.1; w = 0.25; h = 0.1; size = 0.03; colorBackground[] = {0, 0, 1, 1};"
         " key = 57; text = \"Fire\"; };"
         "class P { x = 0.1; y = 0.1; w = 0.25; h = 0.1; size = 0.03; colorBackground[] = {0, 0, 1, 1};"
         " key = 0x50000; };");
  // A screen whose child display and message box the test sets.
  class KeyDescScreen : public ControlsContainer {
  public:
    ControlsContainer *GetChild() const override { return child; }
    const ControlsContainer *GetMsgBoxContainer() const override { return box; }
    ControlsContainer *child = nullptr;
    const ControlsContainer *box = nullptr;
  } screen, other;
  Ref<CXKeyDesc> onScreen = new CXKeyDesc(&screen, 7, *Pars().FindEntry("K"));
  EXPECT_EQ(onScreen->GetType(), CTXKeyDesc);
  EXPECT_EQ(onScreen->GetKey(), 57);
  // Clears the recording first, so the answer covers this one Draw only. The opaque background
  // makes sure that a control that is shown records at least one call.
  const auto drawn = [&](CXKeyDesc &desc) {
    viewport.calls.clear();
    desc.Draw(&viewport, 1);
    return !viewport.calls.empty();
  };
  EXPECT_TRUE(drawn(*onScreen));
  screen.child = &other;
  EXPECT_FALSE(drawn(*onScreen)) << "a child display is open";
  screen.child = nullptr, screen.box = &other;
  EXPECT_FALSE(drawn(*onScreen)) << "a message box is open";
  screen.box = nullptr;

  Ref<Display> display = new Display();
  Ref<CXKeyDesc> key = new CXKeyDesc(display, 8, *Pars().FindEntry("K"));
  World *previousWorld = GWorld;
  {
    // The world lives only in this block. GWorld points to it, so it must be set back before the
    // closing brace destroys the world.
    World world;
    GWorld = &world;
    EXPECT_TRUE(drawn(*key)) << "no user dialog";
    Ref<Display> other = new Display();
    ASSERT_TRUE(world.SetUserDialog(other));
    EXPECT_FALSE(drawn(*key)) << "another display is the user dialog";
    // The old user dialog is taken down before the next one is set, so the key's own display is
    // alone in that place.
    world.DestroyUserDialog();
    ASSERT_TRUE(world.SetUserDialog(display));
    EXPECT_TRUE(drawn(*key)) << "its own display is the user dialog";
    world.DestroyUserDialog();
    GWorld = previousWorld;
  }

  // The screen has neither a child nor a message box again, so only keyLock decides whether this
  // description is drawn.
  Ref<CXKeyDesc> button = new CXKeyDesc(&screen, 9, *Pars().FindEntry("P"));
  GInput().keyLock = true;
  EXPECT_TRUE(drawn(*button));
  GInput().keyLock = false;
  EXPECT_FALSE(drawn(*button)) << "controller buttons only with the key lock";

  key->SetHint(RString("Jump"), true);
  EXPECT_STREQ(key->GetText().Data(), "Jump");
  EXPECT_TRUE(key->IsHintFromControl());
}

} // namespace

// The scroll bar record: geometry, range and position, presses, drag, the
// automatic scroll and both looks.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// The tests turn fractions of an 800 by 600 screen into pixels: x 0.9 is pixel 720, y 0.1 is pixel
// 60, and a width of 0.02 is 16 pixels.
class ScrollBarTest : public uitest::UiTest {
protected:
  // A vertical plain bar at the right of the screen: 16 x 300 pixels.
  void Vertical(ScrollBar &bar, bool textured = false) {
    bar.Init(textured, false, textured ? &*(Pars() >> "Bar") : nullptr);
    bar.SetRect(0.9f, 0.1f, 0.02f, 0.5f);
  }
  // Range 0..100, page 10, steps 1 and 10, at 50.
  void Scrolled(ScrollBar &bar) {
    bar.SetSteps(1, 10);
    bar.SetRangeAndPos(0, 100, 10, 50);
  }
  // Textures of the test class "Bar", by their names in the bank.
  Texture *Named(const char *name) {
    // The subscript creates an empty entry for an unknown name, and the bank's reference then owns
    // the new texture. A later call with the same name returns the same pointer, which the texture
    // comparisons rely on.
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  void TexturedConfig() {
    Config("class Bar { thumb = \"th\"; arrowEmpty = \"ae\"; arrowFull = \"af\"; border = \"bo\"; };");
    for (const char *name : {"th", "ae", "af", "bo"}) Named(name);
  }
  std::vector<Call> Lines(bool unclipped = false) const {
    std::vector<Call> out;
    for (const Call &call : viewport.calls)
      if (call.kind == uitest::RecordingViewport::Line && call.unclipped == unclipped) out.push_back(call);
    return out;
  }
  // The direction counts: the thumb's lower edge is drawn from x 734 to 722 and is found only when
  // asked for that way round.
  static bool HasLine(const std::vector<Call> &lines, float ax, float ay, float bx, float by) {
    for (const Call &l : lines)
      if (l.from.x == ax && l.from.y == ay && l.to.x == bx && l.to.y == by) return true;
    return false;
  }
};

TEST_F(ScrollBarTest, GeometryOfAVerticalPlainBar) {
  ScrollBar bar;
  Vertical(bar);
  bar.SetRange(0, 1000, 10);
  // A plain arrow is 9.6 pixels, 0.016 of the height. Two of them leave 0.5 - 0.032 = 0.468 of
  // track, and a page of 10 in 1000 gives a natural thumb of 0.00468. That is under 3 pixels, so
  // the thumb is raised to 16.
  const ScrollBar::Geometry g = bar.GetGeometry();
  EXPECT_NEAR(g.arrow, 0.016f, 1e-6f);
  EXPECT_NEAR(g.offset, 0.016f, 1e-6f) << "no gap";
  EXPECT_NEAR(g.track, 0.468f, 1e-6f);
  EXPECT_NEAR(g.natural, 0.00468f, 1e-7f);
  EXPECT_NEAR(g.thumb, 0.0266667f, 1e-6f) << "the minimum: square with the bar's thickness";
  EXPECT_NEAR(g.thumb * 600, 16, 1e-3f);

  // A maximum closer to the minimum than one page is moved out to 0 + 5, which leaves 0 as the one
  // possible position.
  bar.SetRange(0, 3, 5);
  EXPECT_EQ(bar.GetMax(), 5);
  EXPECT_EQ(bar.GetPos(), 0);
  bar.SetRange(0, 100, 10);
  bar.SetPos(-1);
  EXPECT_EQ(bar.GetPos(), 0);
  bar.SetPos(95);
  EXPECT_EQ(bar.GetPos(), 90);
  EXPECT_TRUE(bar.IsInside(0.9f, 0.1f)) << "left and top edges in";
  EXPECT_FALSE(bar.IsInside(0.92f, 0.3f));
}

TEST_F(ScrollBarTest, APositionStaysBetweenTheMinimumAndOnePageBelowTheMaximum) {
  ScrollBar bar;
  bar.SetRange(0, 10, 4);
  // The highest position is 10 - 4 = 6, so 8 comes back as 6. NaN compares false with every
  // number, so a clamp has to be written to catch it; here it must end at the minimum.
  const float cases[][2] = {{8, 6}, {-1, 0}, {5, 5}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto &c : cases) {
    bar.SetPos(c[0]);
    EXPECT_EQ(bar.GetPos(), c[1]) << c[0];
  }
}

// With the position at 50 the thumb starts at 0.016 + 0.468 x 50 / 100 = 0.25 and is 0.0468 long.
// Offset 0.1 is therefore before it, 0.26 on it and 0.4 behind it, while the second arrow begins
// at 0.484. Arrows move by the small step, the track by the large one.
TEST_F(ScrollBarTest, PressesMoveByTheirPart) {
  struct Case {
    const char *part;
    float f, pos;
    bool pressedMin, pressedMax, dragging;
  } cases[] = {
      {"first arrow", 0.01f, 49, true, false, false},  {"track before", 0.1f, 40, true, false, false},
      {"thumb", 0.26f, 50, false, false, true},        {"track after", 0.4f, 60, false, true, false},
      {"second arrow", 0.495f, 51, false, true, false},
  };
  for (const Case &c : cases) {
    ScrollBar bar;
    Vertical(bar);
    Scrolled(bar);
    bar.OnLButtonDown(0.91f, 0.1f + c.f);
    EXPECT_FLOAT_EQ(bar.GetPos(), c.pos) << c.part;
    EXPECT_EQ(bar.IsPressedMin(), c.pressedMin) << c.part;
    EXPECT_EQ(bar.IsPressedMax(), c.pressedMax) << c.part;
    EXPECT_EQ(bar.IsDragging(), c.dragging) << c.part;
    // The release point lies outside the bar, yet the pressed and dragging states must still be
    // cleared.
    bar.OnLButtonUp(0, 0);
    EXPECT_FALSE(bar.IsPressedMin() || bar.IsPressedMax() || bar.IsDragging()) << c.part;
  }

  TexturedConfig();
  ScrollBar textured;
  Vertical(textured, true);
  Scrolled(textured);
  textured.OnLButtonDown(0.91f, 0.1f + 0.03f); // between the arrow (0.0267) and the track (0.0333)
  EXPECT_EQ(textured.GetPos(), 50);
  EXPECT_FALSE(textured.IsPressedMin() || textured.IsDragging());

  ScrollBar full;
  Vertical(full);
  full.SetSteps(1, 10);
  full.SetRange(0, 10, 10);
  full.OnLButtonDown(0.91f, 0.4f);
  EXPECT_EQ(full.GetPos(), 0) << "the thumb fills the track";
}

TEST_F(ScrollBarTest, DraggingTheThumbScalesOverTheRemainingTrack) {
  ScrollBar bar;
  Vertical(bar);
  Scrolled(bar);
  const ScrollBar::Geometry g = bar.GetGeometry();
  const float x = 0.91f, grabbed = 0.1f + g.thumbStart + 0.01f;
  bar.OnMouseMove(x, grabbed + 0.1f);
  EXPECT_EQ(bar.GetPos(), 50) << "no drag without a press on the thumb";
  bar.OnLButtonDown(x, grabbed);
  ASSERT_TRUE(bar.IsDragging());
  // A tenth of the thumb's travel must move the position by a tenth of the range, from 50 to 60.
  // The thumb has its natural length here, so the subtracted term is zero; a thumb raised to the
  // minimum length would have that much less travel.
  bar.OnMouseMove(x, grabbed + (g.track - (g.thumb - g.natural)) / 10);
  EXPECT_NEAR(bar.GetPos(), 60, 1e-3f);
  bar.OnMouseMove(x, 0.9f);
  EXPECT_EQ(bar.GetPos(), 90) << "clamped to max - page";
  bar.OnMouseMove(x, 0);
  EXPECT_EQ(bar.GetPos(), 0);
}

TEST_F(ScrollBarTest, AutomaticScrollWaitsAdvancesFadesAndRewinds) {
  // The same run from time 0 and from just before the clock wraps.
  for (uint32_t base : {0u, uint32_t(INT32_MAX) - 10000u}) {
    // The sum is unsigned so that it may pass INT32_MAX. In the second run the clock turns
    // negative just after 10000 ms, in the middle of the scroll.
    auto at = [base](uint32_t ms) { Glob().uiTime = int32_t(base + ms); };
    ScrollBar bar;
    at(0);
    bar.Init(false, false, nullptr);
    bar.SetSteps(1, 3);
    bar.SetRange(0, 14, 4);
    // After the wait of 3 s, the 20 s from 3000 to 23000 at half a row per second cover 10 rows,
    // which is also the highest position, 14 - 4.
    bar.SetAutoScroll(2, 3, true);
    at(2900);
    bar.UpdateAutoScroll();
    EXPECT_EQ(bar.GetPos(), 0) << base << ": waiting";
    uint32_t t = 3000;
    for (; t <= 23000; t += 500) {
      at(t);
      bar.UpdateAutoScroll();
    }
    EXPECT_FLOAT_EQ(bar.GetPos(), 10) << base << ": half a row per second";
    EXPECT_EQ(bar.GetAutoScrollAlpha(), 1);
    const std::pair<uint32_t, float> fade[] = {{26000, 1}, {26500, 0.5f}, {27000, 0}};
    for (const auto &[time, alpha] : fade) {
      at(time);
      bar.UpdateAutoScroll();
      EXPECT_NEAR(bar.GetAutoScrollAlpha(), alpha, 1e-5f) << base << " " << time;
      EXPECT_EQ(bar.GetPos(), 10) << base << " " << time;
    }
    // The jump back to 0 comes after the alpha has reached 0, so it is not seen. Fading in and the
    // next wait both count from here, and the wait lasts until 30200.
    at(27200);
    bar.UpdateAutoScroll();
    EXPECT_EQ(bar.GetPos(), 0) << base << ": rewound";
    at(27700);
    bar.UpdateAutoScroll();
    EXPECT_NEAR(bar.GetAutoScrollAlpha(), 0.5f, 1e-5f) << base << ": fading in";
    at(30100);
    bar.UpdateAutoScroll();
    EXPECT_EQ(bar.GetPos(), 0) << base << ": the wait starts again";
  }
}

TEST_F(ScrollBarTest, AutomaticScrollNeedsASpeedAndAFiniteDelay) {
  ScrollBar bar;
  bar.Init(false, false, nullptr);
  bar.SetRange(0, 14, 4);
  bar.SetAutoScroll(2, std::numeric_limits<float>::infinity(), false);
  EXPECT_FALSE(bar.IsAutoScrollOn());
  bar.SetAutoScroll(-1, 0, false);
  // A negative speed stops the movement but not the flag: the delay of 0 is finite, so the
  // automatic scroll still reports itself on.
  EXPECT_TRUE(bar.IsAutoScrollOn());
  Glob().uiTime = 5000;
  bar.UpdateAutoScroll();
  EXPECT_EQ(bar.GetPos(), 0) << "speed -1 is off";
  bar.SetAutoScroll(1, 1, false);
  bar.EnableAutoScroll(false);
  Glob().uiTime = 9000;
  bar.UpdateAutoScroll();
  EXPECT_EQ(bar.GetPos(), 0) << "switched off";
  bar.EnableAutoScroll(true);
  EXPECT_EQ(bar.GetAutoScrollNext(), 10000) << "switching on restarts the delay";
}

TEST_F(ScrollBarTest, PlainLookDrawsOutlineArrowsAndTheInsetThumb) {
  ScrollBar shortBar;
  shortBar.Init(false, false, nullptr);
  // The bar is 18 pixels long, while two arrows of 9.6 pixels would need 19.2.
  shortBar.SetRect(0.9f, 0.1f, 0.02f, 0.03f);
  shortBar.Draw(&viewport, 1, false);
  EXPECT_EQ(Lines().size(), 4u) << "outline only";

  viewport.calls.clear();
  ScrollBar bar;
  Vertical(bar);
  bar.SetColor(PackedColor(0xFFFFFFFFu));
  bar.SetRangeAndPos(0, 100, 10, 0);
  bar.Draw(&viewport, 1, false);
  const std::vector<Call> lines = Lines();
  // Four lines make the outline, three each arrow and four the thumb. The arrows end at 69.6 and
  // 350.4, rounded to 70 and 350. The thumb runs from 69.6 to 97.68 at position 0, and the inset
  // of 2 pixels turns that into 72 to 96.
  ASSERT_EQ(lines.size(), 4u + 6u + 4u);
  EXPECT_TRUE(HasLine(lines, 720, 60, 736, 60));
  EXPECT_TRUE(HasLine(lines, 720, 70, 736, 70)) << "across at the first arrow";
  EXPECT_TRUE(HasLine(lines, 720, 350, 736, 350));
  EXPECT_TRUE(HasLine(lines, 724, 68, 728, 62));
  EXPECT_TRUE(HasLine(lines, 728, 62, 732, 68));
  EXPECT_TRUE(HasLine(lines, 724, 352, 728, 358));
  EXPECT_TRUE(HasLine(lines, 728, 358, 732, 352));
  EXPECT_TRUE(HasLine(lines, 722, 72, 734, 72)) << "the thumb inset 2 pixels";
  EXPECT_TRUE(HasLine(lines, 734, 96, 722, 96));

  viewport.calls.clear();
  ScrollBar across;
  across.Init(false, true, nullptr);
  across.SetRect(0.1f, 0.9f, 0.5f, 0.04f);
  across.Draw(&viewport, 1, true);
  EXPECT_TRUE(Lines(false).empty()) << "overlay: every line unclipped";
  const std::vector<Call> turned = Lines(true);
  ASSERT_EQ(turned.size(), 4u + 6u) << "no thumb without a range";
  EXPECT_TRUE(HasLine(turned, 94, 540, 94, 564));
  EXPECT_TRUE(HasLine(turned, 466, 540, 466, 564));
  EXPECT_TRUE(HasLine(turned, 90, 546, 84, 552));
  EXPECT_TRUE(HasLine(turned, 84, 552, 90, 558));
  EXPECT_TRUE(HasLine(turned, 470, 546, 476, 552));
  EXPECT_TRUE(HasLine(turned, 476, 552, 470, 558));
}

TEST_F(ScrollBarTest, TexturedLookTurnsTheArrowTextures) {
  TexturedConfig();
  ScrollBar bar;
  Vertical(bar, true);
  bar.SetColor(PackedColor(0xFFFFFFFFu));
  bar.SetSteps(1, 10);
  bar.SetRangeAndPos(0, 100, 10, 50);
  bar.OnLButtonDown(0.91f, 0.11f); // presses the first arrow
  bar.Draw(&viewport, 1, false);
  ASSERT_EQ(viewport.calls.size(), 4u);
  const Call &first = viewport.calls[0], &second = viewport.calls[1];
  EXPECT_EQ(first.texture, Named("af")) << "full while pressed";
  EXPECT_EQ(second.texture, Named("ae"));
  EXPECT_EQ(first.rect.y, 60);
  EXPECT_EQ(first.rect.h, 16);
  EXPECT_EQ(second.rect.y, 344);
  // The eight numbers are four u,v pairs. Only v is reversed, so one arrow texture serves both
  // ends of the bar.
  const float upsideDown[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(second.uv[i], upsideDown[i]) << i;
  EXPECT_EQ(viewport.calls[2].texture, Named("bo"));
  EXPECT_EQ(viewport.calls[2].rect.y, 80) << "the track starts after the gap";
  EXPECT_EQ(viewport.calls[2].rect.h, 260);
  EXPECT_EQ(viewport.calls[3].texture, Named("th"));

  viewport.calls.clear();
  ScrollBar across;
  across.Init(true, true, &*(Pars() >> "Bar"));
  across.SetRect(0.1f, 0.9f, 0.5f, 0.04f);
  across.Draw(&viewport, 1, false);
  ASSERT_EQ(viewport.calls.size(), 3u) << "arrows and track; no thumb without a range";
  const float left[8] = {1, 0, 1, 1, 0, 0, 0, 1}, right[8] = {0, 1, 0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(viewport.calls[0].uv[i], left[i]) << i;
    EXPECT_EQ(viewport.calls[1].uv[i], right[i]) << i;
  }
}

TEST_F(ScrollBarTest, ReleasingTheTexturesLetsEachOfTheFourGo) {
  TexturedConfig();
  const char *const names[] = {"th", "ae", "af", "bo"};
  int32_t counts[4];
  // The counts are taken before the bar exists and include the bank's own reference, so the bar
  // must add exactly one to each texture.
  for (int i = 0; i < 4; ++i) counts[i] = Named(names[i])->RefCounter();
  ScrollBar bar;
  Vertical(bar, true);
  Scrolled(bar);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Named(names[i])->RefCounter(), counts[i] + 1) << names[i];
  bar.ReleaseTextures();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Named(names[i])->RefCounter(), counts[i]) << names[i];
  bar.ReleaseTextures();
  bar.Draw(&viewport, 1, false);
  ASSERT_EQ(viewport.calls.size(), 4u) << "the parts are still drawn";
  for (const Call &call : viewport.calls) EXPECT_EQ(call.texture, nullptr);
}

TEST_F(ScrollBarTest, DrawingFadesWithTheAlphaAndTheAutomaticScroll) {
  ScrollBar bar;
  Vertical(bar);
  bar.SetColor(PackedColor(0xFFFFFFFFu));
  bar.SetRangeAndPos(0, 14, 4, 10);
  bar.SetAutoScroll(2, 3, true);
  Glob().uiTime = 6500; // 3.5 s after the step at the end: half faded
  // No update is called beforehand, so the drawing itself must bring the automatic scroll up to
  // the current time. Both alphas multiply: 255 x 0.5 x 0.5 = 63.75, rounded to 64, which is 0x40.
  bar.Draw(&viewport, 0.5f, false);
  EXPECT_NEAR(bar.GetAutoScrollAlpha(), 0.5f, 1e-5f);
  ASSERT_FALSE(viewport.calls.empty());
  EXPECT_EQ(viewport.calls[0].c0, PackedColor(0x40FFFFFFu)) << "255 x 0.25";
}

} // namespace

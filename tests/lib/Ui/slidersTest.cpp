// The sliders: the value model (range, grid, value text and its format,
// companions), the line-drawn slider's geometry, mouse, keys and drawing,
// and the console-style slider's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using SliderCall = uitest::RecordingViewport::Call;

// Stands in for the dialog that owns the sliders and keeps the positions it is told of, in order.
// The size of the log counts notifications and its entries give the values, so a test clears it
// just before the step it measures.
class SliderDisplay : public ControlsContainer {
public:
  void OnSliderPosChanged(IControl *, float position) override { log.push_back(position); }
  std::vector<float> log;
};

// A display with a title static (idc 11) and a value static (idc 12);
// sliders at x 0.1, y 0.1, w 0.4, h 0.04, horizontal unless said.
class SliderTest : public uitest::UiTest {
protected:
  // The two statics join the display before a slider is made, because the slider looks for its
  // companions by idc 11 and 12 and writes its value text at once.
  void SetUp() override {
    uitest::UiTest::SetUp();
    title = new CTextControl(CTStatic, 11);
    value = new CTextControl(CTStatic, 12);
    display.AddControl(title);
    display.AddControl(value);
  }
  // The class with extra keys first (the first of equal keys holds) and
  // the value companion's extra keys.
  const ParamEntry &Class(const std::string &extra, const std::string &valueExtra = "") {
    // Fills the texture bank with the four names the class below uses, so the pictures can be
    // found when a slider is built from it.
    Named("ae"), Named("af"), Named("bd"), Named("th");
    Config("class Slider { " + extra +
           " idc = 20; type = 3; style = 1024; x = 0.1; y = 0.1; w = 0.4; h = 0.04;"
           " color[] = {1, 1, 1, 1}; colorActive[] = {1, 0, 0, 1}; colorDisabled[] = {0, 0, 0, 1};"
           " arrowEmpty = \"ae\"; arrowFull = \"af\"; border = \"bd\"; thumb = \"th\";"
           " class Title { idc = 11; colorBase[] = {0, 1, 0, 1}; colorActive[] = {0, 0, 1, 1}; };"
           " class Value { " +
           valueExtra +
           " idc = 12; colorBase[] = {0, 1, 1, 1}; colorActive[] = {1, 1, 0, 1}; };"
           " onSliderPosChanged = \"sliderPos = _this select 1\"; };");
    return *(Pars() >> "Slider");
  }
  // Sliders made in a loop stay in the display and share the one title and the one value static,
  // so ValueText() shows what the latest writer left there.
  CSlider *Make(const std::string &extra = "", const std::string &valueExtra = "") {
    CSlider *slider = new CSlider(&display, 20, Class(extra, valueExtra));
    display.AddControl(slider);
    return slider;
  }
  // Builds from the same class as Make, type = 3 included: the C++ class is chosen here by hand,
  // not by the type key.
  CXSlider *MakeX(const std::string &extra = "") {
    CXSlider *slider = new CXSlider(&display, 20, Class(extra));
    display.AddControl(slider);
    return slider;
  }
  // Creates the 8 x 8 texture on the first request for a name and returns the same object
  // afterwards. The drawing tests rely on this when they compare textures by pointer.
  Texture *Named(const char *name) {
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  // A text that was never set may have null data, and a std::string must not be built from a null
  // pointer, so null reads as an empty string.
  std::string ValueText() const { return value->GetText().Data() ? value->GetText().Data() : ""; }
  // Returns pointers into viewport.calls, in drawing order. They are good only until the calls are
  // cleared or the next drawing adds to them, so fetch them again after each Draw.
  std::vector<const SliderCall *> Kind(uitest::RecordingViewport::Kind kind) const {
    std::vector<const SliderCall *> out;
    for (const SliderCall &call : viewport.calls)
      if (call.kind == kind) out.push_back(&call);
    return out;
  }

  SliderDisplay display;
  CTextControl *title = nullptr;
  CTextControl *value = nullptr;
};

TEST_F(SliderTest, ConstructionSetsTheDefaultsAndWritesTheValueAtOnce) {
  controltest::ErrorLines errors;
  CSlider *slider = Make();
  EXPECT_EQ(slider->GetType(), CTSlider);
  EXPECT_EQ(slider->GetIDC(), 20);
  EXPECT_EQ(slider->GetMinimum(), 0);
  EXPECT_EQ(slider->GetMaximum(), 10);
  EXPECT_EQ(slider->GetThumbPos(), 0);
  EXPECT_EQ(slider->GetLineStep(), 1);
  EXPECT_EQ(slider->GetPageStep(), 3);
  EXPECT_EQ(slider->GetStepGrid(), 0);
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_EQ(slider->GetTitleControl(), title);
  EXPECT_EQ(slider->GetValueControl(), value);
  EXPECT_EQ(ValueText(), "0");
  // The class lists red, green, blue, alpha from 0 to 1, while the packed value is alpha first:
  // {1, 0, 0, 1} becomes 0xFFFF0000.
  EXPECT_EQ(slider->GetActiveColor(), PackedColor(0xFFFF0000u));

  // Companions with an idc below 0, or without a class, are left out
  // without a report.
  Config("class S { idc = 21; type = 3; x = 0; y = 0; w = 0.1; h = 0.1; color[] = {1, 1, 1, 1};"
         " class Title { idc = -1; }; };");
  // This slider is never added to the display, so the Ref is what keeps it alive and frees it at
  // the end of the test.
  Ref<CSlider> bare = new CSlider(&display, 21, *(Pars() >> "S"));
  EXPECT_EQ(bare->GetTitleControl(), nullptr);
  EXPECT_EQ(bare->GetValueControl(), nullptr);
  EXPECT_EQ(bare->GetActiveColor(), PackedColor(0xFFFFFFFFu)) << "the colour by default";
  // The message after << is evaluated only when the check fails, that is when there is at least
  // one line, so front() is not called on an empty list.
  EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

TEST_F(SliderTest, PositionsStayInTheRangeAndOnTheGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    // Values round to the nearest grid step, and a grid of 0 means no rounding. The limits count
    // before the grid: infinity with grid 3 becomes 10, then 10 / 3 rounds to 3 steps, which is 9.
    // With grid 4 the value 9.9 is 2.475 steps, so 8, and the maximum of 10 cannot be reached. NaN
    // gives the minimum.
    float minimum, maximum, grid, set, expected;
  } cases[] = {
      {0, 10, 1, 3.4f, 3},  {0, 10, 1, 3.6f, 4},    {0, 10, 1, 10.7f, 10}, {0, 10, 1, -2, 0},
      {0, 10, 4, 9.9f, 8},  {0, 10, 0, 12, 10},     {0, 10, 0, nan, 0},    {2, 10, 0.5f, nan, 2},
      {0, 10, 0, inf, 10},  {0, 10, 0, -inf, 0},    {0, 10, 3, inf, 9},    {1, 2, 0.25f, 1.3f, 1.25f},
  };
  for (const Case &c : cases) {
    CSlider *slider = Make();
    // Range and grid come before the position, since SetThumbPos limits and rounds with whatever
    // is set at that moment.
    slider->SetRange(c.minimum, c.maximum);
    slider->SetSpeed(1, 3, c.grid);
    slider->SetThumbPos(c.set);
    EXPECT_EQ(slider->GetThumbPos(), c.expected) << c.minimum << ".." << c.maximum << " grid " << c.grid << " " << c.set;
  }
  CSlider *slider = Make();
  slider->SetThumbPos(5);
  slider->SetRange(5, 1);
  EXPECT_EQ(slider->GetMinimum(), 0) << "a reversed range is ignored";
  EXPECT_EQ(slider->GetMaximum(), 10);
  // Narrowing the range pulls the position from 5 to 1, but the text written by SetThumbPos(5)
  // stays. Code that changes the range and wants a fresh text has to set the position again.
  slider->SetRange(0, 1);
  EXPECT_EQ(slider->GetThumbPos(), 1);
  EXPECT_EQ(ValueText(), "5") << "the range leaves the value text";
  slider->SetSpeed(-2, 0, 0);
  EXPECT_EQ(slider->GetLineStep(), -2) << "the speed is taken as it comes";
}

TEST_F(SliderTest, TheValueFormatTakesOneFloatOnly) {
  // The format comes from the config and is given one float, so it must use up exactly one: a %s
  // or %n would read the float as a pointer, which is undefined. %% is plain text and does not
  // count. %*g is refused because the star takes an argument of its own, and %lf because no length
  // letters are accepted.
  struct Case {
    const char *format;
    bool accepted;
  } formats[] = {
      {"%g", true},         {"%.1f km", true},  {"%+08.3e", true}, {"100%% %G", true}, {"%E", true},
      {"%s", false},        {"%n", false},      {"%d %g", false},  {"%g %g", false},   {"plain", false},
      {"%lf", false},       {"%*g", false},     {"%", false},      {"%.2", false},     {"%%", false},
  };
  for (const Case &c : formats) EXPECT_EQ(IsOneFloatFormat(c.format), c.accepted) << c.format;

  // With type = 1 the position is shown times 100, whatever the range: 0.25 gives 25 although the
  // range ends at 1e8. A refused format falls back to the plain number and is reported once. The
  // exponent has three digits, 1e+007, where standard C prints 1e+07.
  struct Shown {
    const char *valueKeys;
    float position;
    const char *text;
  } shown[] = {
      {"type = 1; format = \"%g\";", 0.25f, "25"},
      {"format = \"%.1f km\";", 2.5f, "2.5 km"},
      {"format = \"%s\";", 2.5f, "2.5"},
      {"format = \"%d %g\";", 2.5f, "2.5"},
      {"", 1e7f, "1e+007"},
  };
  for (const Shown &c : shown) {
    controltest::ErrorLines errors;
    CSlider *slider = Make("", c.valueKeys);
    // The default maximum of 10 would cut 1e7 down, so the range is widened first.
    slider->SetRange(0, 1e8f);
    slider->SetThumbPos(c.position);
    EXPECT_EQ(ValueText(), c.text) << c.valueKeys;
    const bool refused = std::string(c.valueKeys).find("%s") != std::string::npos ||
                         std::string(c.valueKeys).find("%d") != std::string::npos;
    EXPECT_EQ(errors.lines.size(), refused ? 1u : 0u) << c.valueKeys;
    if (refused) EXPECT_TRUE(errors.Has("Slider")) << errors.lines[0];
  }
}

TEST_F(SliderTest, KeysStepAndNotifyOnlyOnAChange) {
  // The result of OnKeyDown says whether the key belongs to the slider, not whether anything
  // moved: at either end of the range a step key is still used but nothing is notified. An
  // unrelated key, 30, returns false and leaves the position alone.
  struct Case {
    float maximum, grid, line, start;
    int32_t key;
    bool used;
    float expected;
    bool notified;
  } cases[] = {
      {9, 1, 1, 9, 205, true, 9, false},
      {10, 0, 0.7f, 2.7f, 203, true, 2.0f, true},
      {10, 0, 1, 5, 0x50006, true, 4, true},
      {10, 0, 1, 5, 0x50014, true, 4, true},
      {10, 0, 1, 5, 0x50007, true, 6, true},
      {10, 0, 1, 5, 0x50010, true, 6, true},
      {10, 0, 1, 0, 203, true, 0, false},
      {10, 0, 1, 5, 30, false, 5, false},
  };
  for (const Case &c : cases) {
    CSlider *slider = Make();
    slider->SetRange(0, c.maximum);
    slider->SetSpeed(c.line, 3, c.grid);
    slider->SetThumbPos(c.start);
    // Cleared after the setup calls, so the count below covers the key press alone.
    display.log.clear();
    EXPECT_EQ(slider->OnKeyDown(c.key), c.used) << c.key;
    EXPECT_NEAR(slider->GetThumbPos(), c.expected, 1e-6) << c.key;
    EXPECT_EQ(display.log.size(), c.notified ? 1u : 0u) << c.key;
    // The script variable keeps its value from earlier cases, so it is read only when this key
    // press should have written it.
    if (c.notified) EXPECT_NEAR(Var("sliderPos").GetScalar(), c.expected, 1e-6);
  }
}

TEST_F(SliderTest, HorizontalPressesAndDrags) {
  CSlider *slider = Make();
  // Start and travel describe the centre of the thumb, not its edge. The travel is the width less
  // two arrows and one thumb, 0.4 - 0.036 - 0.015 = 0.349, and the start is 0.1 + 0.018 + 0.0075 =
  // 0.1255.
  const CSlider::Geometry g = slider->GetGeometry();
  EXPECT_NEAR(g.arrow, 0.018f, 1e-6);
  EXPECT_NEAR(g.thumb, 0.015f, 1e-6);
  EXPECT_NEAR(g.travel, 0.349f, 1e-6);
  EXPECT_NEAR(g.start, 0.1255f, 1e-6);

  slider->SetThumbPos(5);
  // The left arrow covers 0.1 to 0.118 and the right one 0.482 to 0.5; each moves by the line step
  // of 1. The press at 0.15 lies between the left arrow and the thumb and moves by the page step
  // of 3.
  slider->OnLButtonDown(0.11f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 4);
  slider->OnLButtonDown(0.495f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 5);
  slider->OnLButtonDown(0.15f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 2) << "the track before the thumb: a page";
  slider->SetThumbPos(0);
  display.log.clear();
  slider->OnLButtonDown(0.11f, 0.12f);
  // Here the mouse differs from the keys, which stay silent when the position does not change.
  EXPECT_EQ(display.log, std::vector<float>{0}) << "an arrow at the end notifies the unchanged position";

  // The thumb at 5: its centre at C0 + M / 2.
  slider->SetThumbPos(5);
  display.log.clear();
  const float centre = 0.1255f + 0.349f * 0.5f;
  slider->OnLButtonDown(centre + 0.005f, 0.12f);
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_TRUE(display.log.empty()) << "a press on the thumb fires nothing";
  // The press was 0.005 right of the centre and the drag keeps that offset, so moving to the same
  // point leaves 5. Without the offset the thumb would jump to about 5.14, as 0.005 / 0.349 x 10
  // is 0.14.
  slider->OnMouseMove(centre + 0.005f, 0.12f);
  EXPECT_NEAR(slider->GetThumbPos(), 5, 1e-5);
  EXPECT_EQ(display.log.size(), 1u) << "the first movement fires";
  slider->OnMouseMove(0.0f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 0);
  slider->OnMouseMove(0.9f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 10);
  slider->OnLButtonUp(0.9f, 0.12f);
  EXPECT_FALSE(slider->IsDragging());
  slider->OnMouseMove(0.3f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 10);

  // An empty range: the thumb at the start and drags give the minimum.
  slider->SetRange(3, 3);
  slider->OnLButtonDown(0.1255f, 0.12f);
  ASSERT_TRUE(slider->IsDragging());
  slider->OnMouseMove(0.3f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 3);
}

TEST_F(SliderTest, ATravelOfNothingOrNotFiniteDragsToTheMinimum) {
  // With a height of 0 the arrows have no length but the thumb keeps its 0.015, so a width of
  // 0.015 leaves a travel of exactly 0. Dividing by such a travel gives no usable position, and
  // the minimum must come out instead.
  for (float width : {0.015f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    CSlider *slider = Make();
    slider->SetRange(2, 8);
    slider->SetPos(0.1f, 0.1f, width, 0);
    const CSlider::Geometry g = slider->GetGeometry();
    if (width == 0.015f) ASSERT_EQ(g.travel, 0) << "exactly";
    slider->OnLButtonDown(g.start, 0.1f);
    ASSERT_TRUE(slider->IsDragging()) << width;
    slider->OnMouseMove(g.start, 0.1f);
    EXPECT_EQ(slider->GetThumbPos(), 2) << width;
  }
  // A travel that is not finite draws no scale and no ticks, and ends.
  CSlider *slider = Make();
  slider->SetPos(0.1f, 0.1f, std::numeric_limits<float>::infinity(), 0.04f);
  viewport.calls.clear();
  slider->Draw(&viewport, 1);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Line).size(), 9u) << "two arrows and the thumb";
  // A travel far beyond the 2D area still ends.
  slider->SetPos(0.1f, 0.1f, 1e30f, 0.04f);
  viewport.calls.clear();
  slider->Draw(&viewport, 1);
  EXPECT_GT(Kind(uitest::RecordingViewport::Line).size(), 9u);
}

TEST_F(SliderTest, VerticalGeometryAndPress) {
  // The extra keys come first in the class and so replace the style, width and height that follow.
  CSlider *slider = Make("style = 0; w = 0.05; h = 0.4;");
  const CSlider::Geometry g = slider->GetGeometry();
  EXPECT_NEAR(g.arrow, 0.798f * 0.05f, 1e-6);
  EXPECT_NEAR(g.thumb, 0.02f, 1e-6);
  EXPECT_NEAR(g.travel, 0.4f - 2 * 0.0399f - 0.02f, 1e-6);
  EXPECT_NEAR(g.start, 0.1f + 0.0399f + 0.01f, 1e-6);
  slider->SetThumbPos(5);
  slider->OnLButtonDown(0.12f, 0.11f);
  EXPECT_EQ(slider->GetThumbPos(), 4) << "the top arrow";
  slider->OnLButtonDown(0.12f, 0.49f);
  EXPECT_EQ(slider->GetThumbPos(), 5) << "the bottom arrow";
  // The thumb centre at 5 is 0.1499 + 0.3002 / 2 = 0.3, and the thumb reaches 0.01 to either side,
  // so 0.005 below the centre still grabs it.
  slider->OnLButtonDown(0.12f, g.start + g.travel * 0.5f + 0.005f);
  EXPECT_TRUE(slider->IsDragging());
}

TEST_F(SliderTest, LineDrawing) {
  // A travel of 0.1: w = 0.1 + 2 x 0.018 + 0.015.
  CSlider *slider = Make("w = 0.151;");
  slider->SetThumbPos(5);
  slider->Draw(&viewport, 1);
  EXPECT_EQ(title->GetTextColor(), PackedColor(0xFF00FF00u)) << "the base colour without the focus";
  EXPECT_EQ(value->GetTextColor(), PackedColor(0xFF00FFFFu));
  // The indices below depend on the drawing order: 0 to 5 the arrows, 6 the scale, 7 to 15 the
  // ticks, 16 to 18 the thumb. The screen is 800 x 600, so 0.1 is 80 across and 60 down.
  const auto lines = Kind(uitest::RecordingViewport::Line);
  // 3 + 3 arrow lines, the scale line, 9 ticks, 3 thumb lines.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_FLOAT_EQ(lines[0]->from.x, 80);
  EXPECT_FLOAT_EQ(lines[0]->from.y, 600 * 0.112f);
  EXPECT_FLOAT_EQ(lines[0]->to.x, 800 * 0.118f);
  EXPECT_FLOAT_EQ(lines[0]->to.y, 60);
  EXPECT_FLOAT_EQ(lines[3]->from.x, 800 * 0.251f) << "the right arrow at x + w";
  EXPECT_EQ(lines[0]->c0, PackedColor(0xFFFFFFFFu));
  const SliderCall &scale = *lines[6];
  EXPECT_EQ(scale.from.x, 100);
  EXPECT_EQ(scale.to.x, 181) << "round(800 x 0.2255) + 1";
  EXPECT_EQ(scale.from.y, 74);
  // Ticks stand 10 pixels apart and end on the scale line. Even ones start at the top of the
  // control, 600 x 0.1 = 60, and odd ones lower, 600 x 0.112 = 67.2, rounded to 67.
  for (int i = 0; i <= 8; ++i) {
    const SliderCall &tick = *lines[7 + i];
    EXPECT_EQ(tick.from.x, std::round(800 * (0.1255f + i * 0.0125f))) << i;
    EXPECT_EQ(tick.from.y, i % 2 ? 67 : 60) << i;
    EXPECT_EQ(tick.to.y, 74) << i;
  }
  const SliderCall &tip = *lines[16];
  EXPECT_FLOAT_EQ(tip.from.x, 800 * (0.1255f + 0.05f));
  EXPECT_FLOAT_EQ(tip.from.y, 600 * (0.124f + 0.006f));

  // Focus alone changes no companion colour here: the colours are checked after the next Draw,
  // which passes them on.
  ASSERT_TRUE(display.FocusCtrl(slider));
  viewport.calls.clear();
  slider->Draw(&viewport, 1);
  EXPECT_EQ(title->GetTextColor(), PackedColor(0xFF0000FFu));
  EXPECT_EQ(value->GetTextColor(), PackedColor(0xFFFFFF00u));
  const auto focused = Kind(uitest::RecordingViewport::Line);
  EXPECT_EQ(focused[0]->c0, PackedColor(0xFFFF0000u)) << "marks in the active colour";
  EXPECT_EQ(focused[6]->c0, PackedColor(0xFFFFFFFFu)) << "the scale in the colour";
  EXPECT_EQ(focused[16]->c0, PackedColor(0xFFFF0000u));
}

TEST_F(SliderTest, ConsoleStyleSliderPressesDragsAndKeys) {
  CXSlider *slider = MakeX();
  EXPECT_EQ(slider->GetType(), CTSlider) << "reports the slider type";
  // The track lies between the arrows with a gap of 0.005 on each side: 0.1 + 0.03 + 0.005 = 0.135
  // and 0.5 - 0.035 = 0.465.
  const CXSlider::Geometry g = slider->GetGeometry();
  EXPECT_NEAR(g.arrow, 0.03f, 1e-6);
  EXPECT_NEAR(g.trackStart, 0.135f, 1e-6);
  EXPECT_NEAR(g.trackEnd, 0.465f, 1e-6);

  // Unlike the line-drawn slider, which pages, a press on the track moves the value to that point,
  // notifies and starts a drag.
  slider->OnLButtonDown(0.135f + 0.33f * 0.5f, 0.12f);
  EXPECT_NEAR(slider->GetThumbPos(), 5, 1e-5);
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_EQ(display.log.size(), 1u);
  slider->OnMouseMove(0.9f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 10) << "clamped to the track";
  slider->OnLButtonUp(0.9f, 0.12f);
  EXPECT_FALSE(slider->IsDragging());

  display.log.clear();
  // The gap runs from 0.13 to 0.135 and belongs to neither the arrow nor the track.
  slider->OnLButtonDown(0.132f, 0.12f);
  EXPECT_TRUE(display.log.empty()) << "a gap";
  slider->OnLButtonDown(0.11f, 0.12f);
  EXPECT_EQ(slider->GetThumbPos(), 9);
  EXPECT_TRUE(slider->IsLeftPressed());
  slider->Draw(&viewport, 1);
  const auto pictures = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(pictures.size(), 4u);
  // The pressed arrow uses the full picture and the other the empty one, so the pressed state must
  // be cleared on release or the arrow stays lit.
  EXPECT_EQ(pictures[0]->texture, Named("af"));
  EXPECT_EQ(pictures[1]->texture, Named("ae"));
  slider->OnLButtonUp(0.11f, 0.12f);
  EXPECT_FALSE(slider->IsLeftPressed());

  EXPECT_TRUE(slider->OnKeyDown(203));
  EXPECT_TRUE(slider->IsLeftPressed());
  EXPECT_TRUE(slider->OnKeyUp(203));
  EXPECT_FALSE(slider->IsLeftPressed());
  EXPECT_TRUE(slider->OnKeyDown(0x50010));
  EXPECT_TRUE(slider->IsRightPressed());
  // Releasing a step key counts as used even when that key was not down.
  for (int32_t key : {203, 205, 0x50006, 0x50007, 0x50014, 0x50010}) EXPECT_TRUE(slider->OnKeyUp(key)) << key;
  EXPECT_FALSE(slider->IsRightPressed());
  for (int32_t key : {30, 200, 208, 0x50000}) EXPECT_FALSE(slider->OnKeyUp(key)) << key;

  // A track of no length (A 0, B0 = B1 = 0.005 exactly) gives the minimum.
  slider->SetRange(2, 8);
  // With x at 0 both track ends come to 0.005 without a rounding difference. The position was cut
  // to 8 by the new range, so the 2 below comes from the press itself.
  slider->SetPos(0, 0.1f, 0.01f, 0);
  ASSERT_EQ(slider->GetGeometry().trackStart, slider->GetGeometry().trackEnd);
  slider->OnLButtonDown(0.005f, 0.1f);
  ASSERT_TRUE(slider->IsDragging());
  EXPECT_EQ(slider->GetThumbPos(), 2);
  slider->OnMouseMove(0.005f, 0.1f);
  EXPECT_EQ(slider->GetThumbPos(), 2);
}

TEST_F(SliderTest, ConsoleStyleDrawing) {
  CXSlider *slider = MakeX();
  slider->SetThumbPos(5);
  slider->Draw(&viewport, 1);
  const auto pictures = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[0]->rect.x, 80);
  EXPECT_EQ(pictures[0]->rect.w, 24);
  EXPECT_EQ(pictures[0]->rect.h, 24);
  EXPECT_EQ(pictures[0]->uv[0], 0);
  EXPECT_EQ(pictures[1]->rect.x, 376) << "round(800 x (0.5 - 0.03))";
  EXPECT_EQ(pictures[1]->uv[0], 1) << "mirrored";
  EXPECT_EQ(pictures[1]->uv[2], 0);
  EXPECT_EQ(pictures[2]->texture, Named("bd"));
  EXPECT_EQ(pictures[2]->rect.x, 108);
  EXPECT_EQ(pictures[2]->rect.w, 264);
  EXPECT_EQ(pictures[3]->texture, Named("th"));
  // The thumb picture is a bar filled up to the value: 5 of 10 is half of the 264 pixel track.
  EXPECT_EQ(pictures[3]->rect.w, 132);
  EXPECT_EQ(pictures[3]->colors.a, 0xFFFFFFFFu);

  viewport.calls.clear();
  slider->EnableCtrl(false);
  slider->Draw(&viewport, 1);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Picture)[0]->colors.a, 0xFF000000u) << "the disabled colour";

  // A console-style slider without the horizontal style ignores presses and draws nothing itself,
  // though its position can still be set from code.
  CXSlider *vertical = MakeX("style = 0;");
  viewport.calls.clear();
  vertical->SetThumbPos(5);
  vertical->OnLButtonDown(0.3f, 0.12f);
  EXPECT_FALSE(vertical->IsDragging());
  EXPECT_EQ(vertical->GetThumbPos(), 5);
  vertical->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
  EXPECT_EQ(title->GetTextColor(), PackedColor(0xFF00FF00u)) << "the companions still get their colours";
}

TEST_F(SliderTest, TheFactoryAndTheTypedAccessor) {
  const ParamEntry &cls = Class("");
  // The type and idc passed in decide, not the type = 3 and idc = 20 in the class. Both kinds
  // report CTSlider, so the casts below are what tells them apart.
  Ref<Control> line = CreateControlOfType(&display, CTSlider, 30, cls);
  Ref<Control> console = CreateControlOfType(&display, CTXSlider, 31, cls);
  ASSERT_TRUE(dynamic_cast<CSlider *>(line.GetRef()));
  ASSERT_TRUE(dynamic_cast<CXSlider *>(console.GetRef()));
  EXPECT_EQ(console->GetIDC(), 31);
  EXPECT_EQ(GetSliderContainer(console.GetRef()), static_cast<CSliderContainer *>(dynamic_cast<CXSlider *>(console.GetRef())));

  controltest::ErrorLines errors;
  // A control that is not a slider gives a null pointer and one report, so callers have to check
  // the result.
  EXPECT_EQ(GetSliderContainer(title), nullptr);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_TRUE(errors.Has("Lib/Ui/uiControls(128) : Unexpected control type")) << errors.lines[0];
}

} // namespace

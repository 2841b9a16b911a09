// The low-frame-rate box, the level key and the message list of the
// statistics overlay.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "bankFixtures.hpp"
#include "lib/Engine/font.hpp"
#include "recordingEngine.hpp"

using banktest::FrameLines;

namespace {

// Recording engine with a usable font and a frame history that the test can set directly, so the
// statistics do not depend on real time.
class StatsEngine : public enginetest::RecordingEngine {
public:
  StatsEngine() {
    // A font with a cell for every visible ASCII character.
    pactest::FileBuilder f;
    // Each character takes six 16-bit values. The first runs from 1 for code 33 to 94 for code
    // 126.
    for (uint16_t c = 33; c < 127; ++c) f.U16(c - 32), f.U16(0), f.U16(0), f.U16(0), f.U16(6), f.U16(16);
    QIStrStream in;
    in.Init(f.b.data(), uint32_t(f.b.size()));
    Ref<FontWithSize> size(new FontWithSize());
    size->LoadFromStream(in, "fonts\\stats");
    Ref<Font> font(new Font());
    font->AddSize(size.GetRef());
    _overlayFont = _debugFont = font;
  }
  void SetDurations(uint32_t longest, uint32_t others) {
    for (uint32_t &d : _frameDurations) d = others;
    // The long frame sits away from the newest entry, so the minimum rate has to come from a
    // search of the history.
    _frameDurations[3] = longest;
  }
  int Boxes(uint32_t color) const {
    int n = 0;
    // Glyph rectangles carry a texture and the box has none, so text in the same colour is not
    // counted.
    for (const Rect2DCall &r : rects) n += r.pars.colorTL.Value() == color && r.pars.mip.texture == nullptr;
    return n;
  }
};

class CheckingHooks : public FrameStatsHooks {
public:
  bool CheckLowFpsDetection() override { return true; }
  void OnLowFps(float minimumRate, float) override { lastMinimum = minimumRate; }
  // Stays at -1 until a low rate is reported.
  float lastMinimum = -1;
};

// Installs the hooks for one test. The destructor body puts the old pointer back before the hooks
// member is destroyed, and resets the detection level because that is global too.
class HooksScope {
public:
  HooksScope() : _previous(GFrameStatsHooks) { GFrameStatsHooks = &hooks; }
  ~HooksScope() {
    GFrameStatsHooks = _previous;
    SetLowFpsDetectionLevel(0);
  }
  CheckingHooks hooks;

private:
  FrameStatsHooks *_previous;
};

} // namespace

TEST(EngineStats, LowFrameRateBoxByLevel) {
  HooksScope scope;
  struct Case {
    int32_t level;
    uint32_t longest;
    uint32_t box;
    bool texts;
  };
  const Case cases[] = {
      {2, 58, 0x60ff8000, true},  // minimum 17.2: above 14, not above 18
      {3, 52, 0x40ffff00, false}, // minimum 19.2: not above 19.5
      {1, 58, 0, false},          // above 14: no box
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    // A new engine for each case starts with no recorded rectangles, while the hooks are shared by
    // all cases.
    StatsEngine engine;
    SetLowFpsDetectionLevel(c.level);
    engine.SetDurations(c.longest, 32);
    engine.DrawStats();
    if (c.box) {
      EXPECT_EQ(engine.Boxes(c.box), 1);
      EXPECT_NEAR(scope.hooks.lastMinimum, 1000.0f / float(c.longest), 1e-3f);
    } else {
      EXPECT_TRUE(engine.rects.empty());
    }
    // Texts: "aFPS" and "mFPS" lines, each drawn with a shadow.
    const size_t textRects = engine.rects.size() - (c.box ? 1 : 0);
    EXPECT_EQ(textRects > 0, c.texts) << textRects;
  }
}

TEST(EngineStats, WithoutTheGameCheckNoBox) {
  StatsEngine engine;
  SetLowFpsDetectionLevel(3);
  // 500 ms is 2 frames per second, far under the level 3 limit, so the rate cannot be why the box
  // is absent.
  engine.SetDurations(500, 500);
  engine.DrawStats();
  EXPECT_TRUE(engine.rects.empty());
  // There is no HooksScope in this test to reset the global level.
  SetLowFpsDetectionLevel(0);
}

TEST(EngineStats, LevelKeyWrapsAndShowsTheLevel) {
  HooksScope scope;
  FrameLines log;
  StatsEngine engine;
  SetLowFpsDetectionLevel(3);
  // One press from the highest level, 3, wraps to 0. The negative count further down steps back
  // from 0 to 3.
  AddKeyPresses(LowFpsLevelKey, 1);
  engine.DrawStats();
  EXPECT_EQ(LowFpsDetectionLevel(), 0);
  EXPECT_EQ(log.Count("shown: Low fps detection None"), 1);
  // Drawing uses up the presses; otherwise the next frame would change the level again.
  EXPECT_EQ(GetKeyPressCount(LowFpsLevelKey, true), 0);
  AddKeyPresses(LowFpsLevelKey, -1);
  engine.DrawStats();
  EXPECT_EQ(LowFpsDetectionLevel(), 3);
}

TEST(EngineStats, MessagesAreDrawnOnAShadedBoxAndExpire) {
  StatsEngine engine;
  // 60 seconds keeps this message alive through the test, while the zero duration of the next one
  // ends at once.
  engine.ShowMessage(5, 0, 60000, "later");
  engine.ShowMessage(4, 0, 0, "ab");
  engine.FinishFrameStats(); // the frame ends after the short message's expiry
  engine.DrawStats();
  ASSERT_FALSE(engine.rects.empty());
  // The box must be the first rectangle, or it would cover the text.
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), PackedColor(Color(0, 0, 0, 0.8f)).Value());
  // The expired message was shown once, then removed.
  ASSERT_EQ(engine.Messages().size(), 1u);
  EXPECT_EQ(engine.Messages()[0].text, RString("later"));
}

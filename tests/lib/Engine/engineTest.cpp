/*
 * Checks the engine's base class through a recording engine that keeps rectangles, lines and
 * messages as data for the tests to inspect. The tests cover default answers, configuration, the
 * 2D area, frame history and messages. Each engine test builds its own engine, so members do not
 * carry over, but IGUIScale is global: LoadConfig writes it and it outlives the engine. Positions
 * in the 2D tests build on one another, as the area's origin of 77, 58 found in the first is added
 * to the drawing calls in a later one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

using enginetest::RecordingEngine;

TEST(Engine, DefaultsOfTheBaseSlots) {
  RecordingEngine e;
  EXPECT_FLOAT_EQ(e.GetShadowFactor(), 0.0015f);
  EXPECT_EQ(e.GetShadowLevels(), 7);
  EXPECT_EQ(e.GetTimeOverride(), -1.0f);
  EXPECT_EQ(e.StartFrame(), 1);
  EXPECT_TRUE(e.CanPreload());
  // The calls qualified with Engine:: bypass virtual dispatch, so they test the base class's
  // answer even where a derived class overrides it. The order must match the expected values
  // below.
  const int32_t levels[] = {e.GetQualityLevelA(),        e.GetMaxQualityLevelA(),   e.GetQualityLevelB(),
                            e.GetMaxQualityLevelB(),     e.GetDefaultQualityLevelB(), e.GetFreeVideoMemoryMB(),
                            e.GetVideoMemoryMB(),        e.GetQualityLevelK(),      e.GetQualityLevelKMask(),
                            e.GetQualityLevelD(),        e.GetMaxQualityLevelD(),   e.GetAnisotropyLevel(),
                            e.GetMaxAnisotropyLevel(),   e.GetPostprocessLevel(),   e.Engine::GetOverallQuality(),
                            e.Engine::GetDefaultOverallQuality()};
  const int32_t expected[] = {0, 2, 0, 2, 1, 512, 512, 1, 1, 0, 0, 0, 0, 0, 512, 512};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(levels[i], expected[i]) << "getter " << i;
  for (int vs = 0; vs < 40; ++vs) {
    bool refused = vs == 7 || vs == 8 || vs == 10 || vs == 21 || vs == 30;
    EXPECT_EQ(e.IsVertexShaderSupported(vs), !refused) << vs;
  }
  EXPECT_FALSE(e.IsInCBScope());
  EXPECT_FALSE(e.CanCreateTexturesInBackground());
  EXPECT_EQ(e.Engine::CreatePostEffect(RString("blur"), 1), -1);
  // Starts with nonzero sides, so the zeros checked below must have been written by the call.
  DesktopRect rect{1, 2, 3, 4};
  e.GetDesktopRect(rect);
  EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
  EXPECT_EQ(e.GetTimeMs(), 0.0f);
}

TEST(Engine, ModulateColourFollowsBrightnessAndIntensity) {
  RecordingEngine e;
  // With the first argument true, 0.5 becomes 1500, a factor of 3000. With false, 3.0 comes back
  // unscaled.
  e.SetModulateColor(true, 0.5f, 1);
  EXPECT_TRUE(e.IsModulateOn());
  EXPECT_FLOAT_EQ(e.GetModulateColor().r, 1500.0f);
  EXPECT_FLOAT_EQ(e.GetModulateColor().a, 1.0f);
  e.SetModulateColor(false, 3.0f, 1);
  EXPECT_FALSE(e.IsModulateOn());
  EXPECT_FLOAT_EQ(e.GetModulateColor().g, 3.0f);
}

TEST(EngineConfig, DefaultsComeFromTheWindowWhenTheFieldOfViewIsMissing) {
  struct Case {
    int32_t w, h;
    bool withFovTop;
    float scale, left, right, top, bottom, fovLeft;
  };
  // The default area keeps a 4:3 shape in pixels and is centred. On 1920 x 1080 the scale 0.55 is
  // the height, and the width is 0.55 * 0.75 = 0.4125, so left is (1 - 0.4125) / 2 = 0.29375. On
  // 1280 x 1024 the scale 0.7 is the width and the height shrinks to 0.65625. fovLeft is 0.75 * w
  // / h, for example 0.75 * 1.25 = 0.9375.
  const Case cases[] = {
      {1920, 1080, false, 0.55f, 0.29375f, 0.70625f, 0.225f, 0.775f, 1.3333334f},
      {1280, 1024, false, 0.7f, 0.15f, 0.85f, 0.171875f, 0.828125f, 0.9375f},
      {1280, 1024, true, 0.7f, 0.15f, 0.85f, 0.171875f, 0.828125f, 0.9375f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.withFovTop ? " fovTop" : ""));
    RecordingEngine e;
    e.width = c.w, e.height = c.h;
    ParamFile cls;
    // The keys of the explicit settings are not read while defaults are made.
    cls.Add("uiTopLeftX", 0.3f);
    cls.Add("IGUIScale", 0.2f);
    cls.Add("tripleHead", int32_t(1));
    // One field of view value alone is not enough: without fovLeft the defaults are made, and
    // fovTop ends as 0.75, not 0.5.
    if (c.withFovTop) cls.Add("fovTop", 0.5f);
    e.LoadConfig(cls);
    EXPECT_FLOAT_EQ(IGUIScale, c.scale);
    EngineViewSettings v = e.GetViewSettings();
    EXPECT_NEAR(v.uiTopLeftX, c.left, 1e-6);
    EXPECT_NEAR(v.uiBottomRightX, c.right, 1e-6);
    EXPECT_NEAR(v.uiTopLeftY, c.top, 1e-6);
    EXPECT_NEAR(v.uiBottomRightY, c.bottom, 1e-6);
    EXPECT_NEAR(v.uiBottomRightX - v.uiTopLeftX, c.w == 1280 ? 0.7f : 0.4125f, 1e-6);
    EXPECT_NEAR(v.fovLeft, c.fovLeft, 1e-6);
    EXPECT_FLOAT_EQ(v.fovTop, 0.75f);
    EXPECT_FALSE(v.tripleHead);
  }
}

TEST(EngineConfig, SaveThenLoadRestoresTheSettings) {
  RecordingEngine saved;
  ParamFile source;
  source.Add("brightness", 1.25f);
  // Both field of view keys are present, so the explicit settings are read this time instead of
  // the defaults.
  source.Add("fovTop", 0.6f);
  source.Add("fovLeft", 1.1f);
  source.Add("uiTopLeftX", 0.1f);
  source.Add("uiTopLeftY", 0.2f);
  source.Add("uiBottomRightX", 0.8f);
  source.Add("uiBottomRightY", 0.7f);
  source.Add("IGUIScale", 0.65f);
  source.Add("tripleHead", int32_t(1));
  saved.LoadConfig(source);
  ParamFile cls;
  saved.SaveConfig(cls);
  // The first load already left 0.65 in this global. Changing it makes the last scale check prove
  // that the second load wrote it.
  IGUIScale = 0.85f;
  RecordingEngine loaded;
  loaded.LoadConfig(cls);
  EXPECT_FLOAT_EQ(loaded.GetBrightness(), 1.25f);
  EngineViewSettings v = loaded.GetViewSettings();
  EXPECT_FLOAT_EQ(v.fovTop, 0.6f);
  EXPECT_FLOAT_EQ(v.fovLeft, 1.1f);
  EXPECT_FLOAT_EQ(v.uiTopLeftX, 0.1f);
  EXPECT_FLOAT_EQ(v.uiTopLeftY, 0.2f);
  EXPECT_FLOAT_EQ(v.uiBottomRightX, 0.8f);
  EXPECT_FLOAT_EQ(v.uiBottomRightY, 0.7f);
  EXPECT_TRUE(v.tripleHead);
  EXPECT_FLOAT_EQ(IGUIScale, 0.65f);
  // The source had no such key, so this entry comes from the engine's own saving.
  EXPECT_TRUE(cls.FindEntry("useWBuffer"));
}

TEST(Engine2D, AreaAndConversionsOnADefaultScreen) {
  RecordingEngine e;
  EXPECT_EQ(e.Width2D(), 870);
  EXPECT_EQ(e.Height2D(), 653);
  EXPECT_EQ(e.Left2D(), 77);
  EXPECT_EQ(e.Top2D(), 58);
  Point2DFloat origin = e.Convert2DPoint({0, 0});
  EXPECT_EQ(origin.x, 77.0f);
  EXPECT_EQ(origin.y, 58.0f);
  Point2DFloat far = e.Convert2DPoint({1, 1});
  EXPECT_EQ(far.x, 947.0f);
  // The far edge is the rounded origin plus the rounded size: 58 + 653 = 711.
  EXPECT_EQ(far.y, 711.0f);
  Rect2D r{0.25f, 0.1f, 0.5f, 0.3f};
  // The pixel rectangle keeps its fractions: x is 77 + 0.25 * 870 = 294.5. Rounding it would miss
  // the tolerance on the way back.
  Rect2D back = e.ScreenToArea2DRect(e.Convert2DRect(r));
  EXPECT_NEAR(back.x, r.x, 1e-6);
  EXPECT_NEAR(back.y, r.y, 1e-6);
  EXPECT_NEAR(back.w, r.w, 1e-6);
  EXPECT_NEAR(back.h, r.h, 1e-6);
  // The offset only adds the area's origin, giving 87, 78. The way back subtracts it and divides
  // by the area's size.
  Point2DFloat p = e.ScreenToArea2DPoint(e.OffsetPoint2D({10, 20}));
  EXPECT_NEAR(p.x, 10.0f / 870, 1e-6);
  EXPECT_NEAR(p.y, 20.0f / 653, 1e-6);
}

TEST(Engine2D, ScreenEdgesAndPixelSnapping) {
  ScreenEdges d = ScreenEdgesInArea(EngineViewSettings());
  // The screen's edges are measured in units of the area, so they lie outside 0 to 1. A margin of
  // 0.075 and a size of 0.85 give -0.075 / 0.85 = -0.0882353 on the left and 0.925 / 0.85 =
  // 1.0882353 on the right.
  EXPECT_NEAR(d.left, -0.0882353f, 1e-6);
  EXPECT_NEAR(d.right, 1.0882353f, 1e-6);
  EXPECT_NEAR(d.top, -0.0882353f, 1e-6);
  EXPECT_NEAR(d.bottom, 1.0882353f, 1e-6);
  EngineViewSettings full;
  full.uiTopLeftX = full.uiTopLeftY = 0, full.uiBottomRightX = full.uiBottomRightY = 1;
  ScreenEdges f = ScreenEdgesInArea(full);
  EXPECT_EQ(f.left, 0.0f);
  EXPECT_EQ(f.right, 1.0f);
  EXPECT_EQ(f.top, 0.0f);
  EXPECT_EQ(f.bottom, 1.0f);
  EXPECT_EQ(SnapToPixelCenter(10.2f), 10.5f);
  EXPECT_EQ(SnapToPixelCenter(10.5f), 10.5f);
  // A tie goes to the even pixel before 0.5 is added: 10.5 becomes 10 and then 10.5, but 11.5
  // becomes 12 and then 12.5. A value already on a centre can therefore move.
  EXPECT_EQ(SnapToPixelCenter(11.5f), 12.5f);
}

TEST(Engine2D, DrawingReducesToScreenPixelPrimitives) {
  RecordingEngine e;
  Draw2DPars pars;
  pars.Init();
  pars.SetColor(PackedColor(0xFF102030));
  pars.uEnd = 0.5f;
  // The rectangle and the clip are both relative to the area, so both move by 77, 58 while the
  // sizes stay: 1, 2 becomes 78, 60.
  e.Draw2D(pars, {1, 2, 30, 40}, {0, 0, 100, 100});
  ASSERT_EQ(e.rects.size(), 1u);
  const auto &call = e.rects[0];
  EXPECT_EQ(call.rect.x, 78.0f);
  EXPECT_EQ(call.rect.y, 60.0f);
  EXPECT_EQ(call.rect.w, 30.0f);
  EXPECT_EQ(call.clip.x, 77.0f);
  EXPECT_EQ(call.clip.y, 58.0f);
  EXPECT_EQ(call.pars.spec, 0x8C108u);
  EXPECT_EQ(call.pars.colorBR.Value(), 0xFF102030u);
  // uEnd reaches the right-hand corners, and the untouched end of v gives 1 at the bottom.
  EXPECT_EQ(call.pars.uTR, 0.5f);
  EXPECT_EQ(call.pars.vBL, 1.0f);

  // An empty list must not begin a batch, and its null pointer is not read.
  e.DrawLinesPixels(nullptr, 0, Rect2DClipUnlimited);
  EXPECT_EQ(e.beginLines, 0);
  Line2DItem items[2] = {{0, 0, 1, 1, PackedColor(), PackedColor()}, {2, 2, 3, 3, PackedColor(), PackedColor()}};
  e.DrawLinesRel(items, 2, {0, 0, 10, 10});
  // Both lines share one batch.
  EXPECT_EQ(e.beginLines, 1);
  ASSERT_EQ(e.lines.size(), 2u);
  EXPECT_EQ(e.lines[1].line.x0, 79.0f);
  EXPECT_EQ(e.lines[1].clip.y, 58.0f);
  // This call takes fractions of the area, not pixels: x = 1 becomes 77 + 870 = 947, and a clip
  // width of 1 becomes 870.
  e.DrawLine2({0, 0, 1, 1}, PackedColor(), PackedColor(), {0, 0, 1, 1});
  EXPECT_EQ(e.beginLines, 2);
  EXPECT_EQ(e.lines.back().line.x1, 947.0f);
  EXPECT_EQ(e.lines.back().clip.w, 870.0f);
}

TEST(EngineFrameStats, HistoryStartsAtSeventyAndShifts) {
  RecordingEngine e;
  EXPECT_EQ(e.GetAvgFrameDuration(16), 70.0f);
  // The history has 16 entries, so asking for 40 averages those 16.
  EXPECT_EQ(e.GetAvgFrameDuration(40), e.GetAvgFrameDuration(16));
  EXPECT_EQ(e.GetMaxFrameDuration(0), 0u);
  EXPECT_NEAR(e.GetMaxFrameTime(), 0.07f, 1e-6);
  // 70 ms at 60 refreshes per second is 0.07 * 60 = 4.2, and the maximum is given as the whole
  // number 4.
  EXPECT_NEAR(e.GetAvgFrameRefreshes(), 4.2f, 1e-5);
  EXPECT_EQ(e.GetMaxFrameRefreshes(), 4);
  // The first finished frame only starts the clock.
  e.FinishFrameStats();
  EXPECT_EQ(e.FrameDurations()[15], 70u);
  Platform::Sleep(5);
  e.FinishFrameStats();
  // Only a lower bound, as a sleep may last longer than asked. The newest duration is in the last
  // entry and the older ones move down by one.
  EXPECT_GE(e.FrameDurations()[15], 5u);
  EXPECT_EQ(e.FrameDurations()[14], 70u);
  EXPECT_EQ(e.GetLastFrameDuration(), e.FrameDurations()[15]);
  e.ResetFrameHistory(20);
  EXPECT_EQ(e.GetAvgFrameDuration(16), 20.0f);
}

TEST(EngineMessages, IdsAndReplacement) {
  RecordingEngine e;
  // An id of -1 asks for a new one, so the two messages stay side by side. A given id, as with 5
  // below, replaces the message that has it.
  int32_t a = e.ShowMessage(-1, 0, 1000, "one");
  int32_t b = e.ShowMessage(-1, 0, 1000, "two");
  EXPECT_NE(a, b);
  EXPECT_EQ(e.Messages().size(), 2u);

  RecordingEngine f;
  EXPECT_EQ(f.ShowMessage(5, 0, 2000, "a"), 5);
  // The ticks around the call bracket the expiry, so the check holds however long the call takes.
  uint32_t before = Platform::TickCount();
  EXPECT_EQ(f.ShowMessage(5, 0, 3000, "b"), 5);
  uint32_t after = Platform::TickCount();
  ASSERT_EQ(f.Messages().size(), 1u);
  EXPECT_STREQ(f.Messages()[0].text.Data(), "b");
  EXPECT_GE(f.Messages()[0].expiry, before + 3000);
  EXPECT_LE(f.Messages()[0].expiry, after + 3000);
  f.ShowMessageF(100, "%d%%", 50);
  EXPECT_STREQ(f.Messages().back().text.Data(), "50%");
}

TEST(EngineMessages, FrameDiagnosticTextGoesToTheEngineUnchanged) {
  RecordingEngine e;
  VRNFrameFunctions frame;
  frame.SetEngine(&e);
  // The first call stores the new message's id in the handle, so the second call replaces that
  // message instead of adding one.
  int32_t handle = -1;
  // The percent signs would be taken for conversions with no arguments if the text were used as a
  // format.
  frame.DiagText(handle, 0, 1000, "load 10%d");
  frame.DiagText(handle, 0, 1000, "load 20%s");
  ASSERT_EQ(e.Messages().size(), 1u);
  EXPECT_STREQ(e.Messages()[0].text.Data(), "load 20%s");
  frame.ShowMessage(500, "timed");
  EXPECT_EQ(e.Messages().size(), 2u);
  frame.SetEngine(nullptr);
  // Without an engine the call does nothing, and the count stays at 2.
  frame.ShowMessage(500, "nobody");
  EXPECT_EQ(e.Messages().size(), 2u);
}

TEST(EngineMessages, ByteSizesFitTwentyBytes) {
  // Units are steps of 1024, but the next unit starts where rounding would show 1000: 1023488 is
  // 999.5 * 1024 and becomes 1.0 MB. Below 9.5 of a unit one decimal is shown: 9727 / 1024 is
  // 9.499 and gives 9.5 KB, while 9728 is exactly 9.5 and gives 10 KB.
  const struct {
    uint32_t bytes;
    const char *text;
  } cases[] = {{999, "999 B"},         {1000, "1.0 KB"},       {9727, "9.5 KB"},
               {9728, "10 KB"},        {1023487, "999 KB"},    {1023488, "1.0 MB"},
               {1048051711, "999 MB"}, {1048051712, "1.0 GB"}, {0xFFFFFFFFu, "4.0 GB"}};
  for (const auto &c : cases) {
    char buffer[20];
    Engine::FormatByteSize(c.bytes, buffer);
    EXPECT_STREQ(buffer, c.text) << c.bytes;
  }
}

// The map control over a world of 128 land squares of 50 m (6400 m across)
// on an 800 x 600 2D area: its construction from the class, the
// conversions, the view, keys, dragging and the zoom animation, and the
// shapes it draws, read back from the recording engine and viewport.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticMap.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Ui/staticMapFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace staticmaptest {

// ---- construction ----

TEST_F(StaticMapTest, TheFactoryReadsTheClass) {
  // The log is emptied first, so the check at the end sees just the lines written while this
  // control was made.
  frame.lines.clear();
  ASSERT_NE(Make(), nullptr);
  EXPECT_EQ(map->GetType(), CTMap);
  EXPECT_FLOAT_EQ(map->GetScale(), 0.5f);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), 0);
  EXPECT_FLOAT_EQ(map->GetOffsetY(), 0);
  EXPECT_TRUE(map->IsEnabled());
  const Vector3P center = map->GetDefaultCenter();
  EXPECT_FLOAT_EQ(center.X(), 6400) << "clamped into the world";
  EXPECT_FLOAT_EQ(center.Z(), 200);
  EXPECT_TRUE(map->GridNumbersOverLines());
  EXPECT_FLOAT_EQ(map->GetCursorLineWidth(), 0.5f) << "the default without the key";
  // The bank counts loads by the full name, so this also proves that ".paa" was added to the path
  // from the class.
  EXPECT_GE(engine.textBank.loads["map\\tree.paa"], 1) << "the symbol's picture with its default extension";
  EXPECT_EQ(map->GetColor(MapColorLevels).Value(), 0xFF0000FFu);
  EXPECT_EQ(map->GetMapFont(MapFontLevel).size, 0.04f);
  EXPECT_EQ(std::count(engine.fontLoads.begin(), engine.fontLoads.end(), "PlainFont"), 6);
  // A missing key is reported with the path of its class, so a log that names none of the three
  // classes means that no key was missed in them.
  for (const char *cls : {"RscMap", "IslandMap", "Testland"}) EXPECT_FALSE(frame.Has(cls)) << "every key is there";
}

TEST_F(StaticMapTest, MissingAndMalformedKeys) {
  // The value "-" leaves the key out of the class text, as the missing entry reported below shows.
  // The sea colour gets two numbers where four are needed.
  Load(MapClassText({{"scaleMin", "-"}, {"colorSea[]", "{1, 1}"}}));
  ASSERT_NE(Make(), nullptr);
  EXPECT_TRUE(frame.Has("No entry 'config.cpp/RscMap.scaleMin'."));
  EXPECT_EQ(map->GetColor(MapColorSea).Value(), 0xFFFFFFFFu) << "two numbers read as white";
  // The missing limit reads 0, which no view can use: it is reported, and
  // a scale of 0 is never taken.
  EXPECT_TRUE(frame.Has("must be above 0"));
  EXPECT_FLOAT_EQ(map->GetScale(), 0.5f);
  // A scale of 0 would make the world infinitely wide, as the width is one over the scale.
  // SetScale therefore refuses it and keeps the scale it had.
  map->SetScale(0);
  EXPECT_FLOAT_EQ(map->GetScale(), 0.5f) << "the previous scale is kept";
  // With the lower limit at 0, a huge turn of the wheel would bring the scale down to 0. It is
  // refused in the same way, so the width and the offsets stay finite.
  map->OnMouseZChanged(-1e30f);
  EXPECT_FLOAT_EQ(map->GetScale(), 0.5f);
  EXPECT_TRUE(std::isfinite(map->GetWorldWidth()));
  EXPECT_TRUE(std::isfinite(map->GetOffsetX()));
}

// The frequency is one over the period, so 0.5 gives 2. A period of 0 must not be divided by and
// gives 0. Without the key the frequency is 0 as well, but the second colour differs too: it is
// then red instead of the blue that the class gives.
TEST_F(StaticMapTest, BlinkingOfThePlayersMark) {
  struct Case {
    const char *period;
    float frequency;
    uint32_t colorMe2;
  };
  const Case cases[] = {{"0.5", 2, 0xFF0000FFu}, {"0", 0, 0xFF0000FFu}, {"-", 0, 0xFFFF0000u}};
  for (const Case &c : cases) {
    Load(MapClassText(), IslandMapText({{"blinkingPeriodMe", c.period}}));
    ASSERT_NE(Make(), nullptr);
    EXPECT_FLOAT_EQ(map->GetMeBlinkFrequency(), c.frequency) << c.period;
    EXPECT_EQ(map->GetIslandColor(MapIslandMe2).Value(), c.colorMe2) << c.period;
  }
}

// The key alone isn't enough: the interval is shown in the legend, so without a Legend class the
// flag reads false although the key is 1. The second load adds the class and keeps the key.
TEST_F(StaticMapTest, TheContourIntervalNeedsALegend) {
  Load(MapClassText({{"showCountourInterval", "1"}}));
  ASSERT_NE(Make(), nullptr);
  EXPECT_FALSE(map->ShowsContourInterval());
  EXPECT_EQ(map->GetLegend(), nullptr);
  Load(MapClassText({{"showCountourInterval", "1"}},
                    "class Legend { x = 0.1; y = 0.2; w = 0.3; h = 0.1; font = \"PlainFont\"; sizeEx = 0.03; "
                    "colorBackground[] = {1, 1, 1, 0.5}; color[] = {0, 0, 0, 1}; };\n"));
  ASSERT_NE(Make(), nullptr);
  EXPECT_TRUE(map->ShowsContourInterval());
  ASSERT_NE(map->GetLegend(), nullptr);
  EXPECT_FLOAT_EQ(map->GetLegend()->w, 0.3f);
}

// ---- coordinates and view ----

TEST_F(StaticMapTest, CoordinatesAtTheDefaultScale) {
  // Screen units are fractions of the 2D area. At scale 0.5 the world is 1 / 0.5 = 2 screen widths
  // across, and 2 * 800 / 600 = 2.667 screen heights, which keeps a metre equally long on both
  // axes.
  ASSERT_NE(Make(), nullptr);
  EXPECT_FLOAT_EQ(map->GetWorldWidth(), 2);
  EXPECT_FLOAT_EQ(map->GetWorldHeight(), 2.6666667f);
  const Point2DFloat middle = map->WorldToScreen(Vector3P(3200, 0, 3200));
  EXPECT_FLOAT_EQ(middle.x, 1.0f);
  EXPECT_FLOAT_EQ(middle.y, 1.3333334f);
  const Vector3P back = map->ScreenToWorld(middle);
  EXPECT_NEAR(back.X(), 3200, 0.01f);
  EXPECT_NEAR(back.Z(), 3200, 0.01f);
  // This converts a distance, so the offset plays no part: 640 of 6400 m is a tenth of the world,
  // 0.2 wide and 0.267 high. The height is negative because screen y grows downwards while Z grows
  // upwards on the map.
  const Point2DFloat d = map->DWorldToScreen(Vector3P(640, 0, 640));
  EXPECT_FLOAT_EQ(d.x, 0.2f);
  EXPECT_FLOAT_EQ(d.y, -0.26666668f);
  // Just the alpha is halved, from FF to 80; the colour bytes stay the same.
  EXPECT_EQ(map->ModulateInactive(PackedColor(0xFF808080u)).Value(), 0x80808080u);
}

TEST_F(StaticMapTest, ScrollingAndCentringStopAtTheWorldsEdges) {
  ASSERT_NE(Make(), nullptr);
  map->ScrollX(10);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), 0.5f) << "the west edge at the centre";
  map->ScrollX(-10);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), -1.5f);
  map->ScrollY(-10);
  EXPECT_FLOAT_EQ(map->GetOffsetY(), -2.1666667f);

  // The middle of the world lies 1.0 wide and 1.333 high from its corner, so the offsets are 0.5 -
  // 1.0 and 0.5 - 1.333.
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), -0.5f);
  EXPECT_FLOAT_EQ(map->GetOffsetY(), -0.8333334f);
  const Vector3P center = map->GetCenter();
  EXPECT_NEAR(center.X(), 3200, 0.01f);
  EXPECT_NEAR(center.Z(), 3200, 0.01f);
  // The control shows 3200 m across, so its inner half reaches from 2400 to 4000 m. The target at
  // 3900 is inside and moves nothing. The one at 4400 is 400 m beyond, which is 400 / 6400 * 2 =
  // 0.125 of the screen.
  map->CenterOn(Vector3P(3900, 0, 3200), true);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), -0.5f) << "within the inner half";
  map->CenterOn(Vector3P(4400, 0, 3200), true);
  EXPECT_FLOAT_EQ(map->GetOffsetX(), -0.625f) << "brought to the inner half's edge";
}

// A zoom changes the scale and then corrects the offset, so that the world point under the cursor
// is the same before and after.
TEST_F(StaticMapTest, TheWheelZoomsAboutTheCursor) {
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  MouseAt(0.5f, 0.5f);
  const Vector3P before = map->ScreenToWorld({0.5f, 0.5f});
  map->OnMouseZChanged(1);
  // One step of the wheel multiplies the scale by e to the power 0.1: 0.5 * 1.10517 = 0.552585.
  EXPECT_FLOAT_EQ(map->GetScale(), 0.55258546f);
  const Vector3P after = map->ScreenToWorld({0.5f, 0.5f});
  EXPECT_NEAR(after.X(), before.X(), 0.01f);
  EXPECT_NEAR(after.Z(), before.Z(), 0.01f);
  map->OnMouseZChanged(0);
  EXPECT_FLOAT_EQ(map->GetScale(), 0.55258546f) << "no step, no change";
  // From 0.95 a whole step would reach about 1.05, so the scale stops at the limit of 1.
  map->SetScale(0.95f);
  map->OnMouseZChanged(1);
  EXPECT_FLOAT_EQ(map->GetScale(), 1.0f) << "the upper limit";
  map->SetScale(-1);
  EXPECT_FLOAT_EQ(map->GetScale(), 0.5f) << "a negative scale is the default";

  // Outside the control the nearest point of the control stays in place.
  map->SetPos(0.2f, 0.1f, 0.6f, 0.8f);
  // The control now covers 0.2 to 0.8 across and 0.1 to 0.9 down. The view must be centred in that
  // rectangle and not on the whole screen.
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  const Point2DFloat centred = map->WorldToScreen(Vector3P(3200, 0, 3200));
  EXPECT_FLOAT_EQ(centred.x, 0.5f) << "in the middle of the moved control";
  EXPECT_FLOAT_EQ(centred.y, 0.5f);
  MouseAt(0.95f, 0.02f);
  // The cursor at 0.95, 0.02 lies right of the control and above it. Its nearest point in the
  // control is the corner 0.8, 0.1, and that is the point the zoom must hold.
  const Vector3P corner = map->ScreenToWorld({0.8f, 0.1f});
  map->OnMouseZChanged(-1);
  const Vector3P kept = map->ScreenToWorld({0.8f, 0.1f});
  EXPECT_NEAR(kept.X(), corner.X(), 0.01f);
  EXPECT_NEAR(kept.Z(), corner.Z(), 0.01f);
}

// ---- keys and dragging ----

TEST_F(StaticMapTest, KeypadKeysScrollAndZoomWhileHeld) {
  ASSERT_NE(Make(), nullptr);
  // The clock counts milliseconds and is set by hand, so each UpdateView sees a known frame time.
  // Pressing the key starts the count for the half second at reduced speed.
  Glob().uiTime = 1000;
  EXPECT_TRUE(map->OnKeyDown(75));
  Glob().uiTime = 1100;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetOffsetX(), 0.05f) << "half speed in the first half second";
  // 600 ms have passed since the last update, but just 0.1 s of them count. At full speed, one
  // screen width a second, that adds 0.1 to the earlier 0.05. The cap keeps a long pause from
  // throwing the view far away.
  Glob().uiTime = 1700;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetOffsetX(), 0.15f) << "full speed, a frame of at most 0.1 s";
  EXPECT_TRUE(map->OnKeyUp(75));
  EXPECT_EQ(map->GetHeldKey(), 0);

  EXPECT_TRUE(map->OnKeyDown(74));
  // This first update takes the key past its slow half second. The scale is read after it, so the
  // next 0.1 s runs at full speed and multiplies the scale by e to the power 0.1.
  Glob().uiTime = 2300;
  map->UpdateView();
  const float scale = map->GetScale();
  Glob().uiTime = 2400;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetScale(), scale * std::exp(0.1f)) << "keypad minus zooms out";
  EXPECT_TRUE(map->OnKeyUp(74));
  EXPECT_EQ(map->GetHeldKey(), 0);
  // False tells the caller that the map has no use for the key, so that it can be handled
  // elsewhere.
  EXPECT_FALSE(map->OnKeyDown(30));
  EXPECT_FALSE(map->OnKeyUp(30));

  // A hidden map does not scroll.
  EXPECT_TRUE(map->OnKeyDown(77));
  // The key stays held while the control is hidden; it is the update that must leave the offset
  // alone.
  map->ShowCtrl(false);
  const float offset = map->GetOffsetX();
  Glob().uiTime = 2600;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetOffsetX(), offset);
}

TEST_F(StaticMapTest, TheInGameMapScrollsOnlyWhileShown) {
  ASSERT_NE(Make(), nullptr);
  Ref<Display> display = new Display();
  // The control counts as part of the in-game map when its parent is the world's map display. Then
  // the world's flag for showing the map decides as well, even though the control itself is
  // visible.
  world._map = display;
  map->SetParent(display);
  world._showMap = false;
  Glob().uiTime = 1000;
  EXPECT_TRUE(map->OnKeyDown(77));
  Glob().uiTime = 1100;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetOffsetX(), 0) << "the in-game map is hidden";
  world._showMap = true;
  // The key has been down for 200 ms, still within the slow half second, so the last 0.1 s gives
  // 0.05. Moving the view east lowers the offset, hence the minus.
  Glob().uiTime = 1200;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetOffsetX(), -0.05f) << "shown: keypad 6 scrolls east";
  // The control and the world let go of the display here, before the local Ref to it ends.
  map->SetParent(nullptr);
  world._map = nullptr;
}

TEST_F(StaticMapTest, DraggingKeepsTheGrabbedPointUnderTheCursor) {
  ASSERT_NE(Make(), nullptr);
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->OnRButtonDown(0.4f, 0.5f);
  // This is taken right after the button goes down and before the mouse moves, so it is the world
  // point that the drag has to carry along.
  const Vector3P grabbed = map->ScreenToWorld({0.4f, 0.5f});
  map->OnMouseMove(0.5f, 0.5f);
  const Point2DFloat now = map->WorldToScreen(grabbed);
  EXPECT_NEAR(now.x, 0.5f, 1e-5f);
  EXPECT_NEAR(now.y, 0.5f, 1e-5f);
  map->OnRButtonUp(0.5f, 0.5f);
  EXPECT_FALSE(map->IsDragging());
  // The kind is set to a marker on purpose, so that finding none afterwards proves that
  // OnMouseHold cleared it.
  map->GetMouseOver().kind = MapOverMarker;
  map->OnMouseHold(0.5f, 0.5f);
  EXPECT_EQ(map->GetMouseOver().kind, MapOverNone) << "the plain map finds no sign";
}

// ---- the zoom animation ----

TEST_F(StaticMapTest, TheAnimationFliesThroughItsKeys) {
  ASSERT_NE(Make(), nullptr);
  Glob().uiTime = 5000;
  map->AddAnimationPhase(1, 0.25f, Vector3P(1000, 0, 1000));
  map->AddAnimationPhase(2, 0.1f, Vector3P(2000, 0, 2000));
  ASSERT_EQ(map->GetAnimationKeys().Size(), 2);
  // Each phase's duration is added to the end of the one before and not to the current time: 5000
  // + 1000 = 6000, then 6000 + 2000 = 8000.
  EXPECT_EQ(map->GetAnimationKeys()[0].time, 6000);
  EXPECT_EQ(map->GetAnimationKeys()[1].time, 8000);
  EXPECT_TRUE(map->IsAnimEmpty()) << "nothing runs before the commit";
  map->AnimCommit();
  EXPECT_FALSE(map->IsAnimEmpty());
  // At exactly the last key's time the view takes that key's scale and centre, and the animation
  // still counts as running. One millisecond later it is over.
  Glob().uiTime = 8000;
  map->UpdateView();
  EXPECT_FLOAT_EQ(map->GetScale(), 0.1f);
  const Vector3P center = map->GetCenter();
  EXPECT_NEAR(center.X(), 2000, 1);
  EXPECT_NEAR(center.Z(), 2000, 1);
  EXPECT_FALSE(map->IsAnimEmpty());
  Glob().uiTime = 8001;
  map->UpdateView();
  EXPECT_TRUE(map->IsAnimEmpty()) << "past the last key";

  // A huge duration stays within the clock's range.
  map->AddAnimationPhase(1e9f, 0.5f, Vector3P());
  // 1e9 seconds are 1e12 milliseconds, more than a 32-bit time can hold, so the time stops at the
  // largest value instead of wrapping to the past. The new key is at index 0 because the finished
  // flight has left none behind.
  EXPECT_EQ(map->GetAnimationKeys()[0].time, 2147483647);
}

// The key builds a flight with one phase and commits it by itself. Its length in seconds is the
// logarithm of the ratio between the two scales, so a longer zoom takes more time.
TEST_F(StaticMapTest, KeypadMultiplyReturnsToTheDefaultScale) {
  ASSERT_NE(Make(), nullptr);
  EXPECT_TRUE(map->OnKeyDown(55));
  ASSERT_EQ(map->GetAnimationKeys().Size(), 1);
  EXPECT_EQ(map->GetAnimationKeys()[0].time, Glob().uiTime) << "at the default scale: at once";
  EXPECT_FALSE(map->IsAnimEmpty());

  // From 0.125 to 0.5 is a factor of 4, and ln 4 = 1.386 s gives the 1386 ms below. The count of
  // one key shows that the second press replaces the first flight instead of adding to it.
  map->SetScale(0.125f);
  map->CenterOn(Vector3P(3000, 0, 3000), false);
  EXPECT_TRUE(map->OnKeyDown(55));
  ASSERT_EQ(map->GetAnimationKeys().Size(), 1);
  EXPECT_EQ(map->GetAnimationKeys()[0].time, Glob().uiTime + 1386) << "ln 4 seconds";
  EXPECT_FLOAT_EQ(map->GetAnimationKeys()[0].zoom, 0.5f);
  EXPECT_TRUE(map->OnKeyDown(75));
  EXPECT_TRUE(map->IsAnimEmpty()) << "a keypad key stops the flight";
}

// ---- without a world ----

TEST_F(StaticMapTest, WithoutAWorldNothingIsDrawnAndPointsAreTheOrigin) {
  ASSERT_NE(Make(), nullptr);
  // The conversions depend on the landscape for the size of the world. Without one they must
  // return zeros, and the drawing calls must return before they use it.
  GLandscape = nullptr;
  const Point2DFloat p = map->WorldToScreen(Vector3P(100, 0, 100));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  const Vector3P w = map->ScreenToWorld({0.5f, 0.5f});
  EXPECT_EQ(w.X(), 0);
  EXPECT_EQ(w.Z(), 0);
  std::vector<std::string> log;
  uitest::AddTextNoteCommand("mapNote", uitest::NoteToLog);
  // The note command writes through this pointer into a local vector, so it is set back to null
  // before the vector goes out of scope.
  uitest::NoteLog() = &log;
  map->SetEventHandler("Draw", "mapNote \"drawn\"");
  map->Draw(&viewport, 1);
  uitest::NoteLog() = nullptr;
  map->DrawLine(Vector3P(0, 0, 0), Vector3P(100, 0, 100), PackedColor(0xFFFFFFFFu));
  map->DrawEllipse(Vector3P(100, 0, 100), 10, 10, 0, PackedColor(0xFFFFFFFFu), false);
  EXPECT_TRUE(engine.lines.empty());
  // The event isn't fired either: a script's handler never runs for a map that has no world to
  // show.
  EXPECT_TRUE(log.empty());
}

TEST_F(StaticMapTest, DrawingFiresTheDrawEvent) {
  ASSERT_NE(Make(), nullptr);
  std::vector<std::string> log;
  uitest::AddTextNoteCommand("mapNote", uitest::NoteToLog);
  uitest::NoteLog() = &log;
  map->SetEventHandler("Draw", "mapNote \"drawn\"");
  map->Draw(&viewport, 1);
  uitest::NoteLog() = nullptr;
  // Comparing the whole log also checks the count: one Draw runs the handler once.
  EXPECT_EQ(log, std::vector<std::string>{"drawn"});
}

// ---- shapes, icons and labels ----

class StaticMapShapesTest : public StaticMapTest {
protected:
  // Limits wide enough for every zoom the cases take.
  void SetUp() override {
    // The base class prepares the fixture first. The class is then loaded again with a lower limit
    // and the control made from it, so the tests below start with a control and don't call Make.
    StaticMapTest::SetUp();
    Load(MapClassText({{"scaleMin", "0.001"}}));
    ASSERT_NE(Make(), nullptr);
  }
  // The world point shown at the pixel.
  Vector3P AtPixel(float x, float y) const { return map->ScreenToWorld({x / 800, y / 600}); }
  // The metres that are the pixels.
  float Metres(float pixels) const { return pixels / 800 * map->GetScale() * 6400; }
  // Sets the zoom so that the world is w screen widths across.
  void WorldWidth(float w) {
    // The width is one over the scale, so 100 screens across needs a scale of 0.01, which the
    // limit of 0.001 allows. The check after it would catch a scale cut off by a limit, which
    // would spoil the sizes the cases expect.
    map->SetScale(1 / w);
    ASSERT_FLOAT_EQ(map->GetWorldWidth(), w);
  }
};

TEST_F(StaticMapShapesTest, AnArrowHasAHeadOfTwoLines) {
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->DrawArrow(AtPixel(100, 200), AtPixel(200, 200), PackedColor(0xFFFF0000u));
  ASSERT_EQ(engine.lines.size(), 3u);
  // The first line is the shaft. Both lines of the head start at the tip, at 200, 200, and end 12
  // pixels back along the shaft and 6 pixels to either side of it.
  const float expected[3][4] = {{100, 200, 200, 200}, {200, 200, 188, 206}, {200, 200, 188, 194}};
  for (int i = 0; i < 3; ++i) {
    const Line2D &line = engine.lines[size_t(i)].line;
    EXPECT_NEAR(line.x0, expected[i][0], 0.01f) << i;
    EXPECT_NEAR(line.y0, expected[i][1], 0.01f) << i;
    EXPECT_NEAR(line.x1, expected[i][2], 0.01f) << i;
    EXPECT_NEAR(line.y1, expected[i][3], 0.01f) << i;
    EXPECT_EQ(engine.lines[size_t(i)].c0.Value(), 0xFFFF0000u);
  }
}

// The rim gets about one segment for each 5 pixels of its length: a radius of 100 is 628 pixels
// round and gives 126, and 10 gives 13. There are at least 6 and at most 720. Dashing draws every
// other one, so 13 become 7.
TEST_F(StaticMapShapesTest, EllipseSegmentCounts) {
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  struct Case {
    float pixels;
    bool dash;
    size_t lines;
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{1, false, 6},   {100, false, 126}, {10, false, 13}, {10, true, 7},
                        {1e6f, false, 720}, {nan, false, 0},  {inf, false, 0}};
  for (const Case &c : cases) {
    engine.lines.clear();
    // NaN and infinity are passed on as they are. They must draw nothing, since no number of
    // segments can be worked out from them.
    const float radius = std::isfinite(c.pixels) ? Metres(c.pixels) : c.pixels;
    map->DrawEllipse(Vector3P(3200, 0, 3200), radius, radius, 0, PackedColor(0xFFFFFFFFu), c.dash);
    EXPECT_EQ(engine.lines.size(), c.lines) << c.pixels << (c.dash ? " dashed" : "");
  }
  // The rim starts at the top point, which moves right (clockwise) as the
  // angle grows: a quarter turn puts it on the east side.
  engine.lines.clear();
  map->DrawEllipse(Vector3P(3200, 0, 3200), Metres(40), Metres(20), 1.5707964f, PackedColor(0xFFFFFFFFu), false);
  ASSERT_FALSE(engine.lines.empty());
  const Point2DFloat middle = map->WorldToScreen(Vector3P(3200, 0, 3200));
  // The radii are 40 pixels across and 20 up. The rim's first point is the top one, so after the
  // quarter turn it lies 20 pixels to the right of the middle, not 40.
  EXPECT_NEAR(engine.lines[0].line.x0, middle.x * 800 + 20, 0.01f);
  EXPECT_NEAR(engine.lines[0].line.y0, middle.y * 600, 0.01f);
  engine.lines.clear();
  map->DrawEllipse(Vector3P(100000, 0, 3200), Metres(10), Metres(10), 0, PackedColor(0xFFFFFFFFu), false);
  EXPECT_TRUE(engine.lines.empty()) << "wholly outside the control";
}

// Without a texture the alpha goes from FF to 7F, so the ground shows through; with one the colour
// is left alone. The fan has 13 triangles, as many as the outline of the same radius has segments.
TEST_F(StaticMapShapesTest, FilledShapesWithoutATextureHalveTheAlpha) {
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  map->FillEllipse(Vector3P(3200, 0, 3200), Metres(10), Metres(10), 0, PackedColor(0xFF00FF00u), nullptr);
  const auto polys = engine.CallsOf("DrawPoly");
  ASSERT_EQ(polys.size(), 13u) << "a fan of triangles";
  EXPECT_EQ(polys[0].args[0], 3);
  EXPECT_EQ(uint32_t(polys[0].args[1]), 0x7F00FF00u);
  Texture *pattern = NamedTexture("pattern");
  map->FillRectangle(Vector3P(3200, 0, 3200), Metres(10), Metres(10), 0.3f, PackedColor(0xFF00FF00u), pattern);
  const auto after = engine.CallsOf("DrawPoly");
  // The recorder wasn't cleared, so these are the 13 triangles and one more call.
  ASSERT_EQ(after.size(), 14u);
  EXPECT_EQ(after.back().args[0], 4) << "one quad";
  EXPECT_EQ(uint32_t(after.back().args[1]), 0xFF00FF00u) << "a textured colour as it is";
}

TEST_F(StaticMapShapesTest, IconLabelsGrowWithTheZoom) {
  Texture *icon = NamedTexture("icon");
  struct Case {
    float worldWidth, textSize;
  };
  // The size passed in is multiplied by the world's width over 20, held between a half and one: 4
  // gives the lower bound and 0.02, 15 gives 0.75 and 0.03, and from 20 on the full 0.04 stays.
  const Case cases[] = {{4, 0.02f}, {15, 0.03f}, {20, 0.04f}, {60, 0.04f}};
  for (const Case &c : cases) {
    WorldWidth(c.worldWidth);
    map->CenterOn(Vector3P(3200, 0, 3200), false);
    viewport.calls.clear();
    map->DrawIconAt(icon, PackedColor(0xFFFFFFFFu), Vector3P(3200, 0, 3200), 16, 16, 0, RString("Camp"), false,
                    nullptr, 0.04f);
    const auto *text = viewport.TextOf("Camp");
    ASSERT_NE(text, nullptr) << c.worldWidth;
    EXPECT_FLOAT_EQ(text->size, c.textSize) << c.worldWidth;
  }
}

TEST_F(StaticMapShapesTest, TheShadowComesFirstInTranslucentBlack) {
  map->CenterOn(Vector3P(3200, 0, 3200), false);
  Texture *icon = NamedTexture("icon");
  // The text size 0.4 is far larger than usual. The shadow is moved in proportion to it, so its
  // shift becomes about 5 pixels and is not lost in rounding.
  map->DrawIcon(icon, PackedColor(0xFF20C020u), 0.5f, 0.5f, 64, 48, 0, RString("Camp"), true, nullptr, 0.4f);
  ASSERT_EQ(engine.rects.size(), 2u);
  EXPECT_EQ(engine.rects[0].pars.colorTL.Value(), 0xCC000000u) << "alpha 204 of an opaque icon";
  EXPECT_EQ(engine.rects[1].pars.colorTL.Value(), 0xFF20C020u);
  const float f = 0.2f; // the label's size at the default zoom (world 2 screens wide): half of 0.4
  EXPECT_NEAR(engine.rects[0].rect.x - engine.rects[1].rect.x, std::round(0.03f * f * 800), 0.5f);
  EXPECT_NEAR(engine.rects[0].rect.y - engine.rects[1].rect.y, std::round(0.04f * f * 600), 0.5f);
  EXPECT_FLOAT_EQ(engine.rects[1].rect.w, 80) << "64 of 640 reference pixels";
  EXPECT_FLOAT_EQ(engine.rects[1].rect.h, 60);
  ASSERT_EQ(viewport.Of(uitest::RecordingViewport::Text).size(), 2u);
  const auto *shadowText = viewport.Of(uitest::RecordingViewport::Text)[0];
  const auto *labelText = viewport.Of(uitest::RecordingViewport::Text)[1];
  EXPECT_EQ(shadowText->c0.Value(), 0xCC000000u);
  // The icon is 80 of 800 pixels wide around 0.5, so its right edge is at 0.5 + 0.05. Taking off
  // half the text's height below centres the label on the icon.
  EXPECT_FLOAT_EQ(labelText->from.x, 0.55f) << "from the icon's right edge";
  EXPECT_FLOAT_EQ(labelText->from.y, 0.5f - f / 2);
  EXPECT_NEAR(shadowText->from.x - labelText->from.x, 0.03f * f, 1e-6f);
}

TEST_F(StaticMapShapesTest, AnIconOutsideTheControlDrawsNoLabel) {
  map->SetPos(0.25f, 0.25f, 0.5f, 0.5f);
  Texture *icon = NamedTexture("icon");
  // 16 reference pixels are 20 pixels: the icon ends a pixel left of the
  // control, while its label would reach into it.
  const float x = (200 - 1 - 10) / 800.0f;
  // The control begins at pixel 200. The icon's centre is at 189 and its half width is 10, so it
  // ends at 199, and the label goes with it.
  map->DrawIcon(icon, PackedColor(0xFFFFFFFFu), x, 0.5f, 16, 16, 0, RString("A long label"), false, nullptr, 0.04f);
  EXPECT_TRUE(engine.rects.empty());
  EXPECT_TRUE(viewport.calls.empty());
  // Two pixels further right the icon ends at 201 and overlaps the control, so it is drawn.
  map->DrawIcon(icon, PackedColor(0xFFFFFFFFu), x + 2 / 800.0f, 0.5f, 16, 16, 0, RString("A long label"), false,
                nullptr, 0.04f);
  EXPECT_EQ(engine.rects.size(), 1u) << "a pixel inside";
  // The place is the one where the upright icon was left out. Turned by half a radian, its corners
  // reach about 13.6 pixels from the centre, which takes them past pixel 200, so the test against
  // the control must use the turned shape.
  map->DrawIcon(icon, PackedColor(0xFFFFFFFFu), x, 0.5f, 16, 16, 0.5f, RString(), false, nullptr, 0.04f);
  EXPECT_EQ(engine.CallsOf("DrawPoly").size(), 1u) << "a turned icon is a quad";
}

TEST_F(StaticMapShapesTest, NamesSymbolsAndHeights) {
  // Names may grow to twice the given size, where icon labels stop at once. Both widths are at or
  // past that bound, so 0.04 becomes 0.08 in each.
  for (float width : {40.0f, 60.0f}) {
    WorldWidth(width);
    map->CenterOn(Vector3P(3200, 0, 3200), false);
    viewport.calls.clear();
    map->DrawName(Vector3P(3200, 0, 3200), RString("Harbour"), nullptr, 0.04f, PackedColor(0xFFFFFFFFu));
    ASSERT_NE(viewport.TextOf("Harbour"), nullptr);
    EXPECT_FLOAT_EQ(viewport.TextOf("Harbour")->size, 0.08f) << width;
  }

  CStaticMap::Symbol symbol;
  symbol.icon = NamedTexture("tree");
  // The two coefficients bound how far the zoom may scale the symbol: 20 * 0.5 = 10 when the world
  // is 2 screens wide, and 20 * 4 = 80 at 100 screens.
  symbol.size = 20, symbol.coefMin = 0.5f, symbol.coefMax = 4;
  for (const auto &[width, pixels] : {std::pair{2.0f, 10.0f}, std::pair{100.0f, 80.0f}}) {
    WorldWidth(width);
    map->CenterOn(Vector3P(3200, 0, 3200), false);
    engine.rects.clear();
    map->DrawSymbol(symbol, Vector3P(3200, 0, 3200));
    ASSERT_EQ(engine.rects.size(), 1u) << width;
    // Sizes are given for a screen 640 wide, so 10 becomes 12.5 pixels on this one. The tolerance
    // of 1 leaves room for rounding to whole pixels.
    EXPECT_NEAR(engine.rects[0].rect.w, pixels / 640 * 800, 1) << width;
  }

  viewport.calls.clear();
  engine.lines.clear();
  // The height is rounded to the nearest metre and not cut off, so 123.6 is written as 124, in the
  // colour of the level lines.
  map->DrawHeightMark(Vector3P(3200, 0, 3200), 123.6f);
  ASSERT_NE(viewport.TextOf("124"), nullptr);
  EXPECT_EQ(viewport.TextOf("124")->c0.Value(), map->GetColor(MapColorLevels).Value());
  EXPECT_EQ(engine.lines.size(), 4u) << "the square around the point";
}

} // namespace staticmaptest

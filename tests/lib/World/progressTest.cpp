// The progress display of long loads: starting and nesting, the delay and
// the drawing intervals of refreshes, the painting of title, block and bar,
// the loading screen taking over, late-refresh warnings, finishing and the
// world's shutdown progress.
#include "lib/World/progress.hpp"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/loadingScreen.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace progresstest {

// The application clock the test sets (advancing by `step` on each read
// when set) and the error lines.
class ClockFrame : public AppFrameFunctions {
public:
  // The frame functions installed before are kept and put back by the destructor, so instances
  // must end in the reverse order of their creation. Copying is deleted because a copy would
  // restore the pointer a second time.
  ClockFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~ClockFrame() override { GFrameFunctions = _previous; }
  ClockFrame(const ClockFrame &) = delete;
  ClockFrame &operator=(const ClockFrame &) = delete;

  // The answer is the time before the advance: with now = 500 and step = 1, successive reads give
  // 500, 501, 502. With step 0 the clock stands still, and code that waits for a later time would
  // not come to an end.
  int32_t AppTimeMs() override {
    const int32_t time = now;
    now += step;
    return time;
  }
  // Text beyond 511 characters is cut, as vsnprintf keeps room for the terminator in the buffer.
  void ErrorLine(const char *format, va_list args) override {
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    errors.push_back(buffer);
  }
  void ReportLine(const char *, va_list) override {}

  int32_t now = 0;
  int32_t step = 0;
  std::vector<std::string> errors;

private:
  AppFrameFunctions *_previous;
};

// A recording engine of 1000 x 800 that keeps track of its open frame and
// whose text bank, refresh lock and rate the test sets.
class ProgressEngine : public texttest::FixedWidthEngine {
public:
  ProgressEngine() {
    height = 800;
    // The interface's 2D area is the whole screen.
    EngineViewSettings view = GetViewSettings();
    // With the area running from 0 to 1, a screen fraction times the width or height gives the
    // pixel directly: 0.5 down is 400 of 800. The positions expected by the painting tests rest on
    // this.
    view.uiTopLeftX = view.uiTopLeftY = 0;
    view.uiBottomRightX = view.uiBottomRightY = 1;
    SetViewSettings(view);
  }
  int32_t InitDraw(bool sceneEnabled) override {
    const int32_t answer = FixedWidthEngine::InitDraw(sceneEnabled);
    // A frame counts as open only when the base engine accepts it, so a refused InitDraw leaves
    // inFrame as it was.
    if (answer) inFrame = true;
    return answer;
  }
  void FinishDraw(bool a, bool b, RString name) override {
    FixedWidthEngine::FinishDraw(a, b, name);
    inFrame = false;
  }
  void InitProgressDraw() override { Record("InitProgressDraw"); }
  bool IsInFrame() const override { return inFrame; }
  bool IsRefreshLocked() const override { return locked; }
  int32_t RefreshRate() const override { return rate; }
  int32_t GetFramesAhead() const override { return framesAhead; }
  // Clearing hasTextBank makes the engine answer null here, which the readiness test at the end
  // uses.
  AbstractTextBank *TextBank() override { return hasTextBank ? &bank : nullptr; }

  // The frame calls, in order.
  std::vector<std::string> FrameCalls() const {
    // Other recorded calls are left out, so the exact sequences the tests compare do not depend on
    // what is painted inside a frame.
    std::vector<std::string> out;
    for (const Call &c : calls)
      if (c.name == "FinishDraw" || c.name == "NextFrame" || c.name == "BeforeDraw" || c.name == "InitDraw" ||
          c.name == "Clear" || c.name == "InitProgressDraw")
        out.push_back(c.name);
    return out;
  }
  // The rectangles of the progress (not of text glyphs).
  std::vector<Rect2DCall> Fills() const {
    std::vector<Rect2DCall> out;
    // The draw spec tells the two kinds of rectangle apart. The title test uses the opposite
    // condition to collect the glyphs.
    for (const Rect2DCall &r : rects)
      if (r.pars.spec == Draw2DDefaultSpec) out.push_back(r);
    return out;
  }

  bool inFrame = false;
  bool locked = false;
  int32_t rate = 60;
  int32_t framesAhead = 1;
  bool hasTextBank = true;
};

// A global, since the alive list is given a plain function that carries no state. The fixture sets
// it to zero for each test, and tests set it again after their own setup.
int CountAlive = 0;
void CountingAlive() { ++CountAlive; }

// Puts the test clock, engine and alive list in place of the global ones. The clock is declared
// first, so it is built before the other two and destroyed after them.
class ProgressTest : public ::testing::Test {
protected:
  ProgressTest() {
    _previousEngine = GEngine;
    GEngine = &engine;
    _previousAlive = InstallGlobalAlive(&alive);
    alive.Add(&CountingAlive);
    CountAlive = 0;
    ProgressDisplayRecord().clear();
  }
  // The body runs before the members are destroyed, so the globals let go of engine and alive
  // while both still exist. Switching off the warning and clearing the loading screen here lets
  // tests end without undoing them.
  ~ProgressTest() override {
    EnableProgressRefreshWarning(false);
    SetLoadingScreen(nullptr);
    // If the pointer handed back at installation is this fixture's own list, null goes in instead,
    // as reinstalling it would leave the global pointing at a destroyed member.
    InstallGlobalAlive(_previousAlive == &alive ? nullptr : _previousAlive);
    GEngine = _previousEngine;
    // Drops the interface font that one test parses into the configuration, so a later text start
    // does not find it.
    Pars().Clear();
  }
  // Refreshes every `step` ms from the clock's time until a drawing (a frame
  // step's BeforeDraw), up to `limit`; the time of that drawing, or -1.
  int32_t NextDraw(int32_t step, int32_t limit) {
    // The count is taken on entry and only a change matters, so earlier drawings do no harm. The
    // clock moves before each refresh: from 0 with step 10 the first refresh is at 10. The clock
    // stays at the drawing found, so a further call goes on from there. Starting at or past the
    // limit gives -1 without a refresh.
    const int before = engine.counts["BeforeDraw"];
    while (clock.now < limit) {
      clock.now += step;
      ProgressRefresh();
      if (engine.counts["BeforeDraw"] != before) return clock.now;
    }
    return -1;
  }

  ClockFrame clock;
  ProgressEngine engine;
  GlobalAliveImplementation alive;

private:
  Engine *_previousEngine;
  GlobalAliveInterface *_previousAlive;
};

// Installs a watchdog (running unless switched off) for the scope.
struct WatchdogScope {
  explicit WatchdogScope(const char *commandLine) : watchdog(commandLine, false) {
    // The watchdog member is fully built before this body runs, and the destructor body takes it
    // out of the global before the member is destroyed. A scope declared ahead of a progress also
    // outlives it.
    previous = GFreezeWatchdog.exchange(&watchdog);
  }
  ~WatchdogScope() { GFreezeWatchdog.store(previous); }
  FreezeWatchdog watchdog;
  FreezeWatchdog *previous;
};

// ---- starting ----

TEST_F(ProgressTest, WithoutAnEngineNoProgressStarts) {
  // The fixture's destructor restores the earlier engine, so the test need not put it back.
  GEngine = nullptr;
  EXPECT_EQ(StartProgress(false).GetRef(), nullptr);
  EXPECT_EQ(StartProgress(false, RString("Loading")).GetRef(), nullptr);
  // The cast selects the overload that takes a display.
  EXPECT_EQ(StartProgress(false, static_cast<ProgressDisplay *>(nullptr)).GetRef(), nullptr);
  EXPECT_TRUE(ProgressDisplayRecord().empty());
  EXPECT_EQ(CurrentProgress(), nullptr);
}

TEST_F(ProgressTest, AStartRaisesTheWatchdogLimitAndTheFirstIsActiveAndOwnsTheFrame) {
  WatchdogScope scope("prog");
  // A value of its own, so that the limit read after the start can only come from the start.
  scope.watchdog.SetLimit(5000);
  Ref<Progress> first = StartProgress(false);
  EXPECT_EQ(scope.watchdog.Limit(), ProgressWatchdogLimitMs);
  EXPECT_EQ(CurrentProgress(), first.GetRef());
  EXPECT_EQ(ActiveProgress(), first.GetRef());
  EXPECT_TRUE(first->OwnsFrame());
  Ref<Progress> second = StartProgress(false);
  EXPECT_EQ(CurrentProgress(), second.GetRef());
  EXPECT_EQ(ActiveProgress(), first.GetRef());
  EXPECT_EQ(second->GetPrevious(), first.GetRef());
  EXPECT_FALSE(second->OwnsFrame());
  // The second progress goes first, leaving the first one to finish as the current one.
  second = nullptr;
  first->Finish();
  first = nullptr;
  // Inside an open frame the first progress does not own it.
  engine.inFrame = true;
  Ref<Progress> inside = StartProgress(false);
  EXPECT_FALSE(inside->OwnsFrame());
}

TEST_F(ProgressTest, ATextStartWithoutFontTakesTheProgressFontOfTheInterface) {
  const std::string text = "class CfgInGameUI { class ProgressFont { font = \"plainFont\"; size = 0.04; }; };";
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  engine.fonts["plainFont"] = new texttest::FakeFont("plainFont", 9, 1);
  Ref<Progress> progress = StartProgress(false);
  // The last two numbers are the delay before drawing and the minimum duration, both in
  // milliseconds.
  progress->StartText(RString("Loading"), 0, 0);
  EXPECT_EQ(progress->GetFont(), engine.fonts["plainFont"].GetRef());
  EXPECT_FLOAT_EQ(progress->GetFontSize(), 0.04f);
  EXPECT_STREQ(progress->GetTitle().Data(), "Loading");
  // A given font and size are kept.
  Ref<texttest::FakeFont> own = new texttest::FakeFont("ownFont", 9, 1);
  // The configuration still names plainFont at 0.04 here, so the result shows that a given font
  // and size win over it.
  progress->StartText(RString("Saving"), RString("slot"), own.GetRef(), 0.02f, 0, 0);
  EXPECT_EQ(progress->GetFont(), own.GetRef());
  EXPECT_FLOAT_EQ(progress->GetFontSize(), 0.02f);
  EXPECT_STREQ(progress->GetSubtitle().Data(), "slot");
}

TEST_F(ProgressTest, ATitleStartMakesAndAttachesANotFreezeDisplay) {
  Ref<Progress> progress = StartProgress(false, RString("Loading"));
  ASSERT_NE(progress->GetDisplay(), nullptr);
  EXPECT_STREQ(progress->GetDisplay()->GetResource().Data(), "RscDisplayNotFreeze");
  // Stops the test before the two entries are read from a record that is too short.
  ASSERT_GE(ProgressDisplayRecord().size(), 2u);
  EXPECT_EQ(ProgressDisplayRecord()[0], "create RscDisplayNotFreeze Loading");
  EXPECT_EQ(ProgressDisplayRecord()[1], "attach Loading");
}

// ---- the delay and the opening ----

TEST_F(ProgressTest, NothingIsDrawnBeforeTheDelayThenTheOpeningFrames) {
  // Two cleared frames are completed and a third is begun. The closing InitDraw has no FinishDraw
  // after it, so the progress leaves a frame open to paint in.
  const std::vector<std::string> opening = {"InitProgressDraw", "InitDraw",   "Clear",      "FinishDraw", "NextFrame",
                                            "BeforeDraw",       "InitDraw",   "Clear",      "FinishDraw", "NextFrame",
                                            "BeforeDraw",       "InitDraw",   "Clear"};
  // Over the last picture there is neither InitProgressDraw nor Clear, and the sequence starts
  // with BeforeDraw. It too completes two frames and leaves the third open.
  const std::vector<std::string> overLast = {"BeforeDraw", "InitDraw",  "FinishDraw", "NextFrame", "BeforeDraw",
                                             "InitDraw",   "FinishDraw", "NextFrame",  "BeforeDraw", "InitDraw"};
  for (bool drawOverLast : {false, true}) {
    SCOPED_TRACE(drawOverLast);
    clock.now = 0;
    engine.ClearRecord();
    // Each round must start with a closed frame, or its progress would not own the frame and the
    // sequence would differ.
    engine.inFrame = false;
    Ref<Progress> progress = StartProgress(drawOverLast, 500, 0);
    progress->StartText(RString("Loading"), 500, 0);
    // Refreshes run from 10 to 490 and draw nothing. The one at exactly 500 draws, so the delay
    // counts as over once it is reached.
    while (clock.now < 490) {
      clock.now += 10;
      ProgressRefresh();
    }
    EXPECT_TRUE(engine.FrameCalls().empty());
    EXPECT_FALSE(progress->IsDrawn());
    clock.now = 500;
    ProgressRefresh();
    EXPECT_TRUE(progress->IsDrawn());
    EXPECT_EQ(engine.FrameCalls(), drawOverLast ? overLast : opening);
    progress->Finish();
  }
}

// ---- drawing intervals ----

TEST_F(ProgressTest, OnTrackDrawsComeEvery100MsAndTheRefreshesBetweenSignalAlive) {
  Ref<Progress> progress = StartProgress(false);
  progress->StartText(RString("Loading"), 0, 0);
  progress->Draw(); // the opening at 0
  engine.ClearRecord();
  // Zeroed after the opening, so that only the refreshes counted below contribute.
  CountAlive = 0;
  std::vector<int32_t> draws;
  for (int i = 0; i < 3; ++i) draws.push_back(NextDraw(10, 1000));
  EXPECT_EQ(draws, (std::vector<int32_t>{100, 200, 300}));
  // Each interval has ten refreshes: those at 10 to 90 signal alive and the one at 100 draws.
  // Three intervals give 3 x 9 = 27, so a refresh that draws adds nothing to the count.
  EXPECT_EQ(CountAlive, 27);
}

TEST_F(ProgressTest, ALaggingBarIsDrawnSoonerByTheRefreshLock) {
  // Without the lock a lagging bar is redrawn after 50 ms instead of 100. With it the interval is
  // the whole milliseconds of a refresh times one more than the frames ahead: rate 50 with 3 ahead
  // gives 20 x 4 = 80.
  struct Case {
    bool locked;
    int32_t rate;
    int32_t framesAhead;
    int32_t expected;
  } cases[] = {
      {false, 60, 1, 50},
      {true, 60, 1, 32}, // 1000 / 60 = 16, times two frames
      {true, 50, 3, 80},
      {true, 0, 1, 50},  // no rate: the lag interval, no division by zero
      {true, -5, 1, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    engine.locked = c.locked;
    engine.rate = c.rate;
    engine.framesAhead = c.framesAhead;
    clock.now = 1000;
    Ref<Progress> progress = StartProgress(false);
    progress->StartText(RString("Loading"), 0, 0);
    progress->AddTotal(100);
    progress->Draw(); // drawn at 0 %
    // The bar on screen still stands at 0 %, so half the work done since makes it lag.
    progress->SetPos(50);
    // Steps of 1 ms find the interval exactly, counted from the drawing at 1000.
    EXPECT_EQ(NextDraw(1, 2000), 1000 + c.expected);
  }
}

// ---- painting ----

constexpr uint32_t BlockColor = 0xFF1A1A0D;
constexpr uint32_t BarColor = 0xFF1A1A1A;
constexpr uint32_t White = 0xFFFFFFFF;

TEST_F(ProgressTest, PaintingDrawsTheBlockAlongItsTrackAndTheBar) {
  struct Rect {
    float x, y, w, h;
    uint32_t color;
  };
  // The block is 15 wide on a track from 350 to 650, so its left edge travels 285. It takes 3000
  // ms across and then turns back: 1500 and 4500 both give 350 + 142.5 = 492.5. At time 0 there is
  // no block. The bar needs a total: a rest of 10 out of 100 fills 0.9 x 300 = 270. The fills are
  // compared in drawing order, block, bar, filled part, so the white lies over the bar.
  struct Case {
    float total;
    float rest;
    int32_t time;
    std::vector<Rect> fills;
  } cases[] = {
      {0, 0, 4, {{350 + 4 / 3000.0f * 285, 476, 15, 8, BlockColor}}},
      {0, 0, 0, {}},
      {0, 0, 1500, {{492.5f, 476, 15, 8, BlockColor}}},
      {0, 0, 3000, {{635, 476, 15, 8, BlockColor}}},
      {0, 0, 4500, {{492.5f, 476, 15, 8, BlockColor}}},
      {100, 10, 0, {{350, 452, 300, 8, BarColor}, {350, 452, 270, 8, White}}},
      {100, 10, 1500, {{492.5f, 476, 15, 8, BlockColor}, {350, 452, 300, 8, BarColor}, {350, 452, 270, 8, White}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "total " << c.total << " at " << c.time);
    // Started at 0, so the time of the case is also the elapsed time.
    clock.now = 0;
    Ref<Progress> progress = StartProgress(false);
    progress->StartText(RString("Loading"), 0, 0);
    progress->Draw();
    progress->AddTotal(c.total);
    progress->SetRest(c.rest);
    // Drops what the first drawing painted, leaving one frame to compare.
    engine.rects.clear();
    clock.now = c.time;
    progress->DrawFrame();
    std::vector<ProgressEngine::Rect2DCall> fills = engine.Fills();
    // The sizes must agree before the loop indexes both lists with one counter.
    ASSERT_EQ(fills.size(), c.fills.size());
    for (size_t i = 0; i < fills.size(); ++i) {
      EXPECT_FLOAT_EQ(fills[i].rect.x, c.fills[i].x) << i;
      EXPECT_FLOAT_EQ(fills[i].rect.y, c.fills[i].y) << i;
      EXPECT_FLOAT_EQ(fills[i].rect.w, c.fills[i].w) << i;
      EXPECT_FLOAT_EQ(fills[i].rect.h, c.fills[i].h) << i;
      EXPECT_EQ(fills[i].pars.colorTL.Value(), c.fills[i].color) << i;
      // Equal colours at two opposite corners rule out a gradient between them.
      EXPECT_EQ(fills[i].pars.colorBR.Value(), c.fills[i].color) << i;
    }
    if (c.total > 0) {
      EXPECT_FLOAT_EQ(progress->GetShown(), 0.9f);
    }
    progress->Finish();
  }
}

TEST_F(ProgressTest, TheTitleIsWhiteAndCentred) {
  Ref<texttest::FakeFont> font = new texttest::FakeFont("plainFont", 9, 1);
  font->AddHeight(40); // 0.05 of 800 pixels
  Ref<Progress> progress = StartProgress(false);
  progress->StartText(RString("aa"), RString(), font.GetRef(), 0.05f, 0, 0);
  progress->Draw();
  engine.rects.clear();
  progress->DrawFrame();
  std::vector<ProgressEngine::Rect2DCall> glyphs;
  // Rectangles with any other spec than the default are the letters, one for each character of the
  // title.
  for (const auto &r : engine.rects)
    if (r.pars.spec != Draw2DDefaultSpec) glyphs.push_back(r);
  ASSERT_EQ(glyphs.size(), 2u);
  // The width is 2 x 0.05: the left edge at 0.45 of the screen, the top at 0.5.
  EXPECT_FLOAT_EQ(glyphs[0].rect.x, 450);
  EXPECT_FLOAT_EQ(glyphs[0].rect.y, 400);
  EXPECT_EQ(glyphs[0].pars.colorTL.Value(), White);
}

TEST_F(ProgressTest, ADisplayIsUpdatedWithTheElapsedTimeAndTheWork) {
  clock.now = 1000;
  Ref<Progress> progress = StartProgress(false, RString("Loading"));
  progress->AddTotal(100);
  progress->SetPos(50);
  // Removes the entries of creating and attaching the display. The update then shows 1120 - 1000 =
  // 120 ms, the position and the total.
  ProgressDisplayRecord().clear();
  clock.now = 1120;
  progress->DrawFrame();
  EXPECT_EQ(ProgressDisplayRecord(), (std::vector<std::string>{"update Loading 120 50 100", "fade Loading 1"}));
  EXPECT_FLOAT_EQ(progress->GetShown(), 0.5f);
}

// ---- the loading screen ----

// An effect that records its steps and ends when told.
class StepEffect : public TitleEffect {
public:
  StepEffect() : TitleEffect(TitPlain, TitleContent::Text, RString("text"), 1, 1) {}
  void Simulate(float deltaT) override { steps.push_back(deltaT); }
  void Draw() override { ++draws; }
  // The effect never ends by itself, so the test decides in which frame it is removed.
  bool IsTerminated() const override { return ends; }
  std::vector<float> steps;
  int draws = 0;
  bool ends = false;
};

TEST_F(ProgressTest, TheLoadingScreenTakesOverAndFinishedEffectsAreRemoved) {
  WatchdogScope scope("prog");
  auto world = std::make_unique<entitytest::WorldDouble>();
  World *previousWorld = GWorld;
  GWorld = world.get();
  Ref<StepEffect> title = new StepEffect(), ending = new StepEffect(), staying = new StepEffect();
  world->SetTitleEffect(title);
  world->CutEffects().Add(Ref<TitleEffect>(ending.GetRef()));
  // An empty slot between two effects shows that the pass over the list copes with null entries.
  world->CutEffects().Add(Ref<TitleEffect>());
  world->CutEffects().Add(Ref<TitleEffect>(staying.GetRef()));
  Ref<LoadingScreen> screen = new LoadingScreen();
  SetLoadingScreen(screen);
  EXPECT_TRUE(IsLoadingScreenShown());

  clock.now = 10000;
  Ref<Progress> progress = StartProgress(false);
  progress->StartText(RString("Loading"), 0, 0);
  progress->Draw();
  screen->steps.clear();
  engine.rects.clear();
  // Lowered after the first drawing, so the limit checked below must have been raised again by the
  // later frames.
  scope.watchdog.SetLimit(1000);
  clock.now += 100;
  progress->DrawFrame();
  ending->ends = true;
  clock.now += 1000;
  progress->DrawFrame();

  // The first frame follows after 100 ms and passes 0.1 s. The second follows after 1000 ms but
  // passes only 0.3 s: a long gap is capped, so the screen and the effects do not jump.
  EXPECT_EQ(screen->steps, (std::vector<float>{0.1f, 0.3f}));
  EXPECT_TRUE(engine.Fills().empty()); // the screen draws, not the progress
  EXPECT_EQ(scope.watchdog.Limit(), ProgressWatchdogLimitMs);
  ASSERT_GE(title->steps.size(), 2u);
  EXPECT_FLOAT_EQ(title->steps.back(), 0.3f);
  EXPECT_EQ(world->GetTitleEffect(), title.GetRef());
  EXPECT_EQ(world->CutEffects()[0].GetRef(), nullptr);
  // Still at index 2: a finished effect has its slot emptied, and those after it do not move up.
  EXPECT_EQ(world->CutEffects()[2].GetRef(), staying.GetRef());
  // Up to its removal the effect was drawn as often as it was simulated.
  EXPECT_EQ(ending->draws, int(ending->steps.size()));
  title->ends = true;
  clock.now += 50;
  progress->DrawFrame();
  EXPECT_EQ(world->GetTitleEffect(), nullptr);
  progress->Finish();
  progress = nullptr;
  // The progress is released first, and the world is destroyed while GWorld still names it, since
  // its destruction runs a shutdown progress of its own.
  world.reset();
  GWorld = previousWorld;
}

// ---- late refreshes ----

std::vector<std::string> &Reports() {
  // A static inside the function exists from the first use on. It outlives the tests, so each test
  // that reads it clears it first.
  static std::vector<std::string> reports;
  return reports;
}
void RecordReport(const char *title, const Platform::CpuContext &, bool) { Reports().push_back(title); }

TEST_F(ProgressTest, EverySecondLateRefreshIsReportedWithTheThreadsContext) {
  Reports().clear();
  // With a watchdog running, a late refresh goes to the debug log and not to the writer, so it is
  // taken out here.
  FreezeWatchdog *previous = GFreezeWatchdog.exchange(nullptr);
  FrozenReportWriter previousWriter = SetFrozenReportWriter(&RecordReport);
  EnableProgressRefreshWarning(true);
  Ref<Progress> progress = StartProgress(false);
  ProgressRefresh(); // in time: the late mark starts clear
  // The gaps are 300, 300, 300, 100 and 300 ms. The refresh at 600 is late as well, but it only
  // flips the mark back and reports nothing.
  for (int32_t time : {300, 600, 900, 1000, 1300}) {
    clock.now = time;
    ProgressRefresh();
  }
  // The writer is global and the fixture does not restore it, so the test has to.
  SetFrozenReportWriter(previousWriter);
  GFreezeWatchdog.store(previous);
  // 300 and 900 flip the mark to set; 1000 comes in time and clears it, so
  // 1300 is reported again.
  EXPECT_EQ(Reports(), (std::vector<std::string>{"ProgressRefresh not called for 300 ms",
                                                  "ProgressRefresh not called for 300 ms",
                                                  "ProgressRefresh not called for 300 ms"}));
}

TEST_F(ProgressTest, WithTheWatchdogRunningALateRefreshGoesToTheDebugLog) {
  Reports().clear();
  WatchdogScope scope("prog");
  FrozenReportWriter previousWriter = SetFrozenReportWriter(&RecordReport);
  // Must exist before the late refresh, whose line it is to catch.
  testsupport::DebugCapture capture;
  EnableProgressRefreshWarning(true);
  Ref<Progress> progress = StartProgress(false);
  ProgressRefresh(); // in time: the late mark starts clear
  clock.now = 400;
  ProgressRefresh();
  SetFrozenReportWriter(previousWriter);
  EXPECT_TRUE(capture.Has("ProgressRefresh not called for 400 ms"));
  EXPECT_TRUE(Reports().empty());
}

// ---- finishing ----

TEST_F(ProgressTest, FinishWaitsForTheMinimumDuration) {
  Ref<Progress> progress = StartProgress(false, 0, 2000);
  clock.now = 500;
  // Finish waits on the clock without anyone else moving it, so each read has to advance the time.
  clock.step = 1;
  CountAlive = 0;
  progress->Finish();
  clock.step = 0;
  EXPECT_GE(clock.now, 2000);
  // Leaves room for a few more clock reads once the 2000 ms are reached.
  EXPECT_LT(clock.now, 2010);
  EXPECT_GT(CountAlive, 0); // the active progress was refreshed meanwhile
}

TEST_F(ProgressTest, FinishClosesAnOwnedFrameAndReleasesTitleAndDisplay) {
  Ref<Progress> progress = StartProgress(true);
  progress->StartText(RString("Title"), RString("Sub"), nullptr, 0.03f, 0, 0);
  progress->AddTotal(100);
  ASSERT_TRUE(progress->OwnsFrame());
  ASSERT_TRUE(progress->IsDrawn());
  ASSERT_TRUE(engine.inFrame);
  engine.ClearRecord();
  engine.rects.clear();
  progress->Finish();
  // BeforeDraw comes last with no InitDraw after it, so no frame is open when Finish returns.
  EXPECT_EQ(engine.FrameCalls(), (std::vector<std::string>{"FinishDraw", "NextFrame", "BeforeDraw"}));
  EXPECT_FALSE(engine.Fills().empty()); // painted once more
  EXPECT_EQ(progress->GetTitle().GetLength(), 0);
  EXPECT_EQ(progress->GetSubtitle().GetLength(), 0);
  // The progress was started to draw over the last picture, and finishing it returns this setting
  // to clearing.
  EXPECT_TRUE(progress->ClearsFrames());
  progress = nullptr;
  // A finished progress has nothing left to close, so its destruction reports no error.
  EXPECT_TRUE(clock.errors.empty());
  // A display is let go.
  Ref<ProgressDisplay> display = new ProgressDisplay(RString(ProgressDisplayResource), RString("Shown"));
  Ref<Progress> shown = StartProgress(false, display.GetRef());
  ProgressDisplayRecord().clear();
  shown->Finish();
  EXPECT_EQ(shown->GetDisplay(), nullptr);
  EXPECT_EQ(ProgressDisplayRecord().back(), "detach Shown");
  // The one reference left is the test's own, so the progress has given up its share.
  EXPECT_EQ(display->RefCounter(), 1);
}

TEST_F(ProgressTest, DestroyingAProgressThatLeftItsFrameOpenReportsAndEndsTheFrame) {
  Ref<Progress> progress = StartProgress(false);
  ASSERT_TRUE(progress->OwnsFrame());
  ASSERT_TRUE(engine.inFrame); // the opening left the next frame open
  engine.ClearRecord();
  progress = nullptr;
  EXPECT_EQ(clock.errors, (std::vector<std::string>{"lib/progress(0) : Should not be reached"}));
  // The destructor stops after NextFrame, whereas Finish goes on to BeforeDraw.
  EXPECT_EQ(engine.FrameCalls(), (std::vector<std::string>{"FinishDraw", "NextFrame"}));
  EXPECT_FALSE(engine.inFrame);
}

// ---- nesting ----

TEST_F(ProgressTest, AnInnerProgressIsCurrentWhileTheOuterStaysActive) {
  Ref<Progress> outer = StartProgress(false);
  outer->StartText(RString("Outer"), 0, 0);
  Ref<Progress> inner = StartProgress(false);
  EXPECT_EQ(CurrentProgress(), inner.GetRef());
  EXPECT_EQ(ActiveProgress(), outer.GetRef());
  // Work is added to the current progress, the inner one, while refreshes go to the active one,
  // the outer.
  ProgressAdd(7);
  EXPECT_FLOAT_EQ(inner->GetPos(), 7);
  inner = nullptr;
  EXPECT_EQ(CurrentProgress(), outer.GetRef());
  EXPECT_EQ(NextDraw(10, 1000), 100); // ProgressRefresh steps the outer one
  // A progress that dies while not current leaves the current one.
  Ref<Progress> last = StartProgress(false);
  outer->Finish();
  outer = nullptr;
  EXPECT_EQ(CurrentProgress(), last.GetRef());
  EXPECT_EQ(ActiveProgress(), nullptr);
  ProgressRefresh(); // nothing active: nothing happens
  last->Finish();
}

// ---- the world's shutdown ----

TEST_F(ProgressTest, DestroyingTheWorldShowsTheShutdownProgress) {
  auto world = std::make_unique<entitytest::WorldDouble>();
  World *previousWorld = GWorld;
  GWorld = world.get();
  // Cleared after the world is made, so the first entry belongs to its destruction.
  ProgressDisplayRecord().clear();
  world.reset();
  GWorld = previousWorld;
  const std::string text = LocalizeString(IDS_SHUTDOWN).Data();
  const std::vector<std::string> &record = ProgressDisplayRecord();
  // Reading front and back of an empty vector is undefined, so the test stops here if nothing was
  // recorded.
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.front(), "create RscDisplayNotFreeze " + text);
  EXPECT_EQ(record.back(), "detach " + text);
  EXPECT_EQ(CurrentProgress(), nullptr);
  EXPECT_EQ(ActiveProgress(), nullptr);
}

// ---- queries ----

TEST_F(ProgressTest, SceneReadinessAndVisibilityNeedSomethingToShowAndATextBank) {
  Ref<Progress> progress = StartProgress(false);
  EXPECT_FALSE(progress->IsSceneReady());
  EXPECT_FALSE(progress->IsVisible());
  SetLoadingScreen(Ref<LoadingScreen>(new LoadingScreen()));
  EXPECT_TRUE(progress->IsSceneReady());
  // Taken away again, so that the next answers come from the title alone.
  SetLoadingScreen(nullptr);
  progress->StartText(RString("Loading"), 0, 0);
  EXPECT_TRUE(progress->IsSceneReady());
  EXPECT_TRUE(progress->IsVisible());
  // The title is still set, so the missing text bank alone turns both answers to false.
  engine.hasTextBank = false;
  EXPECT_FALSE(progress->IsSceneReady());
  EXPECT_FALSE(progress->IsVisible());
  engine.hasTextBank = true;
  progress->Finish();
}

} // namespace progresstest

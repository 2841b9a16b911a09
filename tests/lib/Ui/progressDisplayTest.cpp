// The progress bar and the loading screens: the bar's drawing and clamping,
// the busy animation and the progress of a screen, the screen's class and
// texts, the variants of the world's screen, the briefing sections of the
// mission's screen and the count that destroys a screen.
#include "lib/Ui/progressDisplay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// The application clock the screens read.
class LoadingClock : public AppFrameFunctions {
public:
  // The clock puts itself in place of the application's frame functions for as long as it lives
  // and then puts the old ones back. Copying is deleted, since the end of a copy would reset the
  // global while the first clock is still in use.
  LoadingClock() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~LoadingClock() override { GFrameFunctions = _previous; }
  LoadingClock(const LoadingClock &) = delete;
  LoadingClock &operator=(const LoadingClock &) = delete;
  int32_t AppTimeMs() override { return now; }
  // Time stands still unless a test moves it, so every switch happens at a known moment.
  int32_t now = 0;

private:
  AppFrameFunctions *_previous;
};

// The answers of the variant choice, in order.
std::vector<float> GRandomAnswers;
// Hands out the prepared answers from the front and gives 0 once they are used up. The answers are
// in a global because a plain function has no object to keep them in.
float NextRandomAnswer() {
  if (GRandomAnswers.empty()) return 0;
  const float r = GRandomAnswers.front();
  GRandomAnswers.erase(GRandomAnswers.begin());
  return r;
}

// The screens depend on global state: the random source, the player's side, the mission's
// configuration and the record of plans. The fixture saves or clears each of these before a test
// and again after it.
class LoadingTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    _previousRandom = SetLoadingRandomSource(NextRandomAnswer);
    _previousSide = GPlayerSide;
    // A class of the mission's configuration wins over the global one, so a leftover from another
    // test would silently replace the screen under test.
    MissionConfig().Clear();
    BriefingPlanRecord().clear();
  }
  void TearDown() override {
    BriefingPlanRecord().clear();
    MissionConfig().Clear();
    GPlayerSide = _previousSide;
    SetLoadingRandomSource(_previousRandom);
    GRandomAnswers.clear();
    UiTest::TearDown();
  }
  // Gives null both for a missing control and for a control of another type.
  static CProgressBar *Bar(ControlsContainer &screen, int32_t idc) {
    return dynamic_cast<CProgressBar *>(screen.GetCtrl(idc));
  }
  // A missing control, a control without text and a null string all read as the empty string.
  static std::string Text(ControlsContainer &screen, int32_t idc) {
    ITextContainer *holder = GetTextContainer(screen.GetCtrl(idc));
    return holder && holder->GetText().Data() ? holder->GetText().Data() : "";
  }
  // As a member, the clock is in place before SetUp runs and stays until after TearDown, so
  // screens never see another clock.
  LoadingClock clock;

private:
  LoadingRandomSource _previousRandom = nullptr;
  int32_t _previousSide = 4;
};

// ---- the progress bar ----

TEST_F(LoadingTest, ProgressBarDrawing) {
  Ref<texttest::FakeTexture> texture = new texttest::FakeTexture("bar.paa", 64, 8);
  // The texture is registered under the name used in the configuration below, and the local
  // reference keeps it alive for the whole test.
  engine.textBank.textures["bar.paa"] = texture.GetRef();
  struct Case {
    const char *what;
    const char *keys;
    float pos;
    float barW;
    float u;
    bool outline;
  } cases[] = {
      {"at the minimum", "colorFrame[] = {0, 0, 1, 1};", 0, -1, 0, false},
      {"full", "colorFrame[] = {0, 0, 1, 1};", 1, 640, 1, true},
      {"half, textured", "colorFrame[] = {0, 0, 1, 1}; texture = \"bar.paa\";", 0.5f, 320, 0.5f, true},
      {"transparent frame", "colorFrame[] = {1, 1, 1, 0};", 1, 640, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The positions are fractions of an 800 by 600 viewport: x 0.1 is 80, y 0.9 is 540, the width
    // 0.8 is 640 and the height 0.02 is 12.
    Config(std::string("class Bar { x = 0.1; y = 0.9; w = 0.8; h = 0.02; colorBar[] = {1, 0, 0, 1}; ") + c.keys +
           " };\n");
    Ref<Control> control = CreateControlOfType(nullptr, CTProgress, 5, *Pars().FindEntry("Bar"));
    auto *bar = dynamic_cast<CProgressBar *>(control.GetRef());
    ASSERT_NE(bar, nullptr);
    bar->SetPos(c.pos);
    viewport.calls.clear();
    bar->Draw(&viewport, 0.5f);
    // A negative width marks the case in which nothing at all is drawn: at the minimum the frame
    // is left out along with the bar.
    if (c.barW < 0) {
      EXPECT_TRUE(viewport.calls.empty());
      continue;
    }
    // One quad for the bar and four lines for the outline. A frame colour with alpha 0 leaves just
    // the quad.
    ASSERT_EQ(viewport.calls.size(), c.outline ? 5u : 1u);
    const Call &quad = viewport.calls[0];
    EXPECT_EQ(quad.kind, uitest::RecordingViewport::Picture);
    EXPECT_EQ(quad.rect.x, 80);
    EXPECT_EQ(quad.rect.y, 540);
    EXPECT_EQ(quad.rect.w, c.barW);
    EXPECT_EQ(quad.rect.h, 12);
    EXPECT_EQ(quad.colors.a, PackedColor(0xFFFF0000u).ModAlpha(0.5f).Value());
    // At half the range the quad is 320 wide and its right edge has u 0.5, so the left half of the
    // texture appears at its normal scale.
    EXPECT_FLOAT_EQ(quad.uv[2], c.u) << "the texture is revealed, not squeezed";
    EXPECT_FLOAT_EQ(quad.uv[7], 1);
    if (!c.outline) continue;
    // Left, top, bottom and right, in drawing order. The last pixels inside the control are 80 +
    // 640 - 1 = 719 and 540 + 12 - 1 = 551. The outline surrounds the full control, also when the
    // bar fills half of it.
    const float lines[4][4] = {{80, 551, 80, 540}, {80, 540, 719, 540}, {80, 551, 720, 551}, {719, 551, 719, 540}};
    for (int i = 0; i < 4; ++i) {
      const Call &line = viewport.calls[1 + i];
      EXPECT_EQ(line.kind, uitest::RecordingViewport::Line);
      EXPECT_EQ(line.from.x, lines[i][0]);
      EXPECT_EQ(line.from.y, lines[i][1]);
      EXPECT_EQ(line.to.x, lines[i][2]);
      EXPECT_EQ(line.to.y, lines[i][3]);
      EXPECT_EQ(line.c0.Value(), PackedColor(0xFF0000FFu).ModAlpha(0.5f).Value());
    }
  }
}

// A position outside the range goes to the nearer end. Not-a-number needs its own rule, since
// every ordering comparison with it is false; it becomes the minimum.
TEST_F(LoadingTest, ProgressBarClampsItsPosition) {
  CProgressBar bar(1);
  const struct {
    float in, stored;
  } cases[] = {{2, 1}, {-1, 0}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto &c : cases) {
    bar.SetPos(c.in);
    EXPECT_EQ(bar.GetPos(), c.stored) << c.in;
  }
  // With the minimum at 2 the result shows that not-a-number gives the minimum of the range and
  // not simply zero.
  bar.SetRange(2, 5);
  bar.SetPos(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(bar.GetPos(), 2);
}

// ---- the plain screen ----

constexpr const char *ScreenControls =
    "class controls { class T1 { type = 0; idc = 101; x = 0; y = 0; w = 1; h = 0.1; };"
    " class T2 { type = 0; idc = 102; x = 0; y = 0.1; w = 1; h = 0.1; };"
    " class Busy { type = 8; idc = 103; x = 0; y = 0.5; w = 1; h = 0.1; colorBar[] = {1, 1, 1, 1}; };"
    " class Work { type = 8; idc = 104; x = 0; y = 0.7; w = 1; h = 0.1; colorBar[] = {1, 1, 1, 1}; }; };";

// The busy bar depends on the time alone, the work bar on the current and the total amount.
TEST_F(LoadingTest, BusyAnimationAndProgress) {
  Config(std::string("class RscX { idd = 9; ") + ScreenControls + " };\n");
  Ref<ProgressDisplay> screen = CreateProgressDisplay(RString("Loading"), RString("RscX"));
  const struct {
    int32_t t;
    float pos;
  } wave[] = {{0, 0}, {3000, 1}, {4500, 0.5f}, {6000, 0}, {7500, 0.5f}};
  // The busy position rises from 0 to 1 in 3000 ms and falls back in the next 3000, then repeats.
  // At 4500 it is halfway down, at 7500 halfway up again, and both give 0.5.
  for (const auto &w : wave) {
    screen->Update(w.t, 0, 0);
    EXPECT_FLOAT_EQ(Bar(*screen, 103)->GetPos(), w.pos) << w.t;
  }
  screen->Update(100, 2, 5);
  CProgressBar *work = Bar(*screen, 104);
  EXPECT_TRUE(work->IsVisible());
  EXPECT_EQ(work->GetMaximum(), 5);
  EXPECT_EQ(work->GetPos(), 2);
  // A total of 0 means that no progress is known, so the bar is hidden and no empty range is
  // shown.
  screen->Update(100, 0, 0);
  EXPECT_FALSE(work->IsVisible());
}

TEST_F(LoadingTest, BusyAnimatedTexturePhase) {
  Config("class RscX { idd = 9; class controls { class Busy { type = 45; idc = 103; x = 0; y = 0; w = 1; h = 1; };"
         " }; };\n");
  Ref<ProgressDisplay> screen = CreateProgressDisplay(RString(""), RString("RscX"));
  // An animated texture under the same idc takes the busy value as its phase: 4500 ms is halfway
  // down the wave, hence 0.5.
  screen->Update(4500, 0, 0);
  auto *animation = dynamic_cast<CAnimatedTexture *>(screen->GetCtrl(103));
  ASSERT_NE(animation, nullptr);
  EXPECT_FLOAT_EQ(animation->GetPhase(), 0.5f);
}

TEST_F(LoadingTest, ScreenClassTextAndCursor) {
  Config(std::string("class RscX { idd = 1; ") + ScreenControls + " };\nclass RscDisplayNotFreeze { idd = 3; " +
         ScreenControls + " };\n");
  const std::string mission = "class RscX { idd = 2; " + std::string(ScreenControls) + " };\n";
  // The mission's configuration defines RscX but not RscDisplayNotFreeze. The first screen
  // therefore comes from the mission with idd 2, and the second from the global configuration with
  // idd 3.
  ASSERT_EQ(MissionConfig().ParseText(mission.c_str(), mission.size(), "description.ext"), LSOK);
  Ref<ProgressDisplay> screen = CreateProgressDisplay(RString("Loading"), RString("RscX"));
  EXPECT_EQ(screen->GetIDD(), 2) << "the mission's class wins";
  EXPECT_EQ(screen->GetCursorName().GetLength(), 0) << "the cursor is off";
  EXPECT_EQ(Text(*screen, 101), "Loading");
  EXPECT_EQ(CreateNotFreezeDisplay(RString("Wait"))->GetIDD(), 3);

  // A class that does not exist still gives a screen, one without controls, so callers can update
  // and draw it without a check.
  Ref<ProgressDisplay> missing = CreateProgressDisplay(RString("Loading"), RString("RscMissing"));
  EXPECT_EQ(missing->ControlCount(), 0);
  viewport.calls.clear();
  missing->Update(1000, 1, 2);
  missing->Draw(1);
  EXPECT_TRUE(viewport.calls.empty()) << "a screen without controls draws nothing";
}

// The count goes from 1 to 3 with the two AddRef calls and to 2 when the local reference is
// dropped. The first Release returns 1 and the second returns 0, after which the raw pointer must
// not be used.
TEST_F(LoadingTest, TheLastReleaseDestroysTheScreenOnce) {
  Config(std::string("class RscX { idd = 1; ") + ScreenControls + " };\n");
  Ref<ProgressDisplay> made = CreateProgressDisplay(RString("Loading"), RString("RscX"));
  IProgressDisplay *screen = made.GetRef();
  // This separate reference keeps the control alive after its screen. Its parent pointer then
  // tells whether the screen still exists, and must be cleared when the screen goes.
  Ref<Control> text(dynamic_cast<Control *>(made->GetCtrl(101)));
  screen->AddRef();
  screen->AddRef();
  made = nullptr;
  EXPECT_EQ(screen->Release(), 1);
  EXPECT_NE(text->GetParent(), nullptr);
  EXPECT_EQ(screen->Release(), 0);
  EXPECT_EQ(text->GetParent(), nullptr) << "the screen went on the last release";
}

// ---- the world's screen ----

TEST_F(LoadingTest, VariantsShowEachOnceInRandomOrder) {
  // The variants are identical apart from their names, so GetVariant is what tells them apart.
  const std::string variant = "{ idd = 5; " + std::string(ScreenControls) + " };";
  Config("class RscDisplayLoading { class Variants { class A " + variant + " class B " + variant + " class C " +
         variant + " }; };\n");
  // An answer picks among the variants not yet shown. 0.9 of three is C, 0 of the remaining A and
  // B is A, and 0.5 of one can only be B. Then all three are back and 0 gives A.
  GRandomAnswers = {0.9f, 0.0f, 0.5f, 0.0f};
  // The clock is set before the screen is made, because the first variant is chosen at creation
  // and the 10 s count from there, to 11000.
  clock.now = 1000;
  Ref<ProgressDisplay> made = CreateLoadIslandDisplay(RString("World"), RString("Date"));
  auto *screen = dynamic_cast<ProgressDisplayLoadIsland *>(made.GetRef());
  ASSERT_NE(screen, nullptr);
  std::vector<std::string> shown{screen->GetVariant().Data()};
  EXPECT_EQ(Text(*screen, 101), "World");
  EXPECT_EQ(Text(*screen, 102), "Date");
  // The switch goes by the application clock, not by the time passed to Update, which stays 0
  // throughout.
  screen->Update(0, 0, 0);
  EXPECT_EQ(screen->GetVariant(), RString("C")) << "not before 10 s";
  for (int i = 0; i < 3; ++i) {
    clock.now += 10000;
    screen->Update(0, 0, 0);
    shown.push_back(screen->GetVariant().Data());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"C", "A", "B", "A"})) << "the fourth starts a new cycle";
  EXPECT_EQ(Text(*screen, 102), "Date") << "every variant gets the texts";
  EXPECT_EQ(screen->GetCursorName().GetLength(), 0);
}

// An empty Variants class leaves nothing to choose from. The screen is still made, and an Update
// after the switch time must get by without picking from an empty list.
TEST_F(LoadingTest, NoVariantsOnlyMoveTheSwitchTime) {
  Config("class RscDisplayLoading { class Variants {}; };\n");
  Ref<ProgressDisplay> made = CreateLoadIslandDisplay(RString("World"), RString(""));
  auto *screen = dynamic_cast<ProgressDisplayLoadIsland *>(made.GetRef());
  clock.now = 20000;
  screen->Update(0, 0, 0);
  EXPECT_EQ(screen->GetVariant().GetLength(), 0);
  EXPECT_EQ(screen->ControlCount(), 0);
}

// ---- the mission's screen ----

// A network game whose local player the test gives (or none).
class SessionClient : public NetworkClient {};
// Installs itself as the network manager and restores the previous one in its destructor, before
// its own client and player data are destroyed.
class SessionNetwork : public NetworkManager {
public:
  SessionNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~SessionNetwork() override { NetworkManager::SetInstance(_previous); }
  // The method is const but has to return a pointer that allows changes, hence the cast on the
  // member.
  NetworkClient *GetClient() const override { return const_cast<SessionClient *>(&client); }
  int32_t GetPlayer() const override { return 7; }
  // Only player 7 can be found, and only while "known" is set, so a test can move from an unknown
  // local player to a known one.
  const PlayerInfo *FindPlayerInfo(int32_t player) const override {
    return known && player == 7 ? &info : nullptr;
  }
  SessionClient client;
  PlayerInfo info;
  bool known = false;

private:
  NetworkManager *_previous;
};

class MissionScreenTest : public LoadingTest {
protected:
  void SetUp() override {
    LoadingTest::SetUp();
    // The resource has one text line and the briefing control with idc 56. It has no control for
    // the date, which the screen must accept.
    Config(std::string("class RscDisplayLoadMission { idd = 8; class controls {") +
           " class T1 { type = 0; idc = 101; x = 0; y = 0; w = 1; h = 0.1; };"
           " class Brief { type = 9; idc = 56; x = 0; y = 0.2; w = 1; h = 0.5; }; }; };\n");
  }
  // Each call overwrites the same file and then makes a screen from it. The result is null when
  // the page has nothing to show.
  Ref<ProgressDisplay> Screen(const char *page) {
    dir.Write("briefing.html", page);
    const std::string file = (dir.Path() / "briefing.html").string();
    return CreateLoadMissionDisplay(RString(file.c_str()), RString("Mission"), RString("Date"));
  }
  static ProgressDisplayLoadMission *Mission(const Ref<ProgressDisplay> &screen) {
    return dynamic_cast<ProgressDisplayLoadMission *>(screen.GetRef());
  }
  // Returns the text of the section on display, or the empty string when none is selected. The
  // first text field stands in for a section without text of its own.
  static std::string Shown(ProgressDisplayLoadMission &screen) {
    CHTML *html = screen.GetBriefing();
    const int section = html->GetCurrentSection();
    if (section < 0) return "";
    // A section built in code (the plan) has fields and no text of its own.
    std::string shown = html->GetSectionText(section).Data() ? html->GetSectionText(section).Data() : "";
    for (const CHTML::Field &field : html->GetFields(section))
      if (shown.empty() && field.kind == CHTML::FieldText) shown = field.text.Data();
    return shown;
  }
  testsupport::TempDir dir;
};

// The plan is shown at creation, and every 10 s the screen moves to the next of its two sections
// and wraps round. For side 1 the section Main.West is preferred to the general Main.
TEST_F(MissionScreenTest, PlanAndBriefingInTurn) {
  GPlayerSide = 1;
  Ref<ProgressDisplay> made =
      Screen("<a name=\"Plan\"></a>\nthe plan\n<a name=\"Main\"></a>\nfor all\n<a name=\"Main.West\"></a>\nfor west\n");
  ProgressDisplayLoadMission *screen = Mission(made);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetSections().Size(), 2);
  EXPECT_EQ(screen->GetSections()[0], RString("__PLAN"));
  EXPECT_EQ(screen->GetSections()[1], RString("__BRIEFING"));
  // The record holds the side for which the plan was made, one entry for this one screen.
  EXPECT_EQ(BriefingPlanRecord(), (std::vector<int32_t>{1}));
  // The briefing control is disabled, as the loading screen shows it without taking input.
  EXPECT_FALSE(screen->GetCtrl(56)->IsEnabled());
  EXPECT_EQ(Text(*screen, 101), "Mission");
  EXPECT_EQ(Shown(*screen), "the plan");
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    clock.now += 10000;
    screen->Update(0, 0, 0);
    shown.push_back(Shown(*screen));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"for west", "the plan", "for west"}));
}

// The name is written in lower case here and is still found. With a single section each switch
// comes back to the same one, so the plan stays.
TEST_F(MissionScreenTest, OnlyAPlan) {
  Ref<ProgressDisplay> made = Screen("<a name=\"plan\"></a>\nthe plan\n");
  ProgressDisplayLoadMission *screen = Mission(made);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->GetSections().Size(), 1);
  for (int i = 0; i < 2; ++i) {
    clock.now += 10000;
    screen->Update(0, 0, 0);
    EXPECT_EQ(Shown(*screen), "the plan");
  }
}

// A page with neither a plan nor a main section gives null, and so does a missing file. A caller
// has to check the result before using it.
TEST_F(MissionScreenTest, NothingToShowGivesNoScreen) {
  EXPECT_EQ(Screen("<a name=\"Notes\"></a>\nnotes\n").GetRef(), nullptr);
  EXPECT_EQ(CreateLoadMissionDisplay(RString("missing.html"), RString(""), RString("")).GetRef(), nullptr);
}

// This page does have a plan, so a screen is made, but without control 56 there is nowhere to put
// it. The list of sections stays empty and GetBriefing returns null.
TEST_F(MissionScreenTest, WithoutTheBriefingControl) {
  Config("class RscDisplayLoadMission { idd = 8; };\n");
  Ref<ProgressDisplay> made = Screen("<a name=\"Plan\"></a>\nthe plan\n");
  ASSERT_NE(Mission(made), nullptr);
  EXPECT_EQ(Mission(made)->GetSections().Size(), 0);
  EXPECT_EQ(Mission(made)->GetBriefing(), nullptr);
}

TEST_F(MissionScreenTest, TheSideComesFromTheSession) {
  // The global side is 1 on purpose: in a network game it must not be used, neither for a known
  // player nor for an unknown one.
  GPlayerSide = 1;
  SessionNetwork network;
  const char *page = "<a name=\"Plan\"></a>\nplan\n<a name=\"Main\"></a>\nall\n<a name=\"Main.East\"></a>\neast\n";
  Ref<ProgressDisplay> unknown = Screen(page);
  EXPECT_EQ(BriefingPlanRecord(), (std::vector<int32_t>{4})) << "no player known: side 4";
  network.known = true;
  // Side 0 is recorded for the second screen and selects the section Main.East.
  network.info.side = 0;
  Ref<ProgressDisplay> east = Screen(page);
  EXPECT_EQ(BriefingPlanRecord(), (std::vector<int32_t>{4, 0}));
  clock.now += 10000;
  Mission(east)->Update(0, 0, 0);
  EXPECT_EQ(Shown(*Mission(east)), "east");
  clock.now += 10000;
  // The clock is at 20000 and the switch was due at 10000. The first Update moves to the briefing
  // and sets the next switch from the current time, so the second Update changes nothing; a second
  // switch would show the plan again.
  Mission(unknown)->Update(0, 0, 0);
  Mission(unknown)->Update(0, 0, 0);
  EXPECT_EQ(Shown(*Mission(unknown)), "all") << "side 4 falls back to Main";
}

// ---- the document ----

TEST(HtmlDocument, SectionsAndNames) {
  // A blank line splits text that comes before any named anchor, giving sections 0 and 1. After an
  // anchor it is dropped without a split, so "line" and "more" stay together in section 2. The
  // name may be bare or in single quotes, and the tag in either case.
  CHTML html(9);
  const std::string page = "intro one\nintro two\n\nsecond\n<A NAME=plan>\nline\n\nmore\n<a name='Main'></a>\nmain\n";
  html.LoadFromText(page.data(), page.size());
  ASSERT_EQ(html.GetSectionCount(), 4);
  EXPECT_STREQ(html.GetSectionText(0).Data(), "intro one\nintro two");
  EXPECT_STREQ(html.GetSectionText(1).Data(), "second");
  EXPECT_STREQ(html.GetSectionText(2).Data(), "line\nmore");
  EXPECT_EQ(html.FindSection("PLAN"), 2);
  EXPECT_EQ(html.FindSection("main"), 3);
  EXPECT_EQ(html.FindSection("none"), -1);
  // A section can have more than one name, so section 3 answers to both Main and __BRIEFING. Index
  // 9 lies outside the four sections, and that call must leave the document as it is.
  html.AddName(3, RString("__BRIEFING"));
  html.AddName(9, RString("outside"));
  EXPECT_TRUE(html.SwitchSection("__briefing"));
  EXPECT_EQ(html.GetCurrentSection(), 3);
  // A failed switch reports false and keeps the section that was current.
  EXPECT_FALSE(html.SwitchSection("none"));
  EXPECT_EQ(html.GetCurrentSection(), 3);
  EXPECT_EQ(FindBriefingMainSection(html, 2), 3) << "no Main.Guerrila: Main";
  // Init empties the document, and the search for the main section then reports -1 instead of a
  // stale index.
  html.Init();
  EXPECT_EQ(html.GetSectionCount(), 0);
  EXPECT_EQ(FindBriefingMainSection(html, 0), -1);
}

} // namespace

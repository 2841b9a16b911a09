// The head-up display frame: the order of its pieces under each switch, the
// weapon cursor's rules, the free cursor mark, the hints' fades, the
// connection warning, the drag rectangle and the blink colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// An interface whose pieces write their names to the log.
class RecordingHUD : public InGameUI {
public:
  // Holds the piece names in call order. Most overrides draw nothing, so an entry shows that the
  // piece was reached, not that something became visible.
  std::vector<std::string> log;
  void DrawTacticalDisplay(const Camera *, AIBrain *) override { log.push_back("tactical"); }
  void DrawCompass(EntityAI *) override { log.push_back("compass"); }
  void DrawUnitBar(AIBrain *) override { log.push_back("unitBar"); }
  void DrawHCBar(AIBrain *) override { log.push_back("hcBar"); }
  void DrawMenu() override { log.push_back("menu"); }
  void DrawUnitInfo(EntityAI *) override { log.push_back("unitInfo"); }
  void DrawActionMenu(AIBrain *) override { log.push_back("actionHint"); }
  void DrawGroupDirection(const Camera *, AIGroup *) override { log.push_back("groupDir"); }
  void DrawTankDirection(const Camera *) override { log.push_back("tankDir"); }
  void DrawWorldMarkers(const Camera *, bool, bool) override { log.push_back("worldMarkers"); }
  void DrawCursor(const Camera *, AIBrain *, bool) override { log.push_back("cursor"); }
  // The base version runs too, so tests that go through DrawHUDFrame can still check where the
  // hint ends up.
  void DrawHint() override {
    log.push_back("hint");
    InGameUI::DrawHint();
  }
  void DrawTaskHint() override {
    log.push_back("taskHint");
    InGameUI::DrawTaskHint();
  }
  void DrawConnectionWarning() override {
    // Only a silent connection is logged, so a quiet one leaves no entry whether or not the frame
    // made the call.
    if (NetworkManager::GetInstance().IsConnectionSilent()) log.push_back("connection");
    InGameUI::DrawConnectionWarning();
  }
};

// A manager with a client, standing for a joined session.
class JoinedManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return &client; }
  // Mutable because the const GetClient hands out a non-const pointer to it.
  mutable NetworkClient client;
};

// Runs the interface against recorded drawing with the clock, world, language and network manager
// under the test's control. These are globals, so SetUp saves the first three, Silent saves the
// manager, and TearDown puts them back for the tests that follow.
class InGameUIDrawTest : public uitest::UiTest {
protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    _previousTime = Glob().time;
    // Hints take their shown time from this clock, in milliseconds, so starting at zero lets the
    // tests write times as plain offsets.
    Glob().time = 0;
    _previousWorld = GWorld;
    // Without a world there is no controlling brain, which NoControllingBrainDrawsNothing depends
    // on. InGameUIWorldTest puts its own world here afterwards.
    GWorld = nullptr;
    _language = GLanguage;
    // Has to match the column name in the table header that Strings writes, so that the rows are
    // found.
    GLanguage = "English";
  }
  void TearDown() override {
    // Takes this fixture's manager out of the global before the member is destroyed. When Silent
    // was not called, the saved pointer is null and the instance is simply cleared.
    NetworkManager::SetInstance(_previousManager);
    ClearStringtables();
    GLanguage = _language;
    GWorld = _previousWorld;
    Glob().time = _previousTime;
    uitest::UiTest::TearDown();
  }
  // Each row is a key, a comma and the English text, ending in a newline. A later call with the
  // same key replaces the text, as the connection warning test does between its two formats.
  void Strings(const std::string &rows) {
    const std::string csv = "LANGUAGE,English\n" + rows;
    // The stream reads from the csv buffer, which therefore has to live until the load below is
    // done.
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
  }
  // Call it once, or clear the instance first. A second call in a row would save this fixture's
  // own manager as the previous one, and TearDown would then leave the global pointing at a
  // destroyed object.
  void Silent(double seconds) {
    manager.SetConnectionSilence(true, seconds);
    _previousManager = NetworkManager::SetInstance(&manager);
  }
  // A player who leads a group of the size, with radar and compass seats
  // and the clock indicator on.
  static InGameUI::HUDFrame Frame(int groupUnits) {
    InGameUI::HUDFrame frame;
    frame.isPlayer = true;
    frame.seeFlags = InGameUI::SeeRadar | InGameUI::SeeCompass;
    frame.leadsGroup = true;
    frame.groupUnits = groupUnits;
    frame.clockIndicator = true;
    return frame;
  }

  JoinedManager manager;
  Camera camera;

private:
  NetworkManager *_previousManager = nullptr;
  int32_t _previousTime = 0;
  World *_previousWorld = nullptr;
  RString _language;
};

using Log = std::vector<std::string>;

// The rows start from a frame with everything on and change one thing. An open map leaves the bar,
// menu, hints and connection warning; an open menu in console style leaves the menu, world markers
// and cursor. A group of one has no unit bar, and the high command bar takes the unit bar's place
// in the order.
TEST_F(InGameUIDrawTest, PiecesDrawInTheFrameOrderUnderTheirSwitches) {
  Strings("STR_MP_NO_MESSAGE,No message for %.0f s\n");
  Ref<AIGroup> group = new AIGroup(true);
  struct Case {
    const char *what;
    const char *config;
    InGameUI::HUDFrame frame;
    bool menuOpen, hcBar, silent;
    Log expected;
  };
  InGameUI::HUDFrame all = Frame(3);
  all.group = group;
  InGameUI::HUDFrame map = all;
  map.mapShown = true;
  InGameUI::HUDFrame alone = all;
  alone.groupUnits = 1;
  const Case cases[] = {
      {"all on", "", all, false, false, false,
       {"tactical", "compass", "unitBar", "menu", "unitInfo", "hint", "taskHint", "actionHint", "groupDir", "tankDir",
        "worldMarkers", "cursor"}},
      {"map open", "", map, false, false, true, {"unitBar", "menu", "hint", "taskHint", "connection"}},
      {"console menu", "xboxStyle = 1;", all, true, false, false, {"menu", "worldMarkers", "cursor"}},
      {"alone", "", alone, false, false, false,
       {"tactical", "compass", "menu", "unitInfo", "hint", "taskHint", "actionHint", "groupDir", "tankDir",
        "worldMarkers", "cursor"}},
      {"high command", "", all, false, true, false,
       {"tactical", "compass", "hcBar", "menu", "unitInfo", "hint", "taskHint", "actionHint", "groupDir", "tankDir",
        "worldMarkers", "cursor"}},
  };
  for (const Case &c : cases) {
    // The configuration is set before the interface is built, so it holds no matter when the
    // interface reads it.
    Config(std::string("class CfgInGameUI { ") + c.config + " };");
    // Drops the silent manager of an earlier row, which would otherwise add a connection entry to
    // the rows after it.
    NetworkManager::SetInstance(nullptr);
    if (c.silent) Silent(12);
    RecordingHUD ui;
    if (c.menuOpen) ui.ShowCommandingMenu("#USER");
    ui.showHCBar = c.hcBar;
    // The frame is handed in directly, so the test needs no world or brain to gather it from.
    ui.DrawHUDFrame(&camera, 0, c.frame);
    EXPECT_EQ(ui.log, c.expected) << c.what;
  }
}

// With no world set, both entry points stop before the first piece, so not even the menu or a hint
// is reached.
TEST_F(InGameUIDrawTest, NoControllingBrainDrawsNothing) {
  RecordingHUD ui;
  ui.DrawHUD(&camera, 0);
  ui.DrawHUDCameraEffect(&camera, 0);
  EXPECT_TRUE(ui.log.empty());
}

TEST_F(InGameUIDrawTest, WeaponCursorRules) {
  InGameUI ui;
  InGameUI::WeaponCursorCheck ready;
  // Together with the valid selection below, this meets all the conditions; the rest of the test
  // breaks them one at a time.
  ready.station = ready.muzzle = ready.shownByVehicle = ready.radar = true;
  ready.selected = 0;
  ready.weaponCount = 2;
  EXPECT_TRUE(ui.ShowsWeaponCursor(ready));

  // In this command mode the cursor depends on the clock: it shows at 999 with a limit of 1000 and
  // is gone at 1001.
  ui.mode = 5;
  ui.cursorShowUntil = 1000;
  Glob().time = 999;
  EXPECT_TRUE(ui.ShowsWeaponCursor(ready)) << "a command mode shows it until the time";
  Glob().time = 1001;
  EXPECT_FALSE(ui.ShowsWeaponCursor(ready));
  // The clock stays at 1001, past the limit, so the mode has to return to 0. Otherwise the rows
  // below would fail because of the time and not because of their own change.
  ui.mode = 0;

  struct Case {
    const char *what;
    void (*change)(InGameUI::WeaponCursorCheck &);
  } cases[] = {
      {"no selection", [](InGameUI::WeaponCursorCheck &c) { c.selected = -1; }},
      {"past the weapons", [](InGameUI::WeaponCursorCheck &c) { c.selected = c.weaponCount; }},
      {"no muzzle", [](InGameUI::WeaponCursorCheck &c) { c.muzzle = false; }},
      {"hidden by the vehicle", [](InGameUI::WeaponCursorCheck &c) { c.shownByVehicle = false; }},
      {"dialog open", [](InGameUI::WeaponCursorCheck &c) { c.userDialog = true; }},
      {"neither radar nor option", [](InGameUI::WeaponCursorCheck &c) { c.radar = false; }},
  };
  for (const Case &c : cases) {
    // Working on a copy leaves ready intact, so a row tests its one change alone. Index 2 of two
    // weapons is the first one past the end.
    InGameUI::WeaponCursorCheck check = ready;
    c.change(check);
    EXPECT_FALSE(ui.ShowsWeaponCursor(check)) << c.what;
  }
  ui.modeSecond = 3;
  EXPECT_FALSE(ui.ShowsWeaponCursor(ready)) << "a second command mode";
  ready.radar = false;
  ready.weaponCursorOption = true;
  ui.modeSecond = 0;
  EXPECT_TRUE(ui.ShowsWeaponCursor(ready)) << "the difficulty option stands for radar";
}

TEST_F(InGameUIDrawTest, FreeCursorMarkIsDrawnWithItsShadowAhead) {
  Config("class CfgInGameUI { class Cursor { color[] = {1, 1, 1, 0.5}; }; };");
  InGameUI ui;
  ui.DrawHUD(&camera, nullptr, 0);
  ASSERT_EQ(engine.rects.size(), 2u);
  const auto &shadow = engine.rects[0], &mark = engine.rects[1];
  EXPECT_EQ(shadow.rect.x, 385);
  EXPECT_EQ(shadow.rect.y, 285);
  EXPECT_EQ(mark.rect.x, 384);
  EXPECT_EQ(mark.rect.y, 284);
  EXPECT_EQ(mark.rect.w, 32);
  EXPECT_EQ(mark.rect.h, 32);
  EXPECT_EQ(shadow.pars.colorTL.Value(), 0x80000000u);
  EXPECT_EQ(mark.pars.colorTL.Value(), 0x80FFFFFFu);

  engine.rects.clear();
  ui.cursorDirection = Vector3P(0, 0, -1);
  ui.DrawHUD(&camera, nullptr, 0);
  EXPECT_TRUE(engine.rects.empty()) << "behind the camera";
  // The direction points ahead again, so the switch is the only thing left that can hide the mark.
  ui.cursorDirection = Vector3P(0, 0, 1);
  ui.showCursors = false;
  ui.DrawHUD(&camera, nullptr, 0);
  EXPECT_TRUE(engine.rects.empty());
}

// The hint is shown at time 0 and fades between 2 and 4 seconds. At 3000 ms half of the fade
// remains, (4 - 3) / (4 - 2) = 0.5, giving alpha 127; at 4000 ms nothing is drawn at all.
TEST_F(InGameUIDrawTest, HintFadesOutAndMovesToThePlayerInfoTop) {
  Config("class CfgInGameUI { class Hint { dimmStartTime = 2; dimmEndTime = 4; }; "
         "class PlayerInfo { top = 0.3; }; };");
  InGameUI ui;
  ui.ShowHint(RString("Look"), false);
  struct Case {
    int32_t time;
    int alpha; // -1: nothing drawn
  } cases[] = {{1000, 255}, {3000, 127}, {4000, -1}};
  for (const Case &c : cases) {
    engine.texts.clear();
    Glob().time = c.time;
    ui.DrawHint();
    if (c.alpha < 0) {
      EXPECT_TRUE(engine.texts.empty()) << c.time;
      // There is no recorded text to look at in this row.
      continue;
    }
    ASSERT_EQ(engine.texts.size(), 1u) << c.time;
    EXPECT_EQ(int(engine.texts[0].color.Value() >> 24), c.alpha) << c.time;
  }

  InGameUI::HUDFrame frame = Frame(1);
  Glob().time = 1000;
  // Measured before the frame moves the hint, to prove that text and background move by the same
  // amount.
  const float backgroundGap = ui.GetHintDisplay().GetTextRect().y - ui.GetHintDisplay().GetBackgroundRect().y;
  ui.DrawHUDFrame(&camera, 0, frame);
  EXPECT_FLOAT_EQ(ui.GetHintDisplay().GetTextRect().y, 0.3f);
  EXPECT_NEAR(ui.GetHintDisplay().GetTextRect().y - ui.GetHintDisplay().GetBackgroundRect().y, backgroundGap, 1e-6);

  engine.texts.clear();
  ui.ShowHint(RString(), false);
  ui.DrawHint();
  EXPECT_TRUE(engine.texts.empty()) << "an empty hint";
}

// Times count from when a hint is shown. It fades in up to 1 second, stays full until 3 and is
// gone at 5, so 500 ms gives 0.5 and 4000 ms gives (5 - 4) / (5 - 3) = 0.5. Hints wait in a queue
// and only the first is drawn.
TEST_F(InGameUIDrawTest, TaskHintsFadeInAndOutAndShowTheNextOne) {
  Config("class CfgInGameUI { colorText[] = {1, 1, 1, 0.5}; "
         "class TaskHint { dimmStartTime = 1; dimShowTime = 3; dimmEndTime = 5; }; };");
  Ref<texttest::FakeTexture> icon = new texttest::FakeTexture("icon.paa", 8, 8);
  // The hint names its icon by path, so the fake texture must be in the bank under that same name.
  engine.textBank.textures["icon.paa"] = icon.GetRef();
  InGameUI ui;
  ui.ShowTaskHint(RString("First"), PackedColor(0xFF102030), RString("icon.paa"));
  ui.ShowTaskHint(RString("Second"), PackedColor(0xFF405060), RString());
  struct Case {
    int32_t time;
    int alpha;
  } cases[] = {{500, 127}, {2000, 255}, {4000, 127}};
  for (const Case &c : cases) {
    engine.texts.clear();
    engine.rects.clear();
    Glob().time = c.time;
    ui.DrawTaskHint();
    ASSERT_EQ(engine.texts.size(), 1u) << c.time;
    EXPECT_EQ(engine.texts[0].text, "First");
    // The text's alpha is the fade alone; the 0.5 of colorText does not reduce it, unlike the
    // icon's.
    EXPECT_EQ(int(engine.texts[0].color.Value() >> 24), c.alpha) << c.time;
    ASSERT_EQ(engine.rects.size(), 1u) << "the icon";
    EXPECT_EQ(engine.rects[0].pars.colorTL.Value() & 0xFFFFFFu, 0x102030u);
    // The icon's alpha: colorText's alpha (0.5) times the fade.
    EXPECT_NEAR(double(engine.rects[0].pars.colorTL.Value() >> 24), c.alpha * 0.5, 1.0) << c.time;
  }

  engine.texts.clear();
  // The first hint ends exactly here and is removed. The second takes over within the same draw,
  // with its shown time set to now, so it is drawn at once but with alpha 0.
  Glob().time = 5000;
  ui.DrawTaskHint();
  ASSERT_EQ(ui.GetTaskHints().Size(), 1);
  EXPECT_EQ(ui.GetTaskHintDisplay().GetShownTime(), 5000);
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(engine.texts[0].text, "Second");
  EXPECT_EQ(int(engine.texts[0].color.Value() >> 24), 0) << "fading in from its shown time";

  // A fade-in of zero length must not divide by zero; the hint has full alpha in the very moment
  // it is shown.
  Config("class CfgInGameUI { class TaskHint { dimmStartTime = 0; dimShowTime = 3; dimmEndTime = 5; }; };");
  InGameUI instant;
  instant.ShowTaskHint(RString("Now"), PackedColor(0xFFFFFFFF), RString());
  engine.texts.clear();
  instant.DrawTaskHint();
  ASSERT_EQ(engine.texts.size(), 1u);
  EXPECT_EQ(int(engine.texts[0].color.Value() >> 24), 255) << "no fade-in without a start time";
}

// The text is centred in its box with the fake font's 0.01 per character. "No message for 12 s"
// has 19 characters, so x is 0.1 + (0.5 - 0.19) / 2 = 0.255, and y is 0.2 + (0.1 - 0.04) / 2 =
// 0.23.
TEST_F(InGameUIDrawTest, ConnectionWarningFormatsOnlyASingleNumber) {
  Config("class CfgInGameUI { class ConnectionLost { left = 0.1; top = 0.2; width = 0.5; height = 0.1; "
         "size = 0.04; color[] = {1, 0, 0, 1}; }; };");
  Silent(12.4);
  struct Case {
    const char *format;
    const char *drawn;
  } cases[] = {{"No message for %.0f s", "No message for 12 s"}, {"No message %s", "No message %s"}};
  // The format comes from the string table, so it is applied only if it takes one number. Passing
  // the seconds to %s would be undefined behaviour, and such a text is shown as it stands.
  for (const Case &c : cases) {
    Strings(std::string("STR_MP_NO_MESSAGE,") + c.format + "\n");
    engine.texts.clear();
    InGameUI ui;
    ui.DrawConnectionWarning();
    ASSERT_EQ(engine.texts.size(), 1u);
    const auto &text = engine.texts[0];
    EXPECT_EQ(text.text, c.drawn);
    const float width = 0.01f * float(text.text.size());
    EXPECT_FLOAT_EQ(text.x, 0.1f + (0.5f - width) * 0.5f);
    EXPECT_FLOAT_EQ(text.y, 0.2f + (0.1f - 0.04f) * 0.5f);
    EXPECT_EQ(text.color.Value(), 0xFFFF0000u);
  }
  manager.SetConnectionSilence(false, 0);
  engine.texts.clear();
  InGameUI quiet;
  quiet.DrawConnectionWarning();
  EXPECT_TRUE(engine.texts.empty());
}

TEST_F(InGameUIDrawTest, DragRectangleIsFourGreenEdges) {
  InGameUI ui;
  ui.dragSelecting = true;
  ui.dragStart = Vector3P(-0.5f, 0.5f, 1);
  ui.dragEnd = Vector3P(0.5f, -0.5f, 1);
  ui.DrawDragRectangle(&camera);
  ASSERT_EQ(engine.lines.size(), 4u);
  // The edges run top, right, bottom, left and close the rectangle. A point at x -0.5, y 0.5 and
  // depth 1 projects to 400 - 0.5 * 400 = 200 and 300 - 0.5 * 300 = 150, because screen y grows
  // downward.
  const float expected[4][4] = {{200, 150, 600, 150}, {600, 150, 600, 450}, {600, 450, 200, 450}, {200, 450, 200, 150}};
  for (int i = 0; i < 4; ++i) {
    const Line2D &line = engine.lines[i].line;
    EXPECT_FLOAT_EQ(line.x0, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(line.y0, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(line.x1, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(line.y1, expected[i][3]) << i;
    EXPECT_EQ(engine.lines[i].c0.Value(), 0xFF00FF00u);
  }
  engine.lines.clear();
  // One corner behind the camera has no place on the screen, so the whole rectangle is dropped,
  // not just the edges that touch it.
  ui.dragEnd = Vector3P(0, 0, -1);
  ui.DrawDragRectangle(&camera);
  EXPECT_TRUE(engine.lines.empty()) << "a point behind the camera";
}

// The last argument counts periods, and the first colour's share is 0.5 + 0.5 * sin(2 pi t). That
// is 1 at 0.25, 0 at 0.75 and a half at 0, where red and blue both become 0x80. At 1.25 the cycle
// has repeated.
TEST_F(InGameUIDrawTest, BlinkColourFollowsTheSine) {
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
  EXPECT_EQ(BlendBlinkColor(red, blue, 0.25f).Value(), 0xFFFF0000u);
  EXPECT_EQ(BlendBlinkColor(red, blue, 0.75f).Value(), 0xFF0000FFu);
  EXPECT_EQ(BlendBlinkColor(red, blue, 0.0f).Value(), 0xFF800080u);
  EXPECT_EQ(BlendBlinkColor(red, blue, 1.25f).Value(), 0xFFFF0000u);
}

} // namespace

namespace {

// Lets a test set the focused unit and the selected high command groups directly, and keeps the
// log for the frame test.
class MenuTestUI : public RecordingHUD {
public:
  int GetFocusedUnitIndex() const override { return focused; }
  void ListSelectedHCGroupNumbers(AutoArray<int> &out) const override {
    out.Clear();
    for (int n : hcGroups) out.Add(n);
  }
  int focused = -1;
  std::vector<int> hcGroups;
};

// Built from an empty configuration entry, which is enough for persons that only need a type.
class MenuPlainType : public EntityAITypePlain {
public:
  MenuPlainType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// A world whose camera is on the player, who leads a group of four units
// numbered 1, 2, 3 and 5.
class InGameUIWorldTest : public InGameUIDrawTest {
protected:
  void SetUp() override {
    InGameUIDrawTest::SetUp();
    world = std::make_unique<World>(&engine);
    GWorld = world.get();
    group = new AIGroup(true);
    // The gap before 5 makes unit numbers differ from positions in the vector, so a mix-up of
    // index and number shows in the answers.
    const int numbers[] = {1, 2, 3, 5};
    for (int number : numbers) {
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      Ref<AIUnit> unit = new AIUnit(nullptr);
      // Person and unit point at each other, and both directions are needed to get from the
      // camera's object to its brain and back.
      unit->SetPerson(person);
      person->SetBrain(unit);
      unit->SetUnitNumber(number);
      group->AddUnit(unit);
      persons.push_back(person);
      units.push_back(unit);
    }
    group->SetLeader(units[0]);
    world->SetCameraOnObject(persons[0]);
    world->SetPlayerOn(persons[0]);
    ui.SetPlayerUnit(units[0]);
  }
  // The world lets go of the player and camera before the persons disappear, then the links
  // between person and unit are cut in both directions. The global is cleared before the world is
  // destroyed, and the base TearDown runs last because it restores the previous world.
  void TearDown() override {
    world->SetCameraEffect(nullptr);
    world->SetPlayerOn(nullptr);
    world->SetCameraOnObject(nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
      group->RemoveUnit(units[i]);
      units[i]->SetPerson(nullptr);
      persons[i]->SetBrain(nullptr);
    }
    units.clear();
    persons.clear();
    group = nullptr;
    GWorld = nullptr;
    world.reset();
    InGameUIDrawTest::TearDown();
  }
  // GetMenuParam moves the pointer past the name it recognised, and consumed keeps how far it
  // went. That separates a known name with an empty answer from an unknown name.
  std::string Param(const char *text) {
    const char *at = text;
    RString value = ui.GetMenuParam(at);
    consumed = int(at - text);
    // A std::string must not be built from a null pointer, so an empty RString becomes an empty
    // text here.
    return value.Data() ? value.Data() : "";
  }

  Ref<MenuPlainType> type = new MenuPlainType();
  std::unique_ptr<World> world;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  MenuTestUI ui;
  int consumed = 0;
};

TEST_F(InGameUIWorldTest, FrameIsGatheredFromTheCamerasBrain) {
  Strings("STR_MP_NO_MESSAGE,x\n");
  ui.DrawHUD(&camera, 0);
  const Log expected = {"unitBar", "menu", "unitInfo", "hint", "taskHint", "actionHint", "tankDir", "worldMarkers"};
  EXPECT_EQ(ui.log, expected) << "a leader on foot without radar or compass seats";

  ui.log.clear();
  // Under a camera effect the same brain yields only the unit bar, menu and hints.
  ui.DrawHUDCameraEffect(&camera, 0);
  EXPECT_EQ(ui.log, (Log{"unitBar", "menu", "hint", "taskHint"}));

  ui.log.clear();
  Ref<CameraContruct> construct = new CameraContruct(nullptr);
  world->SetCameraEffect(new CameraEffect(construct));
  ui.DrawHUDCameraEffect(&camera, 0);
  EXPECT_EQ(ui.log, (Log{"menu", "hint", "taskHint"})) << "the construction camera refuses the bar";
  // The effect is removed while the construction camera it was made with still exists.
  world->SetCameraEffect(nullptr);
}

// A recognised name is consumed even when its answer is empty: SELECTED_UNIT_ID is 16 characters
// long and moves the position by 16 with nothing selected. Text after the name is left unread.
TEST_F(InGameUIWorldTest, MenuParametersAnswerFromTheUnits) {
  Strings("STR_TEAM_GREEN,Green team\n");
  EXPECT_EQ(Param("SELECTED_UNIT_ID"), "");
  EXPECT_EQ(consumed, 16);
  ui.SelectUnit(units[1]);
  ui.SelectUnit(units[2]);
  ui.SelectUnit(units[3]);
  EXPECT_EQ(Param("SELECTED_UNIT_ID and more"), "2, 3, 5");
  EXPECT_EQ(consumed, 16);

  EXPECT_EQ(Param("FOCUSED_TEAM_COLOR"), "") << "no focused unit";
  // This is an index, so 1 means units[1], whose number happens to be 2.
  ui.focused = 1;
  ui.SetTeam(units[1], 2);
  EXPECT_EQ(Param("FOCUSED_TEAM_COLOR"), "Green team");
  EXPECT_EQ(Param("FOCUSED_UNIT_ID"), "2");

  EXPECT_EQ(Param("POINTED_TARGET_NAME"), "") << "nothing under the cursor";
  EXPECT_EQ(consumed, 19);

  testsupport::DebugCapture capture;
  EXPECT_EQ(Param("XYZ rest"), "");
  EXPECT_EQ(consumed, 0) << "the position stays";
  EXPECT_NE(capture.Text().find("Unknown menu parameter: XYZ rest"), std::string::npos);

  // The three units are still selected, but while the high command bar is shown the group numbers
  // answer instead.
  ui.showHCBar = true;
  ui.hcGroups = {4, 7};
  EXPECT_EQ(Param("SELECTED_UNIT_ID"), "4, 7");
}

// The text ends before the name is complete, so the comparison has to stop at the terminator. A
// partial or empty name gives no answer and leaves the position where it was.
TEST_F(InGameUIWorldTest, NamesCutShortAtTheEndStayUnknown) {
  testsupport::DebugCapture capture;
  EXPECT_EQ(Param("SELECTED_UNIT"), "");
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(Param(""), "");
  EXPECT_EQ(consumed, 0);
}

} // namespace

namespace {

class RequestBank : public enginetest::NamedTextBank {
public:
  // Records the request as "name level,top,priority" and reports it as fully met, so no loading
  // takes place.
  UseMipmapResult UseMipmap(Texture *texture, int level, int top, int priority) override {
    requests.push_back(std::string(texture->GetName().Data()) + " " + std::to_string(level) + "," +
                       std::to_string(top) + "," + std::to_string(priority));
    return {level, top};
  }
  std::vector<std::string> requests;
};

// Puts the recording bank in place of the usual one; the rest of the engine stays as in the other
// tests.
class RequestEngine : public uitest::UiEngine {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  RequestBank bank;
};

TEST_F(InGameUIDrawTest, TankDirectionPicturesArePreloadedInOrder) {
  Config("class CfgInGameUI { class TankDirection { imageHull = \"hull\"; imageEngine = \"engine\"; "
         "imageLTrack = \"left\"; imageRTrack = \"right\"; imageTurret = \"turret\"; imageGun = \"missing\"; "
         "imageObsTurret = \"observer\"; }; };");
  RequestEngine requests;
  std::vector<Ref<texttest::FakeTexture>> kept;
  // The gun's picture, "missing", is deliberately not registered. It must be passed over without a
  // request and without stopping the observer turret that comes after it.
  for (const char *name : {"hull", "engine", "left", "right", "turret", "observer"}) {
    kept.push_back(new texttest::FakeTexture(name, 8, 8));
    requests.bank.textures[name] = kept.back().GetRef();
  }
  Engine *previous = GEngine;
  // The interface is built after the swap so that its textures come from the recording bank. The
  // global is put back before the check, because it points at a local object that ends with this
  // test.
  GEngine = &requests;
  InGameUI ui;
  ui.PreloadTankDirectionTextures();
  GEngine = previous;
  // The requests follow the fixed order of the parts, each with level 1, top 0 and priority 100.
  const std::vector<std::string> expected = {"hull 1,0,100",   "engine 1,0,100", "left 1,0,100",
                                             "right 1,0,100",  "turret 1,0,100", "observer 1,0,100"};
  EXPECT_EQ(requests.bank.requests, expected);
}

} // namespace
